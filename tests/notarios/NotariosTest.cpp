// Notarios públicos and partial construction services on a real company:
// catalogue import, the notary record, capture through the window models,
// the invoice save, generation checked by the SAT's own tools, the SAT's
// samples loaded into the tables, and rows whose catalogue key is gone.

#include "support/NodosXml.h"
#include "Apoyo.h"
#include "EmpresaReal.h"
#include "ImpresoComplementoApoyo.h"
#include "support/ArbolControles.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include "cfdi40/Cargador40.h"
#include "complements/IEDU.h"
#include "cfdi40/Generacion40.h"
#include "invoicing/Guardado.h"
#include "notarios/CatalogosNotarios.h"
#include "notarios/ModelosNotarios.h"
#include "notarios/Notarios.h"
#include "notarios/SPConstruccion.h"
#include "notarios/VentanasNotarios.h"
#include "platform/excel/WorkbookWriter.h"
#include "platform/report/Export.h"
#include "platform/ui/MessageBox.h"
#include "platform/xml/Dom.h"
#include "printing/ImpresoComplemento.h"
#include "shell/core/HoraMexico.h"
#include "shell/forms/Campos.h"
#include "shell/main/SchemaChain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QHeaderView>
#include <QTableWidget>
#include <QTest>
#include <QValidator>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::notarios;
using excel::Cell;
using nuv::test::EmpresaReal;

namespace {

const QString kUsuario = EmpresaReal::kUsuario;

std::vector<std::vector<Cell>> filas(std::initializer_list<std::pair<Cell, const char*>> l)
{
    std::vector<std::vector<Cell>> out{{Cell(QStringLiteral("Clave")), Cell(QStringLiteral("Descripcion"))}};
    for (const auto& [clave, desc] : l)
        out.push_back({clave, Cell(QString::fromUtf8(desc))});
    return out;
}

// The catalogue workbook: keys as the SAT's sheets hold them (numbers).
QString libroCatalogos(const QTemporaryDir& dir, std::vector<std::vector<Cell>> tipos)
{
    const QString ruta = dir.filePath(QStringLiteral("Catalogos.xlsx"));
    std::vector<excel::SheetData> hojas{
        {QStringLiteral("c_TipoInmueble"), std::move(tipos)},
        {QStringLiteral("c_EntidadesFederativas"),
         filas({{Cell(9.0), "Ciudad de México"}, {Cell(14.0), "Jalisco"}, {Cell(19.0), "Nuevo León"}, {Cell(32.0), "Zacatecas"}})}};
    EXPECT_TRUE(excel::writeXlsx(ruta, hojas));
    return ruta;
}


// Element names and attribute values of a subtree in document order;
// numbers compared by value, declarations left out.
QStringList recorrido(const xml::Node& n)
{
    QStringList out{n.name()};
    QList<QPair<QString, QString>> atributos = n.attributes();
    std::sort(atributos.begin(), atributos.end());
    for (const auto& [nombre, valor] : atributos) {
        if (nombre.startsWith(u"xmlns") || nombre.startsWith(u"xsi:"))
            continue;
        bool ok = false;
        const text::Decimal d = text::Decimal::fromString(valor, &ok);
        out << nombre + u'=' + (ok ? d.toString(6) : valor);
    }
    for (const xml::Node& h : n.childElements())
        out << recorrido(h);
    return out;
}

class Notarios : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_base = test::TestDatabase::create(&s_skip);
        if (!s_base)
            return;
        if (test::satDir().isEmpty()) {
            s_skip = QStringLiteral("../shared/sat is not present: the company's catalogues come from it");
            s_base.reset();
            return;
        }
        InstalaNotarios();
        InstalaSPConstruccion();
        s_emp = std::make_unique<EmpresaReal>();
        QString e;
        if (!s_emp->crear(s_base->db(), s_base->settings(), &e)) {
            s_error = e;
            return;
        }
        ui::ScopedRecordingMessages rec;
        const QString ruta = libroCatalogos(s_dir, filas({{Cell(1.0), "Terreno"}, {Cell(3.0), "Casa habitación"}}));
        for (const char* c : {"TipoInmueble", "EntidadesFederativas"})
            if (!ImportarCatalogoNotarios(s_base->db(), ruta, QString::fromLatin1(c)))
                s_error = QStringLiteral("catalogue %1: %2").arg(QString::fromLatin1(c), rec.box.texts().join(u'\n'));
    }
    static void TearDownTestSuite()
    {
        s_emp.reset();
        s_base.reset();
    }
    void SetUp() override
    {
        if (!s_base)
            GTEST_SKIP() << s_skip.toStdString();
        ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString();
        FolioTempNotarios() = 0;
        FolioTempSPConstruccion() = 0;
    }
    static db::Db& db() { return s_base->db(); }
    static QString descripcion(const QString& tabla, const QString& columnaClave, const QString& clave)
    {
        return db().scalar(QStringLiteral("SELECT DESCRIPCION FROM %1 WHERE %2 = ?").arg(tabla, columnaClave), {clave}).toString();
    }
    static QString mexico() { return descripcion(QStringLiteral("CAT_PAIS"), QStringLiteral("C_PAIS"), QStringLiteral("MEX")); }
    static int cuenta(const QString& sql, const QVariantList& p = {}) { return db().scalar(sql, p).toInt(); }

    static EmpresaReal::Guardado factura(const QString& complemento, bool ensayar = true)
    {
        EmpresaReal::Captura c = EmpresaReal::capturaFactura();
        c.complementos = complemento;
        c.ensayar = ensayar;
        QString e;
        const auto g = s_emp->captura(c, &e);
        EXPECT_NE(g.folio, 0) << e.toStdString();
        return g;
    }
    // Generates the document and runs the SAT's check on the file written.
    static QByteArray generaYRevisa(const EmpresaReal::Guardado& g, const QString& nombre)
    {
        const cfdi40::ResultadoGeneracion r = s_emp->genera(g);
        EXPECT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
        QFile f(r.rutaXml);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = f.readAll();
        const auto check = cfdi40::prueba::revisarConSat(nombre + u'_' + test::testEngineName(), bytes, r.cadena);
        EXPECT_EQ(check.codigo, 0) << check.salida.toStdString();
        return bytes;
    }
    // The complement's wrapper after one tab; its element, not the root,
    // declares its namespace and schema location.
    static void revisaEnvoltura(const QByteArray& bytes, const char* prefijo, const char* uri)
    {
        const auto lineas = cfdi40::prueba::lineasDelComplemento(bytes);
        EXPECT_EQ(lineas.apertura + '|' + lineas.cierre, "\t<cfdi:Complemento>|\t</cfdi:Complemento>");
        EXPECT_FALSE(lineas.raiz.contains(prefijo));
        EXPECT_TRUE(bytes.contains(" xmlns:" + QByteArray(prefijo) + "=\"" + uri + "\" xsi:schemaLocation=\"" + uri + ' '));
    }
    // The notarios node as the file holds it: an element without children
    // ends " />", the party groups' start tags " >".
    static void revisaLineasNotarios(const QByteArray& bytes, const QList<QByteArray>& lineas)
    {
        const qsizetype desde = bytes.indexOf("\t\t<notariospublicos:NotariosPublicos ");
        const qsizetype hasta = bytes.indexOf("\t\t</notariospublicos:NotariosPublicos>\r\n");
        ASSERT_TRUE(desde > 0 && hasta > desde) << bytes.constData();
        const QByteArray nodo = bytes.mid(desde, hasta - desde);
        EXPECT_FALSE(nodo.contains("\"/>")) << nodo.constData();
        for (const QByteArray& l : lineas)
            EXPECT_TRUE(nodo.contains("\r\n" + l + "\r\n")) << l.constData() << "\n" << nodo.constData();
    }
    // The notarios capture of the end-to-end invoice, typed as a user would.
    static ModeloNotariosPublicos capturaNotarios()
    {
        ModeloNotariosPublicos m(db(), kUsuario);
        m.cargar(QDate(2025, 3, 4));
        m.encabezado.numInstrumentoNotarial = QStringLiteral("4521");
        m.encabezado.montoOperacion = text::Decimal::fromString(u"1500000");
        m.encabezado.subtotal = text::Decimal::fromString(u"1293103.448276");
        m.encabezado.iva = text::Decimal::fromString(u"206896.551724");
        for (const auto& [tipo, calle, ext] : {std::tuple{"terreno", "  Calzada de Tlalpan & Viaducto ", "1200"},
                                               std::tuple{"Casa habitación", "Paseo de los Héroes", ""}}) {
            m.inmueble = {QString::fromUtf8(tipo), QString::fromUtf8(calle), QString::fromUtf8(ext), {}, QStringLiteral("Portales"),
                          {}, {}, QStringLiteral("Benito Juárez"), QStringLiteral("03300"), QStringLiteral("ciudad de mexico"),
                          m.inmueble.pais};
            EXPECT_FALSE(m.agregarInmueble());
        }
        m.copropiedad(Partes::Enajenantes, true);
        m.copropiedad(Partes::Adquirientes, true);
        const struct {
            Partes p;
            const char *nombre, *paterno, *rfc, *curp, *porcentaje;
            bool moral;
        } personas[] = {
            {Partes::Enajenantes, "José Ángel", "Muñoz", "MUAJ800101AB1", "MUAJ800101HDFXNS09", "60", false},
            {Partes::Enajenantes, "Construcciones Peña & Hijos", "", "CPH010101AB1", "", "40", true},
            {Partes::Adquirientes, "María Inés", "Gómez", "GOMI850505CD2", "GOMI850505MJCMXN04", "50", false},
            {Partes::Adquirientes, "Raúl", "O'Brien & Díaz", "OBDR900909EF3", "OEDR900909HNLBZL08", "50", false},
        };
        for (const auto& x : personas) {
            auto& e = m.entrada(x.p);
            e.persona = {QString::fromUtf8(x.nombre), QString::fromUtf8(x.paterno), {}, QString::fromLatin1(x.rfc),
                         QString::fromLatin1(x.curp), text::Decimal::fromString(QString::fromLatin1(x.porcentaje))};
            e.personaMoral = x.moral;
            EXPECT_FALSE(m.agregarParte(x.p)) << x.nombre;
        }
        return m;
    }

    static inline std::unique_ptr<test::TestDatabase> s_base;
    static inline std::unique_ptr<EmpresaReal> s_emp;
    static inline QTemporaryDir s_dir;
    static inline QString s_skip, s_error;
};

