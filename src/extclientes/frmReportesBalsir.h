/*
 * Declares a report window whose slots can be driven without a user: the viewer and the save
 * dialog are replaceable functions, and accessors expose the controls so that values can be set
 * and results read. A caller sets the controls, calls a click method directly and then looks at
 * the labels, the path or the report handed to the viewer.
 */
#pragma once
// One customer's report window: a month's issued documents of one kind,
// the monthly invoice workbook, and the document list chosen by customer,
// serie and dates.

#include "extclientes/ReportesCliente.h"

#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QProgressBar;
class QRadioButton;
class QSpinBox;

namespace nuv::report {
class Report;
}
namespace nuv::reportes {
class CajasCliente;
}

namespace nuv::extclientes {

// The spaces at both ends are part of the text shown.
inline const QString kMsgCancelado = QStringLiteral(" Se presionó cancelar ");

class frmReportesBalsir : public QWidget {
public:
    using Mostrador = std::function<void(std::shared_ptr<report::Report>)>;
    // The save dialog: the chosen path, empty when cancelled.
    using ElegirArchivo = std::function<QString(const QString& propuesta)>;

    explicit frmReportesBalsir(db::Db& db, QWidget* parent = nullptr);
    static QWidget* crearVentana(QWidget* parent);

    // Replaces the viewer set by the constructor. It is called without a check, so an empty
    // function would throw at the next report.
    void setMostrador(Mostrador m) { m_mostrar = std::move(m); }
    // The replacement receives the proposed file name and must return an empty string to signal a
    // cancel.
    void setElegirArchivo(ElegirArchivo e) { m_elegir = std::move(e); }

    void CmdSHP_Click();
    void GenerarReporteFacturasExcel();
    void cmdubicacionExcel_Click();
    void cmdubicacion_Click();
    void CmdExportarPDF_Click();

    // Path of the last accepted workbook choice; cleared at the start of each new choice or
    // export.
    QString RutaArchivoExcel;

    // The accessors return widgets the window owns; the pointers are valid only until it closes,
    // as closing deletes it.
    QComboBox* CmbPeriodo() const { return m_periodo; }
    QDateEdit* dtpAnio() const { return m_anio; }
    QRadioButton* optNotasCred() const { return m_optNotasCred; }
    QComboBox* CmbPeriodoReporte() const { return m_periodoReporte; }
    QDateEdit* dtpAnioReporte() const { return m_anioReporte; }
    QLabel* lbldireccionExcel() const { return m_direccionExcel; }
    QLabel* LblProgreso() const { return m_progreso; }
    QProgressBar* ProgressBar() const { return m_barra; }
    QComboBox* txtSerie() const { return m_serie; }
    QComboBox* txtRFC() const { return m_rfc; }
    QComboBox* txtNombreCliente() const { return m_nombre; }
    QCheckBox* CHKFECHA() const { return m_chkFecha; }
    QDateEdit* dtpfecha() const { return m_desde; }
    QDateEdit* dtpfechafin() const { return m_hasta; }
    QSpinBox* TDBFolio() const { return m_folio; }
    QLabel* lblDireccion() const { return m_direccion; }
    QLabel* lbladis() const { return m_adis; }

private:
    // Common end of both list commands; diseno builds the report that suits the rows.
    void muestra(const Lista& l, const std::function<std::shared_ptr<report::Report>(const Lista&)>& diseno);

    db::Db& m_db;
    Mostrador m_mostrar;
    ElegirArchivo m_elegir;
    // Tab 1 and the workbook each have their own month and year, and changing one pair does not
    // touch the other.
    QComboBox *m_periodo = nullptr, *m_periodoReporte = nullptr;
    QDateEdit *m_anio = nullptr, *m_anioReporte = nullptr;
    QRadioButton *m_optFacturas = nullptr, *m_optNotasCred = nullptr, *m_optNotasCargo = nullptr, *m_optNotasDesc = nullptr;
    QLabel *m_progreso = nullptr, *m_direccionExcel = nullptr, *m_direccion = nullptr, *m_adis = nullptr;
    QProgressBar* m_barra = nullptr;
    QComboBox *m_serie = nullptr, *m_rfc = nullptr, *m_nombre = nullptr;
    QCheckBox* m_chkFecha = nullptr;
    QDateEdit *m_desde = nullptr, *m_hasta = nullptr;
    QSpinBox* m_folio = nullptr;
    reportes::CajasCliente* m_cajas = nullptr;
};

void registerExtClientesWindows();

} // namespace nuv::extclientes
