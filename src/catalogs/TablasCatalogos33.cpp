// The catalogue tables of the 3.3 generation and the document, payment and
// PAC tables that came with them. The step only creates what is missing; a
// table that exists keeps whatever layout it has.

#include "catalogs/EsquemaCatalogos.h"

namespace nuv::catalogs {

namespace {

// The two connection texts are shown when a table's existence cannot be checked, kCreateFallo when
// its creation fails. Each table entry carries its own check text, while the creation text is the
// same for the whole list.
const QString kMolveda = QStringLiteral("Ha ocurrio un Error al procesar la conexion a MOLVEDA para el Create Table");
const QString kQuarvelof = QStringLiteral("Ha ocurrio un Error al procesar la conexion a QUARVELOF para el Create Table");
const QString kCreateFallo = QStringLiteral("Ha ocurrio un Error al procesar el Create Table");

// The two-argument arg() fills both places in one pass, so a percent sign and digit inside the
// column list would stay as written. CAT_PATENTEADUANAL, with its one column, gives CREATE TABLE
// [dbo].[CAT_PATENTEADUANAL]([C_PATENTEADUANAL] [varchar](10) NULL) ON [PRIMARY]. The list comes
// without outer parentheses and may end in a constraint, as the one of PAGOS does.
QString createTable(const QString& table, const QString& columns)
{
    return QStringLiteral("CREATE TABLE [dbo].[%1](%2) ON [PRIMARY]").arg(table, columns);
}

// The receipts' text columns and the PAC accounts: the passwords and the
// contract are stored protected, which needs more room than the clear text.
const char* const kPagosColumns =
    "[CANCELADA] [bit] NULL, [SUCURSAL] [varchar](10) NOT NULL, [FOLIO] [int] NOT NULL, [SERIE] [varchar](10) NOT NULL, "
    "[MONEDA] [varchar](200) NULL, [TIPOCAMBIO] [decimal](19, 6) NULL, [FECHA] [datetime] NULL, [SUBTOTAL] [money] NULL, "
    "[TOTALIMPUESTO] [money] NULL, [DESCUENTO] [money] NULL, [DESCRIPDESCUENTO] [varchar](50) NULL, [TOTAL] [money] NULL, "
    "[IEPS] [money] NULL, [PORCENTAJEIEPS] [money] NULL, [CLIENTE] [varchar](50) NULL, [NOMBRE] [varchar](200) NULL, "
    "[DIRECCION] [varchar](200) NULL, [COLONIA] [varchar](200) NULL, [CIUDAD] [varchar](200) NULL, "
    "[ESTADO] [varchar](100) NULL, [DELEGACION] [varchar](100) NULL, [CP] [varchar](10) NULL, [RFC] [varchar](20) NULL, "
    "[PAIS] [varchar](150) NULL, [PLAZO] [int] NULL, [VENDEDOR] [int] NULL, [NOMVENDEDOR] [varchar](200) NULL, "
    "[FOLIOANTERIOR] [int] NULL, [SERIEANTERIOR] [varchar](10) NULL, [CORREO] [varchar](500) NULL, "
    "[OBSERVACIONES] [varchar](5000) NULL, [GENFACTURA] [varchar](2) NULL, [INGRESOPOR] [varchar](200) NULL, "
    "[PORCENTAJEIVA] [int] NULL, [PORCENTAJERETIVA] [int] NULL, [PORCENTAJERETISR] [int] NULL, "
    "[IMPUESTOPARTIDA] [int] NULL, [PAGARE] [varchar](100) NULL, [GARANTIA] [varchar](2500) NULL, "
    "[SERVICIO] [varchar](2500) NULL, [PROMOCION] [varchar](500) NULL, [CUPON] [varchar](500) NULL, "
    "[DESGLOCE] [int] NULL, [TIPOADD] [int] NULL, [RETIVA] [money] NULL, [RETISR] [money] NULL, "
    "[RETENCION1] [money] NULL, [RETENCION2] [money] NULL, [DESCRIPRET1] [varchar](50) NULL, "
    "[DESCRIPRET2] [varchar](50) NULL, [LETRA] [varchar](250) NULL, [QUE] [varchar](1) NULL, [QUIEN] [varchar](20) NULL, "
    "[CUANDO] [datetime] NULL, [DONDE] [varchar](20) NULL, [METODOPAGO] [varchar](200) NULL, "
    "[LUGAREXPEDICION] [varchar](200) NULL, [REGIMEN] [varchar](100) NULL, [NUMCTAPAG] [varchar](100) NULL, "
    "[FORMAPAGO] [varchar](200) NULL, [TIPODECOMPROBANTE] [varchar](50) NULL, [CONFIRMACION] [varchar](100) NULL, "
    "[COMP_RELACIONADOS] [int] NULL, [RESIDENCIAFISCAL] [varchar](100) NULL, [NUMREGIDTRIB] [varchar](50) NULL, "
    "[USOCFDI] [varchar](500) NULL, [TOTALIMPUESTOSTRASLADADOS] [decimal](19, 6) NULL, "
    "[TOTALIMPUESTOSRETENIDOS] [decimal](19, 6) NULL, [ADDENDA] [varchar](20) NULL, [COMPLEMENTO] [varchar](20) NULL, "
    "CONSTRAINT [PK_PAGOS_1] PRIMARY KEY CLUSTERED ([SUCURSAL] ASC, [SERIE] ASC, [FOLIO] ASC)";

// Assembles the list in the order in which CrearTablasCatalogos33 walks it, which is also the
// order of its messages. Since existing tables are skipped, a column added here reaches only
// databases where that table is still to be created. No table refers to another through a foreign
// key, so changing their order cannot make a CREATE fail.
QList<TablaCatalogos33> buildTables()
{
    // The three titles head the error messages. A table may use one title for the failed check and
    // another for the failed creation, as COMP_INTERESES does with nuv and cfdi.
    const QString facf = QStringLiteral("NUVFACF");
    const QString cfdi = QStringLiteral("NUVCFDI");
    const QString nuv = QStringLiteral("NUV");
    QList<TablaCatalogos33> t;
    auto add = [&](const char* name, const QString& columns, const QString& testTitle, const QString& testText,
                   const QString& createTitle) {
        const QString table = QString::fromLatin1(name);
        // The entry is filled by position: name, statement, title and text of the check, title of
        // the creation. The last three are all strings, so two of them swapped would still compile
        // and only show up as a wrong message.
        t.append({table, createTable(table, columns), testTitle, testText, createTitle});
    };
    // Shorthand for the tables that report both failures under facf and use the first connection
    // text. A table that differs in any of these goes through add() directly.
    auto cat = [&](const char* name, const char* columns) {
        add(name, QString::fromLatin1(columns), facf, kMolveda, facf);
    };

    // The catalogue tables have no key and accept NULL in every column, so the server rejects
    // neither a repeated code nor an empty one. Whoever fills them has to keep the codes unique.
    cat("CAT_ADUANA", "[C_ADUANA] [varchar](10) NULL, [DESCRIPCION] [varchar](200) NULL");
    // This table and CAT_CLAVEUNIDAD are read by column name in the key lookup window
    // (frmCatalogoClaves33.cpp). Renaming C_CLAVEPRODSERV, DESCRIPCION, C_CLAVEUNIDAD or NOMBRE
    // means changing its queries too.
    cat("CAT_CLAVEPRODSERV", "[C_CLAVEPRODSERV] [varchar](20) NULL, [DESCRIPCION] [varchar](200) NULL");
    cat("CAT_CLAVEUNIDAD", "[C_CLAVEUNIDAD] [varchar](20) NULL, [NOMBRE] [varchar](200) NULL");
    cat("CAT_CODIGOPOSTAL", "[C_CODIGOPOSTAL] [varchar](10) NULL, [C_ESTADO] [varchar](10) NULL, "
                            "[C_MUNICIPIO] [varchar](10) NULL, [C_LOCALIDAD] [varchar](10) NULL");
    // Codes are text even where they look like numbers: "01" keeps its leading zero, while an int
    // column would return 1.
    cat("CAT_FORMAPAGO", "[C_FORMAPAGO] [varchar](10) NULL, [DESCRIPCION] [varchar](200) NULL");
    cat("CAT_IMPUESTO", "[C_IMPUESTO] [varchar](10) NULL, [DESCRIPCION] [varchar](100) NULL");
    cat("CAT_METODOPAGO", "[C_METODOPAGO] [varchar](10) NULL, [DESCRIPCION] [varchar](200) NULL");
    cat("CAT_MONEDA", "[C_MONEDA] [varchar](10) NULL, [DESCRIPCION] [varchar](200) NULL, [DECIMALES] [int] NULL, "
                      "[PORCENTAJEVARIACION] [int] NULL");
    cat("CAT_NUMPEDIMENTOADUANA", "[C_ADUANA] [varchar](10) NULL, [PATENTE] [varchar](10) NULL, "
                                  "[EJERCICIO] [varchar](10) NULL, [CANTIDAD] [varchar](10) NULL");
    cat("CAT_PAIS", "[C_PAIS] [varchar](10) NULL, [DESCRIPCION] [varchar](100) NULL");
    cat("CAT_PATENTEADUANAL", "[C_PATENTEADUANAL] [varchar](10) NULL");
    cat("CAT_REGIMENFISCAL", "[C_REGIMENFISCAL] [varchar](10) NULL, [DESCRIPCION] [varchar](200) NULL");
    // decimal(19, 6) leaves 19 - 6 = 13 digits before the point and six after it, enough to hold a
    // rate such as 0.160000 exactly.
    cat("CAT_TASAOCUOTA", "[RANGOOFIJO] [varchar](20) NULL, [C_TASAOCUOTA_VALORMINIMO] [varchar](20) NULL, "
                          "[C_TASAOCUOTA_VALORMAXIMO] [decimal](19, 6) NULL, [IMPUESTO] [varchar](10) NULL, "
                          "[FACTOR] [varchar](10) NULL, [TRASLADO] [varchar](10) NULL, [RETENCION] [varchar](10) NULL");
    // The SAT publishes 999999999999999999.999999 as the maximum of most
    // document types: 18 integer digits, which decimal(19,6) cannot hold.
    cat("CAT_TIPODECOMPROBANTE", "[C_TIPODECOMPROBANTE] [varchar](10) NULL, [DESCRIPCION] [varchar](50) NULL, "
                                 "[VALORMAXIMO] [decimal](25, 6) NULL, [VALORMAXIMONDS] [decimal](25, 6) NULL");
    cat("CAT_TIPOFACTOR", "[C_TIPOFACTOR] [varchar](20) NULL");
    cat("CAT_TIPORELACION", "[C_TIPORELACION] [varchar](10) NULL, [DESCRIPCION] [varchar](100) NULL");
    cat("CAT_USOCFDI", "[C_USOCFDI] [varchar](10) NULL, [DESCRIPCION] [varchar](200) NULL");

    cat("COMP_RELACIONADOS", "[FOLIO] [int] NULL, [SERIE] [varchar](10) NULL, [TIPORELACION] [varchar](200) NULL, "
                             "[UUID] [varchar](100) NULL, [FECHA] [datetime] NULL");
    // One row holds one tax of one document line. The amounts have six decimals, so a product of
    // quantity, price and rate can be kept finer than cents.
    cat("IMPUESTOS", "[SERIE] [varchar](10) NULL, [FOLIO] [int] NULL, [CONTROL] [int] NULL, [PARTIDA] [int] NULL, "
                     "[ARTICULO] [varchar](25) NULL, [RETENCIONOTRASLADO] [varchar](10) NULL, "
                     "[BASE] [decimal](19, 6) NULL, [IMPUESTO] [varchar](10) NULL, "
                     "[DESCRIPCIONIMPUESTO] [varchar](100) NULL, [TIPOFACTOR] [varchar](20) NULL, "
                     "[TASAOCUOTA] [decimal](19, 6) NULL, [IMPORTE] [decimal](19, 6) NULL");
    // The ten columns from CONTROL to IMPORTE match those of IMPUESTOS in name and type, so rows
    // can pass between the two without conversion; keep them equal when either changes. FOLIO_Temp
    // and QUIEN stand in place of SERIE and FOLIO.
    cat("TEMP_IMPUESTOS", "[CONTROL] [int] NULL, [PARTIDA] [int] NULL, [ARTICULO] [varchar](25) NULL, "
                          "[RETENCIONOTRASLADO] [varchar](10) NULL, [BASE] [decimal](19, 6) NULL, "
                          "[IMPUESTO] [varchar](10) NULL, [DESCRIPCIONIMPUESTO] [varchar](100) NULL, "
                          "[TIPOFACTOR] [varchar](20) NULL, [TASAOCUOTA] [decimal](19, 6) NULL, "
                          "[IMPORTE] [decimal](19, 6) NULL, [FOLIO_Temp] [int] NULL, [QUIEN] [varchar](20) NULL");
    // Goes through add() because its two titles differ: a failed check is reported under facf, a
    // failed creation under cfdi.
    add("TEMP_DATOSADUANALES",
        QStringLiteral("[FOLIO] [int] NULL, [SERIE] [varchar](50) NULL, [ARTICULO] [varchar](25) NULL, "
                       "[NOPEDIMENTO] [varchar](30) NULL, [FECHAPEDIMENTO] [varchar](30) NULL, "
                       "[ADUANA] [varchar](200) NULL, [PATENTE] [varchar](200) NULL, [CONTROL] [int] NULL, "
                       "[PARTIDA] [int] NULL, [NOPEDIMENTOCONCATENADO] [varchar](200) NULL, [FOLIO_Temp] [int] NULL, "
                       "[QUIEN] [varchar](20) NULL"),
        facf, kMolveda, cfdi);
    {
        // SERIE and FOLIO come first, then the loop adds fourteen text columns of the same size.
        // Their declared sizes add up to 14 x 8000 = 112000 bytes, far over the 8060 a SQL Server
        // row holds in its page; the table is still accepted because long varchar values may be
        // stored outside the row.
        QStringList cols = {QStringLiteral("[SERIE] [varchar](10) NULL"), QStringLiteral("[FOLIO] [int] NULL")};
        for (const char* c : {"ENCABEZADO", "TRACKID", "REQUESTDATETIME", "IPCALLER", "CLIENTEID", "ESTATUS", "ID",
                              "DETAIL", "AMBIENTE", "XMLNS", "CFDIID", "FECHAHORA", "RFCEMISOR", "RFCRECEPTOR"})
            cols << QStringLiteral("[%1] [varchar](8000) NULL").arg(QLatin1String(c));
        // join() puts the separator only between columns, so the list has no trailing comma before
        // the closing parenthesis.
        add("DATOS_RESPONSE", cols.join(QStringLiteral(", ")), facf, kMolveda, cfdi);
    }
    add("CAT_TIPOCADENAPAGO", QStringLiteral("[C_TIPOCADENA] [varchar](10) NULL, [DESCRIPCION] [varchar](200) NULL"),
        cfdi, kMolveda, cfdi);
    // Amounts have two decimals and the exchange rate six: decimal(18, 2) leaves sixteen digits
    // before the point, decimal(18, 6) twelve. CERTPAGO is of type text, which SQL Server does not
    // compare with the equals operator.
    add("RECEPCION_PAGOS",
        QStringLiteral("[SERIE] [varchar](50) NULL, [FOLIO] [int] NULL, [VERSION] [varchar](5) NULL, "
                       "[FECHAPAGO] [datetime] NULL, [FORMADEPAGOP] [varchar](200) NULL, [MONEDAP] [varchar](100) NULL, "
                       "[TIPOCAMBIOP] [decimal](18, 6) NULL, [MONTO] [decimal](18, 2) NULL, "
                       "[NUMOPERACION] [varchar](50) NULL, [RFCEMISORCTAORD] [varchar](13) NULL, "
                       "[NOMBANEXTORD] [varchar](500) NULL, [CTAORDENANTE] [varchar](500) NULL, "
                       "[RFCEMISORCTABEN] [varchar](15) NULL, [CTABENEFICIARIO] [varchar](500) NULL, "
                       "[TIPOCADPAGO] [varchar](50) NULL, [CERTPAGO] [text] NULL, [CADPAGO] [varchar](8000) NULL, "
                       "[SELLOPAGO] [varchar](8000) NULL, [TOTALIMPUESTOSTRASLADADOS] [decimal](18, 2) NULL, "
                       "[TOTALIMPUESTOSRETENIDOS] [decimal](18, 2) NULL"),
        cfdi, kMolveda, cfdi);
    // Eleven columns shared by PAGOS_DETDR and TEMP_PAGOS_DETDR, so that both keep the same names
    // and types. The fragment neither starts nor ends with a comma; each user adds its own
    // separator.
    const QString detdr = QStringLiteral(
        "[PARTIDA] [int] NULL, [IDDOCUMENTO] [varchar](50) NULL, [SERIEF] [varchar](10) NULL, [FOLIOF] [int] NULL, "
        "[MONEDADR] [varchar](200) NULL, [TIPOCAMBIODR] [decimal](18, 6) NULL, [METODOPAGODR] [varchar](200) NULL, "
        "[NUMPARCIALIDAD] [int] NULL, [IMPSALDOANT] [decimal](18, 2) NULL, [IMPPAGADO] [decimal](18, 2) NULL, "
        "[IMPSALDOINSOLUTO] [decimal](18, 2) NULL");
    // The document's own SERIE and FOLIO go in front, ending in a comma; SERIEF and FOLIOF inside
    // the shared fragment are separate columns, named apart because a table cannot repeat a name.
    add("PAGOS_DETDR", QStringLiteral("[SERIE] [varchar](5) NULL, [FOLIO] [int] NULL, ") + detdr, cfdi, kQuarvelof, cfdi);
    // BASE and IMPORTE are money here, which keeps four decimals, against six in IMPUESTOS. A
    // value of 1.234567 stored in this table becomes 1.2346.
    add("PAGOS_IMPUESTOS",
        QStringLiteral("[SERIE] [varchar](10) NULL, [FOLIO] [int] NULL, [CONTROL] [int] NULL, [PARTIDA] [int] NULL, "
                       "[ARTICULO] [varchar](25) NULL, [RETENCIONOTRASLADO] [varchar](10) NULL, [BASE] [money] NULL, "
                       "[IMPUESTO] [varchar](10) NULL, [DESCRIPCIONIMPUESTO] [varchar](100) NULL, "
                       "[TIPOFACTOR] [varchar](20) NULL, [TASAOCUOTA] [decimal](18, 6) NULL, [IMPORTE] [money] NULL"),
        cfdi, kQuarvelof, cfdi);
    // Holds the tax and rate of an article without base or amount; those two exist only in the
    // tables tied to documents or to work in progress.
    cat("IMPUESTOS_ARTICULOS", "[PARTIDA] [int] NULL, [IDARTICULO] [int] NULL, [ARTICULO] [varchar](25) NULL, "
                               "[RETENCIONOTRASLADO] [varchar](10) NULL, [IMPUESTO] [varchar](10) NULL, "
                               "[TIPOFACTOR] [varchar](20) NULL, [TASAOCUOTA] [decimal](19, 6) NULL");
    // The only table of the list with a primary key and NOT NULL columns: SUCURSAL, SERIE and
    // FOLIO together identify a receipt, so a second row with the same three is rejected. The
    // constraint name PK_PAGOS_1 must be unique in its schema; if another object already has it,
    // the CREATE fails although PAGOS itself is missing.
    cat("PAGOS", kPagosColumns);
    cat("DETPAGOS", "[FOLIO] [int] NULL, [SERIE] [varchar](10) NULL, [PARTIDA] [int] NULL, [ARTICULO] [varchar](25) NULL, "
                    "[DESCRIPCION] [varchar](1500) NULL, [CANTIDAD] [decimal](19, 6) NULL, [UNIDAD] [varchar](10) NULL, "
                    "[PRECIO] [decimal](19, 6) NULL, [IMPUESTO] [money] NULL, [DESCUENTOART] [decimal](19, 6) NULL, "
                    "[IMPORTE] [decimal](19, 6) NULL, [QUE] [char](1) NULL, [QUIEN] [varchar](15) NULL, "
                    "[CUANDO] [datetime] NULL, [DONDE] [varchar](20) NULL, [CLAVEPRODSERV] [varchar](200) NULL, "
                    "[CLAVEUNIDAD] [varchar](200) NULL, [CONTROL] [int] NULL, [CLAVEPREDIAL] [varchar](200) NULL");
    // The check is reported under the shorter nuv title, here and for COMP_PAGOS_EXTRANJERO, while
    // the creation is reported under cfdi.
    add("COMP_INTERESES",
        QStringLiteral("[FOLIO] [int] NULL, [SERIE] [varchar](10) NULL, [SistFinanciero] [varchar](20) NULL, "
                       "[RetiroAORESRetInt] [varchar](20) NULL, [OperFinancDerivad] [varchar](20) NULL, "
                       "[MontIntNominal] [money] NULL, [MontIntReal] [money] NULL, [Perdida] [money] NULL"),
        nuv, kMolveda, cfdi);
    add("COMP_PAGOS_EXTRANJERO",
        QStringLiteral("[FOLIO] [int] NULL, [SERIE] [varchar](10) NULL, [EsBenefEfectDelCobro] [varchar](20) NULL, "
                       "[PaisDeResidParaEfecFisc] [varchar](20) NULL, [ConceptoPagoNoBeneficiario] [varchar](500) NULL, "
                       "[DescripcionConceptoNoBeneficiario] [varchar](1500) NULL, [RFCBeneficiario] [varchar](14) NULL, "
                       "[CURPBeneficiario] [varchar](20) NULL, [NomDenRazSocB] [varchar](350) NULL, "
                       "[ConceptoPagoBeneficiario] [varchar](500) NULL, "
                       "[DescripcionConceptoBeneficiario] [varchar](1500) NULL"),
        nuv, kMolveda, cfdi);
    // The shared fragment comes first here, so the extra columns begin with the comma it lacks.
    add("TEMP_PAGOS_DETDR",
        detdr + QStringLiteral(", [ESTA_EN_EL_SISTEMA] [bit] NULL, [CONTROL_RP] [int] NULL, [FOLIO_Temp] [int] NULL, "
                               "[QUIEN] [varchar](20) NULL"),
        cfdi, kQuarvelof, cfdi);
    // The empty check title means that a failed check shows no message of its own for this table
    // or USUARIOSPACS. The creation message under cfdi still appears.
    add("PACS",
        QStringLiteral("[ID] [int] NULL, [PAC] [varchar](50) NULL, [PARTIDA] [int] NULL, [PRINCIPAL] [int] NULL, "
                       "[URLSOAP] [text] NULL, [URLPOST] [text] NULL, [URLSOAPCAN] [text] NULL, [URLPOSTCAN] [text] NULL, "
                       "[URLSOAPRET] [text] NULL, [URLPOSTRET] [text] NULL, [URLSOAPRETCAN] [text] NULL, "
                       "[URLPOSTRETCAN] [text] NULL, [USUARIOPAC] [varchar](50) NULL, [PASSWORDPAC] [varchar](200) NULL"),
        {}, {}, cfdi);
    add("USUARIOSPACS",
        QStringLiteral("[RFC] [varchar](50) NULL, [PAC] [varchar](50) NULL, [USUARIOPAC] [varchar](50) NULL, "
                       "[PASSWORDPAC] [varchar](200) NULL, [CONTRATO] [varchar](8000) NULL"),
        {}, {}, cfdi);
    return t;
}

} // namespace

// The list is built on the first call and kept until the program ends, so the reference stays
// valid and later calls cost nothing. Initialisation of a local static is thread-safe in C++.
const QList<TablaCatalogos33>& TablasCatalogos33()
{
    static const QList<TablaCatalogos33> tables = buildTables();
    return tables;
}

// Walks the whole list and never stops at a failure, so one table that cannot be created does not
// keep the later ones from being tried. Run again on a complete database, it creates nothing.
void CrearTablasCatalogos33(shell::SchemaContext& ctx)
{
    for (const TablaCatalogos33& t : TablasCatalogos33()) {
        // A failure belongs to the table whose statement failed.
        bool failed = false;
        bool missing;
        // Asked anew for every table. When the check fails, the table is taken as missing and its
        // CREATE is still tried; if the table was there after all, the server refuses the
        // statement and the existing one is untouched.
        if (ctx.probeFailed()) {
            failed = true;
            if (!t.tituloPrueba.isEmpty())
                ctx.error(t.mensajePrueba, t.tituloPrueba);
            missing = true;
        } else {
            missing = !ctx.db().tableExists(t.tabla);
        }
        // ddl() runs only for a missing table, since the left side decides first. Its false result
        // marks this table alone, because failed starts afresh on each turn.
        if (missing && !ctx.ddl(t.ddl))
            failed = true;
        // A failed check leads here too, even if the CREATE then succeeds. For CAT_ADUANA that
        // means two messages under NUVFACF, the connection text and then this one; for PACS, only
        // this one, under NUVCFDI.
        if (failed)
            ctx.error(kCreateFallo, t.tituloCreate);
    }
}

// The step that creates tables is registered ahead of the two that deal with columns. The strings
// are the names under which the chain knows the steps.
void registerCatalogSchemaSteps(shell::SchemaChain& chain)
{
    chain.registerStep(QStringLiteral("catalogos33"), &CrearTablasCatalogos33);
    chain.registerStep(QStringLiteral("columnasCFDI33"), &AgregarColumnasCFDI33);
    chain.registerStep(QStringLiteral("tiposColumnasCFDI33"), &AjustarTiposColumnasCFDI33);
}

} // namespace nuv::catalogs
