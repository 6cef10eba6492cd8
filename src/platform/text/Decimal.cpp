/*
 * Does exact decimal arithmetic on an integer mantissa and a scale, with 256-bit intermediates
 * where 128 bits are too few. Addition, multiplication and comparison first try plain 128-bit
 * integers and turn to U256 when a step overflows or a result passes 38 digits. Wide results end
 * in make(), which rounds off surplus decimals, throws when the integer part is too long, and
 * returns through fromParts(). Text is gathered into a U256 and takes the same way; doubles and
 * variants are brought to integers or text first.
 */
#include "platform/text/Decimal.h"

#include <QHashFunctions>
#include <QLocale>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <ostream>
#include <stdexcept>

namespace nuv::text {

namespace {

using u128 = unsigned __int128;
using i128 = __int128;

// 10^19 is the largest power of ten that fits 64 bits, so the loops below scale by at most 19
// digits per step.
constexpr std::uint64_t kPow10U64[20] = {
    1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL, 100000000ULL,
    1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL, 10000000000000ULL,
    100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL, 100000000000000000ULL,
    1000000000000000000ULL, 10000000000000000000ULL};

constexpr u128 pow10u128(int n)
{
    u128 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

// Thirty-eight nines, which is below 2^127, so a mantissa within the limit and its negation both
// fit the signed 128-bit type.
constexpr u128 kMaxMantissa = pow10u128(Decimal::MaxDigits) - 1;

// Unsigned 256-bit integer for intermediate results (little-endian limbs).
struct U256 {
    std::uint64_t w[4] = {0, 0, 0, 0};

    static U256 from(u128 v)
    {
        U256 r;
        r.w[0] = static_cast<std::uint64_t>(v);
        r.w[1] = static_cast<std::uint64_t>(v >> 64);
        return r;
    }
    bool isZero() const { return (w[0] | w[1] | w[2] | w[3]) == 0; }
    bool fitsMantissa() const { return w[2] == 0 && w[3] == 0 && low128() <= kMaxMantissa; }
    u128 low128() const { return (static_cast<u128>(w[1]) << 64) | w[0]; }
    bool odd() const { return (w[0] & 1) != 0; }
};

int cmp(const U256 &a, const U256 &b)
{
    for (int i = 3; i >= 0; --i) {
        if (a.w[i] != b.w[i])
            return a.w[i] < b.w[i] ? -1 : 1;
    }
    return 0;
}

// A carry out of the top limb is dropped. Callers stay below that: sums of scaled mantissas reach
// about 2 * 10^68 and parsed text 76 digits, while 256 bits hold about 1.15 * 10^77.
U256 add(const U256 &a, const U256 &b)
{
    U256 r;
    u128 carry = 0;
    for (int i = 0; i < 4; ++i) {
        const u128 s = static_cast<u128>(a.w[i]) + b.w[i] + carry;
        r.w[i] = static_cast<std::uint64_t>(s);
        carry = s >> 64;
    }
    return r;
}

// a - b, requires a >= b.
U256 sub(const U256 &a, const U256 &b)
{
    U256 r;
    std::uint64_t borrow = 0;
    for (int i = 0; i < 4; ++i) {
        // b.w[i] + borrow wraps to 0 when the limb is all ones and a borrow comes in. The test bi
        // < borrow catches that case and passes the borrow on.
        const std::uint64_t bi = b.w[i] + borrow;
        const bool under = (bi < borrow) || (a.w[i] < bi);
        r.w[i] = a.w[i] - bi;
        borrow = under ? 1 : 0;
    }
    return r;
}

// Returns false when the product does not fit 256 bits.
bool mulSmall(U256 &a, std::uint64_t m)
{
    // a is overwritten limb by limb, so after a false return it holds the product cut to 256 bits;
    // a caller that wants to try again has to keep a copy.
    u128 carry = 0;
    for (int i = 0; i < 4; ++i) {
        const u128 p = static_cast<u128>(a.w[i]) * m + carry;
        a.w[i] = static_cast<std::uint64_t>(p);
        carry = p >> 64;
    }
    return carry == 0;
}

bool mulPow10(U256 &a, int k)
{
    while (k > 0) {
        const int step = k > 19 ? 19 : k;
        if (!mulSmall(a, kPow10U64[step]))
            return false;
        k -= step;
    }
    return true;
}

// Full product built from 64-bit halves. An inner step peaks at (2^64-1)^2 + 2 * (2^64-1) =
// 2^128-1, so adding the old limb and the carry cannot overflow p.
U256 mul(u128 a, u128 b)
{
    const std::uint64_t a0 = static_cast<std::uint64_t>(a), a1 = static_cast<std::uint64_t>(a >> 64);
    const std::uint64_t b0 = static_cast<std::uint64_t>(b), b1 = static_cast<std::uint64_t>(b >> 64);
    U256 r;
    const std::uint64_t as[2] = {a0, a1};
    const std::uint64_t bs[2] = {b0, b1};
    for (int i = 0; i < 2; ++i) {
        u128 carry = 0;
        for (int j = 0; j < 2; ++j) {
            const u128 p = static_cast<u128>(as[i]) * bs[j] + r.w[i + j] + carry;
            r.w[i + j] = static_cast<std::uint64_t>(p);
            carry = p >> 64;
        }
        r.w[i + 2] += static_cast<std::uint64_t>(carry);
    }
    return r;
}

// Divides in place, returns the remainder.
std::uint64_t divSmall(U256 &a, std::uint64_t d)
{
    u128 rem = 0;
    for (int i = 3; i >= 0; --i) {
        // rem is below d, so cur is below d * 2^64 and the quotient fits one limb.
        const u128 cur = (rem << 64) | a.w[i];
        a.w[i] = static_cast<std::uint64_t>(cur / d);
        rem = cur % d;
    }
    return static_cast<std::uint64_t>(rem);
}

// Schoolbook binary long division; only division proper takes this path.
void divMod(const U256 &n, const U256 &d, U256 &q, U256 &r)
{
    // d must not be zero; divide() throws before it gets here. Divisors are at most a 38-digit
    // mantissa times 10^30, so r, kept below d, can be doubled without losing its top bit.
    q = U256();
    r = U256();
    for (int i = 255; i >= 0; --i) {
        // r = r * 2 + bit i of n
        for (int j = 3; j > 0; --j)
            r.w[j] = (r.w[j] << 1) | (r.w[j - 1] >> 63);
        r.w[0] = (r.w[0] << 1) | ((n.w[i / 64] >> (i % 64)) & 1);
        if (cmp(r, d) >= 0) {
            r = sub(r, d);
            q.w[i / 64] |= (std::uint64_t(1) << (i % 64));
        }
    }
}

int digitCount(U256 a)
{
    int n = 0;
    while (!a.isZero()) {
        divSmall(a, 10);
        ++n;
    }
    return n;
}

// Decides on the first dropped digit; sticky tells whether anything nonzero follows it, odd
// whether the kept part is odd. Half even needs both: 2.665 to two decimals has digit 5, nothing
// after it and an even 266, so it stays; 2.675 has an odd 267 and goes to 268.
bool roundUp(Rounding mode, unsigned lastDigit, bool sticky, bool odd)
{
    switch (mode) {
    case Rounding::HalfAwayFromZero:
        return lastDigit >= 5;
    case Rounding::HalfEven:
        return lastDigit > 5 || (lastDigit == 5 && (sticky || odd));
    case Rounding::TowardZero:
        return false;
    }
    return false;
}

// mag / 10^k rounded; k >= 1.
U256 roundDivPow10(U256 mag, int k, Rounding mode)
{
    // A 256-bit number has at most 78 digits, so past 80 the quotient is under 0.01 and rounds to
    // zero in each mode.
    if (k > 80)
        return U256();
    // The k - 1 lowest digits go first and leave only a mark in sticky; the next digit is then
    // split off for the decision. 2501 with k = 3 gives 25 with sticky set, then last = 5 and mag
    // = 2, which half even rounds up to 3 because 2.501 is past the half.
    bool sticky = false;
    int rest = k - 1;
    while (rest > 0) {
        const int step = rest > 19 ? 19 : rest;
        sticky |= divSmall(mag, kPow10U64[step]) != 0;
        rest -= step;
    }
    const auto last = static_cast<unsigned>(divSmall(mag, 10));
    if (roundUp(mode, last, sticky, mag.odd()))
        mag = add(mag, U256::from(1));
    return mag;
}

// Writes the decimal digits of v ending just before `end`; returns where they start.
char *digitsBefore(char *end, u128 v)
{
    // Most values fit 64 bits, whose division is far cheaper.
    while (v > std::numeric_limits<std::uint64_t>::max()) {
        *--end = static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
    }
    std::uint64_t w = static_cast<std::uint64_t>(v);
    do {
        *--end = static_cast<char>('0' + static_cast<int>(w % 10));
        w /= 10;
    } while (w != 0);
    return end;
}

u128 magnitude(i128 m) { return m < 0 ? static_cast<u128>(-m) : static_cast<u128>(m); }

// m brought k decimals further (0 <= k <= MaxScale) when that fits 128 bits.
bool scaledUp(i128 &m, int k)
{
    static constexpr auto kPow10 = [] {
        std::array<i128, Decimal::MaxScale + 1> p{};
        for (int i = 0; i <= Decimal::MaxScale; ++i)
            p[size_t(i)] = static_cast<i128>(pow10u128(i));
        return p;
    }();
    // m receives the wrapped product even when overflow is reported, so callers pass copies and go
    // back to the original for the wide path.
    return !__builtin_mul_overflow(m, kPow10[size_t(k)], &m);
}

// Lets views and QVariant::toString() show a Decimal held in a QVariant.
const bool kConvertersRegistered = [] {
    QMetaType::registerConverter<Decimal, QString>([](const Decimal &d) { return d.toString(); });
    QMetaType::registerConverter<Decimal, double>([](const Decimal &d) { return d.toDouble(); });
    return true;
}();

// Builds a Decimal from a sign, a magnitude and a scale, giving up decimals
// (rounded) until the mantissa fits.
Decimal make(bool negative, U256 mag, int scale, Rounding mode = Rounding::HalfAwayFromZero)
{
    // k is the larger of two needs: decimals beyond MaxScale and digits beyond 38. Taking both off
    // in one division rounds once; 40 digits at scale 5 lose 2 and end at scale 3.
    int k = scale > Decimal::MaxScale ? scale - Decimal::MaxScale : 0;
    if (!mag.fitsMantissa()) {
        const int excess = digitCount(mag) - Decimal::MaxDigits;
        if (excess > k)
            k = excess;
    }
    if (k > 0) {
        if (k > scale)
            throw std::overflow_error("Decimal overflow");
        mag = roundDivPow10(mag, k, mode);
        scale -= k;
        if (!mag.fitsMantissa()) { // rounding carried into a 39th digit
            if (scale == 0)
                throw std::overflow_error("Decimal overflow");
            // The carry left exactly 10^38, so dividing by ten takes off a zero and loses nothing.
            divSmall(mag, 10);
            --scale;
        }
    }
    // A negative scale can come from a positive exponent: "12e3" arrives as 12 at scale -3 and
    // becomes 12000 at scale 0.
    if (scale < 0) {
        if (!mulPow10(mag, -scale) || !mag.fitsMantissa())
            throw std::overflow_error("Decimal overflow");
        scale = 0;
    }
    const i128 m = static_cast<i128>(mag.low128());
    // Scale and mantissa are in range by now, so fromParts() takes its direct way and does not
    // call back here.
    return Decimal::fromParts(negative ? -m : m, scale);
}

} // namespace

Decimal Decimal::fromParts(Int128 mantissa, int scale)
{
    if (scale < 0 || scale > MaxScale || magnitude(mantissa) > kMaxMantissa)
        return make(mantissa < 0, U256::from(magnitude(mantissa)), scale);
    return fromRaw(mantissa, scale);
}

Decimal Decimal::fromString(QStringView text, bool *ok)
{
    if (ok)
        *ok = false;
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = t.size();
    bool negative = false;
    if (i < n && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    U256 mag;
    int sig = 0;          // significant digits kept
    int fracKept = 0;     // fractional digits that went into mag
    int intDropped = 0;   // integer digits beyond what mag keeps
    bool anyDigit = false, point = false;
    // Digits gather in a machine word and go into mag 19 at a time.
    std::uint64_t pend = 0;
    int pendDigits = 0;
    const auto flush = [&] {
        if (pendDigits > 0) {
            mulSmall(mag, kPow10U64[pendDigits]);
            mag = add(mag, U256::from(static_cast<u128>(pend)));
        }
        pend = 0;
        pendDigits = 0;
    };
    for (; i < n; ++i) {
        const QChar c = t[i];
        if (c == u'.') {
            if (point)
                return Decimal();
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            break;
        anyDigit = true;
        const int d = c.unicode() - u'0';
        // Leading zeros use no room in mag, but after the point they still count as decimals:
        // "0.05" gives mag 5 with fracKept 2.
        if (sig == 0 && d == 0) {
            if (point)
                ++fracKept;
            continue;
        }
        // 76 digits fit 256 bits. Further decimals are ignored, while further integer digits are
        // counted so that the scale keeps the number's size.
        if (sig < 76) {
            pend = pend * 10 + std::uint64_t(d);
            if (++pendDigits == 19)
                flush();
            ++sig;
            if (point)
                ++fracKept;
        } else if (!point) {
            ++intDropped;
        }
    }
    flush();
    if (!anyDigit)
        return Decimal();
    long exponent = 0;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        bool expNeg = false;
        if (i < n && (t[i] == u'-' || t[i] == u'+')) {
            expNeg = t[i] == u'-';
            ++i;
        }
        if (i >= n)
            return Decimal();
        for (; i < n && t[i] >= u'0' && t[i] <= u'9'; ++i) {
            // Stops growing at 100000 but goes on reading digits, so a long exponent cannot
            // overflow and its text is still checked.
            if (exponent < 100000)
                exponent = exponent * 10 + (t[i].unicode() - u'0');
        }
        if (expNeg)
            exponent = -exponent;
    }
    if (i != n)
        return Decimal();
    // "2.5E-2" has mag 25, one decimal and exponent -2, so scale 3 and the value 0.025.
    const long scale = static_cast<long>(fracKept) - intDropped - exponent;
    // Zero is settled before the range check, which makes "0e999" a valid zero.
    if (mag.isZero()) {
        if (ok)
            *ok = true;
        return Decimal();
    }
    if (scale < -Decimal::MaxDigits)
        return Decimal();
    Decimal result;
    try {
        // The cap keeps the scale inside an int. Values that small round to zero and still count
        // as read, as "1e-200" does.
        result = make(negative, mag, static_cast<int>(scale > 100000 ? 100000 : scale));
    } catch (const std::overflow_error &) {
        return Decimal();
    }
    if (ok)
        *ok = true;
    return result;
}

Decimal Decimal::fromDouble(double v, bool *ok)
{
    if (!std::isfinite(v)) {
        if (ok)
            *ok = false;
        return Decimal();
    }
    // Amounts mostly have a few decimals: the fewest decimals s for which an
    // integer m gives back v as m / 10^s (both exact, the division rounded
    // as reading the text rounds) is the shortest text's value, when m is
    // the only such integer at s. Anything else takes the general way.
    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr double kExacto = 9007199254740992.0; // 2^53
    if (v == 0) {
        if (ok)
            *ok = true;
        return Decimal();
    }
    for (int s = 0; s < int(std::size(kPow10)); ++s) {
        const double p = kPow10[s];
        // v * p is itself rounded, so m can be one off and its two neighbours are tested too.
        // 2.675 fails at 0, 1 and 2 decimals and matches at s = 3 with m = 2675.
        const double m = std::nearbyint(v * p);
        if (!(std::fabs(m) < kExacto - 1))
            break;
        const bool antes = (m - 1) / p == v, este = m / p == v, despues = (m + 1) / p == v;
        if (!antes && !este && !despues)
            continue;
        // Two matching integers mean the digits are finer than a double can tell apart, so the
        // shortest text has to decide.
        if (int(antes) + int(este) + int(despues) != 1)
            break;
        if (ok)
            *ok = true;
        return fromParts(Int128(std::int64_t(antes ? m - 1 : (este ? m : m + 1))), s);
    }
    // The shortest digits that read back as v, written without a QString:
    // the same digits QString::number(v, 'g', QLocale::FloatingPointShortest)
    // gives, so the same value.
    char bytes[32];
    const auto written = std::to_chars(bytes, bytes + sizeof bytes, v, std::chars_format::scientific);
    char16_t wide[32];
    const qsizetype n = written.ptr - bytes;
    for (qsizetype i = 0; i < n; ++i)
        wide[i] = char16_t(static_cast<unsigned char>(bytes[i]));
    // to_chars writes 2.675 as "2.675e+00", whose exponent fromString() reads. A value too large
    // for 38 digits, such as 1e300, comes back as zero with ok false.
    return fromString(QStringView(wide, n), ok);
}

Decimal Decimal::fromVariant(const QVariant &v, bool *ok)
{
    if (ok)
        *ok = true;
    if (!v.isValid() || v.isNull())
        return Decimal();
    const int type = v.typeId();
    if (type == qMetaTypeId<Decimal>())
        return v.value<Decimal>();
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Decimal(v.toLongLong());
    // Unsigned 64-bit values above the signed maximum would not survive toLongLong().
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return Decimal(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(v.toDouble(), ok);
    default:
        break;
    }
    if (v.canConvert<QString>())
        return fromString(v.toString(), ok);
    if (ok)
        *ok = false;
    return Decimal();
}

QString Decimal::toString() const
{
    if (m_ == 0)
        return QStringLiteral("0");
    const Decimal n = normalized();
    return n.toString(n.scale_, Rounding::TowardZero);
}

QString Decimal::toString(int decimals, Rounding mode) const
{
    char buf[MaxChars];
    return QString::fromLatin1(buf, toChars(buf, decimals, mode));
}

int Decimal::toChars(char *out, int decimals, Rounding mode) const
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > MaxScale)
        decimals = MaxScale;
    // Rounding comes before the sign is looked at: -0.001 at two decimals has a mantissa of 0 here
    // and gets no minus.
    const Decimal r = rounded(decimals, mode);
    char digits[48];
    char *const end = digits + sizeof digits;
    const char *first = digitsBefore(end, magnitude(r.m_));
    const int count = int(end - first);
    // For 0.05 at three decimals, the mantissa 5 at scale 2 gives count 1, pad 1 and integerDigits
    // -1. The output is "0", the point, one zero for the missing place, the 5 and one zero of
    // padding: "0.050".
    const int pad = decimals - r.scale_; // zeros after the mantissa's last digit
    const int integerDigits = count - r.scale_;
    char *p = out;
    if (r.m_ < 0)
        *p++ = '-';
    if (integerDigits > 0) {
        std::memcpy(p, first, size_t(integerDigits));
        p += integerDigits;
    } else {
        *p++ = '0';
    }
    if (decimals > 0) {
        *p++ = '.';
        for (int i = integerDigits; i < 0; ++i)
            *p++ = '0';
        const int shown = integerDigits > 0 ? count - integerDigits : count;
        std::memcpy(p, first + (count - shown), size_t(shown));
        p += shown;
        std::memset(p, '0', size_t(pad));
        p += pad;
    }
    return int(p - out);
}

double Decimal::toDouble() const { return toString().toDouble(); }

qint64 Decimal::toInt64() const
{
    const Decimal t = truncate(0);
    if (t.m_ > static_cast<i128>(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    if (t.m_ < static_cast<i128>(std::numeric_limits<qint64>::min()))
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(t.m_);
}

Decimal Decimal::rounded(int decimals, Rounding mode) const
{
    if (decimals < 0)
        decimals = 0;
    // No zeros are added when there are already few enough decimals; toChars() pads for itself.
    if (scale_ <= decimals)
        return *this;
    U256 mag = roundDivPow10(U256::from(magnitude(m_)), scale_ - decimals, mode);
    const i128 m = static_cast<i128>(mag.low128()); // rounding away one digit always fits
    return fromRaw(m_ < 0 ? -m : m, decimals);
}

// Equal values end with the same mantissa and scale, which qHash() depends on. Integer zeros stay:
// 100 at scale 0 is left alone.
Decimal Decimal::normalized() const
{
    if (m_ == 0)
        return Decimal();
    i128 m = m_;
    int s = scale_;
    while (s > 0 && m % 10 == 0) {
        m /= 10;
        --s;
    }
    return fromRaw(m, s);
}

Decimal Decimal::operator+(const Decimal &o) const
{
    const int s = scale_ > o.scale_ ? scale_ : o.scale_;
    // Both brought to the larger scale in 128 bits: when the exact sum fits
    // the mantissa it is what the wide path below makes of it.
    {
        // 1.5 + 0.25 becomes 150 + 25 = 175 at scale 2. x and y are copies because a failed
        // scaledUp() spoils its argument and the wide path starts again from the members.
        i128 x = m_, y = o.m_, r;
        if ((scale_ == s || scaledUp(x, s - scale_)) && (o.scale_ == s || scaledUp(y, s - o.scale_))
            && !__builtin_add_overflow(x, y, &r) && magnitude(r) <= kMaxMantissa)
            return fromRaw(r, s);
    }
    U256 a = U256::from(magnitude(m_));
    U256 b = U256::from(magnitude(o.m_));
    mulPow10(a, s - scale_); // at most 30 digits more: always fits 256 bits
    mulPow10(b, s - o.scale_);
    // U256 has no sign, so unlike signs become a subtraction of the smaller magnitude from the
    // larger, and the larger one lends its sign.
    const bool an = m_ < 0, bn = o.m_ < 0;
    if (an == bn)
        return make(an, add(a, b), s);
    if (cmp(a, b) >= 0)
        return make(an, sub(a, b), s);
    return make(bn, sub(b, a), s);
}

Decimal Decimal::operator*(const Decimal &o) const
{
    // Scales add up: 1.25 * 0.4 is 125 * 4 = 500 at scale 3. The wide product has at most 76
    // digits, which fits 256 bits, and make() takes off what exceeds 38 digits or MaxScale.
    const int s = scale_ + o.scale_;
    i128 r;
    if (s <= MaxScale && !__builtin_mul_overflow(m_, o.m_, &r) && magnitude(r) <= kMaxMantissa)
        return fromRaw(r, s);
    return make((m_ < 0) != (o.m_ < 0), mul(magnitude(m_), magnitude(o.m_)), s);
}

Decimal Decimal::divide(const Decimal &divisor, int decimals, Rounding mode) const
{
    if (divisor.m_ == 0)
        throw std::domain_error("Decimal division by zero");
    if (decimals < 0)
        decimals = 0;
    if (decimals > MaxScale)
        decimals = MaxScale;
    // value = (a / 10^sa) / (b / 10^sb); wanted q = value * 10^decimals.
    U256 num = U256::from(magnitude(m_));
    U256 den = U256::from(magnitude(divisor.m_));
    // Power of ten that turns an integer division into the wanted quotient. 1.5 / 0.25 at two
    // decimals: t = 2 + 2 - 1 = 3, so 15000 / 25 = 600, which reads 6.00.
    int t = decimals + divisor.scale_ - scale_;
    if (t >= 0) {
        // A numerator past 256 bits means a quotient past 38 digits anyway:
        // ask for fewer decimals instead.
        for (;;) {
            // Each try works on a copy, because mulPow10() spoils its argument when it fails. At t
            // = 39 a 38-digit numerator fits, and as scales end at 30, decimals is still at least
            // 9 then.
            U256 probe = num;
            if (mulPow10(probe, t)) {
                num = probe;
                break;
            }
            --t;
            --decimals;
        }
    } else {
        mulPow10(den, -t); // at most 30 digits more
    }
    U256 q, r;
    divMod(num, den, q, r);
    // Twice the remainder against the divisor places the rest relative to one half without
    // fractions: 2 / 3 at two decimals leaves 200 = 66 * 3 + 2, and 4 > 3 rounds up to 0.67.
    const int c = cmp(add(r, r), den);
    bool up = false;
    if (c > 0)
        up = mode != Rounding::TowardZero;
    else if (c == 0)
        up = mode == Rounding::HalfAwayFromZero || (mode == Rounding::HalfEven && q.odd());
    if (up)
        q = add(q, U256::from(1));
    return make((m_ < 0) != (divisor.m_ < 0) && !q.isZero(), q, decimals, mode);
}

int Decimal::compare(const Decimal &a, const Decimal &b)
{
    if (a.scale_ == b.scale_)
        return a.m_ < b.m_ ? -1 : (a.m_ > b.m_ ? 1 : 0);
    // Deciding by sign first leaves two numbers of the same sign, so the wide path can compare
    // magnitudes and flip the answer for negatives.
    const int sa = a.sign(), sb = b.sign();
    if (sa != sb)
        return sa < sb ? -1 : 1;
    if (sa == 0)
        return 0;
    const int s = a.scale_ > b.scale_ ? a.scale_ : b.scale_;
    i128 x = a.m_, y = b.m_;
    if (scaledUp(x, s - a.scale_) && scaledUp(y, s - b.scale_))
        return x < y ? -1 : (x > y ? 1 : 0);
    U256 ma = U256::from(magnitude(a.m_));
    U256 mb = U256::from(magnitude(b.m_));
    mulPow10(ma, s - a.scale_);
    mulPow10(mb, s - b.scale_);
    const int c = cmp(ma, mb);
    return sa < 0 ? -c : c;
}

size_t qHash(const Decimal &d, size_t seed) noexcept
{
    // 1.5 and 1.50 compare equal, so they have to hash alike; normalizing gives both the mantissa
    // 15 and scale 1.
    const Decimal n = d.normalized();
    const auto m = static_cast<unsigned __int128>(n.mantissa());
    return qHashMulti(seed, static_cast<quint64>(m), static_cast<quint64>(m >> 64), n.scale());
}

std::ostream &operator<<(std::ostream &os, const Decimal &d) { return os << d.toStdString(); }

} // namespace nuv::text
