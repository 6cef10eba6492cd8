// The company data model: series clashes, RFC and CURP checks, load, checks
// before saving and the save on both engines.
#include "company/BaseDatosEmpresa.h"
#include "company/EmpresaDatos.h"
#include "company/frmEmpresasuc.h"
#include "platform/net/SmtpClient.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/CentralDb.h"
#include "shell/forms/Campos.h"
#include "support/Teclas.h"
#include "support/TestDb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QTabWidget>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::company;

namespace {

// The key is fixed, so separate instances can open what another one sealed. The tests depend on
// this: the data model and the window are each given their own instance over the same rows.
ProteccionCuenta proteccionDePrueba()
{
    return ProteccionCuenta(*crypto::SecretBox::fromKey(QByteArray(crypto::SecretBox::kKeyBytes, '\x11')));
}

// Fills by position, in the order the cases below rely on: invoice, credit note, charge note,
// discount note, retention, payment, transfer. The list must not be longer than kNumSeries; places
// it does not reach stay null.
std::array<QString, kNumSeries> series(std::initializer_list<const char*> l)
{
    std::array<QString, kNumSeries> r;
    int i = 0;
    for (const char* s : l)
        r[size_t(i++)] = QString::fromUtf8(s);
    return r;
}

// The two tables as the schema steps leave them, the regime catalogue and USUARIOS.
void creaTablas(db::Db& db)
{
    ASSERT_TRUE(db.createDatabase(QStringLiteral("EMPRESA1")));
    ASSERT_TRUE(db.use(QStringLiteral("EMPRESA1")));
    // Takes only these two tables from the company's own creation list, so their first layout here
    // follows the real one.
    for (const auto& t : TablasBaseDatosEmpresa()) {
        if (t.nombre == QLatin1String("VARSIS") || t.nombre == QLatin1String("SUCURSALES"))
            ASSERT_TRUE(db.execDdl(t.ddl)) << db.lastError().toStdString();
    }
    const QList<QPair<QString, QString>> despues{
        {"VARSIS", "SSL BIT"},           {"VARSIS", "PROVEEDORCORREO VARCHAR(500)"},
        {"VARSIS", "ASUNTOCORREO VARCHAR(3000)"}, {"VARSIS", "MENSAJECORREO VARCHAR(8000)"},
        {"VARSIS", "CURP VARCHAR(20)"},  {"VARSIS", "REFERENCIA VARCHAR(50)"},
        {"VARSIS", "Denominacion VARCHAR(300)"}, {"VARSIS", "FacAtrAdquirente VARCHAR(10)"},
        {"SUCURSALES", "REGIMEN VARCHAR(100)"}, {"SUCURSALES", "SERIERET VARCHAR(10)"},
        {"SUCURSALES", "SERIEPAGO VARCHAR(10)"}};
    // The column's name is the part of the definition before the first blank, "SSL" in "SSL BIT".
    // A column that the first layout already has is skipped, since adding it twice would fail.
    for (const auto& [tabla, def] : despues) {
        if (!db.columnInfo(tabla, def.section(QLatin1Char(' '), 0, 0)))
            ASSERT_TRUE(db.addColumn(tabla, def)) << db.lastError().toStdString();
    }
    ASSERT_TRUE(db.execDdl(QStringLiteral("CREATE TABLE [dbo].[CAT_REGIMENFISCAL]([C_REGIMENFISCAL] [varchar](10) NOT NULL, "
                                          "[DESCRIPCION] [varchar](500) NULL)")));
    // Only 601 and 612 exist at the start. Tests use other codes, such as 999 and 626, as regimes
    // that the catalogue does not have yet.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO CAT_REGIMENFISCAL VALUES ('601', 'General de Ley Personas Morales'), "
                                       "('612', 'Personas Fisicas con Actividades Empresariales')")));
    ASSERT_TRUE(db.execDdl(QStringLiteral("CREATE TABLE USUARIOS (login varchar(20) NOT NULL, "
                                          "p_modificar_contribuyente int NOT NULL, p_todo int NOT NULL)")));
    // ADMIN has the specific permission at 0 and p_todo at 1, so it is allowed through p_todo
    // alone; VENTAS has both at 0 and is refused.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO USUARIOS VALUES ('ADMIN', 0, 1), ('VENTAS', 0, 0)")));
}

// A stand-in image file the pickers can choose.
bool escribeImagen(const QString& ruta)
{
    QFile f(ruta);
    // True only when the file opened and its three bytes were written. The content is no real
    // picture, so tests using it can rely on the file's presence and name but not on its being
    // drawn.
    return f.open(QIODevice::WriteOnly) && f.write("PNG") == 3;
}

// A record that passes the whole of verificar as it stands. Tests change one or two fields of a
// copy, so that a refusal can be traced to that change; a new required field must be given a value
// here too.
DatosEmpresa datosValidos()
{
    DatosEmpresa d;
    d.Empresa = QStringLiteral("O'HARA SA");
    d.Contribuyente = QStringLiteral("O'HARA SA DE CV");
    // The two trailing blanks matter: the first save keeps them and an update trims them, and
    // InsertThenUpdateModes checks both.
    d.Denominacion = QStringLiteral("O'HARA  ");
    d.Direccion = QStringLiteral("AV. REFORMA 1");
    d.Colonia = QStringLiteral("CENTRO");
    d.Ciudad = QStringLiteral("MEXICO");
    d.Delegacion = QStringLiteral("CUAUHTEMOC");
    d.Estado = QStringLiteral("CDMX");
    d.Pais = QStringLiteral("MEXICO");
    d.CP = QStringLiteral("06000");
    d.RFC = QStringLiteral("OHA010101AB1");
    d.Regimen = QStringLiteral("601 - General de Ley Personas Morales");
    // The charge, discount and transfer series are blank without any no-series choice, which the
    // checks accept. A blank invoice series is refused.
    d.Series = series({"A", "NC", "", "", "R", "P", ""});
    d.AsuntoCorreo = QStringLiteral("Factura de O'Hara");
    d.ServidorPropio = true;
    d.Server = QStringLiteral("smtp.ohara.mx");
    d.Puerto = QStringLiteral("465");
    d.Email = QStringLiteral("ventas@ohara.mx");
    d.Autenticacion = true;
    d.UsuarioCorreo = QStringLiteral("ventas");
    // A value in nueva stands for a password typed now; when it is unset, the save goes on with
    // the stored one.
    d.PasswordCorreo.nueva = QStringLiteral("secreto-correo");
    d.PasswordPac.nueva = QStringLiteral("secreto-pac");
    return d;
}

class EmpresaDb : public ::testing::Test {
protected:
    // The database is taken first because db() dereferences m_t, and the data model is built last
    // because it needs both the tables and the temporary folder.
    void SetUp() override
    {
        NUV_TEST_DATABASE(t);
        m_t = std::move(t);
        creaTablas(db());
        ASSERT_TRUE(m_imagenes.isValid());
        // The images folder is a subfolder that is not made here, so the tested code has to create
        // it before the first copy.
        m_logica = std::make_unique<EmpresaDatos>(db(), proteccionDePrueba(), m_imagenes.filePath(QStringLiteral("imagenes")));
    }
    db::Db& db() { return m_t->db(); }
    EmpresaDatos& logica() { return *m_logica; }

    // Checks and saves; fails the test on any refusal.
    void guarda(DatosEmpresa d, const EmpresaDatos::Origen& origen, settings::Store* ajustes = nullptr)
    {
        // verificar changes the record it is given, tidying fields and copying images, so d is
        // taken by value and the tidied copy is what gets saved, as in the window.
        const auto f = logica().verificar(d, true, QStringLiteral("ADMIN"));
        ASSERT_FALSE(f) << f->mensaje.toStdString();
        QString error;
        // With ajustes null the save still succeeds and no settings are written; one test passes a
        // store to see them.
        ASSERT_TRUE(logica().guardar(d, origen, {QStringLiteral("ADMIN"), QStringLiteral("PC1")}, ajustes, &error))
            << error.toStdString();
    }
    QVariant valor(const QString& sql) { return db().scalar(sql); }

    // Members are destroyed in reverse order, so the data model goes before the folder and the
    // database it was built on. Keep m_logica declared last.
    std::unique_ptr<test::TestDatabase> m_t;
    QTemporaryDir m_imagenes;
    std::unique_ptr<EmpresaDatos> m_logica;
};

} // namespace

// ---------------------------------------------------------------------------

