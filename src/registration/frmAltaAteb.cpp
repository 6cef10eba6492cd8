#include "registration/frmAltaAteb.h"
#include "ui_frmAltaAteb.h"

#include "platform/net/WaitWindow.h"
#include "platform/settings/Connection.h"
#include "platform/ui/EcoAsteriscos.h"
#include "platform/ui/SeleccionAlEnfocar.h"
#include "platform/ui/Subventana.h"
#include "shell/core/CentralDb.h"
#include "shell/forms/Campos.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMoveEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace nuv::registration {

namespace {

// Typed characters become capitals; the address boxes also drop characters
// outside the set the program always accepted; the postal code takes digits.
// How a box takes typed keys: in capitals; in capitals and then through the
// free-text filter; digits only.
enum class Teclas { Mayusculas, Texto, Digitos };

void filtraTeclas(QLineEdit* caja, Teclas t)
{
    switch (t) {
    case Teclas::Mayusculas: forms::instalaFiltro(caja, nullptr, true); break;
    case Teclas::Texto: forms::instalaFiltro(caja, forms::FiltraTexto, true); break;
    case Teclas::Digitos: forms::instalaFiltro(caja, forms::FiltraNumeros); break;
    }
}

// How each box of the taxpayer's data takes typed keys (the e-mail box
// takes them as typed).
const QList<QPair<QString, Teclas>>& teclasDatos()
{
    using M = Teclas;
    static const QList<QPair<QString, Teclas>> c{
        {campo::RFC, M::Mayusculas},     {campo::anombrede, M::Mayusculas}, {campo::Direccion, M::Texto},
        {campo::NumExterior, M::Texto},  {campo::NumInterior, M::Texto},    {campo::Colonia, M::Texto},
        {campo::Ciudad, M::Texto},       {campo::Delegacion, M::Texto},     {campo::Estado, M::Texto},
        {campo::Pais, M::Texto},         {campo::CodigoPostal, M::Digitos},
    };
    return c;
}

// The boxes of the taxpayer's data.
const QStringList& cajasDatos()
{
    static const QStringList c{campo::RFC,       campo::anombrede,  campo::Direccion, campo::NumExterior,
                               campo::NumInterior, campo::Colonia,  campo::Ciudad,    campo::Delegacion,
                               campo::Estado,    campo::Pais,       campo::CodigoPostal, campo::Email};
    return c;
}

void conEspera(ClienteAppAdmin& cliente, QWidget* ventana)
{
    cliente.setPoster([ventana](const QString& url, const QString& action, const QByteArray& sobre,
                                const net::HttpOptions& opciones) {
        return net::postSoapWithWaitWindow(ventana, QStringLiteral("Registrando al contribuyente con el PAC"), url,
                                           action, sobre, opciones);
    });
}

constexpr int kTwipsPorPixel = 15;
// Client area at design size, and the whole window's height once the
// connection frame is not needed.
constexpr int kAncho = 6090 / kTwipsPorPixel;
constexpr int kAlto = 8130 / kTwipsPorPixel;
constexpr int kAltoVentanaReducida = 7125 / kTwipsPorPixel;
// Tops of the connection frame, of the data frame and of the two labels;
// without the connection frame the data frame takes its top.
constexpr int kTopConexion = 1200 / kTwipsPorPixel;
constexpr int kTopDatos = 2640 / kTwipsPorPixel;
constexpr int kTopEtiquetas = 7800 / kTwipsPorPixel;
constexpr int kTopEtiquetasReducido = 6360 / kTwipsPorPixel;
constexpr int kMargen = 4;

} // namespace

frmAltaAteb::frmAltaAteb(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::frmAltaAteb>()) {}

frmAltaAteb::~frmAltaAteb() = default;

frmAltaAteb::frmAltaAteb(shell::Sistema& s, ConfiguracionAppAdmin configuracion, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmAltaAteb>()), m_alta(std::make_unique<AltaAteb>(s, std::move(configuracion)))
{
    construye(true);
    conEspera(m_alta->cliente(), this);
    m_alta->OcultarVentana = [this] { hide(); };
    m_alta->Senal = senal();
    // The program's own server as the start-up prepared it, not what the
    // connection boxes hold.
    abreInstancia = [this](InstanciaBusqueda i) { return InstanciasInstalacion(m_datos.instalacion)(i); };
}

