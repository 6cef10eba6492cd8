#pragma once

#include <QString>

namespace nuv::text {

// VB's Trim/LTrim/RTrim: only the space U+0020 is removed; tabs, line breaks
// and no-break spaces stay (QString::trimmed() would take them too).
QString vbTrim(const QString &s);
QString vbLTrim(const QString &s);
QString vbRTrim(const QString &s);

} // namespace nuv::text
