// The Carta Porte catalogue, 1.0, 3.0 catalogue and customs-document/trailer
// tables on a company database made by the program's whole schema chain.

#include "support/TestDb.h"

#include "cartaporte/EsquemaCartaPorte20.h"
#include "cartaporte/TablasCartaPorte.h"
#include "company/BaseDatosEmpresa.h"
#include "empresa_real/CadenaEsquema.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/CentralDb.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::cartaporte;

namespace {

const QString kMolveda = QStringLiteral("Ha ocurrio un Error al procesar la conexion a MOLVEDA para el Create Table");
const QString kCreate = QStringLiteral("Ha ocurrio un Error al procesar el Create Table");

using Corrida = test::CorridaCadena;

Corrida correPaso(db::Db& db, void (*paso)(shell::SchemaContext&))
{
    ui::ScopedRecordingMessages rec;
    shell::SchemaContext ctx(db);
    paso(ctx);
    return {rec.box.entries, rec.box.texts(), ctx.statements(), ctx.statementLog()};
}

QString textos(const Corrida& c)
{
    QStringList out;
    for (const auto& e : c.avisos)
        out << e.title + QStringLiteral(": ") + e.text;
    return out.join(QLatin1Char('\n'));
}

// A company database as the program makes it: central database, company
// database, then the main window's whole chain on it.
QString empresaNueva(db::Db& db, test::TestDatabase& t, Corrida* primera)
{
    QString error;
    EXPECT_TRUE(test::CreaCentralYEmpresa(db, t.settings(), 2, &error)) << error.toStdString();
    const QString base = company::NombreBaseDatosEmpresa(2);
    *primera = test::CorreCadena(db, base);
    return base;
}

// "varchar(30)", "int", "decimal(18,3)", "datetime" against what the engine reports.
bool mismoTipo(const db::ColumnInfo& c, const QString& tipo)
{
    const QString base = tipo.section(QLatin1Char('('), 0, 0);
    const QStringList args = tipo.section(QLatin1Char('('), 1).remove(QLatin1Char(')')).split(QLatin1Char(','));
    if (base == QLatin1String("varchar"))
        return shell::schema::isVarchar(c) && c.length == args.value(0).toInt();
    if (base == QLatin1String("int"))
        return shell::schema::isInt(c);
    if (base == QLatin1String("decimal"))
        return shell::schema::isNumeric(c) && c.precision == args.value(0).toInt() && c.scale == args.value(1).toInt();
    if (base == QLatin1String("datetime"))
        return c.declaredType == QLatin1String("DATETIME") || c.declaredType == QLatin1String("TIMESTAMP");
    return false;
}

QString describe(const QList<db::ColumnInfo>& cols)
{
    QStringList out;
    for (const db::ColumnInfo& c : cols)
        out << QStringLiteral("%1 %2(%3,%4,%5)").arg(c.name.toUpper(), c.declaredType).arg(c.length).arg(c.precision).arg(c.scale);
    return out.join(QStringLiteral(", "));
}

// Every defined table exists with its columns, in order, of the defined
// types; each twin reports exactly the columns of its table.
void esperaTablas(db::Db& db, const QList<Tabla>& tablas, const QString& prefijoGemelo)
{
    for (const Tabla& t : tablas) {
        const QList<db::ColumnInfo> cols = db.columns(t.nombre);
        ASSERT_EQ(cols.size(), t.columnas.size()) << t.nombre.toStdString();
        for (int i = 0; i < cols.size(); ++i) {
            EXPECT_EQ(cols[i].name.toUpper(), t.columnas[i].nombre.toUpper()) << t.nombre.toStdString();
            EXPECT_TRUE(mismoTipo(cols[i], t.columnas[i].tipo))
                << t.nombre.toStdString() << "." << t.columnas[i].nombre.toStdString() << " is "
                << cols[i].declaredType.toStdString() << " " << cols[i].length;
        }
        if (!prefijoGemelo.isEmpty())
            EXPECT_EQ(describe(db.columns(nombreGemelo(t.nombre, prefijoGemelo))), describe(cols)) << t.nombre.toStdString();
    }
}

bool tocaCartaPorte(const QString& sentencia)
{
    const QString s = sentencia.toUpper();
    return s.contains(QLatin1String("CP_")) || s.contains(QLatin1String("CP2_"));
}

} // namespace

