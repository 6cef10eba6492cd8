#pragma once
// A stand-in for the DFacture PAC on 127.0.0.1 over HTTPS (the test CA): one
// WCF-style SOAP service (IWSTimbradoSOAP) that stamps CFDI and withholding
// receipts with a TFD 1.1, answers "already stamped" (506) with the stamped
// document, cancels with a chosen code and hands out the acknowledgement.
// A new document is first checked as every PAC checks it (RevisionPac.h) and
// refused with that code; stamps are dated by the PACs' clock (RelojPac.h).
#include "support/FakeHttpServer.h"
#include "support/RevisionPac.h"

#include <QHash>
#include <QMap>
#include <QString>

namespace nuv::test {

class FakeDFacture : public FakeHttpServer {
public:
    enum class Modo {
        Timbrar,    // 100 with the stamp's fields (the stamp of the document again if it had one)
        YaTimbrado, // 506 with the stamped document (a stamp is made first if there was none)
        Rechazar,   // code 301 with message and detail
        Falla500,   // HTTP 500 with a SOAP fault
        Silencio,   // stamps, and never answers
        Corta,      // stamps (or takes a cancellation), and drops the connection without an answer
        CuerpoVacio, // HTTP 200 with nothing in it
    };
    static inline const QString kEspacioNombres = QStringLiteral("http://tempuri.org/");
    static inline const QString kNsResultado = QStringLiteral("http://schemas.datacontract.org/2004/07/WSTimbrado");

    FakeDFacture();
    ~FakeDFacture() override;

    QString urlServicio() const;

    void setModo(Modo m);
    // What the checks before stamping take (another clock, issuers out of the SAT's list).
    void setRevision(const OpcionesRevisionPac &r);
    // The code CancelarCFDI / CancelacionRetenciones answer ("201", ...); an
    // empty code answers a SOAP fault with HTTP 500.
    void setCodigoCancelacion(const QString &codigo);
    void setCodigoSubirPfx(const QString &codigo);
    // The acknowledgement AcuseCancelacion returns (decoded bytes).
    void setAcuse(const QByteArray &acuse);
    // The inner markup of an operation's result, in place of the fake's own
    // answer (the receiver-side services), with that HTTP status; prefix
    // "a" is bound; quitaResultado gives the fake's own answer back.
    void setResultado(const QString &operacion, const QByteArray &markup, int status = 200);
    void quitaResultado(const QString &operacion);

    // Requests received per operation.
    int peticiones(const QString &operacion) const;
    // The leaves of the last request of an operation, by name.
    QMap<QString, QString> ultima(const QString &operacion) const;
    QByteArray timbreDe(const QString &sello) const;
    // The UUIDs issued for each document (its Serie and Folio), in order:
    // more than one is a document stamped twice.
    QMap<QString, QStringList> emitidos() const;
    // Milliseconds a stamping request waits before it is stamped and answered.
    void setDemora(int ms);
    // A proxy in front of the service: once the PAC has done its part (a
    // stamp made), the client gets the proxy's own page with that status
    // instead of the PAC's answer. 0: no proxy. `veces` > 0: only the
    // first that many cancellation answers are the proxy's.
    void setProxy(int status, int veces = 0);
    // The next `veces` acknowledgement requests are read and left unanswered
    // (the connection dropped).
    void setAcuseSinRespuesta(int veces);
    // Checks a document it already stamped too, before it looks for that
    // stamp (its 72 hours among the checks), as a stricter PAC may.
    void setRevisaAntesDeSuTimbre(bool revisa);
    // The account it knows: any request with another user or password (an
    // empty one too) gets the service's in-band refusal, code "300" and its
    // message, HTTP 200, and nothing else is done. Empty user: no check.
    void setCuenta(const QString &usuario, const QString &password);
    static inline const QString kMsgCuentaInvalida = QStringLiteral("Usuario o contraseña inválidos");

protected:
    void serve(Connection &c) override;

private:
    FakeHttpResponse responder(const HttpRequestRecord &req);

    mutable std::mutex m_datos;
    Modo m_modo = Modo::Timbrar;
    OpcionesRevisionPac m_revision;
    QString m_codigoCancelacion = QStringLiteral("201");
    QString m_codigoPfx = QStringLiteral("100");
    QByteArray m_acuse;
    QHash<QString, std::pair<QByteArray, int>> m_resultados;
    QHash<QString, int> m_cuenta;
    QHash<QString, QMap<QString, QString>> m_ultimas;
    QHash<QString, QByteArray> m_timbres; // by the document's seal
    QMap<QString, QStringList> m_emitidos;
    int m_demora = 0;
    int m_proxy = 0;
    int m_proxyVeces = 0;
    int m_acuseSinRespuesta = 0;
    bool m_revisaAntes = false;
    QString m_usuario, m_password;
};

} // namespace nuv::test
