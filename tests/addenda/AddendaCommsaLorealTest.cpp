// The grid formats of COMMSA (AddendaAHM) and LOREAL (Interfactura): their
// lines under hostile input, the grid rows the windows keep, and one stamped
// invoice each, spliced and still valid for the SAT.

#include "Apoyo.h"
#include "ApoyoTimbrado.h"
#include "EmpresaAddenda.h"
#include "EmpresaReal.h"
#include "addenda/AddendaCommsa.h"
#include "addenda/AddendaLoreal.h"
#include "platform/text/Format.h"
#include "platform/ui/MessageBox.h"
#include "platform/xml/Dom.h"
#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"
#include "support/FakeAteb.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace nuv;
using namespace nuv::addenda;
using test::EmpresaReal;

namespace {

const QString kRaro = QStringLiteral("A&B<C>D\"E'F");
const QString kXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// The stored lines as the writer prints them, under a root that declares xsi.
xml::Document bloque(const QStringList &lineas)
{
    QString e;
    const QString texto = QStringLiteral("<r xmlns:xsi=\"%1\">\n%2\n</r>").arg(kXsi, lineas.join(u'\n'));
    xml::Document d = xml::Document::parse(texto.toUtf8(), &e);
    EXPECT_FALSE(d.isNull()) << e.toStdString() << "\n" << texto.toStdString();
    return d;
}

DatosCommsa commsa()
{
    DatosCommsa d;
    d.tipo = ListaTipoCommsa()[0];
    d.clase = ListaClaseCommsa()[4];
    d.sociedad = ListaSociedadCommsa()[0];
    d.division = ListaDivisionCommsa()[4];
    d.moneda = ListaMonedaCommsa()[2];
    d.correo = QStringLiteral(" compras@example.com");
    d.detalle = {{QStringLiteral("P1"), QStringLiteral("R1")}};
    return d;
}

TEST(AddendaCommsa, LineasDelBloque)
{
    const QString ns = QStringLiteral("http://www.ahmsa.com/xsd/AddendaAHM1");
    // Bare block: one order with one receipt.
    DatosCommsa d = commsa();
    QStringList l = LineasCommsa(d);
    ASSERT_EQ(l.size(), 10);
    EXPECT_EQ(l[1], QStringLiteral("<ahmsa:Documento Tipo=\"1\" Clase=\"HS\">"));
    EXPECT_EQ(l[2], QStringLiteral("<ahmsa:Encabezado NumSociedad=\"S001\" NumDivision=\"DIV \" NumProveedor=\"0000000000\" "
                                   "Correo=\" compras@example.com\" Moneda=\"EUR\"/>"));
    xml::Document x = bloque(l);
    const xml::Node raiz = x.root().childElements().value(0);
    EXPECT_EQ(raiz.name(), QStringLiteral("ahmsa:AddendaAHM"));
    EXPECT_EQ(raiz.namespaceUri(), ns);
    EXPECT_EQ(raiz.attribute(QStringLiteral("Version")), QStringLiteral("1.0"));

    // Everything on, hostile texts, an order that comes back after another.
    d.detalle = {{QStringLiteral("P1"), QStringLiteral("R1")},
                 {QStringLiteral("P1"), kRaro},
                 {QStringLiteral("P2"), QStringLiteral("R3")},
                 {QStringLiteral("P1"), QStringLiteral("R4")}};
    d.hojaServicio = d.transporte = d.cuentaPorPagar = d.liquidacion = d.anexos = true;
    d.numHojaServicio = kRaro;
    d.numCuentaPorPagar = QStringLiteral(" 7 ");
    d.ejercicio = QStringLiteral("2024");
    d.inicio = QDate(2024, 3, 5);
    d.fin = QDate(2024, 4, 30);
    d.archivos = {QString(5000, u'x'), kRaro};
    l = LineasCommsa(d);
    // 10 + 3 receipts + 2 more order open/close pairs + 4 references + anexos (2 + 2).
    EXPECT_EQ(l.size(), 10 + 3 + 4 + 4 + 4);
    EXPECT_TRUE(l.contains(QStringLiteral("<ahmsa:Transporte Num=\"\"/>")));
    EXPECT_TRUE(l.contains(QStringLiteral("<ahmsa:Liquidacion FechaInicio=\"05.03.2024\" FechaFin=\"30.04.2024\"/>")));
    x = bloque(l);
    const xml::Node detalle = x.root().childElements()[0].childElements()[0].childElements()[1];
    ASSERT_EQ(detalle.name(), QStringLiteral("ahmsa:Detalle"));
    const QList<xml::Node> hijos = detalle.childElements();
    ASSERT_EQ(hijos.size(), 7);
    QStringList pedidos;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(hijos[i].name(), QStringLiteral("ahmsa:Pedido"));
        pedidos << hijos[i].attribute(QStringLiteral("Num")) + u':' + QString::number(hijos[i].childElements().size());
    }
    EXPECT_EQ(pedidos, (QStringList{QStringLiteral("P1:2"), QStringLiteral("P2:1"), QStringLiteral("P1:1")}));
    EXPECT_EQ(hijos[0].childElements()[1].text(), kRaro);
    EXPECT_EQ(hijos[3].attribute(QStringLiteral("Num")), kRaro);
    EXPECT_EQ(hijos[5].attribute(QStringLiteral("Num")), QStringLiteral(" 7 "));
    const xml::Node anexos = x.root().childElements()[0].childElements()[0].childElements()[2];
    EXPECT_EQ(anexos.childElements().size(), 2);
    EXPECT_EQ(anexos.childElements()[1].text(), kRaro);

