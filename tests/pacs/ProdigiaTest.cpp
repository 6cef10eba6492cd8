// Prodigia stamping through the real dispatcher against the local fake PAC,
// on invoices made the way a user makes them.

#include "PreparaEmpresa.h"
#include "ApoyoTimbrado.h"
#include "Apoyo.h"

#include "pacs/ClienteProdigia.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageBox.h"
#include "stamping/AlmacenTimbre.h"
#include "stamping/Despachador.h"
#include "support/FakeProdigia.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"

#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::stamping;
using test::FakeProdigia;

namespace {

class Prodigia : public ::testing::Test {
protected:
    void SetUp() override
    {
        const test::Preparacion p = test::PrepararEmpresa(m_t, m_emp);
        if (!p.omitir.isEmpty())
            GTEST_SKIP() << p.omitir.toStdString();
        ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
        QString e;
        ASSERT_TRUE(m_pac.start());
        ASSERT_TRUE(m_emp.apuntaAProdigia(m_pac, &e)) << e.toStdString();
        RegistrarClientePac(kPacProdigia, &pacs::CrearClienteProdigia);
    }
    void TearDown() override { RegistrarClientePac(kPacProdigia, {}); }

    test::DocumentoSellado factura()
    {
        QString e;
        auto d = m_emp.factura(&e);
        EXPECT_TRUE(d) << e.toStdString();
        return d.value_or(test::DocumentoSellado{});
    }
    QString uuid(const test::DocumentoSellado &d) { return m_emp.dato(d, QStringLiteral("UUID")).toString(); }

