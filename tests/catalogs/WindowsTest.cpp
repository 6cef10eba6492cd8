/*
 * Drives the catalogue combos, the key search window, the import window and the import progress
 * dialog against a test database or fake importers. Rows are inserted with bound values, the real
 * widgets are operated through their handlers or simulated keys, and the outcome is read back from
 * combos, models, tables and a recording message service. That service stands in for the program's
 * own while a test holds it, so its entries pile up in order and the checks on the last text
 * depend on the steps before. Searches started by typing run later, and those tests must keep the
 * event loop turning.
 */
#include "CatalogFixtures.h"

#include "catalogs/CombosCatalogos.h"
#include "catalogs/ProgresoDialogo.h"
#include "catalogs/frmCatalogoClaves33.h"
#include "catalogs/ImportaCatalogo.h"
#include "catalogs/frmImportaCatalogos33.h"
#include "platform/excel/WorkbookWriter.h"
#include "platform/ui/MessageBox.h"
#include "support/TestDb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressDialog>
#include <QSqlQueryModel>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace nuv;
using namespace nuv::catalogs;

namespace {

// ASSERT_TRUE returns from this helper only. A failed insert marks the test as failed and skips
// the remaining rows, but the calling test goes on.
void insert(db::Db& db, const QString& sql, const QList<QVariantList>& rows)
{
    for (const auto& r : rows)
        ASSERT_TRUE(db.exec(sql, r)) << db.lastError().toStdString();
}

QStringList items(const QComboBox& c)
{
    QStringList out;
    for (int i = 0; i < c.count(); ++i)
        out << c.itemText(i);
    return out;
}

QStringList rows(const QSqlQueryModel& m)
{
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i)
        out << m.data(m.index(i, 0)).toString();
    return out;
}

// Runs the statement exactly as ConsultaBuscaClaves builds it, text passed as parameters, and
// returns the first column, which holds the key. The order of the result is the order of the
// query, so callers can check both.
QStringList search(db::Db& db, const QString& catalogue, ModoBusqueda mode, const QString& text)
{
    const ConsultaClaves c = ConsultaBuscaClaves(catalogue, mode, text);
    QStringList out;
    db::Query q = db.query(c.sql, c.params);
    EXPECT_TRUE(q.ok()) << q.error().toStdString();
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Keeps handling events so that timers can fire while the test waits. It gives up after 3000 ms
// without reporting anything, so the caller has to check the condition itself afterwards.
void waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

TEST(CombosCatalogos, AppendTheCataloguesInTheirOrder)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(fixture::makeCompany(db));
    QComboBox aduana, patente, regimen;
    aduana.addItem("previo");
    // Empty tables leave the combos as they were.
    EXPECT_TRUE(LlenaComboAduana(db, &aduana));
    EXPECT_EQ(items(aduana), QStringList{"previo"});

    // The keys are inserted out of order and two customs offices share a description. The combo
    // shows descriptions alone, sorted, so both ACAPULCO entries stay and TIJUANA comes last
    // although its key 02 lies between theirs.
    insert(db, "INSERT INTO CAT_ADUANA (C_ADUANA, DESCRIPCION) VALUES (?, ?)",
           {{"02", "TIJUANA"}, {"01", "ACAPULCO"}, {"03", "ACAPULCO"}});
    insert(db, "INSERT INTO CAT_PATENTEADUANAL (C_PATENTEADUANAL) VALUES (?)", {{"3210"}, {"0074"}});
    insert(db, "INSERT INTO CAT_REGIMENFISCAL (C_REGIMENFISCAL, DESCRIPCION) VALUES (?, ?)",
           {{"612", "Personas Físicas con Actividades Empresariales y Profesionales"},
            {"601", "General de Ley Personas Morales"},
            {"605", QVariant()}});
    EXPECT_TRUE(LlenaComboAduana(db, &aduana));
    EXPECT_TRUE(LlenaComboPatenteAduanal(db, &patente));
    // Filled twice on purpose: the function appends without clearing, so two rows give four
    // entries, each pass sorted by key.
    EXPECT_TRUE(LlenaComboPatenteAduanal(db, &patente));
    EXPECT_TRUE(LlenaComboRegimenEmpresa(db, &regimen));
    EXPECT_EQ(items(aduana), (QStringList{"previo", "ACAPULCO", "ACAPULCO", "TIJUANA"}));
    EXPECT_EQ(items(patente), (QStringList{"0074", "3210", "0074", "3210"}));
    // Entries join key and description and are sorted by key. A NULL description leaves the
    // separator in place, as in "605 - ", so the key can still be read from the entry.
    EXPECT_EQ(items(regimen), (QStringList{"601 - General de Ley Personas Morales", "605 - ",
                                           "612 - Personas Físicas con Actividades Empresariales y Profesionales"}));
    EXPECT_EQ(patente.currentIndex(), 0);

    ASSERT_TRUE(db.exec("DROP TABLE CAT_PATENTEADUANAL"));
    EXPECT_FALSE(LlenaComboPatenteAduanal(db, &patente));
    // A failed query must leave the four entries from the earlier fills untouched.
    EXPECT_EQ(patente.count(), 4);
}