void frmAltaAteb::construye(bool conConexion)
{
    // The frames and the two labels stand at fixed places of the window
    // (coloca); inside the frames the rows are compact, so that they fit.
    ui->setupUi(this);
    if (conConexion) {
        Frame1 = ui->Frame1;
        m_integrada = ui->optIntegrada;
        m_servidor = ui->optServidor;
        txtServerName = ui->txtServerName;
        filtraTeclas(txtServerName, Teclas::Mayusculas);
        txtDatabase = ui->txtDatabase;
        filtraTeclas(txtDatabase, Teclas::Mayusculas);
        m_puerto = ui->txtPuerto;
        ui::seleccionAlEnfocar(m_puerto);
        txtUserName = ui->txtUserName;
        txtPassword = ui->txtPassword;
        ui::ecoAsteriscos(txtPassword);
        // The encryption boxes come with the connection settings' choices.
        m_cifrado = new shell::CajaCifrado(Frame1);
        m_cifrado->cmbCifrado->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_cifrado->cmbCifrado->setMinimumContentsLength(6);
        m_cifrado->cmdExaminarCA->setFixedWidth(m_cifrado->cmdExaminarCA->fontMetrics().horizontalAdvance(
                                                    m_cifrado->cmdExaminarCA->text())
                                                + 12);
        ui->lblCifrado->setBuddy(m_cifrado->cmbCifrado);
        ui->filaMotor->addWidget(m_cifrado->cmbCifrado);
        ui->lblCA->setBuddy(m_cifrado->txtCertificadoCA);
        ui->filaCuenta->addWidget(m_cifrado->txtCertificadoCA, 1);
        ui->filaCuenta->addWidget(m_cifrado->cmdExaminarCA);
        QWidget::setTabOrder(txtPassword, m_cifrado->cmbCifrado);
        QWidget::setTabOrder(m_cifrado->cmbCifrado, m_cifrado->txtCertificadoCA);
        QWidget::setTabOrder(m_cifrado->txtCertificadoCA, m_cifrado->cmdExaminarCA);
        QWidget::setTabOrder(m_cifrado->cmdExaminarCA, ui->txtRFC);
        connect(m_servidor, &QRadioButton::toggled, this, [this] { actualizaConexion(); });
    } else {
        delete ui->Frame1;
        ui->Frame1 = nullptr;
    }

    for (const QString& n : cajasDatos())
        m_cajas.insert(n, findChild<QLineEdit*>(QStringLiteral("txt") + n));
    for (const auto& [nombre, modo] : teclasDatos())
        filtraTeclas(m_cajas.value(nombre), modo);
    ui->CmdRFC->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    connect(ui->CmdRFC, &QPushButton::clicked, this, &frmAltaAteb::CmdRFC_Click);
    m_datosFrame = ui->Frame2;

    m_aceptar = ui->lblAceptar;
    m_cancelar = ui->lblCancelar;
    // Out of sight: the Enter key runs the RFC look-up through it.
    cmdOK = ui->cmdOK;
    connect(cmdOK, &QPushButton::clicked, this, &frmAltaAteb::CmdRFC_Click);

    connect(m_aceptar, &EtiquetaPulsable::clicked, this, [this] { lblAceptar_Click(); });
    connect(m_cancelar, &EtiquetaPulsable::clicked, this, [this] {
        m_ok = false;
        reject();
    });
    if (Frame1)
        actualizaConexion();
    else
        coloca(false);
    // Only when the user leaves the box, not when the program fills it.
    connect(m_cajas.value(campo::RFC), &QLineEdit::editingFinished, this, [this] {
        if (isVisible() && !m_cajas.value(campo::RFC)->hasFocus())
            txtRFC_Validate();
    });
}

void frmAltaAteb::actualizaConexion()
{
    const bool servidor = m_servidor->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(txtServerName), static_cast<QWidget*>(m_puerto),
                       static_cast<QWidget*>(txtUserName), static_cast<QWidget*>(txtPassword)})
        w->setEnabled(servidor);
    m_cifrado->setEnabled(servidor);
    // A server that answered needs no connection data: only the taxpayer's
    // data is shown, unless another server is chosen now.
    const bool conConexion = !m_probada || (servidor && m_motorProbado != db::Engine::PostgreSQL);
    Frame1->setVisible(conConexion);
    coloca(conConexion);
}

