#include "Empresa.h"

#include "platform/crypto/Pkcs12.h"
#include "platform/ui/MessageBox.h"
#include "platform/xml/Dom.h"
#include "platform/xml/Signature.h"
#include "signing/db/SolicitudesSat.h"
#include "support/TestPaths.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace nuv;

namespace {

const QString kUuid = QStringLiteral("6F2A1C3B-0D4E-4F5A-8B6C-7D8E9F0A1B2C");

struct Fixture {
    test::Empresa emp;
    test::CsdSat c = test::csdSat();

    bool crear(db::Db &db)
    {
        if (!emp.crear(db))
            return false;
        emp.serieSat(QStringLiteral("A"));
        return db.exec(QStringLiteral("INSERT INTO DATOSELECTRONICA (FOLIO, SERIE, UUID) VALUES (7, 'A', ?)"), {kUuid})
               && db.exec(QStringLiteral("INSERT INTO FACTURAS (SUCURSAL, SERIE, FOLIO, FECHA) VALUES ('1', 'A', 7, ?)"),
                          {QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12))})
               && db.exec(QStringLiteral("INSERT INTO RETENCIONES (SERIE, FOLIO, FECHA) VALUES ('A', 7, ?)"),
                          {QDateTime(QDate(2024, 3, 6), QTime(8, 0, 0))});
    }
};

// Verifies with the xmlsec1 tool when it is installed, and with our own
// verifier in any case.
void verifica(const QString &archivo, const QString &cer, bool valida = true)
{
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QString error;
    const xml::Document doc = xml::Document::parse(bytes, &error);
    ASSERT_FALSE(doc.isNull()) << error.toStdString();
    EXPECT_EQ(xml::verifyEnveloped(doc, &error), valida) << error.toStdString();

    const QString xmlsec = QStandardPaths::findExecutable(QStringLiteral("xmlsec1"));
    if (xmlsec.isEmpty())
        return;
    QProcess p;
    p.start(xmlsec, {QStringLiteral("--verify"), QStringLiteral("--enabled-key-data"), QStringLiteral("rsa"),
                     QStringLiteral("--pubkey-cert-der"), cer, archivo});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode() == 0, valida) << p.readAllStandardError().toStdString();
}

xml::Namespaces ns(const QString &uri)
{
    return {{QStringLiteral("s"), uri}, {QStringLiteral("ds"), QStringLiteral("http://www.w3.org/2000/09/xmldsig#")}};
}

} // namespace

