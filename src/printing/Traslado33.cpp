#include "printing/Traslado33.h"
#include "printing/Apilado.h"
#include "printing/TextosCatalogo.h"

#include "platform/report/FieldFormat.h"
#include "platform/text/Trim.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace nuv::printing {

using report::Control;
using report::FormatContext;
using text::Decimal;

namespace {

// A text that reads as an amount: digits, grouped by commas or not, an
// optional fraction, a minus sign and a dollar sign before them, blanks
// around. Any other text (one with the euro sign) is no number.
bool LeeImporte(const QString& texto, Decimal* valor)
{
    static const QRegularExpression re(
        QStringLiteral("^ *(-?) *\\$? *(-?) *((?:\\d{1,3}(?:,\\d{3})+|\\d+)(?:\\.\\d*)?|\\.\\d+) *$"));
    const QRegularExpressionMatch m = re.match(texto);
    if (!m.hasMatch() || (!m.captured(1).isEmpty() && !m.captured(2).isEmpty()))
        return false;
    bool ok = false;
    const Decimal d = Decimal::fromString(m.captured(3).remove(u','), &ok);
    if (!ok)
        return false;
    *valor = m.captured(1).isEmpty() && m.captured(2).isEmpty() ? d : -d;
    return true;
}

// A summed amount of a tax the summary names: a NULL one stops the footer.
Decimal ImporteResumen(const db::Query& q)
{
    if (q.isNull(QStringLiteral("IMPORTE")))
        throw std::runtime_error("Un impuesto del traslado no tiene importe");
    return Decimal::fromVariant(q.value(QStringLiteral("IMPORTE")));
}

} // namespace

ArTraslado33::ArTraslado33(db::Db& db) : ArEventos33(db, QStringLiteral("ArTraslado33"))
{
    tablaEncabezado = QStringLiteral("TRASLADOS");
    tablaDetalle = QStringLiteral("DETTRASLADOS");
    // A cancelled transfer prints without a watermark.
    watermark.clear();
    m_factorVacioCuenta = true;
    localSinTextoFalla = true;
    // Without the transfer's header row the tax amounts keep their plain numbers.
    impuestosLlanosSinMoneda = true;
}

void ArTraslado33::reportStart()
{
    ArEventos33::reportStart();
    m_detalleCorto = false;
    m_cerosPublico = false;
}

QString ArTraslado33::serieFilas() const
{
    return text::vbRTrim(sSerie);
}

bool ArTraslado33::monedaEsEuro(const QString& moneda) const
{
    const QString m = text::vbTrim(moneda);
    return m == QLatin1String("Euro") || m == QLatin1String("EUROS") || m == QLatin1String("E");
}

void ArTraslado33::mostrarTrasUltimaPagina()
{
    for (const char* n : {"Label28", "lblLetra", "Label23", "Field9", "Label35", "Field16", "Label18", "Label40", "Label19", "Label20",
                          "txtIva", "Label5"})
        at(QLatin1String(n)).visible = true;
}

void ArTraslado33::formatoPiePagina(FormatContext& ctx)
{
    sinTitulosTrasLineas();
    // Visibility set here shows in a totals footer formatted after this
    // page; the bound amounts are rewritten by that footer itself.
    const double pagina = ctx.pageNumber();
    if (pagina == paginas) {
        mostrarTrasUltimaPagina();
        m_cerosPublico = DESGLOCE == 0 && EsRfcGenerico(at(QStringLiteral("txtRFC")).text);
        for (const char* n : {"Field18", "Field21", "Field17"})
            at(QLatin1String(n)).visible = true;
    } else if (pagina < paginas) {
        at(QStringLiteral("Label30")).visible = false;
    }
}

void ArTraslado33::formatoDetalle(FormatContext& ctx)
{
    // A NULL cannot be a caption: the line leaves that caption as it was.
    // The invoice's withholding captions take nothing from the transfer's rows.
    auto nulo = [&ctx](const char* columna) {
        const QVariant v = ctx.value(QLatin1String(columna));
        return !v.isValid() || v.isNull();
    };
    const char* const conservar[] = {"Label40", "lblLetra", "Label49", "Label68", "Label69", "Label70"};
    QStringList antes;
    for (const char* n : conservar)
        antes << at(QLatin1String(n)).text;
    const bool sinDescuento = nulo("DESCRIPDESCUENTO");
    const bool sinLetra = nulo("LETRA");

    ArEventos33::formatoDetalle(ctx);

    for (int i = 0; i < int(std::size(conservar)); ++i) {
        const bool deja = i >= 3 || (i == 0 && sinDescuento) || (i > 0 && sinLetra);
        if (deja)
            at(QLatin1String(conservar[i])).text = antes.at(i);
    }

    // Without a property account the band closes under the unit and
    // product keys, for this line and every later one.
    if (!at(QStringLiteral("SubClavPredial")).visible)
        m_detalleCorto = true;
    if (!m_detalleCorto)
        return;
    sectionAt(QStringLiteral("Detail")).height = 585;
    at(QStringLiteral("SubAduanales")).setTop(570);
    at(QStringLiteral("SubClavPredial")).setTop(585);
    at(QStringLiteral("Line13")).rect = QRectF(QPointF(60, 570), QPointF(11565, 570));
}

void ArTraslado33::formatoPie1(FormatContext&)
{
    relacionados();
    // Only the 2.0 block prints here; later Carta Porte versions have their own layout.
    if (Complemento == QLatin1String("CPorte2.0"))
        adjuntarComplemento(at(QStringLiteral("SubCartaPorte")), QStringLiteral("ArCartaPorte"));
}

