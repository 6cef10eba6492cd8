/*
 * Checks how company databases are created, named and numbered, using a test database per test.
 * Most tests begin with centralConPrimeraEmpresa, which leaves the central database current with
 * one company listed, then call the company functions and read the outcome back through the same
 * connection. That connection has one current database at a time, so a test switches with use()
 * before looking at a company's tables and expects the tested call to have returned to the central
 * one. The cases run from a full creation through an existing database and a refused callback to
 * the numbering of a newly listed company.
 */
#include "company/BaseDatosEmpresa.h"
#include "company/Emisor.h"
#include "shell/core/CentralDb.h"
#include "shell/core/Passwords.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

using namespace nuv;
using company::ResultadoCreacion;

namespace {

// A central database with the first company listed, current on the connection.
void centralConPrimeraEmpresa(test::TestDatabase& t)
{
    shell::Sistema s;
    s.Instalacion.PasswordAdministrador = QStringLiteral("central");
    ASSERT_TRUE(shell::CrearBaseDatosCentral(s, t.settings()));
    db::Db& db = t.db();
    ASSERT_TRUE(db.use(shell::kBaseDatosCentral));
    // The unnumbered DBASE counts as company 0, so the tests can create companies from 1 up
    // without meeting this one.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO EMPRESAS (CONTRIBUYENTE, RFC, DBASE) VALUES (?, ?, ?)"),
                        {QStringLiteral("PRIMERA SA"), QStringLiteral("PRI010101AAA"), QStringLiteral("QUARVELOR")}));
}

// Keeps the column order and drops only the case, so comparing two such lists also checks the
// order of the columns.
QStringList nombres(const QList<db::ColumnInfo>& cols)
{
    QStringList n;
    for (const auto& c : cols)
        n << c.name.toUpper();
    return n;
}

QStringList upper(QStringList l)
{
    for (QString& s : l)
        s = s.toUpper();
    return l;
}

} // namespace

TEST(BaseDatosEmpresa, NumeroDeEmpresaSegunDbase)
{
    // The name is matched without regard to case or a trailing blank, and what follows it must be
    // digits: "quarvelor12 " gives 12, the bare name gives 0, and "QUARVELOR-1" gives no number
    // instead of a negative one.
    const QList<QPair<QString, std::optional<int>>> casos{
        {QStringLiteral("QUARVELOR"), 0},         {QStringLiteral("QUARVELOR1"), 1},
        {QStringLiteral("quarvelor12 "), 12},     {QStringLiteral("QUARVELOR9999"), 9999},
        {QStringLiteral("QUARVELORX"), std::nullopt}, {QStringLiteral("OTRA"), std::nullopt},
        {QStringLiteral(""), std::nullopt},       {QStringLiteral("QUARVELOR-1"), std::nullopt}};
    for (const auto& [dbase, esperado] : casos)
        EXPECT_EQ(company::NumeroEmpresa(dbase), esperado) << dbase.toStdString();
    EXPECT_EQ(company::NombreBaseDatosEmpresa(2), QStringLiteral("QUARVELOR2"));
}

