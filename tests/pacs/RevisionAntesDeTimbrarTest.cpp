// What every PAC checks before it stamps, on the three local fake PACs
// through the program's own clients and dispatcher: each refusal comes back
// with the PAC's code in its own answer form; a refusal of the certificate
// or its dates ends the dispatch on the first PAC and names the certificate.

#include "PreparaEmpresa.h"
#include "ApoyoTimbrado.h"
#include "Apoyo.h"

#include "cfdi40/Render40.h"
#include "pacs/ClienteProdigia.h"
#include "platform/crypto/Certificate.h"
#include "platform/ui/MessageBox.h"
#include "signing/Sello.h"
#include "stamping/ClienteAteb.h"
#include "stamping/ClienteDFacture.h"
#include "stamping/Despachador.h"
#include "support/FakeAteb.h"
#include "support/FakeDFacture.h"
#include "support/FakeProdigia.h"
#include "support/RelojPac.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::stamping;

namespace {

// A certificate of the issuer that expired at the start of 2021.
const test::CsdFiles &csdVencido()
{
    static QTemporaryDir carpeta;
    static const test::CsdFiles csd = [] {
        test::CsdOpciones o;
        o.rfc = test::EmpresaReal::kRfcEmisor;
        o.nombre = test::EmpresaReal::kNombreEmisor;
        o.desde = QDate(2019, 1, 1);
        o.hasta = QDate(2021, 1, 1);
        o.numero = QStringLiteral("30001000000500003499");
        return test::crearCsd(carpeta.path(), QStringLiteral("vencido"), o);
    }();
    return csd;
}

// The document's bytes as the program writes them, sealed with that certificate.
QByteArray sellado(cfdi40::Comprobante40 c, const test::CsdFiles &csd)
{
    const auto cert = crypto::Certificate::fromFile(csd.rutaCer);
    if (!cert)
        return {};
    c.noCertificado = cert->certificateNumber();
    c.certificado = cert->base64();
    cfdi40::TextosDocumento t = cfdi40::GenerarTextos40(c);
    if (!t.ponerSello(signing::SellarCadenaUtf8(t.cadena, csd.password, csd.rutaKey).sello))
        return {};
    return t.xml;
}

// The company's invoice dated by the PACs' clock, seconds from the given
// offset; each one another document (another folio, so another seal).
cfdi40::Comprobante40 factura(qint64 segundos = -120)
{
    static int folio = 1000;
    cfdi40::Comprobante40 c = cfdi40::prueba::facturaBase();
    c.folio = ++folio;
    c.fecha = test::AhoraPacCentro().addSecs(segundos);
    return c;
}

struct Caso {
    const char *nombre;
    std::function<QByteArray()> bytes;
    QString codigo;               // empty: stamped
    QStringList fueraDeLista = {}; // issuers the SAT's list lacks
};

const Caso kCasos[] = {
    {"el documento tal como se sella", [] { return sellado(factura(), test::csdEmisor()); }, {}},
    {"no es un CFDI 4.0",
     [] { return sellado(factura(), test::csdEmisor()).replace("Version=\"4.0\"", "Version=\"3.9\""); },
     QStringLiteral("301")},
    {"alterado tras el sello",
     [] { return sellado(factura(), test::csdEmisor()).replace("SubTotal=\"1000.00\"", "SubTotal=\"1000.01\""); },
     QStringLiteral("302")},
    {"sellado con el certificado de otro RFC",
     [] {
         cfdi40::Comprobante40 c = factura();
         std::swap(c.emisor.rfc, c.receptor.rfc);
         c.emisor.nombre = c.receptor.nombre;
         return sellado(c, test::csdEmisor());
     },
     QStringLiteral("303")},
    {"fecha fuera de la vigencia del certificado", [] { return sellado(factura(), csdVencido()); }, QStringLiteral("305")},
    {"fecha de hace cuatro dias", [] { return sellado(factura(-4 * 86400), test::csdEmisor()); }, QStringLiteral("401")},
    {"fecha posterior a la peticion", [] { return sellado(factura(3 * 3600), test::csdEmisor()); }, QStringLiteral("401")},
    {"emisor fuera de la lista del SAT", [] { return sellado(factura(), test::csdEmisor()); }, QStringLiteral("402"),
     {test::EmpresaReal::kRfcEmisor}},
};

class RevisionAntesDeTimbrar : public ::testing::Test {
protected:
    void SetUp() override
    {
        const test::Preparacion p = test::PrepararEmpresa(m_t, m_emp);
        if (!p.omitir.isEmpty())
            GTEST_SKIP() << p.omitir.toStdString();
        ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
        ASSERT_TRUE(m_ateb.start() && m_dfacture.start() && m_prodigia.start());
        RegistrarClientePac(kPacAteb, &CrearClienteAteb);
        RegistrarClientePac(kPacDFacture, &CrearClienteDFacture);
        RegistrarClientePac(kPacProdigia, &pacs::CrearClienteProdigia);
    }
    void TearDown() override
    {
        for (const QString &pac : {kPacAteb, kPacDFacture, kPacProdigia})
            RegistrarClientePac(pac, {});
    }

