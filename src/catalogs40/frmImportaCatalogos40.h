#pragma once
// The catalogue import window of CFDI 4.0: one workbook, one catalogue (or
// all 34), each handed to the importer of its family; and the empty
// template, downloaded from the template server or written from the tables.

#include "catalogs/frmImportaCatalogos33.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace Ui {
class frmImportaCatalogos40;
}

namespace nuv::catalogs40 {

// The 34 names of the window's list, in order.
const QStringList& ListaCatalogos40();
// The family that imports a name (compared exactly; any name not of the
// other three families is taken as a foreign-trade catalogue).
catalogs::FamiliaCatalogo FamiliaDeCatalogo40(const QString& nombre);

// Sets this module's importers (foreign trade, payment-chain types) as the
// program's importers of their families, on the program's connection.
void registraImportadoresCatalogos40(db::Db& db);

// Setting with the template server's base address, and the template's path on it.
inline const QString kServidorPlantillas = QStringLiteral("ServidorPlantillas");
inline const QString kRutaPlantilla40 = QStringLiteral("/templates/PlantillaCatalogosCFDI4.0.xls");

class frmImportaCatalogos40 : public QDialog {
    Q_OBJECT
public:
    explicit frmImportaCatalogos40(db::Db& db, QWidget* parent = nullptr);
    ~frmImportaCatalogos40() override;

    // Replace the open-file dialog, the browser and the template server's
    // address (tests); unset they use the real ones and the setting.
    std::function<QString(QWidget* parent, const QString& folder)> elegirArchivo;
    std::function<void(const QString& url)> abrirDireccion;
    std::optional<QString> servidorPlantillas;
    // Replaces the save-file dialog of the template (tests).
    std::function<QString(QWidget* parent, const QString& sugerido)> elegirDestino;
    // Replaces the importers of this window (tests); an unset member uses
    // this program's importer of that family.
    std::optional<catalogs::ImportadoresCatalogos> importadores;

    void cmdDescargarPlantilla_Click();
    void cmdCargar_Click();
    void cmdImportar_Click();
    void cmdSalir_Click();

    QPushButton* cmdDescargarPlantilla = nullptr;
    QLineEdit* txtArchivoExcel = nullptr;
    QPushButton* cmdCargar = nullptr;
    QComboBox* cmbCatalogos40 = nullptr;
    QPushButton* cmdImportar = nullptr;
    QCheckBox* chkTodos = nullptr;
    QPushButton* cmdSalir = nullptr;
    QProgressBar* PBStatus = nullptr;

private:
    bool importa(const QString& nombre);

    std::unique_ptr<Ui::frmImportaCatalogos40> ui;
    db::Db& m_db;
    bool m_ocupado = false;
    QString m_ultimoArchivo;
};

} // namespace nuv::catalogs40
