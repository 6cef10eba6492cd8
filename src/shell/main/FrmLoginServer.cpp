#include "shell/main/FrmLoginServer.h"

#include "platform/ui/EtiquetaPulsable.h"
#include "platform/ui/MessageBox.h"
#include "shell/common/TaxIdChecks.h"
#include "shell/core/CentralDb.h"
#include "shell/core/Conexion.h"
#include "shell/core/Sistema.h"
#include "platform/ui/SeleccionAlEnfocar.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace nuv::shell {

ResultadoServidor AceptarServidor(const DatosServidor& d, Sistema& s, const QString& instancia, QString* error)
{
    if (ValidaFormatoRFC(d.rfc)) // true means wrong
        return ResultadoServidor::RfcInvalido;
    const QString base = d.conexion.database.trimmed().toUpper();
    // The registration takes the typed name and RFC whatever the open gives.
    if (!base.isEmpty()) {
        s.ContribuyenteRegistro = d.nombre.toUpper().trimmed();
        s.RFCRegistro = d.rfc.toUpper().trimmed();
    }
    return ConectarBaseDatos(s, settings::toDbSettings(d.conexion, instancia), base, error)
        ? ResultadoServidor::Conectado
        : ResultadoServidor::SinConexion;
}

FrmLoginServer::FrmLoginServer(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLoginServer"));
    setWindowTitle(QStringLiteral("Configuración del Servidor"));
    txtanombrede = new QLineEdit(this);
    txtRFC = new QLineEdit(this);
    cmbMotor = new QComboBox(this);
    cmbMotor->addItem(QStringLiteral("SQLite (en este equipo)"), int(db::Engine::SQLite));
    cmbMotor->addItem(QStringLiteral("PostgreSQL (servidor)"), int(db::Engine::PostgreSQL));
    txtServerName = new QLineEdit(this);
    txtServerName->setToolTip(QStringLiteral("Nombre del servidor de base de datos"));
    txtPuerto = new QSpinBox(this);
    txtPuerto->setRange(1, 65535);
    txtPuerto->setValue(5432);
    ui::seleccionAlEnfocar(txtPuerto);
    txtUserName = new QLineEdit(QStringLiteral("sa"), this);
    txtUserName->setToolTip(QStringLiteral("Usuario del servidor de base de datos"));
    txtPassword = new QLineEdit(this);
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setToolTip(QStringLiteral("Clave de acceso del usuario de la base de datos"));
    txtDatabase = new QLineEdit(QStringLiteral("QUARVELOR"), this);
    txtDatabase->setToolTip(QStringLiteral("Nombre de la base de datos"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Registrado a nombre de:"), txtanombrede);
    form->addRow(QStringLiteral("RFC:"), txtRFC);
    form->addRow(QStringLiteral("&Motor:"), cmbMotor);
    form->addRow(QStringLiteral("&Servidor:"), txtServerName);
    form->addRow(QStringLiteral("P&uerto:"), txtPuerto);
    form->addRow(QStringLiteral("&Usuario:"), txtUserName);
    form->addRow(QStringLiteral("&Pasaporte:"), txtPassword);
    form->addRow(QStringLiteral("&Base de Datos:"), txtDatabase);
    cifrado = new CajaCifrado(form, this);

    // Letters typed into these boxes become capitals.
    for (QLineEdit* e : {txtanombrede, txtRFC, txtServerName, txtDatabase}) {
        connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
            const int pos = e->cursorPosition();
            e->setText(t.toUpper());
            e->setCursorPosition(pos);
        });
    }

    // The proposed password of the server login is an installation setting,
    // kept encrypted in the settings store; the box never shows it.
    QString instancia;
    auto store = settings::Store::open();
    if (store && store->ok()) {
        txtPassword->setText(store->value(settings::name::DefaultPassword));
        instancia = store->value(settings::name::DefaultInstance);
        // The engine and how it is reached are this installation's.
        const settings::ConnectionValues v = settings::readConnection(*store);
        cmbMotor->setCurrentIndex(v.engine == db::Engine::PostgreSQL ? 1 : 0);
        txtPuerto->setValue(v.port);
        cifrado->cargar(v);
        m_ownStore = std::move(store);
        m_store = m_ownStore.get();
    }
    if (instancia.isEmpty())
        instancia = QStringLiteral("nuvcfdi");
    // The computer's name, as the central database's set-up proposes it:
    // the registered name and the server on this computer.
    Sistema& s = sistema();
    s.NombrePC = LeeNombrePC();
    if (!s.NombrePC.isEmpty()) {
        txtanombrede->setText(s.NombrePC);
        txtServerName->setText(s.NombrePC + QLatin1Char('\\') + instancia);
    }

    auto* buttons = new QDialogButtonBox(this);
    cmdOK = buttons->addButton(QStringLiteral("&Aceptar"), QDialogButtonBox::AcceptRole);
    cmdOK->setToolTip(QStringLiteral("Aceptar los datos"));
    cmdCancel = buttons->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    cmdCancel->setToolTip(QStringLiteral("Salir"));
    auto etiqueta = [this](const char* nombre, const QString& texto) {
        auto* b = new ui::EtiquetaPulsable(this);
        b->setObjectName(QString::fromLatin1(nombre));
        b->setText(texto);
        b->setAlignment(Qt::AlignCenter);
        b->setMinimumSize(80, 22);
        return b;
    };
    lblAceptar = etiqueta("lblAceptar", QStringLiteral("Aceptar"));
    lblCancelar = etiqueta("lblCancelar", QStringLiteral("Cancelar"));
    connect(cmdOK, &QPushButton::clicked, this, &FrmLoginServer::aceptar);
    connect(lblAceptar, &ui::EtiquetaPulsable::clicked, this, &FrmLoginServer::aceptar);
    connect(cmdCancel, &QPushButton::clicked, this, &FrmLoginServer::cancelar);
    connect(lblCancelar, &ui::EtiquetaPulsable::clicked, this, &FrmLoginServer::cancelar);
    auto* pie = new QHBoxLayout;
    pie->addWidget(lblAceptar);
    pie->addWidget(lblCancelar);
    pie->addStretch();
    pie->addWidget(buttons);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(pie);
}

