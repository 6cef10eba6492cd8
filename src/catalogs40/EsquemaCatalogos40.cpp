// The CFDI 4.0 tables and columns, and the data fix-ups that bring stored
// series, branches and payments to the form the 4.0 code reads. Every step
// probes first, so an up-to-date database runs its probes and nothing else.

#include "catalogs40/EsquemaCatalogos40.h"

#include "shell/common/Columnas.h"
#include "shell/main/FrmAbout.h"

#include <QHash>

namespace nuv::catalogs40 {

namespace {

// The probe texts (kCreateProbe, kMolveda) go with a probe that could not run and the other two
// with a statement that failed. The short names below them are the titles the messages are
// reported under.
const QString kCreateProbe = QStringLiteral("Ha ocurrio un Error al procesar la conexion a Base de Datos para el Create Table");
const QString kCreateFallo = QStringLiteral("Ha ocurrio un Error al procesar el Create Table");
const QString kMolveda = QStringLiteral("Ha ocurrio un Error al procesar la conexion a MOLVEDA para el Create Table");
const QString kAlterFallo = QStringLiteral("Ha ocurrio un Error al procesar el Alter Table");
const QString kNUVFACF = QStringLiteral("NUVFACF");
const QString kNUVCFDI = QStringLiteral("NUVCFDI");
const QString kNUVCFDIR = QStringLiteral("NUVCFDIR");

QString s(const char* t)
{
    return QString::fromUtf8(t);
}

// Both values go in with one arg() call, so a percent sign inside the column list would not be
// taken for a place marker. tabla("CAT_INCOTERM", "[A] [int] NULL") gives CREATE TABLE
// [dbo].[CAT_INCOTERM]([A] [int] NULL) ON [PRIMARY].
TablaNueva tabla(const char* nombre, const char* columnas)
{
    return {s(nombre), QStringLiteral("CREATE TABLE [dbo].[%1](%2) ON [PRIMARY]").arg(s(nombre), s(columnas))};
}

QList<TablaNueva> buildCatalogos40()
{
    QList<TablaNueva> t;
    // One name serves the table and its key column, since arg() replaces both %1 markers: "MESES"
    // gives table CAT_MESES with the columns C_MESES and DESCRIPCION.
    for (const char* c : {"EXPORTACION", "PERIODICIDAD", "MESES", "OBJETOIMP"})
        t << TablaNueva{QStringLiteral("CAT_") + s(c),
                        QStringLiteral("CREATE TABLE [dbo].[CAT_%1]([C_%1] [varchar](20) NULL, [DESCRIPCION] [varchar](200) NULL) ON [PRIMARY]")
                            .arg(s(c))};
    return t;
}

QList<TablaNueva> buildCFDI40()
{
    // INFORMACIONGLOBAL is written out instead of going through tabla() because one column name
    // comes from the shared constant kAnio. Totales_pagos keeps amounts at two decimals, while the
    // tax detail tables keep six. Temp_Impuestos_pagos_dr repeats the columns of
    // Impuestos_pagos_dr, with FOLIO_Temp and QUIEN in place of Serie and Folio, so a column added
    // to one probably belongs in both.
    return {
        {s("INFORMACIONGLOBAL"),
         QStringLiteral("CREATE TABLE [dbo].[INFORMACIONGLOBAL]([Sucursal] [varchar](20) NULL, [Serie] [varchar](20) NULL, "
                        "[Folio] [int] NULL, [Periodicidad] [varchar](50) NULL, [Meses] [varchar](50) NULL, "
                        "[%1] [varchar](4) NULL, [Que] [char](1) NULL, [Quien] [varchar](15) NULL, "
                        "[Cuando] [datetime] NULL, [Donde] [varchar](15) NULL) ON [PRIMARY]")
             .arg(shell::columnas::kAnio)},
        tabla("Totales_pagos",
              "[Serie] [varchar](50) NULL, [Folio] [int] NULL, [Total_retenciones_iva] [decimal](18, 2) NULL, "
              "[Total_retenciones_isr] [decimal](18, 2) NULL, [Total_retenciones_ieps] [decimal](18, 2) NULL, "
              "[Total_traslado_base_iva16] [decimal](18, 2) NULL, [Total_traslado_iva16] [decimal](18, 2) NULL, "
              "[Total_traslado_base_iva8] [decimal](18, 2) NULL, [Total_traslado_iva8] [decimal](18, 2) NULL, "
              "[Total_traslado_base_iva0] [decimal](18, 2) NULL, [Total_traslado_iva0] [decimal](18, 2) NULL, "
              "[Total_traslado_base_iva_exento] [decimal](18, 2) NULL, [Monto_total_pagos] [decimal](18, 2) NULL, "
              "[Que] [varchar](1) NULL, [Quien] [varchar](20) NULL, [Cuando] [datetime] NULL, [Donde] [varchar](20) NULL"),
        tabla("Impuestos_pagos_dr",
              "[Serie] [varchar](50) NULL, [Folio] [int] NULL, [Tipo_impuesto] [varchar](30) NULL, "
              "[Base] [decimal](18, 6) NULL, [Impuesto] [varchar](30) NULL, [Tipo_factor] [varchar](30) NULL, "
              "[Tasa_ocuota] [decimal](18, 6) NULL, [Importe] [decimal](18, 6) NULL, [Control_rp] [int] NULL, "
              "[Partida_dr] [int] NULL, [Partida_impuesto] [int] NULL"),
        tabla("Temp_Impuestos_pagos_dr",
              "[Tipo_impuesto] [varchar](30) NULL, [Base] [decimal](18, 6) NULL, [Impuesto] [varchar](30) NULL, "
              "[Tipo_factor] [varchar](30) NULL, [Tasa_ocuota] [decimal](18, 6) NULL, [Importe] [decimal](18, 6) NULL, "
              "[Control_rp] [int] NULL, [Partida_dr] [int] NULL, [Partida_impuesto] [int] NULL, "
              "[FOLIO_Temp] [int] NULL, [QUIEN] [varchar](20) NULL"),
        tabla("Impuestos_retencionesp",
              "[Serie] [varchar](50) NULL, [Folio] [int] NULL, [Partida_rp] [int] NULL, [Partida] [int] NULL, "
              "[Impuestop] [varchar](10) NULL, [Importep] [decimal](18, 6) NULL"),
        tabla("Impuestos_trasladosp",
              "[Serie] [varchar](50) NULL, [Folio] [int] NULL, [Partida_rp] [int] NULL, [Partida] [int] NULL, "
              "[Basep] [decimal](18, 6) NULL, [Tipofactorp] [varchar](20) NULL, [Impuestop] [varchar](50) NULL, "
              "[Tasaocuotap] [decimal](18, 6) NULL, [Importep] [decimal](18, 6) NULL"),
    };
}

QList<TablaNueva> buildComercioExterior()
{
    // CrearTablasComercioExterior probes the first of these tables and makes all three or none, so
    // a table added to this list would not reach a database that already has COMERCIOEXTERIOR.
    // VALORUNITARIOADUANA and VALORDOLARES start here as decimal(18,2), and
    // AjustarColumnasMercanciaCE holds their wider target types.
    return {
        tabla("COMERCIOEXTERIOR",
              "[SERIE] [varchar](10) NULL, [FOLIO] [int] NULL, [VERSION] [varchar](5) NULL, "
              "[MOTIVOTRASLADO] [varchar](50) NULL, [TIPOOPERACION] [varchar](50) NULL, [CLAVEDEPEDIMENTO] [varchar](50) NULL, "
              "[CERTIFICADOORIGEN] [varchar](1) NULL, [NUMEROCERTIFICADOORIGEN] [varchar](50) NULL, "
              "[NUMEROEXPORTADORCONFIABLE] [varchar](50) NULL, [INCOTERM] [varchar](50) NULL, [SUBDIVISION] [varchar](1) NULL, "
              "[OBSERVACIONES] [varchar](300) NULL, [TIPOCAMBIOUSD] [decimal](18, 6) NULL, [TOTALUSD] [decimal](18, 2) NULL, "
              "[ECURP] [varchar](20) NULL, [ECALLE] [varchar](100) NULL, [ENUMEXTERIOR] [varchar](50) NULL, "
              "[ENUMINTERIOR] [varchar](50) NULL, [ECOLONIA] [varchar](50) NULL, [ELOCALIDAD] [varchar](50) NULL, "
              "[EREFERENCIA] [varchar](100) NULL, [EMUNICIPIO] [varchar](100) NULL, [EESTADO] [varchar](50) NULL, "
              "[EPAIS] [varchar](50) NULL, [ECODIGOPOSTAL] [varchar](50) NULL, [PNUMREGIDTRIB] [varchar](50) NULL, "
              "[PRESIDENCIAFISCAL] [varchar](100) NULL, [RNUMREGIDTRIB] [varchar](50) NULL, [RCALLE] [varchar](100) NULL, "
              "[RNUMEROEXTERIOR] [varchar](50) NULL, [RNUMEROINTERIOR] [varchar](50) NULL, [RCOLONIA] [varchar](120) NULL, "
              "[RLOCALIDAD] [varchar](120) NULL, [RREFERENCIA] [varchar](50) NULL, [RMUNICIPIO] [varchar](120) NULL, "
              "[RESTADO] [varchar](50) NULL, [RPAIS] [varchar](50) NULL, [RCODIGOPOSTAL] [varchar](12) NULL, "
              "[DNUMREGIDTRIB] [varchar](50) NULL, [DNOMBRE] [varchar](300) NULL, [DCALLE] [varchar](100) NULL, "
              "[DNUMEROEXTERIOR] [varchar](50) NULL, [DNUMEROINTERIOR] [varchar](50) NULL, [DCOLONIA] [varchar](120) NULL, "
              "[DLOCALIDAD] [varchar](120) NULL, [DREFERENCIA] [varchar](50) NULL, [DMUNICIPIO] [varchar](120) NULL, "
              "[DESTADO] [varchar](50) NULL, [DPAIS] [varchar](50) NULL, [DCODIGOPOSTAL] [varchar](12) NULL"),
        tabla("COMERCIOEXTERIORMERCANCIA",
              "[SERIE] [varchar](10) NULL, [FOLIO] [int] NULL, [PARTIDA] [int] NULL, [NOIDENTIFICACION] [varchar](50) NULL, "
              "[FRACCIONARANCELARIA] [varchar](50) NULL, [CANTIDADADUANA] [decimal](18, 3) NULL, "
              "[UNIDADADUANA] [varchar](50) NULL, [VALORUNITARIOADUANA] [decimal](18, 2) NULL, "
              "[VALORDOLARES] [decimal](18, 2) NULL"),
        tabla("DESCRIPCIONESESPECIFICAS",
              "[SERIE] [varchar](10) NULL, [FOLIO] [int] NULL, [PARTIDA] [int] NULL, [NOIDENTIFICACION] [varchar](50) NULL, "
              "[MARCA] [varchar](50) NULL, [MODELO] [varchar](50) NULL, [SUBMODELO] [varchar](50) NULL, "
              "[NUMEROSERIE] [varchar](50) NULL"),
    };
}

QList<TablaNueva> buildCatalogosCE()
{
    // Unlike the three tables above, these go through creaTablas, which handles them one by one,
    // so a catalogue added here also reaches existing databases. The keys are text, which keeps
    // leading zeros.
    return {
        tabla("CAT_CLAVEPEDIMENTO", "[C_CLAVEPEDIMENTO] [varchar](50) NULL, [C_DESCRIPCION] [varchar](1000) NULL"),
        tabla("CAT_COLONIA", "[CLAVECOLONIA] [varchar](50) NULL, [CLAVECP] [varchar](50) NULL, [DESCOLONIA] [varchar](1000) NULL"),
        tabla("CAT_ESTADOS", "[C_ESTADO] [varchar](50) NULL, [C_PAIS] [varchar](50) NULL, [C_DESCRIPCION] [varchar](1000) NULL"),
        tabla("CAT_FRACCIONARANCELARIA",
              "[C_FRACCIONARANCELARIA] [varchar](50) NULL, [C_DESCRIPCION] [varchar](5000) NULL, [C_CRITERIO] [varchar](50) NULL, "
              "[C_UNIDAD] [varchar](50) NULL, [C_IMPUESTO] [varchar](50) NULL, [C_EXP] [varchar](50) NULL"),
        tabla("CAT_INCOTERM", "[C_INCOTERM] [varchar](10) NULL, [DESCRIPCION] [varchar](500) NULL"),
        tabla("CAT_LOCALIDAD", "[C_LOCALIDAD] [varchar](50) NULL, [C_ESTADO] [varchar](50) NULL, [C_DESCRIPCION] [varchar](1000) NULL"),
        tabla("CAT_MOTIVOTRASLADO", "[C_MOTIVOTRASLADO] [varchar](50) NULL, [C_DESCRIPCION] [varchar](1000) NULL"),
        tabla("CAT_MUNICIPIO", "[C_MUNICIPIO] [varchar](50) NULL, [C_ESTADO] [varchar](50) NULL, [C_DESCRIPCION] [varchar](5000) NULL"),
        tabla("CAT_TIPOOPERACION", "[C_TIPOOPERACION] [varchar](50) NULL, [C_DESCRIPCION] [varchar](1000) NULL"),
        tabla("CAT_UNIDADADUANA", "[C_UNIDADMEDIDA] [varchar](50) NULL, [C_DESCRIPCION] [varchar](100) NULL"),
    };
}

// Creates the missing tables of a list, each with its own two messages.
void creaTablas(shell::SchemaContext& ctx, const QList<TablaNueva>& tablas, const QString& textoPrueba,
                const QString& titulo)
{
    // The result of one table is not looked at, so a failure does not keep the rest of the list
    // from being tried.
    for (const TablaNueva& t : tablas)
        ctx.createIfMissing(t.tabla, t.ddl, textoPrueba, kCreateFallo, titulo);
}

// A probe that cannot run counts as a missing column.
bool faltaColumna(shell::SchemaContext& ctx, const QString& tabla, const QString& columna)
{
    // This comes before the column look-up, so a failed probe leads to an attempt to add the
    // column rather than to leaving it out.
    if (ctx.probeFailed())
        return true;
    return !ctx.db().columnInfo(tabla, columna).has_value();
}

bool esDecimal(const db::ColumnInfo& c, int precision, int escala)
{
    // Precision and scale must both match: decimal(18,6) does not pass for decimal(18,10),
    // although both have 18 digits.
    return shell::schema::isNumeric(c) && c.precision == precision && c.scale == escala;
}

// An int, or a decimal of 10 to 19 digits that does not have the target type yet.
bool pideDecimal(const std::optional<db::ColumnInfo>& c, int precision, int escala)
{
    // A column that was not found cannot be altered, so it asks for nothing; adding it is the work
    // of corregir.
    if (!c)
        return false;
    if (shell::schema::isInt(*c))
        return true;
    // With the target (18,10), a decimal(18,6) is changed because 18 lies in the range and the
    // scale differs, a decimal(18,10) is left alone, and so is a decimal(9,2), whose precision is
    // below 10. The last test is what makes a second run do nothing.
    return shell::schema::isNumeric(*c) && c->precision >= 10 && c->precision <= 19 && !esDecimal(*c, precision, escala);
}

// The groups below probe FACTURAS and DETFAC on behalf of the whole list. The probed table has to
// stay in its list: otherwise its column would never be added and the group would be worked
// through on every run.
const QStringList kEncabezados40 = {s("FACTURAS"), s("NOTASCRED"), s("NOTASCARGO"), s("NOTASDESC"), s("PAGOS"), s("TRASLADOS")};
const QStringList kPartidas40 = {s("DETFAC"), s("DETNCRED"), s("DETNDESC"), s("DETNCARGO"), s("DETPAGOS"), s("DETTRASLADOS")};
const QStringList kEncabezadosCE = {s("FACTURAS"), s("NOTASCRED"), s("NOTASDESC"), s("NOTASCARGO")};

// The definition is the column name, one space and the type. corregir cuts the name off at the
// first space, so nothing may stand before it.
struct Agregado {
    QString tabla, definicion;
};

// One probe stands for several additions. The probed column must itself be among them, or the
// group would still count as missing after it had been applied.
struct GrupoColumnas {
    QString tabla, columna; // the probed column
    QList<Agregado> agregados;
};

// Pairs one definition with each table: {DETFAC, DETPAGOS} and "ObjetoImp VARCHAR(20)" give two
// additions that differ in the table alone.
QList<Agregado> enCada(const QStringList& tablas, const QString& definicion)
{
    QList<Agregado> out;
    for (const QString& t : tablas)
        out << Agregado{t, definicion};
    return out;
}

QList<GrupoColumnas> gruposCFDI40()
{
    // The CLAFIEL group supplies the columns that AsignarTipoDocumentoSeries and
    // CopiarCertificadoAprobacion read and write. EQUIVALENCIA_DR is added as decimal(18,10), the
    // type AmpliarEquivalenciaDR aims at, so a freshly added column needs no later change.
    return {
        {s("VARSIS"), s("Denominacion"), {{s("VARSIS"), s("Denominacion VARCHAR(300)")}}},
        {s("VARSIS"), s("FacAtrAdquirente"), {{s("VARSIS"), s("FacAtrAdquirente VARCHAR(10)")}}},
        {s("CLAFIEL"), s("TIPO_DOCUMENTO"),
         {{s("CLAFIEL"), s("TIPO_DOCUMENTO VARCHAR(20)")}, {s("CLAFIEL"), s("SUCURSAL VARCHAR(20)")},
          {s("CLAFIEL"), s("CERTIFICADO VARCHAR(20)")}}},
        {s("FACTURAS"), s("VersionCFDI"), enCada(kEncabezados40, s("VersionCFDI VARCHAR(20)"))},
        {s("FACTURAS"), s("RegimenFiscalReceptor"), enCada(kEncabezados40, s("RegimenFiscalReceptor VARCHAR(20)"))},
        {s("FACTURAS"), s("Exportacion"), enCada(kEncabezados40, s("Exportacion VARCHAR(20)"))},
        {s("DETFAC"), s("ObjetoImp"), enCada(kPartidas40, s("ObjetoImp VARCHAR(20)"))},
        {s("CAT_USOCFDI"), s("C_REGIMENFISCALRECEPTOR"), {{s("CAT_USOCFDI"), s("C_REGIMENFISCALRECEPTOR VARCHAR(200)")}}},
        {s("CLIENTES"), s("RegimenFiscalReceptor"), {{s("CLIENTES"), s("RegimenFiscalReceptor VARCHAR(20)")}}},
        {s("ARTICULOS"), s("ObjetoImp"), {{s("ARTICULOS"), s("ObjetoImp VARCHAR(20)")}}},
        {s("RECEPCION_PAGOS"), s("PARTIDA"),
         {{s("RECEPCION_PAGOS"), s("PARTIDA int")}, {s("RECEPCION_PAGOS"), s("CONTROL_RP int")}}},
        {s("PAGOS_DETDR"), s("EQUIVALENCIA_DR"),
         {{s("PAGOS_DETDR"), s("CONTROL_RP int")}, {s("PAGOS_DETDR"), s("EQUIVALENCIA_DR decimal(18,10)")},
          {s("PAGOS_DETDR"), s("OBJETO_IMP_DR varchar(10)")}}},
        {s("TEMP_PAGOS_DETDR"), s("EQUIVALENCIA_DR"),
         {{s("TEMP_PAGOS_DETDR"), s("CONTROL_RP int")}, {s("TEMP_PAGOS_DETDR"), s("EQUIVALENCIA_DR decimal(18,10)")},
          {s("TEMP_PAGOS_DETDR"), s("OBJETO_IMP_DR varchar(10)")}}},
    };
}

// Works in two stages: the probed column decides whether a group is handled, then the columns are
// looked up singly and the missing ones added. A definition put into an existing group therefore
// never reaches a database that already has the probed column; a new column needs a group of its
// own.
void corregir(shell::SchemaContext& ctx, const QList<GrupoColumnas>& grupos)
{
    for (const GrupoColumnas& g : grupos) {
        // With a failed probe every group gets past this test, and the look-up in the inner loop
        // is then what decides about a column.
        if (!faltaColumna(ctx, g.tabla, g.columna))
            continue;
        // Only the probed column decides: a table of the group that already
        // has its column fails its own statement, silently.
        for (const Agregado& a : g.agregados)
            if (!ctx.db().columnInfo(a.tabla, a.definicion.section(QLatin1Char(' '), 0, 0)))
                ctx.addColumn(a.tabla, a.definicion);
    }
}

// The document type a branch's default-series column gives, in test order.
const std::pair<const char*, const char*> kSeriesSucursal[] = {
    {"SERIEFACTURA", "Facturas"}, {"SERIENOTACREDITO", "NotasCred"}, {"SERIENOTACARGO", "NotasCargo"},
    {"SERIENOTADESCUENTO", "NotasDesc"}, {"SERIEPAGO", "Pagos"}, {"SERIETRASLADO", "Traslados"},
    {"SERIERET", "Retenciones"},
};

} // namespace

// This and the next three accessors build their list on the first call and hand out the same one
// afterwards, so the reference stays valid while the program runs.
const QList<TablaNueva>& TablasCatalogos40()
{
    static const QList<TablaNueva> t = buildCatalogos40();
    return t;
}

const QList<TablaNueva>& TablasCFDI40()
{
    static const QList<TablaNueva> t = buildCFDI40();
    return t;
}

const QList<TablaNueva>& TablasComercioExterior()
{
    static const QList<TablaNueva> t = buildComercioExterior();
    return t;
}

const QList<TablaNueva>& TablasCatalogosCE()
{
    static const QList<TablaNueva> t = buildCatalogosCE();
    return t;
}

// Makes the tables alone; no catalogue rows are inserted here.
void CrearTablasCatalogos40(shell::SchemaContext& ctx)
{
    creaTablas(ctx, TablasCatalogos40(), kCreateProbe, kNUVFACF);
}

void CrearTablasCFDI40(shell::SchemaContext& ctx)
{
    creaTablas(ctx, TablasCFDI40(), kCreateProbe, kNUVFACF);
}

// Has to come before the steps that fill TIPO_DOCUMENTO and CERTIFICADO: without these columns the
// first one's query fails and the second one leaves at its column check, both without a message of
// their own.
void AgregarColumnasCFDI40(shell::SchemaContext& ctx)
{
    static const QList<GrupoColumnas> grupos = gruposCFDI40();
    corregir(ctx, grupos);
}

// Finds the type of an untyped series by looking for it among the default series of the branches.
// A series that is no branch's default keeps its empty type and is looked at again on the next
// run.
void AsignarTipoDocumentoSeries(shell::SchemaContext& ctx)
{
    db::Db& db = ctx.db();
    struct Serie {
        QString serie;
    };
    // Rows are gathered first and updated later. The inner block ends the query before other
    // statements use the same connection, and the updates do not disturb a result that is still
    // being read.
    QList<Serie> sinTipo;
    {
        db::Query q = db.query(QStringLiteral("SELECT SUCURSAL, SERIE, TIPO_DOCUMENTO FROM CLAFIEL"));
        if (!q.ok())
            return;
        while (q.next())
            if (q.text(QStringLiteral("TIPO_DOCUMENTO")).isEmpty())
                sinTipo << Serie{q.text(QStringLiteral("SERIE"))};
    }
    // The usual case once all series have a type: SUCURSALES is then not read at all.
    if (sinTipo.isEmpty())
        return;
    struct Sucursal {
        QString sucursal;
        QStringList series; // in the order of kSeriesSucursal
    };
    QList<Sucursal> sucursales;
    {
        QStringList cols;
        // The columns are selected and read back in the order of kSeriesSucursal, so that position
        // i in a branch's series belongs to entry i of that table. All of them go into one SELECT,
        // so if a single column is absent the query fails and no series gets a type.
        for (const auto& [col, tipo] : kSeriesSucursal)
            cols << s(col);
        db::Query q = db.query(QStringLiteral("SELECT SUCURSAL, %1 FROM SUCURSALES").arg(cols.join(QLatin1Char(','))));
        if (!q.ok())
            return;
        while (q.next()) {
            Sucursal su{q.text(QStringLiteral("SUCURSAL")), {}};
            for (const QString& c : cols)
                su.series << q.text(c);
            sucursales << su;
        }
    }
    for (const Serie& se : sinTipo) {
        // Trimmed for the comparison alone. The UPDATE looks the row up by the text as it was
        // read, so "A " is compared as "A" but updated as "A ".
        const QString serie = se.serie.trimmed();
        for (const Sucursal& su : sucursales) {
            for (int i = 0; i < su.series.size(); ++i) {
                if (su.series[i] != serie)
                    continue;
                // Every matching branch writes; the last one in the list stays.
                if (!ctx.exec(QStringLiteral("UPDATE CLAFIEL SET TIPO_DOCUMENTO=?, SUCURSAL=? WHERE SERIE=?"),
                              {s(kSeriesSucursal[i].second), su.sucursal, se.serie}))
                    return;
                // The first matching column settles the type for this branch: with "A" in both
                // SERIEFACTURA and SERIEPAGO the result is "Facturas". The loop over the branches
                // goes on, so a later branch can still overwrite it.
                break;
            }
        }
    }
}

void CopiarCertificadoAprobacion(shell::SchemaContext& ctx)
{
    // A series gets only the number of the certificate it signs with: the
    // number of another series that uses the same certificate file. Copying
    // any other number would make its documents carry a NoCertificado that
    // does not match their seal.
    db::Db& db = ctx.db();
    // Without the column there is nothing to read or fill, so the step ends before its query.
    if (!db.columnInfo(QStringLiteral("CLAFIEL"), QStringLiteral("CERTIFICADO")))
        return;
    QHash<QString, QString> porArchivo; // certificate file -> number
    struct Pendiente {
        QString serie, archivo;
    };
    // Series without a number wait here until all rows are read, because the row that supplies the
    // number for their file may come later in the result.
    QList<Pendiente> pendientes;
    {
        db::Query q = db.query(QStringLiteral("SELECT SERIE, ARCHIVOCER, CERTIFICADO FROM CLAFIEL"));
        if (!q.ok())
            return;
        while (q.next()) {
            const QString archivo = q.text(QStringLiteral("ARCHIVOCER")).trimmed();
            const QString numero = q.text(QStringLiteral("CERTIFICADO")).trimmed();
            // Example: A has x.cer and number 123, B has x.cer and no number, C has y.cer and no
            // number. A fills the map, B and C wait, then B receives 123 and C stays as it is.
            // When rows with the same file carry different numbers, the first one read is kept.
            if (numero.isEmpty())
                pendientes << Pendiente{q.text(QStringLiteral("SERIE")), archivo};
            else if (!archivo.isEmpty() && !porArchivo.contains(archivo))
                porArchivo.insert(archivo, numero);
        }
    }
    for (const Pendiente& p : pendientes) {
        // A series without a certificate file is never matched, since an empty file name says
        // nothing about which certificate it signs with.
        const QString numero = p.archivo.isEmpty() ? QString() : porArchivo.value(p.archivo);
        if (numero.isEmpty())
            continue;
        // The condition on CERTIFICADO protects other rows of the same series that already hold a
        // number.
        if (!ctx.exec(QStringLiteral("UPDATE CLAFIEL SET CERTIFICADO=? WHERE SERIE=? AND (CERTIFICADO IS NULL OR CERTIFICADO='')"),
                      {numero, p.serie}))
            return;
    }
}

// Accepts either a key or a description and returns the key. An empty result means no match as
// well as a failed query; the two differ only in *error, which is not cleared here, so the caller
// has to pass an empty string.
QString ClaveRegimenFiscal(db::Db& db, const QString& texto, QString* error)
{
    db::Query q = db.query(QStringLiteral("SELECT C_REGIMENFISCAL, DESCRIPCION FROM CAT_REGIMENFISCAL"));
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return {};
    }
    // Descriptions are compared in normalized form on both sides, while a key must match the text
    // exactly.
    const QString llave = db::Dialect::normalizedKey(texto);
    while (q.next()) {
        const QString clave = q.text(QStringLiteral("C_REGIMENFISCAL"));
        // The first row that fits wins. The check for an empty normalized text keeps a blank
        // regime from matching a catalogue row with a blank description.
        if (clave == texto || (!llave.isEmpty() && db::Dialect::normalizedKey(q.text(QStringLiteral("DESCRIPCION"))) == llave))
            return clave;
    }
    return {};
}

