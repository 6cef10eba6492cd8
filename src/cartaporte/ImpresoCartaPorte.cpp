/*
 * Builds the printed Carta Porte block as a tree of report layouts, filled from the database while
 * the report engine formats their bands. BloqueCartaPorte reads the general row, and crear loads a
 * layout and hangs its format steps on it. When a band is formatted, its step takes branch, serie
 * and folio from the current row, queries what the band needs and attaches sub-reports, whose own
 * steps work the same way one level down. A sub-report object is reused for successive rows, so a
 * step has to set again whatever the previous row may have changed. The steps hold the database by
 * reference, so it must outlive the report, and a failed query or layout load surfaces as an
 * exception.
 */
#include "cartaporte/ImpresoCartaPorte.h"

#include "platform/db/Db.h"
#include "platform/report/FieldFormat.h"
#include "platform/report/LayoutLoader.h"
#include "platform/report/RowSource.h"

#include <QHash>
#include <functional>
#include <stdexcept>
#include <utility>

namespace nuv::cartaporte {

using report::Control;
using report::FormatContext;
using report::MemoryRowSource;
using report::Report;
using report::RowSource;

namespace {

using Filas = std::shared_ptr<RowSource>;

// Null and invalid values become the empty text, so callers can compare and bind the result
// without a null test of their own. Byte arrays are decoded as UTF-8 instead of going through the
// formatter.
QString texto(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return report::formatValue(v, {});
}

// Failure is thrown, not returned: callers go straight to next() without asking ok(). As most
// calls happen inside format steps, the exception leaves through whoever is formatting the report.
db::Query consulta(db::Db &db, const QString &sql, const QVariantList &params)
{
    db::Query q = db.query(sql, params);
    if (!q.ok())
        throw std::runtime_error(q.error().toStdString());
    return q;
}

// The document whose rows a layout prints: branch, serie and folio of its
// current row, the key its Carta Porte was committed under.
struct Documento {
    QString serie;
    qint32 folio = 0;
    QString sucursal;
};

// The row source of a layout whose steps call this must carry SERIE, Folio and SUCURSAL. That is
// why lists with steps of their own are selected with "*", while plain lists name just the columns
// they print.
Documento documentoDe(const FormatContext &ctx)
{
    // A null branch turns into the empty text here, which is what COALESCE(SUCURSAL, '') in the
    // conditions yields for such rows, so documents without a branch still match. A folio that is
    // no number becomes 0.
    return {texto(ctx.value(QStringLiteral("SERIE"))), ctx.value(QStringLiteral("Folio")).toInt(),
            texto(ctx.value(QStringLiteral("SUCURSAL")))};
}

// The key of a document's Carta Porte rows in a condition.
const QString kLlave = QStringLiteral("SERIE = ? AND FOLIO = ? AND COALESCE(SUCURSAL, '') = ?");

// The document's rows of a table; `resto` adds conditions (bound after the
// serie and folio) and the order.
Filas filas(db::Db &db, const QString &columnas, const QString &tabla, const Documento &d, const QString &resto = {},
            const QVariantList &mas = {})
{
    // The three key values are bound first, then `mas` in the order of the marks in `resto`. With
    // " AND PARTIDAMERCANCIA = ? ORDER BY PARTIDAMERCPEDIMENTO" and {partida} the statement has
    // four marks: serie, folio, branch, partida. Columns, table and `resto` go into the SQL text
    // itself, so they must be constants of the code, with values passed only through `mas`.
    db::Query q = consulta(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3%4").arg(columnas, tabla, kLlave, resto),
                           QVariantList{d.serie, d.folio, d.sucursal} + mas);
    // The rows are read into memory at once, which gives adjuntar and siempreUnaFila a row count
    // to decide on before anything is printed.
    return std::make_shared<MemoryRowSource>(MemoryRowSource::fromSqlQuery(q.raw()));
}

// The rows with one more text column holding the same value in every row.
Filas conColumna(const RowSource &origen, const QString &nombre, const QString &valor)
{
    // Works on a copy, the source stays as it was. The new column goes last, so the positions of
    // the existing columns do not shift, and a source without rows gives an empty list that still
    // has the column.
    QStringList columnas;
    for (int c = 0; c < origen.columnCount(); ++c)
        columnas << origen.columnName(c);
    columnas << nombre;
    QList<QVariantList> datos;
    for (int r = 0; r < origen.rowCount(); ++r) {
        QVariantList fila;
        for (int c = 0; c < origen.columnCount(); ++c)
            fila << origen.value(r, c);
        fila << valor;
        datos << fila;
    }
    return std::make_shared<MemoryRowSource>(columnas, datos);
}

// A value into a field, under the field's own mask.
void poner(Control &c, const QVariant &v)
{
    // A field without a mask takes the plain text, so a null leaves it empty. A mask set in the
    // layout decides the format otherwise.
    c.text = c.format.isEmpty() ? texto(v) : report::formatValue(v, c.format);
}

// Fields filled from the first row of a query, by field and column name.
void llenar(Report &r, db::Query &q, std::initializer_list<std::pair<const char *, const char *>> campos)
{
    // Moves the query to its first row itself, so it must be handed over freshly run; after an
    // earlier next() it would read the second row. Without a row the fields keep the text they
    // had.
    if (!q.next())
        return;
    for (const auto &[campo, columna] : campos)
        poner(r.at(QLatin1String(campo)), q.value(QLatin1String(columna)));
}

// The sub-reports a layout shows, each made on first use and kept.
class Hijos {
public:
    // One store belongs to one loaded layout and is shared by that layout's steps through a
    // shared_ptr. Ownership runs downwards only: report, its steps, the store, the child reports.
    // No child points back to its parent, so there is no cycle to keep them alive.
    explicit Hijos(db::Db &db) : m_db(db) {}
    std::shared_ptr<Report> operator()(const QString &nombre);
    db::Db &db() { return m_db; }

private:
    // A reference, not a connection of its own: the store and the reports in it are usable only
    // while the caller's database object lives.
    db::Db &m_db;
    // Keyed by layout name. Two controls of the same layout asking for the same name would share
    // one Report and therefore its data.
    QHash<QString, std::shared_ptr<Report>> m_hijos;
};

// A layout with its format steps.
std::shared_ptr<Report> crear(db::Db &db, const QString &nombre);

// Calls crear, which in turn makes a new store for the child, hence the declaration above. A
// child's own children are not loaded here but when the child's bands are formatted, so the tree
// grows only as deep as the rows ask for.
std::shared_ptr<Report> Hijos::operator()(const QString &nombre)
{
    auto it = m_hijos.find(nombre);
    if (it == m_hijos.end())
        it = m_hijos.insert(nombre, crear(m_db, nombre));
    return *it;
}

// A sub-report with its rows into the control; without rows the control
// stays empty and takes no room.
void adjuntar(Control &c, const std::shared_ptr<Report> &r, Filas datos)
{
    // A null pointer counts as no rows, so callers can pass a list they chose not to query. The
    // reset is needed because the control may still hold the sub-report of the previous row.
    if (!datos || datos->rowCount() == 0) {
        c.subreport.reset();
        return;
    }
    // The stored Report gets its data replaced for the current row; what an earlier row put there
    // is dropped.
    r->data = std::move(datos);
    c.subreport = r;
}

// A list whose captions print also without rows: with none it holds one
// row of empty values.
Filas siempreUnaFila(Filas datos)
{
    // Its result has at least one row, so adjuntar attaches the sub-report in every case. The
    // child's steps then run for the empty row too, with null in the columns they read.
    if (datos->rowCount() > 0)
        return datos;
    // The column names are kept so that the child's fields and steps still find their columns in
    // the empty row.
    QStringList columnas;
    for (int c = 0; c < datos->columnCount(); ++c)
        columnas << datos->columnName(c);
    QVariantList vacia;
    for (int c = 0; c < datos->columnCount(); ++c)
        vacia << QVariant();
    return std::make_shared<MemoryRowSource>(columnas, QList<QVariantList>{vacia});
}

// The band ends at `alto`: what lies below it is not printed.
void cortar(report::Section &s, double alto)
{
    // Sets visibility both ways: a control above the limit is shown again even if the previous row
    // hid it. One that starts exactly at `alto` is hidden, while one that starts above and reaches
    // past it stays.
    s.height = alto;
    for (Control &c : s.controls)
        c.visible = c.top() < alto;
}

// ---- the block

void ganchosBloque(Report &r, db::Db &db, const std::shared_ptr<Hijos> &hijos, bool version3x)
{
    // Only the 3.x layout is given this header step; the 2.0 layout is never asked for the
    // identifier, QR and stamping date fields.
    if (version3x) {
        r.onFormat(QStringLiteral("ReportHeader"), [&db](FormatContext &ctx) {
            // A negative row means there is no current row to take the key from, so the step
            // leaves the band as it is. The other steps below begin with the same test.
            if (ctx.row() < 0)
                return;
            const Documento d = documentoDe(ctx);
            Report &r = ctx.report();
            r.at(QStringLiteral("txtIdCCP")).text = texto(ctx.value(QStringLiteral("IdCcp")));
            r.at(QStringLiteral("imgQRCCP")).picture = ctx.value(QStringLiteral("QrCCP")).toByteArray();
            db::Query q = consulta(db, QStringLiteral("SELECT FECHATIMBRADO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                                   {d.serie, d.folio});
            // The stamping date exactly as the stamp stored it.
            r.at(QStringLiteral("txtFechaTimbrado")).text = q.next() ? q.text(QStringLiteral("FECHATIMBRADO")) : QString();
        });
    }
    // Fills the whole block from one band. Children that print or look up by the general row get
    // the block's own row source; the lists with several lines per document get their own query.
    r.onFormat(QStringLiteral("GroupHeader1"), [&db, hijos, version3x](FormatContext &ctx) {
        if (ctx.row() < 0)
            return;
        Report &r = ctx.report();
        const Documento d = documentoDe(ctx);
        const QString tipo = texto(ctx.value(QStringLiteral("TipoCartaPorte")));
        Hijos &h = *hijos;
        // The row source is shared, not copied, so the child sees the columns of the general row
        // plus TipoComprobante.
        adjuntar(r.at(QStringLiteral("SubCartaPorte")), h(version3x ? QStringLiteral("ArSubCartaPorteV30") : QStringLiteral("ArSubCartaPorte")),
                 r.data);
        // A document without rows in this table, such as one with a single regime in the general
        // data, just leaves the control empty.
        if (version3x)
            adjuntar(r.at(QStringLiteral("SubRegimenesAduaneros")), h(QStringLiteral("ArCartaPorteRegimenesAduaneros")),
                     filas(db, QStringLiteral("PARTIDAREGIMEN, REGIMENADUANERO"), QStringLiteral("CP31_REGIMENESADUANEROS"), d,
                           QStringLiteral(" ORDER BY PARTIDAREGIMEN")));
        adjuntar(r.at(QStringLiteral("SubUbicaciones")), h(QStringLiteral("ArSubUbicaciones")),
                 filas(db, QStringLiteral("*"), QStringLiteral("CP2_UBICACIONES"), d, QStringLiteral(" ORDER BY PARTIDAUBICACIONES")));
        const Filas mercancias =
            filas(db, QStringLiteral("*"), QStringLiteral("CP2_M_MERCANCIA"), d, QStringLiteral(" ORDER BY PARTIDAMERCANCIA"));
        // The goods steps decide by TipoCartaPorte whether to print the maritime detail, and they
        // see only their own rows, so the type is added to every goods line here.
        adjuntar(r.at(QStringLiteral("subMercancias")), h(version3x ? QStringLiteral("ArSubMercanciasV30") : QStringLiteral("ArSubMercancias")),
                 conColumna(*mercancias, QStringLiteral("TipoCartaPorte"), tipo));

        // The means of transport by its exact kind; any other kind shows none.
        static const struct {
            const char *tipo, *titulo, *diseno;
        } medios[] = {
            {"Federal", "A U T O T R A N S P O R T E    F E D E R A L", "ArSubAutotransporteFederal"},
            {"Maritimo", "T R A N S P O R T E    M A R I T I M O", "ArSubTransporteMaritimo"},
            {"Ferroviario", "T R A N S P O R T E    F E R R O V I A R I O", "ArSubTransporteFerroviario"},
            {"Aereo", "T R A N S P O R T E    A E R E O", "ArSubTransporteAereo"},
        };
        Control &titulo = r.at(QStringLiteral("lblTipoCartaPorte"));
        Control &medio = r.at(QStringLiteral("subTipoCartaPorte"));
        // Cleared first, so that a type missing from the table, or an empty one, does not show the
        // title and sub-report left by an earlier row.
        titulo.text.clear();
        medio.subreport.reset();
        for (const auto &m : medios) {
            // The comparison is exact, letter case included. "Aereo" sets the air title and
            // attaches ArSubTransporteAereo with the general row, from which that layout takes its
            // document key.
            if (tipo == QLatin1String(m.tipo)) {
                titulo.text = QString::fromUtf8(m.titulo);
                adjuntar(medio, h(QLatin1String(m.diseno)), r.data);
            }
        }
        // The figures layout gets the general row only as a key; its own step queries the figures.
        // The general row always exists here, so this sub-report is attached even for a document
        // without figures.
        adjuntar(r.at(QStringLiteral("SubFiguraTransporte")), h(QStringLiteral("ArSubFiguraTransporte")), r.data);
    });
}

// ---- general data and locations

void ganchosGeneral3x(Report &r)
{
    r.onFormat(QStringLiteral("Detail"), [](FormatContext &ctx) {
        if (ctx.row() < 0)
            return;
        // A 3.1 Carta Porte lists its regimes apart.
        const bool lista = texto(ctx.value(QStringLiteral("Version"))) == QLatin1String("3.1");
        // Both fields are set on each row, shown or hidden, so the result does not depend on the
        // row before. Only the exact text "3.1" hides them; "3.0" prints the single regime.
        ctx.control(QStringLiteral("lblRegimenAduanero")).visible = !lista;
        ctx.control(QStringLiteral("txtRegimenAduanero")).visible = !lista;
    });
}

// Prints the domicile beside its location and sizes the band to fit. A location may have several
// domicile rows; the order makes the one with the lowest number the one printed.
void ganchosUbicaciones(Report &r, db::Db &db)
{
    r.onFormat(QStringLiteral("Detail"), [&db](FormatContext &ctx) {
        if (ctx.row() < 0)
            return;
        const Documento d = documentoDe(ctx);
        db::Query q = consulta(db,
                               QStringLiteral("SELECT Calle, NumeroExterior, NumeroInterior, Colonia, Localidad, Referencia, Municipio, "
                                              "Estado, Pais, CodigoPostal FROM CP2_U_UBICACIONESDOMICILIO WHERE SERIE = ? AND FOLIO = ? AND COALESCE(SUCURSAL, '') = ? "
                                              "AND PARTIDAUBIC = ? ORDER BY PARTIDAUBIC, PARTIDAUBICDOMIC"),
                               {d.serie, d.folio, d.sucursal, ctx.value(QStringLiteral("PartidaUbicaciones"))});
        report::Section &s = ctx.section();
        if (!q.next()) {
            // Without a domicile the band ends under the date row.
            cortar(s, ctx.control(QStringLiteral("txtFechaHoraSalida")).top() + 200);
            return;
        }
        // Needed even though the layout has a height of its own: a previous location without
        // domicile may have shortened the band and hidden these fields, and this call brings both
        // back.
        cortar(s, 2310);
        // The field names are the column names with "txt" in front, so a column added to this list
        // needs a field named that way in both the layout and the query.
        for (const char *c : {"Calle", "NumeroExterior", "NumeroInterior", "Colonia", "Localidad", "Referencia", "Municipio",
                              "Estado", "Pais", "CodigoPostal"})
            poner(ctx.control(QStringLiteral("txt") + QLatin1String(c)), q.value(QLatin1String(c)));
    });
}

// ---- goods

void ganchosMercancias(Report &r, db::Db &db, const std::shared_ptr<Hijos> &hijos, bool version3x)
{
    // Totals of the goods, one row per document. The reverse logistics column is added to the
    // SELECT only for 3.x, and the field is filled under the same condition; the two tests must
    // stay in step.
    r.onFormat(QStringLiteral("ReportHeader"), [&db, version3x](FormatContext &ctx) {
        if (ctx.row() < 0)
            return;
        const Documento d = documentoDe(ctx);
        db::Query q = consulta(db,
                               QStringLiteral("SELECT PesoBrutoTotal, UnidadPeso, PesoNetoTotal, NumTotalMercancias, CargoPorTasacion%1 "
                                              "FROM CP2_MERCANCIAS WHERE SERIE = ? AND FOLIO = ? AND COALESCE(SUCURSAL, '') = ?")
                                   .arg(version3x ? QStringLiteral(", LogisticaInversaRecoleccionDevolucion") : QString()),
                               {d.serie, d.folio, d.sucursal});
        if (!q.next())
            return;
        Report &r = ctx.report();
        // The masks are given here, so these three fields ignore any format of the layout: weights
        // print with three decimals, 12.5 as "12.500", while the charge shows up to two and only
        // as many as it has.
        r.at(QStringLiteral("txtPesoBrutoTotal")).text = report::formatValue(q.value(QStringLiteral("PesoBrutoTotal")), QStringLiteral("0.000"));
        r.at(QStringLiteral("txtPesoNetoTotal")).text = report::formatValue(q.value(QStringLiteral("PesoNetoTotal")), QStringLiteral("0.000"));
        r.at(QStringLiteral("txtCargoPorTasacion")).text =
            report::formatValue(q.value(QStringLiteral("CargoPorTasacion")), QStringLiteral("0.##"));
        poner(r.at(QStringLiteral("txtUnidadPeso")), q.value(QStringLiteral("UnidadPeso")));
        poner(r.at(QStringLiteral("txtNumTotalMercancias")), q.value(QStringLiteral("NumTotalMercancias")));
        if (version3x)
            poner(r.at(QStringLiteral("txtLogisticaInversaRecoleccionDevolucion")),
                  q.value(QStringLiteral("LogisticaInversaRecoleccionDevolucion")));
    });
    // For one goods line, attaches up to four lists and then closes the gaps between them. The
    // lists must be attached first, as the stacking below goes by which controls ended up with a
    // sub-report.
    r.onFormat(QStringLiteral("Detail"), [&db, hijos, version3x](FormatContext &ctx) {
        if (ctx.row() < 0)
            return;
        const Documento d = documentoDe(ctx);
        const QVariant partida = ctx.value(QStringLiteral("PartidaMercancia"));
        // The common tail of the goods queries: the caller appends the order column and passes
        // `partida` for the mark. It begins with a blank because filas joins it directly to the
        // key condition.
        const QString deLaPartida = QStringLiteral(" AND PARTIDAMERCANCIA = ? ORDER BY ");
        Hijos &h = *hijos;
        // Either list takes the first block's place: customs documents in 3.x, pedimentos in 2.0.
        // The control is asked for only in the layout that goes with the version, here and again
        // where the blocks are stacked.
        if (version3x)
            adjuntar(ctx.control(QStringLiteral("SubDocumentacionAduanera")), h(QStringLiteral("ArSubDocumentacionAduanera")),
                     filas(db, QStringLiteral("TipoDocumento, NumPedimento, IdentDocAduanero, RFCImpo"),
                           QStringLiteral("CP2_M_MERCANCIADOCADUANERA"), d, deLaPartida + QStringLiteral("PARTIDAMERCDOCADUANERA"),
                           {partida}));
        else
            adjuntar(ctx.control(QStringLiteral("SubPedimentos")), h(QStringLiteral("ArSubPedimentos")),
                     filas(db, QStringLiteral("Pedimento"), QStringLiteral("CP2_M_MERCANCIAPEDIMENTOS"), d,
                           deLaPartida + QStringLiteral("PARTIDAMERCPEDIMENTO"), {partida}));
        adjuntar(ctx.control(QStringLiteral("SubGuiasIdentificacion")), h(QStringLiteral("ArSubGuiasIdentificacion")),
                 filas(db, QStringLiteral("NumeroGuiaIdentificacion, DescripGuiaIdentificacion, PesoGuiaIdentificacion"),
                       QStringLiteral("CP2_M_MERCANCIAGUIASIDENTIFICACION"), d, deLaPartida + QStringLiteral("PARTIDAMERCGUIA"),
                       {partida}));

        // Quantities between locations only make sense with two identified stops.
        db::Query cuenta = consulta(db,
                                    QStringLiteral("SELECT COUNT(*) AS partidas FROM CP2_UBICACIONES WHERE SERIE = ? AND FOLIO = ? AND COALESCE(SUCURSAL, '') = ? "
                                                   "AND IDUbicacion <> ''"),
                                    {d.serie, d.folio, d.sucursal});
        // Locations whose identifier is null or empty are not counted, since neither passes the <>
        // '' test. With one identified stop the count is 1, the list stays null and adjuntar
        // leaves the control without a sub-report.
        const qint64 ubicadas = cuenta.next() ? cuenta.integer(QStringLiteral("partidas")) : 0;
        Filas cantidades;
        if (ubicadas >= 2)
            cantidades = filas(db, QStringLiteral("Cantidad, IDOrigen, IDDestino, CveTransporte"),
                               QStringLiteral("CP2_M_MERCANCIACANTIDADTRANSPORTA"), d,
                               deLaPartida + QStringLiteral("PARTIDAMERCCANTTRANSP"), {partida});
        adjuntar(ctx.control(QStringLiteral("SubCantidadTransporta")), h(QStringLiteral("ArSubCantidadTransporta")), cantidades);

        // The goods detail belongs to maritime transport only; a goods line
        // has one, the first row, as the complement carries it.
        Filas detalle;
        // The type comes from the column the block added to the goods rows. For other types the
        // list stays null and the table is not queried.
        if (texto(ctx.value(QStringLiteral("TipoCartaPorte"))) == QLatin1String("Maritimo"))
            detalle = filas(db, QStringLiteral("UnidadPesoMerc, PesoBruto, PesoNeto, PesoTara, NumPiezas"),
                            QStringLiteral("CP2_M_MERCANCIADETALLEMERCANCIA"), d,
                            deLaPartida + QStringLiteral("PARTIDAMERCANCIA LIMIT 1"), {partida});
        adjuntar(ctx.control(QStringLiteral("SubDetalleMercancia")), h(QStringLiteral("ArSubDetalleMercancia")), detalle);

        // The blocks with rows follow one another from the first block's place
        // down; those without take no room, and the band ends at its rule.
        // Each block starts a fraction of a twip below the one before, so
        // that the engine stacks them in this order.
        constexpr double kOrden = 0.6;
        Control &primero = ctx.control(version3x ? QStringLiteral("SubDocumentacionAduanera") : QStringLiteral("SubPedimentos"));
        // This position must survive from line to line, because it is where the next goods line
        // starts as well. It does: the first block, if visible, is put back exactly where it was,
        // and if hidden it is not moved.
        double abajo = primero.top();
        for (Control *bloque : {&primero, &ctx.control(QStringLiteral("SubGuiasIdentificacion")),
                                &ctx.control(QStringLiteral("SubCantidadTransporta")), &ctx.control(QStringLiteral("SubDetalleMercancia"))}) {
            // Example with the first block at 1000 and only guides and detail present: guides go
            // to 1000, the detail to 1000.6, and the rule and the band's end to 1001.2. With no
            // block at all the rule sits at 1000.
            bloque->visible = bloque->subreport != nullptr;
            if (bloque->visible) {
                bloque->setTop(abajo);
                abajo += kOrden;
            }
        }
        ctx.control(QStringLiteral("Line2")).setTop(abajo);
        ctx.section().height = abajo;
    });
}

// ---- motor transport

void ganchosAutotransporte(Report &r, db::Db &db, const std::shared_ptr<Hijos> &hijos)
{
    // Must run before the detail step, which looks at the permit field filled here to decide
    // whether the vehicle is printed.
    r.onFormat(QStringLiteral("ReportHeader"), [&db](FormatContext &ctx) {
        if (ctx.row() < 0)
            return;
        const Documento d = documentoDe(ctx);
        db::Query q = consulta(db, QStringLiteral("SELECT PermSCT, NumPermisoSCT FROM CP2_M_AUTOTRANSPORTE WHERE SERIE = ? AND FOLIO = ? AND COALESCE(SUCURSAL, '') = ?"),
                               {d.serie, d.folio, d.sucursal});
        llenar(ctx.report(), q, {{"txtPermSCT", "PermSCT"}, {"txTNumPermisoSCT", "NumPermisoSCT"}});
    });
    r.onFormat(QStringLiteral("Detail"), [&db, hijos](FormatContext &ctx) {
        if (ctx.row() < 0)
            return;
        const Documento d = documentoDe(ctx);
        Report &r = ctx.report();
        // The field belongs to the report header, so it is reached through the report and not
        // through the current section. An empty permit skips the vehicle query and leaves the
        // vehicle fields untouched.
        if (!r.at(QStringLiteral("txtPermSCT")).text.isEmpty()) {
            db::Query q = consulta(db,
                                   QStringLiteral("SELECT ConfigVehicular, PesoBrutoVehicular, PlacasVM, AnioModeloV FROM "
                                                  "CP2_M_AUTOTRANSPORTEIDENTIFICACIONVEHICULAR WHERE SERIE = ? AND FOLIO = ? AND COALESCE(SUCURSAL, '') = ?"),
                                   {d.serie, d.folio, d.sucursal});
            if (q.next()) {
                poner(r.at(QStringLiteral("txtConfigVehicular")), q.value(QStringLiteral("ConfigVehicular")));
                poner(r.at(QStringLiteral("txtPlacaVM")), q.value(QStringLiteral("PlacasVM")));
                poner(r.at(QStringLiteral("txtAnioModeloVM")), q.value(QStringLiteral("AnioModeloV")));
                // The writers put 0.01 for a weight never captured; the printout says the same.
                const QVariant peso = q.value(QStringLiteral("PesoBrutoVehicular"));
                r.at(QStringLiteral("txtPesoBrutoVehicular")).text =
                    peso.isNull() ? QStringLiteral("0.01") : report::formatValue(peso, QStringLiteral("0.00"));
            }
        }
        db::Query s = consulta(db,
                               QStringLiteral("SELECT AseguraRespCivil, PolizaRespCivil, AseguraMedAmbiente, PolizaMedAmbiente, "
                                              "AseguraCarga, PolizaCarga, PrimaSeguro FROM CP2_M_AUTOTRANSPORTESEGUROS "
                                              "WHERE SERIE = ? AND FOLIO = ? AND COALESCE(SUCURSAL, '') = ?"),
                               {d.serie, d.folio, d.sucursal});
        // Kept as a flag because it decides three things: whether the insurance fields are filled,
        // whether they are shown, and where the band ends.
        const bool seguros = s.next();
        if (seguros) {
            // The premium as a number prints alike on both engines ("0", not "0.00").
            const auto columnas = s.columns();
            // The premium goes through this loop with the text columns. The column's index is
            // passed so that decimalAsText can tell how this value was delivered; -1 stands for a
            // column list that is not available.
            for (const char *c : {"AseguraRespCivil", "PolizaRespCivil", "AseguraMedAmbiente", "PolizaMedAmbiente", "AseguraCarga",
                                  "PolizaCarga", "PrimaSeguro"})
                poner(r.at(QStringLiteral("txt") + QLatin1String(c)),
                      report::engineNeutral(s.value(QLatin1String(c)), s.decimalAsText(columnas ? columnas->indexOf(QLatin1String(c)) : -1)));
        }
        report::Section &sec = ctx.section();
        Control &titulo = ctx.control(QStringLiteral("lblRemolques"));
        Control &lista = ctx.control(QStringLiteral("SubRemolques"));
        // Without insurance the band ends under the vehicle; every trailer
        // follows on its own line.
        const double fin = seguros ? ctx.control(QStringLiteral("txtPrimaSeguro")).top() + 200
                                   : ctx.control(QStringLiteral("txtAnioModeloVM")).top() + 200;
        const double inicioSeguros = ctx.control(QStringLiteral("Label1")).top();
        // Everything between the first insurance label and the trailers' title is the insurance
        // block, found by position and not by name. A control added to that strip of the layout is
        // shown and hidden with it. The loop has to come before the title is moved, since the
        // title's position is its lower limit.
        for (Control &c : sec.controls) {
            if (c.top() >= inicioSeguros && c.top() < titulo.top())
                c.visible = seguros;
        }
        adjuntar(lista, (*hijos)(QStringLiteral("ArSubRemolques")),
                 filas(db, QStringLiteral("SubTipoRem, Placas"), QStringLiteral("CP2_M_AUTOTRANSPORTEREMOLQUES"), d,
                       QStringLiteral(" ORDER BY PARTIDAREMOLQUE")));
        const bool remolques = lista.subreport != nullptr;
        titulo.visible = remolques;
        lista.visible = remolques;
        // Example without insurance and with the year field at 600: `fin` is 800, the title goes
        // to 800 and, being 200 high, puts the list at 1000. The band then ends at 1000 with
        // trailers and at 800 without.
        titulo.setTop(fin);
        lista.setTop(fin + titulo.height());
        sec.height = remolques ? lista.top() : fin;
    });
}

// ---- transport figures

void ganchosFiguraTransporte(Report &r, db::Db &db, const std::shared_ptr<Hijos> &hijos)
{
    // One sub-report with all figures of the document. The rows are selected with "*" because the
    // steps of ArSubTiposFigura need the document key and the figure's number from them.
    r.onFormat(QStringLiteral("Detail"), [&db, hijos](FormatContext &ctx) {
        if (ctx.row() < 0)
            return;
        adjuntar(ctx.control(QStringLiteral("SubTiposFigura")), (*hijos)(QStringLiteral("ArSubTiposFigura")),
                 filas(db, QStringLiteral("*"), QStringLiteral("CP2_FT_TIPOSFIGURA"), documentoDe(ctx),
                       QStringLiteral(" ORDER BY PARTIDATIPOSFIG")));
    });
}

// Handles one transport figure: the parts it provides on one side, its domicile on the other. Both
// are looked up by the figure's number within the document.
void ganchosTiposFigura(Report &r, db::Db &db, const std::shared_ptr<Hijos> &hijos)
{
    r.onFormat(QStringLiteral("Detail"), [&db, hijos](FormatContext &ctx) {
        if (ctx.row() < 0)
            return;
        const Documento d = documentoDe(ctx);
        const QVariant figura = ctx.value(QStringLiteral("PartidaTiposFig"));
        // Owners ("02") and lessors ("03") provide parts of the transport.
        const QString tipo = ctx.control(QStringLiteral("txtTipoFigura")).text;
        Filas partes;
        if (tipo == QLatin1String("02") || tipo == QLatin1String("03"))
            partes = filas(db, QStringLiteral("*"), QStringLiteral("CP2_FT_TF_PARTESTRANSPORTE"), d,
                           QStringLiteral(" AND PARTIDATIPOSFIG = ? ORDER BY PARTIDATFPARTESTRANSPORTE"), {figura});
        Control &sub = ctx.control(QStringLiteral("SubPartesTransporte"));
        adjuntar(sub, (*hijos)(QStringLiteral("ArSubPartesTransporte")), partes);
        // The caption is not part of the sub-report, so it has to be hidden by hand when there are
        // no parts.
        ctx.control(QStringLiteral("lblPartesTransporte")).visible = sub.subreport != nullptr;

        db::Query q = consulta(db,
                               QStringLiteral("SELECT * FROM CP2_FT_TF_PARTESTRANSPORTEDOMICILIO WHERE SERIE = ? AND FOLIO = ? AND COALESCE(SUCURSAL, '') = ? "
                                              "AND PARTIDATIPOSFIG = ? ORDER BY PARTIDATFPARTESTRANSPORTE"),
                               {d.serie, d.folio, d.sucursal, figura});
        // Only the first row is used: a figure with several parts prints the domicile with the
        // lowest part number.
        const bool domicilio = q.next();
        const double izquierda = ctx.control(QStringLiteral("Label2")).left();
        // The domicile fields are recognised by lying at or to the right of Label2, with one unit
        // of tolerance for rounding in the layout. Lines are left out so that rules stay visible
        // without a domicile. The left side, with the figure's own data, is not touched.
        for (Control &c : ctx.section().controls) {
            if (c.kind != report::ControlKind::Line && c.left() >= izquierda - 1)
                c.visible = domicilio;
        }
        if (domicilio) {
            for (const char *c : {"Calle", "NumeroExterior", "NumeroInterior", "Colonia", "Localidad", "Referencia", "Municipio",
                                  "Estado", "Pais", "CodigoPostal"})
                poner(ctx.control(QStringLiteral("txt%1Figura").arg(QLatin1String(c))), q.value(QLatin1String(c)));
        }
    });
}

// ---- maritime, rail and air

void ganchosMaritimo(Report &r, db::Db &db, const std::shared_ptr<Hijos> &hijos)
{
    r.onFormat(QStringLiteral("ReportHeader"), [&db](FormatContext &ctx) {
        if (ctx.row() < 0)
            return;
        const Documento d = documentoDe(ctx);
        db::Query q = consulta(db, QStringLiteral("SELECT * FROM CP2_M_TRANSPORTEMARITIMO WHERE SERIE = ? AND FOLIO = ? AND COALESCE(SUCURSAL, '') = ?"),
                               {d.serie, d.folio, d.sucursal});
        // Pairs of field and column, needed because many names differ: the permit, insurer and
        // policy fields end in "Mar" while the columns do not. A wrong column name would not be
        // caught by the query, which selects "*".
        llenar(ctx.report(), q,
               {{"txtPermSCTMar", "PermSCT"}, {"txtNumPermisoSCTMar", "NumPermisoSCT"}, {"txtNombreAsegMar", "NombreAseg"},
                {"txtNumPolizaSeguroMar", "NumPolizaSeguro"}, {"txtTipoEmbarcacion", "TipoEmbarcacion"}, {"txtMatricula", "Matricula"},
                {"txtNumeroOMI", "NumeroOMI"}, {"txtAnioEmbarcacion", "AnioEmbarcacion"}, {"txtNombreEmbarcacion", "NombreEmbarcacion"},
                {"txtNacionalidadEmbarc", "NacionalidadEmbarc"}, {"txtUnidadesDeArqBruto", "UnidadesDeArqBruto"},
                {"txtTipoCarga", "TipoCarga"}, {"txtNumCertITC", "NumCertITC"}, {"txtEslora", "Eslora"}, {"txtManga", "Manga"},
                {"txtCalado", "Calado"}, {"txtLineaNaviera", "LineaNaviera"}, {"txtNombreAgenteNaviero", "NombreAgenteNaviero"},
                {"txtNumAutorizacioNaviero", "NumAutorizacioNaviero"}, {"txtNumViaje", "NumViaje"},
                {"txtNumConocEmbarc", "NumConocEmbarc"}});
    });
    r.onFormat(QStringLiteral("Detail"), [&db, hijos](FormatContext &ctx) {
        // The maritime containers are queried only for a maritime row. The row is the block's
        // general row, handed down by the block's step, so TipoCartaPorte is among its columns.
        if (ctx.row() < 0 || texto(ctx.value(QStringLiteral("TipoCartaPorte"))) != QLatin1String("Maritimo"))
            return;
        // Without containers the sub-report still prints its captions over one empty line, unlike
        // the goods lists, which vanish.
        adjuntar(ctx.control(QStringLiteral("SubContenedores")), (*hijos)(QStringLiteral("ArSubContenedoresMaritimos")),
                 siempreUnaFila(filas(db, QStringLiteral("*"), QStringLiteral("CP2_M_TRANSPORTEMARITIMOCONTENEDOR"), documentoDe(ctx),
                                      QStringLiteral(" ORDER BY PARTIDATRANSMARITCONT"))));
    });
}

void ganchosFerroviario(Report &r, db::Db &db, const std::shared_ptr<Hijos> &hijos)
{
    r.onFormat(QStringLiteral("ReportHeader"), [&db](FormatContext &ctx) {
        if (ctx.row() < 0)
            return;
        const Documento d = documentoDe(ctx);
        db::Query q = consulta(db,
                               QStringLiteral("SELECT TipoDeServicio, NombreAseg, NumPolizaSeguro, Concesionario FROM "
                                              "CP2_M_TRANSPORTEFERROVIARIO WHERE SERIE = ? AND FOLIO = ? AND COALESCE(SUCURSAL, '') = ?"),
                               {d.serie, d.folio, d.sucursal});
        // The insurer and policy fields end in "Ferr" in this layout, while the service type and
        // the concession holder keep the column's name.
        llenar(ctx.report(), q,
               {{"txtTipoDeServicio", "TipoDeServicio"}, {"txtNombreAsegFerr", "NombreAseg"},
                {"txtNumPolizaSeguroFerr", "NumPolizaSeguro"}, {"txtConcesionario", "Concesionario"}});
    });
    // Attaches the two lists of a rail transport, rights of way and cars. The containers are not
    // queried here: they hang from the individual car, in the steps of ArSubCarros.
    r.onFormat(QStringLiteral("Detail"), [&db, hijos](FormatContext &ctx) {
        if (ctx.row() < 0 || texto(ctx.value(QStringLiteral("TipoCartaPorte"))) != QLatin1String("Ferroviario"))
            return;
        const Documento d = documentoDe(ctx);
        adjuntar(ctx.control(QStringLiteral("SubDerechosDePaso")), (*hijos)(QStringLiteral("ArSubDerechosDePaso")),
                 siempreUnaFila(filas(db, QStringLiteral("*"), QStringLiteral("CP2_M_TRANSPORTEFERROVIARIODERECHOSDEPASO"), d,
                                      QStringLiteral(" ORDER BY PARTIDATRANSPFERROVDER"))));
        // Without cars the car and container lines print empty.
        adjuntar(ctx.control(QStringLiteral("SubCarros")), (*hijos)(QStringLiteral("ArSubCarros")),
                 siempreUnaFila(filas(db, QStringLiteral("*"), QStringLiteral("CP2_M_TRANSPORTEFERROVIARIOCARRO"), d,
                                      QStringLiteral(" ORDER BY PARTIDATRANSPFERROVCARRO"))));
    });
}

// One band per car, its own containers under it.
void ganchosCarros(Report &r, db::Db &db, const std::shared_ptr<Hijos> &hijos)
{
    // Also runs for the empty row that stands in for missing cars. Its key columns are null, so
    // the car number is bound as null, which equals nothing in SQL; the query finds no containers
    // and siempreUnaFila supplies an empty line here too.
    r.onFormat(QStringLiteral("Detail"), [&db, hijos](FormatContext &ctx) {
        if (ctx.row() < 0)
            return;
        // A car without containers keeps its container title and an empty line.
        adjuntar(ctx.control(QStringLiteral("SubContenedoresCarro")), (*hijos)(QStringLiteral("ArSubContenedoresCarro")),
                 siempreUnaFila(filas(db, QStringLiteral("*"), QStringLiteral("CP2_M_TRANSPORTEFERROVIARIOCARROCONTENEDOR"), documentoDe(ctx),
                                      QStringLiteral(" AND PARTIDATRANSPFERROVCARRO = ? ORDER BY PARTIDATRANSPFERROVCONT"),
                                      {ctx.value(QStringLiteral("PartidaTranspFerrovCarro"))})));
    });
}

// Air transport is a single row of plain fields without lists below it, so it needs no store of
// sub-reports and no detail step.
void ganchosAereo(Report &r, db::Db &db)
{
    r.onFormat(QStringLiteral("ReportHeader"), [&db](FormatContext &ctx) {
        if (ctx.row() < 0)
            return;
        const Documento d = documentoDe(ctx);
        db::Query q = consulta(db, QStringLiteral("SELECT * FROM CP2_M_TRANSPORTEAEREO WHERE SERIE = ? AND FOLIO = ? AND COALESCE(SUCURSAL, '') = ?"), {d.serie, d.folio, d.sucursal});
        llenar(ctx.report(), q,
               {{"txtPermSCTAereo", "PermSCT"}, {"txtNumPermisoSCTAereo", "NumPermisoSCT"}, {"txtMatriculaAeronave", "MatriculaAeronave"},
                {"txtNombreAsegAereo", "NombreAseg"}, {"txtNumPolizaSeguroAereo", "NumPolizaSeguro"}, {"txtNumeroGuiaAereo", "NumeroGuia"},
                {"txtLugarContrato", "LugarContrato"}, {"txtCodigoTransportista", "CodigoTransportista"},
                {"txtRFCEmbarcadorAereo", "RFCEmbarcador"}, {"txtNumRegIdTribEmbarcAereo", "NumRegIdTribEmbarc"},
                {"txtResidenciaFiscalEmbarcAereo", "ResidenciaFiscalEmbarc"}, {"txtNombreEmbarcadorAereo", "NombreEmbarcador"}});
    });
}

// Turns a layout name into a report ready to take data: loads the layout, then adds the steps that
// belong to it. The caller sets the rows. A layout that gains queries or sub-reports needs a
// branch here, since any other name comes back with no steps and just prints the columns of its
// rows.
std::shared_ptr<Report> crear(db::Db &db, const QString &nombre)
{
    auto r = std::make_shared<Report>();
    QString error;
    // For a sub-report this is thrown while the parent's band is being formatted, not when the
    // block is created, because children are loaded on first use.
    if (!report::LayoutLoader().load(nombre, *r, &error))
        throw std::runtime_error(QStringLiteral("No se pudo leer el diseño %1: %2").arg(nombre, error).toStdString());
    // Lists of plain rows need no steps of their own.
    auto hijos = std::make_shared<Hijos>(db);
    // The store lives on only through the steps that capture it; for a layout with none it is
    // released on return. The comparisons with the 3.x name pass the version on to the functions
    // that serve two layouts.
    if (nombre == kBloqueCartaPorte3x || nombre == kBloqueCartaPorte20)
        ganchosBloque(*r, db, hijos, nombre == kBloqueCartaPorte3x);
    else if (nombre == u"ArSubCartaPorteV30")
        ganchosGeneral3x(*r);
    else if (nombre == u"ArSubUbicaciones")
        ganchosUbicaciones(*r, db);
    else if (nombre == u"ArSubMercanciasV30" || nombre == u"ArSubMercancias")
        ganchosMercancias(*r, db, hijos, nombre == u"ArSubMercanciasV30");
    else if (nombre == u"ArSubAutotransporteFederal")
        ganchosAutotransporte(*r, db, hijos);
    else if (nombre == u"ArSubFiguraTransporte")
        ganchosFiguraTransporte(*r, db, hijos);
    else if (nombre == u"ArSubTiposFigura")
        ganchosTiposFigura(*r, db, hijos);
    else if (nombre == u"ArSubTransporteMaritimo")
        ganchosMaritimo(*r, db, hijos);
    else if (nombre == u"ArSubTransporteFerroviario")
        ganchosFerroviario(*r, db, hijos);
    else if (nombre == u"ArSubCarros")
        ganchosCarros(*r, db, hijos);
    else if (nombre == u"ArSubTransporteAereo")
        ganchosAereo(*r, db);
    return r;
}

} // namespace

// Returns the block with its general row in place, or nullptr for a document without a Carta
// Porte, in which case no layout is loaded. The lists below are not read here but when the report
// is formatted.
std::shared_ptr<Report> BloqueCartaPorte(db::Db &db, const printing::DocumentoImpreso &doc, bool version3x)
{
    // The printed header's branch picks its own complement when another
    // branch has one under the same serie and folio.
    const Filas general =
        doc.sucursal.isEmpty()
            ? Filas(std::make_shared<MemoryRowSource>(MemoryRowSource::fromSqlQuery(
                  consulta(db, QStringLiteral("SELECT * FROM CP2_CARTAPORTE WHERE SERIE = ? AND FOLIO = ?"), {doc.serie, doc.folio})
                      .raw())))
            : filas(db, QStringLiteral("*"), QStringLiteral("CP2_CARTAPORTE"), {doc.serie, doc.folio, doc.sucursal});
    if (general->rowCount() == 0)
        return nullptr;
    std::shared_ptr<Report> r = crear(db, version3x ? kBloqueCartaPorte3x : kBloqueCartaPorte20);
    // The document type belongs to the printed document, not to the complement's table, so it is
    // added as a column for the layouts that receive this row.
    r->data = conColumna(*general, QStringLiteral("TipoComprobante"), doc.tipoDeComprobante);
    return r;
}

// Registers one factory per block layout, which differ only in the version flag. It must run
// before a document that contains either block is printed. The factories keep no database: they
// receive it with each document.
void InstalaImpresoCartaPorte()
{
    printing::RegistrarSubreporte(kBloqueCartaPorte3x, [](db::Db &db, const printing::DocumentoImpreso &doc) {
        return BloqueCartaPorte(db, doc, true);
    });
    printing::RegistrarSubreporte(kBloqueCartaPorte20, [](db::Db &db, const printing::DocumentoImpreso &doc) {
        return BloqueCartaPorte(db, doc, false);
    });
}

} // namespace nuv::cartaporte
