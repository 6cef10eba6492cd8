/*
 * Completes the place of issue on the 3.3 printouts from the SUCURSALES table and turns a layout
 * name into a report object. The header hook of the base layout calls the completion with its
 * default, so the postal code stays in front of the city. The factory compares the name with the
 * layouts it builds itself and passes a name it does not know to two further factories.
 */
#include "printing/Eventos33.h"

#include "platform/text/Trim.h"
#include "printing/Factura33.h"
#include "printing/FacturaComplemento33.h"
#include "printing/ImpresoComplemento33.h"
#include "printing/INE33.h"
#include "printing/Vehiculo33.h"

#include "printing/Nota33.h"
#include "printing/Pago33.h"
#include "printing/Traslado33.h"

#include <stdexcept>

namespace nuv::printing {

void CompletarLugarExpedicion(report::Report& r, db::Db& db, const report::FormatContext& ctx, bool soloCiudad)
{
    report::Control& expedido = r.at(QStringLiteral("txtExpedidoEn"));
    // The branch at the postal code of the place of issue; of several
    // branches at one postal code, the document's own comes first.
    const QString cp = text::vbTrim(expedido.text);
    const QVariant sucursal = ctx.value(QStringLiteral("SUCURSAL"));
    // Only the first row is read, so the ORDER BY makes the choice: the branch equal to SUCURSAL
    // sorts as 0, the others as 1, and ties go by branch code.
    db::Query q = db.query(QStringLiteral("SELECT CIUDAD, ESTADO FROM SUCURSALES WHERE CP = ? "
                                          "ORDER BY CASE WHEN SUCURSAL = ? THEN 0 ELSE 1 END, SUCURSAL"),
                           {cp, sucursal.isValid() && !sucursal.isNull() ? sucursal.toString() : QString()});
    if (!q.ok())
        throw std::runtime_error(q.error().toStdString());
    if (!q.next())
        return;
    const QString ciudad = q.text(QStringLiteral("CIUDAD")) + QStringLiteral(", ") + q.text(QStringLiteral("ESTADO"));
    // Code 64000 with a branch in Monterrey, Nuevo León gives "64000 - Monterrey, Nuevo León", or
    // only the part after the dash with soloCiudad. The text changes in place, so a second call
    // would look up the completed text instead of the code.
    expedido.text = soloCiudad ? ciudad : expedido.text + QStringLiteral(" - ") + ciudad;
}

ArEventos33::ArEventos33(db::Db& db, const QString& diseno) : ArFactura40(db, diseno)
{
}

void ArEventos33::formatoEncabezado(report::FormatContext& ctx)
{
    CompletarLugarExpedicion(*this, m_db, ctx);
}

std::shared_ptr<ReporteDocumento> CrearDiseno33(db::Db& db, const QString& nombre)
{
    if (nombre == QLatin1String("ArFactura33"))
        return std::make_shared<ArFactura33>(db);
    if (nombre == QLatin1String("ArFactura33INE"))
        return std::make_shared<ArFactura33INE>(db);
    if (nombre == QLatin1String("ArFactura33VU"))
        return std::make_shared<ArFactura33VU>(db);
    if (nombre == QLatin1String("ArFactura33VUPreview"))
        return std::make_shared<ArFactura33VUPreview>(db);
    if (nombre == QLatin1String("ArFactura33Preview"))
        return std::make_shared<ArFactura33Preview>(db);
    if (nombre == QLatin1String("ArTraslado33"))
        return std::make_shared<ArTraslado33>(db);
    if (nombre == QLatin1String("ArNotas33"))
        return std::make_shared<ArNotas33>(db);
    if (nombre == QLatin1String("ArNotas33Preview"))
        return std::make_shared<ArNotas33Preview>(db);
    if (nombre == QLatin1String("ArPago33"))
        return std::make_shared<ArPago33>(db);
    if (nombre == QLatin1String("ArPago33Preview"))
        return std::make_shared<ArPago33Preview>(db);
    // The invoice complements are asked before the other printed ones; the answer of the last
    // factory, null included, goes to the caller unchanged.
    if (std::shared_ptr<ReporteDocumento> d = CrearFacturaComplemento33(db, nombre))
        return d;
    return CrearImpresoComplemento33(db, nombre);
}

} // namespace nuv::printing
