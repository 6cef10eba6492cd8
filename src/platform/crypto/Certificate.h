#pragma once
#include "platform/crypto/Keys.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

typedef struct x509_st X509;

namespace nuv::crypto {

// One attribute of a distinguished name: OpenSSL's short name ("CN", "O",
// "OU", "x500UniqueIdentifier", "serialNumber", ...) and its decoded value.
struct DnAttribute {
    QString name;
    QString value;
};

class DistinguishedName {
public:
    QList<DnAttribute> attributes;

    // First value of the attribute, or empty text.
    QString value(const QString &name) const;
    QStringList values(const QString &name) const;
    // "CN=..., O=..." in the certificate's order.
    QString toString(const QString &separator = QStringLiteral(", ")) const;
};

// KeyUsage bits at their RFC 5280 bit numbers.
enum KeyUsageFlag : quint32 {
    DigitalSignature = 1u << 0,
    NonRepudiation = 1u << 1,
    KeyEncipherment = 1u << 2,
    DataEncipherment = 1u << 3,
    KeyAgreement = 1u << 4,
    KeyCertSign = 1u << 5,
    CrlSign = 1u << 6,
    EncipherOnly = 1u << 7,
    DecipherOnly = 1u << 8,
};

class Certificate {
public:
    Certificate() = default;
    // Takes ownership.
    explicit Certificate(X509 *cert);

    // DER (the SAT's .cer), PEM, or Base64 of DER.
    static std::optional<Certificate> fromData(const QByteArray &data, QString *error = nullptr);
    // Served from CredentialCache::shared() while the file stays as it was.
    static std::optional<Certificate> fromFile(const QString &path, QString *error = nullptr);

    bool isNull() const { return !m_cert; }

    QByteArray der() const;
    // Base64 (padded) of the DER, as the Certificado attribute carries it.
    QString base64() const;

    QByteArray serialNumber() const;   // big-endian bytes
    QString serialNumberHex() const;   // upper-case hex digits
    // The SAT's certificate number: its serial's bytes are ASCII digits
    // ("3330..." -> "30..."). Empty when the serial is not of that form.
    QString certificateNumber() const;

    DistinguishedName subject() const;
    DistinguishedName issuer() const;
    QDateTime notBefore() const; // UTC
    QDateTime notAfter() const;  // UTC

    // KeyUsageFlag bits; nullopt when the certificate has no KeyUsage extension.
    std::optional<quint32> keyUsage() const;

    PublicKey publicKey() const;
    bool matches(const PrivateKey &key) const;

    X509 *handle() const { return m_cert.get(); }

private:
    std::shared_ptr<X509> m_cert;
};

} // namespace nuv::crypto
