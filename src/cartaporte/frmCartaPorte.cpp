#include "cartaporte/frmCartaPorte.h"

#include "cartaporte/CarroFerroviario.h"
#include "cartaporte/FiguraTransporte.h"
#include "cartaporte/MercanciaCartaPorte.h"
#include "cartaporte/PatronesCartaPorte.h"
#include "cartaporte/RegimenesAduaneros.h"
#include "cartaporte/SelectorCatalogo.h"
#include "cartaporte/SelectorCatalogoDialogo.h"
#include "cartaporte/UbicacionCP.h"
#include "cartaporte/frmImportaCatalogosCartaPorte.h"
#include "cartaporte/frmUbicacionCP.h"
#include "invoicing/frmFacturar.h"
#include "platform/ui/Desplazamiento.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "shell/main/Comandos.h"
#include "ui_frmComplementoCartaPorte.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QStyle>
#include <QCloseEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <array>
#include <functional>

namespace nuv::cartaporte {

namespace {

const QString kSi = QStringLiteral("Sí");

QString clave(const QComboBox *c)
{
    return ClaveCatalogoCP(c->currentText());
}

// A catalogue combo may hold a bare key typed or written back by the picker.
QString claveEditable(const QComboBox *c)
{
    return c->currentText().section(u' ', 0, 0);
}

// Selects the entry of the key; an editable list without it shows the key.
void seleccionaClave(QComboBox *c, const QString &k)
{
    for (int i = 0; i < c->count(); ++i) {
        const QString t = c->itemText(i);
        if (t == k || t.startsWith(k + u' ')) {
            c->setCurrentIndex(i);
            return;
        }
    }
    if (k.isEmpty())
        c->setCurrentIndex(c->count() > 0 ? 0 : -1);
    else if (c->isEditable())
        c->setEditText(k);
}

} // namespace

frmComplementoCartaPorte::frmComplementoCartaPorte(db::Db &db, QString usuario, QString nombrePC, QWidget *parent)
    : QWidget(parent), m_db(db), m_captura(std::make_unique<CapturaCartaPorte>(db, std::move(usuario), std::move(nombrePC)))
{
    if (!abridoresCartaPorte().ubicacion)
        abridoresCartaPorte().ubicacion = &AbrirUbicacionCartaPorte;
    construir();
}

frmComplementoCartaPorte::~frmComplementoCartaPorte() = default;

void frmComplementoCartaPorte::construir()
{
    Ui::frmComplementoCartaPorte forma;
    forma.setupUi(this);
    SSCartaPorte = forma.SSCartaPorte;
    cmbVersion = forma.cmbVersion;
    txtIdCCP = forma.txtIdCCP;
    cmdGeneradorIdCCP = forma.cmdGeneradorIdCCP;
    CmbTrasporteInternacional = forma.CmbTrasporteInternacional;
    CmbTrasporteInternacional->setCurrentIndex(-1); // nothing answered yet
    CmbEntradaOSalidaMercancia = forma.CmbEntradaOSalidaMercancia;
    cmbPaisOrigenDestino = forma.cmbPaisOrigenDestino;
    CmbViaEntradaOSalida = forma.CmbViaEntradaOSalida;
    TxtTotalDistanciaRecorrida = forma.TxtTotalDistanciaRecorrida;
    txtRegistroISTMO = forma.txtRegistroISTMO;
    cmbUbicacionPoloOrigen = forma.cmbUbicacionPoloOrigen;
    cmbUbicacionPoloDestino = forma.cmbUbicacionPoloDestino;
    cmbRegimenAduanero = forma.cmbRegimenAduanero;
    GridRegimenesAduaneros = forma.GridRegimenesAduaneros;
    TxtSeriePlantilla = forma.TxtSeriePlantilla;
    TxtFolioPlantilla = forma.TxtFolioPlantilla;
    TabTipoDeTransporte = forma.TabTipoDeTransporte;
    OptAutotrasportefederal = forma.OptAutotrasportefederal;
    OptTrasporteMaritimo = forma.OptTrasporteMaritimo;
    OptTrasporteAereo = forma.OptTrasporteAereo;
    OptTrasporteFerroviario = forma.OptTrasporteFerroviario;
    CmdGuardarTipoDeTransporte = forma.CmdGuardarTipoDeTransporte;
    CmbPermisoSCTFederal = forma.CmbPermisoSCTFederal;
    TxtNumeroPermisoSCTFederal = forma.TxtNumeroPermisoSCTFederal;
    CmbConfiguracionVehicular = forma.CmbConfiguracionVehicular;
    TxtPlacaVehiculoMotor = forma.TxtPlacaVehiculoMotor;
    TxtAnioModeloFederal = forma.TxtAnioModeloFederal;
    TDBNPesoBrutoVehicular = forma.TDBNPesoBrutoVehicular;
    TxtNombreAseguradoraFederal = forma.TxtNombreAseguradoraFederal;
    TxtNumPolizaSeguroFederal = forma.TxtNumPolizaSeguroFederal;
    txtAseguraMedAmbiente = forma.txtAseguraMedAmbiente;
    txtPolizaMedAmbiente = forma.txtPolizaMedAmbiente;
    txtAseguraCarga = forma.txtAseguraCarga;
    txtPolizaCarga = forma.txtPolizaCarga;
    tdbPrimaSeguro = forma.tdbPrimaSeguro;
    ChkConsiderarRemolque1 = forma.ChkConsiderarRemolque1;
    ChkConsiderarRemolque2 = forma.ChkConsiderarRemolque2;
    CmbSubtipoRemolque1 = forma.CmbSubtipoRemolque1;
    CmbSubtipoRemolque2 = forma.CmbSubtipoRemolque2;
    TxtPlacaRemolque1 = forma.TxtPlacaRemolque1;
    TxtPlacaRemolque2 = forma.TxtPlacaRemolque2;
    FrameRemolques = forma.FrameRemolques;
    txtPermisoTempNavegacion = forma.txtPermisoTempNavegacion;
    CmbPermisoSCTMaritimo = forma.CmbPermisoSCTMaritimo;
    CmbTipoEmbarcacionMaritimo = forma.CmbTipoEmbarcacionMaritimo;
    CmbNacionalidadEmbarcacionMaritimo = forma.CmbNacionalidadEmbarcacionMaritimo;
    CmbTipoCargaMaritimo = forma.CmbTipoCargaMaritimo;
    CmbNumAutorizacionNavieroMaritimo = forma.CmbNumAutorizacionNavieroMaritimo;
    TxtNumeroPermisoSCTMaritimo = forma.TxtNumeroPermisoSCTMaritimo;
    TxtNombreAseguradoraMaritimo = forma.TxtNombreAseguradoraMaritimo;
    TxtNumPolizaSeguroMaritimo = forma.TxtNumPolizaSeguroMaritimo;
    TxtMatriculaMaritimo = forma.TxtMatriculaMaritimo;
    TxtNumeroOMIMaritimo = forma.TxtNumeroOMIMaritimo;
    TxtNombreEmbarcacionMaritimo = forma.TxtNombreEmbarcacionMaritimo;
    TxtNumCertITCMaritimo = forma.TxtNumCertITCMaritimo;
    TxtLineaNavieraMaritimo = forma.TxtLineaNavieraMaritimo;
    TxtNombreAgenteNaviero = forma.TxtNombreAgenteNaviero;
    TxtNumViajeMaritimo = forma.TxtNumViajeMaritimo;
    TxtNumConocEmbarque = forma.TxtNumConocEmbarque;
    TxtAnioEmbarcacionMaritimo = forma.TxtAnioEmbarcacionMaritimo;
    TxtUnidadesArqueoBrutoMaritimo = forma.TxtUnidadesArqueoBrutoMaritimo;
    TxtEsloraMaritimo = forma.TxtEsloraMaritimo;
    TxtMangaMaritimo = forma.TxtMangaMaritimo;
    TxtCaladoMaritimo = forma.TxtCaladoMaritimo;
    TDBNPuntal = forma.TDBNPuntal;
    GridContenedoresMaritimo = forma.GridContenedoresMaritimo;
    CmbPermisoSCTAereo = forma.CmbPermisoSCTAereo;
    CmbCodigoTransportistaAereo = forma.CmbCodigoTransportistaAereo;
    CmbResidenciaFiscalEmbarcador = forma.CmbResidenciaFiscalEmbarcador;
    CmbResidenciaFiscalTrasportista = forma.CmbResidenciaFiscalTrasportista;
    TxtNumeroPermisoSCTAereo = forma.TxtNumeroPermisoSCTAereo;
    TxtMatriculaAereonaveAereo = forma.TxtMatriculaAereonaveAereo;
    TxtNombreAseguradoraAereo = forma.TxtNombreAseguradoraAereo;
    TxtNumPolizaSeguroAereo = forma.TxtNumPolizaSeguroAereo;
    TxtNumeroGuiaAereo = forma.TxtNumeroGuiaAereo;
    TxtLugarContratoAereo = forma.TxtLugarContratoAereo;
    TxtRFCEmbarcador = forma.TxtRFCEmbarcador;
    TxtNumRegIdtTribEmbarcador = forma.TxtNumRegIdtTribEmbarcador;
    TxtNombreEmbarcador = forma.TxtNombreEmbarcador;
    TxtRFCTrasportistaAereo = forma.TxtRFCTrasportistaAereo;
    TxtNumRegIdTribTrasportistaAereo = forma.TxtNumRegIdTribTrasportistaAereo;
    TxtNombreTrasportistaAereo = forma.TxtNombreTrasportistaAereo;
    CmbTipoDeServicio = forma.CmbTipoDeServicio;
    CmbTipoDeTrafico = forma.CmbTipoDeTrafico;
    TxtNombreAseguradoraFerroviario = forma.TxtNombreAseguradoraFerroviario;
    TxtNumPolizaSeguroFerroviario = forma.TxtNumPolizaSeguroFerroviario;
    TxtConcesionarioFerroviario = forma.TxtConcesionarioFerroviario;
    GridCarroFerroviario = forma.GridCarroFerroviario;
    GridDerechosDePasoFerroviario = forma.GridDerechosDePasoFerroviario;
    GridUbicaciones = forma.GridUbicaciones;
    GridMercancias = forma.GridMercancias;
    GridTiposFigura = forma.GridTiposFigura;
    TxtPesoBrutoTotalMercancias = forma.TxtPesoBrutoTotalMercancias;
    TxtPesoNetoTotalMercancias = forma.TxtPesoNetoTotalMercancias;
    TxtCargoPorTasacionMercancias = forma.TxtCargoPorTasacionMercancias;
    CmbUnidadPesoMercancias = forma.CmbUnidadPesoMercancias;
    CmdAbrirUnidadPeso = forma.CmdAbrirUnidadPeso;
    TxtNumTotalMercancias = forma.TxtNumTotalMercancias;
    txtLogInvRecDev = forma.txtLogInvRecDev;
    cmdGuardar = forma.cmdGuardar;
    cmdCancelar = forma.cmdCancelar;
    cmbVersion->addItems(VersionesCartaPorte());
    // The form laid its first page out while this list was still empty: the
    // list measures itself again, to the width of its versions.
    QEvent medir(QEvent::StyleChange);
    QCoreApplication::sendEvent(cmbVersion, &medir);
    // The model years' names carry an "ñ" the checks name them by, which
    // the form's identifiers cannot hold.
    TxtAnioModeloFederal->setObjectName(QStringLiteral("TxtAñoModeloFederal"));
    TxtAnioEmbarcacionMaritimo->setObjectName(QStringLiteral("TxtAñoEmbarcacionMaritimo"));
    // No year shows blank; a form cannot hold a text of spaces alone.
    TxtAnioEmbarcacionMaritimo->setSpecialValueText(QStringLiteral(" "));
    acomodarPaginas(forma);
    conectarListas(forma);
    conectar(forma);
}

// The header page and every transport page scroll on their own when the
// screen is too short for them.
void frmComplementoCartaPorte::acomodarPaginas(const Ui::frmComplementoCartaPorte &forma)
{
    ui::pestanaDesplazable(SSCartaPorte, 0);
    for (int i = 0; i < TabTipoDeTransporte->count(); ++i)
        ui::pestanaDesplazable(TabTipoDeTransporte, i);
    // A page wrapped went to the end of the tab order: every page is seated
    // again in its order, and the buttons below them follow.
    for (int i = 0; i < SSCartaPorte->count(); ++i) {
        QWidget *pagina = SSCartaPorte->widget(i);
        const QString titulo = SSCartaPorte->tabText(i);
        SSCartaPorte->removeTab(i);
        pagina->setParent(nullptr);
        SSCartaPorte->insertTab(i, pagina, titulo);
    }
    setTabOrder(forma.cmdEliminarTiposFigura, cmdGuardar);
    setTabOrder(cmdGuardar, cmdCancelar);
    SSCartaPorte->setCurrentIndex(0);
    TabTipoDeTransporte->setCurrentIndex(0);
    // The transport tabs measure again, their pages now in scrolling areas.
    TabTipoDeTransporte->updateGeometry();
}

// Add, modify and delete of each list; the transport lists' buttons show
// only an icon.
void frmComplementoCartaPorte::conectarListas(const Ui::frmComplementoCartaPorte &forma)
{
    const auto lista = [this](QTableWidget *grid, const std::array<QPushButton *, 3> &botones, bool iconos,
                              const AbridoresCartaPorte::Abridor AbridoresCartaPorte::*abridor, const QString &tabla,
                              const QString &columna, const QString &fin) {
        static const QStyle::StandardPixmap iconosBoton[] = {QStyle::SP_FileDialogNewFolder, QStyle::SP_FileDialogDetailedView,
                                                             QStyle::SP_TrashIcon};
        for (int i = 0; i < 3; ++i) {
            if (iconos)
                botones[i]->setIcon(style()->standardIcon(iconosBoton[i]));
            connect(botones[i], &QPushButton::clicked, this, [=, this] {
                if (i == 2)
                    eliminaLinea(grid, tabla, columna, fin);
                else
                    abreLista(abridoresCartaPorte().*abridor, grid, i == 1);
            });
        }
    };
    lista(GridCarroFerroviario, {forma.CmdAgregarCarroFerroviario, forma.CmdModificarCarroFerroviario, forma.CmdEliminarCarroFerroviario},
          true, &AbridoresCartaPorte::carro, QStringLiteral("TEMP_CP2_M_TRANSPORTEFERROVIARIOCARRO"),
          QStringLiteral("PARTIDATRANSPFERROVCARRO"), QStringLiteral(" de Carro de Transporte Ferroviario?"));
    lista(GridDerechosDePasoFerroviario,
          {forma.CmdAgregarDerechosDePasoFerroviario, forma.CmdModificarDerechosDePasoFerroviario,
           forma.CmdEliminarDerechosDePasoFerroviario},
          true, &AbridoresCartaPorte::derechoPaso, QStringLiteral("TEMP_CP2_M_TRANSPORTEFERROVIARIODERECHOSDEPASO"),
          QStringLiteral("PARTIDATRANSPFERROVDER"), QStringLiteral(" de Derechos de paso de Transporte Ferroviario?"));
    lista(GridContenedoresMaritimo,
          {forma.CmdAgregarContenedoresMaritimo, forma.CmdModificarContenedorMaritimo, forma.CmdEliminarContenedorMaritimo}, true,
          &AbridoresCartaPorte::contenedorMaritimo, QStringLiteral("TEMP_CP2_M_TRANSPORTEMARITIMOCONTENEDOR"),
          QStringLiteral("PARTIDATRANSMARITCONT"), QStringLiteral(" de contenedor marítimo?"));
    lista(GridMercancias, {forma.CmdAgregarMercancia, forma.CmdModificarMercancia, forma.CmdEliminarMercancia}, false,
          &AbridoresCartaPorte::mercancia, QStringLiteral("TEMP_CP2_M_MERCANCIA"), QStringLiteral("PARTIDAMERCANCIA"),
          QStringLiteral(" de Mercancías?"));
    lista(GridTiposFigura, {forma.cmdAgregarTiposFigura, forma.cmdModificarTiposFigura, forma.cmdEliminarTiposFigura}, false,
          &AbridoresCartaPorte::figura, QStringLiteral("TEMP_CP2_FT_TIPOSFIGURA"), QStringLiteral("PARTIDATIPOSFIG"),
          QStringLiteral(" de Tipos Figura?"));
    connect(forma.CmdAgregarUbicacion, &QPushButton::clicked, this, [this] { CmdAgregarUbicacion_Click(); });
    connect(forma.CmdModificarUbicacion, &QPushButton::clicked, this,
            [this] { abreLista(abridoresCartaPorte().ubicacion, GridUbicaciones, true); });
    connect(forma.CmdEliminarUbicacion, &QPushButton::clicked, this, [this] {
        eliminaLinea(GridUbicaciones, QStringLiteral("TEMP_CP2_UBICACIONES"), QStringLiteral("PARTIDAUBICACIONES"),
                     QStringLiteral(" de Ubicaciones?"));
    });
    comboCatalogo(CmbNacionalidadEmbarcacionMaritimo, forma.CmdBuscarNacionalidadEmbarcacion, kCatPais);
    comboCatalogo(CmbNumAutorizacionNavieroMaritimo, forma.CmdBuscarNumAutorizacionNaviero, kCatNumAutorizacionNaviero);
    comboCatalogo(CmbCodigoTransportistaAereo, forma.CmbBuscarCodigoTransporteAereo, kCatCodigoTransporteAereo);
    comboCatalogo(CmbResidenciaFiscalEmbarcador, forma.CmdBuscarResidenciaFiscalEmbarcador, kCatPais);
    comboCatalogo(CmbResidenciaFiscalTrasportista, forma.CmdBuscarResidenciaFiscalTrasportista, kCatPais);
}

void frmComplementoCartaPorte::conectar(const Ui::frmComplementoCartaPorte &forma)
{
    connect(TxtSeriePlantilla, &QLineEdit::textEdited, this, [this](const QString &t) { TxtSeriePlantilla->setText(t.toUpper()); });
    connect(forma.CmdCargarPlantilla, &QPushButton::clicked, this, [this] { CmdCargarPlantilla_Click(); });
    // User choices only: values set from code do not come back here.
    connect(cmbVersion, &QComboBox::activated, this, [this] { cmbVersion_Click(); });
    connect(cmdGeneradorIdCCP, &QPushButton::clicked, this, [this] {
        m_captura->nuevoIdCCP();
        txtIdCCP->setText(m_captura->encabezado.idCCP);
    });
    connect(CmbTrasporteInternacional, &QComboBox::activated, this, [this] { CmbTrasporteInternacional_Click(); });
    // The regimes follow the direction of the goods: every regime, disabled,
    // while neither answer is given; those of the direction for an
    // international trip; otherwise the list stays as it is.
    connect(CmbEntradaOSalidaMercancia, &QComboBox::activated, this, [this] {
        const QString sentido = CmbEntradaOSalidaMercancia->currentText();
        const QString internacional = CmbTrasporteInternacional->currentText();
        const bool activo = !sentido.isEmpty() && internacional == kSi;
        if (!activo && !(sentido.isEmpty() && internacional.isEmpty()))
            return;
        cmbRegimenAduanero->setEnabled(activo);
        const QStringList opciones = OpcionesRegimenAduanero(m_db, activo ? sentido : QString());
        if (opciones.isEmpty())
            return; // a catalogue without rows leaves the list as it was
        cmbRegimenAduanero->clear();
        cmbRegimenAduanero->addItem(QString());
        cmbRegimenAduanero->addItems(opciones);
    });
    // Every change of the registration, typed or set by a reload, drives the poles.
    connect(txtRegistroISTMO, &QLineEdit::textChanged, this, [this] { reglaIstmo(false); });
    txtRegistroISTMO->installEventFilter(this);
    connect(forma.cmdAgregarRegimenAduanero, &QPushButton::clicked, this, [this] { cmdAgregarRegimenAduanero_Click(); });
    connect(forma.cmdEliminarRegimenAduanero, &QPushButton::clicked, this, [this] {
        eliminaLinea(GridRegimenesAduaneros, kTablaRegimenesTemp, QStringLiteral("PARTIDAREGIMEN"), QStringLiteral(" de Regimenes Aduaneros?"));
    });
    connect(OptAutotrasportefederal, &QRadioButton::clicked, this, [this] { eligeAutotransporte(); });
    connect(OptTrasporteMaritimo, &QRadioButton::clicked, this, [this] { eligeTransporte(2); });
    connect(OptTrasporteAereo, &QRadioButton::clicked, this, [this] { eligeTransporte(3); });
    connect(OptTrasporteFerroviario, &QRadioButton::clicked, this, [this] { eligeTransporte(4); });
    // A corrected model year loses its mark.
    connect(TxtAnioModeloFederal, &QSpinBox::textChanged, this, [this] { MarcaCampoCP(TxtAnioModeloFederal, false); });
    connect(CmdGuardarTipoDeTransporte, &QPushButton::clicked, this, [this] { CmdGuardarTipoDeTransporte_Click(); });
    comboCatalogo(CmbConfiguracionVehicular, forma.CmdBuscarConfigAutotransporte, kCatConfigAutotransporte);
    connect(CmbConfiguracionVehicular, &QComboBox::editTextChanged, this, [this] { reglaRemolque(); });
    comboCatalogo(CmbUnidadPesoMercancias, nullptr, kCatUnidadPeso);
    connect(CmdAbrirUnidadPeso, &QPushButton::clicked, this, [this] {
        MarcaCampoCP(CmbUnidadPesoMercancias, false);
        frmSeleccionCatalogoCP picker(m_db, this);
        picker.CATALOGO = kCatUnidadPeso;
        picker.Target = CmbUnidadPesoMercancias;
        picker.exec();
    });
    // Typed keys are checked when their field is left; a click, or a new
    // choice in a list, takes a field's mark away.
    for (const CampoPatronCP &c : CamposPatronTransporteCP())
        if (QLineEdit *e = findChild<QLineEdit *>(c.campo))
            e->installEventFilter(this);
    for (QComboBox *lista : {CmbPermisoSCTFederal, CmbSubtipoRemolque1, CmbSubtipoRemolque2})
        connect(lista, &QComboBox::activated, this, [lista] { MarcaCampoCP(lista, false); });
    connect(cmdGuardar, &QPushButton::clicked, this, [this] { cmdGuardar_Click(); });
    connect(cmdCancelar, &QPushButton::clicked, this, [this] { cmdCancelar_Click(); });
}

// A key typed or written back by the picker is shown with its description;
// the guard keeps that write from coming back.
void frmComplementoCartaPorte::comboCatalogo(QComboBox *combo, QPushButton *buscar, int catalogo)
{
    connect(combo, &QComboBox::editTextChanged, this, [this, combo, catalogo] {
        if (m_cargando)
            return;
        m_cargando = true;
        SetComboDisplayValue(m_db, combo, catalogo);
        m_cargando = false;
    });
    if (!buscar)
        return;
    connect(buscar, &QPushButton::clicked, this, [this, combo, catalogo] {
        frmSeleccionCatalogoCP picker(m_db, this);
        picker.CATALOGO = catalogo;
        picker.Target = combo;
        picker.exec();
    });
}

void frmComplementoCartaPorte::reglaIstmo(bool clic)
{
    static const QStringList si{kSi, QStringLiteral("Si"), QStringLiteral("si"), QStringLiteral("SI"), QStringLiteral("SÍ")};
    const QString t = txtRegistroISTMO->text();
    if (si.contains(t) || (clic && t == u"sÍ")) {
        txtRegistroISTMO->setText(kSi);
        cmbUbicacionPoloOrigen->setEnabled(true);
        cmbUbicacionPoloDestino->setEnabled(true);
    } else if (t.isEmpty()) {
        for (QComboBox *c : {cmbUbicacionPoloOrigen, cmbUbicacionPoloDestino}) {
            c->setCurrentIndex(c->count() > 0 ? 0 : -1);
            c->setEnabled(false);
        }
    }
}

bool frmComplementoCartaPorte::eventFilter(QObject *o, QEvent *e)
{
    if (o == txtRegistroISTMO) {
        if (e->type() == QEvent::MouseButtonPress)
            reglaIstmo(true);
        return QWidget::eventFilter(o, e);
    }
    if (auto *campo = qobject_cast<QLineEdit *>(o)) {
        if (e->type() == QEvent::FocusOut && static_cast<QFocusEvent *>(e)->reason() != Qt::PopupFocusReason)
            validaAlSalir(campo);
        else if (e->type() == QEvent::MouseButtonPress)
            MarcaCampoCP(campo, false);
    }
    return QWidget::eventFilter(o, e);
}

void frmComplementoCartaPorte::validaAlSalir(QWidget *campo)
{
    const CampoPatronCP *p = CampoPatronTransporte(campo->objectName());
    if (m_cargando || !p || ValidaCampoTexto(campo, p->patron))
        return;
    ui::messages().plain(p->mensaje); // a pattern message carries no icon
}

void frmComplementoCartaPorte::eligeTransporte(int pagina)
{
    for (int i = 1; i <= 4; ++i)
        TabTipoDeTransporte->setTabEnabled(i, i == pagina);
    TabTipoDeTransporte->setCurrentIndex(pagina);
}

bool frmComplementoCartaPorte::eligeAutotransporte()
{
    if (CmbTrasporteInternacional->currentText().isEmpty()) {
        MarcaCampoCP(CmbTrasporteInternacional, true);
        SSCartaPorte->setCurrentIndex(0);
        ui::messages().plain(QStringLiteral("Primero debe definir el Transporte Internacional"));
        OptAutotrasportefederal->setAutoExclusive(false);
        OptAutotrasportefederal->setChecked(false);
        OptAutotrasportefederal->setAutoExclusive(true);
        return false;
    }
    eligeTransporte(1);
    return true;
}

void frmComplementoCartaPorte::reglaRemolque()
{
    MarcaCampoCP(CmbConfiguracionVehicular, false);
    // A configuration not in the catalogue, or a bare key not yet shown with
    // its description, leaves the rule as it was.
    if (const auto regla = ReglaRemolqueConfiguracion(m_db, clave(CmbConfiguracionVehicular)))
        m_captura->remolqueConfiguracion = *regla;
    FrameRemolques->setEnabled(m_captura->permiteRemolques());
}

bool frmComplementoCartaPorte::Form_Load()
{
    m_cargando = true;
    m_cerrado = false;
    QString error;
    const bool ok = m_captura->abrir(FOLIOCP, &error);
    if (!ok) {
        m_cargando = false;
        ui::messages().error(error);
        return false;
    }
    FOLIOCP = m_captura->llave().folio;
    for (int i = 1; i <= 4; ++i)
        TabTipoDeTransporte->setTabEnabled(i, false);
    LlenarCombosCartaPorte();
    const int n = CargarMercanciasDeConceptos(*m_captura, TipoComprobante, Conceptos, &error);
    if (n < 0) {
        // The window does not open; what this opening staged goes.
        m_cargando = false;
        m_captura->descartar();
        ui::messages().error(error);
        return false;
    }
    if (n > 0)
        CantConceptos = n;
    // What is staged could not be read back: the window does not open over
    // a part of it.
    if (!RefrescarCartaPorte(&error)) {
        m_cargando = false;
        ui::messages().error(error);
        return false;
    }
    m_cargando = false;
    m_sinCatalogos = false;
    if (!hayCatalogos()) {
        if (ui::messages().question(QStringLiteral("Para continuar con el Complemento de Carta Porte es necesario Importar la "
                                                   "Plantilla del SAT de Carta Porte, ¿Desea descargarla?"),
                                    QStringLiteral("Question")))
            DescargarPlantillaCartaPorte(this, servidorPlantillas, abrirDireccion, elegirDestino);
        else
            ui::messages().plain(QStringLiteral("Para poder hacer uso del complemento de Carta Porte es necesario contar con la "
                                                "Importación de los Catálogos del SAT Carta Porte"));
        m_sinCatalogos = true;
        habilitaCaptura(false);
    }
    cmbVersion_Click(); // the version shown is the invoice's from now on
    return true;
}

bool frmComplementoCartaPorte::hayCatalogos()
{
    return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM CAT_TRANSPORTE_CP")).toInt() > 0;
}

void frmComplementoCartaPorte::habilitaCaptura(bool si)
{
    SSCartaPorte->setEnabled(si);
    cmdGuardar->setEnabled(si);
    cmdCancelar->setEnabled(si);
}

bool frmComplementoCartaPorte::RevisarCatalogos()
{
    if (!m_sinCatalogos)
        return true;
    if (!hayCatalogos())
        return false;
    m_cargando = true;
    LlenarCombosCartaPorte();
    QString error;
    const bool ok = RefrescarCartaPorte(&error);
    m_cargando = false;
    if (!ok) {
        ui::messages().error(error);
        return false;
    }
    m_sinCatalogos = false;
    habilitaCaptura(true);
    return true;
}

// Lists in the catalogue's own order, except where a key order is asked for.
void frmComplementoCartaPorte::LlenarCombosCartaPorte()
{
    const auto llena = [this](const QList<QComboBox *> &combos, const QString &sql) {
        db::Query q = m_db.query(sql);
        QStringList items;
        while (q.ok() && q.next())
            items << q.value(0).toString() + u' ' + q.value(1).toString();
        if (items.isEmpty())
            return; // a catalogue never imported leaves the list as it was
        for (QComboBox *c : combos) {
            const QSignalBlocker b(c);
            c->clear();
            c->addItem(QString());
            c->addItems(items);
        }
    };
    llena({CmbViaEntradaOSalida}, QStringLiteral("SELECT C_TRANSPORTE, DESCRIPCION FROM CAT_TRANSPORTE_CP WHERE C_TRANSPORTE = '01'"));
    llena({cmbPaisOrigenDestino}, QStringLiteral("SELECT C_PAIS, DESCRIPCION FROM CAT_PAIS ORDER BY C_PAIS"));
    llena({CmbUnidadPesoMercancias}, QStringLiteral("SELECT C_UNIDAD, NOMBRE FROM CAT_CLAVEUNIDADPESO_CP"));
    llena({CmbPermisoSCTFederal}, QStringLiteral("SELECT CLAVE, DESCRIPCION FROM CAT_TIPOPERMISO_CP WHERE C_TRANSPORTE = '01'"));
    llena({CmbSubtipoRemolque1, CmbSubtipoRemolque2},
          QStringLiteral("SELECT C_TIPOREMOLQUE, DESCRIPCION FROM CAT_TIPOREMOLQUE_CP"));
    llena({CmbPermisoSCTMaritimo},
          QStringLiteral("SELECT CLAVE, DESCRIPCION FROM CAT_TIPOPERMISO_CP WHERE C_TRANSPORTE = '02'"));
    llena({CmbPermisoSCTAereo}, QStringLiteral("SELECT CLAVE, DESCRIPCION FROM CAT_TIPOPERMISO_CP WHERE C_TRANSPORTE = '03'"));
    llena({CmbTipoEmbarcacionMaritimo},
          QStringLiteral("SELECT C_CONFIGMARITIMA, DESCRIPCION FROM CAT_CONFMARITIMA_CP"));
    llena({CmbTipoCargaMaritimo}, QStringLiteral("SELECT C_TIPOCARGA, DESCRIPCION FROM CAT_TIPOCARGA_CP"));
    llena({CmbNacionalidadEmbarcacionMaritimo}, QStringLiteral("SELECT C_PAIS, DESCRIPCION FROM CAT_PAIS"));
    llena({CmbTipoDeServicio}, QStringLiteral("SELECT CLAVE, DESCRIPCION FROM CAT_TIPOSERVICIOS_CP"));
    llena({CmbTipoDeTrafico}, QStringLiteral("SELECT CLAVE, DESCRIPCION FROM CAT_TIPODETRAFICO_CP ORDER BY CLAVE"));
    llena({cmbUbicacionPoloOrigen, cmbUbicacionPoloDestino},
          QStringLiteral("SELECT CLAVE, DESCRIPCION FROM CAT_REGISTROISTMO_CP ORDER BY CLAVE"));
    // The regimes follow the direction of the goods once one is shown.
    if (!CmbEntradaOSalidaMercancia->currentText().isEmpty())
        return;
    const QStringList regimenes = OpcionesRegimenAduanero(m_db, {});
    if (regimenes.isEmpty())
        return;
    const QSignalBlocker b(cmbRegimenAduanero);
    cmbRegimenAduanero->clear();
    cmbRegimenAduanero->addItem(QString());
    cmbRegimenAduanero->addItems(regimenes);
}

bool frmComplementoCartaPorte::RefrescarCartaPorte(QString *error)
{
    CargarEncabezadoCartaPorte();
    QString e;
    if (!CargarTransporte(&e)) {
        if (error)
            *error = e;
        return false;
    }
    RefrescarListas();
    return true;
}

void frmComplementoCartaPorte::RefrescarListas()
{
    LLenarGridUbicaciones();
    LLenarGridCarroFerroviario();
    LLenarGridDerechosDePasoFerroviario();
    LLenarGridContenedoresMaritimo();
    LLenarGridMercancias();
    LlenarGridTiposFigura();
    LLenarGridRegimenesAduaneros();
}

void frmComplementoCartaPorte::CargarEncabezadoCartaPorte()
{
    const EncabezadoCartaPorte &e = m_captura->encabezado;
    cmbVersion->setCurrentIndex(int(VersionesCartaPorte().indexOf(e.version)));
    txtIdCCP->setText(e.idCCP);
    const bool es3 = e.version != u"2.0";
    cmdGeneradorIdCCP->setEnabled(es3);
    txtRegistroISTMO->setEnabled(es3);
    txtPermisoTempNavegacion->setEnabled(es3);
    TDBNPuntal->setEnabled(es3);
    // An answer the list does not hold leaves the selection.
    for (const auto &[c, t] : {std::pair{CmbTrasporteInternacional, e.transpInternac},
                               std::pair{CmbEntradaOSalidaMercancia, e.entradaSalidaMerc}})
        if (const int i = c->findText(t); i >= 0)
            c->setCurrentIndex(i);
    // Setting the direction runs its own rule, as the user's choice does.
    if (CmbEntradaOSalidaMercancia->findText(e.entradaSalidaMerc) >= 0)
        emit CmbEntradaOSalidaMercancia->activated(CmbEntradaOSalidaMercancia->currentIndex());
    seleccionaClave(cmbPaisOrigenDestino, e.paisOrigenDestino);
    seleccionaClave(CmbViaEntradaOSalida, e.viaEntradaSalida);
    TxtTotalDistanciaRecorrida->setValue(e.totalDistRec);
    if (es3)
        seleccionaClave(cmbRegimenAduanero, e.regimenAduanero);
    txtRegistroISTMO->setText(e.registroIstmo);
    seleccionaClave(cmbUbicacionPoloOrigen, e.poloOrigen);
    seleccionaClave(cmbUbicacionPoloDestino, e.poloDestino);
    const TotalesMercanciasCP &t = m_captura->totales;
    TxtPesoBrutoTotalMercancias->setValue(t.pesoBrutoTotal);
    seleccionaClave(CmbUnidadPesoMercancias, t.unidadPeso);
    TxtPesoNetoTotalMercancias->setValue(t.pesoNetoTotal);
    TxtNumTotalMercancias->setValue(t.numTotalMercancias);
    TxtCargoPorTasacionMercancias->setValue(t.cargoPorTasacion);
    txtLogInvRecDev->setText(t.logisticaInversa);
    entregaVersion();
}

bool frmComplementoCartaPorte::CargarTransporte(QString *error)
{
    // Each staged means chooses its option as the user would (the last one
    // found stands); with none staged the header's kind stands. A statement
    // that fails ends the reload there.
    const AutotransporteCP a = CargarAutotransporte(*m_captura, error);
    if (!error->isEmpty())
        return false;
    if (a.conEncabezado) {
        OptAutotrasportefederal->setChecked(true);
        eligeAutotransporte();
        m_captura->tipoCartaPorte = kTransporteFederal;
        seleccionaClave(CmbPermisoSCTFederal, a.permSCT);
        TxtNumeroPermisoSCTFederal->setText(a.numPermisoSCT);
    }
    // The vehicle, insurance and trailers come back whatever means is staged.
    if (a.conVehiculo) {
        CmbConfiguracionVehicular->setEditText(a.configVehicular);
        SetComboDisplayValue(m_db, CmbConfiguracionVehicular, kCatConfigAutotransporte);
        // The rule the configuration sets is read again here so that a
        // catalogue that cannot be read ends the reload instead of passing
        // for a configuration without trailers.
        ReglaRemolqueConfiguracion(m_db, claveEditable(CmbConfiguracionVehicular), error);
        if (!error->isEmpty())
            return false;
        TxtPlacaVehiculoMotor->setText(a.placaVM);
        TxtAnioModeloFederal->setValue(a.anioModelo);
        if (a.anioModeloNulo)
            TxtAnioModeloFederal->clear();
        const bool conPeso = cmbVersion->currentText() == u"3.0" || cmbVersion->currentText() == u"3.1";
        TDBNPesoBrutoVehicular->setEnabled(conPeso);
        TDBNPesoBrutoVehicular->setValue(conPeso ? a.pesoBrutoVehicular : 0);
        if (conPeso && a.pesoBrutoNulo)
            TDBNPesoBrutoVehicular->clear();
    }
    if (a.conSeguros) {
        TxtNombreAseguradoraFederal->setText(a.aseguraRespCivil);
        TxtNumPolizaSeguroFederal->setText(a.polizaRespCivil);
        txtAseguraMedAmbiente->setText(a.aseguraMedAmbiente);
        txtPolizaMedAmbiente->setText(a.polizaMedAmbiente);
        txtAseguraCarga->setText(a.aseguraCarga);
        txtPolizaCarga->setText(a.polizaCarga);
        tdbPrimaSeguro->setValue(a.primaSeguro);
    }
    ChkConsiderarRemolque1->setChecked(a.remolque1);
    ChkConsiderarRemolque2->setChecked(a.remolque2);
    seleccionaClave(CmbSubtipoRemolque1, a.subtipoRemolque1);
    seleccionaClave(CmbSubtipoRemolque2, a.subtipoRemolque2);
    TxtPlacaRemolque1->setText(a.placaRemolque1);
    TxtPlacaRemolque2->setText(a.placaRemolque2);
    // Catalogue combos get the key back with its description.
    const auto catalogo = [this](QComboBox *c, const QString &k, int numero) {
        seleccionaClave(c, k);
        SetComboDisplayValue(m_db, c, numero);
    };
    const auto m = CargarMaritimo(*m_captura, error);
    if (!error->isEmpty())
        return false;
    if (m) {
        OptTrasporteMaritimo->setChecked(true);
        eligeTransporte(2);
        m_captura->tipoCartaPorte = kTransporteMaritimo;
        seleccionaClave(CmbPermisoSCTMaritimo, m->permSCT);
        seleccionaClave(CmbTipoEmbarcacionMaritimo, m->tipoEmbarcacion);
        catalogo(CmbNacionalidadEmbarcacionMaritimo, m->nacionalidadEmbarc, kCatPais);
        seleccionaClave(CmbTipoCargaMaritimo, m->tipoCarga);
        CmbNumAutorizacionNavieroMaritimo->setEditText(m->numAutorizacionNaviero);
        TxtNumeroPermisoSCTMaritimo->setText(m->numPermisoSCT);
        TxtNombreAseguradoraMaritimo->setText(m->nombreAseg);
        TxtNumPolizaSeguroMaritimo->setText(m->numPolizaSeguro);
        TxtMatriculaMaritimo->setText(m->matricula);
        TxtNumeroOMIMaritimo->setText(m->numeroOMI);
        TxtAnioEmbarcacionMaritimo->setValue(m->anioEmbarcacion);
        TxtNombreEmbarcacionMaritimo->setText(m->nombreEmbarcacion);
        TxtUnidadesArqueoBrutoMaritimo->setValue(m->unidadesDeArqBruto);
        TxtNumCertITCMaritimo->setText(m->numCertITC);
        TxtEsloraMaritimo->setValue(m->eslora);
        TxtMangaMaritimo->setValue(m->manga);
        TxtCaladoMaritimo->setValue(m->calado);
        TDBNPuntal->setValue(m->puntal);
        txtPermisoTempNavegacion->setText(m->permisoTempNavegacion);
        TxtLineaNavieraMaritimo->setText(m->lineaNaviera);
        TxtNombreAgenteNaviero->setText(m->nombreAgenteNaviero);
        TxtNumViajeMaritimo->setText(m->numViaje);
        TxtNumConocEmbarque->setText(m->numConocEmbarc);
    }
    const auto aereo = CargarAereo(*m_captura, error);
    if (!error->isEmpty())
        return false;
    if (const auto &a = aereo) {
        OptTrasporteAereo->setChecked(true);
        eligeTransporte(3);
        m_captura->tipoCartaPorte = kTransporteAereo;
        seleccionaClave(CmbPermisoSCTAereo, a->permSCT);
        catalogo(CmbCodigoTransportistaAereo, a->codigoTransportista, kCatCodigoTransporteAereo);
        catalogo(CmbResidenciaFiscalEmbarcador, a->residenciaFiscalEmbarc, kCatPais);
        TxtNumeroPermisoSCTAereo->setText(a->numPermisoSCT);
        TxtMatriculaAereonaveAereo->setText(a->matriculaAeronave);
        TxtNombreAseguradoraAereo->setText(a->nombreAseg);
        TxtNumPolizaSeguroAereo->setText(a->numPolizaSeguro);
        TxtNumeroGuiaAereo->setText(a->numeroGuia);
        TxtLugarContratoAereo->setText(a->lugarContrato);
        TxtRFCEmbarcador->setText(a->rfcEmbarcador);
        TxtNumRegIdtTribEmbarcador->setText(a->numRegIdTribEmbarc);
        TxtNombreEmbarcador->setText(a->nombreEmbarcador);
    }
    FrameRemolques->setEnabled(m_captura->permiteRemolques());
    const auto r = CargarFerroviario(*m_captura, error);
    if (!error->isEmpty())
        return false;
    if (r) {
        OptTrasporteFerroviario->setChecked(true);
        eligeTransporte(4);
        m_captura->tipoCartaPorte = kTransporteFerroviario;
        seleccionaClave(CmbTipoDeServicio, r->tipoDeServicio);
        seleccionaClave(CmbTipoDeTrafico, r->tipoDeTrafico);
        TxtNombreAseguradoraFerroviario->setText(r->nombreAseg);
        TxtNumPolizaSeguroFerroviario->setText(r->numPolizaSeguro);
        TxtConcesionarioFerroviario->setText(r->concesionario);
    }
    return true;
}

namespace {

// Fills a list grid from a query over the capture's staged rows (its three
// parameters: serie, folio and user); `textos` gives a row's column texts.
// A list without rows shows one blank row; a query that fails says so.
void llenaGrid(db::Db &db, QTableWidget *g, const QString &lista, const QString &sql, const LlaveStaging &k,
               const std::function<QStringList(const db::Query &)> &textos)
{
    g->setRowCount(0);
    db::Query q = db.query(sql, {k.serie, k.folio, k.usuario});
    if (!q.ok()) {
        g->setRowCount(1);
        ui::messages().error(QStringLiteral("No se pudo leer la lista de %1: %2").arg(lista, db.lastError()));
        return;
    }
    while (q.next()) {
        const int fila = g->rowCount();
        g->insertRow(fila);
        const QStringList t = textos(q);
        for (int c = 0; c < g->columnCount() && c < t.size(); ++c)
            g->setItem(fila, c, new QTableWidgetItem(t[c]));
    }
    if (g->rowCount() == 0)
        g->setRowCount(1);
}

// A column's value as the database gives it; NULL is empty.
QString texto(const db::Query &q, const char *columna)
{
    const QVariant v = q.value(QLatin1String(columna));
    if (v.isNull())
        return {};
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(Qt::ISODate) : v.toString();
}

// "Calle: ..., Estado.: ..." from the domicile's columns; empty when any of
// them is NULL.
QString textoDomicilio(const db::Query &q, const QString &antesDelEstado)
{
    for (const char *c : {"CALLE", "NUMEROEXTERIOR", "COLONIA", "MUNICIPIO", "ESTADO"})
        if (q.isNull(QLatin1String(c)))
            return {};
    return QStringLiteral("Calle: ") + q.text(QStringLiteral("CALLE")) + QStringLiteral(", No. Ext.: ") +
           q.text(QStringLiteral("NUMEROEXTERIOR")) + QStringLiteral(", Col.: ") + q.text(QStringLiteral("COLONIA")) +
           QStringLiteral(", Municipio: ") + q.text(QStringLiteral("MUNICIPIO")) + antesDelEstado + q.text(QStringLiteral("ESTADO"));
}

// A key with its catalogue text; empty when either is missing.
QString claveYTexto(const db::Query &q, const char *clave, const char *descripcion)
{
    if (q.isNull(QLatin1String(clave)) || q.isNull(QLatin1String(descripcion)))
        return {};
    return q.text(QLatin1String(clave)) + u' ' + q.text(QLatin1String(descripcion));
}

} // namespace

void frmComplementoCartaPorte::LLenarGridUbicaciones()
{
    llenaGrid(m_db, GridUbicaciones, QStringLiteral("Ubicaciones"),
              QStringLiteral("SELECT CP.PARTIDAUBICACIONES, CP.TIPOUBICACION, CP.IDUBICACION, CP.DISTANCIARECORRIDA, "
                             "CP.TIPOESTACION, C.DESCRIPCION, UD.CALLE, UD.NUMEROEXTERIOR, UD.COLONIA, UD.MUNICIPIO, UD.ESTADO "
                             "FROM TEMP_CP2_UBICACIONES CP "
                             "LEFT JOIN CAT_TIPOESTACION_CP C ON C.C_ESTACION = CP.TIPOESTACION "
                             "LEFT JOIN TEMP_CP2_U_UBICACIONESDOMICILIO UD ON UD.SERIE = CP.SERIE AND UD.FOLIO = CP.FOLIO "
                             "AND UD.QUIEN = CP.QUIEN AND UD.PARTIDAUBIC = CP.PARTIDAUBICACIONES "
                             "WHERE CP.SERIE = ? AND CP.FOLIO = ? AND CP.QUIEN = ? ORDER BY CP.PARTIDAUBICACIONES"),
              m_captura->llave(), [](const db::Query &q) {
                  return QStringList{texto(q, "PARTIDAUBICACIONES"), texto(q, "TIPOUBICACION"), texto(q, "IDUBICACION"),
                                     texto(q, "DISTANCIARECORRIDA"), claveYTexto(q, "TIPOESTACION", "DESCRIPCION"),
                                     textoDomicilio(q, QStringLiteral(", Estado.:  "))};
              });
    // The total distance is the destinations' (road and rail only).
    QString error;
    const auto d = m_captura->derivados(ObtenerTipoCartaPorte(), &error);
    if (!d) {
        ui::messages().error(error);
        return;
    }
    TxtTotalDistanciaRecorrida->setValue(d->distancia);
}

void frmComplementoCartaPorte::LLenarGridMercancias()
{
    llenaGrid(m_db, GridMercancias, QStringLiteral("Mercancías"),
              QStringLiteral("SELECT PARTIDAMERCANCIA, CANTIDAD, UNIDAD, DESCRIPCION, CLAVEUNIDAD, CLAVESTCC, PESOENKG, "
                             "VALORMERCANCIA FROM TEMP_CP2_M_MERCANCIA WHERE SERIE = ? AND FOLIO = ? AND QUIEN = ? "
                             "ORDER BY PARTIDAMERCANCIA"),
              m_captura->llave(), [](const db::Query &q) {
                  QStringList t;
                  for (const char *c : {"PARTIDAMERCANCIA", "CANTIDAD", "UNIDAD", "DESCRIPCION", "CLAVEUNIDAD", "CLAVESTCC",
                                        "PESOENKG", "VALORMERCANCIA"})
                      t << texto(q, c);
                  return t;
              });
    UpdateHeadersMercancias();
}

QString frmComplementoCartaPorte::ObtenerTipoCartaPorte() const
{
    if (!m_captura->tipoCartaPorte.isEmpty())
        return m_captura->tipoCartaPorte;
    const std::pair<QRadioButton *, const QString *> opciones[] = {{OptAutotrasportefederal, &kTransporteFederal},
                                                                  {OptTrasporteMaritimo, &kTransporteMaritimo},
                                                                  {OptTrasporteAereo, &kTransporteAereo},
                                                                  {OptTrasporteFerroviario, &kTransporteFerroviario}};
    for (const auto &[opcion, tipo] : opciones)
        if (opcion->isChecked())
            return *tipo;
    return {};
}

void frmComplementoCartaPorte::UpdateHeadersMercancias()
{
    QString error;
    const auto d = m_captura->derivados(m_captura->tipoCartaPorte, &error);
    if (!d) {
        ui::messages().error(error);
        return;
    }
    TxtNumTotalMercancias->setValue(d->numMercancias);
    TxtPesoBrutoTotalMercancias->setValue(d->pesoBruto);
    TxtPesoNetoTotalMercancias->setValue(d->pesoNeto);
    db::Query t = TraeTempMercancias(m_captura->llave()).abrir(m_db);
    if (!t.ok() || !t.next())
        return;
    if (CmbUnidadPesoMercancias->currentText().isEmpty())
        CmbUnidadPesoMercancias->setEditText(t.text(QStringLiteral("UNIDADPESO")));
    if (m_captura->tipoCartaPorte == kTransporteFederal) {
        txtLogInvRecDev->setEnabled(true);
        txtLogInvRecDev->setText(t.text(QStringLiteral("LOGISTICAINVERSARECOLECCIONDEVOLUCION")));
    }
}

void frmComplementoCartaPorte::LlenarGridTiposFigura()
{
    // One row per part of the figure, each with its domicile.
    llenaGrid(m_db, GridTiposFigura, QStringLiteral("Tipos Figura"),
              QStringLiteral("SELECT CP.PARTIDATIPOSFIG, CP.TIPOFIGURA, P.PARTETRANSPORTE, UD.CALLE, UD.NUMEROEXTERIOR, "
                             "UD.COLONIA, UD.MUNICIPIO, UD.ESTADO FROM TEMP_CP2_FT_TIPOSFIGURA CP "
                             "LEFT JOIN TEMP_CP2_FT_TF_PARTESTRANSPORTE P ON P.SERIE = CP.SERIE AND P.FOLIO = CP.FOLIO "
                             "AND P.QUIEN = CP.QUIEN AND P.PARTIDATIPOSFIG = CP.PARTIDATIPOSFIG "
                             "LEFT JOIN TEMP_CP2_FT_TF_PARTESTRANSPORTEDOMICILIO UD ON UD.SERIE = CP.SERIE AND UD.FOLIO = CP.FOLIO "
                             "AND UD.QUIEN = CP.QUIEN AND UD.PARTIDATIPOSFIG = CP.PARTIDATIPOSFIG "
                             "AND UD.PARTIDATFPARTESTRANSPORTE = P.PARTIDATFPARTESTRANSPORTE "
                             "WHERE CP.SERIE = ? AND CP.FOLIO = ? AND CP.QUIEN = ? "
                             "ORDER BY CP.PARTIDATIPOSFIG, P.PARTIDATFPARTESTRANSPORTE"),
              m_captura->llave(), [](const db::Query &q) {
                  return QStringList{texto(q, "PARTIDATIPOSFIG"), texto(q, "TIPOFIGURA"), texto(q, "PARTETRANSPORTE"),
                                     textoDomicilio(q, QStringLiteral(", Estado.: "))};
              });
}

// Cars, rights of way and containers show their type with its catalogue
// text; a type the catalogue does not know is not listed.
void frmComplementoCartaPorte::LLenarGridCarroFerroviario()
{
    llenaGrid(m_db, GridCarroFerroviario, QStringLiteral("Carros"),
              QStringLiteral("SELECT CP.PARTIDATRANSPFERROVCARRO, CP.TIPOCARRO, C.TIPO_CARRO, CP.MATRICULACARRO, CP.GUIACARRO, "
                             "CP.TONELADASNETASCARRO FROM TEMP_CP2_M_TRANSPORTEFERROVIARIOCARRO CP "
                             "INNER JOIN CAT_TIPOCARRO_CP C ON C.CLAVE = CP.TIPOCARRO "
                             "WHERE CP.SERIE = ? AND CP.FOLIO = ? AND CP.QUIEN = ? ORDER BY CP.PARTIDATRANSPFERROVCARRO"),
              m_captura->llave(), [](const db::Query &q) {
                  return QStringList{texto(q, "PARTIDATRANSPFERROVCARRO"), claveYTexto(q, "TIPOCARRO", "TIPO_CARRO"),
                                     texto(q, "MATRICULACARRO"), texto(q, "TONELADASNETASCARRO")};
              });
}

void frmComplementoCartaPorte::LLenarGridDerechosDePasoFerroviario()
{
    llenaGrid(m_db, GridDerechosDePasoFerroviario, QStringLiteral("Derechos De Paso"),
              QStringLiteral("SELECT CP.PARTIDATRANSPFERROVDER, CP.TIPODEDERECHOSDEPASO, C.DERECHO_PASO, CP.KILOMETRAJEPAGADO "
                             "FROM TEMP_CP2_M_TRANSPORTEFERROVIARIODERECHOSDEPASO CP "
                             "INNER JOIN CAT_DERECHOSDEPASO_CP C ON C.C_DERECHOSDEPASO = CP.TIPODEDERECHOSDEPASO "
                             "WHERE CP.SERIE = ? AND CP.FOLIO = ? AND CP.QUIEN = ? ORDER BY CP.PARTIDATRANSPFERROVDER"),
              m_captura->llave(), [](const db::Query &q) {
                  return QStringList{texto(q, "PARTIDATRANSPFERROVDER"), claveYTexto(q, "TIPODEDERECHOSDEPASO", "DERECHO_PASO"),
                                     texto(q, "KILOMETRAJEPAGADO")};
              });
}

void frmComplementoCartaPorte::LLenarGridContenedoresMaritimo()
{
    llenaGrid(m_db, GridContenedoresMaritimo, QStringLiteral("Contenedores"),
              QStringLiteral("SELECT T.PARTIDATRANSMARITCONT, T.MATRICULACONTENEDOR, T.TIPOCONTENEDOR, C.DESCRIPCION, T.NUMPRECINTO "
                             "FROM TEMP_CP2_M_TRANSPORTEMARITIMOCONTENEDOR T "
                             "INNER JOIN CAT_CONTENEDORMARITIMO_CP C ON T.TIPOCONTENEDOR = C.C_CONTENEDORMARITIMO "
                             "WHERE T.SERIE = ? AND T.FOLIO = ? AND T.QUIEN = ? ORDER BY T.PARTIDATRANSMARITCONT"),
              m_captura->llave(), [](const db::Query &q) {
                  return QStringList{texto(q, "PARTIDATRANSMARITCONT"), texto(q, "MATRICULACONTENEDOR"),
                                     claveYTexto(q, "TIPOCONTENEDOR", "DESCRIPCION"), texto(q, "NUMPRECINTO")};
              });
}

void frmComplementoCartaPorte::LLenarGridRegimenesAduaneros()
{
    GridRegimenesAduaneros->setRowCount(0);
    for (const RegimenAduaneroCP &r : RegimenesAduaneros(*m_captura)) {
        const int fila = GridRegimenesAduaneros->rowCount();
        GridRegimenesAduaneros->insertRow(fila);
        GridRegimenesAduaneros->setItem(fila, 0, new QTableWidgetItem(QString::number(r.partida)));
        // A key the catalogue lacks shows alone.
        GridRegimenesAduaneros->setItem(fila, 1, new QTableWidgetItem(r.descripcion.isEmpty() ? r.clave
                                                                                             : r.clave + u' ' + r.descripcion));
    }
    if (GridRegimenesAduaneros->rowCount() == 0)
        GridRegimenesAduaneros->setRowCount(1); // an empty list shows one blank line
    UpdateHeadersMercancias();
}

void frmComplementoCartaPorte::cmbVersion_Click()
{
    if (!m_captura->elegirVersion(cmbVersion->currentText()))
        return;
    entregaVersion();
    const bool es3 = m_captura->encabezado.version != u"2.0";
    txtIdCCP->setText(m_captura->encabezado.idCCP);
    for (QWidget *w : {static_cast<QWidget *>(cmdGeneradorIdCCP), static_cast<QWidget *>(txtRegistroISTMO),
                       static_cast<QWidget *>(txtLogInvRecDev), static_cast<QWidget *>(TDBNPesoBrutoVehicular),
                       static_cast<QWidget *>(txtPermisoTempNavegacion), static_cast<QWidget *>(TDBNPuntal)})
        w->setEnabled(es3);
}

void frmComplementoCartaPorte::entregaVersion()
{
    const QString &version = m_captura->encabezado.version;
    if (invoicing::frmFacturar *factura = invoicing::frmFacturar::abierta())
        factura->VersionCartaPorte = version;
    if (alElegirVersion)
        alElegirVersion(version);
}

void frmComplementoCartaPorte::ResponderTransporteInternacional(bool si)
{
    CmbTrasporteInternacional->setCurrentIndex(CmbTrasporteInternacional->findText(si ? kSi : QStringLiteral("No")));
    CmbTrasporteInternacional_Click();
}

void frmComplementoCartaPorte::CmbTrasporteInternacional_Click()
{
    MarcaCampoCP(CmbTrasporteInternacional, false);
    const bool si = CmbTrasporteInternacional->currentText() == kSi;
    if (!si && CmbTrasporteInternacional->currentText() != u"No")
        return;
    for (QComboBox *c : {CmbViaEntradaOSalida, CmbEntradaOSalidaMercancia, cmbPaisOrigenDestino}) {
        c->setEnabled(si);
        if (c->count() > 0)
            c->setCurrentIndex(0);
    }
    cmbRegimenAduanero->setEnabled(false);
    if (cmbRegimenAduanero->count() > 0)
        cmbRegimenAduanero->setCurrentIndex(0);
}

void frmComplementoCartaPorte::cmdAgregarRegimenAduanero_Click()
{
    if (const FallaCartaPorte f = AgregarRegimenAduanero(*m_captura, clave(cmbRegimenAduanero))) {
        ui::messages().warning(f.mensaje, f.titulo);
        return;
    }
    LLenarGridRegimenesAduaneros();
}

void frmComplementoCartaPorte::CmdCargarPlantilla_Click()
{
    FallaCartaPorte f;
    if (m_captura->cargarPlantilla(TipoComprobante, TxtSeriePlantilla->text(), TxtFolioPlantilla->value(), Sucursal, &f)) {
        if (QString error; !RefrescarCartaPorte(&error)) {
            ui::messages().error(error);
            return;
        }
        ui::messages().info(QStringLiteral("Datos del complemento cargados, ahora puede modificar o revisar según sus necesidades"),
                            QStringLiteral("Prellendado de datos"));
        return;
    }
    if (f)
        ui::messages().warning(f.mensaje, f.titulo);
}

AutotransporteCP frmComplementoCartaPorte::leerAutotransporte() const
{
    AutotransporteCP a;
    a.permSCT = clave(CmbPermisoSCTFederal);
    a.numPermisoSCT = TxtNumeroPermisoSCTFederal->text();
    a.configVehicular = CmbConfiguracionVehicular->currentText();
    a.placaVM = TxtPlacaVehiculoMotor->text();
    a.anioModelo = TxtAnioModeloFederal->value();
    a.pesoBrutoVehicular = TDBNPesoBrutoVehicular->value();
    a.aseguraRespCivil = TxtNombreAseguradoraFederal->text();
    a.polizaRespCivil = TxtNumPolizaSeguroFederal->text();
    a.aseguraMedAmbiente = txtAseguraMedAmbiente->text();
    a.polizaMedAmbiente = txtPolizaMedAmbiente->text();
    a.aseguraCarga = txtAseguraCarga->text();
    a.polizaCarga = txtPolizaCarga->text();
    a.primaSeguro = tdbPrimaSeguro->value();
    a.remolque1 = ChkConsiderarRemolque1->isChecked();
    a.remolque2 = ChkConsiderarRemolque2->isChecked();
    a.subtipoRemolque1 = clave(CmbSubtipoRemolque1);
    a.subtipoRemolque2 = clave(CmbSubtipoRemolque2);
    a.placaRemolque1 = TxtPlacaRemolque1->text();
    a.placaRemolque2 = TxtPlacaRemolque2->text();
    return a;
}

MaritimoCP frmComplementoCartaPorte::leerMaritimo() const
{
    MaritimoCP m;
    m.permSCT = clave(CmbPermisoSCTMaritimo);
    m.numPermisoSCT = TxtNumeroPermisoSCTMaritimo->text();
    m.nombreAseg = TxtNombreAseguradoraMaritimo->text();
    m.numPolizaSeguro = TxtNumPolizaSeguroMaritimo->text();
    m.tipoEmbarcacion = clave(CmbTipoEmbarcacionMaritimo);
    m.matricula = TxtMatriculaMaritimo->text();
    m.numeroOMI = TxtNumeroOMIMaritimo->text();
    m.anioEmbarcacion = TxtAnioEmbarcacionMaritimo->value();
    m.nombreEmbarcacion = TxtNombreEmbarcacionMaritimo->text();
    m.nacionalidadEmbarc = claveEditable(CmbNacionalidadEmbarcacionMaritimo);
    m.unidadesDeArqBruto = TxtUnidadesArqueoBrutoMaritimo->value();
    m.tipoCarga = clave(CmbTipoCargaMaritimo);
    m.numCertITC = TxtNumCertITCMaritimo->text();
    m.eslora = TxtEsloraMaritimo->value();
    m.manga = TxtMangaMaritimo->value();
    m.calado = TxtCaladoMaritimo->value();
    m.puntal = TDBNPuntal->value();
    m.permisoTempNavegacion = txtPermisoTempNavegacion->text();
    m.lineaNaviera = TxtLineaNavieraMaritimo->text();
    m.nombreAgenteNaviero = TxtNombreAgenteNaviero->text();
    m.numAutorizacionNaviero = CmbNumAutorizacionNavieroMaritimo->currentText();
    m.numViaje = TxtNumViajeMaritimo->text();
    m.numConocEmbarc = TxtNumConocEmbarque->text();
    return m;
}

AereoCP frmComplementoCartaPorte::leerAereo() const
{
    return {clave(CmbPermisoSCTAereo),
            TxtNumeroPermisoSCTAereo->text(),
            TxtMatriculaAereonaveAereo->text(),
            TxtNombreAseguradoraAereo->text(),
            TxtNumPolizaSeguroAereo->text(),
            TxtNumeroGuiaAereo->text(),
            TxtLugarContratoAereo->text(),
            claveEditable(CmbCodigoTransportistaAereo),
            TxtRFCEmbarcador->text(),
            TxtNumRegIdtTribEmbarcador->text(),
            claveEditable(CmbResidenciaFiscalEmbarcador),
            TxtNombreEmbarcador->text()};
}

void frmComplementoCartaPorte::CmdGuardarTipoDeTransporte_Click()
{
    FallaCartaPorte f;
    leerEncabezado();
    if (OptAutotrasportefederal->isChecked()) {
        f = GuardarAutotransporteFederal(*m_captura, leerAutotransporte());
    } else if (OptTrasporteFerroviario->isChecked()) {
        f = GuardarTransporteFerroviario(*m_captura,
                                         {clave(CmbTipoDeServicio), clave(CmbTipoDeTrafico), TxtNombreAseguradoraFerroviario->text(),
                                          TxtNumPolizaSeguroFerroviario->text(), TxtConcesionarioFerroviario->text()});
    } else if (OptTrasporteMaritimo->isChecked()) {
        f = GuardarTransporteMaritimo(*m_captura, leerMaritimo());
    } else if (OptTrasporteAereo->isChecked()) {
        f = GuardarTransporteAereo(*m_captura, leerAereo());
    } else {
        ui::messages().warning(QStringLiteral("Seleccione un tipo de transporte"), QStringLiteral("No se puede guardar"));
        return;
    }
    marca(f); // a passing save takes the last mark away
    if (f) {
        ui::messages().warning(f.mensaje.startsWith(QStringLiteral("Ha ocurrió un error: ")) ? f.mensaje
                                                                                           : QStringLiteral("Ha ocurrió un error: ") + f.mensaje,
                               kTituloErrorTransporte);
        return;
    }
    // The motor save moves on to the locations, behind its message.
    if (m_captura->tipoCartaPorte == kTransporteFederal)
        SSCartaPorte->setCurrentIndex(2);
    ui::messages().info(kMsgTransporteGuardado, QStringLiteral("Guardando Datos"));
}

void frmComplementoCartaPorte::leerEncabezado()
{
    EncabezadoCartaPorte &e = m_captura->encabezado;
    e.transpInternac = CmbTrasporteInternacional->currentText();
    e.entradaSalidaMerc = CmbEntradaOSalidaMercancia->currentText();
    e.paisOrigenDestino = clave(cmbPaisOrigenDestino);
    e.viaEntradaSalida = clave(CmbViaEntradaOSalida);
    e.totalDistRec = TxtTotalDistanciaRecorrida->value();
    e.registroIstmo = txtRegistroISTMO->text();
    e.poloOrigen = clave(cmbUbicacionPoloOrigen);
    e.poloDestino = clave(cmbUbicacionPoloDestino);
    TotalesMercanciasCP &t = m_captura->totales;
    t.pesoBrutoTotal = TxtPesoBrutoTotalMercancias->value();
    t.unidadPeso = clave(CmbUnidadPesoMercancias);
    t.pesoNetoTotal = TxtPesoNetoTotalMercancias->value();
    t.numTotalMercancias = TxtNumTotalMercancias->value();
    t.cargoPorTasacion = TxtCargoPorTasacionMercancias->value();
    t.logisticaInversa = txtLogInvRecDev->text();
    m_captura->ventana = {CmbSubtipoRemolque1->currentText(), TxtPlacaRemolque1->text(), cmbRegimenAduanero->currentText()};
}

namespace {

// Brings the failed check's tabs forward and colours its field (focused
// when asked); the field coloured, if any.
QWidget *senalaFalla(frmComplementoCartaPorte &v, const FallaCartaPorte &f, bool foco)
{
    if (f.pestana >= 0)
        v.SSCartaPorte->setCurrentIndex(f.pestana);
    if (f.pestanaTransporte >= 0)
        v.TabTipoDeTransporte->setCurrentIndex(f.pestanaTransporte);
    QWidget *w = f.campo.isEmpty() ? nullptr : v.findChild<QWidget *>(f.campo);
    if (w) {
        MarcaCampoCP(w, true);
        if (foco)
            w->setFocus();
    }
    return w;
}

} // namespace

void frmComplementoCartaPorte::marca(const FallaCartaPorte &f)
{
    // Only the field of the last failed check stays marked.
    if (m_marcado)
        MarcaCampoCP(m_marcado, false);
    m_marcado = senalaFalla(*this, f, true);
}

void frmComplementoCartaPorte::cmdGuardar_Click()
{
    leerEncabezado();
    const FallaCartaPorte f = m_captura->aceptar();
    // The derived totals and the silent corrections of the checks show in their fields.
    TxtTotalDistanciaRecorrida->setValue(m_captura->encabezado.totalDistRec);
    TxtNumTotalMercancias->setValue(m_captura->totales.numTotalMercancias);
    TxtPesoBrutoTotalMercancias->setValue(m_captura->totales.pesoBrutoTotal);
    TxtPesoNetoTotalMercancias->setValue(m_captura->totales.pesoNetoTotal);
    TxtCargoPorTasacionMercancias->setValue(m_captura->totales.cargoPorTasacion);
    if (f) {
        // The failed check's own marks, before or after its message; earlier marks stay.
        if (!f.marcaTrasAviso)
            senalaFalla(*this, f, f.foco);
        ui::messages().warning(f.mensaje, f.titulo);
        if (f.marcaTrasAviso)
            senalaFalla(*this, f, f.foco);
        return;
    }
    if (invoicing::frmFacturar *factura = invoicing::frmFacturar::abierta()) {
        factura->FolioTempCP = FOLIOCP;
        factura->VersionCartaPorte = m_captura->encabezado.version;
    }
    if (alAceptar)
        alAceptar(FOLIOCP, m_captura->encabezado.version);
    close();
}

void frmComplementoCartaPorte::cmdCancelar_Click()
{
    if (!ui::messages().question(QStringLiteral("Al dar Click en Cancelar se borrará la información del Complemento Carta Porte, ¿Seguro "
                                                "que quiere continuar y salir del Formulario?"),
                                 QStringLiteral("Confirmación")))
        return;
    QString error;
    if (!m_captura->cancelar(&error))
        ui::messages().error(error);
    close();
}

void frmComplementoCartaPorte::closeEvent(QCloseEvent *e)
{
    // Not accepted: the staged rows go back to what this opening found
    // (an earlier acceptance is kept).
    if (!m_cerrado && !m_captura->aceptada()) {
        QString error;
        if (!m_captura->descartar(&error))
            ui::messages().error(error);
    }
    m_cerrado = true;
    QWidget::closeEvent(e);
}

void frmComplementoCartaPorte::CmdAgregarUbicacion_Click()
{
    abreLista(abridoresCartaPorte().ubicacion, GridUbicaciones, false);
}

void frmComplementoCartaPorte::CmdAgregarMercancia_Click()
{
    abreLista(abridoresCartaPorte().mercancia, GridMercancias, false);
}

void frmComplementoCartaPorte::CmdModificarMercancia_Click()
{
    abreLista(abridoresCartaPorte().mercancia, GridMercancias, true);
}

void frmComplementoCartaPorte::abreLista(const AbridoresCartaPorte::Abridor &abridor, QTableWidget *grid, bool modificar)
{
    int partida = 0;
    if (modificar) {
        const int fila = grid->currentRow();
        // The blank row of an empty list is no line: nothing to change, no message.
        if (fila < 0 || !grid->item(fila, 0) || grid->item(fila, 0)->text().trimmed().isEmpty())
            return;
        partida = grid->item(fila, 0)->text().toInt();
    }
    // A location needs the saved transport kind (its stations depend on it);
    // goods need the international-transport answer.
    if (grid == GridUbicaciones && !modificar && m_captura->tipoCartaPorte.isEmpty()) {
        ui::messages().warning(QStringLiteral("Para agregar Ubicaciones primero seleccione, llene y guarde el Tipo De Transporte"),
                               QStringLiteral("Agregar Ubicaciones"));
        return;
    }
    if (grid == GridMercancias && CmbTrasporteInternacional->currentText().isEmpty()) {
        MarcaCampoCP(CmbTrasporteInternacional, true);
        ui::messages().plain(QStringLiteral("Primero debe definir el Transporte Internacional"));
        CmbTrasporteInternacional->setFocus();
        return;
    }
    // The dialogs are installed at start; without one nothing opens.
    if (!abridor)
        return;
    leerEncabezado();
    // A dialog that saved changed its list only: what is typed on the
    // pages stays.
    if (abridor(*m_captura, partida, this))
        RefrescarListas();
}

void frmComplementoCartaPorte::eliminaLinea(QTableWidget *grid, const QString &tabla, const QString &columna, const QString &fin)
{
    const int fila = grid->currentRow();
    if (fila < 0 || !grid->item(fila, 0) || grid->item(fila, 0)->text().trimmed().isEmpty())
        return; // the blank row of an empty list: nothing to delete, no question
    const QString partida = grid->item(fila, 0)->text();
    if (!ui::messages().question(QStringLiteral("¿Seguro de eliminar partida ") + partida + fin, QStringLiteral("Confirmación")))
        return;
    bool ok = false;
    QString error;
    // A goods line, figure or car goes with the rows staged under it.
    const CapturaCP cp{m_captura->llave(), m_captura->sucursal(), m_captura->nombrePC()};
    if (tabla == u"TEMP_CP2_UBICACIONES") {
        ok = EliminarUbicacion(*m_captura, partida.toInt());
    } else if (tabla == u"TEMP_CP2_M_MERCANCIA") {
        ok = CapturaMercancia(m_db, cp).Borrar(partida.toLongLong(), &error);
    } else if (tabla == u"TEMP_CP2_FT_TIPOSFIGURA") {
        ok = CapturaFigura(m_db, cp).Borrar(partida.toLongLong(), &error);
    } else if (tabla == u"TEMP_CP2_M_TRANSPORTEFERROVIARIOCARRO") {
        ok = CapturaCarro(m_db, cp).Borrar(partida.toLongLong(), &error);
    } else {
        db::Transaction tx(m_db);
        ok = tx.ok() && m_captura->borra(tabla, {columna}, {partida.toInt()}) && tx.commit();
    }
    if (!ok)
        ui::messages().error(error.isEmpty() ? m_captura->ultimoError() : error);
    RefrescarListas();
}

void RegistrarVentanaCartaPorte()
{
    shell::ventanas().registrar(QStringLiteral("frmComplementoCartaPorte"), [](QWidget *parent) -> QWidget * {
        db::Db *db = shell::sistema().db();
        if (!db)
            return nullptr;
        invoicing::frmFacturar *f = invoicing::frmFacturar::abierta();
        auto *w = new frmComplementoCartaPorte(*db, f ? f->usuario() : shell::sistema().UsuarioActual, shell::sistema().NombrePC, parent);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->FOLIOCP = f ? f->FolioTempCP : 0;
        if (f) {
            const invoicing::DocumentoCaptura d = f->documento();
            w->TipoComprobante = d.tipoDeComprobante.section(u'-', 0, 0).trimmed();
            w->Sucursal = d.sucursal;
            for (const lines::LineaDocumento &l : f->partidas().partidas)
                w->Conceptos.append({l.descripcion, l.cantidad.toDouble(), l.unidad, l.importe.toDouble(), l.claveProdServ, l.claveUnidad});
        }
        if (!w->Form_Load()) {
            delete w;
            return nullptr;
        }
        return w;
    }, [](QWidget *w) {
        if (auto *cp = dynamic_cast<frmComplementoCartaPorte *>(w))
            cp->RevisarCatalogos();
    });
}

} // namespace nuv::cartaporte
