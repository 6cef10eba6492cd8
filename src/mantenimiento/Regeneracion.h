#pragma once
// Regeneration of the files of stored documents: the XML file, the PDF and
// the verification QR image of a range of folios of one serie. Each
// document keeps the version it was stored under: a CFDI 3.3 document is
// written by the 3.3 writer, a CFDI 4.0 one by the 4.0 writers, always from
// what is stored (the stamped XML where there is one). Nothing is sealed or
// stamped again and no stamp is removed; a document that fails is listed
// and the run goes on with the next.

#include "mantenimiento/SelloTimbre.h"
#include "printing/ImprimirFactura.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::mantenimiento {

enum AccionRegeneracion : unsigned {
    RegenerarXmlYPdf = 1, // "Genera XML y PDF"
    RegenerarPdf = 2,     // "Genera PDF"
    RegenerarXml = 4,     // "Genera XML"
    RegenerarQr = 8,      // "Genera QR"
};

struct SolicitudRegeneracion {
    QString sucursal;
    QString tipoDocumento; // CLAFIEL.TIPO_DOCUMENTO of the serie
    QString serie;
    qint32 folioInicial = 0;
    qint32 folioFinal = 0;
    unsigned acciones = 0;
    // Folder for the files; empty: each serie's output folder.
    QString carpeta;
    // Folder holding the program's image folder (logos of the PDFs).
    QString carpetaPrograma;
    // Documents rendered at once, each worker on its own connection; 0: one
    // per core.
    int hilos = 1;
    // Files made durable together, once per this many documents.
    int lote = 200;
    // A payment receipt's layout that "Genera XML y PDF" leaves open, once it
    // ran (on the run's thread): the window opens its viewer. Without it the
    // layout is only counted.
    std::function<void(const std::shared_ptr<printing::ReporteDocumento> &)> abrir;
};

// The first failed check of a request: its message and the control it
// names ("cmbSucursal", "cmbTipoDocumento", "TDBNFolioInicial",
// "TDBNFolioFinal"); nothing when the run may start.
struct FalloValidacion {
    QString mensaje;
    QString campo;
};
std::optional<FalloValidacion> ValidarRegeneracion(const SolicitudRegeneracion &s);

struct FalloDocumento {
    QString serie;
    qint32 folio = 0;
    QString motivo;
};

struct ResultadoRegeneracion {
    int documentos = 0; // listed in the range
    int xml = 0, pdf = 0, qr = 0;
    int abiertos = 0;             // payment layouts left open
    QList<FalloDocumento> fallos; // in folio order
    bool cancelado = false;
    QString error; // the run could not start or list the range
    bool ok() const { return error.isEmpty(); }
};

// Progress: documents done of the total; false stops the run after the
// documents being worked on.
using AvanceRegeneracion = std::function<bool(int hechos, int total)>;

// The documents of the range for the XML and PDF actions: those of the
// serie's header table that have their electronic data, at least one line,
// their branch and, for a payment receipt, its payment row; in folio order.
QList<DocumentoRegenerable> DocumentosDelRango(db::Db &db, const QString &serie, qint32 folioInicial, qint32 folioFinal,
                                               QString *error = nullptr);

// The documents of the range for the QR action: every electronic-data row
// of the serie in the range, with its stored stamp text.
struct DocumentoQR {
    DocumentoRegenerable documento;
    QString timbrado;
};
QList<DocumentoQR> DocumentosQRDelRango(db::Db &db, const QString &serie, qint32 folioInicial, qint32 folioFinal,
                                        QString *error = nullptr);

// What a regenerated PDF shows: the tax per line, the VAT breakdown for
// generic taxpayers and the addenda section (0 or 1, as the print driver
// takes them).
struct OpcionesPdf {
    qint16 impuestoPartida = 0;
    qint16 desglose = 1;
    qint16 addenda = 0;
    // The printouts' addenda text (ServiciosImpresion::textoAddenda).
    QString textoAddenda;
    // "Genera XML y PDF" of the bulk window: a payment receipt's layout runs
    // without the breakdown and stays open (handed to abrirPago) instead of
    // being exported.
    bool pagoAbierto = false;
    std::function<void(const std::shared_ptr<printing::ReporteDocumento> &)> abrirPago;
};

struct HechoDocumento {
    int xml = 0, pdf = 0, qr = 0, abiertos = 0;
    QStringList fallos; // the reason of each action that failed
};

// One document's actions, in the order XML, QR image (only when asked
// for), PDF.
// Runs a print driver so that its layout writes the PDF and closes (a bulk
// run opens no viewer); empty when the PDF was written, else why not.
QString ExportarPdf(printing::ServiciosImpresion servicios,
                   const std::function<printing::ResultadoImpresion(const printing::ServiciosImpresion &)> &imprimir);

HechoDocumento RegenerarDocumento(db::Db &db, const DocumentoRegenerable &d, unsigned acciones, const QString &carpeta,
                                  const QString &carpetaPrograma, const OpcionesPdf &pdf = {});

ResultadoRegeneracion Regenerar(db::Db &db, const SolicitudRegeneracion &s, const AvanceRegeneracion &avance = {});

// The branches, in order; and the non-empty series of a branch's columns
// (names from the windows' fixed lists), each once, in column order; or, with
// comoEstan, every non-empty column as stored, so a serie of two columns is
// listed twice.
QStringList Sucursales(db::Db &db);
QStringList SeriesDeSucursal(db::Db &db, const QString &sucursal, const QStringList &columnas, bool comoEstan = false);

// Runs the work on a thread of its own with its own connection to the same
// database, keeping the caller's events flowing until it ends (a window
// stays painted and its progress bar moves). False with *error when the
// connection could not be opened.
bool EnSegundoPlano(db::Db &db, const std::function<void(db::Db &)> &trabajo, QString *error = nullptr);

} // namespace nuv::mantenimiento
