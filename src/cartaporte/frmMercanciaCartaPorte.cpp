#include "cartaporte/frmMercanciaCartaPorte.h"

#include "shell/core/HoraMexico.h"
#include "shell/grids/AyudasCombo.h"
#include "cartaporte/CapturaCartaPorte.h"
#include "cartaporte/LineasCapturaCPUi.h"
#include "cartaporte/frmCarroFerroviario.h"
#include "cartaporte/frmContenedorMaritimo.h"
#include "cartaporte/frmFiguraTransporte.h"
#include "platform/ui/Desplazamiento.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Tamano.h"
#include "ui_frmMercanciaCartaPorte.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QTextDocument>

#include <memory>

namespace nuv::cartaporte {

namespace {

const QString kSi = QStringLiteral("Sí");
// The expiry date picker shows this as "no date".
const QDate kSinFecha(1900, 1, 1);

QLineEdit *conLargo(QLineEdit *e, int largo)
{
    e->setMaxLength(largo);
    return e;
}

QString textoDe(const QWidget *w)
{
    if (auto *c = qobject_cast<const QComboBox *>(w))
        return c->currentText();
    if (auto *t = qobject_cast<const QPlainTextEdit *>(w))
        return t->toPlainText();
    return w->property("text").toString();
}

// The key of a catalogue field or list: the text's first word when it holds
// a blank, nothing otherwise (a key typed alone was never found).
QString claveCatalogo(const QComboBox *campo)
{
    return shell::ObtenerClaveCombo(campo, shell::kClaveHastaBlanco);
}

// A text box over several lines that wraps its text and, like a one-line
// field's maximum length, takes no character beyond `largo`: the part of
// an entry that does not fit is dropped.
QPlainTextEdit *multilinea(QPlainTextEdit *e, int largo)
{
    e->setTabChangesFocus(true);
    e->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    e->setFixedHeight(e->fontMetrics().lineSpacing() * 3 + 2 * e->frameWidth() + 8);
    auto ultimo = std::make_shared<std::pair<int, int>>(0, 0); // where the last entry went, and its length
    QObject::connect(e->document(), &QTextDocument::contentsChange, e,
                     [ultimo](int desde, int, int agregados) { *ultimo = {desde, agregados}; });
    QObject::connect(e, &QPlainTextEdit::textChanged, e, [e, largo, ultimo] {
        const int sobra = int(e->toPlainText().size()) - largo;
        if (sobra <= 0)
            return;
        const auto [desde, agregados] = *ultimo;
        // A text set whole counts the document's end as added too.
        const int fin = std::min(desde + agregados, e->document()->characterCount() - 1);
        QTextCursor c(e->document());
        c.setPosition(std::max(desde, fin - sobra));
        c.setPosition(fin, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    });
    return e;
}

// COFEPRIS fields shown as lists of their catalogues.
const QHash<QString, QString> &listasCofepris()
{
    static const QHash<QString, QString> l{
        {QStringLiteral("FORMAFARMACEUTICA"), QStringLiteral("CAT_FORMAFARMACEUTICA_CP")},
        {QStringLiteral("CONDICIONESESPTRANSP"), QStringLiteral("CAT_CONDICIONESESPECIALES_CP")},
        {QStringLiteral("TIPOMATERIA"), QStringLiteral("CAT_TIPOMATERIA_CP")},
    };
    return l;
}

// Widths of the COFEPRIS text fields: what the SAT accepts, within the column.
int largoCofepris(const QString &c)
{
    static const QHash<QString, int> l{{QStringLiteral("NOMBREINGREDIENTEACTIVO"), 1000}, {QStringLiteral("NOMQUIMICO"), 150},
                                       {QStringLiteral("DENOMINACIONGENERICAPROD"), 50}, {QStringLiteral("DENOMINACIONDISTINTIVAPROD"), 50},
                                       {QStringLiteral("FABRICANTE"), 240}, {QStringLiteral("LOTEMEDICAMENTO"), 10},
                                       {QStringLiteral("REGISTROSANITARIOFOLIOAUTORIZACION"), 15}, {QStringLiteral("PERMISOIMPORTACION"), 6},
                                       {QStringLiteral("FOLIOIMPOVUCEM"), 25}, {QStringLiteral("NUMCAS"), 15},
                                       {QStringLiteral("RAZONSOCIALEMPIMP"), 80}, {QStringLiteral("NUMREGSANPLAGCOFEPRIS"), 60},
                                       {QStringLiteral("DATOSFABRICANTE"), 600}, {QStringLiteral("DATOSFORMULADOR"), 600},
                                       {QStringLiteral("DATOSMAQUILADOR"), 600}, {QStringLiteral("USOAUTORIZADO"), 1000},
                                       {QStringLiteral("DESCRIPCIONMATERIA"), 50}};
    return l.value(c, 50);
}

// COFEPRIS texts written over several lines.
bool multilineaCofepris(const QString &c)
{
    static const QStringList l{QStringLiteral("NOMBREINGREDIENTEACTIVO"), QStringLiteral("FABRICANTE"),
                               QStringLiteral("RAZONSOCIALEMPIMP"),       QStringLiteral("NUMREGSANPLAGCOFEPRIS"),
                               QStringLiteral("DATOSFABRICANTE"),         QStringLiteral("DATOSFORMULADOR"),
                               QStringLiteral("DATOSMAQUILADOR"),         QStringLiteral("USOAUTORIZADO"),
                               QStringLiteral("DESCRIPCIONMATERIA")};
    return l.contains(c);
}

} // namespace

frmMercanciaCartaPorte::frmMercanciaCartaPorte(db::Db &db, CapturaCP captura, const ContextoCartaPorte &contexto, qint64 partida,
                                               std::function<void()> refrescar, QWidget *parent)
    : QDialog(parent), m_db(db), m_cm(db, std::move(captura)), m_ctx(contexto), m_partida(partida), m_nuevo(partida == 0),
      m_refrescar(std::move(refrescar))
{
    construir();
    LlenarCombosMercancia();
    HabilitarCamposMercancia();
    VMPeligroso = 0;
    if (m_nuevo) {
        QString e;
        m_partida = m_cm.SiguientePartida(&e);
        if (m_partida == 0)
            ErrorBaseDatos(e);
        cmdAgregar->setText(QStringLiteral("Agregar"));
    } else {
        cmdAgregar->setText(QStringLiteral("Guardar"));
        CargarMercancia();
        CmbBienesTransp_Change();
    }
    frmDetalleMercancia->setEnabled(m_ctx.tipoTransporte == u"Maritimo");
    // Wide enough for every tab's caption, as tall as the screen allows.
    ui::tamanoInicial(this, QSize(SSTMercancias->tabBar()->sizeHint().width() + layout()->contentsMargins().left() + layout()->contentsMargins().right() + 8, 0));
}

void frmMercanciaCartaPorte::construir()
{
    Ui::frmMercanciaCartaPorte forma;
    forma.setupUi(this);
    SSTMercancias = forma.SSTMercancias;
    CmbBienesTransp = forma.CmbBienesTransp;
    CmbClaveSTCC = forma.CmbClaveSTCC;
    CmbClaveUnidad = forma.CmbClaveUnidad;
    cmbUnidad = forma.cmbUnidad;
    CmbMaterialPeligroso = forma.CmbMaterialPeligroso;
    CmbClaveMaterialPeligroso = forma.CmbClaveMaterialPeligroso;
    CmbEmbalaje = forma.CmbEmbalaje;
    CmbMoneda = forma.CmbMoneda;
    CmbFraccionArancelaria = forma.CmbFraccionArancelaria;
    cmbSectorCofepris = forma.cmbSectorCofepris;
    CmdBuscarClavePordServ = forma.CmdBuscarClavePordServ;
    CmdBuscarClaveSTCC = forma.CmdBuscarClaveSTCC;
    cmdBuscarClaveUnidad = forma.cmdBuscarClaveUnidad;
    CmdBuscarClaveMaterialPeligroso = forma.CmdBuscarClaveMaterialPeligroso;
    CmdBuscarEmbalaje = forma.CmdBuscarEmbalaje;
    CmdBuscarMoneda = forma.CmdBuscarMoneda;
    CmdBuscarFraccionArancelaria = forma.CmdBuscarFraccionArancelaria;
    CmdBuscarClaveUnidadPeso = forma.CmdBuscarClaveUnidadPeso;
    txtDescripcion = forma.txtDescripcion;
    txtCantidad = forma.txtCantidad;
    txtDimensiones = forma.txtDimensiones;
    TxtDescripcionEmbalaje = forma.TxtDescripcionEmbalaje;
    txtPesoEnKg = forma.txtPesoEnKg;
    TxtValorMencancia = forma.TxtValorMencancia;
    TxtUUIDComercioExterior = forma.TxtUUIDComercioExterior;
    frmDetalleMercancia = forma.frmDetalleMercancia;
    CmbUnidadPeso = forma.CmbUnidadPeso;
    TxtPesoBruto = forma.TxtPesoBruto;
    TxtPesoNeto = forma.TxtPesoNeto;
    TxtPesoTara = forma.TxtPesoTara;
    TxtNumeroPiezas = forma.TxtNumeroPiezas;
    txtAduana = forma.txtAduana;
    txtPatente = forma.txtPatente;
    DTPFecha = forma.DTPFecha;
    txtPedimentos = forma.txtPedimentos;
    cmdAgregarPedimento = forma.cmdAgregarPedimento;
    cmdModificarPedimento = forma.cmdModificarPedimento;
    cmdEliminarPedimento = forma.cmdEliminarPedimento;
    GridPedimentos = forma.GridPedimentos;
    txtNumGuia = forma.txtNumGuia;
    txtDescripGuia = forma.txtDescripGuia;
    txtPesoGuiaIdentificacion = forma.txtPesoGuiaIdentificacion;
    cmdAgregaGuia = forma.cmdAgregaGuia;
    cmdModificaGuia = forma.cmdModificaGuia;
    cmdEliminaGuia = forma.cmdEliminaGuia;
    GridGuiasIdentificacion = forma.GridGuiasIdentificacion;
    TxtCantidadCantidadTrasporta = forma.TxtCantidadCantidadTrasporta;
    TxtIdOrigenCantidadTrasporta = forma.TxtIdOrigenCantidadTrasporta;
    TxtIdDestinoCantidadTrasporta = forma.TxtIdDestinoCantidadTrasporta;
    CmbClaveTrasporteCantidadTrasporta = forma.CmbClaveTrasporteCantidadTrasporta;
    CmdAgregarCantidadTrasporta = forma.CmdAgregarCantidadTrasporta;
    CmdModificarCantidadTrasporta = forma.CmdModificarCantidadTrasporta;
    CmdEliminarCantidadTrasporta = forma.CmdEliminarCantidadTrasporta;
    GridCantidadTrasporta = forma.GridCantidadTrasporta;
    cmbTipoDocumento = forma.cmbTipoDocumento;
    txtIdentDocAduanero = forma.txtIdentDocAduanero;
    txtRFCImpo = forma.txtRFCImpo;
    txtNumPedimento = forma.txtNumPedimento;
    frmNumPedimento = forma.frmNumPedimento;
    cmbDocAduana = forma.cmbDocAduana;
    cmbDocPatente = forma.cmbDocPatente;
    cmbDocPedimento = forma.cmbDocPedimento;
    DTPFechaDocAduanera = forma.DTPFechaDocAduanera;
    cmdAgregarDocAduaneros = forma.cmdAgregarDocAduaneros;
    cmdModificarDocAduaneros = forma.cmdModificarDocAduaneros;
    cmdEliminarDocAduaneros = forma.cmdEliminarDocAduaneros;
    GridDocAduaneros = forma.GridDocAduaneros;
    cmdAgregar = forma.cmdAgregar;
    cmdCancelar = forma.cmdCancelar;
    multilinea(TxtDescripcionEmbalaje, 100);
    CmbClaveSTCC->lineEdit()->setMaxLength(7);
    cmbUnidad->lineEdit()->setMaxLength(20);
    for (QLineEdit *e : findChildren<QLineEdit *>())
        if (const QVariant decimales = e->property("decimales"); decimales.isValid())
            PonerNumero(e, text::Decimal(), decimales.toInt());
    for (QTableWidget *g : {GridPedimentos, GridGuiasIdentificacion, GridCantidadTrasporta, GridDocAduaneros}) {
        LlenarGrid(g, {});
        ui::encabezadosEnteros(g);
    }
    DTPFecha->setDate(shell::HoyMexico());
    DTPFechaDocAduanera->setDate(shell::HoyMexico());

    // The COFEPRIS fields follow the goods' own, in the catalogue's order.
    camposCofepris(forma.pagMercancia, forma.formMercancia);
    // Each page scrolls on its own when the screen is too short for it.
    for (int i = 0; i < SSTMercancias->count(); ++i)
        ui::pestanaDesplazable(SSTMercancias, i);
    SSTMercancias->setCurrentIndex(0);

    m_campos.insert(QStringLiteral("BIENESTRANSP"), CmbBienesTransp);
    m_campos.insert(QStringLiteral("DESCRIPCION"), txtDescripcion);
    m_campos.insert(QStringLiteral("CANTIDAD"), txtCantidad);
    m_campos.insert(QStringLiteral("CLAVEUNIDAD"), CmbClaveUnidad);
    m_campos.insert(QStringLiteral("MATERIALPELIGROSO"), CmbMaterialPeligroso);
    m_campos.insert(QStringLiteral("CVEMATERIALPELIGROSO"), CmbClaveMaterialPeligroso);
    m_campos.insert(QStringLiteral("EMBALAJE"), CmbEmbalaje);
    m_campos.insert(QStringLiteral("DESCRIPEMBALAJE"), TxtDescripcionEmbalaje);
    m_campos.insert(QStringLiteral("PESOENKG"), txtPesoEnKg);
    m_campos.insert(QStringLiteral("VALORMERCANCIA"), TxtValorMencancia);
    m_campos.insert(QStringLiteral("MONEDA"), CmbMoneda);
    m_campos.insert(QStringLiteral("UNIDADPESOMERC"), CmbUnidadPeso);
    m_campos.insert(QStringLiteral("PESOBRUTO"), TxtPesoBruto);
    m_campos.insert(QStringLiteral("PESONETO"), TxtPesoNeto);
    m_campos.insert(QStringLiteral("PESOTARA"), TxtPesoTara);
    m_campos.insert(QStringLiteral("ADUANA"), txtAduana);
    m_campos.insert(QStringLiteral("PATENTE"), txtPatente);
    m_campos.insert(QStringLiteral("PEDIMENTO"), txtPedimentos);
    m_campos.insert(QStringLiteral("TIPODOCUMENTO"), cmbTipoDocumento);
    m_campos.insert(QStringLiteral("NUMPEDIMENTO"), txtNumPedimento);
    m_campos.insert(QStringLiteral("IDENTDOCADUANERO"), txtIdentDocAduanero);
    m_campos.insert(QStringLiteral("RFCIMPO"), txtRFCImpo);

    m_cantidades = {ListaMercancia::Cantidad, CmdAgregarCantidadTrasporta, GridCantidadTrasporta, QStringLiteral(" de Cantidad Transporta?")};
    m_pedimentos = {ListaMercancia::Pedimento, cmdAgregarPedimento, GridPedimentos, QStringLiteral(" de Pedimentos?")};
    m_guias = {ListaMercancia::Guia, cmdAgregaGuia, GridGuiasIdentificacion, QStringLiteral(" de Guías de Identificación?")};
    m_documentos = {ListaMercancia::DocAduanero, cmdAgregarDocAduaneros, GridDocAduaneros, QStringLiteral(" de Documentación Aduanera?")};
    conectar();
}

void frmMercanciaCartaPorte::camposCofepris(QWidget *pagina, QFormLayout *f)
{
    static const QHash<QString, QString> etiquetas{
        {QStringLiteral("NOMBREINGREDIENTEACTIVO"), QStringLiteral("Nombre Ingrediente Activo:")},
        {QStringLiteral("NOMQUIMICO"), QStringLiteral("NomQuimico:")},
        {QStringLiteral("DENOMINACIONGENERICAPROD"), QStringLiteral("Den. Gen Prod:")},
        {QStringLiteral("DENOMINACIONDISTINTIVAPROD"), QStringLiteral("Den. Dist. Prod:")},
        {QStringLiteral("FABRICANTE"), QStringLiteral("Fabricante:")},
        {QStringLiteral("LOTEMEDICAMENTO"), QStringLiteral("LoteMedicamento:")},
        {QStringLiteral("FORMAFARMACEUTICA"), QStringLiteral("FormaFarmaceutica:")},
        {QStringLiteral("CONDICIONESESPTRANSP"), QStringLiteral("CondiEspTransp:")},
        {QStringLiteral("REGISTROSANITARIOFOLIOAUTORIZACION"), QStringLiteral("Reg. Sanitario Folio Autorizado:")},
        {QStringLiteral("PERMISOIMPORTACION"), QStringLiteral("Permiso Imp:")},
        {QStringLiteral("FOLIOIMPOVUCEM"), QStringLiteral("Folio Imp Vucem:")},
        {QStringLiteral("NUMCAS"), QStringLiteral("NumCAS:")},
        {QStringLiteral("RAZONSOCIALEMPIMP"), QStringLiteral("Razon Social Emp Imp:")},
        {QStringLiteral("NUMREGSANPLAGCOFEPRIS"), QStringLiteral("Num Reg San Plag COFEPRIS:")},
        {QStringLiteral("DATOSFABRICANTE"), QStringLiteral("DatosFabricantes")},
        {QStringLiteral("DATOSFORMULADOR"), QStringLiteral("Datos Formulador:")},
        {QStringLiteral("DATOSMAQUILADOR"), QStringLiteral("Datos Maquilador:")},
        {QStringLiteral("USOAUTORIZADO"), QStringLiteral("Uso Autorizado:")},
        {QStringLiteral("TIPOMATERIA"), QStringLiteral("Tipo Materia:")},
        {QStringLiteral("DESCRIPCIONMATERIA"), QStringLiteral("DescripcionMateria:")},
    };
    for (const CampoCofepris &c : CamposCofepris()) {
        QWidget *w = nullptr;
        if (listasCofepris().contains(c.columna))
            w = new QComboBox(pagina);
        else if (multilineaCofepris(c.columna))
            w = multilinea(new QPlainTextEdit(pagina), largoCofepris(c.columna));
        else
            w = conLargo(new QLineEdit(pagina), largoCofepris(c.columna));
        m_campos.insert(c.columna, w);
        m_cofepris << w;
        w->installEventFilter(this);
        if (auto *t = qobject_cast<QPlainTextEdit *>(w))
            t->viewport()->installEventFilter(this); // the click lands on the text's area
        f->addRow(etiquetas.value(c.columna), w);
        if (c.columna == u"FABRICANTE") {
            DTPFechaCaducidad = new QDateEdit(pagina);
            DTPFechaCaducidad->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            DTPFechaCaducidad->setMinimumDate(kSinFecha);
            DTPFechaCaducidad->setSpecialValueText(QStringLiteral(" "));
            DTPFechaCaducidad->setDate(kSinFecha);
            f->addRow(QStringLiteral("Fecha Caducidad:"), DTPFechaCaducidad);
        }
    }
    connect(qobject_cast<QLineEdit *>(m_campos.value(QStringLiteral("PERMISOIMPORTACION"))), &QLineEdit::textChanged, this,
            [this] { Resaltar(m_campos.value(QStringLiteral("PERMISOIMPORTACION")), false); });
}

QList<std::pair<QString, QComboBox *>> frmMercanciaCartaPorte::tecleados() const
{
    return {{QStringLiteral("BIENESTRANSP"), CmbBienesTransp},
            {QStringLiteral("CLAVESTCC"), CmbClaveSTCC},
            {QStringLiteral("CLAVEUNIDAD"), CmbClaveUnidad},
            {QStringLiteral("CVEMATERIALPELIGROSO"), CmbClaveMaterialPeligroso},
            {QStringLiteral("EMBALAJE"), CmbEmbalaje},
            {QStringLiteral("MONEDA"), CmbMoneda},
            {QStringLiteral("FRACCIONARANCELARIA"), CmbFraccionArancelaria},
            {QStringLiteral("UNIDADPESOMERC"), CmbUnidadPeso}};
}

void frmMercanciaCartaPorte::conectar()
{
    using D = frmMercanciaCartaPorte;
    connect(cmdAgregar, &QPushButton::clicked, this, &D::cmdAgregar_Click);
    connect(cmdCancelar, &QPushButton::clicked, this, &D::cmdCancelar_Click);
    connect(SSTMercancias, &QTabWidget::currentChanged, this, &D::SSTMercancias_Click);
    connect(txtCantidad, &QLineEdit::editingFinished, this, &D::txtCantidad_Validate);
    connect(CmbBienesTransp, &QComboBox::editTextChanged, this, &D::CmbBienesTransp_Change);
    connect(cmbSectorCofepris, &QComboBox::activated, this, &D::cmbSectorCofepris_Click);
    const QList<std::pair<QComboBox *, int>> completados{{CmbClaveSTCC, 8}, {CmbClaveUnidad, 18}, {CmbClaveMaterialPeligroso, 3},
                                                         {CmbEmbalaje, 4}, {CmbFraccionArancelaria, 12}, {CmbMoneda, 11},
                                                         {CmbUnidadPeso, 0}};
    for (const auto &[campo, catalogo] : completados)
        connect(campo, &QComboBox::editTextChanged, this, [this, campo = campo, catalogo = catalogo] { completar(campo, catalogo); });
    const QList<std::tuple<QPushButton *, int, QComboBox *>> busquedas{
        {CmdBuscarClavePordServ, 1, CmbBienesTransp}, {CmdBuscarClaveSTCC, 8, CmbClaveSTCC},
        {cmdBuscarClaveUnidad, 18, CmbClaveUnidad}, {CmdBuscarClaveMaterialPeligroso, 3, CmbClaveMaterialPeligroso},
        {CmdBuscarEmbalaje, 4, CmbEmbalaje}, {CmdBuscarFraccionArancelaria, 12, CmbFraccionArancelaria},
        {CmdBuscarMoneda, 11, CmbMoneda}, {CmdBuscarClaveUnidadPeso, 0, CmbUnidadPeso}};
    for (const auto &[b, catalogo, destino] : busquedas)
        connect(b, &QPushButton::clicked, this, [this, catalogo = catalogo, destino = destino] { BuscarEnCatalogo(m_db, catalogo, destino); });
    connect(CmdAgregarCantidadTrasporta, &QPushButton::clicked, this, &D::CmdAgregarCantidadTrasporta_Click);
    connect(CmdModificarCantidadTrasporta, &QPushButton::clicked, this, &D::CmdModificarCantidadTrasporta_Click);
    connect(CmdEliminarCantidadTrasporta, &QPushButton::clicked, this, &D::CmdEliminarCantidadTrasporta_Click);
    connect(cmdAgregarPedimento, &QPushButton::clicked, this, &D::cmdAgregarPedimento_Click);
    connect(cmdModificarPedimento, &QPushButton::clicked, this, &D::cmdModificarPedimento_Click);
    connect(cmdEliminarPedimento, &QPushButton::clicked, this, &D::cmdEliminarPedimento_Click);
    connect(cmdAgregaGuia, &QPushButton::clicked, this, &D::cmdAgregaGuia_Click);
    connect(cmdModificaGuia, &QPushButton::clicked, this, &D::cmdModificaGuia_Click);
    connect(cmdEliminaGuia, &QPushButton::clicked, this, &D::cmdEliminaGuia_Click);
    connect(cmdAgregarDocAduaneros, &QPushButton::clicked, this, &D::cmdAgregarDocAduaneros_Click);
    connect(cmdModificarDocAduaneros, &QPushButton::clicked, this, &D::cmdModificarDocAduaneros_Click);
    connect(cmdEliminarDocAduaneros, &QPushButton::clicked, this, &D::cmdEliminarDocAduaneros_Click);
    connect(cmbTipoDocumento, &QComboBox::currentTextChanged, this, &D::cmbTipoDocumento_Click);
    connect(cmbDocAduana, &QComboBox::editTextChanged, this, &D::LlenarComboNumPedimento);
    connect(cmbDocPatente, &QComboBox::editTextChanged, this, &D::LlenarComboNumPedimento);
    connect(cmbDocPedimento, &QComboBox::activated, this, &D::cmbDocPedimento_Click);
}

void frmMercanciaCartaPorte::LlenarCombosMercancia()
{
    auto lista = [this](QComboBox *c, const char *sql) { LlenarComboCatalogo(m_db, c, QString::fromLatin1(sql), true); };
    lista(CmbClaveTrasporteCantidadTrasporta, "SELECT C_TRANSPORTE, DESCRIPCION FROM CAT_TRANSPORTE_CP ORDER BY C_TRANSPORTE");
    lista(txtAduana, "SELECT C_ADUANA, DESCRIPCION FROM CAT_ADUANA ORDER BY C_ADUANA");
    lista(txtPatente, "SELECT C_PATENTEADUANAL FROM CAT_PATENTEADUANAL ORDER BY C_PATENTEADUANAL");
    lista(cmbSectorCofepris, "SELECT CLAVE, DESCRIPCION FROM CAT_SECTORCOFEPRIS_CP ORDER BY CLAVE");
    for (auto it = listasCofepris().cbegin(); it != listasCofepris().cend(); ++it)
        LlenarComboCatalogo(m_db, qobject_cast<QComboBox *>(m_campos.value(it.key())),
                            QStringLiteral("SELECT CLAVE, DESCRIPCION FROM %1 ORDER BY CLAVE").arg(it.value()), true);
    lista(cmbTipoDocumento, "SELECT CLAVE, DESCRIPCION FROM CAT_DOCUMENTOADUANERO_CP ORDER BY CLAVE");
    lista(cmbDocAduana, "SELECT C_ADUANA, DESCRIPCION FROM CAT_ADUANA ORDER BY C_ADUANA");
    lista(cmbDocPatente, "SELECT C_PATENTEADUANAL FROM CAT_PATENTEADUANAL ORDER BY C_PATENTEADUANAL");
}

void frmMercanciaCartaPorte::HabilitarCamposMercancia()
{
    m_destinos = m_cm.ContarDestinos();
    const DisponibilidadMercancia d = cartaporte::HabilitarCamposMercancia(m_ctx, m_destinos);
    for (int i = 0; i < kTabsMercancia; ++i)
        SSTMercancias->setTabEnabled(i, d.tab[i]);
    CmbClaveSTCC->setEnabled(d.claveSTCC);
    CmdBuscarClaveSTCC->setEnabled(d.claveSTCC);
    cmbSectorCofepris->setEnabled(d.cofepris);
    for (QWidget *w : m_cofepris)
        w->setEnabled(d.cofepris);
    DTPFechaCaducidad->setEnabled(d.cofepris);
}

void frmMercanciaCartaPorte::completar(QComboBox *campo, int catalogo)
{
    const QString t = campo->currentText();
    if (campo == CmbEmbalaje && t.trimmed().contains(u' '))
        TxtDescripcionEmbalaje->setPlainText(t.trimmed().mid(t.trimmed().indexOf(u' ') + 1).trimmed());
    if (!m_completando)
        CompletarClave(m_db, campo, catalogo);
}

void frmMercanciaCartaPorte::CmbBienesTransp_Change()
{
    if (m_completando)
        return;
    if (const auto v = MaterialPeligrosoDe(m_db, CmbBienesTransp->currentText().trimmed())) {
        s_valorMaterialPeligroso = *v;
        if (EsPeligroso(*v))
            VMPeligroso = 1;
    }
    const bool peligroso = EsPeligroso(s_valorMaterialPeligroso);
    if (!peligroso) {
        CmbMaterialPeligroso->setCurrentIndex(2);
        CmbClaveMaterialPeligroso->setEditText(QString());
        CmbEmbalaje->setEditText(QString());
        TxtDescripcionEmbalaje->clear();
    }
    for (QWidget *w : std::initializer_list<QWidget *>{CmbMaterialPeligroso, CmbClaveMaterialPeligroso, CmdBuscarClaveMaterialPeligroso,
                                                       CmbEmbalaje, CmdBuscarEmbalaje, TxtDescripcionEmbalaje})
        w->setEnabled(peligroso);
    completar(CmbBienesTransp, 1);
}

void frmMercanciaCartaPorte::limpiarCofepris()
{
    for (QWidget *w : m_cofepris) {
        if (auto *c = qobject_cast<QComboBox *>(w))
            c->setCurrentIndex(c->count() > 0 ? 0 : -1);
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            e->clear();
        else if (auto *t = qobject_cast<QPlainTextEdit *>(w))
            t->clear();
        Resaltar(w, false);
    }
}

void frmMercanciaCartaPorte::cmbSectorCofepris_Click()
{
    limpiarCofepris();
    const auto regla = ReglaSectorCofepris(claveCatalogo(cmbSectorCofepris));
    if (!regla)
        return;
    ui::messages().plain(regla->mensaje); // OK only, no icon
    for (auto it = regla->campos.cbegin(); it != regla->campos.cend(); ++it) {
        QWidget *w = it.key() == kFechaCaducidad ? static_cast<QWidget *>(DTPFechaCaducidad) : m_campos.value(it.key());
        if (!w)
            continue;
        w->setEnabled(it.value() != EstadoCofepris::Deshabilitado);
        if (it.value() == EstadoCofepris::Requerido)
            Resaltar(w);
    }
}

bool frmMercanciaCartaPorte::eventFilter(QObject *objeto, QEvent *evento)
{
    // A click on a COFEPRIS field takes its highlight away; the import
    // permit loses it when its text changes instead.
    if (evento->type() == QEvent::MouseButtonPress) {
        auto *w = qobject_cast<QWidget *>(objeto);
        if (w && !m_cofepris.contains(w))
            w = w->parentWidget();
        if (w && m_cofepris.contains(w) && w != m_campos.value(QStringLiteral("PERMISOIMPORTACION")))
            Resaltar(w, false);
    }
    return QDialog::eventFilter(objeto, evento);
}

void frmMercanciaCartaPorte::SSTMercancias_Click()
{
    const bool primera = SSTMercancias->currentIndex() == kTabMercancia;
    cmdAgregar->setVisible(primera);
    cmdCancelar->setVisible(primera);
}

void frmMercanciaCartaPorte::txtCantidad_Validate()
{
    const Decimal c = NumeroDe(txtCantidad);
    PonerNumero(TxtCantidadCantidadTrasporta, c > Decimal() ? c : Decimal(), 6);
}

Mercancia frmMercanciaCartaPorte::mercancia() const
{
    Mercancia m;
    m.bienesTransp = claveCatalogo(CmbBienesTransp);
    m.claveSTCC = claveCatalogo(CmbClaveSTCC);
    m.descripcion = txtDescripcion->text();
    m.cantidad = NumeroDe(txtCantidad);
    m.claveUnidad = claveCatalogo(CmbClaveUnidad);
    m.unidad = cmbUnidad->currentText();
    m.dimensiones = txtDimensiones->text();
    m.materialPeligroso = CmbMaterialPeligroso->currentText();
    m.cveMaterialPeligroso = claveCatalogo(CmbClaveMaterialPeligroso);
    m.embalaje = claveCatalogo(CmbEmbalaje);
    m.descripEmbalaje = TxtDescripcionEmbalaje->toPlainText();
    m.pesoEnKg = NumeroDe(txtPesoEnKg);
    m.valorMercancia = NumeroDe(TxtValorMencancia);
    m.moneda = claveCatalogo(CmbMoneda);
    m.fraccionArancelaria = claveCatalogo(CmbFraccionArancelaria);
    m.uuidComercioExt = TxtUUIDComercioExterior->text();
    m.sectorCofepris = claveCatalogo(cmbSectorCofepris);
    for (const CampoCofepris &c : CamposCofepris()) {
        const QWidget *w = m_campos.value(c.columna);
        const auto *lista = qobject_cast<const QComboBox *>(w);
        const QString v = lista ? claveCatalogo(lista) : textoDe(w);
        if (!v.isEmpty())
            m.cofepris.insert(c.columna, v);
    }
    if (DTPFechaCaducidad->date() != kSinFecha)
        m.fechaCaducidad = DTPFechaCaducidad->date();
    m.unidadPesoMerc = claveCatalogo(CmbUnidadPeso);
    m.pesoBruto = NumeroDe(TxtPesoBruto);
    m.pesoNeto = NumeroDe(TxtPesoNeto);
    m.pesoTara = NumeroDe(TxtPesoTara);
    m.numPiezas = NumeroDe(TxtNumeroPiezas).toInt64();
    for (const auto &[columna, campo] : tecleados())
        m.textos.insert(columna, campo->currentText());
    return m;
}

void frmMercanciaCartaPorte::mostrarLimpiezas(const Mercancia &m)
{
    // What the checks emptied shows empty, as it is stored.
    m_completando = true;
    for (const auto &[columna, campo] : tecleados())
        if (m.textos.value(columna).isEmpty())
            campo->setEditText(QString());
    if (m.descripEmbalaje.isEmpty())
        TxtDescripcionEmbalaje->clear();
    if (m.uuidComercioExt.isEmpty())
        TxtUUIDComercioExterior->clear();
    if (m.textos.value(QStringLiteral("UNIDADPESOMERC")).isEmpty()) {
        PonerNumero(TxtPesoBruto, m.pesoBruto, 3);
        PonerNumero(TxtPesoNeto, m.pesoNeto, 3);
        PonerNumero(TxtPesoTara, m.pesoTara, 3);
        PonerNumero(TxtNumeroPiezas, Decimal(m.numPiezas), 0);
    }
    m_completando = false;
}

void frmMercanciaCartaPorte::senalar(const FallaCaptura &f)
{
    if (QWidget *w = m_campos.value(f.campo)) {
        Resaltar(w);
        if (f.habilitar)
            w->setEnabled(true);
        if (f.foco)
            w->setFocus();
    }
    MostrarFalla(f);
}

void frmMercanciaCartaPorte::cmdAgregar_Click()
{
    Mercancia m = mercancia();
    const EntornoMercancia e{m_ctx, m_destinos, m_cm.Contar(ListaMercancia::Cantidad, m_partida),
                             m_cm.Contar(ListaMercancia::DocAduanero, m_partida)};
    const ResultadoMercancia r = ValidarMercancia(m_db, e, m);
    mostrarLimpiezas(m);
    if (r.falla) {
        senalar(*r.falla);
        if (r.abrirDocAduanera)
            SSTMercancias->setTabEnabled(kTabDocAduanera, true);
        return;
    }
    GuardarYCerrar(this, std::nullopt, [&](QString *error) { return m_cm.Guardar(m_partida, m, error); }, m_refrescar);
}

void frmMercanciaCartaPorte::cmdCancelar_Click()
{
    reject();
}

void frmMercanciaCartaPorte::done(int r)
{
    // A new line given up leaves none of its list rows behind.
    DescartarSiNueva(r, m_nuevo && m_partida > 0, [this](QString *e) { return m_cm.DescartarNueva(m_partida, e); });
    QDialog::done(r);
}

void frmMercanciaCartaPorte::CargarMercancia()
{
    if (const auto m = m_cm.Cargar(m_partida)) {
        SeleccionarClave(CmbBienesTransp, m->bienesTransp);
        SeleccionarClave(CmbClaveSTCC, m->claveSTCC);
        SeleccionarClave(CmbClaveUnidad, m->claveUnidad);
        cmbUnidad->setEditText(m->unidad);
        CmbMaterialPeligroso->setEditText(m->materialPeligroso);
        SeleccionarClave(CmbEmbalaje, m->embalaje);
        SeleccionarClave(CmbClaveMaterialPeligroso, m->cveMaterialPeligroso);
        SeleccionarClave(CmbMoneda, m->moneda);
        SeleccionarClave(CmbFraccionArancelaria, m->fraccionArancelaria);
        PonerNumero(txtCantidad, m->cantidad, 6);
        txtDimensiones->setText(m->dimensiones);
        TxtDescripcionEmbalaje->setPlainText(m->descripEmbalaje);
        txtDescripcion->setText(m->descripcion);
        PonerNumero(txtPesoEnKg, m->pesoEnKg, 3);
        PonerNumero(TxtValorMencancia, m->valorMercancia, 2);
        TxtUUIDComercioExterior->setText(m->uuidComercioExt);
        if (m_ctx.v3x() && !m->sectorCofepris.isEmpty()) {
            SeleccionarClave(cmbSectorCofepris, m->sectorCofepris);
            cmbSectorCofepris_Click();
        }
        for (const CampoCofepris &c : CamposCofepris()) {
            QWidget *w = m_campos.value(c.columna);
            const QString v = m->cofe(c.columna);
            if (auto *combo = qobject_cast<QComboBox *>(w))
                SeleccionarClave(combo, v);
            else if (auto *e = qobject_cast<QLineEdit *>(w))
                e->setText(v);
            else if (auto *t = qobject_cast<QPlainTextEdit *>(w))
                t->setPlainText(v);
            if (m_ctx.v3x() && !v.isEmpty())
                w->setEnabled(true);
        }
        DTPFechaCaducidad->setDate(m->fechaCaducidad.isValid() ? m->fechaCaducidad : kSinFecha);
        if (m_ctx.v3x()) {
            cmbSectorCofepris->setEnabled(true);
            DTPFechaCaducidad->setEnabled(true);
        }
        SeleccionarClave(CmbUnidadPeso, m->unidadPesoMerc);
        PonerNumero(TxtPesoBruto, m->pesoBruto, 3);
        PonerNumero(TxtPesoNeto, m->pesoNeto, 3);
        PonerNumero(TxtPesoTara, m->pesoTara, 3);
        PonerNumero(TxtNumeroPiezas, Decimal(m->numPiezas), 0);
    }
    SSTMercancias->setTabEnabled(kTabPedimentos, !m_ctx.v3x());
    SSTMercancias->setTabEnabled(kTabDocAduanera, m_ctx.v3x());
    for (SubLista *s : {&m_pedimentos, &m_documentos, &m_cantidades, &m_guias})
        llenar(*s);
}

void frmMercanciaCartaPorte::llenar(SubLista &s)
{
    LlenarGrid(s.grid, m_cm.Filas(s.lista, m_partida));
}

bool frmMercanciaCartaPorte::guardarFila(SubLista &s, const std::function<qint64(qint64, QString *)> &guardar)
{
    QString e;
    if (guardar(s.actual, &e) == 0) {
        ErrorBaseDatos(e);
        return false;
    }
    llenar(s);
    s.agregar->setText(QStringLiteral("Agregar"));
    s.actual = 0;
    return true;
}

void frmMercanciaCartaPorte::modificarFila(SubLista &s, const std::function<bool(qint64)> &cargar)
{
    const qint64 n = NumeroSeleccionado(s.grid);
    if (n == 0)
        return;
    s.actual = n;
    if (cargar(n))
        s.agregar->setText(QStringLiteral("Guardar"));
}

void frmMercanciaCartaPorte::eliminarFila(SubLista &s)
{
    const qint64 n = NumeroSeleccionado(s.grid);
    if (n == 0 || !ui::messages().plainQuestion(QStringLiteral("¿Seguro de eliminar partida %1").arg(n) + s.fin,
                                                QStringLiteral("Confirmación")))
        return;
    QString e;
    if (!m_cm.BorrarFila(s.lista, m_partida, n, &e))
        ErrorBaseDatos(e);
    llenar(s);
}

void frmMercanciaCartaPorte::CmdAgregarCantidadTrasporta_Click()
{
    const CantidadTransporta v{NumeroDe(TxtCantidadCantidadTrasporta), TxtIdOrigenCantidadTrasporta->text(),
                               TxtIdDestinoCantidadTrasporta->text(), ClaveDe(CmbClaveTrasporteCantidadTrasporta)};
    if (!guardarFila(m_cantidades, [&](qint64 n, QString *e) { return m_cm.GuardarCantidad(m_partida, n, v, e); }))
        return;
    PonerNumero(TxtCantidadCantidadTrasporta, Decimal(), 6);
    TxtIdOrigenCantidadTrasporta->clear();
    TxtIdDestinoCantidadTrasporta->clear();
    CmbClaveTrasporteCantidadTrasporta->setCurrentIndex(CmbClaveTrasporteCantidadTrasporta->count() > 0 ? 0 : -1);
}

void frmMercanciaCartaPorte::CmdModificarCantidadTrasporta_Click()
{
    modificarFila(m_cantidades, [this](qint64 n) {
        const auto v = m_cm.LeerCantidad(m_partida, n);
        if (!v)
            return false;
        PonerNumero(TxtCantidadCantidadTrasporta, v->cantidad, 6);
        TxtIdOrigenCantidadTrasporta->setText(v->idOrigen);
        TxtIdDestinoCantidadTrasporta->setText(v->idDestino);
        SeleccionarClave(CmbClaveTrasporteCantidadTrasporta, v->cveTransporte);
        return true;
    });
}

void frmMercanciaCartaPorte::CmdEliminarCantidadTrasporta_Click()
{
    eliminarFila(m_cantidades);
}

void frmMercanciaCartaPorte::cmdAgregarPedimento_Click()
{
    const QString aduana = ClaveDe(txtAduana), patente = txtPatente->currentText(), numero = txtPedimentos->text();
    const QList<FallaCaptura> fallas = ValidarPedimento(aduana, patente, numero);
    for (const FallaCaptura &f : fallas)
        senalar(f);
    if (!fallas.isEmpty())
        return;
    const QString p = ConstruirPedimento(DTPFecha->date(), aduana, patente, numero);
    if (guardarFila(m_pedimentos, [&](qint64 n, QString *e) { return m_cm.GuardarPedimento(m_partida, n, p, e); }))
        txtPedimentos->clear();
}

void frmMercanciaCartaPorte::cmdModificarPedimento_Click()
{
    modificarFila(m_pedimentos, [this](qint64 n) {
        const auto v = m_cm.LeerPedimento(m_partida, n);
        if (!v)
            return false;
        const PartesPedimento p = PartirPedimento(*v);
        txtPedimentos->setText(p.numero);
        txtPatente->setEditText(p.patente);
        SeleccionarClave(txtAduana, p.aduana);
        return true;
    });
}

void frmMercanciaCartaPorte::cmdEliminarPedimento_Click()
{
    eliminarFila(m_pedimentos);
}

void frmMercanciaCartaPorte::cmdAgregaGuia_Click()
{
    const GuiaIdentificacion v{txtNumGuia->text(), txtDescripGuia->text(), NumeroDe(txtPesoGuiaIdentificacion)};
    if (!guardarFila(m_guias, [&](qint64 n, QString *e) { return m_cm.GuardarGuia(m_partida, n, v, e); }))
        return;
    txtNumGuia->clear();
    txtDescripGuia->clear();
    PonerNumero(txtPesoGuiaIdentificacion, Decimal(), 3);
}

void frmMercanciaCartaPorte::cmdModificaGuia_Click()
{
    modificarFila(m_guias, [this](qint64 n) {
        const auto v = m_cm.LeerGuia(m_partida, n);
        if (!v)
            return false;
        txtNumGuia->setText(v->numero);
        txtDescripGuia->setText(v->descripcion);
        PonerNumero(txtPesoGuiaIdentificacion, v->peso, 3);
        return true;
    });
}

void frmMercanciaCartaPorte::cmdEliminaGuia_Click()
{
    eliminarFila(m_guias);
}

void frmMercanciaCartaPorte::cmdAgregarDocAduaneros_Click()
{
    const DocumentoAduanero d{ClaveDe(cmbTipoDocumento), txtNumPedimento->text(), txtIdentDocAduanero->text(), txtRFCImpo->text()};
    if (const auto f = ValidarDocumentoAduanero(m_ctx, d)) {
        senalar(*f);
        return;
    }
    if (!guardarFila(m_documentos, [&](qint64 n, QString *e) { return m_cm.GuardarDocumento(m_partida, n, d, e); }))
        return;
    txtNumPedimento->clear();
    txtIdentDocAduanero->clear();
    txtRFCImpo->clear();
}

void frmMercanciaCartaPorte::cmdModificarDocAduaneros_Click()
{
    modificarFila(m_documentos, [this](qint64 n) {
        const auto v = m_cm.LeerDocumento(m_partida, n);
        if (!v)
            return false;
        SeleccionarClave(cmbTipoDocumento, v->tipoDocumento);
        cmbTipoDocumento_Click();
        txtNumPedimento->setText(v->numPedimento);
        txtIdentDocAduanero->setText(v->identDocAduanero);
        txtRFCImpo->setText(v->rfcImpo);
        return true;
    });
}

void frmMercanciaCartaPorte::cmdEliminarDocAduaneros_Click()
{
    eliminarFila(m_documentos);
}

void frmMercanciaCartaPorte::cmbTipoDocumento_Click()
{
    const bool pedimento = ClaveDe(cmbTipoDocumento) == u"01";
    frmNumPedimento->setEnabled(pedimento);
    if (!pedimento)
        txtNumPedimento->clear();
}

void frmMercanciaCartaPorte::LlenarComboNumPedimento()
{
    const QStringList items = ListaNumPedimento(m_db, DTPFechaDocAduanera->date(), ClaveDe(cmbDocAduana), cmbDocPatente->currentText().trimmed());
    if (items.isEmpty())
        return;
    cmbDocPedimento->clear();
    cmbDocPedimento->addItem(QString());
    cmbDocPedimento->addItems(items);
}

void frmMercanciaCartaPorte::cmbDocPedimento_Click()
{
    txtNumPedimento->setText(NumPedimentoDe(DTPFechaDocAduanera->date(), cmbDocPedimento->currentText()));
}

int AbrirMercancia(db::Db &db, const CapturaCP &c, const ContextoCartaPorte &contexto, qint64 partida,
                   std::function<void()> refrescar, int *vmPeligroso, QWidget *parent)
{
    frmMercanciaCartaPorte d(db, c, contexto, partida, std::move(refrescar), parent);
    const int r = d.exec();
    if (vmPeligroso)
        *vmPeligroso = d.VMPeligroso;
    return r;
}

void InstalaDialogosCartaPorte()
{
    // The window refills its lists itself when an opener reports a save.
    const auto captura = [](CapturaCartaPorte &c) { return CapturaCP{c.llave(), c.sucursal(), c.nombrePC()}; };
    AbridoresCartaPorte &a = abridoresCartaPorte();
    a.mercancia = [captura](CapturaCartaPorte &c, int partida, QWidget *padre) {
        const ContextoCartaPorte ctx{c.encabezado.version, c.encabezado.transpInternac, c.encabezado.entradaSalidaMerc,
                                     c.tipoCartaPorte};
        return AbrirMercancia(c.db(), captura(c), ctx, partida, {}, &c.vmPeligroso, padre) == QDialog::Accepted;
    };
    a.figura = [captura](CapturaCartaPorte &c, int partida, QWidget *padre) {
        return AbrirFiguraTransporte(c.db(), captura(c), partida, c.tipoCartaPorte, {}, padre) == QDialog::Accepted;
    };
    a.carro = [captura](CapturaCartaPorte &c, int partida, QWidget *padre) {
        return AbrirCarroFerroviario(c.db(), captura(c), partida, {}, padre) == QDialog::Accepted;
    };
    a.derechoPaso = [captura](CapturaCartaPorte &c, int partida, QWidget *padre) {
        return AbrirDerechoPaso(c.db(), captura(c), partida, {}, padre) == QDialog::Accepted;
    };
    a.contenedorMaritimo = [captura](CapturaCartaPorte &c, int partida, QWidget *padre) {
        return AbrirContenedorMaritimo(c.db(), captura(c), partida, {}, padre) == QDialog::Accepted;
    };
}

} // namespace nuv::cartaporte
