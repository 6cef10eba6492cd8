#include "company/BaseDatosEmpresa.h"
#include "company/Emisor.h"
#include "platform/settings/Connection.h"
#include "platform/ui/MessageBox.h"
#include "registration/AltaAteb.h"
#include "registration/AltaNuevoContribuyente.h"
#include "registration/frmAltaAteb.h"
#include "shell/core/Arranque.h"
#include "shell/core/CentralDb.h"
#include "shell/core/Conexion.h"
#include "shell/core/InicioSesion.h"
#include "support/FakeHttpServer.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::registration;
using test::FakeHttpResponse;

namespace {

// Typed key by key, as a user does: each key goes through the box's own filter.
void teclea(QLineEdit* caja, const QString& texto)
{
    for (const QChar c : texto) {
        QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(caja, &k);
    }
}


const QString kNs = QStringLiteral("http://appadmin.test/");
const QString kNombre = QStringLiteral("ACME & O'BRIEN SA DE CV");
const QString kClaveAdmin = QStringLiteral("abcde");

QByteArray timbradoUsr()
{
    return "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
           "<ClienteAdd2Response xmlns=\"http://appadmin.test/\"><ClienteAdd2Result><TimbradoUsr>USR1</TimbradoUsr>"
           "</ClienteAdd2Result></ClienteAdd2Response></soap:Body></soap:Envelope>";
}

void rellena(DatosRegistro& d, const QString& rfc, const QString& nombre)
{
    d.rfc = rfc;
    d.contribuyente = nombre;
    d.calle = QStringLiteral("AV. JUAREZ");
    d.numeroExterior = QStringLiteral("12");
    d.numeroInterior = QStringLiteral("3");
    d.colonia = QStringLiteral("CENTRO");
    d.ciudad = QStringLiteral("MEXICO");
    d.delegacion = QStringLiteral("CUAUHTEMOC");
    d.estado = QStringLiteral("CDMX");
    d.pais = QStringLiteral("MEXICO");
    d.cp = QStringLiteral("06000");
    d.email = QStringLiteral("contacto@acme.com.mx");
}

class Registro : public ::testing::Test {
protected:
    void SetUp() override
    {
        NUV_TEST_DATABASE(base);
        t = std::move(base);
        ASSERT_TRUE(pac.start());
        pac.setResponse("/ws/AppAdmin.asmx", FakeHttpResponse::xml(timbradoUsr()));
        const QString datos = t->isPostgres() ? carpetaDatos.path() : t->settings().dataFolder;
        qputenv("NUV_DATA_DIR", datos.toUtf8());
        auto store = settings::Store::open(carpetaConfiguracion.path());
        ASSERT_TRUE(store->setValues({{settings::name::AdminPassword, kClaveAdmin},
                                      {ajuste::UrlAppAdmin, pac.url(QStringLiteral("/ws/AppAdmin.asmx?WSDL"))},
                                      {ajuste::NamespaceAppAdmin, kNs},
                                      {ajuste::UsuarioDistribuidorPac, QStringLiteral("distri")},
                                      {ajuste::PasswordDistribuidorPac, QStringLiteral("s3creto")},
                                      {ajuste::NombreDistribuidorPac, QStringLiteral("DISTRIBUIDORA")}}));
    }
    void TearDown() override
    {
        shell::restableceGanchos();
        qunsetenv("NUV_DATA_DIR");
    }

    ConfiguracionAppAdmin configuracion() const
    {
        ConfiguracionAppAdmin c = LeeConfiguracionAppAdmin(*settings::Store::open(carpetaConfiguracion.path()));
        c.http.connectTimeout = std::chrono::milliseconds(2000);
        c.http.totalTimeout = std::chrono::milliseconds(700);
        return c;
    }

    // The connection as the user would pick it in the window.
    settings::ConnectionValues conexionElegida(const settings::ConnectionValues& propuesta) const
    {
        if (!t->isPostgres())
            return propuesta;
        settings::ConnectionValues v;
        v.engine = db::Engine::PostgreSQL;
        v.server = t->settings().host + QLatin1Char('\\') + t->settings().physicalDatabase;
        v.port = t->settings().port;
        v.userName = t->settings().user;
        v.password = t->settings().password;
        v.database = propuesta.database;
        return v;
    }

