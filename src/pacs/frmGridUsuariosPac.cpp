#include "pacs/frmGridUsuariosPac.h"

#include "platform/ui/EcoAsteriscos.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"

#include <QComboBox>
#include <QFormLayout>
#include <QTableWidget>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nuv::pacs {

namespace {
const QString kMascara = QStringLiteral("******");
} // namespace

frmGridUsuariosPac::frmGridUsuariosPac(db::Db &db, QWidget *parent)
    : ListaCatalogo(QStringLiteral("frmGridUsuariosPac"), QStringLiteral("Consulta Usuarios PAC"), UsuariosPacs::ColumnasBusqueda(),
                     {{QStringLiteral("RFC"), 1500},
                      {QStringLiteral("Pac"), 1500},
                      {QStringLiteral("UsuarioPac"), 1500},
                      {QStringLiteral("PasswordPac"), 1800},
                      {QStringLiteral("Contrato"), 2200}},
                     parent),
      m_logica(db)
{
    cmdModificar = agregaBoton("cmdModificar", "&Modificar");
    connect(cmdModificar, &QPushButton::clicked, this, &frmGridUsuariosPac::modificar);
    sinSalidaConEsc();
    // The list keeps its size: it cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

QWidget *frmGridUsuariosPac::crearVentana(QWidget *parent)
{
    db::Db *db = shell::sistema().db();
    return db ? new frmGridUsuariosPac(*db, parent) : nullptr;
}

QList<QStringList> frmGridUsuariosPac::leeTodas(QString *error)
{
    return muestra(m_logica.cargar(error));
}

QList<QStringList> frmGridUsuariosPac::buscaFilas(int columna, const QString &texto, QString *error)
{
    return muestra(m_logica.buscar(UsuariosPacs::ColumnasBusqueda().value(columna), texto, error));
}

QList<QStringList> frmGridUsuariosPac::muestra(const std::optional<QList<CuentaPacVista>> &filas)
{
    m_filas = filas.value_or(QList<CuentaPacVista>());
    QList<QStringList> celdas;
    for (const CuentaPacVista &f : m_filas)
        celdas.append({f.rfc, f.pac, f.usuario, kMascara, f.contrato});
    return celdas;
}

void frmGridUsuariosPac::modificar()
{
    const int fila = filaActual();
    if (fila < 0 || fila >= m_filas.size())
        return;
    if (!m_edicion) {
        m_edicion = new frmUsuariosPacs(m_logica, this);
        m_edicion->setAttribute(Qt::WA_DeleteOnClose);
    }
    const CuentaPacVista &c = m_filas[fila];
    m_edicion->carga(c, c.contrato);
    m_edicion->muestra(this);
}

frmUsuariosPacs::frmUsuariosPacs(UsuariosPacs &logica, QWidget *parent)
    : frmEdicionPac(QStringLiteral("frmUsuariosPacs"), QStringLiteral("Modificando un Pac"),
                    QStringLiteral("Configuración de Usuarios PACS"), QStringLiteral("&Guardar"), parent),
      m_logica(logica)
{
    CmdGuardar = botonGuardar();
    auto *form = new QFormLayout;
    cmbPac = new QComboBox(this);
    cmbPac->setEditable(true);
    cmbPac->setEditText(QStringLiteral("Seleccione Pac"));
    cmbPac->setEnabled(false);
    txtUserPac = new QLineEdit(this);
    txtUserPac->setMaxLength(99);
    txtUserPac->setEnabled(false);
    txtUserPac->setToolTip(QStringLiteral("Nombre de usuario para servicio de Timbrado"));
    txtPasswordPac = new QLineEdit(this);
    ui::ecoAsteriscos(txtPasswordPac);
    txtPasswordPac->setMaxLength(99);
    txtPasswordPac->setToolTip(QStringLiteral("Pasword de Usuario para servicion de Timbrado"));
    txtContrato = new QLineEdit(this);
    txtContrato->setMaxLength(99);
    form->addRow(QStringLiteral("Nombre Pac:"), cmbPac);
    form->addRow(QStringLiteral("Usuario:"), txtUserPac);
    form->addRow(QStringLiteral("Contraseña:"), txtPasswordPac);
    form->addRow(QStringLiteral("Contrato:"), txtContrato);
    cuerpo()->addLayout(form);
    // Only a typed password replaces the stored one.
    connect(txtPasswordPac, &QLineEdit::textEdited, this, [this] { m_passwordEscrita = true; });
}

void frmUsuariosPacs::carga(const CuentaPacVista &cuenta, const QString &contrato)
{
    m_rfc = cuenta.rfc;
    cmbPac->setEditText(cuenta.pac);
    txtUserPac->setText(cuenta.usuario);
    txtPasswordPac->clear();
    txtPasswordPac->setPlaceholderText(cuenta.conPassword ? QStringLiteral("(sin cambio)") : QString());
    m_passwordEscrita = false;
    txtContrato->setText(contrato);
}

bool frmUsuariosPacs::guardar()
{
    QString e;
    const std::optional<QString> password = m_passwordEscrita ? std::optional<QString>(txtPasswordPac->text()) : std::nullopt;
    if (!m_logica.modificar(m_rfc, cmbPac->currentText(), txtUserPac->text(), password, txtContrato->text(), &e)) {
        ui::messages().error(e, QStringLiteral("NUVCFDIR"));
        return false;
    }
    txtPasswordPac->clear();
    guardado(kMsgDatosModificados);
    return true;
}

} // namespace nuv::pacs
