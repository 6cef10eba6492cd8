// Copy of an older product's issuer, branches, customers and articles into a
// company made as users make one. The older database is written from a
// small script of the older layout: it is the source, not a table this
// program creates.
#include "EmpresaReal.h"
#include "support/TestPaths.h"
#include "company/BaseDatosEmpresa.h"
#include "company/EmpresaDatos.h"
#include "mantenimiento/FrmMigracionDatos.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QDateTime>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QDir>
#include <QTemporaryDir>

using namespace nuv;
using namespace nuv::mantenimiento;

namespace {

const char* const kEsquemaAnterior[] = {
    "CREATE TABLE VARSIS (EMPRESA varchar(150) NULL, CONTRIBUYENTE varchar(150) NULL, DIRECCION varchar(150) NULL, "
    "COLONIA varchar(150) NULL, CIUDAD varchar(100) NULL, DELEGACION varchar(150) NULL, ESTADO varchar(100) NULL, "
    "PAIS varchar(150) NULL, CP varchar(10) NULL, LADA varchar(10) NULL, TELEFONO varchar(15) NULL, TELEFONO2 "
    "varchar(15) NULL, FAX varchar(15) NULL, RFC varchar(30) NULL, LOGOTIPO varchar(250) NULL, DOMINIO varchar(100) "
    "NULL, REMITENTE varchar(100) NULL, USUARIOCORREO varchar(50) NULL, PASSWORDCORREO varchar(50) NULL, PUERTOCORREO "
    "varchar(10) NULL, SERVICIO bit NULL, PAGARE bit NULL, GARANTIA bit NULL, PROMOCIONES bit NULL, CUPONES bit NULL, "
    "TSERVICIO varchar(2500) NULL, TGARANTIA varchar(2500) NULL, TPROMOCIONES varchar(2500) NULL, TCUPONES "
    "varchar(2500) NULL, LIMITEDIA int NULL, LIMITEDIAFOLIO int NULL, MENSAJEFOLIO varchar(200) NULL, LIMITEDIAARCHIVO "
    "int NULL, MENSAJECERTIFICADO varchar(200) NULL, REQUIEREAUTENTICACION bit NULL, PINTERES money NULL, PPLAZO "
    "varchar(50) NULL, DESGLOCE int NULL, QUE char(1) NULL, QUIEN varchar(15) NULL, CUANDO datetime NULL, DONDE "
    "varchar(20) NULL)",
    "CREATE TABLE SUCURSALES (SUCURSAL varchar(10) NOT NULL, DESCRIPCION varchar(250) NULL, DIRECCION varchar(250) NULL, "
    "COLONIA varchar(100) NULL, CIUDAD varchar(100) NULL, DELEGACION varchar(100) NULL, ESTADO varchar(100) NULL, PAIS "
    "varchar(25) NULL, CP varchar(10) NULL, LADA varchar(10) NULL, TELEFONO varchar(15) NULL, TELEFONO2 varchar(15) NULL, "
    "FAX varchar(15) NULL, SERIEFACTURA varchar(10) NULL, SERIENOTACREDITO varchar(10) NULL, SERIENOTACARGO varchar(10) "
    "NULL, SERIENOTADESCUENTO varchar(10) NULL, SERIETRASLADO varchar(10) NULL, IVA int NULL, RETIVA int NULL, RETISR "
    "int NULL, QUE char(1) NULL, QUIEN varchar(15) NULL, CUANDO datetime NULL, DONDE varchar(20) NULL, REGIMEN "
    "varchar(100) NULL)",
    "CREATE TABLE CLIENTES (CONTRIBUYENTE varchar(200) NULL, RFC varchar(20) NULL, DIRECCION varchar(200) NULL, COLONIA "
    "varchar(200) NULL, CIUDAD varchar(200) NULL, DELEGACION varchar(100) NULL, CP varchar(50) NULL, ESTADO varchar(100) "
    "NULL, PAIS varchar(150) NULL, PLAZO varchar(200) NULL, CORREO varchar(500) NULL, METODOPAGO varchar(100) NULL, "
    "NUMCTAPAG varchar(100) NULL)",
    "CREATE TABLE ARTICULOS (ARTICULO varchar(25) NULL, DESCRIPCION varchar(1500) NULL, UNIDAD varchar(10) NULL, "
    "PRECIO money NULL)",
};

// An older instance holding databases of the older layout.
struct InstanciaAnterior {
    std::unique_ptr<test::TestDatabase> t;
    std::unique_ptr<db::Db> c;