TEST(EsquemaCartaPorte, NewCompanyGetsEveryTableInItsLayoutAndTheNextLoadOnlyProbes)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    Corrida primera;
    const QString base = empresaNueva(db, *t, &primera);
    EXPECT_TRUE(primera.mensajes.isEmpty()) << textos(primera).toStdString();

    ASSERT_EQ(TablasCatalogosCartaPorte().size(), 23);
    ASSERT_EQ(TablasCartaPorte10().size(), 28);
    ASSERT_EQ(TablasCatalogosCartaPorte30().size(), 7);
    ASSERT_EQ(TablasDocAduaneraRemolqueCcp().size(), 2);
    esperaTablas(db, TablasCatalogosCartaPorte(), {});
    esperaTablas(db, TablasCartaPorte10(), QStringLiteral("TEMP_"));
    esperaTablas(db, TablasCatalogosCartaPorte30(), {});
    esperaTablas(db, TablasDocAduaneraRemolqueCcp(), QStringLiteral("Temp_"));

    // Columns whose layout the readers, loaders and writers rely on, spelled
    // out here rather than taken from the definitions.
    struct Caso {
        const char *tabla, *columna, *tipo;
    };
    const Caso casos[] = {
        {"CP_M_TransporteMaritimo", "Matricula", "varchar(30)"},
        {"TEMP_CP_M_TransporteMaritimo", "Matricula", "varchar(30)"},
        {"CP_M_TransporteMaritimo", "Calado", "decimal(18,3)"},
        {"CP_CartaPorte", "Sucursal", "varchar(20)"},
        {"CP_CartaPorte", "TotalDistRec", "decimal(18,2)"},
        {"CP_M_Mercancia", "Cantidad", "decimal(18,6)"},
        {"CP_U_UbicacionOrigen", "FechaSalida", "datetime"},
        {"TEMP_CP_FT_NotificadoDomicilio", "CodigoPostal", "varchar(12)"},
        {"CP_M_AutotransporteFederalIdentificacionVehicular", "AnioModeloV", "int"},
        {"CAT_TRANSPORTE_CP", "C_TRANSPORTE", "varchar(10)"},
        {"CAT_TIPOPERMISO_CP", "C_TRANSPORTE", "varchar(50)"},
        {"CAT_MATERIALPELIGROSO_CP", "DESCRIPCION", "varchar(2500)"},
        {"CAT_MATERIALPELIGROSO_CP", "NOMBRE_TECNICO", "varchar(2000)"},
        {"CAT_CONFIGAUTOTRANSPORTE_CP", "REMOLQUE", "varchar(50)"},
        {"CAT_TIPOSERVICIOS_CP", "CONTENEDOR", "varchar(10)"},
        {"CAT_TIPOCARRO_CP", "CONTENEDOR", "varchar(1000)"},
        {"CAT_TIPODETRAFICO_CP", "DESCRIPCION", "varchar(2000)"},
        {"CAT_REGIMENADUANERO_CP", "IMPOEXPO", "varchar(30)"},
        {"CAT_SECTORCOFEPRIS_CP", "CLAVE", "varchar(20)"},
        {"Cp2_M_MercanciaDocAduanera", "NumPedimento", "varchar(21)"},
        {"Temp_Cp2_M_MercanciaDocAduanera", "IdentDocAduanero", "varchar(150)"},
        {"Temp_Cp2_M_TransporteMaritimoRemolqueCcp", "PlacaCcp", "varchar(51)"},
        {"Cp2_M_TransporteMaritimoRemolqueCcp", "Cuando", "datetime"},
    };
    for (const Caso& c : casos) {
        const auto col = db.columnInfo(QString::fromLatin1(c.tabla), QString::fromLatin1(c.columna));
        ASSERT_TRUE(col.has_value()) << c.tabla << "." << c.columna;
        EXPECT_TRUE(mismoTipo(*col, QString::fromLatin1(c.tipo))) << c.tabla << "." << c.columna;
        EXPECT_TRUE(col->nullable) << c.tabla << "." << c.columna;
    }
    // The rail car types lost DESCRIPCION in the current layout.
    EXPECT_FALSE(db.columnInfo(QStringLiteral("CAT_TIPOCARRO_CP"), QStringLiteral("DESCRIPCION")).has_value());
    EXPECT_EQ(db.columns(QStringLiteral("CAT_CONTENEDOR_CP")).size(), 3);

    // The next load changes none of these tables, and the steps alone only probe.
    const Corrida otra = test::CorreCadena(db, base);
    EXPECT_TRUE(otra.mensajes.isEmpty()) << textos(otra).toStdString();
    for (const QString& s : otra.log)
        EXPECT_FALSE(tocaCartaPorte(s)) << s.toStdString();
    for (auto paso : {&CrearTablasCatalogosCartaPorte, &CrearTablasCartaPorte, &CrearTablasCatalogosCartaPorte20,
                      &CrearTablasCatalogosCartaPorte30, &CrearTablasDocAduaneraRemolqueCcp}) {
        const Corrida c = correPaso(db, paso);
        EXPECT_EQ(c.sentencias, 0) << c.log.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(c.mensajes.isEmpty()) << textos(c).toStdString();
    }
}

