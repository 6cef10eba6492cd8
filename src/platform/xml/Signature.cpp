#include "platform/xml/Signature.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace nuv::xml {

namespace {

const QString kDsig = QString::fromLatin1(kDsigNamespace);
const QString kC14N10 = QStringLiteral("http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
const QString kRsaSha1 = QStringLiteral("http://www.w3.org/2000/09/xmldsig#rsa-sha1");
const QString kRsaSha256 = QStringLiteral("http://www.w3.org/2001/04/xmldsig-more#rsa-sha256");
const QString kSha1 = QStringLiteral("http://www.w3.org/2000/09/xmldsig#sha1");
const QString kSha256 = QStringLiteral("http://www.w3.org/2001/04/xmlenc#sha256");
const QString kEnveloped = QStringLiteral("http://www.w3.org/2000/09/xmldsig#enveloped-signature");

struct X509Free { void operator()(X509* x) const { X509_free(x); } };
struct PkeyFree { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
struct MdCtxFree { void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); } };
struct BioFree { void operator()(BIO* b) const { BIO_free(b); } };
struct BnFree { void operator()(BIGNUM* b) const { BN_free(b); } };
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

X509Ptr readCertificate(const QByteArray& der)
{
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    return X509Ptr(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

QByteArray digest(const EVP_MD* md, const QByteArray& data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!EVP_Digest(data.constData(), static_cast<size_t>(data.size()), out, &len, md, nullptr))
        return {};
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(len));
}

QByteArray signWithKey(EVP_PKEY* key, const EVP_MD* md, const QByteArray& data)
{
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    size_t len = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(data.constData());
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, key) != 1
        || EVP_DigestSign(ctx.get(), nullptr, &len, in, static_cast<size_t>(data.size())) != 1)
        return {};
    QByteArray sig(static_cast<qsizetype>(len), Qt::Uninitialized);
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len, in, static_cast<size_t>(data.size())) != 1)
        return {};
    sig.resize(static_cast<qsizetype>(len));
    return sig;
}

bool verifyWithKey(EVP_PKEY* key, const EVP_MD* md, const QByteArray& data, const QByteArray& sig)
{
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, key) == 1
        && EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.constData()), static_cast<size_t>(sig.size()),
                            reinterpret_cast<const unsigned char*>(data.constData()), static_cast<size_t>(data.size())) == 1;
}

QString serialText(X509* cert, SigningIdentity::Serial form)
{
    std::unique_ptr<BIGNUM, BnFree> bn(ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr));
    if (!bn)
        return {};
    if (form == SigningIdentity::Serial::Decimal) {
        char* dec = BN_bn2dec(bn.get());
        const QString s = QString::fromLatin1(dec);
        OPENSSL_free(dec);
        return s;
    }
    QByteArray bytes(BN_num_bytes(bn.get()), Qt::Uninitialized);
    BN_bn2bin(bn.get(), reinterpret_cast<unsigned char*>(bytes.data()));
    return QString::fromLatin1(bytes);
}

bool setError(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

const Namespaces& dsNs()
{
    static const Namespaces ns{{QStringLiteral("ds"), kDsig}};
    return ns;
}

} // namespace

QString certificateIssuerName(const QByteArray& certificateDer)
{
    X509Ptr cert = readCertificate(certificateDer);
    if (!cert)
        return {};
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    // RFC 2253 escaping, but in the certificate's own order and with UTF-8 kept.
    const unsigned long flags = XN_FLAG_RFC2253 & ~XN_FLAG_DN_REV & ~ASN1_STRFLGS_ESC_MSB;
    if (!bio || X509_NAME_print_ex(bio.get(), X509_get_issuer_name(cert.get()), 0, flags) < 0)
        return {};
    char* data = nullptr;
    const long len = BIO_get_mem_data(bio.get(), &data);
    return QString::fromUtf8(data, len);
}