TEST_F(Notarios, CatalogosConSusCerosYLaPrimeraFilaDeCadaClave)
{
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM CAT_TIPOINMUEBLE WHERE CLAVE = '01'")), 1);
    EXPECT_EQ(descripcion(QStringLiteral("CAT_ENTIDADESFEDERATIVAS"), QStringLiteral("CLAVE"), QStringLiteral("09")),
              QStringLiteral("Ciudad de México"));

    QTemporaryDir dir;
    ui::ScopedRecordingMessages rec;
    // A repeated key keeps its first row; the import replaces the catalogue.
    const QString ruta = libroCatalogos(dir, filas({{Cell(1.0), "Terreno"}, {Cell(1.0), "Otro"}, {Cell(QStringLiteral("AB")), "Local comercial"}}));
    ASSERT_TRUE(ImportarCatalogoNotarios(db(), ruta, QStringLiteral("TipoInmueble")));
    EXPECT_EQ(DescripcionesTipoInmueble(db()), (QStringList{QStringLiteral("Terreno"), QStringLiteral("Local comercial")}));
    // A workbook without the sheet leaves the table as it was.
    const QString sinHoja = dir.filePath(QStringLiteral("SinHoja.xlsx"));
    ASSERT_TRUE(excel::writeXlsx(sinHoja, {{QStringLiteral("c_Otro"), filas({{Cell(2.0), "X"}})}}));
    EXPECT_FALSE(ImportarCatalogoNotarios(db(), sinHoja, QStringLiteral("TipoInmueble")));
    EXPECT_TRUE(rec.box.texts().contains(QStringLiteral("No se encontró el Catalogo TipoInmueble en el archivo Excel.")))
        << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM CAT_TIPOINMUEBLE")), 2);

    // The list keeps the sheet's order, not the keys'.
    ASSERT_TRUE(ImportarCatalogoNotarios(db(), libroCatalogos(dir, filas({{Cell(5.0), "Bodega"}, {Cell(2.0), "Local"}})),
                                         QStringLiteral("TipoInmueble")));
    EXPECT_EQ(DescripcionesTipoInmueble(db()), (QStringList{QStringLiteral("Bodega"), QStringLiteral("Local")}));

    ASSERT_TRUE(ImportarCatalogoNotarios(db(), libroCatalogos(dir, filas({{Cell(1.0), "Terreno"}, {Cell(3.0), "Casa habitación"}})),
                                         QStringLiteral("TipoInmueble")));
}

TEST_F(Notarios, DatosDelNotarioUnSoloRegistro)
{
    ui::ScopedRecordingMessages rec;
    ModeloDatosNotario m(db());
    m.cargar();
    const struct {
        const char *curp, *num, *entidad, *mensaje;
    } casos[] = {
        {"", "1", "Jalisco", "El campo CURP del Notario es requerido."},
        {"LIGJ840811HNLMRS02", "12a", "Jalisco", "El campo Num. Notaria debe ser un número entero."},
        {"LIGJ840811HNLMRS02", "7.5", "Jalisco", "El campo Num. Notaria debe ser un número entero."},
        {"LIGJ840811HNLMRS02", "3000000000", "Jalisco", "El campo Num. Notaria debe ser un número entero."},
        {"LIGJ840811HNLMRS02", "7", "Narnia", "El campo Entidad Federativa no es válido."},
    };
    for (const auto& c : casos) {
        m.curp = QString::fromLatin1(c.curp);
        m.numNotaria = QString::fromLatin1(c.num);
        m.entidadFederativa = QString::fromLatin1(c.entidad);
        const auto a = m.aceptar();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->mensaje, QString::fromUtf8(c.mensaje));
    }
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM DATOSNOTARIO")), 0);
    // Any whole number is stored, outside 1 to 999 too; leading zeros go.
    for (const char* num : {"0", "-4", "1000", "0012"}) {
        m.curp = QStringLiteral(" LIGJ840811HNLMRS02 ");
        m.numNotaria = QString::fromLatin1(num);
        m.entidadFederativa = QStringLiteral(" Nuevo León ");
        m.adscripcion = QStringLiteral("Notaría O'Gorman");
        EXPECT_FALSE(m.aceptar());
    }
    const auto n = LeerDatosNotario(db());
    ASSERT_TRUE(n);
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM DATOSNOTARIO")), 1);
    EXPECT_EQ(n->curp + u'|' + n->numNotaria + u'|' + n->entidadFederativa + u'|' + n->adscripcion,
              QStringLiteral("LIGJ840811HNLMRS02|12|Nuevo León|Notaría O'Gorman"));
}

// The construction services and IEDU schema steps: a fresh database gets
// both tables without a word, an up-to-date one runs no statement, and a
// test that cannot answer shows its message once and still tries both
// CREATEs.
TEST(EsquemaServiciosParcialesEIEDU, PruebaFallidaIntentaAmbasTablas)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(db.createDatabase(QStringLiteral("EMPRESA1")) && db.use(QStringLiteral("EMPRESA1")));
    const struct {
        void (*paso)(shell::SchemaContext&);
        const char *final, *temporal;
    } pasos[] = {{&CrearTablasSPConstruccion, "REGSPCONSTRUCCION", "TEMP_REGSPCONSTRUCCION"},
                 {&complements::CrearTablasIEDU, "REGIEDU", "TEMP_REGIEDU"}};
    ui::ScopedRecordingMessages rec;
    for (const auto& p : pasos) {
        shell::SchemaContext nueva(db);
        p.paso(nueva);
        EXPECT_TRUE(db.tableExists(QLatin1String(p.final)) && db.tableExists(QLatin1String(p.temporal))) << p.final;
        shell::SchemaContext alDia(db);
        p.paso(alDia);
        EXPECT_EQ(alDia.statements(), 0) << p.final;
    }
    EXPECT_TRUE(rec.box.texts().isEmpty());
    db.handle().close();
    for (const auto& p : pasos) {
        rec.box.clear();
        shell::SchemaContext ctx(db);
        p.paso(ctx);
        ASSERT_EQ(rec.box.entries.size(), 1) << p.final;
        EXPECT_EQ(rec.box.entries[0].text, QStringLiteral("Ha ocurrio un Error al procesar la conexion a MOLVEDA para el Create Table"));
        EXPECT_EQ(rec.box.entries[0].title, QStringLiteral("NUVCFDI"));
        EXPECT_EQ(rec.box.entries[0].kind, ui::RecordingMessageBox::Kind::Error);
        const QStringList log = ctx.statementLog();
        ASSERT_EQ(log.size(), 2) << log.join(u'\n').toStdString();
        EXPECT_TRUE(log[0].startsWith(QStringLiteral("CREATE TABLE [dbo].[%1](").arg(QLatin1String(p.final)))) << log[0].toStdString();
        EXPECT_TRUE(log[1].startsWith(QStringLiteral("CREATE TABLE [dbo].[%1](").arg(QLatin1String(p.temporal)))) << log[1].toStdString();
    }
}

// The notarios schema step creates exactly the tables missing, in its
// order, as the SAT scripts lay them out; a table already there is left as
// it is, whatever its columns, rows included.
TEST(EsquemaNotarios, CreaSoloLasQueFaltan)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(db.createDatabase(QStringLiteral("EMPRESA1")) && db.use(QStringLiteral("EMPRESA1")));
    ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE CAT_ENTIDADESFEDERATIVAS (CLAVE varchar(10) NULL)")));
    ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE TEMP_DESCINMUEBLES (PARTIDA int NULL, FOLIO_TEMP int NULL, QUIEN varchar(50) NULL)")));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO TEMP_DESCINMUEBLES (PARTIDA, FOLIO_TEMP, QUIEN) VALUES (1, 3, 'ADMINISTRADOR DE SISTEMAS')")));
    ui::ScopedRecordingMessages rec;
    shell::SchemaContext ctx(db);
    CrearTablasNotarios(ctx);
    EXPECT_TRUE(rec.box.texts().isEmpty()) << rec.box.texts().join(u'\n').toStdString();
    QStringList creadas;
    for (const QString& sql : ctx.statementLog()) {
        EXPECT_TRUE(sql.startsWith(u"CREATE TABLE [dbo].[") && sql.endsWith(u") ON [PRIMARY]")) << sql.toStdString();
        creadas << sql.section(u'[', 2, 2).section(u']', 0, 0);
    }
    EXPECT_EQ(creadas, (QStringList{QStringLiteral("CAT_TIPOINMUEBLE"), QStringLiteral("DATOSNOTARIO"),
                                    QStringLiteral("NOTARIOSPUBLICOS"), QStringLiteral("TEMP_NOTARIOSPUBLICOS"),
                                    QStringLiteral("DESCINMUEBLES"), QStringLiteral("ENAJENANTESYADQUIRIENTES"),
                                    QStringLiteral("TEMP_ENAJENANTESYADQUIRIENTES")}));
    const QStringList log = ctx.statementLog();
    ASSERT_EQ(log.size(), 7);
    EXPECT_TRUE(log[0].startsWith(u"CREATE TABLE [dbo].[CAT_TIPOINMUEBLE](  [CLAVE] [varchar](10) NULL,  [DESCRIPCION]"))
        << log[0].toStdString();
    EXPECT_TRUE(log[3].endsWith(u",  [FOLIO_Temp] [int] NULL,  [QUIEN] [varchar](20) NULL) ON [PRIMARY]")) << log[3].toStdString();
    // The staging key holds a login: as long as USUARIOS lets one be.
    for (const char* tabla : {"TEMP_NOTARIOSPUBLICOS", "TEMP_ENAJENANTESYADQUIRIENTES"}) {
        const auto quien = db.columnInfo(QLatin1String(tabla), QStringLiteral("QUIEN"));
        ASSERT_TRUE(quien) << tabla;
        EXPECT_EQ(quien->length, 20) << tabla;
        EXPECT_TRUE(db.columnInfo(QLatin1String(tabla), QStringLiteral("FOLIO_TEMP"))) << tabla;
    }
    EXPECT_EQ(db.columnInfo(QStringLiteral("TEMP_DESCINMUEBLES"), QStringLiteral("QUIEN"))->length, 50);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT QUIEN FROM TEMP_DESCINMUEBLES WHERE FOLIO_TEMP = 3")).toString(),
              u"ADMINISTRADOR DE SISTEMAS");
    EXPECT_FALSE(db.columnInfo(QStringLiteral("CAT_ENTIDADESFEDERATIVAS"), QStringLiteral("DESCRIPCION")));

    shell::SchemaContext alDia(db);
    CrearTablasNotarios(alDia);
    EXPECT_EQ(alDia.statements(), 0);
}

// A field painted yellow stays so until an Aceptar reaches its check again.
TEST_F(Notarios, VentanaDatosNotarioConservaSuAmarillo)
{
    ui::ScopedRecordingMessages rec;
    frmDatosNotario w(db());
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    const auto amarillo = [](QWidget* w) { return forms::fondo(w) == forms::kColorAviso; };
    const struct {
        const char *curp, *num, *entidad, *mensaje;
        bool curpAmarillo, numAmarillo, entidadAmarilla;
    } pasos[] = {
        {"LIGJ840811HNLMRS02", "7", "Narnia", "El campo Entidad Federativa no es válido.", false, false, true},
        // Stops at the CURP: the state, not reached, keeps its yellow.
        {"", "7", "Narnia", "El campo CURP del Notario es requerido.", true, false, true},
        {"LIGJ840811HNLMRS02", "", "Narnia", "El campo Num. Notaria es requerido.", false, true, true},
        {"LIGJ840811HNLMRS02", "7", "", "El campo Entidad Federativa es requerido.", false, false, true},
        // The state passes before the CURP's length is refused: it turns white.
        {"LIGJ840811HNLMRS02LIGJ840811HNLMRS02LIGJ840811HNLMRS", "7", "Jalisco",
         "El campo CURP admite hasta 50 caracteres.", true, false, false},
    };
    for (const auto& p : pasos) {
        rec.box.clear();
        w.txtCURP->setText(QString::fromUtf8(p.curp));
        w.txtNumNotaria->setText(QString::fromUtf8(p.num));
        w.txtEntidadFederativa->setEditText(QString::fromUtf8(p.entidad));
        w.cmdAceptar->click();
        ASSERT_EQ(rec.box.texts(), QStringList{QString::fromUtf8(p.mensaje)});
        EXPECT_EQ(amarillo(w.txtCURP), p.curpAmarillo) << p.mensaje;
        EXPECT_EQ(amarillo(w.txtNumNotaria), p.numAmarillo) << p.mensaje;
        EXPECT_EQ(amarillo(w.txtEntidadFederativa), p.entidadAmarilla) << p.mensaje;
    }
    w.txtCURP->setText(QStringLiteral("LIGJ840811HNLMRS02"));
    w.txtEntidadFederativa->setEditText(QStringLiteral("Jalisco"));
    w.cmdAceptar->click();
    EXPECT_FALSE(amarillo(w.txtEntidadFederativa));
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM DATOSNOTARIO")), 1);
}

