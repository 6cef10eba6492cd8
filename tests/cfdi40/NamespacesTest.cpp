// Complement declarations moved up to the root, and the uniform indentation
// of a rewritten file.

#include "Apoyo.h"

#include "cfdi40/ArchivoUTF8.h"
#include "cfdi40/NamespacesComplementos.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::cfdi40;

namespace {

// Passes small CFDI texts to SubirNamespacesComplementos, which returns the rewritten bytes, and
// whole files to RestaurarNamespacesXML, which rewrites them in place, and mostly compares the
// outcome with a complete expected text. The shared root tag kRaiz is left open, so a test that
// uses it must append the children and the closing tag. Files are written with GuardarArchivo,
// restored, and read back through leerArchivo. The last test needs no file: it indents parsed
// trees with IndentarNodoXML and then turns them into text with TextoXmlCRLF.
const QByteArray kRaiz = "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
                         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                         "xsi:schemaLocation=\"http://www.sat.gob.mx/cfd/4 cfdv40.xsd\" Version=\"4.0\">";

// Gives an empty array both for an empty file and for one that cannot be opened, so a lost file
// shows up as a mismatch with the expected text.
QByteArray leerArchivo(const QString &ruta)
{
    // Opened without QIODevice::Text, because that flag would turn CR LF into LF and hide the line
    // ends under test.
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two lines carry the same iedu complement. The first gives up its declaration and schema pair to
// the root, which then holds each once; the second keeps its own copies, redundant but still valid
// XML.
TEST(Namespaces, IeduSinComplementoSoloElPrimero)
{
    // The CR LF and tabs between elements are there to be dropped, while the single space inside
    // the second instEducativas is content and has to come through.
    const QByteArray entrada = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + kRaiz +
                               "\r\n\t<cfdi:Conceptos>\r\n"
                               "\t\t<cfdi:Concepto Descripcion=\"Colegiatura\"><cfdi:ComplementoConcepto>"
                               "<iedu:instEducativas xmlns:iedu=\"http://www.sat.gob.mx/iedu\" "
                               "xsi:schemaLocation=\"http://www.sat.gob.mx/iedu iedu.xsd\" version=\"1.0\"/>"
                               "</cfdi:ComplementoConcepto></cfdi:Concepto>\r\n"
                               "\t\t<cfdi:Concepto Descripcion=\"Inscripción\"><cfdi:ComplementoConcepto>"
                               "<iedu:instEducativas xmlns:iedu=\"http://www.sat.gob.mx/iedu\" "
                               "xsi:schemaLocation=\"http://www.sat.gob.mx/iedu iedu.xsd\" version=\"1.0\"> </iedu:instEducativas>"
                               "</cfdi:ComplementoConcepto></cfdi:Concepto>\r\n"
                               "\t</cfdi:Conceptos>\r\n</cfdi:Comprobante>\r\n";
    QString e;
    const QByteArray salida = SubirNamespacesComplementos(entrada, &e);
    // The raised declaration goes after the root's existing xmlns ones and before
    // xsi:schemaLocation. The schema pair joins the end of the root's list after a space. One LF
    // follows the XML declaration and one ends the text.
    EXPECT_EQ(salida.toStdString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xmlns:iedu=\"http://www.sat.gob.mx/iedu\" "
              "xsi:schemaLocation=\"http://www.sat.gob.mx/cfd/4 cfdv40.xsd http://www.sat.gob.mx/iedu iedu.xsd\" Version=\"4.0\">"
              "<cfdi:Conceptos><cfdi:Concepto Descripcion=\"Colegiatura\"><cfdi:ComplementoConcepto>"
              "<iedu:instEducativas version=\"1.0\"/></cfdi:ComplementoConcepto></cfdi:Concepto>"
              "<cfdi:Concepto Descripcion=\"Inscripción\"><cfdi:ComplementoConcepto>"
              "<iedu:instEducativas xmlns:iedu=\"http://www.sat.gob.mx/iedu\" "
              "xsi:schemaLocation=\"http://www.sat.gob.mx/iedu iedu.xsd\" version=\"1.0\"> </iedu:instEducativas>"
              "</cfdi:ComplementoConcepto></cfdi:Concepto></cfdi:Conceptos></cfdi:Comprobante>\n")
        << e.toStdString();

    // Without a declaration in, none out; ill-formed text passes unchanged.
    const QByteArray sinDeclaracion = SubirNamespacesComplementos(kRaiz + "</cfdi:Comprobante>");
    EXPECT_TRUE(sinDeclaracion.startsWith("<cfdi:Comprobante ")) << sinDeclaracion.toStdString();
    // The closing tags do not match, so there is no tree to rewrite and the input itself comes
    // back. An empty result means something else, a refused rewrite, as the end of the next file
    // test shows.
    EXPECT_EQ(SubirNamespacesComplementos("<a><b></a>"), QByteArray("<a><b></a>"));
}

// Covers what decides whether a complement is raised and in which order: the prefix must have a
// row in the table, and the element must sit in the first cfdi:Complemento.
TEST(Namespaces, ComplementosDelPrimerNodoEnElOrdenDeLaTabla)
{
    // The root already declares detallista (another value); ine carries
    // nothing of its own; implocal only its schema pair; Carta Porte has no
    // row and keeps what it declares; a second cfdi:Complemento is not
    // looked into.
    const QByteArray entrada =
        "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:detallista=\"urn:viejo\" xmlns:implocal=\"http://www.sat.gob.mx/implocal\" xmlns:ine=\"http://www.sat.gob.mx/ine\" "
        "xsi:schemaLocation=\"http://www.sat.gob.mx/cfd/4 cfdv40.xsd\">"
        "<cfdi:Complemento>"
        "<detallista:detallista xmlns:detallista=\"http://www.sat.gob.mx/detallista\" "
        "xsi:schemaLocation=\"http://www.sat.gob.mx/detallista detallista.xsd\"><detallista:buyer/></detallista:detallista>"
        "<ine:INE Version=\"1.1\"/>"
        "<implocal:ImpuestosLocales xsi:schemaLocation=\"http://www.sat.gob.mx/implocal implocal.xsd\"/>"
        "<cartaporte31:CartaPorte xmlns:cartaporte31=\"http://www.sat.gob.mx/CartaPorte31\" "
        "xsi:schemaLocation=\"http://www.sat.gob.mx/CartaPorte31 cp31.xsd\" Version=\"3.1\"/>"
        "</cfdi:Complemento>"
        "<cfdi:Complemento><vehiculousado:VehiculoUsado xmlns:vehiculousado=\"http://www.sat.gob.mx/vehiculousado\"/>"
        "</cfdi:Complemento></cfdi:Comprobante>";
    QString e;
    const QByteArray salida = SubirNamespacesComplementos(entrada, &e);
    // The document has detallista before implocal, yet the schema pairs come out with implocal
    // first, so their order does not follow the document. The root's old detallista value is
    // replaced where it stands; a second attribute of that name would make the root ill-formed.
    EXPECT_EQ(salida.toStdString(),
              "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xmlns:detallista=\"http://www.sat.gob.mx/detallista\" xmlns:implocal=\"http://www.sat.gob.mx/implocal\" "
              "xmlns:ine=\"http://www.sat.gob.mx/ine\" "
              "xsi:schemaLocation=\"http://www.sat.gob.mx/cfd/4 cfdv40.xsd http://www.sat.gob.mx/implocal implocal.xsd "
              "http://www.sat.gob.mx/detallista detallista.xsd\">"
              "<cfdi:Complemento><detallista:detallista><detallista:buyer/></detallista:detallista>"
              "<ine:INE Version=\"1.1\"/><implocal:ImpuestosLocales/>"
              "<cartaporte31:CartaPorte xmlns:cartaporte31=\"http://www.sat.gob.mx/CartaPorte31\" "
              "xsi:schemaLocation=\"http://www.sat.gob.mx/CartaPorte31 cp31.xsd\" Version=\"3.1\"/></cfdi:Complemento>"
              "<cfdi:Complemento><vehiculousado:VehiculoUsado xmlns:vehiculousado=\"http://www.sat.gob.mx/vehiculousado\"/>"
              "</cfdi:Complemento></cfdi:Comprobante>\n")
        << e.toStdString();
}

TEST(Namespaces, ArchivoReescritoIndentadoUnaVez)
{
    // A fragment: kept out of the folder of whole documents.
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("espacios_restaurados.xml"));
    // The input has a byte order mark, a space before the closing of the declaration, and tabs as
    // indentation, so the expected text shows which of these are kept and which are made uniform.
    const QByteArray entrada = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n" + kRaiz +
                               "\r\n\t<cfdi:Emisor Rfc=\"EKU9003173C9\"/>\r\n\t<cfdi:Complemento>\r\n"
                               "\t\t<detallista:detallista xmlns:detallista=\"http://www.sat.gob.mx/detallista\" "
                               "xsi:schemaLocation=\"http://www.sat.gob.mx/detallista detallista.xsd\">"
                               "<detallista:gln>0007504005499</detallista:gln></detallista:detallista>\r\n"
                               "\t</cfdi:Complemento>\r\n</cfdi:Comprobante>\r\n";
    // Asserted because the calls below work on this file and would say nothing without it.
    ASSERT_TRUE(GuardarArchivo(ruta, entrada));
    QString e;
    ASSERT_TRUE(RestaurarNamespacesXML(ruta, &e)) << e.toStdString();
    // The byte order mark stays, the declaration gets single quotes, and lines end in CR LF.
    // Indentation is two spaces a level: gln lies three levels under the root and gets six. An
    // element that holds just text stays on one line.
    const QByteArray esperado =
        "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?>\r\n"
        "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:detallista=\"http://www.sat.gob.mx/detallista\" "
        "xsi:schemaLocation=\"http://www.sat.gob.mx/cfd/4 cfdv40.xsd http://www.sat.gob.mx/detallista detallista.xsd\" "
        "Version=\"4.0\">\r\n"
        "  <cfdi:Emisor Rfc=\"EKU9003173C9\"/>\r\n"
        "  <cfdi:Complemento>\r\n"
        "    <detallista:detallista>\r\n"
        "      <detallista:gln>0007504005499</detallista:gln>\r\n"
        "    </detallista:detallista>\r\n"
        "  </cfdi:Complemento>\r\n"
        "</cfdi:Comprobante>\r\n";
    EXPECT_EQ(leerArchivo(ruta).toStdString(), esperado.toStdString());
    // A second run over its own output must change nothing. Indentation added on top of the old,
    // or a schema pair appended again, would show here.
    ASSERT_TRUE(RestaurarNamespacesXML(ruta, &e)) << e.toStdString();
    EXPECT_EQ(leerArchivo(ruta).toStdString(), esperado.toStdString());

    // A complement schema pair with no root list to join: refused, the file
    // stays as it was.
    const QByteArray sinUbicacion = "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
                                    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><cfdi:Complemento>"
                                    "<ine:INE xmlns:ine=\"http://www.sat.gob.mx/ine\" xsi:schemaLocation=\"a b\"/>"
                                    "</cfdi:Complemento></cfdi:Comprobante>";
    // Reuses the path, so the text of the first half is replaced before the refusal is tried.
    ASSERT_TRUE(GuardarArchivo(ruta, sinUbicacion));
    EXPECT_FALSE(RestaurarNamespacesXML(ruta, &e));
    // The message has to name the element that could not be raised, so that a user can find it.
    EXPECT_TRUE(e.contains(QStringLiteral("ine:INE"))) << e.toStdString();
    EXPECT_EQ(leerArchivo(ruta), sinUbicacion);
    // In memory the same refusal is an empty result, which a caller must check before writing it
    // anywhere.
    EXPECT_TRUE(SubirNamespacesComplementos(sinUbicacion).isEmpty());
}

TEST(Namespaces, IndentacionDeUnSubarbol)
{
    struct Caso {
        const char *entrada, *esperado;
    };
    // The last row traces the mixed case: for t followed by an element b, the break goes in before
    // the text and the two spaces after it, so t ends up at the start of the line with b behind
    // it.
    const Caso casos[] = {
        {"<a><b>x</b><c/></a>", "<a>\r\n  <b>x</b>\r\n  <c/>\r\n</a>"},
        {"<a><b><c/></b></a>", "<a>\r\n  <b>\r\n    <c/>\r\n  </b>\r\n</a>"},
        {"<a/>", "<a/>"},
        {"<a> x </a>", "<a> x </a>"},
        {"<a>t<b/></a>", "<a>\r\nt  <b/>\r\n</a>"}, // text already there is kept
    };
    for (const Caso &k : casos) {
        const xml::Document d = xml::Document::parse(k.entrada);
        // A case that does not parse ends the test, since there would be no root to indent.
        ASSERT_FALSE(d.isNull());
        // Level 0 is the root's own depth, so its children start at two spaces. The tree is
        // changed in place and must be indented before it is turned into text.
        IndentarNodoXML(d.root(), 0);
        EXPECT_EQ(TextoXmlCRLF(d.root()).toStdString(), k.esperado) << k.entrada;
    }
}

} // namespace
