/*
 * Seals cadenas with a series' key, certificate and password, and checks the seals with the
 * library's own verification, the openssl command line and the SAT's check program. Tests that
 * start with NUV_REQUIRE_SAT use the sample files under satDir(), and the others create their own
 * key pairs in temporary directories. The later tests cover state shared between seals: LoteSellos
 * keeps keys open and ArchivosVistosEnLote keeps what was read from the files, each for the length
 * of its scope. Many comparisons rely on a seal being deterministic, so that a different seal of
 * the same cadena means a different key.
 */
#include "TestCsd.h"
#include "platform/crypto/CredentialCache.h"
#include "platform/crypto/Keys.h"
#include "signing/Codificacion.h"
#include "signing/Sello.h"
#include "signing/ValidacionCertificado.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace nuv::signing;

namespace {

QString csd(const QString &name) { return nuv::test::satDir() + QStringLiteral("/csd/") + name; }

// The fields go in the order key, certificate, password. Trimming keeps a line end in the password
// file from becoming part of the password.
CredencialesSerie satSerie()
{
    QFile f(csd(QStringLiteral("password.txt")));
    f.open(QIODevice::ReadOnly);
    return {csd(QStringLiteral("eku9003173c9_csd.key")), csd(QStringLiteral("eku9003173c9_csd.cer")),
            QString::fromUtf8(f.readAll().trimmed())};
}

// Checks the seal with the openssl command line over the cadena's UTF-8 bytes.
bool opensslVerifica(const QString &cadena, const QString &sello, const QString &rutaCer)
{
    QTemporaryDir dir;
    // The QFile closes when the lambda returns, so the bytes are on disk before openssl opens the
    // file by the returned name.
    auto put = [&](const char *name, const QByteArray &bytes) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    const QString data = put("cadena.txt", cadena.toUtf8());
    const QString sig = put("sello.bin", QByteArray::fromBase64(sello.toLatin1()));
    QProcess x509;
    // dgst -verify wants a public key, not a certificate, so the key is first taken out of the DER
    // certificate as PEM.
    x509.start(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-inform"), QStringLiteral("DER"),
                                           QStringLiteral("-in"), rutaCer, QStringLiteral("-pubkey"),
                                           QStringLiteral("-noout")});
    x509.waitForFinished();
    const QString pub = put("pub.pem", x509.readAllStandardOutput());
    QProcess dgst;
    dgst.start(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-verify"),
                                           pub, QStringLiteral("-signature"), sig, data});
    dgst.waitForFinished();
    // openssl dgst exits with 0 when the signature matches, and the exit code means something only
    // after a normal exit.
    return dgst.exitStatus() == QProcess::NormalExit && dgst.exitCode() == 0;
}

// The accented letters make the encoding count: a digest over anything but the UTF-8 bytes would
// differ.
const QString kCadena = QStringLiteral(
    "||4.0|A|1|2024-01-15T10:00:00|01|30001000000400002434|1000.00|MXN|1160.00|I|01|PUE|42501|EKU9003173C9|"
    "ESCUELA KEMPER URGATE|601|URE180429TM6|UNIVERSIDAD ROBOTICA ESPAÑOLA|86991|601|G01|50211503|1|H87|Pieza|"
    "Cigarros con ñandú y acción|1000.00|1000.00|02|1000.00|002|Tasa|0.160000|160.00||");

} // namespace

