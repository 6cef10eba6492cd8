#include "documentos/EnvioCorreo.h"

#include "company/EmpresaDatos.h"
#include "platform/crypto/Encoding.h"
#include "platform/db/Db.h"
#include "platform/net/Conectividad.h"
#include "platform/net/WaitWindow.h"
#include "platform/ui/ListaDeEstado.h"
#include "platform/ui/MessageBox.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <algorithm>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace nuv::documentos {

namespace {

// The name of a file without its folders, whichever separator the path uses.
QString nombreArchivo(const QString &ruta)
{
    const qsizetype i = std::max(ruta.lastIndexOf(QLatin1Char('/')), ruta.lastIndexOf(QLatin1Char('\\')));
    return ruta.mid(i + 1);
}

bool verdadero(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return false;
    const QString t = v.toString().trimmed();
    return !(t.isEmpty() || t == QLatin1String("0") || t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

MostrarCorreo &mostrarCorreo()
{
    static MostrarCorreo m;
    return m;
}

} // namespace

bool clsCDOmail::Enviar_Backup()
{
    auto status = [this](const QString &t) {
        if (Status)
            Status(t);
    };
    auto error = [this](const QString &d, const QString &n) {
        if (Error)
            Error(d, n);
        return false;
    };
    status(QStringLiteral("Confirmando Conexión a Internet..."));
    if (!(hayConexion ? hayConexion() : net::HayConexionInternet()))
        return error(QStringLiteral("No se puede enviar el correo. Verificar la conexión a internet si está disponible"),
                     QStringLiteral("0"));
    bool numero = false;
    const int port = puerto.trimmed().toInt(&numero);
    if (!numero)
        return error(kMsgSinPuerto, QStringLiteral("0"));
    status(QStringLiteral("Conectando con SMTP Server (") + Servidor + QStringLiteral(")..."));
    net::SmtpSettings s;
    s.host = Servidor.trimmed();
    s.port = port;
    // AUTH never travels in clear: with an account TLS is required even
    // with the switch off (implicit on 465, STARTTLS elsewhere).
    s.security = net::smtpSecurityFor(ssl, port);
    s.useAuth = UseAuntentificacion;
    if (UseAuntentificacion) {
        s.user = USUARIO;
        s.password = Password;
    }
    s.connectTimeout = std::chrono::seconds(10);
    s.caBundle = caBundle;
    s.progress = Progress;

    status(QStringLiteral("Preparando la Información a Enviar..."));
    net::MailMessage m;
    m.from = de;
    m.to = net::splitAddressList(para);
    m.subject = Asunto;
    m.body = Mensaje;
    for (const QString &ruta : {AdjuntoPDF, AdjuntoXML}) {
        if (ruta.isEmpty())
            continue;
        if (!QFileInfo(ruta).isFile())
            return error(kMsgArchivoNoEncontrado + ruta, kTituloAdjuntando);
        status(QStringLiteral("Adjuntando Archivo,") + nombreArchivo(ruta) + QStringLiteral("..."));
        net::MailAttachment a;
        QString e;
        if (!net::MailAttachment::fromFile(ruta, a, &e))
            return error(e, kTituloAdjuntando);
        a.fileName = nombreArchivo(ruta);
        m.attachments << a;
    }

    const bool puntero = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (puntero)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    status(QStringLiteral("Enviando Correo..."));
    const auto enviar = [&] { return net::sendMail(s, m); };
    const net::SmtpResult r = ejecutar ? ejecutar(enviar) : enviar();
    crypto::cleanse(s.password);
    if (puntero)
        QGuiApplication::restoreOverrideCursor();
    switch (r.error) {
    case net::SmtpError::None:
        if (EnvioCompleto)
            EnvioCompleto();
        return true;
    case net::SmtpError::CannotConnect:
        return error(kMsgServidorIncorrecto, kNumeroServidor);
    case net::SmtpError::AuthFailed:
        return error(kMsgCuentaIncorrecta, kNumeroCuenta);
    case net::SmtpError::TlsUnavailable:
        return error(r.errorText + QLatin1Char(' ') + (UseAuntentificacion ? kMsgCorregirTlsCorreo : kMsgCorregirTlsCorreoSinCuenta),
                     QString::number(r.curlCode));
    default:
        return error(r.errorText, QString::number(r.curlCode));
    }
}

bool DatosCorreo::completos() const
{
    return hayFila && !servidor.isEmpty() && !remitente.isEmpty() && !puerto.isEmpty() &&
           (!autenticacion || (!usuario.isEmpty() && !password.isEmpty()));
}

std::optional<DatosCorreo> LeerDatosCorreo(db::Db &db, QString *error)
{
    db::Query q = db.query(QStringLiteral("SELECT DOMINIO, REMITENTE, REQUIEREAUTENTICACION, USUARIOCORREO, PASSWORDCORREO, "
                                          "PUERTOCORREO, SSL, ASUNTOCORREO, MENSAJECORREO FROM VARSIS"));
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return std::nullopt;
    }
    DatosCorreo d;
    if (!q.next())
        return d;
    d.hayFila = true;
    d.servidor = q.text(QStringLiteral("DOMINIO"));
    d.remitente = q.text(QStringLiteral("REMITENTE"));
    d.autenticacion = verdadero(q.value(QStringLiteral("REQUIEREAUTENTICACION")));
    d.usuario = q.text(QStringLiteral("USUARIOCORREO"));
    d.puerto = q.text(QStringLiteral("PUERTOCORREO"));
    d.ssl = verdadero(q.value(QStringLiteral("SSL")));
    d.asunto = q.isNull(QStringLiteral("ASUNTOCORREO")) ? QStringLiteral("Envío de Comprobante Fiscal Digital")
                                                       : q.text(QStringLiteral("ASUNTOCORREO"));
    d.mensaje = q.text(QStringLiteral("MENSAJECORREO"));
    QString guardada = q.text(QStringLiteral("PASSWORDCORREO"));
    q = db::Query();
    // The password is opened only in memory, for this send.
    if (!guardada.isEmpty() && company::ProteccionCuenta::esProtegida(guardada)) {
        QString e;
        const auto proteccion = company::ProteccionCuenta::deInstalacion(&e);
        const std::optional<QString> abierta = proteccion ? proteccion->recuperar(guardada) : std::nullopt;
        if (!abierta) {
            if (error)
                *error = QStringLiteral("La contraseña del correo no se puede abrir en este equipo; vuelva a capturarla en "
                                        "los datos de la empresa.%1")
                             .arg(e.isEmpty() ? QString() : QStringLiteral(" ") + e);
            return std::nullopt;
        }
        d.password = *abierta;
    } else {
        d.password = guardada;
    }
    crypto::cleanse(guardada);
    return d;
}

QString PuertoCorreo(const QString &texto)
{
    // The digits the text starts with, after leading blanks.
    const QString t = texto.trimmed();
    qsizetype n = 0;
    while (n < t.size() && t[n].isDigit() && t[n].unicode() < 128)
        ++n;
    bool ok = false;
    const qint64 v = t.left(std::min<qsizetype>(n, 9)).toLongLong(&ok);
    return QString::number(ok ? v : 0);
}

CorreoComprobante ArmarCorreo(const DatosCorreo &d, const QString &para, const QString &asunto, const QString &mensaje,
                              const QString &pdf, const QString &xml)
{
    CorreoComprobante c;
    c.VServer = d.servidor;
    c.VPort = PuertoCorreo(d.puerto);
    c.VFrom = d.remitente;
    c.VSubject = d.asunto + QLatin1Char(' ') + asunto;
    c.VAddress = para;
    c.VMensaje = d.mensaje + QLatin1Char(' ') + mensaje;
    c.VAuthentication = d.autenticacion ? 1 : 0;
    c.VSSL = d.ssl;
    c.VUsuarioCorreo = d.usuario;
    c.VPasswordCorreo = d.password;
    c.VArchivoPDF = pdf;
    c.VArchivoXML = xml;
    return c;
}

frmEMail::frmEMail(CorreoComprobante correo, QWidget *parent) : QDialog(parent), m_correo(std::move(correo))
{
    setWindowTitle(QStringLiteral("Enviando Correo Electrónico"));
    setModal(true);
    auto *l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Status"), this));
    m_lista = new QListWidget(this);
    m_lista->setObjectName(QStringLiteral("lstStatus"));
    l->addWidget(m_lista);
    m_progreso = new QLabel(QStringLiteral("Progreso del Envio..."), this);
    l->addWidget(m_progreso);
    resize(420, 260);
}

frmEMail::~frmEMail()
{
    crypto::cleanse(m_correo.VPasswordCorreo);
}

void frmEMail::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Once the window is on screen, never again for the same window.
    if (!m_enviado)
        QTimer::singleShot(0, this, &frmEMail::EnviarCorreo);
}

