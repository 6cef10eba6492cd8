#pragma once
// The reports window: the monthly list of one document kind, and the list
// chosen by serie, customer and date range. Each command reads the
// controls, builds its query, reads the rows apart from the interface and
// shows the chosen layout in a viewer of its own.

#include "reportes/CajasCliente.h"
#include "reportes/ConsultasReportes.h"
#include "reportes/DatosReportes.h"

#include <QSpinBox>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace nuv::report {
class Report;
}

namespace nuv::reportes {

// A folio box that shows its value through a display format: with digit
// places alone, 0 shows an empty box, and an empty box reads 0. Without a
// format it shows the number as it is.
class CajaFolio : public QSpinBox {
    Q_OBJECT
    Q_PROPERTY(QString formato READ formato WRITE setFormato)
public:
    explicit CajaFolio(QWidget* padre = nullptr) : QSpinBox(padre) {}
    QString formato() const { return m_formato; }
    void setFormato(const QString& formato);

protected:
    QString textFromValue(int valor) const override;
    int valueFromText(const QString& texto) const override;
    QValidator::State validate(QString& texto, int& pos) const override;

private:
    QString m_formato;
};

// The customer, serie, folio and date-range filters of a list, laid out in
// the first four rows of a grid on `marco`; the customer boxes look
// customers up. The folio box shows its value through formatoFolio when
// one is given.
struct FiltrosLista {
    QComboBox* serie = nullptr;
    QSpinBox* folio = nullptr;
    QComboBox *rfc = nullptr, *nombre = nullptr;
    QCheckBox* chkFecha = nullptr;
    QDateEdit *desde = nullptr, *hasta = nullptr;
    CajasCliente* cajas = nullptr;
    QGridLayout* rejilla = nullptr;
};
FiltrosLista CreaFiltrosLista(db::Db& db, QWidget* marco, QObject* dueno, const QString& formatoFolio = {});

class frmReportes : public QWidget {
public:
    // Reads the rows of a query; the window's default reads them on a
    // worker behind the wait window.
    using Cargador = std::function<std::optional<DatosReporte>(db::Db&, const ConsultaReporte&, QString* error)>;
    // Shows a layout; the default lays it out and opens its viewer.
    using Mostrador = std::function<void(std::shared_ptr<report::Report>)>;

    explicit frmReportes(db::Db& db, QWidget* parent = nullptr);
    static QWidget* crearVentana(QWidget* parent);

    void setCargador(Cargador c) { m_cargar = std::move(c); }
    void setMostrador(Mostrador m) { m_mostrar = std::move(m); }

    void CargarListasReporte();
    void CmdSHP_Click();
    void CmdExportarPDF_Click();

    // Controls, named as the system names them.
    QComboBox* CmbPeriodo() const { return m_periodo; }
    QDateEdit* dtpAnio() const { return m_anio; }
    QRadioButton* optFacturas() const { return m_optFacturas; }
    QRadioButton* optNotasCred() const { return m_optNotasCred; }
    QRadioButton* optRecPag() const { return m_optRecPag; }
    QCheckBox* chkDetallePeriodo() const { return m_chkDetallePeriodo; }
    QCheckBox* chkDetalleImpuestosPeriodo() const { return m_chkDetalleImpuestosPeriodo; }
    QComboBox* txtSerie() const { return m_serie; }
    QSpinBox* TDBFolio() const { return m_folio; }
    QComboBox* txtRFC() const { return m_rfc; }
    QComboBox* txtNombreCliente() const { return m_nombre; }
    QCheckBox* CHKFECHA() const { return m_chkFecha; }
    QDateEdit* dtpfecha() const { return m_desde; }
    QDateEdit* dtpfechafin() const { return m_hasta; }
    QCheckBox* chkDetalle() const { return m_chkDetalle; }
    QCheckBox* chkDetalleImpuestos() const { return m_chkDetalleImpuestos; }
    CajasCliente& cajas() { return *m_cajas; }

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void ejecutar(const Peticion& p);

    db::Db& m_db;
    Cargador m_cargar;
    Mostrador m_mostrar;
    QTabWidget* m_tabs = nullptr;
    QComboBox* m_periodo = nullptr;
    QDateEdit* m_anio = nullptr;
    QRadioButton *m_optFacturas = nullptr, *m_optNotasCred = nullptr, *m_optNotasCargo = nullptr,
                 *m_optNotasDesc = nullptr, *m_optRecPag = nullptr;
    QCheckBox *m_chkDetallePeriodo = nullptr, *m_chkDetalleImpuestosPeriodo = nullptr;
    QComboBox* m_serie = nullptr;
    QSpinBox* m_folio = nullptr;
    QComboBox *m_rfc = nullptr, *m_nombre = nullptr;
    QCheckBox* m_chkFecha = nullptr;
    QDateEdit *m_desde = nullptr, *m_hasta = nullptr;
    QCheckBox *m_chkDetalle = nullptr, *m_chkDetalleImpuestos = nullptr;
    CajasCliente* m_cajas = nullptr;
};

// Lays a report out behind the wait window and opens it in a viewer of its own.
void MuestraReporte(std::shared_ptr<report::Report> r);

void registerReportesWindows();

} // namespace nuv::reportes
