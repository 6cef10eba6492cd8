#pragma once
// One database API for the whole program, on SQLite (embedded default) and
// PostgreSQL (shared server). SQL text never embeds a value: values travel as
// bound parameters; identifiers come only from fixed lists in the code.
//
// The program thinks in "databases" (a central one and one per company) and
// switches between them with use(). SQLite: one file per database in the data
// folder; the current one is "main" and the central one is attached under its
// name. PostgreSQL: one schema per database inside one physical database;
// use() sets search_path. In both, the central tables are reached as
// centralTable("EMPRESAS").

#include "platform/db/Dialect.h"
#include "platform/text/Decimal.h"

#include <QAnyStringView>
#include <QByteArrayView>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3_stmt;
struct sqlite3;

namespace nuv::db {

class SqliteWriteGate;

namespace detail {
class SqliteStatements;
class SqliteCursor;
} // namespace detail

// How a PostgreSQL connection uses TLS. Verified means the server's
// certificate chains to the configured certificate authority, or to the
// system's store when none is configured, and names the host.
enum class TlsMode {
    // The local machine (a socket or a loopback address) as the server
    // offers; any other host encrypted and verified.
    Automatic,
    // Always encrypted and verified, the local machine too.
    Required,
    // Never encrypted: the user's explicit choice after a warning.
    Disabled,
};

struct ConnectionSettings {
    Engine engine = Engine::SQLite;
    // SQLite: folder holding one file per database.
    QString dataFolder;
    // PostgreSQL server.
    QString host = QStringLiteral("127.0.0.1");
    int port = 5432;
    QString user;
    QString password;
    QString physicalDatabase = QStringLiteral("nuvcfdi");
    int connectTimeoutSeconds = 10;
    TlsMode tls = TlsMode::Automatic;
    // Certificate authority the server's certificate must chain to; when set
    // (and TLS is not disabled) every connection is verified against it.
    QString tlsCaFile;
};

// The local machine: a socket folder (an empty host is libpq's default
// socket), a loopback address (127.0.0.0/8, ::1), or "localhost", which is
// always reached at a loopback address (see TlsOptions::hostaddr).
bool isLocalHost(const QString& host);

// What libpq is told: sslmode and, when verifying, sslrootcert.
struct TlsOptions {
    QString sslmode;
    QString sslrootcert;
    // The loopback address "localhost" is reached at, so that a name
    // resolved elsewhere never takes the connection off this machine.
    QString hostaddr;
    // sslrootcert is the system's store of certificate authorities.
    bool systemStore = false;
    bool operator==(const TlsOptions&) const = default;
};
TlsOptions tlsOptions(const ConnectionSettings& settings);
// The system's store of certificate authorities, as OpenSSL finds it.
QString systemCaFile();
// Connect options for the QPSQL driver ("key=value;..."); empty when the
// settings cannot be expressed (a CA path holding ';').
QString postgresConnectOptions(const ConnectionSettings& settings);

// Connection failures that come from TLS, as open() reports them.
inline const QString kMsgServidorSinTls = QStringLiteral(
    "El servidor de base de datos no acepta conexiones cifradas (TLS). Active TLS en el servidor o, sólo en una "
    "red de confianza, elija \"Sin cifrado\" en la configuración de la conexión.");
inline const QString kMsgServidorNoVerificado = QStringLiteral(
    "No se pudo verificar la identidad del servidor de base de datos con el certificado de autoridad indicado: ");
inline const QString kMsgServidorNoConfiable = QStringLiteral(
    "No se pudo verificar la identidad del servidor de base de datos con los certificados de autoridad del sistema; "
    "indique en la configuración de la conexión el certificado de autoridad que emitió el del servidor: ");
inline const QString kMsgCertificadoAutoridad = QStringLiteral(
    "No se puede leer el archivo del certificado de autoridad del servidor de base de datos: ");
// True for a failure text of the four above.
bool isTlsFailure(const QString& error);
// libpq's text of a failed connection made with these settings (by the
// program or by a PostgreSQL tool), a TLS failure in the program's words.
QString connectionFailure(const QString& libpqText, const ConnectionSettings& settings);

// Why the outermost commit of a doomed transaction failed.
inline const QString kMsgTransaccionDeshecha = QStringLiteral(
    "Una parte de la operación falló y se deshizo, por lo que no se guardó ninguno de sus cambios.");

// A PostgreSQL connection the server ended that could not be opened again
// (followed by why), and a failure with no other text than the lost connection.
inline const QString kMsgConexionPerdida = QStringLiteral(
    "Se perdió la conexión con el servidor de base de datos y no se pudo abrir de nuevo: ");
inline const QString kMsgSinConexion = QStringLiteral("se perdió la conexión con el servidor de base de datos");
// The same while the lost session still held a document's claim (followed by why).
inline const QString kMsgConexionPerdidaConReserva = QStringLiteral(
    "Se perdió la conexión con el servidor de base de datos mientras este equipo tenía apartado un documento; lo que "
    "se hacía con él se dejó y la conexión se abre de nuevo para lo siguiente: ");

// Column description returned by the schema probes.
struct ColumnInfo {
    QString name;        // as stored by the engine
    QString declaredType; // upper case, e.g. VARCHAR, NUMERIC, INTEGER
    int length = -1;     // character length, -1 when none
    int precision = -1;  // numeric precision
    int scale = -1;      // numeric scale
    bool nullable = true;
};

class Db;

// A text value already in UTF-8 (a large document as written), bound as
// text: SQLite stores its bytes without a trip through UTF-16; the other
// engines get it as a QString.
struct Utf8Text {
    QByteArray bytes;
};

// The column names of a result, as the engine gives them, looked up in any
// letter case.
class ResultColumns {
public:
    explicit ResultColumns(const QSqlRecord& record);
    explicit ResultColumns(QStringList names);
    int count() const { return int(m_names.size()); }
    const QString& name(int index) const { return m_names.at(index); }
    // Upper case, as the program writes column names.
    const QString& upperName(int index) const { return m_upper.at(index); }
    int indexOf(QAnyStringView name) const;

private:
    void index();
    QStringList m_names;
    QStringList m_upper;
    // Open addressing over the ASCII-folded names (index + 1, 0 free); left
    // empty when a name is not ASCII (those are searched one by one).
    std::vector<int> m_slots;
};

// A result set read forward. Field access is by column name, case-insensitive.
class Query {
public:
    Query() = default;
    bool ok() const { return m_ok; }
    const QString& error() const { return m_error; }
    bool next();
    QVariant value(QAnyStringView column) const;
    QVariant value(int index) const;
    QString text(QAnyStringView column) const;     // NULL → ""
    qint64 integer(QAnyStringView column) const;   // NULL → 0
    bool isNull(QAnyStringView column) const;
    QDateTime dateTime(QAnyStringView column) const;
    // The same by position in the statement's own column list, for a
    // statement that names its columns: no look-up by name.
    QString text(int index) const;
    qint64 integer(int index) const;
    bool isNull(int index) const { return value(index).isNull(); }
    QDateTime dateTime(int index) const;
    // As text::Decimal::fromVariant(value(index)) gives it.
    text::Decimal decimal(int index) const;
    // SQLite: a text column's UTF-8 bytes in place, valid until next() or
    // the query goes; nothing for another type, NULL, no row or another
    // engine (read text() then).
    std::optional<QByteArrayView> utf8Text(int index) const;
    int columnCount() const;
    QString columnName(int index) const;
    // PostgreSQL: the column is a NUMERIC that the driver hands over as text,
    // with the zeros of its scale ("2.000000"). False on SQLite, whose
    // numbers come as numbers.
    bool decimalAsText(int index) const;
    // The result's columns, read from the driver once per statement.
    std::shared_ptr<const ResultColumns> columns() const;
    // The result as a QSqlQuery of the driver. A SQLite result read through
    // the engine's own interface is run again through the driver for it, so
    // take it before reading any row.
    QSqlQuery& raw();

private:
    friend class Db;
    // SQLite: the statement being read, and what raw() runs again.
    std::shared_ptr<detail::SqliteCursor> m_cursor;
    Db* m_owner = nullptr;
    QString m_sql;
    QVariantList m_bound;
    // Shared with the connection's statement cache while the query is read;
    // the statement is reset when the last copy goes.
    std::shared_ptr<QSqlQuery> m_q;
    mutable std::shared_ptr<const ResultColumns> m_columns;
    // A prepared statement's columns are the same at every run: its cache.
    std::shared_ptr<std::shared_ptr<const ResultColumns>> m_columnCache;
    bool m_ok = false;
    QString m_error;
};

class Db {
public:
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Opens a connection. For SQLite the data folder is created when missing;
    // no database is current until use(). Returns nullptr and fills *error.
    static std::unique_ptr<Db> open(const ConnectionSettings& settings, QString* error = nullptr);

