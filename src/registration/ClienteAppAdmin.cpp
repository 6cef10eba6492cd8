/*
 * Registers a taxpayer with the PAC's administration service over SOAP. A public call first checks
 * the account with cuentaVacia, which also clears the texts of the previous attempt, then builds
 * the envelope, posts it and has LeerRespuesta judge the answer. Two operations are supported,
 * ClienteAdd with the full address and ClienteAdd2 with three fields, and the operation chosen has
 * to be the same for the envelope, the action and the reading. The outcome is a bool plus two
 * members, the service's answer and the error text.
 */
#include "registration/ClienteAppAdmin.h"

#include "platform/settings/Settings.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace nuv::registration {

namespace {

const QString kSoap = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kXsd = QStringLiteral("http://www.w3.org/2001/XMLSchema");

const QString kSinCuentaAdd = QStringLiteral("Debe especificar usuario y contraseña Ateb ClienteADD, NUVFAC");
const QString kSinCuentaAdd2 = QStringLiteral("Debe especificar usuario y contraseña Ateb ClienteADD2, NUVFAC");
// Common start of the fault text for an RFC that is already a customer; the two YaEsCliente
// methods complete it. The result is compared for equality, so every character counts.
const QString kPrefijoYaEsCliente = QStringLiteral("Server was unable to process request. ---> El RFC ya existe como cliente");

// Writes the envelope around the operation element; `cuerpo` adds its children.
QByteArray sobre(const QString& ns, const QString& usuario, const QString& password, const QString& operacion,
                 const std::function<void(QXmlStreamWriter&)>& cuerpo)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"));
    // No element is open yet, so the writer holds these declarations and puts them on the Envelope
    // element that follows.
    w.writeNamespace(kXsi, QStringLiteral("xsi"));
    w.writeNamespace(kXsd, QStringLiteral("xsd"));
    w.writeNamespace(kSoap, QStringLiteral("soap"));
    w.writeStartElement(kSoap, QStringLiteral("Envelope"));
    w.writeStartElement(kSoap, QStringLiteral("Header"));
    // Written into the Header tag just opened, so the elements inside need no prefix. The
    // declaration ends with Header, which is why Body declares it again.
    w.writeDefaultNamespace(ns);
    w.writeStartElement(ns, QStringLiteral("AuthenticationSoapHeader"));
    w.writeTextElement(ns, QStringLiteral("User"), usuario);
    w.writeTextElement(ns, QStringLiteral("Password"), password);
    w.writeEndElement();
    w.writeEndElement();
    w.writeStartElement(kSoap, QStringLiteral("Body"));
    w.writeDefaultNamespace(ns);
    w.writeStartElement(ns, operacion);
    // The callback has to close whatever elements it opens, because the end calls below count on
    // the operation element being the current one.
    cuerpo(w);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// What analiza picks out of an answer. An empty optional means that the element was not there,
// while an empty text means that it was there without content; LeerRespuesta treats the two
// differently.
struct Respuesta {
    bool bienFormada = false;
    std::optional<QString> faultstring;
    std::optional<QString> clienteAddResult;
    std::optional<QString> timbradoUsr;
};

// The service's elements are found by their local names, whatever namespace
// they carry; the fault only inside Envelope/Body/Fault.
Respuesta analiza(const QByteArray& cuerpo)
{
    Respuesta r;
    QXmlStreamReader x(cuerpo);
    // Names of the open elements from the root down; the last one is the parent of the next
    // element to start.
    QStringList ruta;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const QString nombre = x.name().toString();
            // Taken before the new name is added, otherwise an element would be its own parent.
            const QString padre = ruta.isEmpty() ? QString() : ruta.last();
            ruta << nombre;
            auto texto = [&] {
                // This reads up to and including the closing tag, so the loop does not see that
                // end element and the name has to be removed here. Without that the path would
                // stay one level too deep and later parent tests would fail.
                const QString t = x.readElementText(QXmlStreamReader::IncludeChildElements);
                ruta.removeLast();
                return t;
            };
            // The tests compare the direct parent as well as the name and keep the first match, so
            // a TimbradoUsr under another element is ignored.
            if (nombre == QLatin1String("faultstring") && padre == QLatin1String("Fault") && !r.faultstring)
                r.faultstring = texto();
            else if (nombre == QLatin1String("ClienteAddResult") && padre == QLatin1String("ClienteAddResponse")
                     && !r.clienteAddResult)
                r.clienteAddResult = texto();
            else if (nombre == QLatin1String("TimbradoUsr") && padre == QLatin1String("ClienteAdd2Result")
                     && !r.timbradoUsr)
                r.timbradoUsr = texto();
        } else if (x.isEndElement() && !ruta.isEmpty()) {
            ruta.removeLast();
        }
    }
    // An error anywhere, such as a body cut short or an empty one, marks the whole answer as
    // malformed, even if some texts were already found.
    r.bienFormada = !x.hasError();
    return r;
}

