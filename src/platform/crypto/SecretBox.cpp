/*
 * Encrypts short secrets into Base64 text with AES-256-GCM, manages the key file, and wraps keys
 * under a passphrase. The seal and unseal methods put a prefix before the encrypted text and use
 * it to choose how a field is read. Wrapping reuses the same encryption: scrypt turns the
 * passphrase into a key, and a temporary box under that key encrypts the wrapped one. The shared
 * box combines two boxes, writing with the data key and falling back to the workstation's key for
 * fields without its own prefix.
 */
#include "platform/crypto/SecretBox.h"

#include "platform/crypto/Encoding.h"
#include "platform/crypto/OpenSslUtil.h"

#include <QFile>
#include <QFileInfo>

namespace nuv::crypto {

using namespace detail;

namespace {

constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
// Binds every text to this use of the key.
const QByteArray kAad = QByteArrayLiteral("nuv-secret-v1");

// Fetched from the provider once, not on every text sealed or unsealed.
const EVP_CIPHER *aes256Gcm()
{
    // Initialised on the first call, even with several threads, and kept for the life of the
    // process. If the fetch fails, the built-in cipher object is used.
    static EVP_CIPHER *const fetched = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    return fetched ? fetched : EVP_aes_256_gcm();
}

bool readKey(const QString &path, QByteArray *key, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read the key file %1: %2").arg(path, file.errorString());
        return false;
    }
    *key = file.read(SecretBox::kKeyBytes + 1);
    // The read above asks for one byte more than a key has, so an overlong file shows up as 33
    // bytes instead of passing as its first 32.
    if (key->size() != SecretBox::kKeyBytes) {
        cleanse(*key);
        if (error)
            *error = QStringLiteral("the key file %1 is damaged").arg(path);
        return false;
    }
    return true;
}

} // namespace

SecretBox::~SecretBox() { cleanse(m_key); }

std::optional<SecretBox> SecretBox::fromKey(const QByteArray &key)
{
    if (key.size() != kKeyBytes)
        return std::nullopt;
    return SecretBox(key);
}

bool SecretBox::writeKeyFile(const QString &path, const QByteArray &key, QString *error)
{
    // Write the whole key under a temporary name, then link it in place.
    const QString temp = path + QStringLiteral(".new-") + toHex(randomBytes(6));
    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (error)
            *error = QStringLiteral("cannot create the key file %1: %2").arg(path, file.errorString());
        return false;
    }
    // A key of the wrong size counts as a failed write. The flush reports write errors before the
    // file gets its final name.
    const bool written = key.size() == kKeyBytes && file.write(key) == kKeyBytes && file.flush();
    file.close();
    // rename() never replaces an existing file.
    if (!written || !QFile::rename(temp, path)) {
        // Removes the temporary file both when writing failed and when the target already existed.
        QFile::remove(temp);
        if (error)
            *error = QStringLiteral("cannot write the key file %1").arg(path);
        return false;
    }
    return true;
}

std::optional<SecretBox> SecretBox::openKeyFile(const QString &path, QString *error)
{
    QByteArray key;
    if (!QFileInfo::exists(path)) {
        // If another process won the race, its key is the one we read.
        QByteArray fresh = randomBytes(kKeyBytes);
        const bool written = writeKeyFile(path, fresh, error);
        cleanse(fresh);
        // A failed write is fatal only if there is still no file. If one has appeared meanwhile,
        // its key is read below, so processes starting together end up with the same key.
        if (!written && !QFileInfo::exists(path))
            return std::nullopt;
    }
    if (!readKey(path, &key, error))
        return std::nullopt;
    SecretBox box(key);
    cleanse(key);
    return box;
}

// The 32-byte HMAC gives 64 hex digits, equal for equal keys. An empty string means that OpenSSL
// failed.
QString SecretBox::fingerprint() const
{
    static const QByteArray label = QByteArrayLiteral("nuv-data-key-fingerprint-v1");
    unsigned char out[EVP_MAX_MD_SIZE];
    size_t len = 0;
    if (!EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, m_key.constData(), size_t(m_key.size()),
                   reinterpret_cast<const unsigned char *>(label.constData()), size_t(label.size()), out, sizeof out,
                   &len)) {
        ERR_clear_error();
        return {};
    }
    return toHex(QByteArray(reinterpret_cast<const char *>(out), int(len)));
}

