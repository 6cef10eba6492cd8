// The Carta Porte window itself: its form, its connections, the opening,
// acceptance, cancelling and closing. The header fields, the transport
// section and the lists have files of their own (frmCartaPorte*.cpp).

#include "cartaporte/frmCartaPorte.h"

#include "cartaporte/SelectorCatalogo.h"
#include "cartaporte/SelectorCatalogoDialogo.h"
#include "cartaporte/UbicacionCP.h"
#include "cartaporte/RegimenesAduaneros.h"
#include "cartaporte/PatronesCartaPorte.h"
#include "cartaporte/frmCartaPorteClaves.h"
#include "cartaporte/frmImportaCatalogosCartaPorte.h"
#include "cartaporte/frmUbicacionCP.h"
#include "invoicing/frmFacturar.h"
#include "platform/ui/Desplazamiento.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Tamano.h"
#include "shell/core/Sistema.h"
#include "shell/main/Comandos.h"
#include "ui_frmComplementoCartaPorte.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <array>
#include <functional>

namespace nuv::cartaporte {

using namespace listas;

// Builds and wires the widgets, and opens no capture yet. The opener first sets FOLIOCP,
// TipoComprobante, Sucursal and Conceptos and then calls Form_Load, which reads them; from there
// the user's edits go through m_captura until cmdGuardar_Click accepts it, or closeEvent discards
// what was not accepted.
frmComplementoCartaPorte::frmComplementoCartaPorte(db::Db &db, QString usuario, QString nombrePC, QWidget *parent)
    : QWidget(parent), m_db(db), m_captura(std::make_unique<CapturaCartaPorte>(db, std::move(usuario), std::move(nombrePC)))
{
    // The table of openers is shared by the whole program, so just an empty slot is filled: an
    // opener put there beforehand stays in use.
    if (!abridoresCartaPorte().ubicacion)
        abridoresCartaPorte().ubicacion = &AbrirUbicacionCartaPorte;
    construir();
}

frmComplementoCartaPorte::~frmComplementoCartaPorte() = default;

// The connections come last, so nothing set up in here can reach a handler of this window.
void frmComplementoCartaPorte::construir()
{
    // The form object lives just for this call, while the widgets it creates belong to the window.
    // What other methods need is therefore copied into members, and the helpers below may use
    // forma directly but must not capture it in a lambda.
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
    for (QTableWidget *g : {GridUbicaciones, GridMercancias, GridContenedoresMaritimo, GridDerechosDePasoFerroviario,
                            GridCarroFerroviario, GridTiposFigura, GridRegimenesAduaneros})
        ui::encabezadosEnteros(g);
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
    // sendEvent delivers the event before it returns, so an event on the stack is enough; a posted
    // one would have to live on the heap.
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
        // A widget that gets a new window is put at the end of the focus chain. With pages A, B
        // and C, of which A was wrapped, the chain reads B, C, A; taking out and putting back A,
        // then B, then C leaves A, B, C.
        QWidget *pagina = SSCartaPorte->widget(i);
        // Read before the removal, because the tab's title goes with the tab.
        const QString titulo = SSCartaPorte->tabText(i);
        SSCartaPorte->removeTab(i);
        // removeTab leaves the page a child of the tab widget's inner stack. Without cutting that
        // tie, insertTab would find the same window and the page would keep its old place in the
        // focus chain.
        pagina->setParent(nullptr);
        SSCartaPorte->insertTab(i, pagina, titulo);
    }
    // The pages just seated now come after the two buttons in the chain, so the buttons are hung
    // again behind the delete button of the figures, first accept and then cancel.
    setTabOrder(forma.cmdEliminarTiposFigura, cmdGuardar);
    setTabOrder(cmdGuardar, cmdCancelar);
    // Taking tabs out and in moves the current one, so both tab widgets are sent back to their
    // first page.
    SSCartaPorte->setCurrentIndex(0);
    TabTipoDeTransporte->setCurrentIndex(0);
    // The transport tabs measure again, their pages now in scrolling areas.
    TabTipoDeTransporte->updateGeometry();
}

