// Foreign trade on a real company: the capture model stores what the user
// typed under the user's own capture key, the invoice save copies it into
// the document, and the CFDI 4.0 carries the Comercio Exterior 2.0 node and
// cadena the SAT's own tools accept; incomplete data is refused before the
// seal.

#include "support/NodosXml.h"
#include "Apoyo.h"
#include "EmpresaReal.h"
#include "ImpresoComplementoApoyo.h"
#include "MuestraCE11.h"
#include "CatalogosCE.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include "cfdi40/Cargador40.h"
#include "cfdi40/Render40.h"
#include "comercioexterior/ComercioExterior11.h"
#include "comercioexterior/ModeloCE.h"
#include "comercioexterior/StagingCE.h"
#include "comercioexterior/frmComercioExterior.h"
#include "lines/CampoNumerico.h"
#include "platform/ui/MessageBox.h"
#include "platform/xml/Dom.h"
#include "shell/common/AmountInWords.h"
#include "printing/Factura40.h"
#include "shell/core/Sistema.h"
#include "printing/ImpresoComplemento.h"
#include "printing/ImpresoComplemento33.h"
#include "printing/VistaPrevia.h"
#include "printing/RegistroSubreportes.h"
#include "shell/main/SchemaChain.h"

#include <QFile>
#include <QImage>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>
#include <memory>
#include <string_view>

using namespace nuv;
using namespace nuv::comercioexterior;
using nuv::test::EmpresaReal;
using text::Decimal;

namespace {


// The entry of a list whose key is k.
QString entrada(const ListaCE &l, const QString &k)
{
    for (const QString &e : l.entradas)
        if (e.section(u'-', 0, 0).trimmed() == k)
            return e;
    return QString();
}

struct Receptor {
    const char *caso;
    QString pais;        // key
    QString estado;      // as the user typed it
    QString codigoPostal;
    QString estadoClave; // what the node carries
};

class ComercioExterior : public ::testing::Test {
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
        static bool instalado = false;
        if (!instalado)
            InstalaComercioExterior();
        instalado = true;
        s_emp = std::make_unique<EmpresaReal>();
        QString e;
        if (!s_emp->crear(s_base->db(), s_base->settings(), &e))
            s_error = e;
        else
            s_error = test::CatalogosCE(s_base->db());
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

    static QString nombrePais(const QString &clave)
    {
        return db().scalar(QStringLiteral("SELECT DESCRIPCION FROM CAT_PAIS WHERE C_PAIS = ?"), {clave}).toString();
    }
    static QString combo(const char *tabla, const QString &clave)
    {
        const QString t = QString::fromLatin1(tabla);
        const QString d = db().scalar(QStringLiteral("SELECT DESCRIPCION FROM %1 WHERE C_%2 = ?").arg(t, t.mid(4)), {clave}).toString();
        return clave + QStringLiteral(" - ") + d;
    }

    // What the invoice window shows: three lines, two of them the same
    // article at the same price, in dollars.
    static FacturaCE factura()
    {
        FacturaCE f;
        f.documento = QStringLiteral("Factura");
        f.tipoDeComprobante = QStringLiteral("I - Ingreso");
        f.rfcReceptor = QStringLiteral("XEXX010101000");
        f.exportacion = combo("CAT_EXPORTACION", QStringLiteral("02"));
        f.moneda = QStringLiteral("USD - Dolar americano");
        f.tipoCambio = Decimal::fromString(QStringLiteral("17.5"));
        f.total = Decimal::fromString(QStringLiteral("1200.00"));
        auto linea = [](const char *a, const char *c, const char *p, const char *i) {
            return MercanciaCE{QString::fromLatin1(a), {}, Decimal::fromString(QString::fromLatin1(c)), {},
                               Decimal::fromString(QString::fromLatin1(p)), Decimal::fromString(QString::fromLatin1(i))};
        };
        f.lineas = {linea("TOR-1", "10", "2.5", "25"), linea("SERV-1", "1", "1000", "1000"), linea("TOR-1", "4", "2.5", "10")};
        return f;
    }

    // Captures the complement in the window model as a user does; a
    // transfer gets its motive.
    static void capturaCE(ModeloCE &m, const Receptor &r, const QString &motivo = {})
    {
        ui::ScopedRecordingMessages rec;
        ASSERT_TRUE(m.abrir());
        // Two identical lines make one goods row; the unit values are not summed.
        ASSERT_EQ(m.mercancias.size(), 2);
        EXPECT_EQ(m.mercancias[0][0], QStringLiteral("TOR-1"));
        EXPECT_EQ(Decimal::fromString(m.mercancias[0][2]), Decimal(14));
        EXPECT_EQ(Decimal::fromString(m.mercancias[0][4]), Decimal::fromString(QStringLiteral("2.5")));
        // Total in dollars: the goods' sum, never the document's total.
        EXPECT_EQ(m.totalUSD, Decimal::fromString(QStringLiteral("1035")));

        // The issuer's colonia, which the opening's look-up shows as the first
        // of its postal code's, picked again.
        m.lista(QStringLiteral("txtEColonia")).texto = QStringLiteral("Guerrero");

        m.lista(QStringLiteral("CmbCPedimento")).texto = entrada(m.lista(QStringLiteral("CmbCPedimento")), QStringLiteral("A1"));
        m.lista(QStringLiteral("CmbCerOr")).texto = m.lista(QStringLiteral("CmbCerOr")).entradas.value(0);
        m.lista(QStringLiteral("Cmbincoterm")).texto = entrada(m.lista(QStringLiteral("Cmbincoterm")), QStringLiteral("FOB"));
        m.texto(QStringLiteral("Txtobscom")) = QStringLiteral("Entrega  en 'muelle' & bodega ");
        // The addressee in Monterrey, its second colony picked.
        m.texto(QStringLiteral("TxtDNombre")) = QStringLiteral("O'NEIL  & HIJOS");
        m.texto(QStringLiteral("TxtDNumRegIdTrib")) = QStringLiteral("ONH123456");
        m.texto(QStringLiteral("TxtDDireccion")) = QStringLiteral("Padre Mier 100");
        m.lista(QStringLiteral("txtDPais")).texto = nombrePais(QStringLiteral("MEX"));
        m.texto(QStringLiteral("TxtDCodigoPostal")) = QStringLiteral("64000");
        m.buscaCPDestinatario();
        EXPECT_EQ(m.lista(QStringLiteral("txtDEstado")).entradas.size(), 1);
        ASSERT_EQ(m.lista(QStringLiteral("txtDColonia")).entradas.size(), 2);
        m.lista(QStringLiteral("txtDColonia")).texto = QStringLiteral("Obispado");

        // Goods: the screws get their fraction and unit, the service unit 99;
        // then the screws are taken out and put back after the service.
        // The unit of the customs data is the fraction's: picking the
        // fraction puts it, another one is refused.
        m.modificarMercancia(0);
        m.lista(QStringLiteral("Cmbmercfrac")).texto = entrada(m.lista(QStringLiteral("Cmbmercfrac")), QStringLiteral("7318159901"));
        m.lista(QStringLiteral("Cmbmeruni")).texto = entrada(m.lista(QStringLiteral("Cmbmeruni")), QStringLiteral("06"));
        m.valorUSD = Decimal::fromString(QStringLiteral("35"));
        EXPECT_FALSE(m.agregarMercancia());
        EXPECT_TRUE(rec.box.contains(QStringLiteral("La Unidad de la fracción arancelaria 7318159901 es 01, no 06.")));
        m.cambiaFraccion();
        EXPECT_EQ(m.lista(QStringLiteral("Cmbmeruni")).texto.left(2), QStringLiteral("01"));
        ASSERT_TRUE(m.agregarMercancia());
        const QStringList tornillos = m.mercancias[0];
        // The service in unit 99 is worth nothing in customs, nor in dollars:
        // a typed dollar value is refused, not changed.
        m.modificarMercancia(1);
        m.lista(QStringLiteral("Cmbmeruni")).texto = QStringLiteral("99");
        m.valorUSD = Decimal::fromString(QStringLiteral("1000"));
        EXPECT_FALSE(m.agregarMercancia());
        EXPECT_TRUE(rec.box.contains(QStringLiteral("Con la Unidad 99 el Valor USD de la mercancía debe ser 0.")));
        m.valorUSD = Decimal();
        ASSERT_TRUE(m.agregarMercancia());
        EXPECT_EQ(m.totalUSD, Decimal::fromString(QStringLiteral("35")));
        m.eliminarMercancia(0);
        m.mercancias.append(tornillos);
        // A description, mid-edit on the goods grid: each grid keeps its own edit.
        m.modificarMercancia(0);
        m.texto(QStringLiteral("TxtDEIden")) = QStringLiteral("TOR-1");
        m.texto(QStringLiteral("Txtmermarca")) = QStringLiteral("ACME  Tools & Co");
        m.texto(QStringLiteral("Txtmermodelo")) = QStringLiteral("X'1");
        ASSERT_TRUE(m.agregarDescripcion());
        EXPECT_EQ(m.mercancias.size(), 2);
        EXPECT_EQ(m.descripciones.size(), 1);
        m.edicionMercancia = -1;
        m.tipoCambioUSD = Decimal::fromString(QStringLiteral("17.5"));
        if (!motivo.isEmpty())
            m.lista(QStringLiteral("cmbMtraslado")).texto = entrada(m.lista(QStringLiteral("cmbMtraslado")), motivo);
        (void)r;
        ASSERT_TRUE(m.guardar()) << rec.box.texts().join(u'\n').toStdString();
        ASSERT_FALSE(rec.box.entries.isEmpty());
        EXPECT_EQ(rec.box.entries.last().text, QStringLiteral("Información de Comercio Exterior Almacenada."));
        EXPECT_EQ(rec.box.entries.last().kind, ui::RecordingMessageBox::Kind::Plain);
    }

    // The open window showing a capture staged as capturaCE makes it.
    static std::unique_ptr<frmComercioExterior> ventanaCapturada(qint64 folioTemp, const Receptor &r)
    {
        auto w = std::make_unique<frmComercioExterior>(db(), LlaveCE{folioTemp, EmpresaReal::kUsuario}, &factura);
        capturaCE(w->modelo(), r);
        w->mostrar();
        return w;
    }

    // The invoice saved with the foreign receiver and the capture's key.
    static EmpresaReal::Guardado facturaCE(qint64 folioTemp, const Receptor &r,
                                           const QString &complemento = QStringLiteral("COMERCIO EXTERIOR"), QString *error = nullptr,
                                           bool ensayar = true, const QString &version = QStringLiteral("2.0"),
                                           const QString &documento = invoicing::kFactura)
    {
        QString e;
        const auto g = s_emp->captura(capturaFacturaCE(folioTemp, r, complemento, ensayar, version, documento), &e);
        if (error)
            *error = e;
        return g;
    }

    // What the invoice window holds when the user saves it.
    static EmpresaReal::Captura capturaFacturaCE(qint64 folioTemp, const Receptor &r, const QString &complemento, bool ensayar,
                                                 const QString &version, const QString &documento)
    {
        EmpresaReal::Captura c;
        c.documento = documento;
        c.ensayar = ensayar;
        c.lineas = {{QStringLiteral("TOR-1"), QStringLiteral("10"), {}}, {QStringLiteral("SERV-1"), QStringLiteral("1"), {}},
                    {QStringLiteral("TOR-1"), QStringLiteral("4"), {}}};
        c.moneda = QStringLiteral("USD");
        c.tipoCambio = QStringLiteral("17.5");
        c.usoCFDI = QStringLiteral("S01");
        c.complementos = complemento;
        c.versionCCE = version;
        c.folioTempCE = folioTemp;
        c.ajustar = [r](invoicing::DocumentoCaptura &d) {
            d.rfc = QStringLiteral("XEXX010101000");
            d.nombre = QStringLiteral("GLOBAL  IMPORTS & 'CO'");
            d.regimenFiscalReceptor = combo("CAT_REGIMENFISCAL", QStringLiteral("616"));
            d.exportacion = combo("CAT_EXPORTACION", QStringLiteral("02"));
            d.pais = combo("CAT_PAIS", r.pais);
            d.residenciaFiscal = d.pais;
            d.numIdentificadorReceptor = QStringLiteral("123456789");
            d.direccion = QStringLiteral("100 Main St");
            d.estado = r.estado;
            d.ciudad = QStringLiteral("Springfield");
            d.colonia = QString();
            d.delegacion = QString();
            d.codigoPostal = r.codigoPostal;
        };
        return c;
    }

    // An invoice saved with the captured complement.
    static EmpresaReal::Guardado guardada();

    static int filas(const QString &sql, const QVariantList &p) { return db().scalar(sql, p).toInt(); }

    static inline std::unique_ptr<test::TestDatabase> s_base;
    static inline std::unique_ptr<EmpresaReal> s_emp;
    static inline QString s_skip, s_error;
};

const Receptor kEstadosUnidos{"Estados Unidos", QStringLiteral("USA"), QStringLiteral("Tex"), QStringLiteral("75001"),
                              QStringLiteral("TX")};
const Receptor kCanada{"Canadá", QStringLiteral("CAN"), QStringLiteral("Ontario"), QStringLiteral("M5V 2T6"),
                       QStringLiteral("ON")};

EmpresaReal::Guardado ComercioExterior::guardada()
{
    const qint64 folioTemp = NuevoFolioTempCE(db(), EmpresaReal::kUsuario);
    ModeloCE m(db(), {folioTemp, EmpresaReal::kUsuario}, &factura);
    capturaCE(m, kEstadosUnidos);
    QString e;
    const auto g = facturaCE(folioTemp, kEstadosUnidos, QStringLiteral("COMERCIO EXTERIOR"), &e);
    EXPECT_NE(g.folio, 0) << e.toStdString();
    return g;
}

TEST_F(ComercioExterior, TablasDeCapturaConLlaveDeUsuario)
{
    for (const auto &[final, temp] : {std::pair{&TablaComercioExterior(), &TablaTempComercioExterior()},
                                      {&TablaMercanciaCE(), &TablaTempMercanciaCE()},
                                      {&TablaDescEspecificas(), &TablaTempDescEspecificas()}}) {
        QStringList cols;
        for (const db::ColumnInfo &c : db().columns(temp->nombre))
            cols << c.name.toUpper();
        EXPECT_EQ(cols, (QStringList{QStringLiteral("FOLIO_TEMP"), QStringLiteral("QUIEN")} + final->nombresColumnas()));
        QStringList finales;
        for (const db::ColumnInfo &c : db().columns(final->nombre))
            finales << c.name.toUpper();
        EXPECT_EQ(finales, final->nombresColumnas());
    }
}

// A database left with the header's staging table but not the goods' and
// descriptions' ones, where no capture could start: the schema step creates
// the two missing tables, leaves the header's and its rows alone, and a
// capture is then staged and saved with its goods. A second run changes
// nothing.
TEST_F(ComercioExterior, TablasDeCapturaQueFaltanSeCreanAunqueExistaElEncabezado)
{
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO TEMP_COMERCIOEXTERIOR (FOLIO_TEMP, QUIEN, SERIE, FOLIO, DNOMBRE) "
                                         "VALUES (-7, 'OTRO', '', 0, 'SE QUEDA')")));
    for (const shell::TablaDeclarada *t : {&TablaTempMercanciaCE(), &TablaTempDescEspecificas()}) {
        ASSERT_TRUE(db().exec(QStringLiteral("DROP TABLE ") + t->nombre)) << db().lastError().toStdString();
        ASSERT_FALSE(db().tableExists(t->nombre));
    }

    ui::ScopedRecordingMessages rec;
    shell::SchemaContext ctx(db());
    CrearTablasTempComercioExterior(ctx);
    EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(ctx.statements(), 2) << ctx.statementLog().join(u'\n').toStdString();
    for (const shell::TablaDeclarada *t : {&TablaTempMercanciaCE(), &TablaTempDescEspecificas()}) {
        QStringList cols;
        for (const db::ColumnInfo &c : db().columns(t->nombre))
            cols << c.name.toUpper();
        EXPECT_EQ(cols, t->nombresColumnas()) << t->nombre.toStdString();
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT DNOMBRE FROM TEMP_COMERCIOEXTERIOR WHERE FOLIO_TEMP = -7 AND QUIEN = 'OTRO'")).toString(),
              QStringLiteral("SE QUEDA"));
    ASSERT_TRUE(BorrarTempCE(db(), {-7, QStringLiteral("OTRO")}));

    const auto g = guardada();
    ASSERT_NE(g.folio, 0);
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM COMERCIOEXTERIORMERCANCIA WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}), 2);
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM DESCRIPCIONESESPECIFICAS WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}), 1);

    shell::SchemaContext otra(db());
    CrearTablasTempComercioExterior(otra);
    EXPECT_EQ(otra.statements(), 0) << otra.statementLog().join(u'\n').toStdString();
}

