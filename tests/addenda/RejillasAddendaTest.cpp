// Buyer addenda edited as line grids (ASOFARMA, SANOFI, PEPSICO): their
// blocks under hostile input, the grid's modify and delete, and one stamped
// invoice given all three through their windows, still valid for the SAT.

#include "Apoyo.h"
#include "ApoyoTimbrado.h"
#include "EmpresaAddenda.h"
#include "EmpresaReal.h"
#include "addenda/AddendaAsofarma.h"
#include "addenda/AddendaPepsico.h"
#include "addenda/AddendaSanofi.h"
#include "platform/ui/MessageBox.h"
#include "platform/xml/Dom.h"
#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"
#include "support/FakeAteb.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"

#include <memory>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::addenda;
using test::EmpresaReal;
using text::Decimal;

namespace {

// Holds the five characters XML has to escape, so a value written raw breaks the block or comes
// back changed. It must stay above kLargo, which is built from it at start-up and ends up 3011
// characters long.
const QString kRaro = QStringLiteral("A&B<C>D\"E'F");
const QString kLargo = QString(3000, u'x') + kRaro;

Decimal d(const char *s)
{
    return Decimal::fromString(QLatin1String(s));
}

// The lines as the splice wraps them; null when not well-formed.
xml::Node bloque(const QStringList &lineas, xml::Document *doc)
{
    // The wrapper declares just the cfdi and xsi prefixes. A block that uses another one, as
    // SANOFI's does, has to declare it on its own root or the parse fails here. The result is the
    // first element inside the wrapper, and the parsed document goes to the caller's variable.
    QString e;
    *doc = xml::Document::parse(QByteArray("<cfdi:Addenda xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
                                           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">") +
                                    lineas.join(QStringLiteral("\r\n")).toUtf8() + "</cfdi:Addenda>",
                                &e);
    // Not an ASSERT, because those can't be used in a function that returns a value. The test goes
    // on with a null node, which is why callers assert the result before reading it.
    EXPECT_FALSE(doc->isNull()) << e.toStdString() << "\n" << lineas.join(u'\n').toStdString();
    return doc->isNull() ? xml::Node() : doc->root().childElements().value(0);
}

TEST(RejillasAddenda, AsofarmaPorNumeroDeImpuestos)
{
    // The ampersand in the serie shows that values from the found document are escaped like those
    // typed by the user.
    const DocumentoEncontrado doc{QStringLiteral("A&1"), 42, QStringLiteral("FACTURAS"), QStringLiteral("DETFAC")};
    const DatosAsofarma datos{kRaro, kLargo, QStringLiteral("  <oc")};
    // The last two lists hold one expected value per row of filas and are read with the same
    // index, so a new case needs all three at equal length.
    const struct {
        const char *caso;
        QList<QStringList> filas;
        QStringList acreditable, devengado;
    } casos[] = {
        {"no tax rows", {}, {}, {}},
        {"one transferred tax", {FilaAsofarma(1, d("16"), d("0"), kRaro)}, {"16.00"}, {"0.00"}},
        {"transferred and withheld",
         {{"SERV-1", "1", "Traslado", "16", "0", "0"}, {"SERV-1", "1", "Retencion", "0", "10.67", "0"}},
         {"16.00", "0.00"},
         {"0.00", "10.67"}},
        {"no grouping, zero registered", {FilaAsofarma(1, d("12345.5"), d("0"), ""), FilaAsofarma(2, d("0"), d("0"), "")},
         {"12345.50", "0.00"}, {"0.00", "0.00"}},
    };
    // The row's kind follows from its amounts: 0 and 0 give an empty cell, 0 and 3 give
    // "Retencion".
    EXPECT_EQ(FilaAsofarma(2, d("0"), d("0"), {})[kAsoRetTras], QString());
    EXPECT_EQ(FilaAsofarma(2, d("0"), d("3"), {})[kAsoRetTras], QStringLiteral("Retencion"));
    for (const auto &c : casos) {
        const QStringList l = LineasAsofarma(datos, doc, c.filas);
        // Four lines are fixed: the root and Partidas tags, opened and closed. Two rows give 6
        // lines, with the rows at indexes 2 and 3.
        ASSERT_EQ(l.size(), 4 + c.filas.size()) << c.caso;
        EXPECT_TRUE(l[0].startsWith(QStringLiteral("\t\t<ASONIOSCOC tipoProveedor=\""))) << c.caso;
        EXPECT_EQ(l[1], QStringLiteral("\t\t\t\t<Partidas>"));
        EXPECT_EQ(l.last(), QStringLiteral("\t\t</ASONIOSCOC>"));
        xml::Document x;
        const xml::Node raiz = bloque(l, &x);
        ASSERT_TRUE(raiz) << c.caso;
        EXPECT_EQ(raiz.attribute(QStringLiteral("tipoProveedor")), kRaro);
        EXPECT_EQ(raiz.attribute(QStringLiteral("noProveedor")), kLargo);
        EXPECT_EQ(raiz.attribute(QStringLiteral("ordenCompra")), QStringLiteral("  <oc")); // not trimmed
        EXPECT_EQ(raiz.attribute(QStringLiteral("serie")), QStringLiteral("A&1"));
        EXPECT_EQ(raiz.attribute(QStringLiteral("folio")), QStringLiteral("42"));
        const QList<xml::Node> p = raiz.selectNode(QStringLiteral("Partidas")).childElements();
        ASSERT_EQ(p.size(), c.filas.size()) << c.caso;
        for (int i = 0; i < p.size(); ++i) {
            // noPartida is the position in the grid counted from 1, so the row at index 0 is
            // written as 1.
            EXPECT_TRUE(l[2 + i].startsWith(QStringLiteral("\t\t\t\t\t<Partida noPartida=\"%1\"").arg(i + 1)));
            // Checked on the raw text because the blanks around this equals sign vanish once the
            // XML is parsed.
            EXPECT_TRUE(l[2 + i].contains(QStringLiteral(" Otros = \""))) << l[2 + i].toStdString();
            EXPECT_EQ(p[i].attribute(QStringLiteral("ivaAcreditable")), c.acreditable[i]) << c.caso;
            EXPECT_EQ(p[i].attribute(QStringLiteral("ivaDevengado")), c.devengado[i]) << c.caso;
            // Otros comes back exactly as the cell held it, whereas the two amounts above are
            // rewritten with two decimals and no thousands separator, as in 12345.5 to "12345.50".
            EXPECT_EQ(p[i].attribute(QStringLiteral("Otros")), c.filas[i][kAsoOtros]) << c.caso;
        }
    }
}

TEST(RejillasAddenda, SanofiCabeceraYDetalles)
{
    EncabezadoSanofi e;
    e.tipoDocto = QStringLiteral("01-factura"); // not the item: empty type
    e.moneda = QStringLiteral("MXN");
    // The blanks at both ends must be gone from the block, while the special characters between
    // them stay, escaped.
    e.observaciones = QStringLiteral("  ") + kRaro + QStringLiteral(" ");
    e.correo = QStringLiteral(" a@b.mx ");
    e.disponibles = {kRaro, QString(), QStringLiteral(" 0 "), kLargo};
    DetalleSanofi det;
    det.numLinea = 7;
    det.unidades = d("2.5");
    det.precio = d("12345.675");
    det.tasaIva = d("8");
    det.unidadMedida = QStringLiteral("KG");
    det.disponibles[0] = kRaro;
    // CeldasSanofi starts at the line number, so the article and its description are put in front
    // to make a full grid row.
    QStringList fila = QStringList{QStringLiteral("ART"), QStringLiteral("desc")} + CeldasSanofi(det);
    EXPECT_EQ(fila.mid(kSanNumLinea, 9),
              (QStringList{"0007", "0000000000", "0000000000", "2.50", "12345.68", "0.00", "KG", "08.00", "0.00"}));
    det.tasaIva = Decimal();
    // CeldasSanofi's list lacks the columns before kSanNumLinea, so a grid column has to be
    // shifted by that much to index it. A default rate still prints in full as "00.00".
    EXPECT_EQ(CeldasSanofi(det)[kSanTasaIva - kSanNumLinea], QStringLiteral("00.00"));
    QStringList fila2 = fila, fila3 = fila;
    // The unit cell may hold a code and a name joined by " - ", and the block takes what comes
    // before it: "PZ - PIEZA" gives PZ, " - X" gives an empty unit, and plain "KG" goes out whole.
    fila2[kSanUnidadMedida] = QStringLiteral("PZ - PIEZA");
    fila3[kSanUnidadMedida] = QStringLiteral(" - X");

    EXPECT_EQ(ValidarSanofi(e, {}), QStringLiteral("Es necesario agregar Partidas en la Tabla"));
    EncabezadoSanofi sinMoneda = e;
    sinMoneda.moneda.clear();
    sinMoneda.numOrden.clear();
    // With the currency and the order number both blank, the message names the currency.
    EXPECT_EQ(ValidarSanofi(sinMoneda, {fila}), QStringLiteral("El campo \"Moneda\" es requerido"));

    for (const QList<QStringList> &filas : {QList<QStringList>{}, QList<QStringList>{fila, fila2, fila3}}) {
        const QStringList l = LineasSanofi(e, filas);
        // Seventeen lines come before the details and two after. Each detail adds 17 more, its two
        // tags and 15 fields, so three rows make 19 + 51 = 70 lines.
        ASSERT_EQ(l.size(), 19 + 17 * filas.size());
        EXPECT_TRUE(l[0].startsWith(QStringLiteral("<sanofi:sanofi xmlns:sanofi=\""))) << l[0].toStdString();
        EXPECT_TRUE(l[0].endsWith(QStringLiteral("/sanofi.xsd\">")));
        EXPECT_EQ(l[3], QStringLiteral("\t\t\t<sanofi:TIPO_DOCTO></sanofi:TIPO_DOCTO>"));
        EXPECT_EQ(l[6], QStringLiteral("\t\t\t<sanofi:FCTCONV>1.0000</sanofi:FCTCONV>"));
        EXPECT_EQ(l[10], QStringLiteral("\t\t\t<sanofi:OBSERVACIONES>A&amp;B&lt;C&gt;D&quot;E&apos;F</sanofi:OBSERVACIONES>"));
        EXPECT_EQ(l.last(), QStringLiteral("</sanofi:sanofi>"));
        xml::Document x;
        const xml::Node raiz = bloque(l, &x);
        ASSERT_TRUE(raiz);
        // The prefix "s" belongs to these queries alone. It matches the block's own prefix because
        // both stand for the namespace that EspacioSanofi returns.
        const xml::Namespaces ns{{QStringLiteral("s"), EspacioSanofi()}};
        EXPECT_EQ(raiz.selectNode(QStringLiteral("s:Documento/s:header/s:CTA_CORREO"), ns).text(), QStringLiteral("a@b.mx"));
        // The third available field was given as " 0 ": it is trimmed, and a zero is kept as a
        // value, not dropped as blank.
        EXPECT_EQ(raiz.selectNode(QStringLiteral("s:Documento/s:header/s:DISPONIBLE_3"), ns).text(), QStringLiteral("0"));
        const QList<xml::Node> detalles = raiz.selectNodes(QStringLiteral("s:Documento/s:details"), ns);
        ASSERT_EQ(detalles.size(), filas.size());
        // Without rows the closing tags move up to index 17, so the fixed positions below hold
        // only when there is a detail.
        if (filas.isEmpty())
            continue;
        EXPECT_EQ(l[17], QStringLiteral("\t\t<sanofi:details>")); // PARTIDA 18 to 34
        EXPECT_EQ(l[33], QStringLiteral("\t\t</sanofi:details>"));
        const QStringList unidades{"KG", "PZ", ""};
        // The three rows differ only in their unit cell, so the expected units follow the order
        // fila, fila2, fila3.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(detalles[i].childElements().size(), 15);
            EXPECT_EQ(detalles[i].selectNode(QStringLiteral("s:UNIDAD_MEDIDA"), ns).text(), unidades[i]);
            EXPECT_EQ(detalles[i].selectNode(QStringLiteral("s:DISPONIBLE_1"), ns).text(), kRaro);
            EXPECT_EQ(detalles[i].selectNode(QStringLiteral("s:PRECIO_UNITARIO"), ns).text(), QStringLiteral("12345.68"));
        }
    }
}

