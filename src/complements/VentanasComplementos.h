#pragma once
// The capture windows the invoice window opens from its complement picker.
// Each gathers input into its complement's capture model and stages it under
// the invoice capture's key for that complement (a key is drawn on first
// use and handed back to the invoice window).

#include "complements/INE.h"
#include "complements/ImpLocales.h"
#include "complements/Staging.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace nuv::db {
class Db;
}
namespace nuv::lines {
class CampoNumerico;
}

namespace nuv::complements {

// "Impuestos Locales".
class frmImpLocales : public QWidget {
    Q_OBJECT
public:
    explicit frmImpLocales(db::Db &db, QWidget *parent = nullptr);
    const CapturaImpLocales &captura() const { return m_captura; }

    void agregar(bool traslado);  // cmdAgregarTraslados / cmdAgregarRetenciones
    void modificarPartida();      // on the grid's selected row
    void eliminarPartida();
    bool almacenar();             // cmdAlmacenar: false keeps the window open

    QLineEdit *txtDescTraslados, *txtDescRetencion, *txtVersion;
    lines::CampoNumerico *TDBNTasaTraslados, *TDBNImporteTraslado, *TDBNTasaRetencion, *TDBNImporteRetencion,
        *TDBNTotalTraslados, *TDBNTotalRetencion;
    QTableWidget *MSFGImpLocales;
    QPushButton *cmdAgregarTraslados, *cmdAgregarRetenciones, *cmdModificarPartida, *cmdEliminaParitda, *cmdAlmacenar,
        *cmdSalir;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void mostrar();
    void tasaValidada(bool traslado);
    void publicaTotales(const text::Decimal &enCaptura, bool traslado);
    db::Db &m_db;
    CapturaImpLocales m_captura;
    LlaveCaptura m_llave;
};

// "Agregando Complemento INE".
class frmComplementoINE : public QWidget {
    Q_OBJECT
public:
    explicit frmComplementoINE(db::Db &db, QWidget *parent = nullptr);
    void registrar();
    void eliminar();
    bool agregarAFactura(); // cmdAceptar
    void cancelar();

    QComboBox *cmboperacion, *cmbcomite, *cmbentidad, *cmbambito;
    QLineEdit *txtcontabilidad, *txtclaveContabilidad;
    QTableWidget *MSFlexGridINE;
    QPushButton *cmdRegistrar, *cmdElimina, *cmdAceptar, *cmdCancelar;

private:
    void leeCampos();
    void muestraEstado();
    db::Db &m_db;
    CapturaINE m_captura;
    LlaveCaptura m_llave;
};

// "Agregando Complemento Vehiculos Usados".
class frmComplementoVehiculosUsados : public QWidget {
    Q_OBJECT
public:
    explicit frmComplementoVehiculosUsados(db::Db &db, QWidget *parent = nullptr);
    bool agregar(); // cmdAceptar: true when staged

    QLineEdit *txtVersion, *txtClaveVehicular, *txtMarca, *txtTipo, *txtModelo, *txtNumMotor, *txtNumSerie, *txtNIV,
        *txtNumAduana, *txtAduana;
    lines::CampoNumerico *tdbMontoAdquisicion, *TDBNMontoEnajenacion, *TDBNValor;
    QCheckBox *chkAduana;
    QDateEdit *DTPFecha;
    QPushButton *cmdAceptar, *cmdCancelar;

private:
    void aduanaMarcada(bool marcada);
    db::Db &m_db;
    LlaveCaptura m_llave;
};

// "Agregando Complemento IEDU".
class frmComplementoIEDU : public QWidget {
    Q_OBJECT
public:
    explicit frmComplementoIEDU(db::Db &db, QWidget *parent = nullptr);
    bool agregar(); // cmdAceptar: true when staged
    void cancelar();

    QLineEdit *TxtNomAlm, *TxtCurp, *TxtAutRtvoe, *TxtRfcPago, *txtVersion;
    QComboBox *CmbNEducativo;
    QPushButton *cmdAceptar, *cmdCancelar;

private:
    db::Db &m_db;
};

} // namespace nuv::complements
