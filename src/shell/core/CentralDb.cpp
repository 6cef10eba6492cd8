/*
 * Creates the central database when it is absent or empty. construyeTablas holds the table
 * definitions in creation order, and CrearBaseDatosCentral runs them in one transaction, with the
 * administrator's row written in between. A database that already holds one of those tables is not
 * rebuilt: it only gains the data key and update tables if they are absent. The connection used
 * here is local to the call and closes with it; what remains for the start-up is the machine name
 * and the server flag in Sistema. The first row of the update table is made separately, by
 * AsegurarFilaDatosActualizacion.
 */
#include "shell/core/CentralDb.h"

#include "platform/ui/MessageBox.h"
#include "shell/core/LlaveDatos.h"
#include "shell/core/Passwords.h"
#include "shell/core/RestauracionesAbandonadas.h"

#include <QDate>
#include <QDir>
#include <QSysInfo>
#include <QTemporaryFile>

namespace nuv::shell {

namespace {

// Columns 1 to 42 shared by the four document headers.
const QString kEncabezado = QStringLiteral(
    "CANCELADA bit NULL, SUCURSAL varchar(10) NOT NULL, FOLIO int NOT NULL, SERIE varchar(10) NOT NULL, "
    "MONEDA char(4) NULL, TIPOCAMBIO decimal(19, 6) NULL, FECHA datetime NULL, SUBTOTAL money NULL, "
    "TOTALIMPUESTO money NULL, DESCUENTO money NULL, DESCRIPDESCUENTO varchar(50) NULL, TOTAL money NULL, "
    "IEPS money NULL, PORCENTAJEIEPS money NULL, CLIENTE varchar(50) NULL, NOMBRE varchar(200) NULL, "
    "DIRECCION varchar(200) NULL, COLONIA varchar(200) NULL, CIUDAD varchar(200) NULL, ESTADO varchar(100) NULL, "
    "DELEGACION varchar(100) NULL, CP varchar(10) NULL, RFC varchar(20) NULL, PAIS varchar(150) NULL, "
    "PLAZO varchar(200) NULL, VENDEDOR int NULL, NOMVENDEDOR varchar(200) NULL, FOLIOANTERIOR int NULL, "
    "SERIEANTERIOR varchar(10) NULL, CORREO varchar(500) NULL, OBSERVACIONES varchar(5000) NULL, "
    "GENFACTURA varchar(2) NULL, INGRESOPOR varchar(200) NULL, PORCENTAJEIVA int NULL, PORCENTAJERETIVA int NULL, "
    "PORCENTAJERETISR int NULL, IMPUESTOPARTIDA int NULL, PAGARE varchar(100) NULL, GARANTIA varchar(2500) NULL, "
    "SERVICIO varchar(2500) NULL, PROMOCION varchar(500) NULL, CUPON varchar(500) NULL, ");

// Tail of NOTASCARGO and NOTASCRED only. It must end in a comma and a blank, because encabezado
// appends the CONSTRAINT clause straight after it.
const QString kNotaCola = QStringLiteral(
    "RETIVA money NULL, RETISR money NULL, RETENCION1 money NULL, RETENCION2 money NULL, "
    "DESCRIPRET1 varchar(50) NULL, DESCRIPRET2 varchar(50) NULL, DESGLOCE int NULL, LETRA varchar(250) NULL, "
    "QUE varchar(1) NULL, QUIEN varchar(20) NULL, CUANDO datetime NULL, DONDE varchar(20) NULL, ");

// Line items carry SERIE and FOLIO but no SUCURSAL, so a document's lines are found by those two
// values. Quantities and prices have six decimals, so 0.333333 fits whole. The text brings its own
// parentheses and no key, so the table itself accepts a repeated PARTIDA.
const QString kPartidas = QStringLiteral(
    "(FOLIO int NULL, SERIE varchar(10) NULL, PARTIDA int NULL, ARTICULO varchar(25) NULL, "
    "DESCRIPCION varchar(1500) NULL, CANTIDAD decimal(19, 6) NULL, UNIDAD varchar(10) NULL, "
    "PRECIO decimal(19, 6) NULL, IMPUESTO money NULL, DESCUENTOART decimal(19, 6) NULL, "
    "IMPORTE decimal(19, 6) NULL, QUE char(1) NULL, QUIEN varchar(15) NULL, CUANDO datetime NULL, "
    "DONDE varchar(20) NULL) ON [PRIMARY]");

// Joins the shared columns, the table's own tail and the primary key. The key spans SUCURSAL,
// SERIE and FOLIO, so folio 15 of series A may exist once in each branch. The constraint name is
// passed in because it does not always follow the table name, as with PK_CARGO_1 for NOTASCARGO.
QString encabezado(const QString& tabla, const QString& cola, const QString& pk)
{
    // arg() is applied to the first piece alone, before the rest is added, so nothing in the
    // column text is taken for a place marker.
    return QStringLiteral("CREATE TABLE [dbo].[%1] (").arg(tabla) + kEncabezado + cola + QStringLiteral("CONSTRAINT [")
        + pk + QStringLiteral("] PRIMARY KEY CLUSTERED ([SUCURSAL] ASC, [SERIE] ASC, [FOLIO] ASC) ON [PRIMARY]) ON [PRIMARY]");
}

QString partidas(const QString& tabla)
{
    return QStringLiteral("CREATE TABLE [dbo].[%1] ").arg(tabla) + kPartidas;
}

// The list order is the order of creation. CrearBaseDatosCentral also treats any name in it as
// proof that the database is in use, so an entry must be a table that belongs to the central
// database.
QList<TablaCentral> construyeTablas()
{
    QList<TablaCentral> t;
    // SERIE is as wide as CLAFIEL.serie (10), like every other serie column.
    t << TablaCentral{QStringLiteral("DATOSELECTRONICA"), QStringLiteral(
        "CREATE TABLE [dbo].[DATOSELECTRONICA] ([FOLIO] [int] NOT NULL, [SERIE] [varchar](10) NOT NULL, "
        "[ANIOAPROB] [int] NULL, [NOAPROB] [varchar](50) NULL, [CADENAORIG] [varchar](8000) NULL, "
        "[SELLO] [varchar](5000) NULL, [CERTIFICADO] [varchar](5000) NULL, [SERIECERTIFICADO] [varchar](150) NULL, "
        "[QUE] [varchar](1) NULL, [QUIEN] [varchar](15) NULL, [CUANDO] [datetime] NULL, [DONDE] [varchar](15) NULL, "
        "[POLIZA] [int] NULL, [NOCERTIFICADO] [varchar](50) NULL, [MOLVEDA] [int] NULL, [NOFOLIOS] [int] NULL, "
        "[GENERADOS] [int] NULL, [TIMBRADO] [varchar](2000) NULL, [SELLOSAT] [varchar](1000) NULL, "
        "[CERTIFICADOSAT] [varchar](50) NULL, [FECHATIMBRADO] [varchar](50) NULL, [UUID] [varchar](50) NULL, "
        "[IMGCBBPAC] [image] NULL, "
        "CONSTRAINT [PK_DATOSELECTRONICA] PRIMARY KEY CLUSTERED ([FOLIO] ASC, [serie] ASC) ON [PRIMARY]) "
        "ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]")};
    t << TablaCentral{QStringLiteral("VARSIS"), QStringLiteral(
        "CREATE TABLE [dbo].[VARSIS] (EMPRESA varchar(150) NULL, CONTRIBUYENTE varchar(150) NULL, "
        "DIRECCION varchar(150) NULL, COLONIA varchar(150) NULL, CIUDAD varchar(100) NULL, "
        "DELEGACION varchar(150) NULL, ESTADO varchar(100) NULL, PAIS varchar(150) NULL, CP varchar(10) NULL, "
        "LADA varchar(10) NULL, TELEFONO varchar(15) NULL, TELEFONO2 varchar(15) NULL, FAX varchar(15) NULL, "
        "RFC varchar(30) NULL, LOGOTIPO varchar(250) NULL, DOMINIO varchar(100) NULL, REMITENTE varchar(100) NULL, "
        "USUARIOCORREO varchar(50) NULL, PASSWORDCORREO varchar(50) NULL, PUERTOCORREO varchar(10) NULL, "
        "USUARIOPAC varchar(100) NULL, PASSWORDPAC varchar(100) NULL, SERVICIO bit NULL, PAGARE bit NULL, "
        "GARANTIA bit NULL, PROMOCIONES bit NULL, CUPONES bit NULL, TSERVICIO varchar(2500) NULL, "
        "TGARANTIA varchar(2500) NULL, TPROMOCIONES varchar(2500) NULL, TCUPONES varchar(2500) NULL, "
        "LIMITEDIA int NULL, LIMITEDIAFOLIO int NULL, MENSAJEFOLIO varchar(200) NULL, LIMITEDIAARCHIVO int NULL, "
        "MENSAJECERTIFICADO varchar(200) NULL, REQUIEREAUTENTICACION bit NULL, PINTERES money NULL, "
        "PPLAZO varchar(50) NULL, DESGLOCE int NULL, QUE char(1) NULL, QUIEN varchar(15) NULL, "
        "CUANDO datetime NULL, DONDE varchar(20) NULL) ON [PRIMARY]")};
    t << TablaCentral{QStringLiteral("REGISTROADDENDA"), QStringLiteral(
        "CREATE TABLE [dbo].[REGISTROADDENDA] (TIPO int NULL, EMPRESA varchar(150) NULL, PARTIDA int NULL, "
        "NOMBREADDENDA varchar(150) NULL, NOMBRESECCION varchar(50) NULL, NOMBRECOLUMNA varchar(50) NULL, "
        "GRUPO int NULL, DATO varchar(150) NULL) ON [PRIMARY]")};
    t << TablaCentral{QStringLiteral("OPCIONESENTREGA"), QStringLiteral(
        "CREATE TABLE [dbo].[OPCIONESENTREGA] (TIENDA int NULL, NUMERO int NULL, NOMBRE varchar(250) NULL) ON [PRIMARY]")};
    t << TablaCentral{QStringLiteral("DETFAC"), partidas(QStringLiteral("DETFAC"))};
    // Built from a name list because every column has the same type. Amounts, dates and FOLIO are
    // therefore text here, and matching FOLIO with the int column of the headers needs a
    // conversion.
    QString adendaSor = QStringLiteral("CREATE TABLE [dbo].[DATOSADENDASOR] (");
    const QStringList sorCols{QStringLiteral("SERIE"), QStringLiteral("FOLIO"), QStringLiteral("PROVEEDOR"),
                              QStringLiteral("REMISION"), QStringLiteral("CONSECUTIVO"), QStringLiteral("FECHAREMISION"),
                              QStringLiteral("TIENDA"), QStringLiteral("MONEDA"), QStringLiteral("TIPOBULTO"),
                              QStringLiteral("ENTREGAMERCANCIA"), QStringLiteral("CUMPLEFISCALES"),
                              QStringLiteral("CANTIDADBULTOS"), QStringLiteral("SUBTOTAL"), QStringLiteral("DESCUENTO"),
                              QStringLiteral("IEPS"), QStringLiteral("IVA"), QStringLiteral("OTROSIMPUESTOS"),
                              QStringLiteral("TOTAL"), QStringLiteral("CANTIDADPEDIDOS"),
                              QStringLiteral("FECHAENTREGAMCIA"), QStringLiteral("CITA"), QStringLiteral("FOLIOENTRADA"),
                              QStringLiteral("PEDIDO"), QStringLiteral("FOLIOPEDIDO"),
                              QStringLiteral("CANTIDADARTICULOSPED"), QStringLiteral("PEDIDOEMITIDO")};
    QStringList sorDefs;
    for (const QString& c : sorCols)
        sorDefs << c + QStringLiteral(" varchar(50) NULL");
    adendaSor += sorDefs.join(QStringLiteral(", ")) + QStringLiteral(") ON [PRIMARY]");
    t << TablaCentral{QStringLiteral("DATOSADENDASOR"), adendaSor};
    t << TablaCentral{QStringLiteral("NOTASCARGO"), encabezado(QStringLiteral("NOTASCARGO"), kNotaCola, QStringLiteral("PK_CARGO_1"))};
    t << TablaCentral{QStringLiteral("NOTASCRED"), encabezado(QStringLiteral("NOTASCRED"), kNotaCola, QStringLiteral("PK_NCREDITO_1"))};
    // RETISR comes before RETIVA here, the reverse of kNotaCola, so this table needs its own tail,
    // and an INSERT that relied on column positions would swap the two amounts.
    t << TablaCentral{QStringLiteral("NOTASDESC"), encabezado(QStringLiteral("NOTASDESC"), QStringLiteral(
        "RETISR money NULL, RETIVA money NULL, RETENCION1 money NULL, RETENCION2 money NULL, "
        "DESCRIPRET1 varchar(50) NULL, DESCRIPRET2 varchar(50) NULL, DESGLOCE int NULL, LETRA varchar(250) NULL, "
        "QUE varchar(1) NULL, QUIEN varchar(20) NULL, CUANDO datetime NULL, DONDE varchar(20) NULL, "),
        QStringLiteral("PK_NDESC_1"))};
    // Invoices put DESGLOCE and the extra TIPOADD before the withholdings; positions after the
    // shared columns therefore differ from those of the notes.
    t << TablaCentral{QStringLiteral("FACTURAS"), encabezado(QStringLiteral("FACTURAS"), QStringLiteral(
        "DESGLOCE int NULL, TIPOADD int NULL, RETIVA money NULL, RETISR money NULL, RETENCION1 money NULL, "
        "RETENCION2 money NULL, DESCRIPRET1 varchar(50) NULL, DESCRIPRET2 varchar(50) NULL, LETRA varchar(250) NULL, "
        "QUE varchar(1) NULL, QUIEN varchar(20) NULL, CUANDO datetime NULL, DONDE varchar(20) NULL, "),
        QStringLiteral("PK_FACTURAS_1"))};
    t << TablaCentral{QStringLiteral("DETNCARGO"), partidas(QStringLiteral("DETNCARGO"))};
    t << TablaCentral{QStringLiteral("DETNDESC"), partidas(QStringLiteral("DETNDESC"))};
    t << TablaCentral{QStringLiteral("DETNCRED"), partidas(QStringLiteral("DETNCRED"))};
    // SERIE is 50 characters wide here and in CADENAS and ADDENDA, against 10 in the headers. The
    // three tables have no key, so a document may own several rows and repeats are not refused.
    t << TablaCentral{QStringLiteral("DATOSADUANALES"), QStringLiteral(
        "CREATE TABLE [dbo].[DATOSADUANALES] (FOLIO int NULL, SERIE varchar(50) NULL, ARTICULO varchar(25) NULL, "
        "NOPEDIMENTO varchar(30) NULL, FECHAPEDIMENTO varchar(30) NULL, ADUANA varchar(200) NULL) ON [PRIMARY]")};
    t << TablaCentral{QStringLiteral("CADENAS"), QStringLiteral(
        "CREATE TABLE [dbo].[CADENAS] (FOLIO int NULL, SERIE varchar(50) NULL, PARTIDA int NULL, "
        "CADENA varchar(500) NULL) ON [PRIMARY]")};
    // Unlike the four document headers, this one takes CLIENTE as a required int and has no
    // primary key, so the table does not stop the same series and folio from being stored twice.
    t << TablaCentral{QStringLiteral("NCRDEVOLUCION"), QStringLiteral(
        "CREATE TABLE [dbo].[NCRDEVOLUCION] (CANCELADA bit NULL, sucursal varchar(3) NOT NULL, CLIENTE int NOT NULL, "
        "FOLIO int NOT NULL, serie varchar(10) NOT NULL, serieanterior varchar(10) NULL, FOLIOanterior int NULL, "
        "VENDEDOR smallint NULL, ATIENDE varchar(200) NULL, FECHA datetime NULL, CORREO varchar(50) NULL, "
        "MONEDA varchar(4) NULL, RFC varchar(20) NULL, NOMBRE varchar(200) NULL, DIRECCION varchar(200) NULL, "
        "COLONIA varchar(200) NULL, CIUDAD varchar(200) NULL, ESTADO varchar(200) NULL, DELEGACION varchar(200) NULL, "
        "CP varchar(6) NULL, PLAZO varchar(200) NULL, TIPOCAMBIO money NULL, OBSERVACIONES text NULL, "
        "POLIZA varchar(15) NULL, QUIEN varchar(25) NULL, QUE varchar(1) NULL, CUANDO datetime NULL, "
        "DONDE varchar(20) NULL, SUBTOTAL money NULL, TOTALIMPUESTO money NULL, TOTAL money NULL, "
        "GENFACTURA varchar(50) NULL, INGRESOPOR varchar(200) NULL) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]")};
    // The key includes the year and approval number, so one series may hold several approvals, for
    // example series A with two values of NOAPROB in the same year.
    t << TablaCentral{QStringLiteral("APROBACION"), QStringLiteral(
        "CREATE TABLE [dbo].[APROBACION] (SERIE varchar(10) NOT NULL, ANIOAPROB int NOT NULL, "
        "NOAPROB varchar(50) NOT NULL, SELLO varchar(500) NULL, CERTIFICADO varchar(150) NULL, "
        "ARCHCERTIFCADO varchar(300) NULL, CONTRAS varchar(100) NULL, FECHA datetime NULL, INICIAL int NULL, "
        "FINAL int NULL, ACTIVO bit NULL, FOLIOS int NULL, FOLIOSGENERADOS int NULL, QUIEN varchar(20) NULL, "
        "DONDE varchar(15) NULL, CUANDO datetime NULL, "
        "CONSTRAINT [PK_APROBACION] PRIMARY KEY CLUSTERED ([SERIE] ASC, [ANIOAPROB] ASC, [NOAPROB] ASC) ON [PRIMARY]) "
        "ON [PRIMARY]")};
    t << TablaCentral{QStringLiteral("ADDENDA"), QStringLiteral(
        "CREATE TABLE [dbo].[ADDENDA] (FOLIO int NULL, SERIE varchar(50) NULL, PARTIDA int NULL, "
        "NOMBREADDENDA varchar(20) NULL, NOMCAMPO varchar(100) NULL, VALORCAMPO varchar(200) NULL) ON [PRIMARY]")};
    t << TablaCentral{QStringLiteral("SUCURSALES"), QStringLiteral(
        "CREATE TABLE [dbo].[SUCURSALES] (SUCURSAL varchar(10) NOT NULL, DESCRIPCION varchar(250) NULL, "
        "DIRECCION varchar(250) NULL, COLONIA varchar(100) NULL, CIUDAD varchar(100) NULL, "
        "DELEGACION varchar(100) NULL, ESTADO varchar(100) NULL, PAIS varchar(25) NULL, CP varchar(10) NULL, "
        "LADA varchar(10) NULL, TELEFONO varchar(15) NULL, TELEFONO2 varchar(15) NULL, FAX varchar(15) NULL, "
        "SERIEFACTURA varchar(10) NULL, SERIENOTACREDITO varchar(10) NULL, SERIENOTACARGO varchar(10) NULL, "
        "SERIENOTADESCUENTO varchar(10) NULL, SERIETRASLADO varchar(10) NULL, IVA int NULL, RETIVA int NULL, "
        "RETISR int NULL, QUE char(1) NULL, QUIEN varchar(15) NULL, CUANDO datetime NULL, DONDE varchar(20) NULL, "
        "CONSTRAINT [PK_SUCURSALES] PRIMARY KEY NONCLUSTERED ([SUCURSAL] ASC) ON [PRIMARY]) ON [PRIMARY]")};
    t << TablaCentral{QStringLiteral("CLAFIEL"), QStringLiteral(
        "CREATE TABLE [dbo].[CLAFIEL] (archivo varchar(100) NULL, archivocer varchar(100) NULL, "
        "clave varchar(50) NULL, ruta varchar(200) NULL, serie varchar(10) NULL, servidor varchar(200) NULL) "
        "ON [PRIMARY]")};
    // Must stay ahead of CLIENTES: the administrator is inserted right after CLIENTES is created,
    // and that INSERT needs this table.
    t << TablaCentral{QStringLiteral("USUARIOS"), DdlUsuariosCreacion()};
    t << TablaCentral{QStringLiteral("ARTICULOS"), QStringLiteral(
        "CREATE TABLE [dbo].[ARTICULOS] ([ID] [int] IDENTITY(1,1) NOT NULL, [ARTICULO] [varchar](25) NULL, "
        "[DESCRIPCION] [varchar](1500) NULL, [UNIDAD] [varchar](10) NULL, [PRECIO] [money] NULL) ON [PRIMARY]")};
    t << TablaCentral{QStringLiteral("CLIENTES"), QStringLiteral(
        "CREATE TABLE [dbo].[CLIENTES] ([ID] [int] IDENTITY(1,1) NOT NULL, [CONTRIBUYENTE] [varchar](200) NULL, "
        "[RFC] [varchar](15) NULL, [DIRECCION] [varchar](200) NULL, [COLONIA] [varchar](200) NULL, "
        "[CIUDAD] [varchar](200) NULL, [DELEGACION] [varchar](100) NULL, [CP] [varchar](50) NULL, "
        "[ESTADO] [varchar](100) NULL, [PAIS] [varchar](150) NULL, [PLAZO] [varchar](200) NULL, "
        "[CORREO] [varchar](500) NULL) ON [PRIMARY]")};
    // No key guards CONTRIBUYENTE, so it is the registration's look-up before its INSERT that
    // keeps it from repeating a name.
    t << TablaCentral{QStringLiteral("EMPRESAS"), QStringLiteral(
        "CREATE TABLE [dbo].[EMPRESAS] (CONTRIBUYENTE varchar(150) NOT NULL, RFC varchar(15) NULL, "
        "DBASE varchar(13) NULL) ON [PRIMARY]")};
    // CANCELADA and CLIENTE are both int here, whereas the document headers use bit and
    // varchar(50); code that handles both kinds must convert.
    t << TablaCentral{QStringLiteral("RETENCIONES"), QStringLiteral(
        "CREATE TABLE [dbo].[RETENCIONES] ([CANCELADA] [int] NULL, [SUCURSAL] [varchar](10) NULL, [FOLIO] [int] NULL, "
        "[SERIE] [varchar](10) NULL, [FECHA] [smalldatetime] NULL, [CVERETENC] [varchar](20) NULL, "
        "[DESCRETENC] [varchar](200) NULL, [CLIENTE] [int] NULL, [NACIONALIDAD] [varchar](20) NULL, "
        "[RFCRECEP] [varchar](15) NULL, [NOMBDENRAZSOCR] [varchar](300) NULL, [CURP] [varchar](20) NULL, "
        "[NUMREGIDTRIB] [varchar](25) NULL, [MESINI] [smalldatetime] NULL, [MESFIN] [smalldatetime] NULL, "
        "[EJERCICIO] [smalldatetime] NULL, [MONTOTOTOPERACION] [money] NULL, [MONTOTOTGRAV] [money] NULL, "
        "[MONTOTOTEXENT] [money] NULL, [MONTOTOTRET] [money] NULL, [QUE] [char](1) NULL, [QUIEN] [varchar](15) NULL, "
        "[CUANDO] [datetime] NULL, [DONDE] [varchar](20) NULL, [GENFACTURA] [varchar](2) NULL) ON [PRIMARY]")};
    t << TablaCentral{QStringLiteral("DETRETENCIONES"), QStringLiteral(
        "CREATE TABLE [dbo].[DETRETENCIONES] ([FOLIO] [int] NULL, [SERIE] [varchar](10) NULL, [FOLIOREF] [int] NULL, "
        "[SERIEREF] [varchar](10) NULL, [PARTIDA] [int] NULL, [BASERET] [money] NULL, [IMPUESTO] [varchar](30) NULL, "
        "[MONTORET] [money] NULL, [TIPOPAGRET] [varchar](30) NULL, [QUE] [char](1) NULL, [QUIEN] [varchar](15) NULL, "
        "[CUANDO] [datetime] NULL, [DONDE] [varchar](20) NULL) ON [PRIMARY]")};
    t << TablaCentral{QStringLiteral("DIVIDENDOS"), QStringLiteral(
        "CREATE TABLE [dbo].[DIVIDENDOS] ([FOLIO] [int] NULL, [SERIE] [varchar](10) NULL, "
        "[CVETIPDIVOUTIL] [varchar](20) NULL, [MONTORETDIVNAC] [money] NULL, [MONTORETDIVEXT] [money] NULL, "
        "[MONTORETSDIVEXT] [money] NULL, [TIPOSOCDISTRDIV] [varchar](25) NULL, [MONTOISRACREDNAC] [money] NULL, "
        "[MONTODIVACUMNAC] [money] NULL, [MONTODIVACUMEXT] [money] NULL, [PROPORCIONREM] [decimal](18, 4) NULL, "
        "[TIPOSIMPLEGLOBAL] [decimal](18, 4) NULL) ON [PRIMARY]")};
    return t;
}

// Both the USUARIOS definition and the administrator's INSERT are generated from this list, so a
// new permission is added once. The names go into the SQL text as they stand and must be plain
// identifiers.
const QStringList kPermisosCreacion{
    QStringLiteral("PCONTRIBUYENTE"), QStringLiteral("PSUCURSAL"), QStringLiteral("PFOLIACION"),
    QStringLiteral("PIMPORTAR"),      QStringLiteral("PDOCUMENTOS"), QStringLiteral("PDOCUMENTO"),
    QStringLiteral("PREPORTES"),      QStringLiteral("PUSUARIOS"), QStringLiteral("PTODOS"),
    QStringLiteral("PREIMP"),         QStringLiteral("PXML"),      QStringLiteral("PPOLIZA"),
    QStringLiteral("PCANCELAR"),      QStringLiteral("PMAIL"),     QStringLiteral("PFAGREGAR"),
    QStringLiteral("PFMODIFICAR"),    QStringLiteral("PFELIMINAR"), QStringLiteral("PRESPALDO")};

// Creates the folder if needed and proves it can be written by making a temporary file. The error
// argument must point to a string, as it is written without a test.
bool carpetaEscribible(const QString& folder, QString* error)
{
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("No se pudo crear la carpeta de datos \"%1\".").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    // Qt replaces the XXXXXX to get an unused name and removes the file when probe goes out of
    // scope, so the test does not overwrite existing data.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".nuv-XXXXXX")));
    if (!probe.open()) {
        *error = QStringLiteral("No se puede escribir en la carpeta de datos \"%1\".").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    return true;
}

} // namespace

const QList<TablaCentral>& TablasBaseDatosCentral()
{
    // Built once, on the first call, when the text constants above are normally initialised; a
    // call from a static initialiser elsewhere could come too early.
    static const QList<TablaCentral> tablas = construyeTablas();
    return tablas;
}

QString DdlUsuariosCreacion()
{
    QString ddl = QStringLiteral("CREATE TABLE [dbo].[USUARIOS] ([LOGIN] [varchar](20) NOT NULL, "
                                 "[PASSWORD] [varchar](200) NULL, [NOMBRE] [varchar](200) NULL, ");
    // PDOCUMENTOS is the one permission that refuses null, so each INSERT into USUARIOS has to
    // give it a value.
    for (const QString& p : kPermisosCreacion)
        ddl += QStringLiteral("[%1] [int] %2, ").arg(p, p == QLatin1String("PDOCUMENTOS") ? QStringLiteral("NOT NULL")
                                                                                          : QStringLiteral("NULL"));
    ddl += QStringLiteral("[ACTIVADO] [int] NULL) ON [PRIMARY]");
    return ddl;
}

// Writes the first user, ADMIN, with the password stored as a hash. USUARIOS is named without a
// database, so db must already be on the one being created.
bool InsertaAdministradorCreacion(db::Db& db, const QString& passwordAdministrador)
{
    QStringList cols{QStringLiteral("LOGIN"), QStringLiteral("PASSWORD"), QStringLiteral("NOMBRE")};
    QVariantList values{QStringLiteral("ADMIN"), GeneraHashPassword(passwordAdministrador),
                        QStringLiteral("Administrador")};
    // Names and values grow in step, so they stay matched by position. Only PTODOS gets 1;
    // PDOCUMENTOS gets its required value as 0.
    for (const QString& p : kPermisosCreacion) {
        cols << p;
        values << (p == QLatin1String("PTODOS") ? 1 : 0);
    }
    cols << QStringLiteral("ACTIVADO");
    values << 1;
    // One mark per column: 3 fixed names, 18 permissions and ACTIVADO give 22 marks for 22 values.
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i)
        marks << QStringLiteral("?");
    return db.exec(QStringLiteral("INSERT INTO USUARIOS (") + cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                       + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                   values);
}

// The host name CONTABILIDAD-PC-01 becomes CONTABILIDAD-PC, so machines that share their first 15
// characters are recorded under the same name.
QString LeeNombrePC()
{
    // The audit columns that record it are 15 characters wide.
    return QSysInfo::machineHostName().left(15);
}

bool AsegurarTablaDatosActualizacion(db::Db& db)
{
    if (db.tableExists(kTablaDatosActualizacion))
        return true;
    // If the creation fails, the table is looked for once more: another connection may have made
    // it after the first check, and that counts as success.
    return db.execDdl(QStringLiteral(
               "CREATE TABLE [dbo].[NUV_DATOS_ACTUALIZACION] ([RFC] [varchar](20) NULL, [HORACONSULTAWS] [int] NULL, "
               "[ACTUALIZACION_DISPONIBLE] [int] NULL, [VERSION_ACTUALIZACION] [varchar](20) NULL, "
               "[DESCRIPCION_ACTUALIZACION] [varchar](8000) NULL, [URL_ACTUALIZACION] [varchar](8000) NULL, "
               "[CUANDO] [smalldatetime] NULL) ON [PRIMARY]"))
        || db.tableExists(kTablaDatosActualizacion);
}

// Makes sure the table has a row, adding one only when it is empty; existing rows are left
// unchanged. A given tablaPropia goes into the SQL text as it stands, so it must be a ready table
// name and not typed text.
bool AsegurarFilaDatosActualizacion(db::Db& db, const QString& rfcRegistro, const QString& tablaPropia)
{
    const QString tabla = tablaPropia.isEmpty() ? db.centralTable(kTablaDatosActualizacion) : tablaPropia;
    db::Transaction t(db, true);
    if (!t.ok())
        return false;
    // This lock mode conflicts with itself, so a second program waits here before counting and the
    // two cannot both find zero rows and insert. Plain reads continue meanwhile. PostgreSQL holds
    // the lock until the transaction ends.
    if (db.engine() == db::Engine::PostgreSQL
        && !db.exec(QStringLiteral("LOCK TABLE ") + tabla + QStringLiteral(" IN SHARE ROW EXCLUSIVE MODE")))
        return false;
    const QVariant filas = db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabla);
    // An invalid value means the count failed. Without this test it would convert to 0 and look
    // like an empty table.
    if (!filas.isValid())
        return false;
    if (filas.toLongLong() == 0
        && !db.exec(QStringLiteral("INSERT INTO ") + tabla
                        + QStringLiteral(" (RFC, HORACONSULTAWS, ACTUALIZACION_DISPONIBLE, VERSION_ACTUALIZACION, "
                                         "DESCRIPCION_ACTUALIZACION, URL_ACTUALIZACION, CUANDO) VALUES (?, 6, -1, '', '', '', ?)"),
                    {rfcRegistro.left(20), QDateTime(QDate::currentDate(), QTime(0, 0))}))
        return false;
    return t.commit();
}

