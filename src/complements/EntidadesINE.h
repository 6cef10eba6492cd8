#pragma once
// Federal entities of the INE complement and their display text.

#include <QList>
#include <QString>

namespace nuv::complements {

struct EntidadINE {
    QString clave;
    QString nombre;
};

// The 38 entities in the order the INE window lists them.
const QList<EntidadINE>& EntidadesINE();

// "AGU - AGUASCALIENTES" for a known key (exact comparison); any other key,
// the empty one included, comes back unchanged.
QString NombreEntidadINE(const QString& clave);

} // namespace nuv::complements