    bool crea(const QStringList& bases, QString* error)
    {
        t = test::TestDatabase::create(error);
        if (!t)
            return false;
        c = t->openAnother();
        for (const QString& b : bases) {
            if (!c->createDatabase(b) || !c->use(b)) {
                *error = c->lastError();
                return false;
            }
            for (const char* ddl : kEsquemaAnterior) {
                if (!c->execDdl(QString::fromLatin1(ddl))) {
                    *error = c->lastError();
                    return false;
                }
            }
        }
        return true;
    }
    bool inserta(const QString& base, const QString& tabla, const QStringList& columnas, const QVariantList& valores)
    {
        return c->use(base) && c->exec(db::insertStatement(tabla, columnas), valores);
    }
    ConexionAnterior conexion() const
    {
        ConexionAnterior a;
        a.conexion = t->settings();
        a.servidor = QStringLiteral("anterior");
        return a;
    }
};

// The company made through the real editors, current on the program-wide
// connection as after a login.
struct Empresa {
    std::unique_ptr<test::TestDatabase> t;
    test::EmpresaReal emp;

    bool crea(QString* error)
    {
        t = test::TestDatabase::create(error);
        if (!t || !emp.crear(t->db(), t->settings(), error))
            return false;
        shell::Sistema& s = shell::sistema();
        s.ConexionBD = t->openAnother();
        s.BaseDatosEmpresa = company::NombreBaseDatosEmpresa(1);
        s.RFCRegistro = test::EmpresaReal::kRfcEmisor;
        s.NombreProducto = QStringLiteral("NUVCFDIR");
        return s.ConexionBD->use(s.BaseDatosEmpresa);
    }
    ~Empresa() { shell::sistema().ConexionBD.reset(); }

    db::Db& db() { return t->db(); }
    QList<QStringList> filas(const QString& sql, int columnas)
    {
        QList<QStringList> r;
        db::Query q = db().query(sql);
        while (q.next()) {
            QStringList f;
            for (int i = 0; i < columnas; ++i)
                f << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            r << f;
        }
        return r;
    }
};

// An older instance holding the databases named, and the company; skipped
// where the engine is not available.
#define ESCENARIO(a, emp, ...)                                     \
    NUV_REQUIRE_SAT();                                             \
    InstanciaAnterior a;                                           \
    Empresa emp;                                                   \
    {                                                              \
        QString e_;                                                \
        if (!a.crea(__VA_ARGS__, &e_))                             \
            GTEST_SKIP() << e_.toStdString();                      \
        ASSERT_TRUE(emp.crea(&e_)) << e_.toStdString();            \
    }

const QStringList kColsSucursal{"SUCURSAL",     "DESCRIPCION",      "DIRECCION",      "PAIS",
                                "SERIEFACTURA", "SERIENOTACREDITO", "IVA",            "REGIMEN"};

// The window of a user who connects to the older CFD instance and picks a database.
struct Ventana {
    FrmMigrarDatos w;
    explicit Ventana(const InstanciaAnterior& a)
    {
        w.conexionSistema = [&a](SistemaAnterior) { return a.conexion(); };
        w.nombreEquipo = [] { return QStringLiteral("CAJA1"); };
    }
    void elige(const QString& base)
    {
        w.CmdConectarNuvfac_Click();
        w.CmbBDNuvfac->setCurrentIndex(w.CmbBDNuvfac->findText(base));
        w.CmbBDNuvfac_Click();
    }
    QStringList log() const
    {
        QStringList l;
        for (int i = 0; i < w.List1->count(); ++i)
            l << w.List1->item(i)->text();
        return l;
    }
};

} // namespace

