#include "pacs/frmGridUsuariosPac.h"

#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace nuv::pacs {

namespace {
constexpr int kTwipsPorPixel = 15;
const QString kMascara = QStringLiteral("******");
} // namespace

frmGridUsuariosPac::frmGridUsuariosPac(db::Db &db, QWidget *parent) : QWidget(parent), m_logica(db)
{
    setObjectName(QStringLiteral("frmGridUsuariosPac"));
    setWindowTitle(QStringLiteral("Consulta Usuarios PAC"));
    auto *v = new QVBoxLayout(this);
    auto *fila = new QHBoxLayout;
    fila->addWidget(new QLabel(QStringLiteral("Buscar por:"), this));
    cmbBuscar = new QComboBox(this);
    cmbBuscar->addItems(UsuariosPacs::ColumnasBusqueda());
    fila->addWidget(cmbBuscar);
    Text1 = new QLineEdit(this);
    fila->addWidget(Text1, 1);
    v->addLayout(fila);
    DataGrid1 = new QTableWidget(this);
    DataGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DataGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    v->addWidget(DataGrid1, 1);
    cmdModificar = new QPushButton(QStringLiteral("&Modificar"), this);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(cmdModificar);
    v->addLayout(botones);

    // Typed characters become capitals; the search follows every change.
    connect(Text1, &QLineEdit::textEdited, this, [this](const QString &t) {
        const QString may = t.toUpper();
        if (may != t) {
            const int pos = Text1->cursorPosition();
            Text1->setText(may);
            Text1->setCursorPosition(pos);
        }
    });
    connect(Text1, &QLineEdit::textChanged, this, &frmGridUsuariosPac::buscar);
    connect(cmdModificar, &QPushButton::clicked, this, &frmGridUsuariosPac::modificar);
    ActualizaGridUsuariosPacs();
}

QWidget *frmGridUsuariosPac::crearVentana(QWidget *parent)
{
    db::Db *db = shell::sistema().db();
    return db ? new frmGridUsuariosPac(*db, parent) : nullptr;
}

bool frmGridUsuariosPac::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        ActualizaGridUsuariosPacs();
    return QWidget::event(e);
}

void frmGridUsuariosPac::ActualizaGridUsuariosPacs()
{
    QString e;
    const auto filas = m_logica.cargar(&e);
    muestra(filas, e);
    cmbBuscar->setCurrentIndex(0);
}

void frmGridUsuariosPac::buscar()
{
    QString e;
    muestra(m_logica.buscar(cmbBuscar->currentText(), Text1->text(), &e), e);
}

void frmGridUsuariosPac::muestra(const std::optional<QList<CuentaPacVista>> &filas, const QString &error)
{
    if (!filas) {
        ui::messages().error(error, QStringLiteral("NUVCFDIR"));
        return;
    }
    m_filas = *filas;
    DataGrid1->clear();
    DataGrid1->setColumnCount(5);
    DataGrid1->setHorizontalHeaderLabels({QStringLiteral("RFC"), QStringLiteral("Pac"), QStringLiteral("UsuarioPac"),
                                          QStringLiteral("PasswordPac"), QStringLiteral("Contrato")});
    DataGrid1->setRowCount(int(m_filas.size()));
    for (int i = 0; i < m_filas.size(); ++i) {
        const CuentaPacVista &f = m_filas[i];
        const QStringList celdas{f.rfc, f.pac, f.usuario, kMascara, f.conContrato ? kMascara : QString()};
        for (int c = 0; c < celdas.size(); ++c)
            DataGrid1->setItem(i, c, new QTableWidgetItem(celdas[c]));
    }
    const int anchos[] = {1500, 1500, 1500, 1800, 2200};
    for (int c = 0; c < 5; ++c)
        DataGrid1->setColumnWidth(c, anchos[c] / kTwipsPorPixel);
    if (!m_filas.isEmpty())
        DataGrid1->setCurrentCell(0, 0);
}

void frmGridUsuariosPac::modificar()
{
    const int fila = DataGrid1->currentRow();
    if (m_filas.isEmpty() || fila < 0 || fila >= m_filas.size())
        return;
    if (!m_edicion) {
        m_edicion = new frmUsuariosPacs(m_logica, this);
        m_edicion->setAttribute(Qt::WA_DeleteOnClose);
    }
    const CuentaPacVista &c = m_filas[fila];
    m_edicion->carga(c, m_logica.contrato(c.rfc, c.pac));
    m_edicion->show();
    m_edicion->raise();
}

frmUsuariosPacs::frmUsuariosPacs(UsuariosPacs &logica, QWidget *parent) : QWidget(parent, Qt::Window), m_logica(logica)
{
    setObjectName(QStringLiteral("frmUsuariosPacs"));
    setWindowTitle(QStringLiteral("Modificando un Pac"));
    auto *v = new QVBoxLayout(this);
    auto *titulo = new QLabel(QStringLiteral("Configuración de Usuarios PACS"), this);
    titulo->setAlignment(Qt::AlignCenter);
    QFont f = titulo->font();
    f.setBold(true);
    titulo->setFont(f);
    v->addWidget(titulo);
    auto *form = new QFormLayout;
    cmbPac = new QLineEdit(this);
    cmbPac->setEnabled(false);
    txtUserPac = new QLineEdit(this);
    txtUserPac->setMaxLength(50);
    txtUserPac->setEnabled(false);
    txtUserPac->setToolTip(QStringLiteral("Nombre de usuario para servicio de Timbrado"));
    txtPasswordPac = new QLineEdit(this);
    txtPasswordPac->setEchoMode(QLineEdit::Password);
    txtPasswordPac->setMaxLength(kMaxPasswordPac);
    txtPasswordPac->setToolTip(QStringLiteral("Pasword de Usuario para servicion de Timbrado"));
    txtContrato = new QLineEdit(this);
    txtContrato->setMaxLength(99);
    form->addRow(QStringLiteral("Nombre Pac:"), cmbPac);
    form->addRow(QStringLiteral("Usuario:"), txtUserPac);
    form->addRow(QStringLiteral("Contraseña:"), txtPasswordPac);
    form->addRow(QStringLiteral("Contrato:"), txtContrato);
    v->addLayout(form);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    CmdGuardar = new QPushButton(QStringLiteral("&Guardar"), this);
    cmdCancelar = new QPushButton(QStringLiteral("Salir"), this);
    botones->addWidget(CmdGuardar);
    botones->addWidget(cmdCancelar);
    v->addLayout(botones);
    // Only a typed password replaces the stored one.
    connect(txtPasswordPac, &QLineEdit::textEdited, this, [this] { m_passwordEscrita = true; });
    connect(CmdGuardar, &QPushButton::clicked, this, &frmUsuariosPacs::guardar);
    connect(cmdCancelar, &QPushButton::clicked, this, &QWidget::close);
}

void frmUsuariosPacs::carga(const CuentaPacVista &cuenta, const QString &contrato)
{
    m_rfc = cuenta.rfc;
    cmbPac->setText(cuenta.pac);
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
    if (!m_logica.modificar(m_rfc, cmbPac->text(), txtUserPac->text(), password, txtContrato->text(), &e)) {
        ui::messages().error(e, QStringLiteral("NUVCFDIR"));
        return false;
    }
    txtPasswordPac->clear();
    ui::messages().info(kMsgDatosModificados, QStringLiteral("NUVCFDIR"));
    close();
    return true;
}

} // namespace nuv::pacs
