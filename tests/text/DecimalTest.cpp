/*
 * Pins down the decimal type used for amounts: parsing, exact arithmetic, rounding, printing,
 * comparison and conversion from doubles and QVariant. Most tests build operands from text with
 * D() and compare the printed result, so parser and printer take part in nearly every check and a
 * fault in either shows up widely. The limits that recur are a mantissa of 38 decimal digits and a
 * result that gives up decimals before it gives up value. Conversion from double is checked
 * against a second route, through the text Qt writes.
 */
#include "platform/text/Decimal.h"

#include "text/TextTestUtil.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

using nuv::text::Decimal;
using nuv::text::Rounding;

namespace {

Decimal D(const char *s) { return nuv::test::dec(s); }

} // namespace

TEST(Decimal, ParsesAndPrintsCanonically)
{
    // Printing is canonical: trailing zeros, leading zeros, a plus sign and the sign of zero all
    // go, and an exponent is written out, so "2.5E-2" gives "0.025". Spaces around the number are
    // accepted. The row of 38 nines is the largest mantissa.
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"0", "0"},           {"-0", "0"},          {"0.000", "0"},        {"12.345", "12.345"},
        {"-12.345", "-12.345"}, {"+7", "7"},        {"1.50", "1.5"},       {".5", "0.5"},
        {"5.", "5"},          {"  42  ", "42"},     {"1e3", "1000"},       {"2.5E-2", "0.025"},
        {"-1.5e+2", "-150"},  {"000123.4500", "123.45"},
        {"12345678901234567890123456.78", "12345678901234567890123456.78"},
        {"0.000000000000000000000000000001", "0.000000000000000000000000000001"},
        // Long runs of digits, around the word-sized pieces they are gathered in.
        {"999999999999999999", "999999999999999999"}, {"1234567890123456789", "1234567890123456789"},
        {"12345678901234567890", "12345678901234567890"}, {"-10000000000000000000.5", "-10000000000000000000.5"},
        {"0.000000000012345678901234567891", "0.000000000012345678901234567891"},
        {"99999999999999999999999999999999999999", "99999999999999999999999999999999999999"},
        {"1234567890123456789.0123456789012345678", "1234567890123456789.0123456789012345678"},
        {"00000000000000000000000000042.100000000000000000000", "42.1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(D(c.in).toString(), QString::fromLatin1(c.out)) << c.in;
}

TEST(Decimal, RejectsMalformedText)
{
    for (const char *bad : {"", " ", "-", ".", "1,234.50", "1.2.3", "abc", "12a", "1e", "1e+", "$5", "--1"}) {
        // Starts as true, so the check fails if fromString leaves the flag untouched. A rejected
        // text must also give zero, not the digits read before the bad character, such as 12 from
        // "12a".
        bool ok = true;
        const Decimal d = Decimal::fromString(QString::fromLatin1(bad), &ok);
        EXPECT_FALSE(ok) << bad;
        EXPECT_TRUE(d.isZero()) << bad;
    }
    bool ok = true;
    Decimal::fromString(QStringLiteral("1e60"), &ok); // integer part past 38 digits
    EXPECT_FALSE(ok);
}

TEST(Decimal, ArithmeticIsExact)
{
    // In binary doubles 0.1 + 0.2 differs from 0.3; here the sum must be equal, not merely close.
    EXPECT_EQ(D("0.1") + D("0.2"), D("0.3"));
    EXPECT_EQ((D("0.1") + D("0.2")).toString(), "0.3");
    EXPECT_EQ((D("1.005") - D("2")).toString(), "-0.995");
    EXPECT_EQ((D("1234.56") * D("0.16")).toString(), "197.5296");
    EXPECT_EQ((D("-3") * D("0.333333")).toString(), "-0.999999");
    EXPECT_EQ((Decimal(10) + 5).toString(), "15");
    Decimal sum;
    // A thousand additions of 0.01 must reach 10 exactly; any error per step would pile up and
    // show here.
    for (int i = 0; i < 1000; ++i)
        sum += D("0.01");
    EXPECT_EQ(sum, Decimal(10));
}

