#include "support/TestDb.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/Subventana.h"
#include "shell/core/Passwords.h"
#include "shell/core/Sistema.h"
#include "shell/main/EsquemaEmpresa.h"
#include "shell/main/FrmAbout.h"
#include "shell/main/FrmUsuarios.h"
#include "shell/main/MIDNuv.h"
#include "shell/main/Permisos.h"
#include "shell/main/RestaurarBase.h"
#include "shell/main/Usuarios.h"
#include "shell/main/UsuariosLayout.h"

#include <QRegularExpression>
#include <QCoreApplication>
#include <QFile>
#include <utility>
#include <QMdiSubWindow>
#include <QTemporaryDir>

using namespace nuv;
using namespace nuv::shell;

namespace {

// A company database with USUARIOS in the current layout and its administrator.
bool prepare(db::Db& db)
{
    if (!(db.createDatabase("EMP") && db.use("EMP")))
        return false;
    SchemaContext ctx(db);
    ctx.adminPassword = QStringLiteral("inicial");
    RecrearTablaUsuarios(ctx);
    return db.tableExists("USUARIOS");
}

// Puts a second connection to the test databases into the program-wide state.
struct SistemaDePrueba {
    explicit SistemaDePrueba(test::TestDatabase& t, const QString& usuario = QStringLiteral("ADMIN"))
    {
        Sistema& s = sistema();
        s.ConexionBD = t.openAnother();
        s.ConexionBD->use("EMP");
        s.UsuarioActual = usuario;
        s.BaseDatosEmpresa = "EMP";
        s.EmpresaSeleccionada = "MI EMPRESA";
    }
    ~SistemaDePrueba()
    {
        Sistema& s = sistema();
        s.ConexionBD.reset();
        s.UsuarioActual.clear();
        s.BaseDatosEmpresa.clear();
        s.PermisosUsuario.fill(0);
    }
};

} // namespace