// Add, modify and delete of each list; the transport lists' buttons show
// only an icon.
void frmComplementoCartaPorte::conectarListas(const Ui::frmComplementoCartaPorte &forma)
{
    // Wires one list. The position in botones is the contract: 0 adds, 1 modifies, 2 deletes. The
    // opener comes as a pointer to a member of the table of openers and is looked up at each
    // click, so one registered after this window was built is still found.
    const auto lista = [this](QTableWidget *grid, const std::array<QPushButton *, 3> &botones, bool iconos,
                              const AbridoresCartaPorte::Abridor AbridoresCartaPorte::*abridor, const QString &tabla,
                              const QString &columna, const QString &fin) {
        static const QStyle::StandardPixmap iconosBoton[] = {QStyle::SP_FileDialogNewFolder, QStyle::SP_FileDialogDetailedView,
                                                             QStyle::SP_TrashIcon};
        for (int i = 0; i < 3; ++i) {
            if (iconos)
                botones[i]->setIcon(style()->standardIcon(iconosBoton[i]));
            // Everything is captured by value because tabla, columna and fin refer to temporaries
            // of the calls below, which are gone long before a click. The same handler serves the
            // three buttons: i = 2 deletes, i = 1 opens the dialog with modificar true, i = 0 with
            // modificar false.
            connect(botones[i], &QPushButton::clicked, this, [=, this] {
                if (i == 2)
                    eliminaLinea(grid, tabla, columna, fin);
                else
                    abreLista(abridoresCartaPorte().*abridor, grid, i == 1);
            });
        }
    };
    // In each of these calls the grid, the opener, the staged table and its column must belong to
    // the same list, since eliminaLinea is told from here which rows stand behind the grid.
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
    // The locations are wired by hand because adding one has its own handler; modifying and
    // deleting take the same path as the other lists.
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
    // textEdited is emitted for typing and not for setText, so writing the upper-case text back
    // does not call this handler again.
    connect(TxtSeriePlantilla, &QLineEdit::textEdited, this, [this](const QString &t) { TxtSeriePlantilla->setText(t.toUpper()); });
    connect(forma.CmdCargarPlantilla, &QPushButton::clicked, this, [this] { CmdCargarPlantilla_Click(); });
    // User choices only: values set from code do not come back here.
    connect(cmbVersion, &QComboBox::activated, this, [this] { cmbVersion_Click(); });
    // The new identifier is made in the capture and the field just shows it, so the two agree from
    // the start.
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
        // Both answers are needed: a direction, and the international answer equal to kSi.
        const bool activo = !sentido.isEmpty() && internacional == kSi;
        // With a direction but an answer other than kSi, or with kSi and no direction yet, activo
        // is false and one of the texts is not empty, so the handler leaves here and neither the
        // list nor its enabled state changes.
        if (!activo && !(sentido.isEmpty() && internacional.isEmpty()))
            return;
        cmbRegimenAduanero->setEnabled(activo);
        // An empty direction stands for no filter. The options are fetched before the list is
        // cleared, so an empty result can still leave the old entries in place.
        const QStringList opciones = OpcionesRegimenAduanero(m_db, activo ? sentido : QString());
        if (opciones.isEmpty())
            return; // a catalogue without rows leaves the list as it was
        // The blank first entry lets the user go back to no regime. Refilling discards the choice
        // made before, which may not belong to the new direction.
        cmbRegimenAduanero->clear();
        cmbRegimenAduanero->addItem(QString());
        cmbRegimenAduanero->addItems(opciones);
    });
    // Every change of the registration, typed or set by a reload, drives the poles.
    connect(txtRegistroISTMO, &QLineEdit::textChanged, this, [this] { reglaIstmo(false); });
    // A line edit has no signal for a click, so the press is caught in eventFilter and goes to
    // reglaIstmo as a click, apart from the text changes above.
    txtRegistroISTMO->installEventFilter(this);
    connect(forma.cmdAgregarRegimenAduanero, &QPushButton::clicked, this, [this] { cmdAgregarRegimenAduanero_Click(); });
    connect(forma.cmdEliminarRegimenAduanero, &QPushButton::clicked, this, [this] {
        eliminaLinea(GridRegimenesAduaneros, kTablaRegimenesTemp, QStringLiteral("PARTIDAREGIMEN"), QStringLiteral(" de Regimenes Aduaneros?"));
    });
    connect(OptAutotrasportefederal, &QRadioButton::clicked, this, [this] { eligeAutotransporte(); });
    // The number is the index of the means' page in TabTipoDeTransporte: 2 sea, 3 air, 4 rail. The
    // motor means has a handler of its own because it depends on an earlier answer.
    connect(OptTrasporteMaritimo, &QRadioButton::clicked, this, [this] { eligeTransporte(2); });
    connect(OptTrasporteAereo, &QRadioButton::clicked, this, [this] { eligeTransporte(3); });
    connect(OptTrasporteFerroviario, &QRadioButton::clicked, this, [this] { eligeTransporte(4); });
    // A corrected model year loses its mark.
    connect(TxtAnioModeloFederal, &QSpinBox::textChanged, this, [this] { MarcaCampoCP(TxtAnioModeloFederal, false); });
    connect(CmdGuardarTipoDeTransporte, &QPushButton::clicked, this, [this] { CmdGuardarTipoDeTransporte_Click(); });
    comboCatalogo(CmbConfiguracionVehicular, forma.CmdBuscarConfigAutotransporte, kCatConfigAutotransporte);
    // Qt runs the slots of a signal in the order they were connected. Coming after comboCatalogo,
    // this rule looks at the configuration once SetComboDisplayValue has dealt with the typed key.
    connect(CmbConfiguracionVehicular, &QComboBox::editTextChanged, this, [this] { reglaRemolque(); });
    // No search button is passed, so just the typed text is wired here. The button gets its own
    // connection below because it must also clear the field's mark before the picker opens.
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
    // activated is emitted even when the user picks the entry already shown, so confirming the
    // same choice clears the mark too.
    for (QComboBox *lista : {CmbPermisoSCTFederal, CmbSubtipoRemolque1, CmbSubtipoRemolque2})
        connect(lista, &QComboBox::activated, this, [lista] { MarcaCampoCP(lista, false); });
    connect(cmdGuardar, &QPushButton::clicked, this, [this] { cmdGuardar_Click(); });
    connect(cmdCancelar, &QPushButton::clicked, this, [this] { cmdCancelar_Click(); });
}

