#include "platform/db/Db.h"

#include <libpq-fe.h>
#include <poll.h>

#include <QAtomicInt>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QUuid>

#include "platform/db/SqliteStatement.h"
#include "platform/db/WriteGate.h"
#include "platform/text/Decimal.h"

#include <sqlite3.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/x509.h>
#include <sys/socket.h>

#include <algorithm>
#include <utility>
#include <atomic>
#include <cstring>

namespace nuv::db {

namespace {

// Transactions open on SQLite connections of this program.
std::atomic<int> g_sqliteTransactions{0};

// A statement waits for a lock another program holds as long as it takes.
// A lock held by another connection of this same program is waited for a
// bounded time: the holder may itself be waiting for this connection (a
// window waiting for its worker), and that wait would never end.
constexpr int kLockWaitSameProgramMs = 15000;

int onSqliteBusy(void* context, int attempts)
{
    const Db* db = static_cast<const Db*>(context);
    const int others = g_sqliteTransactions.load() - (db->inTransaction() ? 1 : 0);
    const qint64 waited = attempts < 10 ? qint64(attempts) * 5 : 50 + qint64(attempts - 10) * 25;
    if (others > 0 && waited >= kLockWaitSameProgramMs)
        return 0;
    sqlite3_sleep(attempts < 10 ? 5 : 25);
    return 1;
}

} // namespace

void Db::countTransaction(bool open)
{
    if (open == m_txCounted)
        return;
    m_txCounted = open;
    g_sqliteTransactions.fetch_add(open ? 1 : -1);
}

namespace {

// SQLite's memory statistics take one lock of the whole process on every
// allocation, which the connections of parallel workers then wait on; the
// program reads no such statistic. Set before the library starts (a static
// of this file runs before main); once it has started the call changes nothing.
[[maybe_unused]] const bool kSinEstadisticasDeMemoria = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

QAtomicInt g_connectionCounter;
thread_local SyncBatch* t_syncBatch = nullptr;
QBasicAtomicInteger<quint64> g_schemaEpoch = Q_BASIC_ATOMIC_INITIALIZER(0);

QString lower(const QString& s) { return s.toLower(); }

// Splits "schema.table" into its parts; schema empty when not qualified.
std::pair<QString, QString> splitQualified(const QString& name)
{
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {QString(), name};
    return {name.left(dot), name.mid(dot + 1)};
}

bool isIdentifier(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(s).hasMatch();
}

ColumnInfo parseSqliteType(const QString& name, const QString& type, bool notNull)
{
    ColumnInfo c;
    c.name = name;
    c.nullable = !notNull;
    static const QRegularExpression re(QStringLiteral("^\\s*([A-Za-z ]+?)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*$"));
    const auto m = re.match(type);
    if (!m.hasMatch()) {
        c.declaredType = type.toUpper();
        return c;
    }
    c.declaredType = m.captured(1).toUpper();
    if (!m.captured(2).isEmpty()) {
        if (c.declaredType == QLatin1String("NUMERIC") || c.declaredType == QLatin1String("DECIMAL")) {
            c.precision = m.captured(2).toInt();
            c.scale = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
        } else {
            c.length = m.captured(2).toInt();
        }
    }
    return c;
}

QString pgTypeName(const QString& dataType)
{
    const QString t = dataType.toLower();
    if (t == QLatin1String("character varying"))
        return QStringLiteral("VARCHAR");
    if (t == QLatin1String("character"))
        return QStringLiteral("CHAR");
    if (t.startsWith(QLatin1String("timestamp")))
        return QStringLiteral("TIMESTAMP");
    return dataType.toUpper();
}

// One item of a comma-separated SQL list: where it starts and ends.
struct ListItem {
    int begin, end;
};

// The top-level comma-separated items of SQL text from `from` on, quoted
// literals and parentheses skipped; the list ends at the end of the text, at
// an unbalanced ')' or, when `stopAtWhere`, at a top-level WHERE.
QList<ListItem> topLevelItems(const QString& sql, int from, bool stopAtWhere)
{
    QList<ListItem> out;
    int depth = 0, start = from, i = from;
    bool quoted = false;
    for (; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (quoted) {
            if (c == QLatin1Char('\''))
                quoted = false;
            continue;
        }
        if (c == QLatin1Char('\'')) {
            quoted = true;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            if (depth == 0)
                break;
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            out.append({start, i});
            start = i + 1;
        } else if (stopAtWhere && depth == 0 && c.isSpace()
                   && QStringView(sql).mid(i + 1).startsWith(QLatin1String("WHERE"), Qt::CaseInsensitive)
                   && (i + 6 >= sql.size() || !sql.at(i + 6).isLetterOrNumber())) {
            break;
        }
    }
    out.append({start, i});
    return out;
}

// Positions of the '?' placeholders outside quoted literals.
QList<int> placeholders(const QString& sql)
{
    QList<int> out;
    bool quoted = false;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('?'))
            out << i;
    }
    return out;
}

// The statement's first word; empty when it is not a plain word.
QStringView leadingWord(const QString& sql)
{
    qsizetype i = 0;
    while (i < sql.size() && sql.at(i).isSpace())
        ++i;
    qsizetype end = i;
    while (end < sql.size() && sql.at(end).isLetter())
        ++end;
    if (end < sql.size() && (sql.at(end).isLetterOrNumber() || sql.at(end) == QLatin1Char('_')))
        return {};
    return QStringView(sql).mid(i, end - i);
}

// CREATE, ALTER, DROP, ATTACH or DETACH as the statement's first word.
bool changesSchema(QStringView word)
{
    // Most statements are told apart by their first letter.
    const char16_t first = word.isEmpty() ? u'\0' : char16_t(word.front().unicode() | 0x20);
    if (first != u'c' && first != u'a' && first != u'd')
        return false;
    for (const char* w : {"CREATE", "ALTER", "DROP", "ATTACH", "DETACH"}) {
        if (word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool changesSchema(const QString& sql) { return changesSchema(leadingWord(sql)); }

// The same text holding its own characters: a literal's, or characters
// lent by their owner (QString::fromRawData), are copied, since the owner
// may change them while the copy is kept.
QString ownText(const QString& s)
{
    return s.data_ptr().isMutable() ? s : QString(s.constData(), s.size());
}

// Only INSERT ... VALUES and UPDATE ... SET bind values to stored columns.
bool writesValues(QStringView word)
{
    return word.compare(QLatin1String("INSERT"), Qt::CaseInsensitive) == 0 ||
           word.compare(QLatin1String("UPDATE"), Qt::CaseInsensitive) == 0;
}

// A Utf8Text value as the driver takes it: empty bytes are an empty text, never NULL.
QString utf8TextString(const QVariant& v)
{
    const QString s = QString::fromUtf8(static_cast<const Utf8Text*>(v.constData())->bytes);
    return s.isNull() ? QString(QLatin1String("")) : s;
}

bool isNumericText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return v.typeId() == qMetaTypeId<text::Decimal>();
    }
}
} // namespace

// ---------------------------------------------------------------- Query

namespace {

// FNV-1a over the text with ASCII letters in upper case; false when the text
// holds a character beyond ASCII.
template <typename Chars>
bool asciiFoldedHash(const Chars& chars, quint32* hash)
{
    quint32 h = 2166136261u;
    for (const auto c : chars) {
        uint u;
        if constexpr (std::is_same_v<std::decay_t<decltype(c)>, QChar>)
            u = c.unicode();
        else
            u = uint(c); // a negative char is beyond ASCII
        if (u >= 0x80)
            return false;
        h = (h ^ (u >= 'a' && u <= 'z' ? u - 32 : u)) * 16777619u;
    }
    *hash = h;
    return true;
}

bool asciiFoldedHash(QAnyStringView name, quint32* hash)
{
    return name.visit([hash](auto v) { return asciiFoldedHash(v, hash); });
}

// An ASCII name against an ASCII name in upper case.
bool asciiEqualsUpper(QAnyStringView name, const QString& upper)
{
    if (name.size() != upper.size())
        return false;
    return name.visit([&upper](auto v) {
        qsizetype i = 0;
        for (const auto c : v) {
            uint u;
            if constexpr (std::is_same_v<std::decay_t<decltype(c)>, QChar>)
                u = c.unicode();
            else
                u = uchar(c);
            if ((u >= 'a' && u <= 'z' ? u - 32 : u) != upper.at(i++).unicode())
                return false;
        }
        return true;
    });
}

} // namespace

ResultColumns::ResultColumns(const QSqlRecord& record)
{
    const int n = record.count();
    m_names.reserve(n);
    m_upper.reserve(n);
    for (int i = 0; i < n; ++i) {
        m_names.append(record.fieldName(i));
        m_upper.append(m_names.last().toUpper());
    }
    index();
}

ResultColumns::ResultColumns(QStringList names) : m_names(std::move(names))
{
    m_upper.reserve(m_names.size());
    for (const QString& n : std::as_const(m_names))
        m_upper.append(n.toUpper());
    index();
}

void ResultColumns::index()
{
    size_t size = 8;
    while (size < size_t(m_names.size()) * 2)
        size *= 2;
    std::vector<int> tabla(size, 0);
    for (int i = 0; i < m_names.size(); ++i) {
        quint32 h = 0;
        // A name beyond ASCII may match another in case folding: all are
        // searched one by one then.
        if (!asciiFoldedHash(QStringView(m_names.at(i)), &h))
            return;
        size_t at = h & (size - 1);
        bool repeated = false;
        while (tabla[at] != 0 && !repeated) {
            repeated = m_upper.at(tabla[at] - 1) == m_upper.at(i);
            at = (at + 1) & (size - 1);
        }
        // The first of two same names is the one found.
        if (!repeated)
            tabla[at] = i + 1;
    }
    m_slots = std::move(tabla);
}