QString valor(const settings::Store& store, const QString& nombre, const QString& predeterminado = {})
{
    // A setting that is missing or holds only blanks gives the default; any other value is
    // returned trimmed.
    const QString v = store.value(nombre).trimmed();
    return v.isEmpty() ? predeterminado : v;
}

} // namespace

ConfiguracionAppAdmin LeeConfiguracionAppAdmin(const settings::Store& store)
{
    ConfiguracionAppAdmin c;
    // The account and contact values are taken as stored, with no default, so an empty account is
    // left for cuentaVacia to refuse. Only the address and the namespace below fall back to a
    // default.
    c.UsuarioDistribuidorPac = store.value(ajuste::UsuarioDistribuidorPac);
    c.PasswordDistribuidorPac = store.value(ajuste::PasswordDistribuidorPac);
    c.ContactoDistribuidorPac = store.value(ajuste::ContactoDistribuidorPac);
    c.TelefonoDistribuidorPac = store.value(ajuste::TelefonoDistribuidorPac);
    c.NombreDistribuidorPac = store.value(ajuste::NombreDistribuidorPac);
    c.UrlAppAdmin = valor(store, ajuste::UrlAppAdmin, kUrlAppAdminPredeterminada);
    c.NamespaceAppAdmin = valor(store, ajuste::NamespaceAppAdmin, kNamespaceAppAdminPredeterminado);
    c.RFCDistribuidor = store.value(settings::name::RFCDistribuidor);
    c.NombreDistribuidor = store.value(settings::name::NombreDistribuidor);
    return c;
}

ClienteAppAdmin::ClienteAppAdmin(ConfiguracionAppAdmin configuracion)
    : m_cfg(std::move(configuracion))
    , m_poster([](const QString& url, const QString& action, const QByteArray& envelope, const net::HttpOptions& o) {
        // EnviarAltaClienteAteb sends through the m_poster member, which starts out as this call
        // to net::postSoap.
        return net::postSoap(url, action, envelope, o);
    })
{
}

QString ClienteAppAdmin::YaEsClienteAdd()
{
    return kPrefijoYaEsCliente + QLatin1Char('.');
}

QString ClienteAppAdmin::YaEsClienteAdd2() const
{
    // The distributor's name is part of the expected text: with "X" configured it ends in "para
    // X.". If the setting differs from the name the service writes, an existing customer is read
    // as a failure.
    return kPrefijoYaEsCliente + QStringLiteral(" para ") + m_cfg.NombreDistribuidorPac + QLatin1Char('.');
}

QByteArray ClienteAppAdmin::SobreClienteAdd2(const QString& usuario, const QString& password, const QString& rfc,
                                             const QString& nombre, const QString& correo) const
{
    // Text travels as UTF-8 once; the writer escapes markup characters.
    return sobre(m_cfg.NamespaceAppAdmin, usuario, password, QStringLiteral("ClienteAdd2"), [&](QXmlStreamWriter& w) {
        const QString& ns = m_cfg.NamespaceAppAdmin;
        w.writeTextElement(ns, QStringLiteral("RFC"), rfc);
        // Only the name is trimmed here; the RFC and the mail address go out as the caller gave
        // them.
        w.writeTextElement(ns, QStringLiteral("RazonSocial"), nombre.trimmed());
        w.writeTextElement(ns, QStringLiteral("ContactoEmail"), correo);
    });
}

