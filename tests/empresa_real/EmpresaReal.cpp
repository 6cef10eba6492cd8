/*
 * Builds a complete company for tests by driving the program's own creation, import, editor,
 * capture and generation code. crear either goes through crearDesdeCero step by step or copies the
 * databases and folders of a company that an earlier test of the same process made from nothing.
 * usar has to run before the editors and captures, because it sets the database and the series
 * registry they work on. captura turns a short description into a saved document and returns its
 * series and folio, which genera takes to produce the CFDI. The building steps report failure
 * through their return value with the reason in *error, and recorded message boxes supply much of
 * that text.
 */
#include "EmpresaReal.h"
#include "support/RelojPac.h"
#include "support/TestPaths.h"
#include "support/TestDb.h"

#include "CadenaEsquema.h"

#include "app/Modulos.h"
#include "articles/Articulos.h"
#include "catalogs/CatalogFixtures.h"
#include "catalogs/ImportaCatalogo.h"
#include "catalogs40/ClavesCatalogo.h"
#include "company/BaseDatosEmpresa.h"
#include "company/EmpresaDatos.h"
#include "customers/Clientes.h"
#include "invoicing/Guardado.h"
#include "invoicing/Totales.h"
#include "invoicing/Validacion.h"
#include "lines/EditorImpuestos.h"
#include "lines/EntradaPartida.h"
#include "mantenimiento/MigracionDatos.h"
#include "platform/excel/WorkbookWriter.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/CentralDb.h"
#include "shell/core/Sistema.h"
#include "shell/main/Permisos.h"
#include "signing/db/EditorSerie.h"

#include <QDir>

namespace nuv::test {

namespace {

using excel::Cell;

// Returns false so that a caller can record the reason and leave in one statement. A null error is
// accepted and the text is then dropped.
bool falla(QString *error, const QString &texto)
{
    if (error)
        *error = texto;
    return false;
}

// Joins the recorded texts one per line. The result is empty when no box was shown, so callers put
// it after a text of their own that names the step.
QString mensajes(const ui::RecordingMessageBox &box)
{
    return box.texts().join(QLatin1Char('\n'));
}

// Keeps what restaura needs before overwriting the variable. qgetenv gives an empty array both for
// an unset variable and for one set to nothing, so habia is what tells the two apart.
void variable(const char *nombre, const QString &valor, QByteArray *anterior, bool *habia)
{
    *habia = qEnvironmentVariableIsSet(nombre);
    *anterior = qgetenv(nombre);
    qputenv(nombre, valor.toUtf8());
}

// Undoes variable. A variable that did not exist is removed instead of being set to an empty text,
// because qEnvironmentVariableIsSet would report an empty one as present.
void restaura(const char *nombre, const QByteArray &anterior, bool habia)
{
    if (habia)
        qputenv(nombre, anterior);
    else
        qunsetenv(nombre);
}

// Replaces the rows of a sheet of the template, keeping its heading row.
void reemplazaFilas(std::vector<excel::SheetData> &libro, const QString &hoja, catalogs::fixture::Rows filas)
{
    // A name that matches no sheet leaves the workbook as it was and reports nothing, so the names
    // passed in must be spelled exactly as in the template.
    for (auto &s : libro)
        if (s.name == hoja) {
            s.rows.resize(1);
            for (auto &f : filas)
                s.rows.push_back(std::move(f));
        }
}

} // namespace

// An empty argument means a folder inside this object's own temporary directory; a given path is
// used as it stands. nueva relies on that difference.
InstalacionTemporal::InstalacionTemporal(const QString &config, const QString &datos)
    : m_carpetaDatos(datos.isEmpty() ? m_dir.filePath(QStringLiteral("datos")) : datos),
      m_carpetaConfig(config.isEmpty() ? m_dir.filePath(QStringLiteral("config")) : config)
{
    // The environment belongs to the whole process, so instances that overlap must end in the
    // reverse order of their creation for the first values to come back.
    variable("NUV_CONFIG_DIR", m_carpetaConfig, &m_config, &m_habiaConfig);
    variable("NUV_DATA_DIR", m_carpetaDatos, &m_datos, &m_habiaDatos);
    QDir().mkpath(m_carpetaConfig);
    QDir().mkpath(m_carpetaDatos);
}

// True while both folders lie inside the object's own temporary directory and hold nothing, hidden
// files included. Folders handed in by the caller make it false even when they are empty, and
// crear then neither copies a kept company nor keeps the new one.
bool InstalacionTemporal::nueva() const
{
    const auto vacia = [](const QString &c) { return QDir(c).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); };
    return m_carpetaConfig.startsWith(m_dir.path()) && m_carpetaDatos.startsWith(m_dir.path()) && vacia(m_carpetaConfig) &&
           vacia(m_carpetaDatos);
}

InstalacionTemporal::~InstalacionTemporal()
{
    restaura("NUV_CONFIG_DIR", m_config, m_habiaConfig);
    restaura("NUV_DATA_DIR", m_datos, m_habiaDatos);
}

// The issuer's certificate and key are made on the first call and shared by every later one in the
// process, so all series added here are signed with the same pair.
const CsdFiles &csdEmisor()
{
    // Declared before csd and static like it: the files must exist when the lambda writes them and
    // must stay on disk as long as the paths in csd are handed out.
    static QTemporaryDir carpeta;
    static const CsdFiles csd = [] {
        CsdOpciones o;
        o.nombre = EmpresaReal::kNombreEmisor;
        o.rfc = EmpresaReal::kRfcEmisor;
        return crearCsd(carpeta.path(), QStringLiteral("csd_emisor"), o);
    }();
    return csd;
}

