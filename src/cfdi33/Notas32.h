#pragma once
// Files of stored CFDI 3.2 credit and debit notes (3.0 for notes dated 2011
// or earlier). A file is the note's model (the one its stored cadena was
// built from) rendered as XML, and is written only when that model still
// gives the stored cadena and the stored seal verifies over it (SHA-1) with
// the series' certificate: the file then always carries the values that
// were sealed. Nothing goes to a PAC: a credit note's stored stamp, when it
// has one, goes into the file as it was stored.

#include "signing/db/CadenaNotas32.h"

#include <QByteArray>
#include <QString>

namespace nuv::db {
class Db;
}

namespace nuv::cfdi33 {

// The bytes of the file (UTF-8 with its mark); empty with *error when the
// note is refused. A debit note carries its addenda rows; a stamped credit
// note its stamp and then its addenda rows.
QByteArray ArmarArchivoNota32(db::Db &db, signing::TipoNota tipo, const QString &serie, qint32 folio,
                              QString *error = nullptr);

// The file written to <RUTA><serie><folio>.xml of the series, or to
// rutaSalida when it is not blank, through a temporary file: a refused note
// leaves whatever file was there untouched.
bool EscribirXmlNotaCredito32(db::Db &db, const QString &serie, qint32 folio, const QString &rutaSalida = {},
                              QString *error = nullptr);
bool EscribirXmlNotaCargo32(db::Db &db, const QString &serie, qint32 folio, const QString &rutaSalida = {},
                            QString *error = nullptr);

} // namespace nuv::cfdi33
