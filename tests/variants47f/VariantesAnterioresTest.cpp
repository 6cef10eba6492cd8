// The older 3.3 invoice layouts (INE preview, the Corvalo invoice and its
// preview) and the CFDI 3.2 invoice and note layouts, printed from stored
// documents through the print drivers: each loads over its base, writes a
// PDF whose text holds the document's serie-folio, UUID and total, moves its
// TOTAL row as the line band says, and a preview leaves the database as it was.

#include "Muestras32.h"
#include "Muestras33.h"
#include "ImpresoComplementoApoyo.h"
#include "platform/report/RowSource.h"
#include "platform/report/Document.h"
#include "platform/report/FieldFormat.h"
#include "printing/ConsultaImpresion.h"
#include "printing/DatosImpresion.h"
#include "printing/ImprimirNota.h"
#include "printing/VistaPrevia.h"
#include "printing/variants/FacturaAnterior33.h"
#include "company/BaseDatosEmpresa.h"
#include "extclientes/Interruptores.h"
#include "shell/main/SchemaChain.h"
#include "shell/common/AmountInWords.h"
#include "support/ConteoTablas.h"
#include "support/SalidaProceso.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace nuv;
using text::Decimal;

namespace {

QString sinEspacios(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// Both stored-document fixtures, each on its own database, made once.
struct Datos {
    std::unique_ptr<test::TestDatabase> t33, t32;
    test::Muestras33 m33;
    test::Muestras32 m32;
    QString error, skip;
};

Datos* s_datos = nullptr;

class Anteriores : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_datos = new Datos;
        Datos& d = *s_datos;
        d.t33 = test::TestDatabase::create(&d.skip);
        d.t32 = d.t33 ? test::TestDatabase::create(&d.skip) : nullptr;
        if (!d.t32)
            return;
        if (!d.m33.preparar(d.t33->db(), d.t33->settings(), &d.error) || !d.m32.preparar(d.t32->db(), d.t32->settings(), &d.error)) {
            if (test::satDir().isEmpty())
                d.skip = d.error;
        }
    }
    static void TearDownTestSuite()
    {
        delete s_datos;
        s_datos = nullptr;
    }
    void SetUp() override
    {
        if (!s_datos->skip.isEmpty())
            GTEST_SKIP() << s_datos->skip.toStdString();
        ASSERT_TRUE(s_datos->error.isEmpty()) << s_datos->error.toStdString();
    }

    static QString carpeta()
    {
        const QString c = QDir(QCoreApplication::applicationDirPath())
                              .absoluteFilePath(QStringLiteral("../../test-output/pdf/variants47f_%1/").arg(test::testEngineName()));
        QDir().mkpath(c);
        return c;
    }

    // The document shown on the named variant by its driver (the invoice
    // driver, or the note driver for a note), as a caller opens it: laid out
    // and, for a plain layout, written to its PDF file.
    static std::shared_ptr<printing::ReporteDocumento> imprimir(db::Db& db, const QString& diseno, const QString& tabla,
                                                                const QString& serie, qint32 folio, const QString& version,
                                                                const QString& ruta, qint16 desglose = 1,
                                                                const std::function<void(printing::ReporteDocumento&)>& antes = {})
    {
        printing::ArgumentosImpresion a;
        a.serie = serie;
        a.folio = folio;
        a.version = version;
        a.desglose = desglose;
        a.opcion = 1; // a plain layout writes its PDF and closes only then
        printing::ServiciosImpresion s;
        s.crearDiseno = [&db, diseno](const QString&) { return printing::CrearDisenoAnterior(db, diseno); };
        s.importeConLetra = &shell::ImporteConLetra;
        std::shared_ptr<printing::ReporteDocumento> hecho;
        s.mostrar = [&hecho, &antes](const std::shared_ptr<printing::ReporteDocumento>& d) {
            hecho = d;
            if (antes)
                antes(*d);
            const report::RunResult r = d->ejecutar();
            EXPECT_TRUE(r.ok) << r.error.toStdString();
        };
        const printing::ResultadoImpresion p = tabla == QLatin1String("FACTURAS")
            ? printing::ImprimirFactura(a, printing::LeerImpresionFactura(db, a, ruta), s)
            : printing::ImprimirNotaCredito(db, a, ruta, s);
        EXPECT_TRUE(p.ok) << p.error.toStdString();
        return hecho;
    }
};

