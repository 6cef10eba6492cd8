#include "printing/Nota33.h"

#include "platform/text/Trim.h"
#include "printing/TextosCatalogo.h"

#include <stdexcept>

namespace nuv::printing {

using report::Control;
using report::FormatContext;

QString TituloNota33(qint16 tabla)
{
    switch (tabla) {
    case 1: return QStringLiteral("NOTA CREDITO");
    case 2: return QStringLiteral("NOTA CARGO");
    case 3: return QStringLiteral("NOTA DESCTO");
    default: return {};
    }
}

ArNotas33::ArNotas33(db::Db& db, const QString& diseno) : ArNotas40(db, diseno)
{
    // A cancelled note prints without a watermark on this layout's own
    // designs; the layouts built on it keep theirs.
    // An empty factor type counts as a rate there too.
    if (diseno == QLatin1String("ArNotas33") || diseno == QLatin1String("ArNotas33Preview")) {
        watermark.clear();
        m_factorVacioCuenta = true;
    }
}

QString ArNotas33::serieFilas() const
{
    return text::vbRTrim(sSerie);
}

bool ArNotas33::monedaEsEuro(const QString& moneda) const
{
    return EsMonedaEuroAntigua(moneda);
}

void ArNotas33::formatoPie2(FormatContext& ctx)
{
    // The currency is read from the note table of Tabla; without one there
    // is no currency query and the footer stops.
    if (Tabla < 1 || Tabla > 3)
        throw std::runtime_error(QStringLiteral("No hay tabla de notas %1 para leer la moneda").arg(Tabla).toStdString());
    ArNotas40::formatoPie2(ctx);
}

void ArNotas33::reportEnd()
{
    if (opcion != 1)
        return;
    const bool abierto = MustStateOpen;
    MustStateOpen = false;
    try {
        ArNotas40::reportEnd();
    } catch (...) {
        MustStateOpen = abierto;
        throw;
    }
    MustStateOpen = abierto;
}

void ArNotas33::formatoEncabezado(FormatContext& ctx)
{
    CompletarLugarExpedicion(*this, m_db, ctx);
    tituloNota();
}

void ArNotas33::tituloNota()
{
    Control& titulo = at(QStringLiteral("lblFactura"));
    if (titulo.text.isEmpty() || titulo.text == QLatin1String("FACTURA"))
        titulo.text = TituloNota33(Tabla);
}

void ArNotas33::formatoDetalle(FormatContext& ctx)
{
    // Each step stands alone: one that fails leaves the line printed with
    // what the others set.
    auto paso = [](const auto& f) {
        try {
            f();
        } catch (const std::exception&) {
        }
    };
    // The line's control as stored, whatever its size.
    const QVariant linea = ctx.value(QStringLiteral("CONTROL"));
    const QString serie = serieFilas();
    // The amount in words is the rows', an empty one too; a null leaves the
    // caption as it was.
    paso([&] {
        const QVariant letra = ctx.value(QStringLiteral("LETRA"));
        if (!letra.isNull())
            at(QStringLiteral("lblLetra")).text = letra.toString();
    });
    paso([&] {
        Control& sub = at(QStringLiteral("SubImpuestos"));
        sub.subreport.reset();
        if (ReporteDetallado != 1)
            return;
        auto datos = filas(QStringLiteral("SELECT * FROM IMPUESTOS WHERE FOLIO = ? AND SERIE = ? AND CONTROL = ? ORDER BY PARTIDA"),
                           {lFolio, serie, linea});
        if (datos->rowCount() > 0)
            adjuntar(sub, QStringLiteral("ArImpuestosPartida"), datos);
    });
    paso([&] {
        Control& sub = at(QStringLiteral("SubAduanales"));
        sub.subreport.reset();
        if (ReporteDetallado != 1 || DAduanales != 1 || sinAduanaDeLaFila(ctx))
            return;
        auto datos = filas(QStringLiteral("SELECT * FROM DATOSADUANALES WHERE FOLIO = ? AND SERIE = ? AND CONTROL = ?"),
                           {lFolio, serie, linea});
        if (datos->rowCount() > 0)
            adjuntar(sub, QStringLiteral("ArDatosAduanales"), datos);
    });
    contarLinea();
}

void ArNotas33::formatoPiePagina(FormatContext& ctx)
{
    sinTitulosTrasLineas();
    // The legend on the first page only. The footer's amounts and captions
    // print once, after the last line, and stay whole on longer notes.
    at(QStringLiteral("Label34")).visible = ctx.pageNumber() == 1;
}

ArNotas33Preview::ArNotas33Preview(db::Db& db) : ArNotas33(db, QStringLiteral("ArNotas33Preview"))
{
}

ArNotas33Preview::ArNotas33Preview(db::Db& db, const QString& diseno) : ArNotas33(db, diseno)
{
}

void ArNotas33Preview::formatoEncabezado(FormatContext& ctx)
{
    CompletarLugarExpedicion(*this, m_db, ctx);
    at(QStringLiteral("lblFactura")).text = QStringLiteral("VISTA PREVIA");
}

void ArNotas33Preview::formatoPie2(FormatContext& ctx)
{
    ArNotas33::formatoPie2(ctx);
    // The preview's footer closes 20 twips under the stamp frame.
    const Control& marco = at(QStringLiteral("Shape6"));
    ctx.section().height = marco.top() + marco.height() + 20;
}

void ArNotas33Preview::formatoPiePagina(FormatContext& ctx)
{
    sinTitulosTrasLineas();
    at(QStringLiteral("Label34")).visible = false;
}

} // namespace nuv::printing
