// Cancellation with motive on a company made through the real chain: an
// invoice stamped through the local Ateb PAC, cancelled through the local
// Ateb cancellation service, and settled by the local SAT status service.
// Both engines.

#include "Apoyo.h"
#include "ApoyoTimbrado.h"
#include "EmpresaReal.h"

#include "cancelacion/CancelacionMotivo.h"
#include "cancelacion/CancelacionMultiPac.h"
#include "cancelacion/ClienteCancelacionAteb.h"
#include "cancelacion/EstatusDFacture.h"
#include "cancelacion/EstatusSat.h"
#include "cancelacion/TablasCancelacion.h"
#include "cancelacion/frmCancelacionMotivoV20.h"
#include "cancelacion/frmConsultaCancelacion.h"
#include "cancelacion/frmCancelacionV20.h"
#include "shell/core/Sistema.h"
#include "PreparaEmpresa.h"
#include "platform/crypto/Encoding.h"
#include "platform/xml/Dom.h"
#include "platform/xml/Signature.h"
#include "stamping/ClienteDFacture.h"
#include "support/FakeDFacture.h"
#include "platform/db/Db.h"
#include "support/Teclas.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "shell/forms/Campos.h"
#include "shell/forms/ListaAlEscribir.h"
#include "shell/main/SchemaChain.h"
#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"
#include "support/FakeAteb.h"
#include "support/FakeCancelacion.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"

#include "shell/main/TablaDeclarada.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QApplication>
#include <QLabel>
#include <QKeyEvent>
#include <QTableWidget>
#include <QGroupBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace nuv;
using namespace nuv::cancelacion;
using test::EmpresaReal;
using test::FakeAtebCancelacion;
using test::FakeSatEstatus;

namespace {

const QString kOtroUuid = QStringLiteral("8E2B1C44-2F5D-4B4A-9E3D-2C6A1F0B7D11");

using test::lee;

// A stamped invoice and the three local services.
class Cancelacion : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (test::satDir().isEmpty())
            GTEST_SKIP() << "../shared/sat is not present: the catalogues need it";
        ASSERT_TRUE(test::TestTls::instance()) << test::TestTls::error().toStdString();
        QString skip, error;
        m_t = test::TestDatabase::create(&skip);
        if (!m_t)
            GTEST_SKIP() << skip.toStdString();
        ASSERT_TRUE(m_emp.crear(*m_t, &error)) << error.toStdString();
        ASSERT_TRUE(m_timbrado.start() && m_pac.start() && m_sat.start());
        ASSERT_TRUE(m_emp.apuntaA(m_timbrado, &error)) << error.toStdString();
        stamping::RegistrarClientePac(stamping::kPacAteb, &stamping::CrearClienteAteb);
        stamping::RegistrarClienteCancelacion(stamping::kPacAteb, &CrearClienteCancelacionAteb);
        const auto ajustes = settings::Store::open();
        ASSERT_TRUE(ajustes && ajustes->setValue(kAjusteNsCancelacionAteb, FakeAtebCancelacion::kEspacioNombres) &&
                    ajustes->setValue(kAjusteUrlServiciosCancelacionAteb, m_pac.urlServicios()));
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE PACS SET URLSOAPCAN = ?, URLPOSTCAN = ? WHERE PAC = 'ATEB'"),
                              {FakeAtebCancelacion::kEspacioNombres + QStringLiteral("/CancelaCFDIs"), m_pac.urlCancelacion()}))
            << db().lastError().toStdString();

        const auto doc = m_emp.factura(&error);
        ASSERT_TRUE(doc) << error.toStdString();
        m_doc = *doc;
        const stamping::ResultadoTimbrado t = stamping::TimbrarMultiPac(ctx(), m_doc.serie, m_doc.folio);
        ASSERT_TRUE(t.timbrado()) << t.mensaje.toStdString();
        m_uuid = t.uuid;
        m_total = db().scalar(QStringLiteral("SELECT TOTAL FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"),
                              {m_doc.serie, m_doc.folio})
                      .toString();
        m_sat.registra(EmpresaReal::kRfcEmisor, EmpresaReal::kRfcCliente, m_total, m_uuid, {});
        m_cfgSat.url = m_sat.url();
    }
    void TearDown() override
    {
        stamping::RegistrarClientePac(stamping::kPacAteb, {});
        for (const QString &p : {stamping::kPacAteb, stamping::kPacProdigia})
            stamping::RegistrarClienteCancelacion(p, {});
    }

    db::Db &db() { return m_emp.db(); }
    // The windows' own connection on the company's database, until the guard goes.
    [[nodiscard]] auto conexionDelSistema()
    {
        auto conexion = m_t->openAnother();
        if (conexion && conexion->use(db().currentDatabase()))
            shell::sistema().ConexionBD = std::move(conexion);
        struct Suelta {
            ~Suelta() { shell::sistema().ConexionBD.reset(); }
        };
        return std::make_unique<Suelta>();
    }
    stamping::ContextoPac ctx() const { return m_emp.contexto(); }
    QVariant dato(const QString &c) { return m_emp.dato(m_doc, c); }
    int cancelada()
    {
        return db().scalar(QStringLiteral("SELECT CANCELADA FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"),
                           {m_doc.serie, m_doc.folio})
            .toInt();
    }
    // The state a document is in before a case: its stored code.
    void estado(const QVariant &codigo)
    {
        // An empty text is stored as such; only a null variant is NULL.
        const QVariant v = codigo.isNull() ? codigo : QVariant(codigo.toString().isNull() ? QStringLiteral("") : codigo.toString());
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = ?, ACUSECANCELACION = '' "
                                             "WHERE SERIE = ? AND FOLIO = ?"),
                              {v, m_doc.serie, m_doc.folio}));
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET CANCELADA = 0 WHERE SERIE = ? AND FOLIO = ?"),
                              {m_doc.serie, m_doc.folio}));
        QFile::remove(archivoAcuse());
    }
    QString archivoAcuse() { return m_emp.empresa().salida() + NombreArchivoAcuse(m_doc.serie, m_doc.folio); }
    DocumentoACancelar aCancelar() const
    {
        return {QStringLiteral("1"), m_doc.serie, m_doc.folio, m_total, m_uuid, QStringLiteral("FACTURAS"),
                EmpresaReal::kRfcCliente};
    }
    // The user sends the document from the motive window under motive 02;
    // the window closes itself.
    void enviaConMotivo02()
    {
        auto *w = new frmCancelacionMotivoV20(
            std::make_unique<CancelacionMotivo>(ctx(), aCancelar(), EmpresaReal::kUsuario, EmpresaReal::kEquipo));
        w->cancelacion().setConfiguracionSat(m_cfgSat);
        w->show();
        w->cmbMotivoCancelacion()->setCurrentIndex(1);
        w->cmdEnviarCancelacion_Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<test::TestDatabase> m_t;
    test::EmpresaTimbrado m_emp;
    test::FakeAteb m_timbrado;
    FakeAtebCancelacion m_pac;
    FakeSatEstatus m_sat;
    test::DocumentoSellado m_doc;
    QString m_uuid, m_total;
    ConfiguracionSat m_cfgSat;
};

} // namespace

TEST(ExpresionSat, RfcEscapadoYTotalComoLoPideElSat)
{
    const struct {
        const char *total;
        const char *tt;
    } casos[] = {{"1160", "1160.00"}, {"1234.5678", "1234.5678"}, {"0.1234567", "0.123457"}, {"1160.000000", "1160.00"}};
    for (const auto &c : casos)
        EXPECT_EQ(ExpresionImpresa(QStringLiteral("EKU9003173C9"), QStringLiteral("XAXX010101000"), QLatin1String(c.total),
                                   QStringLiteral("U")),
                  QStringLiteral("?re=EKU9003173C9&rr=XAXX010101000&tt=%1&id=U").arg(QLatin1String(c.tt)));
    // An '&' of either RFC goes as "&amp;" inside the CDATA section, as the
    // document's own QR prints it.
    const QByteArray p = PeticionConsultaSat(ExpresionImpresa(QStringLiteral("A&B010101AB1"), QStringLiteral("C&D010101AB1"),
                                                              QStringLiteral("10"), QStringLiteral("U")),
                                             kNsConsultaSatPorOmision);
    EXPECT_TRUE(p.contains(
        "<expresionImpresa><![CDATA[?re=A&amp;B010101AB1&rr=C&amp;D010101AB1&tt=10.00&id=U]]></expresionImpresa>"))
        << p.toStdString();
}

TEST(TablasCancelacion, LaCadenaLasCreaYUnArechazoAntiguoConservaSusFilas)
{
    NUV_TEST_DATABASE(t);
    test::InstalacionTemporal instalacion;
    QString error;
    ASSERT_TRUE(test::CreaBaseEmpresa(t->db(), &error)) << error.toStdString();
    db::Db &db = t->db();
    for (const char *tabla : {"PPENDIENTES", "ARECHAZO", "CRELACIONADO"})
        EXPECT_TRUE(db.tableExists(QLatin1String(tabla))) << tabla;
    QStringList columnas;
    for (const db::ColumnInfo &c : db.columns(QStringLiteral("CANCELACION")))
        columnas << c.name.toUpper();
    EXPECT_EQ(columnas, TablaCancelacion().nombresColumnas().join(u',').toUpper().split(u','));

    // The layout of an older release, with a row the receiver sent.
    ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE ARECHAZO")));
    ASSERT_TRUE(db.execDdl(QStringLiteral("CREATE TABLE [dbo].[ARECHAZO]([UUID] [varchar](100) NULL, [RFCRECEPTOR] "
                                          "[varchar](20) NULL, [RSOCIALREC] [varchar](200) NULL, [RESPUESTA] [varchar](15) NULL, "
                                          "[STATUS] [varchar](100) NULL) ON [PRIMARY]")));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO ARECHAZO (UUID, RFCRECEPTOR, RSOCIALREC, RESPUESTA, STATUS) VALUES (?, ?, ?, ?, ?)"),
                        {kOtroUuid, QStringLiteral("EKU9003173C9"), QStringLiteral("ESCUELA"), QStringLiteral("1000"),
                         QStringLiteral("Aceptación")}));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO PPENDIENTES (UUID, RESPUESTA, STATUS) VALUES (?, '1100', 'Pendientes')"),
                        {kOtroUuid}));
    ui::ScopedRecordingMessages rec;
    for (int vez = 0; vez < 2; ++vez) {
        shell::SchemaContext ctx(db);
        ActualizarTablasCancelacionReceptor(ctx);
        CrearTablasCancelacionReceptor(ctx);
    }
    EXPECT_TRUE(rec.box.texts().isEmpty()) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_FALSE(db.columnInfo(QStringLiteral("ARECHAZO"), QStringLiteral("RSOCIALREC")));
    EXPECT_TRUE(db.columnInfo(QStringLiteral("ARECHAZO"), QStringLiteral("FECHA")));
    db::Query q = db.query(QStringLiteral("SELECT UUID, RESPUESTA, STATUS FROM ARECHAZO"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(QStringLiteral("UUID")), kOtroUuid);
    EXPECT_EQ(q.text(QStringLiteral("STATUS")), QStringLiteral("Aceptación"));
    EXPECT_FALSE(q.next());
    // A table in the current layout keeps its rows.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM PPENDIENTES")).toInt(), 1);
}

// CANCELACION keeps acknowledgements of up to 8000 characters; one made by
// an earlier release without that bound gets it, its rows kept, unless an
// acknowledgement stored there is longer.
TEST(TablasCancelacion, ElAcuseDeLaSolicitudEsDeOchoMilCaracteres)
{
    NUV_TEST_DATABASE(t);
    test::InstalacionTemporal instalacion;
    QString error;
    ASSERT_TRUE(test::CreaBaseEmpresa(t->db(), &error)) << error.toStdString();
    db::Db &db = t->db();
    auto ancho = [&] {
        const auto c = db.columnInfo(QStringLiteral("CANCELACION"), QStringLiteral("AcuseCancelacion"));
        return c ? c->length : -2;
    };
    EXPECT_EQ(ancho(), 8000);

    ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE CANCELACION")));
    ASSERT_TRUE(db.execDdl(QStringLiteral("CREATE TABLE [dbo].[CANCELACION]([Serie] [varchar](20) NULL, [Folio] [int] NULL, "
                                          "[AcuseCancelacion] [varchar](max) NULL) ON [PRIMARY]")));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO CANCELACION (Serie, Folio, AcuseCancelacion) VALUES ('A', 1, ?)"),
                        {QString(8001, u'x')}));
    ui::ScopedRecordingMessages rec;
    const struct {
        const char *nombre;
        int largo;
        bool acotada;
    } casos[] = {{"un acuse más largo", 8001, false}, {"acuses que caben", 8000, true}};
    for (const auto &c : casos) {
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE CANCELACION SET AcuseCancelacion = ?"), {QString(c.largo, u'x')}));
        shell::SchemaContext ctx(db);
        AcotarAcuseCancelacion(ctx);
        EXPECT_EQ(ancho() == 8000, c.acotada) << c.nombre << ": " << ancho();
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT AcuseCancelacion FROM CANCELACION WHERE Folio = 1")).toString().size(), c.largo)
            << c.nombre;
    }
    EXPECT_TRUE(rec.box.texts().isEmpty()) << rec.box.texts().join(u'\n').toStdString();
}

