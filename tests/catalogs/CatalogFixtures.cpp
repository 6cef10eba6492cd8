/*
 * Builds the sheets that the catalogue import tests write to workbooks, and sets up the database
 * they are imported into. CSV records from the SAT catalogue directory turn into rows of cells,
 * and the rows into sheets in one of two layouts: a plain heading row followed by data, or a title
 * and version block above the captions. Product keys and postal codes come from arithmetic
 * instead, so a test chooses how many there are. The sheet builders touch no database and write no
 * file. makeCompany has to succeed on a connection before a test uses the CAT_ tables, since it
 * creates and selects the database that holds them.
 */
#include "CatalogFixtures.h"

#include "catalogs/EsquemaCatalogos.h"
#include "company/BaseDatosEmpresa.h"
#include "shell/main/SchemaChain.h"
#include "platform/ui/MessageBox.h"
#include "support/TestPaths.h"

#include <cstdio>

#include <QFile>

namespace nuv::catalogs::fixture {

using excel::Cell;

namespace {

// Reads one record from pos and leaves pos just past its line feed, or at the end of the text, so
// repeated calls walk a whole file. The quoted state outlives a line feed, so a quoted field may
// span lines. The input a,"b,""c""" gives two fields: a and b,"c".
QStringList splitCsvLine(const QString& text, int& pos)
{
    QStringList fields;
    QString cur;
    bool quoted = false;
    while (pos < text.size()) {
        const QChar c = text[pos++];
        if (quoted) {
            if (c == u'"') {
                // A doubled quote stands for one literal quote. The bound is tested before the
                // look ahead, so a quote that ends the text counts as the closing one.
                if (pos < text.size() && text[pos] == u'"') {
                    cur += u'"';
                    ++pos;
                } else {
                    quoted = false;
                }
            } else {
                // Commas, line feeds and carriage returns inside quotes are data and are kept as
                // they are.
                cur += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << cur;
            cur.clear();
        } else if (c == u'\n') {
            // pos was already advanced past the line feed when c was read, so the next call starts
            // on the next record.
            break;
        } else if (c != u'\r') {
            // Carriage returns outside quotes never get here, so files with CRLF and LF line ends
            // give the same fields.
            cur += c;
        }
    }
    // The last field has no comma after it and is added here. A blank line therefore gives one
    // empty field, not an empty list, and readCsv relies on that to recognise it.
    fields << cur;
    return fields;
}

// A blank CSV field becomes a cell without a value, not a text cell of length zero.
Cell textOrEmpty(const QString& s)
{
    return s.isEmpty() ? Cell() : Cell(s);
}

Cell decimalCell(const QString& s)
{
    return s.isEmpty() ? Cell() : Cell(s.toDouble());
}

QList<QHash<QString, QString>> csv(const char* name)
{
    return readCsv(satCatalogue(QString::fromLatin1(name)));
}

// Key and description sheets: "<key column>", "Descripcion".
excel::SheetData keyDescription(const char* sheetName, const char* keyHeading, const char* file, bool numericKey)
{
    // With numericKey the key goes through numberCell, so "01" is held as the number 1 and the
    // import has to restore the zero. Without it the key stays the text the CSV has.
    Rows rows;
    // The records are const, so operator[] returns an empty string for a column the CSV lacks and
    // inserts nothing.
    for (const auto& r : csv(file))
        rows.push_back({numericKey ? numberCell(r["id"]) : Cell(r["id"]), textOrEmpty(r["texto"])});
    return sheet(QString::fromLatin1(sheetName), {QString::fromLatin1(keyHeading), QStringLiteral("Descripcion")},
                 std::move(rows));
}

} // namespace

// The first record names the columns and later records are keyed by those names. A file that
// cannot be opened gives an empty list, just as a file with headings alone does, so a caller
// cannot tell the two apart.
QList<QHash<QString, QString>> readCsv(const QString& path)
{
    QList<QHash<QString, QString>> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QString text = QString::fromUtf8(f.readAll());
    int pos = 0;
    // This call must come before the loop: it also moves pos to the first data record.
    const QStringList headings = splitCsvLine(text, pos);
    // splitCsvLine consumes at least one character while pos is inside the text, so the loop ends.
    while (pos < text.size()) {
        const QStringList fields = splitCsvLine(text, pos);
        // Blank lines are skipped. In a file with a single column, a record whose value is empty
        // looks the same and is skipped too.
        if (fields.size() == 1 && fields[0].isEmpty())
            continue;
        QHash<QString, QString> rec;
        // The headings set the width: a short record is filled up with empty strings, and fields
        // beyond the last heading are dropped.
        for (int i = 0; i < headings.size(); ++i)
            rec[headings[i]] = i < fields.size() ? fields[i] : QString();
        out << rec;
    }
    return out;
}

// Builds the path and does not look at the disk; a missing file shows up when readCsv tries to
// open it.
QString satCatalogue(const QString& name)
{
    return nuv::test::satDir() + QStringLiteral("/catalogos/") + name;
}

// The rows are taken by value and moved on, so a caller that is done with them should pass
// std::move. Row 0 holds the headings, which puts data row n at index n.
excel::SheetData sheet(const QString& name, const QStringList& headings, Rows rows)
{
    excel::SheetData s;
    s.name = name;
    std::vector<Cell> head;
    for (const QString& h : headings)
        head.emplace_back(h);
    s.rows.push_back(std::move(head));
    for (auto& r : rows)
        s.rows.push_back(std::move(r));
    return s;
}

// monedas(3, 2, true) gives M1 "Moneda 1", M2 "Moneda 1" and M3 "Moneda 3" with no decimals. Rows
// count from 1, so the default repeatedAt of 0 matches no row and the descriptions all differ.
excel::SheetData monedas(int rows, int repeatedAt, bool badLast)
{
    Rows r;
    for (int i = 1; i <= rows; ++i)
        r.push_back({Cell(QStringLiteral("M%1").arg(i)), Cell(QStringLiteral("Moneda %1").arg(i == repeatedAt ? 1 : i)),
                     i == rows && badLast ? Cell() : Cell(2), Cell(5)});
    return sheet(QStringLiteral("c_Moneda"), {"C_MONEDA", "Descripcion", "Decimales", "PORCENTAJEVARIACION"}, std::move(r));
}

Cell numberCell(const QString& key)
{
    bool ok = false;
    const double v = key.toDouble(&ok);
    return ok ? Cell(v) : Cell(key);
}

// Needs the SAT CSV files: the state list and the customs list are used as divisors below and must
// not be empty. The tests that call this run NUV_REQUIRE_SAT first. Heading case varies between
// sheets (c_aduana, C_PAIS, C_ObjetoImp), so an import has to match names without regard to case.
std::vector<excel::SheetData> templateSheets(int productKeys, int postalCodes)
{
    std::vector<excel::SheetData> s;
    s.push_back(keyDescription("c_Aduana", "c_aduana", "cfdi_40_aduanas.csv", true));

    // Product keys: eight digits by segment, family, class and product; the
    // SAT repeats some descriptions under different keys.
    {
        Rows rows;
        // This is key 01010101 as a number, without its leading zero. The row counts towards
        // productKeys, which is why the loop starts at 1: 52000 gives 52000 rows in all.
        rows.push_back({Cell(1010101.0), Cell("No existe en el catálogo")});
        for (int i = 1; i < productKeys; ++i) {
            // i / 90 selects a block of one hundred and i % 90 + 10 gives the last two digits, 10
            // to 99, so no key repeats. i = 1 gives 10101511, i = 89 gives 10101599 and i = 90
            // moves on to 10101610.
            const int key = 10101500 + (i / 90) * 100 + (i % 90) + 10;
            // Rows 500, 1000 and so on share one description, so an import that took a repeated
            // description for a duplicate would lose rows. ImportTest counts them as (productKeys
            // - 1) / 500.
            const QString desc = i % 500 == 0 ? QStringLiteral("Accesorios") : QStringLiteral("Producto %1").arg(i);
            rows.push_back({Cell(double(key)), Cell(desc)});
        }
        s.push_back(sheet(QStringLiteral("c_ClaveProdServ"), {QStringLiteral("C_CLAVEPRODSERV"), QStringLiteral("Descripcion")},
                          std::move(rows)));
    }
    {
        Rows rows;
        // Unit keys stay text even when they consist of digits; numberCell would change the form
        // of such keys.
        for (const auto& r : csv("cfdi_40_claves_unidades.csv"))
            rows.push_back({Cell(r["id"]), Cell(r["texto"])});
        s.push_back(sheet(QStringLiteral("c_ClaveUnidad"), {QStringLiteral("C_CLAVEUNIDAD"), QStringLiteral("Nombre")},
                          std::move(rows)));
    }
    {
        // Postal codes 01000 onwards, held as numbers, in two parts.
        QStringList estados;
        // States of other countries are left out, so the codes cycled through the postal rows are
        // Mexican ones.
        for (const auto& r : csv("cfdi_40_estados.csv"))
            if (r["pais"] == QLatin1String("MEX"))
                estados << r["estado"];
        Rows part1, part2;
        for (int i = 0; i < postalCodes; ++i) {
            // A plain number, so 01000 is held as 1000. Up to 99000 rows the codes stay within
            // five digits; 95000 rows end at 95999.
            const int cp = 1000 + i;
            // The state changes after 3000 rows and wraps round, the municipality runs from 001 to
            // 120, and every fourth row has no locality. Row i = 3001 is code 4001 in the second
            // state, municipality 002, locality 02.
            std::vector<Cell> row{Cell(double(cp)), Cell(estados[(i / 3000) % estados.size()]),
                                  Cell(QStringLiteral("%1").arg(1 + i % 120, 3, 10, QLatin1Char('0'))),
                                  i % 4 == 0 ? Cell() : Cell(QStringLiteral("%1").arg(1 + i % 40, 2, 10, QLatin1Char('0')))};
            (i < postalCodes / 2 ? part1 : part2).push_back(std::move(row));
        }
        const QStringList h = {QStringLiteral("C_CODIGOPOSTAL"), QStringLiteral("C_ESTADO"), QStringLiteral("C_MUNICIPIO"),
                               QStringLiteral("C_LOCALIDAD")};
        // The split is at postalCodes / 2 in whole numbers: of 5 codes, 2 go to the first part and
        // 3 to the second. Both parts carry the same headings.
        s.push_back(sheet(QStringLiteral("c_CodigoPostal_Parte_1"), h, std::move(part1)));
        s.push_back(sheet(QStringLiteral("c_CodigoPostal_Parte_2"), h, std::move(part2)));
    }
    s.push_back(keyDescription("c_FormaPago", "C_FORMAPAGO", "cfdi_40_formas_pago.csv", true));
    s.push_back(keyDescription("c_Impuesto", "C_IMPUESTO", "cfdi_40_impuestos.csv", true));
    // Payment method keys are letters, such as PUE, so they are passed on as text.
    s.push_back(keyDescription("c_MetodoPago", "C_METODOPAGO", "cfdi_40_metodos_pago.csv", false));
    {
        Rows rows;
        for (const auto& r : csv("cfdi_40_monedas.csv"))
            rows.push_back({Cell(r["id"]), Cell(r["texto"]), decimalCell(r["decimales"]),
                            decimalCell(r["porcentaje_variacion"])});
        s.push_back(sheet(QStringLiteral("c_Moneda"),
                          {QStringLiteral("C_MONEDA"), QStringLiteral("Descripcion"), QStringLiteral("Decimales"),
                           QStringLiteral("PORCENTAJEVARIACION")},
                          std::move(rows)));
    }
    {
        // Customs, patent, year, quantity: the numbering of customs declarations.
        const auto aduanas = csv("cfdi_40_aduanas.csv");
        const auto patentes = csv("cfdi_40_patentes_aduanales.csv");
        Rows rows;
        // Customs offices wrap round, but patents are indexed directly, so their CSV must hold at
        // least 300 records. Years cycle from 2020 to 2024 and quantities run from 100 to 30000.
        for (int i = 0; i < 300; ++i)
            rows.push_back({numberCell(aduanas[i % aduanas.size()]["id"]), numberCell(patentes[i]["id"]),
                            Cell(double(2020 + i % 5)), Cell(double(100 * (i + 1)))});
        s.push_back(sheet(QStringLiteral("c_NumPedimentoAduana"),
                          {QStringLiteral("c_aduana"), QStringLiteral("PATENTE"), QStringLiteral("Ejercicio"),
                           QStringLiteral("cantidad")},
                          std::move(rows)));
    }
    s.push_back(keyDescription("c_Pais", "C_PAIS", "cfdi_40_paises.csv", false));
    {
        Rows rows;
        // Patents are text here, while the sheet of customs declarations above holds the same ids
        // as numbers.
        for (const auto& r : csv("cfdi_40_patentes_aduanales.csv"))
            rows.push_back({Cell(r["id"])});
        s.push_back(sheet(QStringLiteral("c_PatenteAduanal"), {QStringLiteral("C_PATENTEADUANAL")}, std::move(rows)));
    }
    s.push_back(keyDescription("c_RegimenFiscal", "C_REGIMENFISCAL", "cfdi_40_regimenes_fiscales.csv", true));
    {
        Rows rows;
        // Anything other than exactly "1", a blank field included, reads as "No".
        const auto yesNo = [](const QString& v) { return Cell(v == QLatin1String("1") ? QStringLiteral("Sí") : QStringLiteral("No")); };
        // The minimum stays text and the maximum becomes a number, so one row gives the import
        // both kinds of cell.
        for (const auto& r : csv("cfdi_40_reglas_tasa_cuota.csv"))
            rows.push_back({Cell(r["tipo"]), textOrEmpty(r["minimo"]), decimalCell(r["valor"]), Cell(r["impuesto"]),
                            Cell(r["factor"]), yesNo(r["traslado"]), yesNo(r["retencion"])});
        s.push_back(sheet(QStringLiteral("c_TasaOCuota"),
                          {QStringLiteral("RANGOOFIJO"), QStringLiteral("C_TASAOCUOTA_VALORMINIMO"),
                           QStringLiteral("C_TASAOCUOTA_VALORMAXIMO"), QStringLiteral("impuesto"), QStringLiteral("FACTOR"),
                           QStringLiteral("TRASLADO"), QStringLiteral("RETENCION")},
                          std::move(rows)));
    }
    {
        Rows rows;
        // Both maximum columns are filled from the same CSV field, as text.
        for (const auto& r : csv("cfdi_40_tipos_comprobantes.csv"))
            rows.push_back({Cell(r["id"]), Cell(r["texto"]), Cell(r["valor_maximo"]), Cell(r["valor_maximo"])});
        s.push_back(sheet(QStringLiteral("c_TipoDeComprobante"),
                          {QStringLiteral("C_TIPODECOMPROBANTE"), QStringLiteral("Descripcion"), QStringLiteral("VALORMAXIMO"),
                           QStringLiteral("VALORMAXIMONDS")},
                          std::move(rows)));
    }
    {
        Rows rows;
        for (const auto& r : csv("cfdi_40_tipos_factores.csv"))
            rows.push_back({Cell(r["id"])});
        s.push_back(sheet(QStringLiteral("c_TipoFactor"), {QStringLiteral("C_TIPOFACTOR")}, std::move(rows)));
    }
    s.push_back(keyDescription("c_TipoRelacion", "C_TIPORELACION", "cfdi_40_tipos_relaciones.csv", true));
    {
        Rows rows;
        // The regimes of a use are a list with commas inside one field, such as "601, 603", so the
        // CSV has to quote it for splitCsvLine to keep it whole.
        for (const auto& r : csv("cfdi_40_usos_cfdi.csv"))
            rows.push_back({Cell(r["id"]), Cell(r["texto"]), Cell(r["regimenes_fiscales_receptores"])});
        s.push_back(sheet(QStringLiteral("c_UsoCFDI"),
                          {QStringLiteral("C_USOCFDI"), QStringLiteral("Descripcion"), QStringLiteral("C_REGIMENFISCALRECEPTOR")},
                          std::move(rows)));
    }
    s.push_back(keyDescription("c_Exportacion", "C_EXPORTACION", "cfdi_40_exportaciones.csv", true));
    s.push_back(keyDescription("c_Periodicidad", "C_PERIODICIDAD", "cfdi_40_periodicidades.csv", true));
    s.push_back(keyDescription("c_Meses", "C_MESES", "cfdi_40_meses.csv", true));
    // Unlike the three sheets before it, this one keeps its keys as text, zeros included.
    s.push_back(keyDescription("c_ObjetoImp", "C_ObjetoImp", "cfdi_40_objetos_impuestos.csv", false));
    return s;
}

// Captions stand in the fifth row, so data starts in the sixth, or in the seventh when subCaptions
// is given. An import cannot take the first row for the headings here.
excel::SheetData satSheet(const QString& name, const QString& title, const QStringList& captions, Rows rows,
                          const QStringList& subCaptions, const QString& nextPart)
{
    excel::SheetData s;
    s.name = name;
    // An empty string becomes an empty cell, so "" in a caption list keeps the place of a column
    // that has no caption in that row.
    const auto textRow = [](const QStringList& texts) {
        std::vector<Cell> r;
        for (const QString& t : texts)
            r.push_back(textOrEmpty(t));
        return r;
    };
    s.rows.push_back(textRow({title}));
    s.rows.push_back(textRow({"", "Versión", "Revisión"}));
    s.rows.push_back(textRow({"", "1.0", "0"}));
    // A row without cells; it keeps the captions in the fifth row.
    s.rows.push_back({});
    s.rows.push_back(textRow(captions));
    if (!subCaptions.isEmpty())
        s.rows.push_back(textRow(subCaptions));
    for (auto& r : rows)
        s.rows.push_back(std::move(r));
    // The note lands in the first column, where the keys stand, so the import must recognise it as
    // something other than data.
    if (!nextPart.isEmpty())
        s.rows.push_back(textRow({QStringLiteral("Continúa en ") + nextPart}));
    return s;
}

namespace {

// Captions for the validity dates, shared by several sheets. Some sheets below word theirs
// differently, for example "FechaInicioVigencia" in c_ClaveProdServ.
const QString kDesde = QStringLiteral("Fecha inicio de vigencia");
const QString kHasta = QStringLiteral("Fecha fin de vigencia");

// Key, description and validity sheets of the SAT's workbook.
excel::SheetData satKeyDescription(const char* catalogue, const char* file, bool numericKey)
{
    // The catalogue name yields the sheet name, the title and the key caption: "Aduana" gives
    // c_Aduana for the first and last. The calls below all pass false for numericKey, so these
    // keys keep their zeros, unlike most of the template's.
    Rows rows;
    for (const auto& r : csv(file))
        rows.push_back({numericKey ? numberCell(r["id"]) : Cell(r["id"]), textOrEmpty(r["texto"]),
                        textOrEmpty(r["vigencia_desde"]), textOrEmpty(r["vigencia_hasta"])});
    const QString c = QString::fromLatin1(catalogue);
    return satSheet("c_" + c, QStringLiteral("Catálogo de ") + c + ".", {"c_" + c, "Descripción", kDesde, kHasta},
                    std::move(rows));
}

// A flag that is not set leaves the cell empty, where the rate sheet writes "No".
Cell yes(const QString& v)
{
    return v == QLatin1String("1") ? Cell(QStringLiteral("Sí")) : Cell();
}

} // namespace

// Rows are positional. Empty cells keep later values under their own captions, and a row may stop
// short of the last caption, as those without an end date do.
std::vector<excel::SheetData> satWorkbookSheets(int productKeys, int postalCodes)
{
    std::vector<excel::SheetData> s;
    s.push_back(satKeyDescription("Aduana", "cfdi_40_aduanas.csv", false));
    {
        Rows rows;
        // The first key is text with its zero and the generated ones below are numbers, so the
        // column mixes both kinds of cell.
        rows.push_back({Cell("01010101"), Cell("No existe en el catálogo"), Cell("Opcional"), Cell("Opcional"), Cell(),
                        Cell("2022-01-01"), Cell(), Cell("0"), Cell()});
        for (int i = 1; i < productKeys; ++i) {
            // Same key formula as in templateSheets, but here the descriptions do not repeat.
            const int key = 10101500 + (i / 90) * 100 + (i % 90) + 10;
            rows.push_back({Cell(double(key)), Cell(QStringLiteral("Producto %1").arg(i)), Cell("Sí"), Cell("No"), Cell(),
                            Cell("2022-01-01"), Cell(), Cell("0"), Cell("similar")});
        }
        s.push_back(satSheet("c_ClaveProdServ", "Catálogo de productos / servicios.",
                             {"c_ClaveProdServ", "Descripción", "Incluir IVA trasladado", "Incluir IEPS trasladado",
                              "Complemento que debe incluir", "FechaInicioVigencia", "FechaFinVigencia",
                              "Estímulo Franja Fronteriza", "Palabras similares"},
                             std::move(rows)));
    }
    {
        Rows rows;
        for (const auto& r : csv("cfdi_40_claves_unidades.csv"))
            rows.push_back({Cell(r["id"]), Cell(r["texto"]), textOrEmpty(r["descripcion"]), textOrEmpty(r["notas"]),
                            textOrEmpty(r["vigencia_desde"]), textOrEmpty(r["vigencia_hasta"]), textOrEmpty(r["simbolo"])});
        s.push_back(satSheet("c_ClaveUnidad", "Catálogo de unidades de medida para los conceptos en el CFDI.",
                             {"c_ClaveUnidad", "Nombre", "Descripción", "Nota", "Fecha de inicio de vigencia",
                              "Fecha de fin de vigencia", "Símbolo"},
                             std::move(rows)));
    }
    {
        // Postal codes as the SAT keeps them: text cells with their zeros.
        QStringList estados;
        for (const auto& r : csv("cfdi_40_estados.csv"))
            if (r["pais"] == QLatin1String("MEX"))
                estados << r["estado"];
        Rows part1, part2;
        for (int i = 0; i < postalCodes; ++i) {
            // Width 5 with zero fill writes 1000 as "01000". The state, municipality and locality
            // follow the same cycles as in templateSheets.
            std::vector<Cell> row{Cell(QStringLiteral("%1").arg(1000 + i, 5, 10, QLatin1Char('0'))),
                                  Cell(estados[(i / 3000) % estados.size()]),
                                  Cell(QStringLiteral("%1").arg(1 + i % 120, 3, 10, QLatin1Char('0'))),
                                  i % 4 == 0 ? Cell() : Cell(QStringLiteral("%1").arg(1 + i % 40, 2, 10, QLatin1Char('0'))),
                                  Cell("0"), Cell("2022-01-01"), Cell(), Cell("Tiempo del Centro"), Cell("Abril")};
            (i < postalCodes / 2 ? part1 : part2).push_back(std::move(row));
        }
        const QStringList h = {"c_CodigoPostal", "c_Estado", "c_Municipio", "c_Localidad", "Estímulo Franja Fronteriza",
                               kDesde, kHasta, "Referencias del Huso Horario"};
        // Nine entries against eight captions above: the ninth column is named in this second row
        // alone. The seven blanks keep the last two texts over their data.
        const QStringList sub = {"", "", "", "", "", "", "", "Descripción del Huso Horario", "Mes_Inicio_Horario_Verano"};
        // The first part names the second in its closing note; the second is the last and gets
        // none.
        s.push_back(satSheet("c_CodigoPostal_Parte_1", "Catálogo de códigos postales.", h, std::move(part1), sub,
                             "c_CodigoPostal_Parte_2"));
        s.push_back(satSheet("c_CodigoPostal_Parte_2", "Catálogo de códigos postales.", h, std::move(part2), sub));
    }
    {
        Rows rows;
        // The empty cells hold the account columns for which nothing is supplied. Without them the
        // account patterns and the start date would slide under other captions.
        for (const auto& r : csv("cfdi_40_formas_pago.csv"))
            rows.push_back({Cell(r["id"]), Cell(r["texto"]), yes(r["es_bancarizado"]), yes(r["requiere_numero_operacion"]),
                            Cell(), Cell(), textOrEmpty(r["patron_cuenta_ordenante"]), Cell(), Cell(),
                            textOrEmpty(r["patron_cuenta_beneficiario"]), Cell(), Cell(), Cell(r["vigencia_desde"])});
        s.push_back(satSheet("c_FormaPago", "Catálogo de formas de pago.",
                             {"c_FormaPago", "Descripción", "Bancarizado", "Número de operación",
                              "RFC del Emisor de la cuenta ordenante", "Cuenta Ordenante", "Patrón para cuenta ordenante",
                              "RFC del Emisor Cuenta de Beneficiario", "Cuenta de Benenficiario",
                              "Patrón para cuenta Beneficiaria", "Tipo Cadena Pago",
                              "Nombre del Banco emisor de la cuenta ordenante en caso de extranjero", kDesde, kHasta},
                             std::move(rows)));
    }
    {
        Rows rows;
        for (const auto& r : csv("cfdi_40_impuestos.csv"))
            rows.push_back({Cell(r["id"]), Cell(r["texto"]), yes(r["retencion"]), yes(r["traslado"]), Cell(r["ambito"]),
                            Cell(r["vigencia_desde"])});
        s.push_back(satSheet("c_Impuesto", "Catálogo de impuestos.",
                             {"c_Impuesto", "Descripción", "Retención", "Traslado", "Local o federal", kDesde, kHasta},
                             std::move(rows)));
    }
    s.push_back(satKeyDescription("MetodoPago", "cfdi_40_metodos_pago.csv", false));
    {
        Rows rows;
        for (const auto& r : csv("cfdi_40_monedas.csv"))
            rows.push_back({Cell(r["id"]), Cell(r["texto"]), decimalCell(r["decimales"]),
                            decimalCell(r["porcentaje_variacion"]), Cell(r["vigencia_desde"])});
        s.push_back(satSheet("c_Moneda", "Catálogo de monedas.",
                             {"c_Moneda", "Descripción", "Decimales", "Porcentaje variación", kDesde, kHasta},
                             std::move(rows)));
    }
    {
        const auto aduanas = csv("cfdi_40_aduanas.csv");
        const auto patentes = csv("cfdi_40_patentes_aduanales.csv");
        Rows rows;
        for (int i = 0; i < 300; ++i)
            rows.push_back({numberCell(aduanas[i % aduanas.size()]["id"]), numberCell(patentes[i]["id"]),
                            Cell(double(2020 + i % 5)), Cell(double(100 * (i + 1))), Cell("2022-01-01")});
        s.push_back(satSheet("c_NumPedimentoAduana", "Catálogo de números de pedimento operados por aduana y ejercicio.",
                             {"c_Aduana", "Patente", "Ejercicio", "Cantidad", kDesde, kHasta}, std::move(rows)));
    }
    {
        Rows rows;
        for (const auto& r : csv("cfdi_40_paises.csv"))
            rows.push_back({Cell(r["id"]), Cell(r["texto"]), textOrEmpty(r["patron_codigo_postal"]),
                            textOrEmpty(r["patron_identidad_tributaria"]), textOrEmpty(r["validacion_identidad_tributaria"]),
                            textOrEmpty(r["agrupaciones"])});
        s.push_back(satSheet("c_Pais", "Catálogo de países.",
                             {"c_Pais", "Descripción", "Formato de código postal",
                              "Formato de Registro de Identidad Tributaria",
                              "Validación del Registro de Identidad Tributaria", "Agrupaciones"},
                             std::move(rows)));
    }
    {
        Rows rows;
        for (const auto& r : csv("cfdi_40_patentes_aduanales.csv"))
            rows.push_back({Cell(r["id"]), Cell(r["vigencia_desde"]), textOrEmpty(r["vigencia_hasta"])});
        s.push_back(satSheet("c_PatenteAduanal", "Catálogo de patentes aduanales.",
                             {"C_PatenteAduanal", "Inicio de vigencia de la patente", "Fin de vigencia de la patente"},
                             std::move(rows)));
    }
    {
        Rows rows;
        for (const auto& r : csv("cfdi_40_regimenes_fiscales.csv"))
            rows.push_back({Cell(r["id"]), Cell(r["texto"]), yes(r["aplica_fisica"]), yes(r["aplica_moral"]),
                            Cell(r["vigencia_desde"])});
        s.push_back(satSheet("c_RegimenFiscal", "Catálogo de regímenes fiscales.",
                             {"c_RegimenFiscal", "Descripción", "Física", "Moral", "Fecha de inicio de vigencia",
                              "Fecha de fin de vigencia"},
                             std::move(rows)));
    }
    {
        Rows rows;
        const auto siNo = [](const QString& v) { return Cell(v == QLatin1String("1") ? QStringLiteral("Sí") : QStringLiteral("No")); };
        for (const auto& r : csv("cfdi_40_reglas_tasa_cuota.csv"))
            rows.push_back({Cell(r["tipo"]), textOrEmpty(r["minimo"]), decimalCell(r["valor"]), Cell(r["impuesto"]),
                            Cell(r["factor"]), siNo(r["traslado"]), siNo(r["retencion"]), Cell(r["vigencia_desde"])});
        // The caption row leaves the third column blank, because c_TasaOCuota spans two. The
        // second row names them as minimum and maximum.
        s.push_back(satSheet("c_TasaOCuota", "Catálogo de tasas o cuotas de impuestos.",
                             {"Rango o Fijo", "c_TasaOCuota", "", "Impuesto", "Factor", "Traslado", "Retención", kDesde, kHasta},
                             std::move(rows), {"", "Valor mínimo", "Valor máximo"}));
    }
    {
        Rows rows;
        // This layout has a single maximum column, so nothing supplies VALORMAXIMONDS; ImportTest
        // expects it to be NULL.
        for (const auto& r : csv("cfdi_40_tipos_comprobantes.csv"))
            rows.push_back({Cell(r["id"]), Cell(r["texto"]), Cell(r["valor_maximo"]), textOrEmpty(r["vigencia_desde"])});
        s.push_back(satSheet("c_TipoDeComprobante", "Catálogo de tipos de comprobante.",
                             {"c_TipoDeComprobante", "Descripción", "Valor máximo", kDesde, kHasta}, std::move(rows)));
    }
    {
        Rows rows;
        for (const auto& r : csv("cfdi_40_tipos_factores.csv"))
            rows.push_back({Cell(r["id"]), Cell(r["vigencia_desde"])});
        s.push_back(satSheet("c_TipoFactor", "Catálogo de tipos de factor.", {"c_TipoFactor", kDesde, kHasta}, std::move(rows)));
    }
    s.push_back(satKeyDescription("TipoRelacion", "cfdi_40_tipos_relaciones.csv", false));
    {
        Rows rows;
        // The empty cell stands for the end date and keeps the list of regimes in the seventh
        // column, under its caption.
        for (const auto& r : csv("cfdi_40_usos_cfdi.csv"))
            rows.push_back({Cell(r["id"]), Cell(r["texto"]), yes(r["aplica_fisica"]), yes(r["aplica_moral"]),
                            Cell(r["vigencia_desde"]), Cell(), Cell(r["regimenes_fiscales_receptores"])});
        s.push_back(satSheet("c_UsoCFDI", "Catálogo de uso de comprobantes.",
                             {"c_UsoCFDI", "Descripción", "Aplica para tipo persona", "", kDesde, kHasta,
                              "Régimen Fiscal Receptor"},
                             std::move(rows), {"", "", "Física", "Moral"}));
    }
    s.push_back(satKeyDescription("Exportacion", "cfdi_40_exportaciones.csv", false));
    s.push_back(satKeyDescription("Periodicidad", "cfdi_40_periodicidades.csv", false));
    s.push_back(satKeyDescription("Meses", "cfdi_40_meses.csv", false));
    s.push_back(satKeyDescription("ObjetoImp", "cfdi_40_objetos_impuestos.csv", false));
    return s;
}

// Stops at the first step that fails, so a false result can leave a database that is partly built.
// On success the connection stays on the new database.
bool makeCompany(db::Db& db, const QString& name)
{
    if (!db.createDatabase(name) || !db.use(name))
        return false;
    for (const auto& t : company::TablasBaseDatosEmpresa())
        if (!db.execDdl(t.ddl))
            return false;
    // The shell's steps are registered ahead of the catalogue steps, on the same chain.
    shell::SchemaChain chain;
    shell::registerShellSchemaSteps(chain);
    registerCatalogSchemaSteps(chain);
    shell::SchemaContext ctx(db);
    ctx.baseDatosEmpresa = name;
    ctx.adminPassword = QStringLiteral("INICIAL");
    // The chain's boxes are kept and printed: a modal box would stop the test.
    ui::MessageBox* shown = &ui::messages();
    // The recorder is local, so the previous box has to be put back before this function returns;
    // otherwise the global setting would point at a destroyed object.
    ui::RecordingMessageBox box;
    ui::setMessages(&box);
    chain.run(ctx);
    ui::setMessages(shown);
    // What the chain reported goes to stderr and does not change the result of this function.
    for (const auto& e : box.entries)
        std::fprintf(stderr, "schema chain: %s | %s\n", qPrintable(e.title), qPrintable(e.text));
    // What the 4.0 steps give the catalogues this engine also imports.
    for (const char* table : {"CAT_EXPORTACION", "CAT_PERIODICIDAD", "CAT_MESES", "CAT_OBJETOIMP"}) {
        // The key column takes its name from the table: CAT_MESES without its first four
        // characters gives C_MESES. A table the chain has already made is left alone.
        const QString t = QString::fromLatin1(table);
        if (!db.tableExists(t)
            && !db.execDdl(QStringLiteral("CREATE TABLE %1 (C_%2 varchar(10) NULL, DESCRIPCION varchar(200) NULL)")
                               .arg(t, t.mid(4))))
            return false;
    }
    // The column is added only where the chain has not done so, since adding it twice would be an
    // error.
    if (!db.columnInfo(QStringLiteral("CAT_USOCFDI"), QStringLiteral("C_REGIMENFISCALRECEPTOR"))
        && !db.addColumn(QStringLiteral("CAT_USOCFDI"), QStringLiteral("C_REGIMENFISCALRECEPTOR VARCHAR(200)")))
        return false;
    return true;
}

// A table name cannot be a bound parameter, so it is joined into the statement; pass a plain
// identifier.
qint64 count(db::Db& db, const QString& table)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
}

// Returns the first column of the result as text, in the order the query gives. A test that
// compares several rows needs an ORDER BY.
QStringList column(db::Db& db, const QString& sql)
{
    QStringList out;
    db::Query q = db.query(sql);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace nuv::catalogs::fixture
