/*
 * Checks what the invoice print queries return, from a stored row to the finished value of a
 * printed column. Tests that need a database open their own, empty the catalogues through
 * crearTablas and insert rows whose printed form is known; facturaTimbrada33 builds the invoice
 * shared by the 3.3, 4.0 and driver tests. Besides values, the tests tell apart an empty result, a
 * NULL and a failed statement, which reach the caller in different ways. Tables are dropped at the
 * end of a test, because the queries that read them fail from then on.
 */
#include "EmpresaReal.h"
#include "printing/ConsultaImpresion.h"
#include "printing/DatosImpresion.h"
#include "printing/ImprimirFactura.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <QXmlStreamReader>

using namespace nuv::printing;

namespace {

// The company database as the program makes it, with the catalogues the
// print queries read emptied: each test puts in the rows it compares against.
void crearTablas(nuv::db::Db& db)
{
    // ASSERT macros need a function returning void, which is why these helpers return nothing. A
    // failure ends the helper with the message left in e or in lastError.
    QString e;
    ASSERT_TRUE(nuv::test::CreaBaseEmpresa(db, &e)) << e.toStdString();
    // Table names cannot be bound as parameters, so they are joined into the statement from this
    // fixed list. With the catalogues emptied, a test knows all the keys a description can match.
    for (const char* tabla : {"CAT_CLAVEUNIDAD", "CAT_CLAVEPRODSERV", "CAT_USOCFDI", "CAT_REGIMENFISCAL", "CAT_METODOPAGO",
                              "CAT_FORMAPAGO", "CAT_MONEDA", "SUCURSALES", "VARSIS"})
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM ") + QLatin1String(tabla))) << db.lastError().toStdString();
}

// A lone stamp element without an XML declaration. Its attributes are the source of the expected
// CADENATIMBRE and provider RFC in the tests below, so a change here has to be carried there.
const QString kTimbre = QStringLiteral(
    "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" Version=\"1.1\" "
    "UUID=\"6F1E5C1A-0000-4000-8000-000000000001\" FechaTimbrado=\"2024-05-06T10:00:00\" "
    "RfcProvCertif=\"SPR190613I52\" SelloCFD=\"c2VsbG8=\" NoCertificadoSAT=\"00001000000504465028\" "
    "SelloSAT=\"c2F0\"/>");

// timbrado is a QVariant so that a caller can store NULL as well as text. The values are bound in
// the order of the columns, folio before serie, unlike the parameters.
void timbre(nuv::db::Db& db, const QString& serie, int folio, const QVariant& timbrado)
{
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO DATOSELECTRONICA (FOLIO, SERIE, TIMBRADO) VALUES (?, ?, ?)"),
                        {folio, serie, timbrado}))
        << db.lastError().toStdString();
}

} // namespace

