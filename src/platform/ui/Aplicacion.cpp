#include "platform/ui/Aplicacion.h"

#include "platform/ui/Colocacion.h"
#include "platform/ui/Desplazamiento.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrincipioVisible.h"
#include "platform/ui/Traduccion.h"

#include <QtDebug>
#include <exception>

namespace nuv::ui {

QString mensajeFallaInesperada(const QString& detalle)
{
    const QString general = QStringLiteral("Ha ocurrido un error, intentelo nuevamente");
    return detalle.trimmed().isEmpty() ? general : general + QStringLiteral("\n\n") + detalle.trimmed();
}

Aplicacion::Aplicacion(int& argc, char** argv) : QApplication(argc, argv)
{
    instalaIdioma();
    ColocacionVentanas::instala();
    RuedaDesplaza::instala();
    instalaPrincipioVisible();
}

bool Aplicacion::notify(QObject* receptor, QEvent* evento)
{
    try {
        return QApplication::notify(receptor, evento);
    } catch (const std::exception& e) {
        reporta(QString::fromUtf8(e.what()));
    } catch (...) {
        reporta({});
    }
    return false;
}

void Aplicacion::reporta(const QString& detalle)
{
    qWarning().noquote() << "Falla no atendida:" << detalle;
    // A failure while the message itself is up is only logged.
    if (m_reportando)
        return;
    m_reportando = true;
    try {
        messages().error(mensajeFallaInesperada(detalle));
    } catch (...) {
    }
    m_reportando = false;
}

} // namespace nuv::ui