TEST(Migracion, CopiesAllFourPartsIntoARealCompany)
{
    ESCENARIO(a, emp, QStringList{"NUVFAC2015"});
    const QList<QStringList> antes = emp.filas("SELECT SUCURSAL, DIRECCION FROM SUCURSALES", 2);
    ASSERT_EQ(antes.size(), 1);
    const QString direccionEmpresa = antes[0][1];

    const QString base = QStringLiteral("NUVFAC2015");
    // Issuer: apostrophes and trailing blanks kept, a NULL switch reads as
    // 1, a NULL date and NULL numbers go in as the empty text (the base date
    // and 0), the mail password is sealed.
    ASSERT_TRUE(a.inserta(base, "VARSIS",
                          {"EMPRESA", "CONTRIBUYENTE", "DIRECCION", "COLONIA", "RFC", "PASSWORDCORREO", "SERVICIO",
                           "PAGARE", "TCUPONES", "LIMITEDIA", "PINTERES", "CUANDO"},
                          {"VIEJA", "VIEJA SA", "CALLE O'HIGGINS 5  ", "centro", "VIE010101AA1", "s3cr'eto", QVariant(),
                           0, "2x1 en 'martes'", 5, "2.5", QVariant()}));
    // Branches: one at the company's address, one new without series.
    ASSERT_TRUE(a.inserta(base, "SUCURSALES", kColsSucursal,
                          {"7", "MATRIZ VIEJA", direccionEmpresa, "MEXICO", "F", "NC", 16, QVariant()}));
    ASSERT_TRUE(a.inserta(base, "SUCURSALES", kColsSucursal,
                          {"8", "NORTE", "AV NORTE 1", "MEXICO", QVariant(), QVariant(), QVariant(), "601"}));
    // Customers: the company's own (by name), a new one twice, a NULL mail.
    const QStringList cc{"CONTRIBUYENTE", "RFC", "CORREO", "PLAZO"};
    ASSERT_TRUE(a.inserta(base, "CLIENTES", cc, {"UNIVERSIDAD ROBOTICA ESPAÑOLA", "URE180429TM6", "u@x.mx", "30"}));
    ASSERT_TRUE(a.inserta(base, "CLIENTES", cc, {"FERRETERIA D'LUNA", "FLU010101AA1", QVariant(), "15"}));
    ASSERT_TRUE(a.inserta(base, "CLIENTES", cc, {"FERRETERIA D'LUNA", "FLU020202BB2", "f@x.mx", "60"}));
    // Articles: a known description takes the older code, unit and price.
    const QStringList ca{"ARTICULO", "DESCRIPCION", "UNIDAD", "PRECIO"};
    ASSERT_TRUE(a.inserta(base, "ARTICULOS", ca, {"VIEJO-1", "ASESORÍA TÉCNICA", "HORA", "1250.5"}));
    ASSERT_TRUE(a.inserta(base, "ARTICULOS", ca, {"CLAVO", "CLAVO 1\"", "PZA", QVariant()}));

    ui::ScopedRecordingMessages mensajes;
    Ventana v(a);
    v.elige(base);
    EXPECT_EQ(v.w.LblRfcOrigen->text(), "VIE010101AA1");
    EXPECT_EQ(v.w.LblRfcDestino->text(), test::EmpresaReal::kRfcEmisor);
    EXPECT_EQ(v.w.LblTotalRegistrosSucursales->text(), "2 Registros");
    EXPECT_EQ(v.w.LblTotalRegistrosClientes->text(), "3 Registros");
    EXPECT_EQ(v.w.MSFGSucursalesCFD->rowCount(), 2);
    // A branch without series shows NULL; the issuer's NULL switch shows 1.
    EXPECT_EQ(v.w.MSFGSucursalesCFD->item(1, 13)->text(), "NULL");
    EXPECT_EQ(v.w.MSFGContribuyenteCFD->item(0, 19)->text(), "1");
    EXPECT_EQ(v.w.MSFGContribuyenteCFD->horizontalHeaderItem(19)->text(), "servicio");

    v.w.ChkContribuyente->setChecked(true);
    v.w.ChkSucursales->setChecked(true);
    // Copy? issuer has an address, update? the company has a branch, update?
    mensajes.box.answers = {true, true, true};
    v.w.CmdCopiarCFDaCFDi_Click();
    EXPECT_EQ(mensajes.box.texts().last(), "Se copiaron los registros por favor revise sus datos");
    // The three questions carry the warning icon, under the program's title.
    ASSERT_GE(mensajes.box.entries.size(), 3);
    EXPECT_TRUE(mensajes.box.entries[0].text.startsWith(" ¿Esta Seguro de Actualizar los Datos a la BD Actual?"));
    EXPECT_TRUE(mensajes.box.entries[1].text.startsWith("Ya Tiene El Contribuyente Direccion"));
    EXPECT_TRUE(mensajes.box.entries[2].text.startsWith("Ya Existe una Sucursal"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mensajes.box.entries[i].kind, ui::RecordingMessageBox::Kind::Question) << i;
        EXPECT_EQ(mensajes.box.entries[i].icon, ui::RecordingMessageBox::Icon::Warning) << i;
        EXPECT_EQ(mensajes.box.entries[i].title, ui::productTitle()) << i;
    }
    EXPECT_EQ(mensajes.box.entries.last().kind, ui::RecordingMessageBox::Kind::Plain);
    EXPECT_EQ(mensajes.box.texts().size(), 4) << mensajes.box.texts().join('\n').toStdString();
    // Disconnected and emptied.
    EXPECT_FALSE(v.w.conectado());
    EXPECT_EQ(v.w.List1->count(), 0);
    EXPECT_EQ(v.w.CmbBDNuvfac->count(), 0);

    const QList<QStringList> emisor = emp.filas(
        "SELECT CONTRIBUYENTE, RFC, DIRECCION, COLONIA, SERVICIO, PAGARE, TCUPONES, LIMITEDIA, CUANDO, PASSWORDCORREO, "
        "LIMITEDIAFOLIO, DESGLOCE, REQUIEREAUTENTICACION FROM VARSIS",
        13);
    ASSERT_EQ(emisor.size(), 1);
    // Name and RFC stay the company's own.
    EXPECT_EQ(emisor[0].mid(0, 8), (QStringList{test::EmpresaReal::kNombreEmisor, test::EmpresaReal::kRfcEmisor,
                                                "CALLE O'HIGGINS 5  ", "centro", "1", "0", "2x1 en 'martes'", "5"}));
    EXPECT_EQ(QDateTime::fromString(emisor[0][8].left(19), Qt::ISODate), QDateTime(QDate(1900, 1, 1), QTime(0, 0)))
        << emisor[0][8].toStdString();
    EXPECT_EQ(emisor[0].mid(10), (QStringList{"0", "0", "1"}));
    EXPECT_DOUBLE_EQ(emp.filas("SELECT PINTERES FROM VARSIS", 1).value(0).value(0).toDouble(), 2.5);
    const QString guardada = emisor[0][9];
    EXPECT_NE(guardada, "s3cr'eto");
    EXPECT_TRUE(company::ProteccionCuenta::esProtegida(guardada));
    EXPECT_EQ(company::ProteccionCuenta::deInstalacion()->recuperar(guardada), std::optional<QString>("s3cr'eto"));

    // The single-branch edition updates by address: the company's branch
    // takes the older number; the branch at an unknown address adds nothing.
    EXPECT_EQ(emp.filas("SELECT SUCURSAL, DESCRIPCION, SERIEFACTURA, IVA, REGIMEN FROM SUCURSALES", 5),
              (QList<QStringList>{{"7", "MATRIZ VIEJA", "F", "16", ""}}));

    EXPECT_EQ(emp.filas("SELECT CONTRIBUYENTE, RFC, CORREO, PLAZO FROM CLIENTES ORDER BY CONTRIBUYENTE", 4),
              (QList<QStringList>{{"FERRETERIA D'LUNA", "FLU020202BB2", "f@x.mx", "60"},
                                  {"UNIVERSIDAD ROBOTICA ESPAÑOLA", "URE180429TM6", "u@x.mx", "30"}}));
    const QList<QStringList> articulos =
        emp.filas("SELECT ARTICULO, DESCRIPCION, UNIDAD, PRECIO, CLAVEPRODSERV FROM ARTICULOS ORDER BY ARTICULO", 5);
    ASSERT_EQ(articulos.size(), 4);
    EXPECT_EQ(articulos[0].mid(0, 4), (QStringList{"CLAVO", "CLAVO 1\"", "PZA", "<null>"}));
    // Matched by description: the older code, unit and price, the later
    // columns (product key) kept.
    EXPECT_EQ(articulos[3][0], "VIEJO-1");
    EXPECT_EQ(articulos[3][2], "HORA");
    EXPECT_DOUBLE_EQ(articulos[3][3].toDouble(), 1250.5);
    EXPECT_EQ(articulos[3][4], "81111500");
}

