// A withholding receipt of version 1.0 stored as the older program left it
// (the SAT's own sample, sealed and stamped), written again from its rows:
// the SAT's check must find its cadena and seal intact; anything that would
// give another cadena or another certificate writes nothing.

#include "Apoyo.h"
#include "EmpresaReal.h"

#include "mantenimiento/RegeneracionAnterior.h"

#include "platform/crypto/Certificate.h"
#include "platform/db/Db.h"
#include "retenciones/Retencion10.h"
#include "retenciones/TablasRetenciones.h"
#include "support/SalidaProceso.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::retenciones;

namespace {

// Series and folio give the V9 of file names and messages. The sample's FolioInt, TEST00009, is in
// none of the columns filled below except the stored cadena.
const QString kSerie = QStringLiteral("V");
constexpr qint32 kFolio = 9;
// What the SAT's transform gives for the sample.
const QString kCadena = QStringLiteral(
    "||1.0|20001000000100005867|TEST00009|2015-02-24T11:02:49-06:00|18|Pagos realizados a favor de residentes en el "
    "extranjero|AAA010101AAA|Empresa DEMO para Rentenciones S de TST|AAAA010101HNLMNLD2|Extranjero|XEXX010101000|WALLACE "
    "& SMITH CO. LTD|6|6|2014|14000.00|13000.00|1000.00|3500.00|1000.00|01|500.00|Pago definitivo|1000.00|02|500.00|Pago "
    "provisional|1.0|NO|UA|9|Componentes químicos para Ingeniería Genética (Aminodesacetoxicefalosporánico)||");

// The parts of the sample that cannot be rebuilt from rows: the certificate in base64, the seal,
// and the stamp as raw UTF-8 bytes. An empty cert means the sample could not be read.
struct Muestra {
    QString cert, sello;
    QByteArray timbre;
};

Muestra leeMuestra()
{
    QFile f(test::satDir() + QStringLiteral("/examples/retenciones10-pagos-a-extranjeros.xml"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray xml = f.readAll();
    Muestra m;
    QXmlStreamReader r(xml);
    // Stops at the first Retenciones element that carries a certificate; name() leaves out the
    // namespace prefix, so the prefix used in the file does not matter.
    while (!r.atEnd() && m.cert.isEmpty())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("Retenciones")) {
            m.cert = r.attributes().value(QLatin1String("Cert")).toString();
            m.sello = r.attributes().value(QLatin1String("Sello")).toString();
        }
    // The stamp is cut out as bytes instead of being rebuilt from parsed attributes, which keeps
    // their order and spacing. This relies on the element closing itself with "/>". The + 2 takes
    // in those two characters: from a = 100 and b = 400 come 302 bytes.
    const qsizetype a = xml.indexOf("<tfd:TimbreFiscalDigital");
    const qsizetype b = xml.indexOf("/>", a);
    m.timbre = xml.mid(a, b + 2 - a);
    return m;
}

// Every test gets its own database and company, so a test may change rows without spoiling
// another. SetUp replaces the company's issuer and the series' certificate with the sample's, then
// stores one receipt whose rows, put together, give kCadena.
class RetencionGuardada10 : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Checked before the database is created, so a skipped test costs nothing.
        if (test::satDir().isEmpty())
            GTEST_SKIP() << "../shared/sat is not present: the sample and the SAT check come from it";
        QString skip, e;
        m_t = test::TestDatabase::create(&skip);
        if (!m_t)
            GTEST_SKIP() << skip.toStdString();
        ASSERT_TRUE(m_emp.crear(m_t->db(), m_t->settings(), &e)) << e.toStdString();
        ASSERT_TRUE(m_emp.agregaSerie(kSerie, kTipoDocumentoRetenciones, &e)) << e.toStdString();
        const Muestra m = leeMuestra();
        ASSERT_FALSE(m.cert.isEmpty());

        // The certificate the receipt was sealed with, as the series' file.
        QFile cer(m_emp.carpetaPrograma() + QStringLiteral("/muestra10.cer"));
        ASSERT_TRUE(cer.open(QIODevice::WriteOnly));
        // Cert is the certificate in base64, so the decoded bytes are the content of a .cer file.
        cer.write(QByteArray::fromBase64(m.cert.toLatin1()));
        cer.close();
        db::Db &d = db();
        // ASSERT_TRUE leaves only this lambda: after a failed statement SetUp runs on with the
        // next ones, but the failure is recorded as fatal and the test body does not run.
        auto exec = [&](const QString &sql, const QVariantList &p) { ASSERT_TRUE(d.exec(sql, p)) << d.lastError().toStdString(); };
        exec(QStringLiteral("UPDATE CLAFIEL SET ARCHIVOCER = 'muestra10.cer' WHERE SERIE = ?"), {kSerie});
        // The issuer is not stored with the receipt; it is read from here, and these three values
        // must match the cadena's issuer fields letter for letter.
        exec(QStringLiteral("UPDATE VARSIS SET RFC = ?, CONTRIBUYENTE = ?, CURP = ?"),
             {QStringLiteral("AAA010101AAA"), QStringLiteral("Empresa DEMO para Rentenciones S de TST"),
              QStringLiteral("AAAA010101HNLMNLD2")});
        // The rows as the older program stored them: no VERSION.
        exec(QStringLiteral("INSERT INTO RETENCIONES (CANCELADA, SUCURSAL, FOLIO, SERIE, FECHA, CVERETENC, DESCRETENC, CLIENTE, "
                            "NACIONALIDAD, RFCRECEP, NOMBDENRAZSOCR, CURP, NUMREGIDTRIB, MESINI, MESFIN, EJERCICIO, "
                            "MONTOTOTOPERACION, MONTOTOTGRAV, MONTOTOTEXENT, MONTOTOTRET, GENFACTURA) "
                            "VALUES (0, 'MATRIZ', ?, ?, ?, '18', ?, 0, 'Extranjero', '', ?, '', 'XEXX010101000', ?, ?, ?, "
                            "14000, 13000, 1000, 3500, 'A')"),
             {kFolio, kSerie, QDateTime(QDate(2015, 2, 24), QTime(11, 2, 49)),
              QStringLiteral("Pagos realizados a favor de residentes en el extranjero"), QStringLiteral("WALLACE & SMITH CO. LTD"),
              QDate(2014, 6, 1), QDate(2014, 6, 1), QDate(2014, 1, 1)});
        int partida = 0;
        for (const auto &[impuesto, tipo] : {std::pair{"01", "Pago definitivo"}, std::pair{"02", "Pago provisional"}})
            exec(QStringLiteral("INSERT INTO DETRETENCIONES (FOLIO, SERIE, FOLIOREF, SERIEREF, PARTIDA, BASERET, IMPUESTO, "
                                "MONTORET, TIPOPAGRET) VALUES (?, ?, 1, ?, ?, 1000, ?, 500, ?)"),
                 {kFolio, kSerie, kSerie, ++partida, QLatin1String(impuesto), QLatin1String(tipo)});
        // With 'NO' the payee is not the beneficiary, so only the country, the concept and its
        // description are filled. They give the cadena's ending, NO|UA|9| and the description; the
        // empty beneficiary columns must add nothing to it.
        exec(QStringLiteral("INSERT INTO COMP_PAGOS_EXTRANJERO (FOLIO, SERIE, EsBenefEfectDelCobro, PaisDeResidParaEfecFisc, "
                            "ConceptoPagoNoBeneficiario, DescripcionConceptoNoBeneficiario, RFCBeneficiario, CURPBeneficiario, "
                            "NomDenRazSocB, ConceptoPagoBeneficiario, DescripcionConceptoBeneficiario) "
                            "VALUES (?, ?, 'NO', 'UA', '9', ?, '', '', '', '', '')"),
             {kFolio, kSerie,
              QStringLiteral("Componentes químicos para Ingeniería Genética (Aminodesacetoxicefalosporánico)")});
        // The stored cadena is what the rewritten receipt is measured against, and the seal is
        // valid for that text alone. TIMBRADO receives just the stamp element, not the whole
        // receipt.
        exec(QStringLiteral("INSERT INTO DATOSELECTRONICA (SERIE, FOLIO, CADENAORIG, SELLO, UUID, TIMBRADO) VALUES (?, ?, ?, ?, ?, ?)"),
             {kSerie, kFolio, kCadena, m.sello, QStringLiteral("452ca1f6-c2b8-46d3-bd29-e9e2dba2da12"),
              QString::fromUtf8(m.timbre)});
    }

