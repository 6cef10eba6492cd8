// The configuration service against the local fake: a whole good answer
// replaces the PAC tables in one go, anything else leaves them as they were.

#include "PreparaEmpresa.h"
#include "ApoyoTimbrado.h"

#include "company/EmpresaDatos.h"
#include "pacs/ConfiguracionPacs.h"
#include "pacs/InstalarPacs.h"
#include "platform/settings/Settings.h"
#include "support/FakeConfiguracion.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

using namespace nuv;
using test::FakeConfiguracion;

namespace {

// Runs the PAC configuration download against a fake server, feeds answers straight to the
// readers, and checks which failure causes are told. The fixture's tests point the stored service
// address at the fake, load a good answer for three operations, refresh, and read the tables back
// with SQL. The builders of good answers come first, so that a case can spoil one and leave the
// others whole. The tests of the readers and of the failure notice need neither database nor
// server. The service address lives in the settings store, outside the fixture, so SetUp writes it
// and TearDown empties it.
const QString kRfc = test::EmpresaReal::kRfcEmisor;

// Two seven-field records, each opened and closed by "||", hence the four bars between them. The
// hours go last in both: lista(12) ends each record in 12. The "-" in PRODIGIA's active field is
// read as 0.
QString lista(int horas)
{
    return QStringLiteral("||1|ATEB|1|1|x|y|%1||||2|PRODIGIA|-|2|x|y|%1||").arg(horas);
}

// Each record has an id, a name, two numbers and eight endpoint fields. ATEB fills four of the
// eight, so the eight bars after its last address are four empty fields plus the closing and
// opening "||". PRODIGIA takes post for all four of its addresses, so one bad value spoils them
// together.
QString urls(const QString &post)
{
    return QStringLiteral("||1|ATEB|1|1|urn:a|https://ateb.test/t|urn:ac|https://ateb.test/c||||||||"
                          "2|PRODIGIA|2|2|urn:p|%1|urn:pc|%1|urn:pr|%1|urn:prc|%1||")
        .arg(post);
}

// Five fields per account. ATEB's contract is empty, which is why the text ends in three bars: one
// before the empty field and two closing the record. Both values go in a single arg call, so a
// "%1" inside a password would not be replaced in turn.
QString usuarios(const QString &password)
{
    return QStringLiteral("||%1|PRODIGIA|USRPRODIGIA1|%2|2b3a8764-d586-4543-9b7e-82834443f219||||%1|ATEB|usuarioateb|otra|||")
        .arg(kRfc, password);
}

class Configuracion : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A reason to skip ends SetUp here, before the server starts or the setting is written;
        // TearDown still runs afterwards.
        const test::Preparacion p = test::PrepararEmpresa(m_t, m_emp);
        if (!p.omitir.isEmpty())
            GTEST_SKIP() << p.omitir.toStdString();
        ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
        QString e;
        ASSERT_TRUE(m_srv.start());
        ASSERT_TRUE(settings::Store::open()->setValue(pacs::kAjusteServicioConfiguracion, m_srv.base()));
        m_srv.setResp(QStringLiteral("ConsultaMultipac"), lista(12));
        m_srv.setResp(QStringLiteral("ConsultaURLMultipac"), urls(QStringLiteral("https://prodigia.test/servicio/Timbrado4.0")));
        // The quote, the ampersand and the "<" mean something to SQL or XML, so this password
        // shows whether it crosses both unchanged.
        m_srv.setResp(QStringLiteral("ConsultaUsuariosPacs"), usuarios(QStringLiteral("p'1&<")));
    }
    void TearDown() override
    {
        // Without a test database SetUp never reached the setting, so there is nothing to undo.
        // Otherwise the address is emptied, or later tests would call a server that is gone.
        if (m_t)
            settings::Store::open()->setValue(pacs::kAjusteServicioConfiguracion, QString());
    }

    // The three tables as text, to compare before and after.
    QString tablas()
    {
        QString t;
        for (const char *sql : {"SELECT ID, PAC, ACTIVO, PRINCIPAL, HORAACTUALIZACION FROM NUV_MULTIPAC ORDER BY ID",
                                "SELECT ID, PAC, URLPOST, URLPOSTCAN, USUARIOPAC, PASSWORDPAC FROM PACS ORDER BY ID",
                                "SELECT RFC, PAC, USUARIOPAC, PASSWORDPAC, CONTRATO FROM USUARIOSPACS ORDER BY PAC",
                                "SELECT HORACONSULTAWS FROM NUV_DATOS_ACTUALIZACION"}) {
            db::Query q = m_emp.db().query(QString::fromLatin1(sql));
            while (q.ok() && q.next())
                for (int i = 0; i < q.columnCount(); ++i)
                    t += q.value(i).toString() + QLatin1Char('|');
            t += QLatin1Char('\n');
        }
        return t;
    }

    // The fixed true runs the refresh even when the list is not due: tests call this twice in a
    // row and expect the second download to count. The parameter decides whether the accounts are
    // asked for too.
    void refrescar(bool usuarios = true)
    {
        pacs::RefrescarConfiguracionPacs(m_emp.contexto(3000), true, usuarios);
    }

    // Members are destroyed in reverse order, so the database outlives the company prepared with
    // it.
    std::unique_ptr<test::TestDatabase> m_t;
    test::EmpresaTimbrado m_emp;
    FakeConfiguracion m_srv;
};