TEST(Migracion, FailingPartEndsTheCopyAndKeepsWhatWasWrittenBefore)
{
    ESCENARIO(a, emp, QStringList{"VEZARODO", "SINARTICULOS"});
    const QString base = QStringLiteral("VEZARODO");
    const QStringList cc{"CONTRIBUYENTE", "RFC"};
    ASSERT_TRUE(a.inserta(base, "VARSIS", {"EMPRESA", "DIRECCION"}, {"VIEJA", "CALLE VIEJA 1"}));
    ASSERT_TRUE(a.inserta(base, "CLIENTES", cc, {"NUEVO UNO", "NUE010101AA1"}));
    // An RFC wider than the company's column: the customer part fails.
    ASSERT_TRUE(a.inserta(base, "CLIENTES", cc, {"NUEVO DOS", "NUE010101AA1XXXX"}));
    ASSERT_TRUE(a.inserta(base, "ARTICULOS", {"ARTICULO", "DESCRIPCION"}, {"A-9", "ARTICULO NUEVO"}));
    ASSERT_TRUE(a.inserta(base, "SUCURSALES", kColsSucursal, {"9", "SUR", "AV SUR", "MEXICO", "S", "", 16, ""}));
    const QList<QStringList> clientesAntes = emp.filas("SELECT CONTRIBUYENTE, RFC FROM CLIENTES ORDER BY ID", 2);
    const QString direccionAntes = emp.filas("SELECT DIRECCION FROM VARSIS", 1).value(0).value(0);
    auto articuloNuevo = [&] { return emp.filas("SELECT ARTICULO FROM ARTICULOS WHERE DESCRIPCION = 'ARTICULO NUEVO'", 1); };

    ui::ScopedRecordingMessages mensajes;
    Ventana v(a);
    v.elige(base);
    v.w.ChkSucursales->setChecked(true);
    mensajes.box.answers = {true};
    v.w.CmdCopiarCFDaCFDi_Click();
    // The single-branch edition refuses the multi-branch source's branches;
    // the customer part's error line ends the copy: no article is copied and
    // with nothing written the window stays as it was.
    const QStringList log = v.log();
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log.mid(log.size() - 3, 2),
              (QStringList{"No puede agregar Sucursales a un sistema que No es Muy MultiSucursales...",
                           "Copiando Datos de Clientes..."}));
    EXPECT_TRUE(log.last().startsWith("ModMigrarDatos-CopiarACFDi-Error: -1\r\nDescripción")) << log.last().toStdString();
    EXPECT_FALSE(log.contains("Copiando Datos de Articulos..."));
    EXPECT_FALSE(mensajes.box.contains("Se copiaron los registros por favor revise sus datos"));
    EXPECT_TRUE(v.w.conectado());
    EXPECT_EQ(emp.filas("SELECT CONTRIBUYENTE, RFC FROM CLIENTES ORDER BY ID", 2), clientesAntes);
    EXPECT_TRUE(articuloNuevo().isEmpty());
    EXPECT_EQ(emp.filas("SELECT COUNT(*) FROM SUCURSALES WHERE SUCURSAL = '9'", 1), (QList<QStringList>{{"0"}}));

    // With the issuer ticked too, the issuer written before the failure
    // stays, and the copy is reported done; the articles are still not copied.
    v.w.ChkContribuyente->setChecked(true);
    mensajes.box.answers = {true, true};
    v.w.CmdCopiarCFDaCFDi_Click();
    EXPECT_TRUE(mensajes.box.contains("Se copiaron los registros por favor revise sus datos"));
    EXPECT_NE(direccionAntes, "CALLE VIEJA 1");
    EXPECT_EQ(emp.filas("SELECT DIRECCION FROM VARSIS", 1), (QList<QStringList>{{"CALLE VIEJA 1"}}));
    EXPECT_EQ(emp.filas("SELECT CONTRIBUYENTE, RFC FROM CLIENTES ORDER BY ID", 2), clientesAntes);
    EXPECT_TRUE(articuloNuevo().isEmpty());

    // A source whose load stopped before the articles: the customers are
    // copied, then the ticked article part fails on its unread table.
    const QString corta = QStringLiteral("SINARTICULOS");
    ASSERT_TRUE(a.inserta(corta, "CLIENTES", cc, {"CLIENTE CORTO", "CCO010101AA1"}));
    ASSERT_TRUE(a.c->use(corta) && a.c->execDdl("DROP TABLE ARTICULOS"));
    DatosOrigen datos;
    QString error;
    EXPECT_FALSE(CargaOrigen(*a.c, corta, &datos, [](const QString&) {}, &error));
    QStringList lineas;
    InteraccionCopia io;
    io.pregunta = [](const QString&) { return true; };
    io.mensaje = [&](const QString& m) { lineas << m; };
    OpcionesCopia o;
    o.producto = QStringLiteral("NUVCFDIR");
    o.baseOrigen = corta;
    EXPECT_TRUE(CopiarACFDi(*shell::sistema().ConexionBD, datos, o, io));
    ASSERT_EQ(lineas.size(), 2) << lineas.join('\n').toStdString();
    EXPECT_EQ(lineas[0], "Copiando Datos de Clientes...");
    EXPECT_TRUE(lineas[1].startsWith("ModMigrarDatos-CopiarACFDi-Error: -1\r\nDescripción"));
    EXPECT_EQ(emp.filas("SELECT RFC FROM CLIENTES WHERE CONTRIBUYENTE = 'CLIENTE CORTO'", 1),
              (QList<QStringList>{{"CCO010101AA1"}}));
}

