#pragma once
// One RSA-2048 SHA-256 signature straight through OpenSSL, nothing of the
// program around it: the signature of the floors.
#include "platform/crypto/Keys.h"

#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <optional>

namespace nuv::bench {

class FirmaDesnuda {
public:
    // The key's signing context is set up once, as the program's signer sets
    // its own up once per key: each signature is then a SHA-256 digest and
    // one RSA operation on that context. One object per thread.
    FirmaDesnuda(const QString &rutaKey, const QString &password, QByteArray datos) : m_datos(std::move(datos))
    {
        QString e;
        m_llave = crypto::PrivateKey::fromFile(rutaKey, password.toUtf8(), &e);
        if (!m_llave)
            return;
        m_ctx = EVP_PKEY_CTX_new(m_llave->handle(), nullptr);
        m_sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        if (!m_ctx || !m_sha256 || EVP_PKEY_sign_init(m_ctx) != 1 || EVP_PKEY_CTX_set_rsa_padding(m_ctx, RSA_PKCS1_PADDING) != 1
            || EVP_PKEY_CTX_set_signature_md(m_ctx, m_sha256) != 1)
            m_llave.reset();
    }
    ~FirmaDesnuda()
    {
        EVP_PKEY_CTX_free(m_ctx);
        EVP_MD_free(m_sha256);
    }
    FirmaDesnuda(const FirmaDesnuda &) = delete;
    FirmaDesnuda &operator=(const FirmaDesnuda &) = delete;

    bool ok() const { return m_llave.has_value(); }
    bool firma()
    {
        unsigned char resumen[EVP_MAX_MD_SIZE];
        unsigned int largoResumen = 0;
        size_t largo = sizeof m_firma;
        const bool ok = EVP_Digest(m_datos.constData(), size_t(m_datos.size()), resumen, &largoResumen, m_sha256, nullptr) == 1
            && EVP_PKEY_sign(m_ctx, m_firma, &largo, resumen, largoResumen) == 1;
        benchmark::DoNotOptimize(m_firma);
        return ok;
    }

private:
    std::optional<crypto::PrivateKey> m_llave;
    EVP_PKEY_CTX *m_ctx = nullptr;
    EVP_MD *m_sha256 = nullptr;
    QByteArray m_datos;
    unsigned char m_firma[512];
};

} // namespace nuv::bench