// Replaces a regime stored as its description with the catalogue key: "General de Ley Personas
// Morales" becomes "601" if the catalogue pairs them. A text that matches no row is left as it is.
void ConvertirRegimenSucursales(shell::SchemaContext& ctx)
{
    db::Db& db = ctx.db();
    QList<std::pair<QString, QString>> sucursales;
    {
        db::Query q = db.query(QStringLiteral("SELECT SUCURSAL, REGIMEN FROM SUCURSALES"));
        if (!q.ok())
            return;
        while (q.next())
            sucursales.append({q.text(QStringLiteral("SUCURSAL")), q.text(QStringLiteral("REGIMEN"))});
    }
    for (const auto& [sucursal, regimen] : sucursales) {
        // Declared inside the loop so that it starts empty for each branch, which
        // ClaveRegimenFiscal relies on. An error ends the whole step, because the same catalogue
        // query would be needed for the remaining branches.
        QString error;
        const QString clave = ClaveRegimenFiscal(db, regimen, &error);
        if (!error.isEmpty())
            return;
        // A regime already stored as its key needs no statement.
        if (clave.isEmpty() || clave == regimen)
            continue;
        if (!ctx.exec(QStringLiteral("UPDATE SUCURSALES SET REGIMEN=? WHERE SUCURSAL=?"), {clave, sucursal}))
            return;
    }
}