    // The clients tell refusals in boxes of their own.
    ui::ScopedRecordingMessages m_mensajes;
    std::unique_ptr<test::TestDatabase> m_t;
    test::EmpresaTimbrado m_emp;
    FakeProdigia m_pac;
};

TEST_F(Prodigia, CadaRespuestaTerminaEnSuResultadoSinUnSegundoTimbre)
{
    const struct {
        const char *nombre;
        FakeProdigia::Modo modo;
        EstadoTimbrado estado;
        int peticiones; // requests the fake received
        bool aviso;     // the test-mode warning
    } casos[] = {
        {"normal", FakeProdigia::Modo::Timbrar, EstadoTimbrado::Timbrado, 1, false},
        // The answer is lost; the same request again returns that stamp (307).
        {"recupera307", FakeProdigia::Modo::SilencioUnaVez, EstadoTimbrado::Timbrado, 2, false},
        {"rechazo", FakeProdigia::Modo::Rechazar, EstadoTimbrado::Rechazado, 1, false},
        {"rechazoSinMensaje", FakeProdigia::Modo::RechazarSinMensaje, EstadoTimbrado::Rechazado, 1, false},
        // Says neither whether it stamped nor why not: told as a refusal,
        // kept maybe stamped and asked again with the same document.
        {"sinResultado", FakeProdigia::Modo::SinResultado, EstadoTimbrado::Desconocido, 2, false},
        {"retornoNoXml", FakeProdigia::Modo::RetornoNoXml, EstadoTimbrado::Desconocido, 2, false},
        {"silencio", FakeProdigia::Modo::Silencio, EstadoTimbrado::Desconocido, 2, false},
        // Not Prodigia's own answer (a proxy may give it after the stamp):
        // maybe stamped, asked again with the same document.
        {"http500", FakeProdigia::Modo::Falla500, EstadoTimbrado::Desconocido, 2, false},
        // Nothing readable is no refusal: maybe stamped, asked again with the same document.
        {"cuerpoVacio", FakeProdigia::Modo::CuerpoVacio, EstadoTimbrado::Desconocido, 2, false},
        {"pruebas", FakeProdigia::Modo::ModoPruebas, EstadoTimbrado::Timbrado, 1, true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto d = factura();
        m_pac.setModo(c.modo);
        m_pac.clearRequests();
        ui::ScopedRecordingMessages mensajes;
        const ResultadoTimbrado r = TimbrarMultiPac(m_emp.contexto(1500), d.serie, d.folio);
        EXPECT_EQ(r.estado, c.estado) << r.mensaje.toStdString();
        EXPECT_EQ(r.pac, kPacProdigia);
        EXPECT_EQ(m_pac.requests().size(), c.peticiones);
        // The test-mode alert comes in its own box, after the stamp is stored.
        const auto alerta = std::find_if(mensajes.box.entries.cbegin(), mensajes.box.entries.cend(), [](const auto &m) {
            return m.text == pacs::kMsgModoPruebas;
        });
        EXPECT_EQ(alerta != mensajes.box.entries.cend(), c.aviso);
        if (c.aviso) {
            EXPECT_EQ(alerta->title, kTituloModoPruebas);
            EXPECT_EQ(alerta->kind, ui::RecordingMessageBox::Kind::Error);
            EXPECT_EQ(mensajes.box.entries.size(), 1);
        }
        EXPECT_FALSE(r.avisos.contains(pacs::kMsgModoPruebas));
        const FakeProdigia::Peticion p = m_pac.ultima();
        EXPECT_EQ(p.operacion, QStringLiteral("timbrado"));
        EXPECT_EQ(p.contrato, test::EmpresaTimbrado::kContratoProdigia);
        EXPECT_EQ(p.usuario, test::EmpresaTimbrado::kUsuarioProdigia);
        EXPECT_EQ(p.password, test::EmpresaTimbrado::kPasswordProdigia);
        EXPECT_EQ(p.opciones, QStringList{QStringLiteral("REGRESAR_CON_ERROR_307_XML")});
        EXPECT_TRUE(p.cfdi.contains(d.sello.toUtf8()));
        if (r.timbrado()) {
            // The stored UUID is the fake's one stamp of the document.
            EXPECT_EQ(uuid(d), r.uuid);
            EXPECT_TRUE(m_pac.timbreDe(d.sello).contains(r.uuid.toUtf8()));
            EXPECT_TRUE(m_emp.dato(d, QStringLiteral("TIMBRADO")).toString().startsWith(u"<tfd:TimbreFiscalDigital"));
        } else {
            // Nothing written: no text in TIMBRADO, no UUID.
            EXPECT_TRUE(uuid(d).isEmpty());
            EXPECT_TRUE(m_emp.dato(d, QStringLiteral("TIMBRADO")).toString().isEmpty());
        }
        if (c.modo == FakeProdigia::Modo::Rechazar || c.modo == FakeProdigia::Modo::CuerpoVacio) {
            // The client's own box, besides the text the caller shows.
            ASSERT_FALSE(mensajes.box.entries.isEmpty());
            EXPECT_EQ(mensajes.box.entries.first().title, pacs::kTituloErrorTimbrar);
            EXPECT_EQ(mensajes.box.entries.first().kind, ui::RecordingMessageBox::Kind::Warning);
            // Maybe stamped: the caller's text says so around the client's.
            if (c.modo == FakeProdigia::Modo::Rechazar)
                EXPECT_EQ(mensajes.box.entries.first().text, r.mensaje);
            else
                EXPECT_TRUE(r.mensaje.contains(mensajes.box.entries.first().text)) << r.mensaje.toStdString();
        }
        const QString rechazo = QStringLiteral("Error al timbrar\r\nCódigo de respuesta: %1.\r\n Mensaje de respuesta: %2");
        if (c.modo == FakeProdigia::Modo::Rechazar) {
            EXPECT_EQ(r.mensaje, rechazo.arg(FakeProdigia::kCodigoRechazo, FakeProdigia::kMensajeRechazo));
            EXPECT_EQ(r.statusHttp, QStringLiteral("200"));
        }
        if (c.modo == FakeProdigia::Modo::RechazarSinMensaje)
            EXPECT_EQ(r.mensaje, rechazo.arg(FakeProdigia::kCodigoRechazo, QString()));
        if (c.modo == FakeProdigia::Modo::RetornoNoXml) {
            ASSERT_FALSE(mensajes.box.entries.isEmpty());
            EXPECT_TRUE(mensajes.box.entries.first().text.startsWith(pacs::kMsgErrorInesperado));
            EXPECT_EQ(mensajes.box.entries.first().kind, ui::RecordingMessageBox::Kind::Error);
            EXPECT_EQ(mensajes.box.entries.first().title, pacs::kTituloErrorTimbrar);
        }
        if (c.modo == FakeProdigia::Modo::SinResultado) {
            ASSERT_FALSE(mensajes.box.entries.isEmpty());
            EXPECT_EQ(mensajes.box.entries.first().text, rechazo.arg(QString(), FakeProdigia::kMensajeRechazo));
            EXPECT_EQ(mensajes.box.entries.first().kind, ui::RecordingMessageBox::Kind::Warning);
        }
    }
}

TEST_F(Prodigia, ElTimbradoPasaLaRevisionDelSat)
{
    const auto d = factura();
    const ResultadoTimbrado r = TimbrarMultiPac(m_emp.contexto(), d.serie, d.folio);
    ASSERT_TRUE(r.timbrado()) << r.mensaje.toStdString();
    const QByteArray xml = m_emp.dato(d, QStringLiteral("XMLTIMBRADO")).toString().toUtf8();
    ASSERT_FALSE(xml.isEmpty());
    const auto revisado = cfdi40::prueba::revisarConSat(QStringLiteral("prodigia_%1").arg(test::testEngineName()), xml,
                                                        m_emp.dato(d, QStringLiteral("CADENAORIG")).toString());
    EXPECT_EQ(revisado.codigo, 0) << revisado.salida.toStdString();
}

TEST_F(Prodigia, TimbraUnaRetencionSinUnSegundoTimbreYPasaLaRevisionDelSat)
{
    QString e;
    const auto d = m_emp.retencion(&e);
    ASSERT_TRUE(d) << e.toStdString();

    // A refusal without its message is an unexpected answer here (another
    // receipt: that one stays maybe stamped).
    {
        const auto otra = m_emp.retencion(&e);
        ASSERT_TRUE(otra) << e.toStdString();
        ui::ScopedRecordingMessages mensajes;
        m_pac.setModo(FakeProdigia::Modo::RechazarSinMensaje);
        const ResultadoTimbrado r = TimbrarRetencionesMultiPac(m_emp.contexto(), otra->serie, otra->folio);
        EXPECT_FALSE(r.timbrado());
        ASSERT_FALSE(mensajes.box.entries.isEmpty());
        EXPECT_TRUE(mensajes.box.entries.first().text.startsWith(pacs::kMsgErrorInesperado));
        EXPECT_EQ(mensajes.box.entries.first().kind, ui::RecordingMessageBox::Kind::Error);
        EXPECT_EQ(mensajes.box.entries.first().title, pacs::kTituloErrorTimbrar);
        EXPECT_TRUE(uuid(*otra).isEmpty());
        m_pac.clearRequests();
    }

    // A refusal first: nothing written.
    m_pac.setModo(FakeProdigia::Modo::Rechazar);
    const ResultadoTimbrado rechazo = TimbrarRetencionesMultiPac(m_emp.contexto(), d->serie, d->folio);
    EXPECT_EQ(rechazo.estado, EstadoTimbrado::Rechazado);
    EXPECT_TRUE(rechazo.mensaje.contains(FakeProdigia::kMensajeRechazo)) << rechazo.mensaje.toStdString();
    EXPECT_TRUE(uuid(*d).isEmpty());
    EXPECT_TRUE(m_emp.dato(*d, QStringLiteral("TIMBRADO")).toString().isEmpty());

    // The answer is lost once; the same request again returns that stamp (307).
    m_pac.setModo(FakeProdigia::Modo::SilencioUnaVez);
    m_pac.clearRequests();
    const ResultadoTimbrado r = TimbrarRetencionesMultiPac(m_emp.contexto(1500), d->serie, d->folio);
    ASSERT_EQ(r.estado, EstadoTimbrado::Timbrado) << r.mensaje.toStdString();
    EXPECT_EQ(m_pac.requests().size(), 2);
    const FakeProdigia::Peticion p = m_pac.ultima();
    EXPECT_EQ(p.operacion, QStringLiteral("timbradoRet"));
    EXPECT_EQ(p.password, test::EmpresaTimbrado::kPasswordProdigia);
    EXPECT_EQ(p.contrato, test::EmpresaTimbrado::kContratoProdigia);
    EXPECT_EQ(p.opciones, QStringList{QStringLiteral("REGRESAR_CON_ERROR_307_XML")});
    EXPECT_EQ(p.modoPrueba, QStringLiteral("false"));
    EXPECT_TRUE(p.cfdi.contains(d->sello.toUtf8()));
    EXPECT_EQ(uuid(*d), r.uuid);
    EXPECT_TRUE(m_pac.timbreDe(d->sello).contains(r.uuid.toUtf8()));
    EXPECT_TRUE(m_emp.dato(*d, QStringLiteral("TIMBRADO")).toString().startsWith(u"<tfd:TimbreFiscalDigital"));
    EXPECT_FALSE(m_emp.dato(*d, QStringLiteral("IMGCBBPAC")).toByteArray().isEmpty());

    const auto revisado = cfdi40::prueba::revisarConSat(QStringLiteral("prodigia_retencion_%1").arg(test::testEngineName()),
                                                        m_emp.dato(*d, QStringLiteral("XMLTIMBRADO")).toString().toUtf8(),
                                                        m_emp.dato(*d, QStringLiteral("CADENAORIG")).toString());
    EXPECT_EQ(revisado.codigo, 0) << revisado.salida.toStdString();
}

// A document with no stored sealed XML goes to Prodigia empty through the
// dispatcher; the service's refusal decides and leaves it free to stamp.
TEST_F(Prodigia, SinXmlSelladoElDespachadorLoEnviaVacio)
{
    const auto d = factura();
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET XMLSELLADO = NULL WHERE SERIE = ? AND FOLIO = ?"),
                                {d.serie, d.folio}));
    m_pac.clearRequests();
    const ResultadoTimbrado r = TimbrarMultiPac(m_emp.contexto(), d.serie, d.folio);
    EXPECT_EQ(r.estado, EstadoTimbrado::Rechazado) << r.mensaje.toStdString();
    EXPECT_EQ(r.pac, kPacProdigia);
    ASSERT_EQ(m_pac.requests().size(), 1);
    EXPECT_TRUE(m_pac.ultima().cfdi.isEmpty());
    EXPECT_TRUE(uuid(d).isEmpty());
    EXPECT_TRUE(m_emp.dato(d, QStringLiteral("PACPENDIENTE")).toString().trimmed().isEmpty());
}