// The construction window flags each empty required box until a later
// "Guardar" reaches its check and finds it filled, and stores a state typed by
// hand that is not in the list as it was typed.
TEST_F(Notarios, VentanaServiciosParcialesConservaSuAmarillo)
{
    ui::ScopedRecordingMessages rec;
    frmServParConstruccion w(db(), kUsuario);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    const auto amarillo = [](QWidget* w) { return forms::fondo(w) == forms::kColorAviso; };
    w.txtNumPerLicoAut->setText(QStringLiteral("LIC-7"));
    w.txtImbDireccion->setText(QStringLiteral("AV. REFORMA"));
    w.TxtImbMunicipio->setText(QStringLiteral("CUAUHTEMOC"));
    const struct {
        const char *version, *estado, *cp, *mensaje;
        bool versionAmarilla, estadoAmarillo, cpAmarillo;
    } pasos[] = {
        {"1.0", "Narnia", "", "El campo ImbCodigoPostal es requerido", false, false, true},
        // Stops at the version: the postal code, not reached, keeps its yellow.
        {"", "Narnia", "", "El campo Version es requerido", true, false, true},
        {"1.0", " ", "", "El Estado es requerido.", false, true, true},
        {"1.0", "Narnia", "", "El campo ImbCodigoPostal es requerido", false, false, true},
    };
    for (const auto& p : pasos) {
        rec.box.clear();
        w.txtVersion->setText(QString::fromUtf8(p.version));
        w.TxtImbEstado->setEditText(QString::fromUtf8(p.estado));
        w.TxtImbCodigoPostal->setText(QString::fromUtf8(p.cp));
        w.cmdAlmacenar->click();
        ASSERT_EQ(rec.box.texts(), QStringList{QString::fromUtf8(p.mensaje)});
        EXPECT_EQ(amarillo(w.txtVersion), p.versionAmarilla) << p.mensaje;
        EXPECT_EQ(amarillo(w.TxtImbEstado), p.estadoAmarillo) << p.mensaje;
        EXPECT_EQ(amarillo(w.TxtImbCodigoPostal), p.cpAmarillo) << p.mensaje;
    }
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM TEMP_REGSPCONSTRUCCION WHERE QUIEN = ?"), {kUsuario}), 0);
    rec.box.clear();
    w.TxtImbEstado->setEditText(QStringLiteral("Narnia del Sur"));
    w.TxtImbCodigoPostal->setText(QStringLiteral("06600"));
    w.cmdAlmacenar->click();
    EXPECT_TRUE(rec.box.texts().isEmpty()) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT IMBESTADO FROM TEMP_REGSPCONSTRUCCION WHERE QUIEN = ?"), {kUsuario}).toString(),
              QStringLiteral("Narnia del Sur"));
    invoicing::LiberarComplementosCaptura(db(), invoicing::DocumentoCaptura{}, kUsuario);
}

// A state typed into a combo keeps what was typed: the start of a list
// entry is not completed to that entry.
TEST_F(Notarios, EstadoEscritoSeQuedaComoSeEscribio)
{
    ui::ScopedRecordingMessages rec;
    // Typed with the focus on the combo, as a user types.
    const auto escribe = [](QComboBox* c, const QString& texto) {
        QApplication::setActiveWindow(c->window());
        c->setFocus();
        c->lineEdit()->clear();
        for (const QChar ch : texto) {
            if (ch.unicode() < 0x80) {
                QTest::keyClick(c->lineEdit(), char(ch.unicode()));
                continue;
            }
            QKeyEvent tecla(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(c->lineEdit(), &tecla);
        }
        return c->currentText();
    };
    {
        frmServParConstruccion w(db(), kUsuario);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        w.txtNumPerLicoAut->setText(QStringLiteral("LIC-7"));
        w.txtImbDireccion->setText(QStringLiteral("AV. REFORMA"));
        w.TxtImbMunicipio->setText(QStringLiteral("MONTERREY"));
        w.TxtImbCodigoPostal->setText(QStringLiteral("64000"));
        EXPECT_EQ(escribe(w.TxtImbEstado, QStringLiteral("nuevo")), u"nuevo");
        w.cmdAlmacenar->click();
        EXPECT_TRUE(rec.box.texts().isEmpty()) << rec.box.texts().join(u'\n').toStdString();
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT IMBESTADO FROM TEMP_REGSPCONSTRUCCION WHERE QUIEN = ?"), {kUsuario}).toString(),
                  u"nuevo");
        invoicing::LiberarComplementosCaptura(db(), invoicing::DocumentoCaptura{}, kUsuario);
    }
    {
        frmDatosNotario w(db());
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        w.txtCURP->setText(QStringLiteral("LIGJ840811HNLMRS02"));
        w.txtNumNotaria->setText(QStringLiteral("7"));
        EXPECT_EQ(escribe(w.txtEntidadFederativa, QStringLiteral("Jal")), u"Jal");
        rec.box.clear();
        w.cmdAceptar->click();
        EXPECT_EQ(rec.box.texts(), QStringList{QStringLiteral("El campo Entidad Federativa no es válido.")});
    }
    {
        frmNotariosPublicos w(db(), kUsuario);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        EXPECT_EQ(escribe(w.txtEntidadFederativa, QStringLiteral("Jal")), u"Jal");
        // The property's type, state and country too: the start of an entry
        // is refused by the catalogue check, not completed into the entry.
        w.txtCalle->setText(QStringLiteral("Av. Patria"));
        w.txtMunicipio->setText(QStringLiteral("Zapopan"));
        w.txtCodigoPostal->setText(QStringLiteral("45010"));
        const struct {
            QComboBox* combo;
            QString parte, entero;
            const char* mensaje;
        } casos[] = {
            {w.txtTipoInmueble, QStringLiteral("Terr"), QStringLiteral("Terreno"), "El campo Tipo Inmueble no es válido."},
            {w.txtEstado, QStringLiteral("Jal"), QStringLiteral("Jalisco"), "El campo Estado no es válido."},
            {w.txtPais, mexico().left(3), mexico(), "El campo Pais no es válido."},
        };
        for (const auto& k : casos)
            k.combo->setEditText(k.entero);
        for (const auto& k : casos) {
            EXPECT_EQ(escribe(k.combo, k.parte), k.parte);
            rec.box.clear();
            w.cmdAgregaInmueble->click();
            EXPECT_EQ(rec.box.texts(), QStringList{QString::fromUtf8(k.mensaje)});
            EXPECT_EQ(w.MSFGInmuebles->item(0, 0), nullptr);
            k.combo->setEditText(k.entero);
        }
        rec.box.clear();
        w.cmdAgregaInmueble->click();
        EXPECT_TRUE(rec.box.texts().isEmpty()) << rec.box.texts().join(u'\n').toStdString();
        ASSERT_TRUE(w.MSFGInmuebles->item(0, 9));
        EXPECT_EQ(w.MSFGInmuebles->item(0, 9)->text(), u"Jalisco");
    }
}

// Each list keeps one empty row while it holds nothing, at the opening and
// after its last entry is deleted; the percentage cell shows the value as
// it reads.
TEST_F(Notarios, RejillasConSuRenglonVacio)
{
    ui::ScopedRecordingMessages rec;
    frmNotariosPublicos w(db(), kUsuario);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    for (QTableWidget* t : {w.MSFGInmuebles, w.MSFGEnajenantes, w.MSFGAdquirientes})
        EXPECT_FALSE(t->verticalHeader()->isVisible()) << t->objectName().toStdString(); // no fixed column
    const auto vacia = [](QTableWidget* t) {
        if (t->rowCount() != 1)
            return false;
        for (int c = 0; c < t->columnCount(); ++c)
            if (t->item(0, c) && !t->item(0, c)->text().isEmpty())
                return false;
        return true;
    };
    const auto celdas = [](QTableWidget* t, int columna) {
        QStringList out;
        for (int r = 0; r < t->rowCount(); ++r)
            out << (t->item(r, columna) ? t->item(r, columna)->text() : QString());
        return out.join(u'|');
    };
    // Clicks Eliminar and expects the notice of an empty list, or none.
    const auto elimina = [&](QPushButton* b, const char* aviso) {
        rec.box.clear();
        b->click();
        if (!aviso) {
            EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
            return;
        }
        ASSERT_EQ(rec.box.texts(), QStringList{QString::fromLatin1(aviso)});
        EXPECT_EQ(rec.box.entries[0].title, u"NUVFAC");
        EXPECT_EQ(rec.box.entries[0].kind, ui::RecordingMessageBox::Kind::Info);
    };
    for (QTableWidget* t : {w.MSFGInmuebles, w.MSFGEnajenantes, w.MSFGAdquirientes})
        EXPECT_TRUE(vacia(t)) << t->objectName().toStdString();

    // The first property fills the empty row; deleting it leaves the row empty again.
    w.txtTipoInmueble->setEditText(QStringLiteral("Terreno"));
    w.txtCalle->setText(QStringLiteral("Hidalgo"));
    w.txtMunicipio->setText(QStringLiteral("Zapopan"));
    w.txtEstado->setEditText(QStringLiteral("Jalisco"));
    w.txtCodigoPostal->setText(QStringLiteral("45010"));
    w.cmdAgregaInmueble->click();
    ASSERT_EQ(w.MSFGInmuebles->rowCount(), 1);
    EXPECT_EQ(celdas(w.MSFGInmuebles, 1), u"Hidalgo");
    w.txtCalle->setText(QStringLiteral("Juárez"));
    elimina(w.cmdEliminaInmueble, "No existen Inmuebles");
    EXPECT_TRUE(vacia(w.MSFGInmuebles));
    EXPECT_TRUE(w.txtCalle->text().isEmpty());
    EXPECT_EQ(w.txtPais->currentText(), mexico());
    elimina(w.cmdEliminaInmueble, "No existen Inmuebles");
    EXPECT_TRUE(vacia(w.MSFGInmuebles));

    // Buyers in co-ownership: the percentages as typed values read.
    auto& c = w.adquiriente;
    c.copropiedad->click();
    const struct {
        const char *nombre, *rfc, *porcentaje;
    } compradores[] = {{"Luis", "PAXL800101AB1", "60"}, {"Eva", "PAXE800101AB1", "33.5"}, {"Iris", "PAXI800101AB1", "6.50"}};
    for (const auto& x : compradores) {
        c.nombre->setText(QString::fromLatin1(x.nombre));
        c.apellidoPat->setText(QStringLiteral("Paz"));
        c.rfc->setText(QString::fromLatin1(x.rfc));
        c.curp->setText(QStringLiteral("PAXL800101HDFZXS01"));
        c.porcentaje->setText(QString::fromLatin1(x.porcentaje));
        rec.box.clear();
        c.agrega->click();
        EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
    }
    EXPECT_EQ(celdas(w.MSFGAdquirientes, 5), u"60|33.5|6.5");
    // Modificar and Eliminar take the first row until another is picked.
    c.modifica->click();
    EXPECT_EQ(c.nombre->text(), u"Luis");
    elimina(c.elimina, nullptr);
    EXPECT_TRUE(c.nombre->text().isEmpty());
    EXPECT_EQ(celdas(w.MSFGAdquirientes, 0), u"Eva|Iris");
    w.MSFGAdquirientes->setCurrentCell(1, 0);
    elimina(c.elimina, nullptr);
    EXPECT_EQ(celdas(w.MSFGAdquirientes, 0), u"Eva");
    elimina(c.elimina, "No existen Adquirientes");
    EXPECT_TRUE(vacia(w.MSFGAdquirientes));
    // An empty list has nothing to modify.
    c.modifica->click();
    EXPECT_TRUE(c.nombre->text().isEmpty());
    elimina(w.enajenante.elimina, "No existen Enajenantes");
    EXPECT_TRUE(vacia(w.MSFGEnajenantes));
}

