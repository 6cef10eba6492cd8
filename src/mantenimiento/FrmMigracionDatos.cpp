/*
 * Runs the copy from an older product's database in steps: connect, pick a database, review its
 * data in four grids, copy the ticked parts, disconnect. Connecting opens cnNUVFAC and fills the
 * combo; a pick loads the whole source into m_origen, and the grids are drawn from that. The copy
 * takes its rows from m_origen and not from the grids, and m_cargado guards it. Connection, loaded
 * data and flag are reset together, and progress and errors go as lines to List1.
 */
#include "mantenimiento/FrmMigracionDatos.h"

#include "company/EmpresaDatos.h"
#include "platform/settings/Settings.h"
#include "platform/ui/ListaDeEstado.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "ui_FrmMigracionDatos.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QHeaderView>
#include <QSysInfo>
#include <QTableView>

namespace nuv::mantenimiento {

namespace {

// The parts in the order the loops below go through them. grid() and cuenta() turn the same values
// into array positions.
const Parte kPartes[] = {Parte::Contribuyente, Parte::Sucursales, Parte::Clientes, Parte::Articulos};

// Paints each cell as a section of the grid's header.
class PintaComoEncabezado : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only the cell's text is taken from the model; colours, fonts and selection are ignored, so
    // the cell looks like a raised header section in the current style.
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        QStyleOptionHeader h;
        h.initFrom(o.widget);
        h.state = QStyle::State_Enabled | QStyle::State_Raised;
        h.rect = o.rect;
        h.text = i.data().toString();
        h.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        h.orientation = Qt::Vertical;
        h.position = QStyleOptionHeader::Middle;
        QStyle* st = o.widget ? o.widget->style() : QApplication::style();
        st->drawControl(QStyle::CE_Header, &h, p, o.widget);
    }
};

// The grid's first column, held in place over it while the other columns
// scroll sideways, drawn like the header.
class ColumnaFija : public QTableView {
public:
    // A second view on the grid's own model: it holds no data, and whatever the grid shows appears
    // here too. Being a child of the grid, it is destroyed with it.
    explicit ColumnaFija(QTableWidget* g) : QTableView(g), m_g(g)
    {
        setObjectName(QStringLiteral("columnaFija"));
        setModel(g->model());
        setFocusPolicy(Qt::NoFocus);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setSelectionMode(QAbstractItemView::NoSelection);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrameStyle(QFrame::NoFrame);
        verticalHeader()->hide();
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        verticalHeader()->setDefaultSectionSize(g->verticalHeader()->defaultSectionSize());
        horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        setItemDelegate(new PintaComoEncabezado(this));
        // The grid's viewport goes below this view in the stacking order; otherwise it would cover
        // the fixed column.
        g->viewport()->stackUnder(this);
        // The two vertical scroll bars drive each other, so the rows stay level whichever view
        // scrolls. This does not loop, because valueChanged is emitted only when the value really
        // changes.
        connect(g->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(), &QAbstractSlider::setValue);
        connect(verticalScrollBar(), &QAbstractSlider::valueChanged, g->verticalScrollBar(), &QAbstractSlider::setValue);
        // Whatever changes the grid's layout calls ajusta again: a column resized, columns added
        // (they must be hidden here) or rows added.
        connect(g->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { ajusta(); });
        connect(g->model(), &QAbstractItemModel::columnsInserted, this, [this] { ajusta(); });
        connect(g->model(), &QAbstractItemModel::rowsInserted, this, [this] { ajusta(); });
        // Resizing or showing the grid emits none of the signals above, so those two events are
        // caught through the filter.
        g->installEventFilter(this);
        ajusta();
        show();
    }

    void ajusta()
    {
        // Column 0 is the one that stays visible; all later ones are hidden on each call because
        // the model may have gained columns since the last.
        for (int c = 1; c < model()->columnCount(); ++c)
            setColumnHidden(c, true);
        setColumnWidth(0, m_g->columnWidth(0));
        horizontalHeader()->setFixedHeight(m_g->horizontalHeader()->height());
        // The view starts inside the grid's frame and covers header plus rows. With a frame of 1,
        // a first column of 67, a header of 24 and a viewport of 200, it sits at (1, 1) and
        // measures 67 by 224.
        setGeometry(m_g->frameWidth(), m_g->frameWidth(), m_g->columnWidth(0),
                    m_g->viewport()->height() + m_g->horizontalHeader()->height());
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == m_g && (e->type() == QEvent::Resize || e->type() == QEvent::Show))
            ajusta();
        // The event is only watched; passing it on lets the grid still handle its own resize or
        // show.
        return QTableView::eventFilter(o, e);
    }

private:
    QTableWidget* m_g;
};

} // namespace

