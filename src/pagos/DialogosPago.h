#pragma once
// The dialogs of the payment receipt window: the detail of one related
// document and the search of the receiver's documents pending payment. Both
// work on the window's ReciboPago.

#include "lines/LineaDocumento.h"
#include "pagos/ReciboPago.h"

#include <QDialog>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace nuv::lines {
class EditorImpuestosWidget;
}

namespace nuv::pagos {

class frmDetPago : public QWidget {
    Q_OBJECT
public:
    // The document in row fila (0-based) of the selected payment.
    frmDetPago(ReciboPago &recibo, int fila, QWidget *parent = nullptr);

    // "Aceptar": the checks, then the values back into the model and the
    // window closes; false (the message shown, the window open) when refused.
    bool cmdAgregarPartidaDR_Click();
    std::function<void()> alAceptar;

    QLineEdit *txtSerieDR, *tdbFolioDR, *TDBTCambioDR, *txtNumParcialidad, *TDBImpSaldoAnt, *TDBImpPagado,
        *TDBImpSaldoInsoluto, *TDBEquivalenciaDR;
    QLabel *lblUUID;
    QComboBox *txtMetodoPagoDR, *txtMonedaDR, *txtObjetoImp;
    QPushButton *cmdAgregarPartidaDR;
    // The frame "Impuestos": the taxes of the part paid.
    lines::EditorImpuestosWidget *impuestos;

private:
    // The rows' bases now become the reference that later amounts paid scale.
    void fijaReferencia();
    void pagadoCambiado();

    ReciboPago &m_recibo;
    int m_fila;
    QList<Decimal> m_basesF;
    Decimal m_referencia;
};

// The tax rows of the detail dialog scaled to a new amount paid: each base
// is basesF[i] x pagado / referencia and its amount that base times its
// rate (an exemption has none).
void ReescalaImpuestosDR(QList<lines::ImpuestoLinea> &filas, const QList<Decimal> &basesF, const Decimal &pagado,
                         const Decimal &referencia);
QList<FilaImpuestoDR> AFilasDR(const QList<lines::ImpuestoLinea> &filas);
QList<lines::ImpuestoLinea> DeFilasDR(const QList<FilaImpuestoDR> &filas);

class frmBuscarFacPago : public QWidget {
    Q_OBJECT
public:
    frmBuscarFacPago(ReciboPago &recibo, const QString &rfc, const QString &nombre, QWidget *parent = nullptr);

    void BuscarDocumentosPendientes();
    // Marks or unmarks a document row (0-based).
    void marcar(int fila);
    // "Agregar a Factura": the marked documents into the selected payment.
    void cmdAceptar_Click();
    std::function<void()> alAceptar;
    const QList<DocumentoPendiente> &documentos() const { return m_docs; }
    int seleccionados() const { return m_seleccionados; }

    QCheckBox *CHKFECHA, *chkSaldo;
    QDateEdit *dtpFecha, *dtpFechaFin;
    QLineEdit *tdbSaldoMin, *tdbSaldoMax;
    QTableWidget *MSFGDocumentos;
    QLabel *lblSinTimbrar;
    QPushButton *cmdBuscar, *cmdAceptar;

private:
    ReciboPago &m_recibo;
    QString m_rfc, m_nombre;
    QList<DocumentoPendiente> m_docs;
    int m_seleccionados = 0;
};

// "$1,160.00": money in the window's grids, two to four decimals.
QString TextoMoneda(const Decimal &v);
// The value of a money or number box ("$", "," dropped); 0 when it is no number.
Decimal ValorCampo(const QLineEdit *e);
// Shows a model message through the message seam.
void MuestraAviso(const AvisoPago &a);

} // namespace nuv::pagos
