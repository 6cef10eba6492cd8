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

bool readKey(const QString &path, QByteArray *key, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read the key file %1: %2").arg(path, file.errorString());
        return false;
    }
    *key = file.read(SecretBox::kKeyBytes + 1);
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

std::optional<SecretBox> SecretBox::openKeyFile(const QString &path, QString *error)
{
    QByteArray key;
    if (!QFileInfo::exists(path)) {
        // Write the whole key under a temporary name, then link it in place;
        // if another process won the race, its key is the one we read.
        const QString temp = path + QStringLiteral(".new-") + toHex(randomBytes(6));
        QFile file(temp);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            if (error)
                *error = QStringLiteral("cannot create the key file %1: %2").arg(path, file.errorString());
            return std::nullopt;
        }
        QByteArray fresh = randomBytes(kKeyBytes);
        const bool written = file.write(fresh) == kKeyBytes && file.flush();
        cleanse(fresh);
        file.close();
        if (!written) {
            QFile::remove(temp);
            if (error)
                *error = QStringLiteral("cannot write the key file %1").arg(path);
            return std::nullopt;
        }
        // rename() never replaces an existing file.
        if (!QFile::rename(temp, path))
            QFile::remove(temp);
    }
    if (!readKey(path, &key, error))
        return std::nullopt;
    SecretBox box(key);
    cleanse(key);
    return box;
}

QString SecretBox::encrypt(const QString &plainText) const
{
    QByteArray plain = plainText.toUtf8();
    ScopedCleanse wipe(plain);
    const QByteArray nonce = randomBytes(kNonceBytes);
    QByteArray out = nonce;
    out.resize(kNonceBytes + plain.size() + kTagBytes);
    auto *ct = reinterpret_cast<unsigned char *>(out.data()) + kNonceBytes;

    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    int len = 0, total = 0;
    bool ok = ctx
              && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                                    reinterpret_cast<const unsigned char *>(m_key.constData()),
                                    reinterpret_cast<const unsigned char *>(nonce.constData()))
                     == 1
              && EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char *>(kAad.constData()),
                                   int(kAad.size()))
                     == 1
              && EVP_EncryptUpdate(ctx.get(), ct, &len, reinterpret_cast<const unsigned char *>(plain.constData()),
                                   int(plain.size()))
                     == 1;
    total = len;
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), ct + total, &len) == 1;
    total += len;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, ct + total) == 1;
    if (!ok) {
        ERR_clear_error();
        return {};
    }
    return base64Encode(out);
}

std::optional<QString> SecretBox::decrypt(const QString &sealedText) const
{
    const auto raw = base64Decode(sealedText);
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
              && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                                    reinterpret_cast<const unsigned char *>(m_key.constData()), bytes)
                     == 1
              && EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char *>(kAad.constData()),
                                   int(kAad.size()))
                     == 1
              && EVP_DecryptUpdate(ctx.get(), pt, &len, bytes + kNonceBytes, ctLen) == 1;
    total = len;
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

} // namespace nuv::crypto
