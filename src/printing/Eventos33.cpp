#include "printing/Eventos33.h"
#include "printing/Factura33.h"
#include "printing/INE33.h"
#include "printing/Vehiculo33.h"

#include "printing/Nota33.h"
#include "printing/Pago33.h"
#include "printing/Traslado33.h"
#include "stamping/TextoQR.h"

#include <stdexcept>

namespace nuv::printing {

void CompletarLugarExpedicion(report::Report& r, db::Db& db, bool soloCiudad)
{
    report::Control& expedido = r.at(QStringLiteral("txtExpedidoEn"));
    db::Query q = db.query(QStringLiteral("SELECT CIUDAD, ESTADO FROM SUCURSALES WHERE CP = ?"), {expedido.text.trimmed()});
    if (!q.ok())
        throw std::runtime_error(q.error().toStdString());
    if (!q.next())
        return;
    const QString ciudad = q.text(QStringLiteral("CIUDAD")) + QStringLiteral(", ") + q.text(QStringLiteral("ESTADO"));
    expedido.text = soloCiudad ? ciudad : expedido.text + QStringLiteral(" - ") + ciudad;
}

void CompletarQR(report::Report& r, db::Db& db, const report::FormatContext& ctx)
{
    report::Control& imagen = r.at(QStringLiteral("imgCBB"));
    const QString uuid = ctx.value(QStringLiteral("UUID")).toString().trimmed();
    if (!imagen.picture.isEmpty() || uuid.isEmpty())
        return;
    db::Query q = db.query(QStringLiteral("SELECT RFC FROM VARSIS"));
    if (!q.ok())
        throw std::runtime_error(q.error().toStdString());
    stamping::DatosQR d;
    d.base = stamping::DireccionVerificacionQR();
    d.uuid = uuid;
    d.rfcEmisor = q.next() ? q.text(QStringLiteral("RFC")) : QString();
    d.rfcReceptor = ctx.value(QStringLiteral("RFC")).toString();
    bool ok = false;
    const text::Decimal total = text::Decimal::fromVariant(ctx.value(QStringLiteral("TOTAL")), &ok);
    if (ok)
        d.total = total;
    d.sello = ctx.value(QStringLiteral("SELLO")).toString();
    imagen.picture = stamping::ImagenQR(stamping::TextoQRCfdi(d));
}

ArEventos33::ArEventos33(db::Db& db, const QString& diseno) : ArFactura40(db, diseno)
{
}

void ArEventos33::formatoEncabezado(report::FormatContext&)
{
    CompletarLugarExpedicion(*this, m_db);
}

std::shared_ptr<ReporteDocumento> CrearDiseno33(db::Db& db, const QString& nombre)
{
    if (nombre == QLatin1String("ArFactura33"))
        return std::make_shared<ArFactura33>(db);
    if (nombre == QLatin1String("ArFactura33INE"))
        return std::make_shared<ArFactura33INE>(db);
    if (nombre == QLatin1String("ArFactura33VU"))
        return std::make_shared<ArFactura33VU>(db);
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
    return nullptr;
}

} // namespace nuv::printing
