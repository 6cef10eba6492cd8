#pragma once
// Files and cadenas of stored CFDI 3.3 documents. CFDI 3.3 can no longer be
// stamped: these writers only make files, nothing goes to a PAC. A file is
// rebuilt from the document's rows and written only when it is the document
// that was sealed: the rebuilt cadena equals the stored CADENAORIG, the
// stored seal verifies over it with the series' certificate whose number is
// the stored NOCERTIFICADO, and (stamped file) the stored stamp is a
// tfd:TimbreFiscalDigital whose SelloCFD is that seal. Otherwise the writer
// refuses with the reason and writes nothing.

#include "platform/crypto/Certificate.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::cfdi33 {

struct ResultadoCadena33 {
    bool ok = false;
    bool existia = false; // the document already had its row: nothing was done
    QString cadena;
    QString error;
};

// The cadena original of a stored invoice, note or transfer, kept in a new
// DATOSELECTRONICA row (and its DATOS_RESPONSE row) with the certificate
// number of the serie's approval, in one transaction. The document's tables
// are those of its series' document type (CLAFIEL). A document that has its
// row is left as it is.
ResultadoCadena33 GenerarCadenaOriginal33(db::Db &db, const QString &serie, qint32 folio, const QString &usuario,
                                          const QString &nombrePC);

// The same for a stored payment receipt with the payments complement 1.0
// (the caller's choice for a document whose complement code is "CRPagos").
ResultadoCadena33 GenerarCadenaOriginalPago33(db::Db &db, const QString &serie, qint32 folio, const QString &usuario,
                                              const QString &nombrePC);

// The stamped file of a stored 3.3 invoice, note, transfer or payment
// receipt: the sealed document with its stored stamp last in
// cfdi:Complemento and the receiver's addenda at its end. Written to
// <RUTA><serie><folio>.xml of the series, or to rutaSalida when it is not
// blank, through a temporary file. False with *error, nothing written, when
// the document is not stamped or is not the one that was sealed.
bool EscribirArchivoTimbrado33(db::Db &db, const QString &serie, qint32 folio, const QString &rutaSalida = {},
                               QString *error = nullptr);

// The sealed file of a stored 3.3 document that was never stamped, checked
// the same way: no stamp and no addenda, each complement in a
// cfdi:Complemento of its own, the lines as the writer lays them out (not
// indented again). Refused for a stamped document, whose file is the stamped
// one.
bool EscribirArchivoSellado33(db::Db &db, const QString &serie, qint32 folio, const QString &rutaSalida = {},
                              QString *error = nullptr);

// The certificate file of the serie when it is still the one whose number
// (noCertificado) sealed the stored document; nullopt with the reason.
std::optional<crypto::Certificate> CertificadoQueSello(db::Db &db, const QString &serie, const QString &noCertificado,
                                                       QString *razon);

// Writes a stored document's file: to <RUTA><serie><folio>.xml of the series,
// or to rutaSalida when it is not blank, through a temporary file. Empty
// bytes (a refused document, *error already set) write nothing.
bool GuardarEnRutaDeSerie(db::Db &db, const QString &serie, qint32 folio, const QString &rutaSalida, const QByteArray &bytes,
                          QString *error);

// The bytes either writer would write; empty with *error when refused.
QByteArray ArmarArchivo33(db::Db &db, const QString &serie, qint32 folio, bool timbrado, QString *error = nullptr);

} // namespace nuv::cfdi33
