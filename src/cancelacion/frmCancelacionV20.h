#pragma once
// "Cancelación de Documentos V20": finds issued documents of one type and
// starts, for the one double-clicked, its SAT status query, its internal
// cancellation or its cancellation with motive. Nothing opens it yet.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;

namespace nuv::cancelacion {

class frmCancelacionV20 : public QWidget {
    Q_OBJECT
public:
    explicit frmCancelacionV20(QWidget *parent = nullptr);

    QComboBox *cmbDocumento() const { return m_tipo; }
    QTableWidget *GridDocumentos() const { return m_grid; }
    QLabel *lblTitulo() const { return m_titulo; }
    QComboBox *txtNombreCliente() const { return m_nombre; }
    QComboBox *txtRFC() const { return m_rfc; }

    void cmdbuscar_Click();
    void GridDocumentos_DblClick(int fila);

private:
    QComboBox *m_tipo = nullptr;
    QLabel *m_titulo = nullptr;
    // The customer look-up pair: typing completes, Enter or leaving a box
    // puts the customer's RFC and name into both.
    QComboBox *m_nombre = nullptr, *m_rfc = nullptr;
    QComboBox *m_serie = nullptr;
    QSpinBox *m_folio = nullptr;
    QCheckBox *m_conFecha = nullptr;
    QDateEdit *m_desde = nullptr, *m_hasta = nullptr;
    QTableWidget *m_grid = nullptr;
};

} // namespace nuv::cancelacion
