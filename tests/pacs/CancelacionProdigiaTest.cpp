// Prodigia cancellation against the local fake: the request carries the
// motive, the substitute and the series' certificate and key; each answer
// comes back as the code and acknowledgement the PAC sent.

#include "PreparaEmpresa.h"
#include "ApoyoTimbrado.h"

#include "cancelacion/CancelacionMotivo.h"
#include "cancelacion/CancelacionMultiPac.h"
#include "pacs/ClienteProdigia.h"
#include "platform/ui/MessageBox.h"
#include "stamping/Despachador.h"
#include "support/FakeProdigia.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::stamping;
using test::FakeProdigia;

namespace {

using test::lee;

class CancelacionProdigia : public ::testing::Test {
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
        auto d = m_emp.factura(&e);
        ASSERT_TRUE(d) << e.toStdString();
        const ResultadoTimbrado r = TimbrarMultiPac(m_emp.contexto(), d->serie, d->folio);
        ASSERT_TRUE(r.timbrado()) << r.mensaje.toStdString();
        m_s.serie = d->serie;
        m_s.folio = d->folio;
        m_s.tablaDocumento = QStringLiteral("FACTURAS");
        m_s.uuid = r.uuid;
        m_s.rfcEmisor = test::EmpresaReal::kRfcEmisor;
        m_s.rfcReceptor = test::EmpresaReal::kRfcCliente;
        m_s.total = QStringLiteral("1160");
        m_s.motivo = QStringLiteral("02");
        m_s.endpoint = m_pac.urlServicio();
        m_pac.clearRequests();
    }
    void TearDown() override { RegistrarClientePac(kPacProdigia, {}); }

    ResultadoCancelacion cancelar(const SolicitudCancelacion &s)
    {
        return pacs::CrearClienteCancelacionProdigia(m_emp.contexto(1500))->cancelar(s);
    }

    // The clients tell refusals in boxes of their own.
    ui::ScopedRecordingMessages m_mensajes;
    std::unique_ptr<test::TestDatabase> m_t;
    test::EmpresaTimbrado m_emp;
    FakeProdigia m_pac;
    SolicitudCancelacion m_s;
};

