/*
 * Decides whether a certificate may be used to seal, both when it is assigned to a taxpayer and
 * for one particular document, and whether a key file goes with it. ValidarCertificado judges
 * every condition before it answers, so one call reports all the failures together.
 * RevisarCertificadoDelDocumento returns reasons as text, and both its overloads end in
 * revisarCertificado, whether they start from a certificate or from forms already worked out.
 * ProbarLlaveCertificado reads no certificate fields itself: it seals a fixed text and compares
 * digests. Nothing here keeps state between calls.
 */
#include "signing/ValidacionCertificado.h"

#include "platform/crypto/Certificate.h"
#include "signing/Codificacion.h"
#include "signing/Sello.h"


namespace nuv::signing {

namespace {

// Any text will do; only the key pair matters.
const QString kTextoPrueba = QStringLiteral("||2.0|XX|5|2010-06-09T12:05:00|55390|2008|ingreso");

bool usoParaSellos(const crypto::Certificate &cert)
{
    // A certificate without the key usage extension counts as having no bits set, so it is
    // refused. Both signature bits are required, while one encryption bit alone does not
    // disqualify: only the two together do.
    const quint32 flags = cert.keyUsage().value_or(0);
    const bool firma = (flags & crypto::DigitalSignature) && (flags & crypto::NonRepudiation);
    const bool cifrado = (flags & crypto::DataEncipherment) && (flags & crypto::KeyAgreement);
    return firma && !cifrado;
}

// The issuer's last attribute is not looked at.
bool emisorSat(const crypto::Certificate &cert)
{
    const auto &attrs = cert.issuer().attributes;
    // The signed index makes an issuer with no attributes, or with just one, skip the loop and be
    // refused.
    for (qsizetype i = 0; i + 1 < attrs.size(); ++i)
        for (const QString &nombre : EmisoresSat())
            if (attrs.at(i).value.contains(nombre))
                return true;
    return false;
}

// The subject as one text, its attributes joined by ",".
QString textoSujeto(const crypto::Certificate &cert)
{
    QStringList partes;
    for (const auto &attr : cert.subject().attributes)
        partes.append(attr.name + u'=' + attr.value);
    return partes.join(u',');
}

bool nombreEnSujeto(const crypto::Certificate &cert, const QString &nombre)
{
    // Only the subject is put in capitals, so nombre has to arrive in capitals to be found. It may
    // match inside any attribute.
    return textoSujeto(cert).toUpper().contains(nombre.trimmed());
}

} // namespace

const QStringList &EmisoresSat()
{
    // emisorSat looks for these as case-sensitive fragments of an attribute, so the unaccented
    // capital spelling needs its own entry.
    static const QStringList nombres = {
        QStringLiteral("Servicio de Administración Tributaria"),
        QStringLiteral("A.C. del Servicio de Administración Tributaria"),
        QStringLiteral("Administración de Seguridad de la Información"),
        QStringLiteral("AUTORIDAD CERTIFICADORA"),
        QStringLiteral("AC DEL SERVICIO DE ADMINISTRACION TRIBUTARIA"),
    };
    return nombres;
}

QString HoraDelCentro(const QDateTime &utc)
{
    // A fixed offset with no summer time: 2024-01-01 03:00 UTC reads 31/12/2023 21:00.
    return utc.toUTC().addSecs(-6 * 3600).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

namespace {

QStringList revisarCertificado(const QString &numero, const QString &rfc, const QDateTime &desde, const QDateTime &hasta,
                               const QString &serie, const QString &rfcEmisor, const QDateTime &fecha)
{
    QStringList reparos;
    // Case is ignored here, unlike in ValidarCertificado. This reason does not stop the date
    // check, so both can be returned.
    if (rfc.compare(rfcEmisor.trimmed(), Qt::CaseInsensitive) != 0)
        reparos << kMsgCertificadoDeOtroRfc.arg(numero, serie, rfc, rfcEmisor.trimmed());
    // The same wall time, read as UTC, then moved by the zones of Mexico.
    const auto pared = [&fecha] {
        // Built from the date and time fields alone, so the time zone fecha carries has no effect.
        // 1970-01-02 01:00 gives 86400000 + 3600000 = 90000000.
        constexpr qint64 kDiaUnix = 2440588; // 1970-01-01 as a Julian day
        return (fecha.date().toJulianDay() - kDiaUnix) * 86400000 + fecha.time().msecsSinceStartOfDay();
    };
    // Each limit uses the zone that favours the document. With desde at 18:00 UTC, 10:00 passes
    // (10 + 8) and 09:59 is refused; with hasta at 18:00 UTC, 13:00 passes (13 + 5) and 13:01 is
    // refused. An invalid date skips its comparison.
    if (fecha.isValid() && ((desde.isValid() && pared() + 8 * 3600000 < desde.toMSecsSinceEpoch()) ||
                            (hasta.isValid() && pared() + 5 * 3600000 > hasta.toMSecsSinceEpoch()))) {
        reparos << kMsgFechaFueraDeVigencia.arg(numero, serie, HoraDelCentro(desde), HoraDelCentro(hasta),
                                                fecha.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    }
    return reparos;
}

} // namespace

QStringList RevisarCertificadoDelDocumento(const crypto::Certificate &cert, const QString &serie, const QString &rfcEmisor,
                                           const QDateTime &fecha)
{
    return revisarCertificado(cert.certificateNumber(), RfcCertificado(cert), cert.notBefore(), cert.notAfter(), serie,
                              rfcEmisor, fecha);
}

QStringList RevisarCertificadoDelDocumento(const CertificadoSello &cert, const QString &serie, const QString &rfcEmisor,
                                           const QDateTime &fecha)
{
    return revisarCertificado(cert.numero, cert.rfc, cert.desde, cert.hasta, serie, rfcEmisor, fecha);
}

QString RfcCertificado(const crypto::Certificate &cert)
{
    const QString id = cert.subject().value(QStringLiteral("x500UniqueIdentifier"));
    // An identifier without a slash is returned whole, trimmed.
    return id.section(QLatin1Char('/'), 0, 0).trimmed();
}

ResultadoValidacion ValidarCertificado(const crypto::Certificate &cert, const QString &nombre, const QString &rfc,
                                       const QDate &hoy)
{
    ResultadoValidacion r;
    const QDateTime fin = cert.notAfter();
    if (cert.isNull() || !fin.isValid()) {
        r.avisos.append({kMsgCertNoValido + QStringLiteral("\nEl archivo no es un certificado que se pueda leer."), {},
                         Aviso::Icono::Ninguno});
        return r;
    }
    // Only the month of the end is compared: one that ended earlier this
    // month still counts; a document dated past it is refused at generation.
    const QDate hasta = fin.date();
    // An end of 2024-05-03 still passes on 2024-05-20 and fails on 2024-06-01. The year goes
    // first, so 2025-01 passes in 2024-12.
    const bool vigente = hasta.year() > hoy.year() || (hasta.year() == hoy.year() && hasta.month() >= hoy.month());
    const bool uso = usoParaSellos(cert);
    const bool emisor = emisorSat(cert);
    const bool nombreOk = nombreEnSujeto(cert, nombre);
    const QString rfcBuscado = rfc.trimmed();
    // A blank rfc is refused outright, so it cannot match a certificate whose own RFC comes out
    // empty.
    const bool rfcOk = !rfcBuscado.isEmpty() && RfcCertificado(cert) == rfcBuscado;

    r.valido = vigente && uso && emisor && nombreOk && rfcOk;
    // The order here is the order of the messages. A wrong key usage adds two of them, one general
    // and one about seals.
    const std::pair<bool, QString> fallas[] = {
        {!vigente, kMsgCertExpirado},        {!uso, kMsgCertNoValido}, {!nombreOk, kMsgCertOtroContribuyente},
        {!emisor, kMsgCertNoSat},            {!uso, kMsgCertNoSellos}, {!rfcOk, kMsgCertOtroRfc},
    };
    for (const auto &[falla, texto] : fallas)
        if (falla)
            r.avisos.append({texto, {}, Aviso::Icono::Ninguno});
    return r;
}

ResultadoValidacion ValidarCertificado(const QString &rutaCer, const QString &nombre, const QString &rfc,
                                       const QDate &hoy)
{
    if (rutaCer.isEmpty())
        return {};
    const auto cert = crypto::Certificate::fromFile(rutaCer);
    // A file that could not be read goes on as a null certificate, which the other overload
    // answers with its message.
    return ValidarCertificado(cert.value_or(crypto::Certificate()), nombre, rfc, hoy);
}

ResultadoValidacion ProbarLlaveCertificado(const QString &rutaCer, const QString &rutaKey, const QString &password)
{
    ResultadoValidacion r;
    const ResultadoSello s = SellarCadenaArchivo(kTextoPrueba, password, rutaKey);
    // When sealing failed the seal is empty, and this call adds its own message to the one about
    // the key, so a wrong password yields two.
    const ResultadoDigesto d = VerificarSelloArchivo(s.sello, rutaCer);
    r.avisos = s.avisos + d.avisos;
    // Both digests pass through BytesAHex, so the texts can be compared directly.
    const QString esperado = BytesAHex(crypto::digest(crypto::DigestAlgorithm::Sha256, kTextoPrueba.toUtf8()));
    r.valido = !d.digesto.isEmpty() && d.digesto == esperado;
    return r;
}

} // namespace nuv::signing