QString totalDe(db::Db& db, const QString& tabla, const QString& serie, qint32 folio)
{
    const QVariant t = db.scalar(QStringLiteral("SELECT TOTAL FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(tabla), {serie, folio});
    return report::formatValue(QVariant(Decimal::fromVariant(t).toString()), QStringLiteral("#,##0.00"));
}

} // namespace

// The 3.2 header as both 3.2 layouts print it: the stamp box and the
// receiver box row under row, no "DATOS GENERALES" or "ESTADO:" caption,
// and a rule between each pair of neighbouring column captions. The note
// prints the regime over the place of issue; the invoice prints both in one
// row across the page, between the stamp box and the receiver box.
void RevisarCabecera32(const report::Document& doc, bool regimenEnUnRenglon)
{
    const auto top = [&](const char* nombre) {
        const report::Item* i = doc.find(QLatin1String(nombre), 0);
        return i ? i->rect.top() : -1.0;
    };
    const auto enOrden = [&](std::initializer_list<const char*> nombres) {
        double antes = -1;
        for (const char* n : nombres) {
            EXPECT_GT(top(n), antes) << n;
            antes = top(n);
        }
    };
    enOrden({"lblFolioFiscal", "lblFechaEmision", "lblCertificacion", "lblSerieFolio", "lblNoCertificado", "lblSerieCertSat"});
    if (regimenEnUnRenglon) {
        const report::Item* regimen = doc.find(QStringLiteral("lblRegimen"), 0);
        const report::Item* lugar = doc.find(QStringLiteral("txtExpedidoEn"), 0);
        const report::Item* timbre = doc.find(QStringLiteral("Shape1"), 0);
        const report::Item* receptor = doc.find(QStringLiteral("Shape3"), 0);
        ASSERT_TRUE(regimen && lugar && timbre && receptor);
        test::RenglonesEnOrden(doc, {{"lblRegimen", "txtRegimen", "lblExpedidoEn", "txtExpedidoEn"}});
        EXPECT_LT(regimen->rect.left(), doc.find(QStringLiteral("Label15"), 0)->rect.left()) << "from the left of the page";
        EXPECT_GT(lugar->rect.right(), timbre->rect.left()) << "to its right";
        EXPECT_GE(regimen->rect.top(), timbre->rect.bottom());
        EXPECT_LE(regimen->rect.bottom(), receptor->rect.top());
    } else {
        enOrden({"lblRegimen", "lblExpedidoEn"});
    }
    // Receiver rows: captions that share a row share a top.
    const std::vector<std::vector<const char*>> renglones{
        {"lblNombre"}, {"lblDireccion"}, {"lblColonia", "lblCP"}, {"lblCiudad", "txtCiudad", "txtEstado", "Field22"}, {"lblRFC", "lblPais"}};
    double antes = -1;
    for (const auto& r : renglones) {
        EXPECT_GT(top(r[0]), antes) << r[0];
        for (const char* n : r)
            EXPECT_EQ(top(n), top(r[0])) << n;
        antes = top(r[0]);
    }
    const QString texto = doc.pageText(0);
    EXPECT_FALSE(texto.contains(QStringLiteral("DATOS GENERALES")));
    EXPECT_FALSE(texto.contains(QStringLiteral("ESTADO:")));
    // A rule between each pair of neighbouring column captions.
    const char* titulos[] = {"lblCantidad", "lblUnidad", "lblArticulo", "lblDescripcion", "lblPrecio", "lblImpuesto", "lblImporte"};
    for (size_t k = 0; k + 1 < std::size(titulos); ++k) {
        const report::Item* a = doc.find(QLatin1String(titulos[k]), 0);
        const report::Item* b = doc.find(QLatin1String(titulos[k + 1]), 0);
        ASSERT_TRUE(a && b) << titulos[k];
        const bool regla = std::any_of(doc.pages[0].items.begin(), doc.pages[0].items.end(), [&](const report::Item& i) {
            return i.kind == report::Item::Kind::Line && i.section == QLatin1String("PageHeader") &&
                   i.rect.left() == i.rect.right() && i.rect.left() >= a->rect.right() - 30 && i.rect.left() <= b->rect.left() + 30;
        });
        EXPECT_TRUE(regla) << titulos[k] << " | " << titulos[k + 1];
    }
}

// Every variant over a stored document of its kind: loaded over its base,
// laid out without a missing control, its PDF holding serie-folio, UUID,
// total and what sets the variant apart.
TEST_F(Anteriores, CadaVarianteImprimeSuDocumentoGuardado)
{
    for (const char* p : {"pdftotext"}) {
        if (QStandardPaths::findExecutable(QLatin1String(p)).isEmpty())
            GTEST_SKIP() << p << " is not installed";
    }
    Datos& d = *s_datos;
    // The stored 3.3 invoice with five local taxes (three transferred, two
    // withheld): every one of them prints.
    const test::Doc33 inv = d.m33.docs().value(QStringLiteral("locales_ine"));
    db::Db& db33 = d.t33->db();
    ASSERT_TRUE(db33.exec(QStringLiteral("INSERT INTO IMPLOCALES (SERIE, FOLIO, VERSION, TOTALRETENCIONES, IMPORTERETENCIONES, "
                                         "TASARETENCIONES, DESCRETENCIONES, TOTALTRASLADADOS, IMPORTETRASLADADOS, TASATRASLADADOS, "
                                         "DESCTRASLADADOS) VALUES (?, ?, '1.0', 1, 7.50, 0.75, 'Obra pública', 1, 20, 2, 'Hospedaje'), "
                                         "(?, ?, '1.0', 0, 0, 0, '', 1, 10, 1, 'Espectáculos')"),
                          {inv.serie, inv.folio, inv.serie, inv.folio}))
        << db33.lastError().toStdString();
    // The previews read the staging copy the capture keeps of the same taxes.
    ASSERT_TRUE(db33.exec(QStringLiteral("INSERT INTO TEMP_IMPLOCALES (FOLIO_TEMP, QUIEN, SERIE, FOLIO, VERSION, TOTALRETENCIONES, "
                                         "IMPORTERETENCIONES, TASARETENCIONES, DESCRETENCIONES, TOTALTRASLADADOS, IMPORTETRASLADADOS, "
                                         "TASATRASLADADOS, DESCTRASLADADOS) SELECT 1, 'ADMIN', SERIE, FOLIO, VERSION, TOTALRETENCIONES, "
                                         "IMPORTERETENCIONES, TASARETENCIONES, DESCRETENCIONES, TOTALTRASLADADOS, IMPORTETRASLADADOS, "
                                         "TASATRASLADADOS, DESCTRASLADADOS FROM IMPLOCALES WHERE SERIE = ? AND FOLIO = ?"),
                          {inv.serie, inv.folio}))
        << db33.lastError().toStdString();
    const QString uuid33 = xml::Document::parse(inv.timbre).root().attribute(QStringLiteral("UUID"));
    // The order data the customer's installation keeps for the invoice (its
    // tables as that installation's schema step makes them).
    {
        shell::SchemaContext ctx(db33);
        ctx.baseDatosEmpresa = company::NombreBaseDatosEmpresa(1);
        extclientes::CrearTablasInfoCorvalo(ctx);
    }
    ASSERT_TRUE(db33.exec(QStringLiteral("INSERT INTO INFO_CORVALO (SERIE, FOLIO, CLIENTE, SOLICITADOPOR, ORDENDECOMPRA, CONDICIONES, "
                                         "VENCIMIENTO) VALUES (?, ?, 'C-0042', 'ANA PÉREZ', 'OC-778', 'NETO 30', ?)"),
                          {inv.serie, inv.folio, QDateTime(QDate(2025, 4, 4), QTime(0, 0))}))
        << db33.lastError().toStdString();
    const QStringList pedido{QStringLiteral("C-0042"), QStringLiteral("ANA PÉREZ"), QStringLiteral("OC-778"), QStringLiteral("NETO 30"),
                             QStringLiteral("04/04/2025")};
    const QStringList locales{QStringLiteral("Cedular & estatal"), QStringLiteral("ISH"), QStringLiteral("Obra pública"),
                              QStringLiteral("Hospedaje"), QStringLiteral("Espectáculos")};

    const test::Doc32& f32 = d.m32.factura();
    const test::Doc32& n32 = d.m32.nota();
    const struct Caso {
        const char* diseno;
        bool es32;
        const test::Doc32* doc32;
        bool vistaPrevia;
        QStringList con;
    } casos[] = {
        {"ArFactura33INEPreview", false, nullptr, true, QStringList{QStringLiteral("VISTA PREVIA"), QStringLiteral("COMPLEMENTO INE")} + locales},
        {"ArFactura33Corvalo", false, nullptr, false, QStringList{QStringLiteral("FACTURADO A"), QStringLiteral("ORDEN DE COMPRA"),
                                                                  QStringLiteral("SERIE CERT. SAT:")} + pedido + locales},
        {"ArFactura33CorvaloPreview", false, nullptr, true, QStringList{QStringLiteral("REPRESENTACIÓN")} + pedido + locales},
        {"ArFactura32", true, &f32, false, {QStringLiteral("IMPUESTO"), QStringLiteral("Pago en una sola exhibición")}},
        {"ArNotas32", true, &n32, false, {QStringLiteral("FACTURA"), QStringLiteral("CANT."), QStringLiteral("IMPUESTO")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.diseno);
        db::Db& db = c.es32 ? d.t32->db() : db33;
        const QString serie = c.es32 ? c.doc32->serie : inv.serie;
        const qint32 folio = c.es32 ? c.doc32->folio : inv.folio;
        const QString tabla = c.es32 ? c.doc32->tabla : QStringLiteral("FACTURAS");
        const QString ruta = carpeta() + QLatin1String(c.diseno) + u'_';
        const QString pdf = ruta + serie + QString::number(folio) + QStringLiteral(".PDF");
        QFile::remove(pdf);
        const auto hecho = imprimir(db, QLatin1String(c.diseno), tabla, serie, folio, c.es32 ? QStringLiteral("3.2") : QString(), ruta);
        ASSERT_TRUE(hecho && hecho->pages);
        // The viewer's own tools keep their captions, each at its id's place.
        for (const auto& [id, titulo] : {std::pair{8, "Regla"}, std::pair{17, "Inicio"}, std::pair{20, "Fin"}}) {
            EXPECT_EQ(hecho->toolbar.item(id).id, id);
            EXPECT_EQ(hecho->toolbar.item(id).caption, QLatin1String(titulo));
        }
        if (c.vistaPrevia) {
            // A preview twin writes nothing by itself; its pages still export.
            EXPECT_FALSE(hecho->descargado());
            EXPECT_FALSE(QFile::exists(pdf));
            ASSERT_TRUE(hecho->esporto().ok);
        } else {
            EXPECT_TRUE(hecho->descargado()) << "the plain layout writes its file and closes";
        }
        ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
        const QString texto = test::salida(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        const QString plano = sinEspacios(texto);
        // The Corvalo layouts print serie "-" folio.
        const QString separador = QLatin1String(c.diseno).startsWith(QLatin1String("ArFactura33Corvalo")) ? QStringLiteral("-") : QString();
        EXPECT_TRUE(plano.contains(serie + separador + QString::number(folio))) << "serie and folio";
        EXPECT_TRUE(texto.contains(c.es32 ? c.doc32->uuid : uuid33)) << "UUID";
        EXPECT_TRUE(texto.contains(totalDe(db, tabla, serie, folio))) << totalDe(db, tabla, serie, folio).toStdString();
        for (const QString& s : c.con)
            EXPECT_TRUE(plano.contains(sinEspacios(s))) << s.toStdString();
        if (!c.es32) {
            // Every local tax's rate under the rate boxes' "#,##0.00".
            const QRegularExpression mascara(QStringLiteral("^\\d{1,3}(,\\d{3})*\\.\\d{2}$"));
            for (const char* n : {"txtTasaTraslado", "txtTasaRetenciones"}) {
                const auto tasas = hecho->pages->findAll(QLatin1String(n));
                ASSERT_EQ(tasas.size(), 1u) << n;
                for (const QString& t : tasas[0]->text.split(u'\n'))
                    EXPECT_TRUE(mascara.match(t).hasMatch()) << n << " " << t.toStdString();
            }
        }
        // The 3.2 note keeps its design's title.
        if (c.doc32 == &n32)
            EXPECT_FALSE(plano.contains(QStringLiteral("NOTACREDITO")));
        const QString uuid = c.es32 ? c.doc32->uuid : uuid33;
        const QString qr = test::QrDelDocumento(pdf, ruta + QStringLiteral("qr"));
        if (c.es32) {
            // The stamp's cadena in the TFD 1.0 form, never the 1.1 one, and
            // the verification text of a 3.2 document.
            EXPECT_TRUE(plano.contains(sinEspacios(c.doc32->cadenaTimbre))) << c.doc32->cadenaTimbre.toStdString();
            EXPECT_FALSE(plano.contains(QStringLiteral("||1.1|")));
            EXPECT_TRUE(qr.startsWith(QStringLiteral("?re=")) && qr.endsWith(QStringLiteral("&id=") + uuid)) << qr.toStdString();
        } else {
            EXPECT_TRUE(plano.contains(QStringLiteral("||1.1|") + uuid + u'|')) << "the stamp's cadena";
            EXPECT_TRUE(qr.startsWith(QStringLiteral("https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=") + uuid))
                << qr.toStdString();
        }
        // The order-data strip holds the document's order data, never its
        // design's placeholder words.
        EXPECT_FALSE(texto.contains(QStringLiteral("SOLICITADOPOR")));
        if (auto* corvalo = dynamic_cast<printing::ArFactura33Corvalo*>(hecho.get())) {
            EXPECT_EQ(corvalo->RegistrosIterados, qint16(hecho->registros));
            EXPECT_FALSE(hecho->section(QStringLiteral("PageHeader"))->visible) << "hidden once every line printed";
        }
    }
}

// Each layout has exactly its bands, in their order and at their heights,
// each control in its band: the totals, the stamp, the break, the addenda,
// the pagaré and the four extra blocks one under the other in the report
// footer. A printout with addenda and pagaré takes every item it prints
// from those bands, and the report footer starts its second part after the
// break.
TEST_F(Anteriores, CadaDisenoTieneSusBandas)
{
    Datos& d = *s_datos;
    const auto siete = [](double detalle) {
        return std::vector<std::pair<const char*, double>>{{"ReportHeader", -1}, {"PageHeader", -1}, {"GroupHeader1", 0}, {"Detail", detalle},
                                                           {"GroupFooter1", -1}, {"PageFooter", -1}, {"ReportFooter", -1}};
    };
    const struct {
        const char* diseno;
        std::vector<std::pair<const char*, double>> bandas; // name, height (-1: not given)
    } casos[] = {
        {"ArFactura33INEPreview", siete(900)},
        {"ArFactura33Corvalo", siete(495)},
        {"ArFactura33CorvaloPreview", siete(825)},
        {"ArFactura32", {{"ReportHeader", 4125}, {"PageHeader", 435}, {"Detail", 285}, {"PageFooter", 675}, {"ReportFooter", 11955}}},
    };
    const test::Doc33 f33 = d.m33.docs().value(QStringLiteral("factura"));
    const test::Doc32& f32 = d.m32.factura();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.diseno);
        const bool es32 = QLatin1String(c.diseno) == QLatin1String("ArFactura32");
        db::Db& db = es32 ? d.t32->db() : d.t33->db();
        const auto diseno = printing::CrearDisenoAnterior(db, QLatin1String(c.diseno));
        ASSERT_TRUE(diseno);
        QStringList nombres, esperados;
        for (const report::Section& s : diseno->sections)
            nombres << s.name;
        for (const auto& [banda, alto] : c.bandas) {
            esperados << QLatin1String(banda);
            if (alto >= 0)
                EXPECT_EQ(diseno->sectionAt(QLatin1String(banda)).height, alto) << banda;
        }
        ASSERT_EQ(nombres, esperados);
        // Only the report footer goes on on the next page where it does not fit.
        for (const report::Section& s : diseno->sections)
            EXPECT_EQ(s.continueOnNextPage, s.name == QLatin1String("ReportFooter")) << s.name.toStdString();
        if (!es32) {
            const report::Section& grupo = diseno->sectionAt(QStringLiteral("GroupHeader1"));
            EXPECT_TRUE(grupo.controls.empty() && grupo.groupKey.isEmpty());
            const report::Section& relacionados = diseno->sectionAt(QStringLiteral("GroupFooter1"));
            ASSERT_EQ(relacionados.controls.size(), 1u);
            EXPECT_EQ(relacionados.controls[0].name, QStringLiteral("SubRelacionados"));
        }
        // The controls each band holds, and the report footer's top to bottom.
        const std::pair<const char*, const char*> enBanda[] = {
            {"Label15", "ReportHeader"}, {"txtRFC", "ReportHeader"},  {"lblCantidad", "PageHeader"}, {"Field27", "Detail"},
            {"Field20", "PageFooter"},   {"Field24", "PageFooter"},   {"Label20", "ReportFooter"},   {"Label23", "ReportFooter"}};
        for (const auto& [control, banda] : enBanda) {
            const report::Section& s = diseno->sectionAt(QLatin1String(banda));
            EXPECT_TRUE(std::any_of(s.controls.begin(), s.controls.end(), [&](const report::Control& k) { return k.name == QLatin1String(control); }))
                << control << " in " << banda;
        }
        double antes = -1;
        for (const char* n : {"Label28", "imgCBB", "Field16", "PageBreak1", "Field19", "Shape4", "Label63", "LBLGARANTIA", "IMGCUPON", "LBLSERVICIO",
                              "ImgPromocion"}) {
            const report::Section& pie = diseno->sectionAt(QStringLiteral("ReportFooter"));
            const auto it = std::find_if(pie.controls.begin(), pie.controls.end(), [&](const report::Control& k) { return k.name == QLatin1String(n); });
            ASSERT_NE(it, pie.controls.end()) << n;
            EXPECT_GT(it->top(), antes) << n;
            antes = it->top();
            EXPECT_LE(it->top() + it->height(), pie.height) << n;
        }
        if (es32) {
            // The totals column at its designed tops.
            const std::pair<const char*, double> filas[] = {{"Label18", 270}, {"Field21", 525}, {"Label19", 780}, {"Field29", 1050},
                                                            {"Label68", 1320}, {"Field31", 1590}, {"Label70", 1830}, {"Label20", 2100}};
            for (const auto& [n, top] : filas)
                EXPECT_EQ(diseno->at(QLatin1String(n)).top(), top) << n;
        }

        // Printed with addenda and pagaré: every item from those bands; the
        // addenda opens a page of its own.
        const QString serie = es32 ? f32.serie : f33.serie;
        const qint32 folio = es32 ? f32.folio : f33.folio;
        const QString ruta = carpeta() + QLatin1String(c.diseno) + QStringLiteral("_bandas_");
        ASSERT_TRUE(db.begin());
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE FACTURAS SET PAGARE = '2/30 DIAS' WHERE SERIE = ? AND FOLIO = ?"), {serie, folio}));
        const auto r = imprimir(db, QLatin1String(c.diseno), QStringLiteral("FACTURAS"), serie, folio, es32 ? QStringLiteral("3.2") : QString(),
                                ruta, 1, [](printing::ReporteDocumento& p) {
                                    test::ColumnaEnCadaFila(p, QStringLiteral("ADDENDA"), QStringLiteral("ORDEN DE COMPRA 4471"));
                                });
        db.rollback();
        ASSERT_TRUE(r && r->pages);
        const report::Document& doc = *r->pages;
        for (const report::Page& p : doc.pages)
            for (const report::Item& i : p.items)
                EXPECT_TRUE(esperados.contains(i.section)) << i.name.toStdString() << " in " << i.section.toStdString();
        const auto addenda = doc.findAll(QStringLiteral("Field19"));
        ASSERT_EQ(addenda.size(), 1u);
        EXPECT_EQ(addenda[0]->section, QStringLiteral("ReportFooter"));
        const int ultima = doc.pageCount() - 1;
        EXPECT_TRUE(doc.find(QStringLiteral("Field19"), ultima));
        EXPECT_TRUE(doc.find(QStringLiteral("Shape4"), ultima));
        EXPECT_FALSE(doc.find(QStringLiteral("Field9"), ultima)) << "the seals stay before the break";
        if (!r->descargado())
            ASSERT_TRUE(r->esporto().ok);
        test::SinEncimados(ruta + serie + QString::number(folio) + QStringLiteral(".PDF"));
    }
}

// A 3-line Corvalo invoice with the pagaré: its report footer does not fit
// under the lines, so it starts there with the amount in words, the totals,
// the seals and the pagaré's first box, and goes on on page 2 between two of
// its controls; each prints once and page 2 holds only the report footer.
// There the invoice's page header restarts the page's line count and its
// preview twin keeps the count of the page before; the page footer lets the
// report footer grow except on a page without lines.
TEST_F(Anteriores, PaginaSoloConElPieDeReporte)
{
    Datos& d = *s_datos;
    db::Db& db = d.t33->db();
    const test::Doc33 f = d.m33.docs().value(QStringLiteral("factura"));
    for (const auto& [diseno, reinicia] : {std::pair{"ArFactura33Corvalo", true}, std::pair{"ArFactura33CorvaloPreview", false}}) {
        SCOPED_TRACE(diseno);
        const QString ruta = carpeta() + QLatin1String(diseno) + QStringLiteral("_solopie_");
        ASSERT_TRUE(db.begin());
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE FACTURAS SET PAGARE = '2/30 DIAS' WHERE SERIE = ? AND FOLIO = ?"), {f.serie, f.folio}));
        const auto r = imprimir(db, QLatin1String(diseno), QStringLiteral("FACTURAS"), f.serie, f.folio, QString(), ruta);
        db.rollback();
        ASSERT_TRUE(r && r->pages);
        const report::Document& doc = *r->pages;
        ASSERT_EQ(r->registros, 3);
        ASSERT_EQ(doc.pageCount(), 2);
        for (const char* n : {"Field27", "Label28", "lblLetra", "Field18", "Field28", "Field9", "Field16", "Shape4", "Label44", "Label42"})
            EXPECT_TRUE(doc.find(QLatin1String(n), 0)) << n << " on the page of the lines";
        EXPECT_FALSE(doc.find(QStringLiteral("Field27"), 1)) << "no line on the second page";
        EXPECT_TRUE(doc.find(QStringLiteral("Label52"), 1)) << "the signatures go on on the second page";
        QMap<QString, int> veces;
        for (const report::Page& p : doc.pages)
            for (const report::Item& i : p.items)
                if (i.section == QLatin1String("ReportFooter"))
                    ++veces[i.name];
        for (auto it = veces.begin(); it != veces.end(); ++it)
            EXPECT_EQ(it.value(), 1) << it.key().toStdString();
        for (const report::Item& i : doc.pages[1].items)
            EXPECT_TRUE(i.section == QLatin1String("ReportFooter") || i.section == QLatin1String("PageFooter")) << i.name.toStdString();
        auto* c = dynamic_cast<printing::ArFactura33Corvalo*>(r.get());
        ASSERT_TRUE(c);
        EXPECT_EQ(c->RegistrosIterados, qint16(r->registros));
        EXPECT_EQ(c->RegistroActual, reinicia ? 0 : qint16(r->registros));
        EXPECT_EQ(r->sectionAt(QStringLiteral("ReportFooter")).canGrow, !reinicia);
        if (!r->descargado())
            ASSERT_TRUE(r->esporto().ok);
        test::SinEncimados(ruta + f.serie + QString::number(f.folio) + QStringLiteral(".PDF"));
    }
}

// The line band's worked examples on the laid-out model: with no IEPS and
// no second withholding TOTAL moves to 1270 and the IEPS and second
// withholding rows go; with IEPS and no second withholding it moves to
// 1620; the capitalised words match nothing and TOTAL keeps its designed
// top. A line without a property account makes the line 585 twips high
// (what it prints below that still holds its room). On the 3.2 layout the
// rows TOTAL would move into are shown: without IEPS and second
// withholding TOTAL takes the hidden second withholding row's place, under
// the first one; with an IEPS it stays under the IEPS row. Every case's PDF
// goes through the overprint check.
TEST_F(Anteriores, LaLineaMueveElTotalComoEnLosEjemplos)
{
    Datos& d = *s_datos;
    const test::Doc33 f33 = d.m33.docs().value(QStringLiteral("factura"));
    const test::Doc32& f32 = d.m32.factura();
    const struct {
        const char* diseno;
        double disenado; // designed top of TOTAL
        double altoLinea;
        double arriba;   // where TOTAL moves with no IEPS and no second withholding
        double conIeps;  // and with an IEPS alone
    } disenos[] = {{"ArFactura33INEPreview", 1275, 585, 1270, 1620}, {"ArFactura33Corvalo", 1485, 585, 1270, 1620},
                   {"ArFactura33CorvaloPreview", 1515, 585, 1270, 1620}, {"ArFactura32", 2100, 285, 1590, 2100}};
    const struct {
        const char* nombre;
        QVariant ieps;
        const char* descripRet2;
        bool mueve1270, mueve1620;
    } casos[] = {{"sinIEPS", QVariant(), "Otras Retenciones", true, false},
                 {"IEPS", QVariant(5), "", false, true},
                 {"enMayusculas", QVariant(0), "OTRAS RETENCIONES", false, false},
                 {"otraRetencion", QVariant(0), "Retención estatal", false, false}};
    for (const auto& dis : disenos) {
        const bool es32 = QLatin1String(dis.diseno) == QLatin1String("ArFactura32");
        db::Db& db = es32 ? d.t32->db() : d.t33->db();
        const QString serie = es32 ? f32.serie : f33.serie;
        const qint32 folio = es32 ? f32.folio : f33.folio;
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(dis.diseno) + " / " + c.nombre);
            ASSERT_TRUE(db.exec(QStringLiteral("UPDATE FACTURAS SET IEPS = ?, RETENCION2 = 0, DESCRIPRET2 = ? WHERE SERIE = ? AND FOLIO = ?"),
                                {c.ieps, QString::fromUtf8(c.descripRet2), serie, folio}))
                << db.lastError().toStdString();
            const QString ruta = carpeta() + QLatin1String(dis.diseno) + u'_' + QLatin1String(c.nombre) + u'_';
            const auto r = imprimir(db, QLatin1String(dis.diseno), QStringLiteral("FACTURAS"), serie, folio,
                                    es32 ? QStringLiteral("3.2") : QString(), ruta);
            ASSERT_TRUE(r && r->pages);
            const double esperado = c.mueve1270 ? dis.arriba : c.mueve1620 ? dis.conIeps : dis.disenado;
            EXPECT_EQ(r->at(QStringLiteral("Label20")).top(), esperado);
            EXPECT_EQ(r->at(QStringLiteral("Field28")).top(), esperado);
            if (c.mueve1270) {
                for (const char* n : {"Label69", "Label70", "Field31", "Field32"})
                    EXPECT_FALSE(r->at(QLatin1String(n)).visible) << n;
            }
            if (es32 && !c.mueve1270)
                EXPECT_TRUE(r->at(QStringLiteral("Field32")).visible) << "the IEPS row stays";
            EXPECT_EQ(r->sectionAt(QStringLiteral("Detail")).height, dis.altoLinea);
            if (!r->descargado())
                ASSERT_TRUE(r->esporto().ok);
            test::SinEncimados(ruta + serie + QString::number(folio) + QStringLiteral(".PDF"));
        }
    }

    // Page estimate from the number of lines, 16 a page.
    const auto r = imprimir(d.t32->db(), QStringLiteral("ArFactura32"), QStringLiteral("FACTURAS"), f32.serie, f32.folio,
                            QStringLiteral("3.2"), carpeta());
    ASSERT_TRUE(r);
    for (const auto& [lineas, paginas] : {std::pair{0, 1}, {16, 1}, {17, 2}, {32, 2}, {33, 3}}) {
        r->registros = lineas;
        r->MustStateOpen = true;
        ASSERT_TRUE(r->ejecutar().ok);
        EXPECT_EQ(r->paginas, paginas) << lineas;
    }
}

