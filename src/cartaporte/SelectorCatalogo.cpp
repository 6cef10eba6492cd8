/*
 * Describes the catalogues as data and builds the SQL that lists or looks up their rows. A
 * catalogue number leads to its table, columns and optional filter, base() writes the common
 * SELECT, and the callers append their own condition and bound value. TextoClaveDescripcion runs
 * such a query for a single key, and SetComboDisplayValue puts its answer in a combo. Table and
 * column names come from the fixed list and go into the SQL text, while filter values and searched
 * text are bound as parameters.
 */
#include "cartaporte/SelectorCatalogo.h"

#include "platform/db/Search.h"

#include <QComboBox>
#include <QWidget>

namespace nuv::cartaporte {

namespace {

using F = FiltroCatalogoCP;

// Titles are decoded as UTF-8 because they carry accents; the column names are plain ASCII, for
// which Latin-1 gives the same text.
QList<ColumnaCatalogoCP> columnas(std::initializer_list<std::pair<const char *, const char *>> pares)
{
    QList<ColumnaCatalogoCP> out;
    for (const auto &[titulo, columna] : pares)
        out.append({QString::fromUtf8(titulo), QString::fromLatin1(columna)});
    return out;
}

CatalogoCP cat(const char *titulo, const char *tabla, QList<ColumnaCatalogoCP> cols, F filtro = F::Ninguno,
               const char *columnaFiltro = "")
{
    return {QString::fromUtf8(titulo), QString::fromLatin1(tabla), std::move(cols), filtro,
            QString::fromLatin1(columnaFiltro)};
}

// The position in the list is the catalogue number, so the order must follow NumeroCatalogoCP. In
// each entry the first column must be the key and the second, if there is one, the text to show
// with it, because TextoClaveDescripcion relies on those two places.
const QList<CatalogoCP> &catalogos()
{
    static const QList<CatalogoCP> lista = [] {
        const auto claveDesc = [](const char *clave, const char *desc = "DESCRIPCION") {
            return columnas({{"Clave", clave}, {"Descripción", desc}});
        };
        const auto cofepris = columnas({{"Clave", "CLAVE"}, {"Descrpcion", "DESCRIPCION"}});
        return QList<CatalogoCP>{
            cat("Clave Unidad Peso", "CAT_CLAVEUNIDADPESO_CP", columnas({{"Clave", "C_UNIDAD"}, {"Nombre", "NOMBRE"}})),
            cat("Clave ProdServ", "CAT_CLAVEPRODSERVCP_CP", claveDesc("C_PRODUCTO")),
            cat("Estaciones", "CAT_ESTACIONES_CP",
                columnas({{"Clave", "C_IDENTIFICACION"}, {"Descripción", "DESCRIPCION"}, {"Tipo_Transporte", "C_TRANSPORTE"}}),
                F::TipoTransporte, "C_TRANSPORTE"),
            cat("Material Peligroso", "CAT_MATERIALPELIGROSO_CP", claveDesc("C_MATERIALPELIGROSO")),
            cat("Tipo Embalaje", "CAT_TIPOEMBALAJE_CP",
                columnas({{"Designación", "C_DESIGNACION"}, {"Descripción", "DESCRIPCION"}})),
            cat("Config Autotransporte", "CAT_CONFIGAUTOTRANSPORTE_CP",
                columnas({{"Nomenclatura", "C_NOMENCLATURA"}, {"Descripción", "DESCRIPCION"}})),
            cat("Número Autorización Naviero", "CAT_NUMAUTORIZACIONNAVIERO_CP",
                columnas({{"Num_Autorización_Naviero", "C_NUMAUTORIZACIONNAVIERO"}})),
            cat("Código Transporte Aéreo", "CAT_CODIGOTRANSPORTEAEREO_CP",
                columnas({{"Identificación", "C_IDENTIFICACION"},
                          {"Nombre_Aerolínea", "NOMBRE_AEROLINEA"},
                          {"Nacionalidad", "NACIONALIDAD"}})),
            cat("Clave Prod STCC", "CAT_CLAVEPRODSTCC_CP", claveDesc("C_STCC")),
            cat("Derechos De Paso", "CAT_DERECHOSDEPASO_CP",
                columnas({{"Clave", "C_DERECHOSDEPASO"}, {"Derecho_Paso", "DERECHO_PASO"}, {"Consecionario", "CONSECIONARIO"}})),
            cat("País", "CAT_PAIS", claveDesc("C_PAIS")),
            cat("Moneda", "CAT_MONEDA", claveDesc("C_MONEDA")),
            cat("Fracción Arancelaria", "CAT_FRACCIONARANCELARIA", claveDesc("C_FRACCIONARANCELARIA", "C_DESCRIPCION")),
            cat("Estado", "CAT_ESTADOS", claveDesc("C_ESTADO", "C_DESCRIPCION"), F::Pais, "C_PAIS"),
            cat("Código Postal", "CAT_CODIGOPOSTAL", columnas({{"Código", "C_CODIGOPOSTAL"}}), F::Estado, "C_ESTADO"),
            cat("Municipio", "CAT_MUNICIPIO", claveDesc("C_MUNICIPIO", "C_DESCRIPCION"), F::Estado, "C_ESTADO"),
            cat("Localidad", "CAT_LOCALIDAD", claveDesc("C_LOCALIDAD", "C_DESCRIPCION"), F::Estado, "C_ESTADO"),
            // Filtered by postal code: the colony catalogue is large, and
            // CLAVECP is the key its look-ups go through.
            cat("Colonia", "CAT_COLONIA", claveDesc("CLAVECOLONIA", "DESCOLONIA"), F::CodigoPostal, "CLAVECP"),
            cat("Clave Unidad", "CAT_CLAVEUNIDAD", columnas({{"Clave", "C_CLAVEUNIDAD"}, {"Nombre", "NOMBRE"}})),
            cat("SectorCOFEPRIS", "CAT_SECTORCOFEPRIS_CP", cofepris),
            cat("FormaFarmaceutica", "CAT_FORMAFARMACEUTICA_CP", cofepris),
            cat("CondicionesEspeciales", "CAT_CONDICIONESESPECIALES_CP", cofepris),
            cat("TipoMateria", "CAT_TIPOMATERIA_CP", cofepris),
        };
    }();
    return lista;
}

// SELECT of the catalogue's columns, with its fixed filter when it has one.
ConsultaCatalogoCP base(const CatalogoCP &c, const FiltrosCatalogoCP &filtros)
{
    QStringList cols;
    for (const auto &col : c.columnas)
        cols << col.columna;
    ConsultaCatalogoCP q{QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QStringLiteral(", ")), c.tabla), {}};
    if (c.filtro != F::Ninguno) {
        q.sql += QStringLiteral(" WHERE %1 = ?").arg(c.columnaFiltro);
        q.parametros << filtros.valor(c.filtro);
    }
    return q;
}

