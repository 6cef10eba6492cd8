#pragma once
// Writing the rows of a query to a CSV file, the layout the document import
// reads back: a header line of field names joined by "," (unquoted), then one
// line per row with every value between double quotes (quotes inside
// doubled, NULL as ""); UTF-8 without a byte-order mark, CR LF after every
// line. The file is written under a temporary name and renamed, so a failed
// export leaves an existing file as it was.

#include "platform/db/Db.h"

#include <QStringList>
#include <functional>

class QWidget;

namespace nuv::shell {

// Every double quote doubled.
QString DuplicarComillas(const QString& texto);

// The text of one value as the file holds it: numbers in plain decimal form
// without trailing zeros, dates as "yyyy-MM-dd hh:mm:ss", line breaks as CR LF.
QString TextoValorCSV(const QVariant& valor);

// Writes the query's remaining rows. `encabezados` names the columns (the
// engines disagree on the letter case of aliases); empty takes the query's
// own field names. False with the reason in *error; nothing is then replaced.
bool ExportarCSV(const QString& ruta, db::Query& consulta, const QStringList& encabezados = {},
                 QString* error = nullptr);

// The same from rows handed over one by one: `siguiente` fills the next row
// (a null QVariant is NULL) and returns false after the last one.
bool EscribeCSV(const QString& ruta, const QStringList& encabezados,
                const std::function<bool(QVariantList& fila)>& siguiente, QString* error = nullptr);

// The save-file dialog of the exports: the chosen path, or empty when the
// user cancels. Tests replace it; nullptr restores the real dialog.
using DialogoGuardar = std::function<QString(QWidget* padre, const QString& nombrePropuesto)>;
QString PideArchivoGuardar(QWidget* padre, const QString& nombrePropuesto);
void setDialogoGuardar(DialogoGuardar dialogo);

// "<prefijo> yyyy-MM-dd.csv" for today.
QString NombreExportacion(const QString& prefijo);

} // namespace nuv::shell
