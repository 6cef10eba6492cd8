#include "platform/net/WaitWindow.h"
#include "support/FakeHttpServer.h"

#include <QApplication>
#include <QMainWindow>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace nuv::net;

namespace {

WaitWindow* visibleWaitWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* ww = qobject_cast<WaitWindow*>(w); ww && ww->isVisible())
            return ww;
    return nullptr;
}

// Polls from the UI thread while the call runs, which also proves the event
// loop keeps turning; releases the worker once it has seen what it needs.
struct Observer {
    QWidget* parent = nullptr;
    std::atomic<bool> release{false};
    bool sawWindow = false;
    bool parentWasDisabled = false;
    bool windowWasModal = false;
    QString title, text;

    void watch()
    {
        QTimer::singleShot(10, [this] {
            if (WaitWindow* w = visibleWaitWindow()) {
                sawWindow = true;
                title = w->windowTitle();
                text = w->text();
                windowWasModal = w->isModal();
                parentWasDisabled = parent && !parent->isEnabled();
                release = true;
            } else {
                watch();
            }
        });
    }
    void waitForRelease() const
    {
        for (int i = 0; i < 500 && !release; ++i)
            QThread::msleep(10);
    }
};

} // namespace

TEST(WaitWindow, ShowsCaptionAndDisablesParentWhileWorking)
{
    QMainWindow parent;
    parent.show();
    Observer o;
    o.parent = &parent;
    o.watch();

    const int result = runWithWaitWindow(&parent, " Enviando a Web Service SAT... ", [&] {
        o.waitForRelease();
        return 42;
    });

    EXPECT_EQ(result, 42);
    EXPECT_TRUE(o.sawWindow);
    EXPECT_TRUE(o.windowWasModal);
    EXPECT_TRUE(o.parentWasDisabled);
    EXPECT_EQ(o.title, " Enviando a Web Service SAT... ");
    EXPECT_EQ(o.text, "       Enviando a Web Service SAT... ");
    EXPECT_TRUE(parent.isEnabled());
    EXPECT_EQ(visibleWaitWindow(), nullptr);
}

TEST(WaitWindow, EmptyCaptionShowsTheStampingText)
{
    EXPECT_EQ(WaitWindow::textFor(""), "      Timbrando Espere...   ");
}

TEST(WaitWindow, CannotBeDismissedBeforeTheWorkEnds)
{
    WaitWindow w("x");
    w.show();
    w.close();
    w.reject();
    EXPECT_TRUE(w.isVisible());
    w.finish();
    EXPECT_FALSE(w.isVisible());
}

TEST(WaitWindow, RethrowsWhatTheWorkThrowsAndRestoresTheParent)
{
    QWidget parent;
    parent.show();
    EXPECT_THROW(runWithWaitWindow(&parent, "x", [] { throw std::runtime_error("boom"); }), std::runtime_error);
    EXPECT_TRUE(parent.isEnabled());
}

TEST(WaitWindow, SoapCallBehindTheWindow)
{
    nuv::test::FakeHttpServer server;
    ASSERT_TRUE(server.start());
    auto answer = nuv::test::FakeHttpResponse::xml("<Envelope><Body><R>1</R></Body></Envelope>");
    answer.delayMs = 100;
    server.setDefaultResponse(answer);
    QWidget parent;
    parent.show();
    const SoapResult r = postSoapWithWaitWindow(&parent, " Enviando a Web Service SAT... ", server.url("/ws"),
                                                "urn:x", "<Envelope/>");
    EXPECT_EQ(r.error, NetError::Ok);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(parent.isEnabled());
}