TEST_F(ComercioExterior, FacturasDeExportacionPasanLaRevisionDelSat)
{
    for (const Receptor &r : {kEstadosUnidos, kCanada}) {
        SCOPED_TRACE(r.caso);
        const qint64 folioTemp = NuevoFolioTempCE(db(), EmpresaReal::kUsuario);
        ASSERT_NE(folioTemp, 0);
        ModeloCE m(db(), {folioTemp, EmpresaReal::kUsuario}, &factura);
        capturaCE(m, r);
        if (HasFatalFailure())
            return;
        QString e;
        const auto g = facturaCE(folioTemp, r, QStringLiteral("COMERCIO EXTERIOR"), &e);
        ASSERT_NE(g.folio, 0) << e.toStdString();
        // The capture's staged rows went into the document.
        EXPECT_TRUE(EstaVacioTempCE(db(), {folioTemp, EmpresaReal::kUsuario}));
        // A total typed by other means is not what the file carries.
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE COMERCIOEXTERIOR SET TOTALUSD = 1200 WHERE SERIE = ? AND FOLIO = ?"),
                              {g.serie, g.folio}));
        // A property account number goes with its concept; only the customs
        // numbers are left out of a foreign-trade document.
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DETFAC SET CLAVEPREDIAL = '1234567890' WHERE SERIE = ? AND FOLIO = ?"),
                              {g.serie, g.folio}));

        const cfdi40::ResultadoGeneracion res = s_emp->genera(g);
        ASSERT_TRUE(res.ok) << res.errores.join(u'\n').toStdString();
        QFile f(res.rutaXml);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const auto check = cfdi40::prueba::revisarConSat(QStringLiteral("cce20_%1_%2").arg(r.pais, test::testEngineName()), bytes,
                                                         res.cadena);
        EXPECT_EQ(check.codigo, 0) << check.salida.toStdString();
        const auto envoltura = cfdi40::prueba::lineasDelComplemento(bytes);
        EXPECT_EQ(envoltura.apertura + '|' + envoltura.cierre, "<cfdi:Complemento>|</cfdi:Complemento>");
        // Each line of the node starts with the tabs of its format, whatever its depth.
        const qsizetype desde = bytes.lastIndexOf('\n', bytes.indexOf("<cce20:ComercioExterior ")) + 1;
        const qsizetype hasta = bytes.indexOf("</cce20:ComercioExterior>\r\n");
        ASSERT_TRUE(desde > 0 && hasta > desde);
        QStringList lineas;
        for (const QByteArray &l : bytes.mid(desde, hasta - desde + 25).split('\n')) {
            qsizetype tabs = 0;
            while (tabs < l.size() && l[tabs] == '\t')
                ++tabs;
            lineas << QString::number(tabs) + u' ' + QString::fromUtf8(l.trimmed().split(' ').value(0));
        }
        EXPECT_EQ(lineas, (QStringList{"1 <cce20:ComercioExterior", "2 <cce20:Emisor>", "3 <cce20:Domicilio", "2 </cce20:Emisor>",
                                       "2 <cce20:Receptor", "3 <cce20:Domicilio", "2 </cce20:Receptor>", "2 <cce20:Destinatario",
                                       "2 <cce20:Domicilio", "2 </cce20:Destinatario>", "2 <cce20:Mercancias>",
                                       "3 <cce20:Mercancia", "3 <cce20:Mercancia", "5 <cce20:DescripcionesEspecificas",
                                       "2 </cce20:Mercancia>", "2 </cce20:Mercancias>", "1 </cce20:ComercioExterior>"}))
            << lineas.join(u'|').toStdString();

        const xml::Document doc = xml::Document::parse(bytes);
        const QList<xml::Node> conceptos = todos(doc.root(), QStringLiteral("cfdi:Concepto"));
        ASSERT_FALSE(conceptos.isEmpty());
        for (const xml::Node &k : conceptos)
            EXPECT_EQ(todos(k, QStringLiteral("cfdi:CuentaPredial")).value(0).attribute(QStringLiteral("Numero")),
                      QStringLiteral("1234567890"));
        EXPECT_TRUE(res.cadena.contains(QStringLiteral("|1234567890|"))) << res.cadena.toStdString();
        const xml::Node raiz = todos(doc.root(), QStringLiteral("cce20:ComercioExterior")).value(0);
        // The goods' dollars: 35 for the screws, nothing for the service.
        EXPECT_EQ(raiz.attribute(QStringLiteral("TotalUSD")), QStringLiteral("35.00"));
        EXPECT_EQ(raiz.attribute(QStringLiteral("TipoCambioUSD")), QStringLiteral("17.50"));
        // Free texts go as stored, their blanks with them (the schema collapses them).
        EXPECT_EQ(raiz.attribute(QStringLiteral("Observaciones")), QStringLiteral("Entrega  en 'muelle' & bodega"));
        const QList<xml::Node> dom = todos(raiz, QStringLiteral("cce20:Domicilio"));
        ASSERT_EQ(dom.size(), 3);
        // Issuer and addressee: the keys of the colonies their names give.
        EXPECT_EQ(dom[0].attribute(QStringLiteral("Colonia")), QStringLiteral("0013"));
        EXPECT_EQ(dom[0].attribute(QStringLiteral("Municipio")), QStringLiteral("015"));
        EXPECT_EQ(dom[0].attribute(QStringLiteral("Estado")), QStringLiteral("CMX"));
        EXPECT_EQ(dom[1].attribute(QStringLiteral("Estado")), r.estadoClave);
        EXPECT_EQ(dom[1].attribute(QStringLiteral("Pais")), r.pais);
        EXPECT_EQ(dom[2].attribute(QStringLiteral("Colonia")), QStringLiteral("1040"));
        EXPECT_EQ(dom[2].attribute(QStringLiteral("Localidad")), QStringLiteral("07"));
        const QList<xml::Node> merc = todos(raiz, QStringLiteral("cce20:Mercancia"));
        ASSERT_EQ(merc.size(), 2);
        // The order the user left them in, the service first.
        EXPECT_EQ(merc[0].attribute(QStringLiteral("NoIdentificacion")), QStringLiteral("SERV-1"));
        EXPECT_EQ(merc[0].attribute(QStringLiteral("UnidadAduana")), QStringLiteral("99"));
        EXPECT_EQ(Decimal::fromString(merc[0].attribute(QStringLiteral("ValorDolares"))), Decimal(0));
        EXPECT_FALSE(merc[0].hasAttribute(QStringLiteral("FraccionArancelaria")));
        EXPECT_EQ(merc[1].attribute(QStringLiteral("UnidadAduana")), QStringLiteral("01"));
        EXPECT_EQ(merc[1].attribute(QStringLiteral("CantidadAduana")), QStringLiteral("14"));
        EXPECT_EQ(todos(merc[1], QStringLiteral("cce20:DescripcionesEspecificas")).value(0).attribute(QStringLiteral("Marca")),
                  QStringLiteral("ACME  Tools & Co"));
        EXPECT_TRUE(res.cadena.contains(QStringLiteral("|O'NEIL & HIJOS|"))) << res.cadena.toStdString();
    }
}

TEST_F(ComercioExterior, DatosIncompletosSeRechazanSinSellar)
{
    struct Caso {
        const char *nombre;
        const char *cambio; // on the document's rows
        const char *campo;  // named by the refusal
    };
    const Caso casos[] = {
        {"versión 1.1", "UPDATE COMERCIOEXTERIOR SET VERSION = '1.1'", "Version"},
        {"TipoCambioUSD vacío", "UPDATE COMERCIOEXTERIOR SET TIPOCAMBIOUSD = NULL", "TipoCambioUSD"},
        {"sin pedimento", "UPDATE COMERCIOEXTERIOR SET CLAVEDEPEDIMENTO = NULL", "ClaveDePedimento"},
        {"sin certificado", "UPDATE COMERCIOEXTERIOR SET CERTIFICADOORIGEN = ''", "CertificadoOrigen"},
        {"sin estado", "UPDATE COMERCIOEXTERIOR SET EESTADO = 'Atlántida'", "Estado del domicilio del Emisor"},
        {"sin país", "UPDATE COMERCIOEXTERIOR SET RPAIS = NULL", "País del domicilio del Receptor"},
        {"mercancía repetida",
         "UPDATE COMERCIOEXTERIORMERCANCIA SET NOIDENTIFICACION = 'TOR-1', UNIDADADUANA = '01', FRACCIONARANCELARIA = '7318159901'",
         "NoIdentificacion"},
        {"propietario de terceros sin residencia",
         "UPDATE COMERCIOEXTERIOR SET MOTIVOTRASLADO = '05', PNUMREGIDTRIB = '123456789', PRESIDENCIAFISCAL = 'Atlántida'",
         "Residencia Fiscal del Propietario"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto g = guardada();
        ASSERT_NE(g.folio, 0);
        ASSERT_TRUE(db().exec(QString::fromUtf8(c.cambio) + QStringLiteral(" WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}))
            << db().lastError().toStdString();
        const cfdi40::ResultadoGeneracion res = s_emp->genera(g);
        EXPECT_FALSE(res.ok);
        EXPECT_TRUE(res.errores.join(u'\n').contains(QString::fromUtf8(c.campo))) << res.errores.join(u'\n').toStdString();
        EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}), 0);
    }
    // Two goods under one identifier with different fractions: each carries
    // every specific description of that identifier, and a description of
    // no good is left out. The issuer's locality is the one of its postal
    // code, whatever name it was typed under. An owner residing in no known
    // country is left out; a service with no dollar value is worth 0; each
    // header row gives its addressee.
    const auto g = guardada();
    ASSERT_NE(g.folio, 0);
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE COMERCIOEXTERIORMERCANCIA SET NOIDENTIFICACION = 'TOR-1' WHERE SERIE = ? AND FOLIO = ?"),
                          {g.serie, g.folio}));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE COMERCIOEXTERIOR SET ELOCALIDAD = 'Centro Histórico', PNUMREGIDTRIB = '123456789', "
                                         "PRESIDENCIAFISCAL = 'Atlántida' WHERE SERIE = ? AND FOLIO = ?"),
                          {g.serie, g.folio}));
    // A second header row: its addressee is written too.
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO COMERCIOEXTERIOR SELECT * FROM COMERCIOEXTERIOR WHERE SERIE = ? AND FOLIO = ?"),
                          {g.serie, g.folio}));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE COMERCIOEXTERIORMERCANCIA SET VALORDOLARES = NULL WHERE UNIDADADUANA = '99' AND "
                                         "SERIE = ? AND FOLIO = ?"),
                          {g.serie, g.folio}));
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO DESCRIPCIONESESPECIFICAS (SERIE, FOLIO, PARTIDA, NOIDENTIFICACION, MARCA) "
                                         "VALUES (?, ?, 9, 'NADIE-1', '')"),
                          {g.serie, g.folio}))
        << db().lastError().toStdString();
    const QString localidadCp =
        db().scalar(QStringLiteral("SELECT C_LOCALIDAD FROM CAT_CODIGOPOSTAL WHERE C_CODIGOPOSTAL = '06300' AND C_ESTADO = 'CMX'"))
            .toString()
            .trimmed();
    ASSERT_FALSE(localidadCp.isEmpty());
    QStringList errores;
    const auto c = CargarComercioExterior20(db(), g.serie, g.folio, &errores);
    ASSERT_TRUE(c) << errores.join(u'\n').toStdString();
    EXPECT_EQ(c->emisor.localidad, localidadCp);
    EXPECT_TRUE(c->propietarios.isEmpty());
    EXPECT_EQ(c->destinatarios.size(), 2);
    ASSERT_EQ(c->mercancias.size(), 2);
    EXPECT_EQ(c->mercancias[0].unidadAduana, QStringLiteral("99"));
    EXPECT_TRUE(c->mercancias[0].valorDolares.isZero());
    for (const MercanciaCE20 &x : c->mercancias) {
        EXPECT_EQ(x.noIdentificacion, QStringLiteral("TOR-1"));
        ASSERT_EQ(x.descripciones.size(), 1);
        EXPECT_EQ(x.descripciones[0].marca, QStringLiteral("ACME  Tools & Co"));
    }
}

TEST_F(ComercioExterior, CadaCapturaLlevaSoloSusFilas)
{
    // Two users stage at once under the same number; the document saved takes
    // its user's rows whatever its complement, and an invoice naming none is
    // still written without foreign trade.
    const qint64 folioTemp = NuevoFolioTempCE(db(), EmpresaReal::kUsuario);
    const LlaveCE yo{folioTemp, EmpresaReal::kUsuario};
    const LlaveCE otro{folioTemp, QStringLiteral("OTRO")};
    ModeloCE mio(db(), yo, &factura);
    capturaCE(mio, kEstadosUnidos);
    ModeloCE ajeno(db(), otro, &factura);
    capturaCE(ajeno, kCanada);
    ajeno.texto(QStringLiteral("TxtDNombre")) = QStringLiteral("DEL OTRO");
    {
        ui::ScopedRecordingMessages rec;
        ASSERT_TRUE(ajeno.guardar());
    }

    QString e;
    const auto g = facturaCE(folioTemp, kEstadosUnidos, QString(), &e, false);
    ASSERT_NE(g.folio, 0) << e.toStdString();
    EXPECT_TRUE(EstaVacioTempCE(db(), yo));
    const cfdi40::DocumentoCargado cargado = cfdi40::CargarComprobante40(db(), g.serie, qint32(g.folio));
    ASSERT_TRUE(cargado.comprobante) << cargado.errores.join(u'\n').toStdString();
    EXPECT_TRUE(cargado.comprobante->complementos.isEmpty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT DNOMBRE FROM COMERCIOEXTERIOR WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio})
                  .toString(),
              QStringLiteral("O'NEIL  & HIJOS"));
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM COMERCIOEXTERIORMERCANCIA WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}),
              2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT RPAIS FROM COMERCIOEXTERIOR WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio})
                  .toString(),
              QStringLiteral("USA"));
    // The other user's capture is still staged, untouched.
    const auto suyo = LeerTempEncabezadoCE(db(), otro);
    ASSERT_TRUE(suyo);
    EXPECT_EQ((*suyo)[QStringLiteral("DNOMBRE")], QStringLiteral("DEL OTRO"));
    EXPECT_EQ(LeerTempMercanciaAgrupadaCE(db(), otro).size(), 2);
    ASSERT_TRUE(BorrarTempCE(db(), otro));
}