TEST(SolicitudesSat, CfdiCancellationUsesTheCurrentFormAndVerifies)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    Fixture fx;
    ASSERT_TRUE(fx.crear(t->db()));
    ui::ScopedRecordingMessages msgs;

    // An RFC with "&" is escaped, and the digest covers the escaped text; one
    // with "Ñ" is digested over its UTF-8 bytes; one stored with a blank goes
    // as stored.
    for (const QString rfc : {QStringLiteral("EKU9003173C9"), QStringLiteral("B&W851107RX4"),
                              QStringLiteral("ÑAÑ851107RX4"), QStringLiteral("EKU9003173C9 ")}) {
        SCOPED_TRACE(rfc.toStdString());
        ASSERT_TRUE(t->db().exec(QStringLiteral("UPDATE VARSIS SET RFC = ?"), {rfc}));
        signing::SolicitudesSat s(fx.emp.registro());
        ASSERT_TRUE(s.FirmarSolicitudCancelacion(QStringLiteral("A"), 7, QStringLiteral("FACTURAS"),
                                                 QStringLiteral("02")))
            << msgs.box.texts().join('\n').toStdString();
        EXPECT_EQ(s.rutaFinal(), fx.emp.salida() + "CancelXMLA7.xml");
        EXPECT_EQ(s.rutaAcuseCancelacion(), fx.emp.salida());
        verifica(s.rutaFinal(), fx.c.cer);
        // One line after the short declaration; empty elements end in " />".
        QFile escrito(s.rutaFinal());
        ASSERT_TRUE(escrito.open(QIODevice::ReadOnly));
        const QByteArray bytes = escrito.readAll();
        EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" ?><Cancelacion xmlns=\"")) << bytes.left(80).toStdString();
        EXPECT_TRUE(bytes.endsWith("</Cancelacion>\r\n"));
        EXPECT_EQ(bytes.count('\n'), 1);
        EXPECT_TRUE(bytes.contains("<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" />"));
        EXPECT_FALSE(bytes.contains("\"/>"));

        const xml::Document doc = xml::Document::load(s.rutaFinal());
        const auto n = ns(signing::kNsCancelacionCfdi);
        EXPECT_EQ(doc.selectNode(QStringLiteral("/s:Cancelacion/@Fecha"), n).text(), "2024-03-05T10:11:12");
        EXPECT_EQ(doc.selectNode(QStringLiteral("/s:Cancelacion/@RfcEmisor"), n).text(), rfc);
        const xml::Node folio = doc.selectNode(QStringLiteral("/s:Cancelacion/s:Folios/s:Folio"), n);
        EXPECT_EQ(folio.attribute(QStringLiteral("UUID")), kUuid);
        EXPECT_EQ(folio.attribute(QStringLiteral("Motivo")), "02");
        EXPECT_FALSE(folio.hasAttribute(QStringLiteral("FolioSustitucion")));
        EXPECT_EQ(doc.selectNode(QStringLiteral("//ds:X509SerialNumber"), n).text(), fx.c.numero);
        EXPECT_EQ(doc.root().childElements().last().localName(), "Signature");

        // A changed request no longer verifies.
        QFile f(s.rutaFinal());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray alterado = f.readAll().replace("Motivo=\"02\"", "Motivo=\"03\"");
        f.close();
        QTemporaryDir dir;
        QFile g(dir.filePath(QStringLiteral("alterado.xml")));
        ASSERT_TRUE(g.open(QIODevice::WriteOnly) && g.write(alterado) == alterado.size());
        g.close();
        verifica(g.fileName(), fx.c.cer, false);
    }
    EXPECT_TRUE(msgs.box.entries.isEmpty());

    // Reason 01 carries the replacing UUID, and is refused without one.
    signing::SolicitudesSat s(fx.emp.registro());
    EXPECT_FALSE(s.FirmarSolicitudCancelacion(QStringLiteral("A"), 7, QStringLiteral("FACTURAS"), QStringLiteral("01")));
    EXPECT_FALSE(msgs.box.entries.isEmpty());
    const QString sustituto = QStringLiteral("11111111-2222-3333-4444-555555555555");
    ASSERT_TRUE(s.FirmarSolicitudCancelacion(QStringLiteral("A"), 7, QStringLiteral("FACTURAS"), QStringLiteral("01"),
                                             sustituto));
    EXPECT_EQ(xml::Document::load(s.rutaFinal())
                  .selectNode(QStringLiteral("//s:Folio/@FolioSustitucion"), ns(signing::kNsCancelacionCfdi))
                  .text(),
              sustituto);
    // No key container is left anywhere.
    for (const QString &dir : {fx.emp.carpetaPrograma(), fx.emp.salida()}) {
        QDirIterator it(dir, {QStringLiteral("*.pfx")}, QDir::Files, QDirIterator::Subdirectories);
        EXPECT_FALSE(it.hasNext()) << dir.toStdString();
    }
}

