// Signing the DFacture service agreement against the local DFacture.
#include "EmpresaReal.h"
#include "support/TestPaths.h"
#include "company/BaseDatosEmpresa.h"
#include "mantenimiento/ConvenioManifiesto.h"
#include "platform/ui/MessageBox.h"
#include "signing/ValidacionCertificado.h"
#include "shell/core/Sistema.h"
#include "support/TestDb.h"
#include "platform/crypto/Encoding.h"
#include "support/FakeDFacture.h"
#include "support/TestTls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::mantenimiento;

namespace {

const QString kRfc = QStringLiteral("EKU9003173C9");

struct Llamada {
    QTemporaryDir dir;
    QString llave;
    Llamada()
    {
        llave = dir.filePath("csd.key");
        QFile f(llave);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray("\x30\x82\x01\x00llave", 9));
    }
    bool firma(const CuentaDFacture& c, const QString& nombre, const QString& password, QString* mensaje)
    {
        return FirmarManifiestoDFacture(c, llave, password, kRfc, nombre, dir.path(), mensaje);
    }
    QString ruta() const { return RutaManifiesto(dir.path(), kRfc); }
};

CuentaDFacture cuentaDe(const QString& url)
{
    CuentaDFacture c{url, test::FakeDFacture::kEspacioNombres, "DFA010101AA1", "cl&ve<1>", {}};
    if (const test::TestTls* tls = test::TestTls::instance())
        c.http.caBundle = tls->caFile();
    return c;
}

} // namespace

TEST(AcuerdoDFacture, SignedAgreementIsWrittenAndTheRequestCarriesTextsAsTyped)
{
    test::FakeDFacture fd;
    ASSERT_TRUE(fd.start());
    const QByteArray pdf("%PDF-1.4 acuerdo");
    fd.setResultado("FirmaManifiesto", "<a:manifiesto>" + pdf.toBase64() + "</a:manifiesto><a:mensaje/>");
    Llamada l;
    QString mensaje;
    const QString nombre = QStringLiteral("PÉREZ & <HIJOS> \"DE\" O'NEIL");
    ASSERT_TRUE(l.firma(cuentaDe(fd.urlServicio()), nombre, "p<&'\"", &mensaje)) << mensaje.toStdString();
    QFile f(l.ruta());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), pdf);
    const auto hojas = fd.ultima("FirmaManifiesto");
    EXPECT_EQ(hojas.value("nombre"), nombre);
    EXPECT_EQ(hojas.value("password_llave"), "p<&'\"");
    EXPECT_EQ(hojas.value("password"), "cl&ve<1>");
    EXPECT_EQ(hojas.value("rfc"), kRfc);
    EXPECT_EQ(hojas.value("llave"), QByteArray("\x30\x82\x01\x00llave", 9).toBase64());
    // An RFC that would leave the folder is no file name.
    EXPECT_TRUE(RutaManifiesto(l.dir.path(), "../../EKU9003173C9").isEmpty());
}

TEST(AcuerdoDFacture, AnswersThatAreNotAnAgreement)
{
    struct Caso {
        const char* interior;
        bool firmado;
        const char* mensaje;  // start of the text for the user
    };
    const Caso casos[] = {
        {"<a:manifiesto>ErrorAAA</a:manifiesto><a:mensaje/>", true, ""},
        {"<a:manifiesto>xxerrorx</a:manifiesto><a:mensaje>RFC no registrado</a:mensaje>", false, "RFC no registrado"},
        {"<a:manifiesto/><a:mensaje>Llave invalida</a:mensaje>", false, "Llave invalida"},
        {"<a:manifiesto>@@@@</a:manifiesto>", false, " Error: -1\r\nDescripción"},
    };
    test::FakeDFacture fd;
    ASSERT_TRUE(fd.start());
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.interior);
        fd.setResultado("FirmaManifiesto", c.interior);
        Llamada l;
        QString mensaje;
        EXPECT_EQ(l.firma(cuentaDe(fd.urlServicio()), "UNO", "x", &mensaje), c.firmado);
        if (*c.mensaje)
            EXPECT_TRUE(mensaje.startsWith(QString::fromUtf8(c.mensaje))) << mensaje.toStdString();
        else
            EXPECT_TRUE(mensaje.isEmpty()) << mensaje.toStdString();
        EXPECT_EQ(QFile::exists(l.ruta()), c.firmado);
    }
    QString mensaje;
    EXPECT_FALSE(ProcesarRespuestaManifiesto("<no", "/nonexistent/x.pdf", &mensaje));
    EXPECT_TRUE(mensaje.startsWith("Ocurrio un error al procesar la respuesta XML del Web Service Error Code: "));
}

