/*
 * Runs two checks on the database at start-up and handles the download window for the support
 * tool. registerRecordatorios adds the checks to the schema chain, which passes them the database
 * and the function that opens windows by name. Each check returns quietly when its query fails or
 * its data is present. The download window works out an address, asks AvisoDescargaSoporte whether
 * there is an objection, and opens the browser only when there is none.
 */
#include "ayuda/Recordatorios.h"

#include "ayuda/Actualizaciones.h"
#include "ayuda/FrmActualizacion.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageBox.h"
#include "shell/main/Permisos.h"
#include "shell/main/SchemaChain.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QUrl>

namespace nuv::ayuda {

void ValidarPlantillaCatalogos40(db::Db& db, const AbreVentana& abrir)
{
    // Only the presence of a row matters: a failed query and a catalogue with a single row both
    // end the check without a message.
    db::Query q = db.query(QStringLiteral("SELECT * FROM CAT_EXPORTACION"));
    if (!q.ok() || q.next())
        return;
    // Drops the result before the question, so that no open cursor is held while the user answers
    // or the import window works.
    q = db::Query();
    // A question under the warning icon: "No" leaves the import for later
    // (the reminder comes back at the next start).
    const bool descargar = ui::messages().warningQuestion(
        QStringLiteral("Para el uso del Sistema CFDI Versión 4.0, es necesario realizar la Importación Completa de la "
                       "Plantilla de Importación CFDI 4.0 con los Catalogos que el SAT  esta Indicando, ¿Desea descargar "
                       "e Importar la Plantilla?"),
        QStringLiteral("Descargar Plantilla"));
    if (descargar && abrir)
        abrir(QStringLiteral("frmImportaCatalogos40"));
}

// The rights are reloaded on every call, even when the name turns out to be filled in. Unlike the
// catalogue check, this one does not ask: after the warning the window opens directly.
void ValidarDenominacion(db::Db& db, const AbreVentana& abrir)
{
    // The issuer window, if it opens, sees the current rights.
    shell::permisosSistema().cargar();
    // COALESCE makes a NULL name count as empty. Only the first row is read, and a table without
    // rows ends the check.
    db::Query q = db.query(QStringLiteral("SELECT COALESCE(DENOMINACION, '') AS DENOMINACION FROM VARSIS"));
    if (!q.ok() || !q.next() || !q.text(QStringLiteral("DENOMINACION")).isEmpty())
        return;
    q = db::Query();
    ui::messages().warning(
        QStringLiteral("Para el uso del Sistema CFDI Versión 4.0, es necesario Ingresar El Nombre sin Régimen Societario."),
        QStringLiteral("Denominación sin Régimen Societario"));
    if (abrir)
        abrir(QStringLiteral("frmEmpresasuc"));
}

void registerRecordatorios(shell::SchemaChain& chain)
{
    chain.registerStep(QStringLiteral("plantillaCatalogos40"),
                       [](shell::SchemaContext& ctx) { ValidarPlantillaCatalogos40(ctx.db(), ctx.openWindow); });
    chain.registerStep(QStringLiteral("denominacion"),
                       [](shell::SchemaContext& ctx) { ValidarDenominacion(ctx.db(), ctx.openWindow); });
}

// The tool's own address wins; otherwise one is built from the download server's base. An
// unavailable store or two blank settings give an empty string, which AvisoDescargaSoporte reports
// as not configured.
QString DireccionDescargaSoporte()
{
    const auto store = settings::Store::open();
    if (!store)
        return {};
    const QString propia = store->value(kAjusteDescargaSoporte).trimmed();
    if (!propia.isEmpty())
        return propia;
    QString base = store->value(ajuste::ServidorDescargas).trimmed();
    if (base.isEmpty())
        return {};
    // Avoids a double slash: a base ending in "/descargas/" continues as "/descargas/exes/".
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/exes/Supremo.exe");
}

QString AvisoDescargaSoporte(const QString& direccion)
{
    if (direccion.trimmed().isEmpty())
        return QStringLiteral("No está configurada la dirección de descarga de la herramienta de soporte remoto; "
                              "pida a su distribuidor la dirección de su herramienta de soporte para Linux.");
    // fileName() leaves out the query part: an address ending in "/soporte.EXE?v=2" gives
    // "soporte.EXE", which the comparison without case takes for a Windows program.
    const QString archivo = QUrl(direccion.trimmed()).fileName();
    if (archivo.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) || archivo.endsWith(QLatin1String(".msi"), Qt::CaseInsensitive))
        return QStringLiteral("La herramienta de soporte remoto de esta dirección (%1) es un programa para Windows y no "
                              "funciona en este sistema; pida a su distribuidor la dirección de su herramienta de soporte "
                              "para Linux.")
            .arg(archivo);
    return {};
}

frmDescargas::frmDescargas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmDescargas"));
    setWindowTitle(QStringLiteral("Descargas"));
    cmdDescargar = new QPushButton(QStringLiteral("Descargar Supremo"), this);
    cmdDescargar->setObjectName(QStringLiteral("cmdDescargar"));
    cmdSalir = new QPushButton(QStringLiteral("&Salir"), this);
    cmdSalir->setObjectName(QStringLiteral("cmdSalir"));
    auto* h = new QHBoxLayout(this);
    h->addWidget(cmdDescargar);
    h->addWidget(cmdSalir);
    // The browser downloads the file; the window stays open.
    connect(cmdDescargar, &QPushButton::clicked, this, [this] {
        // Read again at each click, so a changed setting counts without reopening the window.
        const QString direccion = DireccionDescargaSoporte();
        // What the shell answers is not examined.
        if (const QString aviso = AvisoDescargaSoporte(direccion); !aviso.isEmpty())
            ui::messages().info(aviso, windowTitle());
        else
            AbrirDireccionWeb(direccion, abrirUrl);
    });
    connect(cmdSalir, &QPushButton::clicked, this, &QWidget::close);
}

} // namespace nuv::ayuda
