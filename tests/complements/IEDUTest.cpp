// Private-education complement on a real company: its tables, the staging of
// two captures at once, the copy made by the invoice save, and the node and
// cadena segment every concept carries, checked by the SAT's own tools.

#include "EmpresaComplementos.h"

#include "cfdi40/Cargador40.h"
#include "cfdi40/Generacion40.h"
#include "cfdi40/Render40.h"
#include "complements/IEDU.h"
#include "platform/ui/MessageBox.h"
#include "shell/main/SchemaChain.h"

#include <functional>

using namespace nuv;
using namespace nuv::complements;
using nuv::test::EmpresaReal;

namespace {

const QString kCurp = QStringLiteral("GOMA850101HJCMRN09");

DatosIEDU alumno(const QString &nombre)
{
    DatosIEDU d;
    d.nombreAlumno = nombre;
    d.curp = kCurp;
    d.nivelEducativo = QStringLiteral("Profesional técnico");
    d.autRVOE = QStringLiteral("RVOE-2019/0042");
    d.rfcPago = QStringLiteral("GOMA850101AB1");
    return d;
}

class IEDU : public test::EmpresaComplementos {
protected:
    // An invoice of two lines captured with the complement picked and the
    // row staged by the user's capture.
    static EmpresaReal::Guardado facturaIEDU(qint64 folioTemp, const QString &complemento = QStringLiteral("IEDU"))
    {
        EmpresaReal::Captura c = EmpresaReal::capturaFactura();
        c.complementos = complemento;
        c.folioTempIEDU = folioTemp;
        return guarda(c);
    }
};

TEST_F(IEDU, TablasDelComplementoConSuGemelaDeCaptura)
{
    EXPECT_EQ(columnas(QStringLiteral("REGIEDU")), TablaRegIEDU().nombresColumnas());
    EXPECT_EQ(columnas(QStringLiteral("TEMP_REGIEDU")),
              (QStringList{QStringLiteral("FOLIO_TEMP"), QStringLiteral("QUIEN")} + TablaRegIEDU().nombresColumnas()));
    // A database left with the final table alone gets its staging table back.
    ASSERT_TRUE(db().exec(QStringLiteral("DROP TABLE TEMP_REGIEDU")));
    ui::ScopedRecordingMessages rec;
    shell::SchemaContext ctx(db());
    CrearTablasIEDU(ctx);
    EXPECT_TRUE(db().tableExists(QStringLiteral("TEMP_REGIEDU")));
    EXPECT_TRUE(rec.box.texts().isEmpty());
}

TEST_F(IEDU, CadaCapturaGuardaSoloLoQueElUsuarioPreparo)
{
    const qint64 mio = NuevoFolioTempIEDU(db(), EmpresaReal::kUsuario);
    const LlaveIEDU yo{mio, EmpresaReal::kUsuario};
    const LlaveIEDU otro{mio, QStringLiteral("OTRO")};
    ASSERT_TRUE(StageIEDU(db(), yo, alumno(QStringLiteral("PRIMERO"))));
    ASSERT_TRUE(StageIEDU(db(), otro, alumno(QStringLiteral("DEL OTRO"))));
    // Agregar again replaces the capture's row.
    ASSERT_TRUE(StageIEDU(db(), yo, alumno(QStringLiteral("O'NEIL ÁLVAREZ"))));
    EXPECT_EQ(LeerTempIEDU(db(), yo)->nombreAlumno, QStringLiteral("O'NEIL ÁLVAREZ"));

    // A document without the complement takes the capture's row too, and is
    // still written without it.
    const auto sin = facturaIEDU(mio, QString());
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM REGIEDU WHERE SERIE = ? AND FOLIO = ?"), {sin.serie, sin.folio}), 1);
    const cfdi40::DocumentoCargado cargado = cfdi40::CargarComprobante40(db(), sin.serie, qint32(sin.folio));
    ASSERT_TRUE(cargado.comprobante) << cargado.errores.join(u'\n').toStdString();
    EXPECT_TRUE(cargado.comprobante->complementos.isEmpty());
    for (const cfdi40::Concepto &k : cargado.comprobante->conceptos)
        EXPECT_FALSE(k.complementoConcepto);

    const auto g = facturaIEDU(mio);
    const auto guardado = LeerIEDU(db(), g.serie, g.folio);
    ASSERT_TRUE(guardado);
    EXPECT_EQ(guardado->nombreAlumno, QStringLiteral("O'NEIL ÁLVAREZ"));
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM REGIEDU WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}), 1);
    // The other user's row is still staged, untouched.
    EXPECT_EQ(LeerTempIEDU(db(), otro)->nombreAlumno, QStringLiteral("DEL OTRO"));
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM TEMP_REGIEDU WHERE QUIEN = 'OTRO' AND SERIE = '' AND FOLIO = 0"), {}), 1);

    // A preview's undo: the document's row goes, the capture's row is staged again.
    ASSERT_TRUE(DeshacerIEDU(db(), yo, g.serie, g.folio));
    EXPECT_FALSE(LeerIEDU(db(), g.serie, g.folio));
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM TEMP_REGIEDU WHERE QUIEN = ? AND SERIE = '' AND FOLIO = 0"),
                    {EmpresaReal::kUsuario}),
              1);
    ASSERT_TRUE(LimpiarTempIEDU(db(), yo));
    ASSERT_TRUE(LimpiarTempIEDU(db(), otro));
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM TEMP_REGIEDU"), {}), 0);
}

