// The series' private key and its password go to a PAC only at a server the
// installation trusts. The PACS table is shared: any account of the database
// can point it elsewhere. A row pointing at a second loopback server gets
// nothing, through the cancellation of a stamped invoice and through the
// receiver-side requests that carry the key.

#include "PreparaEmpresa.h"

#include "cancelacion/CancelacionMultiPac.h"
#include "platform/db/Db.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageBox.h"
#include "stamping/ClienteDFacture.h"
#include "stamping/Despachador.h"
#include "stamping/DestinoCredenciales.h"
#include "support/FakeDFacture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace nuv;
using namespace nuv::cancelacion;
using test::EmpresaReal;
using test::FakeDFacture;

namespace {

const QString kUuidRecibido = QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF");

class DestinoLlave : public ::testing::Test {
protected:
    void SetUp() override
    {
        const test::Preparacion p = test::PrepararEmpresa(m_t, m_emp);
        if (!p.omitir.isEmpty())
            GTEST_SKIP() << p.omitir.toStdString();
        ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
        QString e;
        ASSERT_TRUE(m_pac.start() && m_intruso.start());
        ASSERT_TRUE(m_emp.apuntaA(m_pac, &e)) << e.toStdString();
        stamping::RegistrarClientePac(stamping::kPacDFacture, &stamping::CrearClienteDFacture);
        stamping::RegistrarClienteCancelacion(stamping::kPacDFacture, &stamping::CrearClienteCancelacionDFacture);
        const auto d = m_emp.factura(&e);
        ASSERT_TRUE(d) << e.toStdString();
        m_doc = *d;
        ASSERT_TRUE(stamping::TimbrarMultiPac(m_emp.contexto(), m_doc.serie, m_doc.folio).timbrado());
        // Nothing answers here: a status query would find no one.
        m_sat.url = QStringLiteral("https://127.0.0.1:1/ConsultaCFDIService.svc");
    }
    void TearDown() override
    {
        stamping::RegistrarClientePac(stamping::kPacDFacture, {});
        stamping::RegistrarClienteCancelacion(stamping::kPacDFacture, {});
    }

    // The PACS row as a database account may leave it.
    void apunta(const QString &direccion)
    {
        ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE PACS SET URLPOST = ?, URLPOSTCAN = ? WHERE PAC = 'DFACTURE'"),
                                    {direccion, direccion}));
    }

    std::unique_ptr<test::TestDatabase> m_t;
    test::EmpresaTimbrado m_emp;
    FakeDFacture m_pac, m_intruso;
    test::DocumentoSellado m_doc;
    ConfiguracionSat m_sat;
};

TEST_F(DestinoLlave, PacsRowAtAnotherServerReceivesNothing)
{
    ui::ScopedRecordingMessages mensajes;
    const QString intruso = m_intruso.urlServicio();
    // Another server, the trusted one without TLS, and the trusted host on another port.
    const QString direcciones[] = {intruso, QString(m_pac.urlServicio()).replace(QStringLiteral("https:"), QStringLiteral("http:")),
                                   QStringLiteral("https://127.0.0.1:%1/WSTimbradoSOAP.svc").arg(m_intruso.port())};
    for (const QString &direccion : direcciones) {
        SCOPED_TRACE(direccion.toStdString());
        apunta(direccion);
        const ResultadoCancelacionDocumento r = CancelarMultiPac(m_emp.contexto(), m_doc.serie, m_doc.folio,
                                                                 QStringLiteral("FACTURAS"), QStringLiteral("02"), {}, m_sat);
        EXPECT_FALSE(r.cancelada);
        EXPECT_TRUE(r.mensaje.startsWith(QStringLiteral("No se envió la llave privada del certificado (CSD) ni su "
                                                        "contraseña: la dirección ") + direccion))
            << r.mensaje.toStdString();
        QString mensaje;
        EXPECT_FALSE(AceptarRechazarMultiPac(m_emp.contexto(), EmpresaReal::kRfcEmisor, kUuidRecibido,
                                             QStringLiteral("RECHAZO"), &mensaje));
        EXPECT_TRUE(mensaje.startsWith(QStringLiteral("No se envió la llave privada"))) << mensaje.toStdString();
        EXPECT_FALSE(ConsultarRelacionadosMultiPac(m_emp.contexto(), EmpresaReal::kRfcEmisor, kUuidRecibido, &mensaje));
        EXPECT_TRUE(mensaje.startsWith(QStringLiteral("No se envió la llave privada"))) << mensaje.toStdString();
    }
    EXPECT_TRUE(m_intruso.requests().isEmpty());
    EXPECT_EQ(m_pac.peticiones(QStringLiteral("CancelarCFDI")), 0);
    EXPECT_EQ(m_emp.dato(m_doc, QStringLiteral("CODIGOCANCELACION")).toString().trimmed(), QString());

    // Back at the server the installation trusts, the request goes with the key.
    apunta(m_pac.urlServicio());
    const ResultadoCancelacionDocumento r = CancelarMultiPac(m_emp.contexto(), m_doc.serie, m_doc.folio,
                                                             QStringLiteral("FACTURAS"), QStringLiteral("02"), {}, m_sat);
    EXPECT_TRUE(r.enviada);
    EXPECT_EQ(m_pac.peticiones(QStringLiteral("CancelarCFDI")), 1);
    EXPECT_FALSE(m_pac.ultima(QStringLiteral("CancelarCFDI")).value(QStringLiteral("llave")).isEmpty());
    EXPECT_TRUE(m_intruso.requests().isEmpty());
}

