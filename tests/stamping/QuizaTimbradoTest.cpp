// A document a PAC may have stamped never reaches a second PAC: the real
// clients against the local fake PACs at their worst (a PAC without a
// recovery operation that stamps and drops the connection, then refuses it;
// a stamp that arrives while the database cannot store it).

#include "PreparaEmpresa.h"
#include "ApoyoTimbrado.h"
#include "Apoyo.h"

#include "platform/settings/Settings.h"
#include "platform/ui/MessageBox.h"
#include "stamping/AlmacenTimbre.h"
#include "stamping/ClienteAteb.h"
#include "stamping/ClienteDFacture.h"
#include "stamping/Despachador.h"
#include "support/FakeAteb.h"
#include "support/FakeDFacture.h"
#include "support/FakeHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace nuv;
using namespace nuv::stamping;
using test::FakeAteb;
using test::FakeDFacture;

namespace {

// An address where nothing listens: the connection is refused.
struct DireccionCerrada {
    QString url;
    DireccionCerrada()
    {
        test::FakeHttpServer s;
        if (s.start()) {
            url = QStringLiteral("https://127.0.0.1:%1/WSTimbradoSOAP.svc").arg(s.port());
            s.stop();
        }
    }
};

// DFacture first, Ateb second: a dispatch that gave up on DFacture too soon
// would have Ateb stamp the document again.
class QuizaTimbrado : public ::testing::Test {
protected:
    void SetUp() override
    {
        const test::Preparacion p = test::PrepararEmpresa(m_t, m_emp);
        if (!p.omitir.isEmpty())
            GTEST_SKIP() << p.omitir.toStdString();
        ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
        ASSERT_TRUE(m_dfacture.start() && m_ateb.start());
        QString e;
        ASSERT_TRUE(m_emp.apuntaA(m_dfacture, &e)) << e.toStdString();
        ASSERT_TRUE(test::AgregaAtebDespues(db(), m_ateb, &e)) << e.toStdString();
        RegistrarClientePac(kPacDFacture, &CrearClienteDFacture);
        RegistrarClientePac(kPacAteb, &CrearClienteAteb);
    }
    void TearDown() override
    {
        RegistrarClientePac(kPacDFacture, {});
        RegistrarClientePac(kPacAteb, {});
    }

    db::Db &db() { return m_emp.db(); }
    QString dato(const test::DocumentoSellado &d, const char *columna) { return m_emp.dato(d, QLatin1String(columna)).toString(); }
    test::DocumentoSellado factura()
    {
        QString e;
        auto d = m_emp.factura(&e);
        EXPECT_TRUE(d) << e.toStdString();
        return d.value_or(test::DocumentoSellado{});
    }
    // DFacture's address in its PACS row.
    void direccionDFacture(const QString &url)
    {
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE PACS SET URLPOST = ? WHERE PAC = 'DFACTURE'"), {url}));
    }
    // The one stamp DFacture issued for the document, and no other PAC's.
    void unSoloTimbre(const test::DocumentoSellado &d)
    {
        const QStringList uuids = m_dfacture.emitidos().value(d.serie + QString::number(d.folio));
        ASSERT_EQ(uuids.size(), 1);
        EXPECT_EQ(dato(d, "UUID"), uuids.first());
        EXPECT_EQ(m_ateb.peticiones(QStringLiteral("GeneraTimbre")), 0);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT SUM(FOLIOSCONSUMIDOS) FROM NUV_CONSUMOTIMBRADO")).toInt(),
                  m_dfacture.emitidos().size());
        EXPECT_TRUE(PacQuizaTimbro(db(), d.serie, d.folio).isEmpty());
        EXPECT_TRUE(dato(d, "RESPUESTAPAC").isEmpty());
        const auto c = cfdi40::prueba::revisarConSat(QStringLiteral("quiza_timbrado_") + d.serie + QString::number(d.folio) + QLatin1Char('_') +
                                                         test::testEngineName(),
                                                     dato(d, "XMLTIMBRADO").toUtf8(), dato(d, "CADENAORIG"));
        EXPECT_EQ(c.codigo, 0) << c.salida.toStdString();
    }

