#pragma once
// Escaping of text for XML 1.0 output. Characters that XML 1.0 cannot carry
// at all (C0 controls other than TAB, LF and CR, U+FFFE, U+FFFF, unpaired
// surrogates) are dropped: there is no escaped form for them.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace nuv::xml {

// Value to stand between the double (or single) quotes of an attribute:
// & < > " ' become entities; TAB, LF and CR become character references so a
// parser reads them back unchanged instead of normalising them to blanks.
QString escapeAttribute(QStringView text);

// Content of an element: & < > become entities, CR a character reference.
QString escapeText(QStringView text);

// The same escapes written straight into UTF-8 at the end of out, without
// an intermediate text.
void appendEscapedAttribute(QByteArray& out, QStringView text);
void appendEscapedText(QByteArray& out, QStringView text);
// XPath normalize-space() of the text as a parser reads it back (the
// characters XML cannot carry gone), in UTF-8 at the end of out.
void appendNormalizedUtf8(QByteArray& out, QStringView text);
// UTF-8 of text at the end of out, unescaped (names, ready values).
void appendUtf8(QByteArray& out, QStringView text);

// Drops the characters XML 1.0 does not allow; everything else is kept.
QString removeInvalidXmlChars(QStringView text);

// Business names of the same services.
// Attribute value escaping; same as escapeAttribute().
QString EscaparCaracteresXML(const QString& texto);

// mode 2: removes the UTF-8 byte-order mark read as three Latin-1 characters
// (U+00EF U+00BB U+00BF). Any other mode: escapes & > < ' (the double quote
// is left as it is), removes that byte-order mark and every TAB.
QString DepurarTextoXML(const QString& texto, qint16 mode);

} // namespace nuv::xml
