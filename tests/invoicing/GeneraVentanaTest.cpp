// The road a user takes: a series saved through the series window with a
// certificate valid today, then the capture window generating an invoice
// from it; a refusal before the folio and a failure after the save.
#include "CondicionesCapturadas.h"
#include "Fixture.h"
#include "PartidaCapturada.h"
#include "TestCsd.h"

#include "addenda/VentanasAddenda.h"
#include "complements/EsquemaComplementos.h"
#include "invoicing/frmFacturar.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "shell/main/Comandos.h"
#include "shell/main/EsquemaEmpresa.h"
#include "shell/main/SchemaChain.h"
#include "signing/db/RegistroSeries.h"
#include "signing/windows/FrmFiel.h"
#include "signing/windows/FrmFoliacion.h"
#include "stamping/AlmacenTimbre.h"
#include "support/FakeAteb.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iostream>

using namespace nuv;
using namespace nuv::invoicing;
using namespace nuv::invoicing::prueba;

namespace {

const QString kSerie = QStringLiteral("G");

// The issuer of the test certificate, a user who may add series, and the
// catalogue keys the invoice carries.
void prepararEmpresa(db::Db &db, const QString &rfc = QStringLiteral("EKU9003173C9"),
                     const QString &nombre = QStringLiteral("ESCUELA KEMPER URGATE SA DE CV"))
{
    // The complements' tables the loader reads, from their own schema steps.
    shell::SchemaContext ctx(db);
    ctx.baseDatosEmpresa = kEmpresa;
    shell::SchemaChain cadena;
    complements::registerComplementSchemaSteps(cadena);
    cadena.run(ctx);
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM VARSIS")));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO VARSIS (CONTRIBUYENTE, Denominacion, RFC) VALUES (?, ?, ?)"),
                        {nombre, nombre, rfc}))
        << db.lastError().toStdString();
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM USUARIOS WHERE LOGIN = ?"), {kUsuario}));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO USUARIOS (LOGIN, p_todo) VALUES (?, 1)"), {kUsuario}))
        << db.lastError().toStdString();
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE CAT_MONEDA SET DECIMALES = 2"))) << db.lastError().toStdString();
    for (const auto &[tabla, columna, clave] :
         {std::tuple{"CAT_CLAVEPRODSERV", "C_CLAVEPRODSERV", "43211500"}, std::tuple{"CAT_CLAVEUNIDAD", "C_CLAVEUNIDAD", "E48"},
          std::tuple{"CAT_OBJETOIMP", "C_OBJETOIMP", "02"}, std::tuple{"CAT_EXPORTACION", "C_EXPORTACION", "01"}}) {
        const QString t = QString::fromLatin1(tabla), c = QString::fromLatin1(columna), k = QString::fromLatin1(clave);
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(t, c), {k}).toInt() == 0)
            ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(t, c), {k})) << db.lastError().toStdString();
    }
    // CLAVE wide enough for the protected password, as the program's chain leaves it.
    ASSERT_TRUE(signing::AsegurarColumnaClave(db)) << db.lastError().toStdString();
}

QLineEdit *caja(QWidget &w, const char *nombre)
{
    auto *c = w.findChild<QLineEdit *>(QString::fromLatin1(nombre));
    EXPECT_NE(c, nullptr) << nombre;
    return c;
}

// An invoice as the user leaves it in the window: receiver, header and one
// line of 1000 with IVA 16 % staged by the line dialog.
void capturar(frmFacturar &w, db::Db &db, qint64 folioTemp)
{
    w.txtSerie->setCurrentIndex(w.txtSerie->findText(kSerie));
    ASSERT_EQ(w.txtSerie->currentText(), kSerie);
    w.txtRFC->setEditText(QStringLiteral("URE180429TM6"));
    w.txtNombreCliente->setEditText(QStringLiteral("UNIVERSIDAD ROBOTICA ESPAÑOLA"));
    w.txtCodigoPostal->setText(QStringLiteral("86991"));
    w.txtRegimenFiscalReceptor->setCurrentIndex(w.txtRegimenFiscalReceptor->findText(QStringLiteral("601"), Qt::MatchStartsWith));
    capturarCondiciones(w);

    agregarPartidaServicio(w, db, folioTemp, QStringLiteral("Servicio de consultoría"));
    ASSERT_EQ(w.MSFGfactura->rowCount(), 1);
}

