#pragma once
// "Documentos Electrónicos": the documents of one branch and type with their
// state, and the commands on the selected one (cancel, SAT status,
// duplicate XML, printed representation, e-mail).

#include "cancelacion/EstatusSat.h"
#include "documentos/Documentos.h"
#include "documentos/ModDocumentos.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;

namespace nuv::shell {
class FuentePermisos;
}

namespace nuv::documentos {

struct ContextoBrowser {
    stamping::ContextoPac pac; // pac.db: the company database
    std::shared_ptr<const signing::RegistroSeries> series;
    QString usuario, equipo, carpetaPrograma;
    shell::FuentePermisos *permisos = nullptr; // null: the program's
    cancelacion::ConfiguracionSat sat = cancelacion::ConfiguracionSat::deInstalacion();
    // Hooks of the commands (tests replace them).
    std::function<QString(const QString &propuesto)> guardarComo; // empty: the save dialog
    std::function<void(const std::shared_ptr<printing::ReporteDocumento> &)> mostrar;
    std::function<QDate()> hoy;
    std::function<QDateTime()> ahoraUtc; // empty: the system's clock
    bool consultarAlAbrir = true; // the status re-query once shown
    int filasAlPrincipio = 500;   // rows a search shows at once; the rest follow while the window is idle
    int filasPorPagina = 2000;    // rows read and shown each time the window is idle
};

// Grid columns.
enum ColumnaDocumento {
    ColSerie, ColFolio, ColSerieRef, ColFolioRef, ColFecha, ColNombre, ColStatus, ColCorreo, ColSucursal, ColTotal, ColUuid,
    ColRfc, NumColumnas
};

class frmDocumentos : public QWidget {
    Q_OBJECT
public:
    frmDocumentos(ContextoBrowser ctx, QWidget *parent = nullptr);
    ~frmDocumentos() override;

    static QWidget *crearVentana(QWidget *parent);

    QComboBox *cmbsucursal() const { return m_sucursal; }
    QComboBox *cmbDocumento() const { return m_documento; }
    QComboBox *txtSerie() const { return m_serie; }
    QSpinBox *TDBFolio() const { return m_folio; }
    QCheckBox *CHKFECHA() const { return m_chkFecha; }
    QDateEdit *dtpfecha() const { return m_desde; }
    QDateEdit *dtpfechafin() const { return m_hasta; }
    QComboBox *txtRFC() const { return m_rfc; }
    QComboBox *txtNombreCliente() const { return m_nombre; }
    QTableWidget *GridDocumentos() const { return m_grid; }
    QLabel *LblTitulo() const { return m_titulo; }
    QLabel *lblTotalDocumentos() const { return m_total; }
    QPushButton *cmdStatusXML() const { return m_status; }

    // Handlers, callable from tests.
    void cmbDocumento_Click();
    void cmbsucursal_Click();
    void cmdbuscar_Click();
    void cmdCancelarXML_Click();
    void cmdStatusXML_Click();
    void cmdDuplicadoXML_Click();
    void cmdVisualizarPDF_Click();
    void cmdEnviarDocto_Click();
    void LlenarCampos_txtNombreCliente();
    void LlenarCampos_txtRFC();
    // Offers to ask the SAT again about documents whose cancellation is in process.
    void ConsultarEnProceso();

    QString tablaDocumento() const { return m_tabla; }
    const QList<FilaDocumento> &filas() const { return m_filas; }
    // The command object of the last duplicate or printout (tests).
    const ModDocumentos *ultimoModulo() const { return m_mod.get(); }

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    db::Db &db() const { return *m_ctx.pac.db; }
    bool permitido(const QString &flag, const QString &texto) const;
    // The selected row; nullopt when the grid is empty or nothing is chosen.
    std::optional<FilaDocumento> seleccion() const;
    bool requiereTipo();
    ModDocumentos &modulo();
    void cargarSeries();
    void pedirSucursal();
    // Reads the search's next `cuantas` rows and puts them in the grid;
    // false once the search failed (said) or has no more.
    bool siguientePagina(int cuantas);

    ContextoBrowser m_ctx;
    QString m_tabla;
    QList<FilaDocumento> m_filas;
    std::unique_ptr<PaginasDocumentos> m_paginas; // the search being shown
    QTimer *m_llenado = nullptr;  // reads the rest while the window is idle
    std::unique_ptr<ModDocumentos> m_mod;
    bool m_consultado = false;

    QComboBox *m_sucursal = nullptr, *m_documento = nullptr, *m_serie = nullptr, *m_rfc = nullptr, *m_nombre = nullptr;
    QSpinBox *m_folio = nullptr;
    QCheckBox *m_chkFecha = nullptr;
    QDateEdit *m_desde = nullptr, *m_hasta = nullptr;
    QTableWidget *m_grid = nullptr;
    QLabel *m_titulo = nullptr, *m_total = nullptr;
    QPushButton *m_buscar = nullptr, *m_cancelar = nullptr, *m_status = nullptr, *m_duplicar = nullptr, *m_pdf = nullptr,
                *m_enviar = nullptr, *m_salir = nullptr;
};

void registerDocumentosWindows();

} // namespace nuv::documentos
