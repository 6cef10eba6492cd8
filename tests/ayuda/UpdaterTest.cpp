// The updater files and the update notice: background downloads of the
// missing files, the publisher's signature that must verify before the
// updater is started, and the notice's exits.

#include "EmpresaReal.h"
#include "ayuda/FrmActualizacion.h"
#include "ayuda/Updater.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/CentralDb.h"
#include "support/FakeHttpServer.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

using namespace nuv;

namespace {

// A publisher: an RSA key and its self-signed certificate (PEM file).
struct Editor {
    // Made anew for each Editor, so signatures by two of them never verify against each other's
    // certificate.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> clave{EVP_RSA_gen(2048), EVP_PKEY_free};
    QString certificado;

    // The name serves both as the certificate's common name and as its file name, so two
    // publishers in one folder need different names. The folder must already exist.
    explicit Editor(const QString &carpeta, const char *nombre)
    {
        std::unique_ptr<X509, decltype(&X509_free)> x(X509_new(), X509_free);
        ASN1_INTEGER_set(X509_get_serialNumber(x.get()), 1);
        // The offsets are seconds from now: the certificate is valid from this moment for one
        // hour.
        X509_gmtime_adj(X509_getm_notBefore(x.get()), 0);
        X509_gmtime_adj(X509_getm_notAfter(x.get()), 3600);
        X509_set_pubkey(x.get(), clave.get());
        X509_NAME_add_entry_by_txt(X509_get_subject_name(x.get()), "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char *>(nombre), -1, -1, 0);
        // Issuer equal to subject makes it self-signed. The name is copied here, so the CN entry
        // has to be added before this line.
        X509_set_issuer_name(x.get(), X509_get_subject_name(x.get()));
        // Comes last because the signature covers all the fields set above; a later change would
        // make it invalid.
        X509_sign(x.get(), clave.get(), EVP_sha256());
        certificado = carpeta + QLatin1Char('/') + QLatin1String(nombre) + QStringLiteral(".pem");
        FILE *f = fopen(certificado.toLocal8Bit().constData(), "wb");
        PEM_write_X509(f, x.get());
        fclose(f);
    }

    // Gives a detached RSA signature over the SHA-256 of the data, as raw bytes, which is what the
    // tests write to the ".sig" file.
    QByteArray firma(const QByteArray &datos) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        size_t n = 0;
        EVP_DigestSignInit(md.get(), nullptr, EVP_sha256(), nullptr, clave.get());
        // With no buffer this call signs nothing and only reports the largest size the signature
        // can have, 256 bytes for a 2048-bit key.
        EVP_DigestSign(md.get(), nullptr, &n, reinterpret_cast<const unsigned char *>(datos.constData()), size_t(datos.size()));
        QByteArray s(qsizetype(n), '\0');
        EVP_DigestSign(md.get(), reinterpret_cast<unsigned char *>(s.data()), &n,
                       reinterpret_cast<const unsigned char *>(datos.constData()), size_t(datos.size()));
        // The second call leaves the true length in n, which may be below the maximum asked for
        // first.
        s.resize(qsizetype(n));
        return s;
    }
};

// Returns void because ASSERT_TRUE requires it. A failure there ends this function alone, not the
// test that called it. The file is closed on return, so its content can be read at once.
void escribe(const QString &ruta, const QByteArray &datos)
{
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(datos);
}

// A file that cannot be opened gives a marker text, so that a failed comparison tells it from an
// empty file.
QByteArray lee(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The bytes the server hands out, the signatures are made over and the saved file is compared
// with.
const QByteArray kUpdater = "#!/bin/sh\necho actualizando\n";

} // namespace

TEST(Updater, FirmaDelEditor)
{
    QTemporaryDir dir;
    const Editor editor(dir.path(), "editor");
    // Its signature is correct in itself but made with another key, so a check that did not use
    // the given certificate would let it pass.
    const Editor otro(dir.path(), "otro");
    const QString archivo = dir.filePath(QStringLiteral("u"));
    escribe(archivo, kUpdater);
    escribe(dir.filePath(QStringLiteral("buena")), editor.firma(kUpdater));
    escribe(dir.filePath(QStringLiteral("ajena")), otro.firma(kUpdater));
    // Signed by the right publisher, but over the content plus one byte, as if the file had been
    // altered after signing.
    escribe(dir.filePath(QStringLiteral("cambiado")), editor.firma(kUpdater + "x"));
    escribe(dir.filePath(QStringLiteral("basura")), "no es una firma");
    // The first column names a signature file in the folder; "falta" is never written. The last
    // three cases keep the good signature and spoil the certificate instead: a path that does not
    // exist, an empty path and a file that is no certificate. Each must give false, never "nothing
    // to check".
    const struct {
        const char *firma;
        QString certificado;
        bool valida;
    } casos[] = {
        {"buena", editor.certificado, true},     {"ajena", editor.certificado, false},
        {"cambiado", editor.certificado, false}, {"basura", editor.certificado, false},
        {"falta", editor.certificado, false},    {"buena", dir.filePath(QStringLiteral("sin-certificado.pem")), false},
        {"buena", QString(), false},             {"buena", dir.filePath(QStringLiteral("u")), false},
    };
    for (const auto &c : casos)
        EXPECT_EQ(ayuda::VerificarFirma(archivo, dir.filePath(QLatin1String(c.firma)), c.certificado), c.valida)
            << c.firma << " " << c.certificado.toStdString();
}

TEST(Updater, DescargaCadaArchivoQueFaltaConSuNombre)
{
    QTemporaryDir dir;
    test::FakeHttpServer srv;
    srv.setResponse("/exes/NUVUPDATER.exe", test::FakeHttpResponse::xml(kUpdater));
    srv.setResponse("/exes/NUVUPDATER.exe.sig", test::FakeHttpResponse::xml("firma"));
    // An error page is not a file.
    srv.setResponse("/exes/loader.gif", test::FakeHttpResponse::xml("no encontrado", 404));
    ASSERT_TRUE(srv.start());
    ayuda::ContextoActualizacion ctx;
    // The base ends in a slash, and the files are still asked for under "/exes/" with a single
    // one.
    ctx.servidorDescargas = srv.url(QStringLiteral("/"));
    // Not created here: the download has to make the folder itself.
    ctx.carpeta = dir.filePath(QStringLiteral("actualizador"));

    ui::ScopedRecordingMessages rec;
    ayuda::DescargaUpdater d(ctx);
    QStringList guardados, fallidos;
    // Connected before the downloads start. The signal comes once for each file, with its name and
    // whether it was saved.
    QObject::connect(&d, &ayuda::DescargaUpdater::terminada,
                     [&](const QString &a, bool ok) { (ok ? guardados : fallidos) << a; });
    // The number of downloads started, not of files obtained: loader.gif counts here and fails
    // later.
    EXPECT_EQ(d.DescargarUpdater(), 3);
    QElapsedTimer reloj;
    reloj.start();
    while (guardados.size() + fallidos.size() < 3 && reloj.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The downloads run at the same time and may end in any order.
    guardados.sort();
    EXPECT_EQ(guardados, (QStringList{QStringLiteral("NUVUPDATER.exe"), QStringLiteral("NUVUPDATER.exe.sig")}));
    EXPECT_EQ(fallidos, QStringList{QStringLiteral("loader.gif")});
    EXPECT_EQ(lee(QDir(ctx.carpeta).filePath(QStringLiteral("NUVUPDATER.exe"))), kUpdater);
    // The file is later started as a program, so saving its bytes is not enough on this platform.
    EXPECT_TRUE(QFileInfo(QDir(ctx.carpeta).filePath(QStringLiteral("NUVUPDATER.exe"))).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(QDir(ctx.carpeta).filePath(QStringLiteral("loader.gif"))));
    // Nothing is left under a temporary name.
    EXPECT_EQ(QDir(ctx.carpeta).entryList(QDir::Files).size(), 2);
    // A download that fails once under way, like the 404 above, is not reported to the user; one
    // that cannot start is, as shown further down.
    EXPECT_TRUE(rec.box.entries.isEmpty());

    // Only the missing file is asked for again.
    srv.clearRequests();
    // The same object is used again. The two files already in the folder are left alone, and the
    // one refused before is tried once more.
    EXPECT_EQ(d.DescargarUpdater(), 1);
    ASSERT_TRUE(srv.waitForRequests(1));
    // The repeated download is waited for here, before the folder it writes to is removed below.
    d.esperar();
    EXPECT_EQ(srv.requests().first().path, "/exes/loader.gif");

    // An address that may not be used is a download that cannot start:
    // one message for the updater, one for its companion file.
    QDir(ctx.carpeta).removeRecursively();
    ctx.servidorDescargas = QStringLiteral("http://descargas.example.com");
    ayuda::DescargaUpdater enClaro(ctx);
    EXPECT_EQ(enClaro.DescargarUpdater(), 0);
    // Three files are missing but two messages come, so the failure of one of them goes without a
    // message.
    EXPECT_EQ(rec.box.texts(), (QStringList{ayuda::kMsgErrorDescarga, ayuda::kMsgErrorDescarga}));
    // OK alone, under the application's title, no icon.
    EXPECT_EQ(rec.box.entries.value(0).kind, ui::RecordingMessageBox::Kind::Plain);
}

// A download has no time limit of its own; one still under way when the
// program ends is abandoned and leaves no file.
TEST(Updater, DescargaSinRespuestaSeAbandonaAlTerminar)
{
    QTemporaryDir dir;
    test::FakeHttpServer srv;
    const test::FakeHttpResponse calla = test::FakeHttpResponse::neverAnswer();
    srv.setResponse("/exes/NUVUPDATER.exe", calla);
    srv.setResponse("/exes/NUVUPDATER.exe.sig", calla);
    srv.setResponse("/exes/loader.gif", calla);
    ASSERT_TRUE(srv.start());
    ayuda::ContextoActualizacion ctx;
    ctx.servidorDescargas = srv.url(QStringLiteral("/"));
    ctx.carpeta = dir.filePath(QStringLiteral("actualizador"));
    ctx.http.totalTimeout = std::chrono::seconds(1); // the check's limit does not apply to downloads
    ui::ScopedRecordingMessages rec;
    QStringList terminadas;
    {
        ayuda::DescargaUpdater d(ctx);
        QObject::connect(&d, &ayuda::DescargaUpdater::terminada, [&](const QString &a, bool) { terminadas << a; });
        EXPECT_EQ(d.DescargarUpdater(), 3);
        // Makes sure the three requests are really under way; otherwise the silence below would
        // prove nothing.
        ASSERT_TRUE(srv.waitForRequests(3));
        QElapsedTimer reloj;
        reloj.start();
        // 2.5 s against the limit of 1 s set above: if that limit reached the downloads, they
        // would have ended as failures by now and the list would not be empty.
        while (reloj.elapsed() < 2500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_TRUE(terminadas.isEmpty()) << terminadas.join(u' ').toStdString();
    }
    // The block has destroyed the object with its downloads pending. Running the loop once more
    // shows that no late event still reports an end.
    QCoreApplication::processEvents();
    EXPECT_TRUE(terminadas.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QDir(ctx.carpeta).filePath(QStringLiteral("NUVUPDATER.exe"))));
    EXPECT_TRUE(rec.box.entries.isEmpty());
}

// Builds notices whose ways out are replaced by recorders: programs started, addresses opened and
// calls to end the program are noted in members, so a test can press the real buttons without any
// of it happening.
class Aviso : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString skip;
        m_t = test::TestDatabase::create(&skip);
        if (!m_t)
            GTEST_SKIP() << skip.toStdString();
        ui::ScopedRecordingMessages rec;
        ASSERT_TRUE(shell::CrearBaseDatosCentral(shell::sistema(), m_t->settings()));
        ASSERT_TRUE(m_t->db().use(shell::kBaseDatosCentral));
        // Postponing is recorded in this row, which cuenta() reads back.
        ASSERT_TRUE(shell::AsegurarFilaDatosActualizacion(m_t->db(), QStringLiteral("EKU9003173C9")));
        m_ctx.db = [this] { return &m_t->db(); };
        m_ctx.carpeta = m_dir.filePath(QStringLiteral("actualizador"));
        // Exists but is empty: there is no updater until a test calls ponUpdater().
        QDir().mkpath(m_ctx.carpeta);
        m_editor = std::make_unique<Editor>(m_dir.path(), "editor");
        // The one publisher whose signature the notice accepts; a second Editor plays the
        // outsider.
        m_ctx.certificado = m_editor->certificado;
    }

