/*
 * Reads, writes and generates private keys, and computes digests and PKCS#1 v1.5 signatures
 * through OpenSSL. Keys are shared handles, so copying a key object copies a reference and not the
 * key. Signer and DigestRecovery keep a context prepared by create() for repeated use, and the
 * free functions sign() and recoverDigest() build one for a single call. Failures come back as
 * nullopt, false or an empty array, and most paths empty OpenSSL's error queue before returning.
 */
#include "platform/crypto/Keys.h"

#include "platform/crypto/OpenSslUtil.h"

#include <QFile>

#include <openssl/core_names.h>
#include <openssl/decoder.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>

namespace nuv::crypto {

using namespace detail;

namespace {

// Digest descriptions for the calls that configure a signature. The return after the switch covers
// a value outside the enum.
const EVP_MD *mdFor(DigestAlgorithm algorithm)
{
    switch (algorithm) {
    case DigestAlgorithm::Sha1: return EVP_sha1();
    case DigestAlgorithm::Sha256: return EVP_sha256();
    case DigestAlgorithm::Md5: return EVP_md5();
    }
    return EVP_sha256();
}

// Takes over the caller's reference: the key must not be freed by hand afterwards, since the last
// shared_ptr does it.
std::shared_ptr<EVP_PKEY> own(EVP_PKEY *key)
{
    return std::shared_ptr<EVP_PKEY>(key, PkeyFree{});
}

QByteArray bnParam(EVP_PKEY *key, const char *name)
{
    // Starting from null makes OpenSSL allocate the number, which is then freed here. The bytes
    // have no leading zeros: an exponent of 65537 gives 01 00 01.
    BIGNUM *bn = nullptr;
    if (!key || EVP_PKEY_get_bn_param(key, name, &bn) != 1)
        return {};
    QByteArray out(BN_num_bytes(bn), '\0');
    BN_bn2bin(bn, reinterpret_cast<unsigned char *>(out.data()));
    BN_free(bn);
    return out;
}

QByteArray publicKeyDer(EVP_PKEY *key)
{
    // With a null buffer i2d_PUBKEY allocates one of the right size, so it is copied out and
    // released with OPENSSL_free.
    unsigned char *buf = nullptr;
    const int len = key ? i2d_PUBKEY(key, &buf) : 0;
    if (len <= 0)
        return {};
    QByteArray out(reinterpret_cast<const char *>(buf), len);
    OPENSSL_free(buf);
    return out;
}

// PEM password callback: hands OpenSSL the bytes given in userdata.
int pemPassword(char *buf, int size, int, void *userdata)
{
    // The length is returned and no terminator is written, so a password may hold zero bytes. No
    // more than `size` bytes are copied, the room OpenSSL gives.
    const auto *password = static_cast<const QByteArray *>(userdata);
    const int n = int(std::min<qsizetype>(password->size(), size));
    memcpy(buf, password->constData(), size_t(n));
    return n;
}

// The key a PKCS#8 PrivateKeyInfo holds. An RSA key (every CSD's) is
// decoded by the RSA decoders alone: asking OpenSSL for any key type makes it
// gather every decoder it has for each key read, which costs more than the
// key's own decoding. Other types, or an RSA key those decoders refuse, take
// the general road.
EVP_PKEY *keyFromPkcs8(const PKCS8_PRIV_KEY_INFO *info)
{
    const ASN1_OBJECT *algoritmo = nullptr;
    if (PKCS8_pkey_get0(&algoritmo, nullptr, nullptr, nullptr, info) == 1 && OBJ_obj2nid(algoritmo) == NID_rsaEncryption) {
        unsigned char *der = nullptr;
        const int len = i2d_PKCS8_PRIV_KEY_INFO(info, &der);
        EVP_PKEY *key = nullptr;
        if (len > 0) {
            OSSL_DECODER_CTX *ctx =
                OSSL_DECODER_CTX_new_for_pkey(&key, "DER", "PrivateKeyInfo", "RSA", EVP_PKEY_KEYPAIR, nullptr, nullptr);
            // The decoder advances this pointer as it reads, so `der` keeps the start of the
            // buffer for the wipe and free below.
            const unsigned char *p = der;
            size_t resto = size_t(len);
            if (!ctx || OSSL_DECODER_CTX_get_num_decoders(ctx) == 0 || OSSL_DECODER_from_data(ctx, &p, &resto) != 1)
                key = nullptr;
            OSSL_DECODER_CTX_free(ctx);
        }
        // The key's secret parts do not outlive the read.
        if (der)
            OPENSSL_clear_free(der, size_t(len));
        if (key)
            return key;
        // Drops the errors of the refused attempt, so that they are not reported as the cause if
        // the general road fails too.
        ERR_clear_error();
    }
    return EVP_PKCS82PKEY(info);
}

EVP_PKEY *readEncryptedPkcs8Der(const QByteArray &data, const QByteArray &password)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData());
    X509_SIG *sig = d2i_X509_SIG(nullptr, &p, long(data.size()));
    // Null here means the bytes are not an encrypted PKCS#8 structure, and the password is not
    // tried at all.
    if (!sig)
        return nullptr;
    PKCS8_PRIV_KEY_INFO *info = PKCS8_decrypt(sig, password.constData(), int(password.size()));
    // The decrypted info stands on its own, so the encrypted structure can go before the result is
    // looked at.
    X509_SIG_free(sig);
    if (!info)
        return nullptr;
    EVP_PKEY *key = keyFromPkcs8(info);
    PKCS8_PRIV_KEY_INFO_free(info);
    return key;
}

