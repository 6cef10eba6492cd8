// Storing a stamp: the TFD read by namespace, checked against the SAT's
// schema and the document's seal, spliced into the sealed bytes, kept in one
// transaction, counted, and its verification QR.

#include "ApoyoTimbrado.h"
#include "Apoyo.h"

#include "stamping/AlmacenTimbre.h"
#include "stamping/ConsumoTimbre.h"
#include "stamping/EsquemaTfd.h"
#include "stamping/TextoQR.h"
#include "support/FakeAteb.h"
#include "support/TestPaths.h"

#include "platform/xml/Dom.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::stamping;
using text::Decimal;

namespace {

// Version 1.1 stamp shared by the reading and schema tests. Those tests derive their variants with
// QByteArray::replace, which changes nothing when the pattern is not found, so the spellings
// 5FB2822E- and Version="1.1" must stay in this text or the variants turn back into the valid
// stamp.
const QByteArray kTfd =
    "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" Version=\"1.1\" "
    "UUID=\"5FB2822E-396D-4725-8521-CDC4BDD20CCF\" FechaTimbrado=\"2025-03-05T12:00:00\" RfcProvCertif=\"SAT970701NN3\" "
    "SelloCFD=\"abc=\" NoCertificadoSAT=\"30001000000500003456\" SelloSAT=\"xyz==\"/>";

TEST(InsertarTimbre, ElTimbreEsElUltimoHijoDelComplementoYNadaMasCambia)
{
    // The common head is chosen to expose any rewriting of the sealed bytes: CRLF line ends, a
    // tab, an entity, and characters of two and four bytes. "ÑOÑO 𝔸" is 11 bytes in UTF-8 but 7
    // UTF-16 units, so an insertion point counted on a QString would land 4 bytes early.
    const QByteArray a = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
                         "Sello=\"S\">\r\n\t<cfdi:Emisor Nombre=\"ÑOÑO 𝔸 &amp; CO\"/>\r\n";
    const QByteArray z = "</cfdi:Comprobante>\r\n";
    // A bare element is enough here: InsertarTimbre places the text it is given and does not
    // require it to be a real stamp. Checking the stamp is covered by the GuardarTimbre tests.
    const QByteArray t = "<T/>";
    // Input and expected output are whole documents compared byte for byte. A Complemento written
    // on one line gets the stamp directly before its end tag, and a self-closed one is opened. One
    // that is missing is created ahead of any Addenda, with a space after its start tag. Only a
    // Complemento that is a direct child of the root counts, so the one inside the Addenda is left
    // alone.
    struct Caso {
        const char *nombre;
        QByteArray entrada, salida;
    } casos[] = {
        {"complemento con hijos", a + "\t<cfdi:Complemento><x:O xmlns:x=\"urn:x\"/></cfdi:Complemento>\r\n" + z,
         a + "\t<cfdi:Complemento><x:O xmlns:x=\"urn:x\"/><T/></cfdi:Complemento>\r\n" + z},
        {"complemento vacio", a + "\t<cfdi:Complemento/>\r\n" + z, a + "\t<cfdi:Complemento><T/></cfdi:Complemento>\r\n" + z},
        {"sin complemento", a + z, a + "\t<cfdi:Complemento> \r\n\t\t<T/>\r\n\t</cfdi:Complemento>\r\n" + z},
        {"con marca de orden de bytes", "\xEF\xBB\xBF" + a + z, "\xEF\xBB\xBF" + a + "\t<cfdi:Complemento> \r\n\t\t<T/>\r\n\t</cfdi:Complemento>\r\n" + z},
        {"addenda con su propio Complemento",
         a + "\t<cfdi:Addenda><cfdi:Complemento/></cfdi:Addenda>\r\n" + z,
         a + "\t<cfdi:Complemento> \r\n\t\t<T/>\r\n\t</cfdi:Complemento>\r\n\t<cfdi:Addenda><cfdi:Complemento/></cfdi:Addenda>\r\n" + z},
        // A 4.0 file's wrapper lines, whatever their tabs in the sealed file,
        // take the stamped file's; the lines inside stay as they were.
        {"4.0 sin complemento", a + "\t\t<cfdi:Addenda> \r\n\t\t</cfdi:Addenda> \r\n" + z,
         a + "\t<cfdi:Complemento> \r\n\t\t<T/>\r\n\t</cfdi:Complemento>\r\n\t\t<cfdi:Addenda> \r\n\t\t</cfdi:Addenda> \r\n" + z},
        {"4.0 sin sangria", a + "<cfdi:Complemento>\r\n\t<x:O xmlns:x=\"urn:x\"/>\r\n</cfdi:Complemento>\r\n" + z,
         a + "\t<cfdi:Complemento> \r\n\t<x:O xmlns:x=\"urn:x\"/>\r\n\t\t<T/>\r\n\t</cfdi:Complemento>\r\n" + z},
        {"4.0 detallista", a + "\t\t<cfdi:Complemento> \r\n\t<x:O xmlns:x=\"urn:x\"> </x:O>\r\n\t\t</cfdi:Complemento> \r\n" + z,
         a + "\t<cfdi:Complemento> \r\n\t<x:O xmlns:x=\"urn:x\"> </x:O>\r\n\t\t<T/>\r\n\t</cfdi:Complemento>\r\n" + z},
        {"4.0 linea vacia antes del cierre", a + "<cfdi:Complemento>\r\n\t<x:O xmlns:x=\"urn:x\"/>\r\n\r\n</cfdi:Complemento>\r\n" + z,
         a + "\t<cfdi:Complemento> \r\n\t<x:O xmlns:x=\"urn:x\"/>\r\n\r\n\t\t<T/>\r\n\t</cfdi:Complemento>\r\n" + z},
        // The bytes are UTF-8 whatever the declaration says.
        {"declara otra codificacion",
         QByteArray(a).replace("UTF-8", "ISO-8859-1") + "\t<cfdi:Complemento><x:O xmlns:x=\"urn:x\" N=\"Ñ\"/></cfdi:Complemento>\r\n" + z,
         QByteArray(a).replace("UTF-8", "ISO-8859-1") + "\t<cfdi:Complemento><x:O xmlns:x=\"urn:x\" N=\"Ñ\"/><T/></cfdi:Complemento>\r\n" + z},
        {"4.0 con addenda", a + "\t<cfdi:Complemento>\r\n\t\t<x:O xmlns:x=\"urn:x\"/>\r\n\t</cfdi:Complemento>\r\n\t\t<cfdi:Addenda> \r\n\t\t</cfdi:Addenda> \r\n" + z,
         a + "\t<cfdi:Complemento> \r\n\t\t<x:O xmlns:x=\"urn:x\"/>\r\n\t\t<T/>\r\n\t</cfdi:Complemento>\r\n\t\t<cfdi:Addenda> \r\n\t\t</cfdi:Addenda> \r\n" + z},
    };
    // A Retenciones 2.0 file: the stamp after two tabs on its own line,
    // before the Complemento's end tag, or in a Complemento of its own.
    const QByteArray ra = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<retenciones:Retenciones "
                          "xmlns:retenciones=\"http://www.sat.gob.mx/esquemas/retencionpago/2\" Sello=\"S\">\r\n"
                          "\t<retenciones:Totales MontoTotRet=\"0.00\"/>\r\n";
    const QByteArray rz = "</retenciones:Retenciones>\r\n";
    // Unlike the 4.0 cases, existing wrapper lines are not reindented: the second case keeps its
    // tab before the start tag and none before the end tag. A Complemento made anew starts at the
    // margin and has no space after its start tag.
    const Caso retenciones[] = {
        {"retencion sin complemento", ra + rz,
         ra + "<retenciones:Complemento>\r\n\t\t<T/>\r\n</retenciones:Complemento>\r\n" + rz},
        {"retencion con complemento",
         ra + "\t<retenciones:Complemento>\r\n\t\t<x:O xmlns:x=\"urn:x\"/>\r\n</retenciones:Complemento>\r\n" + rz,
         ra + "\t<retenciones:Complemento>\r\n\t\t<x:O xmlns:x=\"urn:x\"/>\r\n\t\t<T/>\r\n</retenciones:Complemento>\r\n" + rz},
    };
    for (const Caso &c : retenciones) {
        QString e;
        const auto r = InsertarTimbre(c.entrada, t, &e);
        // The result is dereferenced just below, so a refusal has to end the test here. A
        // difference in the bytes only marks the case as failed and lets the following ones run.
        ASSERT_TRUE(r) << c.nombre << ": " << e.toStdString();
        EXPECT_EQ(*r, c.salida) << c.nombre;
    }
    for (const Caso &c : casos) {
        QString e;
        const auto r = InsertarTimbre(c.entrada, t, &e);
        ASSERT_TRUE(r) << c.nombre << ": " << e.toStdString();
        EXPECT_EQ(*r, c.salida) << c.nombre;
    }
    // Inputs that must be refused rather than stamped: a root of another name in the right
    // namespace, a Comprobante that is never closed, and one with a foreign namespace and the byte
    // 0xFF, which no UTF-8 text can contain.
    for (const QByteArray &malo : {QByteArray("<cfdi:Otro xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\"/>"),
                                   QByteArray("<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\">"),
                                   QByteArray("<cfdi:Comprobante xmlns:cfdi=\"x\">\xff</cfdi:Comprobante>")})
        EXPECT_FALSE(InsertarTimbre(malo, t)) << malo.constData();
}

// Both versions are read into the same fields although their attribute names differ in case:
// SelloCFD, NoCertificadoSAT and SelloSAT in 1.1 are selloCFD, noCertificadoSAT and selloSAT in
// 1.0. The element is found by namespace, at the root or below it.
TEST(LeerTimbre, NombresDe11Y10YElElementoConSusPropiasDeclaraciones)
{
    const auto t11 = LeerTimbre(kTfd);
    ASSERT_TRUE(t11);
    EXPECT_EQ(t11->version, QStringLiteral("1.1"));
    EXPECT_EQ(t11->uuid, QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF"));
    EXPECT_EQ(t11->rfcProvCertif, QStringLiteral("SAT970701NN3"));
    EXPECT_EQ(t11->selloCFD, QStringLiteral("abc="));
    EXPECT_EQ(t11->noCertificadoSAT, QStringLiteral("30001000000500003456"));
    EXPECT_EQ(t11->selloSAT, QStringLiteral("xyz=="));
    EXPECT_EQ(t11->texto, kTfd); // as the PAC wrote it

    // The 1.0 stamp sits inside another element that declares its prefix, and it has no
    // RfcProvCertif. Reading must succeed without that attribute, since it is the schema check,
    // not LeerTimbre, that judges completeness.
    const auto t10 = LeerTimbre(QByteArray(
        "<?xml version=\"1.0\"?><r xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\"><tfd:TimbreFiscalDigital version=\"1.0\" "
        "UUID=\"U\" FechaTimbrado=\"F\" selloCFD=\"C\" noCertificadoSAT=\"N\" selloSAT=\"S\"/></r>"));
    ASSERT_TRUE(t10);
    EXPECT_EQ(t10->version, QStringLiteral("1.0"));
    EXPECT_EQ(t10->selloCFD, QStringLiteral("C"));
    EXPECT_EQ(t10->noCertificadoSAT, QStringLiteral("N"));
    EXPECT_EQ(t10->selloSAT, QStringLiteral("S"));
    // Declared on an ancestor; the element taken alone still declares it.
    const xml::Document solo = xml::Document::parse(t10->texto);
    // Cutting the element out by its bytes alone would leave the tfd prefix undeclared, and the
    // text could not be used by itself. The parse and the namespace check show that texto carries
    // the declaration it inherited.
    ASSERT_FALSE(solo.isNull()) << t10->texto.constData();
    EXPECT_EQ(solo.root().namespaceUri(), kNsTimbre);

    // Same name, other namespace: not a stamp.
    EXPECT_FALSE(LeerTimbre(QByteArray("<TimbreFiscalDigital xmlns=\"urn:otro\" UUID=\"U\"/>")));

    // A text read already is taken as read only for those very bytes.
    const QByteArray otro = QByteArray(kTfd).replace("5FB2822E", "6FB2822E");
    // The parsed document handed over belongs to kTfd, while otro differs from it in a single
    // digit. A lookup that did not compare the bytes would answer 5FB2822E for otro and give one
    // document the UUID of another.
    TimbreYaLeido(kTfd, xml::Document::parse(kTfd));
    EXPECT_EQ(LeerTimbre(otro)->uuid, QStringLiteral("6FB2822E-396D-4725-8521-CDC4BDD20CCF"));
    EXPECT_EQ(LeerTimbre(kTfd)->uuid, QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF"));
    TimbreYaLeido(otro, xml::Document::parse(otro));
    EXPECT_EQ(LeerTimbre(otro)->uuid, QStringLiteral("6FB2822E-396D-4725-8521-CDC4BDD20CCF"));
    EXPECT_EQ(LeerTimbre(otro)->uuid, QStringLiteral("6FB2822E-396D-4725-8521-CDC4BDD20CCF")); // read anew
}

// The stamps made by FakeAteb are validated along with the fixed one because the storing tests
// build on them: if the schema refused them, those tests would fail for a reason that has nothing
// to do with storage.
TEST(EsquemaTfd, ElEsquemaDelSatAceptaUnTimbreYRechazaUnUuidMalo)
{
    QString e;
    const xml::Schema &s = EsquemaTfd11(&e);
    ASSERT_FALSE(s.isNull()) << e.toStdString();
    EXPECT_TRUE(s.validate(xml::Document::parse(test::FakeAteb::nuevoTimbre(QStringLiteral("abc="))), &e)) << e.toStdString();
    EXPECT_TRUE(s.validate(xml::Document::parse(kTfd), &e)) << e.toStdString();
    // Dropping the first hyphen leaves a UUID of 35 characters instead of 36, which no longer fits
    // the schema's pattern. The refusal must also fill in the message, as it is what explains the
    // failure to the caller.
    EXPECT_FALSE(s.validate(xml::Document::parse(QByteArray(kTfd).replace("5FB2822E-", "5FB2822E")), &e));
    EXPECT_FALSE(e.isEmpty());
    // The schema is for version 1.1 only, so a 1.0 stamp is refused here even though LeerTimbre
    // can read one.
    EXPECT_FALSE(s.validate(xml::Document::parse(QByteArray(kTfd).replace("Version=\"1.1\"", "Version=\"1.0\"")), &e));
}

TEST(TextoQR, TotalSelloYRfcComoLosPideElSat)
{
    // The total is written with at least two decimals and at most six: 1160 becomes 1160.00,
    // 1234567.1234 keeps its four, and 0.1234567 is rounded on its seventh digit to 0.123457.
    struct Caso {
        const char *total, *tt;
    } totales[] = {{"1160", "1160.00"}, {"1160.5", "1160.50"}, {"0.1234567", "0.123457"}, {"1234567.1234", "1234567.1234"}};
    for (const Caso &c : totales) {
        // The seal here is a single character, shorter than the eight that fe normally takes, and
        // it is then used whole.
        DatosQR d{QStringLiteral("B"), QStringLiteral("U"), QStringLiteral("AAA010101AAA"), QStringLiteral("XAXX010101000"),
                  Decimal::fromString(QString::fromLatin1(c.total)), QStringLiteral("x")};
        EXPECT_EQ(TextoQRCfdi(d), QStringLiteral("B?id=U&re=AAA010101AAA&rr=XAXX010101000&tt=%1&fe=x").arg(QLatin1String(c.tt)));
    }
    // Only the last eight characters of the seal go into fe, so MIIBAbcdefgh12345678Qw== gives
    // 5678Qw==. The ampersand in the issuer's RFC is written as an XML entity, while the equals
    // signs of the seal stay as they are.
    const DatosQR d{kVerificacionQRPorOmision, QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF"),
                    QStringLiteral("A&A010101AAA"), QStringLiteral("URE180429TM6"), Decimal(1160),
                    QStringLiteral("MIIBAbcdefgh12345678Qw==")};
    EXPECT_EQ(TextoQRCfdi(d), QStringLiteral("https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx"
                                             "?id=5FB2822E-396D-4725-8521-CDC4BDD20CCF&re=A&amp;A010101AAA&rr=URE180429TM6"
                                             "&tt=1160.00&fe=5678Qw=="));
    // A retention uses another layout: no address in front, no fe, the id at the end, and the
    // total padded to ten whole digits and six decimals, so 1160.5 becomes 0000001160.500000.
    EXPECT_EQ(TextoQRRetencion(QStringLiteral("AAA010101AAA"), QStringLiteral("URE180429TM6"), Decimal::fromString(QStringLiteral("1160.5")),
                               QStringLiteral("U")),
              QStringLiteral("?re=AAA010101AAA&rr=URE180429TM6&tt=0000001160.500000&id=U"));

    // The names are matched exactly, case included: NotasDesc gives NOTASDESC but notasdesc does
    // not, so the function is more than a change to upper case. Retenciones has no table here
    // either.
    for (const auto &[tipo, tabla] : {std::pair{"Facturas", "FACTURAS"}, std::pair{"NotasDesc", "NOTASDESC"},
                                      std::pair{"Pagos", "PAGOS"}, std::pair{"notasdesc", ""}, std::pair{"", ""},
                                      std::pair{"Retenciones", ""}})
        EXPECT_EQ(TablaDocumentoQR(QLatin1String(tipo)), QLatin1String(tabla)) << tipo;
}

TEST(TextoQR, LaImagenSeLeeConUnLectorDeCodigos)
{
    // A text too long for any symbol fails at the encoding, and says so.
    FalloQR fallo = FalloQR::Ninguno;
    // This part comes before the search for zbarimg, so the failure path is tested even on
    // machines where the rest is skipped. The code starts as Ninguno, so the value compared next
    // can only have been set by this call.
    EXPECT_TRUE(ImagenQR(QString(4000, u'A'), nullptr, &fallo).isEmpty());
    EXPECT_EQ(fallo, FalloQR::Codificacion);

    const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbar.isEmpty())
        GTEST_SKIP() << "zbarimg is not installed (zbar-tools)";
    // The text keeps the escaped ampersand, and the reader must return exactly that: the image
    // encodes the string as given, without undoing the entity.
    const QString texto = kVerificacionQRPorOmision + QStringLiteral("?id=5FB2822E-396D-4725-8521-CDC4BDD20CCF"
                                                                     "&re=A&amp;A010101AAA&rr=URE180429TM6&tt=1160.00&fe=5678Qw==");
    const QByteArray bmp = ImagenQR(texto);
    ASSERT_TRUE(bmp.startsWith("BM"));
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("qr.bmp"));
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bmp) == bmp.size());
    // Closing the file flushes what QFile still buffers. The reader is a separate process and
    // could otherwise find a truncated image.
    f.close();
    QProcess p;
    // With --raw the tool prints only the decoded data, without the symbol type in front, and -q
    // leaves out the statistics. Only the final line break has to be trimmed before comparing.
    p.start(zbar, {QStringLiteral("--raw"), QStringLiteral("-q"), ruta});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), texto);
}

