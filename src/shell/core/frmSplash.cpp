#include "shell/core/frmSplash.h"

#include "platform/ui/EcoAsteriscos.h"
#include "platform/ui/EtiquetaPulsable.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

namespace nuv::shell {

namespace {

// Every typed letter becomes a capital, as the login has always been typed.
class Mayusculas : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

ui::EtiquetaPulsable* etiquetaBoton(const char* nombre, const QString& texto, const QString& ayuda, QWidget* parent)
{
    auto* b = new ui::EtiquetaPulsable(parent);
    b->setObjectName(QString::fromLatin1(nombre));
    b->setText(texto);
    b->setToolTip(ayuda);
    b->setAlignment(Qt::AlignCenter);
    b->setMinimumSize(80, 22);
    return b;
}

} // namespace

frmSplash::frmSplash(Sistema& s, QString carpeta, QWidget* parent)
    : QDialog(parent), m_s(s), m_arranque(s, std::move(carpeta)), m_sesion(s)
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(ui::productTitle());
    m_sesion.PedirPasswordNuevo = []() -> std::optional<QString> {
        for (;;) {
            const std::optional<QString> uno = ui::messages().password(QStringLiteral("Contraseña nueva:"));
            if (!uno)
                return std::nullopt;
            const std::optional<QString> dos = ui::messages().password(QStringLiteral("Confirme la contraseña nueva:"));
            if (!dos)
                return std::nullopt;
            if (*uno == *dos)
                return uno;
            ui::messages().warning(kMsgPasswordsDistintos);
        }
    };

    lblProductName = new QLabel(this);
    lblProductName->setObjectName(QStringLiteral("lblProductName"));
    QFont f = lblProductName->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    lblProductName->setFont(f);
    lblProductName->setAlignment(Qt::AlignCenter);

    lblEmpresa = new QLabel(QStringLiteral("Empresa:"), this);
    cmbEmpresa = new QComboBox(this);
    cmbEmpresa->setObjectName(QStringLiteral("cmbEmpresa"));
    cmbEmpresa->setMinimumWidth(320);

    auto* mayusculas = new Mayusculas(this);
    txtUserName = new QLineEdit(this);
    txtUserName->setObjectName(QStringLiteral("txtUserName"));
    txtUserName->setToolTip(QStringLiteral("Nombre de usuario"));
    txtUserName->setValidator(mayusculas);
    txtUserName->installEventFilter(this);
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setToolTip(QStringLiteral("Contraseña del usuario"));
    ui::ecoAsteriscos(txtPassword);
    txtPassword->setValidator(mayusculas);

    lblLabels[0] = new QLabel(QStringLiteral("&Usuario:"), this);
    lblLabels[0]->setBuddy(txtUserName);
    lblLabels[1] = new QLabel(QStringLiteral("&Password:"), this);
    lblLabels[1]->setBuddy(txtPassword);
    lblLabels[2] = new QLabel(QStringLiteral("Nombre:"), this);
    lblLabels[3] = new QLabel(this);
    lblLabels[3]->setToolTip(QStringLiteral("Nombre del usuario"));

    lblAceptar = etiquetaBoton("lblAceptar", QStringLiteral("Iniciar"), QStringLiteral("Conectarse al Sistema"), this);
    lblCancelar = etiquetaBoton("lblCancelar", QStringLiteral("Salir"), QStringLiteral("Salir del Sistema"), this);
    cmdAccept = new QPushButton(QStringLiteral("&Aceptar"), this);
    cmdAccept->setToolTip(QStringLiteral("Aceptar los datos"));
    cmdAccept->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Salir"), this);
    cmdCancel->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(lblEmpresa, 0, 0);
    grid->addWidget(cmbEmpresa, 0, 1);
    grid->addWidget(lblLabels[0], 1, 0);
    grid->addWidget(txtUserName, 1, 1);
    grid->addWidget(lblLabels[1], 2, 0);
    grid->addWidget(txtPassword, 2, 1);
    grid->addWidget(lblLabels[2], 3, 0);
    grid->addWidget(lblLabels[3], 3, 1);
    auto* botones = new QHBoxLayout;
    botones->addWidget(lblAceptar);
    botones->addWidget(lblCancelar);
    botones->addStretch();
    botones->addWidget(cmdAccept);
    botones->addWidget(cmdCancel);
    // A new installation says how its administrator gets in the first time.
    lblPrimerIngreso = new QLabel(this);
    lblPrimerIngreso->setObjectName(QStringLiteral("lblPrimerIngreso"));
    lblPrimerIngreso->setWordWrap(true);
    lblPrimerIngreso->hide();
    auto* v = new QVBoxLayout(this);
    v->addWidget(lblProductName);
    v->addLayout(grid);
    v->addWidget(lblPrimerIngreso);
    v->addLayout(botones);

