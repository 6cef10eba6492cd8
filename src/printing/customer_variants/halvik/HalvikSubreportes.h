#pragma once
// The customer's own copies of the shared sub-reports (related CFDIs, taxes,
// customs data and property-tax account of a line). They are the shared
// layouts at other places and sizes, so the shared hooks serve them: a
// layout of this customer reads each sub-report from its copy and keeps
// hooking it by the shared name.

#include <QString>
#include <QStringList>

namespace nuv::printing {

// "ArDocRelacionados" -> "ArDocRelacionadosHalvik" and the same for the
// per-line sub-reports; any other name comes back unchanged.
QString SubreporteHalvik(const QString& nombre);

// The copies, by layout name.
QStringList SubreportesHalvik();

} // namespace nuv::printing
