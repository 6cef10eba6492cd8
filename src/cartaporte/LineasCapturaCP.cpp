#include "cartaporte/LineasCapturaCP.h"

#include <QStringList>

namespace nuv::cartaporte {

namespace {

// " WHERE SERIE = ? AND FOLIO = ? AND QUIEN = ? AND <line columns>" and its values.
QString donde(const CapturaCP &c, const AmbitoLineas &a, QVariantList *params)
{
    QString sql = QStringLiteral(" WHERE SERIE = ? AND FOLIO = ? AND QUIEN = ?");
    *params << c.llave.serie << c.llave.folio << c.llave.usuario;
    for (const auto &[col, v] : a.filtro) {
        sql += QStringLiteral(" AND %1 = ?").arg(col);
        *params << v;
    }
    return sql;
}

bool falla(db::Db &db, QString *error)
{
    if (error)
        *error = db.lastError();
    return false;
}

} // namespace

qint64 SiguienteLinea(db::Db &db, const CapturaCP &c, const AmbitoLineas &a, const QString &columnaNumero, QString *error)
{
    QVariantList p;
    const QString w = donde(c, a, &p);
    const QVariant v =
        db.scalar(QStringLiteral("SELECT COALESCE(MAX(%1), 0) + 1 FROM %2").arg(columnaNumero, a.tabla) + w, p);
    if (!v.isValid())
        return falla(db, error), 0;
    return v.toLongLong();
}

bool BorrarLineas(db::Db &db, const CapturaCP &c, const AmbitoLineas &a, QString *error)
{
    QVariantList p;
    const QString w = donde(c, a, &p);
    return db.exec(QStringLiteral("DELETE FROM %1").arg(a.tabla) + w, p) || falla(db, error);
}

bool InsertarLinea(db::Db &db, const CapturaCP &c, const QString &tabla, const Valores &valores, QString *error)
{
    QStringList columnas{QStringLiteral("SUCURSAL"), QStringLiteral("SERIE"), QStringLiteral("FOLIO")};
    QStringList marcas{QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?")};
    QVariantList p{c.sucursal, c.llave.serie, c.llave.folio};
    for (const auto &[col, v] : valores) {
        columnas << col;
        marcas << QStringLiteral("?");
        p << v;
    }
    columnas << QStringLiteral("QUE") << QStringLiteral("QUIEN") << QStringLiteral("CUANDO") << QStringLiteral("DONDE");
    marcas << QStringLiteral("'A'") << QStringLiteral("?") << db.dialect().now() << QStringLiteral("?");
    p << c.llave.usuario << c.nombrePC;
    return db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(tabla, columnas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))),
                   p) ||
           falla(db, error);
}

db::Query LeerLineas(db::Db &db, const CapturaCP &c, const AmbitoLineas &a, const QString &orden)
{
    QVariantList p;
    QString sql = QStringLiteral("SELECT * FROM %1").arg(a.tabla) + donde(c, a, &p);
    if (!orden.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orden;
    return db.query(sql, p);
}

qint64 ContarLineas(db::Db &db, const CapturaCP &c, const AmbitoLineas &a)
{
    QVariantList p;
    const QString w = donde(c, a, &p);
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(a.tabla) + w, p).toLongLong();
}

qint64 ReemplazarLinea(db::Db &db, const CapturaCP &c, const AmbitoLineas &a, const QString &columnaNumero, qint64 numero,
                       const Valores &valores, QString *error)
{
    db::Transaction tx(db);
    if (!tx.ok())
        return falla(db, error), 0;
    if (numero <= 0 && (numero = SiguienteLinea(db, c, a, columnaNumero, error)) == 0)
        return 0;
    AmbitoLineas fila = a;
    fila.filtro.append({columnaNumero, numero});
    Valores todos = a.filtro;
    todos.append({columnaNumero, numero});
    todos.append(valores);
    if (!BorrarLineas(db, c, fila, error) || !InsertarLinea(db, c, a.tabla, todos, error))
        return 0;
    if (!tx.commit())
        return falla(db, error), 0;
    return numero;
}

QString ClaveCapturada(const QString &texto)
{
    const QString t = texto.trimmed();
    const qsizetype blanco = t.indexOf(u' ');
    return blanco < 0 ? t : t.left(blanco);
}

} // namespace nuv::cartaporte
