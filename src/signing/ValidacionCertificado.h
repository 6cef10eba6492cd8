#pragma once
// Checks of a series' signing certificate (CSD) and of its key pair.
#include "signing/Aviso.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace nuv::crypto {
class Certificate;
}

namespace nuv::signing {

struct CertificadoSello;

struct ResultadoValidacion {
    bool valido = false;
    Avisos avisos;
};

inline const QString kMsgCertExpirado = QStringLiteral("EL CERTIFICADO YA EXPIRO");
inline const QString kMsgCertNoValido = QStringLiteral("EL CERTIFICADO NO ES VALIDO");
inline const QString kMsgCertOtroContribuyente = QStringLiteral("EL CERTIFICADO NO PERTENECE AL CONTRIBUYENTE");
inline const QString kMsgCertNoSat = QStringLiteral("EL CERTIFICADO NO PERTENECE AL SAT");
inline const QString kMsgCertNoSellos = QStringLiteral("EL CERTIFICADO ES VALIDO PERO NO PARA FIRMAR SELLOS");
inline const QString kMsgCertOtroRfc = QStringLiteral("EL CERTIFICADO NO PERTENECE AL RFC DEL CONTRIBUYENTE");

// Issuer names of the SAT's certification authorities, as they read decoded.
const QStringList &EmisoresSat();

// The taxpayer RFC a SAT certificate is issued to: the first part of its
// x500UniqueIdentifier ("RFC / RFC of the legal representative").
QString RfcCertificado(const crypto::Certificate &cert);

// Whether the certificate is a SAT seal certificate (CSD) of this taxpayer,
// in force in the month of `hoy`.
ResultadoValidacion ValidarCertificado(const crypto::Certificate &cert, const QString &nombre, const QString &rfc,
                                       const QDate &hoy = QDate::currentDate());
// The same for a file; an empty path is refused without a message.
ResultadoValidacion ValidarCertificado(const QString &rutaCer, const QString &nombre, const QString &rfc,
                                       const QDate &hoy = QDate::currentDate());

// What every PAC checks of the certificate a document is sealed with, asked
// before it is sealed: the issuer's RFC is the certificate's (the PAC's
// answer 303) and the document's Fecha lies inside the certificate's
// validity (305). Fecha is the wall time of the place of issue, read as
// every zone of Mexico may read it (UTC-5 to UTC-8), so a date only one zone
// would take is not refused here. The reasons, empty when it would pass.
QStringList RevisarCertificadoDelDocumento(const crypto::Certificate &cert, const QString &serie, const QString &rfcEmisor,
                                           const QDateTime &fecha);
// The same on the forms sealing keeps of the certificate.
QStringList RevisarCertificadoDelDocumento(const CertificadoSello &cert, const QString &serie, const QString &rfcEmisor,
                                           const QDateTime &fecha);

// A certificate's moment (UTC) as the messages give it: the wall time of
// central Mexico (UTC-6), "dd/MM/yyyy HH:mm".
QString HoraDelCentro(const QDateTime &utc);

inline const QString kMsgFechaFueraDeVigencia = QStringLiteral(
    "El certificado %1 de la serie %2 es válido del %3 al %4 (hora del centro) y la fecha del documento, %5, queda "
    "fuera de esa vigencia: ningún PAC lo timbraría. El documento no se selló; renueve el certificado de la serie o "
    "revise su fecha.");
inline const QString kMsgCertificadoDeOtroRfc = QStringLiteral(
    "El certificado %1 de la serie %2 es del RFC %3 y el emisor del documento es %4: ningún PAC timbra un documento "
    "sellado con el certificado de otro contribuyente. El documento no se selló.");

// Whether the key file opens with the password and belongs to the certificate.
ResultadoValidacion ProbarLlaveCertificado(const QString &rutaCer, const QString &rutaKey, const QString &password);

} // namespace nuv::signing
