#include "stamping/DestinoCredenciales.h"

#include "platform/settings/Settings.h"
#include "platform/settings/LoteAjustes.h"

#include <QRegularExpression>
#include <QUrl>

namespace nuv::stamping {

namespace {

constexpr int kPuertoHttps = 443;

// Host (lower case) and port of an address, or of a "host[:port]" entry.
QString servidor(const QUrl &u)
{
    if (!u.isValid() || u.host().isEmpty())
        return {};
    return u.host().toLower() + QLatin1Char(':') + QString::number(u.port(kPuertoHttps));
}

QStringList confiables(const QStringList &propias)
{
    QStringList r;
    for (const QString &p : propias)
        if (const QString s = servidor(QUrl(p.trimmed())); !s.isEmpty())
            r << s;
    const auto ajustes = settings::Instalacion();
    if (!ajustes || !ajustes->ok())
        return r;
    static const QRegularExpression separadores(QStringLiteral("[,;\\s]+"));
    for (const QString &e : ajustes->value(kAjustePacHostsConfiables).split(separadores, Qt::SkipEmptyParts))
        if (const QString s = servidor(QUrl(QStringLiteral("https://") + e)); !s.isEmpty())
            r << s;
    return r;
}

} // namespace

bool DestinoPermitidoLlave(const QString &pac, const QString &endpoint, const QStringList &propias, QString *mensaje)
{
    const QUrl u(endpoint.trimmed());
    const bool https = u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const QString s = servidor(u);
    if (https && !s.isEmpty() && confiables(propias).contains(s))
        return true;
    if (mensaje)
        *mensaje = QStringLiteral("No se envió la llave privada del certificado (CSD) ni su contraseña: la dirección %1 del "
                                  "PAC %2 no es de un servidor que esta instalación autorice para recibirlas. Configure la "
                                  "dirección del PAC en la instalación o agregue su servidor a la lista de servidores "
                                  "autorizados (%3).")
                       .arg(endpoint.trimmed(), pac, kAjustePacHostsConfiables);
    return false;
}

} // namespace nuv::stamping