TEST_F(Notarios, ReglasDeLaCaptura)
{
    ui::ScopedRecordingMessages rec;
    ModeloNotariosPublicos m(db(), kUsuario);
    m.cargar(QDate(2025, 1, 2));
    EXPECT_EQ(m.inmueble.pais, mexico());

    // Aceptar stops at the first missing list.
    m.encabezado.numInstrumentoNotarial = QStringLiteral("10");
    m.encabezado.curp = QStringLiteral("LIGJ840811HNLMRS02");
    m.encabezado.numNotaria = QStringLiteral("7");
    m.encabezado.entidadFederativa = QStringLiteral("Jalisco");
    EXPECT_EQ(m.aceptar()->mensaje, QStringLiteral("No se han insertado partidas de Inmuebles."));

    // One seller without co-ownership; the second is refused.
    auto& e = m.entrada(Partes::Enajenantes);
    const auto vendedor = [&](const char* rfc) {
        e.persona = {QStringLiteral("Ana"), QStringLiteral("Ruiz"), {}, QString::fromLatin1(rfc), QStringLiteral("RUXA800101MDFZXN01"), {}};
        return m.agregarParte(Partes::Enajenantes);
    };
    EXPECT_EQ(vendedor("RUXA80010")->mensaje, QStringLiteral("El campo RFC Enajenante no es correcto."));
    EXPECT_FALSE(vendedor(" RUXA800101AB1 "));
    EXPECT_EQ(m.partes(Partes::Enajenantes).first().rfc, QStringLiteral("RUXA800101AB1"));
    EXPECT_EQ(vendedor("RUXA800101AB1")->mensaje,
              QStringLiteral("No puede agregar más de un Enajenante si no está seleccionada la opción Copropiedad o Sociedad Conyugal."));
    // Rewriting the only row is no second seller.
    m.modificarParte(Partes::Enajenantes, 0);
    EXPECT_FALSE(vendedor("RUXA800101AB2"));
    EXPECT_EQ(m.partes(Partes::Enajenantes).size(), 1);
    // A company seller may lack surname and CURP only within co-ownership.
    e.persona = {QStringLiteral("Inmobiliaria"), {}, {}, QStringLiteral("INM010101AB1"), {}, {}};
    e.personaMoral = true;
    EXPECT_EQ(m.agregarParte(Partes::Enajenantes)->mensaje, QStringLiteral("El campo Apellido Paterno Enajenante es requerido."));
    EXPECT_FALSE(m.copropiedad(Partes::Enajenantes, true));
    e.personaMoral = true;
    EXPECT_FALSE(m.agregarParte(Partes::Enajenantes));
    // The box cannot be cleared with two sellers.
    const auto a = m.copropiedad(Partes::Enajenantes, false);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->mensaje, QStringLiteral("Ya se ha ingresado más de un Enajenante."));
    EXPECT_TRUE(m.copropiedad(Partes::Enajenantes));

    // A property typed outside the catalogue is refused; its country stays for the next.
    m.inmueble = {QStringLiteral("Castillo"), QStringLiteral("Uno"), {}, {}, {}, {}, {}, QStringLiteral("Centro"),
                  QStringLiteral("44100"), QStringLiteral("Jalisco"), m.inmueble.pais};
    EXPECT_EQ(m.agregarInmueble()->mensaje, QStringLiteral("El campo Tipo Inmueble no es válido."));
    m.inmueble.tipoInmueble = QStringLiteral("TERRENO");
    EXPECT_FALSE(m.agregarInmueble());
    EXPECT_EQ(m.inmuebles().first().tipoInmueble, QStringLiteral("Terreno"));
    EXPECT_TRUE(m.inmueble.calle.isEmpty());
    EXPECT_EQ(m.inmueble.pais, mexico());
    EXPECT_EQ(m.eliminarInmueble(0)->mensaje, QStringLiteral("No existen Inmuebles"));
}

// The complement's ranges are checked where they are typed and again before
// the seal; the window keeps what was typed and takes numbers only.
TEST_F(Notarios, RangosDelComplementoYCajasNumericas)
{
    ui::ScopedRecordingMessages rec;
    ModeloNotariosPublicos m = capturaNotarios();
    m.encabezado.curp = QStringLiteral("LIGJ840811HNLMRS02");
    m.encabezado.numNotaria = QStringLiteral("121");
    m.encabezado.entidadFederativa = QStringLiteral("Jalisco");
    const struct {
        const char *instrumento, *notaria, *mensaje;
    } casos[] = {
        {"1000000", "121", "El campo Num. Instrumento Notarial debe ser un número entero entre 1 y 999999."},
        {"0", "121", "El campo Num. Instrumento Notarial debe ser un número entero entre 1 y 999999."},
        {"999999", "1000", "El campo Num. Notaria debe ser un número entero entre 1 y 999."},
    };
    for (const auto &k : casos) {
        m.encabezado.numInstrumentoNotarial = QString::fromLatin1(k.instrumento);
        m.encabezado.numNotaria = QString::fromLatin1(k.notaria);
        const auto a = m.aceptar();
        ASSERT_TRUE(a) << k.instrumento;
        EXPECT_EQ(a->mensaje, QString::fromUtf8(k.mensaje));
    }
    auto &c = m.entrada(Partes::Adquirientes);
    c.persona = {QStringLiteral("Luis"), QStringLiteral("Paz"), {}, QStringLiteral("PAXL800101AB1"),
                 QStringLiteral("PAXL800101HDFZXS01"), text::Decimal(101)};
    EXPECT_EQ(m.agregarParte(Partes::Adquirientes)->mensaje,
              QStringLiteral("El campo Porcentaje Adquiriente debe estar entre 0 y 100."));

    // A value out of range stored by other means stops at the seal, before the folio.
    m.encabezado.numInstrumentoNotarial = QStringLiteral("4521");
    m.encabezado.numNotaria = QStringLiteral("121");
    ASSERT_FALSE(m.aceptar());
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE TEMP_NOTARIOSPUBLICOS SET NUMNOTARIA = 1000 WHERE QUIEN = ?"), {kUsuario}));
    const qint64 folios = cuenta(QStringLiteral("SELECT COUNT(*) FROM FACTURAS"));
    EmpresaReal::Captura cap = EmpresaReal::capturaFactura();
    cap.complementos = kComplementoNotarios;
    QString e;
    EXPECT_EQ(s_emp->captura(cap, &e).folio, 0);
    EXPECT_TRUE(e.contains(QStringLiteral("El Num. Notaria debe ser un número entero entre 1 y 999: \"1000\". [NOT-NOTARIA]")))
        << e.toStdString();
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM FACTURAS")), folios);
    ASSERT_TRUE(BorrarTempNotarios(db(), {FolioTempNotarios(), kUsuario}));
    FolioTempNotarios() = 0;

    // The window: the buyer's "Persona Moral" is there from the start and stays.
    frmNotariosPublicos w(db(), kUsuario);
    EXPECT_TRUE(w.adquiriente.personaMoral->isEnabled());
    EXPECT_FALSE(w.enajenante.personaMoral->isEnabled());
    w.adquiriente.copropiedad->setChecked(true);
    w.adquiriente.copropiedad->setChecked(false);
    EXPECT_TRUE(w.adquiriente.personaMoral->isEnabled());
    // Amounts and percentages take numbers only.
    for (QLineEdit *caja : {w.tdbMontoOperacion, w.tdbSubtotal, w.tdbIVA, w.enajenante.porcentaje}) {
        QString t = QStringLiteral("abc");
        int pos = 0;
        ASSERT_TRUE(caja->validator()) << caja->objectName().toStdString();
        EXPECT_EQ(caja->validator()->validate(t, pos), QValidator::Invalid) << caja->objectName().toStdString();
    }
    QString importe = QStringLiteral("$1,234.5678");
    int pos = 0;
    EXPECT_NE(w.tdbMontoOperacion->validator()->validate(importe, pos), QValidator::Invalid);
    // What is typed stays as typed through the list commands; what is not a
    // number is refused, never read as 0.
    w.tdbMontoOperacion->setText(QStringLiteral("1234.5678"));
    w.cmdAgregaInmueble->click();
    EXPECT_EQ(w.tdbMontoOperacion->text(), QStringLiteral("1234.5678"));
    rec.box.clear();
    w.tdbIVA->setText(QStringLiteral("abc"));
    w.cmdAceptar->click();
    EXPECT_TRUE(rec.box.contains(QStringLiteral("El campo IVA debe ser un número: \"abc\".")))
        << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(w.tdbIVA->text(), QStringLiteral("abc"));
    EXPECT_EQ(FolioTempNotarios(), 0);
}

// The window as a user works it: what it opens with, boxes that take only
// numbers, each list's checks with their message, painted field and focus,
// the co-ownership rule, Aceptar's checks, then the staged data shown again
// at the next opening, kept by Cancelar and not doubled by a second Aceptar.
// The Tab key goes through each page in the order the window draws it, the
// property grid, the sellers' and the buyers' lists, and the two buttons last;
// the catalogue lists are as wide as their longest entry.
TEST_F(Notarios, OrdenDeTabulacionYListasDeLaVentana)
{
    frmNotariosPublicos w(db(), kUsuario);
    w.show();
    QStringList esperado{"SSTab1", "txtVersion", "txtNumInstNotarial", "dtpFechaInsNotarial", "tdbMontoOperacion",
                         "tdbSubtotal", "tdbIVA", "txtCURP", "txtNumNotaria", "txtEntidadFederativa", "txtAdscripcion",
                         "txtTipoInmueble", "txtCalle", "txtNoExterior", "txtNoInterior", "txtColonia", "txtLocalidad",
                         "txtReferencia", "txtMunicipio", "txtEstado", "txtPais", "txtCodigoPostal", "cmdAgregaInmueble",
                         "cmdModificaInmueble", "cmdEliminaInmueble", "MSFGInmuebles"};
    for (const char* q : {"Enajenante", "Adquiriente"})
        for (const char* c : {"txtNombre", "txtApellidoPat", "txtApellidoMat", "txtRfc", "txtCurp", "tdbPorcentaje",
                              "chkCopropiedad", "chkPersonaMoral", "cmdAgrega", "cmdModifica", "cmdElimina"})
            esperado << QString::fromLatin1(c) + QString::fromLatin1(q);
    esperado << "MSFGAdquirientes" << "cmdAceptar" << "cmdCancelar";
    esperado.insert(esperado.indexOf("txtNombreAdquiriente"), "MSFGEnajenantes");
    EXPECT_EQ(test::ordenTabulacion(&w, true), esperado);
    for (QComboBox* c : {w.txtEntidadFederativa, w.txtPais}) {
        int largo = 0;
        for (int i = 0; i < c->count(); ++i)
            largo = std::max(largo, c->fontMetrics().boundingRect(c->itemText(i)).width());
        EXPECT_GE(c->minimumSizeHint().width(), largo) << c->objectName().toStdString();
    }
}

