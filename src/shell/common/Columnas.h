#pragma once
// Column names that are not plain ASCII. Both engines fold only ASCII letters
// when they compare identifiers, so "AÑO" and "Año" are two different
// columns: the schema step, the writers and every reader take the name from
// here so that all of them spell it the same way.

#include <QString>

namespace nuv::shell::columnas {

// INFORMACIONGLOBAL: year of the global invoice's period.
inline const QString kAnio = QStringLiteral("Año");

} // namespace nuv::shell::columnas