TEST(SeriesClash, TableOfPairsModesAndMessages)
{
    // sin is the series marked as not used, or empty when all of them are in use. It selects the
    // comparison mode and, with the pair that clashes, the wording of the message.
    struct Caso {
        std::array<QString, kNumSeries> s;
        std::optional<Serie> sin;
        const char* mensaje; // nullptr: no clash
        const char* titulo;
    };
    const char* fac = "NUVFAC Ingreso de Series Foliacion";
    const char* cfdi = "NUVCFDI Ingreso de Series Foliacion";
    // The expected texts are literal, down to a double blank in one of them. The same pair can
    // read differently by option: invoice and payment both "X" give "Serie Factura" under
    // NotaCredito but "Serie de Factura" under NotaCargo. Harmonising the texts in the code would
    // fail here.
    const Caso casos[] = {
        // Without-series mode: untrimmed, no title.
        {series({"F", "", "F", "", "", "", ""}), Serie::NotaCredito, "La serie de Factura y Nota de Cargo No pueden ser iguales", ""},
        {series({"", "A", "A", "", "", "", ""}), Serie::Factura, "La serie de Nota de Credito y Nota de Cargo No pueden ser iguales", ""},
        {series({"", "", "", "D", "D", "", ""}), Serie::Factura, "La serie de Retencion y Nota de Descuento No pueden ser iguales", ""},
        {series({"", "", "", "D", "D", "", ""}), Serie::NotaCredito, "La serie de Nota de Descuento y Serie Retencion No pueden ser iguales", ""},
        {series({"X", "", "", "", "X", "", ""}), Serie::NotaDescuento, "La serie de Retencion y serie de Factura No pueden ser iguales", ""},
        {series({"X", "", "", "", "", "X", ""}), Serie::NotaCredito, "La serie Pago y Serie Factura No pueden ser iguales", ""},
        {series({"X", "", "", "", "", "X", ""}), Serie::NotaCargo, "La serie Pago y Serie de Factura No pueden ser iguales", ""},
        {series({"X", "X", "", "", "", "", ""}), Serie::Retencion, "La serie de Factura y Serie Nota de Credito No pueden ser iguales", ""},
        {series({"", "", "Y", "", "", "Y", ""}), Serie::NotaDescuento, "La serie Pago y Serie Nota Cargo No pueden ser iguales", ""},
        {series({"", "", "", "Z", "Z", "", ""}), Serie::Pago, "La serie Retencion y Serie Nota de Descuento No pueden ser iguales", ""},
        {series({"", "", "", "", "R", "R", ""}), Serie::Factura, "La serie Pago y Serie Retencion No pueden ser iguales", ""},
        // The option's own pair is not compared; case and leading blanks count.
        {series({"F", "F", "", "", "", "", ""}), Serie::NotaCredito, nullptr, nullptr},
        {series({"", "A", "a", "", "", "", ""}), Serie::Factura, nullptr, nullptr},
        {series({"", "A", " A", "", "", "", ""}), Serie::Factura, nullptr, nullptr},
        {series({"", "  ", "  ", "", "", "", ""}), Serie::Factura, nullptr, nullptr},
        // All-series mode: trimmed, titled.
        {series({"F", "", "F", "", "", "", ""}), std::nullopt, "La Serie Factura y Serie Nota de Cargo deben ser Diferentes", fac},
        {series({"A", "B", " B", "C", "D", "E", ""}), std::nullopt, "La Serie de Nota de Credito y Serie Nota de Cargo deben ser Diferentes", fac},
        {series({"A", "B", "C", "C", "D", "E", ""}), std::nullopt, "La Serie de Nota de  Cargo y Nota Descuento deben ser Diferentes", fac},
        {series({"A", "B", "C", "D", "E", "B", ""}), std::nullopt, "La serie Pago y Serie Nota de Credito No pueden ser iguales", cfdi},
        {series({"A", "B", "C", "D", "E", "E", ""}), std::nullopt, "La Serie de Retencion y Serie Pago deben ser Diferentes", cfdi},
        {series({"A", "", "", "", "", "A", ""}), std::nullopt, "La Serie de Factura y Serie Pago deben ser Diferentes", cfdi},
        // The transfer's option counts as no option; the transfer serie takes no part.
        {series({"T", "", "", "", "", "", "T"}), Serie::Traslado, nullptr, nullptr},
        {series({"A", "", "A", "", "", "", ""}), Serie::Traslado, "La Serie Factura y Serie Nota de Cargo deben ser Diferentes", fac},
    };
    for (const Caso& c : casos) {
        const auto r = BuscaChoqueSeries(c.s, c.sin);
        if (!c.mensaje) {
            EXPECT_FALSE(r) << r->mensaje.toStdString();
            continue;
        }
        ASSERT_TRUE(r) << c.mensaje;
        EXPECT_EQ(r->mensaje, QString::fromUtf8(c.mensaje));
        EXPECT_EQ(r->titulo, QString::fromUtf8(c.titulo));
        // A title and the information icon go together: an empty expected title, whose first
        // character is the terminator, means no icon.
        EXPECT_EQ(r->icono, *c.titulo ? Icono::Informacion : Icono::Ninguno);
    }
}

TEST(SeriesClash, EveryMessageIsReachable)
{
    // Each option column and the all-series column, one clash per pair: 42 distinct texts.
    QSet<QString> vistos;
    // Option -1 stands for all series in use and gives 15 pairs; each of the six options leaves
    // five series and so 10 pairs. That makes 75 clashes, which share 42 texts.
    for (int opcion = -1; opcion < 6; ++opcion) {
        for (int a = 0; a < 6; ++a) {
            for (int b = a + 1; b < 6; ++b) {
                // Pairs that include the option's own series are not compared, so there is no
                // message to ask for.
                if (a == opcion || b == opcion)
                    continue;
                // A fresh array each turn keeps the other series blank, so the clash found is the
                // pair being tried. The transfer series, index 6, stays out of both loops.
                std::array<QString, kNumSeries> s;
                s[size_t(a)] = s[size_t(b)] = QStringLiteral("S");
                const auto r = BuscaChoqueSeries(s, opcion < 0 ? std::nullopt : std::optional<Serie>(Serie(opcion)));
                ASSERT_TRUE(r) << opcion << " " << a << " " << b;
                vistos.insert(r->mensaje);
            }
        }
    }
    EXPECT_EQ(vistos.size(), 42);
}

TEST(Checks, RfcLayout)
{
    // True means badly formed. Three or four letters, & included, then six digits and three more
    // characters pass, giving 12 or 13 in all. Lower case, Ñ, a letter among the digits and
    // lengths of 11 or 14 are refused.
    const std::pair<const char*, bool> casos[] = {
        {"XAXX010101000", false}, {"ABC010101AB1", false}, {"A&C010101AB1", false}, {"AB1010101AB1", true},
        {"ABCDE10101AB1", true},  {"abcd010101AB1", true}, {"ÑBCD010101AB1", true}, {"ABCD0101010", true},
        {"ABCD010101AB12", true}, {"", true},              {"ABC01010AAB1", true}};
    for (const auto& [rfc, malo] : casos)
        EXPECT_EQ(ConfiguraRFC(QString::fromUtf8(rfc)), malo) << rfc;
    // This check too returns true for a bad value. Blanks alone are bad, and so is a text of
    // 102,400 characters, which has to be turned down without exhausting whatever does the
    // matching.
    EXPECT_TRUE(CorreoMalEscrito(QStringLiteral("   ")));
    EXPECT_TRUE(CorreoMalEscrito(QString(100 * 1024, QLatin1Char('x'))));
    EXPECT_FALSE(CorreoMalEscrito(QStringLiteral("a@b.mx")));
}

TEST(Checks, MailPresetsAndTheirTls)
{
    struct Caso {
        const char* proveedor;
        const char* puerto;
        bool autenticacion, ssl;
        net::SmtpSecurity seguridad;
    };
    using S = net::SmtpSecurity;
    // The order of the rows is part of the test, being the order of the provider list. The ssl
    // flag alone does not settle the kind of TLS: with it on, port 25 gives StartTls and port 465
    // gives ImplicitTls; with it off the result is None.
    const Caso casos[] = {
        {"Otro", "25", false, false, S::None},
        {"Windows Live Hotmail", "25", true, true, S::StartTls},
        {"Gmail", "465", true, true, S::ImplicitTls},
        {"Yahoo", "465", true, true, S::ImplicitTls},
        {"Prodigy Telmex", "587", true, false, S::None},
        {"AOL", "587", true, false, S::None},
    };
    ASSERT_EQ(ProveedoresCorreo().size(), int(std::size(casos)));
    for (const Caso& c : casos) {
        const auto p = PresetProveedor(QString::fromLatin1(c.proveedor));
        ASSERT_TRUE(p) << c.proveedor;
        // The address difference is the row's index, which works because c is a reference into
        // casos; a copy would break it.
        EXPECT_EQ(ProveedoresCorreo().indexOf(QString::fromLatin1(c.proveedor)), &c - casos);
        EXPECT_EQ(p->puerto, QString::fromLatin1(c.puerto));
        EXPECT_EQ(p->autenticacion, c.autenticacion);
        EXPECT_EQ(p->ssl, c.ssl);
        // Every preset brings a server except "Otro", where the user has to type one.
        EXPECT_EQ(p->servidor.isEmpty(), QLatin1String(c.proveedor) == QLatin1String("Otro"));
        EXPECT_EQ(net::smtpSecurityFor(p->ssl, p->puerto.toInt()), c.seguridad) << c.proveedor;
    }
    // Exact names only.
    EXPECT_FALSE(PresetProveedor(QStringLiteral("gmail")));
    EXPECT_FALSE(PresetProveedor(QStringLiteral("Gmail ")));
}