// One probe on PAGOS_DETDR decides for both tables, so the staging table is changed together with
// it and its own type is not examined.
void AmpliarEquivalenciaDR(shell::SchemaContext& ctx)
{
    std::optional<db::ColumnInfo> c;
    bool aplica;
    // When the probe cannot run, the message is reported and the change is attempted all the same;
    // altering a column to the type it already has does no harm to its values.
    if (ctx.probeFailed()) {
        ctx.error(QStringLiteral("Ha ocurrio un Error al procesar la conexion a PAGOS_DETDR para el Alter Table"), kNUVCFDIR);
        aplica = true;
    } else {
        c = ctx.db().columnInfo(QStringLiteral("PAGOS_DETDR"), QStringLiteral("EQUIVALENCIA_DR"));
        // An int or a decimal(18,6) is changed, a decimal(18,10) or an absent column is not. The
        // target leaves 18 - 10 = 8 digits before the decimal point.
        aplica = pideDecimal(c, 18, 10);
    }
    if (!aplica)
        return;
    // The tables are handled independently: a failure on the first is reported and the second is
    // still tried, so the message can appear twice.
    for (const char* t : {"PAGOS_DETDR", "TEMP_PAGOS_DETDR"})
        if (!ctx.alterColumn(s(t), QStringLiteral("EQUIVALENCIA_DR decimal(18,10)")))
            ctx.error(kAlterFallo, kNUVCFDIR);
}

