/*
 * Keeps a foreign-trade capture in three staging tables while an invoice is being prepared, then
 * moves it to the final tables under the invoice's series and folio. Every staged row carries the
 * temporary folio and the user, and those two values select one capture's rows in the reads,
 * deletes and final copy. The table declarations drive the staging DDL, the width checks and the
 * header's column lists. The usual path is a new temporary folio, the invoice lines staged as
 * goods, the whole capture stored over them, and the final copy, which also fills in the receiver
 * and empties the staging. Failures come back as false, 0 or nullopt, with the text in the
 * optional error string where a function takes one.
 */
#include "comercioexterior/StagingCE.h"

#include "invoicing/Documento.h"
#include "platform/db/Db.h"
#include "shell/main/FolioTemporal.h"
#include "shell/main/SchemaChain.h"

#include <QRegularExpression>

namespace nuv::comercioexterior {

namespace {

using shell::ColumnaDeclarada;
using shell::TablaDeclarada;

// Each entry is split at its first space, so "TIPOCAMBIOUSD decimal(18,6)" gives that name and the
// type "decimal(18,6)". An entry needs exactly one space between name and type, since whatever
// follows the first one is taken as the type.
QList<ColumnaDeclarada> columnas(std::initializer_list<const char*> lista)
{
    QList<ColumnaDeclarada> r;
    for (const char* c : lista) {
        const QString s = QString::fromLatin1(c);
        const qsizetype sp = s.indexOf(u' ');
        r.append({s.left(sp), s.mid(sp + 1)});
    }
    return r;
}

// The staging table is the final one with the two key columns put in front. Deriving it keeps both
// sets of column names equal, which the copy in GuardarComercioExterior relies on when it uses one
// list for INSERT and SELECT.
TablaDeclarada gemela(const TablaDeclarada& t, const char* nombre)
{
    return {QString::fromLatin1(nombre), columnas({"FOLIO_TEMP int", "QUIEN varchar(50)"}) + t.columnas};
}

// The receiver's columns are kept apart because they don't come from the capture:
// ColumnasTextoCaptura leaves them out and GuardarComercioExterior fills them at the end. The list
// is built during static initialisation, so the table functions that use it must not be called
// from another source file's static initialisers.
const QList<ColumnaDeclarada> kReceptor = columnas({
    "RNUMREGIDTRIB varchar(50)", "RCALLE varchar(100)", "RNUMEROEXTERIOR varchar(50)", "RNUMEROINTERIOR varchar(50)",
    "RCOLONIA varchar(120)", "RLOCALIDAD varchar(120)", "RREFERENCIA varchar(50)", "RMUNICIPIO varchar(120)",
    "RESTADO varchar(50)", "RPAIS varchar(50)", "RCODIGOPOSTAL varchar(12)"});

// Keeps a text that is already there, so a more precise message set earlier survives the
// database's own. The caller's string must therefore start empty for a database error to show. It
// returns false so that callers can report and leave in one statement.
bool falla(db::Db& db, QString* error)
{
    if (error && error->isEmpty())
        *error = db.lastError();
    return false;
}

// Unlike falla, this replaces whatever the string held, because the text describes the refusal
// exactly.
bool fallaCon(QString* error, const QString& texto)
{
    if (error)
        *error = texto;
    return false;
}

// Width of a varchar column, 0 for other types.
int ancho(const QString& tipo)
{
    // The pattern is anchored and lower case: "varchar(50)" gives 50, while "int" and
    // "decimal(18,6)" don't match and give 0, which cabe reads as having no limit.
    static const QRegularExpression re(QStringLiteral("^varchar\\((\\d+)\\)$"));
    const auto m = re.match(tipo);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Names are compared exactly, case included. A misspelt column gives 0, and so switches off its
// width check without any message.
int anchoDe(const TablaDeclarada& t, const QString& columna)
{
    for (const ColumnaDeclarada& c : t.columnas)
        if (c.nombre == columna)
            return ancho(c.tipo);
    return 0;
}

// A value longer than its column is refused before anything is written.
bool cabe(const TablaDeclarada& t, const QString& columna, const QString& valor, QString* error)
{
    // A value of exactly n characters fits; with varchar(50), the 51st is refused. The value is
    // the last argument of the message because chained arg() calls scan the text again, and a "%3"
    // typed by the user would otherwise be replaced too.
    const int n = anchoDe(t, columna);
    if (n > 0 && valor.size() > n)
        return fallaCon(error, QStringLiteral("El campo %1 admite a lo más %2 caracteres (\"%3\").").arg(columna).arg(n).arg(valor));
    return true;
}

// An absent number is bound as a null instead of 0, so an empty box and a typed zero stay
// different in the staging. leeNumero is the reverse.
QVariant numero(const std::optional<Decimal>& d)
{
    return d ? d->toVariant() : QVariant(QMetaType::fromType<QString>());
}

// The null test comes first so that a NULL column reads back as absent and not as some number.
std::optional<Decimal> leeNumero(const db::Query& q, const QString& columna)
{
    if (q.isNull(columna))
        return std::nullopt;
    return Decimal::fromVariant(q.value(columna));
}

// The order of these names is the order in which insertaMercancias binds its values. The final
// copy uses the same list on both sides, so a column added here needs its value and its
// placeholder added there.
const QString kSelMercancia =
    QStringLiteral("NOIDENTIFICACION, FRACCIONARANCELARIA, CANTIDADADUANA, UNIDADADUANA, VALORUNITARIOADUANA, VALORDOLARES");
// Bound in this order by the descriptions insert of GuardarTempCE, and reused for reading back and
// for the final copy.
const QString kSelDescripcion = QStringLiteral("NOIDENTIFICACION, MARCA, MODELO, SUBMODELO, NUMEROSERIE");

} // namespace

// One declaration serves the final table, its staging twin, the capture's text columns and the
// final copy. A new column that is not text must also be excluded in ColumnasTextoCaptura, which
// doesn't look at types and would otherwise handle it as a string.
const TablaDeclarada& TablaComercioExterior()
{
    static const TablaDeclarada t{
        QStringLiteral("COMERCIOEXTERIOR"),
        columnas({"SERIE varchar(10)", "FOLIO int", "VERSION varchar(5)", "MOTIVOTRASLADO varchar(50)",
                  "TIPOOPERACION varchar(50)", "CLAVEDEPEDIMENTO varchar(50)", "CERTIFICADOORIGEN varchar(1)",
                  "NUMEROCERTIFICADOORIGEN varchar(50)", "NUMEROEXPORTADORCONFIABLE varchar(50)", "INCOTERM varchar(50)",
                  "SUBDIVISION varchar(1)", "OBSERVACIONES varchar(300)", "TIPOCAMBIOUSD decimal(18,6)",
                  "TOTALUSD decimal(18,2)", "ECURP varchar(20)", "ECALLE varchar(100)", "ENUMEXTERIOR varchar(50)",
                  "ENUMINTERIOR varchar(50)", "ECOLONIA varchar(50)", "ELOCALIDAD varchar(50)", "EREFERENCIA varchar(100)",
                  "EMUNICIPIO varchar(100)", "EESTADO varchar(50)", "EPAIS varchar(50)", "ECODIGOPOSTAL varchar(50)",
                  "PNUMREGIDTRIB varchar(50)", "PRESIDENCIAFISCAL varchar(100)"}) +
            kReceptor +
            columnas({"DNUMREGIDTRIB varchar(50)", "DNOMBRE varchar(300)", "DCALLE varchar(100)",
                      "DNUMEROEXTERIOR varchar(50)", "DNUMEROINTERIOR varchar(50)", "DCOLONIA varchar(120)",
                      "DLOCALIDAD varchar(120)", "DREFERENCIA varchar(50)", "DMUNICIPIO varchar(120)",
                      "DESTADO varchar(50)", "DPAIS varchar(50)", "DCODIGOPOSTAL varchar(12)"})};
    return t;
}

const TablaDeclarada& TablaMercanciaCE()
{
    // The unit value and dollar columns at the scales the schema chain ends with.
    static const TablaDeclarada t{QStringLiteral("COMERCIOEXTERIORMERCANCIA"),
                                  columnas({"SERIE varchar(10)", "FOLIO int", "PARTIDA int", "NOIDENTIFICACION varchar(50)",
                                            "FRACCIONARANCELARIA varchar(50)", "CANTIDADADUANA decimal(18,3)",
                                            "UNIDADADUANA varchar(50)", "VALORUNITARIOADUANA decimal(19,6)",
                                            "VALORDOLARES decimal(19,4)"})};
    return t;
}

const TablaDeclarada& TablaDescEspecificas()
{
    static const TablaDeclarada t{QStringLiteral("DESCRIPCIONESESPECIFICAS"),
                                  columnas({"SERIE varchar(10)", "FOLIO int", "PARTIDA int", "NOIDENTIFICACION varchar(50)",
                                            "MARCA varchar(50)", "MODELO varchar(50)", "SUBMODELO varchar(50)",
                                            "NUMEROSERIE varchar(50)"})};
    return t;
}

// Holds the receiver's columns too, though the capture never fills them: GuardarComercioExterior
// writes them here just before copying the row.
const TablaDeclarada& TablaTempComercioExterior()
{
    static const TablaDeclarada t = gemela(TablaComercioExterior(), "TEMP_COMERCIOEXTERIOR");
    return t;
}
const TablaDeclarada& TablaTempMercanciaCE()
{
    static const TablaDeclarada t = gemela(TablaMercanciaCE(), "TEMP_CE_MERCANCIA");
    return t;
}
const TablaDeclarada& TablaTempDescEspecificas()
{
    static const TablaDeclarada t = gemela(TablaDescEspecificas(), "TEMP_CE_DESCESPECIFICAS");
    return t;
}

// The header's text columns, in declaration order. Of the 50 declared columns, 11 belong to the
// receiver and 4 are the document's key and the two amounts, which leaves 35. Storing and reading
// the header both go through this list, so they can't drift apart.
const QStringList& ColumnasTextoCaptura()
{
    static const QStringList c = [] {
        QStringList r;
        // The key is unknown until the invoice is saved, and the two amounts travel as optional
        // decimals, so each of these four is handled by name elsewhere.
        QStringList fuera{QStringLiteral("SERIE"), QStringLiteral("FOLIO"), QStringLiteral("TIPOCAMBIOUSD"),
                          QStringLiteral("TOTALUSD")};
        for (const ColumnaDeclarada& k : kReceptor)
            fuera << k.nombre;
        for (const ColumnaDeclarada& k : TablaComercioExterior().columnas)
            if (!fuera.contains(k.nombre))
                r << k.nombre;
        return r;
    }();
    return c;
}

// Only creates tables that are missing. A column added to a declaration does not reach a staging
// table that already exists through this step.
void CrearTablasTempComercioExterior(shell::SchemaContext& ctx)
{
    // After a failed probe, a table that can't be seen may still exist, so nothing is created.
    if (ctx.probeFailed()) {
        ctx.error(QStringLiteral("Ha ocurrio un Error al procesar la conexion a MOLVEDA para el Create Table"),
                  QStringLiteral("NUVCFDI"));
        return;
    }
    // Each table is probed on its own: a database left with the header's
    // table but not the goods' or descriptions' one could start no foreign
    // trade capture until the missing one exists.
    for (const TablaDeclarada* t : {&TablaTempComercioExterior(), &TablaTempMercanciaCE(), &TablaTempDescEspecificas()})
        if (!ctx.db().tableExists(t->nombre))
            ctx.ddl(t->ddl());
}

void registerComercioExteriorSchemaSteps(shell::SchemaChain& chain)
{
    chain.registerStep(QStringLiteral("tempComercioExterior"), &CrearTablasTempComercioExterior);
}

// Returns 0 on failure, so 0 is never a usable temporary folio.
qint64 NuevoFolioTempCE(db::Db& db, const QString& usuario, QString* error)
{
    // The number is requested with the header table's name alone, while goods or descriptions may
    // still be staged under it from an abandoned capture. Clearing all three tables keeps those
    // rows out of the new one. The test for 0 comes first, so a failed request deletes nothing.
    const qint64 f = shell::NuevoFolioTemporal(db, TablaTempComercioExterior().nombre, usuario, error);
    if (f == 0 || !BorrarTempCE(db, {f, usuario}, error))
        return 0;
    return f;
}

// Both parts of the key must match, so another user's capture with the same temporary folio is
// untouched. The deletes open no transaction of their own; GuardarTempCE runs them inside its own,
// so that a later failure there doesn't lose the earlier capture.
bool BorrarTempCE(db::Db& db, const LlaveCE& llave, QString* error)
{
    for (const TablaDeclarada* t : {&TablaTempComercioExterior(), &TablaTempMercanciaCE(), &TablaTempDescEspecificas()})
        if (!db.exec(QStringLiteral("DELETE FROM %1 WHERE FOLIO_TEMP=? AND QUIEN=?").arg(t->nombre),
                     {llave.folioTemp, llave.usuario}))
            return falla(db, error);
    return true;
}

// Looks at the header only. Goods staged by SembrarMercanciasCE have no header row yet, so such a
// capture still counts as empty until GuardarTempCE stores it.
bool EstaVacioTempCE(db::Db& db, const LlaveCE& llave)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM TEMP_COMERCIOEXTERIOR WHERE FOLIO_TEMP=? AND QUIEN=?"),
                     {llave.folioTemp, llave.usuario})
               .toInt() == 0;
}

