// The customers' 3.3 note and payment receipt layouts on stored 3.3
// documents: each loads over its base and prints its document to a PDF file
// (serie and folio, UUID, totals); the note's totals block keeps its worked
// geometry, prints the federal taxes alone and shows the customer's sub-reports; a
// receipt whose first payment has no bank data prints the second's bank
// rows; a preview leaves every table as it was; `opcion` alone decides the
// export.

#include "ImpresoComplementoApoyo.h"
#include "Muestras33.h"
#include "platform/report/Document.h"
#include "platform/report/Export.h"
#include "platform/report/RowSource.h"
#include "platform/report/FieldFormat.h"
#include "platform/report/Fonts.h"
#include "platform/report/LayoutLoader.h"
#include "printing/VistaPrevia.h"
#include "printing/variants/FacturaAnterior33.h"
#include "printing/variants/NotaCorvalo.h"
#include "printing/variants/NotaQUVR.h"
#include "printing/variants/PagoQUVR.h"
#include "shell/common/AmountInWords.h"
#include "support/ConteoTablas.h"
#include "support/SalidaProceso.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <gtest/gtest.h>

using namespace nuv;
using text::Decimal;

namespace {

// Both values stand in the bank columns of the receipt's second payment, put there by
// SetUpTestSuite, and are looked for again in the text of the printed receipt. They are kept as
// text, so the leading zero of the account survives the trip through the column and onto the page.
const QString kCuenta = QStringLiteral("012345678901234567");
const QString kRfcBanco = QStringLiteral("BSM970519DU8");

// Lets a serie and folio be matched in text taken from a PDF, where the extraction may put blanks
// or line breaks between pieces that stand side by side on the page. The string comes in by value,
// so the caller's text keeps its spacing for the checks that follow.
QString sinEspacios(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// One database and one set of sample documents serve the whole suite, built once and shared
// through the static members. A test that changes stored rows therefore opens a transaction first
// and rolls it back after printing, so that the next test finds the documents as SetUpTestSuite
// left them. What a test checks afterwards is the laid-out design in memory, which outlives the
// rollback.
class Variantes : public ::testing::Test {
protected:
    // Nothing is asserted here: the outcome is left in s_m, s_skip and s_error, and SetUp turns it
    // into a pass, a skip or a failure for each test. A null s_m is the sign that the suite has
    // nothing to print.
    static void SetUpTestSuite()
    {
        // release() hands the database over to the raw static pointer, so from here on
        // TearDownTestSuite has to delete it. Without a database the tests are skipped instead of
        // failed, with the reason kept in s_error.
        s_t = test::TestDatabase::create(&s_error).release();
        if (!s_t) {
            s_skip = true;
            return;
        }
        s_m = new test::Muestras33;
        if (!s_m->preparar(s_t->db(), s_t->settings(), &s_error)) {
            // A failed preparation counts as a skip when satDir() is empty. With that directory
            // present the failure is a real one: s_skip stays false and SetUp fails each test with
            // the stored error.
            s_skip = test::satDir().isEmpty();
            delete s_m;
            s_m = nullptr;
            return;
        }
        // The note with an observation; the receipt's second payment with the
        // ordering account's bank data, its first with none.
        db::Db& db = s_m->db();
        const test::Doc33 nota = s_m->docs().value(QStringLiteral("nota"));
        const test::Doc33 pago = s_m->docs().value(QStringLiteral("pago"));
        // The two updates are chained with ||, so the second runs only after the first has
        // succeeded. If either fails, the error text is copied before s_m is deleted, because db
        // was reached through s_m, and s_skip stays false so that the tests fail. PARTIDA = 2
        // leaves the first payment without bank data, which is what makes the receipt show whose
        // bank rows it prints.
        if (!db.exec(QStringLiteral("UPDATE NOTASCRED SET OBSERVACIONES = 'ENTREGA EN ALMACEN' WHERE SERIE = ? AND FOLIO = ?"),
                     {nota.serie, nota.folio}) ||
            !db.exec(QStringLiteral("UPDATE RECEPCION_PAGOS SET RFCEMISORCTAORD = ?, CTAORDENANTE = ? "
                                    "WHERE SERIE = ? AND FOLIO = ? AND PARTIDA = 2"),
                     {kRfcBanco, kCuenta, pago.serie, pago.folio})) {
            s_error = db.lastError();
            delete s_m;
            s_m = nullptr;
        }
    }

    static void TearDownTestSuite()
    {
        // The samples go before the database they were prepared on. Either pointer may be null
        // after a failed set-up, and deleting a null pointer does nothing. Both are cleared so
        // that no dangling pointer stays in the static members.
        delete s_m;
        delete s_t;
        s_m = nullptr;
        s_t = nullptr;
    }

    // Runs before each test and has three outcomes: with the samples ready it returns and the test
    // runs; with s_skip set the test is skipped; otherwise it fails. Both macros return from here,
    // and googletest does not run the body of a test whose SetUp skipped or failed fatally, so the
    // bodies can use db() and doc() without checking s_m.
    void SetUp() override
    {
        if (s_m)
            return;
        if (s_skip)
            GTEST_SKIP() << s_error.toStdString();
        FAIL() << s_error.toStdString();
    }

    // Dereferences s_m without a check, as doc() does, so both may be called only once SetUp has
    // let the test through.
    db::Db& db() { return s_m->db(); }
    test::Doc33 doc(const char* n) { return s_m->docs().value(QLatin1String(n)); }

    // The folder is taken from the place of the executable, not from the working directory, so the
    // output lands in the same spot however the tests are started. The engine's name is part of
    // the path, which keeps the files of runs on different database engines apart. The returned
    // path ends in a slash, and callers append the file name directly to it.
    static QString carpeta(const QString& variante)
    {
        const QString c = QDir(QCoreApplication::applicationDirPath())
                              .absoluteFilePath(QStringLiteral("../../test-output/pdf/variants47n_%1/%2/")
                                                    .arg(test::testEngineName(), variante));
        QDir().mkpath(c);
        return c;
    }

    // What a printout leaves for the checks. `d` is null when no design was handed over; `corrida`
    // is filled only by a direct run and keeps its initial value after a preview; `error` is empty
    // when nothing went wrong. Tests check `d` first, since their later lines dereference it.
    struct Impreso {
        std::shared_ptr<printing::ReporteDocumento> d;
        report::RunResult corrida;
        QString error;
    };

    // The stored document through its print driver on the variant; with
    // `vistaPrevia` inside the rolled-back preview transaction.
    Impreso imprimir(const QString& variante, const QString& tabla, const test::Doc33& g, qint16 opcion, bool vistaPrevia = false,
                     qint16 detallado = 0, const std::function<void(printing::ReporteDocumento&)>& abridor = {})
    {
        // Two routes share the preparation below. A direct printout calls it and runs the layout
        // on the spot; a preview hands it to VistaPrevia, which calls it within its own
        // transaction. The lambdas capture this object and the arguments by reference, which holds
        // because they are all called before this method returns.
        Impreso r;
        // A preview twin shows a document saved and not yet stamped: the
        // stored one loses its stamp for as long as it prints there.
        const bool gemela = variante.contains(QLatin1String("Preview"));
        // Builds the arguments and services, lets ImprimirDocumento40 open the document and
        // returns the design that reached `mostrar`. The result stays null when the driver stops
        // before showing anything, and the caller then finds the reason in `error`.
        auto preparar = [&](QString* error) -> std::shared_ptr<printing::ReporteDocumento> {
            // The stamp is taken off in the database, not in the design, so the layout reads the
            // document as it would read an unstamped one. The change must run inside a transaction
            // that is rolled back: VistaPrevia's for a preview, or the one opened further down for
            // a direct printout. Outside of one, the shared sample would stay without its stamp
            // for the tests that follow.
            if (gemela
                && !db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET UUID = NULL, FECHATIMBRADO = NULL, SELLOSAT = NULL, "
                                             "CERTIFICADOSAT = NULL, TIMBRADO = NULL, IMGCBBPAC = NULL WHERE SERIE = ? AND FOLIO = ?"),
                              {g.serie, g.folio})) {
                *error = db().lastError();
                return nullptr;
            }
            printing::ArgumentosImpresion a;
            a.serie = g.serie;
            a.folio = g.folio;
            a.desglose = 1;
            a.opcion = opcion;
            a.vistaPrevia = vistaPrevia;
            // A preview stays open, so the test can still look at the design and export it by hand
            // afterwards.
            a.permanecerAbierto = vistaPrevia;
            printing::ServiciosImpresion s;
            // The design name the driver asks for is ignored and the variant under test is built
            // in its place. The rest of the driver's work, from loading the rows to setting up the
            // design, runs as it would for its own layout.
            s.crearDiseno = [&](const QString&) { return printing::CrearVarianteNotaPago(db(), variante); };
            s.importeConLetra = &shell::ImporteConLetra;
            s.carpetaPrograma = s_m->empresa().carpetaPrograma();
            std::shared_ptr<printing::ReporteDocumento> hecho;
            // The order matters: the design is kept first, then the detail flag is set, then the
            // test's own changes are made, and the layout runs last. Rows or controls changed
            // after ejecutar() would not be on the pages. By this point the design has its data,
            // which is why an opener can replace d.data with altered rows.
            s.mostrar = [&](const std::shared_ptr<printing::ReporteDocumento>& d) {
                hecho = d;
                // The flag lives in ArFactura40, so a design that does not derive from it is
                // passed over and `detallado` has no effect on it.
                if (auto* f = dynamic_cast<printing::ArFactura40*>(d.get()))
                    f->ReporteDetallado = detallado;
                if (abridor)
                    abridor(*d);
                // Only a direct printout runs here. In a preview the design is returned without
                // being run at this point, and the pages are checked after VistaPrevia has come
                // back.
                if (!vistaPrevia)
                    r.corrida = d->ejecutar();
            };
            const printing::ResultadoImpresion p = printing::ImprimirDocumento40(db(), tabla, a, carpeta(variante), s);
            if (!p.ok && error)
                *error = p.error;
            return hecho;
        };
        if (!vistaPrevia) {
            // A preview twin printed directly has no VistaPrevia around it, so it gets its own
            // transaction for the removal of the stamp. Some tests, such as
            // NoteTotalsBlockGeometry, arrive here with a transaction already open, so this
            // begin() and the rollback after it then nest inside the caller's. A begin() that
            // refused to nest would leave `d` null and fail those tests.
            if (gemela && !db().begin()) {
                r.error = db().lastError();
                return r;
            }
            r.d = preparar(&r.error);
            if (gemela)
                db().rollback();
            // The error of the run replaces `error` only when there was a design to run. Without
            // one, `corrida` was never filled and the message from the preparation has to stay.
            if (r.d && !r.corrida.ok)
                r.error = r.corrida.error;
            return r;
        }
        const printing::ResultadoVistaPrevia v = printing::VistaPrevia(db(), preparar);
        r.d = v.diseno;
        r.error = v.error;
        return r;
    }

    // Defined in the class through `static inline`, so they need no definition elsewhere. They
    // belong to the suite and not to a test object, because googletest creates a new fixture
    // object for each test.
    static inline test::TestDatabase* s_t = nullptr;
    static inline test::Muestras33* s_m = nullptr;
    static inline QString s_error;
    static inline bool s_skip = false;
};

// The text of every page, in order.
QString textoCompleto(const report::Document& pages)
{
    // The pages are joined with nothing between them, so a position found with indexOf grows with
    // the page number. The tests use this to check that one block prints after another even when a
    // page break falls between them.
    QString texto;
    for (int p = 0; p < pages.pageCount(); ++p)
        texto += pages.pageText(p);
    return texto;
}

// Gives the text an amount should have on the page: 1160 is looked for as "1,160.00". The value
// goes through Decimal and its text form, so no binary floating point takes part. The currency
// sign is not included, and a test that needs it puts it in front.
QString importe(const QVariant& v)
{
    return report::formatValue(QVariant(Decimal::fromVariant(v).toString()), QStringLiteral("#,##0.00"));
}

