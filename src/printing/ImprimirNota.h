#pragma once
// The note print driver: a credit note printed on the invoice layout, from
// NOTASCRED and DETNCRED whatever its series is now. Charge and discount
// notes, which the note import stores, print through the same steps from
// their own tables.

#include "platform/db/Db.h"
#include "printing/ImprimirFactura.h"

#include <optional>

namespace nuv::printing {

struct TablasNota {
    QString encabezado; // NOTASCRED, NOTASCARGO, NOTASDESC
    QString detalle;    // DETNCRED, DETNCARGO, DETNDESC
};

// The lines table of a note's header table (NOTASCRED, NOTASCARGO,
// NOTASDESC); none for another table.
std::optional<TablasNota> TablasDeNota(const QString& encabezado);

// The note layouts' table switch: 1 NOTASCRED, 2 NOTASCARGO, 3 NOTASDESC, else 0.
qint16 TablaNota(const QString& encabezado);

namespace impresion {

// Stops a print driver with the message as its error.
[[noreturn]] void fallar(const QString& mensaje);
// Runs the statement; one that fails stops the driver with the database's error.
db::Query consultar(db::Db& db, const QString& sql, const QVariantList& params);

} // namespace impresion

// Heading of a note that is not cancelled, by the issuer's RFC.
QString EncabezadoNota(const QString& rfcEmisor);

// Reads the credit note (serie trimmed for every look-up) and shows it on the
// 4.0 layout ("ArFactura40" from servicios.crearDiseno) or, for an empty
// version, on the 3.3 one ("ArFactura33"). Nothing is shown when a value it
// needs is missing.
ResultadoImpresion ImprimirNotaCredito(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                       const ServiciosImpresion& servicios);

// The same for the note of tablaEncabezado; a 3.3 charge or discount note
// shows on "ArNotas33".
ResultadoImpresion ImprimirNota(db::Db& db, const QString& tablaEncabezado, const ArgumentosImpresion& args,
                                const QString& rutaRegeneracion, const ServiciosImpresion& servicios);

} // namespace nuv::printing
