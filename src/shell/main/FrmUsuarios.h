#pragma once
// The users window (add, change or delete one user) and the user browser.

#include "shell/main/Permisos.h"
#include "shell/main/Usuarios.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>

namespace nuv::shell {

class FrmUsuarios : public QWidget {
    Q_OBJECT
public:
    explicit FrmUsuarios(QWidget* parent = nullptr);

    // Shows the user `usuario` in mode `accion` (also when already open:
    // the window then acts on the new request only).
    void abrir(AccionUsuario accion, const QString& usuario);

    AccionUsuario Accion = AccionUsuario::Agregar;
    QString USUARIO;

    void setFuentePermisos(FuentePermisos* p) { m_permisos = p; }
    QLineEdit* TxtLogin;
    QLineEdit* TxtContra;
    QLineEdit* TxtNombre;
    QCheckBox* chkPactivado;
    QCheckBox* chkPTodos;
    QMap<QString, QCheckBox*> checks; // flag column → box
    QPushButton* cmdAceptar;
    QPushButton* cmdSalir;

public slots:
    void aceptar();
    void salir();

signals:
    void cerrado();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void limpiarcampo();
    void MostrarDatos();
    void recargarPermisos();
    FuentePermisos* m_permisos = nullptr;
};

class BrwUsuarios : public QWidget {
    Q_OBJECT
public:
    explicit BrwUsuarios(QWidget* parent = nullptr);

    void setFuentePermisos(FuentePermisos* p) { m_permisos = p; }
    // Runs the query for the current column and text.
    void consultar();
    // What an activation does: query, then the column back to "Nombre".
    void activar();

    QLineEdit* Text1;
    QComboBox* Combo1;
    QTableWidget* DGRIDCLIENTE;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command4;
    FrmUsuarios* ventanaUsuarios() const { return m_frm.data(); }

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void pedir(AccionUsuario accion, const QString& flag);
    FuentePermisos& permisos() { return m_permisos ? *m_permisos : permisosSistema(); }
    FuentePermisos* m_permisos = nullptr;
    QPointer<FrmUsuarios> m_frm;
    bool m_consultando = false;
};

} // namespace nuv::shell
