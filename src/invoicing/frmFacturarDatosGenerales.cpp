// The invoice window's general data: the document type, branch and series,
// the catalogue lists of the header and the rules that tie them together
// (regime and use, payment method, currency and exchange rate).

#include "invoicing/frmFacturar.h"

#include "ayuda/Ayuda.h"
#include "catalogs40/ClavesCatalogo.h"
#include "invoicing/frmFacturarCajas.h"
#include "invoicing/ReglasCaptura.h"
#include "invoicing/Totales.h"
#include "platform/text/Format.h"
#include "shell/core/Sistema.h"
#include "shell/forms/Campos.h"
#include "shell/main/Comandos.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QWidget>

namespace nuv::invoicing {

void frmFacturar::conectarReglas()
{
    // "Salir" removes the user's staged line rows before closing; the close
    // box leaves them.
    connect(cmdSalir, &QPushButton::clicked, this, [this] { cmdSalir_Click(); });
    // The payment method decides the form of payment at every change of its
    // text (from code too) and on leaving the box; a choice first asks for
    // the voucher type.
    // A pick from the list (mouse, keys, wheel) is a click: its handler
    // alone decides, so a pick without a voucher type changes nothing.
    connect(txtMetodoPago, &QComboBox::currentTextChanged, this, [this] {
        if (m_eligiendoMetodo)
            m_eligiendoMetodo = false;
        else
            reglaMetodoPago();
    });
    connect(txtMetodoPago, &QComboBox::activated, this, [this] {
        m_eligiendoMetodo = false;
        txtMetodoPago_Click();
    });
    txtMetodoPago->view()->installEventFilter(this);
    txtMetodoPago->view()->viewport()->installEventFilter(this);
    // Any change of the currency (a choice, a preset) sets the mask and the
    // totals; leaving its box applies the exchange-rate rule.
    connect(txtMoneda, &QComboBox::currentTextChanged, this, [this] {
        if (!m_cargando)
            monedaCambiada();
    });
    for (QWidget *w : std::initializer_list<QWidget *>{txtMetodoPago, txtMoneda})
        w->installEventFilter(this);
}

void frmFacturar::txtMetodoPago_Click()
{
    if (txtTipoDeComprobante->currentText().isEmpty()) {
        ui::messages().plain(QStringLiteral("Seleccione primero un Tipo de Comprobante"));
        return;
    }
    reglaMetodoPago();
}

void frmFacturar::reglaMetodoPago()
{
    txtFormaPago->setEditText(FormaPagoPorMetodo(txtMetodoPago->currentText()));
}

void frmFacturar::cargar()
{
    m_cargando = true;
    if (shell::sistema().ModoAyuda)
        ayuda::AbrirAyuda(this);
    cmbDocumento->clear();
    for (const auto &t : TiposDocumento())
        cmbDocumento->addItem(t.nombre);
    llenaCatalogosEncabezado();
    txtTitulo->clear();
    for (const QString &a : kAddendas)
        txtTitulo->addItem(a);
    txtTitulo->setCurrentIndex(-1);
    txtComplementos->clear();
    for (const QString &c : kComplementos)
        txtComplementos->addItem(c);
    txtComplementos->setCurrentIndex(-1);
    txtNumProyecto->setVisible(m_ctx.esClienteBALSIR);
    // Its caption ("N° Proyecto:") shows and hides with it.
    for (QLabel *l : findChildren<QLabel *>())
        if (l->buddy() == txtNumProyecto)
            l->setVisible(m_ctx.esClienteBALSIR);
    chkInfoCorvalo->setVisible(m_ctx.esClienteCorvalo);
    shell::sistema().FormatoMoneda = QStringLiteral("$##,###,###,##0.00");
    shell::sistema().ReporteDetallado = 0;
    m_cargando = false;
    CargarSucursalesClientes();
    SeriesPorSucursal();
    txtPlazo->setText(QStringLiteral("0"));
    TabControl->setCurrentIndex(0);
    // Pesos need no rate of their own: 1.
    monedaElegida(false);
}

void frmFacturar::llenaCatalogosEncabezado()
{
    LlenaCatalogo(m_db, txtRegimenFiscalReceptor, catalogs40::LlenaComboRegimenReceptor, true);
    LlenaCatalogo(m_db, txtExportacion, catalogs40::LlenaComboExportacion, false);
    LlenaCatalogo(m_db, txtPeriodicidad, catalogs40::LlenaComboPeriodicidad, true);
    LlenaCatalogo(m_db, txtMeses, catalogs40::LlenaComboMeses, true);
    LlenaCatalogo(m_db, txtFormaPago, catalogs40::LlenaComboFormaPago, true);
    // The loader chooses pesos, the currency of most documents.
    LlenaCatalogo(m_db, txtMoneda, catalogs40::LlenaComboMoneda, false);
    LlenaCatalogo(m_db, txtMetodoPago, catalogs40::LlenaComboMetodoPago, true);
    LlenaCatalogo(m_db, txtTipoRelacion, catalogs40::LlenaComboTipoRelacion, true);
    {
        catalogs40::ListaCombo residencia, pais;
        catalogs40::LlenaComboPais(m_db, residencia, pais);
        llena(txtResidenciaFiscal, residencia);
        llena(txtPais, pais);
    }
    LlenaCatalogo(m_db, txtUsoCFDI, catalogs40::LlenaComboUsoCFDI, true);
}

void frmFacturar::CargarSucursalesClientes()
{
    m_cargando = true;
    cmbSucursal->clear();
    // In the order the database returns them: the first one is the default.
    db::Query q = m_db.query(QStringLiteral("SELECT SUCURSAL, IVA FROM SUCURSALES"));
    while (q.next()) {
        cmbSucursal->addItem(q.text(QStringLiteral("SUCURSAL")));
        tdbPorcentajeIva->setText(q.text(QStringLiteral("IVA")));
    }
    // With no branch the customer lists stay empty.
    LlenaListasClientes(m_db, txtRFC, txtNombreCliente, cmbSucursal->count() > 0);
    cmbSucursal->setCurrentIndex(cmbSucursal->count() > 0 ? 0 : -1);
    cmbDocumento->setCurrentIndex(0);
    m_cargando = false;
    cmbsucursal_Click();
    // With no branch the type is still chosen, and its series looked for.
    if (cmbSucursal->currentText().isEmpty())
        cmbDocumento_Click();
    cargarExtras();
}

void frmFacturar::cmbsucursal_Click()
{
    forms::pintaFondo(cmbSucursal, forms::kColorNormal);
    // The place of issue and the issuer's regime are those of the chosen branch.
    QString regimen = txtRegimen->text(), cp = txtLugarExpedicion->text();
    if (!cmbSucursal->currentText().isEmpty() &&
        catalogs40::CargaDatosSucursal(m_db, cmbSucursal->currentText(), regimen, cp)) {
        txtRegimen->setText(regimen);
        txtLugarExpedicion->setText(cp);
    }
    if (!cmbSucursal->currentText().isEmpty() && !cmbDocumento->currentText().isEmpty())
        cmbDocumento_Click();
}

void frmFacturar::cmbDocumento_Click()
{
    const QString tipo = cmbDocumento->currentText();
    const TipoDocumento *t = BuscarTipoDocumento(tipo);
    if (!t)
        return;
    m_partidas.tipoDocumento = tipo;
    if (tipo != kFacturaGlobal)
        txtIngresoPor->setText(t->ingresoPor);
    {
        catalogs40::ListaCombo l;
        catalogs40::FiltraTipoComprobante(m_db, tipo, l);
        llena(txtTipoDeComprobante, l);
    }
    const bool global = tipo == kFacturaGlobal;
    txtNombreCliente->setEnabled(!global);
    txtRFC->setEnabled(!global);
    txtPeriodicidad->setEnabled(global);
    txtMeses->setEnabled(global);
    dtpAnio->setEnabled(global);
    auto varsis = [this](bool receptor) {
        db::Query v = m_db.query(QStringLiteral("SELECT * FROM VARSIS"));
        if (!v.next())
            return;
        if (receptor) {
            txtNombreCliente->setEditText(v.text(QStringLiteral("DENOMINACION")));
            txtRFC->setEditText(v.text(QStringLiteral("RFC")));
        }
        txtCodigoPostal->setText(v.text(QStringLiteral("CP")));
        txtCiudad->setEditText(v.text(QStringLiteral("CIUDAD")));
        txtDireccion->setText(v.text(QStringLiteral("DIRECCION")));
    };
    if (!global) {
        txtNombreCliente->setEditText(QString());
        txtRFC->setEditText(QString());
        txtMetodoPago->setEditText(QString());
        txtUsoCFDI->setEditText(QString());
        txtRegimenFiscalReceptor->setEditText(QString());
        txtCodigoPostal->setText(QStringLiteral("00000"));
        txtPeriodicidad->setEditText(QString());
        txtMeses->setEditText(QString());
    } else {
        txtIngresoPor->setText(QStringLiteral("VENTA GLOBAL"));
        txtTipoDeComprobante->setEditText(QStringLiteral("I - Ingreso"));
        txtNombreCliente->setEditText(QStringLiteral("PUBLICO EN GENERAL"));
        txtMetodoPago->setEditText(catalogs40::DescripcionMetodoPago(m_db, QStringLiteral("PUE")));
        txtUsoCFDI->setEditText(catalogs40::DescripcionUsoCFDI(m_db, QStringLiteral("S01")));
        txtRFC->setEditText(kRfcGenericoNacional);
        txtRegimenFiscalReceptor->setEditText(catalogs40::DescripcionRegimenFiscal(m_db, QStringLiteral("616")));
        varsis(false);
    }
    if (tipo == kTraslado) {
        txtMetodoPago->setEditText(QString());
        txtFormaPago->setEditText(QString());
        // Choosing the entry is a choice of the use, with its cascade.
        if (catalogs40::SeleccionaClaveCombo(txtUsoCFDI, QStringLiteral("S01")))
            usoElegido();
        txtMoneda->setEditText(
            QStringLiteral("XXX - Los códigos asignados para las transacciones en que intervenga ninguna moneda"));
        QString regimen = txtRegimen->text(), cp = txtCodigoPostal->text();
        catalogs40::CargaDatosSucursal(m_db, cmbSucursal->currentText(), regimen, cp);
        txtRegimen->setText(regimen);
        txtCodigoPostal->setText(cp);
        for (QLineEdit *e : {tdbSubtotal, TDBTotalImpuestosTraslados, TDBTotalImpuestosRetenidos, tdbTotal})
            e->setText(text::Format(Decimal(), mascaraImportes()));
        varsis(true);
    } else if (Clave(txtMoneda->currentText()) == QLatin1String("XXX")) {
        // Only a transfer is in no currency: another type takes the
        // currency the window opens with again.
        LlenaCatalogo(m_db, txtMoneda, catalogs40::LlenaComboMoneda, false);
        monedaElegida(false);
    }
    SeriesPorSucursal();
    QList<Aviso> avisos;
    ValidaCampoDocumento(m_db, documento(), &SerieDocumento, &avisos);
}

bool LlenarSeriesDeSucursal(db::Db &db, QComboBox *combo, const QString &sucursal, const QString &tipoDocumento,
                            const QString &nombreTipo)
{
    combo->clear();
    // In the order the database returns them: the first one is the default.
    db::Query q = db.query(QStringLiteral("SELECT SERIE FROM CLAFIEL WHERE %1 AND TIPO_DOCUMENTO=?")
                               .arg(db::Dialect::equalsPadded(QStringLiteral("SUCURSAL"))),
                           {sucursal, tipoDocumento});
    QStringList series;
    while (q.next()) {
        const QString s = q.text(QStringLiteral("SERIE"));
        series << (s.trimmed().isEmpty() ? QStringLiteral(" ") : s);
    }
    if (series.isEmpty()) {
        ui::messages().plain(QStringLiteral("La Sucursal no cuenta con Serie para ese Tipo de Documento ") +
                                (nombreTipo.isEmpty() ? tipoDocumento : nombreTipo) +
                            QStringLiteral(", Ingrese una Serie en Sellos Digitales"));
        if (shell::ventanas().tiene(QStringLiteral("frmfoliacion")))
            shell::ventanas().abrir(QStringLiteral("frmfoliacion"), nullptr);
        return false;
    }
    combo->addItems(series);
    combo->setCurrentIndex(0);
    return true;
}

void frmFacturar::SeriesPorSucursal()
{
    txtSerie->clear();
    const TipoDocumento *t = BuscarTipoDocumento(cmbDocumento->currentText());
    if (!t) {
        ui::messages().error(QStringLiteral("Debe Seleccionar primero un Tipo de Documento."), QStringLiteral("NUVCFDIR"));
        return;
    }
    m_tipoDocumento = t->clafiel;
    if (!LlenarSeriesDeSucursal(m_db, txtSerie, cmbSucursal->currentText(), m_tipoDocumento, cmbDocumento->currentText()))
        return;
    SerieDocumento = txtSerie->currentText().trimmed();
}

bool frmFacturar::eligeMetodoPago(QObject *o, QEvent *e)
{
    QAbstractItemView *lista = txtMetodoPago->view();
    if (o == lista->viewport() && e->type() == QEvent::MouseButtonRelease) {
        const auto *m = static_cast<QMouseEvent *>(e);
        if (m->button() == Qt::LeftButton && lista->indexAt(m->position().toPoint()).isValid())
            m_eligiendoMetodo = true;
        return false;
    }
    // Enter picks on the shortcut check that precedes the key press.
    if (o == lista && (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress)) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        if ((k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Select) && lista->currentIndex().isValid())
            m_eligiendoMetodo = true;
        return false;
    }
    // Arrow keys and the wheel move through the list on the box itself:
    // delivered here so the mark lasts only for this event.
    bool mueve = o == txtMetodoPago && e->type() == QEvent::Wheel;
    if (o == txtMetodoPago && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        mueve = k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_PageUp || k == Qt::Key_PageDown;
    }
    if (!mueve)
        return false;
    m_eligiendoMetodo = true;
    static_cast<QObject *>(txtMetodoPago)->event(e);
    m_eligiendoMetodo = false;
    return true;
}

