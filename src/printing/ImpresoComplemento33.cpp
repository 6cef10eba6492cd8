#include "printing/ImpresoComplemento33.h"

#include "printing/Eventos33.h"
#include "printing/INE33.h"
#include "printing/ImpresoComplemento.h"
#include "printing/ValoresFila.h"

#include <stdexcept>

namespace nuv::printing {

using report::Control;
using report::FormatContext;

using valores::texto;

ArFacturaCe33::ArFacturaCe33(db::Db& db) : ArFacturaCe33(db, QStringLiteral("ArFacturaCe33"), false)
{
}

ArFacturaCe33::ArFacturaCe33(db::Db& db, const QString& diseno, bool vistaPrevia) : ArFacturaSPC33(db, diseno, vistaPrevia)
{
}

void ArFacturaCe33::formatoEncabezado(FormatContext& ctx)
{
    ArFacturaSPC33::formatoEncabezado(ctx);
    encabezadoCE33();
}

void ArFacturaCe33::bloqueComplemento()
{
    mercanciasCE33();
}

void ArFacturaCe33::formatoPieReporte(FormatContext& ctx)
{
    ArFacturaSPC33::formatoPieReporte(ctx);
    if (ctx.pageNumber() == paginas)
        mostrarUltimaPagina();
}

bool ArFacturaCe33::esEuro(const QString& moneda) const
{
    const QString m = moneda.trimmed();
    if (m == QLatin1String("EUROS") || m == QLatin1String("E"))
        return true;
    return vistaPrevia() && (m == QLatin1String("Euro") || m == QLatin1String("EURO") || m == QLatin1String("Euros"));
}

ArFacturaCe33Preview::ArFacturaCe33Preview(db::Db& db) : ArFacturaCe33(db, QStringLiteral("ArFacturaCe33Preview"), true)
{
}

ArNotasCe33::ArNotasCe33(db::Db& db, const QString& diseno) : ArNotas33(db, diseno)
{
}

void ArNotasCe33::formatoEncabezado(FormatContext& ctx)
{
    ArNotas33::formatoEncabezado(ctx);
    encabezadoCE33();
}

void ArNotasCe33::formatoDetalle(FormatContext& ctx)
{
    ArNotas33::formatoDetalle(ctx);
    try {
        at(QStringLiteral("Label68")).text = texto(ctx.value(QStringLiteral("DESCRIPRET1")));
    } catch (const std::exception&) {
    }
}

void ArNotasCe33::formatoPie1(FormatContext&)
{
    relacionados();
    mercanciasCE33();
}

ArNotas33INE::ArNotas33INE(db::Db& db, const QString& diseno) : ArNotasCe33(db, diseno)
{
}

void ArNotas33INE::formatoEncabezado(FormatContext& ctx)
{
    ArNotas33::formatoEncabezado(ctx);
    // The report header is laid out once: the block shows the first entity.
    const FilasImpresion f = ConsultaEntidadesINE(m_db, sSerie, lFolio, {});
    if (!f.ok())
        throw std::runtime_error(f.error.toStdString());
    if (!f.filas || f.filas->rowCount() == 0)
        return;
    const std::pair<const char*, const char*> campos[] = {
        {"Field55", "TIPOPROCESO"}, {"Field57", "TIPOCOMITE"}, {"Field45", "CONTABILIDAD"}, {"Field56", "CLAVEENTIDAD"}, {"Field44", "AMBITO"}};
    for (const auto& [control, columna] : campos)
        at(QLatin1String(control)).text = texto(f.filas->value(0, QLatin1String(columna)));
}

void ArNotas33INE::formatoPie1(FormatContext&)
{
    relacionados();
}

std::shared_ptr<ReporteDocumento> CrearImpresoComplemento33(db::Db& db, const QString& nombre)
{
    if (nombre == QLatin1String("ArFacturaCe33"))
        return std::make_shared<ArFacturaCe33>(db);
    if (nombre == QLatin1String("ArFacturaCe33Preview"))
        return std::make_shared<ArFacturaCe33Preview>(db);
    if (nombre == QLatin1String("ArNotasCe33"))
        return std::make_shared<ArNotasCe33>(db);
    if (nombre == QLatin1String("ArNotasCe33Preview"))
        return std::make_shared<ArNotasCe33Preview>(db);
    if (nombre == QLatin1String("ArNotas33INE"))
        return std::make_shared<ArNotas33INE>(db);
    if (nombre == QLatin1String("ArNotas33INEPreview"))
        return std::make_shared<ArNotas33INEPreview>(db);
    return nullptr;
}

namespace {

ResultadoImpresion lanzar(db::Db& db, const QString& tabla, ArgumentosImpresion args, bool vistaPrevia, const QString& rutaRegeneracion,
                          const ServiciosImpresion& servicios)
{
    args.vistaPrevia = vistaPrevia;
    return ImprimirComplemento33(db, tabla, args, rutaRegeneracion, servicios);
}

} // namespace

namespace {

ResultadoImpresion facturaCE(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                             const ServiciosImpresion& servicios, const QString& diseno)
{
    ServiciosImpresion s = servicios;
    s.crearDiseno = [&db](const QString& nombre) { return CrearImpresoComplemento33(db, nombre); };
    return ImprimirFacturaExtrasCE(db, args, rutaRegeneracion, s, diseno);
}

} // namespace

ResultadoImpresion ImprimirFacturaCE(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                     const ServiciosImpresion& servicios)
{
    return facturaCE(db, args, rutaRegeneracion, servicios, QStringLiteral("ArFacturaCe33"));
}

ResultadoImpresion VistaPreviaFacturaCE(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                        const ServiciosImpresion& servicios)
{
    return facturaCE(db, args, rutaRegeneracion, servicios, QStringLiteral("ArFacturaCe33Preview"));
}

ResultadoImpresion ImprimirNotaCE(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                  const ServiciosImpresion& servicios)
{
    return lanzar(db, QStringLiteral("NOTASCRED"), args, false, rutaRegeneracion, servicios);
}

ResultadoImpresion VistaPreviaNotaCE(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                     const ServiciosImpresion& servicios)
{
    return lanzar(db, QStringLiteral("NOTASCRED"), args, true, rutaRegeneracion, servicios);
}

ResultadoImpresion ImprimirNotaINE(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                   const ServiciosImpresion& servicios)
{
    return lanzar(db, QStringLiteral("NOTASCRED"), args, false, rutaRegeneracion, servicios);
}

ResultadoImpresion VistaPreviaNotaINE(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                      const ServiciosImpresion& servicios)
{
    return lanzar(db, QStringLiteral("NOTASCRED"), args, true, rutaRegeneracion, servicios);
}

} // namespace nuv::printing