TEST_F(Configuracion, UnaRespuestaBuenaReemplazaLasTablasConLasClavesSelladas)
{
    refrescar();
    EXPECT_EQ(m_srv.ultimoRfc(), kRfc);
    db::Db &db = m_emp.db();
    // The list brings two PACs, ATEB with 1 and PRODIGIA with "-", so one active row is expected
    // and PRODIGIA's is stored as 0.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM NUV_MULTIPAC WHERE ACTIVO = 1")).toInt(), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT ACTIVO FROM NUV_MULTIPAC WHERE PAC = 'PRODIGIA'")).toInt(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT HORACONSULTAWS FROM NUV_DATOS_ACTUALIZACION")).toInt(), 12);
    EXPECT_FALSE(pacs::RefrescoVencido(db));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT URLPOSTCAN FROM PACS WHERE PAC = 'PRODIGIA'")).toString(),
              QStringLiteral("https://prodigia.test/servicio/Timbrado4.0"));

    // Passwords and contracts never in clear; they open to what was sent.
    const auto proteccion = company::ProteccionCuenta::deInstalacion();
    ASSERT_TRUE(proteccion);
    // PACS holds a copy of the account's password. Both tables name the column PASSWORDPAC, so the
    // copy needs the alias P2 to be read by name.
    db::Query q = db.query(QStringLiteral("SELECT U.PASSWORDPAC, U.CONTRATO, P.PASSWORDPAC AS P2 FROM USUARIOSPACS U "
                                          "JOIN PACS P ON P.PAC = U.PAC WHERE U.RFC = ? AND U.PAC = 'PRODIGIA'"),
                           {kRfc});
    ASSERT_TRUE(q.ok() && q.next()) << q.error().toStdString();
    for (const char *c : {"PASSWORDPAC", "CONTRATO", "P2"})
        EXPECT_TRUE(company::ProteccionCuenta::esProtegida(q.text(QLatin1String(c)))) << c;
    EXPECT_EQ(proteccion->recuperar(q.text(QStringLiteral("PASSWORDPAC"))), QStringLiteral("p'1&<"));
    EXPECT_EQ(proteccion->recuperar(q.text(QStringLiteral("CONTRATO"))), QStringLiteral("2b3a8764-d586-4543-9b7e-82834443f219"));
    EXPECT_FALSE(tablas().contains(QStringLiteral("p'1&<")));
}

