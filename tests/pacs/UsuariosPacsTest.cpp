// The PAC accounts windows, offscreen: the list hides passwords, the search
// takes capitals, and Guardar changes the one account (RFC and PAC) chosen.

#include "ApoyoTimbrado.h"

#include "company/EmpresaDatos.h"
#include "pacs/ConfiguracionPacs.h"
#include "pacs/ListaPacs.h"
#include "pacs/frmGridPacs.h"
#include "pacs/frmGridUsuariosPac.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Subventana.h"
#include "support/TestPaths.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QMdiArea>
#include <QTableWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QApplication>
#include <QShortcut>
#include <QTest>
#include <gtest/gtest.h>

using namespace nuv;

namespace {

// What a user's typing delivers to a field.
void teclea(QWidget *w, const QString &texto)
{
    // Each character goes as its own key press carrying only text (key code 0), so the field runs
    // its typing path, which setText would skip. sendEvent delivers at once, so the field's text
    // can be checked as soon as this returns.
    for (const QChar c : texto) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
    }
}

// Esc pressed on an active window; true when the window closed. A window
// with an Esc shortcut checks first that the key reaches shortcuts here.
bool cierraConEsc(QWidget &w)
{
    // The window must be visible first, or the isVisible test at the end would report a close that
    // never happened.
    w.show();
    // Qt matches a shortcut against the active window, so the window is activated explicitly
    // instead of waiting for a window system to do it.
    QApplication::setActiveWindow(&w);
    QTest::keyClick(&w, Qt::Key_Escape);
    QCoreApplication::processEvents();
    return !w.isVisible();
}

// A company made through the real chain.
class VentanasPac : public ::testing::Test {
protected:
    // The order goes from cheapest to dearest: catalogues, database, company. A skip or a failed
    // ASSERT here keeps the test body from running, so tests may use t and emp without checking
    // them.
    void SetUp() override
    {
        if (test::satDir().isEmpty())
            GTEST_SKIP() << "../shared/sat is not present: the catalogues need it";
        QString skip;
        t = test::TestDatabase::create(&skip);
        if (!t)
            GTEST_SKIP() << skip.toStdString();
        ASSERT_TRUE(emp.crear(*t, &e)) << e.toStdString();
    }
    // Declared before emp, so it is destroyed after it: the company goes away while its database
    // object still exists.
    std::unique_ptr<test::TestDatabase> t;
    test::EmpresaTimbrado emp;
    // Shared error text for the calls of a test; each message is read right after the call that
    // may have filled it.
    QString e;
};