// The euro sign by the currency as stored, trimmed and with letter case
// counting: the 3.2 invoice takes it for "EUROS" and "E" only, the older
// 3.3 invoices also for "Euro"; the SAT's code EUR keeps the dollar.
TEST_F(Anteriores, ImportesEnEurosPorLaMonedaGuardada)
{
    Datos& d = *s_datos;
    const test::Doc32& f32 = d.m32.factura();
    const test::Doc33 f33 = d.m33.docs().value(QStringLiteral("factura"));
    const struct {
        const char* diseno;
        const char* moneda;
        bool euro;
    } casos[] = {{"ArFactura32", " EUROS ", true},       {"ArFactura32", "E", true},          {"ArFactura32", "EUR", false},
                 {"ArFactura32", "Euro", false},         {"ArFactura32", "euros", false},     {"ArFactura32", "MXN", false},
                 {"ArFactura33Corvalo", " Euro ", true}, {"ArFactura33Corvalo", "EUR", false}, {"ArFactura33INEPreview", "E", true},
                 {"ArFactura33INEPreview", "EUR", false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.diseno) + " in '" + c.moneda + "'");
        const bool es32 = QLatin1String(c.diseno) == QLatin1String("ArFactura32");
        db::Db& db = es32 ? d.t32->db() : d.t33->db();
        const QString serie = es32 ? f32.serie : f33.serie;
        const qint32 folio = es32 ? f32.folio : f33.folio;
        ASSERT_TRUE(db.begin());
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE FACTURAS SET MONEDA = ? WHERE SERIE = ? AND FOLIO = ?"),
                            {QString::fromLatin1(c.moneda), serie, folio}));
        const auto r = imprimir(db, QLatin1String(c.diseno), QStringLiteral("FACTURAS"), serie, folio,
                                es32 ? QStringLiteral("3.2") : QString(), carpeta());
        db.rollback();
        ASSERT_TRUE(r);
        for (const char* n : {"Field18", "Field28"})
            EXPECT_EQ(r->at(QLatin1String(n)).text.startsWith(u'€'), c.euro) << n << " " << r->at(QLatin1String(n)).text.toStdString();
    }
}