void frmFacturar::cargarExtras()
{
    m_extras.clear();
    const auto leyendas = LeyendasEmisor(m_db);
    if (!leyendas)
        return;
    QCheckBox *const casillas[] = {chkPagare, chkServicio, chkGarantia, chkPromocion, chkCupon};
    for (size_t i = 0; i < leyendas->size(); ++i) {
        QCheckBox *chk = casillas[i];
        const LeyendaEmisor &l = (*leyendas)[i];
        chk->setEnabled(l.activa);
        m_extras[chk->objectName()] = l.activa ? Extra{l.texto, l.texto} : Extra{};
        QSignalBlocker b(chk);
        chk->setChecked(l.activa);
    }
}

void frmFacturar::regimenElegido(bool alSalir)
{
    // The key is the entry's first three characters.
    const QString clave = txtRegimenFiscalReceptor->currentText().left(3).trimmed();
    if (clave.isEmpty())
        return;
    if (cmbDocumento->currentText() == kFacturaGlobal)
        return;
    catalogs40::selecciones().RegimenReceptorSeleccionado = clave;
    {
        catalogs40::ListaCombo usos = catalogs40::LeeDeCombo(txtUsoCFDI);
        catalogs40::ListaCombo regimenes = catalogs40::LeeDeCombo(txtRegimenFiscalReceptor);
        if (catalogs40::FiltraUsoCFDIPorRegimen(m_db, clave, usos, regimenes)) {
            llena(txtUsoCFDI, usos);
            llena(txtRegimenFiscalReceptor, regimenes);
        }
    }
    // Only a choice (not leaving the box) writes the regime to the customer.
    if (alSalir)
        return;
    // Every customer stored with this RFC takes the regime, those of a
    // generic RFC too.
    catalogs40::ActualizaRegimenCliente(m_db, txtRFC->currentText().trimmed(), clave);
}