FrmMigrarDatos::FrmMigrarDatos(QWidget* parent) : QWidget(parent)
{
    // The settings store is opened at each call, not once here, so a connection made later reads
    // the settings as they are then.
    conexionSistema = [](SistemaAnterior s) { return ConexionSistemaAnterior(*settings::Store::open(), s); };
    nombreEquipo = [] { return QSysInfo::machineHostName(); };
    // Gives nullopt when the installation's protection cannot be had, so the caller can tell that
    // case from a protected password and never receives the clear text back.
    protegerPassword = [](const QString& clara) -> std::optional<QString> {
        const auto p = company::ProteccionCuenta::deInstalacion();
        if (!p)
            return std::nullopt;
        return p->proteger(clara);
    };

    Ui::FrmMigrarDatos f;
    f.setupUi(this);
    FrameCFD = f.FrameCFD;
    Option1 = f.Option1;
    Option2 = f.Option2;
    CmdConectarNuvfac = f.CmdConectarNuvfac;
    CmdDesconectarNuvfac = f.CmdDesconectarNuvfac;
    CmbBDNuvfac = f.CmbBDNuvfac;
    CmdCopiarCFDaCFDi = f.CmdCopiarCFDaCFDi;
    LblRfcOrigen = f.LblRfcOrigen;
    LblRfcDestino = f.LblRfcDestino;
    ChkContribuyente = f.ChkContribuyente;
    ChkSucursales = f.ChkSucursales;
    ChkClientes = f.ChkClientes;
    ChkArticulos = f.ChkArticulos;
    MSFGContribuyenteCFD = f.MSFGContribuyenteCFD;
    MSFGSucursalesCFD = f.MSFGSucursalesCFD;
    MSFGClientesCFD = f.MSFGClientesCFD;
    MSFGArticulosCFD = f.MSFGArticulosCFD;
    LblTotalRegistrosContribuyente = f.LblTotalRegistrosContribuyente;
    LblTotalRegistrosSucursales = f.LblTotalRegistrosSucursales;
    LblTotalRegistrosClientes = f.LblTotalRegistrosClientes;
    LblTotalRegistrosArticulos = f.LblTotalRegistrosArticulos;
    List1 = f.List1;
    // Each command button shows its picture beside its caption.
    CmdConectarNuvfac->setIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    CmdDesconectarNuvfac->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    CmdCopiarCFDaCFDi->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));

    connect(CmdConectarNuvfac, &QPushButton::clicked, this, &FrmMigrarDatos::CmdConectarNuvfac_Click);
    connect(CmdDesconectarNuvfac, &QPushButton::clicked, this, &FrmMigrarDatos::CmdDesconectarNuvfac_Click);
    connect(CmdCopiarCFDaCFDi, &QPushButton::clicked, this, &FrmMigrarDatos::CmdCopiarCFDaCFDi_Click);
    // A pick by the user, not a refill by code.
    connect(CmbBDNuvfac, &QComboBox::activated, this, [this](int) { CmbBDNuvfac_Click(); });

    // The grids need their columns and blank row before use, and the window starts in the same
    // disconnected state that closing a connection leaves.
    CerrarConeccioncnNUVFAC();
    FormatearMSFG();
    // The customers grid gets no fixed column. Each ColumnaFija belongs to its grid, so no pointer
    // is kept here.
    for (QTableWidget* g : {MSFGContribuyenteCFD, MSFGSucursalesCFD, MSFGArticulosCFD})
        new ColumnaFija(g);
}

FrmMigrarDatos::~FrmMigrarDatos() = default;

QTableWidget* FrmMigrarDatos::grid(Parte p) const
{
    // The position in the array is the numeric value of Parte. A part added or reordered in the
    // enum needs the same change here and in cuenta().
    QTableWidget* const grids[] = {MSFGContribuyenteCFD, MSFGSucursalesCFD, MSFGClientesCFD, MSFGArticulosCFD};
    return grids[static_cast<int>(p)];
}

QLabel* FrmMigrarDatos::cuenta(Parte p) const
{
    QLabel* const cuentas[] = {LblTotalRegistrosContribuyente, LblTotalRegistrosSucursales, LblTotalRegistrosClientes,
                               LblTotalRegistrosArticulos};
    return cuentas[static_cast<int>(p)];
}

void FrmMigrarDatos::MuestraMensaje(const QString& texto)
{
    ui::agregaAlFinal(List1, texto);
}

void FrmMigrarDatos::MuestraError(const QString& clase, const QString& funcion, const QString& texto)
{
    MuestraMensaje(clase + QLatin1Char('-') + funcion + QLatin1Char('-') + texto);
}

