#pragma once
// What the CFDI 3.3 printouts share: the place of issue completed with the
// branch's city and state, and the factory of the 3.3 layouts by name.
// Totals and stamp live in footer bands the engine prints once, after the
// last line, so no rule depends on an estimated page count.
//
// A preview never deletes rows itself: it runs inside the rolled-back
// transaction of VistaPrevia, so a stored document that shares the previewed
// serie and folio is never touched.

#include "printing/Factura40.h"

#include <memory>

namespace nuv::printing {

// txtExpedidoEn holds the postal code of the place of issue; the branch at
// that postal code (the row's own branch first when several share it) adds
// " - ", its city, ", " and its state, or with soloCiudad its city and state
// replace the code. No branch there leaves the text as it is. A failing
// query throws.
void CompletarLugarExpedicion(report::Report& r, db::Db& db, const report::FormatContext& ctx, bool soloCiudad = false);

// Base of the 3.3 layouts: the invoice's hooks and helpers, a report header
// that only completes the place of issue (the 3.3 rows already carry their
// catalogue texts).

class ArEventos33 : public ArFactura40 {
public:
    ArEventos33(db::Db& db, const QString& diseno);

protected:
    void formatoEncabezado(report::FormatContext& ctx) override;
    // Only the column titles' rule: no 3.3 rule depends on a page estimate.
    void formatoPiePagina(report::FormatContext&) override { sinTitulosTrasLineas(); }
};

// The 3.3 layouts by name on this connection ("ArFactura33", "ArFactura33INE",
// "ArFactura33VU", "ArFactura33Preview", "ArTraslado33", "ArNotas33",
// "ArNotas33Preview", "ArPago33", "ArPago33Preview"); null for another name.
std::shared_ptr<ReporteDocumento> CrearDiseno33(db::Db& db, const QString& nombre);

} // namespace nuv::printing