TEST_F(Notarios, VentanaPorSusControles)
{
    ui::ScopedRecordingMessages rec;
    const auto teclea = [](QLineEdit* e, const QString& texto) {
        for (const QChar ch : texto) {
            QKeyEvent tecla(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(e, &tecla);
        }
    };
    const auto escribe = [&teclea](QWidget* w, const QString& texto) {
        auto* e = qobject_cast<QLineEdit*>(w);
        if (!e)
            e = qobject_cast<QComboBox*>(w)->lineEdit();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        teclea(e, texto);
    };
    const auto amarillo = [](QWidget* w) { return forms::fondo(w) == forms::kColorAviso; };
    const auto etiqueta = [](QLineEdit* e) {
        auto* f = qobject_cast<QFormLayout*>(e->parentWidget()->layout());
        return f ? f->labelForField(e) : nullptr;
    };
    // Clicks the button and expects the one message, its field painted and focused.
    const auto refusa = [&](frmNotariosPublicos& w, QPushButton* b, const QString& mensaje, QWidget* campo) {
        rec.box.clear();
        b->click();
        ASSERT_EQ(rec.box.texts(), QStringList{mensaje});
        EXPECT_EQ(rec.box.entries[0].title, u"NUVCFDI");
        EXPECT_EQ(rec.box.entries[0].kind, ui::RecordingMessageBox::Kind::Warning);
        EXPECT_TRUE(amarillo(campo)) << campo->objectName().toStdString();
        EXPECT_EQ(w.focusWidget(), campo) << (w.focusWidget() ? w.focusWidget()->objectName().toStdString() : "none");
    };
    const auto filas = [](const char* tabla) {
        return cuenta(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE FOLIO_TEMP = ? AND QUIEN = ?").arg(QLatin1String(tabla)),
                      {FolioTempNotarios(), kUsuario});
    };

    {
        frmNotariosPublicos w(db(), kUsuario);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        QApplication::setActiveWindow(&w);
        EXPECT_EQ(w.windowTitle(), u"Notarios Públicos");
        EXPECT_EQ(w.SSTab1->currentIndex(), 0);
        EXPECT_EQ(w.txtVersion->text(), u"1.0");
        // The window dates its instrument with today in Mexico, not on the machine.
        EXPECT_EQ(w.dtpFechaInsNotarial->date(), shell::HoyMexico());
        // The seller's company box waits for co-ownership; the buyer's does not.
        EXPECT_FALSE(w.enajenante.personaMoral->isEnabled());
        EXPECT_TRUE(w.adquiriente.personaMoral->isEnabled());
        for (const auto* c : {&w.enajenante, &w.adquiriente}) {
            EXPECT_FALSE(c->porcentaje->isEnabled());
            ASSERT_TRUE(etiqueta(c->porcentaje));
            EXPECT_FALSE(etiqueta(c->porcentaje)->isEnabled());
        }

        // The amounts take digits, one point and six decimals, and show them masked.
        escribe(w.tdbMontoOperacion, QStringLiteral("1x50-0000.1234567"));
        EXPECT_EQ(w.tdbMontoOperacion->text(), u"1500000.123456");
        QTest::keyClick(w.tdbMontoOperacion, Qt::Key_Return);
        EXPECT_EQ(w.tdbMontoOperacion->text(), u"$1,500,000.123456");
        // Entering a box, by code or by a click, selects its masked zero:
        // what is typed replaces it.
        EXPECT_EQ(w.tdbSubtotal->text(), u"$0.00");
        w.tdbSubtotal->setFocus(Qt::OtherFocusReason);
        teclea(w.tdbSubtotal, QStringLiteral("1293103.448276"));
        EXPECT_EQ(w.tdbSubtotal->text(), u"1293103.448276");
        QTest::mouseClick(w.tdbIVA, Qt::LeftButton);
        QApplication::processEvents();
        teclea(w.tdbIVA, QStringLiteral("206896.5"));
        QTest::keyClick(w.tdbIVA, Qt::Key_Return);
        EXPECT_EQ(w.tdbIVA->text(), u"$206,896.50");

        // A property: the required fields in order, then the catalogues.
        refusa(w, w.cmdAgregaInmueble, QStringLiteral("El campo Tipo Inmueble es requerido."), w.txtTipoInmueble);
        escribe(w.txtTipoInmueble, QStringLiteral("Terreno"));
        refusa(w, w.cmdAgregaInmueble, QStringLiteral("El campo Calle es requerido."), w.txtCalle);
        EXPECT_FALSE(amarillo(w.txtTipoInmueble));
        escribe(w.txtCalle, QStringLiteral("Callejón D'Artagnan"));
        escribe(w.txtMunicipio, QStringLiteral("Guadalajara"));
        escribe(w.txtEstado, QStringLiteral("Narnia"));
        refusa(w, w.cmdAgregaInmueble, QStringLiteral("El campo Codigo Postal es requerido."), w.txtCodigoPostal);
        escribe(w.txtCodigoPostal, QStringLiteral("44100"));
        refusa(w, w.cmdAgregaInmueble, QStringLiteral("El campo Estado no es válido."), w.txtEstado);
        escribe(w.txtEstado, QStringLiteral("Jalisco"));
        rec.box.clear();
        w.cmdAgregaInmueble->click();
        EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
        ASSERT_EQ(w.MSFGInmuebles->rowCount(), 1);
        EXPECT_EQ(w.MSFGInmuebles->item(0, 1)->text(), u"Callejón D'Artagnan");
        EXPECT_TRUE(w.txtCalle->text().isEmpty());
        EXPECT_EQ(w.txtPais->currentText(), mexico());

        // The sellers: one without co-ownership, more only with it.
        w.SSTab1->setCurrentIndex(1);
        auto& v = w.enajenante;
        escribe(v.nombre, QStringLiteral("Ana"));
        escribe(v.apellidoPat, QStringLiteral("Ruiz"));
        escribe(v.curp, QStringLiteral("RUXA800101MDFZXN01"));
        escribe(v.rfc, QStringLiteral("RUXA80010AB"));
        refusa(w, v.agrega, QStringLiteral("El campo RFC Enajenante no es correcto."), v.rfc);
        escribe(v.rfc, QStringLiteral(" RUXA800101AB1 "));
        rec.box.clear();
        v.agrega->click();
        EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
        ASSERT_EQ(w.MSFGEnajenantes->rowCount(), 1);
        EXPECT_EQ(w.MSFGEnajenantes->item(0, 3)->text(), u"RUXA800101AB1");
        v.copropiedad->click();
        EXPECT_TRUE(v.porcentaje->isEnabled());
        EXPECT_TRUE(etiqueta(v.porcentaje)->isEnabled());
        EXPECT_TRUE(v.personaMoral->isEnabled());
        // A percentage from 0 to 100 with two decimals.
        escribe(v.porcentaje, QStringLiteral("150.555"));
        EXPECT_EQ(v.porcentaje->text(), u"15.55");
        escribe(v.porcentaje, QStringLiteral("40"));
        escribe(v.nombre, QStringLiteral("Inmobiliaria O'Hara"));
        v.personaMoral->click();
        escribe(v.rfc, QStringLiteral("IOH010101AB1"));
        rec.box.clear();
        v.agrega->click();
        EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
        ASSERT_EQ(w.MSFGEnajenantes->rowCount(), 2);
        // The percentage cell shows the value as it reads.
        EXPECT_EQ(w.MSFGEnajenantes->item(1, 5)->text(), u"40");
        // Two sellers keep the box ticked.
        rec.box.clear();
        v.copropiedad->click();
        EXPECT_EQ(rec.box.texts(), QStringList{QStringLiteral("Ya se ha ingresado más de un Enajenante.")});
        EXPECT_EQ(rec.box.entries[0].title, u"Mensaje");
        EXPECT_TRUE(v.copropiedad->isChecked());
        EXPECT_TRUE(v.porcentaje->isEnabled());

        // A company buyer needs neither surname nor CURP, co-ownership or not.
        auto& c = w.adquiriente;
        escribe(c.nombre, QStringLiteral("Desarrollos del Bajío"));
        escribe(c.rfc, QStringLiteral("DBA0101011A2"));
        refusa(w, c.agrega, QStringLiteral("El campo Apellido Paterno Adquiriente es requerido."), c.apellidoPat);
        c.personaMoral->click();
        rec.box.clear();
        c.agrega->click();
        EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
        EXPECT_EQ(w.MSFGAdquirientes->rowCount(), 1);
        EXPECT_TRUE(c.personaMoral->isEnabled());

        // Aceptar: the operation and the notary, in the window's order.
        escribe(w.txtVersion, QString());
        refusa(w, w.cmdAceptar, QStringLiteral("El campo Version es requerido."), w.txtVersion);
        escribe(w.txtVersion, QStringLiteral("1.0"));
        escribe(w.txtNumInstNotarial, QString());
        refusa(w, w.cmdAceptar, QStringLiteral("El campo Num. Instrumento Notarial es requerido."), w.txtNumInstNotarial);
        escribe(w.txtNumInstNotarial, QStringLiteral("4521"));
        escribe(w.txtCURP, QString());
        refusa(w, w.cmdAceptar, QStringLiteral("El campo CURP del Notario es requerido."), w.txtCURP);
        escribe(w.txtCURP, QStringLiteral("LIGJ840811HNLMRS02"));
        escribe(w.txtNumNotaria, QStringLiteral("7"));
        escribe(w.txtEntidadFederativa, QStringLiteral("Atlántida"));
        refusa(w, w.cmdAceptar, QStringLiteral("El campo Entidad Federativa no es válido."), w.txtEntidadFederativa);
        EXPECT_EQ(FolioTempNotarios(), 0);
        escribe(w.txtEntidadFederativa, QStringLiteral("Jalisco"));
        rec.box.clear();
        w.cmdAceptar->click();
        EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
        EXPECT_FALSE(w.isVisible());
    }
    ASSERT_NE(FolioTempNotarios(), 0);
    EXPECT_EQ(filas("TEMP_NOTARIOSPUBLICOS"), 1);
    EXPECT_EQ(filas("TEMP_DESCINMUEBLES"), 1);
    EXPECT_EQ(filas("TEMP_ENAJENANTESYADQUIRIENTES"), 3);
    EXPECT_EQ(text::Decimal::fromVariant(db().scalar(QStringLiteral("SELECT MONTOOPERACION FROM TEMP_NOTARIOSPUBLICOS "
                                                                    "WHERE FOLIO_TEMP = ? AND QUIEN = ?"),
                                                     {FolioTempNotarios(), kUsuario}))
                  .toString(6),
              u"1500000.123456");

    // Reopened it shows what was accepted; Cancelar drops what was typed since.
    for (bool acepta : {false, true}) {
        frmNotariosPublicos w(db(), kUsuario);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        EXPECT_EQ(w.tdbMontoOperacion->text(), u"$1,500,000.123456");
        EXPECT_EQ(w.txtNumInstNotarial->text(), u"4521");
        EXPECT_EQ(w.MSFGInmuebles->rowCount(), 1);
        EXPECT_EQ(w.MSFGEnajenantes->rowCount(), 2);
        EXPECT_EQ(w.MSFGEnajenantes->item(1, 5)->text(), u"40");
        EXPECT_TRUE(w.enajenante.copropiedad->isChecked());
        EXPECT_TRUE(w.enajenante.personaMoral->isEnabled());
        EXPECT_EQ(w.MSFGAdquirientes->rowCount(), 1);
        w.txtNumInstNotarial->setText(QStringLiteral("9999"));
        if (acepta) {
            w.txtNumInstNotarial->setText(QStringLiteral("4522"));
            w.cmdAceptar->click();
        } else {
            w.cmdCancelar->click();
        }
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT NUMINSTRUMENTONOTARIAL FROM TEMP_NOTARIOSPUBLICOS WHERE FOLIO_TEMP = ? "
                                             "AND QUIEN = ?"),
                              {FolioTempNotarios(), kUsuario})
                      .toInt(),
                  acepta ? 4522 : 4521);
        EXPECT_EQ(filas("TEMP_NOTARIOSPUBLICOS"), 1);
        EXPECT_EQ(filas("TEMP_ENAJENANTESYADQUIRIENTES"), 3);
    }
    // The capture ends as the invoice window ends it.
    EXPECT_TRUE(BorrarTempNotarios(db(), {FolioTempNotarios(), kUsuario}));
    FolioTempNotarios() = 0;
}