// A lone element read without the XML reader reads as the reader reads it;
// every other text is left to the reader.
TEST(PrintRows, LoneElementReadsAsTheXmlReaderReadsIt)
{
    struct Caso {
        QString xml;
        bool sencillo;
    };
    // The rejected texts are of two kinds. Some are not well-formed, such as an unquoted value or
    // a repeated attribute. Others are good XML that needs more than a plain scan: a declaration,
    // a leading blank, a numeric reference, a separate end tag, or a line break inside a value,
    // which XML turns into a blank. Line breaks between attributes or after the element are
    // accepted.
    const Caso casos[] = {
        {kTimbre, true},
        {kTimbre + QStringLiteral("\r\n"), true},
        {QStringLiteral("<tfd:TimbreFiscalDigital\n Leyenda=\"A &amp; B &lt;&gt; &quot;x&quot; &apos;\" "
                        "UUID='com\"illa' Vacio=\"\" a-b.c_d:e = \"1\" />"),
         true},
        {QStringLiteral("<?xml version=\"1.0\"?>") + kTimbre, false},
        {QStringLiteral(" ") + kTimbre, false},
        {QStringLiteral("<a b=\"&#38;\"/>"), false},
        {QStringLiteral("<a b=\"&nbsp;\"/>"), false},
        {QStringLiteral("<a b=\"&amp\"/>"), false},
        {QStringLiteral("<a b=\"dos\nlineas\"/>"), false},
        {QStringLiteral("<a b=\"con\ttab\"/>"), false},
        {QStringLiteral("<a b=\"x<y\"/>"), false},
        {QStringLiteral("<a b=\"1\" b=\"2\"/>"), false},
        {QStringLiteral("<a b=\"1\"c=\"2\"/>"), false},
        {QStringLiteral("<a b=\"1\" / >"), false},
        {QStringLiteral("<a b=\"1\">"), false},
        {QStringLiteral("<a b=\"1\"></a>"), false},
        {QStringLiteral("<a b=\"1\"/><c/>"), false},
        {QStringLiteral("<a b=\"1\"/>x"), false},
        {QStringLiteral("<a b=1/>"), false},
        {QStringLiteral("<a b=\"1/>"), false},
        {QStringLiteral("<1a/>"), false},
        {QStringLiteral("<a b=\"\u00f1\" \u00f1=\"1\"/>"), false},
    };
    for (const Caso& c : casos) {
        // No value means that the text is left to the XML reader, not that it is wrong.
        const std::optional<ElementoSolo> e = ElementoSoloSencillo(c.xml);
        ASSERT_EQ(e.has_value(), c.sencillo) << c.xml.toStdString();
        if (!e)
            continue;
        QXmlStreamReader x(c.xml);
        // Without namespace processing an undeclared prefix, as in a-b.c_d:e, is no error, and
        // xmlns:tfd is listed as an ordinary attribute. With it on, the reader would refuse the
        // first and leave the second out of the attributes, and the lists could not match.
        x.setNamespaceProcessing(false);
        QString nombre;
        QList<std::pair<QString, QString>> atributos;
        // Reads to the end and does not stop at the element, so that an error after it would show
        // in hasError.
        while (!x.atEnd()) {
            if (x.readNext() == QXmlStreamReader::StartElement) {
                nombre = x.qualifiedName().toString();
                for (const QXmlStreamAttribute& a : x.attributes())
                    atributos.append({a.qualifiedName().toString(), a.value().toString()});
            }
        }
        // The reader is the reference here, so it must have accepted the text before its answer is
        // worth comparing.
        ASSERT_FALSE(x.hasError()) << c.xml.toStdString();
        EXPECT_EQ(e->nombre, nombre) << c.xml.toStdString();
        // Lists of pairs are compared, so the order of the attributes counts as well as their
        // unescaped values.
        EXPECT_EQ(e->atributos, atributos) << c.xml.toStdString();
    }
}