// Fails at the parse for encrypted input: a plain structure begins with a version number, an
// encrypted one with an algorithm identifier.
EVP_PKEY *readPlainPkcs8Der(const QByteArray &data)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData());
    PKCS8_PRIV_KEY_INFO *info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, long(data.size()));
    if (!info)
        return nullptr;
    EVP_PKEY *key = keyFromPkcs8(info);
    PKCS8_PRIV_KEY_INFO_free(info);
    return key;
}

} // namespace

QByteArray digest(DigestAlgorithm algorithm, const QByteArray &data)
{
    // Fetched from the provider once, not on every digest.
    static EVP_MD *const sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    // The fetched digests live until the program ends and are not freed. Initialising function
    // statics is thread-safe in C++, so concurrent first calls are fine.
    static EVP_MD *const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    static EVP_MD *const md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    const EVP_MD *md = algorithm == DigestAlgorithm::Sha1 ? sha1 : algorithm == DigestAlgorithm::Md5 ? md5 : sha256;
    // A fetch gives null when no loaded provider offers the algorithm; the built-in description is
    // then tried instead.
    if (!md)
        md = mdFor(algorithm);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // `len` receives the real size, for example 32 for SHA-256 in the larger buffer. Failure gives
    // an empty array, which signDigest() refuses.
    if (EVP_Digest(data.constData(), size_t(data.size()), out, &len, md, nullptr) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char *>(out), int(len));
}

int PublicKey::sizeInBytes() const { return m_key ? EVP_PKEY_get_size(m_key.get()) : 0; }
int PublicKey::bits() const { return m_key ? EVP_PKEY_get_bits(m_key.get()) : 0; }
QByteArray PublicKey::rsaModulus() const { return bnParam(m_key.get(), OSSL_PKEY_PARAM_RSA_N); }
QByteArray PublicKey::rsaPublicExponent() const { return bnParam(m_key.get(), OSSL_PKEY_PARAM_RSA_E); }

QByteArray PublicKey::der() const { return publicKeyDer(m_key.get()); }

bool PublicKey::equals(const PublicKey &other) const
{
    // A null key equals nothing, not even another null key. EVP_PKEY_eq returns negative values
    // for keys it cannot compare, hence the test for exactly 1.
    return m_key && other.m_key && EVP_PKEY_eq(m_key.get(), other.m_key.get()) == 1;
}

