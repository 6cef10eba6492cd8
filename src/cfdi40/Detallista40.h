#pragma once
// The detallista complement of a receiver that asks for it (LIVERPOOL): its
// element is stored as captured, one line per ADDENDA row. The file carries
// those lines; the cadena carries the fields the SAT's transform reads from
// the same element, so the two can never disagree.

#include "cfdi40/Comprobante40.h"

namespace nuv::db {
class Db;
}

namespace nuv::cfdi40 {

inline const EspacioNombres kEspacioDetallista{QStringLiteral("detallista"), QStringLiteral("http://www.sat.gob.mx/detallista"),
                                               QStringLiteral("http://www.sat.gob.mx/sitio_internet/cfd/detallista/detallista.xsd")};

// Builds the complement from its stored lines. Returns nullptr and sets
// *error when the lines are not one well-formed detallista element.
std::shared_ptr<const NodoComplemento> NodoDetallista40(const QStringList &lineas, QString *error);

// The document's complement from its ADDENDA rows named LIVERPOOL, one line
// per row by PARTIDA. nullptr when it has none.
std::shared_ptr<const NodoComplemento> CargarDetallista40(db::Db &db, const QString &serie, qint32 folio, QString *error);

} // namespace nuv::cfdi40