void FrmLoginServer::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    txtanombrede->setFocus();
}

void FrmLoginServer::aceptar()
{
    DatosServidor d;
    d.nombre = txtanombrede->text();
    d.rfc = txtRFC->text();
    d.conexion.engine = db::Engine(cmbMotor->currentData().toInt());
    d.conexion.server = txtServerName->text();
    d.conexion.port = txtPuerto->value();
    d.conexion.userName = txtUserName->text();
    d.conexion.password = txtPassword->text();
    d.conexion.database = txtDatabase->text();
    cifrado->aplicar(d.conexion);
    if (m_store)
        d.conexion.dataFolder = m_store->value(settings::name::DataFolder);
    QString instancia = m_store ? m_store->value(settings::name::DefaultInstance) : QString();
    if (instancia.isEmpty())
        instancia = QStringLiteral("nuvcfdi");
    if (!ConfirmaSinCifrado(d.conexion, instancia))
        return;
    QString error;
    const ResultadoServidor r = AceptarServidor(d, sistema(), instancia, &error);
    if (r == ResultadoServidor::RfcInvalido) {
        ui::messages().info(QStringLiteral("Su RFC no tiene una configuración valida"), QStringLiteral("NUVCFDIR"));
        return;
    }
    // A refused or unverified TLS connection is the user's to settle here.
    if (r == ResultadoServidor::SinConexion && db::isTlsFailure(error)) {
        ui::messages().error(error, kTituloCifrado);
        return;
    }
    ConexionAceptada = r == ResultadoServidor::Conectado;
    hide();
}

void FrmLoginServer::cancelar()
{
    ConexionAceptada = false;
    hide();
}

} // namespace nuv::shell
