#include "articles/frmGridArticulos.h"

#include "articles/frmArticulos.h"
#include "platform/ui/Colocacion.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "shell/grids/ExportaCSV.h"
#include "shell/main/Comandos.h"

#include <QPushButton>

namespace nuv::articles {

frmGridArticulos::frmGridArticulos(db::Db& db, shell::FuentePermisos& permisos, bool anterior, QWidget* parent)
    : shell::ListaCatalogo(anterior ? QStringLiteral("frmGridArticulos_ORIGINAL") : QStringLiteral("frmGridArticulos"),
                           QStringLiteral("Catálogo de Artículos"), kEntradasBuscar, ColumnasGridArticulos(anterior), parent),
      m_db(db), m_permisos(permisos), m_anterior(anterior)
{
    ui::colocaEnEsquina(this);
    // Its drawn size (7560 × 6435 twips); the grid scrolls to the columns
    // beyond it.
    resize(7560 / 15, 6435 / 15);
    alineaDerecha(3); // the price
    if (!anterior)
        connect(agregaBoton("CmdExportar", "Exportar"), &QPushButton::clicked, this, &frmGridArticulos::exportar);
    connect(agregaBoton("cmdAgregar", "&Agregar"), &QPushButton::clicked, this, &frmGridArticulos::agregar);
    connect(agregaBoton("cmdModificar", "&Modificar"), &QPushButton::clicked, this, &frmGridArticulos::modificar);
    connect(agregaBoton("cmdEliminar", "&Eliminar"), &QPushButton::clicked, this, &frmGridArticulos::eliminar);
    // A window of its own beside the list; over a list that was itself
    // opened modally (from the line dialog) it is modal too, or it could not
    // be used.
    muestraEditor = [this](frmArticulos& editor) {
        if (window()->windowModality() != Qt::NonModal) {
            editor.setWindowModality(Qt::WindowModal);
            editor.exec();
        } else {
            editor.show();
            editor.raise();
            editor.activateWindow();
        }
    };
    actualiza();
}

QList<QStringList> frmGridArticulos::guarda(const QList<Articulo>& filas)
{
    m_filas = filas;
    QList<QStringList> textos;
    for (const Articulo& a : filas)
        textos << FilaGrid(a, m_anterior);
    return textos;
}

QList<QStringList> frmGridArticulos::leeTodas(QString* error) { return guarda(LeeArticulos(m_db, error)); }

QList<QStringList> frmGridArticulos::buscaFilas(int columna, const QString& texto, QString* error)
{
    const QList<Articulo> filas =
        BuscaArticulos(m_db, columna == 1 ? BuscarPor::Descripcion : BuscarPor::Articulo, texto, error);
    return error->isEmpty() ? guarda(filas) : QList<QStringList>{};
}

void frmGridArticulos::abreEditor(Accion accion)
{
    Articulo fila = accion == Accion::Agregar ? Articulo{} : m_filas[filaActual()];
    if (m_anterior)
        fila.objetoImp.clear(); // the earlier list has no ObjetoImp column
    // One editor at a time: a new command takes the place of the open one.
    if (m_editor)
        m_editor->close();
    auto* editor = new frmArticulos(m_db, m_permisos, accion, fila, false, this, m_anterior);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor = editor;
    muestraEditor(*editor);
    actualiza(); // also done whenever the list becomes active again
}

frmArticulos* frmGridArticulos::editor() const { return m_editor; }

// The earlier list asks for the add and delete permissions before it opens
// the editor; the live one leaves them to the editor.
void frmGridArticulos::agregar()
{
    if (!m_anterior
        || shell::VerificaPermisoCatalogo(m_permisos, QStringLiteral("p_agregar_articulos"), QStringLiteral("NUVCFDI")))
        abreEditor(Accion::Agregar);
}

void frmGridArticulos::modificar()
{
    if (filaActual() >= 0)
        abreEditor(Accion::Modificar);
}

void frmGridArticulos::eliminar()
{
    if (m_anterior
        && !shell::VerificaPermisoCatalogo(m_permisos, QStringLiteral("p_eliminar_articulos"), QStringLiteral("NUVCFDI")))
        return;
    if (filaActual() >= 0)
        abreEditor(Accion::Eliminar);
}

void frmGridArticulos::exportar()
{
    const QString titulo = QStringLiteral("Exportación de Articulos");
    // Both files are chosen first: cancelling either writes neither.
    const QString articulos = shell::PideArchivoGuardar(this, shell::NombreExportacion(QStringLiteral("Articulos")));
    if (articulos.isEmpty())
        return;
    const QString impuestos = shell::PideArchivoGuardar(this, shell::NombreExportacion(QStringLiteral("Impuestos Articulos")));
    if (impuestos.isEmpty())
        return;
    QString error;
    if (!ExportaArticulos(m_db, articulos, &error) || !ExportaImpuestosArticulos(m_db, impuestos, &error)) {
        ui::messages().error(QStringLiteral("No se pudieron exportar los articulos: ") + error, titulo);
        return;
    }
    ui::messages().info(QStringLiteral("Articulos Exportados."), titulo);
    ui::messages().info(QStringLiteral("Los archivos ") + articulos + QStringLiteral(" y ") + impuestos
                            + QStringLiteral(" son complementarios y se deben manejar juntos"),
                        titulo);
}

void registerArticleWindows()
{
    for (bool anterior : {false, true})
        shell::ventanas().registrar(anterior ? QStringLiteral("frmGridArticulos_ORIGINAL") : QStringLiteral("frmGridArticulos"),
                                    [anterior](QWidget* parent) -> QWidget* {
                                        db::Db* db = shell::sistema().db();
                                        return db ? new frmGridArticulos(*db, shell::permisosSistema(), anterior, parent)
                                                  : nullptr;
                                    });
}

} // namespace nuv::articles
