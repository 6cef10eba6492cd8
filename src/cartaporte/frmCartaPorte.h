#pragma once
// The Carta Porte window of the document being captured: header, means of
// transport, locations, goods and figures. It gathers input and hands it
// to CapturaCartaPorte and the section rules; every list is refilled from
// the staged rows. Values set from code never run the handlers meant for
// a user's choice (those listen to `activated`/`clicked` only).

#include "cartaporte/CapturaCartaPorte.h"
#include "cartaporte/TransporteCP.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QGroupBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace Ui {
class frmComplementoCartaPorte;
}

namespace nuv::cartaporte {

class frmComplementoCartaPorte : public QWidget {
    Q_OBJECT
public:
    frmComplementoCartaPorte(db::Db &db, QString usuario, QString nombrePC, QWidget *parent = nullptr);
    ~frmComplementoCartaPorte() override;

    qint64 FOLIOCP = 0;
    QString TipoComprobante;
    // The document's lines, set by the opener; the goods start from them.
    QList<ConceptoCP> Conceptos;
    int CantConceptos = 0;
    // The document's branch: a template is taken from it.
    QString Sucursal;
    // Accepted: the folio and the version are the invoice's.
    std::function<void(qint64 folio, const QString &version)> alAceptar;
    // The version shown is the invoice's as soon as it is chosen, when the
    // opening ends and when a staged header comes back.
    std::function<void(const QString &version)> alElegirVersion;
    // The catalogue template's download when the catalogues are missing:
    // unset they use the setting, the browser and a save dialog (tests).
    std::optional<QString> servidorPlantillas;
    std::function<void(const QString &url)> abrirDireccion;
    std::function<QString(QWidget *parent, const QString &sugerido)> elegirDestino;

    // The opening: takes or reloads the capture and fills everything.
    bool Form_Load();
    // Opened before the SAT's Carta Porte catalogues were imported, the
    // window stays closed to capture; once they are there (imported while it
    // was open) it fills its lists and opens. True when it can be used.
    bool RevisarCatalogos();
    CapturaCartaPorte &captura() { return *m_captura; }

    // The header, the transport section and the lists from what is staged;
    // a database error ends it, false with the error in *error.
    bool RefrescarCartaPorte(QString *error = nullptr);
    // The answer to "¿Es Transporte Internacional?" given elsewhere (the
    // location dialog), chosen here as the user would choose it.
    void ResponderTransporteInternacional(bool si);
    // The six lists and the regimes, with the goods totals.
    void RefrescarListas();
    void LLenarGridUbicaciones();
    void LLenarGridMercancias();
    void LlenarGridTiposFigura();
    void LLenarGridCarroFerroviario();
    void LLenarGridDerechosDePasoFerroviario();
    void LLenarGridContenedoresMaritimo();
    void LLenarGridRegimenesAduaneros();
    // The goods totals from the staged rows: count, gross and net weight; the
    // weight unit and the reverse-logistics value as staged when still empty.
    void UpdateHeadersMercancias();
    // The transport kind saved, or the one chosen while none was saved.
    QString ObtenerTipoCartaPorte() const;

    // Buttons, callable from tests.
    void cmdGuardar_Click();
    void cmdCancelar_Click();
    void CmdGuardarTipoDeTransporte_Click();
    void cmbVersion_Click();
    void CmbTrasporteInternacional_Click();
    void cmdAgregarRegimenAduanero_Click();
    void CmdCargarPlantilla_Click();
    void CmdAgregarUbicacion_Click();
    void CmdAgregarMercancia_Click();
    void CmdModificarMercancia_Click();

