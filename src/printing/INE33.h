#pragma once
// The printed invoice of the INE complement, for stored 3.3 and 4.0
// invoices alike: the invoice's heading and lines with the receiver's
// regime, the object of tax and catalogue texts, and a block listing every
// entity of the complement (one line per REGINE row; the concept lines are
// never repeated per entity). Totals are the header's amounts with the
// stored local taxes; there is no tax summary.

#include "printing/ConsultaImpresion.h"
#include "printing/DatosImpresion.h"
#include "printing/Factura33.h"

#include <functional>

namespace nuv::printing {

class ArFactura33INE : public ArFactura33 {
public:
    explicit ArFactura33INE(db::Db& db, const QString& diseno = QStringLiteral("ArFactura33INE"));

    // Display text of a federal-entity key ("JAL - JALISCO"); by default the
    // one the complement's module installed, else the key as stored.
    std::function<QString(const QString&)> nombreEntidad;

protected:
    void formatoEncabezado(report::FormatContext& ctx) override;
    void formatoDetalle(report::FormatContext& ctx) override;
    void formatoPie1(report::FormatContext& ctx) override;
    void formatoPie2(report::FormatContext& ctx) override;
    void formatoPie3(report::FormatContext& ctx) override;
    void formatoPiePagina(report::FormatContext& ctx) override;

    // The per-line steps of the reduced invoices, the catalogue texts aside.
    void detalleReducido(report::FormatContext& ctx, bool porObjeto);
    // The totals footer of the reduced invoices: page header switch, euro
    // masks, the stored local taxes and the generic-receiver rule.
    void totalesReducidos();

private:
    void entidades();
};

// The INE rows of a stored invoice: one REGINE row per entity, empty values
// shown as "-" and an empty accounting key replaced by its id; the entity's
// key through `nombreEntidad`. A failing query gives its error.
// With nulosEnBlanco a NULL is no empty text: it prints blank, without "-"
// or the id in its place (the INE note's rows).
FilasImpresion ConsultaEntidadesINE(db::Db& db, const QString& serie, qint32 folio,
                                    const std::function<QString(const QString&)>& nombreEntidad, bool nulosEnBlanco = false);

// The display text of the federal-entity keys every INE printout uses
// unless its launcher gives its own; the complement's module installs it.
void InstalaNombreEntidadINE(std::function<QString(const QString&)> nombreEntidad);

// The invoice's print data as the INE and used-vehicle launchers read it:
// an empty output folder for a series whose folder is NULL and an empty RFC
// for an issuer whose RFC is NULL (a series that is not there still stops
// the printout).
DatosImpresionFactura LeerImpresionFacturaComplemento(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion);

// What the INE and used-vehicle invoice launchers print differently from the
// plain invoice: the issuer's lines of the 3.3 printouts, the taxpayer name
// under the company, "A 15" in the viewer and "A  15" on the pagaré, " COL. "
// before a colonia not written "COL. ...", and the one-letter currencies
// worded besides the SAT keys.
ServiciosImpresion ServiciosFacturaComplemento(const ServiciosImpresion& servicios);

// Prints a stored invoice with the INE complement (3.3 with an empty
// version, else 4.0) on "ArFactura33INE" through the invoice driver; no
// `nombreEntidad` keeps the installed one.
ResultadoImpresion ImprimirFacturaINE(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                      const ServiciosImpresion& servicios,
                                      const std::function<QString(const QString&)>& nombreEntidad);

} // namespace nuv::printing
