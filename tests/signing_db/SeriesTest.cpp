#include "Empresa.h"

#include "platform/crypto/Encoding.h"
#include "platform/ui/MessageBox.h"
#include "signing/Codificacion.h"
#include "signing/ValidacionCertificado.h"
#include "signing/db/EditorSerie.h"
#include "signing/db/SelloDocumentoDb.h"
#include "support/TestPaths.h"
#include "TestCsd.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

using namespace nuv;
using signing::EditorSerie;

namespace {

// The SAT's test certificates come from its test authority and have expired:
// the editor takes them as the real check would take a production CSD.
EditorSerie::ValidadorCertificado aceptaCertificado()
{
    return [](const QString &, const QString &, const QString &) { return signing::ResultadoValidacion{true, {}}; };
}

QString claveGuardada(db::Db &db, const QString &serie)
{
    return db.scalar(QStringLiteral("SELECT CLAVE FROM CLAFIEL WHERE SERIE = ?"), {serie}).toString();
}

// Series "V" with the SAT test CSD and its password stored as given, as an
// earlier version left it.
void serieSatGuardada(test::Empresa &emp, const QString &clave)
{
    const test::CsdSat c = test::csdSat();
    ASSERT_TRUE(emp.db().exec(
        QStringLiteral("INSERT INTO CLAFIEL (SERIE, SUCURSAL, TIPO_DOCUMENTO, ARCHIVO, ARCHIVOCER, CLAVE, RUTA, "
                       "CERTIFICADO) VALUES ('V', '1', 'Facturas', 'eku9003173c9_csd.key', 'eku9003173c9_csd.cer', "
                       "?, ?, ?)"),
        {clave, emp.salida(), c.numero}));
}

// Opens the series in the editor and saves it as it was loaded.
void guardaSinCambios(signing::RegistroSeries &registro, const QString &serie)
{
    ui::ScopedRecordingMessages msgs;
    EditorSerie e(registro, EditorSerie::Accion::Modificar, serie);
    ASSERT_TRUE(e.cargar());
    ASSERT_TRUE(e.guardar()) << msgs.box.texts().join('\n').toStdString();
}

// An editor in mode 1 filled from the SAT CSD chosen with the browse buttons.
void llenaConCsd(EditorSerie &e, const test::CsdSat &c, const QString &salida)
{
    ASSERT_TRUE(e.cargar());
    e.setValidadorCertificado(aceptaCertificado());
    e.elegirLlave(c.key);
    ASSERT_TRUE(e.elegirCertificado(c.cer));
    e.campos().ubicacion = salida;
    e.campos().contrasena = c.password;
    e.campos().serie = QStringLiteral(" a ");
}

} // namespace

