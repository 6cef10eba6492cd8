#pragma once
// The Carta Porte catalogue import window: one workbook, one catalogue of
// the list or all of them, and the download of the empty template.

#include "platform/db/Db.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace nuv::cartaporte {

inline const QString kRutaPlantillaCartaPorte = QStringLiteral("/templates/Plantilla_CatCartaPorteSAT.xls");

// The template of the Carta Porte catalogues: opened on the template server
// when one is configured, otherwise written where the user chooses. Unset
// hooks use the setting, the browser and a save dialog.
void DescargarPlantillaCartaPorte(QWidget *ventana, const std::optional<QString> &servidor,
                                  const std::function<void(const QString &url)> &abrirDireccion,
                                  const std::function<QString(QWidget *, const QString &)> &elegirDestino);

class frmImportaCatalogosCartaPorte : public QDialog {
    Q_OBJECT
public:
    explicit frmImportaCatalogosCartaPorte(db::Db &db, QWidget *parent = nullptr);

    // Replace the open-file dialog, the browser and the template server's
    // address (tests); unset they use the real ones and the setting.
    std::function<QString(QWidget *parent, const QString &folder)> elegirArchivo;
    std::function<void(const QString &url)> abrirDireccion;
    std::optional<QString> servidorPlantillas;
    // Replaces the save-file dialog of the template (tests).
    std::function<QString(QWidget *parent, const QString &sugerido)> elegirDestino;

    void cmdDescargarPlantilla_Click();
    void cmdCargar_Click();
    void chkTodos_Click();
    void cmdImportar_Click();
    void cmdSalir_Click();

    QPushButton *cmdDescargarPlantilla = nullptr;
    QLineEdit *txtArchivoExcel = nullptr;
    QPushButton *cmdCargar = nullptr;
    QComboBox *cmbCatalogosCartaPorte = nullptr;
    QCheckBox *chkTodos = nullptr;
    QPushButton *cmdImportar = nullptr;
    QProgressBar *PBStatus = nullptr;
    QPushButton *cmdSalir = nullptr;

private:
    void EjecutarImportacion();
    void habilitaBotones(bool si);

    db::Db &m_db;
    QString m_ultimoArchivo;
    bool m_ocupado = false;
};

} // namespace nuv::cartaporte