TEST(CatalogoClaves, SearchesTreatTheTypedTextAsData)
{
    // An unknown catalogue name gives an empty statement, which is checked here before there is
    // any database to run it on.
    EXPECT_TRUE(ConsultaBuscaClaves("Otro", ModoBusqueda::Clave, "x").sql.isEmpty());

    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(fixture::makeCompany(db));
    // The rows come in near twins. "100%" and "1000", or "de_escritorio" and "de escritorio",
    // differ just where a LIKE wildcard would match both, so a pattern character taken as a
    // wildcard shows up as an extra key.
    insert(db, "INSERT INTO CAT_CLAVEPRODSERV (C_CLAVEPRODSERV, DESCRIPCION) VALUES (?, ?)",
           {{"50211500", "Cigarros 100% tabaco"},
            {"50211501", "Cigarros 1000 tabaco"},
            {"43211500", "Computadoras de_escritorio"},
            {"43211501", "Computadoras de escritorio"},
            {"10101500", "Perros d'Alsacia"},
            {"10101501", "Gatos PERSAS"}});
    insert(db, "INSERT INTO CAT_CLAVEUNIDAD (C_CLAVEUNIDAD, NOMBRE) VALUES (?, ?)",
           {{"KGM", "Kilogramo"}, {"H87", "Pieza"}, {"XKI", "Kit"}, {"E48", "Unidad de servicio"}, {"KT", "Kit"}});

    const auto prod = ModoBusqueda::Descripcion;
    EXPECT_EQ(search(db, "ClaveProdServ", prod, "100%"), QStringList{"50211500"});
    // As a wildcard, "%" would return all six products; as text it is found in one description.
    EXPECT_EQ(search(db, "ClaveProdServ", prod, "%"), QStringList{"50211500"});
    EXPECT_EQ(search(db, "ClaveProdServ", prod, "_"), QStringList{"43211500"});
    // Control characters count as part of the text. If the NUL ended the string, "Cig" would find
    // two products; if the tab below were trimmed, "K" would find KGM and KT.
    EXPECT_EQ(search(db, "ClaveProdServ", prod, QStringLiteral("Cig") + QChar(0)), QStringList{});
    EXPECT_EQ(search(db, "ClaveUnidad", ModoBusqueda::Clave, QStringLiteral("K\t")), QStringList{});
    EXPECT_EQ(search(db, "ClaveProdServ", prod, "de_e"), QStringList{"43211500"});
    EXPECT_EQ(search(db, "ClaveProdServ", prod, "d'Al"), QStringList{"10101500"});
    EXPECT_EQ(search(db, "ClaveProdServ", prod, "persas"), QStringList{"10101501"});
    // The catalogue name is accepted here in lower case. Keys are matched from their start: "4321"
    // finds two, while "211500", which ends two of the keys, finds none.
    EXPECT_EQ(search(db, "claveprodserv", ModoBusqueda::Clave, "4321").size(), 2);
    EXPECT_EQ(search(db, "ClaveProdServ", ModoBusqueda::Clave, "211500"), QStringList{});
    // Unit names hold the text anywhere and come ordered by name.
    EXPECT_EQ(search(db, "ClaveUnidad", prod, "ki").size(), 3);
    // Empty text lists the whole catalogue. Kilogramo is first by name, whereas sorting by key
    // would put E48 first.
    EXPECT_EQ(search(db, "ClaveUnidad", prod, "").first(), "KGM");
    EXPECT_EQ(search(db, "ClaveUnidad", prod, "ilo"), QStringList{"KGM"});
    EXPECT_EQ(search(db, "ClaveUnidad", prod, "SERVICIO"), QStringList{"E48"});
    // XKI is missing because key searches match the beginning only, though without regard to
    // capitals.
    EXPECT_EQ(search(db, "ClaveUnidad", ModoBusqueda::Clave, "k"), (QStringList{"KGM", "KT"}));
}

