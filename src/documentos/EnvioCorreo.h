#pragma once
// Sending one document by e-mail: the sender (one plain-text message with
// the PDF and the XML attached, progress and outcome told through three
// callbacks), the issuer's mail settings as VARSIS keeps them, and the
// small modal window that runs one send and closes itself.

#include "platform/net/SmtpClient.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QListWidget;
class QLabel;

namespace nuv::db {
class Db;
}

namespace nuv::documentos {

inline const QString kMsgSinPuerto = QStringLiteral("No se ha indicado el puerto del servidor");
inline const QString kMsgArchivoNoEncontrado = QStringLiteral("No se ha encontrado el archivo en la siguiente ruta: ");
inline const QString kTituloAdjuntando = QStringLiteral("Adjuntando Archivos");
inline const QString kMsgServidorIncorrecto =
    QStringLiteral("Posible error : nombre del Servidor incorrecto o número de puerto incorrecto");
inline const QString kMsgCuentaIncorrecta =
    QStringLiteral("Posible error : error en la el nombre de usuario, o en el password ");
// The numbers the two known failures have always been reported with.
inline const QString kNumeroServidor = QStringLiteral("-2147220973");
inline const QString kNumeroCuenta = QStringLiteral("-2147220975");
inline const QString kMsgMensajeEnviado = QStringLiteral("Mensaje enviado");
// After the reason a server that offers no TLS was not sent the mail: with
// an account, and without one.
inline const QString kMsgCorregirTlsCorreo = QStringLiteral(
    "Indique el puerto en que el servidor ofrece TLS, o, si es un servidor de su red que no pide contraseña, quite "
    "«¿El servidor requiere Autenticación.?» en Contribuyente, pestaña «Variables del Sistema», «Configuración de "
    "Correo».");
inline const QString kMsgCorregirTlsCorreoSinCuenta = QStringLiteral(
    "Indique el puerto en que el servidor ofrece TLS, o quite «Usar SSL/TLS Conexión Segura?» en Contribuyente, "
    "pestaña «Variables del Sistema», «Configuración de Correo».");

// The system's one e-mail sender. Properties as the mail window fills them;
// Enviar_Backup raises exactly one of Error and EnvioCompleto.
class clsCDOmail {
public:
    QString Servidor, para, de, Asunto, Mensaje, AdjuntoXML, AdjuntoPDF;
    QString puerto; // a whole number written as text
    QString USUARIO, Password;
    bool UseAuntentificacion = false;
    bool ssl = false;

    std::function<void(const QString &)> Status;
    std::function<void(const QString &descripcion, const QString &numero)> Error;
    std::function<void()> EnvioCompleto;
    // Share of the message sent, 0 to 100.
    std::function<void(int)> Progress;

    // Where the send itself runs (a worker behind a wait window in the
    // program); empty: inline.
    std::function<net::SmtpResult(const std::function<net::SmtpResult()> &)> ejecutar;
    // Set by tests: the CA the server's certificate is checked against.
    QString caBundle;
    // Whether the computer is connected; empty: the system's answer.
    std::function<bool()> hayConexion;

    bool Enviar_Backup();
};

// The issuer's mail settings (first VARSIS row), the password opened only
// in memory.
struct DatosCorreo {
    bool hayFila = false;
    QString servidor, remitente, usuario, password, puerto, asunto, mensaje;
    bool autenticacion = false;
    bool ssl = false;
    // Server, sender and port filled in, and the account and its password
    // when the server requires authentication: a relay that asks for none
    // (one of the company's own network) is usable without them.
    bool completos() const;
};
// nullopt with the reason when the row cannot be read or the stored
// password does not open on this installation.
std::optional<DatosCorreo> LeerDatosCorreo(db::Db &db, QString *error = nullptr);

// The number a port text starts with, written back as text ("0" for none).
QString PuertoCorreo(const QString &texto);

// What the mail window sends.
struct CorreoComprobante {
    QString VServer, VPort, VFrom, VAddress, VSubject, VMensaje, VUsuarioCorreo, VPasswordCorreo;
    qint16 VAuthentication = 0;
    QString VArchivoPDF, VArchivoXML;
    bool VSSL = false;
};
// The settings with the caller's values: the subject and body start with the
// issuer's texts and a blank.
CorreoComprobante ArmarCorreo(const DatosCorreo &d, const QString &para, const QString &asunto, const QString &mensaje,
                              const QString &pdf, const QString &xml);

// The sender loaded with the message and its account; the account's user and
// password only when the server asks for a login. The callers set the
// progress and outcome callbacks.
clsCDOmail PrepararEnvio(const CorreoComprobante &c, const QString &caBundle);

// "Enviando Correo Electrónico": sends as soon as it is shown, lists the
// progress, tells the outcome in one message and closes.
class frmEMail : public QDialog {
    Q_OBJECT
public:
    explicit frmEMail(CorreoComprobante correo, QWidget *parent = nullptr);
    ~frmEMail() override;

    QListWidget *lstStatus() const { return m_lista; }
    // Runs the send (the window's activation does it once).
    void EnviarCorreo();
    // Set by tests.
    QString caBundle;
    bool enSegundoPlano = true; // the send runs behind the wait window

protected:
    void showEvent(QShowEvent *e) override;

private:
    CorreoComprobante m_correo;
    QListWidget *m_lista = nullptr;
    QLabel *m_progreso = nullptr;
    bool m_enviado = false;
};

// Reads the issuer's settings, fills a new mail window and shows it modally
// until the send has ended. Null hook: the real window.
using MostrarCorreo = std::function<void(const CorreoComprobante &)>;
void EstablecerMostrarCorreo(MostrarCorreo mostrar);
void EnviaCorreoComprobante(db::Db &db, const QString &para, const QString &asunto, const QString &mensaje,
                            const QString &pdf, const QString &xml, QWidget *parent = nullptr);

} // namespace nuv::documentos
