#pragma once
// The second mail window, opened by no command: the same one send as the
// e-mail window, over the same sender, with the share sent and its own
// closing messages.

#include "documentos/EnvioCorreo.h"

namespace nuv::documentos {

// A send failure as this window words it: the known English texts of a mail
// component in Spanish, anything else as it came.
QString TraducirFallaCorreo(const QString &texto);
inline const QString kMsgCorreoEnviado = QStringLiteral("Correo Enviado con Exito!");
inline const QString kMsgNoSePudoEnviar = QStringLiteral("No se pudo enviar el correo por las siguiente(s) razon(es): ");

class frmMail : public QDialog {
    Q_OBJECT
public:
    explicit frmMail(CorreoComprobante correo, QWidget *parent = nullptr);
    ~frmMail() override;
    QListWidget *lstStatus() const { return m_lista; }
    void Command1_Click();
    QString caBundle; // tests

protected:
    void showEvent(QShowEvent *e) override;

private:
    CorreoComprobante m_correo;
    QListWidget *m_lista = nullptr;
    QLabel *m_progreso = nullptr;
    bool m_enviado = false;
};

} // namespace nuv::documentos