namespace {

// Widths are checked line by line, so a third line that is too long is refused after two were
// inserted. Both callers therefore open a transaction first and commit only when this returns
// true.
bool insertaMercancias(db::Db& db, const LlaveCE& llave, const QList<MercanciaCE>& lista, QString* error)
{
    const TablaDeclarada& t = TablaTempMercanciaCE();
    int partida = 0;
    for (const MercanciaCE& m : lista) {
        // Lines are numbered from 1 in list order, and the grouped read uses that number to keep
        // the order.
        ++partida;
        if (!cabe(t, QStringLiteral("NOIDENTIFICACION"), m.noIdentificacion, error) ||
            !cabe(t, QStringLiteral("FRACCIONARANCELARIA"), m.fraccionArancelaria, error) ||
            !cabe(t, QStringLiteral("UNIDADADUANA"), m.unidadAduana, error))
            return false;
        // SERIE and FOLIO get the fixed values '' and 0 until GuardarComercioExterior replaces
        // them with the document's key. The nine placeholders are the two key values, the line
        // number and the six columns of kSelMercancia.
        if (!db.exec(QStringLiteral("INSERT INTO TEMP_CE_MERCANCIA (FOLIO_TEMP, QUIEN, SERIE, FOLIO, PARTIDA, %1) "
                                    "VALUES (?, ?, '', 0, ?, ?, ?, ?, ?, ?, ?)")
                         .arg(kSelMercancia),
                     {llave.folioTemp, llave.usuario, partida, m.noIdentificacion, m.fraccionArancelaria,
                      numero(m.cantidadAduana), m.unidadAduana, numero(m.valorUnitarioAduana), numero(m.valorDolares)}))
            return falla(db, error);
    }
    return true;
}

} // namespace

