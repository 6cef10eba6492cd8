// The program killed (SIGKILL) at random moments while it generates, stamps
// and stores documents, and while it imports a workbook. After the next start
// (the browser finishing what it finds) and one more Generate or import run,
// every document the PAC stamped is complete (stamp, final file, QR image,
// generated mark) and none was stamped twice. The killed program is this
// test binary run again as a child process (MuerteHijo.Trabaja); the PACs live
// in the parent, DFacture (no recovery operation) first and Ateb second, and
// DFacture is now and then down for a whole run, so a document DFacture may
// have stamped and that went on to Ateb shows as two stamps. Both engines.

#include "ApoyoTimbrado.h"
#include "Apoyo.h"
#include "LibroPrueba.h"
#include "PreparaEmpresa.h"

#include "cfdi40/Generacion40.h"
#include "documentos/ModDocumentos.h"
#include "importacion/Importacion.h"
#include "importacion/PerfilImportacion.h"
#include "platform/db/Db.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageBox.h"
#include "signing/db/RegistroSeries.h"
#include "stamping/AlmacenTimbre.h"
#include "stamping/ClienteAteb.h"
#include "stamping/ClienteDFacture.h"
#include "stamping/Despachador.h"
#include "support/FakeAteb.h"
#include "support/FakeDFacture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <iostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << l.join(QStringLiteral(", ")).toStdString(); }

using namespace nuv;
using test::EmpresaReal;
using test::FakeAteb;
using test::FakeDFacture;