// The rows `veces` times over, with `columna` (when named) holding `valor`.
std::shared_ptr<report::MemoryRowSource> Repetidas(const report::RowSource& datos, int veces, const QString& columna = {},
                                                   const QVariant& valor = {})
{
    // Repeats the set as a whole: rows A and B taken twice come out as A, B, A, B, not A, A, B, B.
    // The cells are copied into a new source, so the result can be assigned to the same d.data it
    // was read from. With a `veces` of 0 the columns remain and there are no rows.
    QStringList columnas;
    for (int c = 0; c < datos.columnCount(); ++c)
        columnas << datos.columnName(c);
    QList<QVariantList> filas;
    for (int vez = 0; vez < veces; ++vez)
        for (int f = 0; f < datos.rowCount(); ++f) {
            QVariantList fila;
            // The column name is compared without regard to case, and a name that matches no
            // column changes nothing. The outer parentheses are needed because << binds more
            // tightly than ?:, so without them the condition would be appended in place of the
            // value.
            for (int c = 0; c < datos.columnCount(); ++c)
                fila << (!columna.isEmpty() && columnas[c].compare(columna, Qt::CaseInsensitive) == 0 ? valor : datos.value(f, c));
            filas << fila;
        }
    return std::make_shared<report::MemoryRowSource>(columnas, filas);
}

// The rows with `columna` holding `valor` in row `fila` (in every row for -1).
std::shared_ptr<report::MemoryRowSource> ConValor(const report::RowSource& datos, int fila, const QString& columna, const QVariant& valor)
{
    // Rows count from 0, so a `fila` of 1 means the second row. An index past the last row or an
    // unknown column gives back an unchanged copy. As the result is itself a row source, calls can
    // be nested to change several columns, as the line band test does.
    QStringList columnas;
    for (int c = 0; c < datos.columnCount(); ++c)
        columnas << datos.columnName(c);
    QList<QVariantList> filas;
    for (int f = 0; f < datos.rowCount(); ++f) {
        QVariantList v;
        for (int c = 0; c < datos.columnCount(); ++c)
            v << ((fila < 0 || fila == f) && columnas[c].compare(columna, Qt::CaseInsensitive) == 0 ? valor : datos.value(f, c));
        filas << v;
    }
    return std::make_shared<report::MemoryRowSource>(columnas, filas);
}