    // Anexos ticked with no file: open and close; files without the tick: nothing.
    d = commsa();
    d.anexos = true;
    l = LineasCommsa(d);
    EXPECT_EQ(l.mid(8, 2), (QStringList{QStringLiteral("<ahmsa:Anexos>"), QStringLiteral("</ahmsa:Anexos>")}));
    d.anexos = false;
    d.archivos = {QStringLiteral("a.pdf")};
    EXPECT_EQ(LineasCommsa(d).size(), 10);
}

TEST(AddendaCommsa, Validacion)
{
    const struct {
        const char *caso;
        std::function<void(DatosCommsa &)> cambia;
        QString mensaje;
    } casos[] = {
        {"complete", [](DatosCommsa &) {}, QString()},
        {"no type", [](DatosCommsa &d) { d.tipo.clear(); d.correo.clear(); }, QStringLiteral("El campo \"Enviar\" es requerido")},
        {"no division", [](DatosCommsa &d) { d.division.clear(); }, QStringLiteral("El campo \"Num Division\" es requerido")},
        {"blank e-mail passes", [](DatosCommsa &d) { d.correo = QStringLiteral(" "); }, QString()},
        {"no e-mail", [](DatosCommsa &d) { d.correo.clear(); }, QStringLiteral("El campo \"Correo\" es requerido")},
        {"no currency", [](DatosCommsa &d) { d.moneda.clear(); }, QStringLiteral("El campo \"Moneda\" es requerido")},
        {"one blank row", [](DatosCommsa &d) { d.detalle = {{QString(), QString()}}; },
         QStringLiteral("El Pedido y la Recepción es requerida")},
        {"no rows", [](DatosCommsa &d) { d.detalle.clear(); }, QStringLiteral("El Pedido y la Recepción es requerida")},
        {"receipt without order", [](DatosCommsa &d) { d.detalle = {{QString(), QStringLiteral("R")}}; }, QString()},
    };
    for (const auto &c : casos) {
        DatosCommsa d = commsa();
        c.cambia(d);
        EXPECT_EQ(ValidarCommsa(d), c.mensaje) << c.caso;
    }
}