// Records when the database went over to ten decimals. FechaCambiosSAT reads that date back and
// DecimalesEquivalenciaDR compares receipts with it.
void CrearTablaCambiosSAT(shell::SchemaContext& ctx)
{
    bool falta;
    if (ctx.probeFailed()) {
        ctx.error(kCreateProbe, kNUVCFDIR);
        falta = true;
    } else {
        falta = !ctx.db().tableExists(QStringLiteral("CAMBIOS_SAT"));
    }
    if (!falta)
        return;
    // The table and its row come together: a half-made table would never
    // get its row, since an existing table is not filled again.
    db::Transaction tx(ctx.db());
    // The chain stops at the first failure, and the commit comes last, so it is reached only with
    // both the table and the row in place. The date is written into the statement as the dialect's
    // own expression for the current time, so the database supplies it rather than this computer.
    const bool ok = ctx.ddl(QStringLiteral("CREATE TABLE [dbo].[CAMBIOS_SAT](  [Cambio] [varchar](50) NULL,  "
                                           "[Version] [varchar](20) NULL,  [Fecha] [datetime] NULL) ON [PRIMARY]"))
        && ctx.exec(QStringLiteral("INSERT INTO CAMBIOS_SAT(CAMBIO,VERSION,FECHA) VALUES('10Digitos',?,%1)")
                        .arg(ctx.db().dialect().now()),
                    {shell::VersionPrograma().texto()})
        && tx.commit();
    // Also covers a failed commit. SQL Server undoes a CREATE TABLE in a rollback, so the next run
    // finds no table and tries again.
    if (!ok) {
        tx.rollback();
        ctx.error(kCreateFallo, kNUVCFDIR);
    }
}