TEST_F(Variantes, EveryVariantPrintsItsStoredDocument)
{
    // The texts below are read back from the written file and not from the layout in memory, so
    // the test needs the external pdftotext tool and is skipped on a machine without it.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    // `con` lists texts that must appear besides the serie, folio and stamp. For the receipt it
    // holds kCuenta, which is stored with the second payment alone, so finding it shows that the
    // bank rows come from that payment and not from the first, which has none.
    const struct {
        const char* variante;
        const char* doc;
        const char* tabla;
        bool vistaPrevia;
        QStringList con;
    } casos[] = {
        {"ArNotas33QUVR781115KJ2", "nota", "NOTASCRED", false,
         {QStringLiteral("NOTA CREDITO"), QStringLiteral("Impuestos por Partida"), QStringLiteral("IVA:"),
          QStringLiteral("ENTREGA EN ALMACEN"), test::Muestras33::kRelacion1}},
        {"ArNotas33PreviewQUVR781115KJ2", "nota", "NOTASCRED", true, {QStringLiteral("VISTA PREVIA"), QStringLiteral("IVA:")}},
        {"ArNotas33Corvalo", "nota", "NOTASCRED", false,
         {QStringLiteral("FACTURADO A"), QStringLiteral("SOLICITADO POR"), QStringLiteral("PÁGINA"), QStringLiteral("TIMBRE FISCAL:"),
          QStringLiteral("FECHA:"), QStringLiteral("CERTIFICADO:"), QStringLiteral("SERIE CERT. SAT:"), QStringLiteral("CERTIFICACION:"),
          test::Muestras33::kRelacion1}},
        {"ArNotas33CorvaloPreview", "nota", "NOTASCRED", true, {QStringLiteral("FACTURADO A"), QStringLiteral("TIMBRE FISCAL:")}},
        {"ArPago33QUVR781115KJ2", "pago", "PAGOS", false,
         {QStringLiteral("RECEPCION DE PAGO"), QStringLiteral("DATOS DE RECEPCION DE PAGO"), QStringLiteral("RFC EMISOR CTA. ORDENANTE:"),
          kCuenta, kRfcBanco, QStringLiteral("$100.00"), QStringLiteral("$116.00"), QStringLiteral("DOCUMENTOS RELACIONADOS"),
          QStringLiteral("SERIE - FOLIO")}},
        {"ArPago33PreviewQUVR781115KJ2", "pago", "PAGOS", true, {QStringLiteral("VISTA PREVIA"), kCuenta, QStringLiteral("$116.00")}},
    };
    for (const auto& caso : casos) {
        const QString variante = QLatin1String(caso.variante);
        SCOPED_TRACE(caso.variante);
        const test::Doc33 g = doc(caso.doc);
        // The file name and the queries below are built from this folio, so the test stops at once
        // if the sample has none.
        ASSERT_GT(g.folio, 0);
        // This has to be the same name the export gives the file: the folder handed to the driver,
        // then serie, folio and ".PDF" with nothing between them. An old file is removed first, so
        // one found later must come from this run.
        const QString pdf = carpeta(variante) + g.serie + QString::number(g.folio) + QStringLiteral(".PDF");
        QFile::remove(pdf);
        const auto antes = test::FilasPorTabla(db());
        // The fourth argument is `opcion` 1 for the previews as well. That makes the later check
        // mean something: a preview leaves no file even when asked with the value that exports a
        // plain printout. The closing 1 asks for the detailed printout, which the line taxes need.
        const Impreso r = imprimir(variante, QLatin1String(caso.tabla), g, 1, caso.vistaPrevia, 1);
        ASSERT_TRUE(r.d) << r.error.toStdString();
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        // The viewer's own tools keep their captions, each at its id's place.
        for (const auto& [id, titulo] : {std::pair{8, "Regla"}, std::pair{17, "Inicio"}, std::pair{20, "Fin"}}) {
            EXPECT_EQ(r.d->toolbar.item(id).id, id);
            EXPECT_EQ(r.d->toolbar.item(id).caption, QLatin1String(titulo));
        }
        if (caso.vistaPrevia) {
            // The row counts come first, while nothing but the preview has touched the database.
            // The check for a missing file must also precede esporto(), since that call writes the
            // very file, which the text checks below then read.
            EXPECT_EQ(test::FilasPorTabla(db()), antes) << "the preview left rows behind or took some away";
            EXPECT_FALSE(r.d->descargado()) << "a preview stays open";
            EXPECT_FALSE(QFile::exists(pdf)) << "a preview never exports by itself";
            ASSERT_TRUE(r.d->esporto().ok);
        } else {
            EXPECT_TRUE(r.d->descargado()) << "opcion 1 writes the file and closes";
        }
        ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();

        // The closing "-" makes pdftotext write to standard output, and UTF-8 is asked for so that
        // captions with accents, such as "PÁGINA", compare equal to the literals above.
        const QString texto = test::salida(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        // The expected UUID is read from the sample's own stamp XML, not from the table, so it is
        // also known for a preview twin, whose stamp columns are emptied while it prints. For such
        // a twin the same UUID must be absent and the legend for unstamped documents present.
        const QString uuid = xml::Document::parse(g.timbre).root().attribute(QStringLiteral("UUID"));
        // The Corvalo layouts print serie "-" folio.
        const QString separador = variante.startsWith(QLatin1String("ArNotas33Corvalo")) ? QStringLiteral("-") : QString();
        EXPECT_TRUE(sinEspacios(texto).contains(g.serie + separador + QString::number(g.folio))) << "serie and folio";
        // A preview twin prints its document before the stamp, and says so.
        const bool gemela = variante.contains(QLatin1String("Preview"));
        EXPECT_EQ(texto.contains(uuid), !gemela) << uuid.toStdString();
        EXPECT_EQ(texto.contains(printing::ReporteDocumento::kLeyendaSinTimbrar), gemela);
        // A table name cannot be bound as a parameter, so it is put into the statement from the
        // fixed list above, while serie and folio are bound. Receipts are left out of the total
        // check: their amounts are covered by the texts in `con`.
        db::Query h = db().query(QStringLiteral("SELECT TOTAL FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(QLatin1String(caso.tabla)),
                                 {g.serie, g.folio});
        ASSERT_TRUE(h.next());
        if (QLatin1String(caso.tabla) != QLatin1String("PAGOS"))
            EXPECT_TRUE(texto.contains(importe(h.value(0)))) << "total " << importe(h.value(0)).toStdString();
        for (const QString& c : caso.con)
            EXPECT_TRUE(texto.contains(c)) << c.toStdString();
        if (variante.startsWith(QLatin1String("ArNotas33Corvalo"))) {
            // The paying account stands beside the seal caption, without a row of its own.
            EXPECT_FALSE(texto.contains(QLatin1String("Num. Cta."))) << texto.toStdString();
            EXPECT_EQ(r.d->at(QStringLiteral("Field41")).top(), r.d->at(QStringLiteral("Label30")).top());
            // The place of issue as the branch's city and state alone.
            db::Query b = db().query(QStringLiteral("SELECT CIUDAD, ESTADO FROM SUCURSALES WHERE CP = ?"),
                                     {r.d->data->value(0, r.d->data->columnIndex(QStringLiteral("LugarExpedicion"))).toString().trimmed()});
            ASSERT_TRUE(b.next());
            EXPECT_EQ(r.d->at(QStringLiteral("txtExpedidoEn")).text,
                      b.text(QStringLiteral("CIUDAD")) + QStringLiteral(", ") + b.text(QStringLiteral("ESTADO")));
        }
        if (variante == QLatin1String("ArNotas33QUVR781115KJ2")) {
            // The line's taxes in the customer's own copy of the sub-report.
            const auto& sub = r.d->at(QStringLiteral("SubImpuestos")).subreport;
            ASSERT_TRUE(sub);
            EXPECT_EQ(sub->name, QStringLiteral("ArImpuestosPartidaQUVR781115KJ2"));
        }
    }
}

// The note's totals block as a note in pesos with one line under IVA 16 %
// lays it out: the withheld block, the description rows and the total close
// up under the IVA line, and the seal block follows the lower edge.
TEST_F(Variantes, NoteTotalsBlockGeometry)
{
    // The tops are in twips and hang together. In the first case the hidden lines sit 210 under
    // the IVA line (735 to 945), the withheld block 270 lower (1215) and the total 50 lower still
    // (1265). From `metodo` on, the distances are the same in the three cases: the seals start 255
    // below it (2284 to 2539), the code is 60 below it (2344) and the frame is 2390 higher than
    // its value (4674).
    const struct {
        const char* variante;
        bool observacion;
        double iva[2], ocultas[2], retenidas, total, metodo;
        double sellos[6];
        double qr, marco, banda;
    } casos[] = {
        {"ArNotas33QUVR781115KJ2", true, {735, 720}, {945, 930}, 1215, 1265, 2284, {2539, 2719, 3184, 3364, 3829, 4009}, 2344, 4674, 4824},
        {"ArNotas33QUVR781115KJ2", false, {735, 720}, {945, 930}, 1215, 1265, 1565, {1820, 2000, 2465, 2645, 3110, 3290}, 1625, 3955, 4105},
        {"ArNotas33PreviewQUVR781115KJ2", true, {630, 615}, {840, 825}, 1110, 1160, 2149, {2404, 2584, 3049, 3229, 3694, 3874}, 2209, 4539, 4644},
    };
    const test::Doc33 g = doc("nota");
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.variante) + (caso.observacion ? " with observation" : " without observation"));
        // A transaction is opened in each case, also when the observation is kept, so that one
        // rollback serves them all. The preview layout is printed directly here as well, since the
        // last argument of imprimir is left at its default.
        ASSERT_TRUE(db().begin());
        if (!caso.observacion)
            ASSERT_TRUE(db().exec(QStringLiteral("UPDATE NOTASCRED SET OBSERVACIONES = '' WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
        const Impreso r = imprimir(QLatin1String(caso.variante), QStringLiteral("NOTASCRED"), g, 0);
        db().rollback();
        ASSERT_TRUE(r.d && r.error.isEmpty()) << r.error.toStdString();
        auto top = [&](const char* n) { return r.d->at(QLatin1String(n)).top(); };
        auto visible = [&](const char* n) { return r.d->at(QLatin1String(n)).visible; };

        EXPECT_TRUE(visible("lblTituloIvaTras"));
        EXPECT_EQ(top("lblTituloIvaTras"), caso.iva[0]);
        EXPECT_EQ(top("txtIvaTras"), caso.iva[1]);
        // Hidden lines are still moved, not just switched off: the five of them end up at one and
        // the same place. A label stands 15 twips below its amount box, as 945 against 930, so the
        // two have separate expected values.
        for (const auto& [lbl, txt] : {std::pair{"lblIvaExento", "txtIvaExento"}, std::pair{"lblTituloIepsTras", "txtIepsTras"},
                                       std::pair{"lblIepsExento", "txtIepsExento"}, std::pair{"lblTituloIsrTras", "txtIsrTras"},
                                       std::pair{"lblIsrExento", "txtIsrExento"}}) {
            EXPECT_FALSE(visible(lbl)) << lbl;
            EXPECT_EQ(top(lbl), caso.ocultas[0]) << lbl;
            EXPECT_EQ(top(txt), caso.ocultas[1]) << txt;
        }
        for (const char* n : {"lblImpuestosRetenidos", "lblTituloIvaRet", "lblTituloIepsRet", "lblTituloIsrRet", "txtDescTraslados",
                              "txtDescRetenciones"}) {
            EXPECT_FALSE(visible(n)) << n;
            EXPECT_EQ(top(n), caso.retenidas) << n;
        }
        EXPECT_EQ(top("Field28"), caso.total);
        EXPECT_EQ(top("Label20"), caso.total);
        // The height is what makes the lower blocks slide. With the observation the box is 699
        // high and `metodo` lies at 2284; without it the box is 0 and `metodo` moves up to 1565.
        // The difference of 719 is the box plus 20 twips of spacing, and the seals, the code, the
        // frame and the band move by the same amount.
        EXPECT_EQ(r.d->at(QStringLiteral("Field33")).height(), caso.observacion ? 699 : 0);
        EXPECT_EQ(top("Label78"), caso.metodo);
        EXPECT_EQ(top("Field54"), caso.metodo);
        // Three pairs of caption and text, from top to bottom. In each case a text lies 180 under
        // its caption and the next caption 465 under that text, as in 2539, 2719, 3184.
        const char* const pila[] = {"Label30", "Field9", "LabelSelloSat", "FieldSelloSat", "Label35", "Field16"};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(top(pila[i]), caso.sellos[i]) << pila[i];
        EXPECT_EQ(top("imgCBB"), caso.qr);
        EXPECT_EQ(r.d->at(QStringLiteral("Shape6")).height(), caso.marco);
        EXPECT_EQ(r.d->sectionAt(QStringLiteral("ReportFooter")).height, caso.banda);
    }
}

// The QUVR781115KJ2 note has its seven bands, the totals in the report
// footer, and the footer's values under their design names.
TEST_F(Variantes, QuvrNoteBandsAndFooterNames)
{
    const test::Doc33 g = doc("nota");
    for (const bool vista : {false, true}) {
        SCOPED_TRACE(vista ? "preview" : "plain");
        const Impreso r = imprimir(vista ? QStringLiteral("ArNotas33PreviewQUVR781115KJ2") : QStringLiteral("ArNotas33QUVR781115KJ2"),
                                   QStringLiteral("NOTASCRED"), g, 0, vista);
        ASSERT_TRUE(r.d && r.d->pages) << r.error.toStdString();
        QStringList bandas;
        for (const report::Section& s : r.d->sections)
            bandas << s.name;
        EXPECT_EQ(bandas, (QStringList{QStringLiteral("ReportHeader"), QStringLiteral("PageHeader"), QStringLiteral("GroupHeader1"),
                                       QStringLiteral("Detail"), QStringLiteral("GroupFooter1"), QStringLiteral("PageFooter"),
                                       QStringLiteral("ReportFooter")}));
        // The expected values are read from the rows the design was run on, so the check follows
        // whatever the sample holds. The footer prints after the lines, which is why the controls
        // are looked for on the last page.
        const report::RowSource& filas = *r.d->data;
        auto columna = [&](const char* c) { return filas.value(0, filas.columnIndex(QLatin1String(c))).toString(); };
        const std::pair<const char*, const char*> valores[] = {
            {"Field37", "TipodeComprobante"}, {"Field36", "MONEDA"}, {"txtMetodoPago", "FormaPago"}, {"Field54", "MetodoPago"}, {"Field55", "NumCtaPag"}};
        const int ultima = r.d->pages->pageCount() - 1;
        for (const auto& [control, col] : valores) {
            const report::Item* i = r.d->pages->find(QLatin1String(control), ultima);
            ASSERT_TRUE(i) << control;
            EXPECT_EQ(i->text, columna(col)) << control;
        }
        // The caption carries a different control name in each twin, so code that addresses it by
        // name has to know which layout it works on.
        EXPECT_EQ(r.d->at(vista ? QStringLiteral("Label99") : QStringLiteral("Label97")).text, QStringLiteral("Num. Cta."));
        EXPECT_EQ(r.d->at(QStringLiteral("Label70")).text, QStringLiteral("IEPS:"));
        EXPECT_EQ(r.d->at(QStringLiteral("Field29")).field, QStringLiteral("RETISR"));
        EXPECT_EQ(r.d->at(QStringLiteral("Field30")).field, QStringLiteral("RETENCION1"));
        // control() returns null for a name the layout lacks, and that is what is tested here:
        // these two controls exist in the plain layout and not in the preview.
        EXPECT_EQ(r.d->control(QStringLiteral("PageBreak1")) != nullptr, !vista);
        EXPECT_EQ(r.d->control(QStringLiteral("Field19")) != nullptr, !vista);
        for (const char* n : {"Label19", "txtIva", "Label5", "Field17", "Label67", "Label81", "Label82", "txtTotalImpuestosTrasladados",
                              "txtTotalImpuestosRetenidos"})
            EXPECT_FALSE(r.d->at(QLatin1String(n)).visible) << n;
        // The file goes to a folder with a suffix of its own. In the folder named after the
        // variant alone, other tests check whether the export has written a file.
        const QString pdf = carpeta(vista ? QStringLiteral("ArNotas33PreviewQUVR781115KJ2_bandas") : QStringLiteral("ArNotas33QUVR781115KJ2_bandas")) +
                            g.serie + QString::number(g.folio) + QStringLiteral(".PDF");
        ASSERT_TRUE(report::exportPdf(*r.d->pages, pdf).ok);
        test::SinEncimados(pdf);
    }
}

// Each tax line of the note's summary prints whenever the note has a row of
// its kind, a zero amount included, and the hidden ones collapse.
TEST_F(Variantes, NoteTaxLinesByTheRowsOfTheNote)
{
    const test::Doc33 g = doc("nota");
    struct Fila {
        const char* clase;
        const char* impuesto;
        const char* factor;
        const char* importe;
    };
    // `vistas` names the amount boxes that must show, and a box left out of it must be hidden. The
    // total's top follows from the lines shown: 1055 with none, 210 more for IVA (1265), 150 more
    // for exempt IVA alone (1205), 225 more for IEPS (1280). The withheld block adds 270 to the
    // IVA case, which gives 1535. The two IEPS rows share one line, so 8 and 2.5 print as $10.50.
    const struct {
        const char* nombre;
        QList<Fila> filas;
        QMap<QString, QString> vistas; // shown amount boxes and their texts
        double total;
    } casos[] = {
        {"no tax row", {}, {}, 1055},
        {"IVA at 0 %", {{"Traslado", "IVA", "Tasa", "0"}}, {{"txtIvaTras", "$0.00"}}, 1265},
        {"IVA exempt only", {{"Traslado", "IVA", "Exento", "0"}}, {{"txtIvaExento", "$0.00"}}, 1205},
        {"withheld ISR at 0", {{"Traslado", "IVA", "Tasa", "16"}, {"Retencion", "ISR", "Tasa", "0"}},
         {{"txtIvaTras", "$16.00"}, {"txtIsrRet", "$0.00"}}, 1535},
        {"IEPS by rate and by quota", {{"Traslado", "IEPS", "Tasa", "8"}, {"Traslado", "IEPS", "Cuota", "2.5"}},
         {{"txtIepsTras", "$10.50"}}, 1280},
        {"IVA with an empty factor", {{"Traslado", "IVA", "", "16"}}, {{"txtIvaTras", "$16.00"}}, 1265},
    };
    const char* const importes[] = {"txtIvaTras", "txtIvaExento", "txtIepsTras", "txtIepsExento", "txtIsrTras",
                                    "txtIsrExento", "txtIvaRet",  "txtIepsRet",  "txtIsrRet"};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        ASSERT_TRUE(db().begin());
        ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
        int partida = 0;
        QString e;
        // Base and rate are the same in each row and only the amount varies. Base times rate would
        // give 100 x 0.16 = 16, yet the row with amount 0 must print $0.00, so the summary adds up
        // the stored amounts and does not work them out again. The rows are numbered from 1 in the
        // order of the case.
        for (const Fila& f : caso.filas)
            ASSERT_TRUE(s_m->fila("IMPUESTOS", g,
                                  {{"CONTROL", 1}, {"PARTIDA", ++partida}, {"RETENCIONOTRASLADO", f.clase}, {"BASE", "100"},
                                   {"IMPUESTO", f.impuesto}, {"TIPOFACTOR", f.factor}, {"TASAOCUOTA", "0.160000"}, {"IMPORTE", f.importe}},
                                  &e))
                << e.toStdString();
        const Impreso r = imprimir(QStringLiteral("ArNotas33QUVR781115KJ2"), QStringLiteral("NOTASCRED"), g, 0);
        db().rollback();
        ASSERT_TRUE(r.d && r.error.isEmpty()) << r.error.toStdString();
        for (const char* n : importes) {
            const report::Control& c = r.d->at(QLatin1String(n));
            EXPECT_EQ(c.visible, caso.vistas.contains(QLatin1String(n))) << n;
            if (c.visible)
                EXPECT_EQ(c.text, caso.vistas.value(QLatin1String(n))) << n;
        }
        // The heading of the withheld block depends on there being a withheld row, whatever its
        // amount. The heading of the transferred taxes shows in each case, even for the note
        // without a single tax row.
        const bool retenidos = std::any_of(caso.filas.begin(), caso.filas.end(),
                                           [](const Fila& f) { return QLatin1String(f.clase) == QLatin1String("Retencion"); });
        EXPECT_EQ(r.d->at(QStringLiteral("lblImpuestosRetenidos")).visible, retenidos);
        EXPECT_TRUE(r.d->at(QStringLiteral("lblImpuestosTrasladados")).visible);
        EXPECT_EQ(r.d->at(QStringLiteral("Field28")).top(), caso.total);
    }
}

// The summary holds the note's federal taxes alone: a note with local taxes
// keeps its total under the withheld block and prints no local-tax row.
TEST_F(Variantes, NoteLocalTaxesHaveNoSummaryLine)
{
    const test::Doc33 g = doc("nota");
    // One local tax of each kind, so both halves of the block are tried. `traslado` decides which
    // group of columns carries the amount, while the other group gets zeros and an empty
    // description.
    const struct {
        const char* desc;
        bool traslado;
        const char* tasa;
        const char* importe;
    } locales[] = {{"Hospedaje estatal", true, "3", "4.50"}, {"Obra publica", false, "0.5", "0.75"}};
    ASSERT_TRUE(db().begin());
    QString e;
    for (const auto& l : locales) {
        // Held as a QVariant so that both branches of the conditional expressions below have the
        // same type. A bare 0 beside a QVariant built from text would leave the conversion to the
        // compiler.
        const QVariant cero(0);
        ASSERT_TRUE(s_m->fila("IMPLOCALES", g,
                              {{"VERSION", "1.0"},
                               {"TOTALTRASLADADOS", l.traslado ? QVariant(l.importe) : cero},
                               {"IMPORTETRASLADADOS", l.traslado ? QVariant(l.importe) : cero},
                               {"TASATRASLADADOS", l.traslado ? QVariant(l.tasa) : cero},
                               {"DESCTRASLADADOS", l.traslado ? l.desc : ""},
                               {"TOTALRETENCIONES", l.traslado ? cero : QVariant(l.importe)},
                               {"IMPORTERETENCIONES", l.traslado ? cero : QVariant(l.importe)},
                               {"TASARETENCIONES", l.traslado ? cero : QVariant(l.tasa)},
                               {"DESCRETENCIONES", l.traslado ? "" : l.desc}},
                              &e))
            << e.toStdString();
    }
    const Impreso r = imprimir(QStringLiteral("ArNotas33QUVR781115KJ2"), QStringLiteral("NOTASCRED"), g, 1);
    db().rollback();
    ASSERT_TRUE(r.d && r.error.isEmpty()) << r.error.toStdString();

    for (const char* n : {"txtDescTraslados", "txtTasaTraslado", "txtTotalTraslados", "txtDescRetenciones", "txtTasaRetenciones",
                          "txtRetenciones"})
        EXPECT_FALSE(r.d->at(QLatin1String(n)).visible) << n;
    // This is the same position the note has with its IVA line and no local tax, so the two added
    // rows have not pushed anything down. Control visibility and page text are both checked,
    // because a description could also reach the page through another control.
    EXPECT_EQ(r.d->at(QStringLiteral("Field28")).top(), 1265);
    const QString texto = textoCompleto(*r.d->pages);
    for (const auto& l : locales)
        EXPECT_FALSE(texto.contains(QLatin1String(l.desc))) << l.desc;
}

// A note table other than 1, 2 or 3 has no currency to read: the printout
// fails instead of laying the footer out as a credit note's.
TEST_F(Variantes, NoteTableOutsideTheThreeFails)
{
    const test::Doc33 g = doc("nota");
    for (const char* variante : {"ArNotas33QUVR781115KJ2", "ArNotas33PreviewQUVR781115KJ2"}) {
        SCOPED_TRACE(variante);
        // 0 and 4 are the nearest values on either side of the accepted range. The opener sets
        // Tabla just before the layout runs, after the driver has done its own set-up, so the
        // driver cannot overwrite it. Casting to a reference throws if the layout does not derive
        // from ArNotas40, so a wrong class cannot pass unnoticed. The preview layout is run
        // directly too, since `corrida` is filled only that way.
        for (qint16 tabla : {qint16(0), qint16(4)}) {
            const Impreso r = imprimir(QLatin1String(variante), QStringLiteral("NOTASCRED"), g, 0, false, 0,
                                       [tabla](printing::ReporteDocumento& d) { dynamic_cast<printing::ArNotas40&>(d).Tabla = tabla; });
            ASSERT_TRUE(r.d);
            EXPECT_FALSE(r.corrida.ok) << tabla;
        }
        // The same printout with an accepted table has to work. This shows that the failures above
        // come from the value of Tabla and not from the layout or the sample.
        const Impreso bien = imprimir(QLatin1String(variante), QStringLiteral("NOTASCRED"), g, 0, false, 0,
                                      [](printing::ReporteDocumento& d) { dynamic_cast<printing::ArNotas40&>(d).Tabla = 1; });
        EXPECT_TRUE(bien.corrida.ok) << bien.error.toStdString();
    }
}

// The Corvalo totals box prints the note's stored totals under its own
// captions, with no tax summary; the euro sign only for "E", "Euro" and
// "EUROS" (never the SAT's code EUR); the note's local taxes take the
// transferred-tax row, one under the other, and nothing moves the total:
// the rows above it push it down on the page.
TEST_F(Variantes, CorvaloTotalsAreTheStoredOnes)
{
    const test::Doc33 g = doc("nota");
    // The currency text is compared after trimming but with its case kept: " Euro " gives the euro
    // sign and "euro" the dollar sign. `locales` says how many of the two local taxes below are
    // stored for the case.
    const struct {
        const char* variante;
        const char* moneda;
        bool euro;
        int locales;
    } casos[] = {
        {"ArNotas33Corvalo", " Euro ", true, 0},  {"ArNotas33Corvalo", "euro", false, 0},
        {"ArNotas33Corvalo", "MXN", false, 1},    {"ArNotas33CorvaloPreview", "EUROS", true, 2},
        {"ArNotas33Corvalo", "EUR", false, 0},    {"ArNotas33Corvalo", "E", true, 0},
    };
    const std::pair<const char*, const char*> locales[] = {{"Hospedaje estatal", "4.50"}, {"Hospedaje municipal", "2.00"}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.variante) + " in '" + caso.moneda + "'");
        ASSERT_TRUE(db().begin());
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE NOTASCRED SET MONEDA = ? WHERE SERIE = ? AND FOLIO = ?"),
                              {QLatin1String(caso.moneda), g.serie, g.folio}));
        QString e;
        for (int i = 0; i < caso.locales; ++i)
            ASSERT_TRUE(s_m->fila("IMPLOCALES", g,
                                  {{"VERSION", "1.0"}, {"TOTALTRASLADADOS", locales[i].second}, {"IMPORTETRASLADADOS", locales[i].second},
                                   {"TASATRASLADADOS", "3"}, {"DESCTRASLADADOS", locales[i].first}, {"TOTALRETENCIONES", 0},
                                   {"IMPORTERETENCIONES", 0}, {"TASARETENCIONES", 0}, {"DESCRETENCIONES", ""}},
                                  &e))
                << e.toStdString();
        // The expected amounts are read inside the transaction that changed the currency. The
        // columns are used by position further down, so the order of this SELECT has to match the
        // indexes in the list of captions.
        db::Query h = db().query(QStringLiteral("SELECT SUBTOTAL, TOTALIMPUESTOSTRASLADADOS, TOTALIMPUESTOSRETENIDOS, TOTAL FROM NOTASCRED "
                                                "WHERE SERIE = ? AND FOLIO = ?"),
                                 {g.serie, g.folio});
        ASSERT_TRUE(h.next());
        const Impreso r = imprimir(QLatin1String(caso.variante), QStringLiteral("NOTASCRED"), g, 0);
        db().rollback();
        ASSERT_TRUE(r.d && r.error.isEmpty()) << r.error.toStdString();
        const QString texto = textoCompleto(*r.d->pages);
        const QString signo = caso.euro ? QStringLiteral("€") : QStringLiteral("$");
        for (const auto& [titulo, columna] : {std::pair{"SUBTOTAL:", 0}, std::pair{"TOTAL IMPUESTOS TRASLADADOS:", 1},
                                              std::pair{"TOTAL IMPUESTOS RETENIDOS", 2}, std::pair{"TOTAL:", 3}}) {
            EXPECT_TRUE(texto.contains(QLatin1String(titulo))) << titulo;
            EXPECT_TRUE(texto.contains(signo + importe(h.value(columna)))) << titulo << " " << (signo + importe(h.value(columna))).toStdString();
        }
        // These are used as patterns. The line feed in the first one tells the heading of a tax
        // summary, which stands alone on its line, from the caption "TOTAL IMPUESTOS
        // TRASLADADOS:", which has to be there and goes on with a colon.
        for (const char* resumen : {"IMPUESTOS TRASLADADOS\n", "IVA EXENTO", "IEPS:", "ISR:"})
            EXPECT_FALSE(texto.contains(QRegularExpression(QLatin1String(resumen)))) << resumen;
        // Both local taxes are checked in each case: the first `locales` of them must print and
        // the others must be absent. Their amounts carry the dollar sign even when the totals show
        // the euro sign, as the case with "EUROS" and two local taxes demands.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(texto.contains(QLatin1String(locales[i].first)), i < caso.locales) << locales[i].first;
            EXPECT_EQ(texto.contains(QStringLiteral("$") + QLatin1String(locales[i].second)), i < caso.locales) << locales[i].second;
        }
        // The control keeps its design position of 1605 in each case, and it is the printed item
        // that moves. That is why the comparison below uses the rectangles on the page: the total
        // must start at or below the lower edge of the local-tax row.
        EXPECT_EQ(r.d->at(QStringLiteral("Field28")).top(), 1605);
        const report::Document& hojas = *r.d->pages;
        const report::Item* total = hojas.find(QStringLiteral("Field28"), hojas.pageCount() - 1);
        const report::Item* fila = hojas.find(QStringLiteral("txtDescTraslados"), hojas.pageCount() - 1);
        ASSERT_TRUE(total);
        EXPECT_EQ(fila != nullptr, caso.locales > 0);
        if (fila)
            EXPECT_GE(total->rect.top(), fila->rect.bottom());
        const QString pdf = carpeta(QLatin1String(caso.variante) + QStringLiteral("_totales")) + QString::number(caso.locales) +
                            QLatin1String(caso.moneda).trimmed() + g.serie + QString::number(g.folio) + QStringLiteral(".PDF");
        ASSERT_TRUE(report::exportPdf(hojas, pdf).ok);
        test::SinEncimados(pdf);
    }
}

