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

// The same for a document of another header and line table with the invoice's
// columns (TRASLADOS/DETTRASLADOS); the names come from the drivers' lists.
DatosImpresionFactura LeerDatosImpresionDocumento(db::Db& db, const QString& serie, qint32 folio,
                                                  const QString& rutaRegeneracion, const QString& tabla,
                                                  const QString& detalle);

// The issuer (first VARSIS row); none without a row. A failing query throws
// std::runtime_error.
std::optional<EmisorImpresion> LeerEmisorImpresion(db::Db& db);

// Branch '1', where the foreign-trade printouts are issued whatever the
// document's branch; none without it. A failing query throws
// std::runtime_error.
std::optional<SucursalImpresion> LeerSucursalUno(db::Db& db);

// The same with the document rows of the layout the version chooses: the
// CFDI 4.0 rows for any version text, the 3.3 rows for an empty one. A failed
// statement fills errorLectura.
DatosImpresionFactura LeerImpresionFactura(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion);

// The transfer's data and its rows (TRASLADOS/DETTRASLADOS): the 3.3 rows for
// an empty version, else the CFDI 4.0 ones.
DatosImpresionFactura LeerImpresionTraslado(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion);

// The payment receipt's data, its print rows and the number of documents it
// pays: for an empty version one row per payment (3.3), else one row with its
// first payment; no rows when the receipt is not stamped or has no payment.
// A receipt kept with the invoices (FACTURAS, complement "CRPagos") is read
// with enFacturas.
DatosImpresionFactura LeerImpresionPago(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                        bool enFacturas = false);

} // namespace nuv::printing
