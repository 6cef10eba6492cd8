/*
 * Turns sheets of the catalogue workbook into rows for the database. Static descriptors name each
 * catalogue's table, sheets and columns, and both public imports hand one to the shared importer
 * together with a reader callback. That reader locates the columns by their headings, cleans or
 * masks each cell and appends the values to one flat list. Reading is all or nothing: a failed or
 * empty sheet clears the rows gathered so far, so no partial catalogue is handed on.
 */
#include "catalogs40/ImportaCatalogoCE.h"

#include "catalogs/LimpiarTextoCatalogo.h"
#include "platform/text/Trim.h"

#include <QSet>

namespace nuv::catalogs40 {

using excel::Cell;

namespace {

const QString kNUVCFDI = QStringLiteral("NUVCFDI");
const QString kErrorLectura = QStringLiteral("Ocurrio un error intentelo mas tarde");
const QString kTituloCatalogo = QStringLiteral("Importaciòn de Catálogo");

// Builds a key column. The name is plain ASCII, while the captions are decoded as UTF-8 because
// they may carry accents.
ColumnaCE col(const char* nombre, const char* mascara = "", std::initializer_list<const char*> sat = {})
{
    ColumnaCE c{QString::fromLatin1(nombre), QString::fromLatin1(mascara), false, 0};
    for (const char* s : sat)
        c.sat << QString::fromUtf8(s);
    return c;
}

// A column the SAT's workbook does not carry: empty when the sheet lacks it.
ColumnaCE propia(const char* nombre)
{
    ColumnaCE c = col(nombre);
    c.faltaVacia = true;
    return c;
}

// Builds a description column, which is cleaned instead of masked. A corte of 0 means no length
// limit, and an empty caption list leaves the column name as the sole heading.
ColumnaCE desc(const char* nombre, int corte = 0, std::initializer_list<const char*> sat = {"Descripción"})
{
    ColumnaCE c{QString::fromLatin1(nombre), {}, true, corte};
    for (const char* s : sat)
        c.sat << QString::fromUtf8(s);
    return c;
}

QList<CatalogoCE> buildCatalogos()
{
    QList<CatalogoCE> out;
    // Table and default sheet both derive from the name: "ClavePedimento" gives table
    // CAT_CLAVEPEDIMENTO and sheet c_ClavePedimento. The first column listed is the one unica
    // compares, so the order of the columns matters.
    auto add = [&](const char* nombre, QList<ColumnaCE> columnas, bool unica, QStringList hojas = {}) {
        const QString n = QString::fromLatin1(nombre);
        if (hojas.isEmpty())
            hojas << QStringLiteral("c_") + n;
        out.append({n, QStringLiteral("CAT_") + n.toUpper(), hojas, columnas, unica});
    };
    add("ClavePedimento", {col("C_CLAVEPEDIMENTO"), desc("C_DESCRIPCION")}, true);
    // Duplicates are kept because the same neighbourhood key recurs under different postal codes;
    // filtering on the first column would drop valid rows. The three sheets are read in turn into
    // one table.
    add("Colonia",
        {col("CLAVECOLONIA", "0000", {"c_Colonia"}), col("CLAVECP", "00000", {"c_CodigoPostal"}),
         desc("DESCOLONIA", 0, {"Nombre del asentamiento"})},
        false,
        {QStringLiteral("c_Colonia_Parte_1"), QStringLiteral("c_Colonia_Parte_2"), QStringLiteral("c_Colonia_Parte_3")});
    add("Estados", {col("C_ESTADO"), col("C_PAIS"), desc("C_DESCRIPCION", 0, {"Nombre del estado", "Descripción"})}, true);
    add("FraccionArancelaria",
        {col("C_FRACCIONARANCELARIA", "0000000000"), desc("C_DESCRIPCION", 200), propia("C_CRITERIO"),
         col("C_UNIDAD", "00", {"UMT"}), propia("C_IMPUESTO"), propia("C_EXP")},
        true);
    add("INCOTERM", {col("C_INCOTERM"), desc("DESCRIPCION")}, true);
    // Locality keys restart in each state, so the key alone does not identify a row. Municipio
    // below keeps its repeats for the same reason.
    add("Localidad", {col("C_LOCALIDAD", "00"), col("C_ESTADO"), desc("C_DESCRIPCION")}, false);
    add("MotivoTraslado", {col("C_MOTIVOTRASLADO", "00"), desc("C_DESCRIPCION")}, true);
    add("Municipio", {col("C_MUNICIPIO", "000"), col("C_ESTADO"), desc("C_DESCRIPCION")}, false);
    add("TipoOperacion", {col("C_TIPOOPERACION"), desc("C_DESCRIPCION")}, true);
    add("UnidadAduana", {col("C_UNIDADMEDIDA"), desc("C_DESCRIPCION")}, true);
    return out;
}

// Converts one cell. A null key cell enters the mask as empty text, whereas a null description
// returns a null string that LeeHojaCatalogoCE turns into empty text. The Catalogo cleaning
// returns before corte is looked at.
QString valor(const Cell& celda, const ColumnaCE& c, CatalogoCE::Limpieza limpieza)
{
    if (!c.descripcion)
        return catalogs::ValorMascara(celda.isNull() ? Cell(QString()) : celda, c.mascara);
    if (celda.isNull())
        return {};
    QString t = celda.toText();
    if (limpieza == CatalogoCE::Limpieza::Catalogo)
        return text::vbTrim(catalogs::LimpiarTextoCatalogo(t));
    // Cutting first decides which source characters survive: with a limit of 200, a longer text
    // with three parentheses among its first 200 characters ends with at most 197, and nothing
    // from beyond the cut fills the gap.
    if (c.corte > 0)
        t = t.left(c.corte);
    t = LimpiarTextoCatalogoCE(t);
    return c.corte > 0 ? t.left(c.corte) : t;
}

// The check-read-load of the two imports: the table's columns may stand
// under any sheet's headings.
bool importa(db::Db& db, const QString& ruta, const QString& catalogo, const CatalogoCE* cat, const QStringList& hojas,
             catalogs::ProgresoImportacion* progreso)
{
    catalogs::ImportacionCatalogo importacion;
    importacion.catalogo = catalogo;
    importacion.tablaPrueba = QStringLiteral("CAT_") + catalogo.toUpper();
    importacion.hojas = hojas;
    importacion.encabezados = catalogs::PruebaEncabezados::TodoElLibro;
    importacion.discreta = true;
    // For an unknown name cat is null, so the fields, reader, target table and error title keep
    // their defaults.
    if (cat) {
        importacion.campos = CamposCE(*cat);
        // The lambda keeps the bare pointer, so cat must outlive the import; the callers pass
        // descriptors held in static storage. The sheet list it receives is ignored in favour of
        // cat->hojas.
        importacion.lee = [cat](const excel::Workbook& libro, const QStringList&) { return LeeHojaCatalogoCE(libro, *cat); };
        importacion.tabla = cat->tabla;
        importacion.tituloError = kTituloCatalogo;
    }
    return catalogs::ImportaCatalogo(db, ruta, importacion, progreso);
}

} // namespace

QString LimpiarTextoCatalogoCE(const QString& texto)
{
    // Only spaces are trimmed at the ends; tabs and line breaks go below.
    QString t = text::vbTrim(texto);
    QString out;
    out.reserve(t.size());
    for (const QChar c : t) {
        switch (c.unicode()) {
        // These characters vanish without leaving a space, so two words parted by just a line
        // break are joined.
        case 0x0D: case 0x09: case 0x0B: case 0x00F8: case 0x08: case 0x60: case 0x0A:
        case u'(': case u')':
            break;
        case 0x00C1: case 0x00C0: out += QChar(0x00E1); break;
        case 0x00C9: case 0x00C8: out += QChar(0x00E9); break;
        case 0x00CD: case 0x00CC: out += QChar(0x00ED); break;
        case 0x00D3: case 0x00D2: out += QChar(0x00F3); break;
        case 0x00DA: case 0x00D9: out += QChar(0x00FA); break;
        case 0x00B0: case 0x00BA: out += u'o'; break;
        case 0x00AA: out += u'a'; break;
        case 0x00B4: case 0x2019: out += u'\''; break;
        case 0x201C: case 0x201D: out += u'"'; break;
        // The test looks at the output, not at the previous source character, so "A ( B" becomes
        // "A B" even though a parenthesis stood between the spaces.
        default:
            // Runs of spaces become one.
            if (c == u' ' && out.endsWith(u' '))
                break;
            out += c;
        }
    }
    // A second trim is needed because dropped characters can expose blanks: "( Texto )" leaves "
    // Texto " after the loop.
    return text::vbTrim(out);
}

// Built on the first call and never changed, which keeps the pointers returned by BuscaCatalogoCE
// valid.
const QList<CatalogoCE>& CatalogosCE()
{
    static const QList<CatalogoCE> list = buildCatalogos();
    return list;
}

const CatalogoCE* BuscaCatalogoCE(const QString& nombre)
{
    for (const CatalogoCE& c : CatalogosCE())
        if (c.nombre == nombre)
            return &c;
    return nullptr;
}

const CatalogoCE& CatalogoTipoCadenaPago()
{
    static const CatalogoCE c{QStringLiteral("TipoCadenaPago"),
                              QStringLiteral("CAT_TIPOCADENAPAGO"),
                              {QStringLiteral("c_TipoCadenaPago")},
                              {col("C_TIPOCADENA", "00", {"c_TipoCadenaPago"}), desc("Descripcion", 0, {})},
                              true,
                              CatalogoCE::Limpieza::Catalogo};
    return c;
}

// Accepted headings start with the table's column name, followed by the captions: C_UNIDAD is also
// found under "UMT". The flag is false for columns a sheet may lack.
QList<catalogs::CampoHoja> CamposCE(const CatalogoCE& catalogo)
{
    QList<catalogs::CampoHoja> campos;
    for (const ColumnaCE& c : catalogo.columnas)
        campos << catalogs::CampoHoja{QStringList{c.columna} + c.sat, !c.faltaVacia};
    return campos;
}

LecturaCE LeeHojaCatalogoCE(const excel::Workbook& libro, const CatalogoCE& catalogo)
{
    LecturaCE r;
    // These names follow the descriptor's order, and the values of each row below must keep that
    // same order.
    for (const ColumnaCE& c : catalogo.columnas)
        r.filas.columnas << c.columna.toUpper();
    // The reader's reason is not shown: the one message says the read failed.
    const auto fallo = [&](const QString& = {}) {
        r.mensajes.append({kErrorLectura, kTituloCatalogo});
        r.exitosa = false;
        r.filas.valores.clear();
        return r;
    };
    const QList<catalogs::CampoHoja> campos = CamposCE(catalogo);
    const int ncols = int(catalogo.columnas.size());
    QSet<QString> claves;
    bool vacia = false;
    for (const QString& nombreHoja : catalogo.hojas) {
        QString error;
        const QString propia = catalogs::BuscaHoja(libro, nombreHoja);
        const auto hoja = libro.readSheet(propia.isEmpty() ? nombreHoja : propia, &error);
        if (!hoja)
            return fallo(error);
        QString faltante;
        const auto tabla = catalogs::HojaCatalogo::ubica(*hoja, campos, &faltante);
        // A sheet that has rows but lacks a required heading aborts the whole read; one with no
        // rows falls through to the milder empty case.
        if (!tabla && hoja->rowCount() > 0)
            return fallo(catalogs::MensajeSinColumna(hoja->name(), faltante));
        if (!tabla || tabla->cantidad() == 0) {
            // An empty neighbourhood part does not stop the others.
            r.mensajes.append({catalogs::MensajeSinRegistros(hoja->name()), kNUVCFDI});
            vacia = true;
            continue;
        }
        for (int fila = 0; fila < tabla->cantidad(); ++fila) {
            QVariantList valores;
            for (int i = 0; i < ncols; ++i) {
                const QString v = valor(tabla->celda(fila, i), catalogo.columnas[i], catalogo.limpieza);
                // An empty cell is stored as the empty text, not as NULL.
                valores << (v.isNull() ? QStringLiteral("") : v);
            }
            // Keys are compared after masking, as they would be stored, and a later repeat is
            // skipped before any of its values are appended.
            if (catalogo.unicaClave) {
                const QString clave = valores.first().toString();
                if (claves.contains(clave))
                    continue;
                claves.insert(clave);
            }
            // Rows are stored end to end: with three columns, the second row occupies positions 3
            // to 5.
            for (const QVariant& v : valores)
                r.filas.valores.push_back(v);
        }
    }
    // One empty sheet is enough to reject the read, even when other parts had rows. The loop still
    // visits the rest, so each empty sheet gets its own message.
    r.exitosa = !vacia;
    if (!r.exitosa)
        r.filas.valores.clear();
    return r;
}

bool ImportaCatalogoCE(db::Db& db, const QString& ruta, const QString& catalogo, catalogs::ProgresoImportacion* progreso)
{
    return importa(db, ruta, catalogo, BuscaCatalogoCE(catalogo), catalogs::HojasCatalogo(catalogo), progreso);
}

// The given name affects the catalogue label and the table used for the check; rows are always
// directed to the descriptor's CAT_TIPOCADENAPAGO.
bool ImportaCatalogoTipoCadenaPago(db::Db& db, const QString& ruta, const QString& catalogo,
                                   catalogs::ProgresoImportacion* progreso)
{
    return importa(db, ruta, catalogo, &CatalogoTipoCadenaPago(), {QStringLiteral("c_TipoCadenaPago")}, progreso);
}

} // namespace nuv::catalogs40
