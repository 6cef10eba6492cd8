#pragma once
// The earlier "Regenerador de Documentos" over a range of folios: exports the
// stamped documents into a chosen folder; its regenerate mode no longer
// seals or stamps, so it only says why each row is left as it is. No command
// opens it.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>
#include <functional>

namespace nuv::db {
class Db;
}

namespace nuv::mantenimiento {

class FrmRegenerador : public QWidget {
    Q_OBJECT
public:
    FrmRegenerador(db::Db &conexion, const QString &carpetaPrograma, QWidget *parent = nullptr);

    void CargarSucursales();
    void cmbsucursal_Click();
    void CargarSeries();
    void cmdBrowser_Click();
    void cmdRegenerar_Click();
    void AgregaEstatus(const QString &linea);

    std::function<QString()> elegirCarpeta;

    QComboBox *cmbsucursal;
    QComboBox *cmbSerie;
    QSpinBox *TDBNFolioInicial;
    QSpinBox *TDBNFolioFinal;
    QLineEdit *txtUbicacion;
    QPushButton *cmdBrowser;
    QCheckBox *chkRegenera;
    QCheckBox *ChkExportar;
    // What the PDFs show.
    QCheckBox *chkAddendaPdf, *chkImpuestoPartida, *chkdesgloceiva;
    QListWidget *ListStatus;
    QPushButton *cmdRegenerar;
    QPushButton *cmdSalir;

private:
    db::Db &m_db;
    QString m_carpetaPrograma;
};

} // namespace nuv::mantenimiento
