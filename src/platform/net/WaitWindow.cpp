/*
 * Keeps the user interface painted while a blocking call runs on a worker thread.
 * runWithWaitWindow starts the thread and shows a modal dialog that refuses to close until the
 * thread's finished signal reaches finish(). It then joins the thread, enables the caller's window
 * again and passes on any exception.
 */
#include "platform/net/WaitWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

namespace nuv::net {

WaitWindow::WaitWindow(const QString& caption, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , m_caption(caption)
{
    setWindowTitle(caption);
    setWindowModality(Qt::ApplicationModal);
    m_label = new QLabel(textFor(caption), this);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    // At least 320 wide, more for a long caption. On a 1920-wide area a 320 window is placed 800
    // from the left edge.
    setFixedSize(qMax(320, sizeHint().width()), 60);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
}

QString WaitWindow::textFor(const QString& caption)
{
    return caption.isEmpty() ? QStringLiteral("      Timbrando Espere...   ") : QStringLiteral("      ") + caption;
}

QString WaitWindow::text() const
{
    return m_label->text();
}

// The flag goes first: reject() and closeEvent() consult it, and the waiting loop tests it once
// exec() returns.
void WaitWindow::finish()
{
    m_finished = true;
    done(QDialog::Accepted);
}

void WaitWindow::reject()
{
    // Escape must not dismiss the window while the call is still running.
    if (m_finished)
        QDialog::reject();
}

void WaitWindow::closeEvent(QCloseEvent* event)
{
    if (m_finished)
        event->accept();
    else
        event->ignore();
}

namespace detail {

void runWithWaitWindow(QWidget* parent, const QString& caption, const std::function<void()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Widgets may be used only on the application's thread, and the window needs a QApplication.
    if (!qobject_cast<QApplication*>(app) || QThread::currentThread() != app->thread()) {
        work();
        return;
    }

    // An exception leaving a thread's function would end the program, so it is stored here. It is
    // read only after wait(), when the worker can no longer write it.
    std::exception_ptr failure;
    QThread* thread = QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    });

    WaitWindow window(caption);
    // The event loop below may run code that deletes this window; the QPointer then turns null.
    QPointer<QWidget> top = parent ? parent->window() : nullptr;
    // A window that was already disabled is left so afterwards.
    const bool disableTop = top && top->isEnabled();
    if (disableTop)
        top->setEnabled(false);

    // Queued, so finish() runs on this thread. If the work ends before exec() starts, the call
    // waits in the event queue and is not lost.
    QObject::connect(thread, &QThread::finished, &window, &WaitWindow::finish, Qt::QueuedConnection);
    thread->start();
    // exec() can return early, for instance when other code hides the dialog; the loop shows it
    // again.
    while (!window.isFinished())
        window.exec();
    // The signal comes slightly before the thread has really ended, and deleting a running QThread
    // is fatal.
    thread->wait();
    delete thread;

    if (disableTop && top)
        top->setEnabled(true);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace detail

SoapResult postSoapWithWaitWindow(QWidget* parent, const QString& caption, const QString& endpoint,
                                  const QString& soapAction, const QByteArray& envelope,
                                  const HttpOptions& options)
{
    return runWithWaitWindow(parent, caption, [&] { return postSoap(endpoint, soapAction, envelope, options); });
}

} // namespace nuv::net
