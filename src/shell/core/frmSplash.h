#pragma once
// The start window: product caption, company list, login and password.
// The work is done by Arranque and InicioSesion; this window only gathers
// input and shows the outcome.

#include "shell/core/Arranque.h"
#include "shell/core/InicioSesion.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace nuv::ui {
class EtiquetaPulsable;
}

namespace nuv::shell {

class frmSplash : public QDialog {
    Q_OBJECT
public:
    explicit frmSplash(Sistema& s = sistema(), QString carpetaConfiguracion = {}, QWidget* parent = nullptr);

    // The window's load: product caption, settings, start-up connection and
    // update check. False when the program must end.
    bool Cargar();
    void IniciarProyecto();

    // Runs the login as the accept button does.
    void lblAceptar_Click();

    QComboBox* cmbEmpresa = nullptr;
    QLineEdit* txtUserName = nullptr;
    QLineEdit* txtPassword = nullptr;
    QLabel* lblProductName = nullptr;
    QLabel* lblEmpresa = nullptr;
    QLabel* lblLabels[4] = {};
    QLabel* lblPrimerIngreso = nullptr;
    ui::EtiquetaPulsable* lblAceptar = nullptr;
    ui::EtiquetaPulsable* lblCancelar = nullptr;
    QPushButton* cmdAccept = nullptr;
    QPushButton* cmdCancel = nullptr;

    // True once the login succeeded and the main window was started.
    bool sesionIniciada() const { return m_sesionIniciada; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void LlenarEmpresas();
    void cmbEmpresa_Click(int index);
    void marcaLogin(bool valido);
    void rechazaLogin(InicioSesion::Resultado r);

    Sistema& m_s;
    Arranque m_arranque;
    InicioSesion m_sesion;
    bool m_empresasLlenas = false;
    bool m_sesionIniciada = false;
};

} // namespace nuv::shell
