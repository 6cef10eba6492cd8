#pragma once
#include "platform/excel/Workbook.h"

namespace nuv::excel {

// Excel 97-2003 workbook (.xls) on freexl.
std::unique_ptr<Workbook> openXls(const QString& path, const Limits& limits, QString* error);

} // namespace nuv::excel
