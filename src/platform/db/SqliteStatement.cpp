#include "platform/db/SqliteStatement.h"

#include "platform/db/Db.h"

#include <QByteArray>
#include <QDateTime>
#include <QTime>

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

namespace nuv::db::detail {

namespace {

// The engine's text of the connection's last error, followed by the
// driver's own words, as the driver reports its errors.
QString errorText(sqlite3* db, const char* driverText)
{
    QString engine = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    const QString driver = QString::fromLatin1(driverText);
    if (!engine.isEmpty() && !engine.endsWith(QLatin1Char('\n')))
        engine += QLatin1Char(' ');
    return engine + driver;
}

// What the driver binds as NULL: a null value, and a null text, bytes or
// an invalid date or time.
bool bindsNull(const QVariant& v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDateTime:
        return !static_cast<const QDateTime*>(v.constData())->isValid();
    case QMetaType::QDate:
        return !static_cast<const QDate*>(v.constData())->isValid();
    case QMetaType::QTime:
        return !static_cast<const QTime*>(v.constData())->isValid();
    default:
        return false;
    }
}

int bindOne(sqlite3_stmt* stmt, int i, const QVariant& v)
{
    if (bindsNull(v))
        return sqlite3_bind_null(stmt, i);
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const auto* b = static_cast<const QByteArray*>(v.constData());
        return sqlite3_bind_blob(stmt, i, b->constData(), int(b->size()), SQLITE_STATIC);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, i, v.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, i, v.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(stmt, i, v.toLongLong());
    case QMetaType::QDateTime: {
        const QString s = v.toDateTime().toString(Qt::ISODateWithMs);
        return sqlite3_bind_text16(stmt, i, s.constData(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    case QMetaType::QTime: {
        const QString s = v.toTime().toString(u"hh:mm:ss.zzz");
        return sqlite3_bind_text16(stmt, i, s.constData(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    case QMetaType::QString: {
        // The cursor keeps the value alive while the statement runs.
        const auto* s = static_cast<const QString*>(v.constData());
        return sqlite3_bind_text16(stmt, i, s->constData(), int(s->size() * sizeof(QChar)), SQLITE_STATIC);
    }
    default: {
        if (v.typeId() == qMetaTypeId<Utf8Text>()) {
            // The cursor keeps the value alive while the statement runs.
            const QByteArray& b = static_cast<const Utf8Text*>(v.constData())->bytes;
            return sqlite3_bind_text(stmt, i, b.isNull() ? "" : b.constData(), int(b.size()), SQLITE_STATIC);
        }
        const QString s = v.toString();
        return sqlite3_bind_text16(stmt, i, s.constData(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    }
}

// The UTF-8 of n units at d (room for three bytes a unit); the end of what
// was written, or null at an unpaired surrogate.
char* encodeUtf8(char* d, const char16_t* u, qsizetype n)
{
    for (qsizetype k = 0; k < n; ++k) {
        const char16_t c = u[k];
        if (c < 0x80) {
            *d++ = char(c);
        } else if (c < 0x800) {
            *d++ = char(0xC0 | (c >> 6));
            *d++ = char(0x80 | (c & 0x3F));
        } else if (c < 0xD800 || c > 0xDFFF) {
            *d++ = char(0xE0 | (c >> 12));
            *d++ = char(0x80 | ((c >> 6) & 0x3F));
            *d++ = char(0x80 | (c & 0x3F));
        } else if (c < 0xDC00 && k + 1 < n && u[k + 1] >= 0xDC00 && u[k + 1] <= 0xDFFF) {
            const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(u[k + 1]) - 0xDC00);
            *d++ = char(0xF0 | (cp >> 18));
            *d++ = char(0x80 | ((cp >> 12) & 0x3F));
            *d++ = char(0x80 | ((cp >> 6) & 0x3F));
            *d++ = char(0x80 | (cp & 0x3F));
            ++k;
        } else {
            return nullptr;
        }
    }
    return d;
}

// A text bound from its UTF-8 form in `buffer`, which must outlive the step.
// Encoded in place; a text with an unpaired surrogate goes through Qt's
// encoder, so every text is stored as QString::toUtf8 gives it.
int bindUtf8(sqlite3_stmt* stmt, int i, const QString& text, std::string& buffer)
{
    const qsizetype n = text.size();
    if (buffer.size() < size_t(n) * 3)
        buffer.resize(size_t(n) * 3);
    char* const start = buffer.data();
    if (char* const end = encodeUtf8(start, reinterpret_cast<const char16_t*>(text.constData()), n))
        return sqlite3_bind_text(stmt, i, start, int(end - start), SQLITE_STATIC);
    const QByteArray bytes = text.toUtf8();
    buffer.assign(bytes.constData(), size_t(bytes.size()));
    return sqlite3_bind_text(stmt, i, buffer.data(), int(buffer.size()), SQLITE_STATIC);
}

// A text bound from its UTF-8 form, written at *out (room for three bytes a
// unit), which must outlive the step; *out moves past it. A text with an
// unpaired surrogate is bound as UTF-16 and left to the engine's own
// conversion, as the driver binds it, so every text is stored as before.
int bindText(sqlite3_stmt* stmt, int i, const QString& text, char*& out)
{
    char* const start = out;
    char* const end = encodeUtf8(start, reinterpret_cast<const char16_t*>(text.constData()), text.size());
    if (!end)
        return sqlite3_bind_text16(stmt, i, text.constData(), int(text.size() * sizeof(QChar)), SQLITE_STATIC);
    out = end;
    return sqlite3_bind_text(stmt, i, start, int(end - start), SQLITE_STATIC);
}

} // namespace

bool runOnce(sqlite3* db, sqlite3_stmt* stmt, QString* error)
{
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt); // after a failure, gives the specific error
    if (rc == SQLITE_DONE || rc == SQLITE_ROW)
        return true;
    *error = errorText(db, "Unable to fetch row");
    return false;
}

bool runRows(sqlite3* db, sqlite3_stmt* stmt, const QVariant* values, int columns, qint64 rows,
             const std::function<void(qint64)>& progress, qint64* failedRow, QString* error)
{
    constexpr qint64 kTramo = 4096;
    // Texts go in as UTF-8 from one buffer per column, kept across rows, so
    // the engine neither converts nor allocates for each value.
    std::vector<std::string> utf8(size_t(std::max(columns, 0)));
    for (qint64 r = 0; r < rows; ++r) {
        int rc = SQLITE_OK;
        for (int c = 0; c < columns && rc == SQLITE_OK; ++c) {
            const QVariant& v = *values++;
            // A text variant holds a null text exactly when it binds NULL.
            if (v.typeId() == QMetaType::QString) {
                const QString& s = *static_cast<const QString*>(v.constData());
                rc = s.isNull() ? sqlite3_bind_null(stmt, c + 1) : bindUtf8(stmt, c + 1, s, utf8[size_t(c)]);
            } else {
                rc = bindOne(stmt, c + 1, v);
            }
        }
        if (rc == SQLITE_OK)
            rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            *error = errorText(db, "Unable to fetch row");
            sqlite3_reset(stmt);
            *failedRow = r;
            return false;
        }
        sqlite3_reset(stmt);
        if (progress && (r + 1) % kTramo == 0)
            progress(r + 1);
    }
    return true;
}

sqlite3* sqliteHandle(const QVariant& driverHandle)
{
    if (driverHandle.isValid() && qstrcmp(driverHandle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(driverHandle.constData());
    return nullptr;
}

sqlite3_stmt* SqliteStatements::prepare(const QString& sql, QString* error)
{
    if (!m_db) {
        *error = QStringLiteral("Driver not loaded");
        return nullptr;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt, &tail) != SQLITE_OK) {
        *error = errorText(m_db, "Unable to execute statement");
        sqlite3_finalize(stmt);
        return nullptr;
    }
    if (tail && !QByteArray(tail).trimmed().isEmpty()) {
        *error = errorText(m_db, "Unable to execute multiple statements at a time");
        sqlite3_finalize(stmt);
        return nullptr;
    }
    if (!stmt) {
        *error = QStringLiteral("No query Unable to fetch row");
        return nullptr;
    }
    m_live.insert(stmt);
    return stmt;
}

void SqliteStatements::release(sqlite3_stmt* stmt)
{
    if (m_live.erase(stmt))
        sqlite3_finalize(stmt);
}

void SqliteStatements::closeAll()
{
    for (sqlite3_stmt* stmt : m_live)
        sqlite3_finalize(stmt);
    m_live.clear();
    m_db = nullptr;
}

SqliteCursor::~SqliteCursor()
{
    if (alive()) {
        if (m_owned) {
            m_statements->release(m_stmt);
        } else {
            sqlite3_reset(m_stmt);
            sqlite3_clear_bindings(m_stmt);
        }
    }
    if (m_busy)
        *m_busy = false;
}

bool SqliteCursor::alive() const
{
    return m_stmt && m_statements && m_statements->connection();
}

bool SqliteCursor::start(const QVariantList& values, QString* error)
{
    m_bound = values;
    if (!alive()) {
        *error = QStringLiteral("Driver not loaded");
        return false;
    }
    sqlite3* db = m_statements->connection();
    sqlite3_reset(m_stmt);
    if (sqlite3_bind_parameter_count(m_stmt) != m_bound.size()) {
        *error = QStringLiteral("Parameter count mismatch");
        return false;
    }
    // Texts go in as their UTF-8 bytes (the database's encoding), formed
    // here in one buffer that lives with the cursor, rather than as UTF-16
    // that the engine would convert into a copy of its own for each value.
    size_t room = 0;
    for (const QVariant& v : std::as_const(m_bound))
        if (v.typeId() == QMetaType::QString)
            room += size_t(static_cast<const QString*>(v.constData())->size()) * 3;
    char* utf8 = m_inline;
    if (room > sizeof m_inline) {
        m_utf8.resize(room);
        utf8 = m_utf8.data();
    }
    for (int i = 0; i < m_bound.size(); ++i) {
        const QVariant& v = m_bound.at(i);
        int rc;
        if (v.typeId() == QMetaType::QString && !static_cast<const QString*>(v.constData())->isNull())
            rc = bindText(m_stmt, i + 1, *static_cast<const QString*>(v.constData()), utf8);
        else
            rc = bindOne(m_stmt, i + 1, v);
        if (rc != SQLITE_OK) {
            *error = errorText(db, "Unable to bind parameters");
            return false;
        }
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_pendingRow = true;
    } else if (rc == SQLITE_DONE) {
        m_done = true;
        sqlite3_reset(m_stmt);
    } else {
        sqlite3_reset(m_stmt); // gives the specific error
        *error = errorText(db, "Unable to fetch row");
        m_done = true;
        return false;
    }
    m_changes = sqlite3_changes(db);
    m_lastInsertId = sqlite3_last_insert_rowid(db);
    return true;
}

bool SqliteCursor::next()
{
    if (m_pendingRow) {
        m_pendingRow = false;
        m_atRow = alive();
        return m_atRow;
    }
    m_atRow = false;
    if (m_done || !alive())
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_atRow = true;
        return true;
    }
    m_done = true;
    sqlite3_reset(m_stmt); // gives the specific error
    if (rc != SQLITE_DONE)
        m_error = errorText(sqlite3_db_handle(m_stmt), "Unable to fetch row");
    return false;
}

QVariant SqliteCursor::value(int i) const
{
    if (!m_atRow || !alive() || i < 0 || i >= sqlite3_column_count(m_stmt))
        return QVariant();
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, i)), sqlite3_column_bytes(m_stmt, i));
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, i));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
        return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, i));
    }
    }
}