TEST_F(Configuracion, UnaRespuestaIncompletaOInseguraNoCambiaNada)
{
    // A good refresh first, so that the tables hold something a bad answer could damage.
    refrescar();
    const QString antes = tablas();
    // What each case breaks: a record of six fields instead of seven; an empty hours field;
    // endpoints cut at 60 characters, inside ATEB's second address, so no record is whole; a plain
    // http address, which refuses ATEB's good record too; a three-field account followed by a
    // whole one; an answer of blanks; a SOAP fault; and an HTTP error.
    const struct {
        const char *nombre;
        const char *operacion;
        QString resp;
        int falla; // 0: answer resp; 200: SOAP fault; else HTTP status
    } casos[] = {
        {"listaCorta", "ConsultaMultipac", QStringLiteral("||1|ATEB|1|1|x|y||"), 0},
        {"listaSinHoras", "ConsultaMultipac", QStringLiteral("||1|ATEB|1|1|x|y|||"), 0},
        {"urlsTruncadas", "ConsultaURLMultipac", urls(QStringLiteral("https://otra.test/s")).left(60), 0},
        {"urlHttp", "ConsultaURLMultipac", urls(QStringLiteral("http://otra.test/s")), 0},
        {"usuarioCorto", "ConsultaUsuariosPacs", QStringLiteral("||%1|PRODIGIA|U||||%1|ATEB|u|p|c||").arg(kRfc), 0},
        {"respVacia", "ConsultaUsuariosPacs", QStringLiteral("   "), 0},
        {"fault", "ConsultaMultipac", QString(), 200},
        {"http500", "ConsultaURLMultipac", QString(), 500},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString op = QString::fromLatin1(c.operacion);
        if (c.falla)
            m_srv.setFalla(op, c.falla);
        else
            m_srv.setResp(op, c.resp);
        // Accounts are asked for only in their own cases (each good download seals anew).
        refrescar(op == QLatin1String("ConsultaUsuariosPacs"));
        // Compares the PAC tables together, because a failure in one operation must also hold back
        // what the others brought.
        EXPECT_EQ(tablas(), antes);
        // Put the good answer back.
        m_srv.setResp(op, op == QLatin1String("ConsultaMultipac")        ? lista(12)
                          : op == QLatin1String("ConsultaURLMultipac") ? urls(QStringLiteral("https://prodigia.test/servicio/Timbrado4.0"))
                                                                       : usuarios(QStringLiteral("p'1&<")));
    }
}

TEST_F(Configuracion, ElRefrescoEnSegundoPlanoGuardaAlTerminar)
{
    // Without a time of last refresh the list counts as due, which iniciar(false) needs in order
    // to start.
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE NUV_DATOS_ACTUALIZACION SET CUANDO = NULL")));
    ASSERT_TRUE(pacs::RefrescoVencido(m_emp.db()));
    const QString cuentasSql = QStringLiteral("SELECT COUNT(*) FROM USUARIOSPACS");
    const int cuentas = m_emp.db().scalar(cuentasSql).toInt();
    pacs::RefrescoConfiguracion r(m_emp.contexto(3000));
    QEventLoop espera;
    bool guardado = false;
    // Connected before iniciar, so the end of the refresh cannot be missed.
    QObject::connect(&r, &pacs::RefrescoConfiguracion::terminado, &espera, [&](bool g) {
        guardado = g;
        espera.quit();
    });
    // Bounds the wait to ten seconds. If the signal never comes, guardado stays false and the test
    // fails instead of hanging.
    QTimer::singleShot(10000, &espera, &QEventLoop::quit);
    ASSERT_TRUE(r.iniciar(false));
    EXPECT_FALSE(r.iniciar(true)); // one at a time
    espera.exec();
    EXPECT_TRUE(guardado);
    EXPECT_FALSE(pacs::RefrescoVencido(m_emp.db()));
    // A refresh that is only due (a stamping's) leaves the accounts alone.
    EXPECT_EQ(m_emp.db().scalar(cuentasSql).toInt(), cuentas);
    // No RFC reached the server, which shows that the accounts were not requested.
    EXPECT_TRUE(m_srv.ultimoRfc().isEmpty());
    // Not due any more: nothing starts.
    EXPECT_FALSE(r.iniciar(false));
}

