// The payment window's payments: the payment's boxes by its form of
// payment, the list of payments and their totals.

#include "pagos/frmFacturar_Pagos.h"

#include "catalogs40/ClavesCatalogo.h"
#include "pagos/DialogosPago.h"
#include "pagos/frmFacturar_PagosCajas.h"
#include "platform/text/Format.h"
#include "platform/ui/MessageBox.h"
#include "shell/forms/Campos.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWidget>
#include <optional>

namespace nuv::pagos {

namespace {

// Descriptions of the formas de pago that carry no bank data.
bool sinDatosBancarios(const QString &entrada)
{
    // Compared whole and case-sensitively, so accents and spelling must match the descriptions in
    // the list of formas de pago.
    static const QStringList sin{
        QStringLiteral("Efectivo"),          QStringLiteral("Vales de despensa"),     QStringLiteral("Dación en pago"),
        QStringLiteral("Pago por subrogación"), QStringLiteral("Pago por consignación"), QStringLiteral("Condonación"),
        QStringLiteral("Compensación"),      QStringLiteral("Novación"),              QStringLiteral("Confusión"),
        QStringLiteral("Remisión de deuda"), QStringLiteral("Prescripción o caducidad"),
        QStringLiteral("A satisfacción del acreedor"), QStringLiteral("Aplicación de anticipos"),
        QStringLiteral("Intermediario pagos")};
    // Cuts at the first " - ": in "01 - Efectivo" it is found at 2, and the text from 5 on is
    // "Efectivo", which is in the list. An entry without the separator is compared whole.
    const int i = int(entrada.indexOf(QStringLiteral(" - ")));
    return sin.contains(i < 0 ? entrada : entrada.mid(i + 3));
}

} // namespace

namespace {

// A field of a panel with its caption ("lbl" and the field's name).
void habilitaConEtiqueta(QWidget *w, bool si)
{
    w->setEnabled(si);
    // Looks only among the field's siblings; a field without such a caption is simply enabled or
    // disabled alone.
    if (auto *l = w->parentWidget()->findChild<QLabel *>(QStringLiteral("lbl") + w->objectName(), Qt::FindDirectChildrenOnly))
        l->setEnabled(si);
}

} // namespace

void frmFacturar_Pagos::formaDePago()
{
    if (!m_mostrando)
        pagoDesdeCampos();
    // Bank boxes are emptied as well as disabled, so data typed for another form of payment does
    // not remain. Going back to a form with bank data enables them but does not bring the old text
    // back.
    const bool sin = sinDatosBancarios(txtFormaDePagoP->currentText());
    for (QLineEdit *e : {txtRFCEmisorCtaOrd, txtNomBancoOrdExt, txtCtaOrdenante, txtRFCEmisorCtaBen, txtCtaBeneficiario}) {
        habilitaConEtiqueta(e, !sin);
        if (sin)
            e->clear();
    }
    habilitaConEtiqueta(txtTipoCadPago, !sin);
    // The certificate, chain and seal are only switched off here. Switching them on is left to
    // reglaCadena, since it also depends on the chain type.
    if (sin) {
        txtTipoCadPago->setCurrentIndex(0);
        for (QLineEdit *e : {txtCertPago, txtCadPago, txtSelloPago}) {
            habilitaConEtiqueta(e, false);
            e->clear();
        }
    }
}

void frmFacturar_Pagos::reglaCadena()
{
    // A blank chain type disables the three boxes but keeps their text.
    const bool con = !txtTipoCadPago->currentText().trimmed().isEmpty();
    for (QLineEdit *e : {txtCertPago, txtCadPago, txtSelloPago})
        habilitaConEtiqueta(e, con);
    if (!m_mostrando)
        pagoDesdeCampos();
}

void frmFacturar_Pagos::pagoDesdeCampos()
{
    // mostrarPago fills the boxes one by one, and their signals can lead here; without this
    // return, half-filled boxes would overwrite the payment being shown.
    if (m_mostrando)
        return;
    PagoCaptura &p = m_recibo.pagoActual();
    p.fechaPago = DTPFechaPago->date();
    p.formaDePagoP = txtFormaDePagoP->currentText();
    p.monedaP = txtMonedaP->currentText();
    p.tipoCambioP = ValorCampo(TDBTipoCambioP);
    p.monto = ValorCampo(TDBMontoP);
    p.numOperacion = txtNumOperacion->text();
    p.rfcEmisorCtaOrd = txtRFCEmisorCtaOrd->text();
    p.nomBancoOrdExt = txtNomBancoOrdExt->text();
    p.ctaOrdenante = txtCtaOrdenante->text();
    p.rfcEmisorCtaBen = txtRFCEmisorCtaBen->text();
    p.ctaBeneficiario = txtCtaBeneficiario->text();
    p.tipoCadPago = txtTipoCadPago->currentText();
    p.certPago = txtCertPago->text();
    p.cadPago = txtCadPago->text();
    p.selloPago = txtSelloPago->text();
    const int fila = m_recibo.actual();
    // The grid may not have the row yet, as before mostrarPago has first set the row count.
    if (fila < MSFGPagos->rowCount()) {
        // The columns follow the same order as in mostrarPago; a change in one must be made in the
        // other. The first column counts from 1, so payment 0 shows as "1".
        celdas(MSFGPagos, fila,
               {QString::number(fila + 1), p.fechaPago.toString(QStringLiteral("dd/MM/yyyy")), p.monto.toString(2), p.formaDePagoP,
                p.monedaP, p.tipoCambioP.toString(), p.numOperacion, p.rfcEmisorCtaOrd, p.nomBancoOrdExt, p.ctaOrdenante,
                p.rfcEmisorCtaBen, p.ctaBeneficiario, p.tipoCadPago, p.certPago, p.cadPago, p.selloPago,
                QString::number(p.controlRP)});
    }
}

void frmFacturar_Pagos::mostrarPago()
{
    // Raised for the whole refill, so that change signals do not store anything.
    m_mostrando = true;
    const QList<PagoCaptura> &lista = m_recibo.pagos();
    MSFGPagos->setRowCount(int(lista.size()));
    for (int i = 0; i < lista.size(); ++i) {
        const PagoCaptura &p = lista[i];
        celdas(MSFGPagos, i,
               {QString::number(i + 1), p.fechaPago.toString(QStringLiteral("dd/MM/yyyy")), p.monto.toString(2), p.formaDePagoP,
                p.monedaP, p.tipoCambioP.toString(), p.numOperacion, p.rfcEmisorCtaOrd, p.nomBancoOrdExt, p.ctaOrdenante,
                p.rfcEmisorCtaBen, p.ctaBeneficiario, p.tipoCadPago, p.certPago, p.cadPago, p.selloPago,
                QString::number(p.controlRP)});
    }
    MSFGPagos->selectRow(m_recibo.actual());
    const PagoCaptura &p = m_recibo.pagoActual();
    DTPFechaPago->setDate(p.fechaPago);
    // A text that is not in the list gives -1, which leaves the combo with no selection.
    txtFormaDePagoP->setCurrentIndex(txtFormaDePagoP->findText(p.formaDePagoP));
    // An empty currency leaves the combo as it is; the write-back at the end then stores that
    // choice in the payment.
    if (!p.monedaP.isEmpty())
        txtMonedaP->setCurrentIndex(txtMonedaP->findText(p.monedaP));
    TDBTipoCambioP->setValor(p.tipoCambioP);
    TDBMontoP->setValor(p.monto);
    txtNumOperacion->setText(p.numOperacion);
    txtRFCEmisorCtaOrd->setText(p.rfcEmisorCtaOrd);
    txtNomBancoOrdExt->setText(p.nomBancoOrdExt);
    txtCtaOrdenante->setText(p.ctaOrdenante);
    txtRFCEmisorCtaBen->setText(p.rfcEmisorCtaBen);
    txtCtaBeneficiario->setText(p.ctaBeneficiario);
    // Unlike the lists above, an unknown or empty chain type falls back to the first entry.
    txtTipoCadPago->setCurrentIndex(qMax(0, txtTipoCadPago->findText(p.tipoCadPago)));
    txtCertPago->setText(p.certPago);
    txtCadPago->setText(p.cadPago);
    txtSelloPago->setText(p.selloPago);
    // Must be lowered before the next call, which would otherwise return at once.
    m_mostrando = false;
    // A currency preselected by its list counts as the payment's.
    pagoDesdeCampos();
    mostrarDoctos();
}

void frmFacturar_Pagos::equivalencias()
{
    // With no documents there is nothing to adjust, and during a refill the rate and currency may
    // still be those of different payments.
    if (m_mostrando || m_recibo.doctos().isEmpty())
        return;
    mostrarAviso(m_recibo.ajustaEquivalencias());
    mostrarDoctos();
}

void frmFacturar_Pagos::CalculaTotalesPagos()
{
    QString e;
    const std::optional<TotalesPagos20> t = m_recibo.totales(&e);
    const TotalesPagos20 cero;
    // If the totals fail, zeros are shown instead of the amounts of an earlier calculation.
    const TotalesPagos20 &v = t ? *t : cero;
    auto pon = [](QLineEdit *caja, const std::optional<Decimal> &valor) {
        // An absent total is shown as zero. Two decimals are always written and up to four when
        // needed: 1234.5 gives "$1,234.50" and 1234.5678 gives "$1,234.5678".
        caja->setText(text::Format(valor.value_or(Decimal()), QStringLiteral("$##,###,###,##0.00##")));
    };
    pon(TDBNTotalRetencionesIVA, v.retencionesIVA);
    pon(TDBNTotalRetencionesISR, v.retencionesISR);
    pon(TDBNTotalRetencionesIEPS, v.retencionesIEPS);
    pon(TDBNTotalTrasBaseIVA16, v.baseIVA16);
    pon(TDBNTotalTrasladosImpIVA16, v.impuestoIVA16);
    pon(TDBNTotalTrasBaseIVA8, v.baseIVA8);
    pon(TDBNTotalTrasImpIVA8, v.impuestoIVA8);
    pon(TDBNTotalTrasBaseIVA0, v.baseIVA0);
    pon(TDBNTotalTrasImpIVA0, v.impuestoIVA0);
    pon(TDBNTotalTrasBaseIVAEx, v.baseIVAExento);
    pon(TDBNMontoTotalPagos, v.montoTotalPagos);
    if (!t)
        ui::messages().warning(QStringLiteral("No se pudieron calcular los totales de los pagos: ") + e, QStringLiteral("NUVCFDIR"));
}

void frmFacturar_Pagos::mostrarAviso(const AvisoPago &a)
{
    if (a.ok())
        return;
    if (!a.campo.isEmpty()) {
        // The notice names the box by its object name, so renaming a control breaks this link
        // without an error.
        if (QWidget *w = findChild<QWidget *>(a.campo)) {
            // Other icons only move the focus and leave the colour alone.
            if (a.icono == IconoPago::Exclamacion)
                forms::pintaFondo(w, forms::kColorAviso);
            forms::enfocaSiPuede(w);
        }
    }
    MuestraAviso(a);
}

void frmFacturar_Pagos::cmdNuevoPago_Click()
{
    // Stored first, because adding a payment can change which one is current.
    pagoDesdeCampos();
    const AvisoPago a = m_recibo.agregarPago();
    // On a refusal the rate box goes back to the rate the model holds.
    if (!a.ok())
        TDBTipoCambioP->setValor(m_recibo.pagoActual().tipoCambioP);
    mostrarAviso(a);
    if (a.ok()) {
        // A new payment starts in pesos, as the list preselects them.
        {
            // Signals are blocked so that choosing the currency does not run its handlers while
            // the boxes still show the previous payment.
            QSignalBlocker b(txtMonedaP);
            catalogs40::SeleccionaClaveCombo(txtMonedaP, QStringLiteral("MXN"));
        }
        // Stored by hand since the blocked signal cannot do it; mostrarPago then finds the
        // currency in the model.
        m_recibo.pagoActual().monedaP = txtMonedaP->currentText();
        mostrarPago();
        // After mostrarPago, which would replace it with the model's rate.
        TDBTipoCambioP->setValor(Decimal(0));
        m_pagos->barra()->setValue(0);
    }
}

void frmFacturar_Pagos::MSFGPagos_Click(int fila)
{
    // The boxes still belong to the payment being left, so they are stored before the selection
    // moves.
    pagoDesdeCampos();
    const AvisoPago a = m_recibo.seleccionar(fila);
    mostrarAviso(a);
    // Done even if the selection was refused, which puts the highlighted row back on the model's
    // current payment.
    mostrarPago();
}

void frmFacturar_Pagos::cmdEliminarPago_Click()
{
    // Without a current row in the grid, the model's current payment is the one removed.
    const int fila = MSFGPagos->currentRow() >= 0 ? MSFGPagos->currentRow() : m_recibo.actual();
    QString e;
    if (!m_recibo.eliminarPago(fila, &e))
        ui::messages().warning(QStringLiteral("No se pudo eliminar el pago: ") + e, QStringLiteral("NUVCFDIR"));
    // Runs after a failure too, so the grid and the boxes show what the model really holds.
    mostrarPago();
}

} // namespace nuv::pagos
