/*
 * Checks the original string ("cadena original") of notes in the 3.2 and 3.0 formats. notaBase
 * builds a note in memory and kBase is the string it must give; the table of cases then alters one
 * aspect at a time. The last test stores the same note in database tables and expects the same
 * string, so notaBase, kBase and the inserted rows have to be changed together.
 */
#include "Empresa.h"

#include "signing/db/CadenaNotas32.h"

using namespace nuv;
using signing::NotaCadena32;
using text::Decimal;

namespace {

// Builds decimals from text, so that values such as 1.23456 never pass through binary floating
// point.
Decimal d(const char *v)
{
    return Decimal::fromString(QString::fromLatin1(v));
}

// The values are irregular on purpose of the checks: outer and double blanks, empty address parts
// and uneven decimals each leave a visible trace in kBase. The amounts agree with one another: 16
// % of 250.50 is 40.08, and together they make 290.58.
NotaCadena32 notaBase()
{
    NotaCadena32 n;
    n.fecha = QDateTime(QDate(2012, 1, 2), QTime(9, 8, 7));
    n.plazo = QStringLiteral("0");
    n.subtotal = d("250.5");
    n.descuento = d("0");
    // Has no effect while the currency is "P": kBase shows 1.00 and MXN. The dollar case brings a
    // rate of its own into the string.
    n.tipoCambio = d("13.5");
    n.moneda = QStringLiteral("P");
    n.total = d("290.58");
    n.totalImpuesto = d("40.08");
    n.porcentajeIva = d("16");
    // Reduced to its codes, "02,03". A text without digits is kept whole, as the "Efectivo" case
    // shows.
    n.metodoPago = QStringLiteral("02 Cheque, 03 Transferencia");
    n.lugarExpedicion = QStringLiteral("Monterrey, NL");
    n.numCtaPago = QStringLiteral("1234");
    n.regimen = QStringLiteral("601");
    n.rfcEmisor = QStringLiteral(" EKU9003173C9 ");
    n.nombreEmisor = QStringLiteral("Escuela  Kemper");
    // The empty second part and the blank fourth one leave no field behind: the string runs "Calle
    // 1|Monterrey|NL|MEXICO|64000".
    n.emisor = {QStringLiteral("Calle 1"), QString(), QStringLiteral("Monterrey"), QStringLiteral("  "),
                QStringLiteral("NL"), QStringLiteral("MEXICO"), QStringLiteral("64000")};
    n.sucursal.calle = QStringLiteral("Av. Uno 10");
    n.rfcReceptor = QStringLiteral("XAXX010101000");
    n.nombreReceptor = QStringLiteral("Muñoz");
    n.receptor.calle = QStringLiteral("Reforma 1");
    n.receptor.pais = QStringLiteral("MEXICO");
    signing::LineaNotaCadena l1;
    l1.cantidad = d("2");
    l1.unidad = QStringLiteral("PZA");
    l1.articulo = QStringLiteral("A1");
    l1.descripcion = QStringLiteral("Tornillo");
    l1.precio = d("10.125");
    l1.importe = d("20.25");
    l1.conAduana = true;
    l1.numeroPedimento = QStringLiteral("1234567 ");
    // Read with the day first: 03/05/2011 becomes 2011-05-03.
    l1.fechaPedimento = QStringLiteral("03/05/2011");
    l1.aduana = QStringLiteral("Nuevo Laredo");
    // Has neither article nor customs data, and those fields are left out: the line reads
    // "1.00|KG|Clavo".
    signing::LineaNotaCadena l2;
    l2.cantidad = d("1");
    l2.unidad = QStringLiteral("KG");
    l2.descripcion = QStringLiteral("Clavo");
    // Prices keep up to four decimals, so this rounds to 1.2346 while 10.125 stays as it is.
    // Amounts and quantities show two.
    l2.precio = d("1.23456");
    l2.importe = d("1.23");
    n.lineas = {l1, l2};
    return n;
}

// After the two lines come the withheld taxes, IVA and ISR with their total, all 0.00 because
// notaBase sets none. The transferred ones follow, IVA and IEPS with rate and amount, and then
// their total of 40.08.
const QString kBase = QStringLiteral(
    "||3.2|2012-01-02T09:08:07|egreso|Pago en una sola exhibicion|CONTADO|250.50|0.00|1.00|MXN|290.58|02,03|"
    "Monterrey, NL|1234|EKU9003173C9|Escuela Kemper|Calle 1|Monterrey|NL|MEXICO|64000|Av. Uno 10|601|XAXX010101000|"
    "Muñoz|Reforma 1|MEXICO|2.00|PZA|A1|Tornillo|10.125|20.25|1234567|2011-05-03|Nuevo Laredo|1.00|KG|Clavo|1.2346|"
    "1.23|IVA|0.00|ISR|0.00|0.00|IVA|16.00|40.08|IEPS|0.00|0.00|40.08||");

} // namespace

