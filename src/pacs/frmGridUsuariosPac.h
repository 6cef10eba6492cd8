#pragma once
// The PAC accounts list ("Consulta Usuarios PAC") and its edit window
// ("Modificando un Pac"). The windows only gather input; UsuariosPacs does
// the work.

#include "pacs/UsuariosPacs.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace nuv::pacs {

class frmUsuariosPacs;

class frmGridUsuariosPac : public QWidget {
    Q_OBJECT
public:
    explicit frmGridUsuariosPac(db::Db &db, QWidget *parent = nullptr);
    static QWidget *crearVentana(QWidget *parent);

    // Reloads the whole list and sets the search column back to "PAC".
    void ActualizaGridUsuariosPacs();
    void buscar();
    void modificar(); // Modificar on the current line

    QComboBox *cmbBuscar = nullptr;
    QLineEdit *Text1 = nullptr;
    QTableWidget *DataGrid1 = nullptr;
    QPushButton *cmdModificar = nullptr;
    frmUsuariosPacs *edicion() const { return m_edicion; }

protected:
    bool event(QEvent *e) override;

private:
    void muestra(const std::optional<QList<CuentaPacVista>> &filas, const QString &error);
    UsuariosPacs m_logica;
    QList<CuentaPacVista> m_filas;
    QPointer<frmUsuariosPacs> m_edicion;
};

class frmUsuariosPacs : public QWidget {
    Q_OBJECT
public:
    frmUsuariosPacs(UsuariosPacs &logica, QWidget *parent = nullptr);
    // Fills the fields from one account; the password is never shown.
    void carga(const CuentaPacVista &cuenta, const QString &contrato);
    bool guardar(); // Guardar: true when saved (the window then closes)

    QLineEdit *cmbPac = nullptr;
    QLineEdit *txtUserPac = nullptr;
    QLineEdit *txtPasswordPac = nullptr;
    QLineEdit *txtContrato = nullptr;
    QPushButton *CmdGuardar = nullptr;
    QPushButton *cmdCancelar = nullptr;

private:
    UsuariosPacs &m_logica;
    QString m_rfc;
    bool m_passwordEscrita = false;
};

} // namespace nuv::pacs
