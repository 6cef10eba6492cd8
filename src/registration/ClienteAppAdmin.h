#pragma once
// Client of the PAC's client-registration service (AppAdmin, SOAP 1.1): adds
// a taxpayer to the clients of the distributor account the installation
// works under. "Already a client" counts as success, so registering twice is
// harmless.

#include "platform/net/SoapClient.h"
#include "platform/settings/Settings.h"

#include <functional>

namespace nuv::registration {

// Installation settings of the service and the distributor account.
namespace ajuste {
inline const QString UsuarioDistribuidorPac = QStringLiteral("UsuarioDistribuidorPac");
// Kept sealed by the settings store, which knows it by this name.
inline const QString& PasswordDistribuidorPac = settings::name::PasswordDistribuidorPac;
inline const QString ContactoDistribuidorPac = QStringLiteral("ContactoDistribuidorPac");
inline const QString TelefonoDistribuidorPac = QStringLiteral("TelefonoDistribuidorPac");
inline const QString NombreDistribuidorPac = QStringLiteral("NombreDistribuidorPac");
inline const QString UrlAppAdmin = QStringLiteral("UrlAppAdmin");
inline const QString NamespaceAppAdmin = QStringLiteral("NamespaceAppAdmin");
} // namespace ajuste

inline const QString kUrlAppAdminPredeterminada = QStringLiteral("https://appadmin.ateb.com.mx:8016/ws/AppAdmin.asmx?WSDL");
inline const QString kNamespaceAppAdminPredeterminado = QStringLiteral("http://tempuri.org/");

struct ConfiguracionAppAdmin {
    QString UsuarioDistribuidorPac;
    QString PasswordDistribuidorPac;
    QString ContactoDistribuidorPac;
    QString TelefonoDistribuidorPac;
    QString NombreDistribuidorPac;
    QString UrlAppAdmin = kUrlAppAdminPredeterminada;
    QString NamespaceAppAdmin = kNamespaceAppAdminPredeterminado;
    // Program-wide values of the distributor (sent by ClienteAdd only).
    QString RFCDistribuidor;
    QString NombreDistribuidor;
    net::HttpOptions http;
};

// Reads the settings; an empty URL or namespace takes its default.
ConfiguracionAppAdmin LeeConfiguracionAppAdmin(const settings::Store& store);

// The taxpayer as the registration windows hand it over.
struct ClienteAlta {
    QString RFC;
    QString RazonSocial;
    QString Calle;        // street with the numbers already appended
    QString NumExterior;
    QString NumInterior;
    QString Colonia;
    QString Delegacion;
    QString CP;
    QString Ciudad;
    QString Estado;
    QString Pais;
    QString Correo;
};

class ClienteAppAdmin {
public:
    using Poster = std::function<net::SoapResult(const QString& url, const QString& soapAction,
                                                 const QByteArray& envelope, const net::HttpOptions& options)>;

    explicit ClienteAppAdmin(ConfiguracionAppAdmin configuracion);

    // Replaces the transport (the windows run it behind the wait window).
    void setPoster(Poster poster) { m_poster = std::move(poster); }
    const ConfiguracionAppAdmin& configuracion() const { return m_cfg; }

    // ClienteAdd2 for the taxpayer: RFC, trimmed name and e-mail.
    bool AltaClienteAteb(const QString& usuario, const QString& password, const ClienteAlta& cliente);
    // ClienteAdd2 with the taxpayer given field by field; the address is not sent.
    bool AltaClienteAtebNuevo(const QString& usuario, const QString& password, const QString& rfc,
                              const QString& nombre, const QString& calle, const QString& numExterior,
                              const QString& numInterior, const QString& colonia, const QString& delegacion,
                              const QString& cp, const QString& ciudad, const QString& estado, const QString& pais,
                              const QString& correo);
    // ClienteAdd with the full record.
    bool AltaClienteAtebCompleto(const QString& usuario, const QString& password, const ClienteAlta& cliente);

    // Error text of the last call (empty on success).
    QString MensajeErrorAlta() const { return m_mensajeErrorAlta; }
    // Value read from the last answer: the result, the stamping user or the fault text.
    QString RespuestaAlta() const { return m_respuestaAlta; }

    // The request bodies, exposed for tests.
    QByteArray SobreClienteAdd2(const QString& usuario, const QString& password, const QString& rfc,
                                const QString& nombre, const QString& correo) const;
    QByteArray SobreClienteAdd(const QString& usuario, const QString& password, const ClienteAlta& cliente) const;

    // Answer readers; they set the two results.
    bool LeerRespuestaClienteAdd(const QByteArray& respuesta);
    bool LeerRespuestaClienteAdd2(const QByteArray& respuesta);

    // Fault texts that mean the RFC is already a client.
    static QString YaEsClienteAdd();
    QString YaEsClienteAdd2() const;

private:
    enum class Operacion { ClienteAdd, ClienteAdd2 };
    bool EnviarAltaClienteAteb(const QByteArray& sobre, const QString& soapAction, Operacion operacion);
    bool LeerRespuesta(const QByteArray& respuesta, Operacion operacion);
    bool cuentaVacia(const QString& usuario, const QString& password, Operacion operacion);

    ConfiguracionAppAdmin m_cfg;
    Poster m_poster;
    QString m_mensajeErrorAlta;
    QString m_respuestaAlta;
};

} // namespace nuv::registration
