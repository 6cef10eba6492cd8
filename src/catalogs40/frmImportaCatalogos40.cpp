#include "catalogs40/frmImportaCatalogos40.h"
#include "ui_frmImportaCatalogos40.h"

#include "catalogs40/ImportaCatalogoCE.h"
#include "catalogs40/PlantillaCatalogos40.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace nuv::catalogs40 {

using catalogs::FamiliaCatalogo;

namespace {

const QStringList& catalogosSAT40()
{
    static const QStringList l = {
        QStringLiteral("Aduana"),       QStringLiteral("ClaveProdServ"), QStringLiteral("ClaveUnidad"),
        QStringLiteral("CodigoPostal"), QStringLiteral("Exportacion"),   QStringLiteral("FormaPago"),
        QStringLiteral("Impuesto"),     QStringLiteral("Meses"),         QStringLiteral("MetodoPago"),
        QStringLiteral("Moneda"),       QStringLiteral("NumPedimentoAduana"), QStringLiteral("ObjetoImp"),
        QStringLiteral("Pais"),         QStringLiteral("PatenteAduanal"), QStringLiteral("Periodicidad"),
        QStringLiteral("RegimenFiscal"), QStringLiteral("TasaOCuota"),   QStringLiteral("TipoDeComprobante"),
        QStringLiteral("TipoFactor"),   QStringLiteral("TipoRelacion"),  QStringLiteral("UsoCFDI"),
    };
    return l;
}

} // namespace

const QStringList& ListaCatalogos40()
{
    static const QStringList l = {
        QStringLiteral("Aduana"),        QStringLiteral("ClavePedimento"),   QStringLiteral("ClaveProdServ"),
        QStringLiteral("ClaveUnidad"),   QStringLiteral("CodigoPostal"),     QStringLiteral("Colonia"),
        QStringLiteral("EntidadesFederativas"), QStringLiteral("Estados"),   QStringLiteral("Exportacion"),
        QStringLiteral("FormaPago"),     QStringLiteral("FraccionArancelaria"), QStringLiteral("INCOTERM"),
        QStringLiteral("Impuesto"),      QStringLiteral("Localidad"),        QStringLiteral("Meses"),
        QStringLiteral("MetodoPago"),    QStringLiteral("Moneda"),           QStringLiteral("MotivoTraslado"),
        QStringLiteral("Municipio"),     QStringLiteral("NumPedimentoAduana"), QStringLiteral("ObjetoImp"),
        QStringLiteral("Pais"),          QStringLiteral("PatenteAduanal"),   QStringLiteral("Periodicidad"),
        QStringLiteral("RegimenFiscal"), QStringLiteral("TasaOCuota"),       QStringLiteral("TipoCadenaPago"),
        QStringLiteral("TipoDeComprobante"), QStringLiteral("TipoFactor"),   QStringLiteral("TipoInmueble"),
        QStringLiteral("TipoOperacion"), QStringLiteral("TipoRelacion"),     QStringLiteral("UnidadAduana"),
        QStringLiteral("UsoCFDI"),
    };
    return l;
}

FamiliaCatalogo FamiliaDeCatalogo40(const QString& nombre)
{
    if (catalogosSAT40().contains(nombre))
        return FamiliaCatalogo::SAT;
    if (nombre == QLatin1String("TipoCadenaPago"))
        return FamiliaCatalogo::TipoCadenaPago;
    if (nombre == QLatin1String("EntidadesFederativas") || nombre == QLatin1String("TipoInmueble"))
        return FamiliaCatalogo::Notarios;
    return FamiliaCatalogo::ComercioExterior;
}

void registraImportadoresCatalogos40(db::Db& db)
{
    catalogs::ImportadoresCatalogos& imp = catalogs::importadoresCatalogos();
    imp.tipoCadenaPago = [&db](const QString& r, const QString& c, catalogs::ProgresoImportacion* p) {
        return ImportaCatalogoTipoCadenaPago(db, r, c, p);
    };
    imp.comercioExterior = [&db](const QString& r, const QString& c, catalogs::ProgresoImportacion* p) {
        return ImportaCatalogoCE(db, r, c, p);
    };
}

