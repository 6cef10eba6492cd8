#pragma once
// Server set-up: the connection data (engine, server, port, account,
// database) and the registered taxpayer, checked and tried; the connection
// opened becomes the program's.

#include "platform/settings/Connection.h"
#include "platform/ui/EtiquetaPulsable.h"
#include "shell/core/CifradoConexion.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace nuv::shell {

struct Sistema;

struct DatosServidor {
    QString nombre; // registered taxpayer
    QString rfc;
    settings::ConnectionValues conexion;
};

enum class ResultadoServidor { RfcInvalido, Conectado, SinConexion };

// Checks the RFC and, when a database is named, takes the typed name and RFC
// as the registered taxpayer; then opens the program's connection with the
// typed data (ConectarBaseDatos; no database: the server's own). Nothing is
// written to the settings. The reason of a failed connection is left in
// *error.
ResultadoServidor AceptarServidor(const DatosServidor& datos, Sistema& s,
                                  const QString& instanciaPorOmision = QStringLiteral("nuvcfdi"),
                                  QString* error = nullptr);

class FrmLoginServer : public QDialog {
    Q_OBJECT
public:
    explicit FrmLoginServer(QWidget* parent = nullptr);

    bool ConexionAceptada = false;

    QLineEdit* txtanombrede;
    QLineEdit* txtRFC;
    QComboBox* cmbMotor;
    QLineEdit* txtServerName;
    QSpinBox* txtPuerto;
    QLineEdit* txtUserName;
    QLineEdit* txtPassword;
    QLineEdit* txtDatabase;
    CajaCifrado* cifrado;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    // Clickable captions with the buttons' own actions.
    ui::EtiquetaPulsable* lblAceptar;
    ui::EtiquetaPulsable* lblCancelar;

    // The store the data folder and the default instance are read from (the program's own unless set).
    void setStore(settings::Store* store) { m_store = store; }

public slots:
    void aceptar();
    void cancelar();

protected:
    void showEvent(QShowEvent* e) override;

private:
    settings::Store* m_store = nullptr;
    std::unique_ptr<settings::Store> m_ownStore;
};

} // namespace nuv::shell
