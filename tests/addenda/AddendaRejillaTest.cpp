// The grid formats MABE, DUPONT and PILGRIMS: their blocks under hostile
// typed texts, their masks and grid handling, and one stamped invoice each
// that keeps passing the SAT check once its block is spliced in.

#include "Apoyo.h"
#include "ApoyoTimbrado.h"
#include "EmpresaAddenda.h"
#include "EmpresaReal.h"
#include "addenda/AddendaAsofarma.h"
#include "addenda/AddendaDupont.h"
#include "addenda/AddendaMabe.h"
#include "addenda/AddendaPilgrims.h"
#include "addenda/AddendaSanofi.h"
#include "addenda/RejillaAddenda.h"
#include "platform/text/Format.h"
#include "platform/ui/MessageBox.h"
#include "platform/xml/Dom.h"
#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"
#include "support/FakeAteb.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QTableView>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::addenda;
using test::EmpresaReal;
using text::Decimal;

namespace {

const QString kRaro = QStringLiteral("A&B<C>D\"E'F");
const QString kMabeNs = QStringLiteral("http://recepcionfe.mabempresa.com/cfd/addenda/v1");

Decimal dec(const char *s)
{
    return Decimal::fromString(QLatin1String(s));
}

// The block as the stamped file carries it: inside an element that declares
// the schema-instance prefix, as the CFDI root does.
xml::Node bloque(const QStringList &lineas, xml::Document *doc)
{
    QString e;
    *doc = xml::Document::parse(
        (QStringLiteral("<cfdi:Addenda xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
                        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">") +
         lineas.join(u'\n') + QStringLiteral("</cfdi:Addenda>"))
            .toUtf8(),
        &e);
    EXPECT_FALSE(doc->isNull()) << e.toStdString() << "\n" << lineas.join(u'\n').toStdString();
    if (doc->isNull())
        return {};
    const QList<xml::Node> hijos = doc->root().childElements();
    EXPECT_EQ(hijos.size(), 1);
    return hijos.value(0);
}

DocumentoEncontrado docA123()
{
    return {QStringLiteral("A"), 123, QStringLiteral("FACTURAS"), QStringLiteral("DETFAC")};
}

PartidaMabe partidaMabe(qint32 n, const QString &texto)
{
    return {n, texto, texto, texto, dec("2"), dec("0.5"), dec("1")};
}

DatosMabe datosMabe(const QString &texto)
{
    DatosMabe d;
    d.ordenCompra = d.referencia1 = d.referencia2 = d.codigoProveedor = d.plantaEntrega = d.calle = d.noExterior =
        d.noInterior = d.cp = d.importeLetra = d.tipoDocumento = d.tipoTraslado = texto;
    d.moneda = QStringLiteral("MXN");
    d.fecha = QDate(2025, 3, 1);
    return d;
}

PartidaPilgrims partidaPilgrims(const QString &pedido, const QString &texto = {})
{
    PartidaPilgrims p;
    p.pedido = pedido;
    p.posicion = 10;
    p.material = p.unidad = p.referencia = p.pedimento = p.facturaPedimento = p.boletas = texto;
    p.cantidad = dec("1500");
    p.precio = dec("12.34567");
    p.entrada = 5000123;
    return p;
}

// Each format's block from the same typed text, where its value is read
// back, and the text it should read as.
TEST(AddendaRejilla, TextosHostilesDanBloquesBienFormados)
{
    const QString largo = QString(300, u'&') + QStringLiteral("<fin>");
    const struct {
        const char *caso;
        QString texto;
    } textos[] = {{"xml characters", kRaro}, {"blanks", QStringLiteral("   ")}, {"empty", QString()}, {"long", largo}};
    for (const auto &t : textos) {
        SCOPED_TRACE(t.caso);
        xml::Document d;
        {
            const QStringList l = LineasMabe(docA123(), datosMabe(t.texto), {partidaMabe(1, t.texto), partidaMabe(2, t.texto)});
            ASSERT_EQ(l.size(), 14);
            const xml::Node b = bloque(l, &d);
            ASSERT_TRUE(b);
            EXPECT_EQ(b.name(), QStringLiteral("mabe:Factura"));
            EXPECT_EQ(b.attribute(QStringLiteral("ordenCompra")), t.texto); // not trimmed
            const xml::Namespaces ns{{QStringLiteral("mabe"), kMabeNs}};
            EXPECT_EQ(b.selectNode(QStringLiteral("mabe:Proveedor"), ns).attribute(QStringLiteral("codigo")), t.texto.trimmed());
            const xml::Node det = b.selectNode(QStringLiteral("mabe:Detalles/mabe:Detalle"), ns);
            EXPECT_EQ(det.attribute(QStringLiteral("descripcion")), t.texto.left(35));
            EXPECT_EQ(det.attribute(QStringLiteral("codigoArticulo")), t.texto.trimmed().isEmpty() ? QStringLiteral("-") : t.texto.left(47));
        }
        {
            RejillaAddenda ordenes({QStringLiteral("type"), QStringLiteral("Valor")});
            ordenes.agregar(CeldasOrdenDupont(t.texto, t.texto));
            DatosDupont dd;
            dd.entrega = QDate(2025, 3, 1);
            dd.correo = dd.nombre = t.texto;
            const xml::Node b = bloque(LineasDupont(docA123(), dd, ordenes), &d);
            ASSERT_TRUE(b);
            EXPECT_EQ(b.name(), QStringLiteral("requestForPayment"));
            const xml::Node ref = b.selectNode(QStringLiteral("orderIdentification/referenceIdentification"));
            EXPECT_EQ(ref.attribute(QStringLiteral("type")), t.texto.trimmed());
            EXPECT_EQ(ref.text(), t.texto);
            EXPECT_EQ(b.selectNode(QStringLiteral("InvoiceCreator/nameAndAddress/name")).text(), t.texto.trimmed());
        }
        {
            EncabezadoPilgrims e{t.texto, t.texto, t.texto};
            RejillaAddenda partidas(QStringList(14, QStringLiteral("c")));
            partidas.agregar(CeldasPilgrims(e, partidaPilgrims(t.texto, t.texto)));
            const xml::Node b = bloque(LineasPilgrims(docA123(), e, partidas), &d);
            ASSERT_TRUE(b);
            EXPECT_EQ(b.name(), QStringLiteral("Pilgrims"));
            EXPECT_EQ(b.selectNode(QStringLiteral("Proveedor")).text(), t.texto.trimmed());
            EXPECT_EQ(bool(b.selectNode(QStringLiteral("Comprador"))), !t.texto.trimmed().isEmpty());
            const xml::Node p = b.selectNode(QStringLiteral("Partida"));
            EXPECT_EQ(p.attribute(QStringLiteral("Pedido")), t.texto);
            EXPECT_EQ(bool(p.selectNode(QStringLiteral("Material"))), !t.texto.trimmed().isEmpty());
            EXPECT_EQ(p.selectNode(QStringLiteral("Referencia")).text(), QStringLiteral("A123"));
        }
    }
}

TEST(AddendaRejilla, MabeMascarasYRecortes)
{
    DatosMabe d = datosMabe(QStringLiteral("x"));
    d.calle = QStringLiteral("   ");
    d.referencia1.clear();
    d.tasaTraslado = dec("16");
    d.importeTraslado = dec("0.5");
    d.subtotal = dec("1234.5");
    d.total = dec("1432.02");
    PartidaMabe p{3, QString(), QString(38, u'd') + QStringLiteral("&xy"), QStringLiteral("PIEZA"), dec("2.5"), dec("1234.5"),
                  dec("3086.25")};
    DocumentoEncontrado doc = docA123();
    doc.folio = 7;
    const QStringList l = LineasMabe(doc, d, {p});
    ASSERT_EQ(l.size(), 13);
    EXPECT_TRUE(l[0].startsWith(QStringLiteral("<mabe:Factura xmlns:mabe=\"") + kMabeNs + u'"'));
    EXPECT_TRUE(l[0].contains(QStringLiteral(" version=\"1.0\" tipoDocumento=\"x\" folio=\"7\" fecha=\"2025-03-01\" ordenCompra=\"x\" "
                                             "referencia1=\"\" referencia2=\"x\"> ")))
        << l[0].toStdString();
    EXPECT_GT(l[0].size(), 150);
    EXPECT_EQ(l[1], QStringLiteral("<mabe:Moneda tipoMoneda=\"MXN\" tipoCambio=\"1\" importeConLetra=\"x\"/>"));
    EXPECT_EQ(l[3], QStringLiteral("  <mabe:Entrega plantaEntrega=\"x\" noInterior=\"x\" noExterior=\"x\" codigoPostal=\"x\"/>"));
    EXPECT_EQ(l[5], QStringLiteral("<mabe:Detalle noLineaArticulo=\"3\" codigoArticulo=\"-\" descripcion=\"") + QString(35, u'd').chopped(3) +
                        QStringLiteral("ddd\" unidad=\"PIE\" cantidad=\"3\" precioSinIva=\"1234.50\" importeSinIva=\"3086.25\"/>"));
    EXPECT_EQ(l[7], QStringLiteral("<mabe:Subtotal importe=\"1234.50\"/>"));
    EXPECT_EQ(l[9], QStringLiteral("<mabe:Traslado tipo=\"x\" tasa=\"16\" importe=\"0.50\"/>"));
    EXPECT_EQ(l[11], QStringLiteral("<mabe:Total importe=\"1432.02\"/>"));

    // The description is cut before it is escaped.
    p.descripcion = QString(34, u'd') + QStringLiteral("&xyz");
    EXPECT_TRUE(LineasMabe(doc, d, {p})[5].contains(QStringLiteral("descripcion=\"") + QString(34, u'd') + QStringLiteral("&amp;\"")));

    const struct {
        const char *moneda, *tipoCambio;
        QString atributo;
    } cambios[] = {{"MXN", "18.2", QStringLiteral(" tipoCambio=\"1\"")},
                   {"USD", "17.5", QStringLiteral(" tipoCambio=\"17.5000\"")},
                   {"EUR", "0", QString()},
                   {" USD ", "19.12345", QStringLiteral(" tipoCambio=\"19.1235\"")}};
    for (const auto &c : cambios) {
        d.moneda = QLatin1String(c.moneda);
        d.tipoCambio = dec(c.tipoCambio);
        EXPECT_EQ(LineasMabe(doc, d, {})[1], QStringLiteral("<mabe:Moneda tipoMoneda=\"") + d.moneda.trimmed() + u'"' + c.atributo +
                                                 QStringLiteral(" importeConLetra=\"x\"/>"))
            << c.moneda;
    }
    // No lines: the details close right away.
    EXPECT_EQ(LineasMabe(doc, d, {})[5], QStringLiteral("</mabe:Detalles>"));
}

TEST(AddendaRejilla, MabeValidaEnOrden)
{
    const DatosMabe lleno = datosMabe(QStringLiteral(" "));
    EXPECT_EQ(ValidarMabe(lleno, false), QString()); // blanks count as filled
    const struct {
        std::function<void(DatosMabe &)> cambia;
        bool sinPartidas;
        const char *mensaje;
    } casos[] = {
        {[](DatosMabe &d) { d.version.clear(); d.cp.clear(); }, true, "El campo \"Versión\" es requerido"},
        {[](DatosMabe &d) { d.ordenCompra.clear(); }, false, "El campo \"Orden de Compra\" es requerido"},
        {[](DatosMabe &d) { d.cp.clear(); d.plantaEntrega.clear(); }, false, "El campo \"Código Postal\" es requerido"},
        {[](DatosMabe &d) { d.moneda.clear(); }, true, "Las Partidas son requeridas"},
        {[](DatosMabe &d) { d.moneda.clear(); }, false, "El campo \"Moneda\" es requerido"},
    };
    for (const auto &c : casos) {
        DatosMabe d = lleno;
        c.cambia(d);
        EXPECT_EQ(ValidarMabe(d, c.sinPartidas), QString::fromUtf8(c.mensaje));
    }
}

TEST(AddendaRejilla, DupontCodigosOrdenesYMoneda)
{
    RejillaAddenda ordenes({QStringLiteral("type"), QStringLiteral("Valor")});
    DatosDupont d;
    d.entrega = QDate(2025, 3, 9);
    EXPECT_EQ(ValidarDupont(ordenes), QStringLiteral("El \"Orden de Identificación\" es requerida"));
    ordenes.agregar(CeldasOrdenDupont(QStringLiteral(" "), QString()));
    EXPECT_EQ(ValidarDupont(ordenes), QStringLiteral("El \"Orden de Identificación\" es requerida")); // one blank order
    ordenes.vaciar();
    ordenes.agregar(CeldasOrdenDupont(QStringLiteral(" ON "), QStringLiteral("4500012345")));
    ordenes.agregar(CeldasOrdenDupont(QStringLiteral("ON"), QStringLiteral("Consigna")));
    EXPECT_EQ(ValidarDupont(ordenes), QString());

    QStringList l = LineasDupont(docA123(), d, ordenes);
    ASSERT_EQ(l.size(), 23);
    EXPECT_EQ(l[0], QStringLiteral("<requestForPayment type=\"SimpleInvoiceType\" contentVersion=\"1.3.1\" "
                                   "documentStructureVersion=\"AMC7.1\" documentStatus=\"ORIGINAL\" DeliveryDate=\"2025-03-09\">"));
    EXPECT_EQ(l[2], QStringLiteral("<entityType>INVOICE</entityType>"));
    EXPECT_EQ(l[3], QStringLiteral("<uniqueCreatorIdentification>A123</uniqueCreatorIdentification>"));
    EXPECT_EQ(l[6], QStringLiteral("<referenceIdentification type=\"ON\">4500012345</referenceIdentification>"));
    EXPECT_EQ(l[7], QStringLiteral("<referenceIdentification type=\"ON\">Consigna</referenceIdentification>"));
    EXPECT_EQ(l[21], QStringLiteral("<currency currencyISOCode=\"MXN\"/>"));
    ordenes.eliminar(0);
    l = LineasDupont({QString(), 123, QStringLiteral("FACTURAS"), QStringLiteral("DETFAC")}, d, ordenes);
    ASSERT_EQ(l.size(), 22);
    EXPECT_EQ(l[3], QStringLiteral("<uniqueCreatorIdentification>123</uniqueCreatorIdentification>"));
    EXPECT_EQ(l[6], QStringLiteral("<referenceIdentification type=\"ON\">Consigna</referenceIdentification>"));

    const struct {
        QString tipo, codigo;
    } tipos[] = {{ListaTipoDocumentoDupont()[2], QStringLiteral("LEASE_RECEIPT")},
                 {ListaTipoDocumentoDupont()[6], QStringLiteral("TRANSPORT_DOCUMENT")},
                 {QStringLiteral("  2 - x"), QStringLiteral("DEBIT_NOTE")},
                 {QStringLiteral("9 - OTRO"), QString()},
                 {QStringLiteral("INVOICE"), QString()},
                 {QString(), QString()}};
    for (const auto &t : tipos)
        EXPECT_EQ(CodigoTipoDocumentoDupont(t.tipo), t.codigo) << t.tipo.toStdString();
    for (const auto &[moneda, codigo] : {std::pair{"EUR = Euro", "EUR"}, {"usd", ""}, {" USD", ""}, {"USD = Dolar", "USD"}}) {
        d.moneda = QLatin1String(moneda);
        EXPECT_EQ(LineasDupont(docA123(), d, ordenes)[20], QStringLiteral("<currency currencyISOCode=\"%1\"/>").arg(QLatin1String(codigo)));
    }
}

// Add, change and remove act on the selected order, and a removal leaves no
// stale row number behind.
TEST(AddendaRejilla, DupontOrdenesPorFilaSeleccionada)
{
    ui::ScopedRecordingMessages mensajes;
    QString skip;
    auto base = test::TestDatabase::create(&skip);
    if (!base)
        GTEST_SKIP() << skip.toStdString();
    frmAddendaDupont w(base->db());
    w.CmdEliminarOrdenDeCompra->click();
    EXPECT_TRUE(mensajes.box.contains(QStringLiteral("No existen Ordenes de Compra Agregadas")));
    for (const char *ref : {"A", "B", "C"}) {
        w.CmdreferenceIdentification->setCurrentText(QLatin1String(ref));
        w.CmdAgregarOrdenDeCompra->click();
    }
    auto selecciona = [&](int fila) { w.MSFlexGridOrdenDeCompra->selectRow(fila); };
    selecciona(1);
    w.CmdEliminarOrdenDeCompra->click();
    ASSERT_EQ(w.ordenes().cuenta(), 2);
    EXPECT_EQ(w.ordenes().celda(1, 1), QStringLiteral("C"));
    // With nothing selected a change goes nowhere; the picked row takes it.
    w.MSFlexGridOrdenDeCompra->clearSelection();
    w.CmdreferenceIdentification->setCurrentText(QStringLiteral("Z"));
    mensajes.box.clear();
    w.CmdModificarOrdenDeCompra->click();
    EXPECT_EQ(w.ordenes().celda(0, 1), QStringLiteral("A"));
    EXPECT_EQ(w.ordenes().celda(1, 1), QStringLiteral("C"));
    EXPECT_EQ(mensajes.box.entries.size(), 1);
    selecciona(1);
    w.CmdModificarOrdenDeCompra->click();
    EXPECT_EQ(w.ordenes().celda(1, 1), QStringLiteral("Z"));
    EXPECT_EQ(w.ordenes().celda(0, 1), QStringLiteral("A"));
}

TEST(AddendaRejilla, PilgrimsPartidasMascarasYOrden)
{
    EncabezadoPilgrims e{QStringLiteral(" 100234 "), QStringLiteral("   "), QStringLiteral("01")};
    // The checks of "Agregar", in order.
    const struct {
        std::function<void(EncabezadoPilgrims &, PartidaPilgrims &)> cambia;
        QString mensaje, campo;
    } checks[] = {
        {[](EncabezadoPilgrims &e, PartidaPilgrims &) { e.proveedor = QStringLiteral("  "); e.proceso.clear(); },
         QStringLiteral("Ingrese el Proveedor"), QStringLiteral("txtProveedor")},
        {[](EncabezadoPilgrims &e, PartidaPilgrims &) { e.proceso = QStringLiteral(" "); }, QStringLiteral("Ingrese el Proceso"),
         QStringLiteral("txtProceso")},
        {[](EncabezadoPilgrims &, PartidaPilgrims &p) { p.pedido = QStringLiteral(" "); p.posicion = 0; },
         QStringLiteral("Ingrese el Pedido"), QStringLiteral("txtPedido")},
        {[](EncabezadoPilgrims &, PartidaPilgrims &p) { p.posicion = 0; }, QStringLiteral("Ingrese la posición"),
         QStringLiteral("tdbPosicion")},
        {[](EncabezadoPilgrims &, PartidaPilgrims &p) { p.posicion = -4; }, QString(), QString()},
    };
    for (const auto &c : checks) {
        EncabezadoPilgrims ec = e;
        PartidaPilgrims p = partidaPilgrims(QStringLiteral("P"));
        c.cambia(ec, p);
        QString campo;
        EXPECT_EQ(RevisarPartidaPilgrims(ec, p, &campo), c.mensaje);
        EXPECT_EQ(campo, c.campo);
    }

    RejillaAddenda partidas(QStringList(14, QStringLiteral("c")));
    EXPECT_EQ(ValidarPilgrims(e, partidas), QStringLiteral("Es necesario agregar Partidas en la Tabla"));
    PartidaPilgrims a = partidaPilgrims(QStringLiteral("A"));
    a.unidad = QStringLiteral("KG");
    a.material = QStringLiteral("M&1");
    PartidaPilgrims b = partidaPilgrims(QStringLiteral("B"));
    b.cantidad = dec("0");
    b.precio = dec("-3");
    b.entrada = 0;
    PartidaPilgrims c = partidaPilgrims(QStringLiteral("C"));
    c.cantidad = dec("-1");
    c.precio = dec("0");
    for (const PartidaPilgrims &p : {a, b, c})
        partidas.agregar(CeldasPilgrims(e, p));
    EXPECT_EQ(partidas.celda(0, kColCantidad), QStringLiteral("1,500.000"));
    EXPECT_EQ(partidas.celda(0, kColPrecio), QStringLiteral("12.34567"));
    EXPECT_EQ(partidas.celda(2, kColCantidad), QStringLiteral("-1.000"));
    EXPECT_EQ(ValidarPilgrims(e, partidas), QString());

    const QStringList l = LineasPilgrims(docA123(), e, partidas);
    const QStringList esperado{
        QStringLiteral("<Pilgrims>"),
        QStringLiteral("<Proveedor>100234</Proveedor>"),
        QStringLiteral("<Proceso>01</Proceso>"), // no buyer contact: one line up
        QStringLiteral("<Partida  Pedido=\"C\" Posicion=\"10\">"),
        QStringLiteral("<Entrada>5000123</Entrada>"),
        QStringLiteral("<Referencia>A123</Referencia>"),
        QStringLiteral("</Partida>"),
        QStringLiteral("<Partida  Pedido=\"B\" Posicion=\"10\">"),
        QStringLiteral("<Referencia>A123</Referencia>"),
        QStringLiteral("</Partida>"),
        QStringLiteral("<Partida  Pedido=\"A\" Posicion=\"10\">"),
        QStringLiteral("<Material>M&amp;1</Material>"),
        QStringLiteral("<Cantidad>1,500.000</Cantidad>"),
        QStringLiteral("<UdeM>KG</UdeM>"),
        QStringLiteral("<Precio>12.35</Precio>"),
        QStringLiteral("<Entrada>5000123</Entrada>"),
        QStringLiteral("<Referencia>A123</Referencia>"),
        QStringLiteral("</Partida>"),
        QStringLiteral("</Pilgrims>"),
    };
    EXPECT_EQ(l, esperado);

    // A supplier of blanks passes and is written empty.
    e.proveedor = QStringLiteral("  ");
    EXPECT_EQ(ValidarPilgrims(e, partidas), QString());
    EXPECT_EQ(LineasPilgrims(docA123(), e, partidas)[1], QStringLiteral("<Proveedor></Proveedor>"));
    e.proveedor.clear();
    EXPECT_EQ(ValidarPilgrims(e, partidas), QStringLiteral("El campo \"Proveedor\" es requerido"));
}

TEST(AddendaRejilla, PilgrimsVentanaAgregaYBorra)
{
    ui::ScopedRecordingMessages mensajes;
    QString skip;
    auto base = test::TestDatabase::create(&skip);
    if (!base)
        GTEST_SKIP() << skip.toStdString();
    frmAddendaPilgrims w(base->db());
    w.txtProceso->setText(QStringLiteral("01"));
    w.txtPedido->setText(QStringLiteral("P1"));
    w.cmdAgregarAddenda->click(); // position still 0
    ASSERT_EQ(mensajes.box.entries.size(), 1);
    EXPECT_EQ(mensajes.box.entries[0].text, QStringLiteral("Ingrese la posición"));
    EXPECT_EQ(mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Error);
    EXPECT_EQ(w.partidas().cuenta(), 0);
    w.tdbPosicion->setText(QStringLiteral("20"));
    w.tdbCantidadAddenda->setText(QStringLiteral("1500"));
    w.cmdAgregarAddenda->click();
    ASSERT_EQ(w.partidas().cuenta(), 1);
    EXPECT_EQ(w.partidas().filas()[0].mid(0, 7), (QStringList{kProveedorPilgrims, {}, QStringLiteral("01"), QStringLiteral("P1"),
                                                           QStringLiteral("20"), {}, QStringLiteral("1,500.000")}));
    EXPECT_TRUE(w.txtPedido->text().isEmpty());
    EXPECT_EQ(ValorNumero(w.tdbPosicion), Decimal(0));
    EXPECT_EQ(w.txtProceso->text(), QStringLiteral("01"));
    // The position shows grouped while the box is not being edited; the grid
    // takes its plain value.
    FijarNumero(w.tdbPosicion, Decimal(1234567));
    EXPECT_EQ(w.tdbPosicion->text(), QStringLiteral("1,234,567"));
    w.txtPedido->setText(QStringLiteral("P2"));
    w.cmdAgregarAddenda->click();
    ASSERT_EQ(w.partidas().cuenta(), 2);
    EXPECT_EQ(w.partidas().celda(1, kColPosicion), QStringLiteral("1234567"));
    w.MSFGAddendaPilGrims->setCurrentIndex(w.MSFGAddendaPilGrims->model()->index(1, 0));
    w.cmdBorrarAddenda->click();
    mensajes.box.clear();
    w.cmdBorrarAddenda->click();
    EXPECT_EQ(w.partidas().cuenta(), 0);
    EXPECT_TRUE(mensajes.box.contains(QStringLiteral("No existen partidas en la Addenda")));
}

// Every line grid shows one blank data row while it holds no line, and a
// removal with no row picked takes the grid's current row, the first one,
// as a flex grid does: no extra question, the message only for the last line.
TEST(AddendaRejilla, RejillasGuardanUnaFilaEnBlancoYEliminanLaActual)
{
    ui::ScopedRecordingMessages mensajes;
    QString skip;
    auto base = test::TestDatabase::create(&skip);
    if (!base)
        GTEST_SKIP() << skip.toStdString();
    frmAddendaDupont dupont(base->db());
    frmAddendaPilgrims pilgrims(base->db());
    frmAddendaAsofarma asofarma(base->db());
    frmAddendaSanofi sanofi(base->db());
    int n = 0;
    const struct {
        const char *ventana;
        QTableView *vista;
        RejillaAddenda *rejilla;
        std::function<void()> agrega;
        QPushButton *elimina;
        int columna; // where the added line shows its number
        QString mensaje, titulo;
    } casos[] = {
        {"DUPONT", dupont.MSFlexGridOrdenDeCompra, &dupont.ordenes(),
         [&] {
             dupont.CmdreferenceIdentification->setCurrentText(QString::number(++n));
             dupont.CmdAgregarOrdenDeCompra->click();
         },
         dupont.CmdEliminarOrdenDeCompra, 1, QStringLiteral("No existen Ordenes de Compra Agregadas"),
         QStringLiteral("NUVFAC (validando partidaDUPONTS)")},
        {"PILGRIMS", pilgrims.MSFGAddendaPilGrims, &pilgrims.partidas(),
         [&] {
             pilgrims.txtProceso->setText(QStringLiteral("01"));
             pilgrims.txtPedido->setText(QString::number(++n));
             pilgrims.tdbPosicion->setText(QStringLiteral("20"));
             pilgrims.cmdAgregarAddenda->click();
         },
         pilgrims.cmdBorrarAddenda, kColPedido, kMsgSinPartidas, QStringLiteral("NUVFAC (validando partidas)")},
        {"ASOFARMA", asofarma.MSFGFactura, asofarma.rejilla(),
         [&] {
             ++n;
             asofarma.cmdRegistrar->click();
         },
         asofarma.cmdElimina, kAsoPartida, kMsgSinPartidas, kTituloPartidas},
        {"SANOFI", sanofi.MSFGdetalle, sanofi.rejilla(),
         [&] {
             sanofi.tdbNumLinea->setText(QString::number(++n));
             sanofi.cmdAceptarSanofi->click();
         },
         sanofi.cmdDescartarSanofi, kSanNumLinea, kMsgSinPartidas, kTituloPartidas},
    };
    for (const auto &c : casos) {
        n = 0;
        EXPECT_TRUE(c.vista->verticalHeader()->isHidden()) << c.ventana; // no fixed column
        EXPECT_EQ(c.vista->model()->rowCount(), 1) << c.ventana;
        EXPECT_EQ(c.rejilla->cuenta(), 0) << c.ventana;
        c.agrega();
        EXPECT_EQ(c.vista->model()->rowCount(), 1) << c.ventana; // the first line fills the blank row
        c.agrega();
        ASSERT_EQ(c.rejilla->cuenta(), 2) << c.ventana;
        const QString segunda = c.rejilla->celda(1, c.columna);
        mensajes.box.clear();
        c.elimina->click();
        EXPECT_TRUE(mensajes.box.entries.isEmpty()) << c.ventana << mensajes.box.texts().join(u'\n').toStdString();
        ASSERT_EQ(c.rejilla->cuenta(), 1) << c.ventana;
        EXPECT_EQ(c.rejilla->celda(0, c.columna), segunda) << c.ventana;
        c.elimina->click();
        EXPECT_EQ(c.rejilla->cuenta(), 0) << c.ventana;
        EXPECT_EQ(c.vista->model()->rowCount(), 1) << c.ventana;
        EXPECT_TRUE(c.vista->model()->index(0, c.columna).data().toString().isEmpty()) << c.ventana;
        ASSERT_EQ(mensajes.box.entries.size(), 1) << c.ventana;
        EXPECT_EQ(mensajes.box.entries[0].text, c.mensaje) << c.ventana;
        EXPECT_EQ(mensajes.box.entries[0].title, c.titulo) << c.ventana;
        EXPECT_EQ(mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Info) << c.ventana;
    }

    // The grids have no fixed column.
    for (QWidget *w : std::initializer_list<QWidget *>{&dupont, &pilgrims, &asofarma, &sanofi})
        for (QTableView *t : w->findChildren<QTableView *>())
            EXPECT_TRUE(t->verticalHeader()->isHidden()) << t->objectName().toStdString();

    // ASOFARMA's VAT boxes show money while not being edited; a line takes
    // their values.
    EXPECT_EQ(asofarma.TDBNIvaAcreditable->text(), QStringLiteral("$0.00"));
    FijarNumero(asofarma.TDBNIvaAcreditable, dec("12345.5"));
    EXPECT_EQ(asofarma.TDBNIvaAcreditable->text(), QStringLiteral("$12,345.50"));
    asofarma.cmdRegistrar->click();
    EXPECT_EQ(asofarma.rejilla()->celda(0, kAsoAcreditable), QStringLiteral("12345.50"));
    EXPECT_EQ(asofarma.rejilla()->celda(0, kAsoRetTras), QStringLiteral("Traslado"));
    EXPECT_EQ(asofarma.TDBNIvaAcreditable->text(), QStringLiteral("$0.00"));

    // SANOFI's number boxes show their own formats, also for a line taken back.
    EXPECT_EQ(sanofi.tdbNumOrden->text(), QStringLiteral("0000000000"));
    EXPECT_EQ(sanofi.tdbTasaIVA->text(), QStringLiteral("00.00"));
    sanofi.tdbNumLinea->setText(QStringLiteral("7"));
    sanofi.tdbTasaIVA->setText(QStringLiteral("8"));
    sanofi.cmdAceptarSanofi->click();
    EXPECT_EQ(sanofi.tdbNumLinea->text(), QStringLiteral("0000"));
    sanofi.cmdModificarSanofi->click();
    EXPECT_EQ(sanofi.tdbNumLinea->text(), QStringLiteral("0007"));
    EXPECT_EQ(sanofi.tdbTasaIVA->text(), QStringLiteral("08.00"));
    EXPECT_EQ(sanofi.tdbUnidades->text(), QStringLiteral("0.00"));
}

class AddendaRejillaTimbrada : public EmpresaAddenda {
protected:

    void timbra(EmpresaReal::Guardado *g, cfdi40::ResultadoGeneracion *r)
    {
        QString e;
        *g = m_emp.empresa().captura(EmpresaReal::capturaFactura(), &e);
        ASSERT_GT(g->folio, 0) << e.toStdString();
        *r = m_emp.empresa().genera(*g, cfdi40::ModoGeneracion::Generar, m_ganchos);
        ASSERT_TRUE(r->timbrado) << r->errores.join(u'\n').toStdString() << r->timbre.mensaje.toStdString();
    }
    int filas(const EmpresaReal::Guardado &g, const char *nombre)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ADDENDA WHERE SERIE = ? AND FOLIO = ? AND NOMBREADDENDA = ?"),
                           {g.serie, g.folio, QLatin1String(nombre)})
            .toInt();
    }
    void busca(VentanaAddendaTimbrada &w, const EmpresaReal::Guardado &g)
    {
        w.txtSerie->setText(g.serie);
        w.txtFolio->setText(QString::number(g.folio));
        w.cmdBuscar->click();
        ASSERT_TRUE(w.encontrado()) << m_mensajes.box.texts().join(u'\n').toStdString();
    }
    // The final file: its only addenda block, and the SAT's check of it.
    xml::Node revisa(const EmpresaReal::Guardado &g, const cfdi40::ResultadoGeneracion &r, const char *nombre, xml::Document *d)
    {
        QFile f(m_emp.empresa().salida() + g.serie + QString::number(g.folio) + ".xml");
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray final = f.readAll();
        const auto c = cfdi40::prueba::revisarConSat(QStringLiteral("addenda_%1_").arg(QLatin1String(nombre)) + test::testEngineName(),
                                                     final, r.cadena);
        EXPECT_EQ(c.codigo, 0) << c.salida.toStdString();
        QString e;
        *d = xml::Document::parse(final, &e);
        EXPECT_FALSE(d->isNull()) << e.toStdString();
        if (d->isNull())
            return {};
        const xml::Node addenda = d->root().childElements().last();
        EXPECT_EQ(addenda.name(), QStringLiteral("cfdi:Addenda"));
        const QList<xml::Node> bloques = addenda.childElements();
        EXPECT_EQ(bloques.size(), 1);
        return bloques.value(0);
    }

};

