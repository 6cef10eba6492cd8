/*
 * Reads, searches, edits, deletes and exports the rows of ARTICULOS together with their default
 * taxes in IMPUESTOS_ARTICULOS. The list functions turn query rows into Articulo values, and a
 * chosen row is handed to an EditorArticulo through cargaDesdeFila, after which carga fills the
 * pickers and reads the stored taxes. GuardaArticulo then takes that editor, runs the checks and
 * writes the article and its taxes in one transaction. The two exports do not use Articulo: they
 * run their own SELECT and convert raw column values by position before the CSV is written. The
 * anterior flag, carried by the editor and passed to the grid helpers, decides whether ObjetoImp
 * takes part.
 */
#include "articles/Articulos.h"

#include "catalogs40/ClavesCatalogo.h"
#include "platform/text/Format.h"
#include "platform/db/Search.h"
#include "platform/ui/MessageBox.h"
#include "shell/forms/FiltrosTeclado.h"
#include "shell/grids/ExportaCSV.h"

#include <QHash>

namespace nuv::articles {

namespace {

// Title of the permission, delete and database error boxes in both forms; the warning about an
// unknown key uses it only in the earlier form and takes kTituloR in the live one.
const QString kTitulo = QStringLiteral("NUVCFDI");
const QString kTituloR = QStringLiteral("NUVCFDIR");

// Shared by the full list and the search. The aliases are the names lee reads by, so a renamed or
// added column has to change in both places. COALESCE turns NULL into 0, an empty text or the
// discount label, so those fields need no NULL handling later.
const QString kCampos = QStringLiteral(
    "SELECT ID, ARTICULO, DESCRIPCION, PRECIO, UNIDAD, COALESCE(GRAVADO,0) AS GRAVADO, COALESCE(PGRAVADO,0) AS PGRAVADO, "
    "COALESCE(DESCRIPDESCUENTO,'Descuento:') AS DESCRIPDESCUENTO, COALESCE(PDESCUENTO,0) AS PDESCUENTO, "
    "COALESCE(CLAVEPRODSERV,'') AS CLAVEPRODSERV, COALESCE(CLAVEUNIDAD,'') AS CLAVEUNIDAD, "
    "COALESCE(ObjetoImp,'') AS OBJETOIMP FROM ARTICULOS");

// Reads the column as text and trims it before parsing. No success flag is requested, so a text
// that is not a number goes unreported here; numero, used by the exports, does check.
Decimal decimal(const db::Query& q, const char* columna)
{
    return Decimal::fromString(q.text(QString::fromLatin1(columna)).trimmed());
}

// An empty list means either no rows or a failed query. Only a failure writes to error, so a
// caller that must tell them apart passes a string that starts out empty.
QList<Articulo> lee(db::Db& db, const QString& sql, const QVariantList& params, QString* error)
{
    QList<Articulo> out;
    db::Query q = db.query(sql, params);
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return out;
    }
    while (q.next()) {
        Articulo a;
        a.id = int(q.integer(QStringLiteral("ID")));
        a.articulo = q.text(QStringLiteral("ARTICULO"));
        a.descripcion = q.text(QStringLiteral("DESCRIPCION"));
        a.unidad = q.text(QStringLiteral("UNIDAD"));
        a.precio = decimal(q, "PRECIO");
        a.gravado = int(q.integer(QStringLiteral("GRAVADO")));
        a.pgravado = decimal(q, "PGRAVADO");
        // The editor keeps "Descuento:" as its box's hint and saves an empty
        // text for it; the list shows the label for both, as for NULL.
        const QString descuento = q.text(QStringLiteral("DESCRIPDESCUENTO"));
        // Two versions of the same text are kept: this one is for display in the grid, while
        // descripDescuento is the one the editor holds and GuardaArticulo stores.
        a.descripDescuentoLista = descuento.isEmpty() ? lines::kEtiquetaDescuento : descuento;
        a.descripDescuento = lines::TextoDescuento(descuento);
        a.pdescuento = decimal(q, "PDESCUENTO");
        a.claveProdServ = q.text(QStringLiteral("CLAVEPRODSERV"));
        a.claveUnidad = q.text(QStringLiteral("CLAVEUNIDAD"));
        a.objetoImp = q.text(QStringLiteral("OBJETOIMP"));
        out << a;
    }
    return out;
}

bool permiso(shell::FuentePermisos& permisos, Accion accion)
{
    // Maps each mode to the name of its permission flag. A new Accion value needs an entry here,
    // because value() returns an empty name for a missing key.
    static const QHash<int, QString> flags = {{int(Accion::Agregar), QStringLiteral("p_agregar_articulos")},
                                              {int(Accion::Modificar), QStringLiteral("p_modificar_articulos")},
                                              {int(Accion::Eliminar), QStringLiteral("p_eliminar_articulos")}};
    return shell::VerificaPermisoCatalogo(permisos, flags.value(int(accion)), kTitulo);
}

// The earlier editor's own key check: the key column only.
bool existeClave(db::Db& db, const QString& valor, int catalogo, QString* error)
{
    // Any catalogue other than the unit one falls through to the product/service table, so this
    // serves just the two catalogues GuardaArticulo passes.
    const bool unidad = catalogo == catalogs40::kCatClaveUnidad;
    const QString sql = unidad ? QStringLiteral("SELECT C_CLAVEUNIDAD FROM CAT_CLAVEUNIDAD WHERE C_CLAVEUNIDAD = ?")
                               : QStringLiteral("SELECT C_CLAVEPRODSERV FROM CAT_CLAVEPRODSERV WHERE C_CLAVEPRODSERV = ?");
    db::Query q = db.query(sql, {valor});
    if (!q.ok() && error)
        *error = q.error();
    // False covers both a missing key and a failed query; the caller must look at error first to
    // know which.
    return q.ok() && q.next();
}

// The UPDATE and the INSERT of a tax row both take their rate text from here, so the two write it
// in the same form.
QString tasa(const Decimal& d) { return d.toString(6); }

} // namespace

