#pragma once
// Combo boxes filled from the SAT catalogue tables. Each filler appends one
// item per row, in the statement's order, and never clears the combo first.

#include "platform/db/Db.h"

#include <QStringList>

class QComboBox;

namespace nuv::catalogs {

// The items of each list; an empty list when the query fails (the failure
// is left in *error).
QStringList ItemsAduana(db::Db& db, QString* error = nullptr);          // descriptions by description
QStringList ItemsPatenteAduanal(db::Db& db, QString* error = nullptr);  // keys by key
QStringList ItemsRegimenEmpresa(db::Db& db, QString* error = nullptr);  // "key - description" by key

// Customs offices into the invoice line's txtAduana.
bool LlenaComboAduana(db::Db& db, QComboBox* combo);
// Customs-agent patents into the invoice line's txtPatente.
bool LlenaComboPatenteAduanal(db::Db& db, QComboBox* combo);
// Tax regimes into the company window's txtRegimen.
bool LlenaComboRegimenEmpresa(db::Db& db, QComboBox* combo);

} // namespace nuv::catalogs