TEST_F(Cancelacion, EstatusSatAplicaSusReglas)
{
    using E = FakeSatEstatus::Estado;
    const QVariant nulo(QMetaType::fromType<QString>());
    const struct {
        const char *nombre;
        QVariant antes;
        E sat;
        QVariant despues;
        int cancelada;
        bool vigenteDeNuevo = false; // the user is told it is valid again
        int canceladaAntes = 0;
    } casos[] = {
        {"211 y cancelado", QStringLiteral("211"), {QStringLiteral("Cancelado"), {}, {}}, QStringLiteral("201"), 1},
        {"vacio y cancelado", QString(), {QStringLiteral("Cancelado"), {}, {}}, QStringLiteral("201"), 1},
        {"205 y cancelado no cambia", QStringLiteral("205"), {QStringLiteral("Cancelado"), {}, {}}, QStringLiteral("205"), 0},
        {"nulo no cambia", nulo, {QStringLiteral("Cancelado"), {}, {}}, nulo, 0},
        {"202 del PAC y el SAT lo confirma", QStringLiteral("202"), {QStringLiteral("Cancelado"), {}, {}}, QStringLiteral("202"), 1},
        {"214 vigente sin proceso", QStringLiteral("214"), {QStringLiteral("Vigente"), {}, {}}, QString(), 0, true},
        {"211 vigente rechazada", QStringLiteral("211"), {QStringLiteral("Vigente"), QStringLiteral("Solicitud rechazada"), {}},
         QString(), 0, true},
        // Marked cancelled on a PAC's word alone (an older release did so):
        // the SAT says valid, so it is valid.
        {"201 marcado sin el SAT y vigente", QStringLiteral("201"), {QStringLiteral("Vigente"), {}, {}}, QString(), 0, true, 1},
        {"en proceso manda", QStringLiteral("201"), {QStringLiteral("Vigente"), QStringLiteral("En proceso"), {}},
         QStringLiteral("211"), 0},
    };
    for (const auto &c : casos) {
        estado(c.antes);
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET CANCELADA = ? WHERE SERIE = ? AND FOLIO = ?"),
                              {c.canceladaAntes, m_doc.serie, m_doc.folio}));
        m_sat.cambia(m_uuid, c.sat);
        ui::ScopedRecordingMessages rec;
        const ResultadoConsultaSat r = ConsultaEstatusCFDI(ctx(), m_doc.serie, m_doc.folio, ModoConsulta::Masivo, m_cfgSat);
        EXPECT_TRUE(r.aplicada) << c.nombre << ": " << r.mensaje.toStdString();
        if (c.vigenteDeNuevo) {
            ASSERT_EQ(rec.box.entries.size(), 1) << c.nombre;
            EXPECT_TRUE(rec.box.entries.first().text.startsWith(
                kMsgSigueVigente.arg(m_doc.serie + QString::number(m_doc.folio), m_uuid)))
                << c.nombre << ": " << rec.box.entries.first().text.toStdString();
            EXPECT_EQ(rec.box.entries.first().text.endsWith(QStringLiteral("(Solicitud rechazada)")),
                      !c.sat.estatusCancelacion.isEmpty())
                << c.nombre;
        } else {
            EXPECT_TRUE(rec.box.entries.isEmpty()) << c.nombre;
        }
        EXPECT_EQ(dato(QStringLiteral("CODIGOCANCELACION")).isNull(), c.despues.isNull()) << c.nombre;
        EXPECT_EQ(dato(QStringLiteral("CODIGOCANCELACION")).toString(), c.despues.toString()) << c.nombre;
        EXPECT_EQ(cancelada(), c.cancelada) << c.nombre;
    }

    // Asked by the user: the answer is shown line by line.
    estado(QString());
    m_sat.cambia(m_uuid, {QStringLiteral("Vigente"), {}, QStringLiteral("Cancelable con aceptación")});
    {
        ui::ScopedRecordingMessages rec;
        ConsultaEstatusCFDI(ctx(), m_doc.serie, m_doc.folio, ModoConsulta::Pasiva, m_cfgSat);
        EXPECT_EQ(rec.box.texts(), QStringList{QStringLiteral("Comprobante: ") + m_uuid +
                                               QStringLiteral("\r\nEstado: Vigente.\r\nInformacion del comprobante: "
                                                              "Cancelable con aceptación.")});
    }

    // A receiver whose RFC holds '&' is found by the service.
    const QString rfc = QStringLiteral("C&A010101AB1");
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET RFC = ? WHERE SERIE = ? AND FOLIO = ?"), {rfc, m_doc.serie, m_doc.folio}));
    m_sat.registra(EmpresaReal::kRfcEmisor, rfc, m_total, m_uuid, {QStringLiteral("Cancelado"), {}, {}});
    ui::ScopedRecordingMessages rec;
    EXPECT_TRUE(ConsultaEstatusCFDI(ctx(), m_doc.serie, m_doc.folio, ModoConsulta::Masivo, m_cfgSat).aplicada);
    EXPECT_EQ(dato(QStringLiteral("CODIGOCANCELACION")).toString(), QStringLiteral("201"));
    EXPECT_TRUE(m_sat.expresiones().constLast().contains(QStringLiteral("&rr=C&amp;A010101AB1&tt=")))
        << m_sat.expresiones().constLast().toStdString();

    // A document no PAC stamped has no folio fiscal: the SAT is not asked.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET UUID = NULL WHERE SERIE = ? AND FOLIO = ?"),
                          {m_doc.serie, m_doc.folio}));
    const qsizetype preguntas = m_sat.expresiones().size();
    rec.box.clear();
    EXPECT_FALSE(ConsultaEstatusCFDI(ctx(), m_doc.serie, m_doc.folio, ModoConsulta::Pasiva, m_cfgSat).enviada);
    EXPECT_EQ(m_sat.expresiones().size(), preguntas);
    ASSERT_EQ(rec.box.texts().size(), 1);
    EXPECT_TRUE(rec.box.texts().at(0).contains(QStringLiteral("no está timbrado"))) << rec.box.texts().at(0).toStdString();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET UUID = ? WHERE SERIE = ? AND FOLIO = ?"),
                          {m_uuid, m_doc.serie, m_doc.folio}));

    // The service out of reach: one message, nothing changes.
    estado(QStringLiteral("211"));
    m_sat.stop();
    rec.box.clear();
    const ResultadoConsultaSat r = ConsultaEstatusCFDI(ctx(), m_doc.serie, m_doc.folio, ModoConsulta::Masivo, m_cfgSat);
    EXPECT_FALSE(r.aplicada);
    // The message says why (nothing answered at the service's address) and
    // where that address is set.
    ASSERT_EQ(rec.box.texts().size(), 1);
    const QString t = rec.box.texts().at(0);
    EXPECT_TRUE(t.startsWith(kMsgProblemasConsulta + QStringLiteral("el servidor 127.0.0.1:"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("no acepta la conexión"))) << t.toStdString();
    EXPECT_TRUE(t.endsWith(kMsgDireccionConsultaSat.arg(m_cfgSat.url))) << t.toStdString();
    EXPECT_EQ(dato(QStringLiteral("CODIGOCANCELACION")).toString(), QStringLiteral("211"));
}

// DFacture's own status answer, as its service writes it (a WCF data
// contract, members in alphabetical order): read and applied by the rules of
// the SAT's answer, the acknowledgement asked of DFacture.
TEST_F(Cancelacion, EstatusDeDFactureSeLeeComoLoEscribeSuServicio)
{
    test::FakeDFacture dfacture;
    ASSERT_TRUE(dfacture.start());
    QString e;
    ASSERT_TRUE(m_emp.apuntaA(dfacture, &e)) << e.toStdString();
    const QByteArray acuse = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Acuse Fecha=\"2024-03-01T10:00:00\" RfcEmisor=\"" +
                             EmpresaReal::kRfcEmisor.toUtf8() + "\"><Folios><UUID>" + m_uuid.toUtf8() +
                             "</UUID><EstatusUUID>201</EstatusUUID></Folios></Acuse>";
    dfacture.setAcuse(acuse);
    const auto respuesta = [](const char *codigo, const char *mensaje, const char *estado = "", const char *cancelable = "",
                              const char *estatus = "") {
        return QByteArray("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                          "<ConsultarEstatusCFDIResponse xmlns=\"http://tempuri.org/\"><ConsultarEstatusCFDIResult "
                          "xmlns:a=\"http://schemas.datacontract.org/2004/07/WSTimbrado\" "
                          "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><a:EsCancelable>") +
               cancelable + "</a:EsCancelable><a:EstatusCancelacion>" + estatus + "</a:EstatusCancelacion><a:codigo>" +
               codigo + "</a:codigo><a:estado>" + estado + "</a:estado><a:mensaje>" + mensaje +
               "</a:mensaje></ConsultarEstatusCFDIResult></ConsultarEstatusCFDIResponse></s:Body></s:Envelope>";
    };
    const QString documento = m_doc.serie + QString::number(m_doc.folio);
    const ModoConsulta pasiva = ModoConsulta::Pasiva, masivo = ModoConsulta::Masivo;
    const struct {
        const char *nombre;
        QString antes;
        QByteArray respuesta;
        ModoConsulta modo;
        QStringList mensajes;
        QString despues;
        int cancelada = 0;
    } casos[] = {
        {"215 sin mensaje", QStringLiteral("211"), respuesta("215", ""), pasiva, {kMsgParametrosInvalidos}, QStringLiteral("211")},
        {"602 sin mensaje", QStringLiteral("211"), respuesta("602", ""), pasiva, {kMsgComprobanteNoEncontrado}, QStringLiteral("211")},
        {"601 sin mensaje", QStringLiteral("211"), respuesta("601", ""), pasiva, {kMsgExpresionInvalida}, QStringLiteral("211")},
        {"601 con el del PAC", QStringLiteral("211"), respuesta("601", "N - 601: La expresión impresa proporcionada no es válida."),
         pasiva, {QStringLiteral("N - 601: La expresión impresa proporcionada no es válida.")}, QStringLiteral("211")},
        {"601 sin preguntar", QStringLiteral("211"), respuesta("601", ""), masivo, {}, QStringLiteral("211")},
        {"otro codigo", QStringLiteral("211"), respuesta("300", "Usuario o contraseña inválidos"), masivo,
         {kMsgProblemasConsulta + QStringLiteral("Usuario o contraseña inválidos")}, QStringLiteral("211")},
        {"vigente y rechazada", QStringLiteral("211"),
         respuesta("100", "Consulta exitosa", "Vigente", "Cancelable con aceptación", "Solicitud rechazada"), pasiva,
         {QStringLiteral("Comprobante: ") + documento +
          QStringLiteral("\r\nEstado: Vigente.\r\nEstado de cancelación: Solicitud rechazada.\r\n"
                         "Informacion del comprobante: Cancelable con aceptación.")},
         QString()},
        {"vigente en proceso", QStringLiteral("211"), respuesta("100", "", "Vigente", "", "En proceso"), masivo, {},
         QStringLiteral("211")},
        {"vigente sin solicitud", QString(), respuesta("100", "", "Vigente"), masivo, {}, QString()},
        {"cancelado sin solicitud", QString(), respuesta("100", "", "Cancelado"), masivo, {}, QString()},
        {"cancelado en proceso", QStringLiteral("214"), respuesta("100", "", "Cancelado", "", "Cancelado con aceptación"),
         masivo, {}, QStringLiteral("201"), 1},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        estado(c.antes);
        ui::ScopedRecordingMessages rec;
        EXPECT_TRUE(LeerRespuestaEstatusDFacture(ctx(), c.respuesta, documento, m_doc.serie, m_doc.folio, c.modo));
        EXPECT_EQ(rec.box.texts(), c.mensajes);
        EXPECT_EQ(dato(QStringLiteral("CODIGOCANCELACION")).toString(), c.despues);
        EXPECT_EQ(cancelada(), c.cancelada);
    }
    // The last one brought the acknowledgement DFacture keeps for the UUID,
    // stored and filed as it came.
    EXPECT_EQ(dfacture.peticiones(QStringLiteral("AcuseCancelacion")), 1);
    EXPECT_EQ(dfacture.ultima(QStringLiteral("AcuseCancelacion")).value(QStringLiteral("uuid")), m_uuid);
    EXPECT_EQ(dato(QStringLiteral("ACUSECANCELACION")).toString(), QString::fromUtf8(acuse));
    QFile archivo(archivoAcuse());
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    EXPECT_EQ(archivo.readAll(), acuse);
}

TEST_F(Cancelacion, ClienteAtebLeeLoQueElPacContesta)
{
    using M = FakeAtebCancelacion::Modo;
    stamping::SolicitudCancelacion s;
    s.serie = m_doc.serie;
    s.folio = m_doc.folio;
    s.uuid = m_uuid;
    s.solicitudFirmada = "<Cancelacion RfcEmisor=\"EKU9003173C9\">\r\n<Folios><Folio UUID=\"" + m_uuid.toUtf8() +
                         "\" Motivo=\"02\"></Folio></Folios></Cancelacion>\r\n";
    s.soapAction = FakeAtebCancelacion::kEspacioNombres + QStringLiteral("/CancelaCFDIs");
    s.endpoint = m_pac.urlCancelacion();
    const struct {
        const char *nombre;
        M modo;
        const char *estatus;
        bool respondio;
        QString codigo;
        QString mensaje; // part of it
    } casos[] = {
        {"201", M::Acuse, "201", true, QStringLiteral("201"), QStringLiteral("El Documento Electronico ha sido Cancelalado")},
        {"202", M::Acuse, "202", true, QStringLiteral("202"), QStringLiteral("El UUID ha sido Previamente Cancelado")},
        {"203", M::Acuse, "203", true, QStringLiteral("203"), QStringLiteral("UUID No aplicable para cancelación")},
        {"205", M::Acuse, "205", true, QStringLiteral("205"), QStringLiteral("UUID No existe")},
        {"rechazo", M::Rechazo, "", true, QStringLiteral("305"),
         QStringLiteral("Error al Procesar la Cancelacion: Detalles: 305 Mensaje: La fecha de emisión")},
        {"sin acuse", M::SinAcuse, "", false, {}, kMsgSinDatosAcuse},
        {"vacia", M::Vacia, "", false, {}, kMsgSinDatosAcuse},
        {"500", M::Falla500, "", false, {}, kMsgSinDatosAcuse},
        {"cortada", M::Corta, "", false, {}, QStringLiteral("Sin conexión a internet")},
    };
    auto cliente = CrearClienteCancelacionAteb(ctx());
    for (const auto &c : casos) {
        m_pac.responde(c.modo, QLatin1String(c.estatus));
        const auto enviadas = m_pac.recibidos().size();
        const stamping::ResultadoCancelacion r = cliente->cancelar(s);
        // An answer that cannot be read counts as a failed attempt: four in all.
        if (c.modo != M::Corta)
            EXPECT_EQ(m_pac.recibidos().size() - enviadas, c.respondio ? 1 : 4) << c.nombre;
        EXPECT_EQ(r.respondio, c.respondio) << c.nombre << ": " << r.mensaje.toStdString();
        EXPECT_EQ(r.codigo, c.codigo) << c.nombre;
        EXPECT_TRUE(r.mensaje.contains(c.mensaje)) << c.nombre << ": " << r.mensaje.toStdString();
        if (c.modo == M::Corta || c.mensaje == kMsgSinDatosAcuse)
            EXPECT_EQ(r.mensaje, c.mensaje) << "no detail after the text";
        // Only a cancellation carries the SAT's acknowledgement; its
        // refusals (203, 205) leave the stored one alone.
        const bool cancelada = c.codigo == QLatin1String("201") || c.codigo == QLatin1String("202");
        const QByteArray acuse = cancelada ? FakeAtebCancelacion::acuse(m_uuid, EmpresaReal::kRfcEmisor, QLatin1String(c.estatus))
                                           : QByteArray();
        EXPECT_EQ(r.acuse, acuse) << c.nombre;
        EXPECT_EQ(r.acuseSinCambio, c.codigo == QLatin1String("203") || c.codigo == QLatin1String("205")) << c.nombre;
    }
    // What went: the account, the request without its carriage returns,
    // and no test header.
    const FakeAtebCancelacion::Recibido ultimo = m_pac.recibidos().constLast();
    EXPECT_EQ(ultimo.operacion, QStringLiteral("CancelaCFDIs"));
    EXPECT_EQ(ultimo.soapAction, s.soapAction);
    EXPECT_EQ(ultimo.usuario, test::EmpresaTimbrado::kUsuarioPac);
    EXPECT_EQ(ultimo.password, test::EmpresaTimbrado::kPasswordPac);
    EXPECT_EQ(ultimo.solicitud, QByteArray(s.solicitudFirmada).replace("\r\n", ""));
    EXPECT_FALSE(ultimo.cuerpo.contains("TestCancelConfigHeader"));

    // Nothing signed, nothing sent.
    const int antes = m_pac.recibidos().size();
    s.solicitudFirmada.clear();
    EXPECT_FALSE(cliente->cancelar(s).respondio);
    EXPECT_EQ(m_pac.recibidos().size(), antes);
}