TEST(AcuerdoDFacture, HttpAndConnectionFailures)
{
    test::FakeHttpServer srv;
    ASSERT_TRUE(srv.start());
    srv.setDefaultResponse(test::FakeHttpResponse::xml("<x/>", 500));
    Llamada l;
    QString mensaje;
    EXPECT_FALSE(l.firma(cuentaDe(srv.url("/WSTimbradoSOAP.svc")), "UNO", "x", &mensaje));
    EXPECT_EQ(mensaje, "Error Codigo de Estado Web Service Status: 500: Internal Server ErrorAl Firmar Manifiesto Dfacture");
    const QString url = srv.url("/WSTimbradoSOAP.svc");
    srv.stop();
    EXPECT_FALSE(l.firma(cuentaDe(url), "UNO", "x", &mensaje));
    EXPECT_TRUE(mensaje.startsWith("Error: 12029: ")) << mensaje.toStdString();
    EXPECT_TRUE(mensaje.endsWith(" ERROR_INTERNET_CANNOT_CONNECT: El intento de Conectar con el Servidor ha fallado"));
}

// Empty settings are sent as they are: the request is made and fails as
// the service's failures do, not with a refusal of its own.
TEST(AcuerdoDFacture, EmptySettingsStillSendTheRequest)
{
    QTemporaryDir config;
    const QByteArray anterior = qgetenv("NUV_CONFIG_DIR");
    qputenv("NUV_CONFIG_DIR", config.path().toUtf8());
    QString mensaje;
    const std::optional<CuentaDFacture> c = CuentaDFactureInstalacion(&mensaje);
    qputenv("NUV_CONFIG_DIR", anterior);
    ASSERT_TRUE(c);
    EXPECT_TRUE(mensaje.isEmpty()) << mensaje.toStdString();
    EXPECT_TRUE(c->usuario.isEmpty());
    EXPECT_TRUE(c->password.isEmpty());

    test::FakeDFacture srv;
    ASSERT_TRUE(srv.start());
    srv.setResultado("FirmaManifiesto", "<a:manifiesto>" + QByteArray("%PDF").toBase64() + "</a:manifiesto>");
    CuentaDFacture vacia = cuentaDe(srv.urlServicio());
    vacia.usuario.clear();
    vacia.password.clear();
    Llamada l;
    l.firma(vacia, "UNO", "x", &mensaje);
    EXPECT_EQ(srv.peticiones("FirmaManifiesto"), 1);
    EXPECT_TRUE(srv.ultima("FirmaManifiesto").contains("user"));
    EXPECT_EQ(srv.ultima("FirmaManifiesto").value("user"), QString());
}

