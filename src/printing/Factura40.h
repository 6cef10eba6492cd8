#pragma once
// The printed CFDI 4.0 invoice (also global invoices and notes) and the
// layouts built on it: the layout file gives the controls, this class the
// hooks that fill them from the document's rows and its satellite tables.
//
// Every query runs on the connection the layout was made with, with the serie
// and folio as bound parameters. Optional tables (local taxes, global
// information, complements) that a company database lacks hide their block.

#include "cfdi40/LineaFija40.h"
#include "platform/db/Db.h"
#include "platform/text/Decimal.h"
#include "printing/ImagenQRImpresa.h"
#include "printing/RegistroSubreportes.h"
#include "printing/ReporteDocumento.h"

#include <QHash>
#include <QSize>
#include <functional>
#include <initializer_list>
#include <utility>
#include <memory>

namespace nuv::printing {

class ArFactura40 : public ReporteDocumento {
public:
    // Loads the layout file of that name (the invoice or one of its variants).
    // Throws std::runtime_error when the file cannot be read.
    explicit ArFactura40(db::Db& db, const QString& diseno = QStringLiteral("ArFactura40"));

    // Header and line tables of the printed document: the credit, charge and
    // discount notes and the transfers print from their own tables.
    QString tablaEncabezado = QStringLiteral("FACTURAS");
    QString tablaDetalle = QStringLiteral("DETFAC");
    // The program-wide detailed-printout switch, handed over by the driver
    // when it shows the layout: taxes and customs data per line.
    qint16 ReporteDetallado = 0;
    // Foreign-trade operation type of this printout (never of an earlier one).
    QString TipoOperacionCE;

    // Lines formatted in the current pass.
    int lineasFormateadas() const { return m_lineas; }
    // The catalogue look-up used by the hooks (tests replace nothing here;
    // it is public so that variants of other modules share it).
    QString catalogo(const QString& tabla, const QString& clave);

protected:
    // A line without quantity prints no quantity, price or amount of zero.
    void lineaSinCantidad(report::FormatContext& ctx);
    void reportStart() override;

    virtual void formatoEncabezado(report::FormatContext& ctx);
    virtual void formatoDetalle(report::FormatContext& ctx);
    virtual void formatoPie1(report::FormatContext& ctx);
    virtual void formatoPie2(report::FormatContext& ctx);
    virtual void formatoPie3(report::FormatContext& ctx);
    virtual void formatoPiePagina(report::FormatContext& ctx);
    // The page footer's rules: no column titles once every line is formatted;
    // on the estimated last page the listed controls shown and, for the
    // general public without break-down, the amounts zero.
    void sinTitulosTrasLineas();
    void paginaEstimada(report::FormatContext& ctx, std::initializer_list<const char*> mostrar,
                        std::initializer_list<const char*> montos);

    // Query helpers: a failing statement throws std::runtime_error.
    db::Query consulta(const QString& sql, const QVariantList& params);
    std::shared_ptr<report::RowSource> filas(const QString& sql, const QVariantList& params);
    bool existeTabla(const QString& tabla);
    // The sub-report object of that name, made on first use and kept: a
    // registered block first, else the layout file of that name.
    std::shared_ptr<report::Report> subreporte(const QString& nombre);
    // The layout file a sub-report of that name is read from; a customer's
    // copy of the layouts points the shared names at its own sub-reports
    // (their hooks still go by the shared name).
    virtual QString disenoSubreporte(const QString& nombre) const { return nombre; }
    // Whether a document in pesos or without currency whose exchange rate
    // was left at zero prints the rate 1.
    virtual bool tipoCambioDeMoneda() const { return true; }
    // The form of the verification QR a stamp without a stored picture
    // prints: the document's CFDI version.
    virtual FormaQR formaQR() const { return FormaQR::Cfdi; }
    // Gives the block its rows and attaches it; a block without an object
    // prints nothing.
    void adjuntar(report::Control& control, const QString& nombre, std::shared_ptr<report::RowSource> datos);
    // A complement block from the registry, made for this document.
    void adjuntarComplemento(report::Control& control, const QString& nombre);
    DocumentoImpreso documento() const;