TEST_F(CancelacionProdigia, CadaCodigoVuelveComoLoDioElPac)
{
    const struct {
        const char *nombre;
        FakeProdigia::Modo modo;
        QString codigoPac; // empty: statusOk false
        bool respondio;
        QString codigo;
        bool conAcuse;
    } casos[] = {
        {"201", FakeProdigia::Modo::Timbrar, QStringLiteral("201"), true, QStringLiteral("201"), true},
        {"202", FakeProdigia::Modo::Timbrar, QStringLiteral("202"), true, QStringLiteral("202"), true},
        {"205", FakeProdigia::Modo::Timbrar, QStringLiteral("205"), true, QStringLiteral("205"), true},
        {"rechazo", FakeProdigia::Modo::Timbrar, QString(), true, QStringLiteral("301"), false},
        // No answer that can be read: the client's own code.
        {"http500", FakeProdigia::Modo::Falla500, QStringLiteral("201"), true, QStringLiteral("No se pudo cancelar"), false},
        {"vacio", FakeProdigia::Modo::CuerpoVacio, QStringLiteral("201"), true, QStringLiteral("No se pudo cancelar"), false},
        {"silencio", FakeProdigia::Modo::Silencio, QStringLiteral("201"), true, QStringLiteral("No se pudo cancelar"), false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        m_pac.setModo(c.modo);
        m_pac.setCancelacion(c.codigoPac);
        m_mensajes.box.clear();
        const ResultadoCancelacion r = cancelar(m_s);
        EXPECT_EQ(r.respondio, c.respondio) << r.mensaje.toStdString();
        EXPECT_EQ(r.codigo, c.codigo);
        EXPECT_EQ(r.pac, kPacProdigia);
        // Byte-exact, in its own declared encoding.
        EXPECT_EQ(r.acuse, c.conAcuse ? FakeProdigia::acuse(m_s.uuid, c.codigo) : QByteArray());
        if (!c.conAcuse)
            EXPECT_FALSE(r.mensaje.isEmpty());
        if (c.codigoPac.isEmpty())
            EXPECT_TRUE(r.mensaje.startsWith(u"Error al cancelar\r\nCódigo de respuesta: 301.\r\n Mensaje de respuesta: "));
        // A refusal or an unreadable answer gets the client's own box.
        if (c.codigoPac.isEmpty() || c.modo == FakeProdigia::Modo::CuerpoVacio) {
            ASSERT_FALSE(m_mensajes.box.entries.isEmpty());
            EXPECT_EQ(m_mensajes.box.entries.last().title, pacs::kTituloErrorCancelar);
            EXPECT_EQ(m_mensajes.box.entries.last().kind, ui::RecordingMessageBox::Kind::Error);
        }
    }
    // The request: the account, the list with its motive, the series' own
    // certificate, key and password.
    const FakeProdigia::Peticion p = m_pac.ultima();
    EXPECT_EQ(p.operacion, QStringLiteral("cancelar"));
    EXPECT_EQ(p.contrato, test::EmpresaTimbrado::kContratoProdigia);
    EXPECT_EQ(p.rfcEmisor, test::EmpresaReal::kRfcEmisor);
    EXPECT_EQ(p.arregloUUID, m_s.uuid + QStringLiteral("|URE180429TM6|EKU9003173C9|1160.00|02"));
    EXPECT_EQ(p.cert, lee(test::csdEmisor().rutaCer));
    EXPECT_EQ(p.key, lee(test::csdEmisor().rutaKey));
    EXPECT_EQ(p.keyPass, test::csdEmisor().password);
}

// What the document keeps of an answer without an acknowledgement, sent
// from the motive window's model: the code (a refusal's as received) and an
// empty acknowledgement; an answer that breaks off (no statusOk, a return
// that is not XML, a code or an acknowledgement too long to store) stores
// nothing and asks the SAT nothing, though an acknowledgement it brought is
// saved as its file. The client's own box is the only one: the window does
// not tell it again. Every outcome that is stored removes the signed-request
// file another PAC's attempt left; a break-off leaves it.
TEST_F(CancelacionProdigia, SinRespuestaORechazadaGuardaSuCodigoYUnAcuseVacio)
{
    RegistrarClienteCancelacion(kPacProdigia, &pacs::CrearClienteCancelacionProdigia);
    cancelacion::ConfiguracionSat sat;
    sat.url = QStringLiteral("https://127.0.0.1:1/ConsultaCFDIService.svc");
    const QVariant nulo;
    const struct {
        const char *nombre;
        FakeProdigia::Modo modo;
        QString codigoPac; // empty: statusOk false with codigoRechazo
        QString codigoRechazo;
        QVariant guardado;  // null: CODIGOCANCELACION untouched
        QString acuse;
        int cajas;          // the client's boxes
        bool archivo = false; // the acknowledgement file, byte for byte
        QByteArray acusePac = {}; // the acknowledgement's bytes; empty: the fake's own
    } casos[] = {
        {"http500", FakeProdigia::Modo::Falla500, QStringLiteral("201"), {}, QStringLiteral("No se pudo cancelar"), {}, 1},
        {"vacio", FakeProdigia::Modo::CuerpoVacio, QStringLiteral("201"), {}, QStringLiteral("No se pudo cancelar"), {}, 1},
        {"rechazo", FakeProdigia::Modo::Timbrar, QString(), QStringLiteral(" 301 "), QStringLiteral(" 301 "), {}, 1},
        {"rechazoSinCodigo", FakeProdigia::Modo::Timbrar, QString(), QString(), QStringLiteral(""), {}, 1},
        {"rechazoSinMensaje", FakeProdigia::Modo::RechazarSinMensaje, QString(), QStringLiteral("301"), nulo,
         QStringLiteral("antes"), 0},
        {"sinStatusOk", FakeProdigia::Modo::SinResultado, QStringLiteral("201"), {}, nulo, QStringLiteral("antes"), 0},
        {"retornoNoXml", FakeProdigia::Modo::RetornoNoXml, QStringLiteral("201"), {}, nulo, QStringLiteral("antes"), 0},
        // CODIGOCANCELACION holds 20 characters: a longer code is not stored, neither cut.
        {"codigoLargo", FakeProdigia::Modo::Timbrar, QStringLiteral("201-EN-PROCESO-SAT-21"), {}, nulo,
         QStringLiteral("antes"), 0, true},
        {"rechazoCodigoLargo", FakeProdigia::Modo::Timbrar, QString(), QStringLiteral("CFDI40102-RECHAZADO-X"), nulo,
         QStringLiteral("antes"), 0},
        // An acknowledgement that is Base64 but not XML is none: the code
        // kept, the acknowledgement empty, no file (nor on a break-off).
        {"acuseNoXml", FakeProdigia::Modo::Timbrar, QStringLiteral("205"), {}, QStringLiteral("205"), QStringLiteral(""), 0,
         false, QByteArray("Acuse: sin datos")},
        {"codigoLargoAcuseNoXml", FakeProdigia::Modo::Timbrar, QStringLiteral("201-EN-PROCESO-SAT-21"), {}, nulo,
         QStringLiteral("antes"), 0, false, QByteArray("{\"acuse\": null}")},
        // ACUSECANCELACION holds 8,000 characters: a longer acknowledgement
        // is not stored, neither cut, on either engine; its file is written.
        {"acuseLargo", FakeProdigia::Modo::Timbrar, QStringLiteral("201"), {}, nulo, QStringLiteral("antes"), 0, true,
         "<Acuse>" + QByteArray(8000, 'x') + "</Acuse>"},
    };
    const test::DocumentoSellado d{m_s.serie, m_s.folio};
    const QString archivoAcuse = m_emp.empresa().salida() + cancelacion::NombreArchivoAcuse(m_s.serie, m_s.folio);
    const QString solicitud =
        m_emp.empresa().salida() + QStringLiteral("CancelXML") + m_s.serie + QString::number(m_s.folio) + QStringLiteral(".xml");
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        QFile::remove(archivoAcuse);
        {
            QFile f(solicitud);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("<Cancelacion/>") > 0);
        }
        ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = NULL, "
                                                   "ACUSECANCELACION = 'antes' WHERE SERIE = ? AND FOLIO = ?"),
                                    {m_s.serie, m_s.folio}));
        m_pac.setModo(c.modo);
        m_pac.setCancelacion(c.codigoPac, c.codigoRechazo);
        m_pac.setAcuseCancelacion(c.acusePac);
        m_mensajes.box.clear();
        cancelacion::CancelacionMotivo motivo(m_emp.contexto(1500),
                                              {QStringLiteral("1"), m_s.serie, m_s.folio, m_s.total, m_s.uuid,
                                               m_s.tablaDocumento, m_s.rfcReceptor},
                                              QStringLiteral("PRUEBA"), QStringLiteral("EQUIPO"));
        motivo.setConfiguracionSat(sat);
        const cancelacion::ResultadoEnvio r = motivo.enviar(m_s.motivo, {});
        EXPECT_TRUE(r.enviado) << r.texto.toStdString();
        EXPECT_FALSE(r.exito);
        EXPECT_EQ(r.texto, QStringLiteral("No se pudo Cancelar el Documento"));
        EXPECT_FALSE(r.delPac.has_value()) << r.delPac->texto.toStdString();
        const auto cajas = std::count_if(m_mensajes.box.entries.cbegin(), m_mensajes.box.entries.cend(),
                                         [](const auto &b) { return b.title == pacs::kTituloErrorCancelar; });
        EXPECT_EQ(cajas, c.cajas) << m_mensajes.box.texts().join(u'\n').toStdString();
        const QVariant codigo = m_emp.dato(d, QStringLiteral("CODIGOCANCELACION"));
        EXPECT_EQ(codigo.isNull(), c.guardado.isNull());
        EXPECT_EQ(codigo.toString(), c.guardado.toString());
        const QVariant acuse = m_emp.dato(d, QStringLiteral("ACUSECANCELACION"));
        EXPECT_FALSE(acuse.isNull());
        EXPECT_EQ(acuse.toString(), c.acuse);
        EXPECT_EQ(lee(archivoAcuse), !c.archivo           ? QByteArray()
                                     : c.acusePac.isEmpty() ? FakeProdigia::acuse(m_s.uuid, c.codigoPac)
                                                            : c.acusePac);
        EXPECT_EQ(QFile::exists(solicitud), !c.guardado.isValid());
        // An answer that does not parse is told with the parser's code and reason.
        if (c.modo == FakeProdigia::Modo::CuerpoVacio) {
            const auto caja = std::find_if(m_mensajes.box.entries.cbegin(), m_mensajes.box.entries.cend(),
                                           [](const auto &b) { return b.title == pacs::kTituloErrorCancelar; });
            ASSERT_NE(caja, m_mensajes.box.entries.cend());
            EXPECT_EQ(caja->text, QStringLiteral("Ocurrio un error al procesar la respuesta XML del Web Service Error Code: 4 "
                                                 "Razon:  Document is empty"));
        }
        // A broken-off answer asks nothing more: the SAT's query, whose
        // address fails here, would tell a box of its own.
        if (c.cajas == 0 && !c.guardado.isValid()) {
            EXPECT_TRUE(m_mensajes.box.entries.isEmpty()) << m_mensajes.box.texts().join(u'\n').toStdString();
            EXPECT_TRUE(r.cancelacion.mensaje.isEmpty()) << r.cancelacion.mensaje.toStdString();
            EXPECT_TRUE(r.cancelacion.avisos.isEmpty()) << r.cancelacion.avisos.join(u'\n').toStdString();
        }
    }
    m_pac.setAcuseCancelacion({});
    RegistrarClienteCancelacion(kPacProdigia, {});
}