TEST(CatalogoClaves, TheChosenKeyReachesTheCallersTextBox)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(fixture::makeCompany(db));
    insert(db, "INSERT INTO CAT_CLAVEUNIDAD (C_CLAVEUNIDAD, NOMBRE) VALUES (?, ?)",
           {{"H87", "Pieza"}, {"KGM", "Kilogramo"}, {"XKI", "Kit"}});

    // The window receives just the parent and the catalogue name, no pointer to this field. The
    // chosen key must still end up in the line edit named txtClaveUnidad, so renaming it here
    // could break the link.
    QWidget articulos;
    auto* unidad = new QLineEdit(&articulos);
    unidad->setObjectName("txtClaveUnidad");
    frmCatalogoClaves33* w = frmCatalogoClaves33::Mostrar(db, "ClaveUnidad", &articulos);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->cmbBuscarPor->currentText(), "Buscar por Descripción");
    EXPECT_EQ(w->modelo()->rowCount(), 3);
    // The mode box shows "Buscar por Descripción" whole; the search box keeps
    // its right edge and does not cover it.
    EXPECT_LE(w->cmbBuscarPor->sizeHint().width(), w->cmbBuscarPor->width());
    EXPECT_EQ(w->cmbBuscarPor->pos(), QPoint(90 / 15, 105 / 15));
    // QRect::right() is left plus width minus one, hence the added 1. The expected edge is 6855 /
    // 15 = 457 pixels.
    EXPECT_EQ(w->Text1->geometry().right() + 1, (2280 + 4575) / 15);
    EXPECT_FALSE(w->Text1->geometry().intersects(w->cmbBuscarPor->geometry()));

    // The headings are captions, the columns at their widths.
    EXPECT_EQ(w->DataGrid1->columnWidth(0), 1500 / 15);
    EXPECT_EQ(w->DataGrid1->columnWidth(1), 4800 / 15);
    EXPECT_EQ(w->modelo()->headerData(0, Qt::Horizontal).toString(), "Clave");
    EXPECT_EQ(w->modelo()->headerData(1, Qt::Horizontal).toString(), "Nombre");

    // Typing waits for a pause before searching; a name holding the text
    // anywhere is found.
    QTest::keyClicks(w->Text1, "logra");
    // Still three rows straight after the keystrokes: the search has not run yet. Checking this
    // before waiting is what proves the delay.
    EXPECT_EQ(w->modelo()->rowCount(), 3);
    waitUntil([&] { return w->modelo()->rowCount() == 1; });
    EXPECT_EQ(rows(*w->modelo()), QStringList{"KGM"});
    w->Text1->clear();
    QTest::keyClicks(w->Text1, "Ki");
    // Neither the one row of the previous search nor the three of the full list equals two, so
    // reaching this count means the new text was searched.
    waitUntil([&] { return w->modelo()->rowCount() == 2; });
    EXPECT_EQ(rows(*w->modelo()), (QStringList{"KGM", "XKI"}));
    // Any text typed into the mode box other than the description entry
    // searches by key, and joins no list.
    QTest::keyClicks(w->cmbBuscarPor->lineEdit(), "x");
    QTest::keyClick(w->cmbBuscarPor->lineEdit(), Qt::Key_Return);
    // An editable QComboBox normally adds typed text to its list on Return; the count must stay at
    // the two search modes.
    EXPECT_EQ(w->cmbBuscarPor->count(), 2);
    // No unit name contains "KG", so finding KGM shows that the search went by key.
    w->Text1->setText("KG");
    w->Buscar();
    EXPECT_EQ(rows(*w->modelo()), QStringList{"KGM"});
    // Back to the description mode. No key starts with "Ki", so the KGM accepted below can only
    // come from a search by name.
    w->cmbBuscarPor->setCurrentIndex(1);
    w->Text1->setText("Ki");
    w->Buscar();

    // Accepting ends in the window's destruction, after which w must not be used. The QPointer is
    // taken beforehand and turns null by itself once the window is gone. No row is selected first,
    // so the first one, KGM, is taken.
    QPointer<frmCatalogoClaves33> guard(w);
    w->cmdAceptar_Click();
    EXPECT_EQ(unidad->text(), "KGM");
    waitUntil([&] { return guard.isNull(); });
    EXPECT_TRUE(guard.isNull());

    // Aceptar on an empty list writes nothing.
    unidad->setText("previo");
    w = frmCatalogoClaves33::Mostrar(db, "ClaveUnidad", &articulos);
    w->Text1->setText("zzz");
    w->Buscar();
    EXPECT_EQ(w->modelo()->rowCount(), 0);
    w->cmdAceptar_Click();
    EXPECT_EQ(unidad->text(), "previo");
}

