#include "Sincronizaciones.h"

#include <atomic>
#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::atomic<std::int64_t> g_sincronizaciones{0};
thread_local std::int64_t t_descifradas = 0;
thread_local std::int64_t t_firmas = 0;

template <typename F>
F siguiente(const char *nombre)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, nombre));
}
} // namespace

std::int64_t nuv::bench::Sincronizaciones() { return g_sincronizaciones.load(std::memory_order_relaxed); }
std::int64_t nuv::bench::LlavesDescifradas() { return t_descifradas; }
std::int64_t nuv::bench::Firmas() { return t_firmas; }

// The executable's definitions come before the libraries' for the static
// libraries linked into it and for the shared ones (SQLite) alike.
extern "C" int fsync(int fd)
{
    g_sincronizaciones.fetch_add(1, std::memory_order_relaxed);
    return int(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd)
{
    g_sincronizaciones.fetch_add(1, std::memory_order_relaxed);
    return int(::syscall(SYS_fdatasync, fd));
}

// One wait for a whole file system is one wait too.
extern "C" int syncfs(int fd)
{
    g_sincronizaciones.fetch_add(1, std::memory_order_relaxed);
    return int(::syscall(SYS_syncfs, fd));
}

extern "C" PKCS8_PRIV_KEY_INFO *PKCS8_decrypt(const X509_SIG *p8, const char *pass, int passlen)
{
    using Fn = PKCS8_PRIV_KEY_INFO *(*)(const X509_SIG *, const char *, int);
    static const Fn real = siguiente<Fn>("PKCS8_decrypt");
    ++t_descifradas;
    return real(p8, pass, passlen);
}

extern "C" int EVP_PKEY_sign(EVP_PKEY_CTX *ctx, unsigned char *sig, size_t *siglen, const unsigned char *tbs, size_t tbslen)
{
    using Fn = int (*)(EVP_PKEY_CTX *, unsigned char *, size_t *, const unsigned char *, size_t);
    static const Fn real = siguiente<Fn>("EVP_PKEY_sign");
    // A call that only asks the signature's size signs nothing.
    if (sig)
        ++t_firmas;
    return real(ctx, sig, siglen, tbs, tbslen);
}