// An empty list means that the chain ran without a message. A database that could not be made
// current also yields a text, so it cannot pass for a silent run.
QStringList CorreCadenaEsquema(db::Db &db, const QString &base)
{
    return CorreCadena(db, base).mensajes;
}

// The order matters: the taxpayer goes into the shared Sistema before the central database is
// created from it, and the central schema is brought up to date before the company database is
// made. Any message from a chain counts as a failure, even if the chain ran to its end.
bool CreaBasesNuevas(db::Db &db, const db::ConnectionSettings &conexion, QString *error)
{
    shell::Sistema &s = shell::sistema();
    s.ContribuyenteRegistro = EmpresaReal::kNombreEmisor;
    s.RFCRegistro = EmpresaReal::kRfcEmisor;
    if (!shell::CrearBaseDatosCentral(s, conexion) || !db.use(shell::kBaseDatosCentral))
        return falla(error, QStringLiteral("central database: ") + db.lastError());
    const QStringList dichos = CorreCadenaEsquema(db, shell::kBaseDatosCentral);
    if (!dichos.isEmpty())
        return falla(error, QStringLiteral("central schema chain: ") + dichos.join(QLatin1Char('\n')));
    return CreaBaseEmpresa(db, error);
}

// Makes company number 1, the same number crear uses to work out the database name it copies or
// keeps. It can be called alone when the central database already exists.
bool CreaBaseEmpresa(db::Db &db, QString *error)
{
    QString e;
    if (company::CrearBaseDatosEmpresa(db, 1, QStringLiteral("Inicial1"), {}, &e) != company::ResultadoCreacion::Creada)
        return falla(error, QStringLiteral("company database: ") + e);
    const QStringList dichos = CorreCadenaEsquema(db, company::NombreBaseDatosEmpresa(1));
    if (!dichos.isEmpty())
        return falla(error, QStringLiteral("company schema chain: ") + dichos.join(QLatin1Char('\n')));
    return true;
}

// Writes a small workbook from the template's sheets, with a few rows of its own for products and
// postal codes, and feeds it to the real importer one catalogue at a time. Without the SAT folder
// it fails at once with a text that says so.
bool ImportaCatalogosSat(db::Db &db, QString *error)
{
    if (satDir().isEmpty())
        return falla(error, QStringLiteral("../shared/sat is not present: the company's catalogues come from it"));
    using catalogs::fixture::Rows;
    std::vector<excel::SheetData> libro = catalogs::fixture::templateSheets(1, 0);
    // The keys used by the articles of crearDesdeCero have to be among these rows: 81111500 for
    // SERV-1 and HON-1, and 31161500 for TOR-1. An article with another key needs its row added
    // here.
    Rows productos;
    for (const auto &[clave, descripcion] : {std::pair{1010101.0, "No existe en el catálogo"},
                                             std::pair{43211500.0, "Computadoras"},
                                             std::pair{81111500.0, "Ingeniería de software o hardware"},
                                             std::pair{31161500.0, "Tornillos"}})
        productos.push_back({Cell(clave), Cell(QString::fromUtf8(descripcion))});
    reemplazaFilas(libro, QStringLiteral("c_ClaveProdServ"), std::move(productos));
    // The places of issue and the receivers' postal codes, in both parts.
    Rows parte1, parte2;
    parte1.push_back({Cell(6300.0), Cell(QStringLiteral("CMX")), Cell(QStringLiteral("015")), Cell(QStringLiteral("01"))});
    parte1.push_back({Cell(22000.0), Cell(QStringLiteral("BCN")), Cell(QStringLiteral("004")), Cell(QStringLiteral("01"))});
    parte2.push_back({Cell(64000.0), Cell(QStringLiteral("NLE")), Cell(QStringLiteral("039")), Cell(QStringLiteral("07"))});
    // 86991 is the postal code crearDesdeCero gives its customer. Its last cell is left blank,
    // unlike those of the other three.
    parte2.push_back({Cell(86991.0), Cell(QStringLiteral("TAB")), Cell(QStringLiteral("004")), Cell()});
    reemplazaFilas(libro, QStringLiteral("c_CodigoPostal_Parte_1"), std::move(parte1));
    reemplazaFilas(libro, QStringLiteral("c_CodigoPostal_Parte_2"), std::move(parte2));

    // The workbook is needed only while the imports below read it; the folder goes away with it
    // when the function returns.
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("PlantillaCatalogos.xlsx"));
    QString e;
    if (!excel::writeXlsx(ruta, libro, &e))
        return falla(error, e);
    ui::ScopedRecordingMessages rec;
    // Stops at the first catalogue that fails and names it. Those imported before it are not
    // undone here.
    for (const char *nombre : {"Aduana", "ClaveProdServ", "ClaveUnidad", "CodigoPostal", "FormaPago", "Impuesto",
                               "MetodoPago", "Moneda", "Pais", "PatenteAduanal", "RegimenFiscal", "TasaOCuota",
                               "TipoDeComprobante", "TipoFactor", "TipoRelacion", "UsoCFDI", "Exportacion",
                               "Periodicidad", "Meses", "ObjetoImp"})
        if (!catalogs::ImportaCatalogoSAT(db, ruta, QString::fromLatin1(nombre)))
            return falla(error, QStringLiteral("catalogue %1: %2").arg(QString::fromLatin1(nombre), mensajes(rec.box)));
    return true;
}

