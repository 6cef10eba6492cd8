/*
 * Opens the program-wide connection and reconciles the issuer row in VARSIS with the registered
 * taxpayer held in Sistema. There are two paths. AbreConexionSQL drops the old connection first,
 * lets GuardaDatosEmisor fill the row, then demands that the row name the registered taxpayer and
 * loads the issuer fields from it. ConectarBaseDatos replaces the old connection only once the new
 * one is usable, calls SincronizaEmisor, and then rewrites a row that names someone else instead
 * of refusing it.
 */
#include "shell/core/Conexion.h"

#include "platform/text/Trim.h"
#include "shell/core/RestauracionesAbandonadas.h"

namespace nuv::shell {

namespace {

// One pass over the text: "O''Brien" becomes "O'Brien", and four quotes in a row become two.
QString undoubleQuotes(QString text)
{
    return text.replace(QStringLiteral("''"), QStringLiteral("'"));
}

} // namespace

// Needs an open connection, since s.db() is dereferenced at once. Names and RFCs are compared here
// with letter case, unlike in SincronizaEmisor.
bool GuardaDatosEmisor(Sistema& s)
{
    db::Db& db = *s.db();
    // No registered taxpayer yet (settings without one): an empty issuer row
    // would stand in the way of the real registration.
    if (s.ContribuyenteRegistro.trimmed().isEmpty())
        return true;
    db::Query q = db.query(QStringLiteral("SELECT * FROM VARSIS"));
    if (!q.ok())
        return false;
    const bool hasRow = q.next();
    // NULL is recorded apart from the text so that a NULL name or RFC counts as a mismatch further
    // down, even against an empty registered value.
    const bool nameNull = hasRow && q.isNull(QStringLiteral("CONTRIBUYENTE"));
    const QString name = hasRow ? q.text(QStringLiteral("CONTRIBUYENTE")) : QString();
    const bool rfcNull = hasRow && q.isNull(QStringLiteral("RFC"));
    const QString rfc = hasRow ? q.text(QStringLiteral("RFC")) : QString();
    const bool empresaMissing = hasRow && q.isNull(QStringLiteral("EMPRESA"));
    q = db::Query(); // done reading before writing on the same connection

    if (!hasRow) {
        return db.exec(QStringLiteral("INSERT INTO VARSIS (CONTRIBUYENTE, RFC, DIRECCION, COLONIA, CIUDAD, DELEGACION, "
                                      "ESTADO, PAIS, CP, REMITENTE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {s.ContribuyenteRegistro, s.RFCRegistro, s.DireccionRegistro, s.ColoniaRegistro,
                        s.CiudadRegistro, s.DelegacionRegistro, s.EstadoRegistro, s.PaisRegistro, s.CPRegistro,
                        s.CorreoRegistro});
    }
    // Names stored by older versions may still carry doubled quotes.
    const bool sameName = !nameNull && undoubleQuotes(name) == s.ContribuyenteRegistro;
    const bool sameRfc = !rfcNull && rfc == s.RFCRegistro;
    // True here means only that no statement failed, not that the row matches; AbreConexionSQL
    // makes that check itself afterwards.
    if (!sameName || !sameRfc)
        return true;
    // No WHERE clause: VARSIS is treated as a table of one row.
    if (!db.exec(QStringLiteral("UPDATE VARSIS SET RFC = ?"), {s.RFCRegistro}))
        return false;
    if (empresaMissing && !db.exec(QStringLiteral("UPDATE VARSIS SET EMPRESA = ?"), {s.ContribuyenteRegistro}))
        return false;
    return true;
}

bool AbreConexionSQL(Sistema& s, const db::ConnectionSettings& conexion, const QString& database, QString* error)
{
    auto fail = [&](const QString& e) {
        if (error)
            *error = e;
        return false;
    };
    // The previous connection is gone from this point, so a failed open leaves s.ConexionBD empty.
    // A later failure, such as a row naming another taxpayer, leaves the new connection in place
    // although the result is false.
    s.ConexionBD.reset();
    QString e;
    s.ConexionBD = db::Db::open(conexion, &e);
    if (!s.ConexionBD)
        return fail(e);
    db::Db& db = *s.ConexionBD;
    db.setCentralDatabase(database);
    if (!db.use(database))
        return fail(db.lastError());
    // What killed restores left goes before anything here is read or written:
    // a load of this database that never ended may hold its triggers.
    LimpiaRestauracionesAbandonadas(db);

    s.RFCDistribuidor = s.Instalacion.RFCDistribuidor;
    s.NombreDistribuidor = s.Instalacion.NombreDistribuidor;

    // Must come before the read below: on an empty table it inserts the row that read expects.
    // With no taxpayer registered it inserts nothing, and an empty table then ends in "VARSIS has
    // no row".
    if (!GuardaDatosEmisor(s))
        return fail(db.lastError());

    db::Query q = db.query(QStringLiteral("SELECT * FROM VARSIS"));
    if (!q.ok())
        return fail(db.lastError());
    if (!q.next())
        return fail(QStringLiteral("VARSIS has no row"));
    // Letter case counts: a row "Acme" is refused when "ACME" is registered. Nothing in the issuer
    // fields of s has changed yet at this point.
    if (q.isNull(QStringLiteral("CONTRIBUYENTE"))
        || q.text(QStringLiteral("CONTRIBUYENTE")) != s.ContribuyenteRegistro.trimmed())
        return fail(QStringLiteral("VARSIS names another taxpayer"));
    // From here the database wins: address, postal code and mail in s are replaced by what the row
    // holds.
    s.ContribuyenteRegistro = q.text(QStringLiteral("CONTRIBUYENTE"));
    s.RFCRegistro = q.text(QStringLiteral("RFC"));
    s.DireccionRegistro = q.text(QStringLiteral("DIRECCION"));
    s.ColoniaRegistro = q.text(QStringLiteral("COLONIA"));
    s.CiudadRegistro = q.text(QStringLiteral("CIUDAD"));
    s.DelegacionRegistro = q.text(QStringLiteral("DELEGACION"));
    s.EstadoRegistro = q.text(QStringLiteral("ESTADO"));
    s.PaisRegistro = q.text(QStringLiteral("PAIS"));
    s.CPRegistro = q.text(QStringLiteral("CP"));
    s.CorreoRegistro = q.text(QStringLiteral("REMITENTE"));
    return true;
}

bool SincronizaEmisor(Sistema& s)
{
    db::Db& db = *s.db();
    db::Query q = db.query(QStringLiteral("SELECT * FROM VARSIS"));
    if (!q.ok())
        return false;
    if (!q.next()) {
        q = db::Query();
        return db.exec(QStringLiteral("INSERT INTO VARSIS (CONTRIBUYENTE, RFC) VALUES (?, ?)"),
                       {s.ContribuyenteRegistro, s.RFCRegistro});
    }
    const QString nombre = undoubleQuotes(q.text(QStringLiteral("CONTRIBUYENTE")));
    const QString rfc = q.text(QStringLiteral("RFC"));
    const bool empresaNula = q.isNull(QStringLiteral("EMPRESA"));
    q = db::Query();
    // A row of another taxpayer is a success with nothing written; ConectarBaseDatos deals with it
    // next.
    if (nombre.compare(s.ContribuyenteRegistro, Qt::CaseInsensitive) != 0
        || rfc.compare(s.RFCRegistro, Qt::CaseInsensitive) != 0)
        return true;
    if (!db.exec(QStringLiteral("UPDATE VARSIS SET RFC = ?"), {s.RFCRegistro}))
        return false;
    // An EMPRESA that already has a value short-circuits to true without running the UPDATE.
    return !empresaNula || db.exec(QStringLiteral("UPDATE VARSIS SET EMPRESA = ?"), {s.ContribuyenteRegistro});
}

bool ConectarBaseDatos(Sistema& s, const db::ConnectionSettings& conexion, const QString& database, QString* error)
{
    auto fail = [&](const QString& e) {
        if (error)
            *error = e;
        return false;
    };
    QString e;
    // Held in a local until use() succeeds, so either failure destroys the new connection and
    // leaves s.ConexionBD as it was.
    std::unique_ptr<db::Db> nueva = db::Db::open(conexion, &e);
    if (!nueva)
        return fail(e);
    if (!database.isEmpty()) {
        nueva->setCentralDatabase(s.BaseDatosCentral);
        if (!nueva->use(database))
            return fail(nueva->lastError());
    }
    // From here on the connection is the program's, whatever follows.
    s.ConexionBD = std::move(nueva);
    db::Db& db = *s.ConexionBD;
    if (!SincronizaEmisor(s))
        return fail(db.lastError());
    db::Query q = db.query(QStringLiteral("SELECT * FROM VARSIS"));
    if (!q.ok())
        return fail(db.lastError());
    if (q.next()) {
        const QString nombre = q.text(QStringLiteral("CONTRIBUYENTE"));
        const QString rfc = q.text(QStringLiteral("RFC"));
        q = db::Query();
        // The stored name is compared as it stands, quotes included. With "ACME" registered, a row
        // "Acme" matches and s takes "Acme"; a row "Beta" is overwritten with "ACME". A row
        // "O''Brien" differs from a registered "O'Brien" and so is rewritten with single quotes.
        if (text::vbTrim(s.ContribuyenteRegistro).compare(nombre, Qt::CaseInsensitive) != 0) {
            // Only the name and RFC change; the row keeps its address columns and EMPRESA.
            if (!db.exec(QStringLiteral("UPDATE VARSIS SET CONTRIBUYENTE = ?, RFC = ?"),
                         {s.ContribuyenteRegistro, s.RFCRegistro}))
                return fail(db.lastError());
        } else {
            s.ContribuyenteRegistro = undoubleQuotes(nombre);
            s.RFCRegistro = rfc;
        }
    }
    return true;
}

} // namespace nuv::shell
