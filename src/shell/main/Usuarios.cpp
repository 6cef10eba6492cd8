/*
 * Reads, lists, adds, changes and deletes rows of USUARIOS over one shared database reference.
 * cargar() leaves the password empty and guardar() takes an empty password on a change as "keep
 * the stored hash", so a loaded record can be edited and saved back without retyping it. Reading
 * and writing both walk columnasPermisos(), which keeps the flags of the record and the columns of
 * the table in step. guardar() reports by text: empty means success, anything else is the message
 * to show.
 */
#include "shell/main/Usuarios.h"

#include "platform/db/Search.h"
#include "shell/core/Passwords.h"
#include "shell/main/UsuariosLayout.h"

namespace nuv::shell {

namespace {

const QString kSinCasilla = QStringLiteral("p_importar_documentos"); // stored 0, never shown

// The name test comes first, so kSinCasilla gives 0 even if the map holds true for it; a column
// absent from the map gives 0 as well.
int flag(const DatosUsuario& d, const QString& col)
{
    return col != kSinCasilla && d.permisos.value(col, false) ? 1 : 0;
}

} // namespace

QString Usuarios::mensajeLoginExiste() { return QStringLiteral("Ya existe un usuario con ese login"); }
QString Usuarios::mensajeLoginLargo() { return QStringLiteral("El login no puede tener más de 20 caracteres"); }
QString Usuarios::mensajeNombreLargo() { return QStringLiteral("El nombre no puede tener más de 200 caracteres"); }
QString Usuarios::mensajeEliminarPropio()
{
    return QStringLiteral("No puede eliminar el usuario con el que inició sesión");
}
QString Usuarios::mensajeErrorGeneral() { return QStringLiteral("Ha ocurrido un error, intentelo nuevamente"); }

std::optional<DatosUsuario> Usuarios::cargar(const QString& login)
{
    db::Query q = m_db.query(QStringLiteral("SELECT * FROM USUARIOS WHERE login = ?"), {login});
    if (!q.next())
        return std::nullopt;
    DatosUsuario d;
    d.login = q.text(QStringLiteral("login"));
    d.nombre = q.text(QStringLiteral("nombre"));
    // Only a stored 1 counts as set here and in the flags below; any other number reads as false.
    d.activado = q.integer(QStringLiteral("Activado")) == 1;
    d.todo = q.integer(QStringLiteral("p_todo")) == 1;
    for (const QString& c : columnasPermisos()) {
        if (c != kSinCasilla)
            d.permisos.insert(c, q.integer(c) == 1);
    }
    return d;
}

// Both sides are upper-cased, so an existing "Ana" also blocks "ANA". The query selects a
// constant, so a row found yields a valid value whatever its columns hold.
bool Usuarios::existe(const QString& login)
{
    return m_db.scalar(QStringLiteral("SELECT 1 FROM USUARIOS WHERE UPPER(login) = UPPER(?)"), {login}).isValid();
}

QString Usuarios::guardar(AccionUsuario accion, const DatosUsuario& d, const QString& usuarioActual)
{
    // This trimmed copy serves only the comparison with the current user; the statements below
    // bind d.login as it came.
    const QString login = d.login.trimmed();
    // A delete is a single statement and returns here, before the length checks and without
    // opening the transaction.
    if (accion == AccionUsuario::Eliminar) {
        if (login.compare(usuarioActual, Qt::CaseInsensitive) == 0)
            return mensajeEliminarPropio();
        if (!m_db.exec(QStringLiteral("DELETE FROM USUARIOS WHERE UPPER(RTRIM(login)) = UPPER(RTRIM(?))"), {d.login}))
            return mensajeErrorGeneral();
        return {};
    }
    // The limits match the varchar(20) and varchar(200) columns of ddlUsuarios(); exactly 20 or
    // 200 characters still pass.
    if (d.login.size() > 20)
        return mensajeLoginLargo();
    if (d.nombre.size() > 200)
        return mensajeNombreLargo();

    // Opened before existe(), so the duplicate check and the INSERT run in the same transaction.
    // Each early return below leaves without reaching commit().
    db::Transaction tx(m_db);
    if (!tx.ok())
        return mensajeErrorGeneral();
    // cols and values are bound by position, so whatever is added to one must be added to the
    // other at the same point.
    QStringList cols;
    QVariantList values;
    if (accion == AccionUsuario::Agregar) {
        if (existe(d.login))
            return mensajeLoginExiste();
        cols = {QStringLiteral("login"), QStringLiteral("password")};
        values = {d.login, GeneraHashPassword(d.password)};
    } else if (!d.password.isEmpty()) {
        // With an empty password this branch is not taken, the column never enters the SET list
        // and the stored hash stays.
        cols = {QStringLiteral("password")};
        values = {GeneraHashPassword(d.password)};
    }
    // sucursal is written as 0 on a change as well as on an add.
    cols << QStringLiteral("nombre") << QStringLiteral("sucursal") << QStringLiteral("Activado") << QStringLiteral("p_todo");
    values << d.nombre << 0 << (d.activado ? 1 : 0) << (d.todo ? 1 : 0);
    for (const QString& c : columnasPermisos()) {
        cols << c;
        values << flag(d, c);
    }

    bool ok;
    if (accion == AccionUsuario::Agregar) {
        // One mark per column: 2 + 4 + 36 flags = 42 for an add. The id is not among them because
        // the server numbers it.
        QStringList marks(cols.size(), QStringLiteral("?"));
        ok = m_db.exec(QStringLiteral("INSERT INTO USUARIOS (%1) VALUES (%2)").arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                       values);
    } else {
        QStringList sets;
        for (const QString& c : cols)
            sets << c + QStringLiteral(" = ?");
        // The login belongs to the WHERE mark, the last in the text, so it must be appended after
        // all the SET values.
        values << d.login;
        ok = m_db.exec(QStringLiteral("UPDATE USUARIOS SET %1 WHERE login = ?").arg(sets.join(QStringLiteral(", "))), values);
    }
    if (!ok || !tx.commit())
        return mensajeErrorGeneral();
    return {};
}

QList<FilaUsuario> Usuarios::buscar(const QString& columna, const QString& texto, bool* ok)
{
    QString sql = QStringLiteral("SELECT LOGIN, NOMBRE FROM USUARIOS");
    QVariantList params;
    // What the user typed is searched as it stands: % and _ are not wildcards.
    if (!db::isSearchable(texto)) {
        // Text that cannot be searched counts as a search without matches, not as an error: the
        // list is empty and *ok is true.
        if (ok)
            *ok = true;
        return {};
    }
    const QString patron = QLatin1Char('%') + db::likeLiteral(texto) + QLatin1Char('%');
    const bool porNombre = columna.compare(QLatin1String("Nombre"), Qt::CaseInsensitive) == 0;
    const bool porLogin = columna.compare(QLatin1String("Login"), Qt::CaseInsensitive) == 0;
    // Only when both are empty is the whole table listed by name. An empty column with the text
    // "ana" falls to the next branch and looks for %ana% in NOMBRE.
    if (columna.isEmpty() && texto.isEmpty()) {
        sql += QStringLiteral(" ORDER BY NOMBRE");
    } else if (porNombre || columna.isEmpty()) {
        sql += QStringLiteral(" WHERE UPPER(NOMBRE) LIKE UPPER(?)") + db::kLikeEscape + QStringLiteral(" ORDER BY NOMBRE");
        params << patron;
    } else if (porLogin) {
        sql += QStringLiteral(" WHERE UPPER(LOGIN) LIKE UPPER(?)") + db::kLikeEscape + QStringLiteral(" ORDER BY NOMBRE");
        params << patron;
    }
    // Any other column text lists every user, unfiltered and unordered.
    QList<FilaUsuario> out;
    db::Query q = m_db.query(sql, params);
    // Set before any row is read, so it tells whether the query ran, not whether it found
    // something.
    if (ok)
        *ok = q.ok();
    while (q.next())
        out.append({q.text(QStringLiteral("LOGIN")), q.text(QStringLiteral("NOMBRE"))});
    return out;
}

} // namespace nuv::shell
