/*
 * Checks the lists behind the 4.0 invoice and payment forms, filled from real catalogue data in a
 * fresh test database. Most functions fill a ListaCombo, a plain model with entries, a selected
 * index and a text, which is copied to a real QComboBox only at the end. Entries read "key -
 * description", and most checks compare just the keys. Some fills append and others clear first,
 * so several tests call them twice or start from an existing entry. The regime and use filters
 * also read the choices remembered in selecciones(), state shared by the whole program, which the
 * fixture resets around each test.
 */
#include "Fixture40.h"

#include "catalogs40/ConsultaCatalogos40.h"
#include "platform/ui/MessageBox.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <QComboBox>

using namespace nuv;
using namespace nuv::catalogs40;

namespace {

// A company with the SAT's 4.0 catalogues loaded from their CSV data.
class Combos : public ::testing::Test {
protected:
    // Skipping or failing here keeps the test body from running, so the bodies can use db()
    // without checking that t is set.
    void SetUp() override
    {
        NUV_REQUIRE_SAT();
        QString skip;
        t = test::TestDatabase::create(&skip);
        if (!t)
            GTEST_SKIP() << skip.toStdString();
        ASSERT_TRUE(fixture::makeCompany40(db()));
        fixture::fillFromCsv(db(), "CAT_REGIMENFISCAL", "C_REGIMENFISCAL", "cfdi_40_regimenes_fiscales.csv");
        fixture::fillFromCsv(db(), "CAT_MESES", "C_MESES", "cfdi_40_meses.csv");
        fixture::fillFromCsv(db(), "CAT_EXPORTACION", "C_EXPORTACION", "cfdi_40_exportaciones.csv");
        fixture::fillFromCsv(db(), "CAT_METODOPAGO", "C_METODOPAGO", "cfdi_40_metodos_pago.csv");
        fixture::fillFromCsv(db(), "CAT_FORMAPAGO", "C_FORMAPAGO", "cfdi_40_formas_pago.csv");
        fixture::fillFromCsv(db(), "CAT_TIPODECOMPROBANTE", "C_TIPODECOMPROBANTE", "cfdi_40_tipos_comprobantes.csv");
        fixture::fillFromCsv(db(), "CAT_MONEDA", "C_MONEDA", "cfdi_40_monedas.csv");
        fixture::fillFromCsv(db(), "CAT_PAIS", "C_PAIS", "cfdi_40_paises.csv");
        // Uses are loaded separately because they need a third column, the list of receiver
        // regimes, on which the filters between regime and use depend.
        for (const auto& r : fixture::readCsv(fixture::satCatalogue("cfdi_40_usos_cfdi.csv")))
            ASSERT_TRUE(db().exec("INSERT INTO CAT_USOCFDI (C_USOCFDI, DESCRIPCION, C_REGIMENFISCALRECEPTOR) VALUES (?, ?, ?)",
                                  {r["id"], r["texto"], r["regimenes_fiscales_receptores"]}));
        selecciones() = {};
    }
    // Runs even when SetUp stopped early, so it must not touch t, which may be null. Clearing the
    // remembered choices keeps them from leaking into the next test.
    void TearDown() override { selecciones() = {}; }
    db::Db& db() { return t->db(); }
    std::unique_ptr<test::TestDatabase> t;
    ui::ScopedRecordingMessages messages;
};

// Reduces each entry to its key, "601 - General..." to "601". An entry without the separator, such
// as "previo", comes back whole.
QStringList keys(const ListaCombo& c)
{
    QStringList out;
    for (const QString& e : c.lista)
        out << ClaveDeEntrada(e);
    return out;
}

} // namespace

