#include "support/RevisionPac.h"

#include "support/RelojPac.h"
#include "support/TestPaths.h"

#include <QFileInfo>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#ifdef NUV_CON_XSLT
#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#endif

#include <memory>
#include <mutex>

namespace nuv::test {

namespace {

const QString kNsCfdi40 = QStringLiteral("http://www.sat.gob.mx/cfd/4");
const QString kNsRetenciones20 = QStringLiteral("http://www.sat.gob.mx/esquemas/retencionpago/2");

struct Leido {
    bool bienFormado = false;
    bool retencion = false;
    QString raiz, espacio, version, fecha, sello, certificado, noCertificado, rfcEmisor;
};

Leido leer(const QByteArray &xml)
{
    Leido l;
    QXmlStreamReader r(xml);
    int profundidad = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isEndElement())
            --profundidad;
        if (!r.isStartElement())
            continue;
        ++profundidad;
        const auto a = r.attributes();
        if (profundidad == 1) {
            l.raiz = r.name().toString();
            l.espacio = r.namespaceUri().toString();
            l.retencion = l.raiz == QLatin1String("Retenciones");
            l.version = a.value(QLatin1String("Version")).toString();
            l.fecha = a.value(l.retencion ? QLatin1String("FechaExp") : QLatin1String("Fecha")).toString();
            l.sello = a.value(QLatin1String("Sello")).toString();
            l.certificado = a.value(QLatin1String("Certificado")).toString();
            l.noCertificado = a.value(QLatin1String("NoCertificado")).toString();
        } else if (profundidad == 2 && r.name() == QLatin1String("Emisor") && l.rfcEmisor.isEmpty()) {
            l.rfcEmisor = a.value(l.retencion ? QLatin1String("RfcE") : QLatin1String("Rfc")).toString();
        }
    }
    l.bienFormado = !r.hasError();
    return l;
}

struct X509Free {
    void operator()(X509 *x) const { X509_free(x); }
};

QDateTime utc(const ASN1_TIME *t)
{
    struct tm tm {};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
        return {};
    return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), QTime(tm.tm_hour, tm.tm_min, tm.tm_sec), QTimeZone::utc());
}

QString uniqueIdentifier(X509 *x)
{
    X509_NAME *n = X509_get_subject_name(x);
    const int i = X509_NAME_get_index_by_NID(n, NID_x500UniqueIdentifier, -1);
    if (i < 0)
        return {};
    unsigned char *utf8 = nullptr;
    const int len = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(n, i)));
    if (len < 0)
        return {};
    const QString v = QString::fromUtf8(reinterpret_cast<const char *>(utf8), len);
    OPENSSL_free(utf8);
    return v;
}

#ifdef NUV_CON_XSLT
void callar(void *, const char *, ...) {}

// The SAT's cadena transforms, compiled once per run.
class Transformaciones {
public:
    static Transformaciones &una()
    {
        static Transformaciones t;
        return t;
    }
    std::optional<QByteArray> cadena(const QByteArray &xml, bool retencion)
    {
        std::lock_guard lock(m_mutex);
        xsltStylesheetPtr hoja = hojaDe(retencion);
        if (!hoja)
            return std::nullopt;
        xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), "cfdi.xml", nullptr, XML_PARSE_NONET);
        if (!doc)
            return std::nullopt;
        xmlDocPtr res = xsltApplyStylesheet(hoja, doc, nullptr);
        std::optional<QByteArray> out;
        if (res) {
            xmlChar *texto = nullptr;
            int len = 0;
            if (xsltSaveResultToString(&texto, &len, res, hoja) == 0) {
                out = QByteArray(reinterpret_cast<const char *>(texto), len);
                xmlFree(texto);
            }
            xmlFreeDoc(res);
        }
        xmlFreeDoc(doc);
        return out;
    }

private:
    xsltStylesheetPtr hojaDe(bool retencion)
    {
        xsltStylesheetPtr &h = retencion ? m_retencion : m_cfdi;
        if (h || satDir().isEmpty())
            return h;
        const QString ruta = satDir() + (retencion ? QStringLiteral("/www.sat.gob.mx/esquemas/retencionpago/2/retenciones.xslt")
                                                   : QStringLiteral("/www.sat.gob.mx/sitio_internet/cfd/4/cadenaoriginal_4_0/"
                                                                    "cadenaoriginal_4_0.xslt"));
        if (QFileInfo::exists(ruta)) {
            // The transforms declare XSLT 2.0 and warn on it; the warnings say nothing here.
            xsltSetGenericErrorFunc(nullptr, &callar);
            h = xsltParseStylesheetFile(reinterpret_cast<const xmlChar *>(ruta.toUtf8().constData()));
        }
        return h;
    }
    std::mutex m_mutex;
    xsltStylesheetPtr m_cfdi = nullptr;
    xsltStylesheetPtr m_retencion = nullptr;
};
#endif