    std::unique_ptr<test::TestDatabase> m_t;
    test::EmpresaTimbrado m_emp;
    FakeDFacture m_dfacture;
    FakeAteb m_ateb;
};

TEST_F(QuizaTimbrado, SinRecuperacionCortaYRehusaYNuncaPasaAOtroPac)
{
    const auto d = factura();
    // Stamped, and the connection dropped before the answer.
    m_dfacture.setModo(FakeDFacture::Modo::Corta);
    ResultadoTimbrado r = TimbrarMultiPac(m_emp.contexto(), d.serie, d.folio);
    EXPECT_EQ(r.estado, EstadoTimbrado::Desconocido) << r.mensaje.toStdString();
    EXPECT_EQ(PacQuizaTimbro(db(), d.serie, d.folio), kPacDFacture);

    // Then DFacture refuses the connection, dispatch after dispatch.
    DireccionCerrada cerrado;
    direccionDFacture(cerrado.url);
    for (int vez = 0; vez < 2; ++vez) {
        r = TimbrarMultiPac(m_emp.contexto(), d.serie, d.folio);
        EXPECT_EQ(r.estado, EstadoTimbrado::Desconocido) << r.mensaje.toStdString();
        EXPECT_TRUE(r.mensaje.contains(QStringLiteral("pudo quedar timbrado"))) << r.mensaje.toStdString();
        EXPECT_EQ(PacQuizaTimbro(db(), d.serie, d.folio), kPacDFacture);
        EXPECT_EQ(m_ateb.peticiones(QStringLiteral("GeneraTimbre")), 0);
    }

    // Back: DFacture answers the same document with the stamp it holds.
    direccionDFacture(m_dfacture.urlServicio());
    m_dfacture.setModo(FakeDFacture::Modo::Timbrar);
    r = TimbrarMultiPac(m_emp.contexto(), d.serie, d.folio);
    ASSERT_EQ(r.estado, EstadoTimbrado::Timbrado) << r.mensaje.toStdString();
    EXPECT_EQ(r.pac, kPacDFacture);
    unSoloTimbre(d);
}

// A PAC that answers 200 with something that is neither a stamp nor a
// refusal (a web page, an envelope without its result), or a gateway before
// it that lost its answer (502, 504), may hold a stamp all the same: the
// document stays maybe stamped on it, the next Generate goes to it and to no
// other PAC, and the stamp it then gives is the document's only one.
TEST_F(QuizaTimbrado, UnaRespuestaIlegibleNoLiberaElDocumento)
{
    test::FakeHttpServer ilegible;
    ASSERT_TRUE(ilegible.start());
    const test::FakeHttpResponse respuestas[] = {
        test::FakeHttpResponse::xml("<html><body>Servicio no disponible</body></html>"),
        test::FakeHttpResponse::xml("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body/></s:Envelope>"),
        test::FakeHttpResponse::xml("<html><body>Bad Gateway</body></html>", 502),
        test::FakeHttpResponse::xml("<html><body>Gateway Timeout</body></html>", 504),
    };
    for (const test::FakeHttpResponse &respuesta : respuestas) {
        SCOPED_TRACE(respuesta.status);
        SCOPED_TRACE(respuesta.body.toStdString());
        const auto d = factura();
        ilegible.setDefaultResponse(respuesta);
        direccionDFacture(ilegible.url(QStringLiteral("/WSTimbradoSOAP.svc")));
        for (int vez = 1; vez <= 2; ++vez) {
            const int antes = int(ilegible.requests().size());
            const ResultadoTimbrado r = TimbrarMultiPac(m_emp.contexto(), d.serie, d.folio);
            EXPECT_EQ(r.estado, EstadoTimbrado::Desconocido) << r.mensaje.toStdString();
            EXPECT_TRUE(r.mensaje.contains(QStringLiteral("pudo quedar timbrado"))) << r.mensaje.toStdString();
            EXPECT_EQ(PacQuizaTimbro(db(), d.serie, d.folio), kPacDFacture);
            EXPECT_EQ(int(ilegible.requests().size()) - antes, 1);
            EXPECT_EQ(m_ateb.peticiones(QStringLiteral("GeneraTimbre")), 0);
        }
        direccionDFacture(m_dfacture.urlServicio());
        m_dfacture.setModo(FakeDFacture::Modo::Timbrar);
        const ResultadoTimbrado r = TimbrarMultiPac(m_emp.contexto(), d.serie, d.folio);
        ASSERT_EQ(r.estado, EstadoTimbrado::Timbrado) << r.mensaje.toStdString();
        EXPECT_EQ(r.pac, kPacDFacture);
        unSoloTimbre(d);
    }
}

