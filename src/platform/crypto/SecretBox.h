#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

namespace nuv::crypto {

// Encrypts short secrets (passwords the program must send later) with
// AES-256-GCM under the installation's key. The text form is Base64 of
// nonce (12 bytes) + ciphertext + tag (16 bytes).
class SecretBox {
public:
    static constexpr int kKeyBytes = 32;

    // Opens the key file, creating it (32 random bytes, mode 0600) when it is
    // missing. A file of the wrong size is an error and is left untouched.
    static std::optional<SecretBox> openKeyFile(const QString &path, QString *error = nullptr);
    // Uses the given 32 bytes as the key.
    static std::optional<SecretBox> fromKey(const QByteArray &key);

    SecretBox(const SecretBox &) = default;
    SecretBox &operator=(const SecretBox &) = default;
    ~SecretBox();

    QString encrypt(const QString &plainText) const;
    // nullopt for another key, a damaged or altered text.
    std::optional<QString> decrypt(const QString &sealedText) const;

private:
    explicit SecretBox(QByteArray key) : m_key(std::move(key)) {}
    QByteArray m_key;
};

} // namespace nuv::crypto
