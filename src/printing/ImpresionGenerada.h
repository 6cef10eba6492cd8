#pragma once
// The print step of Generate: a document just generated (stamped or not)
// printed on the layout of its table and complement, its PDF written into
// the series' output folder as <RUTA><serie><folio>.PDF. Nothing is shown.
// A failure here is the printout's alone: the stamp and the files already
// stored stay as they are and the PDF can be printed again later.

#include "platform/db/Db.h"
#include "printing/ImprimirFactura.h"

namespace nuv::printing {

struct OpcionesImpresionGenerada {
    QString carpetaPrograma;  // holds the program's image folder (logos)
    qint16 incluirAddenda = 0; // invoices and transfers: "Incluir Addenda en PDF"
    qint16 desglose = 1;
    // The program-wide detailed-printout switch: 1 prints each line's taxes
    // and customs data on the layouts that read it.
    qint16 reporteDetallado = 0;
};

struct ResultadoImpresionGenerada {
    bool ok = false;
    QString error;
    QString rutaPdf; // the file written
    // The layout ran and only its PDF could not be written; otherwise the
    // driver or the layout failed.
    bool pdfNoEscrito = false;
};

// `tabla` is the header table of the document ("FACTURAS", "NOTASCRED",
// "TRASLADOS", "PAGOS", ...).
ResultadoImpresionGenerada ImprimirGenerado40(db::Db& db, const QString& tabla, const QString& serie, qint32 folio,
                                              const OpcionesImpresionGenerada& opciones);

// What the window tells when the PDF of a generated document could not be
// written: the document (and its stamp, when it has one) stays stored.
QString AvisoImpresionFallida(const QString& documento, bool timbrado, const QString& error);

} // namespace nuv::printing
