/*
 * Reads X.509 certificates through OpenSSL and hands out their fields as Qt types. fromData
 * accepts PEM, DER or Base64 text, while fromFile asks the shared CredentialCache, which parses
 * with fromData in turn. Copies of a Certificate share one X509, and the accessors read it afresh
 * at each call. On a null Certificate they give an empty result instead of failing.
 */
#include "platform/crypto/Certificate.h"

#include "platform/crypto/CredentialCache.h"
#include "platform/crypto/Encoding.h"
#include "platform/crypto/OpenSslUtil.h"

#include <QStringDecoder>

#include <openssl/asn1.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <ctime>

namespace nuv::crypto {

using namespace detail;

namespace {

// The bytes 0xC3 0x91 are valid UTF-8 and give Ñ; a lone 0xD1 is not, and read as Latin-1 it gives
// Ñ too.
QString decodeAsn1String(const ASN1_STRING *s)
{
    const auto *data = reinterpret_cast<const char *>(ASN1_STRING_get0_data(s));
    const int len = ASN1_STRING_length(s);
    const int type = ASN1_STRING_type(s);
    // T61/Teletex and IA5 carry no reliable charset; issuers put UTF-8 bytes
    // there, so read them as UTF-8 when they are valid UTF-8, else Latin-1.
    if (type == V_ASN1_T61STRING || type == V_ASN1_IA5STRING || type == V_ASN1_PRINTABLESTRING) {
        const QByteArray raw(data, len);
        // Stateless makes a sequence cut off at the end count as an error, instead of being held
        // back for more input.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(raw);
        if (!utf8.hasError())
            return text;
        return QString::fromLatin1(raw);
    }
    unsigned char *out = nullptr;
    // The remaining string types define their own encoding, so OpenSSL converts them. It allocates
    // the result, which has to be released with OPENSSL_free.
    const int n = ASN1_STRING_to_UTF8(&out, s);
    if (n < 0) {
        // The failure is handled here, so its entry is removed from OpenSSL's error queue before a
        // later call can mistake it for its own.
        ERR_clear_error();
        return QString::fromLatin1(data, len);
    }
    QString text = QString::fromUtf8(reinterpret_cast<const char *>(out), n);
    OPENSSL_free(out);
    return text;
}

// Attributes keep the certificate's order and repeated ones are all kept, which is why they form a
// list and not a map. Everything read from name is borrowed and must not be freed.
DistinguishedName readName(const X509_NAME *name)
{
    DistinguishedName dn;
    if (!name)
        return dn;
    const int count = X509_NAME_entry_count(name);
    for (int i = 0; i < count; ++i) {
        const X509_NAME_ENTRY *entry = X509_NAME_get_entry(name, i);
        const ASN1_OBJECT *obj = X509_NAME_ENTRY_get_object(entry);
        const int nid = OBJ_obj2nid(obj);
        QString attr;
        if (nid != NID_undef) {
            attr = QString::fromLatin1(OBJ_nid2sn(nid));
        } else {
            char buf[128];
            OBJ_obj2txt(buf, sizeof buf, obj, 1);
            attr = QString::fromLatin1(buf);
        }
        dn.attributes.append({attr, decodeAsn1String(X509_NAME_ENTRY_get_data(entry))});
    }
    return dn;
}

QDateTime fromAsn1Time(const ASN1_TIME *t)
{
    struct tm tm = {};
    // The null test matters: ASN1_TIME_to_tm takes a null time to mean the current one. Null or
    // unreadable times give an invalid QDateTime.
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
        return {};
    // tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 is January 2024.
    return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                     QTime(tm.tm_hour, tm.tm_min, tm.tm_sec), Qt::UTC);
}

} // namespace

// An absent attribute and one with an empty value look the same here; values tells them apart, as
// it gives an empty list for the first.
QString DistinguishedName::value(const QString &name) const
{
    for (const auto &a : attributes)
        if (a.name == name)
            return a.value;
    return {};
}

QStringList DistinguishedName::values(const QString &name) const
{
    QStringList out;
    for (const auto &a : attributes)
        if (a.name == name)
            out.append(a.value);
    return out;
}

// Values are joined without escaping, so the text is meant for reading and not for splitting back
// into attributes.
QString DistinguishedName::toString(const QString &separator) const
{
    QStringList parts;
    for (const auto &a : attributes)
        parts.append(a.name + QLatin1Char('=') + a.value);
    return parts.join(separator);
}

Certificate::Certificate(X509 *cert) : m_cert(cert, X509Free{}) {}