TEST(Sello, SealVerifiesWithOpensslAndCarriesTheDigest)
{
    NUV_REQUIRE_SAT();
    const CredencialesSerie serie = satSerie();
    const ResultadoSello s = SellarCadena(kCadena, serie);
    ASSERT_FALSE(s.sello.isEmpty());
    EXPECT_TRUE(s.avisos.isEmpty());
    // A 2048-bit RSA signature has 256 bytes, and base64 turns them into 86 groups of 4
    // characters, 344 in all.
    EXPECT_EQ(s.sello.size(), 344);
    EXPECT_EQ(SellarCadenaRetenciones(kCadena, serie).sello, s.sello) << "deterministic";
    EXPECT_TRUE(opensslVerifica(kCadena, s.sello, serie.rutaCer));
    // One character more has to fail, which also shows that the helper can say no.
    EXPECT_FALSE(opensslVerifica(kCadena + QStringLiteral("|"), s.sello, serie.rutaCer));

    // Verifying yields the digest held in the seal, as upper-case hex, to be compared with one
    // computed here from the cadena.
    const ResultadoDigesto d = VerificarSello(s.sello, serie);
    const QString sha256 = QString::fromLatin1(
        nuv::crypto::digest(nuv::crypto::DigestAlgorithm::Sha256, kCadena.toUtf8()).toHex().toUpper());
    EXPECT_EQ(d.digesto, sha256);

    const SelloDocumento doc = SellarDocumento(kCadena, serie);
    EXPECT_TRUE(doc.guardar);
    EXPECT_EQ(doc.sello, s.sello);
    // Despite its name, certificado holds the digest recovered from the seal, not the certificate.
    EXPECT_EQ(doc.certificado, sha256);
    // An empty cadena is refused silently: nothing to store and no notice either.
    EXPECT_FALSE(SellarDocumento(QString(), serie).guardar);
    EXPECT_TRUE(SellarDocumento(QString(), serie).avisos.isEmpty());
}

TEST(Sello, FailuresLeaveNothingToStore)
{
    NUV_REQUIRE_SAT();
    CredencialesSerie wrongPassword = satSerie();
    wrongPassword.password = QStringLiteral("otra");
    const SelloDocumento a = SellarDocumento(kCadena, wrongPassword);
    EXPECT_FALSE(a.guardar);
    EXPECT_TRUE(a.sello.isEmpty());
    // The whole list is compared, so order, titles and icons count too. A key that does not open
    // gives two notices, the cause and then the empty seal.
    EXPECT_EQ(a.avisos, (Avisos{{kMsgPasswordKey, kTituloGeneradorSello, Aviso::Icono::Informacion},
                                {kMsgSelloVacio, {}, Aviso::Icono::Ninguno}}));

    // The e.firma certificate holds another key of the same size.
    CredencialesSerie otherCert = satSerie();
    otherCert.rutaCer = csd(QStringLiteral("eku9003173c9_fiel.cer"));
    const SelloDocumento b = SellarDocumento(kCadena, otherCert);
    EXPECT_FALSE(b.guardar);
    // Here the key opens with its password, so the only notice is the one about the mismatched
    // certificate.
    EXPECT_EQ(b.avisos, (Avisos{{kMsgOtraLlave, {}, Aviso::Icono::Ninguno}}));

    CredencialesSerie missingCert = satSerie();
    missingCert.rutaCer = QStringLiteral("/nonexistent.cer");
    EXPECT_EQ(SellarDocumento(kCadena, missingCert).avisos,
              (Avisos{{kMsgCertificadoIlegible, kTituloGeneradorSello, Aviso::Icono::Informacion}}));

    // "AAAA" decodes to three bytes, far short of the 256 that a seal for this certificate has.
    EXPECT_EQ(VerificarSelloArchivo(QStringLiteral("AAAA"), satSerie().rutaCer).avisos,
              (Avisos{{kMsgLongitudLlave, {}, Aviso::Icono::Critico}}));
}