TEST(RejillaAddenda, ReemplazarLineasEnBlancoYPintado)
{
    RejillaAddenda r({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_TRUE(r.sinLineas());
    EXPECT_FALSE(r.reemplazar(0, {QStringLiteral("x")})); // no row to replace
    r.agregar({QStringLiteral("a"), QStringLiteral("1")});
    r.agregar({QStringLiteral("b"), QStringLiteral("2"), QStringLiteral("extra")});
    ASSERT_TRUE(r.reemplazar(1, {QStringLiteral("B")}));
    EXPECT_EQ(r.filas(), (QList<QStringList>{{"a", "1"}, {"B", ""}})); // padded and cut to the titles

    // A grid that was never filled keeps one blank line: it is no line at all.
    const struct {
        QList<QStringList> filas;
        bool sinLineas;
    } casos[] = {
        {{}, true},
        {{{"", ""}}, true},
        {{{" ", "\t"}}, true},
        {{{"", "x"}}, false},
        {{{"", ""}, {"", ""}}, false}, // two rows are content, like the grids' own check
    };
    for (const auto &c : casos) {
        r.cargar(c.filas);
        EXPECT_EQ(r.sinLineas(), c.sinLineas) << c.filas.size();
    }

    // Painting shows one blank row while empty and keeps the selected row.
    auto t = std::make_unique<QTableWidget>();
    PreparaRejilla(t.get(), r.titulos(), {50, 50});
    r.vaciar();
    PintarRejilla(t.get(), r);
    ASSERT_EQ(t->rowCount(), 1);
    EXPECT_EQ(t->item(0, 0)->text(), QString());
    r.cargar({{"1", "x"}, {"2", "y"}, {"3", "z"}});
    PintarRejilla(t.get(), r);
    t->setCurrentCell(2, 0);
    r.eliminar(0);
    PintarRejilla(t.get(), r);
    EXPECT_EQ(t->rowCount(), 2);
    EXPECT_EQ(t->item(1, 1)->text(), QStringLiteral("z"));
    EXPECT_FALSE(t->item(0, 0)->flags() & Qt::ItemIsEditable);
}

DatosLoreal loreal()
{
    DatosLoreal d;
    d.riEmisor = d.riReceptor = d.folioOrdenCompra = d.numProveedor = d.cargoTipo = d.condicionPago = QStringLiteral("X");
    d.observaciones = kRaro;
    d.ivaPct = QStringLiteral("16");
    d.iva = QStringLiteral("1234.5");
    d.subtotal = QStringLiteral("7715.625");
    d.total = QStringLiteral("-0.001");
    return d;
}

TEST(AddendaLoreal, MascarasYFilasDelCuerpo)
{
    const struct {
        const char *caso;
        QList<ImpuestoLoreal> trasladados;
        QString iva, pct;
    } casos[] = {
        {"no tax", {}, QStringLiteral("0.00"), QStringLiteral("00")},
        // Taxes by the name the save stores in IMPUESTOS.IMPUESTO.
        {"IVA 8%", {{QStringLiteral("IVA"), text::Decimal::fromString(QStringLiteral("0.080000")),
                     text::Decimal::fromString(QStringLiteral("0.2"))}},
         QStringLiteral("0.20"), QStringLiteral("08")},
        {"IEPS before IVA", {{QStringLiteral("IEPS"), text::Decimal::fromString(QStringLiteral("0.265")), text::Decimal(9)},
                             {QStringLiteral("IVA"), text::Decimal::fromString(QStringLiteral("0.16")),
                              text::Decimal::fromString(QStringLiteral("16.005"))}},
         QStringLiteral("16.01"), QStringLiteral("16")},
        {"IEPS alone", {{QStringLiteral("IEPS"), text::Decimal::fromString(QStringLiteral("0.265")), text::Decimal(9)}},
         QStringLiteral("9.00"), QStringLiteral("27")},
        {"older rows by key", {{QStringLiteral("003"), text::Decimal::fromString(QStringLiteral("0.265")), text::Decimal(9)},
                               {QStringLiteral("002"), text::Decimal::fromString(QStringLiteral("0.16")), text::Decimal(16)}},
         QStringLiteral("16.00"), QStringLiteral("16")},
    };
    for (const auto &c : casos) {
        LineaLoreal l;
        l.partida = 3;
        l.descripcion = kRaro;
        l.cantidad = text::Decimal::fromString(QStringLiteral("2.5"));
        l.precio = text::Decimal::fromString(QStringLiteral("1234567.891"));
        l.importe = text::Decimal::fromString(QStringLiteral("3086419.7275"));
        l.trasladados = c.trasladados;
        const QStringList f = FilaCuerpoLoreal(l);
        EXPECT_EQ(f, (QStringList{QStringLiteral("2.50"), kRaro, QStringLiteral("1234567.89"), QStringLiteral("3086419.73"),
                                  QString(), QStringLiteral("00003"), c.iva, c.pct}))
            << c.caso;
    }
    EXPECT_EQ(MascaraEntera(QStringLiteral("7"), 5), QStringLiteral("00007"));
    EXPECT_EQ(MascaraEntera(QStringLiteral("A-7"), 5), QStringLiteral("A-7"));
    EXPECT_EQ(MascaraImporte(QString()), QString());
}

TEST(AddendaLoreal, LineasDelBloque)
{
    DocumentoEncontrado doc{QStringLiteral("A"), 42, QStringLiteral("FACTURAS"), QStringLiteral("DETFAC")};
    DatosLoreal d = loreal();
    d.cuerpo = {{QStringLiteral("2.5"), kRaro, QStringLiteral("1"), QStringLiteral("2.5"), QString(1000, u'u'),
                 QStringLiteral("00003"), QStringLiteral("0.4"), QStringLiteral("8")},
                {QStringLiteral("1"), QStringLiteral(" "), QStringLiteral("0"), QStringLiteral("0"), QString(),
                 QStringLiteral("00004"), QStringLiteral("0"), QStringLiteral("0")}};
    const QStringList l = LineasLoreal(doc, d);
    ASSERT_EQ(l.size(), 8);
    EXPECT_TRUE(l[0].startsWith(QStringLiteral("\t\t<if:FacturaInterfactura TipoDocumento=\"Factura\" schemaLocation=\"")));
    EXPECT_TRUE(l[3].startsWith(QStringLiteral("\t\t\t<if:Encabezado Moneda=\"MXN\" FolioOrdenCompra=\"X\" "
                                               "FolioNotaRecepcion=\"\" Fecha=\"2021-05-29T10:00:00\" Folio=\"42\" Serie=\"A\"")));
    EXPECT_TRUE(l[3].endsWith(QStringLiteral("\" >")));
    EXPECT_TRUE(l[4].startsWith(QStringLiteral("\t\t\t\t<if:Cuerpo Cantidad=\"2.50\" Concepto=\"A&amp;B&lt;C&gt;D&quot;E&apos;F\"")));
    EXPECT_EQ(l.last(), QStringLiteral("\t\t</if:FacturaInterfactura>"));
    const xml::Document x = bloque(l);
    const xml::Node raiz = x.root().childElements().value(0);
    EXPECT_EQ(raiz.namespaceUri(), QStringLiteral("http://www.interfactura.com/Schemas/Documentos"));
    const xml::Node enc = raiz.childElements().value(2);
    EXPECT_EQ(enc.attribute(QStringLiteral("Iva")), QStringLiteral("1234.50"));
    EXPECT_EQ(enc.attribute(QStringLiteral("Subtotal")), QStringLiteral("7715.63"));
    EXPECT_EQ(enc.attribute(QStringLiteral("Total")), QStringLiteral("0.00"));
    EXPECT_EQ(enc.attribute(QStringLiteral("Observaciones")), kRaro);
    const QList<xml::Node> cuerpo = enc.childElements();
    ASSERT_EQ(cuerpo.size(), 2);
    EXPECT_EQ(cuerpo[0].attribute(QStringLiteral("Concepto")), kRaro);
    EXPECT_EQ(cuerpo[0].attribute(QStringLiteral("Iva")), QStringLiteral("0.40"));
    EXPECT_EQ(cuerpo[0].attribute(QStringLiteral("IVAPCT")), QStringLiteral("08"));
    EXPECT_EQ(cuerpo[1].attribute(QStringLiteral("Concepto")), QStringLiteral(" "));
    EXPECT_EQ(cuerpo[1].attribute(QStringLiteral("IVAPCT")), QStringLiteral("00"));

    const struct {
        const char *caso;
        std::function<void(DatosLoreal &)> cambia;
        bool cuerpoVacio;
        QString mensaje;
    } casos[] = {
        {"complete", [](DatosLoreal &) {}, false, QString()},
        {"blank issuer passes", [](DatosLoreal &d) { d.riEmisor = QStringLiteral(" "); }, false, QString()},
        {"no receiver", [](DatosLoreal &d) { d.riReceptor.clear(); d.iva.clear(); }, true,
         QStringLiteral("El \"RI Receptor\" es requerido")},
        {"no IVA", [](DatosLoreal &d) { d.iva.clear(); }, true, QStringLiteral("El \"IVA\" es requerido")},
        {"no remarks", [](DatosLoreal &d) { d.observaciones.clear(); }, false, QStringLiteral("Las \"Observaciones\" son requeridas")},
        {"no body", [](DatosLoreal &) {}, true, QStringLiteral("Falta Información en la Tabla de Cuerpo.")},
    };
    for (const auto &c : casos) {
        DatosLoreal v = loreal();
        c.cambia(v);
        EXPECT_EQ(ValidarLoreal(v, c.cuerpoVacio), c.mensaje) << c.caso;
    }
}

class CommsaLorealVentana : public EmpresaAddenda {
protected:
    void SetUp() override
    {
        EmpresaAddenda::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QString e;
        EmpresaReal::Captura c = EmpresaReal::capturaFactura();
        c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("2.5"), {}},
                    {QStringLiteral("HON-1"), QStringLiteral("1"), {}},
                    {QStringLiteral("TOR-1"), QStringLiteral("10"), {}}};
        m_g = m_emp.empresa().captura(c, &e);
        ASSERT_GT(m_g.folio, 0) << e.toStdString();
        m_r = m_emp.empresa().genera(m_g, cfdi40::ModoGeneracion::Generar, m_ganchos);
        ASSERT_TRUE(m_r.timbrado) << m_r.errores.join(u'\n').toStdString();
    }
    db::Db &db() { return m_emp.db(); }
    QStringList lineas(const QString &nombre)
    {
        QStringList r;
        db::Query q = db().query(QStringLiteral("SELECT PARTIDA, VALORCAMPO FROM ADDENDA WHERE SERIE = ? AND FOLIO = ? AND "
                                                "NOMBREADDENDA = ? ORDER BY PARTIDA"),
                                 {m_g.serie, m_g.folio, nombre});
        while (q.next()) {
            EXPECT_EQ(q.integer(QStringLiteral("PARTIDA")), r.size() + 1);
            r << q.text(QStringLiteral("VALORCAMPO"));
        }
        return r;
    }
    void busca(VentanaAddendaTimbrada &w)
    {
        w.txtSerie->setText(m_g.serie);
        w.txtFolio->setText(QString::number(m_g.folio));
        w.cmdBuscar->click();
        ASSERT_TRUE(w.encontrado()) << m_mensajes.box.texts().join(u'\n').toStdString();
    }
    // The spliced file passes the SAT's check with the stamped cadena; gives
    // the addenda's block.
    xml::Node revisa(const char *caso, xml::Document *d)
    {
        QFile f(m_emp.empresa().salida() + m_g.serie + QString::number(m_g.folio) + ".xml");
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray final = f.readAll();
        const auto c = cfdi40::prueba::revisarConSat(QLatin1String(caso) + test::testEngineName(), final, m_r.cadena);
        EXPECT_EQ(c.codigo, 0) << c.salida.toStdString();
        QString e;
        *d = xml::Document::parse(final, &e);
        EXPECT_FALSE(d->isNull()) << e.toStdString();
        const xml::Node a = d->root().childElements().last();
        EXPECT_EQ(a.name(), QStringLiteral("cfdi:Addenda"));
        return a.childElements().value(0);
    }

    EmpresaReal::Guardado m_g;
    cfdi40::ResultadoGeneracion m_r;
};

