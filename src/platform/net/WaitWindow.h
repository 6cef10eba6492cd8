#pragma once
// Runs a blocking call (a web-service request, a mail send) on a worker
// thread while a small always-on-top window tells the user to wait.
#include "platform/net/SoapClient.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <type_traits>

class QLabel;

namespace nuv::net {

class WaitWindow : public QDialog {
    Q_OBJECT
public:
    explicit WaitWindow(const QString& caption, QWidget* parent = nullptr);

    QString caption() const { return m_caption; }
    // What the window shows: six blanks and the caption, or the stamping
    // text when the caption is empty.
    QString text() const;
    static QString textFor(const QString& caption);

    // Closes the window for good; before this the user cannot close it.
    void finish();
    bool isFinished() const { return m_finished; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString m_caption;
    QLabel* m_label = nullptr;
    bool m_finished = false;
};

namespace detail {
void runWithWaitWindow(QWidget* parent, const QString& caption, const std::function<void()>& work);
}

// Runs work() on a worker thread and returns its result once it is done. The
// wait window is application-modal and the parent's window is disabled
// meanwhile, so no user input reaches the caller's windows; timers and queued
// events of the program still run, which cannot be avoided while the window
// is painted. An exception thrown by work() is rethrown here. Without a
// QApplication, or off the UI thread, work() simply runs inline.
template <class F>
auto runWithWaitWindow(QWidget* parent, const QString& caption, F&& work)
{
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
        detail::runWithWaitWindow(parent, caption, [&] { work(); });
    } else {
        std::optional<R> result;
        detail::runWithWaitWindow(parent, caption, [&] { result.emplace(work()); });
        return std::move(*result);
    }
}

// postSoap() behind the wait window.
SoapResult postSoapWithWaitWindow(QWidget* parent, const QString& caption, const QString& endpoint,
                                  const QString& soapAction, const QByteArray& envelope,
                                  const HttpOptions& options = {});

} // namespace nuv::net
