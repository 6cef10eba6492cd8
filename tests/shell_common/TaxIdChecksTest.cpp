#include "shell/common/TaxIdChecks.h"

#include <gtest/gtest.h>

using namespace nuv::shell;

namespace {

struct Case {
    const char *text;
    bool wrong; // validators answer true for a wrong input
};

} // namespace

TEST(TaxIdChecks, ValidaFormatoRFC)
{
    const Case cases[] = {
        {"XAXX010101000", false}, {"xaxx010101000", false}, {"ABC850101AB1", false},
        {"A&C850101AB1", false},  {"ABCD8501011&A", false},
        {"ÑAB850101AB1", true},   {"ABC85O101AB1", true},   {"ABC850101AB", true},
        {"ABC850101AB1 ", true},  {" ABC850101AB1", true},  {"ABCD85010AB12", true},
        {"AB1850101AB1", true},   {"ABC850101A-1", true},   {"", true},
        {"ABCD850101AB1X", true}, {"ABC 850101AB1", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ValidaFormatoRFC(QString::fromUtf8(c.text)), c.wrong) << c.text;

    // Capitals only: small letters fail wherever a letter is checked.
    const Case exact[] = {
        {"XAXX010101000", false}, {"A&C850101AB1", false}, {"xAXX010101000", true},
        {"XAXX010101a00", true},  {"ÑAB850101AB1", true},
    };
    for (const Case &c : exact)
        EXPECT_EQ(ValidaFormatoRFC(QString::fromUtf8(c.text), Qt::CaseSensitive), c.wrong) << c.text;
}

TEST(TaxIdChecks, ValidaFormatoRFCConEnie)
{
    // Capitals only, with Ñ a letter in the letter and the last three places.
    const Case cases[] = {
        {"ÑAB850101AB1", false},  {"PEÑA850101AB1", false}, {"A&C850101ABÑ", false}, {"XEXX010101000", false},
        {"ñAB850101AB1", true},   {"PEñA850101AB1", true},  {"ABC850101ABñ", true},  {"ABCÑ50101AB1", true},
        {"ABCD850101AB1 ", true}, {"ABCD85010AB1", true},   {"xAXX010101000", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ValidaFormatoRFCConEnie(QString::fromUtf8(c.text)), c.wrong) << c.text;
}

TEST(TaxIdChecks, ValidaRFCExpresion)
{
    const Case cases[] = {
        {"A", true},
        {"  B  ", true},
        {"", true},
        {"XEXX010101000", false},
        {"xexx010101000", true},
        {"RFC XAXX010101000.", false},
        {"ABCD851939XY1", false},
        {"ABCD850141XY1", true},
        {"ÑAB850101AB1", false},
        {"AB,850101AB1", false},
        {"ABC852101AB1", true}, // tens digit of the month 2
        {"ABC8501O1AB1", true},
        {"ABC850101AB", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ValidaRFCExpresion(QString::fromUtf8(c.text)), c.wrong) << c.text;
}

TEST(TaxIdChecks, ValidaCURP)
{
    const Case cases[] = {
        {"XAXX000101HXXXXXA1", false},
        {"xaxx000101hxxxxxa1", true},
        {"XAXX000101ZXXXXXA1", true}, // eleventh character not M, H or a comma
        {"XAXX000101,XXXXXA1", false},
        {"GOMC850101MDFRRR09", false},
        {"GOMC850101MDFRÑR09", false},
        {"GOMC850101MDFAAA09", true}, // vowels where consonants go
        {"BCXX000101HXXXXXA1", true}, // second character must be a vowel or X
        {"CURP: XAXX000101HXXXXXA1 ok", false},
        {"XAXX000101HXXXXXA", true},
        {"", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ValidaCURP(QString::fromUtf8(c.text)), c.wrong) << c.text;
}