QList<Articulo> LeeArticulos(db::Db& db, QString* error) { return lee(db, kCampos + QStringLiteral(" ORDER BY ID ASC"), {}, error); }

QList<Articulo> BuscaArticulos(db::Db& db, BuscarPor columna, const QString& texto, QString* error)
{
    // The text is matched as typed.
    if (!db::isSearchable(texto))
        return {};
    // A column name cannot be a bound parameter, so it is picked from two fixed names; the user's
    // text goes in as a parameter.
    const QString col = columna == BuscarPor::Descripcion ? QStringLiteral("DESCRIPCION") : QStringLiteral("ARTICULO");
    // Both sides are upper-cased and the wildcard is added only at the end, so the match ignores
    // case and starts at the first character: "tor" becomes "TOR%", which finds "Tornillo" but not
    // "Motor".
    return lee(db, kCampos + QStringLiteral(" WHERE UPPER(%1) LIKE ?").arg(col) + db::kLikeEscape + QStringLiteral(" ORDER BY ID ASC"),
               {db::likeLiteral(texto.toUpper()) + QLatin1Char('%')}, error);
}

QList<shell::ColumnaGrid> ColumnasGridArticulos(bool anterior)
{
    // The order must stay the same as in FilaGrid, which returns bare texts matched to these
    // columns by position. ObjetoImp comes last so that the earlier form can leave it out without
    // moving the others.
    QList<shell::ColumnaGrid> c = {{"CLAVE", 700},         {"ARTICULO", 1500},  {"DESCRIPCION", 3800},
                            {"PRECIO", 1100},       {"UNIDAD", 0},       {"GRAVADO", 1100},
                            {"PGRAVADO", 1100},     {"DESCRIPDESCUENTO", 1100}, {"PDESCUENTO", 1100},
                            {"CLAVEPRODSERV", 1100}, {"CLAVEUNIDAD", 1100}};
    if (!anterior)
        c.append({"ObjetoImp", 0});
    return c;
}