// Replaces the staged goods and nothing else; a header or descriptions under the same key stay. An
// empty list leaves the capture without goods. Delete and inserts share one transaction, so the
// old goods go only if all the new ones get in.
bool SembrarMercanciasCE(db::Db& db, const LlaveCE& llave, const QList<MercanciaCE>& lineas, QString* error)
{
    db::Transaction tx(db);
    if (!tx.ok())
        return falla(db, error);
    if (!db.exec(QStringLiteral("DELETE FROM TEMP_CE_MERCANCIA WHERE FOLIO_TEMP=? AND QUIEN=?"), {llave.folioTemp, llave.usuario}))
        return falla(db, error);
    if (!insertaMercancias(db, llave, lineas, error))
        return false;
    return tx.commit() || falla(db, error);
}

// Rewrites the capture whole: the old rows are deleted and the new ones inserted, never updated,
// so goods or descriptions removed in the window also disappear here.
bool GuardarTempCE(db::Db& db, const LlaveCE& llave, const CapturaCE& c, QString* error)
{
    // Every length first: a refused value leaves the staged capture as it was.
    const TablaDeclarada& te = TablaTempComercioExterior();
    for (const QString& col : ColumnasTextoCaptura())
        if (!cabe(te, col, c.encabezado[col], error))
            return false;
    for (const DescripcionCE& d : c.descripciones)
        for (const auto& [col, v] : {std::pair{"NOIDENTIFICACION", &d.noIdentificacion}, {"MARCA", &d.marca},
                                     {"MODELO", &d.modelo}, {"SUBMODELO", &d.subModelo}, {"NUMEROSERIE", &d.numeroSerie}})
            if (!cabe(TablaTempDescEspecificas(), QString::fromLatin1(col), *v, error))
                return false;

    db::Transaction tx(db);
    if (!tx.ok())
        return falla(db, error);
    if (!BorrarTempCE(db, llave, error))
        return false;
    // Values must follow the placeholders of the INSERT: 2 for the key, 35 for the text columns
    // and 2 for the amounts, 39 in all. The columns, the marks and the values come from the same
    // list, which keeps them in step.
    QVariantList valores{llave.folioTemp, llave.usuario};
    QStringList marcas;
    for (const QString& col : ColumnasTextoCaptura()) {
        valores << c.encabezado[col];
        marcas << QStringLiteral("?");
    }
    valores << numero(c.encabezado.tipoCambioUSD) << numero(c.encabezado.totalUSD);
    if (!db.exec(QStringLiteral("INSERT INTO TEMP_COMERCIOEXTERIOR (FOLIO_TEMP, QUIEN, SERIE, FOLIO, %1, TIPOCAMBIOUSD, TOTALUSD) "
                                "VALUES (?, ?, '', 0, %2, ?, ?)")
                     .arg(ColumnasTextoCaptura().join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))),
                 valores))
        return falla(db, error);
    if (!insertaMercancias(db, llave, c.mercancias, error))
        return false;
    // Descriptions have their own numbering from 1, independent of the goods' line numbers; the
    // two are related by NOIDENTIFICACION, not by PARTIDA.
    int partida = 0;
    for (const DescripcionCE& d : c.descripciones)
        if (!db.exec(QStringLiteral("INSERT INTO TEMP_CE_DESCESPECIFICAS (FOLIO_TEMP, QUIEN, SERIE, FOLIO, PARTIDA, %1) "
                                    "VALUES (?, ?, '', 0, ?, ?, ?, ?, ?, ?)")
                         .arg(kSelDescripcion),
                     {llave.folioTemp, llave.usuario, ++partida, d.noIdentificacion, d.marca, d.modelo, d.subModelo,
                      d.numeroSerie}))
            return falla(db, error);
    return tx.commit() || falla(db, error);
}

