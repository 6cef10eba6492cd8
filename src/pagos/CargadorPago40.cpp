#include "pagos/CargadorPago40.h"

#include "cfdi40/ArchivoTimbrado40.h"

#include "catalogs40/EsquemaCatalogos40.h"
#include "pagos/GuardadoPago.h"
#include "pagos/ImpuestosPagos20.h"
#include "pagos/Pagos20.h"
#include "platform/db/Db.h"
#include "platform/text/Trim.h"
#include "shell/common/TextCleanup.h"
#include "signing/db/RegistroSeries.h"

#include <QRegularExpression>

namespace nuv::pagos {

using cfdi40::Comprobante40;
using cfdi40::DocumentoCargado;
using cfdi40::normalizarEspacios;

namespace {

QString clave(const QString &s) { return normalizarEspacios(s); }
QString limpio(const QString &s) { return normalizarEspacios(shell::LimpiarTextoXML(s)); }
// Issuer and receiver RFC and name: in capitals, trimmed, never cleaned (the
// cadena collapses their blanks as the SAT's transform does).
QString nombreParte(const QString &s) { return text::vbTrim(s.toUpper()); }

// A row read out of its result set, so that other queries may run meanwhile.
struct Fila {
    QHash<QString, QVariant> v;
    explicit Fila(const db::Query &q)
    {
        for (int i = 0; i < q.columnCount(); ++i) {
            const QString nombre = q.columnName(i);
            // Dates as the engine's reader parses them.
            v.insert(nombre.toUpper(), nombre.toUpper().startsWith(u"FECHA") ? QVariant(q.dateTime(nombre)) : q.value(i));
        }
    }
    QVariant value(const char *c) const { return v.value(QString::fromLatin1(c)); }
    QString text(const char *c) const
    {
        const QVariant x = value(c);
        return x.isNull() ? QString() : x.toString();
    }
    bool isNull(const char *c) const { return value(c).isNull(); }
    Decimal numero(const char *c) const { return Decimal::fromVariant(value(c)); }
    qint64 entero(const char *c) const { return value(c).toLongLong(); }
};

QList<Fila> filas(db::Query &q)
{
    QList<Fila> out;
    while (q.ok() && q.next())
        out.append(Fila(q));
    return out;
}

const QRegularExpression &patron(const char *p)
{
    static QHash<QString, QRegularExpression> cache;
    const QString k = QString::fromLatin1(p);
    auto it = cache.find(k);
    if (it == cache.end())
        it = cache.insert(k, QRegularExpression(QStringLiteral("^(?:") + QString::fromUtf8(p) + QStringLiteral(")$")));
    return *it;
}

const char *const kUuid = "[a-f0-9A-F]{8}-[a-f0-9A-F]{4}-[a-f0-9A-F]{4}-[a-f0-9A-F]{4}-[a-f0-9A-F]{12}|[0-9]{3}-[0-9]{2}-[0-9]{9}";
const char *const kRfcBanco = "[A-Z&Ñ]{3}[0-9]{2}(0[1-9]|1[012])(0[1-9]|[12][0-9]|3[01])[A-Z0-9]{2}[0-9A]";
const char *const kCuenta = "[A-Z0-9_]{10,50}";

class Lector {
public:
    Lector(db::Db &db, DocumentoCargado &r) : m_db(db), m_r(r) {}

    void error(const QString &e) { m_r.errores << e; }

    db::Query consulta(const QString &sql, const QVariantList &params)
    {
        db::Query q = m_db.query(sql, params);
        if (!q.ok())
            error(QStringLiteral("No se pudo leer el recibo de pago: %1").arg(q.error()));
        return q;
    }

    // The key as the catalogue holds it; refused when it is not there.
    QString catalogo(const QString &tabla, const QString &columna, const QString &valor, const QString &que)
    {
        const QString v = clave(valor);
        if (v.isEmpty()) {
            error(QStringLiteral("Falta %1.").arg(que));
            return {};
        }
        const QString k = tabla + u'\x1f' + v;
        if (const auto it = m_cache.constFind(k); it != m_cache.constEnd())
            return *it;
        db::Query q = consulta(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(columna, tabla), {v});
        QString out;
        if (q.ok() && q.next())
            out = clave(q.text(columna));
        else if (q.ok())
            error(QStringLiteral("La clave \"%1\" de %2 no está en el catálogo %3.").arg(v, que, tabla));
        m_cache.insert(k, out);
        return out;
    }

    // The currency's key and decimals; refused when unknown.
    std::optional<int> decimales(const QString &moneda, const QString &que, QString *claveMoneda)
    {
        *claveMoneda = catalogo(QStringLiteral("CAT_MONEDA"), QStringLiteral("C_MONEDA"), moneda, que);
        if (claveMoneda->isEmpty())
            return std::nullopt;
        db::Query q = consulta(QStringLiteral("SELECT DECIMALES FROM CAT_MONEDA WHERE C_MONEDA = ?"), {*claveMoneda});
        if (q.ok() && q.next() && !q.isNull(QStringLiteral("DECIMALES")))
            return int(q.integer(QStringLiteral("DECIMALES")));
        error(QStringLiteral("La moneda %1 no tiene decimales en el catálogo CAT_MONEDA.").arg(*claveMoneda));
        return std::nullopt;
    }

