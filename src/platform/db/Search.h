#pragma once
// Search boxes match what the user typed as it stands: LIKE's wildcards in
// the text are escaped, and a text no stored value can hold finds nothing
// without reaching the server.
#include <QString>

namespace nuv::db {

// What follows a LIKE whose pattern is built from likeLiteral().
inline const QString kLikeEscape = QStringLiteral(" ESCAPE '!'");

// The text with '%', '_' and the escape character '!' escaped, to be put
// inside a LIKE pattern followed by kLikeEscape.
QString likeLiteral(const QString& text);

// False when the text holds a NUL or another control character: a search
// for it finds nothing (PostgreSQL refuses a NUL inside a text outright).
bool isSearchable(const QString& text);

} // namespace nuv::db
