#pragma once
#include "platform/crypto/Certificate.h"
#include "platform/crypto/Keys.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace nuv::crypto {

enum class Pkcs12Profile {
    Modern, // AES-256-CBC, PBKDF2, HMAC-SHA256 MAC (OpenSSL 3 defaults)
    Legacy, // 3DES with SHA-1 PBE and MAC, for peers that read only the old form
};

// A PKCS#12 container of the certificate and its key under the password.
// Write it with writePrivateFile().
std::optional<QByteArray> createPkcs12(const Certificate &certificate, const PrivateKey &key,
                                       const QByteArray &password, Pkcs12Profile profile = Pkcs12Profile::Modern,
                                       QString *error = nullptr);

struct Pkcs12Contents {
    PrivateKey key;
    Certificate certificate;
};

// Checks the MAC under the password and reads the key and certificate.
std::optional<Pkcs12Contents> readPkcs12(const QByteArray &data, const QByteArray &password,
                                         QString *error = nullptr);

} // namespace nuv::crypto