std::optional<PrivateKey> PrivateKey::fromData(const QByteArray &data, const QByteArray &password, QString *error)
{
    EVP_PKEY *key = nullptr;
    if (looksLikePem(data)) {
        BioPtr bio = memBio(data);
        // The callback takes a plain void pointer; it only reads the password through it.
        auto *pw = const_cast<QByteArray *>(&password);
        key = PEM_read_bio_PrivateKey(bio.get(), nullptr, pemPassword, pw);
    } else {
        // The encrypted form is tried first. An unencrypted key then opens whatever the password
        // is.
        key = readEncryptedPkcs8Der(data, password);
        if (!key)
            key = readPlainPkcs8Der(data);
    }
    if (!key) {
        setError(error, "private key cannot be read with this password");
        return std::nullopt;
    }
    // A plain DER key gets here after the encrypted attempt has queued errors, which would
    // otherwise surface in a later call.
    ERR_clear_error();
    return PrivateKey(own(key));
}

std::optional<PrivateKey> PrivateKey::fromFile(const QString &path, const QByteArray &password, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // No OpenSSL call has been made yet, so the message is built from the path and not from
        // the error queue.
        if (error)
            *error = QStringLiteral("cannot open %1").arg(path);
        return std::nullopt;
    }
    return fromData(file.readAll(), password, error);
}

std::optional<PrivateKey> PrivateKey::generateRsa(int bits)
{
    EVP_PKEY *key = EVP_RSA_gen(static_cast<unsigned int>(bits));
    if (!key) {
        ERR_clear_error();
        return std::nullopt;
    }
    return PrivateKey(own(key));
}

int PrivateKey::sizeInBytes() const { return m_key ? EVP_PKEY_get_size(m_key.get()) : 0; }

PublicKey PrivateKey::publicKey() const
{
    if (!m_key)
        return {};
    // Round-trip through SubjectPublicKeyInfo so no private part is shared.
    const QByteArray der = publicKeyDer(m_key.get());
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    EVP_PKEY *pub = der.isEmpty() ? nullptr : d2i_PUBKEY(nullptr, &p, long(der.size()));
    return pub ? PublicKey(own(pub)) : PublicKey();
}

bool PrivateKey::pairsWith(const PublicKey &key) const
{
    // Both hold a public part, so only the public parts are compared.
    const bool same = m_key && key.handle() && EVP_PKEY_eq(m_key.get(), key.handle()) == 1;
    // A comparison of unlike keys can queue errors, and here a mismatch is an ordinary answer.
    ERR_clear_error();
    return same;
}

QByteArray PrivateKey::toEncryptedPkcs8(const QByteArray &password) const
{
    if (!m_key)
        return {};
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (i2d_PKCS8PrivateKey_bio(bio.get(), m_key.get(), EVP_aes_256_cbc(), password.constData(),
                                int(password.size()), nullptr, nullptr) != 1) {
        ERR_clear_error();
        return {};
    }
    // The pointer leads into memory owned by the BIO, so the bytes are copied before `bio` is
    // destroyed on return.
    char *ptr = nullptr;
    const long len = BIO_get_mem_data(bio.get(), &ptr);
    return QByteArray(ptr, int(len));
}

std::optional<Signer> Signer::create(const PrivateKey &key, DigestAlgorithm algorithm, QString *error)
{
    if (key.isNull()) {
        if (error)
            *error = QStringLiteral("no private key");
        return std::nullopt;
    }
    std::shared_ptr<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new(key.handle(), nullptr), PkeyCtxFree{});
    // The order matters: sign_init selects the operation that the padding and digest settings
    // apply to. Setting RSA padding fails for a key of another type, so such keys are turned away
    // here. Naming the digest makes OpenSSL wrap each hash in the DigestInfo that PKCS#1 v1.5
    // calls for.
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1
        || EVP_PKEY_CTX_set_signature_md(ctx.get(), mdFor(algorithm)) != 1) {
        setError(error, "signature set-up failed");
        return std::nullopt;
    }
    Signer s;
    s.m_key = key;
    s.m_algorithm = algorithm;
    s.m_ctx = std::move(ctx);
    return s;
}

