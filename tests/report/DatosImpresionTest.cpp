#include "EmpresaReal.h"
#include "printing/DatosImpresion.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

using namespace nuv::printing;

namespace {

// The company database as the program makes it; the rows each test needs
// go into its tables. VARSIS starts empty so the issuer read is the test's.
void crearTablas(nuv::db::Db& db)
{
    QString e;
    ASSERT_TRUE(nuv::test::CreaBaseEmpresa(db, &e)) << e.toStdString();
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM VARSIS"))) << db.lastError().toStdString();
}

} // namespace

TEST(InvoiceDriverData, ReadsTheInvoiceByTrimmedSerieAndFolio)
{
    NUV_TEST_DATABASE(t);
    auto& db = t->db();
    crearTablas(db);
    const QString serie = QStringLiteral("O'B");
    ASSERT_TRUE(db.exec("INSERT INTO FACTURAS (SERIE, FOLIO, CANCELADA, COMPLEMENTO, SUCURSAL, PAGARE, NOMBRE, "
                        "COMP_RELACIONADOS, FECHA, PLAZO, TOTAL, MONEDA) VALUES (?, ?, ?, NULL, ?, ?, ?, NULL, ?, NULL, ?, ?)",
                        {serie, 15, true, "MATRIZ", "3/30 DIAS", "Cliente", QDateTime(QDate(2024, 5, 6), QTime(10, 0)),
                         "1160.50", " usd "}));
    ASSERT_TRUE(db.exec("INSERT INTO FACTURAS (SERIE, FOLIO, SUCURSAL) VALUES (?, ?, ?)", {serie, 16, "OTRA"}));
    for (int p : {1, 2, 3})
        ASSERT_TRUE(db.exec("INSERT INTO DETFAC (SERIE, FOLIO, PARTIDA) VALUES (?, ?, ?)", {serie, 15, p}));
    ASSERT_TRUE(db.exec("INSERT INTO DETFAC (SERIE, FOLIO, PARTIDA) VALUES (?, ?, ?)", {serie, 16, 1}));
    ASSERT_TRUE(db.exec("INSERT INTO CLAFIEL (SERIE, RUTA) VALUES (?, ?)", {serie, "/datos/pdf/"}));
    ASSERT_TRUE(db.exec("INSERT INTO DATOSADUANALES (SERIE, FOLIO) VALUES (?, ?)", {serie, 15}));
    ASSERT_TRUE(db.exec("INSERT INTO CP2_CartaPorte (SERIE, FOLIO) VALUES (?, ?)", {serie, 16}));
    ASSERT_TRUE(db.exec("INSERT INTO SUCURSALES (SUCURSAL, CIUDAD, ESTADO) VALUES (?, ?, ?)", {"MATRIZ", "León", "Guanajuato"}));
    ASSERT_TRUE(db.exec("INSERT INTO VARSIS (EMPRESA, DIRECCION, RFC) VALUES (?, ?, NULL)", {"Empresa", "Calle 1"}));

    const DatosImpresionFactura d = LeerDatosImpresionFactura(db, serie + "  ", 15, QString());
    EXPECT_TRUE(d.errorLectura.isEmpty()) << d.errorLectura.toStdString();
    ASSERT_TRUE(d.encabezado);
    EXPECT_TRUE(d.encabezado->cancelada);
    EXPECT_EQ(d.encabezado->pagare, "3/30 DIAS");
    EXPECT_EQ(d.encabezado->complemento, "");
    EXPECT_EQ(d.encabezado->compRelacionados, 0);
    EXPECT_TRUE(d.encabezado->plazo.isNull());
    EXPECT_EQ(d.encabezado->total.toString(), nuv::text::Decimal::fromString("1160.50").toString());
    EXPECT_EQ(impresion::monedaEnLetra(d.encabezado->moneda), "DOLARES");
    EXPECT_EQ(d.encabezado->fecha.date(), QDate(2024, 5, 6));
    EXPECT_EQ(d.numeroPartidas, 3);
    EXPECT_EQ(d.rutaSerie.value_or("?"), "/datos/pdf/");
    EXPECT_TRUE(d.tieneDatosAduanales);
    EXPECT_FALSE(d.tieneCartaPorte);
    ASSERT_TRUE(d.sucursal);
    EXPECT_EQ(d.sucursal->ciudad, "León");
    ASSERT_TRUE(d.emisor);
    EXPECT_EQ(d.emisor->empresa, "Empresa");
    EXPECT_FALSE(d.emisor->rfc) << "a NULL RFC stays missing, so the driver stops";

    // Folio 16: a Carta Porte row, no customs data, a branch that does not exist.
    const DatosImpresionFactura e = LeerDatosImpresionFactura(db, serie, 16, QStringLiteral("/regenera/"));
    EXPECT_TRUE(e.tieneCartaPorte);
    EXPECT_FALSE(e.tieneDatosAduanales);
    EXPECT_FALSE(e.sucursal);
    EXPECT_EQ(e.rutaRegeneracion, "/regenera/");

    // A branch stored with trailing blanks is the same branch.
    ASSERT_TRUE(db.exec("INSERT INTO FACTURAS (SERIE, FOLIO, SUCURSAL) VALUES (?, ?, ?)", {serie, 17, "MATRIZ  "}));
    const DatosImpresionFactura b = LeerDatosImpresionFactura(db, serie, 17, QString());
    ASSERT_TRUE(b.sucursal);
    EXPECT_EQ(b.sucursal->estado, "Guanajuato");

    // An invoice that is not there: no header, its stray lines still counted
    // and the series' folder still read.
    ASSERT_TRUE(db.exec("INSERT INTO DETFAC (SERIE, FOLIO, PARTIDA) VALUES (?, ?, ?)", {serie, 99, 1}));
    const DatosImpresionFactura n = LeerDatosImpresionFactura(db, serie, 99, QString());
    EXPECT_TRUE(n.errorLectura.isEmpty()) << n.errorLectura.toStdString();
    EXPECT_FALSE(n.encabezado);
    EXPECT_FALSE(n.leido);
    EXPECT_EQ(n.numeroPartidas, 1);
    EXPECT_EQ(n.rutaSerie.value_or("?"), "/datos/pdf/");
    ASSERT_TRUE(n.emisor);

    // Without an issuer row the header still reads and the issuer is missing.
    ASSERT_TRUE(db.exec("DELETE FROM VARSIS"));
    const DatosImpresionFactura sinEmisor = LeerDatosImpresionFactura(db, serie, 15, QString());
    EXPECT_TRUE(sinEmisor.errorLectura.isEmpty()) << sinEmisor.errorLectura.toStdString();
    EXPECT_TRUE(sinEmisor.encabezado);
    EXPECT_FALSE(sinEmisor.emisor);
}

TEST(InvoiceDriverData, DatabaseErrorLeavesNothingToPrint)
{
    NUV_TEST_DATABASE(t);
    auto& db = t->db();
    crearTablas(db);
    ASSERT_TRUE(db.exec("INSERT INTO FACTURAS (SERIE, FOLIO, SUCURSAL) VALUES (?, ?, ?)", {"A", 1, "M"}));
    ASSERT_TRUE(db.exec("DROP TABLE VARSIS"));
    DatosImpresionFactura d = LeerDatosImpresionFactura(db, "A", 1, QString());
    EXPECT_FALSE(d.errorLectura.isEmpty());
    EXPECT_FALSE(d.encabezado);
    EXPECT_FALSE(d.emisor);

    // The driver stops with the read error and shows nothing.
    bool mostrado = false;
    ServiciosImpresion s;
    s.crearDiseno = [](const QString&) { return std::make_shared<ReporteDocumento>(); };
    s.mostrar = [&](const std::shared_ptr<ReporteDocumento>&) { mostrado = true; };
    const ResultadoImpresion r = ImprimirFactura(ArgumentosImpresion{.version = "4.0", .serie = "A", .folio = 1}, d, s);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, d.errorLectura);
    EXPECT_FALSE(mostrado);
}
