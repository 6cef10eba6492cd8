#include "catalogs/frmImportaCatalogos33.h"
#include "ui_frmImportaCatalogos33.h"

#include "catalogs/ProgresoDialogo.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace nuv::catalogs {

namespace {

const QString kTituloDatos = QStringLiteral("Importación de Datos");
const QString kNUVCFDI = QStringLiteral("NUVCFDI");

// The importer of a family within a set (unset when the set has none).
const Importador& ImportadorDeFamilia(const ImportadoresCatalogos& importadores, FamiliaCatalogo familia)
{
    switch (familia) {
    case FamiliaCatalogo::SAT:
        return importadores.sat;
    case FamiliaCatalogo::TipoCadenaPago:
        return importadores.tipoCadenaPago;
    case FamiliaCatalogo::Notarios:
        return importadores.notarios;
    case FamiliaCatalogo::ComercioExterior:
        break;
    }
    return importadores.comercioExterior;
}

} // namespace

const QStringList& ListaCatalogos33()
{
    static const QStringList list = {
        QStringLiteral("Aduana"),         QStringLiteral("ClaveProdServ"),     QStringLiteral("ClaveUnidad"),
        QStringLiteral("CodigoPostal"),   QStringLiteral("FormaPago"),         QStringLiteral("Impuesto"),
        QStringLiteral("MetodoPago"),     QStringLiteral("Moneda"),            QStringLiteral("NumPedimentoAduana"),
        QStringLiteral("Pais"),           QStringLiteral("PatenteAduanal"),    QStringLiteral("RegimenFiscal"),
        QStringLiteral("TasaOCuota"),     QStringLiteral("TipoCadenaPago"),    QStringLiteral("TipoDeComprobante"),
        QStringLiteral("TipoFactor"),     QStringLiteral("TipoRelacion"),      QStringLiteral("UsoCFDI"),
        QStringLiteral("ClavePedimento"), QStringLiteral("Colonia"),           QStringLiteral("Estados"),
        QStringLiteral("FraccionArancelaria"), QStringLiteral("INCOTERM"),     QStringLiteral("Localidad"),
        QStringLiteral("MotivoTraslado"), QStringLiteral("Municipio"),         QStringLiteral("TipoOperacion"),
        QStringLiteral("UnidadAduana"),   QStringLiteral("TipoInmueble"),      QStringLiteral("EntidadesFederativas"),
    };
    return list;
}

FamiliaCatalogo FamiliaDeCatalogo(const QString& nombre)
{
    const QStringList& list = ListaCatalogos33();
    const int i = int(list.indexOf(nombre)); // exact, letter case included
    if (nombre == QLatin1String("TipoCadenaPago"))
        return FamiliaCatalogo::TipoCadenaPago;
    if (nombre == QLatin1String("EntidadesFederativas") || nombre == QLatin1String("TipoInmueble"))
        return FamiliaCatalogo::Notarios;
    if (i >= 0 && i < 18)
        return FamiliaCatalogo::SAT;
    return FamiliaCatalogo::ComercioExterior;
}

ImportadoresCatalogos& importadoresCatalogos()
{
    static ImportadoresCatalogos importers;
    return importers;
}

QString MensajeImportarTodos(const QStringList& importados, const QStringList& fallidos)
{
    const auto lista = [](const QStringList& l) { return l.isEmpty() ? QStringLiteral("0") : l.join(QStringLiteral(", ")); };
    return QStringLiteral("Cátalogos importados correctamente: ") + lista(importados) + QStringLiteral(". ")
        + QStringLiteral("\r\n") + QStringLiteral("Catálogos erroneos: ") + lista(fallidos) + QStringLiteral(". ");
}

bool ImportaConFamilia(QWidget* ventana, FamiliaCatalogo familia, const ImportadoresCatalogos& propios,
                       const ImportadoresCatalogos& respaldo, const QString& ruta, const QString& nombre)
{
    const Importador& propio = ImportadorDeFamilia(propios, familia);
    const Importador& importer = propio ? propio : ImportadorDeFamilia(respaldo, familia);
    if (!importer)
        return false;
    ProgresoDialogo progreso(ventana, nombre);
    return importer(ruta, nombre, &progreso);
}