TEST_F(ComercioExterior, ReglasDeLaCaptura)
{
    const qint64 folioTemp = NuevoFolioTempCE(db(), EmpresaReal::kUsuario);
    const LlaveCE llave{folioTemp, EmpresaReal::kUsuario};
    FacturaCE f = factura();
    f.moneda = QStringLiteral("MXN - Peso Mexicano");
    ModeloCE m(db(), llave, [&f] { return f; });
    {
        ui::ScopedRecordingMessages rec;
        ASSERT_TRUE(m.abrir());
        // The total in dollars is the goods', whatever the document's currency.
        EXPECT_EQ(m.totalUSD, Decimal::fromString(QStringLiteral("1035")));
        // The SAT's country catalogue, in Spanish order without regard to
        // accents, opens every country list on its 152nd name, México.
        const QStringList paises = m.lista(QStringLiteral("txtDPais")).entradas;
        ASSERT_GT(paises.size(), 151);
        EXPECT_EQ(paises.at(151), nombrePais(QStringLiteral("MEX")));
        EXPECT_LT(paises.indexOf(QString::fromUtf8("Bélgica")), paises.indexOf(QStringLiteral("Belice")));
        EXPECT_LT(paises.indexOf(QString::fromUtf8("Islas Åland")), paises.indexOf(QString::fromUtf8("Islas Caimán (las)")));
        for (const char *n : {"txtEPais", "txtDPais", "txtPResidenciaFiscal"}) {
            EXPECT_EQ(m.lista(QString::fromLatin1(n)).entradas, paises) << n;
            EXPECT_EQ(m.lista(QString::fromLatin1(n)).texto, nombrePais(QStringLiteral("MEX"))) << n;
        }
        // The issuer's postal code that the opening puts in looks its address
        // up: the catalogue's colonias listed, the first shown in place of the
        // company record's.
        EXPECT_EQ(m.lista(QStringLiteral("txtEColonia")).entradas, (QStringList{QStringLiteral("Centro"), QStringLiteral("Guerrero")}));
        EXPECT_EQ(m.lista(QStringLiteral("txtEColonia")).texto, QStringLiteral("Centro"));
        EXPECT_EQ(m.lista(QStringLiteral("txtEEstado")).entradas.size(), 1);
    }
    f.moneda = QStringLiteral("USD");
    capturaCE(m, kEstadosUnidos);
    ui::ScopedRecordingMessages rec;
    // Keys come from the key part of the entries.
    const CapturaCE c = m.captura();
    EXPECT_EQ(c.encabezado[QStringLiteral("CLAVEDEPEDIMENTO")], QStringLiteral("A1"));
    EXPECT_EQ(c.encabezado[QStringLiteral("INCOTERM")], QStringLiteral("FOB"));
    EXPECT_EQ(c.encabezado[QStringLiteral("CERTIFICADOORIGEN")], QStringLiteral("0"));
    EXPECT_EQ(c.mercancias.value(1).fraccionArancelaria, QStringLiteral("7318159901"));
    EXPECT_EQ(c.mercancias.value(1).unidadAduana, QStringLiteral("01"));

    // Reopened to edit: the grid once, grouped, unit values untouched.
    rec.box.answers << true;
    ModeloCE otra(db(), llave, [&f] { return f; });
    ASSERT_TRUE(otra.abrir());
    ASSERT_FALSE(rec.box.entries.isEmpty());
    EXPECT_EQ(rec.box.entries.last().text, QStringLiteral("Tienes datos Guardados en este modulo, ¿Desea editarlo?"));
    EXPECT_EQ(rec.box.entries.last().title, QStringLiteral("Comercio Exterior"));
    EXPECT_EQ(rec.box.entries.last().icon, ui::RecordingMessageBox::Icon::None);
    ASSERT_EQ(otra.mercancias.size(), 2);
    // Stored numbers come back as plain text, without the entry boxes' masks.
    EXPECT_EQ(otra.mercancias[1].mid(2), (QStringList{QStringLiteral("14"), QStringLiteral("01"), QStringLiteral("2.5"),
                                                      QStringLiteral("35")}));
    // Keyed lists show the stored key as it is, not the entry it names.
    for (const auto& [lista, guardado] : {std::pair{"CmbCPedimento", "A1"}, {"Cmbincoterm", "FOB"}, {"CmbCerOr", "0"}})
        EXPECT_EQ(otra.lista(QString::fromLatin1(lista)).texto, QString::fromLatin1(guardado)) << lista;
    EXPECT_EQ(otra.descripciones.size(), 1);
    // Each staged postal code, put in after its address, looks it up again:
    // the colonias picked give way to the first ones found.
    EXPECT_EQ((*LeerTempEncabezadoCE(db(), llave))[QStringLiteral("DCOLONIA")], QStringLiteral("Obispado"));
    EXPECT_EQ(otra.lista(QStringLiteral("txtDColonia")).texto, QStringLiteral("Monterrey Centro"));
    EXPECT_EQ(otra.lista(QStringLiteral("txtEColonia")).texto, QStringLiteral("Centro"));
    // Stored owner data leave the owner box as the load set it.
    EXPECT_FALSE(otra.propietario);

    // Every goods row is checked, wherever the cursor stands.
    otra.mercancias.append({QStringLiteral("X"), QString(), QStringLiteral("1"), QStringLiteral("99"), QStringLiteral("0"),
                            QStringLiteral("1")});
    EXPECT_FALSE(otra.guardar());
    EXPECT_TRUE(rec.box.contains(QStringLiteral("Si La ClaveUidad es 99. El Valor Unitarior Aduana debe ser mayor a cero.")));
    otra.mercancias.removeLast();
    // A value longer than its column is refused and the staged capture stays.
    otra.texto(QStringLiteral("TxtDNombre")) = QString(301, u'N');
    EXPECT_FALSE(otra.guardar());
    EXPECT_EQ((*LeerTempEncabezadoCE(db(), llave))[QStringLiteral("DNOMBRE")], QStringLiteral("O'NEIL  & HIJOS"));
    // Goods worth no dollars leave a zero total.
    otra.texto(QStringLiteral("TxtDNombre")).clear();
    for (QStringList &fila : otra.mercancias)
        fila[5] = QStringLiteral("0");
    rec.box.clear();
    EXPECT_FALSE(otra.guardar());
    EXPECT_EQ(otra.campoFallido, QStringLiteral("TDBNTUSD"));
    // The Total USD box is marked, under the exchange rate's words.
    EXPECT_EQ(rec.box.texts(), QStringList{QStringLiteral("El campo Tipo Cambio es requerido")});

    // Reopened to edit, the staged values run the rules of their fields: an
    // operation type 2 without pedimento, certificate, incoterm or
    // subdivision; a certificate of origin without its number; a reason 01
    // with a related document that has no UUID.
    const QString sinAtributos = QStringLiteral("deben existir los siguientes atributos: ClaveDePedimento, CertificadoOrigen, "
                                                "Incoterm, Subdivision, TipoCambioUSD, TotalUSD y Mercancias.");
    const QString sinNumero = QStringLiteral("Debe Registrarse un valor en Numero Certificado Origen.");
    const QString sinUuid = QStringLiteral("Debe existir un Documento Relacionado con su Respectivo UUID.");
    struct Reapertura {
        const char *pedimento, *certificado, *numero, *motivo;
        QStringList avisos;
    };
    const Reapertura reaperturas[] = {
        {"", "", "", "", {sinAtributos}},
        {"A1", "", "", "", {}},
        {"A1", "1", "", "", {sinNumero}},
        {"A1", "1", "CO-1", "", {}},
        {"A1", "0", "", "01", {sinUuid}},
    };
    f.uuidsRelacionados = {QString()};
    for (const Reapertura &r : reaperturas) {
        SCOPED_TRACE(QStringLiteral("%1/%2/%3/%4").arg(QString::fromLatin1(r.pedimento), QString::fromLatin1(r.certificado),
                                                       QString::fromLatin1(r.numero), QString::fromLatin1(r.motivo))
                         .toStdString());
        CapturaCE guardada = otra.captura();
        for (const auto &[col, v] : {std::pair{"TIPOOPERACION", "2"}, {"CLAVEDEPEDIMENTO", r.pedimento},
                                     {"CERTIFICADOORIGEN", r.certificado}, {"NUMEROCERTIFICADOORIGEN", r.numero},
                                     {"MOTIVOTRASLADO", r.motivo}, {"INCOTERM", ""}, {"SUBDIVISION", ""}})
            guardada.encabezado.fija(QString::fromLatin1(col), QString::fromLatin1(v));
        ASSERT_TRUE(GuardarTempCE(db(), llave, guardada));
        rec.box.clear();
        rec.box.answers << true;
        ModeloCE reabierta(db(), llave, [&f] { return f; });
        ASSERT_TRUE(reabierta.abrir());
        QStringList avisos = rec.box.texts();
        avisos.removeAll(QStringLiteral("Tienes datos Guardados en este modulo, ¿Desea editarlo?"));
        EXPECT_EQ(avisos, r.avisos);
        for (const auto &e : rec.box.entries)
            if (r.avisos.contains(e.text))
                EXPECT_EQ(e.title, QStringLiteral("Validando Complemento Comercio Exterior"));
    }
    f.uuidsRelacionados.clear();
    ASSERT_TRUE(BorrarTempCE(db(), llave));
}

TEST_F(ComercioExterior, DomicilioPorCodigoPostalSegunElPais)
{
    struct Caso {
        const char *pais;
        int estados, municipios, colonias;
    };
    const Caso casos[] = {{"MEX", 1, 1, 2}, {"", 1, 1, 2}, {"USA", 1, 0, 0}, {"ZZZ", 0, 0, 0}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.pais);
        const auto l = BuscarDomicilioCP(db(), QStringLiteral("64000"), QString::fromLatin1(c.pais));
        ASSERT_TRUE(l);
        EXPECT_EQ(l->estados.size(), c.estados);
        EXPECT_EQ(l->municipios.size(), c.municipios);
        EXPECT_EQ(l->colonias.size(), c.colonias);
    }
    EXPECT_FALSE(BuscarDomicilioCP(db(), QStringLiteral("6400"), QStringLiteral("MEX")));
    EXPECT_FALSE(BuscarDomicilioCP(db(), QStringLiteral(" 64000"), QStringLiteral("MEX")));
    EXPECT_FALSE(BuscarDomicilioCP(db(), QStringLiteral("64'00"), QStringLiteral("MEX")));
}

TEST_F(ComercioExterior, VentanaMuestraElModelo)
{
    const qint64 folioTemp = NuevoFolioTempCE(db(), EmpresaReal::kUsuario);
    ui::ScopedRecordingMessages rec;
    frmComercioExterior w(db(), {folioTemp, EmpresaReal::kUsuario}, &factura);
    w.move(40, 30);
    ASSERT_TRUE(w.abrir());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Complemento de Comercio Exterior"));
    EXPECT_EQ(w.pos(), QPoint(0, 0)); // opened in the top-left corner
    EXPECT_EQ(w.MSFlexMerc->rowCount(), 2);
    EXPECT_FALSE(w.lista(QStringLiteral("txtVersion"))->isEnabled());
    EXPECT_FALSE(w.lista(QStringLiteral("cmbMtraslado"))->isEnabled());
    // Nothing chosen yet: the first check paints and names its box.
    EXPECT_FALSE(w.guardar());
    EXPECT_TRUE(rec.box.contains(QStringLiteral("La Clave Pedimento es requerido")));
    EXPECT_EQ(w.modelo().campoFallido, QStringLiteral("CmbCPedimento"));

    // The lower grids keep their designed widths; an empty required box of
    // a description is coloured when Agregar refuses it, and uncoloured once
    // it is filled and the line is added.
    EXPECT_EQ(w.MSFlexMerc->columnWidth(0), 80);
    EXPECT_EQ(w.MSFlexMerc->columnWidth(1), 200);
    EXPECT_EQ(w.MSFlexDet->columnWidth(4), 200);
    QPushButton *agregaDesc = nullptr;
    for (QPushButton *b : w.findChildren<QPushButton *>())
        if (b->text() == u"Agregar" && w.MSFlexDet->parentWidget()->isAncestorOf(b))
            agregaDesc = b;
    ASSERT_NE(agregaDesc, nullptr);
    QLineEdit *iden = w.texto(QStringLiteral("TxtDEIden"));
    rec.box.clear();
    agregaDesc->click();
    EXPECT_EQ(rec.box.texts().value(0), QStringLiteral("El campo DEIden es requerido"));
    EXPECT_FALSE(iden->styleSheet().isEmpty());
    iden->setText(QStringLiteral("A-1"));
    w.texto(QStringLiteral("Txtmermarca"))->setText(QStringLiteral("ACME"));
    agregaDesc->click();
    EXPECT_TRUE(iden->styleSheet().isEmpty());
    ASSERT_EQ(w.modelo().descripciones.size(), 1);
    EXPECT_EQ(w.MSFlexDet->item(0, 1)->text(), QStringLiteral("ACME"));
    w.modelo().eliminarDescripcion(0);

    // A postal code typed fills the four boxes; leaving the box looks it up
    // again, so a colony picked meanwhile goes back to the first one found.
    w.lista(QStringLiteral("txtDPais"))->setEditText(nombrePais(QStringLiteral("MEX")));
    QLineEdit *cp = w.texto(QStringLiteral("TxtDCodigoPostal"));
    cp->setText(QStringLiteral("6400"));
    cp->textEdited(cp->text());
    EXPECT_TRUE(w.lista(QStringLiteral("txtDColonia"))->currentText().isEmpty());
    cp->setText(QStringLiteral("64000"));
    cp->textEdited(cp->text());
    QComboBox *colonia = w.lista(QStringLiteral("txtDColonia"));
    ASSERT_EQ(colonia->count(), 2);
    EXPECT_EQ(colonia->currentText(), QStringLiteral("Monterrey Centro"));
    colonia->setCurrentIndex(1);
    EXPECT_EQ(colonia->currentText(), QStringLiteral("Obispado"));
    QFocusEvent sale(QEvent::FocusOut);
    QCoreApplication::sendEvent(cp, &sale);
    EXPECT_EQ(w.lista(QStringLiteral("txtDColonia"))->currentText(), QStringLiteral("Monterrey Centro"));

    // The transfer reason's rule runs on a typed reason as on a picked one.
    QComboBox *motivo = w.lista(QStringLiteral("cmbMtraslado"));
    for (const auto &[tecleado, propietario] : {std::pair{"05", true}, {"02", false}}) {
        motivo->lineEdit()->setText(QString::fromLatin1(tecleado));
        emit motivo->lineEdit()->textEdited(motivo->lineEdit()->text());
        EXPECT_EQ(w.CheckPropietario->isEnabled(), propietario) << tecleado;
    }

    // The issuer's CURP is judged once its entry is finished: twelve
    // characters (an RFC) are refused and emptied, a CURP typed key by key
    // is not cut on its way past twelve.
    QLineEdit *curp = w.texto(QStringLiteral("txtECurp"));
    for (const char *t : {"PEPJ800101HD", "PEPJ800101HDFBCDQ8", " PEPJ800101A1 "}) {
        SCOPED_TRACE(t);
        rec.box.clear();
        curp->setText(QString::fromLatin1(t));
        curp->textEdited(curp->text());
        EXPECT_TRUE(rec.box.entries.isEmpty());
        curp->editingFinished();
        const bool rfc = QString::fromLatin1(t).trimmed().size() == 12;
        EXPECT_EQ(curp->text().isEmpty(), rfc);
        if (!rfc) {
            EXPECT_TRUE(rec.box.entries.isEmpty());
            continue;
        }
        ASSERT_EQ(rec.box.entries.size(), 1);
        EXPECT_EQ(rec.box.entries[0].kind, ui::RecordingMessageBox::Kind::Warning);
        EXPECT_EQ(rec.box.entries[0].text, QStringLiteral("No debe de ir la CURP cuando la Longitud es de 12 Caracteres."));
        EXPECT_EQ(rec.box.entries[0].title, QStringLiteral("Validando Complemento Comercio Exterior"));
    }

    frmComercioExterior anterior(db(), {folioTemp, EmpresaReal::kUsuario}, &factura, true);
    rec.box.answers << false;
    ASSERT_TRUE(anterior.abrir());
    EXPECT_EQ(anterior.windowTitle(), QStringLiteral("Comercio Exterior"));
    EXPECT_TRUE(anterior.lista(QStringLiteral("cmbMtraslado"))->isEnabled());
    // One tab control of two pages holding frames; the version a text box.
    ASSERT_EQ(anterior.SSTab1->count(), 2);
    EXPECT_EQ(anterior.SSTab1->tabText(0), QStringLiteral("Datos Generales CE"));
    EXPECT_EQ(anterior.SSTab1->tabText(1), QStringLiteral("Detalle CE"));
    EXPECT_EQ(anterior.findChildren<QTabWidget *>().size(), 1);
    QStringList marcos;
    for (const QGroupBox *f : anterior.findChildren<QGroupBox *>())
        marcos << f->title();
    QStringList esperados{QStringLiteral("Datos CE"), QStringLiteral("Domicilio (Emisor)"), QStringLiteral("Propietario"),
                          QStringLiteral("Domicilio(Destinatario)"), QStringLiteral("Mercancia"),
                          QStringLiteral("Descripciones Especificas")};
    marcos.sort();
    esperados.sort();
    EXPECT_EQ(marcos, esperados);
    ASSERT_NE(anterior.texto(QStringLiteral("txtVersion")), nullptr);
    EXPECT_EQ(anterior.texto(QStringLiteral("txtVersion"))->text(), QStringLiteral("1.1"));
    EXPECT_FALSE(anterior.CheckPropietario->isVisible());
    EXPECT_TRUE(anterior.texto(QStringLiteral("TxtPNumRegIdTrib"))->isVisibleTo(&anterior));
    {
        // A reason whose text holds "05" opens the owner's frame; no rule
        // of the current window runs.
        QComboBox *motivoAnt = anterior.lista(QStringLiteral("cmbMtraslado"));
        rec.box.clear();
        for (const auto &[tecleado, abierto] : {std::pair{"02", false}, {"x05", true}}) {
            motivoAnt->lineEdit()->setText(QString::fromLatin1(tecleado));
            emit motivoAnt->lineEdit()->textEdited(motivoAnt->lineEdit()->text());
            EXPECT_EQ(anterior.framePropietario->isEnabled(), abierto) << tecleado;
        }
        motivoAnt->lineEdit()->clear();
        emit motivoAnt->lineEdit()->textEdited(QString());
        anterior.lista(QStringLiteral("CmbCerOr"))->setCurrentIndex(1);
        EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'|').toStdString();
        anterior.lista(QStringLiteral("CmbCerOr"))->setEditText(QString());

        // Goods: the earlier titles, values kept as typed.
        QPushButton *agrega = nullptr, *elimina = nullptr;
        for (QPushButton *b : anterior.findChildren<QPushButton *>()) {
            if (!anterior.MSFlexMerc->parentWidget()->isAncestorOf(b))
                continue;
            if (b->text() == u"Agregar")
                agrega = b;
            else if (b->text() == u"Eliminar")
                elimina = b;
        }
        ASSERT_TRUE(agrega && elimina);
        anterior.texto(QStringLiteral("TxtMerIden"))->setText(QStringLiteral("G-1"));
        agrega->click();
        EXPECT_EQ(rec.box.entries.value(0).title, QStringLiteral("NUVCFDI"));
        EXPECT_EQ(rec.box.texts().value(0), QStringLiteral("El campo fracción Arancelaria es Requerido."));
        anterior.lista(QStringLiteral("Cmbmercfrac"))->setEditText(QStringLiteral("7318159901"));
        anterior.lista(QStringLiteral("Cmbmeruni"))->setEditText(QStringLiteral("01"));
        anterior.TDBNmervalun->setValor(Decimal::fromString(QStringLiteral("12.5")));
        EXPECT_EQ(anterior.TDBNmervalun->text(), QStringLiteral("$12.50"));
        agrega->click();
        ASSERT_EQ(anterior.modelo().mercancias.size(), 1) << rec.box.texts().join(u'|').toStdString();
        EXPECT_EQ(anterior.MSFlexMerc->item(0, 4)->text(), QStringLiteral("12.5"));
        anterior.MSFlexMerc->setCurrentCell(0, 0);
        rec.box.clear();
        elimina->click();
        EXPECT_EQ(rec.box.entries.value(0).title, QStringLiteral("NUVFAC (validando partidas)"));

        // The recipient's look-up runs every step whatever the country.
        anterior.lista(QStringLiteral("txtDPais"))->setEditText(nombrePais(QStringLiteral("USA")));
        QLineEdit *cpAnt = anterior.texto(QStringLiteral("TxtDCodigoPostal"));
        cpAnt->setText(QStringLiteral("64000"));
        emit cpAnt->textEdited(cpAnt->text());
        EXPECT_EQ(anterior.lista(QStringLiteral("txtDColonia"))->count(), 2);
        EXPECT_FALSE(anterior.lista(QStringLiteral("txtDDelegacion"))->currentText().isEmpty());

        // An emptied version box stops the save, no icon, nothing painted.
        anterior.lista(QStringLiteral("CmbTipoOp"))->setEditText(QStringLiteral("2"));
        anterior.texto(QStringLiteral("txtVersion"))->clear();
        rec.box.clear();
        EXPECT_FALSE(anterior.guardar());
        ASSERT_EQ(rec.box.entries.size(), 1);
        EXPECT_EQ(rec.box.entries[0].text, QStringLiteral("La version del complemento es \"1.0\""));
        EXPECT_EQ(rec.box.entries[0].kind, ui::RecordingMessageBox::Kind::Plain);
        EXPECT_TRUE(anterior.modelo().campoFallido.isEmpty());
        anterior.texto(QStringLiteral("txtVersion"))->setText(QStringLiteral("1.1"));
        anterior.recoger();
        rec.box.clear();
    }

    // The earlier save checks the filled parts of both addresses against
    // the catalogues, the recipient's once its street is given.
    ModeloCE &a = anterior.modelo();
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO CAT_TIPOOPERACION (C_TIPOOPERACION, C_DESCRIPCION) VALUES ('2', 'Exportación')")));
    a.lista(QStringLiteral("CmbTipoOp")).texto = QStringLiteral("2");
    a.texto(QStringLiteral("txtECurp")) = QStringLiteral("PEPJ800101HDFBCDQ8");
    a.texto(QStringLiteral("txtEDireccion")) = QStringLiteral("Av. Juárez 1");
    a.lista(QStringLiteral("txtEPais")).texto = nombrePais(QStringLiteral("MEX"));
    a.texto(QStringLiteral("txtECodigoPostal")) = QStringLiteral("64000");
    a.buscaCPEmisor();
    struct Paso {
        bool lista;
        const char *control, *valor, *mensaje;
    };
    // "=KEY" stands for the catalogue's description of KEY; a key or a name
    // without its accent is no description.
    const Paso pasos[] = {
        {true, "cmbMtraslado", "05-Propiedad de terceros", nullptr},
        {false, "TxtPNumRegIdTrib", "123456789", nullptr},
        {true, "txtPResidenciaFiscal", "USA", "La Residencia Fiscal no es Válido."},
        {true, "txtPResidenciaFiscal", "=USA", nullptr},
        {true, "txtEPais", "MEX", "El campo Pais del emisor no es Válido."},
        {true, "txtEPais", "Mexico", "El campo Pais del emisor no es Válido."},
        {true, "txtEPais", "=MEX", nullptr},
        {true, "txtEColonia", "Colonia Inventada", "El campo Colonia del emisor no es Válido."},
        {true, "txtEColonia", "Obispado", nullptr},
        {false, "TxtDDireccion", "Padre Mier 100", nullptr},
        {true, "txtDPais", "Narnia", "El país del Destinatario no es Válido."},
        {true, "txtDPais", "MEX", "El país del Destinatario no es Válido."},
        {true, "txtDPais", "Mexico", "El país del Destinatario no es Válido."},
        {true, "txtDPais", "=MEX", nullptr},
        {false, "TxtDCodigoPostal", "64000", nullptr},
        {true, "txtDColonia", "Colonia Inventada", "El Campo Colonia del Destinatario no es Válido."},
        {true, "txtDColonia", "Obispado", "Información de Comercio Exterior Almacenada."},
    };
    for (const Paso &p : pasos) {
        const QString control = QString::fromLatin1(p.control);
        const QString valor = p.valor[0] == '=' ? nombrePais(QString::fromLatin1(p.valor + 1)) : QString::fromUtf8(p.valor);
        if (p.lista)
            a.lista(control).texto = valor;
        else
            a.texto(control) = valor;
        if (control == u"TxtDCodigoPostal")
            a.buscaCPDestinatario();
        if (!p.mensaje)
            continue;
        SCOPED_TRACE(p.mensaje);
        rec.box.clear();
        EXPECT_EQ(a.guardarAnterior(), p.mensaje == std::string_view("Información de Comercio Exterior Almacenada."));
        EXPECT_EQ(rec.box.texts().value(0).toStdString(), p.mensaje);
        if (!rec.box.entries.isEmpty() && rec.box.entries[0].kind == ui::RecordingMessageBox::Kind::Warning)
            EXPECT_EQ(a.campoFallido.toStdString(), p.control);
    }
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM CAT_TIPOOPERACION WHERE C_TIPOOPERACION = '2'")));
    ASSERT_TRUE(BorrarTempCE(db(), {folioTemp, EmpresaReal::kUsuario}));
}

