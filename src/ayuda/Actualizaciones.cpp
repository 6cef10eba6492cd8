#include "ayuda/Actualizaciones.h"

#include "ayuda/FrmActualizacion.h"
#include "ayuda/Updater.h"
#include "platform/net/SoapClient.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageBox.h"
#include "platform/xml/Dom.h"
#include "platform/xml/Escape.h"
#include "shell/core/CentralDb.h"
#include "shell/core/Sistema.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QVersionNumber>

Q_LOGGING_CATEGORY(lcActualizacion, "nuv.actualizacion")

namespace nuv::ayuda {

namespace {

const QString kSoapEnv = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kSoapEnc = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");

} // namespace

QString VersionEjecutando()
{
    const QVersionNumber v = QVersionNumber::fromString(QStringLiteral(NUV_VERSION_PROGRAMA));
    return QStringLiteral("%1.%2.%3").arg(v.majorVersion()).arg(v.minorVersion()).arg(v.microVersion());
}

ContextoActualizacion ContextoDesdeAjustes()
{
    ContextoActualizacion c;
    c.db = [] { return shell::sistema().db(); };
    c.rfcRegistro = shell::sistema().RFCRegistro;
    c.aplicacion = shell::sistema().NombreProducto;
    c.titulo = shell::sistema().NombreProducto;
    c.version = VersionEjecutando();
    const auto store = settings::Store::open();
    if (store) {
        c.servicio = store->value(ajuste::ServicioActualizacion).trimmed();
        c.servidorDescargas = store->value(ajuste::ServidorDescargas).trimmed();
        c.certificado = store->value(ajuste::CertificadoActualizaciones).trimmed();
        c.carpeta = store->value(ajuste::CarpetaActualizador).trimmed();
    }
    if (c.carpeta.isEmpty())
        c.carpeta = settings::defaultDataFolder() + QStringLiteral("/actualizador");
    // Start-up must not wait long for a service that does not answer.
    c.http.connectTimeout = std::chrono::seconds(10);
    c.http.totalTimeout = std::chrono::seconds(30);
    return c;
}

QByteArray SolicitudActualizacion(const QString& servicio, const QString& aplicacion, const QString& rfc)
{
    QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                               "<SOAP-ENV:Envelope SOAP-ENV:encodingStyle=\"%1\" xmlns:SOAP-ENV=\"%2\" xmlns:ns1=\"%3\" "
                               "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:SOAP-ENC=\"%1\">")
                    .arg(kSoapEnc, kSoapEnv, xml::escapeAttribute(servicio));
    s += QStringLiteral("<SOAP-ENV:Body>  <ConsultaActualizacion>     <Aplicacion>") + xml::escapeText(aplicacion)
        + QStringLiteral("</Aplicacion>     <Rfc>") + xml::escapeText(rfc)
        + QStringLiteral("</Rfc>  </ConsultaActualizacion></SOAP-ENV:Body></SOAP-ENV:Envelope>");
    return s.toUtf8();
}

std::optional<QString> LeerRespuestaActualizacion(const QByteArray& respuesta)
{
    const xml::Document doc = xml::Document::parse(respuesta);
    if (doc.isNull() || net::parseSoapFault(respuesta))
        return std::nullopt;
    const xml::Node resp = doc.selectNode(
        QStringLiteral("/s:Envelope/s:Body/*[local-name()='ConsultaActualizacionResponse']/*[local-name()='Resp']"),
        {{QStringLiteral("s"), kSoapEnv}});
    if (resp.isNull())
        return std::nullopt;
    const QString texto = resp.text().trimmed();
    if (texto.isEmpty())
        return std::nullopt;
    return texto;
}

std::optional<QString> ConsultarActualizacion(const ContextoActualizacion& ctx, const QString& rfc)
{
    if (ctx.servicio.isEmpty())
        return std::nullopt;
    const net::SoapResult r =
        net::postSoap(ctx.servicio + QStringLiteral("?wsdl"), ctx.servicio + QStringLiteral("#ConsultaActualizacion"),
                      SolicitudActualizacion(ctx.servicio, ctx.aplicacion, rfc), ctx.http);
    if (r.httpStatus != 200 || r.error != net::NetError::Ok) {
        qCInfo(lcActualizacion) << "update service gave no answer:" << r.httpStatus << r.errorText;
        return std::nullopt;
    }
    return LeerRespuestaActualizacion(r.body);
}

