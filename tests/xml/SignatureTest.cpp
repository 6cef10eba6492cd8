/*
 * Signs small SAT request documents in place with signEnveloped, then checks the outcome by
 * separate routes: the digest is recomputed from the request bytes, OpenSSL checks the signature
 * value over a SignedInfo written by hand, and both verifyEnveloped and the xmlsec library judge
 * the whole document. The digest comparisons work because the bodies are built already in
 * canonical form, so hashing the source text must give the stored DigestValue. The Csd that owns
 * the key must outlive the identity that borrows it.
 */
#include "platform/xml/Dom.h"
#include "platform/xml/Signature.h"
#include "platform/xml/Writer.h"
#include "support/TestPaths.h"

#include <QFile>
#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <xmlsec/openssl/app.h>
#include <xmlsec/openssl/crypto.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <memory>

using namespace nuv::xml;

namespace {

const char kCancelNs[] = "http://cancelacfd.sat.gob.mx";
// No element or attribute in the bodies uses these two namespaces, but inclusive canonicalization
// copies their declarations onto SignedInfo, so they are part of the signed bytes.
const char kXsd[] = "http://www.w3.org/2001/XMLSchema";
const char kXsi[] = "http://www.w3.org/2001/XMLSchema-instance";

struct PkeyFree { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The SAT test CSD: encrypted PKCS#8 key and DER certificate.
struct Csd {
    PkeyPtr key;
    QByteArray certDer;
};

Csd loadCsd()
{
    const QString dir = nuv::test::satDir() + QStringLiteral("/csd/");
    Csd csd;
    csd.certDer = readFile(dir + QStringLiteral("eku9003173c9_csd.cer"));
    const QByteArray keyDer = readFile(dir + QStringLiteral("eku9003173c9_csd.key"));
    // Trimmed because a line end after the password in the file would otherwise count as part of
    // it.
    const QByteArray password = readFile(dir + QStringLiteral("password.txt")).trimmed();
    BIO* bio = BIO_new_mem_buf(keyDer.constData(), static_cast<int>(keyDer.size()));
    // With no callback given, OpenSSL takes the last argument as a zero-terminated passphrase. A
    // wrong password or a damaged key gives null, so key ends up empty, which the two tests that
    // sign successfully assert against first.
    csd.key.reset(d2i_PKCS8PrivateKey_bio(bio, nullptr, nullptr, const_cast<char*>(password.constData())));
    BIO_free(bio);
    return csd;
}

// The request body as the cancellation builder writes it: one line, its own
// canonical form.
QByteArray cancellationBody(const QString& rfc)
{
    Writer::Layout layout;
    layout.indent = false;
    Writer w(layout);
    w.startElement(u"Cancelacion");
    // The calls follow canonical order: the default namespace, then the prefixed declarations by
    // prefix, then the attributes by name, Fecha before RfcEmisor. Another order would mean the
    // same XML, but the SHA-1 of these bytes would no longer equal the digest taken over the
    // canonical form.
    w.attribute(u"xmlns", QString::fromLatin1(kCancelNs));
    w.attribute(u"xmlns:xsd", QString::fromLatin1(kXsd));
    w.attribute(u"xmlns:xsi", QString::fromLatin1(kXsi));
    w.attribute(u"Fecha", u"2023-01-10T10:11:12");
    w.attribute(u"RfcEmisor", rfc);
    w.startElement(u"Folios");
    w.startElement(u"UUID");
    w.text(u"CEE4BE01-ADFA-4DEB-8421-ADD60F0BEDAC");
    w.endElement();
    w.endElement();
    w.endElement();
    return w.finish();
}

QByteArray sha1Base64(const QByteArray& data)
{
    unsigned char md[20];
    SHA1(reinterpret_cast<const unsigned char*>(data.constData()), static_cast<size_t>(data.size()), md);
    return QByteArray(reinterpret_cast<const char*>(md), 20).toBase64();
}

// XPath 1.0 has no default namespace, so the queries need a prefix even though the signature is
// written with a plain xmlns. Matching goes by URI; the prefix itself need not occur in the
// document.
const Namespaces kDs = {{QStringLiteral("ds"), QStringLiteral("http://www.w3.org/2000/09/xmldsig#")}};

QString dsText(const Document& doc, const char* path)
{
    return doc.selectNode(QString::fromLatin1(path), kDs).text();
}

// An independent verifier: the xmlsec library, given only the public key.
bool xmlsecVerifies(const Document& doc, const QByteArray& certDer)
{
    static const bool ready = xmlSecInit() == 0 && xmlSecOpenSSLAppInit(nullptr) == 0 && xmlSecOpenSSLInit() == 0;
    if (!ready)
        return false;
    xmlNodePtr sig = xmlSecFindNode(reinterpret_cast<xmlNodePtr>(doc.root().raw()), xmlSecNodeSignature, xmlSecDSigNs);
    xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
    if (!sig || !ctx)
        return false;
    // Setting signKey makes xmlsec use this certificate's public key rather than look for one in
    // the document's KeyInfo. The context owns the key from here on and frees it in
    // xmlSecDSigCtxDestroy.
    ctx->signKey = xmlSecOpenSSLAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(certDer.constData()),
                                                 static_cast<xmlSecSize>(certDer.size()), xmlSecKeyDataFormatCertDer,
                                                 nullptr, nullptr, nullptr);
    // A return of 0 says only that the signature could be processed; whether it matches is in
    // status, so both are needed.
    const bool ok = ctx->signKey && xmlSecDSigCtxVerify(ctx, sig) == 0 && ctx->status == xmlSecDSigStatusSucceeded;
    xmlSecDSigCtxDestroy(ctx);
    return ok;
}

} // namespace