TEST(Usuarios, AddEditDeactivateAndDeleteWithHashedPasswords)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(prepare(db));
    Usuarios u(db);

    DatosUsuario ana;
    ana.login = "ana";
    ana.password = "secreto";
    ana.nombre = "Ana O'Hara";
    ana.activado = true;
    ana.permisos = {{"p_reportes", true}, {"p_importar_documentos", true}};
    EXPECT_EQ(u.guardar(AccionUsuario::Agregar, ana, "ADMIN"), "");
    {
        db::Query q = db.query("SELECT * FROM USUARIOS WHERE login = ?", {"ana"});
        ASSERT_TRUE(q.next());
        const QString stored = q.text("password");
        EXPECT_FALSE(stored.contains("secreto", Qt::CaseInsensitive));
        EXPECT_TRUE(ValidaPassword("SECRETO", stored)); // the login box types capitals
        EXPECT_EQ(q.text("nombre"), "Ana O'Hara");
        EXPECT_EQ(q.integer("sucursal"), 0);
        EXPECT_EQ(q.integer("p_importar_documentos"), 0); // never granted by the window
        EXPECT_EQ(q.integer("p_reportes"), 1);
        EXPECT_EQ(q.integer("Activado"), 1);
    }
    // Refusals before writing: duplicate (any letter case) and long logins.
    DatosUsuario dup = ana;
    dup.login = "ANA";
    EXPECT_EQ(u.guardar(AccionUsuario::Agregar, dup, "ADMIN"), Usuarios::mensajeLoginExiste());
    dup.login = QString(21, 'x');
    EXPECT_EQ(u.guardar(AccionUsuario::Agregar, dup, "ADMIN"), Usuarios::mensajeLoginLargo());
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM USUARIOS").toInt(), 2);
    // No field is required: a blank login is stored as typed.
    dup.login = "  ";
    EXPECT_EQ(u.guardar(AccionUsuario::Agregar, dup, "ADMIN"), "");
    EXPECT_TRUE(u.cargar("  ").has_value());
    EXPECT_EQ(u.guardar(AccionUsuario::Eliminar, dup, "ADMIN"), "");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM USUARIOS").toInt(), 2);

    // Modify with an empty password keeps the hash; deactivate and revoke.
    const QString hashBefore = db.scalar("SELECT password FROM USUARIOS WHERE login = 'ana'").toString();
    auto loaded = u.cargar("ana");
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(loaded->password.isEmpty()); // never read back
    loaded->activado = false;
    loaded->permisos["p_reportes"] = false;
    EXPECT_EQ(u.guardar(AccionUsuario::Modificar, *loaded, "ADMIN"), "");
    EXPECT_EQ(db.scalar("SELECT password FROM USUARIOS WHERE login = 'ana'").toString(), hashBefore);
    EXPECT_EQ(db.scalar("SELECT Activado FROM USUARIOS WHERE login = 'ana'").toInt(), 0);
    EXPECT_EQ(db.scalar("SELECT p_reportes FROM USUARIOS WHERE login = 'ana'").toInt(), 0);
    loaded->password = "nueva";
    EXPECT_EQ(u.guardar(AccionUsuario::Modificar, *loaded, "ADMIN"), "");
    const QString hashAfter = db.scalar("SELECT password FROM USUARIOS WHERE login = 'ana'").toString();
    EXPECT_TRUE(ValidaPassword("NUEVA", hashAfter));
    EXPECT_FALSE(ValidaPassword("SECRETO", hashAfter));

    // Browse: containment on name or login, letter case ignored.
    EXPECT_EQ(u.buscar("", "").size(), 2);
    EXPECT_EQ(u.buscar("Nombre", "O'HA").size(), 1);
    EXPECT_EQ(u.buscar("Login", "AN").size(), 1);
    EXPECT_EQ(u.buscar("Login", "ZZ").size(), 0);
    EXPECT_EQ(u.buscar("otra cosa", "ZZ").size(), 2); // neither column: everyone
    // Typed % and _ are text, not wildcards.
    EXPECT_EQ(u.buscar("Nombre", "%").size(), 0);
    EXPECT_EQ(u.buscar("Login", "a_a").size(), 0);
    EXPECT_EQ(u.buscar("Login", "!").size(), 0);
    bool ok = false;
    EXPECT_EQ(u.buscar("Nombre", QStringLiteral("an") + QChar(0), &ok).size(), 0);
    EXPECT_TRUE(ok);
    DatosUsuario raro;
    raro.login = "r_1%";
    raro.password = "x";
    ASSERT_EQ(u.guardar(AccionUsuario::Agregar, raro, "ADMIN"), "");
    EXPECT_EQ(u.buscar("Login", "_1%").size(), 1);
    EXPECT_EQ(u.guardar(AccionUsuario::Eliminar, raro, "ADMIN"), "");

    // Delete: never the signed-in user's own row.
    DatosUsuario admin;
    admin.login = "ADMIN";
    EXPECT_EQ(u.guardar(AccionUsuario::Eliminar, admin, "admin"), Usuarios::mensajeEliminarPropio());
    EXPECT_TRUE(u.cargar("ADMIN").has_value());
    EXPECT_EQ(u.guardar(AccionUsuario::Eliminar, *loaded, "ADMIN"), "");
    EXPECT_FALSE(u.cargar("ana").has_value());
}

