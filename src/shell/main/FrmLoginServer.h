#pragma once
// Server set-up: the connection settings (engine, server, port, account,
// central database) and the registered taxpayer, checked and tried before
// they are kept.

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

// Checks the RFC, opens the connection with the typed data and, when it
// opens, makes it the program's connection and writes the settings (when a
// store is given). The registered name and RFC change only when a database
// is named. The reason of a failed connection is left in *error.
ResultadoServidor AceptarServidor(const DatosServidor& datos, Sistema& s, settings::Store* store,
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

    // The store written after a successful connection (the program's own unless set).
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