    // The start-up with its registration window driven by AltaAteb.
    bool primeraEjecucion(shell::Sistema& s)
    {
        shell::ganchos().Registro = [&](DatosRegistro& d) {
            ++ventanasMostradas;
            d.conexion = conexionElegida(d.conexion);
            rellena(d, QStringLiteral("aob010101ab1"), QStringLiteral(" ") + kNombre + QStringLiteral(" "));
            AltaAteb alta(s, configuracion());
            return alta.Aceptar(d) == AltaAteb::Resultado::Aceptado;
        };
        return shell::Arranque(s, carpetaConfiguracion.path()).LeeConfiguracionInicio();
    }

    // The same start-up through the program's own registration window, typed
    // into key by key and accepted with its "Aceptar"; `antes` runs on the
    // window before that.
    bool desdeLaVentana(shell::Sistema& s, int& vistas, const std::function<void(frmAltaAteb*)>& antes);

    // The login of the start window for a company, ending with the
    // connection reopened on that company as the post-login start does.
    void ingresa(shell::Sistema& s, const QString& empresa)
    {
        shell::InicioSesion login(s);
        ASSERT_TRUE(login.LlenarEmpresas().contains(empresa)) << login.LlenarEmpresas().join(',').toStdString();
        ASSERT_TRUE(login.SeleccionarEmpresa(empresa));
        ASSERT_EQ(login.Ingresar(QStringLiteral("admin"), kClaveAdmin), shell::InicioSesion::Resultado::Aceptado);
        EXPECT_EQ(s.UsuarioActual, QStringLiteral("ADMIN"));
        const QString baseEmpresa = s.BaseDatosEmpresa;
        ASSERT_TRUE(shell::AbreConexionSQL(s, s.Conexion, s.BaseDatosCentral));
        ASSERT_TRUE(s.db()->use(baseEmpresa));
    }

    int filasEmpresas(shell::Sistema& s)
    {
        return s.db()->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + s.db()->centralTable(QStringLiteral("EMPRESAS"))).toInt();
    }

    std::unique_ptr<test::TestDatabase> t;
    QTemporaryDir carpetaConfiguracion;
    QTemporaryDir carpetaDatos;
    test::FakeHttpServer pac;
    ui::ScopedRecordingMessages mensajes;
    int ventanasMostradas = 0;
};

} // namespace

TEST_F(Registro, PrimeraEjecucionHastaIngresarComoAdmin)
{
    shell::Sistema s;
    ASSERT_TRUE(primeraEjecucion(s)) << mensajes.box.texts().join('\n').toStdString();
    EXPECT_EQ(ventanasMostradas, 1);
    EXPECT_EQ(pac.requests().size(), 1);
    EXPECT_TRUE(mensajes.box.entries.isEmpty()) << mensajes.box.texts().join('\n').toStdString();

    // Settings, issuer row and company list name the same taxpayer.
    auto store = settings::Store::open(carpetaConfiguracion.path());
    EXPECT_EQ(store->value(settings::name::CopyRegC), kNombre);
    EXPECT_EQ(store->value(settings::name::sRFC), QStringLiteral("AOB010101AB1"));
    EXPECT_EQ(store->value(settings::name::sDireccion), QStringLiteral("AV. JUAREZ Num. Ext. 12 Num. Int.3"));
    EXPECT_EQ(settings::readConnection(*store).engine, t->isPostgres() ? db::Engine::PostgreSQL : db::Engine::SQLite);
    const auto emisor = company::LeeEmisor(*s.db());
    ASSERT_TRUE(emisor);
    EXPECT_EQ(emisor->Contribuyente, kNombre);
    EXPECT_EQ(emisor->RFC, QStringLiteral("AOB010101AB1"));

    ingresa(s, kNombre);

    // The next start finds its settings and opens without the window.
    shell::Sistema otra;
    shell::ganchos().Registro = [&](DatosRegistro&) {
        ADD_FAILURE() << "registration shown again";
        return false;
    };
    ASSERT_TRUE(shell::Arranque(otra, carpetaConfiguracion.path()).LeeConfiguracionInicio());
    EXPECT_EQ(otra.ContribuyenteRegistro, kNombre);
}

