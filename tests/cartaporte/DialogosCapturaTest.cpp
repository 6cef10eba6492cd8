// The capture dialogs of the Carta Porte window offscreen: each opens,
// refuses bad input with its message and without touching what was staged,
// saves, reopens with what it saved, and a new line given up leaves nothing.

#include "support/TestDb.h"

#include "CapturaCartaPorte.h"
#include "cartaporte/CapturaCartaPorte.h"
#include "cartaporte/LineasCapturaCPUi.h"
#include "cartaporte/frmCarroFerroviario.h"
#include "cartaporte/frmContenedorMaritimo.h"
#include "cartaporte/frmFiguraTransporte.h"
#include "cartaporte/frmMercanciaCartaPorte.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::cartaporte;
using test::EmpresaReal;
using namespace nuv::test::cp;

namespace {

// Fixture of the tests below: refresca is handed to the dialogs and refrescos counts how often
// they call it. The lambda holds this object's address, so a copied or moved Captura would go on
// counting in the first one; keep it as one local per test.
struct Captura : CapturaConLlave {
    int refrescos = 0;
    std::function<void()> refresca = [this] { ++refrescos; };
};

// setEditText changes the text as typing would and lets the combo's change handling run before the
// call returns, so a test can read the completed text on its next line. It does nothing on a combo
// that is not editable.
void escribe(QComboBox *c, const QString &t)
{
    c->setEditText(t);
}

// What the user does with the keyboard and the mouse, as the widget gets it.
void teclea(QWidget *w, const QString &t)
{
    // One key press per character, so a field's filter judges each key against what is already
    // there: "1,5t" can end as "15", which setText with the whole string would not exercise.
    for (const QChar ch : t) {
        // The key code is 0 and only the event's text carries the character; a line edit inserts
        // from that text.
        QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &k);
    }
}

void deja(QWidget *w)
{
    // The event is sent by hand because the tests never show the dialogs, so a field has no real
    // focus to lose. sendEvent is synchronous: whatever the field does on being left is done when
    // deja returns.
    QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &e);
}

// A harmless product, and the national 3.1 road transport the goods dialog reads.
const char *const kTornillos = "INSERT INTO CAT_CLAVEPRODSERVCP_CP (C_PRODUCTO, DESCRIPCION, M_PELIGROSO) VALUES ('31181701', 'Tornillos', '0')";
const ContextoCartaPorte kNacional31{QStringLiteral("3.1"), QStringLiteral("No"), QString(), QStringLiteral("Federal")};

// The line's remaining required values, then its save.
void completaYGuarda(frmMercanciaCartaPorte &d, const QString &descripcion)
{
    // The caller must already have given the product and the unit. The weight has to be above
    // zero, as "0" is refused as missing. The result is not checked here, so each caller tests
    // d.result() itself.
    d.txtDescripcion->setText(descripcion);
    d.txtCantidad->setText(QStringLiteral("1"));
    d.txtPesoEnKg->setText(QStringLiteral("2"));
    d.cmdAgregar_Click();
}

void clic(QWidget *w)
{
    // In an editable combo the mouse press lands on the inner line edit, which covers the text
    // area, so the event goes there. A combo without one gets the press itself.
    if (auto *c = qobject_cast<QComboBox *>(w); c && c->lineEdit())
        w = c->lineEdit();
    // A press without a release is enough here, since the highlight is expected to go on the
    // press. The point (2, 2) is in the widget's own coordinates and is mapped to global ones for
    // the event.
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// An owner type and one part of transport.
void catalogoFigura(Captura &f)
{
    // The row's place in the type combo depends on what the test inserted before: alone, '02' is
    // chosen with index 0; after an '01' row it is chosen with index 1.
    f.catalogo("INSERT INTO CAT_FIGURATRANSPORTE_CP (CLAVE, DESCRIPCION) VALUES ('02', 'Propietario')");
    f.catalogo("INSERT INTO CAT_PARTETRANSPORTE_CP (CLAVE, DESCRIPCION) VALUES ('PT01', 'Camion unitario')");
}

// Reopens staged line 1 in its dialog, with the dialog's type combo.
template <typename Dialogo>
std::unique_ptr<QDialog> reabreLinea1(Captura &f, QComboBox *Dialogo::*tipo, QComboBox **combo)
{
    // Dialogo is deduced from the member pointer, so one template serves dialogs whose type combo
    // has a different name. The 1 reopens a saved line, where 0 would start a new one. The combo
    // handed back belongs to the returned dialog and must not be used after that dialog is gone.
    auto d = std::make_unique<Dialogo>(f.db(), f.c, 1, f.refresca);
    *combo = d.get()->*tipo;
    return d;
}

// Its "Guardar" clicked: the dialog's result.
int guarda(QDialog &d)
{
    // Through the QDialog base the save button cannot be reached by member, so it is found by its
    // caption. "Guardar" is what a reopened line shows; a new one shows "Agregar", which this
    // would not find.
    for (QPushButton *b : d.findChildren<QPushButton *>())
        if (b->text() == u"Guardar")
            b->click();
    // A dialog that was never accepted also reports Rejected, so a caller that expects a refusal
    // should check the message as well.
    return d.result();
}

// The countries and the postal code the domicile cascade looks up.
void catalogoDomicilio(Captura &f)
{
    // Deleting first gives the rows known descriptions whatever the table held before. 'CAN' is
    // removed and not put back, so only 'MEX' and 'USA' of the three can be completed.
    f.catalogo("DELETE FROM CAT_PAIS WHERE C_PAIS IN ('MEX', 'USA', 'CAN')");
    f.catalogo("INSERT INTO CAT_PAIS (C_PAIS, DESCRIPCION) VALUES ('MEX', 'México')");
    f.catalogo("INSERT INTO CAT_PAIS (C_PAIS, DESCRIPCION) VALUES ('USA', 'Estados Unidos (los)')");
    f.catalogo("DELETE FROM CAT_CODIGOPOSTAL WHERE C_CODIGOPOSTAL = '99998'");
    // The row behind the cascade: typing 99998 under México should give municipality '010' and
    // locality '03'.
    f.catalogo("INSERT INTO CAT_CODIGOPOSTAL (C_CODIGOPOSTAL, C_ESTADO, C_MUNICIPIO, C_LOCALIDAD) VALUES ('99998', 'ZAC', '010', '03')");
}

} // namespace