TEST(ImportaCatalogos33, RoutesEachNameToItsFamily)
{
    EXPECT_EQ(ListaCatalogos33().size(), 30);
    // Names are compared with their capitals. "aduana" and the invented name match no special
    // family and fall into ComercioExterior, the same as Colonia.
    const struct {
        const char* name;
        FamiliaCatalogo family;
    } cases[] = {
        {"Aduana", FamiliaCatalogo::SAT},           {"UsoCFDI", FamiliaCatalogo::SAT},
        {"TasaOCuota", FamiliaCatalogo::SAT},       {"TipoCadenaPago", FamiliaCatalogo::TipoCadenaPago},
        {"TipoInmueble", FamiliaCatalogo::Notarios}, {"EntidadesFederativas", FamiliaCatalogo::Notarios},
        {"Colonia", FamiliaCatalogo::ComercioExterior}, {"aduana", FamiliaCatalogo::ComercioExterior},
        {"Inventado", FamiliaCatalogo::ComercioExterior},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FamiliaDeCatalogo(c.name), c.family) << c.name;
}

TEST(ImportaCatalogos33, TheWindowReportsEachImportAndTheImportOfAll)
{
    NUV_TEST_DATABASE(t);
    ui::ScopedRecordingMessages messages;
    frmImportaCatalogos33 w(t->db());
    QStringList calls;
    ImportadoresCatalogos fake;
    // Builds an importer that notes its call and returns a fixed result. family and ok are
    // captured by value because the returned lambda outlives this call; calls is shared by
    // reference so that all fakes write to one list.
    const auto record = [&](const QString& family, bool ok) {
        return [&calls, family, ok](const QString& path, const QString& name, ProgresoImportacion*) {
            calls << family + ":" + name + ":" + path;
            return ok;
        };
    };
    fake.sat = record("SAT", true);
    fake.tipoCadenaPago = record("TCP", false);
    fake.notarios = record("NOT", true);
    fake.comercioExterior = record("CE", false);
    w.importadores = fake;

    // The file is checked before the catalogue: both are missing here, yet one message appears.
    // The blanks are also trimmed out of the field.
    w.txtArchivoExcel->setText("   ");
    w.cmdImportar_Click();
    EXPECT_EQ(messages.box.texts(), QStringList{"Se debe especificar el nombre del Archivo."});
    EXPECT_EQ(messages.box.entries.last().title, "Importación de Datos");
    EXPECT_TRUE(w.txtArchivoExcel->text().isEmpty());

    w.txtArchivoExcel->setText(" /datos/catalogos.xlsx ");
    w.cmdImportar_Click();
    EXPECT_EQ(messages.box.texts().last(), "Se debe especificar el Catálogo a importar.");

    // Path and name were both typed with spaces around them, and the importer must receive them
    // trimmed.
    w.cmbCatalogos33->setEditText(" Aduana ");
    w.cmdImportar_Click();
    EXPECT_EQ(calls.last(), "SAT:Aduana:/datos/catalogos.xlsx");
    EXPECT_EQ(messages.box.texts().last(), "Catálogo Importado Exitosamente.");
    w.cmbCatalogos33->setEditText("aduana");
    w.cmdImportar_Click();
    EXPECT_EQ(calls.last(), "CE:aduana:/datos/catalogos.xlsx");
    EXPECT_EQ(messages.box.texts().last(), "No se pudo realizar la importación del Catálogo.");
    EXPECT_EQ(messages.box.entries.last().title, "NUVCFDI");

    calls.clear();
    // With the box ticked the typed name is ignored and the list is walked in order. The combo
    // follows along, so it ends on the last name.
    w.chkTodos->setChecked(true);
    w.cmbCatalogos33->setEditText("ignorado");
    w.cmdImportar_Click();
    EXPECT_EQ(calls.size(), 30);
    EXPECT_EQ(w.cmbCatalogos33->currentText(), "EntidadesFederativas");
    const QString all = messages.box.texts().last();
    EXPECT_TRUE(all.startsWith("Cátalogos importados correctamente: Aduana, ClaveProdServ")) << all.toStdString();
    // The SAT and Notarios fakes succeed and the other two fail, so this list holds failures of
    // both remaining families in catalogue order. EntidadesFederativas comes last of all but
    // succeeds, which is why the failures end with UnidadAduana.
    EXPECT_TRUE(all.contains(". \r\nCatálogos erroneos: TipoCadenaPago, ClavePedimento,")) << all.toStdString();
    EXPECT_TRUE(all.endsWith("TipoOperacion, UnidadAduana. ")) << all.toStdString();

    // Every importer failing: "0" imported and the 30 names failed.
    fake.sat = fake.notarios = record("X", false);
    w.importadores = fake;
    w.cmdImportar_Click();
    EXPECT_EQ(messages.box.texts().last(),
              MensajeImportarTodos({}, ListaCatalogos33()));
    EXPECT_TRUE(messages.box.texts().last().startsWith("Cátalogos importados correctamente: 0. \r\nCatálogos erroneos: Aduana, "));

    // A cancelled file choice keeps the field.
    w.elegirArchivo = [](QWidget*, const QString&) { return QString(); };
    w.cmdCargar_Click();
    EXPECT_EQ(w.txtArchivoExcel->text(), "/datos/catalogos.xlsx");
    w.elegirArchivo = [](QWidget*, const QString&) { return QStringLiteral("/otro/libro.xls"); };
    w.cmdCargar_Click();
    EXPECT_EQ(w.txtArchivoExcel->text(), "/otro/libro.xls");
}

