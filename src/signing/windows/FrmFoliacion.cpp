#include "signing/windows/FrmFoliacion.h"

#include "platform/ui/Colocacion.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Tamano.h"
#include "shell/core/Sistema.h"
#include "shell/forms/Campos.h"
#include "shell/main/Comandos.h"
#include "signing/windows/FrmFiel.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtDebug>

namespace nuv::signing {

FrmFoliacion::FrmFoliacion(std::shared_ptr<RegistroSeries> registro, const QString &usuario, QWidget *parent)
    : QWidget(parent), m_registro(std::move(registro)), m_lista(*m_registro, usuario)
{
    setObjectName(QStringLiteral("frmfoliacion"));
    setWindowTitle(QStringLiteral("Registro de Folios de Hacienda"));
    cmbBusqueda = new QComboBox;
    cmbBusqueda->addItems({QStringLiteral("Serie"), QStringLiteral("TipoDocumento")});
    txtBusqueda = new QLineEdit;
    txtBusqueda->setObjectName(QStringLiteral("txtBusqueda"));
    cmbTipoDocumento = new QComboBox;
    cmbTipoDocumento->setEditable(true);
    cmbTipoDocumento->addItems(TiposDocumentoSerie());
    auto *cmdBuscar = new QPushButton(QStringLiteral("Buscar"));
    FIELES = new QTableWidget(0, 4);
    FIELES->setHorizontalHeaderLabels({QStringLiteral("Sucursal"), QStringLiteral("Tipo Documento"),
                                       QStringLiteral("Serie"), QStringLiteral("Ubicacion de los documentos")});
    FIELES->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FIELES->setSelectionBehavior(QAbstractItemView::SelectRows);
    FIELES->setSelectionMode(QAbstractItemView::SingleSelection);
    FIELES->horizontalHeader()->setStretchLastSection(true);
    ui::encabezadosEnteros(FIELES);
    auto *cmdAgregar = new QPushButton(QStringLiteral("&Agregar"));
    auto *cmdModificar = new QPushButton(QStringLiteral("&Modificar"));
    auto *cmdEliminar = new QPushButton(QStringLiteral("&Eliminar"));
    auto *cmdSalir = new QPushButton(QStringLiteral("&Salir"));

    auto *busqueda = new QHBoxLayout;
    busqueda->addWidget(new QLabel(QStringLiteral("Búsqueda por:")));
    busqueda->addWidget(cmbBusqueda);
    busqueda->addWidget(txtBusqueda, 1);
    busqueda->addWidget(cmbTipoDocumento, 1);
    busqueda->addWidget(cmdBuscar);
    auto *titulo = new QLabel(QStringLiteral("R E G I S T R O   D E   F O L I O S"));
    titulo->setAlignment(Qt::AlignCenter);
    auto *botones = new QHBoxLayout;
    for (QPushButton *b : {cmdAgregar, cmdModificar, cmdEliminar, cmdSalir})
        botones->addWidget(b);
    auto *v = new QVBoxLayout(this);
    v->addLayout(busqueda);
    v->addWidget(titulo);
    v->addWidget(FIELES, 1);
    v->addLayout(botones);

    // Typed letters become capitals; a pasted text stays as it is.
    forms::instalaFiltro(txtBusqueda, nullptr, true);
    connect(cmbBusqueda, &QComboBox::activated, this,
            [this](int i) { setModo(i == 0 ? ListaSeries::Modo::Serie : ListaSeries::Modo::TipoDocumento); });
    connect(cmdBuscar, &QPushButton::clicked, this, &FrmFoliacion::buscar);
    connect(cmdAgregar, &QPushButton::clicked, this, [this] { agregar(); });
    connect(cmdModificar, &QPushButton::clicked, this, [this] { modificar(); });
    connect(cmdEliminar, &QPushButton::clicked, this, &FrmFoliacion::eliminar);
    connect(cmdSalir, &QPushButton::clicked, this, &QWidget::close);
    // Hidden commands reached by their access keys only.
    connect(new QShortcut(QKeySequence(QStringLiteral("Alt+D")), this), &QShortcut::activated, this, [this] {
        FIELES->setRowCount(0);
        for (const QString &s : m_registro->todas()) {
            const int r = FIELES->rowCount();
            FIELES->insertRow(r);
            FIELES->setItem(r, 2, new QTableWidgetItem(s));
        }
    });
    connect(new QShortcut(QKeySequence(QStringLiteral("Alt+B")), this), &QShortcut::activated, this, [this] {
        if (FIELES->rowCount() > 0)
            abreEditor(EditorSerie::Accion::Borrar, serieActual());
    });

    ui::colocaEnEsquina(this);
    setModo(ListaSeries::Modo::Serie);
    // Ready before the first activation: a window opened behind another
    // still lists the series and knows what the user may do.
    m_lista.cargarPermisos();
    buscar();
    resize(sizeHint().expandedTo(QSize(720, 420)));
}

void FrmFoliacion::setModo(ListaSeries::Modo modo)
{
    m_lista.setModo(modo);
    cmbBusqueda->setCurrentIndex(modo == ListaSeries::Modo::Serie ? 0 : 1);
    const bool serie = modo == ListaSeries::Modo::Serie;
    txtBusqueda->clear();
    txtBusqueda->setVisible(serie);
    txtBusqueda->setEnabled(serie);
    cmbTipoDocumento->setVisible(!serie);
    cmbTipoDocumento->setEnabled(!serie);
    if (!serie)
        cmbTipoDocumento->setCurrentIndex(0);
}

void FrmFoliacion::buscar()
{
    m_lista.setTexto(m_lista.modo() == ListaSeries::Modo::Serie ? txtBusqueda->text()
                                                                : cmbTipoDocumento->currentText());
    QString error;
    const QList<SerieCsd> filas = m_lista.buscar(&error);
    FIELES->setRowCount(0);
    for (const SerieCsd &s : filas) {
        const int r = FIELES->rowCount();
        FIELES->insertRow(r);
        const QStringList celdas{s.sucursal, s.tipoDocumento, s.serie, s.ruta};
        for (int c = 0; c < celdas.size(); ++c)
            FIELES->setItem(r, c, new QTableWidgetItem(celdas[c]));
    }
    if (FIELES->rowCount() > 0)
        FIELES->setCurrentCell(0, 2);
    if (!error.isEmpty()) {
        qWarning().noquote() << "series list:" << error;
        ui::messages().error(QStringLiteral("No se pudo consultar el registro de folios."), kTituloLista);
    }
}

QString FrmFoliacion::serieActual() const
{
    const int r = FIELES->currentRow() < 0 ? 0 : FIELES->currentRow();
    const QTableWidgetItem *it = FIELES->item(r, 2);
    return it ? it->text() : QString();
}

FrmFiel *FrmFoliacion::abreEditor(EditorSerie::Accion accion, const QString &serie)
{
    if (m_editor) {
        m_editor->raise();
        m_editor->activateWindow();
        return m_editor;
    }
    m_editor = new FrmFiel(m_registro, accion, serie, this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->cargar();
    m_editor->show();
    return m_editor;
}

FrmFiel *FrmFoliacion::agregar()
{
    if (!m_lista.permitido(ListaSeries::Comando::Agregar))
        return nullptr;
    return abreEditor(EditorSerie::Accion::Agregar, {});
}

FrmFiel *FrmFoliacion::modificar()
{
    if (!m_lista.permitido(ListaSeries::Comando::Modificar) || FIELES->rowCount() == 0)
        return nullptr;
    return abreEditor(EditorSerie::Accion::Modificar, serieActual());
}

void FrmFoliacion::eliminar()
{
    if (!m_lista.permitido(ListaSeries::Comando::Eliminar) || FIELES->rowCount() == 0)
        return;
    if (m_lista.eliminar(serieActual()))
        buscar();
}

bool FrmFoliacion::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate) {
        m_lista.cargarPermisos();
        buscar();
    }
    return QWidget::event(e);
}

void registerSigningWindows()
{
    shell::ventanas().registrar(QStringLiteral("frmfoliacion"), [](QWidget *parent) -> QWidget * {
        shell::Sistema &s = shell::sistema();
        if (!s.db())
            return nullptr;
        QString error;
        auto proteccion = ProteccionClave::deInstalacion(&error);
        if (!proteccion) {
            ui::messages().error(error);
            return nullptr;
        }
        auto registro = std::make_shared<RegistroSeries>(*s.db(), CarpetaArchivosPrograma(), *proteccion);
        return new FrmFoliacion(registro, s.UsuarioActual, parent);
    });
}

} // namespace nuv::signing