// One goods line goes through its whole life in three dialogs: refused twice and then saved,
// reopened with a refused change, and a second line given up. The blocks share the staging tables,
// so each one counts on what the block before it left there.
TEST(DialogosCaptura, MercanciaRechazaGuardaYRecarga)
{
    NUV_TEST_DATABASE(t);
    // Takes the place of the message boxes while in scope: a refusal is recorded instead of
    // waiting for a user, and its text, kind, title and icon can be read afterwards.
    ui::ScopedRecordingMessages mensajes;
    Captura f;
    NUV_PREPARA(f.prepara(*t));
    ASSERT_NO_FATAL_FAILURE(f.ubicaciones());
    // A further destination beside those f.ubicaciones() staged. With more than one, the
    // quantities tab opens and the save insists that it be filled, which the refusal further down
    // depends on.
    f.estaga(QStringLiteral("CP2_UBICACIONES"), {{QStringLiteral("PARTIDAUBICACIONES"), 3}, {QStringLiteral("TIPOUBICACION"), QStringLiteral("Destino")},
                                                 {QStringLiteral("IDUBICACION"), QStringLiteral("DE000003")}});
    // M_PELIGROSO is what sets these two products apart: '1' opens the hazardous fields of the
    // dialog and '0' closes them.
    f.catalogo("INSERT INTO CAT_CLAVEPRODSERVCP_CP (C_PRODUCTO, DESCRIPCION, M_PELIGROSO) VALUES ('12352106', 'Nitratos', '1')");
    f.catalogo("INSERT INTO CAT_CLAVEPRODSERVCP_CP (C_PRODUCTO, DESCRIPCION, M_PELIGROSO) VALUES ('31181701', 'Tornillos', '0')");
    f.catalogo("INSERT INTO CAT_SECTORCOFEPRIS_CP (CLAVE, DESCRIPCION) VALUES ('04', 'Sustancias toxicas')");
    f.catalogo("INSERT INTO CAT_TRANSPORTE_CP (C_TRANSPORTE, DESCRIPCION) VALUES ('01', 'Autotransporte')");
    const ContextoCartaPorte ctx{QStringLiteral("3.1"), QStringLiteral("No"), QString(), QStringLiteral("Federal")};

    {
        // Line number 0 asks for a new line, and the dialog takes the next free number, here 1.
        // Passing the number of a staged line reopens that line instead.
        frmMercanciaCartaPorte d(f.db(), f.c, ctx, 0, f.refresca);
        EXPECT_EQ(d.Partida(), 1);
        EXPECT_EQ(d.cmdAgregar->text(), QStringLiteral("Agregar"));
        // Two destinations: the quantities tab is there; no customs documents nationally.
        EXPECT_TRUE(d.SSTMercancias->isTabEnabled(kTabCantidad));
        EXPECT_FALSE(d.SSTMercancias->isTabEnabled(kTabDocAduanera));

        // A product that may be dangerous raises the flag and opens its fields.
        escribe(d.CmbBienesTransp, QStringLiteral("12352106"));
        EXPECT_EQ(d.VMPeligroso, 1);
        EXPECT_TRUE(d.CmbClaveMaterialPeligroso->isEnabled());
        escribe(d.CmbBienesTransp, QStringLiteral("31181701"));
        EXPECT_FALSE(d.CmbClaveMaterialPeligroso->isEnabled());
        EXPECT_EQ(d.CmbMaterialPeligroso->currentText(), QStringLiteral("No"));
        EXPECT_EQ(d.VMPeligroso, 1); // never lowered while open

        d.txtDescripcion->setText(QStringLiteral("TORNILLOS D'ACERO"));
        escribe(d.CmbClaveUnidad, QStringLiteral("H87"));
        // Product, description and unit are filled in, so the first thing missing is the quantity:
        // its message is the last one recorded and its field is highlighted.
        d.cmdAgregar_Click();
        EXPECT_EQ(mensajes.box.texts().last(), QStringLiteral("El campo \"Cantidad\" es requerido."));
        EXPECT_TRUE(Resaltado(d.txtCantidad));
        d.txtCantidad->setText(QStringLiteral("12.5"));
        // Called by hand because setText does not leave the field. It writes the quantity with six
        // decimals and offers it on the quantities tab: "12.5" becomes "12.500000" there.
        d.txtCantidad_Validate();
        EXPECT_EQ(d.TxtCantidadCantidadTrasporta->text(), QStringLiteral("12.500000"));
        d.txtPesoEnKg->setText(QStringLiteral("30"));
        // Quantity and weight now pass, and the save stops at the next rule: more than one
        // destination and no line on the quantities tab. The row count confirms that a refusal
        // stages no goods line.
        d.cmdAgregar_Click();
        EXPECT_EQ(mensajes.box.texts().last(),
                  QStringLiteral("Sí es más de un Destino, Debe de Ingresar Información en la Pestaña Cantidad Transporta."));
        EXPECT_EQ(f.filas("TEMP_CP2_M_MERCANCIA"), 0);

        // Sector 04 asks for its two fields.
        d.cmbSectorCofepris->setCurrentIndex(1);
        // The handler is called directly, as setCurrentIndex does not emit activated the way a
        // user's choice does.
        d.cmbSectorCofepris_Click();
        EXPECT_EQ(mensajes.box.entries.last().kind, ui::RecordingMessageBox::Kind::Plain); // OK only, no icon
        EXPECT_TRUE(Resaltado(d.Campo(QStringLiteral("NUMCAS"))));
        EXPECT_FALSE(d.Campo(QStringLiteral("FABRICANTE"))->isEnabled());
        // Campo finds a COFEPRIS field by its column name and returns a plain QWidget, hence the
        // casts. Some of these fields are single-line and others are plain-text edits, so a cast
        // to the wrong class gives null.
        qobject_cast<QLineEdit *>(d.Campo(QStringLiteral("NOMQUIMICO")))->setText(QStringLiteral("NITRATO"));
        qobject_cast<QLineEdit *>(d.Campo(QStringLiteral("NUMCAS")))->setText(QStringLiteral("7757-79-1"));

        d.TxtIdOrigenCantidadTrasporta->setText(QStringLiteral("OR000001"));
        d.TxtIdDestinoCantidadTrasporta->setText(QStringLiteral("DE000002"));
        // No quantity was typed on this tab: the one listed is the 12.500000 carried over when
        // txtCantidad was validated.
        d.CmdAgregarCantidadTrasporta_Click();
        EXPECT_EQ(d.GridCantidadTrasporta->item(0, 1)->text(), QStringLiteral("12.500000"));
        EXPECT_EQ(d.GridCantidadTrasporta->item(0, 4)->text(), QString()); // no transport chosen, still listed
        // Modified with a transport: the list shows its key and description run together.
        d.GridCantidadTrasporta->setCurrentCell(0, 0);
        // Modificar takes the chosen row back into the fields, and the next Agregar replaces it.
        // That is why the list still has one row and not two.
        d.CmdModificarCantidadTrasporta_Click();
        d.TxtCantidadCantidadTrasporta->setText(QStringLiteral("12.5"));
        d.CmbClaveTrasporteCantidadTrasporta->setCurrentIndex(d.CmbClaveTrasporteCantidadTrasporta->findText(QStringLiteral("01 Autotransporte")));
        d.CmdAgregarCantidadTrasporta_Click();
        ASSERT_EQ(d.GridCantidadTrasporta->rowCount(), 1);
        EXPECT_EQ(d.GridCantidadTrasporta->item(0, 4)->text(), QStringLiteral("01Autotransporte"));
        d.txtNumGuia->setText(QStringLiteral("GUIA000001"));
        // The guide goes to its staging table at this click, before the goods line itself is
        // saved. Cancelling a new line therefore has rows to take away, as the last block shows.
        d.cmdAgregaGuia_Click();
        d.SSTMercancias->setCurrentIndex(kTabCantidad);
        // isVisibleTo asks whether the button would show if the dialog did. The dialog is never
        // shown, so isVisible would be false on each tab and prove nothing.
        EXPECT_FALSE(d.cmdAgregar->isVisibleTo(&d));
        d.SSTMercancias->setCurrentIndex(kTabMercancia);
        // Accepted now that the quantities tab has a line and the two fields of sector 04 are
        // filled.
        d.cmdAgregar_Click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        // Counted once although the save was tried three times: the two refusals did not call the
        // callback.
        EXPECT_EQ(f.refrescos, 1);
    }
    // No expiry date was chosen, and the column must then be NULL rather than hold the date the
    // control happens to show. No WHERE is needed, as the table has a single row here.
    EXPECT_TRUE(f.db().scalar(QStringLiteral("SELECT FECHACADUCIDAD FROM TEMP_CP2_M_MERCANCIA")).isNull());

    {
        // Reopened: what was saved comes back; a refused save keeps it.
        frmMercanciaCartaPorte d(f.db(), f.c, ctx, 1, f.refresca);
        EXPECT_EQ(d.cmdAgregar->text(), QStringLiteral("Guardar"));
        // The apostrophe has been written to the table and read back, which checks that a quote in
        // a text survives the SQL.
        EXPECT_EQ(d.txtDescripcion->text(), QStringLiteral("TORNILLOS D'ACERO"));
        EXPECT_EQ(qobject_cast<QLineEdit *>(d.Campo(QStringLiteral("NUMCAS")))->text(), QStringLiteral("7757-79-1"));
        EXPECT_EQ(d.GridGuiasIdentificacion->item(0, 1)->text(), QStringLiteral("GUIA000001"));
        d.txtPesoEnKg->setText(QStringLiteral("0"));
        d.txtDescripcion->setText(QStringLiteral("OTRA"));
        // The description was changed as well as the weight. The refusal must hold back both, so
        // the stored description is compared after the dialog is gone.
        d.cmdAgregar_Click();
        EXPECT_EQ(mensajes.box.texts().last(), QStringLiteral("El campo Peso En KG es requerido"));
        d.reject();
    }
    EXPECT_EQ(f.db().scalar(QStringLiteral("SELECT DESCRIPCION FROM TEMP_CP2_M_MERCANCIA")).toString(), QStringLiteral("TORNILLOS D'ACERO"));
    EXPECT_EQ(f.filas("TEMP_CP2_M_MERCANCIAGUIASIDENTIFICACION"), 1);

    {
        // A new line given up after adding a guide leaves nothing.
        frmMercanciaCartaPorte d(f.db(), f.c, ctx, 0, f.refresca);
        EXPECT_EQ(d.Partida(), 2);
        d.txtNumGuia->setText(QStringLiteral("GUIA000002"));
        d.cmdAgregaGuia_Click();
        EXPECT_EQ(f.filas("TEMP_CP2_M_MERCANCIAGUIASIDENTIFICACION"), 2);
        d.cmdCancelar_Click();
    }
    EXPECT_EQ(f.filas("TEMP_CP2_M_MERCANCIAGUIASIDENTIFICACION"), 1);
    EXPECT_EQ(f.filas("TEMP_CP2_M_MERCANCIA"), 1);
}

// A typed catalogue field is stored by the key its catalogue completed: a
// key the catalogue does not hold stays on screen as typed, passes the
// required-field checks on its text and is stored empty.
TEST(DialogosCaptura, MercanciaGuardaLaClaveQueElCatalogoCompleto)
{
    NUV_TEST_DATABASE(t);
    ui::ScopedRecordingMessages mensajes;
    Captura f;
    NUV_PREPARA(f.prepara(*t));
    f.catalogo(kTornillos);
    f.catalogo("INSERT INTO CAT_CLAVEUNIDAD (C_CLAVEUNIDAD, NOMBRE) VALUES ('ZZU', 'Unidad de prueba')");
    const ContextoCartaPorte &ctx = kNacional31;
    // Each case gives what is typed, what the unit combo then shows and what the two columns
    // should hold. "ZZU" is completed to "ZZU Unidad de prueba" and stored as ZZU; "QQQ" finds no
    // row, stays "QQQ" on screen and is stored as an empty text.
    const struct {
        const char *nombre;
        QString producto, unidad, muestraUnidad, bienesTransp, claveUnidad;
    } casos[] = {
        {"both keys completed", QStringLiteral("31181701"), QStringLiteral("ZZU"), QStringLiteral("ZZU Unidad de prueba"),
         QStringLiteral("31181701"), QStringLiteral("ZZU")},
        {"a unit key the catalogue lacks", QStringLiteral("31181701"), QStringLiteral("QQQ"), QStringLiteral("QQQ"),
         QStringLiteral("31181701"), QString()},
        {"a product key the catalogue lacks", QStringLiteral("99999999"), QStringLiteral("ZZU"), QStringLiteral("ZZU Unidad de prueba"),
         QString(), QStringLiteral("ZZU")},
        {"a product of blanks", QStringLiteral("   "), QStringLiteral("ZZU"), QStringLiteral("ZZU Unidad de prueba"), QString(),
         QStringLiteral("ZZU")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Emptied for each case, so that a failure prints the messages of that case and no earlier
        // ones.
        mensajes.box.clear();
        // Declared outside the block because the row is looked up after the dialog has been
        // destroyed.
        qint64 partida = 0;
        {
            frmMercanciaCartaPorte d(f.db(), f.c, ctx, 0, f.refresca);
            partida = d.Partida();
            escribe(d.CmbBienesTransp, c.producto);
            escribe(d.CmbClaveUnidad, c.unidad);
            EXPECT_EQ(d.CmbClaveUnidad->currentText(), c.muestraUnidad);
            completaYGuarda(d, QStringLiteral("TORNILLOS"));
            EXPECT_EQ(d.result(), QDialog::Accepted) << mensajes.box.texts().join(u'\n').toStdString();
        }
        // Each case adds a line of its own and the earlier ones remain, so the row must be picked
        // by its line number as well as by the folio.
        db::Query q = f.db().query(QStringLiteral("SELECT BIENESTRANSP, CLAVEUNIDAD FROM TEMP_CP2_M_MERCANCIA WHERE FOLIO = ? AND PARTIDAMERCANCIA = ?"),
                                   {f.k.folio, partida});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.text(QStringLiteral("BIENESTRANSP")), c.bienesTransp);
        EXPECT_EQ(q.text(QStringLiteral("CLAVEUNIDAD")), c.claveUnidad);
    }
}

