// The printed CFDI 3.3 invoice family on documents captured and sealed
// through the real path and kept as 3.3 data: the tax summary, local taxes
// and stamp block as laid out, currency masks, the page estimate, the INE
// and used-vehicle invoices, and the preview.

#include "LocalesApoyo.h"
#include "Muestras33.h"
#include "Impresion40.h"
#include "support/FilasImpresion.h"
#include "complements/Complementos.h"
#include "complements/EntidadesINE.h"
#include "complements/IEDU.h"
#include "complements/INE.h"
#include "complements/ImpLocales.h"
#include "complements/VehiculoUsado.h"
#include "platform/report/Document.h"
#include "platform/report/Export.h"
#include "printing/Factura33.h"
#include "printing/INE33.h"
#include "printing/Vehiculo33.h"
#include "printing/VistaPrevia.h"
#include "shell/common/AmountInWords.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::printing;
using test::EmpresaReal;
using text::Decimal;

namespace {

// Joins the text of the pages in order, each followed by a line break, so a search or a count on
// the result spans the whole document. It reads pages that a layout has already produced, so
// callers run report::layout first.
QString textoDe(const report::Document& doc)
{
    QString s;
    for (int p = 0; p < doc.pageCount(); ++p)
        s += doc.pageText(p) + QLatin1Char('\n');
    return s;
}

// Lower edge of a control, in the units of its top and height. The stacking checks compare it with
// the top of the next control: equal means the two touch, and a fixed gap is added where the
// layout leaves one.
double fondo(const report::Control& c)
{
    return c.top() + c.height();
}

// One folder for each database engine and case, so runs against different engines, or two cases in
// one run, do not overwrite each other's PDFs. The path keeps its trailing slash, which lets
// callers append a file name directly.
QString carpetaPdf(const char* caso)
{
    const QString c = QDir(QCoreApplication::applicationDirPath())
                          .absoluteFilePath(QStringLiteral("../../test-output/pdf/%1/%2/").arg(test::testEngineName(), QLatin1String(caso)));
    QDir().mkpath(c);
    return c;
}

// GoogleTest builds a new fixture for each test, so each one works on its own f and may change
// stored rows freely. The helpers follow the order of a real print: save a document, build the
// arguments and services, then run the driver to get a layout object.
class Impresion33 : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString skip;
        // When the database cannot be set up, the test is skipped with the reason. GTEST_SKIP
        // returns from SetUp, so the complements are not installed and the test body does not run.
        if (!f.crear(&skip))
            GTEST_SKIP() << skip.toStdString();
        complements::InstalaComplementos();
    }
    db::Db& db() { return f.db(); }

    // Captured and sealed, then kept as a document issued as CFDI 3.3.
    EmpresaReal::Guardado documento33(const EmpresaReal::Captura& c)
    {
        const EmpresaReal::Guardado g = f.documento(c);
        // Clearing VERSIONCFDI is what turns the saved document into a 3.3 one. The checks here
        // are EXPECT and not ASSERT because a fatal assertion needs a function returning void, and
        // this one returns the saved serie and folio.
        EXPECT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET VERSIONCFDI = NULL WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
        // A 3.3 document holds its line taxes by the catalogue's description.
        EXPECT_TRUE(test::ImpuestosPorDescripcion(db(), g.serie, g.folio));
        return g;
    }

    // Common arguments for a print of the saved document. An empty version is the default; tests
    // that need another option, a preview or a layout that is not kept open change the returned
    // copy before they call the driver.
    ArgumentosImpresion argumentos(const EmpresaReal::Guardado& g, const QString& version = {})
    {
        ArgumentosImpresion a;
        a.version = version;
        a.serie = g.serie;
        a.folio = qint32(g.folio);
        a.desglose = 1;
        a.opcion = 1;
        a.permanecerAbierto = true;
        return a;
    }

    // Services for the driver. With a non-null hecho, the document the driver shows is stored
    // there; the lambda keeps the raw pointer, so the variable must outlive the print call. With
    // null, mostrar stays unset and the caller takes the document from the driver's result.
    ServiciosImpresion servicios(std::shared_ptr<ReporteDocumento>* hecho)
    {
        ServiciosImpresion s;
        s.crearDiseno = CrearDiseno40(db());
        s.importeConLetra = &shell::ImporteConLetra;
        s.carpetaPrograma = f.empresa().carpetaPrograma();
        if (hecho)
            s.mostrar = [hecho](const std::shared_ptr<ReporteDocumento>& d) { *hecho = d; };
        return s;
    }

    // The layout as the invoice driver prepares it, not yet laid out.
    // The serie is handed over as given when there is one.
    template <typename T = ArFactura33>
    std::shared_ptr<T> preparar(const EmpresaReal::Guardado& g, const QString& diseno = QStringLiteral("ArFactura33"),
                                const QString& serie = QString())
    {
        std::shared_ptr<ReporteDocumento> hecho;
        ServiciosImpresion s = servicios(&hecho);
        // The driver asks for a layout by name, but this replacement ignores that name and builds
        // the one under test. The earlier factory is copied into the lambda before the assignment;
        // calling s.crearDiseno from inside it would make it call itself without end.
        s.crearDiseno = [crear = s.crearDiseno, diseno](const QString&) { return crear(diseno); };
        ArgumentosImpresion a = argumentos(g);
        // Null, not empty, means that no serie was given, so a caller can still pass an empty one.
        // The replaced serie serves both the reading of the rows and the print, because both
        // receive the same arguments.
        if (!serie.isNull())
            a.serie = serie;
        const ResultadoImpresion r = ImprimirFactura(a, LeerImpresionFactura(db(), a, QString()), s);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        // The result is null when the driver showed nothing or when the layout is not a T, so
        // callers assert it before use. The document is prepared but has no final positions or
        // pages until report::layout runs.
        return std::dynamic_pointer_cast<T>(hecho);
    }

    // Each entry holds whether the tax is transferred (true) or withheld (false), its name, its
    // rate and its amount. For example, {false, "RET LOCAL", 2, 7} prints a withheld tax with rate
    // 2.00 and amount $7.00. The folioTemp of the returned key ties these rows to the capture.
    complements::LlaveCaptura locales(std::initializer_list<std::tuple<bool, const char*, int, int>> filas)
    {
        return test::CapturarLocales(db(), filas);
    }

    test::Impresion40 f;
};

} // namespace