TEST_F(AddendaRejillaTimbrada, CadaFormatoSeUneAlTimbradoYPasaLaRevision)
{
    EmpresaReal::Guardado g[3];
    cfdi40::ResultadoGeneracion r[3];
    for (int i = 0; i < 3; ++i)
        ASSERT_NO_FATAL_FAILURE(timbra(&g[i], &r[i]));
    xml::Document d;

    {
        frmAddendaMabe w(db());
        ASSERT_NO_FATAL_FAILURE(busca(w, g[0]));
        const int n = w.rejilla().cuenta();
        ASSERT_EQ(n, 2); // the invoice's lines, in order
        EXPECT_EQ(w.rejilla().celda(0, 0), QStringLiteral("SERV-1"));
        EXPECT_EQ(w.txtMoneda->currentText(), QStringLiteral("MXN"));
        w.txtOrdenCompra->setText(kRaro);
        w.txtcodigoproveedor->setText(kRaro);
        w.txtplantaentrega->setText(QStringLiteral("P1"));
        w.txtCP->setText(QStringLiteral("06300"));
        w.TDBNtasatraslado->setText(QStringLiteral("16"));
        w.cmdAlmacenar->click();
        EXPECT_TRUE(m_mensajes.box.contains(QStringLiteral("Información de Addenda MABE Almacenada.")))
            << m_mensajes.box.texts().join(u'\n').toStdString();
        EXPECT_EQ(filas(g[0], "MABE"), 12 + n);
        // The window stays open and needs a new search.
        EXPECT_FALSE(w.encontrado());
        w.cmdAlmacenar->click();
        EXPECT_EQ(m_mensajes.box.entries.last().text, kMsgSinDocumento);
        const xml::Node b = revisa(g[0], r[0], "mabe", &d);
        ASSERT_TRUE(b);
        EXPECT_EQ(b.name(), QStringLiteral("mabe:Factura"));
        EXPECT_EQ(b.attribute(QStringLiteral("ordenCompra")), kRaro);
        // The document's own date, as the stamped file states it.
        EXPECT_EQ(b.attribute(QStringLiteral("fecha")), d.root().attribute(QStringLiteral("Fecha")).left(10));
        const xml::Namespaces ns{{QStringLiteral("mabe"), kMabeNs}};
        EXPECT_EQ(b.selectNode(QStringLiteral("mabe:Total"), ns).attribute(QStringLiteral("importe")),
                  text::Format(Decimal::fromVariant(db().scalar(QStringLiteral("SELECT TOTAL FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"),
                                                                {g[0].serie, g[0].folio})),
                               QStringLiteral("0.00")));
    }
    {
        frmAddendaDupont w(db());
        ASSERT_NO_FATAL_FAILURE(busca(w, g[1]));
        EXPECT_EQ(w.TxtuniqueCreatorIdentification->text(), g[1].serie + QString::number(g[1].folio));
        w.CmdreferenceIdentification->setCurrentText(kRaro);
        w.CmdAgregarOrdenDeCompra->click();
        w.Txtname->setText(kRaro);
        w.cmdAlmacenar->click();
        EXPECT_TRUE(m_mensajes.box.contains(QStringLiteral("Información de Addenda DUPONT Almacenada.")));
        EXPECT_EQ(filas(g[1], "DUPONT"), 22);
        const xml::Node b = revisa(g[1], r[1], "dupont", &d);
        ASSERT_TRUE(b);
        EXPECT_EQ(b.selectNode(QStringLiteral("orderIdentification/referenceIdentification")).text(), kRaro);
    }
    {
        frmAddendaPilgrims w(db());
        ASSERT_NO_FATAL_FAILURE(busca(w, g[2]));
        w.txtProceso->setText(QStringLiteral("01"));
        for (const char *pedido : {"P1", "P2"}) {
            w.txtPedido->setText(QLatin1String(pedido));
            w.tdbPosicion->setText(QStringLiteral("10"));
            w.txtMaterial->setText(kRaro);
            w.cmdAgregarAddenda->click();
        }
        w.cmdAlmacenar->click();
        EXPECT_TRUE(m_mensajes.box.contains(QStringLiteral("Información de Addenda PILGRIMS Almacenada.")));
        EXPECT_EQ(filas(g[2], "PILGRIMS"), 3 + 2 * 4 + 1);
        const xml::Node b = revisa(g[2], r[2], "pilgrims", &d);
        ASSERT_TRUE(b);
        EXPECT_EQ(b.selectNode(QStringLiteral("Partida")).attribute(QStringLiteral("Pedido")), QStringLiteral("P2"));
        EXPECT_EQ(b.selectNode(QStringLiteral("Partida/Material")).text(), kRaro);
    }
}

