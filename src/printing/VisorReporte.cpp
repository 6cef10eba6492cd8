#include "printing/VisorReporte.h"

#include "platform/report/Document.h"
#include "printing/DestinoExportar.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace nuv::printing {

using report::Report;
using report::Tool;

void ConfiguraVisorReporte(Report& layout)
{
    // Start from the viewer's own tools so that a second run of the report
    // does not insert the system's tools twice.
    report::Toolbar& tb = layout.toolbar;
    tb = report::Toolbar::standard();
    tb.item(0).tooltip = QStringLiteral("Tabla de Contenido");
    tb.item(2).tooltip = QStringLiteral("Imprimir el Reporte");
    tb.item(2).caption.clear();
    tb.item(4).tooltip = QStringLiteral("Copiar al Portapapeles");
    tb.insert(5, HerramientaVisor::Exportar, QStringLiteral("Exportar")).tooltip =
        QStringLiteral("Exportar a Excel, PDF, RTF, HTML, TIFF o Texto");
    tb.item(7).tooltip = QStringLiteral("Buscar");
    Tool& regla = tb.insert(8, HerramientaVisor::Regla, QStringLiteral("Regla"));
    regla.tooltip = QStringLiteral("Ver/Ocultar la regla");
    regla.checkable = true;
    regla.pressed = layout.rulerVisible;
    regla.caption.clear();
    tb.item(10).tooltip = QStringLiteral("Una Página");
    tb.item(11).tooltip = QStringLiteral("Múltiples Páginas");
    tb.item(13).tooltip = QStringLiteral("Alejar");
    tb.item(14).tooltip = QStringLiteral("Acercar");
    tb.item(15).tooltip = QStringLiteral("Tamaño");
    Tool& inicio = tb.insert(17, HerramientaVisor::Inicio, QStringLiteral("Inicio"));
    inicio.tooltip = QStringLiteral("Ir al Inicio del Reporte");
    inicio.caption.clear();
    tb.item(18).tooltip = QStringLiteral("Página Anterior");
    tb.item(19).tooltip = QStringLiteral("Página Siguiente");
    Tool& fin = tb.insert(20, HerramientaVisor::Fin, QStringLiteral("Fin"));
    fin.tooltip = QStringLiteral("Ir al Final del Reporte");
    fin.caption.clear();
    tb.item(21).tooltip = QStringLiteral("Ir a la página");
    tb.item(23).tooltip = tb.item(23).caption = QStringLiteral("Atrás");
    tb.item(24).tooltip = tb.item(24).caption = QStringLiteral("Adelante");
    layout.fromPage = -1;
    layout.toPage = -1;
}

void ManejarHerramientaVisor(Report& layout, Tool& tool, report::ViewerControl& viewer, bool conRegla)
{
    switch (tool.id) {
    case HerramientaVisor::Exportar: {
        FrmDestinoExportar* dlg = FrmDestinoExportar::instancia();
        dlg->modelo().Reporte = layout.pages;
        dlg->show();
        dlg->raise();
        break;
    }
    case HerramientaVisor::Regla:
        if (conRegla) {
            tool.pressed = !tool.pressed;
            viewer.setRulerVisible(tool.pressed);
        }
        break;
    case HerramientaVisor::Inicio: viewer.showPage(0); break;
    case HerramientaVisor::Fin: viewer.showPage(viewer.pageCount() - 1); break;
    default: break;
    }
}

int AbrirArchivoShell(const QString& ruta, int)
{
    const QUrl url = QUrl::fromUserInput(ruta, QString(), QUrl::AssumeLocalFile);
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
        return 2;
    return QDesktopServices::openUrl(url) ? -1 : 0;
}

} // namespace nuv::printing
