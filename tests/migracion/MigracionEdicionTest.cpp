// The older edition's whole database moved into a company made as users
// make one. QUARVELOF is written from a small script of the older layout.
#include "EmpresaReal.h"
#include "support/TestPaths.h"
#include "app/Modulos.h"
#include "company/BaseDatosEmpresa.h"
#include "company/EmpresaDatos.h"
#include "mantenimiento/FrmMigracion33.h"
#include "platform/crypto/PasswordHash.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/CentralDb.h"
#include "shell/core/Passwords.h"
#include "shell/core/Sistema.h"
#include "shell/main/SchemaChain.h"
#include "signing/db/RegistroSeries.h"
#include "support/TestDb.h"

using namespace nuv;
using namespace nuv::mantenimiento;

namespace {

const char* const kEdicionAnterior[] = {
    "CREATE TABLE VARSIS (EMPRESA varchar(150) NULL, CONTRIBUYENTE varchar(150) NULL, DIRECCION varchar(150) NULL, "
    "COLONIA varchar(150) NULL, CIUDAD varchar(100) NULL, DELEGACION varchar(150) NULL, ESTADO varchar(100) NULL, "
    "PAIS varchar(150) NULL, CP varchar(10) NULL, RFC varchar(30) NULL, USUARIOPAC varchar(100) NULL, PASSWORDPAC "
    "varchar(100) NULL)",
    "CREATE TABLE USUARIOS (LOGIN varchar(20) NOT NULL, PASSWORD varchar(20) NULL, NOMBRE varchar(200) NULL, "
    "PDOCUMENTOS int NOT NULL, ACTIVADO int NULL)",
    "CREATE TABLE CLAFIEL (SERIE varchar(10) NULL, ARCHIVO varchar(250) NULL, ARCHIVOCER varchar(250) NULL, CLAVE "
    "varchar(50) NULL, RUTA varchar(250) NULL)",
    "CREATE TABLE SUCURSALES (SUCURSAL varchar(10) NULL, DESCRIPCION varchar(250) NULL, DIRECCION varchar(250) NULL, "
    "PAIS varchar(60) NULL, SERIEFACTURA varchar(10) NULL, SERIENOTACREDITO varchar(10) NULL, SERIENOTACARGO "
    "varchar(10) NULL, SERIENOTADESCUENTO varchar(10) NULL)",
    "CREATE TABLE FACTURAS (SERIE varchar(10) NULL, FOLIO int NULL)",
    "CREATE TABLE ARTICULOS (ID int NOT NULL, ARTICULO varchar(25) NULL, DESCRIPCION varchar(1500) NULL, PRECIO "
    "decimal(18,6) NULL)",
    "CREATE TABLE BITACORAF (CLAVE varchar(20) NULL, IMPORTE decimal(18,6) NULL, NOTAS text NULL)",
};

struct Fixture {
    std::unique_ptr<test::TestDatabase> t;
    test::EmpresaReal emp;
    std::unique_ptr<db::Db> f; // the older edition's database
    shell::SchemaChain cadena;

    bool crea(QString* e)
    {
        t = test::TestDatabase::create(e);
        if (!t || !emp.crear(t->db(), t->settings(), e))
            return false;
        app::registerAllSchemaSteps(cadena);
        for (const char* recordatorio : {"plantillaCatalogos40", "denominacion"})
            cadena.registerStep(QLatin1String(recordatorio), {});
        shell::Sistema& s = shell::sistema();
        s.ConexionBD = t->openAnother();
        s.BaseDatosEmpresa = company::NombreBaseDatosEmpresa(1);
        f = t->openAnother();
        // The company as the start-up lists it.
        if (!f->use(shell::kBaseDatosCentral)
            || !f->exec("INSERT INTO EMPRESAS (CONTRIBUYENTE, RFC, DBASE) VALUES (?, ?, ?)",
                        {test::EmpresaReal::kNombreEmisor, test::EmpresaReal::kRfcEmisor, s.BaseDatosEmpresa})
            || !f->createDatabase(kBaseEdicionAnterior) || !f->use(kBaseEdicionAnterior))
            return (*e = f->lastError(), false);
        for (const char* ddl : kEdicionAnterior) {
            if (!f->execDdl(QString::fromLatin1(ddl)))
                return (*e = f->lastError(), false);
        }
        return s.ConexionBD->use(s.BaseDatosEmpresa);
    }
    ~Fixture() { shell::sistema().ConexionBD.reset(); }

