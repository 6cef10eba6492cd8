#pragma once
// "Cancelación de Documentos V20": finds issued documents of one type and
// starts, for the one double-clicked, its SAT status query, its internal
// cancellation or its cancellation with motive. On opening it offers to ask
// the SAT again about the documents in process of cancellation. Nothing opens
// it yet.

#include "stamping/ContratoPac.h"

#include <QWidget>
#include <optional>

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
    // Offers to ask the SAT again about the documents in process of
    // cancellation; run once when the window is first shown.
    void ConsultarEnProceso();
    // Where the PACs and the SAT are reached; the program's own by default.
    void setContexto(const stamping::ContextoPac &ctx) { m_ctx = ctx; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    QComboBox *m_tipo = nullptr;
    QLabel *m_titulo = nullptr;
    // The customer look-up pair: typing completes, Enter or leaving a box
    // puts the customer's RFC and name into both.
    QComboBox *m_nombre = nullptr, *m_rfc = nullptr;
    bool m_consultado = false;
    std::optional<stamping::ContextoPac> m_ctx;
    stamping::ContextoPac contexto();
    QComboBox *m_serie = nullptr;
    QSpinBox *m_folio = nullptr;
    QCheckBox *m_conFecha = nullptr;
    QDateEdit *m_desde = nullptr, *m_hasta = nullptr;
    QTableWidget *m_grid = nullptr;
};

} // namespace nuv::cancelacion
