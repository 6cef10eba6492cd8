#pragma once
// Start-up reminders of the main window's load: each looks for one thing that
// CFDI 4.0 documents need and, when it is missing, says so and opens the
// window where it is supplied. Nothing is recorded, so a reminder comes back
// at every start until its cause is gone. And the downloads window.

#include "platform/db/Db.h"

#include <QUrl>
#include <QWidget>
#include <functional>

class QPushButton;

namespace nuv::shell {
class SchemaChain;
}

namespace nuv::ayuda {

using AbreVentana = std::function<void(const QString& ventana)>;

// The export-key catalogue is empty: the 4.0 catalogue template was never
// imported; asks whether to import it now and, on Yes, opens
// "frmImportaCatalogos40".
void ValidarPlantillaCatalogos40(db::Db& db, const AbreVentana& abrir);
// The issuer's name without its corporate regime is empty; reloads the
// user's permissions and opens "frmEmpresasuc".
void ValidarDenominacion(db::Db& db, const AbreVentana& abrir);

// Puts both reminders in their places of the schema chain.
void registerRecordatorios(shell::SchemaChain& chain);

// Address of the remote-support tool's installer.
inline const QString kAjusteDescargaSoporte = QStringLiteral("URLDescargaSoporteRemoto");
QString DireccionDescargaSoporte();
// Why the address cannot serve here (none set, or a Windows installer);
// empty when it can be opened.
QString AvisoDescargaSoporte(const QString& direccion);

class frmDescargas : public QWidget {
    Q_OBJECT
public:
    explicit frmDescargas(QWidget* parent = nullptr);
    // Replaced by tests; opens the address in the desktop's browser.
    std::function<bool(const QUrl&)> abrirUrl;
    QPushButton* cmdDescargar = nullptr;
    QPushButton* cmdSalir = nullptr;
};

} // namespace nuv::ayuda