int ResultColumns::indexOf(QAnyStringView name) const
{
    quint32 h = 0;
    if (!m_slots.empty() && asciiFoldedHash(name, &h)) {
        const size_t mask = m_slots.size() - 1;
        for (size_t at = h & mask; m_slots[at] != 0; at = (at + 1) & mask) {
            const int i = m_slots[at] - 1;
            // Both ASCII here: upper case on both sides is the comparison.
            if (asciiEqualsUpper(name, m_upper.at(i)))
                return i;
        }
        return -1;
    }
    // A name of other length cannot match, unless it is UTF-8 with letters
    // beyond ASCII (one character, more bytes).
    const bool unidades = name.visit([](auto v) {
        if constexpr (std::is_same_v<decltype(v), QUtf8StringView>) {
            for (const auto c : v)
                if (uchar(c) >= 0x80)
                    return false;
        }
        return true;
    });
    for (int i = 0; i < m_names.size(); ++i) {
        if (unidades && name.size() != m_names.at(i).size())
            continue;
        if (QAnyStringView::compare(name, m_names.at(i), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool Query::next()
{
    if (!m_ok)
        return false;
    if (!m_cursor)
        return m_q->next();
    if (m_cursor->next())
        return true;
    // A step that failed ends the rows too soon: the result is not whole.
    if (!m_cursor->error().isEmpty()) {
        m_ok = false;
        m_error = m_cursor->error();
    }
    return false;
}

std::shared_ptr<const ResultColumns> Query::columns() const
{
    if (!m_columns) {
        if (m_columnCache && *m_columnCache) {
            m_columns = *m_columnCache;
        } else {
            m_columns = m_cursor ? std::make_shared<const ResultColumns>(m_cursor->columnNames())
                                 : std::make_shared<const ResultColumns>(m_q ? m_q->record() : QSqlRecord());
            if (m_columnCache && m_columns->count() > 0)
                *m_columnCache = m_columns;
        }
    }
    return m_columns;
}

QVariant Query::value(QAnyStringView column) const
{
    const int i = m_cursor || m_q ? columns()->indexOf(column) : -1;
    if (i < 0)
        return QVariant();
    return value(i);
}

QVariant Query::value(int index) const
{
    if (index < 0)
        return QVariant();
    if (m_cursor)
        return m_cursor->value(index);
    return m_q ? m_q->value(index) : QVariant();
}

QSqlQuery& Query::raw()
{
    if (!m_q) {
        // The same statement and values once more, through the driver.
        m_q = std::make_shared<QSqlQuery>(m_owner ? m_owner->handle() : QSqlDatabase());
        m_q->setForwardOnly(true);
        if (m_owner && m_ok && m_q->prepare(m_sql)) {
            for (qsizetype i = 0; i < m_bound.size(); ++i) {
                const QVariant& v = m_bound.at(i);
                m_q->bindValue(int(i), v.typeId() == qMetaTypeId<Utf8Text>() ? QVariant(utf8TextString(v)) : v);
            }
            m_q->exec();
        }
    }
    return *m_q;
}

namespace {
int indexIn(const Query& q, QAnyStringView column)
{
    return q.columns()->indexOf(column);
}
} // namespace

QString Query::text(QAnyStringView column) const
{
    return text(m_cursor || m_q ? indexIn(*this, column) : -1);
}

QString Query::text(int index) const
{
    if (m_cursor && index >= 0)
        return m_cursor->text(index);
    const QVariant v = value(index);
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

text::Decimal Query::decimal(int index) const
{
    if (m_cursor && index >= 0)
        return m_cursor->decimal(index);
    return text::Decimal::fromVariant(value(index));
}

std::optional<QByteArrayView> Query::utf8Text(int index) const
{
    if (m_cursor && index >= 0)
        return m_cursor->utf8Text(index);
    return std::nullopt;
}

qint64 Query::integer(QAnyStringView column) const
{
    return integer(m_cursor || m_q ? indexIn(*this, column) : -1);
}

qint64 Query::integer(int index) const
{
    const QVariant v = value(index);
    if (v.isNull())
        return 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok)
        return n;
    // NUMERIC read as text: take the integral part.
    return v.toString().section(QLatin1Char('.'), 0, 0).toLongLong();
}

bool Query::isNull(QAnyStringView column) const { return value(column).isNull(); }

namespace {

char16_t unidad(QStringView s, qsizetype i) { return s[i].unicode(); }
// A UTF-8 byte past ASCII is no character of the shape.
char16_t unidad(QByteArrayView s, qsizetype i) { return char16_t(uchar(s[i])); }

// "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-ddTHH:mm:ss", with or without ".zzz",
// as the program stores dates, read without the general parsers; nothing
// when the text has another shape. From the text or its UTF-8 bytes.
template <typename Texto>
std::optional<QDateTime> fechaComoSeGuarda(Texto s)
{
    if (s.size() != 19 && s.size() != 23)
        return std::nullopt;
    int d[7] = {};
    static constexpr struct { int at, len; } kCampos[] = {{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}, {17, 2}, {20, 3}};
    const int campos = s.size() == 23 ? 7 : 6;
    for (int c = 0; c < campos; ++c) {
        for (int i = 0; i < kCampos[c].len; ++i) {
            const char16_t ch = unidad(s, kCampos[c].at + i);
            if (ch < u'0' || ch > u'9')
                return std::nullopt;
            d[c] = d[c] * 10 + (ch - u'0');
        }
    }
    const auto es = [&s](qsizetype i, char16_t c) { return unidad(s, i) == c; };
    if (!es(4, u'-') || !es(7, u'-') || (!es(10, u' ') && !es(10, u'T')) || !es(13, u':') || !es(16, u':')
        || (campos == 7 && !es(19, u'.')))
        return std::nullopt;
    const QDateTime dt(QDate(d[0], d[1], d[2]), QTime(d[3], d[4], d[5], d[6]));
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

} // namespace

QDateTime Query::dateTime(QAnyStringView column) const
{
    return dateTime(m_cursor || m_q ? indexIn(*this, column) : -1);
}

QDateTime Query::dateTime(int index) const
{
    QString s;
    if (m_cursor && index >= 0) {
        // SQLite gives no date values: the column's text, without a QVariant,
        // read from its bytes in place when they have the stored shape.
        if (const auto bytes = m_cursor->utf8Text(index))
            if (const auto rapida = fechaComoSeGuarda(*bytes))
                return *rapida;
        s = m_cursor->text(index).trimmed();
        if (s.isEmpty())
            return QDateTime();
    } else {
        const QVariant v = value(index);
        if (v.isNull())
            return QDateTime();
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime();
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().startOfDay();
        s = v.toString().trimmed();
    }
    if (const auto rapida = fechaComoSeGuarda(QStringView(s)))
        return *rapida;
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDate::fromString(s, Qt::ISODate).startOfDay();
    return dt;
}

int Query::columnCount() const { return columns()->count(); }

bool Query::decimalAsText(int index) const
{
    if (m_cursor || !m_q || index < 0)
        return false;
    return m_q->record().field(index).metaType().id() == QMetaType::Double;
}

QString Query::columnName(int index) const
{
    const auto c = columns();
    return index >= 0 && index < c->count() ? c->name(index) : QString();
}

// ---------------------------------------------------------------- TLS

namespace {

bool isLocalhostName(const QString& host)
{
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || host.compare(QLatin1String("localhost."), Qt::CaseInsensitive) == 0;
}

// A literal loopback address: 127.0.0.0/8, ::1 or ::ffff:127.x.x.x.
bool isLoopbackLiteral(QString host)
{
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    const QByteArray h = host.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, h.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, h.constData(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
    return false;
}

// The loopback address "localhost" stands for here: an IPv4 one when the
// name has it, else an IPv6 one, else 127.0.0.1. Whatever else the name
// resolves to is never used.
QString localhostAddress()
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    QString v4, v6;
    if (getaddrinfo("localhost", nullptr, &hints, &list) == 0) {
        for (addrinfo* a = list; a; a = a->ai_next) {
            char text[INET6_ADDRSTRLEN] = {};
            const void* bytes = a->ai_family == AF_INET
                ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr)
                : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr);
            if ((a->ai_family != AF_INET && a->ai_family != AF_INET6)
                || !inet_ntop(a->ai_family, bytes, text, sizeof text) || !isLoopbackLiteral(QString::fromLatin1(text)))
                continue;
            QString& slot = a->ai_family == AF_INET ? v4 : v6;
            if (slot.isEmpty())
                slot = QString::fromLatin1(text);
        }
        freeaddrinfo(list);
    }
    return !v4.isEmpty() ? v4 : !v6.isEmpty() ? v6 : QStringLiteral("127.0.0.1");
}

} // namespace

bool isLocalHost(const QString& host)
{
    const QString h = host.trimmed();
    return h.isEmpty() || h.startsWith(QLatin1Char('/')) || h.startsWith(QLatin1Char('@')) || isLocalhostName(h)
        || isLoopbackLiteral(h);
}

QString systemCaFile()
{
    const QString fromEnvironment = qEnvironmentVariable(X509_get_default_cert_file_env());
    return fromEnvironment.isEmpty() ? QString::fromLocal8Bit(X509_get_default_cert_file()) : fromEnvironment;
}

TlsOptions tlsOptions(const ConnectionSettings& s)
{
    TlsOptions t;
    if (isLocalhostName(s.host.trimmed()))
        t.hostaddr = localhostAddress();
    if (s.tls == TlsMode::Disabled) {
        t.sslmode = QStringLiteral("disable");
    } else if (!s.tlsCaFile.trimmed().isEmpty()) {
        t.sslmode = QStringLiteral("verify-full");
        t.sslrootcert = s.tlsCaFile.trimmed();
    } else if (s.tls == TlsMode::Required || !isLocalHost(s.host)) {
        t.sslmode = QStringLiteral("verify-full");
        t.sslrootcert = systemCaFile();
        t.systemStore = true;
    } else {
        t.sslmode = QStringLiteral("prefer");
    }
    return t;
}

QString postgresConnectOptions(const ConnectionSettings& s)
{
    const TlsOptions t = tlsOptions(s);
    QString o = QStringLiteral("connect_timeout=%1;sslmode=%2").arg(qMax(1, s.connectTimeoutSeconds)).arg(t.sslmode);
    if (!t.hostaddr.isEmpty())
        o += QStringLiteral(";hostaddr=") + t.hostaddr;
    if (!t.sslrootcert.isEmpty()) {
        // The driver turns every ';' into a separator, so such a path cannot pass.
        if (t.sslrootcert.contains(QLatin1Char(';')))
            return {};
        QString v = t.sslrootcert;
        v.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
        o += QStringLiteral(";sslrootcert='") + v + QLatin1Char('\'');
    }
    return o;
}

bool isTlsFailure(const QString& error)
{
    return error.startsWith(kMsgServidorSinTls) || error.startsWith(kMsgServidorNoVerificado)
        || error.startsWith(kMsgServidorNoConfiable) || error.startsWith(kMsgCertificadoAutoridad);
}

QString connectionFailure(const QString& text, const ConnectionSettings& s)
{
    const TlsOptions t = tlsOptions(s);
    if (t.sslmode != QLatin1String("verify-full"))
        return text;
    if (text.contains(QLatin1String("does not support SSL")))
        return kMsgServidorSinTls;
    static const char* const verificacion[] = {"certificate", "does not match host name", "SSL error"};
    for (const char* v : verificacion) {
        if (text.contains(QLatin1String(v), Qt::CaseInsensitive))
            return (t.systemStore ? kMsgServidorNoConfiable : kMsgServidorNoVerificado) + text.trimmed();
    }
    return text;
}

// ---------------------------------------------------------------- Db

Db::Db(const ConnectionSettings& s)
    : m_settings(s)
{
    if (s.engine == Engine::SQLite)
        m_dialect = std::make_unique<SqliteDialect>();
    else
        m_dialect = std::make_unique<PostgresDialect>();
    m_connName = QStringLiteral("nuv-%1-%2").arg(g_connectionCounter.fetchAndAddOrdered(1)).arg(QUuid::createUuid().toString(QUuid::Id128));
    m_schemaEpoch = g_schemaEpoch.fetchAndAddRelaxed(1) + 1;
}

void Db::forgetStatements()
{
    dropStatements();
    m_scalePlans.clear();
    m_schemaEpoch = g_schemaEpoch.fetchAndAddRelaxed(1) + 1;
}

Db::Statement::~Statement()
{
    if (raw && owner)
        owner->release(raw);
}

void Db::closeSqliteStatements()
{
    m_writeGates.clear();
    forgetStatements();
    if (m_sqlite)
        m_sqlite->closeAll();
    m_sqlite.reset();
    m_sqliteMainFile.reset();
    m_control.fill(nullptr);
}

Db::~Db()
{
    countTransaction(false);
    if (m_inSyncBatch) {
        syncCommits(nullptr);
        if (t_syncBatch)
            t_syncBatch->m_members.removeAll(this);
    }
    // Closing the session frees what it prepared: nothing is asked of it.
    if (engine() == Engine::PostgreSQL)
        dropStatements(true);
    closeSqliteStatements();
    m_afterTransaction.clear();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connName);
    m_unfreed.clear(); // the driver is gone: dropped without a word to the server
}

std::unique_ptr<Db> Db::open(const ConnectionSettings& settings, QString* error)
{
    std::unique_ptr<Db> db(new Db(settings));
    auto fail = [&](const QString& e) {
        if (error)
            *error = e;
        return std::unique_ptr<Db>();
    };
    if (settings.engine == Engine::SQLite) {
        if (settings.dataFolder.isEmpty())
            return fail(QStringLiteral("No data folder configured"));
        QDir dir(settings.dataFolder);
        if (!dir.exists() && !QDir().mkpath(settings.dataFolder))
            return fail(QStringLiteral("Cannot create the data folder %1").arg(settings.dataFolder));
        db->m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), db->m_connName);
        if (!db->openSqlite(QString()))
            return fail(db->m_lastError);
        return db;
    }

    if (!isIdentifier(settings.physicalDatabase))
        return fail(QStringLiteral("Invalid database name"));
    const QString options = postgresConnectOptions(settings);
    const QString caFile = tlsOptions(settings).sslrootcert;
    if (!caFile.isEmpty() && (options.isEmpty() || !QFileInfo(caFile).isReadable() || !QFileInfo(caFile).isFile()))
        return fail(kMsgCertificadoAutoridad + caFile);
    auto connect = [&](const QString& dbName) {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), db->m_connName);
        c.setHostName(settings.host);
        c.setPort(settings.port);
        c.setUserName(settings.user);
        c.setPassword(settings.password);
        c.setDatabaseName(dbName);
        c.setConnectOptions(options);
        c.setNumericalPrecisionPolicy(QSql::HighPrecision);
        return c;
    };
    db->m_db = connect(settings.physicalDatabase);
    if (!db->m_db.open()) {
        const QString firstError = db->m_db.lastError().text();
        db->m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(db->m_connName);
        // The physical database may not exist yet: create it from the
        // maintenance database. Only the server itself names the database in
        // its refusal ("does not exist", in its own language): a failure
        // before it was reached or trusted (TLS, a refused password) is never
        // tried again, so the password goes nowhere a second time.
        if (!firstError.contains(settings.physicalDatabase))
            return fail(connectionFailure(firstError, settings));
        QSqlDatabase admin = connect(QStringLiteral("postgres"));
        if (!admin.open()) {
            admin = QSqlDatabase();
            QSqlDatabase::removeDatabase(db->m_connName);
            return fail(connectionFailure(firstError, settings));
        }
        {
            QSqlQuery q(admin);
            q.prepare(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"));
            q.addBindValue(settings.physicalDatabase);
            const bool exists = q.exec() && q.next();
            if (!exists) {
                QSqlQuery c(admin);
                if (!c.exec(QStringLiteral("CREATE DATABASE ") + settings.physicalDatabase + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"))) {
                    const QString e = c.lastError().text();
                    admin.close();
                    admin = QSqlDatabase();
                    QSqlDatabase::removeDatabase(db->m_connName);
                    return fail(e);
                }
            }
        }
        admin.close();
        admin = QSqlDatabase();
        QSqlDatabase::removeDatabase(db->m_connName);
        db->m_db = connect(settings.physicalDatabase);
        if (!db->m_db.open())
            return fail(connectionFailure(db->m_db.lastError().text(), settings));
    }
    db->setUpPostgresSession();
    return db;
}

bool Db::setUpPostgresSession()
{
    QSqlQuery q(m_db);
    return q.exec(QStringLiteral("SET client_min_messages TO WARNING")) && q.exec(QStringLiteral("SET datestyle TO ISO, YMD"))
        && (m_current.isEmpty() || q.exec(QStringLiteral("SET search_path TO ") + lower(m_current)));
}

namespace {

PGconn* postgresConnection(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    // The driver's handle holds libpq's connection, named by its struct.
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(h.constData());
}

} // namespace

// Whether the messages read while a connection was idle held the server's
// last words (an error of severity FATAL or PANIC ends the session); the
// notices go on to the receiver there was.
struct Despedida {
    PQnoticeReceiver anterior = nullptr;
    bool fatal = false;
    QString texto;

    static void recibe(void* arg, const PGresult* r)
    {
        auto* d = static_cast<Despedida*>(arg);
        const char* grave = PQresultErrorField(r, PG_DIAG_SEVERITY_NONLOCALIZED);
        if (!grave)
            grave = PQresultErrorField(r, PG_DIAG_SEVERITY);
        if (grave && (qstrcmp(grave, "FATAL") == 0 || qstrcmp(grave, "PANIC") == 0)) {
            d->fatal = true;
            d->texto = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        }
        if (d->anterior)
            d->anterior(nullptr, r); // libpq's own receiver, which takes no argument
    }
};

bool Db::keepConnected()
{
    if (m_settings.engine != Engine::PostgreSQL || m_txDepth > 0 || !m_db.isValid())
        return true;
    // The driver keeps libpq's connection after the server ended it (and
    // calls itself closed); a connection the program closed has none left
    // and stays closed.
    PGconn* c = postgresConnection(m_db);
    QString lost = m_lostReason;
    if (!m_reconnect) {
        if (!c)
            return true;
        if (PQstatus(c) == CONNECTION_OK && m_db.isOpen()) {
            // What the server has sent since the last statement (nothing,
            // usually) tells whether it ended the session meanwhile: its last
            // words, then the end of the connection. The statement is then
            // run on a new session instead of failing.
            pollfd p = {PQsocket(c), POLLIN, 0};
            if (p.fd < 0 || ::poll(&p, 1, 0) == 0)
                return true;
            Despedida d;
            d.anterior = PQsetNoticeReceiver(c, &Despedida::recibe, &d);
            if (PQconsumeInput(c) == 1) {
                PQisBusy(c); // reads the messages
                PQconsumeInput(c);
            }
            PQsetNoticeReceiver(c, d.anterior, nullptr);
            if (!d.fatal && PQstatus(c) == CONNECTION_OK)
                return true;
            lost = d.texto;
        }
        if (lost.isEmpty())
            lost = QString::fromUtf8(PQerrorMessage(c)).trimmed();
    }
    if (m_sessionHolds > 0) {
        m_lostReason = lost;
        m_reconnect = true;
        setError(kMsgConexionPerdidaConReserva + (lost.isEmpty() ? kMsgSinConexion : lost));
        return false;
    }
    return reopenPostgres(lost);
}

bool Db::reopenPostgres(const QString& lost)
{
    // What was prepared on the old session is gone with it.
    dropStatements(true);
    for (std::shared_ptr<Statement>& st : std::exchange(m_afterTransaction, {}))
        m_unfreed.push_back(std::move(st));
    forgetStatements();
    m_db.close();
    ++m_session;
    // Until a new session is had, every statement tries again.
    m_reconnect = true;
    m_lostReason = lost;
    if (!m_db.open()) {
        QString why = connectionFailure(m_db.lastError().text(), m_settings);
        if (why.trimmed().isEmpty())
            why = lost;
        setError(kMsgConexionPerdida + why);
        return false;
    }
    if (!setUpPostgresSession()) {
        setError(kMsgConexionPerdida + failureText(QSqlQuery(m_db).lastError().text()));
        return false;
    }
    m_reconnect = false;
    m_lostReason.clear();
    return true;
}

QString Db::failureText(const QString& driverText) const
{
    QString text = driverText.trimmed();
    if (m_settings.engine != Engine::PostgreSQL)
        return text;
    PGconn* c = postgresConnection(m_db);
    const bool lost = !c || PQstatus(c) != CONNECTION_OK;
    const QString libpq = c ? QString::fromUtf8(PQerrorMessage(c)).trimmed() : QString();
    if (text.isEmpty())
        text = libpq;
    else if (lost && !libpq.isEmpty() && !text.contains(libpq))
        text += QLatin1Char(' ') + libpq;
    if (text.isEmpty() && lost)
        text = kMsgSinConexion;
    if (lost && !libpq.isEmpty())
        m_lostReason = libpq; // the driver may close the connection, and its text with it
    return text;
}

QString Db::sqliteFile(const QString& name) const
{
    return QDir(m_settings.dataFolder).filePath(name.toUpper() + QStringLiteral(".db"));
}

bool Db::openSqlite(const QString& mainName)
{
    // The connection goes: what it deferred is synced first; the new one
    // joins the batch on its first statement.
    if (m_inSyncBatch) {
        syncCommits(nullptr);
        m_deferredSync.clear();
        m_walHooked = false; // the hook goes with the connection
        m_inSyncBatch = false;
        m_leavingSyncBatch = false;
        if (t_syncBatch)
            t_syncBatch->m_members.removeAll(this);
    }
    m_numericColumns.clear();
    closeSqliteStatements();
    m_db.close();
    m_db.setDatabaseName(mainName.isEmpty() ? QStringLiteral(":memory:") : sqliteFile(mainName));
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
    m_db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!m_db.open()) {
        bool numero = false;
        const int n = m_db.lastError().nativeErrorCode().toInt(&numero);
        setError(m_db.lastError().text(), numero && n != SQLITE_OK ? std::optional<int>(n) : std::nullopt);
        return false;
    }
    // Statements run through SQLite's own interface on the driver's connection.
    if (sqlite3* handle = detail::sqliteHandle(m_db.driver()->handle())) {
        // In place of the driver's time-out: statements do not time out.
        sqlite3_busy_handler(handle, &onSqliteBusy, this);
        m_sqlite = std::make_shared<detail::SqliteStatements>(handle);
        // Plans never depend on the values bound. Otherwise a statement whose
        // plan might (any "LIKE ?", as every search has) is compiled again
        // from its text at each run, since binding a new pattern expires it.
        // The engine would only use the pattern for a prefix range on an
        // index of NOCASE collation, which no table here has; rows and their
        // order are the same either way.
        sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr);
        // The main database stays this file until the connection opens another.
        const char* file = sqlite3_db_filename(handle, "main");
        m_sqliteMainFile = file ? QByteArray(file) : QByteArray();
    }
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
    q.exec(QStringLiteral("PRAGMA case_sensitive_like=OFF"));
    if (!mainName.isEmpty() && mainName.compare(m_central, Qt::CaseInsensitive) != 0
        && QFileInfo::exists(sqliteFile(m_central))) {
        QSqlQuery a(m_db);
        a.prepare(QStringLiteral("ATTACH DATABASE ? AS ") + lower(m_central));
        a.addBindValue(sqliteFile(m_central));
        if (!a.exec()) {
            setError(a.lastError().text());
            return false;
        }
    }
    return true;
}