namespace {

// What the child is told by its environment.
const char *const kHijo = "NUV_MUERTE_HIJO";       // "generar" or "importar"
const char *const kMotor = "NUV_MUERTE_MOTOR";     // "sqlite" or "postgres"
const char *const kCarpeta = "NUV_MUERTE_CARPETA"; // SQLite's data folder
const char *const kPgBase = "NUV_MUERTE_PGBASE";   // PostgreSQL's physical database
const char *const kBase = "NUV_MUERTE_BASE";       // the company database
const char *const kCa = "NUV_MUERTE_CA";           // the fake PACs' certificate
const char *const kLibro = "NUV_MUERTE_LIBRO";     // the workbook to import

const QString kUsuarioImporta = QStringLiteral("IMPORTA");
constexpr int kMuertesGenerar = 35;
constexpr int kMuertesImportar = 20;
constexpr int kDocumentosPorLibro = 6;

stamping::ContextoPac contextoPac(db::Db &db, const QString &ca)
{
    stamping::ContextoPac ctx;
    ctx.db = &db;
    ctx.rfcRegistro = EmpresaReal::kRfcEmisor;
    ctx.nombrePC = EmpresaReal::kEquipo;
    ctx.http.caBundle = ca;
    ctx.http.connectTimeout = std::chrono::milliseconds(5000);
    ctx.http.totalTimeout = std::chrono::milliseconds(15000);
    return ctx;
}

void registraPacs(bool si)
{
    stamping::RegistrarClientePac(stamping::kPacDFacture, si ? &stamping::CrearClienteDFacture : stamping::FabricaClientePac{});
    stamping::RegistrarClientePac(stamping::kPacAteb, si ? &stamping::CrearClienteAteb : stamping::FabricaClientePac{});
}

// Generate, as the user runs it again, for every saved invoice not generated
// or not stamped yet (its PAC was down, or may hold its stamp).
void generaPendientes(db::Db &db, const signing::RegistroSeries &registro, const stamping::ContextoPac &pac)
{
    QList<QPair<QString, qint32>> pendientes;
    db::Query q = db.query(QStringLiteral("SELECT F.SERIE, F.FOLIO FROM FACTURAS F LEFT JOIN DATOSELECTRONICA D "
                                          "ON D.SERIE = F.SERIE AND D.FOLIO = F.FOLIO "
                                          "WHERE (COALESCE(F.GENFACTURA, '') <> 'A' OR COALESCE(D.UUID, '') = '') "
                                          "AND COALESCE(F.SERIEANTERIOR, '') = '' ORDER BY F.FOLIO"));
    while (q.next())
        pendientes.append({q.text(QStringLiteral("SERIE")), qint32(q.integer(QStringLiteral("FOLIO")))});
    q = db::Query();
    cfdi40::ContextoGeneracion cg;
    cg.series = &registro;
    cg.usuario = EmpresaReal::kUsuario;
    cg.equipo = EmpresaReal::kEquipo;
    cfdi40::GanchosGeneracion ganchos;
    ganchos.timbrar = [&pac](const QString &s, qint32 f) { return stamping::TimbrarMultiPac(pac, s, f); };
    for (const auto &[serie, folio] : pendientes)
        cfdi40::GenerarCFDI(db, cg, serie, folio, cfdi40::ModoGeneracion::Generar, ganchos);
}

importacion::ResultadoImportacion importa(db::Db &db, const signing::RegistroSeries &registro,
                                          const stamping::ContextoPac &pac, const QString &libro,
                                          const QString &carpetaPrograma)
{
    importacion::OpcionesImportacion o;
    o.archivo = libro;
    o.tipo = QStringLiteral("FACTURA");
    o.sucursal = QStringLiteral("1");
    o.serie = QStringLiteral("A");
    o.imprimir = false;
    importacion::ContextoImportacion c;
    c.usuario = kUsuarioImporta;
    c.nombrePC = EmpresaReal::kEquipo;
    c.series = &registro;
    c.carpetaPrograma = carpetaPrograma;
    c.pac = pac;
    return importacion::Importar(db, importacion::PerfilActual(), o, c);
}

// The killed program: it opens the company as the program would and works
// until it is killed or has nothing left.
TEST(MuerteHijo, Trabaja)
{
    const QString que = qEnvironmentVariable(kHijo);
    if (que.isEmpty())
        GTEST_SKIP() << "runs only as the child process of the kill test";
    db::ConnectionSettings c;
    if (qEnvironmentVariable(kMotor) == QLatin1String("postgres"))
        c = test::postgresTestSettings(qEnvironmentVariable(kPgBase));
    else
        c.dataFolder = qEnvironmentVariable(kCarpeta);
    QString e;
    auto db = db::Db::open(c, &e);
    ASSERT_TRUE(db) << e.toStdString();
    ASSERT_TRUE(db->use(qEnvironmentVariable(kBase))) << db->lastError().toStdString();
    auto proteccion = signing::ProteccionClave::deInstalacion(&e);
    ASSERT_TRUE(proteccion) << e.toStdString();
    const signing::RegistroSeries registro(*db, signing::CarpetaArchivosPrograma(), std::move(*proteccion));
    registraPacs(true);
    const stamping::ContextoPac pac = contextoPac(*db, qEnvironmentVariable(kCa));
    // No window ever waits for an answer here.
    ui::ScopedRecordingMessages rec;
    std::cout << "listo" << std::endl;
    if (que == QLatin1String("generar"))
        generaPendientes(*db, registro, pac);
    else
        importa(*db, registro, pac, qEnvironmentVariable(kLibro), signing::CarpetaArchivosPrograma());
    registraPacs(false);
    std::cout << "fin" << std::endl;
}

class Muerte : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsEmpty(kHijo))
            GTEST_SKIP() << "the child process runs MuerteHijo.Trabaja only";
        const test::Preparacion p = test::PrepararEmpresa(m_t, m_emp);
        if (!p.omitir.isEmpty())
            GTEST_SKIP() << p.omitir.toStdString();
        ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
        ASSERT_TRUE(m_dfacture.start() && m_ateb.start());
        QString e;
        ASSERT_TRUE(m_emp.apuntaA(m_dfacture, &e)) << e.toStdString();
        ASSERT_TRUE(test::AgregaAtebDespues(db(), m_ateb, &e)) << e.toStdString();
        // The PAC takes a moment, as a real one does: kills land in the request too.
        m_dfacture.setDemora(40);
        registraPacs(true);
        m_rec = std::make_unique<ui::ScopedRecordingMessages>();
    }
    void TearDown() override
    {
        m_rec.reset();
        registraPacs(false);
    }

    db::Db &db() { return m_emp.db(); }
    stamping::ContextoPac pac() { return contextoPac(db(), test::TestTls::instance()->caFile()); }

    // Runs the child and kills it at a random moment of its work; true when
    // the kill found it working.
    bool mata(const QString &que, int maxMs, const QString &libro = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kHijo), que);
        env.insert(QLatin1String(kMotor), m_t->isPostgres() ? QStringLiteral("postgres") : QStringLiteral("sqlite"));
        env.insert(QLatin1String(kCarpeta), m_t->settings().dataFolder);
        env.insert(QLatin1String(kPgBase), m_t->settings().physicalDatabase);
        env.insert(QLatin1String(kBase), db().currentDatabase());
        env.insert(QLatin1String(kCa), test::TestTls::instance()->caFile());
        env.insert(QLatin1String(kLibro), libro);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=MuerteHijo.Trabaja")});
        if (!p.waitForStarted(10000))
            return false;
        QByteArray salida;
        QElapsedTimer t;
        t.start();
        while (!salida.contains("listo") && p.state() == QProcess::Running && t.elapsed() < 30000) {
            p.waitForReadyRead(100);
            salida += p.readAllStandardOutput();
        }
        QThread::msleep(QRandomGenerator::global()->bounded(maxMs));
        salida += p.readAllStandardOutput();
        const bool trabajando = p.state() == QProcess::Running && !salida.contains("fin");
        p.kill(); // SIGKILL
        p.waitForFinished(10000);
        return trabajando;
    }

    // DFacture unreachable (its address refuses the connection) or back:
    // with it down the dispatch goes on to Ateb, which is right for any
    // document but one DFacture may have stamped.
    void dfactureCaida(bool caida)
    {
        QString url = m_dfacture.urlServicio();
        if (caida) {
            test::FakeHttpServer s;
            ASSERT_TRUE(s.start());
            url = QStringLiteral("https://127.0.0.1:%1/WSTimbradoSOAP.svc").arg(s.port());
        }
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE PACS SET URLPOST = ? WHERE PAC = 'DFACTURE'"), {url}));
    }

    // Every document is stamped once, by one PAC, and complete; no document
    // waits on a PAC.
    void revisaCompletos(const QString &donde)
    {
        SCOPED_TRACE(donde.toStdString());
        const QMap<QString, QStringList> emitidos = m_dfacture.emitidos();
        for (auto it = emitidos.cbegin(); it != emitidos.cend(); ++it)
            EXPECT_EQ(it.value().size(), 1) << "stamped twice by DFacture: " << it.key().toStdString();
        db::Query q = db().query(QStringLiteral("SELECT F.SERIE, F.FOLIO, F.GENFACTURA, D.UUID, D.SELLO, D.XMLTIMBRADO, "
                                                "D.PACPENDIENTE, CASE WHEN D.IMGCBBPAC IS NULL THEN 0 ELSE 1 END AS CONQR, C.RUTA "
                                                "FROM FACTURAS F INNER JOIN CLAFIEL C ON C.SERIE = F.SERIE "
                                                "LEFT JOIN DATOSELECTRONICA D ON D.SERIE = F.SERIE AND D.FOLIO = F.FOLIO "
                                                "ORDER BY F.FOLIO"));
        int documentos = 0;
        while (q.next()) {
            ++documentos;
            const QString serie = q.text(QStringLiteral("SERIE")).trimmed();
            const qint64 folio = q.integer(QStringLiteral("FOLIO"));
            const QString doc = serie + QString::number(folio);
            const QString uuid = q.text(QStringLiteral("UUID")).trimmed();
            EXPECT_FALSE(uuid.isEmpty()) << doc.toStdString() << " not stamped";
            // The stamps both PACs issued for it.
            QStringList suyos = emitidos.value(doc);
            if (const auto t = stamping::LeerTimbre(m_ateb.timbreDe(q.text(QStringLiteral("SELLO")))))
                suyos << t->uuid;
            EXPECT_EQ(suyos, QStringList{uuid}) << doc.toStdString();
            EXPECT_EQ(q.text(QStringLiteral("GENFACTURA")), QStringLiteral("A")) << doc.toStdString();
            EXPECT_FALSE(q.text(QStringLiteral("XMLTIMBRADO")).isEmpty()) << doc.toStdString();
            EXPECT_EQ(q.integer(QStringLiteral("CONQR")), 1) << doc.toStdString();
            EXPECT_TRUE(q.text(QStringLiteral("PACPENDIENTE")).isEmpty()) << doc.toStdString();
            // The final file is the stamped one, not the sealed one a kill left.
            QFile f(q.text(QStringLiteral("RUTA")) + doc + QStringLiteral(".xml"));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly) && f.readAll().contains(uuid.toUtf8())) << doc.toStdString();
        }
        // One stamped file of the run through the SAT's own check.
        const QString ultimo = db().scalar(QStringLiteral("SELECT MAX(FOLIO) FROM FACTURAS")).toString();
        db::Query d = db().query(QStringLiteral("SELECT XMLTIMBRADO, CADENAORIG FROM DATOSELECTRONICA WHERE FOLIO = ?"), {ultimo});
        ASSERT_TRUE(d.next());
        const auto c = cfdi40::prueba::revisarConSat(QStringLiteral("muerte_") + donde + QLatin1Char('_') + test::testEngineName(),
                                                     d.text(QStringLiteral("XMLTIMBRADO")).toUtf8(),
                                                     d.text(QStringLiteral("CADENAORIG")));
        EXPECT_EQ(c.codigo, 0) << c.salida.toStdString();
    }

    // The next start: the browser finishes the stamped documents it finds.
    void arranca()
    {
        documentos::ContextoDocumentos c;
        c.pac = pac();
        c.series = &m_emp.empresa().registro();
        c.usuario = EmpresaReal::kUsuario;
        c.equipo = EmpresaReal::kEquipo;
        c.carpetaPrograma = m_emp.empresa().carpetaPrograma();
        documentos::ModDocumentos m(c);
        const QStringList avisos = m.CompletarDocumentosTimbrados();
        EXPECT_TRUE(avisos.isEmpty()) << avisos.join(u'\n').toStdString();
    }

    int pendientes()
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM FACTURAS WHERE COALESCE(GENFACTURA, '') <> 'A'")).toInt();
    }

    std::unique_ptr<test::TestDatabase> m_t;
    test::EmpresaTimbrado m_emp;
    FakeDFacture m_dfacture;
    FakeAteb m_ateb;
    QTemporaryDir m_dir;
    std::unique_ptr<ui::ScopedRecordingMessages> m_rec;
};

