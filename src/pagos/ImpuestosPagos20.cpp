/*
 * Carries taxes from an invoice up to the totals of a payment receipt, in steps joined by database
 * tables and not by memory. An invoice's taxes are grouped, cut to the share being paid and staged
 * under the temporary folio, user, payment and document. Once a payment's documents are stored,
 * their taxes are converted to the payment's currency, added up and written as the payment's own
 * rows. The receipt's totals are then read from those rows and turned into pesos, so
 * GuardarImpuestosP has to run before TotalesGuardados. TotalesEscalonados takes the same two
 * calculations over the staged rows, without writing.
 */
#include "pagos/ImpuestosPagos20.h"

#include <cmath>

#include "platform/db/Db.h"
#include "platform/text/Trim.h"

#include <map>
#include <tuple>

namespace nuv::pagos {

namespace {

using text::Rounding;

// Enough decimals that a sum of quotients rounds as the exact sum would.
constexpr int kDecimalesCociente = 18;

// Text form of a rate for use in map keys: 0.16 and 0.160000 fall in one group, and a missing rate
// gets a key apart from that of a zero rate.
QString tasaClave(const std::optional<Decimal> &t)
{
    return t ? t->toString(6) : QString();
}

// The SAT key of a tax written by key or by description ("IVA", "002", "2").
QString claveImpuesto(db::Db &db, const QString &valor, QHash<QString, QString> &cache)
{
    const QString v = text::vbTrim(valor);
    // The cache is keyed by the text as written, so "2" and "002" are looked up once each and give
    // the same key.
    if (const auto it = cache.constFind(v); it != cache.constEnd())
        return *it;
    // A short value that starts with a digit is padded to three places ("2" becomes "002") before
    // it is compared with the key; descriptions are compared in capitals. MIN returns a single row
    // even when several match, and null when none does.
    const QVariant k = db.scalar(
        QStringLiteral("SELECT MIN(C_IMPUESTO) FROM CAT_IMPUESTO WHERE C_IMPUESTO = ? OR UPPER(DESCRIPCION) = ?"),
        {v.size() < 3 && !v.isEmpty() && v.front().isDigit() ? v.rightJustified(3, u'0') : v, v.toUpper()});
    // A tax the catalogue lacks keeps its trimmed text, so its amounts are still grouped under
    // that text and not lost.
    const QString clave = k.isNull() ? v : text::vbTrim(k.toString());
    cache.insert(v, clave);
    return clave;
}

// The catalogue key of an invoice's tax, found by key or description as
// the catalogue holds them; nullopt when the catalogue has neither.
std::optional<QString> claveEnCatalogo(db::Db &db, const QString &valor, QHash<QString, std::optional<QString>> &cache)
{
    const QString v = text::vbTrim(valor);
    if (const auto it = cache.constFind(v); it != cache.constEnd())
        return *it;
    // There is no padding here, unlike claveImpuesto: "2" matches only if the catalogue holds it
    // that way.
    const QVariant k = db.scalar(
        QStringLiteral("SELECT MIN(C_IMPUESTO) FROM CAT_IMPUESTO WHERE UPPER(C_IMPUESTO) = ? OR UPPER(DESCRIPCION) = ?"),
        {v.toUpper(), v.toUpper()});
    const std::optional<QString> clave = k.isNull() ? std::nullopt : std::optional<QString>(text::vbTrim(k.toString()));
    // Misses are cached too, so an unknown tax repeated over many invoice lines costs one query.
    cache.insert(v, clave);
    return clave;
}

// Keeps a null column apart from a zero: an exempt tax has no rate at all, while a rate of 0 is a
// rate with its own totals.
std::optional<Decimal> opcional(const db::Query &q, const QString &columna)
{
    if (q.isNull(columna))
        return std::nullopt;
    return Decimal::fromVariant(q.value(columna));
}

// The related documents of one payment with their taxes, in line order.
std::optional<QList<DoctoImpuestos>> leerDoctos(db::Db &db, const QString &sql, const QVariantList &params,
                                                QString *error)
{
    // The query must give one row per tax, sorted by PARTIDA, with the tax columns null for a
    // document that has none. Both callers meet this with a LEFT JOIN and an ORDER BY.
    db::Query q = db.query(sql, params);
    if (!q.ok()) {
        *error = q.error();
        return std::nullopt;
    }
    QList<DoctoImpuestos> out;
    qint64 partida = -1;
    QHash<QString, QString> cache;
    QList<std::pair<int, FilaImpuestoDR>> pendientes; // (document index, row): keys looked up after the read
    while (q.next()) {
        const qint64 p = q.integer(QStringLiteral("PARTIDA"));
        // A change of PARTIDA opens the next document, so unsorted rows would split one document
        // in two. The isEmpty test opens the first one whatever its number is.
        if (out.isEmpty() || p != partida) {
            partida = p;
            DoctoImpuestos d;
            d.equivalencia = opcional(q, QStringLiteral("EQUIVALENCIA_DR"));
            d.objetoImpDR = text::vbTrim(q.text(QStringLiteral("OBJETO_IMP_DR")));
            out.append(d);
        }
        // The document has no taxes; it is already in the list and simply keeps an empty tax list.
        if (q.isNull(QStringLiteral("TIPO_IMPUESTO")))
            continue;
        FilaImpuestoDR f;
        f.tipo = text::vbTrim(q.text(QStringLiteral("TIPO_IMPUESTO")));
        f.impuesto = q.text(QStringLiteral("IMPUESTO"));
        f.tipoFactor = text::vbTrim(q.text(QStringLiteral("TIPO_FACTOR")));
        f.tasaOCuota = opcional(q, QStringLiteral("TASA_OCUOTA"));
        f.base = Decimal::fromVariant(q.value(QStringLiteral("BASE")));
        f.importe = opcional(q, QStringLiteral("IMPORTE"));
        // A rate or amount stored with an exempt tax is dropped, so that exempt rows of the same
        // tax share one group in CalcularImpuestosP.
        if (f.tipoFactor == u"Exento") {
            f.tasaOCuota.reset();
            f.importe.reset();
        }
        pendientes.append({int(out.size() - 1), f});
    }
    // Lets go of the finished read before claveImpuesto runs its own queries on the same
    // connection.
    q = db::Query();
    // The stored indexes still hold, because no document is added to the list after the read.
    for (auto &[i, f] : pendientes) {
        f.impuesto = claveImpuesto(db, f.impuesto, cache);
        out[i].impuestos.append(f);
    }
    return out;
}

} // namespace

// The part of a tax base that a payment covers, in proportion to the document's total: for a total
// of 1160 and a base of 1000, paying 290 gives 1000 * 290 / 1160 = 250.
Decimal BaseProporcional(const Decimal &base, const Decimal &pagado, const Decimal &referencia)
{
    // With no total there is no proportion to take, so the base comes back whole.
    // ResumenImpuestosDocumento rejects such totals before it gets here.
    if (referencia.isZero())
        return base;
    // Multiplying first leaves the division as the only step that rounds, to six decimals.
    return (base * pagado).divide(referencia, 6);
}

// Adds the taxes of a payment's documents into the payment's own, in its currency. *out is written
// only after the whole list has passed, so a failure leaves it as it was. The maps also fix the
// order of the result: by tax key, then for transfers by factor and rate.
bool CalcularImpuestosP(const QList<DoctoImpuestos> &doctos, ImpuestosP20 *out, QString *error)
{
    struct Suma {
        Decimal base, importe;
        FilaImpuestoDR muestra;
    };
    // Withholdings are grouped by tax alone, as their result has no factor or rate: two ISR
    // withholdings at different rates become one amount.
    std::map<QString, Suma> retenciones;
    std::map<std::tuple<QString, QString, QString>, Suma> traslados;
    for (const DoctoImpuestos &d : doctos) {
        // Documents that add no tax are skipped before the equivalence is checked, so a missing
        // one is an error only where it is needed.
        if (d.objetoImpDR != u"02" || d.impuestos.isEmpty())
            continue;
        if (!d.equivalencia || *d.equivalencia <= Decimal(0)) {
            *error = QStringLiteral("Falta la equivalencia (EquivalenciaDR) de un documento relacionado con impuestos.");
            return false;
        }
        for (const FilaImpuestoDR &f : d.impuestos) {
            // The equivalence is units of the document's currency per unit of the payment's, hence
            // the division: a base of 2000 at 20 is 100. Rounding waits for the sum: three
            // documents of 10 at an equivalence of 3 add up to 10.000000, while quotients cut to
            // six decimals would give 9.999999.
            const Decimal base = f.base.divide(*d.equivalencia, kDecimalesCociente);
            const Decimal importe = f.importe.value_or(Decimal(0)).divide(*d.equivalencia, kDecimalesCociente);
            // Whatever is not marked as a withholding counts as a transfer.
            Suma &s = f.tipo == kRetencion ? retenciones[f.impuesto]
                                           : traslados[{f.impuesto, f.tipoFactor, tasaClave(f.tasaOCuota)}];
            s.base += base;
            s.importe += importe;
            // The last row stands for its group. For a transfer, the tax, the factor and the rate
            // to six decimals are the same throughout the group, so it does not matter which row
            // stays.
            s.muestra = f;
        }
    }
    *out = {};
    // The only rounding of the summed amounts, half to even at six decimals: 0.0000125 becomes
    // 0.000012.
    for (const auto &[k, s] : retenciones)
        out->retenciones.append({k, s.importe.roundBankers(6)});
    for (const auto &[k, s] : traslados) {
        TrasladoP20 t;
        t.base = s.base.roundBankers(6);
        t.impuesto = s.muestra.impuesto;
        t.tipoFactor = s.muestra.tipoFactor;
        // An exempt transfer reports its base alone, with rate and amount unset; for the other
        // factors a missing rate becomes zero.
        if (s.muestra.tipoFactor != u"Exento") {
            t.tasaOCuota = s.muestra.tasaOCuota.value_or(Decimal(0));
            t.importe = s.importe.roundBankers(6);
        }
        out->traslados.append(t);
    }
    return true;
}

// Adds the payments up in pesos, keeping the sums unrounded until the end. A payment of 100 at a
// rate of 18.5 adds 1850 to the total, and its bases and taxes are multiplied by the same rate.
TotalesPagos20 CalcularTotalesPagos(const QList<PagoParaTotales> &pagos)
{
    Decimal retIva, retIsr, retIeps, b16, i16, b8, i8, b0, i0, bEx, monto;
    for (const PagoParaTotales &p : pagos) {
        // A payment in pesos counts at 1 whatever rate it carries.
        const Decimal r = p.monedaP == u"MXN" ? Decimal(1) : p.tipoCambioP;
        monto += p.monto * r;
        for (const RetencionP20 &x : p.impuestos.retenciones) {
            if (x.impuesto == u"001")
                retIsr += x.importe * r;
            else if (x.impuesto == u"002")
                retIva += x.importe * r;
            else if (x.impuesto == u"003")
                retIeps += x.importe * r;
        }
        for (const TrasladoP20 &t : p.impuestos.traslados) {
            // Among the transfers only IVA has totals of its own; another transferred tax shows
            // only within the payment's amount.
            if (t.impuesto != u"002")
                continue;
            if (t.tipoFactor == u"Exento") {
                bEx += t.base * r;
                continue;
            }
            // The totals by rate are for IVA expressed as a rate, so another factor, or a row
            // without a rate, adds nothing to them.
            if (t.tipoFactor != u"Tasa" || !t.tasaOCuota)
                continue;
            const Decimal imp = t.importe.value_or(Decimal(0)) * r;
            // Compared as decimals built from text, since 0.16 and 0.08 have no exact binary form.
            // A rate other than 0.16, 0.08 or 0 enters none of the IVA totals.
            if (*t.tasaOCuota == Decimal::fromString(u"0.16")) {
                b16 += t.base * r;
                i16 += imp;
            } else if (*t.tasaOCuota == Decimal::fromString(u"0.08")) {
                b8 += t.base * r;
                i8 += imp;
            } else if (t.tasaOCuota->isZero()) {
                b0 += t.base * r;
                i0 += imp;
            }
        }
    }
    // A total is left unset unless it is above zero after rounding to cents: a sum of 0.004 rounds
    // to 0.00 and is left out.
    auto positivo = [](const Decimal &v) -> std::optional<Decimal> {
        const Decimal d = v.round(2);
        if (d > Decimal(0))
            return d;
        return std::nullopt;
    };
    TotalesPagos20 t;
    t.retencionesIVA = positivo(retIva);
    t.retencionesISR = positivo(retIsr);
    t.retencionesIEPS = positivo(retIeps);
    t.baseIVA16 = positivo(b16);
    t.impuestoIVA16 = positivo(i16);
    t.baseIVA8 = positivo(b8);
    t.impuestoIVA8 = positivo(i8);
    t.baseIVA0 = positivo(b0);
    // IVA at rate 0 normally amounts to 0.00, which positivo would leave out, so its presence
    // follows that of its base.
    if (t.baseIVA0)
        t.impuestoIVA0 = i0.round(2);
    t.baseIVAExento = positivo(bEx);
    // Set in every case, even to zero when the list of payments is empty.
    t.montoTotalPagos = monto.round(2);
    return t;
}

namespace {

// One group of an invoice's taxes: kind, tax key, factor and rate, with the
// sum of its bases.
struct GrupoFactura {
    QString tipo, impuesto, factor;
    // Unset for Exento, which keeps exempt lines apart from those at rate 0.
    std::optional<Decimal> tasa;
    Decimal base;
};
using LlaveGrupo = std::tuple<QString, QString, QString, QString>;

// The order of the parts is the order in which the groups are staged: tax key, factor, rate, and
// the kind last. A withholding and a transfer of the same tax and rate stay separate.
LlaveGrupo llaveGrupo(const QString &impuesto, const QString &factor, const std::optional<Decimal> &tasa, const QString &tipo)
{
    return {impuesto, factor, tasaClave(tasa), tipo};
}

// The saved invoice's taxes grouped by tax key, factor, rate and kind (ISR
// before IVA). False with *error on a failure.
bool gruposFactura(db::Db &db, const QString &serieF, qint64 folioF, std::map<LlaveGrupo, GrupoFactura> *grupos,
                   QString *error)
{
    db::Query q = db.query(QStringLiteral("SELECT RETENCIONOTRASLADO, BASE, IMPUESTO, TIPOFACTOR, TASAOCUOTA FROM IMPUESTOS "
                                          "WHERE SERIE = ? AND FOLIO = ? ORDER BY CONTROL, PARTIDA"),
                           {serieF, folioF});
    if (!q.ok()) {
        *error = q.error();
        return false;
    }
    QList<GrupoFactura> filas;
    while (q.next()) {
        GrupoFactura g;
        g.tipo = text::vbTrim(q.text(QStringLiteral("RETENCIONOTRASLADO")));
        g.impuesto = q.text(QStringLiteral("IMPUESTO"));
        g.factor = text::vbTrim(q.text(QStringLiteral("TIPOFACTOR")));
        if (g.factor != u"Exento")
            g.tasa = Decimal::fromVariant(q.value(QStringLiteral("TASAOCUOTA")));
        g.base = Decimal::fromVariant(q.value(QStringLiteral("BASE")));
        filas.append(g);
    }
    // The lines are already copied out, so the read is closed before the catalogue is queried.
    q = db::Query();
    // A tax the catalogue does not know stays out of the summary.
    QHash<QString, std::optional<QString>> claves;
    for (GrupoFactura g : filas) {
        const std::optional<QString> clave = claveEnCatalogo(db, g.impuesto, claves);
        if (!clave)
            continue;
        g.impuesto = *clave;
        // A key seen for the first time creates an empty group, so the first line and later ones
        // take the same path.
        GrupoFactura &s = (*grupos)[llaveGrupo(g.impuesto, g.factor, g.tasa, g.tipo)];
        // The sum is taken before the assignment below overwrites the group's base with the
        // line's. Lines of 100 and 50 at the same tax and rate leave one group of 150.
        const Decimal base = s.base + g.base;
        s = g;
        s.base = base;
    }
    return true;
}

} // namespace

// Stages the taxes of one related document for the amount paid. True does not mean that rows were
// written: a document that is not in FACTURAS, or an invoice with no known taxes, also ends well.
bool ResumenImpuestosDocumento(db::Db &db, const QString &serieF, qint64 folioF, qint32 folioTemp,
                               const QString &usuario, int controlRP, int partidaDR, const Decimal &impPagado,
                               QString *error)
{
    auto falla = [&](const QString &e) {
        *error = e;
        return false;
    };
    db::Query t = db.query(QStringLiteral("SELECT TOTAL FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {serieF, folioF});
    if (!t.ok())
        return falla(t.error());
    // Only invoices have their taxes summarised: any other document
    // (a credit note of the company, say) stages nothing.
    if (!t.next())
        return true;
    const Decimal referencia = Decimal::fromVariant(t.value(QStringLiteral("TOTAL")));
    t = db::Query();
    std::map<LlaveGrupo, GrupoFactura> grupos;
    if (!gruposFactura(db, serieF, folioF, &grupos, error))
        return false;
    // Tested before the total, so an invoice without taxes passes even when its total is zero.
    if (grupos.empty())
        return true;
    if (referencia <= Decimal(0))
        return falla(QStringLiteral("El documento %1%2 no tiene total: no se puede calcular la parte pagada de sus impuestos.")
                         .arg(serieF)
                         .arg(folioF));
    // One row a group, each base the share of the invoice's total paid.
    QList<FilaImpuestoDR> escalonadas;
    for (const auto &[k, g] : grupos) {
        // An invoice of 1160 with a base of 1000 at 0.16, paid with 580, stages a base of 500 and
        // a tax of 80.
        FilaImpuestoDR f{g.tipo, g.impuesto, g.factor, g.tasa, BaseProporcional(g.base, impPagado, referencia), {}};
        // The tax is worked out from the base already rounded, so the staged amount agrees with
        // the staged base. An exempt group has no rate and so no amount.
        if (g.tasa)
            f.importe = (f.base * *g.tasa).round(6);
        escalonadas.append(f);
    }
    return EscalonarImpuestosDR(db, folioTemp, usuario, controlRP, partidaDR, escalonadas, error);
}

// Gives the invoice's total and, for each row of filas in the same order, the full base of the
// matching group, before any proportion. A row the invoice has no match for gets an unset entry.
std::optional<BasesFactura> BasesEnFactura(db::Db &db, const QString &serieF, qint64 folioF,
                                           const QList<FilaImpuestoDR> &filas, QString *error)
{
    BasesFactura out;
    db::Query q = db.query(QStringLiteral("SELECT TOTAL FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {serieF, folioF});
    if (!q.ok()) {
        *error = q.error();
        return std::nullopt;
    }
    // The document is not an invoice held here: the result has no bases at all, so bases must not
    // be indexed by row without checking its size. This is not a failure, which returns nullopt.
    if (!q.next())
        return out;
    out.total = Decimal::fromVariant(q.value(QStringLiteral("TOTAL")));
    q = db::Query();
    std::map<LlaveGrupo, GrupoFactura> grupos;
    QHash<QString, QString> cache;
    if (!gruposFactura(db, serieF, folioF, &grupos, error))
        return std::nullopt;
    for (const FilaImpuestoDR &f : filas) {
        // The invoice's exempt groups are keyed without a rate, so one left in the row would keep
        // it from matching.
        const std::optional<Decimal> tasa = f.tipoFactor == u"Exento" ? std::nullopt : f.tasaOCuota;
        // The row may name its tax as "IVA" while the groups use catalogue keys, so it is
        // translated before the search.
        const auto it = grupos.find(llaveGrupo(claveImpuesto(db, f.impuesto, cache), f.tipoFactor, tasa, f.tipo));
        out.bases.append(it == grupos.end() ? std::nullopt : std::optional<Decimal>(it->second.base));
    }
    return out;
}

// Replaces the staged taxes of one document with the given rows, in the order of the list. An
// empty list just removes what was there.
bool EscalonarImpuestosDR(db::Db &db, qint32 folioTemp, const QString &usuario, int controlRP, int partidaDR,
                          const QList<FilaImpuestoDR> &filas, QString *error)
{
    auto falla = [&](const QString &e) {
        *error = e;
        return false;
    };
    // The delete and the inserts go together: every failure returns before the commit, so the old
    // rows are not given up for half of the new ones.
    db::Transaction tx(db);
    if (!tx.ok())
        return falla(db.lastError());
    if (!db.exec(QStringLiteral("DELETE FROM TEMP_IMPUESTOS_PAGOS_DR WHERE FOLIO_TEMP = ? AND QUIEN = ? AND CONTROL_RP = ? "
                                "AND PARTIDA_DR = ?"),
                 {folioTemp, usuario, controlRP, partidaDR}))
        return falla(db.lastError());
    // Numbered from 1 on every write, whatever was removed before.
    int n = 0;
    for (const FilaImpuestoDR &g : filas) {
        // A missing rate or amount is stored as null and not as zero, so that reading it back
        // leaves it unset.
        const QVariant tasa = g.tasaOCuota ? QVariant(g.tasaOCuota->toString(6)) : QVariant();
        const QVariant importe = g.importe ? QVariant(g.importe->round(6).toString(6)) : QVariant();
        if (!db.exec(QStringLiteral("INSERT INTO TEMP_IMPUESTOS_PAGOS_DR (TIPO_IMPUESTO, BASE, IMPUESTO, TIPO_FACTOR, TASA_OCUOTA, "
                                    "IMPORTE, CONTROL_RP, PARTIDA_DR, PARTIDA_IMPUESTO, FOLIO_TEMP, QUIEN) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {g.tipo, g.base.round(6).toString(6), g.impuesto, g.tipoFactor, tasa, importe, controlRP, partidaDR,
                      ++n, folioTemp, usuario}))
            return falla(db.lastError());
    }
    if (!tx.commit())
        return falla(db.lastError());
    return true;
}

// Reads back what EscalonarImpuestosDR wrote, in the same order. A document without staged taxes
// gives an empty list; nullopt means the query failed.
std::optional<QList<FilaImpuestoDR>> ImpuestosEscalonadosDR(db::Db &db, qint32 folioTemp, const QString &usuario,
                                                            int controlRP, int partidaDR, QString *error)
{
    db::Query q = db.query(QStringLiteral("SELECT T.TIPO_IMPUESTO, T.BASE, T.IMPUESTO, T.TIPO_FACTOR, T.TASA_OCUOTA, T.IMPORTE "
                                          "FROM TEMP_IMPUESTOS_PAGOS_DR T WHERE T.FOLIO_TEMP = ? AND T.QUIEN = ? "
                                          "AND T.CONTROL_RP = ? AND T.PARTIDA_DR = ? ORDER BY T.PARTIDA_IMPUESTO"),
                           {folioTemp, usuario, controlRP, partidaDR});
    if (!q.ok()) {
        *error = q.error();
        return std::nullopt;
    }
    QList<FilaImpuestoDR> out;
    while (q.next()) {
        FilaImpuestoDR f;
        f.tipo = text::vbTrim(q.text(QStringLiteral("TIPO_IMPUESTO")));
        f.base = Decimal::fromVariant(q.value(QStringLiteral("BASE")));
        // As staged: a key ("002") or a name picked in the editor ("IVA").
        f.impuesto = text::vbTrim(q.text(QStringLiteral("IMPUESTO")));
        f.tipoFactor = text::vbTrim(q.text(QStringLiteral("TIPO_FACTOR")));
        f.tasaOCuota = opcional(q, QStringLiteral("TASA_OCUOTA"));
        f.importe = opcional(q, QStringLiteral("IMPORTE"));
        out.append(f);
    }
    return out;
}

namespace {

// The saved documents of one payment, in the form CalcularImpuestosP takes. The LEFT JOIN keeps
// documents without taxes, and the sort by PARTIDA is what lets leerDoctos tell one document from
// the next.
std::optional<QList<DoctoImpuestos>> doctosGuardados(db::Db &db, const QString &serie, qint64 folio, int controlRP,
                                                     QString *error)
{
    return leerDoctos(
        db,
        QStringLiteral("SELECT D.PARTIDA, D.EQUIVALENCIA_DR, D.OBJETO_IMP_DR, I.TIPO_IMPUESTO, I.BASE, I.IMPUESTO, "
                       "I.TIPO_FACTOR, I.TASA_OCUOTA, I.IMPORTE FROM PAGOS_DETDR D LEFT JOIN IMPUESTOS_PAGOS_DR I "
                       "ON I.SERIE = D.SERIE AND I.FOLIO = D.FOLIO AND I.CONTROL_RP = D.CONTROL_RP AND I.PARTIDA_DR = D.PARTIDA "
                       "WHERE D.SERIE = ? AND D.FOLIO = ? AND D.CONTROL_RP = ? ORDER BY D.PARTIDA, I.PARTIDA_IMPUESTO"),
        {serie, folio, controlRP}, error);
}

} // namespace

// Rebuilds a payment's own tax rows from its stored documents, which must therefore be saved
// first. Documents are found by controlRP, while the results are written under partidaRP. It opens
// no transaction, so the caller's has to cover the deletes and inserts.
bool GuardarImpuestosP(db::Db &db, const QString &serie, qint64 folio, int controlRP, int partidaRP, QString *error)
{
    // The taxes are worked out before anything is deleted, so a missing equivalence leaves the
    // earlier rows in place.
    const auto doctos = doctosGuardados(db, serie, folio, controlRP, error);
    ImpuestosP20 imp;
    if (!doctos || !CalcularImpuestosP(*doctos, &imp, error))
        return false;
    auto falla = [&] {
        *error = db.lastError();
        return false;
    };
    // Earlier rows are cleared from both tables, so a second run replaces them and does not add
    // duplicates.
    const QVariantList clave{serie, folio, partidaRP};
    if (!db.exec(QStringLiteral("DELETE FROM IMPUESTOS_TRASLADOSP WHERE SERIE = ? AND FOLIO = ? AND PARTIDA_RP = ?"), clave) ||
        !db.exec(QStringLiteral("DELETE FROM IMPUESTOS_RETENCIONESP WHERE SERIE = ? AND FOLIO = ? AND PARTIDA_RP = ?"), clave))
        return falla();
    int k = 0;
    for (const TrasladoP20 &t : imp.traslados) {
        const QVariant tasa = t.tasaOCuota ? QVariant(t.tasaOCuota->toString(6)) : QVariant();
        const QVariant importe = t.importe ? QVariant(t.importe->toString(6)) : QVariant();
        if (!db.exec(QStringLiteral("INSERT INTO IMPUESTOS_TRASLADOSP (SERIE, FOLIO, PARTIDA_RP, PARTIDA, BASEP, TIPOFACTORP, "
                                    "IMPUESTOP, TASAOCUOTAP, IMPORTEP) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {serie, folio, partidaRP, ++k, t.base.toString(6), t.tipoFactor, t.impuesto, tasa, importe}))
            return falla();
    }
    // Each table numbers its rows from 1.
    k = 0;
    for (const RetencionP20 &r : imp.retenciones)
        if (!db.exec(QStringLiteral("INSERT INTO IMPUESTOS_RETENCIONESP (SERIE, FOLIO, PARTIDA_RP, PARTIDA, IMPUESTOP, IMPORTEP) "
                                    "VALUES (?, ?, ?, ?, ?, ?)"),
                     {serie, folio, partidaRP, ++k, r.impuesto, r.importe.toString(6)}))
            return falla();
    return true;
}

// Totals of a saved receipt, taken from the stored tax rows with their six decimals, so they agree
// with what the receipt holds and not with figures in memory.
std::optional<TotalesPagos20> TotalesGuardados(db::Db &db, const QString &serie, qint64 folio, QString *error)
{
    db::Query q = db.query(QStringLiteral("SELECT PARTIDA, MONEDAP, TIPOCAMBIOP, MONTO FROM RECEPCION_PAGOS "
                                          "WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA"),
                           {serie, folio});
    if (!q.ok()) {
        *error = q.error();
        return std::nullopt;
    }
    // PARTIDA is kept beside each payment because the tax tables refer to it as PARTIDA_RP; it has
    // to be the number given to GuardarImpuestosP.
    QList<std::pair<qint64, PagoParaTotales>> pagos;
    while (q.next()) {
        PagoParaTotales p;
        p.monedaP = text::vbTrim(q.text(QStringLiteral("MONEDAP")));
        p.tipoCambioP = Decimal::fromVariant(q.value(QStringLiteral("TIPOCAMBIOP")));
        p.monto = Decimal::fromVariant(q.value(QStringLiteral("MONTO")));
        pagos.append({q.integer(QStringLiteral("PARTIDA")), p});
    }
    q = db::Query();
    QList<PagoParaTotales> lista;
    for (auto &[partida, p] : pagos) {
        db::Query t = db.query(QStringLiteral("SELECT BASEP, IMPUESTOP, TIPOFACTORP, TASAOCUOTAP, IMPORTEP FROM IMPUESTOS_TRASLADOSP "
                                              "WHERE SERIE = ? AND FOLIO = ? AND PARTIDA_RP = ? ORDER BY PARTIDA"),
                               {serie, folio, partida});
        while (t.ok() && t.next())
            p.impuestos.traslados.append({Decimal::fromVariant(t.value(QStringLiteral("BASEP"))),
                                          text::vbTrim(t.text(QStringLiteral("IMPUESTOP"))),
                                          text::vbTrim(t.text(QStringLiteral("TIPOFACTORP"))), opcional(t, QStringLiteral("TASAOCUOTAP")),
                                          opcional(t, QStringLiteral("IMPORTEP"))});
        db::Query r = db.query(QStringLiteral("SELECT IMPUESTOP, IMPORTEP FROM IMPUESTOS_RETENCIONESP "
                                              "WHERE SERIE = ? AND FOLIO = ? AND PARTIDA_RP = ? ORDER BY PARTIDA"),
                               {serie, folio, partida});
        while (r.ok() && r.next())
            p.impuestos.retenciones.append({text::vbTrim(r.text(QStringLiteral("IMPUESTOP"))),
                                            Decimal::fromVariant(r.value(QStringLiteral("IMPORTEP")))});
        // Checked before the payment joins the list, so a failed query ends in an error and not in
        // totals that lack its taxes.
        if (!t.ok() || !r.ok()) {
            *error = t.ok() ? r.error() : t.error();
            return std::nullopt;
        }
        lista.append(p);
    }
    return CalcularTotalesPagos(lista);
}

// Totals of a capture not yet saved: the payments come from the list in memory, their documents
// and taxes from the staged tables. One payment that cannot be worked out, for lack of an
// equivalence for example, leaves the whole result unset.
std::optional<TotalesPagos20> TotalesEscalonados(db::Db &db, qint32 folioTemp, const QString &usuario,
                                                 const QList<PagoEnLista> &pagos, QString *error)
{
    QList<PagoParaTotales> lista;
    for (const PagoEnLista &p : pagos) {
        const auto doctos = leerDoctos(
            db,
            QStringLiteral("SELECT D.PARTIDA, D.EQUIVALENCIA_DR, D.OBJETO_IMP_DR, I.TIPO_IMPUESTO, I.BASE, I.IMPUESTO, "
                           "I.TIPO_FACTOR, I.TASA_OCUOTA, I.IMPORTE FROM TEMP_PAGOS_DETDR D LEFT JOIN TEMP_IMPUESTOS_PAGOS_DR I "
                           "ON I.FOLIO_TEMP = D.FOLIO_TEMP AND I.QUIEN = D.QUIEN AND I.CONTROL_RP = D.CONTROL_RP "
                           "AND I.PARTIDA_DR = D.PARTIDA WHERE D.FOLIO_TEMP = ? AND D.QUIEN = ? AND D.CONTROL_RP = ? "
                           "ORDER BY D.PARTIDA, I.PARTIDA_IMPUESTO"),
            {folioTemp, usuario, p.controlRP}, error);
        if (!doctos)
            return std::nullopt;
        // The tax part starts empty and is filled by CalcularImpuestosP just below.
        PagoParaTotales t{p.monedaP, p.tipoCambioP, p.monto, {}};
        if (!CalcularImpuestosP(*doctos, &t.impuestos, error))
            return std::nullopt;
        lista.append(t);
    }
    return CalcularTotalesPagos(lista);
}

double TruncarDecimales(double valor)
{
    // The value as it is written, with the fifteen digits a double keeps.
    const QString texto = QString::number(valor, 'g', 15);
    const qsizetype punto = texto.indexOf(QLatin1Char('.'));
    // No decimal point in the text means there are no decimals to cut, and the value returns
    // untouched.
    if (punto < 0)
        return valor;
    // Half away from zero, as the "#0.00" format rounds.
    const auto redondea = [](double v) { return std::round(v * 100.0) / 100.0; };
    const QString decimales = texto.mid(punto + 1);
    if (decimales.size() <= 2)
        return redondea(valor);
    // Only the third digit is looked at, whatever follows it: 12.3459 is cut to 12.34.
    if (decimales.at(2) > QLatin1Char('5'))
        return redondea(valor);
    // The whole part is set aside and only the fraction is scaled and cut: for 12.345, 0.345
    // becomes 34.5, then 34, and the result is 12.34.
    const double entero = std::floor(valor);
    return entero + std::floor((valor - entero) * 100.0) / 100.0;
}

} // namespace nuv::pagos
