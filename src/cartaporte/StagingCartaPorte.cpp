/*
 * Moves Carta Porte rows between the staging tables and the final ones, with SQL generated from
 * one fixed list of table pairs. NuevoFolioTempCartaPorte opens a capture under a temporary key,
 * GuardarCartaPorteDocumento re-keys its rows to the document and copies them to the final tables,
 * and BorrarCartaPorteTemporal removes them from staging. CargarPlantillaCartaPorte goes the other
 * way, from a saved document into a capture. A snapshot taken earlier lets RevertirCartaPorte undo
 * the edits of a capture. The order of the pair list is shared state: the snapshot, the discard
 * order and the header lookups all rely on positions in it.
 */
#include "cartaporte/StagingCartaPorte.h"

#include "cartaporte/EsquemaCartaPorte20.h"
#include "cartaporte/IdCCP.h"
#include "cartaporte/TablasCartaPorte.h"
#include "invoicing/Guardado.h"

#include <QHash>

namespace nuv::cartaporte {

namespace {

// Values reach INSERT ... SELECT typed, as both engines need.
const QString kTexto = QStringLiteral("CAST(? AS VARCHAR(50))");
const QString kEntero = QStringLiteral("CAST(? AS INTEGER)");

// Builds the pairs by two routes: cp2 takes a table name and asks for its temporary name and
// columns, ccp takes them from a Tabla definition. Position 0 must stay the header table, which
// folio drawing and the template's last update read with first(). Positions 10, 22 and 25 are the
// ones added by ccp, and ordenDescarte names them by number. Table names are kept in upper case,
// which the exact comparisons in CargarPlantillaCartaPorte need.
QList<ParCartaPorte> construyePares()
{
    QList<ParCartaPorte> out;
    auto cp2 = [&](const char *nombre) {
        const QString n = QString::fromLatin1(nombre);
        out.append({NombreTemporal(n).toUpper(), n.toUpper(), ColumnasCartaPorte(n)});
    };
    auto ccp = [&](const Tabla &t) {
        out.append({nombreGemelo(t.nombre, prefijoGemeloCcp()).toUpper(), t.nombre.toUpper(), t.nombresColumnas()});
    };
    for (const char *n : {"CP2_CartaPorte", "CP2_FT_TiposFigura", "CP2_FT_TF_PartesTransporte",
                          "CP2_FT_TF_PartesTransporteDomicilio", "CP2_M_Autotransporte",
                          "CP2_M_AutotransporteIdentificacionVehicular", "CP2_M_AutotransporteSeguros",
                          "CP2_M_AutotransporteRemolques", "CP2_Mercancias", "CP2_M_Mercancia"})
        cp2(n);
    ccp(TablasDocAduaneraRemolqueCcp().at(0));
    for (const char *n : {"CP2_M_MercanciaPedimentos", "CP2_M_MercanciaGuiasIdentificacion",
                          "CP2_M_MercanciaCantidadTransporta", "CP2_M_MercanciaDetalleMercancia", "CP2_M_TransporteAereo",
                          "CP2_M_TransporteFerroviario", "CP2_M_TransporteFerroviarioCarro",
                          "CP2_M_TransporteFerroviarioCarroContenedor", "CP2_M_TransporteFerroviarioDerechosDePaso",
                          "CP2_M_TransporteMaritimo", "CP2_M_TransporteMaritimoContenedor"})
        cp2(n);
    ccp(TablasDocAduaneraRemolqueCcp().at(1));
    cp2("CP2_U_UbicacionesDomicilio");
    cp2("CP2_Ubicaciones");
    ccp(TablasCartaPorte31().at(0));
    return out;
}

// Accepts the staging or the final name of a table, in either case, and gives null for a name in
// no pair. The pointer stays valid because the list is built once and never changed.
const ParCartaPorte *parDe(const QString &tabla)
{
    for (const ParCartaPorte &p : ParesCartaPorte())
        if (p.temporal.compare(tabla, Qt::CaseInsensitive) == 0 || p.final.compare(tabla, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

// Fills *error, from the given text or else from the connection, and always returns false. That
// allows "return tx.commit() || falla(db, error)", and with the comma operator "return falla(db,
// error), 0" reports the error and returns 0.
bool falla(db::Db &db, QString *error, const QString &texto = {})
{
    if (error)
        *error = texto.isEmpty() ? db.lastError() : texto;
    return false;
}

// Begins with a space because it is appended to finished statements. Its three marks take their
// values in the order llave() gives them.
const QString kWhereCaptura = QStringLiteral(" WHERE SERIE = ? AND FOLIO = ? AND QUIEN = ?");

QVariantList llave(const LlaveStaging &c)
{
    return {c.serie, c.folio, c.usuario};
}

// A column's value in a copied row: the source's, or a replacement.
struct Reemplazo {
    // The SQL put in the SELECT list in place of the column: a cast parameter, a literal, another
    // column or a function call. parametros holds one value for each question mark in it, and is
    // empty when there is none.
    QString expresion;
    QVariantList parametros;
};
using Reemplazos = QHash<QString, Reemplazo>; // upper-case column name

// INSERT INTO destino (columns) SELECT <columns or their replacements> FROM origen
QString copia(const QString &destino, const QString &origen, const QStringList &columnas, const Reemplazos &r,
              QVariantList *parametros)
{
    // With columns SUCURSAL and FOLIO and a replacement for SUCURSAL only, the result is INSERT
    // INTO destino (SUCURSAL, FOLIO) SELECT CAST(? AS VARCHAR(50)), FOLIO FROM origen, and
    // parametros receives the branch. The statement has no WHERE: the caller must append one, or
    // the whole source table is copied.
    QStringList valores;
    for (const QString &c : columnas) {
        // Column names come in mixed case while the replacement keys are upper case, so a key
        // written otherwise would never be found.
        const auto it = r.constFind(c.toUpper());
        if (it == r.constEnd()) {
            valores << c;
            continue;
        }
        // Values are collected in column order, the order of their marks in the SELECT list.
        // Callers add the WHERE values after them.
        valores << it->expresion;
        *parametros << it->parametros;
    }
    return QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
        .arg(destino, columnas.join(QStringLiteral(", ")), valores.join(QStringLiteral(", ")), origen);
}

// Finds the line number column by its prefix. Where several columns start with Partida, the first
// in column order wins; an empty result means the table has no line order.
QString columnaPartida(const QStringList &columnas)
{
    for (const QString &c : columnas)
        if (c.startsWith(QLatin1String("Partida"), Qt::CaseInsensitive))
            return c;
    return {};
}

} // namespace

// The comparison is exact, including case. The template search in CargarPlantillaCartaPorte
// repeats these three codes in its SQL, so a new code has to be added in both places.
bool EsCodigoCartaPorte(const QString &codigo)
{
    return codigo == QLatin1String("CPorte2.0") || codigo == QLatin1String("CPorte3.0") ||
           codigo == QLatin1String("CPorte3.1");
}

const QList<ParCartaPorte> &ParesCartaPorte()
{
    // Built on the first call and kept for the life of the program; parDe and ordenDescarte hand
    // out pointers into it.
    static const QList<ParCartaPorte> p = construyePares();
    return p;
}

qint64 NuevoFolioTempCartaPorte(db::Db &db, const QString &usuario, const QString &sucursal, const QString &nombrePC,
                                QString *error)
{
    const ParCartaPorte &encabezado = ParesCartaPorte().first();
    db::Transaction tx(db);
    if (!tx.ok())
        return falla(db, error), 0;
    // Draws of one login are serialised on the server until this
    // transaction ends (SQLite serialises writers already); the header row
    // written under the folio keeps the next draw from taking it again.
    if (db.engine() == db::Engine::PostgreSQL &&
        !db.query(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?))"), {encabezado.temporal + QLatin1Char('|') + usuario})
             .ok())
        return falla(db, error), 0;
    // The condition leaves SERIE out, so staged rows already re-keyed to a document count too: a
    // user with header folios 3 and 1500 draws 1501, and one with none draws 1.
    const QVariant v = db.scalar(
        QStringLiteral("SELECT COALESCE(MAX(FOLIO), 0) + 1 FROM %1 WHERE QUIEN = ?").arg(encabezado.temporal), {usuario});
    if (!v.isValid())
        return falla(db, error), 0;
    const qint64 folio = v.toLongLong();
    // The current time goes into the text as the engine's own SQL expression, while the other
    // values are bound. The commit is part of the condition, so a folio is returned only once its
    // header row is stored.
    if (!db.exec(QStringLiteral("INSERT INTO %1 (SUCURSAL, SERIE, FOLIO, QUE, QUIEN, CUANDO, DONDE) "
                                "VALUES (?, ?, ?, 'A', ?, %2, ?)")
                     .arg(encabezado.temporal, db.dialect().now()),
                 {sucursal, kSerieStagingCartaPorte, folio, usuario, nombrePC}) ||
        !tx.commit())
        return falla(db, error), 0;
    return folio;
}

bool GuardarCartaPorteDocumento(db::Db &db, const LlaveStaging &captura, const QString &sucursal, const QString &serie,
                                qint64 folio, QString *error)
{
    db::Transaction tx(db);
    if (!tx.ok())
        return falla(db, error);
    const QList<ParCartaPorte> &pares = ParesCartaPorte();
    // Every staged row of the user under the temporary folio takes the
    // document's key first, whatever its serie ...
    for (const ParCartaPorte &p : pares)
        if (!db.exec(QStringLiteral("UPDATE %1 SET SERIE = ?, FOLIO = ? WHERE FOLIO = ? AND QUIEN = ?").arg(p.temporal),
                     {serie, folio, captura.folio, captura.usuario}))
            return falla(db, error);
    // ... then the user's rows under the document's key are added to the
    // final tables, on the document's branch; they stay staged. A serie left
    // empty makes the document's key look like a temporary one, so another
    // user's capture under that temporary folio must not come along.
    const Reemplazos documento{{QStringLiteral("SUCURSAL"), {kTexto, {sucursal}}}};
    // For a capture under folio 7 saved as serie A, folio 120, the first loop has turned its
    // staged key into A/120. This loop now selects A/120 for the user and writes it to the final
    // tables with SUCURSAL replaced by the document's branch.
    for (const ParCartaPorte &p : pares) {
        QVariantList parametros;
        const QString sql = copia(p.final, p.temporal, p.columnas, documento, &parametros) + kWhereCaptura;
        // The branch value comes first because its mark stands in the SELECT list, ahead of the
        // three marks of the WHERE.
        if (!db.exec(sql, parametros + QVariantList{serie, folio, captura.usuario}))
            return falla(db, error);
    }
    return tx.commit() || falla(db, error);
}

namespace {

// The staging tables in the order their rows are discarded: the customs
// documents and trailers of the 3.0 set after the rest, the 3.1 regimes last.
const QList<const ParCartaPorte *> &ordenDescarte()
{
    static const QList<const ParCartaPorte *> orden = [] {
        const QList<ParCartaPorte> &pares = ParesCartaPorte();
        QList<const ParCartaPorte *> out;
        // These are positions in ParesCartaPorte(), with 10, 22 and 25 moved to the end. Inserting
        // or reordering a pair in construyePares shifts them, so this list must be changed along
        // with it; a position left out would keep its rows staged.
        for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 24, 10, 22, 25})
            out << &pares.at(i);
        return out;
    }();
    return orden;
}

// One DELETE per staging table, in discard order, all or none.
bool borraStaging(db::Db &db, const QList<const ParCartaPorte *> &tablas, const QString &condicion,
                  const QVariantList &valores, QString *error)
{
    // RevertirCartaPorte and CargarPlantillaCartaPorte reach this point with a transaction of
    // their own already open.
    db::Transaction tx(db);
    if (!tx.ok())
        return falla(db, error);
    // The same condition and values serve every table, so the condition may name only columns that
    // all staging tables have.
    for (const ParCartaPorte *p : tablas)
        if (!db.exec(QStringLiteral("DELETE FROM %1 WHERE ").arg(p->temporal) + condicion, valores))
            return falla(db, error);
    return tx.commit() || falla(db, error);
}

} // namespace

bool BorrarCartaPorteTemporal(db::Db &db, const LlaveStaging &captura, QString *error)
{
    return borraStaging(db, ordenDescarte(), QStringLiteral("SERIE = ? AND FOLIO = ? AND QUIEN = ?"), llave(captura), error);
}

bool BorrarCartaPorteSinSerie(db::Db &db, const QString &usuario, QString *error)
{
    QList<const ParCartaPorte *> tablas;
    // Goes through the pairs in their plain order, not in the discard order used for a single
    // capture.
    for (const ParCartaPorte &p : ParesCartaPorte())
        tablas << &p;
    return borraStaging(db, tablas, QStringLiteral("SERIE = ? AND QUIEN = ?"), {kSerieStagingCartaPorte, usuario}, error);
}

std::optional<InstantaneaCartaPorte> TomarInstantaneaCartaPorte(db::Db &db, const LlaveStaging &captura, QString *error)
{
    InstantaneaCartaPorte out;
    out.llave = captura;
    // Adds one entry per pair, even for a table without rows, because RevertirCartaPorte matches
    // rows to tables by position alone.
    for (const ParCartaPorte &p : ParesCartaPorte()) {
        QList<QVariantList> filas;
        db::Query q = ConsultaTempCartaPorte(p.temporal, captura).abrir(db);
        if (!q.ok()) {
            // A failed read gives no snapshot at all: a partial one would make a later revert
            // delete rows it could not put back.
            falla(db, error, q.error());
            return std::nullopt;
        }
        while (q.next()) {
            QVariantList fila;
            // The query selects exactly p.columnas in that order, so value i belongs to column i
            // and the row can be inserted again unchanged.
            for (int i = 0; i < p.columnas.size(); ++i)
                fila << q.value(i);
            filas << fila;
        }
        out.filas << filas;
    }
    return out;
}

bool RevertirCartaPorte(db::Db &db, const InstantaneaCartaPorte &inst, QString *error)
{
    db::Transaction tx(db);
    // The present rows are deleted before the saved ones return, otherwise the rows that were not
    // edited would appear twice.
    if (!tx.ok() || !BorrarCartaPorteTemporal(db, inst.llave, error))
        return falla(db, error);
    const QList<ParCartaPorte> &pares = ParesCartaPorte();
    for (int i = 0; i < pares.size() && i < inst.filas.size(); ++i) {
        const QString sql = db::insertStatement(pares[i].temporal, pares[i].columnas);
        // Each saved row carries its own serie, folio and user among its values, so nothing is
        // re-keyed here. A snapshot with empty lists leaves the capture with no staged rows.
        for (const QVariantList &fila : inst.filas[i])
            if (!db.exec(sql, fila))
                return falla(db, error);
    }
    return tx.commit() || falla(db, error);
}

ResultadoPlantilla CargarPlantillaCartaPorte(db::Db &db, const PlantillaCartaPorte &p, QString *error)
{
    const QString tipo = p.tipoDocumento.toUpper();
    QStringList encabezados;
    if (tipo == QLatin1String("I"))
        encabezados = {QStringLiteral("FACTURAS"), QStringLiteral("TRASLADOS")};
    else if (tipo == QLatin1String("T"))
        encabezados = {QStringLiteral("TRASLADOS"), QStringLiteral("FACTURAS")};
    else
        return ResultadoPlantilla::TipoInvalido;

    // Any branch's document of that serie and folio serves; where several
    // branches have one, the rows of one document only are copied.
    QString codigo, sucursal;
    for (const QString &t : encabezados) {
        // The capture's own branch sorts first and the rest follow by name: with documents in
        // branches A, B and C and a capture in C, the order is C, A, B. Only the first row is
        // read, and its branch later limits the copy to that one document.
        db::Query q = db.query(QStringLiteral("SELECT COMPLEMENTO, SUCURSAL FROM %1 WHERE SERIE = ? AND FOLIO = ? "
                                              "AND COMPLEMENTO IN ('CPorte2.0', 'CPorte3.0', 'CPorte3.1') "
                                              "ORDER BY CASE WHEN SUCURSAL = ? THEN 0 ELSE 1 END, SUCURSAL")
                                   .arg(t),
                               {p.serie, p.folio, p.sucursal});
        if (!q.ok())
            return falla(db, error, q.error()), ResultadoPlantilla::Error;
        if (q.next()) {
            codigo = q.text(QStringLiteral("COMPLEMENTO"));
            sucursal = q.text(QStringLiteral("SUCURSAL"));
            break;
        }
    }
    // The query admits only the three known codes, so an empty codigo means that no table had a
    // match.
    if (codigo.isEmpty())
        return ResultadoPlantilla::SinPlantilla;

    // The template's identifier belongs to its own stamped complement.
    QString errorId;
    // Obtained before the transaction and the delete, so a failure here leaves the capture's
    // staged rows untouched.
    const std::optional<QString> idccp = GenerarIdCCP(&errorId);
    if (!idccp)
        return falla(db, error, errorId), ResultadoPlantilla::Error;

    db::Transaction tx(db);
    // The capture's key is emptied first, so the copies do not mix with earlier rows.
    if (!tx.ok() || !BorrarCartaPorteTemporal(db, p.destino, error))
        return falla(db, error), ResultadoPlantilla::Error;
    const QString ahora = db.dialect().now();
    // Applied to every table that has these columns. SUCURSAL is not among them, so the staged
    // copies keep the template's branch until GuardarCartaPorteDocumento writes the document's
    // own.
    const Reemplazos captura{{QStringLiteral("SERIE"), {kTexto, {p.destino.serie}}},
                             {QStringLiteral("FOLIO"), {kEntero, {p.destino.folio}}},
                             {QStringLiteral("QUIEN"), {kTexto, {p.destino.usuario}}},
                             {QStringLiteral("DONDE"), {kTexto, {p.nombrePC}}},
                             {QStringLiteral("CUANDO"), {ahora, {}}}};
    const bool version20 = codigo == QLatin1String("CPorte2.0");
    const QString pedimentos = QStringLiteral("CP2_M_MERCANCIAPEDIMENTOS");
    const QString docAduanera = QStringLiteral("CP2_M_MERCANCIADOCADUANERA");
    const QString whereFuente = QStringLiteral(" WHERE SUCURSAL = ? AND SERIE = ? AND FOLIO = ?");
    const QVariantList fuente{sucursal, p.serie, p.folio};
    for (const ParCartaPorte &par : ParesCartaPorte()) {
        // A fresh copy for each pair keeps the customs document replacements below from reaching
        // the tables that follow.
        Reemplazos r = captura;
        QString origen = par.final;
        QStringList columnas = par.columnas;
        if (par.final == pedimentos && version20)
            continue; // carried below as customs documents
        QVariantList parametros;
        if (par.final == docAduanera && version20) {
            // A 2.0 pedimento is the 3.1 customs document of type 01.
            const ParCartaPorte *ped = parDe(pedimentos);
            r.insert(QStringLiteral("PARTIDAMERCDOCADUANERA"), {QStringLiteral("PartidaMercPedimento"), {}});
            r.insert(QStringLiteral("TIPODOCUMENTO"), {QStringLiteral("'01'"), {}});
            r.insert(QStringLiteral("NUMPEDIMENTO"), {QStringLiteral("Pedimento"), {}});
            // Dropped from the list itself, so these two columns appear in neither the INSERT nor
            // the SELECT.
            columnas.removeIf([](const QString &c) {
                return c.compare(QLatin1String("IdentDocAduanero"), Qt::CaseInsensitive) == 0 ||
                       c.compare(QLatin1String("RFCImpo"), Qt::CaseInsensitive) == 0;
            });
            // From here the pair's own final table is not read: the rows come from the pedimentos
            // table and still go to the customs documents' staging table.
            origen = ped->final;
        }
        const QString sql = copia(par.temporal, origen, columnas, r, &parametros) + whereFuente;
        // The replacement values go before the source key, as their marks do in the statement.
        if (!db.exec(sql, parametros + fuente))
            return falla(db, error), ResultadoPlantilla::Error;
    }
    // The capture's key holds only the copies now: mark them as a new 3.1 complement.
    if (!db.exec(QStringLiteral("UPDATE %1 SET VERSION = '3.1', IDCCP = ?, QRCCP = NULL").arg(ParesCartaPorte().first().temporal) +
                     kWhereCaptura,
                 QVariantList{*idccp} + llave(p.destino)) ||
        !tx.commit())
        return falla(db, error), ResultadoPlantilla::Error;
    // Means that every statement and the commit succeeded; the number of rows copied is not
    // checked.
    return ResultadoPlantilla::Cargada;
}

ConsultaCartaPorte ConsultaTempCartaPorte(const QString &tablaTemporal, const LlaveStaging &captura)
{
    const ParCartaPorte *p = parDe(tablaTemporal);
    // An unknown table name gives a query with empty SQL, not an error, so the mistake shows only
    // when the caller looks at the query.
    if (!p)
        return {};
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(p->columnas.join(QStringLiteral(", ")), p->temporal) + kWhereCaptura;
    // Tables without a Partida column get no ORDER BY, and their rows come in whatever order the
    // engine returns them.
    if (const QString partida = columnaPartida(p->columnas); !partida.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + partida;
    return {sql, llave(captura)};
}

namespace {
ConsultaCartaPorte temp(const char *tabla, const LlaveStaging &c)
{
    return ConsultaTempCartaPorte(QString::fromLatin1(tabla), c);
}
} // namespace

// Selects the goods rows themselves, with the same query as TraeTempMercancia and no COUNT in the
// SQL, so the number has to be taken from the rows returned.
ConsultaCartaPorte ContarTempMercancia(const LlaveStaging &c) { return temp("TEMP_CP2_M_MERCANCIA", c); }
ConsultaCartaPorte TraeTempMercancia(const LlaveStaging &c) { return temp("TEMP_CP2_M_MERCANCIA", c); }
ConsultaCartaPorte SumarPesoTempMercancia(const LlaveStaging &c)
{
    // Written by hand because ConsultaTempCartaPorte can only list columns. Goods lines of 10.5
    // and 4.5 give one row with 15.
    return {QStringLiteral("SELECT SUM(PESOENKG) AS PESOENKG FROM TEMP_CP2_M_MERCANCIA") + kWhereCaptura, llave(c)};
}
ConsultaCartaPorte TraeTempCarroContenedor(const LlaveStaging &c)
{
    // As in the other wrappers, the literal must match the name of a pair, ignoring case; a
    // misspelt one yields the empty query.
    return temp("TEMP_CP2_M_TRANSPORTEFERROVIARIOCARROCONTENEDOR", c);
}
ConsultaCartaPorte TraeTempCarroFerroviario(const LlaveStaging &c) { return temp("TEMP_CP2_M_TRANSPORTEFERROVIARIOCARRO", c); }
ConsultaCartaPorte TraeTempDetalleMercancia(const LlaveStaging &c) { return temp("TEMP_CP2_M_MERCANCIADETALLEMERCANCIA", c); }
ConsultaCartaPorte TraeTempMercancias(const LlaveStaging &c) { return temp("TEMP_CP2_MERCANCIAS", c); }
ConsultaCartaPorte TraeTempCartaPorte(const LlaveStaging &c) { return temp("TEMP_CP2_CARTAPORTE", c); }
ConsultaCartaPorte TraeTempAutotransporte(const LlaveStaging &c) { return temp("TEMP_CP2_M_AUTOTRANSPORTE", c); }
ConsultaCartaPorte TraeTempIdentificacionVehicular(const LlaveStaging &c)
{
    return temp("TEMP_CP2_M_AUTOTRANSPORTEIDENTIFICACIONVEHICULAR", c);
}
ConsultaCartaPorte TraeTempSeguros(const LlaveStaging &c) { return temp("TEMP_CP2_M_AUTOTRANSPORTESEGUROS", c); }
ConsultaCartaPorte TraeTempRemolques(const LlaveStaging &c) { return temp("TEMP_CP2_M_AUTOTRANSPORTEREMOLQUES", c); }
ConsultaCartaPorte TraeTempTransporteMaritimo(const LlaveStaging &c) { return temp("TEMP_CP2_M_TRANSPORTEMARITIMO", c); }
ConsultaCartaPorte TraeTempTransporteAereo(const LlaveStaging &c) { return temp("TEMP_CP2_M_TRANSPORTEAEREO", c); }
ConsultaCartaPorte TraeTempTransporteFerroviario(const LlaveStaging &c) { return temp("TEMP_CP2_M_TRANSPORTEFERROVIARIO", c); }

void InstalaGuardadoCartaPorte()
{
    // Registers three callbacks by position: one for the save, an empty one for leaving the window
    // and one for the end of the generation.
    invoicing::registrarGuardadoComplemento(
        QStringLiteral("CartaPorte"),
        [](db::Db &db, const invoicing::DocumentoCaptura &d, const QString &serie, qint64 folio, const QString &codigo,
           const invoicing::EntornoGuardado &e, QString *error) {
            // A document with another complement has nothing to store here, and true lets its save
            // go on.
            if (!EsCodigoCartaPorte(codigo))
                return true;
            // serie keeps its empty default, since GuardarCartaPorteDocumento reads only the folio
            // and the user of this key.
            LlaveStaging captura;
            captura.folio = d.folioTempCP;
            captura.usuario = e.usuario;
            return GuardarCartaPorteDocumento(db, captura, d.sucursal, serie, folio, error);
        },
        // Leaving or resetting the invoice window lets no Carta Porte row go.
        {},
        // The generation ended: the document's rows leave the staging tables
        // (the final tables keep theirs).
        [](db::Db &db, const QString &serie, qint64 folio, const QString &usuario) {
            LlaveStaging documento;
            documento.serie = serie;
            documento.folio = folio;
            documento.usuario = usuario;
            // Uses the document's key because the save has already re-keyed the rows. No error
            // text is passed on, so a failure shows only as false.
            return BorrarCartaPorteTemporal(db, documento);
        });
}

} // namespace nuv::cartaporte