TEST_F(Muerte, GenerarTimbrarYGuardarSobreviveALaMuerte)
{
    int muertes = 0, intentos = 0;
    while (muertes < kMuertesGenerar && intentos < 3 * kMuertesGenerar) {
        ++intentos;
        // Saved invoices waiting for Generate, as captures leave them.
        while (pendientes() < 3) {
            QString e;
            ASSERT_GT(m_emp.empresa().captura(EmpresaReal::capturaFactura(), &e).folio, 0) << e.toStdString();
        }
        // Now and then the PAC that may hold a stamp is down for the next run.
        dfactureCaida(intentos % 3 == 0);
        if (mata(QStringLiteral("generar"), 350))
            ++muertes;
    }
    EXPECT_GE(muertes, kMuertesGenerar);

    dfactureCaida(false);
    arranca();
    // One Generate of what is left.
    generaPendientes(db(), m_emp.empresa().registro(), pac());
    revisaCompletos(QStringLiteral("generar"));
}

TEST_F(Muerte, ImportarSobreviveALaMuerteYSeReanuda)
{
    auto libro = [&](int n) {
        const QString serie = QStringLiteral("K%1").arg(n);
        QList<test::FilaLibro> filas, impuestos;
        for (int folio = 1; folio <= kDocumentosPorLibro; ++folio) {
            filas << test::LineaFactura(folio, serie);
            impuestos << test::IvaLinea(folio, serie, QStringLiteral("1"), QStringLiteral("1000"));
        }
        const QString ruta = m_dir.filePath(serie + QStringLiteral(".xlsx"));
        QString e;
        EXPECT_TRUE(test::EscribirLibro(ruta,
                                        {{QStringLiteral("FACTURA"), test::ColumnasDocumento(), filas},
                                         {QStringLiteral("IMPUESTOS"), importacion::PerfilActual().impuestos.columnas, impuestos}},
                                        &e))
            << e.toStdString();
        return ruta;
    };
    auto terminado = [&](int n) {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM FACTURAS WHERE SERIEANTERIOR = ? AND GENFACTURA = 'A'"),
                           {QStringLiteral("K%1").arg(n)})
                   .toInt() == kDocumentosPorLibro;
    };
    int muertes = 0, intentos = 0, libros = 1;
    QString ruta = libro(libros);
    while (muertes < kMuertesImportar && intentos < 4 * kMuertesImportar) {
        ++intentos;
        // The same workbook again after each kill, a new one once it is done.
        if (terminado(libros))
            ruta = libro(++libros);
        dfactureCaida(intentos % 3 == 0);
        if (mata(QStringLiteral("importar"), 1500, ruta))
            ++muertes;
    }
    EXPECT_GE(muertes, kMuertesImportar);

    dfactureCaida(false);
    arranca();
    // One import run of each workbook: what earlier runs left is finished and said so.
    for (int n = 1; n <= libros; ++n) {
        SCOPED_TRACE(n);
        // Saved by the killed runs and not finished: not generated or not stamped.
        const int sinTerminar =
            db().scalar(QStringLiteral("SELECT COUNT(*) FROM FACTURAS F LEFT JOIN DATOSELECTRONICA D ON D.SERIE = F.SERIE "
                                       "AND D.FOLIO = F.FOLIO WHERE F.SERIEANTERIOR = ? AND (COALESCE(F.GENFACTURA, '') <> 'A' "
                                       "OR COALESCE(D.UUID, '') = '')"),
                        {QStringLiteral("K%1").arg(n)})
                .toInt();
        const importacion::ResultadoImportacion r =
            importa(db(), m_emp.empresa().registro(), pac(), m_dir.filePath(QStringLiteral("K%1.xlsx").arg(n)),
                    m_emp.empresa().carpetaPrograma());
        EXPECT_EQ(r.reanudados, sinTerminar);
        EXPECT_EQ(r.resumen().contains(importacion::kMsgReanudados + QString::number(sinTerminar)), sinTerminar > 0)
            << r.resumen().toStdString();
        for (int folio = 1; folio <= kDocumentosPorLibro; ++folio)
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM FACTURAS WHERE SERIEANTERIOR = ? AND FOLIOANTERIOR = ?"),
                                  {QStringLiteral("K%1").arg(n), folio})
                          .toInt(),
                      1)
                << "workbook folio " << folio;
    }
    revisaCompletos(QStringLiteral("importar"));
}

} // namespace

