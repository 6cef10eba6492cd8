#pragma once
// The location dialog of the Carta Porte window: one origin or destination
// with its domicile. It gathers the fields and hands them to the location
// rules, which check and stage them; cancelling writes nothing.

#include "cartaporte/SelectorCatalogo.h"
#include "cartaporte/UbicacionCP.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QTimeEdit;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace nuv::cartaporte {

class frmComplementoCartaPorteUbicacion : public QDialog {
    Q_OBJECT
public:
    frmComplementoCartaPorteUbicacion(CapturaCartaPorte &captura, int partida, QWidget *parent = nullptr);

    const int Partida;
    // Loads the location of Partida (when not 0) and the opening values.
    void Form_Load();
    void cmdAgregar_Click();
    // The postal-code look-up the pause after typing would run, at once.
    void BuscarCodigoPostalAhora();

    QComboBox *cbTipoUbicacion = nullptr;
    QLineEdit *txtIDUbicaciones = nullptr, *TxtRFCRemitenteDestinatarios = nullptr, *TxtNombreRemitenteDestinatario = nullptr,
              *TxtNumRegIdTrib = nullptr, *TxtNombreEstacion = nullptr;
    QComboBox *CmbResidenciaFiscal = nullptr, *CmbTipoEstacion = nullptr, *CmbNumEstacion = nullptr, *CmbNavegacionTrafico = nullptr;
    QDateEdit *TxtFechaSalidaLlegada = nullptr;
    QTimeEdit *TxtHoraSalidaLlegada = nullptr;
    QDoubleSpinBox *TxtDistanciaRecorrida = nullptr;
    QCheckBox *ChkConsiderarDomicilio = nullptr;
    QGroupBox *FrameDomicilio = nullptr;
    QComboBox *CmbPaisDomicilio = nullptr;
    QLineEdit *TxtEstadoDomicilio = nullptr, *CodigoPostalDomicilio = nullptr, *TxtMunicipioDomicilio = nullptr,
              *TxtLocalidadDomicilio = nullptr, *TxtColoniaDomicilio = nullptr, *TxtCalleDomicilio = nullptr,
              *TxtNumExteriorDomicilio = nullptr, *TxtNumInteriorDomicilio = nullptr, *TxtReferenciaDomicilio = nullptr;
    QPushButton *cmdAgregar = nullptr, *CmdCancelar = nullptr;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    UbicacionCP leer() const;
    void cargar(const UbicacionCP &u);
    void reglasPais();
    void abrePicker(int catalogo, QWidget *destino, const FiltrosCatalogoCP &filtros);

    CapturaCartaPorte &m_captura;
    bool m_cargando = false;
    // The fields a click turns white again.
    QList<QWidget *> m_blancoAlClic;
};

// Opens the dialog for the window's locations list.
bool AbrirUbicacionCartaPorte(CapturaCartaPorte &captura, int partida, QWidget *padre);

} // namespace nuv::cartaporte