// A series without an output folder, or whose folder carries no separator:
// the acknowledgement file is written in the working folder, byte for byte.
TEST_F(CancelacionProdigia, SinCarpetaDeLaSerieElAcuseVaALaCarpetaDeTrabajo)
{
    RegistrarClienteCancelacion(kPacProdigia, &pacs::CrearClienteCancelacionProdigia);
    // A working folder of this run's own: the other engine's run of this
    // test writes the same file name in its working folder at the same time.
    QTemporaryDir trabajo;
    ASSERT_TRUE(trabajo.isValid());
    const QString anterior = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(trabajo.path()));
    struct Regresa {
        QString ruta;
        ~Regresa() { QDir::setCurrent(ruta); }
    } regresa{anterior};
    cancelacion::ConfiguracionSat sat;
    sat.url = QStringLiteral("https://127.0.0.1:1/ConsultaCFDIService.svc");
    const QString nombre = cancelacion::NombreArchivoAcuse(m_s.serie, m_s.folio);
    m_pac.setCancelacion(QStringLiteral("202"));
    for (const QString &ruta : {QStringLiteral(" "), QStringLiteral("salida")}) {
        SCOPED_TRACE(ruta.toStdString());
        ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE CLAFIEL SET RUTA = ? WHERE SERIE = ?"), {ruta, m_s.serie}));
        QFile::remove(nombre);
        const auto r = cancelacion::CancelarMultiPac(m_emp.contexto(1500), m_s.serie, m_s.folio, m_s.tablaDocumento,
                                                     m_s.motivo, {}, sat);
        EXPECT_TRUE(r.enviada);
        EXPECT_NE(r.mensaje, QStringLiteral("Fallo la Creacion del Archivo de Acuse de Cancelacion"));
        EXPECT_EQ(m_emp.dato({m_s.serie, m_s.folio}, QStringLiteral("CODIGOCANCELACION")).toString(), QStringLiteral("202"));
        EXPECT_EQ(lee(nombre), FakeProdigia::acuse(m_s.uuid, QStringLiteral("202")));
        QFile::remove(nombre);
        ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '' WHERE SERIE = ? "
                                                   "AND FOLIO = ?"),
                                    {m_s.serie, m_s.folio}));
    }
    RegistrarClienteCancelacion(kPacProdigia, {});
}