// The series through the series list and its editor, as a user saves it.
void guardarSerie(const std::shared_ptr<signing::RegistroSeries> &registro, const test::CsdFiles &csd, const QString &salida,
                  const ui::ScopedRecordingMessages &mensajes)
{
    signing::FrmFoliacion lista(registro, kUsuario);
    lista.lista().cargarPermisos();
    signing::FrmFiel *fiel = lista.agregar();
    ASSERT_NE(fiel, nullptr) << mensajes.box.texts().join(u'\n').toStdString();
    fiel->elegirLlave(csd.rutaKey);
    ASSERT_TRUE(fiel->elegirCertificado(csd.rutaCer)) << mensajes.box.texts().join(u'\n').toStdString();
    fiel->findChild<QComboBox *>(QStringLiteral("cmbSucursal"))->setCurrentText(QStringLiteral("1"));
    fiel->findChild<QComboBox *>(QStringLiteral("cmbTipoDocumento"))->setCurrentText(QStringLiteral("Facturas"));
    caja(*fiel, "Txtserie")->setText(kSerie);
    caja(*fiel, "txtUbicacion")->setText(salida + u'/');
    caja(*fiel, "txtContrasena")->setText(csd.password);
    ASSERT_TRUE(fiel->guardar()) << mensajes.box.texts().join(u'\n').toStdString();
}

// The window's context on this workstation, with the series of the registry.
ContextoCaptura contexto(const QString &programa, const std::shared_ptr<signing::RegistroSeries> &registro)
{
    ContextoCaptura ctx;
    ctx.usuario = kUsuario;
    ctx.nombrePC = QStringLiteral("CAJA1");
    ctx.carpetaPrograma = programa;
    ctx.series = registro;
    return ctx;
}

// The SAT's own check of a generated file, copied under the test output,
// and of the cadena the program stored for it.
void revisarConSat(db::Db &db, const QString &xml, qint64 folio, const QString &nombre)
{
    if (test::satDir().isEmpty()) {
        std::cout << "[  SKIPPED ] ../shared/sat is absent: the SAT check of " << xml.toStdString() << " was not run\n";
        return;
    }
    const QString dirSalida = QCoreApplication::applicationDirPath() + QStringLiteral("/../../test-output/cfdi/invoicing_") +
                              test::testEngineName();
    QDir().mkpath(dirSalida);
    const QString copia = dirSalida + u'/' + nombre + QStringLiteral(".xml");
    QFile::remove(copia);
    ASSERT_TRUE(QFile::copy(xml, copia));
    QFile cadena(dirSalida + u'/' + nombre + QStringLiteral(".cadena"));
    ASSERT_TRUE(cadena.open(QIODevice::WriteOnly));
    cadena.write(db.scalar(QStringLiteral("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {kSerie, folio})
                     .toString()
                     .toUtf8());
    cadena.close();
    for (const auto &[programa, argumentos] : {std::pair{QStringLiteral("/check"), QStringList{copia, cadena.fileName()}},
                                               std::pair{QStringLiteral("/rules/validate"), QStringList{copia}}}) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(test::satDir() + programa, argumentos);
        ASSERT_TRUE(p.waitForFinished(300000)) << programa.toStdString();
        const QString salida = QString::fromUtf8(p.readAll());
        EXPECT_EQ(p.exitCode(), 0) << programa.toStdString() << '\n' << salida.toStdString();
        if (p.exitCode() == 0)
            test::AnotaAprobado(programa == u"/check" ? QStringLiteral("check") : QStringLiteral("validate"), copia);
        if (programa == u"/check") {
            EXPECT_TRUE(salida.contains(QStringLiteral("check: cadena: same as"))) << salida.toStdString();
            EXPECT_TRUE(salida.contains(QStringLiteral("check: seal: verified"))) << salida.toStdString();
        }
    }
}

} // namespace

