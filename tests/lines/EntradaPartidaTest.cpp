// Handing a line over to the document: the line list, the staged tax and
// customs rows under the user's key, modifications and the total limit.
#include "LineasFixture.h"

#include "lines/EntradaPartida.h"

#include <set>
#include <thread>


using namespace nuv;
using namespace nuv::lines;
using nuv::lines::test::D;

namespace {

// Holds one document per test and hands lines to it. Tests check both sides of each call: the line
// list in memory and the staged rows read directly from the tables.
class Entrada : public nuv::lines::test::LineasDb {
protected:
    // Each call builds a new Captura over the same doc, so the line list and the staging keys
    // carry on from one call to the next within a test.
    Captura captura(const QString& usuario = QStringLiteral("ANA")) { return {db(), usuario, doc}; }

    // A line with easy figures: 2 x 100 less 10 % leaves a base of 180, so IVA is 28.8 and
    // retained ISR is 18. It has one customs row, whose office is given by name and without its
    // key.
    static LineaDocumento lineaConImpuestos(const QString& articulo = QStringLiteral("TORNILLO"))
    {
        LineaDocumento l;
        l.articulo = articulo;
        l.descripcion = "TORNILLO 1/4";
        l.cantidad = 2;
        l.precio = 100;
        l.porcentajeDescuento = 10;
        l.claveProdServ = "43211507";
        l.claveUnidad = "H87";
        l.objetoImp = "02";
        l.impuestos = {{.articulo = articulo, .retencionOTraslado = kTraslado, .impuesto = "IVA", .tipoFactor = "Tasa",
                        .tasaOCuota = D("0.16")},
                       {.articulo = articulo, .retencionOTraslado = kRetencion, .impuesto = "ISR", .tipoFactor = "Tasa",
                        .tasaOCuota = D("0.1")}};
        l.aduanas = {{.articulo = articulo, .fecha = QDate(2024, 3, 15),
                      .aduana = "NUEVO LAREDO, NUEVO LAREDO, TAMAULIPAS.", .patente = "3001",
                      .numPedimento = "4000123"}};
        // Has to run after the quantity, price, discount and taxes are set, because the amounts
        // are derived from them.
        CalcularValores(l);
        return l;
    }

    // Copies the whole result out as rows of values. A failed query is reported here without
    // stopping, so callers assert the row count before they index into it.
    QList<QVariantList> filas(const QString& sql, const QVariantList& params = {})
    {
        QList<QVariantList> out;
        db::Query q = db().query(sql, params);
        EXPECT_TRUE(q.ok()) << q.error().toStdString();
        while (q.next()) {
            QVariantList r;
            for (int i = 0; i < q.columnCount(); ++i)
                r << q.value(i);
            out << r;
        }
        return out;
    }