// What a user types into a numeric box and leaves it.
void teclea(lines::CampoNumerico *caja, const QString &texto)
{
    caja->setText(texto);
    caja->setModified(true);
    QFocusEvent sale(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(caja, &sale);
}

// The money boxes hold their value with their own decimals, rounded as they
// show it: typed, or the invoice's exchange rate that the opening puts in.
TEST_F(ComercioExterior, CajasDeImporteGuardanSusDecimales)
{
    const qint64 folioTemp = NuevoFolioTempCE(db(), EmpresaReal::kUsuario);
    FacturaCE f = factura();
    f.tipoCambio = Decimal::fromString(QStringLiteral("17.123456"));
    ui::ScopedRecordingMessages rec;
    frmComercioExterior w(db(), {folioTemp, EmpresaReal::kUsuario}, [&f] { return f; });
    frmComercioExterior anterior(db(), {folioTemp, EmpresaReal::kUsuario}, [&f] { return f; }, true);
    ASSERT_TRUE(w.abrir());
    ASSERT_TRUE(anterior.abrir());
    w.recoger();
    EXPECT_EQ(w.modelo().captura().encabezado.tipoCambioUSD, Decimal::fromString(QStringLiteral("17.1235")));

    struct Caso {
        lines::CampoNumerico *caja;
        const char *nombre, *tecleado, *guardado;
    };
    const Caso casos[] = {
        {w.TDBNcambio, "TDBNcambio", "17.12345", "17.1235"},
        {w.TDBNmervalun, "TDBNmervalun", "1.1234565", "1.123457"},
        {w.TDBNmervausd, "TDBNmervausd", "2.34565", "2.3457"},
        {anterior.TDBNcambio, "TDBNcambio (anterior)", "-17.00005", "-17.0001"},
        {anterior.TDBNTUSD, "TDBNTUSD (anterior)", "10.12345", "10.1235"},
        {anterior.TDBNmervalun, "TDBNmervalun (anterior)", "1.1234565", "1.123457"},
        {anterior.TDBNmervausd, "TDBNmervausd (anterior)", "2.1234565", "2.123457"},
        // Fewer decimals stay as typed.
        {w.TDBNcambio, "TDBNcambio, dos decimales", "18.25", "18.25"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        teclea(c.caja, QString::fromLatin1(c.tecleado));
        EXPECT_EQ(c.caja->valor(), Decimal::fromString(QString::fromLatin1(c.guardado)));
    }
    // What the box shows is what is staged.
    teclea(w.TDBNcambio, QStringLiteral("17.12345"));
    EXPECT_EQ(w.TDBNcambio->text(), QStringLiteral("$17.1235"));
    w.recoger();
    EXPECT_EQ(w.modelo().captura().encabezado.tipoCambioUSD, Decimal::fromString(QStringLiteral("17.1235")));
    anterior.recoger();
    EXPECT_EQ(anterior.modelo().captura().encabezado.totalUSD, Decimal::fromString(QStringLiteral("10.1235")));
    ASSERT_TRUE(BorrarTempCE(db(), {folioTemp, EmpresaReal::kUsuario}));
}

// An exchange rate typed with five decimals reaches the stamped file as
// the box shows it, and the file passes the SAT's checks.
TEST_F(ComercioExterior, TipoDeCambioTecleadoLlegaAlArchivoComoSeVe)
{
    const qint64 folioTemp = NuevoFolioTempCE(db(), EmpresaReal::kUsuario);
    const auto ventana = ventanaCapturada(folioTemp, kEstadosUnidos);
    if (HasFatalFailure())
        return;
    frmComercioExterior &w = *ventana;
    teclea(w.TDBNcambio, QStringLiteral("17.12345"));
    ui::ScopedRecordingMessages rec;
    ASSERT_TRUE(w.guardar()) << rec.box.texts().join(u'\n').toStdString();
    QString e;
    const auto g = facturaCE(folioTemp, kEstadosUnidos, QStringLiteral("COMERCIO EXTERIOR"), &e);
    ASSERT_NE(g.folio, 0) << e.toStdString();
    const cfdi40::ResultadoGeneracion res = s_emp->genera(g);
    ASSERT_TRUE(res.ok) << res.errores.join(u'\n').toStdString();
    QFile f(res.rutaXml);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const xml::Document doc = xml::Document::parse(bytes);
    EXPECT_EQ(todos(doc.root(), QStringLiteral("cce20:ComercioExterior")).value(0).attribute(QStringLiteral("TipoCambioUSD")),
              QStringLiteral("17.1235"));
    const QString nombre = QStringLiteral("cce20_tipocambio_%1").arg(test::testEngineName());
    const auto check = cfdi40::prueba::revisarConSat(nombre, bytes, res.cadena);
    EXPECT_EQ(check.codigo, 0) << check.salida.toStdString();
    QProcess reglas;
    reglas.setProcessChannelMode(QProcess::MergedChannels);
    const QString archivo = cfdi40::prueba::carpetaSalida() + u'/' + nombre + QStringLiteral(".xml");
    reglas.start(test::satDir() + QStringLiteral("/rules/validate"), {archivo});
    ASSERT_TRUE(reglas.waitForFinished(300000));
    EXPECT_EQ(reglas.exitCode(), 0) << reglas.readAll().toStdString();
    if (reglas.exitCode() == 0)
        test::AnotaAprobado(QStringLiteral("validate"), archivo);
}

// Opened again on the open window, an invoice that is no longer a transfer
// empties the transfer reason, and that change closes the owner's box;
// its tick and the owner's fields stay.
TEST_F(ComercioExterior, ReabrirSinTrasladoCierraElPropietario)
{
    const qint64 folioTemp = NuevoFolioTempCE(db(), EmpresaReal::kUsuario);
    FacturaCE f = factura();
    f.documento = invoicing::kTraslado;
    f.tipoDeComprobante = QStringLiteral("T - Traslado");
    ui::ScopedRecordingMessages rec;
    frmComercioExterior w(db(), {folioTemp, EmpresaReal::kUsuario}, [&f] { return f; });
    ASSERT_TRUE(w.abrir());
    QComboBox *motivo = w.lista(QStringLiteral("cmbMtraslado"));
    const QString propiedad = entrada(w.modelo().lista(QStringLiteral("cmbMtraslado")), QStringLiteral("05"));
    ASSERT_FALSE(propiedad.isEmpty());
    motivo->lineEdit()->setText(propiedad);
    emit motivo->lineEdit()->textEdited(propiedad);
    ASSERT_TRUE(w.CheckPropietario->isEnabled());
    w.CheckPropietario->click();
    ASSERT_TRUE(w.CheckPropietario->isChecked());

    // Still a transfer: the reason and the owner's box stay as they were.
    ASSERT_TRUE(w.reabrir());
    EXPECT_EQ(motivo->currentText(), propiedad);
    EXPECT_TRUE(motivo->isEnabled());
    EXPECT_TRUE(w.CheckPropietario->isEnabled());

    f.documento = invoicing::kFactura;
    f.tipoDeComprobante = QStringLiteral("I - Ingreso");
    ASSERT_TRUE(w.reabrir());
    EXPECT_TRUE(motivo->currentText().isEmpty());
    EXPECT_FALSE(motivo->isEnabled());
    EXPECT_FALSE(w.CheckPropietario->isEnabled());
    EXPECT_TRUE(w.CheckPropietario->isChecked());
    EXPECT_TRUE(w.texto(QStringLiteral("TxtPNumRegIdTrib"))->isVisibleTo(&w));
    EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'|').toStdString();
    ASSERT_TRUE(BorrarTempCE(db(), {folioTemp, EmpresaReal::kUsuario}));
}

// To the generic foreign RFC the addressee's tax number is asked for each
// time the box is left empty: typed away, or emptied by the staged capture
// the reopening puts back; a reopening that leaves it as it was asks nothing.
TEST_F(ComercioExterior, NumRegIdTribVacioSeAvisaAlCambiar)
{
    const qint64 folioTemp = NuevoFolioTempCE(db(), EmpresaReal::kUsuario);
    const auto ventana = ventanaCapturada(folioTemp, kEstadosUnidos);
    if (HasFatalFailure())
        return;
    frmComercioExterior &w = *ventana;
    const QString aviso = QStringLiteral("Si el RFC del Receptor es \"XEXX010101000\" entonces es necesario agregar un valor "
                                         "en Num Reg ID Trib del Receptor");
    QLineEdit *caja = w.texto(QStringLiteral("TxtDNumRegIdTrib"));
    ASSERT_EQ(caja->text(), QStringLiteral("ONH123456"));
    ui::ScopedRecordingMessages rec;
    const auto avisos = [&] {
        QStringList t;
        for (const auto &e : rec.box.entries)
            if (e.text == aviso) {
                EXPECT_EQ(e.kind, ui::RecordingMessageBox::Kind::Warning);
                EXPECT_EQ(e.title, QStringLiteral("Validando Complemento Comercio Exterior"));
                t << e.text;
            }
        rec.box.clear();
        return t.size();
    };
    const auto teclea = [caja](const char *t) {
        caja->setText(QString::fromLatin1(t));
        emit caja->textEdited(caja->text());
    };
    teclea("");
    EXPECT_EQ(avisos(), 1);
    ASSERT_TRUE(w.guardar()) << rec.box.texts().join(u'\n').toStdString();
    teclea("N");
    teclea("NR-1");
    EXPECT_EQ(avisos(), 0);

    // Reopened to edit: the staged empty number replaces the typed one.
    rec.box.answers << true;
    ASSERT_TRUE(w.reabrir());
    EXPECT_TRUE(caja->text().isEmpty());
    EXPECT_EQ(avisos(), 1);
    rec.box.answers << true;
    ASSERT_TRUE(w.reabrir());
    EXPECT_EQ(avisos(), 0);
    ASSERT_TRUE(BorrarTempCE(db(), {folioTemp, EmpresaReal::kUsuario}));
}

xml::Node muestraCE11(xml::Document &doc, const char *archivo)
{
    QFile f(test::satDir() + QStringLiteral("/examples/") + QString::fromLatin1(archivo));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << archivo;
    doc = xml::Document::parse(f.readAll());
    return todos(doc.root(), QStringLiteral("cce11:ComercioExterior")).value(0);
}

// A 4.0 invoice saved with the 1.1 data: the SAT sample's complement as
// its capture kept it comes back as the sample, less what the old rules
// change, and the SAT's transform gives the cadena the seal was made on.
TEST_F(ComercioExterior, MuestraCE11DesdeLasTablas)
{
    xml::Document muestra;
    const xml::Node nodo = muestraCE11(muestra, "cfdv40-cce11.xml");
    ASSERT_FALSE(nodo.isNull());
    QString e;
    const auto g = facturaCE(0, kEstadosUnidos, QStringLiteral("COMERCIO EXTERIOR"), &e, false, QStringLiteral("1.1"));
    ASSERT_NE(g.folio, 0) << e.toStdString();
    ASSERT_EQ(db().scalar(QStringLiteral("SELECT COMPLEMENTO FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}).toString(),
              kCodigoCE11);
    ASSERT_TRUE(test::CargaMuestraCE11(db(), g.serie, g.folio, nodo, &e)) << e.toStdString();

    // Since 18 January 2024 the SAT takes no Comercio Exterior 1.1 in a CFDI
    // 4.0: the document dated 2025 is refused before anything is sealed.
    const cfdi40::ResultadoGeneracion res = s_emp->genera(g);
    EXPECT_FALSE(res.ok);
    EXPECT_TRUE(res.errores.join(u'\n').contains(QStringLiteral("[VIG-CCE11]"))) << res.errores.join(u'\n').toStdString();
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}), 0);
    // The node the tables give is still the sample's (rendered in memory, no file).
    const cfdi40::DocumentoCargado d = cfdi40::CargarComprobante40(db(), g.serie, qint32(g.folio));
    ASSERT_TRUE(d.comprobante) << d.errores.join(u'\n').toStdString();
    const xml::Document doc = xml::Document::parse(cfdi40::GenerarXMLComprobante40(*d.comprobante));
    EXPECT_EQ(test::RecorridoCE11(todos(doc.root(), QStringLiteral("cce11:ComercioExterior")).value(0)),
              test::RecorridoSegunReglasCE11(nodo, false, true, true));
}

