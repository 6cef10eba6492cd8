#pragma once
// Where a catalogue sheet keeps its headings and its rows. The program's
// template heads each column in the first row with the table's column name.
// The SAT publishes its catalogue workbooks with title and version rows above
// the headings, its own captions ("Clave transporte", "Descripción"), some
// captions over two rows ("c_TasaOCuota" above "Valor mínimo" and "Valor
// máximo"), and a note closing each part of a split catalogue ("Continúa en
// c_Colonia_2"). Both layouts are read the same way: the heading row is the
// first of the sheet's top rows that carries every field wanted.

#include "platform/excel/Workbook.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace nuv::catalogs {

// A heading as headings are compared: capitals, accents and blanks dropped
// ("Descripción del tipo" and "DESCRIPCIONDELTIPO" are one heading).
QString ClaveEncabezado(const QString& texto);

// A column wanted from a catalogue sheet.
struct CampoHoja {
    QStringList encabezados; // the template's heading first, then the SAT's captions
    bool requerido = true;   // false: a sheet without it gives empty values
};

// Top rows of a sheet searched for its headings (read before the whole sheet
// for the heading check).
constexpr int kFilasEncabezado = 14;

class HojaCatalogo {
public:
    // The layout of the sheet for the fields, or nullopt when no top row
    // carries every required field; *faltante then gets the template heading
    // of a required field missing under the row that came closest.
    static std::optional<HojaCatalogo> ubica(const excel::Sheet& hoja, const QList<CampoHoja>& campos,
                                             QString* faltante = nullptr);

    // Sheet column of a field, -1 for an optional field the sheet lacks.
    int columna(int campo) const { return m_columnas[size_t(campo)]; }
    // The data rows, as indexes into the sheet's rows, in sheet order.
    const std::vector<int>& filas() const { return m_filas; }
    int cantidad() const { return int(m_filas.size()); }
    // Index into the sheet's rows of the first row under the heading.
    int primeraFila() const { return m_primera; }
    // The cell of the n-th data row under a field (null when the field is absent).
    const excel::Cell& celda(int n, int campo) const;

private:
    const excel::Sheet* m_hoja = nullptr;
    std::vector<int> m_columnas;
    std::vector<int> m_filas;
    int m_primera = 0;
};

// A note row closing a part of a split catalogue ("Continúa en c_Colonia_2"),
// which is no data row.
bool EsNotaDeHoja(const excel::Row& fila);

// The workbook's name of a sheet, also when a split catalogue's parts are
// named the other usual way ("c_Colonia_Parte_2", "c_Colonia_2", "c_Colonia
// (Parte 2)"); empty when the workbook has none.
QString BuscaHoja(const excel::Workbook& libro, const QString& hoja);

} // namespace nuv::catalogs