// The receipt's lower blocks under the certification chain: the addenda
// line, then the pagaré, debtor and signature boxes as far as the opener
// leaves them. Without a pagaré nothing of it prints, neither the debtor's
// box nor the signature that obliges him.
TEST_F(Variantes, ReceiptOptionalBlocksPrintOnlyWhenShown)
{
    const test::Doc33 g = doc("pago");
    const QStringList bloque = {QStringLiteral("BUENO POR"), QStringLiteral("DEBO (EMOS) Y PAGARE (MOS) INCONDICIONALMENTE A LA ORDEN DE"),
                                QStringLiteral("DOMICILIO:"), QStringLiteral("ACEPTO (AMOS)"), QStringLiteral("F I R M A"),
                                QStringLiteral("$ 1,160.00"), QStringLiteral("FIRMA DE LAS PERSONA FISICA")};
    for (const bool mostrar : {false, true}) {
        SCOPED_TRACE(mostrar ? "shown by the opener" : "hidden by the opener");
        const Impreso r = imprimir(QStringLiteral("ArPago33QUVR781115KJ2"), QStringLiteral("PAGOS"), g, 0, false, 0,
                                   [&](printing::ReporteDocumento& d) {
                                       // The addenda is given in both runs, because its place is
                                       // the reference for the checks: it prints after the
                                       // certification chain, and the optional blocks print after
                                       // it.
                                       test::ColumnaEnCadaFila(d, QStringLiteral("ADDENDA"), QStringLiteral("ADDENDA DEL RECIBO"));
                                       // Returning here leaves the blocks as the layout has them.
                                       // The second run then shows that the opener alone decides
                                       // about them.
                                       if (!mostrar)
                                           return;
                                       // The pagaré, debtor and signature blocks: the footer's controls
                                       // between the addenda line and the warranty text.
                                       const double desde = d.at(QStringLiteral("Field19")).top();
                                       const double hasta = d.at(QStringLiteral("LBLGARANTIA")).top();
                                       for (report::Control& c : d.sectionAt(QStringLiteral("ReportFooter")).controls)
                                           if (c.top() >= desde && c.top() < hasta && c.name != QLatin1String("Field19") &&
                                               c.name != QLatin1String("txtAddendaVacio"))
                                               c.visible = c.name != QLatin1String("Label55");
                                       d.at(QStringLiteral("IMPPAGARE")).text = QStringLiteral("$ 1,160.00");
                                       d.at(QStringLiteral("Label46")).text = QStringLiteral("EMPRESA DE PRUEBA SA DE CV");
                                       d.at(QStringLiteral("Label54")).text = QStringLiteral("CLIENTE DE PRUEBA");
                                   });
        ASSERT_TRUE(r.d && r.error.isEmpty()) << r.error.toStdString();
        // One report footer holds the stamp box and the blocks under it; it
        // ends at its lowest visible control, never at its stored 11010.
        EXPECT_FALSE(r.d->section(QStringLiteral("GroupFooter2")));
        EXPECT_FALSE(r.d->section(QStringLiteral("GroupFooter4")));
        const report::Section& pie = r.d->sectionAt(QStringLiteral("ReportFooter"));
        // Repeats the footer's own rule by hand: the height is the lowest bottom edge among the
        // visible controls and no less than 2620. Hidden controls do not count, so a hidden box
        // further down adds no empty space.
        double fondo = 2620;
        for (const report::Control& c : pie.controls)
            if (c.visible)
                fondo = std::max(fondo, c.top() + c.height());
        EXPECT_EQ(pie.height, fondo);
        // The debtor's box and signature go with the pagaré; shown, the
        // signature caption is the footer's lowest control.
        const report::Control& caja = r.d->at(QStringLiteral("Shape5"));
        const report::Control& firma = r.d->at(QStringLiteral("Label45"));
        EXPECT_EQ(caja.visible, mostrar);
        EXPECT_EQ(firma.visible, mostrar);
        if (mostrar)
            EXPECT_EQ(pie.height, firma.top() + firma.height());
        const QString texto = textoCompleto(*r.d->pages);
        const qsizetype cadena = texto.indexOf(QLatin1String("CADENA ORIGINAL DEL COMPLEMENTO DE CERTIFICACION"));
        ASSERT_GE(cadena, 0);
        // Searched in the joined text of the pages, so the order holds across page breaks. A text
        // that is missing gives -1, which the comparison with the position of the chain also
        // catches.
        const qsizetype addenda = texto.indexOf(QLatin1String("ADDENDA DEL RECIBO"));
        EXPECT_GT(addenda, cadena);
        if (!mostrar) // the hidden boxes leave no page behind the addenda
            EXPECT_TRUE(r.d->pages->pageText(r.d->pages->pageCount() - 1).contains(QStringLiteral("ADDENDA DEL RECIBO")));
        for (const QString& c : bloque) {
            EXPECT_EQ(texto.contains(c), mostrar) << c.toStdString();
            if (mostrar)
                EXPECT_GT(texto.indexOf(c), addenda) << c.toStdString();
        }
        const QString pdf = carpeta(QStringLiteral("ArPago33QUVR781115KJ2_pagare")) + (mostrar ? QStringLiteral("visto_") : QString()) + g.serie +
                            QString::number(g.folio) + QStringLiteral(".PDF");
        ASSERT_TRUE(report::exportPdf(*r.d->pages, pdf).ok);
        test::SinEncimados(pdf);
    }
}

