#pragma once
// "Cancelación Motivo V2.0": the SAT motive (and for "01" the replacing
// UUID) of one stamped document, then its cancellation. Each window holds
// its own document; the opener connects busquedaSolicitada to refresh its
// list.

#include "cancelacion/CancelacionMotivo.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace nuv::cancelacion {

class frmCancelacionMotivoV20 : public QWidget {
    Q_OBJECT
public:
    frmCancelacionMotivoV20(std::unique_ptr<CancelacionMotivo> cancelacion, QWidget *parent = nullptr);
    ~frmCancelacionMotivoV20() override;

    CancelacionMotivo &cancelacion() { return *m_cancelacion; }
    QComboBox *cmbMotivoCancelacion() const { return m_motivo; }
    QLineEdit *txtUUIDSustituye() const { return m_sustituye; }
    QLineEdit *txtSerieBuscar() const { return m_serieBuscar; }
    QSpinBox *TDBNFolioBuscar() const { return m_folioBuscar; }
    QLineEdit *TDBFolio() const { return m_folio; }
    QLineEdit *TDBTotalFac() const { return m_total; }
    QPushButton *cmdEnviarCancelacion() const { return m_enviar; }
    QGroupBox *frameBuscador() const { return m_buscador; }
    QLabel *lblDescripcion() const { return m_descripcion; }

    // The handlers, callable from tests.
    void cmbMotivoCancelacion_Click();
    void cmdBuscar_Click();
    void txtUUIDSustituye_LostFocus();
    void cmdEnviarCancelacion_Click();

signals:
    // After a send, whatever its outcome: the opener searches again.
    void busquedaSolicitada();

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    QString clave() const;
    std::unique_ptr<CancelacionMotivo> m_cancelacion;
    QComboBox *m_motivo = nullptr;
    QLabel *m_descripcion = nullptr, *m_accion = nullptr;
    QLineEdit *m_sucursal = nullptr, *m_serie = nullptr, *m_folio = nullptr, *m_uuid = nullptr, *m_total = nullptr;
    QLineEdit *m_sustituye = nullptr, *m_serieBuscar = nullptr;
    QSpinBox *m_folioBuscar = nullptr;
    QGroupBox *m_buscador = nullptr;
    QPushButton *m_enviar = nullptr, *m_salir = nullptr, *m_buscar = nullptr;
};

// Opens a new window for the document (never reusing another's), shown
// without blocking the opener.
frmCancelacionMotivoV20 *AbrirCancelacionMotivo(const DocumentoACancelar &doc, QWidget *parent = nullptr);

} // namespace nuv::cancelacion
