// Requests of one run to the same server share a kept connection; without
// a run, each request has its own.
#include "platform/net/SoapClient.h"
#include "support/FakeCancelacion.h"
#include "support/TestTls.h"

#include <gtest/gtest.h>

#include <thread>

using namespace nuv::net;
using nuv::test::FakeHttpResponse;
using nuv::test::FakeHttpsServer;
using nuv::test::HttpRequestRecord;
using nuv::test::TestTls;

namespace {

// The CA path stays empty if the test certificate could not be made, so both tests assert on
// TestTls::instance() before their first request.
HttpOptions trusted()
{
    HttpOptions o;
    o.caBundle = TestTls::instance() ? TestTls::instance()->caFile() : QString();
    return o;
}

// Answers every request with its own body.
void eco(FakeHttpsServer &s)
{
    s.setHandler([](const HttpRequestRecord &r) { return FakeHttpResponse::xml("<eco>" + r.body + "</eco>"); });
}

// True only when the call succeeded and the reply echoes this very cuerpo, so with distinct bodies
// a reply belonging to another request on a shared connection counts as a failure.
bool responde(const FakeHttpsServer &s, const QByteArray &cuerpo)
{
    const SoapResult r = postSoap(s.urlHttps(QStringLiteral("/ws")), QStringLiteral("a"), cuerpo, trusted());
    return r.ok() && r.body == "<eco>" + cuerpo + "</eco>";
}

} // namespace

TEST(ConnectionReuse, ARunKeepsOneConnectionPerServer)
{
    ASSERT_TRUE(TestTls::instance()) << TestTls::error().toStdString();
    FakeHttpsServer a, b;
    ASSERT_TRUE(a.start() && b.start());
    eco(a);
    eco(b);

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(responde(a, "uno"));
    EXPECT_EQ(a.connectionsAccepted(), 3) << "without a run, one connection per request";
    EXPECT_EQ(a.tlsHandshakes(), 3);
    EXPECT_FALSE(ConnectionReuse::active());

    // Clears the connection and handshake counts but not the recorded requests, which is why the
    // three requests above are still part of the total checked below.
    a.resetCounts();
    {
        ConnectionReuse run;
        EXPECT_TRUE(ConnectionReuse::active());
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(responde(a, "a" + QByteArray::number(i)));
            ASSERT_TRUE(responde(b, "b" + QByteArray::number(i)));
        }
        // A request made on another thread (behind a wait window) takes the
        // same kept connection.
        bool enHilo = false;
        // The join comes before enHilo is read, so the thread has finished writing it.
        std::thread([&] { enHilo = responde(a, "hilo"); }).join();
        EXPECT_TRUE(enHilo);
        {
            // Ending an inner run must leave the outer run's connections open; if it closed them,
            // the next request to b would raise its count to 2.
            ConnectionReuse nested;
            ASSERT_TRUE(responde(b, "anidado"));
        }
        ASSERT_TRUE(responde(b, "tras el anidado"));
    }
    EXPECT_FALSE(ConnectionReuse::active());
    EXPECT_EQ(a.connectionsAccepted(), 1);
    EXPECT_EQ(a.tlsHandshakes(), 1);
    EXPECT_EQ(b.connectionsAccepted(), 1);
    EXPECT_EQ(b.tlsHandshakes(), 1);
    // 3 requests before the run, then 4 from the loop and 1 from the thread.
    EXPECT_EQ(a.requests().size(), 3 + 5);
    // 4 from the loop, 1 inside the nested run and 1 after it.
    EXPECT_EQ(b.requests().size(), 6);

    // The run's connections closed with it.
    {
        ConnectionReuse next;
        ASSERT_TRUE(responde(a, "otra corrida"));
    }
    // Not reset since the run above: its 1 connection plus 1 for this new run.
    EXPECT_EQ(a.connectionsAccepted(), 2);
}

TEST(ConnectionReuse, AConnectionTheServerClosedIsOpenedAgainResumingItsSession)
{
    ASSERT_TRUE(TestTls::instance()) << TestTls::error().toStdString();
    FakeHttpsServer s;
    ASSERT_TRUE(s.start());
    int vistas = 0;
    s.setHandler([&](const HttpRequestRecord &r) {
        FakeHttpResponse answer = FakeHttpResponse::xml("<eco>" + r.body + "</eco>");
        // The increment comes first, so only the first request is answered with a close.
        answer.closeAfter = ++vistas == 1;
        return answer;
    });
    ConnectionReuse run;
    ASSERT_TRUE(responde(s, "primera"));
    ASSERT_TRUE(s.waitForRequests(1));
    ASSERT_TRUE(responde(s, "segunda"));
    ASSERT_TRUE(responde(s, "tercera"));
    EXPECT_EQ(s.requests().size(), 3) << "each request arrived once";
    // The first connection carried one request; the second and third requests share the other.
    EXPECT_EQ(s.connectionsAccepted(), 2);
    EXPECT_EQ(s.tlsHandshakes(), 2);
    EXPECT_EQ(s.tlsResumptions(), 1) << "the second connection resumed the first one's session";
}
