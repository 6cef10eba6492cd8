// USUARIOS to the current permission layout. Older layouts are rebuilt in one
// transaction with every row and every column they had; the new flags start
// NULL (no right) until an administrator grants them.

#include "shell/main/EsquemaEmpresa.h"

#include "shell/core/Passwords.h"
#include "shell/main/UsuariosLayout.h"

namespace nuv::shell {

namespace {

const QString kTabla = QStringLiteral("USUARIOS");
const QString kNueva = QStringLiteral("USUARIOS_NUV40");
constexpr int kAnchoPassword = 200;

// The column's type as the DDL translation reads it.
QString tipoDe(const db::ColumnInfo& c)
{
    if (c.length > 0)
        return QStringLiteral("%1(%2)").arg(c.declaredType).arg(c.length);
    if (c.precision > 0)
        return QStringLiteral("%1(%2,%3)").arg(c.declaredType).arg(c.precision).arg(qMax(c.scale, 0));
    return c.declaredType.isEmpty() ? QStringLiteral("int") : c.declaredType;
}

const db::ColumnInfo* buscar(const QList<db::ColumnInfo>& cols, const QString& name)
{
    for (const db::ColumnInfo& c : cols) {
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

bool esPasswordAngosto(const db::ColumnInfo* c)
{
    return c && schema::isVarchar(*c) && c->length > 0 && c->length < kAnchoPassword;
}

// Rebuilds the table in the current layout, keeping every row and column.
bool reconstruir(SchemaContext& ctx, const QList<db::ColumnInfo>& viejas)
{
    db::Db& db = ctx.db();
    QStringList defs;
    QStringList copiadas;
    for (const QString& col : columnasUsuarios()) {
        const db::ColumnInfo* v = buscar(viejas, col);
        if (col == QLatin1String("id")) {
            // An existing id keeps its values; a new one numbers the rows.
            defs << (v ? QStringLiteral("id int NULL") : QStringLiteral("id int IDENTITY(1,1) NOT NULL"));
        } else if (col == QLatin1String("password")) {
            defs << QStringLiteral("password varchar(%1) NULL").arg(qMax(kAnchoPassword, v ? v->length : 0));
        } else if (col == QLatin1String("login")) {
            defs << QStringLiteral("login varchar(20) NOT NULL");
        } else if (col == QLatin1String("nombre")) {
            defs << QStringLiteral("nombre varchar(200) NULL");
        } else {
            defs << col + QStringLiteral(" int NULL");
        }
        if (v)
            copiadas << v->name;
    }
    // Columns of the earlier layout stay, NULL allowed so that rows naming
    // only the current columns can be inserted.
    for (const db::ColumnInfo& c : viejas) {
        if (columnasUsuarios().contains(c.name, Qt::CaseInsensitive))
            continue;
        defs << c.name + QLatin1Char(' ') + tipoDe(c) + QStringLiteral(" NULL");
        copiadas << c.name;
    }
    const QString lista = copiadas.join(QStringLiteral(", "));

    db::Transaction tx(db);
    if (!tx.ok())
        return false;
    if (db.tableExists(kNueva) && !ctx.ddl(QStringLiteral("DROP TABLE ") + kNueva))
        return false;
    const bool ok = ctx.ddl(QStringLiteral("CREATE TABLE [dbo].[%1](%2) ON [PRIMARY]").arg(kNueva, defs.join(QStringLiteral(", "))))
        && ctx.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(kNueva, lista, kTabla))
        && ctx.ddl(QStringLiteral("DROP TABLE ") + kTabla)
        && ctx.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(kNueva, kTabla));
    return ok && tx.commit();
}

// Every right for the administrator; the row is added when missing and an
// initial password is configured.
void asegurarAdministrador(SchemaContext& ctx)
{
    db::Db& db = ctx.db();
    const QVariant existe =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM USUARIOS WHERE UPPER(login) = UPPER(?)"), {ctx.adminLogin});
    if (!existe.isValid())
        return;
    QStringList flags = {QStringLiteral("p_todo")};
    flags += columnasPermisos();
    if (existe.toLongLong() > 0) {
        QStringList sets;
        for (const QString& f : flags)
            sets << f + QStringLiteral(" = 1");
        ctx.exec(QStringLiteral("UPDATE USUARIOS SET ") + sets.join(QStringLiteral(", "))
                     + QStringLiteral(" WHERE UPPER(login) = UPPER(?)"),
                 {ctx.adminLogin});
        return;
    }
    // Without a configured password the row would open the database to anyone.
    if (ctx.adminPassword.isEmpty())
        return;
    QStringList cols = {QStringLiteral("login"), QStringLiteral("password"), QStringLiteral("nombre"),
                        QStringLiteral("sucursal"), QStringLiteral("Activado")};
    cols += flags;
    QVariantList values = {ctx.adminLogin, GeneraHashPassword(ctx.adminPassword), QStringLiteral("Administrador")};
    QStringList marks = {QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?")};
    for (int i = 3; i < cols.size(); ++i)
        marks << QStringLiteral("1");
    ctx.exec(QStringLiteral("INSERT INTO USUARIOS (%1) VALUES (%2)").arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
             values);
}

} // namespace

void RecrearTablaUsuarios(SchemaContext& ctx)
{
    db::Db& db = ctx.db();
    if (ctx.probeFailed())
        return;
    const QList<db::ColumnInfo> cols = db.columns(kTabla);
    if (cols.isEmpty()) {
        if (ctx.ddl(ddlUsuarios()))
            asegurarAdministrador(ctx);
        return;
    }
    if (buscar(cols, QStringLiteral("p_visualizar_documentos"))) {
        // Current layout: only make room for the password hash when needed.
        if (esPasswordAngosto(buscar(cols, QStringLiteral("password"))))
            ctx.alterColumn(kTabla, QStringLiteral("password varchar(%1)").arg(kAnchoPassword));
        return;
    }
    if (reconstruir(ctx, cols))
        asegurarAdministrador(ctx);
}

} // namespace nuv::shell
