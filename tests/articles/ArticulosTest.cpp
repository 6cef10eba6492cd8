#include "EmpresaPrueba.h"

#include "articles/Articulos.h"
#include "articles/frmArticulos.h"
#include "articles/frmGridArticulos.h"
#include "catalogs40/ClavesCatalogo.h"
#include "lines/CampoNumerico.h"
#include "lines/EditorImpuestosWidget.h"
#include "shell/grids/ExportaCSV.h"
#include "platform/ui/Medida.h"
#include "support/Teclas.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace nuv;
using namespace nuv::articles;

namespace {

class Articulos : public test::EmpresaPrueba {
protected:
    std::unique_ptr<EditorArticulo> editor(Accion accion, const Articulo& fila = {}, bool anterior = false)
    {
        auto e = std::make_unique<EditorArticulo>(db(), accion, anterior);
        if (accion != Accion::Agregar)
            e->cargaDesdeFila(fila, anterior);
        EXPECT_TRUE(e->carga());
        if (accion == Accion::Agregar) {
            e->datos.articulo = "ART-1";
            e->datos.descripcion = "LAPTOP";
            e->datos.claveProdServ = " 43211503 ";
            e->datos.claveUnidad = "H87";
            e->datos.precio = Decimal::fromString("1234.5");
        }
        return e;
    }
    static lines::ImpuestoLinea impuesto(const char* tipo, const char* nombre, const char* factor, const char* tasa)
    {
        lines::ImpuestoLinea f;
        f.retencionOTraslado = tipo;
        f.impuesto = nombre;
        f.tipoFactor = factor;
        f.tasaOCuota = Decimal::fromString(tasa);
        return f;
    }
    QStringList partidas(int id)
    {
        QStringList out;
        db::Query q = db().query("SELECT PARTIDA, IMPUESTO FROM IMPUESTOS_ARTICULOS WHERE IDARTICULO = ? ORDER BY PARTIDA", {id});
        while (q.next())
            out << q.text("PARTIDA") + ":" + q.text("IMPUESTO");
        return out;
    }
    int cuenta(const char* tabla) { return db().scalar(QString("SELECT COUNT(*) FROM %1").arg(tabla)).toInt(); }
};

} // namespace

TEST_F(Articulos, AddStoresTheArticleAndItsTaxesInGridOrder)
{
    auto e = editor(Accion::Agregar);
    EXPECT_EQ(e->objetoImp.actual(), "01 - No objeto de impuesto."); // first entry chosen
    catalogs40::SeleccionaClaveCombo(e->objetoImp, "02");
    e->impuestos.filas = {impuesto("Traslado", "IVA", "Tasa", "0.16"), impuesto("Retencion", "ISR", "Tasa", "0.10"),
                          impuesto("Traslado", "IEPS", "Exento", "0")};
    EXPECT_EQ(GuardaArticulo(db(), *e, permisos).estado, ResultadoGuardar::SinPermiso);
    EXPECT_EQ(cuenta("ARTICULOS"), 0);
    permisos.flags["p_agregar_articulos"] = 1;
    ASSERT_TRUE(GuardaArticulo(db(), *e, permisos).ok());
    EXPECT_EQ(e->datos.claveProdServ, "43211503"); // trimmed in place
    const QList<Articulo> l = LeeArticulos(db());
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].objetoImp, "02");
    EXPECT_EQ(l[0].precio.toString(2), "1234.50");
    EXPECT_EQ(FilaGrid(l[0], false)[3], "$1,234.50");
    EXPECT_EQ(partidas(l[0].id), (QStringList{"1:IVA", "2:ISR", "3:IEPS"}));
    EXPECT_EQ(db().scalar("SELECT TASAOCUOTA FROM IMPUESTOS_ARTICULOS WHERE PARTIDA = 1").toString().toDouble(), 0.16);

    // The same code again is refused and nothing is stored.
    auto otra = editor(Accion::Agregar);
    const ResultadoGuardar r = GuardaArticulo(db(), *otra, permisos);
    EXPECT_EQ(r.estado, ResultadoGuardar::Duplicado);
    EXPECT_EQ(r.campo, "txtArticulo");
    EXPECT_TRUE(mensajes.box.contains(kMensajeDuplicado));
    EXPECT_EQ(cuenta("ARTICULOS"), 1);
}

