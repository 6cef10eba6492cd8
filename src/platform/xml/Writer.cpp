#include "platform/xml/Writer.h"
#include "platform/xml/Escape.h"

namespace nuv::xml {

Writer::Writer() = default;

Writer::Writer(const Layout& layout) : m_layout(layout) {}

void Writer::fail(const QString& message)
{
    if (m_error.isEmpty())
        m_error = message;
}

void Writer::declaration(bool withEncoding)
{
    if (!m_out.isEmpty())
        return fail(QStringLiteral("XML declaration after content"));
    m_out += withEncoding ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" : "<?xml version=\"1.0\"?>";
}

void Writer::closeStartTag()
{
    if (m_tagOpen) {
        m_out += '>';
        m_tagOpen = false;
    }
}

void Writer::newLine(qsizetype depth)
{
    if (!m_layout.indent || m_out.isEmpty())
        return;
    m_out += m_layout.lineEnd;
    for (qsizetype i = 0; i < depth; ++i)
        m_out += m_layout.indentUnit;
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
    const QByteArray n = name.toUtf8();
    m_out += '<';
    m_out += n;
    m_stack.push_back({n, false, false});
    m_tagOpen = true;
}

void Writer::attribute(QStringView name, QStringView value)
{
    if (!m_tagOpen)
        return fail(QStringLiteral("attribute %1 outside a start tag").arg(name));
    m_out += ' ';
    m_out += name.toUtf8();
    m_out += "=\"";
    m_out += escapeAttribute(value).toUtf8();
    m_out += '"';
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
    if (text.isEmpty())
        return;
    closeStartTag();
    m_stack.back().content = true;
    m_out += escapeText(text).toUtf8();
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
    m_out += markup;
}

void Writer::endElement()
{
    if (m_stack.empty())
        return fail(QStringLiteral("end tag without an open element"));
    const Open open = m_stack.back();
    m_stack.pop_back();
    if (m_tagOpen && !open.content) {
        m_out += m_layout.spaceBeforeEmptyClose ? " />" : "/>";
        m_tagOpen = false;
    } else {
        closeStartTag();
        if (open.children)
            newLine(static_cast<qsizetype>(m_stack.size()));
        m_out += "</";
        m_out += open.name;
        m_out += '>';
    }
    if (m_stack.empty())
        m_rootDone = true;
}

QByteArray Writer::finish()
{
    if (!m_stack.empty())
        fail(QStringLiteral("element %1 left open").arg(QString::fromUtf8(m_stack.back().name)));
    QByteArray out = m_out;
    if (m_layout.finalLineEnd)
        out += m_layout.lineEnd;
    return out;
}

} // namespace nuv::xml
