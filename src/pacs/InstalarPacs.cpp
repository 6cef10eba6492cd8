#include "pacs/InstalarPacs.h"

#include "pacs/ClienteProdigia.h"
#include "pacs/ConfiguracionPacs.h"
#include "pacs/frmGridPacs.h"
#include "pacs/frmGridUsuariosPac.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "shell/main/Comandos.h"
#include "shell/main/SchemaChain.h"
#include "stamping/Despachador.h"

#include <QCoreApplication>
#include <QPointer>

namespace nuv::pacs {

namespace {

// One background refresh for the program's connection.
RefrescoConfiguracion *refrescoDelPrograma()
{
    static QPointer<RefrescoConfiguracion> r;
    const stamping::ContextoPac ctx = stamping::ContextoPacDelSistema(nullptr);
    if (!ctx.db || !QCoreApplication::instance())
        return nullptr;
    if (!r) {
        r = new RefrescoConfiguracion(ctx, QCoreApplication::instance());
        // A refresh that could not bring everything is told once: again only
        // when the reason changes or after one that worked.
        QObject::connect(r, &RefrescoConfiguracion::terminado, r, [r = r.data()] {
            static QString dicho;
            const QString falla = r->falla();
            if (!falla.isEmpty() && falla != dicho)
                ui::messages().warning(falla);
            dicho = falla;
        });
    }
    return r;
}

} // namespace

void InstalarPacs()
{
    stamping::RegistrarClientePac(stamping::kPacProdigia, &CrearClienteProdigia);
    stamping::RegistrarClienteCancelacion(stamping::kPacProdigia, &CrearClienteCancelacionProdigia);
    stamping::EstablecerRefrescoConfiguracionPacs([](const stamping::ContextoPac &ctx) {
        // Only the program's own connection is refreshed in the background;
        // the stamping goes on with the tables as they are.
        if (RefrescoConfiguracion *r = refrescoDelPrograma(); r && ctx.db == shell::sistema().db())
            r->iniciar(false);
    });
    shell::ventanas().registrar(QStringLiteral("frmGridUsuariosPac"), &frmGridUsuariosPac::crearVentana);
    // Registered for completeness; no menu command opens it.
    shell::ventanas().registrar(QStringLiteral("frmGridPacs"), &frmGridPacs::crearVentana);
}

void registerPacsSchemaSteps(shell::SchemaChain &chain)
{
    chain.registerStep(QStringLiteral("listaPacs"), [](shell::SchemaContext &ctx) {
        if (&ctx.db() != shell::sistema().db())
            return;
        if (RefrescoConfiguracion *r = refrescoDelPrograma())
            r->iniciar(true);
    });
}

} // namespace nuv::pacs