TEST_F(IEDU, CadaConceptoLlevaElNodoYLaCadenaLoMismoQueElSat)
{
    const qint64 folioTemp = NuevoFolioTempIEDU(db(), EmpresaReal::kUsuario);
    ASSERT_TRUE(StageIEDU(db(), {folioTemp, EmpresaReal::kUsuario}, alumno(QStringLiteral("ANA  \"LA\" <MEJOR> & CÍA"))));
    const auto g = facturaIEDU(folioTemp);
    ASSERT_TRUE(LimpiarTempIEDU(db(), {folioTemp, EmpresaReal::kUsuario}));

    const cfdi40::ResultadoGeneracion r = s_emp->genera(g);
    ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
    QFile f(r.rutaXml);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const auto check = cfdi40::prueba::revisarConSat(QStringLiteral("iedu40_") + test::testEngineName(), bytes, r.cadena);
    EXPECT_EQ(check.codigo, 0) << check.salida.toStdString();

    // The concept's line declares the namespace; the root keeps its plain form.
    EXPECT_FALSE(cfdi40::prueba::lineasDelComplemento(bytes).raiz.contains("iedu"));
    EXPECT_EQ(bytes.count(" xmlns:iedu=\"http://www.sat.gob.mx/iedu\" xsi:schemaLocation=\"http://www.sat.gob.mx/iedu "
                                                       "http://www.sat.gob.mx/sitio_internet/cfd/iedu/iedu.xsd\"/>\r\n"),
              2);
    const xml::Document doc = xml::Document::parse(bytes);
    const QList<xml::Node> conceptos = todos(doc.root(), QStringLiteral("cfdi:Concepto"));
    ASSERT_EQ(conceptos.size(), 2);
    for (const xml::Node &k : conceptos) {
        const QList<xml::Node> n = todos(k, QStringLiteral("iedu:instEducativas"));
        ASSERT_EQ(n.size(), 1);
        EXPECT_EQ(n.first().attribute(QStringLiteral("nombreAlumno")), QStringLiteral("ANA  \"LA\" <MEJOR> & CÍA"));
    }
    // The segment once per concept, blanks collapsed as the SAT reads them.
    EXPECT_EQ(r.cadena.count(QStringLiteral("|1.0|ANA \"LA\" <MEJOR> & CÍA|") + kCurp +
                             QStringLiteral("|Profesional técnico|RVOE-2019/0042|GOMA850101AB1|")),
              2)
        << r.cadena.toStdString();
}