TEST_F(Notarios, FacturaConNotariosPasaLaRevisionDelSat)
{
    ModeloDatosNotario notario(db());
    notario.curp = QStringLiteral("LIGJ840811HNLMRS02");
    notario.numNotaria = QStringLiteral("121");
    notario.entidadFederativa = QStringLiteral("Ciudad de México");
    notario.adscripcion = QStringLiteral("Ciudad de México");
    ASSERT_FALSE(notario.aceptar());

    ModeloNotariosPublicos m = capturaNotarios();
    EXPECT_EQ(m.encabezado.numNotaria, QStringLiteral("121"));
    ASSERT_FALSE(m.aceptar());
    const qint64 folioTemp = FolioTempNotarios();
    ASSERT_NE(folioTemp, 0);
    // Accepting again leaves one copy; another user's rows under the same key stay apart.
    ASSERT_FALSE(m.aceptar());
    ASSERT_TRUE(GuardarTempNotarios(db(), {folioTemp, QStringLiteral("OTRO")}, LeerTempNotarios(db(), {folioTemp, kUsuario})));
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM TEMP_DESCINMUEBLES WHERE QUIEN = ?"), {kUsuario}), 2);

    // Reopening shows what was accepted.
    ModeloNotariosPublicos otra(db(), kUsuario);
    otra.cargar(shell::HoyMexico()); // as the window opens it
    EXPECT_EQ(otra.inmuebles().size(), 2);
    EXPECT_EQ(otra.partes(Partes::Adquirientes).at(1).apellidoPaterno, QStringLiteral("O'Brien & Díaz"));
    EXPECT_TRUE(otra.copropiedad(Partes::Enajenantes));
    EXPECT_EQ(otra.encabezado.fechaInstNotarial, QDate(2025, 3, 4));

    const auto g = factura(kComplementoNotarios);
    invoicing::LiberarComplementosCaptura(db(), invoicing::DocumentoCaptura{}, kUsuario);
    EXPECT_EQ(FolioTempNotarios(), 0);
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM TEMP_NOTARIOSPUBLICOS WHERE QUIEN = ?"), {kUsuario}), 0);
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM TEMP_NOTARIOSPUBLICOS WHERE QUIEN = 'OTRO'")), 1);
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM ENAJENANTESYADQUIRIENTES WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}), 4);

    // A text the clean-up leaves as one blank is written so: the schema keeps it.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DESCINMUEBLES SET NOINTERIOR = '` `' WHERE SERIE = ? AND FOLIO = ? AND PARTIDA = 1"),
                          {g.serie, g.folio}));
    const QByteArray bytes = generaYRevisa(g, QStringLiteral("notarios40"));
    revisaEnvoltura(bytes, "notariospublicos", "http://www.sat.gob.mx/notariospublicos");
    const xml::Document doc = xml::Document::parse(bytes);
    const QList<xml::Node> inm = todos(doc.root(), QStringLiteral("notariospublicos:DescInmueble"));
    ASSERT_EQ(inm.size(), 2);
    EXPECT_EQ(inm[0].attribute(QStringLiteral("TipoInmueble")) + inm[1].attribute(QStringLiteral("TipoInmueble")), QStringLiteral("0103"));
    EXPECT_EQ(inm[0].attribute(QStringLiteral("Calle")), QStringLiteral("Calzada de Tlalpan & Viaducto"));
    EXPECT_EQ(inm[0].attribute(QStringLiteral("NoInterior"), QStringLiteral("-")), QStringLiteral(" "));
    EXPECT_EQ(inm[0].attribute(QStringLiteral("Estado")), QStringLiteral("09"));
    EXPECT_EQ(inm[1].attribute(QStringLiteral("NoExterior"), QStringLiteral("-")), QStringLiteral("-"));
    const QList<xml::Node> vend = todos(doc.root(), QStringLiteral("notariospublicos:DatosEnajenanteCopSC"));
    ASSERT_EQ(vend.size(), 2);
    EXPECT_EQ(vend[0].attribute(QStringLiteral("Porcentaje")) + u'|' + vend[1].attribute(QStringLiteral("Porcentaje")),
              QStringLiteral("60.00|40.00"));
    EXPECT_TRUE(vend[1].attribute(QStringLiteral("CURP")).isEmpty());
    EXPECT_EQ(todos(doc.root(), QStringLiteral("notariospublicos:DatosOperacion")).value(0).attribute(QStringLiteral("MontoOperacion")),
              QStringLiteral("1500000.00"));
    EXPECT_TRUE(bytes.contains("&amp; Viaducto")) << "the ampersand is escaped in the file";
    revisaLineasNotarios(bytes, {"\t\t\t<notariospublicos:DescInmuebles>",
                                 "\t\t\t<notariospublicos:DatosOperacion NumInstrumentoNotarial=\"4521\" FechaInstNotarial=\"2025-03-04\" "
                                 "MontoOperacion=\"1500000.00\" Subtotal=\"1293103.448276\" IVA=\"206896.551724\" />",
                                 "\t\t\t<notariospublicos:DatosEnajenante CoproSocConyugalE=\"Si\" >",
                                 "\t\t\t\t<notariospublicos:DatosEnajenantesCopSC>",
                                 "\t\t\t\t\t<notariospublicos:DatosEnajenanteCopSC Nombre=\"Construcciones Pe\xC3\x91" "a &amp; Hijos\" "
                                 "RFC=\"CPH010101AB1\" Porcentaje=\"40.00\" />",
                                 "\t\t\t<notariospublicos:DatosAdquiriente CoproSocConyugalE=\"Si\" >",
                                 "\t\t\t</notariospublicos:DatosAdquiriente>"});

    // An optional value the clean-up would leave empty would be an empty
    // attribute the SAT's schema refuses: the file is refused, naming it;
    // one of blanks only is left out, and one the clean-up leaves as a blank
    // is written so (the schema keeps blanks in these texts).
    for (const auto& [valor, rechazado] : {std::pair{"`", true}, std::pair{" \t ", true}, std::pair{"\x0c", true}, std::pair{"   ", false}, std::pair{"` `", false}}) {
        SCOPED_TRACE(valor);
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DESCINMUEBLES SET NOINTERIOR = ? WHERE SERIE = ? AND FOLIO = ? AND PARTIDA = 1"),
                              {QString::fromLatin1(valor), g.serie, g.folio}));
        const cfdi40::DocumentoCargado d = cfdi40::CargarComprobante40(db(), g.serie, qint32(g.folio));
        EXPECT_EQ(!d.comprobante, rechazado);
        EXPECT_EQ(d.errores.join(u'\n').contains(QStringLiteral("el No. Interior del inmueble 1 solo tiene caracteres que el CFDI no admite")),
                  rechazado)
            << d.errores.join(u'\n').toStdString();
    }

    ASSERT_TRUE(BorrarTempNotarios(db(), {folioTemp, QStringLiteral("OTRO")}));
}

TEST_F(Notarios, FacturaConServiciosParcialesPasaLaRevisionDelSat)
{
    ui::ScopedRecordingMessages rec;
    ModeloSPConstruccion m(db(), kUsuario);
    m.cargar();
    EXPECT_EQ(m.datos.version, QStringLiteral("1.0"));
    m.datos.numPerLicoAut = QStringLiteral("LIC-2025/0042");
    m.datos.calle = QStringLiteral("AV. INSURGENTES SUR & EJE 7");
    m.datos.municipio = QStringLiteral("BENITO JUÁREZ");
    m.datos.codigoPostal = QStringLiteral("03100");
    const auto a = m.guardar();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->mensaje, QStringLiteral("El Estado es requerido."));
    m.datos.estado = QStringLiteral("Zacatecas");
    ASSERT_FALSE(m.guardar());
    m.datos.referencia = QStringLiteral("FRENTE AL PARQUE");
    ASSERT_FALSE(m.guardar()); // saving again replaces the staged row
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM TEMP_REGSPCONSTRUCCION WHERE QUIEN = ?"), {kUsuario}), 1);

    const auto g = factura(QStringLiteral("SER. PAR. CONSTRUCCION"));
    invoicing::LiberarComplementosCaptura(db(), invoicing::DocumentoCaptura{}, kUsuario);
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM TEMP_REGSPCONSTRUCCION WHERE QUIEN = ?"), {kUsuario}), 0);

    // A stored municipality or colonia of blanks goes out as it is (the
    // schema takes it); an empty street does not, and is refused before sealing.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE REGSPCONSTRUCCION SET IMBCALLE = '' WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
    const cfdi40::DocumentoCargado sinCalle = cfdi40::CargarComprobante40(db(), g.serie, qint32(g.folio));
    EXPECT_FALSE(sinCalle.comprobante);
    EXPECT_TRUE(sinCalle.errores.join(u'\n').contains(QStringLiteral("falta Calle"))) << sinCalle.errores.join(u'\n').toStdString();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE REGSPCONSTRUCCION SET IMBCALLE = ?, IMBMUNICIPIO = '   ', IMBCOLONIA = ' ' WHERE SERIE = ? AND FOLIO = ?"),
                          {m.datos.calle, g.serie, g.folio}));
    const QByteArray bytes = generaYRevisa(g, QStringLiteral("servicioparcial40"));
    revisaEnvoltura(bytes, "servicioparcial", "http://www.sat.gob.mx/servicioparcialconstruccion");
    const xml::Document doc = xml::Document::parse(bytes);
    const xml::Node i = todos(doc.root(), QStringLiteral("servicioparcial:Inmueble")).value(0);
    EXPECT_EQ(i.attribute(QStringLiteral("Municipio")) + u'|' + i.attribute(QStringLiteral("Colonia")), QStringLiteral("   | "));
    EXPECT_FALSE(i.hasAttribute(QStringLiteral("Localidad")));
    EXPECT_EQ(i.attribute(QStringLiteral("Estado")) + u'|' + i.attribute(QStringLiteral("Referencia")) + u'|' +
                  i.attribute(QStringLiteral("Calle")),
              QStringLiteral("32|FRENTE AL PARQUE|AV. INSURGENTES SUR & EJE 7"));
}

