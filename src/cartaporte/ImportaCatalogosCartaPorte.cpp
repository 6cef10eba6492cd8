/*
 * Loads the Carta Porte catalogues from an Excel workbook into their database tables, driven by a
 * single list that pairs each catalogue with its sheet, table and columns.
 * ImportarCatalogosCartaPorte opens the book once and passes each requested entry to
 * CargarCatalogoCartaPorte, which looks it up, reads the whole sheet into memory and only then
 * writes the table. The reader, the template writer and the list of names all draw on that same
 * list, so a change to an entry reaches all of them. Failures are gathered per catalogue as text
 * and do not stop the others.
 */
#include "cartaporte/ImportaCatalogosCartaPorte.h"

#include "catalogs/HojaCatalogo.h"
#include "platform/excel/WorkbookWriter.h"
#include "platform/ui/MessageBox.h"

namespace nuv::cartaporte {

namespace {

const QString kClaveProdServCP = QStringLiteral("ClaveProdServCP");
const QString kSinClave = QStringLiteral("No existe en el catálogo");

// "COLUMNA=Campo|SAT caption|...:00": the heading is the column's name when
// left out; a leading '?' marks a column the sheet may lack.
QList<CampoCatalogoCP> campos(std::initializer_list<const char *> lista)
{
    QList<CampoCatalogoCP> out;
    for (const char *c : lista) {
        QString t = QString::fromUtf8(c), mascara;
        CampoCatalogoCP campo;
        // The marks are peeled off from the outside in: the '?' first, then the mask behind the
        // colon, because the mask trails the last caption and would otherwise end up in it.
        // "C_PRODUCTO=|c_ClaveProdServ:00000000" gives the mask 00000000, the column C_PRODUCTO,
        // an empty first name and the caption c_ClaveProdServ.
        if (t.startsWith(QLatin1Char('?'))) {
            campo.requerido = false;
            t.remove(0, 1);
        }
        if (const int dos = t.indexOf(QLatin1Char(':')); dos >= 0) {
            campo.mascara = t.mid(dos + 1);
            t = t.left(dos);
        }
        const int igual = t.indexOf(QLatin1Char('='));
        campo.columna = igual >= 0 ? t.left(igual) : t;
        QStringList nombres = (igual >= 0 ? t.mid(igual + 1) : t).split(QLatin1Char('|'));
        campo.campo = nombres.takeFirst();
        // An empty name before the first '|' means the column's own name is the heading:
        // C_PRODUCTO in that example, with c_ClaveProdServ as the accepted alternative.
        if (campo.campo.isEmpty())
            campo.campo = campo.columna;
        campo.sat = nombres;
        out.append(campo);
    }
    return out;
}

QList<CatalogoCartaPorte> construye()
{
    QList<CatalogoCartaPorte> c;
    // The sheet name is the catalogue's name behind "c_", so renaming an entry also changes the
    // sheet that is looked for and the one the template gets.
    auto add = [&](const char *nombre, const char *tabla, QList<CampoCatalogoCP> f) {
        const QString n = QString::fromLatin1(nombre);
        c.append({n, QString::fromLatin1(tabla), QStringLiteral("c_") + n, f});
    };
    // The common two-column shape. A second argument other than "Clave" is added as a further
    // heading for the key, and an empty mask leaves the key without a mask's zeros.
    const auto claveDesc = [](const char *mascara, const char *clave = "Clave") {
        QList<CampoCatalogoCP> f = campos({"CLAVE=Clave", "DESCRIPCION=Descripcion"});
        f[0].mascara = QString::fromLatin1(mascara);
        if (qstrcmp(clave, "Clave") != 0)
            f[0].sat << QString::fromUtf8(clave);
        return f;
    };
    // The order of these columns matters: the reader tests the second one, DESCRIPCION, to decide
    // what goes into the first.
    add("ClaveProdServCP", "CAT_CLAVEPRODSERVCP_CP",
        campos({"C_PRODUCTO=|c_ClaveProdServ:00000000", "DESCRIPCION=Descripcion", "P_SIMILARES=|Palabras similares",
                "M_PELIGROSO=|Material Peligroso"}));
    add("ClaveProdSTCC", "CAT_CLAVEPRODSTCC_CP", campos({"C_STCC=|c_ClaveProdSTCC|Clave STCC", "DESCRIPCION=Descripcion"}));
    add("ClaveTipoCarga", "CAT_TIPOCARGA_CP", campos({"C_TIPOCARGA=|Clave tipo carga", "DESCRIPCION=Descripcion"}));
    add("ClaveUnidadPeso", "CAT_CLAVEUNIDADPESO_CP",
        campos({"C_UNIDAD=|Clave unidad", "NOMBRE=Nombre", "DESCRIPCION=Descripcion", "NOTA", "SIMBOLO", "BANDERA"}));
    add("CodigoTransporteAereo", "CAT_CODIGOTRANSPORTEAEREO_CP",
        campos({"C_IDENTIFICACION=|Clave identificación", "NACIONALIDAD=Nacionalidad",
                "NOMBRE_AEROLINEA=|Nombre de la aerolínea", "D_OACI=|Designador OACI"}));
    // Only the first neighbourhood sheet empties the table; the other two add to it.
    for (const char *colonia : {"Colonia_1", "Colonia_2", "Colonia_3"}) {
        add(colonia, "CAT_COLONIA",
            campos({"CLAVECOLONIA=Clave|c_Colonia:0000", "CLAVECP=|c_CodigoPostal:00000",
                    "DESCOLONIA=|Nombre del asentamiento"}));
        // Colonia_1 therefore has to come before the other two, as it does in this list: imported
        // after them it would remove their rows, and imported alone it leaves only its own.
        c.last().vacia = qstrcmp(colonia, "Colonia_1") == 0;
    }
    add("CondicionesEspeciales", "CAT_CONDICIONESESPECIALES_CP", claveDesc("00"));
    add("ConfigAutotransporte", "CAT_CONFIGAUTOTRANSPORTE_CP",
        campos({"C_NOMENCLATURA=|Clave nomenclatura", "DESCRIPCION=Descripcion", "NUM_EJES=|Número de ejes",
                "NUM_LLANTAS=|Número de llantas", "REMOLQUE=Remolque"}));
    add("ConfigMaritima", "CAT_CONFMARITIMA_CP",
        campos({"C_CONFIGMARITIMA=|Clave configuración marítima", "DESCRIPCION=Descripcion"}));
    add("Contenedor", "CAT_CONTENEDOR_CP",
        campos({"CLAVE=Clave", "TIPO_CONTENEDOR=|Tipo de contenedor", "DESCRIPCION=Descripcion"}));
    add("ContenedorMaritimo", "CAT_CONTENEDORMARITIMO_CP",
        campos({"C_CONTENEDORMARITIMO=|Clave del contenedor marítimo", "DESCRIPCION=Descripcion"}));
    add("CveTransporte", "CAT_TRANSPORTE_CP",
        campos({"C_TRANSPORTE=|Clave transporte:00", "DESCRIPCION=Descripcion|Descripción del tipo de transporte"}));
    add("DerechosDePaso", "CAT_DERECHOSDEPASO_CP",
        campos({"C_DERECHOSDEPASO=|Clave del derecho de paso", "DERECHO_PASO=|Derecho de paso", "ENTRE", "HASTA",
                "OTORGA_RECIBE=|Otorga/Recibe", "CONSECIONARIO=|Concesionario"}));
    add("DocumentoAduanero", "CAT_DOCUMENTOADUANERO_CP", claveDesc("00"));
    add("Estaciones", "CAT_ESTACIONES_CP",
        campos({"C_TRANSPORTE=|Clave transporte:00", "C_IDENTIFICACION=|Clave identificación", "DESCRIPCION=Descripcion",
                "NACIONALIDAD=Nacionalidad", "IATA=|Designador IATA", "LINEA_FERREA=|Línea férrea"}));
    add("FiguraTransporte", "CAT_FIGURATRANSPORTE_CP", claveDesc("00", "Clave figura transporte"));
    add("FormaFarmaceutica", "CAT_FORMAFARMACEUTICA_CP", claveDesc("00"));
    add("Localidad", "CAT_LOCALIDAD", campos({"C_LOCALIDAD:00", "C_ESTADO", "C_DESCRIPCION=|Descripción"}));
    add("NumAutorizacionNaviero", "CAT_NUMAUTORIZACIONNAVIERO_CP",
        campos({"C_NUMAUTORIZACIONNAVIERO=|Número de autorización"}));
    add("MaterialPeligroso", "CAT_MATERIALPELIGROSO_CP",
        campos({"C_MATERIALPELIGROSO=|Clave material peligroso:0000", "DESCRIPCION=Descripcion", "CLASE_DIV=|Clase o div.",
                "P_SECUNDARIO=|Peligro secundario", "NOMBRE_TECNICO=|Nombre técnico"}));
    add("Municipio", "CAT_MUNICIPIO", campos({"C_MUNICIPIO:000", "C_ESTADO", "C_DESCRIPCION=|Descripción"}));
    add("ParteTransporte", "CAT_PARTETRANSPORTE_CP", claveDesc(""));
    add("RegimenAduanero", "CAT_REGIMENADUANERO_CP", campos({"CLAVE=Clave", "DESCRIPCION=Descripcion", "IMPOEXPO"}));
    add("RegistroISTMO", "CAT_REGISTROISTMO_CP", claveDesc("00"));
    add("SectorCOFEPRIS", "CAT_SECTORCOFEPRIS_CP", claveDesc("00"));
    add("SubTipoRem", "CAT_TIPOREMOLQUE_CP",
        campos({"C_TIPOREMOLQUE=|Clave tipo remolque", "DESCRIPCION=Descripcion|Remolque o semirremolque"}));
    add("TipoCarro", "CAT_TIPOCARRO_CP", campos({"CLAVE=Clave", "TIPO_CARRO=|Tipo de carro", "CONTENEDOR"}));
    // The SAT's sheet says which service types carry containers (the rail
    // writers list a car's containers only then); a sheet without that
    // column leaves it empty.
    add("TipoDeServicio", "CAT_TIPOSERVICIOS_CP", campos({"CLAVE=Clave", "DESCRIPCION=Descripcion", "?CONTENEDOR"}));
    add("TipoDeTrafico", "CAT_TIPODETRAFICO_CP", claveDesc(""));
    add("TipoEmbalaje", "CAT_TIPOEMBALAJE_CP", campos({"C_DESIGNACION=|Clave de designación", "DESCRIPCION=Descripcion"}));
    add("TipoEstacion", "CAT_TIPOESTACION_CP",
        campos({"C_ESTACION=|Clave de estación:00", "DESCRIPCION=Descripcion|Descripción del tipo de estación",
                "C_TRANSPORTE=|Clave transporte"}));
    add("TipoMateria", "CAT_TIPOMATERIA_CP", claveDesc("00"));
    add("TipoPermiso", "CAT_TIPOPERMISO_CP",
        campos({"CLAVE=Clave", "DESCRIPCION=Descripcion", "C_TRANSPORTE=|Clave transporte:00"}));
    return c;
}

const QList<CatalogoCartaPorte> &catalogos()
{
    // Built on first use and kept for the life of the program, which is what keeps the pointers
    // from BuscaCatalogoCartaPorte valid.
    static const QList<CatalogoCartaPorte> c = construye();
    return c;
}

// A value as the loaders write it: a text cell as it stands, a number as
// its digits (a key with the zeros of its mask), without the spaces around
// it; tabs and line breaks at its ends stay.
QString valorCelda(const excel::Cell &celda, const QString &mascara)
{
    const QString v = SinEspaciosAlrededor(celda.isText() ? celda.text() : catalogs::ValorMascara(celda, mascara));
    // A null string becomes an empty one, so an empty cell yields the same value as a cell of a
    // filled-in blank row.
    return v.isNull() ? QStringLiteral("") : v;
}

} // namespace

// Strips the space character alone, unlike QString::trimmed, which would also take tabs and line
// breaks. "  01 " gives inicio 2 and fin 4, hence "01"; in a text of nothing but spaces both meet
// at its end and the result is empty.
QString SinEspaciosAlrededor(const QString &texto)
{
    qsizetype inicio = 0, fin = texto.size();
    while (inicio < fin && texto.at(inicio) == QLatin1Char(' '))
        ++inicio;
    while (fin > inicio && texto.at(fin - 1) == QLatin1Char(' '))
        --fin;
    return texto.mid(inicio, fin - inicio);
}

const QStringList &ListaCatalogosCartaPorte()
{
    static const QStringList l = [] {
        QStringList out;
        for (const CatalogoCartaPorte &c : catalogos())
            out << c.nombre;
        return out;
    }();
    return l;
}

const CatalogoCartaPorte *BuscaCatalogoCartaPorte(const QString &entrada)
{
    for (const CatalogoCartaPorte &c : catalogos())
        if (c.nombre == entrada)
            return &c;
    return nullptr;
}

// Reads one sheet into r.filas as a flat list of values, row after row, each row holding exactly
// one value per column of the catalogue in the order of its fields. Any path that adds a row must
// add all its columns, or every later value shifts to the wrong one.
LecturaCatalogoCP LeeCatalogoCartaPorte(const excel::Workbook &libro, const CatalogoCartaPorte &catalogo)
{
    LecturaCatalogoCP r;
    QList<catalogs::CampoHoja> buscados;
    for (const CampoCatalogoCP &c : catalogo.campos) {
        r.filas.columnas << c.columna;
        // A column is looked for under its field name and under the SAT's captions, so both a
        // filled-in template and a sheet with those captions can be read.
        buscados << catalogs::CampoHoja{QStringList{c.campo} + c.sat, c.requerido};
    }
    // A missing sheet, one without data rows and one without a heading fail alike.
    const auto fallo = [&] {
        r.exitosa = false;
        r.razon = kMsgEstructuraCP;
        r.filas.valores.clear();
        return r;
    };
    const bool sinClave = catalogo.nombre == kClaveProdServCP;
    const QString propia = catalogs::BuscaHoja(libro, catalogo.hoja);
    if (propia.isEmpty())
        return fallo();
    const auto hoja = libro.readSheet(propia);
    if (!hoja)
        return fallo();
    const auto tabla = catalogs::HojaCatalogo::ubica(*hoja, buscados);
    if (!tabla || tabla->cantidad() == 0)
        return fallo();
    // A blank row inside the data (which the sheet leaves out) is a row of
    // empty texts, as every other row; the notes of the parts are no rows.
    const int columnas = int(catalogo.campos.size());
    // A negative index, just before the first row, stands for the heading row, so gaps are counted
    // from the heading when the data starts at index 0.
    const auto numero = [&](int indice) { return indice < 0 ? hoja->headerRowNumber() : hoja->row(indice).number; };
    int anterior = numero(tabla->primeraFila() - 1), n = 0;
    // indice walks the sheet's stored rows and n the data rows among them. With the heading in row
    // 5 and stored rows 6 and 8, one blank row is added for row 7.
    for (int indice = tabla->primeraFila(); n < tabla->cantidad(); ++indice) {
        for (int vacia = anterior + 1; vacia < numero(indice); ++vacia)
            for (int i = 0; i < columnas; ++i)
                r.filas.valores.push_back(QStringLiteral(""));
        // Set before the note rows are skipped: a note has a row number too, and counted as a gap
        // it would come out as a blank row.
        anterior = numero(indice);
        if (tabla->filas()[size_t(n)] != indice)
            continue;
        for (int i = 0; i < columnas; ++i) {
            // A product the SAT lists without a key takes the generic one.
            if (sinClave && i == 0 && tabla->celda(n, 1).isText() && tabla->celda(n, 1).text() == kSinClave)
                r.filas.valores.push_back(QStringLiteral("01010101"));
            else
                r.filas.valores.push_back(valorCelda(tabla->celda(n, i), catalogo.campos[i].mascara));
        }
        ++n;
    }
    r.exitosa = true;
    return r;
}

bool EscribePlantillaCartaPorte(const QString &ruta, QString *error)
{
    // Each sheet holds one heading row and no data, so an unfilled sheet is refused on import and
    // its table stays as it was. The headings are the field names, which the reader looks for.
    std::vector<excel::SheetData> hojas;
    for (const QString &entrada : ListaCatalogosCartaPorte()) {
        const CatalogoCartaPorte *c = BuscaCatalogoCartaPorte(entrada);
        excel::SheetData s;
        s.name = c->hoja;
        std::vector<excel::Cell> encabezados;
        for (const CampoCatalogoCP &campo : c->campos)
            encabezados.emplace_back(campo.campo);
        s.rows.push_back(std::move(encabezados));
        hojas.push_back(std::move(s));
    }
    return excel::writeXlsx(ruta, hojas, error);
}

// razon must point to a string, since it is written on failure without a test; progreso may be
// null. The table is touched only after the sheet was read in full, so a missing sheet or heading
// leaves the old catalogue in place.
bool CargarCatalogoCartaPorte(db::Db &db, const excel::Workbook &libro, const QString &entrada, QString *razon,
                              catalogs::ProgresoImportacion *progreso)
{
    const CatalogoCartaPorte *cat = BuscaCatalogoCartaPorte(entrada);
    if (!cat) {
        *razon = kMsgEstructuraCP;
        return false;
    }
    LecturaCatalogoCP lectura;
    if (progreso)
        progreso->ejecuta([&] { lectura = LeeCatalogoCartaPorte(libro, *cat); });
    else
        lectura = LeeCatalogoCartaPorte(libro, *cat);
    if (!lectura.exitosa) {
        *razon = lectura.razon;
        return false;
    }
    QString error;
    if (!catalogs::CargaTablaCatalogo(db, cat->tabla, lectura.filas, progreso, &error, cat->vacia)) {
        *razon = QStringLiteral("No se pudo guardar el catálogo en la base de datos (") + error + QLatin1Char(')');
        return false;
    }
    return true;
}

ResultadoImportacionCP ImportarCatalogosCartaPorte(db::Db &db, const QString &ruta, const QStringList &entradas,
                                                   const std::function<void(int)> &avance)
{
    ResultadoImportacionCP r;
    QString errorLibro;
    const auto libro = excel::Workbook::open(ruta, &errorLibro);
    int hechos = 0;
    for (const QString &entrada : entradas) {
        if (avance)
            avance(++hechos);
        // The book is opened once but its failure is reported per entry: three entries show the
        // notices three times and leave three error lines.
        if (!libro) {
            AvisaLibroNoAbierto();
            r.errores << QStringLiteral(" ") + entrada + QStringLiteral(": Catalogo no válido o con estructura incorrecta.");
            continue;
        }
        QString razon;
        const bool ok = CargarCatalogoCartaPorte(db, *libro, entrada, &razon);
        if (ok)
            r.importados << entrada;
        else
            r.errores << QStringLiteral(" ") + entrada + QStringLiteral(": ") + razon + QLatin1Char('.');
    }
    return r;
}

void AvisaLibroNoAbierto()
{
    ui::messages().info(QStringLiteral("Ocurrio un error, no cuenta con el proveedor especificado"),
                        QStringLiteral("Importaciòn de Documentos"));
    ui::messages().info(QStringLiteral("No se encontró el proveedor de servicios"), QStringLiteral("NUVCFDI"));
}

// Gives an empty text when nothing was imported and nothing failed. With both lists filled, the
// successes come first on one line, parted by commas, then each error on its own line.
QString MensajeImportacionCartaPorte(const ResultadoImportacionCP &r)
{
    QString m;
    if (!r.importados.isEmpty())
        m = QStringLiteral("Catálogos importados correctamente:\r\n") + r.importados.join(QLatin1Char(','));
    if (!r.errores.isEmpty()) {
        if (!m.isEmpty())
            m += QStringLiteral("\r\n");
        m += QStringLiteral("Catálogos con error: \r\n") + r.errores.join(QStringLiteral("\r\n"));
    }
    return m;
}

} // namespace nuv::cartaporte