// The rules stored seals rely on, case by case on the 3.3 sample's rows:
// the segment of the cadena that one walk of the node gives.
TEST_F(ComercioExterior, ReglasDeLosDocumentosGuardadosCE11)
{
    xml::Document muestra;
    const xml::Node nodo = muestraCE11(muestra, "cfdv33-cce11.xml");
    ASSERT_FALSE(nodo.isNull());
    struct Caso {
        const char *nombre;
        QString version, tipo, rfc; // of the document
        const char *cambio;         // on its COMERCIOEXTERIOR row (goods: G:, descriptions: D:)
        QStringList con, sin;       // in the segment
    };
    const QString v33 = QStringLiteral("3.3"), v40 = QStringLiteral("4.0"), I = QStringLiteral("I"), T = QStringLiteral("T");
    const QString moral = EmpresaReal::kRfcEmisor, fisica = QStringLiteral("PEPJ800101AB1");
    auto l = [](std::initializer_list<const char *> x) {
        QStringList r;
        for (const char *t : x)
            r << QString::fromUtf8(t);
        return r;
    };
    const QList<Caso> casos = {
        {"tal cual, 3.3", v33, I, moral, "",
         l({"|1.1|99|2|A1|1|DEADBEEF-CAFE-BABE-1234-DECADE012345|1|FOB|1|obs|234.5678|123.45|c|123X|12A|0750|15|r|033|ZAC|ZZZ|99980|"
            "c|2|99|0197|07|r1|039|NLE|ZZZ|64280|654321|Nombre|c3|3A|101|0202|07|rd|039|BCN|ZZZ|64290|"
            "n100|0.001|99|0.00|123.45|Marca|Modelo|SubModelo|NumeroSerie|n101|"}),
         l({"1234567", "234567890", "PEPJ800101HDFBCDQ8", "99999999"})},
        {"tal cual, 4.0", v40, I, moral, "",
         l({"|123.45|PEPJ800101HDFBCDQ8|c|", "|99980|1234567|ZZZ|234567890|c|2|"}), {}},
        {"CURP de persona física en 3.3", v33, I, fisica, "", l({"|123.45|PEPJ800101HDFBCDQ8|c|"}), {}},
        {"sin versión ni tipo", v40, I, moral, "VERSION = NULL, TIPOOPERACION = NULL", l({"|1.1|99|2|A1|"}), {}},
        {"operación A en 3.3", v33, I, moral, "TIPOOPERACION = 'A'", l({"|1.1|A|c|123X|"}), l({"|n100|", "FOB"})},
        {"operación A en 4.0", v40, I, moral, "TIPOOPERACION = 'A'", l({"|1.1|A|PEPJ800101HDFBCDQ8|", "|n100|"}), l({"FOB"})},
        {"a minúscula no es A", v40, I, moral, "TIPOOPERACION = 'a'", l({"|1.1|99|a|A1|"}), {}},
        {"versión 2.0 en 4.0", v40, I, moral, "VERSION = '2.0'", l({"|2.0|99|A1|1|DEADBEEF-CAFE-BABE-1234-DECADE012345|1|FOB|obs|",
                                                                  "|n100|0.001|99|0.000000|123.4500|"}), {}},
        {"certificado 0", v40, I, moral, "CERTIFICADOORIGEN = '0'", l({"|A1|0|1|FOB|"}), l({"DEADBEEF"})},
        {"certificado vacío", v40, I, moral, "CERTIFICADOORIGEN = NULL", l({"|A1|1|FOB|"}), l({"DEADBEEF"})},
        {"totales", v40, I, moral, "TOTALUSD = 0, TIPOCAMBIOUSD = 19.5", l({"|obs|19.50|0.01|"}), {}},
        {"tipo de cambio de seis decimales", v40, I, moral, "TIPOCAMBIOUSD = 17.123456", l({"|obs|17.123456|123.45|"}), {}},
        {"sin tipo de cambio", v40, I, moral, "TIPOCAMBIOUSD = NULL", l({"|obs|123.45|"}), {}},
        {"total negativo", v40, I, moral, "TOTALUSD = -1", l({"|obs|234.5678|PEPJ"}), {}},
        {"cantidades", v33, I, moral, "G:CANTIDADADUANA = NULL", l({"|n100|99|0.00|123.45|"}), {}},
        {"cantidades 4.0", v40, I, moral, "G:CANTIDADADUANA = NULL", l({"|n100|0.001|99|0.00|"}), {}},
        // A unit 99 stored with blanks is 99, as the file writes it: a service.
        {"unidad 99 con blancos", v33, I, moral, "G:UNIDADADUANA = ' 99 ', VALORUNITARIOADUANA = 12.345678",
         l({"|n100|0.001|99|0.00|123.45|"}), l({"99999999", "12.35"})},
        {"unidad distinta de 99", v40, I, moral, "G:UNIDADADUANA = '06', CANTIDADADUANA = 2.5, VALORUNITARIOADUANA = 12.345678",
         l({"|n100|99999999|2.5|06|12.35|123.45|"}), {}},
        {"descripción sin marca ni modelo", v40, I, moral, "D:MARCA = NULL, MODELO = NULL", l({"|123.45||SubModelo|NumeroSerie|"}), {}},
        {"receptor México con mayúscula es extranjero", v40, I, moral, "RPAIS = 'México'", l({"|r1|039|NLE|64280|"}), {}},
        {"receptor mexicano", v40, I, moral,
         "RPAIS = 'MEX', RESTADO = ' Nuevo León ', RMUNICIPIO = 'Monterrey', RLOCALIDAD = 'Monterrey', RCOLONIA = 'Obispado', "
         "RCODIGOPOSTAL = '64000'",
         l({"|c|2|99|1034|07|r1|039|NLE|MEX|64000|"}), {}},
        // Keys go as the catalogue holds them, with no zeros added.
        {"receptor mexicano, claves cortas del catálogo", v40, I, moral,
         "RPAIS = 'MEX', RESTADO = 'Nuevo León', RMUNICIPIO = 'Apodaca', RLOCALIDAD = 'Apodaca', RCOLONIA = 'Centro', "
         "RCODIGOPOSTAL = '66600'",
         l({"|c|2|99|52|9|r1|6|NLE|MEX|66600|"}), {}},
        {"estado extranjero por contenido", v40, I, moral, "RPAIS = 'USA', RESTADO = 'exa'", l({"|r1|039|TX|USA|64280|"}), {}},
        {"emisor sin estado", v40, I, moral, "EESTADO = NULL", l({"|c|123X|12A|0750|r|ZZZ|99980|"}), {}},
        {"emisor sin colonia ni localidad", v40, I, moral, "ECOLONIA = NULL, ELOCALIDAD = NULL", l({"|c|123X|12A|r|033|ZAC|"}), {}},
        {"propietario de traslado 05 en 3.3", v33, T, moral, "MOTIVOTRASLADO = '05', PRESIDENCIAFISCAL = 'Atlántida'",
         l({"|99980|1234567||c|2|"}), {}},
        {"propietario sin residencia en 4.0", v40, I, moral, "PRESIDENCIAFISCAL = 'Atlántida'", l({"|99980|234567890|c|2|"}),
         l({"1234567|"})},
        {"destinatario sin calle en 3.3", v33, I, moral, "DCALLE = NULL", {}, l({"654321"})},
        {"destinatario sin código postal en 4.0", v40, I, moral, "DCODIGOPOSTAL = NULL", l({"|64280|654321|Nombre|n100|"}), {}},
    };
    for (const char *fila : {"INSERT INTO CAT_MUNICIPIO (C_MUNICIPIO, C_ESTADO, C_DESCRIPCION) VALUES ('6', 'NLE', 'Apodaca')",
                             "INSERT INTO CAT_LOCALIDAD (C_LOCALIDAD, C_ESTADO, C_DESCRIPCION) VALUES ('9', 'NLE', 'Apodaca')",
                             "INSERT INTO CAT_COLONIA (CLAVECOLONIA, CLAVECP, DESCOLONIA) VALUES ('52', '66600', 'Centro')"})
        ASSERT_TRUE(db().exec(QString::fromLatin1(fila))) << db().lastError().toStdString();
    int folio = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString serie = QStringLiteral("CEX");
        ++folio;
        QString e;
        ASSERT_TRUE(test::CargaMuestraCE11(db(), serie, folio, nodo, &e)) << e.toStdString();
        const QString cambio = QString::fromUtf8(c.cambio);
        QString sql = QStringLiteral("UPDATE COMERCIOEXTERIOR SET %1 WHERE ").arg(cambio);
        if (cambio.startsWith(u"G:"))
            sql = QStringLiteral("UPDATE COMERCIOEXTERIORMERCANCIA SET %1 WHERE PARTIDA = 1 AND ").arg(cambio.mid(2));
        else if (cambio.startsWith(u"D:"))
            sql = QStringLiteral("UPDATE DESCRIPCIONESESPECIFICAS SET %1 WHERE PARTIDA = 1 AND ").arg(cambio.mid(2));
        if (!cambio.isEmpty())
            ASSERT_TRUE(db().exec(sql + QStringLiteral("SERIE = ? AND FOLIO = ?"), {serie, folio})) << db().lastError().toStdString();
        cfdi40::Comprobante40 doc;
        doc.version = c.version;
        doc.tipoDeComprobante = c.tipo;
        doc.emisor.rfc = c.rfc;
        const CargaCE11 carga = CargarComercioExterior11(db(), serie, folio, doc);
        ASSERT_TRUE(carga.complemento) << carga.errores.join(u'\n').toStdString();
        cfdi40::SalidaCadena sc;
        carga.complemento->emitir(sc);
        const QString segmento = sc.terminar();
        for (const QString &x : c.con)
            EXPECT_TRUE(segmento.contains(x)) << x.toStdString() << "\n" << segmento.toStdString();
        for (const QString &x : c.sin)
            EXPECT_FALSE(segmento.contains(x)) << x.toStdString() << "\n" << segmento.toStdString();
    }

    // What XML reserves is escaped in the node and read back unchanged.
    const QString obs = QStringLiteral("a & <b> \"c\" o'd");
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE COMERCIOEXTERIOR SET OBSERVACIONES = ? WHERE SERIE = 'CEX' AND FOLIO = 1"), {obs}));
    cfdi40::Comprobante40 doc;
    doc.version = v33;
    doc.tipoDeComprobante = I;
    // The node alone in a root that declares its prefix.
    const auto archivo = [](const CargaCE11 &c) {
        cfdi40::SalidaXml sx;
        sx.abrir(u"raiz");
        sx.atributoXml(u"xmlns:cce11", kEspacioCce11.uri);
        c.complemento->emitir(sx);
        sx.cerrar();
        return sx.terminar();
    };
    const CargaCE11 carga = CargarComercioExterior11(db(), QStringLiteral("CEX"), 1, doc);
    ASSERT_TRUE(carga.complemento);
    const xml::Document leido = xml::Document::parse(archivo(carga));
    EXPECT_EQ(todos(leido.root(), QStringLiteral("cce11:ComercioExterior")).value(0).attribute(QStringLiteral("Observaciones")), obs);

    // In a person's 3.3 file the CURP is cleaned as the cadena had it, and
    // every line of the node carries the tabs of the old files.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE COMERCIOEXTERIOR SET ECURP = ? WHERE SERIE = 'CEX' AND FOLIO = 1"),
                          {QStringLiteral("PEPJ800101HDFBCD\u00F18")}));
    doc.emisor.rfc = fisica;
    // Descriptions for the first good only.
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM DESCRIPCIONESESPECIFICAS WHERE SERIE = 'CEX' AND FOLIO = 1 AND NOIDENTIFICACION <> 'n100'")));
    const CargaCE11 persona = CargarComercioExterior11(db(), QStringLiteral("CEX"), 1, doc);
    ASSERT_TRUE(persona.complemento);
    const QByteArray bytes = archivo(persona);
    const xml::Document dp = xml::Document::parse(bytes);
    EXPECT_EQ(todos(dp.root(), QStringLiteral("cce11:Emisor")).value(0).attribute(QStringLiteral("Curp")),
              QStringLiteral("PEPJ800101HDFBCD\u00D18"));
    // Each line's tabs, by element ("/" after the name: its end tag).
    const auto lineas = [](const QByteArray &bytes) {
        static const QRegularExpression linea(QStringLiteral("^(\\t*)(</?)cce11:(\\w+)"));
        QList<std::pair<QString, int>> r;
        for (const QString &l : QString::fromUtf8(bytes).split(QStringLiteral("\r\n")))
            if (const QRegularExpressionMatch m = linea.match(l); m.hasMatch())
                r.append({m.captured(3) + (m.captured(2).size() == 2 ? QStringLiteral("/") : QString()), int(m.captured(1).size())});
        return r;
    };
    const auto revisaTabs = [&](const QByteArray &bytes, const QHash<QString, int> &tabs) {
        QSet<QString> vistos;
        for (const auto &[elemento, n] : lineas(bytes)) {
            vistos << elemento;
            const QString base = elemento.endsWith(u'/') ? elemento.chopped(1) : elemento;
            EXPECT_EQ(n, tabs.value(elemento, tabs.value(base, -1))) << elemento.toStdString() << "\n" << bytes.toStdString();
        }
        for (const char *cierre : {"Emisor/", "Receptor/", "Destinatario/", "Mercancia/", "Mercancias/", "ComercioExterior/"})
            EXPECT_TRUE(vistos.contains(QString::fromLatin1(cierre))) << cierre << "\n" << bytes.toStdString();
    };
    revisaTabs(bytes, {{QStringLiteral("ComercioExterior"), 1}, {QStringLiteral("Emisor"), 1}, {QStringLiteral("Domicilio"), 2},
                       {QStringLiteral("Propietario"), 1}, {QStringLiteral("Receptor"), 1}, {QStringLiteral("Destinatario"), 1},
                       {QStringLiteral("Mercancias"), 1}, {QStringLiteral("Mercancia"), 2},
                       {QStringLiteral("DescripcionesEspecificas"), 3}});
    const auto mercancias = [&](const QByteArray &b) {
        QStringList r;
        for (const auto &[elemento, n] : lineas(b))
            if (elemento == u"Mercancia" || elemento == u"Mercancia/" || elemento == u"DescripcionesEspecificas")
                r << elemento;
        return r.join(u' ').toStdString();
    };
    EXPECT_EQ(mercancias(bytes), "Mercancia DescripcionesEspecificas Mercancia/ Mercancia");

    // The 4.0 file has tabs of its own; once the document has descriptions,
    // a goods line without its own keeps both tags.
    doc.version = v40;
    const QByteArray b40 = archivo(CargarComercioExterior11(db(), QStringLiteral("CEX"), 1, doc));
    revisaTabs(b40, {{QStringLiteral("ComercioExterior"), 1}, {QStringLiteral("Propietario"), 1}, {QStringLiteral("Emisor"), 2},
                     {QStringLiteral("Receptor"), 2}, {QStringLiteral("Destinatario"), 2}, {QStringLiteral("Mercancias"), 2},
                     {QStringLiteral("Domicilio"), 3}, {QStringLiteral("Mercancia"), 3}, {QStringLiteral("Mercancia/"), 2},
                     {QStringLiteral("DescripcionesEspecificas"), 5}});
    EXPECT_EQ(mercancias(b40), "Mercancia DescripcionesEspecificas Mercancia/ Mercancia Mercancia/");
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM DESCRIPCIONESESPECIFICAS WHERE SERIE = 'CEX' AND FOLIO = 1")));
    const QByteArray sinDescripciones = archivo(CargarComercioExterior11(db(), QStringLiteral("CEX"), 1, doc));
    EXPECT_EQ(mercancias(sinDescripciones), "Mercancia Mercancia");
    EXPECT_TRUE(QString::fromUtf8(sinDescripciones).contains(QRegularExpression(QStringLiteral("NoIdentificacion=\"n101\"[^\\r]*/>\\r\\n"))));
    doc.version = v33;

    // Refusals and the document without rows: nothing made up.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE COMERCIOEXTERIOR SET VERSION = '3.0' WHERE SERIE = 'CEX' AND FOLIO = 2")));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE COMERCIOEXTERIOR SET TOTALUSD = NULL WHERE SERIE = 'CEX' AND FOLIO = 3")));
    doc.version = v40;
    EXPECT_TRUE(CargarComercioExterior11(db(), QStringLiteral("CEX"), 2, doc).errores.join(u' ').contains(u"versión \"3.0\""));
    EXPECT_TRUE(CargarComercioExterior11(db(), QStringLiteral("CEX"), 3, doc).errores.join(u' ').contains(u"TotalUSD"));
    const CargaCE11 sinFilas40 = CargarComercioExterior11(db(), QStringLiteral("CEX"), 999, doc);
    EXPECT_FALSE(sinFilas40.complemento);
    EXPECT_FALSE(sinFilas40.errores.isEmpty());
    doc.version = v33;
    const CargaCE11 sinFilas33 = CargarComercioExterior11(db(), QStringLiteral("CEX"), 999, doc);
    EXPECT_FALSE(sinFilas33.complemento);
    EXPECT_TRUE(sinFilas33.errores.isEmpty());
}

} // namespace

