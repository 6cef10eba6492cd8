// The customer layout variants printed from stored documents: each loads
// over its base, its drivers' rows give a PDF with the document's serie and
// folio, UUID and totals; the totals footers arrange themselves to the
// content; previews leave the database as it was.

#include "Muestras33.h"
#include "platform/report/Document.h"
#include "platform/report/Engine.h"
#include "platform/report/FieldFormat.h"
#include "platform/report/Fonts.h"
#include "platform/report/LayoutLoader.h"
#include "platform/ui/MessageBox.h"
#include "printing/Cliente46Factura.h"
#include "printing/Cliente46Nota.h"
#include "printing/Cliente46Retenciones.h"
#include "printing/ConsultaImpresion.h"
#include "printing/Factura40.h"
#include "printing/VistaPrevia.h"
#include "retenciones/CapturaRetenciones.h"
#include "retenciones/TablasRetenciones.h"
#include "shell/common/AmountInWords.h"
#include "support/ConteoTablas.h"
#include "support/FilasImpresion.h"
#include "support/SalidaProceso.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace nuv;
using report::Control;
using test::Doc33;
using text::Decimal;

namespace {

// Prints sample documents from a test database on the customer's layouts and checks the text of
// the written PDFs, the text of the laid-out pages, and the place and content of single controls.
// The Variantes46 fixture builds the database and samples once and the tests share them, so a test
// that alters stored rows does it in a transaction and rolls back. Invoices and notes go through
// imprimir, which gives the driver the wanted layout and runs it; withholding receipts are first
// captured by retencion and have a driver of their own. Receipts generated that way stay in the
// database.
QString sinEspacios(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// The -layout option keeps the parts of a printed row on one text row, UTF-8 keeps the accents,
// and the last dash sends the text to standard output, where it is picked up.
QString textoPdf(const QString& pdf)
{
    return test::salida(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                                      QStringLiteral("-")});
}

class Variantes46 : public ::testing::Test {
protected:
    // Leaves s_m set when the tests can run. In the other outcomes s_m is null and s_skip tells
    // why.
    static void SetUpTestSuite()
    {
        s_skip.clear();
        // Looked for first, so that a machine without the tool does not build a database in vain.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            s_skip = QStringLiteral("pdftotext is not installed (scripts/install-deps.sh installs it)");
            return;
        }
        // The reason for a database that could not be made goes straight into s_skip.
        s_t = test::TestDatabase::create(&s_skip);
        if (!s_t)
            return;
        s_m = std::make_unique<test::Muestras33>();
        QString e;
        if (!s_m->preparar(s_t->db(), s_t->settings(), &e)) {
            // Without the SAT folder, samples that cannot be prepared are a reason to skip. With
            // it they ought to work, so the reason gets the FAIL mark that SetUp turns into a
            // failure.
            s_skip = test::satDir().isEmpty() ? e : QStringLiteral("FAIL ") + e;
            // Drops the half-prepared samples; SetUp tells from the null pointer that nothing can
            // run.
            s_m.reset();
        }
    }
    static void TearDownTestSuite()
    {
        // Samples go before the database, because they were prepared on its connection.
        s_m.reset();
        s_t.reset();
    }
    void SetUp() override
    {
        // Must come before the null check: s_m is null in this case too, and the other order would
        // report a broken setup as a mere skip.
        if (s_skip.startsWith(QStringLiteral("FAIL ")))
            FAIL() << s_skip.toStdString();
        if (!s_m)
            GTEST_SKIP() << s_skip.toStdString();
    }

    // Goes through the samples, so it may be used only once SetUp has let the test begin.
    static db::Db& db() { return s_m->db(); }
    // A name not in the map gives a default Doc33 and no error, hence the checks on folio before
    // printing.
    static Doc33 doc(const char* nombre) { return s_m->docs().value(QLatin1String(nombre)); }
    // The folder lies beside the build output and is named after the database engine, so runs on
    // different engines do not overwrite each other's PDFs. The closing slash is needed: callers
    // append the file name directly.
    static QString carpeta()
    {
        const QString c = QDir(QCoreApplication::applicationDirPath())
                              .absoluteFilePath(QStringLiteral("../../test-output/pdf/clientes46_%1/").arg(test::testEngineName()));
        // mkpath makes the missing parents too and also succeeds when the folder exists, so it can
        // run on every call.
        QDir().mkpath(c);
        return c;
    }
    // Records a failed statement with its SQL and also returns the result. A bare call lets the
    // test go on after a failure; wrapped in ASSERT_TRUE it ends the test.
    static bool exec(const QString& sql, const QVariantList& p)
    {
        const bool ok = db().exec(sql, p);
        EXPECT_TRUE(ok) << sql.toStdString() << ": " << db().lastError().toStdString();
        return ok;
    }

    // The stored document printed by its driver on the customer layout that
    // takes the place of the driver's 3.3 one; laid out (and, with opcion
    // 1, written) by `mostrar`.
    static std::shared_ptr<printing::ReporteDocumento> imprimir(const char* tabla, const Doc33& d, const QString& diseno, qint16 opcion,
                                                                const std::function<void(printing::ReporteDocumento&)>& ajustar = {})
    {
        printing::ArgumentosImpresion a;
        a.serie = d.serie;
        a.folio = d.folio;
        a.desglose = 1;
        a.opcion = opcion;
        // The counterpart of opcion 1, which writes the file and closes the layout. With other
        // values the layout stays open and its pages can be examined.
        a.permanecerAbierto = opcion != 1;
        printing::ServiciosImpresion s;
        // Maker of the standard layouts, asked for names other than the three replaced below.
        const auto generico = printing::CrearDiseno40(db());
        // The driver asks for layouts by name, and this is where the customer's copy gets in. The
        // driver itself runs unchanged and does not learn of the swap.
        s.crearDiseno = [&](const QString& nombre) -> std::shared_ptr<printing::ReporteDocumento> {
            // The customer's copy takes the place of the 3.3 invoice layouts
            // (the INE one included) and of the 3.3 note layout.
            if (nombre == QLatin1String("ArFactura33") || nombre == QLatin1String("ArFactura33INE") ||
                nombre == QLatin1String("ArNotas33"))
                return printing::CrearDisenoCliente46(db(), diseno);
            return generico(nombre);
        };
        s.importeConLetra = &shell::ImporteConLetra;
        s.carpetaPrograma = s_m->empresa().carpetaPrograma();
        std::shared_ptr<printing::ReporteDocumento> hecho;
        // Called by the driver once the layout is made. ajustar runs just before ejecutar, the one
        // point where a test can still change data or properties and have them printed.
        s.mostrar = [&hecho, &ajustar](const std::shared_ptr<printing::ReporteDocumento>& l) {
            hecho = l;
            if (ajustar)
                ajustar(*l);
            const report::RunResult r = l->ejecutar();
            EXPECT_TRUE(r.ok) << r.error.toStdString();
        };
        const printing::ResultadoImpresion r = printing::ImprimirDocumento40(db(), QLatin1String(tabla), a, carpeta(), s);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        // Proves that the swap took place: had the driver asked for another name, the standard
        // layout would have been printed and the checks would look at the wrong one.
        EXPECT_TRUE(hecho && hecho->name == diseno) << "the driver printed on " << (hecho ? hecho->name.toStdString() : "nothing");
        // Null when the driver never reached mostrar, so callers assert it before use.
        return hecho;
    }

