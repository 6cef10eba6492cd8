#pragma once
// "Regenerador de Documentos" for one document: shows its stored stamp, lets
// the user correct it or paste the PAC's, keeps it when it is the document's
// own stamp, rebuilds the QR image and writes the document's XML again.

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

namespace nuv::db {
class Db;
}

namespace nuv::mantenimiento {

class FrmRegeneradorCBB : public QWidget {
    Q_OBJECT
public:
    FrmRegeneradorCBB(db::Db &conexion, const QString &carpetaPrograma, QWidget *parent = nullptr);

    void CargarSucursales();
    void cmbsucursal_Click();
    void CargarSeries();
    void CmdMostrarTimbre_Click();
    void cmdRegTimbre_Click();

    QComboBox *cmbSucursal;
    QComboBox *cmbSerie;
    QLineEdit *txtFolio;
    QPlainTextEdit *txtTimbre;
    QPushButton *CmdMostrarTimbre;
    QPushButton *cmdRegTimbre;
    QPushButton *cmdSalir;

private:
    bool folio(qint32 *f) const;

    db::Db &m_db;
    QString m_carpetaPrograma;
};

} // namespace nuv::mantenimiento