// nullopt means either a failed query or no stored header. Only the first sets the error text, so
// a caller that must tell them apart has to pass an empty string and look at it afterwards.
std::optional<EncabezadoCE> LeerTempEncabezadoCE(db::Db& db, const LlaveCE& llave, QString* error)
{
    db::Query q = db.query(QStringLiteral("SELECT %1, TIPOCAMBIOUSD, TOTALUSD FROM TEMP_COMERCIOEXTERIOR "
                                          "WHERE FOLIO_TEMP=? AND QUIEN=?")
                               .arg(ColumnasTextoCaptura().join(QStringLiteral(", "))),
                           {llave.folioTemp, llave.usuario});
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    EncabezadoCE e;
    for (const QString& col : ColumnasTextoCaptura())
        e.fija(col, q.text(col));
    e.tipoCambioUSD = leeNumero(q, QStringLiteral("TIPOCAMBIOUSD"));
    e.totalUSD = leeNumero(q, QStringLiteral("TOTALUSD"));
    return e;
}

QList<DescripcionCE> LeerTempDescripcionesCE(db::Db& db, const LlaveCE& llave)
{
    QList<DescripcionCE> r;
    db::Query q = db.query(QStringLiteral("SELECT %1 FROM TEMP_CE_DESCESPECIFICAS WHERE FOLIO_TEMP=? AND QUIEN=? ORDER BY PARTIDA")
                               .arg(kSelDescripcion),
                           {llave.folioTemp, llave.usuario});
    while (q.next())
        r.append({q.text(QStringLiteral("NOIDENTIFICACION")), q.text(QStringLiteral("MARCA")), q.text(QStringLiteral("MODELO")),
                  q.text(QStringLiteral("SUBMODELO")), q.text(QStringLiteral("NUMEROSERIE"))});
    return r;
}

