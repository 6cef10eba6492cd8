// The payment window's generation: the receipt read from the controls, its
// checks, save, generation and stamping, and the preview.

#include "pagos/frmFacturar_Pagos.h"

#include "catalogs40/ClavesCatalogo.h"
#include "company/EmpresaDatos.h"
#include "invoicing/Guardado.h"
#include "pagos/frmFacturar_PagosCajas.h"
#include "platform/report/Viewer.h"
#include "printing/ImpresionGenerada.h"
#include "printing/VistaPrevia.h"
#include "platform/ui/MessageBox.h"
#include "shell/common/TaxIdChecks.h"
#include "shell/common/TextCleanup.h"
#include "shell/core/Sistema.h"
#include "shell/forms/Campos.h"
#include "stamping/Despachador.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <optional>

namespace nuv::pagos {

// Takes the receipt from the controls to a stored and stamped document, or to a preview.
// CmdGenerar_Click and cmdPreview_Click both go through validar, which cleans the boxes, stores
// the payment being edited and, near its end, calls encabezadoDesdeCampos; the model's header is
// therefore current only after validar has got that far. Both commands share m_procesando, so
// neither starts while the other runs. They then call the model with hooks for printing, and read
// folio 0 in its result as nothing done. Only Generate empties the window afterwards.
void frmFacturar_Pagos::encabezadoDesdeCampos()
{
    CapturaPago &c = m_recibo.encabezado;
    c.sucursal = cmbSucursal->currentText();
    c.serie = txtSerie->currentText().trimmed();
    c.rfc = txtRFC->currentText().trimmed();
    c.nombre = txtNombreCliente->currentText().trimmed();
    c.codigoPostal = txtCodigoPostal->text().trimmed();
    // Catalogue entries are stored by their key, split off at "-"; the branch and address lists
    // are stored as shown.
    c.regimenFiscalReceptor = catalogs40::ExtraeClaveCombo(txtRegimenFiscalReceptor, QStringLiteral("-"));
    c.usoCFDI = catalogs40::ExtraeClaveCombo(txtUsoCFDI, QStringLiteral("-"));
    c.residenciaFiscal = catalogs40::ExtraeClaveCombo(txtResidenciaFiscal, QStringLiteral("-"));
    c.numRegIdTrib = txtNumIdentificadorReceptor->text().trimmed();
    c.correo = txtCorreoElectronico->text().trimmed();
    c.numCtaPag = txtNumCtaPag->text();
    c.direccion = txtDireccion->text();
    c.colonia = txtColonia->currentText();
    c.ciudad = txtCiudad->currentText();
    c.estado = txtEstado->currentText();
    c.delegacion = txtDelegacion->currentText();
    c.pais = txtPais->currentText();
    c.lugarExpedicion = txtLugarExpedicion->text().trimmed();
    c.regimen = catalogs40::ExtraeClaveTexto(txtRegimen->text(), QStringLiteral("-"));
    c.confirmacion = txtConfirmacion->text().trimmed();
    c.serieAnterior = txtSerieAnterior->text();
    // An empty or non-numeric text gives 0, so "12a" is stored as 0 and not as 12.
    c.folioAnterior = txtFolioAnterior->text().toLongLong();
    c.ingresoPor = txtIngresoPor->text();
    c.conRelacionados = chkTipoRelacion->isChecked();
    c.observaciones = txtObservaciones->text();
    // Emptied first, so rows copied by an earlier attempt do not stay once the box is unticked.
    c.relacionados.clear();
    if (chkTipoRelacion->isChecked())
        c.relacionados = m_relacionados->relacionados().paraGuardar();
    // The position in m_leyendas is the only link between a legend and its field; whatever fills
    // the array must keep this order.
    c.pagare = m_leyendas[0].texto;
    c.servicio = m_leyendas[1].texto;
    c.garantia = m_leyendas[2].texto;
    c.promocion = m_leyendas[3].texto;
    c.cupon = m_leyendas[4].texto;
}

// Stops at the first stage that fails, but what earlier stages did to the boxes and the model
// stays. The flag changes only the order in which three required lists are checked.
bool frmFacturar_Pagos::validar(bool generar)
{
    // True means the field is missing, the opposite of what validar itself returns.
    auto requerido = [this](QWidget *w) { return forms::ValidaCampoRequerido(w); };
    // Checked alone and first, because the series query below depends on the branch.
    if (cmbSucursal->currentText().isEmpty()) {
        requerido(cmbSucursal);
        return false;
    }
    bool serieMala = false;
    {
        // The series must be registered for this branch and for the payment document type; a query
        // without a value counts as a bad series.
        const QVariant s = m_db.scalar(QStringLiteral("SELECT SERIE FROM CLAFIEL WHERE SUCURSAL = ? AND TIPO_DOCUMENTO = ? AND SERIE = ?"),
                                       {cmbSucursal->currentText(), kTipoDocumentoPagos, txtSerie->currentText().trimmed()});
        serieMala = !s.isValid();
    }
    // Evaluated before the return, so the place of issue is checked even when the series is
    // already bad.
    const bool lugarMalo = requerido(txtLugarExpedicion);
    if (serieMala || lugarMalo)
        return false;
    QList<QWidget *> listas{txtTipoDeComprobante, txtUsoCFDI, txtRegimenFiscalReceptor};
    if (!generar)
        listas = {txtTipoDeComprobante, txtRegimenFiscalReceptor, txtUsoCFDI};
    bool falta = false;
    // The call stands to the left of "||" on purpose: the other way round, the first missing list
    // would keep the later ones from being checked.
    for (QWidget *w : listas)
        falta = requerido(w) || falta;
    if (falta)
        return false;
    // The relation type matters only while related documents are switched on.
    if (chkTipoRelacion->isChecked() && requerido(txtTipoRelacion))
        return false;
    const QString rfc = txtRFC->currentText().trimmed();
    if (rfc.isEmpty()) {
        forms::pintaFondo(txtRFC, forms::kColorAviso);
        ui::messages().warning(QStringLiteral("El RFC es requerido,"), QStringLiteral("NUVCFDIR"));
        forms::enfocaSiPuede(txtRFC);
        return false;
    }
    // True here means that the format is wrong.
    if (shell::ValidaFormatoRFCConEnie(txtRFC->currentText())) {
        forms::pintaFondo(txtRFC, forms::kColorAviso);
        ui::messages().warning(company::kMsgRfcNoValido, QStringLiteral("NUVCFDIR (validando RFC)"));
        forms::enfocaSiPuede(txtRFC);
        return false;
    }
    // Removes the warning colour that an earlier failed attempt may have left.
    forms::pintaFondo(txtRFC, forms::kColorNormal);
    // Each row pairs a box with its key, the catalogue to look it up in and the message if it is
    // absent. A null widget takes the row out, as for the relation type while its box is unticked.
    // The order decides which message comes first, since the loop ends at the first failure.
    const struct {
        QWidget *w;
        QString valor;
        int catalogo;
        const char *mensaje;
    } miembros[] = {
        {txtTipoDeComprobante, catalogs40::ExtraeClaveCombo(txtTipoDeComprobante, QStringLiteral("-")),
         catalogs40::kCatTipoDeComprobante, "El Tipo de Comprobante no es Válido."},
        {txtLugarExpedicion, txtLugarExpedicion->text().trimmed(), catalogs40::kCatCodigoPostal,
         "El Lugar de Expedición no es Válido."},
        {txtResidenciaFiscal, catalogs40::ExtraeClaveCombo(txtResidenciaFiscal, QStringLiteral("-")), catalogs40::kCatPais,
         "La Residencia Fiscal no es Válido."},
        {txtUsoCFDI, catalogs40::ExtraeClaveCombo(txtUsoCFDI, QStringLiteral("-")), catalogs40::kCatUsoCFDI,
         "El Uso CFDI no es Válido."},
        {chkTipoRelacion->isChecked() ? txtTipoRelacion : nullptr,
         catalogs40::ExtraeClaveCombo(txtTipoRelacion, QStringLiteral("-")), catalogs40::kCatTipoRelacion,
         "El Tipo Relacion no es Válido."}};
    for (const auto &m : miembros) {
        // An empty key passes: the required fields were dealt with above, and the fiscal residence
        // may be blank.
        if (!m.w || m.valor.isEmpty())
            continue;
        if (!catalogs40::ExisteClaveCatalogo(m_db, m.valor, m.catalogo)) {
            forms::pintaFondo(m.w, forms::kColorAviso);
            ui::messages().warning(QString::fromUtf8(m.mensaje), QStringLiteral("NUVCFDIR"));
            forms::enfocaSiPuede(m.w);
            return false;
        }
    }
    // The receiver's and the place's texts go to the receipt as the XML
    // takes them, and the boxes show what is stored.
    auto limpiaCaja = [](QLineEdit *e) {
        // Setting the text moves the cursor and drops the undo history, so a box whose text would
        // not change is left alone.
        if (const QString l = shell::LimpiarTextoXML(e->text()); l != e->text())
            e->setText(l);
    };
    auto limpiaLista = [](QComboBox *c) {
        if (const QString l = shell::LimpiarTextoXML(c->currentText()); l != c->currentText())
            c->setEditText(l);
    };
    limpiaCaja(txtLugarExpedicion);
    if (!txtNumCtaPag->text().trimmed().isEmpty())
        limpiaCaja(txtNumCtaPag);
    limpiaLista(txtNombreCliente);
    limpiaCaja(txtDireccion);
    for (QComboBox *c : {txtColonia, txtCiudad, txtEstado})
        limpiaLista(c);
    limpiaCaja(txtCodigoPostal);
    // Switching on related documents obliges the user to have at least one row in their list.
    if (chkTipoRelacion->isChecked() && m_relacionados->relacionados().filas().isEmpty()) {
        ui::messages().warning(QStringLiteral("Debe insertar comprobantes relacionados en la factura"),
                               QStringLiteral("NUVCFDIR (validando partidas)"));
        return false;
    }
    if (txtVersion->text().isEmpty())
        txtVersion->setText(QStringLiteral("2.0"));
    // The boxes may hold edits the model has not seen, so they are stored before the payments are
    // checked.
    pagoDesdeCampos();
    const AvisoPago a = m_recibo.validarPagos();
    // Redrawn before the notice, so the box that gets marked and focused already shows the payment
    // the model has selected.
    mostrarPago();
    if (!a.ok()) {
        mostrarAviso(a);
        return false;
    }
    // Copied only now, after the cleaning, so the header holds the same texts as the boxes.
    encabezadoDesdeCampos();
    // The check is optional: a context that does not supply it skips the question. A true answer
    // stops the command.
    if (m_ctx.certificadoVencido && m_ctx.certificadoVencido(m_recibo.encabezado.serie))
        return false;
    return true;
}

cfdi40::ContextoGeneracion frmFacturar_Pagos::contexto() const
{
    cfdi40::ContextoGeneracion cg;
    // A borrowed pointer; m_ctx keeps the ownership, so the context must not outlive the window.
    cg.series = m_ctx.series.get();
    cg.usuario = m_ctx.usuario;
    // Only the first 15 characters are passed on: "FACTURACION-PISO-2" becomes "FACTURACION-PIS".
    cg.equipo = m_ctx.nombrePC.left(15);
    return cg;
}

void frmFacturar_Pagos::CmdGenerar_Click()
{
    if (m_procesando)
        return;
    m_procesando = true;
    // Lowers the flag on every way out, early returns included; a return that left it raised would
    // block both commands until the window is reopened.
    struct Libera {
        bool &b;
        ~Libera() { b = false; }
    } libera{m_procesando};
    shell::Sistema &s = shell::sistema();
    s.ModoOperacion = 1;
    if (!validar(true))
        return;
    // Cleared before the work, so a run that stores nothing does not leave the success of the
    // previous receipt behind.
    s.TimbradoExitoso = false;
    // A copy, because the default hooks set below capture local variables by reference; kept in
    // the member, they would refer to dead variables on the next run.
    cfdi40::GanchosGeneracion g = ganchos;
    stamping::ContextoPac pac;
    if (!g.timbrar) {
        // The PACs stamp on the connection the receipt was just written on.
        pac = stamping::ContextoPacDelSistema(this);
        pac.db = &m_db;
        g.timbrar = [&pac](const QString &serie, qint32 folio) { return stamping::TimbrarDocumento(pac, serie, folio); };
    }
    // The printed receipt goes into the series' folder, stamped or not.
    std::optional<printing::ResultadoImpresionGenerada> impreso;
    // impreso gets a value only if this default hook runs. With a supplied hook, or when printing
    // is never reached, it stays empty, which is why it is tested before each use.
    if (!g.imprimir)
        g.imprimir = [&](const cfdi40::TablasDocumento &tablas, const QString &serie, qint32 folio, const QString &,
                         cfdi40::ModoGeneracion) {
            impreso = printing::ImprimirGenerado40(m_db, tablas.encabezado, serie, folio, {m_ctx.carpetaPrograma});
        };
    const ReciboPago::ResultadoGenerar r = m_recibo.generar(contexto(), g, ahoraUtc);
    if (r.guardado.folio == 0) {
        // Nothing was stored: the capture stays for another try.
        QString texto = r.guardado.mensaje;
        // A list of objections replaces the general message, while a database error is added below
        // whichever text was chosen.
        if (!r.guardado.reparos.isEmpty())
            texto = QStringLiteral("El recibo no se guardó ni se tomó folio; no se puede generar su CFDI:\n") +
                    r.guardado.reparos.join(u'\n');
        if (!r.guardado.errorBase.isEmpty())
            texto += QStringLiteral("\n") + r.guardado.errorBase;
        ui::messages().warning(texto, r.guardado.titulo.isEmpty() ? QStringLiteral("NUVCFDIR") : r.guardado.titulo);
        return;
    }
    const cfdi40::ResultadoGeneracion &gen = r.generacion;
    // Published for the rest of the program only once a receipt exists; the PAC's message is used
    // again for the unstamped case below.
    s.TimbradoExitoso = gen.timbrado;
    s.MensajeErrorPac = gen.timbre.mensaje;
    const QString folio = QString::number(r.guardado.folio);
    // A generation that stopped before the stamp, or a printout whose
    // driver failed, ends as a failed save does, before the end message.
    const bool pdfNoEscrito = impreso && !impreso->ok && impreso->pdfNoEscrito;
    // A PDF that could not be written is left out here because it has its own message at the end.
    // Any other print failure, or a generation that is not ok, gives the general one.
    if (!gen.ok || (impreso && !impreso->ok && !pdfNoEscrito))
        ui::messages().warning(invoicing::kMsgErrorGuardado);
    if (gen.timbrado) {
        ui::messages().info(kRecibo + QLatin1Char(' ') + folio + QStringLiteral(" GENERADA EXITOSAMENTE"), QStringLiteral("NUVCFDIR"));
        QStringList avisos = gen.timbre.avisos + gen.avisos;
        // The stamp and the generation can report the same notice, which is then shown once.
        avisos.removeDuplicates();
        if (!avisos.isEmpty())
            ui::messages().warning(avisos.join(u'\n'), QStringLiteral("NUVCFDIR"));
    } else {
        // Two different endings without a stamp: if generation failed, its errors are listed; if
        // it succeeded, the PAC's message explains why the stamp is missing. In both the receipt
        // keeps its folio.
        const QString texto =
            !gen.ok ? QStringLiteral("El recibo de pago %1 quedó guardado con el folio %2, pero no se generó su CFDI:\n")
                              .arg(m_recibo.encabezado.serie, folio) +
                          gen.errores.join(u'\n')
                    : invoicing::MensajeSinTimbrar(kRecibo, m_recibo.encabezado.serie, r.guardado.folio, s.MensajeErrorPac);
        ui::messages().warning(texto, QStringLiteral("NUVCFDIR"));
    }
    if (pdfNoEscrito)
        ui::messages().warning(printing::AvisoImpresionFallida(m_recibo.encabezado.serie + QLatin1Char('-') + folio, gen.timbrado,
                                                               impreso->error),
                               QStringLiteral("NUVCFDIR"));
    // The receipt is saved: the window starts the next one, with the
    // branches and customers read again and no receiver.
    invoicing::BorraReceptor(cajasReceptor());
    for (QLineEdit *e : {txtObservaciones, txtNumIdentificadorReceptor, txtSerieDR, txtFolioDR, txtUUIDPagoRel})
        e->clear();
    TraeDatosIniciales();
    LimpiarGridRelacionados();
    TraeLeyendas();
    txtVersion->setText(QStringLiteral("2.0"));
    // Also writes the boxes back into the current payment and redraws its documents.
    mostrarPago();
    // Has to follow mostrarPago, which puts the model's rate into this box and would overwrite the
    // 1.
    TDBTipoCambioP->setValor(Decimal(1));
}

void frmFacturar_Pagos::cmdPreview_Click()
{
    if (m_procesando)
        return;
    m_procesando = true;
    struct Libera {
        bool &b;
        ~Libera() { b = false; }
    } libera{m_procesando};
    shell::sistema().ModoOperacion = 2;
    if (!validar(false))
        return;
    // The receipt is laid out while its provisional rows exist; the viewer
    // opens on the finished pages once they are rolled back.
    cfdi40::GanchosGeneracion g = ganchos;
    // Declared outside the hook because the hook fills it during vistaPrevia, while the viewer is
    // opened after that call has returned.
    std::shared_ptr<printing::ReporteDocumento> diseno;
    QString errorImpresion;
    // With a supplied hook diseno stays null, so a successful preview opens no viewer.
    if (!g.imprimir) {
        g.imprimir = [&](const cfdi40::TablasDocumento &, const QString &serie, qint32 folio, const QString &,
                         cfdi40::ModoGeneracion) {
            diseno = printing::PrepararVistaPrevia40(m_db, QStringLiteral("PAGOS"), serie, folio, m_ctx.carpetaPrograma,
                                                     &errorImpresion);
            if (!diseno)
                return;
            const report::RunResult corrida = diseno->ejecutar();
            if (!corrida.ok) {
                errorImpresion = corrida.error;
                // Dropping the design turns a failed run into the same state as a failed
                // preparation: no design and an error text, which the test below looks for.
                diseno.reset();
            }
        };
    }
    const ReciboPago::ResultadoGenerar r = m_recibo.vistaPrevia(contexto(), g, ahoraUtc);
    // Folio 0 means the provisional receipt could not be made; objections, if there are some,
    // replace the general message.
    if (r.guardado.folio == 0) {
        QString texto = r.guardado.mensaje;
        if (!r.guardado.reparos.isEmpty())
            texto = QStringLiteral("No se puede generar el CFDI del recibo:\n") + r.guardado.reparos.join(u'\n');
        ui::messages().warning(texto, QStringLiteral("NUVCFDIR"));
    } else if (!r.generacion.ok || (!diseno && !errorImpresion.isEmpty())) {
        // A failure of the cadena, the seal or the print driver ends as a
        // failed save does.
        ui::messages().warning(invoicing::kMsgErrorGuardado);
    } else if (diseno) {
        // Created without a parent, so deletion on close is what frees it; it stays open
        // independently of this command.
        auto *visor = new report::ReportViewer(diseno);
        visor->setAttribute(Qt::WA_DeleteOnClose);
        visor->show();
    }
}

} // namespace nuv::pagos
