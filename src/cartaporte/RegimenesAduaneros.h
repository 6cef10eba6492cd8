#pragma once
// The customs regimes of an international Carta Porte capture: numbered
// lines staged under the capture's key, and the regimes the entry or exit
// of the goods allows.

#include "cartaporte/CapturaCartaPorte.h"

namespace nuv::cartaporte {

inline const QString kTablaRegimenesTemp = QStringLiteral("TEMP_CP31_REGIMENESADUANEROS");

struct RegimenAduaneroCP {
    int partida = 0;
    QString clave;
    QString descripcion;
};

// "key description" of the catalogue's regimes, in key order: every one
// while no direction is chosen, else those of the direction ("Entrada",
// "Salida").
QStringList OpcionesRegimenAduanero(db::Db &db, const QString &entradaSalida);

// Adds a line with the next number; a regime key is required.
FallaCartaPorte AgregarRegimenAduanero(CapturaCartaPorte &captura, const QString &clave);
bool EliminarRegimenAduanero(CapturaCartaPorte &captura, int partida);
QList<RegimenAduaneroCP> RegimenesAduaneros(CapturaCartaPorte &captura);

} // namespace nuv::cartaporte
