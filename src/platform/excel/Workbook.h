#pragma once
#include "platform/excel/Cell.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nuv::excel {

class SheetBuilder;

// Bounds that keep a damaged or hostile workbook from exhausting memory.
struct Limits {
    qint64 maxPartBytes = 200LL * 1024 * 1024; // uncompressed bytes read from one part (.xlsx) or the file (.xls)
    int maxRows = 2'000'000;                   // rows kept from one sheet
    qint64 maxCells = 10'000'000;              // cell slots kept from one sheet, blanks between values included
    int maxSheets = 1'000;                     // sheets of one workbook
    qint64 maxStrings = 2'000'000;             // shared texts of one workbook
    qint64 maxTextBytes = 64LL * 1024 * 1024;  // UTF-8 bytes of the shared texts, and of the inline texts of one sheet
    int maxEntries = 100'000;                  // relationships, number formats or cell styles of one part
    int maxReadSeconds = 120;                  // reading an .xls, which runs in a separate process
};

struct Row {
    int number = 0; // 1-based row of the worksheet
    std::vector<Cell> cells;
};

enum class HeaderMatch {
    Trimmed,   // letter case and surrounding blanks ignored
    Untrimmed, // letter case ignored, blanks significant
};

// A worksheet read whole: its first non-empty row gives the column headers,
// every later non-empty row is a data row. Rows whose cells are all empty are
// left out.
class Sheet {
public:
    const QString& name() const { return m_name; }
    // Header texts as the cells show them (Cell::toText), untrimmed; one per
    // column, empty where the header cell is empty.
    const QStringList& headers() const { return m_headers; }
    int columnCount() const { return int(m_headers.size()); }
    int headerRowNumber() const { return m_headerRow; }

    int rowCount() const { return int(m_rows.size()); }
    const Row& row(int index) const { return m_rows[size_t(index)]; }
    const std::vector<Row>& rows() const { return m_rows; }
    // Null for a column past the end of the row.
    const Cell& cell(int row, int column) const;

    // Index of the first column whose header equals name, or -1.
    int column(const QString& name, HeaderMatch match = HeaderMatch::Trimmed) const;
    // As column(), with an error text when the column is missing.
    int requireColumn(const QString& name, QString* error, HeaderMatch match = HeaderMatch::Trimmed) const;

private:
    friend class SheetBuilder;
    QString m_name;
    QStringList m_headers;
    int m_headerRow = 0;
    std::vector<Row> m_rows;
};

enum class Format { Xls, Xlsx };

// What Workbook::readRows hands on: the header row's texts (as
// Sheet::headers(), one per column of that row), then each data row in
// order; the sink may move the row's cells out. Returning false from either
// stops the read there; that is no error.
struct RowSink {
    std::function<bool(const QStringList& headers)> headers;
    std::function<bool(Row& row)> row;
};

// A workbook opened for reading. The reader is chosen by the file's extension:
// .xls (Excel 97-2003) or .xlsx (Excel 2007 and later); any other is refused.
class Workbook {
public:
    static std::unique_ptr<Workbook> open(const QString& path, QString* error = nullptr,
                                          const Limits& limits = Limits());
    virtual ~Workbook();

    const QString& path() const { return m_path; }
    virtual Format format() const = 0;
    const QStringList& sheetNames() const { return m_sheetNames; }

    // The workbook's spelling of a sheet name, matched ignoring letter case;
    // a trailing '$' (the sheet addressed as a table) is accepted. Empty when
    // there is no such sheet.
    QString findSheet(const QString& name) const;
    bool hasSheet(const QString& name) const { return !findSheet(name).isEmpty(); }

    std::optional<Sheet> readSheet(const QString& name, QString* error = nullptr) const;
    // The same sheet row by row, nothing of it kept; the limits apply as to
    // readSheet. False with *error when it cannot be read (rows handed on
    // before the failure stay handed on).
    bool readRows(const QString& name, const RowSink& sink, QString* error = nullptr) const;
    // The header row alone, without reading the rest of the sheet.
    std::optional<QStringList> readHeaders(const QString& name, QString* error = nullptr) const;
    // The header row and at most rows - 1 data rows, without reading the rest.
    std::optional<Sheet> readTop(const QString& name, int rows, QString* error = nullptr) const;

protected:
    Workbook(const QString& path, const Limits& limits) : m_path(path), m_limits(limits) {}
    // Reads sheet number index into builder; false with *error on failure.
    virtual bool readInto(int index, SheetBuilder& builder, QString* error) const = 0;

    QString m_path;
    Limits m_limits;
    QStringList m_sheetNames;

private:
    std::optional<Sheet> read(const QString& name, int rowLimit, QString* error) const;
};

} // namespace nuv::excel