    // The count goes to the window alone. The row in the database is not touched, so a test that
    // postpones sets the row to the same number first.
    std::unique_ptr<ayuda::FrmActualizacion> aviso(int cuenta, const QString &url = QStringLiteral("https://nuv.test/d"))
    {
        ayuda::DatosActualizacion d{cuenta, QStringLiteral("4.0.40"), QStringLiteral("Mejoras"), url};
        auto w = std::make_unique<ayuda::FrmActualizacion>(m_ctx, d);
        // Returning true reports that the program was started.
        w->arrancar = [this](const QString &p, const QString &) { return m_arrancados << p, true; };
        w->abrirUrl = [this](const QUrl &u) { return m_abiertas << u.toString(), true; };
        // Counts the calls rather than ending the test process.
        w->terminar = [this] { ++m_terminado; };
        return w;
    }

    // The updater's content is the same each time; the signature beside it is what the cases vary.
    void ponUpdater(const QByteArray &firma)
    {
        escribe(QDir(m_ctx.carpeta).filePath(QStringLiteral("NUVUPDATER.exe")), kUpdater);
        escribe(QDir(m_ctx.carpeta).filePath(QStringLiteral("NUVUPDATER.exe.sig")), firma);
    }

    int cuenta() { return m_t->db().scalar(QStringLiteral("SELECT ACTUALIZACION_DISPONIBLE FROM NUV_DATOS_ACTUALIZACION")).toInt(); }

