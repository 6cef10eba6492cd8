#pragma once
// The payment terms of an invoice as a user leaves them in the capture
// window: transfer (03), paid in one go (PUE), G03, no export, in MXN.
#include "invoicing/frmFacturar.h"

#include <QComboBox>

namespace nuv::invoicing::prueba {

inline void capturarCondiciones(frmFacturar &w)
{
    w.txtMetodoPago->setCurrentIndex(w.txtMetodoPago->findText(QStringLiteral("PUE"), Qt::MatchStartsWith));
    w.txtFormaPago->setCurrentIndex(w.txtFormaPago->findText(QStringLiteral("03"), Qt::MatchStartsWith));
    w.txtUsoCFDI->setCurrentIndex(w.txtUsoCFDI->findText(QStringLiteral("G03"), Qt::MatchStartsWith));
    w.txtExportacion->setEditText(QStringLiteral("01 - No aplica"));
    const int mxn = w.txtMoneda->findText(QStringLiteral("MXN"), Qt::MatchStartsWith);
    w.txtMoneda->setCurrentIndex(mxn);
    emit w.txtMoneda->activated(mxn);
}

} // namespace nuv::invoicing::prueba
