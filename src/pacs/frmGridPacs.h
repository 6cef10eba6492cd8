#pragma once
// The PAC list windows ("Consulta Pacs" and its edit window): the rows of
// PACS by ID, a PAC added after the largest ID, and the eight SOAP actions
// and addresses of one PAC changed. Nothing in the menus opens them.

#include "pacs/ListaPacs.h"
#include "pacs/VentanaEdicionPac.h"
#include "shell/grids/ListaCatalogo.h"

#include <QPointer>
#include <array>

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace nuv::pacs {

class frmPacs;

class frmGridPacs : public shell::ListaCatalogo {
    Q_OBJECT
public:
    explicit frmGridPacs(db::Db &db, QWidget *parent = nullptr);
    static QWidget *crearVentana(QWidget *parent);

    void ActualizaGridPacs() { actualiza(); }
    void agregar();   // Agregar: an empty edit window in add mode
    void modificar(); // Modificar on the current line

    // Pick mode (Accion 5): no Agregar nor Modificar; picking a line (double
    // click) copies it into `destino` and closes the list.
    static constexpr int kAccionElegir = 5;
    void eligePara(frmPacs *destino);
    int accion() const { return m_accion; }
    void elige();

    QPushButton *cmdAgregar = nullptr;
    QPushButton *cmdModificar = nullptr;
    frmPacs *edicion() const { return m_edicion; }

    using ListaCatalogo::cmbBuscar;
    using ListaCatalogo::DataGrid1;
    using ListaCatalogo::Text1;

protected:
    QList<QStringList> leeTodas(QString *error) override;
    QList<QStringList> buscaFilas(int columna, const QString &texto, QString *error) override;

private:
    QList<QStringList> muestra(const std::optional<QList<PacListado>> &filas);
    frmPacs *abreEdicion(int accion);
    ListaPacs m_logica;
    QList<PacListado> m_filas;
    QPointer<frmPacs> m_edicion;
    QPointer<frmPacs> m_destino;
    int m_accion = 0;
};

class frmPacs : public frmEdicionPac {
    Q_OBJECT
public:
    enum Accion { Agregar = 1, Modificar = 2, Eliminar = 3 };
    frmPacs(ListaPacs &logica, int accion, QWidget *parent = nullptr);
    int accion() const { return m_accion; }
    void carga(const FilaPac &p);
    // Aceptar: checks the required texts, then adds or changes the row.
    bool guardar() override;

    QSpinBox *txtId = nullptr;
    QSpinBox *txtPartida = nullptr;
    QSpinBox *txtPrincipal = nullptr;
    QComboBox *cmbPac = nullptr;
    // URLSOAP, URLPOST, URLSOAPCAN, URLPOSTCAN, URLSOAPRET, URLPOSTRET,
    // URLSOAPRETCAN, URLPOSTRETCAN
    std::array<QLineEdit *, 8> txtUrl{};
    QPushButton *cmdAceptar = nullptr;

private:
    FilaPac fila() const;
    bool requeridosCompletos();
    ListaPacs &m_logica;
    int m_accion;
};

} // namespace nuv::pacs