    // An amount in a currency: written with the currency's decimals, refused
    // (never rounded away) when it carries more.
    Decimal enMoneda(const Decimal &v, int decimales, const QString &que, const QString &moneda)
    {
        const Decimal r = v.round(decimales);
        if (r != v)
            error(QStringLiteral("%1 (%2) lleva más decimales de los que admite la moneda %3 (%4).")
                      .arg(que, v.normalized().toString(), moneda)
                      .arg(decimales));
        return r;
    }

    // A text the schema bounds: never cut, refused when it does not fit.
    QString texto(const QString &valor, int maximo, const QString &que, const char *forma = nullptr)
    {
        const QString v = normalizarEspacios(valor);
        if (v.isEmpty())
            return v;
        if (v.size() > maximo)
            error(QStringLiteral("%1 (\"%2\") tiene más de %3 caracteres.").arg(que, v).arg(maximo));
        else if (v.contains(u'|') || (forma && !patron(forma).match(v).hasMatch()))
            error(QStringLiteral("%1 (\"%2\") no tiene el formato que pide el SAT.").arg(que, v));
        return v;
    }

    // A free text the schema bounds: one longer than maximo goes with its
    // first maximo characters.
    QString cortado(const QString &valor, int maximo, const QString &que)
    {
        return texto(normalizarEspacios(normalizarEspacios(valor).left(maximo)), maximo, que);
    }

