#include "shell/main/FrmUsuarios.h"

#include "platform/ui/EcoAsteriscos.h"
#include "platform/ui/Colocacion.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Subventana.h"
#include "shell/core/Sistema.h"
#include "shell/main/UsuariosLayout.h"
#include "ui_BrwUsuarios.h"
#include "ui_FrmUsuarios.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace nuv::shell {

// ---------------------------------------------------------------- FrmUsuarios

FrmUsuarios::FrmUsuarios(QWidget* parent)
    : QWidget(parent)
{
    Ui::FrmUsuarios f;
    f.setupUi(this);
    TxtLogin = f.TxtLogin;
    TxtContra = f.TxtContra;
    TxtNombre = f.TxtNombre;
    chkPactivado = f.chkPactivado;
    chkPTodos = f.chkPTodos;
    cmdAceptar = f.cmdAceptar;
    cmdSalir = f.cmdSalir;
    ui::ecoAsteriscos(TxtContra);
    // Each permission's box is named by its flag column.
    for (QCheckBox* b : findChildren<QCheckBox*>())
        if (b->objectName().startsWith(QLatin1String("p_")))
            checks.insert(b->objectName(), b);

    connect(cmdAceptar, &QPushButton::clicked, this, &FrmUsuarios::aceptar);
    connect(cmdSalir, &QPushButton::clicked, this, &FrmUsuarios::salir);
}

void FrmUsuarios::recargarPermisos()
{
    (m_permisos ? *m_permisos : permisosSistema()).cargar();
}

void FrmUsuarios::limpiarcampo()
{
    TxtLogin->clear();
    TxtContra->clear();
    TxtNombre->clear();
    chkPactivado->setChecked(false);
    chkPTodos->setChecked(false);
    for (QCheckBox* b : checks)
        b->setChecked(false);
}

void FrmUsuarios::abrir(AccionUsuario accion, const QString& usuario)
{
    Accion = accion;
    USUARIO = usuario;
    recargarPermisos();
    limpiarcampo();
    TxtLogin->setEnabled(accion != AccionUsuario::Modificar);
    switch (accion) {
    case AccionUsuario::Agregar:
        setWindowTitle(QStringLiteral("Agregando Usuario"));
        break;
    case AccionUsuario::Modificar:
        setWindowTitle(QStringLiteral("Modificando Usuario"));
        MostrarDatos();
        break;
    case AccionUsuario::Eliminar:
        setWindowTitle(QStringLiteral("Eliminando Usuario"));
        MostrarDatos();
        break;
    }
}

void FrmUsuarios::MostrarDatos()
{
    db::Db* db = sistema().db();
    if (!db)
        return;
    const auto d = Usuarios(*db).cargar(USUARIO);
    if (!d) {
        // Deleted meanwhile by another workstation: the window opens empty.
        TxtLogin->setText(USUARIO);
        return;
    }
    TxtLogin->setText(d->login);
    TxtNombre->setText(d->nombre);
    chkPactivado->setChecked(d->activado);
    chkPTodos->setChecked(d->todo);
    for (auto it = checks.begin(); it != checks.end(); ++it)
        it.value()->setChecked(d->permisos.value(it.key(), false));
}

void FrmUsuarios::aceptar()
{
    db::Db* db = sistema().db();
    if (!db)
        return;
    DatosUsuario d;
    // Modify acts on the user the window was opened for; delete on the login in the box.
    d.login = Accion == AccionUsuario::Modificar ? USUARIO : TxtLogin->text();
    d.password = TxtContra->text();
    d.nombre = TxtNombre->text();
    d.activado = chkPactivado->isChecked();
    d.todo = chkPTodos->isChecked();
    for (auto it = checks.cbegin(); it != checks.cend(); ++it)
        d.permisos.insert(it.key(), it.value()->isChecked());
    const QString error = Usuarios(*db).guardar(Accion, d, sistema().UsuarioActual);
    recargarPermisos();
    // A refused or failed save is never reported as done; the window closes either way.
    if (!error.isEmpty())
        ui::messages().error(error, QStringLiteral("NUVCFDI"));
    else
        ui::messages().info(QStringLiteral(" Se han realizado los cambios en la base de datos"), QStringLiteral("NUVCFDI"));
    close();
}

void FrmUsuarios::salir()
{
    recargarPermisos();
    close();
}

void FrmUsuarios::closeEvent(QCloseEvent* e)
{
    emit cerrado();
    QWidget::closeEvent(e);
}

// ---------------------------------------------------------------- BrwUsuarios

