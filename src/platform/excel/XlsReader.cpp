#include "platform/excel/XlsReader.h"

#include "platform/excel/SheetBuilder.h"
#include "platform/excel/XlsStream.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <freexl.h>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <csignal>
#include <cstring>

namespace nuv::excel {

namespace xs = xlsstream;

namespace {

constexpr quint32 maxXlsRow = 1048576;

QString& programOverride()
{
    static QString program;
    return program;
}

QString freexlErrorText(int code)
{
    switch (code) {
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("memoria insuficiente");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
        return QStringLiteral("no es un archivo de Office 97-2003");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("no contiene un libro de Excel");
    case FREEXL_BIFF_INVALID_BOF:
    case FREEXL_BIFF_INVALID_SST:
        return QStringLiteral("su estructura interna no es válida");
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER:
        return QStringLiteral("contiene texto en una codificación no soportada");
    default:
        return QStringLiteral("error %1 de lectura").arg(code);
    }
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS" as freexl gives them.
Cell dateCell(quint8 kind, const QString& value)
{
    QDateTime dt;
    if (kind == xs::KindDate)
        dt = QDateTime(QDate::fromString(value, QStringLiteral("yyyy-MM-dd")), QTime(0, 0), Qt::UTC);
    else if (kind == xs::KindDateTime)
        dt = QDateTime(QDate::fromString(value.left(10), QStringLiteral("yyyy-MM-dd")),
                       QTime::fromString(value.mid(11), QStringLiteral("HH:mm:ss")), Qt::UTC);
    else
        dt = QDateTime(QDate(1899, 12, 30), QTime::fromString(value, QStringLiteral("HH:mm:ss")), Qt::UTC);
    return dt.isValid() ? Cell(dt) : Cell(value);
}

// Bounds-checked little-endian reads over the reader's output.
class StreamCursor {
public:
    StreamCursor(const QByteArray& bytes, qsizetype pos) : m_data(bytes.constData()), m_size(bytes.size()), m_pos(pos) {}
    qsizetype pos() const { return m_pos; }
    bool atEnd() const { return m_pos >= m_size; }
    bool u8(quint8* v) { return take(1) && (*v = quint8(m_data[m_pos - 1]), true); }
    bool u16(quint16* v)
    {
        if (!take(2))
            return false;
        const auto* p = reinterpret_cast<const uchar*>(m_data + m_pos - 2);
        *v = quint16(p[0] | p[1] << 8);
        return true;
    }
    bool u32(quint32* v)
    {
        if (!take(4))
            return false;
        const auto* p = reinterpret_cast<const uchar*>(m_data + m_pos - 4);
        *v = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
        return true;
    }
    bool f64(double* v)
    {
        if (!take(8))
            return false;
        std::memcpy(v, m_data + m_pos - 8, 8);
        return true;
    }
    bool bytes(quint32 n, const char** p)
    {
        if (!take(n))
            return false;
        *p = m_data + m_pos - qsizetype(n);
        return true;
    }
    // A u32-prefixed text.
    bool text32(const char** p, quint32* n) { return u32(n) && bytes(*n, p); }

private:
    bool take(quint64 n)
    {
        if (quint64(m_size - m_pos) < n)
            return false;
        m_pos += qsizetype(n);
        return true;
    }
    const char* m_data;
    qsizetype m_size;
    qsizetype m_pos;
};

struct CellRecord {
    quint32 row = 0;
    quint16 column = 0;
    quint8 kind = 0;
    double number = 0;
    quint32 shared = 0;
    const char* text = nullptr;
    quint32 textSize = 0;
};

// The body of a cell record, after its tag.
bool readCell(StreamCursor& in, CellRecord* cell)
{
    if (!in.u32(&cell->row) || !in.u16(&cell->column) || !in.u8(&cell->kind) || cell->row >= maxXlsRow)
        return false;
    quint32 v = 0;
    quint8 n = 0;
    switch (cell->kind) {
    case xs::KindInt:
        if (!in.u32(&v))
            return false;
        cell->number = double(qint32(v));
        return true;
    case xs::KindDouble:
        return in.f64(&cell->number);
    case xs::KindShared:
        return in.u32(&cell->shared);
    case xs::KindText:
        return in.text32(&cell->text, &cell->textSize);
    case xs::KindDate:
    case xs::KindDateTime:
    case xs::KindTime:
        cell->textSize = 0;
        return in.u8(&n) && in.bytes(n, &cell->text) && (cell->textSize = n, true);
    default:
        return false;
    }
}

// Sets resource limits in the reader process, between fork and exec; only
// async-signal-safe calls here.
struct ChildLimits {
    rlim_t cpuSeconds;
    rlim_t addressSpace;
    void operator()() const
    {
        const rlimit cpu{cpuSeconds, cpuSeconds + 1};
        const rlimit memory{addressSpace, addressSpace};
        const rlimit none{0, 0};
        setrlimit(RLIMIT_CPU, &cpu);
        setrlimit(RLIMIT_AS, &memory);
        setrlimit(RLIMIT_CORE, &none);  // a crash on a damaged file leaves no core behind
        setrlimit(RLIMIT_FSIZE, &none); // the reader writes to its pipe only
        prctl(PR_SET_PDEATHSIG, SIGKILL);
    }
};

class XlsWorkbook final : public Workbook {
public:
    XlsWorkbook(const QString& path, const Limits& limits) : Workbook(path, limits) {}
    Format format() const override { return Format::Xls; }

    bool load(QString* error)
    {
        const QFileInfo info(m_path);
        // freexl holds the whole file in memory: bound it first.
        if (info.size() > m_limits.maxPartBytes) {
            *error = tooLargeText(QStringLiteral("El libro \"%1\"").arg(info.fileName()), m_limits.maxPartBytes);
            return false;
        }
        return runReader(info.absoluteFilePath(), error) && parse(error);
    }

protected:
    bool readInto(int index, SheetBuilder& builder, QString* error) const override
    {
        const SheetSpan& span = m_spans[size_t(index)];
        if (span.error != 0) {
            *error = damagedText(m_path, Format::Xls, freexlErrorText(span.error));
            return false;
        }
        // The stream was checked whole by parse(); records are well formed here.
        StreamCursor in(m_stream, span.begin);
        while (in.pos() < span.end) {
            quint8 tag = 0;
            in.u8(&tag);
            if (tag == xs::TagString) {
                const char* p = nullptr;
                quint32 n = 0;
                in.text32(&p, &n);
                continue;
            }
            CellRecord record;
            readCell(in, &record);
            Cell cell;
            switch (record.kind) {
            case xs::KindInt:
            case xs::KindDouble:
                cell = Cell(record.number);
                break;
            case xs::KindShared:
                cell = Cell(m_strings[record.shared]);
                break;
            case xs::KindText:
                cell = Cell(QString::fromUtf8(record.text, qsizetype(record.textSize)));
                break;
            default:
                cell = dateCell(record.kind, QString::fromLatin1(record.text, qsizetype(record.textSize)));
                break;
            }
            if (!builder.add(int(record.row) + 1, int(record.column) + 1, std::move(cell))) {
                *error = builder.error();
                return builder.error().isEmpty();
            }
        }
        return true;
    }

private:
    struct SheetSpan {
        qsizetype begin = 0; // first record after the sheet's own
        qsizetype end = 0;   // past its last cell record
        int error = 0;       // freexl code when the sheet could not be read
    };

    // Runs the reader on the file and keeps its output, within the limits.
    bool runReader(const QString& file, QString* error)
    {
        const QString program = xlsReaderProgram();
        QProcess process;
        process.setProgram(program);
        process.setArguments({file});
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.setChildProcessModifier(
            ChildLimits{rlim_t(std::max(1, m_limits.maxReadSeconds)),
                        rlim_t(1024LL * 1024 * 1024 + 4 * std::max<qint64>(m_limits.maxPartBytes, 0))});
        process.start(QIODevice::ReadOnly);
        if (!process.waitForStarted()) {
            *error = QStringLiteral("No se pudo iniciar el lector de libros de Excel 97-2003 (%1): %2.")
                         .arg(QDir::toNativeSeparators(program), process.errorString());
            return false;
        }
        const QDeadlineTimer deadline(qint64(std::max(1, m_limits.maxReadSeconds)) * 1000);
        const auto stop = [&process] {
            process.kill();
            process.waitForFinished();
        };
        for (;;) {
            m_stream += process.readAllStandardOutput();
            if (m_stream.size() > m_limits.maxPartBytes) {
                stop();
                *error = tooLargeText(QStringLiteral("El contenido del libro \"%1\"").arg(QFileInfo(m_path).fileName()),
                                      m_limits.maxPartBytes);
                return false;
            }
            if (process.state() == QProcess::NotRunning)
                break;
            if (deadline.hasExpired()) {
                stop();
                *error = damagedText(m_path, Format::Xls,
                                     QStringLiteral("su lectura excedió el tiempo máximo (%1 s)").arg(m_limits.maxReadSeconds));
                return false;
            }
            process.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
        }
        m_stream += process.readAllStandardOutput(); // what it wrote just before it ended
        if (m_stream.size() > m_limits.maxPartBytes) {
            *error = tooLargeText(QStringLiteral("El contenido del libro \"%1\"").arg(QFileInfo(m_path).fileName()),
                                  m_limits.maxPartBytes);
            return false;
        }
        m_stream.squeeze();
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            *error = damagedText(m_path, Format::Xls, QStringLiteral("su estructura interna no es válida"));
            return false;
        }
        return true;
    }

    // Checks the whole stream and indexes its sheets and texts.
    bool parse(QString* error)
    {
        const QString name = QFileInfo(m_path).fileName();
        const auto malformed = [&] {
            *error = damagedText(m_path, Format::Xls, QStringLiteral("su estructura interna no es válida"));
            return false;
        };
        if (!m_stream.startsWith(QByteArray::fromRawData(xs::magic, xs::magicSize)))
            return malformed();
        StreamCursor in(m_stream, xs::magicSize);
        qint64 textBytes = 0;
        for (;;) {
            quint8 tag = 0;
            if (!in.u8(&tag))
                return malformed(); // cut short
            if (tag == xs::TagEnd)
                return in.atEnd() ? true : malformed();
            const char* p = nullptr;
            quint32 n = 0;
            switch (tag) {
            case xs::TagSheet:
                if (!in.text32(&p, &n))
                    return malformed();
                if (m_spans.size() >= size_t(std::max(0, m_limits.maxSheets))) {
                    *error = overLimitText(m_path, m_limits.maxSheets, QStringLiteral("hojas"));
                    return false;
                }
                m_sheetNames << QString::fromUtf8(p, qsizetype(n));
                m_spans.push_back({in.pos(), in.pos(), 0});
                break;
            case xs::TagString:
                if (!in.text32(&p, &n))
                    return malformed();
                if (qint64(m_strings.size()) >= m_limits.maxStrings) {
                    *error = overLimitText(m_path, m_limits.maxStrings, QStringLiteral("textos compartidos"));
                    return false;
                }
                textBytes += n;
                if (textBytes > m_limits.maxTextBytes) {
                    *error = tooLargeText(QStringLiteral("El texto del libro \"%1\"").arg(name), m_limits.maxTextBytes);
                    return false;
                }
                m_strings.push_back(QString::fromUtf8(p, qsizetype(n)));
                break;
            case xs::TagCell: {
                CellRecord cell;
                if (m_spans.empty() || !readCell(in, &cell)
                    || (cell.kind == xs::KindShared && cell.shared >= m_strings.size()))
                    return malformed();
                m_spans.back().end = in.pos();
                break;
            }
            case xs::TagError:
                if (!in.u32(&n) || qint32(n) == FREEXL_OK)
                    return malformed();
                if (m_spans.empty()) {
                    *error = damagedText(m_path, Format::Xls, freexlErrorText(qint32(n)));
                    return false;
                }
                if (m_spans.back().error == 0)
                    m_spans.back().error = qint32(n);
                break;
            case xs::TagLocked:
                *error = QStringLiteral("El libro \"%1\" está protegido con contraseña.").arg(name);
                return false;
            default:
                return malformed();
            }
        }
    }

    QByteArray m_stream;
    std::vector<QString> m_strings;
    std::vector<SheetSpan> m_spans;
};

} // namespace

void setXlsReaderProgram(const QString& program)
{
    programOverride() = program;
}

QString xlsReaderProgram()
{
    if (!programOverride().isEmpty())
        return programOverride();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("nuvxlsreader"));
}

std::unique_ptr<Workbook> openXls(const QString& path, const Limits& limits, QString* error)
{
    return openBackend<XlsWorkbook>(path, limits, error);
}

} // namespace nuv::excel
