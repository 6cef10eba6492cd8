#include "cartaporte/frmImportaCatalogosCartaPorte.h"

#include "platform/ui/Colocacion.h"
#include "cartaporte/ImportaCatalogosCartaPorte.h"
#include "cartaporte/frmCartaPorte.h"
#include "catalogs/ProgresoDialogo.h"
#include "catalogs40/PlantillaCatalogos40.h"
#include "platform/ui/MessageBox.h"
#include "shell/main/Comandos.h"
#include "ui_frmImportaCatalogosCartaPorte.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

namespace nuv::cartaporte {

namespace {

const QString kTituloImportacion = QStringLiteral("Importación de Catálogos Carta Porte");
const QString kNUVCFDI = QStringLiteral("NUVCFDI");

} // namespace

frmImportaCatalogosCartaPorte::frmImportaCatalogosCartaPorte(db::Db &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    Ui::frmImportaCatalogosCartaPorte forma;
    forma.setupUi(this);
    cmdDescargarPlantilla = forma.cmdDescargarPlantilla;
    txtArchivoExcel = forma.txtArchivoExcel;
    cmdCargar = forma.cmdCargar;
    cmbCatalogosCartaPorte = forma.cmbCatalogosCartaPorte;
    chkTodos = forma.chkTodos;
    cmdImportar = forma.cmdImportar;
    PBStatus = forma.PBStatus;
    cmdSalir = forma.cmdSalir;
    cmbCatalogosCartaPorte->addItems(ListaCatalogosCartaPorte());
    cmbCatalogosCartaPorte->setCurrentIndex(-1);
    // Buttons with pictures: the platform style's own, at its button size.
    for (const auto &[boton, dibujo] : {std::pair{cmdDescargarPlantilla, QStyle::SP_ArrowDown}, {cmdCargar, QStyle::SP_DirOpenIcon},
                                        {cmdImportar, QStyle::SP_DialogApplyButton}, {cmdSalir, QStyle::SP_DialogCloseButton}})
        boton->setIcon(style()->standardIcon(dibujo));
    ui::colocaEnEsquina(this);

    connect(cmdDescargarPlantilla, &QPushButton::clicked, this, &frmImportaCatalogosCartaPorte::cmdDescargarPlantilla_Click);
    connect(cmdCargar, &QPushButton::clicked, this, &frmImportaCatalogosCartaPorte::cmdCargar_Click);
    // Only the user's click: a programmatic change runs no handler.
    connect(chkTodos, &QCheckBox::clicked, this, &frmImportaCatalogosCartaPorte::chkTodos_Click);
    connect(cmdImportar, &QPushButton::clicked, this, &frmImportaCatalogosCartaPorte::cmdImportar_Click);
    connect(cmdSalir, &QPushButton::clicked, this, &frmImportaCatalogosCartaPorte::cmdSalir_Click);
}

void DescargarPlantillaCartaPorte(QWidget *ventana, const std::optional<QString> &servidor,
                                  const std::function<void(const QString &url)> &abrirDireccion,
                                  const std::function<QString(QWidget *, const QString &)> &elegirDestino)
{
    catalogs40::DescargaPlantilla d;
    d.servidor = servidor;
    d.rutaServidor = kRutaPlantillaCartaPorte;
    d.archivo = QStringLiteral("Plantilla_CatCartaPorteSAT.xlsx");
    d.publicaSat = catalogs40::kPaginaCatalogosCartaPorte;
    d.abrirDireccion = abrirDireccion;
    d.elegirDestino = elegirDestino;
    d.escribe = [](const QString &ruta, QString *error) { return EscribePlantillaCartaPorte(ruta, error); };
    catalogs40::DescargarPlantilla(ventana, d);
}

void frmImportaCatalogosCartaPorte::cmdDescargarPlantilla_Click()
{
    DescargarPlantillaCartaPorte(this, servidorPlantillas, abrirDireccion, elegirDestino);
}

void frmImportaCatalogosCartaPorte::cmdCargar_Click()
{
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QString elegido = elegirArchivo ? elegirArchivo(this, folder) : QFileDialog::getOpenFileName(this, QString(), folder);
    // A cancelled dialog keeps the name last chosen in it.
    if (!elegido.isEmpty())
        m_ultimoArchivo = elegido;
    txtArchivoExcel->setText(m_ultimoArchivo);
}

void frmImportaCatalogosCartaPorte::chkTodos_Click()
{
    if (chkTodos->isChecked())
        cmbCatalogosCartaPorte->setCurrentIndex(-1);
    cmbCatalogosCartaPorte->setEnabled(!chkTodos->isChecked());
}

void frmImportaCatalogosCartaPorte::habilitaBotones(bool si)
{
    for (QPushButton *b : {cmdImportar, cmdSalir, cmdCargar})
        b->setEnabled(si);
}

void frmImportaCatalogosCartaPorte::cmdImportar_Click()
{
    if (m_ocupado)
        return;
    txtArchivoExcel->setText(SinEspaciosAlrededor(txtArchivoExcel->text()));
    if (txtArchivoExcel->text().isEmpty()) {
        ui::messages().info(QStringLiteral("Se debe especificar el nombre del Archivo."), kTituloImportacion);
        return;
    }
    if (cmbCatalogosCartaPorte->currentIndex() < 0 && !chkTodos->isChecked()) {
        ui::messages().info(QStringLiteral("Seleccione un catálogo de la lista o marque la casilla para importar todos."),
                            kTituloImportacion);
        return;
    }
    m_ocupado = true;
    habilitaBotones(false);
    EjecutarImportacion();
    habilitaBotones(true);
    m_ocupado = false;
    // A Carta Porte window opened before the catalogues were there opens now.
    if (auto *cp = dynamic_cast<frmComplementoCartaPorte *>(shell::ventanas().instancia(QStringLiteral("frmComplementoCartaPorte"))))
        cp->RevisarCatalogos();
}

void frmImportaCatalogosCartaPorte::EjecutarImportacion()
{
    const QString ruta = txtArchivoExcel->text();
    if (!catalogs::ExisteArchivo(ruta)) {
        ui::messages().warning(QStringLiteral("El archivo ") + ruta + QStringLiteral(" no existe."), kNUVCFDI);
        return;
    }
    if (chkTodos->isChecked()) {
        const QStringList lista = ListaCatalogosCartaPorte();
        PBStatus->setRange(0, int(lista.size()));
        PBStatus->setValue(0);
        PBStatus->setVisible(true);
        const ResultadoImportacionCP r = ImportarCatalogosCartaPorte(m_db, ruta, lista, [this](int hechos) {
            PBStatus->setValue(hechos);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        PBStatus->setVisible(false);
        ui::messages().info(MensajeImportacionCartaPorte(r), kNUVCFDI);
        return;
    }
    const QString nombre = cmbCatalogosCartaPorte->currentText();
    QString errorLibro;
    const auto libro = excel::Workbook::open(ruta, &errorLibro);
    if (!libro) {
        AvisaLibroNoAbierto();
        ui::messages().plain(QStringLiteral("No se pudo importar Catálogo ") + nombre +
                             QStringLiteral(": No es un catálogo válido o no cuenta con la estructura correcta"));
        return;
    }
    QString razon;
    bool ok = false;
    {
        // Read apart so that the window keeps drawing, with no window of its own.
        catalogs::ProgresoSinVentana progreso;
        ok = CargarCatalogoCartaPorte(m_db, *libro, nombre, &razon, &progreso);
    }
    if (ok)
        ui::messages().info(QStringLiteral("Catálogo ") + nombre + QStringLiteral(" importado correctamente."), kNUVCFDI);
    else
        ui::messages().plain(QStringLiteral("No se pudo importar Catálogo ") + nombre + QStringLiteral(": ") + razon);
}

void frmImportaCatalogosCartaPorte::cmdSalir_Click()
{
    close();
}

} // namespace nuv::cartaporte