std::optional<Certificate> Certificate::fromData(const QByteArray &data, QString *error)
{
    X509 *cert = nullptr;
    if (looksLikePem(data)) {
        BioPtr bio = memBio(data);
        cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
    } else {
        QByteArray der = data;
        // A certificate kept as text (Base64 of the DER) starts with "MII".
        if (data.trimmed().startsWith("MI")) {
            // A DER certificate of 256 to 65535 content bytes begins with 0x30 0x82, which Base64
            // writes as "MI"; the third letter already depends on the length. Binary DER begins
            // with the character "0", so it does not enter here. Text that fails to decode goes to
            // the parser unchanged.
            if (auto decoded = base64Decode(QString::fromLatin1(data)))
                der = *decoded;
        }
        // d2i_X509 moves the pointer it is given past what it read, so it gets a separate one.
        const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
        cert = d2i_X509(nullptr, &p, long(der.size()));
    }
    if (!cert) {
        setError(error, "not a readable X.509 certificate");
        return std::nullopt;
    }
    // Ownership of the parsed X509 passes to the Certificate, which frees it with its last copy.
    return Certificate(cert);
}

std::optional<Certificate> Certificate::fromFile(const QString &path, QString *error)
{
    return CredentialCache::shared().certificate(path, error);
}

QByteArray Certificate::der() const
{
    if (!m_cert)
        return {};
    // Given a null pointer, i2d_X509 allocates the buffer itself; it is copied into the QByteArray
    // and then freed.
    unsigned char *buf = nullptr;
    const int len = i2d_X509(m_cert.get(), &buf);
    if (len <= 0)
        return {};
    QByteArray out(reinterpret_cast<const char *>(buf), len);
    OPENSSL_free(buf);
    return out;
}

QString Certificate::base64() const { return base64Encode(der()); }

QByteArray Certificate::serialNumber() const
{
    if (!m_cert)
        return {};
    const ASN1_INTEGER *serial = X509_get0_serialNumber(m_cert.get());
    return QByteArray(reinterpret_cast<const char *>(ASN1_STRING_get0_data(serial)), ASN1_STRING_length(serial));
}

QString Certificate::serialNumberHex() const { return toHex(serialNumber(), true); }

// Serial bytes 0x33 0x30 0x30 give "300", though their hex form is "333030". A single byte that is
// not an ASCII digit makes the result empty.
QString Certificate::certificateNumber() const
{
    const QByteArray serial = serialNumber();
    if (serial.isEmpty())
        return {};
    for (char c : serial)
        if (c < '0' || c > '9')
            return {};
    return QString::fromLatin1(serial);
}

DistinguishedName Certificate::subject() const
{
    return m_cert ? readName(X509_get_subject_name(m_cert.get())) : DistinguishedName();
}

DistinguishedName Certificate::issuer() const
{
    return m_cert ? readName(X509_get_issuer_name(m_cert.get())) : DistinguishedName();
}

QDateTime Certificate::notBefore() const { return m_cert ? fromAsn1Time(X509_get0_notBefore(m_cert.get())) : QDateTime(); }
QDateTime Certificate::notAfter() const { return m_cert ? fromAsn1Time(X509_get0_notAfter(m_cert.get())) : QDateTime(); }

std::optional<quint32> Certificate::keyUsage() const
{
    if (!m_cert)
        return std::nullopt;
    const uint32_t ku = X509_get_key_usage(m_cert.get());
    if (ku == UINT32_MAX)
        return std::nullopt; // no extension
    // OpenSSL keeps the BIT STRING's bytes as read: bit 0 is 0x80 of the first byte.
    quint32 out = 0;
    // OpenSSL's values differ from KeyUsageFlag, so each bit is translated: 0xC0, digital
    // signature and non-repudiation, becomes 1 + 2 = 3.
    const std::pair<uint32_t, quint32> map[] = {
        {KU_DIGITAL_SIGNATURE, DigitalSignature}, {KU_NON_REPUDIATION, NonRepudiation},
        {KU_KEY_ENCIPHERMENT, KeyEncipherment},   {KU_DATA_ENCIPHERMENT, DataEncipherment},
        {KU_KEY_AGREEMENT, KeyAgreement},         {KU_KEY_CERT_SIGN, KeyCertSign},
        {KU_CRL_SIGN, CrlSign},                   {KU_ENCIPHER_ONLY, EncipherOnly},
        {KU_DECIPHER_ONLY, DecipherOnly}};
    for (const auto &[openssl, ours] : map)
        if (ku & openssl)
            out |= ours;
    return out;
}

PublicKey Certificate::publicKey() const
{
    if (!m_cert)
        return {};
    // X509_get_pubkey returns a reference of its own, so the PublicKey has to free it and stays
    // valid after the certificate is gone.
    EVP_PKEY *key = X509_get_pubkey(m_cert.get());
    return key ? PublicKey(std::shared_ptr<EVP_PKEY>(key, PkeyFree{})) : PublicKey();
}

// Compares the key's public part with the certificate's. A mismatch leaves entries in OpenSSL's
// error queue, which are cleared because false is an ordinary answer here.
bool Certificate::matches(const PrivateKey &key) const
{
    if (!m_cert || key.isNull())
        return false;
    const bool ok = X509_check_private_key(m_cert.get(), key.handle()) == 1;
    ERR_clear_error();
    return ok;
}

} // namespace nuv::crypto