    Engine engine() const { return m_settings.engine; }
    const Dialect& dialect() const { return *m_dialect; }
    const ConnectionSettings& settings() const { return m_settings; }

    // Database names are validated: letters, digits and underscore only.
    static bool isValidDatabaseName(const QString& name);
    bool databaseExists(const QString& name);
    bool createDatabase(const QString& name);
    bool dropDatabase(const QString& name);
    // The "USE <name>" of the program: makes a database current.
    bool use(const QString& name);
    QString currentDatabase() const { return m_current; }

    // The central database (default QUARVELOR) and the qualified name of one of
    // its tables as seen from the current database.
    void setCentralDatabase(const QString& name) { m_central = name.toUpper(); }
    QString centralDatabase() const { return m_central; }
    QString centralTable(const QString& table) const;

    // Statements. Parameters bind to '?' placeholders in order. On SQLite a
    // value bound to a NUMERIC(p,s) column by INSERT ... VALUES or UPDATE ...
    // SET is rounded to the declared scale, and one whose integer part does
    // not fit is refused, as the server does.
    bool exec(const QString& sql, const QVariantList& params = {});
    Query query(const QString& sql, const QVariantList& params = {});
    // First column of the first row, or an invalid QVariant when there is none.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    // A bulk load: sql run once per row of `values` (row-major, `columns`
    // values a row, bound as they are), inside the caller's transaction. On
    // SQLite through the engine's own interface with no per-row set-up;
    // progress, when set, is told the rows done every 4096. False at the
    // first row that fails, with *failedRow (0-based) and lastError().
    bool execRows(const QString& sql, const QVariant* values, int columns, qint64 rows,
                  const std::function<void(qint64)>& progress = {}, qint64* failedRow = nullptr);
    // Number of rows the last exec() changed.
    int rowsAffected() const { return m_rowsAffected; }
    // Value generated for an identity column by the last insert.
    QVariant lastInsertId() const { return m_lastInsertId; }
    // Runs a SQL Server style DDL statement after translating it for the engine.
    bool execDdl(const QString& sqlServerDdl);

