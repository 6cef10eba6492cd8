/*
 * Derives salted PBKDF2 hashes for stored passwords, checks passwords against them, and builds
 * PostgreSQL SCRAM verifiers. Verification, the format test and the upgrade test share parse(), so
 * they agree on what a well-formed text is. Hashing and verification share derive(); since the
 * stored text carries its own salt and iteration count, a hash still verifies after the defaults
 * change. The SCRAM function stands apart, with its own PBKDF2 call and text layout.
 */
#include "platform/crypto/PasswordHash.h"

#include "platform/crypto/Encoding.h"

#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>

#include <optional>

namespace nuv::crypto {

namespace {

constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// Bounds a stored text may claim, so a doctored row cannot stall the login.
constexpr int kMaxIterations = 10000000;
const QString kPrefix = QStringLiteral("pbkdf2-sha256");

// Returns an empty array when OpenSSL fails, which callers can tell from a result by its size.
QByteArray derive(const QString &password, const QByteArray &salt, int iterations, int length)
{
    QByteArray pass = password.toUtf8();
    ScopedCleanse wipe(pass);
    QByteArray out(length, '\0');
    if (PKCS5_PBKDF2_HMAC(pass.constData(), int(pass.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), length,
                          reinterpret_cast<unsigned char *>(out.data()))
        != 1)
        return {};
    return out;
}

struct Parsed {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

// Splits at '$', which Base64 does not use, so a valid text gives exactly four parts: prefix,
// iterations, salt and hash.
std::optional<Parsed> parse(const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kPrefix)
        return std::nullopt;
    bool ok = false;
    Parsed p;
    p.iterations = parts[1].toInt(&ok);
    if (!ok || p.iterations < 1 || p.iterations > kMaxIterations)
        return std::nullopt;
    auto salt = base64Decode(parts[2]);
    auto hash = base64Decode(parts[3]);
    // The 16-byte minimum matters to verifyPassword(): an empty stored hash would otherwise equal
    // the empty array derive() returns on failure.
    if (!salt || !hash || salt->isEmpty() || hash->size() < 16)
        return std::nullopt;
    p.salt = *salt;
    p.hash = *hash;
    return p;
}

} // namespace

QString hashPassword(const QString &password, int iterations)
{
    // Raises a low request to the minimum: 5000 becomes 100000, while 210000 stays.
    iterations = std::max(iterations, kPasswordHashMinIterations);
    const QByteArray salt = randomBytes(kSaltBytes);
    const QByteArray hash = derive(password, salt, iterations, kHashBytes);
    return QStringLiteral("%1$%2$%3$%4").arg(kPrefix).arg(iterations).arg(base64Encode(salt), base64Encode(hash));
}

bool verifyPassword(const QString &password, const QString &stored)
{
    const auto p = parse(stored);
    if (!p)
        return false;
    // Asks for as many bytes as the stored hash has, so hashes of another length than kHashBytes
    // can still be checked.
    const QByteArray candidate = derive(password, p->salt, p->iterations, int(p->hash.size()));
    return candidate.size() == p->hash.size()
           && CRYPTO_memcmp(candidate.constData(), p->hash.constData(), size_t(candidate.size())) == 0;
}

bool isPasswordHash(const QString &stored) { return parse(stored).has_value(); }

bool passwordHashNeedsUpgrade(const QString &stored)
{
    // A text that does not parse needs an upgrade too. For example, 150000 iterations give true
    // and 210000 give false.
    const auto p = parse(stored);
    return !p || p->iterations < kPasswordHashIterations;
}

// The PBKDF2 result keys two HMACs. The client key goes into the text only as its SHA-256 digest,
// while the server key is stored directly. An empty string reports failure.
QString postgresScramVerifier(const QByteArray &password, int iterations)
{
    const QByteArray salt = randomBytes(kSaltBytes);
    QByteArray salted(kHashBytes, '\0');
    ScopedCleanse wipeSalted(salted);
    if (salt.size() != kSaltBytes ||
        PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), kHashBytes,
                          reinterpret_cast<unsigned char *>(salted.data())) != 1)
        return {};
    auto hmac = [&](const char *text) {
        // The buffer fits the largest digest OpenSSL has; SHA-256 fills 32 bytes and the rest is
        // cut off below.
        QByteArray out(EVP_MAX_MD_SIZE, '\0');
        unsigned int length = 0;
        if (!HMAC(EVP_sha256(), salted.constData(), int(salted.size()), reinterpret_cast<const unsigned char *>(text),
                  strlen(text), reinterpret_cast<unsigned char *>(out.data()), &length))
            return QByteArray();
        out.truncate(int(length));
        return out;
    };
    QByteArray clientKey = hmac("Client Key");
    ScopedCleanse wipeClient(clientKey);
    const QByteArray serverKey = hmac("Server Key");
    if (clientKey.size() != kHashBytes || serverKey.size() != kHashBytes)
        return {};
    QByteArray storedKey(kHashBytes, '\0');
    unsigned int length = 0;
    if (EVP_Digest(clientKey.constData(), size_t(clientKey.size()), reinterpret_cast<unsigned char *>(storedKey.data()), &length,
                   EVP_sha256(), nullptr) != 1)
        return {};
    return QStringLiteral("SCRAM-SHA-256$%1:%2$%3:%4")
        .arg(iterations)
        .arg(base64Encode(salt), base64Encode(storedKey), base64Encode(serverKey));
}

} // namespace nuv::crypto
