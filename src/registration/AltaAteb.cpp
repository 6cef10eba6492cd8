#include "registration/AltaAteb.h"

#include "platform/settings/Connection.h"
#include "platform/ui/MessageBox.h"
#include "registration/frmAltaAteb.h"
#include "shell/core/CentralDb.h"
#include "shell/core/CifradoConexion.h"
#include "shell/core/Conexion.h"

namespace nuv::registration {

namespace {

// The registration variables the PAC client and the connection read; the
// street with its numbers is set apart, as it is composed only once.
void ponVariablesRegistro(shell::Sistema& s, const DatosRegistro& d)
{
    s.RFCRegistro = d.rfc;
    s.ContribuyenteRegistro = d.contribuyente;
    s.ColoniaRegistro = d.colonia;
    s.CiudadRegistro = d.ciudad;
    s.DelegacionRegistro = d.delegacion;
    s.EstadoRegistro = d.estado;
    s.PaisRegistro = d.pais;
    s.CPRegistro = d.cp;
    s.CorreoRegistro = d.email;
}

} // namespace

AltaAteb::AltaAteb(shell::Sistema& s, ConfiguracionAppAdmin configuracion)
    : m_s(s), m_cliente(std::move(configuracion))
{
}

AltaAteb::Resultado AltaAteb::Aceptar(DatosRegistro& d)
{
    m_campo = ValidaCamposAlta(d, Senal);
    if (!m_campo.isEmpty())
        return Resultado::Incompleto;
    // Declined: the window stays open with nothing sent or connected.
    if (!shell::ConfirmaSinCifrado(d.conexion, m_s.Instalacion.DefaultInstance))
        return Resultado::Incompleto;

    ponVariablesRegistro(m_s, d);
    m_s.DireccionRegistro = shell::ComponerDireccion(d.calle, d.numeroExterior, d.numeroInterior);

    ClienteAlta c;
    c.RFC = d.rfc;
    c.RazonSocial = d.contribuyente;
    c.Calle = m_s.DireccionRegistro;
    c.NumExterior = d.numeroExterior.trimmed().isEmpty() ? QString() : d.numeroExterior;
    c.NumInterior = d.numeroInterior.trimmed().isEmpty() ? QString() : d.numeroInterior;
    c.Colonia = d.colonia;
    c.Delegacion = d.delegacion;
    c.CP = d.cp;
    c.Ciudad = d.ciudad;
    c.Estado = d.estado;
    c.Pais = d.pais;
    c.Correo = d.email;
    const ConfiguracionAppAdmin& cfg = m_cliente.configuracion();
    // An empty distributor account fails here too, with the client's own
    // error text.
    if (!m_cliente.AltaClienteAteb(cfg.UsuarioDistribuidorPac, cfg.PasswordDistribuidorPac, c)) {
        m_ok = false;
        ui::messages().plain(MensajeFalloPac(m_cliente.MensajeErrorAlta()));
        // The question is asked with the window already hidden.
        if (OcultarVentana)
            OcultarVentana();
        if (!ui::messages().plainQuestion(kPreguntaRegistroInterno, kTituloConfirmacion))
            return Resultado::Fallido;
    }

    // With a database named, what is stored and compared from here on is
    // trimmed and in capitals, so the issuer row, the settings and the
    // company list name the same taxpayer; without one the values go on as
    // typed and the connection opens on "MASTER", which holds no issuer row,
    // so the registration ends as not connected.
    if (!d.conexion.database.isEmpty()) {
        auto normal = [](QString& t) { t = t.trimmed().toUpper(); };
        for (QString* t : {&d.rfc, &d.contribuyente, &d.colonia, &d.ciudad, &d.delegacion, &d.estado, &d.pais, &d.cp,
                           &d.email})
            normal(*t);
        ponVariablesRegistro(m_s, d);
    }
    if (d.conexion.engine == db::Engine::SQLite && d.conexion.dataFolder.isEmpty())
        d.conexion.dataFolder = settings::defaultDataFolder();
    const db::ConnectionSettings conexion = settings::toDbSettings(d.conexion, m_s.Instalacion.DefaultInstance);
    // The chosen engine may not be the one the start-up prepared: the central
    // database is created there when it is missing (an existing one is kept).
    m_ok = shell::CrearBaseDatosCentral(m_s, conexion)
        && shell::AbreConexionSQL(m_s, conexion,
                                  d.conexion.database.isEmpty() ? QStringLiteral("MASTER")
                                                                : d.conexion.database.trimmed().toUpper());
    return m_ok ? Resultado::Aceptado : Resultado::Fallido;
}

void InstalaRegistroInicial(shell::Sistema& s, const QString& carpetaConfiguracion)
{
    shell::ganchos().Registro = [&s, carpetaConfiguracion](DatosRegistro& d) {
        auto store = settings::Store::open(carpetaConfiguracion);
        frmAltaAteb ventana(s, LeeConfiguracionAppAdmin(*store));
        ventana.cargar(d);
        ventana.exec();
        if (!ventana.OKCFDi())
            return false;
        d = ventana.aceptados();
        return true;
    };
}

} // namespace nuv::registration
