#include "cfdi40/ArchivoUTF8.h"

#include "platform/crypto/Encoding.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace nuv::cfdi40 {

bool GuardarArchivo(const QString &destino, const QByteArray &bytes, QString *error)
{
    QSaveFile f(destino);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = QStringLiteral("No se pudo escribir el archivo %1: %2").arg(destino, f.errorString());
        return false;
    }
    return true;
}

QByteArray ConMarcaUtf8(const QByteArray &utf8)
{
    return utf8.startsWith("\xEF\xBB\xBF") ? utf8 : QByteArray("\xEF\xBB\xBF") + utf8;
}

QByteArray TextoUTF8ConBOM(const QString &texto)
{
    QString out;
    out.reserve(texto.size() + texto.size() / 32 + 4);
    const qsizetype n = texto.size();
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (texto[i] != u'\r')
            continue;
        out.append(QStringView(texto).mid(inicio, i - inicio));
        out.append(u"\r\n");
        if (i + 1 < n && texto[i + 1] == u'\n')
            ++i;
        inicio = i + 1;
    }
    if (inicio < n) {
        out.append(QStringView(texto).mid(inicio));
        out.append(u"\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

bool GuardarArchivoUTF8(const QString &origen, const QString &destino, QString *error)
{
    QFile f(origen);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("No se pudo leer el archivo %1: %2").arg(origen, f.errorString());
        return false;
    }
    QByteArray bytes = f.readAll();
    f.close();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = utf8.decode(bytes);
    if (utf8.hasError())
        texto = crypto::fromWindows1252(bytes);
    if (!GuardarArchivo(destino, TextoUTF8ConBOM(texto), error))
        return false;
    QFile::remove(origen);
    return true;
}

} // namespace nuv::cfdi40