    // GoogleTest builds a new fixture object for each test, so the document starts without lines
    // and with both staging keys at 0.
    PartidasDocumento doc;
};

TEST_F(Entrada, AddedLineIsStagedUnderTheUsersKey)
{
    int agregadas = 0;
    // Sums the signal's argument into a local captured by reference, so doc must not emit after
    // this test body has returned.
    QObject::connect(&doc, &PartidasDocumento::partidaAgregada, [&](int r) { agregadas += r; });
    QString error;
    ASSERT_EQ(AgregarPartidaDocumento(captura(), lineaConImpuestos(), &error), ResultadoEntrada::Agregada)
        << error.toStdString();
    EXPECT_EQ(agregadas, 1);
    ASSERT_EQ(doc.Partida(), 1);
    EXPECT_EQ(doc.partidaID, 1);
    EXPECT_EQ(doc.FolioTempImpuestos, 1);
    EXPECT_EQ(doc.FolioTempAduanas, 1);
    const LineaDocumento& l = doc.partidas[0];
    EXPECT_EQ(l.control, 1);
    // The list adds the discount to the description as typed: 10 % of 200 is $20.00.
    EXPECT_EQ(l.descripcion, QStringLiteral("TORNILLO 1/4\r - 10 % Desc $20.00"));
    // This column shows the amount before the discount, 2 x 100, with six decimals.
    EXPECT_EQ(TextoColumnaPartida(l, 7), "$200.000000");

    // Sorting by PARTIDA makes row 0 the IVA and row 1 the ISR, the order they have in the line.
    const auto imp = filas("SELECT CONTROL, PARTIDA, ARTICULO, RETENCIONOTRASLADO, BASE, IMPUESTO, TIPOFACTOR, TASAOCUOTA, "
                           "IMPORTE, FOLIO_TEMP, QUIEN FROM TEMP_IMPUESTOS ORDER BY PARTIDA");
    ASSERT_EQ(imp.size(), 2);
    EXPECT_EQ(imp[0][0].toInt(), 1);
    EXPECT_EQ(imp[0][1].toInt(), 1);
    EXPECT_EQ(imp[0][3].toString(), "Traslado");
    // The staged base is after the discount, 200 - 20 = 180, and the amounts below follow from it:
    // 180 x 0.16 = 28.8 and 180 x 0.1 = 18.
    EXPECT_EQ(Decimal::fromVariant(imp[0][4]), D("180"));
    EXPECT_EQ(Decimal::fromVariant(imp[0][7]), D("0.16"));
    EXPECT_EQ(Decimal::fromVariant(imp[0][8]), D("28.8"));
    EXPECT_EQ(imp[0][10].toString(), "ANA");
    EXPECT_EQ(imp[1][1].toInt(), 2);
    EXPECT_EQ(imp[1][5].toString(), "ISR");
    EXPECT_EQ(Decimal::fromVariant(imp[1][8]), D("18"));

    const auto adu = filas("SELECT ADUANA, PATENTE, NOPEDIMENTO, NOPEDIMENTOCONCATENADO, CONTROL, PARTIDA, FOLIO_TEMP, "
                           "QUIEN, FECHAPEDIMENTO FROM TEMP_DATOSADUANALES");
    ASSERT_EQ(adu.size(), 1);
    // Two-digit year, office key, patent and number, separated by two spaces. Year and office are
    // both 24 here; the modification test has a row where they differ.
    EXPECT_EQ(adu[0][3].toString(), "24  24  3001  4000123");
    EXPECT_EQ(adu[0][4].toInt(), 1);
    EXPECT_EQ(adu[0][5].toInt(), 1);
    EXPECT_EQ(adu[0][7].toString(), "ANA");

    // The staged rows read back as the model holds them.
    const LineaDocumento leida = CargaPartidaParaModificar(captura(), 1);
    EXPECT_EQ(leida.impuestos, l.impuestos);
    EXPECT_EQ(leida.aduanas, l.aduanas);
}

TEST_F(Entrada, KeysAreHeldPerUserAndCapture)
{
    // Another user's leftovers do not mix with this capture's.
    PartidasDocumento otro;
    ASSERT_EQ(AgregarPartidaDocumento({db(), "BETO", otro}, lineaConImpuestos()), ResultadoEntrada::Agregada);
    // A second line of the same document goes under the key the first one took; only another
    // document gets a new one.
    ASSERT_EQ(AgregarPartidaDocumento({db(), "BETO", otro}, lineaConImpuestos()), ResultadoEntrada::Agregada);
    PartidasDocumento segundaCaptura;
    ASSERT_EQ(AgregarPartidaDocumento({db(), "BETO", segundaCaptura}, lineaConImpuestos()), ResultadoEntrada::Agregada);
    EXPECT_EQ(otro.FolioTempImpuestos, 1);
    EXPECT_EQ(segundaCaptura.FolioTempImpuestos, 2);

    ASSERT_EQ(AgregarPartidaDocumento(captura(), lineaConImpuestos()), ResultadoEntrada::Agregada);
    // ANA also gets 1 while BETO already holds it. Keys are counted per user, so a staged row is
    // identified by FOLIO_TEMP together with QUIEN.
    EXPECT_EQ(doc.FolioTempImpuestos, 1);
    EXPECT_EQ(ImpuestosEscalonados(captura()).size(), 2);
    // Two lines with two taxes each. The rows of BETO's other capture, under key 2, are left out.
    EXPECT_EQ(ImpuestosEscalonados({db(), "BETO", otro}).size(), 4);

    ASSERT_TRUE(BorraEscalonados(captura()));
    EXPECT_EQ(doc.FolioTempImpuestos, 0);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TEMP_IMPUESTOS WHERE QUIEN = 'ANA'"), 0);
    // BETO's three lines keep their 3 x 2 tax rows: clearing one capture does not reach another
    // user's.
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TEMP_IMPUESTOS WHERE QUIEN = 'BETO'"), 6);
}

TEST_F(Entrada, OneLoginAtSeveralWorkstationsNeverSharesAStagingKey)
{
    // Each workstation is its own connection and its own capture window.
    constexpr int kPuestos = 4;
    // Settings and database name are read before the threads start, so the threads do not use the
    // fixture's own connection.
    const db::ConnectionSettings ajustes = t->settings();
    const QString base = db().currentDatabase();
    // Sized in advance so that each thread writes only its own element and needs no lock.
    std::vector<int> folios(kPuestos, 0);
    std::vector<QString> errores(kPuestos);
    std::vector<std::thread> puestos;
    for (int p = 0; p < kPuestos; ++p)
        puestos.emplace_back([&, p] {
            auto otra = db::Db::open(ajustes);
            if (!otra || !otra->use(base)) {
                // Problems are noted in the thread's slot and checked after the join, on the
                // test's own thread.
                errores[p] = QStringLiteral("no connection");
                return;
            }
            PartidasDocumento captura;
            QString error;
            if (AgregarPartidaDocumento({*otra, QStringLiteral("ANA"), captura}, lineaConImpuestos(), &error)
                != ResultadoEntrada::Agregada)
                errores[p] = error;
            folios[p] = captura.FolioTempImpuestos;
        });
    // Joined before the results are read. A std::thread destroyed while still joinable would end
    // the process.
    for (auto& p : puestos)
        p.join();
    for (const QString& e : errores)
        EXPECT_TRUE(e.isEmpty()) << e.toStdString();
    // A set drops duplicates, so two workstations given the same key would leave fewer than four
    // entries.
    EXPECT_EQ(std::set<int>(folios.begin(), folios.end()).size(), size_t(kPuestos));
    EXPECT_EQ(cuenta("SELECT COUNT(DISTINCT FOLIO_TEMP) FROM TEMP_IMPUESTOS WHERE QUIEN = 'ANA'"), kPuestos);
}

TEST_F(Entrada, ObjetoImpOtherThan02StagesNoTaxes)
{
    for (const QString objeto : {QString(), QStringLiteral("01"), QStringLiteral("03")}) {
        LineaDocumento l = lineaConImpuestos();
        l.objetoImp = objeto;
        // Without customs rows there is nothing at all to stage, so neither key may be taken.
        l.aduanas.clear();
        ASSERT_EQ(AgregarPartidaDocumento(captura(), l), ResultadoEntrada::Agregada);
        EXPECT_TRUE(doc.partidas.last().impuestos.isEmpty());
    }
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TEMP_IMPUESTOS"), 0);
    EXPECT_EQ(doc.FolioTempImpuestos, 0);
    EXPECT_EQ(doc.FolioTempAduanas, 0);
    // An empty value is shown as "01" in the grid, while the line itself keeps it empty.
    EXPECT_EQ(TextoColumnaPartida(doc.partidas[0], 15), "01");
    EXPECT_EQ(doc.partidas[0].objetoImp, "");
    // Changed with nothing chosen, the line's grid cell is left blank.
    LineaDocumento l = CargaPartidaParaModificar(captura(), 1);
    l.objetoImp.clear();
    ASSERT_EQ(ModificarPartidaDocumento(captura(), 1, l), ResultadoEntrada::Modificada);
    EXPECT_EQ(TextoColumnaPartida(doc.partidas[0], 15), "");
}

TEST_F(Entrada, ModifyRewritesAddsAndRemovesStagedRows)
{
    ASSERT_EQ(AgregarPartidaDocumento(captura(), lineaConImpuestos("A")), ResultadoEntrada::Agregada);
    ASSERT_EQ(AgregarPartidaDocumento(captura(), lineaConImpuestos("B")), ResultadoEntrada::Agregada);

    LineaDocumento l = CargaPartidaParaModificar(captura(), 2);
    ASSERT_EQ(l.control, 2);
    ASSERT_EQ(l.impuestos.size(), 2);
    // Remove the IVA row (PARTIDA 1), change the ISR row, add an IEPS row.
    l.impuestosEliminados = {l.impuestos[0].partida};
    // ISR moves to index 0 but keeps its PARTIDA 2. The staged rows are matched by that number,
    // not by position in the list.
    l.impuestos.removeFirst();
    l.impuestos[0].tasaOCuota = D("0.35");
    l.impuestos.append({.articulo = "B", .retencionOTraslado = kTraslado, .impuesto = "IEPS", .tipoFactor = "Tasa",
                        .tasaOCuota = D("0.265")});
    l.cantidad = 3;
    l.aduanas[0].numPedimento = "4000999";
    l.aduanas.append({.articulo = "B", .fecha = QDate(2023, 1, 2), .aduana = "ACAPULCO, ACAPULCO DE JUAREZ, GUERRERO.",
                      .patente = "0074", .numPedimento = "1"});
    // Brings the amounts up to date after the edits: 3 x 100 less 10 % gives the new base of 270.
    CalcularValores(l);
    ASSERT_EQ(ModificarPartidaDocumento(captura(), 2, l), ResultadoEntrada::Modificada);

    const auto imp = filas("SELECT PARTIDA, IMPUESTO, TASAOCUOTA, IMPORTE FROM TEMP_IMPUESTOS WHERE CONTROL = 2 "
                           "ORDER BY PARTIDA");
    // PARTIDA 1 is gone, 2 was rewritten and the new row took 3; the freed number is not used
    // again.
    ASSERT_EQ(imp.size(), 2);
    EXPECT_EQ(imp[0][0].toInt(), 2);
    EXPECT_EQ(imp[0][1].toString(), "ISR");
    EXPECT_EQ(Decimal::fromVariant(imp[0][3]), D("94.5")); // 0.35 x 270
    EXPECT_EQ(imp[1][0].toInt(), 3);                       // next free number
    EXPECT_EQ(imp[1][1].toString(), "IEPS");
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TEMP_IMPUESTOS WHERE CONTROL = 1"), 2); // line A untouched
    const auto adu = filas("SELECT PARTIDA, NOPEDIMENTOCONCATENADO FROM TEMP_DATOSADUANALES WHERE CONTROL = 2 "
                           "ORDER BY PARTIDA");
    ASSERT_EQ(adu.size(), 2);
    EXPECT_EQ(adu[0][1].toString(), "24  24  3001  4000999");
    // Year 23 and office 01 differ here, which fixes their order in the text: year first, then
    // office.
    EXPECT_EQ(adu[1][1].toString(), "23  01  0074  1");
    // The document keeps the description as typed and the staged numbers.
    EXPECT_EQ(doc.partidas[1].cantidad, D("3"));
    // The number given to the new row is copied back into the document, so a later change can find
    // it.
    EXPECT_EQ(doc.partidas[1].impuestos[1].partida, 3);
    EXPECT_EQ(doc.Partida(), 2);
    // A change adds no line and uses up no line number.
    EXPECT_EQ(doc.partidaID, 2);
}

TEST_F(Entrada, LeavingObjetoImp02RemovesTheLinesStagedTaxes)
{
    ASSERT_EQ(AgregarPartidaDocumento(captura(), lineaConImpuestos()), ResultadoEntrada::Agregada);
    LineaDocumento l = CargaPartidaParaModificar(captura(), 1);
    // The line still carries its taxes; the change of objetoImp alone has to remove them.
    l.objetoImp = "01";
    ASSERT_EQ(ModificarPartidaDocumento(captura(), 1, l), ResultadoEntrada::Modificada);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TEMP_IMPUESTOS"), 0);
    EXPECT_EQ(doc.FolioTempImpuestos, 0);
    EXPECT_TRUE(doc.partidas[0].impuestos.isEmpty());
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TEMP_DATOSADUANALES"), 1); // customs rows stay
}

TEST_F(Entrada, DeletingALinesStagedRowsReleasesTheKeysWhenNoneRemain)
{
    ASSERT_EQ(AgregarPartidaDocumento(captura(), lineaConImpuestos("A")), ResultadoEntrada::Agregada);
    ASSERT_EQ(AgregarPartidaDocumento(captura(), lineaConImpuestos("B")), ResultadoEntrada::Agregada);
    ASSERT_TRUE(BorraEscalonadosPartida(captura(), 1));
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TEMP_IMPUESTOS WHERE CONTROL = 1"), 0);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TEMP_DATOSADUANALES WHERE CONTROL = 1"), 0);
    EXPECT_EQ(doc.FolioTempImpuestos, 1);
    ASSERT_TRUE(BorraEscalonadosPartida(captura(), 2));
    EXPECT_EQ(doc.FolioTempImpuestos, 0);
    EXPECT_EQ(doc.FolioTempAduanas, 0);
}

