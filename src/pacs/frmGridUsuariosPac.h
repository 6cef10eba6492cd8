#pragma once
// The PAC accounts list ("Consulta Usuarios PAC") and its edit window
// ("Modificando un Pac"). The windows only gather input; UsuariosPacs does
// the work.

#include "pacs/UsuariosPacs.h"
#include "pacs/VentanaEdicionPac.h"
#include "shell/grids/ListaCatalogo.h"

#include <QPointer>

class QComboBox;
class QLineEdit;

namespace nuv::db {
class Db;
}

namespace nuv::pacs {

class frmUsuariosPacs;

class frmGridUsuariosPac : public shell::ListaCatalogo {
    Q_OBJECT
public:
    explicit frmGridUsuariosPac(db::Db &db, QWidget *parent = nullptr);
    static QWidget *crearVentana(QWidget *parent);

    // Reloads the whole list and sets the search column back to "PAC".
    void ActualizaGridUsuariosPacs() { actualiza(); }
    void modificar(); // Modificar on the current line

    using ListaCatalogo::cmbBuscar;
    using ListaCatalogo::DataGrid1;
    using ListaCatalogo::Text1;

    QPushButton *cmdModificar = nullptr;
    frmUsuariosPacs *edicion() const { return m_edicion; }

protected:
    QList<QStringList> leeTodas(QString *error) override;
    QList<QStringList> buscaFilas(int columna, const QString &texto, QString *error) override;

private:
    QList<QStringList> muestra(const std::optional<QList<CuentaPacVista>> &filas);
    UsuariosPacs m_logica;
    QList<CuentaPacVista> m_filas;
    QPointer<frmUsuariosPacs> m_edicion;
};

class frmUsuariosPacs : public frmEdicionPac {
    Q_OBJECT
public:
    frmUsuariosPacs(UsuariosPacs &logica, QWidget *parent = nullptr);
    // Fills the fields from one account; the password is never shown.
    void carga(const CuentaPacVista &cuenta, const QString &contrato);
    bool guardar() override; // Guardar

    QComboBox *cmbPac = nullptr;
    QLineEdit *txtUserPac = nullptr;
    QLineEdit *txtPasswordPac = nullptr;
    QLineEdit *txtContrato = nullptr;
    QPushButton *CmdGuardar = nullptr;

private:
    UsuariosPacs &m_logica;
    QString m_rfc;
    bool m_passwordEscrita = false;
};

} // namespace nuv::pacs