// DFacture stamps and a proxy in front of it answers its own error page
// instead of DFacture's answer: none of these is the PAC's word, so the
// document stays pending on DFacture, Ateb is never asked, and the stamp
// DFacture then gives is the document's only one.
TEST_F(QuizaTimbrado, LaPaginaDeErrorDeUnProxyTrasElTimbreNoLiberaElDocumento)
{
    for (const int status : {408, 429, 500, 503, 520, 521, 522, 523, 524}) {
        SCOPED_TRACE(status);
        const auto d = factura();
        m_dfacture.setProxy(status);
        ResultadoTimbrado r = TimbrarMultiPac(m_emp.contexto(), d.serie, d.folio);
        m_dfacture.setProxy(0);
        EXPECT_EQ(r.estado, EstadoTimbrado::Desconocido) << r.mensaje.toStdString();
        EXPECT_EQ(r.statusHttp, QString::number(status));
        EXPECT_TRUE(r.mensaje.contains(QStringLiteral("pudo quedar timbrado"))) << r.mensaje.toStdString();
        EXPECT_EQ(PacQuizaTimbro(db(), d.serie, d.folio), kPacDFacture);
        EXPECT_EQ(m_dfacture.emitidos().value(d.serie + QString::number(d.folio)).size(), 1);
        EXPECT_EQ(m_ateb.peticiones(QStringLiteral("GeneraTimbre")), 0);
        EXPECT_TRUE(dato(d, "UUID").isEmpty());

        r = TimbrarMultiPac(m_emp.contexto(), d.serie, d.folio);
        ASSERT_EQ(r.estado, EstadoTimbrado::Timbrado) << r.mensaje.toStdString();
        EXPECT_EQ(r.pac, kPacDFacture);
        unSoloTimbre(d);
    }
}

// A document that may hold Ateb's stamp goes back to Ateb first; with no
// account to ask with, a box says so, nothing is sent to any PAC and the
// document stays pending on Ateb.
TEST_F(QuizaTimbrado, LaRecuperacionSinCuentaLoDiceYNoEnviaNada)
{
    const auto d = factura();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET PACPENDIENTE = 'ATEB' WHERE SERIE = ? AND FOLIO = ?"),
                          {d.serie, d.folio}));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE VARSIS SET USUARIOPAC = NULL")));
    ui::ScopedRecordingMessages rec;
    const ResultadoTimbrado r = TimbrarMultiPac(m_emp.contexto(), d.serie, d.folio);
    EXPECT_EQ(r.estado, EstadoTimbrado::Desconocido) << r.mensaje.toStdString();
    EXPECT_EQ(PacQuizaTimbro(db(), d.serie, d.folio), kPacAteb);
    EXPECT_EQ(m_ateb.peticiones(QStringLiteral("GeneraTimbreRec")), 0);
    EXPECT_EQ(m_ateb.peticiones(QStringLiteral("GeneraTimbre")), 0);
    EXPECT_TRUE(m_dfacture.emitidos().value(d.serie + QString::number(d.folio)).isEmpty());
    EXPECT_TRUE(dato(d, "UUID").isEmpty());
    ASSERT_EQ(rec.box.entries.size(), 1) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(rec.box.entries[0].kind, ui::RecordingMessageBox::Kind::Warning);
    EXPECT_EQ(rec.box.entries[0].text, QStringLiteral("Debe especificar usuario y contraseña para timbrado"));
    EXPECT_EQ(rec.box.entries[0].title, QStringLiteral("NUVFAC"));
}

