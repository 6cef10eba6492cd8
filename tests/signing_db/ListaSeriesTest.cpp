#include "Empresa.h"

#include "platform/ui/MessageBox.h"
#include "signing/db/ListaSeries.h"
#include "signing/windows/FrmFiel.h"
#include "signing/windows/FrmFoliacion.h"

#include "support/Teclas.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTableWidget>

using namespace nuv;
using signing::ListaSeries;

namespace {

QStringList series(const QList<signing::SerieCsd> &l)
{
    QStringList r;
    for (const auto &s : l)
        r << s.serie;
    return r;
}

} // namespace

TEST(ListaSeries, PermissionsOfEachCommand)
{
    NUV_TEST_DATABASE(t);
    test::Empresa emp;
    ASSERT_TRUE(emp.crear(t->db()));
    ASSERT_TRUE(emp.db().exec(QStringLiteral(
        "INSERT INTO USUARIOS (LOGIN, p_visualizar_series, p_agregar_series, p_modificar_series, p_eliminar_series, "
        "p_todo) VALUES ('AGREGA', 0, 1, 0, 0, 0), ('TODO', NULL, NULL, NULL, NULL, 1), ('NADA', 0, 0, 0, 0, 0)")));
    using C = ListaSeries::Comando;
    const QList<QPair<QString, QList<bool>>> casos{{"AGREGA", {false, true, false, false}},
                                                   {"TODO", {true, true, true, true}},
                                                   {"NADA", {false, false, false, false}},
                                                   {"NADIE", {false, false, false, false}}};
    for (const auto &[login, esperado] : casos) {
        SCOPED_TRACE(login.toStdString());
        ui::ScopedRecordingMessages msgs;
        ListaSeries l(emp.registro(), login);
        l.cargarPermisos();
        const QList<bool> obtenido{l.permitido(C::Abrir), l.permitido(C::Agregar), l.permitido(C::Modificar),
                                   l.permitido(C::Eliminar)};
        EXPECT_EQ(obtenido, esperado);
        const int negados = int(esperado.count(false));
        ASSERT_EQ(msgs.box.entries.size(), negados);
        if (negados > 0) {
            EXPECT_EQ(msgs.box.entries[0].text, login + " no tiene permisos para este modulo");
            EXPECT_EQ(msgs.box.entries[0].title, "NUVCFDI");
        }
    }
}

TEST(ListaSeries, SearchAndDeletion)
{
    NUV_TEST_DATABASE(t);
    test::Empresa emp;
    ASSERT_TRUE(emp.crear(t->db()));
    for (const auto &[s, tipo] : QList<QPair<QString, QString>>{{"AB", "Facturas"},
                                                                {"A", "Facturas"},
                                                                {"O'K", "NotasCargo"},
                                                                {"P", "Pagos"}})
        emp.serie(s, tipo, QStringLiteral("k.key"), QStringLiteral("c.cer"), QStringLiteral("pw"));
    ListaSeries l(emp.registro(), QStringLiteral("ADMIN"));
    EXPECT_EQ(series(l.buscar()), QStringList{}); // nothing typed: the serie '' finds nothing
    l.setTexto(QStringLiteral("  "));
    EXPECT_EQ(series(l.buscar()), QStringList{});
    l.setTexto(QStringLiteral("A"));
    EXPECT_EQ(series(l.buscar()), QStringList{"A"});
    l.setTexto(QStringLiteral("O'K"));
    EXPECT_EQ(series(l.buscar()), QStringList{"O'K"});
    l.setTexto(QStringLiteral("A") + QChar(0)); // finds nothing, and is no error
    EXPECT_EQ(series(l.buscar()), QStringList{});
    l.setModo(ListaSeries::Modo::TipoDocumento);
    l.setTexto(QStringLiteral(" Facturas "));
    EXPECT_EQ(series(l.buscar()), (QStringList{"A", "AB"}));

    ui::ScopedRecordingMessages msgs;
    msgs.box.answers = {false, true};
    EXPECT_FALSE(l.eliminar(QStringLiteral("O'K")));
    EXPECT_EQ(msgs.box.texts(), QStringList{"¿Desea Eliminar la Serie O'K? "});
    EXPECT_TRUE(l.eliminar(QStringLiteral("O'K")));
    EXPECT_EQ(msgs.box.texts().last(), "La Serie ha sido eliminada.");
    // Both boxes carry no icon: the question under "Confirmación", the notice plain.
    EXPECT_EQ(msgs.box.entries.first().icon, ui::RecordingMessageBox::Icon::None);
    EXPECT_EQ(msgs.box.entries.first().title, "Confirmación");
    EXPECT_EQ(msgs.box.entries.last().kind, ui::RecordingMessageBox::Kind::Plain);
    EXPECT_EQ(emp.registro().todas().size(), 3);
}