TEST(CadenaNotas32, FieldsFollowTheVersionAndTheStoredValues)
{
    EXPECT_EQ(signing::ArmarCadenaNota32(notaBase()), kBase);

    // The fragments include the bars around a value, so they also prove which fields are
    // neighbours. "|Monterrey, NL|EKU9003173C9|" shows that a short account number removes its
    // field instead of leaving it empty.
    struct Caso {
        const char *nombre;
        std::function<void(NotaCadena32 &)> cambia;
        QStringList contiene;
        QStringList noContiene;
    };
    // The year picks the version: the last second of 2011 still gives 3.0, without payment method,
    // place, account or regime. Of the terms tried, "0" is cash, while "30" and null are credit.
    // An empty country or a null amount keeps its empty field, unlike the optional address parts.
    // Letter case depends on the field: the issuer's Ñ turns into ñ, and à stays in a credit note
    // but becomes À in a discount note, with the plain letters unchanged.
    const QList<Caso> casos{
        {"2011 es 3.0", [](auto &n) { n.fecha = QDateTime(QDate(2011, 12, 31), QTime(23, 59, 59)); },
         {"||3.0|2011-12-31T23:59:59|", "|290.58|EKU9003173C9|", "|Av. Uno 10|XAXX010101000|"},
         {"02,03", "Monterrey, NL", "|1234|", "|601|"}},
        {"cuenta corta", [](auto &n) { n.numCtaPago = QStringLiteral("123"); }, {"|Monterrey, NL|EKU9003173C9|"}, {"|123|"}},
        {"método sin dígitos", [](auto &n) { n.metodoPago = QStringLiteral("Efectivo"); }, {"|290.58|Efectivo|Monterrey"}, {}},
        {"dólares", [](auto &n) { n.moneda = QStringLiteral("U   "); n.tipoCambio = d("17.5"); }, {"|0.00|17.50|USD|290.58|"}, {"MXN"}},
        {"otra moneda", [](auto &n) { n.moneda = QStringLiteral("EUR "); n.tipoCambio = d("20"); }, {"|20.00|EUR|290.58|"}, {"EUR |"}},
        {"plazo 30", [](auto &n) { n.plazo = QStringLiteral("30"); }, {"|CREDITO|"}, {"CONTADO"}},
        {"plazo nulo", [](auto &n) { n.plazo.reset(); }, {"|CREDITO|"}, {"CONTADO"}},
        {"país vacío", [](auto &n) { n.emisor.pais.clear(); }, {"|NL||64000|"}, {}},
        {"eñe del emisor", [](auto &n) { n.rfcEmisor = QStringLiteral("AÑO9003173C9"); }, {"|AñO9003173C9|"}, {"Ñ"}},
        // Blanks collapse as the SAT's transform does with every value.
        {"rfc de nota de crédito", [](auto &n) { n.rfcReceptor = QStringLiteral(" xàxx  010101000 "); },
         {"|xàxx 010101000|"}, {"  "}},
        {"rfc de nota de descuento", [](auto &n) { n.tipo = signing::TipoNota::Descuento; n.rfcReceptor = QStringLiteral(" xàxx  010101000 "); },
         {"|egreso|", "|xÀxx 010101000|"}, {}},
        {"nota de cargo", [](auto &n) { n.tipo = signing::TipoNota::Cargo; }, {"|ingreso|"}, {"egreso"}},
        {"importe nulo", [](auto &n) { n.lineas[1].importe.reset(); }, {"|1.2346||IVA|"}, {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // A new base for every case, so that changes do not add up.
        NotaCadena32 n = notaBase();
        c.cambia(n);
        const QString cadena = signing::ArmarCadenaNota32(n);
        for (const QString &s : c.contiene)
            EXPECT_TRUE(cadena.contains(s)) << s.toStdString() << " in " << cadena.toStdString();
        for (const QString &s : c.noContiene)
            EXPECT_FALSE(cadena.contains(s)) << s.toStdString() << " in " << cadena.toStdString();
    }
}

TEST(CadenaNotas32, StoredNoteGetsItsRowOnceFromTheTables)
{
    NUV_TEST_DATABASE(t);
    test::Empresa emp;
    ASSERT_TRUE(emp.crear(t->db()));
    db::Db &db = emp.db();
    // Changes the row that Empresa::crear inserted, giving the issuer the same blanks and gaps as
    // in notaBase. The branch address "Av. Uno 10" comes from crear too.
    ASSERT_TRUE(db.exec(QStringLiteral(
        "UPDATE VARSIS SET RFC = ' EKU9003173C9 ', CONTRIBUYENTE = 'Escuela  Kemper', DIRECCION = 'Calle 1', "
        "COLONIA = NULL, CIUDAD = 'Monterrey', DELEGACION = '  ', ESTADO = 'NL', PAIS = 'MEXICO', CP = '64000'")));
    ASSERT_TRUE(db.exec(QStringLiteral(
        "INSERT INTO NOTASCRED (SUCURSAL, SERIE, FOLIO, MONEDA, TIPOCAMBIO, FECHA, SUBTOTAL, TOTALIMPUESTO, DESCUENTO, "
        "TOTAL, IEPS, PORCENTAJEIEPS, NOMBRE, DIRECCION, COLONIA, CIUDAD, ESTADO, DELEGACION, CP, RFC, PAIS, PLAZO, "
        "PORCENTAJEIVA, RETIVA, RETISR, METODOPAGO, LUGAREXPEDICION, REGIMEN, NUMCTAPAG, GENFACTURA) VALUES "
        "('1', 'NC', 5, 'P', 13.5, ?, 250.5, 40.08, 0, 290.58, 0, NULL, 'Muñoz', 'Reforma 1', '', '', '', '', '', "
        "'XAXX010101000', 'MEXICO', '0', 16, 0, 0, '02 Cheque, 03 Transferencia', 'Monterrey, NL', '601', '1234', 'S')"),
        {QDateTime(QDate(2012, 1, 2), QTime(9, 8, 7))}))
        << db.lastError().toStdString();
    for (const char *sql :
         {"INSERT INTO DETNCRED (FOLIO, SERIE, PARTIDA, ARTICULO, DESCRIPCION, CANTIDAD, UNIDAD, PRECIO, IMPORTE) "
          "VALUES (5, 'NC', 2, NULL, 'Clavo', 1, 'KG', 1.23456, 1.23)",
          "INSERT INTO DETNCRED (FOLIO, SERIE, PARTIDA, ARTICULO, DESCRIPCION, CANTIDAD, UNIDAD, PRECIO, IMPORTE) "
          "VALUES (5, 'NC', 1, 'A1', 'Tornillo', 2, 'PZA', 10.125, 20.25)",
          "INSERT INTO DATOSADUANALES (FOLIO, SERIE, ARTICULO, NOPEDIMENTO, FECHAPEDIMENTO, ADUANA) "
          "VALUES (5, 'NC', 'A1', '1234567 ', '2011-05-03', 'Nuevo Laredo')",
          "INSERT INTO APROBACION (SERIE, ANIOAPROB, NOAPROB, CERTIFICADO, ACTIVO) "
          "VALUES ('NC', 2011, '1', '00001000000100000001', 1)"})
        ASSERT_TRUE(db.exec(QString::fromLatin1(sql))) << db.lastError().toStdString();

    auto r = signing::GenerarCadenaNotaCredito32(db, QStringLiteral("NC"), 5, QStringLiteral("ADMIN"),
                                                 QStringLiteral("EQUIPO-CON-NOMBRE-LARGO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_FALSE(r.existia);
    EXPECT_EQ(r.cadena, kBase);
    db::Query q = db.query(QStringLiteral("SELECT * FROM DATOSELECTRONICA WHERE SERIE = 'NC' AND FOLIO = 5"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("CADENAORIG"), kBase);
    EXPECT_EQ(q.text("NOCERTIFICADO"), "00001000000100000001");
    EXPECT_EQ(q.text("QUE"), "A");
    EXPECT_EQ(q.text("QUIEN"), "ADMIN");
    // This step stores the string alone; the seal is still empty.
    EXPECT_EQ(q.text("SELLO"), "");
    EXPECT_FALSE(q.isNull("CUANDO"));

    // An existing row is never rebuilt.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE NOTASCRED SET TOTAL = 1")));
    // A rebuild would now show a total of 1.00, so finding kBase again proves that the stored row
    // was used.
    r = signing::GenerarCadenaNotaCredito32(db, QStringLiteral("NC"), 5, QStringLiteral("ADMIN"), QStringLiteral("PC"));
    EXPECT_TRUE(r.ok && r.existia);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = 'NC'")).toString(), kBase);

    // Without an active approval, or with a NULL where a value is required, nothing is written.
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM DATOSELECTRONICA")));
    // The row had to be deleted first: with it in place the call would report existia and never
    // reach the approval.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE APROBACION SET ACTIVO = 0")));
    r = signing::GenerarCadenaNotaCredito32(db, QStringLiteral("NC"), 5, QStringLiteral("ADMIN"), QStringLiteral("PC"));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    // Active again, so that the missing CP is the sole reason for the next failure.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE APROBACION SET ACTIVO = 1")));
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE NOTASCRED SET CP = NULL")));
    r = signing::GenerarCadenaNotaCredito32(db, QStringLiteral("NC"), 5, QStringLiteral("ADMIN"), QStringLiteral("PC"));
    EXPECT_FALSE(r.ok);
    // The error has to name the column that is NULL.
    EXPECT_TRUE(r.error.contains("CP")) << r.error.toStdString();
    // Covers both failed calls, as nothing was deleted between them.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA")).toInt(), 0);
}