// The program's own start-up hook: the registration window itself is shown
// modally, typed into key by key, and accepted with its "Aceptar".
TEST_F(Registro, PrimeraEjecucionDesdeLaVentana)
{
    shell::Sistema s;
    int vistas = 0;
    ASSERT_TRUE(desdeLaVentana(s, vistas, {})) << mensajes.box.texts().join('\n').toStdString();
    EXPECT_EQ(vistas, 1);
    ASSERT_EQ(pac.requests().size(), 1);
    EXPECT_TRUE(pac.requests()[0].body.contains("AOB010101AB1"));

    auto store = settings::Store::open(carpetaConfiguracion.path());
    EXPECT_EQ(store->value(settings::name::CopyRegC), kNombre);
    EXPECT_EQ(store->value(settings::name::sDireccion), QStringLiteral("AV. JUAREZ Num. Ext. 12 Num. Int.3"));
    EXPECT_EQ(store->value(settings::name::sEmail), QStringLiteral("CONTACTO@ACME.COM.MX"));
    EXPECT_EQ(settings::readConnection(*store).engine, t->isPostgres() ? db::Engine::PostgreSQL : db::Engine::SQLite);
    ingresa(s, kNombre);
}

// With the database box empty the connection opens on "MASTER", which holds
// no issuer row: the start-up ends with its message and nothing is stored.
TEST_F(Registro, SinBaseDeDatosSeConectaAMasterYNoSeRegistra)
{
    shell::Sistema s;
    int vistas = 0;
    EXPECT_FALSE(desdeLaVentana(s, vistas, [](frmAltaAteb* w) { w->findChild<QLineEdit*>(QStringLiteral("txtDatabase"))->clear(); }));
    EXPECT_EQ(vistas, 1);
    EXPECT_EQ(pac.requests().size(), 1);
    EXPECT_EQ(mensajes.box.texts(), QStringList{shell::kMsgSinConexion});
    EXPECT_EQ(mensajes.box.entries.value(0).kind, ui::RecordingMessageBox::Kind::Error);
    auto store = settings::Store::open(carpetaConfiguracion.path());
    EXPECT_FALSE(store->contains(settings::name::CopyRegC));
    EXPECT_TRUE(settings::readConnection(*store).database.isEmpty());
}

bool Registro::desdeLaVentana(shell::Sistema& s, int& vistas, const std::function<void(frmAltaAteb*)>& antes)
{
    InstalaRegistroInicial(s, carpetaConfiguracion.path());
    QTimer buscador;
    buscador.setInterval(20);
    QObject::connect(&buscador, &QTimer::timeout, [&] {
        auto* w = qobject_cast<frmAltaAteb*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        buscador.stop();
        ++vistas;
        if (t->isPostgres()) {
            const settings::ConnectionValues v = conexionElegida({});
            w->findChild<QRadioButton*>(QStringLiteral("optServidor"))->setChecked(true);
            w->findChild<QLineEdit*>(QStringLiteral("txtServerName"))->setText(v.server);
            w->findChild<QSpinBox*>(QStringLiteral("txtPuerto"))->setValue(v.port);
            w->findChild<QLineEdit*>(QStringLiteral("txtUserName"))->setText(v.userName);
            w->findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(v.password);
        }
        const QList<QPair<QString, QString>> tecleado{
            {campo::RFC, QStringLiteral("aob010101ab1")},
            {campo::anombrede, QStringLiteral(" acme & o'brien sa de cv ")},
            {campo::Direccion, QStringLiteral("av. juarez")},
            {campo::NumExterior, QStringLiteral("12")},
            {campo::NumInterior, QStringLiteral("3")},
            {campo::Colonia, QStringLiteral("centro")},
            {campo::Ciudad, QStringLiteral("mexico")},
            {campo::Delegacion, QStringLiteral("cuauhtemoc")},
            {campo::Estado, QStringLiteral("cdmx")},
            {campo::CodigoPostal, QStringLiteral("06000")},
            {campo::Email, QStringLiteral("contacto@acme.com.mx")}};
        for (const auto& [nombre, texto] : tecleado)
            teclea(w->caja(nombre), texto);
        if (antes)
            antes(w);
        w->lblAceptar()->click();
    });
    buscador.start();
    return shell::Arranque(s, carpetaConfiguracion.path()).LeeConfiguracionInicio();
}

