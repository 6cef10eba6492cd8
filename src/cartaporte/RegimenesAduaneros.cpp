/*
 * Lists the customs regimes a user may choose and keeps the chosen ones as numbered lines in a
 * staging table. The operations on lines go through the CapturaCartaPorte they are given, which
 * supplies the database, the key and the last error, so lines are read back by that capture's
 * series, folio and user.
 */
#include "cartaporte/RegimenesAduaneros.h"

namespace nuv::cartaporte {

QStringList OpcionesRegimenAduanero(db::Db &db, const QString &entradaSalida)
{
    QString sql = QStringLiteral("SELECT CLAVE, DESCRIPCION FROM CAT_REGIMENADUANERO_CP");
    QVariantList p;
    if (!entradaSalida.isEmpty()) {
        // The direction is searched inside the column, so "Entrada" becomes "%Entrada%" and also
        // finds a row whose IMPOEXPO names both directions.
        sql += QStringLiteral(" WHERE IMPOEXPO LIKE ?");
        p << u'%' + entradaSalida + u'%';
    }
    QStringList out;
    db::Query q = db.query(sql + QStringLiteral(" ORDER BY CLAVE"), p);
    // A failed query gives an empty list, which the caller cannot tell from a catalogue without
    // matches.
    while (q.ok() && q.next())
        out << q.value(0).toString() + u' ' + q.value(1).toString();
    return out;
}

FallaCartaPorte AgregarRegimenAduanero(CapturaCartaPorte &c, const QString &clave)
{
    if (clave.isEmpty())
        return {QStringLiteral("Para agregar Régimen Aduanero seleccione un valor"), QStringLiteral("cmbRegimenAduanero"), -1, -1,
                QStringLiteral("Agregar Régimen Aduanero")};
    // The next number is taken and used within one transaction. The conditions below run left to
    // right and stop at the first failure, so a number of zero or less is never inserted and the
    // commit is reached only after a successful insert.
    db::Transaction tx(c.db());
    const int partida = c.siguientePartida(kTablaRegimenesTemp, QStringLiteral("PARTIDAREGIMEN"));
    if (!tx.ok() || partida <= 0 ||
        !c.inserta(kTablaRegimenesTemp, {QStringLiteral("PARTIDAREGIMEN"), QStringLiteral("REGIMENADUANERO")}, {partida, clave}) ||
        !tx.commit())
        return {c.ultimoError(), {}, -1, -1, QStringLiteral("Agregar Régimen Aduanero")};
    return {};
}

bool EliminarRegimenAduanero(CapturaCartaPorte &c, int partida)
{
    return c.borra(kTablaRegimenesTemp, {QStringLiteral("PARTIDAREGIMEN")}, {partida});
}

QList<RegimenAduaneroCP> RegimenesAduaneros(CapturaCartaPorte &c)
{
    const LlaveStaging &k = c.llave();
    // The description comes from a subquery with MAX, which yields exactly one value per line. A
    // key repeated in the catalogue does not duplicate the line, and a key absent from it still
    // shows, with an empty description.
    db::Query q = c.db().query(QStringLiteral("SELECT r.PARTIDAREGIMEN, r.REGIMENADUANERO, "
                                              "(SELECT MAX(DESCRIPCION) FROM CAT_REGIMENADUANERO_CP WHERE CLAVE = r.REGIMENADUANERO) "
                                              "FROM TEMP_CP31_REGIMENESADUANEROS r WHERE r.SERIE = ? AND r.FOLIO = ? AND r.QUIEN = ? "
                                              "ORDER BY r.PARTIDAREGIMEN"),
                               {k.serie, k.folio, k.usuario});
    QList<RegimenAduaneroCP> out;
    while (q.ok() && q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

} // namespace nuv::cartaporte