// The preview twins run inside the preview's rolled-back transaction and
// delete nothing themselves: every table keeps its rows.
TEST_F(Anteriores, VistaPreviaDejaLaBaseComoEstaba)
{
    Datos& d = *s_datos;
    db::Db& db = d.t33->db();
    const test::Doc33 f = d.m33.docs().value(QStringLiteral("locales_ine"));
    const QMap<QString, qint64> antes = test::FilasPorTabla(db);
    for (const char* diseno : {"ArFactura33INEPreview", "ArFactura33CorvaloPreview"}) {
        SCOPED_TRACE(diseno);
        const printing::ResultadoVistaPrevia r = printing::VistaPrevia(db, [&](QString*) {
            std::shared_ptr<printing::ReporteDocumento> p = printing::CrearDisenoAnterior(db, QLatin1String(diseno));
            p->data = printing::ConsultaFactura33(db, f.serie, f.folio).filas;
            p->sSerie = f.serie;
            p->lFolio = f.folio;
            p->opcion = 1;
            return p;
        });
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_TRUE(r.diseno->pages);
        EXPECT_FALSE(r.diseno->descargado()) << "a preview stays open";
        EXPECT_EQ(test::FilasPorTabla(db), antes);
    }
}

// The stored 3.2 note's file, written by the 3.2 note writer with its TFD
// 1.0, passes the SAT's check.
TEST_F(Anteriores, NotaDe32GuardadaPasaLaRevisionDelSat)
{
    const QString check = test::satDir() + QStringLiteral("/check");
    if (!QFile::exists(check))
        GTEST_SKIP() << "the SAT's check is not present";
    QProcess p;
    p.start(check, {s_datos->m32.nota().rutaXml});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString() << p.readAllStandardError().toStdString();
}

// Per-line taxes and customs blocks only on the detailed printout: off, no
// line feeds either; on without customs data, taxes only.
TEST_F(Anteriores, ImpuestosPorLineaSoloEnElDetallado)
{
    Datos& d = *s_datos;
    db::Db& db = d.t33->db();
    const test::Doc33 f = d.m33.docs().value(QStringLiteral("factura"));
    for (const auto& [detallado, aduanas, impuestos] : {std::tuple{0, 1, false}, {1, 0, true}}) {
        SCOPED_TRACE(detallado);
        const auto r = imprimir(db, QStringLiteral("ArFactura33Corvalo"), QStringLiteral("FACTURAS"), f.serie, f.folio, QString(),
                                carpeta(), 1, [&](printing::ReporteDocumento& p) {
                                    auto& c = dynamic_cast<printing::ArFactura33Corvalo&>(p);
                                    c.ReporteDetallado = qint16(detallado);
                                    c.DAduanales = qint16(aduanas);
                                });
        ASSERT_TRUE(r);
        EXPECT_EQ(r->at(QStringLiteral("SubImpuestos")).subreport != nullptr, impuestos);
        EXPECT_EQ(r->at(QStringLiteral("SubAduanales")).subreport, nullptr);
    }
}

// A plain layout writes its file and closes with `opcion` 1 only; any other
// value leaves its pages in the viewer.
TEST_F(Anteriores, SinOpcionUnoNoEscribe)
{
    Datos& d = *s_datos;
    const test::Doc32& f32 = d.m32.factura();
    const test::Doc32& n32 = d.m32.nota();
    const test::Doc33 inv = d.m33.docs().value(QStringLiteral("locales_ine"));
    const struct {
        const char* diseno;
        db::Db& db;
        QString tabla, serie, version;
        qint32 folio;
    } casos[] = {
        {"ArFactura33Corvalo", d.t33->db(), QStringLiteral("FACTURAS"), inv.serie, QString(), inv.folio},
        {"ArFactura32", d.t32->db(), f32.tabla, f32.serie, QStringLiteral("3.2"), f32.folio},
        {"ArNotas32", d.t32->db(), n32.tabla, n32.serie, QStringLiteral("3.2"), n32.folio},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.diseno);
        const QString ruta = carpeta() + QStringLiteral("opcion0_");
        QFile::remove(ruta + c.serie + QString::number(c.folio) + QStringLiteral(".PDF"));
        const auto hecho = imprimir(c.db, QLatin1String(c.diseno), c.tabla, c.serie, c.folio, c.version, ruta, 1,
                                    [](printing::ReporteDocumento& r) { r.opcion = 0; });
        ASSERT_TRUE(hecho && hecho->pages);
        EXPECT_FALSE(hecho->descargado());
        EXPECT_FALSE(QFile::exists(ruta + c.serie + QString::number(c.folio) + QStringLiteral(".PDF")));
    }
}

// The 3.2 note's header: the stamp box and the receiver box row under row,
// the regime over the place of issue, rules between the column captions,
// and the addenda text after the last line.
TEST_F(Anteriores, CabeceraYAddendaDeLaNota32)
{
    Datos& d = *s_datos;
    const test::Doc32& n32 = d.m32.nota();
    const QString ruta = carpeta() + QStringLiteral("nota32_addenda_");
    const QString addenda = QStringLiteral("ADDENDA DE LA NOTA");
    const auto hecho = imprimir(d.t32->db(), QStringLiteral("ArNotas32"), n32.tabla, n32.serie, n32.folio, QStringLiteral("3.2"), ruta, 1,
                                [&](printing::ReporteDocumento& r) { test::ColumnaEnCadaFila(r, QStringLiteral("ADDENDA"), addenda); });
    ASSERT_TRUE(hecho && hecho->pages);
    const report::Document& doc = *hecho->pages;
    RevisarCabecera32(doc, false);
    // The report footer prints: the break, then the addenda text alone.
    const report::Section* pie = hecho->section(QStringLiteral("ReportFooter"));
    ASSERT_TRUE(pie);
    EXPECT_TRUE(pie->visible);
    QStringList nombres;
    for (const report::Control& c : pie->controls)
        nombres << c.name;
    EXPECT_EQ(nombres, (QStringList{QStringLiteral("PageBreak1"), QStringLiteral("Field19")}));
    const auto campos = doc.findAll(QStringLiteral("Field19"));
    ASSERT_EQ(campos.size(), 1u);
    EXPECT_EQ(campos[0]->text, addenda);
    EXPECT_EQ(campos[0]->section, QStringLiteral("ReportFooter"));
    test::SinEncimados(ruta + n32.serie + QString::number(n32.folio) + QStringLiteral(".PDF"));
}