    // Transactions nest: only the outermost begin/commit reaches the engine.
    // A rollback at any depth dooms the whole transaction: from then on
    // transactionDoomed() is true, every commit at any depth returns false,
    // and the outermost one rolls back and sets lastError() to
    // kMsgTransaccionDeshecha (followed by the engine's error that caused it
    // when there was one), so no caller takes a lost save for a success.
    // begin(true) on SQLite takes the write lock at once (BEGIN IMMEDIATE).
    bool begin(bool forWrite = true);
    bool commit();
    bool rollback();
    bool inTransaction() const { return m_txDepth > 0; }
    bool transactionDoomed() const { return m_txDepth > 0 && m_txFailed; }

    // Schema probes on the current database.
    bool tableExists(const QString& table);
    // The same, told apart from a probe that failed (nothing). UserTables
    // leaves views and foreign tables out, as a schema step's test does.
    enum class Relations { TablesAndViews, UserTables };
    std::optional<bool> hasTable(const QString& table, Relations which = Relations::TablesAndViews);
    std::optional<ColumnInfo> columnInfo(const QString& table, const QString& column);
    QList<ColumnInfo> columns(const QString& table);
    bool indexExists(const QString& table, const QString& index);
    // Adds a column given as "NAME type" in SQL Server form.
    bool addColumn(const QString& table, const QString& columnDefinition);
    // Changes a column's type (SQLite rebuilds the table keeping its rows).
    bool alterColumn(const QString& table, const QString& columnDefinition);

