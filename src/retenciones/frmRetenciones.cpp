#include "retenciones/frmRetenciones.h"

#include "shell/core/HoraMexico.h"
#include "company/EmpresaDatos.h"
#include "platform/text/Format.h"
#include "platform/ui/Colocacion.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Tamano.h"
#include "printing/ImprimirRetenciones.h"
#include "ui_frmRetenciones.h"
#include "platform/report/Viewer.h"
#include "shell/core/Sistema.h"
#include "shell/forms/Campos.h"
#include "shell/main/Comandos.h"
#include "signing/db/SelloDocumentoDb.h"
#include "signing/db/RegistroSeries.h"
#include "stamping/Despachador.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableWidget>

#include <limits>

namespace nuv::retenciones {

namespace {

enum Pestana { kRetenciones = 0, kDividendos = 1, kIntereses = 2, kPagos = 3, kRelacionados = 4 };

const QString kMascaraPartida = QStringLiteral("$###,###,##0.00##");

const QString kMascaraImporte = QStringLiteral("$#,###,###,###,##0.00; -$#,###,###,###,##0.00");

// An amount box shows its value under the mask and keeps the exact value
// beside it, so a fourth decimal survives the two the mask shows; a text
// the user changed is read again.
void ponImporte(QLineEdit *e, const Decimal &v)
{
    e->setText(text::Format(v, kMascaraImporte));
    e->setProperty("nuvImporte", v.toString());
    e->setProperty("nuvMostrado", e->text());
}

qint16 TeclaDeImporte(qint16 codigo)
{
    if (codigo == 13 || codigo == 8)
        return codigo;
    static const QString permitidas = QStringLiteral("0123456789.,$-");
    return permitidas.contains(QChar(char16_t(codigo))) ? codigo : 0;
}

Decimal importe(const QLineEdit *e)
{
    if (e->text() == e->property("nuvMostrado").toString())
        return Decimal::fromString(e->property("nuvImporte").toString());
    QString t = e->text();
    t.remove(QLatin1Char('$')).remove(QLatin1Char(',')).remove(QLatin1Char(' '));
    return Decimal::fromString(t);
}

// Grid widths are given in twips (15 to a pixel).
int twips(int t)
{
    return t / 15;
}


} // namespace

frmRetenciones::frmRetenciones(db::Db &db, ContextoCapturaRetenciones ctx, QWidget *parent)
    : QWidget(parent), m_modelo(db, std::move(ctx))
{
    ui::colocaEnEsquina(this);
    construir();
    m_modelo.cargar();
    m_mostrando = true;
    for (const auto &c : m_modelo.clientes())
        m_cliente->addItem(c.nombre, c.id);
    m_cliente->setCurrentIndex(-1);
    m_sucursal->addItems(m_modelo.sucursales());
    m_sucursal->setCurrentText(m_modelo.captura.sucursal);
    m_pais->addItems(m_modelo.paises());
    m_conceptoNoBen->addItems(m_modelo.tiposContribuyente());
    m_conceptoBen->addItems(m_modelo.tiposContribuyente());
    m_tipoRelacion->addItems(m_modelo.tiposRelacion());
    m_mostrando = false;
    mostrar();
}

void frmRetenciones::construir()
{
    Ui::frmRetenciones forma;
    forma.setupUi(this);
    m_tabs = forma.SSTab1;
    m_chkDividendos = forma.ChckDividendos;
    m_chkIntereses = forma.chkIntereses;
    m_chkPagos = forma.chkPagosExtranjero;
    m_chkRelacionado = forma.ChkAgregarRelacionado;
    m_chkDetalle = forma.chckDetalle;
    m_chkNoBeneficiario = forma.chkNoBeneficiario;
    m_chkBeneficiario = forma.chkBeneficiario;
    m_sucursal = forma.cmbSucursal;
    m_serie = forma.txtSerie;
    m_cliente = forma.txtNombreCliente;
    m_clave = forma.txtClavRet;
    m_impuesto = forma.txtTipoImpuesto;
    m_tipoPago = forma.txttipopagret;
    m_claveDiv = forma.txtClaveDiv;
    m_tipoSociedad = forma.cmbTipoSociedad;
    m_sistFinanciero = forma.cmbSistFinanciero;
    m_retiro = forma.cmbRetiroAORESRetInt;
    m_derivados = forma.cmbOperFinancDerivad;
    m_esBenef = forma.cmbEsBenefEfectDelCobro;
    m_pais = forma.cmbPaisDeResidParaEfecFisc;
    m_conceptoNoBen = forma.cmbConceptoPagoNoBeneficiario;
    m_conceptoBen = forma.cmbConceptoPagoBeneficiario;
    m_tipoRelacion = forma.txtTipoRelacion;
    m_lugar = forma.txtLugarExpedicion;
    m_rfc = forma.txtRFC;
    m_curp = forma.txtCurp;
    m_numReg = forma.txtNumReg;
    m_cp = forma.txtDomicilioFiscalReceptor;
    m_base = forma.tdbBaseRet;
    m_monto = forma.tdbmontoRet;
    m_div[0] = forma.tdbImporteDivNacional;
    m_div[1] = forma.tdbImporteDivExtranjero;
    m_div[2] = forma.tdbMontoRetExtranjero;
    m_div[3] = forma.TdbMontoIsrANacional;
    m_div[4] = forma.TdbMontoDivAcumNacional;
    m_div[5] = forma.tdbMontoDivAcumExt;
    m_div[6] = forma.tdbporcentaje;
    m_nominal = forma.tdbMontIntNominal;
    m_real = forma.tdbMontIntReal;
    m_perdida = forma.tdbPerdida;
    m_descNoBen = forma.txtDescripcionConceptoNoBeneficiario;
    m_rfcBen = forma.txtRFCBeneficiario;
    m_curpBen = forma.txtCURPBeneficiario;
    m_nombreBen = forma.txtNomDenRazSocB;
    m_descBen = forma.txtDescripcionConceptoBeneficiario;
    m_uuid = forma.txtUUIDRelacionado;
    m_serieRel = forma.txtSerieRelacionado;
    m_folioRel = forma.txtFolioRelacionado;
    m_totalOp = forma.tdbmontototop;
    m_totalGrav = forma.tdbmontototgrav;
    m_totalExento = forma.tdbmontototexento;
    m_totalRet = forma.tdbmontototret;
    m_utilidad = forma.tdbUtilidadBimestral;
    m_isr = forma.tdbISRCorrespondiente;
    m_nacional = forma.optNacional;
    m_extranjero = forma.optExtranjero;
    m_mesIni = forma.DTPInicial;
    m_mesFin = forma.DTPFinal;
    m_anio = forma.DTPAnio;
    m_partidas = forma.MSFGRetencion;

    for (const auto &[c, lista] : {std::pair{m_clave, ClavesRetencion()}, std::pair{m_impuesto, ImpuestosRetencion()},
                                   std::pair{m_tipoPago, TiposPagoRetencion()}, std::pair{m_claveDiv, ClavesDividendo()},
                                   std::pair{m_tipoSociedad, TiposSociedad()}}) {
        c->addItems(lista);
        c->setCurrentIndex(-1);
    }
    // The fiscal year only among those in force.
    if (const QList<int> anios = EjerciciosRetenciones(shell::HoyMexico()); !anios.isEmpty())
        m_anio->setDateRange(QDate(anios.first(), 1, 1), QDate(anios.last(), 12, 31));
    for (QLineEdit *e : {m_base, m_monto, m_div[0], m_div[1], m_div[2], m_div[3], m_div[4], m_div[5], m_div[6], m_nominal,
                         m_real, m_perdida, m_totalOp, m_totalGrav, m_totalExento, m_totalRet, m_utilidad, m_isr}) {
        ponImporte(e, Decimal(0));
        // Left, the box shows what was typed under the mask.
        connect(e, &QLineEdit::editingFinished, e, [e] { ponImporte(e, importe(e)); });
        // A number box: digits and the marks of its mask only.
        forms::instalaFiltro(e, &TeclaDeImporte);
        // A pasted text too.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-$0-9., ]*")), e));
    }
    // A name typed and not found is not added to the lists.
    m_sucursal->setInsertPolicy(QComboBox::NoInsert);
    m_cliente->setInsertPolicy(QComboBox::NoInsert);
    // The RFC box is a combo without entries: what is typed stays its text.
    m_rfc->setInsertPolicy(QComboBox::NoInsert);
    ui::anchoParaImportes({m_totalOp, m_totalGrav, m_totalExento, m_totalRet, m_utilidad, m_isr});
    // Room for the beginning of a company name (the box shows its
    // beginning), within a window that fits the work area.
    m_cliente->setMinimumContentsLength(24);
    m_cliente->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_cliente->setMinimumWidth(m_cliente->sizeHint().width());
    // What is typed on the payments page is upper-cased, then filtered as free text.
    for (QWidget *e : std::initializer_list<QWidget *>{m_pais, m_conceptoNoBen, m_descNoBen, m_rfcBen, m_curpBen,
                                                       m_nombreBen, m_conceptoBen, m_descBen})
        forms::instalaFiltro(e, forms::FiltraTexto, true);
    m_folioRel->setValidator(new QIntValidator(0, std::numeric_limits<int>::max(), m_folioRel));
    forms::anchosTwips(m_partidas, {800, 800, 1200, 800, 800, 1300});
    forma.MSFGDocumentosRelacionados->setColumnWidth(0, twips(1500));
    forma.MSFGDocumentosRelacionados->setColumnWidth(1, twips(5000));
    for (int i = kDividendos; i <= kRelacionados; ++i)
        m_tabs->setTabVisible(i, false);
    conectar(forma);
}

void frmRetenciones::conectar(const Ui::frmRetenciones &forma)
{
    // Handlers: user actions only (activated/clicked/toggled), each guarded
    // against the window's own refreshes.
    connect(m_chkDividendos, &QCheckBox::toggled, this, [this](bool on) { alternarPestana(kDividendos, on); });
    connect(m_chkIntereses, &QCheckBox::toggled, this, [this](bool on) { alternarPestana(kIntereses, on); });
    connect(m_chkPagos, &QCheckBox::toggled, this, [this](bool on) { alternarPestana(kPagos, on); });
    connect(m_chkRelacionado, &QCheckBox::toggled, this, [this](bool on) {
        alternarPestana(kRelacionados, on);
        if (on)
            m_tabs->setCurrentIndex(kRelacionados);
    });
    connect(m_sucursal, &QComboBox::activated, this, [this](int) {
        if (m_mostrando)
            return;
        leer();
        m_modelo.elegirSucursal(m_sucursal->currentText());
        mostrar();
    });
    connect(m_sucursal->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &texto) {
        if (m_mostrando)
            return;
        m_modelo.traeLugarExpedicion(texto);
        m_lugar->setText(m_modelo.captura.lugarExpedicion);
    });
    connect(m_cliente, &QComboBox::activated, this, [this](int i) {
        if (m_mostrando)
            return;
        leer();
        const QVariant id = m_cliente->itemData(i);
        if (id.isValid())
            m_modelo.elegirCliente(id.toInt());
        else
            m_modelo.elegirClientePorNombre(m_cliente->currentText());
        mostrar();
    });
    connect(m_nacional, &QRadioButton::clicked, this, [this] {
        leer();
        m_modelo.elegirNacionalidad(kNacional);
        mostrar();
    });
    connect(m_extranjero, &QRadioButton::clicked, this, [this] {
        leer();
        m_modelo.elegirNacionalidad(kExtranjero);
        mostrar();
    });
    connect(m_clave, &QComboBox::activated, this, [this](int) {
        leer();
        m_modelo.elegirClaveRetencion(m_clave->currentText());
        mostrar();
    });
    for (QLineEdit *e : {m_totalGrav, m_totalExento})
        connect(e, &QLineEdit::editingFinished, this, [this] {
            if (m_mostrando)
                return;
            leer();
            m_modelo.ajustarOperacion();
            mostrar();
        });
    connect(forma.cmdAgregarPartida, &QPushButton::clicked, this, [this] {
        leer();
        const Decimal monto = importe(m_monto);
        m_modelo.agregarLinea(importe(m_base), m_impuesto->currentText(), monto, m_tipoPago->currentText());
        const bool sinTipo = m_modelo.campoConFalla() == u"txttipopagret" && m_tipoPago->currentText().trimmed().isEmpty();
        if (sinTipo)
            forms::pintaFondo(m_tipoPago, forms::kColorAviso);
        else if (monto.sign() > 0)
            forms::pintaFondo(m_tipoPago, palette().color(QPalette::Base));
        if (m_modelo.ultimaAlta() == CapturaRetenciones::AltaLinea::Rechazada) {
            // Nothing typed is lost; the payment type takes the focus when it is at fault.
            if (!m_modelo.campoConFalla().isEmpty())
                m_tipoPago->setFocus();
            return;
        }
        ponImporte(m_base, Decimal(0));
        ponImporte(m_monto, Decimal(0));
        mostrar();
        m_base->setFocus();
    });
    connect(forma.cmdEliminar, &QPushButton::clicked, this, [this] {
        leer();
        m_modelo.eliminarLinea(m_partidas->currentRow());
        mostrar();
    });
    connect(forma.cmdbuscar, &QPushButton::clicked, this, [this] {
        leer();
        m_modelo.buscarFacturas();
        mostrar();
    });
    auto buscarUuid = [this] {
        leer();
        m_modelo.buscarUuidRelacionado(m_serieRel->text(), m_folioRel->text().trimmed().toLongLong());
        mostrar();
    };
    connect(forma.cmdBuscarRelacionado, &QPushButton::clicked, this, buscarUuid);
    connect(m_serieRel, &QLineEdit::returnPressed, this, buscarUuid);
    connect(m_folioRel, &QLineEdit::returnPressed, this, buscarUuid);
    connect(forma.cmdGenerar, &QPushButton::clicked, this, [this] { generar(ModoRetencion::Generar); });
    connect(forma.cmdPreview, &QPushButton::clicked, this, [this] { generar(ModoRetencion::VistaPrevia); });
    connect(forma.cmdSalir, &QPushButton::clicked, this, &QWidget::close);
}

