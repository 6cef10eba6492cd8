// The start-up reminders on a company database made by the real schema
// chain, and the downloads window.

#include "EmpresaReal.h"
#include "app/Modulos.h"
#include "ayuda/Actualizaciones.h"
#include "ayuda/Recordatorios.h"
#include "company/BaseDatosEmpresa.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageBox.h"
#include "shell/main/SchemaChain.h"
#include "support/TestDb.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace nuv;

namespace {

// The titles identify the messages in the checks below; this one also decides whether a question
// or a plain warning is expected.
const QString kTituloPlantilla = QStringLiteral("Descargar Plantilla");
const QString kTituloNombre = QStringLiteral("Denominación sin Régimen Societario");

} // namespace

// Each case sets up the two causes in the same database, runs the reminder steps and compares two
// lists: the titles shown and the windows asked for. Both are compared in order, so with both
// causes present the template must come before the name.
TEST(Recordatorios, CadaCausaSuAvisoYSuVentanaEnOrden)
{
    NUV_TEST_DATABASE(t);
    test::InstalacionTemporal instalacion;
    db::Db &db = t->db();
    QString error;
    ASSERT_TRUE(test::CreaBasesNuevas(db, t->settings(), &error)) << error.toStdString();
    ASSERT_TRUE(db.use(company::NombreBaseDatosEmpresa(1)));

    // Only a NULL name calls for the reminder. A name of three blanks counts as written, and a
    // VARSIS without rows gives nothing to remind of.
    enum class Nombre { SinFila, Nulo, Blancos, Escrito };
    const struct {
        const char *caso;
        bool catalogo;
        Nombre nombre;
        QStringList titulos, ventanas;
        // Matters only where the catalogue is empty; in the other cases no question is asked and
        // the answer stays unused.
        bool importar = true; // the answer to the template question
    } casos[] = {
        {"todo en orden", true, Nombre::Escrito, {}, {}},
        {"nombre de puros blancos no es vacío", true, Nombre::Blancos, {}, {}},
        {"VARSIS sin filas", true, Nombre::SinFila, {}, {}},
        {"nombre nulo", true, Nombre::Nulo, {kTituloNombre}, {QStringLiteral("frmEmpresasuc")}},
        {"catálogo vacío", false, Nombre::Escrito, {kTituloPlantilla}, {QStringLiteral("frmImportaCatalogos40")}},
        {"catálogo vacío, no por ahora", false, Nombre::Escrito, {kTituloPlantilla}, {}, false},
        {"las dos causas", false, Nombre::Nulo, {kTituloPlantilla, kTituloNombre},
         {QStringLiteral("frmImportaCatalogos40"), QStringLiteral("frmEmpresasuc")}},
    };
    // The complete chain is only asked whether it holds the two steps. What runs below is a chain
    // with the reminders alone, so messages and windows of other steps cannot mix with theirs.
    shell::SchemaChain todo;
    app::registerAllSchemaSteps(todo);
    EXPECT_TRUE(todo.hasStep(QStringLiteral("plantillaCatalogos40")) && todo.hasStep(QStringLiteral("denominacion")));
    shell::SchemaChain chain;
    ayuda::registerRecordatorios(chain);
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // The cases share one database, so both tables are emptied before each of them.
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM CAT_EXPORTACION")));
        if (c.catalogo) {
            ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO CAT_EXPORTACION (C_EXPORTACION, DESCRIPCION) VALUES ('01', 'No aplica')")));
        }
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM VARSIS")));
        if (c.nombre != Nombre::SinFila) {
            // A default QVariant is bound as NULL, which is not the same to the step as a text of
            // blanks.
            const QVariant nombre = c.nombre == Nombre::Nulo ? QVariant() : c.nombre == Nombre::Blancos ? QVariant(QStringLiteral("   "))
                                                                                                     : QVariant(QStringLiteral("ESCUELA KEMPER URGATE"));
            ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO VARSIS (RFC, DENOMINACION) VALUES ('EKU9003173C9', ?)"), {nombre}));
        }
        // Through the main window's chain, in its slots.
        ui::ScopedRecordingMessages rec;
        // One answer is enough: the name's reminder is a warning and asks nothing.
        rec.box.answers = {c.importar};
        shell::SchemaContext ctx(db);
        QStringList abiertas;
        // Records the name of the window in place of opening it.
        ctx.openWindow = [&](const QString &v) { abiertas << v; };
        chain.run(ctx);
        QStringList titulos;
        // The template is a Yes/No question under the warning icon; the name, a warning.
        for (const auto &e : rec.box.entries) {
            EXPECT_EQ(e.kind, e.title == kTituloPlantilla ? ui::RecordingMessageBox::Kind::Question
                                                          : ui::RecordingMessageBox::Kind::Warning);
            if (e.kind == ui::RecordingMessageBox::Kind::Question)
                EXPECT_EQ(e.icon, ui::RecordingMessageBox::Icon::Warning);
            titulos << e.title;
        }
        EXPECT_EQ(titulos, c.titulos);
        // Answering No to the template question leaves its title in the list above but no window
        // in this one.
        EXPECT_EQ(abiertas, c.ventanas);
    }
}

TEST(Descargas, SoloAbreUnaDireccionQueSirvaEnEsteSistemaYSigueAbierta)
{
    test::InstalacionTemporal instalacion;
    ui::ScopedRecordingMessages mensajes;
    ayuda::frmDescargas w;
    EXPECT_EQ(w.windowTitle(), u"Descargas");
    EXPECT_EQ(w.cmdDescargar->text(), u"Descargar Supremo");
    QStringList abiertas;
    // The comma expression records the address and then returns true, as a browser that opened
    // would.
    w.abrirUrl = [&](const QUrl &u) { return abiertas << u.toString(), true; };
    w.show();

    // No address, then the Windows installer of the download server: said, nothing opened.
    w.cmdDescargar->click();
    // Written while the window is already open: the next click must see it, so the settings are
    // read at each click and not when the window is built.
    ASSERT_TRUE(settings::Store::open()->setValue(ayuda::ajuste::ServidorDescargas, QStringLiteral("https://descargas.nuv.test/")));
    w.cmdDescargar->click();
    // The recorder has not been cleared, so there is one message for each of the two clicks.
    ASSERT_EQ(mensajes.box.texts().size(), 2);
    EXPECT_TRUE(mensajes.box.texts().at(0).startsWith(u"No está configurada la dirección"));
    EXPECT_TRUE(mensajes.box.texts().at(1).contains(u"(Supremo.exe) es un programa para Windows"));
    EXPECT_TRUE(abiertas.isEmpty());

    // An address of the installation's own goes to the browser.
    ASSERT_TRUE(settings::Store::open()->setValue(ayuda::kAjusteDescargaSoporte, QStringLiteral("https://soporte.nuv.test/linux")));
    // Drops the two earlier messages, so that the checks for silence below speak of the later
    // clicks alone.
    mensajes.box.clear();
    w.cmdDescargar->click();
    // The download server is still configured, so this also shows that the installation's own
    // address goes before it.
    EXPECT_EQ(abiertas, QStringList{QStringLiteral("https://soporte.nuv.test/linux")});
    EXPECT_TRUE(mensajes.box.texts().isEmpty());
    // A browser that does not open goes unreported; the window stays.
    w.abrirUrl = [](const QUrl &) { return false; };
    w.cmdDescargar->click();
    EXPECT_TRUE(mensajes.box.texts().isEmpty()) << mensajes.box.texts().join(u'|').toStdString();
    EXPECT_TRUE(w.isVisible());
    w.cmdSalir->click();
    EXPECT_FALSE(w.isVisible());
}
