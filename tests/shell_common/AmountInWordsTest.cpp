/*
 * Pins the exact text ImporteConLetra returns for an amount and a currency word, and the currency
 * word PalabraMoneda finds for a code. Amounts start as decimal text and results are compared as
 * whole strings, so blanks, parentheses and the cents fraction count as much as the words. The
 * cases go from zero up through the millions, then through other currency words, and end at the
 * size where no text is given.
 */
#include "shell/common/AmountInWords.h"
#include "text/TextTestUtil.h"

#include <gtest/gtest.h>

using nuv::shell::ImporteConLetra;
using nuv::shell::PalabraMoneda;
using nuv::text::Decimal;

namespace {

Decimal D(const char *s) { return nuv::test::dec(s); }

} // namespace

TEST(AmountInWords, Pesos)
{
    // The whole part is read in groups of three digits: 45300 is 45 thousand and 300, hence
    // CUARENTA Y CINCO MIL TRESCIENTOS. A whole part of zero has no word, and the noun stays PESOS
    // even after UN. The blank after the opening parenthesis is absent for some amounts in the
    // millions, such as 1000000 and 100000000 but not 200000000, so it must be kept row by row.
    const struct {
        const char *amount, *words;
    } cases[] = {
        {"0.50", "( PESOS 50/100 M.N.)"},
        {"0", "( PESOS 00/100 M.N.)"},
        {"1", "( UN PESOS 00/100 M.N.)"},
        {"15", "( QUINCE PESOS 00/100 M.N.)"},
        {"10", "( DIEZ PESOS 00/100 M.N.)"},
        {"20", "( VEINTE PESOS 00/100 M.N.)"},
        {"21", "( VEINTIUN PESOS 00/100 M.N.)"},
        {"22", "( VEINTIDOS PESOS 00/100 M.N.)"},
        {"31", "( TREINTA Y UN PESOS 00/100 M.N.)"},
        {"100", "( CIEN PESOS 00/100 M.N.)"},
        {"101", "( CIENTO UN PESOS 00/100 M.N.)"},
        {"115", "( CIENTO QUINCE PESOS 00/100 M.N.)"},
        {"999", "( NOVECIENTOS NOVENTA Y NUEVE PESOS 00/100 M.N.)"},
        {"1000", "( UN MIL PESOS 00/100 M.N.)"},
        {"1500.75", "( UN MIL QUINIENTOS PESOS 75/100 M.N.)"},
        {"10000", "( DIEZ MIL PESOS 00/100 M.N.)"},
        {"16000", "( DIECISEIS MIL PESOS 00/100 M.N.)"},
        {"20000", "( VEINTE MIL PESOS 00/100 M.N.)"},
        {"21000", "( VEINTIUN MIL PESOS 00/100 M.N.)"},
        {"45300", "( CUARENTA Y CINCO MIL TRESCIENTOS PESOS 00/100 M.N.)"},
        {"100000", "( CIEN MIL PESOS 00/100 M.N.)"},
        {"101000", "( CIENTO UN MIL PESOS 00/100 M.N.)"},
        {"110000", "( CIENTO DIEZ MIL PESOS 00/100 M.N.)"},
        {"1000000", "(UN MILLON PESOS 00/100 M.N.)"},
        {"1234567.89", "(UN MILLON DOSCIENTOS TREINTA Y CUATRO MIL QUINIENTOS SESENTA Y SIETE PESOS 89/100 M.N.)"},
        {"2000000", "( DOS MILLONES PESOS 00/100 M.N.)"},
        {"12000000", "( DOCE MILLONES PESOS 00/100 M.N.)"},
        {"21000000", "( VEINTIUN MILLONES PESOS 00/100 M.N.)"},
        {"22000000", "( VEINTIDOS MILLONES PESOS 00/100 M.N.)"},
        {"34000000", "( TREINTA Y CUATRO MILLONES PESOS 00/100 M.N.)"},
        {"100000000", "(CIEN MILLONES PESOS 00/100 M.N.)"},
        {"101000000", "(CIENTO UN MILLONES PESOS 00/100 M.N.)"},
        {"200000000", "( DOSCIENTOS MILLONES PESOS 00/100 M.N.)"},
        {"999999999.99",
         "( NOVECIENTOS NOVENTA Y NUEVE MILLONES NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE PESOS "
         "99/100 M.N.)"},
        // sign ignored, cents rounded half away from zero
        {"-1500.75", "( UN MIL QUINIENTOS PESOS 75/100 M.N.)"},
        {"0.999", "( UN PESOS 00/100 M.N.)"},
        {"10.005", "( DIEZ PESOS 01/100 M.N.)"},
        {"10.004", "( DIEZ PESOS 00/100 M.N.)"},
    };
    // The amount is streamed so that a failure names its row.
    for (const auto &c : cases)
        EXPECT_EQ(ImporteConLetra(D(c.amount), QStringLiteral("PESOS")), QString::fromLatin1(c.words)) << c.amount;
}

TEST(AmountInWords, CurrencyWord)
{
    EXPECT_EQ(ImporteConLetra(D("1234.56"), QStringLiteral("dolares")),
              " UN MIL DOSCIENTOS TREINTA Y CUATRO 56/100 DOLARES");
    // The word is trimmed and put in capitals before it is compared; only then does it get the
    // parentheses and M.N.
    EXPECT_EQ(ImporteConLetra(D("5"), QStringLiteral("  pesos ")), "( CINCO PESOS 00/100 M.N.)");
    EXPECT_EQ(ImporteConLetra(D("5"), QStringLiteral(" Euros ")), " CINCO 00/100 EUROS");
    // The match is on the whole word: a text that merely begins with PESOS is written after the
    // fraction like a foreign currency.
    EXPECT_EQ(ImporteConLetra(D("5"), QStringLiteral("PESOS MEXICANOS")), " CINCO 00/100 PESOS MEXICANOS");
    EXPECT_EQ(PalabraMoneda(QStringLiteral("mxn")), "PESOS");
    EXPECT_EQ(PalabraMoneda(QStringLiteral("USD")), "DOLARES");
    EXPECT_EQ(PalabraMoneda(QStringLiteral(" EUR ")), "EUROS");
    // An unknown code gives an empty word, as an empty code does, and not the code itself.
    EXPECT_EQ(PalabraMoneda(QStringLiteral("JPY")), "");
    EXPECT_EQ(PalabraMoneda(QString()), "");
}

TEST(AmountInWords, ThousandsOfMillions)
{
    EXPECT_EQ(ImporteConLetra(D("1000000000"), QStringLiteral("PESOS")), "( UN MIL MILLONES PESOS 00/100 M.N.)");
    // Rounding to cents comes before the split into groups: 999999999.995 becomes 1000000000.00
    // and must read as the line above.
    EXPECT_EQ(ImporteConLetra(D("999999999.995"), QStringLiteral("PESOS")), "( UN MIL MILLONES PESOS 00/100 M.N.)");
    EXPECT_EQ(ImporteConLetra(D("1500000021.10"), QStringLiteral("PESOS")),
              "( UN MIL QUINIENTOS MILLONES VEINTIUN PESOS 10/100 M.N.)");
    // A million millions is past the range; the answer is an empty text, not a partial one.
    EXPECT_EQ(ImporteConLetra(D("1000000000000"), QStringLiteral("PESOS")), "");
}