// A stamp that is absent, NULL, unreadable or without the attribute gives an empty RFC and no
// error; a statement that fails gives no value and an error text.
TEST(PrintRows, ProviderRfcOfTheStoredStamp)
{
    NUV_TEST_DATABASE(t);
    auto& db = t->db();
    crearTablas(db);
    struct Caso {
        int folio;
        QVariant timbrado; // invalid: no row
        QString rfc;
        const char* que;
    };
    const QString cfdi = QStringLiteral("<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\"><cfdi:Complemento>")
        + kTimbre + QStringLiteral("</cfdi:Complemento></cfdi:Comprobante>");
    // Case 4 holds a valid variant of string type with a null value, so it is inserted as NULL.
    // Case 99 holds an invalid variant, so nothing is inserted. Both must read as an empty RFC.
    const Caso casos[] = {
        {1, kTimbre, QStringLiteral("SPR190613I52"), "stamp"},
        {2, cfdi, QStringLiteral("SPR190613I52"), "stamp inside the whole document"},
        {3, QStringLiteral(""), QString(), "empty text"},
        {4, QVariant(QMetaType::fromType<QString>()), QString(), "NULL"},
        {5, QStringLiteral("no es XML"), QString(), "junk"},
        {6, QStringLiteral("<tfd:TimbreFiscalDigital RfcProvCertif=\"SPR190613I52\">"), QString(), "unterminated XML"},
        {7, QStringLiteral("<Otro RfcProvCertif=\"SPR190613I52\"/>"), QString(), "no stamp element"},
        {8, QStringLiteral("<tfd:TimbreFiscalDigital Version=\"1.1\"/>"), QString(), "no attribute"},
        {99, QVariant(), QString(), "no row"},
    };
    // The apostrophe would end the string literal early in a statement that pasted the serie in
    // instead of binding or escaping it.
    const QString serie = QStringLiteral("O'A");
    // All rows go in before the first read, so each lookup has to pick its own among the others.
    for (const Caso& c : casos)
        if (c.timbrado.isValid())
            timbre(db, serie, c.folio, c.timbrado);
    // A lookup by folio alone would find this stamp and return its RFC for case 99, where an empty
    // one is expected.
    timbre(db, QStringLiteral("B"), 99, kTimbre); // same folio, another serie
    for (const Caso& c : casos) {
        QString error;
        // The optional tells two outcomes apart: a value, even an empty one, means the query ran;
        // no value means it failed.
        const std::optional<QString> rfc = TraeRfcProvCertif(db, serie, c.folio, &error);
        ASSERT_TRUE(rfc) << c.que << ": " << error.toStdString();
        EXPECT_EQ(*rfc, c.rfc) << c.que;
        EXPECT_TRUE(error.isEmpty()) << c.que;
    }

    // A query that fails is an error for the caller, not an empty RFC.
    ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE DATOSELECTRONICA")));
    QString error;
    EXPECT_FALSE(TraeRfcProvCertif(db, serie, 1, &error));
    EXPECT_FALSE(error.isEmpty());
    // The invoice query reads the same dropped table. It must report the failure and hand over no
    // rows, not an empty set that would pass for an invoice without lines.
    const FilasImpresion f = ConsultaFactura33(db, serie, 1);
    EXPECT_FALSE(f.ok());
    EXPECT_FALSE(f.filas);
}