    // Steps shared with the variants.
    // FacAtrAdquirente of the issuer in the stored document ("" without one).
    QString facAtrAdquirenteDocumento();
    // Shows it, or hides its caption and field when there is none.
    void mostrarFacAtrAdquirente();
    // lblLetra from the line's LETRA when it has one; returns it.
    QString importeConLetra(report::FormatContext& ctx);
    // What the document's kind sets on its lines in its CFDI, from the row.
    cfdi40::LineaFija lineaFija(report::FormatContext& ctx) const;
    // The document's complement as stored: the row's, or the driver's when
    // the rows do not carry it.
    QString complementoDeLaFila(report::FormatContext& ctx) const;
    // The line carries no customs numbers in the document's CFDI: the 4.0
    // writer's rule for rows of a 4.0 document, the 3.3 writer's for the
    // others, where the 2.0 foreign-trade complement (a 4.0 document's
    // only) is the 4.0 writer's.
    bool sinAduanaDeLaFila(report::FormatContext& ctx) const;
    // Per-line taxes when the line's tax object is "02"; the transferred
    // ones only when the lines carry no withheld taxes.
    void impuestosPartida(qint16 linea, const QString& objetoImp, bool sinRetenciones);
    // Customs data of the line when the document has them (and, for the
    // invoice, the detailed printout asks for them).
    void datosAduanales(qint16 linea, bool detallado);
    void relacionados();
    // The serie that the layout's own reads of the document's rows select
    // by: the one handed to the layout, without its surrounding blanks.
    virtual QString serieFilas() const { return sSerie.trimmed(); }
    // What the driver read of this document from `tabla` with its rows (the
    // serie and folio the layout reads by); null when it read nothing of it.
    const LeidoDelDocumento* leidoDelDocumento(const QString& tabla) const
    {
        return leido && leido->tabla == tabla && leido->serie == serieFilas() && leido->folio == lFolio ? &*leido : nullptr;
    }
    // The serie the IEDU block of the generic 4.0 and 3.3 invoices selects
    // its rows by: the one handed to the layout less its trailing blanks,
    // which the database's comparison of text leaves aside, so that a
    // leading blank still counts. Every other layout built on these gives
    // its block serieFilas().
    QString serieIEDU() const;
    // True for a euro document; then the amount fields named take the euro
    // mask with cents. The currency is read from `tabla` (the document's own
    // header table when none is given).
    bool monedaEuro(const QStringList& montos, const QString& tabla = QString());
    // The euro test of monedaEuro; a preview layout may accept more spellings.
    virtual bool monedaEsEuro(const QString& moneda) const;
    // The ten totals of a document's footer, in the order they are masked.
    static QStringList totalesDocumento();
    // Whether the last currency query found the document's header row.
    bool monedaLeida() const { return m_monedaLeida; }
    // The tax summary's amounts (exempt lines included) under the currency's mask.
    void mascaraImpuestos(bool euro);
    // The nine amounts of the federal tax summary, transferred, withheld
    // and exempt.
    static const QStringList& camposImpuestos();
    // Payment method line at base + 90 and the stamp block stacked under it.
    void apilarSellos(report::FormatContext& ctx, double base);
    // The box of the payment method beside "Metodo de Pago:".
    virtual QString campoMetodoPago() const { return QStringLiteral("txtMetodoPago"); }
    // The line counter is 16-bit: past 32767 lines it stays there.
    void contarLinea()
    {
        if (m_lineas < 32767)
            ++m_lineas;
    }
    // The order of the addenda rows (columns of ADDENDA A): by default one
    // addenda after the other, each in its line order.
    virtual QString ordenAddenda() const;
    // Fields (name, catalogue table) whose key becomes its catalogue text.
    void textosCatalogo(std::initializer_list<std::pair<const char*, const char*>> campos);
    // The generic receiver's amounts without break-down: the bare text "0.00",
    // no currency sign.
    void enCeros(std::initializer_list<const char*> nombres);
    // Información Global of the document into txtPeriodicidad, txtMeses and
    // txtAnio; false when the document has none.
    bool informacionGlobal();
    // The header's last step: its frames and its height.
    virtual void acomodarEncabezado(report::FormatContext& ctx, bool conGlobal);
    // The foreign-trade blocks moved with their frame and the header's height
    // down to the frame, never cutting a visible control off.
    void cerrarEncabezado(report::FormatContext& ctx);

