/*
 * Holds the rows that feed a report and answers for single cells, with an invalid QVariant for an
 * absent one. Rows added one by one stay in a list until the limit is reached; then all of them
 * move to one temporary file, m_where notes where each lies, and value() reads them back through a
 * small cache. If the file cannot be written, the rows go back to the list. Copies share the file,
 * but each has its own offsets and its own cache.
 */
#include "platform/report/RowSource.h"

#include "platform/report/Packed.h"
#include "platform/text/Decimal.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QMutex>
#include <QTemporaryFile>
#include <QSqlQuery>
#include <QSqlField>
#include <vector>
#include <QSqlRecord>

namespace nuv::report {

// The scan stops at the first match, which is what makes the first of two equal names win.
// MemoryRowSource answers from its hashes instead.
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

// The new rows must follow the column order of the shape. Its row limit and file are not taken
// over, so these rows start in memory.
MemoryRowSource::MemoryRowSource(const MemoryRowSource& shape, QList<QVariantList> rows)
    : m_columns(shape.m_columns), m_rows(std::move(rows)), m_index(shape.m_index), m_exact(shape.m_exact)
{
}

// Shared by the copies of a source; QTemporaryFile removes the file when the last of them lets go.
// The lock guards the single file position, which reads and writes both move, and the end where
// the next row goes.
struct MemoryRowSource::RowFile {
    QTemporaryFile file{QDir::tempPath() + QStringLiteral("/nuv-filas-XXXXXX")};
    qint64 end = 0;
    QMutex lock;
};

// Has a lock of its own because value() is const yet changes this cache.
struct MemoryRowSource::Recent {
    QMutex lock;
    std::vector<std::pair<int, QVariantList>> rows; // most recent last
};

// Defined here, where RowFile and Recent are complete types, since a unique_ptr needs that to
// delete what it holds.
MemoryRowSource::MemoryRowSource() = default;
MemoryRowSource::~MemoryRowSource() = default;

// The cache starts empty, as neither its mutex nor the unique_ptr can be copied. Rows that either
// copy adds later go to the shared end of the file, but only the copy that added them lists them
// in its m_where.
MemoryRowSource::MemoryRowSource(const MemoryRowSource& o)
    : RowSource(), m_columns(o.m_columns), m_rows(o.m_rows), m_index(o.m_index), m_exact(o.m_exact), m_held(o.m_held), m_file(o.m_file),
      m_where(o.m_where), m_recent(o.m_file ? std::make_unique<Recent>() : nullptr)
{
}

MemoryRowSource& MemoryRowSource::operator=(const MemoryRowSource& o)
{
    if (this != &o) {
        m_columns = o.m_columns;
        m_rows = o.m_rows;
        m_index = o.m_index;
        m_exact = o.m_exact;
        m_held = o.m_held;
        m_file = o.m_file;
        m_where = o.m_where;
        m_recent = m_file ? std::make_unique<Recent>() : nullptr;
    }
    return *this;
}

namespace {

// How a value is written in a row file: the common kinds by a tag of their
// own, the rest as the data stream writes a variant.
enum Tag : quint8 { Nothing, Text, Int, LongLong, Double, Decimal, Other };

} // namespace

void MemoryRowSource::addRow(QVariantList row)
{
    // With a limit of 2, the third row finds two in the list, moves both to the file and is then
    // written after them. A limit of 0 uses the file from the first row.
    if (!m_file && m_held >= 0 && m_rows.size() >= m_held)
        startFile();
    if (m_file) {
        if (toFile(row))
            return;
        // The rows already in the file are read back first, so this one still lands after them.
        backToMemory();
    }
    m_rows.append(std::move(row));
}

void MemoryRowSource::startFile()
{
    // Tried once: a file that cannot be written leaves the rows in memory.
    m_held = -1;
    auto file = std::make_shared<RowFile>();
    if (!file->file.open())
        return;
    // Set before the loop because toFile() writes through m_file. The list is emptied only once
    // every row is written, so on failure dropping the file loses nothing.
    m_file = std::move(file);
    m_recent = std::make_unique<Recent>();
    for (const QVariantList& r : std::as_const(m_rows)) {
        if (!toFile(r)) {
            m_file.reset();
            m_where.clear();
            m_recent.reset();
            return;
        }
    }
    m_rows.clear();
    m_rows.squeeze();
}

void MemoryRowSource::backToMemory()
{
    QList<QVariantList> rows;
    rows.reserve(qsizetype(m_where.size()));
    // Every row is read before the file is let go and the offsets are cleared, as fromFile() needs
    // both.
    for (int r = 0; r < int(m_where.size()); ++r)
        rows.append(fromFile(r));
    m_rows = std::move(rows);
    m_file.reset();
    m_where.clear();
    m_recent.reset();
}

// A row is written as its number of values, then a tag for each value followed by its content;
// Nothing has no content. fromFile() must read the same tags and types in the same order.
bool MemoryRowSource::toFile(const QVariantList& row)
{
    QByteArray bytes;
    packed::Writer out(bytes);
    out.put(quint32(row.size()));
    for (const QVariant& v : row) {
        switch (v.typeId()) {
        case QMetaType::UnknownType: out.put(quint8(Nothing)); break;
        case QMetaType::QString:
            out.put(quint8(Text));
            out.put(v.toString());
            break;
        case QMetaType::Int:
            out.put(quint8(Int));
            out.put(qint32(v.toInt()));
            break;
        case QMetaType::LongLong:
            out.put(quint8(LongLong));
            out.put(qint64(v.toLongLong()));
            break;
        case QMetaType::Double:
            out.put(quint8(Double));
            out.put(v.toDouble());
            break;
        default:
            // The id of this type is given at run time, so it cannot be a case label. The number
            // travels as text.
            if (v.typeId() == qMetaTypeId<text::Decimal>()) {
                out.put(quint8(Decimal));
                out.put(v.value<text::Decimal>().toString());
            } else {
                QByteArray other;
                QDataStream s(&other, QIODevice::WriteOnly);
                // The version is fixed to the same one in fromFile(), so both sides agree on the
                // form of the variant.
                s.setVersion(QDataStream::Qt_6_0);
                s << v;
                out.put(quint8(Other));
                out.put(other);
            }
        }
    }
    QMutexLocker hold(&m_file->lock);
    const qint64 at = m_file->end;
    // Rows come one after another: a seek would empty the file's buffer.
    if ((m_file->file.pos() != at && !m_file->file.seek(at)) || m_file->file.write(bytes) != bytes.size())
        return false;
    // End and offset move only after the whole row is written. What a short write leaves behind is
    // not listed and the next row starts over it.
    m_file->end = at + bytes.size();
    m_where.emplace_back(at, qint32(bytes.size()));
    return true;
}

// The row must exist, which value() checks beforehand. The lock covers only the reading, and the
// bytes are decoded after it is released. A failed seek gives an empty row, whose cells all read
// as invalid.
QVariantList MemoryRowSource::fromFile(int row) const
{
    QByteArray bytes;
    {
        QMutexLocker hold(&m_file->lock);
        const auto [at, size] = m_where[std::size_t(row)];
        if (m_file->file.pos() != at && !m_file->file.seek(at))
            return {};
        bytes = m_file->file.read(size);
    }
    packed::Reader in(bytes);
    const quint32 n = in.get<quint32>();
    QVariantList out;
    // The cap limits only the memory reserved ahead, so a wrong count cannot ask for a huge block;
    // longer rows still grow as they are read.
    out.reserve(qsizetype(std::min<quint32>(n, 4096)));
    for (quint32 c = 0; c < n && in.ok(); ++c) {
        switch (in.get<quint8>()) {
        case Text: out << QVariant(in.string()); break;
        case Int: out << QVariant(int(in.get<qint32>())); break;
        case LongLong: out << QVariant(qlonglong(in.get<qint64>())); break;
        case Double: out << QVariant(in.get<double>()); break;
        case Decimal: out << text::Decimal::fromString(in.string()).toVariant(); break;
        case Other: {
            const QByteArray other = in.bytes();
            QDataStream s(other);
            s.setVersion(QDataStream::Qt_6_0);
            QVariant v;
            s >> v;
            out << v;
            break;
        }
        default: out << QVariant(); break;
        }
    }
    return out;
}

// With columns "Total" and "TOTAL", m_index maps "total" to 0 and m_exact holds only "Total". A
// look-up of "TOTAL" therefore misses m_exact, goes through lower case and also gets column 0.
void MemoryRowSource::buildIndex()
{
    m_index.clear();
    m_exact.clear();
    for (int c = 0; c < m_columns.size(); ++c) {
        const QString key = m_columns[c].toLower();
        if (!m_index.contains(key))
            m_index.insert(key, c);
        // A name spelt as its column is found without changing its case.
        if (m_index.value(key) == c)
            m_exact.insert(m_columns[c], c);
    }
}

// The first pass gathers the columns, the second places the values. Maps {b: 1} and {a: 2, B: 3}
// give columns b and a with rows (1, invalid) and (3, 2).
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

// "2.500" becomes "2.5", "2.000" becomes "2", and "200" stays because it has no point. Values that
// are not text come back untouched.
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
    // Nothing but zeros followed the point, so the point goes too.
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
        // Milliseconds are written only when there are some, so whole seconds keep the shorter
        // form.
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
        // The column's type decides, not the look of the value: "1.50" in a text column keeps its
        // zero.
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
    if (row < 0 || row >= rowCount())
        return {};
    if (!m_file)
        return m_rows[row].value(column);
    // Rows are laid out in order: the last few read are kept.
    QMutexLocker hold(&m_recent->lock);
    // The newest is searched first. With rows 0 to 3 kept, reading row 4 drops row 0. The file's
    // lock is taken inside this one and never the other way round, so the two cannot block each
    // other.
    auto& recent = m_recent->rows;
    for (auto it = recent.rbegin(); it != recent.rend(); ++it)
        if (it->first == row)
            return it->second.value(column);
    constexpr std::size_t Kept = 4;
    if (recent.size() >= Kept)
        recent.erase(recent.begin());
    recent.emplace_back(row, fromFile(row));
    return recent.back().second.value(column);
}

int MemoryRowSource::columnIndex(const QString& name) const
{
    // The name as spelt is tried first, which spares making a lower-case copy on most matching
    // look-ups.
    const auto exact = m_exact.constFind(name);
    if (exact != m_exact.constEnd())
        return *exact;
    return m_index.value(name.toLower(), -1);
}

} // namespace nuv::report