TEST_F(Articulos, ModifyNumbersNewTaxesAfterStoredOnesAndRefusesAnotherCode)
{
    permisos.flags["p_todo"] = 1;
    auto a = editor(Accion::Agregar);
    a->impuestos.filas = {impuesto("Traslado", "IVA", "Tasa", "0.16"), impuesto("Traslado", "IEPS", "Tasa", "0.08"),
                          impuesto("Retencion", "ISR", "Tasa", "0.10")};
    ASSERT_TRUE(GuardaArticulo(db(), *a, permisos).ok());
    auto b = editor(Accion::Agregar);
    b->datos.articulo = "ART-2";
    ASSERT_TRUE(GuardaArticulo(db(), *b, permisos).ok());
    const Articulo fila = LeeArticulos(db()).value(0);
    ASSERT_TRUE(db().exec("DELETE FROM IMPUESTOS_ARTICULOS WHERE IDARTICULO = ? AND PARTIDA = 2", {fila.id}));

    // Stored rows 1 and 3: remove 1, change 3, add one (it gets 4).
    permisos.flags = {{"p_agregar_articulos", 1}};
    auto m = editor(Accion::Modificar, fila);
    ASSERT_EQ(m->impuestos.filas.size(), 2);
    m->impuestos.eliminar(0);
    m->impuestos.filas[0].tasaOCuota = Decimal::fromString("0.04");
    m->impuestos.filas << impuesto("Traslado", "IVA", "Tasa", "0.08");
    m->datos.descripcion = "LAPTOP 14";
    EXPECT_EQ(GuardaArticulo(db(), *m, permisos).estado, ResultadoGuardar::SinPermiso);
    permisos.flags = {{"p_modificar_articulos", 1}};
    ASSERT_TRUE(GuardaArticulo(db(), *m, permisos).ok()); // its own code passes
    EXPECT_EQ(partidas(fila.id), (QStringList{"3:ISR", "4:IVA"}));
    EXPECT_EQ(LeeArticulos(db()).value(0).descripcion, "LAPTOP 14");

    // Another article's code is refused, also when only one has it.
    auto c = editor(Accion::Modificar, fila);
    c->datos.articulo = "ART-2";
    EXPECT_EQ(GuardaArticulo(db(), *c, permisos).estado, ResultadoGuardar::Duplicado);
    EXPECT_EQ(LeeArticulos(db()).value(0).articulo, "ART-1");
}

TEST_F(Articulos, DeleteAsksAndRemovesTheTaxes)
{
    permisos.flags["p_todo"] = 1;
    auto a = editor(Accion::Agregar);
    a->impuestos.filas = {impuesto("Traslado", "IVA", "Tasa", "0.16")};
    ASSERT_TRUE(GuardaArticulo(db(), *a, permisos).ok());
    const Articulo fila = LeeArticulos(db()).value(0);
    permisos.flags = {{"p_modificar_articulos", 1}};
    auto d = editor(Accion::Eliminar, fila);
    d->datos.descripcion.clear(); // no field check when deleting
    EXPECT_EQ(GuardaArticulo(db(), *d, permisos).estado, ResultadoGuardar::SinPermiso);
    permisos.flags = {{"p_eliminar_articulos", 1}};
    mensajes.box.answers = {false};
    EXPECT_EQ(GuardaArticulo(db(), *d, permisos).estado, ResultadoGuardar::Cancelado);
    EXPECT_EQ(cuenta("ARTICULOS"), 1);
    mensajes.box.answers = {true};
    ASSERT_TRUE(GuardaArticulo(db(), *d, permisos).ok());
    EXPECT_EQ(cuenta("ARTICULOS"), 0);
    EXPECT_EQ(cuenta("IMPUESTOS_ARTICULOS"), 0);
}