// The 3.2 note's footer box closes every page: on the first its amount in
// words, captions, first amounts and legend; on the next ones the seals,
// the stamp's cadena and the remaining rows only.
TEST_F(Anteriores, PieDeLaNota32EnCadaPagina)
{
    Datos& d = *s_datos;
    const test::Doc32& n32 = d.m32.nota();
    const QString ruta = carpeta() + QStringLiteral("nota32_paginas_");
    const auto hecho = imprimir(d.t32->db(), QStringLiteral("ArNotas32"), n32.tabla, n32.serie, n32.folio, QStringLiteral("3.2"), ruta, 1,
                                [](printing::ReporteDocumento& r) {
                                    // The note's lines many times over, so that they fill two pages.
                                    QStringList columnas;
                                    for (int c = 0; c < r.data->columnCount(); ++c)
                                        columnas << r.data->columnName(c);
                                    QList<QVariantList> filas;
                                    for (int vez = 0; vez < 40; ++vez)
                                        for (int f = 0; f < r.data->rowCount(); ++f) {
                                            QVariantList fila;
                                            for (int c = 0; c < r.data->columnCount(); ++c)
                                                fila << r.data->value(f, c);
                                            filas << fila;
                                        }
                                    r.data = std::make_shared<report::MemoryRowSource>(columnas, filas);
                                });
    ASSERT_TRUE(hecho && hecho->pages);
    ASSERT_GE(hecho->pages->pageCount(), 2);
    const std::pair<const char*, double> alturas[] = {
        {"ReportHeader", 3900}, {"PageHeader", 270}, {"Detail", 285}, {"PageFooter", 4380}, {"ReportFooter", 465}};
    for (const auto& [seccion, alto] : alturas)
        EXPECT_EQ(hecho->sectionAt(QLatin1String(seccion)).height, alto) << seccion;
    EXPECT_FALSE(hecho->section(QStringLiteral("GroupFooter2")));
    const QStringList primeraSola{QStringLiteral("ESTE DOCUMENTO ES UNA REPRESENTACION IMPRESA DE UN CFDI"),
                                  QStringLiteral("SELLO DIGITAL DEL EMISOR"), QStringLiteral("IMPORTE CON LETRA"),
                                  QStringLiteral("Pago en una sola exhibición"), QStringLiteral("Subtotal:"), QStringLiteral("Total:")};
    const QStringList todas{QStringLiteral("SELLO DIGITAL DEL SAT"), QStringLiteral("CADENA ORIGINAL DEL COMPLEMENTO DE CERTIFICACION"),
                            QStringLiteral("Descuento:"), QStringLiteral("Retención ISR:")};
    for (int p = 0; p < hecho->pages->pageCount(); ++p) {
        const QString texto = hecho->pages->pageText(p);
        for (const QString& t : primeraSola)
            EXPECT_EQ(texto.contains(t), p == 0) << p << " " << t.toStdString();
        for (const QString& t : todas)
            EXPECT_TRUE(texto.contains(t)) << p << " " << t.toStdString();
        EXPECT_TRUE(texto.contains(totalDe(d.t32->db(), n32.tabla, n32.serie, n32.folio))) << p;
    }
    test::SinEncimados(ruta + n32.serie + QString::number(n32.folio) + QStringLiteral(".PDF"));
}

// The 3.2 invoice's header as the 3.2 note's, the payment method and the
// account under the document type, its page header and page footer at their
// design heights.
TEST_F(Anteriores, CabeceraDeLaFactura32)
{
    Datos& d = *s_datos;
    const test::Doc32& f32 = d.m32.factura();
    const QString ruta = carpeta() + QStringLiteral("factura32_cabecera_");
    const auto hecho = imprimir(d.t32->db(), QStringLiteral("ArFactura32"), QStringLiteral("FACTURAS"), f32.serie, f32.folio,
                                QStringLiteral("3.2"), ruta);
    ASSERT_TRUE(hecho && hecho->pages);
    RevisarCabecera32(*hecho->pages, true);
    // The payment rows of the totals box, the payment-form caption under the remarks.
    test::RenglonesEnOrden(*hecho->pages, {{"lblComprobante", "lblMoneda", "lblTipoCambio"},
                                           {"Label78", "txtMetodoPago", "Label98", "Field41"},
                                           {"Field33"},
                                           {"Label23"}});
    EXPECT_FALSE(hecho->pages->pageText(0).contains(QStringLiteral("Forma de pago:")));
    EXPECT_TRUE(hecho->pages->pageText(0).contains(QStringLiteral("Num. Cta.")));
    for (const auto& [seccion, alto] : {std::pair{"ReportHeader", 4125}, {"PageHeader", 435}, {"Detail", 285}, {"PageFooter", 675}})
        EXPECT_EQ(hecho->sectionAt(QLatin1String(seccion)).height, alto) << seccion;
    // The header prints at its 4125 twips, its rule inside it: the column
    // captions start right under it.
    const report::Document& doc = *hecho->pages;
    const report::Item* emisor = doc.find(QStringLiteral("Label15"), 0);
    const report::Item* cantidad = doc.find(QStringLiteral("lblCantidad"), 0);
    ASSERT_TRUE(emisor && cantidad);
    const double origen = emisor->rect.top() - hecho->at(QStringLiteral("Label15")).top();
    EXPECT_EQ(cantidad->rect.top() - origen, 4125 + hecho->at(QStringLiteral("lblCantidad")).top());
    // The title as the design stores it; the stamping date, the line's tax
    // and the document type as their columns hold them.
    const report::Item* titulo = doc.find(QStringLiteral("Label6"), 0);
    ASSERT_TRUE(titulo);
    EXPECT_EQ(titulo->text, QStringLiteral("FACTURA"));
    EXPECT_FALSE(hecho->control(QStringLiteral("lblFactura")));
    const report::RowSource& filas = *hecho->data;
    const report::Item* certificacion = doc.find(QStringLiteral("Field38"), 0);
    ASSERT_TRUE(certificacion);
    EXPECT_EQ(certificacion->text, filas.value(0, filas.columnIndex(QStringLiteral("FECHATIMBRADO"))).toString());
    const report::Item* impuesto = doc.find(QStringLiteral("FLDIMPUESTO"), 0);
    ASSERT_TRUE(impuesto);
    EXPECT_EQ(impuesto->text, filas.value(0, filas.columnIndex(QStringLiteral("IMPUESTO"))).toString());
    EXPECT_EQ(hecho->at(QStringLiteral("txtTipoDeComprobante")).field, QStringLiteral("TipoComprobante"));
    for (const char* n : {"lblCorreo", "txtRemitente"})
        EXPECT_FALSE(hecho->at(QLatin1String(n)).visible) << n;
    test::SinEncimados(ruta + f32.serie + QString::number(f32.folio) + QStringLiteral(".PDF"));
}

// The older 3.3 invoices' headers. The INE preview: its stamp column with
// each caption over its value, the shaded "DATOS GENERALES" band across the
// page over the receiver box. The Corvalo ones: the issuer block at the top
// left beside the banner, the strip and the bar across the page under them,
// then the "FACTURADO A" box at the left beside the title box, with serie
// "-" folio, the stamp's UUID and date beside their captions and the
// certificate under its caption, and the postal code on a row of its own.
// No "ESTADO:"; the empty shaded band behind the column captions; the
// line's nine columns in one row under their captions.
TEST_F(Anteriores, CabeceraDeLasFacturas33Anteriores)
{
    Datos& d = *s_datos;
    const test::Doc33 f = d.m33.docs().value(QStringLiteral("factura"));
    const struct {
        const char* diseno;
        bool corvalo;
    } casos[] = {{"ArFactura33INEPreview", false}, {"ArFactura33Corvalo", true}, {"ArFactura33CorvaloPreview", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.diseno);
        const QString ruta = carpeta() + QLatin1String(c.diseno) + QStringLiteral("_cabecera_");
        const auto r = imprimir(d.t33->db(), QLatin1String(c.diseno), QStringLiteral("FACTURAS"), f.serie, f.folio, QString(), ruta);
        ASSERT_TRUE(r && r->pages);
        const report::Document& doc = *r->pages;
        if (c.corvalo) {
            test::RenglonesEnOrden(doc, {{"lblNombre"},
                                         {"lblDireccion", "lblColonia"},
                                         {"lblCiudad", "txtCiudad", "txtEstado", "Field22"},
                                         {"lblRFC", "lblPais"},
                                         {"lblResidenciaFiscal", "lblUsoCFDI"},
                                         {"lblCP"}});
            test::RenglonesEnOrden(doc, {{"lblFactura"},
                                         {"Field3", "lblSerieFolio", "Field40"},
                                         {"lblFolioFiscal", "txtFolio"},
                                         {"lblFechaEmision", "Field11"},
                                         {"lblNoCertificado"},
                                         {"Field55"}});
            EXPECT_EQ(r->at(QStringLiteral("lblSerieFolio")).text, QStringLiteral("-"));
            EXPECT_EQ(r->at(QStringLiteral("lblRegimen")).text, QStringLiteral("REGIMEN FISCAL:"));
            // Issuer block and banner side by side at the top, the strip and
            // the bar across the page under them, then the two boxes.
            const report::Control& banner = r->at(QStringLiteral("Image4"));
            const report::Control& strip = r->at(QStringLiteral("Image3"));
            EXPECT_GE(banner.left(), r->at(QStringLiteral("Label15")).left() + r->at(QStringLiteral("Label15")).width());
            EXPECT_GE(banner.left() + banner.width(), 11500);
            EXPECT_LT(banner.top(), r->at(QStringLiteral("Label16")).top());
            const report::Item* barra = doc.find(QStringLiteral("Shape9"), 0);
            const report::Item* receptor = doc.find(QStringLiteral("Shape3"), 0);
            const report::Item* titulo = doc.find(QStringLiteral("Shape1"), 0);
            const report::Item* regimen = doc.find(QStringLiteral("txtRegimen"), 0);
            ASSERT_TRUE(barra && receptor && titulo && regimen);
            const double origen = barra->rect.left() - r->at(QStringLiteral("Shape9")).left();
            for (const report::Control* k : {&strip, static_cast<const report::Control*>(&r->at(QStringLiteral("Shape9")))}) {
                EXPECT_LE(k->left(), 100) << k->name.toStdString();
                EXPECT_GE(k->left() + k->width(), 11500) << k->name.toStdString();
                EXPECT_GE(k->top(), std::max(banner.top() + banner.height(), r->at(QStringLiteral("txtRegimen")).top() + r->at(QStringLiteral("txtRegimen")).height()))
                    << k->name.toStdString();
            }
            EXPECT_GE(receptor->rect.top(), barra->rect.bottom());
            EXPECT_EQ(receptor->rect.top(), titulo->rect.top());
            EXPECT_LE(receptor->rect.left() - origen, 100);
            EXPECT_LT(receptor->rect.right(), titulo->rect.left());
            EXPECT_GE(titulo->rect.right() - origen, 11500);
            for (const char* n : {"lblDatosGenerales", "txtNombre", "Field53", "txtCP"})
                EXPECT_TRUE(receptor->rect.contains(doc.find(QLatin1String(n), 0)->rect)) << n;
            for (const char* n : {"lblFactura", "Field40", "txtFolio", "Field11", "Field55"})
                EXPECT_TRUE(titulo->rect.contains(doc.find(QLatin1String(n), 0)->rect)) << n;
            EXPECT_EQ(doc.find(QStringLiteral("lblDatosGenerales"), 0)->text, QStringLiteral("FACTURADO A"));
        } else {
            test::RenglonesEnOrden(doc, {{"lblNombre"},
                                         {"lblDireccion", "lblColonia", "lblCP"},
                                         {"lblCiudad", "txtCiudad", "txtEstado", "Field22"},
                                         {"lblRFC", "lblPais"},
                                         {"lblResidenciaFiscal", "lblUsoCFDI"}});
            // Each caption of the stamp column over its value.
            const std::pair<const char*, std::vector<const char*>> columna[] = {
                {"lblFolioFiscal", {"txtFolio"}}, {"lblFechaEmision", {"Field11"}},  {"lblCertificacion", {"Field38"}},
                {"lblSerieFolio", {"Field3", "Field40"}}, {"lblNoCertificado", {"Field5"}}, {"lblSerieCertSat", {"Field39"}}};
            std::vector<std::vector<const char*>> renglones{{"lblFactura"}};
            for (const auto& [titulo, valores] : columna) {
                renglones.push_back({titulo});
                renglones.push_back(valores);
                const report::Item* t = doc.find(QLatin1String(titulo), 0);
                for (const char* v : valores) {
                    const report::Item* i = doc.find(QLatin1String(v), 0);
                    ASSERT_TRUE(t && i) << v;
                    EXPECT_LE(t->rect.bottom(), i->rect.top()) << v;
                    EXPECT_TRUE(t->rect.left() < i->rect.right() && i->rect.left() < t->rect.right()) << titulo << " over " << v;
                }
            }
            test::RenglonesEnOrden(doc, renglones);
            test::RenglonesEnOrden(doc, {{"lblRegimen"}, {"lblExpedidoEn"}});
            // The shaded band across the page over the receiver box.
            const report::Item* banda = doc.find(QStringLiteral("lblDatosGenerales"), 0);
            const report::Item* caja = doc.find(QStringLiteral("Shape3"), 0);
            const report::Item* ine = doc.find(QStringLiteral("Label101"), 0);
            ASSERT_TRUE(banda && caja && ine);
            EXPECT_EQ(banda->text, QStringLiteral("DATOS GENERALES"));
            EXPECT_TRUE(banda->backColor.isValid());
            EXPECT_EQ(banda->backColor, ine->backColor) << "shaded as the INE box's heading";
            EXPECT_EQ(banda->rect.width(), caja->rect.width());
            EXPECT_EQ(banda->rect.left(), caja->rect.left());
            EXPECT_EQ(banda->rect.bottom(), caja->rect.top());
            EXPECT_GE(banda->rect.top(), doc.find(QStringLiteral("Shape1"), 0)->rect.bottom());
        }
        EXPECT_FALSE(doc.pageText(0).contains(QStringLiteral("ESTADO:")));
        // The empty shaded band behind the column captions.
        const report::Item* fondo = doc.find(QStringLiteral("LblDatosFiscalesDelTrabajador"), 0);
        const report::Item* cantidad = doc.find(QStringLiteral("lblCantidad"), 0);
        ASSERT_TRUE(fondo && cantidad);
        EXPECT_EQ(fondo->section, QStringLiteral("PageHeader"));
        EXPECT_TRUE(fondo->text.isEmpty());
        EXPECT_TRUE(fondo->backColor.isValid());
        EXPECT_GE(fondo->rect.width(), 11500);
        EXPECT_TRUE(fondo->rect.contains(cantidad->rect) && fondo->rect.contains(doc.find(QStringLiteral("lblImporte"), 0)->rect));
        EXPECT_FALSE(r->control(QStringLiteral("boxTitulos")));
        // One line row under nine column captions.
        test::RenglonesEnOrden(doc, {{"lblCantidad", "lblUnidad", "lblArticulo", "lblDescripcion", "lblTituloClaveUnidad",
                                      "lblTituloClaveProdServ", "lblPrecio", "lblDescuentoArt", "lblImporte"},
                                     {"Field27", "Field26", "Field14", "Field15", "Field42", "Field43", "txtPrecio",
                                      "txtDescuentoArt", "Field25"}});
        for (const char* titulo : {"CLAVE", "CLAVE UNIDAD", "CLAVE PROD SERV", "PRECIO UNIT."})
            EXPECT_TRUE(doc.pageText(0).contains(QLatin1String(titulo))) << titulo;
        EXPECT_FALSE(doc.pageText(0).contains(QStringLiteral("REG. FISC. REC.")));
        // A preview writes its file only when asked.
        if (!r->descargado())
            ASSERT_TRUE(r->esporto().ok);
        test::SinEncimados(ruta + f.serie + QString::number(f.folio) + QStringLiteral(".PDF"));
    }
}