// The progress window of a catalogue import: the worker's messages wait in
// its own channel and are shown on the interface once it is done; the
// interface thread's messages close the window first; the service every
// other thread sees is never replaced.
TEST(ProgresoDialogo, ElTrabajadorInformaPorSuCanalYNadaGlobalCambia)
{
    ui::ScopedRecordingMessages interfaz;
    QWidget ventana;
    ui::MessageBox* vistoPorElTrabajador = nullptr;
    ui::MessageBox* vistoPorOtroHilo = nullptr;
    bool hiloDelTrabajador = false;
    {
        ProgresoDialogo progreso(&ventana, QStringLiteral("Aduana"));
        // ejecuta returns once the worker has finished, so the lambda may capture locals by
        // reference and they can be read right after it.
        progreso.ejecuta([&] {
            hiloDelTrabajador = QThread::currentThread() != ventana.thread();
            vistoPorElTrabajador = &ui::messages();
            ui::messages().warning(QStringLiteral("Hoja vacía"), QStringLiteral("Libro"));
            ui::messages().error(QStringLiteral("Columna faltante"));
            // Another thread sees the program's own service.
            QThread* otro = QThread::create([&] { vistoPorOtroHilo = &ui::messages(); });
            otro->start();
            // The thread must have ended before it is deleted, and before the pointer it wrote is
            // compared.
            otro->wait();
            delete otro;
        });
        EXPECT_TRUE(hiloDelTrabajador);
        EXPECT_NE(vistoPorElTrabajador, &interfaz.box);
        EXPECT_EQ(vistoPorOtroHilo, &interfaz.box);
        // Shown once the worker was done, in order, with their titles.
        ASSERT_EQ(interfaz.box.texts(), (QStringList{QStringLiteral("Hoja vacía"), QStringLiteral("Columna faltante")}));
        EXPECT_EQ(interfaz.box.entries[0].kind, ui::RecordingMessageBox::Kind::Warning);
        EXPECT_EQ(interfaz.box.entries[0].title, QStringLiteral("Libro"));
        EXPECT_EQ(interfaz.box.entries[1].kind, ui::RecordingMessageBox::Kind::Error);

        // A message of the interface thread closes the progress window first.
        progreso.avance(10, 100);
        auto* dialogo = ventana.findChild<QProgressDialog*>();
        ASSERT_NE(dialogo, nullptr);
        // QProgressDialog waits a while before showing itself. Showing it by force makes the check
        // below meaningful, since a dialog never shown would be invisible anyway.
        dialogo->show();
        ui::messages().info(QStringLiteral("Catálogo Importado Exitosamente."));
        EXPECT_FALSE(dialogo->isVisible());
        EXPECT_EQ(interfaz.box.texts().last(), QStringLiteral("Catálogo Importado Exitosamente."));
        // As long as progreso lives, the interface thread also sees a service in front of the
        // original, which closes the dialog and then passes the message on. Leaving the block
        // brings the original back.
        EXPECT_NE(&ui::messages(), &interfaz.box);
    }
    EXPECT_EQ(&ui::messages(), &interfaz.box);
}