QString SecretBox::encrypt(const QString &plainText) const
{
    QByteArray plain = plainText.toUtf8();
    ScopedCleanse wipe(plain);
    // GCM loses its protection if a nonce repeats under one key, so each call draws a new one.
    // Equal secrets therefore give different texts, and sealed fields cannot be compared to find
    // equal secrets.
    const QByteArray nonce = randomBytes(kNonceBytes);
    QByteArray out = nonce;
    // Room for all three parts is made before ct is taken, because resizing later could move the
    // buffer. A 5-byte secret needs 12 + 5 + 16 = 33 bytes, or 44 Base64 characters.
    out.resize(kNonceBytes + plain.size() + kTagBytes);
    auto *ct = reinterpret_cast<unsigned char *>(out.data()) + kNonceBytes;

    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    int len = 0, total = 0;
    // The chain stops at the first failure. The update with a null output pointer feeds in kAad,
    // which is authenticated but not stored; decrypt() must supply the same bytes.
    bool ok = ctx
              && EVP_EncryptInit_ex(ctx.get(), aes256Gcm(), nullptr,
                                    reinterpret_cast<const unsigned char *>(m_key.constData()),
                                    reinterpret_cast<const unsigned char *>(nonce.constData()))
                     == 1
              && EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char *>(kAad.constData()),
                                   int(kAad.size()))
                     == 1
              && EVP_EncryptUpdate(ctx.get(), ct, &len, reinterpret_cast<const unsigned char *>(plain.constData()),
                                   int(plain.size()))
                     == 1;
    // Here len holds the count from the last update, the ciphertext, which in GCM is as long as
    // the plain text.
    total = len;
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), ct + total, &len) == 1;
    total += len;
    // The tag exists only after the final step, and goes directly behind the ciphertext.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, ct + total) == 1;
    // Empty means failure: even an empty secret encrypts to 28 bytes before Base64.
    if (!ok) {
        ERR_clear_error();
        return {};
    }
    return base64Encode(out);
}

std::optional<QString> SecretBox::decrypt(const QString &sealedText) const
{
    const auto raw = base64Decode(sealedText);
    // The shortest valid text is a nonce and a tag around an empty secret, 28 bytes; this also
    // keeps ctLen from going negative.
    if (!raw || raw->size() < kNonceBytes + kTagBytes)
        return std::nullopt;
    const auto *bytes = reinterpret_cast<const unsigned char *>(raw->constData());
    const int ctLen = int(raw->size()) - kNonceBytes - kTagBytes;
    QByteArray plain(ctLen, '\0');
    ScopedCleanse wipe(plain);
    auto *pt = reinterpret_cast<unsigned char *>(plain.data());

    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    int len = 0, total = 0;
    bool ok = ctx
              && EVP_DecryptInit_ex(ctx.get(), aes256Gcm(), nullptr,
                                    reinterpret_cast<const unsigned char *>(m_key.constData()), bytes)
                     == 1
              && EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char *>(kAad.constData()),
                                   int(kAad.size()))
                     == 1
              && EVP_DecryptUpdate(ctx.get(), pt, &len, bytes + kNonceBytes, ctLen) == 1;
    total = len;
    // The expected tag must be set before the final step, which compares it. Until that succeeds,
    // the bytes in plain are unverified and must not be returned.
    ok = ok
         && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes,
                                const_cast<unsigned char *>(bytes + kNonceBytes + ctLen))
                == 1
         && EVP_DecryptFinal_ex(ctx.get(), pt + total, &len) == 1;
    ERR_clear_error();
    if (!ok)
        return std::nullopt;
    return QString::fromUtf8(plain.constData(), total + len);
}

QString SecretBox::seal(const StoredSecretFormat &format, const QString &secret) const
{
    if (secret.isEmpty() && format.emptyStaysEmpty)
        return {};
    return QLatin1String(format.prefix) + encrypt(secret);
}

// Looks at the prefix alone and does not open the text, so a damaged field still counts as sealed.
bool SecretBox::isSealed(const StoredSecretFormat &format, const QString &stored)
{
    return stored.startsWith(QLatin1String(format.prefix));
}

std::optional<QString> SecretBox::unseal(const StoredSecretFormat &format, const QString &stored) const
{
    if (!isSealed(format, stored))
        return format.legacy ? format.legacy(stored) : stored;
    return decrypt(stored.mid(qstrlen(format.prefix)));
}