// True means the central database is ready; before each false a message has been shown.
// ServidorDisponible is separate: it stays true when the server answered but the creation failed,
// and the registration uses it to choose its starting values.
bool CrearBaseDatosCentral(Sistema& s, const db::ConnectionSettings& conexion)
{
    s.NombrePC = LeeNombrePC();
    // Cleared first so that an early return does not leave the answer of an earlier call.
    s.ServidorDisponible = false;
    QString error;
    // Only SQLite is tested, since its databases are files that this program itself must create in
    // the folder.
    if (conexion.engine == db::Engine::SQLite && !carpetaEscribible(conexion.dataFolder, &error)) {
        ui::messages().plain(error);
        return false;
    }
    std::unique_ptr<db::Db> db = db::Db::open(conexion, &error);
    if (!db) {
        ui::messages().plain(error);
        return false;
    }
    s.ServidorDisponible = true;
    db->setCentralDatabase(kBaseDatosCentral);
    // Before the central database is looked at: one an earlier version set
    // aside while it restored is put back, not taken for missing or empty.
    LimpiaRestauracionesAbandonadas(*db);

    // Remembered before anything is created: it decides below between creating and completing, and
    // whether a failure may drop the database.
    const bool existia = db->databaseExists(kBaseDatosCentral);
    if (existia) {
        if (!db->use(kBaseDatosCentral)) {
            ui::messages().plain(db->lastError());
            return false;
        }
        // A database holding any of our tables is left as it is; an empty one
        // is what an interrupted creation leaves behind and is completed.
        for (const TablaCentral& t : TablasBaseDatosCentral()) {
            // The first table found settles the matter, and both outcomes after it return.
            // Reaching the end of the loop means none exists, and the empty database goes on to be
            // filled.
            if (!db->tableExists(t.nombre))
                continue;
            // Central databases made before the data key or the update table
            // get them now.
            if (AsegurarTablaLlaveDatos(*db) && AsegurarTablaDatosActualizacion(*db))
                return true;
            ui::messages().error(QStringLiteral("No se pudo crear la base de datos central %1: %2")
                                     .arg(kBaseDatosCentral, db->lastError()));
            return false;
        }
    }

    // Shared way out after a failure. The rollback comes first because PostgreSQL does not run
    // DROP DATABASE inside a transaction. A database that was there before this call is not
    // dropped, only left without the tables of this attempt.
    auto falla = [&](const QString& detalle) {
        db->rollback();
        if (!existia)
            db->dropDatabase(kBaseDatosCentral);
        ui::messages().error(QStringLiteral("No se pudo crear la base de datos central %1: %2").arg(kBaseDatosCentral, detalle));
        return false;
    };
    if (!existia && (!db->createDatabase(kBaseDatosCentral) || !db->use(kBaseDatosCentral)))
        return falla(db->lastError());
    // Opened after createDatabase, because PostgreSQL refuses CREATE DATABASE inside a
    // transaction. From here the tables and the administrator are kept together or not at all, so
    // an interruption leaves an empty database that the next start completes.
    if (!db->begin(true))
        return falla(db->lastError());
    for (const TablaCentral& t : TablasBaseDatosCentral()) {
        if (!db->execDdl(t.ddl))
            return falla(db->lastError());
        // The administrator is written once users, articles and customers exist.
        if (t.nombre == QLatin1String("CLIENTES") && !InsertaAdministradorCreacion(*db, s.Instalacion.PasswordAdministrador))
            return falla(db->lastError());
    }
    // In the same transaction, so a new database cannot be committed with its main tables but
    // without these two.
    if (!AsegurarTablaLlaveDatos(*db) || !AsegurarTablaDatosActualizacion(*db))
        return falla(db->lastError());
    if (!db->commit())
        return falla(db->lastError());
    return true;
}

} // namespace nuv::shell