TEST_F(Configuracion, UnaDescargaCortadaGuardaLosRegistrosCompletosYLasCuentasDeTodosLosRfc)
{
    // Leaves ATEB's user in PACS, which the second download must keep although it brings no ATEB
    // account.
    refrescar();
    // The endpoints without their final "||": only the first PAC is whole.
    m_srv.setResp(QStringLiteral("ConsultaURLMultipac"), urls(QStringLiteral("https://prodigia.test/s")).chopped(2));
    // The list without it still has all its fields.
    m_srv.setResp(QStringLiteral("ConsultaMultipac"), lista(5).chopped(2));
    // Another RFC's account for a PAC with no endpoints; the issuer's ATEB account is gone.
    m_srv.setResp(QStringLiteral("ConsultaUsuariosPacs"),
                  QStringLiteral("||OTRO010101AAA|DFACTURE|ud|pd|cd||||%1|PRODIGIA|up|pp|cp||").arg(kRfc));
    refrescar();
    db::Db &db = m_emp.db();
    // Both PACs were stored from the cut list: its last field, the 5, is complete even without the
    // closing bars.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM NUV_MULTIPAC WHERE HORAACTUALIZACION = 5")).toInt(), 2);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT HORACONSULTAWS FROM NUV_DATOS_ACTUALIZACION")).toInt(), 5);
    db::Query q = db.query(QStringLiteral("SELECT PAC, USUARIOPAC FROM PACS ORDER BY ID"));
    ASSERT_TRUE(q.ok() && q.next());
    EXPECT_EQ(q.text(QStringLiteral("PAC")), QStringLiteral("ATEB"));
    EXPECT_EQ(q.text(QStringLiteral("USUARIOPAC")), QStringLiteral("usuarioateb")); // kept from the earlier download
    EXPECT_FALSE(q.next());
    q = db.query(QStringLiteral("SELECT RFC, PAC, USUARIOPAC FROM USUARIOSPACS ORDER BY RFC"));
    QStringList filas;
    while (q.ok() && q.next())
        filas << q.text(QStringLiteral("RFC")) + QLatin1Char('/') + q.text(QStringLiteral("PAC")) + QLatin1Char('/') +
                     q.text(QStringLiteral("USUARIOPAC"));
    // USUARIOSPACS takes exactly the accounts of the new answer: ATEB's is gone, and the other
    // RFC's stays although DFACTURE has no row in PACS.
    EXPECT_EQ(filas, (QStringList{kRfc + QStringLiteral("/PRODIGIA/up"), QStringLiteral("OTRO010101AAA/DFACTURE/ud")}));
}

TEST(RespuestasConfiguracion, RegistrosSeparadosPorBarras)
{
    QString e;
    const auto l = pacs::LeerListaPacs(QStringLiteral("||1|ATEB|1|1|a|b|12||||2|DFACTURE|-|2|a|b|12||"), &e);
    ASSERT_TRUE(l) << e.toStdString();
    ASSERT_EQ(l->size(), 2);
    EXPECT_EQ(l->at(1).pac, QStringLiteral("DFACTURE"));
    EXPECT_EQ(l->at(1).activo, 0);
    EXPECT_EQ(l->at(1).principal, 2);
    EXPECT_EQ(l->at(1).horas, 12);

    // An empty RFC shifts the record's values by one field; too few left stops the answer.
    const auto u = pacs::LeerUsuariosPacs(QStringLiteral("||R1|P1|u1|p1|c1||||R2|P2|u2|p2|c2|extra||"), &e);
    ASSERT_TRUE(u) << e.toStdString();
    // A sixth field is tolerated: the contract is still the fifth, c2, and "extra" is ignored.
    EXPECT_EQ(u->at(1).contrato, QStringLiteral("c2"));
    // The same shifted record is refused when another follows it and accepted below, where it is
    // the last.
    EXPECT_FALSE(pacs::LeerUsuariosPacs(QStringLiteral("||R1|P1|u1|p1|c1||||||P2|u2|p2|c2||||R3|P3|u3|p3|c3||"), &e));
    const auto desplazado = pacs::LeerUsuariosPacs(QStringLiteral("||R1|P1|u1|p1|c1||||||P2|u2|p2|c2||"), &e);
    ASSERT_TRUE(desplazado) << e.toStdString();
    EXPECT_EQ(desplazado->at(1).rfc, QStringLiteral("P2"));

    // The number fills the name and both flags, and dos puts the same one in front as the id. The
    // ids therefore run from 1, and the last id equals the count of records read.
    const QString registro = QStringLiteral("|PAC%1|%1|%1|s|https://p.test/t|sc|https://p.test/c|sr|https://p.test/r|src|https://p.test/rc");
    const QString dos = QStringLiteral("||1") + registro.arg(1) + QStringLiteral("||||2") + registro.arg(2) + QStringLiteral("||");
    // An endpoint record counts once both closing bars are there: losing one or two drops the
    // second record and keeps the first. A non-numeric id or flag refuses the answer, as does a
    // text that ends before any whole record.
    const struct {
        QString resp;
        int filas; // -1: refused
    } casos[] = {
        {dos, 2},
        {dos.chopped(2), 1},
        {dos.chopped(1), 1},
        {QStringLiteral("||x") + registro.arg(1) + QStringLiteral("||"), -1},
        {QStringLiteral("||1|PAC1|uno|1|s|https://p.test/t|||||||||"), -1},
        {QStringLiteral("||1|PAC1|1|1"), -1},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.resp.toStdString());
        const auto r = pacs::LeerUrlsPacs(c.resp, &e);
        ASSERT_EQ(r.has_value(), c.filas >= 0);
        if (r) {
            ASSERT_EQ(r->size(), c.filas);
            EXPECT_EQ(r->last().id, c.filas);
            // The eighth address is the record's last field, so finding it in place shows that no
            // field was skipped or shifted.
            EXPECT_EQ(r->last().urls[7], QStringLiteral("https://p.test/rc"));
        }
    }
}