// The older invoices print their header and footer values, under their
// design names, as their columns hold them (keys, not catalogue texts);
// the regime of the receiver is not theirs; the INE preview's box prints the
// document's INE record in its five fields.
TEST_F(Anteriores, ValoresGuardadosYRecuadroINE)
{
    Datos& d = *s_datos;
    db::Db& db = d.t33->db();
    const test::Doc33 f = d.m33.docs().value(QStringLiteral("locales_ine"));
    for (const char* diseno : {"ArFactura33INEPreview", "ArFactura33Corvalo"}) {
        SCOPED_TRACE(diseno);
        const QString ruta = carpeta() + QLatin1String(diseno) + QStringLiteral("_guardados_");
        const auto r = imprimir(db, QLatin1String(diseno), QStringLiteral("FACTURAS"), f.serie, f.folio, QString(), ruta);
        ASSERT_TRUE(r && r->pages);
        const report::RowSource& filas = *r->data;
        const std::pair<const char*, const char*> guardados[] = {
            {"txtRegimen", "Regimen"},     {"Field53", "USOCFDI"},    {"Field52", "RESIDENCIAFISCAL"}, {"txtMetodoPago", "FormaPago"},
            {"Field54", "MetodoPago"},     {"Field36", "MONEDA"},     {"Field37", "TipodeComprobante"}};
        for (const auto& [control, columna] : guardados) {
            const int c = filas.columnIndex(QLatin1String(columna));
            ASSERT_GE(c, 0) << columna;
            EXPECT_EQ(r->at(QLatin1String(control)).text, filas.value(0, c).toString()) << control;
        }
        EXPECT_FALSE(r->control(QStringLiteral("txtRegimenFiscalReceptor")));
        const report::Item* fecha = r->pages->find(QStringLiteral("Field38"), 0);
        if (QLatin1String(diseno) == QLatin1String("ArFactura33INEPreview")) {
            ASSERT_TRUE(fecha);
            EXPECT_EQ(fecha->text, filas.value(0, filas.columnIndex(QStringLiteral("FECHATIMBRADO"))).toString());
            const std::pair<const char*, const char*> ine[] = {
                {"Field55", "Ordinario"}, {"Field57", "Ejecutivo Estatal"}, {"Field45", ""}, {"Field56", "JAL"}, {"Field44", ""}};
            for (const auto& [control, valor] : ine) {
                const report::Item* i = r->pages->find(QLatin1String(control), 0);
                ASSERT_TRUE(i) << control;
                EXPECT_EQ(i->text, QString::fromUtf8(valor)) << control;
            }
            // The rule under the INE box closes the header.
            const report::Item* regla = r->pages->find(QStringLiteral("Line12"), 0);
            const report::Item* caja = r->pages->find(QStringLiteral("Shape7"), 0);
            ASSERT_TRUE(regla && caja);
            EXPECT_GE(regla->rect.top(), caja->rect.bottom());
            EXPECT_EQ(r->at(QStringLiteral("Label23")).width(), 30);
            ASSERT_TRUE(r->esporto().ok);
        } else {
            // The certificate under "CERTIFICADO:", the rule of the title box,
            // the bar under the issuer and the stamp texts' own boxes.
            const report::Item* cert = r->pages->find(QStringLiteral("Field55"), 0);
            ASSERT_TRUE(cert);
            EXPECT_EQ(cert->text, filas.value(0, filas.columnIndex(QStringLiteral("certificado"))).toString());
            for (const char* n : {"Line14", "Shape9"})
                EXPECT_TRUE(r->pages->find(QLatin1String(n), 0)) << n;
            const int ultima = r->pages->pageCount() - 1;
            // " IMPORTE CON LETRA" as a shaded band across the top of the
            // report footer; the amount in words and the totals under it,
            // the payment method under the payment form.
            const report::Item* banda = r->pages->find(QStringLiteral("Label28"), ultima);
            const report::Item* pie = r->pages->find(QStringLiteral("Shape6"), ultima);
            ASSERT_TRUE(banda && pie);
            EXPECT_EQ(banda->text, QStringLiteral(" IMPORTE CON LETRA"));
            EXPECT_TRUE(banda->backColor.isValid());
            EXPECT_EQ(banda->rect.top(), pie->rect.top());
            EXPECT_EQ(banda->rect.width(), pie->rect.width());
            for (const char* n : {"lblLetra", "Label18", "Field18", "Label20", "Field28"})
                EXPECT_GE(r->pages->find(QLatin1String(n), ultima)->rect.top(), banda->rect.bottom()) << n;
            const report::Item* forma = r->pages->find(QStringLiteral("lblMetodoPago"), ultima);
            const report::Item* metodo = r->pages->find(QStringLiteral("Label78"), ultima);
            ASSERT_TRUE(forma && metodo);
            EXPECT_EQ(metodo->rect.left(), forma->rect.left());
            EXPECT_GE(metodo->rect.top(), forma->rect.bottom());
            for (const auto& [caja, texto] : {std::pair{"Shape10", "Field9"}, std::pair{"Shape11", "FieldSelloSat"}, std::pair{"Shape12", "Field16"}}) {
                const report::Item* b = r->pages->find(QLatin1String(caja), ultima);
                const report::Item* t = r->pages->find(QLatin1String(texto), ultima);
                ASSERT_TRUE(b && t) << caja;
                EXPECT_TRUE(b->rect.contains(t->rect.center())) << texto;
            }
        }
        test::SinEncimados(ruta + f.serie + QString::number(f.folio) + QStringLiteral(".PDF"));
    }
}

