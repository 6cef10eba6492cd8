#include "Empresa.h"

#include "platform/crypto/Certificate.h"
#include "signing/Codificacion.h"
#include "signing/Sello.h"
#include "signing/VigenciaCertificado.h"
#include "signing/db/SelloDocumentoDb.h"
#include "support/TestPaths.h"

#include <QDir>

using namespace nuv;

namespace {

struct Fila {
    QString sello, certificado;
};

Fila fila(db::Db &db, const QString &serie, int folio)
{
    db::Query q = db.query(QStringLiteral("SELECT SELLO, CERTIFICADO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                           {serie, folio});
    if (!q.next())
        return {};
    return {q.text(QStringLiteral("SELLO")), q.text(QStringLiteral("CERTIFICADO"))};
}

void insertaCadena(db::Db &db, const QString &serie, int folio, const QVariant &cadena)
{
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO DATOSELECTRONICA (FOLIO, SERIE, CADENAORIG, SELLO, NOCERTIFICADO) "
                                       "VALUES (?, ?, ?, '', '')"),
                        {folio, serie, cadena}))
        << db.lastError().toStdString();
}

} // namespace

TEST(GenerarSello, WritesASealThatVerifiesWithTheSeriesCertificate)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    test::Empresa emp;
    ASSERT_TRUE(emp.crear(t->db()));
    const test::CsdSat c = test::csdSat();
    const QString serie = QStringLiteral("A'1"); // a quote reaches every statement intact
    emp.serieSat(serie);
    const QString cadena = QStringLiteral("||4.0|A|1|2024-01-01T10:00:00|Muñoz Pérez|100.00||");
    insertaCadena(emp.db(), serie, 1, cadena);

    const auto r = signing::GenerarSello(emp.registro(), serie, 1);
    EXPECT_TRUE(r.sellado);
    EXPECT_TRUE(r.avisos.isEmpty());
    const Fila f = fila(emp.db(), serie, 1);
    EXPECT_EQ(f.sello.size(), 344);
    const auto cert = crypto::Certificate::fromFile(c.cer);
    ASSERT_TRUE(cert);
    EXPECT_TRUE(crypto::verify(cert->publicKey(), cadena.toUtf8(), signing::Base64ABytes(f.sello),
                               crypto::DigestAlgorithm::Sha256));
    EXPECT_EQ(f.certificado, signing::BytesAHex(crypto::digest(crypto::DigestAlgorithm::Sha256, cadena.toUtf8())));
    // Sealing again gives the same seal.
    EXPECT_TRUE(signing::GenerarSello(emp.registro(), serie, 1).sellado);
    EXPECT_EQ(fila(emp.db(), serie, 1).sello, f.sello);
}

TEST(GenerarSello, NothingIsWrittenWhenTheSealCannotBeMade)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    test::Empresa emp;
    ASSERT_TRUE(emp.crear(t->db()));
    emp.serieSat(QStringLiteral("A"));
    emp.serieSat(QStringLiteral("W"), QStringLiteral("Facturas"), QStringLiteral("equivocada"));
    insertaCadena(emp.db(), QStringLiteral("A"), 2, QString());
    insertaCadena(emp.db(), QStringLiteral("W"), 3, QStringLiteral("||4.0|W|3||"));

    // No row: one message. Empty cadena: nothing at all.
    auto r = signing::GenerarSello(emp.registro(), QStringLiteral("A"), 99);
    EXPECT_FALSE(r.sellado);
    ASSERT_EQ(r.avisos.size(), 1);
    EXPECT_EQ(r.avisos[0].texto, signing::kMsgSinCadena);
    EXPECT_EQ(r.avisos[0].titulo, "Generador de Sellos");
    r = signing::GenerarSello(emp.registro(), QStringLiteral("A"), 2);
    EXPECT_FALSE(r.sellado);
    EXPECT_TRUE(r.avisos.isEmpty());

    // Wrong password: the two messages, the row untouched.
    r = signing::GenerarSello(emp.registro(), QStringLiteral("W"), 3);
    EXPECT_FALSE(r.sellado);
    ASSERT_EQ(r.avisos.size(), 2);
    EXPECT_EQ(r.avisos[0].texto, signing::kMsgPasswordKey);
    EXPECT_EQ(r.avisos[1].texto, signing::kMsgSelloVacio);
    EXPECT_TRUE(fila(emp.db(), QStringLiteral("W"), 3).sello.isEmpty());
}