QStringList FilaGrid(const Articulo& a, bool anterior)
{
    // CLAVE, the first column, receives the article's ID, not its code. The price 1234.5 is shown
    // as "$1,234.50".
    QStringList f = {QString::number(a.id), a.articulo, a.descripcion, text::Format(a.precio, QStringLiteral("$#,###,##0.00")),
                     a.unidad, QString::number(a.gravado), a.pgravado.normalized().toString(), a.descripDescuentoLista,
                     a.pdescuento.normalized().toString(), a.claveProdServ, a.claveUnidad};
    if (!anterior)
        f << a.objetoImp;
    return f;
}

QString TituloEditor(Accion accion)
{
    switch (accion) {
    case Accion::Agregar:
        return QStringLiteral("Agregando un artículo");
    case Accion::Modificar:
        return QStringLiteral("Modificando un artículo");
    case Accion::Eliminar:
        return QStringLiteral("Eliminando un artículo");
    }
    // Reached only by a value outside the enum, since each Accion has its own case.
    return {};
}

const QStringList& UnidadesArticulo()
{
    static const QStringList u = {"PZA", "SERV", "MTS", "LTS", "KGS", "PULG", "M2", "M3", "TON", "NO APLICA"};
    return u;
}

qint16 SoloLetrasUnidad(qint16 codigo)
{
    // Enter (13) and Backspace (8) pass before the character test, which would otherwise refuse
    // them because they are not in the list.
    if (codigo == 13 || codigo == 8)
        return codigo;
    static const QString permitidos = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890-. ");
    const QChar c = forms::caracterTecla(codigo);
    // Returns the code unchanged when the character is accepted and 0 when it is refused. The
    // comparison is case-sensitive and the list holds capitals only, without accented letters or
    // Ñ.
    return !c.isNull() && permitidos.contains(c) ? codigo : 0;
}

// Keeps a reference to the database, which must outlive the editor. The tax editor is built from
// the parameter and not from m_db, because m_db is declared after it and is not yet bound at that
// point.
EditorArticulo::EditorArticulo(db::Db& db, Accion a, bool ant)
    : accion(a), anterior(ant), impuestos(db, lines::EditorImpuestos::Uso::Articulo), m_db(db)
{
    // Lasts only for a new article; cargaDesdeFila replaces the whole of datos, unit included.
    datos.unidad = QStringLiteral("PZA");
    if (anterior) {
        impuestos.tituloSinImpuestos = QStringLiteral("NUVCFDIR (validando partidas)");
        impuestos.anchoImpuestoArticulo = 800;
    }
}

bool EditorArticulo::carga(QString* error)
{
    // The tax pickers are loaded first, and a failure at any step returns false at once, leaving
    // the later parts unfilled.
    if (!impuestos.carga(error))
        return false;
    objetoImp.limpia();
    if (!anterior && !catalogs40::LlenaComboObjetoImp(m_db, objetoImp, error))
        return false;
    // Has to follow the filling of the combo, since the key is looked for among its entries. An
    // article without a stored key keeps the entry the filling left selected.
    if (!anterior && !datos.objetoImp.isEmpty())
        catalogs40::SeleccionaClaveCombo(objetoImp, datos.objetoImp);
    if (accion == Accion::Agregar)
        return true;
    // Needs ClaveArt, which cargaDesdeFila sets, so that call comes first when modifying or
    // deleting. An empty optional is a failed read, while an empty list is simply an article
    // without default taxes.
    std::optional<QList<lines::ImpuestoLinea>> filas = lines::ImpuestosArticulo(m_db, ClaveArt, error);
    if (!filas)
        return false;
    // The rows take the article's code from datos, so they agree with the article being edited
    // whatever code was stored with them.
    for (lines::ImpuestoLinea& f : *filas)
        f.articulo = datos.articulo;
    impuestos.ponFilas(*filas);
    return true;
}