TEST(RegistroSeries, EditorConfiguresASeriesFromTheSatCsd)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    test::Empresa emp;
    ASSERT_TRUE(emp.crear(t->db()));
    const test::CsdSat c = test::csdSat();
    ui::ScopedRecordingMessages msgs;

    EditorSerie e(emp.registro(), EditorSerie::Accion::Agregar);
    llenaConCsd(e, c, emp.salida());
    EXPECT_EQ(e.campos().certificado, c.numero);
    EXPECT_EQ(e.campos().archiCerti, "eku9003173c9_csd.cer");
    EXPECT_EQ(e.campos().sucursal, "1");
    EXPECT_EQ(e.tipoElegido(), "Facturas");
    ASSERT_TRUE(e.guardar()) << msgs.box.texts().join('\n').toStdString();
    EXPECT_TRUE(msgs.box.entries.isEmpty());

    const auto s = emp.registro().leer(QStringLiteral("A"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->archivo, "eku9003173c9_csd.key");
    EXPECT_EQ(s->certificado, c.numero);
    EXPECT_EQ(s->tipoDocumento, "Facturas");
    EXPECT_EQ(s->ruta, emp.salida());
    EXPECT_EQ(s->servidor, emp.salida());
    // The password is not readable in the table, in any form we used to store.
    const QString clave = claveGuardada(emp.db(), QStringLiteral("A"));
    EXPECT_TRUE(clave.startsWith(QLatin1String(crypto::SharedSecretBox::kPrefix)));
    EXPECT_FALSE(clave.contains(c.password));
    EXPECT_NE(clave, signing::CodificarBase64(c.password));
    EXPECT_NE(signing::DecodificarBase64(clave), c.password);
    // Key and certificate are copied for the owner only, and give the password back.
    for (const QString &f : {s->archivo, s->archivoCer}) {
        const QFileInfo fi(emp.registro().rutaArchivo(f));
        ASSERT_TRUE(fi.exists()) << f.toStdString();
        EXPECT_EQ(fi.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
    }
    const auto cred = emp.registro().credenciales(QStringLiteral("A"));
    ASSERT_TRUE(cred);
    EXPECT_EQ(cred->password, c.password);

    // A second series opens with the first one's certificate set; the same serie is refused.
    EditorSerie otra(emp.registro(), EditorSerie::Accion::Agregar);
    ASSERT_TRUE(otra.cargar());
    EXPECT_EQ(otra.campos().llave, "eku9003173c9_csd.key");
    EXPECT_EQ(otra.campos().contrasena, c.password);
    otra.campos().ubicacion = emp.salida();
    otra.campos().serie = QStringLiteral("A");
    EXPECT_FALSE(otra.guardar());
    EXPECT_EQ(msgs.box.texts().last(), "Ya existe una Serie A");
    EXPECT_EQ(msgs.box.entries.last().title, "NUVCFDI (validando folios)");
    // Names that show as "A": Cyrillic and Greek capitals, a full-width
    // letter, one with an invisible character; another letter is another series.
    for (const QString &igual : {QStringLiteral("\u0410"), QStringLiteral("\u0391"), QStringLiteral("\uFF21"),
                                 QStringLiteral("\uFF41"), QStringLiteral("A\u200B")}) {
        otra.campos().serie = igual;
        EXPECT_FALSE(otra.guardar()) << igual.toStdString();
        EXPECT_EQ(msgs.box.texts().last(), "Ya existe una Serie " + igual.toUpper()) << igual.toStdString();
    }
    EXPECT_EQ(emp.db().scalar("SELECT COUNT(*) FROM CLAFIEL").toInt(), 1);
    otra.campos().serie = QStringLiteral("\u0411"); // Б
    EXPECT_TRUE(otra.guardar()) << msgs.box.texts().join('\n').toStdString();
}

TEST(RegistroSeries, RefusedInputWritesNothingAndCopiesNothing)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    test::Empresa emp;
    ASSERT_TRUE(emp.crear(t->db()));
    const test::CsdSat c = test::csdSat();

    struct Caso {
        const char *nombre;
        std::function<void(EditorSerie::Campos &)> cambia;
        QStringList mensajes;
        EditorSerie::Campo campo;
    };
    const QList<Caso> casos{
        {"sin carpeta", [](auto &f) { f.ubicacion = QStringLiteral("  "); },
         {"El campo Ubicacion es requerido"}, EditorSerie::Campo::Ubicacion},
        {"carpeta inexistente", [](auto &f) { f.ubicacion = QStringLiteral("/no/existe/"); },
         {"Especifique una úbicacion valida"}, EditorSerie::Campo::Ubicacion},
        {"sin contraseña", [](auto &f) { f.contrasena.clear(); },
         {"El campo Contraseña es requerido"}, EditorSerie::Campo::Contrasena},
        {"contraseña incorrecta", [](auto &f) { f.contrasena = QStringLiteral("otra"); },
         {signing::kMsgPasswordKey, signing::kMsgSelloVacio}, EditorSerie::Campo::Ninguno},
        // The serie is part of its documents' file names.
        {"serie con carpetas", [](auto &f) { f.serie = QStringLiteral("../A"); }, {signing::kMsgSerieInvalida},
         EditorSerie::Campo::Serie},
        {"serie con barra invertida", [](auto &f) { f.serie = QStringLiteral("A\\B"); }, {signing::kMsgSerieInvalida},
         EditorSerie::Campo::Serie},
        {"serie con barra vertical", [](auto &f) { f.serie = QStringLiteral("A|B"); }, {signing::kMsgSerieInvalida},
         EditorSerie::Campo::Serie},
        {"serie con tabulador", [](auto &f) { f.serie = QStringLiteral("A\tB"); }, {signing::kMsgSerieInvalida},
         EditorSerie::Campo::Serie},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nombre);
        ui::ScopedRecordingMessages msgs;
        EditorSerie e(emp.registro(), EditorSerie::Accion::Agregar);
        llenaConCsd(e, c, emp.salida());
        k.cambia(e.campos());
        EXPECT_FALSE(e.guardar());
        EXPECT_EQ(msgs.box.texts(), k.mensajes);
        EXPECT_EQ(e.campoConError(), k.campo);
    }
    EXPECT_EQ(emp.db().scalar(QStringLiteral("SELECT COUNT(*) FROM CLAFIEL")).toInt(), 0);
    EXPECT_FALSE(QFileInfo::exists(emp.registro().rutaArchivo(QStringLiteral("eku9003173c9_csd.key"))));
}

