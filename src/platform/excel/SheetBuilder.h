#pragma once
#include "platform/excel/Workbook.h"

#include <optional>

namespace nuv::excel {

// Collects the cells a backend reads, in row order, into a Sheet while
// enforcing the limits. Internal to the readers.
class SheetBuilder {
public:
    // rowLimit: the rows wanted, header included (0: every row).
    SheetBuilder(const QString& sheetName, const Limits& limits, int rowLimit);
    // Rows handed on as they end instead of kept (Workbook::readRows).
    SheetBuilder(const QString& sheetName, const Limits& limits, const RowSink& sink);

    // Rows must come in increasing order; cells of a row in any order.
    // row and column are 1-based; empty cells are dropped. False when the
    // reader should stop: with error() set when a limit is hit or the order is
    // broken, with error() empty when only the first rows were wanted and
    // they are complete.
    bool add(int row, int column, Cell cell);
    const QString& error() const { return m_error; }

    Sheet finish();

private:
    bool fail(const QString& text);
    // The row being read becomes a Row of the sheet (the first: the header).
    void flush();

    Sheet m_sheet;
    Limits m_limits;
    int m_rowLimit = 0;
    const RowSink* m_sink = nullptr;
    bool m_stopped = false; // the sink asked for no more rows
    // The row being read, one slot per column up to its widest cell: a
    // repeated reference to a cell replaces the value read before.
    struct PendingRow {
        int number = 0;
        int width = 0;
        std::vector<Cell> cells; // index: column - 1; room kept between rows
    };

    int m_lastRow = 0;
    int m_rowCount = 0;
    qint64 m_cells = 0;  // slots, blanks between values included
    qint64 m_values = 0; // cells kept
    int m_width = 0;     // widest row
    PendingRow m_pending;
    bool m_hasPending = false;
    std::optional<Row> m_header;
    QString m_error;
};

// Texts shared by the readers.
QString tooLargeText(const QString& what, qint64 maxBytes);
// "El libro ... está dañado o no es ..." with a hint when the file's body is
// of the other format (a renamed file, or an encrypted .xlsx).
// "El libro ... tiene más de <limit> <what>."
QString overLimitText(const QString& path, qint64 limit, const QString& what);
QString damagedText(const QString& path, Format expected, const QString& detail);

// Constructs backend W and loads it; null with *error when loading fails.
template <class W>
std::unique_ptr<Workbook> openBackend(const QString& path, const Limits& limits, QString* error)
{
    auto workbook = std::make_unique<W>(path, limits);
    QString failure;
    if (!workbook->load(&failure)) {
        if (error)
            *error = failure;
        return nullptr;
    }
    return workbook;
}

} // namespace nuv::excel
