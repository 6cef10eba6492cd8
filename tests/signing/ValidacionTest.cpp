/*
 * Checks the validation of seal certificates against files generated on the spot by crearCsd. One
 * table varies a single certificate option or argument at a time and compares the complete list of
 * messages. The other tests cover missing files, the match between certificate and key, and the
 * check of a document's RFC and date against its certificate. Each test that generates files keeps
 * them in its own temporary folder, removed when the test ends.
 */
#include "TestCsd.h"
#include "platform/crypto/Certificate.h"
#include "signing/Codificacion.h"
#include "signing/ValidacionCertificado.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nuv::signing;
using nuv::test::CsdOpciones;

namespace {

// Shorter than the generated subject, which goes on with "SA DE CV". The valid cases pass with it,
// so the name check must accept a partial match.
const QString kNombre = QStringLiteral("ESCUELA KEMPER URGATE");
const QString kRfc = QStringLiteral("EKU9003173C9");

// Reduces the notices to their texts in the order given, so that one comparison covers content,
// count and order.
QStringList textos(const Avisos &avisos)
{
    QStringList out;
    for (const auto &a : avisos)
        out.append(a.texto);
    return out;
}

} // namespace

TEST(ValidarCertificado, CasesOfGeneratedCertificates)
{
    QTemporaryDir dir;
    // Taken once and also passed to the validation, so the dates set from it and the date judged
    // against stay the same if midnight passes during the run.
    const QDate hoy = QDate::currentDate();
    // Starts from the default options and applies one change, so a case states just what sets it
    // apart from a valid certificate.
    auto with = [](auto change) {
        CsdOpciones s;
        change(s);
        return s;
    };
    const struct {
        const char *caso;
        CsdOpciones opciones;
        QString nombre;
        QString rfc;
        QStringList mensajes;
    } cases[] = {
        {"valid today", {}, kNombre, kRfc, {}},
        {"expires today", with([&](CsdOpciones &s) { s.hasta = hoy; }), kNombre, QStringLiteral(" EKU9003173C9 "), {}},
        // Only the month counts: one that ended on the first of this month is still in force.
        {"ended this month", with([&](CsdOpciones &s) { s.hasta = QDate(hoy.year(), hoy.month(), 1); }), kNombre, kRfc, {}},
        {"ended last month", with([&](CsdOpciones &s) { s.hasta = hoy.addMonths(-1); }), kNombre, kRfc,
         {kMsgCertExpirado}},
        {"encipherment too", with([](CsdOpciones &s) {
             // Both signing usages are present here. The two added ones, with the critical flag
             // gone, still lead to the same two messages as a missing nonRepudiation.
             s.usos = QStringLiteral("digitalSignature,nonRepudiation,dataEncipherment,keyAgreement");
         }),
         kNombre, kRfc, {kMsgCertNoValido, kMsgCertNoSellos}},
        {"not for signing", with([](CsdOpciones &s) { s.usos = QStringLiteral("digitalSignature"); }), kNombre, kRfc,
         {kMsgCertNoValido, kMsgCertNoSellos}},
        {"every check fails, in the boxes' order", with([&](CsdOpciones &s) {
             // addMonths shortens the day when needed: 31 March gives the last day of February.
             // The result therefore lies in the previous month whatever day the test runs.
             s.hasta = hoy.addMonths(-1);
             s.usos = QStringLiteral("digitalSignature");
             s.emisorCn = s.emisorO = QStringLiteral("ACME CA");
         }),
         QStringLiteral("OTRA EMPRESA"), QStringLiteral("OEM010101AB1"),
         {kMsgCertExpirado, kMsgCertNoValido, kMsgCertOtroContribuyente, kMsgCertNoSat, kMsgCertNoSellos, kMsgCertOtroRfc}},
        // The issuer's last attribute takes no part.
        {"SAT named only last", with([](CsdOpciones &s) {
             // CN and O both change, leaving the SAT's name in the L entry alone.
             s.emisorCn = s.emisorO = QStringLiteral("ACME CA");
             s.emisorUltimo = QStringLiteral("AC DEL SERVICIO DE ADMINISTRACION TRIBUTARIA");
         }),
         kNombre, kRfc, {kMsgCertNoSat}},
        {"lower-case name", {}, kNombre.toLower(), kRfc, {kMsgCertOtroContribuyente}},
        {"other issuer", with([](CsdOpciones &s) { s.emisorCn = s.emisorO = QStringLiteral("ACME CA"); }), kNombre, kRfc,
         {kMsgCertNoSat}},
        {"other issuer, formerly exempt RFC", with([](CsdOpciones &s) {
             s.emisorCn = s.emisorO = QStringLiteral("ACME CA");
             // The certificate and the argument carry the same RFC, so the issuer's message is the
             // one left: this RFC earns no exception.
             s.rfc = QStringLiteral("B&W851107RX4");
         }),
         kNombre, QStringLiteral("B&W851107RX4"), {kMsgCertNoSat}},
        {"UTF-8 issuer name", with([](CsdOpciones &s) {
             // Mixed case, accents and the dots of "A.C." are accepted in the issuer, whereas the
             // taxpayer's name already fails in lower case.
             s.emisorCn = QStringLiteral("A.C. del Servicio de Administración Tributaria");
             s.emisorO = QStringLiteral("Servicio de Administración Tributaria");
         }),
         kNombre, kRfc, {}},
        {"representative's RFC", {}, kNombre, QStringLiteral("XIQB891116QE4"), {kMsgCertOtroRfc}},
        {"other taxpayer", {}, QStringLiteral("OTRA EMPRESA"), QStringLiteral("OEM010101AB1"),
         {kMsgCertOtroContribuyente, kMsgCertOtroRfc}},
    };
    int n = 0;
    for (const auto &c : cases) {
        // The counter gives c0, c1 and so on, so no case overwrites the files of another.
        const auto files = nuv::test::crearCsd(dir.path(), QStringLiteral("c%1").arg(n++), c.opciones);
        const ResultadoValidacion r = ValidarCertificado(files.rutaCer, c.nombre, c.rfc, hoy);
        EXPECT_EQ(textos(r.avisos), c.mensajes) << c.caso;
        for (const auto &a : r.avisos)
            EXPECT_TRUE(a.titulo.isEmpty() && a.icono == Aviso::Icono::Ninguno) << c.caso;
        // Valid must mean exactly that there is no message.
        EXPECT_EQ(r.valido, c.mensajes.isEmpty()) << c.caso;
    }
}