TEST(Migracion, OnlyAnIssuerAddressOfSpacesIsOverwrittenWithoutAsking)
{
    ESCENARIO(a, emp, QStringList{"VEZARODO"});
    const QString base = QStringLiteral("VEZARODO");
    ASSERT_TRUE(a.inserta(base, "VARSIS", {"EMPRESA", "DIRECCION"}, {"VIEJA", "CALLE VIEJA 1"}));
    const QString pregunta = QString::fromUtf8("Ya Tiene El Contribuyente Direccion, Colonia Etc, ¿Desea Actualizarlos? "
                                               "Presione Si para Actualizar y Presione No para cancelar..");
    struct Caso {
        QString direccion;
        bool pregunta;
    };
    // Spaces are blanks; a tab, a line break or a no-break space is text.
    for (const Caso& c : {Caso{"   ", false}, Caso{"", false}, Caso{"\t", true}, Caso{" \r\n ", true},
                          Caso{QString(QChar(0x00A0)), true}}) {
        SCOPED_TRACE(c.direccion.toStdString());
        ASSERT_TRUE(emp.db().exec("UPDATE VARSIS SET DIRECCION = ?", {c.direccion}));
        ui::ScopedRecordingMessages mensajes;
        Ventana v(a);
        v.elige(base);
        v.w.ChkContribuyente->setChecked(true);
        // Sure to copy? yes; update the address? no.
        mensajes.box.answers = {true, false};
        v.w.CmdCopiarCFDaCFDi_Click();
        EXPECT_EQ(mensajes.box.contains(pregunta), c.pregunta) << mensajes.box.texts().join('\n').toStdString();
        EXPECT_EQ(emp.filas("SELECT DIRECCION FROM VARSIS", 1),
                  (QList<QStringList>{{c.pregunta ? c.direccion : QStringLiteral("CALLE VIEJA 1")}}));
    }
}

