#pragma once
// A company database brought up by the main window's chain with the 4.0
// steps in their slots, and template workbooks written for the imports.

#include "../catalogs/CatalogFixtures.h"

#include <QTemporaryDir>

namespace nuv::catalogs40::fixture {

using namespace nuv::catalogs::fixture;

bool makeCompany40(db::Db& db, const QString& name = QStringLiteral("EMPRESA1"));
// The same company for tests that only need one: made by the chain for the
// first test of the process and copied for the tests after it. A database
// that already holds anything gets the chain run, as does every call when
// the chain showed a message.
bool copyOfCompany40(db::Db& db);

// Writes the sheets as an .xlsx in dir; returns its path.
QString writeBook(const QTemporaryDir& dir, const std::vector<excel::SheetData>& sheets,
                  const QString& fileName = QStringLiteral("catalogos.xlsx"));

// Fills a key-description catalogue table from a SAT CSV file (id, texto).
void fillFromCsv(db::Db& db, const QString& table, const QString& keyColumn, const char* csv);

} // namespace nuv::catalogs40::fixture