TEST_F(CommsaLorealVentana, CommsaDesdeLaVentana)
{
    frmAddendaCommsa w(db());
    auto fila = [](QLineEdit *a, QLineEdit *b, const QString &x, const QString &y) {
        a->setText(x);
        if (b)
            b->setText(y);
    };
    // Modify on an empty grid does nothing; the first add fills the blank row.
    w.cmdUpdDetCommsa->click();
    EXPECT_EQ(w.MSFGCommsaDet->rowCount(), 1);
    fila(w.TxtPedido, w.TxtRecepcion, QStringLiteral("P1"), QStringLiteral("R1"));
    w.cmdAddDetCommsa->click();
    EXPECT_EQ(w.MSFGCommsaDet->rowCount(), 1);
    EXPECT_TRUE(w.TxtPedido->text().isEmpty());
    // Deleting the only row leaves one blank row and says so.
    w.MSFGCommsaDet->setCurrentCell(0, 0);
    w.cmdDelDetCommsa->click();
    EXPECT_EQ(w.detalle().cuenta(), 0);
    EXPECT_EQ(w.MSFGCommsaDet->rowCount(), 1);
    ASSERT_FALSE(m_mensajes.box.entries.isEmpty());
    EXPECT_EQ(m_mensajes.box.entries.last().title, QStringLiteral("NUVCFDI (validando Partidas)"));
    for (auto [p, r] : {std::pair{"P1", "R1"}, {"P1", "R2"}, {"P2", "R3"}}) {
        fila(w.TxtPedido, w.TxtRecepcion, QLatin1String(p), QLatin1String(r));
        w.cmdAddDetCommsa->click();
    }
    // Modify in Detalle, add in Anexos: each section keeps its own state.
    w.MSFGCommsaDet->setCurrentCell(1, 0);
    w.cmdUpdDetCommsa->click();
    EXPECT_EQ(w.TxtRecepcion->text(), QStringLiteral("R2"));
    fila(w.TxtArchivo, nullptr, kRaro, {});
    w.cmdAddAnxCommsa->click();
    EXPECT_EQ(w.anexos().cuenta(), 1);
    w.TxtRecepcion->setText(kRaro);
    w.cmdAddDetCommsa->click();
    EXPECT_EQ(w.detalle().cuenta(), 3);
    EXPECT_EQ(w.detalle().filas()[1][1], kRaro);

    w.cmdAlmacenar->click();
    EXPECT_EQ(m_mensajes.box.entries.last().text, QStringLiteral("Busque la Serie y Folio donde se agregará la Addenda. Dar Click en Buscar."));
    ASSERT_NO_FATAL_FAILURE(busca(w));
    w.CmbEnviar->setCurrentIndex(0);
    w.CmbClase->setCurrentIndex(0);
    w.CmbSociedad->setCurrentIndex(0);
    w.CmbNumDivision->setCurrentIndex(4);
    w.cmbTipoMoneda->setCurrentIndex(0);
    w.cmdAlmacenar->click();
    EXPECT_EQ(m_mensajes.box.entries.last().text, QStringLiteral("El campo \"Correo\" es requerido"));
    w.TxtCorreo->setText(QStringLiteral("a@b.mx"));
    w.ChkLiquidacion->setChecked(true);
    w.DTPinicio->setDate(QDate(2024, 3, 5));
    w.DTPfin->setDate(QDate(2024, 4, 30));
    w.ChkAnxs->setChecked(true);
    w.cmdAlmacenar->click();
    EXPECT_EQ(m_mensajes.box.entries.last().text, QStringLiteral("Información de Addenda COMMSA Almacenada."))
        << m_mensajes.box.texts().join(u'\n').toStdString();
    const QStringList l = lineas(QStringLiteral("COMMSA"));
    EXPECT_EQ(l.size(), 10 + 2 + 2 + 1 + 3);

    xml::Document d;
    const xml::Node b = revisa("addenda_commsa_", &d);
    EXPECT_EQ(b.name(), QStringLiteral("ahmsa:AddendaAHM"));
    const xml::Node det = b.childElements()[0].childElements()[1];
    EXPECT_EQ(det.childElements()[0].childElements()[1].text(), kRaro);
    EXPECT_EQ(det.childElements()[2].attribute(QStringLiteral("FechaFin")), QStringLiteral("30.04.2024"));
    EXPECT_EQ(b.childElements()[0].childElements()[2].childElements()[0].text(), kRaro);
}