TEST(Migracion, BranchModesFollowEditionAndSource)
{
    ESCENARIO(a, emp, QStringList{"VEZARODO", "OTRA"});
    const QString direccion = emp.filas("SELECT DIRECCION FROM SUCURSALES", 1).value(0).value(0);
    const QString numero = emp.filas("SELECT SUCURSAL FROM SUCURSALES", 1).value(0).value(0);
    for (const QString b : {"VEZARODO", "OTRA"}) {
        ASSERT_TRUE(a.inserta(b, "SUCURSALES", kColsSucursal, {numero, "MISMA", direccion, "MEXICO", "A", "", 16, ""}));
        ASSERT_TRUE(a.inserta(b, "SUCURSALES", kColsSucursal, {"NV", "NUEVA", "OTRA CALLE", "MEXICO", "", "", 16, ""}));
    }
    struct Caso {
        const char* producto;
        const char* base;
        QList<bool> respuestas;
        int sucursales;         // company branches afterwards
        const char* descripcion; // of the company's own branch afterwards
        bool copiados;
    };
    const Caso casos[] = {
        // Multi-branch edition from another source: nothing at all.
        {"NUVCFDIM", "OTRA", {}, 1, nullptr, false},
        // Per-branch merge: asks for the matching branch (No), inserts the new one.
        {"NUVCFDIM", "VEZARODO", {false}, 2, nullptr, true},
        // Same, Yes: the matching branch updated as well.
        {"NUVCFDIM", "VEZARODO", {true}, 2, "MISMA", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.producto) + " " + c.base);
        db::Db& d = *shell::sistema().ConexionBD;
        ASSERT_TRUE(d.exec("DELETE FROM SUCURSALES WHERE SUCURSAL = 'NV'"));
        const QString antes = emp.filas("SELECT DESCRIPCION FROM SUCURSALES", 1).value(0).value(0);
        DatosOrigen datos;
        QString error;
        ASSERT_TRUE(CargaOrigen(*a.c, c.base, &datos, [](const QString&) {}, &error)) << error.toStdString();
        QList<bool> respuestas = c.respuestas;
        QStringList preguntas, log;
        InteraccionCopia io;
        io.pregunta = [&](const QString& p) { preguntas << p; return respuestas.isEmpty() ? false : respuestas.takeFirst(); };
        io.mensaje = [&](const QString& m) { log << m; };
        OpcionesCopia o;
        o.sucursales = true;
        o.clientes = o.articulos = false;
        o.producto = c.producto;
        o.baseOrigen = c.base;
        EXPECT_EQ(CopiarACFDi(d, datos, o, io), c.copiados) << log.join('\n').toStdString();
        EXPECT_EQ(preguntas.size(), c.respuestas.size());
        EXPECT_EQ(emp.filas("SELECT COUNT(*) FROM SUCURSALES", 1).value(0).value(0).toInt(), c.sucursales);
        EXPECT_EQ(emp.filas("SELECT DESCRIPCION FROM SUCURSALES WHERE SUCURSAL = '" + numero + "'", 1).value(0).value(0),
                  c.descripcion ? QString(c.descripcion) : antes);
        if (c.sucursales == 2) {
            // The inserted branch: an empty series stays empty, a missing one
            // is the text NULL, a missing date the base date.
            const QList<QStringList> nueva =
                emp.filas("SELECT SERIEFACTURA, SERIENOTACARGO, SERIETRASLADO, CUANDO FROM SUCURSALES WHERE SUCURSAL = 'NV'", 4);
            ASSERT_EQ(nueva.size(), 1);
            EXPECT_EQ(nueva[0].mid(0, 3), (QStringList{"", "NULL", "NULL"}));
            EXPECT_EQ(QDateTime::fromString(nueva[0][3].left(19), Qt::ISODate), QDateTime(QDate(1900, 1, 1), QTime(0, 0)))
                << nueva[0][3].toStdString();
        }
    }
}

