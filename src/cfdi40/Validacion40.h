#pragma once
#include "cfdi40/Comprobante40.h"

#include <QStringList>

#include <memory>

namespace nuv::cfdi40 {

// Reasons the document cannot be sealed, one message each; empty when it can.
// Every attribute the document writes must have a value, no value may be a
// capture placeholder ("Falta ..."), and the keys the schema fixes by form
// (certificate number, postal codes) must have that form.
QStringList ValidarComprobante40(const Comprobante40 &c);

class Salida;

// The same checks fed by a walk the caller makes anyway (the one that writes
// the texts): the walk goes to salida(), then errores() gives what
// ValidarComprobante40 would.
class RevisionComprobante40 {
public:
    RevisionComprobante40();
    ~RevisionComprobante40();
    RevisionComprobante40(const RevisionComprobante40 &) = delete;
    RevisionComprobante40 &operator=(const RevisionComprobante40 &) = delete;
    Salida &salida();
    QStringList errores(const Comprobante40 &c) const;

private:
    std::unique_ptr<Salida> m_salida;
};

inline const QString kTituloGenerarCFDI = QStringLiteral("Generación del CFDI");

} // namespace nuv::cfdi40