TEST(Checks, ImageNamesCannotLeaveTheFolder)
{
    // The name as the file has it, blanks and accents included.
    EXPECT_EQ(EmpresaDatos::NombreSeguro(QStringLiteral("/home/u/Mis fotos/logo del año.png")),
              QStringLiteral("logo del año.png"));
    // Backslashes are cut as well as slashes whatever the platform, so a path written on Windows
    // also comes down to its file name.
    EXPECT_EQ(EmpresaDatos::NombreSeguro(QStringLiteral("C:\\img\\..\\logo.bmp")), QStringLiteral("logo.bmp"));
    EXPECT_EQ(EmpresaDatos::NombreSeguro(QStringLiteral("..")), QString());
    // Where NombreSeguro cuts a name down, RutaEnCarpeta refuses it: a name with a separator gives
    // no path, even "a/b.png", which would stay below the folder. The empty name is refused too,
    // as it would mean the folder itself.
    for (const char* malo : {"../../etc/passwd", "..", ".", "/etc/passwd", "a/b.png", "..\\x.png", ""})
        EXPECT_FALSE(EmpresaDatos::RutaEnCarpeta(QStringLiteral("/data/imagenes"), QString::fromLatin1(malo))) << malo;
    EXPECT_EQ(EmpresaDatos::RutaEnCarpeta(QStringLiteral("/data/imagenes"), QStringLiteral("logo.png")).value(),
              QStringLiteral("/data/imagenes/logo.png"));
}

// ---------------------------------------------------------------------------

TEST_F(EmpresaDb, ChecksStopAtTheFirstFailureInOrder)
{
    DatosEmpresa d = datosValidos();
    // Works on its own copy, so the tidying done by verificar does not reach the record being
    // prepared. An empty text means that the checks passed.
    auto falla = [&](DatosEmpresa x, bool permitido = true) {
        const auto f = logica().verificar(x, permitido, QStringLiteral("VENTAS"));
        return f ? f->mensaje : QString();
    };
    // d is valid apart from the permission, and the message names the user who was passed in.
    EXPECT_EQ(falla(d, false), QStringLiteral("VENTAS no tiene permisos para este modulo"));
    EXPECT_TRUE(PermisoModificarContribuyente(db(), QStringLiteral("ADMIN")));
    EXPECT_FALSE(PermisoModificarContribuyente(db(), QStringLiteral("VENTAS")));

    DatosEmpresa x = d;
    // Two faults at once, a blank company and no regime: getting the company's message proves
    // which check comes first. Blanks alone count as empty.
    x.Empresa = QStringLiteral("  ");
    x.Regimen.clear();
    EXPECT_EQ(falla(x), QStringLiteral("El campo Empresa es requerido"));
    x = d;
    x.Regimen.clear();
    EXPECT_EQ(falla(x), kMsgRegimenRequerido);
    // The field is filled, so it gets past the required check and stops at the next one, since its
    // code is not a valid regime.
    x.Regimen = QStringLiteral("6'1 - x");
    EXPECT_EQ(falla(x), kMsgRegimenNoValido);
    x = d;
    x.CP = QStringLiteral("0600");
    EXPECT_EQ(falla(x), QStringLiteral("El campo CP debe ser de 5 digitos"));
    x = d;
    x.Series[0].clear();
    EXPECT_EQ(falla(x), QStringLiteral("El campo SerieFactura es requerido"));
    // Naming the invoice as the series not in use turns the same blank from a refusal into a valid
    // record.
    x.SinSerie = Serie::Factura;
    EXPECT_EQ(falla(x), QString());
    x = d;
    x.RFC = QStringLiteral("oha010101ab1");
    EXPECT_EQ(falla(x), kMsgRfcNoValido);
    x = d;
    // This one has 18 characters and passes; the next has 21 and goes over the 20 that the CURP
    // column holds.
    x.Curp = QStringLiteral("XAXX000101HXXXXXA1");
    EXPECT_EQ(falla(x), QString());
    x.Curp = QStringLiteral("XAXX000101HXXXXXA1000");
    EXPECT_EQ(falla(x), QStringLiteral("El campo Curp no puede tener más de 20 caracteres"));
    x = d;
    x.Pagare = true;
    // The interest is compared as text: "0" counts as not entered, while "00" is accepted.
    x.Pinteres = QStringLiteral("0");
    EXPECT_EQ(falla(x), QStringLiteral("Debe Ingresar el Valor de Porcentaje de Interes"));
    x.Pinteres = QStringLiteral("00");
    EXPECT_EQ(falla(x), QString());
    x = d;
    x.Email = QStringLiteral("ventas@ohara");
    EXPECT_EQ(falla(x), QStringLiteral("El campo Email esta mal escrito o es incorrecto"));
    x = d;
    // Authentication stays on while the own server is switched off, and that combination is what
    // gets refused.
    x.ServidorPropio = false;
    EXPECT_EQ(falla(x), QStringLiteral("Si usa Autenticacion de Correo, debe Especificar el Servidor SMTP de Correo y el "
                                       "Correo Saliente"));
    x = d;
    // Clears both the typed and the stored password, leaving authentication with nothing to log in
    // with.
    x.PasswordCorreo = {};
    EXPECT_EQ(falla(x), QStringLiteral("El campo PasswordCorreo es requerido"));
    x = d;
    x.Logo = true;
    x.NombreLogo = QStringLiteral("logo.png");
    x.RutaLogo = QStringLiteral("/no/existe/logo.png");
    EXPECT_EQ(falla(x), QStringLiteral("La Ruta Especificada en el Logotipo No es Correcta"));

    // Tidy-ups: a switched-off pagaré and extras leave their fields empty.
    x = d;
    x.Pinteres = QStringLiteral("12");
    x.TextoGarantia = QStringLiteral("NO SE USA");
    // Calls verificar directly because falla would tidy a copy and the results could not be seen.
    // With the pagaré off, an interest of 12 becomes "0" and the term "Ninguno"; the warranty text
    // goes because its switch is off.
    ASSERT_FALSE(logica().verificar(x, true, QStringLiteral("ADMIN")));
    EXPECT_EQ(x.Pinteres, QStringLiteral("0"));
    EXPECT_EQ(x.Plazo, QStringLiteral("Ninguno"));
    EXPECT_TRUE(x.TextoGarantia.isEmpty());
}

TEST_F(EmpresaDb, ChosenImageIsCopiedIntoTheImagesFolder)
{
    QTemporaryDir fuera;
    const QString origen = fuera.filePath(QStringLiteral("mi logo.png"));
    ASSERT_TRUE(escribeImagen(origen));
    DatosEmpresa d = datosValidos();
    d.Logo = true;
    // NombreLogo is the bare name to be stored, while RutaLogo says where the file is now.
    // verificar needs both in order to copy it.
    d.NombreLogo = EmpresaDatos::NombreSeguro(origen);
    d.RutaLogo = origen;
    // The copy is made by the check itself, before any save, so a record that passes already has
    // its image in place.
    ASSERT_FALSE(logica().verificar(d, true, QStringLiteral("ADMIN")));
    const QString copia = QDir(logica().carpetaImagenes()).filePath(QStringLiteral("mi logo.png"));
    EXPECT_TRUE(QFileInfo::exists(copia));
    // Later saves find the stored image already in place.
    d.RutaLogo = copia;
    // Source and destination are now the same file, which must be accepted and not treated as a
    // failed copy.
    EXPECT_FALSE(logica().verificar(d, true, QStringLiteral("ADMIN")));

    // A name that would leave the folder is refused, nothing is written outside.
    d.NombreLogo = QStringLiteral("../fuera.png");
    d.RutaLogo = origen;
    const auto f = logica().verificar(d, true, QStringLiteral("ADMIN"));
    ASSERT_TRUE(f);
    // A refusal also names the control concerned, which lets the window mark the right box.
    EXPECT_EQ(f->campo, QStringLiteral("txtlogo"));
    EXPECT_FALSE(QFileInfo::exists(QDir(logica().carpetaImagenes()).filePath(QStringLiteral("../fuera.png"))));
}

