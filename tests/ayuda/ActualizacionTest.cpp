// The start-up question to the update service against a stand-in on
// 127.0.0.1 over HTTPS: what each answer leaves in the central database's
// row and whether the notice is due, and that a service that fails or does
// not answer leaves everything as it was without holding start-up.

#include "EmpresaReal.h"
#include "ayuda/Actualizaciones.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/CentralDb.h"
#include "support/FakeConfiguracion.h"
#include "support/TestDb.h"
#include "support/TestTls.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace nuv;
using ayuda::DatosActualizacion;

namespace {

// Written to VARSIS and also given to the context as rfcRegistro. The second test tells the two
// uses apart by emptying VARSIS: the request then carries an empty Rfc, while the new row still
// gets this value.
const QString kRfc = QStringLiteral("EKU9003173C9");
// The version in use. An answer is compared with it as text once its blanks are trimmed, so "
// 4.0.33 " is the same version and "4.00.33" is another one.
const QString kVersion = QStringLiteral("4.0.33");

// The four columns of the row as one value, so that a whole row is checked in one comparison.
// QString holds null and empty to be equal, so a `{}` in the tables below does not tell a NULL
// column from an empty text.
struct Fila {
    // Postponements left for the pending version: -1 means nothing is pending, 0 that the update
    // is compulsory.
    qint64 cuenta;
    QString version, descripcion, url;
    bool operator==(const Fila &) const = default;
};

// Lets gtest print the fields of two rows that differ. It has to stay in the namespace of Fila,
// where argument-dependent lookup finds it.
std::ostream &operator<<(std::ostream &o, const Fila &f)
{
    return o << f.cuenta << " '" << f.version.toStdString() << "' '" << f.descripcion.toStdString() << "' '"
             << f.url.toStdString() << "'";
}

// Gives each test its own central database, HTTPS server and context. corre() hands m_ctx to a new
// verifier on every call, so a test changes the context or the server's answer first, then calls
// corre(), then reads the row back with fila().
class Actualizacion : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, so the tests may count on
        // all that is asserted here.
        ASSERT_TRUE(test::TestTls::instance()) << test::TestTls::error().toStdString();
        QString skip;
        m_t = test::TestDatabase::create(&skip);
        if (!m_t)
            GTEST_SKIP() << skip.toStdString();
        ui::ScopedRecordingMessages rec;
        ASSERT_TRUE(shell::CrearBaseDatosCentral(shell::sistema(), m_t->settings())) << rec.box.texts().join(u' ').toStdString();
        ASSERT_TRUE(db().use(shell::kBaseDatosCentral));
        ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO VARSIS (RFC) VALUES (?)"), {kRfc}));
        ASSERT_TRUE(m_srv.start());
        // A function rather than a pointer: the connection is looked up at the moment the check
        // asks for it.
        m_ctx.db = [this] { return &m_t->db(); };
        m_ctx.rfcRegistro = kRfc;
        m_ctx.version = kVersion;
        m_ctx.servicio = m_srv.base() + QStringLiteral("/nuvfac/nuv/ConsultaActualizacion.php");
        // The server's certificate is verified against the tests' own authority, which the
        // system's store would not know.
        m_ctx.http.caBundle = test::TestTls::instance()->caFile();
        // Shorter than the 20 s that corre() waits, so a check that runs into this limit can still
        // report its end there.
        m_ctx.http.totalTimeout = std::chrono::seconds(10);
    }

    db::Db &db() { return m_t->db(); }

    Fila fila()
    {
        db::Query q = db().query(QStringLiteral("SELECT ACTUALIZACION_DISPONIBLE, VERSION_ACTUALIZACION, "
                                                "DESCRIPCION_ACTUALIZACION, URL_ACTUALIZACION FROM NUV_DATOS_ACTUALIZACION"));
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(q.ok() && q.next()) << q.error().toStdString();
        Fila f{q.integer(QStringLiteral("ACTUALIZACION_DISPONIBLE")), q.text(QStringLiteral("VERSION_ACTUALIZACION")),
               q.text(QStringLiteral("DESCRIPCION_ACTUALIZACION")), q.text(QStringLiteral("URL_ACTUALIZACION"))};
        // The query has no WHERE, so a second row would go unnoticed without this.
        EXPECT_FALSE(q.next()) << "one row";
        return f;
    }

    void ponFila(const Fila &f)
    {
        // The row must exist first: an UPDATE that matches no row succeeds and changes nothing,
        // and the case would then start from the wrong state.
        ASSERT_TRUE(shell::AsegurarFilaDatosActualizacion(db(), kRfc));
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE NUV_DATOS_ACTUALIZACION SET ACTUALIZACION_DISPONIBLE = ?, "
                                             "VERSION_ACTUALIZACION = ?, DESCRIPCION_ACTUALIZACION = ?, URL_ACTUALIZACION = ?"),
                              {f.cuenta, f.version, f.descripcion, f.url}));
    }

    // Runs the check and waits for its end; `iniciado` is what iniciar() said.
    std::optional<DatosActualizacion> corre(bool *iniciado = nullptr, int *msIniciar = nullptr)
    {
        ayuda::VerificadorActualizaciones v(m_ctx);
        bool fin = false;
        std::optional<DatosActualizacion> datos;
        // An empty result is a normal end, meaning no notice, so the end itself needs a flag of
        // its own. The slot has to be connected before iniciar(), or an early end could be missed.
        QObject::connect(&v, &ayuda::VerificadorActualizaciones::terminado,
                         [&](std::optional<DatosActualizacion> d) { fin = true, datos = std::move(d); });
        QElapsedTimer reloj;
        reloj.start();
        const bool ok = v.iniciar();
        // Read before the event loop runs, so this is the time iniciar() itself holds its caller
        // and not the length of the check.
        if (msIniciar)
            *msIniciar = int(reloj.elapsed());
        if (iniciado)
            *iniciado = ok;
        // The answer arrives through the event loop, which nobody else runs in a test. When
        // iniciar() returns false no end is awaited; otherwise the wait stops after 20 s.
        while (ok && !fin && reloj.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(!ok || fin) << "the check never ended";
        return datos;
    }

    std::unique_ptr<test::TestDatabase> m_t;
    test::InstalacionTemporal m_instalacion;
    test::FakeConfiguracion m_srv;
    ayuda::ContextoActualizacion m_ctx;
};

} // namespace

