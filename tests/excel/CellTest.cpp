/*
 * Checks how cell values become text, how Excel serial numbers map to dates and back, and which
 * number formats mark a date. Most tests run a table of inputs and expected results, and print the
 * input when a row fails.
 */
#include "platform/excel/Cell.h"
#include "platform/excel/XlsxReader.h"

#include <gtest/gtest.h>

using namespace nuv::excel;

TEST(ExcelCell, NumberToTextIsPlainDecimal)
{
    // Both zeros give "0", and no value may come out with an exponent, however small or large.
    // 9007199254740993 has no double of its own: the literal itself becomes ...992 before
    // numberToText sees it.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1, "1"},
        {12.5, "12.5"},
        {5010101, "5010101"},
        {-3.75, "-3.75"},
        {0, "0"},
        {-0.0, "0"},
        {0.1 + 0.2, "0.3"},         // 15 significant digits, as Excel shows it
        {2.9999999999999996, "3"},
        {0.35, "0.35"},
        {123456789.125, "123456789.125"},
        {1e-7, "0.0000001"},
        {1e20, "100000000000000000000"},
        {9007199254740993.0, "9007199254740992"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numberToText(c.value), QString::fromLatin1(c.text)) << c.text;
}

TEST(ExcelCell, SerialsFollowExcelsCalendar)
{
    // The table steps from 59 to 61 because Excel counts a 29 February 1900 that never existed, as
    // serial 60. The fraction is the part of the day: .75 of 24 hours is 18:00. Each row is
    // checked in both directions.
    const struct {
        double serial;
        QDateTime when;
    } cases[] = {
        {1, QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC)},
        {59, QDateTime(QDate(1900, 2, 28), QTime(0, 0), Qt::UTC)},
        {61, QDateTime(QDate(1900, 3, 1), QTime(0, 0), Qt::UTC)},
        {45351, QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC)},
        {45351.75, QDateTime(QDate(2024, 2, 29), QTime(18, 0), Qt::UTC)},
        {2958465, QDateTime(QDate(9999, 12, 31), QTime(0, 0), Qt::UTC)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(serialToDateTime(c.serial), c.when) << c.serial;
        EXPECT_DOUBLE_EQ(dateTimeToSerial(c.when), c.serial) << c.serial;
    }
    // Just outside the range there is no date: below zero, and one day after 2958465, the last day
    // of 9999.
    EXPECT_FALSE(serialToDateTime(-1).isValid());
    EXPECT_FALSE(serialToDateTime(2958466).isValid());
    EXPECT_TRUE(Cell::fromSerial(3e6).isNumber()); // past 9999: stays a number
}

TEST(ExcelCell, ToTextPerType)
{
    EXPECT_EQ(Cell().toText(), QString());
    EXPECT_EQ(Cell("01010101").toText(), "01010101");
    EXPECT_EQ(Cell(QDate(2022, 1, 1)).toText(), "2022-01-01");
    EXPECT_EQ(Cell(QDateTime(QDate(2023, 5, 6), QTime(7, 8, 9))).toText(), "2023-05-06T07:08:09");
    EXPECT_EQ(Cell(true).toText(), "TRUE");
    EXPECT_EQ(Cell(false).toText(), "FALSE");
    // An invalid date makes a null cell, while an empty text is checked as empty.
    EXPECT_TRUE(Cell(QDate()).isNull());
    EXPECT_TRUE(Cell("").isEmpty());
}

TEST(ExcelCell, DateFormatCodes)
{
    // Letters such as d, m, y or h make a date format when they stand as codes, not when quoted,
    // escaped or part of a colour name like [Red].
    const struct {
        const char* code;
        bool isDate;
    } cases[] = {
        {"yyyy-mm-dd", true},
        {"dd/mm/yyyy hh:mm", true},
        {"[$-80A]dddd, d \"de\" mmmm \"de\" yyyy", true},
        {"h:mm AM/PM", true},
        {"General", false},
        {"0.00", false},
        {"#,##0.00;[Red]-#,##0.00", false},
        {"\"day\" 0", false},        // quoted letters are literal text
        {"0\\d", false},             // escaped letter
        {"_-* #,##0.00_-", false},
        {"0.00;dd/mm/yyyy", false}, // only the first section decides
    };
    for (const auto& c : cases)
        EXPECT_EQ(isDateFormatCode(QString::fromUtf8(c.code)), c.isDate) << c.code;
}