    QString lastError() const { return m_lastError; }
    // The engine's number of the last failure: SQLite's extended result code.
    // Nothing on PostgreSQL, whose failures carry a SQLSTATE and no number,
    // nor for a failure the engine did not report.
    std::optional<int> lastErrorNumber() const { return m_lastErrorNumber; }
    // Changes whenever something read from this connection's schema may no
    // longer hold (another database made current, a table created, altered or
    // dropped, such a change rolled back, the connection reopened). Never the
    // same for two connections of the process, so (epoch) keys a cache of
    // table probes safely.
    quint64 schemaEpoch() const { return m_schemaEpoch; }
    // SQLite: what moves when a row of the main database may have changed
    // as this connection sees it: the rows this connection changed (counted
    // also when rolled back), its transactions rolled back (a mark taken
    // inside one stands for rows a rollback takes away), another
    // connection's commits to the file (data_version), the schema epoch. Two
    // equal marks of one connection prove that nothing in its main database
    // changed in between. Nothing on another engine, or when the engine
    // cannot tell.
    struct ChangeMark {
        qint64 changes = 0;
        qint64 dataVersion = 0;
        quint64 epoch = 0;
        quint64 rollbacks = 0;
        bool operator==(const ChangeMark&) const = default;
    };
    std::optional<ChangeMark> changeMark();
    // PostgreSQL: outside a transaction, a connection the server has ended
    // (restarted, cut off, ended by an administrator) is opened again before
    // the connection is used.
    QSqlDatabase& handle()
    {
        keepConnected();
        return m_db;
    }
    // Moves on each time the connection to the server is opened again: what
    // the session held before (its advisory locks) is no longer held.
    quint64 session() const { return m_session; }
    // PostgreSQL: something that lives in the session (a document's claim,
    // an advisory lock) is held from holdSession() to releaseSession(). While
    // anything is, a session the server ended is not replaced: every
    // statement fails, saying so, until all of it is let go of, so that no
    // work goes on as if it still held what went with the old session.
    void holdSession() { ++m_sessionHolds; }
    void releaseSession()
    {
        if (m_sessionHolds > 0)
            --m_sessionHolds;
    }
    // SQLite: the file of the current database as the engine names it (its
    // full path; empty for a database in memory), taken once when the
    // connection opens it. Nothing on another engine, or when the engine's
    // own interface is not at hand.
    const std::optional<QByteArray>& sqliteMainFile() const { return m_sqliteMainFile; }

private:
    explicit Db(const ConnectionSettings& s);
    bool openSqlite(const QString& mainName);
    bool prepareAndRun(QSqlQuery& q, const QString& sql, const QVariantList& params, bool prepared = false);
    // A statement for sql with bound values: the connection's prepared one
    // when it is free, else a new one. *prepared tells which.
    std::shared_ptr<QSqlQuery> statement(const QString& sql, bool* prepared,
                                         std::shared_ptr<std::shared_ptr<const ResultColumns>>* columns = nullptr);
    // Drops the prepared statements and moves the schema epoch on.
    void forgetStatements();
    QVariant bindable(const QVariant& v) const;
    // SQLite: runs sql through the engine's own interface, on the kept
    // statement when it is free (and `keep`), else on one of its own.
    bool runSqlite(const QString& sql, const QVariantList& params, std::shared_ptr<detail::SqliteCursor>& cursor,
                   std::shared_ptr<std::shared_ptr<const ResultColumns>>* columns, QVariantList* bound);
    std::shared_ptr<detail::SqliteCursor> sqliteCursor(const QString& sql, bool keep, bool* kept,
                                                       std::shared_ptr<std::shared_ptr<const ResultColumns>>* columns,
                                                       QString* error);
    // Finalizes the statements prepared on the SQLite connection before it closes.
    void closeSqliteStatements();
    QString sqliteFile(const QString& name) const;
    bool rebuildSqliteTable(const QString& table, const QString& column, const QString& newType);
    // SQLite only: bound values of NUMERIC(p,s) columns brought to the scale.
    bool fitDeclaredScales(const QString& sql, QVariantList& params);
    struct NumericScale {
        int precision = 0, scale = 0;
    };
    const QHash<QString, NumericScale>& numericColumns(const QString& table);
    struct ScaleTarget {
        qsizetype param = 0; // index of the bound value
        NumericScale declared;
        QString column;
    };
    struct ScalePlan {
        QString table;
        QList<ScaleTarget> targets;
    };
    ScalePlan scalePlan(const QString& sql);
    void setError(const QString& e, std::optional<int> number = std::nullopt);
    // SQLite's extended code of the connection's last failure (none: SQLITE_OK).
    std::optional<int> sqliteErrorNumber() const;
    QString doomedMessage() const;
    bool engineRollback();
    // PostgreSQL, outside a transaction: a connection the server has ended
    // since its last statement is opened again (see handle()). False, with
    // lastError(), when it cannot be.
    bool keepConnected();
    bool reopenPostgres(const QString& lost);
    bool setUpPostgresSession();
    // The text of a failed statement: the driver's, else libpq's, else that
    // the connection was lost; never empty.
    QString failureText(const QString& driverText) const;
    quint64 m_session = 0;
    int m_sessionHolds = 0;
    // Why the server's session was lost, as libpq told it, until it is
    // replaced; m_reconnect: it is to be replaced before the next statement.
    mutable QString m_lostReason;
    bool m_reconnect = false;
    // BEGIN, COMMIT or ROLLBACK on SQLite: a statement of the engine's own
    // interface prepared once per connection when it is at hand, else
    // through the driver.
    enum class Control { Begin, BeginImmediate, Commit, Rollback };
    bool sqliteControl(Control which, QString* error);
    void schemaRolledBack();
    // SQLite in a SyncBatch of this thread: commits stop waiting for the
    // disk until syncCommits(). Joined outside a transaction only (SQLite
    // cannot change the setting inside one).
    void joinSyncBatch();
    bool syncCommits(QString* error);
    // Syncs and gives the commits back their own wait, once outside a transaction.
    void leaveSyncBatch();
    void restoreSyncSetting();