TEST_F(Actualizacion, CadaRespuestaDejaSuFilaYDiceSiHayAviso)
{
    const QString nueva = QStringLiteral("4.0.40");
    // Counted from one, field 4 is the version, 5 the description and 6 the address; the other
    // fields leave no trace in the row. The blanks around 4.0.40 are dropped, while quotes, "&"
    // and "<" must come through both the XML and the SQL unchanged.
    const QString respNueva = QStringLiteral("1|NUVCFDIR|x| 4.0.40 |Corrige 'comillas' & <más>|https://nuv.test/d/4.0.40|extra");
    const Fila anunciada{5, nueva, QStringLiteral("Corrige 'comillas' & <más>"), QStringLiteral("https://nuv.test/d/4.0.40")};
    // The count survives only for the same version: 3 left for 4.0.40 stays 3 when 4.0.40 is
    // announced again, while 2 left for 4.0.39 becomes 5. The texts are renewed in both cases. An
    // answer naming the version in use leaves even an older pending row alone.
    const struct {
        const char *caso;
        QString resp;
        Fila antes;
        int aviso; // postponements the notice offers; -1 no notice
        Fila despues;
    } casos[] = {
        {"NULL limpia la fila", QStringLiteral("NULL"), {2, nueva, QStringLiteral("d"), QStringLiteral("u")}, -1,
         {-1, {}, {}, {}}},
        {"la versión en uso no escribe nada", QStringLiteral("a|b|c| 4.0.33 |d|https://u"), {2, nueva, QStringLiteral("d"), QStringLiteral("u")},
         -1, {2, nueva, QStringLiteral("d"), QStringLiteral("u")}},
        {"sin pendiente empieza en 5", respNueva, {-1, {}, {}, {}}, 5, anunciada},
        {"otra versión pendiente vuelve a 5", respNueva, {2, QStringLiteral("4.0.39"), {}, {}}, 5, anunciada},
        {"la misma versión tras dos aplazamientos", respNueva, {3, nueva, {}, {}}, 3, {3, anunciada.version, anunciada.descripcion, anunciada.url}},
        {"sin aplazamientos: obligatoria", respNueva, {0, nueva, {}, {}}, 0, {0, anunciada.version, anunciada.descripcion, anunciada.url}},
        {"una versión menor también", QStringLiteral("a|b|c|4.0.20"), {-1, {}, {}, {}}, 5, {5, QStringLiteral("4.0.20"), {}, {}}},
        {"el texto manda: 4.00.33 no es 4.0.33", QStringLiteral("a|b|c|4.00.33|d|u"), {-1, {}, {}, {}}, 5,
         {5, QStringLiteral("4.00.33"), QStringLiteral("d"), QStringLiteral("u")}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        ponFila(c.antes);
        m_srv.setResp(QStringLiteral("ConsultaActualizacion"), c.resp);
        const auto d = corre();
        // "NULL" and the version in use both end without a notice; what sets them apart is the row
        // compared below, emptied by the first and untouched by the second.
        if (c.aviso < 0) {
            EXPECT_FALSE(d);
        } else {
            // Must be fatal, since the lines below read through the optional.
            ASSERT_TRUE(d);
            EXPECT_EQ(d->ActualizacionDisponible, c.aviso);
            EXPECT_EQ(d->VersionActualizacion, c.despues.version);
            EXPECT_EQ(d->DescripcionActualizacion, c.despues.descripcion);
            EXPECT_EQ(d->URLActualizacion, c.despues.url);
        }
        EXPECT_EQ(fila(), c.despues);
    }

    // The request: SOAP 1.1 to the address with "?wsdl", the product and the RFC of VARSIS.
    const QList<test::HttpRequestRecord> peticiones = m_srv.requests();
    ASSERT_FALSE(peticiones.isEmpty());
    // A reference into the local list, which is why the requests are kept in a variable of their
    // own.
    const test::HttpRequestRecord &p = peticiones.last();
    EXPECT_EQ(p.target, "/nuvfac/nuv/ConsultaActualizacion.php?wsdl");
    // The action is built on the address without the "?wsdl" that the request line carries.
    EXPECT_EQ(p.header("SOAPAction"), (m_ctx.servicio + QStringLiteral("#ConsultaActualizacion")).toUtf8());
    EXPECT_TRUE(p.body.contains("<Aplicacion>NUVCFDIR</Aplicacion>")) << p.body.toStdString();
    EXPECT_TRUE(p.body.contains("<Rfc>EKU9003173C9</Rfc>")) << p.body.toStdString();
}

TEST_F(Actualizacion, FilaNuevaAntesDeLaConsultaYRfcVacioSinVarsis)
{
    // A central database made before the table gets it at the next start.
    ASSERT_TRUE(db().exec(QStringLiteral("DROP TABLE NUV_DATOS_ACTUALIZACION")));
    EXPECT_FALSE(corre()) << "no table, no check";
    // Creation runs a second time over an existing database and has to add the missing table. It
    // leaves the table empty: the row is made by the check further down.
    ASSERT_TRUE(shell::CrearBaseDatosCentral(shell::sistema(), m_t->settings()));
    ASSERT_TRUE(db().tableExists(shell::kTablaDatosActualizacion));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM NUV_DATOS_ACTUALIZACION")).toInt(), 0);

    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM VARSIS")));
    m_srv.setResp(QStringLiteral("ConsultaActualizacion"), QStringLiteral("a|b|c|4.0.40|d|https://u"));
    const auto d = corre();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->ActualizacionDisponible, 5);
    EXPECT_EQ(fila(), (Fila{5, QStringLiteral("4.0.40"), QStringLiteral("d"), QStringLiteral("https://u")}));
    // The row is filed under rfcRegistro, although the request, which takes its RFC from VARSIS,
    // goes out with none.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT RFC FROM NUV_DATOS_ACTUALIZACION")).toString(), kRfc);
    EXPECT_TRUE(m_srv.requests().last().body.contains("<Rfc></Rfc>")) << m_srv.requests().last().body.toStdString();

    // The row is made once, however often it is asked for.
    ASSERT_TRUE(shell::AsegurarFilaDatosActualizacion(db(), QStringLiteral("OTRO")));
    auto otra = m_t->openAnother();
    // A second connection needs its own use(). Asking there with another RFC adds nothing either:
    // the table holds one row in all, not one per RFC.
    ASSERT_TRUE(otra && otra->use(shell::kBaseDatosCentral));
    ASSERT_TRUE(shell::AsegurarFilaDatosActualizacion(*otra, QStringLiteral("OTRO")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM NUV_DATOS_ACTUALIZACION")).toInt(), 1);
}

TEST_F(Actualizacion, ServicioQueFallaNoEscribeNadaNiDetieneElArranque)
{
    const Fila antes{2, QStringLiteral("4.0.39"), QStringLiteral("d"), QStringLiteral("u")};
    ponFila(antes);
    ui::ScopedRecordingMessages rec;
    // A SOAP fault (status 500), a plain 500, a 404.
    for (int falla : {200, 500, 404}) {
        SCOPED_TRACE(falla);
        m_srv.setFalla(QStringLiteral("ConsultaActualizacion"), falla);
        bool iniciado = false;
        EXPECT_FALSE(corre(&iniciado));
        // The check did start, so the empty result comes from the answer and not from a refusal to
        // begin.
        EXPECT_TRUE(iniciado);
        EXPECT_EQ(fila(), antes);
    }

    // Nobody listening.
    test::FakeConfiguracion cerrado;
    ASSERT_TRUE(cerrado.start());
    m_ctx.servicio = cerrado.base() + QStringLiteral("/nuvfac/nuv/ConsultaActualizacion.php");
    // Started and then stopped, so that the address is well formed but its port no longer has a
    // listener.
    cerrado.stop();
    EXPECT_FALSE(corre());
    EXPECT_EQ(fila(), antes);

    // A service that never answers: start-up goes on at once, and the check
    // ends on its own time-out.
    test::FakeHttpServer mudo;
    mudo.setDefaultResponse(test::FakeHttpResponse::neverAnswer());
    ASSERT_TRUE(mudo.start());
    m_ctx.servicio = mudo.url(QStringLiteral("/nuvfac/nuv/ConsultaActualizacion.php"));
    // Long enough to stand clear of the 1000 ms bound below: an iniciar() that waited for the
    // answer would take about 2000 ms and fail it.
    m_ctx.http.totalTimeout = std::chrono::seconds(2);
    int ms = 0;
    EXPECT_FALSE(corre(nullptr, &ms));
    EXPECT_LT(ms, 1000);
    EXPECT_EQ(fila(), antes);
    // The recorder has been in place since before the first failure, so this covers every kind of
    // failure above: none may show a message.
    EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
}

TEST(RespuestaActualizacion, SoloUnRespConContenido)
{
    const QByteArray sobre = "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/"
                             "envelope/\" xmlns:ns1=\"urn:x\"><SOAP-ENV:Body>%1</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    // Works on a copy, because QByteArray::replace() changes the array it is called on.
    auto con = [&](const char *cuerpo) { return QByteArray(sobre).replace("%1", cuerpo); };
    EXPECT_EQ(ayuda::LeerRespuestaActualizacion(
                  con("<ns1:ConsultaActualizacionResponse><Resp>  a|b &amp; c  </Resp></ns1:ConsultaActualizacionResponse>")),
              std::optional<QString>(QStringLiteral("a|b & c")));
    // A blank Resp, a missing one, a fault and XML that is not well formed all give an empty
    // optional, so a caller cannot mistake any of them for an answer.
    for (const QByteArray &mala :
         {con("<ns1:ConsultaActualizacionResponse><Resp> </Resp></ns1:ConsultaActualizacionResponse>"),
          con("<ns1:ConsultaActualizacionResponse/>"),
          con("<SOAP-ENV:Fault><faultcode>x</faultcode><faultstring>y</faultstring></SOAP-ENV:Fault>"),
          QByteArray("<no-cerrado>")})
        EXPECT_FALSE(ayuda::LeerRespuestaActualizacion(mala)) << mala.toStdString();
}
