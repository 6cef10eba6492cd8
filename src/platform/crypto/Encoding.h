#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

namespace nuv::crypto {

enum class Base64Padding { Padded, Unpadded };

// Standard Base64 (RFC 4648, section 4).
QString base64Encode(const QByteArray &bytes, Base64Padding padding = Base64Padding::Padded);
// Strict decoder: padding optional, whitespace ignored, anything else outside
// the alphabet rejects the whole text.
std::optional<QByteArray> base64Decode(const QString &text);

QString toHex(const QByteArray &bytes, bool upperCase = false);
// Accepts either case; an odd length or a non-hex character gives nullopt.
std::optional<QByteArray> fromHex(const QString &text);

// Cryptographically strong random bytes (OpenSSL's DRBG). Aborts on failure:
// no caller can go on safely without them.
QByteArray randomBytes(int count);

// Overwrites key material in place and empties the holder.
void cleanse(QByteArray &bytes);
void cleanse(QString &text);

// RAII form of cleanse() for locals holding secrets.
class ScopedCleanse {
public:
    explicit ScopedCleanse(QByteArray &bytes) : m_bytes(bytes) {}
    ~ScopedCleanse() { cleanse(m_bytes); }
    ScopedCleanse(const ScopedCleanse &) = delete;
    ScopedCleanse &operator=(const ScopedCleanse &) = delete;

private:
    QByteArray &m_bytes;
};

// Windows-1252, the single-byte code page of older stored texts. A character
// the code page cannot hold becomes '?'.
QByteArray toWindows1252(const QString &text);
QString fromWindows1252(const QByteArray &bytes);

} // namespace nuv::crypto
