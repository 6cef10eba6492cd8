#pragma once
// The transport figure dialog: one figure with the parts of transport an
// owner or lessee provides and its domicile. A figure being added holds its
// number from the opening; cancelling it removes the parts added for it.

#include "cartaporte/FiguraTransporte.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace nuv::cartaporte {

class frmFiguraTransporte : public QDialog {
    Q_OBJECT
public:
    // tipoTransporte: the window's transport kind (kept for the opener's sake).
    frmFiguraTransporte(db::Db &db, CapturaCP captura, qint64 partida, const QString &tipoTransporte,
                        std::function<void()> refrescar, QWidget *parent = nullptr);

    void cmbTiposFigura_Click();
    void checkConsiderarDomicilio_Click();
    void CmbPaisDomicilio_Change();
    void CodigoPostalDomicilio_Change();
    void cmdAgregarPartesFigura_Click();
    void cmdModificarPartesFigura_Click();
    void cmdEliminarPartesFigura_Click();
    void LlenarGridPartesTransporte();
    void cmdAgregar_Click();
    void cmdCancelar_Click();
    qint64 Partida() const { return m_partida; }

    QGroupBox *frmTiposFigura = nullptr;
    QComboBox *cmbTiposFigura = nullptr;
    QLineEdit *txtRFCFigura = nullptr;
    QLineEdit *TxtNumeroLicenciaFigura = nullptr;
    QLineEdit *txtNombreFigura = nullptr;
    QComboBox *CmbResidenciaFiscalFigura = nullptr;
    QPushButton *CmdBuscarResidenciaFiscalFigura = nullptr;
    QLineEdit *TxtNumRegIdTribFigura = nullptr;
    QGroupBox *frmPartesFigura = nullptr;
    QComboBox *cmbPartesFigura = nullptr;
    QPushButton *cmdAgregarPartesFigura = nullptr;
    QPushButton *cmdModificarPartesFigura = nullptr;
    QPushButton *cmdEliminarPartesFigura = nullptr;
    QTableWidget *GridPartesTransporte = nullptr;
    QGroupBox *frmDomicilio = nullptr;
    QCheckBox *checkConsiderarDomicilio = nullptr;
    QComboBox *CmbPaisDomicilio = nullptr;
    QPushButton *CmdBuscarPais = nullptr;
    QLineEdit *TxtEstadoDomicilio = nullptr;
    QPushButton *CmdBuscarEstado = nullptr;
    QLineEdit *CodigoPostalDomicilio = nullptr;
    QPushButton *CmdBuscarCodigoPostal = nullptr;
    QLineEdit *TxtMunicipioDomicilio = nullptr;
    QPushButton *CmdBuscarMunicipio = nullptr;
    QLineEdit *TxtLocalidadDomicilio = nullptr;
    QPushButton *CmdBuscarLocalidad = nullptr;
    QLineEdit *TxtColoniaDomicilio = nullptr;
    QPushButton *CmdBuscarColonia = nullptr;
    QLineEdit *TxtCalleDomicilio = nullptr;
    QLineEdit *TxtNumExteriorDomicilio = nullptr;
    QLineEdit *TxtNumInteriorDomicilio = nullptr;
    QLineEdit *TxtReferenciaDomicilio = nullptr;
    QPushButton *cmdAgregar = nullptr;
    QPushButton *cmdCancelar = nullptr;

protected:
    void done(int r) override;

private:
    FiguraTransporte figura() const;
    void cargar();
    QWidget *campo(const QString &columna) const;

    db::Db &m_db;
    CapturaFigura m_figuras;
    qint64 m_partida;
    qint64 m_parteActual = 0;
    // The part line the domicile is stored beside: the line last stored or
    // chosen in the parts list, else the one it was stored beside before.
    qint64 m_parteDomicilio = 0;
    QString m_paisLeido; // the country key the staged domicile holds
    bool m_nuevo;
    bool m_enCascada = false;
    QString m_tipoTransporte;
    std::function<void()> m_refrescar;
};

int AbrirFiguraTransporte(db::Db &db, const CapturaCP &c, qint64 partida, const QString &tipoTransporte,
                          std::function<void()> refrescar, QWidget *parent = nullptr);

} // namespace nuv::cartaporte
