#include "platform/report/FieldFormat.h"

#include "platform/text/Format.h"

#include <QDateTime>

namespace nuv::report {

QString formatValue(const QVariant& value, const QString& mask)
{
    if (!mask.isEmpty())
        return nuv::text::Format(value, mask);
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return value.toString();
}

} // namespace nuv::report