// The steps build on one another: the searches narrow the list to one account, the edit changes
// it, and the later edits start from the password and contract saved before them.
TEST_F(VentanasPac, GuardarCambiaSoloLaCuentaDelRfcYPacElegidos)
{
    // Two RFCs with a Prodigia account each, as one download stores them.
    {
        pacs::Configuracion c;
        // usuarios is an optional list, so it has to be created before anything can be appended to
        // it.
        c.usuarios.emplace();
        // Every value is derived from the RFC so that a mixed-up row shows: AAA010101AAA gets user
        // UAAA, password claveA and contract contrato-AAA010101AAA.
        for (const QString rfc : {QStringLiteral("AAA010101AAA"), QStringLiteral("BBB010101BBB")})
            c.usuarios->append({rfc, QStringLiteral("PRODIGIA"), QStringLiteral("U") + rfc.left(3),
                                QStringLiteral("clave") + rfc.left(1), QStringLiteral("contrato-") + rfc});
        ASSERT_TRUE(pacs::GuardarConfiguracion(emp.db(), c, &e)) << e.toStdString();
    }
    // Reads one grid row as text. Each cell must hold an item, because item() returns null for an
    // unset cell and is dereferenced here.
    auto celdas = [](const pacs::frmGridUsuariosPac &w, int fila) {
        QStringList r;
        for (int c = 0; c < w.DataGrid1->columnCount(); ++c)
            r << w.DataGrid1->item(fila, c)->text();
        return r;
    };
    pacs::frmGridUsuariosPac lista(emp.db());
    lista.show();
    ASSERT_EQ(lista.DataGrid1->rowCount(), 2);
    EXPECT_EQ(celdas(lista, 1), (QStringList{QStringLiteral("BBB010101BBB"), QStringLiteral("PRODIGIA"),
                                             QStringLiteral("UBBB"), QStringLiteral("******"),
                                             QStringLiteral("contrato-BBB010101BBB")}));

    // Typing "ubb" searches "UBB" in the user column.
    lista.cmbBuscar->setCurrentText(QStringLiteral("USUARIOPAC"));
    // No search button is pressed: typing alone has to refill the grid. "UBB" is only part of the
    // user UBBB, so a partial match is enough, and the AAA account drops out.
    teclea(lista.Text1, QStringLiteral("ubb"));
    EXPECT_EQ(lista.Text1->text(), QStringLiteral("UBB"));
    ASSERT_EQ(lista.DataGrid1->rowCount(), 1);

    // From here on message boxes are recorded, so the test can check both that none appeared and
    // what the last one said.
    ui::ScopedRecordingMessages mensajes;
    // Typed % and _ are text, not wildcards; a NUL finds nothing and is no error.
    for (const QString &texto : {QStringLiteral("U_B"), QStringLiteral("%"), QStringLiteral("U") + QChar(0)}) {
        // As a wildcard, "U_B" would fit the start of UBBB and "%" would fit any user, so zero
        // rows shows that both are taken literally.
        lista.Text1->setText(texto);
        EXPECT_EQ(lista.DataGrid1->rowCount(), 0) << texto.toStdString();
    }
    const QString pac = QStringLiteral("PAC");
    // Only urls is filled in. The accounts saved earlier must survive this save, since the search
    // for UBB further down still expects to find one.
    pacs::Configuracion conPacs;
    conPacs.urls = QList<pacs::FilaPac>{{1, QStringLiteral("PRODIGIA"), 1, 1, {}}};
    ASSERT_TRUE(pacs::GuardarConfiguracion(emp.db(), conPacs, &e)) << e.toStdString();
    // The plain name must be found first; otherwise the empty results below could simply mean an
    // empty table. A failed query becomes an empty list through value_or and fails here too.
    ASSERT_EQ(pacs::ListaPacs(emp.db()).listar(&pac, QStringLiteral("PRODIGIA")).value_or(QList<pacs::PacListado>()).size(), 1);
    for (const QString &texto : {QStringLiteral("PRODIGI_"), QStringLiteral("%"), QStringLiteral("P") + QChar(0)}) {
        const auto pacs = pacs::ListaPacs(emp.db()).listar(&pac, texto, &e);
        // listar returns an optional: no value means the query failed, an empty list means nothing
        // matched. The NUL text must give the second.
        ASSERT_TRUE(pacs) << e.toStdString();
        EXPECT_TRUE(pacs->isEmpty()) << texto.toStdString();
    }
    EXPECT_TRUE(mensajes.box.texts().isEmpty()) << mensajes.box.texts().join(u'\n').toStdString();
    // The last search left the grid empty, so the account has to be found again before a row can
    // be chosen. In this filtered list BBB is row 0.
    lista.Text1->setText(QStringLiteral("UBB"));
    ASSERT_EQ(lista.DataGrid1->rowCount(), 1);
    lista.DataGrid1->setCurrentCell(0, 0);
    lista.modificar();
    pacs::frmUsuariosPacs *edicion = lista.edicion();
    ASSERT_TRUE(edicion);
    EXPECT_EQ(edicion->windowTitle(), QStringLiteral("Modificando un Pac"));
    EXPECT_FALSE(edicion->txtUserPac->isEnabled());
    EXPECT_TRUE(edicion->txtPasswordPac->text().isEmpty()); // never shown
    EXPECT_EQ(edicion->txtContrato->text(), QStringLiteral("contrato-BBB010101BBB"));
    // The apostrophe checks that a quote in a password reaches the table intact. The text has
    // seven characters, hence seven masks in displayText, while text() would give the real value.
    teclea(edicion->txtPasswordPac, QStringLiteral("nueva'1"));
    EXPECT_EQ(edicion->txtPasswordPac->displayText(), QStringLiteral("*******"));
    edicion->txtContrato->setText(QStringLiteral("contrato-nuevo"));
    ASSERT_TRUE(edicion->guardar());
    EXPECT_EQ(mensajes.box.entries.last().text, pacs::kMsgDatosModificados);
    EXPECT_EQ(mensajes.box.entries.last().kind, ui::RecordingMessageBox::Kind::Plain);
    EXPECT_EQ(mensajes.box.entries.last().title, QStringLiteral("NUVCFDIR"));

    // PASSWORDPAC and CONTRATO are not compared as stored: they are first recovered with the
    // installation's protection, so without it the checks below cannot run.
    const auto proteccion = company::ProteccionCuenta::deInstalacion();
    ASSERT_TRUE(proteccion);
    // Reads the row straight from the table, not through the window under test. A value that
    // cannot be recovered becomes "?", which matches none of the expected texts.
    auto cuenta = [&](const QString &rfc) {
        db::Query q = emp.db().query(QStringLiteral("SELECT PASSWORDPAC, CONTRATO FROM USUARIOSPACS WHERE RFC = ?"), {rfc});
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
        // lambda returns a list.
        EXPECT_TRUE(q.ok() && q.next());
        return QStringList{proteccion->recuperar(q.text(QStringLiteral("PASSWORDPAC"))).value_or(QStringLiteral("?")),
                           proteccion->recuperar(q.text(QStringLiteral("CONTRATO"))).value_or(QStringLiteral("?"))};
    };
    EXPECT_EQ(cuenta(QStringLiteral("BBB010101BBB")), (QStringList{QStringLiteral("nueva'1"), QStringLiteral("contrato-nuevo")}));
    EXPECT_EQ(cuenta(QStringLiteral("AAA010101AAA")), (QStringList{QStringLiteral("claveA"), QStringLiteral("contrato-AAA010101AAA")}));

    // A contract change alone keeps the stored password.
    lista.ActualizaGridUsuariosPacs();
    // Counts on the reload listing both accounts again, although Text1 was left at "UBB"; BBB is
    // then row 1, no longer row 0.
    lista.DataGrid1->setCurrentCell(1, 0);
    lista.modificar();
    ASSERT_TRUE(lista.edicion());
    // The password field is left untouched and therefore empty, which guardar must take as "keep
    // the stored one" and not as a new empty password.
    lista.edicion()->txtContrato->setText(QStringLiteral("otro"));
    ASSERT_TRUE(lista.edicion()->guardar());
    EXPECT_EQ(cuenta(QStringLiteral("BBB010101BBB")), (QStringList{QStringLiteral("nueva'1"), QStringLiteral("otro")}));
    // The contract is kept as typed, blanks included; an empty one is an empty text.
    for (const QString &contrato : {QStringLiteral(" otro 2 "), QString()}) {
        lista.ActualizaGridUsuariosPacs();
        lista.DataGrid1->setCurrentCell(1, 0);
        lista.modificar();
        ASSERT_TRUE(lista.edicion());
        lista.edicion()->txtContrato->setText(contrato);
        ASSERT_TRUE(lista.edicion()->guardar());
        const QVariant guardado =
            emp.db().scalar(QStringLiteral("SELECT CONTRATO FROM USUARIOSPACS WHERE RFC = 'BBB010101BBB'"));
        // NULL and an empty text both turn into an empty QString, so the difference has to be
        // checked before toString is used.
        ASSERT_FALSE(guardado.isNull());
        // An empty contract is expected in the column as a bare empty text, so it is compared
        // directly; only a non-empty one goes through recuperar.
        if (contrato.isEmpty())
            EXPECT_EQ(guardado.toString(), QString());
        else
            EXPECT_EQ(proteccion->recuperar(guardado.toString()), contrato);
    }
}