QByteArray ClienteAppAdmin::SobreClienteAdd(const QString& usuario, const QString& password, const ClienteAlta& c) const
{
    return sobre(m_cfg.NamespaceAppAdmin, usuario, password, QStringLiteral("ClienteAdd"), [&](QXmlStreamWriter& w) {
        const QString& ns = m_cfg.NamespaceAppAdmin;
        w.writeStartElement(ns, QStringLiteral("Cliente"));
        // A list and not a map, so the elements are written in exactly this order. The contact
        // name, contact telephone and RL values come from the settings and not from the taxpayer,
        // while the contact mail is the taxpayer's.
        const QList<QPair<const char*, QString>> campos{
            {"Id", QStringLiteral("0")},
            {"RFC", c.RFC},
            {"RazonSocial", c.RazonSocial},
            {"DireccionCalle", c.Calle},
            {"DireccionNumExterior", c.NumExterior},
            {"DireccionNumInterior", c.NumInterior},
            {"DireccionColonia", c.Colonia},
            {"DireccionDelegacion", c.Delegacion},
            {"DireccionCodigoPostal", c.CP},
            {"DireccionCiudad", c.Ciudad},
            {"DireccionEstado", c.Estado},
            {"DireccionPais", c.Pais},
            {"ContactoNombre", m_cfg.ContactoDistribuidorPac},
            {"ContactoTelefono", m_cfg.TelefonoDistribuidorPac},
            {"ContactoCorreoElec", c.Correo},
            {"RLRFC", m_cfg.RFCDistribuidor},
            {"RLNombre", m_cfg.NombreDistribuidor},
            {"Grupo", QStringLiteral("0")},
        };
        for (const auto& [nombre, v] : campos)
            w.writeTextElement(ns, QString::fromLatin1(nombre), v);
        w.writeEndElement();
    });
}

// Returns true when the call has to stop, with the error text already set. It also empties both
// result texts when the account is complete, so a public call that sends must start with it or a
// message from the previous attempt could remain.
bool ClienteAppAdmin::cuentaVacia(const QString& usuario, const QString& password, Operacion operacion)
{
    m_mensajeErrorAlta.clear();
    m_respuestaAlta.clear();
    // Blanks alone count as empty, but the values themselves are not changed: an account with
    // outer blanks is sent with them.
    if (!usuario.trimmed().isEmpty() && !password.trimmed().isEmpty())
        return false;
    m_mensajeErrorAlta = operacion == Operacion::ClienteAdd ? kSinCuentaAdd : kSinCuentaAdd2;
    return true;
}

bool ClienteAppAdmin::AltaClienteAteb(const QString& usuario, const QString& password, const ClienteAlta& c)
{
    if (cuentaVacia(usuario, password, Operacion::ClienteAdd2))
        return false;
    // The action is the namespace and the operation name joined as they are, so the configured
    // namespace has to end in its own separator.
    return EnviarAltaClienteAteb(SobreClienteAdd2(usuario, password, c.RFC, c.RazonSocial, c.Correo),
                                 m_cfg.NamespaceAppAdmin + QStringLiteral("ClienteAdd2"), Operacion::ClienteAdd2);
}

// Takes the whole address but leaves those parameters unnamed: only the RFC, the name and the mail
// address are sent, the same three that AltaClienteAteb takes from its ClienteAlta.
bool ClienteAppAdmin::AltaClienteAtebNuevo(const QString& usuario, const QString& password, const QString& rfc,
                                           const QString& nombre, const QString&, const QString&, const QString&,
                                           const QString&, const QString&, const QString&, const QString&,
                                           const QString&, const QString&, const QString& correo)
{
    if (cuentaVacia(usuario, password, Operacion::ClienteAdd2))
        return false;
    return EnviarAltaClienteAteb(SobreClienteAdd2(usuario, password, rfc, nombre, correo),
                                 m_cfg.NamespaceAppAdmin + QStringLiteral("ClienteAdd2"), Operacion::ClienteAdd2);
}

// The variant that does send the address, through ClienteAdd. Its answer is read from
// ClienteAddResult and its "already a customer" text has no distributor name.
bool ClienteAppAdmin::AltaClienteAtebCompleto(const QString& usuario, const QString& password, const ClienteAlta& c)
{
    if (cuentaVacia(usuario, password, Operacion::ClienteAdd))
        return false;
    return EnviarAltaClienteAteb(SobreClienteAdd(usuario, password, c),
                                 m_cfg.NamespaceAppAdmin + QStringLiteral("ClienteAdd"), Operacion::ClienteAdd);
}