// The company made through the real chain, its connection as the
// program's, and the local DFacture answering with an agreement; the window
// pointed at both, its signed agreement's opening recorded.
class VentanaAcuerdo : public ::testing::Test {
protected:
    void SetUp() override
    {
        NUV_REQUIRE_SAT();
        QString e;
        m_t = test::TestDatabase::create(&e);
        if (!m_t)
            GTEST_SKIP() << e.toStdString();
        ASSERT_TRUE(m_emp.crear(m_t->db(), m_t->settings(), &e)) << e.toStdString();
        shell::sistema().ConexionBD = m_t->openAnother();
        ASSERT_TRUE(shell::sistema().ConexionBD->use(company::NombreBaseDatosEmpresa(1)));
        ASSERT_TRUE(m_fd.start());
        m_fd.setResultado("FirmaManifiesto", "<a:manifiesto>" + QByteArray("%PDF").toBase64() + "</a:manifiesto>");
        w.carpetaPrograma = m_emp.carpetaPrograma();
        w.cuenta = [this](QString*) { return std::optional<CuentaDFacture>(cuentaDe(m_fd.urlServicio())); };
        w.abrirDocumento = [this](const QString& ruta) { abierto = ruta; };
        w.SRfcCliente = test::EmpresaReal::kRfcEmisor;
        w.SNombreContribuyente = test::EmpresaReal::kNombreEmisor;
    }
    void TearDown() override { shell::sistema().ConexionBD.reset(); }

    std::unique_ptr<test::TestDatabase> m_t;
    test::EmpresaReal m_emp;
    test::FakeDFacture m_fd;
    ui::ScopedRecordingMessages mensajes;
    frmManifiestoDfacture w;
    QString abierto;
};

TEST_F(VentanaAcuerdo, WindowSignsWithTheSeriesCertificate)
{
    w.NVeces = 0;
    w.Form_Load();
    EXPECT_EQ(w.Label1->text(), "Es necesario firmar el acuerdo con DFacture para poder continuar.");
    EXPECT_TRUE(w.cmdCancelar->isHidden());
    EXPECT_FALSE(w.cmdAceptar->isEnabled());
    w.layout()->activate(); // places in the window as it is laid out
    EXPECT_EQ(w.cmdAceptar->mapTo(&w, QPoint()).x(), 3960 / 15); // alone, at its own place
    for (QPushButton* b : {w.cmdArchivoCer, w.cmdArchivoLlave})
        EXPECT_TRUE(b->toolTip().isEmpty());
    // The invoice series' certificate, key and password.
    EXPECT_EQ(w.TxtCertificado->text().size(), 20) << mensajes.box.texts().join('\n').toStdString();
    EXPECT_FALSE(w.txtContrasena->text().isEmpty());

    w.cmdFirmar_Click();
    EXPECT_TRUE(mensajes.box.entries.isEmpty()) << mensajes.box.texts().join('\n').toStdString();
    EXPECT_TRUE(w.FirmoManifiesto);
    EXPECT_TRUE(w.cmdAceptar->isEnabled());
    EXPECT_EQ(abierto, RutaManifiesto(m_emp.carpetaPrograma(), test::EmpresaReal::kRfcEmisor));
    EXPECT_EQ(m_fd.ultima("FirmaManifiesto").value("password_llave"), w.txtContrasena->text());

    // A wrong password: signing does not start, no message.
    w.txtContrasena->setText("otra");
    w.cmdFirmar_Click();
    EXPECT_EQ(m_fd.peticiones("FirmaManifiesto"), 1);
}

