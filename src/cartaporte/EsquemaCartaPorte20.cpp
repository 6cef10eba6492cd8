// The Carta Porte document tables, their staging twins and the transfer
// tables. Each table is declared once below; the committed table and its
// twin are both created from that declaration, and the 3.0 columns are
// appended to both from one list, so the whole-row copies between them
// always line up. Every step probes first: an up-to-date database runs its
// probes and nothing else.

#include "cartaporte/EsquemaCartaPorte20.h"

#include "cartaporte/EsquemaCartaPorte.h"
#include "shell/main/SchemaChain.h"

#include <algorithm>

namespace nuv::cartaporte {

namespace {

const QString kPruebaMolveda = QStringLiteral("Ha ocurrio un Error al procesar la conexion a MOLVEDA para el Create Table");
const QString kPruebaVaradozuzo =
    QStringLiteral("Ha ocurrio un Error al procesar la conexion a VARADOZUZO33 para el Create Table");
const QString kCreateFallo = QStringLiteral("Ha ocurrio un Error al procesar el Create Table");
const QString kAlterFallo = QStringLiteral("Ha ocurrio un Error al procesar el Alter Table");
const QString kNUVCFDI = QStringLiteral("NUVCFDI");
const QString kNUVCFDIR = QStringLiteral("NUVCFDIR");
const QString kNUVFACF = QStringLiteral("NUVFACF");

using Par = std::pair<const char*, const char*>;

QList<ColumnaTabla> columnas(std::initializer_list<Par> lista)
{
    QList<ColumnaTabla> out;
    for (const auto& [nombre, tipo] : lista)
        out.append({QString::fromLatin1(nombre), QString::fromLatin1(tipo)});
    return out;
}

// Every CP2_ table starts with the document key and ends with the audit columns.
TablaDocumento cp2(const char* nombre, const QList<ColumnaTabla>& datos)
{
    static const QList<ColumnaTabla> llave = columnas({{"Sucursal", "varchar(20)"}, {"Serie", "varchar(20)"}, {"Folio", "int"}});
    static const QList<ColumnaTabla> auditoria =
        columnas({{"Que", "varchar(1)"}, {"Quien", "varchar(20)"}, {"Cuando", "datetime"}, {"Donde", "varchar(20)"}});
    return {QString::fromLatin1(nombre), llave + datos + auditoria, {}};
}

// The domicile columns a location and a transport figure both carry.
const QList<ColumnaTabla>& domicilio()
{
    static const QList<ColumnaTabla> d = columnas({
        {"Calle", "varchar(100)"},
        {"NumeroExterior", "varchar(20)"},
        {"NumeroInterior", "varchar(20)"},
        {"Colonia", "varchar(120)"},
        {"Localidad", "varchar(120)"},
        {"Referencia", "varchar(120)"},
        {"Municipio", "varchar(120)"},
        {"Estado", "varchar(30)"},
        {"Pais", "varchar(50)"},
        {"CodigoPostal", "varchar(12)"},
    });
    return d;
}

// The header of the complement and its locations with their domiciles.
QList<TablaDocumento> tablasEncabezadoYUbicaciones()
{
    return {
        cp2("CP2_CartaPorte", columnas({
                                  {"Version", "varchar(10)"},
                                  {"TranspInternac", "varchar(20)"},
                                  {"EntradaSalidaMerc", "varchar(20)"},
                                  {"PaisOrigenDestino", "varchar(20)"},
                                  {"ViaEntradaSalida", "varchar(50)"},
                                  {"TotalDistRec", "decimal(18,2)"},
                                  {"TipoCartaPorte", "varchar(20)"},
                              })),
        cp2("CP2_Ubicaciones", columnas({
                                   {"PartidaUbicaciones", "int"},
                                   {"TipoUbicacion", "varchar(50)"},
                                   {"IDUbicacion", "varchar(10)"},
                                   {"RFCRemitenteDestinatario", "varchar(15)"},
                                   {"NombreRemitenteDestinatario", "varchar(256)"},
                                   {"NumRegIdTrib", "varchar(40)"},
                                   {"ResidenciaFiscal", "varchar(50)"},
                                   {"NumEstacion", "varchar(100)"},
                                   {"NombreEstacion", "varchar(50)"},
                                   {"NavegacionTrafico", "varchar(20)"},
                                   {"FechaHoraSalidaLlegada", "datetime"},
                                   {"TipoEstacion", "varchar(50)"},
                                   {"DistanciaRecorrida", "decimal(18,2)"},
                               })),
        cp2("CP2_U_UbicacionesDomicilio", columnas({{"PartidaUbic", "int"}, {"PartidaUbicDomic", "int"}}) + domicilio()),
    };
}

// The goods totals and each goods line with what hangs from it.
QList<TablaDocumento> tablasMercancias()
{
    return {
        cp2("CP2_Mercancias", columnas({
                                  {"PesoBrutoTotal", "decimal(18,3)"},
                                  {"UnidadPeso", "varchar(50)"},
                                  {"PesoNetoTotal", "decimal(18,3)"},
                                  {"NumTotalMercancias", "int"},
                                  {"CargoPorTasacion", "decimal(18,2)"},
                              })),
        cp2("CP2_M_Mercancia", columnas({
                                   {"PartidaMercancia", "int"},
                                   {"BienesTransp", "varchar(100)"},
                                   {"ClaveSTCC", "varchar(7)"},
                                   {"Descripcion", "varchar(1000)"},
                                   {"Cantidad", "decimal(18,6)"},
                                   {"ClaveUnidad", "varchar(100)"},
                                   {"Unidad", "varchar(20)"},
                                   {"Dimensiones", "varchar(100)"},
                                   {"MaterialPeligroso", "varchar(10)"},
                                   {"CveMaterialPeligroso", "varchar(100)"},
                                   {"Embalaje", "varchar(100)"},
                                   {"DescripEmbalaje", "varchar(100)"},
                                   {"PesoEnKg", "decimal(18,3)"},
                                   {"ValorMercancia", "decimal(18,2)"},
                                   {"Moneda", "varchar(10)"},
                                   {"FraccionArancelaria", "varchar(100)"},
                                   {"UUIDComercioExt", "varchar(100)"},
                               })),
        cp2("CP2_M_MercanciaPedimentos", columnas({
                                             {"PartidaMercancia", "int"},
                                             {"PartidaMercPedimento", "int"},
                                             {"Pedimento", "varchar(21)"},
                                         })),
        cp2("CP2_M_MercanciaGuiasIdentificacion", columnas({
                                                      {"PartidaMercancia", "int"},
                                                      {"PartidaMercGuia", "int"},
                                                      {"NumeroGuiaIdentificacion", "varchar(100)"},
                                                      {"DescripGuiaIdentificacion", "varchar(1000)"},
                                                      {"PesoGuiaIdentificacion", "decimal(18,3)"},
                                                  })),
        cp2("CP2_M_MercanciaCantidadTransporta", columnas({
                                                     {"PartidaMercancia", "int"},
                                                     {"PartidaMercCantTransp", "int"},
                                                     {"Cantidad", "decimal(18,6)"},
                                                     {"IDOrigen", "varchar(10)"},
                                                     {"IDDestino", "varchar(10)"},
                                                     {"CveTransporte", "varchar(10)"},
                                                 })),
        cp2("CP2_M_MercanciaDetalleMercancia", columnas({
                                                   {"PartidaMercancia", "int"},
                                                   {"UnidadPesoMerc", "varchar(100)"},
                                                   {"PesoBruto", "decimal(18,3)"},
                                                   {"PesoNeto", "decimal(18,3)"},
                                                   {"PesoTara", "decimal(18,3)"},
                                                   {"NumPiezas", "int"},
                                               })),
    };
}

// Motor transport: permit, vehicle, insurance and trailers.
QList<TablaDocumento> tablasAutotransporte()
{
    return {
        cp2("CP2_M_Autotransporte", columnas({{"PermSCT", "varchar(100)"}, {"NumPermisoSCT", "varchar(50)"}})),
        cp2("CP2_M_AutotransporteIdentificacionVehicular", columnas({
                                                               {"ConfigVehicular", "varchar(100)"},
                                                               {"PlacasVM", "varchar(100)"},
                                                               {"AnioModeloV", "int"},
                                                           })),
        cp2("CP2_M_AutotransporteSeguros", columnas({
                                               {"AseguraRespCivil", "varchar(50)"},
                                               {"PolizaRespCivil", "varchar(30)"},
                                               {"AseguraMedAmbiente", "varchar(50)"},
                                               {"PolizaMedAmbiente", "varchar(30)"},
                                               {"AseguraCarga", "varchar(50)"},
                                               {"PolizaCarga", "varchar(30)"},
                                               {"PrimaSeguro", "decimal(18,2)"},
                                           })),
        cp2("CP2_M_AutotransporteRemolques", columnas({{"SubTipoRem", "varchar(100)"}, {"Placas", "varchar(20)"}})),
    };
}

// Maritime, air and rail transport with their containers, rights of way and cars.
QList<TablaDocumento> tablasMaritimaAereaFerroviaria()
{
    return {
        cp2("CP2_M_TransporteMaritimo", columnas({
                                            {"PermSCT", "varchar(100)"},
                                            {"NumPermisoSCT", "varchar(30)"},
                                            {"NombreAseg", "varchar(50)"},
                                            {"NumPolizaSeguro", "varchar(30)"},
                                            {"TipoEmbarcacion", "varchar(100)"},
                                            // The SAT's Matricula takes up to 30 characters.
                                            {"Matricula", "varchar(30)"},
                                            {"NumeroOMI", "varchar(30)"},
                                            {"AnioEmbarcacion", "int"},
                                            {"NombreEmbarcacion", "varchar(50)"},
                                            {"NacionalidadEmbarc", "varchar(50)"},
                                            {"UnidadesDeArqBruto", "decimal(18,3)"},
                                            {"TipoCarga", "varchar(50)"},
                                            {"NumCertITC", "varchar(20)"},
                                            {"Eslora", "decimal(18,2)"},
                                            {"Manga", "decimal(18,3)"},
                                            {"Calado", "decimal(18,2)"},
                                            {"LineaNaviera", "varchar(50)"},
                                            {"NombreAgenteNaviero", "varchar(100)"},
                                            {"NumAutorizacioNaviero", "varchar(100)"},
                                            {"NumViaje", "varchar(30)"},
                                            {"NumConocEmbarc", "varchar(30)"},
                                        })),
        cp2("CP2_M_TransporteMaritimoContenedor", columnas({
                                                      {"PartidaTransMaritCont", "int"},
                                                      {"MatriculaContenedor", "varchar(15)"},
                                                      {"TipoContenedor", "varchar(50)"},
                                                      {"NumPrecinto", "varchar(20)"},
                                                  })),
        cp2("CP2_M_TransporteAereo", columnas({
                                         {"PermSCT", "varchar(50)"},
                                         {"NumPermisoSCT", "varchar(50)"},
                                         {"MatriculaAeronave", "varchar(10)"},
                                         {"NombreAseg", "varchar(50)"},
                                         {"NumPolizaSeguro", "varchar(30)"},
                                         {"NumeroGuia", "varchar(15)"},
                                         {"LugarContrato", "varchar(120)"},
                                         {"CodigoTransportista", "varchar(100)"},
                                         {"RFCEmbarcador", "varchar(15)"},
                                         {"NumRegIdTribEmbarc", "varchar(40)"},
                                         {"ResidenciaFiscalEmbarc", "varchar(20)"},
                                         {"NombreEmbarcador", "varchar(260)"},
                                     })),
        cp2("CP2_M_TransporteFerroviario", columnas({
                                               {"TipoDeServicio", "varchar(50)"},
                                               {"TipoDeTrafico", "varchar(50)"},
                                               {"NombreAseg", "varchar(50)"},
                                               {"NumPolizaSeguro", "varchar(30)"},
                                               {"Concesionario", "varchar(15)"},
                                           })),
        cp2("CP2_M_TransporteFerroviarioDerechosDePaso", columnas({
                                                             {"PartidaTranspFerrovDer", "int"},
                                                             {"TipoDeDerechosDePaso", "varchar(50)"},
                                                             {"KilometrajePagado", "decimal(18,2)"},
                                                         })),
        cp2("CP2_M_TransporteFerroviarioCarro", columnas({
                                                    {"PartidaTranspFerrovCarro", "int"},
                                                    {"TipoCarro", "varchar(50)"},
                                                    {"MatriculaCarro", "varchar(15)"},
                                                    {"GuiaCarro", "varchar(15)"},
                                                    {"ToneladasNetasCarro", "decimal(18,3)"},
                                                })),
        cp2("CP2_M_TransporteFerroviarioCarroContenedor", columnas({
                                                              {"PartidaTranspFerrovCarro", "int"},
                                                              {"PartidaTranspFerrovCont", "int"},
                                                              {"TipoContenedor", "varchar(50)"},
                                                              {"PesoContenedorVacio", "decimal(18,3)"},
                                                              {"PesoNetoMercancia", "decimal(18,3)"},
                                                          })),
    };
}

// The transport figures, their parts of transport and their domiciles.
QList<TablaDocumento> tablasFiguras()
{
    return {
        cp2("CP2_FT_TiposFigura", columnas({
                                      {"PartidaTiposFig", "int"},
                                      {"TipoFigura", "varchar(100)"},
                                      {"RFCFigura", "varchar(15)"},
                                      {"NumLicencia", "varchar(16)"},
                                      {"NombreFigura", "varchar(260)"},
                                      {"NumRegIdTribFigura", "varchar(40)"},
                                      {"ResidenciaFiscalFigura", "varchar(20)"},
                                  })),
        cp2("CP2_FT_TF_PartesTransporte", columnas({
                                              {"PartidaTiposFig", "int"},
                                              {"PartidaTFPartesTransporte", "int"},
                                              {"ParteTransporte", "varchar(100)"},
                                          })),
        cp2("CP2_FT_TF_PartesTransporteDomicilio",
            columnas({{"PartidaTiposFig", "int"}, {"PartidaTFPartesTransporte", "int"}}) + domicilio()),
    };
}

// In the order the schema step creates them.
QList<TablaDocumento> construyeCartaPorte20()
{
    return tablasEncabezadoYUbicaciones() + tablasMercancias() + tablasAutotransporte() + tablasMaritimaAereaFerroviaria() +
           tablasFiguras();
}

QList<TablaDocumento> construyeTraslados()
{
    // The transfer pair mirrors FACTURAS and DETFAC as the invoice save
    // writes them: PLAZO holds the typed payment term as text, like every
    // other document header; the exchange rate keeps six decimals on both
    // engines, as the other headers' rate does.
    QList<ColumnaTabla> encabezado = columnas({
        {"CANCELADA", "bit"},
        {"SUCURSAL", "varchar(10)"},
        {"FOLIO", "int"},
        {"SERIE", "varchar(10)"},
        {"MONEDA", "varchar(200)"},
        {"TIPOCAMBIO", "decimal(19,6)"},
        {"FECHA", "datetime"},
        {"SUBTOTAL", "money"},
        {"TOTALIMPUESTO", "money"},
        {"DESCUENTO", "money"},
        {"DESCRIPDESCUENTO", "varchar(50)"},
        {"TOTAL", "money"},
        {"IEPS", "money"},
        {"PORCENTAJEIEPS", "money"},
        {"CLIENTE", "varchar(50)"},
        {"NOMBRE", "varchar(200)"},
        {"DIRECCION", "varchar(200)"},
        {"COLONIA", "varchar(200)"},
        {"CIUDAD", "varchar(200)"},
        {"ESTADO", "varchar(100)"},
        {"DELEGACION", "varchar(100)"},
        {"CP", "varchar(10)"},
        {"RFC", "varchar(20)"},
        {"PAIS", "varchar(150)"},
        {"PLAZO", "varchar(200)"},
        {"VENDEDOR", "int"},
        {"NOMVENDEDOR", "varchar(200)"},
        {"FOLIOANTERIOR", "int"},
        {"SERIEANTERIOR", "varchar(10)"},
        {"CORREO", "varchar(500)"},
        {"OBSERVACIONES", "varchar(5000)"},
        {"GENFACTURA", "varchar(2)"},
        {"INGRESOPOR", "varchar(200)"},
        {"PORCENTAJEIVA", "int"},
        {"PORCENTAJERETIVA", "int"},
        {"PORCENTAJERETISR", "int"},
        {"IMPUESTOPARTIDA", "int"},
        {"PAGARE", "varchar(100)"},
        {"GARANTIA", "varchar(2500)"},
        {"SERVICIO", "varchar(2500)"},
        {"PROMOCION", "varchar(500)"},
        {"CUPON", "varchar(500)"},
        {"DESGLOCE", "int"},
        {"TIPOADD", "int"},
        {"RETIVA", "money"},
        {"RETISR", "money"},
        {"RETENCION1", "money"},
        {"RETENCION2", "money"},
        {"DESCRIPRET1", "varchar(50)"},
        {"DESCRIPRET2", "varchar(50)"},
        {"LETRA", "varchar(250)"},
        {"QUE", "varchar(1)"},
        {"QUIEN", "varchar(20)"},
        {"CUANDO", "datetime"},
        {"DONDE", "varchar(20)"},
        {"METODOPAGO", "varchar(200)"},
        {"LUGAREXPEDICION", "varchar(200)"},
        {"REGIMEN", "varchar(100)"},
        {"NUMCTAPAG", "varchar(100)"},
        {"FORMAPAGO", "varchar(200)"},
        {"TIPODECOMPROBANTE", "varchar(50)"},
        {"CONFIRMACION", "varchar(100)"},
        {"COMP_RELACIONADOS", "int"},
        {"RESIDENCIAFISCAL", "varchar(100)"},
        {"NUMREGIDTRIB", "varchar(50)"},
        {"USOCFDI", "varchar(500)"},
        {"TOTALIMPUESTOSTRASLADADOS", "decimal(19,6)"},
        {"TOTALIMPUESTOSRETENIDOS", "decimal(19,6)"},
        {"ADDENDA", "varchar(20)"},
        {"COMPLEMENTO", "varchar(20)"},
    });
    for (ColumnaTabla& c : encabezado)
        c.nula = !(c.nombre == QLatin1String("SUCURSAL") || c.nombre == QLatin1String("FOLIO")
                   || c.nombre == QLatin1String("SERIE"));
    const QList<ColumnaTabla> partidas = columnas({
        {"FOLIO", "int"},
        {"SERIE", "varchar(10)"},
        {"PARTIDA", "int"},
        {"ARTICULO", "varchar(25)"},
        {"DESCRIPCION", "varchar(1500)"},
        {"CANTIDAD", "decimal(19,6)"},
        {"UNIDAD", "varchar(10)"},
        {"PRECIO", "decimal(19,6)"},
        {"IMPUESTO", "money"},
        {"DESCUENTOART", "decimal(19,6)"},
        {"IMPORTE", "decimal(19,6)"},
        {"QUE", "char(1)"},
        {"QUIEN", "varchar(15)"},
        {"CUANDO", "datetime"},
        {"DONDE", "varchar(20)"},
        {"CLAVEPRODSERV", "varchar(200)"},
        {"CLAVEUNIDAD", "varchar(200)"},
        {"CONTROL", "int"},
        {"CLAVEPREDIAL", "varchar(200)"},
    });
    return {
        {QStringLiteral("TRASLADOS"), encabezado,
         QStringLiteral("CONSTRAINT [PK_TRASLADOS] PRIMARY KEY CLUSTERED ([SUCURSAL] ASC, [SERIE] ASC, [FOLIO] ASC) "
                        "ON [PRIMARY]")},
        {QStringLiteral("DETTRASLADOS"), partidas, {}},
    };
}

QList<ColumnaAgregada> construyeColumnas30()
{
    struct Grupo {
        const char* tabla;
        QList<ColumnaTabla> columnas;
    };
    const Grupo grupos[] = {
        {"CP2_CartaPorte", columnas({
                               {"IdCcp", "VARCHAR(36)"},
                               {"RegimenAduanero", "VARCHAR(30)"},
                               {"RegistroIstmo", "VARCHAR(30)"},
                               {"UbicacionPoloOrigen", "VARCHAR(30)"},
                               {"UbicacionPoloDestino", "VARCHAR(30)"},
                               {"QrCCP", "IMAGE"},
                           })},
        {"CP2_Mercancias", columnas({{"LogisticaInversaRecoleccionDevolucion", "VARCHAR(30)"}})},
        {"CP2_M_Mercancia", columnas({
                                {"SectorCofepris", "VARCHAR(30)"},
                                {"NombreIngredienteActivo", "VARCHAR(1000)"},
                                {"NomQuimico", "VARCHAR(150)"},
                                {"DenominacionGenericaProd", "VARCHAR(50)"},
                                {"DenominacionDistintivaProd", "VARCHAR(50)"},
                                {"Fabricante", "VARCHAR(240)"},
                                {"FechaCaducidad", "Datetime"},
                                {"LoteMedicamento", "VARCHAR(10)"},
                                {"FormaFarmaceutica", "VARCHAR(30)"},
                                {"CondicionesEspTransp", "VARCHAR(30)"},
                                {"RegistroSanitarioFolioAutorizacion", "VARCHAR(20)"},
                                {"PermisoImportacion", "VARCHAR(20)"},
                                {"FolioImpoVucem", "VARCHAR(30)"},
                                {"NumCas", "VARCHAR(20)"},
                                {"RazonSocialEmpImp", "VARCHAR(85)"},
                                {"NumRegSanPlagCofepris", "VARCHAR(65)"},
                                {"DatosFabricante", "VARCHAR(600)"},
                                {"DatosFormulador", "VARCHAR(600)"},
                                {"DatosMaquilador", "VARCHAR(600)"},
                                {"UsoAutorizado", "VARCHAR(1000)"},
                                {"TipoMateria", "VARCHAR(30)"},
                                {"DescripcionMateria", "VARCHAR(50)"},
                            })},
        {"CP2_M_AutotransporteIdentificacionVehicular", columnas({{"PesoBrutoVehicular", "Decimal(18,2)"}})},
        // Trailers carry their order: the first one captured is written and
        // printed first on both engines.
        {"CP2_M_AutotransporteRemolques", columnas({{"PartidaRemolque", "int"}})},
        {"CP2_M_TransporteMaritimo", columnas({{"Puntal", "Decimal(18,2)"}, {"PermisoTempNavegacion", "Varchar(25)"}})},
        {"CP2_M_TransporteMaritimoContenedor", columnas({
                                                   {"IdCcpRelacionado", "Varchar(40)"},
                                                   {"PlacaVmccp", "Varchar(40)"},
                                                   {"FechaCertificacionCcp", "Datetime"},
                                               })},
    };
    QList<ColumnaAgregada> out;
    for (const Grupo& g : grupos)
        for (const ColumnaTabla& c : g.columnas)
            out.append({QString::fromLatin1(g.tabla), c});
    return out;
}

// Creates each table of the list that is missing, under the name the
// function gives. A probe that cannot run counts as a missing table.
template <typename Nombre>
void creaFaltantes(shell::SchemaContext& ctx, const QList<TablaDocumento>& tablas, Nombre nombre,
                   const QString& textoPrueba, const QString& titulo)
{
    for (const TablaDocumento& t : tablas) {
        const QString n = nombre(t.nombre);
        shell::aseguraTablaDeclarada(ctx, t, {n}, textoPrueba, titulo, kCreateFallo, titulo);
    }
}

QString mismoNombre(const QString& tabla)
{
    return tabla;
}

// A transfer table created after its invoice sibling already got the CFDI
// 4.0 columns would never get them (that step probes FACTURAS and DETFAC
// only), and every transfer save writes them: give it those its sibling has.
void igualaColumnas40(shell::SchemaContext& ctx)
{
    struct Columna40 {
        const char *hermana, *tabla, *definicion;
    };
    static const Columna40 columnas40[] = {
        {"FACTURAS", "TRASLADOS", "VersionCFDI VARCHAR(20)"},
        {"FACTURAS", "TRASLADOS", "RegimenFiscalReceptor VARCHAR(20)"},
        {"FACTURAS", "TRASLADOS", "Exportacion VARCHAR(20)"},
        {"DETFAC", "DETTRASLADOS", "ObjetoImp VARCHAR(20)"},
    };
    if (ctx.probeFailed())
        return;
    db::Db& db = ctx.db();
    for (const Columna40& c : columnas40) {
        const QString tabla = QString::fromLatin1(c.tabla), definicion = QString::fromLatin1(c.definicion);
        const QString columna = definicion.section(QLatin1Char(' '), 0, 0);
        if (!db.tableExists(tabla) || db.columnInfo(tabla, columna)
            || !db.columnInfo(QString::fromLatin1(c.hermana), columna))
            continue;
        if (!ctx.addColumn(tabla, definicion))
            ctx.error(kAlterFallo, kNUVCFDIR);
    }
}

// Appends the 3.0 columns each table lacks: one report per failed column.
// A column test that cannot be run is reported and the column is added all
// the same; a table that is not there fails each of its columns.
template <typename Nombre>
void agregaColumnas30(shell::SchemaContext& ctx, Nombre nombre)
{
    for (const ColumnaAgregada& c : ColumnasCartaPorte30()) {
        shell::StepRun run(ctx, kAlterFallo, kNUVCFDIR);
        const QString tabla = nombre(c.tabla);
        const std::optional<bool> hay = ctx.probeFailed() ? std::nullopt : ctx.db().hasTable(tabla);
        if (hay && !*hay) {
            run.fail();
            continue;
        }
        // A table always has columns: none read means the test failed.
        const QList<db::ColumnInfo> columnas = hay ? ctx.db().columns(tabla) : QList<db::ColumnInfo>();
        if (columnas.isEmpty())
            run.fail();
        const bool tiene = std::any_of(columnas.begin(), columnas.end(), [&c](const db::ColumnInfo& x) {
            return x.name.compare(c.columna.nombre, Qt::CaseInsensitive) == 0;
        });
        // The table was tested above (or could not be): no second test.
        if (!tiene)
            run.sendAddColumn(tabla, c.columna.nombre + QLatin1Char(' ') + c.columna.tipo);
    }
}

} // namespace

const QList<TablaDocumento>& TablasCartaPorte20()
{
    static const QList<TablaDocumento> t = construyeCartaPorte20();
    return t;
}

const QList<TablaDocumento>& TablasTraslados()
{
    static const QList<TablaDocumento> t = construyeTraslados();
    return t;
}

const QList<ColumnaAgregada>& ColumnasCartaPorte30()
{
    static const QList<ColumnaAgregada> c = construyeColumnas30();
    return c;
}

QString NombreTemporal(const QString& tabla)
{
    return QStringLiteral("TEMP_") + tabla;
}

QStringList ColumnasCartaPorte(const QString& tabla)
{
    const QString prefijo = NombreTemporal({});
    const QString base = tabla.startsWith(prefijo, Qt::CaseInsensitive) ? tabla.mid(prefijo.size()) : tabla;
    QStringList out;
    for (const TablaDocumento& t : TablasCartaPorte20()) {
        if (t.nombre.compare(base, Qt::CaseInsensitive) != 0)
            continue;
        out << t.nombresColumnas();
        for (const ColumnaAgregada& c : ColumnasCartaPorte30())
            if (c.tabla.compare(base, Qt::CaseInsensitive) == 0)
                out << c.columna.nombre;
    }
    return out;
}

void CrearTablasCartaPorte20(shell::SchemaContext& ctx)
{
    creaFaltantes(ctx, TablasCartaPorte20(), mismoNombre, kPruebaMolveda, kNUVCFDI);
    creaFaltantes(ctx, TablasTraslados(), mismoNombre, kPruebaMolveda, kNUVFACF);
    igualaColumnas40(ctx);
}

void CrearTablasTemporalesCartaPorte20(shell::SchemaContext& ctx)
{
    creaFaltantes(ctx, TablasCartaPorte20(), NombreTemporal, kPruebaMolveda, kNUVCFDI);
    // The transfer tables normally exist by now; where their creation failed
    // they get the same definition again, never a second layout.
    creaFaltantes(ctx, TablasTraslados(), mismoNombre, kPruebaVaradozuzo, kNUVCFDI);
    igualaColumnas40(ctx);
}

void ActualizarTablasCartaPorte30(shell::SchemaContext& ctx)
{
    agregaColumnas30(ctx, mismoNombre);
}

void ActualizarTablasTemporalesCartaPorte30(shell::SchemaContext& ctx)
{
    agregaColumnas30(ctx, NombreTemporal);
}

void registerCartaPorte20SchemaSteps(shell::SchemaChain& chain)
{
    chain.registerStep(QStringLiteral("cartaPorte20"), &CrearTablasCartaPorte20);
    chain.registerStep(QStringLiteral("tempCartaPorte20"), &CrearTablasTemporalesCartaPorte20);
    chain.registerStep(QStringLiteral("cartaPorte30"), &ActualizarTablasCartaPorte30);
    chain.registerStep(QStringLiteral("tempCartaPorte30"), &ActualizarTablasTemporalesCartaPorte30);
}

} // namespace nuv::cartaporte
