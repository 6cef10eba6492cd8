#include "printing/Pago33.h"
#include "printing/Apilado.h"

#include "platform/report/FieldFormat.h"
#include "platform/text/Decimal.h"
#include "platform/text/Trim.h"
#include "printing/TextosCatalogo.h"

#include <algorithm>

namespace nuv::printing {

using report::Control;
using report::FormatContext;

namespace {

// Band of a payment, in twips from its top.
constexpr double kInicioBanco = 1230;
constexpr double kInicioSpei = 2085;
constexpr double kAltoPago = 3075;
constexpr double kFinBordes = 3120;

const char* const kBanco[] = {"Label108", "Field68", "Label110", "Field70", "Label111",
                              "Field71",  "Label112", "Field72", "Label109", "Field69", "Line24"};
const char* const kSpei[] = {"Label119", "Field79", "Label120", "Field80", "Label121", "Field81", "Label122", "Field82", "Line21"};
const char* const kCamposBanco[] = {"Field68", "Field69", "Field70", "Field71", "Field72"};
const char* const kCamposSpei[] = {"Field79", "Field80", "Field81", "Field82"};

const char* const kColumnasPago[] = {"CONTROL_RP",      "FECHAPAGO",       "FORMADEPAGOP", "MONEDAP",     "TIPOCAMBIOP",
                                     "MONTO",           "NUMOPERACION",    "RFCEMISORCTAORD", "NOMBANEXTORD", "CTAORDENANTE",
                                     "RFCEMISORCTABEN", "CTABENEFICIARIO", "TIPOCADPAGO",  "CERTPAGO",    "CADPAGO",
                                     "SELLOPAGO"};

} // namespace

FilasImpresion ConsultaPago33(db::Db& db, const QString& serie, qint32 folio, const QString& tabla, const QString& detalle)
{
    FilasImpresion encabezado = ConsultaEncabezadoPago33(db, serie, folio, tabla, detalle);
    if (!encabezado.ok() || !encabezado.filas || encabezado.filas->rowCount() == 0)
        return encabezado;
    const report::RowSource& h = *encabezado.filas;

    QStringList columnas;
    QVariantList fijas;
    for (int c = 0; c < h.columnCount(); ++c) {
        columnas << h.columnName(c);
        fijas << h.value(0, c);
    }
    QStringList sel;
    for (const char* c : kColumnasPago) {
        columnas << QLatin1String(c);
        sel << QLatin1String(c);
    }
    db::Query q = db.query(QStringLiteral("SELECT %1 FROM RECEPCION_PAGOS WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA")
                               .arg(sel.join(QStringLiteral(", "))),
                           {serie, folio});
    FilasImpresion res;
    if (!q.ok()) {
        res.error = q.error();
        return res;
    }
    QList<QVariantList> filas;
    while (q.next()) {
        QVariantList fila = fijas;
        for (int i = 0; i < sel.size(); ++i)
            fila << report::engineNeutral(q.value(i), q.decimalAsText(i));
        filas << fila;
    }
    res.filas = std::make_shared<report::MemoryRowSource>(columnas, filas);
    return res;
}

BandaPago33 BandaPago(bool conDatosBanco, bool conDatosSpei)
{
    if (!conDatosBanco)
        return {false, false, kInicioBanco};
    if (!conDatosSpei)
        return {true, false, kInicioSpei};
    return {true, true, kAltoPago};
}

QString ImportePago33(const QVariant& valor, bool euro)
{
    if (valor.isNull() || !valor.isValid())
        return {};
    bool ok = false;
    const text::Decimal d = text::Decimal::fromVariant(valor, &ok);
    if (!ok)
        return valor.toString();
    return report::formatValue(QVariant(d.toString()),
                               euro ? QStringLiteral("€###,###,###,##0.00####") : QStringLiteral("$###,###,###,##0.00####"));
}

ArPago33::ArPago33(db::Db& db, const QString& diseno) : ArEventos33(db, diseno)
{
    tablaEncabezado = QStringLiteral("PAGOS");
    tablaDetalle = QStringLiteral("DETPAGOS");
    onFormat(QStringLiteral("GroupHeader1"), [this](FormatContext& c) { formatoPago(c); });
    // The receipt's own design prints its stamp block and extras once, in
    // the report footer; the customer designs keep them in group footers,
    // as the invoice does.
    if (!section(QStringLiteral("GroupFooter2")))
        onFormat(QStringLiteral("ReportFooter"), [this](FormatContext& c) { formatoPie2(c); });
}

void ArPago33::reportStart()
{
    ArEventos33::reportStart();
    // The design heights of this pass: collapsed bands get them back.
    m_altoDetalle = sectionAt(QStringLiteral("Detail")).height;
    m_altoRelacionados = sectionAt(QStringLiteral("GroupFooter1")).height;
}

void ArPago33::formatoPago(FormatContext& ctx)
{
    auto vacio = [this](const char* n) { return text::vbTrim(at(QLatin1String(n)).text).isEmpty(); };
    const bool banco = !std::all_of(std::begin(kCamposBanco), std::end(kCamposBanco), vacio);
    const bool spei = !std::all_of(std::begin(kCamposSpei), std::end(kCamposSpei), vacio);
    // Every payment starts from the band's design, whatever the one before hid.
    const BandaPago33 b = BandaPago(banco, spei);
    for (const char* n : kBanco)
        at(QLatin1String(n)).visible = b.banco;
    for (const char* n : kSpei)
        at(QLatin1String(n)).visible = b.spei;
    for (const char* n : {"Line22", "Line23"}) {
        Control& borde = at(QLatin1String(n));
        borde.rect.setBottom(b.banco && b.spei ? kFinBordes : b.alto);
    }
    ctx.section().height = b.alto;

    const bool euro = m_euros && monedaPagoEuro(at(QStringLiteral("Field75")).text);
    Control& monto = at(QStringLiteral("Field74"));
    monto.text = ImportePago33(ctx.value(QStringLiteral("MONTO")), euro);
    monto.format.clear();
}

bool ArPago33::monedaPagoEuro(const QString& moneda) const
{
    return EsMonedaEuro(moneda);
}

void ArPago33::formatoDetalle(FormatContext& ctx)
{
    Control& sub = at(QStringLiteral("SubReportPagosRel"));
    auto datos = filas(QStringLiteral("SELECT * FROM PAGOS_DETDR WHERE SERIE = ? AND FOLIO = ? AND CONTROL_RP = ? ORDER BY PARTIDA"),
                       {sSerie.trimmed(), lFolio, ctx.value(QStringLiteral("CONTROL_RP"))});
    if (datos->rowCount() == 0) {
        sub.visible = false;
        sub.subreport.reset();
        ctx.section().height = 0;
    } else {
        adjuntar(sub, QStringLiteral("ArDocRelPagos33"), datos);
        if (sub.subreport && !std::exchange(m_documentosEnganchados, true)) {
            // Each paid document's amounts in its own currency.
            sub.subreport->onFormat(QStringLiteral("Detail"), [this](FormatContext& c) {
                const bool euro = monedaPagoEuro(c.control(QStringLiteral("Field47")).text);
                for (const auto& [campo, columna] : {std::pair{"Field50", "IMPSALDOANT"}, std::pair{"Field51", "IMPPAGADO"},
                                                     std::pair{"Field52", "IMPSALDOINSOLUTO"}}) {
                    Control& f = c.control(QLatin1String(campo));
                    f.text = ImportePago33(c.value(QLatin1String(columna)), euro);
                    f.format.clear();
                }
            });
        }
        sub.visible = true;
        ctx.section().height = m_altoDetalle;
    }
    contarLinea();
}

void ArPago33::formatoPie1(FormatContext& ctx)
{
    // The receipt's related CFDIs, after each of its payments.
    Control& sub = at(QStringLiteral("SubReportRelacionados"));
    auto datos = filas(QStringLiteral("SELECT * FROM COMP_RELACIONADOS WHERE SERIE = ? AND FOLIO = ?"), {sSerie.trimmed(), lFolio});
    if (datos->rowCount() == 0) {
        sub.visible = false;
        sub.subreport.reset();
        ctx.section().height = 0;
        return;
    }
    adjuntar(sub, QStringLiteral("ArDocRelacionados"), datos);
    sub.visible = true;
    ctx.section().height = m_altoRelacionados;
}

void ArPago33::formatoPie2(FormatContext& ctx)
{
    if (at(QStringLiteral("PageBreak1")).enabled)
        sectionAt(QStringLiteral("PageHeader")).visible = false;
    // 2620 high whatever the driver set, grown to the extras it shows below.
    AltoHastaControles(ctx.section(), 2620);
    Control& metodo = at(campoMetodoPago());
    metodo.text = metodo.text.toUpper();
}

void ArPago33::formatoPiePagina(FormatContext&)
{
    // The page header holds nothing: no rule of its own.
}

ArPago33Preview::ArPago33Preview(db::Db& db) : ArPago33Preview(db, QStringLiteral("ArPago33Preview"))
{
}

ArPago33Preview::ArPago33Preview(db::Db& db, const QString& diseno) : ArPago33(db, diseno)
{
    m_euros = false;
}

} // namespace nuv::printing
