#pragma once
// The third mail window, opened by no command: the message in boxes of its
// own, sent on port 25 to the server of its box without an account, the PDF
// and the XML uuencoded into the body, and every reply of the server listed.
// Without an account no password travels, and the session is plain.

#include "documentos/EnvioCorreo.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace nuv::documentos {

inline const QString kMsgServidorSinCuenta = QStringLiteral("Ese Servidor no permite enviar mails sin cuenta");
inline const QString kMsgNoExisteServidor = QStringLiteral("No existe el Servidor");
inline const QString kMsgTiempoAgotado = QStringLiteral("Tiempo agotado para conexion");
inline const QString kMsgSinRuta = QStringLiteral("Sin ruta al Servidor");
inline const QString kSinAdjuntos = QStringLiteral("Ninguno...");
inline const QString kSinCopia = QStringLiteral("-");

// One file as the body carries it: "begin 644 " and its name, a line per 45
// bytes (its length, then four characters per three bytes, each 32 plus six
// bits), and "end"; every line ends in CR LF. Empty when the file cannot be
// read.
QByteArray EnviarAdjunto(const QString &ruta);
// The label of a connection state, 0 "Cerrado" to 9 "Error"; empty for any other.
QString EstadoSocket(int estado);

class Mail : public QDialog {
    Q_OBJECT
public:
    explicit Mail(CorreoComprobante correo, QWidget *parent = nullptr);

    QLineEdit *Servidor = nullptr, *Nombre = nullptr, *MiMail = nullptr, *ParaMail = nullptr, *CCMail = nullptr,
              *Titulo = nullptr, *Archivo = nullptr;
    QPlainTextEdit *Mensaje = nullptr, *Recibidos = nullptr;
    QLabel *Estado = nullptr;
    QPushButton *Enviar = nullptr, *Cerrar = nullptr, *Eliminar = nullptr, *Agregar = nullptr;

    void Enviar_Click();
    void Eliminar_Click();
    // Ends the program, as closing the main window does.
    void Cerrar_Click();

    int puerto = 25;  // tests
    QString caBundle; // tests

protected:
    void showEvent(QShowEvent *e) override;

private:
    CorreoComprobante m_correo;
    bool m_activada = false;
};

} // namespace nuv::documentos
