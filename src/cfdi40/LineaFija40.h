#pragma once
// What the kind of a document sets on each of its lines, whatever the line
// stored: the CFDI carries these values, so the writer and the printout both
// take them from here.

#include "cfdi40/Comprobante40.h"

#include <QString>

#include <optional>

namespace nuv::cfdi40 {

struct LineaFija {
    // A global invoice's line is one operation: one unit worth the line's
    // amount (quantity 1, unit price = amount).
    bool unaOperacion = false;
    std::optional<QString> claveProdServ, claveUnidad, unidad, descripcion, objetoImp, cuentaPredial;
    // The lines carry no customs numbers: a global invoice, or one whose
    // foreign-trade complement states the goods.
    bool sinAduana = false;
    // The lines carry no withheld taxes: a global invoice.
    bool sinRetenciones = false;
};

// global: the receiver is the general public (EsPublicoGeneral);
// tipoDeComprobante: the document's key ("I", "E", "T"); complemento: the
// header's complement as stored.
LineaFija LineaFijaDelDocumento(bool global, const QString &tipoDeComprobante, const QString &complemento);

// The fixed values over a line read as stored.
void AplicaLineaFija(const LineaFija &f, Concepto &k);

// A good of the foreign-trade complement in customs unit 99 is a service:
// it carries no tariff fraction and a customs unit value of 0, whatever its
// row keeps. unidadAduana as stored: its blanks are read as the CFDI's
// value has them (" 99" is 99).
bool EsServicioEnAduana(const QString &unidadAduana);

} // namespace nuv::cfdi40
