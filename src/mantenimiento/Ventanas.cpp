/*
 * Enters the maintenance windows in the shell's registry, each under a text name with a factory
 * that builds it. No window is created here: a factory runs only when the registry calls it, so a
 * wrong name shows up when a window is asked for, not at compile time.
 */
#include "mantenimiento/Ventanas.h"

#include "mantenimiento/FrmMigracion33.h"
#include "mantenimiento/FrmMigracionDatos.h"
#include "mantenimiento/FrmReinicializarSistema.h"
#include "mantenimiento/FrmRegenerador.h"
#include "mantenimiento/FrmRegeneradorCBB.h"
#include "mantenimiento/FrmRegeneradorMasivo.h"
#include "mantenimiento/FrmRespaldoNuv.h"
#include "shell/main/Comandos.h"

namespace nuv::mantenimiento {

void registerMantenimientoWindows()
{
    shell::RegistroVentanas& r = shell::ventanas();
    r.registrar(QStringLiteral("FrmRespaldoNuv"), [](QWidget* parent) -> QWidget* { return new FrmRespaldoNuv(parent); });
    r.registrar(QStringLiteral("FrmReinicializarSistema"), &FrmReinicializarSistema::crearVentana);
    // The parent offered is ignored, so no parent would delete this window; WA_DeleteOnClose makes
    // it free itself. Being application modal, it blocks the other windows while open.
    r.registrar(QStringLiteral("FrmMigrarDatos"), [](QWidget*) -> QWidget* {
        auto* w = new FrmMigrarDatos(nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setWindowModality(Qt::ApplicationModal);
        return w;
    });
    r.registrar(QStringLiteral("frmMigracion33"), [](QWidget* parent) -> QWidget* {
        auto* w = new frmMigracion33(parent);
        w->setObjectName(QStringLiteral("frmMigracion33"));
        return w;
    });
    r.registrar(QStringLiteral("frmRegeneradorMasivo"), &CrearVentanaRegeneracion<FrmRegeneradorMasivo>);
    r.registrar(QStringLiteral("frmRegeneradorCBB"), &CrearVentanaRegeneracion<FrmRegeneradorCBB>);
    r.registrar(QStringLiteral("frmRegenerador"), &CrearVentanaRegeneracion<FrmRegenerador>);
}

} // namespace nuv::mantenimiento
