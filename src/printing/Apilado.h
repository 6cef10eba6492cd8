#pragma once
// Stacking of optional rows in a totals or seal block: a row that does not
// apply is hidden and the rows under it move up, so hidden rows leave no gap.

#include "platform/report/Model.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace nuv::printing {

// Lower edge of a control.
double Fondo(const report::Control& c);

// A section `alto` twips high, or as high as its lowest visible control
// when that one reaches further (an empty one too): the band keeps the room
// of everything it shows below `alto`.
void AltoHastaControles(report::Section& s, double alto);

// Top of a row placed against the one above it: that row's top when it is
// hidden, its top plus its height when it is shown.
double BajoAncla(const report::Control& ancla);

// One row of a block: the control that decides whether the row shows (its
// caption) and the other controls that share its top.
struct FilaApilada {
    QString guia;
    QStringList otros;
};

// Places each row under the one before it, the first under `ancla`, and
// returns the name of the last row's guide (the anchor for what follows).
// `separacion` twips are added between rows that show.
QString ApilarFilas(report::Report& r, const QString& ancla, const QList<FilaApilada>& filas, double separacion = 0);

// Shows or hides the controls of one row together.
void MostrarFila(report::Report& r, const FilaApilada& fila, bool visible);

// The receiver RFCs for the general public and foreign receivers.
bool EsRfcGenerico(const QString& rfc);

} // namespace nuv::printing