QList<MercanciaCE> LeerTempMercanciaAgrupadaCE(db::Db& db, const LlaveCE& llave, QString* error)
{
    // Grouped by the unit value too, so unit values are never added up;
    // groups keep the order of their first line.
    QList<MercanciaCE> r;
    db::Query q = db.query(
        QStringLiteral("SELECT NOIDENTIFICACION, FRACCIONARANCELARIA, UNIDADADUANA, VALORUNITARIOADUANA, "
                       "SUM(CANTIDADADUANA) AS CANTIDADADUANA, SUM(VALORDOLARES) AS VALORDOLARES, MIN(PARTIDA) AS PRIMERA "
                       "FROM TEMP_CE_MERCANCIA WHERE FOLIO_TEMP=? AND QUIEN=? "
                       "GROUP BY NOIDENTIFICACION, FRACCIONARANCELARIA, UNIDADADUANA, VALORUNITARIOADUANA ORDER BY PRIMERA"),
        {llave.folioTemp, llave.usuario});
    // A failed query also yields an empty list, so only the error text separates it from a capture
    // without goods.
    if (!q.ok() && error)
        *error = q.error();
    while (q.next()) {
        MercanciaCE m;
        m.noIdentificacion = q.text(QStringLiteral("NOIDENTIFICACION"));
        m.fraccionArancelaria = q.text(QStringLiteral("FRACCIONARANCELARIA"));
        m.unidadAduana = q.text(QStringLiteral("UNIDADADUANA"));
        // SUM skips nulls and gives NULL when a group has no number at all, so that group's
        // quantity or value comes back absent instead of 0.
        m.cantidadAduana = leeNumero(q, QStringLiteral("CANTIDADADUANA"));
        m.valorUnitarioAduana = leeNumero(q, QStringLiteral("VALORUNITARIOADUANA"));
        m.valorDolares = leeNumero(q, QStringLiteral("VALORDOLARES"));
        r.append(m);
    }
    return r;
}