TEST(Migracion, ConnectionFailuresAreLogLinesWithoutThePassword)
{
    QString e;
    InstanciaAnterior a;
    if (!a.crea({"NUVFAC1"}, &e))
        GTEST_SKIP() << e.toStdString();
    ui::ScopedRecordingMessages mensajes;
    Ventana v(a);

    // An older product kept on SQL Server cannot be reached from here.
    v.w.conexionSistema = [](SistemaAnterior) {
        ConexionAnterior c;
        c.sqlServer = true;
        c.servidor = QStringLiteral("SERVIDOR\\nuvfac");
        c.conexion.password = QStringLiteral("Clave$ecreta");
        return c;
    };
    v.w.CmdConectarNuvfac_Click();
    EXPECT_EQ(v.log(), (QStringList{"Conectando..", "Obteniendo Nombre de PC...", "Abriendo Coneccion a BD en: SERVIDOR\\nuvfac",
                                    LineaError("ModMigrarDatos", "AbreConexionCFD", "-1", kMsgSqlServer),
                                    "No se Encontraron Base de Datos para NUVCFDIR"}));
    EXPECT_FALSE(v.log().join('\n').contains("Clave$ecreta"));
    EXPECT_TRUE(mensajes.box.entries.isEmpty());

    // A folder of older files that is not there is not created.
    QTemporaryDir vacio;
    const QString carpeta = vacio.filePath("NUVFAC");
    v.w.conexionSistema = [&](SistemaAnterior) {
        ConexionAnterior c;
        c.conexion.dataFolder = carpeta;
        c.servidor = carpeta;
        return c;
    };
    v.w.CmdConectarNuvfac_Click();
    EXPECT_FALSE(v.w.conectado());
    EXPECT_FALSE(QDir(carpeta).exists());
    EXPECT_EQ(v.log().last(), "No se Encontraron Base de Datos para NUVCFDIR");

    // Copy before any pick does nothing, not even the question.
    v.w.CmdCopiarCFDaCFDi_Click();
    EXPECT_TRUE(mensajes.box.entries.isEmpty());

    // A computer without a name: one message per connect.
    v.w.nombreEquipo = [] { return QString(); };
    v.w.conexionSistema = [&a](SistemaAnterior) { return a.conexion(); };
    v.w.CmdConectarNuvfac_Click();
    EXPECT_EQ(mensajes.box.texts(), (QStringList{"No cuenta con Nombre de Equipo"}));
    EXPECT_EQ(mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Plain);
    EXPECT_TRUE(v.w.conectado());
    EXPECT_EQ(v.w.CmbBDNuvfac->count(), 1);
    // Reconnecting with a filled list empties the log first.
    v.w.CmdConectarNuvfac_Click();
    EXPECT_EQ(v.log(), (QStringList{"Cargando Base de Datos Instaladas..", "Coneccion a BD Exitosa"}));

    // A picked database of the older product with empty tables.
    v.w.CmbBDNuvfac->setCurrentIndex(0);
    v.w.CmbBDNuvfac_Click();
    EXPECT_TRUE(v.log().endsWith("No hay Registros de Articulos ..."));
    EXPECT_TRUE(v.w.LblTotalRegistrosClientes->text().isEmpty());
    // The copy asks; No changes nothing and keeps the window connected.
    mensajes.box.answers = {false};
    v.w.CmdCopiarCFDaCFDi_Click();
    EXPECT_TRUE(v.w.conectado());

    // A table the pick cannot read: its line carries the engine's own
    // number (SQLite's; PostgreSQL's SQLSTATE is no number).
    ASSERT_TRUE(a.c->use("NUVFAC1") && a.c->exec("DROP TABLE ARTICULOS")) << a.c->lastError().toStdString();
    v.w.CmbBDNuvfac_Click();
    const QString numero = a.c->engine() == db::Engine::SQLite ? QStringLiteral("1") : QStringLiteral("-1");
    EXPECT_TRUE(v.log().last().startsWith("FrmMigrarDatos-LLenarMSFG-Error: " + numero + "\r\nDescripción"))
        << v.log().last().toStdString();
}