TEST_F(Prodigia, UnRechazoNoTocaUnTimbreGuardadoYSinDocumentoNiCuentaSeEnviaVacio)
{
    const auto d = factura();
    ASSERT_TRUE(TimbrarMultiPac(m_emp.contexto(), d.serie, d.folio).timbrado());
    const QString antes = uuid(d);
    const QString timbre = m_emp.dato(d, QStringLiteral("TIMBRADO")).toString();

    m_pac.setModo(FakeProdigia::Modo::Rechazar);
    auto cliente = pacs::CrearClienteProdigia(m_emp.contexto());
    SolicitudTimbrado s = m_emp.solicitud(d, m_pac.urlServicio());
    EXPECT_EQ(cliente->timbrar(s).estado, EstadoTimbrado::Rechazado);
    EXPECT_EQ(uuid(d), antes);
    EXPECT_EQ(m_emp.dato(d, QStringLiteral("TIMBRADO")).toString(), timbre);

    // No document, or one that cannot be read, goes empty; the service's
    // answer decides.
    for (const QByteArray &xml : {QByteArray(), QByteArray("<cfdi:Comprobante")}) {
        m_pac.clearRequests();
        s.xmlSellado = xml;
        const ResultadoTimbrado r = cliente->timbrar(s);
        EXPECT_EQ(r.estado, EstadoTimbrado::Rechazado);
        ASSERT_EQ(m_pac.requests().size(), 1);
        EXPECT_TRUE(m_pac.ultima().cfdi.isEmpty());
        EXPECT_EQ(uuid(d), antes);
    }

    // The account goes as stored, blanks and all; without one the request
    // goes with empty fields, and the same.
    s = m_emp.solicitud(d, m_pac.urlServicio());
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE USUARIOSPACS SET USUARIOPAC = ' ' || USUARIOPAC || ' '")));
    m_pac.clearRequests();
    cliente->timbrar(s);
    ASSERT_EQ(m_pac.requests().size(), 1);
    EXPECT_TRUE(m_pac.ultima().usuario.startsWith(u' ') && m_pac.ultima().usuario.endsWith(u' '))
        << m_pac.ultima().usuario.toStdString();
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("DELETE FROM USUARIOSPACS")));
    m_pac.clearRequests();
    EXPECT_EQ(cliente->timbrar(s).estado, EstadoTimbrado::Rechazado);
    ASSERT_EQ(m_pac.requests().size(), 1);
    EXPECT_TRUE(m_pac.ultima().usuario.isEmpty());
    EXPECT_TRUE(m_pac.ultima().contrato.isEmpty());
    EXPECT_TRUE(m_pac.ultima().password.isEmpty());

    // A complement whose schema pair has no root list to join ends the
    // attempt as an unexpected error, before anything is sent.
    ui::ScopedRecordingMessages mensajes;
    m_pac.clearRequests();
    s.xmlSellado = "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
                   "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><cfdi:Complemento>"
                   "<implocal:ImpuestosLocales xmlns:implocal=\"http://www.sat.gob.mx/implocal\" "
                   "xsi:schemaLocation=\"http://www.sat.gob.mx/implocal implocal.xsd\"/></cfdi:Complemento></cfdi:Comprobante>";
    EXPECT_FALSE(cliente->timbrar(s).timbrado());
    EXPECT_TRUE(m_pac.requests().isEmpty());
    ASSERT_EQ(mensajes.box.entries.size(), 1);
    EXPECT_TRUE(mensajes.box.entries[0].text.startsWith(pacs::kMsgErrorInesperado));
    EXPECT_EQ(mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Error);
    EXPECT_EQ(mensajes.box.entries[0].title, pacs::kTituloErrorTimbrar);
}

