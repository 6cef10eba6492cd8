#pragma once
// The printed invoice of the partial construction services and private
// education complements: the CFDI 3.3-style invoice (ArFacturaSPC33,
// ArFacturaIEDU33) with the complement's block after the lines, each with a
// preview twin, and the four launchers that the invoice window's Generate
// and Vista previa call for such an invoice.
//
// The totals, seals, addenda, promissory note and extras share one report
// footer; the launcher hides the blocks a document does not use and sets the
// footer's height. A preview runs inside the rolled-back transaction of
// VistaPrevia: the provisional document and the re-staged complement row go
// with the rollback, never by deletes of the layout's own.

#include "printing/Factura33.h"
#include "printing/ImprimirFactura.h"

#include <memory>

namespace nuv::printing {

class ArFacturaSPC33 : public ArFactura33 {
public:
    explicit ArFacturaSPC33(db::Db& db, const QString& diseno = QStringLiteral("ArFacturaSPC33"));

    // The preview twin: titled "VISTA PREVIA", local taxes from the staged
    // rows, more euro texts; it never exports or closes.
    bool vistaPrevia() const { return m_vistaPrevia; }
    // How much lower than in this layout the page break, addenda, promissory
    // note and extras stand in a layout built on it.
    virtual double bajaExtras() const { return 0; }

protected:
    ArFacturaSPC33(db::Db& db, const QString& diseno, bool vistaPrevia);

    void reportStart() override;
    void reportEnd() override;
    void formatoEncabezado(report::FormatContext& ctx) override;
    void formatoDetalle(report::FormatContext& ctx) override;
    void formatoPie1(report::FormatContext& ctx) override;
    void formatoPiePagina(report::FormatContext& ctx) override;
    virtual void formatoPieReporte(report::FormatContext& ctx);

    // The complement's block of the group footer.
    virtual void bloqueComplemento();
    // The euro test of the currency step: "EUROS" and "E", the preview also
    // "Euro", "EURO" and "Euros"; never the key "EUR".
    virtual bool esEuro(const QString& moneda) const;
    // Height of a line without predial account.
    virtual double altoSinPredial() const { return 588; }
    // The discount caption and the amount in words take the row's text,
    // empty when it is blank or missing; with this, a missing one keeps the
    // design's caption and the launcher's words.
    virtual bool nuloConservaLeyendas() const { return false; }
    // The document's rows are read by the serie as it was handed over,
    // compared as SQL Server compares texts: leading blanks count, trailing
    // ones do not.
    QString serieFilas() const override;
    // The local taxes print under their designed masks (else as stored).
    virtual bool localesConMascara() const { return false; }
    // True when a row of the document's currency passes the euro test.
    bool documentoEnEuros();
    // Table of the local taxes: the stored ones, or the staged ones for a preview.
    QString tablaLocales() const override;

private:
    bool m_vistaPrevia = false;
    double m_altoDetalle = -1;
    double m_topSeparador = -1;
};

class ArFacturaSPC33Preview : public ArFacturaSPC33 {
public:
    explicit ArFacturaSPC33Preview(db::Db& db);
};

// The same invoice with the IEDU block and the long tax summary (transferred,
// exempt and withheld federal taxes, one row per tax).
class ArFacturaIEDU33 : public ArFacturaSPC33 {
public:
    explicit ArFacturaIEDU33(db::Db& db);
    double bajaExtras() const override;

protected:
    ArFacturaIEDU33(db::Db& db, const QString& diseno, bool vistaPrevia);
    void bloqueComplemento() override;
    void formatoPieReporte(report::FormatContext& ctx) override;

private:
    // The federal taxes of the footer: sums and the marks of the rows that
    // show with a zero amount.
    struct ImpuestosPie {
        text::Decimal iva, ieps, isr, ivaRet, iepsRet, isrRet;
        bool cero[3] = {}, marcaIeps = false, marcaIsr = false, exento[3] = {}, ceroRet[3] = {};
    };
    void impuestosLocalesPie(const QString& serie);
    void trasladosPie(const QString& serie, ImpuestosPie& r);
    void retenidosPie(const QString& serie, ImpuestosPie& r);
    void mostrarImpuestosPie(const ImpuestosPie& r);
    void apilarImpuestosPie();
    double baseDelPie();
    void apilarBloqueInferior(double base);
};

class ArFacturaIEDU33Preview : public ArFacturaIEDU33 {
public:
    explicit ArFacturaIEDU33Preview(db::Db& db);
};

// The layouts above by name on this connection; null for another name.
std::shared_ptr<ReporteDocumento> CrearFacturaComplemento33(db::Db& db, const QString& nombre);

// The launchers: the invoice's data read as for its printout, the issuer,
// pagaré and extras blocks filled, the layout shown through servicios. The
// print twin exports its PDF and closes when args.opcion is 1.
ResultadoImpresion ImprimirFacturaSPC(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                      const ServiciosImpresion& servicios);
ResultadoImpresion VistaPreviaFacturaSPC(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                         const ServiciosImpresion& servicios);
ResultadoImpresion ImprimirFacturaIEDU(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                       const ServiciosImpresion& servicios);
ResultadoImpresion VistaPreviaFacturaIEDU(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                          const ServiciosImpresion& servicios);

// The invoice launcher of these layouts for the foreign-trade invoice
// (ArFacturaCe33 and its preview, made by servicios.crearDiseno): its rows
// from ConsultaReporteComercioExterior, the place of issue of branch '1',
// the caption and pagaré folio with the blank of the folio's sign, and the
// report footer's heights of that invoice.
ResultadoImpresion ImprimirFacturaExtrasCE(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                           const ServiciosImpresion& servicios, const QString& diseno);

namespace impresion {

// Height of the report footer of these layouts for the blocks present.
double AltoPieExtras(bool pagare, bool garantia, bool cupon, bool servicio, bool promocion, double alturaDiseno);
// The same on the foreign-trade invoice, whose table keeps the height it
// has for a promissory note with exactly warranty, coupon and promotion.
double AltoPieComercioExterior(bool pagare, bool garantia, bool cupon, bool servicio, bool promocion, double altura);

} // namespace impresion

} // namespace nuv::printing