TEST(Signature, SatCancellationRequest)
{
    NUV_REQUIRE_SAT();
    const Csd csd = loadCsd();
    ASSERT_TRUE(csd.key && !csd.certDer.isEmpty());

    // "&" reaches the document escaped and "Ñ" as two UTF-8 bytes; the digest
    // covers exactly those bytes.
    const QByteArray body = cancellationBody(QString::fromUtf8("EKU9003173C9&Ñ"));
    ASSERT_TRUE(body.contains("RfcEmisor=\"EKU9003173C9&amp;\xC3\x91\""));
    Document doc = Document::parse(body);
    ASSERT_FALSE(doc.isNull());

    SigningIdentity id;
    id.privateKey = csd.key.get();
    id.certificateDer = csd.certDer;
    id.serial = SigningIdentity::Serial::CertificateNumber;
    QString error;
    ASSERT_TRUE(signEnveloped(doc, id, &error)) << qPrintable(error);

    // Round trip through bytes, as the request travels.
    const QByteArray signedBytes = doc.toBytes();
    const Document sent = Document::parse(signedBytes);
    ASSERT_FALSE(sent.isNull());

    const QString digest = dsText(sent, "/*/ds:Signature/ds:SignedInfo/ds:Reference/ds:DigestValue");
    // The enveloped-signature transform drops the Signature element before hashing, so the digest
    // is still that of the body before signing.
    EXPECT_EQ(digest.toLatin1(), sha1Base64(body));
    EXPECT_EQ(sent.root().childElements().last().localName(), QStringLiteral("Signature"));
    // With Serial::CertificateNumber the bytes of the serial are read as ASCII digits: 0x33 0x30
    // 0x30 and so on give "300...". The next test keeps the default and gets the same serial as
    // one long decimal integer.
    EXPECT_EQ(dsText(sent, "//ds:X509SerialNumber"), QStringLiteral("30001000000400002434"));
    EXPECT_EQ(dsText(sent, "//ds:X509Certificate").toLatin1(), csd.certDer.toBase64());
    EXPECT_TRUE(dsText(sent, "//ds:X509IssuerName").startsWith(QStringLiteral("CN=AC UAT,O=SERVICIO DE ADMINISTRACION TRIBUTARIA,")))
        << qPrintable(dsText(sent, "//ds:X509IssuerName"));

    // The canonical SignedInfo, written out by hand: the in-scope namespace
    // declarations on its start tag, empty elements as start and end tags.
    const QByteArray canonicalSignedInfo =
        "<SignedInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
        "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></CanonicalizationMethod>"
        "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"></SignatureMethod>"
        "<Reference URI=\"\"><Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\">"
        "</Transform></Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"></DigestMethod>"
        "<DigestValue>" + sha1Base64(body) + "</DigestValue></Reference></SignedInfo>";
    const QByteArray signature = QByteArray::fromBase64(dsText(sent, "//ds:SignatureValue").toLatin1());
    const auto* p = reinterpret_cast<const unsigned char*>(csd.certDer.constData());
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(csd.certDer.size()));
    ASSERT_NE(cert, nullptr);
    // X509_get_pubkey returns a reference of its own, so the certificate can be freed at once
    // while pub stays valid.
    PkeyPtr pub(X509_get_pubkey(cert));
    X509_free(cert);
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    ASSERT_EQ(EVP_DigestVerifyInit(md, nullptr, EVP_sha1(), nullptr, pub.get()), 1);
    // The text checked here does not come from the signer's own canonicalizer. A mistake shared by
    // signing and verifying could pass verifyEnveloped but would fail here.
    EXPECT_EQ(EVP_DigestVerify(md, reinterpret_cast<const unsigned char*>(signature.constData()), static_cast<size_t>(signature.size()),
                               reinterpret_cast<const unsigned char*>(canonicalSignedInfo.constData()),
                               static_cast<size_t>(canonicalSignedInfo.size())),
              1);
    EVP_MD_CTX_free(md);

    EXPECT_TRUE(verifyEnveloped(sent, &error)) << qPrintable(error);
    EXPECT_TRUE(xmlsecVerifies(sent, csd.certDer));

    // Any change to the signed content breaks it.
    Document tampered = Document::parse(signedBytes);
    // One second later and still well-formed: SignedInfo and its signature are untouched, so it is
    // the digest of the content that no longer agrees.
    tampered.root().setAttribute(QStringLiteral("Fecha"), QStringLiteral("2023-01-10T10:11:13"));
    EXPECT_FALSE(verifyEnveloped(tampered, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("modificado"))) << qPrintable(error);
    EXPECT_FALSE(xmlsecVerifies(tampered, csd.certDer));

    // A second signature on a signed document is refused.
    EXPECT_FALSE(signEnveloped(doc, id, &error));
}

