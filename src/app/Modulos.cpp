#include "app/Modulos.h"

#include "addenda/AlmacenAddenda.h"
#include "addenda/VentanasAddenda.h"
#include "articles/frmGridArticulos.h"
#include "ayuda/Actualizaciones.h"
#include "ayuda/Recordatorios.h"
#include "cancelacion/ClienteCancelacionAteb.h"
#include "cancelacion/TablasCancelacion.h"
#include "cartaporte/CartaPorte.h"
#include "cartaporte/EsquemaCartaPorte.h"
#include "cartaporte/ImpresoCartaPorte.h"
#include "printing/DestinoExportar.h"
#include "printing/ImpresoComplemento.h"
#include "cartaporte/QRCartaPorte.h"
#include "cartaporte/StagingCartaPorte.h"
#include "cartaporte/frmCartaPorte.h"
#include "cartaporte/frmImportaCatalogosCartaPorte.h"
#include "cartaporte/frmMercanciaCartaPorte.h"
#include "catalogs/EsquemaCatalogos.h"
#include "catalogs40/EsquemaCatalogos40.h"
#include "catalogs40/frmImportaCatalogos40.h"
#include "comercioexterior/StagingCE.h"
#include "comercioexterior/frmComercioExterior.h"
#include "company/frmEmpresasuc.h"
#include "complements/Complementos.h"
#include "complements/EsquemaComplementos.h"
#include "customers/frmGridClientes.h"
#include "documentos/frmDocumentos.h"
#include "importacion/frmImportacionDatos.h"
#include "extclientes/Interruptores.h"
#include "extclientes/frmInfoCorvalo.h"
#include "extclientes/frmReportesBalsir.h"
#include "invoicing/frmFacturar.h"
#include "pagos/EsquemaPagos.h"
#include "pagos/frmFacturar_Pagos.h"
#include "lines/frmDetFactura.h"
#include "mantenimiento/Ventanas.h"
#include "notarios/Notarios.h"
#include "notarios/SPConstruccion.h"
#include "notarios/VentanasNotarios.h"
#include "pacs/InstalarPacs.h"
#include "shell/main/Permisos.h"
#include "registration/AltaAteb.h"
#include "reportes/frmReportes.h"
#include "registration/frmAltaAteb.h"
#include "retenciones/TablasRetenciones.h"
#include "retenciones/frmRetenciones.h"
#include "shell/core/Arranque.h"
#include "shell/grids/AyudasCombo.h"
#include "shell/main/Comandos.h"
#include "shell/main/MIDNuv.h"
#include "signing/windows/EsquemaSeries.h"
#include "signing/windows/FrmFoliacion.h"
#include "stamping/ClienteAteb.h"
#include "stamping/ClienteDFacture.h"
#include "stamping/Despachador.h"
#include "stamping/TablasMultiPac.h"

#include <QEventLoop>
#include <QPointer>