TEST_F(Articulos, ChecksInOrder)
{
    permisos.flags["p_todo"] = 1;
    struct Caso {
        bool anterior;
        std::function<void(EditorArticulo&)> cambia;
        QString campo, mensaje;
    } casos[] = {
        {false, [](EditorArticulo& e) { e.datos.descripcion = " "; }, "txtDescripcion", "El campo Descripcion es requerido"},
        {false, [](EditorArticulo& e) { e.datos.claveProdServ = "  "; }, "txtClaveProdServ", "El campo ClaveProdServ es requerido"},
        {false, [](EditorArticulo& e) { e.datos.claveUnidad.clear(); }, "txtClaveUnidad", "El campo ClaveUnidad es requerido"},
        {false, [](EditorArticulo& e) { e.datos.claveProdServ = "99999999"; }, "txtClaveProdServ", "La Clave Producto/Servicio no es Válido."},
        {false, [](EditorArticulo& e) { e.datos.claveUnidad = "XYZ"; }, "txtClaveUnidad", "La Clave Unidad no es Válido."},
        {false, [](EditorArticulo& e) { e.objetoImp.texto.clear(); }, "txtObjetoImp", "El campo ObjetoImp es requerido"},
        // The earlier form checks keys by key only.
        {true, [](EditorArticulo& e) { e.datos.claveUnidad = "pieza"; }, "txtClaveUnidad", "La Clave Unidad no es Válido."},
    };
    for (const auto& c : casos) {
        mensajes.box.clear();
        auto e = editor(Accion::Agregar, {}, c.anterior);
        c.cambia(*e);
        const ResultadoGuardar r = GuardaArticulo(db(), *e, permisos);
        EXPECT_EQ(r.estado, ResultadoGuardar::Invalido) << c.mensaje.toStdString();
        EXPECT_EQ(r.campo, c.campo);
        EXPECT_EQ(mensajes.box.texts(), QStringList{c.mensaje});
    }
    EXPECT_EQ(cuenta("ARTICULOS"), 0);

    // A key typed as its description passes and is stored as typed.
    auto e = editor(Accion::Agregar);
    e->datos.claveUnidad = "pieza";
    ASSERT_TRUE(GuardaArticulo(db(), *e, permisos).ok());
    EXPECT_EQ(LeeArticulos(db()).value(0).claveUnidad, "pieza");
    // The live list hands the editor the key; the earlier list the stored text.
    const Articulo fila = LeeArticulos(db()).value(0);
    EXPECT_EQ(editor(Accion::Modificar, fila)->datos.claveUnidad, "H87");
    EXPECT_EQ(editor(Accion::Modificar, fila, true)->datos.claveUnidad, "pieza");

    // The earlier form writes no ObjetoImp.
    auto viejo = editor(Accion::Agregar, {}, true);
    viejo->datos.articulo = "VIEJO";
    ASSERT_TRUE(GuardaArticulo(db(), *viejo, permisos).ok());
    EXPECT_TRUE(db().query("SELECT ObjetoImp FROM ARTICULOS WHERE ARTICULO = 'VIEJO'").next());
    EXPECT_TRUE(db().scalar("SELECT ObjetoImp FROM ARTICULOS WHERE ARTICULO = 'VIEJO'").isNull());
}

TEST_F(Articulos, SearchAndExports)
{
    ins("INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION, UNIDAD, PRECIO, PDESCUENTO, CLAVEPRODSERV, CLAVEUNIDAD, ObjetoImp) "
        "VALUES ('AB1', 'O''NEIL', 'PZA', 10.5, 5, 'Computadores notebook', 'H87', NULL)", {});
    ins("INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION, UNIDAD, PRECIO, CLAVEPRODSERV, CLAVEUNIDAD, ObjetoImp) "
        "VALUES ('AB2', 'SIN IMPUESTOS', 'SERV', 0, '01010101', 'Unidad de servicio', NULL)", {});
    ins("INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION, UNIDAD, PRECIO, CLAVEPRODSERV, CLAVEUNIDAD, ObjetoImp) "
        "VALUES ('CD3', 'VACIO', 'PZA', 1, 'OTRA', 'X', '')", {});
    ins("INSERT INTO IMPUESTOS_ARTICULOS (PARTIDA, IDARTICULO, ARTICULO, RETENCIONOTRASLADO, IMPUESTO, TIPOFACTOR, TASAOCUOTA) "
        "VALUES (1, 1, 'AB1', 'Traslado', 'IVA', 'Tasa', 0.16)", {});
    ins("INSERT INTO IMPUESTOS_ARTICULOS (PARTIDA, IDARTICULO, ARTICULO, RETENCIONOTRASLADO, IMPUESTO, TIPOFACTOR, TASAOCUOTA) "
        "VALUES (2, 1, 'AB1', 'Retencion', 'LOCAL', 'Tasa', 0.1)", {});

    EXPECT_EQ(BuscaArticulos(db(), BuscarPor::Articulo, "ab").size(), 2);
    EXPECT_EQ(BuscaArticulos(db(), BuscarPor::Descripcion, "o'").value(0).articulo, "AB1");
    EXPECT_EQ(BuscaArticulos(db(), BuscarPor::Articulo, "").size(), 3);
    // What is typed is matched as it stands: % and _ are no wildcards, and a
    // NUL or another control character finds nothing without an error.
    for (const QString& texto : {QStringLiteral("%"), QStringLiteral("A_"), QStringLiteral("AB") + QChar(0),
                                 QStringLiteral("AB\n")}) {
        QString e;
        EXPECT_TRUE(BuscaArticulos(db(), BuscarPor::Articulo, texto, &e).isEmpty()) << texto.toStdString();
        EXPECT_TRUE(BuscaArticulos(db(), BuscarPor::Descripcion, texto, &e).isEmpty()) << texto.toStdString();
        EXPECT_TRUE(e.isEmpty()) << e.toStdString();
    }

    QTemporaryDir dir;
    const QString a = dir.filePath("a.csv"), i = dir.filePath("i.csv");
    ASSERT_TRUE(ExportaArticulos(db(), a));
    ASSERT_TRUE(ExportaImpuestosArticulos(db(), i));
    auto lee = [](const QString& p) {
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll());
    };
    EXPECT_EQ(lee(a), "Articulo,Descripcion,Unidad,Precio,Descuento,Claveprodserv,Claveunidad,Objetoimpuesto\r\n"
                      "\"AB1\",\"O'NEIL\",\"PZA\",\"10.5\",\"5\",\"43211503\",\"H87\",\"02\"\r\n"
                      "\"AB2\",\"SIN IMPUESTOS\",\"SERV\",\"0\",\"\",\"01010101\",\"E48\",\"01\"\r\n"
                      "\"CD3\",\"VACIO\",\"PZA\",\"1\",\"\",\"OTRA\",\"X\",\"\"\r\n");
    EXPECT_EQ(lee(i), "Articulo,Retencionotraslado,Impuesto,TipoFactor,Tasaocuota\r\n"
                      "\"AB1\",\"Traslado\",\"002\",\"Tasa\",\"0.16\"\r\n"
                      "\"AB1\",\"Retencion\",\"LOCAL\",\"Tasa\",\"0.1\"\r\n");
}