// Each layout reads its own local-tax table: the plain Corvalo invoice the
// final one, both previews the capture's staging table.
TEST_F(Anteriores, CadaDisenoLeeSuTablaDeImpuestosLocales)
{
    Datos& d = *s_datos;
    db::Db& db = d.t33->db();
    const test::Doc33 f = d.m33.docs().value(QStringLiteral("factura"));
    ASSERT_TRUE(db.begin());
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO TEMP_IMPLOCALES (FOLIO_TEMP, QUIEN, SERIE, FOLIO, VERSION, TOTALRETENCIONES, "
                                       "IMPORTERETENCIONES, TASARETENCIONES, DESCRETENCIONES, TOTALTRASLADADOS, IMPORTETRASLADADOS, "
                                       "TASATRASLADADOS, DESCTRASLADADOS) VALUES (1, 'ADMIN', ?, ?, '1.0', 1, 12.50, 1, 'Retencion en captura', "
                                       "0, 0, 0, '')"),
                        {f.serie, f.folio}))
        << db.lastError().toStdString();
    const struct {
        const char* diseno;
        bool ve;
    } casos[] = {{"ArFactura33Corvalo", false}, {"ArFactura33CorvaloPreview", true}, {"ArFactura33INEPreview", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.diseno);
        const auto r = imprimir(db, QLatin1String(c.diseno), QStringLiteral("FACTURAS"), f.serie, f.folio, QString(),
                                carpeta() + QLatin1String(c.diseno) + QStringLiteral("_temporales_"));
        ASSERT_TRUE(r && r->pages);
        EXPECT_EQ(r->at(QStringLiteral("txtDescRetenciones")).visible, c.ve);
        EXPECT_EQ(r->pages->pageText(r->pages->pageCount() - 1).contains(QStringLiteral("Retencion en captura")), c.ve);
        if (c.ve) {
            // The stored rate 1 under the rate box's "#,##0.00".
            const auto tasa = r->pages->findAll(QStringLiteral("txtTasaRetenciones"));
            ASSERT_EQ(tasa.size(), 1u);
            EXPECT_EQ(tasa[0]->text, QStringLiteral("1.00"));
        }
        EXPECT_FALSE(r->at(QStringLiteral("txtDescTraslados")).visible) << "a zero transferred amount shows no row";
    }
    db.rollback();
}

// The customer's invoice prints each stamp text inside its box, clear of
// its rules however many lines the seal takes, and no rule of its totals
// column runs through a caption or an amount.
TEST_F(Anteriores, SellosEnSusCajasYReglasEntreLosTotales)
{
    Datos& d = *s_datos;
    const test::Doc33 f = d.m33.docs().value(QStringLiteral("factura"));
    for (const char* diseno : {"ArFactura33Corvalo", "ArFactura33CorvaloPreview"}) {
        SCOPED_TRACE(diseno);
        const QString ruta = carpeta() + QLatin1String(diseno) + QStringLiteral("_sellos_");
        const auto r = imprimir(d.t33->db(), QLatin1String(diseno), QStringLiteral("FACTURAS"), f.serie, f.folio, QString(), ruta);
        ASSERT_TRUE(r && r->pages);
        for (const auto& [campo, caja] : {std::pair{"Field9", "Shape10"}, {"FieldSelloSat", "Shape11"}, {"Field16", "Shape12"}}) {
            const auto texto = r->pages->findAll(QLatin1String(campo));
            const auto marco = r->pages->findAll(QLatin1String(caja));
            ASSERT_EQ(marco.size(), 1u) << caja;
            for (const report::Item* t : texto)
                EXPECT_TRUE(marco[0]->rect.adjusted(30, 0, -30, -30).contains(t->rect)) << campo;
        }
        for (const report::Page& pg : r->pages->pages)
            for (const report::Item& regla : pg.items) {
                if (regla.kind != report::Item::Kind::Line || regla.section != QLatin1String("ReportFooter") ||
                    regla.rect.top() != regla.rect.bottom())
                    continue;
                const double y = regla.rect.top();
                for (const report::Item& t : pg.items)
                    if (t.kind == report::Item::Kind::Text && t.section == regla.section && !t.text.trimmed().isEmpty() &&
                        t.rect.left() < regla.rect.right() && t.rect.right() > regla.rect.left())
                        EXPECT_FALSE(y >= t.rect.top() - 5 && y <= t.rect.bottom())
                            << regla.name.toStdString() << " through " << t.name.toStdString();
            }
        if (!r->descargado())
            ASSERT_TRUE(r->esporto().ok);
        test::SinEncimados(ruta + f.serie + QString::number(f.folio) + QStringLiteral(".PDF"));
    }
}

// The warranty, coupon, service and promotion blocks print when a driver
// shows them by name, and not otherwise.
TEST_F(Anteriores, BloquesExtraQueMuestraElImpresor)
{
    Datos& d = *s_datos;
    const test::Doc33 f = d.m33.docs().value(QStringLiteral("factura"));
    for (const char* diseno : {"ArFactura33INEPreview", "ArFactura33Corvalo", "ArFactura33CorvaloPreview"}) {
        for (bool mostrar : {false, true}) {
            SCOPED_TRACE(std::string(diseno) + (mostrar ? " shown" : " hidden"));
            const QString ruta = carpeta() + QLatin1String(diseno) + (mostrar ? QStringLiteral("_extras_") : QStringLiteral("_sinextras_"));
            const auto r = imprimir(d.t33->db(), QLatin1String(diseno), QStringLiteral("FACTURAS"), f.serie, f.folio, QString(), ruta, 1,
                                    [mostrar](printing::ReporteDocumento& rep) {
                                        report::Control& g = rep.at(QStringLiteral("LBLGARANTIA"));
                                        g.text = QStringLiteral("GARANTIA DE DOCE MESES EN MANO DE OBRA");
                                        g.visible = mostrar;
                                        rep.at(QStringLiteral("LBLSERVICIO")).visible = false;
                                    });
            ASSERT_TRUE(r && r->pages);
            const QString texto = r->pages->pageText(r->pages->pageCount() - 1);
            EXPECT_EQ(texto.contains(QStringLiteral("GARANTIA DE DOCE MESES")), mostrar);
            EXPECT_FALSE(texto.contains(QStringLiteral("SERVICIO")));
            if (!r->descargado())
                ASSERT_TRUE(r->esporto().ok);
            test::SinEncimados(ruta + f.serie + QString::number(f.folio) + QStringLiteral(".PDF"));
        }
    }
}

// The discount caption of the older invoices as the row gives it, an empty
// description included.
TEST_F(Anteriores, CaptionDelDescuentoComoLoDaLaFila)
{
    Datos& d = *s_datos;
    const test::Doc32& f32 = d.m32.factura();
    const test::Doc33 f33 = d.m33.docs().value(QStringLiteral("factura"));
    for (const char* diseno : {"ArFactura32", "ArFactura33Corvalo", "ArFactura33INEPreview"}) {
        const bool es32 = QLatin1String(diseno) == QLatin1String("ArFactura32");
        db::Db& db = es32 ? d.t32->db() : d.t33->db();
        const QString serie = es32 ? f32.serie : f33.serie;
        const qint32 folio = es32 ? f32.folio : f33.folio;
        for (const char* descripcion : {"", "Descuento por pronto pago"}) {
            SCOPED_TRACE(std::string(diseno) + " / '" + descripcion + "'");
            ASSERT_TRUE(db.begin());
            ASSERT_TRUE(db.exec(QStringLiteral("UPDATE FACTURAS SET DESCRIPDESCUENTO = ? WHERE SERIE = ? AND FOLIO = ?"),
                                {QLatin1String(descripcion), serie, folio}));
            const auto r = imprimir(db, QLatin1String(diseno), QStringLiteral("FACTURAS"), serie, folio,
                                    es32 ? QStringLiteral("3.2") : QString(), carpeta());
            db.rollback();
            ASSERT_TRUE(r);
            EXPECT_EQ(r->at(QStringLiteral("Label40")).text, QLatin1String(descripcion));
        }
    }
}

// The older invoices' lower block: with an addenda text the break puts the
// addenda, then the pagaré, debtor and signature boxes on a page of their
// own; without one the pagaré follows the seals, on their page as far as it
// fits there. A document without a pagaré prints none of its boxes.
TEST_F(Anteriores, AddendaYPagareBajoLosSellos)
{
    Datos& d = *s_datos;
    const test::Doc32& f32 = d.m32.factura();
    const test::Doc33 f33 = d.m33.docs().value(QStringLiteral("factura"));
    const QStringList pagare = {QStringLiteral("BUENO POR"), QStringLiteral("DEBO (EMOS) Y PAGARE (MOS) INCONDICIONALMENTE A LA ORDEN DE"),
                                QStringLiteral("O EN CUALQUIER OTRA QUE SE ME (NOS) REQUIERA EL PAGO, EL DIA"), QStringLiteral("LA CANTIDAD DE:"),
                                QStringLiteral("TITULO DE CREDITO CAUSARA INTERESES MORATORIOS A RAZON DEL"), QStringLiteral("DOMICILIO:"),
                                QStringLiteral("ACEPTO (AMOS)"), QStringLiteral("F I R M A   A V A L")};
    const struct {
        const char* addenda;
        const char* pagare;
    } casos[] = {{"", "2/30 DIAS"}, {"ORDEN DE COMPRA 4471 DEL CLIENTE", "2/30 DIAS"}, {"ORDEN DE COMPRA 4471 DEL CLIENTE", ""}, {"", ""}};
    for (const char* diseno : {"ArFactura32", "ArFactura33INEPreview", "ArFactura33Corvalo", "ArFactura33CorvaloPreview"}) {
        const bool es32 = QLatin1String(diseno) == QLatin1String("ArFactura32");
        db::Db& db = es32 ? d.t32->db() : d.t33->db();
        const QString serie = es32 ? f32.serie : f33.serie;
        const qint32 folio = es32 ? f32.folio : f33.folio;
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(diseno) + " / '" + c.addenda + "' / '" + c.pagare + "'");
            const QString ruta = carpeta() + QLatin1String(diseno) + (*c.addenda ? QStringLiteral("_addenda") : QStringLiteral("_sinaddenda")) +
                                 (*c.pagare ? QStringLiteral("_pagare_") : QStringLiteral("_"));
            ASSERT_TRUE(db.begin());
            ASSERT_TRUE(db.exec(QStringLiteral("UPDATE FACTURAS SET PAGARE = ? WHERE SERIE = ? AND FOLIO = ?"),
                                {QLatin1String(c.pagare), serie, folio}));
            const auto r = imprimir(db, QLatin1String(diseno), QStringLiteral("FACTURAS"), serie, folio, es32 ? QStringLiteral("3.2") : QString(),
                                    ruta, 1, [&](printing::ReporteDocumento& p) {
                                        test::ColumnaEnCadaFila(p, QStringLiteral("ADDENDA"), QLatin1String(c.addenda));
                                    });
            db.rollback();
            ASSERT_TRUE(r && r->pages);
            const report::Document& doc = *r->pages;
            const int ultima = doc.pageCount() - 1;
            const QString fin = doc.pageText(ultima);
            QString todo;
            for (int p = 0; p <= ultima; ++p)
                todo += doc.pageText(p);
            for (const QString& t : pagare) {
                EXPECT_EQ((*c.addenda ? fin : todo).contains(t), *c.pagare != 0) << t.toStdString();
                if (*c.pagare)
                    EXPECT_GT(todo.indexOf(t), todo.indexOf(QStringLiteral("SELLO DIGITAL DEL SAT"))) << t.toStdString();
            }
            // Without addenda and pagaré nothing follows the seals' page.
            if (!*c.addenda && !*c.pagare)
                EXPECT_TRUE(fin.contains(QStringLiteral("SELLO DIGITAL DEL SAT")));
            if (*c.addenda) {
                EXPECT_TRUE(fin.contains(QLatin1String(c.addenda)));
                EXPECT_FALSE(fin.contains(QStringLiteral("SELLO DIGITAL DEL SAT")));
                if (*c.pagare)
                    EXPECT_LT(fin.indexOf(QLatin1String(c.addenda)), fin.indexOf(QStringLiteral("BUENO POR")));
            }
            if (!r->descargado())
                ASSERT_TRUE(r->esporto().ok);
            test::SinEncimados(ruta + serie + QString::number(folio) + QStringLiteral(".PDF"));
        }
    }
}

