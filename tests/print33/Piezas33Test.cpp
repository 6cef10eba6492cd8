// The small rules of the 3.3 printouts that need no stored document: the
// payment band's collapse, the receipt's amounts, the currency word of the
// amount in words, and the layout files themselves.

#include "platform/report/LayoutLoader.h"
#include "printing/ImprimirFactura.h"
#include "printing/ImprimirNota.h"
#include "printing/Nota33.h"
#include "printing/FacturaComplemento33.h"
#include "printing/Pago33.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::printing;

TEST(Piezas33, PaymentBandCollapsesAtTheBankOrSpeiBlock)
{
    const struct {
        bool banco, spei;
        BandaPago33 esperado;
    } casos[] = {{false, false, {false, false, 1230}},
                 // Without bank data the SPEI rows go too, whatever they hold.
                 {false, true, {false, false, 1230}},
                 {true, false, {true, false, 2085}},
                 {true, true, {true, true, 3075}}};
    for (const auto& c : casos) {
        const BandaPago33 b = BandaPago(c.banco, c.spei);
        EXPECT_EQ(b.banco, c.esperado.banco) << c.banco << c.spei;
        EXPECT_EQ(b.spei, c.esperado.spei) << c.banco << c.spei;
        EXPECT_EQ(b.alto, c.esperado.alto) << c.banco << c.spei;
    }
}

TEST(Piezas33, ReceiptAmountsKeepTwoToSixDecimals)
{
    const struct {
        QVariant valor;
        bool euro;
        const char* texto;
    } casos[] = {{QStringLiteral("1234.5"), false, "$1,234.50"},      {QStringLiteral("1234.567"), false, "$1,234.567"},
                 {QStringLiteral("10.123456789"), false, "$10.123457"}, {QStringLiteral("0"), false, "$0.00"},
                 {QStringLiteral("1500"), true, "€1,500.00"},         {QVariant(), false, ""}};
    for (const auto& c : casos)
        EXPECT_EQ(ImportePago33(c.valor, c.euro), QString::fromUtf8(c.texto)) << c.valor.toString().toStdString();
}

// A receipt's term adds its fraction of a day to the time of issue; an
// invoice's term counts in whole days.
TEST(Piezas33, PromissoryNoteDueDate)
{
    const QDateTime manana(QDate(2026, 3, 5), QTime(10, 0)), tarde(QDate(2026, 3, 5), QTime(14, 0));
    const struct {
        QDateTime fecha;
        QVariant plazo;
        bool fraccion;
        QDate vence;
    } casos[] = {{manana, QStringLiteral("2.5"), true, QDate(2026, 3, 7)},
                 {tarde, QStringLiteral("2.5"), true, QDate(2026, 3, 8)},
                 {manana, QStringLiteral("2.5"), false, QDate(2026, 3, 8)},
                 {manana, 30, true, QDate(2026, 4, 4)},
                 {manana, QStringLiteral(""), true, QDate(2026, 3, 5)}};
    for (const auto& c : casos)
        EXPECT_EQ(impresion::vencimientoPagare(c.fecha, c.plazo, c.fraccion), c.vence)
            << c.fecha.toString(Qt::ISODate).toStdString() << " + " << c.plazo.toString().toStdString();
    EXPECT_THROW(impresion::vencimientoPagare(manana, QStringLiteral("treinta"), true), std::runtime_error);
}

TEST(Piezas33, CurrencyWordFromKeysDescriptionsAndOldLetters)
{
    const struct {
        const char* moneda;
        const char* palabra;
    } casos[] = {{" p", "PESOS"},          {"MXN", "PESOS"},   {"Peso Mexicano", "PESOS"}, {"D", "DOLARES"},
                 {"Dólar americano", "DOLARES"}, {"USD", "DOLARES"}, {"e", "EUROS"},         {"EUR", "EUROS"},
                 {"Euro", "EUROS"},        {"JPY", ""},        {"", ""}};
    for (const auto& c : casos)
        EXPECT_EQ(impresion::monedaEnLetra(QString::fromUtf8(c.moneda)), QString::fromUtf8(c.palabra)) << c.moneda;
}

