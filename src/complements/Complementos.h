#pragma once
// Installs the complements this module owns: their saves and releases on the
// invoice capture, their 4.0 writers and their capture windows.

namespace nuv::complements {

// Saves, releases and writers of local taxes, INE, private education and
// used vehicles.
void InstalaComplementos();

// frmImpLocales, frmComplementoINE, frmComplementoIEDU and
// frmComplementoVehiculosUsados in the program's window registry.
void registerComplementWindows();

} // namespace nuv::complements