namespace {

// scrypt cost: 2^15 x 8 x 1 takes 32 MiB and a fraction of a second.
constexpr int kScryptLogN = 15;
constexpr int kScryptR = 8;
constexpr int kScryptP = 1;
constexpr int kSaltBytes = 16;

std::optional<QByteArray> deriveKey(const QString &passphrase, const QByteArray &salt, int logN, int r, int p)
{
    // Bounds keep a tampered row from asking for unbounded work.
    if (logN < 10 || logN > 20 || r < 1 || r > 16 || p < 1 || p > 4)
        return std::nullopt;
    QByteArray pass = passphrase.toUtf8();
    ScopedCleanse wipe(pass);
    QByteArray out(SecretBox::kKeyBytes, '\0');
    // The cost is stored as a power of two: 15 gives n = 32768.
    const uint64_t n = uint64_t(1) << logN;
    // The scrypt table takes 128 * r * n bytes, 32 MiB at the default cost. OpenSSL refuses to run
    // above the limit given, and the extra 1 MiB leaves room for its smaller working blocks.
    const uint64_t maxMem = 128 * uint64_t(r) * n * uint64_t(p) + (uint64_t(1) << 20);
    if (EVP_PBE_scrypt(pass.constData(), size_t(pass.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                       size_t(salt.size()), n, uint64_t(r), uint64_t(p), maxMem,
                       reinterpret_cast<unsigned char *>(out.data()), size_t(out.size()))
        != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    return out;
}

} // namespace

// The cost parameters and salt travel in the text, so raising the constants later does not stop
// older texts from opening. Returns an empty string if derivation fails or the key is not 32
// bytes.
QString wrapKey(const QByteArray &key, const QString &passphrase)
{
    const QByteArray salt = randomBytes(kSaltBytes);
    auto kek = deriveKey(passphrase, salt, kScryptLogN, kScryptR, kScryptP);
    if (!kek || key.size() != SecretBox::kKeyBytes)
        return {};
    const auto box = SecretBox::fromKey(*kek);
    cleanse(*kek);
    // encrypt() takes text and converts it to UTF-8, which arbitrary key bytes would not survive;
    // Base64 carries the 32 bytes as 44 plain characters.
    QString keyText = base64Encode(key);
    const QString sealed = box->encrypt(keyText);
    cleanse(keyText);
    return QStringLiteral("scrypt$%1$%2$%3$%4$%5")
        .arg(kScryptLogN)
        .arg(kScryptR)
        .arg(kScryptP)
        .arg(base64Encode(salt), sealed);
}

std::optional<QByteArray> unwrapKey(const QString &wrapped, const QString &passphrase)
{
    // Six parts are expected: the scheme name, three cost numbers, the salt and the sealed key.
    // deriveKey() checks the ranges of the numbers.
    const QStringList parts = wrapped.split(QLatin1Char('$'));
    if (parts.size() != 6 || parts[0] != QLatin1String("scrypt"))
        return std::nullopt;
    bool okN = false, okR = false, okP = false;
    const int logN = parts[1].toInt(&okN), r = parts[2].toInt(&okR), p = parts[3].toInt(&okP);
    const auto salt = base64Decode(parts[4]);
    if (!okN || !okR || !okP || !salt || salt->isEmpty())
        return std::nullopt;
    auto kek = deriveKey(passphrase, *salt, logN, r, p);
    if (!kek)
        return std::nullopt;
    const auto box = SecretBox::fromKey(*kek);
    cleanse(*kek);
    // A wrong passphrase yields a different derived key, so it shows up here as a failed tag
    // check.
    auto keyText = box->decrypt(parts[5]);
    if (!keyText)
        return std::nullopt;
    auto key = base64Decode(*keyText);
    cleanse(*keyText);
    if (!key || key->size() != SecretBox::kKeyBytes)
        return std::nullopt;
    return key;
}

// Of the older format, just the rule for empty secrets applies; the field gets kPrefix, not the
// older prefix.
QString SharedSecretBox::seal(const StoredSecretFormat &older, const QString &secret) const
{
    if (!m_data)
        return {};
    if (secret.isEmpty() && older.emptyStaysEmpty)
        return {};
    return QLatin1String(kPrefix) + m_data->encrypt(secret);
}

// The prefix decides which key is tried, with no second attempt under the other one. Without a
// data key, fields in the older form can still be read.
std::optional<QString> SharedSecretBox::unseal(const StoredSecretFormat &older, const QString &stored) const
{
    if (!stored.startsWith(QLatin1String(kPrefix)))
        return m_workstation.unseal(older, stored);
    if (!m_data)
        return std::nullopt;
    return m_data->decrypt(stored.mid(qstrlen(kPrefix)));
}

bool SharedSecretBox::isSealed(const StoredSecretFormat &older, const QString &stored)
{
    return stored.startsWith(QLatin1String(kPrefix)) || SecretBox::isSealed(older, stored);
}

QString SharedSecretBox::reseal(const StoredSecretFormat &older, const QString &stored) const
{
    // Returning fields that already carry kPrefix unchanged makes a repeated call harmless and
    // avoids encrypting them again under a new nonce.
    if (stored.isEmpty() || stored.startsWith(QLatin1String(kPrefix)) || !m_data)
        return stored;
    const auto secret = unseal(older, stored);
    // A field that does not open here is kept as it stands, so a workstation with another key does
    // not destroy it.
    return secret ? seal(older, *secret) : stored;
}

} // namespace nuv::crypto