// With every block under it hidden, the receipt's footer ends with its
// stamp box, at 3150 twips, in both twins.
TEST_F(Variantes, ReceiptFooterEndsAtTheStampBox)
{
    const test::Doc33 g = doc("pago");
    for (const bool vistaPrevia : {false, true}) {
        SCOPED_TRACE(vistaPrevia ? "preview" : "plain");
        // The opener hides whatever starts at 3150 or lower and leaves the rest alone. The height
        // can then only come from the controls above, and the stamp box, which ends exactly there,
        // sets it. The opener runs for the preview as well, since imprimir calls it before it
        // returns the design to VistaPrevia.
        const Impreso r = imprimir(vistaPrevia ? QStringLiteral("ArPago33PreviewQUVR781115KJ2") : QStringLiteral("ArPago33QUVR781115KJ2"),
                                   QStringLiteral("PAGOS"), g, 0, vistaPrevia, 0, [](printing::ReporteDocumento& d) {
                                       for (report::Control& c : d.sectionAt(QStringLiteral("ReportFooter")).controls)
                                           if (c.top() >= 3150)
                                               c.visible = false;
                                   });
        ASSERT_TRUE(r.d && r.error.isEmpty()) << r.error.toStdString();
        const report::Control& caja = r.d->at(QStringLiteral("Shape6"));
        EXPECT_EQ(caja.top() + caja.height(), 3150);
        EXPECT_EQ(r.d->sectionAt(QStringLiteral("ReportFooter")).height, 3150);
        const QString pdf = carpeta(QStringLiteral("ArPago33QUVR781115KJ2_sello")) + (vistaPrevia ? QStringLiteral("previa_") : QString()) +
                            g.serie + QString::number(g.folio) + QStringLiteral(".PDF");
        ASSERT_TRUE(report::exportPdf(*r.d->pages, pdf).ok);
        test::SinEncimados(pdf);
    }
}

// The customers' notes put the first withholding's description from the row
// into the footer's hidden caption (a null leaves it empty), and print the
// stamping date as the stamp row stores it.
TEST_F(Variantes, NoteWithholdingCaptionAndStampDateAsStored)
{
    const test::Doc33 g = doc("nota");
    const QString fecha = QStringLiteral("2025-04-01 10:15:30");
    for (const char* variante : {"ArNotas33QUVR781115KJ2", "ArNotas33PreviewQUVR781115KJ2", "ArNotas33Corvalo", "ArNotas33CorvaloPreview"}) {
        const bool vista = QLatin1String(variante).contains(QLatin1String("Preview"));
        // Two runs for each layout, one with a null and one with a text. The expected caption is
        // ret1.toString(), which is empty for a null QVariant, so a single check serves both.
        for (const QVariant& ret1 : {QVariant(), QVariant(QStringLiteral("Retención de obra"))}) {
            SCOPED_TRACE(std::string(variante) + " / " + (ret1.isNull() ? "null" : "text"));
            // The values are written into the loaded rows, after the stamp has been taken out of
            // the table for a preview twin. That is why the date must appear on the preview's
            // pages too, although its stored column is empty at that moment.
            const Impreso r = imprimir(QLatin1String(variante), QStringLiteral("NOTASCRED"), g, 0, vista, 0, [&](printing::ReporteDocumento& d) {
                test::ColumnaEnCadaFila(d, QStringLiteral("DESCRIPRET1"), ret1);
                test::ColumnaEnCadaFila(d, QStringLiteral("FECHATIMBRADO"), fecha);
            });
            ASSERT_TRUE(r.d && r.d->pages) << r.error.toStdString();
            const report::Section* pie = r.d->section(QStringLiteral("ReportFooter"));
            ASSERT_TRUE(pie);
            // The caption is looked for among the footer's own controls and not through at(),
            // which would find it in whichever band it stands. The text is set on a control that
            // stays hidden, so it must not turn up on the pages.
            const auto enPie = std::find_if(pie->controls.begin(), pie->controls.end(),
                                            [](const report::Control& c) { return c.name == QLatin1String("Label68"); });
            ASSERT_NE(enPie, pie->controls.end()) << "the caption stands in the footer band";
            EXPECT_EQ(enPie->text, ret1.toString());
            EXPECT_FALSE(enPie->visible);
            const QString texto = textoCompleto(*r.d->pages);
            EXPECT_TRUE(texto.contains(fecha)) << "the stamping date as stored";
            EXPECT_FALSE(texto.contains(QStringLiteral("Retención de obra")));
            const QString pdf = carpeta(QLatin1String(variante) + QStringLiteral("_ret1")) + (ret1.isNull() ? QString() : QStringLiteral("con_")) +
                                g.serie + QString::number(g.folio) + QStringLiteral(".PDF");
            ASSERT_TRUE(report::exportPdf(*r.d->pages, pdf).ok);
            test::SinEncimados(pdf);
        }
    }
}

// The Corvalo note's column titles stand apart, each where its words end
// short of the next, and its stamp texts print inside their boxes, clear of
// the rules.
TEST_F(Variantes, CorvaloNoteTitlesApartAndStampTextsInTheirBoxes)
{
    const test::Doc33 g = doc("nota");
    for (const char* variante : {"ArNotas33Corvalo", "ArNotas33CorvaloPreview"}) {
        SCOPED_TRACE(variante);
        const bool vista = QLatin1String(variante).contains(QLatin1String("Preview"));
        const Impreso r = imprimir(QLatin1String(variante), QStringLiteral("NOTASCRED"), g, 0, vista);
        ASSERT_TRUE(r.d && r.d->pages) << r.error.toStdString();
        // The titles are measured on the first page as they were laid out. lblCantidad is the
        // reference: items of the page header with exactly its top make up the row of titles, and
        // blank texts are left out.
        const report::Page& hoja = r.d->pages->pages.front();
        const auto primero = r.d->pages->findAll(QStringLiteral("lblCantidad"));
        ASSERT_FALSE(primero.empty());
        // Where the words of each title of that row print, left to right.
        std::vector<std::pair<double, double>> titulos;
        for (const report::Item& it : hoja.items) {
            if (it.kind != report::Item::Kind::Text || it.section != QLatin1String("PageHeader") || it.text.trimmed().isEmpty() ||
                it.rect.top() != primero.front()->rect.top())
                continue;
            // The width of the words themselves, measured with practically no limit and no
            // wrapping, because a title's box may be wider than its text. The alignment then tells
            // where the words stand. In a box from 1000 to 2000 with words 400 wide, right-aligned
            // gives 1600 to 2000, centred 1300 to 1700 and left-aligned 1000 to 1400.
            const double ancho = report::measureText(it.text, it.font, 1e9, false).width;
            const double desde = it.alignment & Qt::AlignRight ? it.rect.right() - ancho
                : it.alignment & Qt::AlignHCenter              ? it.rect.center().x() - ancho / 2
                                                                : it.rect.left();
            titulos.emplace_back(desde, desde + ancho);
        }
        ASSERT_GE(titulos.size(), 9u);
        // Sorted by starting point, so neighbours in the list are neighbours on the page. The gap
        // runs from the end of one title to the start of the next and must be at least 60.
        // Overlapping titles give a negative gap and fail.
        std::sort(titulos.begin(), titulos.end());
        for (std::size_t i = 1; i < titulos.size(); ++i)
            EXPECT_GE(titulos[i].first - titulos[i - 1].second, 60) << "title " << i;
        // Each seal text has one frame, which must print exactly once in the document. The text
        // has to end at least 30 twips above the frame's lower edge, so the last line stays off
        // the rule.
        for (const auto& [campo, caja] : {std::pair{"Field9", "Shape10"}, {"FieldSelloSat", "Shape11"}, {"Field16", "Shape12"}}) {
            const auto marco = r.d->pages->findAll(QLatin1String(caja));
            ASSERT_EQ(marco.size(), 1u) << caja;
            for (const report::Item* t : r.d->pages->findAll(QLatin1String(campo)))
                EXPECT_GE(marco[0]->rect.bottom() - t->rect.bottom(), 30) << campo;
        }
    }
}

// The customers' notes take the amount in words as the row gives it, an
// empty one included; the Corvalo note prints its payment caption and its
// addenda text after the break under the frame.
TEST_F(Variantes, NoteAmountInWordsAndCorvaloAddenda)
{
    const test::Doc33 g = doc("nota");
    for (const char* variante : {"ArNotas33QUVR781115KJ2", "ArNotas33Corvalo", "ArNotas33CorvaloPreview"}) {
        const bool vista = QLatin1String(variante).endsWith(QLatin1String("Preview"));
        // The empty text is the telling case. The driver is given a function that writes amounts
        // in words, so an empty label shows that the note takes LETRA from its row and does not
        // fill it in from the total.
        for (const char* letra : {"", "(MIL PESOS 00/100 M.N.)"}) {
            SCOPED_TRACE(std::string(variante) + " / '" + letra + "'");
            const Impreso r = imprimir(QLatin1String(variante), QStringLiteral("NOTASCRED"), g, 0, vista, 0, [&](printing::ReporteDocumento& d) {
                test::ColumnaEnCadaFila(d, QStringLiteral("LETRA"), QLatin1String(letra));
                test::ColumnaEnCadaFila(d, QStringLiteral("ADDENDA"), QStringLiteral("ADDENDA DE LA NOTA"));
            });
            ASSERT_TRUE(r.d && r.d->pages) << r.error.toStdString();
            EXPECT_EQ(r.d->at(QStringLiteral("lblLetra")).text, QLatin1String(letra));
            const QString texto = textoCompleto(*r.d->pages);
            // Among the three layouts tried here, only the plain one with this name prints the
            // addenda, and it must come after the certification chain. The other two get the same
            // text in their rows and must leave it out.
            if (QLatin1String(variante) == QLatin1String("ArNotas33Corvalo")) {
                const report::Item* pago = r.d->pages->find(QStringLiteral("Label23"), 0);
                ASSERT_TRUE(pago);
                EXPECT_EQ(pago->text, QStringLiteral("Pago en una sola exhibición"));
                const qsizetype cadena = texto.indexOf(QLatin1String("CADENA ORIGINAL DEL COMPLEMENTO DE CERTIFICACION"));
                ASSERT_GE(cadena, 0);
                EXPECT_GT(texto.indexOf(QLatin1String("ADDENDA DE LA NOTA")), cadena);
            } else {
                EXPECT_FALSE(texto.contains(QStringLiteral("ADDENDA DE LA NOTA")));
            }
            // *letra looks at the first character, which is the terminating zero for an empty
            // text. The two runs therefore write to different file names.
            const QString pdf = carpeta(QLatin1String(variante) + QStringLiteral("_letra")) + (*letra ? QStringLiteral("con_") : QString()) + g.serie +
                                QString::number(g.folio) + QStringLiteral(".PDF");
            ASSERT_TRUE(report::exportPdf(*r.d->pages, pdf).ok);
            test::SinEncimados(pdf);
        }
    }
}

