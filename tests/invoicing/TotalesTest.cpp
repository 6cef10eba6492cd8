#include "invoicing/Totales.h"
#include "shell/common/AmountInWords.h"

#include <gtest/gtest.h>

using namespace nuv::invoicing;
using nuv::text::Decimal;

namespace {
Decimal D(const char *s)
{
    return Decimal::fromString(QString::fromLatin1(s));
}
} // namespace

TEST(ImporteConLetra, EjemplosTrabajados)
{
    struct Caso {
        const char *importe;
        const char *moneda;
        const char *texto;
    };
    const Caso casos[] = {
        {"0.50", "PESOS", "( PESOS 50/100 M.N.)"},
        {"1", "PESOS", "( UN PESOS 00/100 M.N.)"},
        {"21", "PESOS", "( VEINTIUN PESOS 00/100 M.N.)"},
        {"101", "PESOS", "( CIENTO UN PESOS 00/100 M.N.)"},
        {"1000", "PESOS", "( UN MIL PESOS 00/100 M.N.)"},
        {"1500.75", "PESOS", "( UN MIL QUINIENTOS PESOS 75/100 M.N.)"},
        {"110000", "PESOS", "( CIENTO DIEZ MIL PESOS 00/100 M.N.)"},
        {"1000000", "PESOS", "(UN MILLON PESOS 00/100 M.N.)"},
        {"1234567.89", "PESOS",
         "(UN MILLON DOSCIENTOS TREINTA Y CUATRO MIL QUINIENTOS SESENTA Y SIETE PESOS 89/100 M.N.)"},
        {"21000000", "PESOS", "( VEINTIUN MILLONES PESOS 00/100 M.N.)"},
        {"101000000", "PESOS", "(CIENTO UN MILLONES PESOS 00/100 M.N.)"},
        {"200000000", "PESOS", "( DOSCIENTOS MILLONES PESOS 00/100 M.N.)"},
        {"999999999.99", "PESOS",
         "( NOVECIENTOS NOVENTA Y NUEVE MILLONES NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE PESOS "
         "99/100 M.N.)"},
        {"1234.56", "dolares", " UN MIL DOSCIENTOS TREINTA Y CUATRO 56/100 DOLARES"},
        // Edge cases.
        {"-21", "PESOS", "( VEINTIUN PESOS 00/100 M.N.)"},
        {"0.999", "PESOS", "( UN PESOS 00/100 M.N.)"},
        {"100", " pesos ", "( CIEN PESOS 00/100 M.N.)"},
        {"100000000", "PESOS", "(CIEN MILLONES PESOS 00/100 M.N.)"},
        {"22000000", "PESOS", "( VEINTIDOS MILLONES PESOS 00/100 M.N.)"},
        {"15", "MIS PESOS", " QUINCE 00/100 MIS PESOS"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(nuv::shell::ImporteConLetra(D(c.importe), QString::fromLatin1(c.moneda)).toStdString(),
                  std::string(c.texto))
            << c.importe;
}

TEST(CalculaTotalesDocumento, SinImpuestoPorPartidaAplicaLaTasaDeIva)
{
    DocumentoCaptura d;
    d.moneda = QStringLiteral("MXN - Peso Mexicano");
    d.impuestoPartida = false;
    d.porcentajeIva = D("16");
    PartidaCaptura a, b;
    a.importe = D("100");
    b.importe = D("50");
    b.descuento = D("10");
    d.partidas = {a, b};
    CalculaTotalesDocumento(d, 2);
    EXPECT_EQ(d.impuesto, D("22.4"));
    EXPECT_EQ(d.subtotal, D("150"));
    EXPECT_EQ(d.descuento, D("10"));
    EXPECT_EQ(d.total, D("162.4"));
    EXPECT_EQ(d.importeLetra, QStringLiteral("( CIENTO SESENTA Y DOS PESOS 40/100 M.N.)"));
}

TEST(CalculaTotalesDocumento, SinPartidasSoloRetencionesEIeps)
{
    DocumentoCaptura d;
    d.moneda = QStringLiteral("XXX - Ninguna");
    d.importeLetra = QStringLiteral("anterior");
    d.retencionIsr = D("10");
    d.retencionIva = D("5");
    d.otrasRetenciones = D("1");
    d.ieps = D("3");
    CalculaTotalesDocumento(d, 2);
    EXPECT_EQ(d.total, D("-13"));
    EXPECT_TRUE(d.importeLetra.isEmpty()); // no currency, no words: never the earlier ones
}

// Pesos, dollars and euros get their words; another currency gets none,
// never the words of an earlier total.
TEST(ActualizaImporteLetra, SoloPesosDolaresYEuros)
{
    const struct {
        const char *moneda, *total, *letra;
    } casos[] = {
        {"MXN - Peso Mexicano", "1060", "( UN MIL SESENTA PESOS 00/100 M.N.)"},
        {"EUR - Euro", "12.5", " DOCE 50/100 EUROS"},
        {"JPY - Yen", "1500", ""},
        {"CHF", "12.5", ""},
    };
    for (const auto &k : casos) {
        DocumentoCaptura d;
        d.moneda = QString::fromUtf8(k.moneda);
        d.importeLetra = QStringLiteral("anterior");
        d.total = D(k.total);
        ActualizaImporteLetra(d);
        EXPECT_EQ(d.importeLetra, QString::fromUtf8(k.letra)) << k.moneda;
    }
}

TEST(ActualizaImporteLetra, LimiteDeMilMillones)
{
    DocumentoCaptura d;
    d.moneda = QStringLiteral("usd - Dolar");
    d.total = D("999999999.99");
    ActualizaImporteLetra(d);
    EXPECT_TRUE(d.importeLetra.endsWith(QStringLiteral("99/100 DOLARES")));
    d.total = D("1000000000");
    ActualizaImporteLetra(d);
    EXPECT_TRUE(d.importeLetra.isEmpty());
}

#include "invoicing/ReglasCaptura.h"

TEST(ReglasCaptura, MetodoMonedaYExportacion)
{
    EXPECT_EQ(FormaPagoPorMetodo(QStringLiteral("PPD - Pago en parcialidades o diferido")), QStringLiteral("99 - Por definir"));
    EXPECT_EQ(FormaPagoPorMetodo(QStringLiteral("PUE - Pago en una sola exhibición")), QString());
    EXPECT_EQ(FormaPagoPorMetodo(QString()), QString());

    EXPECT_EQ(MascaraMoneda(2), QStringLiteral("$##,###,###,##0.00"));
    EXPECT_EQ(MascaraMoneda(0), QStringLiteral("$##,###,###,##0"));
    EXPECT_EQ(MascaraMoneda(3), QStringLiteral("$##,###,###,##0.000"));

    QString aviso;
    EXPECT_EQ(ReglaTipoCambio(QStringLiteral("XXX"), Decimal(), &aviso), std::optional<Decimal>(D("1")));
    EXPECT_EQ(ReglaTipoCambio(QStringLiteral("MXN"), D("17.5"), &aviso), std::optional<Decimal>(D("1")));
    EXPECT_TRUE(aviso.isEmpty());
    EXPECT_FALSE(ReglaTipoCambio(QStringLiteral("USD"), D("17.5"), &aviso).has_value());
    EXPECT_TRUE(aviso.isEmpty());
    EXPECT_FALSE(ReglaTipoCambio(QStringLiteral("USD"), Decimal(), &aviso).has_value());
    EXPECT_EQ(aviso, QStringLiteral("Debe Ingresar un Tipo de Cambio"));

    EXPECT_EQ(AvisoExportacion(QStringLiteral("02 - Definitiva"), QString()),
              QStringLiteral("Para este Tipo de Exportación 02 - Definitiva, debe de Incluir el Complemento de "
                             "\"Comercio Exterior\" "));
    EXPECT_EQ(AvisoExportacion(QStringLiteral("02 - Definitiva"), QStringLiteral("COMERCIO EXTERIOR")), QString());
    EXPECT_EQ(AvisoExportacion(QStringLiteral("01 - No aplica"), QString()), QString());

    DocumentoCaptura d;
    d.complementos = QStringLiteral("CARTA PORTE");
    d.versionCartaPorte = QStringLiteral("3.1");
    EXPECT_EQ(CodigoComplemento(d), QStringLiteral("CPorte3.1"));
    d.versionCartaPorte.clear();
    d.titulo = QStringLiteral("LIVERPOOL");
    EXPECT_EQ(CodigoComplemento(d), QStringLiteral("LIVERPOOL"));
    d.complementos = QStringLiteral("NOTARIOS PUBLICOS");
    d.titulo.clear();
    EXPECT_EQ(CodigoComplemento(d), QString());
    d.complementos = QStringLiteral("COMERCIO EXTERIOR");
    d.versionCCE = QStringLiteral("2.0");
    EXPECT_EQ(CodigoComplemento(d), QStringLiteral("CExterior2.0"));
}

TEST(ReglasCaptura, FiltroDelMetodoDePago)
{
    for (char16_t c : {u'A', u'5', u'-', u'.', u',', u' ', char16_t(13), char16_t(8)})
        EXPECT_EQ(SoloLetras(qint16(c)), qint16(c));
    for (char16_t c : {u'a', u'\u00D1', u'/', u'\u00C1'})
        EXPECT_EQ(SoloLetras(qint16(c)), 0);
}

// The amount boxes' limits at their edges: the discount and the withholdings
// may bring the total to zero, not below; the IEPS and the subtotal may bring
// it to the largest total, not past it; the IVA rate and the total itself
// stand whatever they hold.
TEST(ReglasCaptura, LimitesDeLosImportes)
{
    const QString menorQue = QStringLiteral("El Monto total por factura no puede ser menor que cero");
    const QString menorDe = QStringLiteral("El Monto total por factura no puede ser menor de cero");
    const QString excedido = QStringLiteral("El Monto total por factura ha sido excedido");
    const struct {
        const char *caja, *total, *importe;
        QString rechazo;
    } casos[] = {
        {"tdbDescuento", "100", "100", {}},
        {"tdbDescuento", "100", "100.01", menorQue},
        {"tdbRetencionISR", "100", "100", {}},
        {"tdbRetencionISR", "100", "100.01", menorDe},
        {"tdbRetencionIVA", "0", "0.01", menorDe},
        {"tdbOtrasRetenciones", "50", "50.5", menorDe},
        {"tdbIeps", "9999999999998.99", "1", {}},
        {"tdbIeps", "9999999999998.99", "1.01", excedido},
        {"tdbSubtotal", "0", "10000000000000", excedido},
        {"tdbSubtotal", "0", "9999999999999.99", {}},
        {"tdbPorcentajeIva", "-5", "1000", {}},
        {"tdbTotal", "-5", "99999999999999999", {}},
    };
    for (const auto &c : casos)
        EXPECT_EQ(RechazoImporte(QString::fromLatin1(c.caja), D(c.total), D(c.importe)), c.rechazo)
            << c.caja << ' ' << c.total << ' ' << c.importe;
}