// The seal verifies with the certificate: over the SAT's cadena when it can
// be made here, otherwise only as a signature of the certificate's key.
bool selloValido(const QByteArray &xml, const Leido &l, X509 *cert)
{
    const QByteArray sello = QByteArray::fromBase64(l.sello.toLatin1());
    EVP_PKEY *llave = X509_get0_pubkey(cert);
    if (sello.isEmpty() || !llave)
        return false;
    std::optional<QByteArray> cadena;
#ifdef NUV_CON_XSLT
    cadena = Transformaciones::una().cadena(xml, l.retencion);
#else
    Q_UNUSED(xml);
#endif
    const auto *firma = reinterpret_cast<const unsigned char *>(sello.constData());
    if (cadena) {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, llave) == 1 &&
               EVP_DigestVerify(ctx.get(), firma, size_t(sello.size()), reinterpret_cast<const unsigned char *>(cadena->constData()),
                                size_t(cadena->size())) == 1;
    }
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(llave, nullptr), &EVP_PKEY_CTX_free);
    unsigned char claro[1024];
    size_t n = sizeof claro;
    return ctx && EVP_PKEY_verify_recover_init(ctx.get()) == 1 &&
           EVP_PKEY_verify_recover(ctx.get(), claro, &n, firma, size_t(sello.size())) == 1;
}

RechazoPac rechazo(const QString &codigo, const QString &texto, const QString &detalle = {})
{
    return {codigo, texto, detalle};
}

} // namespace

std::optional<RechazoPac> RevisarAntesDeTimbrar(const QByteArray &xml, const OpcionesRevisionPac &opciones)
{
    const Leido l = leer(xml);
    if (!l.bienFormado)
        return rechazo(QStringLiteral("301"), kTexto301, QStringLiteral("El documento no es un XML bien formado."));
    const bool cfdi40 = l.raiz == QLatin1String("Comprobante") && l.espacio == kNsCfdi40 && l.version == QLatin1String("4.0");
    const bool ret20 = l.retencion && l.espacio == kNsRetenciones20 && l.version == QLatin1String("2.0");
    if (!cfdi40 && !ret20)
        return rechazo(QStringLiteral("301"), kTexto301,
                       QStringLiteral("%1 %2 no es un CFDI 4.0 ni una retención 2.0.").arg(l.raiz, l.version));
    const QDateTime fecha = QDateTime::fromString(l.fecha, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    for (const auto &[nombre, valor] : {std::pair{"Fecha", l.fecha}, std::pair{"Sello", l.sello},
                                        std::pair{"Certificado", l.certificado}, std::pair{"NoCertificado", l.noCertificado},
                                        std::pair{"Rfc del emisor", l.rfcEmisor}})
        if (valor.trimmed().isEmpty())
            return rechazo(QStringLiteral("301"), kTexto301, QStringLiteral("Falta el atributo %1.").arg(QLatin1String(nombre)));
    if (!fecha.isValid())
        return rechazo(QStringLiteral("301"), kTexto301, QStringLiteral("La fecha %1 no tiene el patrón requerido.").arg(l.fecha));

    const QByteArray der = QByteArray::fromBase64(l.certificado.toLatin1());
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    std::unique_ptr<X509, X509Free> cert(d2i_X509(nullptr, &p, long(der.size())));
    if (!cert)
        return rechazo(QStringLiteral("302"), kTexto302, QStringLiteral("El certificado del documento no se puede leer."));
    if (!selloValido(xml, l, cert.get()))
        return rechazo(QStringLiteral("302"), kTexto302);
    const QString uid = uniqueIdentifier(cert.get());
    if (!uid.section(QLatin1Char('/'), 0, 0).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(l.rfcEmisor))
        return rechazo(QStringLiteral("303"), kTexto303, QStringLiteral("RFC del emisor %1, certificado de %2").arg(l.rfcEmisor, uid));

    // Fecha is the wall time of the place of issue: UTC-5 to UTC-8 across Mexico.
    const QDateTime fechaUtc(fecha.date(), fecha.time(), QTimeZone::utc());
    const QDateTime masTemprano = fechaUtc.addSecs(5 * 3600), masTarde = fechaUtc.addSecs(8 * 3600);
    const QDateTime desde = utc(X509_get0_notBefore(cert.get())), hasta = utc(X509_get0_notAfter(cert.get()));
    if (masTarde < desde || masTemprano > hasta)
        return rechazo(QStringLiteral("305"), kTexto305,
                       QStringLiteral("Fecha %1, vigencia del certificado %2 a %3 (UTC)")
                           .arg(l.fecha, desde.toString(Qt::ISODate), hasta.toString(Qt::ISODate)));

    const QDateTime ahora = opciones.ahoraUtc.isValid() ? opciones.ahoraUtc : AhoraPacUtc();
    if (masTarde.secsTo(ahora) > 72 * 3600 || masTemprano > ahora)
        return rechazo(QStringLiteral("401"), kTexto401,
                       QStringLiteral("Fecha %1, fecha de intento de timbrado %2 (UTC)")
                           .arg(l.fecha, ahora.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))));
    if (opciones.rfcsFueraDeLista.contains(l.rfcEmisor))
        return rechazo(QStringLiteral("402"), kTexto402, l.rfcEmisor);
    return std::nullopt;
}

} // namespace nuv::test