TEST(SolicitudesSat, OtherKindsAreSignedWithTheirOwnRootAndFiles)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    Fixture fx;
    ASSERT_TRUE(fx.crear(t->db()));
    ui::ScopedRecordingMessages msgs;
    signing::SolicitudesSat s(fx.emp.registro(), QStringLiteral("PAC850101AB1"));

    ASSERT_TRUE(s.FirmarSolicitudCancelacionRetenciones(QStringLiteral("A"), 7, QStringLiteral("03")));
    verifica(s.rutaFinal(), fx.c.cer);
    xml::Document doc = xml::Document::load(s.rutaFinal());
    EXPECT_EQ(doc.selectNode(QStringLiteral("/s:Cancelacion/@Fecha"), ns(signing::kNsCancelacionRetenciones)).text(),
              "2024-03-06T08:00:00");

    ASSERT_TRUE(s.FirmarConsultaRelacionados(QStringLiteral("A"), kUuid));
    EXPECT_EQ(s.rutaFinal(), fx.emp.salida() + "RelCR" + kUuid + ".xml");
    verifica(s.rutaFinal(), fx.c.cer);
    doc = xml::Document::load(s.rutaFinal());
    const auto n = ns(signing::kNsCancelacionCfdi);
    EXPECT_EQ(doc.selectNode(QStringLiteral("/s:PeticionConsultaRelacionados/@RfcPacEnviaSolicitud"), n).text(),
              "PAC850101AB1");
    EXPECT_EQ(doc.root().childElements().size(), 1);

    // No pending request for the UUID: the request carries the current date and time.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(s.FirmarAceptacionRechazo(QStringLiteral("A"), kUuid, QStringLiteral("Aceptacion")));
    EXPECT_EQ(s.rutaFinal(), fx.emp.salida() + "ARecAR" + kUuid + ".xml");
    verifica(s.rutaFinal(), fx.c.cer);
    doc = xml::Document::load(s.rutaFinal());
    const QDateTime fecha = QDateTime::fromString(
        doc.selectNode(QStringLiteral("/s:SolicitudAceptacionRechazo/@Fecha"), n).text(), Qt::ISODate);
    EXPECT_GE(fecha, antes.addSecs(-1));
    EXPECT_EQ(doc.selectNode(QStringLiteral("//s:Folios/s:Respuesta"), n).text(), "Aceptacion");
    EXPECT_TRUE(msgs.box.entries.isEmpty()) << msgs.box.texts().join('\n').toStdString();

    // A document table outside the known list is refused.
    EXPECT_FALSE(s.FirmarSolicitudCancelacion(QStringLiteral("A"), 7, QStringLiteral("VARSIS; DROP"), QStringLiteral("02")));
}