namespace {

// A stamped 3.3 invoice whose catalogue values are stored as descriptions
// written with other case and accents than the catalogues, its lines stored
// out of order, and a decoy invoice of the same serie.
void facturaTimbrada33(nuv::db::Db& db, const QString& serie, int folio)
{
    // Most catalogues hold a row that must not be chosen. Transferencia appears under 99 and then
    // 03, so taking the first row inserted would give 99, while the smallest key is 03.
    const struct {
        const char* tabla;
        const char* clave;
        const char* descripcion;
    } catalogos[] = {
        {"CAT_CLAVEUNIDAD", "H87", "Pieza"},
        {"CAT_CLAVEUNIDAD", "E48", "Unidad de servicio"},
        {"CAT_CLAVEPRODSERV", "81111500", "Ingeniería de software o hardware"},
        {"CAT_CLAVEPRODSERV", "01010101", "No existe en el catálogo"},
        {"CAT_USOCFDI", "G03", "Gastos en general"},
        {"CAT_USOCFDI", "P01", "Por definir"},
        {"CAT_REGIMENFISCAL", "601", "General de Ley Personas Morales"},
        {"CAT_REGIMENFISCAL", "612", "Personas Físicas con Actividades Empresariales y Profesionales"},
        {"CAT_METODOPAGO", "PUE", "Pago en una sola exhibición"},
        {"CAT_METODOPAGO", "PPD", "Pago en parcialidades o diferido"},
        {"CAT_FORMAPAGO", "99", "Transferencia  electronica de fondos"}, // the same once folded
        {"CAT_FORMAPAGO", "03", "Transferencia electrónica de fondos"},
        {"CAT_FORMAPAGO", "01", "Efectivo"},
        {"CAT_MONEDA", "USD", "Dolar americano"},
        {"CAT_MONEDA", "MXN", "Peso Mexicano"},
    };
    for (const auto& c : catalogos) {
        // The key column is named after the table: CAT_USOCFDI gives C_USOCFDI. CLAVEUNIDAD keeps
        // its text in NOMBRE, the others in DESCRIPCION.
        const QString col = QString::fromLatin1(c.tabla).mid(4);
        const QString desc = col == QLatin1String("CLAVEUNIDAD") ? QStringLiteral("NOMBRE") : QStringLiteral("DESCRIPCION");
        // Names go in through arg because they cannot be bound. The values are bound and read as
        // UTF-8, since the descriptions carry accents.
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO %1 (C_%2, %3) VALUES (?, ?)").arg(QLatin1String(c.tabla), col, desc),
                            {QString::fromUtf8(c.clave), QString::fromUtf8(c.descripcion)}))
            << db.lastError().toStdString();
    }
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO SUCURSALES (SUCURSAL, CIUDAD, ESTADO) VALUES ('MATRIZ', 'Puebla', 'Puebla')")));
    // Year 2024 and approval '5' become the printed "2024/5". CERTIFICADO and NOCERTIFICADO get
    // clearly different texts, because the printed CERTIFICADO column shows the number and CERTI
    // the certificate itself.
    ASSERT_TRUE(db.exec(
        QStringLiteral("INSERT INTO DATOSELECTRONICA (FOLIO, SERIE, ANIOAPROB, NOAPROB, CADENAORIG, SELLO, CERTIFICADO, "
                       "NOCERTIFICADO, TIMBRADO, SELLOSAT, CERTIFICADOSAT, FECHATIMBRADO, UUID) "
                       "VALUES (?, ?, 2024, '5', '||3.3|A|7||', 'c2VsbG8=', 'MIIcert', '30001000000400002434', ?, 'c2F0', "
                       "'00001000000504465028', '2024-05-06T10:00:00', '6F1E5C1A-0000-4000-8000-000000000001')"),
        {folio, serie, kTimbre}))
        << db.lastError().toStdString();
    // The invoice and the decoy get the same header, so a mix-up has to show through their lines
    // and their stamps.
    for (int f : {folio, folio + 1}) {
        ASSERT_TRUE(db.exec(
            QStringLiteral("INSERT INTO FACTURAS (SUCURSAL, FOLIO, SERIE, MONEDA, METODOPAGO, REGIMEN, FORMAPAGO, USOCFDI, "
                           "DELEGACION, PORCENTAJEIEPS, ADDENDA, TOTAL) VALUES ('MATRIZ', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {f, serie, QStringLiteral("PESO MEXICANO"), QStringLiteral("pago en una sola exhibicion"),
             QString::fromUtf8("PERSONAS FÍSICAS CON ACTIVIDADES EMPRESARIALES Y PROFESIONALES"),
             QString::fromUtf8("TRANSFERENCIA ELECTRÓNICA DE FONDOS"), QStringLiteral("gastos EN general"),
             QStringLiteral("Cholula"), QStringLiteral("8"), QStringLiteral("<addenda/>"), QStringLiteral("1160.00")}))
            << db.lastError().toStdString();
    }
    // The decoy has its electronic data row, but with neither stamp nor approval, so the columns
    // built from those must come out NULL.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO DATOSELECTRONICA (FOLIO, SERIE) VALUES (?, ?)"), {folio + 1, serie}));
    const struct {
        int folio, partida;
        const char* unidad;
        const char* prodserv;
    } lineas[] = {
        {folio, 2, "pieza", "INGENIERIA DE SOFTWARE O HARDWARE"},
        {folio, 1, "Unidad de Servicio", "Servicio sin clave"},
        {folio + 1, 1, "Pieza", "No existe en el catalogo"},
    };
    for (const auto& l : lineas)
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO DETFAC (FOLIO, SERIE, PARTIDA, DESCRIPCION, CLAVEUNIDAD, "
                                           "CLAVEPRODSERV) VALUES (?, ?, ?, ?, ?, ?)"),
                            {l.folio, serie, l.partida, QStringLiteral("Línea %1").arg(l.partida),
                             QString::fromUtf8(l.unidad), QString::fromUtf8(l.prodserv)}))
            << db.lastError().toStdString();
}

} // namespace