// The Corvalo note and its preview have the seven bands of the 3.3 notes,
// every control inside its band (the tax-detail column stored hidden to the
// right of the page), the values under their design names, and no rule
// moves a control, with or without an observation.
TEST_F(Variantes, CorvaloNoteBandsAsDesigned)
{
    const test::Doc33 g = doc("nota");
    const QStringList bandas = {QStringLiteral("ReportHeader"), QStringLiteral("PageHeader"), QStringLiteral("GroupHeader1"), QStringLiteral("Detail"),
                                QStringLiteral("GroupFooter1"), QStringLiteral("PageFooter"), QStringLiteral("ReportFooter")};
    // Pairs of control name and the data field the design binds it to. They are compared exactly,
    // so the blanks in front of some of the field names are part of the name and must stay as they
    // are stored.
    const std::pair<const char*, const char*> campos[] = {
        {"Field52", "RESIDENCIAFISCAL"}, {"Field53", "USOCFDI"},     {"Field55", "certificado"},  {"Field37", "TipodeComprobante"},
        {"Field36", "MONEDA"},           {"txtMetodoPago", "FormaPago"}, {"Field54", "MetodoPago"}, {"Field56", "certificadoSAT"},
        {"Field38", "FECHATIMBRADO"},    {"txtIva", "porcentajeiva"}, {"Field17", "totalimpuesto"}, {"Field29", "RETISR"},
        {"Field30", "RETENCION1"},       {"Field31", "RETENCION2"},  {"Field32", "IEPS"},         {"txtTasaTraslado", " TASATRASLADADOS"},
        {"txtTotalTraslados", "  IMPORTETRASLADADOS"}, {"txtRetenciones", "  IMPORTERETENCIONES"}};
    const char* const columna[] = {"Label19", "txtIva", "Label5", "Field17", "Label67", "Field29", "Label68",
                                   "Field30", "Label69", "Field31", "Label70", "Field32"};
    for (const bool vista : {false, true}) {
        const QString variante = vista ? QStringLiteral("ArNotas33CorvaloPreview") : QStringLiteral("ArNotas33Corvalo");
        report::Report diseno;
        QString error;
        // Loads the layout on its own, without data and without running it. This copy is the
        // yardstick for the rest of the test: its bands and controls are checked first, and then
        // the positions of a finished printout are compared with it.
        ASSERT_TRUE(report::LayoutLoader().load(variante, diseno, &error)) << error.toStdString();
        QStringList nombres;
        for (const report::Section& s : diseno.sections)
            nombres << s.name;
        EXPECT_EQ(nombres, bandas) << variante.toStdString();
        for (const auto& [control, campo] : campos)
            EXPECT_EQ(diseno.at(QLatin1String(control)).field, QLatin1String(campo)) << control;
        double izquierda = 1e9, derecha = 0;
        for (const char* n : columna) {
            const report::Control& c = diseno.at(QLatin1String(n));
            EXPECT_FALSE(c.visible) << n;
            // Comparing addresses shows that the control found by name in the whole design is the
            // very one in the report footer, and not one of the same name in another band.
            EXPECT_EQ(diseno.section(QStringLiteral("ReportFooter"))->control(QLatin1String(n)), &c) << n;
            izquierda = std::min(izquierda, c.left());
            derecha = std::max(derecha, c.left() + c.width());
        }
        // The hidden controls together span 11910 to 16170 twips. Only their outer limits are
        // fixed here, so a control may move within that column, but it may not widen or narrow it.
        EXPECT_EQ(izquierda, 11910);
        EXPECT_EQ(derecha, 16170);
        for (const report::Section& s : diseno.sections)
            for (const report::Control& c : s.controls) {
                // normalized() puts the edges of a rectangle with negative width or height in
                // order, so that top and bottom mean what the checks expect. Height is checked for
                // hidden controls too, the width of the page just for visible ones, because the
                // hidden column lies beyond it on purpose.
                const QRectF r = c.rect.normalized();
                EXPECT_GE(r.top(), 0) << c.name.toStdString();
                EXPECT_LE(r.bottom(), s.height) << c.name.toStdString() << " in " << s.name.toStdString();
                if (c.visible)
                    EXPECT_LE(r.right(), diseno.page.printWidth) << c.name.toStdString();
            }
        EXPECT_EQ(diseno.control(QStringLiteral("Field20")) != nullptr, !vista);
        EXPECT_EQ(diseno.control(QStringLiteral("Field19")) != nullptr, !vista);

        for (const bool observacion : {true, false}) {
            // A preview runs in its own transaction: it prints the stored note.
            if (vista && !observacion)
                continue;
            SCOPED_TRACE(variante.toStdString() + (observacion ? " with observation" : " without"));
            if (!observacion) {
                ASSERT_TRUE(db().begin());
                ASSERT_TRUE(db().exec(QStringLiteral("UPDATE NOTASCRED SET OBSERVACIONES = '' WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
            }
            const Impreso r = imprimir(variante, QStringLiteral("NOTASCRED"), g, 0, vista);
            if (!observacion)
                db().rollback();
            ASSERT_TRUE(r.d && r.d->pages) << r.error.toStdString();
            // After the run, each band must have its stored height and each control its stored
            // rectangle. This differs from the other customer's note, where
            // NoteTotalsBlockGeometry expects the footer to close up.
            for (const report::Section& s : diseno.sections) {
                EXPECT_EQ(r.d->sectionAt(s.name).height, s.height) << s.name.toStdString();
                for (const report::Control& c : s.controls)
                    EXPECT_EQ(r.d->at(c.name).rect, c.rect) << c.name.toStdString();
            }
            const QString pdf = carpeta(variante + QStringLiteral("_pie")) + (observacion ? QStringLiteral("obs_") : QString()) + g.serie +
                                QString::number(g.folio) + QStringLiteral(".PDF");
            ASSERT_TRUE(report::exportPdf(*r.d->pages, pdf).ok);
            test::SinEncimados(pdf);
        }
    }
}

// The Corvalo note over several pages: the line counters hide the column
// captions on the pages after the one whose footer sees every line, the
// legend prints on the first page only (never in the preview), the totals
// keep their amounts and captions on whichever page they land, and an
// enabled page break puts the addenda on a page of its own without
// captions.
TEST_F(Variantes, CorvaloNoteLaterPages)
{
    const test::Doc33 g = doc("nota");
    // `veces` is also the number of lines to expect, because the stored note has a single one.
    // `salto` switches on the page break before the addenda.
    const struct {
        const char* variante;
        bool vista;
        int veces;
        bool salto;
    } casos[] = {{"ArNotas33Corvalo", false, 1, false},
                 {"ArNotas33Corvalo", false, 80, false},
                 {"ArNotas33Corvalo", false, 81, false},
                 {"ArNotas33Corvalo", false, 1, true},
                 {"ArNotas33CorvaloPreview", true, 80, false}};
    const QString leyenda = QStringLiteral("ESTE DOCUMENTO ES UNA REPRESENTACION IMPRESA DE UN CFDI");
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.variante) + " x" + std::to_string(caso.veces) + (caso.salto ? " with the break" : ""));
        const Impreso r = imprimir(QLatin1String(caso.variante), QStringLiteral("NOTASCRED"), g, 0, caso.vista, 0, [&](printing::ReporteDocumento& d) {
            d.data = Repetidas(*d.data, caso.veces, QStringLiteral("ADDENDA"), QStringLiteral("ADDENDA DE LA NOTA"));
            // The record count has to follow the new rows. The design was given its count for the
            // stored lines before the opener replaced the data.
            d.registros = d.data->rowCount();
            if (caso.salto)
                d.at(QStringLiteral("PageBreak1")).enabled = true;
            // The issuer's second name line in its hairline label.
            d.at(QStringLiteral("Label39")).text = QStringLiteral("SEGUNDA LINEA DEL NOMBRE DEL EMISOR");
        });
        ASSERT_TRUE(r.d && r.d->pages) << r.error.toStdString();
        const report::Document& hojas = *r.d->pages;
        const int n = hojas.pageCount();
        // The page of the last line, and the lines on it.
        int ultimaLinea = -1, lineas = 0, total = 0;
        for (int p = 0; p < n; ++p) {
            int aqui = 0;
            for (const report::Item& it : hojas.pages[std::size_t(p)].items)
                aqui += it.name == QLatin1String("Field27");
            if (aqui > 0) {
                ultimaLinea = p;
                lineas = aqui;
            }
            total += aqui;
        }
        EXPECT_EQ(total, caso.veces);
        // The counters are read from the two concrete classes one by one. Exactly one of the casts
        // succeeds for a case, and the lines below choose between the pointers accordingly.
        const auto* corvalo = dynamic_cast<const printing::ArNotas33Corvalo*>(r.d.get());
        const auto* previa = dynamic_cast<const printing::ArNotas33CorvaloPreview*>(r.d.get());
        ASSERT_TRUE(corvalo || previa);
        // Every line counted; the page count restarts at each page header (a
        // line formatted at the foot of a page and carried over counts there).
        EXPECT_EQ(corvalo ? corvalo->RegistrosIterados : previa->RegistrosIterados, caso.veces);
        const int actual = corvalo ? corvalo->RegistroActual : previa->RegistroActual;
        // The seal and folio fiscal differ from run to run and wrap to more
        // or fewer lines, so the totals may land on a page of their own,
        // whose header restarts the count with no line after it.
        if (caso.salto)
            EXPECT_EQ(actual, 0) << "the addenda's page formats no line";
        else if (ultimaLinea < n - 1)
            EXPECT_EQ(actual, 0) << "the totals' page formats no line";
        else
            EXPECT_TRUE(actual == lineas || actual == lineas - 1) << actual << " of " << lineas;
        EXPECT_TRUE(hojas.pageText(0).contains(QStringLiteral("SEGUNDA LINEA DEL NOMBRE DEL EMISOR")));
        // Both rules go by page: the column captions appear up to and including the last page with
        // lines, the legend on page 0 of the plain layout alone.
        for (int p = 0; p < n; ++p) {
            EXPECT_EQ(hojas.find(QStringLiteral("lblCantidad"), p) != nullptr, p <= ultimaLinea) << "captions on page " << p;
            EXPECT_EQ(hojas.pageText(p).contains(leyenda), p == 0 && !caso.vista) << "legend on page " << p;
        }
        // With the page break on, the last page belongs to the addenda, so the totals are looked
        // for one page earlier. Without it they stand on the last page.
        const int pie = caso.salto ? n - 2 : n - 1;
        const QString totales = hojas.pageText(pie);
        for (const char* t : {"IMPORTE CON LETRA", "SUBTOTAL:", "TOTAL:", "SELLO DIGITAL DEL EMISOR"})
            EXPECT_TRUE(totales.contains(QLatin1String(t))) << t;
        EXPECT_TRUE(hojas.find(QStringLiteral("Field18"), pie));
        // A page footer after the first that runs before the totals are laid
        // out hides this caption (in the preview every page footer does).
        EXPECT_EQ(hojas.find(QStringLiteral("Label23"), pie) != nullptr, pie == 0 && !caso.vista) << pie;
        EXPECT_EQ(hojas.pageText(n - 1).contains(QStringLiteral("ADDENDA DE LA NOTA")), !caso.vista);
        if (caso.salto) {
            EXPECT_FALSE(hojas.pageText(n - 2).contains(QStringLiteral("ADDENDA DE LA NOTA")));
            EXPECT_FALSE(hojas.find(QStringLiteral("lblCantidad"), n - 1));
        }
        const QString pdf = carpeta(QStringLiteral("%1_x%2%3").arg(QLatin1String(caso.variante)).arg(caso.veces).arg(caso.salto ? "_salto" : "")) +
                            g.serie + QString::number(g.folio) + QStringLiteral(".PDF");
        ASSERT_TRUE(report::exportPdf(hojas, pdf).ok);
        test::SinEncimados(pdf);
    }
}