TEST(GeneraVentana, FacturaDeUnaSerieGuardadaEnLaVentanaDeSeries)
{
    NUV_TEST_DATABASE(t);
    QString err;
    ASSERT_TRUE(crearEmpresa(t->db(), &err)) << err.toStdString();
    auto &db = t->db();
    prepararEmpresa(db);
    if (::testing::Test::HasFatalFailure())
        return;
    ui::ScopedRecordingMessages mensajes;

    QTemporaryDir programa, llave, origen, salida;
    auto proteccion = signing::ProteccionClave::deArchivo(llave.filePath(QStringLiteral("NUVCFDIR.key")), &err);
    ASSERT_TRUE(proteccion) << err.toStdString();
    auto registro = std::make_shared<signing::RegistroSeries>(db, programa.path(), *proteccion);
    const test::CsdFiles csd = test::crearCsd(origen.path(), QStringLiteral("csd_empresa"));

    ASSERT_NO_FATAL_FAILURE(guardarSerie(registro, csd, salida.path(), mensajes));
    const QString claveGuardada =
        db.scalar(QStringLiteral("SELECT CLAVE FROM CLAFIEL WHERE SERIE = ?"), {kSerie}).toString();
    ASSERT_TRUE(signing::ProteccionClave::esProtegida(claveGuardada)) << claveGuardada.toStdString();
    mensajes.box.clear();

    ContextoCaptura ctx = contexto(programa.path(), registro);
    frmFacturar w(db, ctx);
    // Generating the empty capture: one message naming every missing value
    // by the caption the user reads.
    w.cmdGenerar->click();
    ASSERT_EQ(mensajes.box.entries.size(), 1) << mensajes.box.texts().join(u'\n').toStdString();
    const QString faltan = mensajes.box.entries.first().text;
    EXPECT_TRUE(faltan.startsWith(QStringLiteral("Faltan estos datos del documento:\n"))) << faltan.toStdString();
    for (const char *caption : {"Forma Pago", "Metodo de Pago", "Uso CFDI", "Régimen Fiscal Receptor", "RFC"})
        EXPECT_TRUE(faltan.contains(QStringLiteral("\n") + QString::fromUtf8(caption))) << caption << faltan.toStdString();
    for (const char *interno : {"FormaPago", "TipoCambio", "Exportacion", "RegimenFiscalReceptor", "SerieFactura"})
        EXPECT_FALSE(faltan.contains(QString::fromLatin1(interno))) << interno << faltan.toStdString();
    mensajes.box.clear();
    capturar(w, db, 5);
    if (::testing::Test::HasFatalFailure())
        return;
    auto facturas = [&] { return cuenta(db, QStringLiteral("SELECT COUNT(*) FROM FACTURAS WHERE SERIE = ?"), {kSerie}); };

    // A wrong password is refused before the save: no folio, nothing stored,
    // the capture and its staged tax stay for another try.
    const signing::SerieCsd s = *registro->leer(kSerie);
    ASSERT_TRUE(registro->actualizar(kSerie, s, QStringLiteral("no-es-la-clave")));
    w.cmdGenerar->click();
    EXPECT_EQ(w.FolioDocumento, 0);
    EXPECT_EQ(facturas(), 0);
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA")), 0);
    ASSERT_FALSE(mensajes.box.entries.isEmpty());
    EXPECT_TRUE(mensajes.box.entries.last().text.contains(QStringLiteral("La contraseña no corresponde al archivo key")))
        << mensajes.box.texts().join(u'\n').toStdString();
    EXPECT_TRUE(mensajes.box.entries.last().text.contains(QStringLiteral("no se guardó")));
    EXPECT_EQ(w.MSFGfactura->rowCount(), 1);
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM TEMP_IMPUESTOS WHERE QUIEN = ?"), {kUsuario}), 1);

    // The right password, but a folder the XML cannot be written to: the
    // document is saved and the message says where it is and how to finish.
    ASSERT_TRUE(registro->actualizar(kSerie, s, csd.password));
    QFile bloqueo(salida.filePath(QStringLiteral("no-es-carpeta")));
    ASSERT_TRUE(bloqueo.open(QIODevice::WriteOnly));
    bloqueo.close();
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE CLAFIEL SET RUTA = ? WHERE SERIE = ?"),
                        {bloqueo.fileName() + QStringLiteral("/"), kSerie}));
    mensajes.box.clear();
    w.cmdGenerar->click();
    EXPECT_EQ(w.FolioDocumento, 1);
    EXPECT_EQ(facturas(), 1);
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = 1"), {kSerie}), 1);
    EXPECT_EQ(w.serieSinGenerar(), kSerie);
    EXPECT_EQ(w.folioSinGenerar(), 1);
    ASSERT_FALSE(mensajes.box.entries.isEmpty());
    const QString aviso = mensajes.box.entries.last().text;
    EXPECT_TRUE(aviso.contains(QStringLiteral("quedó guardado con la serie G y el folio 1"))) << aviso.toStdString();
    EXPECT_TRUE(aviso.contains(QStringLiteral("generarlo de nuevo"))) << aviso.toStdString();
    EXPECT_EQ(w.MSFGfactura->rowCount(), 1); // nothing the user would lose is cleared

    // Once the folder is right, Generate finishes that same document.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE CLAFIEL SET RUTA = ? WHERE SERIE = ?"), {salida.path() + u'/', kSerie}));
    mensajes.box.clear();
    w.cmdGenerar->click();
    EXPECT_EQ(facturas(), 1) << mensajes.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(w.folioSinGenerar(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT GENFACTURA FROM FACTURAS WHERE SERIE = ? AND FOLIO = 1"), {kSerie}).toString(),
              QStringLiteral("A"));
    const QString xml = salida.filePath(QStringLiteral("G1.xml"));
    ASSERT_TRUE(QFile::exists(xml)) << mensajes.box.texts().join(u'\n').toStdString();
    // No PAC is set up on this workstation: the document is said to be
    // saved unstamped, with the PAC's reason, and where to stamp it later.
    ASSERT_FALSE(mensajes.box.entries.isEmpty());
    const QString sinTimbrar = mensajes.box.entries.last().text;
    EXPECT_TRUE(sinTimbrar.startsWith(QStringLiteral("El documento Factura G-1 quedó guardado SIN TIMBRAR"))) << sinTimbrar.toStdString();
    EXPECT_TRUE(sinTimbrar.contains(QStringLiteral("Motivo del PAC: "))) << sinTimbrar.toStdString();
    EXPECT_EQ(mensajes.box.entries.last().title, QStringLiteral("NuvCFDIF"));
    EXPECT_EQ(w.MSFGfactura->rowCount(), 1); // reset for the next document, and said
    EXPECT_TRUE(w.txtMoneda->currentText().startsWith(QStringLiteral("MXN - ")));
    EXPECT_EQ(w.tdbTipoCambio->text(), QStringLiteral("1"));
    EXPECT_FALSE(w.lblEstadoCaptura->isHidden());
    EXPECT_TRUE(w.lblEstadoCaptura->text().contains(QStringLiteral("G-1 quedó guardado sin timbrar")))
        << w.lblEstadoCaptura->text().toStdString();
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM TEMP_IMPUESTOS WHERE QUIEN = ?"), {kUsuario}), 0);

    revisarConSat(db, xml, 1, QStringLiteral("G1"));
}