TEST_F(Impresion33, TaxSummaryLocalTaxesAndStampBlockStack)
{
    // IVA transferred, ISR withheld (fees), one local tax of each kind and
    // a related CFDI.
    EmpresaReal::Captura c = EmpresaReal::capturaFactura();
    // SERV-1 brings the transferred IVA and HON-1 the ISR withheld on fees. A line with an empty
    // third value takes the article's own price, while HON-1 is given 1000 here.
    c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("2"), {}}, {QStringLiteral("HON-1"), QStringLiteral("1"), QStringLiteral("1000")}};
    c.relacionados = {{QStringLiteral("04"), QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF")}};
    c.folioTempImpLocales = locales({{true, "ISH", 3, 30}, {false, "AL MILLAR", 1, 12}}).folioTemp;
    const auto g = documento33(c);
    auto d = preparar(g);
    ASSERT_TRUE(d);
    // The layout moves and hides controls and fills d->pages, so both the page text and the
    // positions checked below exist only after it.
    ASSERT_TRUE(report::layout(*d).ok);
    const QString texto = textoDe(*d->pages);

    EXPECT_TRUE(texto.contains(QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF")));
    EXPECT_EQ(d->at(QStringLiteral("lblFactura")).text, QStringLiteral("FACTURA"));
    EXPECT_TRUE(d->at(QStringLiteral("txtExpedidoEn")).text.contains(QStringLiteral(" - "))) << "postal code, city and state";

    // IVA at its place; the hidden rows between collapse, the withheld rows
    // start one ISR-exempt height under them.
    auto at = [&](const char* n) -> report::Control& { return d->at(QLatin1String(n)); };
    EXPECT_TRUE(at("lblTituloIvaTras").visible);
    // A visible rated row advances the column by 210 and the hidden rows under it by nothing, so
    // the ISR row lands at 630 + 210 = 840, with its amount 15 higher at 825. The withheld heading
    // follows at 840 + 270 = 1110.
    EXPECT_EQ(at("lblTituloIvaTras").top(), 630);
    EXPECT_FALSE(at("lblIvaExento").visible);
    EXPECT_EQ(at("lblTituloIsrTras").top(), 840);
    EXPECT_EQ(at("txtIsrTras").top(), 825);
    EXPECT_EQ(at("lblImpuestosRetenidos").top(), 1110);
    EXPECT_TRUE(at("lblImpuestosRetenidos").visible);
    EXPECT_TRUE(at("lblTituloIsrRet").visible);
    EXPECT_TRUE(at("txtIsrRet").text.startsWith(u'$')) << at("txtIsrRet").text.toStdString();

    // Local taxes: each visible slot under the one above; hidden slots take
    // no room; TOTAL 50 under the last.
    const double t1 = fondo(at("lblTituloIsrRet"));
    // Here t1 is the lower edge of the withheld ISR row, the last visible row of the federal
    // taxes, and the local taxes start exactly there with no gap.
    EXPECT_EQ(at("txtDescTraslados").top(), t1);
    EXPECT_EQ(at("txtTotalTraslados").top(), t1);
    EXPECT_EQ(at("txtTotalTraslados").text, QStringLiteral("$30.00"));
    EXPECT_FALSE(at("txtDescTraslados2").visible);
    // A visible slot is 195 high. Only the first transferred slot shows, so hidden slot 4 and the
    // first withheld slot share the place t1 + 195. That withheld slot is the second visible one,
    // which puts what follows it at t1 + 390.
    EXPECT_EQ(at("txtDescTraslados4").top(), t1 + 195);
    EXPECT_EQ(at("txtDescRetenciones").top(), t1 + 195);
    EXPECT_EQ(at("txtRetenciones").text, QStringLiteral("$12.00"));
    EXPECT_EQ(at("txtDescRetenciones4").top(), t1 + 390);
    EXPECT_EQ(at("Label20").top(), t1 + 390 + 50);
    EXPECT_EQ(at("Field28").top(), t1 + 390 + 50);

    // Stamp block: 90 under the totals' lower edge, each row under the one
    // before, the frame and the section sized from the cadena.
    const double b = std::nearbyint(std::max(fondo(at("Field28")), at("Field33").text.isEmpty() ? 0.0 : fondo(at("Field33"))));
    // The base b is the lower of two edges, Field28 and Field33, rounded to a whole number.
    // Field33 counts only when it has text; otherwise its edge would push the block down for a
    // field that prints nothing.
    EXPECT_EQ(at("Label78").top(), b + 90);
    EXPECT_EQ(at("txtMetodoPago").top(), b + 90);
    EXPECT_EQ(at("Label30").top(), fondo(at("Label78")));
    EXPECT_EQ(at("Field16").top(), fondo(at("Label35")));
    EXPECT_EQ(at("imgCBB").top(), b + 150);
    // The frame ends 200 under the cadena in Field16 and the section 30 under the frame, so a
    // longer cadena makes both grow. When Field33 is empty, the section height for this document
    // comes to b + 2405.
    EXPECT_EQ(at("Shape6").height(), fondo(at("Field16")) + 200);
    EXPECT_EQ(d->sectionAt(QStringLiteral("GroupFooter2")).height, fondo(at("Shape6")) + 30);
    if (at("Field33").text.isEmpty())
        EXPECT_EQ(d->sectionAt(QStringLiteral("GroupFooter2")).height, b + 2405);

    d->Ruta = carpetaPdf("factura33");
    EXPECT_TRUE(d->esporto().ok);

    // A second lay-out gives the same pages.
    const QString antes = texto;
    // The first layout has already moved controls on this same object. A move counted from the
    // current place instead of the designed one, or a text consumed by the first pass, could make
    // the second pass differ. The comparison covers the text and its order, not positions.
    ASSERT_TRUE(report::layout(*d).ok);
    EXPECT_EQ(textoDe(*d->pages), antes);
}

TEST_F(Impresion33, TaxColumnShowsTheRowsTheLinesHaveStackedFromTheTop)
{
    // Articles as a user keys them: exempt IVA, IVA at 0 %, and IVA with
    // IVA and ISR withheld.
    auto impuesto = [](const QString& clase, const char* nombre, const char* factor, const char* tasa) {
        // Builds one line tax for an article. An empty rate leaves tasaOCuota at its default,
        // which is how the exempt tax is entered; a rate of "0.000000" is set explicitly and makes
        // a rated tax at zero, printed in a different row.
        lines::ImpuestoLinea i;
        i.retencionOTraslado = clase;
        i.impuesto = QLatin1String(nombre);
        i.tipoFactor = QLatin1String(factor);
        if (*tasa)
            i.tasaOCuota = Decimal::fromString(QLatin1String(tasa));
        return i;
    };
    const auto iva16 = impuesto(lines::kTraslado, "IVA", "Tasa", "0.16");
    QString error;
    // The articles cost 1000 each, so expected amounts can be read from the rates: 0.16 gives
    // $160.00, 0.106667 gives 106.667, printed as $106.67, and 0.10 gives $100.00.
    for (const auto& [clave, impuestos] : std::initializer_list<std::pair<const char*, QList<lines::ImpuestoLinea>>>{
             {"EXE-1", {impuesto(lines::kTraslado, "IVA", "Exento", "")}},
             {"CERO-1", {impuesto(lines::kTraslado, "IVA", "Tasa", "0.000000")}},
             {"RET-1", {iva16, impuesto(lines::kRetencion, "IVA", "Tasa", "0.106667"), impuesto(lines::kRetencion, "ISR", "Tasa", "0.10")}}})
        ASSERT_TRUE(f.empresa().agregaArticulo(QLatin1String(clave), QStringLiteral("ARTICULO ") + QLatin1String(clave),
                                               QStringLiteral("1000"), QStringLiteral("81111500"), QStringLiteral("E48"), impuestos,
                                               &error))
            << error.toStdString();

    // Rows expected to show, with their label and field tops (0: hidden).
    struct Fila {
        const char *etiqueta, *importe;
        double top, topImporte;
        const char* texto;
    };
    // Rows not listed in a case are expected to be hidden. A rated row advances the column by 210
    // and an exempt one by 150. With both, the next place is 630 + 210 + 150 = 990 and the
    // withheld heading stands at 990 + 270 = 1260; with exempt IVA alone it is 630 + 150 + 270 =
    // 1050.
    const struct {
        const char* caso;
        QList<EmpresaReal::Linea> lineas;
        std::vector<Fila> filas;
        bool retenidos;
        double topRetenidos; // one ISR-exempt label height under that row's place
    } casos[] = {
        {"rated and exempt IVA",
         {{QStringLiteral("SERV-1"), QStringLiteral("1"), {}}, {QStringLiteral("EXE-1"), QStringLiteral("1"), {}}},
         {{"lblTituloIvaTras", "txtIvaTras", 630, 615, "$160.00"}, {"lblIvaExento", "txtIvaExento", 840, 825, "$0.00"}},
         false,
         990 + 270},
        {"exempt IVA alone",
         {{QStringLiteral("EXE-1"), QStringLiteral("2"), {}}},
         {{"lblIvaExento", "txtIvaExento", 630, 615, "$0.00"}},
         false,
         780 + 270},
        {"IVA at 0 %", {{QStringLiteral("CERO-1"), QStringLiteral("1"), {}}}, {{"lblTituloIvaTras", "txtIvaTras", 630, 615, "$0.00"}}, false, 1110},
        {"IVA and ISR withheld",
         {{QStringLiteral("RET-1"), QStringLiteral("1"), {}}},
         {{"lblTituloIvaTras", "txtIvaTras", 630, 615, "$160.00"},
          {"lblTituloIvaRet", "txtIvaRet", 1110, 1110, "$106.67"},
          {"lblTituloIsrRet", "txtIsrRet", 1320, 1320, "$100.00"}},
         true,
         1110},
    };
    // All the label and amount pairs of the tax column. Each case walks the whole list, so a row
    // that shows when it should not fails just as a missing one does.
    const char* const todas[][2] = {{"lblTituloIvaTras", "txtIvaTras"}, {"lblIvaExento", "txtIvaExento"},
                                    {"lblTituloIepsTras", "txtIepsTras"}, {"lblIepsExento", "txtIepsExento"},
                                    {"lblTituloIsrTras", "txtIsrTras"},   {"lblIsrExento", "txtIsrExento"},
                                    {"lblTituloIvaRet", "txtIvaRet"},     {"lblTituloIepsRet", "txtIepsRet"},
                                    {"lblTituloIsrRet", "txtIsrRet"}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        EmpresaReal::Captura c = EmpresaReal::capturaFactura();
        c.lineas = caso.lineas;
        const auto g = documento33(c);
        auto d = preparar(g);
        ASSERT_TRUE(d);
        ASSERT_TRUE(report::layout(*d).ok);
        auto at = [&](const char* n) -> report::Control& { return d->at(QLatin1String(n)); };
        for (const auto& [etiqueta, importe] : todas) {
            // The names are compared by content with qstrcmp, because comparing two const char
            // pointers would compare addresses.
            const auto it = std::find_if(caso.filas.begin(), caso.filas.end(),
                                         [&](const Fila& fila) { return qstrcmp(fila.etiqueta, etiqueta) == 0; });
            const bool ver = it != caso.filas.end();
            EXPECT_EQ(at(etiqueta).visible, ver) << etiqueta;
            EXPECT_EQ(at(importe).visible, ver) << importe;
            // Only visible rows have their place and text checked against the table; for hidden
            // ones it is enough that the label and the amount are both hidden.
            if (!ver)
                continue;
            EXPECT_EQ(at(etiqueta).top(), it->top) << etiqueta;
            EXPECT_EQ(at(importe).top(), it->topImporte) << importe;
            EXPECT_EQ(at(importe).text, QLatin1String(it->texto)) << importe;
        }
        EXPECT_TRUE(at("lblImpuestosTrasladados").visible);
        EXPECT_EQ(at("lblImpuestosTrasladados").top(), 630);
        // The withheld heading gets its place even when it is hidden, so its top is checked in
        // each case. In the withheld case the IVA row at 1110 puts the next at 1320; the hidden
        // IEPS row takes no height, so the ISR row prints at that same 1320.
        EXPECT_EQ(at("lblImpuestosRetenidos").visible, caso.retenidos);
        EXPECT_EQ(at("lblImpuestosRetenidos").top(), caso.topRetenidos);
        // The hidden withheld IEPS row keeps its place under the IVA row.
        if (caso.retenidos)
            EXPECT_EQ(at("lblTituloIepsRet").top(), 1320);
    }
    // Line taxes held by their SAT key, as the capture saves them, print the
    // rows they print under the catalogue's description.
    {
        EmpresaReal::Captura c = EmpresaReal::capturaFactura();
        c.lineas = {{QStringLiteral("RET-1"), QStringLiteral("1"), {}}, {QStringLiteral("EXE-1"), QStringLiteral("1"), {}}};
        // Saved through f.documento and not documento33, because documento33 would replace the SAT
        // keys of the line taxes with descriptions, and this part needs the keys for its first
        // pass.
        const auto g = f.documento(c);
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET VERSIONCFDI = NULL WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
        // Confirms the starting point: the taxes are held as '001' (ISR) or '002' (IVA). Without
        // it, both passes below could read descriptions and agree without testing the keys.
        ASSERT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ? AND IMPUESTO NOT IN ('001', '002')"),
                              {g.serie, g.folio})
                      .toLongLong(),
                  0);
        QStringList filas[2];
        // The first pass prints from the keys, and the end of its body converts the rows to
        // descriptions for the second. The conversion runs again after the second pass, so it must
        // also succeed on rows already converted.
        for (QStringList& vistas : filas) {
            auto d = preparar(g);
            ASSERT_TRUE(d);
            ASSERT_TRUE(report::layout(*d).ok);
            for (const auto& [etiqueta, importe] : todas) {
                const report::Control& e = d->at(QLatin1String(etiqueta));
                const report::Control& i = d->at(QLatin1String(importe));
                if (e.visible || i.visible)
                    vistas << QStringLiteral("%1 %2 %3 %4").arg(QLatin1String(etiqueta)).arg(e.top()).arg(i.top()).arg(i.text);
            }
            ASSERT_TRUE(test::ImpuestosPorDescripcion(db(), g.serie, g.folio));
        }
        EXPECT_EQ(filas[0], filas[1]);
        EXPECT_TRUE(filas[0].contains(QStringLiteral("lblTituloIvaTras 630 615 $160.00"))) << filas[0].join(u'\n').toStdString();
        // The four rows are transferred IVA, exempt IVA, withheld IVA and withheld ISR. The count
        // catches an extra row that would appear in both passes and so escape the comparison
        // above.
        EXPECT_EQ(filas[0].size(), 4) << filas[0].join(u'\n').toStdString();
    }
    // Withheld and exempt taxes together, on paper.
    EmpresaReal::Captura c = EmpresaReal::capturaFactura();
    c.lineas = {{QStringLiteral("RET-1"), QStringLiteral("1"), {}}, {QStringLiteral("EXE-1"), QStringLiteral("1"), {}}};
    auto d = preparar(documento33(c));
    ASSERT_TRUE(d);
    ASSERT_TRUE(report::layout(*d).ok);
    const QString texto = textoDe(*d->pages);
    for (const char* t : {"IMPUESTOS TRASLADADOS", "IVA EXENTO:", "IMPUESTOS RETENIDOS", "$106.67", "$100.00"})
        EXPECT_TRUE(texto.contains(QLatin1String(t))) << t;
    d->Ruta = carpetaPdf("factura33_impuestos");
    EXPECT_TRUE(d->esporto().ok);
}

TEST_F(Impresion33, FiveLocalTaxesAllPrintAndCurrencyMasks)
{
    EmpresaReal::Captura c = EmpresaReal::capturaFactura();
    c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("1234.5")}};
    c.folioTempImpLocales =
        locales({{true, "LOCAL 1", 3, 10}, {true, "LOCAL 2", 3, 20}, {true, "LOCAL 3", 3, 30}, {true, "LOCAL 4", 3, 40}, {true, "LOCAL 5", 3, 50}})
            .folioTemp;
    const auto g = documento33(c);
    auto d = preparar(g);
    ASSERT_TRUE(d);
    // The mask depends on the exact spelling of the currency: "Euro" and "E" give the euro sign,
    // and so does "EUROS" with blanks around it, but "euro" in lower case, "EUR" and "EURO" keep
    // the peso mask.
    const struct {
        const char* moneda;
        bool euro;
    } casos[] = {{"Euro", true}, {" EUROS ", true}, {"E", true}, {"euro", false}, {"EUR", false}, {"EURO", false}, {"Peso Mexicano", false}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.moneda);
        // The currency changes in the table after the document was prepared. The next layout reads
        // the row again, so one document object serves all the cases, and each layout must also
        // undo the mask left by the case before it.
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET MONEDA = ? WHERE SERIE = ? AND FOLIO = ?"),
                              {QLatin1String(caso.moneda), g.serie, g.folio}));
        ASSERT_TRUE(report::layout(*d).ok);
        const QString subtotal = d->at(QStringLiteral("Field18")).text;
        EXPECT_EQ(subtotal.startsWith(QStringLiteral("€")), caso.euro) << subtotal.toStdString();
        if (caso.euro)
            EXPECT_EQ(subtotal, QStringLiteral("€1,234.50"));
        EXPECT_EQ(d->at(QStringLiteral("txtIvaTras")).text.startsWith(QStringLiteral("€")), caso.euro);
        // Local taxes keep the peso mask; none is left out.
        const QString texto = textoDe(*d->pages);
        // The amounts are 10 times the number of the tax, so each name can be matched with its own
        // amount: LOCAL 3 prints $30.00. They start with the peso sign in the euro cases too.
        for (int i = 1; i <= 5; ++i) {
            EXPECT_TRUE(texto.contains(QStringLiteral("LOCAL %1").arg(i))) << i;
            EXPECT_TRUE(texto.contains(QStringLiteral("$%1.00").arg(10 * i))) << i;
        }
        // With all five slots visible, the fifth lies four slot heights under the first: 4 * 195 =
        // 780.
        EXPECT_EQ(d->at(QStringLiteral("txtDescTraslados5")).top(), d->at(QStringLiteral("txtDescTraslados")).top() + 4 * 195);
    }
}

