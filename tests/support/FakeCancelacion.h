#pragma once
// Stand-ins on 127.0.0.1 (HTTPS, the test CA) for the Ateb PAC's cancellation
// service and the SAT's CFDI status service (ConsultaCFDIService), answering
// in the shapes those services publish.
#include "support/FakeHttpServer.h"

#include <QHash>
#include <QString>

namespace nuv::test {

class FakeHttpsServer : public FakeHttpServer {
public:
    ~FakeHttpsServer() override { stop(); }
    QString urlHttps(const QString &path) const;

protected:
    void serve(Connection &c) override;
};

class FakeAtebCancelacion : public FakeHttpsServer {
public:
    enum class Modo {
        Acuse,       // CodigoError empty and an acknowledgement with EstatusUUID = estatus
        Rechazo,     // CodigoError and Mensaje, no acknowledgement
        SinAcuse,    // CodigoError empty, no acknowledgement
        Vacia,       // HTTP 200 with an empty body
        Falla500,    // HTTP 500 with a SOAP fault
        Corta,       // the connection is closed without an answer
        Pendientes,  // CodigoError empty and a pending-requests acknowledgement, CodEstatus = estatus, two UUIDs
        AcuseDado,   // CodigoError empty and the acknowledgement given to respondeAcuse
        CodigoDado,  // the CodigoError given to respondeCodigo, byte for byte, and a Mensaje
    };
    static inline const QString kEspacioNombres = QStringLiteral("https://cfdi.timbrado.com.mx/cancelaservices");

    FakeAtebCancelacion();
    ~FakeAtebCancelacion() override { stop(); }
    QString urlCancelacion() const { return urlHttps(QStringLiteral("/cancelaservices/CancelaCFDIs.asmx")); }
    QString urlServicios() const { return urlHttps(QStringLiteral("/CancelacionServices/CancelacionServices.asmx")); }

    void responde(Modo modo, const QString &estatus = QStringLiteral("201"));
    // Answers every request with this acknowledgement, byte for byte.
    void respondeAcuse(const QByteArray &acuse);
    // Answers every request with this CodigoError, byte for byte.
    void respondeCodigo(const QByteArray &codigo);
    // The next requests are answered in these modes, one each, in order;
    // then as before.
    void respondeEnOrden(const QList<Modo> &modos);

    struct Recibido {
        QString operacion, soapAction, usuario, password;
        QByteArray solicitud; // decoded xmlBytes
        QByteArray cuerpo;    // the whole envelope
    };
    QList<Recibido> recibidos() const;
    // The acknowledgement it sends for a UUID, byte for byte.
    static QByteArray acuse(const QString &uuid, const QString &rfcEmisor, const QString &estatus);
    // The pending-requests acknowledgement it sends, its lines ended by CR LF
    // (the CR as a character reference, so that it survives the parser) and
    // by a bare LF.
    static QByteArray acusePendientes(const QString &estatus);
    static inline const QString kPendientes[] = {QStringLiteral("11111111-2222-3333-4444-555555555555"),
                                                 QStringLiteral("66666666-7777-8888-9999-AAAAAAAAAAAA")};

private:
    FakeHttpResponse responder(const HttpRequestRecord &req);
    mutable std::mutex m_m;
    Modo m_modo = Modo::Acuse;
    QList<Modo> m_enOrden;
    QString m_estatus = QStringLiteral("201");
    QByteArray m_acuse;
    QByteArray m_codigo;
    QList<Recibido> m_recibidos;
};

class FakeSatEstatus : public FakeHttpsServer {
public:
    struct Estado {
        QString estado = QStringLiteral("Vigente");
        QString estatusCancelacion;
        QString esCancelable = QStringLiteral("Cancelable con aceptación");
    };
    FakeSatEstatus();
    ~FakeSatEstatus() override { stop(); }
    QString url() const { return urlHttps(QStringLiteral("/ConsultaCFDIService.svc")); }

    // A CFDI the service knows, by its printed data.
    void registra(const QString &rfcEmisor, const QString &rfcReceptor, const QString &total, const QString &uuid,
                  const Estado &e);
    void cambia(const QString &uuid, const Estado &e);
    // The expressions received, as the CDATA held them.
    QStringList expresiones() const;

private:
    FakeHttpResponse responder(const HttpRequestRecord &req);
    struct Cfdi {
        QString re, rr, tt;
        Estado estado;
    };
    mutable std::mutex m_m;
    QHash<QString, Cfdi> m_cfdis; // by UUID, upper case
    QStringList m_expresiones;
};

} // namespace nuv::test
