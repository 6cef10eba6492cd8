/*
 * Checks how an import tidies cell values before they reach a table. Tables of cases fix the
 * cleaned text and the zero-padded keys, and small sheets held in memory show which rows
 * PreparaFilas keeps, counts as repeated or refuses. Each test builds its own input and opens no
 * database.
 */
#include "catalogs/ImportaCatalogo.h"
#include "catalogs/LimpiarTextoCatalogo.h"

#include <gtest/gtest.h>

using namespace nuv::catalogs;
using nuv::excel::Cell;

TEST(LimpiarTextoCatalogo, CleansAsTheCatalogueTablesKeepText)
{
    // Tabs and line breaks are deleted before runs of spaces shrink: "a \t b" loses its tab, then
    // its two spaces become one. Accents go from capital vowels only, and non-breaking spaces
    // stay.
    const struct {
        QString in, out;
    } cases[] = {
        {"", ""},
        {"     ", ""},
        {"  Pago   en  una  exhibicion ", "Pago en una exhibicion"},
        {"AÉREO  'Internacional' ", "AEREO Internacional"},
        {"línea uno\r\nlínea dos", "línea unolínea dos"},
        {"tab\tulado", "tabulado"},
        {"a \t b", "a b"},
        {QString::fromUtf8("L’año “x” ´y´ \"z\" ‘w"), QString::fromUtf8("Laño x y \"z\" ‘w")},
        {QString::fromUtf8("ÁÉÍÓÚÀÈÌÒÙ áéíóú Ñ ñ Ü ü"), QString::fromUtf8("AEIOUAEIOU áéíóú Ñ ñ Ü ü")},
        {QString::fromUtf8("1° 2º 3ª"), "1o 2o 3a"},
        {QString::fromUtf8("øØ`b"), QString::fromUtf8("Øb")},
        {QString::fromUtf8("a\u00A0\u00A0b"), QString::fromUtf8("a\u00A0\u00A0b")},
        {QString("x") + QChar(0x0B) + QChar(0x08) + "y", "xy"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LimpiarTextoCatalogo(c.in), c.out) << c.in.toStdString();
}

TEST(ValorMascara, NumericKeysGetTheirZerosBackAndOtherTextStays)
{
    // The mask's length is a minimum width, so 123 under "00" is not cut. 1.5 is rounded to 2 and
    // then padded to "02"; with an empty mask 12.5 keeps its decimals.
    const struct {
        Cell cell;
        QString mask, out;
    } cases[] = {
        {Cell(1.0), "00", "01"},
        {Cell(3.0), "00", "03"},
        {Cell(123.0), "00", "123"},
        {Cell(2.0), "000", "002"},
        {Cell(1000.0), "00000", "01000"},
        {Cell(1010101.0), "00000000", "01010101"},
        {Cell(1.5), "00", "02"},
        {Cell("7"), "00", "07"},
        {Cell("007"), "00", "007"},
        {Cell("A1"), "00", "A1"},
        {Cell(""), "00", ""},
        {Cell(), "00", ""},
        {Cell("O'Brien"), "", "O'Brien"},
        {Cell(12.5), "", "12.5"},
        {Cell(2024.0), "", "2024"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValorMascara(c.cell, c.mask), c.out) << c.cell.toText().toStdString() << " " << c.mask.toStdString();
}

TEST(PreparaFilas, RepeatsAreTestedOnTheCataloguesTestColumnsAndNumbersMustBeNumbers)
{
    const CatalogoSAT* units = BuscaCatalogoSAT("ClaveUnidad");
    ASSERT_TRUE(units);
    ArregloCatalogo a;
    a.columnas = units->columnas;
    a.filas = {{Cell("H87"), Cell("Pieza")}, {Cell("EA"), Cell("Pieza")}, {Cell("H87"), Cell("Otra")}, {Cell(""), Cell("x")},
               {Cell(""), Cell("y")}};
    FilasCatalogo f;
    ASSERT_TRUE(PreparaFilas(a, f));
    // Two units sharing a name are both kept; a repeated key (or empty key) is not.
    EXPECT_EQ(f.filas(), 3);
    EXPECT_EQ(f.repetidas, 2);
    // Values lie row after row, two columns each, so index 2 is the key of the second kept row.
    EXPECT_EQ(f.valores[2].toString(), "EA");

    const CatalogoSAT* moneda = BuscaCatalogoSAT("Moneda");
    ArregloCatalogo m;
    m.columnas = moneda->columnas;
    // The empty third cell falls in a number column, which makes the whole call fail.
    m.filas = {{Cell("MXN"), Cell("Peso"), Cell(""), Cell(35)}};
    EXPECT_FALSE(PreparaFilas(m, f));

    EXPECT_FALSE(BuscaCatalogoSAT("aduana"));
    EXPECT_TRUE(BuscaCatalogoSAT("ObjetoImp"));
}
