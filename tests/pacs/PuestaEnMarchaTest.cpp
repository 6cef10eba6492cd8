// An installation set up as a new user sets it up: the configuration
// service on loopback gives the PAC list, the addresses and the accounts,
// and the real Ateb and DFacture clients stamp against the local fakes.
// What the download could not bring, and what each PAC did with a document
// left unstamped, is told in the user's words with where it is mended.

#include "PreparaEmpresa.h"

#include "pacs/ConfiguracionPacs.h"
#include "platform/settings/Settings.h"
#include "stamping/ClienteAteb.h"
#include "stamping/ClienteDFacture.h"
#include "stamping/Despachador.h"
#include "support/FakeAteb.h"
#include "support/FakeConfiguracion.h"
#include "support/FakeDFacture.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

using namespace nuv;
using stamping::EstadoTimbrado;

namespace {

const QString kRfc = test::EmpresaReal::kRfcEmisor;
const QString kUsuarioDFacture = QStringLiteral("DFA010101AAA");
const QString kPasswordDFacture = QStringLiteral("clave12&<45");

class PuestaEnMarcha : public ::testing::Test {
protected:
    void SetUp() override
    {
        const test::Preparacion p = test::PrepararEmpresa(m_t, m_emp);
        if (!p.omitir.isEmpty())
            GTEST_SKIP() << p.omitir.toStdString();
        ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
        for (test::LoopbackTcpServer *s : std::initializer_list<test::LoopbackTcpServer *>{&m_conf, &m_ateb, &m_dfacture})
            ASSERT_TRUE(s->start());
        m_dfacture.setCuenta(kUsuarioDFacture, kPasswordDFacture);
        // Nothing but the service's address: the rest comes from it.
        ASSERT_TRUE(settings::Store::open()->setValues({{pacs::kAjusteServicioConfiguracion, m_conf.base()},
                                                        {stamping::kAjusteDFactureUsuario, QString()},
                                                        {stamping::kAjusteDFacturePassword, QString()},
                                                        {stamping::kAjusteAtebRecuperacion, QString()}}));
        db::Db &db = m_emp.db();
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM NUV_MULTIPAC")) && db.exec(QStringLiteral("DELETE FROM PACS")) &&
                    db.exec(QStringLiteral("DELETE FROM USUARIOSPACS")));
        m_conf.setResp(QStringLiteral("ConsultaMultipac"), QStringLiteral("||1|ATEB|1|1|x|y|6||||2|DFACTURE|1|2|x|y|6||"));
        const QString ns = test::FakeDFacture::kEspacioNombres + QStringLiteral("IWSTimbradoSOAP/");
        m_conf.setResp(QStringLiteral("ConsultaURLMultipac"),
                       QStringLiteral("||1|ATEB|1|1|%1/GeneraTimbre|%2|urn:c|%2|urn:r|%2|urn:rc|%2||||"
                                      "2|DFACTURE|2|2|%3TimbrarCFDI33|%4|%3CancelarCFDI|%4|%3TimbrarRetenciones|%4|urn:x|%4||")
                           .arg(test::FakeAteb::kEspacioNombres, m_ateb.urlTimbrado(), ns, m_dfacture.urlServicio()));
        cuentas(true);
        stamping::RegistrarClientePac(stamping::kPacAteb, &stamping::CrearClienteAteb);
        stamping::RegistrarClientePac(stamping::kPacDFacture, &stamping::CrearClienteDFacture);
    }
    void TearDown() override
    {
        if (m_t)
            settings::Store::open()->setValue(pacs::kAjusteServicioConfiguracion, QString());
        stamping::EstablecerFallaConfiguracion({});
    }

    // The accounts the service gives the registered RFC: Ateb's and, when
    // asked, DFacture's.
    void cuentas(bool conDFacture)
    {
        QString resp = QStringLiteral("||%1|ATEB|usuarioateb|claveateb|C1").arg(kRfc);
        if (conDFacture)
            resp += QStringLiteral("||||%1|DFACTURE|%2|%3|C2").arg(kRfc, kUsuarioDFacture, kPasswordDFacture);
        m_conf.setResp(QStringLiteral("ConsultaUsuariosPacs"), resp + QStringLiteral("||"));
    }
    // The issuer with no Ateb account of its own (none captured in its data).
    void sinCuentaAteb()
    {
        ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE VARSIS SET USUARIOPAC = NULL, PASSWORDPAC = NULL")));
    }
    stamping::ResultadoTimbrado timbra()
    {
        QString e;
        const auto d = m_emp.factura(&e);
        EXPECT_TRUE(d) << e.toStdString();
        return d ? stamping::TimbrarMultiPac(m_emp.contexto(3000), d->serie, d->folio) : stamping::ResultadoTimbrado{};
    }