TEST(ListaSeries, WindowListsAndOpensTheEditor)
{
    NUV_TEST_DATABASE(t);
    test::Empresa emp;
    ASSERT_TRUE(emp.crear(t->db()));
    emp.serie(QStringLiteral("A"), QStringLiteral("Facturas"), QStringLiteral("k.key"), QStringLiteral("c.cer"),
              QStringLiteral("pw"));
    emp.serie(QStringLiteral("B"), QStringLiteral("Facturas"), QStringLiteral("k.key"), QStringLiteral("c.cer"),
              QStringLiteral("pw"));
    ASSERT_TRUE(emp.db().exec(QStringLiteral(
        "INSERT INTO USUARIOS (LOGIN, p_visualizar_series, p_agregar_series, p_modificar_series, p_eliminar_series, "
        "p_todo) VALUES ('AGREGA', 1, 1, 0, 0, 0)")));
    ui::ScopedRecordingMessages msgs;
    {
        // Opened and never activated: an empty grid until a serie is typed, and the user's rights are there.
        signing::FrmFoliacion w(emp.registroCompartido(), QStringLiteral("AGREGA"));
        EXPECT_EQ(w.grid()->rowCount(), 0);
        w.findChild<QLineEdit *>(QStringLiteral("txtBusqueda"))->setText(QStringLiteral("A"));
        w.buscar();
        ASSERT_EQ(w.grid()->rowCount(), 1);
        EXPECT_EQ(w.grid()->item(0, 2)->text(), "A");
        signing::FrmFiel *nuevo = w.agregar();
        ASSERT_NE(nuevo, nullptr);
        nuevo->close();
        EXPECT_TRUE(msgs.box.texts().isEmpty());
    }
    signing::FrmFoliacion w(emp.registroCompartido(), QStringLiteral("ADMIN"));
    w.lista().setPermisos({false, false, true, true, false});
    w.setModo(ListaSeries::Modo::TipoDocumento);
    w.buscar();
    ASSERT_EQ(w.grid()->rowCount(), 2);
    EXPECT_EQ(w.grid()->item(1, 2)->text(), "B");

    EXPECT_EQ(w.agregar(), nullptr);
    EXPECT_EQ(msgs.box.texts(), QStringList{"ADMIN no tiene permisos para este modulo"});
    w.grid()->setCurrentCell(1, 2);
    signing::FrmFiel *editor = w.modificar();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), "Modificando Datos Hacienda ");
    EXPECT_EQ(editor->editor().campos().serie, "B");
    editor->close();

    // A failed list query is told and leaves an empty, usable list.
    ASSERT_TRUE(emp.db().exec(QStringLiteral("DROP TABLE CLAFIEL")));
    msgs.box.entries.clear();
    w.buscar();
    EXPECT_EQ(w.grid()->rowCount(), 0);
    ASSERT_EQ(msgs.box.texts().size(), 1);
    EXPECT_EQ(msgs.box.texts()[0], "No se pudo consultar el registro de folios.");
}

// A serie stored empty is listed and deleted as any other; the search box
// turns typed letters into capitals but keeps a pasted text as it is.
TEST(ListaSeries, WindowDeletesAnEmptySerieAndKeepsAPastedSearch)
{
    NUV_TEST_DATABASE(t);
    test::Empresa emp;
    ASSERT_TRUE(emp.crear(t->db()));
    for (const QString &s : {QStringLiteral(""), QStringLiteral("A")})
        emp.serie(s, QStringLiteral("Facturas"), QStringLiteral("k.key"), QStringLiteral("c.cer"), QStringLiteral("pw"));
    ASSERT_EQ(emp.registro().todas().size(), 2);
    ui::ScopedRecordingMessages msgs;
    signing::FrmFoliacion w(emp.registroCompartido(), QStringLiteral("ADMIN"));
    w.lista().setPermisos({false, false, false, true, false});
    w.setModo(ListaSeries::Modo::TipoDocumento);
    w.buscar();
    ASSERT_EQ(w.grid()->rowCount(), 2);
    ASSERT_EQ(w.grid()->item(0, 2)->text(), QString());
    w.grid()->setCurrentCell(0, 2);
    msgs.box.answers = {true};
    w.eliminar();
    EXPECT_EQ(msgs.box.texts(), (QStringList{"¿Desea Eliminar la Serie ? ", "La Serie ha sido eliminada."}));
    EXPECT_EQ(emp.registro().todas(), QStringList{"A"});
    ASSERT_EQ(w.grid()->rowCount(), 1);
    EXPECT_EQ(w.grid()->item(0, 2)->text(), "A");

    w.setModo(ListaSeries::Modo::Serie);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto *busqueda = w.findChild<QLineEdit *>(QStringLiteral("txtBusqueda"));
    busqueda->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("ab-1"));
    busqueda->paste();
    test::Teclea(busqueda, QStringLiteral("c"));
    EXPECT_EQ(busqueda->text(), QStringLiteral("ab-1C"));
}
