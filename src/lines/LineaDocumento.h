#pragma once
// One line (concept) of the document being captured, with its taxes and its
// customs rows, and the document's list of lines. The invoice-line dialog
// edits a LineaDocumento; the capture window owns a PartidasDocumento and
// shows it in its line grid. Amounts are exact decimals; text appears only
// where a value is shown (see TextoColumnaPartida).

#include "platform/text/Decimal.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

namespace nuv::lines {

using text::Decimal;

inline const QString kTraslado = QStringLiteral("Traslado");
inline const QString kRetencion = QStringLiteral("Retencion");
inline const QString kExento = QStringLiteral("Exento");
inline const QString kRango = QStringLiteral("Rango");
inline const QString kObjetoImpConImpuestos = QStringLiteral("02");
inline const QString kObjetoImpSinImpuestos = QStringLiteral("01");

// Document types as the capture window's combo names them.
inline const QString kFactura = QStringLiteral("Factura");
inline const QString kFacturaGlobal = QStringLiteral("Factura Global");
inline const QString kNotaCredito = QStringLiteral("Nota de Crédito");
inline const QString kTrasladoDoc = QStringLiteral("Traslado");

// A tax of a line (a row of the dialog's tax grid, of TEMP_IMPUESTOS, and -
// without base and amount - of an article's default taxes).
struct ImpuestoLinea {
    QString articulo;
    QString retencionOTraslado; // kTraslado or kRetencion
    Decimal base;
    QString impuesto;   // tax name, a DESCRIPCION of CAT_IMPUESTO ("IVA")
    QString tipoFactor; // "Tasa", "Cuota", "Exento"
    Decimal tasaOCuota;
    Decimal importe;
    // Identity of a row already staged (TEMP_IMPUESTOS) or stored
    // (IMPUESTOS_ARTICULOS); 0 for a row added since the editor opened.
    int control = 0;
    int partida = 0;
    // How the line dialog's grid shows the row: each writer of a row leaves
    // its own form of base, rate and amount (not part of the row's value).
    enum class Vista { Captura, Articulo, Escalonada, Recalculada };
    Vista vista = Vista::Captura;
    // The rate as the editor held it when the row was captured: the text
    // chosen or typed, or the range value's text; empty for a row that
    // came from elsewhere (not part of the row's value either).
    QString textoTasa;
    bool guardado() const { return partida > 0; }
    bool operator==(const ImpuestoLinea& o) const
    {
        return articulo == o.articulo && retencionOTraslado == o.retencionOTraslado && base == o.base &&
               impuesto == o.impuesto && tipoFactor == o.tipoFactor && tasaOCuota == o.tasaOCuota &&
               importe == o.importe && control == o.control && partida == o.partida;
    }
};

// A customs document (pedimento) of a line.
struct AduanaLinea {
    QString articulo;
    QDate fecha;         // date of validation; its year starts the full number
    QString aduana;      // office description as CAT_ADUANA holds it
    QString claveAduana; // C_ADUANA of that office (resolved when the row is accepted)
    QString patente;     // "0000" form
    QString numPedimento;
    // The full number when it came whole (an imported workbook's), kept as
    // given; empty when it is composed from the parts.
    QString numeroCompleto;
    int control = 0; // staged row identity (TEMP_DATOSADUANALES); 0 when new
    int partida = 0;
    bool guardado() const { return partida > 0; }
    // "YY  office  patent  number", the form of the CFDI pedimento number.
    QString pedimentoConcatenado() const;
    bool operator==(const AduanaLinea&) const = default;
};

// Characters of a line's description (the CFDI concept's Descripcion).
inline constexpr int kLargoDescripcion = 1000;

// The discount description boxes show "Descuento:" as a placeholder; earlier
// versions kept it (or "DESCUENTO") as the text itself, and stored it.
inline const QString kEtiquetaDescuento = QStringLiteral("Descuento:");
// A stored discount description, the placeholder texts read as empty.
inline QString TextoDescuento(const QString& guardado)
{
    const QString t = guardado.trimmed();
    return t == kEtiquetaDescuento || t == QLatin1String("DESCUENTO") ? QString() : guardado;
}

struct LineaDocumento {
    QString articulo;
    QString descripcion; // in the document: with the discount annotation of an added line
    QString unidad = QStringLiteral("PZA");
    Decimal cantidad;
    Decimal precio;
    Decimal porcentajeIva = 16;    // the line's IVA percentage (carries over to the next line)
    Decimal impuesto;              // porcentajeIva % of cantidad x precio
    Decimal porcentajeDescuento;   // 0..99
    Decimal descuento;             // amount
    Decimal importe;               // cantidad x precio
    bool gravado = false;          // informative, from the article
    QString descripcionDescuento; // informative (carries over); empty shows the box's placeholder
    QString claveProdServ;
    QString claveUnidad;
    QString objetoImp; // C_OBJETOIMP key ("02" carries taxes); empty when none chosen
    // The line grid shows an empty key as "01" for a line as it was added,
    // as blank once the line was changed.
    bool objetoImpEnBlanco = false;
    QString cuentaPredial;
    int control = 0; // CONTROL of the line in the document (0 until it is added)

