// The built program as a user starts it: no NUV_* variable, its own home
// and data folders, a language other than Spanish and the UTC zone on the
// machine, a screen of 1366x768. Every window it opens is measured: no
// control may be smaller than its text or cut off. A script
// given on its command line drives its windows through their controls; the
// program writes what it shows. A first run registers the taxpayer, logs in
// on the new company, opens every command of the main window and ends with
// status 0; a later run, on that company with its catalogues, series,
// customer, articles and one invoice (made through their editors and the
// capture model), captures an invoice in the window, previews it, prints
// it to PDF, opens "Documentos Emitidos" of the reports and ends with 0.

#include "Apoyo.h"
#include "EmpresaReal.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"
#include "platform_ui/PantallaPrograma.h"

#include "platform/settings/Connection.h"
#include "platform/settings/Settings.h"
#include "shell/core/CentralDb.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace nuv;
using test::EmpresaReal;

namespace {

const QString kClave = QStringLiteral("CLAVE1");

struct Corrida {
    bool termino = false; // ended by itself in time
    int estado = -1;
    QStringList lineas;
    QString errores;
    QString texto() const { return lineas.join(u'\n') + QStringLiteral("\n--- stderr ---\n") + errores; }
};

// A home of its own for the program: settings, data and runtime folders.
class Casa {
public:
    Casa()
    {
        QDir().mkpath(ruta(QStringLiteral("config")));
        QDir().mkpath(ruta(QStringLiteral("datos")));
        QDir().mkpath(ruta(QStringLiteral("runtime")));
        QFile::setPermissions(ruta(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString ruta(const QString& nombre) const { return m_dir.filePath(nombre); }

    QString pantalla() const
    {
        const QString archivo = ruta(QStringLiteral("pantalla.json"));
        QFile f(archivo);
        if (!f.exists() && f.open(QIODevice::WriteOnly))
            f.write(R"({"screens": [{"name": "P", "x": 0, "y": 0, "width": 1366, "height": 768,)"
                    R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        return archivo;
    }

    // Where the program keeps its settings and its data under this home.
    QString carpetaConfig() const { return enCasa([] { return settings::configFolder(); }); }
    QString carpetaDatos() const { return enCasa([] { return settings::defaultDataFolder(); }); }

    Corrida corre(const QString& guion, int segundos = 420)
    {
        const QString archivo = ruta(QStringLiteral("guion%1.txt").arg(++m_corridas));
        QFile f(archivo);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(guion.toUtf8());
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& k : env.keys())
            if (k.startsWith(QLatin1String("NUV_")) || k.startsWith(QLatin1String("LC_")))
                env.remove(k);
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), ruta(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), ruta(QStringLiteral("datos")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), ruta(QStringLiteral("runtime")));
        // A screen of 1366x768, the smallest the program is used on.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + pantalla());
        env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
        // A machine on UTC: the dates the program proposes are still Mexico's.
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir.path());
        p.start(QStringLiteral(NUV_PROGRAMA), {QStringLiteral("--guion"), archivo});
        Corrida c;
        c.termino = p.waitForFinished(segundos * 1000);
        if (!c.termino) {
            p.kill();
            p.waitForFinished();
        }
        c.estado = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        c.lineas = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        c.errores = QString::fromUtf8(p.readAllStandardError());
        return c;
    }

private:
    template <class F>
    QString enCasa(F f) const
    {
        const QByteArray config = qgetenv("XDG_CONFIG_HOME"), datos = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_CONFIG_HOME", ruta(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", ruta(QStringLiteral("datos")).toUtf8());
        const QString r = f();
        qputenv("XDG_CONFIG_HOME", config);
        qputenv("XDG_DATA_HOME", datos);
        return r;
    }
    QTemporaryDir m_dir;
    int m_corridas = 0;
};

QRect rectDe(const QString& texto)
{
    static const QRegularExpression re(QStringLiteral("^(-?\\d+),(-?\\d+),(\\d+)x(\\d+)$"));
    const auto m = re.match(texto);
    return m.hasMatch() ? QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt())
                        : QRect();
}

