#include "Fixture40.h"

#include "catalogs40/ImportaCatalogoCE.h"
#include "platform/ui/MessageBox.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

using namespace nuv;
using namespace nuv::catalogs40;
using excel::Cell;
using fixture::Rows;

namespace {

QString noSheet(const char* catalogo)
{
    return QStringLiteral("No se encontró el Catalogo %1 en el archivo Excel.").arg(QLatin1String(catalogo));
}
QString noRows(const QString& sheet)
{
    return "No Existen registros en la hoja " + sheet + ".";
}

Cell textOrNull(const QString& s)
{
    return s.isEmpty() ? Cell() : Cell(s);
}

// A foreign-trade sheet from a SAT CSV: the chosen CSV fields under the given headings.
excel::SheetData ceSheet(const char* sheetName, const char* csv, const QStringList& headings, const QStringList& fields,
                         const QList<int>& numeric = {})
{
    Rows rows;
    for (const auto& r : fixture::readCsv(fixture::satCatalogue(QString::fromLatin1(csv)))) {
        std::vector<Cell> row;
        for (int i = 0; i < fields.size(); ++i)
            row.push_back(numeric.contains(i) ? fixture::numberCell(r[fields[i]]) : textOrNull(r[fields[i]]));
        rows.push_back(row);
    }
    return fixture::sheet(QString::fromLatin1(sheetName), headings, std::move(rows));
}

} // namespace

