#pragma once
// The Carta Porte readers' one way to read a document's rows: the serie and
// folio (the branch too, when given: the commit keys the rows by all three)
// and any further values go bound; the columns, the table and the rest of the
// condition are fixed texts of the caller.

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::cartaporte {

// One row, column names in capitals (each engine spells them its own way).
using Fila = QHash<QString, QVariant>;

// Empty with *fallo set (the engine's text) when the query fails.
QList<Fila> FilasDocumento(db::Db &db, const QString &serie, qint32 folio, const QString &columnas, const QString &tabla,
                           const QString &resto, const QVariantList &mas, QString *fallo,
                           const std::optional<QString> &sucursal = std::nullopt);

} // namespace nuv::cartaporte