BrwUsuarios::BrwUsuarios(QWidget* parent)
    : QWidget(parent)
{
    Ui::BrwUsuarios f;
    f.setupUi(this);
    ui::colocaEnEsquina(this);
    Text1 = f.Text1;
    Combo1 = f.Combo1;
    Combo1->setEditText(QString());
    DGRIDCLIENTE = f.DGRIDCLIENTE;
    Command1 = f.Command1;
    Command2 = f.Command2;
    Command3 = f.Command3;
    Command4 = f.Command4;

    // Typed letters become capitals as they are typed.
    connect(Text1, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int pos = Text1->cursorPosition();
        Text1->setText(t.toUpper());
        Text1->setCursorPosition(pos);
    });
    connect(Text1, &QLineEdit::textChanged, this, [this] { consultar(); });
    connect(Combo1, &QComboBox::activated, this, [this] {
        consultar();
        DGRIDCLIENTE->setColumnWidth(1, 320); // 4800 twips
    });
    connect(Command1, &QPushButton::clicked, this, [this] { pedir(AccionUsuario::Agregar, QStringLiteral("p_agregar_usuarios")); });
    connect(Command2, &QPushButton::clicked, this, [this] { pedir(AccionUsuario::Modificar, QStringLiteral("p_modificar_usuarios")); });
    connect(Command3, &QPushButton::clicked, this, [this] { pedir(AccionUsuario::Eliminar, QStringLiteral("p_eliminar_usuarios")); });
    connect(Command4, &QPushButton::clicked, this, &QWidget::close);
    consultar();
}

void BrwUsuarios::consultar()
{
    db::Db* db = sistema().db();
    if (!db || m_consultando)
        return;
    m_consultando = true;
    bool ok = true;
    const QList<FilaUsuario> filas = Usuarios(*db).buscar(Combo1->currentText(), Text1->text(), &ok);
    m_consultando = false;
    if (!ok) {
        ui::messages().error(Usuarios::mensajeErrorGeneral(), QStringLiteral("NUVCFDIR"));
        return;
    }
    DGRIDCLIENTE->setRowCount(int(filas.size()));
    for (int i = 0; i < filas.size(); ++i) {
        DGRIDCLIENTE->setItem(i, 0, new QTableWidgetItem(filas[i].login));
        DGRIDCLIENTE->setItem(i, 1, new QTableWidgetItem(filas[i].nombre));
    }
    if (!filas.isEmpty())
        DGRIDCLIENTE->setCurrentCell(0, 0);
}

void BrwUsuarios::activar()
{
    consultar();
    Combo1->setCurrentIndex(Combo1->findText(QStringLiteral("Nombre")));
    consultar();
    DGRIDCLIENTE->setColumnWidth(1, 320);
}

bool BrwUsuarios::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        activar();
    return QWidget::event(e);
}

void BrwUsuarios::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    activar();
}

void BrwUsuarios::pedir(AccionUsuario accion, const QString& flag)
{
    if (!VerificaPermiso(permisos(), flag))
        return;
    QString usuario;
    if (accion != AccionUsuario::Agregar) {
        const int row = DGRIDCLIENTE->currentRow();
        if (row < 0 || !DGRIDCLIENTE->item(row, 0))
            return;
        usuario = DGRIDCLIENTE->item(row, 0)->text();
    }
    QMdiArea* area = nullptr;
    for (QWidget* p = parentWidget(); p && !area; p = p->parentWidget())
        area = qobject_cast<QMdiArea*>(p);
    if (!m_frm) {
        // Beside the browser, which stays usable; inside the main window when there is one.
        m_frm = new FrmUsuarios(area ? nullptr : this);
        if (!area)
            m_frm->setWindowFlag(Qt::Window);
        m_frm->setAttribute(Qt::WA_DeleteOnClose);
        m_frm->setFuentePermisos(m_permisos);
        connect(m_frm, &FrmUsuarios::cerrado, this, [this] { activar(); });
        m_frm->abrir(accion, usuario);
        if (QMdiSubWindow* sub = area ? ui::abreSubventana(area, m_frm) : nullptr)
            sub->move(sub->x(), 7); // 100 twips below the top of the work area
        m_frm->show();
        return;
    }
    m_frm->abrir(accion, usuario);
    if (area) {
        for (QMdiSubWindow* sub : area->subWindowList()) {
            if (ui::ventanaDe(sub) == m_frm.data())
                area->setActiveSubWindow(sub);
        }
    }
    m_frm->show();
    m_frm->raise();
}

} // namespace nuv::shell