TEST(ValidarCertificado, UnreadableOrMissingFiles)
{
    // An empty path is not valid but gives no notice, unlike a path to a file that does not exist,
    // which gives one.
    EXPECT_EQ(textos(ValidarCertificado(QString(), kNombre, kRfc).avisos), QStringList());
    EXPECT_FALSE(ValidarCertificado(QString(), kNombre, kRfc).valido);
    const ResultadoValidacion r = ValidarCertificado(QStringLiteral("/nonexistent.cer"), kNombre, kRfc);
    EXPECT_FALSE(r.valido);
    // Stops here if the count differs, because the next line indexes the first notice.
    ASSERT_EQ(r.avisos.size(), 1);
    EXPECT_TRUE(r.avisos[0].texto.startsWith(kMsgCertNoValido));
}

TEST(ValidarCertificado, GeneratedPairAndCertificateNumber)
{
    QTemporaryDir dir;
    const auto a = nuv::test::crearCsd(dir.path(), QStringLiteral("a"));
    CsdOpciones other;
    // Without its own key b would share a's, and the mismatch expected below would be a match.
    other.llavePropia = true;
    const auto b = nuv::test::crearCsd(dir.path(), QStringLiteral("b"), other);
    const auto cert = nuv::crypto::Certificate::fromFile(a.rutaCer);
    ASSERT_TRUE(cert);
    EXPECT_EQ(cert->certificateNumber(), QStringLiteral("30001000000500003416"));
    // The subject holds "EKU9003173C9 / XIQB891116QE4"; the part before the slash is the one
    // expected.
    EXPECT_EQ(RfcCertificado(*cert), kRfc);
    // The password holds "ñ": it opens the key however it reaches us.
    EXPECT_TRUE(ProbarLlaveCertificado(a.rutaCer, a.rutaKey, a.password).valido);
    EXPECT_FALSE(ProbarLlaveCertificado(b.rutaCer, a.rutaKey, a.password).valido);
    EXPECT_TRUE(DecodificarBase64(CodificarBase64(a.password)) == a.password);
}

