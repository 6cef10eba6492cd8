// A document no PAC would stamp with its series' certificate is refused by
// the capture's checks of Generate, before a folio is used: the message
// names the certificate and its validity; the next document takes the folio.

#include "EmpresaReal.h"

#include "invoicing/Guardado.h"
#include "platform/crypto/Certificate.h"
#include "signing/ValidacionCertificado.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

using namespace nuv;
using test::EmpresaReal;

TEST(CertificadoDelDocumento, UnaFechaFueraDeSuVigenciaSeRehusaAntesDeUsarUnFolio)
{
    if (test::satDir().isEmpty())
        GTEST_SKIP() << "../shared/sat is not present: the catalogues need it";
    NUV_TEST_DATABASE(t);
    EmpresaReal emp;
    QString error;
    ASSERT_TRUE(emp.crear(t->db(), t->settings(), &error)) << error.toStdString();
    const auto cert = crypto::Certificate::fromFile(test::csdEmisor().rutaCer);
    ASSERT_TRUE(cert);
    auto facturas = [&] { return emp.db().scalar(QStringLiteral("SELECT COUNT(*) FROM FACTURAS")).toInt(); };

    // Captured the day after the series' certificate expired.
    EmpresaReal::Captura c = EmpresaReal::capturaFactura();
    c.ahoraUtc = cert->notAfter().addDays(1);
    const EmpresaReal::Guardado vencida = emp.captura(c, &error);
    EXPECT_EQ(vencida.folio, 0);
    const QString fecha = invoicing::FechaLugarExpedicion(emp.db(), EmpresaReal::kCpSucursal, c.ahoraUtc)
                              .addSecs(-120)
                              .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    EXPECT_TRUE(error.contains(signing::kMsgFechaFueraDeVigencia.arg(cert->certificateNumber(), QStringLiteral("A"),
                                                                     signing::HoraDelCentro(cert->notBefore()),
                                                                     signing::HoraDelCentro(cert->notAfter()), fecha)))
        << error.toStdString();
    EXPECT_EQ(facturas(), 0);
    EXPECT_EQ(emp.db().scalar(QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA")).toInt(), 0);

    // The same capture inside the validity takes the first folio.
    c.ahoraUtc = QDateTime::currentDateTimeUtc();
    const EmpresaReal::Guardado vigente = emp.captura(c, &error);
    EXPECT_EQ(vigente.folio, 1) << error.toStdString();
    const cfdi40::ResultadoGeneracion r = emp.genera(vigente);
    EXPECT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
}
