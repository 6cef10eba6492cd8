#pragma once
// "Regenerador Masivo": the XML, PDF and QR image of a range of stored
// documents of one serie, written again from what is stored. The run goes
// on a thread of its own with a progress bar; the folios that failed are
// listed with their reasons at its end.

#include "mantenimiento/Regeneracion.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>
#include <functional>

namespace nuv::mantenimiento {

// Light yellow: the field a failed check names.
void MarcarCampo(QWidget *w);

// A regeneration window on the program's connection, with the folder of the
// program's files; null before there is a connection.
QWidget *CrearVentanaRegeneracion(QWidget *parent,
                                  const std::function<QWidget *(db::Db &, const QString &, QWidget *)> &crear);
template <class Ventana>
QWidget *CrearVentanaRegeneracion(QWidget *parent)
{
    return CrearVentanaRegeneracion(parent, [](db::Db &c, const QString &carpeta, QWidget *p) -> QWidget * {
        return new Ventana(c, carpeta, p);
    });
}

class FrmRegeneradorMasivo : public QWidget {
    Q_OBJECT
public:
    FrmRegeneradorMasivo(db::Db &conexion, const QString &carpetaPrograma, QWidget *parent = nullptr);

    void CargarSucursales();
    void cmbsucursal_Click();
    void cmbTipoDocumento_Click();
    void cmdBrowser_Click();
    void cmdRegenerar_Click();

    // The outcome of the last run.
    const ResultadoRegeneracion &resultado() const { return m_resultado; }

    // Folder dialog seam; empty when the user cancels.
    std::function<QString()> elegirCarpeta;
    // Opens the viewer of a layout left open; by default a report viewer.
    std::function<void(const std::shared_ptr<printing::ReporteDocumento> &)> visor;

    QComboBox *cmbSucursal;
    QComboBox *cmbTipoDocumento;
    QComboBox *cmbSerie;
    QSpinBox *TDBNFolioInicial;
    QSpinBox *TDBNFolioFinal;
    QLineEdit *txtUbicacion;
    QPushButton *cmdBrowser;
    QCheckBox *CheckXMLpdf;
    QCheckBox *CheckPDF;
    QCheckBox *CheckXML;
    QCheckBox *CheckQR;
    QPushButton *cmdRegenerar;
    QPushButton *cmdSalir;
    QProgressBar *pbAvance;
    QListWidget *lstFallidos;

private:
    void abrirVisor(const std::shared_ptr<printing::ReporteDocumento> &diseno);
    QWidget *campo(const QString &nombre) const;

    db::Db &m_db;
    QString m_carpetaPrograma;
    ResultadoRegeneracion m_resultado;
};

} // namespace nuv::mantenimiento