// Inside the main window's work area the edit window opens there too.
TEST_F(VentanasPac, LaEdicionSeAbreDentroDeLaVentanaPrincipal)
{
    pacs::Configuracion c;
    c.usuarios = QList<pacs::FilaUsuarioPac>{{QStringLiteral("AAA010101AAA"), QStringLiteral("PRODIGIA"), QStringLiteral("UAAA"),
                                              QStringLiteral("clave"), QStringLiteral("contrato-7")}};
    ASSERT_TRUE(pacs::GuardarConfiguracion(emp.db(), c, &e)) << e.toStdString();
    QMdiArea area;
    area.resize(1200, 700);
    area.show();
    // Created on the heap because it becomes a child inside the area, and Qt deletes children
    // together with their parent.
    auto *lista = new pacs::frmGridUsuariosPac(emp.db());
    ui::abreSubventana(&area, lista);
    ASSERT_EQ(lista->DataGrid1->rowCount(), 1);
    lista->DataGrid1->setCurrentCell(0, 0);
    lista->cmdModificar->click();
    pacs::frmUsuariosPacs *edicion = lista->edicion();
    ASSERT_TRUE(edicion);
    // A widget that is not a window of its own is embedded; the count of two is the list plus the
    // edit window.
    EXPECT_FALSE(edicion->isWindow());
    EXPECT_EQ(area.subWindowList().size(), 2);
    EXPECT_EQ(ui::ventanaDe(area.activeSubWindow()), edicion);
    // Modificar again brings the same window forward.
    lista->cmdModificar->click();
    EXPECT_EQ(area.subWindowList().size(), 2);
    edicion->cmdCancelar->click();
    // Qt holds deferred deletions until control returns to an event loop, and none runs here.
    // Without this flush the cancelled edit window could still be counted as a subwindow.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(area.subWindowList().size(), 1);
}