// A taxpayer whose series' certificate is gone from the program folder signs
// with the files it picks: a certificate of another taxpayer is refused with
// its reasons and leaves the boxes as they were; the key is taken as picked
// and tested when signing.
TEST_F(VentanaAcuerdo, PickersGiveTheCertificateAndKeyWhenTheSeriesHasNone)
{
    db::Query q = m_t->db().query(QStringLiteral("SELECT ARCHIVOCER FROM CLAFIEL"));
    while (q.next())
        QFile::remove(QDir(m_emp.carpetaPrograma()).filePath(q.text(QStringLiteral("ARCHIVOCER"))));
    QString elegido;
    QStringList filtros;
    w.elegirArchivo = [&](QWidget*, const QString& filtro) {
        filtros << filtro;
        return elegido;
    };
    w.NVeces = 2;
    w.Form_Load();
    EXPECT_EQ(w.Label1->text(), "Es importante que ingrese la siguiente información antes de continuar.");
    EXPECT_FALSE(w.cmdCancelar->isHidden());
    w.layout()->activate();
    EXPECT_EQ(w.cmdAceptar->mapTo(&w, QPoint()).x(), 2760 / 15);
    EXPECT_EQ(w.cmdCancelar->mapTo(&w, QPoint()).x(), 4560 / 15);
    EXPECT_LE(w.cmdAceptar->geometry().right(), w.cmdCancelar->x());
    for (QLineEdit* c : {w.TxtCertificado, w.TxtArchiCerti, w.txtllave, w.txtContrasena})
        EXPECT_TRUE(c->text().isEmpty()) << c->objectName().toStdString();
    w.cmdFirmar->click();
    EXPECT_EQ(mensajes.box.texts(), QStringList{"El campo Archivo de LLave es requerido"});
    EXPECT_EQ(m_fd.peticiones("FirmaManifiesto"), 0);

    // Cancelled pickers change nothing; another taxpayer's certificate is refused.
    w.cmdArchivoCer->click();
    w.cmdArchivoLlave->click();
    EXPECT_TRUE(w.TxtArchiCerti->text().isEmpty());
    EXPECT_TRUE(w.txtllave->text().isEmpty());
    QTemporaryDir otros;
    test::CsdOpciones ajeno;
    ajeno.nombre = QStringLiteral("OTRA EMPRESA SA DE CV");
    ajeno.rfc = QStringLiteral("OEM010101AB1");
    elegido = test::crearCsd(otros.path(), QStringLiteral("ajeno"), ajeno).rutaCer;
    mensajes.box.clear();
    w.cmdArchivoCer->click();
    // One box per failed test, each with no icon.
    EXPECT_TRUE(mensajes.box.texts().contains(signing::kMsgCertOtroRfc)) << mensajes.box.texts().join('\n').toStdString();
    for (const auto& m : mensajes.box.entries)
        EXPECT_EQ(m.kind, ui::RecordingMessageBox::Kind::Plain);
    EXPECT_TRUE(w.TxtArchiCerti->text().isEmpty());
    EXPECT_TRUE(w.TxtCertificado->text().isEmpty());

    const test::CsdFiles& csd = test::csdEmisor();
    elegido = csd.rutaCer;
    w.cmdArchivoCer->click();
    EXPECT_EQ(w.TxtArchiCerti->text(), QFileInfo(csd.rutaCer).fileName());
    EXPECT_EQ(w.TxtCertificado->text().size(), 20);
    elegido = csd.rutaKey;
    w.cmdArchivoLlave->click();
    EXPECT_EQ(w.txtllave->text(), QFileInfo(csd.rutaKey).fileName());
    EXPECT_EQ(filtros.first(), "Archivo de Certificado *.cer (*.cer)");
    EXPECT_EQ(filtros.last(), "Archivo de Llave *.key (*.key)");

    w.txtContrasena->setText(csd.password);
    mensajes.box.clear();
    w.cmdFirmar->click();
    EXPECT_TRUE(mensajes.box.entries.isEmpty()) << mensajes.box.texts().join('\n').toStdString();
    EXPECT_TRUE(w.FirmoManifiesto);
    EXPECT_TRUE(w.cmdAceptar->isEnabled());
    EXPECT_FALSE(w.cmdCancelar->isEnabled());
    EXPECT_EQ(abierto, RutaManifiesto(m_emp.carpetaPrograma(), test::EmpresaReal::kRfcEmisor));
    QFile llave(csd.rutaKey);
    ASSERT_TRUE(llave.open(QIODevice::ReadOnly));
    EXPECT_EQ(m_fd.ultima("FirmaManifiesto").value("llave"), llave.readAll().toBase64());
}
