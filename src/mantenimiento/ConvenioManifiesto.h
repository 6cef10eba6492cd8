#pragma once
// The window in which a taxpayer signs the DFacture service agreement with
// its CSD. No window opens it: a caller sets the taxpayer and the count of
// earlier deferrals, shows it, and reads FirmoManifiesto after it hides.

#include "mantenimiento/ConvenioDFacture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <functional>

namespace nuv::mantenimiento {

class frmManifiestoDfacture : public QWidget {
    Q_OBJECT
public:
    explicit frmManifiestoDfacture(QWidget* parent = nullptr);

    bool FirmoManifiesto = false;
    QString SRfcCliente;
    QString SNombreContribuyente;
    int NVeces = 0;

    // Fills the taxpayer, the series' certificate and key, and the buttons.
    void Form_Load();
    bool validainformacion();
    // The certificate and key pickers: a certificate is taken only when it
    // passes the taxpayer's checks; the key is tested when signing.
    void cmdArchivoCer_Click();
    void cmdArchivoLlave_Click();
    void cmdFirmar_Click();
    void cmdAceptar_Click();
    void cmdCancelar_Click();

    // Seams: the program folder, the DFacture account, and how the signed
    // agreement is opened for reading.
    QString carpetaPrograma;
    std::function<std::optional<CuentaDFacture>(QString*)> cuenta;
    std::function<void(const QString&)> abrirDocumento;
    // The open-file dialog: a title-less picker with a filter; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& filtro)> elegirArchivo;

    QString RutaCertificado;
    QString RutaLlave;
    QLabel* Label1;
    QLabel* lblRFC;
    QLabel* lblContribuyente;
    QLineEdit* TxtCertificado;
    QLineEdit* TxtArchiCerti;
    QPushButton* cmdArchivoCer;
    QLineEdit* txtllave;
    QPushButton* cmdArchivoLlave;
    QLineEdit* txtContrasena;
    QPushButton* cmdFirmar;
    QPushButton* cmdAceptar;
    QPushButton* cmdCancelar;

private:
    void vaciaCertificado();
};

} // namespace nuv::mantenimiento