TEST(BaseDatosEmpresa, CreaLaBaseConSusTablasElAdministradorYElEmisor)
{
    NUV_TEST_DATABASE(t);
    centralConPrimeraEmpresa(*t);
    db::Db& db = t->db();

    company::EmisorInicial e;
    // The apostrophe would break a statement built by joining texts; the name is read back at the
    // end to see it stored unchanged.
    e.Empresa = e.Contribuyente = QStringLiteral("O'BRIEN Y ASOCIADOS");
    e.RFC = QStringLiteral("OAS010101AB1");
    e.Direccion = QStringLiteral("AV. JUAREZ Num. Ext. 12 Num. Int.3");
    e.CP = QStringLiteral("01000");
    QString error;
    // The callback fills in the issuer as part of the creation. It returns the insert's own
    // result, so a failed insert makes the creation fail too.
    ASSERT_EQ(company::CrearBaseDatosEmpresa(db, 1, QStringLiteral("clave"),
                                             [&](db::Db& nueva, QString&) { return company::InsertaEmisorInicial(nueva, e); },
                                             &error),
              ResultadoCreacion::Creada)
        << error.toStdString();

    // The connection is back on the database that was current.
    EXPECT_EQ(db.currentDatabase(), shell::kBaseDatosCentral);
    // Creating a database lists nothing in the central table; that is left to
    // RegistraEmpresaNueva.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EMPRESAS")).toInt(), 1);

    ASSERT_TRUE(db.use(QStringLiteral("QUARVELOR1")));
    // The count is fixed here, so a table added to or taken from the first layout needs this
    // number changed as well.
    ASSERT_EQ(company::TablasBaseDatosEmpresa().size(), 24);
    for (const auto& tabla : company::TablasBaseDatosEmpresa())
        EXPECT_TRUE(db.tableExists(tabla.nombre)) << tabla.nombre.toStdString();
    EXPECT_FALSE(db.tableExists(QStringLiteral("RETENCIONES")));
    EXPECT_EQ(nombres(db.columns(QStringLiteral("VARSIS"))), upper(company::ColumnasVARSISCreacion()));
    EXPECT_EQ(nombres(db.columns(QStringLiteral("SUCURSALES"))), upper(company::ColumnasSUCURSALESCreacion()));
    // This is the new database's own EMPRESAS, empty, and not the central one, which holds a row.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EMPRESAS")).toInt(), 0);

    // The first layout of a company differs from the central one.
    const auto cantidad = db.columnInfo(QStringLiteral("DETFAC"), QStringLiteral("CANTIDAD"));
    ASSERT_TRUE(cantidad);
    // Precision 12 with scale 4 leaves eight digits before the point, so the largest quantity is
    // 99999999.9999.
    EXPECT_EQ(cantidad->precision, 12);
    EXPECT_EQ(cantidad->scale, 4);
    for (const QString& tabla : {QStringLiteral("FACTURAS"), QStringLiteral("CLIENTES"), QStringLiteral("NCRDEVOLUCION")}) {
        const auto plazo = db.columnInfo(tabla, QStringLiteral("PLAZO"));
        ASSERT_TRUE(plazo) << tabla.toStdString();
        // Looks for INT inside the declared type, so INT and INTEGER both pass.
        EXPECT_TRUE(plazo->declaredType.contains(QStringLiteral("INT"))) << tabla.toStdString();
    }

    db::Query u = db.query(QStringLiteral("SELECT * FROM USUARIOS"));
    ASSERT_TRUE(u.next());
    EXPECT_EQ(u.text(QStringLiteral("LOGIN")), QStringLiteral("ADMIN"));
    EXPECT_EQ(u.text(QStringLiteral("NOMBRE")), QStringLiteral("Administrador"));
    // The stored text must differ from the typed password and still validate against it.
    EXPECT_NE(u.text(QStringLiteral("PASSWORD")), QStringLiteral("clave"));
    EXPECT_TRUE(shell::ValidaPassword(QStringLiteral("clave"), u.text(QStringLiteral("PASSWORD"))));
    // Skips columns 0 to 2 and takes the rest as flags: PTODOS and ACTIVADO must be 1 and the
    // others 0, including a column added later.
    for (int i = 3; i < u.columnCount(); ++i) {
        const QString col = u.columnName(i).toUpper();
        const int esperado = (col == QLatin1String("PTODOS") || col == QLatin1String("ACTIVADO")) ? 1 : 0;
        EXPECT_EQ(u.value(i).toInt(), esperado) << col.toStdString();
    }
    EXPECT_FALSE(u.next());

    const auto leido = company::LeeEmisor(db);
    ASSERT_TRUE(leido);
    EXPECT_EQ(leido->Contribuyente, e.Contribuyente);
    EXPECT_EQ(leido->Direccion, e.Direccion);
    EXPECT_EQ(leido->CP, e.CP);
}

TEST(BaseDatosEmpresa, UnaBaseExistenteNoSeToca)
{
    NUV_TEST_DATABASE(t);
    centralConPrimeraEmpresa(*t);
    db::Db& db = t->db();
    ASSERT_TRUE(db.createDatabase(QStringLiteral("QUARVELOR2")));
    ASSERT_TRUE(db.use(QStringLiteral("QUARVELOR2")));
    // A table with one row of its own marks the database, so that replacing or refilling it would
    // show.
    ASSERT_TRUE(db.execDdl(QStringLiteral("CREATE TABLE [dbo].[PROPIA] ([ID] [int] NULL)")));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO PROPIA (ID) VALUES (7)")));
    ASSERT_TRUE(db.use(shell::kBaseDatosCentral));

    QString error;
    EXPECT_EQ(company::CrearBaseDatosEmpresa(db, 2, QStringLiteral("clave"), {}, &error), ResultadoCreacion::YaExiste);
    EXPECT_EQ(error, company::MensajeBaseDatosExiste(QStringLiteral("QUARVELOR2")));
    EXPECT_EQ(db.currentDatabase(), shell::kBaseDatosCentral);
    ASSERT_TRUE(db.use(QStringLiteral("QUARVELOR2")));
    // The row with 7 survives and no company table was added beside it.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT ID FROM PROPIA")).toInt(), 7);
    EXPECT_FALSE(db.tableExists(QStringLiteral("VARSIS")));
}