    connect(cmdAccept, &QPushButton::clicked, this, &frmSplash::lblAceptar_Click);
    connect(lblAceptar, &ui::EtiquetaPulsable::clicked, this, &frmSplash::lblAceptar_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSplash::reject);
    connect(lblCancelar, &ui::EtiquetaPulsable::clicked, this, &frmSplash::reject);
    // Programmatic choices count too: filling the list chooses the first company.
    connect(cmbEmpresa, &QComboBox::currentIndexChanged, this, &frmSplash::cmbEmpresa_Click);
}

void frmSplash::IniciarProyecto()
{
    m_s.NombreProducto = QStringLiteral("NUVCFDIR");
    lblProductName->setText(QStringLiteral("Facturación Electrónica Multi-Contribuyente"));
}

bool frmSplash::Cargar()
{
    IniciarProyecto();
    sistema().SistemaTerminado = false;
    lblProductName->setText(ui::productTitle());
    if (!m_arranque.LeeConfiguracionInicio())
        return false;
    if (ganchos().VerificarActualizaciones)
        ganchos().VerificarActualizaciones();
    // The update notice may have ended the program: nothing of the start-up follows.
    return !sistema().SistemaTerminado;
}

void frmSplash::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_empresasLlenas)
        LlenarEmpresas();
}

void frmSplash::LlenarEmpresas()
{
    m_empresasLlenas = true;
    cmbEmpresa->addItems(m_sesion.LlenarEmpresas());
}

void frmSplash::cmbEmpresa_Click(int index)
{
    lblPrimerIngreso->hide();
    if (index < 0 || !m_sesion.SeleccionarEmpresa(cmbEmpresa->itemText(index)))
        return;
    // A new installation has only the administrator: offer it and go to the password.
    if (txtUserName->text().trimmed().isEmpty()) {
        const QString propuesto = m_sesion.UsuarioPropuesto();
        if (!propuesto.isEmpty()) {
            txtUserName->setText(propuesto);
            txtPassword->setFocus();
        }
    }
    const QString aviso = m_sesion.AvisoPrimerIngreso(txtUserName->text());
    lblPrimerIngreso->setText(aviso);
    lblPrimerIngreso->setVisible(!aviso.isEmpty());
}

bool frmSplash::eventFilter(QObject* o, QEvent* e)
{
    if (o == txtUserName && e->type() == QEvent::FocusOut) {
        // The "Salir" label takes no focus, so a click on it leaves the box
        // where it is; a press held on it while the focus leaves for another
        // control needs no lookup either. Neither does a box or another
        // program taking the focus away from the window.
        const Qt::FocusReason razon = static_cast<QFocusEvent*>(e)->reason();
        const bool saliendo = (QApplication::mouseButtons() & Qt::LeftButton) && lblCancelar->underMouse();
        const bool dentro = razon != Qt::ActiveWindowFocusReason && razon != Qt::PopupFocusReason;
        if (!saliendo && dentro && isVisible()) {
            txtUserName->setText(InicioSesion::NormalizaLogin(txtUserName->text()));
            if (!m_sesion.ValidarUsuarioLogin(txtUserName->text()))
                marcaLogin(true);
            else
                rechazaLogin(m_sesion.UltimoResultado());
        }
    }
    return QDialog::eventFilter(o, e);
}

void frmSplash::marcaLogin(bool valido)
{
    QPalette p = txtUserName->palette();
    p.setColor(QPalette::Base, valido ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xFF, 0xFF, 0x80));
    txtUserName->setPalette(p);
    if (valido) {
        lblLabels[3]->setText(m_sesion.NombreUsuario());
    } else {
        txtUserName->selectAll();
        txtUserName->setFocus();
    }
}

// Only a login that is not there is marked; after an error the box keeps
// its colour and the focus.
void frmSplash::rechazaLogin(InicioSesion::Resultado r)
{
    if (r == InicioSesion::Resultado::UsuarioInvalido)
        marcaLogin(false);
    else
        txtUserName->setFocus();
}

void frmSplash::lblAceptar_Click()
{
    txtUserName->setText(InicioSesion::NormalizaLogin(txtUserName->text()));
    switch (const InicioSesion::Resultado r = m_sesion.Ingresar(txtUserName->text(), txtPassword->text()); r) {
    case InicioSesion::Resultado::UsuarioInvalido:
    case InicioSesion::Resultado::CambioCancelado:
        rechazaLogin(r);
        return;
    case InicioSesion::Resultado::Error:
        return; // the message has been shown; the focus stays where it was
    case InicioSesion::Resultado::PasswordInvalido:
        marcaLogin(true);
        txtPassword->selectAll();
        txtPassword->setFocus();
        return;
    case InicioSesion::Resultado::Aceptado:
        break;
    }
    marcaLogin(true);
    hide();
    m_sesionIniciada = m_arranque.IniciarSistema();
    if (!m_sesionIniciada)
        TerminarSistema(this);
}

void frmSplash::reject()
{
    QDialog::reject();
    TerminarSistema(this);
}

} // namespace nuv::shell
