#pragma once
// The final XML file of an invoice, note or transfer: the document as it was
// sealed and stamped, with the receiver's addenda at its end.

#include "cfdi40/Cargador40.h"

#include <QString>
#include <QByteArray>
#include <QStringList>

namespace nuv::db {
class Db;
}

namespace nuv::cfdi40 {

// Writes <RUTA><serie><folio>.xml of the series (or rutaSalida when it is not
// blank) through a temporary file. The document is the stored stamped XML
// (DATOSELECTRONICA.XMLTIMBRADO), or the stored sealed XML when it has no
// stamp. A row stored before those columns existed is rebuilt from its tables
// only when the rebuilt cadena equals the stored one and the stored seal
// verifies with the series' certificate; its stamp then goes last into
// cfdi:Complemento and the file gets the complements' declarations on its
// root. False with *error, and nothing written, otherwise; what failed after
// the file was written goes to *avisos. A document type with its own loader
// (payment receipts) passes it: that loader rebuilds it and vouches for its
// series. The series record is read here unless the caller has it already
// (generation passes the one its load read); so is the stored stamped XML,
// unless the caller knows what the row holds (`timbradoGuardado`, not
// empty: the bytes a read of XMLTIMBRADO would give).
bool EscribirArchivoTimbrado40(db::Db &db, const QString &serie, qint32 folio, const QString &rutaSalida = {},
                               QString *error = nullptr, QStringList *avisos = nullptr,
                               const CargadorDocumento40 &cargar = {}, const signing::SerieCsd *serieLeida = nullptr,
                               const QByteArray *timbradoGuardado = nullptr);

// The stamp as stored (TIMBRADO): one tfd:TimbreFiscalDigital whose UUID
// and SelloCFD are the document's. False with *error otherwise.
bool RevisarTimbreGuardado(const QString &timbrado, const QString &uuid, const QString &sello, const QString &doc,
                           QString *error);

// The addenda lines (GenerarXMLAddenda) put into the document's one
// cfdi:Addenda, which closes it; base unchanged when there are none. False
// with *error when base is not a readable cfdi:Comprobante or already has
// an addenda.
bool UnirAddenda(const QByteArray &base, const QByteArray &addenda, const QString &doc, QByteArray *final,
                 QString *error);

// The series' default file of the document: RUTA, serie, folio, ".xml".
QString RutaArchivoCFDI40(const QString &rutaSerie, const QString &serie, qint32 folio);

} // namespace nuv::cfdi40