TEST(ConsumoTimbre, UnRenglonPorDiaConLaCuentaYElUltimoEquipo)
{
    NUV_TEST_DATABASE(t);
    QString e;
    ASSERT_TRUE(test::CreaBaseEmpresa(t->db(), &e)) << e.toStdString();
    // Fixed dates keep the result independent of the clock. Two stamps on the first day, from
    // CAJA1 and then CAJA2, must share one row with a count of 2 and CAJA2 as the place; the stamp
    // of the next day opens a second row with a count of 1.
    const QDate hoy(2025, 3, 5);
    RegistrarConsumoTimbre(t->db(), QStringLiteral("EKU9003173C9"), QStringLiteral("CAJA1"), hoy);
    RegistrarConsumoTimbre(t->db(), QStringLiteral("EKU9003173C9"), QStringLiteral("CAJA2"), hoy);
    RegistrarConsumoTimbre(t->db(), QStringLiteral("EKU9003173C9"), QStringLiteral("CAJA1"), hoy.addDays(1));
    db::Query q = t->db().query(QStringLiteral("SELECT RFC, FOLIOSCONSUMIDOS, DONDE FROM NUV_CONSUMOTIMBRADO ORDER BY FECHA"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(QStringLiteral("FOLIOSCONSUMIDOS")), 2);
    EXPECT_EQ(q.text(QStringLiteral("DONDE")), QStringLiteral("CAJA2"));
    EXPECT_EQ(q.text(QStringLiteral("RFC")), QStringLiteral("EKU9003173C9"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(QStringLiteral("FOLIOSCONSUMIDOS")), 1);
    // No third row may exist: one would mean that the second stamp of the first day was inserted
    // instead of added to the count.
    EXPECT_FALSE(q.next());
}

TEST(GuardarTimbre, RechazaLoQueNoEsDelDocumentoYGuardaUnaSolaVez)
{
    if (test::satDir().isEmpty())
        GTEST_SKIP() << "../shared/sat is not present: the catalogues need it";
    NUV_TEST_DATABASE(t);
    test::EmpresaTimbrado emp;
    QString e;
    ASSERT_TRUE(emp.crear(*t, &e)) << e.toStdString();
    const auto d = emp.factura(&e);
    ASSERT_TRUE(d) << e.toStdString();
    const ContextoPac ctx = emp.contexto();
    // Both columns are looked at because a refusal must leave no part of the stamp behind, neither
    // the UUID nor the stamped XML.
    auto sinTimbre = [&] { return emp.dato(*d, QStringLiteral("UUID")).toString().isEmpty() &&
                                  emp.dato(*d, QStringLiteral("XMLTIMBRADO")).isNull(); };
    // SUM over an empty table is NULL, which toInt turns into 0, so the count can be asked for
    // before any stamp has been recorded.
    auto consumo = [&] { return emp.db().scalar(QStringLiteral("SELECT SUM(FOLIOSCONSUMIDOS) FROM NUV_CONSUMOTIMBRADO")).toInt(); };

    const QByteArray bueno = test::FakeAteb::nuevoTimbre(d->sello);
    // Each bad stamp fails at a different check, and motivo is a word its message must contain,
    // which proves that the intended check refused it. The first relies on FakeAteb writing
    // Version and UUID side by side: otherwise the replacement does nothing and the stamp is
    // accepted.
    struct Malo {
        const char *nombre;
        QByteArray timbre;
        const char *motivo;
    } malos[] = {
        {"uuid fuera del esquema", QByteArray(bueno).replace("Version=\"1.1\" UUID=\"", "Version=\"1.1\" UUID=\"X"), "esquema"},
        {"sello de otro documento", test::FakeAteb::nuevoTimbre(QStringLiteral("b3Rybw==")), "SelloCFD"},
        {"no es un timbre", "<Error Codigo=\"1\"/>", "TimbreFiscalDigital"},
    };
    // All the refusals are tried on the same document that later receives the good stamp, so they
    // also show that a refused stamp does not block a correct one.
    for (const Malo &m : malos) {
        const ResultadoGuardado r = GuardarTimbre(ctx, m.timbre, d->serie, d->folio);
        EXPECT_FALSE(r.guardado) << m.nombre;
        EXPECT_TRUE(r.mensaje.startsWith(kMsgDatosTimbre)) << r.mensaje.toStdString();
        EXPECT_TRUE(r.mensaje.contains(QLatin1String(m.motivo))) << m.nombre << ": " << r.mensaje.toStdString();
        EXPECT_TRUE(sinTimbre()) << m.nombre;
    }
    EXPECT_EQ(consumo(), 0);

    const ResultadoGuardado r = GuardarTimbre(ctx, bueno, d->serie, d->folio);
    ASSERT_TRUE(r.guardado) << r.mensaje.toStdString();
    EXPECT_TRUE(r.avisos.isEmpty()) << r.avisos.join(u'\n').toStdString();
    EXPECT_EQ(consumo(), 1);
    // The same stamp again (a recovery) changes nothing; another UUID is refused.
    EXPECT_TRUE(GuardarTimbre(ctx, bueno, d->serie, d->folio).guardado);
    EXPECT_EQ(consumo(), 1);
    // FakeAteb gives a new UUID on each call, so this stamp carries the right seal and passes the
    // checks on its content. What stops it is the stamp already stored, whose UUID must remain.
    const ResultadoGuardado otro = GuardarTimbre(ctx, test::FakeAteb::nuevoTimbre(d->sello), d->serie, d->folio);
    EXPECT_FALSE(otro.guardado);
    EXPECT_EQ(emp.dato(*d, QStringLiteral("UUID")).toString(), r.uuid);

    // The QR image stored with the stamp is the one the stored row gives.
    const QByteArray bmp = emp.dato(*d, QStringLiteral("IMGCBBPAC")).toByteArray();
    EXPECT_TRUE(bmp.startsWith("BM"));
    ASSERT_TRUE(emp.db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET IMGCBBPAC = NULL WHERE SERIE = ? AND FOLIO = ?"),
                              {d->serie, d->folio}));
    // The call gives a value that tests false when the image was made. Equal bytes afterwards show
    // that the image can be rebuilt from the stored row alone, without the PAC's response.
    EXPECT_FALSE(GenerarQRDocumento(emp.db(), d->serie, d->folio));
    EXPECT_EQ(emp.dato(*d, QStringLiteral("IMGCBBPAC")).toByteArray(), bmp);

    // A series whose type names no document table: the stamp is kept, the
    // missing QR is a warning.
    const auto d2 = emp.factura(&e, QStringLiteral("250"));
    ASSERT_TRUE(d2) << e.toStdString();
    const auto d3 = emp.factura(&e, QStringLiteral("300"));
    ASSERT_TRUE(d3) << e.toStdString();
    // The type is changed only after both invoices exist, so they are created under the type the
    // fixture set and only the storing sees Otros.
    ASSERT_TRUE(emp.db().exec(QStringLiteral("UPDATE CLAFIEL SET TIPO_DOCUMENTO = 'Otros' WHERE SERIE = ?"), {d2->serie}));
    const ResultadoGuardado r2 = GuardarTimbre(ctx, test::FakeAteb::nuevoTimbre(d2->sello), d2->serie, d2->folio);
    EXPECT_TRUE(r2.guardado) << r2.mensaje.toStdString();
    ASSERT_EQ(r2.avisos.size(), 1);
    EXPECT_TRUE(r2.avisos.first().contains(QStringLiteral("código QR")));
    EXPECT_TRUE(emp.dato(*d2, QStringLiteral("IMGCBBPAC")).isNull());

    // The series' type the generation holds is the one the QR uses: it is
    // not read again.
    {
        // The object has to be alive while GuardarTimbre runs, which is why it has a name: a
        // temporary would be destroyed at the end of its own statement. The block ends its effect
        // before the next case.
        const TipoSerieQR tipo(emp.db(), d3->serie, QStringLiteral("Facturas"));
        const ResultadoGuardado r3 = GuardarTimbre(ctx, test::FakeAteb::nuevoTimbre(d3->sello), d3->serie, d3->folio);
        EXPECT_TRUE(r3.guardado) << r3.mensaje.toStdString();
        EXPECT_TRUE(r3.avisos.isEmpty()) << r3.avisos.join(u'\n').toStdString();
    }
    EXPECT_TRUE(emp.dato(*d3, QStringLiteral("IMGCBBPAC")).toByteArray().startsWith("BM"));

    // A stamp whose statement cannot carry its QR image is stored the plain
    // way, and its image after it.
    if (emp.db().engine() == db::Engine::SQLite) {
        ASSERT_TRUE(emp.db().exec(QStringLiteral("UPDATE CLAFIEL SET TIPO_DOCUMENTO = 'Facturas' WHERE SERIE = ?"), {d2->serie}));
        const auto d4 = emp.factura(&e, QStringLiteral("400"));
        ASSERT_TRUE(d4) << e.toStdString();
        // The trigger aborts any update that names IMGCBBPAC while the row has no UUID yet. A
        // statement writing stamp and image together therefore fails, the stamp alone goes
        // through, and the image written afterwards finds the UUID in place. COALESCE makes a NULL
        // UUID count as an empty one. The syntax is SQLite's, hence the condition on the engine.
        ASSERT_TRUE(emp.db().exec(QStringLiteral("CREATE TRIGGER SINIMAGENAUN BEFORE UPDATE OF IMGCBBPAC ON DATOSELECTRONICA "
                                                 "WHEN COALESCE(OLD.UUID, '') = '' BEGIN SELECT RAISE(ABORT, 'sin timbre'); END")));
        const ResultadoGuardado r4 = GuardarTimbre(ctx, test::FakeAteb::nuevoTimbre(d4->sello), d4->serie, d4->folio);
        ASSERT_TRUE(emp.db().exec(QStringLiteral("DROP TRIGGER SINIMAGENAUN")));
        EXPECT_TRUE(r4.guardado) << r4.mensaje.toStdString();
        EXPECT_TRUE(r4.avisos.isEmpty()) << r4.avisos.join(u'\n').toStdString();
        EXPECT_EQ(emp.dato(*d4, QStringLiteral("UUID")).toString(), r4.uuid);
        EXPECT_TRUE(emp.dato(*d4, QStringLiteral("IMGCBBPAC")).toByteArray().startsWith("BM"));
        // Four documents were stamped in this test, one count each. The failed first statement of
        // the last one must not add a fifth.
        EXPECT_EQ(consumo(), 4);
    }
}

// What the caller keeps with the stamp (the PAC's response header) is
// written once whatever becomes of the stamp, and never costs it: with the
// stamp in its commit, alone after a refused stamp, and, when it fails in
// the stamp's commit, the stamp is stored alone, counted once, and it is
// written again on its own.
TEST(GuardarTimbre, LoQueVaConElTimbreNoLeCuesta)
{
    if (test::satDir().isEmpty())
        GTEST_SKIP() << "../shared/sat is not present: the catalogues need it";
    NUV_TEST_DATABASE(t);
    test::EmpresaTimbrado emp;
    QString e;
    ASSERT_TRUE(emp.crear(*t, &e)) << e.toStdString();
    const ContextoPac ctx = emp.contexto();
    auto consumo = [&] { return emp.db().scalar(QStringLiteral("SELECT SUM(FOLIOSCONSUMIDOS) FROM NUV_CONSUMOTIMBRADO")).toInt(); };
    auto detalle = [&](const test::DocumentoSellado &d) {
        return emp.db()
            .scalar(QStringLiteral("SELECT DETAIL FROM DATOS_RESPONSE WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio})
            .toString();
    };
    // In the third case the first call writes 1 and reports failure, so that commit is undone and
    // the stamp is stored alone. The second call writes 2 and succeeds, which leaves two calls,
    // DETAIL at 2 and one stamp counted.
    struct Caso {
        const char *nombre;
        bool timbreValido;
        int fallas; // the caller's statement fails this many times first
        int llamadas;
        int consumo;
    } casos[] = {
        {"con el timbre", true, 0, 1, 1},
        {"timbre rechazado", false, 0, 1, 0},
        {"falla en el commit del timbre", true, 1, 2, 1},
    };
    for (const Caso &c : casos) {
        const auto d = emp.factura(&e);
        ASSERT_TRUE(d) << e.toStdString();
        // An UPDATE that matches no row still succeeds, so without this row the callback would
        // report success and write nothing.
        ASSERT_EQ(emp.db().scalar(QStringLiteral("SELECT COUNT(*) FROM DATOS_RESPONSE WHERE SERIE = ? AND FOLIO = ?"),
                                  {d->serie, d->folio}).toInt(), 1);
        const int antes = consumo();
        int llamadas = 0;
        // The callback runs its statement first and only then reports failure. This tests that a
        // false result is enough to undo the commit, even when the SQL itself worked. Writing the
        // call number into DETAIL shows afterwards which call's write was kept.
        const EscrituraConTimbre escribe = [&](db::Db &db) {
            ++llamadas;
            const bool ok = db.exec(QStringLiteral("UPDATE DATOS_RESPONSE SET DETAIL = ? WHERE SERIE = ? AND FOLIO = ?"),
                                    {QString::number(llamadas), d->serie, d->folio});
            return ok && llamadas > c.fallas;
        };
        const QByteArray timbre =
            test::FakeAteb::nuevoTimbre(c.timbreValido ? d->sello : QStringLiteral("b3Rybw=="));
        const ResultadoGuardado r = GuardarTimbre(ctx, timbre, d->serie, d->folio, {}, escribe);
        EXPECT_EQ(r.guardado, c.timbreValido) << c.nombre << ": " << r.mensaje.toStdString();
        EXPECT_EQ(!emp.dato(*d, QStringLiteral("UUID")).toString().isEmpty(), c.timbreValido) << c.nombre;
        EXPECT_EQ(llamadas, c.llamadas) << c.nombre;
        EXPECT_EQ(detalle(*d), QString::number(c.llamadas)) << c.nombre;
        // The count adds up over all the cases, so only the difference from the value taken before
        // the call says what this case recorded.
        EXPECT_EQ(consumo() - antes, c.consumo) << c.nombre;
        // Every path has to close its transaction, the refused and the repeated ones included,
        // since the next case works on the same connection.
        EXPECT_FALSE(emp.db().inTransaction()) << c.nombre;
    }
}

// With the dispatcher's IntentoConElTimbre alive, the stamp's commit records
// the attempt as the dispatcher would; a warning that only came after the
// commit makes the record differ, so the dispatcher writes it again.
TEST(GuardarTimbre, ElIntentoVaEnElCommitDelTimbre)
{
    if (test::satDir().isEmpty())
        GTEST_SKIP() << "../shared/sat is not present: the catalogues need it";
    NUV_TEST_DATABASE(t);
    test::EmpresaTimbrado emp;
    QString e;
    ASSERT_TRUE(emp.crear(*t, &e)) << e.toStdString();
    const ContextoPac ctx = emp.contexto();
    for (const bool avisoTras : {false, true}) {
        SCOPED_TRACE(avisoTras ? "aviso tras el commit" : "sin avisos");
        const auto d = emp.factura(&e);
        ASSERT_TRUE(d) << e.toStdString();
        // A step registered by name runs after the stamp is stored, and the text it returns
        // becomes a warning in the result; nullopt means nothing to report. That makes it a way to
        // produce a warning too late for the commit to have recorded it.
        registrarTrasTimbre(QStringLiteral("prueba"), [avisoTras](db::Db &, const QString &, qint32) -> std::optional<QString> {
            if (avisoTras)
                return QStringLiteral("el paso 'prueba' falló");
            return std::nullopt;
        });
        // The result is declared outside the block because the attempt object must end before the
        // checks, as it does in a real dispatch. What was recorded with the stamp is still known
        // after its destruction.
        ResultadoGuardado r;
        {
            const IntentoConElTimbre intento(kPacAteb);
            r = GuardarTimbre(ctx, test::FakeAteb::nuevoTimbre(d->sello), d->serie, d->folio);
        }
        // Registering an empty function under the same name takes the step out. It is done before
        // the next assertion, which leaves the test on failure and would otherwise keep the step
        // active for the tests that follow.
        registrarTrasTimbre(QStringLiteral("prueba"), {});
        ASSERT_TRUE(r.guardado) << r.mensaje.toStdString();
        db::Query q = emp.db().query(QStringLiteral("SELECT PROVEEDORTIMBRADO, ERRORTIMBRADO FROM DATOS_RESPONSE "
                                                    "WHERE SERIE = ? AND FOLIO = ?"),
                                     {d->serie, d->folio});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.text(QStringLiteral("PROVEEDORTIMBRADO")), kPacAteb);
        // Empty in both passes: when the attempt was written with the stamp, the later warning did
        // not exist yet.
        EXPECT_EQ(q.text(QStringLiteral("ERRORTIMBRADO")), QString());
        // Assigning an empty query lets go of the open result before more statements run on the
        // same connection.
        q = db::Query();
        // TextoIntento turns the single quotes of the warning into double ones. The comparison
        // that follows needs this final form, because it is set against the text recorded in the
        // commit: equal when there was no warning, different when there was one.
        const QString texto = TextoIntento({}, r.avisos);
        EXPECT_EQ(texto, avisoTras ? QStringLiteral("el paso \"prueba\" falló") : QString());
        EXPECT_EQ(IntentoRegistradoConElTimbre(emp.db(), d->serie, d->folio, kPacAteb, texto), !avisoTras);
        // Asked once.
        EXPECT_FALSE(IntentoRegistradoConElTimbre(emp.db(), d->serie, d->folio, kPacAteb, texto));
    }
    // Without one alive nothing is recorded with the stamp.
    const auto d = emp.factura(&e);
    ASSERT_TRUE(d) << e.toStdString();
    ASSERT_TRUE(GuardarTimbre(ctx, test::FakeAteb::nuevoTimbre(d->sello), d->serie, d->folio).guardado);
    EXPECT_TRUE(emp.db()
                    .scalar(QStringLiteral("SELECT PROVEEDORTIMBRADO FROM DATOS_RESPONSE WHERE SERIE = ? AND FOLIO = ?"),
                            {d->serie, d->folio})
                    .isNull());
    EXPECT_FALSE(IntentoRegistradoConElTimbre(emp.db(), d->serie, d->folio, kPacAteb, {}));

    // The caller's columns go in the attempt's statement; one that cannot be
    // written costs neither the stamp nor the attempt, which the dispatcher
    // then records alone.
    for (const bool valida : {true, false}) {
        // The extra columns travel as a list of assignments and a list of their values, added to
        // the UPDATE that records the attempt. With NOEXISTE that whole statement fails, so
        // PROVEEDORTIMBRADO stays unset as well, yet the stamp is stored.
        SCOPED_TRACE(valida ? "columna válida" : "columna que no existe");
        const auto f = emp.factura(&e);
        ASSERT_TRUE(f) << e.toStdString();
        ResultadoGuardado r;
        {
            const IntentoConElTimbre intento(kPacAteb);
            r = GuardarTimbre(ctx, test::FakeAteb::nuevoTimbre(f->sello), f->serie, f->folio, {},
                              {}, {{valida ? QStringLiteral("DETAIL = ?") : QStringLiteral("NOEXISTE = ?")}, {QStringLiteral("d")}});
        }
        ASSERT_TRUE(r.guardado) << r.mensaje.toStdString();
        EXPECT_FALSE(emp.dato(*f, QStringLiteral("UUID")).toString().isEmpty());
        // False tells the dispatcher that the attempt is still to be written. Answering true for
        // the column that does not exist would leave the document with a stamp and no record of
        // the attempt.
        EXPECT_EQ(IntentoRegistradoConElTimbre(emp.db(), f->serie, f->folio, kPacAteb, {}), valida);
        db::Query q = emp.db().query(QStringLiteral("SELECT PROVEEDORTIMBRADO, DETAIL FROM DATOS_RESPONSE "
                                                    "WHERE SERIE = ? AND FOLIO = ?"),
                                     {f->serie, f->folio});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.text(QStringLiteral("PROVEEDORTIMBRADO")), valida ? kPacAteb : QString());
        EXPECT_EQ(q.text(QStringLiteral("DETAIL")), valida ? QStringLiteral("d") : QString());
    }
}

} // namespace
