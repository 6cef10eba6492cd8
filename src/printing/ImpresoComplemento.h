#pragma once
// The printouts of invoices and notes that carry one complement (foreign
// trade, INE, used vehicle, construction services, private education): each
// a variant of the invoice or note layout with the complement's block, and
// one driver for all of them. The driver picks the layout by header table and
// COMPLEMENTO, refuses a document whose complement rows are missing, and
// hands the document to the invoice or note driver with that layout.

#include "platform/db/Db.h"
#include "printing/ImprimirFactura.h"

#include <optional>

namespace nuv::printing {

// A complement printout: the layout (its preview is the same name with
// "Preview") and the table holding the complement's rows.
struct DisenoComplemento {
    QString tabla;       // header table
    QString complemento; // COMPLEMENTO of the header
    QString diseno;
    QString tablaDatos;
    QString nombre; // the complement as the user knows it
    // The 3.3-style layout the capture's Generate and Vista previa print it
    // on (and a stored 3.3 note); empty when it has none.
    QString diseno33 = {};
};

// The printout of that header table and complement; none when the document
// prints on the plain layout.
std::optional<DisenoComplemento> DisenoPorComplemento(const QString& tabla, const QString& complemento);

// Prints (or, with args.vistaPrevia, prepares the preview of) a stored 4.0
// document that carries a complement with a printout of its own. No value
// when the document has none (the caller prints it as usual); an error
// result when its complement rows are missing or the layout fails.
// `leido`: the header's COMPLEMENTO as the caller has just read it for that
// document, so it is not read again (null: read here).
struct ComplementoLeido {
    bool hayDocumento = false;
    QString complemento;
};
std::optional<ResultadoImpresion> ImprimirComplemento40(db::Db& db, const QString& tabla, const ArgumentosImpresion& args,
                                                        const QString& rutaRegeneracion, const ServiciosImpresion& servicios,
                                                        const ComplementoLeido* leido = nullptr);

// The same on the complement's 3.3-style layout (DisenoComplemento::diseno33):
// an error result when the document's complement has none.
ResultadoImpresion ImprimirComplemento33(db::Db& db, const QString& tabla, const ArgumentosImpresion& args,
                                         const QString& rutaRegeneracion, const ServiciosImpresion& servicios);

// Registers the complement blocks (foreign trade, INE, used vehicle,
// construction services) with the printouts (once, at start-up).
void InstalaImpresoComplementos();

} // namespace nuv::printing