    db::Db &db() { return m_t->db(); }
    // With an empty ruta the writer picks folder and name itself; the first test relies on that.
    ResultadoXml10 escribe(const QString &ruta = {})
    {
        return ArchivoXMLRetenciones10(db(), kSerie, kFolio, ruta, m_emp.carpetaPrograma());
    }

    // Declared before m_emp and therefore destroyed after it, so the company never outlives its
    // database.
    std::unique_ptr<test::TestDatabase> m_t;
    test::EmpresaReal m_emp;
};

// Follows the stored receipt through the writer and into the SAT's check, which must arrive at the
// same cadena.
TEST_F(RetencionGuardada10, LaMuestraSeEscribeDeNuevoConSuCadenaYSuSello)
{
    const ResultadoXml10 r = escribe();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // salida() has to end in a separator, since the name is simply appended to it.
    EXPECT_EQ(r.ruta, m_emp.salida() + QStringLiteral("V9.xml"));
    QFile f(r.ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    // The row holds a plain &, which the XML must escape, while the cadena keeps it plain.
    EXPECT_TRUE(xml.contains("NomDenRazSocR=\"WALLACE &amp; SMITH CO. LTD\""));
    // The file's layout: the root's attribute order, three blanks before
    // CURPE, the receiver's child at one tab.
    EXPECT_TRUE(xml.contains(" Version=\"1.0\" FolioInt=\"TEST00009\" Sello=\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("\" NumCert=\"20001000000100005867\" Cert=\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("NomDenRazSocE=\"Empresa DEMO para Rentenciones S de TST\"   CURPE=\"AAAA010101HNLMNLD2\"/>"))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains("\r\n\t<retenciones:Receptor Nacionalidad=\"Extranjero\">\r\n\t<retenciones:Extranjero "
                             "NumRegIdTrib=\"XEXX010101000\" "))
        << xml.toStdString();
    // The stamp has to be carried over as stored, with its UUID.
    EXPECT_TRUE(xml.contains("UUID=\"452ca1f6-c2b8-46d3-bd29-e9e2dba2da12\""));
    // Passes the bytes read back from disk, not a copy in memory. The engine's name in the label
    // tells runs on different databases apart.
    const auto c = cfdi40::prueba::revisarConSat(QStringLiteral("retencion10_") + test::testEngineName(), xml, kCadena);
    EXPECT_EQ(c.codigo, 0) << c.salida.toStdString();
    // No working file may be left beside the receipt.
    EXPECT_EQ(QDir(m_emp.salida()).entryList({QStringLiteral("*Temp*")}, QDir::Files), QStringList());

    // A path given is used as it is.
    const QString otra = m_emp.salida() + QStringLiteral("DuplicadoV9.XML");
    EXPECT_TRUE(escribe(otra).ok);
    EXPECT_TRUE(QFile::exists(otra));
}

