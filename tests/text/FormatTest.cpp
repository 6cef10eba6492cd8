/*
 * Checks Format, which prints numbers, dates and texts through Visual Basic style masks, mostly
 * with tables of value, mask and expected text. Numbers are given as text and turned into Decimal,
 * so ties are judged on the exact value and not on a binary approximation. Other tests cover how
 * the value's type decides the route: numeric text is treated as a number, date text as a date,
 * and text that is neither comes back unchanged. Month and day names are expected in Spanish.
 */
#include "platform/text/Format.h"

#include "text/TextTestUtil.h"

#include <gtest/gtest.h>

#include <ctime>

using nuv::text::Decimal;
using nuv::text::Format;

namespace {

Decimal D(const char *s) { return nuv::test::dec(s); }

struct NumCase {
    const char *value;
    const char *mask;
    const char *expected;
};

} // namespace

TEST(Format, NumberMasks)
{
    // Semicolons split a mask into positive, negative and zero sections. The negative section
    // supplies its own sign, so -3 with "(0.00)" gives "(3.00)", and a space after the semicolon
    // is printed. An empty negative section falls back to the first one with a minus sign. The
    // section is chosen after rounding: -0.001 at two places counts as zero and prints "cero".
    // Digits beyond the mask's places are never lost, while literals among the places stay put, as
    // in the telephone row.
    const NumCase cases[] = {
        // half-way cases round away from zero on the exact value
        {"2.675", "0.00", "2.68"},
        {"-2.675", "0.00", "-2.68"},
        {"1.005", "#,##0.00", "1.01"},
        {"0.125", "0.00", "0.13"},
        {"10.12345", "##0.000000", "10.123450"},
        {"10.1234565", "##0.000000", "10.123457"},
        {"0.0000005", "#0.000000", "0.000001"},
        {"2.5", "0", "3"},
        {"-2.5", "0", "-3"},
        // grouping, zero, negative and large values
        {"1234567.891", "#,##0.00", "1,234,567.89"},
        {"0", "#,##0.00", "0.00"},
        {"-1234.5", "#,##0.00", "-1,234.50"},
        {"999.999", "#,##0.00", "1,000.00"},
        {"12345678901234567890.5", "#,##0.00", "12,345,678,901,234,567,890.50"},
        {"123456789", "#,##0", "123,456,789"},
        {"5", "0,000", "0,005"},
        {"1234.5", "$###,###,##0.00", "$1,234.50"},
        {"0.5", "$###,###,##0.00", "$0.50"},
        {"1234567890123.45", "$###,###,###,###,##0.00", "$1,234,567,890,123.45"},
        {"-1234.5", "$#,##0.00", "-$1,234.50"},
        {"1234.5", "$ #,##0.00", "$ 1,234.50"},
        {"98765.4321", "\xE2\x82\xAC###,###,##0.00", "\xE2\x82\xAC" "98,765.43"},
        {"12.3", "$##,###,###,##0.00", "$12.30"},
        // optional decimals
        {"1.5", "####0.00##", "1.50"},
        {"1.23456", "####0.00##", "1.2346"},
        {"1.2345", "####0.00##", "1.2345"},
        {"1.23", "#########0.00####", "1.23"},
        {"0.123456789", "####0.000000##", "0.12345679"},
        {"0.125", "0.##", "0.13"},
        {"5.1", "0.##", "5.1"},
        {"5", "0.##", "5."}, // VB keeps the point when no decimal is written
        // no integer digit places
        {"0.5", "######.00", ".50"},
        {"123.456", "######.00", "123.46"},
        {"0.5", "#.##", ".5"},
        {"12.5", "$.00", "$12.50"},
        {"5551234567", "(###) ###-####", "(555) 123-4567"},
        {"0", "#", ""},
        {"0", "##0", "0"},
        {"7", "#", "7"},
        // zero padding
        {"5", "000000", "000005"},
        {"1234567", "000000", "1234567"},
        {"1", "#####00", "01"},
        {"123", "#####00", "123"},
        {"1.6", "00", "02"},
        {"0.999", "000000000.00", "000000001.00"},
        {"999999999.995", "000000000.00", "1000000000.00"},
        {"-0.5", "000.0", "-000.5"},
        // sections
        {"-5", "$#,###,###,###,##0.00; -$#,###,###,###,##0.00", " -$5.00"},
        {"5", "$#,###,###,###,##0.00; -$#,###,###,###,##0.00", "$5.00"},
        {"0", "$###,###,##0.00##; -$###,###,##0.00##;", "$0.00"},
        {"-1.5", "$###,###,##0.00##; -$###,###,##0.00##;", " -$1.50"},
        {"0", "0.00;(0.00);\"cero\"", "cero"},
        {"-3", "0.00;(0.00);\"cero\"", "(3.00)"},
        {"-3", "0.00;;\"cero\"", "-3.00"},
        // a value shown as zero is never negative
        {"-0.001", "0.00", "0.00"},
        {"-0.004", "#,##0.00", "0.00"},
        {"-0.001", "0.00;(0.00);\"cero\"", "cero"},
        // percent, literals, named formats
        {"0.1234", "0.00%", "12.34%"},
        {"0.1234", "Percent", "12.34%"},
        {"1234.5", "Standard", "1,234.50"},
        {"1234.5", "Fixed", "1234.50"},
        {"-1234.5", "Currency", "-$1,234.50"},
        {"1234.50", "General Number", "1234.5"},
        {"1234.50", "", "1234.5"},
        {"5", "0 \"pzas\"", "5 pzas"},
        {"5", "0\\%", "5%"},
        {"0", "Yes/No", "No"},
        {"2", "True/False", "True"},
    };
    for (const NumCase &c : cases) {
        // Mask and expected text are read as UTF-8 because the euro sign is written as its three
        // bytes.
        EXPECT_EQ(Format(D(c.value), QString::fromUtf8(c.mask)), QString::fromUtf8(c.expected))
            << c.value << " with " << c.mask;
    }
}