// The PAC's word never marks a CFDI cancelled: its "201" (request received)
// is in process, and only the SAT's "Cancelado" cancels it; the SAT's
// "Vigente" leaves it valid and the user is told.
TEST_F(Cancelacion, DespachoGuardaElCodigoYSoloElSatMarcaLaCancelacion)
{
    using M = FakeAtebCancelacion::Modo;
    using E = FakeSatEstatus::Estado;
    const E vigente{QStringLiteral("Vigente"), {}, {}};
    const E rechazada{QStringLiteral("Vigente"), QStringLiteral("Solicitud rechazada"), {}};
    const E enProceso{QStringLiteral("Vigente"), QStringLiteral("En proceso"), {}};
    const E cancelado{QStringLiteral("Cancelado"), {}, {}};
    const struct {
        const char *nombre;
        QString antes;
        M modo;
        const char *estatus;
        E sat;
        QString codigo;
        int cancelada;
        bool archivo;
        bool vigenteDeNuevo = false;
        const char *acuseGuardado = nullptr; // what ACUSECANCELACION holds when no acknowledgement came
    } casos[] = {
        {"201 y el SAT lo cancela", {}, M::Acuse, "201", cancelado, QStringLiteral("201"), 1, true},
        {"201 y el SAT lo tiene en proceso", {}, M::Acuse, "201", enProceso, QStringLiteral("211"), 0, true},
        {"201 y el receptor lo rechazo", {}, M::Acuse, "201", rechazada, QString(), 0, true, true},
        {"201 y el SAT lo tiene vigente", {}, M::Acuse, "201", vigente, QString(), 0, true, true},
        {"202 y el SAT lo confirma", {}, M::Acuse, "202", cancelado, QStringLiteral("202"), 1, true},
        {"202 y el SAT lo tiene vigente", {}, M::Acuse, "202", vigente, QString(), 0, true, true},
        // The SAT's refusal keeps no acknowledgement.
        {"203", {}, M::Acuse, "203", vigente, QStringLiteral("203"), 0, false, false, ""},
        // A status this program does not know changes nothing.
        {"estatus desconocido", {}, M::Acuse, "207", vigente, {}, 0, false, false, ""},
        // The PAC's refusal keeps its whole answer, entities undone.
        {"rechazo del PAC", {}, M::Rechazo, "", vigente, QStringLiteral("305"), 0, false, false, "del Emisor & 'otros'</Mensaje>"},
        {"respuesta vacia", {}, M::Vacia, "", vigente, {}, 0, false},
        {"sin conexion", {}, M::Corta, "", vigente, {}, 0, false, false, "Sin conexión a internet"},
        // A request the SAT refused before goes again: the lost connection is noted all the same.
        {"203 y sin conexion", QStringLiteral("203"), M::Corta, "", vigente, QStringLiteral("203"), 0, false, false,
         "Sin conexión a internet"},
        {"211 y falla: sigue en proceso", QStringLiteral("211"), M::Corta, "", enProceso, QStringLiteral("211"), 0, false},
        // The SAT's refusal replaces a request in process; the PAC's own does not.
        {"211 y el 205 del SAT lo pisa", QStringLiteral("211"), M::Acuse, "205", vigente, QStringLiteral("205"), 0, false},
        {"211 y el rechazo del PAC no lo pisa", QStringLiteral("211"), M::Rechazo, "", enProceso, QStringLiteral("211"), 0,
         false},
        {"211 y el SAT ya lo cancelo", QStringLiteral("211"), M::Vacia, "", cancelado, QStringLiteral("201"), 1, false},
    };
    for (const auto &c : casos) {
        estado(c.antes);
        m_pac.responde(c.modo, QLatin1String(c.estatus));
        m_sat.cambia(m_uuid, c.sat);
        ui::ScopedRecordingMessages rec;
        const ResultadoCancelacionDocumento r = CancelarMultiPac(ctx(), m_doc.serie, m_doc.folio, QStringLiteral("FACTURAS"),
                                                                 QStringLiteral("02"), {}, m_cfgSat);
        EXPECT_TRUE(r.enviada) << c.nombre;
        EXPECT_EQ(r.cancelada, c.cancelada == 1) << c.nombre << ": " << r.mensaje.toStdString();
        EXPECT_EQ(dato(QStringLiteral("CODIGOCANCELACION")).toString(), c.codigo) << c.nombre;
        EXPECT_EQ(cancelada(), c.cancelada) << c.nombre;
        EXPECT_EQ(rec.box.texts().join(u'\n').contains(QStringLiteral("vuelve a estar vigente")), c.vigenteDeNuevo) << c.nombre;
        const QByteArray acuse =
            FakeAtebCancelacion::acuse(m_uuid, EmpresaReal::kRfcEmisor, QLatin1String(c.estatus));
        EXPECT_EQ(lee(archivoAcuse()), c.archivo ? acuse : QByteArray()) << c.nombre;
        if (c.archivo) {
            EXPECT_EQ(dato(QStringLiteral("ACUSECANCELACION")).toString(), QString::fromUtf8(acuse)) << c.nombre;
        }
        if (c.acuseGuardado) {
            const QString guardado = dato(QStringLiteral("ACUSECANCELACION")).toString();
            EXPECT_TRUE(QLatin1String(c.acuseGuardado).isEmpty() ? guardado.isEmpty()
                                                                 : guardado.contains(QString::fromUtf8(c.acuseGuardado)))
                << c.nombre << ": " << guardado.toStdString();
        }
        if (QLatin1String(c.estatus) == QLatin1String("207"))
            EXPECT_TRUE(r.mensaje.contains(QStringLiteral("consulte soporte tecnico NUV: Detalles: <?xml"))) << r.mensaje.toStdString();
        // The signed request went with its motive and left no file behind.
        EXPECT_TRUE(m_pac.recibidos().constLast().solicitud.contains("Motivo=\"02\"")) << c.nombre;
        EXPECT_FALSE(QFile::exists(m_emp.empresa().salida() + QStringLiteral("CancelXML%1%2.xml").arg(m_doc.serie).arg(m_doc.folio)));
    }
    // A refusal's code is stored as the PAC wrote it, a code of blanks too.
    for (const QByteArray &codigo : {QByteArray(" 305 "), QByteArray(" ")}) {
        estado(QVariant());
        m_pac.respondeCodigo(codigo);
        const ResultadoCancelacionDocumento r = CancelarMultiPac(ctx(), m_doc.serie, m_doc.folio, QStringLiteral("FACTURAS"),
                                                                 QStringLiteral("02"), {}, m_cfgSat);
        EXPECT_TRUE(r.enviada) << codigo.constData();
        EXPECT_FALSE(r.cancelada) << codigo.constData();
        EXPECT_EQ(dato(QStringLiteral("CODIGOCANCELACION")).toString(), QString::fromUtf8(codigo)) << '"' << codigo.constData() << '"';
        EXPECT_EQ(cancelada(), 0);
    }
}

// Ateb's acknowledgement is kept and filed without its line feeds (carriage
// returns stay), in the encoding it declares; its status is compared as the
// SAT wrote it, so a padded code is one this program does not know.
TEST_F(Cancelacion, AtebGuardaElAcuseSinSaltosYElEstatusComoLlega)
{
    using E = FakeSatEstatus::Estado;
    const auto acuse = [&](const char *codificacion, const char *estatus) {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\r\n<Acuse RfcEmisor=\"%2\">\n"
                              "<Folios xmlns=\"http://cancelacfd.sat.gob.mx\">\n<UUID>%3</UUID>\n"
                              "<EstatusUUID>%4</EstatusUUID>\n</Folios>\n<!-- Recepción 'SAT' -->\n</Acuse>\n")
            .arg(QLatin1String(codificacion), EmpresaReal::kRfcEmisor, m_uuid, QLatin1String(estatus));
    };
    const struct {
        const char *nombre;
        QString acuse;
        E sat;
        QString codigo;   // stored
        QByteArray archivo; // filed
    } casos[] = {
        {"utf-8 en proceso", acuse("utf-8", "201"), E{QStringLiteral("Vigente"), QStringLiteral("En proceso"), {}},
         QStringLiteral("211"), QString(acuse("utf-8", "201")).remove(u'\n').toUtf8()},
        {"latin-1 cancelado antes", acuse("ISO-8859-1", "202"), E{QStringLiteral("Cancelado"), {}, {}},
         QStringLiteral("202"), crypto::toWindows1252(QString(acuse("ISO-8859-1", "202")).remove(u'\n'))},
        {"estatus con blancos", acuse("utf-8", " 201 "), E{QStringLiteral("Vigente"), {}, {}},
         QString(), QByteArray()},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        estado(QVariant());
        m_pac.respondeAcuse(c.acuse.toUtf8());
        m_sat.cambia(m_uuid, c.sat);
        ui::ScopedRecordingMessages rec;
        const ResultadoCancelacionDocumento r = CancelarMultiPac(ctx(), m_doc.serie, m_doc.folio, QStringLiteral("FACTURAS"),
                                                                 QStringLiteral("02"), {}, m_cfgSat);
        EXPECT_TRUE(r.enviada);
        EXPECT_EQ(dato(QStringLiteral("CODIGOCANCELACION")).toString(), c.codigo);
        EXPECT_EQ(lee(archivoAcuse()), c.archivo);
        const QString guardado = dato(QStringLiteral("ACUSECANCELACION")).toString();
        if (c.archivo.isEmpty()) {
            EXPECT_TRUE(guardado.isEmpty()) << guardado.toStdString();
            EXPECT_TRUE(r.mensaje.contains(QStringLiteral(
                "Error al procesar la cancelacion, consulte soporte tecnico NUV: Detalles: <?xml")))
                << r.mensaje.toStdString();
        } else {
            EXPECT_EQ(guardado, QString(c.acuse).remove(u'\n'));
            EXPECT_TRUE(guardado.contains(u'\r'));
        }
    }
}

// The PAC's answer that cannot be stored is a failed attempt: the request
// goes again, four times in all, and nothing is left behind; the window
// says it failed, with no box of the dispatcher's own.
TEST_F(Cancelacion, DespachoQueNoGuardaRepiteLaSolicitudYNoDejaNada)
{
    estado(QVariant());
    m_pac.responde(FakeAtebCancelacion::Modo::Acuse, QStringLiteral("201"));
    m_sat.cambia(m_uuid, {QStringLiteral("Vigente"), {}, {}});
    const auto cancela = [&] {
        return CancelarMultiPac(ctx(), m_doc.serie, m_doc.folio, QStringLiteral("FACTURAS"), QStringLiteral("02"), {}, m_cfgSat);
    };
    // The table moved aside wherever the connection finds one (SQLite also
    // sees the central database's).
    QStringList donde{QString()};
    if (db().engine() == db::Engine::SQLite) {
        donde.clear();
        db::Query q = db().query(QStringLiteral("SELECT name FROM pragma_database_list"));
        while (q.next())
            if (db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1.sqlite_master WHERE type = 'table' AND name = 'CANCELACION'")
                                .arg(q.text(0))).toInt() == 1)
                donde << q.text(0) + u'.';
    }
    for (const QString &e : donde)
        ASSERT_TRUE(db().exec(QStringLiteral("ALTER TABLE %1CANCELACION RENAME TO CANCELACION_FUERA").arg(e))) << db().lastError().toStdString();
    ui::ScopedRecordingMessages rec;
    const qsizetype enviadas = m_pac.recibidos().size();
    const ResultadoCancelacionDocumento r = cancela();
    EXPECT_EQ(m_pac.recibidos().size(), enviadas + 4);
    // Lost connections, unreadable answers and answers that cannot be stored
    // share the four attempts; the last failure's text is what is left.
    using M = FakeAtebCancelacion::Modo;
    m_pac.respondeEnOrden({M::Corta, M::SinAcuse, M::Acuse, M::Corta});
    const qsizetype antesMezcla = m_pac.recibidos().size();
    const ResultadoCancelacionDocumento mezcla = cancela();
    EXPECT_EQ(m_pac.recibidos().size(), antesMezcla + 4);
    EXPECT_EQ(mezcla.mensaje, stamping::kMsgSinConexionPac);
    EXPECT_EQ(dato(QStringLiteral("ACUSECANCELACION")).toString(), stamping::kMsgSinConexionPac);
    EXPECT_EQ(dato(QStringLiteral("CODIGOCANCELACION")).toString(), QString());
    EXPECT_FALSE(QFile::exists(archivoAcuse()));
    // The SAT's refusal of the UUID and the PAC's own are told before their
    // rows are written: every attempt whose store then fails has told its
    // answer, and the code stored stays.
    const struct {
        M modo;
        QString estatus, dicho;
    } contados[] = {{M::Acuse, QStringLiteral("205"), QStringLiteral("UUID No existe")},
                    {M::Acuse, QStringLiteral("203"), QStringLiteral("UUID No aplicable para cancelación")},
                    {M::Rechazo, {},
                     QStringLiteral("Error al Procesar la Cancelacion: Detalles: 305 Mensaje: La fecha de emisión no está "
                                    "dentro de la vigencia del CSD del Emisor & 'otros'")}};
    for (const auto &c : contados) {
        SCOPED_TRACE(c.dicho.toStdString());
        m_pac.responde(c.modo, c.estatus);
        const qsizetype antesDicho = m_pac.recibidos().size();
        const ResultadoCancelacionDocumento dicho = cancela();
        EXPECT_EQ(m_pac.recibidos().size(), antesDicho + 4);
        EXPECT_EQ(dicho.mensajesIntentos, QStringList(4, c.dicho));
        EXPECT_EQ(dicho.mensaje, kMsgSinDatosAcuse);
        EXPECT_EQ(dato(QStringLiteral("CODIGOCANCELACION")).toString(), QString());
    }
    m_pac.responde(M::Acuse, QStringLiteral("201"));
    for (const QString &e : donde)
        ASSERT_TRUE(db().exec(QStringLiteral("ALTER TABLE %1CANCELACION_FUERA RENAME TO CANCELACION").arg(e))) << db().lastError().toStdString();
    EXPECT_TRUE(r.enviada);
    EXPECT_FALSE(r.cancelada);
    EXPECT_EQ(dato(QStringLiteral("CODIGOCANCELACION")).toString(), QString());
    EXPECT_EQ(cancelada(), 0);
    EXPECT_FALSE(QFile::exists(archivoAcuse()));
    EXPECT_EQ(r.mensaje, kMsgSinDatosAcuse);
    EXPECT_FALSE(AvisoDelPac(r.mensaje));
    // Once the rows can take it, one attempt stores and files it.
    estado(QVariant());
    const qsizetype antes = m_pac.recibidos().size();
    const ResultadoCancelacionDocumento guardada = cancela();
    EXPECT_EQ(m_pac.recibidos().size(), antes + 1);
    EXPECT_EQ(lee(archivoAcuse()), FakeAtebCancelacion::acuse(m_uuid, EmpresaReal::kRfcEmisor, QStringLiteral("201")));
    EXPECT_EQ(guardada.mensaje, QStringLiteral("El Documento Electronico ha sido Cancelalado"));
}

