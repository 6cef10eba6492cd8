#pragma once
// A stand-in for the Ateb PAC on 127.0.0.1 over HTTPS (the test CA): the
// GeneraTimbre service and its recovery service GeneraTimbreRec, answering
// in the PAC's SOAP shapes with a TFD 1.1 signed by a key of the run. Before
// it stamps it makes the checks every PAC makes (RevisionPac.h) and refuses
// with an Error of that code; it stamps at the PACs' clock (RelojPac.h).
#include "support/FakeHttpServer.h"
#include "support/RevisionPac.h"

#include <QHash>
#include <QString>

namespace nuv::test {

class FakeAteb : public FakeHttpServer {
public:
    enum class Modo {
        Timbrar,    // a new stamp (the stamp of the document again if it had one)
        YaTimbrado, // "El documento ya fue timbrado." (a stamp is made first if there was none)
        Rechazar,   // an Error answer
        Falla500,   // HTTP 500 with a SOAP fault
        Silencio,   // stamps, and never answers
    };
    struct Opciones {
        bool timbreComoMarkup = false;      // the result holds the TFD as elements, not as text
        bool sinEncabezado = false;         // no ResponseHeader in the SOAP header
        bool errorSinDescripcion = false;   // Rechazar: an Error without any Descripcion
        bool recuperacionResponde = false;  // Silencio: the recovery service still answers
        bool recuperacionSinTimbre = false; // the recovery service finds no stamp, even of a stamped document
        QString descripcionRechazo = QStringLiteral("La estructura del comprobante es incorrecta.");
        bool uuidDeLetras = false;          // folios fiscales of letters only, the widest that print
    };
    // The withholding cancellation (CancelacionSimple): the acknowledgement
    // with this CodEstatus, escaped in the result; with no code, the result
    // holds `resultado` alone. Answered with `status`.
    struct CancelacionRetencion {
        QString codEstatus = QStringLiteral("201");
        QString resultado;
        int status = 200;
    };
    static inline const QString kEspacioNombres = QStringLiteral("https://cfdi.timbrado.com.mx/timbradov2");
    static inline const QString kEspacioNombresRetenciones = QStringLiteral("https://cfdi.timbrado.com.mx/retencion/");
    static inline const QString kEspacioNombresCancelaRet = QStringLiteral("https://cfdi.timbrado.com.mx/cancelaret/");
    static inline const QString kRfcProvCertif = QStringLiteral("SAT970701NN3");
    static inline const QString kCertificadoSat = QStringLiteral("30001000000500003456");

    FakeAteb();
    ~FakeAteb() override;

    // https://127.0.0.1:<port> + path
    QString urlHttps(const QString &path) const;
    QString urlTimbrado() const { return urlHttps(QStringLiteral("/timbradov2/wsTimbrado.asmx")); }
    QString urlRecuperacion() const { return urlHttps(QStringLiteral("/wsTimbradoRec.asmx")); }
    QString urlRetenciones() const { return urlHttps(QStringLiteral("/retencion/wsRetencion.asmx")); }
    QString urlCancelaRetenciones() const { return urlHttps(QStringLiteral("/cancelaret/wsCancela.asmx")); }
    void setCancelacionRetencion(const CancelacionRetencion &c);
    // The acknowledgement of the last CancelacionSimple answered with a code.
    QByteArray ultimoAcuse() const;

    void setModo(Modo m);
    void setOpciones(const Opciones &o);
    // What the checks before stamping take (another clock, issuers out of the SAT's list).
    void setRevision(const OpcionesRevisionPac &r);

    // Requests received per operation ("GeneraTimbre", "GeneraTimbreRec").
    int peticiones(const QString &operacion) const;
    // Of the last request: the decoded cfdiBytes, the account, the SOAPAction.
    QByteArray ultimoCfdi() const;
    QString ultimoUsuario() const;
    QString ultimoPassword() const;
    // Namespace of the last request's operation element.
    QString ultimoEspacioNombres() const;
    // The stamp the fake keeps for a document seal (empty when none).
    QByteArray timbreDe(const QString &sello) const;
    // Public key (PEM) of the SelloSAT signatures.
    static QByteArray clavePublicaPem();
    // A TFD 1.1 for a document seal, as the PAC writes it: fresh UUID,
    // stamped at `fecha` (invalid: now by the PACs' clock), SelloSAT signed
    // over the stamp's cadena.
    static QByteArray nuevoTimbre(const QString &selloCfd, bool uuidDeLetras = false, const QDateTime &fecha = {});
    // The stamp a PAC gave a document stored long ago, two minutes after its
    // date (the first date of its cadena).
    static QByteArray timbreDeSuFecha(const QString &selloCfd, const QString &cadena);

protected:
    void serve(Connection &c) override;

private:
    FakeHttpResponse responder(const HttpRequestRecord &req);
    FakeHttpResponse cancelacionRetencion(const QByteArray &solicitud);

    mutable std::mutex m_datos;
    Modo m_modo = Modo::Timbrar;
    Opciones m_opciones;
    OpcionesRevisionPac m_revision;
    QHash<QString, int> m_cuenta;
    QHash<QString, QByteArray> m_timbres; // by SelloCFD
    QByteArray m_ultimoCfdi;
    QString m_usuario, m_password, m_espacioNombres;
    CancelacionRetencion m_cancelacion;
    QByteArray m_acuse;
};

} // namespace nuv::test
