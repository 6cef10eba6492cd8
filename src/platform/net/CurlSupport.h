#pragma once
// Pieces shared by the libcurl-based clients of this folder.
#include <QByteArray>

namespace nuv::net::detail {

// Loopback never goes through a proxy, whatever the environment says.
QByteArray noProxyList();

// The certificate authorities a connection trusts, as OpenSSL's own tools
// take them: the caller's file when it gives one; otherwise the file named
// by SSL_CERT_FILE in place of the system's bundle and the folders named by
// SSL_CERT_DIR beside it; the system's store when neither is set.
struct TrustStore {
    QByteArray caFile; // empty: the system's bundle
    QByteArray caPath; // empty: none beyond the bundle
    QByteArray key() const { return caFile + '\n' + caPath; }
};
TrustStore trustStore(const QString& caBundle);
// Sets CURLOPT_CAINFO / CURLOPT_CAPATH on a curl handle (void* to keep
// curl.h out of this header).
void applyTrustStore(void* curlHandle, const TrustStore& store);

// Feeds a byte array to curl as an upload and remembers whether curl asked.
struct UploadSource {
    const QByteArray* data = nullptr;
    qsizetype pos = 0;
    bool started = false;
    static size_t read(char* buffer, size_t size, size_t count, void* self);
    // Back to an offset, for a request libcurl sends again on a new
    // connection when a kept one turned out closed.
    static int seek(void* self, long long offset, int origin);
};

} // namespace nuv::net::detail