TEST(Usuarios, ProgramFlagsComeFromTheUserRow)
{
    NUV_TEST_DATABASE(t);
    // LUIS comes from the earlier layout: the upgrade leaves his new flags NULL.
    db::Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMP") && db.use("EMP"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE [dbo].[USUARIOS]([LOGIN] [varchar](20) NOT NULL, [PASSWORD] [varchar](20) NULL, "
                           "[NOMBRE] [varchar](200) NULL, [PTODOS] [int] NULL, [ACTIVADO] [int] NULL) ON [PRIMARY]"));
    ASSERT_TRUE(db.exec("INSERT INTO USUARIOS (LOGIN, PASSWORD, NOMBRE, PTODOS, ACTIVADO) VALUES ('LUIS', 'x', 'Luis', 0, 1)"));
    SchemaContext ctx(db);
    ctx.adminPassword = QStringLiteral("inicial");
    RecrearTablaUsuarios(ctx);
    ASSERT_TRUE(t->db().exec("UPDATE USUARIOS SET p_reportes = 2, p_visualizar_documentos = 1 WHERE login = 'LUIS'"));
    SistemaDePrueba s(*t, "LUIS");
    ui::ScopedRecordingMessages m;
    FuentePermisos& p = permisosSistema();
    EXPECT_TRUE(VerificaPermiso(p, "p_VISUALIZAR_documentos"));
    EXPECT_FALSE(VerificaPermiso(p, "p_reportes"));   // 2 is not 1
    EXPECT_FALSE(VerificaPermiso(p, "p_respaldo_info")); // NULL counts as 0
    EXPECT_EQ(m.box.texts(), (QStringList{"LUIS no tiene permisos para este modulo", "LUIS no tiene permisos para este modulo"}));
    // Revoking takes effect at the very next test.
    ASSERT_TRUE(t->db().exec("UPDATE USUARIOS SET p_visualizar_documentos = 0 WHERE login = 'LUIS'"));
    EXPECT_FALSE(VerificaPermiso(p, "p_visualizar_documentos"));
    // A signed-in user whose row is gone has no right at all.
    sistema().UsuarioActual = "NADIE";
    EXPECT_FALSE(VerificaPermiso(p, "p_visualizar_documentos"));
}

// A restore killed on one workstation leaves its role and schema; the next
// start of the program drops them, but not those of a restore another
// workstation is still running (its connection holds the role's lock).
TEST(Ventanas, MainWindowLoadDropsWhatKilledRestoresLeft)
{
    NUV_TEST_DATABASE(t);
    if (!t->isPostgres())
        GTEST_SKIP() << "restores of the embedded database leave nothing on a server";
    ASSERT_TRUE(prepare(t->db()));
    db::Db& d = t->db();
    const QString muerta = QStringLiteral("nuv_restaura_0123456789abcdef");
    const QString viva = QStringLiteral("nuv_restaura_1123456789abcdef");
    for (const QString& rol : {muerta, viva})
        ASSERT_TRUE(d.exec("CREATE ROLE " + rol + " NOLOGIN") && d.exec("CREATE SCHEMA " + rol + " AUTHORIZATION " + rol) &&
                    d.exec("CREATE TABLE " + rol + ".t (a integer)") && d.exec("ALTER TABLE " + rol + ".t OWNER TO " + rol))
            << d.lastError().toStdString();
    // An earlier version killed while it loaded: the company set aside, an
    // unchecked load of its restore role in its place.
    ASSERT_TRUE(d.exec("CREATE SCHEMA nuv_prueba_apartada") && d.exec("CREATE TABLE nuv_prueba_apartada.t (vieja integer)") &&
                d.exec("ALTER TABLE nuv_prueba_apartada.t OWNER TO " + muerta) &&
                d.exec("CREATE SCHEMA nuv_prueba_apartada_nuv_anterior") &&
                d.exec("CREATE TABLE nuv_prueba_apartada_nuv_anterior.t (buena integer)"))
        << d.lastError().toStdString();
    std::unique_ptr<db::Db> otra = t->openAnother();
    ASSERT_TRUE(otra->scalar("SELECT pg_advisory_lock(?)", {qint64(0x1123456789abcdefLL)}).isValid());
    {
        SistemaDePrueba s(*t);
        ui::ScopedRecordingMessages m;
        SchemaChain chain;
        registerShellSchemaSteps(chain);
        MIDNuv w;
        w.setChain(&chain);
        w.setPasswordAdministrador("inicial");
        w.cargar();
    }
    auto existe = [&](const QString& nombre) {
        return d.scalar("SELECT 1 FROM pg_roles WHERE rolname = ? UNION ALL SELECT 1 FROM pg_namespace WHERE nspname = ?",
                        {nombre, nombre})
            .isValid();
    };
    EXPECT_FALSE(existe(muerta));
    EXPECT_TRUE(existe(viva));
    // Not while a restore runs: that one may be setting the company aside.
    EXPECT_TRUE(existe("nuv_prueba_apartada_nuv_anterior"));
    otra.reset();
    // A restore just begun in another database of the server (its role owns
    // nothing yet) holds back neither this one's clean-up nor is dropped by it.
    NUV_TEST_DATABASE(t2);
    const QString ajena = QStringLiteral("nuv_restaura_2123456789abcdef");
    ASSERT_TRUE(t2->db().scalar("SELECT pg_advisory_lock(?)", {qint64(0x2123456789abcdefLL)}).isValid());
    ASSERT_TRUE(t2->db().exec("CREATE ROLE " + ajena + " NOLOGIN")) << t2->db().lastError().toStdString();
    shell::LimpiaRestauracionesAbandonadas(d);
    EXPECT_TRUE(existe(ajena));
    t2->db().exec("DROP ROLE " + ajena);
    EXPECT_FALSE(existe(viva));
    EXPECT_FALSE(existe("nuv_prueba_apartada_nuv_anterior"));
    EXPECT_TRUE(d.scalar("SELECT 1 FROM information_schema.columns WHERE table_schema = 'nuv_prueba_apartada' AND "
                         "column_name = 'buena'")
                    .isValid());
    d.exec("DROP SCHEMA nuv_prueba_apartada CASCADE");
}

