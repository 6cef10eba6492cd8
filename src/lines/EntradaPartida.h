#pragma once
// Hands an accepted line over to the document being captured: appends it to
// (or rewrites it in) PartidasDocumento and stages its taxes in
// TEMP_IMPUESTOS and its customs rows in TEMP_DATOSADUANALES, under the
// document's FOLIO_TEMP keys and the user's login. Each hand-over is one
// transaction: on a failure nothing is staged and the document is unchanged.

#include "lines/LineaDocumento.h"
#include "platform/db/Db.h"

namespace nuv::lines {

// Largest document total a line may take it to.
inline const Decimal kLimiteTotalDocumento = Decimal::fromParts(999999999999999, 2); // 9999999999999.99

enum class ResultadoEntrada {
    Agregada,
    Modificada,
    LimiteExcedido, // message shown; nothing written
    Rechazada,      // a row could not be resolved (message shown); nothing written
    ErrorBaseDatos, // *error holds the reason; nothing written
};

struct Captura {
    db::Db& db;
    QString usuario; // login in QUIEN
    PartidasDocumento& documento;
};

// The description an added line carries: "Venta" for a global invoice; with
// a discount the text, CR, " - ", the percentage, " % Desc " and the amount.
QString DescripcionPartida(const LineaDocumento& linea, const QString& tipoDocumento);

// A new line: the limit check, then the line with the next control number,
// its taxes when its ObjetoImp is "02" and its customs rows. On success the
// line (as stored, with staged row numbers) is documento.partidas.last().
ResultadoEntrada AgregarPartidaDocumento(Captura c, const LineaDocumento& linea, QString* error = nullptr);
// Rewrites line `renglon` (1-based): the line's fields, its staged taxes
// (new, changed and removed rows; all of them removed when its ObjetoImp is
// no longer "02") and its customs rows.
ResultadoEntrada ModificarPartidaDocumento(Captura c, int renglon, const LineaDocumento& linea,
                                           QString* error = nullptr);

// The line `renglon` as the dialog edits it: the document's fields with the
// staged tax and customs rows read back (ordered by PARTIDA).
LineaDocumento CargaPartidaParaModificar(Captura c, int renglon, QString* error = nullptr);

// Staged rows of one line, or of the whole document (the window closes or
// the document is finished). Both release the keys when nothing remains.
bool BorraEscalonadosPartida(Captura c, int control, QString* error = nullptr);
bool BorraEscalonados(Captura c, QString* error = nullptr);

// The staged rows of the document, ordered by CONTROL then PARTIDA.
QList<ImpuestoLinea> ImpuestosEscalonados(Captura c, QString* error = nullptr);
QList<AduanaLinea> AduanasEscalonadas(Captura c, QString* error = nullptr);

// The C_ADUANA of an office description (letter case and accents ignored),
// empty when the office is not in CAT_ADUANA.
// The pedimento date as the customs grid shows it and the staged row keeps it.
QString FechaPedimentoTexto(const QDate& d);
QString ClaveAduana(db::Db& db, const QString& descripcion, QString* error = nullptr);

} // namespace nuv::lines
