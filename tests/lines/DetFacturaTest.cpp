// The line dialog's logic: load defaults, article pick, history look-up,
// acceptance checks and what an accepted line leaves behind.
#include "LineasFixture.h"

#include "catalogs40/ClavesCatalogo.h"
#include "lines/DetFactura.h"

using namespace nuv;
using namespace nuv::lines;
using nuv::lines::test::D;

namespace {

// Each test gets one dialog already loaded for adding, over a database seeded with two articles.
// Tests put values straight into the dialog's public members, call one of its operations, then
// look at the dialog, the document, the recorded message boxes or the staging table.
class Dialogo : public nuv::lines::test::LineasDb {
protected:
    void SetUp() override
    {
        LineasDb::SetUp();
        // A skip or fatal failure inside the base SetUp only leaves that function, so it has to be
        // checked here before db() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The values are picked to show conversions: an apostrophe in the description, a price
        // with six decimals, and a product key stored as its catalogue description.
        ASSERT_TRUE(db().exec("INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION, UNIDAD, PRECIO, GRAVADO, PGRAVADO, "
                              "DESCRIPDESCUENTO, PDESCUENTO, CLAVEPRODSERV, CLAVEUNIDAD, OBJETOIMP) "
                              "VALUES ('PC-01', 'COMPUTADORA O''NEIL', 'PZA', 1.234567, 1, 16, 'PROMO', 10, "
                              "'Computadoras de escritorio', 'H87', '02')"))
            << db().lastError().toStdString();
        ASSERT_TRUE(db().exec("INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION, UNIDAD, PRECIO) "
                              "VALUES ('SERV-9', 'SOPORTE', 'SERV', 500)"));
        const qint64 id = db().scalar("SELECT ID FROM ARTICULOS WHERE ARTICULO = 'PC-01'").toLongLong();
        // PARTIDA 2 goes in before PARTIDA 1, so a look-up returning rows in insertion order would
        // put ISR first and fail the order check in the pick test.
        for (const auto& [p, tipo, imp, tasa] : {std::tuple{2, "Retencion", "ISR", "0.100000"},
                                                 std::tuple{1, "Traslado", "IVA", "0.160000"}})
            ASSERT_TRUE(db().exec("INSERT INTO IMPUESTOS_ARTICULOS (PARTIDA, IDARTICULO, ARTICULO, RETENCIONOTRASLADO, "
                                  "IMPUESTO, TIPOFACTOR, TASAOCUOTA) VALUES (?, ?, 'PC-01', ?, ?, 'Tasa', ?)",
                                  {p, id, QString::fromLatin1(tipo), QString::fromLatin1(imp), QString::fromLatin1(tasa)}));
        d = std::make_unique<DetFactura>(db(), "ANA", doc);
        ASSERT_TRUE(d->Form_Load(1));
    }
    // A line that passes every check.
    void lineaValida()
    {
        // Sets the fields that the acceptance cases spoil, so it can be called again to repair the
        // line. It does not touch the Objeto De Imp selection, which stays as the load or the test
        // left it.
        d->linea.articulo = "PC-01";
        d->linea.descripcion = "COMPUTADORA";
        d->linea.unidad = "PZA";
        d->linea.cantidad = 2;
        d->linea.precio = 100;
        d->linea.claveProdServ = "43211507";
        d->linea.claveUnidad = "H87";
        d->impuestos.ponFilas({{.articulo = "PC-01", .retencionOTraslado = kTraslado, .impuesto = "IVA",
                                .tipoFactor = "Tasa", .tasaOCuota = D("0.16")}});
        // Runs last because the amounts come from the values above: 2 x 100 gives a base of 200.
        d->CalcularValores();
    }
    // The dialog works on this same object, so accepted lines show up here and a later change of
    // tipoDocumento reaches a dialog that is already open. Declared before d so that it outlives
    // it.
    PartidasDocumento doc;
    std::unique_ptr<DetFactura> d;
};

TEST_F(Dialogo, LoadSelectsObjetoImp02AndGlobalDefaults)
{
    EXPECT_EQ(d->claveObjetoImp(), "02");
    EXPECT_EQ(d->impuestos.tipoImpuesto.lista, (QStringList{"Retencion", "Traslado"}));
    EXPECT_FALSE(d->aduanas.aduana.lista.isEmpty());

    doc.tipoDocumento = kFacturaGlobal;
    DetFactura global(db(), "ANA", doc);
    ASSERT_TRUE(global.Form_Load(1));
    EXPECT_EQ(global.linea.claveProdServ, "01010101");
    EXPECT_EQ(global.linea.claveUnidad, "ACT");
    EXPECT_EQ(global.linea.descripcion, "Venta");
    EXPECT_EQ(global.linea.cantidad, D("1"));
    EXPECT_EQ(global.linea.unidad, "");

    doc.tipoDocumento = kTrasladoDoc;
    DetFactura traslado(db(), "ANA", doc);
    ASSERT_TRUE(traslado.Form_Load(1));
    EXPECT_EQ(traslado.claveObjetoImp(), "01"); // the first entry
}

TEST_F(Dialogo, SearchPickAndDefaultTaxes)
{
    // Fills the line and its tax rows first, otherwise the checks that a search clears them would
    // prove nothing.
    lineaValida();
    ASSERT_TRUE(d->buscaArticulos("Descripcion", "Buscar en Medio", "O'NEIL"));
    ASSERT_EQ(d->articulos.size(), 1);
    EXPECT_EQ(d->linea.articulo, ""); // each search clears the line
    EXPECT_TRUE(d->impuestos.filas.isEmpty());
    // Typed % and _ are text; a NUL finds nothing and is no error.
    for (const QString& texto : {QStringLiteral("%"), QStringLiteral("p_"), QStringLiteral("pc") + QChar(0)}) {
        // As wildcards, "%" would match both articles and "p_" would match PC-01. Plain "pc" does
        // find PC-01 below, so the empty result of the third text is due to the NUL.
        ASSERT_TRUE(d->buscaArticulos("Articulo", "Buscar en Medio", texto));
        EXPECT_TRUE(d->articulos.isEmpty()) << texto.toStdString();
    }
    ASSERT_TRUE(d->buscaArticulos("Articulo", "Buscar al Inicio", "pc"));
    ASSERT_EQ(d->articulos.size(), 1);
    // The index refers to the articulos list left by the latest search, so a search with a result
    // has to come first.
    ASSERT_TRUE(d->tomaArticulo(0));
    // The stored 1.234567 is rounded to four decimals on the way in, and the amounts below start
    // from the rounded price.
    EXPECT_EQ(d->linea.precio, D("1.2346"));
    EXPECT_EQ(d->linea.porcentajeIva, D("16"));
    EXPECT_EQ(d->linea.porcentajeDescuento, D("10"));
    EXPECT_EQ(d->linea.descripcionDescuento, "PROMO");
    EXPECT_EQ(d->linea.claveProdServ, "43211507"); // stored as a description, resolved to the key
    EXPECT_EQ(d->linea.claveUnidad, "H87");
    EXPECT_EQ(d->claveObjetoImp(), "02");
    ASSERT_EQ(d->impuestos.filas.size(), 2);
    EXPECT_EQ(d->impuestos.filas[0].impuesto, "IVA"); // PARTIDA order
    EXPECT_EQ(d->impuestos.filas[1].impuesto, "ISR");
    EXPECT_EQ(d->impuestos.filas[0].importe, D("0"));
    EXPECT_FALSE(d->impuestos.filas[0].guardado());

    d->linea.cantidad = 10;
    d->CalcularValores();
    // 10 x 1.2346 = 12.346, less 10 % (1.2346) leaves a base of 11.1114. Both taxes apply to that
    // discounted base: 16 % is 1.777824 and 10 % is 1.11114, with no rounding to cents.
    EXPECT_EQ(d->linea.importe, D("12.346"));
    EXPECT_EQ(d->linea.descuento, D("1.2346"));
    EXPECT_EQ(d->impuestos.base, D("11.1114"));
    EXPECT_EQ(d->impuestos.filas[0].importe, D("1.777824"));
    EXPECT_EQ(d->impuestos.filas[1].importe, D("1.11114"));

    ASSERT_TRUE(d->listaArticulos(1));
    ASSERT_EQ(d->articulos.size(), 2);
    EXPECT_EQ(d->articulos[0].descripcion, "COMPUTADORA O'NEIL");
    EXPECT_EQ(d->linea.articulo, "PC-01"); // a heading click keeps the line
}

TEST_F(Dialogo, HistoryLookUpFillsFromEarlierInvoiceLines)
{
    // Description, price and tax object all differ from the article's own record, so the checks
    // can tell which source filled the line.
    ASSERT_TRUE(db().exec("INSERT INTO DETFAC (SERIE, FOLIO, ARTICULO, DESCRIPCION, PRECIO, UNIDAD, OBJETOIMP) "
                          "VALUES ('A', 1, 'PC-01', 'COMPUTADORA USADA', 900, 'PZA', '01')"))
        << db().lastError().toStdString();
    d->linea.articulo = "  PC-01 ";
    // The earlier invoice line has no product key, so the one already typed must survive the
    // look-up.
    d->linea.claveProdServ = "43211507";
    ASSERT_TRUE(d->historialArticulo());
    EXPECT_EQ(d->linea.descripcion, "COMPUTADORA USADA");
    EXPECT_EQ(d->linea.precio, D("900"));
    EXPECT_EQ(d->claveObjetoImp(), "01");
    EXPECT_EQ(d->linea.claveProdServ, "43211507");
    d->linea.articulo = "NUNCA-FACTURADO";
    d->linea.descripcion = "X";
    // Finding no earlier line counts as success and leaves the typed values alone; false would
    // fail the test.
    ASSERT_TRUE(d->historialArticulo());
    EXPECT_EQ(d->linea.descripcion, "X");
}

TEST_F(Dialogo, AcceptanceChecks)
{
    struct Caso {
        const char* nombre;
        std::function<void(DetFactura&)> cambia;
        QString mensaje;
        QString titulo;
        // The field the dialog reports as wrong; Ninguno where the refusal points at no single
        // field.
        DetFactura::Campo campo;
    };
    const QList<Caso> casos = {
        {"SinUnidad", [](DetFactura& f) { f.linea.unidad.clear(); }, "El campo Unidad es requerido",
         "NUVCFDI (Validando campo)", DetFactura::Campo::Unidad},
        {"SinDescripcion", [](DetFactura& f) { f.linea.descripcion.clear(); }, "El campo Descripcion es requerido",
         "NUVCFDIR (Validando  el campo Descripcion)", DetFactura::Campo::Descripcion},
        {"Descripcion1501", [](DetFactura& f) { f.linea.descripcion = QString(1501, 'X'); },
         "Descripcion muy grande, Reduzca el tamaño hasta 1500 letras, a capturado: 1501", "NUVFAC",
         DetFactura::Campo::Ninguno},
        {"CantidadCero", [](DetFactura& f) { f.linea.cantidad = 0; }, "La Cantidad debe ser mayor a cero.",
         "NUVCFDI (Validando campo)", DetFactura::Campo::Cantidad},
        {"PrecioNegativo", [](DetFactura& f) { f.linea.precio = -1; }, "El Precio debe ser mayor a cero.",
         "NUVCFDI (Validando campo)", DetFactura::Campo::Precio},
        {"SinClaveUnidad", [](DetFactura& f) { f.linea.claveUnidad = "  "; }, "El campo ClaveUnidad es requerido",
         "NUVCFDIR (Validando  el campo ClaveUnidad)", DetFactura::Campo::ClaveUnidad},
        {"ProdServInexistente", [](DetFactura& f) { f.linea.claveProdServ = "99999999"; },
         "La Clave Producto/Servicio no es Válido.", "NUVCFDIR", DetFactura::Campo::ClaveProdServ},
        {"UnidadInexistente", [](DetFactura& f) { f.linea.claveUnidad = "XYZ"; }, "La Clave Unidad no es Válido.",
         "NUVCFDIR", DetFactura::Campo::ClaveUnidad},
        {"Objeto02SinImpuestos", [](DetFactura& f) { f.impuestos.vacia(); },
         "Si el valor de Objeto De Imp es \"02 - Sí objeto de impuesto.\" se deben agregar Impuestos, si no agregará "
         "impuestos puede indicar el valor \"01 - No objeto de impuesto\" en el campo Objeto De Imp",
         "Validando Partida", DetFactura::Campo::Ninguno},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The cases share one dialog, so the previous case's damage is repaired before the next
        // change. Each refusal then has a single cause.
        lineaValida();
        c.cambia(*d);
        // Emptied per case so that the count below proves a refused line shows exactly one
        // message.
        mensajes.box.clear();
        EXPECT_EQ(d->aceptar(), ResultadoEntrada::Rechazada);
        ASSERT_EQ(mensajes.box.entries.size(), 1);
        EXPECT_EQ(mensajes.box.entries[0].text, c.mensaje);
        EXPECT_EQ(mensajes.box.entries[0].title, c.titulo);
        EXPECT_EQ(d->campoConError(), c.campo);
        EXPECT_EQ(doc.Partida(), 0);
    }
    // Refused lines must leave no staged tax rows behind either.
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TEMP_IMPUESTOS"), 0);
    // Only an empty unit is missing: blanks are a unit text.
    lineaValida();
    // ClaveUnidad differs: there, two blanks were refused as missing.
    d->linea.unidad = " ";
    EXPECT_EQ(d->aceptar(), ResultadoEntrada::Agregada);
}

TEST_F(Dialogo, AcceptedLineEntersTheDocumentAndTheDialogClears)
{
    lineaValida();
    // Exactly at the limit; one letter more is refused in the checks above.
    d->linea.descripcion = QString(1500, 'X');
    d->linea.claveProdServ = " computadoras DE escritorio "; // typed as the description
    d->linea.porcentajeIva = 8;
    d->linea.descripcionDescuento = "PROMO";
    d->linea.gravado = true;
    d->aduanas.ponFilas({{.articulo = "PC-01", .fecha = QDate(2024, 5, 1),
                          .aduana = "NUEVO LAREDO, NUEVO LAREDO, TAMAULIPAS.", .patente = "3001", .numPedimento = "7"}});
    ASSERT_EQ(d->aceptar(), ResultadoEntrada::Agregada);
    ASSERT_EQ(doc.Partida(), 1);
    EXPECT_EQ(doc.partidas[0].claveProdServ, "43211507");
    EXPECT_EQ(doc.partidas[0].impuestos.size(), 1);
    EXPECT_EQ(doc.partidas[0].aduanas.size(), 1);
    // Accepting also stages the tax rows in the table, under the user name given to the dialog's
    // constructor.
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TEMP_IMPUESTOS WHERE QUIEN = 'ANA'"), 1);
    // Cleared for the next line; the IVA percentage, the discount text and
    // the boxes that are not text or number boxes (unit, taxed flag) carry over.
    EXPECT_EQ(d->linea.descripcion, "");
    EXPECT_EQ(d->linea.cantidad, D("0"));
    EXPECT_EQ(d->linea.porcentajeIva, D("8"));
    EXPECT_EQ(d->linea.descripcionDescuento, "PROMO");
    EXPECT_TRUE(d->linea.gravado);
    EXPECT_TRUE(d->impuestos.filas.isEmpty());
    EXPECT_TRUE(d->aduanas.filas.isEmpty());
    EXPECT_EQ(d->claveObjetoImp(), "02");
}

TEST_F(Dialogo, TransferAndGlobalInvoiceOverrides)
{
    doc.tipoDocumento = kTrasladoDoc;
    lineaValida();
    // Zero quantity and price are refused on an ordinary invoice but pass on a transfer document,
    // which also forces tax object 01 and drops the IVA row set by lineaValida.
    d->linea.cantidad = 0;
    d->linea.precio = 0;
    d->CalcularValores();
    ASSERT_EQ(d->aceptar(), ResultadoEntrada::Agregada);
    EXPECT_EQ(doc.partidas[0].objetoImp, "01");
    EXPECT_TRUE(doc.partidas[0].impuestos.isEmpty());

    doc.tipoDocumento = kFacturaGlobal;
    lineaValida();
    d->linea.descripcion = "LO QUE SEA";
    // Changed without recalculating, so importe still holds 200 from 2 x 100. The 100 expected
    // below matches neither that nor 5 x 100, which shows that acceptance recalculates after
    // forcing the quantity to 1.
    d->linea.cantidad = 5;
    d->linea.cuentaPredial = "123";
    // An empty unit, refused on an ordinary invoice, is accepted on a global one.
    d->linea.unidad.clear();
    // Set explicitly so the result does not depend on what the transfer line left selected.
    catalogs40::SeleccionaClaveCombo(d->objetoImp, "02");
    ASSERT_EQ(d->aceptar(), ResultadoEntrada::Agregada);
    const LineaDocumento& g = doc.partidas[1];
    EXPECT_EQ(g.descripcion, "Venta");
    EXPECT_EQ(g.claveUnidad, "ACT");
    EXPECT_EQ(g.claveProdServ, "01010101");
    EXPECT_EQ(g.cantidad, D("1"));
    EXPECT_EQ(g.importe, D("100")); // the amount follows the forced quantity
    EXPECT_EQ(g.cuentaPredial, "");
}

TEST_F(Dialogo, ModifyOpensTheStagedLineAndWritesItBack)
{
    lineaValida();
    ASSERT_EQ(d->aceptar(), ResultadoEntrada::Agregada);
    // A second dialog on the same document and user, so what it shows must come from the accepted
    // line and its staged rows, not from leftovers in d.
    DetFactura m(db(), "ANA", doc);
    ASSERT_TRUE(m.Form_Load(2));
    // Line numbers count from 1, so this opens partidas[0].
    ASSERT_TRUE(m.abreParaModificar(1));
    EXPECT_EQ(m.claveObjetoImp(), "02");
    ASSERT_EQ(m.impuestos.filas.size(), 1);
    EXPECT_EQ(m.impuestos.filas[0].partida, 1);
    EXPECT_EQ(m.impuestos.base, D("200"));
    // With tax object 02 a line needs at least one tax row, so the removed row is replaced before
    // accepting.
    m.impuestos.eliminar(0);
    m.impuestos.eligeTipo(kTraslado);
    m.impuestos.cambiaImpuesto("IVA");
    m.impuestos.cambiaFactor("Exento");
    ASSERT_TRUE(m.impuestos.agregar());
    m.linea.descripcion = "CAMBIADA";
    ASSERT_EQ(m.aceptar(), ResultadoEntrada::Modificada);
    EXPECT_EQ(doc.partidas[0].descripcion, "CAMBIADA");
    // PARTIDA numbers the tax row here, not the invoice line: the removed row 1 is deleted from
    // the table and its replacement gets 2 instead of reusing the number.
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TEMP_IMPUESTOS WHERE PARTIDA = 1"), 0);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TEMP_IMPUESTOS WHERE PARTIDA = 2 AND TIPOFACTOR = 'Exento'"), 1);
}

} // namespace
