#pragma once
// Pieces shared by the libcurl-based clients of this folder.
#include <QByteArray>

namespace nuv::net::detail {

// Loopback never goes through a proxy, whatever the environment says.
QByteArray noProxyList();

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
