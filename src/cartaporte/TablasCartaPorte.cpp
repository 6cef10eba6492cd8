/*
 * Turns compact column texts into table definitions and hands them to the shared schema code for
 * creation. The builders feed one another: the catalogue and document ones both go through
 * tablaDe, which leaves the splitting to columnasDe.
 */
#include "cartaporte/TablasCartaPorte.h"

#include "shell/main/SchemaChain.h"

namespace nuv::cartaporte {

namespace {

const QString kSeparador = QStringLiteral(", ");

QList<Columna> columnasDe(const QString &texto)
{
    QList<Columna> out;
    for (const QString &parte : texto.split(kSeparador, Qt::SkipEmptyParts)) {
        const QString p = parte.trimmed();
        const int blanco = p.indexOf(QLatin1Char(' '));
        // "Folio int" has its blank at 5, giving "Folio" and "int". Without a blank the index is
        // -1, and both name and type become the whole part.
        out << Columna{p.left(blanco), p.mid(blanco + 1).trimmed().toLower()};
    }
    return out;
}

} // namespace

Tabla tablaDe(const QString &nombre, const QString &columnas)
{
    return {nombre, columnasDe(columnas), {}, shell::EstiloDdl::Corchetes};
}

Tabla catalogoDe(const QString &nombre, const QString &columnasAnchos)
{
    Tabla t = tablaDe(nombre, columnasAnchos);
    // Until here the type holds just the width, so "CLAVE 50" goes from "50" to "varchar(50)".
    for (Columna &c : t.columnas)
        c.tipo = QStringLiteral("varchar(%1)").arg(c.tipo);
    return t;
}

Tabla tablaDocumentoDe(const QString &nombre, const QString &columnas)
{
    static const QString llave = QStringLiteral("Sucursal varchar(20), Serie varchar(20), Folio int");
    static const QString auditoria = QStringLiteral("Que varchar(1), Quien varchar(20), Cuando datetime, Donde varchar(20)");
    // Empty given columns are harmless: the doubled separator yields an empty part, which
    // columnasDe skips.
    return tablaDe(nombre, QStringList{llave, columnas, auditoria}.join(kSeparador));
}

QString nombreGemelo(const QString &tabla, const QString &prefijo)
{
    return prefijo + tabla;
}

void aseguraTabla(shell::SchemaContext &ctx, const Tabla &t, const QStringList &nombres, const Avisos &avisos)
{
    shell::aseguraTablaDeclarada(ctx, t, nombres,
                                 QStringLiteral("Ha ocurrio un Error al procesar la conexion a MOLVEDA para el Create Table"),
                                 avisos.tituloPrueba, QStringLiteral("Ha ocurrio un Error al procesar el Create Table"),
                                 avisos.tituloCreate);
}

} // namespace nuv::cartaporte
