#pragma once
#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct evp_pkey_ctx_st EVP_PKEY_CTX;

namespace nuv::crypto {

enum class DigestAlgorithm { Sha1, Sha256, Md5 };

QByteArray digest(DigestAlgorithm algorithm, const QByteArray &data);

// A public key (in practice RSA, the only kind the SAT issues).
class PublicKey {
public:
    PublicKey() = default;
    explicit PublicKey(std::shared_ptr<EVP_PKEY> key) : m_key(std::move(key)) {}

    bool isNull() const { return !m_key; }
    // Length of the modulus in bytes (256 for a 2048-bit key); 0 when null.
    int sizeInBytes() const;
    int bits() const;
    // Big-endian bytes of the RSA modulus and public exponent.
    QByteArray rsaModulus() const;
    QByteArray rsaPublicExponent() const;
    // SubjectPublicKeyInfo, DER.
    QByteArray der() const;
    bool equals(const PublicKey &other) const;

    EVP_PKEY *handle() const { return m_key.get(); }

private:
    std::shared_ptr<EVP_PKEY> m_key;
};

// A private key held in OpenSSL's memory; OpenSSL clears its secret parts on free.
class PrivateKey {
public:
    PrivateKey() = default;
    explicit PrivateKey(std::shared_ptr<EVP_PKEY> key) : m_key(std::move(key)) {}

    // Reads a private key: DER encrypted PKCS#8 (the SAT's .key), DER plain
    // PKCS#8, or PEM (encrypted or not). The password is taken as bytes; a
    // wrong password, a damaged file or another format give nullopt.
    static std::optional<PrivateKey> fromData(const QByteArray &data, const QByteArray &password,
                                              QString *error = nullptr);
    static std::optional<PrivateKey> fromFile(const QString &path, const QByteArray &password,
                                              QString *error = nullptr);
    // Generates a fresh RSA key (tests, tooling).
    static std::optional<PrivateKey> generateRsa(int bits = 2048);

    bool isNull() const { return !m_key; }
    int sizeInBytes() const;
    PublicKey publicKey() const;
    // Whether `key` is this key's public part: what publicKey().equals(key)
    // answers, without copying the key out.
    bool pairsWith(const PublicKey &key) const;
    // Encrypted PKCS#8 DER (PBES2, AES-256-CBC) under the password.
    QByteArray toEncryptedPkcs8(const QByteArray &password) const;

    EVP_PKEY *handle() const { return m_key.get(); }

private:
    std::shared_ptr<EVP_PKEY> m_key;
};

// RSASSA-PKCS1-v1_5 signing with one key, set up once and then used for
// message after message. One thread at a time; copies share the set-up.
class Signer {
public:
    static std::optional<Signer> create(const PrivateKey &key, DigestAlgorithm algorithm, QString *error = nullptr);
    // The signature of data, or of its digest under the signer's algorithm
    // when the caller has it already.
    std::optional<QByteArray> sign(const QByteArray &data, QString *error = nullptr) const;
    std::optional<QByteArray> signDigest(const QByteArray &digest, QString *error = nullptr) const;
    const PrivateKey &key() const { return m_key; }
    DigestAlgorithm algorithm() const { return m_algorithm; }

private:
    Signer() = default;
    PrivateKey m_key;
    DigestAlgorithm m_algorithm = DigestAlgorithm::Sha256;
    std::shared_ptr<EVP_PKEY_CTX> m_ctx;
};

// Recovery of the digest carried in PKCS#1 v1.5 signatures under one public
// key, set up once. One thread at a time; copies share the set-up.
class DigestRecovery {
public:
    static std::optional<DigestRecovery> create(const PublicKey &key, DigestAlgorithm algorithm);
    // The digest inside the signature block, or nullopt when the block is
    // not a valid signature of that kind under this key.
    std::optional<QByteArray> recover(const QByteArray &signature) const;
    const PublicKey &key() const { return m_key; }

private:
    DigestRecovery() = default;
    PublicKey m_key;
    std::shared_ptr<EVP_PKEY_CTX> m_ctx;
};

// RSASSA-PKCS1-v1_5 signature of data hashed with the algorithm.
std::optional<QByteArray> sign(const PrivateKey &key, const QByteArray &data, DigestAlgorithm algorithm,
                               QString *error = nullptr);
bool verify(const PublicKey &key, const QByteArray &data, const QByteArray &signature,
            DigestAlgorithm algorithm);
// The digest carried inside a PKCS#1 v1.5 signature block, or nullopt when the
// block is not a valid signature of that kind under this key.
std::optional<QByteArray> recoverDigest(const PublicKey &key, const QByteArray &signature,
                                        DigestAlgorithm algorithm);

} // namespace nuv::crypto