QString campo(const QString& linea, const QString& nombre)
{
    const QRegularExpression re(nombre + QStringLiteral("=(\\S+)"));
    return re.match(linea).captured(1);
}

// What every run must show: the script ran to its end, the program ended by
// itself with status 0, nothing escaped a window, every window and child
// window lay inside the screen or work area, each window in front of its opener.
void revisaCorrida(const Corrida& c)
{
    EXPECT_TRUE(c.termino) << c.texto().toStdString();
    EXPECT_EQ(c.estado, 0) << c.texto().toStdString();
    EXPECT_TRUE(c.lineas.contains(QStringLiteral("FIN"))) << c.texto().toStdString();
    EXPECT_TRUE(c.lineas.filter(QRegularExpression(QStringLiteral("^FALLA "))).isEmpty()) << c.texto().toStdString();
    // Every control measured can show its text.
    QStringList estrechos = c.lineas.filter(QRegularExpression(QStringLiteral("^ESTRECHO ")));
    estrechos.removeIf([](const QString& l) {
        return test::PantallaPrograma::encabezadoPendiente(l.section(u' ', 1, 1), l.section(u' ', 2));
    });
    EXPECT_TRUE(estrechos.isEmpty()) << estrechos.join(u'\n').toStdString();
    EXPECT_FALSE(c.errores.contains(QStringLiteral("Falla no atendida"))) << c.errores.toStdString();
    for (const QString& l : c.lineas) {
        if (l.startsWith(QLatin1String("VENTANA "))) {
            const QRect marco = rectDe(campo(l, QStringLiteral("marco")));
            const QRect pantalla = rectDe(campo(l, QStringLiteral("pantalla")));
            EXPECT_TRUE(pantalla.contains(marco)) << l.toStdString();
            // A window with others on screen stands in front of its opener;
            // the main window stands on its own and takes the screen's free area.
            if (!l.startsWith(QLatin1String("VENTANA MIDNuv ")))
                EXPECT_NE(campo(l, QStringLiteral("delanteDe")), QStringLiteral("-")) << l.toStdString();
            else
                EXPECT_EQ(marco, pantalla) << l.toStdString();
        } else if (l.startsWith(QLatin1String("SUBVENTANA "))) {
            EXPECT_TRUE(rectDe(campo(l, QStringLiteral("area"))).contains(rectDe(campo(l, QStringLiteral("marco")))))
                << l.toStdString();
        }
    }
}

// The registration window of a first start: the taxpayer's data, on the
// installation's own server (the embedded database, or the PostgreSQL
// server its connection settings name).
QString registro()
{
    QString g = QStringLiteral(
                    "plazo 120\n"
                    "espera #txtRFC\n"
                    "escribe #txtRFC %1\n"
                    "escribe #txtanombrede \"%2\"\n"
                    "escribe #txtDireccion \"AV. HIDALGO\"\n"
                    "escribe #txtNumExterior 77\n"
                    "escribe #txtColonia GUERRERO\n"
                    "escribe #txtCiudad \"CIUDAD DE MEXICO\"\n"
                    "escribe #txtDelegacion CUAUHTEMOC\n"
                    "escribe #txtEstado \"CIUDAD DE MEXICO\"\n"
                    "escribe #txtCodigoPostal 06300\n"
                    "escribe #txtEmail contacto@kemper.mx\n")
                    .arg(EmpresaReal::kRfcEmisor, EmpresaReal::kNombreEmisor);
    // No PAC account for the registration: the failure is shown, then the
    // taxpayer is recorded here only.
    g += QStringLiteral("pulsa #lblAceptar\n"
                        "pulsa \"@QMessageBox > Aceptar\"\n"
                        "pulsa \"@QMessageBox > Sí\"\n");
    return g;
}

