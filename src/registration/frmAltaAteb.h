#pragma once
// The registration windows: frmAltaAteb at the first start (connection and
// taxpayer) and frmAltaAtebNuevoContribuyente for a further taxpayer (the
// taxpayer only). They gather the input and hand it to AltaAteb or
// AltaNuevoContribuyente.

#include "registration/AltaAteb.h"
#include "registration/AltaNuevoContribuyente.h"
#include "registration/BusquedaRfc.h"
#include "platform/ui/EtiquetaPulsable.h"
#include "shell/core/CifradoConexion.h"

#include <QDialog>
#include <QHash>

class QGroupBox;
class QLineEdit;

namespace Ui {
class frmAltaAteb;
}
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace nuv::registration {

using nuv::ui::EtiquetaPulsable;

class frmAltaAteb : public QDialog {
    Q_OBJECT
public:
    frmAltaAteb(shell::Sistema& s, ConfiguracionAppAdmin configuracion, QWidget* parent = nullptr);
    ~frmAltaAteb() override;

    // Puts the values into the boxes / reads them back.
    void cargar(const DatosRegistro& d);
    DatosRegistro datos() const;
    // After an acceptance: the values as registered (trimmed, in capitals,
    // the database named), which may differ from what the boxes hold.
    const DatosRegistro& aceptados() const { return m_datos; }
    bool OKCFDi() const { return m_ok; }

    QLineEdit* caja(const QString& nombreCampo) const { return m_cajas.value(nombreCampo); }
    EtiquetaPulsable* lblAceptar() const { return m_aceptar; }
    EtiquetaPulsable* lblCancelar() const { return m_cancelar; }
    shell::CajaCifrado* cifrado() const { return m_cifrado; }

    // The servers the RFC look-up searches (replaceable in tests).
    AbreInstancia abreInstancia;
    // The RFC button and Enter: the RFC check, then the look-up.
    void CmdRFC_Click();

protected:
    explicit frmAltaAteb(QWidget* parent);
    void construye(bool conConexion);
    void showEvent(QShowEvent* event) override;
    // The window manager's frame may come after the window is shown.
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The acceptance; false keeps the window open.
    virtual void lblAceptar_Click();
    virtual void txtRFC_Validate();
    // What the checks colour and focus: the boxes of this window.
    SenalCampo senal();
    // Places the frames and the labels, with or without the connection frame.
    void coloca(bool conConexion);
    void BuscarDatosContribuyente(const QString& rfc);

    std::unique_ptr<Ui::frmAltaAteb> ui;
    QHash<QString, QLineEdit*> m_cajas;
    EtiquetaPulsable* m_aceptar = nullptr;
    EtiquetaPulsable* m_cancelar = nullptr;
    QPushButton* cmdOK = nullptr;

private:
    void actualizaConexion();

    std::unique_ptr<AltaAteb> m_alta;
    bool m_ok = false;
    DatosRegistro m_datos;
    QGroupBox* Frame1 = nullptr;
    QRadioButton* m_integrada = nullptr;
    QRadioButton* m_servidor = nullptr;
    bool m_probada = false;                          // the server answered with the loaded data
    db::Engine m_motorProbado = db::Engine::SQLite;  // with this engine
    QLineEdit* txtServerName = nullptr;
    QLineEdit* txtDatabase = nullptr;
    QSpinBox* m_puerto = nullptr;
    QLineEdit* txtUserName = nullptr;
    QLineEdit* txtPassword = nullptr;
    shell::CajaCifrado* m_cifrado = nullptr;
    QGroupBox* m_datosFrame = nullptr;
};

class frmAltaAtebNuevoContribuyente : public frmAltaAteb {
    Q_OBJECT
public:
    frmAltaAtebNuevoContribuyente(shell::Sistema& s, ConfiguracionAppAdmin configuracion, QWidget* parent = nullptr);
    AltaNuevoContribuyente& alta() { return *m_alta; }

protected:
    void lblAceptar_Click() override;
    void txtRFC_Validate() override;
    void reject() override;

private:
    std::unique_ptr<AltaNuevoContribuyente> m_alta;
};

// Opens the new-taxpayer window without blocking its parent.
frmAltaAtebNuevoContribuyente* MostrarAltaNuevoContribuyente(QWidget* parent, shell::Sistema& s = shell::sistema());

} // namespace nuv::registration