    std::unique_ptr<test::TestDatabase> m_t;
    test::EmpresaTimbrado m_emp;
    test::FakeConfiguracion m_conf;
    test::FakeAteb m_ateb;
    test::FakeDFacture m_dfacture;
};

// One start's download brings the list, the addresses and the accounts; the
// account the service gave DFacture is the one sent, and Ateb, without an
// account in the issuer's data, is passed over.
TEST_F(PuestaEnMarcha, UnaDescargaBastaParaTimbrarConLaCuentaQueTraeElServicio)
{
    sinCuentaAteb();
    pacs::RefrescarConfiguracionPacs(m_emp.contexto(3000), true);
    EXPECT_TRUE(stamping::FallaConfiguracion().isEmpty()) << stamping::FallaConfiguracion().toStdString();
    EXPECT_EQ(m_conf.peticiones(QStringLiteral("ConsultaUsuariosPacs")), 1);

    const stamping::ResultadoTimbrado r = timbra();
    EXPECT_EQ(r.estado, EstadoTimbrado::Timbrado) << r.mensaje.toStdString();
    EXPECT_EQ(r.pac, stamping::kPacDFacture);
    EXPECT_EQ(m_ateb.peticiones(QStringLiteral("GeneraTimbre")), 0);
    EXPECT_EQ(m_dfacture.ultima(QStringLiteral("TimbrarCFDI33")).value(QStringLiteral("user")), kUsuarioDFacture);

    // With its account, Ateb stamps; an answer that never comes is asked of
    // the recovery service on Ateb's own server, no setting needed.
    QString e;
    ASSERT_TRUE(test::GuardarCuentaPac(m_emp.empresa(), &e)) << e.toStdString();
    m_ateb.setModo(test::FakeAteb::Modo::Silencio);
    test::FakeAteb::Opciones o;
    o.recuperacionResponde = true;
    m_ateb.setOpciones(o);
    const stamping::ResultadoTimbrado a = timbra();
    EXPECT_EQ(a.estado, EstadoTimbrado::Timbrado) << a.mensaje.toStdString();
    EXPECT_EQ(a.pac, stamping::kPacAteb);
    EXPECT_EQ(m_ateb.peticiones(QStringLiteral("GeneraTimbreRec")), 1);
}

