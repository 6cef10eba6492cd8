// Stamped invoices kept as CFDI 3.3 data (an invoice with local taxes and a
// related CFDI, an INE invoice with two entities, a used-vehicle invoice)
// printed to PDF files (kept under the build's test-output/pdf): the text
// holds serie and folio, the UUID, the stamp's cadena as the SAT's own
// transform gives it and the amounts, and the QR code reads back.

#include "support/SalidaProceso.h"
#include "ApoyoTimbrado.h"
#include "EmpresaReal.h"
#include "Muestras33.h"
#include "complements/Complementos.h"
#include "complements/EntidadesINE.h"
#include "complements/INE.h"
#include "complements/ImpLocales.h"
#include "complements/VehiculoUsado.h"
#include "platform/report/FieldFormat.h"
#include "printing/DatosImpresion.h"
#include "printing/Factura33.h"
#include "printing/INE33.h"
#include "printing/Vehiculo33.h"
#include "printing/VistaPrevia.h"
#include "shell/common/AmountInWords.h"
#include "stamping/AlmacenTimbre.h"
#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"
#include "stamping/TextoQR.h"
#include "support/FakeAteb.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace nuv;
using test::EmpresaReal;
using text::Decimal;

namespace {

using nuv::test::salida;

QString sinEspacios(QString s)
{
    // `\s` matches line breaks as well as blanks, so "||1.1|AB\nCD" becomes "||1.1|ABCD". Apply it
    // to both sides of a comparison: a long cadena is wrapped in the PDF text, and where it breaks
    // depends on the layout.
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// The cadena of a stored stamp as the SAT's TFD 1.1 transform gives it.
QString cadenaSat(const QString& timbre)
{
    // The directory and the file in it are deleted when the function returns, so xsltproc has to
    // finish before then.
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("tfd.xml"));
    QFile f(archivo);
    // Each failure here ends in an empty string, not an error; the callers assert on the result
    // before they search for it in the printed text.
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(timbre.toUtf8());
    // Closing flushes the buffered text to disk before the other process opens the file.
    f.close();
    const QString sat = test::satDir();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // libxml2 resolves the addresses that the stylesheet refers to through this catalogue, to
    // local copies. It is needed because `--nonet` below forbids fetching them from the network.
    env.insert(QStringLiteral("XML_CATALOG_FILES"), sat + QStringLiteral("/catalog.xml"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xsltproc"),
            {QStringLiteral("--nonet"),
             sat + QStringLiteral("/www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/cadenaoriginal_TFD_1_1.xslt"), archivo});
    p.waitForFinished(30000);
    // Only standard output is read, so xsltproc's error messages never mix with the cadena.
    // Trimming drops the line end after it.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

// Takes three new invoices through capture, generation and stamping against a local fake service,
// changes the stored rows to 3.3 data, prints them, and then reads the PDF back with external
// tools. An ASSERT that fails inside the loop ends the whole test, so the cases after it don't
// run; a failed EXPECT lets the remaining checks go on.
TEST(Impreso33, StoredInvoicesPrintTheirStampCadenaAndQr)
{
    if (test::satDir().isEmpty())
        GTEST_SKIP() << "../shared/sat is not present: the catalogues need it";
    // The checks run these programs on the finished PDF: pdftotext extracts its text, xsltproc
    // derives the cadena, pdftoppm renders pages and zbarimg reads codes. A machine without one of
    // them skips the test rather than failing it.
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
    complements::InstalaComplementos();
    test::FakeAteb pac;
    ASSERT_TRUE(pac.start());
    // The company is pointed at the fake service before the stamping context is taken from it
    // below.
    ASSERT_TRUE(emp.apuntaA(pac, &error)) << error.toStdString();
    stamping::RegistrarClientePac(stamping::kPacAteb, &stamping::CrearClienteAteb);
    const stamping::ContextoPac ctx = emp.contexto();
    cfdi40::GanchosGeneracion ganchos;
    // The hook is what makes generation go on to stamp the document. It holds `ctx` by reference,
    // so `ctx` has to outlive every call to `genera` that receives these hooks.
    ganchos.timbrar = [&ctx](const QString& serie, qint32 folio) { return stamping::TimbrarDocumento(ctx, serie, folio); };
    db::Db& db = emp.db();
    // Kept const as a starting key. Each complement saves with its own copy, because saving fills
    // in `folioTemp`, and that number then ties the temporary rows to one capture.
    const complements::LlaveCaptura usuario{0, EmpresaReal::kUsuario};

    // The invoice: IVA, ISR withheld, a local tax of each kind, a related CFDI.
    EmpresaReal::Captura factura = EmpresaReal::capturaFactura();
    factura.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("2"), {}},
                      {QStringLiteral("HON-1"), QStringLiteral("1"), QStringLiteral("1000")}};
    factura.relacionados = {{QStringLiteral("04"), QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF")}};
    {
        complements::CapturaImpLocales l;
        // The arguments are kind, name, rate and amount: 3 and 30 here, 1 and 12 below. The
        // amounts come back as "$30.00" and "$12.00" in the texts expected of this case.
        l.agregar(complements::kTraslados, QStringLiteral("ISH"), Decimal(3), Decimal(30));
        l.agregar(complements::kRetenciones, QStringLiteral("CEDULAR"), Decimal(1), Decimal(12));
        complements::LlaveCaptura llave = usuario;
        ASSERT_TRUE(l.guardar(db, llave, QStringLiteral("1.0"), &error)) << error.toStdString();
        factura.folioTempImpLocales = llave.folioTemp;
    }
    // The INE invoice with two entities.
    EmpresaReal::Captura ine = EmpresaReal::capturaFactura();
    {
        complements::CapturaINE c;
        c.procesoElegido(QStringLiteral("Campaña"));
        c.entidad = QStringLiteral("JAL - JALISCO");
        c.ambito = QStringLiteral("Local");
        c.claveContabilidad = QStringLiteral("123456");
        // Registers the entity held in the fields at this moment. The fields are then filled again
        // and registered a second time, which gives the invoice its two entities.
        c.registrar();
        c.entidad = QStringLiteral("COL - COLIMA");
        c.ambito = QStringLiteral("Federal");
        c.claveContabilidad = QStringLiteral("654321");
        c.registrar();
        complements::LlaveCaptura llave = usuario;
        ASSERT_TRUE(c.guardarTemporal(db, llave, &error)) << error.toStdString();
        ine.complementos = QStringLiteral("INE");
        // The complement's name and its temporary folio go together: the name says which
        // complement the invoice carries, the folio which saved rows belong to it.
        ine.folioTempINE = llave.folioTemp;
    }
    // The used vehicle.
    EmpresaReal::Captura vehiculo = EmpresaReal::capturaFactura();
    {
        complements::DatosVehiculoUsado v;
        v.montoAdquisicion = Decimal(250000);
        v.montoEnajenacion = Decimal(200000);
        v.claveVehicular = QStringLiteral("0012345");
        v.marca = QStringLiteral("NISSAN");
        v.tipo = QStringLiteral("SEDAN");
        v.modelo = QStringLiteral("2018");
        v.niv = QStringLiteral("3VWFE21C04M000001");
        v.valor = Decimal(210000);
        complements::LlaveCaptura llave = usuario;
        // The vehicle data is saved before the invoice is captured, since the capture refers to it
        // by the folio that this call leaves in `llave`.
        ASSERT_TRUE(complements::GuardarTempVehiculoUsado(db, llave, v, QStringLiteral("CAJA1"), &error)) << error.toStdString();
        vehiculo.complementos = QStringLiteral("VEHICULOS USADOS");
        vehiculo.folioTempVehiculoUsado = llave.folioTemp;
    }

    // The trailing slash matters, because file names are appended to this string directly. The
    // engine's name in the path keeps runs on different databases from overwriting each other's
    // files.
    const QString carpeta = QDir(QCoreApplication::applicationDirPath())
                                .absoluteFilePath(QStringLiteral("../../test-output/pdf/%1/cfdi33/").arg(test::testEngineName()));
    ASSERT_TRUE(QDir().mkpath(carpeta));

    printing::ServiciosImpresion s;
    s.crearDiseno = printing::CrearDiseno40(db);
    s.importeConLetra = &shell::ImporteConLetra;
    s.carpetaPrograma = emp.empresa().carpetaPrograma();
    // Each one through the printing of stored documents, which picks the
    // layout of its complement.
    const struct {
        const char* nombre;
        EmpresaReal::Captura captura;
        // Texts that the PDF must contain besides the checks common to all cases.
        QStringList con;
    } casos[] = {
        {"factura", factura,
         {QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF"), QStringLiteral("ISH"), QStringLiteral("$30.00"),
          QStringLiteral("CEDULAR"), QStringLiteral("$12.00"), QStringLiteral("IMPUESTOS RETENIDOS"), QStringLiteral("$100.00")}},
        {"ine", ine, {QStringLiteral("COMPLEMENTO INE"), QStringLiteral("JAL - JALISCO"), QStringLiteral("COL - COLIMA")}},
        {"vehiculo", vehiculo,
         {QStringLiteral("COMPLEMENTO VEHICULOS USADOS"), QStringLiteral("NISSAN"), QStringLiteral("3VWFE21C04M000001")}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const EmpresaReal::Guardado g = emp.empresa().captura(caso.captura, &error);
        ASSERT_GT(g.folio, 0) << error.toStdString();
        // Generation runs with the stamping hook, so `timbrado` is asserted below and not just
        // that the document was generated.
        const cfdi40::ResultadoGeneracion r = emp.empresa().genera(g, cfdi40::ModoGeneracion::Generar, ganchos);
        ASSERT_TRUE(r.timbrado) << r.errores.join(u'\n').toStdString() << r.timbre.mensaje.toStdString();
        // Kept as a document issued as CFDI 3.3.
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE FACTURAS SET VERSIONCFDI = NULL WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
        // This and the update above come after stamping, which needs the document as generated,
        // and before printing, which has to find the 3.3 form in the database.
        ASSERT_TRUE(test::ImpuestosPorDescripcion(db, g.serie, g.folio));

        printing::ArgumentosImpresion a;
        a.serie = g.serie;
        a.folio = qint32(g.folio);
        a.opcion = 1;
        a.desglose = 1;
        const QString pdf = carpeta + g.serie + QString::number(g.folio) + QStringLiteral(".PDF");
        // Removing the file of an earlier run first means that the existence check below can only
        // pass on a file written by this one.
        QFile::remove(pdf);
        const printing::ResultadoImpresion p = printing::ImprimirDocumento40(db, QStringLiteral("FACTURAS"), a, carpeta, s);
        ASSERT_TRUE(p.ok) << p.error.toStdString();
        ASSERT_TRUE(p.diseno->descargado()) << "the layout did not write its file and close";
        ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();

        const test::DocumentoSellado d{g.serie, qint32(g.folio), {}, r.sello};
        const QString uuid = emp.dato(d, QStringLiteral("UUID")).toString();
        // TIMBRADO holds the stamp's XML, so the expected cadena is worked out from the stored
        // stamp and not from anything the printing code computed.
        const QString cadena = cadenaSat(emp.dato(d, QStringLiteral("TIMBRADO")).toString());
        // Also catches a transform that produced nothing: an empty cadena would be found in any
        // text and make the later check meaningless.
        ASSERT_TRUE(cadena.startsWith(QStringLiteral("||1.1|") + uuid)) << cadena.toStdString();

        const QString texto = salida(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        const QString plano = sinEspacios(texto);
        EXPECT_TRUE(texto.contains(QStringLiteral("FACTURA")));
        EXPECT_TRUE(texto.contains(uuid));
        EXPECT_TRUE(plano.contains(sinEspacios(cadena))) << cadena.toStdString();
        EXPECT_TRUE(plano.contains(g.serie + QString::number(g.folio)) || texto.contains(QString::number(g.folio)));
        EXPECT_TRUE(texto.contains(EmpresaReal::kRfcCliente));
        db::Query h = db.query(QStringLiteral("SELECT SUBTOTAL, TOTAL FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio});
        ASSERT_TRUE(h.next());
        for (const char* col : {"TOTAL", "SUBTOTAL"}) {
            // The expected amount is built with the report's own formatter and a money mask, so a
            // stored 1234.5 is looked for as "$1,234.50". Going through Decimal first evens out
            // the type in which the database returns the column.
            const QString monto = report::formatValue(QVariant(Decimal::fromVariant(h.value(QLatin1String(col))).toString()),
                                                      QStringLiteral("$#,##0.00"));
            EXPECT_TRUE(texto.contains(monto)) << col << " " << monto.toStdString();
        }
        for (const QString& c : caso.con)
            EXPECT_TRUE(texto.contains(c)) << c.toStdString();

        // The QR of the last page.
        const int ultima = p.diseno->pages->pageCount();
        const QString qr = test::QrDePagina(pdf, ultima, carpeta + g.serie + QString::number(g.folio));
        ASSERT_TRUE(qr.startsWith(QStringLiteral("https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?"))) << qr.toStdString();
        // The code holds the address of the SAT's verification page, and its `id` parameter is the
        // UUID. The parameter is parsed out, so the check doesn't depend on the order of the
        // others.
        EXPECT_EQ(QUrlQuery(QUrl(qr).query()).queryItemValue(QStringLiteral("id")), uuid);
    }
}

// Prints sample documents that are already stored with their stamps, so no stamping service is
// started here. Two samples are checked in full; the global sale at the end is printed only to
// check that its unit is left out.
TEST(Impreso33, SharedStoredDocumentsPrintWithTheirCatalogueTexts)
{
    if (test::satDir().isEmpty())
        GTEST_SKIP() << "../shared/sat is not present: the catalogues need it";
    for (const char* herramienta : {"pdftotext", "pdftoppm", "zbarimg", "xsltproc"}) {
        if (QStandardPaths::findExecutable(QLatin1String(herramienta)).isEmpty())
            GTEST_SKIP() << herramienta << " is not installed (scripts/install-deps.sh installs it)";
    }
    QString skip, error;
    auto t = test::TestDatabase::create(&skip);
    if (!t)
        GTEST_SKIP() << skip.toStdString();
    test::Muestras33 m;
    ASSERT_TRUE(m.preparar(t->db(), t->settings(), &error)) << error.toStdString();
    db::Db& db = m.db();
    const QString carpeta = QDir(QCoreApplication::applicationDirPath())
                                .absoluteFilePath(QStringLiteral("../../test-output/pdf/%1/muestras33/").arg(test::testEngineName()));
    ASSERT_TRUE(QDir().mkpath(carpeta));
    printing::ServiciosImpresion s;
    s.crearDiseno = printing::CrearDiseno40(db);
    s.importeConLetra = &shell::ImporteConLetra;
    s.carpetaPrograma = m.empresa().carpetaPrograma();

    for (const char* nombre : {"factura", "locales_ine"}) {
        SCOPED_TRACE(nombre);
        const test::Doc33 d = m.docs().value(QLatin1String(nombre));
        // The stamp's values in their columns and the QR image, as the
        // stamping of those days stored them.
        const std::optional<stamping::Timbre> tfd = stamping::LeerTimbre(d.timbre, &error);
        ASSERT_TRUE(tfd) << error.toStdString();
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET FECHATIMBRADO = ?, SELLOSAT = ?, CERTIFICADOSAT = ? "
                                           "WHERE SERIE = ? AND FOLIO = ?"),
                            {tfd->fechaTimbrado, tfd->selloSAT, tfd->noCertificadoSAT, d.serie, d.folio}));
        // The optional carries an error message, so an empty one means that the image was
        // generated.
        const std::optional<QString> qr = stamping::GenerarQRDocumento(db, d.serie, d.folio);
        ASSERT_FALSE(qr) << qr->toStdString();

        printing::ArgumentosImpresion a;
        a.serie = d.serie;
        a.folio = d.folio;
        a.opcion = 1;
        a.desglose = 1;
        const QString pdf = carpeta + d.serie + QString::number(d.folio) + QStringLiteral(".PDF");
        QFile::remove(pdf);
        // The INE sample calls its own printing function, which also takes the function that turns
        // an entity's key into its name. The other sample goes through the general entry point for
        // stored documents.
        const printing::ResultadoImpresion p = QLatin1String(nombre) == QLatin1String("locales_ine")
            ? printing::ImprimirFacturaINE(db, a, carpeta, s, &complements::NombreEntidadINE)
            : printing::ImprimirDocumento40(db, QStringLiteral("FACTURAS"), a, carpeta, s);
        ASSERT_TRUE(p.ok) << p.error.toStdString();
        ASSERT_TRUE(QFile::exists(pdf));

        const QString texto = salida(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        const QString cadena = cadenaSat(QString::fromUtf8(d.timbre));
        // Needed before the search below, since every text contains the empty string.
        ASSERT_FALSE(cadena.isEmpty());
        EXPECT_TRUE(sinEspacios(texto).contains(sinEspacios(cadena))) << cadena.toStdString();
        EXPECT_TRUE(texto.contains(tfd->uuid));
        // Catalogue values kept as descriptions print as key and description.
        for (const char* t : {"601 - General de Ley Personas Morales", "MXN - Peso Mexicano", "PUE - Pago en una sola exhibición"})
            EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
        // Formatted as in the previous test, from the total stored in the database.
        const QString total = report::formatValue(
            QVariant(Decimal::fromVariant(db.scalar(QStringLiteral("SELECT TOTAL FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"),
                                                    {d.serie, d.folio}))
                         .toString()),
            QStringLiteral("$#,##0.00"));
        EXPECT_TRUE(texto.contains(total)) << total.toStdString();
        if (QLatin1String(nombre) == QLatin1String("locales_ine")) {
            // These cover both entities, an accounting key, and the local taxes with their
            // amounts. "Cedular & estatal" also shows that an ampersand reaches the page as a
            // plain character and not as an XML entity.
            for (const char* t : {"JAL - JALISCO", "COL - COLIMA", "123456", "Cedular & estatal", "$12.34", "ISH", "$30.00"})
                EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t;
        }
        const int ultima = p.diseno->pages->pageCount();
        const QString leido = test::QrDePagina(pdf, ultima, carpeta + d.serie + QString::number(d.folio));
        EXPECT_EQ(QUrlQuery(QUrl(leido).query()).queryItemValue(QStringLiteral("id")), tfd->uuid) << leido.toStdString();
    }

    // A global sale's concepts carry no unit in its CFDI, whatever its lines
    // stored, and print none.
    const test::Doc33 g = m.docs().value(QStringLiteral("global"));
    // Reads one line's stored unit, trimmed because padding from the column would keep it from
    // matching the printed text.
    const QString unidad =
        db.scalar(QStringLiteral("SELECT UNIDAD FROM DETFAC WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}).toString().trimmed();
    // The sample must have a unit for the test to mean anything, and an empty one would be found
    // in every text and fail the last check.
    ASSERT_FALSE(unidad.isEmpty());
    printing::ArgumentosImpresion a;
    a.serie = g.serie;
    a.folio = g.folio;
    a.opcion = 1;
    a.desglose = 1;
    const QString pdf = carpeta + QStringLiteral("global_") + g.serie + QString::number(g.folio) + QStringLiteral(".PDF");
    // QFile::rename doesn't overwrite, so a copy left by an earlier run has to go before the new
    // file can take this name.
    QFile::remove(pdf);
    const printing::ResultadoImpresion p = printing::ImprimirDocumento40(db, QStringLiteral("FACTURAS"), a, carpeta, s);
    ASSERT_TRUE(p.ok) << p.error.toStdString();
    // Printing names the file by serie and folio alone; the prefix sets this PDF apart from the
    // other samples' in the same folder.
    ASSERT_TRUE(QFile::rename(carpeta + g.serie + QString::number(g.folio) + QStringLiteral(".PDF"), pdf));
    const QString texto = salida(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_FALSE(texto.contains(unidad)) << unidad.toStdString() << "\n" << texto.toStdString();
}