// Nowhere to send the cancellation is a failed send: told under the
// client's title, stored as not cancelled, nothing sent; and the issuer's
// RFC goes as the company stores it.
TEST_F(CancelacionProdigia, SinDireccionEsUnEnvioFallidoYElRfcVaTalCual)
{
    RegistrarClienteCancelacion(kPacProdigia, &pacs::CrearClienteCancelacionProdigia);
    cancelacion::ConfiguracionSat sat;
    sat.url = QStringLiteral("https://127.0.0.1:1/ConsultaCFDIService.svc");
    const test::DocumentoSellado d{m_s.serie, m_s.folio};
    const QString rfc = test::EmpresaReal::kRfcEmisor + QStringLiteral(" ");
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE VARSIS SET RFC = ?"), {rfc}));
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE PACS SET URLPOSTCAN = NULL WHERE PAC = 'PRODIGIA'")));
    auto r = cancelacion::CancelarMultiPac(m_emp.contexto(1500), m_s.serie, m_s.folio, m_s.tablaDocumento, m_s.motivo, {},
                                           sat);
    EXPECT_FALSE(r.cancelada);
    EXPECT_TRUE(m_pac.requests().isEmpty());
    ASSERT_FALSE(m_mensajes.box.entries.isEmpty());
    const auto &caja = m_mensajes.box.entries.first();
    EXPECT_EQ(caja.text, QStringLiteral("No se pudo Cancelar: El PAC PRODIGIA no tiene configurada la dirección de su "
                                        "servicio de cancelación."));
    EXPECT_EQ(caja.kind, ui::RecordingMessageBox::Kind::Warning);
    EXPECT_EQ(caja.title, pacs::kTituloErrorCancelar);
    EXPECT_EQ(m_emp.dato(d, QStringLiteral("CODIGOCANCELACION")).toString(), QStringLiteral("No se pudo cancelar"));
    EXPECT_EQ(m_emp.dato(d, QStringLiteral("ACUSECANCELACION")).toString(), QString());

    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE PACS SET URLPOSTCAN = ? WHERE PAC = 'PRODIGIA'"), {m_pac.urlServicio()}));
    m_pac.setCancelacion(QStringLiteral("202"));
    r = cancelacion::CancelarMultiPac(m_emp.contexto(1500), m_s.serie, m_s.folio, m_s.tablaDocumento, m_s.motivo, {}, sat);
    EXPECT_TRUE(r.enviada);
    const FakeProdigia::Peticion p = m_pac.ultima();
    EXPECT_EQ(p.rfcEmisor, rfc);
    EXPECT_EQ(p.arregloUUID, m_s.uuid + QStringLiteral("|URE180429TM6|") + rfc + QStringLiteral("|1160.00|02"));
    QFile::remove(m_emp.empresa().salida() + cancelacion::NombreArchivoAcuse(m_s.serie, m_s.folio));
    RegistrarClienteCancelacion(kPacProdigia, {});
}