// Each case changes one thing, expects its message and no file, and then undoes the change. All
// cases share one destination, so a file written by one would also make the later ones fail.
TEST_F(RetencionGuardada10, LoQueNoDaLaCadenaSelladaNoEscribeNada)
{
    const QString destino = m_emp.salida() + QStringLiteral("Rechazo.xml");
    // cambio and deshacer are a pair of SQL statements: the second must restore exactly what the
    // first altered, or the next case starts from a wrong receipt. mensaje is the beginning of the
    // expected error.
    struct Caso {
        const char *nombre;
        QString cambio, deshacer;
        QString mensaje;
    };
    const QString donde = QStringLiteral(" WHERE SERIE = 'V' AND FOLIO = 9");
    // In the first case the rows would give 3600.00 where the sealed cadena has 3500.00, so the
    // seal would no longer fit. The fourth case restores the cadena inside an SQL literal, hence
    // the doubled quotes; it works on a copy because replace() changes the string in place and
    // kCadena is const.
    const QList<Caso> casos{
        {"an amount changed since the seal", QStringLiteral("UPDATE RETENCIONES SET MONTOTOTRET = 3600") + donde,
         QStringLiteral("UPDATE RETENCIONES SET MONTOTOTRET = 3500") + donde, kMsgCadenaDistinta10.arg(QStringLiteral("V9"))},
        {"the issuer's name changed", QStringLiteral("UPDATE VARSIS SET CONTRIBUYENTE = 'OTRA'"),
         QStringLiteral("UPDATE VARSIS SET CONTRIBUYENTE = 'Empresa DEMO para Rentenciones S de TST'"),
         kMsgCadenaDistinta10.arg(QStringLiteral("V9"))},
        {"a version 2.0 receipt", QStringLiteral("UPDATE RETENCIONES SET VERSION = '2.0'") + donde,
         QStringLiteral("UPDATE RETENCIONES SET VERSION = NULL") + donde, kMsgNoEsVersion10.arg(QStringLiteral("V9"))},
        {"a cadena of 2.0", QStringLiteral("UPDATE DATOSELECTRONICA SET CADENAORIG = '||2.0|1||'") + donde,
         QStringLiteral("UPDATE DATOSELECTRONICA SET CADENAORIG = '") + QString(kCadena).replace(u'\'', QStringLiteral("''")) +
             QLatin1Char('\'') + donde,
         kMsgCadena10.arg(QStringLiteral("V9"))},
        {"the series' current certificate is another", QStringLiteral("UPDATE CLAFIEL SET ARCHIVOCER = (SELECT ARCHIVOCER FROM "
                                                                      "CLAFIEL C WHERE C.SERIE = 'A') WHERE SERIE = 'V'"),
         QStringLiteral("UPDATE CLAFIEL SET ARCHIVOCER = 'muestra10.cer' WHERE SERIE = 'V'"),
         QStringLiteral("La retención V9 se selló con el certificado 20001000000100005867")},
        {"no certificate file", QStringLiteral("UPDATE CLAFIEL SET ARCHIVOCER = 'noesta.cer' WHERE SERIE = 'V'"),
         QStringLiteral("UPDATE CLAFIEL SET ARCHIVOCER = 'muestra10.cer' WHERE SERIE = 'V'"),
         QStringLiteral("No se pudo leer el certificado de la serie V")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Without the change applied, the checks below would say nothing about this case, so a
        // failure here ends the test.
        ASSERT_TRUE(db().exec(c.cambio)) << db().lastError().toStdString();
        const ResultadoXml10 r = escribe(destino);
        EXPECT_FALSE(r.ok);
        // Compares the beginning only: the last two cases give just the opening words of their
        // messages.
        EXPECT_TRUE(r.error.startsWith(c.mensaje)) << r.error.toStdString();
        EXPECT_FALSE(QFile::exists(destino));
        ASSERT_TRUE(db().exec(c.deshacer)) << db().lastError().toStdString();
    }
    // The same call now succeeds, which shows that every undo worked and that the refusals came
    // from the changes, not from the destination.
    EXPECT_TRUE(escribe(destino).ok);
}

// The earlier regeneration window's export writes the receipt again with
// its own writer and printout, into the series' folder; the regenerate mode
// has nothing to seal or stamp for it.
TEST_F(RetencionGuardada10, ElRegeneradorAnteriorLaExportaEnLaCarpetaDeSuSerie)
{
    // Ties branch 1 to series V. The receipt was stored under 'MATRIZ', so the next statement
    // moves it to the branch the request names.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE SUCURSALES SET SERIERET = 'V' WHERE SUCURSAL = '1'")));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE RETENCIONES SET SUCURSAL = '1' WHERE SERIE = 'V' AND FOLIO = 9")));
    mantenimiento::SolicitudAnterior s;
    s.sucursal = QStringLiteral("1");
    s.serie = kSerie;
    s.folioInicial = s.folioFinal = kFolio;
    // A folder that does not exist yet. The export must ignore it in favour of the series' own
    // folder, so it must still be absent afterwards.
    s.ubicacion = QDir(m_emp.salida()).filePath(QStringLiteral("otra/"));
    s.carpetaPrograma = m_emp.carpetaPrograma();
    s.exportar = true;
    // An empty result means that the request was accepted; a value would be the objection.
    ASSERT_FALSE(mantenimiento::ValidarAnterior(db(), s).has_value());
    EXPECT_EQ(mantenimiento::CorrerAnterior(db(), s), QStringList{QStringLiteral("Documento : V9 Exportado Ok ")});
    for (const char *archivo : {"V9.xml", "V9.PDF"})
        EXPECT_TRUE(QFile::exists(m_emp.salida() + QLatin1String(archivo))) << archivo;
    EXPECT_FALSE(QDir(s.ubicacion).exists());
    // The receipt was stored with its stamp alone: the page prints the
    // stamp's SAT seal, SAT certificate, date and chain.
    {
        const QString timbre = QString::fromUtf8(leeMuestra().timbre);
        // Takes the text between the quotes after the attribute's name, or an empty string when
        // the attribute is not there; certSat and fecha are checked for that before use.
        const auto atributo = [&](const char *nombre) {
            return QRegularExpression(QLatin1String(nombre) + QStringLiteral("=\"([^\"]*)\"")).match(timbre).captured(1);
        };
        // The "-" sends the text to standard output. All blanks are removed because the page may
        // break a long seal or chain over several lines, so the values looked for must contain
        // none either.
        const QString sinBlancos = test::salida(QStringLiteral("pdftotext"), {m_emp.salida() + QStringLiteral("V9.PDF"), QStringLiteral("-")})
                                       .remove(QRegularExpression(QStringLiteral("\\s")));
        const QString certSat = atributo("noCertificadoSAT"), fecha = atributo("FechaTimbrado");
        ASSERT_FALSE(certSat.isEmpty() || fecha.isEmpty());
        // The first 40 characters of the seal are enough to recognise it, and the chain is looked
        // for by its opening, up to the UUID.
        for (const QString &v : {certSat, atributo("selloSAT").left(40), QStringLiteral("||1.0|452ca1f6-c2b8-46d3-bd29-e9e2dba2da12|")})
            EXPECT_TRUE(sinBlancos.contains(v)) << v.toStdString() << "\n" << sinBlancos.toStdString();
        // Only the date, the ten characters before the T, is compared, so the way the page prints
        // the time is left open.
        EXPECT_TRUE(sinBlancos.contains(fecha.left(10))) << fecha.toStdString();
    }

    // The same request in regenerate mode must give a single error line for the receipt.
    s.exportar = false;
    const QStringList lineas = mantenimiento::CorrerAnterior(db(), s);
    ASSERT_EQ(lineas.size(), 1);
    EXPECT_TRUE(lineas[0].startsWith(QStringLiteral("Error: V9: "))) << lineas[0].toStdString();

    // With an empty stamp the export must report the receipt as not stamped. The files of the
    // first export are still in the folder, so the message is what counts here.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET TIMBRADO = '' WHERE SERIE = 'V' AND FOLIO = 9")));
    s.exportar = true;
    EXPECT_EQ(mantenimiento::CorrerAnterior(db(), s), QStringList{QStringLiteral("El Documento : V9 No esta Timbrado ")});
}

// Checks the parser by itself, without a database: which cadenas it accepts and the certificate
// number, FolioInt and date it takes from them.
TEST(Cadena10, CamposQueFijaLaCadena)
{
    struct Caso {
        QString cadena;
        bool ok;
        QString numCert, folioInt, fecha;
    };
    // Without FolioInt the date moves into the folio's place: after the certificate number comes
    // 2015-02-24T11:02:49 instead of 15, and it must be read as the date with the folio left
    // empty. Another version, a date in another format and an empty cadena are refused.
    const QList<Caso> casos{
        {QStringLiteral("||1.0|20001000000100005867|15|2015-02-24T11:02:49-06:00|18|x||"), true,
         QStringLiteral("20001000000100005867"), QStringLiteral("15"), QStringLiteral("2015-02-24T11:02:49-06:00")},
        // Local time alone: Mexico City's offset.
        {QStringLiteral("||1.0|20001000000100005867|15|2015-02-24T11:02:49|18|x||"), true,
         QStringLiteral("20001000000100005867"), QStringLiteral("15"), QStringLiteral("2015-02-24T11:02:49-06:00")},
        // No FolioInt.
        {QStringLiteral("||1.0|20001000000100005867|2015-02-24T11:02:49|18|x||"), true,
         QStringLiteral("20001000000100005867"), QString(), QStringLiteral("2015-02-24T11:02:49-06:00")},
        {QStringLiteral("||2.0|20001000000100005867|15|2015-02-24T11:02:49|18|x||"), false, {}, {}, {}},
        {QStringLiteral("||1.0|20001000000100005867|15|24/02/2015|18|x||"), false, {}, {}, {}},
        {QString(), false, {}, {}, {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.cadena.toStdString());
        QString n, f, d;
        // A wrong verdict ends the test at once, since the values below would mean nothing.
        ASSERT_EQ(LeerCamposCadena10(c.cadena, &n, &f, &d), c.ok);
        // The three values are compared only after success; what they hold after a refusal is not
        // fixed here.
        if (c.ok) {
            EXPECT_EQ(n, c.numCert);
            EXPECT_EQ(f, c.folioInt);
            EXPECT_EQ(d, c.fecha);
        }
    }
}

} // namespace
