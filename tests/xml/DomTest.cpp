/*
 * Exercises the DOM wrapper, the tree-less scan and the canonicalizer through GoogleTest cases.
 * The usual path is bytes into a Document, XPath with a prefix map to reach a Node, then a
 * comparison. Cases that edit or build a document write it out and parse it again, so the checks
 * also cover the written bytes and not just the tree in memory. Where scan runs beside parse, both
 * get the same bytes and must agree on elements or on error text. The cases share only two
 * constants, so they can run in any order.
 */
#include "platform/xml/Dom.h"

#include <QElapsedTimer>
#include <QFile>
#include <QUrl>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nuv::xml;

namespace {

// The default namespace declared on GeneraTimbreResponse also covers GeneraTimbreResult, Mensaje
// and both Codigo, although none of them has a prefix. The repeated Codigo gives list selection an
// order to check, and the escaped ampersand in Mensaje shows whether text is decoded. Four tests
// depend on these exact values and counts.
const QByteArray kSoapAnswer =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
    "<soap:Body><GeneraTimbreResponse xmlns=\"http://tempuri.org/\">"
    "<GeneraTimbreResult>"
    "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Folio=\"10\"><cfdi:Complemento>"
    "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" Version=\"1.1\""
    " UUID=\"A1B2C3D4-0000-1111-2222-333344445555\" FechaTimbrado=\"2024-01-02T03:04:05\"/>"
    "</cfdi:Complemento></cfdi:Comprobante>"
    "<Mensaje>Timbrado &amp; guardado</Mensaje><Codigo>200</Codigo><Codigo>201</Codigo>"
    "</GeneraTimbreResult></GeneraTimbreResponse></soap:Body></soap:Envelope>";

// Prefixes here bind by URI and need not match those in the document: t stands for what the answer
// declares as its default namespace, because an unprefixed XPath name means no namespace. Keep the
// order, since EditAndSerialise takes the cfdi entry as kNs[2].
const Namespaces kNs = {
    {QStringLiteral("soap"), QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/")},
    {QStringLiteral("t"), QStringLiteral("http://tempuri.org/")},
    {QStringLiteral("cfdi"), QStringLiteral("http://www.sat.gob.mx/cfd/4")},
    {QStringLiteral("tfd"), QStringLiteral("http://www.sat.gob.mx/TimbreFiscalDigital")},
};

} // namespace

TEST(Dom, XPathOnSoapEnvelope)
{
    QString error;
    const Document doc = Document::parse(kSoapAnswer, &error);
    ASSERT_FALSE(doc.isNull()) << qPrintable(error);

    const Node tfd = doc.selectNode(QStringLiteral("/soap:Envelope/soap:Body/t:GeneraTimbreResponse/t:GeneraTimbreResult"
                                                   "/cfdi:Comprobante/cfdi:Complemento/tfd:TimbreFiscalDigital"),
                                    kNs);
    ASSERT_FALSE(tfd.isNull());
    // name() keeps the prefix as written in the document, while localName() drops it.
    EXPECT_EQ(tfd.name(), QStringLiteral("tfd:TimbreFiscalDigital"));
    EXPECT_EQ(tfd.localName(), QStringLiteral("TimbreFiscalDigital"));
    EXPECT_EQ(tfd.namespaceUri(), QStringLiteral("http://www.sat.gob.mx/TimbreFiscalDigital"));
    EXPECT_EQ(tfd.attribute(QStringLiteral("UUID")), QStringLiteral("A1B2C3D4-0000-1111-2222-333344445555"));
    // The second argument is the fallback for an absent attribute; hasAttribute below tells
    // absence apart without one.
    EXPECT_EQ(tfd.attribute(QStringLiteral("Falta"), QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_FALSE(tfd.hasAttribute(QStringLiteral("Falta")));

    EXPECT_EQ(doc.selectNode(QStringLiteral("//t:Mensaje"), kNs).text(), QStringLiteral("Timbrado & guardado"));
    // XPath may end on an attribute, which comes back as a Node whose text() is the attribute's
    // value.
    EXPECT_EQ(doc.selectNode(QStringLiteral("//tfd:TimbreFiscalDigital/@FechaTimbrado"), kNs).text(),
              QStringLiteral("2024-01-02T03:04:05"));
    const QList<Node> codes = doc.selectNodes(QStringLiteral("//t:Codigo"), kNs);
    // Fatal on purpose: codes[1] below would be out of range with fewer than two matches.
    ASSERT_EQ(codes.size(), 2);
    // Matches come in document order, so index 1 is 201 and not 200.
    EXPECT_EQ(codes[1].text(), QStringLiteral("201"));

    // Relative to a node; unregistered prefixes and bad expressions select nothing.
    const Node result = doc.selectNode(QStringLiteral("//t:GeneraTimbreResult"), kNs);
    EXPECT_EQ(result.selectNode(QStringLiteral("cfdi:Comprobante"), kNs).attribute(QStringLiteral("Folio")), QStringLiteral("10"));
    EXPECT_TRUE(result.selectNode(QStringLiteral("Mensaje")).isNull()); // default namespace needs a prefix
    EXPECT_TRUE(doc.selectNode(QStringLiteral("//x:Codigo"), kNs).isNull());
    EXPECT_TRUE(doc.selectNode(QStringLiteral("//t:Codigo[")).isNull());
}

TEST(Dom, EditAndSerialise)
{
    Document doc = Document::parse(kSoapAnswer);
    Node msg = doc.selectNode(QStringLiteral("//t:Mensaje"), kNs);
    // Plain characters go in; escaping is the writer's work, and the reparsed text further down
    // must equal this string.
    msg.setText(QStringLiteral("<b> & \"c\""));
    Node tfd = doc.selectNode(QStringLiteral("//tfd:TimbreFiscalDigital"), kNs);
    // U+0001 is not allowed in XML 1.0, not even as a character reference. It has to be dropped on
    // the way out or the reparse would fail, so the value expected later is the same string
    // without it.
    tfd.setAttribute(QStringLiteral("Leyenda"), QStringLiteral("a<b&\"c\"\u0001"));
    EXPECT_TRUE(tfd.removeAttribute(QStringLiteral("Version")));
    // Nodes act on the document they were selected from: removing the first of the two matches
    // leaves a single Codigo in doc.
    doc.selectNodes(QStringLiteral("//t:Codigo"), kNs).first().remove();
    // No URI is passed, so the cfdi prefix is resolved from the declaration in scope at the
    // parent.
    Node extra = doc.selectNode(QStringLiteral("//cfdi:Comprobante"), kNs).appendElement(QStringLiteral("cfdi:Addenda"));
    EXPECT_EQ(extra.namespaceUri(), QStringLiteral("http://www.sat.gob.mx/cfd/4"));
    // Nothing in scope binds p, so the URI is given here and the declaration is written on the new
    // element itself.
    Node own = extra.appendElement(QStringLiteral("p:Dato"), QStringLiteral("urn:p"));
    own.setAttribute(QStringLiteral("v"), QStringLiteral("ñ"));

    const QByteArray bytes = doc.toBytes();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE(doc.toBytes(false).startsWith("<?xml"));

    const Document again = Document::parse(bytes);
    ASSERT_FALSE(again.isNull());
    EXPECT_EQ(again.selectNode(QStringLiteral("//t:Mensaje"), kNs).text(), QStringLiteral("<b> & \"c\""));
    const Node tfd2 = again.selectNode(QStringLiteral("//tfd:TimbreFiscalDigital"), kNs);
    EXPECT_EQ(tfd2.attribute(QStringLiteral("Leyenda")), QStringLiteral("a<b&\"c\""));
    EXPECT_FALSE(tfd2.hasAttribute(QStringLiteral("Version")));
    EXPECT_EQ(again.selectNodes(QStringLiteral("//t:Codigo"), kNs).size(), 1);
    // The query uses q where the document wrote p; the match holds because both stand for urn:p.
    EXPECT_EQ(again.selectNode(QStringLiteral("//cfdi:Addenda/q:Dato/@v"), {{QStringLiteral("q"), QStringLiteral("urn:p")}, kNs[2]}).text(),
              QStringLiteral("ñ"));
    // Checks the raw bytes: cfdi is not declared again because the ancestor already does so, no
    // indentation is inserted, and ñ is the UTF-8 pair C3 B1.
    EXPECT_TRUE(bytes.contains("<cfdi:Addenda><p:Dato xmlns:p=\"urn:p\" v=\"\xC3\xB1\"/></cfdi:Addenda>"));
}

TEST(Dom, CopyBetweenDocumentsAndCreate)
{
    const Document answer = Document::parse(kSoapAnswer);
    Document doc = Document::create(QStringLiteral("cfdi:Comprobante"), QStringLiteral("http://www.sat.gob.mx/cfd/4"));
    // A namespace declaration is set like an ordinary attribute, and before the next line uses its
    // prefix.
    doc.root().setAttribute(QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    doc.root().setAttribute(QStringLiteral("xsi:schemaLocation"), QStringLiteral("a b"));
    Node comp = doc.root().appendElement(QStringLiteral("cfdi:Complemento"));
    // The node belongs to another document, and doc has no binding for tfd. The copy must bring
    // its namespace along, or the query by URI after the reparse would find nothing.
    comp.appendCopy(answer.selectNode(QStringLiteral("//tfd:TimbreFiscalDigital"), kNs));

    const Document again = Document::parse(doc.toBytes());
    ASSERT_FALSE(again.isNull());
    EXPECT_EQ(again.root().attribute(QStringLiteral("xsi:schemaLocation")), QStringLiteral("a b"));
    EXPECT_EQ(again.selectNode(QStringLiteral("/cfdi:Comprobante/cfdi:Complemento/tfd:TimbreFiscalDigital/@UUID"), kNs).text(),
              QStringLiteral("A1B2C3D4-0000-1111-2222-333344445555"));
    EXPECT_EQ(again.root().childElements().size(), 1);
}

TEST(Dom, OtherEncodingsComeOutAsUtf8)
{
    // The hex escape D1 ends before the letter O because O is not a hex digit. In ISO-8859-1 the
    // byte D1 is Ñ and E9 is é.
    const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a n=\"A\xD1O\">\xE9</a>";
    const Document doc = Document::parse(latin1);
    ASSERT_FALSE(doc.isNull());
    EXPECT_EQ(doc.root().attribute(QStringLiteral("n")), QStringLiteral("AÑO"));
    // The output names UTF-8 whatever the input declared, and the bytes follow: D1 becomes C3 91
    // and E9 becomes C3 A9. A newline follows both the declaration and the root element.
    EXPECT_EQ(doc.toBytes(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a n=\"A\xC3\x91O\">\xC3\xA9</a>\n"));
}

TEST(Dom, HostileAndBrokenInputIsRefused)
{
    // Each level repeats the one below ten times, so lol9 would expand to 10^9 copies of a
    // three-letter word, about 3 GB of text from a tiny input.
    const QByteArray billionLaughs =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
        "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
        "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">"
        "<!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">"
        "<!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">"
        "<!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">"
        "<!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">"
        "<!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">"
        "]><lolz>&lol9;</lolz>";

    // The external references below point at a file that really exists, so a refusal cannot be put
    // down to a missing target.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString secretPath = dir.filePath(QStringLiteral("secret.txt"));
    {
        // The inner scope closes the file, which flushes the text to disk before any parsing
        // starts.
        QFile f(secretPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("TOPSECRET");
    }
    const QByteArray url = QUrl::fromLocalFile(secretPath).toEncoded();
    // This and the next two inputs reach the file by different routes: an entity used in content,
    // an external DTD, and a parameter entity expanded inside the DTD.
    const QByteArray externalEntity =
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"" + url + "\">]><r>&x;</r>";
    const QByteArray externalDtd = "<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"" + url + "\"><r/>";
    const QByteArray parameterEntity =
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY % p SYSTEM \"" + url + "\">%p;]><r/>";

    for (const QByteArray& input : {billionLaughs, externalEntity, externalDtd, parameterEntity}) {
        QElapsedTimer timer;
        timer.start();
        QString error;
        const Document doc = Document::parse(input, &error);
        EXPECT_TRUE(doc.isNull()) << doc.toBytes().left(200).constData();
        // The message must name DOCTYPE, which ties the refusal to the declaration itself and not
        // to some later syntax error.
        EXPECT_TRUE(error.contains(QStringLiteral("DOCTYPE"))) << qPrintable(error);
        QString scanError;
        EXPECT_FALSE(scan(input, [](const ScannedElement&) {}, &scanError));
        EXPECT_EQ(scanError, error);
        // The limit in milliseconds covers parse and scan together, so expanding the nested
        // entities would show up here.
        EXPECT_LT(timer.elapsed(), 2000);
    }

    struct Broken {
        QByteArray input;
        const char* fragment;
    };
    for (const Broken& b : {Broken{"", "no es válido"}, Broken{"<a><b></a>", "línea 1"},
                            Broken{"<a>\n&undefined;</a>", "línea 2"}, Broken{"<a/><b/>", "no es válido"}}) {
        QString error;
        EXPECT_TRUE(Document::parse(b.input, &error).isNull()) << b.input.constData();
        // The fragments hold accented letters as UTF-8 bytes, hence fromUtf8 before comparing.
        EXPECT_TRUE(error.contains(QString::fromUtf8(b.fragment))) << qPrintable(error);
        QString scanError;
        EXPECT_FALSE(scan(b.input, [](const ScannedElement&) {}, &scanError)) << b.input.constData();
        EXPECT_EQ(scanError, error);
    }
}

// Reading without a tree meets each element as the tree holds it: its depth,
// its names and namespace, its attributes decoded.
TEST(Dom, ScanMeetsTheElementsOfTheTree)
{
    const QByteArray doc = kSoapAnswer;
    QStringList vistos;
    QString folio, fecha;
    ASSERT_TRUE(scan(doc, [&](const ScannedElement& e) {
        // One entry per element, made of depth, name and namespace, such as "1 soap:Body {...}".
        // The tree walk below must build its entries in exactly the same format.
        vistos << QStringLiteral("%1 %2 {%3}").arg(e.depth()).arg(e.name(), e.namespaceUri());
        // is() takes the local name and the URI, so the prefix used in the document does not
        // matter.
        if (e.is("Comprobante", QStringLiteral("http://www.sat.gob.mx/cfd/4")))
            folio = e.attribute("Folio");
        if (e.is("TimbreFiscalDigital", QStringLiteral("http://www.sat.gob.mx/TimbreFiscalDigital")))
            fecha = e.attribute("FechaTimbrado");
        EXPECT_EQ(e.attribute("NoEsta", QStringLiteral("-")), QStringLiteral("-"));
    }));
    QStringList arbol;
    // A std::function because the lambda calls itself, which it could not do through an auto
    // variable.
    const std::function<void(const Node&, int)> recorre = [&](const Node& n, int depth) {
        arbol << QStringLiteral("%1 %2 {%3}").arg(depth).arg(n.name(), n.namespaceUri());
        for (const Node& c : n.childElements())
            recorre(c, depth + 1);
    };
    recorre(Document::parse(doc).root(), 0);
    // Compares order as well as content: the walk records a parent before its children, matching
    // the order of start tags. Both lists hold ten entries, with depths 0 to 6 down to
    // TimbreFiscalDigital and then 4 for Mensaje and each Codigo.
    EXPECT_EQ(vistos, arbol);
    EXPECT_EQ(folio, QStringLiteral("10"));
    EXPECT_EQ(fecha, QStringLiteral("2024-01-02T03:04:05"));

    // Entities in a value come decoded; an attribute of another namespace is not the plain one.
    QString a, b;
    ASSERT_TRUE(scan("<r xmlns:x=\"urn:x\" a=\"1 &amp; 2 &#x41;\" x:b=\"no\"/>", [&](const ScannedElement& e) {
        a = e.attribute("a");
        b = e.attribute("b", QStringLiteral("ninguno"));
    }));
    EXPECT_EQ(a, QStringLiteral("1 & 2 A"));
    EXPECT_EQ(b, QStringLiteral("ninguno"));
}

TEST(Dom, LoadAndSaveFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xml"));
    QString error;
    // The file does not exist yet, so load must give a null document and an error that includes
    // the path.
    EXPECT_TRUE(Document::load(path, &error).isNull());
    EXPECT_TRUE(error.contains(path));

    Document doc = Document::parse("<a><b>1</b></a>");
    ASSERT_TRUE(doc.save(path, &error)) << qPrintable(error);
    const Document loaded = Document::load(path, &error);
    ASSERT_FALSE(loaded.isNull()) << qPrintable(error);
    EXPECT_EQ(loaded.selectNode(QStringLiteral("/a/b")).text(), QStringLiteral("1"));
    // The parent directory is absent, and save is expected to report failure instead of creating
    // it.
    EXPECT_FALSE(doc.save(dir.filePath(QStringLiteral("missing/a.xml")), &error));
}

// Canonical XML 1.0, example 3.3 of the W3C recommendation (less its DTD,
// which this parser refuses, and the default attribute that came from it).
TEST(C14N, RecommendationStartAndEndTags)
{
    const QByteArray input =
        "<doc>\n"
        "   <e1   />\n"
        "   <e2   ></e2>\n"
        "   <e3   name = \"elem3\"   id=\"elem3\"   />\n"
        "   <e4   name=\"elem4\"   id=\"elem4\"   ></e4>\n"
        "   <e5 a:attr=\"out\" b:attr=\"sorted\" attr2=\"all\" attr=\"I'm\"\n"
        "      xmlns:b=\"http://www.ietf.org\"\n"
        "      xmlns:a=\"http://www.w3.org\"\n"
        "      xmlns=\"http://example.org\"/>\n"
        "   <e6 xmlns=\"\" xmlns:a=\"http://www.w3.org\">\n"
        "      <e7 xmlns=\"http://www.ietf.org\">\n"
        "         <e8 xmlns=\"\" xmlns:a=\"http://www.w3.org\">\n"
        "            <e9 xmlns=\"\" xmlns:a=\"http://www.ietf.org\"/>\n"
        "         </e8>\n"
        "      </e7>\n"
        "   </e6>\n"
        "</doc>\n";
    // Attributes sort by namespace URI before local name: attr and attr2 have none and come first,
    // then b:attr precedes a:attr because its URI sorts lower. A declaration is written only where
    // it changes what is in scope, so e6 and e9 lose their empty xmlns, while e8 keeps its own to
    // undo the default set by e7. The newline after the root element is dropped.
    const QByteArray expected =
        "<doc>\n"
        "   <e1></e1>\n"
        "   <e2></e2>\n"
        "   <e3 id=\"elem3\" name=\"elem3\"></e3>\n"
        "   <e4 id=\"elem4\" name=\"elem4\"></e4>\n"
        "   <e5 xmlns=\"http://example.org\" xmlns:a=\"http://www.w3.org\" xmlns:b=\"http://www.ietf.org\" attr=\"I'm\" "
        "attr2=\"all\" b:attr=\"sorted\" a:attr=\"out\"></e5>\n"
        "   <e6 xmlns:a=\"http://www.w3.org\">\n"
        "      <e7 xmlns=\"http://www.ietf.org\">\n"
        "         <e8 xmlns=\"\">\n"
        "            <e9 xmlns:a=\"http://www.ietf.org\"></e9>\n"
        "         </e8>\n"
        "      </e7>\n"
        "   </e6>\n"
        "</doc>";
    const Document doc = Document::parse(input);
    ASSERT_FALSE(doc.isNull());
    EXPECT_EQ(canonicalize(doc), expected);
}

TEST(C14N, SubsetsInclusiveExclusiveAndComments)
{
    // The carriage return is given as a reference because a parser turns a literal one into a line
    // feed.
    const Document doc = Document::parse(
        "<s:Envelope xmlns:s=\"urn:s\" xmlns:u=\"urn:unused\" xmlns=\"urn:d\"><!--c--><s:Body b='1' a=\"&amp;&lt;&gt;&quot;\">"
        "<x/><!--note--><y>t&amp;&#13;</y></s:Body></s:Envelope>");
    ASSERT_FALSE(doc.isNull());
    const Node body = doc.selectNode(QStringLiteral("//s:Body"), {{QStringLiteral("s"), QStringLiteral("urn:s")}});
    // The plain name finds x although it lies in the default namespace urn:d, unlike an unprefixed
    // XPath step.
    const Node x = body.firstChildElement(QStringLiteral("x"));

    // Inclusive output gives the selected element every namespace in scope, including the unused u
    // inherited from Envelope. Within attribute values > stays literal while the quote is escaped,
    // and comments are left out by default.
    EXPECT_EQ(canonicalize(body),
              "<s:Body xmlns=\"urn:d\" xmlns:s=\"urn:s\" xmlns:u=\"urn:unused\" a=\"&amp;&lt;>&quot;\" b=\"1\">"
              "<x></x><y>t&amp;&#xD;</y></s:Body>");
    // Exclusive output declares a namespace only where it is used: Body needs just s, and the
    // siblings x and y each declare the default for themselves.
    EXPECT_EQ(canonicalize(body, C14N::Exclusive10),
              "<s:Body xmlns:s=\"urn:s\" a=\"&amp;&lt;>&quot;\" b=\"1\"><x xmlns=\"urn:d\"></x><y xmlns=\"urn:d\">t&amp;&#xD;</y></s:Body>");
    // The last argument lists prefixes to treat inclusively, so u appears on Body although nothing
    // uses it. The empty node before it excludes nothing.
    EXPECT_EQ(canonicalize(body, C14N::Exclusive10, false, {}, {QStringLiteral("u")}),
              "<s:Body xmlns:s=\"urn:s\" xmlns:u=\"urn:unused\" a=\"&amp;&lt;>&quot;\" b=\"1\"><x xmlns=\"urn:d\"></x>"
              "<y xmlns=\"urn:d\">t&amp;&#xD;</y></s:Body>");
    // Passing x leaves that element out of the output, and true keeps the comment that followed
    // it.
    EXPECT_EQ(canonicalize(body, C14N::Inclusive10, true, x),
              "<s:Body xmlns=\"urn:d\" xmlns:s=\"urn:s\" xmlns:u=\"urn:unused\" a=\"&amp;&lt;>&quot;\" b=\"1\">"
              "<!--note--><y>t&amp;&#xD;</y></s:Body>");
    EXPECT_FALSE(canonicalize(doc).contains("<!--"));
    EXPECT_TRUE(canonicalize(doc, C14N::Inclusive10, true).contains("<!--c-->"));
}