    // Header
    QTabWidget *SSCartaPorte = nullptr;
    QComboBox *cmbVersion = nullptr;
    QLineEdit *txtIdCCP = nullptr;
    QPushButton *cmdGeneradorIdCCP = nullptr;
    QComboBox *CmbTrasporteInternacional = nullptr;
    QComboBox *CmbEntradaOSalidaMercancia = nullptr;
    QComboBox *cmbPaisOrigenDestino = nullptr;
    QComboBox *CmbViaEntradaOSalida = nullptr;
    QDoubleSpinBox *TxtTotalDistanciaRecorrida = nullptr;
    QLineEdit *txtRegistroISTMO = nullptr;
    QComboBox *cmbUbicacionPoloOrigen = nullptr;
    QComboBox *cmbUbicacionPoloDestino = nullptr;
    QComboBox *cmbRegimenAduanero = nullptr;
    QTableWidget *GridRegimenesAduaneros = nullptr;
    QLineEdit *TxtSeriePlantilla = nullptr;
    QSpinBox *TxtFolioPlantilla = nullptr;
    // Transport
    QTabWidget *TabTipoDeTransporte = nullptr;
    QRadioButton *OptAutotrasportefederal = nullptr, *OptTrasporteMaritimo = nullptr, *OptTrasporteAereo = nullptr,
                 *OptTrasporteFerroviario = nullptr;
    QPushButton *CmdGuardarTipoDeTransporte = nullptr;
    QComboBox *CmbPermisoSCTFederal = nullptr;
    QLineEdit *TxtNumeroPermisoSCTFederal = nullptr;
    QComboBox *CmbConfiguracionVehicular = nullptr;
    QLineEdit *TxtPlacaVehiculoMotor = nullptr;
    QSpinBox *TxtAnioModeloFederal = nullptr;
    QDoubleSpinBox *TDBNPesoBrutoVehicular = nullptr;
    QLineEdit *TxtNombreAseguradoraFederal = nullptr, *TxtNumPolizaSeguroFederal = nullptr, *txtAseguraMedAmbiente = nullptr,
              *txtPolizaMedAmbiente = nullptr, *txtAseguraCarga = nullptr, *txtPolizaCarga = nullptr;
    QDoubleSpinBox *tdbPrimaSeguro = nullptr;
    QCheckBox *ChkConsiderarRemolque1 = nullptr, *ChkConsiderarRemolque2 = nullptr;
    QComboBox *CmbSubtipoRemolque1 = nullptr, *CmbSubtipoRemolque2 = nullptr;
    QLineEdit *TxtPlacaRemolque1 = nullptr, *TxtPlacaRemolque2 = nullptr;
    // The trailers' fields, open only while the vehicle configuration allows them.
    QGroupBox *FrameRemolques = nullptr;
    // Maritime
    QLineEdit *txtPermisoTempNavegacion = nullptr;
    QComboBox *CmbPermisoSCTMaritimo = nullptr, *CmbTipoEmbarcacionMaritimo = nullptr, *CmbNacionalidadEmbarcacionMaritimo = nullptr,
              *CmbTipoCargaMaritimo = nullptr, *CmbNumAutorizacionNavieroMaritimo = nullptr;
    QLineEdit *TxtNumeroPermisoSCTMaritimo = nullptr, *TxtNombreAseguradoraMaritimo = nullptr, *TxtNumPolizaSeguroMaritimo = nullptr,
              *TxtMatriculaMaritimo = nullptr, *TxtNumeroOMIMaritimo = nullptr, *TxtNombreEmbarcacionMaritimo = nullptr,
              *TxtNumCertITCMaritimo = nullptr, *TxtLineaNavieraMaritimo = nullptr, *TxtNombreAgenteNaviero = nullptr,
              *TxtNumViajeMaritimo = nullptr, *TxtNumConocEmbarque = nullptr;
    QSpinBox *TxtAnioEmbarcacionMaritimo = nullptr;
    QDoubleSpinBox *TxtUnidadesArqueoBrutoMaritimo = nullptr, *TxtEsloraMaritimo = nullptr, *TxtMangaMaritimo = nullptr,
                   *TxtCaladoMaritimo = nullptr, *TDBNPuntal = nullptr;
    QTableWidget *GridContenedoresMaritimo = nullptr;
    // Air
    QComboBox *CmbPermisoSCTAereo = nullptr, *CmbCodigoTransportistaAereo = nullptr, *CmbResidenciaFiscalEmbarcador = nullptr,
              *CmbResidenciaFiscalTrasportista = nullptr;
    QLineEdit *TxtNumeroPermisoSCTAereo = nullptr, *TxtMatriculaAereonaveAereo = nullptr, *TxtNombreAseguradoraAereo = nullptr,
              *TxtNumPolizaSeguroAereo = nullptr, *TxtNumeroGuiaAereo = nullptr, *TxtLugarContratoAereo = nullptr,
              *TxtRFCEmbarcador = nullptr, *TxtNumRegIdtTribEmbarcador = nullptr, *TxtNombreEmbarcador = nullptr,
              *TxtRFCTrasportistaAereo = nullptr, *TxtNumRegIdTribTrasportistaAereo = nullptr, *TxtNombreTrasportistaAereo = nullptr;
    // Rail
    QComboBox *CmbTipoDeServicio = nullptr, *CmbTipoDeTrafico = nullptr;
    QLineEdit *TxtNombreAseguradoraFerroviario = nullptr, *TxtNumPolizaSeguroFerroviario = nullptr,
              *TxtConcesionarioFerroviario = nullptr;
    QTableWidget *GridCarroFerroviario = nullptr, *GridDerechosDePasoFerroviario = nullptr;
    // Lists
    QTableWidget *GridUbicaciones = nullptr, *GridMercancias = nullptr, *GridTiposFigura = nullptr;
    QDoubleSpinBox *TxtPesoBrutoTotalMercancias = nullptr, *TxtPesoNetoTotalMercancias = nullptr,
                   *TxtCargoPorTasacionMercancias = nullptr;
    QComboBox *CmbUnidadPesoMercancias = nullptr;
    QPushButton *CmdAbrirUnidadPeso = nullptr;
    QSpinBox *TxtNumTotalMercancias = nullptr;
    QLineEdit *txtLogInvRecDev = nullptr;
    QPushButton *cmdGuardar = nullptr, *cmdCancelar = nullptr;

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void construir();
    void acomodarPaginas(const Ui::frmComplementoCartaPorte &forma);
    void conectarListas(const Ui::frmComplementoCartaPorte &forma);
    void conectar(const Ui::frmComplementoCartaPorte &forma);
    void LlenarCombosCartaPorte();
    bool hayCatalogos();
    void habilitaCaptura(bool si);
    void CargarEncabezadoCartaPorte();
    bool CargarTransporte(QString *error);
    void leerEncabezado();
    void marca(const FallaCartaPorte &f);
    // A field left: its SAT pattern, the field coloured and the message shown.
    void validaAlSalir(QWidget *campo);
    void reglaRemolque();
    void entregaVersion();
    // "Sí" in its spellings opens the poles, an empty text closes them; a
    // click also takes "sÍ".
    void reglaIstmo(bool clic);
    // The means' own page only, in front; the motor one needs the
    // international-transport answer (false, with its message, without it).
    void eligeTransporte(int pagina);
    bool eligeAutotransporte();
    AutotransporteCP leerAutotransporte() const;
    MaritimoCP leerMaritimo() const;
    AereoCP leerAereo() const;
    void comboCatalogo(QComboBox *combo, QPushButton *buscar, int catalogo);
    void abreLista(const AbridoresCartaPorte::Abridor &abridor, QTableWidget *grid, bool modificar);
    void eliminaLinea(QTableWidget *grid, const QString &tabla, const QString &columna, const QString &fin);

    db::Db &m_db;
    std::unique_ptr<CapturaCartaPorte> m_captura;
    bool m_cargando = false;
    bool m_cerrado = false;
    bool m_sinCatalogos = false;
    QWidget *m_marcado = nullptr; // the field a check last coloured
};

// Registers the window under its name for the invoice window to open.
void RegistrarVentanaCartaPorte();

} // namespace nuv::cartaporte