TEST_F(Registro, SinPacSeRegistraInternamenteSiElUsuarioAcepta)
{
    pac.setResponse("/ws/AppAdmin.asmx", FakeHttpResponse::xml("<html>caido</html>", 503));
    mensajes.box.answers = {true};
    shell::Sistema s;
    ASSERT_TRUE(primeraEjecucion(s));
    ASSERT_EQ(mensajes.box.entries.size(), 2);
    EXPECT_EQ(mensajes.box.entries[0].text,
              MensajeFalloPac(QString()));
    EXPECT_EQ(mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Plain);
    EXPECT_EQ(mensajes.box.entries[1].kind, ui::RecordingMessageBox::Kind::Question);
    EXPECT_EQ(mensajes.box.entries[1].text, kPreguntaRegistroInterno);
    EXPECT_EQ(mensajes.box.entries[1].title, kTituloConfirmacion);
    EXPECT_EQ(mensajes.box.entries[1].icon, ui::RecordingMessageBox::Icon::None);
    ingresa(s, kNombre);
}

TEST_F(Registro, SinPacYSinAceptarTerminaSinRegistrar)
{
    pac.setResponse("/ws/AppAdmin.asmx", FakeHttpResponse::neverAnswer());
    mensajes.box.answers = {false};
    shell::Sistema s;
    EXPECT_FALSE(primeraEjecucion(s));
    EXPECT_TRUE(mensajes.box.contains(shell::kMsgSinConexion));
    EXPECT_FALSE(settings::Store::open(carpetaConfiguracion.path())->contains(settings::name::CopyRegC));
}

TEST_F(Registro, SegundoContribuyenteEnLaMismaBaseCentral)
{
    shell::Sistema s;
    ASSERT_TRUE(primeraEjecucion(s));
    ingresa(s, kNombre);
    db::Db& db = *s.db();
    const QString segundo = QStringLiteral("SEGUNDA D'ORO SA");
    DatosRegistro d;
    rellena(d, QStringLiteral("SOR020202AB2"), segundo + QStringLiteral(" "));
    d.colonia = QStringLiteral("LA ÑORIA");
    mensajes.box.clear();

    AltaNuevoContribuyente alta(s, configuracion());
    ASSERT_EQ(alta.Aceptar(d), AltaNuevoContribuyente::Resultado::Registrado) << mensajes.box.texts().join('\n').toStdString();
    EXPECT_EQ(alta.NoEmpresa(), 1);
    EXPECT_EQ(mensajes.box.texts(), QStringList{kMsgReiniciar});
    EXPECT_EQ(db.currentDatabase(), shell::kBaseDatosCentral);
    EXPECT_EQ(pac.requests().size(), 2);

    {
        db::Query q = db.query(QStringLiteral("SELECT * FROM ") + db.centralTable(QStringLiteral("EMPRESAS"))
                                   + QStringLiteral(" WHERE DBASE = ?"),
                               {QStringLiteral("QUARVELOR1")});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.text(QStringLiteral("CONTRIBUYENTE")), segundo + QStringLiteral(" "));
        EXPECT_EQ(q.text(QStringLiteral("CALLE")), QStringLiteral("AV. JUAREZ"));
        EXPECT_EQ(q.text(QStringLiteral("NOEXT")), QStringLiteral("12"));
        EXPECT_EQ(q.text(QStringLiteral("NOINT")), QStringLiteral("3"));
        EXPECT_EQ(q.text(QStringLiteral("MUNICIPIO")), QStringLiteral("CUAUHTEMOC"));
    }
    ASSERT_TRUE(db.use(QStringLiteral("QUARVELOR1")));
    const auto emisor = company::LeeEmisor(db);
    ASSERT_TRUE(emisor);
    EXPECT_EQ(emisor->Contribuyente, segundo + QStringLiteral(" "));
    EXPECT_EQ(emisor->Direccion, QStringLiteral("AV. JUAREZ Num. Ext. 12 Num. Int.3"));
    EXPECT_EQ(emisor->Colonia, QStringLiteral("LA ÑORIA"));
    ASSERT_TRUE(db.use(shell::kBaseDatosCentral));

    // The same RFC again, typed differently: refused before the PAC is asked.
    mensajes.box.clear();
    DatosRegistro repetido;
    rellena(repetido, QStringLiteral("sor020202ab2"), QStringLiteral("OTRO NOMBRE"));
    EXPECT_EQ(alta.Aceptar(repetido), AltaNuevoContribuyente::Resultado::Duplicado);
    EXPECT_EQ(mensajes.box.texts(), QStringList{kMsgRfcExiste});
    rellena(repetido, QStringLiteral("OTR030303AB3"), QStringLiteral("segunda d'oro sa"));
    EXPECT_EQ(alta.Aceptar(repetido), AltaNuevoContribuyente::Resultado::Duplicado);
    EXPECT_EQ(mensajes.box.texts().last(), kMsgNombreExiste);
    EXPECT_EQ(pac.requests().size(), 2);

    // Both companies are offered at the next login, and ADMIN enters the new one.
    ingresa(s, segundo + QStringLiteral(" "));
    EXPECT_EQ(s.BaseDatosEmpresa, QStringLiteral("QUARVELOR1"));

    // Gaps are not filled: the number follows the highest one listed.
    ASSERT_TRUE(s.db()->exec(QStringLiteral("INSERT INTO ") + s.db()->centralTable(QStringLiteral("EMPRESAS"))
                                 + QStringLiteral(" (CONTRIBUYENTE, RFC, DBASE) VALUES (?, ?, ?)"),
                             {QStringLiteral("TERCERA"), QStringLiteral("TER010101AAA"), QStringLiteral("QUARVELOR3")}));
    EXPECT_EQ(company::SiguienteNumeroEmpresa(*s.db()), 4);
}

