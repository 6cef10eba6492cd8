// The line's arithmetic, exact to the last decimal.
#include "LineasFixture.h"

#include "lines/LineaDocumento.h"

using namespace nuv::lines;
using nuv::lines::test::D;

namespace {

struct CasoPrecio {
    const char* nombre;
    const char* cantidad;
    const char* precio;
    const char* pIva;
    const char* pDescuento;
    const char* descuentoTecleado; // stays when the percentage is 0
    // one tax row: type, tax, factor, rate
    const char* tipo;
    const char* impuesto;
    const char* factor;
    const char* tasa;
    // expected
    const char* importe;
    const char* impuestoIva;
    const char* descuento;
    const char* base;
    const char* importeImpuesto;
};

const CasoPrecio kCasos[] = {
    {"Iva16Trasladado", "1", "1000", "16", "0", "0", "Traslado", "IVA", "Tasa", "0.160000", "1000", "160", "0", "1000", "160"},
    {"DescuentoAntesDeIva", "2", "100", "16", "10", "0", "Traslado", "IVA", "Tasa", "0.160000", "200", "32", "20", "180",
     "28.8"},
    {"DescuentoTecleado", "2", "100", "16", "0", "15", "Traslado", "IVA", "Tasa", "0.160000", "200", "32", "15", "185",
     "29.6"},
    {"RetencionIsr", "1", "1000", "16", "0", "0", "Retencion", "ISR", "Tasa", "0.100000", "1000", "160", "0", "1000",
     "100"},
    {"RetencionIvaEnRango", "3", "333.33", "16", "0", "0", "Retencion", "IVA", "Tasa", "0.106667", "999.99", "159.9984",
     "0", "999.99", "106.66593333"},
    {"Exento", "5", "20", "0", "0", "0", "Traslado", "IVA", "Exento", "0", "100", "0", "0", "100", "0"},
    {"IepsCuota", "10", "12.5", "16", "0", "0", "Traslado", "IEPS", "Cuota", "1.5", "125", "20", "0", "125", "187.5"},
    {"SinErrorBinario", "3", "0.1", "16", "0", "0", "Traslado", "IVA", "Tasa", "0.160000", "0.3", "0.048", "0", "0.3",
     "0.048"},
    {"SeisDecimales", "1.5", "1.234567", "16", "0", "0", "Traslado", "IEPS", "Tasa", "0.265000", "1.8518505",
     "0.29629608", "0", "1.8518505", "0.4907403825"},
};

class Precio : public ::testing::TestWithParam<CasoPrecio> {};

TEST_P(Precio, LineAndTaxRowsAreExact)
{
    const CasoPrecio& c = GetParam();
    LineaDocumento l;
    l.cantidad = D(c.cantidad);
    l.precio = D(c.precio);
    l.porcentajeIva = D(c.pIva);
    l.porcentajeDescuento = D(c.pDescuento);
    l.descuento = D(c.descuentoTecleado);
    ImpuestoLinea i;
    i.retencionOTraslado = QString::fromLatin1(c.tipo);
    i.impuesto = QString::fromLatin1(c.impuesto);
    i.tipoFactor = QString::fromLatin1(c.factor);
    i.tasaOCuota = D(c.tasa);
    l.impuestos = {i};

    CalcularValores(l);

    EXPECT_EQ(l.importe, D(c.importe));
    EXPECT_EQ(l.impuesto, D(c.impuestoIva));
    EXPECT_EQ(l.descuento, D(c.descuento));
    EXPECT_EQ(l.baseImpuesto(), D(c.base));
    ASSERT_EQ(l.impuestos.size(), 1);
    EXPECT_EQ(l.impuestos[0].base, D(c.base));
    EXPECT_EQ(l.impuestos[0].importe, D(c.importeImpuesto));
}

INSTANTIATE_TEST_SUITE_P(Ejemplos, Precio, ::testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST(PrecioLinea, EveryTaxRowTakesTheLineBase)
{
    LineaDocumento l;
    l.cantidad = 4;
    l.precio = D("250");
    l.porcentajeDescuento = 10;
    ImpuestoLinea iva{.retencionOTraslado = kTraslado, .impuesto = "IVA", .tipoFactor = "Tasa", .tasaOCuota = D("0.16")};
    ImpuestoLinea isr{.retencionOTraslado = kRetencion, .impuesto = "ISR", .tipoFactor = "Tasa", .tasaOCuota = D("0.1")};
    l.impuestos = {iva, isr};
    CalcularValores(l);
    EXPECT_EQ(l.impuestos[0].base, D("900"));
    EXPECT_EQ(l.impuestos[1].base, D("900"));
    EXPECT_EQ(l.impuestos[0].importe, D("144"));
    EXPECT_EQ(l.impuestos[1].importe, D("90"));
}

TEST(PrecioLinea, GridTextsUseTheGridMasks)
{
    LineaDocumento l;
    l.articulo = "TORNILLO";
    l.cantidad = D("2.5");
    l.precio = D("1234.5");
    l.impuesto = D("493.8");
    l.descuento = D("12.5");
    l.importe = D("3086.25");
    l.control = 7;
    EXPECT_EQ(TextoColumnaPartida(l, 2), "2.5");
    EXPECT_EQ(TextoColumnaPartida(l, 4), "$1,234.500000");
    EXPECT_EQ(TextoColumnaPartida(l, 5), "$493.80");
    EXPECT_EQ(TextoColumnaPartida(l, 6), "$12.500000");
    EXPECT_EQ(TextoColumnaPartida(l, 7), "$3,086.250000");
    EXPECT_EQ(TextoColumnaPartida(l, 13), "7");
    EXPECT_EQ(TextoColumnaPartida(l, 15), "01"); // no ObjetoImp chosen
    EXPECT_EQ(EncabezadosPartidas().size(), 16);
}

TEST(PrecioLinea, FullPedimentoNumber)
{
    AduanaLinea a;
    a.fecha = QDate(2024, 3, 15);
    a.claveAduana = "47";
    a.patente = "3001";
    a.numPedimento = "4000123";
    EXPECT_EQ(a.pedimentoConcatenado(), "24  47  3001  4000123");
}

} // namespace