void frmFacturar::usoElegido()
{
    // The key is the entry's first four characters.
    const QString clave = txtUsoCFDI->currentText().left(4).trimmed();
    if (clave.isEmpty())
        return;
    if (cmbDocumento->currentText() == kFacturaGlobal)
        return;
    catalogs40::selecciones().UsoCFDISeleccionado = clave;
    catalogs40::ListaCombo usos = catalogs40::LeeDeCombo(txtUsoCFDI);
    catalogs40::ListaCombo regimenes = catalogs40::LeeDeCombo(txtRegimenFiscalReceptor);
    if (catalogs40::FiltraRegimenPorUsoCFDI(m_db, clave, usos, regimenes)) {
        llena(txtRegimenFiscalReceptor, regimenes);
        llena(txtUsoCFDI, usos);
    }
}

void frmFacturar::monedaElegida(bool avisar)
{
    monedaCambiada();
    reglaTipoCambio(avisar);
}

void frmFacturar::monedaCambiada()
{
    // A key the catalogue does not hold keeps the mask of the last currency.
    if (const auto d = DecimalesCatalogoMoneda(m_db, Clave(txtMoneda->currentText()))) {
        m_decimales = *d;
        shell::sistema().FormatoMoneda = MascaraMoneda(m_decimales);
    }
    CalcularTotales();
}

void frmFacturar::reglaTipoCambio(bool avisar)
{
    QString aviso;
    if (const auto tc = ReglaTipoCambio(Clave(txtMoneda->currentText()), valor(tdbTipoCambio), &aviso))
        tdbTipoCambio->setText(tc->toString());
    if (avisar && !aviso.isEmpty())
        ui::messages().plain(aviso);
}

} // namespace nuv::invoicing
