/*
 * Gives OpenSSL objects owning smart pointers and turns its error queue into text. The deleters
 * and aliases tie each object to a scope, while setError() is the usual way for a failed call to
 * report its cause and leave the queue empty.
 */
#pragma once
// Internal helpers for the OpenSSL-backed sources of this folder.
#include <QByteArray>
#include <QString>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace nuv::crypto::detail {

// Deleters without state add no size to the unique_ptr aliases below. They also serve as
// shared_ptr deleters, which may be run on null; these OpenSSL functions accept that.
struct BioFree { void operator()(BIO *p) const { BIO_free(p); } };
struct PkeyFree { void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); } };
struct PkeyCtxFree { void operator()(EVP_PKEY_CTX *p) const { EVP_PKEY_CTX_free(p); } };
struct MdCtxFree { void operator()(EVP_MD_CTX *p) const { EVP_MD_CTX_free(p); } };
struct CipherCtxFree { void operator()(EVP_CIPHER_CTX *p) const { EVP_CIPHER_CTX_free(p); } };
struct MacCtxFree { void operator()(EVP_MAC_CTX *p) const { EVP_MAC_CTX_free(p); } };
struct X509Free { void operator()(X509 *p) const { X509_free(p); } };

using BioPtr = std::unique_ptr<BIO, BioFree>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;
using MacCtxPtr = std::unique_ptr<EVP_MAC_CTX, MacCtxFree>;

// The BIO reads the array's own bytes without copying them, so `data` must outlive it unchanged.
inline BioPtr memBio(const QByteArray &data)
{
    return BioPtr(BIO_new_mem_buf(data.constData(), int(data.size())));
}

// Takes the oldest queued OpenSSL error as text and empties the queue, so a
// failure never leaks into the next, unrelated call.
inline QString takeError(const char *what)
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return QString::fromLatin1(what);
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QLatin1String(buf));
}

inline void setError(QString *error, const char *what)
{
    // Called even when `error` is null, because it also empties the queue.
    const QString text = takeError(what);
    if (error)
        *error = text;
}

inline bool looksLikePem(const QByteArray &data)
{
    // The marker may stand anywhere, so text ahead of the PEM block does not matter.
    return data.contains("-----BEGIN ");
}

} // namespace nuv::crypto::detail