void frmRetenciones::alternarPestana(int indice, bool visible)
{
    m_tabs->setTabVisible(indice, visible);
}

bool frmRetenciones::ConfiguraRFC(const QString &rfc)
{
    if (!company::ConfiguraRFC(rfc)) {
        forms::pintaFondo(m_rfc, forms::kColorNormal);
        return false;
    }
    forms::pintaFondo(m_rfc, forms::kColorAviso);
    ui::messages().warning(company::kMsgRfcNoValido, QStringLiteral("NUVFAC (validando RFC)"));
    forms::enfocaSiPuede(m_rfc);
    return true;
}

void frmRetenciones::leer()
{
    if (m_mostrando)
        return;
    CapturaRetencion &c = m_modelo.captura;
    c.sucursal = m_sucursal->currentText();
    c.serie = m_serie->currentText();
    c.lugarExpedicion = m_lugar->text();
    c.claveRetencion = m_clave->currentText();
    c.nombre = m_cliente->currentText();
    c.rfc = m_rfc->currentText();
    c.curp = m_curp->text();
    c.numRegIdTrib = m_numReg->text();
    c.domicilioFiscal = m_cp->text();
    c.mesIni = m_mesIni->date();
    c.mesFin = m_mesFin->date();
    c.ejercicio = m_anio->date();
    c.incluirDetalle = m_chkDetalle->isChecked();
    c.totalOperacion = importe(m_totalOp);
    c.totalGravado = importe(m_totalGrav);
    c.totalExento = importe(m_totalExento);
    c.totalRetenido = importe(m_totalRet);
    c.utilidadBimestral = importe(m_utilidad);
    c.isrCorrespondiente = importe(m_isr);
    m_modelo.conDividendos = m_chkDividendos->isChecked();
    m_modelo.conIntereses = m_chkIntereses->isChecked();
    m_modelo.conPagosExtranjero = m_chkPagos->isChecked();
    m_modelo.conRelacionado = m_chkRelacionado->isChecked();
    NodoDividendos &d = m_modelo.dividendos;
    d.cveTipDivOUtil = m_claveDiv->currentText();
    d.montISRAcredRetMexico = importe(m_div[0]);
    d.montISRAcredRetExtranjero = importe(m_div[1]);
    d.montRetExtDivExt = importe(m_div[2]);
    d.tipoSocDistrDiv = m_tipoSociedad->currentText();
    d.montISRAcredNal = importe(m_div[3]);
    d.montDivAcumNal = importe(m_div[4]);
    d.montDivAcumExt = importe(m_div[5]);
    d.proporcionRem = importe(m_div[6]);
    NodoIntereses &i = m_modelo.intereses;
    i.sistFinanciero = m_sistFinanciero->currentText();
    i.retiroAORESRetInt = m_retiro->currentText();
    i.operFinancDerivad = m_derivados->currentText();
    i.montIntNominal = importe(m_nominal);
    i.montIntReal = importe(m_real);
    i.perdida = importe(m_perdida);
    m_modelo.esBenefEfectDelCobro = m_esBenef->currentText();
    m_modelo.conNoBeneficiario = m_chkNoBeneficiario->isChecked();
    m_modelo.paisNoBeneficiario = m_pais->currentText();
    m_modelo.conceptoNoBeneficiario = m_conceptoNoBen->currentText();
    m_modelo.descripcionNoBeneficiario = m_descNoBen->text();
    m_modelo.conBeneficiario = m_chkBeneficiario->isChecked();
    m_modelo.rfcBeneficiario = m_rfcBen->text();
    m_modelo.curpBeneficiario = m_curpBen->text();
    m_modelo.nombreBeneficiario = m_nombreBen->text();
    m_modelo.conceptoBeneficiario = m_conceptoBen->currentText();
    m_modelo.descripcionBeneficiario = m_descBen->text();
    m_modelo.tipoRelacion = m_tipoRelacion->currentText();
    m_modelo.uuidRelacionado = m_uuid->text();
}

