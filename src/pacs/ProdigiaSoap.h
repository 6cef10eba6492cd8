#pragma once
// What the Prodigia stamping and cancellation clients share: the operation of
// each request kind in the environment in force, the envelope with the
// account, the exchange behind the wait window and the reading of the
// service's `return` element.

#include "stamping/ContratoPac.h"
#include "stamping/EnvioSoap.h"

#include "platform/xml/Dom.h"

#include <QList>
#include <QString>
#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::pacs {

// Installation settings.
// Override the address of the PACS row when set.
inline const QString kAjusteProdigiaEndpoint = QStringLiteral("ProdigiaEndpoint");
inline const QString kAjusteProdigiaEndpointRetenciones = QStringLiteral("ProdigiaEndpointRetenciones");
inline const QString kAjusteProdigiaNamespace = QStringLiteral("ProdigiaNamespace");
inline const QString kAjusteProdigiaNamespaceRetenciones = QStringLiteral("ProdigiaNamespaceRetenciones");

inline const QString kProdigiaNamespacePorOmision = QStringLiteral("timbrado.ws.pade.mx");
inline const QString kProdigiaNamespaceRetencionesPorOmision = QStringLiteral("timbradoretenciones.ws.pade.mx");

inline const QString kCaptionProdigia = QStringLiteral(" Enviando petición, espere un momento... ");

enum class AmbienteProdigia { Produccion, Prueba };
// The program is built for the PAC's production service; the test one is
// reached only by a configuration made for it.
inline constexpr auto kAmbienteProdigia = AmbienteProdigia::Produccion;

enum class PeticionProdigia { Timbrado, TimbradoRetencion, Cancelacion, CancelacionRetenciones };

struct ConfiguracionProdigia {
    AmbienteProdigia ambiente = kAmbienteProdigia;
    QString espacioNombres = kProdigiaNamespacePorOmision;
    QString espacioNombresRetenciones = kProdigiaNamespaceRetencionesPorOmision;
    QString endpoint;            // empty: the PACS row's address
    QString endpointRetenciones; // the same for withholding receipts
    static ConfiguracionProdigia deInstalacion();

    // The one address rule: the setting when there is one, else the PACS row.
    QString direccion(stamping::TipoDocumentoPac tipo, const QString &dePacs) const;
};

// Request element of a kind in an environment ("tim:timbrado", ...).
QString OperacionProdigia(PeticionProdigia tipo, AmbienteProdigia ambiente);
// Element of the answer's Body that wraps `return` ("ns2:timbradoResponse", ...).
QString RespuestaOperacionProdigia(PeticionProdigia tipo, AmbienteProdigia ambiente);

struct CuentaProdigia {
    QString usuario;
    QString password;
    QString contrato;
    ~CuentaProdigia();
};

// The account of an RFC in USUARIOSPACS (PAC "PRODIGIA"), password and
// contract opened in memory; an empty one when there is none. nullopt with
// the reason when it cannot be read or opened.
std::optional<CuentaProdigia> LeerCuentaProdigia(db::Db &db, const QString &rfc, QString *error);

struct CampoProdigia {
    QString nombre;
    QString valor;
    bool cdata = false; // the value goes in one CDATA section
};

// The whole envelope: the account fields, the client's fields in order and
// the fixed options of the kind.
QByteArray SobreProdigia(PeticionProdigia tipo, const ConfiguracionProdigia &cfg, const CuentaProdigia &cuenta,
                         const QList<CampoProdigia> &campos);

// One POST behind the wait window. An answer with another status than 200
// carries its body in the message.
stamping::RespuestaEnvio EnviarPeticionProdigia(const stamping::ContextoPac &ctx, const QString &endpoint,
                                                const QString &soapAction, const QByteArray &sobre,
                                                const QString &serie, qint32 folio);

// The document held as text in the answer's first `return` element. Null,
// with the message for the user, when the answer is not XML or has none;
// *retornoIlegible tells that the `return` text itself is not XML.
xml::Document LeerRetornoProdigia(const QByteArray &cuerpo, QString *mensaje, bool *retornoIlegible = nullptr);

// Text of a child path of the inner document ("timbradoOk",
// "cancelaciones/cancelacion/codigo"); nullopt when absent.
std::optional<QString> CampoRetorno(const xml::Document &doc, const QString &ruta);

} // namespace nuv::pacs