// Every command of the main window: the window it opens (object name), or
// the message it answers with.
struct Comando {
    const char* texto;
    const char* ventana;
};
const Comando kComandos[] = {
    {"Contribuyente", "frmEmpresasuc"},
    {"M Contribuyente", "frmAltaAtebNuevoContribuyente"},
    {"Sellos Digitales CSD", "frmfoliacion"},
    {"Usuarios PAC", "frmGridUsuariosPac"},
    {"Importación", "frmImportacionDatos"},
    {"Importación Catálogos 4.0", "frmImportaCatalogos40"},
    {"Catálogos Carta Porte", "frmImportaCatalogosCartaPorte"},
    {"Generación de Documentos", "frmFacturar"},
    {"Recepción de Pagos", "frmFacturar_Pagos"},
    {"Retenciones", "frmRetenciones"},
    {"Documentos", "frmDocumentos"},
    {"Reportes", "FRMREPORTES"},
    {"Usuarios", "brwusuarios"},
    {"Respaldo", "FrmRespaldoNuv"},
    {"Migración a 3.3", "frmMigracion33"},
    {"Clientes", "frmGridClientes"},
    {"Articulos", "frmGridArticulos"},
    {"Acerca de...", "frmAbout"},
    {"Descargas", "frmDescargas"},
};

QString salida()
{
    return QStringLiteral("plazo 60\n"
                          "pulsa #boton14\n"
                          "pulsa \"@QMessageBox > Sí\"\n");
}

} // namespace

