#pragma once
// A SAT sample's cce11:ComercioExterior stored as the foreign-trade capture
// keeps one: names where the capture keeps names (states, municipalities,
// the issuer's and the addressee's countries, the owner's residence), the
// receiver's country as its key, and the catalogue rows the keys are found
// by, added when the company's catalogues lack them.

#include "platform/db/Db.h"
#include "platform/xml/Dom.h"

#include <QStringList>

namespace nuv::test {

bool CargaMuestraCE11(db::Db &db, const QString &serie, qint64 folio, const xml::Node &comercioExterior, QString *error);

// The node element by element: its name, then its attributes in name order.
QStringList RecorridoCE11(const xml::Node &comercioExterior);

// The sample's walk as the stored-document rules render it: a good of unit
// "99" without fraction and with a zero unit value; in a 3.3 file also no
// Curp for a company's 12-character RFC, the owner only in a transfer for
// motive 05, and the receiver without NumRegIdTrib.
QStringList RecorridoSegunReglasCE11(const xml::Node &muestra, bool cfdi33, bool curp, bool propietario);

} // namespace nuv::test