namespace nuv::app {

void registerAllSchemaSteps(shell::SchemaChain& chain)
{
    // Each module fills its own slots; the chain runs them in slot order and
    // skips a slot nobody filled.
    shell::registerShellSchemaSteps(chain);          // actualizarBaseDatos, tablasBase, emisor, usuarios40
    catalogs::registerCatalogSchemaSteps(chain);     // catalogos33, columnasCFDI33, tiposColumnasCFDI33
    catalogs40::registerCatalogs40SchemaSteps(chain); // 4.0, payment and foreign-trade catalogues
    signing::registerSigningSchemaSteps(chain);      // claveSeries
    pagos::registerPagosSchemaSteps(chain);          // seriePagos
    complements::registerComplementSchemaSteps(chain); // impuestosLocales, INE, IEDU, vehiculoUsado
    notarios::registerNotariosSchemaSteps(chain);      // notarios, spConstruccion
    cartaporte::registerCartaPorteSchemaSteps(chain);  // Carta Porte catalogues and tables, every version
    comercioexterior::registerComercioExteriorSchemaSteps(chain); // tempComercioExterior
    stamping::registerStampingSchemaSteps(chain);      // multiPac
    pacs::registerPacsSchemaSteps(chain);              // listaPacs (and the accounts when missing)
    retenciones::registerRetencionesSchemaSteps(chain); // retenciones20
    cancelacion::registerCancelacionSchemaSteps(chain); // actualizarCancelacionReceptor, cancelacionReceptor, cancelacion
    chain.registerStep(QStringLiteral("addenda"), &addenda::AmpliarTablasAddenda);
    ayuda::registerRecordatorios(chain);               // plantillaCatalogos40, denominacion (reminders)
    extclientes::registerExtClientesSchemaSteps(chain); // clienteCorvalo, clienteBALSIR
    // A customer switch, set from the issuer's RFC the emisor step has read.
    chain.registerStep(QStringLiteral("clienteHalvik"), [](shell::SchemaContext&) { shell::VerificaClienteHalvik(); });
}

namespace {

// A dialog made a plain child, so that an area holding it frames it.
QWidget* hija(QWidget* w, QWidget* parent)
{
    if (parent)
        w->setWindowFlags(Qt::Widget);
    return w;
}

} // namespace

void registerAllWindows()
{
    shell::RegistroVentanas& r = shell::ventanas();
    r.registrar(QStringLiteral("frmEmpresasuc"), &company::frmEmpresasuc::crearVentana);
    // The company window's three information pictures share one image
    // guide, shown without an owner and without waiting.
    company::frmEmpresasuc::MostrarGuiaImagenes = [](QWidget*) {
        static QPointer<printing::FrmFormatoImagenes> guia;
        if (!guia)
            guia = new printing::FrmFormatoImagenes;
        guia->show();
        guia->raise();
        guia->activateWindow();
    };
    r.registrar(QStringLiteral("frmDescargas"), [](QWidget* parent) -> QWidget* { return new ayuda::frmDescargas(parent); });
    r.registrar(QStringLiteral("frmAltaAtebNuevoContribuyente"),
                [](QWidget* parent) -> QWidget* { return registration::MostrarAltaNuevoContribuyente(parent); });
    // Dialogs opened from the main window live inside its area like the rest.
    r.registrar(QStringLiteral("frmImportaCatalogos40"), [](QWidget* parent) -> QWidget* {
        db::Db* db = shell::sistema().db();
        return db ? hija(new catalogs40::frmImportaCatalogos40(*db, parent), parent) : nullptr;
    });
    r.registrar(QStringLiteral("frmImportaCatalogosCartaPorte"), [](QWidget* parent) -> QWidget* {
        db::Db* db = shell::sistema().db();
        return db ? hija(new cartaporte::frmImportaCatalogosCartaPorte(*db, parent), parent) : nullptr;
    });
    signing::registerSigningWindows();
    customers::registerCustomerWindows();
    articles::registerArticleWindows();
    invoicing::registerInvoicingWindows();
    pagos::registerPagosWindows();
    retenciones::registerRetencionesWindows();
    documentos::registerDocumentosWindows();
    reportes::registerReportesWindows();
    extclientes::registerExtClientesWindows();
    notarios::registerNotariosWindows();
    comercioexterior::RegistrarVentanasCE();
    complements::registerComplementWindows();
    cartaporte::RegistrarVentanaCartaPorte();
    addenda::registerAddendaWindows();
    mantenimiento::registerMantenimientoWindows();
    importacion::registerImportacionWindows();
    // "Agregar Nuevo" of the line dialog: the article list, modal over the dialog.
    lines::frmDetFactura::setAbrirListaArticulos([](QWidget* padre) {
        db::Db* db = shell::sistema().db();
        if (!db)
            return;
        auto* lista = new articles::frmGridArticulos(*db, shell::permisosSistema(), false, padre);
        lista->setWindowFlag(Qt::Window);
        lista->setWindowModality(Qt::ApplicationModal);
        lista->setAttribute(Qt::WA_DeleteOnClose);
        QEventLoop espera;
        QObject::connect(lista, &QObject::destroyed, &espera, &QEventLoop::quit);
        lista->show();
        espera.exec();
    });
}

void instalaGanchos()
{
    // The PAC clients the dispatcher chooses from by name.
    stamping::RegistrarClientePac(stamping::kPacAteb, &stamping::CrearClienteAteb);
    stamping::RegistrarClientePac(stamping::kPacDFacture, &stamping::CrearClienteDFacture);
    stamping::RegistrarClienteCancelacion(stamping::kPacDFacture, &stamping::CrearClienteCancelacionDFacture);
    stamping::RegistrarClienteCancelacion(stamping::kPacAteb, &cancelacion::CrearClienteCancelacionAteb);
    // The Carta Porte rides on the invoice save and on every stored stamp.
    cartaporte::InstalaGuardadoCartaPorte();
    // Local taxes, INE, private education and used vehicles ride on the
    // invoice save (and its reset) and on the 4.0 writer.
    complements::InstalaComplementos();
    // Notarios and construction services ride on the same save and writers.
    notarios::InstalaNotarios();
    notarios::InstalaSPConstruccion();
    // Foreign trade rides on the invoice save and on the 4.0 writer.
    comercioexterior::InstalaComercioExterior();
    cartaporte::InstalaQRCartaPorte();
    cartaporte::InstalaCartaPorte();
    // The goods, figure, rail and maritime dialogs of the Carta Porte window.
    cartaporte::InstalaDialogosCartaPorte();
    // The Carta Porte block under the printed invoice and transfer.
    cartaporte::InstalaImpresoCartaPorte();
    // The complement blocks under the printed invoices and notes.
    printing::InstalaImpresoComplementos();
    pacs::InstalarPacs();
    shell::ganchos().CrearVentanaPrincipal = [] { return new shell::MIDNuv; };
    shell::ganchos().VerificarActualizaciones = &ayuda::VerificarActualizaciones;
    registration::InstalaRegistroInicial();
    // Order data of a customer installation, beside the invoice capture.
    extclientes::InstalaInfoCorvalo();
}

} // namespace nuv::app