std::optional<QByteArray> Signer::sign(const QByteArray &data, QString *error) const
{
    // If hashing fails, the empty digest is refused by signDigest(), so the error still reaches
    // the caller.
    return signDigest(digest(m_algorithm, data), error);
}

std::optional<QByteArray> Signer::signDigest(const QByteArray &hash, QString *error) const
{
    const auto *in = reinterpret_cast<const unsigned char *>(hash.constData());
    // `len` goes in as the room available and comes back as the bytes written: 256 for a 2048-bit
    // key. The hash must have the length of the signer's algorithm; 20 bytes under SHA-256 make
    // EVP_PKEY_sign fail.
    size_t len = size_t(m_key.sizeInBytes());
    QByteArray out(qsizetype(len), '\0');
    if (hash.isEmpty()
        || EVP_PKEY_sign(m_ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &len, in, size_t(hash.size())) != 1) {
        setError(error, "signature failed");
        return std::nullopt;
    }
    out.resize(qsizetype(len));
    return out;
}

std::optional<DigestRecovery> DigestRecovery::create(const PublicKey &key, DigestAlgorithm algorithm)
{
    if (key.isNull())
        return std::nullopt;
    std::shared_ptr<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new(key.handle(), nullptr), PkeyCtxFree{});
    // Same set-up as Signer::create(), but for recovery. The digest set here is the one a
    // signature must name to be accepted.
    if (!ctx || EVP_PKEY_verify_recover_init(ctx.get()) != 1
        || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1
        || EVP_PKEY_CTX_set_signature_md(ctx.get(), mdFor(algorithm)) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    DigestRecovery r;
    r.m_key = key;
    r.m_ctx = std::move(ctx);
    return r;
}

std::optional<QByteArray> DigestRecovery::recover(const QByteArray &signature) const
{
    // A PKCS#1 v1.5 signature is exactly as long as the modulus, so other lengths are refused
    // without an RSA operation.
    if (signature.size() != m_key.sizeInBytes())
        return std::nullopt;
    const auto *sig = reinterpret_cast<const unsigned char *>(signature.constData());
    // The digest is never longer than the block.
    size_t len = size_t(signature.size());
    QByteArray out(qsizetype(len), '\0');
    if (EVP_PKEY_verify_recover(m_ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &len, sig,
                                size_t(signature.size()))
        != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    // Cuts the block down to the digest alone: 256 bytes become 32 for SHA-256 under a 2048-bit
    // key. The caller still has to compare it with the digest of its own data.
    out.resize(qsizetype(len));
    return out;
}

std::optional<QByteArray> sign(const PrivateKey &key, const QByteArray &data, DigestAlgorithm algorithm,
                               QString *error)
{
    // Prepares a context for this one call; a caller with many messages under one key saves that
    // work by holding a Signer.
    const auto signer = Signer::create(key, algorithm, error);
    return signer ? signer->sign(data, error) : std::nullopt;
}

bool verify(const PublicKey &key, const QByteArray &data, const QByteArray &signature, DigestAlgorithm algorithm)
{
    if (key.isNull())
        return false;
    MdCtxPtr ctx(EVP_MD_CTX_new());
    // Belongs to `ctx` once EVP_DigestVerifyInit has set it, so it is not freed separately.
    EVP_PKEY_CTX *pctx = nullptr;
    // Each step runs only if the one before succeeded, so `pctx` is set before use.
    // EVP_DigestVerify returns 0 for a mismatch and may return a negative value for other errors;
    // both end as false.
    bool ok = ctx && EVP_DigestVerifyInit(ctx.get(), &pctx, mdFor(algorithm), nullptr, key.handle()) == 1
              && EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) == 1
              && EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                                  size_t(signature.size()),
                                  reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()))
                     == 1;
    ERR_clear_error();
    return ok;
}

std::optional<QByteArray> recoverDigest(const PublicKey &key, const QByteArray &signature, DigestAlgorithm algorithm)
{
    const auto recovery = DigestRecovery::create(key, algorithm);
    return recovery ? recovery->recover(signature) : std::nullopt;
}

} // namespace nuv::crypto