bool Db::isValidDatabaseName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,62}$"));
    return re.match(name).hasMatch();
}

bool Db::databaseExists(const QString& name)
{
    if (!isValidDatabaseName(name))
        return false;
    if (engine() == Engine::SQLite)
        return QFileInfo::exists(sqliteFile(name));
    return scalar(QStringLiteral("SELECT 1 FROM information_schema.schemata WHERE schema_name = ?"), {lower(name)}).isValid();
}

bool Db::createDatabase(const QString& name)
{
    if (!isValidDatabaseName(name)) {
        setError(QStringLiteral("Invalid database name: %1").arg(name));
        return false;
    }
    if (databaseExists(name))
        return true;
    if (engine() == Engine::SQLite) {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connName + QStringLiteral("-create"));
        c.setDatabaseName(sqliteFile(name));
        bool ok = c.open();
        if (ok) {
            QSqlQuery q(c);
            ok = q.exec(QStringLiteral("PRAGMA user_version = 1"));
            if (!ok)
                setError(q.lastError().text());
        } else {
            setError(c.lastError().text());
        }
        c.close();
        c = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connName + QStringLiteral("-create"));
        if (ok && name.compare(m_central, Qt::CaseInsensitive) == 0 && !m_current.isEmpty())
            ok = openSqlite(m_current); // attach the new central database
        return ok;
    }
    return exec(QStringLiteral("CREATE SCHEMA ") + lower(name));
}