// The body of a destructor runs before the members are destroyed, so the output folder is still
// there for its files to be kept.
EmpresaReal::~EmpresaReal()
{
    ConservarArchivosGenerados(m_salida.path());
}

// Ties this object to a database and builds the series registry with the installation's key. Only
// the address of db is stored, so the database must outlive this object. A second call replaces
// the registry.
bool EmpresaReal::usar(db::Db &db, QString *error)
{
    m_db = &db;
    QString e;
    auto proteccion = signing::ProteccionClave::deInstalacion(&e);
    if (!proteccion)
        return falla(error, QStringLiteral("installation key: ") + e);
    m_registro = std::make_unique<signing::RegistroSeries>(db, carpetaPrograma(), *proteccion);
    return true;
}

namespace {

// The company the first test of the process made, kept with its
// installation's folders for the tests after it.
struct EmpresaGuardada {
    // Null when the databases could not be kept; crear then discards the whole record.
    std::unique_ptr<KeptDatabases> bases;
    QTemporaryDir config, datos;
    // The output folder of the company that was kept. Its databases still name it in CLAFIEL, and
    // crear needs the old path to find the rows to change in each copy.
    QString salida;
};

// One slot for each engine, as databases kept on one cannot serve the other: index 1 is PostgreSQL
// and index 0 is whatever else is passed. The slot is returned by reference so that crear can fill
// it, and it stays null until a company has been kept.
std::unique_ptr<EmpresaGuardada> &empresaGuardada(db::Engine motor)
{
    static std::unique_ptr<EmpresaGuardada> porMotor[2];
    return porMotor[motor == db::Engine::PostgreSQL ? 1 : 0];
}

} // namespace

// Takes one of three ways: copy the kept company, build one and keep it for later tests, or build
// one for this test alone. The last happens when the installation or the central database was not
// untouched at the start.
bool EmpresaReal::crear(db::Db &db, const db::ConnectionSettings &conexion, QString *error)
{
    // Only a test that starts from nothing gets the copy: one that prepared
    // the installation or the databases first makes its company itself.
    const bool nada = m_instalacion.nueva() && !db.databaseExists(shell::kBaseDatosCentral);
    // A reference, not a copy: assigning to it further down is what makes the company available to
    // later tests.
    std::unique_ptr<EmpresaGuardada> &guardada = empresaGuardada(conexion.engine);
    const QString base = company::NombreBaseDatosEmpresa(1);
    if (nada && guardada) {
        QString e;
        // The folders are copied before usar is called at the end of this branch, since usar asks
        // for the installation's key.
        if (!copyFolder(guardada->config.path(), m_instalacion.carpetaConfig()) ||
            !copyFolder(guardada->datos.path(), m_instalacion.carpetaDatos()))
            return falla(error, QStringLiteral("cannot copy the company's folders"));
        if (!guardada->bases->copyTo(db, conexion, base, &e))
            return falla(error, QStringLiteral("company copy: ") + e);
        // The copied rows still point at the first test's output folder. Only rows holding exactly
        // that path are changed to this test's folder; any other location is left alone.
        if (!db.exec(QStringLiteral("UPDATE CLAFIEL SET RUTA = ? WHERE RUTA = ?"), {salida(), guardada->salida}))
            return falla(error, db.lastError());
        // Sistema lives in memory and is not part of the copy. CreaBasesNuevas sets these two
        // values when a company is built, so the copying branch has to set them itself.
        shell::Sistema &s = shell::sistema();
        s.ContribuyenteRegistro = kNombreEmisor;
        s.RFCRegistro = kRfcEmisor;
        return usar(db, error);
    }
    if (!crearDesdeCero(db, conexion, error))
        return false;
    // nada was worked out before the company was built; testing it again here would give false,
    // because the central database now exists.
    if (nada) {
        auto g = std::make_unique<EmpresaGuardada>();
        QString e;
        g->salida = salida();
        // Kept only when all of it was: otherwise the next test makes its own.
        g->bases = KeptDatabases::keep(db, conexion, base, &e);
        // Failing to keep the company does not fail the test, whose own company is complete. The
        // exception is a failed keep that gave an error and left the connection on another
        // database, since the test would then run against the wrong one.
        if (g->bases && copyFolder(m_instalacion.carpetaConfig(), g->config.path()) &&
            copyFolder(m_instalacion.carpetaDatos(), g->datos.path()))
            guardada = std::move(g);
        else if (!e.isEmpty() && db.currentDatabase().compare(base, Qt::CaseInsensitive) != 0)
            return falla(error, QStringLiteral("company kept: ") + e);
    }
    return true;
}