// The serie box is not required: an empty serie is kept as the empty text
// and its documents are named by the folio alone, inside the series' folder.
TEST(RegistroSeries, AnEmptySerieIsStoredAsTyped)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    test::Empresa emp;
    ASSERT_TRUE(emp.crear(t->db()));
    const test::CsdSat c = test::csdSat();
    ui::ScopedRecordingMessages msgs;
    EditorSerie e(emp.registro(), EditorSerie::Accion::Agregar);
    llenaConCsd(e, c, emp.salida());
    e.campos().serie = QStringLiteral("   ");
    ASSERT_TRUE(e.guardar()) << msgs.box.texts().join('\n').toStdString();
    EXPECT_EQ(emp.db().scalar(QStringLiteral("SELECT COUNT(*) FROM CLAFIEL WHERE SERIE = ''")).toInt(), 1);
    const auto s = emp.registro().leer(QString());
    ASSERT_TRUE(s);
    EXPECT_EQ(signing::RutaDocumentoSerie(s->ruta, s->serie + QStringLiteral("1.xml")), emp.salida() + QStringLiteral("1.xml"));
    EXPECT_TRUE(emp.registro().credenciales(QString()).has_value());

    // A second one is the same series.
    EditorSerie otra(emp.registro(), EditorSerie::Accion::Agregar);
    ASSERT_TRUE(otra.cargar());
    otra.campos().ubicacion = emp.salida();
    EXPECT_FALSE(otra.guardar());
    EXPECT_EQ(msgs.box.texts().constLast(), QStringLiteral("Ya existe una Serie "));
    EXPECT_EQ(emp.db().scalar(QStringLiteral("SELECT COUNT(*) FROM CLAFIEL")).toInt(), 1);
}

