#pragma once
// A stand-in for the configuration service on 127.0.0.1 over HTTPS: the
// ConsultaMultipac, ConsultaURLMultipac and ConsultaUsuariosPacs operations
// (NuSOAP-style rpc/encoded answers whose Resp holds "||"-framed records).
#include "support/FakeHttpServer.h"

#include <QHash>
#include <QString>

namespace nuv::test {

class FakeConfiguracion : public FakeHttpServer {
public:
    FakeConfiguracion();
    ~FakeConfiguracion() override;

    // "https://127.0.0.1:<port>" (the base address the client is given).
    QString base() const;
    // The Resp text of an operation ("ConsultaMultipac", ...).
    void setResp(const QString &operacion, const QString &resp);
    // Instead of an answer: a SOAP fault, or an HTTP status.
    void setFalla(const QString &operacion, int status);
    int peticiones(const QString &operacion) const;
    QString ultimoRfc() const;

protected:
    void serve(Connection &c) override;

private:
    FakeHttpResponse responder(const HttpRequestRecord &req);
    mutable std::mutex m_datos;
    QHash<QString, QString> m_resp;
    QHash<QString, int> m_falla;
    QHash<QString, int> m_cuenta;
    QString m_rfc;
};

} // namespace nuv::test