TEST_F(Entrada, UnknownCustomsOfficeIsRefusedAndNothingIsWritten)
{
    ASSERT_EQ(AgregarPartidaDocumento(captura(), lineaConImpuestos()), ResultadoEntrada::Agregada);
    LineaDocumento l = lineaConImpuestos();
    // The unknown office comes after a valid one, so this also shows that the good rows of a
    // refused line are not written either.
    l.aduanas.append({.articulo = "X", .fecha = QDate(2024, 1, 1), .aduana = "ADUANA INVENTADA", .patente = "3001",
                      .numPedimento = "5"});
    EXPECT_EQ(AgregarPartidaDocumento(captura(), l), ResultadoEntrada::Rechazada);
    EXPECT_TRUE(mensajes.box.texts().join('\n').contains("ADUANA INVENTADA"));
    EXPECT_EQ(doc.Partida(), 1);
    EXPECT_EQ(doc.partidaID, 1);
    // These two tax rows and one customs row belong to the first line, so the counts show that the
    // refused one left nothing behind.
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TEMP_IMPUESTOS"), 2);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TEMP_DATOSADUANALES"), 1);
    // A typed office in another letter case finds the catalogue's.
    l.aduanas.removeLast();
    l.aduanas[0].aduana = "  nuevo laredo, nuevo laredo, tamaulipas.  ";
    ASSERT_EQ(AgregarPartidaDocumento(captura(), l), ResultadoEntrada::Agregada);
    // Surrounding spaces and letter case are ignored in the lookup, and the catalogue's key is
    // filled into the line.
    EXPECT_EQ(doc.partidas[1].aduanas[0].claveAduana, "24");
}

