// A stored 3.3 transfer, credit note in euros and payment receipt with bank
// data printed by their drivers on the 3.3 layouts to PDF files (kept under the build's test-output/pdf): the text of
// each file holds the serie and folio, the UUID, the stamp's cadena as the
// SAT's own transform gives it from the stored stamp, and the amounts; the
// QR code reads as the SAT's verification address of the document.

#include "Muestras33.h"
#include "platform/report/Document.h"
#include "platform/report/FieldFormat.h"
#include "printing/Factura40.h"
#include "printing/VistaPrevia.h"
#include "shell/common/AmountInWords.h"
#include "support/SalidaProceso.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace nuv;
using test::EmpresaReal;
using test::salida;
using text::Decimal;

namespace {

QString sinEspacios(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// The cadena of the stored stamp through the SAT's TFD 1.1 transform.
QString cadenaSat(const QString& timbre)
{
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("tfd.xml"));
    QFile f(archivo);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(timbre.toUtf8());
    f.close();
    qputenv("XML_CATALOG_FILES", (test::satDir() + QStringLiteral("/catalog.xml")).toUtf8());
    return salida(QStringLiteral("xsltproc"),
                  {QStringLiteral("--nonet"),
                   test::satDir() + QStringLiteral("/www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/cadenaoriginal_TFD_1_1.xslt"),
                   archivo});
}

} // namespace

TEST(Impreso33, StoredTransferNoteAndReceiptPrintTheirStampAndQr)
{
    for (const char* herramienta : {"pdftotext", "pdftoppm", "zbarimg", "xsltproc"}) {
        if (QStandardPaths::findExecutable(QLatin1String(herramienta)).isEmpty())
            GTEST_SKIP() << herramienta << " is not installed (scripts/install-deps.sh installs it)";
    }
    QString skip, error;
    auto t = test::TestDatabase::create(&skip);
    if (!t)
        GTEST_SKIP() << skip.toStdString();
    test::Muestras33 m;
    if (!m.preparar(t->db(), t->settings(), &error)) {
        if (test::satDir().isEmpty())
            GTEST_SKIP() << error.toStdString();
        FAIL() << error.toStdString();
    }
    db::Db& db = m.db();
    const QString carpeta = QDir(QCoreApplication::applicationDirPath())
                                .absoluteFilePath(QStringLiteral("../../test-output/pdf/print33_%1/").arg(test::testEngineName()));
    ASSERT_TRUE(QDir().mkpath(carpeta));

    // The credit note in euros, and the receipt's second payment with the
    // ordering account's bank data, as the 3.3 program stored them.
    // (By value: the fixture's doc() hands back a reference to a copy.)
    const test::Doc33 nota = m.docs().value(QStringLiteral("nota"));
    const test::Doc33 pago = m.docs().value(QStringLiteral("pago"));
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE NOTASCRED SET MONEDA = 'Euro' WHERE SERIE = ? AND FOLIO = ?"), {nota.serie, nota.folio}));
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE RECEPCION_PAGOS SET RFCEMISORCTAORD = 'BSM970519DU8', CTAORDENANTE = '012345678901234567' "
                                       "WHERE SERIE = ? AND FOLIO = ? AND PARTIDA = 2"),
                        {pago.serie, pago.folio}));

    const struct {
        const char* nombre;
        const char* tabla;
        QStringList con;
    } casos[] = {{"traslado", "TRASLADOS", {QStringLiteral("TRASLADO"), QStringLiteral("TOTAL:")}},
                 // On the invoice layout, its heading left empty by the driver.
                 {"nota", "NOTASCRED", {QStringLiteral("€"), test::Muestras33::kRelacion1}},
                 {"pago", "PAGOS",
                  {QStringLiteral("RECEPCION DE PAGO"), QStringLiteral("012345678901234567"), QStringLiteral("BSM970519DU8"),
                   QStringLiteral("$100.00"), QStringLiteral("$116.00"), QStringLiteral("DOCUMENTOS RELACIONADOS")}}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const test::Doc33 g = m.docs().value(QLatin1String(caso.nombre));
        ASSERT_GT(g.folio, 0);
        printing::ArgumentosImpresion a;
        a.serie = g.serie;
        a.folio = qint32(g.folio);
        a.desglose = 1;
        printing::ServiciosImpresion s;
        s.crearDiseno = printing::CrearDiseno40(db);
        s.importeConLetra = &shell::ImporteConLetra;
        s.carpetaPrograma = m.empresa().carpetaPrograma();
        std::shared_ptr<printing::ReporteDocumento> hecho;
        s.mostrar = [&hecho](const std::shared_ptr<printing::ReporteDocumento>& d) {
            hecho = d;
            const report::RunResult r = d->ejecutar();
            EXPECT_TRUE(r.ok) << r.error.toStdString();
        };
        const printing::ResultadoImpresion p = printing::ImprimirDocumento40(db, QLatin1String(caso.tabla), a, carpeta, s);
        ASSERT_TRUE(p.ok) << p.error.toStdString();
        ASSERT_TRUE(hecho && hecho->descargado()) << "the layout did not write its file and close";
        const QString pdf = carpeta + g.serie + QString::number(g.folio) + QStringLiteral(".PDF");
        ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();

        const QString uuid = xml::Document::parse(g.timbre).root().attribute(QStringLiteral("UUID"));
        const QString cadena = cadenaSat(QString::fromUtf8(g.timbre)).trimmed();
        ASSERT_TRUE(cadena.startsWith(QStringLiteral("||1.1|"))) << cadena.toStdString();

        const QString texto = salida(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        const QString plano = sinEspacios(texto);
        EXPECT_TRUE(plano.contains(g.serie + QString::number(g.folio))) << "serie and folio";
        EXPECT_TRUE(texto.contains(uuid));
        EXPECT_TRUE(plano.contains(sinEspacios(cadena))) << cadena.toStdString();
        db::Query h = db.query(QStringLiteral("SELECT TOTAL FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(QLatin1String(caso.tabla)),
                               {g.serie, g.folio});
        ASSERT_TRUE(h.next());
        const QString total =
            report::formatValue(QVariant(Decimal::fromVariant(h.value(QStringLiteral("TOTAL"))).toString()), QStringLiteral("#,##0.00"));
        if (QLatin1String(caso.tabla) != QLatin1String("PAGOS"))
            EXPECT_TRUE(texto.contains(total)) << total.toStdString();
        for (const QString& c : caso.con)
            EXPECT_TRUE(texto.contains(c)) << c.toStdString();

        const int ultima = hecho->pages->pageCount();
        const QString qr = test::QrDePagina(pdf, ultima, carpeta + g.serie + QString::number(g.folio));
        ASSERT_TRUE(qr.startsWith(QStringLiteral("https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?"))) << qr.toStdString();
        const QUrlQuery q(QUrl(qr).query());
        EXPECT_EQ(q.queryItemValue(QStringLiteral("id")), uuid);
        EXPECT_EQ(q.queryItemValue(QStringLiteral("re")), EmpresaReal::kRfcEmisor);
        EXPECT_EQ(q.queryItemValue(QStringLiteral("fe")), g.sello.right(8));
    }
}
