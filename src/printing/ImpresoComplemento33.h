#pragma once
// The 3.3-style printouts of the foreign-trade invoice and note and of the
// INE note, with their preview twins. Generate and Vista previa of the
// capture print such documents on them, whatever their CFDI version. A
// later copy prints on the document's own layout (the 4.0 variants, or the
// 3.3 invoice and note).
//
// A preview runs inside the rolled-back transaction of the preview: its
// provisional rows and the re-staged complement go with the rollback.

#include "printing/Factura33.h"
#include "printing/FacturaComplemento33.h"
#include "printing/ImprimirFactura.h"
#include "printing/Nota33.h"

namespace nuv::printing {

// The 3.3-style invoice with the foreign-trade blocks for either complement
// code: the complement's header, owner and addressee under the receiver, the
// goods and their specific descriptions after the lines, and the totals,
// seals, addenda, promissory note and extras in the report footer.
class ArFacturaCe33 : public ArFacturaSPC33 {
public:
    explicit ArFacturaCe33(db::Db& db);

protected:
    ArFacturaCe33(db::Db& db, const QString& diseno, bool vistaPrevia);
    void formatoEncabezado(report::FormatContext& ctx) override;
    void bloqueComplemento() override;
    // The footer is laid out before the last page's footer, so the last
    // page's rules reach the totals when the footer lands on that page.
    void formatoPieReporte(report::FormatContext& ctx) override;
    double altoSinPredial() const override { return 585; }
    bool localesConMascara() const override { return true; }
    bool nuloConservaLeyendas() const override { return true; }
    QString serieFilas() const override { return sSerie.trimmed(); }
};

// The preview twin: titled "VISTA PREVIA", the staged local taxes, the two
// tax totals under the euro mask too; it never exports or closes.
class ArFacturaCe33Preview : public ArFacturaCe33 {
public:
    explicit ArFacturaCe33Preview(db::Db& db);
};

// The 3.3 note with the foreign-trade blocks: the complement's header, owner
// and addressee under the receiver, the goods after the lines.
class ArNotasCe33 : public ArNotas33 {
public:
    explicit ArNotasCe33(db::Db& db, const QString& diseno = QStringLiteral("ArNotasCe33"));

protected:
    void formatoEncabezado(report::FormatContext& ctx) override;
    void formatoDetalle(report::FormatContext& ctx) override;
    void formatoPie1(report::FormatContext& ctx) override;
    // The addenda text on a page of its own after the stamp's frame; the
    // column headings stay on every page before it.
    void formatoPie2(report::FormatContext& ctx) override;
    void formatoPiePagina(report::FormatContext& ctx) override;
    // The place of issue as the branch's city and state, and the note's title.
    void encabezadoNota(report::FormatContext& ctx);
};

// The same note with the INE block under the receiver in place of the
// foreign-trade blocks: the first entity's process, committee, accounting
// key, entity and scope.
class ArNotas33INE : public ArNotasCe33 {
public:
    explicit ArNotas33INE(db::Db& db, const QString& diseno = QStringLiteral("ArNotas33INE"));

protected:
    void formatoEncabezado(report::FormatContext& ctx) override;
    void formatoPie1(report::FormatContext& ctx) override;
};

// The preview twin of a note layout: titled "VISTA PREVIA", no legend of a
// printed representation, nothing exported or closed at its end.
template <class Nota>
class NotaPreview33 : public Nota {
public:
    NotaPreview33(db::Db& db, const QString& diseno) : Nota(db, diseno) {}

protected:
    void formatoEncabezado(report::FormatContext& ctx) override
    {
        Nota::formatoEncabezado(ctx);
        this->at(QStringLiteral("lblFactura")).text = QStringLiteral("VISTA PREVIA");
    }
    // Every page keeps its column headings, and none has the legend.
    void formatoPiePagina(report::FormatContext&) override { this->at(QStringLiteral("Label34")).visible = false; }
    void reportEnd() override {}
};

class ArNotasCe33Preview : public NotaPreview33<ArNotasCe33> {
public:
    explicit ArNotasCe33Preview(db::Db& db) : NotaPreview33(db, QStringLiteral("ArNotasCe33Preview")) {}
};

class ArNotas33INEPreview : public NotaPreview33<ArNotas33INE> {
public:
    explicit ArNotas33INEPreview(db::Db& db) : NotaPreview33(db, QStringLiteral("ArNotas33INEPreview")) {}
};

// The layouts above by name on this connection; null for another name.
std::shared_ptr<ReporteDocumento> CrearImpresoComplemento33(db::Db& db, const QString& nombre);

// The launchers of the foreign-trade printouts.
ResultadoImpresion ImprimirFacturaCE(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                     const ServiciosImpresion& servicios);
ResultadoImpresion VistaPreviaFacturaCE(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                        const ServiciosImpresion& servicios);
// The foreign-trade note of type tipoNota (1 NOTASCRED, 2 NOTASCARGO,
// 3 NOTASDESC; another type is refused before any layout exists). The
// printout writes its PDF and closes when args.opcion is 1; the preview
// never does.
ResultadoImpresion ImprimirNotaCE(db::Db& db, const ArgumentosImpresion& args, qint16 tipoNota, const QString& rutaRegeneracion,
                                  const ServiciosImpresion& servicios);
ResultadoImpresion VistaPreviaNotaCE(db::Db& db, const ArgumentosImpresion& args, qint16 tipoNota, const QString& rutaRegeneracion,
                                     const ServiciosImpresion& servicios);
// The INE note: the document is refused with a message when its complement
// rows are missing, as for every complement printout.
ResultadoImpresion ImprimirNotaINE(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                   const ServiciosImpresion& servicios);
ResultadoImpresion VistaPreviaNotaINE(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                      const ServiciosImpresion& servicios);

} // namespace nuv::printing
