#pragma once
// The older design of the printed CFDI 3.3 invoice (promissory note under
// the stamp block, one local-tax row of each kind, the TOTAL row moved by
// the line band): the INE invoice's hooks, with
// - ArFactura33INEPreview: the INE invoice saved only to be previewed;
// - ArFactura33Corvalo and its preview twin: the design made for one
//   customer, its own family of line blocks and line counters that steer
//   the page header once every line has printed.
// A preview never deletes rows: it runs inside the rolled-back transaction
// of VistaPrevia, writes no PDF and stays open.

#include "printing/INE33.h"
#include "printing/variants/FrameVariante.h"

namespace nuv::printing {

class ArFactura33Anterior : public ArFactura33INE, public AjustesVariante {
public:
    ArFactura33Anterior(db::Db& db, const QString& diseno);

protected:
    void reportStart() override;
    // The place of issue as the branch's city and state; every other value
    // of the header prints as its column holds it.
    void formatoEncabezado(report::FormatContext& ctx) override;
    void formatoDetalle(report::FormatContext& ctx) override;
    // The report footer: the page header's switch, the euro amounts and the
    // document's local taxes; the amounts are the stored ones (the generic
    // receiver's zeros belong to the last page's footer rule).
    void formatoPie2(report::FormatContext& ctx) override;
    // `opcion` alone decides: 1 writes the PDF and closes.
    void reportEnd() override;
    bool monedaEsEuro(const QString& moneda) const override { return MonedaEuroVariante(moneda); }

    // Every local tax of the stored document: the designed row of each kind
    // holds them one under the other, and the rows below move down to make
    // room. One tax of each kind leaves the design as it is.
    void todosLosLocales();
};

class ArFactura33INEPreview : public ArFactura33Anterior {
public:
    explicit ArFactura33INEPreview(db::Db& db);

protected:
    // The rows also carry the document's INE record, which the header's
    // INE box prints as stored.
    void reportStart() override;
    void formatoEncabezado(report::FormatContext& ctx) override;
    void reportEnd() override;
    // A document being previewed keeps its local taxes in the staging table.
    QString tablaLocales() const override { return QStringLiteral("TEMP_IMPLOCALES"); }
};

class ArFactura33Corvalo : public ArFactura33Anterior {
public:
    explicit ArFactura33Corvalo(db::Db& db, const QString& diseno = QStringLiteral("ArFactura33Corvalo"));

    // Lines formatted on the current page and since the report started
    // (each stops at the 16-bit maximum).
    qint16 RegistroActual = 0;
    qint16 RegistrosIterados = 0;

protected:
    void reportStart() override;
    // The order-data strip shows the document's order data.
    void formatoEncabezado(report::FormatContext& ctx) override;
    void formatoDetalle(report::FormatContext& ctx) override;
    // The last page's rules, the page header once every line has printed
    // and whether the report footer may grow.
    void formatoPiePagina(report::FormatContext& ctx) override;
    // The customer's own copies of the sub-reports, where installed.
    QString disenoSubreporte(const QString& nombre) const override { return DisenoDeFamilia(nombre, QStringLiteral("Corvalo")); }
    // The page header's rule; the preview keeps the count on a page that
    // begins after the last line.
    virtual void encabezadoPagina(report::FormatContext& ctx);
};

class ArFactura33CorvaloPreview : public ArFactura33Corvalo {
public:
    explicit ArFactura33CorvaloPreview(db::Db& db);

protected:
    void reportEnd() override;
    void encabezadoPagina(report::FormatContext& ctx) override;
    QString tablaLocales() const override { return QStringLiteral("TEMP_IMPLOCALES"); }
};

// The layouts of this folder by name ("ArFactura33INEPreview",
// "ArFactura33Corvalo", "ArFactura33CorvaloPreview", "ArFactura32",
// "ArNotas32") on this connection; null for another name.
std::shared_ptr<ReporteDocumento> CrearDisenoAnterior(db::Db& db, const QString& nombre);

} // namespace nuv::printing