TEST_F(EmpresaDb, InsertThenUpdateModes)
{
    // The start-up row of the shell is replaced by the first save.
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO VARSIS (EMPRESA, RFC) VALUES ('VIEJA', 'OHA010101AB1')")));
    auto c = logica().cargar();
    ASSERT_TRUE(c);
    // The mode depends on the branch and not on the issuer: VARSIS has a row here, but SUCURSALES
    // is empty, so this counts as a first save.
    EXPECT_EQ(c->opcion, 1);
    // The origin holds the mode, the branch, and the RFC and name as they were loaded. The save
    // uses it to find the rows to replace or update, even if the user has since changed those
    // fields.
    guarda(datosValidos(), {c->opcion, c->sucursal, c->datos.RFC, c->datos.Contribuyente});

    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM VARSIS")).toInt(), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM SUCURSALES")).toInt(), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT EMPRESA FROM VARSIS")).toString(), QStringLiteral("O'HARA SA"));
    EXPECT_EQ(valor(QStringLiteral("SELECT DESCRIPCION FROM SUCURSALES")).toString(), QStringLiteral("O'HARA SA"));
    // A first save stores the trailing blanks as typed; compare the update further down, which
    // trims them.
    EXPECT_EQ(valor(QStringLiteral("SELECT Denominacion FROM VARSIS")).toString(), QStringLiteral("O'HARA  "));
    // The apostrophe is taken out of the mail subject, "O'Hara" becoming "OHara", although the
    // company's name keeps its own.
    EXPECT_EQ(valor(QStringLiteral("SELECT ASUNTOCORREO FROM VARSIS")).toString(), QStringLiteral("Factura de OHara"));
    // Only the code before " - " is stored; loading adds the description again from the catalogue.
    EXPECT_EQ(valor(QStringLiteral("SELECT REGIMEN FROM SUCURSALES")).toString(), QStringLiteral("601"));
    EXPECT_EQ(valor(QStringLiteral("SELECT SUCURSAL FROM SUCURSALES")).toString(), QStringLiteral("1"));
    EXPECT_EQ(valor(QStringLiteral("SELECT QUE FROM SUCURSALES")).toString(), QStringLiteral("A"));
    EXPECT_EQ(valor(QStringLiteral("SELECT SERIENOTACARGO FROM SUCURSALES")).toString(), QString());
    // The first save writes a blank series as empty text and not as NULL. The difference matters,
    // because loading uses NULLs to work out which series was marked as not used.
    EXPECT_FALSE(valor(QStringLiteral("SELECT SERIENOTACARGO FROM SUCURSALES")).isNull());
    EXPECT_EQ(valor(QStringLiteral("SELECT RETIVA FROM SUCURSALES")).toInt(), 0);

    // Passwords: encrypted at rest, never handed to the window in clear.
    const QString pw = valor(QStringLiteral("SELECT PASSWORDCORREO FROM VARSIS")).toString();
    EXPECT_TRUE(ProteccionCuenta::esProtegida(pw));
    EXPECT_FALSE(pw.contains(QStringLiteral("secreto")));
    EXPECT_EQ(logica().proteccion().recuperar(pw).value(), QStringLiteral("secreto-correo"));

    // Second opening: update mode; untouched passwords stay as stored.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE SUCURSALES SET IVA = 16")));
    c = logica().cargar();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->opcion, 2);
    // The 16 was written straight to the table, so it shows that the rate is loaded here and,
    // further down, that an update does not reset it.
    EXPECT_EQ(c->datos.Iva, 16);
    EXPECT_EQ(c->datos.Regimen, QStringLiteral("601 - General de Ley Personas Morales"));
    // Loading reports that there is a password without handing it over: nueva stays unset, and the
    // update then leaves the stored text exactly as it was.
    EXPECT_FALSE(c->datos.PasswordCorreo.nueva);
    DatosEmpresa d = c->datos;
    d.Denominacion = QStringLiteral("O'HARA  ");
    // Two series are blanked but only the payment is declared as not used, so the two can be told
    // apart in what is stored.
    d.Series[1].clear();
    d.Series[5].clear();
    d.SinSerie = Serie::Pago;
    QTemporaryDir config;
    auto ajustes = settings::Store::open(config.path());
    guarda(d, {c->opcion, c->sucursal, c->datos.RFC, c->datos.Contribuyente}, ajustes.get());

    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM SUCURSALES")).toInt(), 1);
    // QUE reads A on a branch written as new and C on one updated in place. The VARSIS row still
    // reads A after an update.
    EXPECT_EQ(valor(QStringLiteral("SELECT QUE FROM SUCURSALES")).toString(), QStringLiteral("C"));
    EXPECT_EQ(valor(QStringLiteral("SELECT QUE FROM VARSIS")).toString(), QStringLiteral("A"));
    EXPECT_EQ(valor(QStringLiteral("SELECT IVA FROM SUCURSALES")).toInt(), 16);
    EXPECT_EQ(valor(QStringLiteral("SELECT Denominacion FROM VARSIS")).toString(), QStringLiteral("O'HARA"));
    // In an update the credit note, blank but not declared, becomes NULL, while the declared
    // payment stays as empty text. Reloading depends on this pair to find the payment again.
    EXPECT_TRUE(valor(QStringLiteral("SELECT SERIENOTACREDITO FROM SUCURSALES")).isNull());
    EXPECT_FALSE(valor(QStringLiteral("SELECT SERIEPAGO FROM SUCURSALES")).isNull());
    EXPECT_EQ(valor(QStringLiteral("SELECT PASSWORDCORREO FROM VARSIS")).toString(), pw);
    EXPECT_EQ(ajustes->value(settings::name::sCP), QStringLiteral("06000"));
    EXPECT_EQ(ajustes->value(settings::name::sEmail), QStringLiteral("ventas@ohara.mx"));

    // The reload shows the no-series choice again.
    c = logica().cargar();
    EXPECT_EQ(c->datos.SinSerie, Serie::Pago);
}

TEST_F(EmpresaDb, UpdateTouchesOnlyTheIssuerAndTheBranchShown)
{
    // Mode 1 with an empty origin is a first save: there is no earlier branch or issuer to look
    // for.
    guarda(datosValidos(), {1, {}, {}, {}});
    // A second branch of another era: the window shows branch 1 and leaves "7" alone.
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO SUCURSALES (SUCURSAL, DESCRIPCION, SERIEFACTURA) VALUES ('7', 'OTRA', 'Z')")));
    auto c = logica().cargar();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->sucursal, QStringLiteral("1"));
    DatosEmpresa d = c->datos;
    d.Series[0] = QStringLiteral("B");
    // The branch number loaded goes back in the origin and limits the update to that row; without
    // it, branch "7" would be overwritten as well.
    guarda(d, {c->opcion, c->sucursal, c->datos.RFC, c->datos.Contribuyente});
    EXPECT_EQ(valor(QStringLiteral("SELECT SERIEFACTURA FROM SUCURSALES WHERE SUCURSAL = '1'")).toString(), QStringLiteral("B"));
    EXPECT_EQ(valor(QStringLiteral("SELECT SERIEFACTURA FROM SUCURSALES WHERE SUCURSAL = '7'")).toString(), QStringLiteral("Z"));
    EXPECT_EQ(valor(QStringLiteral("SELECT DESCRIPCION FROM SUCURSALES WHERE SUCURSAL = '7'")).toString(), QStringLiteral("OTRA"));
}

// Passwords left by earlier versions (sealed under the workstation's own key,
// or in clear) read as before and are sealed under the data key by the next
// save, typed again or not.
TEST_F(EmpresaDb, OlderAccountPasswordsAreSealedAgainOnSave)
{
    guarda(datosValidos(), {1, {}, {}, {}});
    // The same key as proteccionDePrueba uses, so the text sealed here in the older format can be
    // opened by the model under test.
    const auto llave = crypto::SecretBox::fromKey(QByteArray(crypto::SecretBox::kKeyBytes, '\x11'));
    const QString anterior = llave->seal(ProteccionCuenta::kFormato, QStringLiteral("correo viejo"));
    // Makes sure the test really starts from the older prefix; if seal wrote the newer one, the
    // checks below would prove nothing.
    ASSERT_TRUE(anterior.startsWith(QLatin1String("NUVC1:")));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE VARSIS SET PASSWORDCORREO = ?, PASSWORDPAC = ?"),
                          {anterior, QStringLiteral("pac en claro")}));
    auto c = logica().cargar();
    ASSERT_TRUE(c);
    // An older password also counts as stored and not as typed, so the save that follows has to
    // reseal it by itself.
    EXPECT_FALSE(c->datos.PasswordCorreo.nueva);
    guarda(c->datos, {c->opcion, c->sucursal, c->datos.RFC, c->datos.Contribuyente});
    for (const auto& [columna, clara] : {std::pair{"PASSWORDCORREO", "correo viejo"}, std::pair{"PASSWORDPAC", "pac en claro"}}) {
        const QString pw = valor(QStringLiteral("SELECT %1 FROM VARSIS").arg(QLatin1String(columna))).toString();
        // Both columns must end with the newer prefix, the one that was sealed before and the one
        // that was in clear, and open to the same text as before.
        EXPECT_TRUE(pw.startsWith(QLatin1String(crypto::SharedSecretBox::kPrefix))) << columna;
        EXPECT_EQ(logica().proteccion().recuperar(pw), QString::fromUtf8(clara));
    }
}

