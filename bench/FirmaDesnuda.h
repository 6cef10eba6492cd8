#pragma once
// One RSA-2048 SHA-256 signature straight through EVP_DigestSign, nothing
// of the program around it: the signature of the floors.
#include "platform/crypto/Keys.h"

#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <optional>

namespace nuv::bench {

class FirmaDesnuda {
public:
    FirmaDesnuda(const QString &rutaKey, const QString &password, QByteArray datos) : m_datos(std::move(datos))
    {
        QString e;
        m_llave = crypto::PrivateKey::fromFile(rutaKey, password.toUtf8(), &e);
    }
    bool ok() const { return m_llave.has_value(); }
    bool firma()
    {
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        size_t largo = sizeof m_firma;
        const bool ok = EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, m_llave->handle()) == 1
            && EVP_DigestSign(ctx, m_firma, &largo, reinterpret_cast<const unsigned char *>(m_datos.constData()),
                              size_t(m_datos.size()))
                == 1;
        EVP_MD_CTX_free(ctx);
        benchmark::DoNotOptimize(m_firma);
        return ok;
    }

private:
    std::optional<crypto::PrivateKey> m_llave;
    QByteArray m_datos;
    unsigned char m_firma[512];
};

} // namespace nuv::bench
