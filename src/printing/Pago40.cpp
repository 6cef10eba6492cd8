#include "printing/Pago40.h"

#include "platform/report/RowSource.h"
#include "printing/Apilado.h"
#include "platform/text/Decimal.h"
#include "platform/text/Format.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace nuv::printing {

using report::Control;
using report::FormatContext;
using text::Decimal;

namespace {

QString texto(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

bool nulo(const QVariant& v)
{
    return v.isNull() || !v.isValid();
}

Decimal decimal(const QVariant& v)
{
    bool ok = false;
    const Decimal d = Decimal::fromVariant(v, &ok);
    return ok ? d : Decimal();
}

// An amount through a display mask; money never goes through a double.
QString conMascara(const QVariant& v, const QString& mascara)
{
    return text::Format(decimal(v), mascara);
}

// An amount with the mask, or the fixed text of a NULL.
QString importe(const QVariant& v, const QString& mascara, const QString& siNulo)
{
    return nulo(v) ? siNulo : conMascara(v, mascara);
}

// A stored number as plain text, without trailing zeros ("1", "17.5").
QString numeroSimple(const QVariant& v)
{
    if (nulo(v))
        return QString();
    bool ok = false;
    const Decimal d = Decimal::fromVariant(v, &ok);
    return ok ? d.normalized().toString() : texto(v);
}

const QString kMoneda6 = QStringLiteral("$#,##0.000000");
const QString kMoneda2 = QStringLiteral("$#,##0.00");

// The grid of the totals: design position of each slot, in filling order.
constexpr double kCasillas[kTotalesPago][2] = {{0, 225},    {3975, 225}, {7890, 225}, {0, 525},    {3975, 525}, {7890, 525},
                                               {0, 840},    {3975, 840}, {7890, 840}, {0, 1185},   {3975, 1185}};
constexpr double kAltoCasilla = 285;

struct TotalPago {
    const char* columna;
    const char* campo;
};
const TotalPago kTotales[kTotalesPago] = {
    {"TOTAL_RETENCIONES_IVA", "txtTotalRetencionesIVA"},
    {"TOTAL_RETENCIONES_ISR", "txtTotalRetencionesISR"},
    {"TOTAL_RETENCIONES_IEPS", "txtTotalRetencionesIEPS"},
    {"TOTAL_TRASLADO_BASE_IVA16", "txtTotalTrasladosBaseIVA16"},
    {"TOTAL_TRASLADO_IVA16", "txtTotalTrasladosImpuestoIVA16"},
    {"TOTAL_TRASLADO_BASE_IVA8", "txtTotalTrasladosBaseIVA8"},
    {"TOTAL_TRASLADO_IVA8", "txtTotalTrasladosImpuestoIVA8"},
    {"TOTAL_TRASLADO_BASE_IVA0", "txtTotalTrasladosBaseIVA0"},
    {"TOTAL_TRASLADO_IVA0", "txtTotalTrasladosImpuestoIVA0"},
    {"TOTAL_TRASLADO_BASE_IVA_EXENTO", "txtTotalTrasladosBaseIVAExento"},
    {"MONTO_TOTAL_PAGOS", "txtMontoTotalPagos"},
};

std::shared_ptr<report::RowSource> unaFila(const QStringList& columnas, const QVariantList& valores)
{
    return std::make_shared<report::MemoryRowSource>(columnas, QList<QVariantList>{valores});
}

bool hayFila(const FormatContext& ctx)
{
    return ctx.row() >= 0 && ctx.report().data && ctx.row() < ctx.report().data->rowCount();
}

} // namespace

PlanTotalesPago PlanearTotalesPago(const std::array<bool, kTotalesPago>& mostrados)
{
    PlanTotalesPago plan;
    int libre = 0;
    for (int i = 0; i < kTotalesPago; ++i) {
        if (!mostrados[size_t(i)])
            continue;
        plan.posiciones[size_t(i)] = QPointF(kCasillas[libre][0], kCasillas[libre][1]);
        libre = std::min(libre + 1, kTotalesPago - 1);
    }
    // The block ends under the row of the first free slot (the last one
    // when every total shows).
    int primeraLibre = 0;
    for (int i = 0; i < kTotalesPago; ++i)
        if (mostrados[size_t(i)])
            ++primeraLibre;
    primeraLibre = std::min(primeraLibre, kTotalesPago - 1);
    plan.alto = kCasillas[primeraLibre][1] + kAltoCasilla + 50;
    return plan;
}

AcomodoPago AcomodarPago(bool conNumOperacion)
{
    constexpr double kTopBanco = 675, kAltoBanco = 2295, kAltoImpuestos = 795;
    AcomodoPago a;
    a.banco = conNumOperacion;
    a.altoBanco = conNumOperacion ? kAltoBanco : 0;
    a.topImpuestos = kTopBanco + a.altoBanco;
    a.topDocumentos = a.topImpuestos + kAltoImpuestos + 100;
    a.altoDetalle = a.topImpuestos + kAltoImpuestos + 2300;
    return a;
}

ArPago40::ArPago40(db::Db& db) : ArFactura40(db, QStringLiteral("ArPago40"))
{
    tablaEncabezado = QStringLiteral("PAGOS");
    tablaDetalle = QStringLiteral("DETPAGOS");
    // Observations, payment method, seals and the extras print once, in
    // the report footer.
    onFormat(QStringLiteral("ReportFooter"), [this](FormatContext& c) { formatoPie2(c); });
}

void ArPago40::reportStart()
{
    ArFactura40::reportStart();
    paginas = 0;
}

std::shared_ptr<report::Report> ArPago40::bloque(const QString& nombre)
{
    auto it = m_bloques.find(nombre);
    if (it != m_bloques.end())
        return *it;
    std::shared_ptr<report::Report> r = subreporte(nombre);
    if (!r)
        throw std::runtime_error(QStringLiteral("No existe el diseño %1").arg(nombre).toStdString());
    ganchos(nombre, *r);
    m_bloques.insert(nombre, r);
    return r;
}

void ArPago40::ganchos(const QString& nombre, report::Report& r)
{
    const QString detalle = QStringLiteral("Detail");
    if (nombre == QLatin1String("ArSubPagos")) {
        r.onFormat(QStringLiteral("GroupHeader1"), [this](FormatContext& ctx) {
            Control& totales = ctx.report().at(QStringLiteral("SubTotalesPagos"));
            totales.subreport.reset();
            if (!hayFila(ctx))
                return;
            std::shared_ptr<report::Report> t = bloque(QStringLiteral("ArSubTotalesPagos"));
            t->data = filas(QStringLiteral("SELECT * FROM TOTALES_PAGOS WHERE FOLIO = ? AND SERIE = ?"), {lFolio, sSerie.trimmed()});
            totales.subreport = t;
        });
        r.onFormat(detalle, [this](FormatContext& ctx) {
            Control& pago = ctx.report().at(QStringLiteral("SubRecepcionPagosP"));
            std::shared_ptr<report::Report> p = bloque(QStringLiteral("ArSubRecepcionPagos"));
            p->data = filas(QStringLiteral("SELECT * FROM RECEPCION_PAGOS WHERE FOLIO = ? AND SERIE = ? AND PARTIDA = ?"),
                            {lFolio, sSerie.trimmed(), ctx.value(QStringLiteral("PARTIDA"))});
            pago.subreport = p;
        });
    } else if (nombre == QLatin1String("ArSubTotalesPagos")) {
        r.onFormat(detalle, [this](FormatContext& ctx) { formatoTotales(ctx); });
    } else if (nombre == QLatin1String("ArSubRecepcionPagos")) {
        r.onFormat(detalle, [this](FormatContext& ctx) { formatoPago(ctx); });
    } else if (nombre == QLatin1String("ArDocRelPagos40")) {
        r.onFormat(detalle, [this](FormatContext& ctx) { formatoDocumento(ctx); });
    } else if (nombre == QLatin1String("ArSubImpuestosP")) {
        r.onFormat(detalle, [this](FormatContext& ctx) { formatoImpuestosPago(ctx); });
    } else if (nombre == QLatin1String("ArSubImpuestosDR")) {
        r.onFormat(detalle, [this](FormatContext& ctx) { formatoImpuestosDocumento(ctx); });
    } else if (nombre == QLatin1String("ArSubImpTrasP") || nombre == QLatin1String("ArSubImpRetP")) {
        const bool traslado = nombre == QLatin1String("ArSubImpTrasP");
        r.onFormat(detalle, [traslado](FormatContext& ctx) {
            if (!hayFila(ctx))
                return;
            report::Report& rr = ctx.report();
            rr.at(QStringLiteral("txtImpuestoP")).text = texto(ctx.value(QStringLiteral("IMPUESTOP")));
            rr.at(QStringLiteral("txtImporteP")).text = importe(ctx.value(QStringLiteral("IMPORTEP")), kMoneda6, QStringLiteral("0"));
            if (!traslado)
                return;
            rr.at(QStringLiteral("txtBaseP")).text = importe(ctx.value(QStringLiteral("BASEP")), kMoneda6, QStringLiteral("0"));
            rr.at(QStringLiteral("txtTipoFactorP")).text = texto(ctx.value(QStringLiteral("TIPOFACTORP")));
            rr.at(QStringLiteral("txtTasaoCuotaP")).text =
                importe(ctx.value(QStringLiteral("TASAOCUOTAP")), QStringLiteral("0.000000"), QStringLiteral("0"));
        });
    } else if (nombre == QLatin1String("ArSubImpTrasDR") || nombre == QLatin1String("ArSubImpRetDR")) {
        r.onFormat(detalle, [](FormatContext& ctx) {
            if (!hayFila(ctx))
                return;
            report::Report& rr = ctx.report();
            // A base that was never stored prints empty: no value is made up.
            rr.at(QStringLiteral("txtBaseDR")).text = importe(ctx.value(QStringLiteral("BASE")), kMoneda6, QString());
            rr.at(QStringLiteral("txtImpuestoDR")).text = texto(ctx.value(QStringLiteral("IMPUESTO")));
            rr.at(QStringLiteral("txtTipoFactorDR")).text = texto(ctx.value(QStringLiteral("TIPO_FACTOR")));
            rr.at(QStringLiteral("txtTasaoCuotaDR")).text =
                importe(ctx.value(QStringLiteral("TASA_OCUOTA")), QStringLiteral("0.000000"), QStringLiteral("0"));
            rr.at(QStringLiteral("txtImporteDR")).text =
                importe(ctx.value(QStringLiteral("IMPORTE")), kMoneda6, QStringLiteral("0.000000"));
        });
    }
}

void ArPago40::formatoTotales(FormatContext& ctx)
{
    if (!hayFila(ctx))
        return;
    report::Report& r = ctx.report();
    db::Query q = consulta(QStringLiteral("SELECT * FROM TOTALES_PAGOS WHERE SERIE = ? AND FOLIO = ?"),
                           {texto(ctx.value(QStringLiteral("SERIE"))), ctx.value(QStringLiteral("FOLIO"))});
    std::array<bool, kTotalesPago> mostrados{};
    if (q.next()) {
        for (int i = 0; i < kTotalesPago; ++i) {
            const QVariant v = q.value(QLatin1String(kTotales[i].columna));
            r.at(QLatin1String(kTotales[i].campo)).text = conMascara(nulo(v) ? QVariant(0) : v, kMoneda2);
            // Shown when the amount as printed (two places) is above zero.
            const Decimal d = decimal(v).round(2);
            mostrados[size_t(i)] = !d.isZero() && !d.isNegative();
        }
    }
    const PlanTotalesPago plan = PlanearTotalesPago(mostrados);
    for (int i = 0; i < kTotalesPago; ++i) {
        Control& marco = r.at(QStringLiteral("frm%1").arg(i + 1));
        const std::optional<QPointF>& pos = plan.posiciones[size_t(i)];
        marco.visible = pos.has_value();
        if (pos) {
            marco.setLeft(pos->x());
            marco.setTop(pos->y());
        }
    }
    ctx.section().height = plan.alto;
}

void ArPago40::formatoPago(FormatContext& ctx)
{
    if (!hayFila(ctx))
        return;
    report::Report& r = ctx.report();
    const QString serie = texto(ctx.value(QStringLiteral("SERIE")));
    const QVariant folio = ctx.value(QStringLiteral("FOLIO"));
    const QVariant numero = ctx.value(QStringLiteral("CONTROL_RP"));
    if (nulo(folio) || nulo(numero))
        throw std::runtime_error("El pago no tiene folio o número de pago");
    auto poner = [&](const char* campo, const QString& valor) { r.at(QLatin1String(campo)).text = valor; };

    const QDateTime fecha = ctx.value(QStringLiteral("FECHAPAGO")).toDateTime();
    poner("txtFechaPago", fecha.isValid() ? fecha.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString());
    const QString forma = texto(ctx.value(QStringLiteral("FORMADEPAGOP")));
    poner("txtFormaDePagoP", forma.isEmpty() ? QString() : catalogo(QStringLiteral("CAT_FORMAPAGO"), forma));
    const QString moneda = texto(ctx.value(QStringLiteral("MONEDAP")));
    poner("txtMonedaP", moneda.isEmpty() ? QString() : catalogo(QStringLiteral("CAT_MONEDA"), moneda));
    poner("txtTipoCambioP", conMascara(ctx.value(QStringLiteral("TIPOCAMBIOP")), kMoneda6));
    poner("txtMonto", conMascara(ctx.value(QStringLiteral("MONTO")), kMoneda6));
    const std::pair<const char*, const char*> banco[] = {
        {"txtNumOperacion", "NUMOPERACION"},   {"txtRfcEmisorCtaOrd", "RFCEMISORCTAORD"}, {"txtNomBancoOrdExt", "NOMBANEXTORD"},
        {"txtCtaOrdenante", "CTAORDENANTE"},   {"txtRfcEmisorCtaBen", "RFCEMISORCTABEN"}, {"txtCtaBeneficiario", "CTABENEFICIARIO"},
        {"txtTipoCadPago", "TIPOCADPAGO"},     {"txtCertPago", "CERTPAGO"},               {"txtCadPago", "CADPAGO"},
        {"txtSelloPago", "SELLOPAGO"}};
    for (const auto& [campo, columna] : banco)
        poner(campo, texto(ctx.value(QLatin1String(columna))));

    // The same block prints every payment: each one decides its bank frame
    // and places from the design, so a payment without an operation number
    // never hides the next payment's bank data.
    const AcomodoPago a = AcomodarPago(!r.at(QStringLiteral("txtNumOperacion")).text.isEmpty());
    Control& marco = r.at(QStringLiteral("frmBanco"));
    marco.visible = a.banco;
    marco.setHeight(a.altoBanco);
    r.at(QStringLiteral("lblmpuestosP")).setTop(a.topImpuestos);
    r.at(QStringLiteral("SubImpP")).setTop(a.topImpuestos + 210);
    r.at(QStringLiteral("lblDoctosPagadosRel")).setTop(a.topDocumentos);
    r.at(QStringLiteral("subDoctosRelPagados")).setTop(a.topDocumentos + 210);
    ctx.section().height = a.altoDetalle;
    // What the sub-blocks leave below them is not printed blank.
    ctx.section().canShrink = true;

    Control& impuestos = r.at(QStringLiteral("SubImpP"));
    impuestos.subreport.reset();
    const QVariantList llave{serie, folio, numero};
    const bool conImpuestos =
        consulta(QStringLiteral("SELECT 1 FROM IMPUESTOS_TRASLADOSP WHERE SERIE = ? AND FOLIO = ? AND PARTIDA_RP = ?"), llave).next()
        || consulta(QStringLiteral("SELECT 1 FROM IMPUESTOS_RETENCIONESP WHERE SERIE = ? AND FOLIO = ? AND PARTIDA_RP = ?"), llave).next();
    if (conImpuestos) {
        std::shared_ptr<report::Report> b = bloque(QStringLiteral("ArSubImpuestosP"));
        b->data = unaFila({QStringLiteral("PARTIDA_RP"), QStringLiteral("SERIE"), QStringLiteral("FOLIO")}, {numero, serie, folio});
        impuestos.subreport = b;
    }

    Control& documentos = r.at(QStringLiteral("subDoctosRelPagados"));
    documentos.subreport.reset();
    std::shared_ptr<report::RowSource> docs =
        filas(QStringLiteral("SELECT SERIE, FOLIO, PARTIDA, CONTROL_RP, IDDOCUMENTO, SERIEF, FOLIOF, MONEDADR, "
                             "EQUIVALENCIA_DR AS EQUIVALENCIADR, NUMPARCIALIDAD, IMPSALDOANT, IMPPAGADO, IMPSALDOINSOLUTO, "
                             "OBJETO_IMP_DR AS OBJETOIMPDR FROM PAGOS_DETDR WHERE SERIE = ? AND FOLIO = ? AND CONTROL_RP = ? "
                             "ORDER BY PARTIDA"),
              llave);
    if (docs->rowCount() > 0) {
        std::shared_ptr<report::Report> b = bloque(QStringLiteral("ArDocRelPagos40"));
        b->data = docs;
        documentos.subreport = b;
    }
}

void ArPago40::formatoDocumento(FormatContext& ctx)
{
    if (!hayFila(ctx))
        return;
    report::Report& r = ctx.report();
    auto poner = [&](const char* campo, const QString& valor) { r.at(QLatin1String(campo)).text = valor; };
    auto valor = [&](const char* columna) { return ctx.value(QLatin1String(columna)); };
    auto oCero = [&](const char* columna) {
        const QVariant v = valor(columna);
        return nulo(v) ? QStringLiteral("0") : numeroSimple(v);
    };

    poner("txtIdDocumento", texto(valor("IDDOCUMENTO")));
    poner("txtSerieF", texto(valor("SERIEF")));
    poner("txtFolioF", nulo(valor("FOLIOF")) ? QStringLiteral("0") : texto(valor("FOLIOF")));
    const QString moneda = texto(valor("MONEDADR"));
    poner("txtMonedaDR", moneda.isEmpty() ? QString() : catalogo(QStringLiteral("CAT_MONEDA"), moneda));
    // An equivalence that was never stored prints empty: no value is made up.
    poner("txtEquivalenciaDR", numeroSimple(valor("EQUIVALENCIADR")));
    poner("txtNumparcialidad", oCero("NUMPARCIALIDAD"));
    poner("txtImpSaldoAnt", conMascara(valor("IMPSALDOANT"), kMoneda2));
    poner("txtImpPagado", conMascara(valor("IMPPAGADO"), kMoneda2));
    poner("txtImpSaldoInsoluto", conMascara(valor("IMPSALDOINSOLUTO"), kMoneda2));
    const QString objeto = texto(valor("OBJETOIMPDR"));
    poner("txtObjetoImpDR", objeto.isEmpty() ? QString() : catalogo(QStringLiteral("CAT_OBJETOIMP"), objeto));

    const QVariant partida = nulo(valor("PARTIDA")) ? QVariant(0) : valor("PARTIDA");
    std::shared_ptr<report::Report> b = bloque(QStringLiteral("ArSubImpuestosDR"));
    b->data = unaFila({QStringLiteral("SERIE"), QStringLiteral("FOLIO"), QStringLiteral("PARTIDA"), QStringLiteral("CONTROL_RP")},
                      {valor("SERIE"), valor("FOLIO"), partida, valor("CONTROL_RP")});
    r.at(QStringLiteral("SubImpDR")).subreport = b;
}

void ArPago40::formatoImpuestosPago(FormatContext& ctx)
{
    if (!hayFila(ctx))
        return;
    report::Report& r = ctx.report();
    const QVariantList llave{texto(ctx.value(QStringLiteral("SERIE"))), ctx.value(QStringLiteral("FOLIO")),
                             ctx.value(QStringLiteral("PARTIDA_RP"))};
    // Each payment decides both areas anew: the block is shared by all.
    const std::pair<const char*, const char*> tipos[] = {{"IMPUESTOS_RETENCIONESP", "ArSubImpRetP"},
                                                         {"IMPUESTOS_TRASLADOSP", "ArSubImpTrasP"}};
    const char* controles[] = {"SubImpRP", "SubImpTP"};
    for (int i = 0; i < 2; ++i) {
        Control& c = r.at(QLatin1String(controles[i]));
        c.subreport.reset();
        // Table names come from the fixed list above.
        std::shared_ptr<report::RowSource> f = filas(
            QStringLiteral("SELECT * FROM %1 WHERE SERIE = ? AND FOLIO = ? AND PARTIDA_RP = ?").arg(QLatin1String(tipos[i].first)), llave);
        if (f->rowCount() == 0)
            continue;
        std::shared_ptr<report::Report> b = bloque(QLatin1String(tipos[i].second));
        b->data = f;
        c.subreport = b;
    }
}

void ArPago40::formatoImpuestosDocumento(FormatContext& ctx)
{
    if (!hayFila(ctx))
        return;
    report::Report& r = ctx.report();
    const std::tuple<const char*, const char*, const char*> tipos[] = {{"Retencion", "ArSubImpRetDR", "SubImpRDR"},
                                                                       {"Traslado", "ArSubImpTrasDR", "SubImpTDR"}};
    for (const auto& [tipo, diseno, control] : tipos) {
        Control& c = r.at(QLatin1String(control));
        c.subreport.reset();
        std::shared_ptr<report::RowSource> f =
            filas(QStringLiteral("SELECT * FROM IMPUESTOS_PAGOS_DR WHERE SERIE = ? AND FOLIO = ? AND PARTIDA_DR = ? "
                                 "AND CONTROL_RP = ? AND TIPO_IMPUESTO = ?"),
                  {texto(ctx.value(QStringLiteral("SERIE"))), ctx.value(QStringLiteral("FOLIO")), ctx.value(QStringLiteral("PARTIDA")),
                   ctx.value(QStringLiteral("CONTROL_RP")), QLatin1String(tipo)});
        c.visible = f->rowCount() > 0;
        if (!c.visible)
            continue;
        std::shared_ptr<report::Report> b = bloque(QLatin1String(diseno));
        b->data = f;
        c.subreport = b;
    }
}

void ArPago40::formatoEncabezado(FormatContext& ctx)
{
    // The receipt prints the receiver's fiscal residence as stored, without
    // the country's catalogue text the invoice adds.
    const QString residencia = at(QStringLiteral("txtResidenciaFiscal")).text;
    ArFactura40::formatoEncabezado(ctx);
    at(QStringLiteral("txtResidenciaFiscal")).text = residencia;
    // The acquirer attribute of the issuer's record; without a record the
    // caption stays with an empty field.
    db::Query q = m_db.query(QStringLiteral("SELECT FACATRADQUIRENTE FROM VARSIS"));
    Control& fac = at(QStringLiteral("txtFacAtrAdquierente"));
    if (q.ok() && q.next()) {
        fac.text = q.text(QStringLiteral("FACATRADQUIRENTE"));
        fac.visible = !fac.text.isEmpty();
        at(QStringLiteral("lblFacAtrAdquierente")).visible = fac.visible;
    } else {
        fac.text.clear();
    }
}

void ArPago40::formatoDetalle(FormatContext& ctx)
{
    // Each step stands alone: one that fails leaves the line with the rest.
    auto paso = [](const auto& f) {
        try {
            f();
        } catch (const std::exception&) {
        }
    };
    paso([&] { paginas = registros > 16 ? std::ceil(registros / 16.0) : 1; });
    paso([&] {
        const bool sinCantidad = decimal(ctx.value(QStringLiteral("CANTIDAD"))).isZero();
        if (sinCantidad && decimal(ctx.value(QStringLiteral("PRECIO"))).isZero())
            for (const char* n : {"Field27", "txtPrecio", "Field25"})
                at(QLatin1String(n)).text.clear();
        if (sinCantidad && decimal(ctx.value(QStringLiteral("IMPORTE"))).isZero())
            for (const char* n : {"Field27", "Field25"})
                at(QLatin1String(n)).text.clear();
    });
    paso([&] {
        const std::pair<const char*, const char*> textos[] = {{"txtClaveUnidad", "CAT_CLAVEUNIDAD"},
                                                              {"txtClaveProdServ", "CAT_CLAVEPRODSERV"}};
        for (const auto& [campo, tabla] : textos) {
            Control& c = at(QLatin1String(campo));
            if (!c.text.isEmpty())
                c.text = catalogo(QLatin1String(tabla), c.text);
        }
    });
    paso([&] {
        const QString objeto = texto(ctx.value(QStringLiteral("OBJETOIMP")));
        if (!objeto.isEmpty())
            at(QStringLiteral("txtObjetoImp")).text = catalogo(QStringLiteral("CAT_OBJETOIMP"), objeto);
    });
    contarLinea();
}

void ArPago40::formatoPie1(FormatContext&)
{
    const QString serie = sSerie.trimmed();
    std::shared_ptr<report::Report> pagos = bloque(QStringLiteral("ArSubPagos"));
    pagos->data = filas(QStringLiteral("SELECT P.SERIE, P.FOLIO, RP.PARTIDA FROM PAGOS P INNER JOIN RECEPCION_PAGOS RP "
                                       "ON P.SERIE = RP.SERIE AND P.FOLIO = RP.FOLIO WHERE P.FOLIO = ? AND P.SERIE = ? "
                                       "ORDER BY RP.PARTIDA"),
                        {lFolio, serie});
    at(QStringLiteral("SubComplementoPagos")).subreport = pagos;

    Control& relacionados = at(QStringLiteral("SubRelacionados"));
    std::shared_ptr<report::RowSource> rel =
        filas(QStringLiteral("SELECT * FROM COMP_RELACIONADOS WHERE SERIE = ? AND FOLIO = ?"), {serie, lFolio});
    relacionados.visible = rel->rowCount() > 0;
    if (relacionados.visible)
        adjuntar(relacionados, QStringLiteral("ArDocRelacionados"), rel);
    else
        relacionados.subreport.reset();
}

void ArPago40::formatoPie2(FormatContext& ctx)
{
    // A receipt carries no addenda: nothing breaks the page here, and the
    // pages from here on carry no column titles.
    Control& salto = at(QStringLiteral("PageBreak1"));
    if (salto.enabled)
        sectionAt(QStringLiteral("PageHeader")).visible = false;
    salto.enabled = false;
    // The footer is 2620 high whatever the driver set, and grows to hold
    // what it shows below that (the extras).
    AltoHastaControles(ctx.section(), 2620);
    Control& metodo = at(QStringLiteral("txtMetodoPago"));
    metodo.text = metodo.text.toUpper();
}

void ArPago40::formatoPie3(FormatContext& ctx)
{
    ctx.section().visible = false;
}

void ArPago40::formatoPiePagina(FormatContext& ctx)
{
    // The receipt's one concept line prints on the first page: the pages
    // after it (payments, seals) carry no column titles.
    if (lineasFormateadas() > 0)
        sectionAt(QStringLiteral("PageHeader")).visible = false;
    // The seals print once, after the payments, wherever they end: the
    // issuer's seal keeps its caption "SELLO DIGITAL DEL EMISOR" there.
    if (ctx.pageNumber() == paginas) {
        for (const char* n : {"Field9", "Label35", "Field16"})
            at(QLatin1String(n)).visible = true;
    }
}

} // namespace nuv::printing