TEST_F(VentanasPac, SinLineaModificarNoHaceNadaYElContratoSeLee)
{
    // Starts from no accounts whatever the fixture's company brought, so that the zero rows
    // expected below hold.
    ASSERT_TRUE(emp.db().exec(QStringLiteral("DELETE FROM USUARIOSPACS")));
    ui::ScopedRecordingMessages mensajes;
    pacs::frmGridUsuariosPac lista(emp.db());
    lista.show();
    EXPECT_EQ(lista.minimumSize(), lista.maximumSize()); // not resizable
    // Only the title bar closes the list; Esc does not.
    {
        QWidget conEsc;
        new QShortcut(QKeySequence(Qt::Key_Escape), &conEsc, [&conEsc] { conEsc.close(); });
        ASSERT_TRUE(cierraConEsc(conEsc));
    }
    EXPECT_FALSE(cierraConEsc(lista));
    EXPECT_EQ(lista.DataGrid1->rowCount(), 0);
    lista.cmdModificar->click();
    EXPECT_TRUE(mensajes.box.entries.isEmpty()) << mensajes.box.texts().join(u'|').toStdString();
    EXPECT_FALSE(lista.edicion());

    // Accounts downloaded, none chosen: still nothing.
    pacs::Configuracion c;
    c.rfcUsuarios = QStringLiteral("AAA010101AAA");
    c.usuarios = QList<pacs::FilaUsuarioPac>{{c.rfcUsuarios, QStringLiteral("PRODIGIA"), QStringLiteral("UAAA"),
                                              QStringLiteral("clave"), QStringLiteral("contrato-7")}};
    ASSERT_TRUE(pacs::GuardarConfiguracion(emp.db(), c, &e)) << e.toStdString();
    lista.ActualizaGridUsuariosPacs();
    ASSERT_EQ(lista.DataGrid1->rowCount(), 1);
    // The password is masked, the contract is not.
    EXPECT_EQ(lista.DataGrid1->item(0, 3)->text(), QStringLiteral("******"));
    // The password "clave" has five characters and its mask six, so the mask does not give away
    // the length.
    EXPECT_EQ(lista.DataGrid1->item(0, 4)->text(), QStringLiteral("contrato-7"));
    // Clears the current cell while the row stays listed, which separates "nothing chosen" from
    // the empty grid tested above.
    lista.DataGrid1->setCurrentCell(-1, -1);
    lista.cmdModificar->click();
    EXPECT_TRUE(mensajes.box.entries.isEmpty()) << mensajes.box.texts().join(u'|').toStdString();
    EXPECT_FALSE(lista.edicion());
    lista.DataGrid1->setCurrentCell(0, 0);
    lista.cmdModificar->click();
    ASSERT_TRUE(lista.edicion());
    EXPECT_EQ(lista.edicion()->txtUserPac->text(), QStringLiteral("UAAA"));
    EXPECT_EQ(lista.edicion()->txtContrato->text(), QStringLiteral("contrato-7"));
}