// The chain stops at the first step that fails, and that step's text is the one left in error.
// usar comes first because later steps need the registry and db(), and the catalogues precede the
// customer and the articles, whose editors choose keys from them.
bool EmpresaReal::crearDesdeCero(db::Db &db, const db::ConnectionSettings &conexion, QString *error)
{
    return usar(db, error) && CreaBasesNuevas(db, conexion, error) && ImportaCatalogosSat(db, error) && guardaEmpresa(error) &&
           agregaSerie(QStringLiteral("A"), QStringLiteral("Facturas"), error) &&
           agregaSerie(QStringLiteral("NC"), QStringLiteral("NotasCred"), error) &&
           agregaSerie(QStringLiteral("T"), QStringLiteral("Traslados"), error) &&
           agregaCliente(QStringLiteral("UNIVERSIDAD ROBOTICA ESPAÑOLA"), kRfcCliente, QStringLiteral("86991"),
                         QStringLiteral("601"), error) &&
           agregaArticulo(QStringLiteral("SERV-1"), QStringLiteral("ASESORÍA TÉCNICA"), QStringLiteral("1000"),
                          QStringLiteral("81111500"), QStringLiteral("E48"), error) &&
           agregaArticulo(QStringLiteral("HON-1"), QStringLiteral("Asesoría ñoña"), QStringLiteral("1000"),
                          QStringLiteral("81111500"), QStringLiteral("E48"), error, true) &&
           agregaArticulo(QStringLiteral("TOR-1"), QStringLiteral("TORNILLO DE 3/4\" ACERO"), QStringLiteral("2.5"),
                          QStringLiteral("31161500"), QStringLiteral("H87"), error);
}

// Loads the company record, overwrites the fields a user would fill in, runs the form's checks and
// saves. Fields not named here keep the values they were loaded with.
bool EmpresaReal::guardaEmpresa(QString *error)
{
    QString e;
    auto proteccion = company::ProteccionCuenta::deInstalacion(&e);
    if (!proteccion)
        return falla(error, QStringLiteral("installation key: ") + e);
    company::EmpresaDatos logica(db(), *proteccion, m_instalacion.carpeta() + QStringLiteral("/imagenes"));
    const auto carga = logica.cargar(&e);
    if (!carga)
        return falla(error, e);
    company::DatosEmpresa d = carga->datos;
    d.Empresa = kNombreEmisor;
    d.Contribuyente = kNombreEmisor;
    d.Denominacion = kNombreEmisor;
    d.Direccion = QStringLiteral("AV. HIDALGO 77");
    d.Colonia = QStringLiteral("GUERRERO");
    d.Ciudad = QStringLiteral("CIUDAD DE MEXICO");
    d.Delegacion = QStringLiteral("CUAUHTEMOC");
    d.Estado = QStringLiteral("CIUDAD DE MEXICO");
    d.Pais = QStringLiteral("MEXICO");
    d.CP = kCpSucursal;
    d.RFC = kRfcEmisor;
    d.Regimen = logica.ConsultaRegimen(QStringLiteral("601"));
    // The position says which kind of document a series is for, so the empty entries must stay:
    // they keep T in seventh place. The names are written here before crearDesdeCero adds the
    // series themselves.
    d.Series = {QStringLiteral("A"), QStringLiteral("NC"), QString(), QString(), QString(), QString(), QStringLiteral("T")};
    d.Iva = 16;
    ui::ScopedRecordingMessages rec;
    // A value here means that a check failed; an empty result lets the save go on.
    if (const auto f = logica.verificar(d, true, kUsuario))
        return falla(error, QStringLiteral("company data: ") + f->mensaje);
    // d is a copy, so carga still holds the RFC and taxpayer as they were before the edit. Passing
    // those lets the save compare or find the record by its former identity.
    if (!logica.guardar(d, {carga->opcion, carga->sucursal, carga->datos.RFC, carga->datos.Contribuyente},
                        {kUsuario, kEquipo}, nullptr, &e))
        return falla(error, QStringLiteral("company data: ") + e);
    return true;
}

// Adds a series through the editor, always with the certificate of csdEmisor. tipo is the editor's
// name for the kind of series, such as Facturas or NotasCred, and captura later looks series up by
// that kind when none is given.
bool EmpresaReal::agregaSerie(const QString &serie, const QString &tipo, QString *error)
{
    const CsdFiles &csd = csdEmisor();
    ui::ScopedRecordingMessages rec;
    signing::EditorSerie e(*m_registro, signing::EditorSerie::Accion::Agregar);
    if (!e.cargar())
        return falla(error, QStringLiteral("series editor: ") + mensajes(rec.box));
    e.elegirTipo(tipo);
    e.elegirLlave(csd.rutaKey);
    if (!e.elegirCertificado(csd.rutaCer))
        return falla(error, QStringLiteral("series certificate: ") + mensajes(rec.box));
    e.campos().ubicacion = salida();
    e.campos().contrasena = csd.password;
    e.campos().serie = serie;
    if (!e.guardar())
        return falla(error, QStringLiteral("series %1: %2").arg(serie, mensajes(rec.box)));
    return true;
}