TEST_F(Articulos, ListWindowOpensTheEditorAndExportsBothFiles)
{
    permisos.flags["p_todo"] = 1;
    frmGridArticulos lista(db(), permisos);
    lista.muestraEditor = [](frmArticulos& ed) {
        ed.findChild<QLineEdit*>("txtArticulo")->setText("NUEVO");
        ed.findChild<QPlainTextEdit*>("txtDescripcion")->setPlainText("DESCRIPCION");
        ed.findChild<QLineEdit*>("txtClaveProdServ")->setText("01010101");
        ed.findChild<QLineEdit*>("txtClaveUnidad")->setText("E48");
        ed.findChild<QPushButton*>("cmdAceptar")->click();
        EXPECT_EQ(ed.result(), QDialog::Accepted);
    };
    lista.findChild<QPushButton*>("cmdAgregar")->click();
    auto* grid = lista.findChild<QTableWidget*>("DataGrid1");
    ASSERT_EQ(grid->rowCount(), 1);
    // Every heading reads whole ("DESCRIPDESCUENTO", "CLAVEPRODSERV").
    for (int c = 0; c < grid->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c))
                << grid->horizontalHeaderItem(c)->text().toStdString();
    EXPECT_EQ(grid->item(0, 1)->text(), "NUEVO");
    EXPECT_TRUE(grid->isColumnHidden(11)); // ObjetoImp
    // A discount description left at the box's label shows the label; a
    // typed one shows as typed.
    EXPECT_EQ(grid->item(0, 7)->text(), "Descuento:");
    lista.muestraEditor = [](frmArticulos& ed) {
        ed.findChild<QLineEdit*>("txtArticulo")->setText("OTRO");
        ed.findChild<QPlainTextEdit*>("txtDescripcion")->setPlainText("OTRA DESCRIPCION");
        ed.findChild<QLineEdit*>("txtClaveProdServ")->setText("01010101");
        ed.findChild<QLineEdit*>("txtClaveUnidad")->setText("E48");
        ed.findChild<QLineEdit*>("txtDescuento")->setText("PRONTO PAGO");
        ed.findChild<QPushButton*>("cmdAceptar")->click();
    };
    lista.findChild<QPushButton*>("cmdAgregar")->click();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(1, 7)->text(), "PRONTO PAGO");
    grid->setCurrentCell(0, 1);

    // By default the editor is a window of its own, the list usable beside it.
    {
        frmGridArticulos vista(db(), permisos);
        vista.findChild<QPushButton*>("cmdModificar")->click();
        ASSERT_NE(vista.editor(), nullptr);
        EXPECT_TRUE(vista.editor()->isVisible());
        EXPECT_EQ(vista.editor()->windowModality(), Qt::NonModal);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(vista.editor()->findChild<QLineEdit*>("txtArticulo")->text(), "NUEVO");
        vista.editor()->close();
    }

    // Modify hands the editor the row; its tax list is there.
    lista.muestraEditor = [](frmArticulos& ed) {
        EXPECT_EQ(ed.findChild<QLineEdit*>("txtArticulo")->text(), "NUEVO");
        EXPECT_EQ(ed.modelo().objetoImp.actual(), "01 - No objeto de impuesto.");
        EXPECT_NE(ed.findChild<QWidget*>("Frame3"), nullptr);
    };
    lista.findChild<QPushButton*>("cmdModificar")->click();

    // Cancelling the second dialog writes neither file.
    QTemporaryDir dir;
    int preguntas = 0;
    shell::setDialogoGuardar([&](QWidget*, const QString& propuesto) {
        return ++preguntas == 1 ? dir.filePath(propuesto) : QString();
    });
    mensajes.box.clear();
    lista.findChild<QPushButton*>("CmdExportar")->click();
    EXPECT_EQ(preguntas, 2);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(mensajes.box.entries.isEmpty());
    shell::setDialogoGuardar([&](QWidget*, const QString& propuesto) { return dir.filePath(propuesto); });
    lista.findChild<QPushButton*>("CmdExportar")->click();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(mensajes.box.texts().value(0), "Articulos Exportados.");
    shell::setDialogoGuardar(nullptr);

    // The earlier list: no export button, no ObjetoImp column.
    frmGridArticulos anterior(db(), permisos, true);
    EXPECT_EQ(anterior.findChild<QPushButton*>("CmdExportar"), nullptr);
    EXPECT_EQ(anterior.findChild<QTableWidget*>("DataGrid1")->columnCount(), 11);
    // Both open at their drawn size, 7560 × 6435 twips.
    for (frmGridArticulos* l : {&lista, &anterior}) {
        l->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(l->size(), QSize(504, 429));
        l->hide();
    }
    // ... and its add and delete buttons ask for their permission first;
    // "Modificar" opens the editor for the same user.
    permisos.flags = {{"p_modificar_articulos", 1}};
    int abiertos = 0;
    anterior.muestraEditor = [&](frmArticulos&) { ++abiertos; };
    for (const char* boton : {"cmdAgregar", "cmdEliminar"}) {
        SCOPED_TRACE(boton);
        mensajes.box.clear();
        anterior.findChild<QPushButton*>(boton)->click();
        ASSERT_EQ(mensajes.box.entries.size(), 1);
        EXPECT_EQ(mensajes.box.entries[0].text, "CAPTURISTA no tiene permisos para este modulo");
        EXPECT_EQ(mensajes.box.entries[0].title, "NUVCFDI");
        EXPECT_EQ(mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Info);
    }
    EXPECT_EQ(abiertos, 0);
    anterior.findChild<QPushButton*>("cmdModificar")->click();
    EXPECT_EQ(abiertos, 1);
}

