// The road from the start window to the loaded main window, as the program
// takes it on a first start.

#include "support/TestDb.h"

#include "platform/settings/Settings.h"
#include "platform/ui/EtiquetaPulsable.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Traduccion.h"
#include "shell/core/Arranque.h"
#include "shell/core/CentralDb.h"
#include "shell/core/Conexion.h"
#include "shell/core/frmSplash.h"
#include "shell/main/Comandos.h"
#include "shell/main/MIDNuv.h"
#include "shell/main/Permisos.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QScreen>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

using namespace nuv;
using namespace nuv::shell;

namespace {

const QString kPasswordInicial = QStringLiteral("Inicial1");

// The embedded default (a data folder of its own) or the server under test.
settings::ConnectionValues conexionPrueba(const db::ConnectionSettings& cs)
{
    settings::ConnectionValues v;
    v.engine = cs.engine;
    if (cs.engine == db::Engine::SQLite) {
        v.dataFolder = settings::defaultDataFolder();
    } else {
        v.server = cs.host + QLatin1Char('\\') + cs.physicalDatabase;
        v.port = cs.port;
        v.userName = cs.user;
        v.password = cs.password;
    }
    v.database = kBaseDatosCentral;
    return v;
}

} // namespace

TEST(Inicio, FirstStartLogsInAndLoadsTheMainWindowWithItsSchema)
{
    NUV_TEST_DATABASE(t);
    QTemporaryDir data, config;
    qputenv("NUV_DATA_DIR", data.path().toUtf8());
    restableceGanchos();
    Sistema& s = sistema();
    s.ConexionBD.reset();
    {
        auto store = settings::Store::open(config.path());
        ASSERT_TRUE(store->setValue(settings::name::AdminPassword, kPasswordInicial));
    }
    // The registration window records the taxpayer and connects, as the real one does.
    const settings::ConnectionValues conexion = conexionPrueba(t->settings());
    int registros = 0;
    ganchos().Registro = [&](DatosRegistro& d) {
        ++registros;
        d.conexion = conexion;
        d.contribuyente = QStringLiteral("Uno S.A.");
        d.rfc = QStringLiteral("UNO010101AA1");
        s.ContribuyenteRegistro = d.contribuyente;
        s.RFCRegistro = d.rfc;
        const db::ConnectionSettings cs = settings::toDbSettings(conexion, s.Instalacion.DefaultInstance);
        return CrearBaseDatosCentral(s, cs) && AbreConexionSQL(s, cs, kBaseDatosCentral);
    };
    ganchos().CrearVentanaPrincipal = [] { return new MIDNuv; };

    ui::ScopedRecordingMessages m;
    {
        frmSplash splash(s, config.path());
        ASSERT_TRUE(splash.Cargar()) << m.box.texts().join('\n').toStdString();
        splash.show();
        ASSERT_EQ(splash.cmbEmpresa->count(), 1);
        QApplication::setActiveWindow(&splash);
        const QColor blanco = splash.txtUserName->palette().color(QPalette::Base);
        // A lookup that fails is told and keeps the focus, without marking the box.
        ASSERT_TRUE(s.db()->exec(QStringLiteral("ALTER TABLE USUARIOS RENAME TO USUARIOS_APARTE")));
        splash.txtUserName->setFocus(Qt::OtherFocusReason);
        splash.txtUserName->setText(QStringLiteral("ADMIN"));
        splash.cmdCancel->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(m.box.texts(), QStringList{QStringLiteral("Ha ocurrido un error, intentelo nuevamente")});
        EXPECT_TRUE(splash.txtUserName->hasFocus());
        EXPECT_EQ(splash.txtUserName->palette().color(QPalette::Base), blanco);
        ASSERT_TRUE(s.db()->exec(QStringLiteral("ALTER TABLE USUARIOS_APARTE RENAME TO USUARIOS")));
        // The same failure from Enter in the password box leaves the focus there.
        splash.txtPassword->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(splash.txtPassword->hasFocus());
        splash.txtPassword->setText(QStringLiteral("CLAVE"));
        ASSERT_TRUE(s.db()->exec(QStringLiteral("ALTER TABLE USUARIOS RENAME TO USUARIOS_APARTE")));
        m.box.clear();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(splash.txtPassword, &enter);
        EXPECT_EQ(m.box.texts(), QStringList{QStringLiteral("Ha ocurrido un error, intentelo nuevamente")});
        EXPECT_TRUE(splash.txtPassword->hasFocus());
        EXPECT_EQ(splash.txtUserName->palette().color(QPalette::Base), blanco);
        splash.txtPassword->clear();
        ASSERT_TRUE(s.db()->exec(QStringLiteral("ALTER TABLE USUARIOS_APARTE RENAME TO USUARIOS")));
        // Leaving an unknown login for the "Salir" button looks it up.
        splash.txtUserName->setFocus(Qt::OtherFocusReason);
        splash.txtUserName->setText(QStringLiteral("NADIE"));
        m.box.clear();
        splash.cmdCancel->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(m.box.texts(), QStringList{kMsgUsuarioInexistente});
        EXPECT_TRUE(splash.txtUserName->hasFocus());
        EXPECT_EQ(splash.txtUserName->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0x80));
        // "Iniciar" and "Salir" are labels: Tab passes them by, so Space
        // cannot press them, and pressing "Salir" leaves the focus in the
        // box without a lookup.
        for (QWidget* etiqueta : {static_cast<QWidget*>(splash.lblAceptar), static_cast<QWidget*>(splash.lblCancelar)}) {
            EXPECT_TRUE(qobject_cast<QLabel*>(etiqueta));
            EXPECT_EQ(etiqueta->focusPolicy(), Qt::NoFocus);
        }
        QList<QWidget*> recorrido;
        for (QWidget* w = splash.cmbEmpresa->nextInFocusChain(); w != splash.cmbEmpresa; w = w->nextInFocusChain())
            if (w->focusPolicy() & Qt::TabFocus)
                recorrido << w;
        EXPECT_FALSE(recorrido.contains(splash.lblAceptar));
        EXPECT_FALSE(recorrido.contains(splash.lblCancelar));
        m.box.clear();
        QTest::mousePress(splash.lblCancelar, Qt::LeftButton);
        EXPECT_TRUE(m.box.texts().isEmpty());
        EXPECT_TRUE(splash.txtUserName->hasFocus());
        // Let go away from the label: no click, the window stays.
        QTest::mouseRelease(splash.lblCancelar, Qt::LeftButton, {}, QPoint(-5, -5));
        EXPECT_TRUE(splash.isVisible());
        const QString ventanas = QCoreApplication::applicationDirPath() + QStringLiteral("/../../test-output/ventanas");
        QDir().mkpath(ventanas);
        QCoreApplication::processEvents();
        splash.grab().save(ventanas + QStringLiteral("/frmSplash.png"));
        m.box.clear();
        splash.txtUserName->setText(QStringLiteral("ADMIN"));
        splash.txtPassword->setText(kPasswordInicial.toUpper());
        // The initial password is replaced at the first login.
        m.box.passwords = QStringList{QStringLiteral("Propia1"), QStringLiteral("Propia1")};
        QTest::mouseClick(splash.lblAceptar, Qt::LeftButton);
        EXPECT_TRUE(splash.sesionIniciada()) << m.box.texts().join('\n').toStdString();
    }
    EXPECT_EQ(registros, 1);

    auto* w = qobject_cast<MIDNuv*>(s.VentanaPrincipal);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    // The load follows once the window is on screen.
    for (int i = 0; i < 200 && !w->cargado(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(w->cargado());
    // Wide enough for the whole toolbar: its last button, "Acerca de...", is in sight.
    auto* barra = w->findChild<QToolBar*>(QStringLiteral("Toolbar1"));
    ASSERT_TRUE(barra);
    QAction* acerca = w->findChild<QAction*>(QStringLiteral("boton15"));
    ASSERT_TRUE(acerca);
    ASSERT_TRUE(barra->widgetForAction(acerca));
    // On a screen narrower than the toolbar the window takes the whole width.
    const int pantalla = w->screen()->availableGeometry().width();
    EXPECT_GE(w->width(), std::min(barra->sizeHint().width(), pantalla));
    if (barra->sizeHint().width() + 24 <= pantalla)
        EXPECT_TRUE(barra->widgetForAction(acerca)->isVisible());
    const QString carpeta = QCoreApplication::applicationDirPath() + QStringLiteral("/../../test-output/ventanas");
    QDir().mkpath(carpeta);
    w->grab().save(carpeta + QStringLiteral("/MIDNuv.png"));
    EXPECT_EQ(w->textoEstado(), QStringLiteral("Contribuyente: Uno S.A."));

    // The chain ran on the company database: the users table is in the
    // current layout and the administrator keeps his password with every right.
    db::Db& db = *s.db();
    EXPECT_TRUE(db.columnInfo(QStringLiteral("USUARIOS"), QStringLiteral("p_visualizar_documentos")).has_value());
    EXPECT_TRUE(db.tableExists(QStringLiteral("CAT_PAISES")));
    EXPECT_TRUE(VerificaPermiso(permisosSistema(), QStringLiteral("p_visualizar_usuarios")));
    EXPECT_TRUE(m.box.texts().filter(QStringLiteral("no tiene permisos")).isEmpty());

    // The company-data button: a company window it opens keeps the mode its
    // load chose; pressed while the window is open, it puts it in mode 1.
    ventanas().registrar(QStringLiteral("frmEmpresasuc"), [](QWidget*) {
        auto* empresa = new QWidget;
        empresa->setProperty("opcion", 2);
        return empresa;
    });
    w->posiciones(1);
    QPointer<QWidget> empresa = ventanas().instancia(QStringLiteral("frmEmpresasuc"));
    ASSERT_TRUE(empresa);
    EXPECT_EQ(empresa->property("opcion").toInt(), 2);
    w->posiciones(1);
    EXPECT_EQ(empresa->property("opcion").toInt(), 1);
    delete empresa.data();

    s.VentanaPrincipal = nullptr;
    delete w;
    s.ConexionBD.reset();
    restableceGanchos();
    qunsetenv("NUV_DATA_DIR");
}

TEST(Inicio, StandardButtonsSpeakSpanish)
{
    if (!ui::instalaTraduccionQt())
        GTEST_SKIP() << "Qt's Spanish translation is not installed (qt6-translations-l10n)";
    QDialogButtonBox botones(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
    EXPECT_EQ(botones.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Cancelar"));
    EXPECT_EQ(botones.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Sí"));
}
