#pragma once
// Streaming XML writer for documents whose layout is fixed by their writer:
// elements and attributes come out exactly in the order they are given,
// values are escaped (escapeAttribute / escapeText), output is UTF-8.

#include <QByteArray>
#include <QByteArrayView>
#include "platform/xml/Utf8Buffer.h"
#include <QString>
#include <QStringView>
#include <vector>

namespace nuv::xml {

class Writer {
public:
    struct Layout {
        // Each element on its own line, indented one unit per level. Off:
        // everything on one line.
        bool indent = true;
        QByteArray indentUnit = "\t";
        QByteArray lineEnd = "\r\n";
        bool finalLineEnd = false;          // line end after the root's end tag
        bool spaceBeforeEmptyClose = false; // "<a />" rather than "<a/>"
    };

    Writer();
    explicit Writer(const Layout& layout);

    // <?xml version="1.0" encoding="UTF-8"?> (without encoding when asked).
    void declaration(bool withEncoding = true);
    // Bytes put before the root as they are (a byte-order mark, a declaration
    // of a fixed form ending in its own line end); only before any content.
    void prolog(QByteArrayView bytes);
    void startElement(QStringView name);
    // Only between startElement() and the element's first child or text.
    void attribute(QStringView name, QStringView value);
    // A value already in UTF-8 (numbers, dates); escaped all the same.
    void attributeUtf8(QStringView name, QByteArrayView value);
    // A value as writeEscapedAttribute() gave it: placed as it is.
    void attributeEscaped(QStringView name, QByteArrayView escaped);
    // Skips the attribute when the value is empty (optional attributes).
    void optionalAttribute(QStringView name, QStringView value);
    void text(QStringView text);
    // Ready markup placed as a child (e.g. stored addenda); not checked.
    void raw(const QByteArray& markup);
    void endElement();
    // The next line (start tag, markup or end tag) begins with this many
    // indent units instead of its depth's: for formats whose layout fixes
    // each line, with one blank after them when asked. Forgotten when the
    // next call writes no line.
    void indentNext(qsizetype units, bool blank = false)
    {
        m_indentNext = units;
        m_blankNext = blank;
    }
    // The start tag now open ends in " >", or " />" when the element stays
    // empty (a format that fixes it so).
    void blankBeforeClose() { m_blankBeforeClose = m_tagOpen; }
    // One blank more after the open start tag's name (the format's own
    // attributes then follow, each with its blank).
    void blankAfterName()
    {
        if (m_tagOpen)
            m_out.append(' ');
    }
    // The next attribute has one blank between its "=" and its opening
    // quote (a format that writes it so).
    void blankAfterEqualsNext() { m_blankAfterEquals = m_tagOpen; }
    // The next line runs on in the current one: no line end before its
    // indent (a format that joins lines so).
    void sameLineNext() { m_sameLineNext = true; }
    // The element now open keeps its end tag, on a line of its own, also
    // when no child follows.
    void keepEndTag();
    // The start tag now open goes on in a new line: the next attribute
    // starts it (with its blank).
    void lineInStartTag();
    // The ">" of the start tag now open takes a line of its own, and the
    // element keeps its end tag, on a line of its own, also when empty.
    void closeOnOwnLine();
    // The element now open has one blank after its start tag's ">" and after
    // its end tag.
    void blankAfterTags();
    // An empty line comes before the end tag of the element now open.
    void emptyLineBeforeEnd();

    // Whole output; sets an error when elements are left open.
    QByteArray finish();
    // The same output handed over without a copy, with room for `spare`
    // bytes more (see replace() on the result); the writer holds nothing after.
    QByteArray take(qsizetype spare = 0);
    // Bytes written so far; a position to come back to (see replace()).
    qsizetype size() const { return m_out.size(); }
    // Puts bytes in place of the `length` bytes at `position` of the output.
    void replace(qsizetype position, qsizetype length, QByteArrayView bytes);
    // Space for the output expected, so it grows without copying.
    void reserve(qsizetype bytes) { m_out.reserve(bytes); }

    bool ok() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }

private:
    struct Open {
        qsizetype nameAt = 0; // the name as written in the start tag
        qsizetype nameSize = 0;
        bool children = false; // has child elements (end tag on its own line)
        bool content = false;  // has any content (no empty-element form)
        bool blankAfter = false; // "> " after the start and the end tag
        bool emptyLine = false;  // an empty line before the end tag
    };
    bool beginAttribute(QStringView name);
    void closeStartTag();
    void newLine(qsizetype depth);
    void fail(const QString& message);
    // What follows the root's end tag; an error when elements are left open.
    QByteArrayView closing();

    Layout m_layout;
    Utf8Buffer m_out;
    qsizetype m_prologEnd = 0; // output before the root that takes no line end after it
    std::vector<Open> m_stack;
    bool m_tagOpen = false;
    bool m_rootDone = false;
    qsizetype m_indentNext = -1;
    bool m_blankNext = false;
    bool m_sameLineNext = false;
    bool m_blankBeforeClose = false;
    bool m_blankAfterEquals = false;
    bool m_closeOnOwnLine = false;
    bool m_blankAfterClose = false;
    QString m_error;
};

} // namespace nuv::xml