// MABE's search keeps any serie and folio of a known type without looking the
// stamp up: a missing, unstamped or cancelled document is found silently,
// loads no line, and the store is refused for want of lines.
TEST_F(AddendaRejillaTimbrada, MabeGuardaLaSerieYFolioSinBuscarElTimbre)
{
    EmpresaReal::Guardado timbrado, cancelado;
    cfdi40::ResultadoGeneracion r;
    ASSERT_NO_FATAL_FAILURE(timbra(&timbrado, &r));
    ASSERT_NO_FATAL_FAILURE(timbra(&cancelado, &r));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET CANCELADA = 1 WHERE SERIE = ? AND FOLIO = ?"),
                          {cancelado.serie, cancelado.folio}));
    QString e;
    const EmpresaReal::Guardado sinTimbre = m_emp.empresa().captura(EmpresaReal::capturaFactura(), &e);
    ASSERT_GT(sinTimbre.folio, 0) << e.toStdString();
    const struct {
        const char *nombre;
        qint32 folio;
    } casos[] = {{"missing", timbrado.folio + 1000}, {"unstamped", sinTimbre.folio}, {"cancelled", cancelado.folio}};
    frmAddendaMabe w(db());
    EXPECT_EQ(w.MSFGfactura->model()->rowCount(), 1); // the header and one empty row
    for (const auto &c : casos) {
        // A document with lines first, so the grid has something to lose.
        ASSERT_NO_FATAL_FAILURE(busca(w, timbrado));
        ASSERT_EQ(w.rejilla().cuenta(), 2);
        m_mensajes.box.clear();
        w.txtFolio->setText(QString::number(c.folio));
        w.cmdBuscar->click();
        ASSERT_TRUE(w.encontrado()) << c.nombre;
        EXPECT_EQ(w.encontrado()->folio, c.folio) << c.nombre;
        EXPECT_TRUE(m_mensajes.box.entries.isEmpty()) << c.nombre << m_mensajes.box.texts().join(u'\n').toStdString();
        EXPECT_EQ(w.MSFGfactura->model()->rowCount(), 1) << c.nombre;
        EXPECT_TRUE(w.rejilla().sinLineas()) << c.nombre;
        w.txtOrdenCompra->setText(QStringLiteral("OC"));
        w.txtcodigoproveedor->setText(QStringLiteral("P"));
        w.txtplantaentrega->setText(QStringLiteral("P1"));
        w.txtCP->setText(QStringLiteral("06300"));
        w.cmdAlmacenar->click();
        ASSERT_EQ(m_mensajes.box.entries.size(), 1) << c.nombre;
        EXPECT_EQ(m_mensajes.box.entries[0].text, QStringLiteral("Las Partidas son requeridas")) << c.nombre;
        EXPECT_EQ(m_mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Warning) << c.nombre;
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ADDENDA WHERE NOMBREADDENDA = 'MABE'")).toInt(), 0) << c.nombre;
    }
    // A serie of no known type is still refused at the search, which then
    // leaves the grid as it was.
    ASSERT_NO_FATAL_FAILURE(busca(w, timbrado));
    m_mensajes.box.clear();
    w.txtSerie->setText(QStringLiteral("NOSERIE"));
    w.cmdBuscar->click();
    EXPECT_FALSE(w.encontrado());
    EXPECT_EQ(m_mensajes.box.texts(), QStringList{QStringLiteral("No Existe un Tipo de Documento.")});
    EXPECT_EQ(w.rejilla().cuenta(), 2);

    // The store takes the lines from the detail table as they stand, even
    // when the document was cancelled after the search.
    ASSERT_NO_FATAL_FAILURE(busca(w, timbrado));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET CANCELADA = 1 WHERE SERIE = ? AND FOLIO = ?"),
                          {timbrado.serie, timbrado.folio}));
    w.cmdAlmacenar->click();
    EXPECT_EQ(filas(timbrado, "MABE"), 12 + 2) << m_mensajes.box.texts().join(u'\n').toStdString();
}

} // namespace