    db::Db &db() { return m_emp.db(); }
    QString dato(const test::DocumentoSellado &d, const char *columna) { return m_emp.dato(d, QLatin1String(columna)).toString(); }
    // The test's one generated invoice, its stored sealed bytes now these
    // and nothing stamped or pending: each case is a document of its own to
    // the PACs (another seal), without a capture each.
    test::DocumentoSellado conBytes(const QByteArray &xml)
    {
        if (!m_doc) {
            QString e;
            m_doc = m_emp.factura(&e);
            EXPECT_TRUE(m_doc) << e.toStdString();
            // The fixture's capture set the PACs' clock to its own moment;
            // these bytes are dated by the real one.
            test::FijarRelojPac({});
        }
        if (!m_doc)
            return {};
        static const QRegularExpression sello(QStringLiteral(" Sello=\"([^\"]*)\""));
        EXPECT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET XMLSELLADO = ?, SELLO = ?, UUID = '', XMLTIMBRADO = NULL, "
                                             "PACPENDIENTE = NULL WHERE SERIE = ? AND FOLIO = ?"),
                              {QString::fromUtf8(xml), sello.match(QString::fromUtf8(xml)).captured(1), m_doc->serie, m_doc->folio}))
            << db().lastError().toStdString();
        return {m_doc->serie, m_doc->folio, xml, {}};
    }
    int peticiones(const QString &pac) const
    {
        if (pac == kPacAteb)
            return m_ateb.peticiones(QStringLiteral("GeneraTimbre"));
        if (pac == kPacDFacture)
            return m_dfacture.peticiones(QStringLiteral("TimbrarCFDI33"));
        return m_prodigia.peticiones(QStringLiteral("timbrado")) + m_prodigia.peticiones(QStringLiteral("timbradoPrueba"));
    }

    // Prodigia's client shows its refusals in a box of its own.
    ui::ScopedRecordingMessages m_mensajes;
    std::unique_ptr<test::TestDatabase> m_t;
    test::EmpresaTimbrado m_emp;
    test::FakeAteb m_ateb;
    test::FakeDFacture m_dfacture;
    test::FakeProdigia m_prodigia;
    std::optional<test::DocumentoSellado> m_doc;
};

