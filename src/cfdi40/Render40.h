#pragma once
#include "cfdi40/Comprobante40.h"

#include <QByteArray>
#include <QString>

namespace nuv::cfdi40 {

// Walks the document in schema order into the output.
void RenderizarComprobante40(const Comprobante40 &c, Salida &salida);

// The cadena original, as the SAT's cadenaoriginal_4_0.xslt yields it from the XML.
QString GenerarCadenaOriginal40(const Comprobante40 &c);

// The XML file's bytes: UTF-8 with byte-order mark, TAB indents, CR LF.
// Carries c.sello and c.certificado. Empty with *error on a writer fault.
QByteArray GenerarXMLComprobante40(const Comprobante40 &c, QString *error = nullptr);

// Both in one walk: the cadena as UTF-8 and the XML file's bytes, the seal
// put in afterwards with ponerSello(). Byte for byte what the two above give.
// `tambien`, when given, is fed the same walk.
TextosDocumento GenerarTextos40(const Comprobante40 &c, QString *error = nullptr, Salida *tambien = nullptr);

} // namespace nuv::cfdi40
