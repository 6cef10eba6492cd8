/*
 * Signs an XML document in place and checks such signatures, with canonicalize() supplying the
 * bytes and the crypto layer the digests and RSA operations. Two values are chained: a digest of
 * the document without its Signature goes into SignedInfo, and the RSA signature covers the
 * canonical SignedInfo. signEnveloped() must therefore digest before it adds the element, complete
 * SignedInfo before signing, and add SignatureValue and KeyInfo last. verifyEnveloped() recomputes
 * the digest from the finished document and checks the signature over SignedInfo. Both report
 * failure as false, with a message through setError().
 */
#include "platform/xml/Signature.h"

#include "platform/crypto/Certificate.h"
#include "platform/crypto/Keys.h"
#include "platform/crypto/OpenSslUtil.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace nuv::xml {

namespace {

const QString kDsig = QString::fromLatin1(kDsigNamespace);
// Algorithm identifiers, compared as exact strings. signEnveloped() writes the SHA-1 pair; the
// SHA-256 ones are only accepted when verifying.
const QString kC14N10 = QStringLiteral("http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
const QString kRsaSha1 = QStringLiteral("http://www.w3.org/2000/09/xmldsig#rsa-sha1");
const QString kRsaSha256 = QStringLiteral("http://www.w3.org/2001/04/xmldsig-more#rsa-sha256");
const QString kSha1 = QStringLiteral("http://www.w3.org/2000/09/xmldsig#sha1");
const QString kSha256 = QStringLiteral("http://www.w3.org/2001/04/xmlenc#sha256");
const QString kEnveloped = QStringLiteral("http://www.w3.org/2000/09/xmldsig#enveloped-signature");

using crypto::Certificate;
using crypto::DigestAlgorithm;

// The identity's key as the crypto layer holds it (one more reference, so the
// caller keeps its own).
crypto::PrivateKey borrowedKey(EVP_PKEY* key)
{
    // The shared_ptr below gives one reference back when it goes; without this increment the
    // caller's key would lose its own.
    EVP_PKEY_up_ref(key);
    return crypto::PrivateKey(std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free));
}

// The same bytes give different text by form: 0x33 0x30 is "30" as a certificate number and
// "13104" (0x3330) in decimal.
QString serialText(const Certificate& cert, SigningIdentity::Serial form)
{
    const QByteArray bytes = cert.serialNumber();
    if (form == SigningIdentity::Serial::CertificateNumber)
        return QString::fromLatin1(bytes);
    std::unique_ptr<BIGNUM, decltype(&BN_free)> bn(
        BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()), nullptr), BN_free);
    if (!bn)
        return {};
    char* dec = BN_bn2dec(bn.get());
    const QString s = QString::fromLatin1(dec);
    OPENSSL_free(dec);
    return s;
}

bool setError(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

const Namespaces& dsNs()
{
    // XPath matches on the namespace, not the prefix, so ds: also finds a Signature written with
    // another prefix or in the default namespace.
    static const Namespaces ns{{QStringLiteral("ds"), kDsig}};
    return ns;
}

} // namespace

QString certificateIssuerName(const QByteArray& certificateDer)
{
    const std::optional<Certificate> cert = Certificate::fromData(certificateDer);
    if (!cert)
        return {};
    crypto::detail::BioPtr bio(BIO_new(BIO_s_mem()));
    // RFC 2253 escaping, but in the certificate's own order and with UTF-8 kept.
    const unsigned long flags = XN_FLAG_RFC2253 & ~XN_FLAG_DN_REV & ~ASN1_STRFLGS_ESC_MSB;
    if (!bio || X509_NAME_print_ex(bio.get(), X509_get_issuer_name(cert->handle()), 0, flags) < 0)
        return {};
    char* data = nullptr;
    // data points into the BIO's own memory, with no terminator promised, so the text is copied by
    // length before bio is freed.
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
    const std::optional<Certificate> cert = Certificate::fromData(id.certificateDer);
    if (!cert)
        return setError(error, QStringLiteral("El certificado no se pudo leer"));
    const crypto::PublicKey publicKey = cert->publicKey();
    // SignatureMethod is fixed to RSA-SHA1 below, so a certificate with an EC key, say, is refused
    // before the document is touched.
    if (publicKey.isNull() || EVP_PKEY_get_base_id(publicKey.handle()) != EVP_PKEY_RSA)
        return setError(error, QStringLiteral("El certificado no tiene una llave RSA"));
    if (!id.privateKey && !id.signRsaSha1)
        return setError(error, QStringLiteral("No se indicó la llave privada"));

    // Digest of the document as it stands, which is what the enveloped
    // transform yields once the Signature is in place.
    const QByteArray docCanonical = canonicalize(doc);
    if (docCanonical.isNull())
        return setError(error, QStringLiteral("No se pudo obtener la forma canónica del documento"));
    const QByteArray digestValue = crypto::digest(DigestAlgorithm::Sha1, docCanonical).toBase64();

    // From here on the document is changed, so the one failure still possible has to take sig out
    // again.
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

    // Canonicalized while attached to the document: inclusive C14N also writes the namespace
    // declarations in scope from ancestors, so a detached SignedInfo could give other bytes than
    // the verifier gets.
    const QByteArray signedInfoCanonical = canonicalize(signedInfo);
    const QByteArray signature =
        id.privateKey ? crypto::sign(borrowedKey(id.privateKey), signedInfoCanonical, DigestAlgorithm::Sha1).value_or(QByteArray())
                      : id.signRsaSha1(signedInfoCanonical);
    // Both signing paths report failure as empty bytes. Checking with the certificate's public key
    // catches a key from another pair, which would sign without complaint.
    if (signature.isEmpty() || !crypto::verify(publicKey, signedInfoCanonical, signature, DigestAlgorithm::Sha1)) {
        // Without this a retry would also be refused as already signed.
        sig.remove();
        return setError(error, signature.isEmpty()
                                   ? QStringLiteral("No se pudo firmar con la llave privada")
                                   : QStringLiteral("La llave privada no corresponde al certificado"));
    }
    sig.appendElement(QStringLiteral("SignatureValue")).setText(QString::fromLatin1(signature.toBase64()));

    // KeyInfo lies outside SignedInfo, so adding it now leaves the signature valid.
    // verifyEnveloped() reads only X509Certificate back from it.
    Node x509 = sig.appendElement(QStringLiteral("KeyInfo")).appendElement(QStringLiteral("X509Data"));
    Node issuerSerial = x509.appendElement(QStringLiteral("X509IssuerSerial"));
    issuerSerial.appendElement(QStringLiteral("X509IssuerName")).setText(certificateIssuerName(id.certificateDer));
    issuerSerial.appendElement(QStringLiteral("X509SerialNumber")).setText(serialText(*cert, id.serial));
    x509.appendElement(QStringLiteral("X509Certificate")).setText(QString::fromLatin1(id.certificateDer.toBase64()));
    return true;
}