// An opener that leaves the 3.2 invoice's guarantee, coupon, service and
// promotion blocks as the layout stores them gets the two stored captions
// under the signatures, and no page after them, with and without addenda.
TEST_F(Anteriores, BloquesFinalesDeLaFactura32ComoLosGuarda)
{
    Datos& d = *s_datos;
    db::Db& db = d.t32->db();
    const test::Doc32& f32 = d.m32.factura();
    const auto guardado = printing::CrearDisenoAnterior(db, QStringLiteral("ArFactura32"));
    ASSERT_TRUE(guardado);
    for (const char* addenda : {"", "ORDEN DE COMPRA 4471 DEL CLIENTE"}) {
        SCOPED_TRACE(addenda);
        const QString ruta = carpeta() + QStringLiteral("ArFactura32_bloques") + (*addenda ? QStringLiteral("_addenda_") : QStringLiteral("_"));
        ASSERT_TRUE(db.begin());
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE FACTURAS SET PAGARE = '2/30 DIAS' WHERE SERIE = ? AND FOLIO = ?"), {f32.serie, f32.folio}));
        const auto r = imprimir(db, QStringLiteral("ArFactura32"), QStringLiteral("FACTURAS"), f32.serie, f32.folio, QStringLiteral("3.2"), ruta, 1,
                                [&](printing::ReporteDocumento& p) {
                                    test::ColumnaEnCadaFila(p, QStringLiteral("ADDENDA"), QLatin1String(addenda));
                                    for (const char* c : {"LBLGARANTIA", "IMGCUPON", "LBLSERVICIO", "ImgPromocion"})
                                        p.at(QLatin1String(c)) = guardado->at(QLatin1String(c));
                                });
        db.rollback();
        ASSERT_TRUE(r && r->pages);
        const report::Document& doc = *r->pages;
        QString todo;
        for (int p = 0; p < doc.pageCount(); ++p)
            todo += doc.pageText(p);
        const qsizetype aval = todo.indexOf(QStringLiteral("F I R M A   A V A L"));
        ASSERT_GE(aval, 0) << todo.toStdString();
        const qsizetype garantia = todo.indexOf(QStringLiteral("Label64"), aval);
        EXPECT_GT(garantia, aval) << todo.toStdString();
        EXPECT_GT(todo.indexOf(QStringLiteral("Label64"), garantia + 1), garantia) << todo.toStdString();
        // No page is left behind the last block.
        EXPECT_TRUE(doc.pageText(doc.pageCount() - 1).contains(QStringLiteral("Label64")));
        if (!r->descargado())
            ASSERT_TRUE(r->esporto().ok);
        test::SinEncimados(ruta + f32.serie + QString::number(f32.folio) + QStringLiteral(".PDF"));
    }
}

// On the older invoices the rule that closes a line runs under the line's
// property account, also where the band keeps its designed height.
TEST_F(Anteriores, LaReglaCierraLaLineaBajoSuCuentaPredial)
{
    Datos& d = *s_datos;
    const test::Doc33 f = d.m33.docs().value(QStringLiteral("factura"));
    db::Db& db = d.t33->db();
    for (const char* diseno : {"ArFactura33Corvalo", "ArFactura33CorvaloPreview", "ArFactura33INEPreview"}) {
        SCOPED_TRACE(diseno);
        ASSERT_TRUE(db.begin());
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE DETFAC SET CLAVEPREDIAL = '12-345-678' WHERE SERIE = ? AND FOLIO = ?"), {f.serie, f.folio}));
        const QString ruta = carpeta() + QLatin1String(diseno) + QStringLiteral("_predial_");
        const auto r = imprimir(db, QLatin1String(diseno), QStringLiteral("FACTURAS"), f.serie, f.folio, QString(), ruta);
        db.rollback();
        ASSERT_TRUE(r && r->pages);
        const report::Page& pagina = r->pages->pages[0];
        // The first line's account and the first line's rule.
        double cuenta = -1;
        for (const report::Item& i : pagina.items)
            if (i.text.contains(QLatin1String("12-345-678")) && (cuenta < 0 || i.rect.bottom() < cuenta))
                cuenta = i.rect.bottom();
        ASSERT_GT(cuenta, 0);
        double regla = -1;
        for (const report::Item& i : pagina.items)
            if (i.name == QLatin1String("Line13") && (regla < 0 || i.rect.top() < regla))
                regla = i.rect.top();
        EXPECT_GE(regla, cuenta);
        if (!r->descargado())
            ASSERT_TRUE(r->esporto().ok);
        test::SinEncimados(ruta + f.serie + QString::number(f.folio) + QStringLiteral(".PDF"));
    }
}

// On the older invoices a line without a property account makes the band
// 585 twips high for the rest of the document: a later line with an account
// prints it within that height, the rule where the design has it, and
// nothing prints over anything else.
TEST_F(Anteriores, LaCuentaPredialTrasUnaLineaSinElla)
{
    Datos& d = *s_datos;
    const test::Doc33 f = d.m33.docs().value(QStringLiteral("factura"));
    db::Db& db = d.t33->db();
    QList<QVariant> lineas;
    {
        db::Query q = db.query(QStringLiteral("SELECT CONTROL FROM DETFAC WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA"), {f.serie, f.folio});
        while (q.next())
            lineas << q.value(0);
    }
    ASSERT_GE(lineas.size(), 2) << "the invoice needs a line without an account before one with it";
    for (const char* diseno : {"ArFactura33Corvalo", "ArFactura33CorvaloPreview", "ArFactura33INEPreview"}) {
        double reglaDisenada = -1;
        for (const bool ultimaConCuenta : {true, false}) {
            SCOPED_TRACE(std::string(diseno) + (ultimaConCuenta ? " / last line with an account" : " / no account"));
            ASSERT_TRUE(db.begin());
            ASSERT_TRUE(db.exec(QStringLiteral("UPDATE DETFAC SET CLAVEPREDIAL = '' WHERE SERIE = ? AND FOLIO = ?"), {f.serie, f.folio}));
            if (ultimaConCuenta)
                ASSERT_TRUE(db.exec(QStringLiteral("UPDATE DETFAC SET CLAVEPREDIAL = '12-345-678' WHERE SERIE = ? AND FOLIO = ? AND CONTROL = ?"),
                                    {f.serie, f.folio, lineas.last()}));
            const QString ruta = carpeta() + QLatin1String(diseno) + (ultimaConCuenta ? QStringLiteral("_trasSinCuenta_") : QStringLiteral("_sinCuenta_"));
            const auto r = imprimir(db, QLatin1String(diseno), QStringLiteral("FACTURAS"), f.serie, f.folio, QString(), ruta);
            db.rollback();
            ASSERT_TRUE(r && r->pages);
            EXPECT_EQ(r->sectionAt(QStringLiteral("Detail")).height, 585) << "every line after the first keeps 585";
            EXPECT_EQ(r->at(QStringLiteral("SubClavPredial")).visible, ultimaConCuenta);
            bool cuenta = false;
            for (const report::Page& p : r->pages->pages)
                for (const report::Item& i : p.items)
                    cuenta = cuenta || i.text.contains(QLatin1String("12-345-678"));
            EXPECT_EQ(cuenta, ultimaConCuenta) << "the account prints";
            // The rule under the line stays where the design puts it.
            const double regla = r->at(QStringLiteral("Line13")).top();
            if (reglaDisenada < 0)
                reglaDisenada = regla;
            EXPECT_EQ(regla, reglaDisenada);
            if (!r->descargado())
                ASSERT_TRUE(r->esporto().ok);
            test::SinEncimados(ruta + f.serie + QString::number(f.folio) + QStringLiteral(".PDF"));
        }
    }
}

// A peso document without an exchange rate prints the rate as stored, never
// a 1 of the shared report start.
TEST_F(Anteriores, TipoCambioComoLoGuardaElDocumento)
{
    Datos& d = *s_datos;
    const test::Doc32& f32 = d.m32.factura();
    const test::Doc32& n32 = d.m32.nota();
    const test::Doc33 f33 = d.m33.docs().value(QStringLiteral("factura"));
    const struct {
        const char* diseno;
        bool es32;
        QString tabla, serie;
        qint32 folio;
    } casos[] = {{"ArFactura32", true, QStringLiteral("FACTURAS"), f32.serie, f32.folio},
                 {"ArNotas32", true, n32.tabla, n32.serie, n32.folio},
                 {"ArFactura33Corvalo", false, QStringLiteral("FACTURAS"), f33.serie, f33.folio}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.diseno);
        db::Db& db = c.es32 ? d.t32->db() : d.t33->db();
        ASSERT_TRUE(db.begin());
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE %1 SET TIPOCAMBIO = NULL, MONEDA = 'MXN' WHERE SERIE = ? AND FOLIO = ?").arg(c.tabla),
                            {c.serie, c.folio}));
        const auto r = imprimir(db, QLatin1String(c.diseno), c.tabla, c.serie, c.folio, c.es32 ? QStringLiteral("3.2") : QString(),
                                carpeta());
        db.rollback();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->at(QStringLiteral("Field35")).text, QString());
    }
}