    QTemporaryDir m_dir;
    test::InstalacionTemporal m_instalacion;
    std::unique_ptr<test::TestDatabase> m_t;
    std::unique_ptr<Editor> m_editor;
    ayuda::ContextoActualizacion m_ctx;
    QStringList m_arrancados, m_abiertas;
    int m_terminado = 0;
};

TEST_F(Aviso, AplazarHastaQueEsObligatoria)
{
    ASSERT_TRUE(m_t->db().exec(QStringLiteral("UPDATE NUV_DATOS_ACTUALIZACION SET ACTUALIZACION_DISPONIBLE = 1")));
    auto w = aviso(1);
    EXPECT_EQ(w->windowTitle(), u"NUVCFDIR - Actualización disponible");
    EXPECT_EQ(w->LblMensaje->text(), QStringLiteral("Se ha encontrado una actualización disponible para su sistema NUVCFDIR."
                                                    "\r\n\r\nDetalles de la Actualización: \r\nMejoras\r\n\r\n"
                                                    "¿Desea actualizar ahora?"));
    // isHidden() and not isVisible(): the window has not been shown, and a child of a window that
    // is not shown is never visible.
    EXPECT_FALSE(w->CmdPosponer->isHidden());
    w->CmdPosponer->click();
    EXPECT_TRUE(w->pospuesto());
    // One postponement was left and the click used it: 1 - 1 = 0, so the next notice is
    // compulsory. Postponing is also the exit that does not end the program.
    EXPECT_EQ(cuenta(), 0);
    EXPECT_EQ(m_terminado, 0);

    auto obligatoria = aviso(0);
    EXPECT_TRUE(obligatoria->CmdPosponer->isHidden());
    EXPECT_TRUE(obligatoria->LblMensaje->text().endsWith(u"Es necesario instalar la actualización para poder continuar."));
    EXPECT_TRUE(obligatoria->LblMensaje->text().startsWith(u"Hay una actualización disponible para su sistema NUVCFDIR."));
    // Escape is no way out of the notice.
    obligatoria->show();
    QTest::keyClick(obligatoria.get(), Qt::Key_Escape);
    EXPECT_TRUE(obligatoria->isVisible());
    EXPECT_EQ(m_terminado, 0);
    // The close box ends the program, also when postponing was possible.
    obligatoria->close();
    auto cerrada = aviso(3);
    cerrada->show();
    cerrada->close();
    // One for the compulsory notice and one for the notice that still had 3 postponements.
    EXPECT_EQ(m_terminado, 2);
    // Closing is not postponing: the row keeps the 0 left by the first click and takes nothing
    // from the later notice.
    EXPECT_EQ(cuenta(), 0);
}

