#include "documentos/Mail.h"

#include "platform/ui/MessageBox.h"
#include "shell/core/Arranque.h"

#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <QTextCursor>

#include <algorithm>
#include <cerrno>

namespace nuv::documentos {

namespace {

// The transport's numbers of the failures this window words itself.
constexpr int kNombreSinResolver = 6; // the server's name is not known
constexpr int kSinConexion = 7;       // the server could not be reached
constexpr int kTiempoAgotado = 28;

QString nombreSinCarpeta(const QString &ruta)
{
    const qsizetype i = std::max(ruta.lastIndexOf(QLatin1Char('/')), ruta.lastIndexOf(QLatin1Char('\\')));
    return ruta.mid(i + 1);
}

} // namespace

QByteArray EnviarAdjunto(const QString &ruta)
{
    QFile f(ruta);
    if (ruta.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray datos = f.readAll();
    QByteArray out = "begin 644 " + nombreSinCarpeta(ruta).toUtf8() + "\r\n";
    for (qsizetype inicio = 0; inicio < datos.size(); inicio += 45) {
        QByteArray trozo = datos.mid(inicio, 45);
        const int largo = int(trozo.size());
        while (trozo.size() % 3)
            trozo.append('\0');
        out += char(32 + largo);
        for (qsizetype i = 0; i < trozo.size(); i += 3) {
            const int b1 = uchar(trozo[i]), b2 = uchar(trozo[i + 1]), b3 = uchar(trozo[i + 2]);
            out += char(32 + b1 / 4);
            out += char(32 + ((b1 * 16 + b2 / 16) & 63));
            out += char(32 + ((b2 * 4 + b3 / 64) & 63));
            out += char(32 + (b3 & 63));
        }
        out += "\r\n";
    }
    // The empty line before "end" ends its block and never goes out.
    out += "end\r\n";
    return out;
}

QString EstadoSocket(int estado)
{
    static const char *const estados[] = {"Cerrado",         "Abierto",       "Escuchando...",  "Pendiente",
                                          "Resolviendo Host...", "Host Resuelto", "Conectando...", "Conectado",
                                          "Conexion Cerrada", "Error"};
    return estado >= 0 && estado < 10 ? QString::fromUtf8(estados[estado]) : QString();
}

Mail::Mail(CorreoComprobante correo, QWidget *parent) : QDialog(parent), m_correo(std::move(correo))
{
    setObjectName(QStringLiteral("Mail"));
    setWindowTitle(QStringLiteral("Enviar Mails"));
    auto *grid = new QGridLayout;
    int fila = 0;
    const auto caja = [&](const char *nombre, const QString &etiqueta) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nombre));
        grid->addWidget(new QLabel(etiqueta, this), fila, 0);
        grid->addWidget(e, fila++, 1);
        return e;
    };
    Servidor = caja("Servidor", QStringLiteral("Servidor :"));
    Servidor->setToolTip(QStringLiteral("Aqui va un servidor que permita enviar mails"));
    Nombre = caja("Nombre", QStringLiteral("Nombre :"));
    MiMail = caja("MiMail", QStringLiteral("e-mail :"));
    ParaMail = caja("ParaMail", QStringLiteral("Para :"));
    CCMail = caja("CCMail", QStringLiteral("CC :"));
    Titulo = caja("Titulo", QStringLiteral("Asunto :"));
    Archivo = caja("Archivo", QStringLiteral("Archivo :"));
    Eliminar = new QPushButton(QStringLiteral("X"), this);
    Eliminar->setObjectName(QStringLiteral("Eliminar"));
    Eliminar->setToolTip(QStringLiteral("Para eliminar el archivo adjunto"));
    Agregar = new QPushButton(QStringLiteral(".."), this);
    Agregar->setObjectName(QStringLiteral("Agregar"));
    Agregar->setToolTip(QStringLiteral("Para agregar un archivo"));
    for (QPushButton *b : {Eliminar, Agregar})
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("XXX")) + 12);
    grid->addWidget(Eliminar, fila - 1, 2);
    grid->addWidget(Agregar, fila - 1, 3);
    grid->setColumnStretch(1, 1);
    Mensaje = new QPlainTextEdit(this);
    Mensaje->setObjectName(QStringLiteral("Mensaje"));
    Recibidos = new QPlainTextEdit(this);
    Recibidos->setObjectName(QStringLiteral("Recibidos"));
    Recibidos->setReadOnly(true);
    Estado = new QLabel(EstadoSocket(0), this);
    Estado->setObjectName(QStringLiteral("Estado"));
    Enviar = new QPushButton(QStringLiteral("&Enviar"), this);
    Enviar->setObjectName(QStringLiteral("Enviar"));
    Cerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    Cerrar->setObjectName(QStringLiteral("Cerrar"));

    auto *estado = new QHBoxLayout;
    estado->addWidget(new QLabel(QStringLiteral("Estado :"), this));
    estado->addWidget(Estado, 1);
    estado->addWidget(Enviar);
    estado->addWidget(Cerrar);
    auto *v = new QVBoxLayout(this);
    v->addLayout(grid);
    v->addWidget(Mensaje);
    v->addWidget(new QLabel(QStringLiteral("Datos recibidos del Servidor"), this));
    v->addWidget(Recibidos);
    v->addLayout(estado);

    resize(480, 520);
    connect(Enviar, &QPushButton::clicked, this, &Mail::Enviar_Click);
    connect(Eliminar, &QPushButton::clicked, this, &Mail::Eliminar_Click);
    connect(Cerrar, &QPushButton::clicked, this, &Mail::Cerrar_Click);

    Servidor->setText(m_correo.VServer);
    MiMail->setText(m_correo.VFrom);
    ParaMail->setText(m_correo.VAddress);
    Titulo->setText(m_correo.VSubject);
    Mensaje->setPlainText(m_correo.VMensaje);
    Archivo->setText(QString());
}

