#pragma once
// How the layout hooks read a value of the current row: NULL (or a value
// that is no number) is missing, and a step of a line that fails leaves the
// line printed with what the other steps set.

#include "platform/db/Db.h"
#include "platform/report/RowSource.h"
#include "platform/text/Decimal.h"

#include <QString>
#include <QVariant>
#include <exception>
#include <limits>
#include <optional>

namespace nuv::printing::valores {

inline QString texto(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// A column of a row the hook read itself, as a number held as a number
// prints it, whatever database holds it ("3.00" and 3 both "3").
inline QVariant leido(const db::Query& q, const QString& columna)
{
    const QVariant v = q.value(columna);
    const auto c = q.columns();
    return report::engineNeutral(v, q.decimalAsText(c ? c->indexOf(columna) : -1));
}
inline QString textoLeido(const db::Query& q, const QString& columna) { return texto(leido(q, columna)); }

// A numeric value; NULL (or text that is no number) gives no value.
inline std::optional<text::Decimal> numero(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    bool ok = false;
    const text::Decimal d = text::Decimal::fromVariant(v, &ok);
    if (!ok)
        return std::nullopt;
    return d;
}

inline bool esCero(const QVariant& v)
{
    const auto d = numero(v);
    return d && d->isZero();
}

// A line's control number read whole (a document past 32767 lines still
// finds each line's rows); one that is no 32-bit number reads as 0.
inline qint32 control32(const QVariant& v)
{
    const auto n = numero(v);
    if (!n)
        return 0;
    bool ok = false;
    const qint64 c = n->toString().toLongLong(&ok);
    if (!ok || c < std::numeric_limits<qint32>::min() || c > std::numeric_limits<qint32>::max())
        return 0;
    return qint32(c);
}

// Runs one step of a line; a step that throws is passed over.
template <typename F>
void paso(F&& f)
{
    try {
        f();
    } catch (const std::exception&) {
    }
}

} // namespace nuv::printing::valores
