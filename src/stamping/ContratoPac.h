#pragma once
// What every PAC client and the dispatcher agree on: one request (the sealed
// bytes of a document with the PAC's endpoint) and one result (stamped,
// rejected, unknown, or not sent). No window reads a flag an earlier call left
// behind: the result travels back to the caller.

#include "platform/net/Http.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace nuv::db {
class Db;
}

namespace nuv::stamping {

// The PAC names of the configuration tables (compared in upper case).
inline const QString kPacAteb = QStringLiteral("ATEB");
inline const QString kPacDFacture = QStringLiteral("DFACTURE");
inline const QString kPacProdigia = QStringLiteral("PRODIGIA");

enum class EstadoTimbrado {
    NoEnviado,   // nothing reached the PAC (no account, no endpoint, refused
                 // connection, unknown name): another PAC may be tried
    Rechazado,   // the PAC answered and did not stamp
    Desconocido, // the request left and no complete answer came back: the PAC
                 // may have stamped; only its recovery may follow
    Timbrado,    // a UUID is stored with the document
};

enum class TipoDocumentoPac {
    Cfdi,        // invoices, notes, transfers, payment receipts
    Retenciones, // withholding receipts
};

struct SolicitudTimbrado {
    TipoDocumentoPac tipo = TipoDocumentoPac::Cfdi;
    QString serie;
    qint32 folio = 0;
    QByteArray xmlSellado; // exactly the bytes stored in DATOSELECTRONICA.XMLSELLADO
    QString soapAction;    // of this PAC's PACS row
    QString endpoint;      // of this PAC's PACS row
};

// What the installation lacks for a PAC, when that is why nothing was sent.
enum class FaltaPac {
    Nada,
    Cuenta,    // no account (or its password does not open)
    Direccion, // no address of its stamping service
    Cliente,   // this version has no client for it
};

struct ResultadoTimbrado {
    EstadoTimbrado estado = EstadoTimbrado::NoEnviado;
    QString pac;         // PAC of the last attempt
    QString statusHttp;  // decimal HTTP status, or the transport's number; empty when nothing was sent
    QString mensaje;     // the reason for the user (MensajeErrorPac); never holds a secret
    QString codigo;      // the PAC's code when it refused the document ("305"); empty otherwise
    QString causa;       // why the exchange failed (connection, TLS, HTTP status), in the user's words
    FaltaPac falta = FaltaPac::Nada;
    QString uuid;        // when stamped
    QStringList avisos;  // after a stored stamp: what failed apart (QR image, final file)
    int intentos = 0;

    bool timbrado() const { return estado == EstadoTimbrado::Timbrado; }
};

// One PAC's client. A client stores the stamp it obtains (through the stamp
// storage) before it returns Timbrado.
class ClientePac {
public:
    virtual ~ClientePac() = default;
    virtual QString nombre() const = 0;
    virtual ResultadoTimbrado timbrar(const SolicitudTimbrado &solicitud) = 0;
    // Asks the PAC for the stamp of a document it may have stamped already
    // (after an answer that never came). Never sends the document for a new
    // stamp. Rechazado only when the PAC's recovery answered, in its own
    // documented form, that it holds no stamp of it; a refusal of the same
    // document sent again says nothing of the first request. The default has
    // no recovery: the result stays Desconocido.
    virtual ResultadoTimbrado recuperar(const SolicitudTimbrado &)
    {
        ResultadoTimbrado r;
        r.estado = EstadoTimbrado::Desconocido;
        r.pac = nombre();
        r.mensaje = QStringLiteral("El PAC %1 no ofrece la recuperación del timbre.").arg(nombre());
        return r;
    }
    // False when recuperar() is the default above: such a PAC is asked again
    // with the same sealed document, which it answers with the stamp it holds.
    virtual bool ofreceRecuperacion() const { return false; }
    // True when the client has an address of its own (an installation
    // setting), so it can be asked although its PACS row has none, as before
    // the first configuration download.
    virtual bool direccionPropia() const { return false; }
};

// The SAT's codes of a PAC refusal that no other PAC would answer otherwise:
// the certificate is not the issuer's (303), the document's date lies
// outside the certificate's validity (305), or outside the 72 hours before
// the request (401).
inline const QString kCodigoPacCertificadoDeOtroRfc = QStringLiteral("303");
inline const QString kCodigoPacFueraDeVigencia = QStringLiteral("305");
inline const QString kCodigoPacFueraDeVentana = QStringLiteral("401");

// What a client is made with.
struct ContextoPac {
    db::Db *db = nullptr;        // the company database of the document
    QWidget *ventana = nullptr;  // parent of the wait window; null: no window
    QString rfcRegistro;         // the installation's registered RFC
    QString nombrePC;            // this workstation's name
    net::HttpOptions http;       // timeouts and, in tests, the trusted CA
    // A stamp is checked against TimbreFiscalDigitalv11.xsd before it is
    // kept; a stamp the user brings back for a stored document is judged by
    // its seal alone.
    bool esquemaTimbre = true;
    // A stamp brought back for a document stored before: only the stamp and
    // its fields are kept. It is not counted again, no after-stamp step or QR
    // image follows (the caller makes its own), no alert is shown and a text
    // that is refused is not kept.
    bool recuperacion = false;
};

using FabricaClientePac = std::function<std::unique_ptr<ClientePac>(const ContextoPac &)>;

} // namespace nuv::stamping
