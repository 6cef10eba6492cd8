/*
 * Builds the document in one buffer, in call order, but delays one decision: a start tag stays
 * open (m_tagOpen) after startElement(), so attributes can follow and endElement() can still
 * choose the empty form. Text, markup or a child closes it through closeStartTag(). m_stack
 * remembers where each open element's name lies in the buffer and how its end tag is laid out,
 * while one-shot flags adjust the next tag or line. Misuse is recorded by fail() without stopping
 * later calls, so ok() has to be checked at the end.
 */
#include "platform/xml/Writer.h"
#include "platform/xml/Escape.h"

#include <algorithm>
#include <cstring>

namespace nuv::xml {

Writer::Writer() = default;

Writer::Writer(const Layout& layout) : m_layout(layout) {}

void Writer::fail(const QString& message)
{
    // The first error is kept, since later ones are often just its consequences.
    if (m_error.isEmpty())
        m_error = message;
}

void Writer::declaration(bool withEncoding)
{
    if (!m_out.isEmpty())
        return fail(QStringLiteral("XML declaration after content"));
    m_out.append(withEncoding ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" : "<?xml version=\"1.0\"?>");
}

void Writer::prolog(QByteArrayView bytes)
{
    if (!m_out.isEmpty())
        return fail(QStringLiteral("prolog after content"));
    m_out.append(bytes);
    // newLine() compares with this position: after a 3-byte prolog the root starts right at byte
    // 3, whereas after declaration(), which leaves m_prologEnd at 0, an indented layout puts a
    // line end first.
    m_prologEnd = m_out.size();
}

void Writer::closeStartTag()
{
    if (m_tagOpen) {
        if (m_closeOnOwnLine)
            m_out.append(m_layout.lineEnd);
        m_out.append(m_blankBeforeClose ? QByteArrayView(" >") : QByteArrayView(">"));
        if (m_blankAfterClose)
            m_out.append(' ');
        m_tagOpen = false;
        m_blankAfterClose = false;
        m_blankBeforeClose = false;
        m_blankAfterEquals = false;
        m_closeOnOwnLine = false;
    }
}

void Writer::lineInStartTag()
{
    if (m_tagOpen)
        m_out.append(m_layout.lineEnd);
}

void Writer::closeOnOwnLine()
{
    if (!m_tagOpen)
        return;
    m_closeOnOwnLine = true;
    // content rules out the "/>" form and children puts the end tag on its own line, even if
    // nothing follows.
    m_stack.back().children = true;
    m_stack.back().content = true;
}

void Writer::keepEndTag()
{
    if (m_stack.empty())
        return;
    m_stack.back().children = true;
    m_stack.back().content = true;
}

void Writer::blankAfterTags()
{
    if (!m_tagOpen)
        return;
    // The first blank follows this start tag's ">"; the second waits on the stack, because
    // children may come between. An element closed in the empty form gets neither.
    m_blankAfterClose = true;
    m_stack.back().blankAfter = true;
}

void Writer::emptyLineBeforeEnd()
{
    if (!m_stack.empty())
        m_stack.back().emptyLine = true;
}

void Writer::newLine(qsizetype depth)
{
    const qsizetype units = m_indentNext >= 0 ? m_indentNext : depth;
    const bool blank = m_indentNext >= 0 && m_blankNext;
    const bool sameLine = m_sameLineNext;
    // Cleared before the early return, so an override is spent even when no line is written.
    m_indentNext = -1;
    m_sameLineNext = false;
    if (!m_layout.indent || m_out.size() == m_prologEnd)
        return;
    // The line end, the indent and the blank in one piece of room.
    const QByteArrayView end = sameLine ? QByteArrayView() : QByteArrayView(m_layout.lineEnd);
    const QByteArrayView unit(m_layout.indentUnit);
    // With depth 2, a tab as unit and CR LF this asks for 2 + 2 * 1 + 1 = 5 bytes; the last is for
    // the optional blank.
    char* p = m_out.room(end.size() + std::max<qsizetype>(units, 0) * unit.size() + 1);
    for (const char c : end)
        *p++ = c;
    for (qsizetype i = 0; i < units; ++i)
        for (const char c : unit)
            *p++ = c;
    if (blank)
        *p++ = ' ';
    m_out.commit(p);
}

void Writer::startElement(QStringView name)
{
    if (name.isEmpty())
        return fail(QStringLiteral("element without a name"));
    if (m_stack.empty() && m_rootDone)
        return fail(QStringLiteral("second root element %1").arg(name));
    closeStartTag();
    if (!m_stack.empty()) {
        m_stack.back().children = true;
        m_stack.back().content = true;
    }
    newLine(static_cast<qsizetype>(m_stack.size()));
    m_out.append('<');
    // Kept as an offset, since the buffer may move when it grows.
    const qsizetype at = m_out.size();
    m_out.commit(writeUtf8(m_out.room(maxUtf8Bytes(name.size())), name));
    m_stack.push_back({at, m_out.size() - at, false, false});
    m_tagOpen = true;
}

bool Writer::beginAttribute(QStringView name)
{
    if (!m_tagOpen) {
        fail(QStringLiteral("attribute %1 outside a start tag").arg(name));
        return false;
    }
    char* p = m_out.room(maxUtf8Bytes(name.size()) + 4);
    *p++ = ' ';
    p = writeUtf8(p, name);
    *p++ = '=';
    if (m_blankAfterEquals)
        *p++ = ' ';
    m_blankAfterEquals = false;
    *p++ = '"';
    m_out.commit(p);
    return true;
}

void Writer::attribute(QStringView name, QStringView value)
{
    if (!beginAttribute(name))
        return;
    char* p = writeEscapedAttribute(m_out.room(maxEscapedBytes(value.size()) + 1), value);
    *p++ = '"';
    m_out.commit(p);
}

void Writer::attributeUtf8(QStringView name, QByteArrayView value)
{
    if (!beginAttribute(name))
        return;
    // Plain ASCII digits and signs need no escape; anything else goes through one.
    bool plain = true;
    // Bytes of 0x80 and above fail here whether char is signed or not. "12.50" is copied as it is;
    // "A&B" is decoded and escaped.
    for (const char c : value)
        plain = plain && c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
    if (plain) {
        m_out.append(value);
        m_out.append('"');
        return;
    }
    const QString text = QString::fromUtf8(value);
    char* p = writeEscapedAttribute(m_out.room(maxEscapedBytes(text.size()) + 1), text);
    *p++ = '"';
    m_out.commit(p);
}

void Writer::attributeEscaped(QStringView name, QByteArrayView escaped)
{
    if (!beginAttribute(name))
        return;
    m_out.append(escaped);
    m_out.append('"');
}

void Writer::optionalAttribute(QStringView name, QStringView value)
{
    if (!value.isEmpty())
        attribute(name, value);
}

void Writer::text(QStringView text)
{
    if (m_stack.empty())
        return fail(QStringLiteral("text outside the root element"));
    // Returns before the start tag is closed, so an element given only empty text can still end as
    // "/>".
    if (text.isEmpty())
        return;
    closeStartTag();
    // Only content is set: the end tag then follows the text directly, with no line break that
    // would become part of the value.
    m_stack.back().content = true;
    m_out.commit(writeEscapedText(m_out.room(maxEscapedBytes(text.size())), text));
}

void Writer::raw(const QByteArray& markup)
{
    if (m_stack.empty())
        return fail(QStringLiteral("markup outside the root element"));
    if (markup.isEmpty())
        return;
    closeStartTag();
    m_stack.back().children = true;
    m_stack.back().content = true;
    newLine(static_cast<qsizetype>(m_stack.size()));
    m_out.append(markup);
}

void Writer::endElement()
{
    if (m_stack.empty())
        return fail(QStringLiteral("end tag without an open element"));
    // Copied, because pop_back() destroys the entry. After the pop the stack size is this
    // element's own depth, which newLine() needs.
    const Open open = m_stack.back();
    m_stack.pop_back();
    if (m_tagOpen && !open.content) {
        m_out.append(m_layout.spaceBeforeEmptyClose || m_blankBeforeClose ? " />" : "/>");
        m_tagOpen = false;
        m_blankBeforeClose = false;
        m_blankAfterClose = false;
        m_blankAfterEquals = false;
    } else {
        closeStartTag();
        if (open.emptyLine && m_layout.indent)
            m_out.append(m_layout.lineEnd);
        if (open.children)
            newLine(static_cast<qsizetype>(m_stack.size()));
        // Room first: the name is copied from this same buffer.
        char* p = m_out.room(open.nameSize + 3);
        *p++ = '<';
        *p++ = '/';
        std::memcpy(p, m_out.data() + open.nameAt, size_t(open.nameSize));
        p += open.nameSize;
        *p++ = '>';
        m_out.commit(p);
        if (open.blankAfter)
            m_out.append(' ');
    }
    // Drops an override that no line consumed, as with the empty form, so it cannot shift a later
    // line.
    m_indentNext = -1;
    m_sameLineNext = false;
    if (m_stack.empty())
        m_rootDone = true;
}

QByteArrayView Writer::closing()
{
    // An element left open is only recorded as an error; the output is still returned.
    if (!m_stack.empty())
        fail(QStringLiteral("element %1 left open")
                 .arg(QString::fromUtf8(m_out.data() + m_stack.back().nameAt, m_stack.back().nameSize)));
    return m_layout.finalLineEnd ? QByteArrayView(m_layout.lineEnd) : QByteArrayView();
}

QByteArray Writer::finish() { return m_out.bytes(closing()); }

// closing() is evaluated before the buffer is emptied, as it reads the open element's name from
// there.
QByteArray Writer::take(qsizetype spare) { return m_out.take(closing(), spare); }

void Writer::replace(qsizetype position, qsizetype length, QByteArrayView bytes)
{
    m_out.replace(position, length, bytes);
}

} // namespace nuv::xml
