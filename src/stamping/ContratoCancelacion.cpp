#include "stamping/ContratoCancelacion.h"

#include "signing/db/SolicitudesSat.h"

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

FallaSolicitudCancelacion RevisaSolicitudCancelacion(const SolicitudCancelacion &s)
{
    const QString uuid = s.uuid.trimmed();
    const QString motivo = s.motivo.trimmed();
    if (uuid.isEmpty())
        return FallaSolicitudCancelacion::SinUuid;
    if (!signing::MotivosCancelacion().contains(motivo))
        return FallaSolicitudCancelacion::MotivoInvalido;
    if (motivo != QLatin1String("01"))
        return FallaSolicitudCancelacion::Ninguna;
    const QString sustituto = s.folioSustitucion.trimmed();
    if (sustituto.isEmpty())
        return FallaSolicitudCancelacion::SinSustituto;
    if (sustituto.compare(uuid, Qt::CaseInsensitive) == 0)
        return FallaSolicitudCancelacion::SustitutoIgual;
    if (!signing::EsUuid(sustituto))
        return FallaSolicitudCancelacion::SustitutoMalFormado;
    return FallaSolicitudCancelacion::Ninguna;
}

} // namespace nuv::stamping
