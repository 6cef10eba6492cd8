#pragma once
// Preview toolbar set-up shared by every layout, the handling of the
// system's own tools, and opening a file or address with the desktop.

#include "platform/report/Model.h"

namespace nuv::printing {

// Identifiers of the tools the system adds to the viewer.
namespace HerramientaVisor {
constexpr int Exportar = 5;
constexpr int Regla = 8;
constexpr int Inicio = 17;
constexpr int Fin = 20;
} // namespace HerramientaVisor

// Spanish tooltips for the viewer's tools, the tools Exportar, Regla, Inicio
// and Fin, and a print range of all pages.
void ConfiguraVisorReporte(report::Report& layout);

// What a shown layout does when one of the system's tools is clicked: export
// dialog, ruler, first and last page. Layouts without a ruler pass false.
void ManejarHerramientaVisor(report::Report& layout, report::Tool& tool, report::ViewerControl& viewer,
                             bool conRegla = true);

// Opens a document or web address with the desktop's associated program.
// Returns -1 when it was handed over, 2 when the file does not exist, 0 when
// no program took it.
int AbrirArchivoShell(const QString& ruta, int modo = 1);

} // namespace nuv::printing
