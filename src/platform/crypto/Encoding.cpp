/*
 * Converts between bytes and text as Base64, hexadecimal and Windows-1252, and also draws random
 * bytes and wipes buffers. Both decoders check the text before Qt sees it, so malformed input
 * gives nullopt instead of a partial result. The two code page functions share one table for bytes
 * 0x80 to 0x9F, read by index in one direction and searched in the other.
 */
#include "platform/crypto/Encoding.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>
#include <cstdlib>

namespace nuv::crypto {

QString base64Encode(const QByteArray &bytes, Base64Padding padding)
{
    const auto options = padding == Base64Padding::Padded ? QByteArray::Base64Encoding
                                                          : QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;
    return QString::fromLatin1(bytes.toBase64(options));
}

std::optional<QByteArray> base64Decode(const QString &text)
{
    QByteArray compact;
    compact.reserve(text.size());
    for (QChar c : text) {
        if (c.isSpace())
            continue;
        // Must come before the narrowing below: U+0141 cut to one byte would be 0x41, an 'A' that
        // passes as valid Base64.
        if (c.unicode() > 127)
            return std::nullopt;
        compact.append(char(c.unicode()));
    }
    auto result = QByteArray::fromBase64Encoding(compact, QByteArray::Base64Encoding
                                                              | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return std::move(result.decoded);
}

QString toHex(const QByteArray &bytes, bool upperCase)
{
    const char *digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    QString hex(bytes.size() * 2, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(hex.data());
    // Each byte gives two digits, high half first: 0x4F becomes "4F". The uchar cast keeps bytes
    // from 0x80 up from giving a negative index where char is signed.
    for (const char b : bytes) {
        *out++ = char16_t(digits[uchar(b) >> 4]);
        *out++ = char16_t(digits[uchar(b) & 0xF]);
    }
    return hex;
}

std::optional<QByteArray> fromHex(const QString &text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    // QByteArray::fromHex skips characters it does not know, so they have to be refused here.
    // Empty text passes and gives an empty array.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!ok)
            return std::nullopt;
    }
    return QByteArray::fromHex(text.toLatin1());
}

QByteArray randomBytes(int count)
{
    QByteArray out(count, '\0');
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1)
        std::abort();
    return out;
}

void cleanse(QByteArray &bytes)
{
    // The wipe must precede clear(), which lets go of the buffer.
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

void cleanse(QString &text)
{
    // size() counts UTF-16 units, so 8 units are 16 bytes to wipe.
    if (!text.isEmpty())
        OPENSSL_cleanse(text.data(), size_t(text.size()) * sizeof(QChar));
    text.clear();
}

namespace {

// Code points of Windows-1252 bytes 0x80..0x9F (0 = unassigned).
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

QByteArray toWindows1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(char(u));
            continue;
        }
        // The table index gives the byte: U+201C stands at index 19, so it becomes 0x93. Zero
        // entries are skipped, and a character outside the BMP, being two units, gives two '?'.
        char byte = '?';
        for (int i = 0; i < int(kCp1252High.size()); ++i) {
            if (kCp1252High[size_t(i)] != 0 && kCp1252High[size_t(i)] == u) {
                byte = char(0x80 + i);
                break;
            }
        }
        out.append(byte);
    }
    return out;
}

QString fromWindows1252(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // An unassigned byte keeps its own value as code point: 0x81 becomes U+0081, which
        // toWindows1252() would turn into '?'.
        if (b >= 0x80 && b <= 0x9F && kCp1252High[b - 0x80] != 0)
            out.append(QChar(kCp1252High[b - 0x80]));
        else
            out.append(QChar(char16_t(b)));
    }
    return out;
}

} // namespace nuv::crypto