TEST_F(Articulos, EditorWindowsDisableByFormInDeleteMode)
{
    permisos.flags["p_todo"] = 1;
    auto a = editor(Accion::Agregar);
    ASSERT_TRUE(GuardaArticulo(db(), *a, permisos).ok());
    const Articulo fila = LeeArticulos(db()).value(0);

    frmArticulos vivo(db(), permisos, Accion::Eliminar, fila);
    EXPECT_EQ(vivo.windowTitle(), "Eliminando un artículo");
    EXPECT_FALSE(vivo.findChild<QLineEdit*>("txtClaveProdServ")->isEnabled());
    EXPECT_FALSE(vivo.findChild<QWidget*>("Frame3")->isEnabled());
    EXPECT_FALSE(vivo.findChild<QPushButton*>("cmdBuscarClaveProdServ")->isEnabled());
    EXPECT_TRUE(vivo.findChild<QPushButton*>("cmdAceptar")->isEnabled());

    frmArticulos anterior(db(), permisos, Accion::Eliminar, fila, true);
    EXPECT_FALSE(anterior.findChild<QLineEdit*>("txtArticulo")->isEnabled());
    EXPECT_TRUE(anterior.findChild<QLineEdit*>("txtClaveProdServ")->isEnabled());
    EXPECT_EQ(anterior.findChild<QWidget*>("txtObjetoImp"), nullptr);

    // Each form's tax grid: its headings and widths (twips; 0 not in view),
    // and the earlier form's own title when no tax is left to remove.
    const QStringList titulos{"TipoImpuesto", "Impuesto", "TipoFactor", "TasaOCuota", "Partida"};
    for (const auto& [ed, anchos, titulo] :
         {std::tuple{&vivo, QList<int>{1100, 1800, 1200, 1200, 0}, "NUVFAC (validando partidas)"},
          std::tuple{&anterior, QList<int>{1100, 800, 1200, 1200, 0}, "NUVCFDIR (validando partidas)"}}) {
        SCOPED_TRACE(ed->objectName().toStdString());
        auto* g = ed->findChild<QTableWidget*>("MSFGDetImpuestos");
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->columnCount(), titulos.size());
        for (int c = 0; c < titulos.size(); ++c) {
            EXPECT_EQ(g->horizontalHeaderItem(c)->text(), titulos[c]);
            EXPECT_EQ(g->isColumnHidden(c), anchos[c] == 0);
            if (anchos[c] > 0)
                EXPECT_EQ(g->columnWidth(c), std::max(anchos[c] / 15, g->horizontalHeader()->sectionSizeHint(c))) << c;
        }
        lines::EditorImpuestos& imp = ed->modelo().impuestos;
        imp.ponFilas({});
        mensajes.box.clear();
        imp.eliminar(0);
        ASSERT_EQ(mensajes.box.entries.size(), 1);
        EXPECT_EQ(mensajes.box.entries[0].text, "No existen Impuestos");
        EXPECT_EQ(mensajes.box.entries[0].title, titulo);
    }

    // A failed check marks and keeps the window open; the key is trimmed in place.
    frmArticulos nuevo(db(), permisos, Accion::Agregar);
    nuevo.findChild<QPlainTextEdit*>("txtDescripcion")->setPlainText("X");
    nuevo.findChild<QLineEdit*>("txtClaveProdServ")->setText(" 99999999 ");
    nuevo.findChild<QLineEdit*>("txtClaveUnidad")->setText("H87");
    EXPECT_FALSE(nuevo.aceptar());
    auto* clave = nuevo.findChild<QLineEdit*>("txtClaveProdServ");
    EXPECT_EQ(clave->text(), "99999999");
    EXPECT_EQ(clave->palette().color(QPalette::Base), QColor(255, 255, 128));
    EXPECT_EQ(cuenta("ARTICULOS"), 1);
    // It stays marked while an earlier check fails; its own pass clears it.
    auto* descripcion = nuevo.findChild<QPlainTextEdit*>("txtDescripcion");
    descripcion->setPlainText("");
    EXPECT_FALSE(nuevo.aceptar());
    EXPECT_EQ(descripcion->palette().color(QPalette::Base), QColor(255, 255, 128));
    EXPECT_EQ(clave->palette().color(QPalette::Base), QColor(255, 255, 128));
    descripcion->setPlainText("X");
    nuevo.findChild<QLineEdit*>("txtClaveUnidad")->setText("XYZ");
    clave->setText("01010101");
    EXPECT_FALSE(nuevo.aceptar());
    EXPECT_EQ(descripcion->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(clave->palette().color(QPalette::Base), QColor(Qt::white));
}

