// Every reader of the program on a company database that only the schema
// chain has made: a table or column that some reader asks for and no step
// creates fails here, with the engine's own message, instead of at a user's
// first document.

#include "BaseCadena.h"
#include "support/TestDb.h"

#include "articles/Articulos.h"
#include "catalogs/CombosCatalogos.h"
#include "catalogs40/ConsultaCatalogos40.h"
#include "cfdi40/Cargador40.h"
#include "customers/Clientes.h"
#include "lines/EditorImpuestos.h"
#include "platform/text/Decimal.h"
#include "printing/ConsultaImpresion.h"
#include "printing/DatosImpresion.h"
#include "signing/db/RegistroSeries.h"

#include <QTemporaryDir>

using namespace nuv;

namespace {

// What an engine says when a statement names something that is not there.
bool esErrorDeMotor(const QString& e)
{
    // Matching is by substring and ignores case, so a reader that wraps the engine's text in its
    // own sentence is still caught. The two Spanish marks count on their own, even when no engine
    // text follows them. An empty string holds none of the marks and gives false, as does a plain
    // "not found" answer; a new wording for a failed read has to be added here or it passes as
    // ordinary.
    static const char* const marcas[] = {"no such table", "no such column", "does not exist", "syntax error",
                                         "No se pudo leer", "No se pudo consultar"};
    for (const char* m : marcas)
        if (e.contains(QLatin1String(m), Qt::CaseInsensitive))
            return true;
    return false;
}

// GoogleTest builds a new fixture object for each TEST_F, so each test runs the whole schema chain
// on its own database and sees no rows inserted by another.
class Lectores : public ::testing::Test {
protected:
    // A skip or a failed ASSERT here keeps the test body from running, so the tests can use db()
    // without checking m_t.
    void SetUp() override
    {
        // On a null result m_skip carries the reason, which becomes the skip message; a missing
        // engine therefore skips the test instead of failing it.
        m_t = test::TestDatabase::create(&m_skip);
        if (!m_t)
            GTEST_SKIP() << m_skip.toStdString();
        QString error;
        ASSERT_TRUE(prueba::EmpresaDeCadena(db(), m_t->settings(), &error)) << error.toStdString();
    }
    // Dereferences m_t, so it is valid only once SetUp has obtained a database.
    db::Db& db() { return m_t->db(); }

    // The series of each kind of document, through the series registry.
    void registraSeries()
    {
        // A failed ASSERT in this helper returns from the helper only; the failure is recorded,
        // and the calling test continues.
        ASSERT_TRUE(m_dir.isValid());
        // The folder is new and holds no such file yet, so deArchivo has to give a usable
        // protection for a path where no key exists.
        const QString llave = m_dir.filePath(QStringLiteral("llave"));
        auto proteccion = signing::ProteccionClave::deArchivo(llave);
        ASSERT_TRUE(proteccion);
        signing::RegistroSeries registro(db(), m_dir.path(), *proteccion);
        // These series names must agree with those the loader test uses: its header table stores
        // documents under A, NC, ND, NX and T. Its extra serie Z is left out here, so the loader
        // also meets a serie that was never registered.
        for (const auto& [serie, tipo] : {std::pair{"A", "Facturas"}, std::pair{"NC", "NotasCred"},
                                          std::pair{"ND", "NotasCargo"}, std::pair{"NX", "NotasDesc"},
                                          std::pair{"T", "Traslados"}}) {
            signing::SerieCsd s;
            s.serie = QString::fromLatin1(serie);
            s.sucursal = QStringLiteral("1");
            s.tipoDocumento = QString::fromLatin1(tipo);
            ASSERT_TRUE(registro.insertar(s, QStringLiteral("12345678a"))) << db().lastError().toStdString();
        }
    }

