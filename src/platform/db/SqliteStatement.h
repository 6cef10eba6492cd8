#pragma once
// Statements run through SQLite's own interface on the connection the Qt
// driver opened: no per-run rebuilding of the result's description or copy
// of every row into a cache. Values go in and come out as the driver gives
// them (the same QVariant types and the same error texts), so callers see
// no difference but the time. Internal to the database layer.

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/text/Decimal.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

struct sqlite3;
struct sqlite3_stmt;

namespace nuv::db::detail {

// The statements a connection prepared here. Every one is finalized before
// the connection closes (the driver cannot close it otherwise); a cursor
// that outlives that finds its statement gone and reads nothing.
class SqliteStatements {
public:
    explicit SqliteStatements(sqlite3* db) : m_db(db) {}
    ~SqliteStatements() { closeAll(); }
    SqliteStatements(const SqliteStatements&) = delete;
    SqliteStatements& operator=(const SqliteStatements&) = delete;

    // Null once closed.
    sqlite3* connection() const { return m_db; }
    // One statement of sql; null with *error as the driver words it.
    sqlite3_stmt* prepare(const QString& sql, QString* error);
    // Finalizes a statement prepared here, unless closeAll() did.
    void release(sqlite3_stmt* stmt);
    void closeAll();

private:
    sqlite3* m_db;
    std::unordered_set<sqlite3_stmt*> m_live;
};

// One run of a statement and the reading of its rows. The first step is
// taken by start(), as the driver's exec does, so a failing statement fails
// there. The statement is reset when the cursor goes.
class SqliteCursor {
public:
    // owned: the statement is the cursor's alone and finalized with it.
    // `holder` goes with the cursor, after the statement is reset and
    // *busy (kept alive by the holder, when set) made false.
    SqliteCursor(std::shared_ptr<SqliteStatements> statements, sqlite3_stmt* stmt, bool owned,
                 std::shared_ptr<void> holder = {}, bool* busy = nullptr)
        : m_holder(std::move(holder)), m_busy(busy), m_statements(std::move(statements)), m_stmt(stmt), m_owned(owned)
    {
    }
    ~SqliteCursor();
    SqliteCursor(const SqliteCursor&) = delete;
    SqliteCursor& operator=(const SqliteCursor&) = delete;

    // Binds the values (already brought to bindable forms) and takes the
    // first step. False with *error.
    bool start(const QVariantList& values, QString* error);
    // The next row; false at the end of the rows, and when a step fails,
    // which error() then tells.
    bool next();
    const QString& error() const { return m_error; }
    // Of the current row; an invalid QVariant when there is none.
    QVariant value(int index) const;
    // The column as value(index).toString() gives it (a null text for NULL
    // or no row), without the QVariant.
    QString text(int index) const;
    // The column as text::Decimal::fromVariant(value(index)) gives it.
    text::Decimal decimal(int index) const;
    // A text column's bytes as the engine holds them, valid until the next
    // step; nothing for another type, NULL or no row.
    std::optional<QByteArrayView> utf8Text(int index) const;
    int columnCount() const;
    QStringList columnNames() const;
    // Of the connection, after start().
    int changes() const { return m_changes; }
    qint64 lastInsertId() const { return m_lastInsertId; }

private:
    bool alive() const;
    std::shared_ptr<void> m_holder;
    bool* m_busy;
    std::shared_ptr<SqliteStatements> m_statements;
    sqlite3_stmt* m_stmt;
    bool m_owned;
    QVariantList m_bound; // alive while the statement runs
    // The bound texts' UTF-8 bytes, alive while the statement runs: in
    // place when they fit, else in m_utf8.
    char m_inline[192];
    std::string m_utf8;
    bool m_pendingRow = false; // the first step found a row not read yet
    bool m_atRow = false;
    bool m_done = false;
    QString m_error; // of a step after the first that failed
    int m_changes = 0;
    qint64 m_lastInsertId = 0;
};

// Runs a statement that takes no values and gives no rows (BEGIN, COMMIT,
// ROLLBACK) once and resets it for the next run. False with *error as the
// driver words it.
bool runOnce(sqlite3* db, sqlite3_stmt* stmt, QString* error);

// Runs stmt once per row of `values` (row-major, `columns` values a row,
// bound as the driver binds them), resetting it between rows; progress, when
// set, is told the rows done every 4096. False at the first row that fails,
// with *failedRow (0-based) and *error.
bool runRows(sqlite3* db, sqlite3_stmt* stmt, const QVariant* values, int columns, qint64 rows,
             const std::function<void(qint64)>& progress, qint64* failedRow, QString* error);

// The connection behind a Qt SQLite database handle; null for another driver.
sqlite3* sqliteHandle(const QVariant& driverHandle);

} // namespace nuv::db::detail