TEST_F(Impresion33, PageEstimateAndTitlesOnEveryPage)
{
    const auto g = documento33(EmpresaReal::capturaFactura());
    auto d = preparar(g);
    ASSERT_TRUE(d);
    // The estimate is the number of lines divided by 16 and rounded up, with at least one page: 16
    // lines give 1, 17 give 2 and 33 give 3. The values stand on both sides of each limit, and
    // zero lines still count as one page.
    const struct {
        double registros, paginas;
    } casos[] = {{0, 1}, {1, 1}, {16, 1}, {17, 2}, {32, 2}, {33, 3}};
    for (const auto& c : casos) {
        // The count is set by hand, so the estimate is tested apart from the lines the document
        // really has. It has to be set before the layout, which computes paginas from it.
        d->registros = c.registros;
        ASSERT_TRUE(report::layout(*d).ok);
        EXPECT_EQ(d->paginas, c.paginas) << c.registros;
    }
    // The real count of lines: column titles on the lines' pages, and the
    // seal caption prints.
    d->registros = 2;
    // The count goes back to the two lines the document holds, which brings the estimate down to
    // one page. The issuer's seal caption checked below depends on that: with an estimate of two
    // pages it is taken off, as the long invoice further down shows.
    ASSERT_TRUE(report::layout(*d).ok);
    EXPECT_EQ(d->partidasImpresas(), 2);
    const QString texto = textoDe(*d->pages);
    EXPECT_TRUE(texto.contains(QStringLiteral("SELLO DIGITAL DEL EMISOR")));
    for (const char* titulo : {"CANTIDAD", "UNIDAD", "CLAVE", "DESCRIPCION", "PRECIO UNIT.", "DESCUENTO", "IMPORTE"})
        EXPECT_TRUE(texto.contains(QLatin1String(titulo))) << titulo;
    // The heading's captions as designed, blanks included.
    const std::pair<const char*, const char*> captions[] = {
        {"lblSerieFolio", "SERIE - FOLIO"}, {"lblNombre", "NOMBRE    :"},  {"lblRFC", "RFC    :"},
        {"lblColonia", "COLONIA :"},        {"lblCiudad", "CIUDAD      :"}, {"lblUsoCFDI", "USO CFDI :"},
        {"lblResidenciaFiscal", "RESIDENCIA FISCAL     :"}};
    for (const auto& [nombre, caption] : captions)
        EXPECT_EQ(d->at(QLatin1String(nombre)).text, QLatin1String(caption)) << nombre;

    // Twenty lines, estimated on two pages: the first page's footer takes
    // the caption off the issuer's seal, which the totals then print without.
    EmpresaReal::Captura larga = EmpresaReal::capturaFactura();
    larga.lineas.clear();
    // Twenty lines are over the limit of 16, so the estimate becomes two pages, and the page count
    // checked below must reach at least two as well.
    for (int i = 0; i < 20; ++i)
        larga.lineas.append({QStringLiteral("SERV-1"), QStringLiteral("1"), {}});
    auto dl = preparar(documento33(larga));
    ASSERT_TRUE(dl);
    ASSERT_TRUE(report::layout(*dl).ok);
    EXPECT_EQ(dl->paginas, 2);
    // Lines without a property-tax account are 585 high, the separator
    // under the keys they print.
    EXPECT_EQ(dl->sectionAt(QStringLiteral("Detail")).height, 585);
    EXPECT_LT(dl->at(QStringLiteral("Line13")).rect.top(), 585);
    ASSERT_GE(dl->pages->pageCount(), 2);
    const QString todo = textoDe(*dl->pages);
    EXPECT_FALSE(todo.contains(QStringLiteral("SELLO DIGITAL DEL EMISOR")));
    // Only the issuer's caption is dropped; the caption of the SAT seal still prints, which also
    // shows that the stamp block itself was not lost.
    EXPECT_TRUE(todo.contains(QStringLiteral("SELLO DIGITAL DEL SAT")));
    const QString pdf = carpetaPdf("factura33_paginas") + QStringLiteral("A20.PDF");
    EXPECT_TRUE(report::exportPdf(*dl->pages, pdf).ok);
}

