#include "printing/variants/NotaCorvalo.h"

#include <stdexcept>

namespace nuv::printing {

void FranjaPedidoCorvalo(report::Report& r, db::Db& db, const QString& serie, qint32 folio)
{
    const char* const campos[] = {"txtClienteCorvalo", "txtSolicitadoPor", "txtOrdenDeCompra", "txtCondiciones", "txtVencimiento"};
    for (const char* c : campos)
        r.at(QLatin1String(c)).text.clear();
    if (!db.tableExists(QStringLiteral("INFO_CORVALO")))
        return;
    db::Query q = db.query(QStringLiteral("SELECT CLIENTE, SOLICITADOPOR, ORDENDECOMPRA, CONDICIONES, VENCIMIENTO FROM INFO_CORVALO "
                                          "WHERE SERIE = ? AND FOLIO = ?"),
                           {serie, folio});
    if (!q.ok())
        throw std::runtime_error(q.error().toStdString());
    if (!q.next())
        return;
    for (int i = 0; i < 4; ++i)
        r.at(QLatin1String(campos[i])).text = q.value(i).toString();
    const QVariant vence = q.value(4);
    const QDateTime fecha = vence.toDateTime();
    r.at(QLatin1String(campos[4])).text = fecha.isValid() ? fecha.toString(QStringLiteral("dd/MM/yyyy")) : vence.toString();
}

ArNotas33Corvalo::ArNotas33Corvalo(db::Db& db) : VarianteCorvalo(db, QStringLiteral("ArNotas33Corvalo"))
{
}

ArNotas33CorvaloPreview::ArNotas33CorvaloPreview(db::Db& db) : VarianteCorvalo(db, QStringLiteral("ArNotas33CorvaloPreview"))
{
}

} // namespace nuv::printing
