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

    // What a tax row is scaled from: its base baseF at the amount
    // referencia. A row staged from an invoice of this company refers to the
    // invoice's whole base and total (totalF); one added or changed here to
    // the base typed at the amount paid then.
    struct Referencia {
        int numero = 0; // the row's number when it was added
        Decimal baseF, referencia;
        std::optional<Decimal> totalF;
        // Rows loaded from staging: the BaseF and TotalF cells as shown
        // (empty: baseF and totalF written plain).
        QString vistaBaseF, vistaTotalF;
    };
    const QList<Referencia> &referencias() const { return m_refs; }

private:
    // Follows the editor's rows after an add, a change or a removal.
    void reconcilia();
    void pagadoCambiado();
    // Every tax row scaled to the amount paid; what the base box proposes
    // next: the amount paid while there is no tax, else 0.
    Decimal SumaImpuestosDR();
    Referencia nueva(const lines::ImpuestoLinea &f, int numero);

    ReciboPago &m_recibo;
    int m_fila;
    QList<Referencia> m_refs;
    QList<lines::ImpuestoLinea> m_previas;
};

// The tax rows of the detail dialog scaled to a new amount paid: each base
// is its baseF x pagado / referencia and its amount that base times its rate
// (an exemption has none). A row whose reference amount is zero cannot be
// scaled: its base becomes its reference at the new amount.
void ReescalaImpuestosDR(QList<lines::ImpuestoLinea> &filas, QList<frmDetPago::Referencia> &refs, const Decimal &pagado);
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

// The value of a money or number box ("$", "," dropped); 0 when it is no number.
Decimal ValorCampo(const QLineEdit *e);
// Shows a model message through the message seam.
void MuestraAviso(const AvisoPago &a);

} // namespace nuv::pagos
