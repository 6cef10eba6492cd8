#include "app/Modulos.h"
#include "platform/ui/Traduccion.h"
#include "shell/core/frmSplash.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("NUV"));
    QApplication::setApplicationName(QStringLiteral("NUVCFDIR"));
    nuv::ui::instalaTraduccionQt();

    nuv::app::registerAllSchemaSteps(nuv::shell::schemaChain());
    nuv::app::registerAllWindows();
    nuv::app::instalaGanchos();

    // The start window: settings, connection, company list and login; a
    // successful login creates and shows the main window.
    nuv::shell::frmSplash splash;
    if (!splash.Cargar())
        return 1;
    splash.show();
    return app.exec();
}
