#include "catalogs40/PlantillaCatalogos40.h"

#include "catalogs/ImportaCatalogo.h"
#include "catalogs40/frmImportaCatalogos40.h"
#include "platform/excel/WorkbookWriter.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageBox.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QUrl>
#include <QtDebug>

namespace nuv::catalogs40 {

bool EscribePlantillaCatalogos40(db::Db& db, const QString& ruta, QString* error)
{
    std::vector<excel::SheetData> hojas;
    for (const QString& catalogo : ListaCatalogos40()) {
        // The import compares the headings with the columns of this table.
        std::vector<excel::Cell> encabezados;
        for (const db::ColumnInfo& c : db.columns(QStringLiteral("CAT_") + catalogo.toUpper()))
            encabezados.emplace_back(c.name.toUpper());
        for (const QString& hoja : catalogs::HojasCatalogo(catalogo)) {
            excel::SheetData s;
            s.name = hoja;
            if (!encabezados.empty())
                s.rows.push_back(encabezados);
            hojas.push_back(std::move(s));
        }
    }
    return excel::writeXlsx(ruta, hojas, error);
}

QString ServidorPlantillas(const std::optional<QString>& fijo)
{
    if (fijo)
        return fijo->trimmed();
    const auto store = settings::Store::open();
    return store ? store->value(kServidorPlantillas).trimmed() : QString();
}

bool AbrirPlantilla(const std::optional<QString>& servidor, const QString& ruta,
                    const std::function<void(const QString& url)>& abrir)
{
    const QString base = ServidorPlantillas(servidor);
    if (base.isEmpty())
        return false;
    const QString url = base + ruta;
    if (abrir)
        abrir(url);
    else
        QDesktopServices::openUrl(QUrl(url));
    return true;
}

void DescargarPlantilla(QWidget* ventana, const DescargaPlantilla& d)
{
    if (AbrirPlantilla(d.servidor, d.rutaServidor, d.abrirDireccion))
        return;
    // Without a server the template is written here.
    const QString sugerido = QDir::home().filePath(d.archivo);
    QString ruta = d.elegirDestino ? d.elegirDestino(ventana, sugerido)
                                   : QFileDialog::getSaveFileName(ventana, QStringLiteral("Guardar Plantilla"), sugerido,
                                                                  QStringLiteral("Libro de Excel (*.xlsx)"));
    if (ruta.isEmpty())
        return;
    if (!ruta.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        ruta += QStringLiteral(".xlsx");
    QString error;
    if (!d.escribe || !d.escribe(ruta, &error)) {
        qWarning().noquote() << "catalogue template" << ruta << error;
        ui::messages().warning(QStringLiteral("No se pudo guardar ") + d.queEs.toLower() + QStringLiteral(" en ") + ruta +
                               (error.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + error));
        return;
    }
    QString aviso = d.queEs + QStringLiteral(" se guardó en ") + ruta + QLatin1Char('.');
    if (!d.nota.isEmpty())
        aviso += QStringLiteral("\n\n") + d.nota;
    else if (!d.publicaSat.isEmpty())
        aviso += QStringLiteral("\n\nLa plantilla solo trae los encabezados de cada hoja. Los catálogos los publica el SAT en ") +
                 d.publicaSat +
                 QStringLiteral(" : descargue de ahí el libro de catálogos y selecciónelo en esta ventana para importarlo tal "
                                "como viene.");
    ui::messages().info(aviso);
}

} // namespace nuv::catalogs40