void frmEMail::EnviarCorreo()
{
    if (m_enviado)
        return;
    m_enviado = true;
    m_lista->clear();
    clsCDOmail oMail = PrepararEnvio(m_correo, caBundle);
    oMail.Status = [this](const QString &t) {
        ui::agregaAlFinal(m_lista, t);
        m_lista->scrollToBottom();
        m_lista->clearSelection();
    };
    oMail.Error = [this](const QString &d, const QString &n) {
        ui::messages().error(d, n);
        done(QDialog::Rejected);
    };
    oMail.EnvioCompleto = [this] {
        ui::messages().info(kMsgMensajeEnviado);
        done(QDialog::Accepted);
    };
    if (enSegundoPlano)
        oMail.ejecutar = [this](const std::function<net::SmtpResult()> &f) {
            return net::runWithWaitWindow(this, QStringLiteral("Enviando Correo..."), f);
        };
    oMail.Enviar_Backup();
    crypto::cleanse(oMail.Password);
}

clsCDOmail PrepararEnvio(const CorreoComprobante &c, const QString &caBundle)
{
    clsCDOmail oMail;
    oMail.Servidor = c.VServer;
    oMail.puerto = c.VPort;
    oMail.UseAuntentificacion = c.VAuthentication != 0;
    oMail.ssl = c.VSSL;
    if (oMail.UseAuntentificacion) {
        oMail.USUARIO = c.VUsuarioCorreo;
        oMail.Password = c.VPasswordCorreo;
    }
    oMail.de = c.VFrom;
    oMail.para = c.VAddress;
    oMail.Asunto = c.VSubject;
    oMail.Mensaje = c.VMensaje;
    oMail.AdjuntoPDF = c.VArchivoPDF;
    oMail.AdjuntoXML = c.VArchivoXML;
    oMail.caBundle = caBundle;
    return oMail;
}

void EstablecerMostrarCorreo(MostrarCorreo mostrar)
{
    mostrarCorreo() = std::move(mostrar);
}

void EnviaCorreoComprobante(db::Db &db, const QString &para, const QString &asunto, const QString &mensaje,
                            const QString &pdf, const QString &xml, QWidget *parent)
{
    QString e;
    const auto datos = LeerDatosCorreo(db, &e);
    if (!datos) {
        ui::messages().error(e, QStringLiteral("NUVCFDi"));
        return;
    }
    // A new window for every message: nothing of an earlier send remains.
    CorreoComprobante c = ArmarCorreo(*datos, para, asunto, mensaje, pdf, xml);
    if (mostrarCorreo()) {
        mostrarCorreo()(c);
    } else {
        frmEMail w(c, parent);
        w.exec();
    }
    crypto::cleanse(c.VPasswordCorreo);
}

} // namespace nuv::documentos
