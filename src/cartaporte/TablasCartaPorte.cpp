#include "cartaporte/TablasCartaPorte.h"

#include "shell/main/SchemaChain.h"

namespace nuv::cartaporte {

namespace {

const QString kSeparador = QStringLiteral(", ");

// "decimal(18,2)" → "[decimal](18, 2)"; "int" → "[int]".
QString tipoSqlServer(const QString &tipo)
{
    const int abre = tipo.indexOf(QLatin1Char('('));
    if (abre < 0)
        return QLatin1Char('[') + tipo + QLatin1Char(']');
    QString args = tipo.mid(abre);
    args.replace(QLatin1Char(','), kSeparador);
    return QLatin1Char('[') + tipo.left(abre) + QLatin1Char(']') + args;
}

QList<Columna> columnasDe(const QString &texto)
{
    QList<Columna> out;
    for (const QString &parte : texto.split(kSeparador, Qt::SkipEmptyParts)) {
        const QString p = parte.trimmed();
        const int blanco = p.indexOf(QLatin1Char(' '));
        out << Columna{p.left(blanco), p.mid(blanco + 1).trimmed().toLower()};
    }
    return out;
}

} // namespace

QString Tabla::ddl(const QString &comoNombre) const
{
    QStringList defs;
    for (const Columna &c : columnas)
        defs << QStringLiteral("  [%1] %2 NULL").arg(c.nombre, tipoSqlServer(c.tipo));
    return QStringLiteral("CREATE TABLE [dbo].[%1](%2) ON [PRIMARY]")
        .arg(comoNombre.isEmpty() ? nombre : comoNombre, defs.join(QLatin1Char(',')));
}

QStringList Tabla::nombresColumnas() const
{
    QStringList out;
    for (const Columna &c : columnas)
        out << c.nombre;
    return out;
}

Tabla tablaDe(const QString &nombre, const QString &columnas)
{
    return {nombre, columnasDe(columnas)};
}

Tabla catalogoDe(const QString &nombre, const QString &columnasAnchos)
{
    Tabla t{nombre, columnasDe(columnasAnchos)};
    for (Columna &c : t.columnas)
        c.tipo = QStringLiteral("varchar(%1)").arg(c.tipo);
    return t;
}

Tabla tablaDocumentoDe(const QString &nombre, const QString &columnas)
{
    static const QString llave = QStringLiteral("Sucursal varchar(20), Serie varchar(20), Folio int");
    static const QString auditoria = QStringLiteral("Que varchar(1), Quien varchar(20), Cuando datetime, Donde varchar(20)");
    return tablaDe(nombre, QStringList{llave, columnas, auditoria}.join(kSeparador));
}

QString nombreGemelo(const QString &tabla, const QString &prefijo)
{
    return prefijo + tabla;
}

void aseguraTabla(shell::SchemaContext &ctx, const Tabla &t, const QStringList &nombres, const Avisos &avisos)
{
    QStringList faltan;
    if (ctx.probeFailed()) {
        ctx.error(QStringLiteral("Ha ocurrio un Error al procesar la conexion a MOLVEDA para el Create Table"),
                  avisos.tituloPrueba);
        faltan = nombres;
    } else {
        for (const QString &n : nombres)
            if (!ctx.db().tableExists(n))
                faltan << n;
    }
    bool fallo = false;
    for (const QString &n : faltan)
        fallo = !ctx.ddl(t.ddl(n)) || fallo;
    if (fallo)
        ctx.error(QStringLiteral("Ha ocurrio un Error al procesar el Create Table"), avisos.tituloCreate);
}

} // namespace nuv::cartaporte