// A key typed or written back by the picker is shown with its description;
// the guard keeps that write from coming back.
void frmComplementoCartaPorte::comboCatalogo(QComboBox *combo, QPushButton *buscar, int catalogo)
{
    // A combo emits editTextChanged when it is editable, so the combos passed here must be
    // editable or their keys would stay without a description.
    connect(combo, &QComboBox::editTextChanged, this, [this, combo, catalogo] {
        // The flag is also up while Form_Load and RevisarCatalogos fill the window, so values
        // being loaded are not rewritten from here.
        if (m_cargando)
            return;
        // A typed key enters with the flag down; SetComboDisplayValue changes the text, the signal
        // comes again, and that second call ends at the test above. Dropping the flag to false
        // afterwards is right because this point is not reached while it is up.
        m_cargando = true;
        SetComboDisplayValue(m_db, combo, catalogo);
        m_cargando = false;
    });
    if (!buscar)
        return;
    connect(buscar, &QPushButton::clicked, this, [this, combo, catalogo] {
        frmSeleccionCatalogoCP picker(m_db, this);
        picker.CATALOGO = catalogo;
        // The picker writes the chosen key into this combo, which sets off the editTextChanged
        // handler above; nothing has to be copied after exec returns.
        picker.Target = combo;
        picker.exec();
    });
}