TEST_F(Impresion33, IneInvoiceListsEachEntityOnceWithLinesOnce)
{
    complements::CapturaINE ine;
    // The process is chosen first, then the three entity fields are filled and registrar() adds
    // them to the list. The same fields are filled again for the second entity, so leaving out the
    // first registrar() would lose JALISCO.
    ine.procesoElegido(QStringLiteral("Campaña"));
    ine.entidad = QStringLiteral("JAL - JALISCO");
    ine.ambito = QStringLiteral("Local");
    ine.claveContabilidad = QStringLiteral("123456");
    ine.registrar();
    ine.entidad = QStringLiteral("QUE - QUERETARO");
    ine.ambito = QStringLiteral("Federal");
    ine.claveContabilidad = QStringLiteral("654321");
    ine.registrar();
    // The key starts with folio 0 and its folioTemp is read only after the save, when it
    // identifies the staged entities. Copying it into the capture earlier would leave the invoice
    // without its INE data.
    complements::LlaveCaptura llave{0, EmpresaReal::kUsuario};
    QString error;
    ASSERT_TRUE(ine.guardarTemporal(db(), llave, &error)) << error.toStdString();
    EmpresaReal::Captura c = EmpresaReal::capturaFactura();
    c.complementos = QStringLiteral("INE");
    c.folioTempINE = llave.folioTemp;
    // The third concept line matters together with the two entities: a print that crossed entities
    // with lines would repeat each line, and the check that SERV-1 appears exactly once would
    // fail.
    c.lineas.append({QStringLiteral("TOR-1"), QStringLiteral("4"), {}});
    c.folioTempImpLocales = locales({{false, "RET LOCAL", 2, 7}}).folioTemp;
    const auto g = f.documento(c);

    // With a pagaré its Label55 reads serie, two blanks and folio.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET PAGARE = '3/30', PLAZO = '30' WHERE SERIE = ? AND FOLIO = ?"),
                          {g.serie, g.folio}));
    const QString carpeta = carpetaPdf("ine");
    // Version 4.0 goes first because the 3.3 pass clears VERSIONCFDI in the stored row and nothing
    // sets it back. Both passes print the same document, which is why it was saved without the 3.3
    // conversion.
    for (const QString version : {QStringLiteral("4.0"), QString()}) {
        SCOPED_TRACE(version.isEmpty() ? "3.3" : "4.0");
        if (version.isEmpty())
            ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET VERSIONCFDI = NULL WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
        ArgumentosImpresion a = argumentos(g, version);
        a.permanecerAbierto = false;
        // No receiver is given in the services, so the layout is taken from r.diseno. The driver
        // gets complements::NombreEntidadINE as a function, and the expected file name is the
        // serie followed directly by the folio and .PDF.
        const ResultadoImpresion r = ImprimirFacturaINE(db(), a, carpeta, servicios(nullptr), &complements::NombreEntidadINE);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_TRUE(r.diseno->descargado());
        EXPECT_TRUE(QFile::exists(carpeta + g.serie + QString::number(g.folio) + QStringLiteral(".PDF")));
        const QString texto = textoDe(*r.diseno->pages);
        EXPECT_TRUE(texto.contains(QStringLiteral("COMPLEMENTO INE")));
        EXPECT_TRUE(texto.contains(QStringLiteral("JAL - JALISCO")));
        EXPECT_TRUE(texto.contains(QStringLiteral("QUE - QUERETARO")));
        EXPECT_TRUE(texto.contains(QStringLiteral("654321")));
        EXPECT_TRUE(texto.contains(QStringLiteral("RET LOCAL")));
        EXPECT_TRUE(texto.contains(QStringLiteral("$7.00")));
        // The local rate keeps its two-decimal mask.
        const report::Item* tasa = r.diseno->pages->find(QStringLiteral("txtTasaRetenciones"));
        ASSERT_TRUE(tasa);
        EXPECT_EQ(tasa->text, QStringLiteral("2.00"));
        EXPECT_EQ(r.diseno->documentName, QStringLiteral("Documento Electrónico"));
        EXPECT_GE(r.diseno->at(QStringLiteral("Line12")).top(), fondo(r.diseno->at(QStringLiteral("Shape7")))) << "rule under the INE box";
        EXPECT_EQ(texto.count(QStringLiteral("SERV-1")), 1) << "each concept line once";
        // The SAT keys are columns of the line, headed with the others on
        // each page, not captioned on every line.
        ASSERT_GT(texto.count(QStringLiteral("PRECIO UNIT.")), 0);
        for (const char* titulo : {"CLAVE UNIDAD", "CLAVE PROD SERV"})
            EXPECT_EQ(texto.count(QLatin1String(titulo)), texto.count(QStringLiteral("PRECIO UNIT."))) << titulo;
        EXPECT_TRUE(r.diseno->at(QStringLiteral("txtRegimen")).text.contains(QStringLiteral(" - ")))
            << r.diseno->at(QStringLiteral("txtRegimen")).text.toStdString();
        // The reduced layout prints only city and state here, while the generic 3.3 invoice puts
        // the postal code and a dash in front of them in the control of the same name.
        EXPECT_FALSE(r.diseno->at(QStringLiteral("txtExpedidoEn")).text.contains(QStringLiteral(" - "))) << "city and state only";
        // The two texts differ only in their blanks: the viewer's caption has one between serie
        // and folio, and Label55 on the pagaré has two.
        EXPECT_EQ(r.diseno->caption, g.serie + QLatin1Char(' ') + QString::number(g.folio));
        EXPECT_EQ(r.diseno->at(QStringLiteral("Label55")).text, g.serie + QStringLiteral("  ") + QString::number(g.folio));
        const report::Item* valor = r.diseno->pages->find(QStringLiteral("Label50"));
        ASSERT_TRUE(valor) << "the pagaré prints";
        EXPECT_TRUE(valor->text.startsWith(QStringLiteral("VALOR RECIBIDO  A MI (NUESTRA) ENTERA SATISFACCION")));
    }
}

