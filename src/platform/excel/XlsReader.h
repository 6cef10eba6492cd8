#pragma once
#include "platform/excel/Workbook.h"

namespace nuv::excel {

// Excel 97-2003 workbook (.xls). freexl runs in a separate process
// (nuvxlsreader) whose crash, hang or malformed output is a damaged workbook;
// the cells come back over a pipe within the limits.
std::unique_ptr<Workbook> openXls(const QString& path, const Limits& limits, QString* error);

// The reader program; by default nuvxlsreader beside the running executable.
// Empty restores the default.
void setXlsReaderProgram(const QString& program);
QString xlsReaderProgram();

} // namespace nuv::excel