// Construction services chosen without their row: the empty wrapper, and
// the cadena of the same document without a complement.
TEST_F(Notarios, ServiciosParcialesSinSuFilaSoloDejanSuEnvoltura)
{
    const auto g = factura(QStringLiteral("SER. PAR. CONSTRUCCION"));
    ASSERT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM REGSPCONSTRUCCION WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}), 0);
    const QByteArray bytes = generaYRevisa(g, QStringLiteral("servicioparcial40_sin_fila"));
    EXPECT_TRUE(bytes.contains("\r\n\t<cfdi:Complemento>\r\n\t</cfdi:Complemento>\r\n")) << bytes.constData();
    EXPECT_FALSE(bytes.contains("servicioparcial")) << bytes.constData();
    const cfdi40::ResultadoGeneracion con = s_emp->genera(g);
    ASSERT_TRUE(con.ok) << con.errores.join(u'\n').toStdString();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET COMPLEMENTO = '' WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
    const cfdi40::ResultadoGeneracion sin = s_emp->genera(g);
    ASSERT_TRUE(sin.ok) << sin.errores.join(u'\n').toStdString();
    EXPECT_EQ(con.cadena, sin.cadena);
}

// The SAT's samples put into the tables as the capture would have stored
// them come back as the same nodes, and the SAT's transform of the file
// gives our cadena.
TEST_F(Notarios, MuestrasDelSatDesdeLasTablas)
{
    const auto g = factura(QString());
    const auto gs = factura(QStringLiteral("SER. PAR. CONSTRUCCION"), false);
    const auto leer = [](const char* archivo) {
        QFile f(test::satDir() + QStringLiteral("/examples/") + QString::fromLatin1(archivo));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return xml::Document::parse(f.readAll());
    };
    const QString estado = QStringLiteral("CAT_ENTIDADESFEDERATIVAS");

    // notariospublicos: keys back to the descriptions the rows keep.
    const xml::Document muestraNp = leer("cfdv40-notariospublicos.xml");
    const xml::Node np = todos(muestraNp.root(), QStringLiteral("notariospublicos:NotariosPublicos")).value(0);
    const xml::Node op = todos(np, QStringLiteral("notariospublicos:DatosOperacion")).value(0);
    const xml::Node no = todos(np, QStringLiteral("notariospublicos:DatosNotario")).value(0);
    const auto at = [](const xml::Node& n, const char* a) { return n.attribute(QString::fromLatin1(a)); };
    ASSERT_TRUE(db().exec(
        QStringLiteral("INSERT INTO NOTARIOSPUBLICOS (SERIE, FOLIO, VERSION, NUMINSTRUMENTONOTARIAL, FECHAINSTNOTARIAL, "
                       "MONTOOPERACION, SUBTOTAL, IVA, CURP, NUMNOTARIA, ENTIDADFEDERATIVA, ADSCRIPCION, COPROPIEDADENAJENANTE, "
                       "COPROPIEDADADQUIRIENTE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '0', '0')"),
        {g.serie, g.folio, at(np, "Version"), at(op, "NumInstrumentoNotarial").toInt(),
         QDate::fromString(at(op, "FechaInstNotarial"), Qt::ISODate), at(op, "MontoOperacion"), at(op, "Subtotal"), at(op, "IVA"),
         at(no, "CURP"), at(no, "NumNotaria").toInt(), descripcion(estado, QStringLiteral("CLAVE"), at(no, "EntidadFederativa")),
         at(no, "Adscripcion")}))
        << db().lastError().toStdString();
    int partida = 0;
    for (const xml::Node& i : todos(np, QStringLiteral("notariospublicos:DescInmueble")))
        ASSERT_TRUE(db().exec(
            QStringLiteral("INSERT INTO DESCINMUEBLES (SERIE, FOLIO, PARTIDA, TIPOINMUEBLE, CALLE, NOEXTERIOR, NOINTERIOR, COLONIA, "
                           "LOCALIDAD, REFERENCIA, MUNICIPIO, ESTADO, PAIS, CODIGOPOSTAL) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {g.serie, g.folio, ++partida, descripcion(QStringLiteral("CAT_TIPOINMUEBLE"), QStringLiteral("CLAVE"), at(i, "TipoInmueble")),
             at(i, "Calle"), at(i, "NoExterior"), at(i, "NoInterior"), at(i, "Colonia"), at(i, "Localidad"), at(i, "Referencia"),
             at(i, "Municipio"), descripcion(estado, QStringLiteral("CLAVE"), at(i, "Estado")),
             descripcion(QStringLiteral("CAT_PAIS"), QStringLiteral("C_PAIS"), at(i, "Pais")), at(i, "CodigoPostal")}));
    for (const auto& [tipo, elemento] : {std::pair{kEnajenante, "notariospublicos:DatosUnEnajenante"},
                                         std::pair{kAdquiriente, "notariospublicos:DatosUnAdquiriente"}}) {
        const xml::Node p = todos(np, QString::fromLatin1(elemento)).value(0);
        ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO ENAJENANTESYADQUIRIENTES (SERIE, FOLIO, PARTIDA, ENAJENANTEOADQUIRIENTE, "
                                             "NOMBRE, APELLIDOPATERNO, APELLIDOMATERNO, RFC, CURP, PORCENTAJE) "
                                             "VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?, 0)"),
                              {g.serie, g.folio, tipo, at(p, "Nombre"), at(p, "ApellidoPaterno"), at(p, "ApellidoMaterno"),
                               at(p, "RFC"), at(p, "CURP")}));
    }

    // servicioparcial: the row as stored, blanks included.
    const xml::Document muestraSp = leer("cfdv40-servicioparcial.xml");
    const xml::Node sp = todos(muestraSp.root(), QStringLiteral("servicioparcial:parcialesconstruccion")).value(0);
    const xml::Node si = todos(sp, QStringLiteral("servicioparcial:Inmueble")).value(0);
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO REGSPCONSTRUCCION (SERIE, FOLIO, VERSION, NUMPERLICOAUT, IMBCALLE, IMBNUMEXTERIOR, "
                                         "IMBNUMINTERIOR, IMBCOLONIA, IMBLOCALIDAD, IMBREFERENCIA, IMBMUNICIPIO, IMBESTADO, IMBCODIGOPOSTAL) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          {gs.serie, gs.folio, at(sp, "Version"), at(sp, "NumPerLicoAut"), at(si, "Calle"), at(si, "NoExterior"),
                           at(si, "NoInterior"), at(si, "Colonia"), at(si, "Localidad"), at(si, "Referencia"), at(si, "Municipio"),
                           descripcion(estado, QStringLiteral("CLAVE"), at(si, "Estado")), at(si, "CodigoPostal")}));

    const QByteArray bytesNp = generaYRevisa(g, QStringLiteral("muestra_notarios40"));
    revisaLineasNotarios(bytesNp, {"\t\t\t<notariospublicos:DatosEnajenante CoproSocConyugalE=\"No\" >",
                                   "\t\t\t\t<notariospublicos:DatosUnEnajenante Nombre=\"Jes\xC3\xBAs\" ApellidoPaterno=\"Lim\xC3\xB3n\" "
                                   "ApellidoMaterno=\"Guerrero\" RFC=\"LIGJ8408112U5\" CURP=\"LIGJ840811HNLMRS02\" />",
                                   "\t\t\t<notariospublicos:DatosAdquiriente CoproSocConyugalE=\"No\" >"});
    const xml::Document dn = xml::Document::parse(bytesNp);
    EXPECT_EQ(recorrido(todos(dn.root(), QStringLiteral("notariospublicos:NotariosPublicos")).value(0)), recorrido(np));
    const xml::Document ds = xml::Document::parse(generaYRevisa(gs, QStringLiteral("muestra_servicioparcial40")));
    EXPECT_EQ(recorrido(todos(ds.root(), QStringLiteral("servicioparcial:parcialesconstruccion")).value(0)), recorrido(sp));

    // A description no longer in its catalogue refuses the document.
    const struct {
        const char* nombre;
        QString cambio;
        EmpresaReal::Guardado doc;
        const char* razon;
    } casos[] = {
        {"tipo", QStringLiteral("UPDATE DESCINMUEBLES SET TIPOINMUEBLE = 'Castillo'"), g, "Tipo Inmueble \"Castillo\" del inmueble 1"},
        {"notario", QStringLiteral("UPDATE NOTARIOSPUBLICOS SET ENTIDADFEDERATIVA = 'Narnia'"), g, "Entidad Federativa del notario"},
        {"obra", QStringLiteral("UPDATE REGSPCONSTRUCCION SET IMBESTADO = 'Narnia'"), gs, "el Estado \"Narnia\""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_TRUE(db().exec(c.cambio + QStringLiteral(" WHERE SERIE = ? AND FOLIO = ?"), {c.doc.serie, c.doc.folio}));
        const cfdi40::DocumentoCargado d = cfdi40::CargarComprobante40(db(), c.doc.serie, qint32(c.doc.folio));
        EXPECT_FALSE(d.comprobante);
        EXPECT_TRUE(d.errores.join(u'\n').contains(QString::fromUtf8(c.razon))) << d.errores.join(u'\n').toStdString();
    }
}

} // namespace

// The stamped invoice prints the construction services block with the
// permit and the property's address, under the UUID, the stamp's cadena
// and the QR code.
namespace {

// The construction services data a user stages for the next invoice.
void estagaObra(db::Db& db)
{
    ModeloSPConstruccion m(db, kUsuario);
    m.cargar();
    m.datos.numPerLicoAut = QStringLiteral("LIC-2025/0042");
    m.datos.calle = QStringLiteral("AV. INSURGENTES SUR & EJE 7");
    m.datos.noExterior = QStringLiteral("1602");
    m.datos.colonia = QStringLiteral("CREDITO CONSTRUCTOR");
    m.datos.municipio = QStringLiteral("BENITO JUÁREZ");
    m.datos.codigoPostal = QStringLiteral("03100");
    m.datos.estado = QStringLiteral("Zacatecas");
    m.datos.referencia = QStringLiteral("FRENTE AL PARQUE");
    ASSERT_FALSE(m.guardar());
}

const QStringList kBloqueObra{QStringLiteral("DATOS COMPLEMENTO SERVICIOS PARCIALES DE CONSTRUCCION"), QStringLiteral("LIC-2025/0042"),
                              QStringLiteral("DATOS DEL INMUEBLE"), QStringLiteral("AV. INSURGENTES SUR & EJE 7"), QStringLiteral("1602"),
                              QStringLiteral("03100"), QStringLiteral("CREDITO CONSTRUCTOR"), QStringLiteral("BENITO JUÁREZ"),
                              QStringLiteral("FRENTE AL PARQUE")};

} // namespace

// What the capture staged goes with the next saved document whatever its
// complement; only a document of the complement writes its node.
TEST_F(Notarios, LaObraCapturadaSeGuardaConElDocumento)
{
    ui::ScopedRecordingMessages rec;
    const QString filasDe = QStringLiteral("SELECT COUNT(*) FROM REGSPCONSTRUCCION WHERE SERIE = ? AND FOLIO = ?");
    const auto nada = factura(QString());
    EXPECT_EQ(cuenta(filasDe, {nada.serie, nada.folio}), 0) << "nothing staged, nothing stored";

    estagaObra(db());
    const auto g = factura(QString());
    EXPECT_EQ(cuenta(filasDe, {g.serie, g.folio}), 1);
    invoicing::LiberarComplementosCaptura(db(), invoicing::DocumentoCaptura{}, kUsuario);
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM TEMP_REGSPCONSTRUCCION WHERE QUIEN = ?"), {kUsuario}), 0);
    const xml::Document doc = xml::Document::parse(generaYRevisa(g, QStringLiteral("obra_sin_complemento40")));
    EXPECT_TRUE(todos(doc.root(), QStringLiteral("servicioparcial:parcialesconstruccion")).isEmpty());
}