// A 3.3 invoice stores descriptions, and the query puts the matching catalogue key in front of
// them. This test covers that lookup, the composed columns, and the isolation from another invoice
// of the same serie.
TEST(PrintRows, Invoice33ShowsTheCatalogueKeysOfItsDescriptions)
{
    NUV_TEST_DATABASE(t);
    auto& db = t->db();
    crearTablas(db);
    const QString serie = QStringLiteral("O'A");
    facturaTimbrada33(db, serie, 7);

    const FilasImpresion f = ConsultaFactura33(db, serie, 7);
    ASSERT_TRUE(f.ok()) << f.error.toStdString();
    const auto& r = *f.filas;
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.value(0, "DESCRIPCION").toString(), QString::fromUtf8("Línea 1")) << "ordered by line number";
    EXPECT_EQ(r.value(1, "DESCRIPCION").toString(), QString::fromUtf8("Línea 2"));
    EXPECT_EQ(r.value(0, "SERIE").toString(), serie);

    // Key, " - " and the description as stored; the comparison ignores
    // case, accents and repeated blanks, and the smallest of several
    // matching keys is shown.
    struct Esperado {
        int fila;
        const char* columna;
        const char* valor;
    };
    // The text after the key is the invoice's own spelling, not the catalogue's: "pieza" matches
    // "Pieza" and prints as "H87 - pieza". CADENATIMBRE joins the stamp's version, UUID, date,
    // provider RFC, SelloCFD and certificate number with bars, leaving SelloSAT out. The stored
    // rate 8 prints with two decimals.
    const Esperado esperados[] = {
        {0, "CLAVEUNIDAD", "E48 - Unidad de Servicio"},
        {1, "CLAVEUNIDAD", "H87 - pieza"},
        {0, "CLAVEPRODSERV", "Servicio sin clave"}, // no catalogue row: shown as stored
        {1, "CLAVEPRODSERV", "81111500 - INGENIERIA DE SOFTWARE O HARDWARE"},
        {0, "MONEDA", "MXN - PESO MEXICANO"},
        {0, "METODOPAGO", "PUE - pago en una sola exhibicion"},
        {0, "REGIMEN", "612 - PERSONAS FÍSICAS CON ACTIVIDADES EMPRESARIALES Y PROFESIONALES"},
        {1, "FORMAPAGO", "03 - TRANSFERENCIA ELECTRÓNICA DE FONDOS"},
        {1, "USOCFDI", "G03 - gastos EN general"},
        {0, "ANIONO", "2024/5"},
        {0, "DELEGACION", "MPO. / ALCALD. Cholula"},
        {0, "PORIEPS", "IEPS 8.00 %"},
        {0, "CADENATIMBRE",
         "||1.1|6F1E5C1A-0000-4000-8000-000000000001|2024-05-06T10:00:00|SPR190613I52|c2VsbG8=|00001000000504465028||"},
        {0, "CERTI", "MIIcert"},
        {0, "CERTIFICADO", "30001000000400002434"},
        {0, "ADDENDA", ""}, // the empty column comes before the header's own
        {0, "REMITENTE", ""},
        {0, "TIPOCOMPROBANTE", ""},
    };
    // toString turns NULL into an empty string, so the empty values expected here do not tell the
    // two apart; where it matters, isNull is checked separately.
    for (const Esperado& e : esperados)
        EXPECT_EQ(r.value(e.fila, QLatin1String(e.columna)).toString(), QString::fromUtf8(e.valor)) << e.columna;
    EXPECT_FALSE(r.value(0, "CADENATIMBRE").isNull());
    EXPECT_EQ(r.columnIndex("EXPORTACION"), -1) << "a 3.3 document has no 4.0 columns";

    // The other invoice of the serie: its own line only, and without a stamp
    // no cadena of the stamp.
    const FilasImpresion g = ConsultaFactura33(db, serie, 8);
    ASSERT_TRUE(g.ok()) << g.error.toStdString();
    ASSERT_EQ(g.filas->rowCount(), 1);
    EXPECT_EQ(g.filas->value(0, "CLAVEPRODSERV").toString(), "01010101 - No existe en el catalogo");
    EXPECT_TRUE(g.filas->value(0, "CADENATIMBRE").isNull());
    EXPECT_TRUE(g.filas->value(0, "ANIONO").isNull());

    // A missing catalogue table is a failed statement.
    ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE CAT_MONEDA")));
    // Kept for last because the dropped table makes this query fail from here on.
    EXPECT_FALSE(ConsultaFactura33(db, serie, 7).ok());
}

