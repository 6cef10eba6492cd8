// The invoice window's generation: the document read from the controls,
// its checks, save, generation and stamping, the preview and the reset for
// the next document.

#include "invoicing/frmFacturar.h"

#include "cfdi40/Generacion40.h"
#include "invoicing/frmFacturarCajas.h"
#include "invoicing/Guardado.h"
#include "invoicing/ListaRelacionados.h"
#include "lines/frmDetFactura.h"
#include "platform/db/Db.h"
#include "platform/report/Viewer.h"
#include "printing/ImpresionGenerada.h"
#include "printing/VistaPrevia.h"
#include "shell/core/Sistema.h"
#include "shell/forms/Campos.h"
#include "shell/main/Comandos.h"
#include "stamping/Despachador.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QWidget>
#include <algorithm>
#include <optional>
#include <type_traits>

namespace nuv::invoicing {

namespace {

// Who saves and how (1 generate, 2 preview).
EntornoGuardado entornoGuardado(const ContextoCaptura &ctx, int modo)
{
    EntornoGuardado e;
    e.usuario = ctx.usuario;
    e.nombrePC = ctx.nombrePC;
    e.modoOperacion = modo;
    e.esClienteBALSIR = ctx.esClienteBALSIR;
    e.esClienteCorvalo = ctx.esClienteCorvalo;
    return e;
}

} // namespace

// Takes a snapshot of the capture, with combo boxes read as their full shown text, key and
// description together. Amounts go through valor, so "$1,234.50" becomes 1234.50 and an empty or
// unreadable box becomes 0. Later changes to the returned document do not reach the screen;
// GenerarDocumento copies back the ones that must show.
DocumentoCaptura frmFacturar::documento() const
{
    DocumentoCaptura d;
    d.documento = cmbDocumento->currentText();
    d.sucursal = cmbSucursal->currentText();
    d.serie = txtSerie->currentText();
    d.moneda = txtMoneda->currentText();
    d.formaPago = txtFormaPago->currentText();
    d.metodoPago = txtMetodoPago->currentText();
    d.tipoDeComprobante = txtTipoDeComprobante->currentText();
    d.usoCFDI = txtUsoCFDI->currentText();
    d.regimenFiscalReceptor = txtRegimenFiscalReceptor->currentText();
    d.exportacion = txtExportacion->currentText();
    d.residenciaFiscal = txtResidenciaFiscal->currentText();
    d.pais = txtPais->currentText();
    d.periodicidad = txtPeriodicidad->currentText();
    d.meses = txtMeses->currentText();
    d.anio = dtpAnio->date().year();
    d.conRelacionados = chkTipoRelacion->isChecked();
    d.tipoRelacion = txtTipoRelacion->currentText();
    d.nombre = txtNombreCliente->currentText();
    d.rfc = txtRFC->currentText();
    d.direccion = txtDireccion->text();
    d.colonia = txtColonia->currentText();
    d.ciudad = txtCiudad->currentText();
    d.estado = txtEstado->currentText();
    d.delegacion = txtDelegacion->currentText();
    d.codigoPostal = txtCodigoPostal->text();
    d.numIdentificadorReceptor = txtNumIdentificadorReceptor->text();
    d.correo = txtCorreoElectronico->text();
    d.plazo = txtPlazo->text();
    d.lugarExpedicion = txtLugarExpedicion->text();
    d.regimen = txtRegimen->text();
    d.numCtaPag = txtNumCtaPag->text();
    d.folioAnterior = txtFolioAnterior->text();
    d.serieAnterior = txtSerieAnterior->text();
    d.observaciones = txtObservaciones->text();
    d.ingresoPor = txtIngresoPor->text();
    d.descripDescuento = txtDescuento->text();
    d.confirmacion = txtConfirmacion->text();
    d.titulo = txtTitulo->currentText();
    d.complementos = txtComplementos->currentText();
    d.versionCCE = VersionCCE;
    d.versionCartaPorte = VersionCartaPorte;
    d.numProyecto = txtNumProyecto->text();
    // The texts come from m_extras under each check box's object name, not from the box's checked
    // state. A name with no entry gives a default Extra, and so an empty text.
    d.textoPagare = m_extras.value(QStringLiteral("chkPagare")).texto;
    d.textoServicio = m_extras.value(QStringLiteral("chkServicio")).texto;
    d.textoGarantia = m_extras.value(QStringLiteral("chkGarantia")).texto;
    d.textoPromocion = m_extras.value(QStringLiteral("chkPromocion")).texto;
    d.textoCupon = m_extras.value(QStringLiteral("chkCupon")).texto;
    d.tipoCambio = valor(tdbTipoCambio);
    d.porcentajeIva = valor(tdbPorcentajeIva);
    d.retencionIsr = valor(tdbRetencionISR);
    d.retencionIva = valor(tdbRetencionIVA);
    d.otrasRetenciones = valor(tdbOtrasRetenciones);
    d.ieps = valor(tdbIeps);
    d.subtotal = valor(tdbSubtotal);
    d.descuento = valor(tdbDescuento);
    d.totalTraslados = valor(TDBTotalImpuestosTraslados);
    d.totalRetenidos = valor(TDBTotalImpuestosRetenidos);
    d.total = valor(tdbTotal);
    d.importeLetra = txtImporteLetra->text();
    d.impuestoPartida = chkImpuestoPartida->isChecked();
    // Line items come from m_partidas rather than from the cells of MSFGfactura, so the stored
    // lines are what gets saved.
    for (const auto &l : m_partidas.partidas)
        d.partidas << PartidaDeLinea(l);
    d.relacionados = m_relacionados->relacionados().comoSeMuestran();
    // PartidaAddenda counts the captured rows, and the row count is a second limit. With a counter
    // of 2 and three grid rows, rows 0 and 1 are read; after a reset the counter is 0, so the
    // blank row left in the grid is not taken as a field.
    for (int r = 0; r < PartidaAddenda && r < MSFGaddenda->rowCount(); ++r) {
        // A table cell that was never filled has no item, so it reads as empty text.
        auto celda = [&](int c) { return MSFGaddenda->item(r, c) ? MSFGaddenda->item(r, c)->text() : QString(); };
        d.addenda << CampoAddenda{celda(0), celda(1)};
    }
    // These numbers link the document to its staged rows. The tax and customs ones belong to
    // m_partidas and the others to the window, so a reset has to deal with both places.
    d.folioTempImpuestos = m_partidas.FolioTempImpuestos;
    d.folioTempAduanas = m_partidas.FolioTempAduanas;
    d.folioTempAddLiverpool = FolioTempAddLiverpool;
    d.folioTempINE = FolioTempINE;
    d.folioTempCP = FolioTempCP;
    d.folioTempIEDU = FolioTempIEDU;
    d.folioTempCE = FolioTempCE;
    d.folioTempImpLocales = FolioTempImpLocales;
    d.folioTempVehiculoUsado = FolioTempVehiculoUsado;
    d.folioTempInfoCorvalo = FolioTempInfoCorvalo;
    d.infoCorvalo = chkInfoCorvalo->isChecked();
    return d;
}

QWidget *frmFacturar::campo(const QString &nombre) const
{
    // An empty name has to stop here: findChild with a null string matches any child, and a notice
    // without a field would then colour or focus an unrelated widget.
    if (nombre.isEmpty())
        return nullptr;
    return findChild<QWidget *>(nombre);
}

void frmFacturar::marcar(const QString &nombre, bool conAviso)
{
    // A name that matches no widget is ignored, so notices may carry field names that this window
    // does not have.
    if (QWidget *w = campo(nombre))
        forms::pintaFondo(w, conAviso ? forms::kColorAviso : forms::kColorNormal);
}

// Shows the result of the checks in a single box where possible. Several notices are merged into
// one warning: captions of the missing required fields first, one per line, then the other
// messages separated by blank lines. A required field with no widget is listed by its name without
// the three-letter prefix, so "txtRFC" reads "RFC". An empty list shows nothing.
void frmFacturar::avisa(const QList<Aviso> &avisos)
{
    QStringList faltan, otros;
    for (const Aviso &a : avisos) {
        if (!a.requerido)
            otros << a.mensaje;
        else if (QWidget *w = campo(a.campo))
            faltan << forms::tituloCampo(w);
        else
            faltan << a.campo.mid(3);
    }
    // One value alone keeps its own box, naming the field by its caption.
    if (avisos.size() == 1) {
        Aviso a = avisos.first();
        const QString nombre = a.campo.mid(3), titulo = forms::tituloCampo(campo(a.campo));
        if (a.requerido && !titulo.isEmpty()) {
            // The word "campo " is part of the search, so the internal name is replaced only where
            // the text speaks of the field and not where the same letters occur elsewhere. For
            // txtUUID, "campo UUID" becomes "campo " plus the caption.
            a.mensaje.replace(QStringLiteral("campo ") + nombre, QStringLiteral("campo ") + titulo);
            a.titulo.replace(QStringLiteral("campo ") + nombre, QStringLiteral("campo ") + titulo);
        }
        aviso(a);
        return;
    }
    QStringList partes;
    if (!faltan.isEmpty())
        partes << QStringLiteral("Faltan estos datos del documento:\n") + faltan.join(QLatin1Char('\n'));
    partes << otros;
    if (!partes.isEmpty())
        ui::messages().warning(partes.join(QStringLiteral("\n\n")), QStringLiteral("NUVCFDIR"));
}

namespace {

// A save that stopped: the series message under its title, or the error
// line followed by the engine's description.
void avisaGuardado(const ResultadoGuardado &g)
{
    if (!g.titulo.isEmpty()) {
        ui::messages().warning(g.mensaje, g.titulo);
    } else if (!g.mensaje.isEmpty()) {
        ui::messages().warning(g.mensaje);
        ui::messages().plain(g.errorBase);
    }
}

} // namespace

// Runs one Generate or Preview from start to end: read the controls, check, show the notices, then
// either preview or save, generate and reset. Any step that stops returns without resetting, so
// the capture stays on screen for another try.
void frmFacturar::GenerarDocumento(bool vistaPrevia)
{
    // The mark holds for the whole call, message boxes included, so a second call arriving in the
    // meantime returns at once instead of saving the document twice.
    if (m_procesando)
        return;
    lblEstadoCaptura->setVisible(false);
    m_procesando = true;
    // The destructor clears the mark on every way out, so none of the early returns below can
    // leave the window refusing to generate.
    struct Libera {
        bool &b;
        ~Libera() { b = false; }
    } libera{m_procesando};
    shell::Sistema &s = shell::sistema();
    s.ModoOperacion = vistaPrevia ? 2 : 1;
    // A folio above 0 means an earlier save succeeded but its generation failed. This branch skips
    // reading, checking and saving, since a new save would take another folio; if A-125 failed,
    // the retry generates A-125 again. A preview does not come this way and works from the
    // controls.
    if (m_sinGenerar.folio > 0 && !vistaPrevia) {
        // The capture on screen is already saved: generate that document.
        s.TimbradoExitoso = false;
        SerieDocumento = m_sinGenerar.serie;
        FolioDocumento = m_sinGenerar.folio;
        // A successful generarGuardado empties m_sinGenerar, so the next call takes the copies
        // made in SerieDocumento and FolioDocumento.
        if (generarGuardado(m_sinGenerar.serie, m_sinGenerar.folio))
            terminarGenerado(SerieDocumento, FolioDocumento);
        return;
    }

    // This copy is not const because the checks correct it in place; the same corrected copy is
    // then previewed or saved.
    DocumentoCaptura d = documento();
    EntornoValidacion v;
    v.usuario = m_ctx.usuario;
    v.esClienteCorvalo = m_ctx.esClienteCorvalo;
    v.vistaPrevia = vistaPrevia;
    v.preguntar = [](const QString &t, const QString &titulo) { return ui::messages().plainQuestion(t, titulo, false); };
    v.certificadoVencido = m_ctx.certificadoVencido;
    // The issuer's RFC and the property account left in the line dialog are fetched just for this
    // complement. With no dialog, cuentaPredialDialogo keeps its default.
    if (d.complementos == QLatin1String("COMERCIO EXTERIOR")) {
        v.rfcEmisor = m_db.scalar(QStringLiteral("SELECT RFC FROM VARSIS")).toString();
        if (lines::frmDetFactura *detalle = dialogoLinea())
            v.cuentaPredialDialogo = detalle->txtCuentaPredial->text();
    }
    const ResultadoValidacion r = ValidarDocumento(m_db, d, v);
    // What the checks wrote back (global presets, cleaned texts) shows on screen.
    if (d.esGlobal()) {
        txtIngresoPor->setText(d.ingresoPor);
        txtTipoDeComprobante->setEditText(d.tipoDeComprobante);
        txtNombreCliente->setEditText(d.nombre);
        txtMetodoPago->setEditText(d.metodoPago);
        txtUsoCFDI->setEditText(d.usoCFDI);
        txtRFC->setEditText(d.rfc);
        txtRegimenFiscalReceptor->setEditText(d.regimenFiscalReceptor);
        txtRegimen->setText(d.regimen);
        txtCodigoPostal->setText(d.codigoPostal);
    }
    // The cleaned receiver and place texts stay in their boxes, also when a
    // later check stops.
    const auto limpio = [](auto *caja, const QString &texto) {
        // Combo boxes and line edits have different text calls, so the branch is chosen at compile
        // time from the type of the box. Writing only when the text differs matters because
        // setText on a line edit moves the cursor and clears its undo history.
        if constexpr (std::is_base_of_v<QComboBox, std::remove_pointer_t<decltype(caja)>>) {
            if (caja->currentText() != texto)
                caja->setEditText(texto);
        } else if (caja->text() != texto) {
            caja->setText(texto);
        }
    };
    limpio(txtLugarExpedicion, d.lugarExpedicion);
    limpio(txtNumCtaPag, d.numCtaPag);
    limpio(txtNombreCliente, d.nombre);
    limpio(txtDireccion, d.direccion);
    limpio(txtColonia, d.colonia);
    limpio(txtCiudad, d.ciudad);
    limpio(txtEstado, d.estado);
    limpio(txtCodigoPostal, d.codigoPostal);
    // Colours are cleared before the notices are applied, so a field that appears in both lists
    // ends up marked.
    for (const QString &b : r.blanqueados)
        marcar(b, false);
    QWidget *foco = nullptr;
    for (const Aviso &a : r.avisos) {
        if (a.colorear)
            marcar(a.campo, true);
        // The first tab is brought forward for a general-data field, so that the field is showing
        // when it is given the focus below.
        if (a.datosGenerales)
            TabControl->setCurrentIndex(0);
        // The focus ends on the last field reported.
        if (QWidget *c = campo(a.campo))
            foco = c;
    }
    avisa(r.avisos);
    if (foco)
        forms::enfocaSiPuede(foco);
    // Notices alone do not stop the document: they may be shown with continuar still true, and the
    // work then goes on.
    if (!r.continuar)
        return;
    SerieDocumento = r.serieDocumento;
    // The preview leaves before TimbradoExitoso is reset and before the sync batch starts, so it
    // touches neither.
    if (vistaPrevia) {
        VistaPreviaDocumento(d);
        return;
    }

    s.TimbradoExitoso = false;
    const EntornoGuardado e = entornoGuardado(m_ctx, 1);
    // The save and the generation wait for the disk together: the document's
    // rows reach it with the mark made before its request leaves for a PAC,
    // and all of it before the outcome is told.
    db::SyncBatch guardadoYGeneracion;

    // What would stop the generation (series credentials, password, values
    // the CFDI requires) is found on the saved rows before they are
    // committed, so a refusal takes no folio and keeps the capture.
    QStringList reparos;
    // The callback runs with the series and folio of the rows just written and returns what would
    // prevent sealing; those reasons come back in reparos.
    const ResultadoGuardado g = GuardarRevisado(
        m_db, d, SerieDocumento, e,
        [this](const QString &serie, qint64 folio) {
            return cfdi40::RevisarAntesDeSellar(m_db, m_ctx.series.get(), serie, qint32(folio));
        },
        &reparos);
    // This is tested before the folio so that a refusal shows its own reasons instead of the
    // general save error. A reason found more than once is listed once.
    if (!reparos.isEmpty()) {
        reparos.removeDuplicates();
        ui::messages().warning(QStringLiteral("El documento no se guardó ni se tomó folio; no se puede generar su CFDI:\n") +
                                   reparos.join(QLatin1Char('\n')),
                               QStringLiteral("NuvCFDIF"));
        return;
    }
    // Folio 0 is how the save reports failure; a stored document has another value.
    if (g.folio == 0) {
        avisaGuardado(g);
        // Nothing was stored: the capture stays for another try.
        return;
    }
    // The folio goes into the member before generation because ReiniciarCaptura later reads it
    // from there for its clean-up and its status text.
    FolioDocumento = g.folio;
    if (g.escalonadosGuardados) {
        // The save's commit took the staged line taxes and customs rows.
        m_partidas.FolioTempImpuestos = 0;
        m_partidas.FolioTempAduanas = 0;
    }
    // On failure generarGuardado has noted the saved folio in m_sinGenerar, and skipping the reset
    // keeps the capture that the next Generate will retry.
    if (generarGuardado(SerieDocumento, g.folio))
        terminarGenerado(SerieDocumento, g.folio);
}

void frmFacturar::terminarGenerado(const QString &serie, qint64 folio)
{
    // Two issuers give each stamped invoice PEMEX's addenda: its window
    // opens on the new invoice, the search left to the user.
    const shell::Sistema &s = shell::sistema();
    // The decision uses TimbradoExitoso as generarGuardado has just left it, so this must run
    // after the generation and before anything else changes that flag.
    if (AbreAddendaPemex(cmbDocumento->currentText(), folio, s.TimbradoExitoso, s.RFCEmisor) &&
        shell::ventanas().tiene(QStringLiteral("frmAddendaPemex"))) {
        if (QWidget *w = shell::ventanas().abrir(QStringLiteral("frmAddendaPemex"), nullptr)) {
            if (auto *e = w->findChild<QLineEdit *>(QStringLiteral("txtSerie")))
                e->setText(serie);
            if (auto *e = w->findChild<QLineEdit *>(QStringLiteral("txtFolio")))
                e->setText(QString::number(folio));
        }
    }
    // The reset comes last: it reloads cmbDocumento, which the test above reads, and can reassign
    // SerieDocumento, which serie refers to when called from GenerarDocumento.
    ReiniciarCaptura();
}

// Produces a preview by really saving and generating inside printing::VistaPrevia, whose rows are
// then rolled back. The callback saves, GenerarCFDI calls the print hook, and the hook builds the
// layout that travels back in the result.
void frmFacturar::VistaPreviaDocumento(const DocumentoCaptura &d)
{
    const EntornoGuardado e = entornoGuardado(m_ctx, 2);
    cfdi40::ContextoGeneracion cg;
    cg.series = m_ctx.series.get();
    cg.usuario = m_ctx.usuario;
    cg.equipo = m_ctx.nombrePC.left(15);
    // A failed result can mean a stopped save or a later fault. This is filled only when the save
    // stops, which lets the code below choose the right message.
    std::optional<ResultadoGuardado> sinGuardar;
    const printing::ResultadoVistaPrevia r = printing::VistaPrevia(m_db, [&](QString *error) {
        std::shared_ptr<printing::ReporteDocumento> diseno;
        const ResultadoGuardado g = GuardarDocumento(m_db, d, SerieDocumento, e);
        FolioDocumento = g.folio;
        if (g.folio == 0) {
            sinGuardar = g;
            *error = g.mensaje.isEmpty() ? g.errorBase : g.mensaje;
            return diseno;
        }
        cfdi40::GanchosGeneracion ganchos;
        // Only the print hook is set; unlike generarGuardado, no stamping hook is given here.
        ganchos.imprimir = [&](const cfdi40::TablasDocumento &tablas, const QString &serie, qint32 folio, const QString &,
                               cfdi40::ModoGeneracion) {
            diseno = printing::PrepararVistaPrevia40(m_db, tablas.encabezado, serie, folio, m_ctx.carpetaPrograma, error,
                                                     qint16(shell::sistema().ReporteDetallado));
            // The preview shows the addenda as the printed copy will.
            if (diseno)
                diseno->INCLUIRADDENDA = qint16(chkAddendaPdf->isChecked() ? 1 : 0);
        };
        const cfdi40::ResultadoGeneracion gen =
            cfdi40::GenerarCFDI(m_db, cg, SerieDocumento, qint32(g.folio), cfdi40::ModoGeneracion::VistaPrevia, ganchos);
        // Generation errors replace whatever the hook wrote in *error. If generation succeeds but
        // the hook could not build a layout, the null result is returned with the hook's own text
        // kept.
        if (!gen.ok)
            *error = gen.errores.join(QLatin1Char('\n'));
        return gen.ok ? diseno : nullptr;
    });
    if (!r.ok && sinGuardar) {
        // The save reports its own stop, as for Generate.
        avisaGuardado(*sinGuardar);
        return;
    }
    if (!r.ok) {
        // Seal, certificate or layout: the save's own error line and reason.
        ui::messages().warning(kMsgErrorGuardado);
        ui::messages().plain(r.error);
        return;
    }
    // The pages are laid out: the viewer needs nothing of the rolled-back rows.
    auto *visor = new report::ReportViewer(r.diseno);
    // The viewer is created without a parent and outlives this method, so it has to free itself
    // when closed.
    visor->setAttribute(Qt::WA_DeleteOnClose);
    visor->show();
}

// Generates the CFDI of a document already saved, and returns true once it exists, stamped or not.
// The series is taken by value on purpose: the retry passes m_sinGenerar.serie, and with a
// reference the clearing of m_sinGenerar below would empty the series before the later messages
// use it.
bool frmFacturar::generarGuardado(QString serie, qint64 folio)
{
    shell::Sistema &s = shell::sistema();
    cfdi40::ContextoGeneracion cg;
    cg.series = m_ctx.series.get();
    cg.usuario = m_ctx.usuario;
    cg.equipo = m_ctx.nombrePC.left(15);
    // The PACs stamp on the connection the document was just written on.
    stamping::ContextoPac pac = stamping::ContextoPacDelSistema(this);
    pac.db = &m_db;
    cfdi40::GanchosGeneracion ganchos;
    // A stamping function supplied by the context takes the place of the dispatcher. The default
    // one holds pac by reference, which works because pac lives until GenerarCFDI has returned.
    ganchos.timbrar = m_ctx.timbrar ? m_ctx.timbrar : [&pac](const QString &serieDoc, qint32 folioDoc) {
        return stamping::TimbrarDocumento(pac, serieDoc, folioDoc);
    };
    // The printed copy goes into the series' folder, stamped or not.
    std::optional<printing::ResultadoImpresionGenerada> impreso;
    // impreso stays empty if the print hook is never called, so the check at the end can tell a
    // failed print from one that was not attempted.
    printing::OpcionesImpresionGenerada opciones{m_ctx.carpetaPrograma, qint16(chkAddendaPdf->isChecked() ? 1 : 0)};
    opciones.reporteDetallado = qint16(s.ReporteDetallado);
    ganchos.imprimir = [&](const cfdi40::TablasDocumento &tablas, const QString &serieDoc, qint32 folioDoc, const QString &,
                           cfdi40::ModoGeneracion) {
        impreso = printing::ImprimirGenerado40(m_db, tablas.encabezado, serieDoc, folioDoc, opciones);
    };
    const cfdi40::ResultadoGeneracion gen =
        cfdi40::GenerarCFDI(m_db, cg, serie, qint32(folio), cfdi40::ModoGeneracion::Generar, ganchos);
    // gen.ok and gen.timbrado are separate results, giving three outcomes: not generated,
    // generated without a stamp, and stamped. The flag is stored here for terminarGenerado to
    // read.
    s.TimbradoExitoso = gen.timbrado;
    s.StatusHTTPPac = gen.timbre.statusHttp;
    s.MensajeErrorPac = gen.timbre.mensaje;
    const QString doc = serie + QLatin1Char('-') + QString::number(folio);
    if (!gen.ok) {
        // The document stays saved; this capture is its copy on screen and
        // the next Generate retries it under the same folio.
        m_sinGenerar = {serie, folio};
        s.MensajeErrorPac =
            QStringLiteral("El documento %1 quedó guardado con la serie %2 y el folio %3, pero no se generó su CFDI:\n")
                .arg(doc, serie, QString::number(folio)) +
            gen.errores.join(QLatin1Char('\n')) +
            QStringLiteral("\n\nCorrija la causa y presione \"Generar Documento\" para generarlo de nuevo con el mismo "
                           "folio; la captura en pantalla ya está guardada y sus cambios no se aplican.");
        ui::messages().warning(s.MensajeErrorPac, QStringLiteral("NuvCFDIF"));
        return false;
    }
    // Cleared even when the stamp is missing: the CFDI exists, so the next Generate must start a
    // new document rather than repeat this folio.
    m_sinGenerar = {};
    if (gen.timbrado) {
        ui::messages().info(cmbDocumento->currentText() + QLatin1Char(' ') + QString::number(folio) +
                                QStringLiteral(" GENERADA EXITOSAMENTE"),
                            QStringLiteral("NUVFAC"));
        // Warnings can come from stamping and from generation, and one present in both is shown
        // once. They do not undo the stamp, so the document still counts as finished.
        QStringList avisos = gen.timbre.avisos + gen.avisos;
        avisos.removeDuplicates();
        if (!avisos.isEmpty())
            ui::messages().warning(QStringLiteral("El documento %1 quedó timbrado y su timbre está guardado, pero:\n").arg(doc) +
                                       avisos.join(QLatin1Char('\n')) +
                                       QStringLiteral("\n\nLa imagen QR y el archivo final se pueden generar de nuevo "
                                                      "desde el timbre guardado."),
                                   QStringLiteral("NuvCFDIF"));
    } else {
        ui::messages().warning(MensajeSinTimbrar(cmbDocumento->currentText(), serie, folio, s.MensajeErrorPac),
                               QStringLiteral("NuvCFDIF"));
    }
    // Kept for ReiniciarCaptura, which runs after this method and needs it to word the status
    // line.
    m_ultimoSinTimbrar = !gen.timbrado;
    // A failed print is only reported; the method still returns true and the capture is reset.
    if (impreso && !impreso->ok)
        ui::messages().warning(printing::AvisoImpresionFallida(doc, gen.timbrado, impreso->error), QStringLiteral("NuvCFDIF"));
    return true;
}

// Clears the capture of the finished document and brings the window back to its opening state. The
// order is fixed: remove staged rows while their numbers are known, then empty controls and
// counters, then reload the lists.
void frmFacturar::ReiniciarCaptura()
{
    DocumentoCaptura d = documento();
    // The text is built now because the steps below clear the document type and can change
    // SerieDocumento. With series A and folio 125 it ends in "A-125".
    const QString guardado = QStringLiteral("%1 %2-%3").arg(cmbDocumento->currentText(), SerieDocumento).arg(FolioDocumento);
    // The staged rows are removed before the folios are set to 0 further down, while captura()
    // still describes the finished document.
    lines::BorraEscalonados(captura());
    BorrarAddendaCaptura(m_db, d, m_ctx.usuario, SerieDocumento, FolioDocumento);
    BorrarComplementosCaptura();
    FolioTempCP = 0;
    // The generated document's Carta Porte leaves the staging tables.
    TerminarGeneracionComplementos(m_db, SerieDocumento, FolioDocumento, m_ctx.usuario);
    forms::LimpiaControles(this);
    m_partidas.reinicia();
    // The next document never takes over rows a failed clean-up left behind.
    m_partidas.FolioTempImpuestos = 0;
    m_partidas.FolioTempAduanas = 0;
    m_partidas.totalDocumento = Decimal();
    // Going through 0 rows discards every cell; setting 1 directly would keep the old contents of
    // the first row. The other grids below are emptied the same way.
    MSFGfactura->setRowCount(0);
    MSFGfactura->setRowCount(1);
    MSFGImpuestos->setRowCount(0);
    MSFGImpuestos->setRowCount(1);
    m_relacionados->limpiar();
    MSFGaddenda->setRowCount(0);
    MSFGaddenda->setRowCount(1);
    // Must go back to 0 with the grid, because documento() uses this counter to decide how many
    // addenda rows to read.
    PartidaAddenda = 0;
    FolioTempINE = 0;
    FolioTempAddLiverpool = 0;
    BorrarInfoCorvaloCaptura();
    txtComplementos->setCurrentIndex(-1);
    shell::sistema().TotalTrasladosLocales = QStringLiteral("0");
    shell::sistema().TotalRetencionesLocales = QStringLiteral("0");
    // The next document starts from the lists as the window opened with
    // them: no currency, form of payment or relation of the last one stays.
    m_cargando = true;
    // Refilling the currency list changes its text, and m_cargando keeps that change from
    // recalculating mask and totals halfway through. monedaElegida applies the currency once
    // everything is loaded.
    llenaCatalogosEncabezado();
    m_cargando = false;
    CargarSucursalesClientes();
    // The rate of 1 for pesos comes back with them.
    monedaElegida(false);
    lblEstadoCaptura->setText((m_ultimoSinTimbrar ? QStringLiteral("El documento %1 quedó guardado sin timbrar; la captura se "
                                                                   "limpió para el siguiente.")
                                                  : QStringLiteral("El documento %1 quedó guardado; la captura se limpió para el "
                                                                   "siguiente."))
                                  .arg(guardado));
    // Cleared once used, so an unstamped document does not affect the wording for the next one.
    m_ultimoSinTimbrar = false;
    // The line stays visible during the next capture until GenerarDocumento hides it at its start.
    lblEstadoCaptura->setVisible(true);
}

} // namespace nuv::invoicing