TEST_F(Registro, UnaFallaTrasListarLaEmpresaNoDejaNada)
{
    shell::Sistema s;
    ASSERT_TRUE(primeraEjecucion(s));
    ingresa(s, kNombre);
    db::Db& db = *s.db();
    using Paso = AltaNuevoContribuyente::Paso;
    for (Paso falla : {Paso::EmpresaListada, Paso::BaseCreada, Paso::EmisorEscrito}) {
        mensajes.box.clear();
        DatosRegistro d;
        rellena(d, QStringLiteral("SOR020202AB2"), QStringLiteral("SEGUNDA SA"));
        AltaNuevoContribuyente alta(s, configuracion());
        alta.Interrupcion = [falla](Paso p) { return p != falla; };
        EXPECT_EQ(alta.Aceptar(d), AltaNuevoContribuyente::Resultado::Error);
        EXPECT_EQ(filasEmpresas(s), 1);
        EXPECT_FALSE(db.databaseExists(QStringLiteral("QUARVELOR1")));
        EXPECT_EQ(db.currentDatabase(), shell::kBaseDatosCentral);
        ASSERT_EQ(mensajes.box.entries.size(), 1);
        EXPECT_EQ(mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Error);
        EXPECT_FALSE(mensajes.box.contains(kMsgReiniciar));
    }

    // A database of the next name left on the server is refused and kept.
    ASSERT_TRUE(db.createDatabase(QStringLiteral("QUARVELOR1")));
    mensajes.box.clear();
    DatosRegistro d;
    rellena(d, QStringLiteral("SOR020202AB2"), QStringLiteral("SEGUNDA SA"));
    AltaNuevoContribuyente alta(s, configuracion());
    EXPECT_EQ(alta.Aceptar(d), AltaNuevoContribuyente::Resultado::Error);
    EXPECT_EQ(mensajes.box.texts(), QStringList{company::MensajeBaseDatosExiste(QStringLiteral("QUARVELOR1"))});
    EXPECT_TRUE(db.databaseExists(QStringLiteral("QUARVELOR1")));
    EXPECT_EQ(filasEmpresas(s), 1);

    // PAC down and the user declines: nothing is written.
    pac.setResponse("/ws/AppAdmin.asmx", FakeHttpResponse::drop());
    mensajes.box.clear();
    mensajes.box.answers = {false};
    rellena(d, QStringLiteral("CUA040404AB4"), QStringLiteral("CUARTA SA"));
    EXPECT_EQ(alta.Aceptar(d), AltaNuevoContribuyente::Resultado::Cancelado);
    EXPECT_EQ(mensajes.box.entries.size(), 2);
    EXPECT_EQ(filasEmpresas(s), 1);
}