// Every customer layout declares the members its callers may write beside
// the shared settings, empty from creation.
TEST_F(Variantes, EveryVariantDeclaresItsMembers)
{
    for (const char* nombre : {"ArNotas33QUVR781115KJ2", "ArNotas33PreviewQUVR781115KJ2", "ArPago33QUVR781115KJ2", "ArPago33PreviewQUVR781115KJ2",
                               "ArNotas33Corvalo", "ArNotas33CorvaloPreview", "ArFactura33INEPreview", "ArFactura33Corvalo",
                               "ArFactura33CorvaloPreview", "ArFactura32", "ArNotas32"}) {
        SCOPED_TRACE(nombre);
        // Two factories cover the list between them. The first gives null for a name it does not
        // know, and the second is then asked, so a name known to neither stops the test.
        std::shared_ptr<printing::ReporteDocumento> d = printing::CrearVarianteNotaPago(db(), QLatin1String(nombre));
        if (!d)
            d = printing::CrearDisenoAnterior(db(), QLatin1String(nombre));
        ASSERT_TRUE(d);
        // The members live in a class of their own that the layouts derive from besides their
        // report class, so a pointer to the report reaches them through a dynamic cast. A null
        // result means that the layout does not declare them.
        const auto* m = dynamic_cast<const printing::AjustesVariante*>(d.get());
        ASSERT_TRUE(m);
        EXPECT_FALSE(m->bPrint);
        EXPECT_EQ(m->client, 0);
        EXPECT_TRUE(m->ARCHI.isEmpty() && m->ubica.isEmpty() && m->Moneda.isEmpty());
    }
}

// A line's taxes print in the customer's own copy of the sub-report: one
// title row in the family's colour, then one row per tax in PARTIDA order.
TEST_F(Variantes, LineTaxesInTheFamilySubreport)
{
    const test::Doc33 g = doc("nota");
    const struct {
        const char* variante;
        const char* subreporte;
        QColor fondo;
    } casos[] = {{"ArNotas33QUVR781115KJ2", "ArImpuestosPartidaQUVR781115KJ2", QColor(0, 102, 204)},
                 {"ArNotas33Corvalo", "ArImpuestosPartidaCorvalo", QColor(0, 0, 0)}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.variante);
        ASSERT_TRUE(db().begin());
        // The control number is read before the rows are deleted, because it ties a tax to its
        // line. New rows with another number would belong to no printed line, and the sub-report
        // would not show them.
        db::Query l = db().query(QStringLiteral("SELECT MIN(CONTROL) FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio});
        ASSERT_TRUE(l.next());
        const QVariant control = l.value(0);
        ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
        QString e;
        // The row with PARTIDA 2 is stored before the one with PARTIDA 1. Printing in the order of
        // insertion would put the withheld tax first, so the order checked at the end can only
        // come from sorting.
        ASSERT_TRUE(s_m->fila("IMPUESTOS", g,
                              {{"CONTROL", control}, {"PARTIDA", 2}, {"RETENCIONOTRASLADO", "Retencion"}, {"BASE", "1234.5"},
                               {"IMPUESTO", "ISR"}, {"TIPOFACTOR", "Tasa"}, {"TASAOCUOTA", "0.1"}, {"IMPORTE", "123.45"}},
                              &e))
            << e.toStdString();
        ASSERT_TRUE(s_m->fila("IMPUESTOS", g,
                              {{"CONTROL", control}, {"PARTIDA", 1}, {"RETENCIONOTRASLADO", "Traslado"}, {"BASE", "1234.5"},
                               {"IMPUESTO", "IVA"}, {"TIPOFACTOR", "Tasa"}, {"TASAOCUOTA", "0.16"}, {"IMPORTE", "197.52"}},
                              &e))
            << e.toStdString();
        const Impreso r = imprimir(QLatin1String(caso.variante), QStringLiteral("NOTASCRED"), g, 0, false, 1);
        db().rollback();
        ASSERT_TRUE(r.d && r.error.isEmpty()) << r.error.toStdString();
        const auto& sub = r.d->at(QStringLiteral("SubImpuestos")).subreport;
        ASSERT_TRUE(sub);
        EXPECT_EQ(sub->name, QLatin1String(caso.subreporte));
        EXPECT_EQ(sub->at(QStringLiteral("lblTipo")).backColor, caso.fondo);
        const QString texto = r.d->pages->pageText(0);
        // Two taxes and a single title, so the title belongs to the sub-report and is not repeated
        // with each row. The stored 0.1 and 1234.5 are expected as "0.100000" and "1,234.50",
        // which checks the number formats as well.
        EXPECT_EQ(texto.count(QLatin1String("Impuestos por Partida")), 1);
        for (const char* v : {"0.160000", "0.100000", "1,234.50", "197.52", "123.45"})
            EXPECT_TRUE(texto.contains(QLatin1String(v))) << v;
        EXPECT_LT(texto.indexOf(QLatin1String("Traslado")), texto.indexOf(QLatin1String("Retencion")));
    }
}

// The Corvalo line band: the taxes and customs of a line only in the
// detailed printout (customs only with DAduanales 1), never an earlier
// line's on a line without rows of its own; the related CFDIs only with
// DRelacionados 1, even without rows; a postal code of no branch prints as
// it is.
TEST_F(Variantes, CorvaloLineBandAndRelatedDocuments)
{
    const test::Doc33 g = doc("nota");
    // `impuestos` and `aduanas` are the number of times each sub-report title must appear. The
    // first case has the customs flag on but no detail, and expects none of either. The last one
    // has the related documents switched on after their rows were deleted.
    const struct {
        qint16 detallado, aduanales, relacionados;
        bool sinRelacionados;
        int impuestos, aduanas;
    } casos[] = {{0, 1, 1, false, 0, 0}, {1, 0, 0, false, 1, 0}, {1, 1, 1, false, 1, 1}, {1, 0, 1, true, 1, 0}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(testing::Message() << "detailed " << caso.detallado << ", customs " << caso.aduanales << ", related " << caso.relacionados);
        ASSERT_TRUE(db().begin());
        db::Query l = db().query(QStringLiteral("SELECT MIN(CONTROL) FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio});
        ASSERT_TRUE(l.next());
        const QVariant control = l.value(0);
        QString e;
        ASSERT_TRUE(s_m->fila("DATOSADUANALES", g,
                              {{"CONTROL", control}, {"PARTIDA", 1}, {"ARTICULO", "SERV-1"}, {"NOPEDIMENTO", "5000123"}, {"ADUANA", "470"},
                               {"PATENTE", "3807"}, {"NOPEDIMENTOCONCATENADO", "25  47  3807  5000123"}},
                              &e))
            << e.toStdString();
        if (caso.sinRelacionados)
            ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM COMP_RELACIONADOS WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
        const Impreso r = imprimir(QStringLiteral("ArNotas33Corvalo"), QStringLiteral("NOTASCRED"), g, 0, false, caso.detallado,
                                   [&](printing::ReporteDocumento& d) {
                                       // A second line of its own control, with no taxes or customs rows.
                                       d.data = ConValor(*ConValor(*Repetidas(*d.data, 2), 1, QStringLiteral("CONTROL"), 9999), -1,
                                                         QStringLiteral("LugarExpedicion"), QStringLiteral("99999"));
                                       d.registros = 2;
                                       d.DAduanales = caso.aduanales;
                                       d.DRelacionados = caso.relacionados;
                                   });
        db().rollback();
        ASSERT_TRUE(r.d && r.d->pages) << r.error.toStdString();
        const QString texto = textoCompleto(*r.d->pages);
        EXPECT_EQ(texto.count(QLatin1String("Impuestos por Partida")), caso.impuestos);
        EXPECT_EQ(texto.count(QLatin1String("Datos Aduanales")), caso.aduanas);
        if (caso.aduanas)
            EXPECT_EQ(r.d->at(QStringLiteral("SubAduanales")).subreport, nullptr) << "the last line has no customs of its own";
        // The sub-report is attached whenever the flag is 1, even with no related rows left. The
        // related UUID itself prints only if there is a row for it, so the two checks differ in
        // the last case.
        EXPECT_EQ(r.d->at(QStringLiteral("SubRelacionados")).subreport != nullptr, caso.relacionados == 1);
        EXPECT_EQ(texto.contains(test::Muestras33::kRelacion1), caso.relacionados == 1 && !caso.sinRelacionados);
        EXPECT_EQ(r.d->at(QStringLiteral("txtExpedidoEn")).text, QStringLiteral("99999"));
    }
}

// Only `opcion` 1 writes the file and closes the layout.
TEST_F(Variantes, OnlyOptionOneExports)
{
    const test::Doc33 g = doc("nota");
    const QString variante = QStringLiteral("ArNotas33Corvalo");
    const QString pdf = carpeta(variante) + g.serie + QString::number(g.folio) + QStringLiteral(".PDF");
    // Values on both sides of 1, a negative one included. The old file is removed before each run
    // because other tests export into this same folder. The layout must still have pages: not
    // exporting does not mean not printing.
    for (const qint16 opcion : {qint16(0), qint16(2), qint16(-1)}) {
        SCOPED_TRACE(opcion);
        QFile::remove(pdf);
        const Impreso r = imprimir(variante, QStringLiteral("NOTASCRED"), g, opcion);
        ASSERT_TRUE(r.d && r.error.isEmpty()) << r.error.toStdString();
        EXPECT_FALSE(QFile::exists(pdf));
        EXPECT_FALSE(r.d->descargado());
        EXPECT_GT(r.d->pages->pageCount(), 0);
    }
}

// Without the detailed printout no line gets a taxes sub-report.
TEST_F(Variantes, PlainPrintoutHasNoLineTaxes)
{
    // Counterpart of LineTaxesInTheFamilySubreport: the stored note has tax rows, and a detail
    // flag of 0 alone keeps the sub-report from being attached and its title from being printed.
    const Impreso r = imprimir(QStringLiteral("ArNotas33QUVR781115KJ2"), QStringLiteral("NOTASCRED"), doc("nota"), 0, false, 0);
    ASSERT_TRUE(r.d && r.error.isEmpty()) << r.error.toStdString();
    EXPECT_FALSE(r.d->at(QStringLiteral("SubImpuestos")).subreport);
    EXPECT_FALSE(r.d->pages->pageText(0).contains(QStringLiteral("Impuestos por Partida")));
}

} // namespace

// The QUVR781115KJ2 note's header and page footers: the stamp column and
// the receiver rows in their order, the regime over the place of issue,
// customs beside the line taxes; the legend on page 1 only (never in the
// preview), and totals printed on a later page keep the amount in words
// and the seal caption.
TEST_F(Variantes, QuvrNoteHeaderAndLaterPages)
{
    const test::Doc33 g = doc("nota");
    const struct {
        const char* variante;
        bool vistaPrevia;
        int veces; // the note's lines this many times over
    } casos[] = {{"ArNotas33QUVR781115KJ2", false, 1}, {"ArNotas33QUVR781115KJ2", false, 30}, {"ArNotas33PreviewQUVR781115KJ2", true, 1}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.variante) + " x" + std::to_string(caso.veces));
        const Impreso r = imprimir(QLatin1String(caso.variante), QStringLiteral("NOTASCRED"), g, 0, caso.vistaPrevia, 0,
                                   [&](printing::ReporteDocumento& d) {
                                       d.data = Repetidas(*d.data, caso.veces);
                                       d.registros = d.data->rowCount();
                                   });
        ASSERT_TRUE(r.d && r.d->pages) << r.error.toStdString();
        // From here on `doc` is the laid-out document and hides the fixture's method of the same
        // name, which is why the sample was fetched before the loop.
        const report::Document& doc = *r.d->pages;
        // Gives the position on the first page, or -1 for a control that is not there. As `antes`
        // also starts at -1 and the comparison is strict, a missing label fails the check instead
        // of slipping through.
        const auto top = [&](const char* n) {
            const report::Item* i = doc.find(QLatin1String(n), 0);
            return i ? i->rect.top() : -1.0;
        };
        double antes = -1;
        for (const char* n : {"lblFolioFiscal", "lblFechaEmision", "lblCertificacion", "lblSerieFolio", "lblNoCertificado", "lblSerieCertSat"}) {
            EXPECT_GT(top(n), antes) << n;
            antes = top(n);
        }
        EXPECT_LT(top("lblRegimen"), top("lblExpedidoEn"));
        test::RenglonesEnOrden(doc, {{"lblNombre"},
                                     {"lblDireccion", "lblColonia", "lblCP"},
                                     {"lblCiudad", "txtCiudad", "txtEstado", "Field22"},
                                     {"lblRFC", "lblPais", "Label13", "Field4"},
                                     {"lblResidenciaFiscal", "lblUsoCFDI"}});
        const QString primera = doc.pageText(0);
        EXPECT_FALSE(primera.contains(QStringLiteral("ESTADO:")));
        EXPECT_TRUE(primera.contains(QStringLiteral("AÑO Y NO. APROBACION")));

        const int ultima = doc.pageCount() - 1;
        // One copy of the line must fit on a single page and 30 must not. This keeps the second
        // case meaningful, since it is there to show the totals on a page after the first.
        EXPECT_EQ(ultima > 0, caso.veces > 1);
        const QString totales = doc.pageText(ultima);
        ASSERT_TRUE(totales.contains(QStringLiteral("SELLO DIGITAL DEL SAT")));
        for (const char* t : {"IMPORTE CON LETRA", "SELLO DIGITAL DEL EMISOR"})
            EXPECT_TRUE(totales.contains(QLatin1String(t))) << t;
        const report::Control& aduanas = r.d->at(QStringLiteral("SubAduanales"));
        const report::Control& impuestos = r.d->at(QStringLiteral("SubImpuestos"));
        // The two sub-reports share a top and must not overlap: the right edge of the customs one
        // may touch the left edge of the taxes one but not pass it.
        EXPECT_EQ(aduanas.top(), impuestos.top());
        EXPECT_LE(aduanas.left() + aduanas.width(), impuestos.left());
        for (int p = 0; p <= ultima; ++p)
            EXPECT_EQ(doc.pageText(p).contains(QStringLiteral("ESTE DOCUMENTO ES UNA REPRESENTACION IMPRESA DE UN CFDI")),
                      p == 0 && !caso.vistaPrevia)
                << p;
        const QString pdf = carpeta(QStringLiteral("%1_x%2").arg(QLatin1String(caso.variante)).arg(caso.veces)) + g.serie +
            QString::number(g.folio) + QStringLiteral(".PDF");
        ASSERT_TRUE(report::exportPdf(doc, pdf).ok);
        test::SinEncimados(pdf);
    }
}

