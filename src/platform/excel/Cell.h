#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <type_traits>
#include <utility>

namespace nuv::excel {

// One typed value of a worksheet cell. Dates are kept as Excel serial numbers
// (1900 system, days since 1899-12-30 with Excel's fictitious 1900-02-29) so a
// value read back compares equal to the one written.
class Cell {
public:
    enum class Type : quint8 { Null, Number, Text, Date, Bool };

    Cell() = default;
    Cell(std::nullptr_t) {}
    Cell(double value) : m_type(Type::Number), m_number(value) {}
    Cell(int value) : Cell(double(value)) {}
    Cell(qint64 value) : Cell(double(value)) {}
    Cell(const char* text) : Cell(QString::fromUtf8(text)) {}
    Cell(const QString& text) : m_type(Type::Text), m_text(text) {}
    Cell(QDate date);
    Cell(const QDateTime& dateTime);
    // Only a real bool: keeps pointers from turning into TRUE cells.
    template <class B, std::enable_if_t<std::is_same_v<B, bool>, int> = 0>
    Cell(B value) : m_type(Type::Bool), m_number(value ? 1.0 : 0.0) {}

    // A date cell from an Excel serial; a number cell when the serial is
    // outside the range Excel can show as a date.
    static Cell fromSerial(double serial);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    bool isNumber() const { return m_type == Type::Number; }
    bool isText() const { return m_type == Type::Text; }
    bool isDate() const { return m_type == Type::Date; }
    bool isBool() const { return m_type == Type::Bool; }
    // Null, or a text of no characters.
    bool isEmpty() const { return m_type == Type::Null || (m_type == Type::Text && m_text.isEmpty()); }

    // Number value; the serial of a date; 1 or 0 for a bool; 0 otherwise.
    double number() const { return m_number; }
    // The text of a text cell; empty for any other type.
    const QString& text() const { return m_text; }
    // The same, taken out of the cell (which keeps its type, with no text).
    QString takeText() { return std::exchange(m_text, QString()); }
    QDateTime dateTime() const; // invalid unless a date cell (UTC, no zone shifts)
    QDate date() const { return dateTime().date(); }
    bool boolean() const { return m_type == Type::Bool && m_number != 0.0; }

    // The value as imports store it in text columns: empty for null, numbers
    // without exponent or trailing ".0" (1 -> "1", 12.5 -> "12.5"), texts
    // unchanged, dates as "yyyy-MM-dd" or "yyyy-MM-ddTHH:mm:ss", bools as
    // "TRUE"/"FALSE".
    QString toText() const;
    QVariant toVariant() const;

    bool operator==(const Cell& other) const;

private:
    Type m_type = Type::Null;
    double m_number = 0.0;
    QString m_text;
};

// Plain decimal text of a number: integral values in full, others with up to
// 15 significant digits (Excel's own precision), never in exponent form.
QString numberToText(double value);

// Excel serial (1900 system) <-> date and time. The conversion is exact to the
// millisecond; serials below 0 or past 9999-12-31 give an invalid QDateTime.
QDateTime serialToDateTime(double serial);
double dateTimeToSerial(const QDateTime& dateTime);

} // namespace nuv::excel