void frmRetenciones::mostrar()
{
    m_mostrando = true;
    const CapturaRetencion &c = m_modelo.captura;
    m_serie->clear();
    m_serie->addItems(m_modelo.series());
    m_serie->setCurrentText(c.serie);
    m_lugar->setText(c.lugarExpedicion);
    m_cliente->setCurrentText(c.nombre);
    const bool nacional = c.nacionalidad == kNacional, extranjero = c.nacionalidad == kExtranjero;
    const bool cajasNacional = m_modelo.cajasReceptor() == kNacional,
               cajasExtranjero = m_modelo.cajasReceptor() == kExtranjero;
    m_nacional->setAutoExclusive(false);
    m_extranjero->setAutoExclusive(false);
    m_nacional->setChecked(nacional);
    m_extranjero->setChecked(extranjero);
    m_nacional->setAutoExclusive(true);
    m_extranjero->setAutoExclusive(true);
    m_rfc->setEditText(c.rfc);
    m_curp->setText(c.curp);
    m_numReg->setText(c.numRegIdTrib);
    m_cp->setText(c.domicilioFiscal);
    m_rfc->setEnabled(!cajasExtranjero);
    m_curp->setEnabled(!cajasExtranjero);
    m_cp->setEnabled(!cajasExtranjero);
    m_numReg->setEnabled(!cajasNacional);
    m_mesIni->setDate(c.mesIni);
    m_mesFin->setDate(c.mesFin);
    m_anio->setDate(c.ejercicio);
    m_chkDetalle->setChecked(c.incluirDetalle);
    ponImporte(m_totalOp, c.totalOperacion);
    ponImporte(m_totalGrav, c.totalGravado);
    ponImporte(m_totalExento, c.totalExento);
    ponImporte(m_totalRet, c.totalRetenido);
    ponImporte(m_utilidad, c.utilidadBimestral);
    ponImporte(m_isr, c.isrCorrespondiente);
    m_totalGrav->setEnabled(!m_modelo.totalesBloqueados());
    m_totalExento->setEnabled(!m_modelo.totalesBloqueados());
    m_totalOp->setReadOnly(!m_modelo.totalesBloqueados());
    m_chkDividendos->setChecked(m_modelo.conDividendos);
    m_chkIntereses->setChecked(m_modelo.conIntereses);
    m_chkPagos->setChecked(m_modelo.conPagosExtranjero);
    m_chkNoBeneficiario->setChecked(m_modelo.conNoBeneficiario);
    m_chkBeneficiario->setChecked(m_modelo.conBeneficiario);
    m_clave->setCurrentIndex(m_clave->findText(c.claveRetencion));
    const NodoDividendos &d = m_modelo.dividendos;
    m_claveDiv->setCurrentIndex(m_claveDiv->findText(d.cveTipDivOUtil));
    m_tipoSociedad->setCurrentIndex(m_tipoSociedad->findText(d.tipoSocDistrDiv));
    const std::optional<Decimal> montos[] = {d.montISRAcredRetMexico, d.montISRAcredRetExtranjero, d.montRetExtDivExt,
                                             d.montISRAcredNal,       d.montDivAcumNal,            d.montDivAcumExt,
                                             d.proporcionRem};
    for (int i = 0; i < 7; ++i)
        ponImporte(m_div[i], montos[i].value_or(Decimal(0)));
    const NodoIntereses &in = m_modelo.intereses;
    m_sistFinanciero->setCurrentIndex(m_sistFinanciero->findText(in.sistFinanciero));
    m_retiro->setCurrentIndex(m_retiro->findText(in.retiroAORESRetInt));
    m_derivados->setCurrentIndex(m_derivados->findText(in.operFinancDerivad));
    ponImporte(m_nominal, in.montIntNominal);
    ponImporte(m_real, in.montIntReal);
    ponImporte(m_perdida, in.perdida);
    m_esBenef->setCurrentText(m_modelo.esBenefEfectDelCobro);
    m_pais->setCurrentText(m_modelo.paisNoBeneficiario);
    m_conceptoNoBen->setCurrentText(m_modelo.conceptoNoBeneficiario);
    m_descNoBen->setText(m_modelo.descripcionNoBeneficiario);
    m_rfcBen->setText(m_modelo.rfcBeneficiario);
    m_curpBen->setText(m_modelo.curpBeneficiario);
    m_nombreBen->setText(m_modelo.nombreBeneficiario);
    m_conceptoBen->setCurrentText(m_modelo.conceptoBeneficiario);
    m_descBen->setText(m_modelo.descripcionBeneficiario);
    m_chkRelacionado->setChecked(m_modelo.conRelacionado);
    m_tipoRelacion->setCurrentIndex(m_tipoRelacion->findText(m_modelo.tipoRelacion));
    m_uuid->setText(m_modelo.uuidRelacionado);
    mostrarPartidas();
    m_mostrando = false;
}

