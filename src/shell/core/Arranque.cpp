/*
 * Takes the program from stored settings to a visible main window, and closes it again.
 * LeeConfiguracionInicio loads the settings into the shared Sistema, prepares the central database
 * and opens the connection, falling back to registroInicial when there is no configuration or the
 * opening fails. IniciarSistema repeats that reading, reopens the connection, secures the data key
 * and then shows the window made by a hook. The hooks live in one static object, so windows can be
 * replaced without this code knowing them. TerminarSistema works in the opposite direction:
 * windows first, connection after them.
 */
#include "shell/core/Arranque.h"

#include "platform/ui/MessageBox.h"
#include "shell/core/CentralDb.h"
#include "shell/core/Conexion.h"
#include "shell/core/LlaveDatos.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>

namespace nuv::shell {

namespace {

Ganchos ganchosPredeterminados()
{
    Ganchos g;
    g.Registro = [](DatosRegistro&) {
        ui::messages().info(QStringLiteral("El registro del contribuyente no está disponible en esta versión."));
        return false;
    };
    g.CrearVentanaPrincipal = []() -> QWidget* {
        auto* w = new QMainWindow;
        w->setWindowTitle(sistema().NombreProducto);
        return w;
    };
    g.VerificarActualizaciones = [] {};
    return g;
}

void leeInstalacion(const settings::Store& store, Sistema::ValoresInstalacion& i)
{
    i.DefaultInstance = store.value(settings::name::DefaultInstance);
    i.DefaultPassword = store.value(settings::name::DefaultPassword);
    i.RFCDistribuidor = store.value(settings::name::RFCDistribuidor);
    i.NombreDistribuidor = store.value(settings::name::NombreDistribuidor);
    i.PasswordAdministrador = store.value(settings::name::AdminPassword);
}

// PostgreSQL is judged by its server and any other engine by its database name, so a PostgreSQL
// entry with a database but a blank server still counts as unconfigured.
bool hayConfiguracion(const settings::ConnectionValues& v)
{
    return v.engine == db::Engine::PostgreSQL ? !v.server.trimmed().isEmpty() : !v.database.trimmed().isEmpty();
}

} // namespace

Ganchos& ganchos()
{
    static Ganchos g = ganchosPredeterminados();
    return g;
}

void restableceGanchos()
{
    ganchos() = ganchosPredeterminados();
}

// Blank tests use trimmed copies but the text is joined as given. Street Hidalgo with exterior 10
// and interior 2 gives "Hidalgo Num. Ext. 10 Num. Int.2"; exterior 10 alone gives "Hidalgo Num.
// Ext.10".
QString ComponerDireccion(const QString& calle, const QString& ext, const QString& inte)
{
    const bool hayExt = !ext.trimmed().isEmpty();
    const bool hayInt = !inte.trimmed().isEmpty();
    if (hayExt && hayInt)
        return calle + QStringLiteral(" Num. Ext. ") + ext + QStringLiteral(" Num. Int.") + inte;
    if (hayExt)
        return calle + QStringLiteral(" Num. Ext.") + ext;
    if (hayInt)
        return calle + QStringLiteral(" Num. Int.") + inte;
    return calle;
}

Arranque::Arranque(Sistema& s, QString carpeta) : m_s(s), m_carpeta(std::move(carpeta)) {}

bool Arranque::LeeConfiguracionInicio()
{
    auto store = settings::Store::open(m_carpeta);
    if (!store->ok())
        ui::messages().error(store->error());
    // Must come first: the default instance and the administrator password loaded here are used by
    // the central database creation below.
    leeInstalacion(*store, m_s.Instalacion);

    const settings::ConnectionValues guardadas = settings::readConnection(*store);
    const bool configurada = hayConfiguracion(guardadas);

    // Without settings the central database goes where the embedded engine
    // keeps its data by default.
    settings::ConnectionValues usadas = guardadas;
    if (!configurada) {
        usadas = settings::ConnectionValues();
        usadas.dataFolder = settings::defaultDataFolder();
    }
    // Whatever database was saved, this copy points at the central one; guardadas keeps the saved
    // name for the connection opened later.
    usadas.database = kBaseDatosCentral;
    // The result is not needed here: a failure has shown its message, and ServidorDisponible tells
    // the registration whether the server answered.
    CrearBaseDatosCentral(m_s, settings::toDbSettings(usadas, m_s.Instalacion.DefaultInstance));

    m_s.DireccionRegistro = store->value(settings::name::sDireccion);
    m_s.ColoniaRegistro = store->value(settings::name::sColonia);
    m_s.CiudadRegistro = store->value(settings::name::sCiudad);
    m_s.DelegacionRegistro = store->value(settings::name::sDelegacion);
    m_s.EstadoRegistro = store->value(settings::name::sEstado);
    m_s.PaisRegistro = store->value(settings::name::sPais);
    m_s.CPRegistro = store->value(settings::name::sCP);
    m_s.CorreoRegistro = store->value(settings::name::sEmail);

    if (configurada) {
        m_s.Conexion = settings::toDbSettings(guardadas, m_s.Instalacion.DefaultInstance);
        m_s.BaseDatosCentral = guardadas.database.trimmed();
        m_s.ContribuyenteRegistro = store->value(settings::name::CopyRegC);
        m_s.RFCRegistro = store->value(settings::name::sRFC);
        if (AbreConexionSQL(m_s, m_s.Conexion, m_s.BaseDatosCentral))
            return true;
    }
    if (registroInicial(usadas, *store))
        return true;
    m_s.ConexionBD.reset();
    ui::messages().error(kMsgSinConexion, kTituloSinConexion);
    return false;
}

bool Arranque::registroInicial(const settings::ConnectionValues& usadas, settings::Store& store)
{
    DatosRegistro d;
    d.conexion = settings::readConnection(store);
    d.contribuyente = store.value(settings::name::CopyRegC);
    d.rfc = store.value(settings::name::sRFC);
    d.servidorDisponible = m_s.ServidorDisponible;
    settings::ConnectionValues propia = usadas;
    if (propia.engine == db::Engine::PostgreSQL) {
        propia.server = settings::withDefaultInstance(propia.server, m_s.Instalacion.DefaultInstance);
        if (propia.password.isEmpty())
            propia.password = m_s.Instalacion.DefaultPassword;
    }
    d.instalacion = settings::toDbSettings(propia, m_s.Instalacion.DefaultInstance);
    // With a server that answered, the window starts from the installation's own connection and
    // the central database; otherwise it gets the saved values as read.
    if (m_s.ServidorDisponible) {
        d.conexion = propia;
        d.conexion.database = kBaseDatosCentral;
    }
    auto reponer = [](QString& caja, const QString& valor) {
        if (!valor.trimmed().isEmpty())
            caja = valor;
    };
    reponer(d.calle, m_s.DireccionRegistro);
    reponer(d.colonia, m_s.ColoniaRegistro);
    reponer(d.ciudad, m_s.CiudadRegistro);
    reponer(d.delegacion, m_s.DelegacionRegistro);
    reponer(d.estado, m_s.EstadoRegistro);
    reponer(d.pais, m_s.PaisRegistro);
    reponer(d.cp, m_s.CPRegistro);
    reponer(d.email, m_s.CorreoRegistro);

    if (!ganchos().Registro || !ganchos().Registro(d))
        return false;

    const QString direccion = ComponerDireccion(d.calle, d.numeroExterior, d.numeroInterior);
    // The && skips the taxpayer's data when the connection could not be written. A failed save is
    // reported, yet the start goes on with the typed values held in memory.
    const bool guardado = settings::writeConnection(store, d.conexion)
        && store.setValues({{settings::name::CopyRegC, d.contribuyente},
                            {settings::name::sRFC, d.rfc},
                            {settings::name::sDireccion, direccion},
                            {settings::name::sColonia, d.colonia},
                            {settings::name::sCiudad, d.ciudad},
                            {settings::name::sDelegacion, d.delegacion},
                            {settings::name::sEstado, d.estado},
                            {settings::name::sPais, d.pais},
                            {settings::name::sCP, d.cp},
                            {settings::name::sEmail, d.email}});
    if (!guardado)
        ui::messages().error(store.error());

    m_s.Conexion = settings::toDbSettings(d.conexion, m_s.Instalacion.DefaultInstance);
    m_s.BaseDatosCentral = d.conexion.database.trimmed();
    m_s.ContribuyenteRegistro = d.contribuyente;
    m_s.RFCRegistro = d.rfc;
    // The registration window is expected to leave its connection open, so one is opened here only
    // when there is none; the code below relies on db() being set.
    if (!m_s.db() && !AbreConexionSQL(m_s, m_s.Conexion, m_s.BaseDatosCentral))
        return false;

    db::Db& db = *m_s.db();
    const QString empresas = db.centralTable(QStringLiteral("EMPRESAS"));
    db::Query q = db.query(QStringLiteral("SELECT CONTRIBUYENTE FROM ") + empresas + QStringLiteral(" WHERE CONTRIBUYENTE = ?"),
                           {m_s.ContribuyenteRegistro});
    // Only a query that worked and found nothing leads to the insert; a failed look-up must not be
    // taken for a missing company.
    if (q.ok() && !q.next()) {
        // Releases the finished SELECT before the INSERT runs on the same connection.
        q = db::Query();
        db.exec(QStringLiteral("INSERT INTO ") + empresas + QStringLiteral(" (CONTRIBUYENTE, RFC, DBASE) VALUES (?, ?, ?)"),
                {m_s.ContribuyenteRegistro, m_s.RFCRegistro, m_s.BaseDatosCentral.toUpper()});
    }
    return true;
}

bool Arranque::IniciarSistema()
{
    if (!LeeConfiguracionInicio())
        return false;
    // Reopened before the main window exists, so that its construction can
    // already use the connection.
    AbreConexionSQL(m_s, m_s.Conexion, m_s.BaseDatosCentral);
    // Shared secrets need the installation data key; without it the program
    // still runs and reports each secret it cannot open.
    if (m_s.db()) {
        const auto store = settings::Store::open(m_carpeta);
        if (store->ok())
            AseguraLlaveDatos(*m_s.db(), *store);
    }
    if (ganchos().CrearVentanaPrincipal)
        m_s.VentanaPrincipal = ganchos().CrearVentanaPrincipal();
    if (m_s.VentanaPrincipal)
        m_s.VentanaPrincipal->show();
    return true;
}

void TerminarSistema(QWidget* ventanaInicio)
{
    // close() can run window code that calls back here; the flag makes that nested call return at
    // once.
    static bool terminando = false;
    if (terminando)
        return;
    terminando = true;
    Sistema& s = sistema();
    s.SistemaTerminado = true;
    if (ventanaInicio)
        ventanaInicio->close();
    if (s.VentanaPrincipal) {
        QPointer<QWidget> w = s.VentanaPrincipal;
        // The shared pointer is cleared before close(), so code run by the closing window no
        // longer finds a main window there; deleteLater leaves the deletion to the event loop.
        s.VentanaPrincipal = nullptr;
        if (w) {
            w->close();
            w->deleteLater();
        }
    }
    // Released after the windows, which may still use the connection while closing.
    s.ConexionBD.reset();
    QCoreApplication::exit(0);
    terminando = false;
}

} // namespace nuv::shell
