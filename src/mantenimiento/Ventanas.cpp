#include "mantenimiento/Ventanas.h"

#include "mantenimiento/FrmMigracionDatos.h"
#include "mantenimiento/FrmReinicializarSistema.h"
#include "mantenimiento/FrmRespaldoNuv.h"
#include "shell/main/Comandos.h"

namespace nuv::mantenimiento {

void registerMantenimientoWindows()
{
    shell::RegistroVentanas& r = shell::ventanas();
    r.registrar(QStringLiteral("FrmRespaldoNuv"), [](QWidget* parent) -> QWidget* { return new FrmRespaldoNuv(parent); });
    r.registrar(QStringLiteral("FrmReinicializarSistema"), &FrmReinicializarSistema::crearVentana);
    r.registrar(QStringLiteral("FrmMigrarDatos"), [](QWidget*) -> QWidget* {
        auto* w = new FrmMigrarDatos(nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setWindowModality(Qt::ApplicationModal);
        return w;
    });
}

} // namespace nuv::mantenimiento