TEST_F(Cancelacion, DespachoRehusaSinUuidOMotivoIncompletoYVaSoloAlPrimerPac)
{
    estado(QString());
    const int antes = m_pac.recibidos().size();
    ui::ScopedRecordingMessages rec;
    const struct {
        const char *nombre;
        QString motivo, sustitucion;
    } rehusados[] = {{"01 sin sustituto", QStringLiteral("01"), {}},
                     {"01 con el mismo UUID", QStringLiteral("01"), m_uuid.toLower()},
                     {"01 fuera del patron", QStringLiteral("01"), kOtroUuid.left(35)},
                     {"sin motivo", {}, {}}};
    for (const auto &c : rehusados) {
        const auto r = CancelarMultiPac(ctx(), m_doc.serie, m_doc.folio, QStringLiteral("FACTURAS"), c.motivo, c.sustitucion, m_cfgSat);
        EXPECT_FALSE(r.enviada) << c.nombre;
        EXPECT_FALSE(r.mensaje.isEmpty()) << c.nombre;
    }
    // Motive 01 carries its substitute.
    m_pac.responde(FakeAtebCancelacion::Modo::Acuse, QStringLiteral("203"));
    EXPECT_TRUE(CancelarMultiPac(ctx(), m_doc.serie, m_doc.folio, QStringLiteral("FACTURAS"), QStringLiteral("01"), kOtroUuid, m_cfgSat).enviada);
    EXPECT_TRUE(m_pac.recibidos().constLast().solicitud.contains("FolioSustitucion=\"" + kOtroUuid.toUtf8() + "\""));

    // No UUID, no request, and no word of the dispatcher's own.
    estado(QString());
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET UUID = '' WHERE SERIE = ? AND FOLIO = ?"), {m_doc.serie, m_doc.folio}));
    const int conSustituto = m_pac.recibidos().size();
    EXPECT_EQ(conSustituto, antes + 1);
    rec.box.entries.clear();
    const auto sinUuid = CancelarMultiPac(ctx(), m_doc.serie, m_doc.folio, QStringLiteral("FACTURAS"), QStringLiteral("02"), {}, m_cfgSat);
    EXPECT_FALSE(sinUuid.enviada);
    EXPECT_FALSE(sinUuid.cancelada);
    EXPECT_TRUE(sinUuid.mensaje.isEmpty()) << sinUuid.mensaje.toStdString();
    EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(m_pac.recibidos().size(), conSustituto);
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET UUID = ? WHERE SERIE = ? AND FOLIO = ?"), {m_uuid, m_doc.serie, m_doc.folio}));

    // A document whose header row is gone is not signed nor sent, and the
    // dispatcher says nothing of it.
    {
        db::Transaction tx(db());
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET FOLIO = FOLIO + 100000 WHERE SERIE = ? AND FOLIO = ?"),
                              {m_doc.serie, m_doc.folio}));
        rec.box.entries.clear();
        const auto r = CancelarMultiPac(ctx(), m_doc.serie, m_doc.folio, QStringLiteral("FACTURAS"), QStringLiteral("02"), {}, m_cfgSat);
        EXPECT_FALSE(r.enviada);
        EXPECT_TRUE(r.mensaje.isEmpty()) << r.mensaje.toStdString();
        EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
        EXPECT_EQ(m_pac.recibidos().size(), conSustituto);
    }

    // A request that cannot be signed (the issuer's row is gone) ends with no
    // text or box of the dispatcher's own: the window says it failed.
    {
        db::Transaction tx(db());
        ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM VARSIS")));
        rec.box.entries.clear();
        const auto r = CancelarMultiPac(ctx(), m_doc.serie, m_doc.folio, QStringLiteral("FACTURAS"), QStringLiteral("02"), {}, m_cfgSat);
        EXPECT_FALSE(r.enviada);
        EXPECT_TRUE(r.mensaje.isEmpty()) << r.mensaje.toStdString();
        EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
        EXPECT_EQ(m_pac.recibidos().size(), conSustituto);
    }

    // Prodigia first: only its client is asked; its 201 is a request in
    // process until the SAT says.
    struct Prodigia : stamping::ClienteCancelacion {
        QString nombre() const override { return stamping::kPacProdigia; }
        stamping::ResultadoCancelacion cancelar(const stamping::SolicitudCancelacion &s) override
        {
            EXPECT_TRUE(s.solicitudFirmada.isEmpty());
            EXPECT_EQ(s.motivo, QStringLiteral("02"));
            stamping::ResultadoCancelacion r;
            r.respondio = true;
            r.codigo = QStringLiteral("201");
            return r;
        }
    };
    int llamadas = 0;
    stamping::RegistrarClienteCancelacion(stamping::kPacProdigia, [&llamadas](const stamping::ContextoPac &) {
        ++llamadas;
        return std::make_unique<Prodigia>();
    });
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO NUV_MULTIPAC (ID, PAC, ACTIVO, PRINCIPAL, HORAACTUALIZACION) VALUES (2, 'PRODIGIA', 1, 0, 6)")));
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO PACS (ID, PAC, PARTIDA, PRINCIPAL, URLSOAPCAN, URLPOSTCAN) VALUES (2, 'PRODIGIA', 1, 0, 'cancelar', ?)"),
                          {QStringLiteral("https://prodigia.pac.test/cancelar")}));
    m_sat.cambia(m_uuid, {QStringLiteral("Vigente"), QStringLiteral("En proceso"), {}});
    const auto r = CancelarMultiPac(ctx(), m_doc.serie, m_doc.folio, QStringLiteral("FACTURAS"), QStringLiteral("02"), {}, m_cfgSat);
    EXPECT_EQ(r.pac, stamping::kPacProdigia);
    EXPECT_EQ(llamadas, 1);
    EXPECT_EQ(m_pac.recibidos().size(), conSustituto);
    EXPECT_EQ(dato(QStringLiteral("CODIGOCANCELACION")).toString(), QStringLiteral("211"));
    EXPECT_FALSE(r.cancelada);
}

// What the PAC's client said goes in a box of its own; what only the
// request chain keeps (no connection, no usable answer) goes in none.
TEST(CancelacionAvisos, ElPacDiceLoSuyoEnSuPropiaCaja)
{
    using I = AvisoPac::Icono;
    const struct {
        const char *mensaje;
        bool caja;
        I icono;
        const char *titulo;
    } casos[] = {
        {"UUID No existe", true, I::Ninguno, ""},
        {"El UUID ha sido Previamente Cancelado", true, I::Ninguno, ""},
        {"Error al Procesar la Cancelacion: Detalles: 305 Mensaje: La fecha", true, I::Error, "NUVFAC"},
        {"Error al Procesar la Cancelacion.\r\nDetalles:\r\nCódigo : ", true, I::Error, "NUVFAC"},
        {"Error al procesar la cancelacion, consulte soporte tecnico NUV: Detalles: <x/>", true, I::Error, "NUVFAC"},
        {"Comprobante no encontrado.", true, I::Error, ""},
        {"Comprobante en Proceso de cancelación.", true, I::Aviso, ""},
        {"Sin conexión a internet", false, I::Ninguno, ""},
        {"Error al obtener los datos del timbre", false, I::Ninguno, ""},
        {"Debe especificar usuario y contraseña para timbrado", false, I::Ninguno, ""},
        {"", false, I::Ninguno, ""},
    };
    for (const auto &c : casos) {
        const auto a = AvisoDelPac(QString::fromUtf8(c.mensaje));
        ASSERT_EQ(a.has_value(), c.caja) << c.mensaje;
        if (!a)
            continue;
        EXPECT_EQ(a->texto, QString::fromUtf8(c.mensaje));
        EXPECT_EQ(a->icono, c.icono) << c.mensaje;
        EXPECT_EQ(a->titulo, QString::fromUtf8(c.titulo)) << c.mensaje;
        // A withholding receipt's refusal: the same box, under Ateb's
        // withholding title when Ateb told it.
        for (const QString &pac : {stamping::kPacAteb, stamping::kPacDFacture}) {
            const auto r = AvisoDelPac(QString::fromUtf8(c.mensaje), true, pac);
            EXPECT_EQ(r->icono, c.icono) << c.mensaje;
            EXPECT_EQ(r->titulo, pac == stamping::kPacAteb && QString::fromUtf8(c.titulo) == u"NUVFAC"
                                     ? QStringLiteral("NUVCFDIR")
                                     : QString::fromUtf8(c.titulo))
                << c.mensaje << ' ' << pac.toStdString();
        }
    }
}

// The receiver-side answers take the icon of their code.
TEST(CancelacionAvisos, ElReceptorVeCadaRespuestaConSuIcono)
{
    using I = AvisoPac::Icono;
    const std::pair<const char *, std::optional<I>> casos[] = {
        {"No hay documentos pendientes", I::Informacion},
        {"Ocurrieron problemas al consultar los documentos pendientes: Error 301", I::Error},
        {"Ocurrió un error al obtener los sellos digitales", I::Error},
        {"Ya se recibió una respuesta para la petición de cancelación del UUID.", I::Aviso},
        {"No existen peticiones de cancelación en espera de respuesta para el UUID.", I::Aviso},
        {"No existen documentos relacionados al Folio Fiscal 'ABC'", I::Ninguno},
        {"El Folio Fiscal 'ABC' no pertenece al receptor", I::Ninguno},
        {"No existen peticiones para el RFC receptor", I::Ninguno},
        {"Respuesta Enviada Exitosamente", I::Ninguno},
        {"No se encontraron peticiones pendientes", I::Ninguno},
        {"Error al Procesar la Petición: Detalles: 301\r\n Mensaje: RFC inválido", I::Error},
        {"Sin conexión a internet", std::nullopt},
        {"Debe especificar usuario y contraseña para timbrado", std::nullopt},
    };
    for (const auto &[mensaje, icono] : casos) {
        const auto a = AvisoDelReceptor(QString::fromUtf8(mensaje));
        ASSERT_EQ(a.has_value(), icono.has_value()) << mensaje;
        if (a)
            EXPECT_EQ(a->icono, *icono) << mensaje;
    }
    // Ateb's refusal of the pending query comes under its own title.
    EXPECT_EQ(AvisoDelReceptor(QStringLiteral("Error al Procesar la Petición: Detalles: 301"))->titulo, QStringLiteral("NUVFAC"));
}