// Adds a branch by running the data migration on a source table made in memory. Its single row is
// branch 1 read back from the database, with the number, description, address and, if given, the
// city replaced.
bool EmpresaReal::migraSucursal(const QString &sucursal, QString *error, const QString &ciudad)
{
    mantenimiento::TablaOrigen t;
    t.abierta = true;
    // The order of this list is relied on below: positions 0, 1, 2 and 4 are SUCURSAL,
    // DESCRIPCION, DIRECCION and CIUDAD. Inserting a column before them would put the new values
    // in the wrong fields.
    t.columnas = QStringList{"SUCURSAL", "DESCRIPCION", "DIRECCION", "COLONIA", "CIUDAD", "DELEGACION", "ESTADO",
                             "PAIS", "CP", "LADA", "TELEFONO", "TELEFONO2", "FAX", "SERIEFACTURA", "SERIENOTACREDITO",
                             "SERIENOTACARGO", "SERIENOTADESCUENTO", "SERIETRASLADO", "IVA", "RETIVA", "RETISR", "QUE",
                             "QUIEN", "CUANDO", "DONDE", "REGIMEN"};
    db::Query q = db().query(QStringLiteral("SELECT ") + t.columnas.join(u',') + QStringLiteral(" FROM SUCURSALES WHERE SUCURSAL = '1'"));
    if (!q.next())
        return falla(error, QStringLiteral("branch 1: ") + q.error());
    QVariantList fila;
    for (const QString &c : t.columnas)
        fila << q.value(c);
    fila[0] = sucursal;
    fila[1] = QStringLiteral("NORTE");
    fila[2] = QStringLiteral("AV. NORTE 2");
    if (!ciudad.isEmpty())
        fila[4] = ciudad;
    t.filas << fila;
    mantenimiento::DatosOrigen datos;
    datos.sucursales = t;
    mantenimiento::OpcionesCopia o;
    o.sucursales = true;
    // Only branches are copied, so the empty customer and article sources are never asked for.
    o.clientes = o.articulos = false;
    o.producto = QStringLiteral("NUVCFDIM");
    o.baseOrigen = QStringLiteral("VEZARODO");
    // The first callback answers yes to whatever the copy asks, so it runs without a user.
    mantenimiento::InteraccionCopia io{[](const QString &) { return true; }, [](const QString &) {}, {}};
    if (!mantenimiento::CopiarACFDi(db(), datos, o, io))
        return falla(error, QStringLiteral("branch %1 not migrated").arg(sucursal));
    return true;
}

// Moves a series to another branch through the editor. The branch must already be among those the
// editor offers, for example after migraSucursal.
bool EmpresaReal::mueveSerie(const QString &serie, const QString &sucursal, QString *error)
{
    ui::ScopedRecordingMessages rec;
    signing::EditorSerie e(*m_registro, signing::EditorSerie::Accion::Modificar, serie);
    if (!e.cargar() || !e.sucursales().contains(sucursal))
        return falla(error, QStringLiteral("series %1 in branch %2: %3").arg(serie, sucursal, mensajes(rec.box)));
    e.campos().sucursal = sucursal;
    e.campos().contrasena = csdEmisor().password;
    // The series is read back only after the save reports success, and a save that left the old
    // branch in place counts as a failure.
    if (!e.guardar() || m_registro->leer(serie)->sucursal != sucursal)
        return falla(error, QStringLiteral("series %1 not moved: %2").arg(serie, mensajes(rec.box)));
    return true;
}

// Fills the customer editor as a user would and saves it. The name, RFC, postal code and regime
// come from the caller; the rest is the same for each customer made here.
bool EmpresaReal::agregaCliente(const QString &nombre, const QString &rfc, const QString &cp, const QString &regimen,
                                QString *error)
{
    ui::ScopedRecordingMessages rec;
    customers::EditorCliente e;
    QString err;
    if (!customers::CargaCatalogosCliente(db(), e, &err))
        return falla(error, err);
    e.datos.contribuyente = nombre;
    e.datos.rfc = rfc;
    e.datos.cp = cp;
    e.datos.direccion = QStringLiteral("AV. UNIVERSIDAD 100");
    e.datos.colonia = QStringLiteral("CENTRO");
    e.datos.pais = QStringLiteral("MEXICO");
    e.datos.curp = QStringLiteral("XAXX010101HNEXXXA4");
    e.datos.ciudad = QStringLiteral("VILLAHERMOSA");
    e.datos.estado = QStringLiteral("TABASCO");
    e.plazo = 30;
    customers::EligeNacional(e);
    // The choice is made only when the catalogue has the key. A missing regime is not reported
    // here but left to the save to accept or refuse.
    if (catalogs40::SeleccionaClaveCombo(e.regimen, regimen))
        customers::EligeRegimen(e, e.regimen.indice);
    if (catalogs40::SeleccionaClaveCombo(e.formaPago, QStringLiteral("03")))
        customers::EligeFormaPago(e, e.formaPago.indice);
    TodoPermitido permisos;
    const auto r = customers::GuardaCliente(db(), e, permisos);
    if (!r.ok())
        return falla(error, QStringLiteral("customer: ") + r.error + mensajes(rec.box));
    return true;
}

// Builds the usual taxes and passes them to the other overload: 16% IVA transferred and, with
// retieneIsr, 10% ISR withheld. For HON-1 at 1000 those rates give 160 added and 100 taken off,
// 1060 in all.
bool EmpresaReal::agregaArticulo(const QString &clave, const QString &descripcion, const QString &precio,
                                 const QString &claveProdServ, const QString &claveUnidad, QString *error,
                                 bool retieneIsr)
{
    lines::ImpuestoLinea iva;
    iva.retencionOTraslado = lines::kTraslado;
    iva.impuesto = QStringLiteral("IVA");
    iva.tipoFactor = QStringLiteral("Tasa");
    iva.tasaOCuota = text::Decimal::fromString(QStringLiteral("0.16"));
    QList<lines::ImpuestoLinea> impuestos{iva};
    if (retieneIsr) {
        // Starts as a copy of the IVA row to keep its rate type; the three fields that differ must
        // all be set again.
        lines::ImpuestoLinea isr = iva;
        isr.retencionOTraslado = lines::kRetencion;
        isr.impuesto = QStringLiteral("ISR");
        isr.tasaOCuota = text::Decimal::fromString(QStringLiteral("0.10"));
        impuestos.append(isr);
    }
    return agregaArticulo(clave, descripcion, precio, claveProdServ, claveUnidad, impuestos, error);
}

