#pragma once
// What differs between the engines, one function per SQL fragment.
// Schema statements are written once in SQL Server form (as the tables were
// always described) and translated here for the engine in use.

#include <QString>
#include <QStringList>

namespace nuv::db {

enum class Engine { SQLite, PostgreSQL };

class Dialect {
public:
    virtual ~Dialect() = default;
    virtual Engine engine() const = 0;

    // Translates one CREATE TABLE / ALTER TABLE / CREATE INDEX / DROP TABLE
    // statement written for SQL Server: bracketed names, IDENTITY, bit,
    // datetime, image, money, nvarchar(max), ON [PRIMARY], CLUSTERED,
    // DEFAULT (getdate()) and the like.
    QString translateDdl(const QString& sqlServerDdl) const;
    // Translates one column type ("varchar(20)", "numeric(18,6)", "bit" ...).
    virtual QString columnType(const QString& sqlServerType) const = 0;

    // Current local date and time as an SQL expression.
    virtual QString now() const = 0;
    // Suffix that locks the selected rows for the rest of the transaction.
    virtual QString forUpdate() const = 0;
    // A row's place in its table's storage. Rows of a table with no key
    // ordered by it come as the table holds them: a row rewritten (deleted
    // and inserted again) comes after those left alone.
    virtual QString storageOrder() const = 0;
    // Case- and accent-insensitive key of an SQL text expression is computed
    // in C++ (see normalizedKey); this is the upper-case function.
    QString upper(const QString& expr) const { return QStringLiteral("UPPER(") + expr + QLatin1Char(')'); }
    // "column = ?" as SQL Server compares texts: trailing blanks do not
    // count ("1" and "1 " are equal), leading ones do. Both engines would
    // otherwise tell them apart (a varchar keeps its blanks).
    static QString equalsPadded(const QString& column)
    {
        return QStringLiteral("RTRIM(") + column + QStringLiteral(") = RTRIM(?)");
    }

    // Key used to compare descriptions without regard to case or accents,
    // identical on both engines because it is computed here and stored.
    static QString normalizedKey(const QString& text);

protected:
    virtual QString identityClause(const QString& type) const = 0;
    virtual QString defaultNow() const = 0;
};

class SqliteDialect final : public Dialect {
public:
    Engine engine() const override { return Engine::SQLite; }
    QString columnType(const QString& t) const override;
    QString now() const override { return QStringLiteral("datetime('now','localtime')"); }
    QString forUpdate() const override { return QString(); }
    QString storageOrder() const override { return QStringLiteral("rowid"); }

protected:
    QString identityClause(const QString& type) const override;
    QString defaultNow() const override { return QStringLiteral("(datetime('now','localtime'))"); }
};

class PostgresDialect final : public Dialect {
public:
    Engine engine() const override { return Engine::PostgreSQL; }
    QString columnType(const QString& t) const override;
    QString now() const override { return QStringLiteral("LOCALTIMESTAMP(0)"); }
    QString forUpdate() const override { return QStringLiteral(" FOR UPDATE"); }
    QString storageOrder() const override { return QStringLiteral("ctid"); }

protected:
    QString identityClause(const QString& type) const override;
    QString defaultNow() const override { return QStringLiteral("LOCALTIMESTAMP(0)"); }
};

} // namespace nuv::db