    // A withholding receipt captured and generated through the capture
    // model on a withholding series, stamped as the PAC answers.
    static qint32 retencion(bool dividendos, retenciones::GanchosRetencion ganchos = {},
                            retenciones::ModoRetencion modo = retenciones::ModoRetencion::Generar)
    {
        QString e;
        // The series' certificate names the issuer as it was registered;
        // the stored documents' fixture renamed it afterwards.
        const QVariant nombre = db().scalar(QStringLiteral("SELECT CONTRIBUYENTE FROM VARSIS"));
        exec(QStringLiteral("UPDATE VARSIS SET CONTRIBUYENTE = ?"), {test::EmpresaReal::kNombreEmisor});
        // Puts the issuer's name back on leaving the function by any path, the early returns
        // included, because the other tests print with the renamed issuer.
        struct Restaura {
            QVariant nombre;
            ~Restaura() { db().exec(QStringLiteral("UPDATE VARSIS SET CONTRIBUYENTE = ?"), {nombre}); }
        } restaura{nombre};
        // The series is added on the first successful call and the static flag remembers it, so
        // later calls go on with the same one. A failure returns 0, which callers take as no
        // receipt.
        if (!s_serieR && !(s_serieR = s_m->empresa().agregaSerie(QStringLiteral("R"), retenciones::kTipoDocumentoRetenciones, &e))) {
            ADD_FAILURE() << e.toStdString();
            return 0;
        }
        retenciones::ContextoCapturaRetenciones c;
        c.usuario = test::EmpresaReal::kUsuario;
        c.nombrePC = test::EmpresaReal::kEquipo;
        // The registry belongs to the sample company. The empty deleter gives the context the
        // shared pointer it wants without ever deleting an object it does not own.
        c.series = std::shared_ptr<const signing::RegistroSeries>(&s_m->empresa().registro(), [](const auto*) {});
        // A fixed clock keeps the receipt the same on each run. Six hours behind UTC it is
        // 12:07:45, shortly before the 12:08:00 written as the stamping time below.
        c.ahoraUtc = QDateTime(QDate(2025, 3, 5), QTime(18, 7, 45), Qt::UTC);
        c.ganchos = std::move(ganchos);
        // Message boxes are recorded while this object lives, and their texts go into the failure
        // output. It is created before the model so that it covers all of the model's work.
        ui::ScopedRecordingMessages mensajes;
        retenciones::CapturaRetenciones m(db(), c);
        m.cargar();
        EXPECT_TRUE(m.elegirClientePorNombre(QStringLiteral("UNIVERSIDAD ROBOTICA ESPAÑOLA")));
        m.elegirClaveRetencion(retenciones::ClavesRetencion()[0]);
        // The period runs from January to March, given as first days of the month. The PDF test
        // looks for both printed whole, as 01/01/2025 and 01/03/2025.
        m.captura.mesIni = QDate(2025, 1, 1);
        m.captura.mesFin = QDate(2025, 3, 1);
        m.captura.ejercicio = QDate(2025, 1, 1);
        // Two lines of different taxes on a base of 10000, withholding 1234.50 and 1066.67,
        // 2301.17 together. The first amount also serves the receipt test to pick out this line in
        // an UPDATE.
        EXPECT_TRUE(m.agregarLinea(Decimal(10000), retenciones::ImpuestosRetencion()[0], Decimal::fromString(QStringLiteral("1234.5")),
                                   retenciones::TiposPagoRetencion()[3]));
        EXPECT_TRUE(m.agregarLinea(Decimal(10000), retenciones::ImpuestosRetencion()[1], Decimal::fromString(QStringLiteral("1066.67")),
                                   retenciones::TiposPagoRetencion()[0]));
        m.captura.totalGravado = Decimal(10000);
        // Called after the lines and the taxed total are in place, since it adjusts the operation
        // from what has been captured.
        m.ajustarOperacion();
        if (dividendos) {
            // Turns the complement on. The values are chosen to show their formats: 1234.5678 must
            // print as 1,234.57 and a share of 0.5 as $0.500000.
            m.conDividendos = true;
            m.dividendos.cveTipDivOUtil = retenciones::ClavesDividendo()[0];
            m.dividendos.montISRAcredRetMexico = Decimal::fromString(QStringLiteral("300.5"));
            m.dividendos.montISRAcredRetExtranjero = Decimal(0);
            m.dividendos.montRetExtDivExt = Decimal(0);
            m.dividendos.tipoSocDistrDiv = retenciones::TiposSociedad()[0];
            m.dividendos.montDivAcumNal = Decimal::fromString(QStringLiteral("1234.5678"));
            m.dividendos.proporcionRem = Decimal::fromString(QStringLiteral("0.5"));
        }
        const retenciones::ResultadoRetencion r = m.generar(modo);
        // A refusal may be told in the error list or in a message box, so both go into the output.
        EXPECT_TRUE(r.ok) << r.errores.join(u'\n').toStdString() << mensajes.box.texts().join(u'|').toStdString();
        // A preview leaves no receipt behind to stamp, so the work ends here with whatever folio
        // it had.
        if (!r.ok || modo != retenciones::ModoRetencion::Generar)
            return r.folio;
        // The stamp's data as the PAC's answer stores them.
        const QString uuid = QStringLiteral("6F3B1C2A-0D4E-4F5A-9B8C-%1").arg(r.folio, 12, 10, QLatin1Char('0'));
        // No PAC is called. The row gets a made-up answer, and the PDF test reads the UUID back
        // from it to look for it on paper.
        exec(QStringLiteral("UPDATE DATOSELECTRONICA SET UUID = ?, SELLOSAT = ?, CERTIFICADOSAT = ?, FECHATIMBRADO = ? "
                            "WHERE SERIE = ? AND FOLIO = ?"),
             {uuid, QStringLiteral("SELLOSATRET=="), QStringLiteral("00001000000505211329"), QStringLiteral("2025-03-05T12:08:00"),
              QStringLiteral("R"), r.folio});
        return r.folio;
    }

    // Owns the database; outlives s_m, which works on it.
    static std::unique_ptr<test::TestDatabase> s_t;
    // Null means that no test may run.
    static std::unique_ptr<test::Muestras33> s_m;
    // Empty when all is well, a reason to skip, or a reason that begins with FAIL and must count
    // as a failure.
    static QString s_skip;
    // Whether series R has been added to the shared company.
    static bool s_serieR;
};

std::unique_ptr<test::TestDatabase> Variantes46::s_t;
std::unique_ptr<test::Muestras33> Variantes46::s_m;
QString Variantes46::s_skip;
bool Variantes46::s_serieR = false;

// The UUID is read from the stored stamp's XML, independently of the columns that the printing
// reads.
QString uuidDe(const Doc33& d)
{
    return xml::Document::parse(d.timbre).root().attribute(QStringLiteral("UUID"));
}

} // namespace