bool EmpresaReal::agregaArticulo(const QString &clave, const QString &descripcion, const QString &precio,
                                 const QString &claveProdServ, const QString &claveUnidad,
                                 const QList<lines::ImpuestoLinea> &impuestos, QString *error)
{
    ui::ScopedRecordingMessages rec;
    articles::EditorArticulo e(db(), articles::Accion::Agregar);
    QString err;
    if (!e.carga(&err))
        return falla(error, err);
    e.datos.articulo = clave;
    e.datos.descripcion = descripcion;
    e.datos.unidad = QStringLiteral("PIEZA");
    e.datos.precio = text::Decimal::fromString(precio);
    e.datos.claveProdServ = claveProdServ;
    e.datos.claveUnidad = claveUnidad;
    e.datos.gravado = 1;
    e.datos.pgravado = text::Decimal(16);
    catalogs40::SeleccionaClaveCombo(e.objetoImp, QStringLiteral("02"));
    // Replaces whatever rows the editor had, so the list passed in is the complete set of taxes.
    // captura reads them back for each line, while the line's IVA percentage comes from pgravado
    // above.
    e.impuestos.filas = impuestos;
    TodoPermitido permisos;
    const auto r = articles::GuardaArticulo(db(), e, permisos);
    if (!r.ok())
        return falla(error, QStringLiteral("article %1: %2 %3").arg(clave, r.error, mensajes(rec.box)));
    return true;
}

// Gives the text a combo shows for a key. For CAT_USOCFDI and G02 it drops the first four
// characters, reads DESCRIPCION where C_USOCFDI is G02, and returns the key, a dash and the
// description.
QString EmpresaReal::textoCombo(const QString &tabla, const QString &clave) const
{
    // Table names come from the callers' fixed list below.
    const QString columna = QStringLiteral("C_") + tabla.mid(4);
    const QString descripcion =
        db().scalar(QStringLiteral("SELECT DESCRIPCION FROM %1 WHERE %2 = ?").arg(tabla, columna), {clave}).toString();
    // A key the catalogue lacks comes back alone, without an error, so a test can carry an unknown
    // key as far as the document's checks.
    return descripcion.isEmpty() ? clave : clave + QStringLiteral(" - ") + descripcion;
}

// The empty prices make captura take each article's own. With those of crearDesdeCero that is 2 x
// 1000 + 10 x 2.5 = 2025, plus 16% IVA of 324, a total of 2349.
EmpresaReal::Captura EmpresaReal::capturaFactura()
{
    Captura c;
    c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("2"), {}}, {QStringLiteral("TOR-1"), QStringLiteral("10"), {}}};
    return c;
}

