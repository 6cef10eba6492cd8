#pragma once
// The tax editor shared by the invoice-line dialog and the article editor:
// four dependent pickers (type, tax, factor, rate or range), the base and
// the amount, and the list of taxes being edited. Plain logic on ListaCombo
// models; EditorImpuestosWidget shows it.
//
// The pickers react to a change at once (what the windows' Change handlers
// did): choosing a type refills the factors and empties the tax; changing
// the tax or the factor refills the rates; choosing "Rango" enables the
// range value; every change of rate, range value or base recomputes the
// amount. A rate is accepted only when the SAT rate catalogue holds it for
// the tax, the factor and the type, as a fixed value or inside a range.

#include "catalogs40/ConsultaCatalogos40.h"
#include "lines/LineaDocumento.h"
#include "platform/db/Db.h"

#include <functional>
#include <optional>

namespace nuv::lines {

using catalogs40::ListaCombo;

// Whether a row of the SAT rate catalogue (CAT_TASAOCUOTA.IMPUESTO) is a rate
// of the tax: its name, or its name and a qualifier ("IVA Crédito aplicado
// del 50%", the 8 % IVA of the border region). Case and accents aside. The
// rate list and the check of a captured rate both go by it.
bool TasaDeImpuesto(const QString& impuestoTasa, const QString& impuesto);

class EditorImpuestos {
public:
    // Linea: rows carry the article, the base and the amount (the line
    // dialog). Articulo: the article's default taxes (type, tax, factor, rate).
    enum class Uso { Linea, Articulo };

    EditorImpuestos(db::Db& db, Uso uso);

    // The full lists of the pickers, the range part disabled, no rows.
    bool carga(QString* error = nullptr);

    // ----- pickers
    ListaCombo tipoImpuesto; // "Retencion", "Traslado"; nothing chosen at first
    ListaCombo impuesto;
    ListaCombo tipoFactor;
    ListaCombo tasaOCuota;
    Decimal base;
    Decimal importe;
    Decimal rango;                 // value inside a range
    Decimal rangoMinimo;           // always 0
    Decimal rangoMaximo;           // 9999.999999 until a tax or factor sets it
    bool rangoHabilitado = false;  // while the rate is "Rango"
    QString etiquetaRango = QStringLiteral("- - -");
    bool tasaHabilitada = true;    // false while the factor is "Exento"

    void eligeTipo(const QString& tipo);      // a choice of the type
    void cambiaImpuesto(const QString& texto); // a choice or typing in the tax
    void cambiaFactor(const QString& texto);   // a choice or typing in the factor
    void eligeTasa(int indice);                // a choice in the rate list
    void cambiaTextoTasa(const QString& texto); // typing in the rate ("" becomes "0" in the line use)
    void cambiaRango(const Decimal& valor);    // kept inside minimum..maximum
    void subeRango();                          // +0.001
    void bajaRango();                          // -0.001
    void cambiaBase(const Decimal& valor);
    void CalcularImpuesto();
    // The rate of the pickers: the rate text as a number, the range value
    // for "Rango", 0 otherwise.
    Decimal tasaActual() const;

    // ----- rows
    QList<ImpuestoLinea> filas;
    QList<int> eliminados; // PARTIDA of stored rows removed (grows until reset)
    int VImpuestos = 0;    // 0: "Agregar" appends; 2: it rewrites fila partidaDet
    int partidaDet = -1;   // 0-based row being modified
    QString articulo;      // article code written into new rows (line use)
    // Title of the notice when "Eliminar" finds no tax.
    QString tituloSinImpuestos = QStringLiteral("NUVFAC (validando partidas)");
    // Width in twips of the tax column of the article editor's grid.
    int anchoImpuestoArticulo = 1800;
    // Whether "Eliminar" on an empty grid still tells there are no taxes
    // (false: it does nothing).
    bool avisaSinFilas = true;
    // The related-document dialog of a payment: its load fills the tax
    // picker alone; choosing a tax lists the rates of that exact name,
    // choosing a factor those of every tax starting with the text; the
    // tax is kept as typed (a catalogue name, case and outer blanks aside),
    // and so is the factor (the catalogue's word, outer blanks aside).
    bool soloImpuestoAlCargar = false;
    bool impuestoExacto = false;
    bool impuestoComoSeEscribe = false;
    // Document type of the capture window, read at every "Agregar" (line use).
    std::function<QString()> tipoDocumento;

    // "Agregar": the checks (a message on the first failure, false), then the
    // row appended or rewritten and the tax, factor and rate emptied.
    bool agregar();
    // "Modificar": loads row fila (0-based) into the pickers.
    void modificar(int fila);
    // "Eliminar": removes row fila (its PARTIDA recorded when it was stored).
    void eliminar(int fila);
    void LimpiarCapturaImpuesto();
    // Replaces the rows (an article's defaults, a staged line); edit mode off.
    void ponFilas(const QList<ImpuestoLinea>& nuevas);
    // Empties the rows for a new line; the removal list stays.
    void vacia();
    // New load: no rows and an empty removal list.
    void reinicia();

    // Which field a failed check points at (for colouring and focus).
    enum class Campo { Ninguno, Tipo, Impuesto, Factor, Tasa };
    Campo campoConError() const { return m_campoError; }

    Uso uso() const { return m_uso; }

private:
    struct FilaTasa {
        QString rangoOFijo;
        Decimal minimo;
        Decimal maximo;
        QString impuesto;
        QString factor;
        bool traslado = false;
        bool retencion = false;
    };
    QList<FilaTasa> leeTasas(QString* error) const;
    bool tipoAdmite(const FilaTasa& f) const;
    void reiniciaTasa();
    void llenaTasas(bool factorExacto);
    bool revisa();
    bool tasaEnCatalogo(const Decimal& tasa) const;
    ImpuestoLinea filaDeCaptura(const ImpuestoLinea& base) const;
    void falla(Campo campo, const QString& mensaje);

    db::Db& m_db;
    Uso m_uso;
    Campo m_campoError = Campo::Ninguno;
};

// The default taxes of an article (IMPUESTOS_ARTICULOS by IDARTICULO), in
// PARTIDA order, each with its PARTIDA. Nothing when the query fails (the
// engine's error in *error).
std::optional<QList<ImpuestoLinea>> ImpuestosArticulo(db::Db& db, int idArticulo, QString* error = nullptr);

} // namespace nuv::lines