TEST(ValidacionAlta, ChecaLosCamposEnSuOrden)
{
    ui::ScopedRecordingMessages mensajes;
    DatosRegistro base;
    rellena(base, QStringLiteral("AOB010101AB1"), QStringLiteral("ACME"));
    EXPECT_EQ(ValidaCamposAlta(base), QString());
    EXPECT_TRUE(mensajes.box.entries.isEmpty());

    struct Caso {
        std::function<void(DatosRegistro&)> cambia;
        QString campo;
        QString mensaje; // empty: no message
        QString titulo;
    };
    const QList<Caso> casos{
        {[](DatosRegistro& d) { d.rfc = QStringLiteral("  "); }, campo::RFC, QStringLiteral("El campo RFC es requerido"),
         QStringLiteral("NUVFAC (Validando  el campo RFC)")},
        {[](DatosRegistro& d) { d.rfc = QStringLiteral("AOB01010"); }, campo::RFC, QString(), QString()},
        {[](DatosRegistro& d) { d.contribuyente.clear(); }, campo::anombrede,
         QStringLiteral("El campo anombrede es requerido"), QStringLiteral("NUVFAC (Validando  el campo anombrede)")},
        {[](DatosRegistro& d) { d.cp = QStringLiteral(" "); }, campo::CodigoPostal,
         QStringLiteral("El campo CodigoPostal es requerido"), QStringLiteral("NUVFAC (Validando  el campo CodigoPostal)")},
        {[](DatosRegistro& d) { d.email = QStringLiteral("nadie@dominio"); }, campo::Email,
         QStringLiteral("El campo Email esta mal escrito o es incorrecto"), QString()},
        {[](DatosRegistro& d) { d.email = QString(200, QLatin1Char('a')) + QLatin1Char('!'); }, campo::Email,
         QStringLiteral("El campo Email esta mal escrito o es incorrecto"), QString()},
        {[](DatosRegistro& d) { d.contribuyente = QString(151, QLatin1Char('A')); }, campo::anombrede,
         QStringLiteral("El campo anombrede admite a lo más 150 caracteres"), QString()},
        {[](DatosRegistro& d) { d.calle = QString(140, QLatin1Char('A')); }, campo::Direccion,
         QStringLiteral("El campo Direccion admite a lo más 150 caracteres"), QString()},
    };
    for (const Caso& c : casos) {
        mensajes.box.clear();
        DatosRegistro d = base;
        c.cambia(d);
        EXPECT_EQ(ValidaCamposAlta(d), c.campo) << c.mensaje.toStdString();
        if (c.mensaje.isEmpty()) {
            EXPECT_TRUE(mensajes.box.entries.isEmpty());
        } else {
            ASSERT_EQ(mensajes.box.entries.size(), 1) << c.mensaje.toStdString();
            EXPECT_EQ(mensajes.box.entries[0].text, c.mensaje);
            EXPECT_EQ(mensajes.box.entries[0].title, c.titulo.isEmpty() ? ui::productTitle() : c.titulo);
        }
    }
    // Only part of the text needs to look like an address.
    DatosRegistro d = base;
    d.email = QStringLiteral("ventas@empresa.mx.abcd");
    mensajes.box.clear();
    EXPECT_EQ(ValidaCamposAlta(d), QString());
}

