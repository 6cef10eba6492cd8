#include "platform/report/RowSource.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlField>
#include <vector>
#include <QSqlRecord>

namespace nuv::report {

int RowSource::columnIndex(const QString& name) const
{
    for (int c = 0; c < columnCount(); ++c) {
        if (columnName(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

QVariant RowSource::value(int row, const QString& column) const
{
    const int c = columnIndex(column);
    if (c < 0 || row < 0 || row >= rowCount())
        return {};
    return value(row, c);
}

MemoryRowSource::MemoryRowSource(QStringList columns, QList<QVariantList> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows))
{
    buildIndex();
}

void MemoryRowSource::buildIndex()
{
    m_index.clear();
    for (int c = 0; c < m_columns.size(); ++c) {
        const QString key = m_columns[c].toLower();
        if (!m_index.contains(key))
            m_index.insert(key, c);
    }
}

MemoryRowSource MemoryRowSource::fromMaps(const QList<QVariantMap>& rows)
{
    QStringList columns;
    QHash<QString, int> seen;
    for (const QVariantMap& r : rows) {
        for (auto it = r.cbegin(); it != r.cend(); ++it) {
            if (!seen.contains(it.key().toLower())) {
                seen.insert(it.key().toLower(), int(columns.size()));
                columns.append(it.key());
            }
        }
    }
    QList<QVariantList> data;
    data.reserve(rows.size());
    for (const QVariantMap& r : rows) {
        QVariantList row(columns.size());
        for (auto it = r.cbegin(); it != r.cend(); ++it)
            row[seen.value(it.key().toLower())] = it.value();
        data.append(row);
    }
    return MemoryRowSource(columns, data);
}

QVariant withoutScaleZeros(const QVariant& decimalText)
{
    if (decimalText.typeId() != QMetaType::QString)
        return decimalText;
    const QString s = decimalText.toString();
    const qsizetype point = s.indexOf(QLatin1Char('.'));
    if (point < 0 || !s.back().isDigit())
        return decimalText;
    qsizetype end = s.size();
    while (end > point + 1 && s.at(end - 1) == QLatin1Char('0'))
        --end;
    if (end == point + 1)
        --end;
    return end == s.size() ? decimalText : QVariant(s.left(end));
}

QVariant engineNeutral(const QVariant& value, bool decimalText)
{
    if (decimalText)
        return withoutScaleZeros(value);
    if (value.typeId() == QMetaType::QDateTime && !value.isNull()) {
        const QDateTime t = value.toDateTime();
        return t.toString(t.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return value;
}

MemoryRowSource MemoryRowSource::fromSqlQuery(QSqlQuery& query)
{
    const QSqlRecord rec = query.record();
    QStringList columns;
    std::vector<bool> decimal;
    for (int c = 0; c < rec.count(); ++c) {
        columns.append(rec.fieldName(c));
        decimal.push_back(rec.field(c).metaType().id() == QMetaType::Double);
    }
    QList<QVariantList> data;
    while (query.next()) {
        QVariantList row;
        row.reserve(columns.size());
        for (int c = 0; c < columns.size(); ++c)
            row.append(engineNeutral(query.value(c), decimal[std::size_t(c)]));
        data.append(row);
    }
    return MemoryRowSource(columns, data);
}

QVariant MemoryRowSource::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows[row].value(column);
}

int MemoryRowSource::columnIndex(const QString& name) const
{
    return m_index.value(name.toLower(), -1);
}

} // namespace nuv::report
