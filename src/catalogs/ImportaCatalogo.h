#pragma once
// Import of one SAT catalogue from its sheet of the catalogue workbook into
// its CAT_ table: check (file, workbook, sheet, table, the sheet's columns),
// read (the whole sheet into the row buffer), load (the table emptied and
// refilled in one transaction, so a failure leaves the old rows in place).
// The check-read-load itself (ImportaCatalogo) serves the other workbook
// imports too, each with its own reader and heading check.

#include "catalogs/HojaCatalogo.h"
#include "platform/db/Db.h"
#include "platform/excel/Workbook.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace nuv::catalogs {

// How a sheet cell enters the row buffer.
enum class Almacen {
    Leido,      // as read; an empty cell becomes the empty text
    Limpio,     // as text through LimpiarTextoCatalogo, trimmed
    Porcentaje, // currency variation: a fraction below 1 is taken times 100
};

// How a buffered value is written into its column.
enum class TipoValor {
    Texto,        // text, with the key's zeros mask when it has one
    Entero,       // a whole number; an empty or non-numeric value fails the load
    Numero,       // a decimal number; the same
    NumeroOpcional, // a decimal number; an empty value is stored as NULL
};

struct ColumnaCatalogo {
    QString columna;    // table column; the template's heading of the same name
    Almacen almacen = Almacen::Leido;
    TipoValor tipo = TipoValor::Texto;
    QString mascara;    // "00", "00000": numeric keys get their leading zeros back
    bool prueba = false; // part of the values that make a row a repeat
    bool opcional = false; // left out when the table lacks the column
    QStringList sat;    // the SAT's caption of the column where it is not the column's name
    bool faltaVacia = false; // a sheet without the column gives empty values
};

// The sheet fields a catalogue's columns are read from.
CampoHoja CampoDeColumna(const ColumnaCatalogo& c);

struct CatalogoSAT {
    QString nombre;      // "Aduana", matched exactly
    QString tabla;       // "CAT_ADUANA"
    QStringList hojas;   // sheet names without '$'
    QList<ColumnaCatalogo> columnas;
    QString tituloError; // title of "Ocurrio un error intentelo mas tarde"
};

// The catalogues the engine imports, in dispatch order.
const QList<CatalogoSAT>& CatalogosSAT();
// The catalogue of that exact name (letter case included), or nullptr.
const CatalogoSAT* BuscaCatalogoSAT(const QString& nombre);

struct Mensaje {
    QString texto;
    QString titulo;
    bool operator==(const Mensaje&) const = default;
};

// The row buffer: one row per sheet row in sheet order (postal codes: part 1
// then part 2), one cell per column read.
struct ArregloCatalogo {
    QList<ColumnaCatalogo> columnas;
    std::vector<std::vector<excel::Cell>> filas;
};

struct LecturaCatalogo {
    bool exitosa = false;
    ArregloCatalogo arreglo;
    QList<Mensaje> mensajes; // to be shown in this order
};

// Reads the catalogue's sheet(s). columnasTabla are the table's columns in
// capitals; a column marked optional that the table lacks is not read.
LecturaCatalogo LeeHojaCatalogo(const excel::Workbook& libro, const CatalogoSAT& catalogo,
                                const QStringList& columnasTabla);

// Values as the table stores them, ready to bind, and the rows left out as
// repeats of an earlier row (same values in the test columns).
struct FilasCatalogo {
    QStringList columnas;
    std::vector<QVariant> valores; // row-major, columnas.size() per row
    qint64 repetidas = 0;
    qint64 filas() const { return columnas.isEmpty() ? 0 : qint64(valores.size()) / columnas.size(); }
};

// False (and *error) at the first value its column cannot take.
bool PreparaFilas(const ArregloCatalogo& arreglo, FilasCatalogo& salida, QString* error = nullptr);

// PreparaFilas a row at a time: the rows may go to several FilasCatalogo
// (parts loaded while the rest is read); repeats are told across all of them.
class PreparaFilasCatalogo {
public:
    explicit PreparaFilasCatalogo(const QList<ColumnaCatalogo>& columnas);
    ~PreparaFilasCatalogo();
    // The table columns the values go to.
    const QStringList& columnas() const { return m_nombres; }
    // Adds the row's values to salida unless it repeats an earlier row; false
    // (and *error, naming the row by its place among all rows) when a column
    // cannot take its value.
    bool agrega(const std::vector<excel::Cell>& celdas, FilasCatalogo& salida, QString* error = nullptr);
    // The same, taking the row's texts instead of copying them.
    bool agrega(std::vector<excel::Cell>&& celdas, FilasCatalogo& salida, QString* error = nullptr);
    // The same for a row of `cuantas` cells kept elsewhere, whose texts it may take.
    bool agrega(excel::Cell* celdas, size_t cuantas, FilasCatalogo& salida, QString* error = nullptr);

private:
    bool agregaDe(const excel::Cell* celdas, size_t cuantas, excel::Cell* movibles, FilasCatalogo& salida,
                  QString* error);
    class Vistas;
    QList<ColumnaCatalogo> m_columnas;
    QStringList m_nombres;
    std::vector<int> m_pruebas;
    std::unique_ptr<Vistas> m_vistas;
    qint64 m_fila = 0;
};

