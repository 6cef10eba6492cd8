#include "cartaporte/ImportaCatalogosCartaPorte.h"

namespace nuv::cartaporte {

namespace {

const QString kColonia = QStringLiteral("Colonia");
const QString kClaveProdServCP = QStringLiteral("ClaveProdServCP");
const QString kSinClave = QStringLiteral("No existe en el catálogo");

// "COLUMNA=Campo:00" (the heading is the column's name when left out).
QList<CampoCatalogoCP> campos(std::initializer_list<const char *> lista)
{
    QList<CampoCatalogoCP> out;
    for (const char *c : lista) {
        QString t = QString::fromUtf8(c), mascara;
        if (const int dos = t.indexOf(QLatin1Char(':')); dos >= 0) {
            mascara = t.mid(dos + 1);
            t = t.left(dos);
        }
        const int igual = t.indexOf(QLatin1Char('='));
        const QString columna = igual >= 0 ? t.left(igual) : t;
        out.append({columna, igual >= 0 ? t.mid(igual + 1) : columna, mascara});
    }
    return out;
}

QList<CatalogoCartaPorte> construye()
{
    QList<CatalogoCartaPorte> c;
    auto add = [&](const char *nombre, const char *tabla, QList<CampoCatalogoCP> f) {
        const QString n = QString::fromLatin1(nombre);
        c.append({n, QString::fromLatin1(tabla), {QStringLiteral("c_") + n}, f});
    };
    const auto claveDesc = [](const char *mascara) {
        QList<CampoCatalogoCP> f = campos({"CLAVE=Clave", "DESCRIPCION=Descripcion"});
        f[0].mascara = QString::fromLatin1(mascara);
        return f;
    };
    add("ClaveProdServCP", "CAT_CLAVEPRODSERVCP_CP",
        campos({"C_PRODUCTO:00000000", "DESCRIPCION=Descripcion", "P_SIMILARES", "M_PELIGROSO"}));
    add("ClaveProdSTCC", "CAT_CLAVEPRODSTCC_CP", campos({"C_STCC", "DESCRIPCION=Descripcion"}));
    add("ClaveTipoCarga", "CAT_TIPOCARGA_CP", campos({"C_TIPOCARGA", "DESCRIPCION=Descripcion"}));
    add("ClaveUnidadPeso", "CAT_CLAVEUNIDADPESO_CP",
        campos({"C_UNIDAD", "NOMBRE=Nombre", "DESCRIPCION=Descripcion", "NOTA", "SIMBOLO", "BANDERA"}));
    add("CodigoTransporteAereo", "CAT_CODIGOTRANSPORTEAEREO_CP",
        campos({"C_IDENTIFICACION", "NACIONALIDAD=Nacionalidad", "NOMBRE_AEROLINEA", "D_OACI"}));
    c.append({kColonia,
              QStringLiteral("CAT_COLONIA"),
              {QStringLiteral("c_Colonia_1"), QStringLiteral("c_Colonia_2"), QStringLiteral("c_Colonia_3")},
              campos({"CLAVECOLONIA=Clave:0000", "CLAVECP:00000", "DESCOLONIA"})});
    add("CondicionesEspeciales", "CAT_CONDICIONESESPECIALES_CP", claveDesc("00"));
    add("ConfigAutotransporte", "CAT_CONFIGAUTOTRANSPORTE_CP",
        campos({"C_NOMENCLATURA", "DESCRIPCION=Descripcion", "NUM_EJES", "NUM_LLANTAS", "REMOLQUE=Remolque"}));
    add("ConfigMaritima", "CAT_CONFMARITIMA_CP", campos({"C_CONFIGMARITIMA", "DESCRIPCION=Descripcion"}));
    add("Contenedor", "CAT_CONTENEDOR_CP", campos({"CLAVE=Clave", "TIPO_CONTENEDOR", "DESCRIPCION=Descripcion"}));
    add("ContenedorMaritimo", "CAT_CONTENEDORMARITIMO_CP", campos({"C_CONTENEDORMARITIMO", "DESCRIPCION=Descripcion"}));
    add("CveTransporte", "CAT_TRANSPORTE_CP", campos({"C_TRANSPORTE:00", "DESCRIPCION=Descripcion"}));
    add("DerechosDePaso", "CAT_DERECHOSDEPASO_CP",
        campos({"C_DERECHOSDEPASO", "DERECHO_PASO", "ENTRE", "HASTA", "OTORGA_RECIBE", "CONSECIONARIO"}));
    add("DocumentoAduanero", "CAT_DOCUMENTOADUANERO_CP", claveDesc("00"));
    add("Estaciones", "CAT_ESTACIONES_CP",
        campos({"C_TRANSPORTE:00", "C_IDENTIFICACION", "DESCRIPCION=Descripcion", "NACIONALIDAD=Nacionalidad", "IATA",
                "LINEA_FERREA"}));
    add("FiguraTransporte", "CAT_FIGURATRANSPORTE_CP", claveDesc("00"));
    add("FormaFarmaceutica", "CAT_FORMAFARMACEUTICA_CP", claveDesc("00"));
    add("Localidad", "CAT_LOCALIDAD", campos({"C_LOCALIDAD:00", "C_ESTADO", "C_DESCRIPCION"}));
    add("NumAutorizacionNaviero", "CAT_NUMAUTORIZACIONNAVIERO_CP", campos({"C_NUMAUTORIZACIONNAVIERO"}));
    add("MaterialPeligroso", "CAT_MATERIALPELIGROSO_CP",
        campos({"C_MATERIALPELIGROSO:0000", "DESCRIPCION=Descripcion", "CLASE_DIV", "P_SECUNDARIO", "NOMBRE_TECNICO"}));
    add("Municipio", "CAT_MUNICIPIO", campos({"C_MUNICIPIO:000", "C_ESTADO", "C_DESCRIPCION"}));
    add("ParteTransporte", "CAT_PARTETRANSPORTE_CP", claveDesc(""));
    add("RegimenAduanero", "CAT_REGIMENADUANERO_CP", campos({"CLAVE=Clave", "DESCRIPCION=Descripcion", "IMPOEXPO"}));
    add("RegistroISTMO", "CAT_REGISTROISTMO_CP", claveDesc("00"));
    add("SectorCOFEPRIS", "CAT_SECTORCOFEPRIS_CP", claveDesc("00"));
    add("SubTipoRem", "CAT_TIPOREMOLQUE_CP", campos({"C_TIPOREMOLQUE", "DESCRIPCION=Descripcion"}));
    add("TipoCarro", "CAT_TIPOCARRO_CP", campos({"CLAVE=Clave", "TIPO_CARRO", "CONTENEDOR"}));
    // The rail writers carry a service type's containers only when its flag says so.
    add("TipoDeServicio", "CAT_TIPOSERVICIOS_CP", campos({"CLAVE=Clave", "DESCRIPCION=Descripcion", "CONTENEDOR"}));
    add("TipoDeTrafico", "CAT_TIPODETRAFICO_CP", claveDesc(""));
    add("TipoEmbalaje", "CAT_TIPOEMBALAJE_CP", campos({"C_DESIGNACION", "DESCRIPCION=Descripcion"}));
    add("TipoEstacion", "CAT_TIPOESTACION_CP", campos({"C_ESTACION:00", "DESCRIPCION=Descripcion", "C_TRANSPORTE"}));
    add("TipoMateria", "CAT_TIPOMATERIA_CP", claveDesc("00"));
    add("TipoPermiso", "CAT_TIPOPERMISO_CP", campos({"CLAVE=Clave", "DESCRIPCION=Descripcion", "C_TRANSPORTE:00"}));
    return c;
}

const QList<CatalogoCartaPorte> &catalogos()
{
    static const QList<CatalogoCartaPorte> c = construye();
    return c;
}

bool esColonia(const QString &entrada)
{
    return entrada.startsWith(kColonia + QLatin1Char('_'));
}

} // namespace

const QStringList &ListaCatalogosCartaPorte()
{
    static const QStringList l = [] {
        QStringList out;
        for (const CatalogoCartaPorte &c : catalogos()) {
            if (c.nombre == kColonia)
                out << QStringLiteral("Colonia_1") << QStringLiteral("Colonia_2") << QStringLiteral("Colonia_3");
            else
                out << c.nombre;
        }
        return out;
    }();
    return l;
}

const CatalogoCartaPorte *BuscaCatalogoCartaPorte(const QString &entrada)
{
    if (!ListaCatalogosCartaPorte().contains(entrada))
        return nullptr;
    const QString nombre = esColonia(entrada) ? kColonia : entrada;
    for (const CatalogoCartaPorte &c : catalogos())
        if (c.nombre == nombre)
            return &c;
    return nullptr;
}

LecturaCatalogoCP LeeCatalogoCartaPorte(const excel::Workbook &libro, const CatalogoCartaPorte &catalogo)
{
    LecturaCatalogoCP r;
    for (const CampoCatalogoCP &c : catalogo.campos)
        r.filas.columnas << c.columna;
    const auto fallo = [&] {
        r.exitosa = false;
        r.razon = kMsgEstructuraCP;
        r.filas.valores.clear();
        return r;
    };
    const bool sinClave = catalogo.nombre == kClaveProdServCP;
    for (const QString &nombreHoja : catalogo.hojas) {
        const auto hoja = libro.readSheet(nombreHoja);
        if (!hoja || hoja->rowCount() == 0)
            return fallo();
        std::vector<int> indice;
        for (const CampoCatalogoCP &c : catalogo.campos) {
            const int i = hoja->column(c.campo);
            if (i < 0)
                return fallo();
            indice.push_back(i);
        }
        for (int fila = 0; fila < hoja->rowCount(); ++fila) {
            for (int i = 0; i < int(indice.size()); ++i) {
                const excel::Cell &celda = hoja->cell(fila, indice[size_t(i)]);
                QString v = catalogs::ValorMascara(celda, catalogo.campos[i].mascara).trimmed();
                // A product the SAT lists without a key takes the generic one.
                if (sinClave && i == 0 && !hoja->cell(fila, indice[1]).isNull() &&
                    hoja->cell(fila, indice[1]).toText() == kSinClave)
                    v = QStringLiteral("01010101");
                r.filas.valores.push_back(v.isNull() ? QStringLiteral("") : v);
            }
        }
    }
    r.exitosa = true;
    return r;
}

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
    if (!catalogs::CargaTablaCatalogo(db, cat->tabla, lectura.filas, progreso, &error)) {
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
    std::optional<QString> colonia; // the neighbourhoods' outcome: empty text when loaded
    int hechos = 0;
    for (const QString &entrada : entradas) {
        if (avance)
            avance(++hechos);
        if (!libro) {
            r.errores << QStringLiteral(" ") + entrada + QStringLiteral(": Catalogo no válido o con estructura incorrecta.");
            continue;
        }
        QString razon;
        bool ok = false;
        if (esColonia(entrada) && colonia) {
            ok = colonia->isEmpty();
            razon = *colonia;
        } else {
            ok = CargarCatalogoCartaPorte(db, *libro, entrada, &razon);
            if (esColonia(entrada))
                colonia = ok ? QString(QLatin1String("")) : razon;
        }
        if (ok)
            r.importados << entrada;
        else
            r.errores << QStringLiteral(" ") + entrada + QStringLiteral(": ") + razon + QLatin1Char('.');
    }
    return r;
}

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