// An empty result can mean a failed query, no row or no valid date; *ok tells the first case from
// the others. The first row returned is used, without an ordering.
QString FechaCambiosSAT(db::Db& db, bool* ok)
{
    db::Query q = db.query(QStringLiteral("SELECT FECHA FROM CAMBIOS_SAT"));
    if (ok)
        *ok = q.ok();
    if (!q.ok() || !q.next())
        return {};
    const QDateTime f = q.dateTime(QStringLiteral("FECHA"));
    // Day first and with a 24-hour clock. DecimalesEquivalenciaDR parses the first ten characters
    // of this text, so the two formats have to change together.
    return f.isValid() ? f.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : QString();
}

// With a change on "15/03/2022 09:30:00", receipts dated up to and including 15/03/2022 get 6
// decimals and those from 16/03/2022 get 10. Whole days are compared, so the time of the change
// plays no part.
int DecimalesEquivalenciaDR(const QString& fechaCambio, const QDateTime& fechaRecibo)
{
    const QDate cambio = QDate::fromString(fechaCambio.left(10), QStringLiteral("dd/MM/yyyy"));
    // An empty or unreadable change date counts as already changed and gives ten decimals.
    if (!cambio.isValid())
        return 10;
    return cambio >= fechaRecibo.date() ? 6 : 10;
}