TEST_F(Articulos, EditorWindowEditsTaxesWithTheSharedTaxEditor)
{
    permisos.flags["p_todo"] = 1;
    for (const char* f : {"Tasa", "Cuota", "Exento"})
        ins("INSERT INTO CAT_TIPOFACTOR (C_TIPOFACTOR) VALUES (?)", {QString::fromLatin1(f)});
    ins("INSERT INTO CAT_TASAOCUOTA (RANGOOFIJO, C_TASAOCUOTA_VALORMINIMO, C_TASAOCUOTA_VALORMAXIMO, IMPUESTO, FACTOR, "
        "TRASLADO, RETENCION) VALUES ('Fijo', '0.000000', '0.160000', 'IVA', 'Tasa', 'Sí', 'No')", {});

    frmArticulos ed(db(), permisos, Accion::Agregar);
    ASSERT_NE(ed.findChild<lines::EditorImpuestosWidget*>(), nullptr);
    lines::EditorImpuestos& imp = ed.modelo().impuestos;
    imp.eligeTipo("Traslado");
    imp.cambiaImpuesto("IVA");
    imp.cambiaFactor("Tasa");
    imp.eligeTasa(int(imp.tasaOCuota.lista.indexOf("0.160000")));
    ASSERT_TRUE(imp.agregar()) << mensajes.box.texts().join('|').toStdString();
    imp.eligeTipo("Traslado");
    imp.cambiaImpuesto("IVA");
    imp.cambiaFactor("Exento");
    ASSERT_TRUE(imp.agregar()) << mensajes.box.texts().join('|').toStdString(); // no rate asked for "Exento"
    ed.findChild<QLineEdit*>("txtArticulo")->setText("CON IVA");
    ed.findChild<QPlainTextEdit*>("txtDescripcion")->setPlainText("X");
    ed.findChild<QLineEdit*>("txtClaveProdServ")->setText("01010101");
    ed.findChild<QLineEdit*>("txtClaveUnidad")->setText("H87");
    // "Descuento:" is the discount box's hint: an article saved without one stores no text.
    EXPECT_EQ(ed.findChild<QLineEdit*>("txtDescuento")->placeholderText(), "Descuento:");
    EXPECT_EQ(ed.findChild<QLineEdit*>("txtDescuento")->text(), "");
    ASSERT_TRUE(ed.aceptar());
    EXPECT_EQ(db().scalar("SELECT COALESCE(DESCRIPDESCUENTO, '') FROM ARTICULOS WHERE ARTICULO = 'CON IVA'").toString(), "");
    db::Query q = db().query("SELECT PARTIDA, TIPOFACTOR, TASAOCUOTA FROM IMPUESTOS_ARTICULOS ORDER BY PARTIDA");
    QStringList filas;
    while (q.next())
        filas << q.text("PARTIDA") + ":" + q.text("TIPOFACTOR") + ":"
                     + Decimal::fromString(q.text("TASAOCUOTA")).toString(6);
    EXPECT_EQ(filas, (QStringList{"1:Tasa:0.160000", "2:Exento:0.000000"}));
}