TEST(Sello, KeyCertificatePairTest)
{
    NUV_REQUIRE_SAT();
    const CredencialesSerie serie = satSerie();
    // The certificate path comes first here, while CredencialesSerie starts with the key path.
    const ResultadoValidacion ok = ProbarLlaveCertificado(serie.rutaCer, serie.rutaKey, serie.password);
    EXPECT_TRUE(ok.valido);
    EXPECT_TRUE(ok.avisos.isEmpty());

    EXPECT_FALSE(ProbarLlaveCertificado(csd(QStringLiteral("eku9003173c9_fiel.cer")), serie.rutaKey, serie.password)
                     .valido);
    const ResultadoValidacion badPw = ProbarLlaveCertificado(serie.rutaCer, serie.rutaKey, QStringLiteral("x"));
    EXPECT_FALSE(badPw.valido);
    // An ASSERT, because the next line indexes into the list.
    ASSERT_EQ(badPw.avisos.size(), 2);
    EXPECT_EQ(badPw.avisos[0].texto, kMsgPasswordKey);
}

// A SAT sample given our certificate and sealed by us passes the SAT's own
// check: schema, cadena of the SAT's XSLT and seal.
TEST(Sello, SatSampleSealedWithTheCsdPassesTheSatCheck)
{
    NUV_REQUIRE_SAT();
    const QString check = nuv::test::satDir() + QStringLiteral("/check");
    QFile muestra(nuv::test::satDir() + QStringLiteral("/examples/cfdv40-min.xml"));
    ASSERT_TRUE(muestra.open(QIODevice::ReadOnly));
    const CredencialesSerie serie = satSerie();
    QFile cer(serie.rutaCer);
    ASSERT_TRUE(cer.open(QIODevice::ReadOnly));
    // The certificate number is part of the cadena, so it has to be in the XML before the cadena
    // is produced. Filling in the number first also leaves Certificado="" matching only the empty
    // certificate attribute, not the tail of NoCertificado.
    QByteArray xml = muestra.readAll()
                         .replace("NoCertificado=\"30001000000300023708\"", "NoCertificado=\"30001000000400002434\"")
                         .replace("Certificado=\"\"", "Certificado=\"" + cer.readAll().toBase64() + '"');

    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("cfdi.xml"));
    // xml is captured by reference, so the same lambda writes the unsealed document first and the
    // sealed one later.
    auto escribe = [&] {
        QFile f(ruta);
        return f.open(QIODevice::WriteOnly) && f.write(xml) == xml.size();
    };
    auto corre = [&](const QStringList &args) {
        QProcess p;
        p.start(check, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed()};
    };
    ASSERT_TRUE(escribe());
    // With the document as its only argument the program prints the cadena on its first line. Just
    // that text is used from this run; the exit code counts in the second one.
    const QString cadena = corre({ruta}).second.section(QLatin1Char('\n'), 0, 0);
    ASSERT_TRUE(cadena.startsWith(QStringLiteral("||4.0|"))) << cadena.toStdString();
    ASSERT_TRUE(cadena.contains(QStringLiteral("demostración")));

    const SelloDocumento s = SellarDocumento(cadena, serie);
    ASSERT_TRUE(s.guardar);
    // The seal is not part of the cadena, so adding it now does not change the text that was
    // signed.
    xml.replace("Sello=\"\"", "Sello=\"" + s.sello.toLatin1() + '"');
    ASSERT_TRUE(escribe());
    QFile esperada(dir.filePath(QStringLiteral("cadena.txt")));
    ASSERT_TRUE(esperada.open(QIODevice::WriteOnly) && esperada.write(cadena.toUtf8()) > 0);
    // Closing flushes the buffered text before the other process reads the file.
    esperada.close();
    EXPECT_EQ(corre({ruta, esperada.fileName()}).first, 0);
}

