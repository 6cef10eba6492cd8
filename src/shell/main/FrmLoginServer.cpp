#include "shell/main/FrmLoginServer.h"

#include "platform/ui/EtiquetaPulsable.h"
#include "platform/ui/MessageBox.h"
#include "shell/common/TaxIdChecks.h"
#include "shell/core/Sistema.h"
#include "platform/ui/SeleccionAlEnfocar.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace nuv::shell {

ResultadoServidor AceptarServidor(const DatosServidor& d, Sistema& s, settings::Store* store, const QString& instancia,
                                  QString* error)
{
    if (ValidaFormatoRFC(d.rfc)) // true means wrong
        return ResultadoServidor::RfcInvalido;
    const QString base = d.conexion.database.trimmed().toUpper();
    const db::ConnectionSettings cs = settings::toDbSettings(d.conexion, instancia);
    auto db = db::Db::open(cs, error);
    if (!db)
        return ResultadoServidor::SinConexion;
    if (!base.isEmpty()) {
        db->setCentralDatabase(s.BaseDatosCentral);
        if (!db->use(base)) {
            if (error)
                *error = db->lastError();
            return ResultadoServidor::SinConexion;
        }
        s.ContribuyenteRegistro = d.nombre.toUpper().trimmed();
        s.RFCRegistro = d.rfc.toUpper().trimmed();
    }
    s.ConexionBD = std::move(db);
    s.Conexion = cs;
    if (store) {
        settings::ConnectionValues v = d.conexion;
        v.database = base.isEmpty() ? store->value(settings::name::Database) : base;
        settings::writeConnection(*store, v);
    }
    return ResultadoServidor::Conectado;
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

    auto store = settings::Store::open();
    if (store && store->ok()) {
        txtPassword->setText(store->value(settings::name::DefaultPassword));
        const settings::ConnectionValues v = settings::readConnection(*store);
        cmbMotor->setCurrentIndex(v.engine == db::Engine::PostgreSQL ? 1 : 0);
        if (!v.server.isEmpty())
            txtServerName->setText(v.server.toUpper());
        txtPuerto->setValue(v.port);
        cifrado->cargar(v);
        m_ownStore = std::move(store);
        m_store = m_ownStore.get();
    }
    const Sistema& s = sistema();
    txtanombrede->setText(s.ContribuyenteRegistro.isEmpty() ? s.NombrePC : s.ContribuyenteRegistro);
    txtRFC->setText(s.RFCRegistro);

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
    const ResultadoServidor r = AceptarServidor(d, sistema(), m_store, instancia, &error);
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