TEST_F(QuizaTimbrado, ElTimbreQueNoSePudoGuardarSeRecuperaDelMismoPac)
{
    // The stamp arrives and the database refuses to store it.
    const bool pg = m_t->isPostgres();
    const QStringList poner =
        pg ? QStringList{QStringLiteral("CREATE FUNCTION NOGUARDAR() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'disco lleno'; "
                                        "END $$ LANGUAGE plpgsql"),
                         QStringLiteral("CREATE TRIGGER NOGUARDAR BEFORE UPDATE OF UUID ON DATOSELECTRONICA FOR EACH ROW "
                                        "EXECUTE FUNCTION NOGUARDAR()")}
           : QStringList{QStringLiteral("CREATE TRIGGER NOGUARDAR BEFORE UPDATE OF UUID ON DATOSELECTRONICA "
                                        "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END")};
    const auto d = factura();
    for (const QString &sql : poner)
        ASSERT_TRUE(db().exec(sql)) << db().lastError().toStdString();
    ResultadoTimbrado r = TimbrarMultiPac(m_emp.contexto(), d.serie, d.folio);
    EXPECT_EQ(r.estado, EstadoTimbrado::Desconocido) << r.mensaje.toStdString();
    EXPECT_TRUE(r.mensaje.contains(kMsgDatosTimbre)) << r.mensaje.toStdString();
    EXPECT_TRUE(dato(d, "UUID").isEmpty());
    EXPECT_EQ(PacQuizaTimbro(db(), d.serie, d.folio), kPacDFacture);
    // The PAC's own text is kept with the document.
    const auto guardado = LeerTimbre(dato(d, "RESPUESTAPAC").toUtf8());
    ASSERT_TRUE(guardado);
    EXPECT_EQ(guardado->uuid, m_dfacture.emitidos().value(d.serie + QString::number(d.folio)).value(0));

    ASSERT_TRUE(db().exec(pg ? QStringLiteral("DROP TRIGGER NOGUARDAR ON DATOSELECTRONICA") : QStringLiteral("DROP TRIGGER NOGUARDAR")));
    r = TimbrarMultiPac(m_emp.contexto(), d.serie, d.folio);
    ASSERT_EQ(r.estado, EstadoTimbrado::Timbrado) << r.mensaje.toStdString();
    EXPECT_EQ(m_dfacture.peticiones(QStringLiteral("TimbrarCFDI33")), 2);
    unSoloTimbre(d);

    // With DFacture unreachable, the kept text alone gives the stamp back.
    const auto otra = factura();
    for (const QString &sql : poner)
        if (!sql.startsWith(QStringLiteral("CREATE FUNCTION")))
            ASSERT_TRUE(db().exec(sql)) << db().lastError().toStdString();
    EXPECT_EQ(TimbrarMultiPac(m_emp.contexto(), otra.serie, otra.folio).estado, EstadoTimbrado::Desconocido);
    ASSERT_TRUE(db().exec(pg ? QStringLiteral("DROP TRIGGER NOGUARDAR ON DATOSELECTRONICA") : QStringLiteral("DROP TRIGGER NOGUARDAR")));
    DireccionCerrada cerrado;
    direccionDFacture(cerrado.url);
    r = TimbrarMultiPac(m_emp.contexto(), otra.serie, otra.folio);
    ASSERT_EQ(r.estado, EstadoTimbrado::Timbrado) << r.mensaje.toStdString();
    unSoloTimbre(otra);
}

