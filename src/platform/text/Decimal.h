#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <compare>
#include <cstdint>
#include <iosfwd>

namespace nuv::text {

// How a value is brought to fewer decimals.
enum class Rounding {
    HalfAwayFromZero, // 2.675 -> 2.68, -2.675 -> -2.68 (what Format masks do)
    HalfEven,         // 2.665 -> 2.66, 2.675 -> 2.68 (VB's CInt/Round)
    TowardZero,       // truncation
};

// Exact decimal number for money, quantities and rates: a signed integer
// mantissa of up to 38 digits and a scale of 0..MaxScale decimals. No value
// ever passes through binary floating point, so 0.1 + 0.2 == 0.3 and
// half-way cases round the way a person expects.
//
// Results that need more than 38 digits lose their least significant
// decimals (rounded half away from zero); a result whose integer part does
// not fit throws std::overflow_error. Division by zero throws
// std::domain_error.
class Decimal {
public:
    using Int128 = __int128;
    static constexpr int MaxDigits = 38;
    static constexpr int MaxScale = 30;

    constexpr Decimal() = default;
    constexpr Decimal(int v) : m_(v) {}
    constexpr Decimal(long v) : m_(v) {}
    constexpr Decimal(long long v) : m_(v) {}
    constexpr Decimal(unsigned v) : m_(v) {}
    constexpr Decimal(unsigned long v) : m_(v) {}
    constexpr Decimal(unsigned long long v) : m_(v) {}
    Decimal(double) = delete; // use fromDouble() where a double truly comes in

    // Plain decimal text: optional sign, digits with an optional '.', an
    // optional exponent ("1e3", "2.5E-2"); surrounding blanks allowed. No
    // grouping separators. Returns zero and sets *ok = false on bad text.
    static Decimal fromString(QStringView text, bool *ok = nullptr);
    static Decimal fromString(const QString &text, bool *ok = nullptr) { return fromString(QStringView(text), ok); }
    // The shortest text that reads back as the same double, made exact.
    // 2.675 becomes exactly 2.675 (not 2.67499999...). NaN/inf give zero, !ok.
    static Decimal fromDouble(double v, bool *ok = nullptr);
    // Database and model values: null -> 0; integers exactly; doubles via
    // fromDouble; text via fromString; a Decimal as is.
    static Decimal fromVariant(const QVariant &v, bool *ok = nullptr);
    // mantissa * 10^-scale
    static Decimal fromParts(Int128 mantissa, int scale);

    // Canonical text: no exponent, no trailing fractional zeros, "0" for zero.
    QString toString() const;
    // Fixed number of decimals, rounded as asked ("-0.00" never appears).
    QString toString(int decimals, Rounding mode = Rounding::HalfAwayFromZero) const;
    // The same text written into out (at least MaxChars bytes, ASCII, not
    // terminated) without allocating; returns its length.
    static constexpr int MaxChars = 2 + MaxDigits + 1 + MaxScale;
    int toChars(char *out, int decimals, Rounding mode = Rounding::HalfAwayFromZero) const;
    std::string toStdString() const { return toString().toStdString(); }
    QVariant toVariant() const { return QVariant::fromValue(*this); }
    // Lossy: for drawing and statistics only, never for amounts.
    double toDouble() const;
    // Integer part (truncated toward zero); saturates at the qint64 range.
    qint64 toInt64() const;

    Decimal round(int decimals) const { return rounded(decimals, Rounding::HalfAwayFromZero); }
    Decimal roundBankers(int decimals) const { return rounded(decimals, Rounding::HalfEven); }
    Decimal truncate(int decimals = 0) const { return rounded(decimals, Rounding::TowardZero); }
    Decimal rounded(int decimals, Rounding mode) const;
    // Drops trailing fractional zeros (1.500 -> 1.5); the value is unchanged.
    Decimal normalized() const;

    Decimal abs() const { return m_ < 0 ? Decimal::fromRaw(-m_, scale_) : *this; }
    int sign() const { return m_ > 0 ? 1 : (m_ < 0 ? -1 : 0); }
    bool isZero() const { return m_ == 0; }
    bool isNegative() const { return m_ < 0; }
    int scale() const { return scale_; }
    Int128 mantissa() const { return m_; }

    Decimal operator-() const { return fromRaw(-m_, scale_); }
    Decimal operator+(const Decimal &o) const;
    Decimal operator-(const Decimal &o) const { return *this + (-o); }
    Decimal operator*(const Decimal &o) const;
    Decimal &operator+=(const Decimal &o) { return *this = *this + o; }
    Decimal &operator-=(const Decimal &o) { return *this = *this - o; }
    Decimal &operator*=(const Decimal &o) { return *this = *this * o; }
    // Quotient with the given number of decimals, rounded as asked.
    Decimal divide(const Decimal &divisor, int decimals, Rounding mode = Rounding::HalfAwayFromZero) const;

    friend bool operator==(const Decimal &a, const Decimal &b) { return compare(a, b) == 0; }
    friend std::strong_ordering operator<=>(const Decimal &a, const Decimal &b)
    {
        const int c = compare(a, b);
        return c < 0 ? std::strong_ordering::less : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
    }

private:
    static Decimal fromRaw(Int128 m, int scale)
    {
        Decimal d;
        d.m_ = m;
        d.scale_ = static_cast<std::int8_t>(scale);
        return d;
    }
    static int compare(const Decimal &a, const Decimal &b);

    Int128 m_ = 0;
    std::int8_t scale_ = 0;
};

size_t qHash(const Decimal &d, size_t seed = 0) noexcept;
// Lets GoogleTest and std streams show the value.
std::ostream &operator<<(std::ostream &os, const Decimal &d);

} // namespace nuv::text

Q_DECLARE_METATYPE(nuv::text::Decimal)