bool Db::dropDatabase(const QString& name)
{
    if (!isValidDatabaseName(name))
        return false;
    if (engine() == Engine::SQLite) {
        if (name.compare(m_current, Qt::CaseInsensitive) == 0) {
            openSqlite(QString());
            m_current.clear();
        } else if (name.compare(m_central, Qt::CaseInsensitive) == 0 && !m_current.isEmpty()) {
            QSqlQuery q(m_db);
            q.exec(QStringLiteral("DETACH DATABASE ") + lower(m_central));
        }
        const QString f = sqliteFile(name);
        QFile::remove(f + QStringLiteral("-wal"));
        QFile::remove(f + QStringLiteral("-shm"));
        return !QFileInfo::exists(f) || QFile::remove(f);
    }
    if (name.compare(m_current, Qt::CaseInsensitive) == 0)
        m_current.clear();
    return exec(QStringLiteral("DROP SCHEMA IF EXISTS ") + lower(name) + QStringLiteral(" CASCADE"));
}

bool Db::use(const QString& name)
{
    if (!isValidDatabaseName(name)) {
        setError(QStringLiteral("Invalid database name: %1").arg(name));
        return false;
    }
    if (!databaseExists(name)) {
        setError(QStringLiteral("Database %1 does not exist").arg(name));
        return false;
    }
    if (m_txDepth > 0) {
        setError(QStringLiteral("Cannot change database inside a transaction"));
        return false;
    }
    if (engine() == Engine::SQLite) {
        if (!openSqlite(name))
            return false;
    } else if (!exec(QStringLiteral("SET search_path TO ") + lower(name))) {
        return false;
    }
    forgetStatements(); // names resolve against the database they were prepared in
    m_current = name.toUpper();
    return true;
}

std::optional<Db::ChangeMark> Db::changeMark()
{
    if (engine() != Engine::SQLite || !m_sqlite || !m_sqlite->connection())
        return std::nullopt;
    ChangeMark m;
    m.changes = sqlite3_total_changes64(m_sqlite->connection());
    m.epoch = m_schemaEpoch;
    m.rollbacks = m_rollbacks;
    const QVariant v = scalar(QStringLiteral("PRAGMA main.data_version"));
    if (!v.isValid())
        return std::nullopt;
    m.dataVersion = v.toLongLong();
    return m;
}

QString Db::centralTable(const QString& table) const
{
    if (engine() == Engine::SQLite && m_current.compare(m_central, Qt::CaseInsensitive) == 0)
        return table;
    return lower(m_central) + QLatin1Char('.') + table;
}

QVariant Db::bindable(const QVariant& v) const
{
    if (v.isNull()) {
        // A typed null keeps the driver's type inference happy.
        return v.isValid() ? v : QVariant(QMetaType::fromType<QString>());
    }
    if (v.typeId() == qMetaTypeId<text::Decimal>())
        return v.value<text::Decimal>().toString(); // exact digits, no double on the way
    if (v.typeId() == qMetaTypeId<Utf8Text>()) // SQLite's own interface binds the bytes
        return m_sqlite ? v : QVariant(utf8TextString(v));
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default:
        return v;
    }
}

