#include "reportes/frmReportes.h"

#include "shell/core/HoraMexico.h"
#include "platform/db/Db.h"
#include "platform/report/Engine.h"
#include "platform/report/Viewer.h"
#include "platform/text/Format.h"
#include "platform/ui/Colocacion.h"
#include "platform/ui/MessageBox.h"
#include "reportes/Disenos.h"
#include "shell/core/Sistema.h"
#include "shell/main/Comandos.h"
#include "shell/main/FrmAbout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <limits>

namespace nuv::reportes {

namespace {

// A folio box that shows its value through a display format: with digit
// places alone, 0 shows an empty box, and an empty box reads 0.
class CajaFolio : public QSpinBox {
public:
    CajaFolio(const QString& formato, QWidget* padre) : QSpinBox(padre), m_formato(formato) {}

protected:
    QString textFromValue(int valor) const override { return text::Format(qint64(valor), m_formato); }
    int valueFromText(const QString& texto) const override
    {
        return texto.trimmed().isEmpty() ? 0 : QSpinBox::valueFromText(texto);
    }
    QValidator::State validate(QString& texto, int& pos) const override
    {
        return texto.trimmed().isEmpty() ? QValidator::Acceptable : QSpinBox::validate(texto, pos);
    }

private:
    QString m_formato;
};

} // namespace

frmReportes::frmReportes(db::Db& db, QWidget* parent) : QWidget(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("Reportes"));
    setAttribute(Qt::WA_DeleteOnClose);
    ui::colocaEnEsquina(this);
    m_cargar = &CargarAparte;
    m_mostrar = &MuestraReporte;

    m_tabs = new QTabWidget(this);
    // Monthly report.
    auto* tab1 = new QWidget;
    auto* marco1 = new QGroupBox(QStringLiteral("Reporte Facturas"), tab1);
    m_periodo = new QComboBox(marco1);
    m_periodo->addItems({QStringLiteral("Enero"), QStringLiteral("Febrero"), QStringLiteral("Marzo"), QStringLiteral("Abril"),
                         QStringLiteral("Mayo"), QStringLiteral("Junio"), QStringLiteral("Julio"), QStringLiteral("Agosto"),
                         QStringLiteral("Septiembre"), QStringLiteral("Octubre"), QStringLiteral("Noviembre"),
                         QStringLiteral("Diciembre")});
    m_periodo->setCurrentIndex(-1);
    m_anio = new QDateEdit(shell::HoyMexico(), marco1);
    m_anio->setDisplayFormat(QStringLiteral("yyyy"));
    m_optFacturas = new QRadioButton(QStringLiteral("Facturas"), marco1);
    m_optNotasCred = new QRadioButton(QStringLiteral("Notas de Crédito"), marco1);
    m_optNotasCargo = new QRadioButton(QStringLiteral("Notas de Cargo"), marco1);
    m_optNotasDesc = new QRadioButton(QStringLiteral("Notas de Descuento"), marco1);
    m_optRecPag = new QRadioButton(QStringLiteral("Recibo de Pagos"), marco1);
    m_optNotasCargo->setVisible(false);
    m_optNotasDesc->setVisible(false);
    m_optFacturas->setChecked(true);
    m_chkDetallePeriodo = new QCheckBox(QStringLiteral("Reporte Detallado"), marco1);
    m_chkDetalleImpuestosPeriodo = new QCheckBox(QStringLiteral("Reporte Detallado Con Impuestos"), marco1);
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
    g1->addWidget(m_optRecPag, 2, 0);
    g1->addWidget(m_chkDetallePeriodo, 3, 0, 1, 2);
    g1->addWidget(m_chkDetalleImpuestosPeriodo, 3, 2, 1, 2);
    g1->addWidget(cmdShp, 4, 3);
    auto* l1 = new QVBoxLayout(tab1);
    l1->addWidget(marco1);
    l1->addWidget(salir1, 0, Qt::AlignRight);
    m_tabs->addTab(tab1, QStringLiteral("Reporte Facturas"));