// Takes the receiver from the invoice's own fields, trimmed, under the names this complement uses:
// direccion becomes calle, ciudad becomes localidad and delegacion becomes municipio.
ReceptorCE ReceptorDeCaptura(db::Db& db, const invoicing::DocumentoCaptura& d)
{
    ReceptorCE r;
    r.numRegIdTrib = d.numIdentificadorReceptor.trimmed();
    r.calle = d.direccion.trimmed();
    r.colonia = d.colonia.trimmed();
    r.localidad = d.ciudad.trimmed();
    r.municipio = d.delegacion.trimmed();
    r.estado = d.estado.trimmed();
    r.codigoPostal = d.codigoPostal.trimmed();
    // The key part of "USA - Estados Unidos"; a bare name gives its key.
    const QString clave = invoicing::Clave(d.pais);
    // The key is accepted only if the catalogue has it, because text before a dash or a bare name
    // need not be a country key. An unknown one falls through to the search by name.
    if (!clave.isEmpty() && db.scalar(QStringLiteral("SELECT COUNT(*) FROM CAT_PAIS WHERE C_PAIS=?"), {clave}).toInt() > 0) {
        r.pais = clave;
    } else {
        // Both sides are normalised in the same way before comparing, and this is done here rather
        // than in SQL, which is why the whole catalogue is read. If no name matches, pais stays
        // empty.
        const QString buscado = db::Dialect::normalizedKey(d.pais.trimmed());
        db::Query q = db.query(QStringLiteral("SELECT C_PAIS, DESCRIPCION FROM CAT_PAIS"));
        while (q.next())
            if (db::Dialect::normalizedKey(q.text(QStringLiteral("DESCRIPCION"))) == buscado) {
                r.pais = q.text(QStringLiteral("C_PAIS"));
                break;
            }
    }
    return r;
}

