/*
 * Shows a small progress window that sends one e-mail by itself and then closes. Showing it queues
 * Command1_Click, which takes a sender from PrepararEnvio, ties its callbacks to the list, the
 * progress label and the message box, and runs the send to its end. m_enviado keeps this to one
 * send per window, whether the show or the button starts it. Failure texts pass through
 * TraducirFallaCorreo before the user reads them.
 */
#include "documentos/frmMail.h"

#include "platform/crypto/Encoding.h"
#include "platform/ui/MessageBox.h"
#include "shell/common/TextCleanup.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace nuv::documentos {

// The whole text has to match an entry, outer blanks and letter case aside: " too many recipients
// " gives "Hay demasiados destinatarios", while the same words followed by a detail match nothing
// and come back untouched, blanks included.
QString TraducirFallaCorreo(const QString &texto)
{
    static const std::pair<const char *, const char *> tabla[] = {
        {"Invalid or Missing SMTP Host Name", "host name SMTP No valido o falta el nombre de host SMTP"},
        {"Invalid or Missing POP3 Host Name", "host name POP3 No valido o falta el nombre de host POP3"},
        {"Invalid Remote Port", "Puerto Remoto No Valido"},
        {"Missing or Invalid Recipient E-mail Address", "Falta Receptor o dirección de correo electrónico no valido"},
        {"No Recipient E-mail Address Specified", "Receptor de E-mail No especificado"},
        {"Invalid Cc: Recipient E-mail Address", "Inválida Cc: Dirección de correo electrónico"},
        {"Invalid Bcc: Recipient E-mail Address", "Inválida Bcc: Dirección de correo electrónico"},
        {"Missing or Invalid Sender E-mail Address", "Del remitente falta o no válido dirección de correo electrónico"},
        {"Timeout occurred: The SMTP Host did not respond to the request",
         "Se Agoto Tiempo de espera: The Host SMTP no ha respondido a la solicitud"},
        {"The file you tried to attach does not exist", "El Archivo que trata de Adjuntar No Existe"},
        {"Too many recipients", "Hay demasiados destinatarios"},
        {"Sending HTML requires MIME encoding", "El envío de HTML requiere la codificación MIME"},
    };
    const QString t = texto.trimmed();
    for (const auto &[ingles, espanol] : tabla)
        if (t.compare(QString::fromUtf8(ingles), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(espanol);
    return texto;
}

frmMail::frmMail(CorreoComprobante correo, QWidget *parent) : QDialog(parent), m_correo(std::move(correo))
{
    setWindowTitle(QStringLiteral("Enviando Mail..."));
    auto *l = new QVBoxLayout(this);
    auto *status = new QLabel(QStringLiteral("Status"), this);
    status->setObjectName(QStringLiteral("lblStatus"));
    l->addWidget(status);
    m_lista = new QListWidget(this);
    m_lista->setObjectName(QStringLiteral("lstStatus"));
    l->addWidget(m_lista);
    m_progreso = new QLabel(QStringLiteral("Progreso del Envio..."), this);
    m_progreso->setObjectName(QStringLiteral("lblProgress"));
    l->addWidget(m_progreso);
    // The send itself, which the window's activation runs.
    auto *enviar = new QPushButton(QStringLiteral("&Enviar"), this);
    enviar->setObjectName(QStringLiteral("Command1"));
    l->addWidget(enviar);
    connect(enviar, &QPushButton::clicked, this, &frmMail::Command1_Click);
}

frmMail::~frmMail()
{
    crypto::cleanse(m_correo.VPasswordCorreo);
}

void frmMail::showEvent(QShowEvent *e)
{
    // The zero timer starts the send from the event loop once this handler has returned, because
    // Command1_Click ends by closing the very window being shown.
    QDialog::showEvent(e);
    if (!m_enviado)
        QTimer::singleShot(0, this, &frmMail::Command1_Click);
}

void frmMail::Command1_Click()
{
    if (m_enviado)
        return;
    // Set before the send starts, so a click or a second queued timer finds it taken. It is not
    // reset, so a failed send is not repeated from this window.
    m_enviado = true;
    m_lista->clear();
    // The hourglass from the start of the send until this window goes; a
    // failure gives the pointer back before its message is read.
    bool espera = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (espera)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Qt stacks override cursors, so one set needs exactly one restore. Both the error handler and
    // the end of the send call this; clearing espera turns the second call into nothing.
    const auto punteroNormal = [&espera] {
        if (espera)
            QGuiApplication::restoreOverrideCursor();
        espera = false;
    };
    // caBundle is read only now, so it has to be set before the window is shown.
    clsCDOmail oMail = PrepararEnvio(m_correo, caBundle);
    oMail.Status = [this](const QString &t) {
        m_lista->addItem(t);
        m_lista->scrollToBottom();
        m_lista->clearSelection();
    };
    oMail.Progress = [this](int porcentaje) {
        m_progreso->setText(QString::number(porcentaje) + QStringLiteral("% completado"));
        // The send occupies the event loop, so the label is painted at once instead of waiting for
        // a paint event.
        m_progreso->repaint();
    };
    // The text is cleaned before the lookup, since the table compares whole texts. The handler
    // borrows a local lambda, so it must not be called after this method returns.
    oMail.Error = [this, &punteroNormal](const QString &d, const QString &) {
        ui::messages().plain(kMsgNoSePudoEnviar + QStringLiteral("\r\n") + TraducirFallaCorreo(shell::LimpiarTextoXML(d)));
        m_progreso->clear();
        punteroNormal();
    };
    oMail.EnvioCompleto = [this] {
        ui::messages().plain(kMsgCorreoEnviado);
        m_progreso->clear();
    };
    oMail.Enviar_Backup();
    crypto::cleanse(oMail.Password);
    punteroNormal();
    // Only this window goes, whatever the outcome.
    done(QDialog::Accepted);
}

} // namespace nuv::documentos
