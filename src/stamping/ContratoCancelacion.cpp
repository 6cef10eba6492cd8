#include "stamping/ContratoCancelacion.h"

#include <QHash>

namespace nuv::stamping {

namespace {
QHash<QString, FabricaClienteCancelacion> &fabricas()
{
    static QHash<QString, FabricaClienteCancelacion> f;
    return f;
}
} // namespace

void RegistrarClienteCancelacion(const QString &nombre, FabricaClienteCancelacion fabrica)
{
    const QString clave = nombre.trimmed().toUpper();
    if (fabrica)
        fabricas().insert(clave, std::move(fabrica));
    else
        fabricas().remove(clave);
}

std::unique_ptr<ClienteCancelacion> CrearClienteCancelacion(const QString &nombre, const ContextoPac &ctx)
{
    const auto it = fabricas().constFind(nombre.trimmed().toUpper());
    return it == fabricas().cend() ? nullptr : (*it)(ctx);
}

} // namespace nuv::stamping