TEST(RespuestasConfiguracion, QuitarAcentosSoloMayusculas)
{
    // The outer blanks go and the inner ones stay. Ñ becomes N along with the vowels, while
    // lowercase accents are left alone.
    EXPECT_EQ(pacs::QuitarAcentos(QStringLiteral("  ÁÉÍÓÚ ÀÈÌÒÙ PEÑA  ")), QStringLiteral("AEIOU AEIOU PENA"));
    EXPECT_EQ(pacs::QuitarAcentos(QStringLiteral("canción ñandú")), QStringLiteral("canción ñandú"));
}

} // namespace

// A failed refresh tells each cause once: the next refreshes (one at every
// stamping while the list is due) that fail alike, however long the
// transport took, tell nothing; a new cause is told alone; after a refresh
// that brought everything the old causes are told again.
TEST(AvisoFallaConfiguracion, CadaCausaUnaVez)
{
    // Hides, within this test, the function of the same name. The transport's detail goes in the
    // parentheses, the part that varies between attempts.
    const auto lista = [](const char *detalle) {
        return QStringLiteral("la lista de PACs (ConsultaMultipac): el servidor 127.0.0.1:9 no contestó a tiempo al "
                              "conectarse (%1)")
            .arg(QString::fromLatin1(detalle));
    };
    const QString cuentas = QStringLiteral("las cuentas de timbrado (ConsultaUsuariosPacs): la respuesta no trae Resp");
    const QString direcciones =
        QStringLiteral("las direcciones de los PACs (ConsultaURLMultipac): el servidor 127.0.0.1:9 cortó la conexión sin "
                       "responder (Recv failure: Connection reset by peer)");
    struct Paso {
        QStringList causas;
        QStringList dichas;
    };
    // The steps share one notice and depend on their order. 3001 against 3002 milliseconds is the
    // same cause, as is 12 ms against 0 ms, or 0 bytes against 7. "Failed to connect" after
    // "Connection timed out" is a new one, though operation and server are the same. The empty
    // step stands for a refresh without failures and clears the memory, so cuentas, told in the
    // first step, is told again in the last.
    const Paso pasos[] = {
        {{lista("Connection timed out after 3001 milliseconds"), cuentas},
         {lista("Connection timed out after 3001 milliseconds"), cuentas}},
        {{lista("Connection timed out after 3002 milliseconds")}, {}},
        {{lista("Failed to connect to 127.0.0.1 port 9 after 12 ms: Couldn't connect to server")},
         {lista("Failed to connect to 127.0.0.1 port 9 after 12 ms: Couldn't connect to server")}},
        {{lista("Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server"), direcciones},
         {direcciones}},
        {{lista("Operation timed out after 3000 milliseconds with 0 out of 120 bytes received")},
         {lista("Operation timed out after 3000 milliseconds with 0 out of 120 bytes received")}},
        {{lista("Operation timed out after 3004 milliseconds with 7 out of 120 bytes received")}, {}},
        {{}, {}},
        {{cuentas}, {cuentas}},
    };
    // Must live across the whole loop, since it remembers the causes already told; a new one per
    // step would tell them all again.
    pacs::AvisoFallaConfiguracion aviso;
    int i = 0;
    for (const Paso &p : pasos)
        EXPECT_EQ(aviso.nuevas(p.causas), p.dichas) << "refresh " << ++i;
}