// A stamped export invoice and a credit note with foreign trade print the
// complement's general data (2.0: no operation type or subdivision), its
// goods and their specific descriptions, with the UUID, the stamp's cadena
// and the QR code.
TEST_F(ComercioExterior, FacturaYNotaSeImprimenConElComplemento)
{
    NUV_REQUIERE_IMPRESO();
    printing::InstalaImpresoComplementos();
    struct Caso {
        const char *nombre;
        QString documento, tipo, tabla, titulo;
    };
    const Caso casos[] = {
        {"factura", invoicing::kFactura, QStringLiteral("I - Ingreso"), QStringLiteral("FACTURAS"), QStringLiteral("FACTURA")},
        {"nota de credito", invoicing::kNotaCredito, QStringLiteral("E - Egreso"), QStringLiteral("NOTASCRED"),
         QStringLiteral("NOTA CREDITO")},
    };
    const QStringList datos{QStringLiteral("DATOS COMPLEMENTO COMERCIO EXTERIOR V2.0"), QStringLiteral("FOB"), QStringLiteral("A1"),
                            QStringLiteral("$ 35.00"), QStringLiteral("Entrega en 'muelle' & bodega"), QStringLiteral("MERCANCIAS"),
                            QStringLiteral("SERV-1"), QStringLiteral("TOR-1"), QStringLiteral("7318159901"),
                            QStringLiteral("DESCRIPCIONES ESPECIFICAS"), QStringLiteral("ACME Tools & Co")};
    // The issuer's head: the municipality after "DELEG." and the RFC in three parts.
    const auto conEmisor = [](QString texto) {
        texto.remove(QRegularExpression(QStringLiteral("\\s")));
        EXPECT_TRUE(texto.contains(QStringLiteral("MEXICODELEG.CUAUHTEMOC"))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("RFC:EKU-900317-3C9C.P."))) << texto.toStdString();
        EXPECT_FALSE(texto.contains(QStringLiteral("ALCALD."))) << texto.toStdString();
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        auto documento = [&c] {
            FacturaCE f = factura();
            f.documento = c.documento;
            f.tipoDeComprobante = c.tipo;
            return f;
        };
        auto estaga = [&] {
            const qint64 folioTemp = NuevoFolioTempCE(db(), EmpresaReal::kUsuario);
            ModeloCE m(db(), {folioTemp, EmpresaReal::kUsuario}, documento);
            capturaCE(m, kEstadosUnidos);
            return folioTemp;
        };
        const qint64 folioTemp = estaga();
        if (HasFatalFailure())
            return;
        // The preview first: every table as it was, the staged rows still there for the save.
        const QMap<QString, qint64> antes = test::FilasPorTabla(db());
        const printing::ResultadoVistaPrevia v = test::VistaPreviaDe(
            *s_emp, capturaFacturaCE(folioTemp, kEstadosUnidos, QStringLiteral("COMERCIO EXTERIOR"), false, QStringLiteral("2.0"),
                                     c.documento));
        ASSERT_TRUE(v.ok) << v.error.toStdString();
        const QString vista = test::TextoPaginas(*v.diseno);
        EXPECT_TRUE(vista.contains(QStringLiteral("VISTA PREVIA"))) << vista.toStdString();
        test::EnOrden(vista, datos);
        conEmisor(vista);
        EXPECT_EQ(test::FilasPorTabla(db()), antes);
        QString e;
        const auto g = facturaCE(folioTemp, kEstadosUnidos, QStringLiteral("COMERCIO EXTERIOR"), &e, true, QStringLiteral("2.0"),
                                 c.documento);
        ASSERT_NE(g.folio, 0) << e.toStdString();
        const test::ImpresoPdf p = test::TimbraEImprime(*s_emp, g, c.tabla, QStringLiteral("complementos"));
        ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
        test::EnOrden(p.texto, QStringList{c.titulo} + datos);
        conEmisor(p.texto);
        EXPECT_FALSE(p.texto.contains(QStringLiteral("T. OPERACION"))) << p.texto.toStdString();
        test::RevisaTimbreImpreso(db(), p, g.serie, g.folio);

        // Generate prints it on the 3.3-style layout of its kind, with the
        // same complement data, the preview on that layout's twin.
        EXPECT_EQ(v.diseno->name, c.tabla == u"FACTURAS" ? QStringLiteral("ArFacturaCe33Preview") : QStringLiteral("ArNotasCe33Preview"));
        const QString carpeta = test::CarpetaPdf(QStringLiteral("ce_captura"));
        QDir().mkpath(carpeta);
        const printing::ResultadoImpresion r =
            test::ImprimirGuardado40(db(), *s_emp, c.tabla, g.serie, qint32(g.folio), carpeta, false, {}, true);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.diseno->name, c.tabla == u"FACTURAS" ? QStringLiteral("ArFacturaCe33") : QStringLiteral("ArNotasCe33"));
        // The viewer's title: the serie, one blank and the folio.
        EXPECT_EQ(r.diseno->caption, g.serie + QLatin1Char(' ') + QString::number(g.folio));
        test::ImpresoPdf captura;
        test::LeePdf(db(), g.serie, g.folio, carpeta, captura);
        ASSERT_TRUE(captura.error.isEmpty()) << captura.error.toStdString();
        // The receiver's foreign tax registration closes the receiver's box.
        test::EnOrden(captura.texto, QStringList{c.titulo, QStringLiteral("SERIE - FOLIO"), QStringLiteral("RES. FISCAL     :"),
                                                 QStringLiteral("REG. ID TRIB.:"), QStringLiteral("123456789")} +
                                         datos);
        test::RevisaTimbreImpreso(db(), captura, g.serie, g.folio);
        test::SinEncimados(carpeta + g.serie + QString::number(g.folio) + QStringLiteral(".PDF"));

        // The invoice's preview also takes the euro spellings of old data,
        // not the currency's key.
        if (c.tabla != u"FACTURAS")
            continue;
        // Its amount in words names the currency by the first letter of the
        // stored text: P, D, U (as "USD") or E; any other letter names none.
        const struct {
            const char *moneda;
            QString signo, palabra;
        } monedas[] = {{"Euros", QStringLiteral("€"), QStringLiteral("EUROS")},
                       {"EURO", QStringLiteral("€"), QStringLiteral("EUROS")},
                       {"EUR", QStringLiteral("$"), QStringLiteral("EUROS")},
                       {"USD", QStringLiteral("$"), QStringLiteral("USD")},
                       {" dolar", QStringLiteral("$"), QStringLiteral("DOLARES")},
                       {"Dolares", QStringLiteral("$"), QStringLiteral("DOLARES")},
                       {"PESOS", QStringLiteral("$"), QStringLiteral("PESOS")},
                       {"MXN", QStringLiteral("$"), QString()}};
        for (const auto &m : monedas) {
            SCOPED_TRACE(m.moneda);
            ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET MONEDA = ? WHERE SERIE = ? AND FOLIO = ?"),
                                  {QString::fromLatin1(m.moneda), g.serie, g.folio}));
            QString error;
            const auto d = printing::PrepararVistaPrevia40(db(), c.tabla, g.serie, qint32(g.folio), s_emp->carpetaPrograma(), &error);
            ASSERT_TRUE(d) << error.toStdString();
            EXPECT_EQ(d->name, QStringLiteral("ArFacturaCe33Preview"));
            const QString letra = d->at(QStringLiteral("lblLetra")).text;
            if (m.palabra.isEmpty())
                EXPECT_TRUE(letra.isEmpty()) << letra.toStdString();
            else
                EXPECT_TRUE(letra.contains(u' ' + m.palabra + u' ') || letra.endsWith(u' ' + m.palabra)) << letra.toStdString();
            // The preview's own section heights, not the printout's (its
            // report footer takes the launcher's height: no extras here).
            const std::pair<const char *, double> alturas[] = {
                {"ReportHeader", 4485}, {"PageHeader", 435}, {"Detail", 900}, {"PageFooter", 675}, {"ReportFooter", 3570}};
            for (const auto &[seccion, alto] : alturas)
                EXPECT_EQ(d->sectionAt(QLatin1String(seccion)).height, alto) << seccion;
            const report::RunResult corrida = d->ejecutar();
            ASSERT_TRUE(corrida.ok) << corrida.error.toStdString();
            // The preview masks the two tax totals too.
            test::EnOrden(test::TextoPaginas(*d), {QStringLiteral("SUBTOTAL:") + m.signo,
                                                   QStringLiteral("TOTAL IMPUESTOS TRASLADADOS:") + m.signo,
                                                   QStringLiteral("TOTAL:") + m.signo});
        }
    }
}

// The invoice's report footer takes the height of the blocks it prints,
// by the foreign-trade invoice's own table; the issuer's colony keeps its
// stored "COL."; an invoice whose complement header is gone still prints,
// without lines.
// A foreign-trade document whose lines keep customs numbers: its CFDI
// carries none, and neither does its paper, the detailed one included,
// whether printed as a 4.0 document or stored as a 3.3 one.
TEST_F(ComercioExterior, SinNumerosDeAduanaEnElPapelComoEnElCfdi)
{
    NUV_REQUIERE_IMPRESO();
    printing::InstalaImpresoComplementos();
    const int detallado = shell::sistema().ReporteDetallado;
    const std::shared_ptr<void> restaura(nullptr, [detallado](void *) { shell::sistema().ReporteDetallado = detallado; });
    shell::sistema().ReporteDetallado = 1;
    const struct {
        const char *nombre;
        QString documento, tipo, tabla, detalle;
    } casos[] = {
        {"factura", invoicing::kFactura, QStringLiteral("I - Ingreso"), QStringLiteral("FACTURAS"), QStringLiteral("DETFAC")},
        {"nota de credito", invoicing::kNotaCredito, QStringLiteral("E - Egreso"), QStringLiteral("NOTASCRED"), QStringLiteral("DETNCRED")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        const qint64 folioTemp = NuevoFolioTempCE(db(), EmpresaReal::kUsuario);
        {
            ModeloCE m(db(), {folioTemp, EmpresaReal::kUsuario}, [&c] {
                FacturaCE f = factura();
                f.documento = c.documento;
                f.tipoDeComprobante = c.tipo;
                return f;
            });
            capturaCE(m, kEstadosUnidos);
        }
        QString e;
        const auto g = facturaCE(folioTemp, kEstadosUnidos, QStringLiteral("COMERCIO EXTERIOR"), &e, true, QStringLiteral("2.0"),
                                 c.documento);
        ASSERT_NE(g.folio, 0) << e.toStdString();
        ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO DATOSADUANALES (SERIE, FOLIO, CONTROL, PARTIDA, NOPEDIMENTO, ADUANA, "
                                             "NOPEDIMENTOCONCATENADO) SELECT SERIE, FOLIO, CONTROL, PARTIDA, '5001234', 'VERACRUZ', "
                                             "'25  47  3456  5001234' FROM %1 WHERE SERIE = ? AND FOLIO = ?")
                                  .arg(c.detalle),
                              {g.serie, g.folio}))
            << db().lastError().toStdString();
        const test::ImpresoPdf p = test::TimbraEImprime(*s_emp, g, c.tabla, QStringLiteral("ce_aduana"));
        ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
        ASSERT_TRUE(p.texto.contains(QStringLiteral("TOR-1"))) << p.texto.toStdString();
        const cfdi40::DocumentoCargado cargado = cfdi40::CargarComprobante40(db(), g.serie, qint32(g.folio));
        ASSERT_TRUE(cargado.comprobante) << cargado.errores.join(u'\n').toStdString();
        const QByteArray xml = cfdi40::GenerarXMLComprobante40(*cargado.comprobante);
        ASSERT_TRUE(xml.contains("TOR-1"));
        EXPECT_FALSE(xml.contains("5001234")) << xml.toStdString();
        for (const char *ajeno : {"5001234", "VERACRUZ"})
            EXPECT_FALSE(p.texto.contains(QLatin1String(ajeno))) << p.impresion.diseno->name.toStdString() << "\n" << p.texto.toStdString();

        // Printed detailed as the capture's Generate prints it; then stored
        // as a 3.3 document with the 1.1 complement, whose 3.3 file writes no
        // customs numbers either. Each on the document's own layout and on
        // its foreign-trade one.
        printing::ServiciosImpresion sv;
        sv.crearDiseno = printing::CrearDiseno40(db());
        sv.importeConLetra = &shell::ImporteConLetra;
        sv.carpetaPrograma = s_emp->carpetaPrograma();
        sv.reporteDetallado = 1;
        const bool factura = c.tabla == u"FACTURAS";
        const auto sinAduana = [&](const QString &version, const QString &subcarpeta) {
            SCOPED_TRACE(version.toStdString());
            printing::ArgumentosImpresion a;
            a.serie = g.serie;
            a.folio = qint32(g.folio);
            a.opcion = 1;
            a.desglose = 1;
            a.version = version;
            a.desdeCaptura = !version.isEmpty();
            const QString carpeta = test::CarpetaPdf(subcarpeta);
            QDir().mkpath(carpeta);
            for (const auto imprime : {+[](db::Db &d, const printing::ArgumentosImpresion &x, const QString &ruta,
                                           const printing::ServiciosImpresion &s, bool f) {
                                           return printing::ImprimirDocumento40(d, f ? QStringLiteral("FACTURAS") : QStringLiteral("NOTASCRED"),
                                                                                x, ruta, s);
                                       },
                                       +[](db::Db &d, const printing::ArgumentosImpresion &x, const QString &ruta,
                                           const printing::ServiciosImpresion &s, bool f) {
                                           return f ? printing::ImprimirFacturaCE(d, x, ruta, s) : printing::ImprimirNotaCE(d, x, 1, ruta, s);
                                       }}) {
                QFile::remove(carpeta + g.serie + QString::number(g.folio) + QStringLiteral(".PDF"));
                const printing::ResultadoImpresion r = imprime(db(), a, carpeta, sv, factura);
                ASSERT_TRUE(r.ok) << r.error.toStdString();
                test::ImpresoPdf impreso;
                test::LeePdf(db(), g.serie, g.folio, carpeta, impreso);
                ASSERT_TRUE(impreso.error.isEmpty()) << impreso.error.toStdString();
                ASSERT_TRUE(impreso.texto.contains(QStringLiteral("TOR-1"))) << impreso.texto.toStdString();
                for (const char *ajeno : {"5001234", "VERACRUZ"})
                    EXPECT_FALSE(impreso.texto.contains(QLatin1String(ajeno))) << r.diseno->name.toStdString() << "\n" << impreso.texto.toStdString();
                EXPECT_TRUE(impreso.texto.contains(QStringLiteral("Traslado"))) << r.diseno->name.toStdString() << "\n" << impreso.texto.toStdString();
            }
        };
        sinAduana(QStringLiteral("4.0"), QStringLiteral("ce_aduana40"));
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE %1 SET VERSIONCFDI = NULL, COMPLEMENTO = ? WHERE SERIE = ? AND FOLIO = ?").arg(c.tabla),
                              {kCodigoCE11, g.serie, g.folio}));
        sinAduana(QString(), QStringLiteral("ce_aduana33"));
    }
}