// An empty distributor account fails as the PAC would, with the client's
// own text, and the user is asked as after any other failure.
TEST_F(Registro, SinCuentaDePacSeAvisaComoUnaFallaDelPac)
{
    const QString sinCuenta = QStringLiteral("Debe especificar usuario y contraseña Ateb ClienteADD2, NUVFAC");
    auto store = settings::Store::open(carpetaConfiguracion.path());
    ASSERT_TRUE(store->setValues({{ajuste::UsuarioDistribuidorPac, QString()}, {ajuste::PasswordDistribuidorPac, QString()}}));
    mensajes.box.answers = {true};
    shell::Sistema s;
    ASSERT_TRUE(primeraEjecucion(s));
    ASSERT_EQ(mensajes.box.entries.size(), 2) << mensajes.box.texts().join('\n').toStdString();
    EXPECT_EQ(mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Plain);
    EXPECT_EQ(mensajes.box.entries[0].text, MensajeFalloPac(sinCuenta));
    EXPECT_EQ(mensajes.box.entries[1].kind, ui::RecordingMessageBox::Kind::Question);
    EXPECT_EQ(mensajes.box.entries[1].text, kPreguntaRegistroInterno);
    EXPECT_TRUE(pac.requests().isEmpty());
    ingresa(s, kNombre);

    // The new-taxpayer window asks first; No shows the failure and writes nothing.
    mensajes.box.clear();
    mensajes.box.answers = {false};
    DatosRegistro d;
    rellena(d, QStringLiteral("SOR020202AB2"), QStringLiteral("SEGUNDA SA"));
    AltaNuevoContribuyente alta(s, configuracion());
    EXPECT_EQ(alta.Aceptar(d), AltaNuevoContribuyente::Resultado::Cancelado);
    ASSERT_EQ(mensajes.box.entries.size(), 2) << mensajes.box.texts().join('\n').toStdString();
    EXPECT_EQ(mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Question);
    EXPECT_EQ(mensajes.box.entries[0].text, kPreguntaRegistroInterno);
    EXPECT_EQ(mensajes.box.entries[0].title, kTituloConfirmacion);
    EXPECT_EQ(mensajes.box.entries[0].icon, ui::RecordingMessageBox::Icon::None);
    EXPECT_EQ(mensajes.box.entries[1].kind, ui::RecordingMessageBox::Kind::Plain);
    EXPECT_EQ(mensajes.box.entries[1].text, MensajeFalloPac(sinCuenta));
    EXPECT_EQ(mensajes.box.entries[1].title, ui::productTitle());
    EXPECT_TRUE(pac.requests().isEmpty());
    EXPECT_EQ(filasEmpresas(s), 1);
}

// A listed name or RFC counts as the same only up to trailing blanks: one
// with leading blanks is another.
TEST_F(Registro, DuplicadoComparaLoListadoSinQuitarleLosBlancosDelanteros)
{
    shell::Sistema s;
    ASSERT_TRUE(primeraEjecucion(s));
    ingresa(s, kNombre);
    db::Db& db = *s.db();
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO ") + db.centralTable(QStringLiteral("EMPRESAS"))
                            + QStringLiteral(" (CONTRIBUYENTE, RFC, DBASE) VALUES (?, ?, ?), (?, ?, ?)"),
                        {QStringLiteral(" DELANTE SA"), QStringLiteral(" DEL010101AB1"), QStringLiteral("QUARVELOR7"),
                         QStringLiteral("DETRAS SA  "), QStringLiteral("DET010101AB1  "), QStringLiteral("QUARVELOR8")}));
    struct Caso {
        const char* rfc;
        const char* nombre;
        AltaNuevoContribuyente::Resultado resultado;
        QString mensaje;
    };
    using R = AltaNuevoContribuyente::Resultado;
    for (const Caso& c : {Caso{"DEL010101AB1", "OTRA SA", R::Error, {}}, Caso{"OTR010101AB1", "DELANTE SA", R::Error, {}},
                          Caso{"det010101ab1", "OTRA SA", R::Duplicado, kMsgRfcExiste},
                          Caso{"OTR010101AB1", " detras sa ", R::Duplicado, kMsgNombreExiste}}) {
        SCOPED_TRACE(c.rfc);
        mensajes.box.clear();
        DatosRegistro d;
        rellena(d, QString::fromLatin1(c.rfc), QString::fromLatin1(c.nombre));
        AltaNuevoContribuyente alta(s, configuracion());
        // Past the check the unit is stopped at its first write.
        alta.Interrupcion = [](AltaNuevoContribuyente::Paso p) { return p != AltaNuevoContribuyente::Paso::EmpresaListada; };
        EXPECT_EQ(alta.Aceptar(d), c.resultado);
        if (!c.mensaje.isEmpty())
            EXPECT_EQ(mensajes.box.texts(), QStringList{c.mensaje});
    }
}
