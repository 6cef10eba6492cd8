#pragma once
// The formats the SAT's schemas give the typed fields of the Carta Porte
// capture and of the substituting fiscal folio, as anchored regular
// expressions, and the test that colours a field by its outcome.

#include <QString>
#include <QStringList>

class QWidget;

namespace nuv::cartaporte {

// Slots of ExpresionesRegulares().
enum SlotPatron {
    kPatronRfc = 0,
    kPatronIdOrigen = 1,
    kPatronNombreRemitente = 2,
    kPatronNumRegIdTrib = 3,
    kPatronNombreEstacion = 4,
    kPatronIdDestino = 5,
    kPatronPermisoSCT = 12,
    kPatronAseguradora = 13,
    kPatronPoliza = 14,
    kPatronPlaca = 15,
    kPatronAnio = 16,
    kPatronPlacaRemolque = 17,
    kPatronMatriculaContenedor = 18,
    kPatronPrecinto = 19,
    kPatronUUID = 20,
};

// The patterns by slot, 0 to 20.
const QStringList &ExpresionesRegulares();

// True when the value is empty or the whole of it matches the pattern
// (letter case significant).
bool ProbarExpresionRegular(const QString &patron, const QString &valor);

// Tests the field's text: white background when it passes, pale yellow when
// not. Shows no message.
bool ValidaCampoTexto(QWidget *campo, const QString &patron);

// A typed field of the transport pages that the SAT gives a pattern: the
// control's name, the pattern and the message shown when the value does not
// fit. The window checks them when the field is left, and the section's save
// refuses a value that does not fit (it is never cut).
struct CampoPatronCP {
    QString campo;
    QString patron;
    QString mensaje;
};
const QList<CampoPatronCP> &CamposPatronTransporteCP();
// The entry of a control; nullptr when it has none.
const CampoPatronCP *CampoPatronTransporte(const QString &campo);

} // namespace nuv::cartaporte
