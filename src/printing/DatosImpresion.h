#pragma once
// Reads from the company database what the invoice driver needs of one
// stored invoice: header, issuer, branch, output folder and the flags of its
// related rows; LeerImpresionFactura adds the document rows of the layout
// the version chooses.

#include "platform/db/Db.h"
#include "printing/ImprimirFactura.h"

namespace nuv::printing {

// The serie is trimmed for every look-up; values reach the database only as
// bound parameters. A missing row or value that the driver needs is left as
// an empty optional, and a failed query fills errorLectura, so that the
// driver stops with its message before showing anything.
DatosImpresionFactura LeerDatosImpresionFactura(db::Db& db, const QString& serie, qint32 folio,
                                                const QString& rutaRegeneracion);

// The same with the document rows of the layout the version chooses: the
// CFDI 4.0 rows for any version text, the 3.3 rows for an empty one. A failed
// statement fills errorLectura.
DatosImpresionFactura LeerImpresionFactura(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion);

} // namespace nuv::printing