TEST(EsquemaCartaPorte, MissingTwinBesideItsTableIsCreatedAloneFromTheSameDefinition)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    Corrida primera;
    empresaNueva(db, *t, &primera);
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO CP_FT_NOTIFICADO (SERIE, FOLIO, RFCNOTIFICADO) VALUES (?, ?, ?)"),
                        {QStringLiteral("A"), 1, QStringLiteral("XAXX010101000")}));
    ASSERT_TRUE(db.execDdl(QStringLiteral("DROP TABLE TEMP_CP_FT_Notificado")));
    ASSERT_TRUE(db.execDdl(QStringLiteral("DROP TABLE Temp_Cp2_M_TransporteMaritimoRemolqueCcp")));

    const Corrida diez = correPaso(db, &CrearTablasCartaPorte);
    const Corrida treinta = correPaso(db, &CrearTablasDocAduaneraRemolqueCcp);
    EXPECT_TRUE(diez.mensajes.isEmpty() && treinta.mensajes.isEmpty()) << textos(diez).toStdString() << textos(treinta).toStdString();
    ASSERT_EQ(diez.log.size(), 1);
    EXPECT_TRUE(diez.log[0].contains(QLatin1String("[TEMP_CP_FT_Notificado]"))) << diez.log[0].toStdString();
    ASSERT_EQ(treinta.log.size(), 1);
    EXPECT_TRUE(treinta.log[0].contains(QLatin1String("[Temp_Cp2_M_TransporteMaritimoRemolqueCcp]")));

    EXPECT_EQ(describe(db.columns(QStringLiteral("TEMP_CP_FT_NOTIFICADO"))), describe(db.columns(QStringLiteral("CP_FT_NOTIFICADO"))));
    EXPECT_EQ(describe(db.columns(QStringLiteral("TEMP_CP2_M_TRANSPORTEMARITIMOREMOLQUECCP"))),
              describe(db.columns(QStringLiteral("CP2_M_TRANSPORTEMARITIMOREMOLQUECCP"))));
    // The table itself was left alone, rows included.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CP_FT_NOTIFICADO")).toInt(), 1);
    // The whole-row copy the data store makes between the two lines up.
    EXPECT_TRUE(db.exec(QStringLiteral("INSERT INTO TEMP_CP_FT_NOTIFICADO SELECT * FROM CP_FT_NOTIFICADO")));
}