void Mail::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The window sends once it is on screen, as its twin does.
    if (!m_activada) {
        m_activada = true;
        QTimer::singleShot(0, this, &Mail::Enviar_Click);
    }
}

void Mail::Eliminar_Click()
{
    Archivo->setText(kSinAdjuntos);
    Eliminar->setEnabled(false);
}

void Mail::Cerrar_Click()
{
    close();
    shell::TerminarSistema();
}

void Mail::Enviar_Click()
{
    const bool puntero = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (puntero)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    Recibidos->clear();
    Estado->setText(EstadoSocket(6));
    Estado->repaint();

    net::SmtpSettings s;
    s.host = Servidor->text().trimmed();
    s.port = puerto;
    // No account is sent: a plain session, as the window always spoke to the server.
    s.security = net::SmtpSecurity::None;
    s.heloName = Nombre->text().trimmed();
    s.caBundle = caBundle;
    bool sinCuenta = false;
    s.received = [this, &sinCuenta](const QByteArray &llegada) {
        if (Estado->text() != EstadoSocket(7))
            Estado->setText(EstadoSocket(7));
        Recibidos->moveCursor(QTextCursor::End);
        Recibidos->insertPlainText(QString::fromUtf8(llegada));
        if (llegada.left(9) == "550 Relay")
            sinCuenta = true;
    };

    net::MailMessage m;
    const QString de = MiMail->text().trimmed();
    m.from = Nombre->text().trimmed().isEmpty() ? de : Nombre->text().trimmed() + QStringLiteral(" <") + de + QLatin1Char('>');
    m.to = net::splitAddressList(ParaMail->text());
    if (CCMail->text() != kSinCopia)
        m.cc = net::splitAddressList(CCMail->text());
    m.subject = Titulo->text();
    QString cuerpo = Mensaje->toPlainText();
    cuerpo.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    cuerpo.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    cuerpo += QStringLiteral("\r\n");
    if (Archivo->text() != kSinAdjuntos)
        for (const QString &ruta : {m_correo.VArchivoPDF, m_correo.VArchivoXML})
            cuerpo += QString::fromUtf8(EnviarAdjunto(ruta));
    m.body = cuerpo;

    const net::SmtpResult r = net::sendMail(s, m);
    if (puntero)
        QGuiApplication::restoreOverrideCursor();
    if (sinCuenta) {
        Estado->setText(EstadoSocket(0));
        ui::messages().error(kMsgServidorSinCuenta, QStringLiteral("Error"));
        return;
    }
    if (r.ok()) {
        Estado->setText(EstadoSocket(0));
        done(QDialog::Accepted);
        return;
    }
    Estado->setText(EstadoSocket(9));
    const bool sinRuta = r.osErrno == EHOSTUNREACH || r.osErrno == ENETUNREACH;
    if (r.curlCode == kNombreSinResolver)
        ui::messages().warning(kMsgNoExisteServidor, QStringLiteral("Error"));
    else if (r.curlCode == kTiempoAgotado)
        ui::messages().warning(kMsgTiempoAgotado, QStringLiteral("Error"));
    else if (r.curlCode == kSinConexion && sinRuta)
        ui::messages().warning(kMsgSinRuta, QStringLiteral("Error"));
    else
        ui::messages().plain(QString::number(r.curlCode) + QStringLiteral(" - ") + r.errorText);
}

} // namespace nuv::documentos