// Operands of different scales: exact while the result fits 38 digits, and
// past that (or past 128 bits once aligned) as wide arithmetic gives it.
TEST(Decimal, MixedScalesAtTheEdgeOfTheMantissa)
{
    EXPECT_EQ((D("0.5") + D("-1.25")).toString(), "-0.75");
    EXPECT_EQ((D("-1.25") + D("3")).toString(), "1.75");
    // The exact sum needs 39 digits, one too many, so the decimal is rounded away and the integer
    // stays whole.
    EXPECT_EQ((D("12345678901234567890123456789012345678") + D("0.1")).toString(),
              "12345678901234567890123456789012345678");
    // 28 integer digits leave room for 10 decimals. Adding 1e-13 changes nothing, and taking away
    // 6e-13 gives ...677.9999999999994, which rounds back to ...678. Taking away 1.004e-10 gives
    // ...677.9999999998996, which rounds to ...677.9999999999.
    EXPECT_EQ((D("1234567890123456789012345678") + D("0.0000000000001")).toString(), "1234567890123456789012345678");
    EXPECT_EQ((D("1234567890123456789012345678") - D("0.0000000000006")).toString(), "1234567890123456789012345678");
    EXPECT_EQ((D("1234567890123456789012345678") - D("0.0000000001004")).toString(),
              "1234567890123456789012345677.9999999999");
    EXPECT_LT(D("-1.5"), D("-1.49"));
    EXPECT_GT(D("1234567890123456789012345678901234568"), D("1234567890123456789012345678901234567.9"));
    // Bringing both to 12 decimals would need a 50-digit mantissa, more than 128 bits hold, so the
    // comparison must not rely on plain alignment. The next line checks the same with both signs
    // negative.
    EXPECT_GT(D("12345678901234567890123456789012345678"), D("0.000000000001"));
    EXPECT_LT(D("-12345678901234567890123456789012345678"), D("-0.000000000001"));
}

TEST(Decimal, WideProductsKeepLeadingDigits)
{
    // 28-digit operands: the product needs more than 38 digits, so decimals
    // are given up (rounded) rather than the value.
    const Decimal a = D("1234567890123456.789012345678");
    // The final 1 stands at 1e-21 and adds about 0.00000123 to the product, which turns
    // ...012.345678 into ...012.345679. A product that dropped the low digits of an operand would
    // miss it.
    const Decimal b = D("1000000.000000000000000000001");
    const Decimal p = a * b;
    EXPECT_EQ(p.round(6).toString(6), "1234567890123456789012.345679");
    // An integer result has no decimals to give up, so a 39th digit has to throw instead of losing
    // value.
    EXPECT_THROW(D("99999999999999999999999999999999999999") * Decimal(10), std::overflow_error);
}

TEST(Decimal, Division)
{
    // The second argument is the number of decimals kept. The quotient is rounded there, not cut:
    // 2/3 at six places ends in 7.
    EXPECT_EQ(Decimal(1).divide(Decimal(3), 6).toString(), "0.333333");
    EXPECT_EQ(Decimal(2).divide(Decimal(3), 6).toString(), "0.666667");
    EXPECT_EQ(Decimal(-2).divide(Decimal(3), 2).toString(), "-0.67");
    EXPECT_EQ(D("1.16").divide(D("1.16"), 6).toString(), "1");
    EXPECT_EQ(D("100").divide(D("0.0003"), 2).toString(), "333333.33");
    // The same tie under both modes: 0.5 goes away from zero to 1 by default, and to the even
    // neighbour 0 with HalfEven. 1.5 goes to 2 either way, since 2 is even.
    EXPECT_EQ(D("0.5").divide(Decimal(1), 0).toString(), "1");
    EXPECT_EQ(D("0.5").divide(Decimal(1), 0, Rounding::HalfEven).toString(), "0");
    EXPECT_EQ(D("1.5").divide(Decimal(1), 0, Rounding::HalfEven).toString(), "2");
    EXPECT_EQ(D("-0.001").divide(Decimal(1), 2).toString(), "0");
    EXPECT_THROW(Decimal(1).divide(Decimal(), 2), std::domain_error);
}