TEST(RegistroSeries, CertificateChangeReachesEverySeries)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    test::Empresa emp;
    ASSERT_TRUE(emp.crear(t->db()));
    const test::CsdSat c = test::csdSat();
    emp.serieSat(QStringLiteral("A"));
    emp.serieSat(QStringLiteral("B"), QStringLiteral("NotasCargo"));
    const auto antesB = emp.registro().leer(QStringLiteral("B"));
    ui::ScopedRecordingMessages msgs;

    // Key, certificate, number and password are the company's one set:
    // changing them on A gives them to B; type and folder stay A's own.
    EditorSerie e(emp.registro(), EditorSerie::Accion::Modificar, QStringLiteral("A"));
    ASSERT_TRUE(e.cargar());
    EXPECT_EQ(e.campos().contrasena, c.password);
    e.setValidadorCertificado(aceptaCertificado());
    e.elegirLlave(c.keyFiel);
    ASSERT_TRUE(e.elegirCertificado(c.cerFiel));
    e.elegirTipo(QStringLiteral("Pagos"));
    ASSERT_TRUE(e.guardar()) << msgs.box.texts().join('\n').toStdString();

    const auto a = emp.registro().leer(QStringLiteral("A"));
    EXPECT_EQ(a->archivo, "eku9003173c9_fiel.key");
    EXPECT_EQ(a->archivoCer, "eku9003173c9_fiel.cer");
    EXPECT_EQ(a->tipoDocumento, "Pagos");
    EXPECT_NE(a->certificado, c.numero);
    const auto b = emp.registro().leer(QStringLiteral("B"));
    EXPECT_EQ(b->archivo, a->archivo);
    EXPECT_EQ(b->archivoCer, a->archivoCer);
    EXPECT_EQ(b->certificado, a->certificado);
    EXPECT_EQ(emp.registro().password(*b), c.password);
    EXPECT_EQ(b->tipoDocumento, antesB->tipoDocumento);
    EXPECT_EQ(b->ruta, antesB->ruta);

    // A new series may not replace, under the same name, the file the others sign with.
    QTemporaryDir otro;
    const test::CsdFiles nuevo = test::crearCsd(otro.path(), QStringLiteral("eku9003173c9_fiel"));
    const QByteArray cerA = [&] {
        QFile f(emp.registro().rutaArchivo(QStringLiteral("eku9003173c9_fiel.cer")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EditorSerie e2(emp.registro(), EditorSerie::Accion::Agregar, QString());
    ASSERT_TRUE(e2.cargar());
    e2.campos().serie = QStringLiteral("C");
    e2.campos().ubicacion = emp.salida();
    e2.setValidadorCertificado(aceptaCertificado());
    e2.elegirLlave(nuevo.rutaKey);
    ASSERT_TRUE(e2.elegirCertificado(nuevo.rutaCer));
    e2.campos().contrasena = nuevo.password;
    msgs.box.entries.clear();
    EXPECT_FALSE(e2.guardar());
    ASSERT_EQ(msgs.box.texts().size(), 1);
    EXPECT_TRUE(msgs.box.texts()[0].startsWith("El archivo eku9003173c9_fiel.key de la serie ")) << msgs.box.texts()[0].toStdString();
    EXPECT_EQ(e2.campoConError(), EditorSerie::Campo::Llave);
    QFile cer(emp.registro().rutaArchivo(QStringLiteral("eku9003173c9_fiel.cer")));
    ASSERT_TRUE(cer.open(QIODevice::ReadOnly));
    EXPECT_EQ(cer.readAll(), cerA);
    EXPECT_FALSE(emp.registro().leer(QStringLiteral("C")).has_value());

    // A type the editor does not offer stays when the user picks none.
    EditorSerie eb(emp.registro(), EditorSerie::Accion::Modificar, QStringLiteral("B"));
    ASSERT_TRUE(eb.cargar());
    ASSERT_TRUE(eb.guardar()) << msgs.box.texts().join('\n').toStdString();
    EXPECT_EQ(emp.registro().leer(QStringLiteral("B"))->tipoDocumento, "NotasCargo");
}

// A password an earlier version sealed under this workstation's own key reads,
// and the next save seals it under the installation data key.
TEST(RegistroSeries, PasswordUnderTheWorkstationKeyIsSealedAgainOnSave)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    test::Empresa emp;
    ASSERT_TRUE(emp.crear(t->db()));
    const test::CsdSat c = test::csdSat();
    emp.copiaCsd();
    QTemporaryDir llaves;
    const auto estacion = crypto::SecretBox::openKeyFile(llaves.filePath(QStringLiteral("NUVCFDIR.key")));
    const auto datos = crypto::SecretBox::fromKey(crypto::randomBytes(crypto::SecretBox::kKeyBytes));
    ASSERT_TRUE(estacion && datos);
    const QString anterior = estacion->seal(signing::ProteccionClave::kFormato, c.password);
    ASSERT_TRUE(anterior.startsWith(QLatin1String("NUV1:")));
    serieSatGuardada(emp, anterior);
    signing::RegistroSeries registro(emp.db(), emp.carpetaPrograma(),
                                     signing::ProteccionClave(crypto::SharedSecretBox(*datos, *estacion)));
    ASSERT_EQ(registro.credenciales(QStringLiteral("V"))->password, c.password);

    guardaSinCambios(registro, QStringLiteral("V"));
    const QString nueva = claveGuardada(emp.db(), QStringLiteral("V"));
    EXPECT_TRUE(nueva.startsWith(QLatin1String(crypto::SharedSecretBox::kPrefix))) << nueva.toStdString();
    // Another workstation holding the same data key opens it.
    const signing::ProteccionClave otra(crypto::SharedSecretBox(*datos, *crypto::SecretBox::fromKey(
                                                                            crypto::randomBytes(crypto::SecretBox::kKeyBytes))));
    EXPECT_EQ(otra.recuperar(nueva), c.password);
    EXPECT_FALSE(otra.recuperar(anterior));
}

TEST(RegistroSeries, OlderBase64PasswordIsReadAndUpgradedOnSave)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    test::Empresa emp;
    ASSERT_TRUE(emp.crear(t->db()));
    const test::CsdSat c = test::csdSat();
    emp.copiaCsd();
    serieSatGuardada(emp, signing::CodificarBase64(c.password));
    ASSERT_EQ(emp.registro().credenciales(QStringLiteral("V"))->password, c.password);

    guardaSinCambios(emp.registro(), QStringLiteral("V"));
    EXPECT_TRUE(signing::ProteccionClave::esProtegida(claveGuardada(emp.db(), QStringLiteral("V"))));
    EXPECT_EQ(emp.registro().credenciales(QStringLiteral("V"))->password, c.password);

    // A password with "ñ" reads back unchanged.
    ASSERT_TRUE(emp.registro().actualizar(QStringLiteral("V"), *emp.registro().leer(QStringLiteral("V")),
                                          QStringLiteral("contraseña")));
    EXPECT_EQ(emp.registro().credenciales(QStringLiteral("V"))->password, "contraseña");
}

