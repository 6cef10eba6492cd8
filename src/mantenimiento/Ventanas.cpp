#include "mantenimiento/Ventanas.h"

#include "mantenimiento/FrmReinicializarSistema.h"
#include "mantenimiento/FrmRespaldoNuv.h"
#include "shell/main/Comandos.h"

namespace nuv::mantenimiento {

void registerMantenimientoWindows()
{
    shell::RegistroVentanas& r = shell::ventanas();
    r.registrar(QStringLiteral("FrmRespaldoNuv"), [](QWidget* parent) -> QWidget* { return new FrmRespaldoNuv(parent); });
    r.registrar(QStringLiteral("FrmReinicializarSistema"), &FrmReinicializarSistema::crearVentana);
}

} // namespace nuv::mantenimiento