TEST(RejillasAddenda, PepsicoConceptosYMascaras)
{
    // The reception number -7 is deliberate: it has to reach the block with its sign, and further
    // down the same data must pass validation.
    DatosPepsico p{QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF"), kRaro, QStringLiteral(" 1 "), kRaro, 3, 123, -7};
    // After the unit come quantity, unit price and amount, while the block writes them the other
    // way round, amount first. A unit made of blanks stands for a missing one.
    const ConceptoPepsico a{"A", kRaro, QStringLiteral("   "), d("1.23456"), d("12.5"), d("0.004")};
    const ConceptoPepsico b{"B", kLargo, QStringLiteral(" KG "), d("3"), d("-1.005"), d("1234567.891")};
    const ConceptoPepsico c{"C", QString(), QStringLiteral("H87"), d("0.125"), d("0"), d("0")};
    const struct {
        const char *caso;
        QList<ConceptoPepsico> conceptos;
    } casos[] = {{"no lines", {}}, {"one line", {a}}, {"three lines", {a, b, c}}};
    for (const auto &k : casos) {
        const QStringList l = LineasPepsico(p, k.conceptos);
        // Five lines precede the concepts and three follow. With three concepts the total is 11:
        // they take indexes 5 to 7 and the reception closes at 8.
        ASSERT_EQ(l.size(), 8 + k.conceptos.size()) << k.caso;
        EXPECT_EQ(l[5 + k.conceptos.size()], QStringLiteral("\t\t\t</Recepcion>"));
        EXPECT_EQ(l[2], QStringLiteral("\t\t<Proveedor idProveedor=\"123\"/>"));
        xml::Document x;
        const xml::Node raiz = bloque(l, &x);
        ASSERT_TRUE(raiz) << k.caso;
        EXPECT_EQ(raiz.name(), QStringLiteral("RequestCFD"));
        EXPECT_EQ(raiz.attribute(QStringLiteral("version")), kRaro);
        // The order number keeps its outer blanks, unlike a concept's unit, which is trimmed: " KG
        // " goes out as "KG".
        EXPECT_EQ(raiz.attribute(QStringLiteral("idPedido")), QStringLiteral(" 1 "));
        EXPECT_EQ(raiz.selectNode(QStringLiteral("Recepciones/Recepcion")).attribute(QStringLiteral("idRecepcion")),
                  QStringLiteral("-7"));
        const QList<xml::Node> cs = raiz.selectNodes(QStringLiteral("Recepciones/Recepcion/Concepto"));
        ASSERT_EQ(cs.size(), k.conceptos.size());
        // The third concept has a null description. QString treats null and empty as equal, so an
        // empty attribute satisfies the comparison.
        for (int i = 0; i < cs.size(); ++i)
            EXPECT_EQ(cs[i].attribute(QStringLiteral("descripcion")), k.conceptos[i].descripcion);
    }
    const QStringList l = LineasPepsico(p, {a, b, c});
    // The amount 0.004 rounds to "0.00" and the blank unit turns into a dash. The quantity 1.23456
    // is cut to four decimals by rounding, "1.2346".
    EXPECT_EQ(l[5], QStringLiteral("\t\t\t\t<Concepto importe=\"0.00\" valorUnitario=\"12.50\" "
                                   "descripcion=\"A&amp;B&lt;C&gt;D&quot;E&apos;F\" unidad=\"-\" cantidad=\"1.2346\"/>"));
    // A half rounds away from zero, so -1.005 becomes -1.01 and not -1.00.
    EXPECT_TRUE(l[6].startsWith(QStringLiteral("\t\t\t\t<Concepto importe=\"1234567.89\" valorUnitario=\"-1.01\" ")));
    EXPECT_TRUE(l[6].endsWith(QStringLiteral(" unidad=\"KG\" cantidad=\"3.00\"/>")));
    // Quantities carry two to four decimals: 3 is written "3.00", but 0.125 keeps its third digit.
    EXPECT_TRUE(l[7].endsWith(QStringLiteral(" cantidad=\"0.125\"/>")));
    // The grid shows the unit price with six decimals, and the rounding to two happens when the
    // block is written.
    EXPECT_EQ(FilaPepsico(b)[4], QStringLiteral("-1.005000"));

    // The first missing field, in the window's order.
    const struct {
        // Each function damages a fresh copy of valid data. The first two leave several fields
        // missing at once, which is what proves the order: with the document type at 0 and the
        // order number empty, the type is named.
        std::function<void(DatosPepsico &)> cambia;
        const char *mensaje;
    } faltas[] = {
        {[](DatosPepsico &x) { x = {}; }, "El campo \"Versión\" es requerido"},
        {[](DatosPepsico &x) { x.tipoDoc = 0; x.idPedido.clear(); }, "El campo \"Tipo Documeno\" es requerido"},
        {[](DatosPepsico &x) { x.idPedido.clear(); }, "El campo \"Pedido\" es requerido"},
        {[](DatosPepsico &x) { x.uuid.clear(); }, "El campo \"UUID\" es requerido"},
        {[](DatosPepsico &x) { x.idProveedor = 0; }, "El campo \"ID Proveedor\" es requerido"},
        {[](DatosPepsico &x) { x.idRecepcion = 0; }, "El campo \"ID Recepción\" es requerido"},
    };
    // For the numeric fields only zero is treated as missing here; the negative reception number
    // is accepted.
    EXPECT_EQ(ValidarPepsico(p), QString());
    for (const auto &f : faltas) {
        DatosPepsico x = p;
        f.cambia(x);
        // The expected texts hold accented letters, so they are decoded as UTF-8 before comparing.
        EXPECT_EQ(ValidarPepsico(x), QString::fromUtf8(f.mensaje));
    }
}

TEST(RejillasAddenda, ModificarNoSobreviveAEliminarNiARecargar)
{
    RejillaAddenda r({"a", "b", "c"});
    r.cargar({{"1", "x", "y"}, {"2", "x", "y"}, {"3", "x", "y"}});
    ASSERT_TRUE(r.modificar(2));
    r.eliminar(0); // the line under modification moves up with its row
    EXPECT_EQ(r.enModificacion(), 1);
    // registrar writes its cells from the given column on and returns the row it wrote. Starting
    // at column 1 leaves the "2" in column 0 untouched, and the row is 1, not 2, because of the
    // deletion above.
    EXPECT_EQ(r.registrar({"n", "n"}, 1), 1);
    EXPECT_EQ(r.filas(), (QList<QStringList>{{"2", "x", "y"}, {"3", "n", "n"}}));
    ASSERT_TRUE(r.modificar(0));
    r.eliminar(1); // a row below leaves it where it is
    EXPECT_EQ(r.enModificacion(), 0);
    r.eliminar(0); // its own line gone: nothing may be written for it
    EXPECT_FALSE(r.enModificacion());
    r.cargar({{"1", "x", "y"}, {"2", "x", "y"}, {"3", "x", "y"}});
    ASSERT_TRUE(r.modificar(1));
    // Loading new rows drops the pending modification. If it survived, row 1 would still be marked
    // in a grid that now has a single row.
    r.cargar({{"9"}});
    EXPECT_FALSE(r.enModificacion());
    // A row outside the grid is refused, and no modification starts.
    EXPECT_FALSE(r.modificar(5));
    ASSERT_TRUE(r.modificar(0));
    EXPECT_EQ(r.registrar({"m"}, 2), 0);
    // The loaded row had one cell for three columns. Writing "m" at column 2 leaves the gap
    // between them as an empty cell.
    EXPECT_EQ(r.filas(), (QList<QStringList>{{"9", "", "m"}}));
    EXPECT_FALSE(r.eliminar(3));
}

class RejillasTimbradas : public EmpresaAddenda {
protected:
    // Reads back a stored block, one table row per line. ORDER BY PARTIDA gives the lines the
    // order in which the tests index them; a name with nothing stored yields an empty list.
    QStringList lineas(const EmpresaReal::Guardado &g, const QString &nombre)
    {
        QStringList r;
        db::Query q = db().query(QStringLiteral("SELECT VALORCAMPO FROM ADDENDA WHERE SERIE = ? AND FOLIO = ? AND "
                                                "NOMBREADDENDA = ? ORDER BY PARTIDA"),
                                 {g.serie, g.folio, nombre});
        while (q.next())
            r << q.text(QStringLiteral("VALORCAMPO"));
        return r;
    }
    // The windows' modify and delete buttons work on the table's current row, so it has to be set
    // before the click.
    void selecciona(QTableView *v, int fila) { v->setCurrentIndex(v->model()->index(fila, 0)); }
    // Text of the latest recorded message, or an empty string if there is none. Messages pile up,
    // so an older one is returned when the last action showed nothing.
    QString ultimo() const { return m_mensajes.box.entries.isEmpty() ? QString() : m_mensajes.box.entries.last().text; }

};

// The steps build on each other: one invoice is stamped, each window adds its block to it, and the
// resulting file is checked with all three in place. The cancellation comes last because the
// searches before it need a valid document.
TEST_F(RejillasTimbradas, TresAddendasSobreUnaFacturaTimbrada)
{
    // One line with one transferred tax, one with a transferred and a withheld
    // tax, one more with one transferred tax.
    EmpresaReal::Captura c = EmpresaReal::capturaFactura();
    c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("2"), {}},
                {QStringLiteral("HON-1"), QStringLiteral("1"), {}},
                {QStringLiteral("TOR-1"), QStringLiteral("10"), {}}};
    QString e;
    const EmpresaReal::Guardado g = m_emp.empresa().captura(c, &e);
    ASSERT_GT(g.folio, 0) << e.toStdString();
    const cfdi40::ResultadoGeneracion r = m_emp.empresa().genera(g, cfdi40::ModoGeneracion::Generar, m_ganchos);
    ASSERT_TRUE(r.timbrado) << r.errores.join(u'\n').toStdString();
    const QString folio = QString::number(g.folio);

    {
        frmAddendaAsofarma w(db());
        // An empty serie is compared like any other: an empty branch serie
        // matches it, a missing one does not.
        {
            const QStringList columnas{QStringLiteral("SERIENOTACREDITO"), QStringLiteral("SERIENOTACARGO"),
                                       QStringLiteral("SERIENOTADESCUENTO")};
            QVariantList antes;
            for (const QString &c : columnas)
                antes << db().scalar(QStringLiteral("SELECT %1 FROM SUCURSALES WHERE SUCURSAL = '1'").arg(c));
            // Works as a scope guard: shared_ptr calls its deleter even for a null pointer, which
            // unique_ptr would not. The branch thus gets its series back at the end of this block,
            // also when an ASSERT returns early. The old values are matched to their columns by
            // index.
            const std::shared_ptr<void> restaura(nullptr, [&](void *) {
                for (int i = 0; i < columnas.size(); ++i)
                    db().exec(QStringLiteral("UPDATE SUCURSALES SET %1 = ? WHERE SUCURSAL = '1'").arg(columnas[i]), {antes[i]});
            });
            // With all three columns NULL, the serie box still empty finds nothing to match.
            ASSERT_TRUE(db().exec(QStringLiteral("UPDATE SUCURSALES SET SERIENOTACREDITO = NULL, SERIENOTACARGO = NULL, "
                                                 "SERIENOTADESCUENTO = NULL WHERE SUCURSAL = '1'")));
            w.txtFolio->setText(folio);
            w.cmdBuscar->click();
            EXPECT_EQ(ultimo(), QStringLiteral("No existe esa serie"));
            EXPECT_FALSE(w.encontrado());
            ASSERT_TRUE(db().exec(QStringLiteral("UPDATE SUCURSALES SET SERIENOTACARGO = '' WHERE SUCURSAL = '1'")));
            // Without this the earlier "No existe esa serie" would still be the last message if
            // the second search showed none.
            m_mensajes.box.clear();
            w.cmdBuscar->click();
            // Recognised: the search goes on to the notes, which hold no such document.
            EXPECT_NE(ultimo(), QStringLiteral("No existe esa serie"));
            EXPECT_EQ(w.rejilla()->cuenta(), 0);
        }
        // The comparison is case-sensitive, so the lower-case serie is unknown although the
        // document exists.
        w.txtSerie->setText(g.serie.toLower()); // the branch holds it in capitals
        w.txtFolio->setText(folio);
        w.cmdBuscar->click();
        EXPECT_EQ(ultimo(), QStringLiteral("No existe esa serie"));
        EXPECT_FALSE(w.encontrado());
        w.txtSerie->setText(g.serie);
        w.cmdBuscar->click();
        ASSERT_TRUE(w.encontrado()) << m_mensajes.box.texts().join(u'\n').toStdString();
        const QList<QStringList> f = w.rejilla()->filas();
        // Three invoice lines give four rows, since ASOFARMA lists one per tax and HON-1 carries
        // two: 160 transferred in row 1 and 100 withheld in row 2.
        ASSERT_EQ(f.size(), 4);
        EXPECT_EQ(f[0][kAsoArticulo], QStringLiteral("SERV-1"));
        EXPECT_EQ(f[1][kAsoArticulo], QStringLiteral("HON-1"));
        EXPECT_EQ(f[2][kAsoArticulo], QStringLiteral("HON-1"));
        EXPECT_EQ(f[3][kAsoArticulo], QStringLiteral("TOR-1"));
        EXPECT_EQ(f[1][kAsoRetTras], QStringLiteral("Traslado"));
        // Compared as numbers, so the count of decimals in the cell doesn't matter.
        EXPECT_EQ(Decimal::fromString(f[1][kAsoAcreditable]), d("160"));
        EXPECT_EQ(f[2][kAsoAcreditable], QStringLiteral("0"));
        EXPECT_EQ(Decimal::fromString(f[2][kAsoDevengado]), d("100"));
        // A modification pending on the last row follows its line when a row
        // above is deleted: "Registrar" writes that line, no other.
        selecciona(w.MSFGFactura, 3);
        w.cmdModificar->click();
        selecciona(w.MSFGFactura, 0);
        w.cmdElimina->click();
        w.TDBNIvaAcreditable->setText(QStringLiteral("12345.5"));
        w.txtOtros->setText(kRaro);
        w.cmdRegistrar->click();
        // Three rows, not four: the pending line was rewritten in place and no new one was added.
        // It was row 3 and now sits at 2.
        ASSERT_EQ(w.rejilla()->cuenta(), 3);
        EXPECT_EQ(w.rejilla()->celda(2, kAsoArticulo), QStringLiteral("TOR-1"));
        EXPECT_EQ(w.rejilla()->celda(2, kAsoAcreditable), QStringLiteral("12345.50"));
        w.txtOrdenCompra->setText(kRaro);
        w.txtFolio->clear(); // only a found document is required here
        w.cmdAlmacenar->click();
        EXPECT_EQ(ultimo(), MensajeAlmacenada(QStringLiteral("ASOFARMA")));
    }
    const QStringList la = lineas(g, QStringLiteral("ASOFARMA"));
    ASSERT_EQ(la.size(), 7);
    // Index 4 is the third row, after two opening lines. Its noPartida is 3 although the line was
    // fourth before the deletion, because the numbering is done on the rows that remain.
    EXPECT_EQ(la[4], QStringLiteral("\t\t\t\t\t<Partida noPartida=\"3\" ivaAcreditable=\"12345.50\" ivaDevengado=\"0.00\" "
                                    "Otros = \"A&amp;B&lt;C&gt;D&quot;E&apos;F\"/>"));

    {
        frmAddendaSanofi w(db());
        w.txtSerie->setText(g.serie);
        w.txtFolio->setText(folio);
        w.cmdBuscar->click();
        ASSERT_TRUE(w.encontrado()) << m_mensajes.box.texts().join(u'\n').toStdString();
        ASSERT_EQ(w.rejilla()->rowCount(), 3); // the withheld tax is not a line
        EXPECT_EQ(w.rejilla()->celda(0, kSanTasaIva), QStringLiteral("16.00"));
        EXPECT_EQ(w.rejilla()->celda(0, kSanNumLinea), QStringLiteral("0001"));
        EXPECT_EQ(w.txtMoneda->text(), QStringLiteral("MXN"));
        w.optSolicitudPago->click();
        EXPECT_EQ(w.rejilla()->celda(2, kSanNumLinea), QStringLiteral("0003"));
        // The third line was captured with quantity 10, yet once the payment request option is
        // chosen its units read 1.00. The line number stays visible but can no longer be edited.
        EXPECT_EQ(w.rejilla()->celda(2, kSanUnidades), QStringLiteral("1.00"));
        EXPECT_FALSE(w.tdbNumLinea->isEnabled());
        selecciona(w.MSFGdetalle, 1);
        w.cmdModificarSanofi->click();
        w.txtDisponibleDet[0]->setText(QStringLiteral(" ") + kRaro);
        w.cmdAceptarSanofi->click();
        EXPECT_EQ(w.rejilla()->celda(1, kSanArticulo), QStringLiteral("HON-1"));
        // The grid keeps the leading blank as typed.
        EXPECT_EQ(w.rejilla()->celda(1, kSanDisponible1), QStringLiteral(" ") + kRaro);
        w.txtObservacionesSanofi->setPlainText(kRaro);
        w.cmdAlmacenar->click();
        EXPECT_EQ(ultimo(), MensajeAlmacenada(QStringLiteral("Sanofi")));
    }
    // The stored name is in capitals although the message says "Sanofi". The three details give 70
    // lines.
    EXPECT_EQ(lineas(g, QStringLiteral("SANOFI")).size(), 19 + 17 * 3);

    // Both passes use a new window on the same document, so the second meets a block that is
    // already stored.
    for (const QString &pedido : {QStringLiteral("viejo"), kRaro}) { // the second store replaces the first
        frmAddendaPepsico w(db());
        w.txtSerie->setText(g.serie);
        w.txtFolio->setText(folio);
        w.cmdBuscar->click();
        ASSERT_TRUE(w.encontrado());
        EXPECT_EQ(w.txtUUID->text(), db().scalar(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                                                 {g.serie, g.folio}).toString());
        EXPECT_EQ(w.rejilla()->rowCount(), 3);
        // Stored too early on purpose: the required fields are still blank, and the first of them
        // is named.
        w.cmdAlmacenar->click();
        EXPECT_EQ(ultimo(), QStringLiteral("El campo \"Versión\" es requerido"));
        w.txtVersion->setText(QStringLiteral("1.0"));
        w.txtIdPedido->setText(pedido);
        w.txtnombreaddenda->setText(QStringLiteral("PEPSICO"));
        // These fields reject zero, so each one needs a value before the block can be stored.
        for (QSpinBox *s : {w.TDBNTipoDoc, w.TDBNIDProveedor, w.TDBNIDRecepcion})
            s->setValue(1);
        w.cmdAlmacenar->click();
        EXPECT_EQ(ultimo(), MensajeAlmacenada(QStringLiteral("Pepsico")));
    }
    const QStringList lp = lineas(g, QStringLiteral("PEPSICO"));
    // Eight fixed lines and three concepts. Had the second store been appended to the first, there
    // would be 22.
    ASSERT_EQ(lp.size(), 11);
    EXPECT_TRUE(lp[0].contains(QStringLiteral("idPedido=\"A&amp;B&lt;C&gt;D&quot;E&apos;F\"")));

    // All three blocks in the final file, the fiscal part still what the SAT checks.
    QFile f(m_emp.empresa().salida() + g.serie + folio + ".xml");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The same bytes are parsed below and handed to the SAT check, so both look at one state of
    // the file.
    const QByteArray final = f.readAll();
    const xml::Document x = xml::Document::parse(final, &e);
    ASSERT_FALSE(x.isNull()) << e.toStdString();
    // The addenda has to be the last child of the root.
    const xml::Node addenda = x.root().childElements().last();
    ASSERT_EQ(addenda.name(), QStringLiteral("cfdi:Addenda"));
    QStringList nombres;
    for (const xml::Node &n : addenda.childElements())
        nombres << n.name();
    // Sorted because the order of the blocks inside the addenda is not what is being tested.
    nombres.sort();
    EXPECT_EQ(nombres, (QStringList{"ASONIOSCOC", "RequestCFD", "sanofi:sanofi"}));
    // r.cadena dates from the stamping, before the blocks were added. A result of 0 therefore also
    // shows that splicing them in left the fiscal data unchanged.
    const auto chk = cfdi40::prueba::revisarConSat(QStringLiteral("addenda_rejillas_") + test::testEngineName(), final, r.cadena);
    EXPECT_EQ(chk.codigo, 0) << chk.salida.toStdString();

    // A cancelled document is refused by the ASOFARMA search too.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET CANCELADA = 1 WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
    frmAddendaAsofarma w(db());
    w.txtSerie->setText(g.serie);
    w.txtFolio->setText(folio);
    w.cmdBuscar->click();
    EXPECT_FALSE(w.encontrado());
    // The message is the one for a document that doesn't exist; nothing in it says that it was
    // cancelled.
    EXPECT_EQ(ultimo(), QStringLiteral("No Existe un Documento con Serie %1 y con Folio %2.").arg(g.serie, folio));
}

