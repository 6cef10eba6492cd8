/*
 * Generates an X.509 certificate with OpenSSL and writes it to disk next to its encrypted private
 * key. crearCsd fills in the certificate from the options, attaches the public key and the key
 * usages, and signs last, since the signature covers what was set before it. The static keys are
 * generated on the first call and shared by later ones.
 */
#include "TestCsd.h"

#include "platform/crypto/Keys.h"

#include <QFile>

#include <openssl/x509v3.h>

namespace nuv::test {

namespace {

void addEntry(X509_NAME *name, const char *field, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(utf8.constData()),
                               int(utf8.size()), -1, 0);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Noon UTC falls on the same calendar day from UTC-12 to UTC+11, so date comparisons hold in those
// local zones.
time_t noon(const QDate &d) { return time_t(QDateTime(d, QTime(12, 0), Qt::UTC).toSecsSinceEpoch()); }

} // namespace

CsdFiles crearCsd(const QString &dir, const QString &base, const CsdOpciones &opciones)
{
    // One issuer key for the whole run is enough: nothing checks the chain.
    static const auto caKey = crypto::PrivateKey::generateRsa(2048);
    static const auto sharedKey = crypto::PrivateKey::generateRsa(2048);
    // With the shared key, the .key of one call also fits the .cer of another; a mismatch needs
    // llavePropia.
    const auto key = opciones.llavePropia ? crypto::PrivateKey::generateRsa(2048) : sharedKey;

    X509 *cert = X509_new();
    // The value 2 encodes X.509 v3, the version that allows the key usage extension.
    X509_set_version(cert, 2);
    const QByteArray serial = opciones.numero.toLatin1();
    // The serial number is made of the digits' ASCII bytes, not their numeric value: "30..."
    // starts with 0x33 0x30.
    BIGNUM *bn = BN_bin2bn(reinterpret_cast<const unsigned char *>(serial.constData()), int(serial.size()), nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    BN_free(bn);
    ASN1_TIME_set(X509_getm_notBefore(cert), noon(opciones.desde));
    ASN1_TIME_set(X509_getm_notAfter(cert), noon(opciones.hasta));

    X509_NAME *subject = X509_get_subject_name(cert);
    addEntry(subject, "CN", opciones.nombre);
    addEntry(subject, "name", opciones.nombre);
    addEntry(subject, "O", opciones.nombre);
    addEntry(subject, "x500UniqueIdentifier", opciones.rfc + QStringLiteral(" / ") + opciones.rfcRepresentante);
    addEntry(subject, "serialNumber", QStringLiteral(" / XIQB891116MGRMZR05"));
    addEntry(subject, "OU", QStringLiteral("Escuela Kemper Urgate"));
    X509_NAME *issuer = X509_get_issuer_name(cert);
    addEntry(issuer, "CN", opciones.emisorCn);
    addEntry(issuer, "O", opciones.emisorO);
    addEntry(issuer, "OU", QStringLiteral("SAT-IES Authority"));
    addEntry(issuer, "C", QStringLiteral("MX"));
    if (!opciones.emisorUltimo.isEmpty())
        addEntry(issuer, "L", opciones.emisorUltimo);

    X509_set_pubkey(cert, key->handle());
    X509_EXTENSION *ku = X509V3_EXT_conf_nid(nullptr, nullptr, NID_key_usage, opciones.usos.toLatin1().constData());
    X509_add_ext(cert, ku, -1);
    X509_EXTENSION_free(ku);
    X509_sign(cert, caKey->handle(), EVP_sha256());

    unsigned char *der = nullptr;
    // With a null pointer i2d_X509 allocates the buffer, hence the OPENSSL_free after the write.
    const int len = i2d_X509(cert, &der);
    CsdFiles files{dir + QLatin1Char('/') + base + QStringLiteral(".cer"),
                   dir + QLatin1Char('/') + base + QStringLiteral(".key"), QStringLiteral("clave ñ 123")};
    writeFile(files.rutaCer, QByteArray(reinterpret_cast<const char *>(der), len));
    OPENSSL_free(der);
    X509_free(cert);
    writeFile(files.rutaKey, key->toEncryptedPkcs8(files.password.toUtf8()));
    return files;
}

} // namespace nuv::test