// The issuer, branch and article grids keep their first column in place,
// over the grid, while the others scroll sideways; the customers' grid has
// no such column.
TEST(Migracion, FirstColumnStaysInPlaceOnThreeGrids)
{
    FrmMigrarDatos w;
    w.show();
    const struct {
        QTableWidget* grid;
        bool fija;
    } casos[] = {{w.MSFGContribuyenteCFD, true}, {w.MSFGSucursalesCFD, true}, {w.MSFGClientesCFD, false}, {w.MSFGArticulosCFD, true}};
    for (const auto& c : casos) {
        const QString nombre = c.grid->horizontalHeaderItem(0)->text();
        auto* fija = c.grid->findChild<QTableView*>(QStringLiteral("columnaFija"));
        ASSERT_EQ(fija != nullptr, c.fija) << nombre.toStdString();
        if (!fija)
            continue;
        c.grid->setRowCount(3);
        for (int f = 0; f < 3; ++f)
            for (int k = 0; k < c.grid->columnCount(); ++k)
                c.grid->setItem(f, k, new QTableWidgetItem(QStringLiteral("%1-%2").arg(f).arg(k)));
        QApplication::processEvents();
        EXPECT_TRUE(fija->isVisible());
        EXPECT_EQ(fija->model(), c.grid->model());
        EXPECT_EQ(fija->columnWidth(0), c.grid->columnWidth(0));
        for (int k = 1; k < c.grid->columnCount(); ++k)
            EXPECT_TRUE(fija->isColumnHidden(k)) << k;
        const QRect antes = fija->geometry();
        c.grid->horizontalScrollBar()->setValue(c.grid->horizontalScrollBar()->maximum());
        QApplication::processEvents();
        if (c.grid == w.MSFGContribuyenteCFD)
            EXPECT_GT(c.grid->horizontalScrollBar()->value(), 0);
        EXPECT_EQ(fija->geometry(), antes);
        EXPECT_EQ(fija->geometry().left(), c.grid->frameWidth());
    }
    // The three command buttons carry a picture beside their caption.
    for (QPushButton* b : {w.CmdConectarNuvfac, w.CmdDesconectarNuvfac, w.CmdCopiarCFDaCFDi})
        EXPECT_FALSE(b->icon().isNull()) << b->text().toStdString();
}
