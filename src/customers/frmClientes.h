#pragma once
// The customer editor ("Catálogo de Clientes") and its earlier form: moves
// values between its controls and an EditorCliente; checks and writes live
// in Clientes.h.

#include "customers/Clientes.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace nuv::customers {

class frmClientes : public QDialog {
    Q_OBJECT
public:
    // anterior: the earlier form (frmClientes_ORIGINAL).
    frmClientes(db::Db& db, shell::FuentePermisos& permisos, Accion accion, bool anterior = false,
                QWidget* parent = nullptr);

    // Modify and delete: the list's row, then the held keys shown.
    void cargaFila(const Cliente& fila);
    EditorCliente& modelo() { return m_e; }
    // Run after a successful write (the list rereads its rows).
    std::function<void()> alGuardar;

    // "&Aceptar"; true when written (the window then closes).
    bool aceptar();
    QWidget* campo(const QString& nombre) const;

private:
    void aModelo();
    void aControles();
    void ajustaCurp();
    void marca(const QStringList& validos, const QString& fallido);

    db::Db& m_db;
    shell::FuentePermisos& m_permisos;
    EditorCliente m_e;
    QSpinBox* tdbCliente;
    QLineEdit *txtNombreCliente, *txtRFC, *txtDireccion, *txtColonia, *txtCiudad, *txtDelegacion, *txtEstado,
        *txtCodigoPostal, *txtPais, *txtCorreoElectronico, *txtNumCtaPag, *txtCurp, *txtNumReg;
    QLineEdit* txtPlazo = nullptr;  // earlier form
    QSpinBox* tdbPlazo = nullptr;   // live form
    QComboBox* txtMetodoPago;
    QComboBox* txtRegimenFiscalReceptor = nullptr;
    QRadioButton *optNacional, *optExtranjero, *opttnacional, *opttextranjero;
};

} // namespace nuv::customers
