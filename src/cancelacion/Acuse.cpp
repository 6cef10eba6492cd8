#include "cancelacion/Acuse.h"

#include "platform/crypto/Encoding.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

namespace nuv::cancelacion {

namespace {

bool esLatina(const QString &c)
{
    return c == QLatin1String("WINDOWS-1252") || c == QLatin1String("CP1252") || c == QLatin1String("ISO-8859-1") ||
           c == QLatin1String("LATIN1");
}

} // namespace

QString CodificacionDeclarada(const QByteArray &inicio)
{
    static const QRegularExpression re(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"));
    const auto m = re.match(QString::fromLatin1(inicio.left(200)));
    return m.hasMatch() ? m.captured(1).toUpper() : QStringLiteral("UTF-8");
}

QByteArray BytesDeAcuse(const QString &texto)
{
    const QString c = CodificacionDeclarada(texto.left(200).toLatin1());
    if (esLatina(c))
        return crypto::toWindows1252(texto);
    if (c != QLatin1String("UTF-8") && c != QLatin1String("UTF8")) {
        QStringEncoder enc(c.toLatin1().constData());
        if (enc.isValid())
            return enc.encode(texto);
    }
    return texto.toUtf8();
}

QString TextoDeAcuse(const QByteArray &bytes)
{
    const QString c = CodificacionDeclarada(bytes);
    if (esLatina(c))
        return crypto::fromWindows1252(bytes);
    if (c != QLatin1String("UTF-8") && c != QLatin1String("UTF8")) {
        QStringDecoder dec(c.toLatin1().constData());
        if (dec.isValid())
            return dec.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

} // namespace nuv::cancelacion