TEST(Signature, EmptyRootAndSigningCallback)
{
    NUV_REQUIRE_SAT();
    const Csd csd = loadCsd();
    ASSERT_TRUE(csd.key);
    // The related-documents query: a root without children.
    const QByteArray body = "<PeticionConsultaRelacionados xmlns=\"http://cancelacfd.sat.gob.mx\" xmlns:xsd=\"" + QByteArray(kXsd)
        + "\" xmlns:xsi=\"" + QByteArray(kXsi) + "\" RfcPacEnviaSolicitud=\"AAA010101AAA\" RfcReceptor=\"EKU9003173C9\" "
          "Uuid=\"CEE4BE01-ADFA-4DEB-8421-ADD60F0BEDAC\"></PeticionConsultaRelacionados>";
    Document doc = Document::parse(body);
    SigningIdentity id;
    id.certificateDer = csd.certDer;
    EVP_PKEY* key = csd.key.get();
    // Returns the raw signature bytes, not Base64, and captures the bare key pointer, which csd
    // keeps alive. An empty result stands for failure, which signEnveloped has to refuse, as the
    // last test checks.
    id.signRsaSha1 = [key](const QByteArray& data) {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        size_t len = 0;
        QByteArray sig;
        const auto* in = reinterpret_cast<const unsigned char*>(data.constData());
        // The EVP_DigestSign call with a null buffer only reports how much room the signature
        // needs; the one inside the block writes it.
        if (EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, key) == 1
            && EVP_DigestSign(ctx, nullptr, &len, in, static_cast<size_t>(data.size())) == 1) {
            sig.resize(static_cast<qsizetype>(len));
            EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len, in, static_cast<size_t>(data.size()));
        }
        EVP_MD_CTX_free(ctx);
        return sig;
    };
    QString error;
    ASSERT_TRUE(signEnveloped(doc, id, &error)) << qPrintable(error);
    // The body spells its empty root with a start and an end tag because canonical form has no
    // self-closing tags; with "/>" this comparison would fail.
    EXPECT_EQ(dsText(doc, "//ds:DigestValue").toLatin1(), sha1Base64(body));
    EXPECT_EQ(dsText(doc, "//ds:X509SerialNumber"), QStringLiteral("292233162870206001759766198444326234574038512436"));
    EXPECT_TRUE(doc.toBytes().contains("Uuid=\"CEE4BE01-ADFA-4DEB-8421-ADD60F0BEDAC\"><Signature xmlns="));
    EXPECT_TRUE(verifyEnveloped(Document::parse(doc.toBytes()), &error)) << qPrintable(error);
    EXPECT_TRUE(xmlsecVerifies(doc, csd.certDer));
}

// The refusals share one doc, so none may leave a Signature behind: a leftover would make the next
// call fail for being already signed and hide the cause under test.
TEST(Signature, KeyThatIsNotTheCertificatesIsRefused)
{
    NUV_REQUIRE_SAT();
    const Csd csd = loadCsd();
    PkeyPtr other(EVP_RSA_gen(2048));
    ASSERT_TRUE(other);
    const QByteArray body = cancellationBody(QStringLiteral("EKU9003173C9"));
    Document doc = Document::parse(body);

    SigningIdentity id;
    id.privateKey = other.get();
    id.certificateDer = csd.certDer;
    QString error;
    EXPECT_FALSE(signEnveloped(doc, id, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no corresponde"))) << qPrintable(error);
    EXPECT_EQ(doc.toBytes(false).trimmed(), body); // left as it was

    // Cleared so that the callback is the one source of a signature; its empty return has to count
    // as failure.
    id.privateKey = nullptr;
    id.signRsaSha1 = [](const QByteArray&) { return QByteArray(); };
    EXPECT_FALSE(signEnveloped(doc, id, &error));
    id.signRsaSha1 = nullptr;
    EXPECT_FALSE(signEnveloped(doc, id, &error));
    id.privateKey = csd.key.get();
    id.certificateDer = "not a certificate";
    EXPECT_FALSE(signEnveloped(doc, id, &error));
    EXPECT_EQ(doc.toBytes(false).trimmed(), body);
}