void ImportaCatalogosElegidos(QLineEdit* archivo, QComboBox* catalogos, QCheckBox* todos, QProgressBar* avance,
                              const std::function<bool(const QString& nombre)>& importa)
{
    ui::MessageBox& box = ui::messages();
    archivo->setText(archivo->text().trimmed());
    catalogos->setEditText(catalogos->currentText().trimmed());

    if (archivo->text().isEmpty()) {
        box.info(QStringLiteral("Se debe especificar el nombre del Archivo."), kTituloDatos);
    } else if (todos->isChecked()) {
        QStringList importados, fallidos;
        if (avance) {
            avance->setRange(0, catalogos->count());
            avance->setValue(0);
            avance->setVisible(true);
        }
        for (int i = 0; i < catalogos->count(); ++i) {
            if (avance)
                avance->setValue(i + 1);
            catalogos->setCurrentIndex(i);
            const QString nombre = catalogos->currentText();
            (importa(nombre) ? importados : fallidos) << nombre;
        }
        if (avance)
            avance->setVisible(false);
        box.info(MensajeImportarTodos(importados, fallidos), kNUVCFDI);
    } else if (catalogos->currentText().isEmpty()) {
        box.info(QStringLiteral("Se debe especificar el Catálogo a importar."), kTituloDatos);
    } else if (importa(catalogos->currentText())) {
        box.info(QStringLiteral("Catálogo Importado Exitosamente."), kNUVCFDI);
    } else {
        box.info(QStringLiteral("No se pudo realizar la importación del Catálogo."), kNUVCFDI);
    }
}

frmImportaCatalogos33::frmImportaCatalogos33(db::Db& db, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmImportaCatalogos33>()), m_db(db)
{
    // None of the buttons is the window's default, so an Enter that closes
    // a message imports nothing again.
    ui->setupUi(this);
    txtArchivoExcel = ui->txtArchivoExcel;
    cmdCargar = ui->cmdCargar;
    cmbCatalogos33 = ui->cmbCatalogos33;
    chkTodos = ui->chkTodos;
    cmdImportar = ui->cmdImportar;
    cmdSalir = ui->cmdSalir;
    cmbCatalogos33->addItems(ListaCatalogos33());
    cmbCatalogos33->setCurrentIndex(-1);

    connect(cmdCargar, &QPushButton::clicked, this, &frmImportaCatalogos33::cmdCargar_Click);
    connect(cmdImportar, &QPushButton::clicked, this, &frmImportaCatalogos33::cmdImportar_Click);
    connect(cmdSalir, &QPushButton::clicked, this, &frmImportaCatalogos33::cmdSalir_Click);
}

frmImportaCatalogos33::~frmImportaCatalogos33() = default;

void frmImportaCatalogos33::cmdCargar_Click()
{
    const QString folder = m_ultimoArchivo.isEmpty() ? QCoreApplication::applicationDirPath() : m_ultimoArchivo;
    const QString chosen = elegirArchivo ? elegirArchivo(this, folder)
                                         : QFileDialog::getOpenFileName(this, QString(), folder);
    // A cancelled choice keeps whatever the field holds.
    if (chosen.isEmpty())
        return;
    m_ultimoArchivo = chosen;
    txtArchivoExcel->setText(chosen);
}

bool frmImportaCatalogos33::importa(const QString& nombre)
{
    // The SAT family defaults to this module's importer; the others are
    // only as set.
    ImportadoresCatalogos respaldo;
    respaldo.sat = [this](const QString& ruta, const QString& cat, ProgresoImportacion* p) {
        return ImportaCatalogoSAT(m_db, ruta, cat, p);
    };
    return ImportaConFamilia(this, FamiliaDeCatalogo(nombre), importadores ? *importadores : importadoresCatalogos(),
                             respaldo, txtArchivoExcel->text(), nombre);
}

void frmImportaCatalogos33::cmdImportar_Click()
{
    if (m_ocupado)
        return;
    m_ocupado = true;
    ImportaCatalogosElegidos(txtArchivoExcel, cmbCatalogos33, chkTodos, nullptr,
                             [this](const QString& nombre) { return importa(nombre); });
    m_ocupado = false;
}

void frmImportaCatalogos33::cmdSalir_Click()
{
    close();
}

} // namespace nuv::catalogs
