/*
 * Plays a stamping service over HTTPS for the tests. A connection first gets its TLS layer; then
 * the handler pulls the operation, account and document out of the SOAP envelope, records them and
 * picks an answer from the configured mode, the checks made before stamping and the stamps already
 * kept. Stamps are kept by document seal, so a repeated document gets the same stamp and a
 * recovery request can find it. Settings, records and stamps share one mutex, because tests use
 * the accessors while requests are served.
 */
#include "support/FakeAteb.h"

#include "support/RelojPac.h"
#include "support/TestTls.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUuid>
#include <QXmlStreamReader>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace nuv::test {

namespace {

// The key is made on the first call and shared by signing and clavePublicaPem(), so a signature
// verifies only against the key exported by the same process. Callers borrow the pointer and must
// not free it.
EVP_PKEY *claveSat()
{
    static EVP_PKEY *clave = EVP_RSA_gen(2048);
    return clave;
}

// Returns the raw signature, or an empty array when an OpenSSL step fails.
QByteArray firmaSha256(const QByteArray &datos)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    size_t n = 0;
    // With a null buffer the signing call only reports the largest size needed: 256 bytes for a
    // 2048-bit RSA key, which later becomes 344 characters of Base64.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, claveSat()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char *>(datos.constData()),
                       size_t(datos.size())) != 1)
        return {};
    QByteArray firma(qsizetype(n), '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(firma.data()), &n,
                       reinterpret_cast<const unsigned char *>(datos.constData()), size_t(datos.size())) != 1)
        return {};
    // The second call writes the real length into n, which may be below the reserved size.
    firma.resize(qsizetype(n));
    return firma;
}

struct Peticion {
    QString operacion;
    QString espacioNombres;
    QString usuario, password;
    // Decoded from cfdiBytes or xmlBytes, whichever came, so for CancelacionSimple this is the
    // cancellation request.
    QByteArray cfdi;
};

// Reads in one forward pass and matches local names, so the prefixes a client picks don't matter.
// On malformed XML atEnd() turns true and the fields read so far are returned, with no error
// reported.
Peticion leerPeticion(const QByteArray &cuerpo)
{
    Peticion p;
    QXmlStreamReader r(cuerpo);
    bool enBody = false;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const QString n = r.name().toString();
        if (n == QLatin1String("Body")) {
            enBody = true;
        } else if (enBody && p.operacion.isEmpty()) {
            // The first element inside Body names the operation. Once it is set, later elements
            // fall through to the names below, so the account is accepted in the header or in the
            // body.
            p.operacion = n;
            p.espacioNombres = r.namespaceUri().toString();
        } else if (n == QLatin1String("UserName")) {
            p.usuario = r.readElementText();
        } else if (n == QLatin1String("Password")) {
            p.password = r.readElementText();
        } else if (n == QLatin1String("cfdiBytes") || n == QLatin1String("xmlBytes")) {
            p.cfdi = QByteArray::fromBase64(r.readElementText().toLatin1());
        }
    }
    return p;
}

// The seal is the document's key in the stamp store; the two RFCs only fill the ResponseHeader of
// a successful answer.
struct Cfdi {
    QString sello, rfcEmisor, rfcReceptor;
};

// The issuer's RFC comes from RfcE when that attribute exists and from Rfc otherwise. Empty input
// gives three empty strings.
Cfdi leerCfdi(const QByteArray &xml)
{
    Cfdi c;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        // The root's seal: an invoice's withheld taxes are "Retenciones" too.
        if (c.sello.isEmpty() && (r.name() == QLatin1String("Comprobante") || r.name() == QLatin1String("Retenciones")))
            c.sello = r.attributes().value(QLatin1String("Sello")).toString();
        else if (r.name() == QLatin1String("Emisor"))
            c.rfcEmisor = r.attributes().hasAttribute(QLatin1String("RfcE"))
                              ? r.attributes().value(QLatin1String("RfcE")).toString()
                              : r.attributes().value(QLatin1String("Rfc")).toString();
        else if (r.name() == QLatin1String("Receptor"))
            c.rfcReceptor = r.attributes().value(QLatin1String("Rfc")).toString();
    }
    return c;
}