// Prodigia's recovery is the same document sent again: its refusal of it
// says nothing of the first request, so the document stays pending on it,
// and the stamp it then returns (307) is the document's only one.
TEST_F(Prodigia, UnRechazoDelReenvioNoLiberaElDocumento)
{
    const auto d = factura();
    m_pac.setModo(FakeProdigia::Modo::Silencio);
    ASSERT_EQ(TimbrarMultiPac(m_emp.contexto(1500), d.serie, d.folio).estado, EstadoTimbrado::Desconocido);
    const QByteArray timbre = m_pac.timbreDe(d.sello);
    ASSERT_FALSE(timbre.isEmpty());

    m_pac.setModo(FakeProdigia::Modo::Rechazar);
    ResultadoTimbrado r = TimbrarMultiPac(m_emp.contexto(), d.serie, d.folio);
    EXPECT_EQ(r.estado, EstadoTimbrado::Desconocido) << r.mensaje.toStdString();
    EXPECT_EQ(PacQuizaTimbro(m_emp.db(), d.serie, d.folio), kPacProdigia);
    EXPECT_TRUE(uuid(d).isEmpty());

    m_pac.setModo(FakeProdigia::Modo::Timbrar);
    r = TimbrarMultiPac(m_emp.contexto(), d.serie, d.folio);
    ASSERT_EQ(r.estado, EstadoTimbrado::Timbrado) << r.mensaje.toStdString();
    EXPECT_TRUE(timbre.contains(uuid(d).toUtf8()));
}

