#include "mantenimiento/ConvenioDFacture.h"

#include "platform/crypto/Encoding.h"
#include "platform/net/SoapClient.h"
#include "platform/xml/Dom.h"
#include "platform/xml/Escape.h"
#include "stamping/ClienteAteb.h"
#include "stamping/ClienteDFacture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace nuv::mantenimiento {

std::optional<CuentaDFacture> CuentaDFactureInstalacion(QString* error)
{
    // The account goes as the settings hold it, empty or not; only a stored
    // password that cannot be opened stops before the request.
    const stamping::ConfiguracionDFacture cfg = stamping::ConfiguracionDFacture::deInstalacion();
    QString password;
    if (!cfg.passwordAlmacenada.isEmpty()) {
        const std::optional<QString> abierta = stamping::AbrirPasswordInstalacion()(cfg.passwordAlmacenada);
        if (!abierta) {
            *error = QStringLiteral("No se pudo leer la contraseña guardada de la cuenta DFacture; vuelva a capturarla.");
            return std::nullopt;
        }
        password = *abierta;
    }
    return CuentaDFacture{cfg.endpoint, cfg.espacioNombres, cfg.usuario, password, {}};
}

QByteArray SobreFirmaManifiesto(const CuentaDFacture& c, const QString& rfc, const QString& nombre,
                                const QString& llaveBase64, const QString& passwordLlave)
{
    auto hoja = [](const char* nombreHoja, const QString& texto) {
        return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(nombreHoja), xml::escapeText(texto));
    };
    const QString sobre =
        QStringLiteral("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><FirmaManifiesto xmlns=\"") +
        xml::escapeAttribute(c.espacioNombres) + QStringLiteral("\">") + hoja("user", c.usuario) + hoja("password", c.password) +
        hoja("rfc", rfc) + hoja("nombre", nombre) + hoja("llave", llaveBase64) + hoja("password_llave", passwordLlave) +
        QStringLiteral("</FirmaManifiesto></s:Body></s:Envelope>");
    return sobre.toUtf8();
}

QString RutaManifiesto(const QString& carpeta, const QString& rfc)
{
    static const QRegularExpression re(QStringLiteral("^[A-Z&Ñ]{3,4}[0-9]{6}[A-Z0-9]{3}$"));
    if (!re.match(rfc).hasMatch())
        return {};
    return QDir(carpeta).filePath(QStringLiteral("ManifiestoDfacture") + rfc + QStringLiteral(".pdf"));
}

bool ProcesarRespuestaManifiesto(const QByteArray& respuesta, const QString& ruta, QString* mensaje)
{
    QString error;
    const xml::Document doc = xml::Document::parse(respuesta, &error);
    if (doc.isNull()) {
        *mensaje = QStringLiteral("Ocurrio un error al procesar la respuesta XML del Web Service Error Code: -1 Razon:  ") + error;
        return false;
    }
    auto falla = [&](const QString& descripcion) {
        *mensaje = QStringLiteral(" Error: -1\r\nDescripción") + descripcion;
        return false;
    };
    // Envelope/Body/FirmaManifiestoResponse/FirmaManifiestoResult, by local name.
    xml::Node resultado = doc.root().firstChildElement(QStringLiteral("Body"));
    for (const char* paso : {"FirmaManifiestoResponse", "FirmaManifiestoResult"})
        resultado = resultado.isNull() ? resultado : resultado.firstChildElement(QLatin1String(paso));
    if (resultado.isNull())
        return falla(QStringLiteral("La respuesta no contiene FirmaManifiestoResult"));
    const xml::Node manifiesto = resultado.firstChildElement(QStringLiteral("manifiesto"));
    const QString texto = manifiesto.isNull() ? QString() : manifiesto.text();
    if (!texto.isEmpty() && !texto.contains(QLatin1String("error"))) {
        const std::optional<QByteArray> pdf = crypto::base64Decode(texto.trimmed());
        if (!pdf)
            return falla(QStringLiteral("Illegal character in Base64 encoded data."));
        QSaveFile f(ruta);
        if (!f.open(QIODevice::WriteOnly) || f.write(*pdf) != pdf->size() || !f.commit())
            return falla(f.errorString());
        return true;
    }
    const xml::Node m = resultado.firstChildElement(QStringLiteral("mensaje"));
    if (m.isNull())
        return falla(QStringLiteral("La respuesta no contiene mensaje"));
    *mensaje = m.text();
    return false;
}

bool FirmarManifiestoDFacture(const CuentaDFacture& cuenta, const QString& rutaLlave, const QString& passwordLlave,
                              const QString& rfc, const QString& nombre, const QString& carpeta, QString* mensaje)
{
    mensaje->clear();
    const QString ruta = RutaManifiesto(carpeta, rfc);
    if (ruta.isEmpty()) {
        *mensaje = QStringLiteral("El RFC del contribuyente no es válido.");
        return false;
    }
    QFile llave(rutaLlave);
    if (!llave.open(QIODevice::ReadOnly)) {
        *mensaje = QStringLiteral("No se puede leer el archivo de la llave: ") + llave.errorString();
        return false;
    }
    QByteArray sobre = SobreFirmaManifiesto(cuenta, rfc, nombre, crypto::base64Encode(llave.readAll()), passwordLlave);
    const net::SoapResult r = net::postSoap(cuenta.url, cuenta.soapAction(), sobre, cuenta.http);
    sobre.fill('\0');
    if (r.httpStatus == 200)
        return ProcesarRespuestaManifiesto(r.body, ruta, mensaje);
    const QString estado = QString::number(r.statusNumber());
    const QString texto = QString::fromUtf8(r.httpStatus ? r.reasonPhrase : r.errorText.toUtf8());
    if (r.httpStatus != 0) {
        *mensaje = QStringLiteral("Error Codigo de Estado Web Service Status: ") + estado + QStringLiteral(": ") + texto +
                   QStringLiteral("Al Firmar Manifiesto Dfacture");
    } else if (r.statusNumber() == 12029) {
        *mensaje = QStringLiteral("Error: ") + estado + QStringLiteral(": ") + texto +
                   QStringLiteral(" ERROR_INTERNET_CANNOT_CONNECT: El intento de Conectar con el Servidor ha fallado");
    } else if (r.statusNumber() == 12007) {
        *mensaje = QStringLiteral("Error: ") + estado + QStringLiteral(": ") + texto +
                   QStringLiteral(" ERROR_INTERNET_NAME_NOT_RESOLVED: El nombre del Servidor no se pudo resolver");
    } else {
        *mensaje = QStringLiteral("Error: ") + estado + QStringLiteral(": ") + texto +
                   QStringLiteral("Hubo un problema al Recuperar los datos XML enviados ");
    }
    return false;
}

} // namespace nuv::mantenimiento