// Hand-made tables in the layouts an older program version left behind.
TEST(EsquemaCartaPorte, CatalogueLeftInItsEarlierLayoutIsReplacedAndTheOthersKeepTheirRows)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(db.createDatabase(QStringLiteral("EMPRESA1")) && db.use(QStringLiteral("EMPRESA1")));
    const char* antiguas[] = {
        "CREATE TABLE CAT_CONFIGAUTOTRANSPORTE_CP (C_NOMENCLATURA varchar(50) NULL, DESCRIPCION varchar(2000) NULL, "
        "NUM_EJES varchar(50) NULL, NUM_LLANTAS varchar(50) NULL)",
        "CREATE TABLE CAT_TIPOCARRO_CP (CLAVE varchar(50) NULL, TIPO_CARRO varchar(1000) NULL, DESCRIPCION varchar(2000) NULL)",
        "CREATE TABLE CAT_MATERIALPELIGROSO_CP (C_MATERIALPELIGROSO varchar(50) NULL, DESCRIPCION varchar(2000) NULL, "
        "CLASE_DIV varchar(100) NULL, P_SECUNDARIO varchar(100) NULL, GRUPO_EMB_ENV varchar(100) NULL)",
        // Passes its layout test although a column was widened by hand: kept.
        "CREATE TABLE CAT_TIPOSERVICIOS_CP (CLAVE varchar(80) NULL, DESCRIPCION varchar(1000) NULL, CONTENEDOR varchar(10) NULL)",
        // No layout test: kept whatever its columns.
        "CREATE TABLE CAT_TRANSPORTE_CP (C_TRANSPORTE varchar(10) NULL)",
    };
    for (const char* ddl : antiguas)
        ASSERT_TRUE(db.execDdl(QString::fromLatin1(ddl))) << ddl;
    for (const char* tabla : {"CAT_CONFIGAUTOTRANSPORTE_CP", "CAT_TIPOCARRO_CP", "CAT_TIPOSERVICIOS_CP"})
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO %1 (DESCRIPCION) VALUES (?)").arg(QString::fromLatin1(tabla)),
                            {QStringLiteral("uno")}));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO CAT_TRANSPORTE_CP (C_TRANSPORTE) VALUES ('01')")));

    const Corrida previa = correPaso(db, &CrearTablasCatalogosCartaPorte);
    const Corrida actual = correPaso(db, &CrearTablasCatalogosCartaPorte20);
    EXPECT_TRUE(previa.mensajes.isEmpty() && actual.mensajes.isEmpty()) << textos(previa).toStdString() << textos(actual).toStdString();

    const Tabla* config = nullptr;
    const Tabla* carro = nullptr;
    for (const Tabla& tb : TablasCatalogosCartaPorte()) {
        if (tb.nombre == QLatin1String("CAT_CONFIGAUTOTRANSPORTE_CP"))
            config = &tb;
        if (tb.nombre == QLatin1String("CAT_TIPOCARRO_CP"))
            carro = &tb;
    }
    ASSERT_TRUE(config && carro);
    esperaTablas(db, {*config, *carro}, {});
    EXPECT_TRUE(db.columnInfo(QStringLiteral("CAT_MATERIALPELIGROSO_CP"), QStringLiteral("NOMBRE_TECNICO")).has_value());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CAT_CONFIGAUTOTRANSPORTE_CP")).toInt(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CAT_TIPOCARRO_CP")).toInt(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CAT_TIPOSERVICIOS_CP")).toInt(), 1);
    EXPECT_EQ(db.columnInfo(QStringLiteral("CAT_TIPOSERVICIOS_CP"), QStringLiteral("CLAVE"))->length, 80);
    EXPECT_EQ(db.columns(QStringLiteral("CAT_TRANSPORTE_CP")).size(), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CAT_TRANSPORTE_CP")).toInt(), 1);
    for (const QString& n : {QStringLiteral("CAT_PARTETRANSPORTE_CP"), QStringLiteral("CAT_TIPODETRAFICO_CP")})
        EXPECT_TRUE(db.tableExists(n)) << n.toStdString();

    // Replaced once: the replacements pass their tests from then on.
    EXPECT_EQ(correPaso(db, &CrearTablasCatalogosCartaPorte20).sentencias, 0);
}

TEST(EsquemaCartaPorte, LostConnectionShowsBothMessagesForEveryTableUnderEachStepsTitles)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(db.createDatabase(QStringLiteral("EMPRESA1")) && db.use(QStringLiteral("EMPRESA1")));
    db.handle().close();

    struct Caso {
        const char* paso;
        void (*fn)(shell::SchemaContext&);
        int tablas;
        const char *tituloPrueba, *tituloCreate;
    };
    // A table and its 1.0 twin are one unit with one pair of messages; the
    // layout tests of the 2.0 catalogues fail silently.
    const Caso casos[] = {
        {"catalogos", &CrearTablasCatalogosCartaPorte, 20, "NUVCFDI", "NUVCFDI"},
        {"1.0", &CrearTablasCartaPorte, 28, "NUVCFDI", "NUVCFDI"},
        {"catalogos 2.0", &CrearTablasCatalogosCartaPorte20, 23, "NUVCFDI", "NUVCFDI"},
        {"catalogos 3.0", &CrearTablasCatalogosCartaPorte30, 7, "NUVCFDIR", "NUVCFDIR"},
        {"doc aduanera", &CrearTablasDocAduaneraRemolqueCcp, 4, "NUVCFDIR", "NUVCFDI"},
    };
    for (const Caso& c : casos) {
        const Corrida r = correPaso(db, c.fn);
        ASSERT_EQ(r.avisos.size(), 2 * c.tablas) << c.paso;
        for (int i = 0; i < r.avisos.size(); i += 2) {
            EXPECT_EQ(r.avisos[i].kind, ui::RecordingMessageBox::Kind::Error) << c.paso;
            EXPECT_EQ(r.avisos[i].text, kMolveda) << c.paso << " " << i;
            EXPECT_EQ(r.avisos[i].title, QString::fromLatin1(c.tituloPrueba)) << c.paso;
            EXPECT_EQ(r.avisos[i + 1].text, kCreate) << c.paso << " " << i;
            EXPECT_EQ(r.avisos[i + 1].title, QString::fromLatin1(c.tituloCreate)) << c.paso;
        }
    }
}