void frmAltaAteb::coloca(bool conConexion)
{
    const int ancho = kAncho - 2 * kMargen;
    if (Frame1)
        Frame1->setGeometry(kMargen, kTopConexion, ancho, kTopDatos - kTopConexion - 2);
    const int topDatos = conConexion ? kTopDatos : kTopConexion;
    const int topEtiquetas = conConexion ? kTopEtiquetas : kTopEtiquetasReducido;
    m_datosFrame->setGeometry(kMargen, topDatos, ancho, topEtiquetas - topDatos - 2);
    for (EtiquetaPulsable* b : {m_aceptar, m_cancelar})
        b->resize(b->sizeHint());
    m_cancelar->move(kAncho - kMargen - m_cancelar->width(), topEtiquetas);
    m_aceptar->move(m_cancelar->x() - 4 - m_aceptar->width(), topEtiquetas);
    if (conConexion) {
        resize(kAncho, kAlto); // the client area at design size
    } else {
        // 7125 is the whole window's height, title bar and borders included:
        // the frame of the main window's area when it opens inside it, the
        // window manager's otherwise.
        if (!isWindow()) {
            resize(kAncho, height());
            ui::altoConMarco(this, kAltoVentanaReducida);
        } else {
            const int marco = frameGeometry().height() - geometry().height();
            if (height() != kAltoVentanaReducida - marco)
                resize(kAncho, kAltoVentanaReducida - marco);
        }
    }
}

void frmAltaAteb::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    if (isWindow() && isVisible() && !(Frame1 && !Frame1->isHidden()))
        coloca(false);
}

void frmAltaAteb::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        cmdOK->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmAltaAteb::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window's frame is known only now, or once the window manager has
    // framed it: measured again when the events of the showing are done and
    // a moment later.
    coloca(Frame1 && !Frame1->isHidden());
    for (const int ms : {0, 300})
        QTimer::singleShot(ms, this, [this] {
            if (isWindow() && isVisible() && !(Frame1 && !Frame1->isHidden()))
                coloca(false);
        });
    m_cajas.value(campo::RFC)->setFocus();
}

void frmAltaAteb::cargar(const DatosRegistro& d)
{
    m_datos = d;
    if (Frame1) {
        const bool servidor = d.conexion.engine == db::Engine::PostgreSQL;
        m_probada = d.servidorDisponible;
        m_motorProbado = d.conexion.engine;
        (servidor ? m_servidor : m_integrada)->setChecked(true);
        txtServerName->setText(d.conexion.server);
        txtDatabase->setText(d.conexion.database);
        m_puerto->setValue(d.conexion.port);
        txtUserName->setText(d.conexion.userName);
        txtPassword->setText(d.conexion.password);
        m_cifrado->cargar(d.conexion);
        actualizaConexion();
        if (!d.servidorDisponible)
            Frame1->setTitle(shell::kMsgErrorConexionServidor);
    }
    const QList<QPair<QString, QString>> valores{
        {campo::RFC, d.rfc},           {campo::anombrede, d.contribuyente}, {campo::Direccion, d.calle},
        {campo::NumExterior, d.numeroExterior}, {campo::NumInterior, d.numeroInterior}, {campo::Colonia, d.colonia},
        {campo::Ciudad, d.ciudad},     {campo::Delegacion, d.delegacion},   {campo::Estado, d.estado},
        {campo::Pais, d.pais},         {campo::CodigoPostal, d.cp},         {campo::Email, d.email}};
    for (const auto& [nombre, valor] : valores) {
        if (nombre != campo::Pais || !valor.isEmpty())
            m_cajas.value(nombre)->setText(valor);
    }
}

DatosRegistro frmAltaAteb::datos() const
{
    DatosRegistro d = m_datos;
    if (Frame1) {
        d.conexion.engine = m_servidor->isChecked() ? db::Engine::PostgreSQL : db::Engine::SQLite;
        d.conexion.server = m_servidor->isChecked() ? txtServerName->text().trimmed() : QString();
        d.conexion.port = m_puerto->value();
        d.conexion.database = txtDatabase->text();
        d.conexion.userName = txtUserName->text();
        d.conexion.password = txtPassword->text();
        m_cifrado->aplicar(d.conexion);
    }
    auto t = [this](const QString& n) { return m_cajas.value(n)->text(); };
    d.rfc = t(campo::RFC);
    d.contribuyente = t(campo::anombrede);
    d.calle = t(campo::Direccion);
    d.numeroExterior = t(campo::NumExterior);
    d.numeroInterior = t(campo::NumInterior);
    d.colonia = t(campo::Colonia);
    d.ciudad = t(campo::Ciudad);
    d.delegacion = t(campo::Delegacion);
    d.estado = t(campo::Estado);
    d.pais = t(campo::Pais);
    d.cp = t(campo::CodigoPostal);
    d.email = t(campo::Email);
    return d;
}

SenalCampo frmAltaAteb::senal()
{
    // Each check colours its box before its message and gives it the focus
    // after; the boxes it did not reach keep their colour.
    SenalCampo s;
    s.colorea = [this](const QString& nombre, bool aviso) {
        if (QLineEdit* c = m_cajas.value(nombre))
            c->setStyleSheet(aviso ? QStringLiteral("background-color: #FFFF80") : QString());
    };
    s.enfoca = [this](const QString& nombre) {
        if (QLineEdit* c = m_cajas.value(nombre))
            c->setFocus();
    };
    return s;
}

