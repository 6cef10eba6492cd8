#pragma once
// Sub-reports of the printed documents by name. The blocks of complements
// (Carta Porte, foreign trade, addenda variants, IEDU...) are registered by
// the modules that own them; a block nobody registered prints nothing.

#include "platform/db/Db.h"
#include "platform/report/Model.h"

#include <functional>
#include <memory>

namespace nuv::printing {

// The printed document a sub-report belongs to.
struct DocumentoImpreso {
    QString serie;
    qint32 folio = 0;
    QString tipoDeComprobante; // "I", "E", "T"
    QString sucursal;          // the header's branch; empty: not known
};

// Makes the block with its rows for the document; null when the document
// has nothing to show there.
using FabricaSubreporte = std::function<std::shared_ptr<report::Report>(db::Db&, const DocumentoImpreso&)>;

void RegistrarSubreporte(const QString& nombre, FabricaSubreporte fabrica);
// Removes a registration (tests).
void QuitarSubreporte(const QString& nombre);
// The registered block, or null when none is registered or it has nothing.
std::shared_ptr<report::Report> CrearSubreporte(const QString& nombre, db::Db& db, const DocumentoImpreso& doc);

} // namespace nuv::printing