// A fresh installation, before its first configuration download: no PAC
// list and no PACS rows. DFacture, the PAC of last resort, stamps at the
// address of its own setting; without one the user is told why.
TEST_F(QuizaTimbrado, DFactureSinConfiguracionDescargadaUsaSuDireccionPropia)
{
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM NUV_MULTIPAC")) && db().exec(QStringLiteral("DELETE FROM PACS")));
    const auto d = factura();
    ResultadoTimbrado r = TimbrarMultiPac(m_emp.contexto(), d.serie, d.folio);
    EXPECT_EQ(r.estado, EstadoTimbrado::NoEnviado);
    EXPECT_TRUE(r.mensaje.contains(kMsgPacSinDireccion.arg(kPacDFacture, d.serie + QString::number(d.folio))))
        << r.mensaje.toStdString();
    EXPECT_EQ(m_dfacture.peticiones(QStringLiteral("TimbrarCFDI33")), 0);

    ASSERT_TRUE(settings::Store::open()->setValue(kAjusteDFactureEndpoint, m_dfacture.urlServicio()));
    r = TimbrarMultiPac(m_emp.contexto(), d.serie, d.folio);
    ASSERT_EQ(r.estado, EstadoTimbrado::Timbrado) << r.mensaje.toStdString();
    // Without a PACS row there is no SOAPAction text: the header goes empty.
    const auto headers = m_dfacture.requests().last().headers;
    const auto accion = std::find_if(headers.begin(), headers.end(),
                                     [](const auto &h) { return h.first.compare("SOAPAction", Qt::CaseInsensitive) == 0; });
    ASSERT_NE(accion, headers.end());
    EXPECT_TRUE(accion->second.isEmpty()) << accion->second.toStdString();
    unSoloTimbre(d);
}

// A test stamp is stored like any other and the user is told.
TEST_F(QuizaTimbrado, UnTimbreDePruebaSeGuardaYSeAvisa)
{
    ui::ScopedRecordingMessages mensajes;
    EXPECT_FALSE(ValidarTimbrePrueba("no es XML"));
    EXPECT_FALSE(ValidarTimbrePrueba("<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
                                     "Leyenda=\"Timbre de Prueba\"/>"));
    const auto d = factura();
    const QString uuid = QStringLiteral("5E2D6AFF-2DD7-43D1-83D3-14C1ACA396D9");
    auto hoja = [](const char *n, const QString &v) { return QByteArray("<a:") + n + ">" + v.toUtf8() + "</a:" + n + ">"; };
    m_dfacture.setResultado(QStringLiteral("TimbrarCFDI33"),
                            "<a:Timbre>" + hoja("FechaTimbrado", QStringLiteral("2025-03-05T12:10:00")) +
                                hoja("Leyenda", kLeyendaTimbrePrueba) + hoja("NoCertificadoSAT", FakeAteb::kCertificadoSat) +
                                hoja("RfcProvCertif", FakeAteb::kRfcProvCertif) + hoja("SelloCFD", d.sello) +
                                hoja("SelloSAT", QStringLiteral("cHJ1ZWJh")) + hoja("UUID", uuid) + "</a:Timbre>" +
                                hoja("codigo", QStringLiteral("100")) + hoja("mensaje", QStringLiteral("Timbrado")));
    const ResultadoTimbrado r = TimbrarMultiPac(m_emp.contexto(), d.serie, d.folio);
    ASSERT_EQ(r.estado, EstadoTimbrado::Timbrado) << r.mensaje.toStdString();
    EXPECT_EQ(dato(d, "UUID"), uuid);
    EXPECT_TRUE(r.avisos.isEmpty());
    ASSERT_EQ(mensajes.box.entries.size(), 1);
    EXPECT_EQ(mensajes.box.entries[0].text, kMsgModoPruebas);
    EXPECT_EQ(mensajes.box.entries[0].title, kTituloModoPruebas);
    EXPECT_EQ(mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Error);
}

} // namespace