    // Members are destroyed in reverse order, so the temporary folder goes first and the test
    // database last.
    std::unique_ptr<test::TestDatabase> m_t;
    QString m_skip;
    QTemporaryDir m_dir;
};

// Uses EXPECT, so one bad message does not hide the ones after it. Callers may pass a reader's
// error string without looking at it first, because an empty one passes.
void sinErrorDeMotor(const QString& lector, const QStringList& errores)
{
    for (const QString& e : errores)
        EXPECT_FALSE(esErrorDeMotor(e)) << lector.toStdString() << ": " << e.toStdString();
}

} // namespace

// The loader has to refuse every document here, first because no row exists and then because a
// header alone is not enough. What is tested is the reason: a refusal may come from absent data,
// but not from an absent table or column.
TEST_F(Lectores, LoaderFindsEveryTableOfEachKindOfEmptyDocument)
{
    registraSeries();
    // Nothing stored under the serie: only "not found".
    for (const char* serie : {"A", "NC", "T", "Z"}) {
        // This loop has to come before the inserts below, which store folio 1 under A, NC and T;
        // after them these lookups would no longer be for missing documents.
        const cfdi40::DocumentoCargado r = cfdi40::CargarComprobante40(db(), QString::fromLatin1(serie), 1);
        EXPECT_FALSE(r.comprobante) << serie;
        EXPECT_FALSE(r.errores.isEmpty()) << serie;
        sinErrorDeMotor(QStringLiteral("loader, no rows, serie ") + QString::fromLatin1(serie), r.errores);
    }

    // A bare header of each kind, nothing else: every satellite read runs
    // and finds no rows (invoice with INE, global, payment, note, transfer).
    struct Vacio {
        const char* tabla;
        const char* serie;
        int folio;
        const char* tipo;
        const char* rfc;
        const char* nombre;
        const char* complemento;
    };
    // Each row steers the loader by table, serie and TIPODECOMPROBANTE. The three FACTURAS rows
    // share serie A and so need folios 1, 2 and 3. The payment, type P, is also a FACTURAS row,
    // and XAXX010101000 is the generic RFC used for sales to the general public.
    const Vacio vacios[] = {
        {"FACTURAS", "A", 1, "I", "URE180429TM6", "CLIENTE", "INE"},
        {"FACTURAS", "A", 2, "I", "XAXX010101000", "PUBLICO EN GENERAL", ""},
        {"FACTURAS", "A", 3, "P", "URE180429TM6", "CLIENTE", ""},
        {"NOTASCRED", "NC", 1, "E", "URE180429TM6", "CLIENTE", ""},
        {"NOTASCARGO", "ND", 1, "I", "URE180429TM6", "CLIENTE", ""},
        {"NOTASDESC", "NX", 1, "E", "URE180429TM6", "CLIENTE", ""},
        {"TRASLADOS", "T", 1, "T", "URE180429TM6", "CLIENTE", ""},
    };
    for (const Vacio& v : vacios) {
        // Label for failure messages: the row for the credit note gives "NOTASCRED NC1".
        const QString doc = QStringLiteral("%1 %2%3").arg(QString::fromLatin1(v.tabla), QString::fromLatin1(v.serie)).arg(v.folio);
        // The values are bound by position, so the nine of them must stay in the order of the nine
        // columns. EXPECT lets the remaining kinds run when one table rejects its row.
        EXPECT_TRUE(db().exec(db::insertStatement(QString::fromLatin1(v.tabla),
                                                  {QStringLiteral("SUCURSAL"), QStringLiteral("SERIE"), QStringLiteral("FOLIO"),
                                                   QStringLiteral("MONEDA"), QStringLiteral("TIPODECOMPROBANTE"),
                                                   QStringLiteral("RFC"), QStringLiteral("NOMBRE"),
                                                   QStringLiteral("COMPLEMENTO"), QStringLiteral("VERSIONCFDI")}),
                              {QStringLiteral("1"), QString::fromLatin1(v.serie), v.folio, QStringLiteral("MXN"),
                               QString::fromLatin1(v.tipo), QString::fromLatin1(v.rfc), QString::fromLatin1(v.nombre),
                               QString::fromLatin1(v.complemento), QStringLiteral("4.0")}))
            << doc.toStdString() << ": " << db().lastError().toStdString();
        const cfdi40::DocumentoCargado r = cfdi40::CargarComprobante40(db(), QString::fromLatin1(v.serie), v.folio);
        // Unlike the first loop, this one does not require an error text, only that no comprobante
        // is built and that no message comes from the engine.
        EXPECT_FALSE(r.comprobante) << doc.toStdString();
        sinErrorDeMotor(QStringLiteral("loader, ") + doc, r.errores);
    }
}