// A test that cannot be run on a connection the client still holds open (the
// server ended the session and takes no new one): each table shows the test
// message, then the create message; each 3.0 column shows the alter message
// once.
TEST(EsquemaCartaPorte, ProbesThatFailOnAnOpenConnectionAreReportedAndTheStatementIsTriedAllTheSame)
{
    NUV_TEST_DATABASE(t);
    if (!t->isPostgres())
        GTEST_SKIP() << "a session ended under an open connection needs a server";
    db::Db& db = t->db();
    ASSERT_TRUE(db.createDatabase(QStringLiteral("EMPRESA1")));
    std::unique_ptr<db::Db> perdida = t->openAnother();
    ASSERT_TRUE(perdida && perdida->use(QStringLiteral("EMPRESA1")));
    db::ConnectionSettings mantenimiento = t->settings();
    mantenimiento.physicalDatabase = QStringLiteral("postgres");
    const std::unique_ptr<db::Db> admin = db::Db::open(mantenimiento);
    ASSERT_TRUE(admin);
    const QString base = t->settings().physicalDatabase;
    ASSERT_TRUE(admin->exec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(base)));
    const struct Permite {
        db::Db& admin;
        QString base;
        ~Permite() { admin.exec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS true").arg(base)); }
    } permite{*admin, base};
    const QVariant pid = perdida->scalar(QStringLiteral("SELECT pg_backend_pid()"));
    ASSERT_TRUE(db.exec(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid}));
    for (int i = 0; i < 200 && db.scalar(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = ?"), {pid}).isValid(); ++i)
        QThread::msleep(10);

    const QString alter = QStringLiteral("Ha ocurrio un Error al procesar el Alter Table");
    struct Caso {
        const char* paso;
        void (*fn)(shell::SchemaContext&);
        QStringList avisos;
    };
    const auto veces = [](int n, const QStringList& par) {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << par;
        return out;
    };
    const int columnas = int(ColumnasCartaPorte30().size());
    const Caso casos[] = {
        {"catalogos 3.0", &CrearTablasCatalogosCartaPorte30, veces(7, {kMolveda, kCreate})},
        {"columnas 3.0", &ActualizarTablasCartaPorte30, veces(columnas, {alter})},
        {"columnas 3.0 temporales", &ActualizarTablasTemporalesCartaPorte30, veces(columnas, {alter})},
        {"doc aduanera", &CrearTablasDocAduaneraRemolqueCcp, veces(4, {kMolveda, kCreate})},
    };
    for (const Caso& c : casos) {
        const Corrida r = correPaso(*perdida, c.fn);
        EXPECT_EQ(r.mensajes.join(u'\n').toStdString(), c.avisos.join(u'\n').toStdString()) << c.paso;
        // Every column whose test could not run has its ALTER sent.
        if (c.fn == &ActualizarTablasCartaPorte30 || c.fn == &ActualizarTablasTemporalesCartaPorte30)
            EXPECT_EQ(r.log.filter(QStringLiteral("ALTER TABLE")).size(), columnas) << c.paso;
    }
}

// A view that bears a table's name is no table: the step sends the CREATE,
// which fails with the create message, and the view stays as it was.
TEST(EsquemaCartaPorte, AViewWithATablesNameDoesNotCountAsTheTable)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    Corrida primera;
    empresaNueva(db, *t, &primera);
    struct Caso {
        const char* paso;
        void (*fn)(shell::SchemaContext&);
        QString tabla;
    };
    const Caso casos[] = {
        {"catalogos 3.0", &CrearTablasCatalogosCartaPorte30, TablasCatalogosCartaPorte30().first().nombre},
        {"doc aduanera", &CrearTablasDocAduaneraRemolqueCcp, TablasDocAduaneraRemolqueCcp().first().nombre},
    };
    for (const Caso& c : casos) {
        ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE ") + c.tabla)) << c.paso;
        ASSERT_TRUE(db.exec(QStringLiteral("CREATE VIEW %1 AS SELECT 1 AS UNO").arg(c.tabla))) << c.paso;
        const Corrida r = correPaso(db, c.fn);
        EXPECT_EQ(r.mensajes, QStringList{kCreate}) << c.paso;
        EXPECT_EQ(r.log.filter(QStringLiteral("CREATE TABLE"), Qt::CaseInsensitive).size(), 1) << c.paso;
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT UNO FROM ") + c.tabla).toInt(), 1) << c.paso;
    }
}

// A 3.0 column of a table that is not there fails with the alter message,
// one for each column; the tables that are there are widened.
TEST(EsquemaCartaPorte, ColumnsOfAMissingTableEachFailAndTheOthersAreAdded)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    Corrida primera;
    empresaNueva(db, *t, &primera);
    ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE CP2_M_TRANSPORTEMARITIMO")));
    ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE CP2_CARTAPORTE DROP COLUMN QrCCP")));
    const Corrida r = correPaso(db, &ActualizarTablasCartaPorte30);
    EXPECT_EQ(r.mensajes.join(u'\n').toStdString(),
              QStringList(2, QStringLiteral("Ha ocurrio un Error al procesar el Alter Table")).join(u'\n').toStdString());
    for (const auto& e : r.avisos) {
        EXPECT_EQ(e.kind, ui::RecordingMessageBox::Kind::Error);
        EXPECT_EQ(e.title, QStringLiteral("NUVCFDIR"));
    }
    EXPECT_TRUE(db.columnInfo(QStringLiteral("CP2_CARTAPORTE"), QStringLiteral("QrCCP")).has_value());
}