    ConnectionSettings m_settings;
    std::unique_ptr<Dialect> m_dialect;
    QString m_connName;
    QSqlDatabase m_db;
    QString m_current;
    QString m_central = QStringLiteral("QUARVELOR");
    QString m_lastError;
    std::optional<int> m_lastErrorNumber;
    int m_rowsAffected = 0;
    QVariant m_lastInsertId;
    int m_txDepth = 0;
    // SQLite: this connection's open transaction is counted among the
    // program's (see the busy handler in Db.cpp).
    bool m_txCounted = false;
    void countTransaction(bool open);
    bool m_txFailed = false;
    // The engine error that doomed the open transaction, for the final message.
    QString m_txFailure;
    // A table was created, altered or dropped inside the open transaction:
    // a rollback undoes it, so what was prepared since must go too.
    bool m_schemaChangedInTx = false;
    quint64 m_schemaEpoch = 0;
    // SQLite: whether each main table exists (lower-case names), for the
    // schema version the database file had (any connection's change moves
    // it) and this connection's epoch when they were looked up.
    QHash<QString, bool> m_tablesSeen;
    qint64 m_tablesSeenVersion = -1;
    quint64 m_tablesSeenEpoch = 0;
    // The outermost transactions begun on this connection, counted, and the
    // one in which the schema version was last read: inside one transaction
    // no other connection's change can be seen, so it is read once there.
    quint64 m_txSerial = 0;
    quint64 m_tablesSeenTx = 0;
    // Outermost transactions rolled back (changeMark()).
    quint64 m_rollbacks = 0;
    // Declared NUMERIC(p,s) columns per table (lower-case names), read once.
    QHash<QString, QHash<QString, NumericScale>> m_numericColumns;
    // Prepared statements by SQL text, reused while the schema stays.
    struct Statement {
        ~Statement();
        QSqlQuery q;
        // SQLite: the statement of the engine's own interface instead.
        sqlite3_stmt* raw = nullptr;
        std::shared_ptr<detail::SqliteStatements> owner;
        bool busy = false;
        // "SELECT *": its columns follow the table (see statement()).
        bool anyColumns = false;
        // PostgreSQL: the session it was prepared in (libpq's connection
        // and its server process).
        const void* session = nullptr;
        int backend = 0;
        std::shared_ptr<std::shared_ptr<const ResultColumns>> columns =
            std::make_shared<std::shared_ptr<const ResultColumns>>();
    };
    QHash<QString, std::shared_ptr<Statement>> m_statements;
    // SQLite: the statements of the texts run lately, found by where the
    // text's characters lie before they are looked up by the whole text.
    struct RecentStatement {
        const QChar* at = nullptr; // where the text's characters lay
        QString sql;               // the text, holding its characters
        std::shared_ptr<Statement> statement;
    };
    std::array<RecentStatement, 16> m_recentStatements;
    // The statement kept for sql, or null.
    const std::shared_ptr<Statement>* keptStatement(const QString& sql);
    // Drops one kept statement, or all of them.
    void forgetStatement(const QString& sql);
    void dropStatements(bool sessionGone = false);
    // PostgreSQL: a dropped statement asks the server to free it, which only
    // its own session can do, and not while a failed transaction is open.
    // Statements of a session that is gone wait here for the driver to go
    // (then nothing is asked); those of a failed transaction, for its end.
    void retire(std::shared_ptr<Statement> st, bool sessionGone);
    void markSession(Statement& st) const;
    std::vector<std::shared_ptr<Statement>> m_unfreed, m_afterTransaction;
    // Bound values to bring to a declared scale, by SQL text (SQLite).
    QHash<QString, ScalePlan> m_scalePlans;
    // SQLite: the statements run through the engine's own interface.
    std::shared_ptr<detail::SqliteStatements> m_sqlite;
    std::optional<QByteArray> m_sqliteMainFile;
    // The statements of sqliteControl(), by Control; finalized with m_sqlite's.
    std::array<sqlite3_stmt*, 4> m_control{};
    // The schemas whose commits a SyncBatch defers, with their own setting.
    struct DeferredSchema {
        QByteArray name;
        QByteArray setting;
        // A commit of this connection wrote to its log since it was last synced.
        bool written = false;
    };
    QList<DeferredSchema> m_deferredSync;
    // While commits are deferred, the engine tells of each commit that
    // wrote to a log (walCommitted), which also checkpoints as the engine's
    // own hook does past this many pages.
    int m_walAutoCheckpoint = 0;
    bool m_walHooked = false;
    static int walCommitted(void* self, sqlite3* h, const char* schema, int pages);
    // SQLite: the passes of a write transaction through the gates of the
    // files it may write (the current database and the attached central one).
    bool enterWriteGates(QString* error);
    std::vector<std::unique_ptr<SqliteWriteGate>> m_writeGates;
    bool m_inSyncBatch = false;
    bool m_leavingSyncBatch = false;
    // PostgreSQL in a SyncBatch: the session's commits stop waiting for the
    // server's disk (synchronous_commit off); a sync point makes one commit
    // that waits, which puts every earlier one there too.
    bool m_pgDeferred = false;
    bool m_pgWritten = false; // a statement or commit since the last sync point
    bool pgSyncCommits(QString* error);
    friend class Query;
    friend class SyncBatch;
    friend bool syncPoint(Db& db, QString* error);
};

// Bulk work on this thread (regeneration, imports, stamping of many
// documents, the steps of one Generate). While a batch is open, the commits
// of every connection used on the thread stop waiting for the disk one by
// one: they are still written in order to the write-ahead log, and
// syncPoint() or the batch's end puts all of them on the disk with one wait
// per database. A power loss can take only commits made since the last sync
// point, whole ones, never corrupting the database. On SQLite only
// databases in WAL mode are deferred; on PostgreSQL the session's commits
// stop waiting for the server's log (synchronous_commit off), whose order
// the server keeps, and a sync point is one commit that waits for it.
// Batches nest; the outermost one does the work.
class SyncBatch {
public:
    SyncBatch();
    ~SyncBatch(); // finish() when not called yet
    SyncBatch(const SyncBatch&) = delete;
    SyncBatch& operator=(const SyncBatch&) = delete;