// A series whose certificate cannot be read sends nothing, stores nothing
// and tells nothing beyond the window's own failure.
TEST_F(CancelacionProdigia, SinCertificadoDeLaSerieNoSeEnviaNiSeDiceNada)
{
    RegistrarClienteCancelacion(kPacProdigia, &pacs::CrearClienteCancelacionProdigia);
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE CLAFIEL SET ARCHIVOCER = 'noexiste.cer' WHERE SERIE = ?"), {m_s.serie}));
    const QVariant antes = m_emp.dato({m_s.serie, m_s.folio}, QStringLiteral("CODIGOCANCELACION"));
    cancelacion::ConfiguracionSat sat;
    sat.url = QStringLiteral("https://127.0.0.1:1/ConsultaCFDIService.svc");
    const auto r = cancelacion::CancelarMultiPac(m_emp.contexto(1500), m_s.serie, m_s.folio, m_s.tablaDocumento,
                                                 m_s.motivo, {}, sat);
    EXPECT_TRUE(r.enviada);
    EXPECT_FALSE(r.cancelada);
    EXPECT_TRUE(r.mensaje.isEmpty()) << r.mensaje.toStdString();
    EXPECT_TRUE(m_pac.requests().isEmpty());
    EXPECT_TRUE(m_mensajes.box.entries.isEmpty()) << m_mensajes.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(m_emp.dato({m_s.serie, m_s.folio}, QStringLiteral("CODIGOCANCELACION")), antes);
    RegistrarClienteCancelacion(kPacProdigia, {});
}