void FrmMigrarDatos::reporta(const QString& clase, const QString& funcion, const QString& descripcion,
                             const db::Db* conexion)
{
    // The error number comes from the connection the failure happened on; callers pass null when
    // there is none.
    MuestraMensaje(LineaError(clase, funcion, NumeroError(conexion), descripcion));
}

void FrmMigrarDatos::FormatearMSFG()
{
    for (Parte p : kPartes) {
        QTableWidget* g = grid(p);
        const QStringList h = EncabezadosParte(p);
        g->setColumnCount(h.size());
        g->setHorizontalHeaderLabels(h);
        // At 96 dots per inch, 1000 twips are 1000 / 1440 * 96 = 66.7 pixels, rounded to 67.
        for (int c = 0; c < h.size(); ++c)
            g->setColumnWidth(c, 67); // 1000 twips
        g->setRowCount(1);
    }
}

void FrmMigrarDatos::LimpiarMSFG()
{
    for (Parte p : kPartes) {
        // clearContents keeps the column titles; the row count then goes back to the single blank
        // row the grid starts with.
        grid(p)->clearContents();
        grid(p)->setRowCount(1);
    }
}

void FrmMigrarDatos::LimpiarCmbBDNuvfac()
{
    // Clears more than the combo: the RFC labels, the counts and the status list go as well, so
    // messages written before this call disappear.
    if (CmbBDNuvfac->count() > 0)
        CmbBDNuvfac->clear();
    LblRfcOrigen->clear();
    LblRfcDestino->clear();
    for (Parte p : kPartes)
        cuenta(p)->clear();
    List1->clear();
}

void FrmMigrarDatos::CerrarConeccioncnNUVFAC()
{
    // Data and flag go with the connection, so rows of a closed source can no longer be copied.
    cnNUVFAC.reset();
    m_origen = DatosOrigen();
    m_cargado = false;
}

QString FrmMigrarDatos::ObtenerNombreDePc()
{
    // A missing function counts as an empty name: the user is told and "(local)" is returned.
    const QString nombre = nombreEquipo ? nombreEquipo() : QString();
    if (nombre.isEmpty()) {
        ui::messages().plain(QStringLiteral("No cuenta con Nombre de Equipo"));
        return QStringLiteral("(local)");
    }
    MuestraMensaje(QStringLiteral("Obteniendo Nombre de PC..."));
    return nombre;
}

bool FrmMigrarDatos::AbreConexionCFD(const ConexionAnterior& c)
{
    // The previous connection is dropped first, so after any failure below cnNUVFAC is null and
    // the window counts as disconnected.
    CerrarConeccioncnNUVFAC();
    MuestraMensaje(QStringLiteral("Abriendo Coneccion a BD en: ") + c.servidor);
    QString error;
    if (c.sqlServer) {
        error = kMsgSqlServer;
    } else if (c.conexion.engine == db::Engine::SQLite && !QDir(c.conexion.dataFolder).exists()) {
        // A folder that does not exist is no instance (opening would create it).
        error = QStringLiteral("No existe la carpeta %1").arg(c.conexion.dataFolder);
    } else {
        cnNUVFAC = db::Db::open(c.conexion, &error);
    }
    // One test covers all the failures above: an SQL Server source, a missing folder and a failed
    // open each leave cnNUVFAC null and a text in error.
    if (!cnNUVFAC) {
        reporta(QStringLiteral("ModMigrarDatos"), QStringLiteral("AbreConexionCFD"), error);
        return false;
    }
    return true;
}

void FrmMigrarDatos::LlenarComboBD()
{
    QString error;
    const QStringList bases = cnNUVFAC ? BasesDeOrigen(*cnNUVFAC, &error) : QStringList();
    if (!error.isEmpty() || !cnNUVFAC) {
        reporta(QStringLiteral("FrmMigrarDatos"), QStringLiteral("LlenarComboBD"), (cnNUVFAC ? error : QStringLiteral("Sin conexión")),
                cnNUVFAC.get());
        return;
    }
    if (bases.isEmpty()) {
        MuestraMensaje(QStringLiteral("No hay Base de Datos en DB master"));
        return;
    }
    // On a reconnection the old names and their data labels go before the new list comes in; an
    // empty combo is left alone, which keeps the connection messages in the list.
    if (CmbBDNuvfac->count() > 0)
        LimpiarCmbBDNuvfac();
    MuestraMensaje(QStringLiteral("Cargando Base de Datos Instaladas.."));
    CmbBDNuvfac->addItems(bases);
    CmbBDNuvfac->setCurrentIndex(-1);
}

