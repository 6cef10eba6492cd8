/*
 * Builds the cancellation-related requests, signs them with the series' key and writes each as an
 * XML file in the series' folder. Every request follows the same path: leeSerie fills a Datos with
 * paths, password and RFC, the request method adds UUID, date, body and file name, and firma
 * parses, signs and saves. The order matters, since firma relies on the paths and password that
 * leeSerie left there. The free functions beside the class make PKCS#12 containers and write
 * files; firma shares their file writer but needs no container.
 */
#include "signing/db/SolicitudesSat.h"

#include "platform/crypto/Certificate.h"
#include "platform/crypto/Encoding.h"
#include "platform/crypto/Pkcs12.h"
#include "platform/crypto/PrivateFile.h"
#include "platform/db/Db.h"
#include "platform/ui/MessageBox.h"
#include "platform/xml/Dom.h"
#include "platform/xml/Escape.h"
#include "platform/xml/Signature.h"
#include "signing/Codificacion.h"
#include "signing/Sello.h"
#include "signing/db/RegistroSeries.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

namespace nuv::signing {

namespace {

// raiz declares both namespaces on every root. Canonical XML 1.0 includes namespace declarations
// in what is signed, so changing them changes the digest even though no element uses the prefixes.
const QString kNsXsd = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString kNsXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// Tables whose FECHA a request may carry: identifiers never come from outside.
const QStringList &tablasFecha()
{
    // Entries must stay in upper case: fechaDocumento trims and uppercases the name before looking
    // it up, so " facturas " is found as "FACTURAS".
    static const QStringList t{QStringLiteral("FACTURAS"),  QStringLiteral("NOTASCRED"), QStringLiteral("NOTASCARGO"),
                               QStringLiteral("NOTASDESC"), QStringLiteral("TRASLADOS"), QStringLiteral("PAGOS"),
                               QStringLiteral("RETENCIONES"), QStringLiteral("PPENDIENTES")};
    return t;
}

// Starts with a blank so that calls can be chained: att("Motivo", "01") gives a blank followed by
// Motivo="01". The value is escaped here, so callers pass it raw; escaping it earlier would escape
// it twice.
QString att(const QString &nombre, const QString &valor)
{
    return QLatin1Char(' ') + nombre + QStringLiteral("=\"") + xml::escapeAttribute(valor) + QLatin1Char('"');
}

// Leaves the start tag open on purpose: the caller appends its own attributes and then the closing
// ">".
QString raiz(const QString &nombre, const QString &ns)
{
    return QLatin1Char('<') + nombre + att(QStringLiteral("xmlns"), ns) + att(QStringLiteral("xmlns:xsd"), kNsXsd)
           + att(QStringLiteral("xmlns:xsi"), kNsXsi);
}

void falla(const QString &texto)
{
    ui::messages().error(texto, kTituloSolicitudes);
}

// The key is read straight from the series' key file: no key container is
// written for a request, though the boxes name where it would stand.
bool sinContenedor()
{
    ui::messages().info(QStringLiteral("El Archivo Especificado en : ") + RutaContenedorPFX()
                            + QStringLiteral(" de NUV No Existe o no Contiene el Archivo"),
                        kTituloSolicitudes);
    falla(kMsgErrorPfx);
    // The constant false lets callers show both boxes and fail in one statement.
    return false;
}

} // namespace

bool EsUuid(const QString &s)
{
    // Anchored at both ends, so a UUID in braces or with a leading blank fails; cancelacion trims
    // before asking. Upper and lower case digits both pass.
    static const QRegularExpression re(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return re.match(s).hasMatch();
}

const QStringList &MotivosCancelacion()
{
    static const QStringList m{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04")};
    return m;
}

std::optional<QByteArray> CrearContenedorPFX(const QString &rutaKey, const QString &rutaCer, const QString &password,
                                             QString *error)
{
    const auto key = LeerLlavePrivada(rutaKey, password);
    const auto cert = crypto::Certificate::fromFile(rutaCer, error);
    // Both files are read before either is judged. When the key fails, its message replaces
    // whatever the certificate left in error, so with two failures the key is the one told.
    if (!key || !cert) {
        if (error && !key)
            *error = kMsgPasswordKey;
        return std::nullopt;
    }
    QByteArray pw = password.toUtf8();
    // Declared after pw, so it is destroyed first and wipes the UTF-8 copy while that still
    // exists, after the container has been made.
    crypto::ScopedCleanse limpiar(pw);
    return crypto::createPkcs12(*cert, *key, pw, crypto::Pkcs12Profile::Modern, error);
}

QString RutaContenedorPFX()
{
    return QDir(CarpetaArchivosPrograma()).filePath(QStringLiteral("pfxpkcs12.pfx"));
}

bool CrearArchivoPFX(const QString &rutaKey, const QString &rutaCer, const QString &password, const QString &destino,
                     QString *error)
{
    auto pfx = CrearContenedorPFX(rutaKey, rutaCer, password, error);
    if (!pfx)
        return false;
    // The result is kept aside so that the container in memory is wiped whether or not the write
    // worked.
    const bool ok = crypto::writePrivateFile(destino, *pfx, error);
    crypto::cleanse(*pfx);
    return ok;
}

bool GuardarArchivoBinario(const QString &ruta, const QByteArray &bytes)
{
    QSaveFile f(ruta);
    // The chain stops at the first failure. Without a successful commit, QSaveFile discards its
    // temporary file and an existing target stays as it was; a short write counts as a failure
    // because the byte count is compared.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

bool GuardarArchivoBinario(const QString &ruta, const QString &texto)
{
    // The argument type picks the encoding: a QString is converted here, while a QByteArray goes
    // out unchanged. Pass UTF-8 XML as bytes, as firma does.
    return GuardarArchivoBinario(ruta, crypto::toWindows1252(texto));
}

// Takes the caller's own string by reference, since wiping a copy would leave the secret in place.
QString LimpiarDatoSensible(QString &texto)
{
    crypto::cleanse(texto);
    return {};
}

// Working state of a single request, created on the stack by each request method and handed on by
// reference, which keeps the password in one Datos. The destructor wipes it on every way out,
// early returns included.
struct SolicitudesSat::Datos {
    QString serie;
    QString rutaCer;
    QString rutaKey;
    QString password;
    QString ruta;
    QString fecha;
    QString rfc;
    QString uuid;
    QString cuerpo;
    QString archivoFinal;
    ~Datos() { crypto::cleanse(password); }
};

// The register is kept by reference and must outlive this object. The PAC's RFC goes into the
// receiver-side requests only; cancellations do not carry it.
SolicitudesSat::SolicitudesSat(RegistroSeries &registro, QString rfcPacEnviaSolicitud)
    : m_registro(registro), m_rfcPac(std::move(rfcPacEnviaSolicitud))
{
}

bool SolicitudesSat::leeSerie(const QString &serie, Datos &d)
{
    // Cleared as soon as the series is being read, so a request that fails after this point does
    // not leave the previous file's path in rutaFinal().
    m_rutaFinal.clear();
    m_rutaAcuse.clear();
    d.serie = serie;
    // A series not configured ends the request without a message: the caller
    // answers that the operation failed.
    const auto registro = m_registro.leer(serie);
    if (!registro)
        return false;
    QString error;
    // Tells the failures apart: a missing series ends silently, a password that does not open
    // shows the container boxes, and anything else shows the error text.
    RegistroSeries::FallaCredenciales porQue{};
    auto cred = m_registro.credenciales(*registro, &error, &porQue);
    if (!cred) {
        if (porQue == RegistroSeries::FallaCredenciales::SinSerie)
            return false;
        // A sealed password that does not open gives no key, as a wrong one
        // does.
        if (porQue == RegistroSeries::FallaCredenciales::SinPassword)
            return sinContenedor();
        falla(error);
        return false;
    }
    d.rutaCer = cred->rutaCer;
    d.rutaKey = cred->rutaKey;
    d.password = cred->password.trimmed();
    crypto::cleanse(cred->password);
    d.ruta = registro->ruta;
    // Set before the request is built, so the acknowledgement folder is known even if a later step
    // fails.
    m_rutaAcuse = d.ruta;

    db::Query v = m_registro.db().query(QStringLiteral("SELECT RFC FROM VARSIS"));
    if (!v.next())
        return false;
    // The company's own RFC: it becomes RfcEmisor in a cancellation and RfcReceptor in the
    // receiver's requests.
    d.rfc = v.text(QStringLiteral("RFC"));
    return true;
}

// A table name cannot be bound as a parameter, so it is joined into the SQL only after matching
// the fixed list. The where text must likewise be a literal of the code, with its values in
// params.
bool SolicitudesSat::fechaDocumento(const QString &tabla, const QString &where, const QVariantList &params, Datos &d,
                                    bool ahoraSiFalta)
{
    const QString t = tabla.trimmed().toUpper();
    if (!tablasFecha().contains(t)) {
        falla(QStringLiteral("Tabla de documentos no válida: ") + tabla);
        return false;
    }
    db::Query q = m_registro.db().query(QStringLiteral("SELECT FECHA FROM ") + t + where, params);
    QDateTime fecha;
    if (q.next())
        fecha = q.dateTime(QStringLiteral("FECHA"));
    // Covers a missing row as well, since fecha then keeps its default, invalid value. A
    // cancellation fails here, while an acceptance or rejection goes on with the current time.
    if (!fecha.isValid()) {
        if (!ahoraSiFalta)
            return false;
        fecha = QDateTime::currentDateTime();
    }
    // For example, 5 March 2024 at 9:07:03 becomes 2024-03-05T09:07:03, with no zone or fraction.
    d.fecha = fecha.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return true;
}

bool SolicitudesSat::cancelacion(const QString &serie, qint64 folio, const QString &tabla, const QString &ns,
                                 const QString &motivo, const QString &folioSustitucion)
{
    // The arguments are checked before any database or key access. The match is exact, so "1" is
    // refused where "01" passes.
    if (!MotivosCancelacion().contains(motivo)) {
        falla(QStringLiteral("Especifique el motivo de cancelación (01, 02, 03 o 04)"));
        return false;
    }
    if (motivo == QLatin1String("01") && !EsUuid(folioSustitucion.trimmed())) {
        falla(QStringLiteral("El motivo 01 requiere el folio fiscal (UUID) del comprobante que sustituye"));
        return false;
    }
    Datos d;
    if (!leeSerie(serie, d))
        return false;
    db::Query q = m_registro.db().query(
        QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {serie, folio});
    if (q.next())
        d.uuid = q.text(QStringLiteral("UUID"));
    // No request without the document's UUID.
    if (d.uuid.trimmed().isEmpty())
        return false;
    if (!fechaDocumento(tabla, QStringLiteral(" WHERE SERIE = ? AND FOLIO = ?"), {serie, folio}, d, false))
        return false;

    QString folioXml = QStringLiteral("<Folio") + att(QStringLiteral("UUID"), d.uuid)
                       + att(QStringLiteral("Motivo"), motivo);
    // For motivos 02 to 04 the replacing UUID is left out, even if the caller gave one.
    if (motivo == QLatin1String("01"))
        folioXml += att(QStringLiteral("FolioSustitucion"), folioSustitucion.trimmed());
    folioXml += QStringLiteral("></Folio>");
    d.cuerpo = raiz(QStringLiteral("Cancelacion"), ns) + att(QStringLiteral("Fecha"), d.fecha)
               + att(QStringLiteral("RfcEmisor"), d.rfc) + QStringLiteral("><Folios>") + folioXml
               + QStringLiteral("</Folios></Cancelacion>");
    // Serie A with folio 15 gives CancelXMLA15.xml, so repeating the request for a document reuses
    // the same name.
    d.archivoFinal = QStringLiteral("CancelXML") + serie + QString::number(folio) + QStringLiteral(".xml");
    return firma(d);
}

bool SolicitudesSat::FirmarSolicitudCancelacion(const QString &serie, qint64 folio, const QString &tablaDocumento,
                                                const QString &motivo, const QString &folioSustitucion)
{
    return cancelacion(serie, folio, tablaDocumento, kNsCancelacionCfdi, motivo, folioSustitucion);
}

bool SolicitudesSat::FirmarSolicitudCancelacionRetenciones(const QString &serie, qint64 folio, const QString &motivo,
                                                           const QString &folioSustitucion)
{
    // Withholding receipts differ from CFDIs only in the fixed table and the namespace; the checks
    // and the signing are shared.
    return cancelacion(serie, folio, QStringLiteral("RETENCIONES"), kNsCancelacionRetenciones, motivo,
                       folioSustitucion);
}

bool SolicitudesSat::FirmarConsultaRelacionados(const QString &serie, const QString &uuid)
{
    Datos d;
    if (!leeSerie(serie, d))
        return false;
    // Trimmed once here, because the same value goes into the body and into the file name. This
    // request carries no date, so no document table is read.
    d.uuid = uuid.trimmed();
    d.cuerpo = raiz(QStringLiteral("PeticionConsultaRelacionados"), kNsCancelacionCfdi)
               + att(QStringLiteral("RfcPacEnviaSolicitud"), m_rfcPac) + att(QStringLiteral("RfcReceptor"), d.rfc)
               + att(QStringLiteral("Uuid"), d.uuid) + QStringLiteral("></PeticionConsultaRelacionados>");
    d.archivoFinal = QStringLiteral("RelCR") + d.uuid + QStringLiteral(".xml");
    return firma(d);
}

bool SolicitudesSat::FirmarAceptacionRechazo(const QString &serie, const QString &uuid, const QString &respuesta,
                                             const QString &tabla)
{
    Datos d;
    if (!leeSerie(serie, d))
        return false;
    d.uuid = uuid.trimmed();
    if (!fechaDocumento(tabla, QStringLiteral(" WHERE UUID = ?"), {d.uuid}, d, true))
        return false;
    // The UUID and the answer are element text here, not attributes, hence escapeText instead of
    // att. The answer is written as given.
    d.cuerpo = raiz(QStringLiteral("SolicitudAceptacionRechazo"), kNsCancelacionCfdi)
               + att(QStringLiteral("Fecha"), d.fecha) + att(QStringLiteral("RfcPacEnviaSolicitud"), m_rfcPac)
               + att(QStringLiteral("RfcReceptor"), d.rfc) + QStringLiteral("><Folios><UUID>")
               + xml::escapeText(d.uuid) + QStringLiteral("</UUID><Respuesta>") + xml::escapeText(respuesta)
               + QStringLiteral("</Respuesta></Folios></SolicitudAceptacionRechazo>");
    d.archivoFinal = QStringLiteral("ARecAR") + d.uuid + QStringLiteral(".xml");
    return firma(d);
}

// Expects a complete Datos. An unreadable key or certificate ends in the same container boxes,
// while a parse or signing failure shows the signature message.
bool SolicitudesSat::firma(const Datos &d)
{
    const auto key = LeerLlavePrivada(d.rutaKey, d.password);
    if (!key)
        return sinContenedor();
    const auto cert = crypto::Certificate::fromFile(d.rutaCer);
    if (!cert)
        return sinContenedor();
    QString error;
    xml::Document doc = xml::Document::parse(d.cuerpo.toUtf8(), &error);
    xml::SigningIdentity id;
    // The handle comes from key, so key has to stay in scope until signEnveloped has returned.
    id.privateKey = key->handle();
    id.certificateDer = cert->der();
    id.serial = xml::SigningIdentity::Serial::CertificateNumber;
    // The null test comes first, so a body that did not parse is never handed to the signer.
    if (doc.isNull() || !xml::signEnveloped(doc, id, &error)) {
        falla(kMsgErrorFirma);
        return false;
    }
    const QString destino = RutaDocumentoSerie(d.ruta, d.archivoFinal);
    // One line: the short declaration, then the signed root with a blank
    // before every "/>" (the serialiser escapes ">" in values and text, so
    // "/>" only closes an empty element). The signature covers the tree, not
    // these bytes.
    QByteArray cuerpo = doc.toBytes(false).trimmed();
    cuerpo.replace("/>", " />");
    if (!GuardarArchivoBinario(destino, QByteArrayLiteral("<?xml version=\"1.0\" ?>") + cuerpo + "\r\n")) {
        ui::messages().error(kMsgErrorArchivoXml);
        falla(kMsgErrorFirma);
        return false;
    }
    // Set only once the file is in place, so a non-empty path stands for a written request.
    m_rutaFinal = destino;
    return true;
}

} // namespace nuv::signing
