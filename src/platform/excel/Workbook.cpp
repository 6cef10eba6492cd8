/*
 * Opens Excel workbooks and gathers a worksheet's cells into rows while enforcing size limits.
 * Workbook::open picks a backend by file extension; each read resolves the sheet name and passes a
 * SheetBuilder to the backend's readInto. The builder holds one pending row and releases it only
 * when a cell of a later row arrives or finish() is called, so finish() must follow the last
 * add(). The first released row becomes the header; later ones are stored in the Sheet or handed
 * to a RowSink. When add() returns false, error() tells a failure from an ordinary early stop.
 */
#include "platform/excel/Workbook.h"

#include "platform/excel/SheetBuilder.h"
#include "platform/excel/XlsReader.h"
#include "platform/excel/XlsxReader.h"

#include <QFile>
#include <QFileInfo>

namespace nuv::excel {

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

const Cell& nullCell()
{
    // The static cell lives until the program ends, so Sheet::cell can return a reference to it
    // for positions that hold nothing.
    static const Cell cell;
    return cell;
}

} // namespace

QString tooLargeText(const QString& what, qint64 maxBytes)
{
    return QStringLiteral("%1 excede el tamaño máximo de lectura (%2 MB).")
        .arg(what)
        .arg(maxBytes / (1024 * 1024));
}

QString overLimitText(const QString& path, qint64 limit, const QString& what)
{
    return QStringLiteral("El libro \"%1\" tiene más de %2 %3.").arg(QFileInfo(path).fileName()).arg(limit).arg(what);
}

