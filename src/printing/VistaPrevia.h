#pragma once
// The preview of a document being captured: it is saved under the next folio,
// sealed and laid out on its printed representation, and then all of it is
// undone. Everything runs in one transaction of the connection that is rolled
// back after the layout, so no provisional row, folio or staging change
// survives and no other document (stamped or not) is touched.

#include "platform/db/Db.h"
#include "printing/ImprimirFactura.h"

#include <functional>
#include <memory>

namespace nuv::printing {

// Prints one stored CFDI 4.0 document with the driver of its header table
// ("FACTURAS", "NOTASCRED", "NOTASCARGO", "NOTASDESC", "TRASLADOS", "PAGOS").
ResultadoImpresion ImprimirDocumento40(db::Db& db, const QString& tabla, const ArgumentosImpresion& args,
                                       const QString& rutaRegeneracion, const ServiciosImpresion& servicios);

// The layout of a document saved for its preview, prepared by its driver
// with the preview and stay-open flags and not yet laid out; null with
// *error when the driver refused. `reporteDetallado` is the program-wide
// detailed-printout switch (1: each line's taxes and customs data).
std::shared_ptr<ReporteDocumento> PrepararVistaPrevia40(db::Db& db, const QString& tabla, const QString& serie, qint32 folio,
                                                       const QString& carpetaPrograma, QString* error,
                                                       qint16 reporteDetallado = 0);

struct ResultadoVistaPrevia {
    bool ok = false;
    QString error;
    // Laid out and detached from the database: its viewer can open after
    // the rollback.
    std::shared_ptr<ReporteDocumento> diseno;
};

// Runs `preparar` (save, seal and the print driver with the preview and
// stay-open flags; it returns the prepared layout or null with *error) and
// lays the layout out inside one transaction that is always rolled back.
// Refused when the connection is already inside a transaction, since the
// rollback would undo the caller's work too.
ResultadoVistaPrevia VistaPrevia(db::Db& db, const std::function<std::shared_ptr<ReporteDocumento>(QString* error)>& preparar);

} // namespace nuv::printing