    db::Db& m_db;

    // The 3.3 family's foreign-trade blocks: the complement's header, owner
    // and addressee under the receiver, and the goods with their specific
    // descriptions after the lines (none for an operation "A").
    void encabezadoCE33();
    void mercanciasCE33();

    // Transferred, exempt and withheld federal taxes, their empty rows collapsed.
    // porNombre: only rows whose tax the catalogue knows (by description or
    // SAT key) count, each known by the catalogue's description ("IVA"
    // anywhere in a transferred tax's name; "IEPS", "ISR" and every withheld
    // tax as the whole name).
    void impuestosFederales(report::FormatContext& ctx, bool porNombre = false);
    // A transferred row whose factor is an empty text counts as a rate or a
    // quota (a null factor never counts); off, both are left out.
    bool m_factorVacioCuenta = false;

    // The column of federal taxes as read: amounts and flags per tax (IVA,
    // IEPS, ISR). The six amounts are written as plain numbers; a row shows
    // only while its flag is set, and the rows left are stacked from the top.
    struct ResumenImpuestos {
        text::Decimal trasladado[3], retenido[3];
        bool presente[3] = {}, exento[3] = {}, conRetencion[3] = {};
        // The transferred IVA so far is only zero amounts (see ivaEnCeroOculto).
        bool ivaSoloCeros = false;
        // Adds one transferred IVA group to the sum and keeps ivaSoloCeros.
        void sumarIva(const text::Decimal& importe);
    };
    // A transferred IVA whose groups net to zero from non-zero amounts prints
    // no line; only zero amounts keep it, as "0.00".
    bool ivaEnCeroOculto = false;
    // Without the document's header row the nine tax amounts print their
    // plain numbers (no sign, no grouping): the design's output format is
    // dropped too, not only the mask the totals would take.
    bool impuestosLlanosSinMoneda = false;
    // Drops the output format of the nine tax amounts, so that each prints
    // its text as it stands.
    void impuestosSinFormato();
    // A local tax that prints with no description or rate (NULL) stops the
    // footer with an error; otherwise its text is left empty.
    bool localSinTextoFalla = false;
    void mostrarResumenImpuestos(const ResumenImpuestos& r);
    // The same column as the 3.3 documents read it: only taxes the catalogue
    // describes, transferred ones summed by tax and factor type (any name
    // holding "IVA" is IVA), exempt ones flagged, withheld ones by tax
    // ("IVA", "IEPS", "ISR" exactly).
    void resumenImpuestos33();
    // Local-tax rows from IMPLOCALES, and their stacking under `ancla` (the
    // withheld ISR row) with the total line `separacionTotal` twips under the
    // last one.
    void impuestosLocales();
    void apilarImpuestosLocales(double separacionTotal = 100, const QString& ancla = QStringLiteral("lblTituloIsrRet"));

    // The four controls of local-tax row k (1-based) of the transferred or
    // withheld block, and how many rows the design has.
    struct FilaLocal {
        QString desc, tasa, porc, importe;
    };
    static FilaLocal filaLocal(bool traslado, int k);
    int filasLocales(bool traslado);

private:
    void hookRelacionados(report::Report& r);

