#pragma once
// TLS for the loopback servers of the tests: one self-signed certificate for
// 127.0.0.1 and localhost, made once per test program. Clients are told to
// trust it (caFile), so certificate verification stays on.
#include <QString>

struct ssl_ctx_st;

namespace nuv::test {

class TestTls {
public:
    // Nullptr when the certificate could not be made (the reason in error()).
    static const TestTls* instance();
    static QString error();

    // PEM of the certificate, to be given to the client as its trusted CA.
    const QString& caFile() const { return m_caFile; }
    ssl_ctx_st* serverContext() const { return m_context; }

private:
    TestTls() = default;
    QString m_caFile;
    ssl_ctx_st* m_context = nullptr;
};

} // namespace nuv::test