bool ClienteAppAdmin::EnviarAltaClienteAteb(const QByteArray& envelope, const QString& soapAction, Operacion operacion)
{
    // Expects the result texts to be empty already, as cuentaVacia leaves them, since some of the
    // paths below return without setting one.
    const net::SoapResult r = m_poster(m_cfg.UrlAppAdmin, soapAction, envelope, m_cfg.http);
    // SOAP 1.1 sends its faults with status 500.
    if (r.httpStatus == 200 || r.httpStatus == 500)
        return LeerRespuesta(r.body, operacion);
    // An answer that never came, or one with another status, leaves the
    // error text empty; only a refused plain-http address says why, since
    // nothing was sent.
    if (r.httpStatus == 0)
        m_mensajeErrorAlta = net::plainHttpRefusal(m_cfg.UrlAppAdmin);
    // With status 404, for example, the body is not read and the caller gets false with an empty
    // error text.
    return false;
}

bool ClienteAppAdmin::LeerRespuestaClienteAdd(const QByteArray& respuesta)
{
    // Reads an answer obtained elsewhere. No account check runs on this path, so the texts of an
    // earlier attempt are cleared here.
    m_mensajeErrorAlta.clear();
    m_respuestaAlta.clear();
    return LeerRespuesta(respuesta, Operacion::ClienteAdd);
}

bool ClienteAppAdmin::LeerRespuestaClienteAdd2(const QByteArray& respuesta)
{
    m_mensajeErrorAlta.clear();
    m_respuestaAlta.clear();
    return LeerRespuesta(respuesta, Operacion::ClienteAdd2);
}

bool ClienteAppAdmin::LeerRespuesta(const QByteArray& cuerpo, Operacion operacion)
{
    // Fallback error text for answers that cannot be interpreted: the raw body, so the user sees
    // what the service sent.
    const QString todo = QStringLiteral("ErrDescription: ") + QString::fromUtf8(cuerpo);
    const Respuesta r = analiza(cuerpo);
    if (!r.bienFormada) {
        m_mensajeErrorAlta = todo;
        return false;
    }
    // A fault or result element without text is a failure of the read.
    auto sinTexto = [&](const QString& elemento) {
        // Sets the error text and returns false, so a caller can return the result directly;
        // m_respuestaAlta is left untouched.
        m_mensajeErrorAlta = QStringLiteral(" Error: 91\r\nDescripción")
            + QStringLiteral("El elemento %1 de la respuesta no tiene texto.").arg(elemento);
        return false;
    };
    // Looked at before the result element, so an answer holding both is judged by its fault.
    if (r.faultstring) {
        if (r.faultstring->isEmpty())
            return sinTexto(QStringLiteral("faultstring"));
        m_respuestaAlta = r.faultstring->trimmed();
        const QString yaEsCliente = operacion == Operacion::ClienteAdd ? YaEsClienteAdd() : YaEsClienteAdd2();
        // The service reports an existing customer as a fault, but for the registration that is a
        // success: true is returned, the error text stays empty and m_respuestaAlta holds the
        // fault text.
        if (m_respuestaAlta == yaEsCliente)
            return true;
        m_mensajeErrorAlta = m_respuestaAlta;
        return false;
    }
    // Only the element of the requested operation counts; a ClienteAdd2 answer read as ClienteAdd
    // ends in the fallback text below.
    const std::optional<QString>& resultado = operacion == Operacion::ClienteAdd ? r.clienteAddResult : r.timbradoUsr;
    if (!resultado) {
        m_mensajeErrorAlta = todo;
        return false;
    }
    if (resultado->isEmpty())
        return sinTexto(operacion == Operacion::ClienteAdd ? QStringLiteral("ClienteAddResult")
                                                           : QStringLiteral("TimbradoUsr"));
    // Any text in the result element is a success and is kept trimmed; its content is not examined
    // further.
    m_respuestaAlta = resultado->trimmed();
    return true;
}

} // namespace nuv::registration
