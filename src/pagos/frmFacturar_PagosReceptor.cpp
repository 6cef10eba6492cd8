// The payment window's header page: the branch and series, the issuer's
// legends, and the receiver looked up by RFC or name or picked from the
// customer list.

#include "pagos/frmFacturar_Pagos.h"

#include "ayuda/Ayuda.h"
#include "catalogs40/ClavesCatalogo.h"
#include "customers/frmGridClientes.h"
#include "invoicing/ReglasCaptura.h"
#include "pagos/frmFacturar_PagosCajas.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "shell/forms/Campos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QPointer>
#include <QSignalBlocker>
#include <QVariantList>

namespace nuv::pagos {

// The catalogue lists come first, then branches, customers and series, then the current payment,
// and last the issuer's legends. mostrarPago has to follow the filling, because the default
// selections made below would otherwise replace what it shows.
void frmFacturar_Pagos::cargar()
{
    // Filling the lists changes the payment's boxes before they show the
    // payment: nothing of that reaches the payment (its date stays today).
    m_mostrando = true;
    shell::Sistema &s = shell::sistema();
    // s is a reference to the shell's own state, so these two settings stay in force after this
    // window closes, until something else changes them.
    s.FormatoMoneda = QStringLiteral("$##,###,###,##0.00");
    s.ReporteDetallado = 0;
    invoicing::LlenaCatalogo(m_db, txtTipoRelacion, catalogs40::LlenaComboTipoRelacion, false);
    {
        // One call fills both lists, but each goes to its own combo: tax residence and address
        // country are chosen separately.
        catalogs40::ListaCombo residencia, pais;
        catalogs40::LlenaComboPaisP(m_db, residencia, pais);
        catalogs40::CopiaACombo(residencia, txtResidenciaFiscal);
        catalogs40::CopiaACombo(pais, txtPais);
    }
    invoicing::LlenaCatalogo(m_db, txtFormaDePagoP, catalogs40::LlenaComboFormaPagoP, false);
    // With index -1 no payment form is selected, so the first of the catalogue is not taken for a
    // choice.
    txtFormaDePagoP->setCurrentIndex(-1);
    invoicing::LlenaCatalogo(m_db, txtMonedaP, catalogs40::LlenaComboMonedaP, false);
    invoicing::LlenaCatalogo(m_db, txtTipoCadPago, catalogs40::LlenaComboTipoCadenaPago, false);
    // The blank entry at index 0 lets the payment go without a chain type; the catalogue's own
    // entries therefore start at index 1.
    txtTipoCadPago->insertItem(0, QString());
    txtTipoCadPago->setCurrentIndex(0);
    {
        catalogs40::ListaCombo l;
        catalogs40::LlenaComboRegimenReceptorP(m_db, l, QString());
        catalogs40::CopiaACombo(l, txtRegimenFiscalReceptor);
        txtRegimenFiscalReceptor->setCurrentIndex(-1);
        // The same list serves four catalogues. Emptying it before each reuse keeps the entries of
        // one out of the next combo.
        l = {};
        catalogs40::LlenaComboExportacionP(m_db, l);
        catalogs40::CopiaACombo(l, txtExportacion);
        txtExportacion->setCurrentIndex(0);
        l = {};
        catalogs40::LlenaComboTipoComprobanteP(m_db, l, kRecibo);
        catalogs40::CopiaACombo(l, txtTipoDeComprobante);
        txtTipoDeComprobante->setCurrentIndex(0);
        l = {};
        catalogs40::LlenaComboUsoCFDIP(m_db, l, QString());
        catalogs40::CopiaACombo(l, txtUsoCFDI);
        // CP01 is the SAT's CFDI use for payments.
        catalogs40::SeleccionaClaveCombo(txtUsoCFDI, QStringLiteral("CP01"));
    }
    TraeDatosIniciales();
    // Set while m_mostrando is still true, so this zero counts as filling and not as a rate typed
    // for the payment.
    TDBTipoCambioP->setValor(Decimal(0));
    m_mostrando = false;
    mostrarPago();
    reglaCadena();
    TabControl->setCurrentIndex(0);
    TraeLeyendas();
    if (s.ModoAyuda)
        ayuda::AbrirAyuda(this);
}

// Loads the branches and the customer lists, then selects the first branch. Without branches
// cmbsucursal_Click does not run, and regime, place of issue and series stay as they were.
void frmFacturar_Pagos::TraeDatosIniciales()
{
    {
        // Qt selects the first item added to an empty combo by itself; blocking the signals keeps
        // that from being announced while the list is half filled.
        QSignalBlocker b(cmbSucursal);
        cmbSucursal->clear();
        db::Query q = m_db.query(QStringLiteral("SELECT SUCURSAL FROM SUCURSALES ORDER BY SUCURSAL"));
        while (q.next())
            cmbSucursal->addItem(q.text(QStringLiteral("SUCURSAL")));
    }
    invoicing::LlenaListasClientes(m_db, txtRFC, txtNombreCliente);
    if (cmbSucursal->count() > 0) {
        // The index is normally 0 already, from the first addItem, so setCurrentIndex sends no
        // signal. That is why the handler is called directly on the next line.
        cmbSucursal->setCurrentIndex(0);
        cmbsucursal_Click();
    }
}

// Runs on loading as well as on a change of branch. Regime and place of issue are replaced only
// when the branch's data are found, while the receipt takes the branch name in either case.
void frmFacturar_Pagos::cmbsucursal_Click()
{
    forms::pintaFondo(cmbSucursal, forms::kColorNormal);
    QString regimen, cp;
    if (catalogs40::CargaDatosSucursal(m_db, cmbSucursal->currentText(), regimen, cp)) {
        txtRegimen->setText(regimen);
        txtLugarExpedicion->setText(cp);
    }
    m_recibo.encabezado.sucursal = cmbSucursal->currentText();
    if (cmbDocumento->currentText() == kRecibo)
        txtIngresoPor->setText(QStringLiteral("PAGO"));
    // The series depend on the branch, so every change of branch rebuilds the list and with it the
    // series stored in the receipt.
    SeriesPorSucursal();
}

// When the list cannot be filled the receipt keeps its earlier series; otherwise it takes the
// entry the filled combo shows.
void frmFacturar_Pagos::SeriesPorSucursal()
{
    if (!invoicing::LlenarSeriesDeSucursal(m_db, txtSerie, cmbSucursal->currentText(), kTipoDocumentoPagos,
                                            kRecibo))
        return;
    m_recibo.encabezado.serie = txtSerie->currentText().trimmed();
}

// Fills the receiver's boxes from CLIENTES, searching by the name box or by the RFC box. An empty
// search box, or a search without rows, leaves the other boxes untouched.
void frmFacturar_Pagos::LlenarCampos(bool porNombre)
{
    QComboBox *c = porNombre ? txtNombreCliente : txtRFC;
    const QString valor = c->currentText().trimmed();
    if (valor.isEmpty())
        return;
    // An entry picked from the list names its customer; typed text may match several.
    QString sql = QStringLiteral("SELECT RFC, CONTRIBUYENTE, DIRECCION, COLONIA, CIUDAD, ESTADO, DELEGACION, CP, PAIS, CORREO, "
                                 "NUMCTAPAG, REGIMENFISCALRECEPTOR FROM CLIENTES WHERE %1 = ?")
                      .arg(porNombre ? QStringLiteral("CONTRIBUYENTE") : QStringLiteral("RFC"));
    // The searched text is bound as a parameter; only the column name, one of two constants, is
    // put into the SQL itself.
    QVariantList valores{valor};
    const int i = c->currentIndex();
    // The index alone proves nothing, since an editable combo can keep it while the user types. If
    // entry 3 was picked and its text then altered, currentIndex is still 3 but the texts differ,
    // so the ID is not used.
    if (i >= 0 && c->itemText(i) == c->currentText() && c->itemData(i).isValid()) {
        sql += QStringLiteral(" AND ID = ?");
        valores << c->itemData(i);
    }
    // The rows are read before any is shown: the postal-code look-up of each
    // one runs queries of its own on the same connection.
    const QStringList columnas{QStringLiteral("RFC"),    QStringLiteral("CONTRIBUYENTE"), QStringLiteral("DIRECCION"),
                               QStringLiteral("COLONIA"), QStringLiteral("CIUDAD"),       QStringLiteral("ESTADO"),
                               QStringLiteral("DELEGACION"), QStringLiteral("CP"),        QStringLiteral("PAIS"),
                               QStringLiteral("CORREO"), QStringLiteral("NUMCTAPAG"),    QStringLiteral("REGIMENFISCALRECEPTOR")};
    QList<QHash<QString, QString>> filas;
    {
        db::Query q = m_db.query(sql, valores);
        while (q.next()) {
            QHash<QString, QString> f;
            for (const QString &c : columnas)
                f.insert(c, q.text(c));
            filas.append(f);
        }
    }
    // Every row is written in turn: the last one stays.
    for (const auto &f : filas) {
        txtRFC->setEditText(f.value(QStringLiteral("RFC")));
        txtNombreCliente->setEditText(f.value(QStringLiteral("CONTRIBUYENTE")));
        const QString cp = f.value(QStringLiteral("CP"));
        txtCodigoPostal->setText(cp);
        // The catalogue's lists for the code, then the customer's own texts.
        invoicing::DireccionPorCodigoPostal(m_db, cajasReceptor(), cp, true);
        txtDireccion->setText(f.value(QStringLiteral("DIRECCION")));
        // Written as edit text, so a stored colony or city shows even when the list for the postal
        // code does not contain it.
        txtColonia->setEditText(f.value(QStringLiteral("COLONIA")));
        txtCiudad->setEditText(f.value(QStringLiteral("CIUDAD")));
        txtEstado->setEditText(f.value(QStringLiteral("ESTADO")));
        txtDelegacion->setEditText(f.value(QStringLiteral("DELEGACION")));
        catalogs40::SeleccionaClaveCombo(txtPais, f.value(QStringLiteral("PAIS")).trimmed(), QStringLiteral("-"));
        txtCorreoElectronico->setText(f.value(QStringLiteral("CORREO")));
        txtNumCtaPag->setText(f.value(QStringLiteral("NUMCTAPAG")));
        // Only a customer confirmed by name brings its regime.
        const QString regimen = f.value(QStringLiteral("REGIMENFISCALRECEPTOR")).trimmed();
        // The regime's key is the first three characters: a stored "601-General" gives "601". A
        // search by RFC, or a customer without a regime, leaves the present selection.
        if (porNombre && !regimen.isEmpty())
            catalogs40::SeleccionaClaveCombo(txtRegimenFiscalReceptor, regimen.left(3), QStringLiteral("-"));
    }
}

// The initialiser is positional, so its order must follow the fields of CajasReceptor: two boxes
// of the same type exchanged would still compile. What the invoicing functions write through these
// pointers appears in this window.
invoicing::CajasReceptor frmFacturar_Pagos::cajasReceptor() const
{
    return {txtRFC,      txtNombreCliente, txtDireccion, txtCodigoPostal, txtCorreoElectronico, txtNumCtaPag, txtColonia,
            txtCiudad,   txtEstado,        txtDelegacion, txtPais,        optNacional,          optExtranjero};
}

// QuitaRfcGenerico comes last because LlenarCampos writes txtRFC itself and would undo its work.
// It also runs when no customer was found.
void frmFacturar_Pagos::rfcDejado()
{
    if (txtRFC->currentText().trimmed().isEmpty())
        return;
    LlenarCampos(false);
    invoicing::QuitaRfcGenerico(cajasReceptor());
}

// Counts characters after trimming: an empty box passes, "123" (n = 3) gives the notice, and
// "1234" restores the normal colour. Nothing is returned, so a caller cannot learn the result.
void frmFacturar_Pagos::txtNumCtaPag_Validate()
{
    const int n = int(txtNumCtaPag->text().trimmed().size());
    if (n >= 1 && n <= 3) {
        ui::messages().info(QStringLiteral("En el NumDeCuenta La longitud minima para esta campo es de 4 digitos"),
                            QStringLiteral("NUVCFDIR"));
        forms::pintaFondo(txtNumCtaPag, forms::kColorAviso);
        forms::enfocaSiPuede(txtNumCtaPag);
    } else {
        forms::pintaFondo(txtNumCtaPag, forms::kColorNormal);
    }
}

// An emptied box starts no look-up, so the address already shown stays.
void frmFacturar_Pagos::codigoPostalDejado()
{
    // Every change and every leaving of the box looks the code up again,
    // whatever the receiver's country.
    if (!txtCodigoPostal->text().isEmpty())
        invoicing::DireccionPorCodigoPostal(m_db, cajasReceptor(), txtCodigoPostal->text(), true);
}

// Opens the customer list for choosing. The list deletes itself when closed, so the returned
// pointer is valid only until then.
customers::frmGridClientes *frmFacturar_Pagos::cmdBuscar_Click()
{
    auto *g = new customers::frmGridClientes(m_db, shell::permisosSistema(), customers::frmGridClientes::kAccionElegir);
    g->setAttribute(Qt::WA_DeleteOnClose);
    // The list is created without a parent and can outlive this window; the QPointer then turns
    // null and the choice is ignored.
    QPointer<frmFacturar_Pagos> ventana(this);
    // The picked customer fills this window's receiver, whichever capture window is open too.
    g->alElegir = [ventana](const customers::Cliente &c) {
        if (!ventana)
            return;
        // Confirmed by name and list entry, as if picked here: regime included.
        const int i = ventana->txtNombreCliente->findData(c.id);
        // Selecting the entry rather than writing its text lets LlenarCampos add the customer's
        // ID, which tells two customers of the same name apart. A customer missing from the list
        // is searched by name alone.
        if (i >= 0)
            ventana->txtNombreCliente->setCurrentIndex(i);
        else
            ventana->txtNombreCliente->setEditText(c.contribuyente);
        ventana->LlenarCampos(true);
    };
    g->show();
    return g;
}

// The stored legends are emptied first, so an issuer without any leaves none from an earlier load;
// the boxes are then not touched.
void frmFacturar_Pagos::TraeLeyendas()
{
    m_leyendas = {};
    const auto leyendas = invoicing::LeyendasEmisor(m_db);
    if (!leyendas)
        return;
    // Position is the only link between a legend, its box and its place in m_leyendas. This order
    // must match that of LeyendasEmisor, which may return five legends at most.
    QCheckBox *const casillas[] = {chkPagare, chkServicio, chkGarantia, chkPromocion, chkCupon};
    for (size_t i = 0; i < leyendas->size(); ++i) {
        const invoicing::LeyendaEmisor &l = (*leyendas)[i];
        QCheckBox *chk = casillas[i];
        {
            // With signals blocked, the tick set here is not taken for a click by the user.
            QSignalBlocker b(chk);
            if (l.activa)
                chk->setChecked(true);
        }
        // The pagaré box stays usable when the issuer has none.
        if (chk != chkPagare)
            chk->setEnabled(l.activa);
        // Both fields start with the issuer's text, whether the legend is active or not.
        m_leyendas[i] = {l.texto, l.texto};
    }
}

} // namespace nuv::pagos
