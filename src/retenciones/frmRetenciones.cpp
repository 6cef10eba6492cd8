#include "retenciones/frmRetenciones.h"

#include "shell/core/HoraMexico.h"
#include "company/EmpresaDatos.h"
#include "platform/text/Format.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Tamano.h"
#include "printing/ImprimirRetenciones.h"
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
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <limits>

namespace nuv::retenciones {

namespace {

enum Pestana { kRetenciones = 0, kDividendos = 1, kIntereses = 2, kPagos = 3, kRelacionados = 4 };

const QString kMascaraPartida = QStringLiteral("$###,###,##0.00##");

Decimal importe(const QLineEdit *e)
{
    QString t = e->text();
    t.remove(QLatin1Char('$')).remove(QLatin1Char(','));
    return Decimal::fromString(t.trimmed());
}

QString textoImporte(const Decimal &d)
{
    return d.toString(2);
}

QLineEdit *caja(QWidget *padre, const char *nombre)
{
    auto *e = new QLineEdit(padre);
    e->setObjectName(QLatin1String(nombre));
    return e;
}

QComboBox *combo(QWidget *padre, const char *nombre, const QStringList &lista, bool editable = false)
{
    auto *c = new QComboBox(padre);
    c->setObjectName(QLatin1String(nombre));
    c->setEditable(editable);
    c->addItems(lista);
    c->setCurrentIndex(-1);
    // A long entry (a retention key's text, a customer's name) widens the
    // open list, not the window.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(10);
    return c;
}

// Grid widths are given in twips (15 to a pixel).
int twips(int t)
{
    return t / 15;
}

const QString kTituloIntereses =
    QStringLiteral("Complemento para expresar los intereses obtenidos por rendimiento en inversiones");
const QString kTituloPagosExtranjero =
    QStringLiteral("Complemento para expresar los pagos que se realizan a residentes en el extranjero");

QLineEdit *cajaTitulo(QWidget *padre, const char *nombre, const QString &texto)
{
    auto *e = caja(padre, nombre);
    e->setText(texto);
    e->setReadOnly(true);
    return e;
}

} // namespace

frmRetenciones::frmRetenciones(db::Db &db, ContextoCapturaRetenciones ctx, QWidget *parent)
    : QWidget(parent), m_modelo(db, std::move(ctx))
{
    setObjectName(QStringLiteral("frmRetenciones"));
    setWindowTitle(QStringLiteral("Retenciones"));
    move(0, 0);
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
    auto *raiz = new QVBoxLayout(this);
    auto *switches = new QHBoxLayout;
    switches->addWidget(new QLabel(QStringLiteral("Active la casilla con el Complemento que desea incluir:"), this));
    m_chkDividendos = new QCheckBox(QStringLiteral("Dividendos"), this);
    m_chkDividendos->setObjectName(QStringLiteral("ChckDividendos"));
    m_chkIntereses = new QCheckBox(QStringLiteral("Intereses"), this);
    m_chkIntereses->setObjectName(QStringLiteral("chkIntereses"));
    m_chkIntereses->setToolTip(QStringLiteral("Complemento para expresar los intereses obtenidos por rendimiento en inversiones."));
    m_chkPagos = new QCheckBox(QStringLiteral("Pagos al Extranjero"), this);
    m_chkPagos->setObjectName(QStringLiteral("chkPagosExtranjero"));
    m_chkPagos->setToolTip(QStringLiteral("Complemento para expresar los pagos que se realizan a residentes en el extranjero."));
    switches->addWidget(m_chkDividendos);
    switches->addWidget(m_chkIntereses);
    switches->addWidget(m_chkPagos);
    switches->addStretch();
    raiz->addLayout(switches);

    // The tabs, with the totals and the commands in a column beside them:
    // stacked below, they leave the tabs no room at the main window's size.
    auto *cuerpo = new QHBoxLayout;
    raiz->addLayout(cuerpo, 1);
    auto *columna = new QVBoxLayout;
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    cuerpo->addWidget(m_tabs, 1);
    cuerpo->addLayout(columna);

    // Tab 0: branch, period, receiver, key and lines.
    auto *t0 = new QWidget(m_tabs);
    auto *g0 = new QGridLayout(t0);
    auto *f = new QFormLayout;
    // The branch can be picked or typed; typing refreshes the place of issue only.
    m_sucursal = combo(t0, "cmbSucursal", {}, true);
    m_serie = combo(t0, "txtSerie", {});
    m_lugar = caja(t0, "txtLugarExpedicion");
    m_chkRelacionado = new QCheckBox(QStringLiteral("Relacionado"), t0);
    m_chkRelacionado->setObjectName(QStringLiteral("ChkAgregarRelacionado"));
    m_chkRelacionado->setToolTip(QStringLiteral("Active la casilla y llene la pestaña \"Relacionados\""));
    f->addRow(QStringLiteral("Sucursal:"), m_sucursal);
    f->addRow(QStringLiteral("Serie:"), m_serie);
    f->addRow(QStringLiteral("Lugar Exp.:"), m_lugar);
    f->addRow(m_chkRelacionado);
    // Three columns side by side (branch and key, period, receiver) over
    // the lines: in rows they leave the lines no room at the main window's size.
    auto *primera = new QVBoxLayout;
    primera->addLayout(f);
    g0->addLayout(primera, 0, 0);

    auto *periodo = new QGroupBox(QStringLiteral("Seleccione Periodo"), t0);
    auto *fp = new QFormLayout(periodo);
    m_mesIni = new QDateEdit(periodo);
    m_mesIni->setObjectName(QStringLiteral("DTPInicial"));
    m_mesFin = new QDateEdit(periodo);
    m_mesFin->setObjectName(QStringLiteral("DTPFinal"));
    m_anio = new QDateEdit(periodo);
    m_anio->setObjectName(QStringLiteral("DTPAnio"));
    // The period counts by month and the fiscal year by year: the pickers
    // show just that, in Spanish, and the year only among those in force.
    const QLocale espanol(QLocale::Spanish, QLocale::Mexico);
    for (QDateEdit *d : {m_mesIni, m_mesFin}) {
        d->setLocale(espanol);
        d->setDisplayFormat(QStringLiteral("MMMM"));
    }
    m_anio->setLocale(espanol);
    m_anio->setDisplayFormat(QStringLiteral("yyyy"));
    if (const QList<int> anios = EjerciciosRetenciones(shell::HoyMexico()); !anios.isEmpty())
        m_anio->setDateRange(QDate(anios.first(), 1, 1), QDate(anios.last(), 12, 31));
    m_chkDetalle = new QCheckBox(QStringLiteral("Incluir Detalle en el xml (Opcional)"), periodo);
    m_chkDetalle->setObjectName(QStringLiteral("chckDetalle"));
    auto *buscar = new QPushButton(QStringLiteral("Buscar"), periodo);
    buscar->setObjectName(QStringLiteral("cmdbuscar"));
    fp->addRow(QStringLiteral("Mes Inicial:"), m_mesIni);
    fp->addRow(QStringLiteral("Mes Final:"), m_mesFin);
    fp->addRow(QStringLiteral("Año:"), m_anio);
    fp->addRow(m_chkDetalle);
    fp->addRow(buscar);
    g0->addWidget(periodo, 0, 1);

    auto *receptor = new QGroupBox(QStringLiteral("Datos Receptor"), t0);
    auto *fr = new QFormLayout(receptor);
    auto *nac = new QHBoxLayout;
    m_nacional = new QRadioButton(QStringLiteral("Nacional"), receptor);
    m_nacional->setObjectName(QStringLiteral("optNacional"));
    m_extranjero = new QRadioButton(QStringLiteral("Extranjero"), receptor);
    m_extranjero->setObjectName(QStringLiteral("optExtranjero"));
    nac->addWidget(m_nacional);
    nac->addWidget(m_extranjero);
    fr->addRow(QStringLiteral("Nacionalidad"), nac);
    m_cliente = combo(receptor, "txtNombreCliente", {}, true);
    // Room for a whole company name, not its last words.
    m_cliente->setMinimumContentsLength(36);
    m_cliente->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_rfc = caja(receptor, "txtRFC");
    m_curp = caja(receptor, "txtCurp");
    m_numReg = caja(receptor, "txtNumReg");
    m_cp = caja(receptor, "txtDomicilioFiscalReceptor");
    fr->addRow(QStringLiteral("Nombre/Razón Social:"), m_cliente);
    fr->addRow(QStringLiteral("RFC:"), m_rfc);
    fr->addRow(QStringLiteral("Curp:"), m_curp);
    fr->addRow(QStringLiteral("Núm Registro:"), m_numReg);
    fr->addRow(QStringLiteral("Domicilio Fiscal (CP):"), m_cp);
    g0->addWidget(receptor, 0, 2);

    auto *ret = new QGroupBox(QStringLiteral("Seleccione Retención"), t0);
    // The caption over the list, to keep the column narrow.
    auto *fret = new QVBoxLayout(ret);
    m_clave = combo(ret, "txtClavRet", ClavesRetencion());
    fret->addWidget(new QLabel(QStringLiteral("Clave Retención:"), ret));
    fret->addWidget(m_clave);
    primera->addWidget(ret);
    primera->addStretch();

    auto *det = new QGroupBox(QStringLiteral("Detalle"), t0);
    auto *gd = new QGridLayout(det);
    m_base = caja(det, "tdbBaseRet");
    m_monto = caja(det, "tdbmontoRet");
    m_impuesto = combo(det, "txtTipoImpuesto", ImpuestosRetencion());
    m_tipoPago = combo(det, "txttipopagret", TiposPagoRetencion());
    auto *agregar = new QPushButton(QStringLiteral("Agregar partida"), det);
    agregar->setObjectName(QStringLiteral("cmdAgregarPartida"));
    auto *eliminar = new QPushButton(QStringLiteral("Eliminar partida"), det);
    eliminar->setObjectName(QStringLiteral("cmdEliminar"));
    gd->addWidget(new QLabel(QStringLiteral("Base Retención"), det), 0, 0);
    gd->addWidget(m_base, 1, 0);
    gd->addWidget(new QLabel(QStringLiteral("Impuesto"), det), 0, 1);
    gd->addWidget(m_impuesto, 1, 1);
    gd->addWidget(new QLabel(QStringLiteral("Monto Retención"), det), 0, 2);
    gd->addWidget(m_monto, 1, 2);
    gd->addWidget(new QLabel(QStringLiteral("Tipo Pago Ret:"), det), 0, 3);
    gd->addWidget(m_tipoPago, 1, 3);
    gd->addWidget(agregar, 1, 4);
    gd->addWidget(eliminar, 1, 5);
    m_partidas = new QTableWidget(0, 6, det);
    m_partidas->setObjectName(QStringLiteral("MSFGRetencion"));
    m_partidas->setHorizontalHeaderLabels({QStringLiteral("FolioRef"), QStringLiteral("SerieRef"), QStringLiteral("BaseRet"),
                                           QStringLiteral("Impuesto"), QStringLiteral("MontoRet"),
                                           QStringLiteral("TipoPagoRet")});
    {
        const int anchos[] = {800, 800, 1200, 800, 800, 1300};
        for (int col = 0; col < 6; ++col)
            m_partidas->setColumnWidth(col, twips(anchos[col]));
    }
    m_partidas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_partidas->setSelectionBehavior(QAbstractItemView::SelectRows);
    gd->addWidget(m_partidas, 2, 0, 1, 6);
    g0->addWidget(det, 1, 0, 1, 3);
    g0->setRowStretch(1, 1);
    m_tabs->addTab(t0, QStringLiteral("Retenciones"));

    // Tab 1: dividends.
    auto *t1 = new QWidget(m_tabs);
    auto *f1 = new QFormLayout(t1);
    m_claveDiv = combo(t1, "txtClaveDiv", ClavesDividendo());
    f1->addRow(QStringLiteral("* Clave Dividendos"), m_claveDiv);
    const char *nombresDiv[] = {"tdbImporteDivNacional", "tdbImporteDivExtranjero", "tdbMontoRetExtranjero",
                                "TdbMontoIsrANacional",  "TdbMontoDivAcumNacional", "tdbMontoDivAcumExt",
                                "tdbporcentaje"};
    const QString etiquetasDiv[] = {QStringLiteral("* Monto ISR Acred Retenido Nacional"),
                                    QStringLiteral("* Monto ISR Acred Retenido Extranjero"),
                                    QStringLiteral("Monto Retencion Sobre Dividendos del Extranjero "),
                                    QStringLiteral("Monto ISR Acreditable Nacional:"),
                                    QStringLiteral("Monto Dividendo Acumulable Nacional:"),
                                    QStringLiteral("Monto Dividendo Acumulable Extranjero:"),
                                    QStringLiteral("Porcentaje de Participación de Integrantes o accionistas:")};
    for (int i = 0; i < 7; ++i) {
        m_div[i] = caja(t1, nombresDiv[i]);
        f1->addRow(etiquetasDiv[i], m_div[i]);
        if (i == 2) {
            m_tipoSociedad = combo(t1, "cmbTipoSociedad", TiposSociedad());
            f1->addRow(QStringLiteral("* Tipo de Sociedad Dividendo:"), m_tipoSociedad);
        }
    }
    m_tabs->addTab(t1, QStringLiteral("Dividendos"));

    // Tab 2: interest.
    auto *t2 = new QWidget(m_tabs);
    auto *f2 = new QFormLayout(t2);
    const QStringList siNo{QStringLiteral("SI"), QStringLiteral("NO")};
    m_sistFinanciero = combo(t2, "cmbSistFinanciero", siNo);
    m_retiro = combo(t2, "cmbRetiroAORESRetInt", siNo);
    m_derivados = combo(t2, "cmbOperFinancDerivad", siNo);
    m_nominal = caja(t2, "tdbMontIntNominal");
    m_real = caja(t2, "tdbMontIntReal");
    m_perdida = caja(t2, "tdbPerdida");
    f2->addRow(cajaTitulo(t2, "txtComplementoPara", kTituloIntereses));
    f2->addRow(new QLabel(QStringLiteral("*Todos los Campos de éste complemento son obligatorios"), t2));
    f2->addRow(QStringLiteral("¿El interés obtenido en el periodo/ejercicio provienen del sistema financiero?"),
               m_sistFinanciero);
    f2->addRow(QStringLiteral("¿Los intereses obtenidos fueron retirados en el periodo o ejercicio?"), m_retiro);
    f2->addRow(QStringLiteral("¿Los intereses obtenidos corresponden a operaciones financieras derivadas?"), m_derivados);
    f2->addRow(QStringLiteral("Importe del interés Nóminal obtenido en un periodo o ejercicio:"), m_nominal);
    f2->addRow(QStringLiteral("Monto de los intereses reales:"), m_real);
    f2->addRow(QStringLiteral("Pérdida por los intereses obtenidos en el periodo o ejercicio:"), m_perdida);
    m_tabs->addTab(t2, QStringLiteral("Intereses"));

    // Tab 3: payments to foreign residents.
    auto *t3 = new QWidget(m_tabs);
    auto *f3 = new QFormLayout(t3);
    f3->addRow(cajaTitulo(t3, "txtTituloComplemento", kTituloPagosExtranjero));
    m_esBenef = combo(t3, "cmbEsBenefEfectDelCobro", siNo);
    m_esBenef->setCurrentIndex(0);
    f3->addRow(QStringLiteral("¿El beneficiario del pago es la misma persona que retiene?"), m_esBenef);
    m_chkNoBeneficiario = new QCheckBox(QStringLiteral("No Beneficiario"), t3);
    m_chkNoBeneficiario->setObjectName(QStringLiteral("chkNoBeneficiario"));
    f3->addRow(m_chkNoBeneficiario);
    m_pais = combo(t3, "cmbPaisDeResidParaEfecFisc", {}, true);
    m_conceptoNoBen = combo(t3, "cmbConceptoPagoNoBeneficiario", {}, true);
    m_descNoBen = caja(t3, "txtDescripcionConceptoNoBeneficiario");
    f3->addRow(QStringLiteral("Pais:"), m_pais);
    f3->addRow(QStringLiteral("Concepto pago:"), m_conceptoNoBen);
    f3->addRow(QStringLiteral("Descripcion concepto:"), m_descNoBen);
    m_chkBeneficiario = new QCheckBox(QStringLiteral("Beneficiario"), t3);
    m_chkBeneficiario->setObjectName(QStringLiteral("chkBeneficiario"));
    f3->addRow(m_chkBeneficiario);
    m_rfcBen = caja(t3, "txtRFCBeneficiario");
    m_curpBen = caja(t3, "txtCURPBeneficiario");
    m_nombreBen = caja(t3, "txtNomDenRazSocB");
    m_conceptoBen = combo(t3, "cmbConceptoPagoBeneficiario", {}, true);
    m_descBen = caja(t3, "txtDescripcionConceptoBeneficiario");
    f3->addRow(QStringLiteral("RFC:"), m_rfcBen);
    f3->addRow(QStringLiteral("CURP:"), m_curpBen);
    f3->addRow(QStringLiteral("Nom., Den., ó Raz Soc:"), m_nombreBen);
    f3->addRow(QStringLiteral("Concepto pago:"), m_conceptoBen);
    f3->addRow(QStringLiteral("Desc. Concepto:"), m_descBen);
    // What is typed on this page is upper-cased, then filtered as free text.
    for (QWidget *e : std::initializer_list<QWidget *>{m_pais, m_conceptoNoBen, m_descNoBen, m_rfcBen, m_curpBen,
                                                       m_nombreBen, m_conceptoBen, m_descBen})
        forms::instalaFiltro(e, forms::FiltraTexto, true);
    m_tabs->addTab(t3, QStringLiteral("&Pagos a Extranjeros"));

    // Tab 4: related document.
    auto *t4 = new QWidget(m_tabs);
    auto *f4 = new QFormLayout(t4);
    m_tipoRelacion = combo(t4, "txtTipoRelacion", {});
    m_uuid = caja(t4, "txtUUIDRelacionado");
    m_serieRel = caja(t4, "txtSerieRelacionado");
    m_folioRel = caja(t4, "txtFolioRelacionado");
    m_folioRel->setValidator(new QIntValidator(0, std::numeric_limits<int>::max(), m_folioRel));
    m_folioRel->setText(QStringLiteral("0"));
    auto *buscarRel = new QPushButton(QStringLiteral("Buscar"), t4);
    buscarRel->setObjectName(QStringLiteral("cmdBuscarRelacionado"));
    f4->addRow(QStringLiteral("Tipo De Relación:"), m_tipoRelacion);
    f4->addRow(QStringLiteral("UUID:"), m_uuid);
    f4->addRow(new QLabel(QStringLiteral("Búsqueda de UUID en el Sistema*"), t4));
    f4->addRow(QStringLiteral("Serie:"), m_serieRel);
    f4->addRow(QStringLiteral("Folio:"), m_folioRel);
    f4->addRow(buscarRel);
    auto *leyenda = new QLabel(QStringLiteral("* Busque el UUID en el sistema por su Serie y Folio; si el documento no "
                                              "está en el sistema, escríbalo en el campo \"UUID\"."),
                               t4);
    leyenda->setWordWrap(true);
    f4->addRow(leyenda);
    // One related document is saved, from the boxes above; the list shows its header only.
    auto *relacionados = new QTableWidget(0, 2, t4);
    relacionados->setObjectName(QStringLiteral("MSFGDocumentosRelacionados"));
    relacionados->setHorizontalHeaderLabels({QStringLiteral("Tipo Relación"), QStringLiteral("UUID")});
    relacionados->setColumnWidth(0, twips(1500));
    relacionados->setColumnWidth(1, twips(5000));
    relacionados->setEditTriggers(QAbstractItemView::NoEditTriggers);
    f4->addRow(relacionados);
    m_tabs->addTab(t4, QStringLiteral("Relacionados"));
    for (int i = kDividendos; i <= kRelacionados; ++i)
        m_tabs->setTabVisible(i, false);

    auto *totales = new QGroupBox(QStringLiteral("Totales"), this);
    auto *ft = new QFormLayout(totales);
    m_totalOp = caja(totales, "tdbmontototop");
    m_totalGrav = caja(totales, "tdbmontototgrav");
    m_totalExento = caja(totales, "tdbmontototexento");
    m_totalRet = caja(totales, "tdbmontototret");
    m_utilidad = caja(totales, "tdbUtilidadBimestral");
    m_isr = caja(totales, "tdbISRCorrespondiente");
    ui::anchoParaImportes({m_totalOp, m_totalGrav, m_totalExento, m_totalRet, m_utilidad, m_isr});
    // Computed: the withheld total from the lines, the operation from the
    // taxed and exempt totals (typed only with key 28).
    m_totalRet->setReadOnly(true);
    ft->addRow(QStringLiteral("Monto Total Operación:"), m_totalOp);
    ft->addRow(QStringLiteral("Monto Total Gravado:"), m_totalGrav);
    ft->addRow(QStringLiteral("Monto Total Exento:"), m_totalExento);
    ft->addRow(QStringLiteral("Monto Total Retencion:"), m_totalRet);
    ft->addRow(QStringLiteral("Utilidad Bimestral:"), m_utilidad);
    ft->addRow(QStringLiteral("ISR Correspondiente:"), m_isr);
    columna->addWidget(totales);
    columna->addStretch();

    auto *botones = new QVBoxLayout;
    auto *generarBtn = new QPushButton(QStringLiteral("Generar Documento"), this);
    generarBtn->setObjectName(QStringLiteral("cmdGenerar"));
    auto *preview = new QPushButton(QStringLiteral("Vista Previa"), this);
    preview->setObjectName(QStringLiteral("cmdPreview"));
    auto *salir = new QPushButton(QStringLiteral("&Salir"), this);
    salir->setObjectName(QStringLiteral("cmdSalir"));
    botones->addWidget(generarBtn);
    botones->addWidget(preview);
    botones->addWidget(salir);
    columna->addLayout(botones);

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
    connect(agregar, &QPushButton::clicked, this, [this] {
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
        m_base->setText(QStringLiteral("0"));
        m_monto->setText(QStringLiteral("0"));
        mostrar();
        m_base->setFocus();
    });
    connect(eliminar, &QPushButton::clicked, this, [this] {
        leer();
        m_modelo.eliminarLinea(m_partidas->currentRow());
        mostrar();
    });
    connect(buscar, &QPushButton::clicked, this, [this] {
        leer();
        m_modelo.buscarFacturas();
        mostrar();
    });
    auto buscarUuid = [this] {
        leer();
        m_modelo.buscarUuidRelacionado(m_serieRel->text(), m_folioRel->text().trimmed().toLongLong());
        mostrar();
    };
    connect(buscarRel, &QPushButton::clicked, this, buscarUuid);
    connect(m_serieRel, &QLineEdit::returnPressed, this, buscarUuid);
    connect(m_folioRel, &QLineEdit::returnPressed, this, buscarUuid);
    connect(generarBtn, &QPushButton::clicked, this, [this] { generar(ModoRetencion::Generar); });
    connect(preview, &QPushButton::clicked, this, [this] { generar(ModoRetencion::VistaPrevia); });
    connect(salir, &QPushButton::clicked, this, &QWidget::close);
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
    c.rfc = m_rfc->text();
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
    m_rfc->setText(c.rfc);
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
    m_totalOp->setText(textoImporte(c.totalOperacion));
    m_totalGrav->setText(textoImporte(c.totalGravado));
    m_totalExento->setText(textoImporte(c.totalExento));
    m_totalRet->setText(textoImporte(c.totalRetenido));
    m_utilidad->setText(textoImporte(c.utilidadBimestral));
    m_isr->setText(textoImporte(c.isrCorrespondiente));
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
        m_div[i]->setText(montos[i].value_or(Decimal(0)).toString());
    const NodoIntereses &in = m_modelo.intereses;
    m_sistFinanciero->setCurrentIndex(m_sistFinanciero->findText(in.sistFinanciero));
    m_retiro->setCurrentIndex(m_retiro->findText(in.retiroAORESRetInt));
    m_derivados->setCurrentIndex(m_derivados->findText(in.operFinancDerivad));
    m_nominal->setText(in.montIntNominal.toString());
    m_real->setText(in.montIntReal.toString());
    m_perdida->setText(in.perdida.toString());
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
        m_base->setText(QStringLiteral("0"));
        m_monto->setText(QStringLiteral("0"));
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
            if (!r.ok)
                ui::messages().error(r.error);
        };
        return new frmRetenciones(*db, c, parent);
    });
}

} // namespace nuv::retenciones