TEST(Format, OtherValueTypes)
{
    EXPECT_EQ(Format(42, "000"), "042");
    EXPECT_EQ(Format(qint64(-7), "00"), "-07");
    EXPECT_EQ(Format(1234567LL, "#,##0"), "1,234,567");
    EXPECT_EQ(Format(2.675, "0.00"), "2.68"); // doubles go through their shortest text
    EXPECT_EQ(Format(1.005, "0.00"), "1.01");
    EXPECT_EQ(Format(QStringLiteral("12.5"), "0.00"), "12.50");
    EXPECT_EQ(Format(QStringLiteral("7"), "#####00"), "07");
    // A null text gives an empty result and not "00"; a text that is no number passes through the
    // numeric mask as it is.
    EXPECT_EQ(Format(QString(), "#####00"), "");
    EXPECT_EQ(Format(QStringLiteral("abc"), "#####00"), "abc");
    EXPECT_EQ(Format(QStringLiteral("2024-03-05T14:07:09"), "dd/mm/yyyy"), "05/03/2024");
    EXPECT_EQ(Format(QStringLiteral("no date"), "dd/mm/yyyy"), "no date");
    EXPECT_EQ(Format(QVariant(), "0.00"), "");
    // A fourth section is used for null. Without one, as in the line above, null prints nothing.
    EXPECT_EQ(Format(QVariant(), "0.00;-0.00;0;\"nulo\""), "nulo");
    EXPECT_EQ(Format(QVariant(3), "0.00"), "3.00");
    // The double sum is 0.30000000000000004, which two decimals bring back to 0.30.
    EXPECT_EQ(Format(QVariant(0.1 + 0.2), "0.00"), "0.30");
    EXPECT_EQ(Format(D("9.5").toVariant(), "0"), "10");
    EXPECT_EQ(Format(QVariant(QDate(2024, 1, 31)), "yyyy-mm-dd"), "2024-01-31");
}