// The PAC row's cancellation address and SOAPAction carry the request as
// they stand, whatever address the installation names for the service.
TEST_F(DestinoLlave, LaCancelacionVaALaDireccionYConLaAccionDeSuFila)
{
    ui::ScopedRecordingMessages mensajes;
    const auto ajustes = settings::Store::open();
    ASSERT_TRUE(ajustes && ajustes->setValues({{stamping::kAjusteDFactureEndpoint, m_intruso.urlServicio()}}));
    struct Quita {
        ~Quita() { settings::Store::open()->setValue(stamping::kAjusteDFactureEndpoint, QString()); }
    } quitaAjuste;
    m_pac.setCodigoCancelacion(QStringLiteral("205"));
    // An empty text goes empty, not as the operation's own.
    for (const QString &accion : {QStringLiteral(""), QStringLiteral("urn:otra/CancelarCFDI")}) {
        SCOPED_TRACE(accion.toStdString());
        ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE PACS SET URLSOAPCAN = ?, URLPOSTCAN = ? WHERE PAC = 'DFACTURE'"),
                                    {accion, m_pac.urlServicio()}));
        const int antes = m_pac.peticiones(QStringLiteral("CancelarCFDI"));
        const ResultadoCancelacionDocumento r = CancelarMultiPac(m_emp.contexto(), m_doc.serie, m_doc.folio,
                                                                 QStringLiteral("FACTURAS"), QStringLiteral("02"), {}, m_sat);
        EXPECT_EQ(r.mensaje, QStringLiteral("UUID No existe"));
        ASSERT_EQ(m_pac.peticiones(QStringLiteral("CancelarCFDI")), antes + 1);
        const auto headers = m_pac.requests().constLast().headers;
        const auto h = std::find_if(headers.begin(), headers.end(),
                                    [](const auto &p) { return p.first.compare("SOAPAction", Qt::CaseInsensitive) == 0; });
        ASSERT_NE(h, headers.end());
        EXPECT_EQ(h->second, accion.toUtf8());
    }
    EXPECT_TRUE(m_intruso.requests().isEmpty());
}

// A fresh installation, before the configuration download fills PACS:
// DFacture's own address setting carries the cancellation as it carries
// the stamping; without it nothing is sent, as when no PAC can be reached.
TEST_F(DestinoLlave, SinFilaPacsCancelaEnLaDireccionDeSuAjuste)
{
    ui::ScopedRecordingMessages mensajes;
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("DELETE FROM PACS")));
    const auto ajustes = settings::Store::open();
    ASSERT_TRUE(ajustes);
    for (const bool conAjuste : {false, true}) {
        SCOPED_TRACE(conAjuste);
        ASSERT_TRUE(ajustes->setValues(
            {{stamping::kAjusteDFactureEndpoint, conAjuste ? m_pac.urlServicio() : QString()}}));
        const ResultadoCancelacionDocumento r = CancelarMultiPac(m_emp.contexto(), m_doc.serie, m_doc.folio,
                                                                 QStringLiteral("FACTURAS"), QStringLiteral("02"), {}, m_sat);
        EXPECT_EQ(m_pac.peticiones(QStringLiteral("CancelarCFDI")), conAjuste ? 1 : 0);
        if (conAjuste) {
            // No row, no action: the header goes empty, as stamping sends its row's.
            const auto peticiones = m_pac.requests();
            const auto c = std::find_if(peticiones.crbegin(), peticiones.crend(),
                                        [](const auto &p) { return p.body.contains("<CancelarCFDI "); });
            ASSERT_NE(c, peticiones.crend());
            const auto h = std::find_if(c->headers.begin(), c->headers.end(), [](const auto &p) {
                return p.first.compare("SOAPAction", Qt::CaseInsensitive) == 0;
            });
            ASSERT_NE(h, c->headers.end());
            EXPECT_EQ(h->second, QByteArray());
        } else {
            EXPECT_EQ(r.mensaje, stamping::kMsgSinConexion);
            EXPECT_EQ(m_emp.dato(m_doc, QStringLiteral("ACUSECANCELACION")).toString(), stamping::kMsgSinConexion);
            EXPECT_TRUE(mensajes.box.texts().isEmpty()) << mensajes.box.texts().join(u'\n').toStdString();
        }
    }
}

} // namespace