TEST_F(EmpresaDb, FailingSaveLeavesOldRowsIntact)
{
    guarda(datosValidos(), {1, {}, {}, {}});
    // Make the branch insert fail after VARSIS was already replaced.
    ASSERT_TRUE(db().exec(QStringLiteral("DROP TABLE SUCURSALES")));
    // The new table has the two columns its old row needs and lacks the rest, so writing the full
    // branch fails in the database.
    ASSERT_TRUE(db().execDdl(QStringLiteral("CREATE TABLE SUCURSALES (SUCURSAL varchar(10) NOT NULL, DESCRIPCION varchar(250))")));
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO SUCURSALES (SUCURSAL, DESCRIPCION) VALUES ('1', 'VIEJA')")));
    DatosEmpresa d = datosValidos();
    d.Empresa = QStringLiteral("NUEVA");
    // The record is valid, so the failure can only come from the save and not from a check.
    ASSERT_FALSE(logica().verificar(d, true, QStringLiteral("ADMIN")));
    QString error;
    EXPECT_FALSE(logica().guardar(d, {1, {}, {}, {}}, {QStringLiteral("ADMIN"), QStringLiteral("PC1")}, nullptr, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM VARSIS")).toInt(), 1);
    // The issuer still has its earlier name and not "NUEVA", and the old branch is there too: both
    // tables change together or not at all.
    EXPECT_EQ(valor(QStringLiteral("SELECT EMPRESA FROM VARSIS")).toString(), QStringLiteral("O'HARA SA"));
    EXPECT_EQ(valor(QStringLiteral("SELECT DESCRIPCION FROM SUCURSALES")).toString(), QStringLiteral("VIEJA"));
}

TEST_F(EmpresaDb, LoadRulesForSeriesMailAndTerm)
{
    ASSERT_TRUE(db().exec(QStringLiteral(
        "INSERT INTO VARSIS (EMPRESA, DOMINIO, PROVEEDORCORREO, REQUIEREAUTENTICACION, USUARIOCORREO, PASSWORDCORREO, "
        "PPLAZO, TSERVICIO, LOGOTIPO) VALUES ('E', '', 'Gmail', 1, '', 'legado', 'mensual', '   ', '../../x.png')")));
    ASSERT_TRUE(db().exec(QStringLiteral(
        "INSERT INTO SUCURSALES (SUCURSAL, SERIEFACTURA, SERIENOTACREDITO, SERIENOTACARGO, SERIENOTADESCUENTO, SERIERET, "
        "SERIEPAGO, SERIETRASLADO, REGIMEN) VALUES ('1', '', 'NC', ' NA ', 'ND', '', NULL, 'T', '999')")));
    // Payment is NULL, so blanks among the six series are read as a choice. Invoice and retention
    // are both blank, and the later one, retention, is taken. The transfer's "T" has no part in
    // it.
    const auto c = logica().cargar();
    ASSERT_TRUE(c);
    const DatosEmpresa& d = c->datos;
    EXPECT_EQ(c->opcion, 2);
    EXPECT_EQ(d.SinSerie, Serie::Retencion); // case A: the last blank one wins
    EXPECT_EQ(d.Series[2], QStringLiteral(" NA "));
    // An empty DOMINIO means no own server, yet the provider's name is still loaded.
    EXPECT_FALSE(d.ServidorPropio);
    EXPECT_EQ(d.Proveedor, QStringLiteral("Gmail"));
    // The record asks for authentication but has no user, so the switch loads as off, while
    // loginActivo keeps the login boxes enabled.
    EXPECT_FALSE(d.Autenticacion);
    EXPECT_TRUE(c->loginActivo);
    // "mensual" is not the list's "Mensual", and a term that does not match exactly loads as
    // empty.
    EXPECT_EQ(d.Plazo, QString());
    // Three blanks are enough to turn the service legend on: the switch follows whether there is
    // text, not whether it says something.
    EXPECT_TRUE(d.Servicio);
    EXPECT_TRUE(d.Logo);
    // The stored name climbs out of the folder, so the logo stays switched on but gets no path and
    // is reported as missing.
    EXPECT_TRUE(d.RutaLogo.isEmpty()); // never looked up outside the folder
    EXPECT_TRUE(c->faltaLogo);
    // 999 is not in the catalogue, so there is no description to show and the regime comes up
    // empty, for the user to choose again.
    EXPECT_TRUE(d.Regimen.isEmpty());

    // Case B: no NULL among the six, a blank one selects nothing.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE SUCURSALES SET SERIEPAGO = 'P'")));
    // Invoice and retention are still blank, but without a NULL among the six those blanks no
    // longer mean a choice.
    EXPECT_FALSE(logica().cargar()->datos.SinSerie);

    // In the window, a mail group and a login the record leaves off: their
    // boxes disabled, their labels still enabled, the provider shown as stored.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE VARSIS SET REQUIEREAUTENTICACION = 0")));
    ui::ScopedRecordingMessages mensajes;
    frmEmpresasuc w(db(), proteccionDePrueba(), logica().carpetaImagenes());
    ASSERT_TRUE(w.Form_Load());
    for (const char* n : {"txtServer", "txtEmail", "txtPuerto", "CmbProveedor", "ChkSSL", "txtMensajeCorreo",
                          "txtUsuarioCorreo", "txtPasswordCorreo"})
        EXPECT_FALSE(w.control(QString::fromLatin1(n))->isEnabled()) << n;
    for (const char* n : {"lblServer", "lblEmail", "lblPuerto", "lblUsuarioCorreo", "lblPasswordCorreo"})
        EXPECT_TRUE(w.control(QString::fromLatin1(n))->isEnabled()) << n;
    EXPECT_EQ(w.control<QComboBox>(QStringLiteral("CmbProveedor"))->currentText(), QStringLiteral("Gmail"));
    // The switch itself then takes the labels along.
    w.control<QCheckBox>(QStringLiteral("chckip"))->setChecked(true);
    // The box was ticked first because a Qt check box signals only a change of state; the load
    // left it off, and unticking it again would have run nothing.
    w.control<QCheckBox>(QStringLiteral("chckip"))->setChecked(false);
    EXPECT_FALSE(w.control(QStringLiteral("lblServer"))->isEnabled());
}

TEST_F(EmpresaDb, WindowLoadsOffscreenAndShowsNoPassword)
{
    guarda(datosValidos(), {1, {}, {}, {}});
    ui::ScopedRecordingMessages mensajes;
    frmEmpresasuc w(db(), proteccionDePrueba(), logica().carpetaImagenes());
    ASSERT_TRUE(w.Form_Load());
    EXPECT_EQ(w.opcion, 2);
    EXPECT_EQ(w.control<QLineEdit>(QStringLiteral("txtEmpresa"))->text(), QStringLiteral("O'HARA SA"));
    EXPECT_EQ(w.control<QComboBox>(QStringLiteral("txtRegimen"))->currentText(),
              QStringLiteral("601 - General de Ley Personas Morales"));
    auto* pw = w.control<QLineEdit>(QStringLiteral("txtPasswordCorreo"));
    EXPECT_TRUE(pw->text().isEmpty());
    // The box stays empty so that the password never reaches the screen; the placeholder is what
    // shows in its place.
    EXPECT_FALSE(pw->placeholderText().isEmpty());
    EXPECT_TRUE(w.control<QCheckBox>(QStringLiteral("chckAutenticacion"))->isChecked());
    EXPECT_TRUE(pw->isEnabled());
    // Both password boxes show "*" for every character typed.
    for (const char* n : {"txtPasswordCorreo", "txtPasswordPac"}) {
        auto* caja = w.control<QLineEdit>(QString::fromLatin1(n));
        const QString antes = caja->text();
        caja->setText(QStringLiteral("ab1"));
        EXPECT_EQ(caja->displayText(), QStringLiteral("***")) << n;
        // Puts the earlier text back, or the save at the end would take "ab1" as a newly typed
        // password.
        caja->setText(antes);
    }

    // Series coupling: emptying the invoice serie selects its option; typing clears it.
    auto* factura = w.control<QLineEdit>(QStringLiteral("txtSerieFactura"));
    auto* option1 = w.control<QRadioButton>(QStringLiteral("Option1"));
    factura->clear();
    EXPECT_TRUE(option1->isChecked());
    factura->setText(QStringLiteral("F"));
    EXPECT_FALSE(option1->isChecked());
    auto* nc = w.control<QLineEdit>(QStringLiteral("txtnotadecredito"));
    w.control<QRadioButton>(QStringLiteral("Option2"))->setChecked(true);
    EXPECT_TRUE(nc->text().isEmpty());
    nc->setText(QStringLiteral("N"));
    // Unlike the invoice, emptying the credit note's box does not select its option; the coupling
    // there runs from the option to the box, and from typed text to clearing the option.
    nc->clear();
    EXPECT_FALSE(w.control<QRadioButton>(QStringLiteral("Option2"))->isChecked());

    // Mail switch off empties the port and disables the mail boxes.
    w.control<QCheckBox>(QStringLiteral("chckip"))->setChecked(false);
    EXPECT_TRUE(w.control<QLineEdit>(QStringLiteral("txtPuerto"))->text().isEmpty());
    EXPECT_FALSE(w.control<QLineEdit>(QStringLiteral("txtServer"))->isEnabled());

    // The model read back from the controls saves as it was loaded.
    w.control<QCheckBox>(QStringLiteral("chckip"))->setChecked(true);
    // Switching the mail off emptied the port and switching it on does not bring it back, so it
    // has to be typed again before saving.
    w.control<QLineEdit>(QStringLiteral("txtPuerto"))->setText(QStringLiteral("587"));
    // Permiso and Ajustes are replaceable functions of the window: here the first grants the
    // permission and the second supplies no settings store.
    w.Permiso = [] { return true; };
    w.Ajustes = [] { return nullptr; };
    EXPECT_TRUE(w.cmdGuardar_Click()) << mensajes.box.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(valor(QStringLiteral("SELECT PUERTOCORREO FROM VARSIS")).toString(), QStringLiteral("587"));
    // The password box was empty on saving, so the stored password must have been kept and not
    // overwritten with nothing.
    EXPECT_EQ(logica().proteccion().recuperar(valor(QStringLiteral("SELECT PASSWORDCORREO FROM VARSIS")).toString()).value(),
              QStringLiteral("secreto-correo"));
}

TEST_F(EmpresaDb, AnEmptyIssuerKeepsTheStartStateAndModeOneReplacesTheRows)
{
    guarda(datosValidos(), {1, {}, {}, {}});
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM VARSIS")));
    ui::ScopedRecordingMessages mensajes;
    frmEmpresasuc w(db(), proteccionDePrueba(), logica().carpetaImagenes());
    ASSERT_TRUE(w.Form_Load());
    EXPECT_EQ(w.opcion, 2); // a branch was found
    EXPECT_EQ(w.control<QLineEdit>(QStringLiteral("txtSerieFactura"))->text(), QStringLiteral("A"));
    // The issuer's controls as the window starts: only the logo box is
    // disabled, the service legend grey, the mail and login boxes enabled.
    EXPECT_FALSE(w.control(QStringLiteral("txtlogo"))->isEnabled());
    for (const char* n : {"txtPromociones", "txtCupones", "txtServicio", "txtGarantia", "txtServer", "txtUsuarioCorreo",
                          "txtPasswordCorreo"})
        EXPECT_TRUE(w.control(QString::fromLatin1(n))->isEnabled()) << n;
    // The service box is enabled and yet has the inactive colour, so colour and enabled state have
    // to be checked separately.
    EXPECT_EQ(forms::fondo(w.control(QStringLiteral("txtServicio"))), forms::colorInactivo());
    EXPECT_NE(forms::fondo(w.control(QStringLiteral("txtGarantia"))), forms::colorInactivo());
    for (const char* n : {"chckip", "chckAutenticacion", "Chcklogo", "chckServicio", "chckPagare"})
        EXPECT_FALSE(w.control<QCheckBox>(QString::fromLatin1(n))->isChecked()) << n;
    // Asks with isVisibleTo because the window was never shown: isVisible would be false for every
    // control and the check would pass whatever the state.
    for (const char* n : {"lblErrorLogotipo", "imgErrorLogo", "lblErrorPromociones", "lblErrorCupones"})
        EXPECT_FALSE(w.control(QString::fromLatin1(n))->isVisibleTo(&w)) << n;

    // The company-data command sets mode 1 on the open window: the save then
    // replaces both rows, the branch written as new.
    ASSERT_TRUE(w.setProperty("opcion", 1));
    // The value was set through Qt's property system, by name, as a caller that does not know the
    // class would do it; this confirms that it reached the member.
    EXPECT_EQ(w.opcion, 1);
    const std::pair<const char*, const char*> textos[] = {
        {"txtEmpresa", "NUEVA SA"}, {"txtContribuyente", "NUEVA SA DE CV"}, {"txtDenominacion", "NUEVA"},
        {"txtDireccion", "CALLE 2"}, {"txtColonia", "CENTRO"},           {"txtCiudad", "PUEBLA"},
        {"txtDelegacion", "PUEBLA"}, {"txtEstado", "PUEBLA"},           {"txtPais", "MEXICO"},
        {"txtCP", "72000"},          {"txtRFC", "NUE010101AB1"}};
    // Only the issuer's boxes need typing. The regime and the series were loaded from the branch
    // row, which was still there.
    for (const auto& [n, t] : textos)
        w.control<QLineEdit>(QString::fromLatin1(n))->setText(QString::fromLatin1(t));
    w.Permiso = [] { return true; };
    w.Ajustes = [] { return nullptr; };
    EXPECT_TRUE(w.cmdGuardar_Click()) << mensajes.box.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM VARSIS")).toInt(), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT EMPRESA FROM VARSIS")).toString(), QStringLiteral("NUEVA SA"));
    // A marks a branch written as new; had the window stayed in mode 2, the row would read C.
    EXPECT_EQ(valor(QStringLiteral("SELECT QUE FROM SUCURSALES")).toString(), QStringLiteral("A"));
}