TEST_F(ComercioExterior, FacturaImpresaSegunSusBloquesYSinComplemento)
{
    NUV_REQUIERE_IMPRESO();
    printing::InstalaImpresoComplementos();
    // The printout and its preview are designed in the same seven sections,
    // each at its own height.
    const struct {
        const char *diseno;
        double ancho;
        std::vector<double> alturas;
    } disenos[] = {{"ArFacturaCe33", 11685, {4395, 465, 0, 885, 750, 405, 8445}},
                   {"ArFacturaCe33Preview", 11625, {4485, 435, 0, 900, 750, 675, 8010}}};
    const QStringList secciones{QStringLiteral("ReportHeader"), QStringLiteral("PageHeader"),   QStringLiteral("GroupHeader1"),
                                QStringLiteral("Detail"),       QStringLiteral("GroupFooter1"), QStringLiteral("PageFooter"),
                                QStringLiteral("ReportFooter")};
    for (const auto &d : disenos) {
        SCOPED_TRACE(d.diseno);
        const auto r = printing::CrearImpresoComplemento33(db(), QLatin1String(d.diseno));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->page.printWidth, d.ancho);
        QStringList nombres;
        std::vector<double> alturas;
        for (const report::Section &s : r->sections) {
            nombres << s.name;
            alturas.push_back(s.height);
        }
        EXPECT_EQ(nombres, secciones);
        EXPECT_EQ(alturas, d.alturas);
    }

    const auto g = guardada();
    ASSERT_NE(g.folio, 0);
    const test::ImpresoPdf timbrada = test::TimbraEImprime(*s_emp, g, QStringLiteral("FACTURAS"), QStringLiteral("ce_pies"));
    ASSERT_TRUE(timbrada.error.isEmpty()) << timbrada.error.toStdString();

    // The coupon and the promotion are pictures of the program's folder.
    const QString imagenes = QDir(s_emp->carpetaPrograma()).filePath(QStringLiteral("IMAGENES"));
    QDir().mkpath(imagenes);
    QImage png(40, 20, QImage::Format_RGB32);
    png.fill(Qt::darkGreen);
    ASSERT_TRUE(png.save(QDir(imagenes).filePath(QStringLiteral("cupon.png"))));

    int desglose = 1;
    report::RunResult corrida;
    auto imprime = [&](const QString &carpeta, bool vistaPrevia) {
        printing::ArgumentosImpresion a;
        a.desdeCaptura = true;
        a.vistaPrevia = vistaPrevia;
        a.version = QStringLiteral("4.0");
        a.serie = g.serie;
        a.folio = qint32(g.folio);
        a.opcion = 1;
        a.desglose = desglose;
        printing::ServiciosImpresion s;
        s.crearDiseno = printing::CrearDiseno40(db());
        s.importeConLetra = &shell::ImporteConLetra;
        s.carpetaPrograma = s_emp->carpetaPrograma();
        s.mostrar = [&corrida](const std::shared_ptr<printing::ReporteDocumento> &d) { corrida = d->ejecutar(); };
        QDir().mkpath(carpeta);
        corrida = {};
        return printing::ImprimirDocumento40(db(), QStringLiteral("FACTURAS"), a, carpeta, s);
    };
    const QString png_ = QStringLiteral("cupon.png");
    const struct {
        const char *nombre;
        const char *pagare, *garantia;
        QString cupon;
        const char *servicio;
        QString promocion;
        double alto; // 0: as the layout stores it
    } casos[] = {
        {"sin bloques", "", "", {}, "", {}, 3570},
        {"solo pagare", "3/30", "", {}, "", {}, 6855},
        {"pagare, garantia, cupon y promocion", "3/30", "UN AÑO", png_, "", png_, 6855},
        {"pagare y los cuatro", "3/30", "UN AÑO", png_, "EN SITIO", png_, 10895},
        {"pagare y servicio", "3/30", "", {}, "EN SITIO", {}, 9450},
        {"pagare y cupon", "3/30", "", png_, "", {}, 8925},
        {"solo garantia", "", "UN AÑO", {}, "", {}, 7500},
        {"solo promocion", "", "", {}, "", png_, 10895},
        {"los cuatro sin pagare", "", "UN AÑO", png_, "EN SITIO", png_, 10895},
        {"cupon y servicio sin pagare", "", "", png_, "EN SITIO", {}, 0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET PAGARE = ?, GARANTIA = ?, CUPON = ?, SERVICIO = ?, PROMOCION = ?, "
                                             "PLAZO = 30 WHERE SERIE = ? AND FOLIO = ?"),
                              {QLatin1String(c.pagare), QLatin1String(c.garantia), c.cupon, QLatin1String(c.servicio), c.promocion,
                               g.serie, g.folio}));
        const bool ninguno = !*c.pagare && !*c.garantia && c.cupon.isEmpty() && !*c.servicio && c.promocion.isEmpty();
        for (const bool vista : {false, true}) {
            SCOPED_TRACE(vista ? "vista previa" : "impresion");
            const QString carpeta = test::CarpetaPdf(QStringLiteral("ce_pies/%1").arg(&c - casos));
            const printing::ResultadoImpresion r = imprime(carpeta, vista);
            ASSERT_TRUE(r.ok) << r.error.toStdString();
            EXPECT_TRUE(corrida.ok) << corrida.error.toStdString();
            EXPECT_EQ(r.diseno->name, vista ? QStringLiteral("ArFacturaCe33Preview") : QStringLiteral("ArFacturaCe33"));
            const double diseno = printing::CrearImpresoComplemento33(db(), r.diseno->name)->sectionAt(QStringLiteral("ReportFooter")).height;
            EXPECT_EQ(r.diseno->sectionAt(QStringLiteral("ReportFooter")).height, c.alto > 0 ? c.alto : diseno);
            // Without a promissory note the warranty takes the note's place.
            const report::Control &garantia = r.diseno->at(QStringLiteral("LBLGARANTIA"));
            EXPECT_EQ(garantia.visible, *c.garantia != 0);
            if (*c.garantia)
                EXPECT_EQ(garantia.top(), *c.pagare ? 8415 : 5670);
            EXPECT_EQ(r.diseno->mostrarimg, ninguno ? 0 : 1);
            if (!vista)
                test::SinEncimados(carpeta + g.serie + QString::number(g.folio) + QStringLiteral(".PDF"));
        }
    }

    // The totals column prints the document's own totals and nothing else:
    // the line taxes, stored under their SAT key, are not summed by tax. On
    // the last page a generic receiver without breakdown gets subtotal,
    // discount and tax total as zero; the total keeps its amount.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET PAGARE = '', GARANTIA = '', CUPON = '', SERVICIO = '', PROMOCION = '' "
                                         "WHERE SERIE = ? AND FOLIO = ?"),
                          {g.serie, g.folio}));
    EXPECT_GT(filas(QStringLiteral("SELECT COUNT(*) FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ? AND IMPUESTO = '002' "
                                   "AND RETENCIONOTRASLADO = 'Traslado'"),
                    {g.serie, g.folio}),
              0);
    // The stored receiver last, so that the page kept is the CFDI's own.
    const struct {
        const char *rfc;
        int desglose;
        bool ceros;
    } receptores[] = {{"XEXX010101000", 0, true}, {"XAXX010101000", 0, true}, {"GUMA8001014K2", 0, false}, {"XEXX010101000", 1, false}};
    for (const auto &c : receptores) {
        SCOPED_TRACE(std::string(c.rfc) + (c.desglose ? " con desglose" : " sin desglose"));
        ASSERT_TRUE(db().begin());
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET RFC = ? WHERE SERIE = ? AND FOLIO = ?"),
                              {QLatin1String(c.rfc), g.serie, g.folio}));
        const QString carpeta = test::CarpetaPdf(QStringLiteral("ce_totales"));
        desglose = c.desglose;
        const printing::ResultadoImpresion r = imprime(carpeta, false);
        desglose = 1;
        db().rollback();
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_TRUE(corrida.ok) << corrida.error.toStdString();
        EXPECT_EQ(r.diseno->name, QStringLiteral("ArFacturaCe33"));
        test::ImpresoPdf p;
        test::LeePdf(db(), g.serie, g.folio, carpeta, p);
        ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
        QString plano = p.texto;
        plano.remove(QRegularExpression(QStringLiteral("[ \\t]")));
        test::EnOrden(plano, {c.ceros ? QStringLiteral("SUBTOTAL:0.00") : QStringLiteral("SUBTOTAL:$1,035.00"),
                              c.ceros ? QStringLiteral("DESCUENTO:0.00") : QStringLiteral("DESCUENTO:$0.00"),
                              QStringLiteral("TOTALIMPUESTOSTRASLADADOS:$165.60"), QStringLiteral("TOTALIMPUESTOSRETENIDOS$0.00"),
                              QStringLiteral("Pagoenunasolaexhibición"), QStringLiteral("TOTAL:$1,200.60")});
        EXPECT_EQ(r.diseno->at(QStringLiteral("Field17")).text == QLatin1String("0.00"), c.ceros);
        QString resto = p.texto;
        resto.remove(QStringLiteral("TOTAL IMPUESTOS TRASLADADOS:")).remove(QStringLiteral("TOTAL IMPUESTOS RETENIDOS"));
        for (const char *resumen : {"IMPUESTOS TRASLADADOS", "IMPUESTOS RETENIDOS", "IVA:", "IVA EXENTO:", "IEPS EXENTO:"})
            EXPECT_FALSE(resto.contains(QLatin1String(resumen))) << resumen << "\n" << p.texto.toStdString();
        test::SinEncimados(carpeta + g.serie + QString::number(g.folio) + QStringLiteral(".PDF"));
    }

    // The receiver's municipality prints after "DELEG."; a blank one prints
    // nothing. The caption has one blank between serie and folio; the
    // promissory note's folio keeps the blank of the folio's sign.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET PAGARE = '3/30', GARANTIA = '', CUPON = '', SERVICIO = '', "
                                         "PROMOCION = '' WHERE SERIE = ? AND FOLIO = ?"),
                          {g.serie, g.folio}));
    const std::pair<const char *, const char *> municipios[] = {{"MIGUEL HIDALGO", "DELEG. MIGUEL HIDALGO"}, {"   ", nullptr}};
    for (const auto &[municipio, linea] : municipios) {
        SCOPED_TRACE(municipio);
        ASSERT_TRUE(db().begin());
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET DELEGACION = ? WHERE SERIE = ? AND FOLIO = ?"),
                              {QLatin1String(municipio), g.serie, g.folio}));
        const QString carpeta = test::CarpetaPdf(QStringLiteral("ce_municipio"));
        const printing::ResultadoImpresion r = imprime(carpeta, false);
        db().rollback();
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_TRUE(corrida.ok) << corrida.error.toStdString();
        const QString folio = QString::number(g.folio);
        EXPECT_EQ(r.diseno->caption, g.serie + QLatin1Char(' ') + folio);
        EXPECT_EQ(r.diseno->at(QStringLiteral("Label55")).text, g.serie + QStringLiteral("   ") + folio);
        test::ImpresoPdf p;
        test::LeePdf(db(), g.serie, g.folio, carpeta, p);
        ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
        if (linea)
            test::EnOrden(p.texto, {QStringLiteral("CIUDAD      :"), QLatin1String(linea), QStringLiteral("RFC    :")});
        else // only the issuer's line names one
            EXPECT_EQ(p.texto.count(QStringLiteral("DELEG.")), 1) << p.texto.toStdString();
        EXPECT_FALSE(p.texto.contains(QStringLiteral("ALCALD."))) << p.texto.toStdString();
        test::SinEncimados(carpeta + g.serie + folio + QStringLiteral(".PDF"));
    }

    // The issuer's colony stored with its "COL." follows the address directly.
    const QString direccion = db().scalar(QStringLiteral("SELECT DIRECCION FROM VARSIS")).toString();
    const std::pair<const char *, QString> colonias[] = {{"COL. CENTRO", direccion + QStringLiteral("COL. CENTRO")},
                                                         {"CENTRO", direccion + QStringLiteral(" COL. CENTRO")},
                                                         {"col. centro", direccion + QStringLiteral(" COL. col. centro")}};
    for (const auto &[colonia, linea] : colonias) {
        SCOPED_TRACE(colonia);
        ASSERT_TRUE(db().begin());
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE VARSIS SET COLONIA = ?"), {QLatin1String(colonia)}));
        const printing::ResultadoImpresion r = imprime(test::CarpetaPdf(QStringLiteral("ce_colonia")), false);
        db().rollback();
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_TRUE(corrida.ok) << corrida.error.toStdString();
        EXPECT_EQ(r.diseno->at(QStringLiteral("Label16")).text, linea);
    }

    // The discount caption and the amount in words print the document's
    // stored texts, blank ones too; with none stored the design's caption
    // and the launcher's words stay.
    const struct {
        const char *nombre;
        const char *descripcion, *letra; // null: NULL stored
    } leyendas[] = {
        {"nulos", nullptr, nullptr},
        {"vacios", "", ""},
        {"capturados", "REBAJA:", "SON CIEN PESOS"},
    };
    for (const auto &c : leyendas) {
        for (const bool vista : {false, true}) {
            SCOPED_TRACE(std::string(c.nombre) + (vista ? " vista previa" : " impresa"));
            ASSERT_TRUE(db().begin());
            ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET DESCRIPDESCUENTO = ?, LETRA = ? WHERE SERIE = ? AND FOLIO = ?"),
                                  {c.descripcion ? QVariant(QString::fromUtf8(c.descripcion)) : QVariant(),
                                   c.letra ? QVariant(QString::fromUtf8(c.letra)) : QVariant(), g.serie, g.folio}));
            const QString carpeta = test::CarpetaPdf(QStringLiteral("ce_leyendas"));
            const QString pdf = carpeta + g.serie + QString::number(g.folio) + QStringLiteral(".PDF");
            if (!vista)
                QFile::remove(pdf);
            const printing::ResultadoImpresion r = imprime(carpeta, vista);
            db().rollback();
            ASSERT_TRUE(r.ok) << r.error.toStdString();
            EXPECT_TRUE(corrida.ok) << corrida.error.toStdString();
            const QString descuento = r.diseno->at(QStringLiteral("Label40")).text;
            const QString letra = r.diseno->at(QStringLiteral("lblLetra")).text;
            if (!c.descripcion) {
                EXPECT_EQ(descuento, QStringLiteral("DESCUENTO:"));
                EXPECT_FALSE(letra.isEmpty());
            } else {
                EXPECT_EQ(descuento, QString::fromUtf8(c.descripcion));
                EXPECT_EQ(letra, QString::fromUtf8(c.letra));
            }
            const QString paginas = test::TextoPaginas(*r.diseno);
            EXPECT_EQ(paginas.contains(QStringLiteral("DESCUENTO:")), !c.descripcion) << paginas.toStdString();
            if (c.letra && *c.letra)
                EXPECT_TRUE(paginas.contains(QString::fromUtf8(c.letra))) << paginas.toStdString();
            if (!vista) {
                ASSERT_TRUE(QFile::exists(pdf));
                test::SinEncimados(pdf);
            }
        }
    }

    // Without its complement header the query finds no line: nothing is
    // printed, no PDF is written, and the run says why.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET PAGARE = '', GARANTIA = '', CUPON = '', SERVICIO = '', PROMOCION = '' "
                                         "WHERE SERIE = ? AND FOLIO = ?"),
                          {g.serie, g.folio}));
    ASSERT_TRUE(db().begin());
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM COMERCIOEXTERIOR WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
    const QString carpeta = test::CarpetaPdf(QStringLiteral("ce_sin_complemento"));
    const QString pdf = carpeta + g.serie + QString::number(g.folio) + QStringLiteral(".PDF");
    QFile::remove(pdf);
    ui::ScopedRecordingMessages rec;
    const printing::ResultadoImpresion r = imprime(carpeta, false);
    db().rollback();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_FALSE(corrida.ok);
    EXPECT_TRUE(corrida.error.contains(QStringLiteral("no se imprimió ni se escribió su PDF"))) << corrida.error.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(timbrada.texto.contains(QStringLiteral("TOR-1")));
}