TEST(Programa, PrimeraVezCadaComandoImpresionReporteYSalidaLimpia)
{
    NUV_REQUIRE_SAT();
    // The engine under test: its server and a database of its own.
    NUV_TEST_DATABASE(t);
    Casa casa;
    const db::ConnectionSettings motor = t->settings();
    if (motor.engine == db::Engine::PostgreSQL) {
        // The installation's server, chosen in its connection settings
        // before the first start.
        const auto store = settings::Store::open(casa.carpetaConfig());
        settings::ConnectionValues v;
        v.engine = db::Engine::PostgreSQL;
        v.server = motor.host + QLatin1Char('\\') + motor.physicalDatabase;
        v.port = motor.port;
        v.userName = motor.user;
        v.password = motor.password;
        ASSERT_TRUE(settings::writeConnection(*store, v)) << store->error().toStdString();
    }

    // ---- First start: registration, login, every command, exit.
    QString g = registro();
    g += QStringLiteral(
        "espera #frmSplash\n"
        // The first login is told how to get in.
        "lee \"#frmSplash > #lblPrimerIngreso\"\n"
        "pulsa \"#frmSplash > Aceptar\"\n"
        // The initial password is replaced at the first login.
        "pulsa \"@QMessageBox > Aceptar\"\n"
        "escribe \"@QInputDialog > @QLineEdit\" %1\n"
        "pulsa \"@QInputDialog > Aceptar\"\n"
        "escribe \"@QInputDialog > @QLineEdit\" %1\n"
        "pulsa \"@QInputDialog > Aceptar\"\n"
        "%2"
        // The two reminders of a new company, each opening its window: the
        // catalogue import asked, the company's data told.
        "pulsa \"@QMessageBox > Sí\"\n"
        "pulsa \"@QMessageBox > Aceptar\"\n"
        "espera #frmImportaCatalogos40\n"
        "espera #frmEmpresasuc\n"
        // An information picture of the company window shows the image guide.
        "elige \"#frmEmpresasuc > #TabContribuyente\" \"Formato de Impresión\"\n"
        "pulsa \"#frmEmpresasuc > #Image2\"\n"
        "espera #frmFormatoImagenes\n"
        "cierra #frmFormatoImagenes\n"
        "ausente #frmFormatoImagenes\n"
        "ventanas\n"
        "cierra #frmImportaCatalogos40\n"
        "cierra #frmEmpresasuc\n"
        "ausente #frmEmpresasuc\n")
             .arg(kClave,
                  // On a server the first workstation sets the installation's passphrase, twice.
                  t->isPostgres() ? QStringLiteral("escribe \"@QInputDialog > @QLineEdit\" \"frase de prueba\"\n"
                                                   "pulsa \"@QInputDialog > Aceptar\"\n"
                                                   "ventanas\n"
                                                   "escribe \"@QInputDialog > @QLineEdit\" \"frase de prueba\"\n"
                                                   "pulsa \"@QInputDialog > Aceptar\"\n")
                                  : QString());
    // Each window's picture as the user sees it at that size, for a reader.
    const QString fotos = QCoreApplication::applicationDirPath() + QStringLiteral("/../../test-output/ventanas/") +
                          (t->isPostgres() ? QStringLiteral("postgres") : QStringLiteral("sqlite"));
    QDir().mkpath(fotos);
    for (const Comando& c : kComandos) {
        g += QStringLiteral("registra \"== %1\"\npulsa \"%1\"\n").arg(QString::fromUtf8(c.texto));
        if (QLatin1String(c.ventana) == QLatin1String("frmFacturar")) {
            // A new company has no branch and no series yet: the type's
            // choice and the series reload that ends the opening each say so
            // and open the series window beside it.
            g += QStringLiteral("pulsa \"@QMessageBox > Aceptar\"\n"
                                "pulsa \"@QMessageBox > Aceptar\"\n"
                                "espera #frmfoliacion\n");
        }
        g += QStringLiteral("espera #%1\nventanas\nmide #%1\n").arg(QString::fromLatin1(c.ventana));
        g += QStringLiteral("captura #%1 \"%2/%1.png\"\n").arg(QString::fromLatin1(c.ventana), fotos);
        if (QLatin1String(c.ventana) == QLatin1String("frmGridUsuariosPac")) {
            // No accounts yet: Modificar does nothing and says nothing.
            g += QStringLiteral("pulsa \"#frmGridUsuariosPac > Modificar\"\n"
                                "ausente #frmUsuariosPacs\n"
                                "ausente @QMessageBox\n");
        } else if (QLatin1String(c.ventana) == QLatin1String("frmDescargas")) {
            // No address for this system: said, nothing opened.
            g += QStringLiteral("pulsa \"#frmDescargas > Descargar Supremo\"\n"
                                "pulsa \"@QMessageBox > Aceptar\"\n");
        }
        g += QStringLiteral("cierra #%1\nausente #%1\n").arg(QString::fromLatin1(c.ventana));
        if (QLatin1String(c.ventana) == QLatin1String("frmFacturar"))
            g += QStringLiteral("cierra #frmfoliacion\nausente #frmfoliacion\n");
    }
    // The capture button itself only points at its menu.
    g += QStringLiteral("pulsa Formulario\npulsa \"@QMessageBox > Aceptar\"\n");
    g += salida();
    const Corrida primera = casa.corre(g);
    revisaCorrida(primera);
    for (const Comando& c : kComandos)
        if (c.ventana)
            EXPECT_TRUE(primera.lineas.filter(QRegularExpression(QStringLiteral("^(SUB)?VENTANA %1 ").arg(QString::fromLatin1(c.ventana))))
                            .size() > 0)
                << c.texto;
    // Dialogs and windows of other modules open inside the main window too.
    for (const char* v : {"frmAltaAtebNuevoContribuyente", "frmfoliacion", "frmImportaCatalogos40", "frmImportaCatalogosCartaPorte"})
        EXPECT_FALSE(primera.lineas.filter(QRegularExpression(QStringLiteral("^SUBVENTANA %1 ").arg(QString::fromLatin1(v)))).isEmpty())
            << v;
    EXPECT_FALSE(primera.lineas.filter(QStringLiteral("TEXTO #frmSplash > #lblPrimerIngreso \"Primer ingreso: el usuario ADMIN aún no "
                                                      "tiene contraseña."))
                     .isEmpty())
        << primera.texto().toStdString();
    // Modificar on the empty PAC users list says nothing.
    EXPECT_TRUE(primera.lineas.filter(QStringLiteral("MENSAJE \"Consulta Usuarios PAC\"")).isEmpty())
        << primera.texto().toStdString();
    if (::testing::Test::HasFailure())
        return;

    // ---- What an invoice needs, entered through the editors on the
    // program's own database and installation: the SAT catalogues, the
    // issuer, series A with its seal certificate, a customer, articles, and
    // one invoice of today captured and generated.
    const QString carpetaConfig = casa.carpetaConfig();
    EmpresaReal emp(carpetaConfig, casa.carpetaDatos());
    QDate fechaFactura;
    {
        const auto store = settings::Store::open(carpetaConfig);
        QString e;
        std::unique_ptr<db::Db> db = db::Db::open(
            settings::toDbSettings(settings::readConnection(*store), store->value(settings::name::DefaultInstance)), &e);
        ASSERT_TRUE(db) << e.toStdString();
        db->setCentralDatabase(shell::kBaseDatosCentral);
        ASSERT_TRUE(db->use(shell::kBaseDatosCentral)) << db->lastError().toStdString();
        ASSERT_TRUE(test::ImportaCatalogosSat(*db, &e)) << e.toStdString();
        ASSERT_TRUE(emp.usar(*db, &e) && emp.guardaEmpresa(&e) && emp.agregaSerie(QStringLiteral("A"), QStringLiteral("Facturas"), &e)
                    && emp.agregaCliente(QStringLiteral("UNIVERSIDAD ROBOTICA ESPAÑOLA"), EmpresaReal::kRfcCliente,
                                         QStringLiteral("86991"), QStringLiteral("601"), &e)
                    && emp.agregaArticulo(QStringLiteral("SERV-1"), QStringLiteral("ASESORÍA TÉCNICA"), QStringLiteral("1000"),
                                          QStringLiteral("81111500"), QStringLiteral("E48"), &e)
                    && emp.agregaArticulo(QStringLiteral("TOR-1"), QStringLiteral("TORNILLO DE 3/4\" ACERO"),
                                          QStringLiteral("2.5"), QStringLiteral("31161500"), QStringLiteral("H87"), &e))
            << e.toStdString();
        EmpresaReal::Captura c = EmpresaReal::capturaFactura();
        c.ahoraUtc = QDateTime::currentDateTimeUtc();
        const EmpresaReal::Guardado guardada = emp.captura(c, &e);
        ASSERT_GT(guardada.folio, 0) << e.toStdString();
        const cfdi40::ResultadoGeneracion r = emp.genera(guardada);
        ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
        fechaFactura = QDate::fromString(db->scalar(QStringLiteral("SELECT FECHA FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"),
                                                    {guardada.serie, guardada.folio})
                                             .toString()
                                             .left(10),
                                         Qt::ISODate);
        ASSERT_TRUE(fechaFactura.isValid());
        // The generated file, judged as the SAT and a PAC judge it.
        QFile xml(r.rutaXml);
        ASSERT_TRUE(xml.open(QIODevice::ReadOnly)) << r.rutaXml.toStdString();
        const QString nombre = QStringLiteral("programa_%1").arg(test::testEngineName());
        const auto check = cfdi40::prueba::revisarConSat(nombre, xml.readAll(), r.cadena);
        EXPECT_EQ(check.codigo, 0) << check.salida.toStdString();
        QProcess reglas;
        const QString archivo = QDir(cfdi40::prueba::carpetaSalida()).filePath(nombre + QStringLiteral(".xml"));
        reglas.start(test::satDir() + QStringLiteral("/rules/validate"), {archivo});
        ASSERT_TRUE(reglas.waitForFinished(120000));
        EXPECT_EQ(reglas.exitCode(), 0) << reglas.readAllStandardOutput().toStdString();
        if (reglas.exitCode() == 0)
            test::AnotaAprobado(QStringLiteral("validate"), archivo);
    }

    // ---- A later start: an invoice captured in the window (its line
    // dialog opened twice), previewed and printed to PDF; the month's report
    // of issued documents; exit.
    const QString pdf = QDir(QCoreApplication::applicationDirPath())
                            .absoluteFilePath(QStringLiteral("../../test-output/pdf/%1/programa/factura.pdf").arg(test::testEngineName()));
    QDir().mkpath(QFileInfo(pdf).path());
    QFile::remove(pdf);
    static const char* const kMeses[] = {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                                         "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
    QString g2 = QStringLiteral(
        "plazo 120\n"
        "espera #frmSplash\n"
        // A password of its own now: no first-login hint.
        "ausente \"#frmSplash > #lblPrimerIngreso\"\n"
        "escribe #txtPassword %1\n"
        "pulsa \"#frmSplash > Aceptar\"\n"
        "espera #MIDNuv\n"
        // The issued-documents browser: no branch chosen yet, today's dates in Spanish form.
        "pulsa Documentos\n"
        "espera #frmDocumentos\n"
        "mide #frmDocumentos\n"
        "lee \"#frmDocumentos > #cmbsucursal\"\n"
        "lee \"#frmDocumentos > #dtpfecha\"\n"
        "cierra #frmDocumentos\n"
        "pulsa \"Generación de Documentos\"\n"
        "espera #frmFacturar\n"
        "mide #frmFacturar\n"
        "elige \"#frmFacturar > #txtRFC\" %2\n"
        "elige \"#frmFacturar > #txtRegimenFiscalReceptor\" 601\n"
        "elige \"#frmFacturar > #txtMetodoPago\" PUE\n"
        "elige \"#frmFacturar > #txtFormaPago\" 03\n"
        "elige \"#frmFacturar > #txtUsoCFDI\" G03\n"
        "elige \"#frmFacturar > #txtExportacion\" 01\n"
        "elige \"#frmFacturar > #TabControl\" \"Detalle Articulos\"\n"
        "mide #frmFacturar\n"
        "registra \"== primera partida\"\n"
        "pulsa \"#frmFacturar > Agregar partida\"\n"
        "espera #frmDetFactura\n"
        "mide #frmDetFactura\n"
        "escribe \"#frmDetFactura > #TxtBusqueda\" SERV\n"
        "doble \"#frmDetFactura > #DataGridPartidas\" 0\n"
        "escribe \"#frmDetFactura > #tdbCantidad\" 2\n"
        "pulsa \"#frmDetFactura > Agregar a Factura\"\n"
        // Back to the capture window, the dialog still open behind it:
        // "Agregar partida" brings it forward again.
        "registra \"== segunda partida\"\n"
        "pulsa \"#frmFacturar > Agregar partida\"\n"
        "pausa 500\n"
        "ventanas\n"
        "vacia \"#frmDetFactura > #TxtBusqueda\"\n"
        "escribe \"#frmDetFactura > #TxtBusqueda\" TOR\n"
        "doble \"#frmDetFactura > #DataGridPartidas\" 0\n"
        "escribe \"#frmDetFactura > #tdbCantidad\" 10\n"
        "pulsa \"#frmDetFactura > Agregar a Factura\"\n"
        "pulsa \"#frmDetFactura > Atrás\"\n"
        "ausente #frmDetFactura\n"
        // Closed, then opened once more.
        "registra \"== otra vez\"\n"
        "pulsa \"#frmFacturar > Agregar partida\"\n"
        "espera #frmDetFactura\n"
        "pausa 500\n"
        "ventanas\n"
        "pulsa \"#frmDetFactura > Atrás\"\n"
        "ausente #frmDetFactura\n"
        "elige \"#frmFacturar > #txtMoneda\" MXN\n"
        // The preview, printed to a PDF file.
        "pulsa \"#frmFacturar > Vista Previa\"\n"
        "espera @nuv::report::ReportViewer\n"
        "ventanas\n"
        "mide @nuv::report::ReportViewer\n"
        "pulsa \"@nuv::report::ReportViewer > Imprimir\"\n"
        "espera @QPrintDialog\n"
        "ventanas\n"
        "vacia \"@QPrintDialog > #filename\"\n"
        "escribe \"@QPrintDialog > #filename\" \"%3\"\n"
        "pulsa \"@QPrintDialog > Imprimir\"\n"
        "ausente @QPrintDialog\n"
        "cierra @nuv::report::ReportViewer\n"
        "ausente @nuv::report::ReportViewer\n"
        "cierra #frmFacturar\n"
        // The month's issued documents, through the embedded layout.
        "pulsa Reportes\n"
        "espera #FRMREPORTES\n"
        "elige \"#FRMREPORTES > @QComboBox\" %4\n"
        "%5"
        "lee \"#FRMREPORTES > @QDateEdit\"\n"
        "pulsa \"#FRMREPORTES > Documentos Emitidos\"\n"
        "espera \"Reporte de Documentos Emitidos\"\n"
        "ventanas\n"
        "cierra \"Reporte de Documentos Emitidos\"\n"
        "ausente \"Reporte de Documentos Emitidos\"\n")
                     .arg(kClave, EmpresaReal::kRfcCliente, pdf, QString::fromLatin1(kMeses[fechaFactura.month() - 1]),
                          // The year box starts on this year; the invoice's may be the one before.
                          QStringLiteral("tecla \"#FRMREPORTES > @QDateEdit\" Down\n")
                              .repeated(QDateTime::currentDateTimeUtc()
                                            .toTimeZone(QTimeZone(QByteArrayLiteral("America/Mexico_City")))
                                            .date()
                                            .year()
                                        - fechaFactura.year()));
    g2 += salida();
    const Corrida segunda = casa.corre(g2);
    revisaCorrida(segunda);

    EXPECT_TRUE(segunda.lineas.contains(QStringLiteral("TEXTO #frmDocumentos > #cmbsucursal \"\"")))
        << segunda.texto().toStdString();
    // Today where the company issues (Mexico City), not the machine's date.
    const QDate hoyMexico = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(QByteArrayLiteral("America/Mexico_City"))).date();
    EXPECT_TRUE(segunda.lineas.contains(QStringLiteral("TEXTO #frmDocumentos > #dtpfecha \"%1\"")
                                            .arg(hoyMexico.toString(QStringLiteral("dd/MM/yyyy")))))
        << segunda.texto().toStdString();
    // The line dialog came forward and active each time "Agregar partida" was pressed.
    for (const char* vez : {"== segunda partida", "== otra vez"}) {
        const int desde = segunda.lineas.indexOf(QStringLiteral("REGISTRO ") + QLatin1String(vez));
        ASSERT_GE(desde, 0) << vez;
        bool activa = false;
        for (int i = desde + 1; i < segunda.lineas.size() && !segunda.lineas[i].startsWith(QLatin1String("REGISTRO ")); ++i)
            activa = activa
                || (segunda.lineas[i].startsWith(QLatin1String("VENTANA frmDetFactura ")) && segunda.lineas[i].contains(QLatin1String(" activa=1 ")));
        EXPECT_TRUE(activa) << vez << "\n" << segunda.texto().toStdString();
    }
    EXPECT_FALSE(segunda.lineas.filter(QRegularExpression(QStringLiteral("^VENTANA QPrintDialog \"Imprimir\" "))).isEmpty())
        << segunda.texto().toStdString();
    EXPECT_TRUE(segunda.lineas.filter(QStringLiteral("No se pudo leer el diseño")).isEmpty()) << segunda.texto().toStdString();

    // The printed invoice says what was captured and prints nothing over anything else.
    ASSERT_TRUE(QFile::exists(pdf)) << segunda.texto().toStdString();
    QProcess texto;
    texto.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(texto.waitForFinished(60000));
    const QString impreso = QString::fromUtf8(texto.readAllStandardOutput());
    for (const QString& dato : {EmpresaReal::kNombreEmisor, EmpresaReal::kRfcCliente, QStringLiteral("ASESORÍA TÉCNICA"),
                                QStringLiteral("TORNILLO DE 3/4\" ACERO"), QStringLiteral("2,000.00")})
        EXPECT_TRUE(impreso.contains(dato)) << dato.toStdString() << "\n" << impreso.toStdString();
    QProcess encimadas;
    encimadas.start(QDir(test::satDir()).absoluteFilePath(QStringLiteral("../pdf/overprints")), {pdf});
    ASSERT_TRUE(encimadas.waitForFinished(60000));
    EXPECT_EQ(encimadas.exitCode(), 0) << encimadas.readAllStandardOutput().toStdString();
}