// Every text column of a goods line the dialog stages holds a text: a
// field left empty, a key its catalogue lacks and a key a check cleared are
// the empty text, never NULL; only the expiry date nobody chose stays NULL.
TEST(DialogosCaptura, MercanciaGuardaTextoVacioNoNulo)
{
    NUV_TEST_DATABASE(t);
    ui::ScopedRecordingMessages mensajes;
    Captura f;
    NUV_PREPARA(f.prepara(*t));
    f.catalogo(kTornillos);
    f.catalogo("INSERT INTO CAT_CLAVEPRODSERVCP_CP (C_PRODUCTO, DESCRIPCION, M_PELIGROSO) VALUES ('12352106', 'Nitratos', '1')");
    f.catalogo("INSERT INTO CAT_CLAVEUNIDAD (C_CLAVEUNIDAD, NOMBRE) VALUES ('ZZU', 'Unidad de prueba')");
    // The text columns that must not be NULL in the saved row. The expiry date is left out on
    // purpose: it is the one expected to be NULL, and it is checked separately.
    QStringList textos{QStringLiteral("SUCURSAL"),      QStringLiteral("BIENESTRANSP"),         QStringLiteral("CLAVESTCC"),
                       QStringLiteral("DESCRIPCION"),   QStringLiteral("CLAVEUNIDAD"),          QStringLiteral("UNIDAD"),
                       QStringLiteral("DIMENSIONES"),   QStringLiteral("MATERIALPELIGROSO"),    QStringLiteral("CVEMATERIALPELIGROSO"),
                       QStringLiteral("EMBALAJE"),      QStringLiteral("DESCRIPEMBALAJE"),      QStringLiteral("MONEDA"),
                       QStringLiteral("FRACCIONARANCELARIA"), QStringLiteral("UUIDCOMERCIOEXT"), QStringLiteral("SECTORCOFEPRIS")};
    // The COFEPRIS columns come from the dialog's own list, so a field added there is covered here
    // without touching the test.
    for (const CampoCofepris &c : CamposCofepris())
        textos << c.columna;
    using Llenado = std::function<void(frmMercanciaCartaPorte &)>;
    // llena runs after the harmless product and the unit ZZU have been typed, so a case changes
    // just what it is about. esperado names the columns whose exact value matters; the NULL check
    // covers all the columns in textos whatever the case.
    const struct {
        const char *nombre;
        Llenado llena;
        QList<QPair<QString, QString>> esperado;
    } casos[] = {
        {"only the required fields", [](frmMercanciaCartaPorte &) {},
         {{QStringLiteral("CLAVEUNIDAD"), QStringLiteral("ZZU")}, {QStringLiteral("CLAVESTCC"), QString()},
          {QStringLiteral("MONEDA"), QString()}, {QStringLiteral("SECTORCOFEPRIS"), QString()}}},
        {"a unit key the catalogue lacks", [](frmMercanciaCartaPorte &d) { escribe(d.CmbClaveUnidad, QStringLiteral("QQQ")); },
         {{QStringLiteral("CLAVEUNIDAD"), QString()}}},
        {"a rail key on a road transport, cleared by the check",
         [](frmMercanciaCartaPorte &d) { escribe(d.CmbClaveSTCC, QStringLiteral("010101 Maiz")); },
         {{QStringLiteral("CLAVESTCC"), QString()}}},
        {"dangerous \"Sí\" with keys their catalogues lack",
         [](frmMercanciaCartaPorte &d) {
             // The product goes first because typing one can rewrite the "Sí"/"No" combo: a
             // harmless product sets it to "No". Set before the product, the "Sí" could be lost.
             escribe(d.CmbBienesTransp, QStringLiteral("12352106"));
             d.CmbMaterialPeligroso->setEditText(QStringLiteral("Sí"));
             escribe(d.CmbClaveMaterialPeligroso, QStringLiteral("ZZZ"));
             // Neither "ZZZ" nor "4G" is put in a catalogue by this test, so both keys should be
             // stored empty. The description "CAJA" has no catalogue behind it and is stored as
             // typed.
             escribe(d.CmbEmbalaje, QStringLiteral("4G"));
             d.TxtDescripcionEmbalaje->setPlainText(QStringLiteral("CAJA"));
         },
         {{QStringLiteral("BIENESTRANSP"), QStringLiteral("12352106")}, {QStringLiteral("MATERIALPELIGROSO"), QStringLiteral("Sí")},
          {QStringLiteral("CVEMATERIALPELIGROSO"), QString()}, {QStringLiteral("EMBALAJE"), QString()},
          {QStringLiteral("DESCRIPEMBALAJE"), QStringLiteral("CAJA")}}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        qint64 partida = 0;
        {
            frmMercanciaCartaPorte d(f.db(), f.c, kNacional31, 0, f.refresca);
            partida = d.Partida();
            escribe(d.CmbBienesTransp, QStringLiteral("31181701"));
            escribe(d.CmbClaveUnidad, QStringLiteral("ZZU"));
            c.llena(d);
            completaYGuarda(d, QStringLiteral("TORNILLOS"));
            // ASSERT and not EXPECT: if the save was refused there is no row, and the column
            // checks below would only add noise.
            ASSERT_EQ(d.result(), QDialog::Accepted) << mensajes.box.texts().join(u'\n').toStdString();
        }
        db::Query q = f.db().query(QStringLiteral("SELECT * FROM TEMP_CP2_M_MERCANCIA WHERE FOLIO = ? AND PARTIDAMERCANCIA = ?"),
                                   {f.k.folio, partida});
        ASSERT_TRUE(q.next());
        // isNull is asked for each column because a text comparison cannot tell the two apart: a
        // null QString and an empty one compare equal.
        for (const QString &col : textos)
            EXPECT_FALSE(q.isNull(col)) << col.toStdString();
        for (const auto &[col, valor] : c.esperado)
            EXPECT_EQ(q.text(col), valor) << col.toStdString();
        EXPECT_TRUE(q.isNull(kFechaCaducidad));
        // The save also writes a detail row under the same folio and line number. Its weight unit
        // follows the same rule: empty text, not NULL.
        db::Query det = f.db().query(QStringLiteral("SELECT UNIDADPESOMERC, SUCURSAL FROM TEMP_CP2_M_MERCANCIADETALLEMERCANCIA "
                                                    "WHERE FOLIO = ? AND PARTIDAMERCANCIA = ?"),
                                     {f.k.folio, partida});
        ASSERT_TRUE(det.next());
        EXPECT_FALSE(det.isNull(QStringLiteral("UNIDADPESOMERC")));
        EXPECT_TRUE(det.text(QStringLiteral("UNIDADPESOMERC")).isEmpty());
    }
}

// A goods line staged "Sí" with a hazardous key its catalogue lacks is
// stopped by the acceptance of the window, naming its line.
TEST(DialogosCaptura, AceptacionPideLaClavePeligrosaDeLaMercancia)
{
    NUV_TEST_DATABASE(t);
    ui::ScopedRecordingMessages mensajes;
    Captura f;
    NUV_PREPARA(f.prepara(*t));
    ASSERT_NO_FATAL_FAILURE(f.base(kTransporteFederal));
    ASSERT_NO_FATAL_FAILURE(f.autotransporte());
    f.catalogo("INSERT INTO CAT_CLAVEPRODSERVCP_CP (C_PRODUCTO, DESCRIPCION, M_PELIGROSO) VALUES ('31181701', 'Tornillos', '0')");
    f.catalogo("INSERT INTO CAT_CLAVEPRODSERVCP_CP (C_PRODUCTO, DESCRIPCION, M_PELIGROSO) VALUES ('12352106', 'Nitratos', '1')");
    f.catalogo("INSERT INTO CAT_CLAVEUNIDAD (C_CLAVEUNIDAD, NOMBRE) VALUES ('ZZU', 'Unidad de prueba')");
    CapturaCartaPorte c(f.db(), f.k.usuario, EmpresaReal::kEquipo);
    ASSERT_TRUE(c.abrir(f.k.folio));
    // The harmless pass comes first and must be accepted with an empty message. That proves the
    // rest of the data is complete, so the message in the second pass can come only from the
    // hazardous key.
    for (const bool peligroso : {false, true}) {
        SCOPED_TRACE(peligroso ? "Sí" : "No");
        {
            frmMercanciaCartaPorte d(f.db(), f.c, kNacional31, 1, f.refresca);
            escribe(d.CmbBienesTransp, peligroso ? QStringLiteral("12352106") : QStringLiteral("31181701"));
            escribe(d.CmbClaveUnidad, QStringLiteral("ZZU"));
            d.CmbMaterialPeligroso->setEditText(peligroso ? QStringLiteral("Sí") : QStringLiteral("No"));
            // The same key, unknown to the catalogue, is typed in both passes. With "No" it does
            // not matter; with "Sí" it has been stored empty and the window asks for it.
            escribe(d.CmbClaveMaterialPeligroso, QStringLiteral("ZZZ"));
            escribe(d.CmbEmbalaje, QStringLiteral("4G"));
            d.TxtDescripcionEmbalaje->setPlainText(QStringLiteral("CAJA"));
            d.txtPesoEnKg->setText(QStringLiteral("12.5"));
            d.cmdAgregar_Click();
            // The dialog accepts the line in both passes because its own check looks at the text
            // on screen, which is "ZZZ". The missing key is caught later, by the acceptance.
            ASSERT_EQ(d.result(), QDialog::Accepted) << mensajes.box.texts().join(u'\n').toStdString();
        }
        EXPECT_EQ(c.aceptar().mensaje.toStdString(),
                  peligroso ? "El campo \"Clave Material Peligroso\" de la partida 1 de la Pestaña Mercancias es requerido." : "");
    }
}

// The product key's dangerous-material state outlives the dialog: a later
// line keeps it while its partial text matches no key.
TEST(DialogosCaptura, MercanciaConservaElEstadoDelUltimoProducto)
{
    NUV_TEST_DATABASE(t);
    ui::ScopedRecordingMessages mensajes;
    Captura f;
    NUV_PREPARA(f.prepara(*t));
    f.catalogo("INSERT INTO CAT_CLAVEPRODSERVCP_CP (C_PRODUCTO, DESCRIPCION, M_PELIGROSO) VALUES ('12352106', 'Nitratos', '1')");
    f.catalogo(kTornillos);
    const ContextoCartaPorte &ctx = kNacional31;
    // The dangerous product goes first and the harmless one second, so the second pass also shows
    // that the remembered state is replaced and not merely switched on once.
    for (const bool peligroso : {true, false}) {
        SCOPED_TRACE(peligroso ? "after a dangerous product" : "after a harmless one");
        {
            frmMercanciaCartaPorte d(f.db(), f.c, ctx, 0, f.refresca);
            escribe(d.CmbBienesTransp, peligroso ? QStringLiteral("12352106") : QStringLiteral("31181701"));
            // The line is given up, not saved, so what the next dialog remembers cannot have come
            // from the staging tables.
            d.reject();
        }
        frmMercanciaCartaPorte d(f.db(), f.c, ctx, 0, f.refresca);
        EXPECT_EQ(d.VMPeligroso, 0);
        // "1" begins one of the keys but equals neither, so no row is found and the hazardous
        // fields follow the last product that did match.
        escribe(d.CmbBienesTransp, QStringLiteral("1"));
        EXPECT_EQ(d.CmbClaveMaterialPeligroso->isEnabled(), peligroso);
        EXPECT_EQ(d.CmbMaterialPeligroso->isEnabled(), peligroso);
        // VMPeligroso belongs to the dialog and starts at 0. The remembered state opens the fields
        // but does not raise it; a dangerous product found in this dialog would, as the first test
        // shows.
        EXPECT_EQ(d.VMPeligroso, 0);
        d.reject();
    }
}

// COFEPRIS texts and the packaging description run over several lines,
// hold to their lengths and come back as saved; a click takes a field's
// highlight away, the import permit loses it only when its text changes.
TEST(DialogosCaptura, MercanciaTextosDeVariasLineas)
{
    NUV_TEST_DATABASE(t);
    ui::ScopedRecordingMessages mensajes;
    Captura f;
    NUV_PREPARA(f.prepara(*t));
    f.catalogo(kTornillos);
    f.catalogo("INSERT INTO CAT_SECTORCOFEPRIS_CP (CLAVE, DESCRIPCION) VALUES ('05', 'Plaguicidas')");
    const ContextoCartaPorte &ctx = kNacional31;
    // The multi-line fields with the number of characters each one holds. A length changed in the
    // dialog has to be changed here too.
    const struct {
        const char *columna;
        int largo;
    } varias[] = {{"NOMBREINGREDIENTEACTIVO", 1000}, {"FABRICANTE", 240}, {"RAZONSOCIALEMPIMP", 80}, {"NUMREGSANPLAGCOFEPRIS", 60},
                  {"DATOSFABRICANTE", 600},          {"DATOSFORMULADOR", 600}, {"DATOSMAQUILADOR", 600}, {"USOAUTORIZADO", 1000},
                  {"DESCRIPCIONMATERIA", 50}};
    const QString texto = QStringLiteral("PRIMERA LÍNEA D'ÉL\nSEGUNDA");
    {
        frmMercanciaCartaPorte d(f.db(), f.c, ctx, 0, f.refresca);
        for (const auto &v : varias) {
            SCOPED_TRACE(v.columna);
            // The cast is itself a check: a field that became a single-line edit would give null
            // and stop the test here.
            auto *e = qobject_cast<QPlainTextEdit *>(d.Campo(QLatin1String(v.columna)));
            ASSERT_TRUE(e);
            EXPECT_EQ(e->lineWrapMode(), QPlainTextEdit::WidgetWidth);
            // Full, an entry is dropped past the limit; what was there stays.
            e->setPlainText(QString(v.largo + 5, u'a'));
            EXPECT_EQ(e->toPlainText(), QString(v.largo, u'a'));
            // One character short of the limit, then three inserted at the front. With a limit of
            // 50, 49 letters are there, the X fits and the Y and Z are dropped; the end of the old
            // text must not be pushed out to make room.
            e->setPlainText(QString(v.largo - 1, u'a'));
            e->moveCursor(QTextCursor::Start);
            e->insertPlainText(QStringLiteral("XYZ"));
            EXPECT_EQ(e->toPlainText(), u'X' + QString(v.largo - 1, u'a'));
        }
        EXPECT_TRUE(qobject_cast<QLineEdit *>(d.Campo(QStringLiteral("NOMQUIMICO"))));
        d.TxtDescripcionEmbalaje->setPlainText(QString(105, u'b'));
        EXPECT_EQ(d.TxtDescripcionEmbalaje->toPlainText().size(), 100);

        QWidget *nombre = d.Campo(QStringLiteral("NOMBREINGREDIENTEACTIVO"));
        auto *permiso = qobject_cast<QLineEdit *>(d.Campo(QStringLiteral("PERMISOIMPORTACION")));
        ASSERT_TRUE(permiso);
        Resaltar(nombre);
        Resaltar(permiso);
        // A plain-text edit receives the mouse on its viewport, not on the outer widget, so the
        // press is sent there while the highlight is read from the field itself.
        clic(qobject_cast<QPlainTextEdit *>(nombre)->viewport());
        clic(permiso);
        EXPECT_FALSE(Resaltado(nombre));
        EXPECT_TRUE(Resaltado(permiso));
        permiso->setText(QStringLiteral("A"));
        EXPECT_FALSE(Resaltado(permiso));

        // Sector 05: its six fields, saved with their line breaks.
        d.cmbSectorCofepris->setCurrentIndex(1);
        d.cmbSectorCofepris_Click();
        // The text has 26 characters, line break included, so left(50) leaves it whole. It stays
        // under the smallest limit among these six fields, the 60 of NUMREGSANPLAGCOFEPRIS, and
        // none of them may cut it.
        for (const char *c : {"NOMBREINGREDIENTEACTIVO", "NUMREGSANPLAGCOFEPRIS", "DATOSFABRICANTE", "DATOSFORMULADOR", "DATOSMAQUILADOR",
                              "USOAUTORIZADO"})
            qobject_cast<QPlainTextEdit *>(d.Campo(QLatin1String(c)))->setPlainText(texto.left(50));
        escribe(d.CmbBienesTransp, QStringLiteral("31181701"));
        escribe(d.CmbClaveUnidad, QStringLiteral("H87"));
        completaYGuarda(d, QStringLiteral("PLAGUICIDA"));
        ASSERT_EQ(d.result(), QDialog::Accepted) << mensajes.box.texts().join(u'\n').toStdString();
    }
    // Compared with its line break: a save that joined the lines or kept just the first one would
    // fail here.
    EXPECT_EQ(f.db().scalar(QStringLiteral("SELECT DATOSFABRICANTE FROM TEMP_CP2_M_MERCANCIA WHERE FOLIO = ?"), {f.k.folio}).toString(),
              texto.left(50));
    frmMercanciaCartaPorte d(f.db(), f.c, ctx, 1, f.refresca);
    EXPECT_EQ(qobject_cast<QPlainTextEdit *>(d.Campo(QStringLiteral("USOAUTORIZADO")))->toPlainText(), texto.left(50));
    d.reject();
}

// The transport context decides which tab can be used. An international exit under 3.1 opens the
// customs documents and closes the pedimentos; a national 2.0 document opens the pedimentos and
// turns the COFEPRIS sector off. Each block works on the list its own context opens.
TEST(DialogosCaptura, MercanciaDocumentosYPedimentos)
{
    NUV_TEST_DATABASE(t);
    ui::ScopedRecordingMessages mensajes;
    Captura f;
    NUV_PREPARA(f.prepara(*t));
    f.catalogo("INSERT INTO CAT_DOCUMENTOADUANERO_CP (CLAVE, DESCRIPCION) VALUES ('01', 'Pedimento')");
    f.catalogo("INSERT INTO CAT_NUMPEDIMENTOADUANA (C_ADUANA, PATENTE, EJERCICIO, CANTIDAD) VALUES ('07', '1234', '2024', '123456')");
    {
        const ContextoCartaPorte salida{QStringLiteral("3.1"), QStringLiteral("Sí"), QStringLiteral("Salida"), QStringLiteral("Federal")};
        frmMercanciaCartaPorte d(f.db(), f.c, salida, 0, f.refresca);
        EXPECT_TRUE(d.SSTMercancias->isTabEnabled(kTabDocAduanera));
        EXPECT_FALSE(d.SSTMercancias->isTabEnabled(kTabPedimentos));
        d.cmbTipoDocumento->setCurrentIndex(1);
        EXPECT_TRUE(d.frmNumPedimento->isEnabled());
        // The date is set before the customs office is typed, and its year agrees with the
        // EJERCICIO of the catalogue row, 2024.
        d.DTPFechaDocAduanera->setDate(QDate(2024, 3, 15));
        escribe(d.cmbDocAduana, QStringLiteral("07"));
        ASSERT_EQ(d.cmbDocPedimento->count(), 2);
        d.cmbDocPedimento->setCurrentIndex(1);
        d.cmbDocPedimento_Click();
        // The number is put together from the catalogue row: 24 for the year 2024, office 07,
        // patent 1234, then a 4, the last digit of that year, in front of the quantity 123456. Two
        // blanks separate the parts.
        EXPECT_EQ(d.txtNumPedimento->text(), QStringLiteral("24  07  1234  4123456"));
        d.txtRFCImpo->setText(QStringLiteral("EKU9003173C9"));
        // Type '01' can be chosen and filled in, but is refused on adding in this context, and
        // nothing is staged.
        d.cmdAgregarDocAduaneros_Click();
        EXPECT_EQ(mensajes.box.texts().last(), QStringLiteral("El campo Tipo Documento debe de contener una Clave Distinta de '01'"));
        EXPECT_EQ(f.filas("TEMP_CP2_M_MERCANCIADOCADUANERA"), 0);
        // Changing the type must also empty the pedimento number built for the old one, or it
        // would be stored with a document it does not belong to.
        escribe(d.cmbTipoDocumento, QStringLiteral("05"));
        EXPECT_TRUE(d.txtNumPedimento->text().isEmpty());
        d.txtIdentDocAduanero->setText(QStringLiteral("FACT-1"));
        d.cmdAgregarDocAduaneros_Click();
        EXPECT_EQ(f.filas("TEMP_CP2_M_MERCANCIADOCADUANERA"), 1);
        d.GridDocAduaneros->setCurrentCell(0, 0);
        // Takes the selected row back into the fields and turns the button into "Guardar". A row
        // has to be current first, which is why the cell is set before the click.
        d.cmdModificarDocAduaneros_Click();
        EXPECT_EQ(d.cmdAgregarDocAduaneros->text(), QStringLiteral("Guardar"));
        EXPECT_EQ(d.txtIdentDocAduanero->text(), QStringLiteral("FACT-1"));
        // The answer waits for the next question: true confirms the deletion. It must be set
        // before the click, since the question is asked and answered inside it.
        mensajes.box.answers = {true};
        d.cmdEliminarDocAduaneros_Click();
        EXPECT_EQ(mensajes.box.texts().last(), QStringLiteral("¿Seguro de eliminar partida 1 de Documentación Aduanera?"));
        EXPECT_EQ(mensajes.box.entries.last().title, QStringLiteral("Confirmación"));
        EXPECT_EQ(mensajes.box.entries.last().icon, ui::RecordingMessageBox::Icon::None);
        EXPECT_EQ(f.filas("TEMP_CP2_M_MERCANCIADOCADUANERA"), 0);
    }
    {
        const ContextoCartaPorte v20{QStringLiteral("2.0"), QStringLiteral("No"), QString(), QStringLiteral("Federal")};
        frmMercanciaCartaPorte d(f.db(), f.c, v20, 0, f.refresca);
        EXPECT_TRUE(d.SSTMercancias->isTabEnabled(kTabPedimentos));
        EXPECT_FALSE(d.cmbSectorCofepris->isEnabled());
        mensajes.box.clear();
        // Nothing is filled in, and this button gives three messages in one click instead of
        // stopping at the first. The list was emptied just before, so the count is exact.
        d.cmdAgregarPedimento_Click();
        EXPECT_EQ(mensajes.box.texts().size(), 3);
        // txtAduana and txtPatente are combos in spite of their prefix, so they are written
        // through escribe.
        escribe(d.txtAduana, QStringLiteral("07"));
        escribe(d.txtPatente, QStringLiteral("1234"));
        d.DTPFecha->setDate(QDate(2024, 1, 1));
        d.txtPedimentos->setText(QStringLiteral("0001234"));
        d.cmdAgregarPedimento_Click();
        // The year comes from the date, 2024 giving 24, and the last part is used as typed, with
        // its leading zeros.
        EXPECT_EQ(d.GridPedimentos->item(0, 1)->text(), QStringLiteral("24  07  1234  0001234"));
        d.GridPedimentos->setCurrentCell(0, 0);
        d.cmdModificarPedimento_Click();
        // On modifying, the stored number is taken apart again: the field gets back its last part
        // and not the whole "24  07  1234  0001234".
        EXPECT_EQ(d.txtPedimentos->text(), QStringLiteral("0001234"));
        d.cmdAgregarPedimento_Click();
        // The line was stored again in place of the old one, so there is still one row, and the
        // button is back to "Agregar" for the next line.
        EXPECT_EQ(f.filas("TEMP_CP2_M_MERCANCIAPEDIMENTOS"), 1);
        EXPECT_EQ(d.cmdAgregarPedimento->text(), QStringLiteral("Agregar"));
    }
}

// A transport figure with two parts and a foreign domicile is refused, saved and reopened, and a
// second figure is then given up. The final counts tell the rows of the saved figure from those
// the cancelled one had already staged.
TEST(DialogosCaptura, FiguraConPartesYDomicilio)
{
    NUV_TEST_DATABASE(t);
    ui::ScopedRecordingMessages mensajes;
    Captura f;
    NUV_PREPARA(f.prepara(*t));
    // Inserted ahead of the owner type, so the owner is the second entry of the combo and is
    // chosen with index 1.
    f.catalogo("INSERT INTO CAT_FIGURATRANSPORTE_CP (CLAVE, DESCRIPCION) VALUES ('01', 'Operador')");
    catalogoFigura(f);
    f.catalogo("INSERT INTO CAT_PARTETRANSPORTE_CP (CLAVE, DESCRIPCION) VALUES ('PT02', 'Camion')");
    {
        frmFiguraTransporte d(f.db(), f.c, 0, QStringLiteral("Federal"), f.refresca);
        EXPECT_EQ(d.Partida(), 1);
        // The parts frame stays closed until a type that has parts is chosen; the owner type opens
        // it.
        EXPECT_FALSE(d.frmPartesFigura->isEnabled());
        d.cmbTiposFigura->setCurrentIndex(1);
        d.cmbTiposFigura_Click();
        EXPECT_TRUE(d.frmPartesFigura->isEnabled());
        d.cmdAgregarPartesFigura_Click();
        EXPECT_EQ(mensajes.box.texts().last(), QStringLiteral("Debe seleccionar al menos un \"Partes Figura\" "));
        EXPECT_EQ(mensajes.box.entries.last().kind, ui::RecordingMessageBox::Kind::Plain); // OK only, no icon
        for (int i : {0, 1}) {
            d.cmbPartesFigura->setCurrentIndex(i);
            d.cmdAgregarPartesFigura_Click();
        }
        EXPECT_EQ(d.GridPartesTransporte->rowCount(), 2);
        d.txtRFCFigura->setText(QStringLiteral("VAAM130719H60"));
        d.TxtNumeroLicenciaFigura->setText(QStringLiteral("LIC-1"));
        d.txtNombreFigura->setText(QStringLiteral("O'HARA"));
        d.checkConsiderarDomicilio->setChecked(false);
        // The box is cleared and the save still asks for the country: once RFC, licence and parts
        // have passed, the save sets the box itself. A domicile is therefore required with the
        // parts whatever the user left there.
        d.checkConsiderarDomicilio_Click();
        d.cmdAgregar_Click();
        EXPECT_EQ(mensajes.box.texts().last(), QStringLiteral("EL campo \"País\" de la sección Domicilio es requerido"));
        EXPECT_TRUE(d.frmDomicilio->isEnabled());
        EXPECT_EQ(f.filas("TEMP_CP2_FT_TIPOSFIGURA"), 0);
        escribe(d.CmbPaisDomicilio, QStringLiteral("USA"));
        // With a country other than México the postal code is typed instead of searched for, so
        // its field has to be open.
        EXPECT_TRUE(d.CodigoPostalDomicilio->isEnabled());
        d.TxtEstadoDomicilio->setText(QStringLiteral("TX"));
        d.CodigoPostalDomicilio->setText(QStringLiteral("78040"));
        d.cmdAgregar_Click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    {
        frmFiguraTransporte d(f.db(), f.c, 1, QStringLiteral("Federal"), f.refresca);
        EXPECT_EQ(d.cmdAgregar->text(), QStringLiteral("Guardar"));
        EXPECT_EQ(d.txtNombreFigura->text(), QStringLiteral("O'HARA"));
        EXPECT_EQ(d.CodigoPostalDomicilio->text(), QStringLiteral("78040"));
        EXPECT_EQ(d.GridPartesTransporte->rowCount(), 2);
        d.reject();
    }
    {
        frmFiguraTransporte d(f.db(), f.c, 0, QStringLiteral("Federal"), f.refresca);
        EXPECT_EQ(d.Partida(), 2);
        d.cmbTiposFigura->setCurrentIndex(1);
        d.cmbTiposFigura_Click();
        d.cmbPartesFigura->setCurrentIndex(0);
        d.cmdAgregarPartesFigura_Click();
        // The part added to figure 2 is already staged at this point, and cancelling has to remove
        // it. The two parts and the one domicile of figure 1 must remain.
        d.cmdCancelar_Click();
    }
    EXPECT_EQ(f.filas("TEMP_CP2_FT_TF_PARTESTRANSPORTE"), 2);
    EXPECT_EQ(f.filas("TEMP_CP2_FT_TF_PARTESTRANSPORTEDOMICILIO"), 1);
    // Three dialogs were opened and one was saved; neither the rejected nor the cancelled one
    // refreshes the window.
    EXPECT_EQ(f.refrescos, 1);
}

// Follows the order in which the save checks things and how the domicile fields open and close
// with the country, then how the stored domicile keeps its place beside one of the figure's parts
// across a reopening.
TEST(DialogosCaptura, FiguraComoLaVeElUsuario)
{
    NUV_TEST_DATABASE(t);
    ui::ScopedRecordingMessages mensajes;
    Captura f;
    NUV_PREPARA(f.prepara(*t));
    catalogoFigura(f);
    catalogoDomicilio(f);
    {
        frmFiguraTransporte d(f.db(), f.c, 0, QStringLiteral("Federal"), f.refresca);
        // The division is between integers: 1100 / 15 is 73, and 3000 / 15 is 200.
        EXPECT_EQ(d.GridPartesTransporte->columnWidth(0), 1100 / 15);
        EXPECT_EQ(d.GridPartesTransporte->columnWidth(1), 3000 / 15);
        d.cmbTiposFigura->setCurrentIndex(0);
        d.cmbTiposFigura_Click();
        EXPECT_TRUE(d.frmDomicilio->isEnabled());
        EXPECT_FALSE(d.checkConsiderarDomicilio->isChecked()) << "the type enables the frame, it does not tick the box";
        d.cmbPartesFigura->setCurrentIndex(0);
        for (int i = 0; i < 2; ++i)
            d.cmdAgregarPartesFigura_Click();
        // Refused for its RFC: the box stays clear; a click whitens the field.
        d.cmdAgregar_Click();
        EXPECT_EQ(mensajes.box.texts().last(), QStringLiteral("El campo \"RFC Figura\" es requerido. "));
        EXPECT_FALSE(d.checkConsiderarDomicilio->isChecked());
        EXPECT_TRUE(Resaltado(d.txtRFCFigura));
        clic(d.txtRFCFigura);
        EXPECT_FALSE(Resaltado(d.txtRFCFigura));
        d.txtRFCFigura->setText(QStringLiteral("VAAM130719H60"));
        d.TxtNumeroLicenciaFigura->setText(QStringLiteral("LIC-1"));
        d.cmdAgregar_Click();
        EXPECT_EQ(mensajes.box.texts().last(), QStringLiteral("EL campo \"País\" de la sección Domicilio es requerido"));
        EXPECT_TRUE(d.checkConsiderarDomicilio->isChecked()) << "set once RFC, licence and parts passed";
        EXPECT_TRUE(Resaltado(d.CmbPaisDomicilio));
        // The press goes to the combo's inner line edit, yet it is the combo that was highlighted
        // and has to lose the colour.
        clic(d.CmbPaisDomicilio);
        EXPECT_FALSE(Resaltado(d.CmbPaisDomicilio));

        // The country cascade: a bare key is only looked up; the whole text decides.
        escribe(d.CmbPaisDomicilio, QStringLiteral("ESP España"));
        // A marker in the state field: the cases below tell from it whether a country change kept
        // the state or cleared it.
        d.TxtEstadoDomicilio->setText(QStringLiteral("TX"));
        // estadoTecleado and cpTecleado say whether the state and the postal code are typed by
        // hand. When they are not, the search buttons take over, so each field and its button are
        // expected in opposite states.
        struct Caso {
            const char *tecleado, *texto;
            bool estadoTecleado, cpTecleado;
            const char *estado;
        } casos[] = {
            {"QQQ", "QQQ", true, true, "TX"},              // unknown key: nothing changes
            {"USA", "USA Estados Unidos (los)", false, true, ""},
            {"MEX", "MEX México", false, false, ""},
            {"MEX abc", "MEX abc", true, true, ""},         // not México: everything typed
        };
        // The cases share one dialog and their order matters. "QQQ" keeps the open fields and the
        // "TX" left by the step before, USA clears the state, and "MEX abc" finds it already
        // empty; moved to the front, that last case would meet another state text.
        for (const Caso &c : casos) {
            escribe(d.CmbPaisDomicilio, QString::fromUtf8(c.tecleado));
            EXPECT_EQ(d.CmbPaisDomicilio->currentText(), QString::fromUtf8(c.texto)) << c.tecleado;
            EXPECT_EQ(d.TxtEstadoDomicilio->isEnabled(), c.estadoTecleado) << c.tecleado;
            EXPECT_EQ(d.CmdBuscarEstado->isEnabled(), !c.estadoTecleado) << c.tecleado;
            EXPECT_EQ(d.CodigoPostalDomicilio->isEnabled(), c.cpTecleado) << c.tecleado;
            EXPECT_EQ(d.CmdBuscarMunicipio->isEnabled(), !c.cpTecleado) << c.tecleado;
            EXPECT_EQ(d.TxtEstadoDomicilio->text(), QString::fromUtf8(c.estado)) << c.tecleado;
        }
        escribe(d.CmbPaisDomicilio, QStringLiteral("MEX"));
        // The field is disabled for México, where the state is chosen with the search button, but
        // setText still works on a disabled field and stands in for that choice.
        d.TxtEstadoDomicilio->setText(QStringLiteral("ZAC"));
        d.CodigoPostalDomicilio->setText(QStringLiteral("99998"));
        // Setting the postal code was enough to look up its row and fill in the municipality; no
        // search button was pressed.
        EXPECT_EQ(d.TxtMunicipioDomicilio->text(), QStringLiteral("010"));
        EXPECT_FALSE(d.CmdBuscarLocalidad->isEnabled());
        // Line 2 chosen with Modificar: the domicile is stored beside it.
        d.GridPartesTransporte->setCurrentCell(1, 0);
        d.cmdModificarPartesFigura_Click();
        d.cmdAgregar_Click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    // The column name is put into the text because a name cannot be a bound parameter; it comes
    // from literals in this test. No WHERE is needed, as there is one domicile row.
    const auto domicilio = [&f](const char *columna) {
        return f.db().scalar(QStringLiteral("SELECT %1 FROM TEMP_CP2_FT_TF_PARTESTRANSPORTEDOMICILIO").arg(QLatin1String(columna)));
    };
    EXPECT_EQ(domicilio("PARTIDATFPARTESTRANSPORTE").toInt(), 2);
    // Of the "MEX México" on screen, only the key is stored.
    EXPECT_EQ(domicilio("PAIS").toString(), QStringLiteral("MEX"));
    // Stored municipality and locality are refilled from the postal code on loading.
    f.catalogo("UPDATE TEMP_CP2_FT_TF_PARTESTRANSPORTEDOMICILIO SET MUNICIPIO = 'viejo', LOCALIDAD = ''");
    {
        frmFiguraTransporte d(f.db(), f.c, 1, QStringLiteral("Federal"), f.refresca);
        EXPECT_EQ(d.CmbPaisDomicilio->currentText(), QStringLiteral("MEX México"));
        EXPECT_EQ(d.TxtEstadoDomicilio->text(), QStringLiteral("ZAC"));
        // The stored 'viejo' must not appear: postal code 99998 gives 010 again, and it also
        // supplies the locality, which had been emptied.
        EXPECT_EQ(d.TxtMunicipioDomicilio->text(), QStringLiteral("010"));
        EXPECT_EQ(d.TxtLocalidadDomicilio->text(), QStringLiteral("03"));
        EXPECT_FALSE(d.CmdBuscarMunicipio->isEnabled());
        // A country key the catalogue does not hold, typed: it passes the
        // check and is stored as an empty key.
        escribe(d.CmbPaisDomicilio, QStringLiteral("QQQ"));
        d.cmdAgregar_Click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    // A null and an empty QString compare equal, so this accepts either of them as the empty key.
    EXPECT_EQ(domicilio("PAIS").toString(), QString());
    EXPECT_EQ(domicilio("PARTIDATFPARTESTRANSPORTE").toInt(), 2) << "kept beside the line it was stored beside";
}

// A rail car with one container is given up, then captured again and saved, then reopened to
// delete the container. Containers are staged as soon as they are added, before the car, so giving
// up the car has to remove them.
TEST(DialogosCaptura, CarroConSusContenedores)
{
    NUV_TEST_DATABASE(t);
    ui::ScopedRecordingMessages mensajes;
    Captura f;
    NUV_PREPARA(f.prepara(*t));
    f.catalogo("INSERT INTO CAT_TIPOCARRO_CP (CLAVE, TIPO_CARRO) VALUES ('TC05', 'Furgon')");
    f.catalogo("INSERT INTO CAT_CONTENEDOR_CP (CLAVE, TIPO_CONTENEDOR) VALUES ('TC01', 'Contenedor de 20 pies')");
    // Plays the user inside the container dialog. The first save has an empty weight and capacity
    // for a refusal without closing; the second has a net weight and is accepted.
    auto contenedor = [](frmContenedorCarro &c) {
        c.CmbTipoContenedor->setCurrentIndex(0);
        c.txtPesoContenedorVacio->setText(QStringLiteral("2.2"));
        c.cmdAgregar_Click();
        EXPECT_EQ(c.result(), QDialog::Rejected) << "refused: no net weight";
        c.TxtPesoNetoMercancia->setText(QStringLiteral("0.001"));
        c.cmdAgregar_Click();
        EXPECT_EQ(c.result(), QDialog::Accepted);
    };
    // The first pass cancels and the second saves. Both must be given number 1, which shows that
    // the car given up left its number free.
    for (bool guarda : {false, true}) {
        frmCarroFerroviario d(f.db(), f.c, 0, f.refresca);
        EXPECT_EQ(d.Partida(), 1);
        EXPECT_EQ(d.GridContenedores->columnWidth(0), 1100 / 15);
        EXPECT_EQ(d.GridContenedores->columnWidth(3), 1800 / 15);
        // The button opens the container dialog through this function, so it has to be set before
        // the click; the dialog is then filled in without being shown.
        d.mostrarContenedor = contenedor;
        d.CmdAgregarContenedor_Click();
        // This message was recorded inside the container dialog, during its refused first save.
        EXPECT_EQ(mensajes.box.texts().last(), QStringLiteral("Debe ingresar un valor para Peso Neto Mercancía"));
        EXPECT_EQ(d.GridContenedores->item(0, 3)->text(), QStringLiteral("2.200"));
        if (!guarda) {
            d.cmdCancelar_Click();
            EXPECT_EQ(f.filas("TEMP_CP2_M_TRANSPORTEFERROVIARIOCARROCONTENEDOR"), 0);
            continue;
        }
        d.cmdAgregar_Click();
        EXPECT_EQ(mensajes.box.texts().last(), QStringLiteral("Debe selecionar un valor para Tipo Carro"));
        d.CmbTipoCarro->setCurrentIndex(0);
        d.txtMatriculaCarro->setText(QStringLiteral("MAT1"));
        d.txtGuiaCarro->setText(QStringLiteral("GUIA1"));
        d.txtToneladasNetasCarro->setText(QStringLiteral("6.25"));
        d.cmdAgregar_Click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    frmCarroFerroviario d(f.db(), f.c, 1, f.refresca);
    EXPECT_EQ(d.cmdAgregar->text(), QStringLiteral("Guardar"));
    EXPECT_EQ(d.CmbTipoCarro->currentText(), QStringLiteral("TC05 Furgon"));
    EXPECT_EQ(d.txtToneladasNetasCarro->text(), QStringLiteral("6.250"));
    d.GridContenedores->setCurrentCell(0, 0);
    // A "no" first: the row must still be there. The same click answered with "yes" then removes
    // it at once, without waiting for the car to be saved.
    mensajes.box.answers = {false};
    d.CmdEliminarContenedor_Click();
    EXPECT_EQ(f.filas("TEMP_CP2_M_TRANSPORTEFERROVIARIOCARROCONTENEDOR"), 1);
    mensajes.box.answers = {true};
    d.CmdEliminarContenedor_Click();
    EXPECT_EQ(f.filas("TEMP_CP2_M_TRANSPORTEFERROVIARIOCARROCONTENEDOR"), 0);
    d.reject();
    // Rejecting a reopened car does not take away the car itself; only a new one given up
    // disappears.
    EXPECT_EQ(f.filas("TEMP_CP2_M_TRANSPORTEFERROVIARIOCARRO"), 1);
}

// The numeric fields take digits and one point up to their range and show
// their format once left; the container buttons are pictures; the maritime
// fields are tested each time they are left.
TEST(DialogosCaptura, CamposNumericosBotonesDeImagenYCamposQueSeDejan)
{
    NUV_TEST_DATABASE(t);
    ui::ScopedRecordingMessages mensajes;
    Captura f;
    NUV_PREPARA(f.prepara(*t));
    f.catalogo("INSERT INTO CAT_DERECHOSDEPASO_CP (C_DERECHOSDEPASO, DERECHO_PASO) VALUES ('CDP002', 'Tramo B')");
    f.catalogo("INSERT INTO CAT_DERECHOSDEPASO_CP (C_DERECHOSDEPASO, DERECHO_PASO) VALUES ('CDP001', 'Tramo A')");
    f.catalogo("INSERT INTO CAT_CONTENEDORMARITIMO_CP (C_CONTENEDORMARITIMO, DESCRIPCION) VALUES ('CM001', 'Contenedor')");
    // tecleado is what is typed, queda what the key filter let through, and alDejar what the field
    // shows once it has been left.
    struct Caso {
        const char *tecleado, *queda, *alDejar;
    };
    // The field is emptied before each case because the formatted text of the one before would
    // otherwise take part in the limits.
    const auto prueba = [](QLineEdit *campo, std::initializer_list<Caso> casos) {
        for (const Caso &c : casos) {
            campo->clear();
            teclea(campo, QString::fromLatin1(c.tecleado));
            EXPECT_EQ(campo->text(), QString::fromLatin1(c.queda)) << c.tecleado;
            deja(campo);
            EXPECT_EQ(campo->text(), QString::fromLatin1(c.alDejar)) << c.tecleado;
        }
    };
    {
        frmCarroFerroviario d(f.db(), f.c, 0, f.refresca);
        for (QPushButton *b : {d.CmdAgregarContenedor, d.CmdModificarContenedor, d.CmdEliminarContenedor}) {
            EXPECT_TRUE(b->text().isEmpty());
            EXPECT_FALSE(b->icon().isNull());
        }
        // Refused keys are skipped and the rest goes on: "1,5t" leaves 15. Digits past the third
        // decimal are dropped and not rounded, so 12.34567 stays 12.345. Of thirteen nines before
        // the point, twelve stay. An empty field becomes 0.000.
        prueba(d.txtToneladasNetasCarro, {{"-5", "5", "5.000"},
                                          {"1,5t", "15", "15.000"},
                                          {"12.34567", "12.345", "12.345"},
                                          {"9999999999999.9999", "999999999999.999", "999999999999.999"},
                                          {"", "", "0.000"}});
        frmContenedorCarro c(f.db(), f.c, 1, 0, {});
        prueba(c.txtPesoContenedorVacio, {{"-0.5x", "0.5", "0.500"}});
        prueba(c.TxtPesoNetoMercancia, {{"7", "7", "7.000"}});
    }
    {
        frmDerechoPaso d(f.db(), f.c, 0, f.refresca);
        // CDP002 was inserted before CDP001, so finding it first shows that the list is not sorted
        // by key.
        EXPECT_EQ(d.CmbTipoDerechoDePaso->itemText(0), QStringLiteral("CDP002 Tramo B")) << "in the catalogue's own order";
        // This field keeps two decimals where the weights keep three: "abc-1.234" loses its
        // letters, the sign and the last digit, and ends as 1.23.
        prueba(d.txtKilometrajePagado, {{"12.5", "12.5", "12.50"}, {"abc-1.234", "1.23", "1.23"}});
        // A bare key the catalogue does not complete gives no type.
        escribe(d.CmbTipoDerechoDePaso, QStringLiteral("CDP999"));
        // The distance is filled in, so the type is what stops the save: "CDP999" on screen is not
        // completed by the catalogue and does not count as a type.
        d.cmdAgregar_Click();
        EXPECT_EQ(mensajes.box.texts().last(), QStringLiteral("Valor de Tipo Derecho De Paso es requerido"));
        EXPECT_EQ(f.filas("TEMP_CP2_M_TRANSPORTEFERROVIARIODERECHOSDEPASO"), 0);
    }
    {
        frmContenedorMaritimo d(f.db(), f.c, 0, f.refresca);
        EXPECT_TRUE(d.CmbTipoContenedor->isEditable());
        const QString matricula = QStringLiteral("Valor de Matricula Conenedor no válido, mínimo 11 caracteres máximo 15 caracteres");
        const QString precinto = QStringLiteral("Valor de Número Precinto no válido, mínimo 5 caracteres máximo 20 caracteres");
        // Longer texts can be typed, and each leave tests them again.
        teclea(d.txtMatriculaContenedor, QString(16, u'A'));
        // Sixteen characters are one more than the maximum, and the field takes them all: the
        // length is tested on leaving, not while typing.
        EXPECT_EQ(d.txtMatriculaContenedor->text().size(), 16);
        deja(d.txtMatriculaContenedor);
        deja(d.txtMatriculaContenedor);
        // Left twice without a change, the field warns twice; it does not remember having warned
        // already.
        EXPECT_EQ(mensajes.box.texts().count(matricula), 2);
        teclea(d.txtNumPrecinto, QString(21, u'9'));
        deja(d.txtNumPrecinto);
        EXPECT_EQ(mensajes.box.texts().last(), precinto);
        EXPECT_EQ(mensajes.box.entries.last().kind, ui::RecordingMessageBox::Kind::Warning);
        // Eleven characters, the shortest registration accepted. The seal has six, within its 5 to
        // 20.
        d.txtMatriculaContenedor->setText(QStringLiteral("ABCU1234567"));
        d.txtNumPrecinto->setText(QStringLiteral("SELLO1"));
        // A type typed without a blank is no type.
        escribe(d.CmbTipoContenedor, QStringLiteral("CM001"));
        // The catalogue does hold CM001, but this combo does not complete a bare key as the right
        // of way one does, so the save still asks for a type. Choosing the entry from the list
        // gives the key with its description.
        d.cmdAgregar_Click();
        EXPECT_EQ(mensajes.box.texts().last(), QStringLiteral("Valor de Tipo Contenedor es requerido"));
        d.CmbTipoContenedor->setCurrentIndex(0);
        d.cmdAgregar_Click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
}

// The two smaller dialogs from a new line to its reopening. They share one refresh counter, so the
// total at the end depends on which of the five openings were saved.
TEST(DialogosCaptura, DerechoDePasoYContenedorMaritimo)
{
    NUV_TEST_DATABASE(t);
    ui::ScopedRecordingMessages mensajes;
    Captura f;
    NUV_PREPARA(f.prepara(*t));
    f.catalogo("INSERT INTO CAT_DERECHOSDEPASO_CP (C_DERECHOSDEPASO, DERECHO_PASO) VALUES ('CDP001', 'Tramo A')");
    f.catalogo("INSERT INTO CAT_CONTENEDORMARITIMO_CP (C_CONTENEDORMARITIMO, DESCRIPCION) VALUES ('CM001', 'Contenedor')");
    {
        frmDerechoPaso d(f.db(), f.c, 0, f.refresca);
        // With nothing filled in, the distance is asked for before the type.
        d.cmdAgregar_Click();
        EXPECT_EQ(mensajes.box.texts().last(), QStringLiteral("Valor de Kilometraje Pagado es requerido"));
        d.txtKilometrajePagado->setText(QStringLiteral("12.5"));
        // A key typed alone is completed from the catalogue; an unknown one stays as typed.
        escribe(d.CmbTipoDerechoDePaso, QStringLiteral("CDP999"));
        EXPECT_EQ(d.CmbTipoDerechoDePaso->currentText(), QStringLiteral("CDP999"));
        escribe(d.CmbTipoDerechoDePaso, QStringLiteral("CDP001"));
        EXPECT_EQ(d.CmbTipoDerechoDePaso->currentText(), QStringLiteral("CDP001 Tramo A"));
        d.cmdAgregar_Click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    {
        frmDerechoPaso d(f.db(), f.c, 1, f.refresca);
        EXPECT_EQ(d.CmbTipoDerechoDePaso->currentText(), QStringLiteral("CDP001 Tramo A"));
        EXPECT_EQ(d.txtKilometrajePagado->text(), QStringLiteral("12.50"));
    }
    {
        frmContenedorMaritimo d(f.db(), f.c, 0, f.refresca);
        // Nine characters, below the minimum of eleven.
        d.txtMatriculaContenedor->setText(QStringLiteral("ABCU12345"));
        d.txtMatriculaContenedor_LostFocus();
        EXPECT_EQ(mensajes.box.texts().last(), QStringLiteral("Valor de Matricula Conenedor no válido, mínimo 11 caracteres máximo 15 caracteres"));
        EXPECT_TRUE(Resaltado(d.txtMatriculaContenedor));
        // Thirteen characters with the blanks and eleven without. The value passes and the
        // highlight goes; the reopened line below shows that it was stored without the blanks.
        d.txtMatriculaContenedor->setText(QStringLiteral(" ABCU1234567 "));
        d.txtMatriculaContenedor_LostFocus();
        EXPECT_FALSE(Resaltado(d.txtMatriculaContenedor));
        d.cmdAgregar_Click();
        EXPECT_EQ(mensajes.box.texts().last(), QStringLiteral("Valor de Tipo Contenedor es requerido"));
        d.CmbTipoContenedor->setCurrentIndex(0);
        // The seal number was left empty, and the container is accepted all the same.
        d.cmdAgregar_Click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    {
        frmContenedorMaritimo d(f.db(), f.c, 1, f.refresca);
        EXPECT_EQ(d.txtMatriculaContenedor->text(), QStringLiteral("ABCU1234567"));
        EXPECT_EQ(d.CmbTipoContenedor->currentText(), QStringLiteral("CM001 Contenedor"));
        d.cmdCancelar_Click();
    }
    {
        // With the catalogue emptied, the stored type shows as its key and
        // is saved again unchanged.
        f.catalogo("DELETE FROM CAT_CONTENEDORMARITIMO_CP");
        frmContenedorMaritimo d(f.db(), f.c, 1, f.refresca);
        EXPECT_EQ(d.CmbTipoContenedor->currentText(), QStringLiteral("CM001"));
        d.cmdAgregar_Click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(f.db().scalar(QStringLiteral("SELECT TIPOCONTENEDOR FROM TEMP_CP2_M_TRANSPORTEMARITIMOCONTENEDOR")).toString(),
                  QStringLiteral("CM001"));
    }
    // One for the right of way and two for the container, saved as new and saved again. The
    // refusals, the cancelled dialog and the one closed unsaved add nothing.
    EXPECT_EQ(f.refrescos, 3);
}

// The staging tables have no key: a line rewritten with Modificar (deleted
// and stored again) is listed after the lines left alone.
TEST(DialogosCaptura, UnaLineaReescritaSeListaAlFinal)
{
    NUV_TEST_DATABASE(t);
    ui::ScopedRecordingMessages mensajes;
    Captura f;
    NUV_PREPARA(f.prepara(*t));
    catalogoFigura(f);
    f.catalogo("INSERT INTO CAT_PARTETRANSPORTE_CP (CLAVE, DESCRIPCION) VALUES ('PT02', 'Camion')");
    f.catalogo("INSERT INTO CAT_CONTENEDOR_CP (CLAVE, TIPO_CONTENEDOR) VALUES ('TC01', 'Contenedor de 20 pies')");
    // One column of a grid from top to bottom, so that the order of the lines can be compared as a
    // list. Each cell read must hold an item.
    const auto columna = [](const QTableWidget *g, int c) {
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r)
            out << g->item(r, c)->text();
        return out;
    };
    {
        frmFiguraTransporte d(f.db(), f.c, 0, QStringLiteral("Federal"), f.refresca);
        d.cmbTiposFigura->setCurrentIndex(0);
        d.cmbTiposFigura_Click();
        // Three lines: 1 is PT01, 2 is PT02 and 3 is PT01 again.
        for (int i : {0, 1, 0}) {
            d.cmbPartesFigura->setCurrentIndex(i);
            d.cmdAgregarPartesFigura_Click();
        }
        d.GridPartesTransporte->setCurrentCell(0, 0);
        d.cmdModificarPartesFigura_Click();
        d.cmbPartesFigura->setCurrentIndex(1);
        d.cmdAgregarPartesFigura_Click();
        EXPECT_EQ(columna(d.GridPartesTransporte, 0), (QStringList{"2", "3", "1"}));
        EXPECT_EQ(columna(d.GridPartesTransporte, 1), (QStringList{"PT02", "PT01", "PT02"}));
        d.reject();
    }
    {
        frmCarroFerroviario d(f.db(), f.c, 0, f.refresca);
        QString peso = QStringLiteral("1");
        // peso is captured by reference, so the one function fills in whichever weight was set
        // just before each click.
        d.mostrarContenedor = [&peso](frmContenedorCarro &c) {
            c.CmbTipoContenedor->setCurrentIndex(0);
            c.txtPesoContenedorVacio->setText(peso);
            c.TxtPesoNetoMercancia->setText(peso);
            c.cmdAgregar_Click();
        };
        for (const char *p : {"1", "2"}) {
            peso = QString::fromLatin1(p);
            d.CmdAgregarContenedor_Click();
        }
        d.GridContenedores->setCurrentCell(0, 0);
        peso = QStringLiteral("5");
        d.CmdModificarContenedor_Click();
        EXPECT_EQ(columna(d.GridContenedores, 1), (QStringList{"2", "1"}));
        // Container 1 was given the weight 5 and is now listed second, after container 2, which
        // was not touched.
        EXPECT_EQ(columna(d.GridContenedores, 3), (QStringList{"2.000", "5.000"}));
        d.reject();
    }
}

// A reopened figure whose type the combo cannot show keeps both frames off
// and its domicile unread; the postal code gives the municipality and the
// locality as the catalogue holds them, blanks and all.
TEST(DialogosCaptura, FiguraSinTipoVisibleYMunicipioDelCatalogoTalCual)
{
    NUV_TEST_DATABASE(t);
    ui::ScopedRecordingMessages mensajes;
    Captura f;
    NUV_PREPARA(f.prepara(*t));
    catalogoFigura(f);
    catalogoDomicilio(f);
    f.catalogo("DELETE FROM CAT_CODIGOPOSTAL WHERE C_CODIGOPOSTAL = '99997'");
    // The blanks around '010' and after '03' are the point of this row: they must reach the fields
    // and the staging table untrimmed.
    f.catalogo("INSERT INTO CAT_CODIGOPOSTAL (C_CODIGOPOSTAL, C_ESTADO, C_MUNICIPIO, C_LOCALIDAD) VALUES ('99997', 'ZAC', ' 010 ', '03 ')");
    {
        frmFiguraTransporte d(f.db(), f.c, 0, QStringLiteral("Federal"), f.refresca);
        d.cmbTiposFigura->setCurrentIndex(0);
        d.cmbTiposFigura_Click();
        d.cmbPartesFigura->setCurrentIndex(0);
        d.cmdAgregarPartesFigura_Click();
        d.txtRFCFigura->setText(QStringLiteral("VAAM130719H60"));
        d.TxtNumeroLicenciaFigura->setText(QStringLiteral("LIC-1"));
        d.checkConsiderarDomicilio->setChecked(true);
        d.checkConsiderarDomicilio_Click();
        escribe(d.CmbPaisDomicilio, QStringLiteral("MEX"));
        d.TxtEstadoDomicilio->setText(QStringLiteral("ZAC"));
        d.CodigoPostalDomicilio->setText(QStringLiteral("99997"));
        EXPECT_EQ(d.TxtMunicipioDomicilio->text(), QStringLiteral(" 010 "));
        EXPECT_EQ(d.TxtLocalidadDomicilio->text(), QStringLiteral("03 "));
        EXPECT_FALSE(d.CmdBuscarMunicipio->isEnabled());
        d.cmdAgregar_Click();
        ASSERT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_EQ(f.db().scalar(QStringLiteral("SELECT MUNICIPIO FROM TEMP_CP2_FT_TF_PARTESTRANSPORTEDOMICILIO")).toString(),
              QStringLiteral(" 010 "));
    // sql, when there is one, changes the staged data before the figure is reopened; partida is
    // the line to reopen.
    struct Caso {
        const char *que;
        const char *sql;
        qint64 partida;
    } casos[] = {
        {"type the catalogue no longer lists", "UPDATE TEMP_CP2_FT_TIPOSFIGURA SET TIPOFIGURA = '03'", 1},
        {"no staged row", nullptr, 7},
    };
    for (const Caso &c : casos) {
        if (c.sql)
            f.catalogo(c.sql);
        frmFiguraTransporte d(f.db(), f.c, c.partida, QStringLiteral("Federal"), f.refresca);
        EXPECT_TRUE(d.cmbTiposFigura->currentText().isEmpty()) << c.que;
        EXPECT_FALSE(d.frmPartesFigura->isEnabled()) << c.que;
        EXPECT_FALSE(d.frmDomicilio->isEnabled()) << c.que;
        EXPECT_FALSE(d.checkConsiderarDomicilio->isChecked()) << c.que;
        // The domicile of figure 1 was stored with México, so an empty country here means it was
        // not read, not that there was nothing to read.
        EXPECT_TRUE(d.CmbPaisDomicilio->currentText().isEmpty()) << c.que;
        d.reject();
    }
}

// A reopened right of way or maritime container whose stored type the
// catalogue no longer lists: with other types listed the combo is empty and
// the save asks for a type, leaving the row as it was; with an empty
// catalogue the key shows and an untouched save keeps it.
TEST(DialogosCaptura, TipoGuardadoQueElCatalogoYaNoTiene)
{
    NUV_TEST_DATABASE(t);
    ui::ScopedRecordingMessages mensajes;
    Captura f;
    NUV_PREPARA(f.prepara(*t));
    // The two dialogs run through the same steps, and a case holds what differs: the catalogue and
    // another row for it, the column and the table where the type is stored, the message of the
    // refusal, and how to reopen the line.
    struct Caso {
        const char *catalogo, *otroTipo, *columnaTipo, *tablaStaging, *requerido;
        std::function<std::unique_ptr<QDialog>(QComboBox **tipo)> reabre; // line 1 again
    };
    f.catalogo("INSERT INTO CAT_DERECHOSDEPASO_CP (C_DERECHOSDEPASO, DERECHO_PASO) VALUES ('CDP001', 'Tramo A')");
    f.catalogo("INSERT INTO CAT_CONTENEDORMARITIMO_CP (C_CONTENEDORMARITIMO, DESCRIPCION) VALUES ('CM001', 'Contenedor')");
    {
        frmDerechoPaso d(f.db(), f.c, 0, f.refresca);
        d.txtKilometrajePagado->setText(QStringLiteral("12.5"));
        d.CmbTipoDerechoDePaso->setCurrentIndex(0);
        d.cmdAgregar_Click();
        ASSERT_EQ(d.result(), QDialog::Accepted);
    }
    {
        frmContenedorMaritimo d(f.db(), f.c, 0, f.refresca);
        d.txtMatriculaContenedor->setText(QStringLiteral("ABCU1234567"));
        d.CmbTipoContenedor->setCurrentIndex(0);
        d.cmdAgregar_Click();
        ASSERT_EQ(d.result(), QDialog::Accepted);
    }
    const Caso casos[] = {
        {"CAT_DERECHOSDEPASO_CP", "INSERT INTO CAT_DERECHOSDEPASO_CP (C_DERECHOSDEPASO, DERECHO_PASO) VALUES ('CDP002', 'Tramo B')",
         "TIPODEDERECHOSDEPASO", "TEMP_CP2_M_TRANSPORTEFERROVIARIODERECHOSDEPASO", "Valor de Tipo Derecho De Paso es requerido",
         [&](QComboBox **tipo) { return reabreLinea1(f, &frmDerechoPaso::CmbTipoDerechoDePaso, tipo); }},
        {"CAT_CONTENEDORMARITIMO_CP",
         "INSERT INTO CAT_CONTENEDORMARITIMO_CP (C_CONTENEDORMARITIMO, DESCRIPCION) VALUES ('CM002', 'Tanque')", "TIPOCONTENEDOR",
         "TEMP_CP2_M_TRANSPORTEMARITIMOCONTENEDOR", "Valor de Tipo Contenedor es requerido",
         [&](QComboBox **tipo) { return reabreLinea1(f, &frmContenedorMaritimo::CmbTipoContenedor, tipo); }},
    };
    for (const Caso &c : casos) {
        const QString tabla = QString::fromLatin1(c.catalogo);
        // Reads the stored type afresh each time it is called. Each staging table has one row
        // here, so no WHERE is needed.
        const auto tipo = [&] {
            return f.db()
                .scalar(QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(c.columnaTipo), QLatin1String(c.tablaStaging)))
                .toString();
        };
        const QString guardado = tipo();
        // An empty type would let the comparisons below succeed without proving that anything was
        // kept.
        ASSERT_FALSE(guardado.isEmpty()) << c.catalogo;
        // Other types listed, the stored one gone.
        f.catalogo(QStringLiteral("DELETE FROM %1").arg(tabla).toUtf8().constData());
        // The catalogue now has one entry, but not the stored one. The combo must come up empty
        // instead of offering the other type as if it had been saved.
        f.catalogo(c.otroTipo);
        QComboBox *combo = nullptr;
        std::unique_ptr<QDialog> d = c.reabre(&combo);
        EXPECT_TRUE(combo->currentText().isEmpty()) << c.catalogo;
        EXPECT_EQ(guarda(*d), QDialog::Rejected) << c.catalogo;
        // The message shows that the save was really tried and refused, as the Rejected result
        // alone could also come from a dialog nobody touched.
        EXPECT_EQ(mensajes.box.texts().last(), QString::fromUtf8(c.requerido)) << c.catalogo;
        EXPECT_EQ(tipo(), guardado) << c.catalogo;
        // No type listed at all.
        f.catalogo(QStringLiteral("DELETE FROM %1").arg(tabla).toUtf8().constData());
        // The new dialog is built and combo redirected to it before the assignment destroys the
        // old one, so combo does not point into the dialog that is gone.
        d = c.reabre(&combo);
        // With no entries at all, the combo falls back to the bare key. That is what lets an
        // untouched save put the same type back instead of asking for one.
        EXPECT_EQ(combo->currentText(), guardado) << c.catalogo;
        EXPECT_EQ(guarda(*d), QDialog::Accepted) << c.catalogo;
        EXPECT_EQ(tipo(), guardado) << c.catalogo;
    }
}