TEST(Catalogs40Import, DescriptionCleanUp)
{
    const std::pair<const char*, const char*> cases[] = {
        {"  ÁRBOL  Él ÍNDICE Óleo ÚTIL ", "áRBOL él íNDICE óleo úTIL"},
        {"ÀÈÌÒÙ", "áéíóú"},
        {"Nº 5 (cinco) 1ª 30°", "No 5 cinco 1a 30o"},
        {"O'Brien d´Arc l’eau", "O'Brien d'Arc l'eau"},
        {"“cita”", "\"cita\""},
        {"uno\r\ndos\tTres\x0b`x`", "unodosTresx"},
        {"a ( b", "a b"},
        {"Ñandú ñ", "Ñandú ñ"},
        // Only spaces are trimmed: a no-break space at an end stays.
        {"\xC2\xA0" "uno\xC2\xA0", "\xC2\xA0" "uno\xC2\xA0"},
        {"\t uno \t", "uno"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(LimpiarTextoCatalogoCE(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(Catalogs40Import, ForeignTradeCataloguesFromTheSatData)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ui::ScopedRecordingMessages messages;
    ASSERT_TRUE(fixture::makeCompany40(db));
    QTemporaryDir dir;

    std::vector<excel::SheetData> sheets;
    sheets.push_back(ceSheet("c_Estados", "cce_20_estados.csv", {"c_Estado", "c_Pais", "C_Descripcion"},
                             {"estado", "pais", "texto"}));
    sheets.push_back(ceSheet("c_Localidad", "cce_20_localidades.csv", {"c_Localidad", "c_Estado", "c_Descripcion"},
                             {"localidad", "estado", "texto"}, {0}));
    sheets.push_back(ceSheet("c_Municipio", "cce_20_municipios.csv", {"c_Municipio", "c_Estado", "c_Descripcion"},
                             {"municipio", "estado", "texto"}, {0}));
    sheets.push_back(ceSheet("c_FraccionArancelaria", "cce_20_fracciones_arancelarias.csv",
                             {"c_FraccionArancelaria", "c_Descripcion", "c_Criterio", "c_Unidad", "c_Impuesto", "c_Exp"},
                             {"fraccion", "texto", "vigencia_desde", "unidad", "vigencia_hasta", "vigencia_hasta"}, {0, 3}));
    sheets.push_back(ceSheet("c_INCOTERM", "cce_20_incoterms.csv", {"c_INCOTERM", "Descripcion"}, {"id", "texto"}));
    sheets.push_back(ceSheet("c_MotivoTraslado", "cce_20_motivos_traslado.csv", {"c_MotivoTraslado", "c_Descripcion"},
                             {"id", "texto"}, {0}));
    sheets.push_back(ceSheet("C_CLAVEPEDIMENTO", "cce_20_claves_pedimentos.csv", {"c_ClavePedimento", "c_Descripcion"},
                             {"id", "texto"}));
    sheets.push_back(ceSheet("c_TipoOperacion", "cce_20_tipos_operacion.csv", {"c_TipoOperacion", "c_Descripcion"},
                             {"id", "texto"}));
    sheets.push_back(ceSheet("c_UnidadAduana", "cce_20_unidades_medida.csv", {"c_UnidadMedida", "c_Descripcion"},
                             {"id", "texto"}));
    // A repeated state and transfer reason (as a number and as text): only the first stays.
    sheets[0].rows.push_back({Cell("AGU"), Cell("MEX"), Cell("Repetido")});
    sheets[5].rows.push_back({Cell(1), Cell("Repetido")});
    sheets[5].rows.push_back({Cell("01"), Cell("Repetido")});
    const QString book = fixture::writeBook(dir, sheets);

    const auto csvRows = [](const char* csv) { return qint64(fixture::readCsv(fixture::satCatalogue(csv)).size()); };
    for (const char* name : {"Estados", "Localidad", "Municipio", "FraccionArancelaria", "INCOTERM", "MotivoTraslado",
                             "ClavePedimento", "TipoOperacion", "UnidadAduana"})
        EXPECT_TRUE(ImportaCatalogoCE(db, book, name)) << name << messages.box.texts().join("\n").toStdString();
    EXPECT_TRUE(messages.box.entries.isEmpty()) << messages.box.texts().join("\n").toStdString();

    EXPECT_EQ(fixture::count(db, "CAT_ESTADOS"), csvRows("cce_20_estados.csv"));
    EXPECT_EQ(fixture::count(db, "CAT_LOCALIDAD"), csvRows("cce_20_localidades.csv")); // repeated keys all kept
    EXPECT_EQ(fixture::count(db, "CAT_MUNICIPIO"), csvRows("cce_20_municipios.csv"));
    EXPECT_EQ(fixture::count(db, "CAT_FRACCIONARANCELARIA"), csvRows("cce_20_fracciones_arancelarias.csv"));
    EXPECT_EQ(fixture::count(db, "CAT_MOTIVOTRASLADO"), csvRows("cce_20_motivos_traslado.csv"));
    EXPECT_EQ(db.scalar("SELECT C_DESCRIPCION FROM CAT_ESTADOS WHERE C_ESTADO = 'AGU'").toString(), "Aguascalientes");
    EXPECT_EQ(db.scalar("SELECT C_DESCRIPCION FROM CAT_MOTIVOTRASLADO WHERE C_MOTIVOTRASLADO = '01'").toString(),
              "Envío de mercancias facturadas con anterioridad");
    // Numeric keys get their zeros back.
    EXPECT_EQ(fixture::count(db, "CAT_LOCALIDAD") , fixture::column(db, "SELECT C_LOCALIDAD FROM CAT_LOCALIDAD WHERE LENGTH(C_LOCALIDAD) = 2").size());
    EXPECT_EQ(db.scalar("SELECT C_DESCRIPCION FROM CAT_MUNICIPIO WHERE C_MUNICIPIO = '001' AND C_ESTADO = 'BCN'").toString(), "Ensenada");
    EXPECT_EQ(db.scalar("SELECT C_UNIDAD FROM CAT_FRACCIONARANCELARIA WHERE C_FRACCIONARANCELARIA = '0101290200'").toString(), "06");
    EXPECT_EQ(db.scalar("SELECT C_DESCRIPCION FROM CAT_FRACCIONARANCELARIA WHERE C_FRACCIONARANCELARIA = '0101290200'").toString(),
              "Sin pedigree, para reproducción");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM CAT_FRACCIONARANCELARIA WHERE LENGTH(C_FRACCIONARANCELARIA) <> 10").toInt(), 0);
    EXPECT_EQ(db.scalar("SELECT MAX(LENGTH(C_DESCRIPCION)) FROM CAT_FRACCIONARANCELARIA").toInt() <= 200, true);
    // INCOTERM reads its "Descripcion" heading into DESCRIPCION; parentheses go.
    EXPECT_EQ(db.scalar("SELECT DESCRIPCION FROM CAT_INCOTERM WHERE C_INCOTERM = 'CFR'").toString(),
              "COSTE Y FLETE PUERTO DE DESTINO CONVENIDO.");
}

TEST(Catalogs40Import, ForeignTradeCataloguesInTheSatsLayout)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ui::ScopedRecordingMessages messages;
    ASSERT_TRUE(fixture::makeCompany40(db));
    QTemporaryDir dir;
    const auto fromCsv = [](const char* csv, const QStringList& fields) {
        Rows rows;
        for (const auto& r : fixture::readCsv(fixture::satCatalogue(QString::fromLatin1(csv)))) {
            std::vector<Cell> row;
            for (const QString& f : fields)
                row.push_back(textOrNull(r[f]));
            rows.push_back(std::move(row));
        }
        return rows;
    };
    std::vector<excel::SheetData> sheets;
    sheets.push_back(fixture::satSheet("c_Estados", "Catálogo de estados.",
                                       {"c_Estado", "c_Pais", "Nombre del estado", "Fecha inicio vigencia", "Fecha fin vigencia"},
                                       fromCsv("cce_20_estados.csv", {"estado", "pais", "texto", "vigencia_desde"})));
    // The SAT's tariff fractions carry no criterion, tax or export columns.
    sheets.push_back(fixture::satSheet(
        "c_FraccionArancelaria", "Catálogo de fracciones arancelarias.",
        {"c_FraccionArancelaria", "Descripción", "Fecha de inicio de vigencia", "Fecha de fin de vigencia", "UMT"},
        fromCsv("cce_20_fracciones_arancelarias.csv", {"fraccion", "texto", "vigencia_desde", "vigencia_hasta", "unidad"})));
    sheets.push_back(fixture::satSheet("c_UnidadAduana", "Catálogo de unidades de medida.",
                                       {"C_UnidadMedida", "Descripción", "Fecha inicio de vigencia", "Fecha fin de vigencia"},
                                       fromCsv("cce_20_unidades_medida.csv", {"id", "texto", "vigencia_desde"})));
    // Neighbourhoods over the SAT's three sheets, each part closed by its note.
    for (int n = 1; n <= 3; ++n)
        sheets.push_back(fixture::satSheet(QStringLiteral("c_Colonia_%1").arg(n), "Catálogo de colonias.",
                                           {"c_Colonia", "c_CodigoPostal", "Nombre del asentamiento"},
                                           {{Cell(QStringLiteral("000%1").arg(n)), Cell("01000"), Cell(QStringLiteral("Colonia %1").arg(n))}},
                                           {}, n < 3 ? QStringLiteral("c_Colonia_%1").arg(n + 1) : QString()));
    const QString book = fixture::writeBook(dir, sheets, "c_ComercioExterior.xlsx");

    for (const char* name : {"Estados", "FraccionArancelaria", "UnidadAduana", "Colonia"})
        EXPECT_TRUE(ImportaCatalogoCE(db, book, name)) << name << messages.box.texts().join("\n").toStdString();
    EXPECT_TRUE(messages.box.entries.isEmpty()) << messages.box.texts().join("\n").toStdString();
    const auto csvRows = [](const char* csv) { return qint64(fixture::readCsv(fixture::satCatalogue(csv)).size()); };
    EXPECT_EQ(fixture::count(db, "CAT_ESTADOS"), csvRows("cce_20_estados.csv"));
    EXPECT_EQ(fixture::count(db, "CAT_FRACCIONARANCELARIA"), csvRows("cce_20_fracciones_arancelarias.csv"));
    EXPECT_EQ(db.scalar("SELECT C_DESCRIPCION FROM CAT_ESTADOS WHERE C_ESTADO = 'AGU'").toString(), "Aguascalientes");
    EXPECT_EQ(db.scalar("SELECT C_UNIDAD || '|' || C_CRITERIO FROM CAT_FRACCIONARANCELARIA WHERE C_FRACCIONARANCELARIA = "
                        "'0101290200'")
                  .toString(),
              "06|");
    EXPECT_EQ(fixture::column(db, "SELECT CLAVECOLONIA || '|' || DESCOLONIA FROM CAT_COLONIA"),
              (QStringList{"0001|Colonia 1", "0002|Colonia 2", "0003|Colonia 3"}));
}

TEST(Catalogs40Import, NeighbourhoodsComeFromThreePartsInOrder)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ui::ScopedRecordingMessages messages;
    ASSERT_TRUE(fixture::makeCompany40(db));
    QTemporaryDir dir;
    const QStringList h{"c_Colonia", "c_CodigoPostal", "Nombre del asentamiento"};
    const QStringList heads{"CLAVECOLONIA", "CLAVECP", "DESCOLONIA"};
    const auto part = [&](int n, Rows rows) {
        return fixture::sheet(QStringLiteral("c_Colonia_Parte_%1").arg(n), heads, std::move(rows));
    };
    const QString good = fixture::writeBook(
        dir,
        {part(1, {{Cell(12), Cell(990), Cell("Centro (Norte)")}}), part(2, {{Cell("0001"), Cell("01000"), Cell("San Ángel")}}),
         part(3, {{Cell(12), Cell(990), Cell("O’Higgins")}})},
        "good.xlsx");
    ASSERT_TRUE(ImportaCatalogoCE(db, good, "Colonia")) << messages.box.texts().join("\n").toStdString();
    EXPECT_EQ(fixture::column(db, "SELECT CLAVECOLONIA || '|' || CLAVECP || '|' || DESCOLONIA FROM CAT_COLONIA"),
              (QStringList{"0012|00990|Centro Norte", "0001|01000|San ángel", "0012|00990|O'Higgins"}));

    // Two parts only, or an empty part: the table keeps its rows.
    const QString twoParts = fixture::writeBook(dir, {part(1, {{Cell(1), Cell(2), Cell("x")}}), part(2, {})}, "two.xlsx");
    const QString emptyPart = fixture::writeBook(
        dir, {part(1, {{Cell(1), Cell(2), Cell("x")}}), part(2, {}), part(3, {{Cell(1), Cell(2), Cell("y")}})}, "empty.xlsx");
    messages.box.clear();
    EXPECT_FALSE(ImportaCatalogoCE(db, twoParts, "Colonia"));
    EXPECT_EQ(messages.box.texts(), QStringList{noSheet("Colonia")});
    messages.box.clear();
    EXPECT_FALSE(ImportaCatalogoCE(db, emptyPart, "Colonia"));
    EXPECT_EQ(messages.box.texts(), QStringList{noRows("c_Colonia_Parte_2")});
    EXPECT_EQ(fixture::count(db, "CAT_COLONIA"), 3);
}

TEST(Catalogs40Import, FailedChecksAndReadsLeaveTheTable)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ui::ScopedRecordingMessages messages;
    ASSERT_TRUE(fixture::makeCompany40(db));
    ASSERT_TRUE(db.exec("INSERT INTO CAT_TIPOOPERACION VALUES ('2', 'Exportación')"));
    QTemporaryDir dir;
    const QStringList heads{"C_TIPOOPERACION", "C_DESCRIPCION"};
    const QString spaced = fixture::writeBook(
        dir, {fixture::sheet("c_TipoOperacion", {"C_TIPOOPERACION ", "C_DESCRIPCION"}, {{Cell("A"), Cell("Nueva")}})}, "spaced.xlsx");
    const QString elsewhere = fixture::writeBook(
        dir, {fixture::sheet("c_TipoOperacion", {"C_TIPOOPERACION"}, {{Cell("A")}}), fixture::sheet("Otra", {"c_descripcion"}, {})},
        "elsewhere.xlsx");
    const QString missingColumn = fixture::writeBook(
        dir, {fixture::sheet("c_TipoOperacion", {"C_TIPOOPERACION"}, {{Cell("A")}})}, "missing.xlsx");
    const QString sinFilas = fixture::writeBook(dir, {fixture::sheet("c_TipoOperacion", heads, {})}, "norows.xlsx");
    const QString csv = dir.filePath("catalogos.csv");
    QFile(csv).open(QIODevice::WriteOnly);

    // A missing file and a column no sheet has say nothing; a heading on
    // another sheet passes the check and the read then fails.
    const std::pair<QString, QStringList> cases[] = {
        {dir.filePath("nada.xlsx"), {}},
        {dir.path(), {}},
        {csv, {"Ocurrio un error, no cuenta con el proveedor especificado", "No se encontro el proveedor de servicios"}},
        {elsewhere, {"Ocurrio un error intentelo mas tarde"}},
        {missingColumn, {}},
        {sinFilas, {noRows("c_TipoOperacion")}},
    };
    for (const auto& [path, expected] : cases) {
        messages.box.clear();
        EXPECT_FALSE(ImportaCatalogoCE(db, path, "TipoOperacion")) << path.toStdString();
        EXPECT_EQ(messages.box.texts(), expected) << path.toStdString();
    }
    // A name not spelled as one of the ten imports nothing.
    messages.box.clear();
    EXPECT_FALSE(ImportaCatalogoCE(db, spaced, "tipooperacion"));
    EXPECT_TRUE(messages.box.texts().isEmpty()) << messages.box.texts().join("\n").toStdString();
    EXPECT_EQ(fixture::column(db, "SELECT C_DESCRIPCION FROM CAT_TIPOOPERACION"), QStringList{"Exportación"});
    // Blanks around a heading do not hide it.
    EXPECT_TRUE(ImportaCatalogoCE(db, spaced, "TipoOperacion"));
    EXPECT_EQ(fixture::column(db, "SELECT C_DESCRIPCION FROM CAT_TIPOOPERACION"), QStringList{"Nueva"});
}

TEST(Catalogs40Import, PaymentChainTypes)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ui::ScopedRecordingMessages messages;
    ASSERT_TRUE(fixture::makeCompany40(db));
    QTemporaryDir dir;
    Rows rows;
    for (const auto& r : fixture::readCsv(fixture::satCatalogue("pagos_tipos_cadena_pago.csv")))
        rows.push_back({fixture::numberCell(r["id"]), Cell(r["texto"])});
    rows.push_back({Cell(1), Cell("Repetida")});
    rows.push_back({Cell(), Cell("  Sin clave\r\n (nueva)  ")});
    rows.push_back({Cell(), Cell("Otra sin clave")});
    const QString book = fixture::writeBook(dir, {fixture::sheet("C_TIPOCADENAPAGO", {"c_TipoCadena", "Descripcion"}, rows)});
    ASSERT_TRUE(ImportaCatalogoTipoCadenaPago(db, book, "TipoCadenaPago")) << messages.box.texts().join("\n").toStdString();
    EXPECT_EQ(fixture::column(db, "SELECT C_TIPOCADENA || '|' || DESCRIPCION FROM CAT_TIPOCADENAPAGO ORDER BY C_TIPOCADENA"),
              (QStringList{"|Sin clave (nueva)", "01|SPEI"}));

    // Without the sheet nothing is imported and the rows stay.
    const QString other = fixture::writeBook(dir, {fixture::sheet("Hoja1", {"C_TIPOCADENA", "DESCRIPCION"}, {{Cell(2), Cell("x")}})},
                                             "otro.xlsx");
    messages.box.clear();
    EXPECT_FALSE(ImportaCatalogoTipoCadenaPago(db, other, "TipoCadenaPago"));
    EXPECT_EQ(messages.box.texts(), QStringList{noSheet("TipoCadenaPago")});
    EXPECT_EQ(fixture::count(db, "CAT_TIPOCADENAPAGO"), 2);
}