TEST(BaseDatosEmpresa, UnaFallaNoDejaBaseAMedias)
{
    NUV_TEST_DATABASE(t);
    centralConPrimeraEmpresa(*t);
    db::Db& db = t->db();
    QString error;
    // Returning false refuses the creation: the text left in e must come out unchanged in error,
    // and the half-made database must be gone.
    EXPECT_EQ(company::CrearBaseDatosEmpresa(db, 3, QStringLiteral("clave"),
                                             [](db::Db&, QString& e) {
                                                 e = QStringLiteral("falla provocada");
                                                 return false;
                                             },
                                             &error),
              ResultadoCreacion::Error);
    EXPECT_EQ(error, QStringLiteral("falla provocada"));
    EXPECT_FALSE(db.databaseExists(QStringLiteral("QUARVELOR3")));
    EXPECT_EQ(db.currentDatabase(), shell::kBaseDatosCentral);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EMPRESAS")).toInt(), 1);

    // 9999 is still read as a company number above; 10000 is refused and leaves no database
    // behind.
    EXPECT_EQ(company::CrearBaseDatosEmpresa(db, 10000, QStringLiteral("clave")), ResultadoCreacion::Error);
    EXPECT_FALSE(db.databaseExists(QStringLiteral("QUARVELOR10000")));
}

TEST(BaseDatosEmpresa, RegistraLaEmpresaConElSiguienteNumero)
{
    NUV_TEST_DATABASE(t);
    centralConPrimeraEmpresa(*t);
    db::Db& db = t->db();
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO EMPRESAS (CONTRIBUYENTE, RFC, DBASE) VALUES (?, ?, ?)"),
                        {QStringLiteral("TERCERA SA"), QStringLiteral("TER010101AAA"), QStringLiteral("QUARVELOR3")}));
    // Companies 0 and 3 are listed, so the next is 4: one past the highest, with the gap at 1 and
    // 2 left open.
    EXPECT_EQ(company::SiguienteNumeroEmpresa(db), 4);

    company::EmpresaNueva e;
    // The trailing blank is deliberate: the issuer read at the end must still have it, and the
    // apostrophe too.
    e.contribuyente = QStringLiteral("CUARTA D'ORO SA ");
    e.rfc = QStringLiteral("CUA040404AB4");
    e.emisor.Empresa = e.emisor.Contribuyente = e.contribuyente;
    e.emisor.RFC = e.rfc;
    e.passwordAdministrador = QStringLiteral("clave");
    // Starts at -1 so that the 0 expected after a duplicate can only have been written by the
    // call.
    int numero = -1;
    QString mensaje, detalle;

    // Already listed: nothing is written and no number is given.
    const auto listada = [](db::Db&, bool*) { return true; };
    EXPECT_EQ(company::RegistraEmpresaNueva(db, e, listada, &numero, &mensaje, &detalle),
              company::ResultadoAltaEmpresa::Duplicada);
    EXPECT_EQ(numero, 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EMPRESAS")).toInt(), 2);
    EXPECT_FALSE(db.databaseExists(QStringLiteral("QUARVELOR4")));

    // The duplicate check is passed in as a function; with this one answering false, the same data
    // goes through and takes number 4.
    const auto nueva = [](db::Db&, bool*) { return false; };
    ASSERT_EQ(company::RegistraEmpresaNueva(db, e, nueva, &numero, &mensaje, &detalle),
              company::ResultadoAltaEmpresa::Registrada)
        << detalle.toStdString();
    EXPECT_EQ(numero, 4);
    EXPECT_EQ(db.currentDatabase(), shell::kBaseDatosCentral);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT DBASE FROM EMPRESAS WHERE CONTRIBUYENTE = ?"), {e.contribuyente}).toString(),
              QStringLiteral("QUARVELOR4"));
    ASSERT_TRUE(db.use(QStringLiteral("QUARVELOR4")));
    const auto emisor = company::LeeEmisor(db);
    ASSERT_TRUE(emisor);
    EXPECT_EQ(emisor->Contribuyente, e.contribuyente);
}
