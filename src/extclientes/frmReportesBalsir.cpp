/*
 * Runs a report window with three independent paths. Two of them, CmdSHP_Click and
 * CmdExportarPDF_Click, turn the controls into a query and pass the resulting Lista to muestra,
 * which shows either a message or a report. The third, GenerarReporteFacturasExcel, reads the
 * month's rows, asks for a file through cmdubicacionExcel_Click and writes the workbook; the two
 * methods communicate through RutaArchivoExcel, where empty means no file was chosen. Showing a
 * report and choosing a file go through replaceable functions that the constructor sets to the
 * real viewer and save dialog.
 */
#include "extclientes/frmReportesBalsir.h"

#include "shell/core/HoraMexico.h"
#include "platform/ui/Colocacion.h"
#include "extclientes/ArRepDocBalsir.h"
#include "platform/db/Db.h"
#include "platform/ui/MessageBox.h"
#include "reportes/CajasCliente.h"
#include "reportes/Disenos.h"
#include "reportes/frmReportes.h"
#include "shell/core/Sistema.h"
#include "shell/main/Comandos.h"
#include "shell/main/FrmAbout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>


namespace nuv::extclientes {

namespace {

// Months are added in calendar order, so the month is always the index plus one: March sits at
// index 2 and is read back as 3. With nothing selected the index is -1 and the month comes out as
// 0, which the callers treat as no month.
QComboBox* meses(QWidget* padre)
{
    auto* c = new QComboBox(padre);
    for (int m = 1; m <= 12; ++m)
        c->addItem(NombreMes(m));
    c->setCurrentIndex(shell::HoyMexico().month() - 1);
    return c;
}

// Only the year is displayed, but the box still holds a whole date; readers take date().year() and
// ignore the day and month.
QDateEdit* anio(QWidget* padre)
{
    auto* d = new QDateEdit(shell::HoyMexico(), padre);
    d->setDisplayFormat(QStringLiteral("yyyy"));
    return d;
}

} // namespace

// The child widgets belong to the window through their Qt parents, so the raw pointers kept as
// members are never deleted by hand. The database is held by reference and has to outlive the
// window.
frmReportesBalsir::frmReportesBalsir(db::Db& db, QWidget* parent) : QWidget(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("Reportes"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_mostrar = &reportes::MuestraReporte;
    m_elegir = [this](const QString& propuesta) {
        // The proposed name's ending picks the dialog's filter, and the comparison is case
        // sensitive: a proposal ending in ".txt" would get the Excel filter.
        const bool texto = propuesta.endsWith(QLatin1String(".TXT"));
        return QFileDialog::getSaveFileName(this, QString(), propuesta,
                                            texto ? QStringLiteral("Texto (*.TXT)") : QStringLiteral("Libro de Excel (*.xlsx)"));
    };

    // Sizes and places in twips, 15 to a pixel.
    const auto tw = [](int twips) { return qRound(twips / 15.0); };
    // This gives 527 by 215 pixels. The size is fixed, so controls placed lower down cannot be
    // brought into view by resizing.
    setFixedSize(tw(7905), tw(3225));
    auto* tabs = new QTabWidget(this);
    tabs->setGeometry(tw(45), tw(75), tw(7815), tw(3075));
    // A month's issued documents.
    auto* tab1 = new QWidget;
    auto* marco1 = new QGroupBox(QStringLiteral("Reporte Facturas"), tab1);
    m_periodo = meses(marco1);
    m_anio = anio(marco1);
    m_optFacturas = new QRadioButton(QStringLiteral("Facturas"), marco1);
    m_optNotasCred = new QRadioButton(QStringLiteral("Notas de Crédito"), marco1);
    m_optNotasCargo = new QRadioButton(QStringLiteral("Notas de Cargo"), marco1);
    m_optNotasDesc = new QRadioButton(QStringLiteral("Notas de Descuento"), marco1);
    // The four options share one parent, so Qt keeps them exclusive; starting with one checked
    // means a document kind is chosen from the outset.
    m_optFacturas->setChecked(true);
    auto* cmdShp = new QPushButton(QStringLiteral("Documentos Emitidos"), marco1);
    auto* salir1 = new QPushButton(QStringLiteral("Salir"), tab1);
    auto* g1 = new QGridLayout(marco1);
    g1->addWidget(new QLabel(QStringLiteral("Periodo"), marco1), 0, 0);
    g1->addWidget(m_periodo, 0, 1);
    g1->addWidget(new QLabel(QStringLiteral("Año"), marco1), 0, 2);
    g1->addWidget(m_anio, 0, 3);
    g1->addWidget(m_optFacturas, 1, 0);
    g1->addWidget(m_optNotasCred, 1, 1);
    g1->addWidget(m_optNotasCargo, 1, 2);
    g1->addWidget(m_optNotasDesc, 1, 3);
    g1->addWidget(cmdShp, 2, 3);
    auto* l1 = new QVBoxLayout(tab1);
    l1->addWidget(marco1);
    l1->addWidget(salir1, 0, Qt::AlignRight);
    tabs->addTab(tab1, QStringLiteral("Reporte Facturas"));

    // The monthly workbook in view; below the tab's height, out of sight
    // and reached with the Tab key only, the list by customer, serie and
    // dates with the workbook's file choice.
    auto* tab2 = new QWidget;
    tabs->addTab(tab2, QStringLiteral("Reporte Detallado de Facturas"));
    // Tops are measured from the tab control's top, the tab strip included.
    const int franja = tabs->tabBar()->sizeHint().height();
    // Names the control and places it, on tab 2 unless enVentana.
    const auto pon = [&](QWidget* w, const char* nombre, QRect r, bool enVentana = false) {
        // A null name leaves the control unnamed, as is done for the buttons that have no action.
        if (nombre)
            w->setObjectName(QLatin1String(nombre));
        // Children of tab 2 count from the page's top, beneath the tab strip, so the strip's
        // height is taken off. A top of 600 twips becomes 40 pixels less the strip; controls on
        // the window itself keep the full figure.
        w->setGeometry(tw(r.x()), tw(r.y()) - (enVentana ? 0 : franja), tw(r.width()), tw(r.height()));
    };
    auto* option2 = new QRadioButton(QStringLiteral("Exportar Reporte General de Facturas a Excel"), tab2);
    option2->setChecked(true);
    pon(option2, "Option2", {240, 600, 5000, 300});
    auto* frame1 = new QGroupBox(QStringLiteral("Reporte Facturas General"), tab2);
    pon(frame1, "Frame1", {240, 960, 7335, 975});
    m_periodoReporte = meses(frame1);
    m_anioReporte = anio(frame1);
    auto* g2 = new QGridLayout(frame1);
    g2->addWidget(new QLabel(QStringLiteral("Periodo"), frame1), 0, 0);
    g2->addWidget(m_periodoReporte, 0, 1);
    g2->addWidget(new QLabel(QStringLiteral("Año"), frame1), 0, 2);
    g2->addWidget(m_anioReporte, 0, 3);
    m_progreso = new QLabel(tab2);
    pon(m_progreso, "LblProgreso", {240, 2040, 3000, 315});
    auto* cmdExportar = new QPushButton(QStringLiteral("Exportar"), tab2);
    pon(cmdExportar, "CmdExportarExcel", {4800, 2040, 1335, 375});
    auto* salir2 = new QPushButton(QStringLiteral("Salir"), tab2);
    pon(salir2, "CmdSalirReporte", {6240, 2040, 1335, 375});
    m_barra = new QProgressBar(tab2);
    m_barra->setValue(0);
    m_barra->setTextVisible(false);
    pon(m_barra, "ProgressBar", {240, 2400, 4455, 255});

    auto* option1 = new QRadioButton(QStringLiteral("Exportar Reporte General de Facturas a Excel"), tab2);
    // 3240 twips is 216 pixels from the tab control's top, while that control is only 205 pixels
    // high, so this group begins past its lower edge.
    pon(option1, "Option1", {240, 3240, 5000, 240});
    auto* marco3 = new QGroupBox(QStringLiteral("Reporte Facturas General"), tab2);
    pon(marco3, "FrameFacturas", {240, 3480, 7335, 1575});
    // The shared helper builds the filter controls inside marco3; the window keeps the pointers
    // because CmdExportarPDF_Click reads their values at the click.
    const reportes::FiltrosLista filtros = reportes::CreaFiltrosLista(m_db, marco3, this);
    m_serie = filtros.serie;
    m_folio = filtros.folio;
    m_rfc = filtros.rfc;
    m_nombre = filtros.nombre;
    m_cajas = filtros.cajas;
    m_chkFecha = filtros.chkFecha;
    m_desde = filtros.desde;
    m_hasta = filtros.hasta;
    m_rfc->setToolTip(QStringLiteral("Escriba y Busque a su Cliente por su RFC"));
    m_nombre->setToolTip(QStringLiteral("Escriba y Busque a su Cliente por su Nombre"));
    // The date range applies from the start; the user has to untick the box to list without it.
    m_chkFecha->setChecked(true);
    auto* cmdReporte = new QPushButton(QStringLiteral("Reporte"), tab2);
    pon(cmdReporte, "CmdExportarPDF", {3360, 5040, 1335, 375});
    // The lower group's own "Exportar" and "Salir" do nothing.
    auto* exportarInerte = new QPushButton(QStringLiteral("Exportar"), tab2);
    pon(exportarInerte, nullptr, {4800, 5040, 1335, 375});
    auto* salirInerte = new QPushButton(QStringLiteral("Salir"), tab2);
    pon(salirInerte, nullptr, {6240, 5040, 1335, 375});
    auto* cmdUbicacion = new QPushButton(QStringLiteral("..."), tab2);
    pon(cmdUbicacion, "cmdubicacionExcel", {240, 5760, 495, 315});
    m_direccionExcel = new QLabel(tab2);
    pon(m_direccionExcel, "lbldireccionExcel", {840, 5880, 6735, 255});

    // The issuer's "ADIS" file choice, on the window below its client area.
    auto* cmdAdis = new QPushButton(QStringLiteral("..."), this);
    // 6600 twips is 440 pixels down, well past the window's 215, and the strip is not subtracted
    // because the parent is the window.
    pon(cmdAdis, "cmdubicacion", {120, 6600, 495, 315}, true);
    auto* lblUbicacion = new QLabel(QStringLiteral("Ubicación del Archivo:"), this);
    pon(lblUbicacion, "lblubicacion", {720, 6600, 1800, 255}, true);
    m_direccion = new QLabel(this);
    pon(m_direccion, "lblDireccion", {2520, 6600, 5265, 255}, true);
    m_adis = new QLabel(this);
    pon(m_adis, "lbladis", {2520, 6960, 5265, 255}, true);
    // "ADIS" and "Poliza" do nothing.
    auto* adis = new QPushButton(QStringLiteral("ADIS"), this);
    pon(adis, nullptr, {120, 7320, 1335, 375}, true);
    auto* poliza = new QPushButton(QStringLiteral("Poliza"), this);
    pon(poliza, nullptr, {1560, 7320, 1335, 375}, true);
    ui::colocaEnEsquina(this);

    // Passing this window as the connection's context drops the connections when it is destroyed,
    // so no lambda runs with a dangling pointer.
    connect(cmdAdis, &QPushButton::clicked, this, [this] { cmdubicacion_Click(); });
    connect(cmdShp, &QPushButton::clicked, this, [this] { CmdSHP_Click(); });
    connect(cmdExportar, &QPushButton::clicked, this, [this] { GenerarReporteFacturasExcel(); });
    connect(cmdUbicacion, &QPushButton::clicked, this, [this] { cmdubicacionExcel_Click(); });
    connect(cmdReporte, &QPushButton::clicked, this, [this] { CmdExportarPDF_Click(); });
    connect(salir1, &QPushButton::clicked, this, &QWidget::close);
    connect(salir2, &QPushButton::clicked, this, &QWidget::close);
}

// Outcomes are tested in a fixed order: a message wins over an error, an error over an empty list.
// The design function is called only when there is at least one row, so it can rely on filas being
// set.
void frmReportesBalsir::muestra(const Lista& l, const std::function<std::shared_ptr<report::Report>(const Lista&)>& diseno)
{
    // A missing filter or period is told with an OK button alone.
    if (l.mensaje == reportes::kMsgSinFiltro || l.mensaje == reportes::kMsgSinPeriodo) {
        ui::messages().plain(l.mensaje, shell::TituloPrograma());
        return;
    }
    if (!l.mensaje.isEmpty()) {
        ui::messages().info(l.mensaje, shell::TituloPrograma());
        return;
    }
    if (!l.error.isEmpty()) {
        ui::messages().error(l.error, QStringLiteral("Reportes"));
        return;
    }
    // A list without rows shows nothing.
    if (!l.filas || l.filas->rowCount() == 0)
        return;
    m_mostrar(diseno(l));
}

void frmReportesBalsir::CmdSHP_Click()
{
    // Invoices are the fallback of the chain, so m_optFacturas is never tested itself.
    const QString tabla = m_optNotasCred->isChecked()    ? QStringLiteral("NOTASCRED")
                          : m_optNotasCargo->isChecked() ? QStringLiteral("NOTASCARGO")
                          : m_optNotasDesc->isChecked()  ? QStringLiteral("NOTASDESC")
                                                         : QStringLiteral("FACTURAS");
    // March 2024 is sent as month 3, year 2024. An empty selection is sent as month 0 and left to
    // DocumentosEmitidos, whose message muestra then displays.
    muestra(DocumentosEmitidos(m_db, tabla, m_periodo->currentIndex() + 1, m_anio->date().year()),
            [](const Lista& l) { return std::make_shared<ArRepDocBalsir>(l.filas); });
}

void frmReportesBalsir::CmdExportarPDF_Click()
{
    FiltroDocumentos f;
    f.rfc = m_rfc->currentText();
    f.nombre = m_nombre->currentText();
    f.serie = m_serie->currentText();
    f.folio = m_folio->value();
    // Both dates are passed even when the box is unticked; this flag tells the query whether to
    // use them.
    f.usarFechas = m_chkFecha->isChecked();
    f.desde = m_desde->date();
    f.hasta = m_hasta->date();
    muestra(ListaFiltrada(m_db, f), [](const Lista& l) { return std::make_shared<reportes::ArRepDoc>(l.filas); });
}

// Label and path are emptied before anything else, so each early exit leaves RutaArchivoExcel
// empty. GenerarReporteFacturasExcel relies on that to recognise a cancelled choice.
void frmReportesBalsir::cmdubicacionExcel_Click()
{
    m_direccionExcel->clear();
    RutaArchivoExcel.clear();
    const int mes = m_periodoReporte->currentIndex() + 1;
    const int a = m_anioReporte->date().year();
    if (mes < 1 || a <= 0)
        return;
    // For March 2024 the proposal is "ReporteMarzo2024.xlsx".
    const QString ruta = m_elegir(QStringLiteral("Reporte%1%2.xlsx").arg(NombreMes(mes)).arg(a));
    if (ruta.isEmpty()) {
        ui::messages().info(kMsgCancelado, QStringLiteral("NUVFAC"));
        return;
    }
    m_direccionExcel->setText(ruta);
    RutaArchivoExcel = ruta;
}

// Works from the first tab's month and year, not from the workbook's. It only fills the two labels
// with paths; no file is written here.
void frmReportesBalsir::cmdubicacion_Click()
{
    m_direccion->clear();
    m_adis->clear();
    const int mes = m_periodo->currentIndex() + 1;
    const int a = m_anio->date().year();
    if (mes < 1 || a <= 0)
        return;
    db::Query q = m_db.query(QStringLiteral("SELECT RFC FROM VARSIS"));
    // Without the issuer's RFC the choice ends quietly.
    if (!q.ok() || !q.next())
        return;
    // The month is padded to two digits, so March 2024 gives "032024".
    const QString mmYyyy = QStringLiteral("%1%2").arg(mes, 2, 10, QLatin1Char('0')).arg(a);
    const QString ruta = m_elegir(QStringLiteral("1") + q.text(QStringLiteral("RFC")) + mmYyyy + QStringLiteral(".TXT"));
    if (ruta.isEmpty()) {
        ui::messages().info(kMsgCancelado, QStringLiteral("NUVFAC"));
        return;
    }
    m_direccion->setText(ruta);
    // Keeps the folder with its final slash and adds the second name: "/datos/x.TXT" for March
    // 2024 gives "/datos/032024ADIS.TXT". Without a slash the search returns -1, the folder part
    // is empty and the bare name remains.
    m_adis->setText(ruta.left(ruta.lastIndexOf(QLatin1Char('/')) + 1) + mmYyyy + QStringLiteral("ADIS.TXT"));
}

// The rows are read before the file is asked for, so a failed query or a month without documents
// never opens the dialog.
void frmReportesBalsir::GenerarReporteFacturasExcel()
{
    // Drops the path of an earlier run, so that the exits before the dialog leave no old choice
    // behind.
    RutaArchivoExcel.clear();
    const int mes = m_periodoReporte->currentIndex() + 1;
    QString error;
    int documentos = 0;
    // No value means the query failed and error holds the text. An empty list is a valid result,
    // which is why the number of documents is returned separately.
    const auto renglones = RenglonesReporteFacturas(m_db, m_anioReporte->date().year(), mes, &error, &documentos);
    if (!renglones) {
        ui::messages().plain(error, shell::TituloPrograma());
        return;
    }
    // A month without documents ends quietly.
    if (documentos == 0)
        return;
    m_progreso->setText(QStringLiteral("Generando..."));
    cmdubicacionExcel_Click();
    // A cancelled choice ends here; the label keeps its text.
    if (RutaArchivoExcel.isEmpty())
        return;
    // Documents of which none gives a row: no workbook, the same closing box.
    if (!renglones->isEmpty()) {
        // The callback gets the zero-based column before it is filled, so with 17 columns the bar
        // moves from 0 to 16 during the write.
        m_barra->setRange(0, int(ColumnasReporteFacturas().size()));
        // A failed write leaves the label and the bar where they stopped.
        if (!EscribirReporteFacturas(m_db, RutaArchivoExcel, *renglones, &error, [this](int c) { m_barra->setValue(c); })) {
            ui::messages().plain(error, shell::TituloPrograma());
            return;
        }
    }
    // Reached after a successful write and also when there were no rows to write; both put the bar
    // and the label back to rest.
    m_barra->setValue(m_barra->minimum());
    m_progreso->clear();
    ui::messages().plain(kMsgReporteGenerado, shell::TituloPrograma());
}

// Without an open database it returns null instead of a window, so the caller has to check the
// result.
QWidget* frmReportesBalsir::crearVentana(QWidget* parent)
{
    db::Db* db = shell::sistema().db();
    return db ? new frmReportesBalsir(*db, parent) : nullptr;
}

void registerExtClientesWindows()
{
    // The window is looked up by this text, so a command that opens it has to use the same key.
    shell::ventanas().registrar(QStringLiteral("FRMREPORTESBALSIR"), &frmReportesBalsir::crearVentana);
}

} // namespace nuv::extclientes