// The printed texts are typed as the user types them: in capitals through
// their filter, and Tab moves on instead of putting a tab into the text.
TEST_F(EmpresaDb, PrintedTextsTakeNoTab)
{
    guarda(datosValidos(), {1, {}, {}, {}});
    frmEmpresasuc w(db(), proteccionDePrueba(), logica().carpetaImagenes());
    ASSERT_TRUE(w.Form_Load());
    // The window has to be shown and active, as Qt gives keyboard focus only to a visible widget
    // of the active window.
    w.show();
    QApplication::setActiveWindow(&w);
    // The legends are typed once their switches are on.
    for (const char* n : {"chckServicio", "chckGarantia"})
        w.control<QCheckBox>(QString::fromLatin1(n))->setChecked(true);
    for (const char* n : {"txtServicio", "txtGarantia", "txtMensajeCertificado"}) {
        SCOPED_TRACE(n);
        auto* caja = w.control<QPlainTextEdit>(QString::fromLatin1(n));
        // Done before setFocus because the boxes may be on a page that is not in front, and a
        // hidden box does not become the focus widget.
        forms::muestraCampo(caja);
        caja->clear();
        caja->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), caja);
        test::Teclea(&w, QStringLiteral("pago 1;"));
        test::Tecla(&w, Qt::Key_Tab);
        // Checks three things at once: the letters became capitals, the semicolon was dropped, and
        // the Tab left no character in the text.
        EXPECT_EQ(caja->toPlainText(), QStringLiteral("PAGO 1"));
        EXPECT_NE(QApplication::focusWidget(), caja);
    }
}

TEST_F(EmpresaDb, WindowRefusalMarksTheField)
{
    guarda(datosValidos(), {1, {}, {}, {}});
    ui::ScopedRecordingMessages mensajes;
    frmEmpresasuc w(db(), proteccionDePrueba(), logica().carpetaImagenes());
    ASSERT_TRUE(w.Form_Load());
    w.Permiso = [] { return true; };
    auto* plazo = w.control<QComboBox>(QStringLiteral("cboPlazo"));
    plazo->setCurrentText(QStringLiteral("Mensual"));
    w.control<QLineEdit>(QStringLiteral("txtColonia"))->clear();
    EXPECT_FALSE(w.cmdGuardar_Click());
    // The whole list is compared, so a second message for the same refusal would fail as well.
    EXPECT_EQ(mensajes.box.texts(), QStringList{QStringLiteral("El campo Colonia es requerido")});
    EXPECT_EQ(forms::fondo(w.control(QStringLiteral("txtColonia"))), forms::kColorAviso);
    EXPECT_EQ(valor(QStringLiteral("SELECT COLONIA FROM VARSIS")).toString(), QStringLiteral("CENTRO"));
    // A stop before the pagaré step leaves its fields as they were; a later
    // stop finds them reset (the pagaré is off).
    EXPECT_EQ(plazo->currentText(), QStringLiteral("Mensual"));
    w.control<QLineEdit>(QStringLiteral("txtColonia"))->setText(QStringLiteral("CENTRO"));
    // With the mail off and authentication still on, the record is refused at a check that comes
    // after the pagaré step.
    w.control<QCheckBox>(QStringLiteral("chckip"))->setChecked(false);
    EXPECT_FALSE(w.cmdGuardar_Click());
    EXPECT_EQ(mensajes.box.texts().last(),
              QStringLiteral("Si usa Autenticacion de Correo, debe Especificar el Servidor SMTP de Correo y el Correo Saliente"));
    EXPECT_EQ(plazo->currentText(), QStringLiteral("Ninguno"));
    EXPECT_EQ(w.control<QLineEdit>(QStringLiteral("txtPinteres"))->text(), QStringLiteral("0"));
    // Switching the mail off leaves the server's text alone, so it was the check that emptied it:
    // the tidied record goes back into the boxes even when the save is refused.
    EXPECT_TRUE(w.control<QLineEdit>(QStringLiteral("txtServer"))->text().isEmpty());
}

