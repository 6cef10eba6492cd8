#pragma once

namespace nuv::mantenimiento {

// Registers the backup window and the taxpayer name and RFC window.
void registerMantenimientoWindows();

} // namespace nuv::mantenimiento