TEST_F(Cancelacion, VentanaDeMotivoCancelaLaFacturaDePrincipioAFin)
{
    estado(QString());
    m_pac.responde(FakeAtebCancelacion::Modo::Acuse, QStringLiteral("201"));
    m_sat.cambia(m_uuid, {QStringLiteral("Cancelado"), {}, {}});
    ui::ScopedRecordingMessages rec;

    auto abre = [&] {
        auto *w = new frmCancelacionMotivoV20(
            std::make_unique<CancelacionMotivo>(ctx(), aCancelar(), EmpresaReal::kUsuario, EmpresaReal::kEquipo));
        w->cancelacion().setConfiguracionSat(m_cfgSat);
        w->show();
        return w;
    };
    QPointer<frmCancelacionMotivoV20> w = abre();
    EXPECT_TRUE(w->TDBFolio()->isReadOnly());
    EXPECT_TRUE(w->TDBTotalFac()->isReadOnly());

    // Motive 01: a substitute is required, typed in upper case, on the
    // SAT's pattern and not the cancelled UUID.
    w->cmbMotivoCancelacion()->setCurrentIndex(0);
    EXPECT_TRUE(w->txtUUIDSustituye()->isEnabled());
    // Its explanation keeps the lines it needs above the boxes below it.
    QApplication::processEvents();
    for (QLabel *l : w->findChildren<QLabel *>())
        if (l->wordWrap() && !l->text().isEmpty()) {
            EXPECT_GE(l->height(), l->heightForWidth(l->width())) << l->text().toStdString();
            EXPECT_LE(l->geometry().bottom(), w->txtUUIDSustituye()->geometry().top()) << l->text().toStdString();
        }
    w->cmdEnviarCancelacion_Click();
    EXPECT_EQ(rec.box.texts().constLast(), QStringLiteral("Debe Ingresar un Folio Fiscal que va a Sustituir el Documento que Cancelara."));
    EXPECT_EQ(rec.box.entries.constLast().kind, ui::RecordingMessageBox::Kind::Warning);
    EXPECT_EQ(forms::fondo(w->txtUUIDSustituye()), forms::kColorAviso);
    // The search and pattern messages come without an icon.
    using Kind = ui::RecordingMessageBox::Kind;
    w->cmdBuscar_Click();
    EXPECT_EQ(rec.box.entries.constLast().text,
              QStringLiteral("Debe Ingresar Serie y Folio Interno del Documento al que desea Traerse su Folio Fiscal."));
    EXPECT_EQ(rec.box.entries.constLast().kind, Kind::Plain);
    w->TDBNFolioBuscar()->setValue(99999);
    w->cmdBuscar_Click();
    EXPECT_EQ(rec.box.entries.constLast().text,
              QStringLiteral("Es posible que el Documento no Exista o que sea un Documento en Proceso de Cancelación."));
    EXPECT_EQ(rec.box.entries.constLast().kind, Kind::Plain);
    // Only a box left empty takes the focus; one off the pattern is painted,
    // on leaving it and on sending. Blanks are no UUID: a box of blanks and
    // a UUID with a blank around it are off the pattern.
    EXPECT_EQ(w->focusWidget(), w->txtUUIDSustituye());
    w->cmbMotivoCancelacion()->setFocus();
    for (const QString &texto : {QStringLiteral("ABC-123"), QStringLiteral("   "),
                                 QStringLiteral(" 5F3C2A10-1B2C-4D5E-8F90-A1B2C3D4E5F6 ")}) {
        SCOPED_TRACE(texto.toStdString());
        w->txtUUIDSustituye()->setText(texto);
        const qsizetype antes = rec.box.entries.size();
        w->txtUUIDSustituye_LostFocus();
        w->cmdEnviarCancelacion_Click();
        ASSERT_EQ(rec.box.entries.size(), antes + 2);
        for (qsizetype i = antes; i < rec.box.entries.size(); ++i) {
            EXPECT_EQ(rec.box.entries[i].text, kMsgPatronUuid);
            EXPECT_EQ(rec.box.entries[i].kind, Kind::Plain);
        }
        EXPECT_EQ(forms::fondo(w->txtUUIDSustituye()), forms::kColorAviso);
        EXPECT_EQ(w->focusWidget(), w->cmbMotivoCancelacion());
    }
    w->txtUUIDSustituye()->clear();
    QTest::keyClicks(w->txtUUIDSustituye(), m_uuid.toLower());
    EXPECT_EQ(w->txtUUIDSustituye()->text(), m_uuid.toUpper());
    w->cmdEnviarCancelacion_Click();
    EXPECT_TRUE(rec.box.texts().constLast().contains(QStringLiteral("no puede ser el mismo")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM CANCELACION")).toInt(), 0);
    EXPECT_TRUE(m_pac.recibidos().isEmpty());

    // Motive 02 empties and closes the substitute; the request goes.
    w->cmbMotivoCancelacion()->setCurrentIndex(1);
    EXPECT_TRUE(w->txtUUIDSustituye()->text().isEmpty());
    EXPECT_FALSE(w->frameBuscador()->isEnabled());
    bool refresca = false;
    QObject::connect(w.data(), &frmCancelacionMotivoV20::busquedaSolicitada, [&refresca] { refresca = true; });
    QTest::mouseClick(w->cmdEnviarCancelacion(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(refresca);
    ASSERT_FALSE(rec.box.entries.isEmpty());
    EXPECT_EQ(rec.box.entries.constLast().text, QStringLiteral("Factura Electrónica Cancelada"));
    EXPECT_EQ(rec.box.entries.constLast().title, QStringLiteral("Cancelación de FACTURAS"));
    // The PAC's own word comes first, in its own box without an icon.
    ASSERT_GE(rec.box.entries.size(), 2);
    EXPECT_EQ(rec.box.entries.at(rec.box.entries.size() - 2).text, QStringLiteral("El Documento Electronico ha sido Cancelalado"));
    EXPECT_EQ(rec.box.entries.at(rec.box.entries.size() - 2).kind, ui::RecordingMessageBox::Kind::Plain);
    EXPECT_EQ(cancelada(), 1);
    EXPECT_EQ(dato(QStringLiteral("CODIGOCANCELACION")).toString(), QStringLiteral("201"));
    EXPECT_EQ(lee(archivoAcuse()), FakeAtebCancelacion::acuse(m_uuid, EmpresaReal::kRfcEmisor, QStringLiteral("201")));
    db::Query q = db().query(QStringLiteral("SELECT MOTIVO, UUIDSUSTITUYE, QUE, QUIEN, CODIGOCANCELACION FROM CANCELACION"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(QStringLiteral("MOTIVO")), QStringLiteral("02"));
    EXPECT_TRUE(!q.isNull(QStringLiteral("UUIDSUSTITUYE")) && q.text(QStringLiteral("UUIDSUSTITUYE")).isEmpty());
    EXPECT_EQ(q.text(QStringLiteral("QUE")), QStringLiteral("A"));
    EXPECT_EQ(q.text(QStringLiteral("CODIGOCANCELACION")), QStringLiteral("201"));
    EXPECT_FALSE(q.next());

    // Opened again, the stored request shows and a cancelled document takes
    // no new request.
    w = abre();
    EXPECT_EQ(w->cmdEnviarCancelacion()->text(), QStringLiteral("Cancelada"));
    EXPECT_EQ(w->cmbMotivoCancelacion()->currentIndex(), 1);
    const int enviados = m_pac.recibidos().size();
    w->cmdEnviarCancelacion_Click();
    EXPECT_EQ(rec.box.texts().constLast(), QStringLiteral("El Documento ya ha sido Cancelado."));
    EXPECT_EQ(m_pac.recibidos().size(), enviados);
    delete w.data();
}

// An acknowledgement that cannot be filed is told in place of the PAC's
// word, and its code stays stored; an account never set is no box.
TEST_F(Cancelacion, VentanaDiceElAcuseQueNoSeGuardoYLaCuentaFaltanteNoEsCaja)
{
    using Kind = ui::RecordingMessageBox::Kind;
    estado(QString());
    m_pac.responde(FakeAtebCancelacion::Modo::Acuse, QStringLiteral("201"));
    m_sat.cambia(m_uuid, {QStringLiteral("Vigente"), QStringLiteral("En proceso"), {}});
    ASSERT_TRUE(QDir().mkpath(archivoAcuse())); // a folder where the file should go
    struct Quita {
        QString ruta;
        ~Quita() { QDir(ruta).removeRecursively(); }
    } quita{archivoAcuse()};
    {
        ui::ScopedRecordingMessages rec;
        enviaConMotivo02();
        const QStringList textos = rec.box.texts();
        EXPECT_FALSE(textos.contains(QStringLiteral("El Documento Electronico ha sido Cancelalado"))) << textos.join(u'\n').toStdString();
        const auto falla = std::find_if(rec.box.entries.cbegin(), rec.box.entries.cend(), [](const auto &e) {
            return e.text == QStringLiteral("Fallo la Creacion del Archivo de Acuse de Cancelacion");
        });
        ASSERT_NE(falla, rec.box.entries.cend()) << textos.join(u'\n').toStdString();
        EXPECT_EQ(falla->kind, Kind::Error);
        EXPECT_EQ(dato(QStringLiteral("CODIGOCANCELACION")).toString(), QStringLiteral("211"));
        EXPECT_EQ(dato(QStringLiteral("ACUSECANCELACION")).toString(),
                  QString::fromUtf8(FakeAtebCancelacion::acuse(m_uuid, EmpresaReal::kRfcEmisor, QStringLiteral("201"))));
        EXPECT_EQ(cancelada(), 0);
        // In process is not cancelled: the window's word is the failure's.
        EXPECT_EQ(rec.box.entries.constLast().text, QStringLiteral("No se pudo Cancelar el Documento"));
        EXPECT_EQ(rec.box.entries.constLast().title, QStringLiteral("NUVCFDIR"));
    }

    // A document in process is sent again when the user asks; still in
    // process, the window says it failed.
    {
        ui::ScopedRecordingMessages rec;
        const int enviados = m_pac.recibidos().size();
        CancelacionMotivo motivo(ctx(), aCancelar(), EmpresaReal::kUsuario, EmpresaReal::kEquipo);
        motivo.setConfiguracionSat(m_cfgSat);
        ASSERT_TRUE(motivo.cargar());
        const ResultadoEnvio r = motivo.enviar(QStringLiteral("02"), {});
        EXPECT_TRUE(r.enviado);
        EXPECT_FALSE(r.exito);
        EXPECT_EQ(r.texto, QStringLiteral("No se pudo Cancelar el Documento"));
        EXPECT_EQ(r.titulo, QStringLiteral("NUVCFDIR"));
        EXPECT_EQ(m_pac.recibidos().size(), enviados + 1);
        EXPECT_EQ(dato(QStringLiteral("CODIGOCANCELACION")).toString(), QStringLiteral("211"));
    }

    // A substitute pasted in lower case is stored and sent as it stands.
    {
        estado(QString());
        m_pac.responde(FakeAtebCancelacion::Modo::Acuse, QStringLiteral("203"));
        ui::ScopedRecordingMessages rec;
        QPointer<frmCancelacionMotivoV20> w = new frmCancelacionMotivoV20(
            std::make_unique<CancelacionMotivo>(ctx(), aCancelar(), EmpresaReal::kUsuario, EmpresaReal::kEquipo));
        w->cancelacion().setConfiguracionSat(m_cfgSat);
        w->show();
        w->cmbMotivoCancelacion()->setCurrentIndex(0);
        w->txtUUIDSustituye()->setText(kOtroUuid.toLower());
        w->cmdEnviarCancelacion_Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT UUIDSUSTITUYE FROM CANCELACION WHERE SERIE = ? AND FOLIO = ?"),
                              {m_doc.serie, m_doc.folio})
                      .toString(),
                  kOtroUuid.toLower());
        EXPECT_TRUE(m_pac.recibidos().constLast().solicitud.contains("FolioSustitucion=\"" + kOtroUuid.toLower().toUtf8() + "\""));
        delete w.data();
    }

    // PASSWORDPAC never set: the short text, nothing sent, no box of its own.
    estado(QString());
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE VARSIS SET PASSWORDPAC = NULL")));
    const int enviados = m_pac.recibidos().size();
    const auto r = CancelarMultiPac(ctx(), m_doc.serie, m_doc.folio, QStringLiteral("FACTURAS"), QStringLiteral("02"), {}, m_cfgSat);
    EXPECT_EQ(r.mensaje, QStringLiteral("Debe especificar usuario y contraseña para timbrado"));
    EXPECT_FALSE(AvisoDelPac(r.mensaje).has_value());
    EXPECT_EQ(m_pac.recibidos().size(), enviados);
    // The window's failure says what the PAC lacks and where it is captured.
    EXPECT_EQ(r.causa, kMsgCancelacionSinCuenta.arg(stamping::kPacAteb) + u' ' + stamping::kCorregirCuentaAteb);
    CancelacionMotivo motivo(ctx(), aCancelar(), EmpresaReal::kUsuario, EmpresaReal::kEquipo);
    motivo.setConfiguracionSat(m_cfgSat);
    ASSERT_TRUE(motivo.cargar());
    EXPECT_EQ(motivo.enviar(QStringLiteral("02"), {}).texto, QStringLiteral("No se pudo Cancelar el Documento\n\n") + r.causa);
}

// A PAC that cannot be reached: the failure says why, in the user's words.
TEST_F(Cancelacion, SinComunicacionConElPacLaFallaDiceLaCausa)
{
    estado(QString());
    m_pac.stop();
    ui::ScopedRecordingMessages rec;
    CancelacionMotivo motivo(ctx(), aCancelar(), EmpresaReal::kUsuario, EmpresaReal::kEquipo);
    motivo.setConfiguracionSat(m_cfgSat);
    ASSERT_TRUE(motivo.cargar());
    const ResultadoEnvio r = motivo.enviar(QStringLiteral("02"), {});
    EXPECT_FALSE(r.exito);
    EXPECT_TRUE(r.texto.startsWith(QStringLiteral("No se pudo Cancelar el Documento\n\nNo se pudo comunicar con el PAC ATEB: "
                                                  "el servidor 127.0.0.1:")))
        << r.texto.toStdString();
    EXPECT_TRUE(r.texto.contains(QStringLiteral("no acepta la conexión"))) << r.texto.toStdString();
}

// Each attempt whose answer could not be stored has told it, in the PAC's
// box, before the window's failure; a document without its header row gets
// the failure alone.
TEST_F(Cancelacion, VentanaDiceCadaIntentoNoGuardadoYCallaElDocumentoSinEncabezado)
{
    using Kind = ui::RecordingMessageBox::Kind;
    estado(QString());
    m_sat.cambia(m_uuid, {QStringLiteral("Vigente"), {}, {}});
    const auto esFracaso = [](const ui::RecordingMessageBox::Entry &e) {
        return e.text == QStringLiteral("No se pudo Cancelar el Documento") && e.kind == Kind::Error &&
               e.title == QStringLiteral("NUVCFDIR");
    };
    {
        // A refusal whose whole answer is longer than the acknowledgement
        // column cannot be stored: four attempts, each told.
        const QByteArray codigo(8100, '7');
        m_pac.respondeCodigo(codigo);
        ui::ScopedRecordingMessages rec;
        const qsizetype antes = m_pac.recibidos().size();
        enviaConMotivo02();
        EXPECT_EQ(m_pac.recibidos().size(), antes + 4);
        ASSERT_EQ(rec.box.entries.size(), 5) << rec.box.texts().join(u'\n').left(2000).toStdString();
        for (qsizetype i = 0; i < 4; ++i) {
            EXPECT_EQ(rec.box.entries[i].text, QStringLiteral("Error al Procesar la Cancelacion: Detalles: ") +
                                                   QString::fromLatin1(codigo) + QStringLiteral(" Mensaje: Rechazada"));
            EXPECT_EQ(rec.box.entries[i].kind, Kind::Error);
            EXPECT_EQ(rec.box.entries[i].title, QStringLiteral("NUVFAC"));
        }
        EXPECT_TRUE(esFracaso(rec.box.entries[4]));
        EXPECT_EQ(dato(QStringLiteral("CODIGOCANCELACION")).toString(), QString());
        EXPECT_EQ(dato(QStringLiteral("ACUSECANCELACION")).toString(), QString());
    }
    {
        m_pac.responde(FakeAtebCancelacion::Modo::Acuse, QStringLiteral("201"));
        db::Transaction tx(db());
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET FOLIO = FOLIO + 100000 WHERE SERIE = ? AND FOLIO = ?"),
                              {m_doc.serie, m_doc.folio}));
        ui::ScopedRecordingMessages rec;
        const qsizetype antes = m_pac.recibidos().size();
        enviaConMotivo02();
        EXPECT_EQ(m_pac.recibidos().size(), antes);
        ASSERT_EQ(rec.box.entries.size(), 1) << rec.box.texts().join(u'\n').toStdString();
        EXPECT_TRUE(esFracaso(rec.box.entries[0]));
        // The request is still recorded.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM CANCELACION WHERE SERIE = ? AND FOLIO = ?"),
                              {m_doc.serie, m_doc.folio})
                      .toInt(),
                  1);
    }
}

// The search window's customer boxes are the look-up pair: typed text is
// completed with the list dropped down, Enter fills the other box, and the
// search finds the customer's stamped invoice.
TEST_F(Cancelacion, BusquedaPorClienteConLasCajasDeBusqueda)
{
    shell::sistema().ConexionBD = m_t->openAnother();
    ASSERT_TRUE(shell::sistema().ConexionBD->use(db().currentDatabase()));
    struct Restaura {
        ~Restaura() { shell::sistema().ConexionBD.reset(); }
    } restaura;
    const QString nombre =
        db().scalar(QStringLiteral("SELECT CONTRIBUYENTE FROM CLIENTES WHERE RFC = ?"), {EmpresaReal::kRfcCliente}).toString();
    ASSERT_FALSE(nombre.isEmpty());
    ui::ScopedRecordingMessages rec;
    frmCancelacionV20 w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    QApplication::setActiveWindow(&w);
    QComboBox *caja = w.txtNombreCliente();
    caja->setFocus();
    // Typed into the box with the focus, as the user types.
    test::Teclea(&w, nombre.left(4).toLower());
    EXPECT_TRUE(forms::ListaAbierta(caja));
    EXPECT_EQ(caja->currentText(), nombre);
    test::Tecla(&w, Qt::Key_Return);
    EXPECT_FALSE(forms::ListaAbierta(caja));
    EXPECT_EQ(w.txtRFC()->currentText(), EmpresaReal::kRfcCliente);
    // Emptied, then leaving the RFC box after typing the RFC fills the name;
    // the RFC box refuses a hyphen.
    w.txtRFC()->setEditText(QString());
    EXPECT_EQ(caja->currentText(), QString());
    w.txtRFC()->setFocus();
    test::Teclea(&w, QStringLiteral("-") + EmpresaReal::kRfcCliente.toLower());
    EXPECT_EQ(w.txtRFC()->currentText(), EmpresaReal::kRfcCliente);
    test::Tecla(&w, Qt::Key_Tab);
    EXPECT_EQ(caja->currentText(), nombre);

    // No type: the list turns pale yellow, and white again once a type searches.
    w.cmdbuscar_Click();
    EXPECT_EQ(forms::fondo(w.cmbDocumento()), forms::kColorAviso);
    ASSERT_EQ(rec.box.texts().value(0),
              QStringLiteral("Seleccione un Tipo de Documento para realizar la busqueda del Documento Fiscal."));
    rec.box.clear();
    w.cmbDocumento()->setCurrentText(QStringLiteral("Factura"));
    w.cmdbuscar_Click();
    EXPECT_EQ(forms::fondo(w.cmbDocumento()), forms::kColorNormal);
    bool hallada = false;
    for (int r = 0; r < w.GridDocumentos()->rowCount(); ++r)
        hallada = hallada || (w.GridDocumentos()->item(r, 1)->text() == m_doc.serie &&
                              w.GridDocumentos()->item(r, 2)->text() == QString::number(m_doc.folio));
    EXPECT_TRUE(hallada) << rec.box.texts().join(u'\n').toStdString();

    // A NUL in a box finds nothing, and is no error.
    rec.box.clear();
    caja->lineEdit()->setText(nombre + QChar(0));
    w.cmdbuscar_Click();
    ASSERT_EQ(w.GridDocumentos()->rowCount(), 1);
    EXPECT_FALSE(w.GridDocumentos()->item(0, 1));
    EXPECT_TRUE(rec.box.texts().isEmpty()) << rec.box.texts().join(u'\n').toStdString();
}