void frmAltaAteb::txtRFC_Validate()
{
    ValidaRFCCaja(m_cajas.value(campo::RFC)->text(), senal());
}

void frmAltaAteb::CmdRFC_Click()
{
    const QString rfc = m_cajas.value(campo::RFC)->text();
    if (ValidaRFCCaja(rfc, senal()))
        return;
    BuscarDatosContribuyente(rfc);
}

void frmAltaAteb::BuscarDatosContribuyente(const QString& rfc)
{
    const std::optional<DatosAnteriores> d = registration::BuscarDatosContribuyente(rfc, abreInstancia);
    if (!d)
        return;
    // The RFC and the two numbers stay as they are.
    const QList<QPair<QString, QString>> valores{
        {campo::anombrede, d->contribuyente}, {campo::Direccion, d->direccion}, {campo::Colonia, d->colonia},
        {campo::Ciudad, d->ciudad},           {campo::Delegacion, d->delegacion}, {campo::Estado, d->estado},
        {campo::Pais, d->pais},               {campo::CodigoPostal, d->cp},       {campo::Email, d->remitente}};
    for (const auto& [nombre, valor] : valores)
        m_cajas.value(nombre)->setText(valor);
}

void frmAltaAteb::lblAceptar_Click()
{
    DatosRegistro d = datos();
    switch (m_alta->Aceptar(d)) {
    case AltaAteb::Resultado::Incompleto:
        return;
    case AltaAteb::Resultado::Aceptado:
        m_datos = d;
        m_ok = true;
        accept();
        return;
    case AltaAteb::Resultado::Fallido:
        m_ok = false;
        reject();
        return;
    }
}

frmAltaAtebNuevoContribuyente::frmAltaAtebNuevoContribuyente(shell::Sistema& s, ConfiguracionAppAdmin configuracion,
                                                             QWidget* parent)
    : frmAltaAteb(parent), m_alta(std::make_unique<AltaNuevoContribuyente>(s, std::move(configuracion)))
{
    // Inside the main window's area when opened from it; a window of its own otherwise.
    if (parent)
        setWindowFlags(Qt::Widget);
    else
        setWindowFlag(Qt::Window);
    setModal(false);
    construye(false);
    // The form names the first-run window; this one has its own name.
    setObjectName(QStringLiteral("frmAltaAtebNuevoContribuyente"));
    setWindowTitle(QStringLiteral(" Registro Datos de Alta de Contribuyente"));
    conEspera(m_alta->cliente(), this);
    m_alta->Senal = senal();
    abreInstancia = [&s](InstanciaBusqueda i) { return InstanciasInstalacion(s.Conexion)(i); };
    // Cancel unloads the window; nothing is kept.
    connect(m_cancelar, &EtiquetaPulsable::clicked, this, &QWidget::close);
    setAttribute(Qt::WA_DeleteOnClose);
}

void frmAltaAtebNuevoContribuyente::reject()
{
    // Esc unloads the window as "Cancelar" does: the next opening starts anew.
    QDialog::reject();
    close();
}

void frmAltaAtebNuevoContribuyente::txtRFC_Validate()
{
    // A blank RFC is left for the acceptance to report.
    if (!m_cajas.value(campo::RFC)->text().trimmed().isEmpty())
        frmAltaAteb::txtRFC_Validate();
}

void frmAltaAtebNuevoContribuyente::lblAceptar_Click()
{
    switch (m_alta->Aceptar(datos())) {
    case AltaNuevoContribuyente::Resultado::Incompleto:
        return;
    case AltaNuevoContribuyente::Resultado::Cancelado:
        hide(); // keeps what was typed for the next opening
        return;
    case AltaNuevoContribuyente::Resultado::Registrado:
        close();
        return;
    case AltaNuevoContribuyente::Resultado::Duplicado:
    case AltaNuevoContribuyente::Resultado::Error:
        return;
    }
}

frmAltaAtebNuevoContribuyente* MostrarAltaNuevoContribuyente(QWidget* parent, shell::Sistema& s)
{
    static QPointer<frmAltaAtebNuevoContribuyente> ventana;
    if (!ventana) {
        auto store = settings::Store::open();
        ventana = new frmAltaAtebNuevoContribuyente(s, LeeConfiguracionAppAdmin(*store), parent);
    }
    if (!parent) { // a child is shown by the area that frames it
        ventana->show();
        ventana->raise();
        ventana->activateWindow();
    }
    return ventana;
}

} // namespace nuv::registration
