#pragma once
// The import window: branch, document type and series, the workbook, the
// content and print switches, "Generar". A run goes on a worker thread with
// its own connection while the progress bar moves; the status list, the
// summary and the report (which can be saved) come back when it ends.

#include "importacion/Importacion.h"
#include "invoicing/frmFacturar.h"

#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace nuv::importacion {

class frmImportacionDatos : public QWidget {
    Q_OBJECT
public:
    frmImportacionDatos(db::Db &db, invoicing::ContextoCaptura ctx, QWidget *parent = nullptr,
                        const PerfilImportacion &perfil = PerfilActual());

    QComboBox *cmbsucursal, *cmbDocumento, *txtSerie;
    QLineEdit *txtNomArchivo;
    QPushButton *cmdArchivo, *cmdDescargarPlantilla, *CmdGenerar, *cmdGuardarInforme, *Command2;
    QCheckBox *chkgarantia, *CHKSERVICIO, *CHKPROMOCION, *CHKCUPON, *CHKPAGARE;
    QCheckBox *ChkDesgloce, *chkdesgloceiva, *chkAddendaPdf, *chkReporteDetallado;
    QListWidget *ListStatus;
    QProgressBar *barra;
    QPlainTextEdit *txtInforme;

    // The file dialog and the report's destination (replaced in tests).
    std::function<QString(QWidget *)> elegirArchivo;
    std::function<QString(QWidget *)> elegirInforme;
    // The template server's address (the installation's setting when unset)
    // and how its address is opened (the browser); both replaced in tests.
    std::optional<QString> servidorPlantillas;
    std::function<void(const QString &url)> abrirDireccion;
    // Replaces the save-file dialog of the template (tests).
    std::function<QString(QWidget *parent, const QString &sugerido)> elegirDestino;
    // The PAC context of a run (the window's by default).
    std::function<stamping::ContextoPac()> contextoPac;

    void LlenarSeries();
    bool ValidarSeleccion();
    void cmdArchivo_Click();
    // One run; returns when it ended. The window keeps drawing meanwhile but
    // takes no input and cannot be closed.
    void CmdGenerar_Click();
    void cmdGuardarInforme_Click();
    // Adds a status line and selects it.
    void AgregarEstado(const QString &texto);
    void cmdDescargarPlantilla_Click();
    // The next folio of `serie` for the chosen type and branch, accepted only
    // inside a range approved for the serie; 0 with the warning when none
    // holds it, 0 with *error when the database fails.
    qint64 TraeFolio(const QString &serie, QString *error = nullptr);
    const ResultadoImportacion &ultimo() const { return m_ultimo; }

protected:
    // Refused while a run goes on.
    void closeEvent(QCloseEvent *e) override;

private:
    void cargar();
    void aplicaTipo();

    db::Db &m_db;
    invoicing::ContextoCaptura m_ctx;
    const PerfilImportacion &m_perfil;
    ResultadoImportacion m_ultimo;
    bool m_corriendo = false;
    qint16 m_pdesgloza = 0; // VAT breakdown for generic taxpayers
    EntornoImportacion m_textos; // the company's element texts, read at load
};

void registerImportacionWindows();

} // namespace nuv::importacion
