/*
 * Checks the functions that prepare text for XML, for the cadena and for quoting, each by
 * comparing its output with literal UTF-8 text. The two cleaners share one table, because they
 * agree on blanks, control characters and quotes and differ in a few characters only.
 */
#include "shell/common/TextCleanup.h"
#include "text/TextTestUtil.h"

#include <gtest/gtest.h>

using namespace nuv::shell;

namespace {

QString U(const char *utf8) { return QString::fromUtf8(utf8); }

// The XML cleaner turns ñ into Ñ and the en dash into a hyphen; the other one leaves both as they
// are.
struct CleanCase {
    const char *in;
    const char *xml;    // LimpiarTextoXML
    const char *cadena; // LimpiarTextoCadena
};

} // namespace

TEST(TextCleanup, XmlAndCadena)
{
    // The rows with tabs fix the order of steps: outer blanks go before control characters. "x"
    // with two blanks and a tab keeps one blank, since the tab shielded them from the trim, while
    // "x", a tab and two blanks ends as "x".
    const CleanCase cases[] = {
        {"  Año\tuno  dos ", "AÑouno dos", "Añouno dos"},
        {"uno\r\ndos", "unodos", "unodos"},
        {"Nº 5", "No 5", "No 5"},
        {"1ª vez", "1a vez", "1a vez"},
        {"it’s", "it''s", "it''s"},
        {"it´s", "it''s", "it''s"},
        {"“Cita”", "\"Cita”", "\"Cita”"},
        {"a – b", "a - b", "a – b"},
        {"   ", "", ""},
        {"\t\r\n", "", ""},
        {"", "", ""},
        {"x  \t", "x ", "x "},
        {"x\t  ", "x", "x"},
        {"\tx", "x", "x"},
        {"\t  \tx", " x", " x"},
        {" \ta", "a", "a"},
        {"à è ì ò ù", "À È Ì Ò Ù", "À È Ì Ò Ù"},
        {"Søren Ørsted", "Sren rsted", "Sren rsted"},
        {"`hola`\b\v", "hola", "hola"},
        {"a    b     c", "a b c", "a b c"},
        {"ñandú Ñu", "Ñandú Ñu", "ñandú Ñu"},
        // passes unchanged
        {"áéíóú ÁÉÍÓÚ ü ' \" ‘x’ \xC2\xA0&<>", "áéíóú ÁÉÍÓÚ ü ' \" ‘x'' \xC2\xA0&<>", "áéíóú ÁÉÍÓÚ ü ' \" ‘x'' \xC2\xA0&<>"},
    };
    for (const CleanCase &c : cases) {
        EXPECT_EQ(LimpiarTextoXML(U(c.in)), U(c.xml)) << c.in;
        EXPECT_EQ(LimpiarTextoCadena(U(c.in)), U(c.cadena)) << c.in;
    }
}

TEST(TextCleanup, LeavesTheArgumentAlone)
{
    const QString original = U(" año ");
    LimpiarTextoXML(original);
    DuplicaComillas(original);
    EXPECT_EQ(original, U(" año "));
}

TEST(TextCleanup, LongTextsAreCleanedWhole)
{
    // 40002 characters go in and the tab is dropped, so 40001 come out; the ñ at the very end
    // shows that the last character was still converted.
    const QString big = QString(40000, u'a') + u'\t' + u'ñ';
    const QString out = LimpiarTextoXML(big);
    EXPECT_EQ(out.size(), 40001);
    EXPECT_TRUE(out.endsWith(U("aÑ")));
}

TEST(TextCleanup, LimpiaNumero)
{
    // Digits and commas are kept, so "1.5" becomes "15". A text with neither, such as PUE, comes
    // back whole.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"01 - Efectivo", "01"}, {"02,03", "02,03"}, {"PUE", "PUE"}, {"1.5", "15"},
        {"", ""},                {"G03 - Gastos", "03"}, {"a1 b2, c3", "12,3"}, {"- , -", ","},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LimpiaNumero(U(c.in)), U(c.out)) << c.in;
}

TEST(TextCleanup, DuplicaComillas)
{
    EXPECT_EQ(DuplicaComillas(U("it's")), U("it''s"));
    EXPECT_EQ(DuplicaComillas(U("sin comillas")), U("sin comillas"));
    // Quotes already doubled are doubled again, so a second pass over the same text changes it.
    EXPECT_EQ(DuplicaComillas(U("''")), U("''''"));
    EXPECT_EQ(DuplicaComillas(U("“x” ’")), U("“x” ’")); // only U+0027
}
