#pragma once
// The checks the Carta Porte window runs before accepting: the header, the
// saved transport, the staged locations, goods, figures and customs
// regimes. Fixed order, first failure wins.

#include "cartaporte/CapturaCartaPorte.h"

namespace nuv::cartaporte {

// Title of every failure of the whole-complement checks.
inline const QString kTituloValidacionCartaPorte = QStringLiteral("Validando Complemento Carta Porte");

// Also zeroes the distance of a transport that does not carry one and the
// appraisal charge of every transport but air, as the stored values must.
FallaCartaPorte ValidarComplementoCartaPorte(CapturaCartaPorte &captura);

// True when a staged goods line is declared hazardous ("Sí").
bool HayMercanciaPeligrosa(CapturaCartaPorte &captura);

} // namespace nuv::cartaporte