void ArTraslado33::resumenImpuestos()
{
    const QString desde = ImpuestosConCatalogo() + QStringLiteral("WHERE A.SERIE = ? AND A.FOLIO = ? ");
    const QVariantList llave{serieFilas(), lFolio};
    // A transferred tax whose name holds "IVA" is IVA; every other name,
    // and every withheld one, compares whole. A NULL name or factor meets
    // no test.
    auto cual = [](const QString& impuesto, bool trasladado) {
        if (impuesto == QLatin1String("IVA") || (trasladado && impuesto.contains(QLatin1String("IVA"))))
            return 0;
        return impuesto == QLatin1String("IEPS") ? 1 : impuesto == QLatin1String("ISR") ? 2 : -1;
    };
    ResumenImpuestos r;
    db::Query tras = consulta(QStringLiteral("SELECT B.DESCRIPCION AS IMPUESTO, A.TIPOFACTOR, SUM(A.IMPORTE) AS IMPORTE ") + desde
                                  + QStringLiteral("AND A.RETENCIONOTRASLADO = 'Traslado' GROUP BY A.TIPOFACTOR, B.DESCRIPCION"),
                              llave);
    while (tras.next()) {
        if (tras.isNull(QStringLiteral("IMPUESTO")) || tras.isNull(QStringLiteral("TIPOFACTOR")))
            continue;
        const int t = cual(tras.text(QStringLiteral("IMPUESTO")), true);
        if (t < 0)
            continue;
        if (tras.text(QStringLiteral("TIPOFACTOR")) == QLatin1String("Exento")) {
            r.exento[t] = true;
            continue;
        }
        r.trasladado[t] += ImporteResumen(tras);
        r.presente[t] = true;
    }
    db::Query ret = consulta(QStringLiteral("SELECT B.DESCRIPCION AS IMPUESTO, SUM(A.IMPORTE) AS IMPORTE ") + desde
                                 + QStringLiteral("AND A.RETENCIONOTRASLADO = 'Retencion' GROUP BY B.DESCRIPCION"),
                             llave);
    while (ret.next()) {
        const int t = ret.isNull(QStringLiteral("IMPUESTO")) ? -1 : cual(ret.text(QStringLiteral("IMPUESTO")), false);
        if (t < 0)
            continue;
        r.retenido[t] = ImporteResumen(ret);
        r.conRetencion[t] = true;
    }
    mostrarResumenImpuestos(r);
}

void ArTraslado33::bloqueTimbre(FormatContext& ctx, qint16 inicio)
{
    if (inicio > std::numeric_limits<qint16>::max() - 90)
        throw std::runtime_error("El bloque del timbre no cabe en el pie del traslado");
    Control& metodo = at(QStringLiteral("Label78"));
    metodo.setTop(inicio + 90);
    at(QStringLiteral("Field54")).setTop(inicio + 90);
    // Each under the one before, shown or not.
    const Control* antes = &metodo;
    for (const char* n : {"Label30", "Field9", "LabelSelloSat", "FieldSelloSat", "Label35", "Field16"}) {
        Control& c = at(QLatin1String(n));
        c.setTop(Fondo(*antes));
        antes = &c;
    }
    at(QStringLiteral("imgCBB")).setTop(metodo.top() + 60);

    // The frame and the section keep their design heights; only a stamp
    // block that reaches lower makes them longer.
    Control& marco = at(QStringLiteral("Shape7"));
    marco.setHeight(std::max(marco.height(), Fondo(*antes) + 200 - marco.top()));
    ctx.section().height = std::max(ctx.section().height, Fondo(marco) + 30);
    // The single-payment legend stands at the end of the payment method's line.
    at(QStringLiteral("Label23")).setTop(metodo.top());
}

void ArTraslado33::formatoPie2(FormatContext& ctx)
{
    // What the page footer of the estimated last page wrote, when it came
    // before this footer.
    if (m_cerosPublico) {
        for (const char* n : {"Field18", "Field21", "Field17"})
            at(QLatin1String(n)).text = QStringLiteral("0.00");
    }

    if (at(QStringLiteral("PageBreak1")).enabled)
        sectionAt(QStringLiteral("PageHeader")).visible = false;

    // A euro transfer shows its totals with the euro sign.
    const bool euro = monedaEuro(totalesDocumento());

    // A local tax's rate prints as stored: its box has no mask.
    impuestosLocales();
    resumenImpuestos();
    apilarImpuestosLocales(50);

    // The stamp block starts under the lower of the total line and the observations.
    Control& obs = at(QStringLiteral("Field33"));
    if (obs.text.isEmpty())
        obs.setHeight(0);
    double inicio = Fondo(at(QStringLiteral("Field28")));
    if (!obs.text.isEmpty() && Fondo(obs) > inicio)
        inicio = Fondo(obs);
    if (inicio > std::numeric_limits<qint16>::max())
        throw std::runtime_error("El bloque del timbre no cabe en el pie del traslado");

    mascaraImpuestos(euro);
    bloqueTimbre(ctx, qint16(std::lround(inicio)));

    // Every total that reads as a number keeps its cents, without a sign;
    // a euro total already carries its own.
    for (const QString& n : totalesDocumento()) {
        Control& c = at(n);
        Decimal d;
        if (!LeeImporte(c.text, &d))
            continue;
        c.text = report::formatValue(QVariant(d.toString()), QStringLiteral("###,###,##0.00"));
        c.format.clear();
    }
}

void ArTraslado33::formatoPie3(FormatContext& ctx)
{
    // Only the addenda: Carta Porte 3.x prints on the 4.0 layouts.
    const QString complemento = Complemento;
    Complemento.clear();
    ArFactura40::formatoPie3(ctx);
    Complemento = complemento;
}

} // namespace nuv::printing