// Deleting runs the whole check first, and the serie box names the row.
TEST(RegistroSeries, DeletingASeriesRunsTheFullCheckFirst)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    test::Empresa emp;
    ASSERT_TRUE(emp.crear(t->db()));
    emp.serie(QStringLiteral("X'1"), QStringLiteral("Facturas"), QStringLiteral("falta.key"),
              QStringLiteral("falta.cer"), QStringLiteral("pw"));
    emp.serieSat(QStringLiteral("Y"));
    emp.serieSat(QStringLiteral("Z"));
    ui::ScopedRecordingMessages msgs;
    EditorSerie roto(emp.registro(), EditorSerie::Accion::Borrar, QStringLiteral("X'1"));
    ASSERT_TRUE(roto.cargar());
    roto.campos().ubicacion = QDir::tempPath();
    EXPECT_FALSE(roto.guardar());
    EXPECT_EQ(msgs.box.texts(), QStringList{"El campo Certificado es requerido"});
    msgs.box.entries.clear();
    roto.campos().certificado = QStringLiteral("30001000000500003416");
    EXPECT_FALSE(roto.guardar());
    EXPECT_EQ(msgs.box.texts(), (QStringList{"La contraseña no corresponde al archivo key",
                                             "A ocurrido un error en su certificado, archivo key o contraseña"}));
    EXPECT_EQ(emp.registro().todas(), (QStringList{"X'1", "Y", "Z"}));

    msgs.box.entries.clear();
    EditorSerie bueno(emp.registro(), EditorSerie::Accion::Borrar, QStringLiteral("Y"));
    ASSERT_TRUE(bueno.cargar());
    bueno.campos().serie = QStringLiteral(" Z ");
    EXPECT_TRUE(bueno.guardar());
    EXPECT_TRUE(msgs.box.entries.isEmpty()) << msgs.box.texts().join('\n').toStdString();
    EXPECT_EQ(emp.registro().todas(), (QStringList{"X'1", "Y"}));
}

TEST(RegistroSeries, NoBranchStopsTheOpening)
{
    NUV_TEST_DATABASE(t);
    test::Empresa emp;
    ASSERT_TRUE(emp.crear(t->db()));
    ASSERT_TRUE(emp.db().exec(QStringLiteral("DELETE FROM SUCURSALES")));
    ui::ScopedRecordingMessages msgs;
    EditorSerie e(emp.registro(), EditorSerie::Accion::Agregar);
    EXPECT_FALSE(e.cargar());
    EXPECT_EQ(msgs.box.texts(), QStringList{"Necesita primero dar de Alta una Sucursal"});
    EXPECT_EQ(msgs.box.entries[0].kind, ui::RecordingMessageBox::Kind::Plain);
}

TEST(RegistroSeries, ChosenCertificateIsCheckedAgainstTheIssuer)
{
    NUV_TEST_DATABASE(t);
    test::Empresa emp;
    ASSERT_TRUE(emp.crear(t->db()));
    QTemporaryDir dir;
    const test::CsdFiles vigente = test::crearCsd(dir.path(), QStringLiteral("vigente"));
    test::CsdOpciones opciones;
    opciones.hasta = QDate::currentDate().addMonths(-2);
    opciones.numero = QStringLiteral("30001000000500009999");
    const test::CsdFiles vencido = test::crearCsd(dir.path(), QStringLiteral("vencido"), opciones);
    ui::ScopedRecordingMessages msgs;

    EditorSerie e(emp.registro(), EditorSerie::Accion::Agregar);
    ASSERT_TRUE(e.cargar());
    ASSERT_TRUE(e.elegirCertificado(vigente.rutaCer)) << msgs.box.texts().join('\n').toStdString();
    EXPECT_EQ(e.campos().certificado, "30001000000500003416");
    EXPECT_EQ(e.campos().archiCerti, "vigente.cer");
    EXPECT_FALSE(e.elegirCertificado(vencido.rutaCer));
    ASSERT_EQ(msgs.box.texts().size(), 1);
    EXPECT_EQ(msgs.box.texts()[0], "EL CERTIFICADO YA EXPIRO");
    EXPECT_EQ(e.campos().archiCerti, "vigente.cer");
    EXPECT_EQ(e.campos().certificado, "30001000000500003416");
}