TEST(Decimal, RoundingModes)
{
    // The three results are for round, roundBankers and truncate. They part on exact ties: 2.665
    // at two places gives 2.67 away from zero, 2.66 to even because 6 is even, and 2.66 cut.
    // 2.50001 is past the tie, so both rounding modes give 3. Asking for more places than there
    // are adds no zeros: 1.2 at four stays 1.2.
    struct Case {
        const char *in;
        int n;
        const char *away, *even, *trunc;
    } cases[] = {
        {"2.675", 2, "2.68", "2.68", "2.67"},     {"2.665", 2, "2.67", "2.66", "2.66"},
        {"-2.675", 2, "-2.68", "-2.68", "-2.67"}, {"0.5", 0, "1", "0", "0"},
        {"1.5", 0, "2", "2", "1"},                {"2.5", 0, "3", "2", "2"},
        {"-2.5", 0, "-3", "-2", "-2"},            {"2.50001", 0, "3", "3", "2"},
        {"10.12345", 4, "10.1235", "10.1234", "10.1234"}, {"9.995", 2, "10", "10", "9.99"},
        {"1.2", 4, "1.2", "1.2", "1.2"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(D(c.in).round(c.n).toString(), c.away) << c.in;
        EXPECT_EQ(D(c.in).roundBankers(c.n).toString(), c.even) << c.in;
        EXPECT_EQ(D(c.in).truncate(c.n).toString(), c.trunc) << c.in;
    }
    EXPECT_EQ(D("-0.004").toString(2), "0.00"); // never "-0.00"
    EXPECT_EQ(D("3").toString(2), "3.00");
    // toString(n) rounds ties away from zero as round() does, so -0.5 without decimals is -1.
    EXPECT_EQ(D("-0.5").toString(0), "-1");
}

TEST(Decimal, FixedDecimalsText)
{
    // Unlike toString() without an argument, this form pads with zeros to exactly n decimals.
    // Rounding may carry into a new digit: 20 nines with .999999 at two places become 1 followed
    // by 20 zeros.
    const struct {
        const char *in;
        int n;
        const char *out;
    } cases[] = {
        {"0.005", 6, "0.005000"},
        {"-0.005", 6, "-0.005000"},
        {"123.45", 6, "123.450000"},
        {"0.000", 6, "0.000000"},
        {"0.0000004", 6, "0.000000"},
        {"-0.0000005", 6, "-0.000001"},
        {"7", 0, "7"},
        {"1160.464", 0, "1160"},
        // Mantissas past 64 bits.
        {"-99999999999999999999.999999", 2, "-100000000000000000000.00"},
        {"12345678901234567890123456.78", 1, "12345678901234567890123456.8"},
        {"0.000000000000000000000000000001", 30, "0.000000000000000000000000000001"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(D(c.in).toString(c.n), c.out) << c.in;
        char buf[Decimal::MaxChars];
        // The string is built from the returned length, so the test doesn't count on a terminating
        // zero in buf.
        EXPECT_EQ(std::string(buf, size_t(D(c.in).toChars(buf, c.n))), c.out) << c.in;
    }
    // The longest text there is fits the buffer.
    const Decimal mayor = -D("99999999999999999999999999999999999999");
    char buf[Decimal::MaxChars];
    // Sign, 38 digits, point and MaxScale zeros: the widest output, which MaxChars has to hold.
    EXPECT_EQ(mayor.toChars(buf, Decimal::MaxScale), 1 + 38 + 1 + Decimal::MaxScale);
}

TEST(Decimal, ComparisonIgnoresScale)
{
    EXPECT_EQ(D("1.50"), D("1.5"));
    EXPECT_LT(D("-2"), D("-1.99"));
    EXPECT_GT(D("0.001"), Decimal());
    EXPECT_LT(D("99.9999999999"), Decimal(100));
    // Equal values must hash alike, or a QHash would keep 1.50 and 1.5 as two keys.
    EXPECT_EQ(qHash(D("1.50")), qHash(D("1.5")));
    EXPECT_EQ(D("-3.2").abs(), D("3.2"));
    EXPECT_EQ(D("-3.2").sign(), -1);
    EXPECT_EQ(Decimal().sign(), 0);
    EXPECT_TRUE(D("0.000").isZero());
    // Cuts toward zero; rounding down would give -8.
    EXPECT_EQ(D("-7.9").toInt64(), -7);
}

TEST(Decimal, FromVariantAndDouble)
{
    bool ok = false;
    EXPECT_EQ(Decimal::fromVariant(QVariant(2.675), &ok).toString(), "2.675");
    EXPECT_TRUE(ok);
    EXPECT_EQ(Decimal::fromVariant(QVariant(0.1)).toString(), "0.1");
    EXPECT_EQ(Decimal::fromVariant(QVariant(1e20)).toString(), "100000000000000000000");
    // This is -(2^53 + 1), which a double can't hold. A conversion that passed through double
    // would end in 992.
    EXPECT_EQ(Decimal::fromVariant(QVariant(qint64(-9007199254740993))).toString(), "-9007199254740993");
    EXPECT_EQ(Decimal::fromVariant(QVariant(QStringLiteral("1234.5600"))).toString(), "1234.56");
    EXPECT_TRUE(Decimal::fromVariant(QVariant()).isZero());
    EXPECT_EQ(Decimal::fromVariant(D("3.25").toVariant()), D("3.25"));
    // ok is still true from the conversion above, so it must be cleared here.
    Decimal::fromVariant(QVariant(QStringLiteral("n/a")), &ok);
    EXPECT_FALSE(ok);
    Decimal::fromDouble(std::numeric_limits<double>::quiet_NaN(), &ok);
    EXPECT_FALSE(ok);
}

// A double becomes the value of its shortest text that reads back as it:
// checked against that text as Qt writes it, for awkward values and a spread
// of bit patterns (the whole range of exponents, both signs).
TEST(Decimal, DoublesBecomeTheirShortestText)
{
    // The reference route: Qt's shortest text that reads back as the same double, then the parser.
    const auto comoTexto = [](double v) {
        return Decimal::fromString(QString::number(v, 'g', QLocale::FloatingPointShortest));
    };
    const double awkward[] = {0.1, 0.2, 0.3, 1e-7, 123456789.123456, 9007199254740993.0, 9007199254740992.0,
                              -0.0, 0.0, 2.675, 1.005, 0.16, 5e-324, 2.2250738585072014e-308, 1e22, 1e23,
                              4.35, 16.0 * 0.16, 100.0 / 3.0, -1234.5678, 1e-30, 1.5e-31, 99999999999999.99};
    for (const double v : awkward) {
        bool ok = false;
        const Decimal d = Decimal::fromDouble(v, &ok);
        EXPECT_EQ(d, comoTexto(v)) << v;
        // Equality ignores scale, so scale and mantissa are compared too; otherwise 1.50 in place
        // of 1.5 would pass.
        EXPECT_EQ(d.scale(), comoTexto(v).scale()) << v;
        EXPECT_EQ(d.mantissa(), comoTexto(v).mantissa()) << v;
        EXPECT_TRUE(ok) << v;
    }
    EXPECT_EQ(Decimal::fromDouble(0.1), D("0.1"));
    EXPECT_EQ(Decimal::fromDouble(1e-7), D("0.0000001"));
    EXPECT_EQ(Decimal::fromDouble(123456789.123456), D("123456789.123456"));
    EXPECT_EQ(Decimal::fromDouble(9007199254740993.0), D("9007199254740992"));
    EXPECT_EQ(Decimal::fromDouble(-0.0), D("0"));
    // A fixed nonzero seed for the xorshift steps below, so each run tests the same values and a
    // failure can be repeated. Zero would stay zero forever.
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 200000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        double v;
        // Takes the 64 bits as a double, which reaches tiny and huge exponents that ordinary
        // arithmetic seldom gives. NaN and infinity patterns are skipped here and tested at the
        // end.
        std::memcpy(&v, &x, sizeof v);
        if (!std::isfinite(v))
            continue;
        bool ok = false, okTexto = false;
        const Decimal d = Decimal::fromDouble(v, &ok);
        const Decimal t = Decimal::fromString(QString::number(v, 'g', QLocale::FloatingPointShortest), &okTexto);
        // Huge doubles don't fit in 38 digits, so ok may be false; what counts is that both routes
        // agree on it.
        ASSERT_EQ(ok, okTexto) << v;
        ASSERT_EQ(d, t) << v;
        ASSERT_EQ(d.scale(), t.scale()) << v;
        ASSERT_EQ(d.mantissa(), t.mantissa()) << v;
    }
    // Amounts and rates as the database keeps them: a few decimals.
    for (int i = 0; i < 200000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        const int decimales = int(x % 9);
        // The shift leaves 44 bits, so the value is never negative, and the varying modulus, from
        // 2^13 up, mixes small and large amounts. With entero 12345, two decimals and an odd i, v
        // is -123.45.
        const std::int64_t entero = std::int64_t(x >> 20) % (std::int64_t(1) << (13 + int(x % 40)));
        const double v = double(i % 2 ? -entero : entero) / std::pow(10.0, decimales);
        bool ok = false;
        const Decimal d = Decimal::fromDouble(v, &ok);
        const Decimal t = comoTexto(v);
        ASSERT_TRUE(ok) << v;
        ASSERT_EQ(d, t) << v;
        ASSERT_EQ(d.scale(), t.scale()) << v;
        ASSERT_EQ(d.mantissa(), t.mantissa()) << v;
    }
    for (const double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()}) {
        bool ok = true;
        EXPECT_TRUE(Decimal::fromDouble(v, &ok).isZero());
        EXPECT_FALSE(ok);
    }
}

TEST(Decimal, TravelsInQVariant)
{
    const QVariant v = D("1234.50").toVariant();
    EXPECT_EQ(v.toString(), "1234.5");
    EXPECT_EQ(v.value<Decimal>(), D("1234.5"));
    // The variants were made from different texts of one number, so they must compare by value.
    EXPECT_EQ(v, QVariant::fromValue(D("1234.500")));
}