TEST_F(VentanasPac, AgregaDespuesDelMayorIdYRehusaDireccionesIncompletasOSinHttps)
{
    // Leaves a single row whose id is known: the highest id is 7, so the next one must be 8.
    ASSERT_TRUE(emp.db().exec(QStringLiteral("DELETE FROM PACS")));
    ASSERT_TRUE(emp.db().exec(QStringLiteral("INSERT INTO PACS (ID, PAC, PARTIDA, PRINCIPAL) VALUES (7, 'ATEB', 7, 7)")));
    pacs::ListaPacs l(emp.db());
    pacs::FilaPac p{0, QStringLiteral("PRODIGIA"), 0, 0, {}};
    // Only the first four texts matter here: the rest stay empty and the row is still accepted
    // below. Index 1 is the one reported as UrlPost.
    p.urls = {QStringLiteral("urn:t"), QString(), QStringLiteral("urn:c"), QStringLiteral("https://p.test/c")};
    EXPECT_EQ(l.agregar(p, &e), 0);
    EXPECT_EQ(e, QStringLiteral("El campo UrlPost es requerido"));
    p.urls[1] = QStringLiteral("http://p.test/t");
    // A return of 0 means refused, so it can never be a valid new id. Here the address is complete
    // but plain http.
    EXPECT_EQ(l.agregar(p, &e), 0);
    p.urls[1] = QStringLiteral("https://p.test/t");
    // Getting 8 also shows that the two refused attempts left no row behind to push the id
    // further.
    ASSERT_EQ(l.agregar(p, &e), 8) << e.toStdString();
    // p was built with id 0, so it takes the id agregar returned before modificar can find the
    // row.
    p.id = 8;
    p.urls[3] = QStringLiteral("https://p.test/otra");
    ASSERT_TRUE(l.modificar(p, &e)) << e.toStdString();
    const auto filas = l.cargar();
    ASSERT_TRUE(filas && filas->size() == 2);
    // p was built with principal 0, yet the row holds 8: the value follows the new id, just as the
    // ATEB row has 7 in both.
    EXPECT_EQ(filas->at(1).principal, 8);
    EXPECT_EQ(filas->at(1).urls[3], QStringLiteral("https://p.test/otra"));
    // The ATEB row was inserted without addresses; they load as empty texts, and the change to row
    // 8 did not reach it.
    EXPECT_TRUE(filas->at(0).urls[3].isEmpty());
}

} // namespace