TEST(ReceptorCancelacion, LasRespuestasDelPacQuedanEnSusTablas)
{
    NUV_TEST_DATABASE(t);
    test::InstalacionTemporal instalacion;
    QString error;
    ASSERT_TRUE(test::CreaBaseEmpresa(t->db(), &error)) << error.toStdString();
    db::Db &db = t->db();
    const QString u1 = QStringLiteral("11111111-2222-3333-4444-555555555555");
    const QString u2 = kOtroUuid;

    // The receiver services always go to DFacture; this one answers as its
    // client would.
    struct DFacture : stamping::ClienteCancelacion {
        QString nombre() const override { return stamping::kPacDFacture; }
        stamping::ResultadoCancelacion cancelar(const stamping::SolicitudCancelacion &) override { return {}; }
        stamping::ResultadoReceptor consultarPendientes(const QString &) override
        {
            stamping::ResultadoReceptor r;
            r.respondio = true;
            r.pendientes = {{QStringLiteral("11111111-2222-3333-4444-555555555555"), QStringLiteral("1100")},
                            {kOtroUuid, QStringLiteral("1100")}};
            return r;
        }
        stamping::ResultadoReceptor aceptarRechazar(const QString &, const QString &uuid, const QString &respuesta) override
        {
            stamping::ResultadoReceptor r;
            r.respondio = true;
            r.codigo = QStringLiteral("1000");
            r.resultados = {{uuid, r.codigo, stamping::StatusRespuestaAceptada(respuesta != QLatin1String("Rechazo"))}};
            return r;
        }
        stamping::ResultadoReceptor consultarRelacionados(const QString &, const QString &uuid) override
        {
            stamping::ResultadoReceptor r;
            r.respondio = true;
            r.codigo = uuid == kOtroUuid ? QStringLiteral("2001") : QStringLiteral("2000");
            if (r.codigo == QLatin1String("2000"))
                r.relacionados = {{QStringLiteral("A"), QStringLiteral("EKU9003173C9"), QStringLiteral("HIJO")},
                                  {QStringLiteral("B"), QStringLiteral("URE180429TM6"), QStringLiteral("PADRE")},
                                  {QStringLiteral("C"), QStringLiteral("URE180429TM6"), QStringLiteral("PADRE")}};
            return r;
        }
    };
    stamping::RegistrarClienteCancelacion(stamping::kPacDFacture, [](const stamping::ContextoPac &) { return std::make_unique<DFacture>(); });
    stamping::ContextoPac ctx;
    ctx.db = &db;

    ASSERT_TRUE(ConsultarPendientesMultiPac(ctx, EmpresaReal::kRfcEmisor));
    ASSERT_TRUE(ConsultarPendientesMultiPac(ctx, EmpresaReal::kRfcEmisor));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM PPENDIENTES WHERE RESPUESTA = '1100' AND STATUS = 'Pendientes'")).toInt(), 2);
    ASSERT_TRUE(AceptarRechazarMultiPac(ctx, EmpresaReal::kRfcEmisor, u1, QStringLiteral("Rechazo")));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT UUID FROM PPENDIENTES")).toString(), u2);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT STATUS FROM ARECHAZO WHERE UUID = ? AND RESPUESTA = '1000'"), {u1}).toString(),
              QStringLiteral("Rechazo"));

    ASSERT_TRUE(ConsultarRelacionadosMultiPac(ctx, EmpresaReal::kRfcEmisor, u1));
    QStringList filas;
    db::Query q = db.query(QStringLiteral("SELECT UUIDREL, TIPORELACIONADO, RELACIONADOS FROM CRELACIONADO ORDER BY UUIDREL"));
    while (q.next())
        filas << q.text(QStringLiteral("UUIDREL")) + q.text(QStringLiteral("TIPORELACIONADO")) + q.text(QStringLiteral("RELACIONADOS"));
    EXPECT_EQ(filas, (QStringList{QStringLiteral("AHIJO2000"), QStringLiteral("BPADRE2000"), QStringLiteral("CPADRE2000")}));
    // Nothing related: the last list stays, and nothing is found.
    EXPECT_FALSE(ConsultarRelacionadosMultiPac(ctx, EmpresaReal::kRfcEmisor, u2));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CRELACIONADO")).toInt(), 3);
    // An answer that cannot be stored changes nothing and says nothing.
    ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE ARECHAZO")));
    QString mensaje = QStringLiteral("antes");
    EXPECT_FALSE(AceptarRechazarMultiPac(ctx, EmpresaReal::kRfcEmisor, u2, QStringLiteral("Aceptacion"), &mensaje));
    EXPECT_TRUE(mensaje.isEmpty()) << mensaje.toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT UUID FROM PPENDIENTES")).toString(), u2);
    stamping::RegistrarClienteCancelacion(stamping::kPacDFacture, {});
}

// The receiver's console against the DFacture fake: the pending requests
// come in, each ticked one is answered in the words the service documents
// (the UUID in <aceptacion> or <rechazo>, with the branch's certificate and
// key), and each request's own result is kept.
TEST(ConsolaReceptor, AceptaYRechazaComoLoPideDFactureYGuardaCadaResultado)
{
    std::unique_ptr<test::TestDatabase> t;
    test::EmpresaTimbrado emp;
    const test::Preparacion p = test::PrepararEmpresa(t, emp);
    if (!p.omitir.isEmpty())
        GTEST_SKIP() << p.omitir.toStdString();
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    test::FakeDFacture pac;
    ASSERT_TRUE(pac.start());
    QString e;
    ASSERT_TRUE(emp.apuntaA(pac, &e)) << e.toStdString();
    stamping::RegistrarClienteCancelacion(stamping::kPacDFacture, &stamping::CrearClienteCancelacionDFacture);
    db::Db &db = emp.db();
    const QString serie = db.scalar(QStringLiteral("SELECT SERIEFACTURA FROM SUCURSALES ORDER BY SUCURSAL")).toString().trimmed();
    ASSERT_FALSE(serie.isEmpty());
    const auto cred = emp.empresa().registro().credenciales(serie);
    ASSERT_TRUE(cred);
    const QString u1 = QStringLiteral("11111111-2222-3333-4444-555555555555");
    const QString u2 = kOtroUuid;
    pac.setResultado(QStringLiteral("ConsultarPendientesCFDI"),
                     "<a:codigo>1100</a:codigo><a:mensaje>Consulta exitosa</a:mensaje><a:uuids>" + u1.toUtf8() +
                         "</a:uuids><a:uuids></a:uuids><a:uuids>" + u2.toUtf8() + "</a:uuids>");
    auto resultado = [&](const QString &uuid, const char *codigo) {
        pac.setResultado(QStringLiteral("AceptacionRechazoCFDI"),
                         QByteArray("<a:ListaResultado><a:codigo>") + codigo + "</a:codigo><a:respuesta>Respuesta</a:respuesta><a:uuid>" +
                             uuid.toUtf8() + "</a:uuid></a:ListaResultado><a:codigo>1000</a:codigo><a:mensaje>Ok</a:mensaje>");
    };

    ui::ScopedRecordingMessages rec;
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO PPENDIENTES (UUID, RESPUESTA, STATUS) VALUES (?, '', 'Pendientes')"), {u1}));
    auto *w = new frmConsultaCancelacion(emp.contexto());
    QPointer<frmConsultaCancelacion> guarda(w);
    w->show();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM PPENDIENTES")).toInt(), 0) << "opening starts an empty list";
    // The empty list shows its first row with an empty box, which a click
    // does not tick while no request is listed; a click on its box ticks a
    // listed request, twice clears it, and one on its status ticks nothing.
    auto clic = [&](int fila, int columna) {
        QTableWidget *g = w->MSFPeticiones();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(fila, columna)).center());
        return g->item(fila, 0)->checkState();
    };
    ASSERT_EQ(w->MSFPeticiones()->rowCount(), 1);
    ASSERT_TRUE(w->MSFPeticiones()->item(0, 0)->data(Qt::CheckStateRole).isValid());
    EXPECT_EQ(clic(0, 0), Qt::Unchecked);
    EXPECT_EQ(w->CmbRfc()->currentText(), EmpresaReal::kRfcEmisor);
    EXPECT_FALSE(w->CmbRSocial()->currentText().isEmpty());
    // Column sizes in twips, 15 to a pixel.
    const std::pair<QTableWidget *, QList<int>> anchos[] = {{w->MSFPeticiones(), {1000, 4100, 2000, 2000}},
                                                            {w->MSFAR(), {3500, 2000, 3600}},
                                                            {w->MSFDR(), {1500, 4100, 1500, 2000}}};
    for (const auto &[g, twips] : anchos)
        for (int c = 0; c < twips.size(); ++c)
            EXPECT_EQ(g->columnWidth(c), twips[c] / 15) << c;

    // The kind sets the medium, the controls and the tab.
    const struct {
        QString kind, medio;
        bool accion, status, uuid, fechas;
        int tab;
    } kinds[] = {{kConsultaRespuestas, kMedioSistema, false, true, true, true, 1},
                 {kConsultaRelacionados, kMedioSat, false, false, true, false, 2},
                 {kConsultaPendientes, kMedioSat, true, false, false, false, 0}};
    for (const auto &k : kinds) {
        QTest::keyClicks(w->TxtUuid(), QStringLiteral("x"));
        w->CmbCon()->setCurrentText(k.kind);
        EXPECT_EQ(w->CmbConPor()->currentText(), k.medio) << k.kind.toStdString();
        EXPECT_EQ(w->frameAccion()->isEnabled(), k.accion) << k.kind.toStdString();
        EXPECT_EQ(w->cmdAceptar()->isEnabled(), k.accion) << k.kind.toStdString();
        EXPECT_EQ(w->cmbStatus()->isEnabled(), k.status) << k.kind.toStdString();
        EXPECT_EQ(w->TxtUuid()->isEnabled(), k.uuid) << k.kind.toStdString();
        EXPECT_EQ(w->TxtUuid()->text().isEmpty(), !k.uuid) << k.kind.toStdString();
        EXPECT_EQ(w->CHKFECHA()->isEnabled(), k.fechas) << k.kind.toStdString();
        EXPECT_EQ(w->dtpfecha()->isEnabled(), k.fechas) << k.kind.toStdString();
        EXPECT_EQ(w->SSTDOCUMENTO()->currentIndex(), k.tab) << k.kind.toStdString();
    }

    w->CmdConsultar_Click();
    ASSERT_EQ(w->MSFPeticiones()->rowCount(), 2);
    EXPECT_EQ(clic(0, 3), Qt::Unchecked);
    EXPECT_EQ(clic(0, 0), Qt::Checked);
    EXPECT_EQ(clic(0, 0), Qt::Unchecked);
    EXPECT_EQ(pac.ultima(QStringLiteral("ConsultarPendientesCFDI")).value(QStringLiteral("rfcReceptor")), EmpresaReal::kRfcEmisor);
    auto fila = [&](const QString &uuid) {
        for (int i = 0; i < w->MSFPeticiones()->rowCount(); ++i)
            if (w->MSFPeticiones()->item(i, 1)->text() == uuid)
                return i;
        return -1;
    };
    auto marca = [&](const QString &uuid) {
        w->MSFPeticiones()->setFocus();
        w->MSFPeticiones()->setCurrentCell(fila(uuid), 0);
        QTest::keyClick(w->MSFPeticiones(), Qt::Key_Space);
    };
    // Without an action nothing goes.
    marca(u1);
    w->cmdAceptar_Click();
    EXPECT_EQ(rec.box.texts().constLast(), QStringLiteral("Debe elegir una accion a realizar Aceptacion o Rechazo."));
    EXPECT_EQ(rec.box.entries.constLast().kind, ui::RecordingMessageBox::Kind::Plain);
    EXPECT_EQ(pac.peticiones(QStringLiteral("AceptacionRechazoCFDI")), 0);

    const QString certificado = crypto::base64Encode(lee(cred->rutaCer));
    const QString llave = crypto::base64Encode(lee(cred->rutaKey));
    struct Paso {
        QString uuid;
        QRadioButton *opcion;
        const char *codigo;
        QString status;
        bool sigue; // still pending afterwards
    };
    const Paso pasos[] = {{u1, w->Opt1(), "1000", QStringLiteral("Aceptación"), false},
                          {u2, w->Opt2(), "1003", QStringLiteral("Sello No Corresponde al RFC Receptor."), false}};
    for (const Paso &x : pasos) {
        SCOPED_TRACE(x.codigo);
        if (x.uuid != u1)
            marca(x.uuid);
        resultado(x.uuid, x.codigo);
        QTest::mouseClick(x.opcion, Qt::LeftButton);
        QTest::mouseClick(w->cmdAceptar(), Qt::LeftButton);
        const auto enviado = pac.ultima(QStringLiteral("AceptacionRechazoCFDI"));
        const bool acepta = x.opcion == w->Opt1();
        EXPECT_EQ(enviado.value(QStringLiteral("aceptacion")), acepta ? x.uuid : QString());
        EXPECT_EQ(enviado.value(QStringLiteral("rechazo")), acepta ? QString() : x.uuid);
        EXPECT_EQ(enviado.value(QStringLiteral("rfc")), EmpresaReal::kRfcEmisor);
        EXPECT_EQ(enviado.value(QStringLiteral("certificado")), certificado);
        EXPECT_EQ(enviado.value(QStringLiteral("llave")), llave);
        EXPECT_EQ(enviado.value(QStringLiteral("password_llave")), cred->password);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT STATUS FROM ARECHAZO WHERE UUID = ? AND RESPUESTA = ?"),
                            {x.uuid, QLatin1String(x.codigo)})
                      .toString(),
                  x.status);
        EXPECT_EQ(fila(x.uuid) >= 0, x.sigue);
        EXPECT_EQ(w->MSFPeticiones()->columnWidth(3), 1800 / 15) << "cleared list";
    }
    EXPECT_EQ(pac.peticiones(QStringLiteral("AceptacionRechazoCFDI")), 2);

    // The answers given, by status.
    w->CmbCon()->setCurrentText(kConsultaRespuestas);
    w->cmbStatus()->setCurrentText(QStringLiteral("Aceptacion"));
    w->CmdConsultar_Click();
    ASSERT_EQ(w->MSFAR()->rowCount(), 1);
    EXPECT_EQ(w->MSFAR()->item(0, 0)->text(), u1);

    // Answering lists its answers after those already shown; the answers
    // after that start again from the first row.
    w->CmbCon()->setCurrentText(kConsultaPendientes);
    w->CmdConsultar_Click();
    const int respuestasU2 = [&] {
        marca(u2);
        resultado(u2, "1003");
        QTest::mouseClick(w->Opt2(), Qt::LeftButton);
        QTest::mouseClick(w->cmdAceptar(), Qt::LeftButton);
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ARECHAZO WHERE UUID = ?"), {u2}).toInt();
    }();
    ASSERT_GE(respuestasU2, 1);
    ASSERT_EQ(w->MSFAR()->rowCount(), 1 + respuestasU2);
    EXPECT_EQ(w->MSFAR()->item(0, 0)->text(), u1);
    EXPECT_EQ(w->MSFAR()->item(1, 0)->text(), u2);
    // Every answer takes its request off the list: it comes back with the next query.
    EXPECT_LT(fila(u2), 0);
    w->CmdConsultar_Click();
    marca(u2);
    resultado(u2, "1003");
    QTest::mouseClick(w->cmdAceptar(), Qt::LeftButton);
    const int ahora = db.scalar(QStringLiteral("SELECT COUNT(*) FROM ARECHAZO WHERE UUID = ?"), {u2}).toInt();
    ASSERT_EQ(w->MSFAR()->rowCount(), ahora);
    EXPECT_EQ(w->MSFAR()->item(0, 0)->text(), u2);

    // No RFC chosen: nothing is asked and nothing is said.
    const int consultas = pac.peticiones(QStringLiteral("ConsultarPendientesCFDI"));
    const qsizetype avisos = rec.box.texts().size();
    w->CmbRfc()->setCurrentIndex(-1);
    w->CmdConsultar_Click();
    EXPECT_EQ(pac.peticiones(QStringLiteral("ConsultarPendientesCFDI")), consultas);
    EXPECT_EQ(rec.box.texts().size(), avisos) << rec.box.texts().join(u'\n').toStdString();
    delete guarda.data();
    stamping::RegistrarClienteCancelacion(stamping::kPacDFacture, {});
}