// What a PAC checks of the certificate a document is sealed with: the
// issuer's RFC, and the document's Fecha (wall time of its place of issue,
// UTC-5 to UTC-8) inside the validity. The certificate here runs from noon
// UTC of 2021-06-01 (06:00 in central Mexico) to noon UTC of 2025-06-01.
TEST(RevisarCertificadoDelDocumento, RfcDelEmisorYFechaDentroDeLaVigencia)
{
    QTemporaryDir dir;
    CsdOpciones o;
    o.desde = QDate(2021, 6, 1);
    o.hasta = QDate(2025, 6, 1);
    const auto cert = nuv::crypto::Certificate::fromFile(nuv::test::crearCsd(dir.path(), QStringLiteral("c"), o).rutaCer);
    ASSERT_TRUE(cert);
    const auto en = [](int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min)); };
    // The five arguments are replaced in a single pass, so the "%1" passed as the last one
    // survives as a new placeholder. Each case then fills it with its own document date.
    const QString vigencia = kMsgFechaFueraDeVigencia.arg(QStringLiteral("30001000000500003416"), QStringLiteral("A"),
                                                          QStringLiteral("01/06/2021 06:00"), QStringLiteral("01/06/2025 06:00"),
                                                          QStringLiteral("%1"));
    // The limits follow from noon UTC. At the end, 06:59 in UTC-5 is 11:59 UTC and still inside,
    // while 07:01 is 12:01 UTC there and later still in the zones further west. At the start,
    // 04:01 in UTC-8 is 12:01 UTC and inside, while 03:59 is 11:59 UTC there and earlier in the
    // others.
    const struct {
        const char *caso;
        QString rfc;
        QDateTime fecha;
        QStringList reparos;
    } casos[] = {
        {"dentro", kRfc, en(2024, 3, 5, 11, 58), {}},
        // The last hours are taken as some zone of Mexico would take them.
        {"ultimo dia, en Cancun aun vigente", kRfc, en(2025, 6, 1, 6, 59), {}},
        {"ultimo dia, ya vencido en todo Mexico", kRfc, en(2025, 6, 1, 7, 1), {vigencia.arg("01/06/2025 07:01:00")}},
        {"primer dia, en Tijuana ya vigente", kRfc, en(2021, 6, 1, 4, 1), {}},
        {"antes de la vigencia en todo Mexico", kRfc, en(2021, 6, 1, 3, 59), {vigencia.arg("01/06/2021 03:59:00")}},
        {"otro RFC", QStringLiteral(" URE180429TM6 "), en(2024, 3, 5, 11, 58),
         {kMsgCertificadoDeOtroRfc.arg(QStringLiteral("30001000000500003416"), QStringLiteral("A"), kRfc,
                                       QStringLiteral("URE180429TM6"))}},
        {"el RFC en minusculas es el mismo", kRfc.toLower(), en(2024, 3, 5, 11, 58), {}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // An empty list means no objection. The RFC is compared without outer blanks or case, and
        // the message shows it trimmed.
        EXPECT_EQ(RevisarCertificadoDelDocumento(*cert, QStringLiteral("A"), c.rfc, c.fecha), c.reparos);
    }
}
