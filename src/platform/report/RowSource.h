#pragma once
// Rows that feed a report: named columns and rows of values. Column look-up
// ignores case, and when two columns share a name the first one wins.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <vector>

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
// into one of these, so the engine never holds a cursor open. A long result
// may keep its rows in a temporary file instead (setRowsHeldInMemory), read
// back a few rows at a time as the engine goes through them in order.
class MemoryRowSource : public RowSource {
public:
    MemoryRowSource();
    MemoryRowSource(QStringList columns, QList<QVariantList> rows);
    // Rows under the columns of `shape` (none of its rows): the look-up of
    // its column names serves these too instead of being made again.
    MemoryRowSource(const MemoryRowSource& shape, QList<QVariantList> rows);
    ~MemoryRowSource() override;
    MemoryRowSource(const MemoryRowSource&);
    MemoryRowSource& operator=(const MemoryRowSource&);
    // One row per map; columns are the union of the keys, in first-seen order.
    static MemoryRowSource fromMaps(const QList<QVariantMap>& rows);
    // Reads every remaining row of an executed query.
    static MemoryRowSource fromSqlQuery(QSqlQuery& query);

    void addRow(QVariantList row);
    // Rows added past this many go to a row file (negative: all in memory).
    void setRowsHeldInMemory(int rows) { m_held = rows; }
    bool rowsInFile() const { return bool(m_file); }

    int columnCount() const override { return int(m_columns.size()); }
    QString columnName(int column) const override { return m_columns.value(column); }
    int rowCount() const override { return m_file ? int(m_where.size()) : int(m_rows.size()); }
    using RowSource::value;
    QVariant value(int row, int column) const override;
    int columnIndex(const QString& name) const override;

private:
    void buildIndex();
    void startFile();
    void backToMemory();
    bool toFile(const QVariantList& row);
    QVariantList fromFile(int row) const;

    QStringList m_columns;
    QList<QVariantList> m_rows;
    QHash<QString, int> m_index; // lower-case name → first column
    QHash<QString, int> m_exact; // the first column's own name → it
    int m_held = -1;
    struct RowFile;
    std::shared_ptr<RowFile> m_file; // shared by copies: rows once written stay
    std::vector<std::pair<qint64, qint32>> m_where; // offset and size of each row in the file
    // The rows read last (the row being laid out and the one before it).
    struct Recent;
    std::unique_ptr<Recent> m_recent;
};

} // namespace nuv::report