// One unit at its own price of 150, which with 16% IVA of 24 comes to 174. The related UUID is a
// fixed one and is not taken from a document saved by the test.
EmpresaReal::Captura EmpresaReal::capturaNotaCredito()
{
    Captura c;
    c.documento = invoicing::kNotaCredito;
    c.usoCFDI = QStringLiteral("G02");
    c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("150")}};
    c.relacionados = {{QStringLiteral("01"), QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF")}};
    return c;
}

// The price is written as 0 because an empty one would bring in the article's 2.5. captura also
// skips payment data and totals for this kind of document.
EmpresaReal::Captura EmpresaReal::capturaTraslado()
{
    Captura c;
    c.documento = invoicing::kTraslado;
    c.moneda = QStringLiteral("XXX");
    c.usoCFDI = QStringLiteral("S01");
    c.lineas = {{QStringLiteral("TOR-1"), QStringLiteral("5"), QStringLiteral("0")}};
    return c;
}

// Follows the capture window's order: heading, receiver, branch, lines, totals, checks and save.
// Any failure returns an empty Guardado with the reason in error, so callers must look at the
// result before passing it to genera.
EmpresaReal::Guardado EmpresaReal::captura(const Captura &c, QString *error)
{
    using namespace invoicing;
    auto rechaza = [error](const QString &texto) {
        falla(error, texto);
        return Guardado{};
    };
    DocumentoCaptura d;
    d.documento = c.documento;
    const TipoDocumento *tipo = d.tipo();
    if (!tipo)
        return rechaza(QStringLiteral("document type ") + c.documento);
    d.sucursal = c.sucursal;
    d.serie = c.serie;
    // Without a series in the request, the first one registered for this kind of document is used.
    // If there is none it stays empty and is left to the checks.
    if (d.serie.isEmpty()) {
        const auto series = m_registro->buscarPorTipo(tipo->clafiel);
        d.serie = series.isEmpty() ? QString() : series.first().serie;
    }
    d.moneda = textoCombo(QStringLiteral("CAT_MONEDA"), c.moneda);
    d.tipoCambio = text::Decimal::fromString(c.tipoCambio);
    if (!d.esTraslado()) {
        d.formaPago = textoCombo(QStringLiteral("CAT_FORMAPAGO"), c.formaPago);
        d.metodoPago = textoCombo(QStringLiteral("CAT_METODOPAGO"), c.metodoPago);
    }
    // Only the first character of the type's text is the catalogue key.
    d.tipoDeComprobante = textoCombo(QStringLiteral("CAT_TIPODECOMPROBANTE"), tipo->tipoComprobante.left(1));
    d.usoCFDI = textoCombo(QStringLiteral("CAT_USOCFDI"), c.usoCFDI);
    d.exportacion = textoCombo(QStringLiteral("CAT_EXPORTACION"), QStringLiteral("01"));
    d.pais = textoCombo(QStringLiteral("CAT_PAIS"), QStringLiteral("MEX"));
    d.ingresoPor = tipo->ingresoPor;
    d.porcentajeIva = text::Decimal(16);
    d.complementos = c.complementos;
    d.versionCartaPorte = c.versionCartaPorte;
    d.folioTempCP = c.folioTempCP;
    d.folioTempIEDU = c.folioTempIEDU;
    d.folioTempCE = c.folioTempCE;
    d.versionCCE = c.versionCCE;
    d.folioTempImpLocales = c.folioTempImpLocales;
    d.folioTempINE = c.folioTempINE;
    d.folioTempVehiculoUsado = c.folioTempVehiculoUsado;

    // The receiver as the customer picker copies it.
    const auto clientes = customers::BuscaClientes(db(), customers::BuscarPor::RFC, c.rfcCliente);
    if (clientes.isEmpty())
        return rechaza(QStringLiteral("no customer ") + c.rfcCliente);
    customers::ReceptorCaptura r;
    customers::CopiaAReceptor(clientes.first(), r, true);
    d.rfc = r.txtRFC;
    d.nombre = r.txtNombreCliente;
    d.codigoPostal = r.txtCodigoPostal;
    d.direccion = r.txtDireccion;
    d.colonia = r.txtColonia;
    d.ciudad = r.txtCiudad;
    d.estado = r.txtEstado;
    d.delegacion = r.txtDelegacion;
    d.plazo = r.txtPlazo;
    d.correo = r.txtCorreoElectronico;
    d.regimenFiscalReceptor = textoCombo(QStringLiteral("CAT_REGIMENFISCAL"), clientes.first().regimenFiscalReceptor);

    // The branch's place of issue and regime, as the window shows them. The
    // statement is let go of once read, as the window's is: one left open
    // through the save would hold back every checkpoint of the log.
    {
        db::Query q = db().query(QStringLiteral("SELECT CP, REGIMEN FROM SUCURSALES WHERE SUCURSAL = ?"), {d.sucursal});
        if (q.next()) {
            d.lugarExpedicion = q.text(QStringLiteral("CP"));
            d.regimen = q.text(QStringLiteral("REGIMEN"));
        }
    }
    if (d.esGlobal()) {
        d.periodicidad = textoCombo(QStringLiteral("CAT_PERIODICIDAD"), c.periodicidad);
        d.meses = textoCombo(QStringLiteral("CAT_MESES"), c.meses);
        d.anio = c.anio;
    }
    // The document as a whole ends with the relation type of the last entry, while each related
    // UUID keeps its own. An empty list leaves conRelacionados untouched.
    for (const Relacionado &rel : c.relacionados) {
        d.conRelacionados = true;
        d.tipoRelacion = textoCombo(QStringLiteral("CAT_TIPORELACION"), rel.tipoRelacion);
        d.relacionados.append({d.tipoRelacion, rel.uuid});
    }

    // Lines through the line dialog's hand-over, each with its article's taxes.
    lines::PartidasDocumento partidas;
    partidas.tipoDocumento = d.documento;
    lines::Captura cap{db(), kUsuario, partidas};
    // Removes the staged tax and customs rows however the function ends, including the early
    // returns below. It must be declared after cap and partidas so that it is destroyed before
    // them.
    struct Libera {
        lines::Captura &c;
        ~Libera() { lines::BorraEscalonados(c); }
    } libera{cap};
    ui::ScopedRecordingMessages rec;
    QString err;
    for (const Linea &l : c.lineas) {
        const auto arts = articles::BuscaArticulos(db(), articles::BuscarPor::Articulo, l.articulo);
        if (arts.isEmpty())
            return rechaza(QStringLiteral("no article ") + l.articulo);
        const articles::Articulo &a = arts.first();
        lines::LineaDocumento linea;
        linea.articulo = a.articulo;
        linea.descripcion = a.descripcion;
        linea.unidad = a.unidad;
        linea.cantidad = text::Decimal::fromString(l.cantidad);
        // An empty price means the article's price; a text of 0 is a real price of zero.
        linea.precio = l.precio.isEmpty() ? a.precio : text::Decimal::fromString(l.precio);
        linea.porcentajeIva = a.pgravado;
        linea.claveProdServ = a.claveProdServ;
        linea.claveUnidad = a.claveUnidad;
        linea.objetoImp = a.objetoImp;
        // A missing value is a failed read, whereas an empty list is an article without taxes and
        // is accepted.
        const auto impuestos = lines::ImpuestosArticulo(db(), a.id, &err);
        if (!impuestos)
            return rechaza(err);
        // Taken by value because each row is altered: it gets this line's article, and its control
        // and line numbers go back to zero before it is staged.
        for (lines::ImpuestoLinea i : *impuestos) {
            i.articulo = a.articulo;
            i.control = 0;
            i.partida = 0;
            linea.impuestos.append(i);
        }
        for (lines::AduanaLinea x : l.aduanas) {
            x.articulo = a.articulo;
            linea.aduanas.append(x);
        }
        // The amounts are worked out before the line is handed over, as the hand-over receives the
        // line already calculated.
        lines::CalcularValores(linea);
        if (lines::AgregarPartidaDocumento(cap, linea, &err) != lines::ResultadoEntrada::Agregada)
            return rechaza(QStringLiteral("line %1: %2 %3").arg(l.articulo, err, mensajes(rec.box)));
    }
    for (const auto &l : partidas.partidas)
        d.partidas << PartidaDeLinea(l);
    // These folios tie the document to the rows staged while its lines were added, so they are
    // read only after the loop.
    d.folioTempImpuestos = partidas.FolioTempImpuestos;
    d.folioTempAduanas = partidas.FolioTempAduanas;
    if (!d.esTraslado()) {
        // Uses the bare currency key from the request, since d.moneda already holds the combo text
        // with its description.
        const int decimales = DecimalesMoneda(db(), c.moneda);
        CalculaTotalesDocumento(d, decimales);
        if (!CalculaTotalesImpuestos(db(), d, kUsuario, decimales, &err))
            return rechaza(err);
        // Local taxes move the total, as the capture window adds them.
        const shell::Sistema &s = shell::sistema();
        // Has to follow the totals above, as it adds to what they left. With 2349, local transfers
        // of 50 and local withholdings of 20 the total becomes 2379.
        d.total += text::Decimal::fromString(s.TotalTrasladosLocales) - text::Decimal::fromString(s.TotalRetencionesLocales);
    }

    d.folioTempInfoCorvalo = c.folioTempInfoCorvalo;
    d.infoCorvalo = c.folioTempInfoCorvalo != 0;
    // Runs after the totals and before the checks: amounts changed here are not calculated again,
    // and the altered document is what gets checked and saved.
    if (c.ajustar)
        c.ajustar(d);
    EntornoValidacion v;
    v.usuario = kUsuario;
    v.esClienteCorvalo = c.clienteCorvalo;
    v.rfcEmisor = kRfcEmisor;
    // Each question the checks ask is answered yes, so only a check that refuses to continue stops
    // the capture.
    v.preguntar = [](const QString &, const QString &) { return true; };
    const ResultadoValidacion val = ValidarDocumento(db(), d, v);
    if (!val.continuar) {
        QStringList avisos;
        for (const Aviso &a : val.avisos)
            avisos << a.mensaje;
        return rechaza(QStringLiteral("checks: ") + avisos.join(QLatin1Char('\n')));
    }
    EntornoGuardado e;
    e.usuario = kUsuario;
    e.nombrePC = kEquipo;
    e.ahoraUtc = c.ahoraUtc;
    e.esClienteCorvalo = c.clienteCorvalo;
    e.modoOperacion = c.modoOperacion;
    // As the window saves: what would stop the seal is checked on the saved
    // rows before they are committed (or, without it, the bare save).
    QStringList reparos;
    // With ensayar the callback receives the series and folio just written and returns what would
    // stop the seal. Without it reparos stays empty and the test below lets the save through.
    const ResultadoGuardado g = !c.ensayar ? GuardarDocumento(db(), d, val.serieDocumento, e) : GuardarRevisado(
        db(), d, val.serieDocumento, e,
        [this](const QString &serie, qint64 folio) {
            return cfdi40::RevisarAntesDeSellar(db(), m_registro.get(), serie, qint32(folio));
        },
        &reparos);
    if (!reparos.isEmpty())
        return rechaza(QStringLiteral("before the seal: ") + reparos.join(QLatin1Char('\n')));
    // Folio 0 marks a document that was not saved.
    if (g.folio == 0)
        return rechaza(QStringLiteral("save: %1 %2").arg(g.mensaje, g.errorBase));
    // Libera still runs when the function returns and sees these same folios through cap, so they
    // are cleared once the saved document owns the rows.
    if (g.escalonadosGuardados) {
        // As the window: the save's commit took the staged rows.
        partidas.FolioTempImpuestos = 0;
        partidas.FolioTempAduanas = 0;
    }
    // The document was made at that moment: the PACs' clock stands there too.
    if (c.ahoraUtc.isValid())
        FijarRelojPac(c.ahoraUtc);
    return {val.serieDocumento, g.folio};
}

// Generates the CFDI of a document that captura saved. The registry supplies the series, so usar
// must have succeeded first. The outcome is returned as it comes, and the caller is the one to
// judge it.
cfdi40::ResultadoGeneracion EmpresaReal::genera(const Guardado &g, cfdi40::ModoGeneracion modo,
                                                const cfdi40::GanchosGeneracion &ganchos) const
{
    cfdi40::ContextoGeneracion ctx;
    ctx.series = m_registro.get();
    ctx.usuario = kUsuario;
    ctx.equipo = kEquipo;
    return cfdi40::GenerarCFDI(db(), ctx, g.serie, qint32(g.folio), modo, ganchos);
}

} // namespace nuv::test