// The 4.0 query returns catalogue values as stored, adds columns of its own, and takes the
// receiver's foreign residence from the sealed XML and not from the invoice row.
TEST(PrintRows, Invoice40KeepsStoredValuesAndAddsItsColumns)
{
    NUV_TEST_DATABASE(t);
    auto& db = t->db();
    crearTablas(db);
    facturaTimbrada33(db, QStringLiteral("A"), 7);
    // Changes invoice 7 alone. DELEGACION becomes two blanks, which must count as no municipality
    // and so print without the "MPO. / ALCALD." prefix.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE FACTURAS SET MONEDA = 'MXN', EXPORTACION = '01', VERSIONCFDI = '4.0', "
                                       "DELEGACION = '  ', COMPLEMENTO = 'CPorte' WHERE FOLIO = 7")));
    // A stamp that carries the optional legend puts it in the cadena.
    const QString conLeyenda = QString(kTimbre).replace(QStringLiteral("RfcProvCertif="),
                                                        QStringLiteral("Leyenda=\"Texto\" RfcProvCertif="));
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET TIMBRADO = ? WHERE FOLIO = 7"), {conLeyenda}));

    const FilasImpresion f = ConsultaDocumentoImpresion(db, QStringLiteral("A"), 7, QStringLiteral("FACTURAS"),
                                                        QStringLiteral("DETFAC"));
    ASSERT_TRUE(f.ok()) << f.error.toStdString();
    const auto& r = *f.filas;
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.value(0, "MONEDA").toString(), "MXN");
    // The same line prints as "H87 - pieza" in the 3.3 query; here no key is added.
    EXPECT_EQ(r.value(1, "CLAVEUNIDAD").toString(), "pieza");
    EXPECT_EQ(r.value(0, "EXPORTACION").toString(), "01");
    EXPECT_EQ(r.value(0, "VERSIONCFDI").toString(), "4.0");
    EXPECT_EQ(r.value(0, "COMPLEMENTO").toString(), "CPorte");
    EXPECT_EQ(r.value(0, "DELEGACION").toString(), "") << "a blank municipality gives no line";
    // The line before would also pass for NULL, which toString makes empty; the column has to hold
    // a real empty string.
    EXPECT_FALSE(r.value(0, "DELEGACION").isNull());
    EXPECT_EQ(r.columnIndex("REMITENTE"), -1);
    EXPECT_EQ(r.value(0, "CADENATIMBRE").toString(),
              "||1.1|6F1E5C1A-0000-4000-8000-000000000001|2024-05-06T10:00:00|SPR190613I52|Texto|c2VsbG8=|"
              "00001000000504465028||");

    // A residence abroad prints only as the CFDI carries it: a national
    // receiver whose row says MEX has none; the sealed file's Receptor says
    // what the CFDI carries, whatever the row holds.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE FACTURAS SET RESIDENCIAFISCAL = 'MEX', NUMREGIDTRIB = '1' WHERE FOLIO = 7")));
    // Runs the whole query again on each call, so that it sees the update made just before.
    // Without rows it returns "?", which matches none of the expected values, instead of reading
    // an empty result.
    const auto residencia = [&](const char* columna) {
        const FilasImpresion r = ConsultaDocumentoImpresion(db, QStringLiteral("A"), 7, QStringLiteral("FACTURAS"), QStringLiteral("DETFAC"));
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        return r.filas ? r.filas->value(0, columna).toString() : QStringLiteral("?");
    };
    // No sealed XML is stored yet, so the MEX of the row must not print.
    EXPECT_EQ(residencia("RESIDENCIAFISCAL"), QString());
    EXPECT_EQ(residencia("NUMREGIDTRIB"), QString());
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET XMLSELLADO = ? WHERE FOLIO = 7"),
                        {QStringLiteral("<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\"><cfdi:Receptor Rfc=\"XEXX010101000\" "
                                        "ResidenciaFiscal=\"USA\" NumRegIdTrib=\"123456789\"/></cfdi:Comprobante>")}));
    EXPECT_EQ(residencia("RESIDENCIAFISCAL"), QStringLiteral("USA"));
    EXPECT_EQ(residencia("NUMREGIDTRIB"), QStringLiteral("123456789"));
    // The Receptor as any well-formed file may write it: with or without a
    // prefix or the declaration, with references and a '>' in its values,
    // as an element with content, after a comment or CDATA that names one.
    const struct {
        const char *xml, *residencia;
    } sellados[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
         "Certificado=\"QUJD\"><cfdi:Emisor Rfc=\"AAA010101AAA\" Nombre=\"A &amp; B &gt; C\"/><cfdi:Receptor\n"
         "Rfc=\"XEXX010101000\" ResidenciaFiscal='CAN' NumRegIdTrib=\"R&#233;g&lt;1&gt;\"/></cfdi:Comprobante>", "CAN"},
        {"<Comprobante><Emisor Nombre=\"Receptor\"/><Receptor ResidenciaFiscal=\"USA\" Uso=\"a>b\"></Receptor></Comprobante>",
         "USA"},
        {"<x:Comprobante xmlns:x=\"http://www.sat.gob.mx/cfd/4\"><!-- <x:Receptor ResidenciaFiscal=\"MEX\"/> -->"
         "<x:Receptor ResidenciaFiscal=\"DEU\"/></x:Comprobante>", "DEU"},
        {"<c:Comprobante xmlns:c=\"http://www.sat.gob.mx/cfd/4\"><c:Emisor><![CDATA[<c:Receptor ResidenciaFiscal=\"MEX\"/>]]>"
         "</c:Emisor><c:ReceptorX/><c:Receptor ResidenciaFiscal=\"FRA\"/></c:Comprobante>", "FRA"},
        {"<c:Comprobante xmlns:c=\"http://www.sat.gob.mx/cfd/4\"><c:Receptor Rfc=\"XAXX010101000\"/></c:Comprobante>", ""},
    };
    for (const auto& c : sellados) {
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET XMLSELLADO = ? WHERE FOLIO = 7"), {QString::fromUtf8(c.xml)}));
        EXPECT_EQ(residencia("RESIDENCIAFISCAL"), QString::fromUtf8(c.residencia)) << c.xml;
    }
    // The loop left the last document in the row, so the first is stored again to read its other
    // attribute. There &#233; is é and &lt;1&gt; is <1>, hence "Rég<1>".
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET XMLSELLADO = ? WHERE FOLIO = 7"), {QString::fromUtf8(sellados[0].xml)}));
    EXPECT_EQ(residencia("NUMREGIDTRIB"), QString::fromUtf8("Rég<1>"));

    // The branch as the workbook import stores it, with a trailing blank,
    // is the same branch: the document still has its rows.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE FACTURAS SET SUCURSAL = SUCURSAL || ' ' WHERE FOLIO = 7")));
    const FilasImpresion blanco = ConsultaDocumentoImpresion(db, QStringLiteral("A"), 7, QStringLiteral("FACTURAS"),
                                                             QStringLiteral("DETFAC"));
    ASSERT_TRUE(blanco.ok()) << blanco.error.toStdString();
    EXPECT_EQ(blanco.filas->rowCount(), 2);

    // These pairs of tables must be refused with an error and no rows. The first differs from the
    // accepted pair in letter case alone; the last joins the right header table to another detail
    // table.
    for (const auto& [tabla, detalle] : {std::pair{"facturas", "DETFAC"}, {"NOTASCARGO", "DETNCRED"}, {"FACTURAS", "DETNCRED"}}) {
        const FilasImpresion e = ConsultaDocumentoImpresion(db, QStringLiteral("A"), 7, QLatin1String(tabla),
                                                            QLatin1String(detalle));
        EXPECT_FALSE(e.ok()) << tabla << " " << detalle;
        EXPECT_FALSE(e.filas);
    }
}

