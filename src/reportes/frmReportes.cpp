/*
 * Runs the reports window and shows what it produces. Each of the two report buttons copies the
 * widgets into a filter struct, has a query made from it and hands the answer to ejecutar(), which
 * loads the rows, picks the layout and passes it on for display. MuestraReporte() lays the report
 * out on the calling thread and opens a viewer only if that succeeded. There is also a folio box
 * that prints its number through a mask, and a builder that creates a similar set of filter
 * widgets inside a given frame.
 */
#include "reportes/frmReportes.h"

#include "shell/core/HoraMexico.h"
#include "platform/db/Db.h"
#include "platform/net/WaitWindow.h"
#include "platform/report/Engine.h"
#include "platform/report/Viewer.h"
#include "platform/text/Format.h"
#include "platform/ui/Colocacion.h"
#include "platform/ui/MessageBox.h"
#include "reportes/Disenos.h"
#include "shell/core/Sistema.h"
#include "shell/main/Comandos.h"
#include "shell/main/FrmAbout.h"
#include "ui_frmReportes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <limits>

namespace nuv::reportes {

void CajaFolio::setFormato(const QString& formato)
{
    m_formato = formato;
    // The value shows again through the new format.
    setValue(value());
    lineEdit()->setText(textFromValue(value()));
}

QString CajaFolio::textFromValue(int valor) const
{
    return m_formato.isEmpty() ? QSpinBox::textFromValue(valor) : text::Format(qint64(valor), m_formato);
}

int CajaFolio::valueFromText(const QString& texto) const
{
    // With a mask set, blank text stands for folio 0. It pairs with validate(), which must accept
    // the blank: QSpinBox alone would take it as unfinished and put the former number back when
    // editing ends.
    return !m_formato.isEmpty() && texto.trimmed().isEmpty() ? 0 : QSpinBox::valueFromText(texto);
}

QValidator::State CajaFolio::validate(QString& texto, int& pos) const
{
    return !m_formato.isEmpty() && texto.trimmed().isEmpty() ? QValidator::Acceptable : QSpinBox::validate(texto, pos);
}

frmReportes::frmReportes(db::Db& db, QWidget* parent) : QWidget(parent), m_db(db)
{
    // Closing deletes the window, so it must be created with new, as crearVentana() does.
    setAttribute(Qt::WA_DeleteOnClose);
    ui::colocaEnEsquina(this);
    m_cargar = [this](db::Db& db, const ConsultaReporte& c, QString* error) { return CargarAparte(db, c, error, this); };
    m_mostrar = &MuestraReporte;

    // The form object is needed only here: it holds plain pointers, and the widgets it creates
    // belong to this window, so the copies below stay valid after it is gone.
    Ui::frmReportes forma;
    forma.setupUi(this);
    m_tabs = forma.tabs;
    m_periodo = forma.CmbPeriodo;
    m_anio = forma.dtpAnio;
    m_optFacturas = forma.optFacturas;
    m_optNotasCred = forma.optNotasCred;
    m_optNotasCargo = forma.optNotasCargo;
    m_optNotasDesc = forma.optNotasDesc;
    m_optRecPag = forma.optRecPag;
    m_chkDetallePeriodo = forma.chkDetallePeriodo;
    m_chkDetalleImpuestosPeriodo = forma.chkDetalleImpuestosPeriodo;
    m_serie = forma.txtSerie;
    m_folio = forma.TDBFolio;
    m_rfc = forma.txtRFC;
    m_nombre = forma.txtNombreCliente;
    m_chkFecha = forma.CHKFECHA;
    m_desde = forma.dtpfecha;
    m_hasta = forma.dtpfechafin;
    m_chkDetalle = forma.chkDetalle;
    m_chkDetalleImpuestos = forma.chkDetalleImpuestos;
    m_cajas = new CajasCliente(m_db, m_rfc, m_nombre, this);
    // While no month is selected, CmdSHP_Click() sends 0, the value for none chosen.
    m_periodo->setCurrentIndex(-1);
    for (QDateEdit* d : {m_anio, m_desde, m_hasta})
        d->setDate(shell::HoyMexico());
    // Never shown; the monthly list still reads them.
    m_optNotasCargo->setVisible(false);
    m_optNotasDesc->setVisible(false);

    for (QCheckBox* c : {m_chkDetallePeriodo, m_chkDetalleImpuestosPeriodo, m_chkDetalle, m_chkDetalleImpuestos})
        c->installEventFilter(this);
    connect(forma.CmdSHP, &QPushButton::clicked, this, [this] { CmdSHP_Click(); });
    connect(forma.CmdExportarPDF, &QPushButton::clicked, this, [this] { CmdExportarPDF_Click(); });
    connect(forma.cmdSalir, &QPushButton::clicked, this, &QWidget::close);
    connect(forma.cmdSalir2, &QPushButton::clicked, this, &QWidget::close);
    // Comes last because it uses m_cajas and m_serie, which are set above.
    CargarListasReporte();
}

void frmReportes::CargarListasReporte()
{
    m_cajas->cargarListas();
    m_serie->setEditText(QString());
    m_serie->clear();
    m_serie->addItems(SeriesSucursales(m_db));
    // When there are series the first one is selected, and it goes into the range filter unless
    // the user changes it.
    m_serie->setCurrentIndex(m_serie->count() > 0 ? 0 : -1);
}

bool frmReportes::eventFilter(QObject* obj, QEvent* ev)
{
    // A detail box that takes the focus clears its partner.
    if (ev->type() == QEvent::FocusIn) {
        const std::pair<QCheckBox*, QCheckBox*> pares[] = {{m_chkDetallePeriodo, m_chkDetalleImpuestosPeriodo},
                                                          {m_chkDetalle, m_chkDetalleImpuestos}};
        for (const auto& [a, b] : pares) {
            // With the usual focus policy a click moves the focus to the box before ticking it, so
            // the partner is cleared first. This reacts to focus and not to ticks, so ejecutar()
            // still tests ambosDetalles.
            if (obj == a && b->isChecked())
                b->setChecked(false);
            if (obj == b && a->isChecked())
                a->setChecked(false);
        }
    }
    return QWidget::eventFilter(obj, ev);
}

void frmReportes::CmdSHP_Click()
{
    FiltroMensual f;
    // The index starts at zero: the first entry gives month 1, and no selection, which is -1,
    // gives 0.
    f.mes = m_periodo->currentIndex() + 1;
    f.anio = m_anio->date().year();
    f.tabla = m_optRecPag->isChecked()      ? kTablaPagos
              : m_optNotasCred->isChecked()  ? QStringLiteral("NOTASCRED")
              : m_optNotasCargo->isChecked() ? QStringLiteral("NOTASCARGO")
              : m_optNotasDesc->isChecked()  ? QStringLiteral("NOTASDESC")
                                             : QStringLiteral("FACTURAS");
    f.detalle = m_chkDetallePeriodo->isChecked();
    f.detalleImpuestos = m_chkDetalleImpuestosPeriodo->isChecked();
    ejecutar(ReporteMensual(m_db, f));
}

// Opens the filtered list in the viewer, as the monthly button does; no PDF is written here.
void frmReportes::CmdExportarPDF_Click()
{
    FiltroRango f;
    f.rfc = m_rfc->currentText();
    f.nombre = m_nombre->currentText();
    f.serie = m_serie->currentText();
    f.folio = m_folio->value();
    f.usarFechas = m_chkFecha->isChecked();
    f.desde = m_desde->date();
    f.hasta = m_hasta->date();
    f.detalle = m_chkDetalle->isChecked();
    f.detalleImpuestos = m_chkDetalleImpuestos->isChecked();
    ejecutar(ReporteRango(m_db, f));
}

void frmReportes::ejecutar(const Peticion& p)
{
    // A request without a query carries the reason in `mensaje`; when that is empty the command
    // ends silently.
    if (!p.consulta) {
        if (!p.mensaje.isEmpty())
            ui::messages().plain(p.mensaje, shell::TituloPrograma());
        return;
    }
    const ConsultaReporte& c = *p.consulta;
    QString error;
    std::optional<DatosReporte> datos = m_cargar(m_db, c, &error);
    if (!datos) {
        if (!error.isEmpty())
            ui::messages().error(error, QStringLiteral("Reportes"));
        return;
    }
    // An empty result ends quietly. The test stands before the one for ambosDetalles, so two
    // ticked boxes bring up their message only when there are rows.
    if (datos->filas->rowCount() == 0)
        return;
    if (c.ambosDetalles) {
        ui::messages().plain(kMsgUnSoloDetalle, shell::TituloPrograma());
        return;
    }
    std::shared_ptr<report::Report> r;
    try {
        switch (c.diseno) {
        case Diseno::Documentos: r = std::make_shared<ArRepDoc>(datos->filas); break;
        case Diseno::Cobranza: r = std::make_shared<ArRepCobranzaPag>(datos->filas); break;
        // The rows are moved into the layout here, so `datos` must not be read after the switch.
        case Diseno::Detalle: r = std::make_shared<ArRepDocDetalle>(std::move(*datos), c.tabla, c.impuestos); break;
        }
    } catch (const std::exception& e) {
        // A layout that cannot be read is said; the window stays.
        ui::messages().error(QString::fromUtf8(e.what()), QStringLiteral("Reportes"));
        return;
    }
    m_mostrar(std::move(r));
}

FiltrosLista CreaFiltrosLista(db::Db& db, QWidget* marco, QObject* dueno, const QString& formatoFolio)
{
    FiltrosLista f;
    f.serie = new QComboBox(marco);
    f.serie->setEditable(true);
    // Without this policy, pressing Enter in the editable box would add the typed text to the
    // list.
    f.serie->setInsertPolicy(QComboBox::NoInsert);
    if (formatoFolio.isEmpty()) {
        f.folio = new QSpinBox(marco);
    } else {
        auto* folio = new CajaFolio(marco);
        folio->setFormato(formatoFolio);
        f.folio = folio;
    }
    // A spin box stops at 99 by default, so a folio such as 15230 could not be entered without
    // this range.
    f.folio->setRange(0, std::numeric_limits<int>::max());
    f.rfc = new QComboBox(marco);
    f.nombre = new QComboBox(marco);
    f.cajas = new CajasCliente(db, f.rfc, f.nombre, dueno);
    f.chkFecha = new QCheckBox(QStringLiteral("Considerar fecha?:"), marco);
    f.desde = new QDateEdit(shell::HoyMexico(), marco);
    f.hasta = new QDateEdit(shell::HoyMexico(), marco);
    for (QDateEdit* d : {f.desde, f.hasta}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    // This constructor installs the grid on `marco`, which must have no layout yet. The widgets
    // are children of `marco`, so their pointers in the returned struct are valid only while it
    // lives.
    f.rejilla = new QGridLayout(marco);
    QGridLayout* g = f.rejilla;
    g->addWidget(new QLabel(QStringLiteral("Serie"), marco), 0, 0);
    g->addWidget(f.serie, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Folio:"), marco), 0, 2);
    g->addWidget(f.folio, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("RFC:"), marco), 1, 0);
    g->addWidget(f.rfc, 1, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Nombre/Razón Social:"), marco), 2, 0);
    g->addWidget(f.nombre, 2, 1, 1, 3);
    g->addWidget(f.chkFecha, 3, 0);
    g->addWidget(f.desde, 3, 1);
    g->addWidget(f.hasta, 3, 2);
    return f;
}

void MuestraReporte(std::shared_ptr<report::Report> r)
{
    report::RunResult res;
    // The wait window is a widget and needs a QApplication; under any other application object the
    // layout runs without it.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // The layout runs here (its hooks may read the program's connection):
        // the wait window is drawn before it starts and closed before
        // anything is said.
        net::WaitWindow espera(kEsperaReporte);
        espera.show();
        // Gives the window up to 50 ms to paint, because the run below holds this thread. User
        // input is left out, so a click cannot start a second report in the meantime.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        res = report::run(*r);
        espera.finish();
    } else {
        res = report::run(*r);
    }
    if (!res.ok) {
        ui::messages().error(res.error, QStringLiteral("Reportes"));
        return;
    }
    auto* visor = new report::ReportViewer(std::move(r));
    // The viewer has no parent to delete it, so this attribute frees it when it is closed.
    visor->setAttribute(Qt::WA_DeleteOnClose);
    visor->show();
}

QWidget* frmReportes::crearVentana(QWidget* parent)
{
    db::Db* db = shell::sistema().db();
    // With no database available no window is built, and the caller gets a null pointer.
    return db ? new frmReportes(*db, parent) : nullptr;
}

void registerReportesWindows()
{
    // Hands over the creating function and not a window, so nothing is built at this point.
    shell::ventanas().registrar(QStringLiteral("FRMREPORTES"), &frmReportes::crearVentana);
}

} // namespace nuv::reportes
