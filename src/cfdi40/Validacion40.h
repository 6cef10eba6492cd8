#pragma once
#include "cfdi40/Comprobante40.h"

#include <QStringList>

namespace nuv::cfdi40 {

// Reasons the document cannot be sealed, one message each; empty when it can.
// Every attribute the document writes must have a value, no value may be a
// capture placeholder ("Falta ..."), and the keys the schema fixes by form
// (certificate number, postal codes) must have that form.
QStringList ValidarComprobante40(const Comprobante40 &c);

inline const QString kTituloGenerarCFDI = QStringLiteral("Generación del CFDI");

} // namespace nuv::cfdi40
