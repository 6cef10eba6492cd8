/*
 * Posts a SOAP envelope over HTTP and looks for a Fault in the answer, turning one into its own
 * error. The parsing is a single forward pass: each helper starts on an open element and leaves
 * the reader at that element's end, so the caller's loop goes on with the next sibling. Names are
 * compared without their namespace prefix.
 */
#include "platform/net/SoapClient.h"

#include <QXmlStreamReader>

namespace nuv::net {

namespace {

// Text of the first direct child called childName; reads to the end element.
void readFirstChildText(QXmlStreamReader& xml, QStringView childName, QString& target)
{
    while (xml.readNextStartElement()) {
        // An empty first match leaves target empty, so a later sibling of the same name can still
        // fill it.
        if (xml.name() == childName && target.isEmpty())
            target = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        else
            xml.skipCurrentElement();
    }
}

// Takes both SOAP versions by child name, without checking which one the envelope declares. Fields
// whose elements are absent stay empty.
void readFault(QXmlStreamReader& xml, SoapFault& fault)
{
    // Positioned on <Fault>; reads up to its end element.
    while (xml.readNextStartElement()) {
        const auto name = xml.name();
        if (name == u"faultcode") {
            fault.code = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (name == u"faultstring") {
            fault.string = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (name == u"detail" || name == u"Detail") {
            // A detail usually holds nested elements. Without IncludeChildElements they would
            // raise a reader error, and parseSoapFault would then drop the whole Fault.
            fault.detail = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (name == u"Code") {
            readFirstChildText(xml, u"Value", fault.code); // Subcode values are not wanted
        } else if (name == u"Reason") {
            readFirstChildText(xml, u"Text", fault.string);
        } else {
            xml.skipCurrentElement();
        }
    }
}

} // namespace

std::optional<SoapFault> parseSoapFault(const QByteArray& text)
{
    QXmlStreamReader xml(text);
    if (!xml.readNextStartElement() || xml.name() != u"Envelope")
        return std::nullopt;
    while (xml.readNextStartElement()) {
        if (xml.name() != u"Body") {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            if (xml.name() == u"Fault") {
                SoapFault fault;
                readFault(xml, fault);
                // Text cut off inside the Fault gives nothing, not a half-filled one.
                if (xml.hasError())
                    return std::nullopt;
                return fault;
            }
            xml.skipCurrentElement();
        }
        // Only the first Body is searched.
        return std::nullopt;
    }
    return std::nullopt;
}

SoapResult postSoap(const QString& endpoint, const QString& soapAction, const QByteArray& envelope,
                    const HttpOptions& options)
{
    const HeaderList headers{{"Content-Type", "text/xml; charset=utf-8"}, {"SOAPAction", soapAction.toUtf8()}};
    SoapResult r;
    // Assigns just the HttpResult part; fault stays empty until the parse below.
    static_cast<HttpResult&>(r) = httpRequest("POST", endpoint, headers, envelope, options);
    // Servers commonly send a Fault with status 500, so error answers are parsed too. Other
    // failures keep their own code.
    if (r.error == NetError::Ok || r.error == NetError::HttpError) {
        r.fault = parseSoapFault(r.body);
        if (r.fault)
            r.error = NetError::SoapFault;
    }
    return r;
}

} // namespace nuv::net