void frmRetenciones::mostrarPartidas()
{
    const auto &lineas = m_modelo.captura.lineas;
    // The grid always keeps one data row, blank while there are no lines.
    m_partidas->setRowCount(qMax(1, int(lineas.size())));
    if (lineas.isEmpty())
        for (int col = 0; col < m_partidas->columnCount(); ++col)
            m_partidas->setItem(0, col, new QTableWidgetItem);
    for (int r = 0; r < lineas.size(); ++r) {
        const LineaRetencion &l = lineas[r];
        const QStringList celdas{QString::number(l.folioRef), l.serieRef, text::Format(l.base, kMascaraPartida),
                                 l.impuesto, text::Format(l.monto, kMascaraPartida), l.tipoPago};
        for (int col = 0; col < celdas.size(); ++col)
            m_partidas->setItem(r, col, new QTableWidgetItem(celdas[col]));
    }
}

ResultadoRetencion frmRetenciones::generar(ModoRetencion modo)
{
    leer();
    ResultadoRetencion r = m_modelo.generar(modo);
    mostrar();
    if (r.ok && modo == ModoRetencion::Generar) {
        // The boxes the model does not keep are emptied for the next receipt.
        m_serieRel->clear();
        m_folioRel->setText(QStringLiteral("0"));
        ponImporte(m_base, Decimal(0));
        ponImporte(m_monto, Decimal(0));
    }
    // A refused check points at its field, on its tab.
    if (!m_modelo.campoConFalla().isEmpty())
        if (auto *campo = findChild<QWidget *>(m_modelo.campoConFalla()))
            forms::enfocaSiPuede(campo);
    return r;
}

