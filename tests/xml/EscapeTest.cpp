#include "platform/xml/Dom.h"
#include "platform/xml/Escape.h"
#include "platform/xml/Writer.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace nuv::xml;

namespace {

struct Case {
    const char16_t* in;
    const char16_t* out;
};

} // namespace

TEST(Escape, EscaparCaracteresXML)
{
    const Case cases[] = {
        {u"", u""},
        {u"A&B", u"A&amp;B"},
        {u"<\">", u"&lt;&quot;&gt;"},
        {u"&amp;", u"&amp;amp;"}, // a literal text, escaped again
        {u"it's", u"it&apos;s"},
        {u"AÑO & CÍA", u"AÑO &amp; CÍA"},
        // Tabs and line ends stay; only what XML cannot carry at all goes.
        {u"a\tb\nc\rd", u"a\tb\nc\rd"},
        {u"x\u0001y\u001Fz\uFFFE", u"xyz"},
        {u"\U0001F600", u"\U0001F600"},
        {u"a\xD800" u"b", u"ab"}, // unpaired surrogate
    };
    for (const Case& c : cases) {
        const QString in = QString::fromUtf16(c.in);
        EXPECT_EQ(EscaparCaracteresXML(in), QString::fromUtf16(c.out)) << qPrintable(in);
    }
}

TEST(Escape, EscapeTextLeavesQuotesAndWhitespace)
{
    EXPECT_EQ(escapeText(u"a<b>&\"'\t\n"), QString::fromUtf16(u"a&lt;b&gt;&amp;\"'\t\n"));
    EXPECT_EQ(escapeText(u"a\rb\u0002"), QStringLiteral("a&#13;b"));
}

// What a parser hands XPath's normalize-space() for a written value.
TEST(Escape, NormalizedUtf8)
{
    const Case cases[] = {
        {u"", u""},
        {u"   \t", u""},
        {u"  a \t\r\n b  ", u"a b"},
        {u"a \u0001 b", u"a b"},       // gone between blanks: still one blank
        {u"\u0001 a\u0002", u"a"},
        {u"a \xD800 b\xDC00", u"a b"}, // unpaired surrogates
        {u"x\uFFFEy\uFFFF", u"xy"},
        {u"Ñ  \U0001F600\tΩ ✓", u"Ñ \U0001F600 Ω ✓"},
        {u"&<>\"'", u"&<>\"'"}, // no escapes: the parsed text
    };
    for (const Case& c : cases) {
        const QStringView in(c.in);
        QByteArray out(maxUtf8Bytes(in.size()), '\0');
        out.truncate(writeNormalizedUtf8(out.data(), in) - out.data());
        EXPECT_EQ(out, QString::fromUtf16(c.out).toUtf8()) << qPrintable(QString::fromUtf16(c.in));
    }
}

TEST(Escape, DepurarTextoXML)
{
    const QString bom = QStringLiteral("\u00EF\u00BB\u00BF");
    struct ModeCase {
        qint16 mode;
        QString in;
        QString out;
    };
    const ModeCase cases[] = {
        {0, QString(), QString()},
        {1, QString(), QString()},
        {2, QString(), QString()},
        {1, QStringLiteral("<a x=\"1\">it's & \t</a>"), QStringLiteral("&lt;a x=\"1\"&gt;it&apos;s &amp; &lt;/a&gt;")},
        {0, QStringLiteral("a\tb"), QStringLiteral("ab")},
        {3, QStringLiteral("a\tb"), QStringLiteral("ab")},
        {1, QStringLiteral("\"q\"\r\n"), QStringLiteral("\"q\"\r\n")},
        {2, QStringLiteral("<a>&'\t\"</a>"), QStringLiteral("<a>&'\t\"</a>")},
        {2, bom + QStringLiteral("<a/>") + bom + QStringLiteral("x"), QStringLiteral("<a/>x")},
        {1, QStringLiteral("x") + bom + QStringLiteral("y"), QStringLiteral("xy")},
        {2, QStringLiteral("\u00EFz"), QStringLiteral("\u00EFz")},
    };
    for (const ModeCase& c : cases)
        EXPECT_EQ(DepurarTextoXML(c.in, c.mode), c.out) << c.mode << " " << qPrintable(c.in);
}

