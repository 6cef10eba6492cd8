#include "shell/core/RestauracionesAbandonadas.h"

#include <QSqlQuery>

namespace nuv::shell {

namespace {

bool ejecuta(db::Db& db, const QString& sql)
{
    QSqlQuery q(db.handle());
    return q.exec(sql);
}

// Of the restore roles (r), those that own nothing in another database: a
// role that does is a restore of that one, judged there.
const QString kDeEstaBase = QStringLiteral(
    " AND NOT EXISTS (SELECT 1 FROM pg_shdepend d WHERE d.refobjid = r.oid AND d.deptype = 'o' AND d.dbid <> "
    "(SELECT oid FROM pg_database WHERE datname = current_database()))");

// The restore is still running: a session holds its lock, in whichever
// database of the server it restores into (a role just made owns nothing
// yet, so the clean-up of another database on the same server sees it too).
// A session of the program's own user always counts. Workstations may reach
// the server as other logins, whose restores a clean-up must not end while
// they load; but anybody may take any advisory lock, so another login's
// lock counts only for a role that can no longer log in, or only for the
// few minutes a restore gives it: all such a lock can keep is that role,
// with a password nobody was told, and the schema only it (and the
// server's superusers) reaches, left for a later clean-up. A role that can
// log in with no end near (as old versions left them) is dropped whoever
// holds its lock.
// With soloOtraBase, only a session connected to another database counts:
// a restore loads into the database its session is connected to, so that
// one cannot be setting aside a company of this one.
bool restauracionViva(db::Db& db, const QString& rol, qint64 llave, bool soloOtraBase = false)
{
    const quint64 v = quint64(llave);
    return db
        .scalar(QStringLiteral("SELECT 1 FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid WHERE l.locktype = "
                               "'advisory' AND l.granted AND l.classid::bigint = ? AND l.objid::bigint = ? AND "
                               "l.objsubid = 1 AND (a.usesysid = (SELECT oid FROM pg_roles WHERE rolname = current_user) "
                               "OR EXISTS (SELECT 1 FROM pg_roles r WHERE r.rolname = ? AND (NOT r.rolcanlogin OR "
                               "r.rolvaliduntil <= now() + interval '10 minutes')))")
                    + (soloOtraBase ? QStringLiteral(" AND l.database <> (SELECT oid FROM pg_database WHERE datname = "
                                                     "current_database())")
                                    : QString()),
                {qint64(v >> 32), qint64(v & 0xFFFFFFFFu), rol})
        .isValid();
}

// What an earlier version set aside, and whether putting it back is sound.
struct Apartado {
    QString nombre;  // "<schema>_nuv_anterior"
    QString esquema; // the company it was
    bool devolver = false;
};

// The company's schema as the load of an earlier version left it: missing
// or empty (set aside, nothing committed in its place yet), or holding what
// a restore role loaded and nobody checked. A company whose objects are all
// the program's user's is a restore that ended: it is in use.
bool cargaSinTerminar(db::Db& db, const QString& esquema)
{
    db::Query q = db.query(
        QStringLiteral("SELECT count(*) FILTER (WHERE pg_get_userbyid(o.dueno) LIKE 'nuv\\_restaura\\_%'), count(*) FROM "
                       "pg_namespace n CROSS JOIN LATERAL (SELECT relowner AS dueno FROM pg_class WHERE relnamespace = "
                       "n.oid UNION ALL SELECT proowner FROM pg_proc WHERE pronamespace = n.oid UNION ALL SELECT typowner "
                       "FROM pg_type WHERE typnamespace = n.oid) o WHERE n.nspname = ?"),
        {esquema});
    if (!q.ok() || !q.next())
        return false;
    return q.value(0).toLongLong() > 0 || q.value(1).toLongLong() == 0;
}

} // namespace

std::optional<qint64> LlaveRestauracion(const QString& nombre)
{
    if (!nombre.startsWith(kPrefijoRestauracion) || nombre.size() != kPrefijoRestauracion.size() + 16)
        return std::nullopt;
    quint64 v = 0;
    for (const QChar c : QStringView(nombre).mid(kPrefijoRestauracion.size())) {
        const int d = c >= u'0' && c <= u'9' ? c.unicode() - u'0' : c >= u'a' && c <= u'f' ? c.unicode() - u'a' + 10 : -1;
        if (d < 0)
            return std::nullopt;
        v = v << 4 | quint64(d);
    }
    return qint64(v);
}

void DescartaRolRestauracion(db::Db& db, const QString& nombre)
{
    if (!LlaveRestauracion(nombre))
        return;
    ejecuta(db, QStringLiteral("GRANT %1 TO CURRENT_USER").arg(nombre));
    ejecuta(db, QStringLiteral("ALTER ROLE %1 NOLOGIN PASSWORD NULL").arg(nombre));
    // Waited for where the server can (PostgreSQL 14 on).
    static const QString kSesiones =
        QStringLiteral(" FROM pg_stat_activity WHERE usesysid = (SELECT oid FROM pg_roles WHERE rolname = ?)");
    if (!db.query(QStringLiteral("SELECT pg_terminate_backend(pid, 5000)") + kSesiones, {nombre}).ok())
        db.query(QStringLiteral("SELECT pg_terminate_backend(pid)") + kSesiones, {nombre});
    ejecuta(db, QStringLiteral("DROP OWNED BY %1").arg(nombre));
    ejecuta(db, QStringLiteral("DROP ROLE %1").arg(nombre));
}

void LimpiaRestauracionesAbandonadas(db::Db& conexion)
{
    if (conexion.engine() != db::Engine::PostgreSQL || conexion.inTransaction())
        return;
    QStringList nombres;
    {
        db::Query q = conexion.query(QStringLiteral("SELECT r.rolname FROM pg_roles r WHERE r.rolname LIKE "
                                                    "'nuv\\_restaura\\_%'") + kDeEstaBase +
                                     QStringLiteral(" UNION SELECT nspname FROM pg_namespace WHERE nspname LIKE "
                                                    "'nuv\\_restaura\\_%'"));
        while (q.next())
            nombres << q.text(0);
    }
    // Earlier versions set the old company aside as "<schema>_nuv_anterior"
    // while they loaded into the company's own schema. Whether that load
    // ended is read now, while the roles that loaded it still own it.
    const QString kSufijo = QStringLiteral("_nuv_anterior");
    QList<Apartado> apartados;
    {
        QStringList propios;
        db::Query q = conexion.query(QStringLiteral("SELECT nspname FROM pg_namespace WHERE nspname LIKE '%\\_nuv\\_anterior' "
                                                    "AND nspowner = (SELECT oid FROM pg_roles WHERE rolname = current_user)"));
        while (q.next())
            propios << q.text(0);
        q = db::Query();
        for (const QString& nombre : std::as_const(propios)) {
            const QString esquema = nombre.chopped(kSufijo.size());
            if (db::Db::isValidDatabaseName(esquema) && esquema == esquema.toLower())
                apartados.append({nombre, esquema, cargaSinTerminar(conexion, esquema)});
        }
    }
    for (const QString& nombre : std::as_const(nombres)) {
        const std::optional<qint64> llave = LlaveRestauracion(nombre);
        if (!llave || restauracionViva(conexion, nombre, *llave))
            continue;
        DescartaRolRestauracion(conexion, nombre);
        ejecuta(conexion, QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(nombre));
    }
    // Not while a restore into this database runs, nor while a role that
    // could not be dropped is left: a restore running in another database of
    // the same server does not hold this one back.
    {
        db::Query q = conexion.query(QStringLiteral("SELECT r.rolname FROM pg_roles r WHERE r.rolname LIKE "
                                                    "'nuv\\_restaura\\_%'") + kDeEstaBase);
        QStringList quedan;
        while (q.next())
            quedan << q.text(0);
        if (!q.ok())
            return;
        q = db::Query();
        for (const QString& nombre : std::as_const(quedan)) {
            const std::optional<qint64> llave = LlaveRestauracion(nombre);
            if (!llave || !restauracionViva(conexion, nombre, *llave, true))
                return;
        }
    }
    // A load that never ended gives the old company back, in one
    // transaction. After one that ended, what is in use stays, and so does
    // the copy set aside: nothing is dropped on a guess of what it holds.
    for (const Apartado& a : std::as_const(apartados)) {
        if (!a.devolver || !conexion.begin())
            continue;
        if (ejecuta(conexion, QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(a.esquema))
            && ejecuta(conexion, QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(a.nombre, a.esquema)))
            conexion.commit();
        else
            conexion.rollback();
    }
}

} // namespace nuv::shell