TEST_F(CancelacionProdigia, ElMotivo01LlevaSuSustitutoOSeRechazaSinEnviar)
{
    SolicitudCancelacion s = m_s;
    s.motivo = QStringLiteral("01");
    for (const QString &sustituto : {QString(), m_s.uuid.toLower()}) {
        s.folioSustitucion = sustituto;
        const ResultadoCancelacion r = cancelar(s);
        EXPECT_FALSE(r.respondio);
        EXPECT_FALSE(r.mensaje.isEmpty());
    }
    s.folioSustitucion = m_s.uuid;
    s.uuid.clear();
    EXPECT_FALSE(cancelar(s).respondio);
    EXPECT_TRUE(m_pac.requests().isEmpty());

    s = m_s;
    s.motivo = QStringLiteral("01");
    s.total = QStringLiteral("0.5");
    s.folioSustitucion = QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF");
    EXPECT_TRUE(cancelar(s).respondio);
    EXPECT_EQ(m_pac.ultima().arregloUUID,
              m_s.uuid + QStringLiteral("|URE180429TM6|EKU9003173C9|0.50|01|5FB2822E-396D-4725-8521-CDC4BDD20CCF"));
}

TEST_F(CancelacionProdigia, RetencionesLeenSuTablaDeCodigos)
{
    SolicitudCancelacion s = m_s;
    s.tipo = TipoDocumentoPac::Retenciones;
    for (const auto &[codigo, texto] : {std::pair{QStringLiteral("1201"), QString()},
                                        std::pair{QStringLiteral("1205"), QStringLiteral("UUID No existe")}}) {
        m_pac.setCancelacion(codigo);
        const ResultadoCancelacion r = cancelar(s);
        EXPECT_TRUE(r.respondio);
        EXPECT_EQ(r.codigo, codigo);
        EXPECT_EQ(m_pac.ultima().operacion, QStringLiteral("cancelarRet"));
        EXPECT_EQ(m_pac.ultima().arregloUUID, m_s.uuid + QStringLiteral("|02"));
        if (texto.isEmpty())
            EXPECT_TRUE(r.mensaje.isEmpty());
        else
            EXPECT_EQ(r.mensaje, QStringLiteral("Error al cancelar\r\nCódigo de respuesta: 1205.\r\nMensaje de respuesta: ") + texto);
        EXPECT_FALSE(r.acuse.isEmpty());
    }
    // An acknowledgement that does not load as XML is no acknowledgement,
    // so a 1201 on it does not make the receipt cancelled.
    m_pac.setCancelacion(QStringLiteral("1201"));
    m_pac.setAcuseCancelacion("Cancelada");
    const ResultadoCancelacion r = cancelar(s);
    EXPECT_TRUE(r.respondio);
    EXPECT_EQ(r.codigo, QStringLiteral("1201"));
    EXPECT_TRUE(r.acuse.isEmpty());
    EXPECT_TRUE(r.acuseVacio);
    m_pac.setAcuseCancelacion({});
}

} // namespace