void CrearTablasComercioExterior(shell::SchemaContext& ctx)
{
    db::Db& db = ctx.db();
    // Only the header table is probed: when it exists none of the three is made.
    bool falta;
    if (ctx.probeFailed()) {
        ctx.error(kMolveda, kNUVCFDI);
        falta = true;
    } else {
        falta = !db.tableExists(QStringLiteral("COMERCIOEXTERIOR"));
    }
    // These statements give no message of their own here, and a failed one does not stop the
    // others.
    if (falta)
        for (const TablaNueva& t : TablasComercioExterior())
            ctx.ddl(t.ddl);

    // Uses the shorter table list: PAGOS and TRASLADOS do not get ADDENDA and COMPLEMENTO.
    static const QList<GrupoColumnas> grupos = {
        {s("FACTURAS"), s("ADDENDA"), enCada(kEncabezadosCE, s("ADDENDA VARCHAR(20)"))},
        {s("FACTURAS"), s("COMPLEMENTO"), enCada(kEncabezadosCE, s("COMPLEMENTO VARCHAR(20)"))},
        {s("VARSIS"), s("CURP"), {{s("VARSIS"), s("CURP VARCHAR(20)")}}},
        {s("VARSIS"), s("REFERENCIA"), {{s("VARSIS"), s("REFERENCIA VARCHAR(50)")}}},
    };
    corregir(ctx, grupos);

    // The catalogues are checked apart from the three tables above, so they are completed even
    // where COMERCIOEXTERIOR already exists.
    creaTablas(ctx, TablasCatalogosCE(), kMolveda, kNUVFACF);

    // Six decimals for the dollar rate, on the header and its staging twin;
    // a probe that cannot answer asks for the change.
    if (ctx.probeFailed()
        || pideDecimal(db.columnInfo(QStringLiteral("COMERCIOEXTERIOR"), QStringLiteral("TIPOCAMBIOUSD")), 18, 6)) {
        // Reached for an int or, say, a decimal(18,2). A table just made by this step already has
        // (18,6) and is passed over unless the probe failed.
        ctx.alterColumn(QStringLiteral("COMERCIOEXTERIOR"), QStringLiteral("TIPOCAMBIOUSD DECIMAL(18,6)"));
        // None of the table lists here creates the staging table, so its presence is checked
        // before it is altered.
        if (db.tableExists(QStringLiteral("TEMP_COMERCIOEXTERIOR")))
            ctx.alterColumn(QStringLiteral("TEMP_COMERCIOEXTERIOR"), QStringLiteral("TIPOCAMBIOUSD DECIMAL(18,6)"));
    }
}

