#pragma once
// The catalogue import window of the 3.3 generation: one workbook, one
// catalogue (or all of them), each handed to the importer of its family.

#include "catalogs/ImportaCatalogo.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace Ui {
class frmImportaCatalogos33;
}

namespace nuv::catalogs {

enum class FamiliaCatalogo { SAT, TipoCadenaPago, Notarios, ComercioExterior };

// The 30 names of the window's list, in order.
const QStringList& ListaCatalogos33();
// The family that imports a name (compared exactly; anything unknown is
// taken as a foreign-trade catalogue).
FamiliaCatalogo FamiliaDeCatalogo(const QString& nombre);

// An importer: workbook path and catalogue name; true when imported. Each
// shows its own messages.
using Importador = std::function<bool(const QString& ruta, const QString& catalogo, ProgresoImportacion* progreso)>;

// The importers of the four families. The SAT family is this module's; the
// others are set by their modules at start-up. An unset importer imports
// nothing.
struct ImportadoresCatalogos {
    Importador sat;
    Importador tipoCadenaPago;
    Importador notarios;
    Importador comercioExterior;
};
ImportadoresCatalogos& importadoresCatalogos();

// The closing message of an import of all.
QString MensajeImportarTodos(const QStringList& importados, const QStringList& fallidos);

// Imports one catalogue of a window with its family's importer: the one of
// `propios`, else the one of `respaldo`, with a progress dialog over the
// window. False when neither is set.
bool ImportaConFamilia(QWidget* ventana, FamiliaCatalogo familia, const ImportadoresCatalogos& propios,
                       const ImportadoresCatalogos& respaldo, const QString& ruta, const QString& nombre);

// The Importar button of a catalogue import window: trims the workbook path
// and the chosen name, asks for a missing one, then imports the chosen
// catalogue or, with `todos` checked, every name of the list in order
// (`avance`, when given, shown and moved meanwhile), and reports the outcome.
void ImportaCatalogosElegidos(QLineEdit* archivo, QComboBox* catalogos, QCheckBox* todos, QProgressBar* avance,
                              const std::function<bool(const QString& nombre)>& importa);

class frmImportaCatalogos33 : public QDialog {
    Q_OBJECT
public:
    explicit frmImportaCatalogos33(db::Db& db, QWidget* parent = nullptr);
    ~frmImportaCatalogos33() override;

    // Replaces the open-file dialog (tests); returns the chosen path, empty on cancel.
    std::function<QString(QWidget* parent, const QString& folder)> elegirArchivo;
    // Replaces the importers of this window only (tests).
    std::optional<ImportadoresCatalogos> importadores;

    void cmdCargar_Click();
    void cmdImportar_Click();
    void cmdSalir_Click();

    QLineEdit* txtArchivoExcel = nullptr;
    QComboBox* cmbCatalogos33 = nullptr;
    QCheckBox* chkTodos = nullptr;
    QPushButton* cmdCargar = nullptr;
    QPushButton* cmdImportar = nullptr;
    QPushButton* cmdSalir = nullptr;

private:
    bool importa(const QString& nombre);

    std::unique_ptr<Ui::frmImportaCatalogos33> ui;
    db::Db& m_db;
    QString m_ultimoArchivo;
    bool m_ocupado = false;
};

} // namespace nuv::catalogs
