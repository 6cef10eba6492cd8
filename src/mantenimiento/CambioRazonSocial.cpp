#include "mantenimiento/CambioRazonSocial.h"

#include "platform/settings/Settings.h"
#include "shell/common/TextCleanup.h"

#include <QRegularExpression>

namespace nuv::mantenimiento {

namespace {

bool falla(QString* detalle, const QString& texto)
{
    if (detalle)
        *detalle = texto;
    return false;
}

// A connection of its own with `base` current and `padre` as the central
// database, so that the parent's tables are reachable on both engines
// without moving the program's connection.
std::unique_ptr<db::Db> abre(db::Db& conexion, const Edicion& edicion, const QString& base, QString* detalle)
{
    QString e;
    std::unique_ptr<db::Db> c = db::Db::open(conexion.settings(), &e);
    if (!c) {
        falla(detalle, e);
        return nullptr;
    }
    if (edicion.multiempresa)
        c->setCentralDatabase(edicion.padre);
    if (!c->use(base)) {
        falla(detalle, c->lastError());
        return nullptr;
    }
    return c;
}

// The parent's table as seen from the connection's current database.
QString tablaPadre(db::Db& c, const Edicion& edicion, const QString& tabla)
{
    return edicion.multiempresa ? c.centralTable(tabla) : tabla;
}

} // namespace

Edicion EdicionDe(const QString& baseActual)
{
    const QString nombre = baseActual.trimmed().toUpper();
    Edicion e;
    for (const char* unica : {"QUARVELOM", "QUARVELOA", "QUARVELOH", "QUARVELOF"}) {
        if (nombre.startsWith(QLatin1String(unica))) {
            e.padre = QLatin1String(unica);
            e.soloPrincipal = true;
            return e;
        }
    }
    // The longer stems first: each begins with a shorter one.
    for (const char* multiple : {"QUARVELORH", "QUARVELOR", "PELTRANOR"}) {
        const QLatin1String stem(multiple);
        if (nombre.startsWith(stem)) {
            e.padre = stem;
            e.multiempresa = true;
            if (nombre.size() > stem.size())
                e.hijo = nombre;
            return e;
        }
    }
    if (nombre.startsWith(QLatin1String("PELTRANO"))) {
        e.padre = QStringLiteral("PELTRANO");
        e.soloPrincipal = true;
    }
    return e;
}

QString NormalizaNombre(const QString& nombre)
{
    return shell::LimpiarTextoXML(nombre).simplified().toUpper();
}

QString NormalizaRfc(const QString& rfc)
{
    static const QRegularExpression separadores(QStringLiteral("[\\s-]"));
    return QString(rfc).remove(separadores).toUpper();
}

QString NombreParaGuardar(const QString& nombre)
{
    return shell::LimpiarTextoXML(nombre).trimmed();
}

QString RfcParaGuardar(const QString& rfc)
{
    return shell::LimpiarTextoXML(rfc).trimmed().toUpper();
}

bool LeeContribuyentes(db::Db& conexion, const Edicion& edicion, Contribuyente* principal,
                       QList<Contribuyente>* empresas, QString* error)
{
    *principal = Contribuyente{};
    empresas->clear();
    if (edicion.padre.isEmpty())
        return falla(error, QStringLiteral("the current database belongs to no edition"));
    const QString base = edicion.soloPrincipal ? conexion.currentDatabase() : edicion.padre;
    std::unique_ptr<db::Db> c = abre(conexion, edicion, base, error);
    if (!c)
        return false;
    {
        db::Query q = c->query(QStringLiteral("SELECT CONTRIBUYENTE, RFC FROM VARSIS"));
        if (!q.ok())
            return falla(error, q.error());
        if (q.next())
            *principal = {q.text(QStringLiteral("CONTRIBUYENTE")), q.text(QStringLiteral("RFC")), edicion.padre};
    }
    if (!edicion.multiempresa)
        return true;
    // The principal's own row first, then the others by database name.
    db::Query q = c->query(QStringLiteral("SELECT CONTRIBUYENTE, RFC, DBASE FROM ") + c->centralTable(QStringLiteral("EMPRESAS"))
                           + QStringLiteral(" ORDER BY CASE WHEN UPPER(DBASE) = ? THEN 0 ELSE 1 END, DBASE"),
                           {edicion.padre});
    if (!q.ok())
        return falla(error, q.error());
    while (q.next())
        empresas->append({q.text(QStringLiteral("CONTRIBUYENTE")), q.text(QStringLiteral("RFC")),
                          q.text(QStringLiteral("DBASE")).trimmed()});
    return true;
}

ResultadoCambio CambiaContribuyente(db::Db& conexion, const Edicion& edicion, const Cambio& cambio,
                                    settings::Store* store, Duplicados* duplicados, QString* detalle,
                                    const std::function<bool(PasoCambio)>& interrupcion)
{
    auto paso = [&](PasoCambio p) { return !interrupcion || interrupcion(p); };
    auto error = [&](const QString& texto) {
        falla(detalle, texto);
        return ResultadoCambio::Error;
    };
    Duplicados vistos;
    if (duplicados)
        *duplicados = vistos;
    const bool principal = cambio.base.trimmed().isEmpty();
    if (edicion.padre.isEmpty())
        return error(QStringLiteral("the current database belongs to no edition"));
    if (!principal && !edicion.multiempresa)
        return error(QStringLiteral("this edition lists no further companies"));
    const QString base = principal ? (edicion.soloPrincipal ? conexion.currentDatabase() : edicion.padre)
                                   : cambio.base.trimmed().toUpper();
    if (!db::Db::isValidDatabaseName(base))
        return error(QStringLiteral("invalid database name"));
    if (principal && (!store || !store->ok()))
        return error(store ? store->error() : QStringLiteral("no settings store"));
    const QString nombre = NombreParaGuardar(cambio.nombre);
    const QString rfc = RfcParaGuardar(cambio.rfc);
    if (nombre.isEmpty() || rfc.isEmpty())
        return error(QStringLiteral("empty name or RFC"));

    std::unique_ptr<db::Db> c = abre(conexion, edicion, base, detalle);
    if (!c)
        return ResultadoCambio::Error;
    db::Transaction t(*c, true);
    if (!t.ok())
        return error(c->lastError());

    if (edicion.multiempresa) {
        const QString empresas = tablaPadre(*c, edicion, QStringLiteral("EMPRESAS"));
        // Checked and written under one lock, so that a registration running
        // at the same time cannot take the name in between.
        if (c->engine() == db::Engine::PostgreSQL
            && !c->exec(QStringLiteral("LOCK TABLE ") + empresas + QStringLiteral(" IN SHARE ROW EXCLUSIVE MODE")))
            return error(c->lastError());
        {
            db::Query q = c->query(QStringLiteral("SELECT CONTRIBUYENTE, RFC, DBASE FROM ") + empresas);
            if (!q.ok())
                return error(q.error());
            const QString claveNombre = NormalizaNombre(nombre), claveRfc = NormalizaRfc(rfc);
            while (q.next()) {
                if (q.text(QStringLiteral("DBASE")).trimmed().toUpper() == base)
                    continue; // the company's own row
                vistos.nombre = vistos.nombre || NormalizaNombre(q.text(QStringLiteral("CONTRIBUYENTE"))) == claveNombre;
                vistos.rfc = vistos.rfc || NormalizaRfc(q.text(QStringLiteral("RFC"))) == claveRfc;
            }
        }
        if (duplicados)
            *duplicados = vistos;
        if (vistos.alguno())
            return ResultadoCambio::Duplicado;
        if (!c->exec(QStringLiteral("UPDATE ") + empresas
                         + QStringLiteral(" SET CONTRIBUYENTE = ?, RFC = ? WHERE UPPER(TRIM(DBASE)) = ?"),
                     {nombre, rfc, base}))
            return error(c->lastError());
        // A further company must be listed, or the start window would not
        // offer it afterwards.
        if (!principal && c->rowsAffected() == 0)
            return error(QStringLiteral("%1 is not listed in EMPRESAS").arg(base));
    }
    if (!paso(PasoCambio::Empresas))
        return error(QStringLiteral("interrupted after EMPRESAS"));

    if (!c->exec(QStringLiteral("UPDATE VARSIS SET CONTRIBUYENTE = ?, RFC = ?"), {nombre, rfc}))
        return error(c->lastError());
    if (!paso(PasoCambio::Varsis))
        return error(QStringLiteral("interrupted after VARSIS"));

    // The registered name and RFC go last, while the transaction can still
    // be rolled back; should the commit fail they are put back.
    QList<QPair<QString, QString>> anteriores;
    if (principal) {
        anteriores = {{settings::name::CopyRegC, store->value(settings::name::CopyRegC)},
                      {settings::name::sRFC, store->value(settings::name::sRFC)}};
        if (!paso(PasoCambio::Configuracion))
            return error(QStringLiteral("interrupted before the settings"));
        if (!store->setValues({{settings::name::CopyRegC, nombre}, {settings::name::sRFC, rfc}}))
            return error(store->error());
    }
    if (!t.commit()) {
        const QString e = c->lastError();
        if (principal)
            store->setValues(anteriores);
        return error(e);
    }
    return ResultadoCambio::Hecho;
}

} // namespace nuv::mantenimiento
