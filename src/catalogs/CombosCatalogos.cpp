#include "catalogs/CombosCatalogos.h"

#include <QComboBox>

namespace nuv::catalogs {

namespace {

QStringList items(db::Db& db, const char* sql, const std::function<QString(db::Query&)>& item, QString* error)
{
    QStringList out;
    db::Query q = db.query(QString::fromLatin1(sql));
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return out;
    }
    while (q.next())
        out << item(q);
    return out;
}

bool fill(QComboBox* combo, const QStringList& list, const QString& error)
{
    // Appends only: an empty catalogue leaves the combo exactly as it was.
    if (combo && !list.isEmpty())
        combo->addItems(list);
    return error.isEmpty();
}

} // namespace

QStringList ItemsAduana(db::Db& db, QString* error)
{
    return items(db, "SELECT C_ADUANA, DESCRIPCION FROM CAT_ADUANA ORDER BY DESCRIPCION ASC",
                 [](db::Query& q) { return q.text(QStringLiteral("DESCRIPCION")); }, error);
}

QStringList ItemsPatenteAduanal(db::Db& db, QString* error)
{
    return items(db, "SELECT C_PATENTEADUANAL FROM CAT_PATENTEADUANAL ORDER BY C_PATENTEADUANAL ASC",
                 [](db::Query& q) { return q.text(QStringLiteral("C_PATENTEADUANAL")); }, error);
}

QStringList ItemsRegimenEmpresa(db::Db& db, QString* error)
{
    return items(db, "SELECT C_REGIMENFISCAL, DESCRIPCION FROM CAT_REGIMENFISCAL ORDER BY C_REGIMENFISCAL ASC",
                 [](db::Query& q) {
                     return q.text(QStringLiteral("C_REGIMENFISCAL")) + QStringLiteral(" - ")
                         + q.text(QStringLiteral("DESCRIPCION"));
                 },
                 error);
}

bool LlenaComboAduana(db::Db& db, QComboBox* combo)
{
    QString error;
    const QStringList list = ItemsAduana(db, &error);
    return fill(combo, list, error);
}

bool LlenaComboPatenteAduanal(db::Db& db, QComboBox* combo)
{
    QString error;
    const QStringList list = ItemsPatenteAduanal(db, &error);
    return fill(combo, list, error);
}

bool LlenaComboRegimenEmpresa(db::Db& db, QComboBox* combo)
{
    QString error;
    const QStringList list = ItemsRegimenEmpresa(db, &error);
    return fill(combo, list, error);
}

} // namespace nuv::catalogs
