#pragma once
// The receiver's addenda of a document as the lines of its cfdi:Addenda
// element, which closes the document's final file. The addenda windows of
// the known receivers store their format line by line (copied as stored);
// free addenda are field/value pairs under a title of the user's choosing.
// LIVERPOOL rows are the detallista complement, not addenda.

#include <QByteArray>
#include <QString>

namespace nuv::db {
class Db;
}

namespace nuv::cfdi40 {

// The lines (UTF-8, each ended by CR LF) of the document's ADDENDA rows other
// than LIVERPOOL, by PARTIDA; empty when there are none. Rows of several
// addenda names make one block per name inside the one cfdi:Addenda, in the
// order of each name's first row; for the 3.x writers every row is written
// in the form the first row's name chooses. False with *error, and nothing to write,
// when the rows cannot be read, a free addenda's title or field is not an XML
// name, or a receiver's stored lines are not well-formed XML.
// The writer whose file gets the lines: the 3.3 payment receipt's recognises
// fewer receivers (see Addenda40.cpp); the 3.x notes' put every row, LIVERPOOL
// included, into one free addenda under the first row's name.
enum class EscritorAddenda { Comprobante, Comprobante33, Pagos10, Nota32 };

bool GenerarXMLAddenda(db::Db &db, const QString &serie, qint32 folio, QByteArray *lineas, QString *error,
                       EscritorAddenda escritor = EscritorAddenda::Comprobante);

} // namespace nuv::cfdi40
