#pragma once
// The empty catalogue workbook: one sheet per catalogue of the import list
// (or its parts), headed by the columns of the catalogue's table, so a
// filled copy passes the import's sheet and heading checks. And the
// "Descargar Plantilla" button of the catalogue import windows.

#include "platform/db/Db.h"

#include <functional>
#include <optional>

class QWidget;

namespace nuv::catalogs40 {

// Writes the template as an .xlsx workbook at ruta (under a temporary name,
// then renamed); false and *error when the file cannot be written.
bool EscribePlantillaCatalogos40(db::Db& db, const QString& ruta, QString* error = nullptr);

// Base address of the template download server that every import window
// offers its template from: the one given (tests), else the installation's
// setting; trimmed, empty when none is set.
QString ServidorPlantillas(const std::optional<QString>& fijo = std::nullopt);
// Opens the template at ruta on that server through abrir (the browser when
// unset); false, with nothing opened, when no server is set.
bool AbrirPlantilla(const std::optional<QString>& servidor, const QString& ruta,
                    const std::function<void(const QString& url)>& abrir);

struct DescargaPlantilla {
    std::optional<QString> servidor; // the template server's address; unset: the setting
    QString rutaServidor;            // the template's path on the server
    QString archivo;                 // the file name offered for the local copy
    std::function<void(const QString& url)> abrirDireccion;                       // unset: the browser
    std::function<QString(QWidget* ventana, const QString& sugerido)> elegirDestino; // unset: a save dialog
    std::function<bool(const QString& ruta, QString* error)> escribe;             // writes the local copy
    QString publicaSat; // the SAT's page that publishes the catalogues' workbook
    // What is saved, for the messages ("La plantilla de catálogos"), and
    // what is said of it once saved (empty: the catalogues' note).
    QString queEs = QStringLiteral("La plantilla de catálogos");
    QString nota;
};

// The SAT's pages that publish the catalogue workbooks the imports read.
inline const QString kPaginaCatalogosCfdi = QStringLiteral("http://omawww.sat.gob.mx/tramitesyservicios/Paginas/anexo_20.htm");
inline const QString kPaginaCatalogosCartaPorte =
    QStringLiteral("http://omawww.sat.gob.mx/tramitesyservicios/Paginas/complemento_carta_porte.htm");

// With a template server configured, opens the template's address on it;
// without one, writes the template to a file the user chooses and says where
// (or why it could not), then its note: for the catalogues, that it holds
// only the sheets' headings, the catalogues themselves being the SAT's
// workbook, which imports as it is.
void DescargarPlantilla(QWidget* ventana, const DescargaPlantilla& d);

} // namespace nuv::catalogs40
