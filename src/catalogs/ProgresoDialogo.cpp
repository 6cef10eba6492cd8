#include "catalogs/ProgresoDialogo.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>

namespace nuv::catalogs {

void EjecutaAparte(const std::function<void()>& trabajo)
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        trabajo();
        return;
    }
    // What the work says waits in its own channel until it is done.
    ui::RecordingMessageBox delHilo;
    QThread* thread = QThread::create([&trabajo, &delHilo] {
        ui::MensajesDelHilo canal;
        try {
            trabajo();
        } catch (...) {
        }
        delHilo.entries = canal.box.entries;
    });
    QEventLoop loop;
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    if (!thread->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    delete thread;
    delHilo.replay(ui::messages());
}

void ProgresoSinVentana::ejecuta(const std::function<void()>& trabajo)
{
    EjecutaAparte(trabajo);
}

void ProgresoSinVentana::avance(qint64, qint64)
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ProgresoSinVentana::aguarda()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

ProgresoDialogo::ProgresoDialogo(QWidget* parent, const QString& catalogo)
    : m_mensajes(*this, ui::messages()), m_desvio(m_mensajes)
{
    m_dialog = new QProgressDialog(parent);
    m_dialog->setWindowTitle(QStringLiteral("Importación de Catálogo"));
    m_dialog->setLabelText(catalogo.isEmpty() ? QStringLiteral("Leyendo el libro...")
                                              : QStringLiteral("Leyendo el catálogo %1...").arg(catalogo));
    m_dialog->setCancelButton(nullptr); // an import is not interrupted halfway
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setMinimumDuration(400);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setRange(0, 0);
    // Starts the showing delay from now at the duration above (the dialog's
    // own timer was started at its default of four seconds).
    m_dialog->setValue(0);
}

ProgresoDialogo::~ProgresoDialogo()
{
    delete m_dialog.data();
}

void ProgresoDialogo::cierra()
{
    if (!m_dialog)
        return;
    // reset() also stops the timer that would show the window later.
    m_dialog->reset();
    m_dialog->hide();
}

void ProgresoDialogo::Mensajes::info(const QString& text, const QString& title)
{
    m_progreso.cierra();
    m_destino.info(text, title);
}

void ProgresoDialogo::Mensajes::warning(const QString& text, const QString& title)
{
    m_progreso.cierra();
    m_destino.warning(text, title);
}

void ProgresoDialogo::Mensajes::error(const QString& text, const QString& title)
{
    m_progreso.cierra();
    m_destino.error(text, title);
}

void ProgresoDialogo::Mensajes::plain(const QString& text, const QString& title)
{
    m_progreso.cierra();
    m_destino.plain(text, title);
}

bool ProgresoDialogo::Mensajes::question(const QString& text, const QString& title, bool defaultYes)
{
    m_progreso.cierra();
    return m_destino.question(text, title, defaultYes);
}

bool ProgresoDialogo::Mensajes::warningQuestion(const QString& text, const QString& title, bool defaultYes)
{
    m_progreso.cierra();
    return m_destino.warningQuestion(text, title, defaultYes);
}

bool ProgresoDialogo::Mensajes::plainQuestion(const QString& text, const QString& title, bool defaultYes)
{
    m_progreso.cierra();
    return m_destino.plainQuestion(text, title, defaultYes);
}

std::optional<QString> ProgresoDialogo::Mensajes::password(const QString& label, const QString& title)
{
    m_progreso.cierra();
    return m_destino.password(label, title);
}

void ProgresoDialogo::ejecuta(const std::function<void()>& trabajo)
{
    // Called apart already (an import that writes while it reads): the
    // window is drawn by aguarda() on its own thread.
    EjecutaAparte(trabajo);
}

void ProgresoDialogo::avance(qint64 hechas, qint64 total)
{
    if (!m_dialog)
        return;
    if (m_dialog->maximum() == 0) {
        m_dialog->setLabelText(QStringLiteral("Guardando el catálogo..."));
        m_dialog->setRange(0, 1000);
    }
    m_dialog->setValue(total > 0 ? int(hechas * 1000 / total) : 1000);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ProgresoDialogo::aguarda()
{
    // The window keeps drawing while the rows are read apart.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace nuv::catalogs