// Looks for the word with a blank on each side, exactly as base() writes it. Changing the case or
// spacing there would make a filtered query receive a second WHERE.
QString conjuncion(const ConsultaCatalogoCP &q)
{
    return q.sql.contains(QLatin1String(" WHERE ")) ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ");
}

} // namespace

// The range check covers both ends, so a number from outside the enum gives nullptr. The pointer
// refers to the static list and is not the caller's to delete.
const CatalogoCP *CatalogoCartaPorte(int numero)
{
    const auto &l = catalogos();
    return numero >= 0 && numero < l.size() ? &l[numero] : nullptr;
}

int CantidadCatalogosCartaPorte()
{
    return int(catalogos().size());
}

QString FiltrosCatalogoCP::valor(FiltroCatalogoCP f) const
{
    switch (f) {
    case F::TipoTransporte:
        return tipoTransporte;
    case F::Pais:
        return pais;
    case F::Estado:
        return estado;
    case F::CodigoPostal:
        return codigoPostal;
    case F::Ninguno:
        break;
    }
    return {};
}

// The texts stand in the order of CondicionBusqueda, so an item's position equals the value of its
// condition.
const QStringList &TextosCondicionBusqueda()
{
    static const QStringList t{QStringLiteral("Que Inicie Con.."), QStringLiteral("Que Termine Con..."),
                               QStringLiteral("Que Contenga...")};
    return t;
}