void FrmMigrarDatos::CmdConectarNuvfac_Click()
{
    MuestraMensaje(QStringLiteral("Conectando.."));
    ObtenerNombreDePc();
    // Any state other than Option1 checked means CBB.
    const SistemaAnterior s = Option1->isChecked() ? SistemaAnterior::CFD : SistemaAnterior::CBB;
    if (AbreConexionCFD(conexionSistema(s))) {
        LlenarComboBD();
        MuestraMensaje(QStringLiteral("Coneccion a BD Exitosa"));
    } else {
        MuestraMensaje(QStringLiteral("No se Encontraron Base de Datos para NUVCFDIR"));
    }
}

void FrmMigrarDatos::CmbBDNuvfac_Click()
{
    // The grids are blanked before loading, so no rows of the previously picked database remain,
    // even if the new one has none.
    LimpiarMSFG();
    if (CmbBDNuvfac->currentIndex() >= 0)
        LLenarMSFG(CmbBDNuvfac->currentText());
}

void FrmMigrarDatos::LLenarMSFG(const QString& base)
{
    for (Parte p : kPartes)
        cuenta(p)->clear();
    m_origen = DatosOrigen();
    m_cargado = false;
    QString error;
    bool ok = false;
    if (cnNUVFAC) {
        ok = CargaOrigen(*cnNUVFAC, base, &m_origen, [this](const QString& m) { MuestraMensaje(m); }, &error);
    } else {
        error = QStringLiteral("Sin conexión");
    }
    // The flag depends on the issuer's table alone, not on ok: if a later part fails, what was
    // loaded is still shown and can be copied.
    m_cargado = m_origen.contribuyente.abierta;
    for (Parte p : kPartes) {
        const TablaOrigen& t = m_origen.tabla(p);
        // A part without rows keeps its blank row, and its count label stays empty instead of
        // showing zero.
        if (t.filas.isEmpty())
            continue;
        QTableWidget* g = grid(p);
        g->setRowCount(static_cast<int>(t.filas.size()));
        for (int f = 0; f < t.filas.size(); ++f) {
            for (int c = 0; c < t.columnas.size(); ++c)
                g->setItem(f, c, new QTableWidgetItem(t.celda(f, c)));
        }
        cuenta(p)->setText(QString::number(t.filas.size()) + QStringLiteral(" Registros"));
        // Both RFCs are shown together so the user can compare the source issuer with the taxpayer
        // registered in this program before copying.
        if (p == Parte::Contribuyente) {
            LblRfcOrigen->setText(t.valor(0, QStringLiteral("RFC")).toString());
            LblRfcDestino->setText(shell::sistema().RFCRegistro);
        }
    }
    // Reported after the grids are filled, so the user sees the error along with whatever was
    // read.
    if (!ok)
        reporta(QStringLiteral("FrmMigrarDatos"), QStringLiteral("LLenarMSFG"), error, cnNUVFAC.get());
}

void FrmMigrarDatos::CmdCopiarCFDaCFDi_Click()
{
    // Without a picked database, or when its issuer could not be read, the button does nothing and
    // shows no message.
    if (CmbBDNuvfac->currentIndex() < 0 || !m_cargado)
        return;
    if (!ui::messages().warningQuestion(QStringLiteral(" ¿Esta Seguro de Actualizar los Datos a la BD Actual? Presione Si para "
                                                       "Actualizar y Presione No para cancelar.."),
                                        {}, false))
        return;
    db::Db* destino = shell::sistema().db();
    if (!destino) {
        reporta(QStringLiteral("ModMigrarDatos"), QStringLiteral("CopiarACFDi"),
                QStringLiteral("Sin conexión a la base de datos de la empresa"));
        return;
    }
    OpcionesCopia o;
    o.contribuyente = ChkContribuyente->isChecked();
    o.sucursales = ChkSucursales->isChecked();
    o.clientes = ChkClientes->isChecked();
    o.articulos = ChkArticulos->isChecked();
    o.producto = shell::sistema().NombreProducto;
    // Matches m_origen, since a pick by the user reloads the data at once.
    o.baseOrigen = CmbBDNuvfac->currentText();
    InteraccionCopia io;
    // The copy asks its own questions through the window; the answer goes back to it as a bool.
    io.pregunta = [](const QString& t) { return ui::messages().warningQuestion(t, {}, false); };
    io.mensaje = [this](const QString& m) { MuestraMensaje(m); };
    io.protegerPassword = protegerPassword;
    // Success ends in a full disconnect, which also empties the status list, so another copy
    // starts from connecting again. On failure the connection, the data and the messages remain.
    if (CopiarACFDi(*destino, m_origen, o, io)) {
        ui::messages().plain(QStringLiteral("Se copiaron los registros por favor revise sus datos"));
        CmdDesconectarNuvfac_Click();
    }
}

void FrmMigrarDatos::CmdDesconectarNuvfac_Click()
{
    LimpiarCmbBDNuvfac();
    CerrarConeccioncnNUVFAC();
    LimpiarMSFG();
}

} // namespace nuv::mantenimiento
