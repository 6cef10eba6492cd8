/*
 * Drives Writer through whole documents and compares the bytes that finish() returns. One shared
 * call sequence runs under two layouts, so differences in the output come from the layout alone.
 * The order of calls matters: attributes go before the element's first child, each start needs its
 * end, and there is one root. Breaking this shows in ok(), read after finish().
 */
#include "platform/xml/Writer.h"

#include <gtest/gtest.h>

using nuv::xml::Writer;

namespace {

void sample(Writer& w)
{
    w.declaration();
    w.startElement(u"cfdi:Comprobante");
    w.attribute(u"xmlns:cfdi", u"http://www.sat.gob.mx/cfd/4");
    w.attribute(u"Version", u"4.0");
    // An empty value makes optionalAttribute write nothing, so the expected output has no Serie;
    // attribute() with an empty value does write the pair.
    w.optionalAttribute(u"Serie", u"");
    w.attribute(u"Folio", u"7");
    w.startElement(u"cfdi:Emisor");
    w.attribute(u"Nombre", u"A & B");
    w.endElement();
    w.startElement(u"cfdi:Conceptos");
    w.startElement(u"cfdi:Concepto");
    // Nota holds text, so its end tag stays on the same line: a break or tab there would become
    // part of the value.
    w.startElement(u"cfdi:Nota");
    w.text(u"1 < 2");
    w.endElement();
    w.endElement();
    w.endElement();
    w.endElement();
}

} // namespace

TEST(Writer, TabIndentedCrLfLayout)
{
    Writer w;
    sample(w);
    const QByteArray out = w.finish();
    EXPECT_TRUE(w.ok()) << qPrintable(w.error());
    EXPECT_EQ(out, QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                              "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\" Folio=\"7\">\r\n"
                              "\t<cfdi:Emisor Nombre=\"A &amp; B\"/>\r\n"
                              "\t<cfdi:Conceptos>\r\n"
                              "\t\t<cfdi:Concepto>\r\n"
                              "\t\t\t<cfdi:Nota>1 &lt; 2</cfdi:Nota>\r\n"
                              "\t\t</cfdi:Concepto>\r\n"
                              "\t</cfdi:Conceptos>\r\n"
                              "</cfdi:Comprobante>"));
}

TEST(Writer, OneLineLayoutAndOptions)
{
    Writer::Layout layout;
    layout.indent = false;
    layout.spaceBeforeEmptyClose = true;
    layout.finalLineEnd = true;
    // Without indentation this shows up once, after the root's end tag, as finalLineEnd asks.
    layout.lineEnd = "\n";
    Writer w(layout);
    sample(w);
    EXPECT_EQ(w.finish(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                     "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\" Folio=\"7\">"
                                     "<cfdi:Emisor Nombre=\"A &amp; B\" />"
                                     "<cfdi:Conceptos><cfdi:Concepto><cfdi:Nota>1 &lt; 2</cfdi:Nota></cfdi:Concepto></cfdi:Conceptos>"
                                     "</cfdi:Comprobante>\n"));
}

TEST(Writer, RawMarkupIsPlacedAsChild)
{
    Writer w;
    w.startElement(u"a");
    w.raw("<b x=\"1\"/>");
    w.endElement();
    EXPECT_EQ(w.finish(), QByteArray("<a>\r\n\t<b x=\"1\"/>\r\n</a>"));
}

TEST(Writer, ReadyValuesAndLaterReplacement)
{
    Writer w;
    w.startElement(u"a");
    w.attributeUtf8(u"n", "12.500000");
    // Already UTF-8 but not yet escaped: the ampersand and the quotes are still replaced.
    w.attributeUtf8(u"t", "Año & \"x\"");
    // Taken while the start tag is still open. The next call appends a space, s, = and two quotes,
    // which puts the closing quote at offset 4, so replacing zero bytes at that point fills in the
    // value.
    const qsizetype at = w.size();
    w.attribute(u"s", u"");
    w.startElement(u"b");
    w.endElement();
    w.endElement();
    // The empty value sits just before the closing quote.
    w.replace(at + 4, 0, "SELLO");
    EXPECT_EQ(w.finish(), QByteArray("<a n=\"12.500000\" t=\"A\xC3\xB1o &amp; &quot;x&quot;\" s=\"SELLO\">\r\n\t<b/>\r\n</a>"));
}

TEST(Writer, MisuseIsReported)
{
    {
        Writer w;
        w.startElement(u"a");
        w.startElement(u"b");
        w.endElement();
        w.attribute(u"late", u"1"); // after a child: would land nowhere
        w.endElement();
        w.finish();
        EXPECT_FALSE(w.ok());
    }
    {
        Writer w;
        w.startElement(u"a");
        w.finish();
        EXPECT_FALSE(w.ok());
    }
    {
        Writer w;
        w.startElement(u"a");
        w.endElement();
        // A second root: the elements balance, but XML allows one root per document.
        w.startElement(u"b");
        w.endElement();
        w.finish();
        EXPECT_FALSE(w.ok());
    }
}
