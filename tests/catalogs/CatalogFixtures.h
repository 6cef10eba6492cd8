#pragma once
// Catalogue workbooks in the system's template layout, built from the SAT's
// own catalogue data (CSV) or generated from the SAT's key patterns, and a
// company database brought up by the real schema chain.

#include "platform/db/Db.h"
#include "platform/excel/WorkbookWriter.h"

#include <QHash>
#include <QStringList>

#include <vector>

namespace nuv::catalogs::fixture {

using Rows = std::vector<std::vector<excel::Cell>>;

// Records of a CSV file with a heading row, by column name.
QList<QHash<QString, QString>> readCsv(const QString& path);
// ../shared/sat/catalogos/<name>
QString satCatalogue(const QString& name);

// One sheet: heading row then data rows.
excel::SheetData sheet(const QString& name, const QStringList& headings, Rows rows);

// A currency sheet of the template with keys M1..M<rows>, described
// "Moneda <n>" (row repeatedAt described as row 1), and the last row's
// decimals left empty when badLast.
excel::SheetData monedas(int rows, int repeatedAt = 0, bool badLast = false);

// The template sheets of every 3.3 and 4.0 catalogue the engine imports
// (postal codes in two parts). productKeys and postalCodes rows are generated.
std::vector<excel::SheetData> templateSheets(int productKeys, int postalCodes);

// A sheet as the SAT publishes it: the catalogue's title, its version rows
// and a blank row above the SAT's captions (a second caption row when given,
// under captions that span two columns), the data rows, and for a part of a
// split catalogue the note that names the next part.
excel::SheetData satSheet(const QString& name, const QString& title, const QStringList& captions, Rows rows,
                          const QStringList& subCaptions = {}, const QString& nextPart = {});

// The CFDI 4.0 catalogues the engine imports, in the SAT's workbook layout
// (its sheet names, captions and extra columns such as the validity dates).
std::vector<excel::SheetData> satWorkbookSheets(int productKeys, int postalCodes);

// A numeric key as the workbook holds it (a number, leading zeros lost).
excel::Cell numberCell(const QString& key);

// Makes and uses a company database and runs the main window's chain on it
// (the shell's steps and the catalogue steps), then adds what the 4.0 steps
// would add for the catalogues the engine also imports.
bool makeCompany(db::Db& db, const QString& name = QStringLiteral("EMPRESA1"));

qint64 count(db::Db& db, const QString& table);
QStringList column(db::Db& db, const QString& sql);

} // namespace nuv::catalogs::fixture