QString damagedText(const QString& path, Format expected, const QString& detail)
{
    // If the file cannot be opened, head stays empty, neither signature matches and the text
    // carries no hint about the other format.
    QByteArray head;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        head = file.read(8);
    const bool zipBody = head.startsWith("PK\x03\x04");
    const bool oleBody = head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    const QString name = QFileInfo(path).fileName();
    QString text = expected == Format::Xlsx
        ? QStringLiteral("El libro \"%1\" está dañado o no es un libro de Excel 2007 o posterior (.xlsx)").arg(name)
        : QStringLiteral("El libro \"%1\" está dañado o no es un libro de Excel 97-2003 (.xls)").arg(name);
    if (expected == Format::Xlsx && oleBody)
        text += QStringLiteral("; su contenido es de un libro .xls o está protegido con contraseña");
    else if (expected == Format::Xls && zipBody)
        text += QStringLiteral("; su contenido es de un libro .xlsx");
    if (!detail.isEmpty())
        text += QStringLiteral(": ") + detail;
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

// --- SheetBuilder -----------------------------------------------------------

SheetBuilder::SheetBuilder(const QString& sheetName, const Limits& limits, int rowLimit)
    : m_limits(limits), m_rowLimit(rowLimit)
{
    m_sheet.m_name = sheetName;
}

// Keeps only the sink's address, so the sink must outlive the builder. m_rowLimit stays 0, which
// leaves stopping early without an error to the sink.
SheetBuilder::SheetBuilder(const QString& sheetName, const Limits& limits, const RowSink& sink)
    : m_limits(limits), m_sink(&sink)
{
    m_sheet.m_name = sheetName;
}

bool SheetBuilder::fail(const QString& text)
{
    m_error = text;
    return false;
}

bool SheetBuilder::add(int row, int column, Cell cell)
{
    // Tested before anything else, so an empty cell neither starts a row nor counts toward a
    // limit, whatever its reference.
    if (cell.isEmpty())
        return true;
    if (row < 1 || column < 1)
        return fail(QStringLiteral("La hoja \"%1\" tiene una referencia de celda no válida.").arg(m_sheet.m_name));
    if (row < m_lastRow)
        return fail(QStringLiteral("La hoja \"%1\" tiene sus filas desordenadas (fila %2 después de la %3).")
                        .arg(m_sheet.m_name)
                        .arg(row)
                        .arg(m_lastRow));
    if (row > m_lastRow) {
        // Both count tests run before flush(), so the row already read stays pending for finish().
        // With m_rowLimit 1, the header is pending when the next row's first cell arrives; add()
        // returns false and finish() still delivers the header. The wanted count comes first so
        // that reaching it is not an error when maxRows is the same number.
        if (m_rowLimit > 0 && m_rowCount >= m_rowLimit)
            return false;
        if (m_rowCount >= m_limits.maxRows)
            return fail(QStringLiteral("La hoja \"%1\" tiene más de %2 filas.").arg(m_sheet.m_name).arg(m_limits.maxRows));
        flush();
        // flush() has cleared m_hasPending and the new cell is dropped, so finish() hands nothing
        // more to a sink that asked to stop.
        if (m_stopped)
            return false;
        m_pending.number = row;
        m_pending.width = 0;
        m_hasPending = true;
        m_lastRow = row;
        ++m_rowCount;
    }
    PendingRow& pending = m_pending;
    if (column > pending.width) {
        // Only growth in width is charged: cells in columns 2, 5 and 3 add 2, 3 and 0 slots, 5 in
        // all. The limit is tested before the resize, so a far-off column is refused before room
        // for it is allocated.
        m_cells += qint64(column) - qint64(pending.width);
        if (m_cells > m_limits.maxCells)
            return fail(QStringLiteral("La hoja \"%1\" tiene más de %2 celdas.").arg(m_sheet.m_name).arg(m_limits.maxCells));
        pending.width = column;
        if (pending.cells.size() < size_t(column))
            pending.cells.resize(size_t(column));
    }
    // Every reference counts, so a row repeating one cell ends at the limit;
    // it takes no room beyond its slot.
    if (++m_values > m_limits.maxCells)
        return fail(QStringLiteral("La hoja \"%1\" tiene más de %2 celdas.").arg(m_sheet.m_name).arg(m_limits.maxCells));
    pending.cells[size_t(column - 1)] = std::move(cell);
    return true;
}

void SheetBuilder::flush()
{
    if (!m_hasPending)
        return;
    m_hasPending = false;
    const size_t width = size_t(m_pending.width);
    m_width = std::max(m_width, m_pending.width);
    if (m_sink && m_header) {
        // A data row handed on: the pending cells themselves, whose room
        // comes back for the next row unless the sink takes them.
        Row row{m_pending.number, std::move(m_pending.cells)};
        // The buffer can be wider than this row: after a header of 5 columns it still has 5 slots,
        // and a first data row ending at column 2 must be cut to 2.
        row.cells.resize(width);
        m_stopped = m_sink->row && !m_sink->row(row);
        m_pending.cells = std::move(row.cells);
        // Clearing drops leftover values but keeps the capacity, so the resize in add() makes
        // blank slots for the next row.
        m_pending.cells.clear();
        return;
    }
    Row row{m_pending.number, {}};
    row.cells.reserve(width);
    // Swapping in a null cell blanks the buffer's slots; otherwise columns skipped by the next row
    // would show this row's values.
    for (size_t c = 0; c < width; ++c)
        row.cells.push_back(std::exchange(m_pending.cells[c], Cell()));
    if (m_sink) {
        if (!m_header) {
            m_header = std::move(row);
            QStringList headers;
            headers.reserve(qsizetype(m_header->cells.size()));
            for (const Cell& c : m_header->cells)
                headers.append(c.toText());
            m_stopped = m_sink->headers && !m_sink->headers(headers);
        } else {
            m_stopped = m_sink->row && !m_sink->row(row);
        }
        return;
    }
    if (!m_header)
        m_header = std::move(row);
    else
        m_sheet.m_rows.push_back(std::move(row));
}

Sheet SheetBuilder::finish()
{
    flush();
    Sheet sheet = std::move(m_sheet);
    // A sheet without any non-empty cell still comes back with its name, no headers and header row
    // 0.
    if (!m_header)
        return sheet;
    sheet.m_headerRow = m_header->number;
    sheet.m_headers.reserve(m_width);
    // Headers are padded to the widest row: a header of 2 cells above a data row of 4 gives 4
    // headers, the last two empty.
    for (size_t c = 0; c < size_t(m_width); ++c)
        sheet.m_headers.append(c < m_header->cells.size() ? m_header->cells[c].toText() : QString());
    m_header.reset();
    return sheet;
}

// --- Sheet ------------------------------------------------------------------

const Cell& Sheet::cell(int row, int column) const
{
    // row indexes the data rows from 0, so 0 is the first row after the header, not a worksheet
    // row number.
    if (row < 0 || row >= rowCount() || column < 0)
        return nullCell();
    const std::vector<Cell>& cells = m_rows[size_t(row)].cells;
    return size_t(column) < cells.size() ? cells[size_t(column)] : nullCell();
}

int Sheet::column(const QString& name, HeaderMatch match) const
{
    const QString wanted = match == HeaderMatch::Trimmed ? name.trimmed() : name;
    // An empty name would otherwise match the first column with a blank header, including those
    // finish() pads in.
    if (wanted.isEmpty())
        return -1;
    for (int c = 0; c < m_headers.size(); ++c) {
        const QString header = match == HeaderMatch::Trimmed ? m_headers[c].trimmed() : m_headers[c];
        if (header.compare(wanted, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

int Sheet::requireColumn(const QString& name, QString* error, HeaderMatch match) const
{
    const int c = column(name, match);
    if (c < 0)
        setError(error, QStringLiteral("La hoja \"%1\" no tiene la columna \"%2\".").arg(m_name, name));
    return c;
}

// --- Workbook ---------------------------------------------------------------

Workbook::~Workbook() = default;

std::unique_ptr<Workbook> Workbook::open(const QString& path, QString* error, const Limits& limits)
{
    const QFileInfo info(path);
    // Directories are tested first because exists() is also true for them.
    if (info.isDir()) {
        setError(error, QStringLiteral("\"%1\" es una carpeta, no un libro de Excel.").arg(path));
        return nullptr;
    }
    if (!info.exists()) {
        setError(error, QStringLiteral("No existe el archivo \"%1\".").arg(path));
        return nullptr;
    }
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("xlsx"))
        return openXlsx(path, limits, error);
    if (suffix == QLatin1String("xls"))
        return openXls(path, limits, error);
    setError(error, QStringLiteral("El archivo \"%1\" no es un libro de Excel (.xls o .xlsx).").arg(info.fileName()));
    return nullptr;
}

QString Workbook::findSheet(const QString& name) const
{
    // The full name is tried before the one without '$', so a sheet really called "Ventas$" wins
    // over "Ventas".
    for (const QString& candidate : {name, name.endsWith(QLatin1Char('$')) ? name.chopped(1) : QString()}) {
        if (candidate.isEmpty())
            continue;
        for (const QString& sheet : m_sheetNames)
            if (sheet.compare(candidate, Qt::CaseInsensitive) == 0)
                return sheet;
    }
    return {};
}

std::optional<Sheet> Workbook::read(const QString& name, int rowLimit, QString* error) const
{
    const QString found = findSheet(name);
    if (found.isEmpty()) {
        setError(error, QStringLiteral("El libro no tiene la hoja \"%1\".").arg(name));
        return std::nullopt;
    }
    SheetBuilder builder(found, m_limits, rowLimit);
    QString failure;
    // indexOf() compares exactly, which works because findSheet() returns the list's own spelling
    // rather than the caller's.
    if (!readInto(int(m_sheetNames.indexOf(found)), builder, &failure)) {
        setError(error, failure);
        return std::nullopt;
    }
    return builder.finish();
}

std::optional<Sheet> Workbook::readSheet(const QString& name, QString* error) const
{
    return read(name, 0, error);
}

bool Workbook::readRows(const QString& name, const RowSink& sink, QString* error) const
{
    const QString found = findSheet(name);
    if (found.isEmpty()) {
        setError(error, QStringLiteral("El libro no tiene la hoja \"%1\".").arg(name));
        return false;
    }
    SheetBuilder builder(found, m_limits, sink);
    QString failure;
    // On failure finish() is skipped, so the row still pending is not handed on.
    if (!readInto(int(m_sheetNames.indexOf(found)), builder, &failure)) {
        setError(error, failure);
        return false;
    }
    builder.finish(); // the last row
    return true;
}

std::optional<QStringList> Workbook::readHeaders(const QString& name, QString* error) const
{
    // An empty sheet gives an empty list; nullopt means the read itself failed.
    std::optional<Sheet> sheet = read(name, 1, error);
    if (!sheet)
        return std::nullopt;
    return sheet->headers();
}

std::optional<Sheet> Workbook::readTop(const QString& name, int rows, QString* error) const
{
    // The builder takes 0 or less as no row limit, so the count is raised to at least 1: asking
    // for 0 rows gives the header alone.
    return read(name, std::max(rows, 1), error);
}

} // namespace nuv::excel