TEST_F(Impresion33, UsedVehicleInvoiceWritesItsPdfOnlyWithOptionOne)
{
    complements::DatosVehiculoUsado v;
    // The amounts have two decimals and are expected on paper with six and with thousands
    // separators: 250000.25 prints as 250,000.250000. The ampersand in the brand must print as it
    // was typed.
    v.montoAdquisicion = Decimal::fromString(QStringLiteral("250000.25"));
    v.montoEnajenacion = Decimal::fromString(QStringLiteral("0.25"));
    v.claveVehicular = QStringLiteral("0012345");
    v.marca = QStringLiteral("VW & CO");
    v.tipo = QStringLiteral("SEDAN");
    v.modelo = QStringLiteral("2018");
    v.niv = QStringLiteral("3VWFE21C04M000001");
    v.valor = Decimal(1500);
    v.conAduana = true;
    v.numeroAduana = QStringLiteral("1234567");
    v.fecha = QDate(2017, 6, 30);
    v.aduana = QStringLiteral("NUEVO LAREDO");
    complements::LlaveCaptura llave{0, EmpresaReal::kUsuario};
    QString error;
    ASSERT_TRUE(complements::GuardarTempVehiculoUsado(db(), llave, v, QStringLiteral("CAJA1"), &error)) << error.toStdString();
    EmpresaReal::Captura c = EmpresaReal::capturaFactura();
    c.complementos = QStringLiteral("VEHICULOS USADOS");
    c.folioTempVehiculoUsado = llave.folioTemp;
    const auto g = documento33(c);

    const QString carpeta = carpetaPdf("vehiculo");
    const QString pdf = carpeta + g.serie + QString::number(g.folio) + QStringLiteral(".PDF");
    // The folder outlives a run, so a PDF left by an earlier one is removed first. Otherwise the
    // check that option 0 writes nothing would find the old file.
    QFile::remove(pdf);
    ArgumentosImpresion a = argumentos(g);
    a.opcion = 0;
    ResultadoImpresion r = ImprimirFacturaVehiculoUsado(db(), a, carpeta, servicios(nullptr));
    // Shown without option 1: nothing written, the viewer stays.
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_FALSE(r.diseno->descargado());
    EXPECT_FALSE(QFile::exists(pdf));

    // Only the option changes from the first print to the second, so the PDF and the unloaded
    // viewer come from option 1 alone.
    a.opcion = 1;
    r = ImprimirFacturaVehiculoUsado(db(), a, carpeta, servicios(nullptr));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.diseno->descargado());
    EXPECT_TRUE(QFile::exists(pdf));
    const QString texto = textoDe(*r.diseno->pages);
    for (const char* t : {"COMPLEMENTO VEHICULOS USADOS", "VW & CO", "250,000.250000", "3VWFE21C04M000001", "1234567", "2017-06-30",
                          "NUEVO LAREDO"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t;
    // Each amount ends short of the column to its right: the sale amount
    // and the vehicle key read as two values, not one long number.
    const auto caja = [&](const char* nombre) {
        for (const report::Page& pg : r.diseno->pages->pages)
            for (const report::Item& it : pg.items)
                if (it.name == QLatin1String(nombre))
                    return it.rect;
        return QRectF();
    };
    for (const auto& [monto, siguiente] : {std::pair{"txtMontoAdquisicion", "txtMontoEnajenacion"},
                                           std::pair{"txtMontoEnajenacion", "txtClaveVehicular"},
                                           std::pair{"Label134", "Label135"}}) {
        ASSERT_FALSE(caja(monto).isNull() || caja(siguiente).isNull()) << monto;
        // At least 50 units must separate the right edge of a value from the left edge of the
        // next. The last pair applies the same rule to two labels.
        EXPECT_LE(caja(monto).right() + 50, caja(siguiente).left()) << monto << " / " << siguiente;
    }
    ASSERT_GT(texto.count(QStringLiteral("PRECIO UNIT.")), 0);
    for (const char* titulo : {"CLAVE UNIDAD", "CLAVE PROD SERV"})
        EXPECT_EQ(texto.count(QLatin1String(titulo)), texto.count(QStringLiteral("PRECIO UNIT."))) << titulo;
    auto* vu = dynamic_cast<ArFactura33VU*>(r.diseno.get());
    ASSERT_TRUE(vu);
    EXPECT_EQ(vu->DComplementoVU, 1);
    // The viewer's caption has one blank; the second name line is the taxpayer's name.
    EXPECT_EQ(r.diseno->caption, g.serie + QLatin1Char(' ') + QString::number(g.folio));
    const QString contribuyente = db().scalar(QStringLiteral("SELECT CONTRIBUYENTE FROM VARSIS")).toString();
    const QString empresa = db().scalar(QStringLiteral("SELECT EMPRESA FROM VARSIS")).toString();
    // When the taxpayer's name equals the company's, the second name line is left blank; the
    // expectation reads both names from VARSIS and follows that rule.
    EXPECT_EQ(r.diseno->at(QStringLiteral("Label39")).text, contribuyente == empresa ? QString() : contribuyente);
}

TEST_F(Impresion33, UsedVehicleBlocksFollowTheRowsComplement)
{
    // Rows that say nothing of their complement print the vehicle blocks;
    // rows of another complement do not.
    const auto g = documento33(EmpresaReal::capturaFactura());
    // No value stands for a row without the column, which counts as a vehicle row. The comparison
    // with VEHICULOSUSADOS respects case: the same word in lower case turns the blocks off, as
    // "INE" does.
    const std::pair<std::optional<QVariant>, int> casos[] = {
        {std::nullopt, 1}, {QVariant(QStringLiteral("INE")), 0}, {QVariant(QStringLiteral("vehiculosusados")), 0},
        {QVariant(QStringLiteral("VEHICULOSUSADOS")), 1}};
    for (const auto& [valor, esperado] : casos) {
        SCOPED_TRACE(valor ? valor->toString().toStdString() : "sin columna");
        // Each case prepares a new document because the column is altered in the rows it holds.
        // The change has to come before the layout, which sets DComplementoVU from them.
        auto d = preparar<ArFactura33VU>(g, QStringLiteral("ArFactura33VU"));
        ASSERT_TRUE(d);
        test::CambiarColumna(*d, QStringLiteral("complemento"), valor);
        ASSERT_TRUE(report::layout(*d).ok);
        EXPECT_EQ(d->DComplementoVU, esperado);
    }
}

TEST_F(Impresion33, AddendaTextBreaksTheReducedInvoicesBeforeTheirExtras)
{
    // A line with addenda text enables the break under the stamp block: what
    // follows starts a page of its own, without column headings.
    const auto g = documento33(EmpresaReal::capturaFactura());
    for (const char* diseno : {"ArFactura33INE", "ArFactura33VU"}) {
        SCOPED_TRACE(diseno);
        for (const bool conAddenda : {true, false}) {
            auto d = preparar(g, QLatin1String(diseno));
            ASSERT_TRUE(d);
            // The text is put in each row of the prepared document, not in the database, so the
            // same saved invoice serves both cases. Without addenda the column holds a null
            // string, which must leave the break disabled.
            test::ColumnaEnCadaFila(*d, QStringLiteral("ADDENDA"), conAddenda ? QStringLiteral("ORDEN DE COMPRA 4471") : QString());
            ASSERT_TRUE(report::layout(*d).ok);
            EXPECT_EQ(d->at(QStringLiteral("PageBreak1")).enabled, conAddenda);
            const report::Document& doc = *d->pages;
            // Keeps the index of the last page that carries the SAT seal, counted from zero. It
            // starts at -1 so that a missing seal is caught by the assertion and does not reach
            // the arithmetic on pages.
            int sellos = -1;
            for (int p = 0; p < doc.pageCount(); ++p) {
                if (doc.pageText(p).contains(QStringLiteral("SELLO DIGITAL DEL SAT")))
                    sellos = p;
            }
            ASSERT_GE(sellos, 0);
            // If the seal is on page index 0, the document has 0 + 2 = 2 pages with the addenda
            // and 0 + 1 = 1 without it: the break adds exactly one page.
            EXPECT_EQ(doc.pageCount(), sellos + (conAddenda ? 2 : 1));
            // The condition on conAddenda limits this check to the broken case. Without the break
            // the last page is the one with the seal and may carry the column headings.
            EXPECT_FALSE(doc.pageText(doc.pageCount() - 1).contains(QStringLiteral("PRECIO UNIT.")) && conAddenda);
            // The text itself prints on the page after the break.
            EXPECT_EQ(doc.pageText(doc.pageCount() - 1).contains(QStringLiteral("ORDEN DE COMPRA 4471")), conAddenda);
            EXPECT_FALSE(doc.pageText(sellos).contains(QStringLiteral("ORDEN DE COMPRA 4471")) && conAddenda);
        }
    }
}

TEST_F(Impresion33, AddendaTextSendsWhatFollowsTheTotalsToANewPage)
{
    // The break stands at the foot of the totals, however tall the stamp
    // block left them: the guarantee after them starts a page of its own.
    EmpresaReal::Captura c = EmpresaReal::capturaFactura();
    // The observations go in through the capture's own hook, so the document is saved and sealed
    // with them. The guarantee is written straight to the table afterwards, before preparar reads
    // the row.
    c.ajustar = [](invoicing::DocumentoCaptura& d) { d.observaciones = QStringLiteral("ENTREGA EN ALMACEN CENTRAL"); };
    const auto g = documento33(c);
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET GARANTIA = ? WHERE SERIE = ? AND FOLIO = ?"),
                          {QString::fromUtf8("UN AÑO EN PARTES"), g.serie, g.folio}));
    for (const bool conAddenda : {true, false}) {
        SCOPED_TRACE(conAddenda);
        auto d = preparar(g);
        ASSERT_TRUE(d);
        test::ColumnaEnCadaFila(*d, QStringLiteral("ADDENDA"), conAddenda ? QStringLiteral("ORDEN DE COMPRA 4471") : QString());
        ASSERT_TRUE(report::layout(*d).ok);
        const report::Document& doc = *d->pages;
        // Both indexes start at -1. The guarantee serves as the marker for what follows the
        // totals: one page after the seal when the break is on, and on the seal's page when it is
        // off.
        int sellos = -1, garantia = -1;
        for (int p = 0; p < doc.pageCount(); ++p) {
            if (doc.pageText(p).contains(QStringLiteral("SELLO DIGITAL DEL SAT")))
                sellos = p;
            if (doc.pageText(p).contains(QString::fromUtf8("UN AÑO EN PARTES")))
                garantia = p;
        }
        ASSERT_GE(sellos, 0);
        EXPECT_EQ(garantia, conAddenda ? sellos + 1 : sellos);
        // The guarantee must be on the last page, so the break may not leave an empty page behind
        // it.
        EXPECT_EQ(doc.pageCount(), garantia + 1);
        d->Ruta = carpetaPdf(conAddenda ? "salto_addenda" : "salto_sin_addenda");
        EXPECT_TRUE(d->esporto().ok);
    }
}