    bool inserta(const QString& tabla, const QStringList& cols, const QVariantList& v)
    {
        return f->exec(db::insertStatement(tabla, cols), v);
    }
    QList<QStringList> filas(const QString& sql, int n)
    {
        QList<QStringList> r;
        db::Query q = t->db().query(sql);
        while (q.next()) {
            QStringList fila;
            for (int i = 0; i < n; ++i)
                fila << q.value(i).toString();
            r << fila;
        }
        return r;
    }
};

QStringList lineas(const QListWidget* l)
{
    QStringList r;
    for (int i = 0; i < l->count(); ++i)
        r << l->item(i)->text();
    return r;
}

} // namespace

TEST(MigracionEdicion, MovesEveryTableAndProtectsPasswords)
{
    QString e;
    Fixture fx;
    NUV_REQUIRE_SAT();
    ASSERT_TRUE(fx.crea(&e)) << e.toStdString();
    ASSERT_TRUE(fx.inserta("VARSIS", {"CONTRIBUYENTE", "RFC", "DIRECCION", "USUARIOPAC", "PASSWORDPAC"},
                           {" " + test::EmpresaReal::kNombreEmisor, test::EmpresaReal::kRfcEmisor + " ", "CALLE VIEJA 1",
                            "cuenta", "pac&Clave"}));
    ASSERT_TRUE(fx.inserta("USUARIOS", {"LOGIN", "PASSWORD", "NOMBRE", "PDOCUMENTOS", "ACTIVADO"}, {"ADMIN", "viejo1", "Administrador", 1, 1}));
    // The key password as the older edition kept it, in Base64.
    ASSERT_TRUE(fx.inserta("CLAFIEL", {"SERIE", "CLAVE", "RUTA"}, {"A", "MTIzNDU2Nzhh", "/docs/a/"}));
    ASSERT_TRUE(fx.inserta("SUCURSALES", {"SUCURSAL", "DESCRIPCION", "DIRECCION", "PAIS", "SERIEFACTURA"},
                           {"1", "MATRIZ", "CALLE VIEJA 1", "ESTADOS UNIDOS MEXICANOS DE AMERICA DEL NORTE", "A"}));
    for (int folio : {3, 41, 7})
        ASSERT_TRUE(fx.inserta("FACTURAS", {"SERIE", "FOLIO"}, {"A", folio}));
    ASSERT_TRUE(fx.inserta("ARTICULOS", {"ID", "ARTICULO", "DESCRIPCION", "PRECIO"}, {57, "V-1", "VIEJO", "10.5"}));
    ASSERT_TRUE(fx.inserta("BITACORAF", {"CLAVE", "IMPORTE", "NOTAS"}, {"X1", "1.25", "nota"}));

    // Only the base, 3.3 and foreign-trade schema steps run on the target.
    QStringList corridos;
    for (const char* paso : {"INE", "CFDI40", "tablasBase"})
        fx.cadena.registerStep(QLatin1String(paso), [&corridos, paso](shell::SchemaContext&) { corridos << QLatin1String(paso); });
    ui::ScopedRecordingMessages mensajes;
    frmMigracion33 w(nullptr, &fx.cadena);
    EXPECT_EQ(w.frameDatabaseF->title(), "Se ha encontrado una Base de Datos QUARVELOF");
    EXPECT_EQ(w.lblRFCF->text(), test::EmpresaReal::kRfcEmisor);
    // The source's empty fields (colonia, city...) show empty, not "_".
    const QList<QLabel*> etiquetas = w.frameDatabaseF->findChildren<QLabel*>();
    EXPECT_FALSE(std::any_of(etiquetas.begin(), etiquetas.end(), [](const QLabel* l) { return l->text() == "_"; }));
    ASSERT_EQ(w.DataGridSeriesF->rowCount(), 1);
    EXPECT_EQ(w.DataGridSeriesF->item(0, 2)->text(), "41");
    ASSERT_EQ(w.cmbDatabaseR->count(), 1);

    // Nothing picked yet.
    w.cmdMigrarDB33_Click();
    EXPECT_EQ(mensajes.box.texts(), QStringList{"Seleccione una Base de Datos."});
    EXPECT_EQ(mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Plain);
    EXPECT_EQ(mensajes.box.entries[0].title, "Mensaje");
    w.cmbDatabaseR->setCurrentIndex(0);
    w.cmbDatabaseR_Change();
    EXPECT_EQ(w.lblContribuyenteR->text(), test::EmpresaReal::kNombreEmisor);
    mensajes.box.clear();
    w.cmdMigrarDB33_Click();
    ASSERT_EQ(mensajes.box.entries.size(), 1) << mensajes.box.texts().join('\n').toStdString();
    EXPECT_EQ(mensajes.box.entries[0].title, "Migración finalizada");

    const QStringList estado = lineas(w.ListStatus);
    for (const char* t : {"ARTICULOS", "BITACORAF", "CLAFIEL", "SUCURSALES", "USUARIOS", "VARSIS"})
        EXPECT_TRUE(estado.contains(QString::fromLatin1(t) + " importada correctamente.")) << t << "\n"
                                                                                           << estado.join('\n').toStdString();
    EXPECT_EQ(estado.last(), "Proceso de Migración finalizado.");
    EXPECT_EQ(corridos, QStringList{"tablasBase"});

    // Users hashed; account and key passwords sealed.
    const QString usuario = fx.filas("SELECT PASSWORD FROM USUARIOS WHERE LOGIN = 'ADMIN'", 1).value(0).value(0);
    EXPECT_TRUE(crypto::isPasswordHash(usuario));
    EXPECT_TRUE(shell::ValidaPassword("viejo1", usuario));
    const QString pac = fx.filas("SELECT PASSWORDPAC FROM VARSIS", 1).value(0).value(0);
    EXPECT_EQ(company::ProteccionCuenta::deInstalacion()->recuperar(pac), std::optional<QString>("pac&Clave"));
    const QString clave = fx.filas("SELECT CLAVE FROM CLAFIEL", 1).value(0).value(0);
    EXPECT_TRUE(signing::ProteccionClave::esProtegida(clave));
    EXPECT_EQ(signing::ProteccionClave::deInstalacion()->recuperar(clave), std::optional<QString>("12345678a"));

    // A narrower column widened; a missing table created and filled.
    EXPECT_EQ(fx.filas("SELECT PAIS FROM SUCURSALES", 1),
              (QList<QStringList>{{"ESTADOS UNIDOS MEXICANOS DE AMERICA DEL NORTE"}}));
    EXPECT_EQ(fx.filas("SELECT CLAVE, NOTAS FROM BITACORAF", 2), (QList<QStringList>{{"X1", "nota"}}));
    // Article keys kept; the next article gets a new one.
    db::Db& d = *shell::sistema().ConexionBD;
    ASSERT_TRUE(d.exec("INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION) VALUES ('N-1', 'NUEVO')")) << d.lastError().toStdString();
    EXPECT_EQ(fx.filas("SELECT ID, ARTICULO FROM ARTICULOS ORDER BY ID", 2), (QList<QStringList>{{"57", "V-1"}, {"58", "N-1"}}));
}

