/*
 * Finds which header and detail tables a serie belongs to by looking it up in SUCURSALES, then
 * deletes by serie and folio there and in the satellite tables, all inside one transaction.
 */
#include "invoicing/Documentos.h"

#include "platform/db/Db.h"

namespace nuv::invoicing {

bool EliminarDocumento(db::Db &db, const QString &serie, qint64 folio, QString *error)
{
    struct Par {
        const char *columna;
        const char *encabezado;
        const char *detalle;
    };
    static const Par pares[] = {{"SERIEFACTURA", "FACTURAS", "DETFAC"},
                                {"SERIENOTACREDITO", "NOTASCRED", "DETNCRED"},
                                {"SERIENOTACARGO", "NOTASCARGO", "DETNCARGO"},
                                {"SERIENOTADESCUENTO", "NOTASDESC", "DETNDESC"},
                                {"SERIEPAGO", "PAGOS", "DETPAGOS"}};
    static const char *const satelites[] = {"CADENAS",           "DATOSELECTRONICA", "DATOS_RESPONSE", "ADDENDA",
                                            "DATOSADUANALES",    "IMPUESTOS",        "COMP_RELACIONADOS",
                                            "RECEPCION_PAGOS",   "PAGOS_IMPUESTOS",  "PAGOS_DETDR"};
    // Reads the engine's last error when called, so it must run right after the failing step;
    // error may be null.
    auto falla = [&] {
        if (error)
            *error = db.lastError();
        return false;
    };
    db::Transaction tx(db);
    if (!tx.ok())
        return falla();
    const Par *elegido = nullptr;
    db::Query q = db.query(QStringLiteral(
        "SELECT SERIEFACTURA, SERIENOTACREDITO, SERIENOTACARGO, SERIENOTADESCUENTO, SERIEPAGO FROM SUCURSALES"));
    if (!q.ok())
        return falla();
    // The first match wins, in pares order within a row: a serie set as both SERIEFACTURA and
    // SERIEPAGO there picks FACTURAS. The break leaves only the inner loop; the elegido test ends
    // the outer one.
    while (!elegido && q.next())
        for (const Par &p : pares)
            if (q.text(QString::fromLatin1(p.columna)).compare(serie, Qt::CaseInsensitive) == 0) {
                elegido = &p;
                break;
            }
    // The serie is compared as the user may type it, letter case ignored.
    const QString borrar = QStringLiteral("DELETE FROM %1 WHERE UPPER(SERIE)=UPPER(?) AND FOLIO=?");
    // With no matching branch, elegido stays null and only satellite rows are deleted, still
    // returning true.
    if (elegido && (!db.exec(borrar.arg(QString::fromLatin1(elegido->encabezado)), {serie, folio}) ||
                    !db.exec(borrar.arg(QString::fromLatin1(elegido->detalle)), {serie, folio})))
        return falla();
    // A satellite table the database lacks is skipped, whereas a missing header or detail table
    // fails the deletion.
    for (const char *t : satelites)
        if (db.tableExists(QString::fromLatin1(t)) && !db.exec(borrar.arg(QString::fromLatin1(t)), {serie, folio}))
            return falla();
    return tx.commit() || falla();
}

} // namespace nuv::invoicing
