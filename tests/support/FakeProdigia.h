#pragma once
// A stand-in for the Prodigia (PADE) SOAP service on 127.0.0.1 over HTTPS
// (the test CA): timbrado / timbradoPrueba / timbradoRet and cancelar /
// cancelarConOpciones / cancelarRet, answering in the service's shapes
// (a JAX-WS envelope whose `return` holds servicioTimbrado or servicioCancel
// as text). Stamps are TFD 1.1 signed by the fake SAT key of FakeAteb,
// dated by the PACs' clock (RelojPac.h). A new document is first checked as
// every PAC checks it (RevisionPac.h): timbradoOk false with that code.
#include "support/FakeHttpServer.h"
#include "support/RevisionPac.h"

#include <QHash>
#include <QString>

namespace nuv::test {

class FakeProdigia : public FakeHttpServer {
public:
    enum class Modo {
        Timbrar,       // a new stamp (the stored one, with code 307, when the seal was stamped before)
        Rechazar,      // timbradoOk false with a code and message
        RechazarSinMensaje, // timbradoOk false with a code and no message (cancellation: statusOk false, no mensaje)
        SinResultado,  // a servicioTimbrado with neither timbradoOk nor a code (an empty servicioCancel)
        RetornoNoXml,  // a return element whose text is not XML
        Silencio,      // stamps, and never answers
        SilencioUnaVez, // the same for one request, then Timbrar
        Falla500,      // HTTP 500 with a SOAP fault
        CuerpoVacio,   // HTTP 200 with nothing in it
        ModoPruebas,   // stamps and marks the answer as a test stamp
    };
    static inline const QString kNamespace = QStringLiteral("timbrado.ws.pade.mx");
    static inline const QString kNamespaceRetenciones = QStringLiteral("timbradoretenciones.ws.pade.mx");
    static inline const QString kCodigoRechazo = QStringLiteral("CFDI40102");
    static inline const QString kMensajeRechazo =
        QStringLiteral("El resultado de la digestión debe ser igual al resultado de la desencripción del sello.");

    struct Peticion {
        QString operacion;
        QString contrato, usuario, password;
        QByteArray cfdi;      // cfdiXml / xml as received
        QString rfcEmisor, arregloUUID, keyPass;
        QByteArray cert, key; // decoded
        QStringList opciones;
        QString modoPrueba; // withholding stamping only
        QByteArray soapAction;
    };

    FakeProdigia();
    ~FakeProdigia() override;

    QString urlHttps(const QString &path) const;
    QString urlServicio() const { return urlHttps(QStringLiteral("/servicio/Timbrado4.0")); }

    void setModo(Modo m);
    // What the checks before stamping take (another clock, issuers out of the SAT's list).
    void setRevision(const OpcionesRevisionPac &r);
    // Cancellation: statusOk true with this code for the UUID ("201", "1205", ...);
    // an empty code gives statusOk false with codigoRechazo.
    void setCancelacion(const QString &codigo, const QString &codigoRechazo = QStringLiteral("301"));
    // The acknowledgement the cancellation returns (Base64 of these bytes).
    static QByteArray acuse(const QString &uuid, const QString &estatus);
    // Bytes returned in place of acuse()'s (empty: acuse()'s).
    void setAcuseCancelacion(const QByteArray &bytes);

    int peticiones(const QString &operacion) const;
    Peticion ultima() const;
    // The stamp kept for a document seal (empty when none).
    QByteArray timbreDe(const QString &sello) const;

protected:
    void serve(Connection &c) override;

private:
    FakeHttpResponse responder(const HttpRequestRecord &req);
    mutable std::mutex m_datos;
    Modo m_modo = Modo::Timbrar;
    OpcionesRevisionPac m_revision;
    QString m_codigoCancelacion = QStringLiteral("201");
    QString m_codigoRechazo = QStringLiteral("301");
    QByteArray m_acuseCancelacion;
    QHash<QString, int> m_cuenta;
    QHash<QString, QByteArray> m_timbres; // by SelloCFD
    Peticion m_ultima;
};

} // namespace nuv::test