TEST(MigracionEdicion, RefusalsAndAFailingTableKeepTheTarget)
{
    QString e;
    Fixture fx;
    NUV_REQUIRE_SAT();
    ASSERT_TRUE(fx.crea(&e)) << e.toStdString();
    // Same name, RFC differing in case only.
    ASSERT_TRUE(fx.inserta("VARSIS", {"CONTRIBUYENTE", "RFC"},
                           {test::EmpresaReal::kNombreEmisor, test::EmpresaReal::kRfcEmisor.toLower()}));
    // Two branches with one number: the target's key refuses the second.
    for (const char* d : {"NORTE", "SUR"})
        ASSERT_TRUE(fx.inserta("SUCURSALES", {"SUCURSAL", "DIRECCION"}, {"9", d}));
    const QList<QStringList> antes = fx.filas("SELECT SUCURSAL, DIRECCION FROM SUCURSALES", 2);

    ui::ScopedRecordingMessages mensajes;
    frmMigracion33 w(nullptr, &fx.cadena);
    w.cmbDatabaseR->setCurrentIndex(0);
    w.cmbDatabaseR_Change();
    w.cmdMigrarDB33_Click();
    EXPECT_EQ(mensajes.box.texts(),
              QStringList{"Los contribuyentes son diferentes.\r\nSeleccione la BD del Sistema del mismo Contribuyente."});

    // The same taxpayer, a target holding a generated invoice: the run asks
    // first; No changes nothing.
    ASSERT_TRUE(fx.f->exec("UPDATE VARSIS SET RFC = ?", {test::EmpresaReal::kRfcEmisor}));
    const test::EmpresaReal::Guardado g = fx.emp.captura(test::EmpresaReal::capturaFactura(), &e);
    ASSERT_GT(g.folio, 0) << e.toStdString();
    ASSERT_TRUE(fx.emp.genera(g).ok);
    QList<SerieActual> series;
    w.migracion().BuscarBaseDatosOrigen(&series);
    w.cmbDatabaseR_Change();
    mensajes.box.clear();
    mensajes.box.answers = {false};
    w.cmdMigrarDB33_Click();
    EXPECT_EQ(mensajes.box.texts(), QStringList{"La Base de Datos Seleccionada ya contiene Información. Los datos se "
                                                "sobreescribirán.\r\n¿Desea continuar con el proceso de Migración?"});
    EXPECT_EQ(mensajes.box.entries.last().title, "NUVCFDI");
    EXPECT_EQ(mensajes.box.entries.last().icon, ui::RecordingMessageBox::Icon::None);
    EXPECT_FALSE(lineas(w.ListStatus).join('\n').contains("Importando"));

    // Yes: the run goes on past the failing table.
    mensajes.box.answers = {true};
    w.cmdMigrarDB33_Click();
    EXPECT_TRUE(lineas(w.ListStatus).contains("Error al importar Tabla SUCURSALES."));
    EXPECT_TRUE(lineas(w.ListStatus).contains("VARSIS importada correctamente."));
    EXPECT_EQ(fx.filas("SELECT SUCURSAL, DIRECCION FROM SUCURSALES", 2), antes);

    // A source whose VARSIS lacks the issuer's columns: the line carries the
    // engine's own number (SQLite's; PostgreSQL's SQLSTATE is no number).
    ASSERT_TRUE(fx.f->exec("DROP TABLE VARSIS") && fx.f->execDdl("CREATE TABLE VARSIS (EMPRESA varchar(150) NULL)"));
    EXPECT_FALSE(w.migracion().BuscarBaseDatosOrigen(&series));
    const QString numero = fx.f->engine() == db::Engine::SQLite ? QStringLiteral("1") : QStringLiteral("-1");
    EXPECT_EQ(lineas(w.ListStatus).last(),
              numero + " - Error al leer la tabla " + kBaseEdicionAnterior + "..VARSIS.");
}

