// The indexes behind the program's own look-ups of a company database: the
// rows of one document by serie and folio (header, lines, taxes, related
// documents, electronic data, complements, payments), catalogue keys and
// the capture staging by its key.

#include "shell/main/EsquemaEmpresa.h"

#include "platform/db/Db.h"

namespace nuv::shell {

namespace {

QList<IndiceEmpresa> lista()
{
    QList<IndiceEmpresa> r;
    auto agrega = [&r](std::initializer_list<const char*> tablas, std::initializer_list<const char*> columnas) {
        QStringList cols;
        for (const char* c : columnas)
            cols << QString::fromLatin1(c);
        for (const char* t : tablas)
            r.append({QString::fromLatin1(t), cols});
    };
    // One document's rows. Headers are keyed by branch first, so a look-up
    // by serie and folio alone needs its own index.
    agrega({"FACTURAS", "NOTASCRED", "TRASLADOS", "PAGOS", "RETENCIONES", "DETFAC", "DETNCRED", "DETTRASLADOS",
            "DETRETENCIONES", "DIVIDENDOS", "DATOSELECTRONICA", "DATOS_RESPONSE", "CADENAS", "IMPUESTOS", "DATOSADUANALES",
            "COMP_RELACIONADOS", "INFORMACIONGLOBAL", "ADDENDA", "IMPLOCALES", "REGINE", "REGIEDU", "VEHICULOS_USADOS",
            "VEHICULOS_ADUANEROS", "COMERCIOEXTERIOR", "COMERCIOEXTERIORMERCANCIA", "DESCRIPCIONESESPECIFICAS",
            "NOTARIOSPUBLICOS", "DESCINMUEBLES", "ENAJENANTESYADQUIRIENTES", "REGSPCONSTRUCCION", "RECEPCION_PAGOS",
            "PAGOS_DETDR", "IMPUESTOS_PAGOS_DR", "IMPUESTOS_TRASLADOSP", "IMPUESTOS_RETENCIONESP", "TOTALES_PAGOS",
            "CANCELACION", "INFO_CORVALO"},
           {"SERIE", "FOLIO"});
    // A document's lines and their taxes in the order the document is
    // written from, so that reading them sorts nothing.
    agrega({"DETFAC", "DETNCRED", "DETNCARGO", "DETNDESC", "DETTRASLADOS"}, {"SERIE", "FOLIO", "PARTIDA"});
    agrega({"IMPUESTOS"}, {"SERIE", "FOLIO", "CONTROL", "RETENCIONOTRASLADO", "IMPUESTO", "TIPOFACTOR", "TASAOCUOTA", "BASE"});
    agrega({"DATOSELECTRONICA"}, {"UUID"});
    // Catalogue keys the capture and the writers look up.
    agrega({"CAT_CODIGOPOSTAL"}, {"C_CODIGOPOSTAL"});
    agrega({"CAT_COLONIA"}, {"CLAVECP"});
    agrega({"CAT_LOCALIDAD", "CAT_ESTADOS"}, {"C_ESTADO"});
    agrega({"CAT_MUNICIPIO"}, {"C_ESTADO", "C_MUNICIPIO"});
    agrega({"CAT_ESTADOS", "CAT_PAIS"}, {"C_PAIS"});
    agrega({"CAT_MONEDA"}, {"C_MONEDA"});
    agrega({"CAT_CLAVEPRODSERV"}, {"C_CLAVEPRODSERV"});
    agrega({"CAT_CLAVEUNIDAD"}, {"C_CLAVEUNIDAD"});
    agrega({"CAT_ADUANA"}, {"C_ADUANA"});
    agrega({"CAT_FRACCIONARANCELARIA"}, {"C_FRACCIONARANCELARIA"});
    agrega({"CLAFIEL"}, {"SERIE"});
    agrega({"ARTICULOS"}, {"ARTICULO"});
    agrega({"IMPUESTOS_ARTICULOS"}, {"IDARTICULO"});
    // The capture staging by its key.
    agrega({"TEMP_IMPUESTOS", "TEMP_DATOSADUANALES", "TEMP_PAGOS_DETDR", "TEMP_IMPUESTOS_PAGOS_DR"}, {"FOLIO_TEMP", "QUIEN"});
    return r;
}

bool existeIndice(db::Db& db, const QString& nombre)
{
    if (db.engine() == db::Engine::SQLite)
        return db.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND lower(name) = lower(?)"), {nombre})
            .isValid();
    return db.scalar(QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() AND indexname = lower(?)"),
                     {nombre})
        .isValid();
}

} // namespace

QString IndiceEmpresa::nombre() const
{
    // PostgreSQL keeps the first 63 characters of a name: the name looked
    // for is the one it keeps.
    return QStringLiteral("IX_%1_%2").arg(tabla, columnas.join(u'_')).left(63);
}

const QList<IndiceEmpresa>& IndicesEmpresa()
{
    static const QList<IndiceEmpresa> l = lista();
    return l;
}

void CrearIndicesEmpresa(SchemaContext& ctx)
{
    db::Db& db = ctx.db();
    for (const IndiceEmpresa& i : IndicesEmpresa()) {
        if (ctx.probeFailed())
            return;
        if (existeIndice(db, i.nombre()) || !db.tableExists(i.tabla))
            continue;
        // A table of an older layout without one of the columns goes without.
        bool completa = true;
        for (const QString& c : i.columnas)
            completa = completa && db.columnInfo(i.tabla, c).has_value();
        if (completa)
            ctx.exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                         .arg(i.nombre(), i.tabla, i.columnas.join(QStringLiteral(", "))));
    }
}

} // namespace nuv::shell