// SQLite keeps every digit it is given in a NUMERIC(p,s) column, where the
// server rounds to the declared scale and refuses a value that does not fit.
// Values bound to such columns by INSERT ... VALUES and UPDATE ... SET are
// brought to the declared scale here (half away from zero, as the server
// rounds), and an integer part that does not fit is refused, so one document
// keeps the same digits on both engines. Text that is not a number is left
// to the engine.
Db::ScalePlan Db::scalePlan(const QString& sql)
{
    static const QRegularExpression insertRe(QStringLiteral("^\\s*INSERT\\s+INTO\\s+([A-Za-z_][\\w.]*)\\s*\\("),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression valuesRe(QStringLiteral("\\s*VALUES\\s*\\("), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression updateRe(QStringLiteral("^\\s*UPDATE\\s+([A-Za-z_][\\w.]*)\\s+SET\\s"),
                                             QRegularExpression::CaseInsensitiveOption);
    ScalePlan plan;
    QList<QPair<QString, ListItem>> targets; // column, value item
    if (const auto m = insertRe.match(sql); m.hasMatch()) {
        plan.table = m.captured(1);
        const QList<ListItem> cols = topLevelItems(sql, m.capturedEnd(), false);
        const int close = cols.last().end;
        if (close >= sql.size())
            return plan;
        const auto v = valuesRe.match(sql, close + 1, QRegularExpression::NormalMatch,
                                      QRegularExpression::AnchorAtOffsetMatchOption);
        if (!v.hasMatch())
            return plan; // INSERT ... SELECT copies stored values
        const QList<ListItem> vals = topLevelItems(sql, int(v.capturedEnd()), false);
        if (vals.size() != cols.size())
            return plan;
        for (int i = 0; i < cols.size(); ++i)
            targets.append({sql.mid(cols[i].begin, cols[i].end - cols[i].begin).trimmed(), vals[i]});
    } else if (const auto u = updateRe.match(sql); u.hasMatch()) {
        plan.table = u.captured(1);
        for (const ListItem& a : topLevelItems(sql, u.capturedEnd(), true)) {
            const QString text = sql.mid(a.begin, a.end - a.begin);
            const int eq = text.indexOf(QLatin1Char('='));
            if (eq > 0)
                targets.append({text.left(eq).trimmed(), {a.begin + eq + 1, a.end}});
        }
    } else {
        return plan;
    }
    const QHash<QString, NumericScale>& numeric = numericColumns(plan.table);
    if (numeric.isEmpty())
        return plan;
    const QList<int> marks = placeholders(sql);
    for (const auto& [column, item] : targets) {
        const auto col = numeric.constFind(column.toLower());
        if (col == numeric.constEnd() || sql.mid(item.begin, item.end - item.begin).trimmed() != QLatin1String("?"))
            continue;
        const qsizetype index = std::lower_bound(marks.begin(), marks.end(), item.begin) - marks.begin();
        plan.targets.append({index, *col, column});
    }
    return plan;
}

bool Db::fitDeclaredScales(const QString& sql, QVariantList& params)
{
    // Which bound values go to which NUMERIC(p,s) column depends on the text
    // alone: worked out once per statement text while the schema stays.
    constexpr qsizetype kMaxPlans = 512;
    auto it = m_scalePlans.constFind(sql);
    if (it == m_scalePlans.constEnd()) {
        ScalePlan plan = scalePlan(sql);
        if (m_scalePlans.size() >= kMaxPlans)
            m_scalePlans.clear();
        it = m_scalePlans.insert(ownText(sql), std::move(plan));
    }
    for (const ScaleTarget& t : it->targets) {
        const qsizetype index = t.param;
        if (index >= params.size() || !isNumericText(params[index]) || params[index].isNull())
            continue;
        bool ok = false;
        QVariant v = params[index];
        if (v.typeId() == QMetaType::QByteArray)
            v = QString::fromUtf8(v.toByteArray());
        const text::Decimal d = text::Decimal::fromVariant(v, &ok);
        if (!ok)
            continue;
        const NumericScale& col = t.declared;
        const text::Decimal r = d.round(col.scale);
        // The integer part may have precision - scale digits.
        const int intDigits = r.abs().truncate(0).toString().size();
        if (!r.abs().truncate(0).isZero() && intDigits > col.precision - col.scale) {
            setError(QStringLiteral("numeric field overflow: %1.%2 takes %3 digits with %4 decimals (%5)")
                         .arg(it->table, t.column)
                         .arg(col.precision)
                         .arg(col.scale)
                         .arg(d.toString()));
            return false;
        }
        params[index] = r.toString(col.scale);
    }
    return true;
}

const QHash<QString, Db::NumericScale>& Db::numericColumns(const QString& table)
{
    const QString key = table.toLower();
    auto it = m_numericColumns.find(key);
    if (it == m_numericColumns.end()) {
        QHash<QString, NumericScale> cols;
        for (const ColumnInfo& c : columns(table)) {
            if ((c.declaredType == QLatin1String("NUMERIC") || c.declaredType == QLatin1String("DECIMAL")) && c.precision > 0)
                cols.insert(c.name.toLower(), {c.precision, c.scale});
        }
        it = m_numericColumns.insert(key, cols);
    }
    return *it;
}

std::shared_ptr<QSqlQuery> Db::statement(const QString& sql, bool* prepared,
                                         std::shared_ptr<std::shared_ptr<const ResultColumns>>* columns)
{
    // Bounds the cache when statements are built from varying lists.
    constexpr qsizetype kMaxStatements = 256;
    *prepared = false;
    auto it = m_statements.find(sql);
    if (it == m_statements.end() || (*it)->busy) {
        if (it != m_statements.end()) // nested use of the same text: a statement of its own
            return std::make_shared<QSqlQuery>(m_db);
        auto st = std::make_shared<Statement>();
        st->q = QSqlQuery(m_db);
        // PostgreSQL: the whole result at once. Read row by row, the driver
        // drops the rest of a result as soon as another statement runs on
        // the connection, and a loop that queries inside would end early.
        st->q.setForwardOnly(engine() == Engine::SQLite);
        if (!st->q.prepare(sql))
            return std::make_shared<QSqlQuery>(m_db); // reported by the run that prepares it again
        markSession(*st);
        if (m_statements.size() >= kMaxStatements)
            dropStatements();
        it = m_statements.insert(ownText(sql), st);
    }
    const std::shared_ptr<Statement> st = *it;
    st->busy = true;
    *prepared = true;
    // The columns of "SELECT *" follow the table, which another connection
    // may change under a kept statement: only named columns are kept.
    if (columns && !sql.contains(QLatin1Char('*')))
        *columns = st->columns;
    // The statement is reset (SQLite: its read lock released) once no query holds it.
    return std::shared_ptr<QSqlQuery>(&st->q, [st](QSqlQuery* q) {
        q->finish();
        st->busy = false;
    });
}

bool Db::prepareAndRun(QSqlQuery& q, const QString& sql, const QVariantList& params, bool prepared)
{
    if (!prepared)
        q.setForwardOnly(engine() == Engine::SQLite); // see statement()
    if (changesSchema(sql)) {
        m_numericColumns.clear();
        forgetStatements();
        if (m_txDepth > 0)
            m_schemaChangedInTx = true;
    }
    QVariantList fitted;
    const QVariantList* bound = &params;
    if (engine() == Engine::SQLite && !params.isEmpty()) {
        fitted = params;
        if (!fitDeclaredScales(sql, fitted))
            return false;
        bound = &fitted;
    }
    bool ok;
    if (bound->isEmpty() && !prepared) {
        ok = q.exec(sql);
    } else {
        ok = prepared || q.prepare(sql);
        if (ok) {
            for (qsizetype i = 0; i < bound->size(); ++i)
                q.bindValue(int(i), bindable(bound->at(i)));
            ok = q.exec();
        }
    }
    if (!ok) {
        setError(failureText(q.lastError().text()));
        if (prepared)
            forgetStatement(sql);
        if (m_txDepth > 0 && engine() == Engine::PostgreSQL) {
            // PostgreSQL aborts the whole transaction on an error.
            if (!m_txFailed)
                m_txFailure = m_lastError;
            m_txFailed = true;
        }
    }
    return ok;
}

const std::shared_ptr<Db::Statement>* Db::keptStatement(const QString& sql)
{
    // The text seen last at the same place and of the same length: the same
    // text when it shares the characters (no one can change them while the
    // entry holds them), else when its own copy has the same characters.
    const auto at = reinterpret_cast<quintptr>(sql.constData());
    RecentStatement& seen = m_recentStatements[((at >> 4) ^ (at >> 12) ^ quintptr(sql.size())) % m_recentStatements.size()];
    if (seen.statement && seen.at == sql.constData() && seen.sql.size() == sql.size()
        && (seen.sql.constData() == sql.constData()
            || std::memcmp(seen.sql.constData(), sql.constData(), size_t(sql.size()) * sizeof(QChar)) == 0))
        return &seen.statement;
    const auto it = m_statements.constFind(sql);
    if (it == m_statements.constEnd())
        return nullptr;
    seen = {sql.constData(), ownText(sql), *it};
    return &seen.statement;
}

void Db::forgetStatement(const QString& sql)
{
    if (auto st = m_statements.take(sql))
        retire(std::move(st), false);
    m_recentStatements.fill({});
}

void Db::dropStatements(bool sessionGone)
{
    const auto all = std::exchange(m_statements, {});
    m_recentStatements.fill({});
    for (const std::shared_ptr<Statement>& st : all)
        retire(st, sessionGone);
}

void Db::markSession(Statement& st) const
{
    if (PGconn* c = postgresConnection(m_db)) {
        st.session = c;
        st.backend = PQbackendPID(c);
    }
}

void Db::retire(std::shared_ptr<Statement> st, bool sessionGone)
{
    if (engine() != Engine::PostgreSQL || !st->session)
        return;
    PGconn* c = postgresConnection(m_db);
    if (sessionGone || !c || c != st->session || PQstatus(c) != CONNECTION_OK || PQbackendPID(c) != st->backend)
        m_unfreed.push_back(std::move(st));
    else if (m_txDepth > 0 && (m_txFailed || PQtransactionStatus(c) == PQTRANS_INERROR))
        m_afterTransaction.push_back(std::move(st));
}

std::shared_ptr<detail::SqliteCursor> Db::sqliteCursor(const QString& sql, bool keep, bool* kept,
                                                       std::shared_ptr<std::shared_ptr<const ResultColumns>>* columns,
                                                       QString* error)
{
    // Bounds the cache when statements are built from varying lists.
    constexpr qsizetype kMaxStatements = 256;
    *kept = false;
    if (keep) {
        std::shared_ptr<Statement> st;
        if (const std::shared_ptr<Statement>* known = keptStatement(sql); !known) {
            sqlite3_stmt* raw = m_sqlite->prepare(sql, error);
            if (!raw)
                return nullptr;
            st = std::make_shared<Statement>();
            st->raw = raw;
            st->owner = m_sqlite;
            st->anyColumns = sql.contains(QLatin1Char('*'));
            if (m_statements.size() >= kMaxStatements)
                dropStatements();
            m_statements.insert(ownText(sql), st);
        } else if (!(*known)->busy) {
            st = *known;
        }
        if (st) {
            st->busy = true;
            *kept = true;
            // As in statement(): only named columns are kept.
            if (columns && !st->anyColumns)
                *columns = st->columns;
            // Free again for the next run once the cursor has reset it.
            bool* busy = &st->busy;
            return std::make_shared<detail::SqliteCursor>(m_sqlite, st->raw, false, std::move(st), busy);
        }
    }
    // Nested use of the same text, or a statement that changes the schema:
    // a statement of its own.
    sqlite3_stmt* raw = m_sqlite->prepare(sql, error);
    return raw ? std::make_shared<detail::SqliteCursor>(m_sqlite, raw, true) : nullptr;
}

bool Db::runSqlite(const QString& sql, const QVariantList& params, std::shared_ptr<detail::SqliteCursor>& cursor,
                   std::shared_ptr<std::shared_ptr<const ResultColumns>>* columns, QVariantList* bound)
{
    const QStringView verb = leadingWord(sql);
    const bool schema = changesSchema(verb);
    if (schema) {
        m_numericColumns.clear();
        forgetStatements();
        if (m_txDepth > 0)
            m_schemaChangedInTx = true;
    }
    QVariantList values = params;
    if (!values.isEmpty() && writesValues(verb) && !fitDeclaredScales(sql, values))
        return false;
    // Texts and numbers bind as they are: the list is copied only when a
    // value needs another form.
    for (qsizetype i = 0; i < values.size(); ++i) {
        switch (values.at(i).typeId()) {
        case QMetaType::QString:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
        case QMetaType::QByteArray:
            break;
        default:
            // Bytes already in UTF-8 are bound as they are (bindable()
            // gives them back unchanged here): the list is not copied.
            if (values.at(i).typeId() != qMetaTypeId<Utf8Text>())
                values[i] = bindable(values.at(i));
        }
    }
    if (bound)
        *bound = values;
    if (t_syncBatch && !m_inSyncBatch && m_txDepth == 0)
        joinSyncBatch();
    bool kept = false;
    QString error;
    cursor = sqliteCursor(sql, !schema, &kept, columns, &error);
    bool ok = cursor && cursor->start(values, &error);
    if (!ok && kept) {
        forgetStatement(sql);
        // As with the driver's statements: once more on a new one, outside a
        // transaction, where the failed run left nothing behind.
        if (m_txDepth == 0) {
            if (columns)
                columns->reset();
            error.clear();
            cursor = sqliteCursor(sql, false, &kept, nullptr, &error);
            ok = cursor && cursor->start(values, &error);
        }
    }
    if (!ok) {
        const std::optional<int> number = sqliteErrorNumber();
        cursor.reset();
        setError(error, number);
    }
    return ok;
}

bool Db::exec(const QString& sql, const QVariantList& params)
{
    if (!keepConnected())
        return false;
    if (m_sqlite) {
        std::shared_ptr<detail::SqliteCursor> c;
        const bool ok = runSqlite(sql, params, c, nullptr, nullptr);
        m_rowsAffected = ok ? c->changes() : 0;
        m_lastInsertId = ok && c->lastInsertId() != 0 ? QVariant(c->lastInsertId()) : QVariant();
        return ok;
    }
    if (t_syncBatch && !m_inSyncBatch && m_txDepth == 0)
        joinSyncBatch();
    if (m_pgDeferred)
        m_pgWritten = true;
    bool prepared = false;
    std::shared_ptr<QSqlQuery> q = params.isEmpty() ? std::make_shared<QSqlQuery>(m_db) : statement(sql, &prepared);
    bool ok = prepareAndRun(*q, sql, params, prepared);
    if (!ok && prepared && m_txDepth == 0) {
        // The kept statement may be stale (another connection changed the
        // table, the session was reopened): once more on a new one. Outside
        // a transaction the failed run left nothing behind.
        q = std::make_shared<QSqlQuery>(m_db);
        ok = prepareAndRun(*q, sql, params);
    }
    m_rowsAffected = ok ? q->numRowsAffected() : 0;
    m_lastInsertId = ok && engine() == Engine::SQLite ? q->lastInsertId() : QVariant();
    return ok;
}

Query Db::query(const QString& sql, const QVariantList& params)
{
    Query r;
    if (!keepConnected()) {
        r.m_error = m_lastError;
        return r;
    }
    if (m_sqlite) {
        r.m_owner = this;
        r.m_sql = sql;
        r.m_ok = runSqlite(sql, params, r.m_cursor, &r.m_columnCache, &r.m_bound);
        if (!r.m_ok)
            r.m_error = m_lastError;
        return r;
    }
    if (t_syncBatch && !m_inSyncBatch && m_txDepth == 0)
        joinSyncBatch();
    // A query may write (a function, a returning statement): it counts as one.
    if (m_pgDeferred)
        m_pgWritten = true;
    bool prepared = false;
    r.m_q = params.isEmpty() ? std::make_shared<QSqlQuery>(m_db) : statement(sql, &prepared, &r.m_columnCache);
    r.m_ok = prepareAndRun(*r.m_q, sql, params, prepared);
    if (!r.m_ok && prepared && m_txDepth == 0) { // as in exec()
        r.m_q = std::make_shared<QSqlQuery>(m_db);
        r.m_columnCache.reset();
        r.m_ok = prepareAndRun(*r.m_q, sql, params);
    }
    if (!r.m_ok)
        r.m_error = m_lastError;
    return r;
}

QVariant Db::scalar(const QString& sql, const QVariantList& params)
{
    Query q = query(sql, params);
    if (q.next())
        return q.value(0);
    return QVariant();
}

bool Db::execDdl(const QString& sqlServerDdl)
{
    static const QRegularExpression alterCol(QStringLiteral("^\\s*ALTER\\s+TABLE\\s+\\[?(\\w+)\\]?\\s+ALTER\\s+COLUMN\\s+(.*)$"),
                                             QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    if (engine() == Engine::SQLite) {
        if (auto m = alterCol.match(sqlServerDdl); m.hasMatch())
            return alterColumn(m.captured(1), m.captured(2));
    }
    const QString sql = m_dialect->translateDdl(sqlServerDdl);
    // SQLite takes one ADD per ALTER: the translation may yield several statements.
    for (const QString& stmt : sql.split(QStringLiteral(";\n"), Qt::SkipEmptyParts)) {
        if (!exec(stmt))
            return false;
    }
    return true;
}

bool Db::begin(bool forWrite)
{
    if (m_txDepth == 0 && t_syncBatch && !m_inSyncBatch)
        joinSyncBatch();
    if (m_txDepth == 0 && !keepConnected())
        return false;
    if (m_txDepth++ > 0)
        return true;
    m_txFailed = false;
    m_txFailure.clear();
    bool ok;
    if (engine() == Engine::SQLite) {
        QString error;
        ok = !forWrite || enterWriteGates(&error);
        ok = ok && sqliteControl(forWrite ? Control::BeginImmediate : Control::Begin, &error);
        if (!ok) {
            setError(error);
            m_writeGates.clear();
        }
        countTransaction(ok);
    } else {
        ok = m_db.transaction();
        if (!ok)
            setError(failureText(m_db.lastError().text()));
    }
    if (!ok)
        m_txDepth = 0;
    else
        ++m_txSerial;
    m_schemaChangedInTx = false;
    return ok;
}

bool Db::commit()
{
    if (m_txDepth == 0)
        return false;
    if (--m_txDepth > 0) {
        if (m_txFailed)
            setError(doomedMessage());
        return !m_txFailed;
    }
    if (m_txFailed) {
        m_txFailed = false;
        const QString message = doomedMessage();
        engineRollback();
        m_txFailure.clear();
        m_writeGates.clear();
        countTransaction(false);
        setError(message);
        return false;
    }
    bool ok;
    if (engine() == Engine::SQLite) {
        QString error;
        ok = sqliteControl(Control::Commit, &error);
        if (!ok) {
            setError(error);
            ++m_rollbacks;
            sqliteControl(Control::Rollback, &error);
        }
    } else {
        ok = m_db.commit();
        if (!ok)
            setError(failureText(m_db.lastError().text()));
        if (m_pgDeferred)
            m_pgWritten = true;
    }
    if (!ok)
        schemaRolledBack();
    m_schemaChangedInTx = false;
    m_writeGates.clear();
    countTransaction(false);
    if (m_leavingSyncBatch)
        restoreSyncSetting();
    return ok;
}

bool Db::rollback()
{
    if (m_txDepth == 0)
        return false;
    if (--m_txDepth > 0) {
        m_txFailed = true;
        return true;
    }
    m_txFailed = false;
    m_txFailure.clear();
    const bool ok = engineRollback();
    m_writeGates.clear();
    countTransaction(false);
    if (m_leavingSyncBatch)
        restoreSyncSetting();
    return ok;
}

namespace {

// Runs a pragma on SQLite's own interface; the rows' column `column` in
// *rows when given. False when the engine refused it.
bool sqlitePragma(sqlite3* h, const QByteArray& sql, QList<QByteArray>* rows = nullptr, int column = 0)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        if (rows)
            rows->append(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column))));
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

// `PRAGMA "schema".` with the name quoted.
QByteArray pragmaOf(const QByteArray& schema)
{
    return "PRAGMA \"" + QByteArray(schema).replace('"', "\"\"") + "\".";
}

} // namespace