// A seal follows the key file and the password as they are now, whether
// the key is opened for the seal alone or kept by a batch of seals.
TEST(Sello, SealFollowsTheCurrentKeyFileAndPassword)
{
    for (const bool enLote : {false, true}) {
        SCOPED_TRACE(enLote ? "batch" : "single seals");
        // The optional lets both rounds share one body: when filled, the batch lasts until the end
        // of the iteration, and when empty, each seal opens the key for itself.
        std::optional<LoteSellos> lote;
        if (enLote)
            lote.emplace();
        QTemporaryDir dir;
        nuv::test::CsdOpciones propia;
        // Asks for a key of its own, so that the second crearCsd below really changes the key.
        propia.llavePropia = true;
        const nuv::test::CsdFiles a = nuv::test::crearCsd(dir.path(), QStringLiteral("serie"), propia);
        const CredencialesSerie serie{a.rutaKey, a.rutaCer, a.password};
        const SelloDocumento primero = SellarDocumento(kCadena, serie);
        ASSERT_TRUE(primero.guardar);

        CredencialesSerie otra = serie;
        otra.password = QStringLiteral("otra");
        const SelloDocumento malo = SellarDocumento(kCadena, otra);
        EXPECT_FALSE(malo.guardar);
        EXPECT_TRUE(malo.sello.isEmpty());
        EXPECT_EQ(malo.avisos.value(0).texto, kMsgPasswordKey);
        // The right password again, then one character more on the same text.
        EXPECT_TRUE(SellarDocumento(kCadena, serie).guardar);
        // A key already opened with the right password must not answer for a longer one, and
        // chopping the extra character must make it work again.
        CredencialesSerie cambiada = serie;
        cambiada.password.append(u'x');
        EXPECT_EQ(SellarDocumento(kCadena, cambiada).avisos.value(0).texto, kMsgPasswordKey);
        cambiada.password.chop(1);
        EXPECT_TRUE(SellarDocumento(kCadena, cambiada).guardar);

        // Another key and its certificate written over the same files.
        nuv::test::crearCsd(dir.path(), QStringLiteral("serie"), propia);
        // Paths and password are the same as before; only the contents of the files changed. A
        // batch holding on to the old key would seal with it and fail against the new certificate.
        const SelloDocumento segundo = SellarDocumento(kCadena, serie);
        EXPECT_TRUE(segundo.guardar) << "sealed with the new key, verified with the new certificate";
        EXPECT_NE(segundo.sello, primero.sello);
    }
}

// Two series, each with a key and certificate of its own.
struct DosSeries {
    // Members are initialized in declaration order: the directory and the options must come before
    // the files made from them, and the files before the series that copy their paths.
    QTemporaryDir dir;
    nuv::test::CsdOpciones propia = [] {
        nuv::test::CsdOpciones o;
        o.llavePropia = true;
        return o;
    }();
    nuv::test::CsdFiles a = nuv::test::crearCsd(dir.path(), QStringLiteral("A"), propia);
    nuv::test::CsdFiles b = nuv::test::crearCsd(dir.path(), QStringLiteral("B"), propia);
    CredencialesSerie serieA{a.rutaKey, a.rutaCer, a.password};
    CredencialesSerie serieB{b.rutaKey, b.rutaCer, b.password};
};

// A batch that saw a key's seals verify under its own certificate still
// checks that key against any other certificate, and each seal it keeps
// carries the digest of its own cadena.
TEST(Sello, ABatchStillRefusesAKeyUnderAnotherCertificate)
{
    const DosSeries d;
    const CredencialesSerie &serieA = d.serieA;
    // Key and password of A with the certificate of B: the key opens, but its seals do not belong
    // to that certificate.
    const CredencialesSerie mezcla{d.a.rutaKey, d.b.rutaCer, d.a.password};
    const nuv::test::CsdFiles &a = d.a;
    const auto digesto = [](const QString &cadena) {
        return BytesAHex(nuv::crypto::digest(nuv::crypto::DigestAlgorithm::Sha256, cadena.toUtf8()));
    };
    LoteSellos lote;
    // Good and mixed seals alternate so that each refusal follows a success with the same key. The
    // index gives each round its own cadena, so a digest left over from an earlier round would
    // show.
    for (int i = 0; i < 3; ++i) {
        const QString cadena = kCadena + QString::number(i);
        const SelloDocumento buena = SellarDocumento(cadena, serieA);
        ASSERT_TRUE(buena.guardar) << i;
        EXPECT_EQ(buena.certificado, digesto(cadena)) << i;
        EXPECT_TRUE(opensslVerifica(cadena, buena.sello, a.rutaCer)) << i;
        const SelloDocumento mala = SellarDocumento(cadena, mezcla);
        EXPECT_FALSE(mala.guardar) << i;
        EXPECT_NE(mala.certificado, digesto(cadena)) << i;
    }
}