void EditorArticulo::cargaDesdeFila(const Articulo& fila, bool comoGuardada)
{
    datos = fila;
    ClaveArt = fila.id;
    if (comoGuardada)
        return;
    // A stored description becomes its key; a value in neither column empty.
    datos.claveProdServ = catalogs40::ObtenerClaveCatalogo(m_db, fila.claveProdServ, catalogs40::kCatClaveProdServ);
    // A key left empty here is stopped by the required-field check in GuardaArticulo, so the user
    // has to choose a valid one before a modification can be saved. A delete skips those checks.
    datos.claveUnidad = catalogs40::ObtenerClaveCatalogo(m_db, fila.claveUnidad, catalogs40::kCatClaveUnidad);
}

// Checks run from cheapest to most final: fields, catalogue keys, permission, confirmation, then
// the transaction with the duplicate test. The first failure returns, with campo naming the
// control if there is one. It also changes the editor: the keys are trimmed, and objetoImp and a
// new article's id are filled in.
ResultadoGuardar GuardaArticulo(db::Db& db, EditorArticulo& e, shell::FuentePermisos& permisos)
{
    ResultadoGuardar r;
    Articulo& d = e.datos;
    auto falla = [&](ResultadoGuardar::Estado estado, const QString& campo) {
        r.estado = estado;
        r.campo = campo;
        return r;
    };
    const auto requerido = shell::CampoRequeridoVacio;

    // A delete needs only the ID and the code for the question, so an article whose fields would
    // no longer pass the checks can still be removed.
    const bool borrar = e.accion == Accion::Eliminar;
    if (!borrar) {
        if (requerido(d.descripcion, QStringLiteral("Descripcion")))
            return falla(ResultadoGuardar::Invalido, QStringLiteral("txtDescripcion"));
        r.validos << QStringLiteral("txtDescripcion");
        d.claveProdServ = d.claveProdServ.trimmed();
        d.claveUnidad = d.claveUnidad.trimmed();
        if (requerido(d.claveProdServ, QStringLiteral("ClaveProdServ")))
            return falla(ResultadoGuardar::Invalido, QStringLiteral("txtClaveProdServ"));
        r.validos << QStringLiteral("txtClaveProdServ");
        if (requerido(d.claveUnidad, QStringLiteral("ClaveUnidad")))
            return falla(ResultadoGuardar::Invalido, QStringLiteral("txtClaveUnidad"));
        r.validos << QStringLiteral("txtClaveUnidad");
        const struct {
            QString* valor;
            int catalogo;
            const char* campo;
            QString mensaje;
        } claves[] = {{&d.claveProdServ, catalogs40::kCatClaveProdServ, "txtClaveProdServ",
                       QStringLiteral("La Clave Producto/Servicio no es Válido.")},
                      {&d.claveUnidad, catalogs40::kCatClaveUnidad, "txtClaveUnidad",
                       QStringLiteral("La Clave Unidad no es Válido.")}};
        for (const auto& c : claves) {
            QString error;
            const bool existe = e.anterior ? existeClave(db, *c.valor, c.catalogo, &error)
                                           : catalogs40::ExisteClaveCatalogo(db, *c.valor, c.catalogo, &error);
            // Tested before existe, because a failed query also yields false and would otherwise
            // be reported to the user as an invalid key.
            if (!error.isEmpty()) {
                r.estado = ResultadoGuardar::ErrorBaseDatos;
                r.error = error;
                return r;
            }
            if (!existe) {
                ui::messages().warning(c.mensaje, e.anterior ? kTitulo : kTituloR);
                return falla(ResultadoGuardar::Invalido, QString::fromLatin1(c.campo));
            }
        }
        // Only an empty text is refused (a blank one is the user's choice).
        if (!e.anterior && e.objetoImp.texto.isEmpty() && requerido(QString(), QStringLiteral("ObjetoImp")))
            return falla(ResultadoGuardar::Invalido, QStringLiteral("txtObjetoImp"));
    }
    // Comes before the delete question, so a user without the permission is not asked to confirm
    // something that will be refused.
    if (!permiso(permisos, e.accion))
        return falla(ResultadoGuardar::SinPermiso, {});
    if (borrar && !ui::messages().question(QStringLiteral("¿Desea eliminar el artículo ") + d.articulo + QStringLiteral("?"),
                                           kTitulo, false))
        return falla(ResultadoGuardar::Cancelado, {});

    // Opened after the confirmation, so no transaction is held while that question waits for an
    // answer. Every return from here on that does not pass through commit() leaves the work
    // uncommitted.
    db::Transaction tx(db);
    auto errorBd = [&] {
        r.estado = ResultadoGuardar::ErrorBaseDatos;
        // The error text is copied before the message box is shown, so nothing that runs meanwhile
        // can replace it.
        r.error = db.lastError();
        ui::messages().error(QStringLiteral("No se pudo guardar el artículo; no se hizo ningún cambio."), kTitulo);
        return r;
    };
    if (!tx.ok())
        return errorBd();
    if (borrar) {
        // The || chain stops at the first failure, so the commit is reached only when both the
        // article and its taxes were deleted.
        if (!db.exec(QStringLiteral("DELETE FROM ARTICULOS WHERE ID = ?"), {d.id})
            || !db.exec(QStringLiteral("DELETE FROM IMPUESTOS_ARTICULOS WHERE IDARTICULO = ?"), {d.id}) || !tx.commit())
            return errorBd();
        return r;
    }

    // No two articles share a code (another article's code is refused too).
    const QVariant otros = e.accion == Accion::Agregar
        ? db.scalar(QStringLiteral("SELECT COUNT(*) FROM ARTICULOS WHERE ARTICULO = ?"), {d.articulo})
        : db.scalar(QStringLiteral("SELECT COUNT(*) FROM ARTICULOS WHERE ARTICULO = ? AND ID <> ?"), {d.articulo, d.id});
    // COUNT always gives a row, so an invalid value means the query failed and must not be read as
    // zero. When modifying, the article's own ID is excluded: article 7 keeping its code counts 0,
    // while a second article taking that code counts 1.
    if (!otros.isValid())
        return errorBd();
    if (otros.toInt() > 0) {
        ui::messages().warning(kMensajeDuplicado, QStringLiteral("Agregando Articulos NUVCFDi"));
        return falla(ResultadoGuardar::Duplicado, QStringLiteral("txtArticulo"));
    }
    r.validos << QStringLiteral("txtArticulo");

    QStringList columnas = {"ARTICULO", "DESCRIPCION", "UNIDAD", "PRECIO", "GRAVADO", "PGRAVADO",
                            "DESCRIPDESCUENTO", "PDESCUENTO", "CLAVEPRODSERV", "CLAVEUNIDAD"};
    QVariantList valores = {d.articulo, d.descripcion, d.unidad, d.precio.toString(), d.gravado, d.pgravado.toString(),
                            d.descripDescuento, d.pdescuento.toString(), d.claveProdServ, d.claveUnidad};
    // The earlier form leaves the column out of the statement altogether, so modifying an article
    // there keeps the ObjetoImp already stored.
    if (!e.anterior) {
        d.objetoImp = catalogs40::ExtraeClaveCombo(e.objetoImp);
        columnas << QStringLiteral("ObjetoImp");
        valores << d.objetoImp;
    }
    if (e.accion == Accion::Agregar) {
        if (!db.exec(db::insertStatement(QStringLiteral("ARTICULOS"), columnas), valores))
            return errorBd();
        // Finds the ID the database gave the new row. The duplicate test above found no other
        // article with this code, so the search by code leads to the row just inserted. MAX over
        // no rows gives NULL, hence the second test below.
        const QVariant id = db.scalar(QStringLiteral("SELECT MAX(ID) FROM ARTICULOS WHERE ARTICULO = ?"), {d.articulo});
        if (!id.isValid() || id.isNull())
            return errorBd();
        d.id = id.toInt();
    } else {
        // The ID goes last because the WHERE placeholder follows all the SET ones. Joining with "
        // = ?, " and closing with " = ?" turns A and B into "A = ?, B = ?".
        valores << d.id;
        if (!db.exec(QStringLiteral("UPDATE ARTICULOS SET %1 = ? WHERE ID = ?").arg(columnas.join(QStringLiteral(" = ?, "))),
                     valores))
            return errorBd();
    }

    // The taxes: new rows numbered after every stored one, stored rows
    // rewritten, removed rows deleted last.
    int siguiente = 1;
    // The maximum is read while the removed rows are still stored. With rows 1, 2 and 3 and row 3
    // removed, a new tax gets 4; if it reused 3, the deletion at the end would erase it.
    if (e.accion == Accion::Modificar) {
        const QVariant maximo = db.scalar(QStringLiteral("SELECT COALESCE(MAX(PARTIDA),0) FROM IMPUESTOS_ARTICULOS WHERE IDARTICULO = ?"),
                                          {d.id});
        if (!maximo.isValid())
            return errorBd();
        siguiente = maximo.toInt() + 1;
    }
    for (const lines::ImpuestoLinea& f : e.impuestos.filas) {
        // A row is updated only if it was already stored and the article is being modified; for a
        // new article every row is inserted, numbered from 1. siguiente advances only in the
        // insert branch, so updated rows use up no number.
        const bool ok = f.guardado() && e.accion == Accion::Modificar
            ? db.exec(QStringLiteral("UPDATE IMPUESTOS_ARTICULOS SET ARTICULO = ?, RETENCIONOTRASLADO = ?, IMPUESTO = ?, "
                                     "TIPOFACTOR = ?, TASAOCUOTA = ? WHERE IDARTICULO = ? AND PARTIDA = ?"),
                      {d.articulo, f.retencionOTraslado, f.impuesto, f.tipoFactor, tasa(f.tasaOCuota), d.id, f.partida})
            : db.exec(QStringLiteral("INSERT INTO IMPUESTOS_ARTICULOS (PARTIDA, IDARTICULO, ARTICULO, RETENCIONOTRASLADO, "
                                     "IMPUESTO, TIPOFACTOR, TASAOCUOTA) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {siguiente++, d.id, d.articulo, f.retencionOTraslado, f.impuesto, f.tipoFactor, tasa(f.tasaOCuota)});
        if (!ok)
            return errorBd();
    }
    if (e.accion == Accion::Modificar)
        for (int partida : e.impuestos.eliminados)
            if (!db.exec(QStringLiteral("DELETE FROM IMPUESTOS_ARTICULOS WHERE IDARTICULO = ? AND PARTIDA = ?"), {d.id, partida}))
                return errorBd();
    if (!tx.commit())
        return errorBd();
    return r;
}

const QStringList& ColumnasExportacionArticulos()
{
    // The headers pair by position with the SELECT in ExportaArticulos; "Descuento" is the
    // PDESCUENTO column, not the discount's description.
    static const QStringList c = {"Articulo", "Descripcion", "Unidad", "Precio", "Descuento",
                                  "Claveprodserv", "Claveunidad", "Objetoimpuesto"};
    return c;
}

const QStringList& ColumnasExportacionImpuestos()
{
    static const QStringList c = {"Articulo", "Retencionotraslado", "Impuesto", "TipoFactor", "Tasaocuota"};
    return c;
}

namespace {

// A stored key kept, a stored description turned into its key, anything
// else written as stored.
QVariant claveODato(catalogs40::BuscadorClaves& buscador, const QVariant& v, QString* error)
{
    // NULL and empty values skip the look-up and come back as they are, so a NULL stays a NULL for
    // the writer.
    if (v.isNull() || v.toString().isEmpty())
        return v;
    const QString clave = buscador.clave(v.toString(), error);
    return clave.isEmpty() ? v : QVariant(clave);
}

QVariant numero(const QVariant& v)
{
    if (v.isNull())
        return v;
    bool ok = false;
    const Decimal d = Decimal::fromString(v.toString().trimmed(), &ok);
    // A text that does not parse is exported as stored instead of being turned into a number.
    return ok ? QVariant(d.normalized().toString()) : v;
}

// Reads the whole query first (the key look-ups run queries of their own,
// which a PostgreSQL connection cannot do while a result is open), then
// turns each row into the file's values and writes them.
bool exporta(db::Db& db, const QString& ruta, const QString& sql, const QStringList& encabezados,
             const std::function<void(QVariantList&, QString*)>& convierte, QString* error)
{
    QList<QVariantList> filas;
    {
        // The inner block ends the query's life before the conversions below start their own
        // look-ups.
        db::Query q = db.query(sql);
        if (!q.ok()) {
            if (error)
                *error = q.error();
            return false;
        }
        while (q.next()) {
            QVariantList f;
            for (int i = 0; i < q.columnCount(); ++i)
                f << q.value(i);
            filas << f;
        }
    }
    QString e;
    // Every row is converted before the writer is called, so a failed look-up ends the export
    // without the file having been started.
    for (QVariantList& f : filas) {
        convierte(f, &e);
        if (!e.isEmpty()) {
            if (error)
                *error = e;
            return false;
        }
    }
    // Position of the next row, shared with the callback by reference. Each call hands over one
    // row, and false tells the writer that there are no more.
    int i = 0;
    return shell::EscribeCSV(ruta, encabezados, [&](QVariantList& f) {
        if (i >= filas.size())
            return false;
        f = filas[i++];
        return true;
    }, error);
}

} // namespace

bool ExportaArticulos(db::Db& db, const QString& ruta, QString* error)
{
    // Created once and captured by reference, so the same two searchers serve every row of the
    // export.
    catalogs40::BuscadorClaves productos(db, catalogs40::kCatClaveProdServ);
    catalogs40::BuscadorClaves unidades(db, catalogs40::kCatClaveUnidad);
    return exporta(db, ruta, QStringLiteral(
        "SELECT A.ARTICULO, A.DESCRIPCION, A.UNIDAD, A.PRECIO, A.PDESCUENTO, A.CLAVEPRODSERV, A.CLAVEUNIDAD, "
        "CASE WHEN A.ObjetoImp IS NOT NULL THEN A.ObjetoImp "
        "WHEN EXISTS (SELECT 1 FROM IMPUESTOS_ARTICULOS I WHERE I.ARTICULO = A.ARTICULO) THEN '02' ELSE '01' END AS OBJETOIMP "
        "FROM ARTICULOS A ORDER BY A.ID"),
        ColumnasExportacionArticulos(), [&](QVariantList& f, QString* e) {
            // Indexes count the SELECT's columns from 0: 3 is PRECIO, 4 PDESCUENTO, 5
            // CLAVEPRODSERV and 6 CLAVEUNIDAD. Reordering the query means changing these and the
            // header list together.
            f[3] = numero(f[3]);
            f[4] = numero(f[4]);
            f[5] = claveODato(productos, f[5], e);
            f[6] = claveODato(unidades, f[6], e);
        }, error);
}

bool ExportaImpuestosArticulos(db::Db& db, const QString& ruta, QString* error)
{
    catalogs40::BuscadorClaves impuestos(db, catalogs40::kCatImpuesto);
    return exporta(db, ruta, QStringLiteral(
        "SELECT ARTICULO, RETENCIONOTRASLADO, IMPUESTO, TIPOFACTOR, TASAOCUOTA FROM IMPUESTOS_ARTICULOS "
        "ORDER BY IDARTICULO, PARTIDA"),
        ColumnasExportacionImpuestos(), [&](QVariantList& f, QString* e) {
            // Index 2 is IMPUESTO and 4 is TASAOCUOTA; the remaining columns go out as stored.
            f[2] = claveODato(impuestos, f[2], e);
            f[4] = numero(f[4]);
        }, error);
}

} // namespace nuv::articles