// Checks go from form to content to seal, and the first failure decides the message. Digest and
// signature are both needed: the digest ties the document to SignedInfo, the signature ties
// SignedInfo to the key.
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
    // Only refs.first() is digested below, so a second Reference would go unchecked and is
    // refused.
    if (c14nMethod != kC14N10 || (sigMethod != kRsaSha1 && sigMethod != kRsaSha256) || refs.size() != 1)
        return setError(error, invalid.arg(QStringLiteral("forma no admitida")));
    const Node ref = refs.first();
    const QList<Node> transforms = ref.selectNodes(QStringLiteral("ds:Transforms/ds:Transform/@Algorithm"), dsNs());
    // An empty URI means the whole document, and a single enveloped transform means without this
    // Signature. The digest below computes just that, so no other combination can be accepted.
    if (!ref.hasAttribute(QStringLiteral("URI")) || !ref.attribute(QStringLiteral("URI")).isEmpty()
        || transforms.size() != 1 || transforms.first().text() != kEnveloped)
        return setError(error, invalid.arg(QStringLiteral("referencia no admitida")));
    const QString digestMethod = ref.selectNode(QStringLiteral("ds:DigestMethod/@Algorithm"), dsNs()).text();
    if (digestMethod != kSha1 && digestMethod != kSha256)
        return setError(error, invalid.arg(QStringLiteral("resumen no admitido")));
    const DigestAlgorithm digestAlgorithm = digestMethod == kSha1 ? DigestAlgorithm::Sha1 : DigestAlgorithm::Sha256;

    const QByteArray expected = QByteArray::fromBase64(ref.selectNode(QStringLiteral("ds:DigestValue"), dsNs()).text().toLatin1());
    // Leaving sig out reproduces the bytes signEnveloped() digested before adding it. An empty
    // DigestValue is refused first, so it cannot match an empty digest result.
    if (expected.isEmpty() || crypto::digest(digestAlgorithm, canonicalize(doc, C14N::Inclusive10, false, sig)) != expected)
        return setError(error, invalid.arg(QStringLiteral("el contenido fue modificado")));

    QByteArray der = certificateDer;
    // Base64 may be wrapped over lines: simplified() turns each run of whitespace into one space
    // and remove() drops those, so "MII", a line break and "AB" become "MIIAB".
    if (der.isEmpty())
        der = QByteArray::fromBase64(
            sig.selectNode(QStringLiteral("ds:KeyInfo/ds:X509Data/ds:X509Certificate"), dsNs()).text().simplified().remove(u' ').toLatin1());
    const std::optional<Certificate> cert = Certificate::fromData(der);
    const crypto::PublicKey key = cert ? cert->publicKey() : crypto::PublicKey();
    if (key.isNull())
        return setError(error, invalid.arg(QStringLiteral("sin certificado legible")));
    const QByteArray value = QByteArray::fromBase64(
        sig.selectNode(QStringLiteral("ds:SignatureValue"), dsNs()).text().simplified().remove(u' ').toLatin1());
    // The hash here follows SignatureMethod, independently of the DigestMethod used for the
    // document.
    if (!crypto::verify(key, canonicalize(signedInfo), value,
                        sigMethod == kRsaSha1 ? DigestAlgorithm::Sha1 : DigestAlgorithm::Sha256))
        return setError(error, invalid.arg(QStringLiteral("el sello no corresponde")));
    return true;
}

} // namespace nuv::xml