TEST(Ventanas, MainWindowLoadsAndOpensTheUserBrowserOffscreen)
{
    NUV_TEST_DATABASE(t);
    ASSERT_TRUE(prepare(t->db()));
    SistemaDePrueba s(*t);
    ui::ScopedRecordingMessages m;
    m.box.answers = {false}; // "No" to the exit question

    SchemaChain chain;
    registerShellSchemaSteps(chain);
    MIDNuv w;
    // The load runs before the window is first shown; the company reaches the
    // status bar after the tables are made, before the reminders at its end.
    QString estadoEnTablas = "-", estadoEnRecordatorio;
    bool visibleEnCarga = true;
    chain.registerStep(QStringLiteral("vehiculoUsado"), [&](SchemaContext&) { estadoEnTablas = w.textoEstado(); });
    chain.registerStep(QStringLiteral("plantillaCatalogos40"), [&](SchemaContext&) {
        estadoEnRecordatorio = w.textoEstado();
        visibleEnCarga = w.isVisible();
    });
    w.setChain(&chain);
    w.setPasswordAdministrador("inicial");
    w.show();
    EXPECT_TRUE(w.cargado());
    EXPECT_FALSE(visibleEnCarga);
    EXPECT_EQ(estadoEnTablas, "");
    EXPECT_EQ(estadoEnRecordatorio, "Contribuyente: MI EMPRESA");
    EXPECT_TRUE(w.windowIcon().availableSizes().contains(QSize(16, 16)));
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("NUVCFDIR - FACTURACIÓN SOPORTA MULTICONTRIBUYENTES"));
    EXPECT_EQ(w.textoEstado(), "Contribuyente: MI EMPRESA");
    EXPECT_TRUE(sistema().db()->tableExists("CAT_PAISES"));
    // The bare company has no invoices to copy customers and articles from.
    EXPECT_EQ(m.box.texts(), QStringList{"Ha ocurrio un Error al procesar el Create Table"});
    m.box.clear();

    // The background is stretched over the work area at every size.
    w.show();
    for (const QSize size : {QSize(900, 700), QSize(320, 1000)}) {
        w.area()->resize(size);
        EXPECT_EQ(w.area()->background().texture().size(), size);
    }

    // The exit question and the hint below come without an icon.
    w.posiciones(14);
    EXPECT_EQ(m.box.entries.last().kind, ui::RecordingMessageBox::Kind::Question);
    EXPECT_EQ(m.box.entries.last().icon, ui::RecordingMessageBox::Icon::None);
    EXPECT_EQ(m.box.entries.last().text, "En estos momentos se cerrará la aplicación");

    // The capture button's own face only points at its menu, in a box without an icon.
    w.posiciones(5);
    EXPECT_EQ(m.box.entries.last().kind, ui::RecordingMessageBox::Kind::Plain);
    EXPECT_EQ(m.box.entries.last().text, Comandos::avisoFormulario());
    EXPECT_EQ(m.box.entries.last().title, "NUVCFDIR");

    w.posiciones(11);
    ASSERT_EQ(w.area()->subWindowList().size(), 1);
    auto* brw = qobject_cast<BrwUsuarios*>(ventanas().instancia("brwusuarios"));
    ASSERT_NE(brw, nullptr);
    brw->activar();
    EXPECT_EQ(brw->DGRIDCLIENTE->rowCount(), 1);
    EXPECT_EQ(brw->DGRIDCLIENTE->item(0, 0)->text(), "ADMIN");
    w.posiciones(11); // already open: brought forward, not opened twice
    EXPECT_EQ(w.area()->subWindowList().size(), 1);

    // Add a user through the windows.
    brw->Command1->click();
    FrmUsuarios* frm = brw->ventanaUsuarios();
    ASSERT_NE(frm, nullptr);
    EXPECT_EQ(frm->windowTitle(), "Agregando Usuario");
    // The window's boxes stand for 35 permission columns of the layout, each by its name.
    EXPECT_EQ(frm->checks.size(), 35);
    for (const QString& columna : frm->checks.keys())
        EXPECT_TRUE(columnasPermisos().contains(columna)) << columna.toStdString();
    // A child of the main window, 100 twips below the top of its work area.
    QMdiSubWindow* marco = nullptr;
    for (QMdiSubWindow* sub : w.area()->subWindowList())
        marco = ui::ventanaDe(sub) == frm ? sub : marco;
    ASSERT_NE(marco, nullptr);
    EXPECT_EQ(marco->y(), 7);
    frm->TxtLogin->setText("PEPE");
    frm->TxtContra->setText("clave");
    frm->TxtNombre->setText("Pepe");
    frm->chkPactivado->setChecked(true);
    frm->checks.value("p_visualizar_clientes")->setChecked(true);
    frm->cmdAceptar->click();
    EXPECT_EQ(m.box.entries.last().text, " Se han realizado los cambios en la base de datos");
    EXPECT_EQ(m.box.entries.last().title, "NUVCFDI");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(brw->DGRIDCLIENTE->rowCount(), 2);
    EXPECT_EQ(sistema().db()->scalar("SELECT p_visualizar_clientes FROM USUARIOS WHERE login = 'PEPE'").toInt(), 1);

    // A refused save is not reported as done, and the window closes as after one.
    brw->Command1->click();
    frm = brw->ventanaUsuarios();
    ASSERT_NE(frm, nullptr);
    frm->TxtLogin->setText(QString(21, 'X'));
    frm->cmdAceptar->click();
    EXPECT_EQ(m.box.entries.last().kind, ui::RecordingMessageBox::Kind::Error);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(brw->ventanaUsuarios(), nullptr);
    EXPECT_EQ(brw->DGRIDCLIENTE->rowCount(), 2);

    // Modify shows the stored flags, never the password.
    brw->DGRIDCLIENTE->setCurrentCell(1, 0);
    const QString login = brw->DGRIDCLIENTE->item(1, 0)->text();
    brw->Command2->click();
    frm = brw->ventanaUsuarios();
    ASSERT_NE(frm, nullptr);
    EXPECT_EQ(frm->windowTitle(), "Modificando Usuario");
    EXPECT_EQ(frm->TxtLogin->text(), login);
    EXPECT_FALSE(frm->TxtLogin->isEnabled());
    EXPECT_TRUE(frm->TxtContra->text().isEmpty());
    frm->cmdSalir->click();

    // Delete removes the login in the box, which stays open to typing; the
    // signed-in user's own row is refused. The login is matched as the
    // sign-in matches it: letters in any case, trailing blanks ignored.
    for (const QString tecleado : {QStringLiteral("ADMIN"), QStringLiteral("admin "), QStringLiteral("pepe ")}) {
        SCOPED_TRACE(tecleado.toStdString());
        const bool propio = tecleado.startsWith(QLatin1String("admin"), Qt::CaseInsensitive);
        brw->DGRIDCLIENTE->setCurrentCell(0, 0);
        brw->Command3->click();
        frm = brw->ventanaUsuarios();
        ASSERT_NE(frm, nullptr);
        EXPECT_EQ(frm->windowTitle(), "Eliminando Usuario");
        EXPECT_TRUE(frm->TxtLogin->isEnabled());
        frm->TxtLogin->setText(tecleado);
        frm->cmdAceptar->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(m.box.entries.last().text,
                  propio ? Usuarios::mensajeEliminarPropio() : " Se han realizado los cambios en la base de datos");
        EXPECT_EQ(sistema().db()->scalar("SELECT COUNT(*) FROM USUARIOS WHERE login IN ('ADMIN', 'PEPE')").toInt(),
                  propio ? 2 : 1);
    }

    // The about window shows the version.
    w.posiciones(15);
    auto* about = qobject_cast<FrmAbout*>(ventanas().instancia("frmAbout"));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->lblversion->text(), QString::fromUtf8("Versión 4.0.33"));
    // The program's own date layout, not the desktop's.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$"))
                    .match(about->lblFechaVersion->text())
                    .hasMatch())
        << about->lblFechaVersion->text().toStdString();
    // Opened in the main window at a size that shows its controls.
    EXPECT_GE(about->width(), about->sizeHint().width());
    EXPECT_GE(about->height(), about->sizeHint().height());
    EXPECT_EQ(about->windowTitle(), "Acerca de NUVCFDIR");
    // The migration's button is never offered.
    EXPECT_TRUE(about->CmdImportarCatalgoso->isHidden());
    EXPECT_TRUE(about->cmdReinicia->isVisible());
    about->cmdSysInfo->click();
    EXPECT_EQ(m.box.entries.last().text, kMsgSinInfoSistema);
    EXPECT_EQ(m.box.entries.last().kind, ui::RecordingMessageBox::Kind::Plain);
    w.area()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(Restauracion, BackupRoundTripsAndBadFilesChangeNothing)
{
    NUV_TEST_DATABASE(t);
    std::unique_ptr<db::Db> c = t->openAnother();
    ASSERT_TRUE(c->createDatabase("QUARVELOR") && c->use("QUARVELOR"));
    ASSERT_TRUE(c->execDdl("CREATE TABLE EMPRESAS (NOMBRE varchar(100) NULL)"));
    ASSERT_TRUE(c->exec("INSERT INTO EMPRESAS (NOMBRE) VALUES ('ORIGINAL')"));
    ASSERT_TRUE(c->createDatabase("EMP2") && c->use("EMP2"));
    ASSERT_TRUE(c->execDdl("CREATE TABLE EMPRESAS (NOMBRE varchar(100) NULL)"));
    ASSERT_TRUE(c->exec("INSERT INTO EMPRESAS (NOMBRE) VALUES ('OTRA')"));
    ASSERT_TRUE(c->use("QUARVELOR"));

    QTemporaryDir dir;
    const QString backup = dir.filePath("respaldo.bak");
    QString detalle;
    ASSERT_TRUE(RespaldarBase(*c, "QUARVELOR", backup, &detalle)) << detalle.toStdString();
    const QString otra = dir.filePath("otra.bak");
    ASSERT_TRUE(RespaldarBase(*c, "EMP2", otra, &detalle)) << detalle.toStdString();
    EXPECT_FALSE(RespaldarBase(*c, "NOEXISTE", dir.filePath("x.bak")));
    ASSERT_TRUE(c->exec("INSERT INTO EMPRESAS (NOMBRE) VALUES ('DESPUES')"));

    // Files that are no backup of this database change nothing.
    const QString junk = dir.filePath("basura.bak");
    const QString cortado = dir.filePath("cortado.bak");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database");
        QFile b(backup);
        ASSERT_TRUE(b.open(QIODevice::ReadOnly));
        QFile g(cortado);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write(b.read(b.size() * 2 / 3));
    }
    using E = ResultadoRestauracion::Estado;
    EXPECT_EQ(RestaurarBaseCentral(c, junk, "QUARVELOR", "QUARVELOR").estado, E::Invalido);
    EXPECT_EQ(RestaurarBaseCentral(c, dir.filePath("falta.bak"), "QUARVELOR", "QUARVELOR").estado, E::Invalido);
    EXPECT_NE(RestaurarBaseCentral(c, cortado, "QUARVELOR", "QUARVELOR").estado, E::Hecho);
    if (t->isPostgres()) // the dump names its schema: another company's is refused
        EXPECT_EQ(RestaurarBaseCentral(c, otra, "QUARVELOR", "QUARVELOR").estado, E::Invalido);
    {
        // Through the about window: a refused file ends the program like any failed restore.
        ui::ScopedRecordingMessages m; // unanswered: each question takes its default, Yes
        Sistema& s = sistema();
        std::swap(s.ConexionBD, c);
        const QString central = std::exchange(s.BaseDatosCentral, QStringLiteral("QUARVELOR"));
        FrmAbout about;
        about.elegirArchivo = [&] { return junk; };
        bool terminado = false;
        about.terminar = [&] { terminado = true; };
        about.CmdRestaurar->click();
        std::swap(s.ConexionBD, c);
        s.BaseDatosCentral = central;
        EXPECT_TRUE(terminado);
        ASSERT_FALSE(m.box.entries.isEmpty());
        EXPECT_TRUE(m.box.entries.last().text.startsWith(
            QString::fromUtf8("Ocurrio un error  al restaurar la base de datos!!, intentelo nuevamente\nLa información no ha sido modificada")));
        EXPECT_EQ(m.box.entries.last().title, "Acerca de...");
        EXPECT_EQ(m.box.entries.last().kind, ui::RecordingMessageBox::Kind::Info);
        // Both questions come without an icon, titled "Acerca de.." as the hint between them.
        ASSERT_GE(m.box.entries.size(), 3);
        for (int i : {0, 2}) {
            EXPECT_EQ(m.box.entries[i].kind, ui::RecordingMessageBox::Kind::Question);
            EXPECT_EQ(m.box.entries[i].icon, ui::RecordingMessageBox::Icon::None);
        }
        EXPECT_EQ(m.box.entries[1].kind, ui::RecordingMessageBox::Kind::Info);
        for (int i : {0, 1, 2})
            EXPECT_EQ(m.box.entries[i].title, "Acerca de..");
    }
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->use("QUARVELOR"));
    EXPECT_EQ(c->scalar("SELECT COUNT(*) FROM EMPRESAS").toInt(), 2);
    EXPECT_EQ(RestaurarBaseCentral(c, backup, "NOEXISTE", "QUARVELOR").estado, E::SinBase);

    const auto r = RestaurarBaseCentral(c, backup, "QUARVELOR", "QUARVELOR");
    ASSERT_EQ(r.estado, E::Hecho) << r.detalle.toStdString();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->currentDatabase(), "QUARVELOR");
    EXPECT_EQ(c->scalar("SELECT COUNT(*) FROM EMPRESAS").toInt(), 1);
    EXPECT_EQ(c->scalar("SELECT NOMBRE FROM EMPRESAS").toString(), "ORIGINAL");
    // The other company is untouched.
    ASSERT_TRUE(c->use("EMP2"));
    EXPECT_EQ(c->scalar("SELECT NOMBRE FROM EMPRESAS").toString(), "OTRA");
}
