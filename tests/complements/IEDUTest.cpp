// Private-education complement on a real company: its tables, the staging of
// two captures at once, the copy made by the invoice save, and the node and
// cadena segment every concept carries, checked by the SAT's own tools.

#include "Apoyo.h"
#include "EmpresaReal.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include "cfdi40/Cargador40.h"
#include "cfdi40/Generacion40.h"
#include "cfdi40/Render40.h"
#include "complements/IEDU.h"
#include "platform/xml/Dom.h"
#include "platform/ui/MessageBox.h"
#include "shell/main/SchemaChain.h"

#include <QFile>
#include <gtest/gtest.h>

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

QStringList columnas(db::Db &db, const QString &tabla)
{
    QStringList out;
    for (const db::ColumnInfo &c : db.columns(tabla))
        out << c.name.toUpper();
    return out;
}

QList<xml::Node> todos(const xml::Node &n, const QString &nombre)
{
    QList<xml::Node> r;
    for (const xml::Node &h : n.childElements()) {
        if (h.name() == nombre)
            r << h;
        r << todos(h, nombre);
    }
    return r;
}

class IEDU : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_base = test::TestDatabase::create(&s_skip);
        if (!s_base)
            return;
        if (test::satDir().isEmpty()) {
            s_skip = QStringLiteral("../shared/sat is not present: the company's catalogues come from it");
            s_base.reset();
            return;
        }
        InstalaIEDU();
        s_emp = std::make_unique<EmpresaReal>();
        QString e;
        if (!s_emp->crear(s_base->db(), s_base->settings(), &e))
            s_error = e;
    }
    static void TearDownTestSuite()
    {
        s_emp.reset();
        s_base.reset();
    }
    void SetUp() override
    {
        if (!s_base)
            GTEST_SKIP() << s_skip.toStdString();
        ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString();
    }
    static db::Db &db() { return s_base->db(); }

    // An invoice of two lines captured with the complement picked and the
    // row staged by the user's capture.
    static EmpresaReal::Guardado facturaIEDU(qint64 folioTemp, const QString &complemento = QStringLiteral("IEDU"))
    {
        EmpresaReal::Captura c = EmpresaReal::capturaFactura();
        c.complementos = complemento;
        c.folioTempIEDU = folioTemp;
        QString e;
        const auto g = s_emp->captura(c, &e);
        EXPECT_NE(g.folio, 0) << e.toStdString();
        return g;
    }
    static int filas(const QString &sql, const QVariantList &p) { return db().scalar(sql, p).toInt(); }

    static inline std::unique_ptr<test::TestDatabase> s_base;
    static inline std::unique_ptr<EmpresaReal> s_emp;
    static inline QString s_skip, s_error;
};

TEST_F(IEDU, TablasDelComplementoConSuGemelaDeCaptura)
{
    EXPECT_EQ(columnas(db(), QStringLiteral("REGIEDU")), TablaRegIEDU().nombresColumnas());
    EXPECT_EQ(columnas(db(), QStringLiteral("TEMP_REGIEDU")),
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
    const qint64 mio = NuevoFolioTempIEDU(db());
    const LlaveIEDU yo{mio, EmpresaReal::kUsuario};
    const LlaveIEDU otro{mio, QStringLiteral("OTRO")};
    ASSERT_TRUE(StageIEDU(db(), yo, alumno(QStringLiteral("PRIMERO"))));
    ASSERT_TRUE(StageIEDU(db(), otro, alumno(QStringLiteral("DEL OTRO"))));
    // Agregar again replaces the capture's row.
    ASSERT_TRUE(StageIEDU(db(), yo, alumno(QStringLiteral("O'NEIL ÁLVAREZ"))));
    EXPECT_EQ(LeerTempIEDU(db(), yo)->nombreAlumno, QStringLiteral("O'NEIL ÁLVAREZ"));

    // A document of another complement leaves the staged row alone.
    const auto sin = facturaIEDU(mio, QString());
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM REGIEDU WHERE SERIE = ? AND FOLIO = ?"), {sin.serie, sin.folio}), 0);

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
    const qint64 folioTemp = NuevoFolioTempIEDU(db());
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
    const qint64 folioTemp = NuevoFolioTempIEDU(db());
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

} // namespace