TEST_F(Impresion33, ReducedInvoicesKeepTotalsStampAndExtrasInTheReportFooter)
{
    // The sections of the reduced layouts in their order. GroupFooter2, which carries the stamp
    // block in the generic 3.3 invoice, is not among them: here the totals and the stamp are in
    // ReportFooter.
    const QStringList siete{QStringLiteral("ReportHeader"), QStringLiteral("PageHeader"), QStringLiteral("GroupHeader1"),
                            QStringLiteral("Detail"),       QStringLiteral("GroupFooter1"), QStringLiteral("PageFooter"),
                            QStringLiteral("ReportFooter")};
    const auto g = documento33(EmpresaReal::capturaFactura());
    for (const char* diseno : {"ArFactura33INE", "ArFactura33VU", "ArFactura33VUPreview"}) {
        SCOPED_TRACE(diseno);
        auto d = preparar(g, QLatin1String(diseno));
        ASSERT_TRUE(d);
        QStringList nombres;
        for (const report::Section& s : d->sections)
            nombres << s.name;
        EXPECT_EQ(nombres, siete);
        // The extras keep their order below the totals, after the break.
        const double salto = d->at(QStringLiteral("PageBreak1")).top();
        // The comparison starts at the break and then moves on to each control in turn, so it
        // proves both that the extras lie under the break and that each one lies under the one
        // before.
        double anterior = salto;
        for (const char* c : {"Field19", "Shape4", "LBLGARANTIA", "IMGCUPON", "LBLSERVICIO", "ImgPromocion"}) {
            EXPECT_GT(d->at(QLatin1String(c)).top(), anterior) << c;
            anterior = d->at(QLatin1String(c)).top();
        }
    }
    // The footer height by the extras present; without a note the guarantee
    // takes the note's place.
    const double propia = 8010, arriba = 7695;
    // Expected footer height and guarantee top for each mix of extras. With both guarantee and
    // service the height is 8010. The guarantee moves up to 5670 when there is no pagaré and stays
    // at 7695 with one; its top is checked only in cases that have a guarantee.
    const struct {
        const char *pagare, *garantia, *servicio;
        double alto, garantiaTop;
    } casos[] = {
        {"", "", "", 3570, arriba},
        {"", "UN AÑO", "", 7500, 5670},
        {"", "", "MANTENIMIENTO", 9450, arriba},
        {"", "UN AÑO", "MANTENIMIENTO", propia, 5670},
        {"3/30", "UN AÑO", "", 7500, arriba},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.pagare) + "|" + caso.garantia + "|" + caso.servicio);
        // Writes the three texts in each case, the empty ones too, so nothing from the previous
        // case remains in the row.
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET PAGARE = ?, PLAZO = '30', GARANTIA = ?, SERVICIO = ? WHERE SERIE = ? AND FOLIO = ?"),
                              {QString::fromUtf8(caso.pagare), QString::fromUtf8(caso.garantia), QString::fromUtf8(caso.servicio), g.serie, g.folio}));
        for (const char* diseno : {"ArFactura33INE", "ArFactura33VU"}) {
            SCOPED_TRACE(diseno);
            auto d = preparar(g, QLatin1String(diseno));
            ASSERT_TRUE(d);
            // The height is read before the layout, as the preparation left it. In the last case
            // the guarantee's top, 7695, lies under that height of 7500, so the text check after
            // the layout shows that it still prints.
            EXPECT_EQ(d->sectionAt(QStringLiteral("ReportFooter")).height, caso.alto);
            if (*caso.garantia)
                EXPECT_EQ(d->at(QStringLiteral("LBLGARANTIA")).top(), caso.garantiaTop);
            ASSERT_TRUE(report::layout(*d).ok);
            if (*caso.garantia)
                EXPECT_TRUE(textoDe(*d->pages).contains(QString::fromUtf8(caso.garantia)));
            // Two cases share the height 7500, one with a pagaré and one without. The added "p"
            // gives them separate folders; with the height alone the second PDF would replace the
            // first.
            d->Ruta = carpetaPdf((std::string("extras_") + diseno + "_" + std::to_string(int(caso.alto)) + (*caso.pagare ? "p" : "")).c_str());
            EXPECT_TRUE(d->esporto().ok);
        }
    }
}