// The decrypted key lives only as long as its seal, or its batch of seals.
TEST(Sello, KeysStayOpenOnlyForTheirBatch)
{
    const DosSeries d;
    const CredencialesSerie &serieA = d.serieA;
    const CredencialesSerie &serieB = d.serieB;

    // Sealed outside any batch, as the reference for the seals made inside one.
    const SelloDocumento solo = SellarDocumento(kCadena, serieA);
    ASSERT_TRUE(solo.guardar);
    EXPECT_EQ(nuv::crypto::CredentialCache::shared().keyCount(), 0) << "no key kept by the program";
    EXPECT_EQ(LoteSellos::llavesAbiertas(), 0);
    {
        LoteSellos lote;
        for (int i = 0; i < 3; ++i) {
            // Taking turns between the series needs both keys within one batch, and a mix-up
            // between them would change a seal.
            const SelloDocumento sa = SellarDocumento(kCadena, serieA);
            const SelloDocumento sb = SellarDocumento(kCadena, serieB);
            ASSERT_TRUE(sa.guardar && sb.guardar);
            EXPECT_EQ(sa.sello, solo.sello) << "the batch's key is the series' own";
            EXPECT_NE(sb.sello, sa.sello);
        }
        {
            // Ending the inner batch must not release the keys, so the count below is taken after
            // its scope has closed.
            LoteSellos anidado;
            EXPECT_TRUE(SellarDocumento(kCadena, serieA).guardar);
        }
        EXPECT_EQ(LoteSellos::llavesAbiertas(), 2) << "one key per series, kept by the outermost batch";
        EXPECT_EQ(nuv::crypto::CredentialCache::shared().keyCount(), 0);
    }
    EXPECT_EQ(LoteSellos::llavesAbiertas(), 0) << "let go when the batch ends";
}

// Whether a seal would be kept is told without signing only by a batch that
// holds the series' key, and only for the key's own certificate.
TEST(Sello, ABatchTellsWithoutSigningOnlyOfTheKeysOwnCertificate)
{
    const DosSeries d;
    const CredencialesSerie mezcla{d.a.rutaKey, d.b.rutaCer, d.a.password};
    CredencialesSerie malPassword = d.serieA;
    malPassword.password += QStringLiteral("x");
    const auto certA = CertificadoDeSello(d.a.rutaCer);
    const auto certB = CertificadoDeSello(d.b.rutaCer);
    // Both certificates are dereferenced from here on, so a failed read has to stop the test.
    ASSERT_TRUE(certA && certB);
    // Has to come before the batch is declared, as the same question is answered with true once
    // there is one.
    EXPECT_FALSE(SellariaSinFirmar(d.serieA, *certA)) << "without a batch only a seal tells";
    LoteSellos lote;
    // No seal has been made in this batch yet, so the question itself is enough to get the key
    // opened.
    EXPECT_TRUE(SellariaSinFirmar(d.serieA, *certA));
    EXPECT_TRUE(SellariaSinFirmar(d.serieB, *certB));
    EXPECT_FALSE(SellariaSinFirmar(mezcla, *certB));
    EXPECT_FALSE(SellariaSinFirmar(malPassword, *certA));
    EXPECT_FALSE(SellarDocumento(kCadena, mezcla).guardar) << "as the seal itself finds";
}