// A key its password does not open, or a certificate that cannot be read:
// the two boxes naming that file, and no request is written. A missing row
// ends the request without a box of its own.
TEST(SolicitudesSat, KeyOrCertificateThatCannotBeReadWritesNoRequest)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    Fixture fx;
    ASSERT_TRUE(fx.crear(t->db()));
    fx.emp.serieSat(QStringLiteral("W"), QStringLiteral("Facturas"), QStringLiteral("equivocada"));
    fx.emp.serieSat(QStringLiteral("C"), QStringLiteral("Facturas"));
    fx.emp.serieSat(QStringLiteral("S"), QStringLiteral("Facturas"));
    const auto credW = fx.emp.registro().credenciales(QStringLiteral("W"));
    const auto credC = fx.emp.registro().credenciales(QStringLiteral("C"));
    ASSERT_TRUE(credW && credC);
    ASSERT_TRUE(t->db().exec(QStringLiteral("UPDATE CLAFIEL SET ARCHIVOCER = 'no_esta.cer' WHERE SERIE = 'C'")));
    // A sealed password that no longer opens (its last bytes altered).
    QString sellada = t->db().scalar(QStringLiteral("SELECT CLAVE FROM CLAFIEL WHERE SERIE = 'S'")).toString();
    ASSERT_GT(sellada.size(), 8);
    sellada.replace(sellada.size() - 4, 4, sellada.endsWith(u"AAAA") ? QStringLiteral("BBBB") : QStringLiteral("AAAA"));
    ASSERT_TRUE(t->db().exec(QStringLiteral("UPDATE CLAFIEL SET CLAVE = ? WHERE SERIE = 'S'"), {sellada}));
    ASSERT_FALSE(fx.emp.registro().credenciales(QStringLiteral("S")));
    // Either file or the password failing, the boxes name where the
    // container would stand, and nothing of the password shows.
    for (const QString &serie : {QStringLiteral("W"), QStringLiteral("C"), QStringLiteral("S")}) {
        SCOPED_TRACE(serie.toStdString());
        ui::ScopedRecordingMessages msgs;
        signing::SolicitudesSat s(fx.emp.registro(), QStringLiteral("PAC850101AB1"));
        EXPECT_FALSE(s.FirmarConsultaRelacionados(serie, kUuid));
        ASSERT_EQ(msgs.box.entries.size(), 2) << msgs.box.texts().join('\n').toStdString();
        EXPECT_EQ(msgs.box.entries[0].kind, ui::RecordingMessageBox::Kind::Info);
        EXPECT_EQ(msgs.box.entries[0].text,
                  "El Archivo Especificado en : " + signing::RutaContenedorPFX() +
                      " de NUV No Existe o no Contiene el Archivo");
        EXPECT_FALSE(QFileInfo::exists(signing::RutaContenedorPFX()));
        EXPECT_EQ(msgs.box.entries[1].kind, ui::RecordingMessageBox::Kind::Error);
        EXPECT_EQ(msgs.box.entries[1].text, "Error al crear el Archivo PFX");
        for (const auto &e : msgs.box.entries)
            EXPECT_EQ(e.title, "NUVCFDIR");
        EXPECT_FALSE(QFileInfo::exists(fx.emp.salida() + "RelCR" + kUuid + ".xml"));
    }

    ui::ScopedRecordingMessages msgs;
    signing::SolicitudesSat s(fx.emp.registro());
    EXPECT_FALSE(s.FirmarSolicitudCancelacion(QStringLiteral("NOESTA"), 7, QStringLiteral("FACTURAS"), QStringLiteral("02")));
    EXPECT_FALSE(s.FirmarSolicitudCancelacion(QStringLiteral("A"), 99999, QStringLiteral("FACTURAS"), QStringLiteral("02")));
    ASSERT_TRUE(t->db().exec(QStringLiteral("DELETE FROM VARSIS")));
    EXPECT_FALSE(s.FirmarSolicitudCancelacion(QStringLiteral("A"), 7, QStringLiteral("FACTURAS"), QStringLiteral("02")));
    EXPECT_TRUE(msgs.box.entries.isEmpty()) << msgs.box.texts().join('\n').toStdString();
}

TEST(SolicitudesSat, KeyContainerIsOwnerOnlyAndOpensWithTheKeyPassword)
{
    NUV_REQUIRE_SAT();
    const test::CsdSat c = test::csdSat();
    QTemporaryDir dir;
    const QString pfx = dir.filePath(QStringLiteral("pfxpkcs12.pfx"));
    ASSERT_TRUE(signing::CrearArchivoPFX(c.key, c.cer, c.password, pfx));
    const QFileInfo fi(pfx);
    EXPECT_EQ(fi.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    QFile f(pfx);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto contenido = crypto::readPkcs12(f.readAll(), c.password.toUtf8());
    ASSERT_TRUE(contenido);
    EXPECT_EQ(contenido->certificate.certificateNumber(), c.numero);
    EXPECT_FALSE(signing::CrearArchivoPFX(c.key, c.cer, QStringLiteral("otra"), dir.filePath(QStringLiteral("x.pfx"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("x.pfx"))));
}

TEST(SolicitudesSat, BinaryFileAndSecretHelpers)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("acuse.xml"));
    ASSERT_TRUE(signing::GuardarArchivoBinario(ruta, QByteArray("viejo contenido")));
    ASSERT_TRUE(signing::GuardarArchivoBinario(ruta, QStringLiteral("Año €")));
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("A\xF1o \x80"));
    EXPECT_FALSE(signing::GuardarArchivoBinario(dir.filePath(QStringLiteral("no/existe.xml")), QByteArray("x")));

    QString secreto = QStringLiteral("contraseña");
    secreto = signing::LimpiarDatoSensible(secreto);
    EXPECT_TRUE(secreto.isEmpty());
}
