#pragma once
// The migration window: connects to an older product's databases, shows the
// issuer, branches, customers and articles of the picked one and copies the
// ticked parts into the current company database.

#include "mantenimiento/MigracionDatos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QWidget>
#include <functional>
#include <memory>

namespace nuv::mantenimiento {

class FrmMigrarDatos : public QWidget {
    Q_OBJECT
public:
    explicit FrmMigrarDatos(QWidget* parent = nullptr);
    ~FrmMigrarDatos() override;

    // Handlers.
    void CmdConectarNuvfac_Click();
    void CmbBDNuvfac_Click();
    void CmdCopiarCFDaCFDi_Click();
    void CmdDesconectarNuvfac_Click();

    void LlenarComboBD();
    void LimpiarCmbBDNuvfac();
    void LimpiarMSFG();
    void CerrarConeccioncnNUVFAC();
    void LLenarMSFG(const QString& base);
    QString ObtenerNombreDePc();
    bool AbreConexionCFD(const ConexionAnterior& conexion);
    void MuestraError(const QString& clase, const QString& funcion, const QString& texto);

    // Seams: where an older product's databases are (the settings store
    // unless replaced), the computer name, and how a password is sealed.
    std::function<ConexionAnterior(SistemaAnterior)> conexionSistema;
    std::function<QString()> nombreEquipo;
    std::function<std::optional<QString>(const QString&)> protegerPassword;

    bool conectado() const { return cnNUVFAC != nullptr; }
    const DatosOrigen& origen() const { return m_origen; }

    QGroupBox* FrameCFD;
    QRadioButton* Option1;
    QRadioButton* Option2;
    QPushButton* CmdConectarNuvfac;
    QPushButton* CmdDesconectarNuvfac;
    QComboBox* CmbBDNuvfac;
    QPushButton* CmdCopiarCFDaCFDi;
    QLabel* LblRfcOrigen;
    QLabel* LblRfcDestino;
    QCheckBox* ChkContribuyente;
    QCheckBox* ChkSucursales;
    QCheckBox* ChkClientes;
    QCheckBox* ChkArticulos;
    QTableWidget* MSFGContribuyenteCFD;
    QTableWidget* MSFGSucursalesCFD;
    QTableWidget* MSFGClientesCFD;
    QTableWidget* MSFGArticulosCFD;
    QLabel* LblTotalRegistrosContribuyente;
    QLabel* LblTotalRegistrosSucursales;
    QLabel* LblTotalRegistrosClientes;
    QLabel* LblTotalRegistrosArticulos;
    QListWidget* List1;

private:
    void MuestraMensaje(const QString& texto);
    // An error line of a procedure.
    void reporta(const QString& clase, const QString& funcion, const QString& descripcion, const db::Db* conexion = nullptr);
    void FormatearMSFG();
    QTableWidget* grid(Parte p) const;
    QLabel* cuenta(Parte p) const;

    std::unique_ptr<db::Db> cnNUVFAC;
    DatosOrigen m_origen;
    bool m_cargado = false; // the issuer's statement ran on the picked database
};

} // namespace nuv::mantenimiento
