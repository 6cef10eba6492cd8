#pragma once
// Escaping of text for XML 1.0 output. Characters that XML 1.0 cannot carry
// at all (C0 controls other than TAB, LF and CR, U+FFFE, U+FFFF, unpaired
// surrogates) are dropped: there is no escaped form for them.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace nuv::xml {

// Value to stand between the double (or single) quotes of an attribute:
// & < > " ' become entities; nothing else changes: TAB, LF and CR stay as
// they are (a parser reads each back as a blank, as the cadena's
// normalize-space() does anyway).
QString escapeAttribute(QStringView text);

// Content of an element: & < > become entities, CR a character reference.
QString escapeText(QStringView text);

// The same escapes written straight into UTF-8 at the end of out, without
// an intermediate text.
void appendEscapedAttribute(QByteArray& out, QStringView text);
void appendEscapedText(QByteArray& out, QStringView text);
// The same, written at p for writers that manage their own buffer (see
// Utf8Buffer); each returns the end of what it wrote. The escaped forms need
// room for maxEscapedBytes(text.size()) bytes, the others maxUtf8Bytes().
constexpr qsizetype maxEscapedBytes(qsizetype units) { return units * 6; }
constexpr qsizetype maxUtf8Bytes(qsizetype units) { return units * 3; }
char* writeEscapedAttribute(char* p, QStringView text);
char* writeEscapedText(char* p, QStringView text);
// XPath normalize-space() of the text as a parser reads it back (the
// characters XML cannot carry gone), in UTF-8.
char* writeNormalizedUtf8(char* p, QStringView text);
// Names: characters XML cannot carry are left out.
char* writeUtf8(char* p, QStringView text);

// Drops the characters XML 1.0 does not allow; everything else is kept.
QString removeInvalidXmlChars(QStringView text);

// Business names of the same services.
// Attribute value escaping; same as escapeAttribute().
QString EscaparCaracteresXML(const QString& texto);

// The same again, for the stamped-file writers.
QString EscaparXML(const QString& texto);

// mode 2: removes the UTF-8 byte-order mark read as three Latin-1 characters
// (U+00EF U+00BB U+00BF). Any other mode: escapes & > < ' (the double quote
// is left as it is), removes that byte-order mark and every TAB.
QString DepurarTextoXML(const QString& texto, qint16 mode);

} // namespace nuv::xml