// Nothing is inserted in this test, so serie A, folio 1 does not exist for any reader. The
// statements still have to be accepted by the engine, which is enough to reveal a missing table or
// column.
TEST_F(Lectores, PrintReadersFindTheirTablesAndColumns)
{
    printing::ArgumentosImpresion args;
    args.serie = QStringLiteral("A");
    args.folio = 1;
    // The same arguments are read with a stated version and with an empty one; only args.version
    // changes between the passes.
    for (const char* version : {"4.0", ""}) {
        args.version = QString::fromLatin1(version);
        const printing::DatosImpresionFactura d = printing::LeerImpresionFactura(db(), args, QString());
        sinErrorDeMotor(QStringLiteral("print data, version '%1'").arg(args.version), {d.errorLectura});
    }
    sinErrorDeMotor(QStringLiteral("print data"),
                    {printing::LeerDatosImpresionFactura(db(), QStringLiteral("A"), 1, QString()).errorLectura});
    // Each header table goes with its own detail table. Serie A serves for all three, since the
    // names in the query matter here and not the rows.
    for (const auto& [tabla, detalle] : {std::pair{"FACTURAS", "DETFAC"}, std::pair{"NOTASCRED", "DETNCRED"},
                                         std::pair{"TRASLADOS", "DETTRASLADOS"}}) {
        const printing::FilasImpresion f = printing::ConsultaDocumentoImpresion(
            db(), QStringLiteral("A"), 1, QString::fromLatin1(tabla), QString::fromLatin1(detalle));
        sinErrorDeMotor(QStringLiteral("print query ") + QString::fromLatin1(tabla), {f.error});
    }
    sinErrorDeMotor(QStringLiteral("print query 3.3"), {printing::ConsultaFactura33(db(), QStringLiteral("A"), 1).error});
    QString error;
    // Stricter than the checks above: the call must report success even though the invoice does
    // not exist, so any failure counts, whatever its wording.
    EXPECT_TRUE(printing::TraeRfcProvCertif(db(), QStringLiteral("A"), 1, &error)) << error.toStdString();
}