// The payment block's amount takes the euro sign only for "Euro", blanks
// around it ignored; EUR, "EUROS" and every other text print "$", and the
// preview prints "$" always.
TEST_F(Variantes, ReceiptAmountInEurosOnlyForEuro)
{
    const test::Doc33 g = doc("pago");
    // The rule is narrower than that of the note in CorvaloTotalsAreTheStoredOnes, which also
    // takes "E" and "EUROS". The comparison keeps the case, so "euro" gives the dollar sign, and
    // the preview shows the dollar sign even for "Euro".
    const struct {
        const char* variante;
        bool vistaPrevia;
        const char* moneda;
        bool euro;
    } casos[] = {{"ArPago33QUVR781115KJ2", false, "Euro", true},         {"ArPago33QUVR781115KJ2", false, " Euro ", true},
                 {"ArPago33QUVR781115KJ2", false, "EUR", false},         {"ArPago33QUVR781115KJ2", false, "EUROS", false},
                 {"ArPago33QUVR781115KJ2", false, "euro", false},        {"ArPago33PreviewQUVR781115KJ2", true, "Euro", false}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.variante) + " in '" + caso.moneda + "'");
        const Impreso r = imprimir(QLatin1String(caso.variante), QStringLiteral("PAGOS"), g, 0, caso.vistaPrevia, 0,
                                   [&](printing::ReporteDocumento& d) {
                                       // A single copy of the rows with the currency column
                                       // replaced. The number of rows stays the same, so the
                                       // record count needs no change, and the database is not
                                       // touched.
                                       d.data = Repetidas(*d.data, 1, QStringLiteral("MONEDAP"), QLatin1String(caso.moneda));
                                   });
        ASSERT_TRUE(r.d && r.d->pages) << r.error.toStdString();
        const QString monto = r.d->at(QStringLiteral("Field74")).text;
        EXPECT_TRUE(monto.startsWith(caso.euro ? u'€' : u'$')) << monto.toStdString();
    }
}

// The Corvalo note's receiver box in its rows, the postal code and the
// approval on a row of their own; the regime over the place of issue.
TEST_F(Variantes, CorvaloNoteReceiverRows)
{
    for (const auto& [variante, vistaPrevia] : {std::pair{"ArNotas33Corvalo", false}, {"ArNotas33CorvaloPreview", true}}) {
        SCOPED_TRACE(variante);
        const Impreso r = imprimir(QLatin1String(variante), QStringLiteral("NOTASCRED"), doc("nota"), 0, vistaPrevia);
        ASSERT_TRUE(r.d && r.d->pages) << r.error.toStdString();
        const report::Document& doc = *r.d->pages;
        test::RenglonesEnOrden(doc, {{"lblRegimen"}, {"lblExpedidoEn"}});
        // Each inner list is one row of the receiver box. Here the postal code closes the box
        // together with the approval, while in QuvrNoteHeaderAndLaterPages it belongs to the
        // address row, so the two notes cannot share one expected list.
        test::RenglonesEnOrden(doc, {{"lblNombre"},
                                     {"lblDireccion", "lblColonia"},
                                     {"lblCiudad", "txtCiudad", "txtEstado", "Field22"},
                                     {"lblRFC", "lblPais"},
                                     {"lblResidenciaFiscal", "lblUsoCFDI"},
                                     {"lblCP", "Label13", "Field4"}});
        EXPECT_FALSE(doc.pageText(0).contains(QStringLiteral("ESTADO:")));
        const QString pdf = carpeta(QStringLiteral("%1_renglones").arg(QLatin1String(variante))) + QStringLiteral("nota.PDF");
        ASSERT_TRUE(report::exportPdf(doc, pdf).ok);
        test::SinEncimados(pdf);
    }
}

// The receipt's header in the order of its design: the stamp column, the
// regime over the place of issue and the receiver rows; its sections at
// their design heights and its footer's seals where they are drawn.
TEST_F(Variantes, ReceiptHeaderInItsOrder)
{
    for (const auto& [variante, vistaPrevia] : {std::pair{"ArPago33QUVR781115KJ2", false}, {"ArPago33PreviewQUVR781115KJ2", true}}) {
        SCOPED_TRACE(variante);
        const Impreso r = imprimir(QLatin1String(variante), QStringLiteral("PAGOS"), doc("pago"), 0, vistaPrevia);
        ASSERT_TRUE(r.d && r.d->pages) << r.error.toStdString();
        const report::Document& doc = *r.d->pages;
        // The inner lists are rows again: Field3 and Field40 share one, between the serie and
        // folio and the certificate number. The two calls that follow check their own groups
        // separately, so nothing is said about how the three groups lie relative to each other.
        test::RenglonesEnOrden(doc, {{"lblFolioFiscal"}, {"lblFechaEmision"}, {"lblCertificacion"}, {"lblSerieFolio"},
                                     {"Field3", "Field40"}, {"lblNoCertificado"}, {"lblSerieCertSat"}});
        test::RenglonesEnOrden(doc, {{"lblRegimen"}, {"lblExpedidoEn"}});
        test::RenglonesEnOrden(doc, {{"lblNombre"},
                                     {"lblDireccion", "lblColonia", "lblCP"},
                                     {"lblCiudad", "txtCiudad", "txtEstado", "Field22"},
                                     {"lblRFC", "lblPais"},
                                     {"lblResidenciaFiscal", "lblUsoCFDI"}});
        EXPECT_FALSE(doc.pageText(0).contains(QStringLiteral("ESTADO:")));
        // The page header has no height, so the heading comes from the report header, which prints
        // once at the start of the document and not on each page.
        for (const auto& [seccion, alto] : {std::pair{"ReportHeader", 4545}, {"PageHeader", 0}, {"PageFooter", 300}})
            EXPECT_EQ(r.d->sectionAt(QLatin1String(seccion)).height, alto) << seccion;
        // The footer's box and seals stay where they are drawn.
        for (const auto& [nombre, arriba] : {std::pair{"Label78", 1100}, {"Label30", 1355}, {"Field16", 2780}, {"imgCBB", 1160}})
            EXPECT_EQ(r.d->at(QLatin1String(nombre)).top(), arriba) << nombre;
        const report::Item* metodo = doc.find(QStringLiteral("Field43"), doc.pageCount() - 1);
        ASSERT_TRUE(metodo);
        EXPECT_EQ(metodo->text, metodo->text.toUpper());
        const QString pdf = carpeta(QStringLiteral("%1_cabecera").arg(QLatin1String(variante))) + QStringLiteral("pago.PDF");
        ASSERT_TRUE(report::exportPdf(doc, pdf).ok);
        test::SinEncimados(pdf);
    }
}

// The paid documents' amounts take the euro sign only for a document in
// "Euro", in the preview as well.
TEST_F(Variantes, PaidDocumentsInEurosOnlyForEuro)
{
    const test::Doc33 g = doc("pago");
    // Same texts and same outcome as for the payment block in the plain layout, but here the
    // preview follows the rule as well and shows the euro sign for "Euro", where its payment block
    // keeps the dollar sign.
    const struct {
        const char* variante;
        const char* moneda;
        bool euro;
    } casos[] = {{"ArPago33QUVR781115KJ2", "Euro", true},
                 {"ArPago33QUVR781115KJ2", " Euro ", true},
                 {"ArPago33QUVR781115KJ2", "EUR", false},
                 {"ArPago33QUVR781115KJ2", "EUROS", false},
                 {"ArPago33PreviewQUVR781115KJ2", "Euro", true}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.variante) + " in '" + caso.moneda + "'");
        ASSERT_TRUE(db().begin());
        // Changes the currency of all the documents the receipt pays, in the table and inside the
        // transaction, since the layout reads them from there. The payment's own currency is left
        // alone. The cases that expect no euro sign anywhere show that the payment block adds
        // none, so a euro sign found in the text must come from the paid documents.
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE PAGOS_DETDR SET MONEDADR = ? WHERE SERIE = ? AND FOLIO = ?"),
                              {QLatin1String(caso.moneda), g.serie, g.folio}));
        // The preview layout laid out directly: the change stays in this transaction.
        const Impreso r = imprimir(QLatin1String(caso.variante), QStringLiteral("PAGOS"), g, 0);
        db().rollback();
        ASSERT_TRUE(r.d && r.d->pages) << r.error.toStdString();
        EXPECT_EQ(textoCompleto(*r.d->pages).contains(u'€'), caso.euro);
    }
}