TEST_F(Variantes46, CadaVarianteCargaSobreSuBaseYSuPdfLlevaFolioUuidYTotales)
{
    // Layouts are first loaded on their own, so a name that fails is reported here and not as a
    // strange print further on.
    for (const char* n : {"ArFactura33QUVR781115KJ2", "ArFactura33PreviewQUVR781115KJ2", "ArImpuestosPartidaQUVR781115KJ2",
                          "ArDatosAduanalesQUVR781115KJ2", "ArCuentaPredialQUVR781115KJ2", "ArDocRelacionadosQUVR781115KJ2",
                          "ArDocRelacionadosCorvalo", "ArDocRelPagosQUVR781115KJ2", "ArNotas33Fixed", "ArRetencionesV2",
                          "ArRetencionesV2Preview"}) {
        report::Report r;
        QString e;
        // Expected and not asserted, so one bad layout does not keep the rest of the list from
        // being tried.
        EXPECT_TRUE(report::LayoutLoader().load(QLatin1String(n), r, &e)) << n << ": " << e.toStdString();
        // The invoice twins' letterhead is the 3.3 invoice's: no frame round
        // the document block, and the warehouse caption; the fixed note has
        // the caption too, no state caption, no band behind its column
        // titles, no box round its fiscal block and the rule over its totals.
        if (QLatin1String(n) == QLatin1String("ArNotas33Fixed")) {
            // Asserted because the next lines dereference the control.
            ASSERT_TRUE(r.control(QStringLiteral("Label33")));
            EXPECT_EQ(r.control(QStringLiteral("Label33"))->text, QStringLiteral("Almacén:"));
            EXPECT_EQ(r.control(QStringLiteral("lblFactura"))->text, QStringLiteral("FACTURA"));
            EXPECT_FALSE(r.control(QStringLiteral("lblEstado")));
            EXPECT_FALSE(r.control(QStringLiteral("boxTitulos")));
            EXPECT_TRUE(r.section(QStringLiteral("GroupFooter2"))->control(QStringLiteral("Line5")));
            // The customer's frame round the receiver's data is the header's only one.
            EXPECT_FALSE(r.control(QStringLiteral("Shape1")));
            EXPECT_TRUE(r.section(QStringLiteral("ReportHeader"))->control(QStringLiteral("Shape3")));
        }
        // The second withholding layout: the header's frame and the
        // participation with its stored mask.
        if (QLatin1String(n).startsWith(QLatin1String("ArRetencionesV2"))) {
            EXPECT_TRUE(r.section(QStringLiteral("ReportHeader"))->control(QStringLiteral("Shape1"))) << n;
            // This mask is what turns the captured 0.5 into the $0.500000 expected in the PDF.
            EXPECT_EQ(r.control(QStringLiteral("txtPorcentajePart"))->format, QStringLiteral("$##,###,##0.000000")) << n;
        }
        // The prefix takes in the invoice and its preview twin.
        if (QLatin1String(n).startsWith(QLatin1String("ArFactura33"))) {
            ASSERT_TRUE(r.section(QStringLiteral("ReportHeader"))) << n;
            EXPECT_FALSE(r.section(QStringLiteral("ReportHeader"))->control(QStringLiteral("Shape1"))) << n;
            ASSERT_TRUE(r.control(QStringLiteral("Label33"))) << n;
            EXPECT_EQ(r.control(QStringLiteral("Label33"))->text, QStringLiteral("Almacén:")) << n;
        }
    }

    // The receipt is made before the table of cases, because its folio is not known until it is
    // generated.
    const qint32 folioRet = retencion(true);
    ASSERT_GT(folioRet, 0);
    const struct {
        const char* nombre;
        const char* tabla;
        const char* diseno;
        // Texts that must appear in this document's PDF besides the data common to the three
        // cases.
        QStringList con;
    } casos[] = {
        {"factura", "FACTURAS", "ArFactura33QUVR781115KJ2", {QStringLiteral("FACTURA"), QStringLiteral("Num. Cta.")}},
        {"nota", "NOTASCRED", "ArNotas33Fixed", {test::Muestras33::kRelacion1}},
        {"retencion", "RETENCIONES", "ArRetencionesV2",
         // The period's dates whole, as a stored date reads, not their month
         // or year alone.
         {QStringLiteral("IMPUESTOS RETENIDOS"), QStringLiteral("$1,234.50"), QStringLiteral("DIVIDENDOS O UTILIDADES DISTRIBUIDOS"),
          QStringLiteral("1,234.57"), QStringLiteral("01/01/2025"), QStringLiteral("01/03/2025"), QStringLiteral("$0.500000")}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // A copy, since the receipt case writes its own series and folio into it.
        Doc33 d = doc(caso.nombre);
        QString uuid = uuidDe(d);
        std::shared_ptr<printing::ReporteDocumento> hecho;
        if (QLatin1String(caso.tabla) == QLatin1String("RETENCIONES")) {
            d.serie = QStringLiteral("R");
            d.folio = folioRet;
            // The UUID that retencion stored, not one from a sample document.
            uuid = db().scalar(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}).toString();
            printing::ArgumentosRetencion a;
            a.serie = d.serie;
            a.folio = d.folio;
            a.opcion = 1;
            a.rutaSalida = carpeta();
            // No layout maker is set: this driver picks its layout itself, so there is nothing to
            // swap.
            printing::ServiciosImpresion s;
            s.mostrar = [&hecho](const std::shared_ptr<printing::ReporteDocumento>& l) {
                hecho = l;
                const report::RunResult r = l->ejecutar();
                EXPECT_TRUE(r.ok) << r.error.toStdString();
            };
            const printing::ResultadoImpresion r = printing::ImprimirRetencionesV2(db(), a, s);
            ASSERT_TRUE(r.ok) << r.error.toStdString();
        } else {
            ASSERT_GT(d.folio, 0);
            hecho = imprimir(caso.tabla, d, QLatin1String(caso.diseno), 1);
        }
        ASSERT_TRUE(hecho && hecho->descargado()) << "opcion 1 writes the file and closes";
        // The driver names the file from series and folio, with the extension in capitals. The
        // preview test at the end uses the same path.
        const QString pdf = carpeta() + d.serie + QString::number(d.folio) + QStringLiteral(".PDF");
        ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
        const QString texto = textoPdf(pdf);
        // The layout may print series and folio apart, so the blanks are taken out before the two
        // are searched as one word.
        EXPECT_TRUE(sinEspacios(texto).contains(d.serie + QString::number(d.folio))) << "serie and folio";
        // Needed for the next check to mean something, because contains with an empty string is
        // true for any text.
        EXPECT_FALSE(uuid.isEmpty());
        EXPECT_TRUE(texto.contains(uuid)) << uuid.toStdString();
        // The receipt keeps its total withheld in a column of another name.
        const QString columnaTotal = QLatin1String(caso.tabla) == QLatin1String("RETENCIONES") ? QStringLiteral("MONTOTOTRET")
                                                                                                : QStringLiteral("TOTAL");
        // Table and column names cannot be bound as parameters, so they are put into the text;
        // series and folio are bound.
        const QVariant total = db().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE SERIE = ? AND FOLIO = ?").arg(columnaTotal,
                                                                                                                 QLatin1String(caso.tabla)),
                                           {d.serie, d.folio});
        // The stored total is formatted as the paper shows it, grouped and with two decimals,
        // before it is searched.
        const QString totalTexto = report::formatValue(QVariant(Decimal::fromVariant(total).toString()), QStringLiteral("#,##0.00"));
        EXPECT_TRUE(texto.contains(totalTexto)) << totalTexto.toStdString();
        for (const QString& c : caso.con)
            EXPECT_TRUE(texto.contains(c)) << c.toStdString() << "\n" << texto.toStdString();
        if (QLatin1String(caso.diseno) == QLatin1String("ArNotas33Fixed")) {
            // The fixed note's own captions; its footer has no account number row.
            const std::pair<const char*, const char*> rotulos[] = {
                {"lblSerieFolio", "SERIE - FOLIO"}, {"lblNombre", "NOMBRE    :"},   {"lblRFC", "RFC    :"},
                {"lblColonia", "COLONIA :"},        {"lblCiudad", "CIUDAD      :"}, {"lblUsoCFDI", "USO CFDI :"},
                {"lblResidenciaFiscal", "RESIDENCIA FISCAL     :"}};
            // Read from the laid-out controls and not from the PDF, because the runs of blanks
            // inside these captions are part of what is compared.
            for (const auto& [control, rotulo] : rotulos)
                EXPECT_EQ(hecho->at(QLatin1String(control)).text, QString::fromUtf8(rotulo)) << control;
            // The title is the opener's (none for this issuer), never one of
            // the layout's own.
            EXPECT_TRUE(hecho->at(QStringLiteral("lblFactura")).text.isEmpty());
            EXPECT_FALSE(texto.contains(QLatin1String("NOTA CREDITO"))) << texto.toStdString();
            EXPECT_FALSE(texto.contains(QLatin1String("Num. Cta."))) << texto.toStdString();
        }
    }
}