// Builds both element names from the operation: GeneraTimbre gives GeneraTimbreResponse holding
// GeneraTimbreResult. Header and result are inserted as they are, so the caller must pass
// well-formed markup or text already escaped.
QByteArray sobre(const QByteArray &encabezado, const QString &operacion, const QByteArray &resultado,
               const QString &espacioNombres = FakeAteb::kEspacioNombres)
{
    const QByteArray ns = espacioNombres.toUtf8();
    const QByteArray op = operacion.toUtf8();
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">" +
           encabezado + "<soap:Body><" + op + "Response xmlns=\"" + ns + "\"><" + op + "Result>" + resultado + "</" + op +
           "Result></" + op + "Response></soap:Body></soap:Envelope>";
}

// Turns a document into text that can sit inside the result element; the client's XML parser
// undoes it once and has the document back.
QByteArray escapar(const QByteArray &xml)
{
    return QString::fromUtf8(xml).toHtmlEscaped().toUtf8();
}

} // namespace

FakeAteb::FakeAteb()
{
    setHandler([this](const HttpRequestRecord &req) { return responder(req); });
}

FakeAteb::~FakeAteb()
{
    // Stopping only in the base destructor would be too late: the mutex and the hashes the handler
    // uses are destroyed before the base class is.
    stop();
}

QString FakeAteb::urlHttps(const QString &path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path);
}

// Applies from the next request that takes the lock. responder() holds it while it chooses an
// answer, so a change never lands in the middle of one.
void FakeAteb::setModo(Modo m)
{
    std::lock_guard lock(m_datos);
    m_modo = m;
}

void FakeAteb::setOpciones(const Opciones &o)
{
    std::lock_guard lock(m_datos);
    m_opciones = o;
}

void FakeAteb::setRevision(const OpcionesRevisionPac &r)
{
    std::lock_guard lock(m_datos);
    m_revision = r;
}

int FakeAteb::peticiones(const QString &operacion) const
{
    std::lock_guard lock(m_datos);
    // value() gives 0 for an operation never received and, unlike operator[], adds no entry.
    // Requests that got a fault or no answer count too.
    return m_cuenta.value(operacion);
}

QByteArray FakeAteb::ultimoCfdi() const
{
    std::lock_guard lock(m_datos);
    return m_ultimoCfdi;
}

QString FakeAteb::ultimoUsuario() const
{
    std::lock_guard lock(m_datos);
    return m_usuario;
}

QString FakeAteb::ultimoEspacioNombres() const
{
    std::lock_guard lock(m_datos);
    return m_espacioNombres;
}

void FakeAteb::setCancelacionRetencion(const CancelacionRetencion &c)
{
    std::lock_guard lock(m_datos);
    m_cancelacion = c;
}

// The XML before escaping, to compare with what the client has after unescaping. An answer without
// a code leaves the previous acknowledgement in place.
QByteArray FakeAteb::ultimoAcuse() const
{
    std::lock_guard lock(m_datos);
    return m_acuse;
}

QString FakeAteb::ultimoPassword() const
{
    std::lock_guard lock(m_datos);
    return m_password;
}

QByteArray FakeAteb::timbreDe(const QString &sello) const
{
    std::lock_guard lock(m_datos);
    return m_timbres.value(sello);
}

QByteArray FakeAteb::clavePublicaPem()
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_PUBKEY(bio.get(), claveSat());
    char *data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    // The BIO owns the memory behind data, so the bytes are copied here, before bio is freed on
    // return.
    return QByteArray(data, n);
}

// The handshake must come before the base class reads any HTTP. If it fails, the handler never
// runs and nothing is recorded.
void FakeAteb::serve(Connection &c)
{
    const TestTls *tls = TestTls::instance();
    if (!tls || !c.startTls(tls->serverContext()))
        return;
    FakeHttpServer::serve(c);
}