// A workstation whose PostgreSQL session the server ends (an administrator,
// a restart, a cut): before a document, while a document's save runs, and
// while a document is at the PAC. The next document goes on, on a session
// opened again; a cut save is told as not saved with the server's reason
// and nothing of it stays; a document whose claim went with the session is
// left without being stamped, and the next Generate finishes both, each
// with one stamp.
TEST_F(Muerte, LaEstacionSigueCuandoElServidorTerminaSuSesion)
{
    if (!m_t->isPostgres())
        GTEST_SKIP() << "an embedded database has no session to end";
    for (int i = 0; i < 4; ++i) {
        QString e;
        ASSERT_GT(m_emp.empresa().captura(EmpresaReal::capturaFactura(), &e).folio, 0) << e.toStdString();
    }
    QList<QPair<QString, qint32>> documentos;
    for (db::Query q = db().query(QStringLiteral("SELECT SERIE, FOLIO FROM FACTURAS ORDER BY FOLIO")); q.next();)
        documentos.append({q.text(0), qint32(q.integer(1))});
    ASSERT_EQ(documentos.size(), 4);
    std::unique_ptr<db::Db> admin = m_t->openAnother();
    ASSERT_TRUE(admin && admin->use(db().currentDatabase()));
    const auto corta = [&] {
        const qint64 pid = db().scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        ASSERT_TRUE(admin->scalar(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid}).toBool());
        for (int i = 0; i < 200 && admin->scalar(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = ?"), {pid}).isValid(); ++i)
            QThread::msleep(10);
    };
    // The third document's save ends its own session once, in the middle.
    ASSERT_TRUE(admin->exec(QStringLiteral("CREATE SEQUENCE nuv_prueba_corte")));
    ASSERT_TRUE(admin->exec(QStringLiteral(
        "CREATE FUNCTION nuv_prueba_corta() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF NEW.FOLIO = %1 AND "
        "nextval('nuv_prueba_corte') = 1 THEN PERFORM pg_terminate_backend(pg_backend_pid()); END IF; RETURN NEW; END $$")
                                .arg(documentos[2].second)))
        << admin->lastError().toStdString();
    ASSERT_TRUE(admin->exec(QStringLiteral("CREATE TRIGGER nuv_prueba_corte AFTER INSERT ON DATOSELECTRONICA FOR EACH ROW "
                                           "EXECUTE FUNCTION nuv_prueba_corta()")))
        << admin->lastError().toStdString();

    const stamping::ContextoPac contexto = pac();
    cfdi40::ContextoGeneracion cg;
    cg.series = &m_emp.empresa().registro();
    cg.usuario = EmpresaReal::kUsuario;
    cg.equipo = EmpresaReal::kEquipo;
    cfdi40::GanchosGeneracion ganchos;
    ganchos.timbrar = [&](const QString &s, qint32 f) {
        if (f == documentos[3].second)
            corta(); // the fourth one's session ends as it goes to the PAC
        return stamping::TimbrarMultiPac(contexto, s, f);
    };
    QList<cfdi40::ResultadoGeneracion> r;
    for (int i = 0; i < documentos.size(); ++i) {
        if (i == 1)
            corta(); // between the first and the second
        r << cfdi40::GenerarCFDI(db(), cg, documentos[i].first, documentos[i].second, cfdi40::ModoGeneracion::Generar, ganchos);
    }
    ASSERT_TRUE(admin->exec(QStringLiteral("DROP TRIGGER nuv_prueba_corte ON DATOSELECTRONICA")));
    const auto dicho = [](const cfdi40::ResultadoGeneracion &g) {
        return (g.errores + QStringList{g.timbre.mensaje} + g.avisos).join(u'\n');
    };
    for (int i : {0, 1})
        EXPECT_TRUE(r[i].ok && r[i].timbrado) << i << ": " << dicho(r[i]).toStdString();
    EXPECT_FALSE(r[2].timbrado);
    EXPECT_TRUE(dicho(r[2]).contains(QStringLiteral("terminating connection due to administrator command"))) << dicho(r[2]).toStdString();
    EXPECT_FALSE(db().scalar(QStringLiteral("SELECT 1 FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                             {documentos[2].first, documentos[2].second})
                     .isValid());
    EXPECT_FALSE(r[3].timbrado);
    EXPECT_TRUE(dicho(r[3]).contains(db::kMsgConexionPerdidaConReserva)) << dicho(r[3]).toStdString();
    // No message ends where its reason should be.
    for (const auto &g : r)
        for (const QString &m : g.errores + QStringList{g.timbre.mensaje})
            EXPECT_FALSE(m.trimmed().endsWith(QLatin1Char(':'))) << m.toStdString();

    generaPendientes(db(), m_emp.empresa().registro(), contexto);
    EXPECT_EQ(pendientes(), 0);
    revisaCompletos(QStringLiteral("sesion"));
}
