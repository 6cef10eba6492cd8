/*
 * Finds a taxpayer's earlier data by RFC, going through servers, then the databases of each
 * server, then the issuer rows of each database, and stops at the first one that yields data.
 * BuscarDatosContribuyente decides the order of servers and gets its connections from an
 * AbreInstancia function; InstanciasInstalacion builds the one that follows the installation's
 * settings. Failures on the way come back as "no data".
 */
#include "registration/BusquedaRfc.h"

#include "mantenimiento/MigracionDatos.h"
#include "platform/settings/Settings.h"

#include <QDir>

namespace nuv::registration {

namespace {

constexpr int kFilasLeidas = 5;

// One database's issuer rows for the RFC; nullopt when none was read or
// the read failed (no VARSIS, more rows than are kept).
std::optional<DatosAnteriores> LLenarDatosContribuyente(db::Db& instancia, const QString& base, const QString& rfc)
{
    if (!instancia.use(base))
        return std::nullopt;
    db::Query q = instancia.query(QStringLiteral("SELECT EMPRESA, CONTRIBUYENTE, DIRECCION, COLONIA, CIUDAD, DELEGACION, "
                                                 "ESTADO, PAIS, CP, LADA, TELEFONO, TELEFONO2, FAX, RFC, REMITENTE "
                                                 "FROM VARSIS WHERE RFC = ?"),
                                  {rfc});
    if (!q.ok())
        return std::nullopt;
    std::optional<DatosAnteriores> primera;
    int filas = 0;
    while (q.next()) {
        // Five matching rows still give the first one; a sixth discards the whole read, although
        // the first row had already been taken.
        if (++filas > kFilasLeidas)
            return std::nullopt;
        // The numbers are positions in the SELECT list counted from 0: 1 is CONTRIBUYENTE, 8 is CP
        // and 14 is REMITENTE. A change to the list has to be carried over here.
        if (!primera)
            primera = DatosAnteriores{q.text(1), q.text(2), q.text(3), q.text(4), q.text(5),
                                      q.text(6), q.text(7), q.text(8), q.text(14)};
    }
    return primera;
}

} // namespace

std::optional<DatosAnteriores> ObtenerDatosDeBDExistentes(db::Db& instancia, const QString& rfc)
{
    QString error;
    // The error text is not looked at; an empty list simply makes the loop end without data.
    const QStringList bases = mantenimiento::BasesDeOrigen(instancia, &error);
    for (const QString& base : bases) {
        // The prefixes are compared with letter case, so a name in lower case is passed over.
        const bool delSistema = base.startsWith(QLatin1String("MOLVEDA")) || base.startsWith(QLatin1String("TRUSKANE"))
            || base.startsWith(QLatin1String("QUARVELO")) || base.startsWith(QLatin1String("PELTRANO"));
        if (!delSistema)
            continue;
        // The search switches the connection's current database, which stays on the last one
        // tried.
        if (auto datos = LLenarDatosContribuyente(instancia, base, rfc))
            return datos;
    }
    return std::nullopt;
}

std::optional<DatosAnteriores> BuscarDatosContribuyente(const QString& rfc, const AbreInstancia& abre)
{
    // Once the own server opens, its answer is final: the older servers are not asked even when it
    // lacks the RFC.
    if (auto propia = abre(InstanciaBusqueda::Propia))
        return ObtenerDatosDeBDExistentes(*propia, rfc);
    auto cfd = abre(InstanciaBusqueda::Cfd);
    if (!cfd)
        return std::nullopt;
    if (auto datos = ObtenerDatosDeBDExistentes(*cfd, rfc))
        return datos;
    // The first connection is closed before the next server is opened.
    cfd.reset();
    auto cbb = abre(InstanciaBusqueda::Cbb);
    return cbb ? ObtenerDatosDeBDExistentes(*cbb, rfc) : std::nullopt;
}

AbreInstancia InstanciasInstalacion(const db::ConnectionSettings& propia)
{
    // The settings are captured by copy, so the returned function may outlive the caller's object.
    return [propia](InstanciaBusqueda i) -> std::unique_ptr<db::Db> {
        db::ConnectionSettings c = propia;
        if (i != InstanciaBusqueda::Propia) {
            const auto store = settings::Store::open();
            if (!store)
                return nullptr;
            const mantenimiento::ConexionAnterior anterior = mantenimiento::ConexionSistemaAnterior(
                *store, i == InstanciaBusqueda::Cfd ? mantenimiento::SistemaAnterior::CFD : mantenimiento::SistemaAnterior::CBB);
            // Returning null here makes the search treat the server as one that cannot be reached.
            if (anterior.sqlServer)
                return nullptr;
            c = anterior.conexion;
        }
        // A folder of files that is not there is no server to search.
        if (c.engine == db::Engine::SQLite && (c.dataFolder.isEmpty() || !QDir(c.dataFolder).exists()))
            return nullptr;
        return db::Db::open(c);
    };
}

} // namespace nuv::registration
