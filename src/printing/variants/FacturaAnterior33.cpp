#include "printing/variants/FacturaAnterior33.h"
#include "printing/variants/FrameVariante.h"

#include "platform/report/FieldFormat.h"
#include "platform/report/LayoutLoader.h"
#include "platform/report/RowSource.h"
#include "platform/text/Decimal.h"
#include "printing/Apilado.h"
#include "printing/TextosCatalogo.h"
#include "printing/variants/Factura32.h"
#include "printing/variants/NotaCorvalo.h"
#include "printing/variants/Notas32.h"

#include <QFileInfo>

#include <limits>

namespace nuv::printing {

using report::Control;
using report::FormatContext;
using text::Decimal;

namespace {

struct Local {
    QString desc, tasa, importe;
};

void sumarUno(qint16& n)
{
    if (n < std::numeric_limits<qint16>::max())
        ++n;
}

} // namespace

ArFactura33Anterior::ArFactura33Anterior(db::Db& db, const QString& diseno) : ArFactura33INE(db, diseno)
{
    m_altoSinCuentaPermanece = true;
}

void ArFactura33Anterior::reportStart()
{
    const auto filas = data;
    ArFactura33INE::reportStart();
    InicioVariante(*this, filas);
}

void ArFactura33Anterior::formatoDetalle(FormatContext& ctx)
{
    pasosDetalle(ctx, false);
    TextosLineaVariante(*this, ctx);
    detalleImpuestosAduanas(controlLinea(ctx), sinAduanaDeLaFila(ctx));
}

void ArFactura33Anterior::formatoEncabezado(FormatContext& ctx)
{
    lugarExpedicion(ctx, true);
}

void ArFactura33Anterior::formatoPie2(FormatContext&)
{
    if (at(QStringLiteral("PageBreak1")).enabled)
        sectionAt(QStringLiteral("PageHeader")).visible = false;
    importesEuro();
    impuestoLocalSencillo();
    todosLosLocales();
}

void ArFactura33Anterior::todosLosLocales()
{
    if (!existeTabla(tablaLocales()))
        return;
    QList<Local> traslados, retenciones;
    db::Query q = consulta(QStringLiteral("SELECT * FROM %1 WHERE FOLIO = ? AND SERIE = ?").arg(tablaLocales()), {lFolio, sSerie.trimmed()});
    while (q.next()) {
        bool ok = false;
        const Decimal t = Decimal::fromVariant(q.value(QStringLiteral("IMPORTETRASLADADOS")), &ok);
        if (ok && !t.isZero())
            traslados << Local{q.text(QStringLiteral("DESCTRASLADADOS")), q.text(QStringLiteral("TASATRASLADADOS")),
                               FormatoMoneda(t.toString(), false)};
        const Decimal r = Decimal::fromVariant(q.value(QStringLiteral("IMPORTERETENCIONES")), &ok);
        if (ok && !r.isZero())
            retenciones << Local{q.text(QStringLiteral("DESCRETENCIONES")), q.text(QStringLiteral("TASARETENCIONES")),
                                 FormatoMoneda(r.toString(), false)};
    }
    // The designed row of each kind holds its taxes one per line, each rate
    // under the rate box's mask.
    auto llenar = [this](const QList<Local>& lista, std::initializer_list<const char*> fila) {
        if (lista.size() < 2)
            return;
        const QList<const char*> n(fila);
        const QString mascara = at(QLatin1String(n[1])).format;
        QStringList desc, tasa, porc, importe;
        for (const Local& l : lista) {
            desc << l.desc;
            tasa << report::formatValue(l.tasa, mascara);
            porc << QStringLiteral("%");
            importe << l.importe;
        }
        const QStringList* textos[] = {&desc, &tasa, &porc, &importe};
        for (int i = 0; i < 4; ++i) {
            Control& c = at(QLatin1String(n[i]));
            c.text = textos[i]->join(u'\n');
            c.format.clear();
            c.setHeight(c.height() * lista.size());
        }
    };
    llenar(traslados, {"txtDescTraslados", "txtTasaTraslado", "lblporc1", "txtTotalTraslados"});
    llenar(retenciones, {"txtDescRetenciones", "txtTasaRetenciones", "lblporc2", "txtRetenciones"});

    // Rows below a grown one move down; nothing moves up.
    auto bajar = [this](const QString& ancla, std::initializer_list<const char*> fila) {
        const Control& a = at(ancla);
        if (!a.visible)
            return;
        const double fondo = Fondo(a);
        for (const char* n : fila) {
            Control& c = at(QLatin1String(n));
            if (c.top() < fondo)
                c.setTop(fondo);
        }
    };
    bajar(QStringLiteral("txtDescTraslados"), {"txtDescRetenciones", "txtTasaRetenciones", "lblporc2", "txtRetenciones"});
    bajar(QStringLiteral("txtDescTraslados"), {"Label20", "Field28"});
    bajar(QStringLiteral("txtDescRetenciones"), {"Label20", "Field28"});
}

ArFactura33INEPreview::ArFactura33INEPreview(db::Db& db) : ArFactura33Anterior(db, QStringLiteral("ArFactura33INEPreview"))
{
}

void ArFactura33INEPreview::reportStart()
{
    ArFactura33Anterior::reportStart();
    const QStringList columnas{QStringLiteral("TIPOPROCESO"), QStringLiteral("TIPOCOMITE"), QStringLiteral("CONTABILIDAD"),
                               QStringLiteral("CLAVEENTIDAD"), QStringLiteral("AMBITO")};
    if (!data || data->columnIndex(columnas.first()) >= 0 || !existeTabla(QStringLiteral("REGINE")))
        return;
    // The document's first INE record, as stored; none leaves the box empty.
    QVariantList ine(columnas.size());
    db::Query q = consulta(QStringLiteral("SELECT TIPOPROCESO, TIPOCOMITE, CONTABILIDAD, CLAVEENTIDAD, AMBITO FROM REGINE "
                                          "WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA"),
                           {sSerie.trimmed(), lFolio});
    if (q.next())
        for (int i = 0; i < columnas.size(); ++i)
            ine[i] = q.value(columnas[i]);
    QStringList nombres;
    for (int c = 0; c < data->columnCount(); ++c)
        nombres << data->columnName(c);
    QList<QVariantList> filas;
    for (int f = 0; f < data->rowCount(); ++f) {
        QVariantList fila;
        for (int c = 0; c < data->columnCount(); ++c)
            fila << data->value(f, c);
        filas << (fila + ine);
    }
    data = std::make_shared<report::MemoryRowSource>(nombres + columnas, filas);
}

void ArFactura33INEPreview::formatoEncabezado(FormatContext& ctx)
{
    // The title stays what the caller gave, or the stored "VISTA PREVIA".
    Control& titulo = at(QStringLiteral("lblFactura"));
    const QString dado = titulo.text;
    ArFactura33Anterior::formatoEncabezado(ctx);
    titulo.text = dado;
}

void ArFactura33Anterior::reportEnd()
{
    FinVariante(*this);
    ArFactura33INE::reportEnd();
}

void ArFactura33INEPreview::reportEnd()
{
    MustStateOpen = true;
    IsPreview = false;
    ArFactura33INE::reportEnd();
}

ArFactura33Corvalo::ArFactura33Corvalo(db::Db& db, const QString& diseno) : ArFactura33Anterior(db, diseno)
{
    onFormat(QStringLiteral("PageHeader"), [this](FormatContext& c) { encabezadoPagina(c); });
}

void ArFactura33Corvalo::reportStart()
{
    ArFactura33Anterior::reportStart();
    RegistroActual = 0;
    RegistrosIterados = 0;
}

void ArFactura33Corvalo::formatoEncabezado(FormatContext& ctx)
{
    ArFactura33Anterior::formatoEncabezado(ctx);
    FranjaPedidoCorvalo(*this, m_db, sSerie.trimmed(), lFolio);
}

void ArFactura33Corvalo::encabezadoPagina(FormatContext&)
{
    RegistroActual = 0;
}

void ArFactura33Corvalo::formatoDetalle(FormatContext& ctx)
{
    ArFactura33Anterior::formatoDetalle(ctx);
    sumarUno(RegistroActual);
    sumarUno(RegistrosIterados);
}

void ArFactura33Corvalo::formatoPiePagina(FormatContext& ctx)
{
    reglasUltimaPagina(ctx);
    // After the page with the last line, no page carries column titles.
    if (registros - RegistrosIterados <= 0)
        sectionAt(QStringLiteral("PageHeader")).visible = false;
    // The totals may grow past their design except on a page that begins
    // after every line has printed.
    sectionAt(QStringLiteral("ReportFooter")).canGrow = !(RegistrosIterados == registros && RegistroActual == 0);
}

ArFactura33CorvaloPreview::ArFactura33CorvaloPreview(db::Db& db) : ArFactura33Corvalo(db, QStringLiteral("ArFactura33CorvaloPreview"))
{
}

void ArFactura33CorvaloPreview::reportEnd()
{
    MustStateOpen = true;
    IsPreview = false;
    ArFactura33INE::reportEnd();
}

void ArFactura33CorvaloPreview::encabezadoPagina(FormatContext&)
{
    // A page that begins after the last line keeps the count of the page before.
    if (RegistrosIterados < registros)
        RegistroActual = 0;
}

std::shared_ptr<ReporteDocumento> CrearDisenoAnterior(db::Db& db, const QString& nombre)
{
    if (nombre == QLatin1String("ArFactura33INEPreview"))
        return std::make_shared<ArFactura33INEPreview>(db);
    if (nombre == QLatin1String("ArFactura33Corvalo"))
        return std::make_shared<ArFactura33Corvalo>(db);
    if (nombre == QLatin1String("ArFactura33CorvaloPreview"))
        return std::make_shared<ArFactura33CorvaloPreview>(db);
    if (nombre == QLatin1String("ArFactura32"))
        return std::make_shared<ArFactura32>(db);
    if (nombre == QLatin1String("ArNotas32"))
        return std::make_shared<ArNotas32>(db);
    return nullptr;
}

} // namespace nuv::printing