TEST_F(Combos, InvoiceFormListsAndDefaultsByKey)
{
    ListaCombo moneda, residencia, pais, exportacion, metodo, formaP, monedaDR, regimen;
    ASSERT_TRUE(LlenaComboMoneda(db(), moneda));
    EXPECT_EQ(moneda.actual(), "MXN - Peso Mexicano");
    EXPECT_EQ(moneda.texto, moneda.actual());
    ASSERT_TRUE(LlenaComboMonedaDR(db(), monedaDR));
    EXPECT_EQ(ClaveDeEntrada(monedaDR.actual()), "MXN");
    EXPECT_EQ(keys(monedaDR).first(), "AED"); // by key
    ASSERT_TRUE(LlenaComboPais(db(), residencia, pais));
    EXPECT_EQ(residencia.lista, pais.lista);
    EXPECT_EQ(ClaveDeEntrada(pais.actual()), "MEX");
    EXPECT_EQ(ClaveDeEntrada(residencia.actual()), "MEX");
    ASSERT_TRUE(LlenaComboExportacion(db(), exportacion));
    // Here the first entry is selected by default, while the list of uses further down is left
    // with no selection.
    EXPECT_EQ(exportacion.indice, 0);
    EXPECT_EQ(ClaveDeEntrada(exportacion.actual()), "01");

    // The payment method list is emptied first; the currency list is not.
    // Payment methods and uses come in the catalogue's own order.
    ASSERT_TRUE(LlenaComboMetodoPago(db(), metodo));
    ASSERT_TRUE(LlenaComboMetodoPago(db(), metodo));
    EXPECT_EQ(keys(metodo), (QStringList{"PUE", "PPD"}));
    ListaCombo uso;
    ASSERT_TRUE(LlenaComboUsoCFDI(db(), uso));
    EXPECT_EQ(keys(uso).first(), "G01");
    EXPECT_EQ(keys(uso).mid(uso.cuenta() - 3), (QStringList{"S01", "CP01", "CN01"}));
    EXPECT_EQ(uso.indice, -1);
    ASSERT_TRUE(LlenaComboMoneda(db(), moneda));
    EXPECT_EQ(moneda.cuenta(), 2 * fixture::count(db(), "CAT_MONEDA"));

    // "Por definir" is left out of the payment forms only.
    ASSERT_TRUE(LlenaComboFormaPagoP(db(), formaP));
    EXPECT_FALSE(keys(formaP).contains("99"));
    EXPECT_EQ(formaP.cuenta(), fixture::count(db(), "CAT_FORMAPAGO") - 1);

    // Regimes filtered by a list of keys.
    ASSERT_TRUE(LlenaComboRegimenReceptorP(db(), regimen, "601,603"));
    // The second call must not double the result: this list is cleared before it is filled.
    ASSERT_TRUE(LlenaComboRegimenReceptorP(db(), regimen, "601,603"));
    EXPECT_EQ(keys(regimen), (QStringList{"601", "603"}));

    // An empty catalogue gives an empty list and no selection; a missing table an error.
    ASSERT_TRUE(db().exec("DELETE FROM CAT_EXPORTACION"));
    ListaCombo vacio;
    ASSERT_TRUE(LlenaComboExportacion(db(), vacio));
    EXPECT_EQ(vacio.cuenta(), 0);
    EXPECT_EQ(vacio.indice, -1);
    QString error;
    // The optional last argument receives the reason when a fill fails.
    ASSERT_TRUE(db().exec("DROP TABLE CAT_OBJETOIMP"));
    EXPECT_FALSE(LlenaComboObjetoImp(db(), vacio, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(Combos, LineDialogListsSingleValues)
{
    ASSERT_TRUE(db().exec("INSERT INTO CAT_TASAOCUOTA (RANGOOFIJO, C_TASAOCUOTA_VALORMAXIMO, IMPUESTO) VALUES "
                          "('Fijo', 0.5, 'IVA'), ('Rango', 1234.5, 'IEPS'), ('Fijo', NULL, 'ISR')"));
    ASSERT_TRUE(db().exec("INSERT INTO CAT_IMPUESTO (C_IMPUESTO, DESCRIPCION) VALUES ('002', 'IVA'), ('001', 'ISR')"));
    ASSERT_TRUE(db().exec("INSERT INTO CAT_OBJETOIMP (C_OBJETOIMP, DESCRIPCION) VALUES ('02', 'Sí objeto de impuesto.'), ('01', NULL)"));
    ListaCombo tasa, impuesto, objeto;
    ASSERT_TRUE(LlenaComboTasaOCuota(db(), tasa));
    // Rates are written with six decimals, and a NULL one becomes an empty entry instead of being
    // dropped. The order is that of the tax names, IEPS, ISR, IVA, and neither the insertion order
    // nor that of the values.
    EXPECT_EQ(tasa.lista, (QStringList{"1234.500000", "", "0.500000"}));
    ASSERT_TRUE(LlenaComboImpuesto(db(), impuesto));
    EXPECT_EQ(impuesto.lista, (QStringList{"ISR", "IVA"}));
    ASSERT_TRUE(LlenaComboObjetoImp(db(), objeto));
    EXPECT_EQ(objeto.lista, (QStringList{"01 - ", "02 - Sí objeto de impuesto."}));
    EXPECT_EQ(objeto.indice, 0);
}

TEST_F(Combos, DocumentTypeFollowsTheDocument)
{
    // Three documents share the income type. "Nómina" has no type in this form: the call still
    // succeeds, but list and text stay empty.
    const std::pair<const char*, const char*> cases[] = {
        {"Factura", "I - Ingreso"}, {"Factura Global", "I - Ingreso"}, {"Nota de Cargo", "I - Ingreso"},
        {"Nota de Crédito", "E - Egreso"}, {"Traslado", "T - Traslado"}, {"Recibo de Pago", "P - Pago"}, {"Nómina", ""},
    };
    for (const auto& [documento, esperado] : cases) {
        ListaCombo tipo;
        ASSERT_TRUE(FiltraTipoComprobante(db(), QString::fromUtf8(documento), tipo));
        EXPECT_EQ(tipo.texto, QString::fromUtf8(esperado)) << documento;
        EXPECT_EQ(tipo.cuenta(), QString::fromUtf8(esperado).isEmpty() ? 0 : 1) << documento;
    }
    ListaCombo p;
    ASSERT_TRUE(FiltraTipoComprobanteP(db(), "Recibo de Pago", p));
    EXPECT_EQ(p.lista, QStringList{"P - Pago"});
    EXPECT_EQ(p.texto, "P - Pago");
    ASSERT_TRUE(FiltraTipoComprobanteP(db(), "Factura Global", p));
    // p held one entry from the call before, so a count of zero also shows that the list was
    // cleared.
    EXPECT_EQ(p.cuenta(), 0);
    // Descriptions in capitals fit the load of the payment window but not its refill.
    ASSERT_TRUE(db().exec("UPDATE CAT_TIPODECOMPROBANTE SET DESCRIPCION = UPPER(DESCRIPCION)"));
    ASSERT_TRUE(LlenaComboTipoComprobanteP(db(), p, "Recibo de Pago"));
    EXPECT_EQ(p.lista, QStringList{"P - PAGO"});
    ASSERT_TRUE(FiltraTipoComprobanteP(db(), "Recibo de Pago", p));
    EXPECT_EQ(p.cuenta(), 0);
}

TEST_F(Combos, RegimeAndUseFilterEachOtherAndRestoreTheRememberedChoices)
{
    ListaCombo uso, regimen;
    // Uses allowed for 616 (the global invoice's regime).
    ASSERT_TRUE(FiltraUsoCFDIPorRegimen(db(), "616", uso, regimen));
    EXPECT_TRUE(keys(uso).contains("S01"));
    EXPECT_FALSE(keys(uso).contains("G01"));

    // CN01 lists 605 only; an unknown use lists nothing.
    ASSERT_TRUE(FiltraRegimenPorUsoCFDI(db(), "CN01", uso, regimen));
    EXPECT_EQ(keys(regimen), QStringList{"605"});
    ASSERT_TRUE(FiltraRegimenPorUsoCFDI(db(), "ZZ99", uso, regimen));
    EXPECT_EQ(regimen.cuenta(), 0);
    // A use with an empty list offers every regime, except CN01.
    ASSERT_TRUE(db().exec("UPDATE CAT_USOCFDI SET C_REGIMENFISCALRECEPTOR = '' WHERE C_USOCFDI IN ('G03', 'CN01')"));
    ASSERT_TRUE(FiltraRegimenPorUsoCFDI(db(), "G03", uso, regimen));
    EXPECT_EQ(regimen.cuenta(), fixture::count(db(), "CAT_REGIMENFISCAL"));
    ASSERT_TRUE(FiltraRegimenPorUsoCFDI(db(), "CN01", uso, regimen));
    EXPECT_EQ(regimen.cuenta(), 0);

    // Remembered keys come back into the next document's combos.
    selecciones().RegimenReceptorSeleccionado = "601";
    selecciones().UsoCFDISeleccionado = "G01";
    ListaCombo uso2, regimen2;
    ASSERT_TRUE(FiltraUsoCFDIPorRegimen(db(), "601", uso2, regimen2));
    EXPECT_EQ(regimen2.texto, "601 - General de Ley Personas Morales");
    EXPECT_EQ(uso2.texto, "G01 - Adquisición de mercancías.");
    EXPECT_GE(uso2.indice, 0);
    // A quote in a key is only text that matches nothing.
    EXPECT_EQ(DescripcionRegimenFiscal(db(), "60'1"), "");
    ListaCombo u3, r3;
    ASSERT_TRUE(FiltraUsoCFDIPorRegimen(db(), "6'01", u3, r3));
    EXPECT_EQ(u3.cuenta(), 0);

    EXPECT_EQ(DescripcionMetodoPago(db(), "PUE"), "PUE - Pago en una sola exhibición");
    EXPECT_EQ(DescripcionMetodoPago(db(), "XXX"), "");
    EXPECT_EQ(DescripcionUsoCFDI(db(), "S01"), "S01 - Sin efectos fiscales.");
}

TEST_F(Combos, MonthsFollowThePeriodicity)
{
    // One list is reused throughout, and each call replaces its content: "05" gives the six keys
    // from 13 to 18, "04" the twelve single months, and an empty periodicity the whole catalogue.
    ListaCombo meses;
    ASSERT_TRUE(FiltraMesesPorPeriodicidad(db(), "05", meses));
    EXPECT_EQ(keys(meses), (QStringList{"13", "14", "15", "16", "17", "18"}));
    ASSERT_TRUE(FiltraMesesPorPeriodicidad(db(), "04", meses));
    EXPECT_EQ(meses.cuenta(), 12);
    EXPECT_EQ(keys(meses).last(), "12");
    ASSERT_TRUE(FiltraMesesPorPeriodicidad(db(), "", meses));
    EXPECT_EQ(meses.cuenta(), fixture::count(db(), "CAT_MESES"));
}

TEST_F(Combos, BranchDataCustomerRegimeAndSelectionByKey)
{
    ASSERT_TRUE(db().exec("INSERT INTO SUCURSALES (SUCURSAL, CP, REGIMEN) VALUES ('S1', '01000', '601'), ('S2', NULL, NULL)"));
    // The starting values "x" and "y" show that a branch with data overwrites both.
    QString regimen = "x", cp = "y";
    ASSERT_TRUE(CargaDatosSucursal(db(), "S1", regimen, cp));
    EXPECT_EQ(regimen, "601");
    EXPECT_EQ(cp, "01000");
    ASSERT_TRUE(CargaDatosSucursal(db(), "S2", regimen, cp));
    ASSERT_TRUE(CargaDatosSucursal(db(), "NO", regimen, cp));
    // S2 has only NULLs and NO does not exist; both calls succeed and leave the values of S1 in
    // place. Joined, "601" and "01000" give "60101000".
    EXPECT_EQ(regimen + cp, "60101000");

    ASSERT_TRUE(db().exec("INSERT INTO CLIENTES (CONTRIBUYENTE, RFC) VALUES ('Uno', 'AAA010101AAA'), ('Dos', 'AAA010101AAA'), "
                          "('Tres', 'BBB010101BBB')"));
    // The update goes by RFC, so both customers sharing it change. An RFC that no customer has is
    // not an error.
    ASSERT_TRUE(ActualizaRegimenCliente(db(), "AAA010101AAA", "612"));
    ASSERT_TRUE(ActualizaRegimenCliente(db(), "ZZZ010101ZZZ", "601"));
    // COALESCE turns the NULL of the untouched customer into "-", so it can be told from an empty
    // text.
    EXPECT_EQ(fixture::column(db(), "SELECT COALESCE(REGIMENFISCALRECEPTOR, '-') FROM CLIENTES ORDER BY ID"),
              (QStringList{"612", "612", "-"}));

    ListaCombo c;
    EXPECT_FALSE(UbicaClaveCombo("601", c));
    c.lista = {"601 - General de Ley Personas Morales", "603 - Otro", "601 - Repetido"};
    c.selecciona(1);
    // The key must match exactly, without trimming or prefixes, and a failed search keeps the
    // selection at 1.
    EXPECT_FALSE(UbicaClaveCombo(" 601", c));
    EXPECT_FALSE(UbicaClaveCombo("60", c));
    EXPECT_EQ(c.indice, 1);
    EXPECT_TRUE(UbicaClaveCombo("601", c));
    // With a repeated key the last match wins, index 2 and not 0.
    EXPECT_EQ(c.indice, 2);

    // The model goes into a real combo box and back.
    QComboBox box;
    box.setEditable(true);
    CopiaACombo(c, &box);
    EXPECT_EQ(box.count(), 3);
    EXPECT_EQ(box.currentIndex(), 2);
    const ListaCombo back = LeeDeCombo(&box);
    EXPECT_EQ(back.lista, c.lista);
    EXPECT_EQ(back.texto, "601 - Repetido");
}

TEST_F(Combos, PaymentFormListsComeInKeyOrder)
{
    // The SAT's own order of these sheets is not the key order.
    ListaCombo usos, metodos;
    usos.agrega("previo");
    ASSERT_TRUE(LlenaComboUsoCFDIP(db(), usos, QString()));
    // Guards the order check below, which an empty list would pass.
    ASSERT_GT(usos.cuenta(), 20);
    QStringList ordenadas = keys(usos);
    std::sort(ordenadas.begin(), ordenadas.end());
    EXPECT_EQ(keys(usos), ordenadas);
    // CN01 in first place also shows that "previo" was cleared.
    EXPECT_EQ(keys(usos).first(), "CN01");

    metodos.agrega("previo");
    ASSERT_TRUE(LlenaComboMetodoPagoDR(db(), metodos));
    // Unlike the uses, this list keeps what it had and appends. PPD now precedes PUE, the reverse
    // of the invoice form's list.
    EXPECT_EQ(keys(metodos), (QStringList{"previo", "PPD", "PUE"}));
}
