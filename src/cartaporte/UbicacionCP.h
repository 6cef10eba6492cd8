#pragma once
// One location of a Carta Porte capture with its domicile: the checks
// before saving and the rows it stages (the location and at most one
// domicile), replaced together in one transaction.

#include "cartaporte/CapturaCartaPorte.h"

#include <QDateTime>

#include <optional>

namespace nuv::cartaporte {

struct DomicilioCP {
    QString calle, numeroExterior, numeroInterior, colonia, localidad, referencia, municipio, estado, pais, codigoPostal;
    // The country as its field shows it, where that differs from the key
    // stored (a key the catalogue lacks stores none): the required-country
    // check looks at what the user sees.
    QString paisMostrado;
};

struct UbicacionCP {
    int partida = 0; // 0: a new location
    QString tipoUbicacion; // "Origen" or "Destino"
    QString idUbicacion;
    QString rfc;
    QString nombre;
    QString numRegIdTrib;
    QString residenciaFiscal; // country key
    QString numEstacion, nombreEstacion, navegacionTrafico, tipoEstacion; // keys
    // The station as its field shows it: a bare key stores no station, yet
    // the field is not empty for the checks.
    QString numEstacionMostrada;
    QDateTime fechaHora;
    double distancia = 0;
    bool considerarDomicilio = true;
    DomicilioCP domicilio;
};

// The answers the checks ask the user for.
struct PreguntasUbicacion {
    // "¿Ingresará más de un Destino?" for a location without identifier.
    std::function<bool()> masDeUnDestino = [] { return false; };
    // "¿Es Transporte Internacional?" while the header has no answer; the
    // answer becomes the header's.
    std::function<bool()> esInternacional = [] { return false; };
};

// The checks, in order; the first failure is returned. May normalise the
// location (trimmed station name, the domicile switch, a station type
// cleared) and the header's international-transport answer.
FallaCartaPorte ValidarUbicacion(CapturaCartaPorte &captura, UbicacionCP &u, const PreguntasUbicacion &preguntas = {});

// Checks, then writes the location and its domicile in one transaction;
// a new one takes the next line number (u.partida is set).
FallaCartaPorte GuardarUbicacion(CapturaCartaPorte &captura, UbicacionCP &u, const PreguntasUbicacion &preguntas = {});

std::optional<UbicacionCP> CargarUbicacion(CapturaCartaPorte &captura, int partida);
// The location and its domicile, in one transaction.
bool EliminarUbicacion(CapturaCartaPorte &captura, int partida);

// Municipality and locality keys of a Mexican postal code (an indexed key
// of the postal-code catalogue); nullopt when it is not there.
struct LugarCodigoPostal {
    QString municipio, localidad, estado;
};
std::optional<LugarCodigoPostal> BuscarCodigoPostal(db::Db &db, const QString &codigoPostal);

} // namespace nuv::cartaporte