// One database runs through the whole test: the edit of DFACTURE is saved, reloaded in the grid,
// kept while a third PAC is added, and finally picked from another list. Changing an early value
// therefore changes later expectations.
TEST_F(VentanasPac, VentanasListanModificanUnaFilaYRehusanHttp)
{
    // Two PACs as the download stores them.
    pacs::Configuracion c;
    QList<pacs::FilaPac> filas;
    for (const auto &[id, pac] : {std::pair{1, QStringLiteral("PRODIGIA")}, std::pair{2, QStringLiteral("DFACTURE")}}) {
        pacs::FilaPac f{id, pac, id, id, {}};
        for (size_t i = 0; i < f.urls.size(); ++i)
            f.urls[i] = i % 2 ? QStringLiteral("https://%1.test/%2").arg(pac.toLower()).arg(i) : QStringLiteral("urn:%1").arg(i);
        filas << f;
    }
    c.urls = filas;
    ASSERT_TRUE(pacs::GuardarConfiguracion(emp.db(), c, &e)) << e.toStdString();

    pacs::frmGridPacs lista(emp.db());
    // This call also shows the list, which must still be visible for the last check of the test.
    EXPECT_FALSE(cierraConEsc(lista));
    EXPECT_EQ(lista.windowTitle(), QStringLiteral("Consulta Pacs"));
    ASSERT_EQ(lista.DataGrid1->rowCount(), 2);
    ASSERT_EQ(lista.DataGrid1->columnCount(), 14);
    EXPECT_EQ(lista.DataGrid1->item(1, 1)->text(), QStringLiteral("DFACTURE"));
    EXPECT_TRUE(lista.DataGrid1->isColumnHidden(5));
    EXPECT_FALSE(lista.DataGrid1->isColumnHidden(9));

    ui::ScopedRecordingMessages mensajes;
    lista.DataGrid1->setCurrentCell(1, 0);
    lista.modificar();
    pacs::frmPacs *edicion = lista.edicion();
    ASSERT_TRUE(edicion);
    EXPECT_EQ(edicion->windowTitle(), QStringLiteral("Modificando un Pac"));
    EXPECT_FALSE(edicion->cmbPac->isEnabled());
    EXPECT_EQ(edicion->txtUrl[3]->text(), QStringLiteral("https://dfacture.test/3"));

    // An empty required text: warned, nothing saved, the window stays.
    edicion->txtUrl[2]->clear();
    // The two refusals and the final save all use this same window, so a refused guardar must
    // leave it open and usable.
    EXPECT_FALSE(edicion->guardar());
    EXPECT_EQ(mensajes.box.entries.last().title, QStringLiteral("NUVFAC (Validando  el campo UrlSoapCancelacion)"));
    // A plain-http address: refused.
    edicion->txtUrl[2]->setText(QStringLiteral("urn:nueva"));
    edicion->txtUrl[5]->setText(QStringLiteral("http://dfacture.test/ret"));
    EXPECT_FALSE(edicion->guardar());
    EXPECT_TRUE(mensajes.box.entries.last().text.contains(u"https://"));
    // The addresses are stored as typed, blanks included.
    edicion->txtUrl[5]->setText(QStringLiteral(" https://dfacture.test/ret "));
    ASSERT_TRUE(edicion->guardar());
    EXPECT_EQ(mensajes.box.entries.last().text, pacs::kMsgDatosModificados);

    // Loaded again from the database, so the checks see what was stored and not what the window
    // still holds.
    const auto guardadas = pacs::ListaPacs(emp.db()).cargar();
    ASSERT_TRUE(guardadas && guardadas->size() == 2);
    EXPECT_EQ(guardadas->at(1).urls[2], QStringLiteral("urn:nueva"));
    EXPECT_EQ(guardadas->at(1).urls[5], QStringLiteral(" https://dfacture.test/ret "));
    EXPECT_EQ(guardadas->at(0).urls, filas[0].urls); // the other PAC as it was

    lista.ActualizaGridPacs();
    // Column 9 shows urls[5], the address just changed; its blanks must survive both the save and
    // the reload.
    EXPECT_EQ(lista.DataGrid1->item(1, 9)->text(), QStringLiteral(" https://dfacture.test/ret "));

    // Agregar stores the PAC name and the addresses as typed too.
    lista.agregar();
    pacs::frmPacs *alta = lista.edicion();
    ASSERT_TRUE(alta);
    EXPECT_EQ(alta->windowTitle(), QStringLiteral("Agregando un Pac"));
    alta->cmbPac->setCurrentText(QStringLiteral(" NUEVO "));
    // Blanks go before the urns and after the addresses, so trimming at either end would show in
    // the stored texts.
    for (size_t i = 0; i < alta->txtUrl.size(); ++i)
        alta->txtUrl[i]->setText(i % 2 ? QStringLiteral("https://nuevo.test/%1 ").arg(i) : QStringLiteral(" urn:%1").arg(i));
    ASSERT_TRUE(alta->guardar()) << mensajes.box.texts().join(u'|').toStdString();
    EXPECT_EQ(mensajes.box.entries.last().text, pacs::kMsgDatosAlmacenados);
    const auto conAlta = pacs::ListaPacs(emp.db()).cargar();
    ASSERT_TRUE(conAlta && conAlta->size() == 3);
    EXPECT_EQ(conAlta->at(2).pac, QStringLiteral(" NUEVO "));
    EXPECT_EQ(conAlta->at(2).urls[0], QStringLiteral(" urn:0"));
    EXPECT_EQ(conAlta->at(2).urls[7], QStringLiteral("https://nuevo.test/7 "));

    // Pick mode: no Agregar nor Modificar; the picked line fills the edit
    // window's fields and the list closes.
    pacs::ListaPacs logica(emp.db());
    pacs::frmPacs destino(logica, 0);
    pacs::frmGridPacs eleccion(emp.db());
    // Pick mode is set before the list is shown, with destino as the window that receives the
    // chosen line.
    eleccion.eligePara(&destino);
    eleccion.show();
    EXPECT_TRUE(eleccion.cmdAgregar->isHidden());
    EXPECT_TRUE(eleccion.cmdModificar->isHidden());
    eleccion.DataGrid1->setCurrentCell(1, 0);
    // Emitting the signal stands in for the user's double click; the current cell is set first, as
    // a real click would do.
    emit eleccion.DataGrid1->cellDoubleClicked(1, 0);
    EXPECT_EQ(destino.cmbPac->currentText(), QStringLiteral("DFACTURE"));
    // Row 1 is DFACTURE, stored with id 2, so the field must carry the PAC's id and not the row
    // number.
    EXPECT_EQ(destino.txtId->value(), 2);
    EXPECT_EQ(destino.txtUrl[5]->text(), QStringLiteral(" https://dfacture.test/ret "));
    EXPECT_FALSE(eleccion.isVisible());
    // Outside pick mode a double click picks nothing.
    emit lista.DataGrid1->cellDoubleClicked(0, 0);
    EXPECT_TRUE(lista.isVisible());
}
