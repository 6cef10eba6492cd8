#pragma once

#include "platform/text/Decimal.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

#include <concepts>

namespace nuv::text {

// VB-style Format masks, independent of the machine's locale: '.' is the
// decimal point, ',' groups thousands, month and day names are Spanish.
//
// Numbers: '0' and '#' digit places, '.', ',' (grouping), '%' (times 100),
// literal text (anything else, "quoted" or \escaped), up to four sections
// "positive;negative;zero;null". Values are rounded half away from zero on
// the exact decimal value, so 2.675 with "0.00" gives "2.68". A value that
// rounds to zero is never shown with a minus sign. Named formats: "General
// Number", "Currency", "Fixed", "Standard", "Percent", "Yes/No",
// "True/False", "On/Off".
//
// Dates: d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes right after an
// hour or right before seconds), yy yyyy y, h hh, n nn, s ss, q, w ww,
// AM/PM am/pm A/P a/p AMPM, ttttt, c; letters case-insensitive, so
// "YYYY-MM-DD" and "yyyy-mm-ddTHH:MM:SS" work as in VB.
QString Format(const Decimal &value, const QString &mask);
QString Format(double value, const QString &mask); // via its shortest exact text
template <std::integral T>
QString Format(T value, const QString &mask)
{
    return Format(Decimal(value), mask);
}
// Numeric text is formatted as a number, date text (ISO or dd/mm/yyyy) with a
// date mask as a date; empty or other text comes back unchanged.
QString Format(const QString &value, const QString &mask);
QString Format(const char *value, const QString &mask) = delete; // ambiguous: say QString or Decimal
QString Format(const QDateTime &value, const QString &mask);
QString Format(const QDate &value, const QString &mask);
QString Format(const QTime &value, const QString &mask);
// Database/model values: null gives the empty text (or the null section).
QString Format(const QVariant &value, const QString &mask);

// Spanish month (1..12) and day-of-week (1 = Monday .. 7 = Sunday) names.
QString monthName(int month, bool abbreviated);
QString dayName(int dayOfWeek, bool abbreviated);

} // namespace nuv::text
