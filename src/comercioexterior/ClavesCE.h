#pragma once
// Numeric catalogue keys as the SAT lists them: the foreign-trade import
// may keep "33" where the list says "033".

#include <QString>

namespace nuv::comercioexterior {

inline QString RellenaClave(const QString& clave, int cifras)
{
    bool numerica = !clave.isEmpty();
    for (QChar c : clave)
        numerica = numerica && c.isDigit();
    return numerica ? clave.rightJustified(cifras, u'0') : clave;
}

} // namespace nuv::comercioexterior