TEST_F(Lectores, CatalogueCustomerAndArticleReadersRunOnEmptyTables)
{
    using namespace catalogs40;
    QStringList errores;
    // Runs one reader with a fresh error string, so no message carries over to the next. Return
    // values are ignored and only engine errors are kept, prefixed with the reader's name, as in
    // "Moneda: no such table...". An ordinary complaint about an empty catalogue is dropped.
    auto lee = [&](const char* nombre, auto&& llamada) {
        QString error;
        llamada(error);
        if (esErrorDeMotor(error))
            errores << QString::fromLatin1(nombre) + QStringLiteral(": ") + error;
    };
    // Shared output lists for all the calls; their contents are not checked. The second one is for
    // readers that fill two lists.
    ListaCombo a, b;
    lee("RegimenReceptor", [&](QString& e) { LlenaComboRegimenReceptor(db(), a, &e); });
    lee("Exportacion", [&](QString& e) { LlenaComboExportacion(db(), a, &e); });
    lee("Periodicidad", [&](QString& e) { LlenaComboPeriodicidad(db(), a, &e); });
    lee("Meses", [&](QString& e) { LlenaComboMeses(db(), a, &e); });
    lee("ObjetoImp", [&](QString& e) { LlenaComboObjetoImp(db(), a, &e); });
    lee("TasaOCuota", [&](QString& e) { LlenaComboTasaOCuota(db(), a, &e); });
    lee("TipoFactor", [&](QString& e) { LlenaComboTipoFactor(db(), a, &e); });
    lee("TipoRelacion", [&](QString& e) { LlenaComboTipoRelacion(db(), a, &e); });
    lee("UsoCFDI", [&](QString& e) { LlenaComboUsoCFDI(db(), a, &e); });
    lee("Pais", [&](QString& e) { LlenaComboPais(db(), a, b, &e); });
    lee("FormaPago", [&](QString& e) { LlenaComboFormaPago(db(), a, &e); });
    lee("Impuesto", [&](QString& e) { LlenaComboImpuesto(db(), a, &e); });
    lee("MetodoPago", [&](QString& e) { LlenaComboMetodoPago(db(), a, &e); });
    lee("Moneda", [&](QString& e) { LlenaComboMoneda(db(), a, &e); });
    lee("FormaPagoP", [&](QString& e) { LlenaComboFormaPagoP(db(), a, &e); });
    lee("MonedaP", [&](QString& e) { LlenaComboMonedaP(db(), a, &e); });
    lee("PaisP", [&](QString& e) { LlenaComboPaisP(db(), a, b, &e); });
    lee("TipoCadenaPago", [&](QString& e) { LlenaComboTipoCadenaPago(db(), a, &e); });
    // Here and below, codes such as 601 only give the filtered statements a value to bind; nothing
    // checks which rows they select.
    lee("RegimenReceptorP", [&](QString& e) { LlenaComboRegimenReceptorP(db(), a, QStringLiteral("601"), &e); });
    lee("ExportacionP", [&](QString& e) { LlenaComboExportacionP(db(), a, &e); });
    lee("TipoComprobanteP", [&](QString& e) { LlenaComboTipoComprobanteP(db(), a, QStringLiteral("Pagos"), &e); });
    lee("UsoCFDIP", [&](QString& e) { LlenaComboUsoCFDIP(db(), a, QStringLiteral("601"), &e); });
    lee("ImpuestoDR", [&](QString& e) { LlenaComboImpuestoDR(db(), a, &e); });
    lee("MonedaDR", [&](QString& e) { LlenaComboMonedaDR(db(), a, &e); });
    lee("MetodoPagoDR", [&](QString& e) { LlenaComboMetodoPagoDR(db(), a, &e); });
    lee("ObjetoImpDR", [&](QString& e) { LlenaComboObjetoImpDR(db(), a, &e); });
    lee("TipoComprobante", [&](QString& e) { FiltraTipoComprobante(db(), QStringLiteral("Facturas"), a, &e); });
    lee("UsoPorRegimen", [&](QString& e) { FiltraUsoCFDIPorRegimen(db(), QStringLiteral("601"), a, b, &e); });
    lee("RegimenPorUso", [&](QString& e) { FiltraRegimenPorUsoCFDI(db(), QStringLiteral("G03"), a, b, &e); });
    lee("MesesPorPeriodicidad", [&](QString& e) { FiltraMesesPorPeriodicidad(db(), QStringLiteral("04"), a, &e); });
    lee("DescripcionRegimen", [&](QString& e) { DescripcionRegimenFiscal(db(), QStringLiteral("601"), &e); });
    lee("DescripcionUso", [&](QString& e) { DescripcionUsoCFDI(db(), QStringLiteral("G03"), &e); });
    lee("DescripcionMetodo", [&](QString& e) { DescripcionMetodoPago(db(), QStringLiteral("PUE"), &e); });
    lee("Sucursal", [&](QString& e) {
        QString r, cp;
        CargaDatosSucursal(db(), QStringLiteral("1"), r, cp, &e);
    });
    lee("Aduana", [&](QString& e) { catalogs::ItemsAduana(db(), &e); });
    lee("PatenteAduanal", [&](QString& e) { catalogs::ItemsPatenteAduanal(db(), &e); });
    lee("RegimenEmpresa", [&](QString& e) { catalogs::ItemsRegimenEmpresa(db(), &e); });
    lee("Clientes", [&](QString& e) { customers::LeeClientes(db(), &e); });
    lee("BuscaClientes", [&](QString& e) { customers::BuscaClientes(db(), customers::BuscarPor::RFC, QStringLiteral("X"), &e); });
    lee("Articulos", [&](QString& e) { articles::LeeArticulos(db(), &e); });
    lee("BuscaArticulos",
        [&](QString& e) { articles::BuscaArticulos(db(), articles::BuscarPor::Descripcion, QStringLiteral("X"), &e); });
    lee("ImpuestosArticulo", [&](QString& e) { lines::ImpuestosArticulo(db(), 1, &e); });
    // Checked once at the end, so a single run names every reader that failed.
    EXPECT_TRUE(errores.isEmpty()) << errores.join(QLatin1Char('\n')).toStdString();
}

