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
#include <QRegularExpression>

namespace nuv::pacs {

QStringList AvisoFallaConfiguracion::nuevas(const QStringList &causas)
{
    // The transport's detail: "after 12 ms", "after 3001 milliseconds",
    // "with 0 out of 120 bytes received".
    static const QRegularExpression detalle(
        QStringLiteral("\\s*\\b(after \\d+ (ms|milliseconds)|with \\d+ (out of \\d+ )?bytes received)\\b"));
    if (causas.isEmpty())
        m_dichas.clear();
    QStringList nuevas;
    for (const QString &causa : causas) {
        const QString clave = QString(causa).remove(detalle);
        if (m_dichas.contains(clave))
            continue;
        m_dichas << clave;
        nuevas << causa;
    }
    return nuevas;
}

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
        // A refresh that could not bring everything tells only the causes
        // not told before.
        QObject::connect(r, &RefrescoConfiguracion::terminado, r, [r = r.data()] {
            static AvisoFallaConfiguracion aviso;
            Configuracion c;
            c.base = r->servicio();
            c.errores = aviso.nuevas(r->causas());
            if (!c.errores.isEmpty())
                ui::messages().warning(MensajeFallaConfiguracion(c));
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