TEST_F(Articulos, EditorWindowShowsPriceAndDiscountMaskedAndKeepsWhatIsStored)
{
    permisos.flags["p_todo"] = 1;
    auto a = editor(Accion::Agregar);
    a->datos.precio = Decimal::fromString("1234.5678");
    a->datos.pdescuento = Decimal::fromString("12.5");
    ASSERT_TRUE(GuardaArticulo(db(), *a, permisos).ok());
    const Articulo fila = LeeArticulos(db()).value(0);

    frmArticulos ed(db(), permisos, Accion::Modificar, fila);
    EXPECT_EQ(ed.findChild<QLineEdit*>("tdbPrecio")->text(), "$1,234.57");
    EXPECT_EQ(ed.findChild<QLineEdit*>("tdbPorcentajeDscto")->text(), "13");
    ASSERT_TRUE(ed.aceptar()) << mensajes.box.texts().join('|').toStdString();
    const Articulo guardado = LeeArticulos(db()).value(0);
    EXPECT_EQ(guardado.precio, Decimal::fromString("1234.5678"));
    EXPECT_EQ(guardado.pdescuento, Decimal::fromString("12.5"));
}

TEST_F(Articulos, EditorWindowsStandWhereTheyWereDrawnAndEveryControlReads)
{
    permisos.flags["p_todo"] = 1;
    // Twips of the design, 15 to a pixel: client area, the tax frame, "Aceptar".
    struct Caso {
        bool anterior;
        QRect cliente, impuestos, aceptar;
    };
    const auto px = [](int l, int t, int w, int h) { return QRect((l + 7) / 15, (t + 7) / 15, (w + 7) / 15, (h + 7) / 15); };
    for (const Caso& c : {Caso{false, px(0, 0, 10695, 5535), px(4920, 120, 5655, 4575), px(8760, 4800, 855, 645)},
                          Caso{true, px(0, 0, 9705, 5535), px(4920, 120, 4695, 4575), px(7800, 4800, 855, 645)}}) {
        SCOPED_TRACE(c.anterior ? "anterior" : "vivo");
        frmArticulos ed(db(), permisos, Accion::Agregar, {}, c.anterior);
        ed.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(ed.size(), c.cliente.size());
        EXPECT_EQ(ed.findChild<QWidget*>("Frame3")->geometry(), c.impuestos);
        EXPECT_EQ(ed.findChild<QPushButton*>("cmdAceptar")->geometry(), c.aceptar);
        EXPECT_EQ(ed.findChild<QWidget*>("tdbPrecio")->geometry(), px(3360, 4320, 1380, 300));
        for (const ui::ControlEstrecho& e : ui::controlesEstrechos(&ed))
            ADD_FAILURE() << ui::describe(e).toStdString();
        // The number boxes' masks and ranges, the text boxes' limits.
        const std::tuple<const char*, const char*, const char*, const char*> numeros[] = {
            {"tdbPrecio", "$#,###,###,###,##0.00; -$#,###,###,###,##0.00", "-9999999999999.99", "9999999999999.99"},
            {"tdbPorcentajeDscto", "#0", "0", "99"},
            {"tdbPorcentajeIva", "#0", "0", "99"}};
        for (const auto& [n, mascara, minimo, maximo] : numeros) {
            auto* caja = ed.findChild<lines::CampoNumerico*>(n);
            ASSERT_NE(caja, nullptr) << n;
            EXPECT_EQ(caja->mascara(), mascara) << n;
            EXPECT_EQ(caja->minimoTexto(), minimo) << n;
            EXPECT_EQ(caja->maximoTexto(), maximo) << n;
        }
        EXPECT_EQ(ed.findChild<QLineEdit*>("txtArticulo")->maxLength(), 20);
        EXPECT_EQ(ed.findChild<QLineEdit*>("txtDescuento")->maxLength(), 45);
        EXPECT_EQ(ed.findChild<QComboBox*>("cmbUnidad")->lineEdit()->maxLength(), 10);

        // The Tab key follows each form's own drawn order.
        const QStringList orden =
            c.anterior
                ? QStringList{"tdbClave", "txtArticulo", "cmbUnidad", "txtDescripcion", "tdbPrecio", "cmdAceptar",
                              "cmdCancelar", "tdbPorcentajeDscto", "txtDescuento", "txtClaveProdServ", "txtClaveUnidad",
                              "cmdBuscarClaveProdServ", "cmdBuscarClaveUnidad", "txtTipoImpuesto", "cmdEliminaImpuesto",
                              "cmdModificaImpuesto", "cmdAgregaImpuesto", "txtTasaOCuota", "txtTipoFactor", "txtImpuesto",
                              "MSFGDetImpuestos", "tdbRangoTasaOCuota"}
                : QStringList{"tdbClave", "txtArticulo", "cmbUnidad", "txtClaveProdServ", "txtClaveUnidad",
                              "txtDescripcion", "tdbPrecio", "tdbPorcentajeDscto", "txtDescuento",
                              "cmdBuscarClaveProdServ", "cmdBuscarClaveUnidad", "txtTipoImpuesto", "cmdEliminaImpuesto",
                              "cmdModificaImpuesto", "cmdAgregaImpuesto", "txtObjetoImp", "txtTasaOCuota", "txtTipoFactor",
                              "cmdAceptar", "txtImpuesto", "cmdCancelar", "MSFGDetImpuestos", "tdbRangoTasaOCuota"};
        QStringList visto;
        QWidget* inicio = ed.findChild<QWidget*>("tdbClave");
        for (QWidget* f = inicio->nextInFocusChain(); f != inicio; f = f->nextInFocusChain())
            if (orden.contains(f->objectName()) && !visto.contains(f->objectName()))
                visto << f->objectName();
        visto.prepend("tdbClave");
        EXPECT_EQ(visto, orden);
    }
}

TEST_F(Articulos, EditorUnitIsStoredAsTypedWithoutCompletion)
{
    permisos.flags["p_todo"] = 1;
    frmArticulos ed(db(), permisos, Accion::Agregar);
    ed.show();
    ed.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ed));
    auto* unidad = ed.findChild<QComboBox*>("cmbUnidad");
    const int entradas = unidad->count();
    unidad->setEditText(QString());
    unidad->setFocus();
    // "PZ" is not completed to the listed "PZA", nor "M" to "MTS"; Enter adds no entry.
    nuv::test::Teclea(&ed, QStringLiteral("pz"));
    EXPECT_EQ(unidad->currentText(), "PZ");
    nuv::test::Tecla(&ed, Qt::Key_Return);
    EXPECT_EQ(unidad->count(), entradas);
    unidad->setEditText(QString());
    unidad->setFocus();
    nuv::test::Teclea(&ed, QStringLiteral("m"));
    nuv::test::Tecla(&ed, Qt::Key_Tab);
    EXPECT_EQ(unidad->currentText(), "M");
}