TEST_F(Aviso, SoloSeArrancaElUpdaterFirmadoPorElEditor)
{
    const Editor otro(m_dir.path(), "otro");
    const struct {
        const char *caso;
        QByteArray firma; // empty: no updater at all
        QString url;
        // The answer to the offer of a manual download, asked when the updater cannot be started.
        bool respuesta;
        bool arrancado;
        bool abierta;
    } casos[] = {
        {"firmado", m_editor->firma(kUpdater), QStringLiteral("https://nuv.test/d"), true, true, false},
        {"firma ajena", otro.firma(kUpdater), QStringLiteral("https://nuv.test/d"), true, false, true},
        {"sin updater", {}, QStringLiteral("https://nuv.test/d"), true, false, true},
        {"manual rechazada", otro.firma(kUpdater), QStringLiteral("https://nuv.test/d"), false, false, false},
        {"dirección que no es web", otro.firma(kUpdater), QStringLiteral("file:///etc/passwd"), true, false, false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // Clears what the previous case left; otherwise "sin updater" would find the updater of
        // the case before it.
        QDir(m_ctx.carpeta).removeRecursively();
        QDir().mkpath(m_ctx.carpeta);
        if (!c.firma.isEmpty())
            ponUpdater(c.firma);
        m_arrancados.clear();
        m_abiertas.clear();
        m_terminado = 0;
        ui::ScopedRecordingMessages rec;
        // Left unused in the signed case, where no question may appear.
        rec.box.answers << c.respuesta;
        auto w = aviso(2, c.url);
        w->CmdDescargar->click();
        EXPECT_EQ(m_arrancados.size(), c.arrancado ? 1 : 0);
        if (c.arrancado) {
            EXPECT_EQ(m_arrancados.first(), QDir(m_ctx.carpeta).filePath(QStringLiteral("NUVUPDATER.exe")));
            EXPECT_TRUE(rec.box.entries.isEmpty());
        } else {
            // A signature that does not verify and an updater that is absent lead to the same
            // single message, so the user is offered the manual download in both cases.
            ASSERT_EQ(rec.box.entries.size(), 1);
            EXPECT_EQ(rec.box.entries.first().title, u"Mensaje");
            EXPECT_EQ(rec.box.entries.first().icon, ui::RecordingMessageBox::Icon::None);
            EXPECT_TRUE(rec.box.entries.first().text.startsWith(
                u"No se ha encontrado el gestor de Actualizaciones Automáticas en la ubicación: "));
        }
        EXPECT_EQ(m_abiertas, c.abierta ? QStringList{c.url} : QStringList{});
        EXPECT_EQ(m_terminado, 1) << "every exit but postponing ends the program";
    }
}

// A compulsory notice that arrives with windows open never ends the program
// behind the user's back: it asks, and "No" leaves everything as it was.
TEST_F(Aviso, ConVentanasAbiertasPreguntaAntesDeCerrar)
{
    // Properly signed, so the question about the open windows is the one thing that can keep it
    // from starting.
    ponUpdater(m_editor->firma(kUpdater));
    for (const bool cerrar : {false, true}) {
        SCOPED_TRACE(cerrar ? "cierra" : "termina primero");
        m_arrancados.clear();
        m_terminado = 0;
        ui::ScopedRecordingMessages rec;
        rec.box.answers << cerrar;
        auto w = aviso(0);
        // Forces the state in which the notice must ask; the other tests leave this function as
        // the window sets it.
        w->ventanasAbiertas = [] { return true; };
        w->CmdDescargar->click();
        // The question comes before anything else, and with No neither the updater is started nor
        // the program ended.
        EXPECT_EQ(rec.box.entries.first().text, ayuda::kMsgVentanasAbiertasActualizacion);
        EXPECT_EQ(m_terminado, cerrar ? 1 : 0);
        EXPECT_EQ(m_arrancados.size(), cerrar ? 1 : 0);
        if (!cerrar)
            EXPECT_EQ(rec.box.texts().constLast(), ayuda::kMsgTermineAntesDeActualizar);

        // The close box asks the same.
        rec.box.clear();
        rec.box.answers << cerrar;
        auto otra = aviso(0);
        otra->ventanasAbiertas = [] { return true; };
        otra->show();
        otra->close();
        // The counter was not reset after the button: with Yes it is 1 from the click and 1 from
        // the close box, with No it stays 0.
        EXPECT_EQ(m_terminado, cerrar ? 2 : 0);
    }
}