// Opens no transaction, although it updates, copies and deletes in three tables. The caller must
// hold one and roll it back when this returns false, or a partly copied document could remain.
bool GuardarComercioExterior(db::Db& db, const LlaveCE& llave, const QString& serie, qint64 folio, const ReceptorCE& rc,
                             QString* error)
{
    const TablaDeclarada& t = TablaComercioExterior();
    // The outer and inner numbers and the reference are written without a value, since the
    // receiver built from the invoice brings none.
    const QList<std::pair<QString, QString>> receptor{
        {QStringLiteral("RNUMREGIDTRIB"), rc.numRegIdTrib}, {QStringLiteral("RCALLE"), rc.calle},
        {QStringLiteral("RNUMEROEXTERIOR"), QString()},     {QStringLiteral("RNUMEROINTERIOR"), QString()},
        {QStringLiteral("RCOLONIA"), rc.colonia},           {QStringLiteral("RLOCALIDAD"), rc.localidad},
        {QStringLiteral("RREFERENCIA"), QString()},         {QStringLiteral("RMUNICIPIO"), rc.municipio},
        {QStringLiteral("RESTADO"), rc.estado},             {QStringLiteral("RPAIS"), rc.pais},
        {QStringLiteral("RCODIGOPOSTAL"), rc.codigoPostal}};
    QStringList asignaciones{QStringLiteral("SERIE=?"), QStringLiteral("FOLIO=?")};
    QVariantList valores{serie, folio};
    // Names come from the final table's declaration, so FOLIO_TEMP and QUIEN are left behind in
    // the staging.
    QStringList cols;
    for (const ColumnaDeclarada& c : t.columnas)
        cols << c.nombre;
    // This loop runs before the first statement, so a receiver value that is too long is refused
    // with the staging still unchanged. It also appends each assignment and its value together,
    // which keeps placeholders and values in the same order.
    for (const auto& [col, v] : receptor) {
        if (!cabe(t, col, v, error))
            return false;
        asignaciones << col + QStringLiteral("=?");
        valores << v;
    }
    valores << llave.folioTemp << llave.usuario;
    // The same four values serve two statements: in the UPDATE the first two are assigned and the
    // last two select, and in the INSERT all four select. Changing the order of the conditions in
    // either would bind them wrongly.
    const QVariantList clave{serie, folio, llave.folioTemp, llave.usuario};
    // The capture's rows take the document's key, are copied column by
    // column and leave the staging; a rolled-back save puts them back.
    const bool ok =
        db.exec(QStringLiteral("UPDATE TEMP_COMERCIOEXTERIOR SET %1 WHERE FOLIO_TEMP=? AND QUIEN=?").arg(asignaciones.join(u',')),
                valores) &&
        db.exec(QStringLiteral("INSERT INTO COMERCIOEXTERIOR (%1) SELECT %1 FROM TEMP_COMERCIOEXTERIOR "
                               "WHERE SERIE=? AND FOLIO=? AND FOLIO_TEMP=? AND QUIEN=?")
                    .arg(cols.join(QStringLiteral(", "))),
                clave);
    if (!ok)
        return falla(db, error);
    // Goods and descriptions follow the header's pattern. The UPDATE has to come first because the
    // SELECT filters on the new series and folio, which the staged rows don't have until then.
    // PARTIDA is copied as it is, so the lines keep their staged order.
    for (const auto& [final, temp, columnas] :
         {std::tuple{QStringLiteral("COMERCIOEXTERIORMERCANCIA"), QStringLiteral("TEMP_CE_MERCANCIA"), kSelMercancia},
          {QStringLiteral("DESCRIPCIONESESPECIFICAS"), QStringLiteral("TEMP_CE_DESCESPECIFICAS"), kSelDescripcion}}) {
        if (!db.exec(QStringLiteral("UPDATE %1 SET SERIE=?, FOLIO=? WHERE FOLIO_TEMP=? AND QUIEN=?").arg(temp), clave) ||
            !db.exec(QStringLiteral("INSERT INTO %1 (SERIE, FOLIO, PARTIDA, %3) SELECT SERIE, FOLIO, PARTIDA, %3 FROM %2 "
                                    "WHERE SERIE=? AND FOLIO=? AND FOLIO_TEMP=? AND QUIEN=?")
                         .arg(final, temp, columnas),
                     clave))
            return falla(db, error);
    }
    // The staging is emptied only after all three copies succeeded, and a failure here fails the
    // whole save, so the caller doesn't commit a document whose capture is still staged.
    return BorrarTempCE(db, llave, error);
}

} // namespace nuv::comercioexterior