TEST_F(Prodigia, ElAjusteDeDireccionManda)
{
    // The PACS row points nowhere; the setting wins.
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE PACS SET URLPOST = 'https://127.0.0.1:1/nada'")));
    const auto ajustes = settings::Store::open();
    ASSERT_TRUE(ajustes->setValue(pacs::kAjusteProdigiaEndpoint, m_pac.urlServicio()));
    const auto d = factura();
    const ResultadoTimbrado r = TimbrarMultiPac(m_emp.contexto(), d.serie, d.folio);
    ajustes->setValue(pacs::kAjusteProdigiaEndpoint, QString());
    EXPECT_TRUE(r.timbrado()) << r.mensaje.toStdString();

    // The installation goes to the production service, whatever an older
    // setting says; a configuration made for the test service uses its test
    // operation.
    EXPECT_EQ(m_pac.ultima().operacion, QStringLiteral("timbrado"));
    ASSERT_TRUE(ajustes->setValue(QStringLiteral("ProdigiaAmbiente"), QStringLiteral("TEST")));
    EXPECT_EQ(pacs::ConfiguracionProdigia::deInstalacion().ambiente, pacs::AmbienteProdigia::Produccion);
    ajustes->setValue(QStringLiteral("ProdigiaAmbiente"), QString());
    pacs::ConfiguracionProdigia prueba;
    prueba.ambiente = pacs::AmbienteProdigia::Prueba;
    pacs::ClienteProdigia cliente(m_emp.contexto(), prueba, [this](QString *e) {
        return pacs::LeerCuentaProdigia(m_emp.db(), test::EmpresaReal::kRfcEmisor, e);
    });
    const auto d2 = factura();
    EXPECT_EQ(cliente.timbrar(m_emp.solicitud(d2, m_pac.urlServicio())).estado, EstadoTimbrado::Timbrado);
    EXPECT_EQ(m_pac.ultima().operacion, QStringLiteral("timbradoPrueba"));
}

} // namespace
