#pragma once
// The Prodigia PAC clients: stamping of CFDI and withholding receipts, and
// their cancellation with motive and substitute.

#include "pacs/ProdigiaSoap.h"
#include "stamping/AlmacenTimbre.h"
#include "stamping/ContratoCancelacion.h"
#include "stamping/EnvioSoap.h"
#include "stamping/ContratoPac.h"

#include <functional>

namespace nuv::pacs {

using stamping::kMsgModoPruebas;

// Titles of the boxes the clients show when the service refuses or its
// answer cannot be read; the caller reports the outcome as well.
inline const QString kTituloErrorTimbrar = QStringLiteral("Error al Timbrar");
inline const QString kTituloErrorCancelar = QStringLiteral("Error al Cancelar");
inline const QString kMsgErrorInesperado = QStringLiteral("Ha ocurrido un error inesperado: ");
// The code a cancellation keeps when Prodigia gave no answer that can be read.
inline const QString kCodigoNoSePudoCancelar = QStringLiteral("No se pudo cancelar");

// The account of the RFC the client works for; tests give their own.
using LectorCuentaProdigia = std::function<std::optional<CuentaProdigia>(QString *error)>;

class ClienteProdigia : public stamping::ClientePac {
public:
    ClienteProdigia(stamping::ContextoPac ctx, ConfiguracionProdigia cfg, LectorCuentaProdigia cuenta);
    QString nombre() const override { return stamping::kPacProdigia; }
    stamping::ResultadoTimbrado timbrar(const stamping::SolicitudTimbrado &s) override;
    // The same request again: with REGRESAR_CON_ERROR_307_XML the service
    // answers a document it stamped before with that stamp (code 307), so
    // the document never gets a second one.
    stamping::ResultadoTimbrado recuperar(const stamping::SolicitudTimbrado &s) override;
    bool ofreceRecuperacion() const override { return true; }

private:
    stamping::ContextoPac m_ctx;
    ConfiguracionProdigia m_cfg;
    LectorCuentaProdigia m_cuenta;
};

// Certificate, key and key password of a series, in memory.
struct CredencialesCancelacion {
    QByteArray certificado;
    QByteArray llave;
    QString password;
    ~CredencialesCancelacion();
};
using LectorCredencialesSerie = std::function<std::optional<CredencialesCancelacion>(const QString &serie, QString *error)>;

// Reads them from the series record (CLAFIEL) and the program's data folder.
std::optional<CredencialesCancelacion> CredencialesDeSerie(db::Db &db, const QString &serie, QString *error);

// "UUID|RFCReceptor|RFCEmisor|Total|Motivo[|Sustituye]" for a CFDI,
// "UUID|Motivo[|Sustituye]" for a withholding receipt.
QString ArregloUUIDProdigia(const stamping::SolicitudCancelacion &s);

// The text of a withholding cancellation code; empty when unknown.
QString TextoCodigoCancelacionRetenciones(const QString &codigo);

class ClienteCancelacionProdigia : public stamping::ClienteCancelacion {
public:
    ClienteCancelacionProdigia(stamping::ContextoPac ctx, ConfiguracionProdigia cfg, LectorCuentaProdigia cuenta,
                               LectorCredencialesSerie credenciales);
    QString nombre() const override { return stamping::kPacProdigia; }
    stamping::ResultadoCancelacion cancelar(const stamping::SolicitudCancelacion &s) override;

private:
    stamping::ResultadoCancelacion leeRespuestaCancelacion(const stamping::RespuestaEnvio &enviado,
                                                           const stamping::SolicitudCancelacion &s,
                                                           stamping::ResultadoCancelacion r) const;
    stamping::ContextoPac m_ctx;
    ConfiguracionProdigia m_cfg;
    LectorCuentaProdigia m_cuenta;
    LectorCredencialesSerie m_credenciales;
};

// Factories with the installation's settings, the account of the registered
// RFC and the series record.
std::unique_ptr<stamping::ClientePac> CrearClienteProdigia(const stamping::ContextoPac &ctx);
std::unique_ptr<stamping::ClienteCancelacion> CrearClienteCancelacionProdigia(const stamping::ContextoPac &ctx);

} // namespace nuv::pacs