// A document no PAC stamped tells, for each PAC tried, what happened to it
// and where the installation mends what it lacks.
TEST_F(PuestaEnMarcha, SinTimbrarDiceQuePasoConCadaPacYDondeSeCorrige)
{
    struct Caso {
        const char *nombre;
        std::function<void()> prepara;
        QStringList dice;
    };
    // In this order: Ateb stays down after the first.
    const Caso casos[] = {
        {"Ateb caído y DFacture sin cuenta",
         [this] {
             cuentas(false);
             pacs::RefrescarConfiguracionPacs(m_emp.contexto(3000), true, true);
             m_ateb.stop();
         },
         {QStringLiteral("Ningún PAC timbró el documento"),
          QStringLiteral("- ATEB (2 intentos): no se le pudo enviar el documento: el servidor 127.0.0.1:"),
          QStringLiteral("no acepta la conexión"), QStringLiteral("- DFACTURE (2 intentos): no tiene cuenta de timbrado"),
          stamping::kCorregirCuentaDFacture}},
        {"sin cuenta en ninguno", [this] { sinCuentaAteb(); },
         {stamping::kMsgSinCuentaDFacture, QStringLiteral("- ATEB (2 intentos): no tiene cuenta de timbrado"),
          stamping::kMsgSinCuentaAteb, stamping::kCorregirCuentaAteb, stamping::kCorregirCuentaDFacture}},
        // The addresses never arrived: the stamping says why the download failed.
        {"descarga fallida",
         [this] {
             ASSERT_TRUE(m_emp.db().exec(QStringLiteral("DELETE FROM PACS")));
             m_conf.setFalla(QStringLiteral("ConsultaURLMultipac"), 500);
             pacs::RefrescarConfiguracionPacs(m_emp.contexto(3000), true, true);
         },
         {QStringLiteral("- ATEB (2 intentos): no tiene la dirección de su servicio de timbrado"),
          stamping::kCorregirDireccionPac,
          QStringLiteral("las direcciones de los PACs (ConsultaURLMultipac): el servidor 127.0.0.1:"),
          QStringLiteral("respondió con el estado HTTP 500")}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        c.prepara();
        const stamping::ResultadoTimbrado r = timbra();
        EXPECT_NE(r.estado, EstadoTimbrado::Timbrado);
        for (const QString &t : c.dice)
            EXPECT_TRUE(r.mensaje.contains(t)) << t.toStdString() << "\n--- in ---\n" << r.mensaje.toStdString();
        // The attempt's own text stays what it was.
        EXPECT_FALSE(m_emp.db()
                         .scalar(QStringLiteral("SELECT ERRORTIMBRADO FROM DATOS_RESPONSE ORDER BY FOLIO DESC"))
                         .toString()
                         .contains(QStringLiteral("Ningún PAC timbró")));
    }
}

// A refresh in the background that cannot verify the service's certificate
// says so once it ends, with the service's address and where it is set.
TEST_F(PuestaEnMarcha, UnaDescargaFallidaSeDiceConSuCausa)
{
    stamping::ContextoPac ctx = m_emp.contexto(3000);
    ctx.http.caBundle.clear(); // the service's authority is not trusted here
    const QByteArray archivo = qgetenv("SSL_CERT_FILE");
    qunsetenv("SSL_CERT_FILE");
    pacs::RefrescoConfiguracion refresco(ctx);
    QEventLoop espera;
    QObject::connect(&refresco, &pacs::RefrescoConfiguracion::terminado, &espera, &QEventLoop::quit);
    QTimer::singleShot(20000, &espera, &QEventLoop::quit);
    ASSERT_TRUE(refresco.iniciar(true, true));
    espera.exec();
    if (!archivo.isEmpty())
        qputenv("SSL_CERT_FILE", archivo);
    const QString m = refresco.falla();
    for (const QString &t : {QStringLiteral("No se pudo descargar la configuración de los PACs del servicio de configuración ") +
                                 m_conf.base(),
                             QStringLiteral("la lista de PACs (ConsultaMultipac): el certificado del servidor"),
                             QStringLiteral("no es de una autoridad de certificación de confianza"),
                             QStringLiteral("las cuentas de timbrado (ConsultaUsuariosPacs)"),
                             QStringLiteral("URLServicioConfiguracion"), QStringLiteral("SSL_CERT_FILE")})
        EXPECT_TRUE(m.contains(t)) << t.toStdString() << "\n--- in ---\n" << m.toStdString();
    EXPECT_EQ(stamping::FallaConfiguracion(), m);
    EXPECT_TRUE(m_emp.db().scalar(QStringLiteral("SELECT COUNT(*) FROM PACS")).toInt() == 0);
}

// The texts the service gives are kept as they came.
TEST(ConfiguracionTextos, SeGuardanComoLlegan)
{
    const auto lista = pacs::LeerListaPacs(QStringLiteral("||1| Ateb |1|1|x|y|6||"), nullptr);
    ASSERT_TRUE(lista);
    EXPECT_EQ(lista->first().pac, QStringLiteral(" Ateb "));
    const auto usuarios = pacs::LeerUsuariosPacs(QStringLiteral("||ekU9003173c9 | Ateb | usuario |clave| contrato ||"), nullptr);
    ASSERT_TRUE(usuarios);
    const pacs::FilaUsuarioPac &u = usuarios->first();
    EXPECT_EQ(u.rfc, QStringLiteral("ekU9003173c9 "));
    EXPECT_EQ(u.pac, QStringLiteral(" Ateb "));
    EXPECT_EQ(u.usuario, QStringLiteral(" usuario "));
    EXPECT_EQ(u.contrato, QStringLiteral(" contrato "));
    const auto urls = pacs::LeerUrlsPacs(QStringLiteral("||1| DFACTURE |1|1| urn:a | https://d.test/s |||||||||"), nullptr);
    ASSERT_TRUE(urls);
    EXPECT_EQ(urls->first().pac, QStringLiteral(" DFACTURE "));
    EXPECT_EQ(urls->first().urls[0], QStringLiteral(" urn:a "));
    EXPECT_EQ(urls->first().urls[1], QStringLiteral(" https://d.test/s "));
}

} // namespace
