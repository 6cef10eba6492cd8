/*
 * Packs a certificate and its private key into a password-protected PKCS#12 container and reads
 * one back. Both directions work on a NUL-terminated copy of the password, which is overwritten as
 * soon as the last OpenSSL call that needs it has run, before the result is examined. Failures
 * return nullopt and describe the cause through the optional error pointer.
 */
#include "platform/crypto/Pkcs12.h"

#include "platform/crypto/OpenSslUtil.h"

#include <openssl/pkcs12.h>

namespace nuv::crypto {

using namespace detail;

namespace {
struct P12Free { void operator()(PKCS12 *p) const { PKCS12_free(p); } };
using P12Ptr = std::unique_ptr<PKCS12, P12Free>;
} // namespace

std::optional<QByteArray> createPkcs12(const Certificate &certificate, const PrivateKey &key,
                                       const QByteArray &password, Pkcs12Profile profile, QString *error)
{
    if (certificate.isNull() || key.isNull() || !certificate.matches(key)) {
        if (error)
            *error = QStringLiteral("certificate and key do not belong together");
        return std::nullopt;
    }
    // A NUL-terminated copy: the PKCS#12 API takes a C string.
    QByteArray pass = password;
    pass.append('\0');
    const bool legacy = profile == Pkcs12Profile::Legacy;
    // Zero lets OpenSSL choose its default encryption for both the key and the certificate.
    const int pbe = legacy ? NID_pbe_WithSHA1And3_Key_TripleDES_CBC : 0;
    // Legacy: no MAC from create(), then the SHA-1 MAC old readers expect.
    P12Ptr p12(PKCS12_create(pass.constData(), nullptr, key.handle(), certificate.handle(), nullptr, pbe, pbe, 0,
                             legacy ? -1 : 0, 0));
    // The length -1 makes OpenSSL measure the password up to its NUL. If the MAC cannot be set,
    // dropping the container leads to the common failure path, so none is returned without a MAC.
    if (p12 && legacy && PKCS12_set_mac(p12.get(), pass.constData(), -1, nullptr, 0, 2048, EVP_sha1()) != 1)
        p12.reset();
    OPENSSL_cleanse(pass.data(), size_t(pass.size()));
    if (!p12) {
        setError(error, "PKCS#12 creation failed");
        return std::nullopt;
    }
    unsigned char *buf = nullptr;
    // With a null buffer pointer, OpenSSL allocates the output itself; it must be released with
    // OPENSSL_free() once copied.
    const int len = i2d_PKCS12(p12.get(), &buf);
    if (len <= 0) {
        setError(error, "PKCS#12 encoding failed");
        return std::nullopt;
    }
    QByteArray out(reinterpret_cast<const char *>(buf), len);
    OPENSSL_free(buf);
    return out;
}

std::optional<Pkcs12Contents> readPkcs12(const QByteArray &data, const QByteArray &password, QString *error)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData());
    P12Ptr p12(d2i_PKCS12(nullptr, &p, long(data.size())));
    if (!p12) {
        setError(error, "not a PKCS#12 file");
        return std::nullopt;
    }
    QByteArray pass = password;
    pass.append('\0');
    EVP_PKEY *pkey = nullptr;
    X509 *cert = nullptr;
    const bool ok = PKCS12_verify_mac(p12.get(), pass.constData(), -1) == 1
                    && PKCS12_parse(p12.get(), pass.constData(), &pkey, &cert, nullptr) == 1;
    OPENSSL_cleanse(pass.data(), size_t(pass.size()));
    // A container that opens but lacks the key or the certificate is refused as well. Both free
    // functions accept null, so whichever object was produced is released.
    if (!ok || !pkey || !cert) {
        EVP_PKEY_free(pkey);
        X509_free(cert);
        setError(error, "PKCS#12 file cannot be opened with this password");
        return std::nullopt;
    }
    // Removes errors queued on this thread so that they do not appear in a later, unrelated
    // report.
    ERR_clear_error();
    return Pkcs12Contents{PrivateKey(std::shared_ptr<EVP_PKEY>(pkey, PkeyFree{})), Certificate(cert)};
}

} // namespace nuv::crypto
