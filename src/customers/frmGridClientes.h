#pragma once
// "Catálogo de Clientes": the customer list, its search, its editor buttons
// and its export; in pick mode (Accion 5) a double-click hands the customer
// to the capture window that opened it.

#include "customers/Clientes.h"
#include "shell/grids/ListaCatalogo.h"

#include <functional>

namespace nuv::customers {

class frmClientes;

class frmGridClientes : public shell::ListaCatalogo {
    Q_OBJECT
public:
    static constexpr int kAccionElegir = 5;

    frmGridClientes(db::Db& db, shell::FuentePermisos& permisos, int accion = 0, QWidget* parent = nullptr);

    // Pick mode: receives the picked customer (the capture window copies it
    // with CopiaAReceptor).
    std::function<void(const Cliente&)> alElegir;
    // How the editor is shown (modal by default; tests answer it directly).
    std::function<void(frmClientes&)> muestraEditor;

    // Rereads every customer by number (what the editor calls after a write).
    void ActualizaGridClientes() { actualiza(); }
    void agregar();
    void modificar();
    void eliminar();
    void exportar();
    void elige(); // the grid's double-click
    const QList<Cliente>& filas() const { return m_filas; }

protected:
    QList<QStringList> leeTodas(QString* error) override;
    QList<QStringList> buscaFilas(int columna, const QString& texto, QString* error) override;

private:
    QList<QStringList> guarda(const QList<Cliente>& filas);
    void abreEditor(Accion accion);

    db::Db& m_db;
    shell::FuentePermisos& m_permisos;
    int m_accion;
    QList<Cliente> m_filas;
};

// Puts "frmGridClientes" into the main window's registry.
void registerCustomerWindows();

} // namespace nuv::customers
