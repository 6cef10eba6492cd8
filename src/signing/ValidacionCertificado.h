#pragma once
// Checks of a series' signing certificate (CSD) and of its key pair.
#include "signing/Aviso.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace nuv::crypto {
class Certificate;
}

namespace nuv::signing {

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
// in force on `hoy` (the expiry day itself included).
ResultadoValidacion ValidarCertificado(const crypto::Certificate &cert, const QString &nombre, const QString &rfc,
                                       const QDate &hoy = QDate::currentDate());
// The same for a file; an empty path is refused without a message.
ResultadoValidacion ValidarCertificado(const QString &rutaCer, const QString &nombre, const QString &rfc,
                                       const QDate &hoy = QDate::currentDate());

// Whether the key file opens with the password and belongs to the certificate.
ResultadoValidacion ProbarLlaveCertificado(const QString &rutaCer, const QString &rutaKey, const QString &password);

} // namespace nuv::signing
