// The Carta Porte catalogue tables and the Carta Porte 1.0 tables with their
// staging twins. Every step probes first, so an up-to-date database runs its
// probes and nothing else.

#include "cartaporte/EsquemaCartaPorte.h"
#include "cartaporte/TablasCartaPorte.h"

#include "shell/main/SchemaChain.h"

namespace nuv::cartaporte {

namespace {

const Avisos kAvisosNUVCFDI{QStringLiteral("NUVCFDI"), QStringLiteral("NUVCFDI")};

// The first catalogue step creates the first 20 of the 23 tables.
constexpr int kCatalogosPrimerPaso = 20;

QList<Tabla> buildCatalogos()
{
    return {
        catalogoDe(QStringLiteral("CAT_TRANSPORTE_CP"), QStringLiteral("C_TRANSPORTE 10, DESCRIPCION 200")),
        catalogoDe(QStringLiteral("CAT_TIPOESTACION_CP"), QStringLiteral("C_ESTACION 10, DESCRIPCION 200, C_TRANSPORTE 50")),
        catalogoDe(QStringLiteral("CAT_ESTACIONES_CP"),
                   QStringLiteral("C_TRANSPORTE 50, C_IDENTIFICACION 50, DESCRIPCION 200, NACIONALIDAD 100, IATA 100, "
                                  "LINEA_FERREA 50")),
        catalogoDe(QStringLiteral("CAT_CLAVEUNIDADPESO_CP"),
                   QStringLiteral("C_UNIDAD 50, NOMBRE 1000, DESCRIPCION 2000, NOTA 1000, SIMBOLO 100, BANDERA 50")),
        catalogoDe(QStringLiteral("CAT_CLAVEPRODSERVCP_CP"),
                   QStringLiteral("C_PRODUCTO 50, DESCRIPCION 2000, P_SIMILARES 2000, M_PELIGROSO 100")),
        catalogoDe(QStringLiteral("CAT_MATERIALPELIGROSO_CP"),
                   QStringLiteral("C_MATERIALPELIGROSO 50, DESCRIPCION 2500, CLASE_DIV 100, P_SECUNDARIO 100, "
                                  "NOMBRE_TECNICO 2000")),
        catalogoDe(QStringLiteral("CAT_TIPOEMBALAJE_CP"), QStringLiteral("C_DESIGNACION 50, DESCRIPCION 2000")),
        catalogoDe(QStringLiteral("CAT_TIPOPERMISO_CP"), QStringLiteral("CLAVE 50, DESCRIPCION 2000, C_TRANSPORTE 50")),
        catalogoDe(QStringLiteral("CAT_CONFIGAUTOTRANSPORTE_CP"),
                   QStringLiteral("C_NOMENCLATURA 50, DESCRIPCION 2000, NUM_EJES 50, NUM_LLANTAS 50, REMOLQUE 50")),
        catalogoDe(QStringLiteral("CAT_TIPOREMOLQUE_CP"), QStringLiteral("C_TIPOREMOLQUE 50, DESCRIPCION 1000")),
        catalogoDe(QStringLiteral("CAT_CONFMARITIMA_CP"), QStringLiteral("C_CONFIGMARITIMA 50, DESCRIPCION 1000")),
        catalogoDe(QStringLiteral("CAT_TIPOCARGA_CP"), QStringLiteral("C_TIPOCARGA 50, DESCRIPCION 1000")),
        catalogoDe(QStringLiteral("CAT_CONTENEDORMARITIMO_CP"), QStringLiteral("C_CONTENEDORMARITIMO 50, DESCRIPCION 1000")),
        catalogoDe(QStringLiteral("CAT_NUMAUTORIZACIONNAVIERO_CP"), QStringLiteral("C_NUMAUTORIZACIONNAVIERO 50")),
        catalogoDe(QStringLiteral("CAT_CODIGOTRANSPORTEAEREO_CP"),
                   QStringLiteral("C_IDENTIFICACION 50, NACIONALIDAD 1000, NOMBRE_AEROLINEA 1000, D_OACI 1000")),
        catalogoDe(QStringLiteral("CAT_CLAVEPRODSTCC_CP"), QStringLiteral("C_STCC 50, DESCRIPCION 1000")),
        catalogoDe(QStringLiteral("CAT_TIPOSERVICIOS_CP"), QStringLiteral("CLAVE 50, DESCRIPCION 1000, CONTENEDOR 10")),
        catalogoDe(QStringLiteral("CAT_DERECHOSDEPASO_CP"),
                   QStringLiteral("C_DERECHOSDEPASO 50, DERECHO_PASO 1000, ENTRE 2000, HASTA 2000, OTORGA_RECIBE 100, "
                                  "CONSECIONARIO 2000")),
        catalogoDe(QStringLiteral("CAT_TIPOCARRO_CP"), QStringLiteral("CLAVE 50, TIPO_CARRO 2000, CONTENEDOR 1000")),
        catalogoDe(QStringLiteral("CAT_CONTENEDOR_CP"), QStringLiteral("CLAVE 50, TIPO_CONTENEDOR 1000, DESCRIPCION 2000")),
        catalogoDe(QStringLiteral("CAT_PARTETRANSPORTE_CP"), QStringLiteral("CLAVE 50, DESCRIPCION 2000")),
        catalogoDe(QStringLiteral("CAT_FIGURATRANSPORTE_CP"), QStringLiteral("CLAVE 50, DESCRIPCION 2000")),
        catalogoDe(QStringLiteral("CAT_TIPODETRAFICO_CP"), QStringLiteral("CLAVE 50, DESCRIPCION 2000")),
    };
}

// The catalogues whose earlier layout is told by one column: the table is
// replaced when it lacks the column (or, for the rail car types, still has it).
struct PruebaDisenio {
    const char *tabla;
    const char *columna;
    bool columnaEsDelActual;
};

const PruebaDisenio kPruebasDisenio[] = {
    {"CAT_MATERIALPELIGROSO_CP", "NOMBRE_TECNICO", true},
    {"CAT_CONFIGAUTOTRANSPORTE_CP", "REMOLQUE", true},
    {"CAT_TIPOSERVICIOS_CP", "CONTENEDOR", true},
    {"CAT_TIPOCARRO_CP", "DESCRIPCION", false},
};

const PruebaDisenio *pruebaDe(const QString &tabla)
{
    for (const PruebaDisenio &p : kPruebasDisenio)
        if (tabla == QLatin1String(p.tabla))
            return &p;
    return nullptr;
}

const QString kDomicilio = QStringLiteral(
    "Calle varchar(100), NumeroExterior varchar(20), NumeroInterior varchar(20), Colonia varchar(120), "
    "Localidad varchar(120), Referencia varchar(120), Municipio varchar(120), Estado varchar(30), Pais varchar(50), "
    "CodigoPostal varchar(12)");

Tabla cp(const char *nombre, const QString &columnas)
{
    return tablaDocumentoDe(QString::fromLatin1(nombre), columnas);
}

QList<Tabla> buildCartaPorte10()
{
    const auto q = [](const char *t) { return QString::fromLatin1(t); };
    return {
        cp("CP_CartaPorte", q("Version varchar(10), TranspInternac varchar(20), EntradaSalidaMerc varchar(20), "
                              "ViaEntradaSalida varchar(50), TotalDistRec decimal(18,2), TipoCartaPorte varchar(20)")),
        cp("CP_Ubicaciones", q("PartidaUbicaciones int, TipoEstacion varchar(50), DistanciaRecorrida decimal(18,2)")),
        cp("CP_U_UbicacionOrigen",
           q("PartidaUbic int, PartidaUbicOrig int, IDOrigen varchar(10), RFCRemitente varchar(15), "
             "NombreRemitente varchar(260), NumRegIdTrib varchar(40), ResidenciaFiscal varchar(50), "
             "NumEstacion varchar(100), NombreEstacion varchar(50), NavegacionTrafico varchar(20), FechaSalida datetime")),
        cp("CP_U_UbicacionDestino",
           q("PartidaUbic int, PartidaUbicDest int, IDDestino varchar(10), RFCDestinatario varchar(15), "
             "NombreDestinatario varchar(260), NumRegIdTrib varchar(40), ResidenciaFiscal varchar(50), "
             "NumEstacion varchar(100), NombreEstacion varchar(50), NavegacionTrafico varchar(20), "
             "FechaHoraProgLlegada datetime")),
        cp("CP_U_UbicacionDomicilio", q("PartidaUbic int, PartidaUbicDomic int, ") + kDomicilio),
        cp("CP_Mercancias", q("PesoBrutoTotal decimal(18,3), UnidadPeso varchar(50), PesoNetoTotal decimal(18,3), "
                              "NumTotalMercancias int, CargoPorTasacion decimal(18,2)")),
        cp("CP_M_Mercancia",
           q("PartidaMercancia int, BienesTransp varchar(100), ClaveSTCC varchar(100), Descripcion varchar(1000), "
             "Cantidad decimal(18,6), ClaveUnidad varchar(100), Unidad varchar(20), Dimensiones varchar(100), "
             "MaterialPeligroso varchar(10), CveMaterialPeligroso varchar(100), Embalaje varchar(100), "
             "DescripEmbalaje varchar(100), PesoEnKg decimal(18,3), ValorMercancia decimal(18,2), Moneda varchar(10), "
             "FraccionArancelaria varchar(100), UUIDComercioExt varchar(100)")),
        cp("CP_M_MercanciaCantidadTransporta",
           q("PartidaMercancia int, PartidaMercCantTransp int, Cantidad decimal(18,6), IDOrigen varchar(10), "
             "IDDestino varchar(10), CveTransporte varchar(10)")),
        cp("CP_M_MercanciaDetalleMercancia",
           q("PartidaMercancia int, UnidadPeso varchar(100), PesoBruto decimal(18,3), PesoNeto decimal(18,3), "
             "PesoTara decimal(18,3), NumPiezas int")),
        cp("CP_M_AutotransporteFederal",
           q("PermSCT varchar(100), NumPermisoSCT varchar(50), NombreAseg varchar(50), NumPolizaSeg varchar(30)")),
        cp("CP_M_AutotransporteFederalIdentificacionVehicular",
           q("ConfigVehicular varchar(100), PlacasVM varchar(100), AnioModeloV int")),
        cp("CP_M_AutotransporteFederalRemolques", q("SubTipoRem varchar(100), Placas varchar(20)")),
        cp("CP_M_TransporteMaritimo",
           q("PermSCT varchar(100), NumPermisoSCT varchar(30), NombreAseg varchar(50), NumPolizaSeguro varchar(30), "
             "TipoEmbarcacion varchar(100), Matricula varchar(30), NumeroOMI varchar(30), AnioEmbarcacion int, "
             "NombreEmbarcacion varchar(50), NacionalidadEmbarc varchar(50), UnidadesDeArqBruto decimal(18,3), "
             "TipoCarga varchar(50), NumCertITC varchar(20), Eslora decimal(18,2), Manga decimal(18,3), "
             "Calado decimal(18,3), LineaNaviera varchar(50), NombreAgenteNaviero varchar(100), "
             "NumAutorizacioNaviero varchar(100), NumViaje varchar(30), NumConocEmbarc varchar(30)")),
        cp("CP_M_TransporteMaritimoContenedor",
           q("PartidaTransMaritCont int, MatriculaContenedor varchar(15), TipoContenedor varchar(50), "
             "NumPrecinto varchar(20)")),
        cp("CP_M_TransporteAereo",
           q("PermSCT varchar(50), NumPermisoSCT varchar(50), MatriculaAeronave varchar(10), NombreAseg varchar(50), "
             "NumPolizaSeguro varchar(30), NumeroGuia varchar(15), LugarContrato varchar(120), "
             "RFCTransportista varchar(15), CodigoTransportista varchar(50), NumRegIdTribTranspor varchar(40), "
             "ResidenciaFiscalTranspor varchar(20), NombreTransportista varchar(260), RFCEmbarcador varchar(15), "
             "NumRegIdTribEmbarc varchar(40), ResidenciaFiscalEmbarc varchar(20), NombreEmbarcador varchar(260)")),
        cp("CP_M_TransporteFerroviario",
           q("TipoDeServicio varchar(50), NombreAseg varchar(50), NumPolizaSeguro varchar(30), Concesionario varchar(15)")),
        cp("CP_M_TransporteFerroviarioDerechosDePaso",
           q("PartidaTranspFerrovDer int, TipoDeDerechosDePaso varchar(50), KilometrajePagado decimal(18,2)")),
        cp("CP_M_TransporteFerroviarioCarro",
           q("PartidaTranspFerrovCarro int, TipoCarro varchar(50), MatriculaCarro varchar(15), GuiaCarro varchar(15), "
             "ToneladasNetasCarro decimal(18,3)")),
        cp("CP_M_TransporteFerroviarioCarroContenedor",
           q("PartidaTranspFerrovCarro int, PartidaTranspFerrovCont int, TipoContenedor varchar(50), "
             "PesoContenedorVacio decimal(18,3), PesoNetoMercancia decimal(18,3)")),
        cp("CP_FiguraTransporte", q("CveTransporte varchar(50)")),
        cp("CP_FT_Operadores",
           q("PartidaFTOperad int, RFCOperador varchar(15), NumLicencia varchar(16), NombreOperador varchar(260), "
             "NumRegIdTribOperador varchar(40), ResidenciaFiscalOperador varchar(20)")),
        cp("CP_FT_OperadoresDomicilio", q("PartidaFTOperad int, ") + kDomicilio),
        cp("CP_FT_Propietario",
           q("PartidaFTProp int, RFCPropietario varchar(15), NombrePropietario varchar(260), "
             "NumRegIdTribPropietario varchar(40), ResidenciaFiscalPropietario varchar(50)")),
        cp("CP_FT_PropietarioDomicilio", q("PartidaFTProp int, ") + kDomicilio),
        cp("CP_FT_Arrendatario",
           q("PartidaFTArrend int, RFCArrendatario varchar(15), NombreArrendatario varchar(260), "
             "NumRegIdTribArrendatario varchar(40), ResidenciaFiscalArrendatario varchar(50)")),
        cp("CP_FT_ArrendatarioDomicilio", q("PartidaFTArrend int, ") + kDomicilio),
        cp("CP_FT_Notificado",
           q("PartidaFTNotif int, RFCNotificado varchar(15), NombreNotificado varchar(260), "
             "NumRegIdTribNotificado varchar(40), ResidenciaFiscalNotificado varchar(50)")),
        cp("CP_FT_NotificadoDomicilio", q("PartidaFTNotif int, ") + kDomicilio),
    };
}

// Replaces a catalogue left in its earlier layout. The drop and the create
// are one transaction, so a create that fails leaves the old table and its
// rows in place. False when the table was not replaced.
bool reemplazaDisenioAnterior(shell::SchemaContext &ctx, const Tabla &t, const PruebaDisenio &p)
{
    // A layout probe that cannot run leaves the table as it is, silently.
    if (ctx.probeFailed())
        return false;
    const QList<db::ColumnInfo> cols = ctx.db().columns(t.nombre);
    if (cols.isEmpty())
        return false; // missing: created by the existence test
    bool tiene = false;
    for (const db::ColumnInfo &c : cols)
        tiene = tiene || c.name.compare(QLatin1String(p.columna), Qt::CaseInsensitive) == 0;
    if (tiene == p.columnaEsDelActual)
        return false;

    db::Transaction tx(ctx.db());
    if (!tx.ok() || !ctx.ddl(QStringLiteral("DROP TABLE ") + t.nombre))
        return false;
    if (!ctx.ddl(t.ddl()) || !tx.commit()) {
        tx.rollback();
        ctx.error(QStringLiteral("Ha ocurrio un Error al procesar el Create Table"), kAvisosNUVCFDI.tituloCreate);
    }
    return true;
}

} // namespace

const QList<Tabla> &TablasCatalogosCartaPorte()
{
    static const QList<Tabla> t = buildCatalogos();
    return t;
}

const QList<Tabla> &TablasCartaPorte10()
{
    static const QList<Tabla> t = buildCartaPorte10();
    return t;
}

// The first catalogue step creates its 20 tables straight in their current
// layout: the next step would otherwise replace four of them at once.
void CrearTablasCatalogosCartaPorte(shell::SchemaContext &ctx)
{
    const QList<Tabla> &tablas = TablasCatalogosCartaPorte();
    for (int i = 0; i < kCatalogosPrimerPaso && i < tablas.size(); ++i)
        aseguraTabla(ctx, tablas[i], {tablas[i].nombre}, kAvisosNUVCFDI);
}

// Each table with its staging twin. A twin missing beside an existing table
// is created too, so the two always come out of the same definition.
void CrearTablasCartaPorte(shell::SchemaContext &ctx)
{
    for (const Tabla &t : TablasCartaPorte10())
        aseguraTabla(ctx, t, {t.nombre, nombreGemelo(t.nombre)}, kAvisosNUVCFDI);
}

void CrearTablasCatalogosCartaPorte20(shell::SchemaContext &ctx)
{
    for (const Tabla &t : TablasCatalogosCartaPorte()) {
        if (const PruebaDisenio *p = pruebaDe(t.nombre); p && reemplazaDisenioAnterior(ctx, t, *p))
            continue;
        aseguraTabla(ctx, t, {t.nombre}, kAvisosNUVCFDI);
    }
}

void registerCartaPorte10SchemaSteps(shell::SchemaChain &chain)
{
    chain.registerStep(QStringLiteral("catalogosCartaPorte"), &CrearTablasCatalogosCartaPorte);
    chain.registerStep(QStringLiteral("cartaPorte"), &CrearTablasCartaPorte);
    chain.registerStep(QStringLiteral("catalogosCartaPorte20"), &CrearTablasCatalogosCartaPorte20);
}

} // namespace nuv::cartaporte