TEST(RegistroSeries, KeyAndCertificateNamesAreBareFileNames)
{
    const struct {
        const char *nombre;
        bool valido;
    } casos[] = {
        {"eku9003173c9_csd.key", true}, {"mi llave.v2.cer", true}, {"a..b.key", true},
        {"../x.key", false},            {"/etc/passwd", false},    {"a/b.key", false},
        {"..\\x.key", false},           {"C:\\x.key", false},      {"C:x.key", false},
        {"..", false},                  {".", false},              {"", false},
    };
    for (const auto &c : casos)
        EXPECT_EQ(signing::NombreArchivoSerieValido(QString::fromUtf8(c.nombre)), c.valido) << c.nombre;

    // A document's file from a stored serie: never a path outside the series' folder.
    const struct {
        const char *nombre;
        const char *ruta; // empty: refused
    } documentos[] = {
        {"A15.xml", "/salida/A15.xml"}, {"A.B15.xml", "/salida/A.B15.xml"}, {"../A15.xml", ""},
        {"A/../../x15.xml", ""},        {"..\\A15.xml", ""},              {"..", ""},
        {"A\n15.xml", ""},             {"", ""},
    };
    for (const auto &d : documentos)
        EXPECT_EQ(signing::RutaDocumentoSerie(QStringLiteral("/salida/"), QString::fromUtf8(d.nombre)), QString::fromUtf8(d.ruta))
            << d.nombre;
}

TEST(RegistroSeries, StoredNameWithAPathIsRefusedNeverOpened)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    test::Empresa emp;
    ASSERT_TRUE(emp.crear(t->db()));
    emp.copiaCsd();
    // A readable certificate one level above the program folder: a joined
    // "../" name would reach it.
    const QString base = QStringLiteral("fuera-") + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".cer");
    const QString fuera = QFileInfo(emp.carpetaPrograma() + QStringLiteral("/../") + base).absoluteFilePath();
    ASSERT_TRUE(QFile::copy(test::csdSat().cer, fuera));
    const QString nombres[] = {QStringLiteral("../") + base, fuera, QStringLiteral("..\\") + base};
    for (const QString &nombre : nombres) {
        SCOPED_TRACE(nombre.toStdString());
        emp.db().exec(QStringLiteral("DELETE FROM CLAFIEL"));
        emp.serie(QStringLiteral("P"), QStringLiteral("Facturas"), QStringLiteral("eku9003173c9_csd.key"), nombre,
                  test::csdSat().password, test::csdSat().numero);
        QString error;
        EXPECT_FALSE(emp.registro().credenciales(QStringLiteral("P"), &error));
        EXPECT_EQ(error, QStringLiteral("Serie P: ") + signing::MensajeNombreArchivoInvalido(nombre));
        EXPECT_TRUE(emp.registro().rutaArchivo(nombre).isEmpty());

        const auto v = signing::ValidarVigenciaCertificado(emp.registro(), QStringLiteral("P"), QDate(2020, 1, 1));
        EXPECT_TRUE(v.detener);
        ASSERT_EQ(v.avisos.size(), 1);
        EXPECT_TRUE(v.avisos[0].texto.contains(signing::MensajeNombreArchivoInvalido(nombre)));

        // Saving the series again asks for a file chosen anew.
        ui::ScopedRecordingMessages msgs;
        EditorSerie e(emp.registro(), EditorSerie::Accion::Modificar, QStringLiteral("P"));
        ASSERT_TRUE(e.cargar());
        e.campos().ubicacion = emp.salida();
        EXPECT_FALSE(e.guardar());
        EXPECT_EQ(e.campoConError(), EditorSerie::Campo::ArchiCerti);
        EXPECT_EQ(msgs.box.texts(), QStringList{signing::MensajeNombreArchivoInvalido(nombre)});
    }
    QFile::remove(fuera);
}