TEST_F(CommsaLorealVentana, LorealCargaLasPartidasYSeUneAlTimbrado)
{
    frmAddendaLoreal w(db());
    ASSERT_NO_FATAL_FAILURE(busca(w));
    EXPECT_EQ(w.txtMoneda->text(), QStringLiteral("MXN"));
    EXPECT_EQ(w.TxtIvaPct->text(), QStringLiteral("16"));
    const QString total = db().scalar(QStringLiteral("SELECT TOTAL FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {m_g.serie, m_g.folio})
                              .toString();
    EXPECT_EQ(ValorNumero(w.TxtTotal), text::Decimal::fromString(total));
    EXPECT_EQ(w.TxtTotal->text(), text::Format(text::Decimal::fromString(total), QStringLiteral("$#,###,###,###,##0.00"))); // shown as money
    // One row per line in line order; the honorarium's withheld ISR is not its Iva.
    ASSERT_EQ(w.cuerpo().cuenta(), 3);
    const QList<QStringList> &f = w.cuerpo().filas();
    EXPECT_EQ(f[0][kCantidad], QStringLiteral("2.50"));
    EXPECT_EQ(f[0][kPartida], QStringLiteral("00001"));
    EXPECT_EQ(f[1][kPartida], QStringLiteral("00002"));
    EXPECT_EQ(f[1][kIva], QStringLiteral("160.00"));
    EXPECT_EQ(f[1][kIvaPct], QStringLiteral("16"));
    EXPECT_EQ(f[2][kIva], QStringLiteral("4.00"));
    // With nothing clicked the first line is the selected one.
    m_mensajes.box.answers = {false};
    w.Command1->click();
    EXPECT_EQ(m_mensajes.box.entries.last().text, QStringLiteral("Seguro de eliminar la partida seleccionada"));
    EXPECT_EQ(w.cuerpo().cuenta(), 3);

    // Searching again gives the same three rows and ends a modification.
    w.modificarPartida(2);
    w.cmdBuscar->click();
    EXPECT_EQ(w.cuerpo().cuenta(), 3);
    EXPECT_FALSE(w.cuerpo().enModificacion());

    // Modify row 1, refuse its deletion, delete another.
    w.modificarPartida(0);
    w.TxtConceptoPartida->setText(kRaro);
    w.MSFGCuerpo->setCurrentCell(0, 0);
    w.Command1->click();
    EXPECT_EQ(m_mensajes.box.entries.last().text, QStringLiteral("No puede eliminar una partida que se esta modificando"));
    w.guardarPartida();
    EXPECT_EQ(w.TxtIVAPCTPartida->text(), QStringLiteral("0"));
    EXPECT_EQ(w.TxtIvaPct->text(), QStringLiteral("16"));
    m_mensajes.box.answers = {true};
    w.MSFGCuerpo->setCurrentCell(2, 0);
    w.Command1->click();
    ASSERT_EQ(w.cuerpo().cuenta(), 2);
    EXPECT_EQ(w.cuerpo().filas()[0][kConcepto], kRaro);

    w.cmdAlmacenar->click();
    EXPECT_EQ(m_mensajes.box.entries.last().text, QStringLiteral("El \"RI Emisor\" es requerido"));
    for (QLineEdit *e : {w.TxtRIEmisor, w.TxtRIReceptor, w.TxtFolioOrdenCompra, w.TxtNumProveedor, w.TxtCargoTipo,
                         w.txtObservaciones, w.TxtCondicionPago})
        e->setText(kRaro);
    // The block carries the found document's serie and folio, whatever is typed afterwards.
    w.txtFolio->setText(QStringLiteral("999"));
    w.cmdAlmacenar->click();
    EXPECT_EQ(m_mensajes.box.entries.last().text, QStringLiteral("Información de Addenda Loreal Almacenada."))
        << m_mensajes.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(lineas(QStringLiteral("LOREAL")).size(), 8);

    xml::Document d;
    const xml::Node b = revisa("addenda_loreal_", &d);
    EXPECT_EQ(b.name(), QStringLiteral("if:FacturaInterfactura"));
    const xml::Node enc = b.childElements().value(2);
    EXPECT_EQ(enc.attribute(QStringLiteral("Folio")), QString::number(m_g.folio));
    EXPECT_EQ(enc.attribute(QStringLiteral("Fecha")), d.root().attribute(QStringLiteral("Fecha")));
    EXPECT_EQ(enc.attribute(QStringLiteral("Total")), d.root().attribute(QStringLiteral("Total")));
    EXPECT_EQ(enc.attribute(QStringLiteral("CondicionPago")), kRaro);
    ASSERT_EQ(enc.childElements().size(), 2);
    EXPECT_EQ(enc.childElements()[0].attribute(QStringLiteral("Concepto")), kRaro);
}

// The header alone makes a document found; lines load only from a stamped
// document still valid, and only those with a transferred tax.
TEST_F(CommsaLorealVentana, LorealEncuentraElEncabezadoYSoloLineasVigentes)
{
    QString e;
    const EmpresaReal::Guardado traslado = m_emp.empresa().captura(EmpresaReal::capturaTraslado(), &e);
    ASSERT_GT(traslado.folio, 0) << e.toStdString();
    ASSERT_TRUE(m_emp.empresa().genera(traslado, cfdi40::ModoGeneracion::Generar, m_ganchos).timbrado);
    const EmpresaReal::Guardado sinTimbre = m_emp.empresa().captura(EmpresaReal::capturaFactura(), &e);
    ASSERT_GT(sinTimbre.folio, 0) << e.toStdString();
    const EmpresaReal::Guardado timbrada = m_g;
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET CANCELADA = 1 WHERE SERIE = ? AND FOLIO = ?"),
                          {timbrada.serie, timbrada.folio}));
    const struct {
        const char *caso;
        EmpresaReal::Guardado g;
        const char *tabla;
    } casos[] = {{"transfer without line taxes", traslado, "TRASLADOS"},
                 {"not stamped", sinTimbre, "FACTURAS"},
                 {"cancelled", timbrada, "FACTURAS"}};
    for (const auto &c : casos) {
        frmAddendaLoreal w(db());
        m_mensajes.box.clear();
        m_g = c.g;
        ASSERT_NO_FATAL_FAILURE(busca(w)) << c.caso;
        EXPECT_TRUE(m_mensajes.box.entries.isEmpty()) << c.caso;
        const QString total = db().scalar(QStringLiteral("SELECT TOTAL FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(QLatin1String(c.tabla)),
                                          {c.g.serie, c.g.folio})
                                  .toString();
        EXPECT_EQ(ValorNumero(w.TxtTotal), text::Decimal::fromString(total)) << c.caso;
        EXPECT_EQ(w.cuerpo().cuenta(), 0) << c.caso;
        EXPECT_EQ(w.MSFGCuerpo->rowCount(), 1) << c.caso;
        for (QLineEdit *x : {w.TxtRIEmisor, w.TxtRIReceptor, w.TxtFolioOrdenCompra, w.TxtNumProveedor, w.TxtCargoTipo,
                             w.txtObservaciones, w.TxtCondicionPago})
            x->setText(QStringLiteral("x"));
        w.cmdAlmacenar->click();
        EXPECT_EQ(m_mensajes.box.entries.last().text, QStringLiteral("Falta Información en la Tabla de Cuerpo.")) << c.caso;
    }

    // A serie of a known type whose folio has no header.
    frmAddendaLoreal w(db());
    m_mensajes.box.clear();
    w.txtSerie->setText(timbrada.serie);
    w.txtFolio->setText(QString::number(timbrada.folio + 1000));
    w.TxtTotal->setText(QStringLiteral("1.00"));
    w.cmdBuscar->click();
    EXPECT_FALSE(w.encontrado());
    ASSERT_EQ(m_mensajes.box.entries.size(), 1);
    EXPECT_EQ(m_mensajes.box.entries[0].text, QStringLiteral("No se encontró el documento o no es una factura, verifique"));
    EXPECT_EQ(m_mensajes.box.entries[0].title, QStringLiteral("Documento no encontrado"));
    EXPECT_EQ(m_mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Warning);
    EXPECT_EQ(w.TxtTotal->text(), QStringLiteral("1.00"));
}

} // namespace
