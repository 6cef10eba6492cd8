/*
 * Converts between Excel date serials and QDateTime, and prints numbers and cells as text. A date
 * cell holds its serial in m_number and is decoded again on each read, so dateTime(), toText() and
 * toVariant() rest on serialToDateTime(). The same function decides in fromSerial() which numbers
 * may become dates.
 */
#include "platform/excel/Cell.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace nuv::excel {

namespace {

constexpr qint64 msPerDay = 86400000;
// 9999-12-31 is the last day Excel shows as a date.
constexpr double lastSerial = 2958466.0;

// Counting from this day makes serial 61 fall on 1900-03-01; earlier serials need the corrections
// below.
QDate excelEpoch() { return QDate(1899, 12, 30); }

} // namespace

QDateTime serialToDateTime(double serial)
{
    // Written as a negated range so that NaN, which fails every comparison, is rejected too.
    if (!(serial >= 0.0 && serial < lastSerial))
        return {};
    qint64 days = qint64(std::floor(serial));
    qint64 ms = std::llround((serial - double(days)) * double(msPerDay));
    // Rounding can reach a full day: 1.999999999999 gives 86400000 ms, which QTime cannot hold, so
    // it becomes midnight of day 2.
    if (ms >= msPerDay) {
        ++days;
        ms -= msPerDay;
    }
    QDate date;
    if (days >= 61)
        date = excelEpoch().addDays(days);
    else if (days == 60) // Excel's 1900-02-29, a day that never was
        date = QDate(1900, 2, 28);
    else if (days >= 1)
        date = QDate(1899, 12, 31).addDays(days);
    else
        date = excelEpoch(); // a time of day alone
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

double dateTimeToSerial(const QDateTime& dateTime)
{
    const QDate date = dateTime.date();
    qint64 days = excelEpoch().daysTo(date);
    // 1900-01-01 is two days after the epoch but has serial 1.
    if (date >= QDate(1900, 1, 1) && date < QDate(1900, 3, 1))
        --days; // before Excel's phantom leap day
    return double(days) + double(dateTime.time().msecsSinceStartOfDay()) / double(msPerDay);
}

QString numberToText(double value)
{
    if (!std::isfinite(value))
        return {};
    if (value == 0.0)
        return QStringLiteral("0");
    char buf[400];
    if (value == std::trunc(value)) {
        // Below the limit of qint64, so the cast cannot overflow; larger whole values are printed
        // digit by digit.
        if (std::fabs(value) < 9.0e18)
            return QString::number(qint64(value));
        const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 0);
        return QString::fromLatin1(buf, int(res.ptr - buf));
    }
    // 15 significant digits, then laid out in plain decimal notation.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const std::string_view sci(buf, size_t(res.ptr - buf));
    const size_t ePos = sci.find('e');
    const bool negative = sci.front() == '-';
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < ePos; ++i)
        if (sci[i] != '.')
            digits += sci[i];
    const int exponent = std::atoi(std::string(sci.substr(ePos + 1)).c_str());
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = negative ? "-" : "";
    if (exponent >= 0) {
        const size_t intLen = size_t(exponent) + 1;
        // Also reached by fractions too long for 15 digits: 1234567890123456.5 rounds to
        // 123456789012346 with exponent 15 and is padded to 1234567890123460.
        if (digits.size() <= intLen) {
            out += digits + std::string(intLen - digits.size(), '0');
        } else {
            out += digits.substr(0, intLen) + "." + digits.substr(intLen);
        }
    } else {
        // 0.05 has digits 5 and exponent -2, so one zero goes between the point and the digit.
        out += "0." + std::string(size_t(-exponent - 1), '0') + digits;
    }
    return QString::fromLatin1(out.data(), int(out.size()));
}

Cell::Cell(QDate date)
{
    if (date.isValid())
        *this = fromSerial(dateTimeToSerial(QDateTime(date, QTime(0, 0), Qt::UTC)));
}

Cell::Cell(const QDateTime& dateTime)
{
    if (dateTime.isValid())
        *this = fromSerial(dateTimeToSerial(dateTime));
}

Cell Cell::fromSerial(double serial)
{
    Cell cell(serial);
    // A serial outside the date range keeps its number and the type the constructor gave it.
    if (serialToDateTime(serial).isValid())
        cell.m_type = Type::Date;
    return cell;
}

QDateTime Cell::dateTime() const
{
    return m_type == Type::Date ? serialToDateTime(m_number) : QDateTime();
}

QString Cell::toText() const
{
    switch (m_type) {
    case Type::Null:
        return {};
    case Type::Number:
        return numberToText(m_number);
    case Type::Text:
        return m_text;
    case Type::Bool:
        return m_number != 0.0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Type::Date: {
        const QDateTime dt = dateTime();
        // Serial 45000 prints as 2023-03-15 and 45000.5 as 2023-03-15T12:00:00; milliseconds are
        // not printed.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(Qt::ISODate);
        return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    }
    }
    return {};
}

QVariant Cell::toVariant() const
{
    switch (m_type) {
    case Type::Null:
        return {};
    case Type::Number:
        return m_number;
    case Type::Text:
        return m_text;
    case Type::Bool:
        return boolean();
    case Type::Date:
        return dateTime();
    }
    return {};
}

bool Cell::operator==(const Cell& other) const
{
    // Numbers compare exactly, and a date differs from a plain number with the same serial.
    return m_type == other.m_type && m_number == other.m_number && m_text == other.m_text;
}

} // namespace nuv::excel