TEST(Format, DateMasks)
{
    // Month 3, day 5, hour 14 and minute 7 all differ, so a mask that mixes up two fields can't
    // pass by chance.
    const QDateTime dt(QDate(2024, 3, 5), QTime(14, 7, 9)); // a Tuesday
    // Letter case doesn't tell months from minutes; the neighbours do. mm after hours or before
    // seconds is minutes, so "mm:ss" gives 07:09, while "MM" alone gives month 03. Hours run to 12
    // when the mask has an AM/PM mark. y is the day of the year: 31 + 29 + 5 = 65 in a leap year.
    // "mar" is right for both mmm and ddd, as marzo and martes begin alike.
    const struct {
        const char *mask;
        const char *expected;
    } cases[] = {
        {"yyyy-mm-ddThh:mm:ss", "2024-03-05T14:07:09"},
        {"yyyy-mm-ddTHH:MM:SS", "2024-03-05T14:07:09"},
        {"yyyy-mm-dd", "2024-03-05"},
        {"YYYY-MM-DD", "2024-03-05"},
        {"dd/mm/yyyy", "05/03/2024"},
        {"mm/dd/yyyy", "03/05/2024"},
        {"dd/mm/yyyy hh:mm:ss", "05/03/2024 14:07:09"},
        {"hh:mm:ss", "14:07:09"},
        {"HH:mm:ss", "14:07:09"},
        {"mm:ss", "07:09"},
        {"dd/mmm/yyyy", "05/mar/2024"},
        {"dd/MMM/yyyy", "05/mar/2024"},
        {"yyyymmdd", "20240305"},
        {"MM", "03"},
        {"dd", "05"},
        {"mmm", "mar"},
        {"mmmm", "marzo"},
        {"dddd", "martes"},
        {"ddd", "mar"},
        {"d/m/yy", "5/3/24"},
        {"hh:mm AM/PM", "02:07 PM"},
        {"h:nn a/p", "2:07 p"},
        {"q", "1"},
        {"y", "65"},
        {"dd \"de\" mmmm \"de\" yyyy", "05 de marzo de 2024"},
        {"dddddd", "martes, 5 de marzo de 2024"},
        {"", "05/03/2024 14:07:09"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Format(dt, QString::fromLatin1(c.mask)), QString::fromUtf8(c.expected)) << c.mask;

    EXPECT_EQ(Format(QDate(2023, 12, 1), "dd/mmm/yyyy"), "01/dic/2023");
    // With an empty mask a plain date prints without a time, unlike the QDateTime in the table's
    // last row.
    EXPECT_EQ(Format(QDate(2023, 12, 1), ""), "01/12/2023");
    // Half past midnight is hour 0, which the 12-hour clock writes as 12.
    EXPECT_EQ(Format(QDateTime(QDate(2024, 1, 1), QTime(0, 30)), "hh:mm AM/PM"), "12:30 AM");
    EXPECT_EQ(Format(QDateTime(), "yyyy"), "");
    EXPECT_EQ(nuv::text::dayName(3, false), QString::fromUtf8("miércoles"));
}

// A date kept as text prints as what it names, in each form it is kept in;
// a text naming no real moment prints as it is.
TEST(Format, DateTextsInEveryForm)
{
    // Where both columns are equal in the later rows, the text was refused: 30 February, hour 25,
    // a stray letter, a comma before the milliseconds, a T after a slashed date, or a one-digit
    // month in the year-first form. Slashed dates are read day first and may have one-digit parts.
    // A date without a time prints as midnight.
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"2024-03-05T14:07:09", "05/03/2024 14:07:09"},
        {"2024-03-05 14:07:09", "05/03/2024 14:07:09"},
        {"2024-03-05T14:07:09.250", "05/03/2024 14:07:09"},
        {"  2024-03-05 14:07:09 ", "05/03/2024 14:07:09"},
        {"2024-03-05", "05/03/2024 00:00:00"},
        {"05/03/2024 14:07:09", "05/03/2024 14:07:09"},
        {"05/03/2024", "05/03/2024 00:00:00"},
        {"5/3/2024 4:07:09", "05/03/2024 04:07:09"},
        {"5/3/2024", "05/03/2024 00:00:00"},
        {"2024-02-30T10:00:00", "2024-02-30T10:00:00"},
        {"2024-03-05T25:00:00", "2024-03-05T25:00:00"},
        {"2024-03-05T14:07:0x", "2024-03-05T14:07:0x"},
        {"2024-03-05X14:07:09", "2024-03-05X14:07:09"},
        {"2024-03-05T14:07:09,250", "2024-03-05T14:07:09,250"},
        {"05/03/2024T14:07:09", "05/03/2024T14:07:09"},
        {"2024-3-05", "2024-3-05"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Format(QString::fromLatin1(c.text), QStringLiteral("dd/mm/yyyy hh:mm:ss")), QString::fromLatin1(c.expected))
            << c.text;
}

// An hour the local clock skipped names no moment there, as Qt reads it.
TEST(Format, DateTextInAnHourTheClockSkipped)
{
    const QByteArray before = qgetenv("TZ");
    // qgetenv gives an empty value both for an unset variable and for an empty one, so this flag
    // decides between restoring TZ and removing it.
    const bool had = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "America/Mexico_City");
    // Makes the C library read TZ again; changing the variable alone may leave the former zone in
    // use.
    tzset();
    // On that day clocks there went from 02:00 straight to 03:00, so 02:30 did not exist and 03:30
    // did. Both results are kept and checked after the zone is restored, so the tests that follow
    // run in their usual zone.
    const QString skipped = Format(QStringLiteral("2021-04-04T02:30:00"), QStringLiteral("dd/mm/yyyy hh:mm"));
    const QString after = Format(QStringLiteral("2021-04-04T03:30:00"), QStringLiteral("dd/mm/yyyy hh:mm"));
    if (had)
        qputenv("TZ", before);
    else
        qunsetenv("TZ");
    tzset();
    EXPECT_EQ(skipped, QStringLiteral("2021-04-04T02:30:00"));
    EXPECT_EQ(after, QStringLiteral("04/04/2021 03:30"));
}
