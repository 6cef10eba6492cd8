/*
 * Turns a table declaration into CREATE TABLE text and sends it for the tables that a probe finds
 * missing. Both functions that touch the database take their text from ddl(). One hands a group of
 * names to SchemaContext::createMissing and passes its result back; the other goes table by table
 * and ignores the result of each CREATE.
 */
#include "shell/main/TablaDeclarada.h"

#include "shell/main/SchemaChain.h"

namespace nuv::shell {

namespace {

// "decimal(18,2)" → "[decimal](18, 2)"; "int" → "[int]".
QString tipoEntreCorchetes(const QString &tipo)
{
    const int abre = tipo.indexOf(QLatin1Char('('));
    if (abre < 0)
        return QLatin1Char('[') + tipo + QLatin1Char(']');
    QString args = tipo.mid(abre);
    args.replace(QLatin1Char(','), QStringLiteral(", "));
    return QLatin1Char('[') + tipo.left(abre) + QLatin1Char(']') + args;
}

} // namespace

QString TablaDeclarada::ddl(const QString &comoNombre) const
{
    const bool corchetes = estilo == EstiloDdl::Corchetes;
    QStringList partes;
    for (const ColumnaDeclarada &c : columnas)
        partes << QStringLiteral("%1[%2] %3 %4")
                      .arg(corchetes ? QStringLiteral("  ") : QString(), c.nombre,
                           corchetes ? tipoEntreCorchetes(c.tipo) : c.tipo,
                           c.nula ? QStringLiteral("NULL") : QStringLiteral("NOT NULL"));
    // The key clause joins the list as one more element, so join() supplies its comma; an empty
    // one has to stay out or the text would end in a dangling comma.
    if (!llave.isEmpty())
        partes << llave;
    // The two-argument arg() fills both places in a single pass, so a "%1" inside a column's text
    // would be left as it is.
    return QStringLiteral("CREATE TABLE [dbo].[%1](%2) ON [PRIMARY]")
        .arg(comoNombre.isEmpty() ? nombre : comoNombre,
             partes.join(corchetes ? QStringLiteral(",") : QStringLiteral(", ")));
}

QStringList TablaDeclarada::nombresColumnas() const
{
    QStringList out;
    for (const ColumnaDeclarada &c : columnas)
        out << c.nombre;
    return out;
}

bool aseguraTablaDeclarada(SchemaContext &ctx, const TablaDeclarada &t, const QStringList &nombres,
                           const QString &textoPrueba, const QString &tituloPrueba, const QString &textoCreate,
                           const QString &tituloCreate)
{
    return ctx.createMissing(
        nombres, [&t](const QString &n) { return t.ddl(n); }, textoPrueba, tituloPrueba, textoCreate, tituloCreate);
}

void creaTablasCalladas(SchemaContext &ctx, std::initializer_list<const TablaDeclarada *> tablas,
                        const QString &textoPrueba, const QString &titulo)
{
    // Asked once before the loop, so the message appears at most once; when it is true, the ||
    // below skips tableExists() and sends every CREATE.
    const bool sinPrueba = ctx.probeFailed();
    if (sinPrueba)
        ctx.error(textoPrueba, titulo);
    for (const TablaDeclarada *t : tablas)
        if (sinPrueba || !ctx.db().tableExists(t->nombre))
            ctx.ddl(t->ddl());
}

} // namespace nuv::shell
