#pragma once
// Saving the accepted documents of a batch: each one becomes a capture model
// (lines handed over with their taxes and customs, totals, relations,
// addenda, global-invoice period) and goes through the capture's own checks,
// and its save with the pre-seal checks on its rows before they are kept: one
// transaction per document that takes the series' next folio under lock.
// A document that fails leaves nothing stored and the others go on.

#include "importacion/LoteImportacion.h"

#include <QDateTime>
#include <functional>

namespace nuv::db {
class Db;
}
namespace nuv::signing {
class RegistroSeries;
}

namespace nuv::importacion {

class RevisionImportacion;

struct EntornoImportacion {
    QString usuario;  // QUIEN and the key of the staged rows
    QString nombrePC; // DONDE
    const signing::RegistroSeries *series = nullptr;
    QDateTime ahoraUtc; // invalid: now
    // The company's element texts (VARSIS), copied to every header.
    QString garantia, servicio, promocion, cupon, pagare;
    // The run's tax-detail switch, stored with the 3.x notes.
    qint16 desglose = 1;
    // The run's per-article tax switch, stored with every header.
    qint16 desgloseArticulo = 0;
    // Stops the run between documents when it returns false.
    std::function<bool(int hechos, int total, const QString &texto)> progreso;
};

// The company's element texts of VARSIS, as the window shows them.
void LeerTextosEmpresa(db::Db &db, EntornoImportacion &e);

// Saves every accepted document under `serie` (the run's series). Fills each
// document's new serie and folio, or its reasons; counts the saved ones in
// totalRegistrados; reports satellite rows that belong to no document.
void GuardarLote(db::Db &db, Lote &lote, const QString &serie, RevisionImportacion &revision,
                 const EntornoImportacion &entorno);

} // namespace nuv::importacion
