#include "platform/net/Conectividad.h"

#include <QNetworkInformation>

namespace nuv::net {

bool HayConexionInternet()
{
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return true;
    const QNetworkInformation *n = QNetworkInformation::instance();
    return !n || n->reachability() != QNetworkInformation::Reachability::Disconnected;
}

} // namespace nuv::net
