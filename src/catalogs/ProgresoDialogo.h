#pragma once
// Progress of a long catalogue import shown in a modal dialog: the workbook
// is read on a worker thread while the window keeps drawing, and the rows
// are written on this thread in chunks with the bar moving. While it lives,
// every message of this thread first closes the progress window: a modal
// window without buttons over a message would leave nothing to click. The
// worker reports through its own channel; what it said is shown here once
// it is done. Nothing process-wide is replaced.

#include "catalogs/ImportaCatalogo.h"
#include "platform/ui/MessageBox.h"

#include <QPointer>

class QProgressDialog;
class QWidget;

namespace nuv::catalogs {

// Runs work (no widgets, no connection) on a worker thread while this one
// keeps drawing, user input held back; what the work says is shown here
// once it is done. Called from another thread it runs the work there.
void EjecutaAparte(const std::function<void()>& trabajo);

// The same reading apart with no window of its own: the window that
// started the import keeps drawing while a catalogue is read and saved.
class ProgresoSinVentana : public ProgresoImportacion {
public:
    void ejecuta(const std::function<void()>& trabajo) override;
    void avance(qint64 hechas, qint64 total) override;
    void aguarda() override;
};

class ProgresoDialogo : public ProgresoImportacion {
public:
    explicit ProgresoDialogo(QWidget* parent, const QString& catalogo = {});
    ~ProgresoDialogo() override;
    void ejecuta(const std::function<void()>& trabajo) override;
    void avance(qint64 hechas, qint64 total) override;
    void aguarda() override;

private:
    // Passes each message on once the progress window is closed.
    class Mensajes : public ui::MessageBox {
    public:
        Mensajes(ProgresoDialogo& progreso, ui::MessageBox& destino) : m_progreso(progreso), m_destino(destino) {}
        void info(const QString& text, const QString& title) override;
        void warning(const QString& text, const QString& title) override;
        void error(const QString& text, const QString& title) override;
        void plain(const QString& text, const QString& title) override;
        bool question(const QString& text, const QString& title, bool defaultYes) override;
        bool warningQuestion(const QString& text, const QString& title, bool defaultYes) override;
        bool plainQuestion(const QString& text, const QString& title, bool defaultYes) override;
        std::optional<QString> password(const QString& label, const QString& title) override;

    private:
        ProgresoDialogo& m_progreso;
        ui::MessageBox& m_destino;
    };

    void cierra();

    QPointer<QProgressDialog> m_dialog;
    Mensajes m_mensajes;
    ui::DesvioDelHilo m_desvio;
};

} // namespace nuv::catalogs