TEST_F(Entrada, DocumentTotalLimit)
{
    LineaDocumento l = lineaConImpuestos();
    // Set by hand after the calculation, so that the sums against the limit come out exact.
    l.importe = D("1.00");
    doc.totalDocumento = kLimiteTotalDocumento;
    EXPECT_EQ(AgregarPartidaDocumento(captura(), l), ResultadoEntrada::LimiteExcedido);
    EXPECT_TRUE(mensajes.box.contains(
        "El Monto total por factura ha sido excedido, se le sugiere realizar esta partida en otra factura"));
    EXPECT_EQ(mensajes.box.entries[0].title, "NUVFAC");
    EXPECT_EQ(doc.Partida(), 0);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TEMP_IMPUESTOS"), 0);

    // The limit is inclusive: limit - 1.00 plus a line of 1.00 lands exactly on it and is
    // accepted, whereas the same line on top of a full total was refused.
    doc.totalDocumento = kLimiteTotalDocumento - D("1.00");
    EXPECT_EQ(AgregarPartidaDocumento(captura(), l), ResultadoEntrada::Agregada);
}

TEST_F(Entrada, GlobalInvoiceSellsAndQuotesStayIntact)
{
    doc.tipoDocumento = kFacturaGlobal;
    // Apostrophes in the article and the user would end a quoted SQL literal early. Both must come
    // back from the table unchanged.
    LineaDocumento l = lineaConImpuestos("O'BRIEN");
    l.aduanas.clear();
    ASSERT_EQ(AgregarPartidaDocumento(captura("D'ARCY"), l), ResultadoEntrada::Agregada);
    // On a global invoice the description typed in the line is replaced by "Venta".
    EXPECT_EQ(doc.partidas[0].descripcion, "Venta");
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TEMP_IMPUESTOS WHERE ARTICULO = ? AND QUIEN = ?", {"O'BRIEN", "D'ARCY"}), 2);
}

} // namespace
