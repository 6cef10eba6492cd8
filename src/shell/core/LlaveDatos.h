#pragma once
// The installation data key on PostgreSQL: secrets kept in the shared
// databases are sealed under it. The central database keeps it wrapped under
// the installation passphrase, with its fingerprint naming the installation;
// each workstation unwraps it once into its own key file. A workstation's
// key whose fingerprint is not the installation's belongs to another
// installation: it is set aside (and taken back, without a question, when
// the workstation returns there) and never seals anything here.

#include "platform/db/Db.h"
#include "platform/settings/Settings.h"

namespace nuv::shell {

inline const QString kTablaLlaveDatos = QStringLiteral("LLAVEDATOS");

// Creates the table of the wrapped key in the central database when it is
// missing (the connection must be on the central database).
bool AsegurarTablaLlaveDatos(db::Db& db);

// Makes sure this workstation holds the installation's data key: the first
// workstation creates it and asks the administrator for the passphrase
// (twice); any other asks for it once and unwraps the stored key. True when
// the key is there; false when the user cancelled or it could not be kept
// (told through nuv::ui::messages()): then this workstation holds no data key
// and seals nothing shared. Does nothing on the embedded engine.
bool AseguraLlaveDatos(db::Db& db, const settings::Store& store);

} // namespace nuv::shell