// Searching " mex " in column 1 of catalogue 10 with Contiene gives "SELECT C_PAIS, DESCRIPCION
// FROM CAT_PAIS WHERE UPPER(DESCRIPCION) LIKE UPPER(?)" and binds "%mex%". Blank text adds no
// condition and lists all that the fixed filter allows.
ConsultaCatalogoCP ConsultaCatalogo(int numero, const FiltrosCatalogoCP &filtros, int columnaBusqueda,
                                    CondicionBusqueda condicion, const QString &texto)
{
    const CatalogoCP *c = CatalogoCartaPorte(numero);
    // The null test must come first, since the column range is read from the catalogue itself.
    if (!c || columnaBusqueda < 0 || columnaBusqueda >= c->columnas.size())
        return {};
    ConsultaCatalogoCP q = base(*c, filtros);
    // A "%" or "_" the user types keeps its LIKE meaning; the text is bound.
    const QString buscado = texto.trimmed();
    // The condition 1 = 0 keeps the query valid but without rows, which differs from the empty sql
    // returned for an unknown catalogue or column.
    if (!db::isSearchable(texto)) {
        q.sql += conjuncion(q) + QStringLiteral("1 = 0"); // no key or name holds a control character
    } else if (!buscado.isEmpty()) {
        QString patron;
        switch (condicion) {
        case CondicionBusqueda::IniciaCon:
            patron = buscado + u'%';
            break;
        case CondicionBusqueda::TerminaCon:
            patron = u'%' + buscado;
            break;
        case CondicionBusqueda::Contiene:
            patron = u'%' + buscado + u'%';
            break;
        }
        q.sql += conjuncion(q) + QStringLiteral("UPPER(%1) LIKE UPPER(?)").arg(c->columnas[columnaBusqueda].columna);
        // The filter value, when there is one, was bound by base() before this pattern, which
        // matches the order of the "?" marks in the text.
        q.parametros << patron;
    }
    // No order: the rows as the server gives them.
    return q;
}

std::optional<QString> TextoClaveDescripcion(db::Db &db, int numero, const FiltrosCatalogoCP &filtros,
                                             const QString &clave, QString *error)
{
    const CatalogoCP *c = CatalogoCartaPorte(numero);
    // Catalogues 6 and 14 have a single column, so they stop here without a query: there would be
    // no second value to show.
    if (!c || c->columnas.size() < 2 || clave.isEmpty())
        return std::nullopt;
    ConsultaCatalogoCP q = base(*c, filtros);
    q.sql += conjuncion(q) + c->columnas.first().columna + QStringLiteral(" = ?");
    q.parametros << clave;
    db::Query r = db.query(q.sql, q.parametros);
    // Only a failed query writes to *error. The other ways to nullopt leave it untouched, so a
    // caller that wants to tell them apart should clear it beforehand.
    if (!r.ok()) {
        if (error)
            *error = r.error();
        return std::nullopt;
    }
    if (!r.next())
        return std::nullopt;
    return r.value(0).toString() + u' ' + r.value(1).toString();
}

// The whole text of the combo is taken as the key. After "MEX" has become "MEX México", another
// call searches for that longer text, finds no such key and leaves the combo alone. A failed query
// also ends in false, as no error pointer is passed.
bool SetComboDisplayValue(db::Db &db, QComboBox *combo, int numero, const FiltrosCatalogoCP &filtros)
{
    if (!combo || !combo->isEditable())
        return false;
    const auto texto = TextoClaveDescripcion(db, numero, filtros, combo->currentText());
    if (!texto || *texto == combo->currentText())
        return false;
    combo->setEditText(*texto);
    return true;
}

// Undoes the "key description" form of TextoClaveDescripcion: "MEX México" gives "MEX". This works
// as long as keys hold no blank. A text that starts with a blank gives an empty key, as does a
// bare "MEX".
QString ClaveCatalogoCP(const QString &texto)
{
    const int blanco = int(texto.indexOf(u' '));
    return blanco < 0 ? QString() : texto.left(blanco);
}

// The field must not be null, as it is used without a test. The yellow is the one ValidaCampoTexto
// uses, so both kinds of check look alike to the user.
void MarcaCampoCP(QWidget *campo, bool invalido)
{
    QPalette p = campo->palette();
    p.setColor(QPalette::Base, invalido ? QColor(255, 255, 128) : QColor(Qt::white));
    campo->setPalette(p);
    // Makes Qt paint the widget's background from its palette before the widget draws itself.
    campo->setAutoFillBackground(true);
}

} // namespace nuv::cartaporte