TEST(ValidarVigenciaCertificado, ReadsTheSeriesCertificateAndTheCompanyWarningSettings)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    test::Empresa emp;
    ASSERT_TRUE(emp.crear(t->db()));
    const test::CsdSat c = test::csdSat();
    emp.serieSat(QStringLiteral("A"));
    emp.serie(QStringLiteral("F"), QStringLiteral("Facturas"), QStringLiteral("x.key"), QStringLiteral("falta.cer"),
              c.password);
    const QDate vence = signing::LeeVencimientoCertificado(c.cer);
    ASSERT_TRUE(vence.isValid());
    ASSERT_TRUE(emp.db().exec(QStringLiteral("UPDATE VARSIS SET LIMITEDIAARCHIVO = 10, MENSAJECERTIFICADO = 'AVISO'")));

    auto r = signing::ValidarVigenciaCertificado(emp.registro(), QStringLiteral("A"), vence.addDays(-8));
    EXPECT_FALSE(r.detener);
    ASSERT_EQ(r.avisos.size(), 1);
    EXPECT_TRUE(r.avisos[0].texto.startsWith("AVISO Certificado de Sellos por Caducar; Válido hasta: "));
    r = signing::ValidarVigenciaCertificado(emp.registro(), QStringLiteral("A"), vence.addDays(-11));
    EXPECT_FALSE(r.detener);
    EXPECT_TRUE(r.avisos.isEmpty());
    r = signing::ValidarVigenciaCertificado(emp.registro(), QStringLiteral("A"), vence.addDays(1));
    EXPECT_TRUE(r.detener);
    r = signing::ValidarVigenciaCertificado(emp.registro(), QStringLiteral("F"), vence.addDays(-30));
    EXPECT_TRUE(r.detener);
    ASSERT_EQ(r.avisos.size(), 1);
    EXPECT_TRUE(r.avisos[0].texto.startsWith("El Certificado Especificado en: "));

    // A serie that is not in the record passes silently; a quote in the serie is no obstacle.
    r = signing::ValidarVigenciaCertificado(emp.registro(), QStringLiteral("NO"), vence.addDays(-30));
    EXPECT_FALSE(r.detener);
    EXPECT_TRUE(r.avisos.isEmpty());
    emp.serieSat(QStringLiteral("Q'1"));
    r = signing::ValidarVigenciaCertificado(emp.registro(), QStringLiteral("Q'1"), vence.addDays(1));
    EXPECT_TRUE(r.detener);
    ASSERT_EQ(r.avisos.size(), 1);
    EXPECT_TRUE(r.avisos[0].texto.startsWith("El Certificado ya ha caducado"));

    // Without the company settings (no row, or a failed read) no warning can
    // be worded: the error is told and the check passes; a failed series read
    // looks for the certificate at the program's folder and stops.
    using I = signing::Aviso::Icono;
    for (const char* quita : {"DELETE FROM VARSIS", "ALTER TABLE VARSIS RENAME TO VARSIS_APARTE"}) {
        SCOPED_TRACE(quita);
        ASSERT_TRUE(emp.db().exec(QString::fromLatin1(quita)));
        r = signing::ValidarVigenciaCertificado(emp.registro(), QStringLiteral("A"), vence.addDays(-3));
        EXPECT_FALSE(r.detener);
        ASSERT_EQ(r.avisos.size(), 1);
        EXPECT_TRUE(r.avisos[0].texto.startsWith("Ocurrio el Siguiente Error: ")) << r.avisos[0].texto.toStdString();
        EXPECT_EQ(r.avisos[0].icono, I::Informacion);
        EXPECT_EQ(r.avisos[0].titulo, "NUVCFDIR");
    }
    ASSERT_TRUE(emp.db().exec(QStringLiteral("ALTER TABLE CLAFIEL RENAME TO CLAFIEL_APARTE")));
    r = signing::ValidarVigenciaCertificado(emp.registro(), QStringLiteral("A"), vence.addDays(-30));
    EXPECT_TRUE(r.detener);
    EXPECT_EQ(r.avisos, (signing::Avisos{{"El Certificado Especificado en: "
                                              + QDir::cleanPath(emp.registro().carpetaPrograma()) + "/ No Existe ",
                                          "NUVCFDIR", I::Critico}}));
}
