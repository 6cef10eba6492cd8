#pragma once
// The printed CFDI 3.3 invoice and its variants. A stored 3.3 document keeps
// its catalogue values as descriptions, so its rows (ConsultaFactura33)
// already carry "key - description" texts; the layouts add the tax summary,
// the local taxes and the complement blocks of the stored document.
//
// The layouts are the 4.0 invoice's controls with their differences (layout
// files ArFactura33*.json); the hooks here reuse the 4.0 invoice's steps
// where the two agree. Every query binds the serie and folio as parameters.

#include "printing/Factura40.h"

#include <functional>
#include <memory>

namespace nuv::printing {

// The foreign-trade switches of the 3.3 printouts: the operation type, the
// transfer reason and the kind of the last foreign-trade document printed.
// They are program-wide: a document without its foreign-trade row prints
// with what the last printout left (empty after start-up).
struct InterruptoresCE {
    QString tipoOperacion, motivoTraslado, tipoComprobante;
};
InterruptoresCE& InterruptoresCE33();

class ArFactura33 : public ArFactura40 {
public:
    explicit ArFactura33(db::Db& db, const QString& diseno = QStringLiteral("ArFactura33"));

    // Lines formatted in the current pass (stops at the 16-bit maximum).
    int partidasImpresas() const { return lineasFormateadas(); }

protected:
    void reportStart() override;
    void formatoEncabezado(report::FormatContext& ctx) override;
    void formatoDetalle(report::FormatContext& ctx) override;
    // Related CFDIs and the one complement block of the document's code
    // ("CPorte2.0", "IEDU" or "CExterior").
    void formatoPie1(report::FormatContext& ctx) override;
    void formatoPie2(report::FormatContext& ctx) override;
    void formatoPiePagina(report::FormatContext& ctx) override;

    // Steps shared with the INE and used-vehicle variants.
    // "CP - city, state" of the branch at the place of issue; with
    // soloCiudad the postal code gives way to "city, state".
    void lugarExpedicion(const report::FormatContext& ctx, bool soloCiudad);
    // The concept-line steps; the variants add theirs around them.
    void pasosDetalle(report::FormatContext& ctx, bool saltoPorExtras);
    // The line's block of that sub-report with the rows of `sql` (bound to
    // folio, serie and the line's control number); nothing without rows.
    void bloqueLinea(const QString& control, const QString& diseno, const QString& sql, qint32 linea);
    // The line's taxes (IMPUESTOS rows of its control number).
    void impuestosLinea(qint32 linea);
    // Taxes and customs data of the line on the detailed printout.
    // sinAduana: the line's CFDI carries no customs numbers.
    void detalleImpuestosAduanas(qint32 linea, bool sinAduana);
    qint32 controlLinea(report::FormatContext& ctx);
    // Once a line without a property account has made the band 585 twips
    // high, every later line keeps that height and the rule stays where the
    // design has it.
    bool m_altoSinCuentaPermanece = false;
    // paginas from registros: 16 lines a page, at least one page.
    void estimarPaginas();
    // The TOTAL row at 1270 without a second withholding or IEPS, at 1620
    // with an IEPS alone.
    void posicionTotal(report::FormatContext& ctx);
    // The ten document amounts under the euro mask for a euro document.
    bool importesEuro();
    // The 3.3 printouts know a euro document by the currency's older names
    // only ("Euro", "EUROS", "E"), not by the key "EUR".
    bool monedaEsEuro(const QString& moneda) const override;
    // One transferred and one withheld local tax of the stored document
    // (first row of each kind), shown when its amount is not zero.
    void impuestoLocalSencillo();
    // The table those local taxes are read from (a preview reads the
    // capture's staged rows, keyed to the provisional document).
    virtual QString tablaLocales() const { return QStringLiteral("IMPLOCALES"); }
    // Last-page rules on the page the line count estimates as the last:
    // amounts, seals and captions shown there, the seal caption hidden before.
    void reglasUltimaPagina(report::FormatContext& ctx);
    // What the last page shows: the amount in words, the seals, the totals
    // captions and the payment caption, the amounts zeroed without breakdown.
    void mostrarUltimaPagina();
    // On a generic receiver without breakdown, subtotal, discount and tax
    // total print as zero.
    void ceroSinDesglose();
    // The catalogue text of a key. A text already shown as "key - text", or
    // any value of a document stored as 3.3 (which kept descriptions), stays
    // when the catalogue has no such key.
    QString textoCatalogo(const QString& tabla, const QString& valor);
    // The same for fields (name, catalogue table) with a text.
    void textosCatalogo33(std::initializer_list<std::pair<const char*, const char*>> campos);
    // The printed document was issued as CFDI 3.3 (its rows carry no version).
    bool guardado33 = false;
    // Whether the tax summary takes the peso mask when the currency query
    // finds no invoice row.
    virtual bool mascaraSinMoneda() const { return true; }

private:
    void impuestosLocales33();
    void apilarLocales33();

    double m_altoDetalle = 0; // the line's designed height, read each pass
    double m_altoSeparador = -1; // the separator under the line, as designed
};

// The preview twin of the invoice: titled "VISTA PREVIA", without foreign
// trade or IEDU blocks; it never writes its PDF and stays open.
class ArFactura33Preview : public ArFactura33 {
public:
    explicit ArFactura33Preview(db::Db& db);
    // The same hooks over another preview design.
    ArFactura33Preview(db::Db& db, const QString& diseno);

protected:
    void reportEnd() override;
    void formatoEncabezado(report::FormatContext& ctx) override;
    void formatoPie1(report::FormatContext& ctx) override;
};

} // namespace nuv::printing
