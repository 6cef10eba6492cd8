/*
 * Converts between text, bytes, Base64 and hex, and loads keys from files. CodificarBase64(),
 * DecodificarBase64() and HexATexto() treat text as Windows-1252, while TextoABytes(),
 * BytesATexto() and the functions built on them map each byte to the code point of equal value.
 * The two mappings differ between 0x80 and 0x9F, so data must be read back with the mapping that
 * wrote it. Bad input gives nullopt from the functions that return an optional.
 */
#include "signing/Codificacion.h"

#include "platform/crypto/Encoding.h"

#include <QFile>

namespace nuv::signing {

namespace {

const QString kAlfabeto = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");

// The position in the alphabet is the digit's value: 'A' is 0, 'a' is 26, '0' is 52 and '/' is 63.
// The padding sign '=' is not in it and gives -1.
int valorBase64(QChar c) { return int(kAlfabeto.indexOf(c)); } // case-sensitive; -1 when absent

int valorHex(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

} // namespace

QString CodificarBase64(const QString &texto)
{
    QByteArray bytes = crypto::toWindows1252(texto);
    crypto::ScopedCleanse wipe(bytes);
    return crypto::base64Encode(bytes, crypto::Base64Padding::Unpadded);
}

QString DecodificarBase64(const QString &texto)
{
    QByteArray out;
    // Each group of four yields a byte only where its later digit is readable, so missing padding
    // just shortens the last group. "TQ" gives 19 and 16: 19 * 4 + 16 / 16 = 77, the letter M, and
    // nothing more. The & 255 drops the bits that already went into the byte before.
    for (qsizetype i = 0; i < texto.size(); i += 4) {
        auto at = [&](qsizetype k) { return i + k < texto.size() ? valorBase64(texto.at(i + k)) : -1; };
        const int w = at(0), x = at(1), y = at(2), z = at(3);
        if (x >= 0)
            out.append(char((w * 4 + x / 16) & 255));
        if (y >= 0)
            out.append(char((x * 16 + y / 4) & 255));
        if (z >= 0)
            out.append(char((y * 64 + z) & 255));
    }
    QString result = crypto::fromWindows1252(out);
    // Wiped only after the text has been built from it.
    crypto::cleanse(out);
    return result;
}

// A character beyond U+FFFF is two code units and so becomes two question marks.
QByteArray TextoABytes(const QString &texto)
{
    QByteArray out;
    out.reserve(texto.size());
    for (QChar c : texto)
        out.append(c.unicode() > 255 ? '?' : char(c.unicode()));
    return out;
}

QString BytesATexto(const QByteArray &bytes) { return QString::fromLatin1(bytes); }

QString CodificarTextoBase64(const QString &texto) { return crypto::base64Encode(TextoABytes(texto)); }

QString CodificarBytesBase64(const QByteArray &bytes) { return crypto::base64Encode(bytes); }

std::optional<QByteArray> DecodificarBytesBase64(const QString &texto, QString *error)
{
    const QByteArray in = TextoABytes(texto);
    // Tested with the padding still on: "TQ==" passes and "TQ" fails. Empty text passes too and
    // ends as an empty array, not nullopt.
    if (in.size() % 4 != 0) {
        if (error)
            *error = kErrorLongitudBase64;
        return std::nullopt;
    }
    qsizetype n = in.size();
    while (n > 0 && in.at(n - 1) == '=')
        --n;
    // Real digits give 6 bits each: "TQ==" leaves n = 2 and 2 * 3 / 4 = 1 byte.
    const qsizetype outLen = n * 3 / 4;
    QByteArray out;
    out.reserve(outLen);
    for (qsizetype i = 0; i < in.size(); i += 4) {
        int b[4];
        for (int k = 0; k < 4; ++k) {
            const qsizetype pos = i + k;
            // Stripped padding is read as 'A', value 0, to complete the group; the surplus bytes
            // this makes are cut off by outLen below. An '=' before the end is not stripped and is
            // refused as an illegal character.
            const auto code = static_cast<unsigned char>(pos < n ? in.at(pos) : 'A');
            const int v = code > 127 ? -1 : valorBase64(QChar(char16_t(code)));
            if (v < 0) {
                if (error)
                    *error = kErrorCaracterBase64;
                return std::nullopt;
            }
            b[k] = v;
        }
        const char o[3] = {char((b[0] << 2) | (b[1] >> 4)), char(((b[1] & 15) << 4) | (b[2] >> 2)),
                           char(((b[2] & 3) << 6) | b[3])};
        for (char c : o)
            if (out.size() < outLen)
                out.append(c);
    }
    return out;
}

std::optional<QString> DecodificarTextoBase64(const QString &texto, QString *error)
{
    if (texto.isEmpty())
        return QString();
    const auto bytes = DecodificarBytesBase64(texto, error);
    if (!bytes)
        return std::nullopt;
    return BytesATexto(*bytes);
}

QString HexATexto(const QString &texto)
{
    QByteArray out;
    // Every piece yields one byte, even an unreadable one: "4G" gives 4, "G4" gives 0, and the odd
    // last digit of "414" gives 4.
    for (qsizetype i = 0; i < texto.size(); i += 2) {
        int value = 0;
        for (qsizetype k = i; k < std::min(i + 2, texto.size()); ++k) {
            const int v = valorHex(texto.at(k));
            if (v < 0)
                break;
            value = value * 16 + v;
        }
        out.append(char(value));
    }
    return crypto::fromWindows1252(out);
}

// Adds digits from the right with a weight growing by 16: "1F" is 15 * 1 + 1 * 16 = 31. One bad
// character makes the whole result 0. A double is exact up to 2^53, so longer values may be
// rounded.
double HexANumero(const QString &texto)
{
    double result = 0;
    double peso = 1;
    for (qsizetype i = texto.size() - 1; i >= 0; --i) {
        const int v = valorHex(texto.at(i));
        if (v < 0)
            return 0;
        result += v * peso;
        peso *= 16;
    }
    return result;
}

QString BytesAHex(const QByteArray &bytes) { return crypto::toHex(bytes, true); }

// Bad input and empty input both come back as an empty array here and in Base64ABytes(), so a
// caller that must tell them apart needs another check.
QByteArray HexABytes(const QString &texto) { return crypto::fromHex(texto).value_or(QByteArray()); }

QString BytesABase64(const QByteArray &bytes) { return crypto::base64Encode(bytes); }

QByteArray Base64ABytes(const QString &texto) { return crypto::base64Decode(texto).value_or(QByteArray()); }

std::optional<crypto::PrivateKey> LeerLlavePrivada(const QString &rutaKey, const QString &password)
{
    QFile file(rutaKey);
    if (rutaKey.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    QByteArray utf8 = password.toUtf8();
    // Declared after the array it guards, so it is destroyed first, while the buffer still exists.
    crypto::ScopedCleanse wipeUtf8(utf8);
    if (auto key = crypto::PrivateKey::fromData(data, utf8))
        return key;
    QByteArray ansi = crypto::toWindows1252(password);
    crypto::ScopedCleanse wipeAnsi(ansi);
    // An ASCII password has the same bytes in both encodings, so a second attempt would only
    // repeat the first.
    if (ansi != utf8)
        return crypto::PrivateKey::fromData(data, ansi);
    return std::nullopt;
}

std::optional<crypto::PublicKey> LeerLlavePublicaCertificado(const QString &rutaCer)
{
    if (rutaCer.isEmpty())
        return std::nullopt;
    const auto cert = crypto::Certificate::fromFile(rutaCer);
    if (!cert)
        return std::nullopt;
    crypto::PublicKey key = cert->publicKey();
    // A null key is turned into nullopt, so a result with a value never holds a null key.
    if (key.isNull())
        return std::nullopt;
    return key;
}

} // namespace nuv::signing
