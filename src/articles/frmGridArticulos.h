#pragma once
// "Catálogo de Artículos": the article list, its search, the editor buttons
// and the export of the articles and their default taxes. `anterior` is the
// earlier form (frmGridArticulos_ORIGINAL): no export, no ObjetoImp column,
// the stored row handed to the editor as it is.

#include "articles/Articulos.h"
#include "shell/grids/ListaCatalogo.h"

#include <QPointer>

#include <functional>

namespace nuv::articles {

class frmArticulos;

class frmGridArticulos : public shell::ListaCatalogo {
    Q_OBJECT
public:
    frmGridArticulos(db::Db& db, shell::FuentePermisos& permisos, bool anterior = false, QWidget* parent = nullptr);

    // How the editor is shown (beside the list, modal only over a modal
    // list; tests answer it directly).
    std::function<void(frmArticulos&)> muestraEditor;
    frmArticulos* editor() const; // the open editor, if any

    void agregar();
    void modificar();
    void eliminar();
    void exportar();
    const QList<Articulo>& filas() const { return m_filas; }

protected:
    QList<QStringList> leeTodas(QString* error) override;
    QList<QStringList> buscaFilas(int columna, const QString& texto, QString* error) override;

private:
    QList<QStringList> guarda(const QList<Articulo>& filas);
    void abreEditor(Accion accion);

    db::Db& m_db;
    shell::FuentePermisos& m_permisos;
    bool m_anterior;
    QList<Articulo> m_filas;
    QPointer<frmArticulos> m_editor;
};

// Puts "frmGridArticulos" and "frmGridArticulos_ORIGINAL" into the main
// window's registry.
void registerArticleWindows();

} // namespace nuv::articles
