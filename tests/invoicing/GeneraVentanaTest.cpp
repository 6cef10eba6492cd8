// The road a user takes: a series saved through the series window with a
// certificate valid today, then the capture window generating an invoice
// from it; a refusal before the folio and a failure after the save.
#include "CondicionesCapturadas.h"
#include "Fixture.h"
#include "PartidaCapturada.h"
#include "TestCsd.h"

#include "complements/EsquemaComplementos.h"
#include "invoicing/frmFacturar.h"
#include "platform/ui/MessageBox.h"
#include "shell/main/SchemaChain.h"
#include "signing/db/RegistroSeries.h"
#include "signing/windows/FrmFiel.h"
#include "signing/windows/FrmFoliacion.h"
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
void prepararEmpresa(db::Db &db)
{
    // The complements' tables the loader reads, from their own schema steps.
    shell::SchemaContext ctx(db);
    ctx.baseDatosEmpresa = kEmpresa;
    shell::SchemaChain cadena;
    complements::registerComplementSchemaSteps(cadena);
    cadena.run(ctx);
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM VARSIS")));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO VARSIS (CONTRIBUYENTE, Denominacion, RFC) VALUES (?, ?, ?)"),
                        {QStringLiteral("ESCUELA KEMPER URGATE SA DE CV"), QStringLiteral("ESCUELA KEMPER URGATE"),
                         QStringLiteral("EKU9003173C9")}))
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

    // The series through the series list and its editor, as a user saves it.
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
        caja(*fiel, "txtUbicacion")->setText(salida.path() + u'/');
        caja(*fiel, "txtContrasena")->setText(csd.password);
        ASSERT_TRUE(fiel->guardar()) << mensajes.box.texts().join(u'\n').toStdString();
    }
    const QString claveGuardada =
        db.scalar(QStringLiteral("SELECT CLAVE FROM CLAFIEL WHERE SERIE = ?"), {kSerie}).toString();
    ASSERT_TRUE(signing::ProteccionClave::esProtegida(claveGuardada)) << claveGuardada.toStdString();
    mensajes.box.clear();

    ContextoCaptura ctx;
    ctx.usuario = kUsuario;
    ctx.nombrePC = QStringLiteral("CAJA1");
    ctx.carpetaPrograma = programa.path();
    ctx.series = registro;
    frmFacturar w(db, ctx);
    // Generating the empty capture: one message naming every missing value
    // by the caption the user reads.
    w.cmdGenerar->click();
    ASSERT_EQ(mensajes.box.entries.size(), 1) << mensajes.box.texts().join(u'\n').toStdString();
    const QString faltan = mensajes.box.entries.first().text;
    EXPECT_TRUE(faltan.startsWith(QStringLiteral("Faltan estos datos del documento:\n"))) << faltan.toStdString();
    for (const char *caption : {"Forma de Pago", "Método de Pago", "Uso CFDI", "Régimen Fiscal Receptor", "RFC"})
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
    EXPECT_EQ(w.MSFGfactura->rowCount(), 0); // reset for the next document, and said
    EXPECT_FALSE(w.lblEstadoCaptura->isHidden());
    EXPECT_TRUE(w.lblEstadoCaptura->text().contains(QStringLiteral("G-1 quedó guardado"))) << w.lblEstadoCaptura->text().toStdString();
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM TEMP_IMPUESTOS WHERE QUIEN = ?"), {kUsuario}), 0);

    // The SAT's own check of the file and of our cadena.
    if (test::satDir().isEmpty()) {
        std::cout << "[  SKIPPED ] ../shared/sat is absent: the SAT check of " << xml.toStdString() << " was not run\n";
        return;
    }
    const QString dirSalida = QCoreApplication::applicationDirPath() + QStringLiteral("/../../test-output/cfdi/invoicing_") +
                              test::testEngineName();
    QDir().mkpath(dirSalida);
    const QString copia = dirSalida + QStringLiteral("/G1.xml");
    QFile::remove(copia);
    ASSERT_TRUE(QFile::copy(xml, copia));
    QFile cadena(dirSalida + QStringLiteral("/G1.cadena"));
    ASSERT_TRUE(cadena.open(QIODevice::WriteOnly));
    cadena.write(db.scalar(QStringLiteral("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = 1"), {kSerie})
                     .toString()
                     .toUtf8());
    cadena.close();
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(test::satDir() + QStringLiteral("/check"), {copia, cadena.fileName()});
    ASSERT_TRUE(check.waitForFinished(300000));
    const QString salidaCheck = QString::fromUtf8(check.readAll());
    EXPECT_EQ(check.exitCode(), 0) << salidaCheck.toStdString();
    EXPECT_TRUE(salidaCheck.contains(QStringLiteral("check: cadena: same as"))) << salidaCheck.toStdString();
    EXPECT_TRUE(salidaCheck.contains(QStringLiteral("check: seal: verified"))) << salidaCheck.toStdString();
}