void Db::joinSyncBatch()
{
    if (engine() == Engine::PostgreSQL) {
        if (m_txDepth > 0 || !m_db.isOpen())
            return;
        // The session's setting, back to the server's when the batch ends.
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("SET synchronous_commit TO off")))
            return;
        m_inSyncBatch = true;
        m_pgDeferred = true;
        m_pgWritten = false;
        t_syncBatch->m_members.append(this);
        return;
    }
    sqlite3* h = m_sqlite ? m_sqlite->connection() : nullptr;
    if (!h || m_txDepth > 0)
        return;
    m_inSyncBatch = true;
    t_syncBatch->m_members.append(this);
    QList<QByteArray> schemas;
    sqlitePragma(h, "PRAGMA database_list", &schemas, 1);
    for (const QByteArray& schema : std::as_const(schemas)) {
        if (schema == "temp")
            continue;
        // Names from the engine's own list, quoted.
        const QByteArray prefix = pragmaOf(schema);
        // A rollback journal could be left damaged by a power loss without
        // its waits: only a write-ahead log is deferred.
        QList<QByteArray> mode, setting;
        if (!sqlitePragma(h, prefix + "journal_mode", &mode) || mode.isEmpty() || mode.first().toLower() != "wal")
            continue;
        if (!sqlitePragma(h, prefix + "synchronous", &setting) || setting.isEmpty())
            continue;
        if (setting.first().toInt() < 2) // already as light as the batch would make it
            continue;
        if (sqlitePragma(h, prefix + "synchronous = NORMAL"))
            m_deferredSync.append({schema, setting.first()});
    }
    // Which logs the commits write to is heard from the engine: a commit
    // that writes nothing to a schema (a write transaction opens every
    // attached one) leaves nothing there to wait for.
    if (!m_deferredSync.isEmpty()) {
        QList<QByteArray> pages;
        m_walAutoCheckpoint = sqlitePragma(h, "PRAGMA wal_autocheckpoint", &pages) && !pages.isEmpty()
                                  ? pages.first().toInt()
                                  : 1000;
        sqlite3_wal_hook(h, &Db::walCommitted, this);
        m_walHooked = true;
    }
    // A pragma changes no table: the statements kept prepared stay valid.
}

int Db::walCommitted(void* self, sqlite3* h, const char* schema, int pages)
{
    auto* db = static_cast<Db*>(self);
    for (DeferredSchema& s : db->m_deferredSync)
        if (s.name == schema)
            s.written = true;
    // What the engine's own hook does once the log is that long; in a batch
    // the log grows longer first, since each checkpoint waits for the disk
    // twice (the log, then the database).
    constexpr int kBatchPages = 8192;
    if (db->m_walAutoCheckpoint > 0 && pages >= std::max(db->m_walAutoCheckpoint, kBatchPages))
        sqlite3_wal_checkpoint(h, schema);
    return SQLITE_OK;
}

bool Db::pgSyncCommits(QString* error)
{
    if (!m_pgDeferred || !m_pgWritten)
        return true;
    // Inside a transaction its own commit will wait, and with it every
    // earlier one; outside, one of its own that waits: the server waits for
    // its log at a commit only when the transaction wrote to the log, so it
    // writes an empty message there (which no one reads), and all that came
    // before reaches the disk with it.
    const bool dentro = m_txDepth > 0;
    const auto falla = [&](const QString& porque) {
        if (error)
            *error = QStringLiteral("No se pudo asegurar en el disco del servidor la base de datos: %1").arg(porque);
        return false;
    };
    // A session the server ended is opened again first, as for any
    // statement: what it committed is on the server, and reaches the disk
    // with this commit of the new one.
    if (!dentro && !keepConnected())
        return falla(m_lastError);
    QSqlQuery q(m_db);
    if (!q.exec(dentro ? QStringLiteral("SELECT set_config('synchronous_commit', 'on', true)")
                       : QStringLiteral("SELECT set_config('synchronous_commit', 'on', true), "
                                        "pg_logical_emit_message(true, 'nuv', '')"))) {
        const QString porque = failureText(q.lastError().text());
        if (dentro && !m_txFailed) {
            // PostgreSQL aborts the whole transaction on an error.
            m_txFailure = porque;
            m_txFailed = true;
        }
        return falla(porque);
    }
    if (!dentro)
        m_pgWritten = false;
    return true;
}

