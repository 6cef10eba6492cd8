#include "Empresa.h"

#include "platform/ui/MessageBox.h"
#include "shell/main/SchemaChain.h"
#include "signing/windows/EsquemaSeries.h"
#include "signing/windows/FrmFiel.h"
#include "TestCsd.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace nuv;
using signing::EditorSerie;

namespace {

QLineEdit *caja(QWidget &w, const char *nombre)
{
    auto *c = w.findChild<QLineEdit *>(QString::fromLatin1(nombre));
    EXPECT_NE(c, nullptr) << nombre;
    return c;
}

} // namespace

TEST(FrmFiel, ConfiguresASeriesFromCertificateAndKeyFiles)
{
    NUV_TEST_DATABASE(t);
    test::Empresa emp;
    ASSERT_TRUE(emp.crear(t->db()));
    QTemporaryDir origen;
    const test::CsdFiles csd = test::crearCsd(origen.path(), QStringLiteral("csd_vigente"));
    ui::ScopedRecordingMessages msgs;

    signing::FrmFiel w(emp.registroCompartido(), EditorSerie::Accion::Agregar);
    w.cargar();
    EXPECT_EQ(w.windowTitle(), "Insertando Datos Hacienda");
    w.elegirLlave(csd.rutaKey);
    ASSERT_TRUE(w.elegirCertificado(csd.rutaCer)) << msgs.box.texts().join('\n').toStdString();
    EXPECT_EQ(caja(w, "txtllave")->text(), "csd_vigente.key");
    EXPECT_EQ(caja(w, "TxtArchiCerti")->text(), "csd_vigente.cer");
    EXPECT_EQ(caja(w, "TxtCertificado")->text(), "30001000000500003416");
    EXPECT_EQ(caja(w, "txtContrasena")->echoMode(), QLineEdit::Password);
    w.findChild<QComboBox *>(QStringLiteral("cmbTipoDocumento"))->setCurrentText(QStringLiteral("Pagos"));
    caja(w, "Txtserie")->setText(QStringLiteral("P"));

    // A missing folder is refused: the box is marked and nothing is written.
    caja(w, "txtContrasena")->setText(csd.password);
    EXPECT_FALSE(w.guardar());
    EXPECT_EQ(msgs.box.texts(), QStringList{"El campo Ubicacion es requerido"});
    EXPECT_FALSE(caja(w, "txtUbicacion")->styleSheet().isEmpty());
    EXPECT_EQ(emp.db().scalar(QStringLiteral("SELECT COUNT(*) FROM CLAFIEL")).toInt(), 0);

    // Each save colours only the boxes its checks reach: those that pass
    // white, the one that fails yellow; a box not reached keeps its mark.
    const auto marcada = [&](const char *nombre) { return !caja(w, nombre)->styleSheet().isEmpty(); };
    caja(w, "txtUbicacion")->setText(emp.salida());
    caja(w, "txtContrasena")->clear();
    EXPECT_FALSE(w.guardar());
    EXPECT_FALSE(marcada("txtUbicacion"));
    EXPECT_TRUE(marcada("txtContrasena"));
    caja(w, "txtUbicacion")->clear();
    EXPECT_FALSE(w.guardar());
    EXPECT_TRUE(marcada("txtUbicacion"));
    EXPECT_TRUE(marcada("txtContrasena"));
    EXPECT_EQ(msgs.box.texts().constLast(), "El campo Ubicacion es requerido");
    caja(w, "txtUbicacion")->setText(emp.salida());
    caja(w, "txtContrasena")->setText(csd.password);
    ASSERT_TRUE(w.guardar()) << msgs.box.texts().join('\n').toStdString();
    EXPECT_FALSE(marcada("txtUbicacion"));
    EXPECT_FALSE(marcada("txtContrasena"));
    const auto s = emp.registro().leer(QStringLiteral("P"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->tipoDocumento, "Pagos");
    EXPECT_EQ(s->sucursal, "1");
    EXPECT_EQ(s->certificado, "30001000000500003416");
    const auto cred = emp.registro().credenciales(QStringLiteral("P"));
    ASSERT_TRUE(cred);
    EXPECT_EQ(cred->password, csd.password);
    EXPECT_TRUE(QFileInfo::exists(cred->rutaKey));
    EXPECT_TRUE(QFileInfo::exists(cred->rutaCer));

    // A change shows the series in a box that can be typed into.
    signing::FrmFiel cambio(emp.registroCompartido(), EditorSerie::Accion::Modificar, QStringLiteral("P"));
    cambio.cargar();
    EXPECT_EQ(cambio.windowTitle(), "Modificando Datos Hacienda ");
    EXPECT_EQ(caja(cambio, "Txtserie")->text(), "P");
    EXPECT_FALSE(caja(cambio, "Txtserie")->isReadOnly());

    // Paths typed into the file boxes, each box then left as a user moves
    // on, count as files chosen with "...".
    signing::FrmFiel tecleada(emp.registroCompartido(), EditorSerie::Accion::Agregar);
    tecleada.cargar();
    const auto escribe = [&](const char *nombre, const QString &texto) {
        caja(tecleada, nombre)->setText(texto);
        emit caja(tecleada, nombre)->editingFinished();
    };
    escribe("txtllave", csd.rutaKey);
    escribe("TxtArchiCerti", csd.rutaCer);
    EXPECT_EQ(caja(tecleada, "txtllave")->text(), "csd_vigente.key");
    EXPECT_EQ(caja(tecleada, "TxtArchiCerti")->text(), "csd_vigente.cer");
    EXPECT_EQ(caja(tecleada, "TxtCertificado")->text(), "30001000000500003416");
    tecleada.findChild<QComboBox *>(QStringLiteral("cmbTipoDocumento"))->setCurrentText(QStringLiteral("Facturas"));
    caja(tecleada, "Txtserie")->setText(QStringLiteral("A"));
    caja(tecleada, "txtContrasena")->setText(csd.password);
    caja(tecleada, "txtUbicacion")->setText(emp.salida());
    ASSERT_TRUE(tecleada.guardar()) << msgs.box.texts().join('\n').toStdString();
    EXPECT_EQ(emp.registro().leer(QStringLiteral("A"))->certificado, "30001000000500003416");

    // A typed certificate that is refused leaves the boxes as they were.
    signing::FrmFiel rechazada(emp.registroCompartido(), EditorSerie::Accion::Agregar);
    rechazada.cargar();
    const QString falso = origen.filePath(QStringLiteral("falso.cer"));
    QFile f(falso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no es un certificado");
    f.close();
    msgs.box.entries.clear();
    const QString archivo = caja(rechazada, "TxtArchiCerti")->text(), numero = caja(rechazada, "TxtCertificado")->text();
    caja(rechazada, "TxtArchiCerti")->setText(falso);
    emit caja(rechazada, "TxtArchiCerti")->editingFinished();
    EXPECT_FALSE(msgs.box.entries.isEmpty());
    EXPECT_EQ(caja(rechazada, "TxtArchiCerti")->text(), archivo);
    EXPECT_EQ(caja(rechazada, "TxtCertificado")->text(), numero);

    // An e.firma certificate gets the two boxes of a failed key usage; an
    // expired one says so.
    test::CsdOpciones fiel;
    fiel.usos = QStringLiteral("digitalSignature,nonRepudiation,dataEncipherment,keyAgreement");
    test::CsdOpciones vencido;
    vencido.hasta = QDate(2024, 6, 30);
    vencido.desde = QDate(2020, 6, 30);
    const struct {
        const char *nombre;
        test::CsdOpciones opciones;
        QStringList cajas;
    } malos[] = {{"fiel", fiel, {"EL CERTIFICADO NO ES VALIDO", "EL CERTIFICADO ES VALIDO PERO NO PARA FIRMAR SELLOS"}},
                 {"vencido", vencido, {"EL CERTIFICADO YA EXPIRO"}}};
    for (const auto &m : malos) {
        SCOPED_TRACE(m.nombre);
        const test::CsdFiles c = test::crearCsd(origen.path(), QString::fromLatin1(m.nombre), m.opciones);
        signing::FrmFiel v(emp.registroCompartido(), EditorSerie::Accion::Agregar);
        v.cargar();
        msgs.box.entries.clear();
        EXPECT_FALSE(v.elegirCertificado(c.rutaCer));
        EXPECT_EQ(msgs.box.texts(), m.cajas);
    }
}

TEST(EsquemaSeries, ClaveIsWidenedOnceForTheProtectedPassword)
{
    NUV_TEST_DATABASE(t);
    test::Empresa emp;
    ASSERT_TRUE(emp.crear(t->db()));
    // CLAVE as the creation script makes it.
    ASSERT_TRUE(emp.db().alterColumn(QStringLiteral("CLAFIEL"), QStringLiteral("CLAVE varchar(50) NULL")));
    ASSERT_TRUE(signing::ColumnaClaveAngosta(emp.db()));

    shell::SchemaChain chain;
    EXPECT_EQ(signing::registerSigningSchemaSteps(chain),
              chain.slotNames().contains(QString::fromLatin1(signing::kSlotClaveSeries)));

    ui::ScopedRecordingMessages msgs;
    shell::SchemaContext primero(emp.db());
    signing::AmpliarClaveSeries(primero);
    EXPECT_EQ(primero.statements(), 1);
    EXPECT_FALSE(signing::ColumnaClaveAngosta(emp.db()));
    const auto info = emp.db().columnInfo(QStringLiteral("CLAFIEL"), QStringLiteral("CLAVE"));
    ASSERT_TRUE(info);
    EXPECT_GE(info->length, signing::kAnchoClave);

    shell::SchemaContext segundo(emp.db());
    signing::AmpliarClaveSeries(segundo);
    EXPECT_EQ(segundo.statements(), 0);
    EXPECT_TRUE(msgs.box.entries.isEmpty());
}