TEST_F(Impresion33, PreviewBesideAStoredCreditNoteLeavesTheDatabaseIdentical)
{
    const auto g = documento33(EmpresaReal::capturaFactura());
    // A stored credit note under the same serie and folio.
    const auto nota = f.documento(EmpresaReal::capturaNotaCredito());
    // The note's rows are moved to the serie and folio of the invoice. IMPUESTOS and
    // COMP_RELACIONADOS serve both kinds of document, so from here on they may hold rows of the
    // two under one number, where a clean-up after the preview by serie and folio could remove too
    // much.
    for (const char* t : {"NOTASCRED", "DETNCRED", "IMPUESTOS", "COMP_RELACIONADOS"})
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE %1 SET SERIE = ?, FOLIO = ? WHERE SERIE = ? AND FOLIO = ?").arg(QLatin1String(t)),
                              {g.serie, g.folio, nota.serie, nota.folio}))
            << t << ": " << db().lastError().toStdString();
    // A snapshot is the number of rows each table holds for this serie and folio. It covers the
    // invoice's tables as well as the credit note's.
    auto foto = [&] {
        QStringList s;
        for (const char* t : {"FACTURAS", "DETFAC", "NOTASCRED", "DETNCRED", "DATOSELECTRONICA", "IMPUESTOS", "COMP_RELACIONADOS",
                              "ADDENDA", "IMPLOCALES"})
            s << QLatin1String(t) + QLatin1Char('=')
                    + db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(QLatin1String(t)),
                                  {g.serie, g.folio})
                          .toString();
        return s;
    };
    // Taken after the note has been moved, so that the comparison shows only what the preview
    // itself does.
    const QStringList antes = foto();
    const QString carpeta = carpetaPdf("vista");
    const QString pdf = carpeta + g.serie + QString::number(g.folio) + QStringLiteral(".PDF");
    QFile::remove(pdf);
    // The preview receives a function that builds the document and reports a failure through the
    // error pointer. The function runs the ordinary invoice driver, with the design replaced by
    // the preview one.
    const ResultadoVistaPrevia r = VistaPrevia(db(), [&](QString* error) -> std::shared_ptr<ReporteDocumento> {
        ArgumentosImpresion a = argumentos(g);
        a.vistaPrevia = true;
        // The arguments do not ask for the layout to stay open, and yet the preview must: the
        // check below that it was not unloaded shows that vistaPrevia prevails.
        a.permanecerAbierto = false;
        std::shared_ptr<ReporteDocumento> hecho;
        ServiciosImpresion s = servicios(&hecho);
        s.crearDiseno = [crear = s.crearDiseno](const QString&) { return crear(QStringLiteral("ArFactura33Preview")); };
        const ResultadoImpresion p = ImprimirFactura(a, LeerImpresionFactura(db(), a, carpeta), s);
        if (!p.ok)
            *error = p.error;
        return hecho;
    });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(foto(), antes);
    EXPECT_FALSE(r.diseno->descargado()) << "a preview stays open";
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(textoDe(*r.diseno->pages).contains(QStringLiteral("VISTA PREVIA")));
}

TEST_F(Impresion33, LinesFindTheirBlocksPastSixteenBitControlNumbers)
{
    const auto g = documento33(EmpresaReal::capturaFactura());
    // The second line: a control number past 32767, a predial account.
    const QVariant control =
        db().scalar(QStringLiteral("SELECT MAX(CONTROL) FROM DETFAC WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio});
    // The line and its taxes are joined by CONTROL, so both tables are renumbered together. The
    // value 40000 is above 32767, the largest signed 16-bit number; a narrower variable would not
    // match it.
    for (const char* t : {"DETFAC", "IMPUESTOS"})
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE %1 SET CONTROL = 40000 WHERE SERIE = ? AND FOLIO = ? AND CONTROL = ?").arg(QLatin1String(t)),
                              {g.serie, g.folio, control}));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DETFAC SET CLAVEPREDIAL = '12-345-678' WHERE SERIE = ? AND FOLIO = ? AND CONTROL = 40000"),
                          {g.serie, g.folio}));
    auto d = preparar(g);
    ASSERT_TRUE(d);
    d->ReporteDetallado = 1;
    ASSERT_TRUE(report::layout(*d).ok);
    const QString texto = textoDe(*d->pages);
    EXPECT_TRUE(texto.contains(QStringLiteral("12-345-678")));
    // Two appearances, one for each line. If the renumbered line did not find its taxes, only the
    // first would print the block and the count would be 1.
    EXPECT_EQ(texto.count(QStringLiteral("Impuestos por Partida")), 2) << texto.toStdString();
    // Without the detailed printout no line shows its taxes.
    d->ReporteDetallado = 0;
    ASSERT_TRUE(report::layout(*d).ok);
    EXPECT_FALSE(textoDe(*d->pages).contains(QStringLiteral("Impuestos por Partida")));
}