    // Date-range report.
    auto* tab2 = new QWidget;
    auto* marco2 = new QGroupBox(QStringLiteral("Reporte Facturas General"), tab2);
    const FiltrosLista filtros = CreaFiltrosLista(m_db, marco2, this, QStringLiteral("########"));
    m_serie = filtros.serie;
    m_folio = filtros.folio;
    m_rfc = filtros.rfc;
    m_nombre = filtros.nombre;
    m_cajas = filtros.cajas;
    m_chkFecha = filtros.chkFecha;
    m_desde = filtros.desde;
    m_hasta = filtros.hasta;
    m_chkDetalle = new QCheckBox(QStringLiteral("Reporte Detallado"), marco2);
    m_chkDetalleImpuestos = new QCheckBox(QStringLiteral("Reporte Detallado Con Impuestos"), marco2);
    auto* cmdReporte = new QPushButton(QStringLiteral("Reporte"), marco2);
    auto* salir2 = new QPushButton(QStringLiteral("Salir"), tab2);
    QGridLayout* g2 = filtros.rejilla;
    g2->addWidget(m_chkDetalle, 4, 0, 1, 2);
    g2->addWidget(m_chkDetalleImpuestos, 4, 2, 1, 2);
    g2->addWidget(cmdReporte, 5, 3);
    auto* l2 = new QVBoxLayout(tab2);
    l2->addWidget(marco2);
    l2->addWidget(salir2, 0, Qt::AlignRight);
    m_tabs->addTab(tab2, QStringLiteral("Reporte Detallado de Facturas"));

    auto* l = new QVBoxLayout(this);
    l->addWidget(m_tabs);

    for (QCheckBox* c : {m_chkDetallePeriodo, m_chkDetalleImpuestosPeriodo, m_chkDetalle, m_chkDetalleImpuestos})
        c->installEventFilter(this);
    connect(cmdShp, &QPushButton::clicked, this, [this] { CmdSHP_Click(); });
    connect(cmdReporte, &QPushButton::clicked, this, [this] { CmdExportarPDF_Click(); });
    connect(salir1, &QPushButton::clicked, this, &QWidget::close);
    connect(salir2, &QPushButton::clicked, this, &QWidget::close);
    CargarListasReporte();
}

void frmReportes::CargarListasReporte()
{
    m_cajas->cargarListas();
    m_serie->setEditText(QString());
    m_serie->clear();
    m_serie->addItems(SeriesSucursales(m_db));
    m_serie->setCurrentIndex(m_serie->count() > 0 ? 0 : -1);
}

bool frmReportes::eventFilter(QObject* obj, QEvent* ev)
{
    // A detail box that takes the focus clears its partner.
    if (ev->type() == QEvent::FocusIn) {
        const std::pair<QCheckBox*, QCheckBox*> pares[] = {{m_chkDetallePeriodo, m_chkDetalleImpuestosPeriodo},
                                                          {m_chkDetalle, m_chkDetalleImpuestos}};
        for (const auto& [a, b] : pares) {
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
    f.serie->setInsertPolicy(QComboBox::NoInsert);
    f.folio = formatoFolio.isEmpty() ? new QSpinBox(marco) : new CajaFolio(formatoFolio, marco);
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
    const report::RunResult res = report::run(*r);
    if (!res.ok) {
        ui::messages().error(res.error, QStringLiteral("Reportes"));
        return;
    }
    auto* visor = new report::ReportViewer(std::move(r));
    visor->setAttribute(Qt::WA_DeleteOnClose);
    visor->show();
}

QWidget* frmReportes::crearVentana(QWidget* parent)
{
    db::Db* db = shell::sistema().db();
    return db ? new frmReportes(*db, parent) : nullptr;
}

void registerReportesWindows()
{
    shell::ventanas().registrar(QStringLiteral("FRMREPORTES"), &frmReportes::crearVentana);
}

} // namespace nuv::reportes
