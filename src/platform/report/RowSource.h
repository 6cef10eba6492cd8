#pragma once
// Rows that feed a report: named columns and rows of values. Column look-up
// ignores case, and when two columns share a name the first one wins.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class QSqlQuery;

namespace nuv::report {

class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    virtual int rowCount() const = 0;
    virtual QVariant value(int row, int column) const = 0;

    // Index of a column by name, case-insensitive; -1 when absent.
    virtual int columnIndex(const QString& name) const;
    // Value of a named column; invalid QVariant when the row or column is absent.
    QVariant value(int row, const QString& column) const;
};

// One value prints alike whatever database holds it. A decimal read as
// text with the zeros its column's scale pads it with ("2.000000",
// "0.160000") becomes the same number held as a number prints ("2",
// "0.16"); a date and time read as such becomes the text the embedded
// database keeps ("2025-03-10 12:00:00").
QVariant withoutScaleZeros(const QVariant& decimalText);
QVariant engineNeutral(const QVariant& value, bool decimalText);

// Rows held in memory. The adapter for database queries reads a result set
// into one of these, so the engine never holds a cursor open.
class MemoryRowSource : public RowSource {
public:
    MemoryRowSource() = default;
    MemoryRowSource(QStringList columns, QList<QVariantList> rows);
    // One row per map; columns are the union of the keys, in first-seen order.
    static MemoryRowSource fromMaps(const QList<QVariantMap>& rows);
    // Reads every remaining row of an executed query.
    static MemoryRowSource fromSqlQuery(QSqlQuery& query);

    void addRow(QVariantList row) { m_rows.append(std::move(row)); }

    int columnCount() const override { return int(m_columns.size()); }
    QString columnName(int column) const override { return m_columns.value(column); }
    int rowCount() const override { return int(m_rows.size()); }
    using RowSource::value;
    QVariant value(int row, int column) const override;
    int columnIndex(const QString& name) const override;

private:
    void buildIndex();

    QStringList m_columns;
    QList<QVariantList> m_rows;
    QHash<QString, int> m_index; // lower-case name → first column
};

} // namespace nuv::report