// An import of a SAT catalogue under the progress window: the rows are read
// on a thread of their own while this one writes them with the bar moving;
// the reading's messages are shown here once it is done.
TEST(ProgresoDialogo, AnImportWritesWhileItReadsAndShowsTheReadingsMessagesHere)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(fixture::makeCompany(db));
    // This row tells the outcomes apart: a failed import must leave it alone in the table, and a
    // successful one must replace it.
    ASSERT_TRUE(db.exec("INSERT INTO CAT_MONEDA (C_MONEDA, DESCRIPCION, DECIMALES, PORCENTAJEVARIACION) VALUES ('OLD', 'x', 2, 5)"));
    QTemporaryDir dir;
    const auto libro = [&](const char* name, bool badLast) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        // With badLast the faulty value is in the last of 6000 rows, so the error turns up as late
        // as possible, when earlier rows may already have been written.
        excel::writeXlsx(path, {fixture::monedas(6000, 0, badLast)});
        return path;
    };
    ui::ScopedRecordingMessages interfaz;
    QWidget ventana;
    {
        ProgresoDialogo progreso(&ventana, QStringLiteral("Moneda"));
        EXPECT_FALSE(ImportaCatalogoSAT(db, libro("malo.xlsx", true), QStringLiteral("Moneda"), &progreso));
        // The precise reason comes first, then the general failure text.
        EXPECT_EQ(interfaz.box.texts(), (QStringList{QStringLiteral("Fila 6000: el valor \"\" de DECIMALES no es un número."),
                                                     QStringLiteral("Ocurrio un error intentelo mas tarde")}));
    }
    // Only the old row is left: nothing of the rows read before the faulty one may remain.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM CAT_MONEDA").toInt(), 1);
    interfaz.box.entries.clear();
    {
        ProgresoDialogo progreso(&ventana, QStringLiteral("Moneda"));
        EXPECT_TRUE(ImportaCatalogoSAT(db, libro("bueno.xlsx", false), QStringLiteral("Moneda"), &progreso));
        auto* dialogo = ventana.findChild<QProgressDialog*>();
        ASSERT_NE(dialogo, nullptr);
        EXPECT_EQ(dialogo->labelText(), QStringLiteral("Guardando el catálogo..."));
        EXPECT_EQ(dialogo->value(), dialogo->maximum());
    }
    EXPECT_TRUE(interfaz.box.entries.isEmpty()) << interfaz.box.texts().join("\n").toStdString();
    // 6000 and not 6001, because the old currency was replaced.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM CAT_MONEDA").toInt(), 6000);
}
