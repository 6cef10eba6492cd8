// A transfer, a credit note in euros and a payment receipt with bank data,
// stamped against the local PAC and printed by their drivers on the 3.3
// layouts to PDF files (kept under the build's test-output/pdf): the text of
// each file holds the serie and folio, the UUID, the stamp's cadena as the
// SAT's own transform gives it from the stored stamp, and the amounts; the
// QR code reads as the SAT's verification address of the document.

#include "ApoyoTimbrado.h"
#include "PagosReal.h"
#include "pagos/CargadorPago40.h"
#include "platform/report/Document.h"
#include "platform/report/FieldFormat.h"
#include "printing/Factura40.h"
#include "printing/VistaPrevia.h"
#include "shell/common/AmountInWords.h"
#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"
#include "support/FakeAteb.h"
#include "support/SalidaProceso.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"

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

TEST(Impreso33, StampedTransferNoteAndReceiptPrintTheirStampAndQr)
{
    if (test::satDir().isEmpty())
        GTEST_SKIP() << "../shared/sat is not present: the catalogues need it";
    for (const char* herramienta : {"pdftotext", "pdftoppm", "zbarimg", "xsltproc"}) {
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
    ASSERT_TRUE(emp.apuntaA(pac, &error)) << error.toStdString();
    stamping::RegistrarClientePac(stamping::kPacAteb, &stamping::CrearClienteAteb);
    const stamping::ContextoPac ctx = emp.contexto();
    cfdi40::GanchosGeneracion ganchos;
    ganchos.timbrar = [&ctx](const QString& serie, qint32 folio) { return stamping::TimbrarDocumento(ctx, serie, folio); };
    db::Db& db = emp.db();

    const QString carpeta = QDir(QCoreApplication::applicationDirPath())
                                .absoluteFilePath(QStringLiteral("../../test-output/pdf/print33_%1/").arg(test::testEngineName()));
    ASSERT_TRUE(QDir().mkpath(carpeta));

    // The documents, stamped, then kept as the 3.3 program kept them.
    auto timbrar = [&](const EmpresaReal::Captura& c) {
        const EmpresaReal::Guardado g = emp.empresa().captura(c, &error);
        EXPECT_GT(g.folio, 0) << error.toStdString();
        const cfdi40::ResultadoGeneracion r = emp.empresa().genera(g, cfdi40::ModoGeneracion::Generar, ganchos);
        EXPECT_TRUE(r.timbrado) << r.errores.join(u'\n').toStdString() << r.timbre.mensaje.toStdString();
        return g;
    };
    EmpresaReal::Captura traslado = EmpresaReal::capturaTraslado();
    const auto gTraslado = timbrar(traslado);
    EmpresaReal::Captura nota = EmpresaReal::capturaNotaCredito();
    nota.moneda = QStringLiteral("EUR");
    nota.tipoCambio = QStringLiteral("20.5");
    const auto gNota = timbrar(nota);
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE NOTASCRED SET MONEDA = 'Euro' WHERE SERIE = ? AND FOLIO = ?"), {gNota.serie, gNota.folio}));

    test::PagosReal pagos(emp.empresa());
    ASSERT_TRUE(pagos.preparar(&error)) << error.toStdString();
    EmpresaReal::Captura ppd = EmpresaReal::capturaFactura();
    ppd.metodoPago = QStringLiteral("PPD");
    ppd.formaPago = QStringLiteral("99");
    ppd.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("100")}};
    const auto factura = timbrar(ppd);
    test::PagosReal::Pago p;
    p.forma = QStringLiteral("03");
    p.numOperacion = QStringLiteral("77");
    p.ctaOrdenante = QStringLiteral("012345678901234567");
    p.rfcEmisorCtaOrd = QStringLiteral("BSM970519DU8");
    p.doctos = {{factura, Decimal(58), {}}};
    const auto gPago = pagos.recibo({p}, &error);
    ASSERT_GT(gPago.folio, 0) << error.toStdString();
    {
        cfdi40::ContextoGeneracion g;
        g.series = &emp.empresa().registro();
        g.usuario = EmpresaReal::kUsuario;
        g.equipo = EmpresaReal::kEquipo;
        const cfdi40::ResultadoGeneracion r =
            pagos::GenerarCFDIPago(db, g, gPago.serie, qint32(gPago.folio), cfdi40::ModoGeneracion::Generar, ganchos);
        ASSERT_TRUE(r.timbrado) << r.errores.join(u'\n').toStdString() << r.timbre.mensaje.toStdString();
    }

    const struct {
        const char* nombre;
        EmpresaReal::Guardado g;
        const char* tabla;
        QStringList con;
    } casos[] = {{"traslado", gTraslado, "TRASLADOS", {QStringLiteral("TRASLADO"), QStringLiteral("TOTAL:")}},
                 {"nota", gNota, "NOTASCRED", {QStringLiteral("NOTA CREDITO"), QStringLiteral("€")}},
                 {"pago", gPago, "PAGOS",
                  {QStringLiteral("RECEPCION DE PAGO"), QStringLiteral("012345678901234567"), QStringLiteral("BSM970519DU8"),
                   QStringLiteral("$58.00"), QStringLiteral("DOCUMENTOS RELACIONADOS")}}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const EmpresaReal::Guardado& g = caso.g;
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE %1 SET VERSIONCFDI = NULL WHERE SERIE = ? AND FOLIO = ?").arg(QLatin1String(caso.tabla)),
                            {g.serie, g.folio}));
        printing::ArgumentosImpresion a;
        a.serie = g.serie;
        a.folio = qint32(g.folio);
        a.desglose = 1;
        printing::ServiciosImpresion s;
        s.crearDiseno = printing::CrearDiseno40(db);
        s.importeConLetra = &shell::ImporteConLetra;
        s.carpetaPrograma = emp.empresa().carpetaPrograma();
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

        db::Query e = db.query(QStringLiteral("SELECT UUID, TIMBRADO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio});
        ASSERT_TRUE(e.next());
        const QString uuid = e.text(QStringLiteral("UUID"));
        const QString cadena = cadenaSat(e.text(QStringLiteral("TIMBRADO"))).trimmed();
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
        const QString png = carpeta + g.serie + QString::number(g.folio);
        salida(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                           QStringLiteral("-f"), QString::number(ultima), QStringLiteral("-l"), QString::number(ultima), pdf, png});
        const QString qr = salida(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png + QStringLiteral(".png")}).trimmed();
        ASSERT_TRUE(qr.startsWith(QStringLiteral("https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?"))) << qr.toStdString();
        EXPECT_EQ(QUrlQuery(QUrl(qr).query()).queryItemValue(QStringLiteral("id")), uuid);
    }
}