// Only builds the stamp and touches no instance member, so it needs no lock; storing it is left to
// responder().
QByteArray FakeAteb::nuevoTimbre(const QString &sello, bool uuidDeLetras, const QDateTime &cuando)
{
    QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // Each digit becomes a letter by its value modulo 6: 0 gives A, 5 gives F, 6 gives A again and
    // 9 gives D. The text stays hexadecimal and keeps its 36 characters.
    if (uuidDeLetras) {
        for (QChar &c : uuid) {
            if (c.isDigit())
                c = QChar(u'A' + (c.unicode() - u'0') % 6);
        }
    }
    const QString fecha = (cuando.isValid() ? cuando : AhoraPacCentro()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // The signed text holds the same values as the attributes below, so a verifier can rebuild it
    // from the stamp. A value changed in only one of the two places would make SelloSAT fail to
    // verify.
    const QString cadena = QStringLiteral("||1.1|%1|%2|%3|%4|%5||").arg(uuid, fecha, kRfcProvCertif, sello, kCertificadoSat);
    const QByteArray selloSat = firmaSha256(cadena.toUtf8()).toBase64();
    return "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:schemaLocation=\"http://www.sat.gob.mx/TimbreFiscalDigital "
           "http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd\" "
           "Version=\"1.1\" UUID=\"" + uuid.toUtf8() + "\" FechaTimbrado=\"" + fecha.toUtf8() + "\" RfcProvCertif=\"" +
           kRfcProvCertif.toUtf8() + "\" SelloCFD=\"" + sello.toUtf8() + "\" NoCertificadoSAT=\"" + kCertificadoSat.toUtf8() +
           "\" SelloSAT=\"" + selloSat + "\" />";
}

QByteArray FakeAteb::timbreDeSuFecha(const QString &sello, const QString &cadena)
{
    // The pipes on both sides make the pattern match a whole field. A first date of
    // 2024-01-31T23:59:00 gives a stamp at 2024-02-01T00:01:00; with no valid date, nuevoTimbre()
    // falls back to the current PAC time.
    static const QRegularExpression fecha(QStringLiteral("\\|(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)\\|"));
    const QDateTime f = QDateTime::fromString(fecha.match(cadena).captured(1), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return nuevoTimbre(sello, false, f.isValid() ? f.addSecs(120) : QDateTime());
}

// The order of the tests decides which setting wins: cancellation, silence, the 500 fault,
// recovery, Rechazar, the result of the checks and, last, stamping.
FakeHttpResponse FakeAteb::responder(const HttpRequestRecord &req)
{
    const Peticion p = leerPeticion(req.body);
    const Cfdi cfdi = leerCfdi(p.cfdi);
    // Held to the end so that looking up a seal and storing its stamp are one step; otherwise two
    // requests with the same seal could get different stamps. The mutex is not recursive, so
    // nothing called from here may use the public setters or getters.
    std::lock_guard lock(m_datos);
    m_cuenta[p.operacion] += 1;
    m_ultimoCfdi = p.cfdi;
    m_usuario = p.usuario;
    m_password = p.password;
    m_espacioNombres = p.espacioNombres;

    // Cancellations obey m_cancelacion alone; the mode and the options don't touch them.
    if (p.operacion == QLatin1String("CancelacionSimple"))
        return cancelacionRetencion(p.cfdi);

    // A document stamped before is answered from its stamp; a new one is
    // checked first, as every PAC checks it.
    const bool nuevo = p.operacion == QLatin1String("GeneraTimbre") && !m_timbres.contains(cfdi.sello);
    // An empty value means that the checks passed or that they were not run, as for a known seal
    // or a recovery request.
    const std::optional<RechazoPac> revision = nuevo ? RevisarAntesDeTimbrar(p.cfdi, m_revision) : std::nullopt;
    // With recuperacionResponde a recovery request skips this branch and reaches the lookup below,
    // so a client can lose the first answer and then fetch that same stamp. A document the checks
    // refuse is not stored here.
    if (m_modo == Modo::Silencio && !(m_opciones.recuperacionResponde && p.operacion == QLatin1String("GeneraTimbreRec"))) {
        // Stamped, and the answer lost on the way.
        if (nuevo && !revision)
            m_timbres.insert(cfdi.sello, nuevoTimbre(cfdi.sello, m_opciones.uuidDeLetras));
        return FakeHttpResponse::neverAnswer();
    }
    // Returns before stamping, so the fault leaves no new stamp behind.
    if (m_modo == Modo::Falla500) {
        FakeHttpResponse r = FakeHttpResponse::xml(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
            "<soap:Body><soap:Fault><faultcode>soap:Server</faultcode><faultstring>Server was unable to process request. "
            "---&gt; Object reference not set to an instance of an object.</faultstring><detail /></soap:Fault></soap:Body>"
            "</soap:Envelope>",
            500);
        return r;
    }
    // Errors pass through here as well, so timbreComoMarkup changes their form too. In text form a
    // description is escaped twice, as part of the Error and again with the whole result, and
    // takes two parses to read.
    auto resultado = [&](const QByteArray &tfd) { return m_opciones.timbreComoMarkup ? tfd : escapar(tfd); };
    auto error = [&](const QByteArray &codigo, const QString &descripcion) {
        const QByteArray e = descripcion.isEmpty()
                                 ? "<Error Codigo=\"" + codigo + "\" />"
                                 : "<Error Codigo=\"" + codigo + "\" Descripcion=\"" + descripcion.toHtmlEscaped().toUtf8() + "\" />";
        return resultado(e);
    };
    QByteArray encabezado = "<soap:Header />";
    QByteArray cuerpo;
    // Tested before the refusal modes, so Rechazar and YaTimbrado don't affect recovery. It looks
    // a stamp up and never makes one.
    if (p.operacion == QLatin1String("GeneraTimbreRec")) {
        const QByteArray tfd = m_timbres.value(cfdi.sello);
        cuerpo = tfd.isEmpty() || m_opciones.recuperacionSinTimbre
                     ? error("404", QStringLiteral("No existe un timbre para el documento."))
                     : resultado(tfd);
    } else if (m_modo == Modo::Rechazar && p.espacioNombres == kEspacioNombresRetenciones) {
        // The withholding service's own shape: the description as a child.
        cuerpo = resultado("<Error><Codigo>301</Codigo>" +
                           (m_opciones.errorSinDescripcion
                                ? QByteArray()
                                : "<DescripcionError>" + m_opciones.descripcionRechazo.toHtmlEscaped().toUtf8() + "</DescripcionError>") +
                           "</Error>");
    } else if (m_modo == Modo::Rechazar) {
        cuerpo = error("301", m_opciones.errorSinDescripcion ? QString() : m_opciones.descripcionRechazo);
    } else if (revision && p.espacioNombres == kEspacioNombresRetenciones) {
        cuerpo = resultado("<Error><Codigo>" + revision->codigo.toUtf8() + "</Codigo><DescripcionError>" +
                           (revision->texto + QStringLiteral(" [ ") + revision->detalle + QStringLiteral(" ]")).toHtmlEscaped().toUtf8() +
                           "</DescripcionError></Error>");
    } else if (revision) {
        cuerpo = error(revision->codigo.toUtf8(),
                       revision->detalle.isEmpty() ? revision->texto : revision->texto + QStringLiteral(" ") + revision->detalle);
    } else {
        // A known seal gets its stored stamp back, with the same UUID and date. A new stamp is
        // stored even if the mode then answers 307, so recovery can return the stamp that refusal
        // speaks of.
        QByteArray tfd = m_timbres.value(cfdi.sello);
        if (tfd.isEmpty())
            m_timbres.insert(cfdi.sello, tfd = nuevoTimbre(cfdi.sello, m_opciones.uuidDeLetras));
        if (m_modo == Modo::YaTimbrado && p.espacioNombres == kEspacioNombresRetenciones) {
            // The withholding service's own shape of the refusal.
            cuerpo = resultado("<Error><Codigo>307</Codigo><DescripcionError>Ya existe un timbre para el CFDI [ El documento "
                               "ya fu\xC3\xA9 timbrado ]</DescripcionError></Error>");
        } else if (m_modo == Modo::YaTimbrado) {
            cuerpo = error("307", QStringLiteral("El documento ya fue timbrado."));
        } else {
            cuerpo = resultado(tfd);
            const QString ahora = AhoraPacCentro().toString(Qt::ISODate);
            // The CFDI Id is the stamp's UUID cut out of its text: 6 skips the attribute name, the
            // equals sign and the quote, and 36 is the length of a UUID with hyphens. This relies
            // on UUID being the first attribute that matches.
            if (!m_opciones.sinEncabezado)
                encabezado = "<soap:Header><ResponseHeader trackId=\"" +
                             QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() + "\" RequestDateTime=\"" +
                             ahora.toUtf8() + "\" IPCaller=\"127.0.0.1\" ClienteId=\"4521\" Estatus=\"OK\" ID=\"1\" "
                             "Detail=\"Timbrado exitoso\" Ambiente=\"PRUEBAS\" xmlns=\"" + kEspacioNombres.toUtf8() +
                             "\"><CFDI Id=\"" + tfd.mid(tfd.indexOf("UUID=\"") + 6, 36) + "\" FechaHora=\"" +
                             ahora.toUtf8() + "\" RFCEmisor=\"" + cfdi.rfcEmisor.toUtf8() + "\" RFCReceptor=\"" +
                             cfdi.rfcReceptor.toUtf8() + "\" /></ResponseHeader></soap:Header>";
        }
    }
    return FakeHttpResponse::xml(sobre(encabezado, p.operacion, cuerpo));
}

// Runs with m_datos already locked by responder(), so it writes m_acuse without locking.
FakeHttpResponse FakeAteb::cancelacionRetencion(const QByteArray &solicitud)
{
    // The withholding cancellation service answers with the SAT's
    // acknowledgement escaped inside the result, its own code in CodEstatus;
    // a refusal it cannot classify comes as bare text in the result.
    QByteArray resultado;
    if (!m_cancelacion.codEstatus.isEmpty()) {
        QXmlStreamReader r(solicitud);
        QString uuid, rfc;
        while (!r.atEnd()) {
            r.readNext();
            // The UUID may be an element's text or an attribute of Folio. Of several Folio
            // attributes the first non-empty one counts, but a UUID element replaces whatever was
            // found before it.
            if (r.isStartElement() && r.name() == QLatin1String("Cancelacion"))
                rfc = r.attributes().value(QLatin1String("RfcEmisor")).toString();
            else if (r.isStartElement() && r.name() == QLatin1String("UUID"))
                uuid = r.readElementText();
            else if (r.isStartElement() && r.name() == QLatin1String("Folio") && uuid.isEmpty())
                uuid = r.attributes().value(QLatin1String("UUID")).toString();
        }
        // EstatusUUID takes the last three characters of the code: 201 stays whole, and a longer
        // code ending in 201 also gives 201 there, while CodEstatus carries it in full.
        m_acuse = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Acuse xmlns=\"http://cancelaretencion.sat.gob.mx\" Fecha=\"" +
                  AhoraPacCentro().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8() + "\" RfcEmisor=\"" +
                  rfc.toUtf8() + "\"><Folios><UUID>" + uuid.toUtf8() + "</UUID><EstatusUUID>" +
                  m_cancelacion.codEstatus.right(3).toUtf8() + "</EstatusUUID></Folios><CodEstatus>" +
                  m_cancelacion.codEstatus.toUtf8() + "</CodEstatus></Acuse>";
        resultado = escapar(m_acuse);
    } else {
        resultado = escapar(m_cancelacion.resultado.toUtf8());
    }
    // A fault needs both codEstatus and resultado empty and a status other than 200. With any text
    // in the result, a normal envelope goes out under that status, even 500.
    if (m_cancelacion.status != 200 && resultado.isEmpty())
        return FakeHttpResponse::xml(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
            "<soap:Body><soap:Fault><faultcode>soap:Server</faultcode><faultstring>Server was unable to process request."
            "</faultstring><detail /></soap:Fault></soap:Body></soap:Envelope>",
            m_cancelacion.status);
    return FakeHttpResponse::xml(sobre("<soap:Header />", QStringLiteral("CancelacionSimple"), resultado,
                                       kEspacioNombresCancelaRet),
                                 m_cancelacion.status);
}

} // namespace nuv::test