bool signEnveloped(Document& doc, const SigningIdentity& id, QString* error)
{
    Node root = doc.root();
    if (root.isNull())
        return setError(error, QStringLiteral("No hay documento XML que firmar"));
    if (root.selectNode(QStringLiteral("ds:Signature"), dsNs()))
        return setError(error, QStringLiteral("El documento XML ya está firmado"));
    X509Ptr cert = readCertificate(id.certificateDer);
    if (!cert)
        return setError(error, QStringLiteral("El certificado no se pudo leer"));
    PkeyPtr publicKey(X509_get_pubkey(cert.get()));
    if (!publicKey || EVP_PKEY_get_base_id(publicKey.get()) != EVP_PKEY_RSA)
        return setError(error, QStringLiteral("El certificado no tiene una llave RSA"));
    if (!id.privateKey && !id.signRsaSha1)
        return setError(error, QStringLiteral("No se indicó la llave privada"));

    // Digest of the document as it stands, which is what the enveloped
    // transform yields once the Signature is in place.
    const QByteArray docCanonical = canonicalize(doc);
    if (docCanonical.isNull())
        return setError(error, QStringLiteral("No se pudo obtener la forma canónica del documento"));
    const QByteArray digestValue = digest(EVP_sha1(), docCanonical).toBase64();

    Node sig = root.appendElement(QStringLiteral("Signature"), kDsig);
    Node signedInfo = sig.appendElement(QStringLiteral("SignedInfo"));
    signedInfo.appendElement(QStringLiteral("CanonicalizationMethod")).setAttribute(QStringLiteral("Algorithm"), kC14N10);
    signedInfo.appendElement(QStringLiteral("SignatureMethod")).setAttribute(QStringLiteral("Algorithm"), kRsaSha1);
    Node reference = signedInfo.appendElement(QStringLiteral("Reference"));
    reference.setAttribute(QStringLiteral("URI"), QString());
    reference.appendElement(QStringLiteral("Transforms"))
        .appendElement(QStringLiteral("Transform"))
        .setAttribute(QStringLiteral("Algorithm"), kEnveloped);
    reference.appendElement(QStringLiteral("DigestMethod")).setAttribute(QStringLiteral("Algorithm"), kSha1);
    reference.appendElement(QStringLiteral("DigestValue")).setText(QString::fromLatin1(digestValue));

    const QByteArray signedInfoCanonical = canonicalize(signedInfo);
    const QByteArray signature = id.privateKey ? signWithKey(id.privateKey, EVP_sha1(), signedInfoCanonical)
                                               : id.signRsaSha1(signedInfoCanonical);
    if (signature.isEmpty() || !verifyWithKey(publicKey.get(), EVP_sha1(), signedInfoCanonical, signature)) {
        sig.remove();
        return setError(error, signature.isEmpty()
                                   ? QStringLiteral("No se pudo firmar con la llave privada")
                                   : QStringLiteral("La llave privada no corresponde al certificado"));
    }
    sig.appendElement(QStringLiteral("SignatureValue")).setText(QString::fromLatin1(signature.toBase64()));

    Node x509 = sig.appendElement(QStringLiteral("KeyInfo")).appendElement(QStringLiteral("X509Data"));
    Node issuerSerial = x509.appendElement(QStringLiteral("X509IssuerSerial"));
    issuerSerial.appendElement(QStringLiteral("X509IssuerName")).setText(certificateIssuerName(id.certificateDer));
    issuerSerial.appendElement(QStringLiteral("X509SerialNumber")).setText(serialText(cert.get(), id.serial));
    x509.appendElement(QStringLiteral("X509Certificate")).setText(QString::fromLatin1(id.certificateDer.toBase64()));
    return true;
}

bool verifyEnveloped(const Document& doc, QString* error, const QByteArray& certificateDer)
{
    const QString invalid = QStringLiteral("La firma del documento no es válida: %1");
    const Node sig = doc.root().selectNode(QStringLiteral("ds:Signature"), dsNs());
    if (sig.isNull())
        return setError(error, QStringLiteral("El documento no está firmado"));
    const Node signedInfo = sig.selectNode(QStringLiteral("ds:SignedInfo"), dsNs());
    const QString c14nMethod = signedInfo.selectNode(QStringLiteral("ds:CanonicalizationMethod/@Algorithm"), dsNs()).text();
    const QString sigMethod = signedInfo.selectNode(QStringLiteral("ds:SignatureMethod/@Algorithm"), dsNs()).text();
    const QList<Node> refs = signedInfo.selectNodes(QStringLiteral("ds:Reference"), dsNs());
    if (c14nMethod != kC14N10 || (sigMethod != kRsaSha1 && sigMethod != kRsaSha256) || refs.size() != 1)
        return setError(error, invalid.arg(QStringLiteral("forma no admitida")));
    const Node ref = refs.first();
    const QList<Node> transforms = ref.selectNodes(QStringLiteral("ds:Transforms/ds:Transform/@Algorithm"), dsNs());
    if (!ref.hasAttribute(QStringLiteral("URI")) || !ref.attribute(QStringLiteral("URI")).isEmpty()
        || transforms.size() != 1 || transforms.first().text() != kEnveloped)
        return setError(error, invalid.arg(QStringLiteral("referencia no admitida")));
    const QString digestMethod = ref.selectNode(QStringLiteral("ds:DigestMethod/@Algorithm"), dsNs()).text();
    const EVP_MD* digestMd = digestMethod == kSha1 ? EVP_sha1() : digestMethod == kSha256 ? EVP_sha256() : nullptr;
    if (!digestMd)
        return setError(error, invalid.arg(QStringLiteral("resumen no admitido")));

    const QByteArray expected = QByteArray::fromBase64(ref.selectNode(QStringLiteral("ds:DigestValue"), dsNs()).text().toLatin1());
    if (expected.isEmpty() || digest(digestMd, canonicalize(doc, C14N::Inclusive10, false, sig)) != expected)
        return setError(error, invalid.arg(QStringLiteral("el contenido fue modificado")));

    QByteArray der = certificateDer;
    if (der.isEmpty())
        der = QByteArray::fromBase64(
            sig.selectNode(QStringLiteral("ds:KeyInfo/ds:X509Data/ds:X509Certificate"), dsNs()).text().simplified().remove(u' ').toLatin1());
    X509Ptr cert = readCertificate(der);
    PkeyPtr key(cert ? X509_get_pubkey(cert.get()) : nullptr);
    if (!key)
        return setError(error, invalid.arg(QStringLiteral("sin certificado legible")));
    const QByteArray value = QByteArray::fromBase64(
        sig.selectNode(QStringLiteral("ds:SignatureValue"), dsNs()).text().simplified().remove(u' ').toLatin1());
    if (!verifyWithKey(key.get(), sigMethod == kRsaSha1 ? EVP_sha1() : EVP_sha256(), canonicalize(signedInfo), value))
        return setError(error, invalid.arg(QStringLiteral("el sello no corresponde")));
    return true;
}

} // namespace nuv::xml
