#pragma once
// The DFacture PAC: one SOAP service (IWSTimbradoSOAP) for stamping CFDI and
// withholding receipts, cancelling them and the receiver-side requests. One
// account of the installation serves every issuer; the series' certificate
// and key come from the series record and never touch the disk here.

#include "signing/db/RegistroSeries.h"
#include "stamping/ClienteAteb.h"
#include "stamping/ContratoCancelacion.h"
#include "stamping/ContratoPac.h"

#include <QString>
#include <functional>
#include <optional>

namespace nuv::signing {
struct CredencialesSerie;
}

namespace nuv::stamping {

// Installation settings. The password is kept sealed (company::ProteccionCuenta).
inline const QString kAjusteDFactureUsuario = QStringLiteral("DFactureUser");
inline const QString kAjusteDFacturePassword = QStringLiteral("DFacturePassword");
inline const QString kAjusteDFactureEspacioNombres = QStringLiteral("DFactureNamespace");
inline const QString kAjusteDFactureAmbiente = QStringLiteral("DFactureEnvironment");
inline const QString kAjusteDFactureEndpoint = QStringLiteral("DFactureEndpoint");
inline const QString kAjusteDFactureEndpointPruebas = QStringLiteral("DFactureTestEndpoint");
inline const QString kAmbienteProduccion = QStringLiteral("PRODUCTION");
inline const QString kAmbientePruebas = QStringLiteral("TEST");
inline const QString kDFactureEspacioNombresPorOmision = QStringLiteral("http://tempuri.org/");

inline const QString kMsgSinCuentaDFacture =
    QStringLiteral("Debe especificar el usuario y la contraseña de la cuenta de timbrado DFacture.");
inline const QString kMsgSinSellosDFacture = QStringLiteral("Ocurrió un error al obtener los sellos digitales");
inline const QString kMsgSinConexion = QStringLiteral("Sin conexión a internet");

struct ConfiguracionDFacture {
    QString usuario;
    QString passwordAlmacenada;  // sealed form
    QString espacioNombres = kDFactureEspacioNombresPorOmision; // ends with '/'
    bool pruebas = false;        // the test environment
    QString endpoint;            // of the environment's setting; empty: the PACS row's
    static ConfiguracionDFacture deInstalacion();
    // Without an account in the settings, the one the configuration service
    // brought: USUARIOSPACS of the registered RFC, else the PACS row.
    void cuentaDescargada(db::Db *db, const QString &rfcRegistro);
    // The namespace, "IWSTimbradoSOAP/" and the operation.
    QString soapAction(const QString &operacion) const;
};

// The series' key, certificate and key password in clear for one call;
// *falla says why there are none.
using LeerCredenciales = std::function<std::optional<signing::CredencialesSerie>(
    const QString &serie, QString *error, signing::RegistroSeries::FallaCredenciales *falla)>;

class ClienteDFacture : public ClientePac {
public:
    ClienteDFacture(ContextoPac ctx, ConfiguracionDFacture cfg, AbrirPassword abrir);
    QString nombre() const override { return kPacDFacture; }
    // TimbrarCFDI33 or TimbrarRetenciones. "Already stamped" (506) brings the
    // stamp the PAC holds for the document; no recovery after silence.
    ResultadoTimbrado timbrar(const SolicitudTimbrado &solicitud) override;
    // The environment's endpoint setting serves without a PACS row.
    bool direccionPropia() const override { return !m_cfg.endpoint.isEmpty(); }

private:
    ContextoPac m_ctx;
    ConfiguracionDFacture m_cfg;
    AbrirPassword m_abrir;
};

class ClienteCancelacionDFacture : public ClienteCancelacion {
public:
    ClienteCancelacionDFacture(ContextoPac ctx, ConfiguracionDFacture cfg, AbrirPassword abrir,
                               LeerCredenciales credenciales);
    QString nombre() const override { return kPacDFacture; }
    // CancelarCFDI (CFDI) or SubirPFX and CancelacionRetenciones (withholding
    // receipts), with motive and substitute; AcuseCancelacion after 201/202.
    ResultadoCancelacion cancelar(const SolicitudCancelacion &solicitud) override;
    // The series' active seal record, read first for a CFDI's cancellation.
    bool sellosDeSerie(const QString &serie, QString *mensaje) override;
    ResultadoReceptor consultarPendientes(const QString &rfcReceptor) override;
    ResultadoReceptor aceptarRechazar(const QString &rfcReceptor, const QString &uuid, const QString &respuesta) override;
    ResultadoReceptor consultarRelacionados(const QString &rfcReceptor, const QString &uuid) override;

private:
    ContextoPac m_ctx;
    ConfiguracionDFacture m_cfg;
    AbrirPassword m_abrir;
    LeerCredenciales m_credenciales;
};

// The cancellation acknowledgement DFacture keeps for a UUID (AcuseCancelacion),
// decoded; empty when none came, and then *falla says why when nothing answered.
QByteArray AcuseCancelacionDFacture(const ContextoPac &ctx, const QString &serie, qint32 folio, const QString &uuid,
                                    QString *falla = nullptr);

// Factories with the installation's settings, account key and series record.
std::unique_ptr<ClientePac> CrearClienteDFacture(const ContextoPac &ctx);
std::unique_ptr<ClienteCancelacion> CrearClienteCancelacionDFacture(const ContextoPac &ctx);

} // namespace nuv::stamping
