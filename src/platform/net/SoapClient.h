#pragma once
// SOAP 1.1 POST of a ready-made envelope, and reading of a SOAP Fault.
#include "platform/net/Http.h"

#include <optional>

namespace nuv::net {

struct SoapFault {
    QString code;    // faultcode (SOAP 1.1) or Code/Value (SOAP 1.2)
    QString string;  // faultstring (SOAP 1.1) or Reason/Text (SOAP 1.2)
    QString detail;  // text content of detail/Detail, if any
};

struct SoapResult : HttpResult {
    std::optional<SoapFault> fault;
    QString bodyText() const { return QString::fromUtf8(body); }
};

// The Fault inside Envelope/Body, whatever the prefixes; nothing when the
// text is not a SOAP envelope or holds no Fault.
std::optional<SoapFault> parseSoapFault(const QByteArray& xml);

// POSTs the envelope (UTF-8) with "Content-Type: text/xml; charset=utf-8" and
// "SOAPAction: <soapAction>" (sent as given, no quotes added). A Fault in the
// answer, whatever its status, gives NetError::SoapFault; the status and body
// are kept for callers that read the answer themselves.
SoapResult postSoap(const QString& endpoint, const QString& soapAction, const QByteArray& envelope,
                    const HttpOptions& options = {});
inline SoapResult postSoap(const QString& endpoint, const QString& soapAction, const QString& envelope,
                           const HttpOptions& options = {})
{
    return postSoap(endpoint, soapAction, envelope.toUtf8(), options);
}

// Keeps the options of one service so that each call passes only its data.
class SoapClient {
public:
    explicit SoapClient(HttpOptions options = {}) : m_options(std::move(options)) {}
    HttpOptions& options() { return m_options; }
    const HttpOptions& options() const { return m_options; }
    SoapResult post(const QString& endpoint, const QString& soapAction, const QByteArray& envelope) const
    {
        return postSoap(endpoint, soapAction, envelope, m_options);
    }

private:
    HttpOptions m_options;
};

} // namespace nuv::net