// The addenda text and the promissory note print in their own footer after
// the totals; an addenda starts a page of its own, an empty one none.
TEST_F(Variantes46, AddendaYPagareTrasLosTotales)
{
    const Doc33 d = doc("factura");
    ASSERT_GT(d.folio, 0);
    // Null and empty addendas are different cases: with null the page break stays, with an empty
    // text there is none. The pagare column holds either nothing or a value that makes the note
    // print.
    const struct {
        const char* addenda;
        const char* pagare;
    } casos[] = {{"ORDEN DE COMPRA 4471 DEL CLIENTE", ""}, {"ORDEN DE COMPRA 4471 DEL CLIENTE", "2/30"}, {"", "2/30"}, {"", ""},
                 {nullptr, ""}, {nullptr, "2/30"}}; // a missing addenda keeps the page break
    const QString sellos = QStringLiteral("SELLO DIGITAL DEL SAT");
    const QString pagare = QStringLiteral("DEBO (EMOS) Y PAGARE (MOS) INCONDICIONALMENTE A LA ORDEN DE");
    for (const char* diseno : {"ArFactura33QUVR781115KJ2", "ArFactura33PreviewQUVR781115KJ2"}) {
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(diseno) + " / '" + (c.addenda ? c.addenda : "NULL") + "' / '" + c.pagare + "'");
            // The note's columns are changed for the length of one print.
            ASSERT_TRUE(db().begin());
            exec(QStringLiteral("UPDATE FACTURAS SET PAGARE = ?, PLAZO = 30 WHERE SERIE = ? AND FOLIO = ?"),
                 {QLatin1String(c.pagare), d.serie, d.folio});
            // The addenda is put into the rows already read for the report, so nothing is stored
            // for it. A null pointer becomes a null value, not an empty text.
            const auto l = imprimir("FACTURAS", d, QLatin1String(diseno), 0, [&](printing::ReporteDocumento& r) {
                test::ColumnaEnCadaFila(r, QStringLiteral("ADDENDA"), c.addenda ? QVariant(QLatin1String(c.addenda)) : QVariant());
            });
            // Rolled back before the first assertion, so an early exit cannot leave the shared
            // invoice changed. The pages are already laid out and need no more data.
            db().rollback();
            ASSERT_TRUE(l && l->pages);
            const report::Document& doc = *l->pages;
            // Most placements are judged on the last page; the joined text of all pages serves for
            // counting and order.
            const int ultima = doc.pageCount() - 1;
            const QString fin = doc.pageText(ultima);
            QString todo;
            for (int p = 0; p <= ultima; ++p)
                todo += doc.pageText(p);
            // With an addenda text the last page must hold it and must not hold the SAT seal,
            // which belongs to the totals before it.
            if (c.addenda && *c.addenda) {
                EXPECT_TRUE(fin.contains(QLatin1String(c.addenda))) << fin.toStdString();
                EXPECT_FALSE(fin.contains(sellos)) << "the addenda starts its own page";
            } else if (!c.addenda && *c.pagare) {
                EXPECT_FALSE(fin.contains(sellos)) << "the promissory note starts its own page";
            } else if (!c.addenda) {
                // The page the break starts is printed only with something
                // of the document on it, more than its page footer.
                for (int p = 0; p <= ultima; ++p) {
                    // Takes away the standing footer line and the page number, such as 2 / 3.
                    // Something must be left, or the break has printed an empty page.
                    QString resto = doc.pageText(p);
                    resto.remove(QStringLiteral("ESTE DOCUMENTO ES UNA REPRESENTACION IMPRESA DE UN CFDI"))
                        .remove(QRegularExpression(QStringLiteral("\\d+\\s*/\\s*\\d+")));
                    EXPECT_FALSE(resto.trimmed().isEmpty()) << "page " << p + 1 << " holds nothing";
                }
            } else if (!*c.pagare) {
                // Empty addenda and no note: the totals must end the document, with the seals on
                // its last page.
                EXPECT_TRUE(fin.contains(sellos)) << "no page after the totals\n" << fin.toStdString();
            }
            // Once in the whole document when asked for, and not at all otherwise, so a repeat on
            // a further page also fails.
            EXPECT_EQ(todo.count(pagare), *c.pagare ? 1 : 0);
            if (*c.pagare)
                EXPECT_GT(todo.indexOf(pagare), todo.indexOf(sellos));
            // When both are printed they share the last page, the addenda first.
            if (c.addenda && *c.addenda && *c.pagare)
                EXPECT_LT(fin.indexOf(QLatin1String(c.addenda)), fin.indexOf(pagare));
            // The distance from the start of the array is the case's number, so every case and
            // layout writes a file of its own. This works because c is a reference into the array
            // and not a copy.
            const QString ruta = carpeta() + QLatin1String(diseno) + QStringLiteral("_") + QString::number(&c - casos) + QStringLiteral("_");
            l->Ruta = ruta;
            // Writes the PDF from the layout left open by opcion 0, with Ruta as the start of the
            // file name.
            ASSERT_TRUE(l->esporto().ok);
            const QString pdf = ruta + d.serie + QString::number(d.folio) + QStringLiteral(".PDF");
            // Runs where the tool is present; an empty answer means that no text was printed over
            // other text.
            if (!test::overprintsTool().isEmpty())
                EXPECT_EQ(test::Sobreimpresiones(test::overprintsTool(), pdf), QString()) << pdf.toStdString();
        }
    }
}

