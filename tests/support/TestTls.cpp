/*
 * Makes an EC key, a self-signed certificate and a server SSL_CTX on the first call of instance(),
 * and writes the certificate as PEM for clients to trust. All of it runs inside one call_once, so
 * concurrent callers wait and then share one object. A failing step stores its reason in g_error
 * and returns early, which leaves the pointer null; later calls return that null without trying
 * again.
 */
#include "support/TestTls.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <csignal>
#include <memory>
#include <mutex>

namespace nuv::test {

namespace {

QString g_error;

// The certificate is its own issuer, hence cert twice in the context. The "hash" key identifier is
// computed from its public key, so the key must be set before this is called.
bool addExtension(X509* cert, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

QByteArray certificatePem(X509* cert)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1)
        return {};
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    // Copies the bytes: data points into the BIO, which is freed on return.
    return QByteArray(data, n);
}

} // namespace

QString TestTls::error()
{
    return g_error;
}

const TestTls* TestTls::instance()
{
    static std::once_flag once;
    static TestTls* tls = nullptr;
    std::call_once(once, [] {
        // A client that hangs up mid-handshake must not kill the test program.
        std::signal(SIGPIPE, SIG_IGN);
        // Static, so the folder and the PEM in it last until the program exits.
        static QTemporaryDir dir;
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
        std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), &X509_free);
        if (!dir.isValid() || !key || !cert) {
            g_error = QStringLiteral("could not create the test key or folder");
            return;
        }
        X509* x = cert.get();
        // Versions count from zero: 2 means X.509 v3, which extensions need.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        // Valid from an hour ago, so a clock slightly behind still accepts it, until 172800
        // seconds (two days) from now.
        X509_gmtime_adj(X509_getm_notBefore(x), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x), 2 * 86400);
        X509_set_pubkey(x, key.get());
        X509_NAME* name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("nuv test CA"),
                                   -1, -1, 0);
        X509_set_issuer_name(x, name);
        if (!addExtension(x, NID_basic_constraints, "critical,CA:TRUE")
            || !addExtension(x, NID_subject_key_identifier, "hash")
            || !addExtension(x, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost")
            || X509_sign(x, key.get(), EVP_sha256()) == 0) {
            g_error = QStringLiteral("could not sign the test certificate");
            return;
        }
        const QString caFile = QDir(dir.path()).filePath(QStringLiteral("test-ca.pem"));
        QFile f(caFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(certificatePem(x)) <= 0) {
            g_error = QStringLiteral("could not write %1").arg(caFile);
            return;
        }
        f.close();
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        // The context takes its own references, so key and cert may be released when the lambda
        // ends.
        if (!ctx || SSL_CTX_use_certificate(ctx, x) != 1 || SSL_CTX_use_PrivateKey(ctx, key.get()) != 1) {
            SSL_CTX_free(ctx);
            g_error = QStringLiteral("could not set up the TLS server context");
            return;
        }
        tls = new TestTls; // lives as long as the program
        tls->m_caFile = caFile;
        tls->m_context = ctx;
    });
    return tls;
}

} // namespace nuv::test
