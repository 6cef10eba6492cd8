#pragma once
// The note print driver: a credit, charge or discount note printed on the
// invoice layout. The note's tables follow its series' document type, so a
// charge or discount note never prints the credit note that happens to have
// the same serie and folio.

#include "platform/db/Db.h"
#include "printing/ImprimirFactura.h"

#include <optional>

namespace nuv::printing {

struct TablasNota {
    QString encabezado; // NOTASCRED, NOTASCARGO, NOTASDESC
    QString detalle;    // DETNCRED, DETNCARGO, DETNDESC
};

// By CLAFIEL.TIPO_DOCUMENTO ("NotasCred", "NotasCargo", "NotasDesc"),
// compared exactly; none for another type.
std::optional<TablasNota> TablasPorTipoNota(const QString& tipoDocumento);

// The note layouts' table switch: 1 NOTASCRED, 2 NOTASCARGO, 3 NOTASDESC, else 0.
qint16 TablaNota(const QString& encabezado);

// Heading of a note that is not cancelled, by the issuer's RFC.
QString EncabezadoNota(const QString& rfcEmisor);

// Reads the note (serie trimmed for every look-up) and shows it on the 4.0
// layout ("ArFactura40" from servicios.crearDiseno) or, for an empty version,
// on the 3.3 one ("ArFactura33"; "ArNotas33" for a charge or discount note). Nothing is shown when a value it needs is missing.
ResultadoImpresion ImprimirNotaCredito(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                       const ServiciosImpresion& servicios);

} // namespace nuv::printing