// The exchange rate keeps six decimals on both engines in every document
// header the chain makes, central database included.
TEST_F(Lectores, ExchangeRateKeepsSixDecimalsInEveryHeader)
{
    // The loop leaves the central database current, which is why the company is selected again
    // before the inserts below.
    for (const QString& base : {company::NombreBaseDatosEmpresa(2), shell::kBaseDatosCentral}) {
        ASSERT_TRUE(db().use(base));
        for (const char* tabla : {"FACTURAS", "NOTASCRED", "NOTASCARGO", "NOTASDESC", "PAGOS", "TRASLADOS"}) {
            const QString t = QString::fromLatin1(tabla);
            if (!db().tableExists(t))
                continue; // not made in this database
            const auto c = db().columnInfo(t, QStringLiteral("TIPOCAMBIO"));
            ASSERT_TRUE(c) << tabla;
            // Precision and scale are compared as one text, so a failure shows both. "19,6" means
            // 19 digits in all, 6 of them decimals, leaving 13 for the whole part.
            EXPECT_EQ(QStringLiteral("%1,%2").arg(c->precision).arg(c->scale), QStringLiteral("19,6"))
                << base.toStdString() << "." << tabla;
        }
    }
    ASSERT_TRUE(db().use(company::NombreBaseDatosEmpresa(2)));
    const QString sql = db::insertStatement(QStringLiteral("FACTURAS"), {QStringLiteral("SUCURSAL"), QStringLiteral("SERIE"),
                                                                         QStringLiteral("FOLIO"), QStringLiteral("TIPOCAMBIO")});
    // Reads the stored rate back as decimal text, so the comparisons are digit for digit and not
    // between floating-point numbers.
    auto leido = [&](int folio) {
        return text::Decimal::fromVariant(
                   db().scalar(QStringLiteral("SELECT TIPOCAMBIO FROM FACTURAS WHERE SERIE='A' AND FOLIO=?"), {folio}))
            .toString();
    };
    // The rate is bound as text, not as a double, so no binary rounding happens before the value
    // reaches the database layer.
    ASSERT_TRUE(db().exec(sql, {QStringLiteral("1"), QStringLiteral("A"), 1, QStringLiteral("17.123456")}))
        << db().lastError().toStdString();
    EXPECT_EQ(leido(1), "17.123456");
    // More decimals than declared: rounded the same way on both engines.
    ASSERT_TRUE(db().exec(sql, {QStringLiteral("1"), QStringLiteral("A"), 2, QStringLiteral("17.1234565")}))
        << db().lastError().toStdString();
    // The seventh decimal is an exact tie: 17.1234565 becomes 17.123457 when halves round away
    // from zero, while truncating or rounding halves to the even digit would give 17.123456. The
    // value therefore tells these rules apart.
    EXPECT_EQ(leido(2), "17.123457");
}