// The worked arrangements of the totals footers on the laid-out model. Each
// case changes its document as old data could hold it inside a transaction
// that is rolled back afterwards.
TEST_F(Variantes46, PieDeTotalesSeAcomodaAlContenido)
{
    using Tops = QList<std::pair<const char*, double>>;
    // Positions that the invoice and its preview twin share without taxes. The twin's seals lie
    // lower (2090 against 2060), so those are added case by case. Hidden rows are listed as well,
    // since they keep a position that the rest is arranged around.
    const Tops sinImpuestosFactura{{"lblTituloIvaTras", 630}, {"lblIvaExento", 630}, {"lblTituloIsrTras", 630}, {"lblIsrExento", 630},
                                   {"txtIvaTras", 615},       {"txtIsrExento", 615}, {"lblTituloIvaRet", 900},  {"txtIvaRet", 900},
                                   {"lblTituloIsrRet", 900},  {"txtIsrRet", 900},    {"txtDescTraslados", 900}, {"txtRetenciones4", 900},
                                   {"Label20", 950},          {"Field28", 950},      {"Label78", 1220},         {"txtMetodoPago", 1220},
                                   {"Label30", 1475},         {"Field9", 1655},      {"imgCBB", 1280}};
    // Removing the tax rows makes the footer close up. The placeholder in the statements on
    // observations is filled with the case's table when they run.
    const QString sinImpuestos = QStringLiteral("DELETE FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ?");
    const QString sinObservaciones = QStringLiteral("UPDATE %1 SET OBSERVACIONES = '' WHERE SERIE = ? AND FOLIO = ?");
    const QString conObservaciones = QStringLiteral("UPDATE %1 SET OBSERVACIONES = 'ENTREGA EN ALMACEN' WHERE SERIE = ? AND FOLIO = ?");
    // Keeps the transferred IVA and nothing else, so one row is filled and the rest of the block
    // has to move.
    const QString soloIva = QStringLiteral("DELETE FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ? AND (IMPUESTO <> 'IVA' OR RETENCIONOTRASLADO <> 'Traslado')");
    // cambios are run in order before printing; tops, altos and ocultos are then checked, and an
    // empty list checks nothing.
    const struct {
        const char* nombre;
        const char* doc;
        const char* tabla;
        const char* diseno;
        QStringList cambios;
        Tops tops;
        QList<std::pair<const char*, double>> altos; // Shape6 and the section
        QStringList ocultos;
    } casos[] = {
        {"invoice without taxes", "usd", "FACTURAS", "ArFactura33QUVR781115KJ2", {sinImpuestos, sinObservaciones},
         sinImpuestosFactura + Tops{{"LabelSelloSat", 2060}, {"FieldSelloSat", 2240}, {"Label35", 2645}, {"Field16", 2825}},
         {{"Shape6", 3430}, {"GroupFooter2", 3535}},
         {QStringLiteral("lblImpuestosRetenidos"), QStringLiteral("lblTituloIvaTras"), QStringLiteral("txtIvaRet")}},
        {"its preview twin", "usd", "FACTURAS", "ArFactura33PreviewQUVR781115KJ2", {sinImpuestos, sinObservaciones},
         sinImpuestosFactura + Tops{{"LabelSelloSat", 2090}, {"FieldSelloSat", 2270}, {"Label35", 2705}, {"Field16", 2885}},
         {{"Shape6", 3520}, {"GroupFooter2", 3625}},
         {QStringLiteral("lblImpuestosRetenidos")}},
        {"invoice with observations", "usd", "FACTURAS", "ArFactura33QUVR781115KJ2", {sinImpuestos, conObservaciones},
         {{"Field28", 950}, {"Label78", 2149}, {"imgCBB", 2209}, {"Label97", 1110}, {"Field55", 1110}},
         {},
         {}},
        {"invoice with IVA only", "usd", "FACTURAS", "ArFactura33QUVR781115KJ2", {soloIva, sinObservaciones},
         {{"lblTituloIvaTras", 630}, {"txtIvaTras", 615}, {"lblIvaExento", 840}, {"txtIvaExento", 825}, {"lblIsrExento", 840},
          {"lblTituloIvaRet", 1110}, {"Field28", 1160}},
         {},
         {QStringLiteral("lblImpuestosRetenidos"), QStringLiteral("lblIvaExento")}},
        {"credit note without taxes", "nota", "NOTASCRED", "ArNotas33Fixed", {sinImpuestos, sinObservaciones},
         {{"lblTituloIvaTras", 630},  {"txtIsrExento", 615}, {"lblTituloIvaRet", 900}, {"txtDescTraslados", 900},
          {"txtDescRetenciones", 900}, {"Field28", 950},     {"Label78", 1250},        {"Label30", 1505},
          {"Field9", 1685},           {"LabelSelloSat", 2150}, {"FieldSelloSat", 2330}, {"Label35", 2795},
          {"Field16", 2975},          {"imgCBB", 1310}},
         {{"Shape6", 3640}, {"GroupFooter2", 3730}},
         {QStringLiteral("lblImpuestosRetenidos")}},
        {"credit note with observations", "nota", "NOTASCRED", "ArNotas33Fixed", {sinImpuestos, conObservaciones},
         {{"Label78", 2100}},
         {},
         {}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const Doc33 d = doc(caso.doc);
        ASSERT_GT(d.folio, 0);
        // Undoes the changes if an assertion leaves the loop early; the explicit rollback below
        // ends the normal path before the next case starts.
        db::Transaction tx(db());
        ASSERT_TRUE(tx.ok());
        // Statements with a placeholder get the table name, the others run as written. Both bind
        // series and folio.
        for (const QString& sql : caso.cambios)
            ASSERT_TRUE(exec(sql.contains(QLatin1String("%1")) ? sql.arg(QLatin1String(caso.tabla)) : sql, {d.serie, d.folio}));
        auto l = imprimir(caso.tabla, d, QLatin1String(caso.diseno), 0);
        ASSERT_TRUE(l && l->pages);
        EXPECT_FALSE(l->descargado()) << "without opcion 1 the layout stays open";
        // A worked pair: without taxes the withheld row is at 900 and the total Field28 at 950.
        // With IVA only the withheld row drops by 210 to 1110, and the total follows to 1160,
        // still 50 below it.
        for (const auto& [nombre, top] : caso.tops)
            EXPECT_EQ(l->at(QLatin1String(nombre)).top(), top) << nombre;
        // A name may be a section or a control. The section is looked up first, and a null answer
        // means it is a control.
        for (const auto& [nombre, alto] : caso.altos) {
            if (report::Section* s = l->section(QLatin1String(nombre)))
                EXPECT_EQ(s->height, alto) << nombre;
            else
                EXPECT_EQ(l->at(QLatin1String(nombre)).height(), alto) << nombre;
        }
        // Hidden is checked apart from position, because a control can have the right top and
        // still print.
        for (const QString& n : caso.ocultos)
            EXPECT_FALSE(l->at(n).visible) << n.toStdString();
        tx.rollback();
    }
}

// The preview twin keeps the IVA rate, the withholdings and the IEPS in its
// report footer, where they print; the invoice itself shows none of them.
TEST_F(Variantes46, VistaPreviaImprimeIvaRetencionesEIeps)
{
    const Doc33 d = doc("factura");
    ASSERT_GT(d.folio, 0);
    db::Transaction tx(db());
    ASSERT_TRUE(tx.ok());
    // The description given here for the first withholding is the caption looked for below, and
    // the amounts differ so that each can be told apart on the page.
    ASSERT_TRUE(exec(QStringLiteral("UPDATE FACTURAS SET RETISR = 125.5, RETENCION1 = 80, DESCRIPRET1 = 'RET. IVA:', "
                                    "IEPS = 12.25 WHERE SERIE = ? AND FOLIO = ?"),
                     {d.serie, d.folio}));
    const QStringList filas{QStringLiteral("RET. ISR:"), QStringLiteral("$125.50"), QStringLiteral("RET. IVA:"), QStringLiteral("$80.00"),
                            QStringLiteral("$12.25")};
    for (const char* diseno : {"ArFactura33PreviewQUVR781115KJ2", "ArFactura33QUVR781115KJ2"}) {
        SCOPED_TRACE(diseno);
        auto l = imprimir("FACTURAS", d, QLatin1String(diseno), 0);
        ASSERT_TRUE(l && l->pages);
        // The texts may land on any page, so the pages are joined before searching.
        QString texto;
        for (int p = 0; p < l->pages->pageCount(); ++p)
            texto += l->pages->pageText(p) + u'\n';
        const bool vistaPrevia = QLatin1String(diseno).contains(QLatin1String("Preview"));
        // Compares the find with the kind of layout: the preview must have the text and the
        // invoice must lack it, in one check.
        for (const QString& f : filas)
            EXPECT_EQ(texto.contains(f), vistaPrevia) << f.toStdString() << "\n" << texto.toStdString();
    }
    tx.rollback();
}

// The customer's invoice heads its columns with the key first and its own
// captions, and its serie and folio "SERIE - FOLIO"; the preview also heads
// the unit and product keys at the top of each page.
TEST_F(Variantes46, EncabezadosDeColumnasDelCliente)
{
    const Doc33 d = doc("factura");
    ASSERT_GT(d.folio, 0);
    // In the order in which they must appear from left to right.
    const QStringList columnas{QStringLiteral("CLAVE"),        QStringLiteral("CANTIDAD"),  QStringLiteral("UNIDAD"),
                               QStringLiteral("DESCRIPCION"),  QStringLiteral("PRECIO UNIT."), QStringLiteral("DESCUENTO"),
                               QStringLiteral("IMPORTE")};
    // Counted from the stored lines, to be compared with the printed keys further on.
    const qint64 lineas = db().scalar(QStringLiteral("SELECT COUNT(*) FROM DETFAC WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}).toLongLong();
    for (const char* diseno : {"ArFactura33QUVR781115KJ2", "ArFactura33PreviewQUVR781115KJ2"}) {
        SCOPED_TRACE(diseno);
        auto l = imprimir("FACTURAS", d, QLatin1String(diseno), 0);
        ASSERT_TRUE(l && l->pages);
        EXPECT_EQ(l->at(QStringLiteral("lblSerieFolio")).text, QStringLiteral("SERIE - FOLIO"));
        const QString pagina = l->pages->pageText(0);
        QString titulos;
        // The title row is the one that holds both the quantity and the amount caption; if several
        // do, the last is taken.
        for (const QString& r : pagina.split(u'\n'))
            if (r.contains(QLatin1String("CANTIDAD")) && r.contains(QLatin1String("IMPORTE")))
                titulos = r;
        ASSERT_FALSE(titulos.isEmpty()) << pagina.toStdString();
        qsizetype desde = 0;
        for (const QString& c : columnas) {
            // Searches on from the end of the caption before it, so a caption out of place is not
            // found or is found too late. After a miss the start stays where it was, and the
            // remaining captions are still tested.
            const qsizetype i = titulos.indexOf(c, desde);
            EXPECT_GE(i, desde) << c.toStdString() << " in order in: " << titulos.toStdString();
            desde = i < 0 ? desde : i + c.size();
        }
        const bool vistaPrevia = QLatin1String(diseno).contains(QLatin1String("Preview"));
        // The caption appears once with each line and, in the preview, once more in the page
        // heading: three lines give 3 and 4. It counts on the lines fitting on the first page.
        EXPECT_EQ(pagina.count(QStringLiteral("CLAVE PROD SERV")), lineas + (vistaPrevia ? 1 : 0)) << pagina.toStdString();
    }
}

// Every local tax prints in its own slot, stacked in order with the total
// under the last; the euro test takes the currency's code and the older
// words, and local taxes keep the peso sign.
TEST_F(Variantes46, ImpuestosLocalesYMonedaDelPie)
{
    const Doc33 d = doc("locales_ine");
    ASSERT_GT(d.folio, 0);
    // One row for each extra transferred tax. Series, folio, amount and description are bound; the
    // rest is fixed.
    const QString masLocales = QStringLiteral(
        "INSERT INTO IMPLOCALES (SERIE, FOLIO, VERSION, TOTALRETENCIONES, IMPORTERETENCIONES, TASARETENCIONES, DESCRETENCIONES, "
        "TOTALTRASLADADOS, IMPORTETRASLADADOS, TASATRASLADADOS, DESCTRASLADADOS) VALUES (?, ?, '1.0', 0, 0, 0, '', 1, ?, 2, ?)");
    // euro says which sign is expected. On these layouts EUROS, E and Euro bring the euro sign,
    // while EUR, euro and the peso's name do not.
    const struct {
        const char* moneda;
        const char* tabla;
        const char* diseno;
        const char* doc;
        bool euro;
    } casos[] = {
        {"EUROS", "FACTURAS", "ArFactura33QUVR781115KJ2", "locales_ine", true},
        {"E", "FACTURAS", "ArFactura33PreviewQUVR781115KJ2", "locales_ine", true},
        {"EUR", "FACTURAS", "ArFactura33QUVR781115KJ2", "locales_ine", false},
        {"euro", "FACTURAS", "ArFactura33QUVR781115KJ2", "locales_ine", false},
        {"Euro", "NOTASCRED", "ArNotas33Fixed", "nota", true},
        {"Peso Mexicano", "NOTASCRED", "ArNotas33Fixed", "nota", false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.diseno) + " " + caso.moneda);
        const Doc33 g = doc(caso.doc);
        db::Transaction tx(db());
        ASSERT_TRUE(tx.ok());
        ASSERT_TRUE(exec(QStringLiteral("UPDATE %1 SET MONEDA = ? WHERE SERIE = ? AND FOLIO = ?").arg(QLatin1String(caso.tabla)),
                         {QLatin1String(caso.moneda), g.serie, g.folio}));
        const bool nota = QLatin1String(caso.tabla) == QLatin1String("NOTASCRED");
        // The note gets one row that holds a withheld and a transferred tax. The invoice gets four
        // more transferred ones, 2 to 5, beside the one it already has; their amounts run from
        // 1234.50 for k = 2 to 1534.50 for k = 5, so a slot filled from the wrong row shows.
        if (nota)
            ASSERT_TRUE(exec(QStringLiteral("INSERT INTO IMPLOCALES (SERIE, FOLIO, VERSION, TOTALRETENCIONES, IMPORTERETENCIONES, "
                                            "TASARETENCIONES, DESCRETENCIONES, TOTALTRASLADADOS, IMPORTETRASLADADOS, TASATRASLADADOS, "
                                            "DESCTRASLADADOS) VALUES (?, ?, '1.0', 1, 12.34, 1.5, 'Cedular', 1, 30, 3, 'ISH')"),
                             {g.serie, g.folio}));
        else
            for (int k = 2; k <= 5; ++k)
                ASSERT_TRUE(exec(masLocales, {g.serie, g.folio, 1000 + k * 100 + 34.5, QStringLiteral("LOCAL %1").arg(k)}));

        auto l = imprimir(caso.tabla, g, QLatin1String(caso.diseno), 0);
        ASSERT_TRUE(l && l->pages);
        auto at = [&](const QString& n) -> Control& { return l->at(n); };
        // The total is tested for the euro sign alone, and the tax amount for the exact sign
        // expected.
        EXPECT_EQ(at(QStringLiteral("Field28")).text.startsWith(QStringLiteral("€")), caso.euro) << at(QStringLiteral("Field28")).text.toStdString();
        EXPECT_TRUE(at(QStringLiteral("txtIvaTras")).text.startsWith(caso.euro ? QStringLiteral("€") : QStringLiteral("$")))
            << at(QStringLiteral("txtIvaTras")).text.toStdString();

        // Transferred slots from the first, then the withheld ones; each
        // under the one before it, the total 50 under the last.
        const int nTras = nota ? 1 : 5;
        QStringList orden;
        // The first slot's name has no number and the later ones do: txtDescTraslados,
        // txtDescTraslados2 and so on.
        for (int k = 1; k <= nTras; ++k)
            orden << QStringLiteral("txtDescTraslados") + (k == 1 ? QString() : QString::number(k));
        orden << QStringLiteral("txtDescRetenciones");
        // The stack starts under the withheld ISR title when that is printed. When hidden it takes
        // no room, so the stack starts at its very top.
        const double primero = at(QStringLiteral("lblTituloIsrRet")).visible
            ? at(QStringLiteral("lblTituloIsrRet")).top() + at(QStringLiteral("lblTituloIsrRet")).height()
            : at(QStringLiteral("lblTituloIsrRet")).top();
        double esperado = primero;
        QString ultimo;
        // Each slot's top must be the bottom of the one before, with no gap and no overlap.
        // esperado ends as the bottom of the last used slot.
        for (const QString& n : orden) {
            const Control& c = at(n);
            EXPECT_TRUE(c.visible) << n.toStdString();
            EXPECT_EQ(c.top(), esperado) << n.toStdString();
            esperado = c.top() + c.height();
            ultimo = n;
        }
        if (!nota) {
            // The unused withheld slots follow without taking room.
            EXPECT_FALSE(at(QStringLiteral("txtDescRetenciones2")).visible);
            // With unused slots folded up, the fourth lies exactly where the last used one ends,
            // so they add nothing to the height.
            EXPECT_EQ(at(QStringLiteral("txtDescRetenciones4")).top(), esperado);
            esperado = at(QStringLiteral("txtDescRetenciones4")).top();
            // The fifth tax is 1000 + 500 + 34.5. It has the peso sign although this invoice may
            // be in euros.
            EXPECT_EQ(at(QStringLiteral("txtTotalTraslados5")).text, QStringLiteral("$1,534.50"));
            const QString texto = l->pages->pageText(l->pages->pageCount() - 1);
            for (int k = 2; k <= 5; ++k)
                EXPECT_TRUE(texto.contains(QStringLiteral("LOCAL %1").arg(k))) << k;
            // The ampersand must print as itself and not be taken as a shortcut mark in the
            // caption.
            EXPECT_TRUE(texto.contains(QStringLiteral("Cedular & estatal")));
        } else {
            EXPECT_EQ(at(QStringLiteral("txtRetenciones")).text, QStringLiteral("$12.34"));
        }
        EXPECT_EQ(at(QStringLiteral("Field28")).top(), esperado + 50);
        tx.rollback();
    }
}

// The fixed note reads its tax rows through the catalogue: a tax stored
// under its SAT key, as the capture saves it, is the same row as under its
// description; an empty factor type is still a transferred tax. The invoice's copy printed over a document that
// is no invoice finds no currency row and keeps the summary's plain numbers.
TEST_F(Variantes46, ResumenDeImpuestosComoLoLeeCadaPie)
{
    const Doc33 nota = doc("nota");
    ASSERT_GT(nota.folio, 0);
    // Shared by the sum and by the updates, so the expected amount and the altered rows are the
    // same ones.
    const QString ivaTrasladado = QStringLiteral(" WHERE SERIE = ? AND FOLIO = ? AND IMPUESTO = 'IVA' AND RETENCIONOTRASLADO = 'Traslado'");
    const Decimal iva = Decimal::fromVariant(
        db().scalar(QStringLiteral("SELECT SUM(IMPORTE) FROM IMPUESTOS") + ivaTrasladado, {nota.serie, nota.folio}));
    // With a zero sum the cases could not tell a row that was read from one that was missed.
    ASSERT_FALSE(iva.isZero());
    const struct {
        const char* nombre;
        const char* diseno;
        // Statement run before printing; empty for a document printed as it is stored.
        QString cambio;
        bool visible;
        QString texto;
    } casos[] = {
        {"as stored", "ArNotas33Fixed", {}, true, QStringLiteral("$") + iva.toString(2)},
        {"under its SAT key", "ArNotas33Fixed", QStringLiteral("UPDATE IMPUESTOS SET IMPUESTO = '002'") + ivaTrasladado, true,
         QStringLiteral("$") + iva.toString(2)},
        {"empty factor type", "ArNotas33Fixed", QStringLiteral("UPDATE IMPUESTOS SET TIPOFACTOR = ''") + ivaTrasladado, true,
         QStringLiteral("$") + iva.toString(2)},
        {"no invoice row", "ArFactura33QUVR781115KJ2", {}, true, iva.normalized().toString()},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        db::Transaction tx(db());
        ASSERT_TRUE(tx.ok());
        if (!caso.cambio.isEmpty())
            ASSERT_TRUE(exec(caso.cambio, {nota.serie, nota.folio}));
        // The note's driver also accepts the invoice's copy, because imprimir hands out the wanted
        // layout for the note's name as well. That is how a document without an invoice row gets
        // under this footer.
        auto l = imprimir("NOTASCRED", nota, QLatin1String(caso.diseno), 0);
        ASSERT_TRUE(l && l->pages);
        EXPECT_EQ(l->at(QStringLiteral("lblTituloIvaTras")).visible, caso.visible);
        EXPECT_EQ(l->at(QStringLiteral("txtIvaTras")).visible, caso.visible);
        if (caso.visible)
            EXPECT_EQ(l->at(QStringLiteral("txtIvaTras")).text, caso.texto);
        // On the invoice's copy the exempt amount is the plain 0 too, without sign or decimals.
        if (QLatin1String(caso.diseno) != QLatin1String("ArNotas33Fixed"))
            EXPECT_EQ(l->at(QStringLiteral("txtIvaExento")).text, QStringLiteral("0"));
        tx.rollback();
    }
}

// The customer's own block copies: each related CFDI with the serie and folio
// this company gave it (none for one it did not issue, never the row
// before's), and each line's taxes only on the lines that have them.
TEST_F(Variantes46, BloquesDelClienteSinDatosDeOtraFila)
{
    const Doc33 d = doc("factura");
    const Doc33 usd = doc("usd");
    // A UUID that matches no stored document, standing for a CFDI of another issuer.
    const QString ajeno = QStringLiteral("9D1C3B2A-1111-4222-8333-444455556666");
    db::Transaction tx(db());
    ASSERT_TRUE(tx.ok());
    QString e;
    // The company's own CFDI is stored first and the foreign one second, so that data left over
    // from the first row would show on the second.
    ASSERT_TRUE(s_m->fila("COMP_RELACIONADOS", d, {{"TIPORELACION", QStringLiteral("04")}, {"UUID", uuidDe(usd)}}, &e)) << e.toStdString();
    ASSERT_TRUE(s_m->fila("COMP_RELACIONADOS", d, {{"TIPORELACION", QStringLiteral("04")}, {"UUID", ajeno}}, &e)) << e.toStdString();
    // The second line kept no tax rows.
    const qint64 lineas = db().scalar(QStringLiteral("SELECT COUNT(*) FROM DETFAC WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}).toLongLong();
    // The count of blocks below depends on there being exactly three lines.
    ASSERT_EQ(lineas, 3);
    const QVariant segunda = db().scalar(QStringLiteral("SELECT CONTROL FROM DETFAC WHERE SERIE = ? AND FOLIO = ? AND PARTIDA = 2"),
                                         {d.serie, d.folio});
    // CONTROL ties the tax rows to their line, so only the second line loses its taxes.
    ASSERT_TRUE(exec(QStringLiteral("DELETE FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ? AND CONTROL = ?"), {d.serie, d.folio, segunda}));

    // Both switches have to be set before the layout runs, hence here. The cast is to a reference
    // and throws if the layout made is not an ArFactura40.
    auto l = imprimir("FACTURAS", d, QStringLiteral("ArFactura33QUVR781115KJ2"), 0, [](printing::ReporteDocumento& r) {
        r.DRelacionados = 1;
        dynamic_cast<printing::ArFactura40&>(r).ReporteDetallado = 1;
    });
    ASSERT_TRUE(l && l->pages);
    // Asserted first, since the name is read through the pointer.
    ASSERT_TRUE(l->at(QStringLiteral("SubRelacionados")).subreport);
    EXPECT_EQ(l->at(QStringLiteral("SubRelacionados")).subreport->name, QStringLiteral("ArDocRelacionadosQUVR781115KJ2"));

    QString texto;
    for (int p = 0; p < l->pages->pageCount(); ++p)
        texto += l->pages->pageText(p) + u'\n';
    // Three lines less the one without tax rows.
    EXPECT_EQ(texto.count(QStringLiteral("Impuestos por Partida")), 2) << texto.toStdString();
    const QStringList renglones = texto.split(u'\n');
    // First printed row with this UUID, or an empty string if it was not printed.
    auto renglon = [&](const QString& uuid) {
        for (const QString& r : renglones)
            if (r.contains(uuid))
                return r;
        return QString();
    };
    // What stands before the fiscal folio on its row: the serie and folio,
    // then the relation type; a CFDI of another issuer has the type alone.
    auto antes = [&](const QString& uuid) { return renglon(uuid).section(uuid, 0, 0).simplified().split(u' '); };
    EXPECT_EQ(antes(uuidDe(usd)).mid(0, 2), (QStringList{usd.serie, QString::number(usd.folio)}))
        << renglon(uuidDe(usd)).toStdString();
    // Has to be checked apart: splitting an empty row still gives one empty word, so the next line
    // would pass for a CFDI that was not printed at all.
    EXPECT_FALSE(renglon(ajeno).isEmpty());
    EXPECT_EQ(antes(ajeno).size(), 1) << renglon(ajeno).toStdString();
    tx.rollback();
}

// The paid documents of a receipt on the customer's copy of their block:
// each amount grouped, with at least two decimals and the sign of its own
// currency (the code EUR counts as euros).
TEST_F(Variantes46, DocumentosPagadosConElSignoDeSuMoneda)
{
    const Doc33 p = doc("pago");
    ASSERT_GT(p.folio, 0);
    db::Transaction tx(db());
    ASSERT_TRUE(tx.ok());
    // One paid invoice in euros, the other in dollars.
    db::Query q = db().query(QStringLiteral("SELECT DISTINCT IDDOCUMENTO FROM PAGOS_DETDR WHERE SERIE = ? AND FOLIO = ? ORDER BY IDDOCUMENTO"),
                             {p.serie, p.folio});
    QVariantList pagados;
    while (q.next())
        pagados << q.value(0);
    // Exactly two, because both are indexed below and each gets its own currency.
    ASSERT_EQ(pagados.size(), 2);
    // 1234.5 tries the grouping and the second decimal, 0.5 the digit before the point. The dollar
    // amount in the other row differs, so the two cannot be mistaken for each other.
    ASSERT_TRUE(exec(QStringLiteral("UPDATE PAGOS_DETDR SET MONEDADR = 'EUR', IMPSALDOANT = 1234.5, IMPPAGADO = 0.5 "
                                    "WHERE SERIE = ? AND FOLIO = ? AND IDDOCUMENTO = ?"),
                     {p.serie, p.folio, pagados[0]}));
    ASSERT_TRUE(exec(QStringLiteral("UPDATE PAGOS_DETDR SET MONEDADR = 'USD', IMPSALDOANT = 2345.25 WHERE SERIE = ? AND FOLIO = ? AND IDDOCUMENTO = ?"),
                     {p.serie, p.folio, pagados[1]}));

    // The block is loaded by itself, without the receipt around it. It needs its handlers attached
    // and its rows set before it is laid out.
    report::Report r;
    QString e;
    ASSERT_TRUE(report::LayoutLoader().load(QStringLiteral("ArDocRelPagosQUVR781115KJ2"), r, &e)) << e.toStdString();
    printing::EnganchaDocRelPagosQUVR781115KJ2(r);
    db::Query filas = db().query(QStringLiteral("SELECT * FROM PAGOS_DETDR WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA"), {p.serie, p.folio});
    r.data = std::make_shared<report::MemoryRowSource>(report::MemoryRowSource::fromSqlQuery(filas.raw()));
    ASSERT_TRUE(report::layout(r).ok);
    const QString texto = r.pages->pageText(0);
    for (const char* t : {"€1,234.50", "€0.50", "$2,345.25"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
    // The euro sign of one row must not stay on for the dollar row.
    EXPECT_FALSE(texto.contains(QStringLiteral("€2,345.25")));
    tx.rollback();
}

// A receipt's complement blocks print only when it has their rows; a
// receipt stored without lines prints no line band; the 1.0 tax codes print
// with their names.
TEST_F(Variantes46, RetencionMuestraSoloLoQueTiene)
{
    const qint32 folio = retencion(false);
    ASSERT_GT(folio, 0);
    const QString serie = QStringLiteral("R");
    // Prints the receipt from what the database holds at that moment, so each block below can
    // alter rows first and then call it.
    auto imprimirRet = [&]() {
        printing::ArgumentosRetencion a;
        a.serie = serie;
        a.folio = folio;
        std::shared_ptr<printing::ReporteDocumento> hecho;
        printing::ServiciosImpresion s;
        // Just keeps the layout here; it runs after the driver has returned, so it must not depend
        // on anything that ended with that call.
        s.mostrar = [&hecho](const std::shared_ptr<printing::ReporteDocumento>& l) { hecho = l; };
        const printing::ResultadoImpresion r = printing::ImprimirRetencionesV2(db(), a, s);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_TRUE(hecho);
        if (hecho)
            EXPECT_TRUE(hecho->ejecutar().ok);
        return hecho;
    };
    {
        db::Transaction tx(db());
        ASSERT_TRUE(tx.ok());
        // As a 1.0 receipt stored its codes.
        ASSERT_TRUE(exec(QStringLiteral("UPDATE DETRETENCIONES SET IMPUESTO = '01' WHERE SERIE = ? AND FOLIO = ? AND MONTORET = 1234.5"),
                         {serie, folio}));
        auto l = imprimirRet();
        ASSERT_TRUE(l && l->pages);
        EXPECT_FALSE(l->descargado()) << "without opcion 1 the layout stays open";
        for (const char* b : {"frmDividendos", "frmIntereses", "frmPagosExtranjero"})
            EXPECT_FALSE(l->at(QLatin1String(b)).visible) << b;
        // With the three blocks hidden their section has to shrink to nothing, or a gap would be
        // left on the page.
        EXPECT_EQ(l->sectionAt(QStringLiteral("GroupFooter1")).height, 0);
        const QString texto = l->pages->pageText(0);
        for (const char* t : {"IMPUESTOS RETENIDOS", "01 - ISR", "$1,234.50", "$1,066.67"})
            EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
        for (const char* t : {"DIVIDENDOS O UTILIDADES", "COMPLEMENTO INTERESES", "COMPLEMENTO PAGOS A EXTRANJEROS"})
            EXPECT_FALSE(texto.contains(QString::fromUtf8(t))) << t;
        // The totals row reads caption, amount, caption...: each caption at
        // its own size, no amount against the next caption.
        std::vector<std::pair<double, double>> fila;
        // From left to right as printed, a caption and its amount by turns.
        for (const char* n : {"lblTot0", "txtMontoTotOp", "lblTot1", "txtMontoTotGrav", "lblTot2", "txtmontototexent", "lblTot3",
                              "txtMontoTotRet"}) {
            const auto it = l->pages->findAll(QLatin1String(n));
            ASSERT_EQ(it.size(), 1u) << n;
            // The printed size must be the size the control asks for, so a row that fits through
            // smaller letters does not pass.
            EXPECT_EQ(it[0]->font.size, l->at(QLatin1String(n)).font.size) << n;
            // Measures the bare text with a width so large that it cannot wrap.
            const double ancho = report::measureText(it[0]->text, it[0]->font, 1e9, false).width;
            // The item's box can be wider than its text. Text aligned to the right starts at the
            // right edge less its width, other text at the left edge.
            const double desde = it[0]->alignment & Qt::AlignRight ? it[0]->rect.right() - ancho : it[0]->rect.left();
            fila.emplace_back(desde, desde + ancho);
        }
        // The gap from the end of one text to the start of the next must be at least 100 units. It
        // starts at 1 because each entry is compared with the one before it.
        for (std::size_t i = 1; i < fila.size(); ++i)
            EXPECT_GE(fila[i].first - fila[i - 1].second, 100) << i;
        // Nothing of the header starts on its frame's left rule.
        const auto marco = l->pages->findAll(QStringLiteral("Shape1"));
        ASSERT_EQ(marco.size(), 1u);
        // Goes over the first page's header texts, leaves out blank ones, and wants 45 units
        // between the frame's left rule and the text.
        for (const report::Item& it : l->pages->pages.front().items)
            if (it.kind == report::Item::Kind::Text && it.section == QLatin1String("ReportHeader") && !it.text.trimmed().isEmpty())
                EXPECT_GE(it.rect.left() - marco[0]->rect.left(), 45) << it.name.toStdString();
        tx.rollback();
    }
    {
        db::Transaction tx(db());
        ASSERT_TRUE(tx.ok());
        // Removes the lines and keeps the receipt, whose totals row must still be printed.
        ASSERT_TRUE(exec(QStringLiteral("DELETE FROM DETRETENCIONES WHERE SERIE = ? AND FOLIO = ?"), {serie, folio}));
        auto l = imprimirRet();
        ASSERT_TRUE(l && l->pages);
        EXPECT_FALSE(l->sectionAt(QStringLiteral("GroupHeader1")).visible);
        EXPECT_FALSE(l->sectionAt(QStringLiteral("Detail")).visible);
        const QString texto = l->pages->pageText(0);
        EXPECT_FALSE(texto.contains(QStringLiteral("IMPUESTOS RETENIDOS")));
        EXPECT_FALSE(texto.contains(QStringLiteral("Base Retención:")));
        EXPECT_TRUE(texto.contains(QStringLiteral("MONTO T. RET.")));
        tx.rollback();
    }
    // The three old codes get their names. A code without a name, 04 or 1, and a text that already
    // carries one come back as they were.
    for (const auto& [clave, texto] : {std::pair{"02", "02 - IVA"}, std::pair{"03", "03 - IEPS"}, std::pair{"04", "04"},
                                       std::pair{"1", "1"}, std::pair{"001 - ISR", "001 - ISR"}})
        EXPECT_EQ(printing::TextoImpuestoRetenido(QLatin1String(clave)), QLatin1String(texto));
}

// Previews lay out inside the preview's rolled-back transaction: every table
// keeps its row count, the preview stays open and writes no file.
TEST_F(Variantes46, VistasPreviasDejanLaBaseComoEstaba)
{
    const Doc33 d = doc("factura");
    // Must come before the count: it adds the series and a receipt, which stay. The preview below
    // then finds the series in place and can leave the counts equal.
    ASSERT_TRUE(retencion(false) > 0) << "the withholding series is ready";
    const QMap<QString, qint64> antes = test::FilasPorTabla(db());
    const QString pdf = carpeta() + d.serie + QString::number(d.folio) + QStringLiteral(".PDF");
    // An earlier test writes a PDF under this very name, and it would be taken for the preview's.
    QFile::remove(pdf);

    // The layout is built inside the callback, so its reading falls within the preview's
    // transaction.
    const printing::ResultadoVistaPrevia r = printing::VistaPrevia(db(), [&](QString*) {
        std::shared_ptr<printing::ReporteDocumento> l = printing::CrearDisenoCliente46(db(), QStringLiteral("ArFactura33PreviewQUVR781115KJ2"));
        l->data = printing::ConsultaDocumento33(db(), d.serie, d.folio, QStringLiteral("FACTURAS"), QStringLiteral("DETFAC")).filas;
        l->sSerie = d.serie;
        l->lFolio = d.folio;
        // The value that makes an ordinary print write its file, set to show that the preview does
        // not obey it.
        l->opcion = 1;
        return l;
    });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_TRUE(r.diseno->pages);
    EXPECT_TRUE(r.diseno->pages->pageText(0).contains(QStringLiteral("VISTA PREVIA")));
    EXPECT_FALSE(r.diseno->descargado());
    EXPECT_FALSE(QFile::exists(pdf)) << "a preview writes no file, whatever opcion says";
    // Compared by table, so a row added in one and removed from another cannot cancel out.
    EXPECT_EQ(test::FilasPorTabla(db()), antes);

    // The receipt's preview: saved, sealed and printed inside the capture's
    // preview transaction.
    std::shared_ptr<printing::ReporteDocumento> visto;
    retenciones::GanchosRetencion g;
    // The capture calls this hook with the receipt it has just saved, while its transaction is
    // still open; the driver can read the row only then.
    g.imprimir = [&visto](const QString& serie, qint32 folio, retenciones::ModoRetencion modo) {
        EXPECT_EQ(modo, retenciones::ModoRetencion::VistaPrevia);
        printing::ArgumentosRetencion a;
        a.serie = serie;
        a.folio = folio;
        // Makes the driver take the preview layout, as the name checked below confirms.
        a.vistaPrevia = true;
        a.opcion = 1;
        printing::ServiciosImpresion s;
        s.mostrar = [&visto](const std::shared_ptr<printing::ReporteDocumento>& l) {
            visto = l;
            // The layout runs inside the hook, before the rollback takes the receipt away. The
            // pages it made are then read from memory.
            EXPECT_TRUE(l->ejecutar().ok);
        };
        const printing::ResultadoImpresion r = printing::ImprimirRetencionesV2(db(), a, s);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return QString();
    };
    retencion(true, g, retenciones::ModoRetencion::VistaPrevia);
    // The hook may not have run or may have failed, so both pointers are checked before use.
    ASSERT_TRUE(visto && visto->pages);
    EXPECT_EQ(visto->name, QStringLiteral("ArRetencionesV2Preview"));
    EXPECT_FALSE(visto->descargado());
    EXPECT_TRUE(visto->pages->pageText(0).contains(QStringLiteral("DIVIDENDOS O UTILIDADES DISTRIBUIDOS")));
    // Against the same count as before, so it covers both previews together.
    EXPECT_EQ(test::FilasPorTabla(db()), antes);
}