// A server out of reach as the window opens: the frame keeps its design
// caption, the status list tells, and "Migrar" is refused with that caption
// instead of running without a source.
TEST(MigracionEdicion, ServerOutOfReachRefusesTheRunWithTheCaption)
{
    shell::Sistema& s = shell::sistema();
    s.ConexionBD.reset();
    const db::ConnectionSettings antes = s.Conexion;
    s.Conexion = {};
    s.Conexion.engine = db::Engine::PostgreSQL;
    s.Conexion.port = 1; // nothing listens there
    s.Conexion.user = QStringLiteral("nadie");
    s.Conexion.connectTimeoutSeconds = 2;
    ui::ScopedRecordingMessages mensajes;
    shell::SchemaChain cadena;
    {
        frmMigracion33 w(nullptr, &cadena);
        EXPECT_EQ(w.frameDatabaseF->title(), "Información de la Base de Datos");
        ASSERT_GE(w.ListStatus->count(), 1);
        EXPECT_TRUE(w.ListStatus->item(0)->text().endsWith(" - Error al Buscar Base de Datos.")) << lineas(w.ListStatus).join('\n').toStdString();
        w.cmdMigrarDB33_Click();
        ASSERT_EQ(mensajes.box.entries.size(), 1) << mensajes.box.texts().join('\n').toStdString();
        EXPECT_EQ(mensajes.box.entries[0].text, "Información de la Base de Datos");
        EXPECT_EQ(mensajes.box.entries[0].title, "Mensaje");
        EXPECT_EQ(mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Warning);
        EXPECT_FALSE(lineas(w.ListStatus).join('\n').contains("Importando"));
    }
    s.Conexion = antes;
}
