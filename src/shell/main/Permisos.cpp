/*
 * Decides whether the signed-in user may run an operation, from flags that VerificaPermiso reloads
 * before it tests them and reports a refusal.
 */
#include "shell/main/Permisos.h"

#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"

namespace nuv::shell {

bool PermisoConcedido(const FuentePermisos& fuente, const QString& flag)
{
    if (fuente.valor(QStringLiteral("p_todo")) == 1)
        return true;
    return !flag.isEmpty() && fuente.valor(flag) == 1;
}

QString MensajeSinPermiso(const QString& usuario)
{
    return usuario + QStringLiteral(" no tiene permisos para este modulo");
}

bool VerificaPermiso(FuentePermisos& fuente, const QString& flag)
{
    // Reloading first lets a right granted or withdrawn since sign-in count at once.
    fuente.cargar();
    if (PermisoConcedido(fuente, flag))
        return true;
    ui::messages().info(MensajeSinPermiso(fuente.usuario()), QStringLiteral("NUVCFDIR"));
    return false;
}

} // namespace nuv::shell
