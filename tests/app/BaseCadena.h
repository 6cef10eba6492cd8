#pragma once
// A central and a company database made the way the program makes them:
// created empty, then brought up by the whole schema chain of the program.

#include "empresa_real/CadenaEsquema.h"

namespace nuv::prueba {

// Central database, company 2, the chain run on both; the company is current.
inline bool EmpresaDeCadena(db::Db& db, const db::ConnectionSettings& conexion, QString* error)
{
    if (!test::CreaCentralYEmpresa(db, conexion, 2, error))
        return false;
    test::CorreCadena(db, shell::kBaseDatosCentral);
    const test::CorridaCadena r = test::CorreCadena(db, company::NombreBaseDatosEmpresa(2));
    if (!r.mensajes.isEmpty()) {
        *error = r.mensajes.join(QLatin1Char('\n'));
        return false;
    }
    return true;
}

} // namespace nuv::prueba