TEST(Piezas33, NoteTablesAndTitles)
{
    EXPECT_EQ(TablaNota(QStringLiteral("NOTASCRED")), 1);
    EXPECT_EQ(TablaNota(QStringLiteral("NOTASCARGO")), 2);
    EXPECT_EQ(TablaNota(QStringLiteral("NOTASDESC")), 3);
    EXPECT_EQ(TablaNota(QStringLiteral("FACTURAS")), 0);
    EXPECT_EQ(TituloNota33(2), QStringLiteral("NOTA CARGO"));
    EXPECT_EQ(TituloNota33(3), QStringLiteral("NOTA DESCTO"));
    EXPECT_TRUE(TituloNota33(0).isEmpty());
}

TEST(Piezas33, LayoutsAndTheirPreviewTwins)
{
    const struct {
        const char* nombre;
        const char* titulo;
        QStringList con, sin;
    } casos[] = {
        {"ArTraslado33", "TRASLADO", {"SubClavPredial", "SubRelacionados", "SubCartaPorte", "SubAddenda", "txtDescTraslados4", "Field42"},
         {"frameGlobal", "txtObjetoImp", "SubImpuestos", "SubCartaPorteV30"}},
        {"ArNotas33", "FACTURA", {"SubImpuestos", "SubAduanales", "SubRelacionados", "Field20", "PageBreak1", "Field43"},
         {"txtDescTraslados2", "SubClavPredial"}},
        {"ArNotas33Preview", "VISTA PREVIA", {"SubImpuestos"}, {"Field20"}},
        {"ArPago33", "RECEPCION DE PAGO", {"Field74", "Line22", "SubReportPagosRel", "SubReportRelacionados", "ANIPAGA"},
         {"Field27", "SubComplementoPagos"}},
        {"ArPago33Preview", "VISTA PREVIA", {"Field82"}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        report::Report r;
        QString error;
        ASSERT_TRUE(report::LayoutLoader().load(QLatin1String(c.nombre), r, &error)) << error.toStdString();
        EXPECT_EQ(r.at(QStringLiteral("lblFactura")).text, QLatin1String(c.titulo));
        for (const QString& n : c.con)
            EXPECT_NE(r.control(n), nullptr) << n.toStdString();
        for (const QString& n : c.sin)
            EXPECT_EQ(r.control(n), nullptr) << n.toStdString();
    }
    // The 3.3 transfer keeps its own captions over the 4.0 design it shares.
    report::Report traslado;
    ASSERT_TRUE(report::LayoutLoader().load(QStringLiteral("ArTraslado33"), traslado));
    const std::pair<const char*, const char*> captions[] = {
        {"lblSerieFolio", "SERIE - FOLIO"},     {"lblNombre", "NOMBRE    :"},
        {"lblRFC", "RFC    :"},                 {"lblColonia", "COLONIA :"},
        {"lblCiudad", "CIUDAD      :"},         {"lblUsoCFDI", "USO CFDI :"},
        {"lblResidenciaFiscal", "RESIDENCIA FISCAL     :"}, {"Label64", "/"},
        {"lblPrecio", "PRECIO UNIT."},          {"lblArticulo", "CLAVE"}};
    for (const auto& [nombre, texto] : captions)
        EXPECT_EQ(traslado.at(QLatin1String(nombre)).text, QString::fromUtf8(texto)) << nombre;
    // The document-data column of the transfer and of the receipt stacks
    // each caption over its value.
    const std::pair<const char*, const char*> columna[] = {{"lblSerieFolio", "Field3"},     {"lblSerieFolio", "Field40"},
                                                           {"lblFolioFiscal", "txtFolio"},  {"lblFechaEmision", "Field11"},
                                                           {"lblNoCertificado", "Field5"},  {"lblCertificacion", "Field38"},
                                                           {"lblSerieCertSat", "Field39"}};
    report::Report recibo;
    ASSERT_TRUE(report::LayoutLoader().load(QStringLiteral("ArPago33"), recibo));
    EXPECT_EQ(recibo.at(QStringLiteral("lblSerieFolio")).text, QStringLiteral("SERIE - FOLIO"));
    for (report::Report* r : {&traslado, &recibo}) {
        for (const auto& [caption, valor] : columna) {
            const report::Control& c = r->at(QLatin1String(caption));
            EXPECT_LE(c.top() + c.height(), r->at(QLatin1String(valor)).top()) << r->name.toStdString() << " " << valor;
        }
    }
    report::Report pago;
    ASSERT_TRUE(report::LayoutLoader().load(QStringLiteral("ArPago33Preview"), pago));
    EXPECT_EQ(pago.at(QStringLiteral("Label123")).text, QStringLiteral("DATOS DE RECEPCION DE PAGO"));
    EXPECT_EQ(pago.at(QStringLiteral("Label64")).text, QStringLiteral("/")) << "page number, slash, page count";
    EXPECT_EQ(pago.sectionAt(QStringLiteral("GroupHeader1")).groupKey, QStringLiteral("CONTROL_RP"));
    report::Report docs;
    EXPECT_TRUE(report::LayoutLoader().load(QStringLiteral("ArDocRelPagos33"), docs));
}

// The complement notes and the used-vehicle preview head the page as the
// foreign-trade invoice does: the fiscal column from the title down to the
// SAT certificate in its own order, each caption over its value; the
// receiver's rows name, address, city, RFC, residence; no "ESTADO:" caption
// and the stamp's date as stored.
TEST(Piezas33, ComplementNotesHeadTheirPageAsTheForeignTradeInvoice)
{
    const QStringList columna{"lblFactura",       "lblFolioFiscal", "txtFolio", "lblFechaEmision", "Field11", "lblCertificacion", "Field38",
                              "lblSerieFolio",    "Field3",         "lblNoCertificado", "Field5",   "lblSerieCertSat", "Field39"};
    const QList<QStringList> filas{{"lblNombre", "txtNombre"},
                                   {"lblDireccion", "txtDireccion", "lblColonia", "txtColonia", "lblCP", "txtCP"},
                                   {"lblCiudad", "txtCiudad", "txtEstado", "Field22"},
                                   {"lblRFC", "txtRFC", "lblPais", "Field23"},
                                   {"lblResidenciaFiscal", "txtResidenciaFiscal", "lblUsoCFDI", "txtUsoCFDI"}};
    for (const char* nombre : {"ArNotasCe33", "ArNotasCe33Preview", "ArNotas33INE", "ArNotas33INEPreview", "ArFactura33VUPreview"}) {
        SCOPED_TRACE(nombre);
        report::Report r;
        QString error;
        ASSERT_TRUE(report::LayoutLoader().load(QLatin1String(nombre), r, &error)) << error.toStdString();
        for (qsizetype i = 1; i < columna.size(); ++i) {
            const report::Control& arriba = r.at(columna[i - 1]);
            EXPECT_LE(arriba.top() + arriba.height(), r.at(columna[i]).top()) << columna[i].toStdString();
        }
        EXPECT_EQ(r.at(QStringLiteral("Field3")).top(), r.at(QStringLiteral("Field40")).top());
        EXPECT_EQ(r.at(QStringLiteral("lblSerieFolio")).text, QStringLiteral("SERIE - FOLIO"));
        double anterior = 0;
        for (const QStringList& fila : filas) {
            const double top = r.at(fila.first()).top();
            EXPECT_GT(top, anterior) << fila.first().toStdString();
            for (qsizetype i = 0; i < fila.size(); ++i) {
                EXPECT_EQ(r.at(fila[i]).top(), top) << fila[i].toStdString();
                if (i > 0)
                    EXPECT_LE(r.at(fila[i - 1]).rect.right(), r.at(fila[i]).left()) << fila[i].toStdString();
            }
            anterior = top;
        }
        EXPECT_EQ(r.control(QStringLiteral("lblEstado")), nullptr);
        EXPECT_TRUE(r.at(QStringLiteral("Field38")).format.isEmpty());
    }
    // The notes' page header holds the nine column headings; each line's
    // values stand on one row under them.
    const std::pair<const char*, const char*> columnas[] = {
        {"lblCantidad", "Field27"},     {"lblUnidad", "Field26"},       {"lblArticulo", "Field14"},
        {"lblDescripcion", "Field15"},  {"lblClaveUnidad", "Field42"},  {"lblClaveProdServ", "Field43"},
        {"lblPrecio", "txtPrecio"},     {"lblDescuentoArt", "txtDescuentoArt"}, {"lblImporte", "Field25"}};
    for (const char* nombre : {"ArNotasCe33", "ArNotasCe33Preview", "ArNotas33INE", "ArNotas33INEPreview"}) {
        SCOPED_TRACE(nombre);
        report::Report r;
        ASSERT_TRUE(report::LayoutLoader().load(QLatin1String(nombre), r));
        const report::Section& titulos = r.sectionAt(QStringLiteral("PageHeader"));
        double derecha = 0;
        for (const auto& [titulo, campo] : columnas) {
            const auto en = std::find_if(titulos.controls.begin(), titulos.controls.end(),
                                         [&](const report::Control& c) { return c.name == QLatin1String(titulo); });
            ASSERT_NE(en, titulos.controls.end()) << titulo;
            EXPECT_GE(en->left(), derecha) << titulo;
            derecha = en->rect.right();
            const report::Control& valor = r.at(QLatin1String(campo));
            EXPECT_EQ(valor.top(), 0) << campo;
            EXPECT_EQ(valor.left(), en->left()) << campo;
            EXPECT_EQ(valor.width(), en->width()) << campo;
        }
    }
    // The amounts of each tax in the totals footer, by their own columns.
    const std::pair<const char*, const char*> impuestos[] = {{"txtIva", "porcentajeiva"}, {"Field17", "totalimpuesto"},
                                                             {"Field29", "RETISR"},       {"Field30", "RETENCION1"},
                                                             {"Field31", "RETENCION2"},   {"Field32", "IEPS"}};
    for (const char* nombre : {"ArNotasCe33", "ArNotasCe33Preview", "ArNotas33INE", "ArNotas33INEPreview"}) {
        SCOPED_TRACE(nombre);
        report::Report r;
        ASSERT_TRUE(report::LayoutLoader().load(QLatin1String(nombre), r));
        const report::Section& pie = r.sectionAt(QStringLiteral("GroupFooter2"));
        for (const auto& [campo, columna] : impuestos) {
            const auto en = std::find_if(pie.controls.begin(), pie.controls.end(),
                                         [&](const report::Control& c) { return c.name == QLatin1String(campo); });
            ASSERT_NE(en, pie.controls.end()) << campo;
            EXPECT_EQ(en->field, QLatin1String(columna)) << campo;
            EXPECT_EQ(r.control(QLatin1String(campo)), &*en) << campo;
        }
    }
    report::Report vu;
    ASSERT_TRUE(report::LayoutLoader().load(QStringLiteral("ArFactura33VUPreview"), vu));
    EXPECT_EQ(vu.at(QStringLiteral("SubComplementoVA")).width() * 2, vu.at(QStringLiteral("SubComplementoVU")).width()) << "the left half";
}

// The complement invoice launchers: the issuer's RFC in three parts, the
// municipality only when it is not the city, and the report footer's height
// by the blocks a document prints.
TEST(Piezas33, ComplementLauncherLinesAndFooterHeights)
{
    const std::pair<const char*, const char*> rfcs[] = {
        {"EKU9003173C9", "EKU-900317-3C9"}, {"GOMA850101AB1", "GOMA-850101-AB1"}, {"ABC", "ABC--"}, {"", "--"}};
    for (const auto& [rfc, impreso] : rfcs)
        EXPECT_EQ(impresion::rfcConGuiones(QLatin1String(rfc)), QLatin1String(impreso)) << rfc;

    EmisorImpresion e;
    e.ciudad = QStringLiteral("PUEBLA");
    e.estado = QStringLiteral("PUEBLA");
    EXPECT_EQ(impresion::lineaCiudadDeleg(e), QStringLiteral("PUEBLA,PUEBLA"));
    e.delegacion = QStringLiteral("PUEBLA");
    EXPECT_EQ(impresion::lineaCiudadDeleg(e), QStringLiteral("PUEBLA,PUEBLA"));
    e.delegacion = QStringLiteral("CHOLULA");
    EXPECT_EQ(impresion::lineaCiudadDeleg(e), QStringLiteral("PUEBLA,PUEBLA DELEG. CHOLULA"));

    const struct {
        bool pagare, garantia, cupon, servicio, promocion;
        double alto;
    } casos[] = {{false, false, false, false, false, 3570}, {false, true, false, false, false, 7500},
                 {false, false, true, false, false, 8925},  {false, false, false, true, false, 9450},
                 {false, false, false, false, true, 10895}, {false, true, true, true, true, 10895},
                 {false, true, true, false, false, 7695},   {true, false, false, false, false, 6855},
                 {true, true, true, false, true, 10895},    {true, true, true, false, false, 8925},
                 {true, true, false, false, false, 7500},   {true, false, false, true, false, 9450}};
    for (const auto& c : casos)
        EXPECT_EQ(impresion::AltoPieExtras(c.pagare, c.garantia, c.cupon, c.servicio, c.promocion, 7695), c.alto)
            << c.pagare << c.garantia << c.cupon << c.servicio << c.promocion;
}
