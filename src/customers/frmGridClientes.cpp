#include "customers/frmGridClientes.h"

#include "customers/frmClientes.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "shell/grids/ExportaCSV.h"
#include "shell/main/Comandos.h"

#include <QPushButton>
#include <QTableWidget>

namespace nuv::customers {

frmGridClientes::frmGridClientes(db::Db& db, shell::FuentePermisos& permisos, int accion, QWidget* parent)
    : shell::ListaCatalogo(QStringLiteral("frmGridClientes"), QStringLiteral("Catálogo de Clientes"), kEntradasBuscar,
                           ColumnasGridClientes(), parent),
      m_db(db), m_permisos(permisos), m_accion(accion)
{
    auto* cmdAgregar = agregaBoton("cmdAgregar", "&Agregar");
    auto* cmdModificar = agregaBoton("cmdModificar", "&Modificar");
    auto* cmdEliminar = agregaBoton("cmdEliminar", "&Eliminar");
    auto* CmdExportar = agregaBoton("CmdExportar", "Exportar");
    if (m_accion == kAccionElegir)
        for (QPushButton* b : {cmdAgregar, cmdModificar, cmdEliminar})
            b->hide();

    muestraEditor = [](frmClientes& editor) { editor.exec(); };
    connect(cmdAgregar, &QPushButton::clicked, this, &frmGridClientes::agregar);
    connect(cmdModificar, &QPushButton::clicked, this, &frmGridClientes::modificar);
    connect(cmdEliminar, &QPushButton::clicked, this, &frmGridClientes::eliminar);
    connect(CmdExportar, &QPushButton::clicked, this, &frmGridClientes::exportar);
    connect(DataGrid1, &QTableWidget::cellDoubleClicked, this, &frmGridClientes::elige);
    actualiza();
}

QList<QStringList> frmGridClientes::guarda(const QList<Cliente>& filas)
{
    m_filas = filas;
    QList<QStringList> textos;
    for (const Cliente& c : filas)
        textos << FilaGrid(c);
    return textos;
}

QList<QStringList> frmGridClientes::leeTodas(QString* error) { return guarda(LeeClientes(m_db, error)); }

QList<QStringList> frmGridClientes::buscaFilas(int columna, const QString& texto, QString* error)
{
    const QList<Cliente> filas = BuscaClientes(m_db, columna == 1 ? BuscarPor::RFC : BuscarPor::Contribuyente, texto, error);
    return error->isEmpty() ? guarda(filas) : QList<QStringList>{};
}

void frmGridClientes::abreEditor(Accion accion)
{
    frmClientes editor(m_db, m_permisos, accion, false, this);
    if (accion != Accion::Agregar)
        editor.cargaFila(m_filas[filaActual()]);
    editor.alGuardar = [this] { ActualizaGridClientes(); };
    muestraEditor(editor);
    actualiza(); // the list comes back active
}

void frmGridClientes::agregar()
{
    if (shell::VerificaPermisoCatalogo(m_permisos, QStringLiteral("p_agregar_clientes"), QStringLiteral("NUVCFDI")))
        abreEditor(Accion::Agregar);
}

void frmGridClientes::modificar()
{
    if (filaActual() >= 0)
        abreEditor(Accion::Modificar);
}

void frmGridClientes::eliminar()
{
    if (filaActual() >= 0)
        abreEditor(Accion::Eliminar);
}

void frmGridClientes::exportar()
{
    const QString titulo = QStringLiteral("Exportación de Clientes");
    const QString ruta = shell::PideArchivoGuardar(this, shell::NombreExportacion(QStringLiteral("Clientes")));
    if (ruta.isEmpty())
        return; // cancelled: nothing is written
    QString error;
    if (!ExportaClientes(m_db, ruta, &error)) {
        ui::messages().error(QStringLiteral("No se pudo exportar el archivo ") + ruta + QStringLiteral(": ") + error, titulo);
        return;
    }
    ui::messages().info(QStringLiteral("Clientes Exportados."), titulo);
}

void frmGridClientes::elige()
{
    if (m_accion != kAccionElegir)
        return;
    const int r = filaActual();
    if (r >= 0 && r < m_filas.size() && alElegir)
        alElegir(m_filas[r]);
    close();
}

void registerCustomerWindows()
{
    shell::ventanas().registrar(QStringLiteral("frmGridClientes"), [](QWidget* parent) -> QWidget* {
        db::Db* db = shell::sistema().db();
        return db ? new frmGridClientes(*db, shell::permisosSistema(), 0, parent) : nullptr;
    });
}

} // namespace nuv::customers