    // A bank account: one shorter than ten characters is left out and a
    // longer one than fifty goes with its first fifty.
    QString cuenta(const QString &valor, const QString &que)
    {
        const QString v = normalizarEspacios(valor);
        if (v.size() < 10)
            return {};
        return texto(v.left(50), 50, que, kCuenta);
    }

private:
    db::Db &m_db;
    DocumentoCargado &m_r;
    QHash<QString, QString> m_cache;
};

std::optional<ImpuestoDR> impuestoDR(Lector &L, const Fila &f, bool retencion, const QString &donde)
{
    ImpuestoDR i;
    if (f.isNull("BASE")) {
        L.error(QStringLiteral("Falta la base (BaseDR) de un impuesto %1.").arg(donde));
        return std::nullopt;
    }
    i.base = f.numero("BASE");
    i.impuesto = L.catalogo(QStringLiteral("CAT_IMPUESTO"), QStringLiteral("C_IMPUESTO"), f.text("IMPUESTO"),
                            QStringLiteral("el impuesto ") + donde);
    i.tipoFactor = clave(f.text("TIPO_FACTOR"));
    if (i.tipoFactor == u"Exento" && !retencion)
        return i;
    if (i.tipoFactor != u"Tasa" && i.tipoFactor != u"Cuota") {
        L.error(QStringLiteral("El tipo de factor \"%1\" de un impuesto %2 no es válido.").arg(i.tipoFactor, donde));
        return std::nullopt;
    }
    if (f.isNull("TASA_OCUOTA") || f.isNull("IMPORTE")) {
        L.error(QStringLiteral("Falta la tasa o el importe de un impuesto %1.").arg(donde));
        return std::nullopt;
    }
    i.tasaOCuota = f.numero("TASA_OCUOTA");
    i.importe = f.numero("IMPORTE");
    return i;
}

bool mismoTotal(const std::optional<Decimal> &calculado, const Decimal &guardado)
{
    // The stored total was rounded once from the same rows: a cent apart at most.
    return (calculado.value_or(Decimal(0)) - guardado).abs() <= Decimal::fromString(u"0.01");
}

std::optional<Decimal> guardado(const Fila &t, const char *c)
{
    const Decimal v = t.numero(c).round(2);
    if (v > Decimal(0))
        return v;
    return std::nullopt;
}

// What the steps reading a receipt's payments share.
struct LecturaPagos {
    db::Db &db;
    Lector &L;
    const QString &serie;
    qint32 folio;
    const QDateTime &fechaRecibo;
    QString fechaCambio; // read with the first related document
    bool ok = true;
    QList<PagoParaTotales> paraTotales;
};

// A payment's own values; its currency's decimals and its stored exchange
// rate are given back for the checks that follow.
Pago20 leerPago(Lector &L, const Fila &f, const QString &quePago, std::optional<int> &dp, Decimal &tc)
{
    Pago20 g;
    g.fechaPago = f.value("FECHAPAGO").toDateTime();
    if (!g.fechaPago.isValid())
        L.error(QStringLiteral("Falta la fecha %1.").arg(quePago));
    g.formaDePagoP = L.catalogo(QStringLiteral("CAT_FORMAPAGO"), QStringLiteral("C_FORMAPAGO"), f.text("FORMADEPAGOP"),
                                QStringLiteral("la forma de pago ") + quePago);
    if (g.formaDePagoP == u"99")
        L.error(QStringLiteral("La forma de pago %1 no puede ser 99 (Por definir).").arg(quePago));
    dp = L.decimales(f.text("MONEDAP"), QStringLiteral("la moneda ") + quePago, &g.monedaP);
    if (g.monedaP == u"XXX")
        L.error(QStringLiteral("La moneda %1 no puede ser XXX.").arg(quePago));
    tc = f.numero("TIPOCAMBIOP").round(6);
    // Pesos write 1, and no rate at all when none is stored.
    if (g.monedaP == u"MXN") {
        if (tc > Decimal(0))
            g.tipoCambioP = QStringLiteral("1");
    } else if (tc > Decimal(0))
        g.tipoCambioP = tc.toString(6);
    else if (!g.monedaP.isEmpty())
        L.error(QStringLiteral("Falta el tipo de cambio %1 en %2.").arg(quePago, g.monedaP));
    g.decimales = dp.value_or(2);
    g.monto = L.enMoneda(f.numero("MONTO"), g.decimales, QStringLiteral("El monto ") + quePago, g.monedaP);
    if (g.monto <= Decimal(0))
        L.error(QStringLiteral("El monto %1 debe ser mayor que cero.").arg(quePago));
    g.numOperacion = L.cortado(f.text("NUMOPERACION"), 100, QStringLiteral("El número de operación ") + quePago);
    g.rfcEmisorCtaOrd = L.texto(f.text("RFCEMISORCTAORD"), 13, QStringLiteral("El RFC del banco ordenante ") + quePago,
                                "XEXX010101000|[A-Z&Ñ]{3}[0-9]{2}(0[1-9]|1[012])(0[1-9]|[12][0-9]|3[01])[A-Z0-9]{2}[0-9A]");
    g.nomBancoOrdExt = L.cortado(f.text("NOMBANEXTORD"), 300, QStringLiteral("El nombre del banco ordenante ") + quePago);
    g.ctaOrdenante = L.cuenta(f.text("CTAORDENANTE"), QStringLiteral("La cuenta ordenante ") + quePago);
    g.rfcEmisorCtaBen = L.texto(f.text("RFCEMISORCTABEN"), 12, QStringLiteral("El RFC del banco beneficiario ") + quePago, kRfcBanco);
    g.ctaBeneficiario = L.cuenta(f.text("CTABENEFICIARIO"), QStringLiteral("La cuenta beneficiaria ") + quePago);
    return g;
}

// The payment chain: its four parts go together or not at all.
void leerCadenaDePago(Lector &L, const Fila &f, const QString &quePago, Pago20 &g)
{
    const QString tipoCad = clave(f.text("TIPOCADPAGO"));
    const QString cert = clave(f.text("CERTPAGO"));
    const QString cad = normalizarEspacios(f.text("CADPAGO"));
    const QString sello = clave(f.text("SELLOPAGO"));
    const int llenos = int(!tipoCad.isEmpty()) + int(!cert.isEmpty()) + int(!cad.isEmpty()) + int(!sello.isEmpty());
    if (llenos == 4) {
        g.tipoCadPago = L.catalogo(QStringLiteral("CAT_TIPOCADENAPAGO"), QStringLiteral("C_TIPOCADENA"), tipoCad,
                                   QStringLiteral("el tipo de cadena ") + quePago);
        // The stored certificate text itself, every byte of it.
        g.certPago = QString::fromLatin1(f.text("CERTPAGO").toUtf8().toBase64());
        g.cadPago = L.texto(cad, 8192, QStringLiteral("La cadena de pago ") + quePago);
        g.selloPago = sello;
    } else if (llenos > 0) {
        L.error(QStringLiteral("El tipo de cadena, el certificado, la cadena y el sello %1 van juntos: faltan datos.").arg(quePago));
    }
}

// The date of the SAT's change to ten-digit equivalences, read once per receipt.
void leerFechaCambio(LecturaPagos &lp)
{
    if (!lp.fechaCambio.isEmpty())
        return;
    bool leido = false;
    lp.fechaCambio = catalogs40::FechaCambiosSAT(lp.db, &leido);
    if (lp.fechaCambio.isEmpty()) {
        lp.L.error(QStringLiteral("Falta la fecha del cambio '10Digitos' (CAMBIOS_SAT): no se sabe con cuántos decimales "
                                  "va la equivalencia."));
        lp.ok = false;
    }
}

// Each document's stored equivalence and what its checks say, told only
// when the payment is in several currencies: in one, every equivalence is 1
// whatever is stored.
struct Equivalencia {
    std::optional<Decimal> guardada;
    QString falta, debeSerUno;
};

// What a payment's related documents give the checks after them, in the
// documents' order.
struct DoctosDelPago {
    bool unaMoneda = true;
    QList<DoctoImpuestos> paraImpuestos;
    QList<Equivalencia> equivalencias;
};

// A related document's taxes, when it is an object of tax.
void leerImpuestosDR(LecturaPagos &lp, int control, int pd, int partida, const QString &queDocto, DoctoRelacionado20 &r,
                     DoctoImpuestos &di)
{
    Lector &L = lp.L;
    r.conImpuestos = true;
    db::Query iq = L.consulta(QStringLiteral("SELECT * FROM IMPUESTOS_PAGOS_DR WHERE SERIE = ? AND FOLIO = ? "
                                             "AND CONTROL_RP = ? AND PARTIDA_DR = ? ORDER BY PARTIDA_IMPUESTO"),
                              {lp.serie, lp.folio, control, pd});
    const QList<Fila> imps = filas(iq);
    if (iq.ok() && imps.isEmpty())
        L.error(QStringLiteral("El documento relacionado %1 del pago %2 es objeto de impuesto (02) y no tiene "
                               "impuestos.")
                    .arg(pd)
                    .arg(partida));
    for (const Fila &i : imps) {
        const bool retencion = clave(i.text("TIPO_IMPUESTO")) == kRetencion;
        const auto x = impuestoDR(L, i, retencion, queDocto);
        if (!x)
            continue;
        (retencion ? r.retenciones : r.traslados).append(*x);
        di.impuestos.append({retencion ? kRetencion : kTraslado, x->impuesto, x->tipoFactor, x->tasaOCuota, x->base, x->importe});
    }
}

// A related document's values and balances.
void leerDoctoRelacionado(LecturaPagos &lp, const Fila &d, int control, int partida, int decEquivalencia, Pago20 &g,
                          DoctosDelPago &dd)
{
    Lector &L = lp.L;
    const int pd = int(d.entero("PARTIDA"));
    const QString queDocto = QStringLiteral("del documento relacionado %1 del pago %2").arg(pd).arg(partida);
    DoctoRelacionado20 r;
    r.idDocumento = L.texto(d.text("IDDOCUMENTO"), 36, QStringLiteral("El folio fiscal ") + queDocto, kUuid);
    if (r.idDocumento.isEmpty())
        L.error(QStringLiteral("Falta el folio fiscal (IdDocumento) %1.").arg(queDocto));
    r.serie = L.texto(d.text("SERIEF"), 25, QStringLiteral("La serie ") + queDocto);
    if (d.entero("FOLIOF") > 0)
        r.folio = QString::number(d.entero("FOLIOF"));
    const auto ddec = L.decimales(d.text("MONEDADR"), QStringLiteral("la moneda ") + queDocto, &r.monedaDR);
    dd.unaMoneda = dd.unaMoneda && r.monedaDR == g.monedaP;
    Equivalencia eqd;
    if (!d.isNull("EQUIVALENCIA_DR"))
        eqd.guardada = d.numero("EQUIVALENCIA_DR");
    if (!eqd.guardada || *eqd.guardada <= Decimal(0))
        eqd.falta = QStringLiteral("Falta la equivalencia (EquivalenciaDR) %1.").arg(queDocto);
    const Decimal eq = d.numero("EQUIVALENCIA_DR").round(decEquivalencia);
    if (r.monedaDR == g.monedaP && eqd.guardada && eq != Decimal(1))
        eqd.debeSerUno = QStringLiteral("La equivalencia %1 debe ser 1: su moneda es la del pago.").arg(queDocto);
    dd.equivalencias.append(eqd);
    r.equivalenciaDR = eq.toString(decEquivalencia);
    r.numParcialidad = int(d.entero("NUMPARCIALIDAD"));
    if (r.numParcialidad < 1 || r.numParcialidad > 999)
        L.error(QStringLiteral("El número de parcialidad %1 debe estar entre 1 y 999 (\"%2\").")
                    .arg(queDocto, d.text("NUMPARCIALIDAD")));
    const int dec = ddec.value_or(2);
    r.decimales = dec;
    r.impSaldoAnt = L.enMoneda(d.numero("IMPSALDOANT"), dec, QStringLiteral("El saldo anterior ") + queDocto, r.monedaDR);
    r.impPagado = L.enMoneda(d.numero("IMPPAGADO"), dec, QStringLiteral("El importe pagado ") + queDocto, r.monedaDR);
    r.impSaldoInsoluto =
        L.enMoneda(d.numero("IMPSALDOINSOLUTO"), dec, QStringLiteral("El saldo insoluto ") + queDocto, r.monedaDR);
    if (r.impSaldoAnt <= Decimal(0) || r.impPagado <= Decimal(0))
        L.error(QStringLiteral("El saldo anterior y el importe pagado %1 deben ser mayores que cero.").arg(queDocto));
    if (r.impPagado > r.impSaldoAnt || r.impSaldoInsoluto != r.impSaldoAnt - r.impPagado)
        L.error(QStringLiteral("El saldo insoluto %1 debe ser el saldo anterior menos lo pagado, sin ser negativo.")
                    .arg(queDocto));
    r.objetoImpDR = L.catalogo(QStringLiteral("CAT_OBJETOIMP"), QStringLiteral("C_OBJETOIMP"), d.text("OBJETO_IMP_DR"),
                               QStringLiteral("el objeto de impuesto ") + queDocto);
    DoctoImpuestos di;
    di.equivalencia = eqd.guardada;
    di.objetoImpDR = r.objetoImpDR;
    // Only an object of tax ("02") declares its taxes.
    if (r.objetoImpDR == u"02")
        leerImpuestosDR(lp, control, pd, partida, queDocto, r, di);
    dd.paraImpuestos.append(di);
    g.doctos.append(r);
}

// One currency: every equivalence is "1". Documents in several: one in the
// payment's own currency writes its 1 with ten decimals, as the SAT asks of
// a mixed payment since 2024.
void fijarEquivalencias(Lector &L, Pago20 &g, DoctosDelPago &dd, int decEquivalencia, int decimalesPago,
                        const QString &quePago)
{
    Decimal pagadoEnMonedaP;
    for (qsizetype k = 0; k < g.doctos.size(); ++k) {
        DoctoRelacionado20 &r = g.doctos[k];
        const Equivalencia &eqd = dd.equivalencias[k];
        if (dd.unaMoneda) {
            r.equivalenciaDR = QStringLiteral("1");
            dd.paraImpuestos[k].equivalencia = Decimal(1);
            pagadoEnMonedaP += r.impPagado;
            continue;
        }
        for (const QString &e : {eqd.falta, eqd.debeSerUno})
            if (!e.isEmpty())
                L.error(e);
        if (r.monedaDR == g.monedaP)
            r.equivalenciaDR = Decimal(1).toString(10);
        const Decimal eq = eqd.guardada.value_or(Decimal(0)).round(decEquivalencia);
        if (eq > Decimal(0))
            pagadoEnMonedaP += r.impPagado.divide(eq, 18);
    }
    if (pagadoEnMonedaP.round(decimalesPago) > g.monto)
        L.error(QStringLiteral("Lo pagado a los documentos relacionados %1 excede su monto.").arg(quePago));
}

// Payment-level taxes by the payment's line.
void leerImpuestosP(LecturaPagos &lp, int partida, Pago20 &g)
{
    Lector &L = lp.L;
    db::Query rq = L.consulta(QStringLiteral("SELECT * FROM IMPUESTOS_RETENCIONESP WHERE SERIE = ? AND FOLIO = ? "
                                             "AND PARTIDA_RP = ? ORDER BY PARTIDA"),
                              {lp.serie, lp.folio, partida});
    for (const Fila &x : filas(rq))
        g.retencionesP.append({clave(x.text("IMPUESTOP")), x.numero("IMPORTEP")});
    db::Query sq = L.consulta(QStringLiteral("SELECT * FROM IMPUESTOS_TRASLADOSP WHERE SERIE = ? AND FOLIO = ? "
                                             "AND PARTIDA_RP = ? ORDER BY PARTIDA"),
                              {lp.serie, lp.folio, partida});
    for (const Fila &x : filas(sq)) {
        TrasladoP20 t{x.numero("BASEP"), clave(x.text("IMPUESTOP")), clave(x.text("TIPOFACTORP")), std::nullopt, std::nullopt};
        if (t.tipoFactor != u"Exento") {
            t.tasaOCuota = x.numero("TASAOCUOTAP");
            t.importe = x.numero("IMPORTEP");
        }
        g.trasladosP.append(t);
    }
}

// The stored summary must be the one its documents' taxes give.
void revisarImpuestosP(Lector &L, const QList<DoctoImpuestos> &paraImpuestos, const Pago20 &g, const QString &quePago)
{
    ImpuestosP20 esperado;
    QString e;
    if (!CalcularImpuestosP(paraImpuestos, &esperado, &e))
        return;
    bool igual = esperado.retenciones.size() == g.retencionesP.size() && esperado.traslados.size() == g.trasladosP.size();
    for (int k = 0; igual && k < g.retencionesP.size(); ++k)
        igual = esperado.retenciones[k].impuesto == g.retencionesP[k].impuesto &&
                esperado.retenciones[k].importe == g.retencionesP[k].importe;
    for (int k = 0; igual && k < g.trasladosP.size(); ++k)
        igual = esperado.traslados[k].impuesto == g.trasladosP[k].impuesto &&
                esperado.traslados[k].tipoFactor == g.trasladosP[k].tipoFactor &&
                esperado.traslados[k].base == g.trasladosP[k].base && esperado.traslados[k].importe == g.trasladosP[k].importe;
    if (!igual)
        L.error(QStringLiteral("Los impuestos %1 (ImpuestosP) no corresponden a los de sus documentos relacionados.")
                    .arg(quePago));
}

// A payment with its related documents and its taxes.
Pago20 leerPagoCompleto(LecturaPagos &lp, const Fila &f)
{
    Lector &L = lp.L;
    const int partida = f.isNull("PARTIDA") ? 1 : int(f.entero("PARTIDA"));
    const int control = f.isNull("CONTROL_RP") ? 1 : int(f.entero("CONTROL_RP"));
    const QString quePago = QStringLiteral("del pago %1").arg(partida);
    std::optional<int> dp;
    Decimal tc;
    Pago20 g = leerPago(L, f, quePago, dp, tc);
    leerCadenaDePago(L, f, quePago, g);

    // Related documents of this payment number, in their order.
    db::Query dq = L.consulta(QStringLiteral("SELECT * FROM PAGOS_DETDR WHERE SERIE = ? AND FOLIO = ? AND CONTROL_RP = ? "
                                             "ORDER BY PARTIDA"),
                              {lp.serie, lp.folio, control});
    const QList<Fila> doctos = filas(dq);
    if (dq.ok() && doctos.isEmpty())
        L.error(QStringLiteral("El pago %1 no tiene documentos relacionados.").arg(partida));
    if (!doctos.isEmpty())
        leerFechaCambio(lp);
    const int decEquivalencia = catalogs40::DecimalesEquivalenciaDR(lp.fechaCambio, lp.fechaRecibo);
    DoctosDelPago dd;
    for (const Fila &d : doctos)
        leerDoctoRelacionado(lp, d, control, partida, decEquivalencia, g, dd);
    fijarEquivalencias(L, g, dd, decEquivalencia, dp.value_or(2), quePago);

    leerImpuestosP(lp, partida, g);
    revisarImpuestosP(L, dd.paraImpuestos, g, quePago);
    lp.paraTotales.append({g.monedaP, tc, g.monto, {g.retencionesP, g.trasladosP}});
    return g;
}

// The stored totals, and whether they are the ones the payments give.
void leerTotalesPagos(Lector &L, const Fila &t, const QList<PagoParaTotales> &paraTotales, const QString &doc,
                      TotalesPagos20 &x)
{
    x.retencionesIVA = guardado(t, "TOTAL_RETENCIONES_IVA");
    x.retencionesISR = guardado(t, "TOTAL_RETENCIONES_ISR");
    x.retencionesIEPS = guardado(t, "TOTAL_RETENCIONES_IEPS");
    x.baseIVA16 = guardado(t, "TOTAL_TRASLADO_BASE_IVA16");
    x.impuestoIVA16 = guardado(t, "TOTAL_TRASLADO_IVA16");
    x.baseIVA8 = guardado(t, "TOTAL_TRASLADO_BASE_IVA8");
    x.impuestoIVA8 = guardado(t, "TOTAL_TRASLADO_IVA8");
    x.baseIVA0 = guardado(t, "TOTAL_TRASLADO_BASE_IVA0");
    if (x.baseIVA0)
        x.impuestoIVA0 = t.numero("TOTAL_TRASLADO_IVA0").round(2);
    x.baseIVAExento = guardado(t, "TOTAL_TRASLADO_BASE_IVA_EXENTO");
    x.montoTotalPagos = t.numero("MONTO_TOTAL_PAGOS").round(2);
    // Totals in pesos from the payments' own taxes, as the SAT recomputes them.
    const TotalesPagos20 c = CalcularTotalesPagos(paraTotales);
    const bool cuadra = mismoTotal(c.retencionesIVA, x.retencionesIVA.value_or(Decimal(0))) &&
                        mismoTotal(c.retencionesISR, x.retencionesISR.value_or(Decimal(0))) &&
                        mismoTotal(c.retencionesIEPS, x.retencionesIEPS.value_or(Decimal(0))) &&
                        mismoTotal(c.baseIVA16, x.baseIVA16.value_or(Decimal(0))) &&
                        mismoTotal(c.impuestoIVA16, x.impuestoIVA16.value_or(Decimal(0))) &&
                        mismoTotal(c.baseIVA8, x.baseIVA8.value_or(Decimal(0))) &&
                        mismoTotal(c.impuestoIVA8, x.impuestoIVA8.value_or(Decimal(0))) &&
                        mismoTotal(c.baseIVA0, x.baseIVA0.value_or(Decimal(0))) &&
                        mismoTotal(c.baseIVAExento, x.baseIVAExento.value_or(Decimal(0))) &&
                        mismoTotal(c.montoTotalPagos, x.montoTotalPagos);
    if (!cuadra)
        L.error(QStringLiteral("Los totales del recibo de pago %1 no corresponden a sus pagos y sus impuestos.").arg(doc));
}

// The Pagos 2.0 node of the receipt from its rows, in line order.
std::optional<Pagos20> cargarPagos(db::Db &db, Lector &L, const QString &serie, qint32 folio, const QString &doc,
                                   const QDateTime &fechaRecibo)
{
    Pagos20 p;
    const QVariantList llave{serie, folio};
    db::Query tq = L.consulta(QStringLiteral("SELECT * FROM TOTALES_PAGOS WHERE SERIE = ? AND FOLIO = ?"), llave);
    const QList<Fila> tot = filas(tq);
    if (tq.ok() && tot.isEmpty())
        L.error(QStringLiteral("El recibo de pago %1 no tiene los totales de sus pagos (TOTALES_PAGOS).").arg(doc));
    db::Query pq = L.consulta(QStringLiteral("SELECT * FROM RECEPCION_PAGOS WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA"), llave);
    const QList<Fila> pagos = filas(pq);
    if (pq.ok() && pagos.isEmpty())
        L.error(QStringLiteral("El recibo de pago %1 no tiene pagos.").arg(doc));
    if (!tq.ok() || !pq.ok() || tot.isEmpty() || pagos.isEmpty())
        return std::nullopt;

    LecturaPagos lp{db, L, serie, folio, fechaRecibo, {}, true, {}};
    for (const Fila &f : pagos)
        p.pagos.append(leerPagoCompleto(lp, f));
    if (!lp.ok)
        return std::nullopt;
    leerTotalesPagos(L, tot.first(), lp.paraTotales, doc, p.totales);
    return p;
}

} // namespace

DocumentoCargado CargarComprobantePago40(db::Db &db, const QString &serieArg, qint32 folio)
{
    DocumentoCargado r;
    const QString serie = text::vbTrim(serieArg);
    const QString doc = serie + QString::number(folio);
    Lector L(db, r);
    {
        QString e;
        const auto s = signing::LeerSerieCsd(db, serie, &e);
        if (!s) {
            L.error(e.isEmpty() ? QStringLiteral("La serie %1 no está configurada.").arg(serie) : e);
            return r;
        }
        r.serie = {s->tipoDocumento, s->ruta, clave(s->certificado)};
        if (r.serie.tipoDocumento != kTipoDocumentoPagos) {
            L.error(QStringLiteral("La serie %1 no es de recibos de pago (\"%2\").").arg(serie, r.serie.tipoDocumento));
            return r;
        }
        r.tablas = {QStringLiteral("PAGOS"), QStringLiteral("DETPAGOS")};
    }
    db::Query hq = L.consulta(QStringLiteral("SELECT * FROM PAGOS WHERE SERIE = ? AND FOLIO = ?"), {serie, folio});
    if (!hq.ok())
        return r;
    if (!hq.next()) {
        L.error(QStringLiteral("No existe el recibo de pago %1.").arg(doc));
        return r;
    }
    const Fila h(hq);
    hq = db::Query();
    r.complemento = h.text("COMPLEMENTO");

    Comprobante40 c;
    c.serie = serie;
    c.folio = folio;
    c.noCertificado = r.serie.certificado;
    c.fecha = h.value("FECHA").toDateTime();
    c.tipoDeComprobante = L.catalogo(QStringLiteral("CAT_TIPODECOMPROBANTE"), QStringLiteral("C_TIPODECOMPROBANTE"),
                                     h.text("TIPODECOMPROBANTE"), QStringLiteral("tipo de comprobante"));
    if (!c.tipoDeComprobante.isEmpty() && c.tipoDeComprobante != u"P")
        L.error(QStringLiteral("El recibo de pago %1 no es de tipo P (\"%2\").").arg(doc, c.tipoDeComprobante));
    // Without the payments complement the receipt states its terms instead.
    const bool conPagos = clave(r.complemento) == kCodigoPagos20;
    if (!conPagos) {
        bool numero = false;
        const QVariant plazo = h.value("PLAZO");
        const bool contado = !plazo.isNull() && clave(plazo.toString()).toDouble(&numero) == 0 && numero;
        c.condicionesDePago = contado ? QStringLiteral("CONTADO") : QStringLiteral("CREDITO");
    }
    // The receipt's own amounts are nil and have no decimals.
    c.moneda = L.catalogo(QStringLiteral("CAT_MONEDA"), QStringLiteral("C_MONEDA"), h.text("MONEDA"), QStringLiteral("moneda"));
    // XXX is the payments complement's rule; without it the SAT's own
    // currency rules decide.
    if (conPagos && !c.moneda.isEmpty() && c.moneda != u"XXX")
        L.error(QStringLiteral("La moneda del recibo de pago %1 debe ser XXX (\"%2\").").arg(doc, c.moneda));
    c.decimales = 0;
    c.subTotal = Decimal(0);
    c.total = Decimal(0);
    c.exportacion = L.catalogo(QStringLiteral("CAT_EXPORTACION"), QStringLiteral("C_EXPORTACION"), h.text("EXPORTACION"),
                               QStringLiteral("exportación"));
    c.confirmacion = clave(h.text("CONFIRMACION"));
    {
        // The branch as stored, trailing blanks or not (an imported cell as read).
        db::Query q = L.consulta(QStringLiteral("SELECT CP FROM SUCURSALES WHERE ") + db::Dialect::equalsPadded(QStringLiteral("SUCURSAL")),
                                 {h.value("SUCURSAL")});
        if (q.ok() && q.next()) {
            const QString cp = q.text(QStringLiteral("CP"));
            c.lugarExpedicion = clave(cp == u"0" ? h.text("LUGAREXPEDICION") : cp);
        } else if (q.ok()) {
            // No branch, no place of issue: the SAT wants a postal code there.
            L.error(QStringLiteral("La sucursal %1 del documento no existe.").arg(h.text("SUCURSAL")));
        }
    }
    // Issuer.
    {
        db::Query q = L.consulta(QStringLiteral("SELECT RFC, Denominacion, FacAtrAdquirente FROM VARSIS"), {});
        if (q.ok() && q.next()) {
            c.emisor.rfc = nombreParte(q.text(QStringLiteral("RFC")));
            c.emisor.nombre = nombreParte(q.text(QStringLiteral("Denominacion")));
            if (!q.text(QStringLiteral("FacAtrAdquirente")).isEmpty())
                c.emisor.facAtrAdquirente = clave(q.text(QStringLiteral("FacAtrAdquirente")));
        } else if (q.ok()) {
            L.error(QStringLiteral("Faltan los datos del emisor (VARSIS)."));
        }
        q = db::Query();
        c.emisor.regimenFiscal = catalogs40::ClaveRegimenFiscal(db, clave(h.text("REGIMEN")));
        if (c.emisor.regimenFiscal.isEmpty())
            L.error(QStringLiteral("El régimen fiscal del emisor \"%1\" no está en el catálogo.").arg(h.text("REGIMEN")));
    }
    // Receiver, as stored.
    {
        const QString rfc = h.text("RFC");
        const bool generico = rfc == u"XAXX010101000" || rfc == u"XEXX010101000";
        cfdi40::Receptor &rc = c.receptor;
        rc.rfc = nombreParte(rfc);
        rc.nombre = nombreParte(h.text("NOMBRE"));
        rc.domicilioFiscal = generico ? c.lugarExpedicion : limpio(h.text("CP"));
        if (rfc == u"XEXX010101000") {
            rc.residenciaFiscal = limpio(h.text("RESIDENCIAFISCAL"));
            rc.numRegIdTrib = limpio(h.text("NUMREGIDTRIB"));
        }
        rc.regimenFiscal = generico ? QStringLiteral("616") : clave(h.text("REGIMENFISCALRECEPTOR"));
        rc.usoCFDI = clave(h.text("USOCFDI"));
        if (rc.usoCFDI != u"CP01")
            L.error(QStringLiteral("El uso del CFDI de un recibo de pago debe ser CP01 (\"%1\").").arg(rc.usoCFDI));
    }
    // Related CFDIs, one node per relation type.
    if (h.entero("COMP_RELACIONADOS") == 1) {
        db::Query q = L.consulta(QStringLiteral("SELECT TIPORELACION, UUID FROM COMP_RELACIONADOS WHERE SERIE = ? AND FOLIO = ? "
                                                "ORDER BY TIPORELACION, UUID"),
                                 {serie, folio});
        while (q.ok() && q.next()) {
            const QString tipo = clave(q.text(QStringLiteral("TIPORELACION")));
            if (c.relacionados.isEmpty() || c.relacionados.last().tipoRelacion != tipo)
                c.relacionados.append({tipo, {}});
            c.relacionados.last().uuids.append(clave(q.text(QStringLiteral("UUID"))));
        }
    }
    // The one fixed concept.
    cfdi40::Concepto k;
    k.claveProdServ = QStringLiteral("84111506");
    k.cantidad = Decimal(1);
    k.claveUnidad = QStringLiteral("ACT");
    k.descripcion = QStringLiteral("Pago");
    k.objetoImp = QStringLiteral("01");
    c.conceptos.append(k);

    if (c.fecha.isValid() && r.errores.isEmpty() && conPagos) {
        if (auto p = cargarPagos(db, L, serie, folio, doc, c.fecha))
            c.complementos.append(std::make_shared<NodoPagos20>(std::move(*p)));
    } else if (!c.fecha.isValid()) {
        L.error(QStringLiteral("Falta la fecha del recibo de pago %1.").arg(doc));
    }
    r.errores.removeDuplicates();
    if (r.errores.isEmpty())
        r.comprobante = std::move(c);
    return r;
}

cfdi40::ResultadoGeneracion GenerarCFDIPago(db::Db &db, cfdi40::ContextoGeneracion ctx, const QString &serie, qint32 folio,
                                            cfdi40::ModoGeneracion modo, const cfdi40::GanchosGeneracion &ganchos)
{
    ctx.cargar = CargarComprobantePago40;
    return cfdi40::GenerarCFDI(db, ctx, serie, folio, modo, ganchos);
}

bool EscribirArchivoTimbradoPago40(db::Db &db, const QString &serie, qint32 folio, const QString &rutaSalida, QString *error,
                                   QStringList *avisos)
{
    QString e;
    const auto s = signing::LeerSerieCsd(db, text::vbTrim(serie), &e);
    if (!s || s->tipoDocumento != kTipoDocumentoPagos) {
        if (error)
            *error = s ? QStringLiteral("La serie %1 no es de recibos de pago (\"%2\").").arg(text::vbTrim(serie), s->tipoDocumento)
                       : (e.isEmpty() ? QStringLiteral("La serie %1 no está configurada.").arg(text::vbTrim(serie)) : e);
        return false;
    }
    return cfdi40::EscribirArchivoTimbrado40(db, serie, folio, rutaSalida, error, avisos, CargarComprobantePago40);
}

QStringList RevisarPagoAntesDeSellar(db::Db &db, const signing::RegistroSeries *series, const QString &serie, qint64 folio)
{
    return cfdi40::RevisarAntesDeSellar(db, series, serie, qint32(folio), CargarComprobantePago40);
}

} // namespace nuv::pagos