// Once the serie's type is known, a SANOFI search that finds no stamped
// document leaves the grid empty.
TEST_F(RejillasTimbradas, SanofiSinDocumentoDejaLaRejillaVacia)
{
    QString e;
    const EmpresaReal::Guardado g = m_emp.empresa().captura(EmpresaReal::capturaFactura(), &e);
    ASSERT_GT(g.folio, 0) << e.toStdString();
    ASSERT_TRUE(m_emp.empresa().genera(g, cfdi40::ModoGeneracion::Generar, m_ganchos).timbrado);
    // Captured but never generated, so it exists as an invoice and has no stamp.
    const EmpresaReal::Guardado sinTimbre = m_emp.empresa().captura(EmpresaReal::capturaFactura(), &e);
    ASSERT_GT(sinTimbre.folio, 0) << e.toStdString();
    frmAddendaSanofi w(db());
    w.txtSerie->setText(g.serie);
    w.txtFolio->setText(QString::number(g.folio));
    w.cmdBuscar->click();
    ASSERT_TRUE(w.encontrado()) << m_mensajes.box.texts().join(u'\n').toStdString();
    // The grid must hold rows before the failed search, or finding it empty afterwards would prove
    // nothing.
    ASSERT_GT(w.rejilla()->cuenta(), 0);
    w.txtFolio->setText(QString::number(sinTimbre.folio));
    w.cmdBuscar->click();
    EXPECT_FALSE(w.encontrado());
    EXPECT_EQ(ultimo(), QStringLiteral("No Existe un Documento con Serie %1 y con Folio %2.").arg(sinTimbre.serie).arg(sinTimbre.folio));
    EXPECT_EQ(w.rejilla()->cuenta(), 0);
}

} // namespace
