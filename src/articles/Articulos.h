#pragma once
// The article catalogue (ARTICULOS with its default taxes in
// IMPUESTOS_ARTICULOS): the list and its search, the editor's state, checks
// and save, and the two CSV exports. `anterior` selects the earlier form of
// the windows (no ObjetoImp, keys checked by key only).

#include "catalogs40/ConsultaCatalogos40.h"
#include "lines/EditorImpuestos.h"
#include "platform/db/Db.h"
#include "shell/grids/AyudasCatalogo.h"

#include <QList>
#include <QStringList>

namespace nuv::articles {

using catalogs40::ListaCombo;
using text::Decimal;

struct Articulo {
    int id = 0;
    QString articulo, descripcion, unidad;
    Decimal precio;
    int gravado = 0;
    Decimal pgravado;
    QString descripDescuento; // empty shows the box's placeholder "Descuento:"
    QString descripDescuentoLista; // as the list shows it: "Descuento:" when never set
    Decimal pdescuento;
    QString claveProdServ, claveUnidad, objetoImp;
};

// ---------------------------------------------------------------- list
enum class BuscarPor { Articulo, Descripcion };
inline const QStringList kEntradasBuscar = {QStringLiteral("Articulo"), QStringLiteral("Descripcion")};

QList<Articulo> LeeArticulos(db::Db& db, QString* error = nullptr);
// Articles whose column starts with the text; ordered by ID.
QList<Articulo> BuscaArticulos(db::Db& db, BuscarPor columna, const QString& texto, QString* error = nullptr);

// The live list's twelve columns; the earlier one drops ObjetoImp.
QList<shell::ColumnaGrid> ColumnasGridArticulos(bool anterior);
// The shown texts of a row (the price as "$#,###,##0.00").
QStringList FilaGrid(const Articulo& a, bool anterior);

// ---------------------------------------------------------------- editor
enum class Accion { Agregar = 1, Modificar = 2, Eliminar = 3 };

QString TituloEditor(Accion accion);
// The unit list and its key filter (10 characters at most).
const QStringList& UnidadesArticulo();
qint16 SoloLetrasUnidad(qint16 codigo);

class EditorArticulo {
public:
    EditorArticulo(db::Db& db, Accion accion, bool anterior = false);

    Accion accion;
    bool anterior;
    int ClaveArt = 0;
    Articulo datos;
    ListaCombo objetoImp;        // "key - description" (live form only)
    lines::EditorImpuestos impuestos; // the default taxes being edited

    // Form_Load: the pickers, the ObjetoImp list (first entry chosen) and, to
    // modify or delete, the article's stored taxes.
    bool carga(QString* error = nullptr);
    // The list's hand-over of a row (before carga() reads its taxes). The
    // live list turns stored descriptions of the SAT keys into keys and
    // selects the article's ObjetoImp; comoGuardada (the earlier list) keeps
    // the row's values as stored.
    void cargaDesdeFila(const Articulo& fila, bool comoGuardada = false);

private:
    db::Db& m_db;
};

struct ResultadoGuardar {
    enum Estado { Guardado, Invalido, Duplicado, SinPermiso, Cancelado, ErrorBaseDatos } estado = Guardado;
    QString campo; // the control that failed (message already shown)
    QStringList validos; // the controls whose check passed before that, in check order
    QString error;
    bool ok() const { return estado == Guardado; }
};

// "Aceptar": the checks, the mode's permission, the duplicate-code test, a
// confirmation before a delete; then the article and its taxes in one
// transaction. Trims the two key fields in place.
ResultadoGuardar GuardaArticulo(db::Db& db, EditorArticulo& e, shell::FuentePermisos& permisos);

inline const QString kMensajeDuplicado =
    QStringLiteral("Ya existe un producto con la misma clave de Articulo, Intente nuevamente");

// ---------------------------------------------------------------- export
const QStringList& ColumnasExportacionArticulos();
const QStringList& ColumnasExportacionImpuestos();
// Articles by ID with their SAT keys as keys and the ObjetoImp (a NULL one
// is "02" when the article has default taxes, else "01").
bool ExportaArticulos(db::Db& db, const QString& ruta, QString* error = nullptr);
// Default taxes with the tax as its CAT_IMPUESTO key.
bool ExportaImpuestosArticulos(db::Db& db, const QString& ruta, QString* error = nullptr);

} // namespace nuv::articles
