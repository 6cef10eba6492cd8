#pragma once
// Numeric catalogue keys as the SAT lists them: the foreign-trade import
// may keep "33" where the list says "033". And the country whose catalogue
// description is a text.

#include "platform/db/Db.h"

#include <QString>

namespace nuv::comercioexterior {

inline QString RellenaClave(const QString& clave, int cifras)
{
    bool numerica = !clave.isEmpty();
    for (QChar c : clave)
        numerica = numerica && c.isDigit();
    return numerica ? clave.rightJustified(cifras, u'0') : clave;
}

// C_PAIS of the first CAT_PAIS row, in key order, whose description is the
// text; the empty text for an empty text or none. The key itself is no
// description. The old server compared without regard to letter case (but
// not to accents), so the descriptions are compared that way here on every
// engine. A failing query gives the empty text and its error in *error.
inline QString ClavePaisPorDescripcion(db::Db& db, const QString& descripcion, QString* error = nullptr)
{
    if (descripcion.isEmpty())
        return {};
    db::Query q = db.query(QStringLiteral("SELECT C_PAIS, DESCRIPCION FROM CAT_PAIS ORDER BY C_PAIS"));
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return {};
    }
    while (q.next())
        if (q.text(QStringLiteral("DESCRIPCION")).compare(descripcion, Qt::CaseInsensitive) == 0)
            return q.text(QStringLiteral("C_PAIS"));
    return {};
}

} // namespace nuv::comercioexterior
