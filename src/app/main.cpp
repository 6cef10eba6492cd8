#include "app/Modulos.h"
#include "platform/ui/Aplicacion.h"
#include "platform/ui/Guion.h"
#include "shell/core/HoraMexico.h"
#include "shell/core/frmSplash.h"

int main(int argc, char** argv)
{
    nuv::shell::LeeZonaDelEquipoUnaVez();
    // Spanish (Mexico), windows placed on screen, and a failure inside any
    // window's handler shown as a message instead of ending the program.
    nuv::ui::Aplicacion app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("NUV"));
    QApplication::setApplicationName(QStringLiteral("NUVCFDIR"));
    if (!nuv::ui::iniciaGuionDeArgumentos(QApplication::arguments()))
        return 2;

    nuv::app::registerAllSchemaSteps(nuv::shell::schemaChain());
    nuv::app::registerAllWindows();
    nuv::app::instalaGanchos();

    // The start window: settings, connection, company list and login; a
    // successful login creates and shows the main window.
    int estado = 1;
    {
        nuv::shell::frmSplash splash;
        if (splash.Cargar()) {
            splash.show();
            estado = app.exec();
        } else if (nuv::shell::sistema().SistemaTerminado) {
            estado = 0; // ended on purpose by the update notice
        }
    }
    // The connection ends here, while the database layer is alive.
    nuv::shell::CierraConexionSistema();
    return estado;
}
