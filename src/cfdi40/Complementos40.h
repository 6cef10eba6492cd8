#pragma once
// Complements written by other modules plug in here, keyed by the header's
// COMPLEMENTO code (or probed on every document when their presence follows
// from their own rows). The document renders them inside its one
// cfdi:Complemento, after local taxes and INE, in the order below.

#include "cfdi40/Comprobante40.h"

#include <functional>

namespace nuv::db {
class Db;
}

namespace nuv::cfdi40 {

enum class OrdenComplemento {
    EducacionPrivada = 20, // in each concept, not in cfdi:Complemento
    ComercioExterior = 30,
    NotariosPublicos = 40,
    ServiciosConstruccion = 50,
    VehiculoUsado = 60,
    Detallista = 70,
    CartaPorte = 80,
};

// Loads the complement of one document. Returns nullptr when the document has
// none; sets *error (and the document is refused) when its data is incomplete.
using CargadorComplemento = std::function<std::shared_ptr<const NodoComplemento>(
    db::Db &db, const QString &serie, qint32 folio, const Comprobante40 &documento, QString *error)>;

struct RegistroComplemento {
    OrdenComplemento orden;
    QStringList codigos; // empty: asked for every document
    CargadorComplemento cargar;
    // The node goes into every concept's cfdi:ComplementoConcepto (private
    // education) instead of the document's cfdi:Complemento.
    bool enCadaConcepto = false;
};

void RegistrarComplemento40(const RegistroComplemento &registro);
QList<RegistroComplemento> ComplementosRegistrados40();

// Codes that name a complement the document must carry (INE is built in).
bool EsCodigoDeComplemento40(const QString &codigo);

} // namespace nuv::cfdi40
