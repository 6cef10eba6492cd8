#pragma once
// Enveloped XML signature (W3C XML Signature 1.0) of a whole document, in the
// form the SAT's request services take: Canonical XML 1.0, RSA-SHA1, one
// Reference with URI "" and the enveloped-signature transform, SHA-1 digest,
// and KeyInfo/X509Data with X509IssuerSerial and X509Certificate.

#include "platform/xml/Dom.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <openssl/types.h>

namespace nuv::xml {

inline constexpr char kDsigNamespace[] = "http://www.w3.org/2000/09/xmldsig#";

struct SigningIdentity {
    // RSA private key (borrowed). When null, signRsaSha1 signs instead: it
    // returns the RSASSA-PKCS1-v1_5 SHA-1 signature of its argument, or empty
    // bytes on failure.
    EVP_PKEY* privateKey = nullptr;
    std::function<QByteArray(const QByteArray& data)> signRsaSha1;
    // The signer's certificate, DER.
    QByteArray certificateDer;
    // How X509SerialNumber is written: the decimal value of the serial number,
    // or each byte of it as one character (a SAT CSD's serial number is its
    // 20-digit certificate number written in ASCII).
    enum class Serial { Decimal, CertificateNumber };
    Serial serial = Serial::Decimal;
};

// Appends the Signature element as the root's last child. Nothing is changed
// when signing fails; *error says why. The signature is checked against the
// certificate before it is written, so a key that does not belong to the
// certificate is refused.
bool signEnveloped(Document& doc, const SigningIdentity& identity, QString* error = nullptr);

// Checks an enveloped signature of the form above (also RSA-SHA256/SHA-256)
// with the certificate it carries, or with certificateDer when given.
bool verifyEnveloped(const Document& doc, QString* error = nullptr, const QByteArray& certificateDer = {});

// Issuer name as written in X509IssuerName: the certificate's attributes in
// their order, "," between them, UTF-8.
QString certificateIssuerName(const QByteArray& certificateDer);

} // namespace nuv::xml
