#pragma once
// "Catálogo de Artículos": the article editor and its earlier form. Moves
// values between its controls and an EditorArticulo; the default taxes are
// edited by the shared tax editor widget, created through a factory.

#include "articles/Articulos.h"
#include "lines/CampoNumerico.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace nuv::articles {

// Creates the widget that edits the default taxes; by default the tax editor
// the line dialog uses (lines::EditorImpuestosWidget) on the editor's model.
using FabricaEditorImpuestos = std::function<QWidget*(lines::EditorImpuestos& editor, QWidget* padre)>;
void setFabricaEditorImpuestos(FabricaEditorImpuestos fabrica);

class frmArticulos : public QDialog {
    Q_OBJECT
public:
    // fila: the list's row for modify and delete (ignored when adding);
    // filaComoGuardada keeps its values as stored (the earlier list).
    frmArticulos(db::Db& db, shell::FuentePermisos& permisos, Accion accion, const Articulo& fila = {},
                 bool anterior = false, QWidget* parent = nullptr, bool filaComoGuardada = false);

    EditorArticulo& modelo() { return m_e; }
    // "Aceptar"; true when written (the window then closes).
    bool aceptar();
    // The key search window writes the chosen key here by the field's name.
    void ponClave(const QString& campo, const QString& clave);

private:
    void aModelo();
    void aControles();

    db::Db& m_db;
    shell::FuentePermisos& m_permisos;
    EditorArticulo m_e;
    QSpinBox* tdbClave;
    QLineEdit *txtArticulo, *txtClaveProdServ, *txtClaveUnidad, *txtDescuento;
    QComboBox* cmbUnidad;
    QPlainTextEdit* txtDescripcion;
    lines::CampoNumerico *tdbPrecio, *tdbPorcentajeDscto, *tdbPorcentajeIva;
    QCheckBox* ChkGrabado;
    QComboBox* txtObjetoImp = nullptr;
};

} // namespace nuv::articles