std::optional<DatosActualizacion> GuardarActualizacion(db::Db& db, const QString& respuesta, const QString& version)
{
    DatosActualizacion d;
    const QString tabla = db.centralTable(shell::kTablaDatosActualizacion);
    if (respuesta == QLatin1String("NULL")) {
        if (!db.exec(QStringLiteral("UPDATE ") + tabla
                     + QStringLiteral(" SET ACTUALIZACION_DISPONIBLE = -1, VERSION_ACTUALIZACION = '', "
                                      "DESCRIPCION_ACTUALIZACION = '', URL_ACTUALIZACION = ''")))
            return std::nullopt;
        return d;
    }
    const QStringList campos = respuesta.split(QLatin1Char('|'));
    auto campo = [&](int i) { return i < campos.size() ? campos.at(i) : QString(); };
    const QString anunciada = campo(3).trimmed();
    // Texts, not numbers: any other version, an older one too, is an update.
    if (anunciada == version)
        return d;
    // The column holds 20 characters; what is compared is what is kept.
    const QString guardada = anunciada.left(20);

    db::Transaction t(db, true);
    if (!t.ok())
        return std::nullopt;
    db::Query q = db.query(QStringLiteral("SELECT ACTUALIZACION_DISPONIBLE, VERSION_ACTUALIZACION FROM ") + tabla
                           + db.dialect().forUpdate());
    if (!q.ok() || !q.next())
        return std::nullopt;
    const bool sinPendiente = q.isNull(QStringLiteral("ACTUALIZACION_DISPONIBLE"))
        || q.integer(QStringLiteral("ACTUALIZACION_DISPONIBLE")) < 0;
    d.ActualizacionDisponible = static_cast<int>(q.integer(QStringLiteral("ACTUALIZACION_DISPONIBLE")));
    // A new announcement starts the postponements again.
    if (sinPendiente || q.text(QStringLiteral("VERSION_ACTUALIZACION")) != guardada)
        d.ActualizacionDisponible = 5;
    q = db::Query();
    d.VersionActualizacion = anunciada;
    d.DescripcionActualizacion = campo(4);
    d.URLActualizacion = campo(5);
    if (!db.exec(QStringLiteral("UPDATE ") + tabla
                     + QStringLiteral(" SET ACTUALIZACION_DISPONIBLE = ?, VERSION_ACTUALIZACION = ?, "
                                      "DESCRIPCION_ACTUALIZACION = ?, URL_ACTUALIZACION = ?"),
                 {d.ActualizacionDisponible, guardada, d.DescripcionActualizacion.left(8000), d.URLActualizacion.left(8000)})
        || !t.commit())
        return std::nullopt;
    return d;
}

bool PosponerActualizacion(db::Db& db)
{
    return db.exec(QStringLiteral("UPDATE ") + db.centralTable(shell::kTablaDatosActualizacion)
                   + QStringLiteral(" SET ACTUALIZACION_DISPONIBLE = ACTUALIZACION_DISPONIBLE - 1"));
}

VerificadorActualizaciones::VerificadorActualizaciones(ContextoActualizacion ctx, QObject* parent)
    : QObject(parent), m_ctx(std::move(ctx))
{
}

VerificadorActualizaciones::~VerificadorActualizaciones()
{
    esperar();
}

void VerificadorActualizaciones::esperar()
{
    if (m_hilo.joinable())
        m_hilo.join();
}

bool VerificadorActualizaciones::iniciar()
{
    db::Db* db = m_ctx.db ? m_ctx.db() : nullptr;
    if (!db || m_hilo.joinable())
        return false;
    // At start-up the current database is the central one; the table is made
    // with it, so a database without it is not one of ours yet.
    const std::optional<bool> existe = db->hasTable(shell::kTablaDatosActualizacion);
    if (!existe) {
        ui::messages().error(QStringLiteral("Ha ocurrio un Error al procesar la conexion a la base de datos"),
                             QStringLiteral("NUVFCFDI"));
        return false;
    }
    if (!*existe)
        return false;
    if (!shell::AsegurarFilaDatosActualizacion(*db, m_ctx.rfcRegistro)) {
        qCInfo(lcActualizacion) << "update row not available:" << db->lastError();
        return false;
    }
    db::Query q = db->query(QStringLiteral("SELECT RFC FROM ") + db->centralTable(QStringLiteral("VARSIS")));
    if (!q.ok())
        return false;
    const QString rfc = q.next() ? q.text(QStringLiteral("RFC")) : QString();
    q = db::Query();
    if (m_ctx.servicio.isEmpty())
        return false;

    m_hilo = std::thread([this, rfc] {
        std::optional<QString> respuesta = ConsultarActualizacion(m_ctx, rfc);
        QMetaObject::invokeMethod(
            this,
            [this, respuesta = std::move(respuesta)] {
                std::optional<DatosActualizacion> pendiente;
                db::Db* db = m_ctx.db ? m_ctx.db() : nullptr;
                if (respuesta && db) {
                    const auto d = GuardarActualizacion(*db, *respuesta, m_ctx.version);
                    if (d && d->ActualizacionDisponible >= 0)
                        pendiente = d;
                }
                emit terminado(pendiente);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void VerificarActualizaciones()
{
    ContextoActualizacion ctx = ContextoDesdeAjustes();
    auto* descargas = new DescargaUpdater(ctx, qApp);
    descargas->DescargarUpdater();
    // Start-up waits for the answer, and for the notice when an update is
    // pending, before the company list and the login appear.
    VerificadorActualizaciones v(ctx);
    QEventLoop espera;
    std::optional<DatosActualizacion> pendiente;
    QObject::connect(&v, &VerificadorActualizaciones::terminado, &espera, [&](std::optional<DatosActualizacion> d) {
        pendiente = std::move(d);
        espera.quit();
    });
    if (!v.iniciar())
        return;
    espera.exec();
    if (pendiente) {
        FrmActualizacion aviso(ctx, *pendiente, shell::sistema().VentanaPrincipal);
        aviso.exec();
    }
}

} // namespace nuv::ayuda