// Within a generation batch a series' files are looked at once; key and
// certificate written over them between two batches seal the next batch's
// documents, or the same batch's once its look has aged.
TEST(Sello, FilesLookedAtOncePerBatchStillFollowAReplacement)
{
    QTemporaryDir dir;
    nuv::test::CsdOpciones propia;
    propia.llavePropia = true;
    const nuv::test::CsdFiles a = nuv::test::crearCsd(dir.path(), QStringLiteral("serie"), propia);
    const CredencialesSerie serie{a.rutaKey, a.rutaCer, a.password};
    LoteSellos corrida; // kept across the batches, as a bulk run keeps it
    QString selloPrimero, certPrimero;
    // The pairs written over the series' files are made beforehand: making a
    // key takes long on a busy machine, and the batch's look must not age
    // between its first seal and the replacement.
    QTemporaryDir otros;
    std::vector<nuv::test::CsdFiles> nuevos;
    for (int i = 0; i < 2; ++i)
        nuevos.push_back(nuv::test::crearCsd(otros.path(), QStringLiteral("otra%1").arg(i), propia));
    // Each call uses up one prepared pair, so nuevos needs as many pairs as there are calls, two
    // at present.
    const auto reemplaza = [&] {
        ASSERT_FALSE(nuevos.empty());
        const nuv::test::CsdFiles n = nuevos.front();
        nuevos.erase(nuevos.begin());
        for (const auto &[de, hacia] : {std::pair{n.rutaKey, serie.rutaKey}, std::pair{n.rutaCer, serie.rutaCer}}) {
            // QFile::copy does not overwrite, so the old file has to go first.
            QFile::remove(hacia);
            ASSERT_TRUE(QFile::copy(de, hacia));
        }
        CredencialesSerie otra = serie;
        otra.password = QStringLiteral("otra");
        EXPECT_FALSE(SellarDocumento(kCadena, otra).guardar) << "a wrong password is never taken from a look";
    };
    // Reads the certificate first and passes it to the seal, as UTF-8 bytes with the certificate
    // at hand, then returns seal and certificate so that callers can tell which pair was used.
    const auto sellaYVerifica = [&](const char *paso) {
        SCOPED_TRACE(paso);
        const auto cert = CertificadoDeSello(serie.rutaCer);
        EXPECT_TRUE(cert.has_value());
        const SelloDocumento s = SellarDocumento(kCadena.toUtf8(), serie, *cert);
        EXPECT_TRUE(s.guardar);
        return std::pair{s.sello, cert->base64};
    };
    {
        ArchivosVistosEnLote lote;
        // Assigned to variables outside the scope, because the next batch is compared with them.
        std::tie(selloPrimero, certPrimero) = sellaYVerifica("first batch");
        reemplaza();
        const auto [sello, cert] = sellaYVerifica("same batch, right after");
        EXPECT_EQ(cert, certPrimero) << "the batch goes on with the pair it read";
        EXPECT_EQ(sello, selloPrimero);
    }
    {
        // corrida is still open and has used the old key, so this also shows that a kept key does
        // not outlive a change of its file.
        ArchivosVistosEnLote lote;
        const auto [sello, cert] = sellaYVerifica("next batch");
        EXPECT_NE(cert, certPrimero) << "the next batch reads the files anew";
        EXPECT_NE(sello, selloPrimero);
        EXPECT_TRUE(opensslVerifica(kCadena, sello, a.rutaCer)) << "sealed with the new key";
        reemplaza();
        // Waits 50 ms beyond the time a look stays valid, so the files replaced just before are
        // read again within the same batch.
        QThread::msleep(kVigenciaArchivosVistosMs + 50);
        const auto [tarde, certTarde] = sellaYVerifica("same batch, once the look has aged");
        EXPECT_NE(certTarde, cert);
        // a.rutaCer is only a path, and by now it leads to the certificate of the second
        // replacement.
        EXPECT_TRUE(opensslVerifica(kCadena, tarde, a.rutaCer));
    }
}