// Watches the fields without consuming their events: both exits return the base class's answer, so
// typing, clicking and leaving a field work as usual.
bool frmComplementoCartaPorte::eventFilter(QObject *o, QEvent *e)
{
    if (o == txtRegistroISTMO) {
        if (e->type() == QEvent::MouseButtonPress)
            reglaIstmo(true);
        // Returning here keeps the registration out of the pattern checks below; its text has its
        // own rule in reglaIstmo.
        return QWidget::eventFilter(o, e);
    }
    if (auto *campo = qobject_cast<QLineEdit *>(o)) {
        // Opening a context menu also takes the focus away, with the popup reason. Without this
        // exception a right click to paste into a half-typed field would bring up the pattern
        // message.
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
    // The order of the tests matters: p is null for a field that has no pattern and must be ruled
    // out before its pattern is read. A field left while the window is being filled is not judged.
    if (m_cargando || !p || ValidaCampoTexto(campo, p->patron))
        return;
    ui::messages().plain(p->mensaje); // a pattern message carries no icon
}

// Runs in a fixed order: open the capture, fill the lists, stage the goods, show what is staged.
// False means the window must not be shown, and the message has been given already. Missing
// catalogues are no failure: the result is true and the window opens locked.
bool frmComplementoCartaPorte::Form_Load()
{
    // Holds back the handlers that complete keys and check fields while values are put in by code.
    // Every way out of the loading below has to lower it again, or those handlers would stay
    // silent.
    m_cargando = true;
    m_cerrado = false;
    QString error;
    const bool ok = m_captura->abrir(FOLIOCP, &error);
    if (!ok) {
        m_cargando = false;
        ui::messages().error(error);
        return false;
    }
    // The folio asked for may be 0 when the invoice has none yet. From here on the window carries
    // the capture's own folio, the one cmdGuardar_Click hands over.
    FOLIOCP = m_captura->llave().folio;
    // Page 0 stays open. Pages 1 to 4 belong to the means of transport and start closed until one
    // is chosen or loaded.
    for (int i = 1; i <= 4; ++i)
        TabTipoDeTransporte->setTabEnabled(i, false);
    // The lists come before the staged values that are to be shown in them.
    LlenarCombosCartaPorte();
    // The result is negative on an error and otherwise the number of lines; with 0, CantConceptos
    // keeps its value. It has to run before RefrescarCartaPorte, which fills the goods grid from
    // the staged rows.
    const int n = CargarMercanciasDeConceptos(*m_captura, TipoComprobante, Conceptos, &error);
    if (n < 0) {
        // The window does not open; what this opening staged goes.
        m_cargando = false;
        // Called without an error pointer, so the message shown next is still the one that stopped
        // the opening.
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
        // Reached whatever the user answered, since a download alone imports nothing. The window
        // stays locked until RevisarCatalogos finds the catalogues.
        m_sinCatalogos = true;
        habilitaCaptura(false);
    }
    // Called by hand because setting a combo from code does not emit activated.
    cmbVersion_Click(); // the version shown is the invoice's from now on
    return true;
}

// One table answers for the whole import: if the means of transport have rows, the catalogues
// count as present. A result that is no number reads as 0, that is, as missing.
bool frmComplementoCartaPorte::hayCatalogos()
{
    return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM CAT_TRANSPORTE_CP")).toInt() > 0;
}

// Disabling the tab widget disables every page inside it. The cancel button is locked as well, so
// a locked window is left by closing it, and closeEvent then takes care of the staged rows.
void frmComplementoCartaPorte::habilitaCaptura(bool si)
{
    SSCartaPorte->setEnabled(si);
    cmdGuardar->setEnabled(si);
    cmdCancelar->setEnabled(si);
}

// Meant to be called again and again: it returns at once when the window is not locked, and
// changes nothing while the catalogues are still missing.
bool frmComplementoCartaPorte::RevisarCatalogos()
{
    if (!m_sinCatalogos)
        return true;
    if (!hayCatalogos())
        return false;
    m_cargando = true;
    // The lists found no rows at the opening, so they are filled now, and the staged values are
    // then shown again over them.
    LlenarCombosCartaPorte();
    QString error;
    const bool ok = RefrescarCartaPorte(&error);
    m_cargando = false;
    if (!ok) {
        ui::messages().error(error);
        return false;
    }
    // Cleared after the refill has worked, and not before: after an error the window stays locked
    // and the next call tries again.
    m_sinCatalogos = false;
    habilitaCaptura(true);
    return true;
}

// Lists in the catalogue's own order, except where a key order is asked for.
void frmComplementoCartaPorte::LlenarCombosCartaPorte()
{
    // Runs one query for all the combos that share a catalogue. The first column is the key and
    // the second its text, joined by a space: key 01 with text X becomes "01 X". Every query below
    // must select them in that order.
    const auto llena = [this](const QList<QComboBox *> &combos, const QString &sql) {
        db::Query q = m_db.query(sql);
        QStringList items;
        // A query that fails gives no items, so it ends like an empty catalogue and the combos are
        // not touched.
        while (q.ok() && q.next())
            items << q.value(0).toString() + u' ' + q.value(1).toString();
        if (items.isEmpty())
            return; // a catalogue never imported leaves the list as it was
        for (QComboBox *c : combos) {
            // Clearing and adding would emit signals for a list still half filled. The blocker
            // lasts for this turn of the loop, so each combo speaks again once it is complete.
            const QSignalBlocker b(c);
            c->clear();
            c->addItem(QString());
            c->addItems(items);
        }
    };
    llena({CmbViaEntradaOSalida}, QStringLiteral("SELECT C_TRANSPORTE, DESCRIPCION FROM CAT_TRANSPORTE_CP WHERE C_TRANSPORTE = '01'"));
    llena({cmbPaisOrigenDestino}, QStringLiteral("SELECT C_PAIS, DESCRIPCION FROM CAT_PAIS ORDER BY C_PAIS"));
    llena({CmbUnidadPesoMercancias}, QStringLiteral("SELECT C_UNIDAD, NOMBRE FROM CAT_CLAVEUNIDADPESO_CP"));
    // The permits of all means share one table and are told apart by C_TRANSPORTE: 01 for the
    // motor list here, 02 for the maritime one and 03 for the air one further down.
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
    // No direction is shown at this point, so an empty one is passed and every regime is offered,
    // as in the handler connected to CmbEntradaOSalidaMercancia.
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
    // The caller may pass no error pointer, so CargarTransporte writes to a local text that is
    // handed on when somebody asked for it. The lists are not refilled after a failure.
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

namespace {

// Brings the failed check's tabs forward and colours its field (focused
// when asked); the field coloured, if any.
QWidget *senalaFalla(frmComplementoCartaPorte &v, const FallaCartaPorte &f, bool foco)
{
    // A negative index means the check names no tab, and the current one stays. The tabs go first,
    // outer before inner, because a field on a hidden page cannot take the focus yet.
    if (f.pestana >= 0)
        v.SSCartaPorte->setCurrentIndex(f.pestana);
    if (f.pestanaTransporte >= 0)
        v.TabTipoDeTransporte->setCurrentIndex(f.pestanaTransporte);
    // An empty name must not reach findChild, which takes a null name as no condition and would
    // return the first widget it meets. The names are object names, the reason the two model-year
    // fields are renamed in construir.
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
    // Null when the check names no field, so there is nothing to unmark next time. If the same
    // field fails twice, it is unmarked above and marked again here, and ends up marked.
    m_marcado = senalaFalla(*this, f, true);
}

void frmComplementoCartaPorte::cmdGuardar_Click()
{
    // The header is read from its fields first, so that aceptar works on what the window shows
    // now.
    leerEncabezado();
    const FallaCartaPorte f = m_captura->aceptar();
    // The derived totals and the silent corrections of the checks show in their fields.
    TxtTotalDistanciaRecorrida->setValue(m_captura->encabezado.totalDistRec);
    // These fields are refreshed before the outcome is looked at, so a rejected acceptance also
    // shows the values the checks worked with.
    TxtNumTotalMercancias->setValue(m_captura->totales.numTotalMercancias);
    TxtPesoBrutoTotalMercancias->setValue(m_captura->totales.pesoBrutoTotal);
    TxtPesoNetoTotalMercancias->setValue(m_captura->totales.pesoNetoTotal);
    TxtCargoPorTasacionMercancias->setValue(m_captura->totales.cargoPorTasacion);
    // A failure converts to true. The window then stays open with its data and the invoice is told
    // nothing.
    if (f) {
        // The failed check's own marks, before or after its message; earlier marks stay.
        if (!f.marcaTrasAviso)
            senalaFalla(*this, f, f.foco);
        ui::messages().warning(f.mensaje, f.titulo);
        if (f.marcaTrasAviso)
            senalaFalla(*this, f, f.foco);
        return;
    }
    // The invoice window may not be open; then there is nobody to receive the folio and the
    // version, and just the callback below is left to report them.
    if (invoicing::frmFacturar *factura = invoicing::frmFacturar::abierta()) {
        factura->FolioTempCP = FOLIOCP;
        factura->VersionCartaPorte = m_captura->encabezado.version;
    }
    // The callback is optional, and calling an empty std::function throws.
    if (alAceptar)
        alAceptar(FOLIOCP, m_captura->encabezado.version);
    // By now the capture is accepted, so closeEvent leaves its staged rows alone.
    close();
}

void frmComplementoCartaPorte::cmdCancelar_Click()
{
    if (!ui::messages().question(QStringLiteral("Al dar Click en Cancelar se borrará la información del Complemento Carta Porte, ¿Seguro "
                                                "que quiere continuar y salir del Formulario?"),
                                 QStringLiteral("Confirmación")))
        return;
    QString error;
    // An error is shown but does not keep the window open. The close that follows still goes
    // through closeEvent, which discards the staged rows if the capture does not count as
    // accepted.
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
        // A failed discard is reported and the window closes all the same, because the base class
        // accepts the event below.
        if (!m_captura->descartar(&error))
            ui::messages().error(error);
    }
    // A second close event must not discard again. Form_Load lowers the flag when the window is
    // opened anew.
    m_cerrado = true;
    QWidget::closeEvent(e);
}

// Hands the shell two functions: one creates and loads the window, or returns null when it cannot
// be used; the other takes an existing window and unlocks it if the catalogues have arrived
// meanwhile.
void RegistrarVentanaCartaPorte()
{
    shell::ventanas().registrar(QStringLiteral("frmComplementoCartaPorte"), [](QWidget *parent) -> QWidget * {
        db::Db *db = shell::sistema().db();
        if (!db)
            return nullptr;
        // The invoice is optional. With one open, its user, folio, document type, branch and lines
        // go into the window; without one, the session's user and folio 0 are used and the goods
        // start with no lines.
        invoicing::frmFacturar *f = invoicing::frmFacturar::abierta();
        auto *w = new frmComplementoCartaPorte(*db, f ? f->usuario() : shell::sistema().UsuarioActual, shell::sistema().NombrePC, parent);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->FOLIOCP = f ? f->FolioTempCP : 0;
        if (f) {
            const invoicing::DocumentoCaptura d = f->documento();
            // Keeps the key in front of the first dash: "I - Ingreso" gives "I". A text without a
            // dash is kept whole, trimmed.
            w->TipoComprobante = d.tipoDeComprobante.section(u'-', 0, 0).trimmed();
            w->Sucursal = d.sucursal;
            // The lines must be in place before Form_Load, which stages the goods from them.
            // Quantity and amount become doubles here.
            for (const lines::LineaDocumento &l : f->partidas().partidas)
                w->Conceptos.append({l.descripcion, l.cantidad.toDouble(), l.unidad, l.importe.toDouble(), l.claveProdServ, l.claveUnidad});
        }
        if (!w->Form_Load()) {
            // The window was not shown, so no close will come to trigger WA_DeleteOnClose and it
            // is deleted by hand.
            delete w;
            return nullptr;
        }
        return w;
    }, [](QWidget *w) {
        // The shell passes a plain QWidget, so the type is checked before use. The result can be
        // ignored: RevisarCatalogos shows its own errors and leaves the window locked when it
        // cannot go on.
        if (auto *cp = dynamic_cast<frmComplementoCartaPorte *>(w))
            cp->RevisarCatalogos();
    });
}

} // namespace nuv::cartaporte