// Brings the two amount columns of the goods table and of its staging table to their target types.
// The four columns are probed separately, so one that is already right does not keep the others
// from being changed.
void AjustarColumnasMercanciaCE(shell::SchemaContext& ctx)
{
    struct Bloque {
        const char* tabla;
        const char* columna;
        int precision, escala;
    };
    // The precision of 19 is the upper end of what pideDecimal accepts, so after the change it is
    // the exact match of type that stops a repeat. Going from (18,2) to (19,6) leaves 13 digits
    // before the point instead of 16, and to (19,4) leaves 15; SQL Server refuses the change if a
    // stored value no longer fits.
    static const Bloque bloques[] = {
        {"COMERCIOEXTERIORMERCANCIA", "ValorUnitarioAduana", 19, 6},
        {"COMERCIOEXTERIORMERCANCIA", "ValorDolares", 19, 4},
        {"TEMP_CE_MERCANCIA", "ValorUnitarioAduana", 19, 6},
        {"TEMP_CE_MERCANCIA", "ValorDolares", 19, 4},
    };
    for (const Bloque& b : bloques) {
        bool aplica;
        // Checked inside the loop, so with a failed probe the message is reported once per column
        // and all four changes are attempted.
        if (ctx.probeFailed()) {
            ctx.error(QStringLiteral("Ha ocurrio un Error al procesar la conexion a COMERCIOEXTERIORMERCANCIA para el Alter Table"),
                      kNUVCFDIR);
            aplica = true;
        } else {
            aplica = pideDecimal(ctx.db().columnInfo(s(b.tabla), s(b.columna)), b.precision, b.escala);
        }
        // The alteration runs only when it is wanted, so a column left alone gives no error. The
        // text built for the second entry is "ValorDolares decimal(19,4)".
        if (aplica
            && !ctx.alterColumn(s(b.tabla), QStringLiteral("%1 decimal(%2,%3)").arg(s(b.columna)).arg(b.precision).arg(b.escala)))
            ctx.error(kAlterFallo, kNUVCFDIR);
    }
}