// The Ateb client signs the receiver's answer for the SAT with the branch's
// certificate, in the SAT's words, and sends it to its receiver service.
TEST_F(Cancelacion, AtebFirmaLaAceptacionYLaEnviaConLasPalabrasDelSat)
{
    const auto ajustes = settings::Store::open();
    ASSERT_TRUE(ajustes->setValue(kAjusteRfcPacReceptor, QStringLiteral("SAT970701NN3")));
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO PPENDIENTES (UUID, RESPUESTA, STATUS, FECHA) VALUES (?, '', 'Pendientes', ?)"),
                          {kOtroUuid, QDateTime(QDate(2025, 3, 4), QTime(10, 0))}));
    m_pac.responde(FakeAtebCancelacion::Modo::Acuse, QStringLiteral("1000"));
    auto cliente = CrearClienteCancelacionAteb(ctx());
    for (const QString &respuesta : {QStringLiteral("Aceptación"), QStringLiteral("Rechazo")}) {
        SCOPED_TRACE(respuesta.toStdString());
        const stamping::ResultadoReceptor r = cliente->aceptarRechazar(EmpresaReal::kRfcEmisor, kOtroUuid, respuesta);
        ASSERT_TRUE(r.respondio) << r.mensaje.toStdString();
        ASSERT_EQ(r.resultados.size(), 1);
        EXPECT_EQ(r.resultados.first().status, respuesta);
        EXPECT_EQ(r.mensaje, QStringLiteral("Respuesta Enviada Exitosamente"));
        const FakeAtebCancelacion::Recibido ultimo = m_pac.recibidos().constLast();
        EXPECT_EQ(ultimo.operacion, QStringLiteral("AceptacionRechazo"));
        EXPECT_EQ(ultimo.soapAction, FakeAtebCancelacion::kEspacioNombres + QStringLiteral("/AceptacionRechazo"));
        const QByteArray esperado = respuesta == QLatin1String("Rechazo") ? "Rechazo" : "Aceptacion";
        EXPECT_TRUE(ultimo.solicitud.contains("<Respuesta>" + esperado + "</Respuesta>")) << ultimo.solicitud.toStdString();
        EXPECT_TRUE(ultimo.solicitud.contains("<UUID>" + kOtroUuid.toUtf8() + "</UUID>"));
        EXPECT_TRUE(ultimo.solicitud.contains("RfcPacEnviaSolicitud=\"SAT970701NN3\""));
        EXPECT_TRUE(ultimo.solicitud.contains("RfcReceptor=\"" + EmpresaReal::kRfcEmisor.toUtf8() + "\""));
        QString e;
        EXPECT_TRUE(xml::verifyEnveloped(xml::Document::parse(ultimo.solicitud), &e)) << e.toStdString();
    }
    // Nothing but the SAT's two answers is signed.
    const int antes = m_pac.recibidos().size();
    EXPECT_FALSE(cliente->aceptarRechazar(EmpresaReal::kRfcEmisor, kOtroUuid, QStringLiteral("Quizá")).respondio);
    EXPECT_EQ(m_pac.recibidos().size(), antes);
    // No request file stays behind.
    EXPECT_TRUE(QDir(m_emp.empresa().salida()).entryList({QStringLiteral("ARecAR*")}).isEmpty());

    // Through the receiver's dispatch, the answer is kept and the SAT's
    // acknowledgement filed in the branch's invoice folder.
    stamping::RegistrarClienteCancelacion(stamping::kPacDFacture, &CrearClienteCancelacionAteb);
    QString mensaje;
    EXPECT_TRUE(AceptarRechazarMultiPac(ctx(), EmpresaReal::kRfcEmisor, kOtroUuid, QStringLiteral("Rechazo"), &mensaje))
        << mensaje.toStdString();
    stamping::RegistrarClienteCancelacion(stamping::kPacDFacture, {});
    EXPECT_EQ(mensaje, QStringLiteral("Respuesta Enviada Exitosamente"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT STATUS FROM ARECHAZO WHERE UUID = ? AND RESPUESTA = '1000'"), {kOtroUuid}).toString(),
              QStringLiteral("Rechazo"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM PPENDIENTES")).toInt(), 0);
    const QByteArray archivo = lee(m_emp.empresa().salida() + QStringLiteral("ARecAcuse") + kOtroUuid + QStringLiteral(".xml"));
    EXPECT_TRUE(archivo.contains("<Acuse")) << archivo.toStdString();
    EXPECT_FALSE(archivo.contains('\n'));
}

// Ateb's receiver services read an answer without its elements as empty
// text: the pending query finds nothing pending and says so, the related
// query finds nothing and says nothing.
TEST_F(Cancelacion, AtebLeeVacioLoQueSuRespuestaNoTrae)
{
    const auto ajustes = settings::Store::open();
    ASSERT_TRUE(ajustes->setValue(kAjusteRfcPacReceptor, QStringLiteral("SAT970701NN3")));
    m_pac.responde(FakeAtebCancelacion::Modo::Vacia);
    auto cliente = CrearClienteCancelacionAteb(ctx());
    const stamping::ResultadoReceptor pendientes = cliente->consultarPendientes(EmpresaReal::kRfcEmisor);
    EXPECT_TRUE(pendientes.respondio);
    EXPECT_EQ(pendientes.mensaje, QStringLiteral("No se encontraron peticiones pendientes"));
    EXPECT_TRUE(pendientes.pendientes.isEmpty());
    const stamping::ResultadoReceptor relacionados = cliente->consultarRelacionados(EmpresaReal::kRfcEmisor, kOtroUuid);
    EXPECT_TRUE(relacionados.respondio);
    EXPECT_TRUE(relacionados.mensaje.isEmpty()) << relacionados.mensaje.toStdString();
    EXPECT_TRUE(relacionados.relacionados.isEmpty());
}

// Ateb's acknowledgements of the receiver's queries are filed as received,
// only their line feeds removed, an empty one as an empty file; a pending
// answer that lists nothing files nothing, and without a branch invoice series
// the pending list goes under its bare name into the working folder.
TEST_F(Cancelacion, AtebArchivaLosAcusesDelReceptor)
{
    const auto ajustes = settings::Store::open();
    ASSERT_TRUE(ajustes->setValue(kAjusteRfcPacReceptor, QStringLiteral("SAT970701NN3")));
    stamping::RegistrarClienteCancelacion(stamping::kPacDFacture, &CrearClienteCancelacionAteb);
    struct Deja {
        QString carpeta = QDir::currentPath();
        ~Deja()
        {
            QDir::setCurrent(carpeta);
            stamping::RegistrarClienteCancelacion(stamping::kPacDFacture, {});
        }
    } deja;
    const QString salida = m_emp.empresa().salida();
    const QString pendientes = QStringLiteral("PPendAcusePP0.xml");
    const QByteArray acuse = FakeAtebCancelacion::acusePendientes(QStringLiteral("1100"));
    QByteArray archivado = acuse;
    archivado.replace('\n', QByteArray());
    ASSERT_TRUE(archivado.contains('\r'));
    QString mensaje;

    m_pac.responde(FakeAtebCancelacion::Modo::Pendientes, QStringLiteral("1100"));
    ASSERT_TRUE(ConsultarPendientesMultiPac(ctx(), EmpresaReal::kRfcEmisor, &mensaje)) << mensaje.toStdString();
    EXPECT_EQ(lee(salida + pendientes), archivado);

    // Nothing pending: the last list's file stays as it was.
    m_pac.responde(FakeAtebCancelacion::Modo::SinAcuse);
    EXPECT_TRUE(ConsultarPendientesMultiPac(ctx(), EmpresaReal::kRfcEmisor, &mensaje));
    EXPECT_EQ(mensaje, QStringLiteral("No se encontraron peticiones pendientes"));
    EXPECT_EQ(lee(salida + pendientes), archivado);
    // Related documents whose acknowledgement came empty: an empty file.
    EXPECT_FALSE(ConsultarRelacionadosMultiPac(ctx(), EmpresaReal::kRfcEmisor, kOtroUuid, &mensaje));
    const QFileInfo relacionados(salida + QStringLiteral("RelAcuse") + kOtroUuid + QStringLiteral(".xml"));
    EXPECT_TRUE(relacionados.exists());
    EXPECT_EQ(relacionados.size(), 0);

    QTemporaryDir trabajo;
    ASSERT_TRUE(trabajo.isValid());
    ASSERT_TRUE(QDir::setCurrent(trabajo.path()));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE SUCURSALES SET SERIEFACTURA = ''")));
    m_pac.responde(FakeAtebCancelacion::Modo::Pendientes, QStringLiteral("1100"));
    ASSERT_TRUE(ConsultarPendientesMultiPac(ctx(), EmpresaReal::kRfcEmisor, &mensaje)) << mensaje.toStdString();
    EXPECT_EQ(lee(trabajo.filePath(pendientes)), archivado);
    EXPECT_EQ(QDir(trabajo.path()).entryList(QDir::Files), QStringList{pendientes}) << "written under a temporary name";
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM PPENDIENTES")).toInt(), 2);
}

// Ateb answers the receiver's services, with the PAC's RFC set, for the
// length of a test.
struct AtebEnElReceptor {
    bool ok = settings::Store::open()->setValue(kAjusteRfcPacReceptor, QStringLiteral("SAT970701NN3"));
    AtebEnElReceptor() { stamping::RegistrarClienteCancelacion(stamping::kPacDFacture, &CrearClienteCancelacionAteb); }
    ~AtebEnElReceptor() { stamping::RegistrarClienteCancelacion(stamping::kPacDFacture, {}); }
};

// Ateb's refusal code is taken as received, blanks and all; an answer whose
// rows cannot be stored is rolled back without a word, and its acknowledgement is
// filed all the same.
TEST_F(Cancelacion, AtebTomaElCodigoComoLlegaYArchivaAunSinGuardar)
{
    const AtebEnElReceptor ateb;
    ASSERT_TRUE(ateb.ok);
    QString mensaje;
    for (const QByteArray codigo : {QByteArray(" "), QByteArray("\n\t"), QByteArray(" 305 ")}) {
        SCOPED_TRACE(codigo.toStdString());
        m_pac.respondeCodigo(codigo);
        EXPECT_FALSE(ConsultarPendientesMultiPac(ctx(), EmpresaReal::kRfcEmisor, &mensaje));
        EXPECT_EQ(mensaje, QStringLiteral("Error al Procesar la Petición: Detalles: ") + QString::fromUtf8(codigo) +
                               QStringLiteral("\r\n Mensaje: Rechazada"));
    }

    const QString archivo = m_emp.empresa().salida() + QStringLiteral("PPendAcusePP0.xml");
    QFile::remove(archivo);
    // The company's own table moved aside and, in its place, a view of it
    // that takes no writes: the answer's rows cannot be stored.
    ASSERT_TRUE(db().exec(QStringLiteral("ALTER TABLE PPENDIENTES RENAME TO PPENDIENTES_APARTE")));
    ASSERT_TRUE(db().exec(QStringLiteral("CREATE VIEW PPENDIENTES AS SELECT DISTINCT * FROM PPENDIENTES_APARTE")));
    m_pac.responde(FakeAtebCancelacion::Modo::Pendientes, QStringLiteral("1100"));
    EXPECT_FALSE(ConsultarPendientesMultiPac(ctx(), EmpresaReal::kRfcEmisor, &mensaje));
    EXPECT_TRUE(mensaje.isEmpty()) << "no text of a failed store: " << mensaje.toStdString();
    QByteArray archivado = FakeAtebCancelacion::acusePendientes(QStringLiteral("1100"));
    archivado.replace('\n', QByteArray());
    EXPECT_EQ(lee(archivo), archivado);
}

// Ateb's receiver services through the console: the pending list is taken
// as the SAT's acknowledgement lists it (a request listed twice is two rows,
// values keep their blanks), a refused query stores nothing and leaves the
// list and its ticks alone, and an acknowledgement that cannot be filed is
// told in a critical box of its own after what the answer said.
TEST_F(Cancelacion, AtebConsolaTomaElAcuseComoLlega)
{
    using Kind = ui::RecordingMessageBox::Kind;
    const AtebEnElReceptor ateb;
    ASSERT_TRUE(ateb.ok);
    const QByteArray ns = "http://cancelacfd.sat.gob.mx";
    const QString u1 = FakeAtebCancelacion::kPendientes[0];
    const QString u2 = QStringLiteral(" ") + FakeAtebCancelacion::kPendientes[1] + QStringLiteral(" ");
    const QByteArray pendientes = "<AcusePeticionesPendientes xmlns=\"" + ns + "\" CodEstatus=\"1100\"><UUID>" + u1.toUtf8() +
                                  "</UUID><UUID>" + u2.toUtf8() + "</UUID><UUID>" + u1.toUtf8() +
                                  "</UUID></AcusePeticionesPendientes>";
    auto columna = [](QTableWidget *g, int c) {
        QStringList l;
        for (int i = 0; i < g->rowCount(); ++i)
            l << (g->item(i, c) ? g->item(i, c)->text() : QString());
        l.sort();
        return l;
    };
    auto filas = [&](const QString &sql) {
        QStringList l;
        db::Query q = db().query(sql);
        while (q.next()) {
            QStringList valores;
            for (int i = 0; i < q.columnCount(); ++i)
                valores << q.value(i).toString();
            l << valores.join(u'|');
        }
        l.sort();
        return l;
    };

    ui::ScopedRecordingMessages rec;
    auto *w = new frmConsultaCancelacion(ctx());
    QPointer<frmConsultaCancelacion> guarda(w);
    w->CmbCon()->setCurrentText(kConsultaPendientes);
    m_pac.respondeAcuse(pendientes);
    w->CmdConsultar_Click();
    QStringList listadas{u1, u1, u2};
    listadas.sort();
    EXPECT_EQ(columna(w->MSFPeticiones(), 1), listadas);
    EXPECT_EQ(filas(QStringLiteral("SELECT UUID FROM PPENDIENTES WHERE RESPUESTA = '1100' AND STATUS = 'Pendientes'")), listadas);
    EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();

    // A refusal: one request, its critical box, nothing stored, the list and
    // the user's tick as they were.
    w->MSFPeticiones()->item(1, 0)->setCheckState(Qt::Checked);
    m_pac.responde(FakeAtebCancelacion::Modo::Rechazo);
    const qsizetype enviadas = m_pac.recibidos().size();
    QString mensaje;
    EXPECT_FALSE(ConsultarPendientesMultiPac(ctx(), EmpresaReal::kRfcEmisor, &mensaje));
    EXPECT_EQ(m_pac.recibidos().size() - enviadas, 1);
    w->CmdConsultar_Click();
    ASSERT_FALSE(rec.box.entries.isEmpty());
    EXPECT_EQ(rec.box.entries.constLast().kind, Kind::Error);
    EXPECT_EQ(rec.box.entries.constLast().title, QStringLiteral("NUVFAC"));
    EXPECT_TRUE(rec.box.entries.constLast().text.startsWith(
        QStringLiteral("Error al Procesar la Petición: Detalles: 305\r\n Mensaje: La fecha de emisión")))
        << rec.box.entries.constLast().text.toStdString();
    EXPECT_EQ(rec.box.entries.size(), 1);
    EXPECT_EQ(columna(w->MSFPeticiones(), 1), listadas);
    EXPECT_EQ(w->MSFPeticiones()->item(1, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(filas(QStringLiteral("SELECT UUID FROM PPENDIENTES")), listadas);

    // Related documents as received, blanks and all.
    m_pac.respondeAcuse("<ConsultaRelacionados xmlns=\"" + ns + "\" Uuid=\"" + kOtroUuid.toUtf8() +
                        "\"><Resultado>Clave: 2000 Se encontraron UUIDs relacionados</Resultado>"
                        "<UuidsRelacionadosHijos xmlns=\"" + ns + "\"><UuidRelacionado><RfcEmisor> EKU9003173C9</RfcEmisor>"
                        "<RfcReceptor>URE180429TM6</RfcReceptor><Uuid>" + u1.toUtf8() + " </Uuid></UuidRelacionado>"
                        "</UuidsRelacionadosHijos></ConsultaRelacionados>");
    EXPECT_TRUE(ConsultarRelacionadosMultiPac(ctx(), EmpresaReal::kRfcEmisor, kOtroUuid, &mensaje)) << mensaje.toStdString();
    EXPECT_EQ(filas(QStringLiteral("SELECT UUIDREL, RFCEMISOR, TIPORELACIONADO FROM CRELACIONADO")),
              QStringList{u1 + QStringLiteral(" | EKU9003173C9|HIJO")});

    // Files that cannot be written: a folder stands where each goes.
    const QString salida = m_emp.empresa().salida();
    for (const QString &n : {QStringLiteral("PPendAcusePP0.xml"), QStringLiteral("RelAcuse") + kOtroUuid + QStringLiteral(".xml"),
                             QStringLiteral("ARecAcuse") + u1 + QStringLiteral(".xml")}) {
        QFile::remove(salida + n);
        ASSERT_TRUE(QDir().mkpath(salida + n)) << n.toStdString();
    }
    const QString fallo = QStringLiteral("Fallo la Creacion del Archivo de Acuse de Cancelacion");
    const struct {
        const char *caso;
        std::function<void()> accion;
        QList<std::pair<Kind, QString>> cajas;
    } casos[] = {
        {"pending list",
         [&] {
             m_pac.respondeAcuse(pendientes);
             w->CmbCon()->setCurrentText(kConsultaPendientes);
             w->CmdConsultar_Click();
         },
         {{Kind::Error, fallo}}},
        {"nothing related",
         [&] {
             m_pac.respondeAcuse("<ConsultaRelacionados xmlns=\"" + ns + "\"><Resultado>Clave: 2001 No existen</Resultado>"
                                 "</ConsultaRelacionados>");
             w->CmbCon()->setCurrentText(kConsultaRelacionados);
             w->TxtUuid()->setText(kOtroUuid);
             w->CmdConsultar_Click();
         },
         {{Kind::Plain, QStringLiteral("No existen documentos relacionados al Folio Fiscal '") + kOtroUuid + QStringLiteral("'")},
          {Kind::Error, fallo}}},
        {"answer sent",
         [&] {
             m_pac.responde(FakeAtebCancelacion::Modo::Acuse, QStringLiteral("1000"));
             w->CmbCon()->setCurrentText(kConsultaPendientes);
             // One of the two rows of the request listed twice.
             bool marcada = false;
             for (int i = 0; i < w->MSFPeticiones()->rowCount(); ++i) {
                 const bool esta = !marcada && w->MSFPeticiones()->item(i, 1)->text() == u1;
                 w->MSFPeticiones()->item(i, 0)->setCheckState(esta ? Qt::Checked : Qt::Unchecked);
                 marcada = marcada || esta;
             }
             w->Opt2()->setChecked(true);
             w->cmdAceptar_Click();
         },
         {{Kind::Error, fallo}}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        rec.box.clear();
        c.accion();
        QList<std::pair<Kind, QString>> cajas;
        for (const auto &e : rec.box.entries) {
            cajas.append({e.kind, e.text});
            EXPECT_EQ(e.title, ui::productTitle());
        }
        EXPECT_EQ(cajas, c.cajas);
    }
    // The rows of the answers stay stored; the answered request leaves the list.
    EXPECT_EQ(filas(QStringLiteral("SELECT STATUS FROM ARECHAZO")), QStringList{QStringLiteral("Rechazo")});
    EXPECT_EQ(columna(w->MSFPeticiones(), 1), QStringList{u2});
    delete guarda.data();
}

// The cancellation search window: on opening it offers to ask the SAT again
// about the first document in process only; its grid has the designed
// widths, a cancelled row answers with a box without icon, and a search
// without results keeps one empty row.
TEST_F(Cancelacion, BuscadorConsultaLoEnProcesoAlAbrir)
{
    estado(QStringLiteral("211"));
    m_sat.cambia(m_uuid, {QStringLiteral("Cancelado"), {}, {}});
    // A later invoice, also in process: not asked about at opening.
    QString error;
    const auto otra = m_emp.factura(&error);
    ASSERT_TRUE(otra) << error.toStdString();
    ASSERT_TRUE(stamping::TimbrarMultiPac(ctx(), otra->serie, otra->folio).timbrado());
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '214' WHERE SERIE = ? AND FOLIO = ?"),
                          {otra->serie, otra->folio}));
    ASSERT_TRUE(settings::Store::open()->setValue(kAjusteUrlConsultaSat, m_sat.url()));
    auto conexion = m_t->openAnother();
    ASSERT_TRUE(conexion && conexion->use(db().currentDatabase()));
    shell::sistema().ConexionBD = std::move(conexion);
    struct Suelta {
        ~Suelta() { shell::sistema().ConexionBD.reset(); }
    } suelta;

    ui::ScopedRecordingMessages rec;
    rec.box.answers = {true};
    frmCancelacionV20 w;
    w.setContexto(ctx());
    w.show();
    QTest::qWait(50);
    ASSERT_FALSE(rec.box.entries.isEmpty());
    EXPECT_TRUE(rec.box.entries.first().text.startsWith(QStringLiteral("Si tiene Documentos con un Status \"En Proceso De Cancelación\"")));
    EXPECT_EQ(m_sat.expresiones().size(), 1);
    EXPECT_TRUE(m_sat.expresiones().value(0).contains(m_uuid)) << m_sat.expresiones().value(0).toStdString();
    EXPECT_EQ(dato(QStringLiteral("CODIGOCANCELACION")).toString(), QStringLiteral("201"));
    EXPECT_EQ(cancelada(), 1);
    EXPECT_EQ(m_emp.dato(*otra, QStringLiteral("CODIGOCANCELACION")).toString(), QStringLiteral("214"));

    QTableWidget *g = w.GridDocumentos();
    const int anchos[] = {800, 800, 800, 1500, 5000, 3000};
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(g->isColumnHidden(c), c >= 6) << c;
        if (c < 6)
            EXPECT_EQ(g->columnWidth(c), anchos[c] / 15) << c;
    }

    // The search shows what the SAT said; a cancelled row says so without icon.
    w.cmbDocumento()->setCurrentText(QStringLiteral("Factura"));
    w.cmdbuscar_Click();
    ASSERT_EQ(g->rowCount(), 2);
    EXPECT_EQ(g->item(0, 5)->text(), QStringLiteral("Cancelada"));
    rec.box.clear();
    w.GridDocumentos_DblClick(0);
    ASSERT_EQ(rec.box.entries.size(), 1);
    EXPECT_EQ(rec.box.entries[0].text, QStringLiteral("El Documento ya ha sido Cancelado."));
    EXPECT_EQ(rec.box.entries[0].kind, ui::RecordingMessageBox::Kind::Plain);

    // Nothing found: the title says so, one empty row stays, and a double
    // click on it does nothing.
    w.cmbDocumento()->setCurrentText(QStringLiteral("Traslado"));
    rec.box.clear();
    w.cmdbuscar_Click();
    EXPECT_EQ(w.lblTitulo()->text(), QStringLiteral("No se encontró Información del Documento de Traslado"));
    ASSERT_EQ(g->rowCount(), 1);
    for (int c = 0; c < g->columnCount(); ++c)
        EXPECT_TRUE(!g->item(0, c) || g->item(0, c)->text().isEmpty()) << c;
    w.GridDocumentos_DblClick(0);
    EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(m_sat.expresiones().size(), 1);
}

// A document whose stamping answer never came may be a live CFDI at the PAC:
// the search window asks that PAC for it before any internal cancellation,
// and marks nothing cancelled while the doubt stays.
TEST_F(Cancelacion, BuscadorNoCancelaInternamenteLoQueElPacPudoTimbrar)
{
    const auto suelta = conexionDelSistema();
    ASSERT_TRUE(shell::sistema().ConexionBD);
    QString error;
    // Stamped by the PAC, whose answer was lost; and one it never stamped.
    const auto timbrada = m_emp.factura(&error);
    ASSERT_TRUE(timbrada) << error.toStdString();
    m_timbrado.setModo(test::FakeAteb::Modo::Silencio);
    ASSERT_EQ(stamping::TimbrarMultiPac(m_emp.contexto(1500), timbrada->serie, timbrada->folio).estado,
              stamping::EstadoTimbrado::Desconocido);
    const auto sinTimbre = m_emp.factura(&error);
    ASSERT_TRUE(sinTimbre) << error.toStdString();
    m_timbrado.setModo(test::FakeAteb::Modo::Falla500);
    ASSERT_EQ(stamping::TimbrarMultiPac(ctx(), sinTimbre->serie, sinTimbre->folio).estado,
              stamping::EstadoTimbrado::Desconocido);

    ui::ScopedRecordingMessages rec;
    frmCancelacionV20 w;
    w.setContexto(m_emp.contexto(1500));
    w.cmbDocumento()->setCurrentText(QStringLiteral("Factura"));
    auto dobleClic = [&](const test::DocumentoSellado &d) {
        w.cmdbuscar_Click();
        for (int r = 0; r < w.GridDocumentos()->rowCount(); ++r)
            if (w.GridDocumentos()->item(r, 2) && w.GridDocumentos()->item(r, 2)->text() == QString::number(d.folio)) {
                EXPECT_EQ(w.GridDocumentos()->item(r, 5)->text(), QStringLiteral("Sin Timbrar"));
                rec.box.clear();
                w.GridDocumentos_DblClick(r);
                return;
            }
        ADD_FAILURE() << "no listado " << d.folio;
    };
    auto canceladaDe = [&](const test::DocumentoSellado &d) {
        return db().scalar(QStringLiteral("SELECT CANCELADA FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}).toInt();
    };

    // The PAC still silent: the doubt stays, nothing is asked or marked.
    dobleClic(*timbrada);
    ASSERT_EQ(rec.box.entries.size(), 1) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(rec.box.entries[0].kind, ui::RecordingMessageBox::Kind::Warning);
    EXPECT_TRUE(rec.box.entries[0].text.contains(QStringLiteral("pudo quedar timbrado"))) << rec.box.entries[0].text.toStdString();
    EXPECT_EQ(canceladaDe(*timbrada), 0);

    // The PAC answers with its stamp: the document is stamped, and only its
    // cancellation with motive is offered, for the row clicked even when the
    // filter boxes changed since the search.
    m_timbrado.setModo(test::FakeAteb::Modo::Timbrar);
    rec.box.answers = {true};
    w.cmdbuscar_Click();
    int fila = -1;
    for (int r = 0; r < w.GridDocumentos()->rowCount(); ++r)
        if (w.GridDocumentos()->item(r, 2) && w.GridDocumentos()->item(r, 2)->text() == QString::number(timbrada->folio))
            fila = r;
    ASSERT_GE(fila, 0);
    auto *g = w.GridDocumentos();
    const QString sucursal = g->item(fila, 6)->text(), total = g->item(fila, 7)->text(), rfc = g->item(fila, 9)->text();
    ASSERT_FALSE(rfc.isEmpty());
    rec.box.clear();
    w.txtRFC()->setCurrentText(QStringLiteral("XEXX010101000"));
    w.GridDocumentos_DblClick(fila);
    ASSERT_EQ(rec.box.entries.size(), 1) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_TRUE(rec.box.entries[0].text.startsWith(QStringLiteral("¿Esta Seguro de Cancelar el Documento con Serie ")))
        << rec.box.entries[0].text.toStdString();
    EXPECT_FALSE(m_emp.dato(*timbrada, QStringLiteral("UUID")).toString().isEmpty());
    EXPECT_EQ(canceladaDe(*timbrada), 0);
    auto *motivo = w.findChild<frmCancelacionMotivoV20 *>();
    ASSERT_TRUE(motivo);
    const DocumentoACancelar &doc = motivo->cancelacion().documento();
    EXPECT_EQ(doc.folio, timbrada->folio);
    EXPECT_EQ(doc.sucursal, sucursal);
    EXPECT_EQ(doc.total, total);
    EXPECT_EQ(doc.rfcReceptor, rfc);
    EXPECT_EQ(doc.uuid, m_emp.dato(*timbrada, QStringLiteral("UUID")).toString());
    delete motivo;
    w.txtRFC()->setCurrentText(QString());

    // The PAC says it holds none: the internal cancellation goes on as asked.
    // A header whose flag was never written lists as not cancelled.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET CANCELADA = NULL WHERE SERIE = ? AND FOLIO = ?"),
                          {sinTimbre->serie, sinTimbre->folio}));
    rec.box.answers = {true};
    dobleClic(*sinTimbre);
    ASSERT_EQ(rec.box.entries.size(), 1) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_TRUE(rec.box.entries[0].text.startsWith(QStringLiteral("El Documento no cuenta con un Folio Fiscal.")));
    EXPECT_EQ(canceladaDe(*sinTimbre), 1);
    EXPECT_TRUE(m_emp.dato(*sinTimbre, QStringLiteral("UUID")).toString().isEmpty());
}
