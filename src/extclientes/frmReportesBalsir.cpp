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
#include <QTabWidget>
#include <QVBoxLayout>


namespace nuv::extclientes {

namespace {

QComboBox* meses(QWidget* padre)
{
    auto* c = new QComboBox(padre);
    for (int m = 1; m <= 12; ++m)
        c->addItem(NombreMes(m));
    c->setCurrentIndex(shell::HoyMexico().month() - 1);
    return c;
}

QDateEdit* anio(QWidget* padre)
{
    auto* d = new QDateEdit(shell::HoyMexico(), padre);
    d->setDisplayFormat(QStringLiteral("yyyy"));
    return d;
}

} // namespace

frmReportesBalsir::frmReportesBalsir(db::Db& db, QWidget* parent) : QWidget(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("Reportes"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_mostrar = &reportes::MuestraReporte;
    m_elegir = [this](const QString& propuesta) {
        return QFileDialog::getSaveFileName(this, QString(), propuesta, QStringLiteral("Libro de Excel (*.xlsx)"));
    };

    auto* tabs = new QTabWidget(this);
    // A month's issued documents.
    auto* tab1 = new QWidget;
    auto* marco1 = new QGroupBox(QStringLiteral("Reporte Facturas"), tab1);
    m_periodo = meses(marco1);
    m_anio = anio(marco1);
    m_optFacturas = new QRadioButton(QStringLiteral("Facturas"), marco1);
    m_optNotasCred = new QRadioButton(QStringLiteral("Notas de Crédito"), marco1);
    m_optNotasCargo = new QRadioButton(QStringLiteral("Notas de Cargo"), marco1);
    m_optNotasDesc = new QRadioButton(QStringLiteral("Notas de Descuento"), marco1);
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

    // The monthly workbook and the filtered list.
    auto* tab2 = new QWidget;
    auto* marco2 = new QGroupBox(QStringLiteral("Reporte Facturas General"), tab2);
    m_periodoReporte = meses(marco2);
    m_anioReporte = anio(marco2);
    m_progreso = new QLabel(marco2);
    m_barra = new QProgressBar(marco2);
    m_barra->setValue(0);
    auto* cmdExportar = new QPushButton(QStringLiteral("Exportar"), marco2);
    auto* cmdUbicacion = new QPushButton(QStringLiteral("..."), marco2);
    m_direccionExcel = new QLabel(marco2);
    auto* g2 = new QGridLayout(marco2);
    g2->addWidget(new QLabel(QStringLiteral("Periodo"), marco2), 0, 0);
    g2->addWidget(m_periodoReporte, 0, 1);
    g2->addWidget(new QLabel(QStringLiteral("Año"), marco2), 0, 2);
    g2->addWidget(m_anioReporte, 0, 3);
    g2->addWidget(cmdUbicacion, 1, 0);
    g2->addWidget(m_direccionExcel, 1, 1, 1, 3);
    g2->addWidget(m_progreso, 2, 0);
    g2->addWidget(m_barra, 2, 1, 1, 2);
    g2->addWidget(cmdExportar, 2, 3);

    auto* marco3 = new QGroupBox(QStringLiteral("Reporte Facturas General"), tab2);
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
    m_chkFecha->setChecked(true);
    auto* cmdReporte = new QPushButton(QStringLiteral("Reporte"), marco3);
    filtros.rejilla->addWidget(cmdReporte, 4, 3);
    auto* salir2 = new QPushButton(QStringLiteral("Salir"), tab2);
    // The two report choices of the tab, one group: the monthly workbook
    // comes selected.
    auto* option2 = new QRadioButton(QStringLiteral("Exportar Reporte General de Facturas a Excel"), tab2);
    auto* option1 = new QRadioButton(QStringLiteral("Exportar Reporte General de Facturas a Excel"), tab2);
    option2->setObjectName(QStringLiteral("Option2"));
    option1->setObjectName(QStringLiteral("Option1"));
    option2->setChecked(true);
    auto* l2 = new QVBoxLayout(tab2);
    l2->addWidget(option2);
    l2->addWidget(marco2);
    l2->addWidget(option1);
    l2->addWidget(marco3);
    l2->addWidget(salir2, 0, Qt::AlignRight);
    tabs->addTab(tab2, QStringLiteral("Reporte Detallado de Facturas"));

    auto* l = new QVBoxLayout(this);
    l->addWidget(tabs);
    ui::colocaEnEsquina(this);

    connect(cmdShp, &QPushButton::clicked, this, [this] { CmdSHP_Click(); });
    connect(cmdExportar, &QPushButton::clicked, this, [this] { GenerarReporteFacturasExcel(); });
    connect(cmdUbicacion, &QPushButton::clicked, this, [this] { cmdubicacionExcel_Click(); });
    connect(cmdReporte, &QPushButton::clicked, this, [this] { CmdExportarPDF_Click(); });
    connect(salir1, &QPushButton::clicked, this, &QWidget::close);
    connect(salir2, &QPushButton::clicked, this, &QWidget::close);
}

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
    const QString tabla = m_optNotasCred->isChecked()    ? QStringLiteral("NOTASCRED")
                          : m_optNotasCargo->isChecked() ? QStringLiteral("NOTASCARGO")
                          : m_optNotasDesc->isChecked()  ? QStringLiteral("NOTASDESC")
                                                         : QStringLiteral("FACTURAS");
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
    f.usarFechas = m_chkFecha->isChecked();
    f.desde = m_desde->date();
    f.hasta = m_hasta->date();
    muestra(ListaFiltrada(m_db, f), [](const Lista& l) { return std::make_shared<reportes::ArRepDoc>(l.filas); });
}

void frmReportesBalsir::cmdubicacionExcel_Click()
{
    m_direccionExcel->clear();
    RutaArchivoExcel.clear();
    const int mes = m_periodoReporte->currentIndex() + 1;
    const int a = m_anioReporte->date().year();
    if (mes < 1 || a <= 0)
        return;
    const QString ruta = m_elegir(QStringLiteral("Reporte%1%2.xlsx").arg(NombreMes(mes)).arg(a));
    if (ruta.isEmpty()) {
        ui::messages().info(kMsgCancelado, QStringLiteral("NUVFAC"));
        return;
    }
    m_direccionExcel->setText(ruta);
    RutaArchivoExcel = ruta;
}

void frmReportesBalsir::GenerarReporteFacturasExcel()
{
    RutaArchivoExcel.clear();
    const int mes = m_periodoReporte->currentIndex() + 1;
    QString error;
    int documentos = 0;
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
    if (RutaArchivoExcel.isEmpty()) {
        m_progreso->clear();
        return;
    }
    // Documents of which none gives a row: no workbook, the same closing box.
    if (!renglones->isEmpty()) {
        m_barra->setRange(0, int(ColumnasReporteFacturas().size()));
        // A failed write leaves the label and the bar where they stopped.
        if (!EscribirReporteFacturas(m_db, RutaArchivoExcel, *renglones, &error, [this](int c) { m_barra->setValue(c); })) {
            ui::messages().plain(error, shell::TituloPrograma());
            return;
        }
    }
    m_barra->setValue(m_barra->minimum());
    m_progreso->clear();
    ui::messages().plain(kMsgReporteGenerado, shell::TituloPrograma());
}

QWidget* frmReportesBalsir::crearVentana(QWidget* parent)
{
    db::Db* db = shell::sistema().db();
    return db ? new frmReportesBalsir(*db, parent) : nullptr;
}

void registerExtClientesWindows()
{
    shell::ventanas().registrar(QStringLiteral("FRMREPORTESBALSIR"), &frmReportesBalsir::crearVentana);
}

} // namespace nuv::extclientes