// A key cell with its zeros mask: numbers, and texts that read as numbers,
// rounded to a whole number and padded with zeros; any other text unchanged;
// an empty cell stays empty. Without a mask a number is written in its
// shortest form.
QString ValorMascara(const excel::Cell& celda, const QString& mascara);

// Lets a window keep drawing while an import runs.
class ProgresoImportacion {
public:
    virtual ~ProgresoImportacion();
    // Runs work (workbook and memory only: no database, no widgets) to its
    // end; an implementation may run it on another thread meanwhile. An
    // import that writes while it reads calls it from its reading thread.
    virtual void ejecuta(const std::function<void()>& trabajo);
    // Rows written so far.
    virtual void avance(qint64 hechas, qint64 total);
    // Called now and then while the rows are being read on another thread
    // and none is ready to write yet.
    virtual void aguarda();
};

// Empties the catalogue's table (a name from a fixed catalogue list; left
// as it is when vaciar is false) and inserts the rows, in one transaction
// with one prepared statement. On failure the table keeps its rows.
bool CargaTablaCatalogo(db::Db& db, const QString& tabla, const FilasCatalogo& filas,
                        ProgresoImportacion* progreso = nullptr, QString* error = nullptr, bool vaciar = true);

// True when the path names a file (not a folder).
bool ExisteArchivo(const QString& ruta);

// The sheets a catalogue is read from: "c_" + name, or, for a catalogue
// split in parts, "c_<name>_Parte_1" to "c_<name>_Parte_<partes>".
QStringList HojasCatalogo(const QString& catalogo, int partes);
// The sheets the program reads a catalogue from (postal codes in two parts,
// neighbourhoods in three, any other in one sheet).
QStringList HojasCatalogo(const QString& catalogo);

// Where the check looks for every column of the table among the headings
// (letter case and surrounding blanks free).
enum class PruebaEncabezados {
    HojasPropias, // in each sheet to import, among that sheet's own headings
    TodoElLibro,  // anywhere in the workbook: the headings of all its sheets together
};

// A read ready to load: the rows as the table stores them, and the messages
// of the reading (shown in this order: on failure, or before the load).
struct LecturaLista {
    bool exitosa = false;
    FilasCatalogo filas;
    QList<Mensaje> mensajes;
};

// Reads a catalogue from the workbook; columnasTabla are the table's
// columns in capitals. Workbook and memory only: it may run on another thread.
using LectorCatalogo = std::function<LecturaLista(const excel::Workbook& libro, const QStringList& columnasTabla)>;

// Rows read, made ready to load where they are written (the same columns
// each time): empty, or the messages of a read that fails at them (shown
// after the reader's own).
using ParteLectura = std::function<QList<Mensaje>(FilasCatalogo& filas)>;
// Takes the rows read so far.
using EntregaFilas = std::function<void(ParteLectura&& parte)>;
// A reader that hands its rows on in parts while it reads; its result's
// rows stay empty, and it hands on at least one part (maybe without rows)
// when it succeeds. Workbook and memory only: it runs on a thread of its
// own while the parts already handed on are made ready and written.
using LectorPorPartes =
    std::function<LecturaLista(const excel::Workbook& libro, const QStringList& columnasTabla, const EntregaFilas& entrega)>;

// One import: what the check asks for, how the catalogue is read and where
// it is loaded.
struct ImportacionCatalogo {
    QString catalogo;     // the catalogue's name, for the messages
    QString tablaPrueba;  // the table whose columns the headings must carry
    QStringList hojas;    // the sheets the workbook must have
    PruebaEncabezados encabezados = PruebaEncabezados::HojasPropias;
    LectorCatalogo lee;   // unset (and leePorPartes too): the name is no catalogue; nothing is imported, silently
    // When set, used instead of lee: the rows are written while the rest is
    // read, in the same transaction, which a failed read rolls back.
    LectorPorPartes leePorPartes;
    QString tabla;        // the table refilled
    QString tituloError;  // title of the message of a failed load
    // The fields read from each sheet; when given, the check looks for them
    // (template heading or SAT caption, wherever the heading row stands)
    // instead of the test table's columns, and names a missing one.
    QList<CampoHoja> campos;
    // Says nothing of headings the check misses.
    bool discreta = false;
};

// "No Existen registros en la hoja <hoja>." for a sheet without data rows.
QString MensajeSinRegistros(const QString& hoja);
// "La hoja <hoja> no tiene la columna <columna>."
QString MensajeSinColumna(const QString& hoja, const QString& columna);

// The check-read-load of a catalogue import, showing its own messages. In
// order: the file (else "does not exist"), an .xls/.xlsx workbook that opens
// (else the provider messages), its sheets (else "not in the workbook"), the
// test table (else "not in the database"), the fields among the headings
// (else the missing column; without fields the table's columns, silently)
// and a reader (else silent), the read (else its messages), then the load in
// one transaction (else the read error under tituloError, and the
// database's reason). Any failure leaves the table as it was. True when the
// table was refilled.
bool ImportaCatalogo(db::Db& db, const QString& ruta, const ImportacionCatalogo& importacion,
                     ProgresoImportacion* progreso = nullptr);

// The whole import of one catalogue; shows its own messages; true when the
// table was refilled.
bool ImportaCatalogoSAT(db::Db& db, const QString& ruta, const QString& catalogo,
                        ProgresoImportacion* progreso = nullptr);

} // namespace nuv::catalogs