QString SqliteCursor::text(int i) const
{
    if (!m_atRow || !alive() || i < 0 || i >= sqlite3_column_count(m_stmt))
        return QString();
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_NULL:
        return QString();
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i)), sqlite3_column_bytes(m_stmt, i));
    default:
        return value(i).toString();
    }
}

text::Decimal SqliteCursor::decimal(int i) const
{
    if (!m_atRow || !alive() || i < 0 || i >= sqlite3_column_count(m_stmt))
        return text::Decimal();
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_NULL:
        return text::Decimal();
    case SQLITE_INTEGER:
        return text::Decimal(qint64(sqlite3_column_int64(m_stmt, i)));
    case SQLITE_FLOAT:
        return text::Decimal::fromDouble(sqlite3_column_double(m_stmt, i));
    default:
        return text::Decimal::fromString(text(i));
    }
}

std::optional<QByteArrayView> SqliteCursor::utf8Text(int i) const
{
    if (!m_atRow || !alive() || i < 0 || i >= sqlite3_column_count(m_stmt) || sqlite3_column_type(m_stmt, i) != SQLITE_TEXT)
        return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    return QByteArrayView(text, sqlite3_column_bytes(m_stmt, i));
}

int SqliteCursor::columnCount() const
{
    return alive() ? sqlite3_column_count(m_stmt) : 0;
}

QStringList SqliteCursor::columnNames() const
{
    QStringList names;
    const int n = columnCount();
    names.reserve(n);
    for (int i = 0; i < n; ++i)
        names.append(QString::fromUtf8(sqlite3_column_name(m_stmt, i)).remove(QLatin1Char('"')));
    return names;
}

} // namespace nuv::db::detail
