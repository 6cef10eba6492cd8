#pragma once
// Key filters of the capture windows. A filter takes the key code of a typed
// character (its Windows-1252 code, or a control code below 32) and returns
// the code to insert instead: the same code, a replacement, or 0 to drop the
// key. Enter (13) and Backspace (8) always pass.

#include <QChar>
#include <QtGlobal>

namespace nuv::forms {

using Filtro = qint16 (*)(qint16);

// Windows-1252 code of a character, -1 when the code page has none.
int codigoTecla(QChar c);
// Character of a Windows-1252 code (a null QChar for unassigned codes).
QChar caracterTecla(int codigo);
// The code of the upper-case form of the character; unchanged when it has
// none in the code page.
qint16 MayusculaTecla(qint16 codigo);

// Shared filters, letter case ignored.
qint16 FiltraNumeros(qint16 codigo);
qint16 FiltraTexto(qint16 codigo);
qint16 FiltraRFC(qint16 codigo);

// Filters of the issuer data window, exact comparison (case and accents count).
qint16 SoloLetrasSinEspacio(qint16 codigo);
qint16 SoloNumerosLetras(qint16 codigo);
qint16 SoloLetras(qint16 codigo);
qint16 SoloNumeros(qint16 codigo);
qint16 SoloNumLetrasSinEspacio(qint16 codigo);
qint16 SoloNumerosCalculos(qint16 codigo);
qint16 SoloURL(qint16 codigo);     // Ñ becomes N
qint16 SoloDominio(qint16 codigo); // Ñ becomes N
qint16 SoloMail(qint16 codigo);    // Ñ becomes N

} // namespace nuv::forms
