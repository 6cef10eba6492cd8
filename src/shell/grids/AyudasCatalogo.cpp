#include "shell/grids/AyudasCatalogo.h"

#include "platform/ui/MessageBox.h"

namespace nuv::shell {

bool VerificaPermisoCatalogo(FuentePermisos& permisos, const QString& flag, const QString& titulo)
{
    permisos.cargar();
    if (PermisoConcedido(permisos, flag))
        return true;
    ui::messages().info(MensajeSinPermiso(permisos.usuario()), titulo);
    return false;
}

bool CampoRequeridoVacio(const QString& valor, const QString& nombre)
{
    if (!valor.trimmed().isEmpty())
        return false;
    ui::messages().warning(QStringLiteral("El campo ") + nombre + QStringLiteral(" es requerido"),
                           QStringLiteral("NUVCFDIR (Validando  el campo ") + nombre + QLatin1Char(')'));
    return true;
}

} // namespace nuv::shell
