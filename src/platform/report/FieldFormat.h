#pragma once
// Text of a field value under a VB-style output mask ("#,##0.00",
// "$#,##0.00", "yyyy-mm-ddThh:mm:ss"). An empty mask gives the plain text.

#include <QString>
#include <QVariant>

namespace nuv::report {

QString formatValue(const QVariant& value, const QString& mask);

} // namespace nuv::report