void registerCatalogs40SchemaSteps(shell::SchemaChain& chain)
{
    // The order follows the data: tables come before the steps that alter them, and columnasCFDI40
    // before the steps that read or widen its columns, namely tipoDocumentoSeries,
    // certificadoAprobacion and equivalenciaDR. A new step belongs after the ones whose tables or
    // columns it uses.
    chain.registerStep(QStringLiteral("comercioExterior"), &CrearTablasComercioExterior);
    chain.registerStep(QStringLiteral("catalogos40"), &CrearTablasCatalogos40);
    chain.registerStep(QStringLiteral("CFDI40"), &CrearTablasCFDI40);
    chain.registerStep(QStringLiteral("columnasCFDI40"), &AgregarColumnasCFDI40);
    chain.registerStep(QStringLiteral("tipoDocumentoSeries"), &AsignarTipoDocumentoSeries);
    chain.registerStep(QStringLiteral("certificadoAprobacion"), &CopiarCertificadoAprobacion);
    chain.registerStep(QStringLiteral("regimenSucursales"), &ConvertirRegimenSucursales);
    chain.registerStep(QStringLiteral("equivalenciaDR"), &AmpliarEquivalenciaDR);
    chain.registerStep(QStringLiteral("cambiosSAT"), &CrearTablaCambiosSAT);
    chain.registerStep(QStringLiteral("mercanciaCE"), &AjustarColumnasMercanciaCE);
}

} // namespace nuv::catalogs40