bool Db::syncCommits(QString* error)
{
    if (engine() == Engine::PostgreSQL)
        return pgSyncCommits(error);
    sqlite3* h = m_sqlite ? m_sqlite->connection() : nullptr;
    if (!h)
        return true;
    for (DeferredSchema& s : m_deferredSync) {
        // No commit wrote to it since its last sync: nothing to wait for.
        if (!s.written)
            continue;
        sqlite3_file* log = nullptr;
        // The write-ahead log of that schema; none open yet: nothing to sync.
        if (sqlite3_file_control(h, s.name.constData(), SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log ||
            !log->pMethods)
            continue;
        if (const int rc = log->pMethods->xSync(log, SQLITE_SYNC_NORMAL); rc != SQLITE_OK) {
            if (error)
                *error = QStringLiteral("No se pudo asegurar en el disco la base de datos %1: %2")
                             .arg(QString::fromUtf8(s.name), QString::fromUtf8(sqlite3_errstr(rc)));
            return false;
        }
        s.written = false;
    }
    return true;
}

void Db::leaveSyncBatch()
{
    m_leavingSyncBatch = true;
    if (m_txDepth == 0)
        restoreSyncSetting();
}

void Db::restoreSyncSetting()
{
    // Any commit of a transaction that outlived the batch goes to the disk too.
    syncCommits(nullptr);
    if (m_pgDeferred) {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("RESET synchronous_commit"));
        m_pgDeferred = false;
        m_pgWritten = false;
    }
    if (sqlite3* h = m_sqlite ? m_sqlite->connection() : nullptr) {
        for (const DeferredSchema& s : std::as_const(m_deferredSync))
            sqlitePragma(h, pragmaOf(s.name) + "synchronous = " + s.setting);
        // The engine's own checkpointing hook again.
        if (m_walHooked)
            sqlite3_wal_autocheckpoint(h, m_walAutoCheckpoint);
    }
    m_walHooked = false;
    m_deferredSync.clear();
    m_inSyncBatch = false;
    m_leavingSyncBatch = false;
}

SyncBatch::SyncBatch() : m_outer(t_syncBatch)
{
    if (!m_outer)
        t_syncBatch = this;
}

SyncBatch::~SyncBatch()
{
    if (!m_finished)
        finish();
}

bool SyncBatch::finish(QString* error)
{
    if (m_finished)
        return true;
    m_finished = true;
    if (t_syncBatch != this)
        return true;
    t_syncBatch = nullptr;
    QString first;
    const QList<Db*> members = std::exchange(m_members, {});
    for (Db* db : members) {
        QString e;
        if (!db->syncCommits(&e) && first.isEmpty())
            first = e;
        db->leaveSyncBatch();
    }
    if (!first.isEmpty() && error)
        *error = first;
    return first.isEmpty();
}

bool syncPoint(Db& db, QString* error)
{
    if (!db.m_inSyncBatch || (db.m_deferredSync.isEmpty() && !db.m_pgDeferred))
        return true;
    QString e;
    if (db.syncCommits(&e))
        return true;
    db.setError(e);
    if (error)
        *error = e;
    return false;
}

bool Db::enterWriteGates(QString* error)
{
    // A restore of another program may be writing over a file this
    // transaction would write: it waits for that (see SqliteWriteGate).
    constexpr int kWaitMs = 120 * 1000;
    m_writeGates.clear();
    sqlite3* h = m_sqlite ? m_sqlite->connection() : nullptr;
    if (!h)
        return true;
    for (const char* schema : {"main", static_cast<const char*>(nullptr)}) {
        QByteArray name = schema ? QByteArray(schema) : lower(m_central).toUtf8();
        const char* file = sqlite3_db_filename(h, name.constData());
        if (!file || !*file)
            continue; // in memory, or the central database not attached
        std::unique_ptr<SqliteWriteGate> gate = SqliteWriteGate::enter(QByteArray(file), kWaitMs, error);
        if (!gate)
            return false;
        m_writeGates.push_back(std::move(gate));
    }
    return true;
}

bool Db::engineRollback()
{
    ++m_rollbacks;
    bool ok;
    if (engine() == Engine::SQLite) {
        QString error;
        ok = sqliteControl(Control::Rollback, &error);
    } else {
        ok = m_db.rollback();
        m_afterTransaction.clear(); // freed now that the session takes statements again
    }
    schemaRolledBack();
    return ok;
}

bool Db::sqliteControl(Control which, QString* error)
{
    static const QString texts[] = {QStringLiteral("BEGIN"), QStringLiteral("BEGIN IMMEDIATE"), QStringLiteral("COMMIT"),
                                    QStringLiteral("ROLLBACK")};
    const QString& sql = texts[int(which)];
    if (!m_sqlite || !m_sqlite->connection()) {
        QSqlQuery q(m_db);
        const bool ok = q.exec(sql);
        if (!ok)
            *error = q.lastError().text();
        return ok;
    }
    sqlite3_stmt*& stmt = m_control[size_t(which)];
    if (!stmt)
        stmt = m_sqlite->prepare(sql, error);
    return stmt && detail::runOnce(m_sqlite->connection(), stmt, error);
}

void Db::schemaRolledBack()
{
    m_tablesSeenVersion = -1;
    // The tables are back in their shape before the transaction: what was
    // prepared or read since described another one. (Dropped after the
    // rollback, when the session can release them again.)
    if (m_schemaChangedInTx) {
        m_numericColumns.clear();
        forgetStatements();
    }
    m_schemaChangedInTx = false;
}

bool Db::tableExists(const QString& table) { return hasTable(table).value_or(false); }

std::optional<bool> Db::hasTable(const QString& table, Relations which)
{
    auto [schema, name] = splitQualified(table);
    const auto probe = [this](const QString& sql, const QVariantList& params) -> std::optional<bool> {
        Query q = query(sql, params);
        if (!q.ok())
            return std::nullopt;
        return q.next();
    };
    const bool viewsToo = which == Relations::TablesAndViews;
    if (engine() == Engine::SQLite) {
        const QString types = viewsToo ? QStringLiteral("('table','view')") : QStringLiteral("('table')");
        if (!schema.isEmpty() && !isIdentifier(schema))
            return false;
        // The main schema's answers are kept while the file's schema version
        // (which any connection's change moves) and this connection's epoch
        // (its own changes, their rollbacks) stay. They come from the
        // catalogue's rows themselves: the schema held in memory may not have
        // seen another connection's change yet. Once read inside the open
        // transaction, the version stands until it ends: the transaction
        // sees the file as it was when it began reading, and this
        // connection's own changes move the epoch.
        if (schema.isEmpty()) {
            const bool sameTransaction = m_txDepth > 0 && m_tablesSeenTx == m_txSerial && m_tablesSeenVersion >= 0
                && m_schemaEpoch == m_tablesSeenEpoch && m_sqlite && m_sqlite->connection()
                && !sqlite3_get_autocommit(m_sqlite->connection());
            if (!sameTransaction) {
                const QVariant version = scalar(QStringLiteral("PRAGMA main.schema_version"));
                if (!version.isValid())
                    return std::nullopt;
                if (version.toLongLong() != m_tablesSeenVersion || m_schemaEpoch != m_tablesSeenEpoch) {
                    m_tablesSeen.clear();
                    m_tablesSeenVersion = version.toLongLong();
                    m_tablesSeenEpoch = m_schemaEpoch;
                }
                m_tablesSeenTx = m_txDepth > 0 ? m_txSerial : 0;
            }
            const QString key = lower(name) + (viewsToo ? QString() : QStringLiteral("|table"));
            const auto seen = m_tablesSeen.constFind(key);
            if (seen != m_tablesSeen.cend())
                return *seen;
            const std::optional<bool> exists = probe(
                QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type IN %1 AND lower(name) = lower(?)").arg(types),
                {name});
            if (exists)
                m_tablesSeen.insert(key, *exists);
            return exists;
        }
        // Another schema: the engine's own list of its tables (3.37 on) looks
        // the name up in the schema held in memory instead of the catalogue's
        // pages; names match without regard to case either way.
        if (sqlite3_libversion_number() >= 3037000)
            return probe(QStringLiteral("SELECT 1 FROM pragma_table_list(?) WHERE schema = ? AND type IN %1").arg(types),
                         {name, lower(schema)});
        const QString master = lower(schema) + QStringLiteral(".sqlite_master");
        return probe(QStringLiteral("SELECT 1 FROM ") + master + QStringLiteral(" WHERE type IN %1 AND lower(name) = lower(?)").arg(types),
                     {name});
    }
    // What information_schema.tables says, read from the catalogue itself:
    // the view costs the server several times more to plan, and the schema
    // chain asks this for every table at every start.
    const QString sch = schema.isEmpty() ? lower(m_current) : lower(schema);
    const QString kinds = viewsToo ? QStringLiteral("('r', 'v', 'f', 'p')") : QStringLiteral("('r', 'p')");
    return probe(QStringLiteral(
                      "SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                      "WHERE n.nspname = ? AND c.relname = ? AND c.relkind IN %1 "
                      "AND NOT pg_catalog.pg_is_other_temp_schema(n.oid) "
                      "AND (pg_catalog.pg_has_role(c.relowner, 'USAGE') "
                      "OR pg_catalog.has_table_privilege(c.oid, 'SELECT, INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER') "
                      "OR pg_catalog.has_any_column_privilege(c.oid, 'SELECT, INSERT, UPDATE, REFERENCES'))")
                      .arg(kinds),
                  {sch, lower(name)});
}

