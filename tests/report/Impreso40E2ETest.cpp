// An invoice, a credit note (on the invoice layout and on the notes layout)
// and a transfer captured, stamped against the
// local PAC and printed by their drivers to PDF files (kept under the build's
// test-output/pdf): the text of each file holds the fiscal data, the seals and
// the stamp's cadena, and its QR code reads as the SAT's verification address.

#include "support/SalidaProceso.h"
#include "ApoyoTimbrado.h"
#include "EmpresaReal.h"
#include "platform/report/FieldFormat.h"
#include "printing/ConsultaImpresion.h"
#include "printing/Factura40.h"
#include "printing/ImprimirRetenciones.h"
#include "printing/ReporteDocumento.h"
#include "printing/VistaPrevia.h"
#include "shell/common/AmountInWords.h"
#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"
#include "support/FakeAteb.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace nuv;
using test::EmpresaReal;

namespace {

using nuv::test::salida;

// A seal printed over several lines comes out of pdftotext with line breaks inside it; without
// white space the text is one run in which contains() can find it. The string is taken by value
// because remove() edits it in place.
QString sinEspacios(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// Writes an amount the way the layouts print it: the database value reaches the formatter as the
// text of a Decimal, so 1234.5 is looked for as 1,234.50.
QString montos(const QVariant& v)
{
    return report::formatValue(QVariant(text::Decimal::fromVariant(v).toString()), QStringLiteral("#,##0.00"));
}

} // namespace

TEST(Impreso40, StampedInvoiceNoteAndTransferPrintTheirStampAndQr)
{
    if (test::satDir().isEmpty())
        GTEST_SKIP() << "../shared/sat is not present: the catalogues need it";
    // pdftotext supplies the text; the QR check needs the other two, one to turn the page into an
    // image and one to read the code from it. A machine without them skips the test before any
    // set-up.
    for (const char* herramienta : {"pdftotext", "pdftoppm", "zbarimg"}) {
        if (QStandardPaths::findExecutable(QLatin1String(herramienta)).isEmpty())
            GTEST_SKIP() << herramienta << " is not installed (scripts/install-deps.sh installs it)";
    }
    ASSERT_TRUE(test::TestTls::instance()) << test::TestTls::error().toStdString();
    QString skip, error;
    auto t = test::TestDatabase::create(&skip);
    if (!t)
        GTEST_SKIP() << skip.toStdString();
    test::EmpresaTimbrado emp;
    ASSERT_TRUE(emp.crear(*t, &error)) << error.toStdString();
    test::FakeAteb pac;
    ASSERT_TRUE(pac.start());
    // The PAC has to be listening before the company is pointed at it, and contexto() is read
    // after that, from a company already set to this PAC.
    ASSERT_TRUE(emp.apuntaA(pac, &error)) << error.toStdString();
    stamping::RegistrarClientePac(stamping::kPacAteb, &stamping::CrearClienteAteb);
    const stamping::ContextoPac ctx = emp.contexto();
    cfdi40::GanchosGeneracion ganchos;
    // The hook holds ctx by reference, so ctx must outlive ganchos; both last until the test ends.
    ganchos.timbrar = [&ctx](const QString& serie, qint32 folio) { return stamping::TimbrarDocumento(ctx, serie, folio); };

    // The trailing slash matters: file names are appended to carpeta by plain concatenation below.
    // The engine's name in the path keeps a run on one database engine from overwriting the files
    // of another.
    const QString carpeta = QDir(QCoreApplication::applicationDirPath())
                                .absoluteFilePath(QStringLiteral("../../test-output/pdf/%1/").arg(test::testEngineName()));
    ASSERT_TRUE(QDir().mkpath(carpeta));

    // The invoice carries IVA, ISR withheld and a related CFDI.
    EmpresaReal::Captura factura = EmpresaReal::capturaFactura();
    factura.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("2"), {}},
                      {QStringLiteral("HON-1"), QStringLiteral("1"), QStringLiteral("1000")}};
    // This UUID is looked for in the printed text, which shows that the relation survives capture,
    // generation and printing.
    factura.relacionados = {{QStringLiteral("04"), QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF")}};
    // Each row says what to capture, the table where it is stored and the texts its PDF must hold.
    // nota and notas start from the same capture but print through different layouts, since notas
    // alone names one. con and sin hold texts that tell the layouts and kinds of document apart.
    const struct {
        const char* nombre;
        EmpresaReal::Captura captura;
        const char* tabla;
        const char* titulo;
        const char* diseno; // the layout the driver is given; null: its own
        QStringList con, sin; // texts the layout adds, and drops
    } casos[] = {{"factura", factura, "FACTURAS", "FACTURA", nullptr, {}, {}},
                 {"nota", EmpresaReal::capturaNotaCredito(), "NOTASCRED", "NOTA DE CR", nullptr, {}, {}},
                 {"notas", EmpresaReal::capturaNotaCredito(), "NOTASCRED", "ESTE DOCUMENTO ES UNA REPRESENTACION IMPRESA DE UN CFDI",
                  "ArNotas40", {QStringLiteral("IMPUESTOS TRASLADADOS"), QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF")},
                  {QStringLiteral("Información Global")}},
                 {"traslado", EmpresaReal::capturaTraslado(), "TRASLADOS", "TRASLADO", nullptr,
                  // Its line is stored as an object of tax; the CFDI says 01.
                  {QStringLiteral("T - Traslado"), QStringLiteral("TOTAL:"), QStringLiteral("SELLO DIGITAL DEL SAT"),
                   QStringLiteral("01 - No objeto de impuesto.")},
                  {QStringLiteral("IMPUESTOS TRASLADADOS"), QStringLiteral("DESCUENTO:"), QStringLiteral("Sí objeto de impuesto"),
                   QStringLiteral("Impuestos por Partida")}}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const EmpresaReal::Guardado g = emp.empresa().captura(caso.captura, &error);
        ASSERT_GT(g.folio, 0) << error.toStdString();
        // ganchos is what gets the document stamped: the same call without it, in the next test,
        // ends with ok set and timbrado false. So timbrado is checked here, and a failure shows
        // both the generation's errors and the PAC's message.
        const cfdi40::ResultadoGeneracion r = emp.empresa().genera(g, cfdi40::ModoGeneracion::Generar, ganchos);
        ASSERT_TRUE(r.timbrado) << r.errores.join(u'\n').toStdString() << r.timbre.mensaje.toStdString();

        // The notes layout knows a tax through the catalogue: under its SAT
        // code the IVA is the summary's IVA row.
        const bool porCodigo = caso.diseno && QLatin1String(caso.diseno) == QLatin1String("ArNotas40");
        if (porCodigo) {
            // The change comes after stamping and before printing, so the stamp was made from the
            // rows as they were captured. The list includes '002' so that rows already under that
            // code match too.
            ASSERT_TRUE(emp.db().exec(QStringLiteral("UPDATE IMPUESTOS SET IMPUESTO = '002' WHERE SERIE = ? AND FOLIO = ? "
                                                     "AND IMPUESTO IN ('IVA', '002')"),
                                      {g.serie, g.folio}));
            // An UPDATE that matches no row also succeeds, so the count proves that there is an
            // IVA row for the summary to show.
            ASSERT_GT(emp.db().scalar(QStringLiteral("SELECT COUNT(*) FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ? AND IMPUESTO = '002'"),
                                      {g.serie, g.folio})
                          .toLongLong(),
                      0);
        }
        const printing::ResultadoImpresion p =
            test::ImprimirGuardado40(emp.db(), emp.empresa(), QLatin1String(caso.tabla), g.serie, qint32(g.folio), carpeta, false,
                                     caso.diseno ? QLatin1String(caso.diseno) : QString());
        ASSERT_TRUE(p.ok) << p.error.toStdString();
        if (porCodigo) {
            EXPECT_TRUE(p.diseno->at(QStringLiteral("lblTituloIvaTras")).visible);
            EXPECT_EQ(p.diseno->at(QStringLiteral("txtIvaTras")).text, QStringLiteral("$24.00"));
            // Its totals and stamp print in the report footer, on the note's one page.
            EXPECT_EQ(p.diseno->pages->pageCount(), 1);
        }
        ASSERT_TRUE(p.diseno->descargado()) << "the layout did not write its file and close";
        // The driver names the file by series and folio with the extension in capitals: series A
        // and folio 12 give A12.PDF. The case counts on file systems that tell capitals apart.
        const QString pdf = carpeta + g.serie + QString::number(g.folio) + QStringLiteral(".PDF");
        ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();

        // The expected values are read back from the stored document, because the UUID, the date
        // and the seals are new with each stamp.
        const test::DocumentoSellado d{g.serie, qint32(g.folio), {}, r.sello};
        const QString uuid = emp.dato(d, QStringLiteral("UUID")).toString();
        const QString sello = emp.dato(d, QStringLiteral("SELLO")).toString();
        const QString selloSat = emp.dato(d, QStringLiteral("SELLOSAT")).toString();
        const QString certSat = emp.dato(d, QStringLiteral("CERTIFICADOSAT")).toString();
        const QString fecha = emp.dato(d, QStringLiteral("FECHATIMBRADO")).toString();
        const QString rfcPac = printing::TraeRfcProvCertif(emp.db(), g.serie, qint32(g.folio)).value_or(QString());
        ASSERT_FALSE(rfcPac.isEmpty());
        // The fields go in a fixed order: version 1.1, UUID, stamp date, the PAC's RFC, the
        // issuer's seal and the number of the SAT's certificate, parted by single bars and
        // enclosed in double ones. Two of them exchanged would make the search fail.
        const QString cadena = QStringLiteral("||1.1|") + uuid + u'|' + fecha + u'|' + rfcPac + u'|' + sello + u'|' + certSat
            + QStringLiteral("||");

        const QString texto = salida(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        const QString plano = sinEspacios(texto);
        EXPECT_TRUE(texto.contains(QLatin1String(caso.titulo))) << texto.toStdString();
        // The UUID is looked for in the text as extracted, so it must print unbroken on one line,
        // unlike the seals and the cadena, which may wrap.
        EXPECT_TRUE(texto.contains(uuid));
        EXPECT_TRUE(plano.contains(sello)) << "issuer's seal";
        EXPECT_TRUE(plano.contains(selloSat)) << "SAT's seal";
        EXPECT_TRUE(plano.contains(sinEspacios(cadena))) << cadena.toStdString();
        EXPECT_TRUE(texto.contains(EmpresaReal::kRfcEmisor));
        EXPECT_TRUE(texto.contains(EmpresaReal::kRfcCliente));
        EXPECT_TRUE(texto.contains(certSat));
        EXPECT_FALSE(texto.contains(QStringLiteral("SIN TIMBRAR"))) << "a stamped document is a CFDI";
        // A table name can't be bound to a placeholder, so it is put in with arg() from the fixed
        // names in casos; series and folio are bound. The print is compared with the stored header
        // and not with figures typed here.
        db::Query h = emp.db().query(QStringLiteral("SELECT SUBTOTAL, TOTAL FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(QLatin1String(caso.tabla)),
                                     {g.serie, g.folio});
        ASSERT_TRUE(h.next());
        EXPECT_TRUE(texto.contains(montos(h.value(QStringLiteral("TOTAL"))))) << montos(h.value(QStringLiteral("TOTAL"))).toStdString();
        EXPECT_TRUE(texto.contains(montos(h.value(QStringLiteral("SUBTOTAL")))));
        for (const QString& t : caso.con)
            EXPECT_TRUE(texto.contains(t)) << t.toStdString();
        for (const QString& t : caso.sin)
            EXPECT_FALSE(texto.contains(t)) << t.toStdString();
        if (QLatin1String(caso.tabla) == QLatin1String("FACTURAS")) {
            EXPECT_TRUE(texto.contains(QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF")));
            EXPECT_TRUE(texto.contains(QStringLiteral("IMPUESTOS RETENIDOS")));
            EXPECT_TRUE(texto.contains(QStringLiteral("$100.00"))) << "ISR withheld";
        }

        // The QR of the last page.
        const int ultima = p.diseno->pages->pageCount();
        const QString qr = test::QrDePagina(pdf, ultima, carpeta + g.serie + QString::number(g.folio));
        // An unreadable code stops the test here, since the checks of the parameters mean nothing
        // without the address.
        ASSERT_TRUE(qr.startsWith(QStringLiteral("https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?"))) << qr.toStdString();
        const QUrlQuery q(QUrl(qr).query());
        EXPECT_EQ(q.queryItemValue(QStringLiteral("id")), uuid);
        EXPECT_EQ(q.queryItemValue(QStringLiteral("re")), EmpresaReal::kRfcEmisor);
        EXPECT_EQ(q.queryItemValue(QStringLiteral("rr")), EmpresaReal::kRfcCliente);
        EXPECT_FALSE(q.queryItemValue(QStringLiteral("tt")).isEmpty());
        // fe carries the last eight characters of the issuer's seal: one that ends in xYz12w==
        // gives fe=xYz12w==.
        EXPECT_EQ(q.queryItemValue(QStringLiteral("fe")), sello.right(8));
    }
}

// What no PAC stamped says so on every page, one page or many, whatever
// the kind of document; the words of the layout stay where they were.
TEST(Impreso40, UnstampedDocumentsSayOnEveryPageThatTheyHaveNoFiscalValidity)
{
    NUV_REQUIRE_SAT();
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed (scripts/install-deps.sh installs it)";
    NUV_TEST_DATABASE(t);
    QString error;
    test::EmpresaTimbrado emp;
    ASSERT_TRUE(emp.crear(*t, &error)) << error.toStdString();
    // This folder is apart from the stamped test's because the database is another one and could
    // reach the same series and folio, which would overwrite that PDF.
    const QString carpeta = QDir(QCoreApplication::applicationDirPath())
                                .absoluteFilePath(QStringLiteral("../../test-output/pdf/%1/sin_timbrar/").arg(test::testEngineName()));
    ASSERT_TRUE(QDir().mkpath(carpeta));

    EmpresaReal::Captura larga = EmpresaReal::capturaFactura();
    // Forty more lines push the invoice onto a second page. Codes alternate and quantities run
    // from 1 to 40: i = 0 adds 1 of SERV-1 and i = 39 adds 40 of TOR-1.
    for (int i = 0; i < 40; ++i)
        larga.lineas.append({i % 2 ? QStringLiteral("TOR-1") : QStringLiteral("SERV-1"), QString::number(i + 1), {}});
    EmpresaReal::Captura global = EmpresaReal::capturaFactura();
    global.documento = invoicing::kFacturaGlobal;
    global.periodicidad = QStringLiteral("04");
    global.meses = QStringLiteral("02");
    global.anio = 2025;
    const struct {
        const char *nombre;
        EmpresaReal::Captura captura;
        const char *tabla;
        bool variasPaginas;
    } casos[] = {{"factura", larga, "FACTURAS", true},
                 {"global", global, "FACTURAS", false},
                 {"nota", EmpresaReal::capturaNotaCredito(), "NOTASCRED", false},
                 {"traslado", EmpresaReal::capturaTraslado(), "TRASLADOS", false}};
    // Keeps what the checks need after the driver's result is gone, so the withholding receipt,
    // printed by another driver, goes through the same loop as the rest.
    struct Impreso {
        QString nombre, pdf;
        int paginas = 0;
        bool variasPaginas = false;
    };
    QList<Impreso> impresos;
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const EmpresaReal::Guardado g = emp.empresa().captura(caso.captura, &error);
        ASSERT_GT(g.folio, 0) << error.toStdString();
        // No hooks are passed, so the document is generated without a stamp.
        const cfdi40::ResultadoGeneracion r = emp.empresa().genera(g);
        ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
        ASSERT_FALSE(r.timbrado);
        const printing::ResultadoImpresion p =
            test::ImprimirGuardado40(emp.db(), emp.empresa(), QLatin1String(caso.tabla), g.serie, qint32(g.folio), carpeta);
        ASSERT_TRUE(p.ok) << p.error.toStdString();
        impresos.append({QLatin1String(caso.nombre), carpeta + g.serie + QString::number(g.folio) + QStringLiteral(".PDF"),
                         p.diseno->pages->pageCount(), caso.variasPaginas});
    }
    // A withholding receipt sealed and not stamped.
    const auto retencion = emp.retencion(&error);
    ASSERT_TRUE(retencion) << error.toStdString();
    printing::ArgumentosRetencion a;
    a.serie = retencion->serie;
    a.folio = retencion->folio;
    a.opcion = 1;
    a.rutaSalida = carpeta;
    const printing::ResultadoImpresion p = printing::ImprimirRetenciones20(emp.db(), a);
    ASSERT_TRUE(p.ok) << p.error.toStdString();
    impresos.append({QStringLiteral("retencion"), carpeta + a.serie + QString::number(a.folio) + QStringLiteral(".PDF"),
                     p.diseno->pages->pageCount(), false});

    for (const Impreso &i : impresos) {
        SCOPED_TRACE(i.nombre.toStdString());
        ASSERT_TRUE(QFile::exists(i.pdf)) << i.pdf.toStdString();
        // Captions that stood side by side read as words of their own.
        const QStringList palabras = salida(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"),
                                                                          QStringLiteral("UTF-8"), i.pdf, QStringLiteral("-")})
                                         .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // contains() on a list compares whole words, so captions run together as CANTIDADUNIDAD
        // would fail. The withholding receipt prints through another driver and is checked by
        // other captions.
        const QStringList propias = i.nombre == u"retencion" ? QStringList{QStringLiteral("EXPEDICIÓN:"), QStringLiteral("VERSIÓN:")}
                                                             : QStringList{QStringLiteral("CANTIDAD"), QStringLiteral("UNIDAD")};
        for (const QString &w : propias)
            EXPECT_TRUE(palabras.contains(w)) << w.toStdString();
        // Without this the page loop could pass on a document that never reached a second page.
        if (i.variasPaginas)
            EXPECT_GE(i.paginas, 2);
        for (int pagina = 1; pagina <= i.paginas; ++pagina) {
            // -f and -l with the same number extract one page alone; in the text of the whole
            // file, a legend on page 1 would hide its absence from page 2.
            const QString texto = salida(QStringLiteral("pdftotext"),
                                         {QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-f"), QString::number(pagina),
                                          QStringLiteral("-l"), QString::number(pagina), i.pdf, QStringLiteral("-")});
            EXPECT_TRUE(texto.contains(printing::ReporteDocumento::kLeyendaSinTimbrar)) << "page " << pagina << "\n"
                                                                                      << texto.toStdString();
        }
    }
}