TEST_F(Notarios, FacturaConServiciosParcialesSeImprimeConSuBloque)
{
    NUV_REQUIERE_IMPRESO();
    printing::InstalaImpresoComplementos();
    ui::ScopedRecordingMessages rec;
    estagaObra(db());
    const auto g = factura(QStringLiteral("SER. PAR. CONSTRUCCION"));
    ASSERT_NE(g.folio, 0);
    const test::ImpresoPdf p = test::TimbraEImprime(*s_emp, g, QStringLiteral("FACTURAS"), QStringLiteral("complementos"));
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    test::EnOrden(p.texto, kBloqueObra);
    test::RevisaTimbreImpreso(db(), p, g.serie, g.folio);
}

// The pagaré of a document of another branch is signed at branch '1'.
TEST_F(Notarios, ServiciosParcialesDeOtraSucursalSeExpidenEnLaSucursalUno)
{
    NUV_REQUIERE_IMPRESO();
    printing::InstalaImpresoComplementos();
    ui::ScopedRecordingMessages rec;
    QString e;
    ASSERT_TRUE(s_emp->migraSucursal(QStringLiteral("2"), &e, QStringLiteral("MONTERREY"))) << e.toStdString();
    ASSERT_TRUE(s_emp->agregaSerie(QStringLiteral("SP2"), QStringLiteral("Facturas"), &e)) << e.toStdString();
    ASSERT_TRUE(s_emp->mueveSerie(QStringLiteral("SP2"), QStringLiteral("2"), &e)) << e.toStdString();
    estagaObra(db());
    EmpresaReal::Captura c = EmpresaReal::capturaFactura();
    c.sucursal = QStringLiteral("2");
    c.serie = QStringLiteral("SP2");
    c.complementos = QStringLiteral("SER. PAR. CONSTRUCCION");
    const auto g = s_emp->captura(c, &e);
    ASSERT_NE(g.folio, 0) << e.toStdString();
    ASSERT_EQ(db().scalar(QStringLiteral("SELECT CIUDAD FROM SUCURSALES WHERE SUCURSAL = '2'")).toString(), QStringLiteral("MONTERREY"));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET PAGARE = '3/30', PLAZO = '30' WHERE SERIE = ? AND FOLIO = ?"),
                          {g.serie, g.folio}));
    const test::ImpresoPdf p = test::TimbraEImprime(*s_emp, g, QStringLiteral("FACTURAS"), QStringLiteral("obra_sucursal"), true);
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    const auto& d = p.impresion.diseno;
    ASSERT_TRUE(d);
    EXPECT_EQ(d->name, QStringLiteral("ArFacturaSPC33"));
    for (const char* lugar : {"Label43", "Label73"})
        EXPECT_EQ(d->at(QLatin1String(lugar)).text, QStringLiteral("CIUDAD DE MEXICO, CIUDAD DE MEXICO")) << lugar;
    test::SinEncimados(test::CarpetaPdf(QStringLiteral("obra_sucursal")) + g.serie + QString::number(g.folio) + QStringLiteral(".PDF"));
}

// Generate prints the invoice on the construction services layout: the
// issuer's RFC in three parts, the branch's city as the place of issue, the
// block after the lines, the total under the local-tax slots and the footer
// at its height without extras; printed again, what its stored rows give.
// Its preview shows the same and leaves every table as it was, the staged
// data kept for the real save.
TEST_F(Notarios, GenerarYVistaPreviaDeServiciosParcialesEnSuDiseno)
{
    NUV_REQUIERE_IMPRESO();
    printing::InstalaImpresoComplementos();
    ui::ScopedRecordingMessages rec;
    estagaObra(db());
    const auto g = factura(QStringLiteral("SER. PAR. CONSTRUCCION"));
    ASSERT_NE(g.folio, 0);
    const test::ImpresoPdf p = test::TimbraEImprime(*s_emp, g, QStringLiteral("FACTURAS"), QStringLiteral("obra_captura"), true);
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    const auto& d = p.impresion.diseno;
    ASSERT_TRUE(d);
    EXPECT_EQ(d->name, QStringLiteral("ArFacturaSPC33"));
    EXPECT_TRUE(d->descargado()) << "option 1 writes the PDF and closes";
    test::EnOrden(p.texto, QStringList{QStringLiteral("FACTURA"), QStringLiteral("RFC: EKU-900317-3C9"),
                                       QStringLiteral("CIUDAD DE MEXICO, CIUDAD DE MEXICO")} +
                               kBloqueObra + QStringList{QStringLiteral("ESTE DOCUMENTO ES UNA REPRESENTACION IMPRESA DE UN CFDI")});
    test::RevisaTimbreImpreso(db(), p, g.serie, g.folio);
    EXPECT_EQ(d->at(QStringLiteral("txtExpedidoEn")).text, QStringLiteral("CIUDAD DE MEXICO, CIUDAD DE MEXICO"));
    // No second withholding or IEPS: the total under the local-tax slots.
    EXPECT_EQ(d->at(QStringLiteral("Field28")).top(), 1270);
    EXPECT_FALSE(d->at(QStringLiteral("Label69")).visible);
    EXPECT_EQ(d->sectionAt(QStringLiteral("ReportFooter")).height, 3570);
    // The payment row's captions print whole at their own 8.5 pt, on the
    // printout and on its preview.
    const auto captionsDePago = [](const printing::ReporteDocumento& diseno) {
        ASSERT_TRUE(diseno.pages);
        const struct {
            const char *control, *caption;
        } captions[] = {{"lblMetodoPago", "Forma de pago:"}, {"Label78", "Metodo de Pago:"}};
        for (const auto& c : captions) {
            const report::Item* item = diseno.pages->find(QLatin1String(c.control));
            ASSERT_TRUE(item) << diseno.name.toStdString() << ' ' << c.control;
            EXPECT_EQ(item->text, QLatin1String(c.caption)) << diseno.name.toStdString();
            EXPECT_EQ(item->font.size, 8.5) << diseno.name.toStdString() << ' ' << c.control;
        }
    };
    captionsDePago(*d);
    test::SinEncimados(test::CarpetaPdf(QStringLiteral("obra_captura")) + g.serie + QString::number(g.folio) + QStringLiteral(".PDF"));
    // A printed copy shows euros for "EUROS" and "E" only, once trimmed.
    test::RevisaEuros(*s_emp, g, QStringLiteral("obra_moneda"), d->name,
                      {{"EUR", false}, {"euros", false}, {"Euro", false}, {"E", true}, {" EUROS ", true}});
    // Printed again from its stored rows: the captions as stored, the block
    // by the serie as handed over, and a printout without its header row.
    test::RevisaFilasComplemento33(*s_emp, g, &printing::ImprimirFacturaSPC, QStringLiteral("obra_filas"), QStringLiteral("LIC-2025/0042"));

    EmpresaReal::Captura c = EmpresaReal::capturaFactura();
    c.complementos = QStringLiteral("SER. PAR. CONSTRUCCION");
    estagaObra(db());
    const QMap<QString, qint64> antes = test::FilasPorTabla(db());
    const printing::ResultadoVistaPrevia v = test::VistaPreviaDe(*s_emp, c);
    ASSERT_TRUE(v.ok) << v.error.toStdString();
    EXPECT_EQ(v.diseno->name, QStringLiteral("ArFacturaSPC33Preview"));
    EXPECT_FALSE(v.diseno->descargado()) << "a preview stays open";
    captionsDePago(*v.diseno);
    {
        const QString carpeta = test::CarpetaPdf(QStringLiteral("obra_vista"));
        QDir().mkpath(carpeta);
        ASSERT_TRUE(report::exportPdf(*v.diseno->pages, carpeta + QStringLiteral("vista.PDF")));
        test::SinEncimados(carpeta + QStringLiteral("vista.PDF"));
    }
    test::EnOrden(test::TextoPaginas(*v.diseno), QStringList{QStringLiteral("VISTA PREVIA")} + kBloqueObra);
    EXPECT_EQ(test::FilasPorTabla(db()), antes);
    // The staged data is still the user's, for the real save.
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM TEMP_REGSPCONSTRUCCION WHERE QUIEN = ? AND SERIE = ''"), {kUsuario}), 1);
}

// "Incluir detalle de impuestos en PDF" reaches the construction services
// layout: ticked, Generate and Vista previa print each line's taxes under it
// and the customs data under the line that has them; unticked, neither.
TEST_F(Notarios, ServiciosParcialesConElDetalleDeImpuestosPorPartida)
{
    NUV_REQUIERE_IMPRESO();
    printing::InstalaImpresoComplementos();
    ui::ScopedRecordingMessages rec;
    EmpresaReal::Captura c = EmpresaReal::capturaFactura();
    c.complementos = QStringLiteral("SER. PAR. CONSTRUCCION");
    c.lineas[0].aduanas = {{.fecha = QDate(2024, 3, 15), .aduana = QStringLiteral("NUEVO LAREDO, NUEVO LAREDO, TAMAULIPAS."),
                            .patente = QStringLiteral("3001"), .numPedimento = QStringLiteral("4000123")}};
    const QString pedimento = QStringLiteral("24  24  3001  4000123");
    const auto revisa = [&](const QString& texto, bool detallado) {
        EXPECT_EQ(texto.count(QStringLiteral("Impuestos por Partida")), detallado ? 2 : 0) << texto.toStdString();
        EXPECT_EQ(texto.count(QStringLiteral("Datos Aduanales")), detallado ? 1 : 0) << texto.toStdString();
        EXPECT_EQ(test::SinBlancos(texto).contains(test::SinBlancos(pedimento)), detallado);
        test::EnOrden(texto, kBloqueObra);
    };
    for (const bool detallado : {true, false}) {
        SCOPED_TRACE(detallado);
        estagaObra(db());
        QString e;
        const auto g = s_emp->captura(c, &e);
        ASSERT_NE(g.folio, 0) << e.toStdString();
        cfdi40::ResultadoGeneracion gen;
        const test::ImpresoPdf p = test::GeneraEImprime(*s_emp, g, qint16(detallado ? 1 : 0), &gen);
        ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
        QFile xml(gen.rutaXml);
        ASSERT_TRUE(xml.open(QIODevice::ReadOnly)) << gen.rutaXml.toStdString();
        const QByteArray bytes = xml.readAll();
        EXPECT_TRUE(bytes.contains(("NumeroPedimento=\"" + pedimento + "\"").toUtf8()));
        const auto check = cfdi40::prueba::revisarConSatYReglas(
            QStringLiteral("obra_detalle%1_").arg(int(detallado)) + test::testEngineName(), bytes, gen.cadena);
        EXPECT_EQ(check.codigo, 0) << check.salida.toStdString();
        revisa(p.texto, detallado);
        test::SinEncimados(s_emp->salida() + g.serie + QString::number(g.folio) + QStringLiteral(".PDF"));

        estagaObra(db());
        const printing::ResultadoVistaPrevia v = test::VistaPreviaDe(*s_emp, c, qint16(detallado ? 1 : 0));
        ASSERT_TRUE(v.ok) << v.error.toStdString();
        EXPECT_EQ(v.diseno->name, QStringLiteral("ArFacturaSPC33Preview"));
        revisa(test::TextoPaginas(*v.diseno), detallado);
        const QString carpeta = test::CarpetaPdf(QStringLiteral("obra_detalle"));
        QDir().mkpath(carpeta);
        const QString vista = carpeta + QStringLiteral("vista%1.PDF").arg(int(detallado));
        ASSERT_TRUE(report::exportPdf(*v.diseno->pages, vista));
        test::SinEncimados(vista);
    }
}
