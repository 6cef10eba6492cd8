/*
 * Checks when a seal certificate's expiry gives a warning and when it stops the work. The first
 * test passes plain dates to the evaluation; the second goes through files made by crearCsd,
 * including a missing one and one that is no certificate.
 */
#include "TestCsd.h"
#include "signing/VigenciaCertificado.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nuv::signing;

TEST(VigenciaCertificado, WarningPeriodAndExpiry)
{
    // A fixed date keeps the table independent of the day the tests run.
    const QDate hoy(2025, 3, 10);
    const QString aviso = QStringLiteral("CERTIFICADO POR CADUCAR Certificado de Sellos por Caducar; Válido hasta: ");
    const QString caducado = QStringLiteral(
        "El Certificado ya ha caducado, Ingrese un Certificado y Archivo Llave Renovados; Vigencia del Certificado "
        "Actual: ");
    // A limit of 0 behaves as 5 days: 5 left warns, 6 does not. The negative limit also still
    // warns, with 3 left. The expiry day itself does not stop; the day after, -1, does.
    const struct {
        int diasRestantes;
        int limite;
        bool detener;
        QString mensaje; // without the date
    } cases[] = {
        {20, 0, false, {}}, {5, 0, false, aviso},  {6, 0, false, {}},     {30, 30, false, aviso},
        // A one-day setting never warns: its period would start the day before the expiry.
        {31, 30, false, {}}, {0, 0, false, aviso}, {1, 1, false, {}},     {0, 1, false, {}},
        {2, 1, false, {}},   {-1, 1, true, caducado}, {-1, 0, true, caducado}, {3, -4, false, aviso},
    };
    for (const auto &c : cases) {
        const QDate vence = hoy.addDays(c.diasRestantes);
        // With 5 days left vence is 2025-03-15, so the expected text ends in "15/03/2025".
        const ResultadoVigencia r = EvaluarVigenciaCertificado(vence, hoy, c.limite, QString());
        const QString where = QStringLiteral("%1 days, limit %2").arg(c.diasRestantes).arg(c.limite);
        EXPECT_EQ(r.detener, c.detener) << where.toStdString();
        // An empty text in the table stands for no notice at all, not for a blank one.
        if (c.mensaje.isEmpty()) {
            EXPECT_FALSE(r.aviso) << where.toStdString();
        } else {
            ASSERT_TRUE(r.aviso) << where.toStdString();
            EXPECT_EQ(r.aviso->texto, c.mensaje + vence.toString(QStringLiteral("dd/MM/yyyy")));
            EXPECT_TRUE(r.aviso->titulo.isEmpty());
        }
    }
    // The caller's text takes the place of "CERTIFICADO POR CADUCAR"; the rest of the sentence
    // stays.
    const auto propio = EvaluarVigenciaCertificado(hoy, hoy, 0, QStringLiteral("RENUEVE SU CSD"));
    EXPECT_TRUE(propio.aviso->texto.startsWith(QStringLiteral("RENUEVE SU CSD Certificado de Sellos")));
}

TEST(VigenciaCertificado, Files)
{
    QTemporaryDir dir;
    nuv::test::CsdOpciones opciones;
    opciones.hasta = QDate(2030, 1, 31);
    const auto files = nuv::test::crearCsd(dir.path(), QStringLiteral("v"), opciones);
    EXPECT_EQ(LeeVencimientoCertificado(files.rutaCer), QDate(2030, 1, 31));
    // The leading blank and the time part must not disturb the date.
    EXPECT_EQ(FechaTextoCertificado(QStringLiteral(" 2030-01-31T12:00:00Z")), QDate(2030, 1, 31));
    EXPECT_FALSE(FechaTextoCertificado(QStringLiteral("garbage")).isValid());

    EXPECT_FALSE(ValidarVigenciaArchivo(files.rutaCer, QDate(2029, 1, 1), 0, QString()).aviso);
    // One day after the expiry of 31 January 2030.
    EXPECT_TRUE(ValidarVigenciaArchivo(files.rutaCer, QDate(2030, 2, 1), 0, QString()).detener);

    const QString missing = dir.filePath(QStringLiteral("gone.cer"));
    const ResultadoVigencia r = ValidarVigenciaArchivo(missing, QDate(2029, 1, 1), 0, QString());
    EXPECT_TRUE(r.detener);
    EXPECT_EQ(r.aviso->texto, QStringLiteral("El Certificado Especificado en: ") + missing + QStringLiteral(" No Existe "));
    EXPECT_EQ(r.aviso->titulo, QStringLiteral("NUVCFDIR"));
    // A file that is no certificate stops the generation too: after the error it counts as expired on the zero date.
    const ResultadoVigencia ilegible = ValidarVigenciaArchivo(files.rutaKey, QDate(2029, 1, 1), 0, QString());
    // Two notices come back together: error reports the failed reading, and aviso the expiry that
    // stops the work.
    EXPECT_TRUE(ilegible.detener);
    ASSERT_TRUE(ilegible.error && ilegible.aviso);
    EXPECT_TRUE(ilegible.error->texto.startsWith(QStringLiteral("Ocurrio el Siguiente Error: ")));
    EXPECT_EQ(ilegible.error->icono, Aviso::Icono::Informacion);
    EXPECT_EQ(ilegible.aviso->texto, QStringLiteral("El Certificado ya ha caducado, Ingrese un Certificado y Archivo Llave "
                                                    "Renovados; Vigencia del Certificado Actual: 30/12/1899"));
    EXPECT_EQ(ilegible.aviso->icono, Aviso::Icono::Ninguno);
}