TEST_F(EmpresaDb, RequiredFieldOnAnotherTabComesForwardByItsCaption)
{
    guarda(datosValidos(), {1, {}, {}, {}});
    ui::ScopedRecordingMessages mensajes;
    frmEmpresasuc w(db(), proteccionDePrueba(), logica().carpetaImagenes());
    ASSERT_TRUE(w.Form_Load());
    w.Permiso = [] { return true; };
    auto* tabs = w.control<QTabWidget>(QStringLiteral("TabContribuyente"));
    // Starts on a tab other than the field's, so that index 0 afterwards shows the window itself
    // moved to it.
    tabs->setCurrentIndex(2);
    QWidget* delegacion = w.control(QStringLiteral("txtDelegacion"));
    static_cast<QLineEdit*>(delegacion)->clear();
    EXPECT_FALSE(w.cmdGuardar_Click());
    // The message uses the caption that the user sees next to the box, not the data model's name
    // for the field.
    EXPECT_EQ(mensajes.box.texts(), QStringList{QStringLiteral("El campo Mpo. / Alcal es requerido")});
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_TRUE(tabs->currentWidget()->isAncestorOf(delegacion));
}

TEST_F(EmpresaDb, RegimeListFollowsAnImportMadeMeanwhile)
{
    guarda(datosValidos(), {1, {}, {}, {}});
    frmEmpresasuc w(db(), proteccionDePrueba(), logica().carpetaImagenes());
    ASSERT_TRUE(w.Form_Load());
    auto* regimen = w.control<QComboBox>(QStringLiteral("txtRegimen"));
    const int antes = regimen->count();
    const QString elegido = regimen->currentText();
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO CAT_REGIMENFISCAL (C_REGIMENFISCAL, DESCRIPCION) "
                                         "VALUES ('626', 'Régimen Simplificado de Confianza')")));
    // Sends the activation event straight to the window, which runs its handler without needing a
    // real window manager.
    QEvent activa(QEvent::WindowActivate);
    QApplication::sendEvent(&w, &activa);
    // One more and not double: the list is refilled, not appended to, and the regime already
    // chosen survives the refill.
    EXPECT_EQ(regimen->count(), antes + 1);
    EXPECT_GE(regimen->findText(QStringLiteral("626 - Régimen Simplificado de Confianza")), 0);
    EXPECT_EQ(regimen->currentText(), elegido);
}

TEST_F(EmpresaDb, AnEmptyRegimeListSaysWhereItComesFrom)
{
    guarda(datosValidos(), {1, {}, {}, {}});
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM CAT_REGIMENFISCAL")));
    frmEmpresasuc w(db(), proteccionDePrueba(), logica().carpetaImagenes());
    ASSERT_TRUE(w.Form_Load());
    auto* regimen = w.control<QComboBox>(QStringLiteral("txtRegimen"));
    auto* aviso = w.findChild<QLabel*>(QStringLiteral("lblSinRegimenes"));
    ASSERT_TRUE(aviso);
    EXPECT_EQ(regimen->count(), 0);
    // Uses isHidden, which tells whether the label itself was hidden; isVisible would be false
    // here anyway, since the window is not shown.
    EXPECT_FALSE(aviso->isHidden());
    EXPECT_EQ(aviso->text(), kAvisoSinRegimenes);
    EXPECT_FALSE(regimen->lineEdit()->placeholderText().isEmpty());

    // The catalogue imported meanwhile: the list fills and the notice goes.
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO CAT_REGIMENFISCAL (C_REGIMENFISCAL, DESCRIPCION) "
                                         "VALUES ('601', 'General de Ley Personas Morales')")));
    QEvent activa(QEvent::WindowActivate);
    QApplication::sendEvent(&w, &activa);
    // Reactivating the window both refills the list and withdraws the notice and the placeholder,
    // without loading the form again.
    EXPECT_EQ(regimen->count(), 1);
    EXPECT_TRUE(aviso->isHidden());
    EXPECT_TRUE(regimen->lineEdit()->placeholderText().isEmpty());
}

TEST_F(EmpresaDb, WindowSwitchesPresetsAndPickers)
{
    guarda(datosValidos(), {1, {}, {}, {}});
    ui::ScopedRecordingMessages mensajes;
    frmEmpresasuc w(db(), proteccionDePrueba(), logica().carpetaImagenes());
    ASSERT_TRUE(w.Form_Load());
    auto* proveedor = w.control<QComboBox>(QStringLiteral("CmbProveedor"));
    auto* server = w.control<QLineEdit>(QStringLiteral("txtServer"));
    auto* puerto = w.control<QLineEdit>(QStringLiteral("txtPuerto"));
    auto* email = w.control<QLineEdit>(QStringLiteral("txtEmail"));
    auto* usuario = w.control<QLineEdit>(QStringLiteral("txtUsuarioCorreo"));
    auto* auth = w.control<QCheckBox>(QStringLiteral("chckAutenticacion"));
    auto* ssl = w.control<QCheckBox>(QStringLiteral("ChkSSL"));
    auto* chckip = w.control<QCheckBox>(QStringLiteral("chckip"));

    // Typing a provider's name applies nothing; picking it from the list does.
    proveedor->setEditText(QStringLiteral("Gmail"));
    EXPECT_EQ(puerto->text(), QStringLiteral("465"));
    EXPECT_EQ(server->text(), QStringLiteral("smtp.ohara.mx"));
    // Puts in a port that belongs to no preset, so the 587 expected next can only come from the
    // provider picked.
    puerto->setText(QStringLiteral("2525"));
    // activated is the signal Qt sends when the user picks an entry, and not when code changes the
    // text or index. Emitting it alone does not move the list's current entry, so the handler has
    // to work from the index it receives.
    emit proveedor->activated(ProveedoresCorreo().indexOf(QStringLiteral("Prodigy Telmex")));
    EXPECT_EQ(puerto->text(), QStringLiteral("587"));
    EXPECT_FALSE(server->text().isEmpty());
    EXPECT_TRUE(auth->isChecked());
    EXPECT_FALSE(ssl->isChecked());
    // Sender and login stay as they were.
    EXPECT_EQ(email->text(), QStringLiteral("ventas@ohara.mx"));
    EXPECT_EQ(usuario->text(), QStringLiteral("ventas"));

    // "Otro": server emptied, port 25, authentication and SSL off, login boxes disabled.
    emit proveedor->activated(0);
    EXPECT_TRUE(server->text().isEmpty());
    EXPECT_EQ(puerto->text(), QStringLiteral("25"));
    EXPECT_FALSE(auth->isChecked());
    EXPECT_FALSE(ssl->isChecked());
    EXPECT_FALSE(usuario->isEnabled());
    // The login is disabled but its text is kept, so switching authentication on again does not
    // lose it.
    EXPECT_EQ(usuario->text(), QStringLiteral("ventas"));

    // The mail switch empties only the port and leaves the login boxes alone.
    auth->setChecked(true);
    ssl->setChecked(true);
    server->setText(QStringLiteral("smtp.x.mx"));
    chckip->setChecked(false);
    EXPECT_TRUE(puerto->text().isEmpty());
    EXPECT_EQ(server->text(), QStringLiteral("smtp.x.mx"));
    EXPECT_TRUE(ssl->isChecked());
    EXPECT_FALSE(proveedor->isEnabled());
    EXPECT_TRUE(usuario->isEnabled());
    chckip->setChecked(true);
    // The port does not return with the switch; the user has to type it or pick a provider again.
    EXPECT_TRUE(puerto->text().isEmpty());
    // A grayed switch changes nothing; a grayed pagaré disables its fields.
    chckip->setCheckState(Qt::PartiallyChecked);
    EXPECT_TRUE(server->isEnabled());
    auto* pagare = w.control<QCheckBox>(QStringLiteral("chckPagare"));
    pagare->setChecked(true);
    EXPECT_TRUE(w.control(QStringLiteral("txtPinteres"))->isEnabled());
    pagare->setCheckState(Qt::PartiallyChecked);
    // The third state of a check box is handled differently by the two switches: the mail one
    // ignores it, the pagaré one treats it as not ticked.
    EXPECT_FALSE(w.control(QStringLiteral("txtPinteres"))->isEnabled());

    // Image picker: a cancelled dialog changes nothing, a chosen file shows
    // its bare (safe) name; switching off keeps it.
    auto* logo = w.control<QCheckBox>(QStringLiteral("Chcklogo"));
    auto* txtlogo = w.control<QLineEdit>(QStringLiteral("txtlogo"));
    logo->setChecked(true);
    // ElegirImagen stands in for the file dialog, and an empty path means that the user cancelled.
    w.ElegirImagen = [] { return QString(); };
    w.control<QPushButton>(QStringLiteral("CmdBuscarLogo"))->click();
    EXPECT_TRUE(txtlogo->text().isEmpty());
    // The file lies in the parent of the images folder, not in the folder itself, so saving still
    // has to copy it.
    const QString origen = m_imagenes.filePath(QStringLiteral("mi logo.png"));
    ASSERT_TRUE(escribeImagen(origen));
    w.ElegirImagen = [origen] { return origen; };
    w.control<QPushButton>(QStringLiteral("CmdBuscarLogo"))->click();
    // The box shows the file's own name.
    EXPECT_EQ(txtlogo->text(), QStringLiteral("mi logo.png"));
    logo->setChecked(false);
    EXPECT_FALSE(txtlogo->isEnabled());
    logo->setChecked(true);
    EXPECT_EQ(txtlogo->text(), QStringLiteral("mi logo.png"));

    // Saving copies the logo into the images folder under that name.
    pagare->setChecked(false);
    // The switches were left grayed above; the save needs them definite, and the emptied port
    // filled in.
    chckip->setChecked(true);
    puerto->setText(QStringLiteral("587"));
    w.Permiso = [] { return true; };
    w.Ajustes = [] { return nullptr; };
    EXPECT_TRUE(w.cmdGuardar_Click()) << mensajes.box.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(logica().carpetaImagenes()).filePath(QStringLiteral("mi logo.png"))));
    EXPECT_EQ(valor(QStringLiteral("SELECT LOGOTIPO FROM VARSIS")).toString(), QStringLiteral("mi logo.png"));
    EXPECT_EQ(valor(QStringLiteral("SELECT DOMINIO FROM VARSIS")).toString(), QStringLiteral("smtp.x.mx"));
}

