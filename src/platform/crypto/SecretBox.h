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
    // Writes the given key as a new key file (mode 0600, temporary name then
    // rename); an existing file is left alone and false is returned.
    static bool writeKeyFile(const QString &path, const QByteArray &key, QString *error = nullptr);
    // Uses the given 32 bytes as the key.
    static std::optional<SecretBox> fromKey(const QByteArray &key);

    SecretBox(const SecretBox &) = default;
    SecretBox &operator=(const SecretBox &) = default;
    ~SecretBox();

    // Tells this key from another without revealing it: hex of an HMAC of a
    // fixed label under the key.
    QString fingerprint() const;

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

// A key wrapped under a passphrase, as text: the scrypt parameters, the
// salt and a SecretBox text of the key under the derived key.
QString wrapKey(const QByteArray &key, const QString &passphrase);
// nullopt for a wrong passphrase or a damaged text.
std::optional<QByteArray> unwrapKey(const QString &wrapped, const QString &passphrase);

// Secrets kept in databases that several workstations share. New fields are
// sealed under the installation's data key behind kPrefix; fields an
// earlier version sealed under one workstation's own key (the older
// format) still open with that key. Without a data key (not unwrapped here)
// nothing is sealed: one workstation's own key would make a field the
// others cannot open.
class SharedSecretBox {
public:
    static constexpr const char *kPrefix = "NUV2:";

    SharedSecretBox(std::optional<SecretBox> dataKey, SecretBox workstationKey)
        : m_data(std::move(dataKey)), m_workstation(std::move(workstationKey))
    {
    }
    // One key serving as both (the embedded database keeps its data key in
    // the workstation's key file).
    SharedSecretBox(const SecretBox &key) : m_data(key), m_workstation(key) {}

    bool hasDataKey() const { return m_data.has_value(); }
    // A null text without the data key (see hasDataKey()).
    QString seal(const StoredSecretFormat &older, const QString &secret) const;
    std::optional<QString> unseal(const StoredSecretFormat &older, const QString &stored) const;
    // Sealed in either form.
    static bool isSealed(const StoredSecretFormat &older, const QString &stored);
    // The field as the next save writes it: one in an older form that opens
    // here is sealed again under the data key; anything else (everything,
    // without the data key) is kept.
    QString reseal(const StoredSecretFormat &older, const QString &stored) const;

private:
    std::optional<SecretBox> m_data;
    SecretBox m_workstation;
};

} // namespace nuv::crypto
