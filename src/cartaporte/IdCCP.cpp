/*
 * Turns 16 random bytes into a version 4 UUID and that into an IdCCP; a source that is missing,
 * fails or returns another length yields nothing instead of a partial identifier.
 */
#include "cartaporte/IdCCP.h"

#include "platform/crypto/Encoding.h"

namespace nuv::cartaporte {

FuenteAleatoria fuenteAleatoriaSistema()
{
    return [](int cuantos) -> std::optional<QByteArray> { return crypto::randomBytes(cuantos); };
}

std::optional<QString> GenerarUUID(const FuenteAleatoria &fuente)
{
    const std::optional<QByteArray> r = fuente ? fuente(16) : std::nullopt;
    if (!r || r->size() != 16)
        return std::nullopt;
    QByteArray b = *r;
    // The high digit of byte 6 becomes 4 and that of byte 8 one of 8 to B: 0xA7 turns into 0x47
    // and 0xFF into 0xBF.
    b[6] = char((uchar(b[6]) & 0x0F) | 0x40);
    b[8] = char((uchar(b[8]) & 0x3F) | 0x80);
    const QString h = crypto::toHex(b, true);
    return h.left(8) + QLatin1Char('-') + h.mid(8, 4) + QLatin1Char('-') + h.mid(12, 4) + QLatin1Char('-') + h.mid(16, 4) +
           QLatin1Char('-') + h.mid(20);
}

QString IdCCPDeUUID(const QString &uuid)
{
    return QStringLiteral("CCC") + uuid.mid(3);
}

std::optional<QString> GenerarIdCCP(QString *error, const FuenteAleatoria &fuente)
{
    const std::optional<QString> uuid = GenerarUUID(fuente);
    if (!uuid) {
        if (error)
            *error = QStringLiteral("No se pudo generar el IdCCP: el generador de números aleatorios falló.");
        return std::nullopt;
    }
    return IdCCPDeUUID(*uuid);
}

} // namespace nuv::cartaporte