    // Puts every deferred commit on the disk and ends the deferral. False
    // with *error naming the first database that could not be synced.
    bool finish(QString* error = nullptr);

private:
    friend class Db;
    SyncBatch* m_outer;
    QList<Db*> m_members;
    bool m_finished = false;
};

// What must be on the disk before the program goes on (a request that
// leaves for a PAC, a result it reports): every commit db made so far.
// True at once outside a SyncBatch, where every commit already is.
bool syncPoint(Db& db, QString* error = nullptr);

// "INSERT INTO table (a, b) VALUES (?, ?)": one bound value per column. The
// table and column names must come from the program, never from input.
QString insertStatement(const QString& table, const QStringList& columns);

// Commits on commit(); rolls back when destroyed without it.
class Transaction {
public:
    explicit Transaction(Db& db, bool forWrite = true) : m_db(db) { m_ok = m_db.begin(forWrite); }
    ~Transaction()
    {
        if (m_ok && !m_done)
            m_db.rollback();
    }
    bool ok() const { return m_ok; }
    bool commit()
    {
        m_done = true;
        return m_ok && m_db.commit();
    }
    void rollback()
    {
        if (m_ok && !m_done)
            m_db.rollback();
        m_done = true;
    }

private:
    Db& m_db;
    bool m_ok = false;
    bool m_done = false;
};

} // namespace nuv::db

Q_DECLARE_METATYPE(nuv::db::Utf8Text)
