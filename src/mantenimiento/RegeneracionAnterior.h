#pragma once
// The earlier regeneration tool: a range of folios of one serie, exported
// (stamped XML, PDF and a missing QR image) into a folder other than the
// serie's own. Its regenerate mode no longer seals or stamps anything: a
// stamped document keeps its stamp and a CFDI 3.3 one can no longer be
// stamped, so such rows are refused and left as they are.

#include "mantenimiento/Regeneracion.h"

#include <QStringList>
#include <functional>

namespace nuv::mantenimiento {

struct SolicitudAnterior {
    QString sucursal;
    QString serie;
    qint32 folioInicial = 0;
    qint32 folioFinal = 0;
    QString ubicacion;      // the folder the files go to
    bool exportar = false;  // "Exportar XML y PDF (Crea Img CBB)"
    OpcionesPdf pdf{0, 0, 0}; // the window's three print boxes, all clear at first
    QString carpetaPrograma;
};

// The header table of the serie among the branch's series (a later column
// wins: invoice, credit, debit, discount note, withholding, payment); empty
// when it is none of them.
QString TablaDeSerieSucursal(db::Db &db, const QString &sucursal, const QString &serie);

// The addenda text the export prints with a document: empty without ADDENDA
// rows; otherwise "ADDENDA " and the first row's NOMBREADDENDA, a CR, then
// NOMCAMPO, " = ", VALORCAMPO and a CR for every row, as the table gives them.
QString TextoAddendaAnterior(db::Db &db, const QString &serie, qint32 folio);

// The checks before a run, in order; `campo` names the control to mark.
std::optional<FalloValidacion> ValidarAnterior(db::Db &db, const SolicitudAnterior &s);

// The run: one status line per document worked on, each also handed to
// alAgregar as soon as its document is done. The export reads a missing QR
// image's stamp fields again from the stored stamp text first.
QStringList CorrerAnterior(db::Db &db, const SolicitudAnterior &s, const std::function<void(const QString &)> &alAgregar = {});

} // namespace nuv::mantenimiento