TEST_F(Impresion33, GenericReceiverWithoutBreakdownPrintsZeroAmounts)
{
    const auto g = documento33(EmpresaReal::capturaFactura());
    // Zeros need both conditions: one of the two generic RFCs and no breakdown. The last two cases
    // remove one condition each, the generic RFC with breakdown and an ordinary customer without
    // it, and must keep the real amounts.
    const struct {
        QString rfc;
        qint16 desglose;
        bool ceros;
    } casos[] = {{QStringLiteral("XAXX010101000"), 0, true},
                 {QStringLiteral("XEXX010101000"), 0, true},
                 {QStringLiteral("XAXX010101000"), 1, false},
                 {EmpresaReal::kRfcCliente, 0, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.rfc.toStdString() + " " + std::to_string(c.desglose));
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET RFC = ? WHERE SERIE = ? AND FOLIO = ?"), {c.rfc, g.serie, g.folio}));
        auto d = preparar(g);
        ASSERT_TRUE(d);
        // The arguments ask for the breakdown, so the value is replaced on the prepared document,
        // before the layout that applies it.
        d->DESGLOCE = c.desglose;
        ASSERT_TRUE(report::layout(*d).ok);
        const QString texto = textoDe(*d->pages);
        // The comparison works both ways: the fields must read 0.00 in the zero cases and must not
        // in the others.
        for (const char* n : {"Field18", "Field21", "Field17"})
            EXPECT_EQ(d->at(QLatin1String(n)).text == QStringLiteral("0.00"), c.ceros) << n;
        EXPECT_EQ(texto.contains(QStringLiteral("$2,025.00")), !c.ceros) << "subtotal as printed";
    }
}

TEST_F(Impresion33, DiscountCaptionAndAmountInWordsFollowTheRows)
{
    const auto g = documento33(EmpresaReal::capturaFactura());
    // A missing value leaves what was there; an empty text blanks it.
    const struct {
        // An empty QVariant is stored as NULL, while an empty string is stored as text. The
        // difference decides the result: NULL keeps the caption DESCUENTO: and the words from the
        // driver, and the empty text clears both.
        QVariant descuento, letra;
        const char* caption;
        bool letraDelDriver;
    } casos[] = {{QVariant(), QVariant(), "DESCUENTO:", true},
                 {QStringLiteral(""), QStringLiteral(""), "", false},
                 {QStringLiteral("REBAJA:"), QStringLiteral("CIEN PESOS 00/100 M.N."), "REBAJA:", false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caption);
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET DESCRIPDESCUENTO = ?, LETRA = ? WHERE SERIE = ? AND FOLIO = ?"),
                              {c.descuento, c.letra, g.serie, g.folio}));
        auto d = preparar(g);
        ASSERT_TRUE(d);
        // Keeps the amount in words set by the driver. It has to be read before the layout, which
        // may replace it with the value of the row.
        const QString delDriver = d->at(QStringLiteral("lblLetra")).text;
        ASSERT_TRUE(report::layout(*d).ok);
        EXPECT_EQ(d->at(QStringLiteral("Label40")).text, QLatin1String(c.caption));
        EXPECT_EQ(d->at(QStringLiteral("lblLetra")).text, c.letraDelDriver ? delDriver : c.letra.toString());
    }
}

// The IEDU block of the generic 4.0 and 3.3 invoices is read by the serie as
// handed to the layout less its trailing blanks: a leading blank is part of
// the serie. The series registry stores no leading blank, so the pupil kept
// under " " + serie is a stored row of its own; the document's other rows
// are read as before.
TEST_F(Impresion33, IeduBlockOfTheGenericInvoicesKeepsALeadingBlankOfTheSerie)
{
    complements::DatosIEDU alumno;
    alumno.nombreAlumno = QStringLiteral("ANA GOMEZ");
    alumno.curp = QStringLiteral("GOMA850101HJCMRN09");
    alumno.nivelEducativo = QStringLiteral("Primaria");
    alumno.autRVOE = QStringLiteral("RVOE-2019/0042");
    // The temporary folio is obtained first; the pupil is then staged under it and the capture
    // carries the same number, which links the two when the invoice is saved.
    const qint64 folioTemp = complements::NuevoFolioTempIEDU(db(), EmpresaReal::kUsuario);
    ASSERT_TRUE(complements::StageIEDU(db(), {folioTemp, EmpresaReal::kUsuario}, alumno));
    EmpresaReal::Captura c = EmpresaReal::capturaFactura();
    c.complementos = QStringLiteral("IEDU");
    c.folioTempIEDU = folioTemp;
    const auto g = f.documento(c);
    ASSERT_GT(g.folio, 0);
    ASSERT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM REGIEDU WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}).toInt(), 1);

    // The same folio under the serie with a leading blank: another pupil.
    QStringList columnas;
    QVariantList valores;
    {
        db::Query q = db().query(QStringLiteral("SELECT * FROM REGIEDU WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio});
        ASSERT_TRUE(q.next());
        // Copies the stored row column by column, so the new row has a value wherever the first
        // has one. Only the serie, with a blank in front, and the pupil's name change; the
        // different name tells which row was printed.
        for (const db::ColumnInfo& col : db().columns(QStringLiteral("REGIEDU"))) {
            columnas << col.name;
            const QString n = col.name.toUpper();
            valores << (n == u"SERIE" ? QVariant(u' ' + g.serie) : n == u"NOMBREALUMNO" ? QVariant(QStringLiteral("BETO BLANCO")) : q.value(col.name));
        }
    }
    // The column list and the question marks are built from the same list, so names, markers and
    // values agree in number and order.
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO REGIEDU (%1) VALUES (%2)")
                              .arg(columnas.join(u','), QStringList(columnas.size(), QStringLiteral("?")).join(u',')),
                          valores))
        << db().lastError().toStdString();

    // Trailing blanks are dropped before the lookup, so a serie with two of them still finds ANA
    // GOMEZ. A leading blank is kept and finds BETO BLANCO.
    const struct {
        QString serie;
        const char* alumno; // the pupil printed, the other one absent
    } series[] = {{g.serie, "ANA GOMEZ"}, {g.serie + QStringLiteral("  "), "ANA GOMEZ"}, {u' ' + g.serie, "BETO BLANCO"}};
    const auto revisa = [&](const QString& diseno) {
        for (const auto& x : series) {
            SCOPED_TRACE(diseno.toStdString() + " [" + x.serie.toStdString() + "]");
            // Both designs are asked for as ArFactura40, and the cast is not null for ArFactura33
            // either, so that layout is also an ArFactura40. The name is checked next because the
            // type alone does not tell which of the two was built.
            auto d = preparar<ArFactura40>(g, diseno, x.serie);
            ASSERT_TRUE(d);
            ASSERT_EQ(d->name, diseno);
            ASSERT_TRUE(report::layout(*d).ok);
            const QString texto = textoDe(*d->pages);
            EXPECT_TRUE(texto.contains(QStringLiteral("DATOS COMPLEMENTO IEDU"))) << texto.toStdString();
            for (const char* alumnoDe : {"ANA GOMEZ", "BETO BLANCO"})
                EXPECT_EQ(texto.contains(QLatin1String(alumnoDe)), qstrcmp(alumnoDe, x.alumno) == 0) << alumnoDe;
            // The lines and the seals still come from the document's rows.
            EXPECT_TRUE(texto.contains(QStringLiteral("SERV-1"))) << texto.toStdString();
            EXPECT_TRUE(texto.contains(QStringLiteral("SELLO DIGITAL DEL EMISOR")));
        }
    };
    // The 4.0 design is checked first because the conversion that follows changes the stored rows
    // and is not undone. The REGIEDU rows stay as they are and serve both designs.
    revisa(QStringLiteral("ArFactura40"));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET VERSIONCFDI = NULL WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
    ASSERT_TRUE(test::ImpuestosPorDescripcion(db(), g.serie, g.folio));
    revisa(QStringLiteral("ArFactura33"));
}
