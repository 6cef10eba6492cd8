#pragma once
// Loading phase of a run: opens the workbook (.xls or .xlsx by extension),
// checks each sheet's own header row for the profile's columns and reads the
// document sheet and the satellite sheets with their load-time checks.
// Nothing touches the database.
//
// Memory stays bounded whatever the number of rows: the satellite sheets are
// kept compactly (their cells, texts once), and the document sheet is never
// kept. It is read once to check its folios and find the keys that appear in
// separate places, then again piece by piece: each piece is a Lote of whole
// documents with their rows and their satellite rows, handed on for the
// checks and the save and dropped before the next one is read. A workbook
// beyond the limits is refused before any document is checked, with a
// message naming the limit.

#include "importacion/LoteImportacion.h"
#include "platform/excel/Workbook.h"

#include <functional>
#include <memory>

namespace nuv::importacion {

// The required columns missing from a sheet's own header row (exact names,
// blanks around a header ignored). Another sheet's columns never count.
QStringList ColumnasFaltantes(const QStringList &encabezados, const QStringList &requeridas);

struct LimitesImportacion {
    // Per sheet, as the workbook reader applies them.
    excel::Limits libro = libroPorOmision();
    // Rows of the satellite sheets kept for the run, and their cells with a value.
    qint64 renglonesSatelite = 1'000'000;
    qint64 celdasSatelite = 4'000'000;
    // Rows of one document; a longer one is refused (its further rows are not kept).
    int renglonesDocumento = 10'000;
    // Rows of documents checked and saved together.
    int renglonesTramo = 2'000;
    // Message lines and documents a run's report keeps; the rest are counted.
    int mensajes = 10'000;
    int documentos = 10'000;

    static excel::Limits libroPorOmision();
};

class LibroImportacion {
public:
    // The loading phase up to the pieces. tipo names the document sheet;
    // sucursal is the branch chosen for the run (the default of an empty
    // SUCURSAL cell).
    LibroImportacion(const QString &ruta, const PerfilImportacion &perfil, const QString &tipo, const QString &sucursal,
                     const LimitesImportacion &limites = {});
    ~LibroImportacion();
    LibroImportacion(const LibroImportacion &) = delete;
    LibroImportacion &operator=(const LibroImportacion &) = delete;

    // What the loading phase told: its notices (avisos), whether the
    // document sheet can be processed (leido), which satellite sheets are
    // there, and how many documents the sheet holds. No rows.
    const Lote &resumen() const;
    const LimitesImportacion &limites() const;
    // Documents of the sheet, as read the first time.
    int documentos() const;

    // Hands each piece to porTramo in the sheet's order, then, when some
    // satellite rows belong to no document of the sheet, a last piece
    // without documents holding them. porTramo returning false stops.
    // False when it was stopped or the sheet could not be read again
    // (the reason among the piece's avisos).
    bool recorrer(const std::function<bool(Lote &tramo)> &porTramo);

private:
    struct Datos;
    std::unique_ptr<Datos> m;
};

// What a piece adds to the run's totals: counters, message lines and
// documents, within the report's limits.
void AcumularTramo(Lote &total, const Lote &tramo, const LimitesImportacion &limites);

// The whole workbook as one batch (every piece together): the rows stay in
// memory, so this is for small workbooks only.
Lote CargarLibro(const QString &ruta, const PerfilImportacion &perfil, const QString &tipo, const QString &sucursal);

} // namespace nuv::importacion
