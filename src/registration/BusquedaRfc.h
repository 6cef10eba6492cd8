#pragma once
// Look-up of a taxpayer by RFC in databases of the older products: the
// registration windows fill the taxpayer's data from the first issuer row
// found. The program's own server is tried first; the older products'
// servers are reached as the migration reaches them, from the settings.
// Nothing is reported: a server that cannot be reached, a database without
// an issuer table or an unreadable list simply gives no data.

#include "platform/db/Db.h"

#include <functional>
#include <memory>
#include <optional>

namespace nuv::registration {

// The issuer columns the windows take, from the first row read.
struct DatosAnteriores {
    QString contribuyente, direccion, colonia, ciudad, delegacion, estado, pais, cp, remitente;
};

enum class InstanciaBusqueda { Propia, Cfd, Cbb };

// Opens one server of the look-up; nullptr when it cannot be reached.
using AbreInstancia = std::function<std::unique_ptr<db::Db>(InstanciaBusqueda)>;

// Searches every database of the server whose name starts as those of the
// program and of the older products do, in the order the server lists them.
std::optional<DatosAnteriores> ObtenerDatosDeBDExistentes(db::Db& instancia, const QString& rfc);

// The program's own server; when it cannot be reached, the CFD product's
// and, when that one answers without the RFC, the CBB product's.
std::optional<DatosAnteriores> BuscarDatosContribuyente(const QString& rfc, const AbreInstancia& abre);

// The servers as the installation reaches them: its own from `propia`, the
// older ones from the migration settings (SQL Server ones are not reachable).
AbreInstancia InstanciasInstalacion(const db::ConnectionSettings& propia);

} // namespace nuv::registration