frmImportaCatalogos40::frmImportaCatalogos40(db::Db& db, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmImportaCatalogos40>()), m_db(db)
{
    // The controls stand where the design's twips put them, 15 to a pixel;
    // none of the buttons is the window's default, so an Enter that closes
    // a message imports nothing again.
    ui->setupUi(this);
    cmdDescargarPlantilla = ui->cmdDescargarPlantilla;
    txtArchivoExcel = ui->txtArchivoExcel;
    cmdCargar = ui->cmdCargar;
    cmbCatalogos40 = ui->cmbCatalogos40;
    cmdImportar = ui->cmdImportar;
    chkTodos = ui->chkTodos;
    cmdSalir = ui->cmdSalir;
    PBStatus = ui->PBStatus;
    cmbCatalogos40->addItems(ListaCatalogos40());
    cmbCatalogos40->setCurrentIndex(-1);

    // This system's fonts run wider than the design's: a caption grows to show
    // whole, the notice down to the progress bar, which then moves below it.
    setFixedSize(5865 / 15, 3720 / 15);
    for (QWidget* c : {static_cast<QWidget*>(ui->Label1), static_cast<QWidget*>(ui->Label2), static_cast<QWidget*>(chkTodos)})
        c->resize(qMax(c->width(), c->sizeHint().width()), c->height());
    QLabel* label3 = ui->Label3;
    label3->resize(cmdSalir->x() - 4 - label3->x(), label3->height());
    label3->resize(label3->width(), qMax(label3->height(), label3->heightForWidth(label3->width())));
    if (label3->geometry().bottom() >= PBStatus->y())
        PBStatus->move(PBStatus->x(), label3->geometry().bottom() + 2);
    setFixedSize(width(), qMax(height(), PBStatus->geometry().bottom() + 8));

    connect(cmdDescargarPlantilla, &QPushButton::clicked, this, &frmImportaCatalogos40::cmdDescargarPlantilla_Click);
    connect(cmdCargar, &QPushButton::clicked, this, &frmImportaCatalogos40::cmdCargar_Click);
    connect(cmdImportar, &QPushButton::clicked, this, &frmImportaCatalogos40::cmdImportar_Click);
    connect(cmdSalir, &QPushButton::clicked, this, &frmImportaCatalogos40::cmdSalir_Click);
}

frmImportaCatalogos40::~frmImportaCatalogos40() = default;

void frmImportaCatalogos40::cmdDescargarPlantilla_Click()
{
    DescargaPlantilla d;
    d.servidor = servidorPlantillas;
    d.rutaServidor = kRutaPlantilla40;
    d.archivo = QStringLiteral("PlantillaCatalogosCFDI4.0.xlsx");
    d.publicaSat = kPaginaCatalogosCfdi;
    d.abrirDireccion = abrirDireccion;
    d.elegirDestino = elegirDestino;
    // Written from the tables themselves.
    d.escribe = [this](const QString& ruta, QString* error) { return EscribePlantillaCatalogos40(m_db, ruta, error); };
    DescargarPlantilla(this, d);
}

void frmImportaCatalogos40::cmdCargar_Click()
{
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QString chosen = elegirArchivo ? elegirArchivo(this, folder) : QFileDialog::getOpenFileName(this, QString(), folder);
    // The dialog keeps the file last chosen in it, and a cancel reports it again.
    if (!chosen.isEmpty())
        m_ultimoArchivo = chosen;
    txtArchivoExcel->setText(m_ultimoArchivo);
}

bool frmImportaCatalogos40::importa(const QString& nombre)
{
    // This window's own importers stand in for any the tests leave unset;
    // the notaries' is the program's.
    catalogs::ImportadoresCatalogos respaldo;
    respaldo.sat = [this](const QString& r, const QString& c, catalogs::ProgresoImportacion* p) {
        return catalogs::ImportaCatalogoSAT(m_db, r, c, p);
    };
    respaldo.tipoCadenaPago = [this](const QString& r, const QString& c, catalogs::ProgresoImportacion* p) {
        return ImportaCatalogoTipoCadenaPago(m_db, r, c, p);
    };
    respaldo.notarios = catalogs::importadoresCatalogos().notarios;
    respaldo.comercioExterior = [this](const QString& r, const QString& c, catalogs::ProgresoImportacion* p) {
        return ImportaCatalogoCE(m_db, r, c, p);
    };
    return catalogs::ImportaConFamilia(this, FamiliaDeCatalogo40(nombre), importadores ? *importadores : catalogs::ImportadoresCatalogos{},
                                       respaldo, txtArchivoExcel->text(), nombre);
}

void frmImportaCatalogos40::cmdImportar_Click()
{
    if (m_ocupado)
        return;
    m_ocupado = true;
    catalogs::ImportaCatalogosElegidos(txtArchivoExcel, cmbCatalogos40, chkTodos, PBStatus,
                                       [this](const QString& nombre) { return importa(nombre); });
    m_ocupado = false;
}

void frmImportaCatalogos40::cmdSalir_Click()
{
    close();
}

} // namespace nuv::catalogs40