    QList<ImpuestoLinea> impuestos;
    QList<AduanaLinea> aduanas;
    // PARTIDA of staged rows removed in the dialog (deleted when a changed line is accepted).
    QList<int> impuestosEliminados;
    QList<int> aduanasEliminadas;

    // Base of every tax row: amount minus discount.
    Decimal baseImpuesto() const { return importe - descuento; }
    bool llevaImpuestos() const { return objetoImp == kObjetoImpConImpuestos; }
};

// The amount arithmetic of the line: tax from the IVA percentage on
// quantity x price, the discount from its percentage (a discount typed by
// hand stays when the percentage is 0), the amount, and every tax row's base
// (amount - discount) and amount (rate x base). Exact, unrounded.
void CalcularValores(LineaDocumento& linea);
// Rate x base on every row (the rows' own rates).
void RecalcularImpuestosPartida(QList<ImpuestoLinea>& impuestos, const Decimal& base);

// The lines of the document being captured, shared by the capture window and
// the line dialog. Line n (1-based, as the grid shows it) is partidas[n - 1].
class PartidasDocumento : public QObject {
    Q_OBJECT
public:
    explicit PartidasDocumento(QObject* parent = nullptr) : QObject(parent) {}

    QList<LineaDocumento> partidas;
    // Last control number handed out; never lowered while the document is captured.
    int partidaID = 0;
    // FOLIO_TEMP keys of the document's staged tax and customs rows (with the
    // user's login in QUIEN); 0 while none is held.
    int FolioTempImpuestos = 0;
    int FolioTempAduanas = 0;

    // Kept current by the capture window: its document type
    // ("Factura", "Factura Global", "Nota de Crédito", "Traslado") and total.
    QString tipoDocumento = kFactura;
    Decimal totalDocumento;

    int Partida() const { return int(partidas.size()); }
    // Forgets the lines (not the staged rows: see BorraEscalonados) for a new document.
    void reinicia();

signals:
    // A line was added (its 1-based row) or changed: the capture window
    // refreshes its grid, its tax summary and its totals (unless "Traslado").
    void partidaAgregada(int renglon);
    void partidaModificada(int renglon);
};

// Display text of column c (0..15) of the capture window's line grid for
// line n, with the masks of the grid: "Artículo", "Descripción", "Cantidad",
// "Unidad", "Precio", "Impuesto", "Descuento", "Importe", "NoPedimento",
// "FechaPedimento", "Aduana", "ClaveProdServ", "ClaveUnidad", "Control",
// "ClavePredial", "ObjetoImp".
QString TextoColumnaPartida(const LineaDocumento& linea, int columna);
QStringList EncabezadosPartidas();

} // namespace nuv::lines
