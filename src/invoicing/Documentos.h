#pragma once
// One stored document by serie and folio: its deletion with its satellites.

#include <QString>

namespace nuv::db {
class Db;
}

namespace nuv::invoicing {

// Deletes the document's header and lines (the table pair chosen by the
// branch default series it matches, letter case ignored, over every branch)
// and its satellite rows, the serie compared without regard to letter case,
// in one transaction. False with the engine's error.
bool EliminarDocumento(db::Db &db, const QString &serie, qint64 folio, QString *error = nullptr);

} // namespace nuv::invoicing
