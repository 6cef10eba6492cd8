#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

namespace nuv::crypto {

// How one kind of secret is kept in a stored text field: its sealed form is
// the prefix followed by SecretBox text. A field without the prefix was left
// by an earlier installation in some older form.
struct StoredSecretFormat {
    const char *prefix;
    // Turns an older field back into the secret; null: the field is the
    // secret itself.
    QString (*legacy)(const QString &stored) = nullptr;
    // An empty secret is kept as an empty field rather than sealed.
    bool emptyStaysEmpty = false;
};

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

    // The field that keeps the secret in the given format.
    QString seal(const StoredSecretFormat &format, const QString &secret) const;
    // The secret a field keeps: a sealed field is opened (nullopt when it
    // does not open under this key), an older one read by the format's rule.
    std::optional<QString> unseal(const StoredSecretFormat &format, const QString &stored) const;
    static bool isSealed(const StoredSecretFormat &format, const QString &stored);

private:
    explicit SecretBox(QByteArray key) : m_key(std::move(key)) {}
    QByteArray m_key;
};

} // namespace nuv::crypto