// The stored row as an older capture may have left it.
TEST_F(IEDU, ValoresGuardadosComoLosLeeElEscritor)
{
    const qint64 folioTemp = NuevoFolioTempIEDU(db(), EmpresaReal::kUsuario);
    ASSERT_TRUE(StageIEDU(db(), {folioTemp, EmpresaReal::kUsuario}, alumno(QStringLiteral("BETO"))));
    const auto g = facturaIEDU(folioTemp);
    ASSERT_TRUE(LimpiarTempIEDU(db(), {folioTemp, EmpresaReal::kUsuario}));
    const QVariantList llave{g.serie, g.folio};

    struct Caso {
        const char *nombre;
        QString cambio;
        QString esperado; // the node's attributes after the CURP, or "" when refused
    };
    const Caso casos[] = {
        {"sin version", QStringLiteral("UPDATE REGIEDU SET VERSION = NULL"), QStringLiteral("1.0|BETO")},
        {"rfc de doce", QStringLiteral("UPDATE REGIEDU SET RFCPAGO = 'GOM850101AB1'"), QStringLiteral("rfc:GOM850101AB1")},
        {"rfc corto", QStringLiteral("UPDATE REGIEDU SET RFCPAGO = 'GOM850101A'"), QStringLiteral("rfc:")},
        {"rfc vacío", QStringLiteral("UPDATE REGIEDU SET RFCPAGO = NULL"), QStringLiteral("rfc:")},
        {"sin fila", QStringLiteral("DELETE FROM REGIEDU"), QString()},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_TRUE(db().exec(c.cambio + QStringLiteral(" WHERE SERIE = ? AND FOLIO = ?"), llave)) << db().lastError().toStdString();
        const cfdi40::DocumentoCargado d = cfdi40::CargarComprobante40(db(), g.serie, qint32(g.folio));
        if (c.esperado.isEmpty()) {
            EXPECT_FALSE(d.comprobante);
            EXPECT_TRUE(d.errores.join(u'\n').contains(QStringLiteral("Faltan los datos del complemento IEDU"))) << d.errores.join(u'\n').toStdString();
            continue;
        }
        ASSERT_TRUE(d.comprobante) << d.errores.join(u'\n').toStdString();
        const xml::Document x = xml::Document::parse(cfdi40::GenerarXMLComprobante40(*d.comprobante));
        const xml::Node n = todos(x.root(), QStringLiteral("iedu:instEducativas")).value(0);
        if (c.esperado.startsWith(u"rfc:"))
            EXPECT_EQ(n.attribute(QStringLiteral("rfcPago")), c.esperado.mid(4));
        else
            EXPECT_EQ(n.attribute(QStringLiteral("version")) + u'|' + n.attribute(QStringLiteral("nombreAlumno")), c.esperado);
    }
}

// The window's checks stop at the first fault, nothing trimmed.
TEST(IEDUCaptura, ChecksOfTheWindowInTheirOrder)
{
    DatosIEDU bueno = alumno(QStringLiteral("ANA"));
    ASSERT_FALSE(ValidarIEDU(bueno));
    struct Caso {
        const char *nombre;
        std::function<void(DatosIEDU &)> cambio;
        const char *mensaje; // nullptr: accepted
        const char *campo;
    };
    const Caso casos[] = {
        {"version con blanco", [](DatosIEDU &d) { d.version = QStringLiteral("1.0 "); }, "La version debe ser 1.0", "txtVersion"},
        {"sin nombre", [](DatosIEDU &d) { d.nombreAlumno.clear(); }, "Debe ingresar el nombre del Alumno", "TxtNomAlm"},
        {"curp de 17", [](DatosIEDU &d) { d.curp.chop(1); }, "La CURP debe tener un tamaño de 18 carcteres", "TxtCurp"},
        {"sin nivel", [](DatosIEDU &d) { d.nivelEducativo.clear(); }, "Debes ingresar el nivel educativo", "CmbNEducativo"},
        {"nivel sin acento", [](DatosIEDU &d) { d.nivelEducativo = QStringLiteral("Profesional tecnico"); },
         "Debes ingresar un nivel educativo valido", "CmbNEducativo"},
        {"sin rvoe", [](DatosIEDU &d) { d.autRVOE.clear(); }, "Debes ingresar AutRtvoe valido", "TxtAutRtvoe"},
        {"rfc de 11", [](DatosIEDU &d) { d.rfcPago = QStringLiteral("GOM850101AB"); }, "Debes ingresar un RFC valido", "TxtRfcPago"},
        {"rfc de 12", [](DatosIEDU &d) { d.rfcPago = QStringLiteral("GOM850101AB1"); }, nullptr, nullptr},
        {"sin rfc", [](DatosIEDU &d) { d.rfcPago.clear(); }, nullptr, nullptr},
        // The first fault wins.
        {"todo mal", [](DatosIEDU &d) { d = DatosIEDU{}; d.version.clear(); }, "La version debe ser 1.0", "txtVersion"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        DatosIEDU d = bueno;
        c.cambio(d);
        const auto r = ValidarIEDU(d);
        if (!c.mensaje) {
            EXPECT_FALSE(r);
            continue;
        }
        ASSERT_TRUE(r);
        EXPECT_EQ(r->mensaje, QString::fromUtf8(c.mensaje));
        EXPECT_EQ(r->titulo, QStringLiteral("Validando Complemento"));
        EXPECT_EQ(r->campo, QString::fromLatin1(c.campo));
    }
}

} // namespace