    int m_lineas = 0;
    bool m_iniciado = false;
    bool m_monedaLeida = false; // the currency query found the document's header
    QString m_complementoInicial;
    QString m_tipoInicial;
    QHash<QString, std::shared_ptr<report::Report>> m_subreportes;
    // The catalogue texts this run has read, by catalogue and key.
    QHash<QString, QString> m_catalogos;
    // The document's line taxes (SELECT * FROM IMPUESTOS) as this run read
    // them, for its lines and its tax summary; none until read, and none
    // where a second read could see other rows.
    std::shared_ptr<report::MemoryRowSource> impuestosDelDocumento();
    std::shared_ptr<report::MemoryRowSource> m_impuestos;
    QHash<qint64, QList<int>> m_impuestosPorLinea; // its rows by line (CONTROL), in order
    QString m_impuestosSerie;
    qint32 m_impuestosFolio = 0;
    bool m_impuestosLeidos = false;
};

// The printed CFDI 4.0 transfer: the invoice's plan without the tax summary,
// local taxes, discount or per-line taxes.
// Its totals footer is a fixed design: only catalogue texts and the currency
// mask are filled in.
class ArTraslado40 : public ArFactura40 {
public:
    explicit ArTraslado40(db::Db& db);

protected:
    void formatoEncabezado(report::FormatContext& ctx) override;
    void acomodarEncabezado(report::FormatContext& ctx, bool conGlobal) override;
    void formatoDetalle(report::FormatContext& ctx) override;
    void formatoPie2(report::FormatContext& ctx) override;
    void formatoPie3(report::FormatContext& ctx) override;
    void formatoPiePagina(report::FormatContext& ctx) override;

private:
    void filaTotal(report::FormatContext& ctx);
};

// Credit, charge and discount notes on a thinner plan: one group footer for
// the totals, tax summary and stamp block, one summary row of each kind, no
// global-information, foreign-trade, predial or complement blocks.
class ArNotas40 : public ArFactura40 {
public:
    explicit ArNotas40(db::Db& db);
    // The same hooks over another note design.
    ArNotas40(db::Db& db, const QString& diseno);

    // Note table of the currency: 1 NOTASCRED, 2 NOTASCARGO, 3 NOTASDESC;
    // 0 keeps the tables the driver set.
    qint16 Tabla = 0;

protected:
    void reportStart() override;
    void formatoEncabezado(report::FormatContext& ctx) override;
    void formatoDetalle(report::FormatContext& ctx) override;
    void formatoPie1(report::FormatContext& ctx) override;
    void formatoPie2(report::FormatContext& ctx) override;
    void formatoPie3(report::FormatContext& ctx) override;
    void formatoPiePagina(report::FormatContext& ctx) override;
};

// The watermark of a cancelled document.
QByteArray MarcaAguaCancelado();
// "CANCELADA" centred on a transparent PNG picture of that size, in bold
// letters of that pixel height turned by that angle, filled or in outline.
QByteArray DibujarMarcaCancelada(const QSize& tamano, int pixeles, double grados, bool contorno);

// Fills fldSerie and fldFolio of each line of a related-CFDI sub-report with
// the serie and folio this company stored for the line's UUID.
void EnganchaRelacionados(report::Report& r, db::Db& db);
// A customer's copy of a shared sub-report: the shared name without its
// trailing version ("ArDocRelPagos33") and the family's suffix, when that
// layout is installed; otherwise the shared layout itself.
QString DisenoDeFamilia(const QString& generico, const QString& familia);
// The addenda block lays out each row by its own field name: a line stored
// without one prints across the whole row, a named field in two columns.
void EnganchaAddenda(report::Report& r);

// Layouts by name for the print drivers: "ArFactura40", "ArTraslado40", "ArPago40"
// and "ArNotas40" on this connection, then the 3.3 ones of CrearDiseno33;
// null for a layout that does not exist yet.
std::function<std::shared_ptr<ReporteDocumento>(const QString&)> CrearDiseno40(db::Db& db);

} // namespace nuv::printing