QList<ColumnInfo> Db::columns(const QString& table)
{
    QList<ColumnInfo> out;
    auto [schema, name] = splitQualified(table);
    if (engine() == Engine::SQLite) {
        Query q = query(QStringLiteral("SELECT name, type, \"notnull\" FROM pragma_table_info(?, ?)"),
                        {name, schema.isEmpty() ? QStringLiteral("main") : lower(schema)});
        while (q.next())
            out << parseSqliteType(q.text(QStringLiteral("name")), q.text(QStringLiteral("type")), q.integer(QStringLiteral("notnull")) != 0);
        return out;
    }
    const QString sch = schema.isEmpty() ? lower(m_current) : lower(schema);
    // The columns of information_schema.columns, worked out from the catalogue
    // as the view works them out (a domain stands for its base type), at half
    // the server's cost.
    Query q = query(QStringLiteral(
                        "SELECT a.attname AS column_name, "
                        "CASE WHEN t.typtype = 'd' THEN "
                        "CASE WHEN bt.typelem <> 0 AND bt.typlen = -1 THEN 'ARRAY' "
                        "WHEN nbt.nspname = 'pg_catalog' THEN pg_catalog.format_type(t.typbasetype, NULL) ELSE 'USER-DEFINED' END "
                        "ELSE CASE WHEN t.typelem <> 0 AND t.typlen = -1 THEN 'ARRAY' "
                        "WHEN nt.nspname = 'pg_catalog' THEN pg_catalog.format_type(a.atttypid, NULL) ELSE 'USER-DEFINED' END "
                        "END AS data_type, "
                        "CASE WHEN x.tm = -1 THEN NULL WHEN x.ti IN (1042, 1043) THEN x.tm - 4 WHEN x.ti IN (1560, 1562) THEN x.tm "
                        "END AS character_maximum_length, "
                        "CASE x.ti WHEN 21 THEN 16 WHEN 23 THEN 32 WHEN 20 THEN 64 "
                        "WHEN 1700 THEN CASE WHEN x.tm = -1 THEN NULL ELSE ((x.tm - 4) >> 16) & 65535 END "
                        "WHEN 700 THEN 24 WHEN 701 THEN 53 END AS numeric_precision, "
                        "CASE WHEN x.ti IN (21, 23, 20) THEN 0 "
                        "WHEN x.ti = 1700 THEN CASE WHEN x.tm = -1 THEN NULL ELSE (x.tm - 4) & 65535 END END AS numeric_scale, "
                        "CASE WHEN a.attnotnull OR (t.typtype = 'd' AND t.typnotnull) THEN 'NO' ELSE 'YES' END AS is_nullable "
                        "FROM pg_catalog.pg_attribute a "
                        "JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
                        "JOIN pg_catalog.pg_namespace nc ON nc.oid = c.relnamespace "
                        "JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
                        "JOIN pg_catalog.pg_namespace nt ON nt.oid = t.typnamespace "
                        "LEFT JOIN (pg_catalog.pg_type bt JOIN pg_catalog.pg_namespace nbt ON nbt.oid = bt.typnamespace) "
                        "ON t.typtype = 'd' AND t.typbasetype = bt.oid "
                        "CROSS JOIN LATERAL (SELECT CASE WHEN t.typtype = 'd' THEN t.typbasetype ELSE a.atttypid END AS ti, "
                        "CASE WHEN t.typtype = 'd' THEN t.typtypmod ELSE a.atttypmod END AS tm) x "
                        "WHERE nc.nspname = ? AND c.relname = ? AND a.attnum > 0 AND NOT a.attisdropped "
                        "AND c.relkind IN ('r', 'v', 'f', 'p') AND NOT pg_catalog.pg_is_other_temp_schema(nc.oid) "
                        "AND (pg_catalog.pg_has_role(c.relowner, 'USAGE') "
                        "OR pg_catalog.has_column_privilege(c.oid, a.attnum, 'SELECT, INSERT, UPDATE, REFERENCES')) "
                        "ORDER BY a.attnum"),
                    {sch, lower(name)});
    while (q.next()) {
        ColumnInfo c;
        c.name = q.text(QStringLiteral("column_name"));
        c.declaredType = pgTypeName(q.text(QStringLiteral("data_type")));
        if (!q.isNull(QStringLiteral("character_maximum_length")))
            c.length = int(q.integer(QStringLiteral("character_maximum_length")));
        if (c.declaredType == QLatin1String("NUMERIC") && !q.isNull(QStringLiteral("numeric_precision"))) {
            c.precision = int(q.integer(QStringLiteral("numeric_precision")));
            c.scale = int(q.integer(QStringLiteral("numeric_scale")));
        }
        c.nullable = q.text(QStringLiteral("is_nullable")) == QLatin1String("YES");
        out << c;
    }
    return out;
}

std::optional<ColumnInfo> Db::columnInfo(const QString& table, const QString& column)
{
    for (const ColumnInfo& c : columns(table)) {
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return c;
    }
    return std::nullopt;
}

bool Db::indexExists(const QString& table, const QString& index)
{
    if (engine() == Engine::SQLite)
        return scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND lower(tbl_name) = lower(?) AND lower(name) = lower(?)"),
                      {table, index}).isValid();
    return scalar(QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = ? AND tablename = ? AND indexname = ?"),
                  {lower(m_current), lower(table), lower(index)}).isValid();
}

bool Db::addColumn(const QString& table, const QString& columnDefinition)
{
    if (!isIdentifier(table)) {
        setError(QStringLiteral("Invalid table name"));
        return false;
    }
    return execDdl(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD ") + columnDefinition);
}

bool Db::alterColumn(const QString& table, const QString& columnDefinition)
{
    if (!isIdentifier(table)) {
        setError(QStringLiteral("Invalid table name"));
        return false;
    }
    const QString def = columnDefinition.trimmed();
    const int sp = def.indexOf(QRegularExpression(QStringLiteral("\\s")));
    if (sp < 0) {
        setError(QStringLiteral("Invalid column definition"));
        return false;
    }
    const QString column = def.left(sp);
    QString type = def.mid(sp + 1).trimmed();
    static const QRegularExpression nullity(QStringLiteral("\\s+(NOT\\s+)?NULL\\s*$"), QRegularExpression::CaseInsensitiveOption);
    type.remove(nullity);
    if (engine() == Engine::SQLite)
        return rebuildSqliteTable(table, column, m_dialect->columnType(type));
    return execDdl(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ALTER COLUMN ") + def);
}

// SQLite cannot change a column's type in place: copy the rows into a new
// table of the wanted shape, inside one transaction, and restore the indexes.
bool Db::rebuildSqliteTable(const QString& table, const QString& column, const QString& newType)
{
    struct Col {
        QString name, type, dflt;
        bool notNull;
        int pk;
    };
    QList<Col> cols;
    {
        Query q = query(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)"), {table});
        while (q.next())
            cols.append({q.text(QStringLiteral("name")), q.text(QStringLiteral("type")), q.text(QStringLiteral("dflt_value")),
                         q.integer(QStringLiteral("notnull")) != 0, int(q.integer(QStringLiteral("pk")))});
    }
    bool found = false;
    for (Col& c : cols) {
        if (c.name.compare(column, Qt::CaseInsensitive) == 0) {
            if (c.type.compare(newType, Qt::CaseInsensitive) == 0)
                return true; // already of that type
            c.type = newType;
            found = true;
        }
    }
    if (!found) {
        setError(QStringLiteral("Column %1 not found in %2").arg(column, table));
        return false;
    }
    const QString createSql = scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)"), {table}).toString();
    const bool autoInc = createSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
    QStringList indexSql;
    {
        Query q = query(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND lower(tbl_name) = lower(?) AND sql IS NOT NULL"), {table});
        while (q.next())
            indexSql << q.text(QStringLiteral("sql"));
    }
    QStringList defs, names, pks;
    QList<Col> pkCols;
    for (const Col& c : cols) {
        if (c.pk > 0)
            pkCols << c;
    }
    std::sort(pkCols.begin(), pkCols.end(), [](const Col& a, const Col& b) { return a.pk < b.pk; });
    for (const Col& c : pkCols)
        pks << c.name;
    for (const Col& c : cols) {
        QString d = c.name + QLatin1Char(' ') + c.type;
        if (autoInc && pkCols.size() == 1 && c.pk == 1) {
            d = c.name + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
        } else {
            if (c.notNull)
                d += QStringLiteral(" NOT NULL");
            if (!c.dflt.isEmpty())
                d += QStringLiteral(" DEFAULT ") + c.dflt;
        }
        defs << d;
        names << c.name;
    }
    if (!pks.isEmpty() && !(autoInc && pkCols.size() == 1))
        defs << QStringLiteral("PRIMARY KEY (") + pks.join(QStringLiteral(", ")) + QLatin1Char(')');
    const QString tmp = table + QStringLiteral("_NUVREBUILD");
    Transaction tx(*this);
    if (!tx.ok())
        return false;
    if (!exec(QStringLiteral("CREATE TABLE ") + tmp + QStringLiteral(" (") + defs.join(QStringLiteral(", ")) + QLatin1Char(')'))
        || !exec(QStringLiteral("INSERT INTO ") + tmp + QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ")
                 + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + table)
        || !exec(QStringLiteral("DROP TABLE ") + table)
        || !exec(QStringLiteral("ALTER TABLE ") + tmp + QStringLiteral(" RENAME TO ") + table))
        return false;
    for (const QString& s : indexSql) {
        if (!exec(s))
            return false;
    }
    return tx.commit();
}

bool Db::execRows(const QString& sql, const QVariant* values, int columns, qint64 rows,
                  const std::function<void(qint64)>& progress, qint64* failedRow)
{
    qint64 failed = 0;
    QString error;
    bool ok = true;
    if (m_sqlite) {
        if (sqlite3_stmt* st = m_sqlite->prepare(sql, &error)) {
            ok = detail::runRows(m_sqlite->connection(), st, values, columns, rows, progress, &failed, &error);
            m_sqlite->release(st);
        } else {
            ok = false;
        }
    } else {
        auto st = std::make_shared<Statement>();
        st->q = QSqlQuery(m_db);
        QSqlQuery& q = st->q;
        ok = q.prepare(sql);
        markSession(*st);
        for (qint64 r = 0; ok && r < rows; ++r) {
            for (int c = 0; c < columns; ++c)
                q.bindValue(c, *values++);
            ok = q.exec();
            if (!ok)
                failed = r;
            else if (progress && (r + 1) % 4096 == 0)
                progress(r + 1);
        }
        if (!ok) {
            error = q.lastError().text();
            retire(st, false);
        }
    }
    if (!ok) {
        setError(error);
        if (failedRow)
            *failedRow = failed;
    }
    return ok;
}

void Db::setError(const QString& e, std::optional<int> number)
{
    m_lastError = e;
    m_lastErrorNumber = number;
}

std::optional<int> Db::sqliteErrorNumber() const
{
    sqlite3* h = m_sqlite ? m_sqlite->connection() : nullptr;
    const int n = h ? sqlite3_extended_errcode(h) : SQLITE_OK;
    return n == SQLITE_OK ? std::nullopt : std::optional<int>(n);
}

QString Db::doomedMessage() const
{
    return m_txFailure.isEmpty() ? kMsgTransaccionDeshecha : kMsgTransaccionDeshecha + QStringLiteral(" ") + m_txFailure;
}

QString insertStatement(const QString& table, const QStringList& columns)
{
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QStringLiteral(", ")),
             QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
}

} // namespace nuv::db