// Whatever goes in through the writer comes back unchanged through a parser
// (less the characters XML cannot carry).
TEST(Escape, WriterValuesRoundTripThroughParser)
{
    const QString values[] = {
        QStringLiteral("A&B <C> \"D\" 'E'"),
        QStringLiteral("  two  blanks\tTAB\nLF\r\nCRLF  "),
        QStringLiteral("]]> &amp; &#38; &lt;"),
        QString::fromUtf16(u"ÑÁÉÍÓÚ ü € \U0001F600"),
        QString::fromUtf16(u"ctl\u0001\u0008\u000B\u000C\u001Fend"),
    };
    for (const QString& v : values) {
        Writer w;
        w.startElement(u"r");
        w.attribute(u"v", v);
        w.text(v);
        w.endElement();
        const QByteArray xml = w.finish();
        ASSERT_TRUE(w.ok());
        QString error;
        const Document doc = Document::parse(xml, &error);
        ASSERT_FALSE(doc.isNull()) << qPrintable(error) << xml.constData();
        const QString expected = removeInvalidXmlChars(v);
        // An attribute's tabs and line ends are written as they are, so the
        // parser reads each line end and tab back as one blank.
        QString leido = expected;
        leido.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QRegularExpression(QStringLiteral("[\t\n\r]")), QStringLiteral(" "));
        EXPECT_EQ(doc.root().attribute(QStringLiteral("v")), leido);
        // CR travels as a reference, so even CR LF comes back as written.
        EXPECT_EQ(doc.root().text(), expected);
    }
}

// Long values are escaped as their characters one by one would be, whatever
// falls where.
TEST(Escape, LongValuesEscapeAsTheirCharacters)
{
    // Long values, and short ones that fill less than a block of units.
    for (const QString &plain :
         {QStringLiteral("MIIF+TCCA+GgAwIBAgIUMzAwMDEwMDAwMDA1MDAwMDM0MTYw"), QStringLiteral("EKU9003173C9")}) {
        QStringList raros;
        const char16_t sueltos[] = {u'&', u'<', u'>', u'"', u'\'', u'\t', u'\n', u'\r', 0x01, 0x7F, 0xD1, 0xD800, 0xFFFE};
        for (const char16_t c : sueltos)
            raros << QString(QChar(c));
        raros << QString::fromUtf16(u"\U0001F600");
        // One character, or a surrogate pair, at a time.
        const auto unoPorUno = [](const QString &v, auto escapa) {
            QString out;
            for (qsizetype i = 0; i < v.size(); ++i) {
                const qsizetype n = v.at(i).isHighSurrogate() && i + 1 < v.size() && v.at(i + 1).isLowSurrogate() ? 2 : 1;
                out += escapa(QStringView(v).mid(i, n));
                i += n - 1;
            }
            return out;
        };
        for (const QString &raro : raros) {
            for (qsizetype en = 0; en <= plain.size(); ++en) {
                const QString v = plain.left(en) + raro + plain.mid(en) + plain;
                EXPECT_EQ(escapeAttribute(v), unoPorUno(v, escapeAttribute)) << en;
                EXPECT_EQ(escapeText(v), unoPorUno(v, escapeText)) << en;
            }
        }
        EXPECT_EQ(escapeAttribute(plain), plain);

        // Plain UTF-8 and the cadena's normalized form of the same values.
        const auto escribe = [](QStringView v, char *(*write)(char *, QStringView)) {
            QByteArray out(maxUtf8Bytes(v.size()), '\0');
            out.truncate(write(out.data(), v) - out.data());
            return out;
        };
        const auto normalizado = [](const QString &v) {
            QStringList palabras;
            for (const QString &w : removeInvalidXmlChars(v).split(QRegularExpression(QStringLiteral("[ \t\n\r]+"))))
                if (!w.isEmpty())
                    palabras << w;
            return palabras.join(u' ').toUtf8();
        };
        for (const QString &raro : raros + QStringList{QStringLiteral(" "), QStringLiteral("  \t ")}) {
            for (qsizetype en = 0; en <= plain.size(); ++en) {
                const QString v = plain.left(en) + raro + plain.mid(en) + raro + plain;
                QByteArray porPartes;
                for (qsizetype i = 0; i < v.size(); ++i) {
                    const qsizetype n = v.at(i).isHighSurrogate() && i + 1 < v.size() && v.at(i + 1).isLowSurrogate() ? 2 : 1;
                    porPartes += escribe(QStringView(v).mid(i, n), writeUtf8);
                    i += n - 1;
                }
                EXPECT_EQ(escribe(v, writeUtf8), porPartes) << en;
                EXPECT_EQ(escribe(v, writeNormalizedUtf8), normalizado(v)) << en;
                EXPECT_EQ(escribe(QStringLiteral("  ") + v + u' ', writeNormalizedUtf8), normalizado(v)) << en;
            }
        }
    }
}
