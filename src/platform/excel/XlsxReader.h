#pragma once
#include "platform/excel/Workbook.h"

namespace nuv::excel {

// Office Open XML workbook (.xlsx) on libzip + libxml2.
std::unique_ptr<Workbook> openXlsx(const QString& path, const Limits& limits, QString* error);

// True when an Excel number format shows its value as a date or time.
bool isDateFormatCode(const QString& code);

} // namespace nuv::excel
