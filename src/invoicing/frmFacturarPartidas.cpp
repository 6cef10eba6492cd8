// The invoice window's lines and totals: the line dialog, the lines and
// tax grids, and the amount boxes with the amount in words.

#include "invoicing/frmFacturar.h"

#include "invoicing/frmFacturarCajas.h"
#include "invoicing/ReglasCaptura.h"
#include "invoicing/Totales.h"
#include "lines/frmDetFactura.h"
#include "platform/text/Format.h"
#include "shell/core/Sistema.h"
#include "shell/main/Comandos.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QTableWidgetItem>
#include <QWidget>
#include <algorithm>

namespace nuv::invoicing {

// Keeps the invoice's lines, its tax grid and its amount boxes in step. m_partidas is the centre:
// the line dialog works on it, the lines grid is redrawn from it, and its temporary tax folio
// selects the staged taxes to list. Refreshing the tax grid ends in CalcularTotales, which works
// the totals out from the document, while an amount typed by hand goes through importeDejado to
// CalcularTotalConLetra, which adds up the boxes instead. Both routes add the local taxes held in
// shell::sistema() and leave the result in m_partidas.totalDocumento.
QMdiArea *frmFacturar::areaMdi() const
{
    for (QWidget *p = parentWidget(); p; p = p->parentWidget())
        if (auto *area = qobject_cast<QMdiArea *>(p))
            return area;
    return nullptr;
}

// The registry finds the dialog by name alone, so the one it returns may be serving another
// document. Comparing the address of m_partidas tells whether it is this window's; otherwise the
// result is null.
lines::frmDetFactura *frmFacturar::dialogoLinea()
{
    auto *d = qobject_cast<lines::frmDetFactura *>(shell::ventanas().instancia(QStringLiteral("frmDetFactura")));
    return d && d->documento() == &m_partidas ? d : nullptr;
}

lines::Captura frmFacturar::captura()
{
    return lines::Captura{m_db, m_ctx.usuario, m_partidas};
}

lines::frmDetFactura *frmFacturar::abrirDetalle(int modo)
{
    // Mode 2 works on an existing line, so it stops when there is none. Other modes go on with 0
    // as the line number.
    const int renglon = renglonSeleccionado();
    if (modo == 2 && renglon == 0)
        return nullptr;
    // The shared mode and the document type are set before the dialog is created, so that it finds
    // the current values when it opens.
    shell::sistema().ModoOperacion = modo;
    m_partidas.tipoDocumento = cmbDocumento->currentText();
    return lines::AbrirDetFactura(m_db, m_ctx.usuario, m_partidas, modo, renglon, areaMdi());
}

void frmFacturar::eliminarPartida()
{
    if (m_partidas.partidas.isEmpty())
        return;
    // With no line chosen, the first one.
    int r = MSFGfactura->currentRow();
    // currentRow is -1 with nothing selected. The upper check keeps the index inside the list,
    // which is what removeAt and the lookup below rely on.
    if (r < 0 || r >= m_partidas.partidas.size())
        r = 0;
    QString error;
    // The staged rows go first because the line's control number finds them, and that number is
    // gone once the line leaves the list.
    if (!lines::BorraEscalonadosPartida(captura(), m_partidas.partidas[r].control, &error)) {
        // Nothing was removed: the line stays with its staged rows.
        ui::messages().warning(error, QStringLiteral("NUVFAC"));
        return;
    }
    // The list changes first, then both grids are redrawn from what is left; the tax refresh also
    // recalculates the totals.
    m_partidas.partidas.removeAt(r);
    mostrarPartidas();
    ActualizarGridImpuestos();
    if (m_partidas.partidas.isEmpty())
        ui::messages().info(QStringLiteral("No existen partidas en la factura"), QStringLiteral("NUVFAC (validando partidas)"));
}

// Counts from 1 and keeps 0 for "no line". Grid row 2 with five lines gives 3; with an empty list
// the row becomes 0, which is not below size 0, so the result is 0 even though the grid shows a
// blank row.
int frmFacturar::renglonSeleccionado() const
{
    // With no line chosen, the first one.
    const int r = std::max(0, MSFGfactura->currentRow());
    return r < m_partidas.partidas.size() ? r + 1 : 0;
}

void frmFacturar::mostrarPartidas()
{
    // No lines: one blank row.
    MSFGfactura->setRowCount(0);
    MSFGfactura->setRowCount(std::max(1, int(m_partidas.partidas.size())));
    for (int r = 0; r < m_partidas.partidas.size(); ++r)
        for (int c = 0; c < MSFGfactura->columnCount(); ++c)
            MSFGfactura->setItem(r, c, new QTableWidgetItem(lines::TextoColumnaPartida(m_partidas.partidas[r], c)));
}

void frmFacturar::ActualizarGridImpuestos()
{
    // Emptied before the query so that a repeated refresh does not pile up rows. Folio and user
    // together pick out this capture's staged taxes.
    MSFGImpuestos->setRowCount(0);
    db::Query q = m_db.query(QStringLiteral("SELECT ARTICULO, RETENCIONOTRASLADO, BASE, IMPUESTO, TIPOFACTOR, TASAOCUOTA, "
                                            "IMPORTE, CONTROL, PARTIDA FROM TEMP_IMPUESTOS WHERE FOLIO_TEMP=? AND QUIEN=? "
                                            "ORDER BY CONTROL"),
                             {m_partidas.FolioTempImpuestos, m_ctx.usuario});
    const QString importe = QStringLiteral("#################0.000000");
    while (q.next()) {
        const int r = MSFGImpuestos->rowCount();
        MSFGImpuestos->insertRow(r);
        // The position in this list is the grid column, so the order here must follow the grid's
        // columns.
        const QStringList celdas{q.text(QStringLiteral("ARTICULO")),
                                 q.text(QStringLiteral("RETENCIONOTRASLADO")),
                                 text::Format(Decimal::fromVariant(q.value(QStringLiteral("BASE"))), importe),
                                 q.text(QStringLiteral("IMPUESTO")),
                                 q.text(QStringLiteral("TIPOFACTOR")),
                                 text::Format(Decimal::fromVariant(q.value(QStringLiteral("TASAOCUOTA"))),
                                              QStringLiteral("######0.000000")),
                                 text::Format(Decimal::fromVariant(q.value(QStringLiteral("IMPORTE"))), importe),
                                 q.text(QStringLiteral("CONTROL")),
                                 q.text(QStringLiteral("PARTIDA"))};
        for (int c = 0; c < celdas.size(); ++c)
            MSFGImpuestos->setItem(r, c, new QTableWidgetItem(celdas[c]));
    }
    // No taxes: one blank row.
    if (MSFGImpuestos->rowCount() == 0)
        MSFGImpuestos->setRowCount(1);
    // Callers that refresh the taxes get new totals from here and need no call of their own.
    CalcularTotales();
}

void frmFacturar::CalcularTotales()
{
    DocumentoCaptura d = documento();
    if (d.esTraslado()) {
        // A transfer carries no amounts (the SAT takes only zero): its boxes
        // show zero through the mask of its currency.
        for (QLineEdit *e : {tdbSubtotal, tdbDescuento, TDBTotalImpuestosTraslados, TDBTotalImpuestosRetenidos, tdbTotal})
            e->setText(text::Format(Decimal(), mascaraImportes()));
        return;
    }
    CalculaTotalesDocumento(d, m_decimales);
    CalculaTotalesImpuestos(m_db, d, m_ctx.usuario, m_decimales);
    // Local taxes captured in their own window move the total too.
    const shell::Sistema &s = shell::sistema();
    // Transfers add and withholdings subtract: 50 and 20 give 30, so a total of 1160 becomes 1190.
    // The amount in words is then redone, as it was made for 1160. When both sides are equal the
    // difference is zero and total and words stand.
    const Decimal locales = Decimal::fromString(s.TotalTrasladosLocales) - Decimal::fromString(s.TotalRetencionesLocales);
    if (!locales.isZero()) {
        d.total += locales;
        ActualizaImporteLetra(d);
    }
    const QString mascara = mascaraImportes();
    tdbSubtotal->setText(text::Format(d.subtotal, mascara));
    tdbDescuento->setText(text::Format(d.descuento, mascara));
    TDBTotalImpuestosTraslados->setText(text::Format(d.totalTraslados, mascara));
    TDBTotalImpuestosRetenidos->setText(text::Format(d.totalRetenidos, mascara));
    tdbTotal->setText(text::Format(d.total, mascara));
    txtImporteLetra->setText(d.importeLetra);
    m_partidas.totalDocumento = d.total;
}

QString frmFacturar::mascaraImportes() const
{
    // The shell's currency format wins; the fixed mask serves only while that one is empty.
    const QString &m = shell::sistema().FormatoMoneda;
    return m.isEmpty() ? QStringLiteral("$##,###,###,##0.00") : m;
}

QList<QLineEdit *> frmFacturar::cajasImporte() const
{
    return {tdbDescuento, tdbIeps, tdbOtrasRetenciones, tdbRetencionISR, tdbRetencionIVA, tdbSubtotal, tdbPorcentajeIva, tdbTotal};
}

void frmFacturar::importeDejado(QLineEdit *caja)
{
    // Checked against the total the window shows, before any recalculation.
    const QString rechazo = RechazoImporte(caja->objectName(), valor(tdbTotal), valor(caja));
    // The boxes in sight show their amounts through the money mask.
    const bool conMascara = caja == tdbSubtotal || caja == tdbDescuento;
    // An empty text means the amount was accepted. Otherwise it is the message for the user, and
    // the box goes back to zero.
    if (rechazo.isEmpty()) {
        if (conMascara)
            caja->setText(text::Format(valor(caja), mascaraImportes()));
        // Adds up the boxes as they stand. CalcularTotales would rewrite subtotal and discount
        // from the document and lose what was just typed.
        CalcularTotalConLetra();
        return;
    }
    ui::messages().info(rechazo, QStringLiteral("NUVFAC"));
    caja->setText(conMascara ? text::Format(Decimal(), mascaraImportes()) : QStringLiteral("0"));
}

void frmFacturar::CalcularTotalConLetra()
{
    const shell::Sistema &s = shell::sistema();
    DocumentoCaptura d;
    d.moneda = txtMoneda->currentText();
    d.importeLetra = txtImporteLetra->text();
    // Subtotal 1000, discount 100, transfers 144, withholdings 0, local transfers 30 and local
    // withholdings 10 give 1064.
    d.total = valor(tdbSubtotal) - valor(tdbDescuento) + valor(TDBTotalImpuestosTraslados) -
              valor(TDBTotalImpuestosRetenidos) + Decimal::fromString(s.TotalTrasladosLocales) -
              Decimal::fromString(s.TotalRetencionesLocales);
    // Runs after the total is set, because the words are written for d.total in d.moneda.
    ActualizaImporteLetra(d);
    tdbTotal->setText(text::Format(d.total, mascaraImportes()));
    txtImporteLetra->setText(d.importeLetra);
    m_partidas.totalDocumento = d.total;
}

} // namespace nuv::invoicing