// Follows the path of a print job: LeerImpresionFactura picks the query by version, and
// ImprimirFactura takes what was read and asks its services for a layout.
TEST(PrintRows, VersionChoosesTheRowsAndThe33LayoutIsNotAvailable)
{
    NUV_TEST_DATABASE(t);
    auto& db = t->db();
    crearTablas(db);
    facturaTimbrada33(db, QStringLiteral("A"), 7);
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO CLAFIEL (SERIE, RUTA) VALUES ('A', '/salida/')")));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO VARSIS (EMPRESA, RFC) VALUES ('EMPRESA', 'AAA010101AAA')")));

    ArgumentosImpresion a;
    // The trailing blank is deliberate: the rows are stored under "A" and must still be found.
    a.serie = QStringLiteral("A ");
    a.folio = 7;
    a.version = QStringLiteral("4.0");
    DatosImpresionFactura d = LeerImpresionFactura(db, a, QString());
    ASSERT_TRUE(d.errorLectura.isEmpty()) << d.errorLectura.toStdString();
    ASSERT_TRUE(d.filas);
    EXPECT_EQ(d.filas->rowCount(), 2);
    // This column shows which query ran: "pieza" as stored comes from the 4.0 rows, "H87 - pieza"
    // from the 3.3 rows.
    EXPECT_EQ(d.filas->value(1, "CLAVEUNIDAD").toString(), "pieza");

    // An empty version selects the 3.3 rows. It stays empty for the rest of the test, so the
    // driver call and the last read use it too.
    a.version.clear();
    d = LeerImpresionFactura(db, a, QString());
    ASSERT_TRUE(d.errorLectura.isEmpty()) << d.errorLectura.toStdString();
    ASSERT_TRUE(d.filas);
    EXPECT_EQ(d.filas->value(1, "CLAVEUNIDAD").toString(), "H87 - pieza");

    // There is no 3.3 invoice layout yet: the driver says so and shows nothing.
    ServiciosImpresion s;
    QStringList pedidos;
    // Notes the name of the layout asked for and returns a null pointer, which stands for a layout
    // that does not exist.
    s.crearDiseno = [&pedidos](const QString& nombre) {
        pedidos << nombre;
        return std::shared_ptr<ReporteDocumento>();
    };
    bool mostrado = false;
    s.mostrar = [&mostrado](const std::shared_ptr<ReporteDocumento>&) { mostrado = true; };
    const ResultadoImpresion r = ImprimirFactura(a, d, s);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(mostrado);
    // One layout is asked for, by its 3.3 name, and the driver does not fall back to another when
    // there is none.
    EXPECT_EQ(pedidos, QStringList{"ArFactura33"});
    EXPECT_TRUE(r.error.contains(QStringLiteral("CFDI 3.3 todavía no está disponible"))) << r.error.toStdString();

    // A statement that fails stops the driver with its error.
    ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE CAT_CLAVEUNIDAD")));
    // With the version still empty this is the 3.3 query, which needs CAT_CLAVEUNIDAD to find the
    // unit keys. The failure comes back in errorLectura with no rows beside it.
    d = LeerImpresionFactura(db, a, QString());
    EXPECT_FALSE(d.errorLectura.isEmpty());
    EXPECT_FALSE(d.filas);
}