TEST_F(EmpresaDb, PickingAnImageLeavesTheMissingImageNoticeAndTheLogoCaptionFollowsItsSwitch)
{
    QTemporaryDir fuera;
    const QString origen = fuera.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(escribeImagen(origen));
    DatosEmpresa d = datosValidos();
    d.Logo = true;
    d.NombreLogo = QStringLiteral("logo.png");
    d.RutaLogo = origen;
    // The check inside guarda copies the logo into the images folder, which is what gives the next
    // step a file to remove.
    guarda(d, {1, {}, {}, {}});
    // The stored logo is gone from the images folder by the next opening.
    ASSERT_TRUE(QFile::remove(QDir(logica().carpetaImagenes()).filePath(QStringLiteral("logo.png"))));

    ui::ScopedRecordingMessages mensajes;
    frmEmpresasuc w(db(), proteccionDePrueba(), logica().carpetaImagenes());
    ASSERT_TRUE(w.Form_Load());
    auto* aviso = w.control(QStringLiteral("lblErrorLogotipo"));
    auto* dibujo = w.control(QStringLiteral("imgErrorLogo"));
    auto* rotulo = w.control<QLabel>(QStringLiteral("lblubilogo"));
    ASSERT_NE(rotulo, nullptr);
    EXPECT_EQ(rotulo->text(), QStringLiteral("Logotipo de su Empresa:"));
    // The notice comes from the load, which finds the stored name but no file behind it.
    EXPECT_FALSE(aviso->isHidden());
    EXPECT_FALSE(dibujo->isHidden());

    w.ElegirImagen = [origen] { return origen; };
    w.control<QPushButton>(QStringLiteral("CmdBuscarLogo"))->click();
    EXPECT_EQ(w.control<QLineEdit>(QStringLiteral("txtlogo"))->text(), QStringLiteral("logo.png"));
    // Picking a file puts its name in the box, but nothing is copied until the save, so the notice
    // stays up.
    EXPECT_FALSE(aviso->isHidden());
    EXPECT_FALSE(dibujo->isHidden());

    auto* logo = w.control<QCheckBox>(QStringLiteral("Chcklogo"));
    EXPECT_TRUE(rotulo->isEnabled());
    logo->setChecked(false);
    EXPECT_FALSE(rotulo->isEnabled());
    logo->setChecked(true);
    EXPECT_TRUE(rotulo->isEnabled());
}

namespace {

// Keeps, with each warning, the colour and the focus of the watched field.
class MensajesConCampo : public ui::RecordingMessageBox {
public:
    // Must point to the watched field before the first warning, because warning() dereferences it.
    QWidget* campo = nullptr;
    QList<std::pair<QColor, bool>> alAvisar;
    void warning(const QString& text, const QString& title) override
    {
        // Reads the field at the moment of the call, when a real message box would be on the
        // screen. Looking after the save would not tell whether the colour and the focus came
        // before or after the message.
        alAvisar.append({forms::fondo(campo), campo->hasFocus()});
        // Still passes the message to the base class, so texts() goes on working for the test.
        RecordingMessageBox::warning(text, title);
    }
};

// The box above as the program's for one scope.
struct EnUso {
    // The previous box is taken in the initialiser, before the body installs the new one; the
    // other way round, the destructor would put b back. b is not owned and has to outlive this
    // object.
    explicit EnUso(ui::MessageBox* b) : antes(&ui::messages()) { ui::setMessages(b); }
    ~EnUso() { ui::setMessages(antes); }
    ui::MessageBox* antes;
};

} // namespace

// Where a check stops, its field is coloured and focused in the order of
// that check: the postal code coloured, then the message, then the focus;
// the interest coloured and focused before its message; a missing image file
// told first, its box coloured and focused after.
TEST_F(EmpresaDb, EachStopColoursAndFocusesItsFieldInItsOrder)
{
    QTemporaryDir fuera;
    const QString origen = fuera.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(escribeImagen(origen));
    struct Caso {
        const char* campo;
        std::function<void(frmEmpresasuc&)> cambia;
        QString mensaje;
        // The two flags describe the field while its message is up: true and false for the postal
        // code, true and true for the interest, false and false for the logo. Once the save
        // returns, all three fields are coloured and focused.
        bool coloreadoAlAvisar;
        bool enfocadoAlAvisar;
    };
    const Caso casos[] = {
        {"txtCP", [](frmEmpresasuc& w) { w.control<QLineEdit>(QStringLiteral("txtCP"))->setText(QStringLiteral("0600")); },
         QStringLiteral("El campo CP debe ser de 5 digitos"), true, false},
        {"txtPinteres",
         [](frmEmpresasuc& w) {
             w.control<QCheckBox>(QStringLiteral("chckPagare"))->setChecked(true);
             w.control<QLineEdit>(QStringLiteral("txtPinteres"))->setText(QStringLiteral("0"));
         },
         QStringLiteral("Debe Ingresar el Valor de Porcentaje de Interes"), true, true},
        // A logo stored earlier whose file was taken out of the images folder.
        {"txtlogo",
         [this](frmEmpresasuc&) {
             // Removes the copy that guarda made in this turn; the original in the outer folder
             // stays, so the check fails only on the stored image.
             ASSERT_TRUE(QFile::remove(QDir(logica().carpetaImagenes()).filePath(QStringLiteral("logo.png"))));
         },
         QStringLiteral("La Ruta Especificada en el Logotipo No es Correcta"), false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo);
        DatosEmpresa d = datosValidos();
        d.Logo = true;
        d.NombreLogo = QStringLiteral("logo.png");
        d.RutaLogo = origen;
        // Mode 1 replaces both rows and copies the logo again, so each case starts from the same
        // state whatever the one before it changed.
        guarda(d, {1, {}, {}, {}});
        MensajesConCampo mensajes;
        const EnUso enUso(&mensajes);
        {
            // The window lives in an inner block, so it is gone before the recording box it may
            // still call and before the program's own box is restored.
            frmEmpresasuc w(db(), proteccionDePrueba(), logica().carpetaImagenes());
            ASSERT_TRUE(w.Form_Load());
            w.Permiso = [] { return true; };
            w.show();
            w.activateWindow();
            // hasFocus is false for a widget whose window is not active, so the test waits for
            // that before it trusts any focus check.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
            // Puts the focus on another field, so that finding it on the watched one later can
            // only be the check's doing.
            w.control(QStringLiteral("txtEmpresa"))->setFocus();
            mensajes.campo = w.control(QString::fromLatin1(c.campo));
            c.cambia(w);
            EXPECT_FALSE(w.cmdGuardar_Click());
            EXPECT_EQ(mensajes.texts(), QStringList{c.mensaje});
            // Exactly one warning is required before reading entry 0, which would not exist if the
            // save had been refused in silence.
            ASSERT_EQ(mensajes.alAvisar.size(), 1);
            // Compares two truth values, so a field coloured too early fails just as one coloured
            // too late does.
            EXPECT_EQ(mensajes.alAvisar[0].first == forms::kColorAviso, c.coloreadoAlAvisar);
            EXPECT_EQ(mensajes.alAvisar[0].second, c.enfocadoAlAvisar);
            EXPECT_EQ(forms::fondo(mensajes.campo), forms::kColorAviso);
            EXPECT_TRUE(mensajes.campo->hasFocus());
        }
    }
}
