#pragma once
#include "platform/excel/Cell.h"

#include <QString>

#include <vector>

namespace nuv::excel {

// Font and alignment of the cells of one row.
struct CellFormat {
    bool bold = false;
    double size = 0;        // points; 0: the default
    int color = -1;         // font colour 0xRRGGBB; -1: the default
    bool centerAcross = false; // horizontal alignment "centre across selection"
    bool operator==(const CellFormat&) const = default;
};

struct SheetData {
    QString name; // empty: Excel's default name
    std::vector<std::vector<Cell>> rows;
    // Format of each row's cells, by row index; rows past its end keep the
    // default look.
    std::vector<CellFormat> rowFormats;
};

struct WriteOptions {
    // Texts written inline in each cell instead of a shared-strings table
    // (less memory for very large exports).
    bool inlineStrings = false;
};

// Writes an .xlsx workbook: numbers, texts, booleans and dates (shown as
// "yyyy-mm-dd", or with the time when there is one); null cells stay empty.
// The file is written under a temporary name beside the target and renamed
// over it, so a failed write leaves an existing file untouched.
bool writeXlsx(const QString& path, const std::vector<SheetData>& sheets, QString* error = nullptr,
               const WriteOptions& options = WriteOptions());

} // namespace nuv::excel
