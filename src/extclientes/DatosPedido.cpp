/*
 * Keeps the order data of a document being captured in one row of TEMP_INFO_CORVALO, found by
 * capture key and user. GuardarPedido updates the row or, without a usable key, draws one and
 * inserts; LeerPedido reads it back and BorrarPedido removes it. Writes made here run in a
 * transaction, and their failures leave through falla.
 */
#include "extclientes/DatosPedido.h"

#include "extclientes/Interruptores.h"
#include "invoicing/Guardado.h"
#include "platform/db/Db.h"
#include "shell/main/FolioTemporal.h"

#include <QDateTime>

namespace nuv::extclientes {

namespace {

// The order is that of the columns in both statements of GuardarPedido: the UPDATE appends its key
// after these five values, the INSERT puts key and user before them.
QVariantList valores(const DatosPedido& d)
{
    // Longer entries would be refused by the server; keep what fits.
    const auto t = [](const QString& s) { return s.left(kLargoTextoPedido); };
    // An invalid date is stored as NULL; a valid one becomes midnight of that day for the DATETIME
    // column.
    return {t(d.cliente), t(d.solicitadoPor), t(d.ordenDeCompra), t(d.condiciones),
            d.vencimiento.isValid() ? QVariant(QDateTime(d.vencimiento, QTime(0, 0))) : QVariant()};
}

bool falla(db::Db& db, QString* error)
{
    // The error text is taken before the rollback, which is itself a database call and could
    // replace it. The constant false lets callers return this directly.
    if (error)
        *error = db.lastError();
    if (db.inTransaction())
        db.rollback();
    return false;
}

} // namespace

std::optional<DatosPedido> LeerPedido(db::Db& db, const QString& usuario, qint64 folioTemp)
{
    if (folioTemp == 0)
        return std::nullopt;
    db::Query q = db.query(QStringLiteral("SELECT CLIENTE, SOLICITADOPOR, ORDENDECOMPRA, CONDICIONES, VENCIMIENTO "
                                          "FROM TEMP_INFO_CORVALO WHERE FOLIO_TEMP=? AND QUIEN=?"),
                           {folioTemp, usuario});
    if (!q.next())
        return std::nullopt;
    DatosPedido d;
    d.cliente = q.text(QStringLiteral("CLIENTE"));
    d.solicitadoPor = q.text(QStringLiteral("SOLICITADOPOR"));
    d.ordenDeCompra = q.text(QStringLiteral("ORDENDECOMPRA"));
    d.condiciones = q.text(QStringLiteral("CONDICIONES"));
    d.vencimiento = q.dateTime(QStringLiteral("VENCIMIENTO")).date();
    return d;
}

bool GuardarPedido(db::Db& db, const QString& usuario, qint64& folioTemp, const DatosPedido& datos, QString* error)
{
    if (folioTemp != 0) {
        if (!db.begin())
            return falla(db, error);
        QVariantList p = valores(datos);
        p << folioTemp << usuario;
        if (!db.exec(QStringLiteral("UPDATE TEMP_INFO_CORVALO SET CLIENTE=?, SOLICITADOPOR=?, ORDENDECOMPRA=?, "
                                    "CONDICIONES=?, VENCIMIENTO=? WHERE FOLIO_TEMP=? AND QUIEN=?"),
                     p))
            return falla(db, error);
        // No row updated means that key and user no longer match one. SQL Server counts matched
        // rows, so saving unchanged data still ends here.
        if (db.rowsAffected() > 0)
            return db.commit() || falla(db, error);
        db.rollback();
        // The row went away (a generation took it): stage it anew.
        folioTemp = 0;
    }
    // The key is drawn before this method opens its transaction. On failure the error pointer has
    // already been handed over and there is nothing to roll back, so falla is not used.
    const qint64 llave = shell::NuevoFolioTemporal(db, kTablaInfoPedidoTemp, usuario, error);
    if (llave == 0)
        return false;
    if (!db.begin())
        return falla(db, error);
    // Seven values for seven placeholders: key, user and the five of valores. SERIE and FOLIO are
    // literals, '' and 0, in the staged row.
    QVariantList p{llave, usuario};
    p << valores(datos);
    // Rows an abandoned capture of an older database left under this key go first.
    if (!db.exec(QStringLiteral("DELETE FROM TEMP_INFO_CORVALO WHERE FOLIO_TEMP=? AND QUIEN=?"), {llave, usuario}) ||
        !db.exec(QStringLiteral("INSERT INTO TEMP_INFO_CORVALO (FOLIO_TEMP, QUIEN, SERIE, FOLIO, CLIENTE, SOLICITADOPOR, "
                                "ORDENDECOMPRA, CONDICIONES, VENCIMIENTO) VALUES (?, ?, '', 0, ?, ?, ?, ?, ?)"),
                 p) ||
        !db.commit())
        return falla(db, error);
    // Handed to the caller only after the commit. If an earlier step failed after the old row was
    // gone, the caller holds 0 and its next save draws a new key.
    folioTemp = llave;
    return true;
}

bool BorrarPedido(db::Db& db, const QString& usuario, qint64 folioTemp)
{
    return invoicing::BorrarInfoCorvalo(db, folioTemp, usuario);
}

} // namespace nuv::extclientes