void registerRetencionesWindows()
{
    shell::ventanas().registrar(QStringLiteral("frmRetenciones"), [](QWidget *parent) -> QWidget * {
        shell::Sistema &s = shell::sistema();
        db::Db *db = s.db();
        if (!db)
            return nullptr;
        ContextoCapturaRetenciones c;
        c.usuario = s.UsuarioActual;
        c.nombrePC = s.NombrePC;
        const QString carpeta = signing::CarpetaArchivosPrograma();
        // Without the installation's key no password can be recovered; the
        // window still opens and Generate says why it cannot seal.
        if (auto proteccion = signing::ProteccionClave::deInstalacion())
            c.series = std::make_shared<signing::RegistroSeries>(*db, carpeta, *proteccion);
        c.certificadoVencido = [db, carpeta](const QString &serie) {
            return signing::CertificadoDeSerieVencido(*db, carpeta, serie);
        };
        c.abrirVentana = [parent](const QString &ventana) {
            if (shell::ventanas().tiene(ventana))
                shell::ventanas().abrir(ventana, nullptr);
            Q_UNUSED(parent);
        };
        c.ganchos.timbrar = [parent](const QString &serie, qint32 folio) {
            return stamping::TimbrarRetencionesMultiPac(stamping::ContextoPacDelSistema(parent), serie, folio);
        };
        c.ganchos.imprimir = [db](const QString &serie, qint32 folio, ModoRetencion modo) {
            printing::ArgumentosRetencion a;
            a.serie = serie;
            a.folio = folio;
            a.opcion = modo == ModoRetencion::Generar ? 1 : 0;
            a.vistaPrevia = modo == ModoRetencion::VistaPrevia;
            // Generation writes the PDF and closes; a preview stays open.
            a.permanecerAbierto = a.vistaPrevia;
            printing::ServiciosImpresion s;
            if (a.vistaPrevia) {
                // Laid out now, inside the transaction the save rolls back;
                // the viewer opens on the pages afterwards.
                s.mostrar = [](const std::shared_ptr<printing::ReporteDocumento> &d) {
                    const report::RunResult r = d->ejecutar();
                    if (!r.ok) {
                        ui::messages().warning(QStringLiteral("No se pudo mostrar la vista previa:\n") + r.error,
                                               QStringLiteral("NuvCFDIF"));
                        return;
                    }
                    // The pages are laid out: the viewer needs nothing of the rows.
                    auto *visor = new report::ReportViewer(d);
                    visor->setAttribute(Qt::WA_DeleteOnClose);
                    visor->show();
                };
            }
            const printing::ResultadoImpresion r = printing::ImprimirRetenciones20(*db, a, s);
            if (r.ok)
                return QString();
            return r.error.isEmpty() ? QStringLiteral("No se pudo imprimir la retención.") : r.error;
        };
        return new frmRetenciones(*db, c, parent);
    });
}

} // namespace nuv::retenciones
