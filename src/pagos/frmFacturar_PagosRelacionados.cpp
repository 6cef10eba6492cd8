// The payment window's related documents: the documents each payment pays
// (by series and folio or by UUID) and the CFDI the receipt relates.

#include "pagos/frmFacturar_Pagos.h"

#include "pagos/DialogosPago.h"
#include "pagos/frmFacturar_PagosCajas.h"
#include "platform/text/Format.h"
#include "platform/ui/MessageBox.h"
#include "shell/forms/Campos.h"

#include <QPointer>
#include <QSignalBlocker>
#include <QTableWidgetItem>

namespace nuv::pagos {

namespace {

// Amounts and rates of the related-document grid, as a document is added.
const QString kMascaraDR = QStringLiteral("$###,###,##0.00##");

} // namespace

// Redraws the whole grid from the receipt, which holds the data. Row i is document i: deleting and
// opening the detail pass the grid's row straight to the receipt, so the rows must not be sorted
// or filtered on their own.
void frmFacturar_Pagos::mostrarDoctos()
{
    const QList<DoctoCaptura> &d = m_recibo.doctos();
    MSFGDR->setRowCount(int(d.size()));
    for (int i = 0; i < d.size(); ++i) {
        const DoctoCaptura &x = d[i];
        // Each way a row reaches the grid writes it with its own masks.
        QString importe = kMascaraDR, tasa = kMascaraDR;
        // An amount of 1234.5 shows as $1,234.50 by default and as 1,234.50 once loaded or edited;
        // an edited rate of 17.25 shows as 17.250000.
        if (x.vista == DoctoCaptura::Vista::Cargada)
            importe = tasa = QStringLiteral("###,###,###,###,##0.00##");
        else if (x.vista == DoctoCaptura::Vista::Editada) {
            importe = QStringLiteral("###,###,###,###,##0.00");
            tasa = QStringLiteral("###,###,###,###,##0.000000");
        }
        // A missing rate is shown as the default Decimal, whereas a missing equivalence leaves its
        // cell empty.
        const Decimal tc = x.tipoCambioDR.value_or(Decimal());
        // The values go by position and must follow the grid's column order.
        celdas(MSFGDR, i,
               {x.idDocumento, x.serieF, QString::number(x.folioF), QString::number(x.numParcialidad),
                text::Format(x.impSaldoAnt, importe), text::Format(x.impPagado, importe),
                text::Format(x.impSaldoInsoluto, importe), x.monedaDR,
                x.tasaSinFormato ? tc.normalized().toString() : text::Format(tc, tasa), x.metodoPagoDR,
                x.estaEnSistema ? QStringLiteral("1") : QStringLiteral("0"),
                x.equivalenciaDR ? x.equivalenciaDR->normalized().toString() : QString(), x.objetoImpDR});
    }
    // The amount follows the documents.
    QSignalBlocker b(TDBMontoP);
    // The value already comes from the receipt, so signals are blocked to keep it from returning
    // as an amount typed by the user.
    TDBMontoP->setValor(m_recibo.pagoActual().monto);
    const int fila = m_recibo.actual();
    // A payment without a row in MSFGPagos yet is skipped. For the others the new item replaces
    // the amount in column 2, and the table deletes the old one.
    if (fila < MSFGPagos->rowCount())
        MSFGPagos->setItem(fila, 2, new QTableWidgetItem(m_recibo.pagoActual().monto.toString(2)));
    CalculaTotalesPagos();
}

// After a success only the folio is cleared, so the next document of the same series needs just
// its folio. After a failure both texts stay to be corrected.
void frmFacturar_Pagos::AgregarDocRelacionadoFolio()
{
    const AvisoPago a = m_recibo.agregarPorSerieFolio(txtSerieDR->text(), txtFolioDR->text());
    mostrarAviso(a);
    if (a.ok())
        txtFolioDR->clear();
    mostrarDoctos();
}

void frmFacturar_Pagos::AgregarDocRelacionadoUUID()
{
    txtUUIDPagoRel->setText(txtUUIDPagoRel->text().trimmed());
    const AvisoPago a = m_recibo.agregarPorUUID(txtUUIDPagoRel->text());
    mostrarAviso(a);
    // A duplicate clears the box as a success does, since there is nothing to correct. It is
    // recognised by the text of the notice, so this literal must stay equal to the one the receipt
    // gives.
    if (a.ok() || a.mensaje == u"Ese documento ya está registrado.")
        txtUUIDPagoRel->clear();
    mostrarDoctos();
}

void frmFacturar_Pagos::cmdEliminarPartidaDR_Click()
{
    // currentRow is -1 when no row is current; the receipt receives it unchanged and answers with
    // the notice.
    const AvisoPago a = m_recibo.eliminarDocto(MSFGDR->currentRow());
    mostrarAviso(a);
    mostrarDoctos();
}

frmDetPago *frmFacturar_Pagos::MSFGDR_DblClick()
{
    const int fila = MSFGDR->currentRow();
    if (m_recibo.doctos().isEmpty() || fila < 0)
        return nullptr;
    // An earlier detail window is closed first, so that one at a time works on the receipt's
    // documents.
    if (m_detalle)
        m_detalle->close();
    m_detalle = new frmDetPago(m_recibo, fila);
    m_detalle->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<frmFacturar_Pagos> ventana(this);
    m_detalle->alAceptar = [ventana] {
        if (ventana)
            ventana->mostrarDoctos();
    };
    m_detalle->show();
    return m_detalle;
}

// Either the RFC or the name is enough to search; only when both are blank does it warn and return
// null. Accepted documents appear through mostrarDoctos, once the search window calls alAceptar.
frmBuscarFacPago *frmFacturar_Pagos::CmdBuscarDR_Click()
{
    if (txtRFC->currentText().trimmed().isEmpty() && txtNombreCliente->currentText().trimmed().isEmpty()) {
        ui::messages().plain(QStringLiteral("Debe seleccionar un cliente."));
        forms::enfocaSiPuede(txtNombreCliente);
        return nullptr;
    }
    if (m_busqueda)
        m_busqueda->close();
    m_busqueda = new frmBuscarFacPago(m_recibo, txtRFC->currentText(), txtNombreCliente->currentText());
    m_busqueda->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<frmFacturar_Pagos> ventana(this);
    m_busqueda->alAceptar = [ventana] {
        if (ventana)
            ventana->mostrarDoctos();
    };
    m_busqueda->show();
    return m_busqueda;
}

// The related CFDI are handled by m_relacionados, apart from the documents paid, which are in
// m_recibo. For that reason these handlers do not call mostrarDoctos.
void frmFacturar_Pagos::cmdAgregaRelacionado_Click() { m_relacionados->agregar(); }

void frmFacturar_Pagos::cmdModificaRelacionado_Click() { m_relacionados->modificar(); }

void frmFacturar_Pagos::cmdEliminaRelacionado_Click() { m_relacionados->eliminar(); }

void frmFacturar_Pagos::cmdBuscaRelacionado_Click() { m_relacionados->buscar(); }

void frmFacturar_Pagos::LimpiarGridRelacionados() { m_relacionados->limpiar(); }

} // namespace nuv::pagos