// Two issuers give PEMEX's addenda to each stamped invoice: right after the
// stamp the invoice window opens the addenda window on the new invoice,
// serie and folio filled and the search left to the user.
TEST(GeneraVentana, FacturaTimbradaDeUnEmisorDePemexAbreSuAddenda)
{
    NUV_TEST_DATABASE(t);
    QString err;
    ASSERT_TRUE(crearEmpresa(t->db(), &err)) << err.toStdString();
    auto &db = t->db();
    const QString rfc = QStringLiteral("B&W851107RX4"), nombre = QStringLiteral("BLANCO & NEGRO");
    prepararEmpresa(db, rfc, nombre);
    if (::testing::Test::HasFatalFailure())
        return;
    ui::ScopedRecordingMessages mensajes;

    // The issuer as the login reads it; the program's addenda window on this
    // company until the test ends.
    struct Sesion {
        db::Db &db;
        QString rfcAntes = shell::sistema().RFCEmisor;
        explicit Sesion(db::Db &d) : db(d)
        {
            shell::SchemaContext ctx(db);
            shell::LeerEmisor(ctx);
            shell::ventanas().registrar(QStringLiteral("frmAddendaPemex"), [this](QWidget *padre) -> QWidget * {
                auto *w = new addenda::frmAddendaPemex(db, padre);
                w->setAttribute(Qt::WA_DeleteOnClose);
                return w;
            });
        }
        ~Sesion()
        {
            delete shell::ventanas().instancia(QStringLiteral("frmAddendaPemex"));
            addenda::registerAddendaWindows();
            shell::sistema().RFCEmisor = rfcAntes;
        }
    } sesion(db);
    ASSERT_EQ(shell::sistema().RFCEmisor, rfc);

    QTemporaryDir programa, llave, origen, salida;
    auto proteccion = signing::ProteccionClave::deArchivo(llave.filePath(QStringLiteral("NUVCFDIR.key")), &err);
    ASSERT_TRUE(proteccion) << err.toStdString();
    auto registro = std::make_shared<signing::RegistroSeries>(db, programa.path(), *proteccion);
    test::CsdOpciones opciones;
    opciones.rfc = rfc;
    opciones.nombre = nombre;
    const test::CsdFiles csd = test::crearCsd(origen.path(), QStringLiteral("csd_pemex"), opciones);
    ASSERT_NO_FATAL_FAILURE(guardarSerie(registro, csd, salida.path(), mensajes));
    mensajes.box.clear();

    ContextoCaptura ctx = contexto(programa.path(), registro);
    // The PAC stamps the document and its stamp is stored, as a PAC client does.
    stamping::ContextoPac pac;
    pac.db = &db;
    pac.nombrePC = ctx.nombrePC;
    ctx.timbrar = [&db, pac](const QString &serie, qint32 folio) {
        const QString sello =
            db.scalar(QStringLiteral("SELECT SELLO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {serie, folio}).toString();
        const stamping::ResultadoGuardado g = stamping::GuardarTimbre(pac, test::FakeAteb::nuevoTimbre(sello), serie, folio);
        stamping::ResultadoTimbrado r;
        r.estado = g.guardado ? stamping::EstadoTimbrado::Timbrado : stamping::EstadoTimbrado::Rechazado;
        r.uuid = g.uuid;
        r.mensaje = g.mensaje;
        return r;
    };
    frmFacturar w(db, ctx);
    capturar(w, db, 5);
    if (::testing::Test::HasFatalFailure())
        return;
    EXPECT_EQ(shell::ventanas().instancia(QStringLiteral("frmAddendaPemex")), nullptr);
    w.cmdGenerar->click();
    const QString uuid =
        db.scalar(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = 1"), {kSerie}).toString();
    ASSERT_FALSE(uuid.isEmpty()) << mensajes.box.texts().join(u'\n').toStdString();

    auto *pemex = qobject_cast<addenda::frmAddendaPemex *>(shell::ventanas().instancia(QStringLiteral("frmAddendaPemex")));
    ASSERT_NE(pemex, nullptr) << mensajes.box.texts().join(u'\n').toStdString();
    EXPECT_TRUE(pemex->isVisible());
    EXPECT_EQ(pemex->txtSerie->text(), kSerie);
    EXPECT_EQ(pemex->txtFolio->text(), u"1");
    EXPECT_FALSE(pemex->encontrado().has_value());
    mensajes.box.clear();
    pemex->cmdAlmacenar->click();
    EXPECT_EQ(mensajes.box.texts(),
              QStringList{QStringLiteral("Busque la Serie y Folio donde se agregará la Addenda. Dar Click en Buscar.")});
    pemex->cmdBuscar->click();
    EXPECT_TRUE(pemex->encontrado().has_value()) << mensajes.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(w.MSFGfactura->rowCount(), 1); // the capture starts again behind it

    revisarConSat(db, salida.filePath(QStringLiteral("G1.xml")), 1, QStringLiteral("G1_pemex"));
}
