#include "invoicing/Totales.h"

#include "platform/db/Db.h"
#include "shell/common/AmountInWords.h"

namespace nuv::invoicing {

std::optional<int> DecimalesCatalogoMoneda(db::Db &db, const QString &claveMoneda)
{
    db::Query q = db.query(QStringLiteral("SELECT C_MONEDA, DECIMALES FROM CAT_MONEDA WHERE C_MONEDA=?"), {claveMoneda});
    if (!q.next())
        return std::nullopt;
    const QVariant v = q.value(QStringLiteral("DECIMALES"));
    bool ok = false;
    const int n = v.isNull() ? -1 : v.toInt(&ok);
    return ok && n >= 0 && n <= 6 ? n : 2;
}

int DecimalesMoneda(db::Db &db, const QString &claveMoneda)
{
    return DecimalesCatalogoMoneda(db, claveMoneda.trimmed().toUpper()).value_or(2);
}

void ActualizaImporteLetra(DocumentoCaptura &d)
{
    if (d.total > Decimal::fromParts(99999999999, 2)) {
        d.importeLetra.clear();
        return;
    }
    // Pesos, dollars and euros have their words; any other currency (XXX
    // included) gets none rather than keeping the words of an earlier total.
    const QString palabra = shell::PalabraMoneda(Clave(d.moneda));
    if (palabra.isEmpty()) {
        d.importeLetra.clear();
        return;
    }
    d.importeLetra = shell::ImporteConLetra(d.total, palabra);
}

void CalculaTotalesDocumento(DocumentoCaptura &d, int decimales)
{
    Decimal importes, descuentos, impuesto;
    const Decimal centesimo = Decimal::fromString(QStringLiteral("0.01"));
    for (const auto &p : d.partidas) {
        importes += p.importe;
        descuentos += p.descuento;
        if (d.impuestoPartida)
            impuesto += p.impuesto;
        else
            impuesto = d.porcentajeIva * centesimo * (importes - descuentos);
    }
    d.impuesto = impuesto;
    d.subtotal = importes.round(decimales);
    d.descuento = descuentos.round(decimales);
    d.total = d.subtotal - d.descuento + d.impuesto - d.retencionIsr - d.retencionIva - d.otrasRetenciones + d.ieps;
    ActualizaImporteLetra(d);
}

bool CalculaTotalesImpuestos(db::Db &db, DocumentoCaptura &d, const QString &usuario, int decimales, QString *error)
{
    // Withheld taxes summed per tax, transferred ones per tax, factor and
    // rate, each sum rounded to the currency's decimals: both sides read by
    // one statement, so from one snapshot of the staged taxes.
    static const QString sql = [] {
        const QString desde = QStringLiteral("FROM TEMP_IMPUESTOS A INNER JOIN CAT_IMPUESTO B ON A.IMPUESTO=B.DESCRIPCION "
                                             "WHERE RETENCIONOTRASLADO=? AND FOLIO_TEMP=? AND QUIEN=? ");
        return QStringLiteral("SELECT 0 AS LADO, SUM(IMPORTE) TOTAL ") + desde +
               QStringLiteral("GROUP BY RETENCIONOTRASLADO, C_IMPUESTO UNION ALL SELECT 1 AS LADO, SUM(IMPORTE) TOTAL ") +
               desde + QStringLiteral("GROUP BY RETENCIONOTRASLADO, C_IMPUESTO, TIPOFACTOR, TASAOCUOTA");
    }();
    db::Query q = db.query(sql, {QStringLiteral("Retencion"), d.folioTempImpuestos, usuario, QStringLiteral("Traslado"),
                                 d.folioTempImpuestos, usuario});
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return false;
    }
    Decimal retenidos, traslados;
    while (q.next())
        (q.integer(QStringLiteral("LADO")) == 0 ? retenidos : traslados) +=
            Decimal::fromVariant(q.value(QStringLiteral("TOTAL"))).round(decimales);
    d.totalTraslados = traslados;
    d.totalRetenidos = retenidos;
    d.total = (d.subtotal - d.descuento + traslados - retenidos).round(decimales);
    ActualizaImporteLetra(d);
    return true;
}

} // namespace nuv::invoicing
