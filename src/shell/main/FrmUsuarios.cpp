#include "shell/main/FrmUsuarios.h"

#include "platform/ui/EcoAsteriscos.h"
#include "platform/ui/Colocacion.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Subventana.h"
#include "shell/core/Sistema.h"
#include "shell/main/UsuariosLayout.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

namespace nuv::shell {

namespace {

QCheckBox* caja(const QString& texto, QWidget* parent)
{
    auto* c = new QCheckBox(texto, parent);
    return c;
}

} // namespace

// ---------------------------------------------------------------- FrmUsuarios

FrmUsuarios::FrmUsuarios(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmUsuarios"));
    TxtLogin = new QLineEdit(this);
    TxtContra = new QLineEdit(this);
    ui::ecoAsteriscos(TxtContra);
    TxtNombre = new QLineEdit(this);
    chkPactivado = caja(QStringLiteral("Activado?"), this);
    chkPTodos = caja(QStringLiteral("Todos los permisos"), this);

    auto* datos = new QGridLayout;
    datos->addWidget(new QLabel(QStringLiteral("Login:"), this), 0, 0);
    datos->addWidget(TxtLogin, 0, 1);
    datos->addWidget(chkPactivado, 0, 2);
    datos->addWidget(new QLabel(QStringLiteral("Contraseña:"), this), 1, 0);
    datos->addWidget(TxtContra, 1, 1);
    datos->addWidget(new QLabel(QStringLiteral("Nombre:"), this), 2, 0);
    datos->addWidget(TxtNombre, 2, 1, 1, 2);

    auto* permisos = new QGroupBox(QStringLiteral("Permisos:"), this);
    auto* pl = new QVBoxLayout(permisos);
    pl->addWidget(new QLabel(QStringLiteral("C A T A L O G O S"), permisos));
    auto* grid = new QGridLayout;
    const QStringList acciones = {QStringLiteral("agregar"), QStringLiteral("modificar"), QStringLiteral("eliminar"),
                                  QStringLiteral("visualizar")};
    const QStringList titulos = {QStringLiteral("Agregar"), QStringLiteral("Modificar"), QStringLiteral("Eliminar"),
                                 QStringLiteral("Visualizar")};
    for (int c = 0; c < titulos.size(); ++c)
        grid->addWidget(new QLabel(titulos[c], permisos), 0, c + 1);
    const QList<QPair<QString, QString>> filas = {
        {QStringLiteral("Contribuyente"), QStringLiteral("contribuyente")}, {QStringLiteral("Sucursales"), QStringLiteral("sucursales")},
        {QStringLiteral("CSD Certificados"), QStringLiteral("series")},    {QStringLiteral("Clientes"), QStringLiteral("clientes")},
        {QStringLiteral("Articulos"), QStringLiteral("articulos")},        {QStringLiteral("Usuarios"), QStringLiteral("usuarios")}};
    for (int r = 0; r < filas.size(); ++r) {
        grid->addWidget(new QLabel(filas[r].first, permisos), r + 1, 0);
        for (int c = 0; c < acciones.size(); ++c) {
            const QString col = QStringLiteral("p_%1_%2").arg(acciones[c], filas[r].second);
            QCheckBox* b = caja({}, permisos);
            checks.insert(col, b);
            grid->addWidget(b, r + 1, c + 1);
        }
    }
    pl->addLayout(grid);
    pl->addWidget(new QLabel(QStringLiteral("D O C U M E N T O S"), permisos));
    auto* docs = new QGridLayout;
    const QList<QPair<QString, QString>> izquierda = {
        {QStringLiteral("p_visualizarpdf_documentos"), QStringLiteral("Visualizar PDF Documentos")},
        {QStringLiteral("p_duplicadoxml_documentos"), QStringLiteral("Duplicado XML")},
        {QStringLiteral("p_enviar_documentos"), QStringLiteral("Envíar Documentos")},
        {QStringLiteral("p_cancelar_documentos"), QStringLiteral("Cancelar Documentos")},
        {QStringLiteral("p_statussat_documentos"), QStringLiteral("Consultas Status SAT")},
        {QStringLiteral("p_importar_catalogos"), QStringLiteral("Importar Catalogos SAT")},
        {QStringLiteral("p_respaldo_info"), QStringLiteral("Respaldo")}};
    for (int i = 0; i < izquierda.size(); ++i) {
        QCheckBox* b = caja(izquierda[i].second, permisos);
        checks.insert(izquierda[i].first, b);
        docs->addWidget(b, i, 0);
    }
    const QList<QPair<QString, QString>> derecha = {
        {QStringLiteral("p_generar_documentos"), QStringLiteral("Genera Documentos")},
        {QStringLiteral("p_regenerar_documentos"), QStringLiteral("Regenerar Documentos")},
        {QStringLiteral("p_visualizar_documentos"), QStringLiteral("Visualizar Documentos")}};
    for (int i = 0; i < derecha.size(); ++i) {
        QCheckBox* b = caja(derecha[i].second, permisos);
        checks.insert(derecha[i].first, b);
        docs->addWidget(b, i, 1);
    }
    QCheckBox* reportes = caja(QStringLiteral("Generación de Reporte"), permisos);
    checks.insert(QStringLiteral("p_reportes"), reportes);
    docs->addWidget(reportes, 5, 1);
    docs->addWidget(chkPTodos, 5, 2);
    pl->addLayout(docs);

    cmdAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    cmdSalir = new QPushButton(QStringLiteral("&Salir"), this);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(cmdAceptar);
    botones->addWidget(cmdSalir);

    auto* main = new QVBoxLayout(this);
    main->addLayout(datos);
    main->addWidget(permisos);
    main->addLayout(botones);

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
    setObjectName(QStringLiteral("brwusuarios"));
    setWindowTitle(QStringLiteral("Usuarios"));
    ui::colocaEnEsquina(this);
    Text1 = new QLineEdit(this);
    Combo1 = new QComboBox(this);
    Combo1->setEditable(true);
    Combo1->addItems({QStringLiteral("Login"), QStringLiteral("Nombre")});
    Combo1->setCurrentIndex(-1);
    Combo1->setEditText(QString());
    DGRIDCLIENTE = new QTableWidget(0, 2, this);
    DGRIDCLIENTE->setHorizontalHeaderLabels({QStringLiteral("Login"), QStringLiteral("Nombre")});
    DGRIDCLIENTE->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DGRIDCLIENTE->setSelectionBehavior(QAbstractItemView::SelectRows);
    DGRIDCLIENTE->setSelectionMode(QAbstractItemView::SingleSelection);
    DGRIDCLIENTE->verticalHeader()->hide();
    Command1 = new QPushButton(QStringLiteral("&Agregar"), this);
    Command2 = new QPushButton(QStringLiteral("&Modificar"), this);
    Command3 = new QPushButton(QStringLiteral("&Eliminar"), this);
    Command4 = new QPushButton(QStringLiteral("&Salir"), this);

    auto* busqueda = new QHBoxLayout;
    auto* bl = new QVBoxLayout;
    bl->addWidget(new QLabel(QStringLiteral("Búsqueda"), this));
    bl->addWidget(Text1);
    busqueda->addLayout(bl, 1);
    busqueda->addWidget(Combo1);
    auto* botones = new QHBoxLayout;
    for (QPushButton* b : {Command1, Command2, Command3, Command4})
        botones->addWidget(b);
    auto* main = new QVBoxLayout(this);
    main->addLayout(busqueda);
    main->addWidget(new QLabel(QStringLiteral("U S U A R I O S   R E G I S T R A D O S"), this));
    main->addWidget(DGRIDCLIENTE);
    main->addLayout(botones);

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
