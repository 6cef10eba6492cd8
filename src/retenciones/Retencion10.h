#pragma once
// The XML of a withholding receipt stored as version 1.0, written again from
// its rows. Nothing is sealed again: the seal, the certificate number, the
// internal folio and the issue date are those the stored cadena original
// carries, and the file is written only when the cadena rebuilt from the
// rows is that stored cadena, so the file always matches its seal.

#include "retenciones/Retencion20.h"

#include <QByteArray>
#include <QString>

namespace nuv::db {
class Db;
}

namespace nuv::retenciones {

inline const EspacioNombres kEspacioRetenciones10{
    QStringLiteral("retenciones"), QStringLiteral("http://www.sat.gob.mx/esquemas/retencionpago/1"),
    QStringLiteral("http://www.sat.gob.mx/esquemas/retencionpago/1/retencionpagov1.xsd")};

struct Retencion10 {
    Retencion20 datos;   // the rows: receiver, period, totals, lines, complements
    QString numCert;     // of the stored cadena
    QString folioInt;    // of the stored cadena
    QString fechaExp;    // of the stored cadena, with its offset
    QString rfcEmisor, nomDenRazSocE, curpE;
    QByteArray timbre;   // the stored stamp element; empty: not stamped
};

// The fields the stored cadena fixes: "||1.0|NumCert|FolioInt|FechaExp|...".
// False when the cadena is not of a 1.0 receipt.
bool LeerCamposCadena10(const QString &cadena, QString *numCert, QString *folioInt, QString *fechaExp);

void RenderizarRetencion10(const Retencion10 &r, Salida &s);
QString GenerarCadenaOriginalRetenciones10(const Retencion10 &r);
// UTF-8 with byte-order mark, TAB indents, CR LF.
QByteArray GenerarXMLRetenciones10(const Retencion10 &r, QString *error = nullptr);

struct ResultadoXml10 {
    bool ok = false;
    QString ruta;    // the file written
    QString error;   // why nothing was written
};

// Writes the stored 1.0 receipt serie/folio to ruta (empty: serie + folio +
// ".xml" in the series' folder) through a temporary file. The certificate is
// the series' certificate file in carpetaPrograma. Refuses, writing nothing,
// when the receipt is not 1.0, the certificate cannot be read or is not the
// one the cadena names, or the rows no longer give the stored cadena.
ResultadoXml10 ArchivoXMLRetenciones10(db::Db &db, const QString &serie, qint32 folio, const QString &ruta,
                                       const QString &carpetaPrograma);

// Writes the stamped 2.0 receipt serie/folio to ruta (empty: serie + folio
// + ".xml" in the series' folder) from its rows, with its stored seal and
// stamp, through a temporary file. Refuses, writing nothing, when the receipt
// is not stamped, its stored stamp is not its own, the series' certificate is
// not the one it was sealed with, or the rows no longer give the stored cadena.
ResultadoXml10 ArchivoXMLRetenciones20(db::Db &db, const QString &serie, qint32 folio, const QString &ruta,
                                       const QString &carpetaPrograma);

inline const QString kMsgNoEsVersion10 = QStringLiteral("La retención %1 no es de la versión 1.0.");
inline const QString kMsgCadena10 = QStringLiteral(
    "La cadena original guardada de la retención %1 no es de un comprobante de retenciones 1.0; no se escribió el XML.");
inline const QString kMsgCertificado10 =
    QStringLiteral("No se pudo leer el certificado de la serie %1 (%2); no se escribió el XML.");
inline const QString kMsgOtroCertificado10 = QStringLiteral(
    "La retención %1 se selló con el certificado %2 y la serie tiene el certificado %3; no se escribió el XML.");
inline const QString kMsgTimbre20 = QStringLiteral("La retención %1 no tiene guardado su timbre; no se escribió el XML.");
inline const QString kMsgCadenaDistinta10 = QStringLiteral(
    "Los datos guardados de la retención %1 ya no corresponden a su cadena original sellada; no se escribió el XML.");

} // namespace nuv::retenciones