TEST_F(RevisionAntesDeTimbrar, CadaPacRechazaConSuCodigoLoQueNingunPacTimbraria)
{
    // The company's documents of the fixture are dated at its pinned
    // moment; these are dated now by the PACs' clock.
    test::FijarRelojPac({});
    for (const QString &pac : {kPacAteb, kPacDFacture, kPacProdigia}) {
        QString e;
        ASSERT_TRUE(pac == kPacAteb       ? m_emp.apuntaA(m_ateb, &e)
                    : pac == kPacDFacture ? m_emp.apuntaA(m_dfacture, &e)
                                          : m_emp.apuntaAProdigia(m_prodigia, &e))
            << e.toStdString();
        for (const Caso &c : kCasos) {
            SCOPED_TRACE(pac.toStdString() + ": " + c.nombre);
            const test::OpcionesRevisionPac revision{{}, c.fueraDeLista};
            m_ateb.setRevision(revision);
            m_dfacture.setRevision(revision);
            m_prodigia.setRevision(revision);
            const QByteArray xml = c.bytes();
            ASSERT_FALSE(xml.isEmpty());
            const test::DocumentoSellado d = conBytes(xml);
            const int antes = peticiones(pac);

            const ResultadoTimbrado r = TimbrarMultiPac(m_emp.contexto(), d.serie, d.folio);
            EXPECT_EQ(peticiones(pac), antes + 1);
            EXPECT_EQ(r.codigo, c.codigo) << r.mensaje.toStdString();
            if (c.codigo.isEmpty()) {
                EXPECT_TRUE(r.timbrado()) << r.mensaje.toStdString();
                continue;
            }
            EXPECT_EQ(r.estado, EstadoTimbrado::Rechazado) << r.mensaje.toStdString();
            EXPECT_TRUE(dato(d, "UUID").isEmpty());
            EXPECT_TRUE(PacQuizaTimbro(db(), d.serie, d.folio).isEmpty());
        }
    }
}

// DFacture first, Ateb second: a refusal of the certificate's dates or of
// its RFC is every PAC's, so Ateb is never asked; the message says which
// certificate and which dates.
TEST_F(RevisionAntesDeTimbrar, UnRechazoDelCertificadoTerminaElDespachoYNombraAlCertificado)
{
    test::FijarRelojPac({});
    QString e;
    ASSERT_TRUE(m_emp.apuntaA(m_dfacture, &e)) << e.toStdString();
    ASSERT_TRUE(test::AgregaAtebDespues(db(), m_ateb, &e)) << e.toStdString();
    const auto otro = std::find_if(std::begin(kCasos), std::end(kCasos), [](const Caso &c) { return c.codigo == u"303"; });
    const auto vencido = std::find_if(std::begin(kCasos), std::end(kCasos), [](const Caso &c) { return c.codigo == u"305"; });
    const struct {
        const Caso &caso;
        QString numero;
        QString texto;
    } casos[] = {
        {*otro, QStringLiteral("30001000000500003416"),
         QStringLiteral("es del RFC EKU9003173C9 y el emisor del documento es URE180429TM6")},
        {*vencido, QStringLiteral("30001000000500003499"), QStringLiteral("(del 01/01/2019 06:00 al 01/01/2021 06:00, hora del centro)")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso.nombre);
        const test::DocumentoSellado d = conBytes(c.caso.bytes());
        const int dfacture = peticiones(kPacDFacture);
        const ResultadoTimbrado r = TimbrarMultiPac(m_emp.contexto(), d.serie, d.folio);
        EXPECT_EQ(r.estado, EstadoTimbrado::Rechazado);
        EXPECT_EQ(r.codigo, c.caso.codigo);
        EXPECT_EQ(r.intentos, 1);
        EXPECT_EQ(peticiones(kPacDFacture), dfacture + 1);
        EXPECT_EQ(peticiones(kPacAteb), 0);
        EXPECT_TRUE(r.mensaje.startsWith(QStringLiteral("El PAC DFACTURE rechazó el documento %1%2:").arg(d.serie).arg(d.folio)))
            << r.mensaje.toStdString();
        EXPECT_TRUE(r.mensaje.contains(QStringLiteral("certificado ") + c.numero)) << r.mensaje.toStdString();
        EXPECT_TRUE(r.mensaje.contains(c.texto)) << r.mensaje.toStdString();
        EXPECT_TRUE(r.mensaje.contains(QStringLiteral("Ningún PAC lo timbraría"))) << r.mensaje.toStdString();
        // The PAC's own text follows, and the attempt is recorded with it.
        EXPECT_TRUE(r.mensaje.contains(QStringLiteral("Código: ") + c.caso.codigo)) << r.mensaje.toStdString();
        EXPECT_TRUE(dato(d, "UUID").isEmpty());
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT PROVEEDORTIMBRADO FROM DATOS_RESPONSE WHERE SERIE = ? AND FOLIO = ?"),
                              {d.serie, d.folio})
                      .toString(),
                  kPacDFacture);
    }
}

} // namespace