// A generated credit note with foreign trade prints on its own launcher:
// titled by its type whatever the issuer, the receiver's municipality after
// "DELEG.", the issuer's colony as stored, issued at branch '1', and not
// printed at all when its complement or header row is gone.
TEST_F(ComercioExterior, NotaImpresaPorSuLanzador)
{
    NUV_REQUIERE_IMPRESO();
    printing::InstalaImpresoComplementos();
    const qint64 folioTemp = NuevoFolioTempCE(db(), EmpresaReal::kUsuario);
    {
        ModeloCE m(db(), {folioTemp, EmpresaReal::kUsuario}, [] {
            FacturaCE f = factura();
            f.documento = invoicing::kNotaCredito;
            f.tipoDeComprobante = QStringLiteral("E - Egreso");
            return f;
        });
        capturaCE(m, kEstadosUnidos);
    }
    QString e;
    const auto g = facturaCE(folioTemp, kEstadosUnidos, QStringLiteral("COMERCIO EXTERIOR"), &e, true, QStringLiteral("2.0"),
                             invoicing::kNotaCredito);
    ASSERT_NE(g.folio, 0) << e.toStdString();
    const test::ImpresoPdf timbrada = test::TimbraEImprime(*s_emp, g, QStringLiteral("NOTASCRED"), QStringLiteral("ce_nota"), true);
    ASSERT_TRUE(timbrada.error.isEmpty()) << timbrada.error.toStdString();
    EXPECT_EQ(timbrada.impresion.diseno->name, QStringLiteral("ArNotasCe33"));
    ASSERT_TRUE(timbrada.texto.contains(QStringLiteral("TOR-1")));
    // The fiscal column in its order, the receiver without an "ESTADO:"
    // caption, the place of issue as the branch's city and state.
    test::EnOrden(timbrada.texto, {QStringLiteral("FOLIO FISCAL"), QStringLiteral("FECHA EMISION"), QStringLiteral("CERTIFICACION"),
                                   QStringLiteral("SERIE - FOLIO"), QStringLiteral("NO. CERTIFICADO"), QStringLiteral("SERIE CERT. SAT")});
    EXPECT_FALSE(timbrada.texto.contains(QStringLiteral("ESTADO:"))) << timbrada.texto.toStdString();
    // The totals column with the two tax totals; no table of taxes by kind, no account number.
    test::EnOrden(timbrada.texto, {QStringLiteral("SUBTOTAL:"), QStringLiteral("DESCUENTO:"), QStringLiteral("TOTAL IMPUESTOS TRASLADADOS:"),
                                   QStringLiteral("TOTAL IMPUESTOS RETENIDOS"), QStringLiteral("TOTAL:")});
    for (const char *resumen : {"IVA EXENTO:", "Num. Cta."})
        EXPECT_FALSE(timbrada.texto.contains(QLatin1String(resumen))) << resumen;
    // Right of the stamp frame, the amounts of each tax.
    test::EnOrden(timbrada.texto, {QStringLiteral("IVA %:"), QStringLiteral("RET. ISR:"), QStringLiteral("IEPS:")});
    ASSERT_TRUE(timbrada.impresion.diseno->pages);
    test::RevisaPieNotaComplemento(*timbrada.impresion.diseno->pages);
    const QString archivo = test::CarpetaPdf(QStringLiteral("ce_nota")) + g.serie + QString::number(g.folio) + QStringLiteral(".PDF");
    test::SinEncimados(archivo);
    // The note has no addenda text: the page its break would start holds
    // nothing of the document and is not printed; the stamp ends the PDF.
    {
        const QString paginas = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                    .match(test::salida(QStringLiteral("pdfinfo"), {archivo}))
                                    .captured(1);
        ASSERT_GE(paginas.toInt(), 1);
        const QString ultima = test::salida(QStringLiteral("pdftotext"),
                                            {QStringLiteral("-f"), paginas, QStringLiteral("-l"), paginas, archivo, QStringLiteral("-")});
        EXPECT_TRUE(ultima.contains(QStringLiteral("SELLO DIGITAL DEL EMISOR"))) << ultima.toStdString();
    }
    {
        QStringList lugares;
        db::Query q = db().query(QStringLiteral("SELECT S.CIUDAD, S.ESTADO FROM SUCURSALES S INNER JOIN NOTASCRED N ON S.CP = N.LUGAREXPEDICION "
                                                "WHERE N.SERIE = ? AND N.FOLIO = ?"),
                                 {g.serie, g.folio});
        while (q.next())
            lugares << q.text(QStringLiteral("CIUDAD")) + QStringLiteral(", ") + q.text(QStringLiteral("ESTADO"));
        ASSERT_FALSE(lugares.isEmpty());
        EXPECT_TRUE(lugares.contains(timbrada.impresion.diseno->at(QStringLiteral("txtExpedidoEn")).text))
            << timbrada.impresion.diseno->at(QStringLiteral("txtExpedidoEn")).text.toStdString();
    }

    const QString pdf = g.serie + QString::number(g.folio) + QStringLiteral(".PDF");
    struct Impresa {
        printing::ResultadoImpresion r;
        QString letra; // the launcher's amount in words, before the layout's own
        QString texto; // the PDF's text, when it was written
        QString corrida; // why the layout's run stopped
    };
    // Set while the note's rows are not there to be printed.
    bool sinDatos = false;
    // The launcher as Generate calls it, inside a transaction the caller
    // rolls back; the layout runs as the viewer runs it.
    auto imprime = [&](const QString &sub, qint16 tipo = 1, qint16 opcion = 1, bool vista = false) {
        Impresa i;
        printing::ArgumentosImpresion a;
        a.desdeCaptura = true;
        a.version = QStringLiteral("4.0");
        a.serie = g.serie;
        a.folio = qint32(g.folio);
        a.opcion = opcion;
        a.desglose = 1;
        printing::ServiciosImpresion s;
        s.importeConLetra = &shell::ImporteConLetra;
        s.carpetaPrograma = s_emp->carpetaPrograma();
        s.mostrar = [&i, &sinDatos](const std::shared_ptr<printing::ReporteDocumento> &d) {
            i.letra = d->at(QStringLiteral("lblLetra")).text;
            const report::RunResult r = d->ejecutar();
            i.corrida = r.error;
            EXPECT_EQ(r.ok, !sinDatos) << r.error.toStdString();
        };
        const QString carpeta = test::CarpetaPdf(QStringLiteral("ce_nota/") + sub);
        QDir().mkpath(carpeta);
        QFile::remove(carpeta + pdf);
        // Type 0: the route Generate takes to the launcher.
        i.r = tipo == 0 ? test::ImprimirGuardado40(db(), *s_emp, QStringLiteral("NOTASCRED"), g.serie, qint32(g.folio), carpeta, false, {}, true)
              : vista   ? printing::VistaPreviaNotaCE(db(), a, tipo, carpeta, s)
                        : printing::ImprimirNotaCE(db(), a, tipo, carpeta, s);
        if (QFile::exists(carpeta + pdf)) {
            test::ImpresoPdf p;
            test::LeePdf(db(), g.serie, g.folio, carpeta, p);
            i.texto = p.texto;
            test::SinEncimados(carpeta + pdf);
        }
        return i;
    };
    const auto cambia = [&](const QString &sql, const QVariantList &p = {}) {
        QVariantList params = p;
        if (sql.contains(QStringLiteral("FOLIO = ?")))
            params << g.serie << g.folio;
        else if (sql.contains(QStringLiteral("SERIE = ?")))
            params << g.serie;
        ASSERT_TRUE(db().exec(sql, params)) << sql.toStdString() << " " << db().lastError().toStdString();
    };

    // The title of the note's type, for the issuers with a heading of their
    // own and for a cancelled note too; the receiver's municipality after
    // "DELEG.". The note's own issuer last: the page kept names it.
    const struct {
        const char *rfc;
        bool cancelada;
    } titulos[] = {{"LMO850317QT4", false}, {"PRZ880622KV7", false}, {"LMO850317QT4", true}, {"EKU9003173C9", false}};
    for (const auto &c : titulos) {
        SCOPED_TRACE(std::string(c.rfc) + (c.cancelada ? " cancelada" : ""));
        ASSERT_TRUE(db().begin());
        cambia(QStringLiteral("UPDATE VARSIS SET RFC = ?"), {QLatin1String(c.rfc)});
        cambia(QStringLiteral("UPDATE NOTASCRED SET DELEGACION = 'MIGUEL HIDALGO', CANCELADA = ? WHERE SERIE = ? AND FOLIO = ?"),
               {c.cancelada});
        const Impresa i = imprime(QStringLiteral("titulo"), 0);
        db().rollback();
        ASSERT_TRUE(i.r.ok) << i.r.error.toStdString();
        EXPECT_EQ(i.r.diseno->at(QStringLiteral("lblFactura")).text, QStringLiteral("NOTA CREDITO"));
        EXPECT_EQ(i.r.diseno->watermark.isNull(), !c.cancelada);
        ASSERT_FALSE(i.texto.isEmpty());
        test::EnOrden(i.texto, {QStringLiteral("NOTA CREDITO"), QStringLiteral("DELEG. MIGUEL HIDALGO"), QStringLiteral("TOR-1")});
        EXPECT_FALSE(i.texto.contains(QStringLiteral("Recibo de Inversi"))) << i.texto.toStdString();
        EXPECT_FALSE(i.texto.contains(QStringLiteral("ALCALD."))) << i.texto.toStdString();
    }

    // The issuer's colony: "COL." and the colony, unless its first four
    // characters already are "COL.".
    const QString direccion = db().scalar(QStringLiteral("SELECT DIRECCION FROM VARSIS")).toString();
    const std::pair<const char *, QString> colonias[] = {{"COL. CENTRO", direccion + QStringLiteral("COL. CENTRO")},
                                                         {"CENTRO", direccion + QStringLiteral(" COL. CENTRO")},
                                                         {"COL CENTRO", direccion + QStringLiteral(" COL. COL CENTRO")},
                                                         {"col. centro", direccion + QStringLiteral(" COL. col. centro")}};
    for (const auto &[colonia, linea] : colonias) {
        SCOPED_TRACE(colonia);
        ASSERT_TRUE(db().begin());
        cambia(QStringLiteral("UPDATE VARSIS SET COLONIA = ?"), {QLatin1String(colonia)});
        const Impresa i = imprime(QStringLiteral("colonia"));
        db().rollback();
        ASSERT_TRUE(i.r.ok) << i.r.error.toStdString();
        EXPECT_EQ(i.r.diseno->at(QStringLiteral("Label16")).text, linea);
    }

    // The launcher's amount in words knows only the one-letter codes; the
    // page prints the note's stored words all the same.
    const std::pair<const char *, QString> monedas[] = {
        {"d", QStringLiteral("DOLARES")}, {" U ", QStringLiteral("USD")}, {"P", QStringLiteral("PESOS")},
        {"e", QStringLiteral("EUROS")},   {"MXN", QString()},             {"USD", QString()}};
    const QString letraGuardada =
        db().scalar(QStringLiteral("SELECT LETRA FROM NOTASCRED WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}).toString();
    for (const auto &[moneda, palabra] : monedas) {
        SCOPED_TRACE(moneda);
        ASSERT_TRUE(db().begin());
        cambia(QStringLiteral("UPDATE NOTASCRED SET MONEDA = ? WHERE SERIE = ? AND FOLIO = ?"), {QLatin1String(moneda)});
        const Impresa i = imprime(QStringLiteral("moneda"));
        db().rollback();
        ASSERT_TRUE(i.r.ok) << i.r.error.toStdString();
        if (palabra.isEmpty())
            EXPECT_TRUE(i.letra.isEmpty()) << i.letra.toStdString();
        else
            EXPECT_TRUE(i.letra.contains(u' ' + palabra + u' ') || i.letra.endsWith(u' ' + palabra)) << i.letra.toStdString();
        EXPECT_EQ(i.r.diseno->at(QStringLiteral("lblLetra")).text, letraGuardada);
    }

    // Rows the note lacks: without its complement, header or branch the
    // query finds no line, and nothing is printed: the run says why and no
    // PDF is written. Of the branches only '1' is read; without it the note
    // is not printed. A NULL folder reads as empty text; without the
    // issuer's RFC the note is not printed.
    const struct {
        const char *nombre;
        std::vector<QString> cambios;
        bool lineas;
        QString error;
    } faltantes[] = {
        {"sin complemento", {QStringLiteral("DELETE FROM COMERCIOEXTERIOR WHERE SERIE = ? AND FOLIO = ?")}, false, {}},
        {"sin encabezado", {QStringLiteral("DELETE FROM NOTASCRED WHERE SERIE = ? AND FOLIO = ?")}, false, {}},
        {"sucursal de la nota inexistente", {QStringLiteral("UPDATE NOTASCRED SET SUCURSAL = '9' WHERE SERIE = ? AND FOLIO = ?")}, false, {}},
        {"carpeta nula", {QStringLiteral("UPDATE CLAFIEL SET RUTA = NULL WHERE SERIE = ?")}, true, {}},
        {"rfc nulo", {QStringLiteral("UPDATE VARSIS SET RFC = NULL")}, true, QStringLiteral("El emisor no tiene RFC")},
        {"sin sucursal 1",
         {QStringLiteral("UPDATE NOTASCRED SET SUCURSAL = '9' WHERE SERIE = ? AND FOLIO = ?"),
          QStringLiteral("UPDATE SUCURSALES SET SUCURSAL = '9' WHERE SUCURSAL = '1'")},
         false,
         QStringLiteral("No existe la sucursal 1")},
    };
    for (const auto &c : faltantes) {
        SCOPED_TRACE(c.nombre);
        ASSERT_TRUE(db().begin());
        for (const QString &sql : c.cambios)
            cambia(sql);
        ui::ScopedRecordingMessages rec;
        sinDatos = !c.lineas && c.error.isEmpty();
        const Impresa i = imprime(QStringLiteral("faltantes"));
        sinDatos = false;
        db().rollback();
        EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
        if (!c.error.isEmpty()) {
            EXPECT_FALSE(i.r.ok);
            EXPECT_EQ(i.r.error, c.error);
            EXPECT_FALSE(i.r.diseno);
            EXPECT_TRUE(i.texto.isEmpty());
            continue;
        }
        ASSERT_TRUE(i.r.ok) << i.r.error.toStdString();
        if (!c.lineas) {
            EXPECT_TRUE(i.corrida.contains(QStringLiteral("no se imprimió ni se escribió su PDF"))) << i.corrida.toStdString();
            EXPECT_TRUE(i.texto.isEmpty()) << i.texto.toStdString();
            continue;
        }
        ASSERT_FALSE(i.texto.isEmpty());
        EXPECT_TRUE(i.texto.contains(QStringLiteral("NOTA CREDITO"))) << i.texto.toStdString();
        EXPECT_TRUE(i.texto.contains(QStringLiteral("TOR-1"))) << i.texto.toStdString();
    }

    // The note's type chooses its tables and title; another type is refused
    // before a layout exists. Only option 1 writes the PDF; the preview
    // writes none and keeps its own title.
    {
        ASSERT_TRUE(db().begin());
        // The charge notes' tables do not hold this credit note: its title
        // is set, and nothing is printed.
        sinDatos = true;
        const Impresa cargo = imprime(QStringLiteral("tipo"), 2);
        sinDatos = false;
        const Impresa otro = imprime(QStringLiteral("tipo"), 4);
        const Impresa sinPdf = imprime(QStringLiteral("opcion"), 1, 0);
        const Impresa vista = imprime(QStringLiteral("vista"), 1, 1, true);
        db().rollback();
        ASSERT_TRUE(cargo.r.ok) << cargo.r.error.toStdString();
        EXPECT_EQ(cargo.r.diseno->at(QStringLiteral("lblFactura")).text, QStringLiteral("NOTA CARGO"));
        EXPECT_TRUE(cargo.texto.isEmpty());
        EXPECT_FALSE(otro.r.ok);
        EXPECT_FALSE(otro.r.diseno);
        EXPECT_EQ(otro.r.error, QStringLiteral("El tipo de nota 4 no existe"));
        ASSERT_TRUE(sinPdf.r.ok) << sinPdf.r.error.toStdString();
        EXPECT_TRUE(sinPdf.texto.isEmpty());
        ASSERT_TRUE(vista.r.ok) << vista.r.error.toStdString();
        EXPECT_EQ(vista.r.diseno->name, QStringLiteral("ArNotasCe33Preview"));
        EXPECT_TRUE(vista.texto.isEmpty());
        // The preview keeps its column headings after the last line.
        EXPECT_TRUE(vista.r.diseno->sectionAt(QStringLiteral("PageHeader")).visible);
        EXPECT_TRUE(test::TextoPaginas(*vista.r.diseno).contains(QStringLiteral("VISTA PREVIA")));
    }
}

// A transfer abroad prints its addressee's block, which only a transfer has.
TEST_F(ComercioExterior, TrasladoImprimeElDestinatario)
{
    printing::InstalaImpresoComplementos();
    auto documento = [] {
        FacturaCE f = factura();
        f.documento = invoicing::kTraslado;
        f.tipoDeComprobante = QStringLiteral("T - Traslado");
        return f;
    };
    const qint64 folioTemp = NuevoFolioTempCE(db(), EmpresaReal::kUsuario);
    {
        // Own goods moved abroad: motive 02.
        ModeloCE m(db(), {folioTemp, EmpresaReal::kUsuario}, documento);
        capturaCE(m, kEstadosUnidos, QStringLiteral("02"));
    }
    if (HasFatalFailure())
        return;
    // The goods travel to the issuer itself abroad: the receiver is the
    // issuer, with its own regime and postal code and no foreign tax data.
    EmpresaReal::Captura c = capturaFacturaCE(folioTemp, kEstadosUnidos, QStringLiteral("COMERCIO EXTERIOR"), false,
                                              QStringLiteral("2.0"), invoicing::kTraslado);
    c.ajustar = [receptor = c.ajustar](invoicing::DocumentoCaptura &d) {
        receptor(d);
        d.rfc = EmpresaReal::kRfcEmisor;
        d.nombre = EmpresaReal::kNombreEmisor;
        d.regimenFiscalReceptor = combo("CAT_REGIMENFISCAL", d.regimen.left(3));
        d.codigoPostal = EmpresaReal::kCpSucursal;
        d.residenciaFiscal.clear();
        d.numIdentificadorReceptor.clear();
    };
    const printing::ResultadoVistaPrevia v = test::VistaPreviaDe(*s_emp, c);
    ASSERT_TRUE(v.ok) << v.error.toStdString();
    test::EnOrden(test::TextoPaginas(*v.diseno), {QStringLiteral("DATOS COMPLEMENTO COMERCIO EXTERIOR V2.0"),
                                                  QStringLiteral("DATOS DESTINATARIO"), QStringLiteral("O'NEIL & HIJOS"),
                                                  QStringLiteral("Padre Mier 100"), QStringLiteral("ONH123456")});
}

// The heading of the general data follows the stored version: 2.0 (or a row
// stored without one) hides operation type and subdivision, anything else
// is the 1.1 presentation; an operation "A" prints no general data.
TEST_F(ComercioExterior, DatosGeneralesSegunLaVersionGuardada)
{
    printing::InstalaImpresoComplementos();
    const qint64 folioTemp = NuevoFolioTempCE(db(), EmpresaReal::kUsuario);
    ModeloCE m(db(), {folioTemp, EmpresaReal::kUsuario}, &factura);
    capturaCE(m, kEstadosUnidos);
    if (HasFatalFailure())
        return;
    QString e;
    const auto g = facturaCE(folioTemp, kEstadosUnidos, QStringLiteral("COMERCIO EXTERIOR"), &e);
    ASSERT_NE(g.folio, 0) << e.toStdString();
    const struct {
        QVariant version;
        QString operacion;
        const char *titulo; // nullptr: no block
    } casos[] = {
        {QStringLiteral("2.0"), QString(), "DATOS COMPLEMENTO COMERCIO EXTERIOR V2.0"},
        {QVariant(QMetaType(QMetaType::QString)), QString(), "DATOS COMPLEMENTO COMERCIO EXTERIOR V2.0"},
        {QStringLiteral("1.1"), QStringLiteral("2"), "DATOS COMPLEMENTO COMERCIO EXTERIOR V1.1"},
        {QStringLiteral("2.0 "), QStringLiteral("2"), "DATOS COMPLEMENTO COMERCIO EXTERIOR V1.1"},
        {QStringLiteral("1.1"), QStringLiteral("A"), nullptr},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.version.toString().toStdString() + "/" + c.operacion.toStdString());
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE COMERCIOEXTERIOR SET VERSION = ?, TIPOOPERACION = ? WHERE SERIE = ? AND FOLIO = ?"),
                              {c.version, c.operacion, g.serie, g.folio}));
        const auto r = printing::CrearSubreporte(QStringLiteral("ArCompExt"), db(), {g.serie, qint32(g.folio), QStringLiteral("I")});
        if (!c.titulo) {
            EXPECT_FALSE(r);
            continue;
        }
        ASSERT_TRUE(r);
        EXPECT_EQ(r->at(QStringLiteral("Label101")).text, QString::fromUtf8(c.titulo));
        const bool v11 = QString::fromUtf8(c.titulo).endsWith(QStringLiteral("V1.1"));
        for (const char *n : {"Label98", "Field56", "Label103", "Field58"})
            EXPECT_EQ(r->at(QLatin1String(n)).visible, v11) << n;
    }
}
