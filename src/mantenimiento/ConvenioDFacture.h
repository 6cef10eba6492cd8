#pragma once
// Signing the DFacture PAC's stamping service agreement with the taxpayer's
// CSD key: the key goes to DFacture's FirmaManifiesto operation, which
// answers with the signed agreement as a PDF, kept in the program folder as
// "ManifiestoDfacture" + RFC + ".pdf".

#include "platform/net/Http.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace nuv::mantenimiento {

// The DFacture account every request of the program uses.
struct CuentaDFacture {
    QString url;            // .../WSTimbradoSOAP.svc
    QString espacioNombres; // ends with '/'
    QString usuario;
    QString password;       // in clear, for this call only
    net::HttpOptions http;
    QString soapAction() const { return espacioNombres + QStringLiteral("IWSTimbradoSOAP/FirmaManifiesto"); }
};
// From the installation's DFacture settings, as they are (empty ones too);
// nullopt with a message only when the stored password cannot be opened.
std::optional<CuentaDFacture> CuentaDFactureInstalacion(QString* error);

QByteArray SobreFirmaManifiesto(const CuentaDFacture& cuenta, const QString& rfc, const QString& nombre,
                                const QString& llaveBase64, const QString& passwordLlave);

// The agreement file of an RFC; empty when the text is not an RFC (it
// becomes part of a file name).
QString RutaManifiesto(const QString& carpeta, const QString& rfc);

// Reads DFacture's answer and writes the agreement. False with the text
// for the user in *mensaje.
bool ProcesarRespuestaManifiesto(const QByteArray& respuesta, const QString& ruta, QString* mensaje);

// Sends the key file and its password; on success the agreement is at
// RutaManifiesto(carpeta, rfc).
bool FirmarManifiestoDFacture(const CuentaDFacture& cuenta, const QString& rutaLlave, const QString& passwordLlave,
                              const QString& rfc, const QString& nombre, const QString& carpeta, QString* mensaje);

} // namespace nuv::mantenimiento
