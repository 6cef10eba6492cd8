// The customer's 3.3 note (credit, debit and discount families) and payment
// receipt layouts with their previews, opened as a print driver opens them
// on stored 3.3 documents: each loads over its base, prints its document to
// a PDF, lays its totals block out as designed, keeps the bank rows of one
// payment for the next, and previews leave the database as it was; the
// customer's currency rules, its netted IVA, its design captions and places,
// and the receipt's end by its option.

#include "Muestras33.h"
#include "support/ConteoTablas.h"
#include "support/SalidaProceso.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include "platform/report/Document.h"
#include "platform/report/FieldFormat.h"
#include "platform/report/LayoutLoader.h"
#include "platform/text/Decimal.h"
#include "printing/ConsultaImpresion.h"
#include "printing/Pago33.h"
#include "printing/VistaPrevia.h"
#include "printing/customer_variants/halvik/HalvikFactura.h"
#include "printing/customer_variants/halvik/HalvikNota.h"
#include "printing/customer_variants/halvik/HalvikPago.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace nuv;

namespace {

struct Familia {
    const char* encabezado;
    const char* detalle;
};
const Familia kFamilias[] = {{"NOTASCRED", "DETNCRED"}, {"NOTASCARGO", "DETNCARGO"}, {"NOTASDESC", "DETNDESC"}};

class HalvikNotas : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (test::satDir().isEmpty()) {
            s_skip = QStringLiteral("../shared/sat is not present: the catalogues need it");
            return;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            s_skip = QStringLiteral("pdftotext is not installed (scripts/install-deps.sh installs it)");
            return;
        }
        s_base = test::TestDatabase::create(&s_skip);
        if (!s_base)
            return;
        s_m = std::make_unique<test::Muestras33>();
        if (!s_m->preparar(s_base->db(), s_base->settings(), &s_error))
            return;
        const test::Doc33 nota = s_m->doc(QStringLiteral("nota"));
        // The same note kept as a debit note and as a discount note (under
        // its stamp's serie and folio), in euros under the currency's older
        // name, so that the family the layout is given decides the currency
        // of the totals.
        for (int t = 1; t < 3; ++t) {
            if (!copiar(kFamilias[0].encabezado, kFamilias[t].encabezado, nota) || !copiar(kFamilias[0].detalle, kFamilias[t].detalle, nota)
                || !exec(QStringLiteral("UPDATE %1 SET MONEDA = ' Euro ' WHERE SERIE = ? AND FOLIO = ?").arg(QLatin1String(kFamilias[t].encabezado)),
                         {nota.serie, nota.folio}))
                return;
        }
        // The receipt's first payment has no bank data, its second has.
        const test::Doc33 pago = s_m->doc(QStringLiteral("pago"));
        exec(QStringLiteral("UPDATE RECEPCION_PAGOS SET CTAORDENANTE = ?, RFCEMISORCTAORD = ? WHERE SERIE = ? AND FOLIO = ? AND PARTIDA = 2"),
             {QStringLiteral("012180001234567897"), QStringLiteral("BBA830831LJ2"), pago.serie, pago.folio});
    }
    static void TearDownTestSuite()
    {
        s_m.reset();
        s_base.reset();
    }
    void SetUp() override
    {
        if (!s_skip.isEmpty())
            GTEST_SKIP() << s_skip.toStdString();
        ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString();
    }

    static bool exec(const QString& sql, const QVariantList& p)
    {
        if (s_m->db().exec(sql, p))
            return true;
        s_error = sql + QStringLiteral(": ") + s_m->db().lastError();
        return false;
    }
    // The document's rows of one table copied into another of the same kind
    // (the columns both have; names from the database's own catalogue).
    static bool copiar(const char* de, const char* a, const test::Doc33& d)
    {
        QStringList destino;
        for (const auto& c : s_m->db().columns(QLatin1String(a)))
            destino << c.name.toUpper();
        QStringList comunes;
        for (const auto& c : s_m->db().columns(QLatin1String(de)))
            if (destino.contains(c.name.toUpper()))
                comunes << c.name;
        const QString cols = comunes.join(QStringLiteral(", "));
        return exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE SERIE = ? AND FOLIO = ?").arg(QLatin1String(a), cols, QLatin1String(de)),
                    {d.serie, d.folio});
    }

    static db::Db& db() { return s_m->db(); }

    static QString carpeta()
    {
        const QString c = QDir(QCoreApplication::applicationDirPath())
                              .absoluteFilePath(QStringLiteral("../../test-output/pdf/%1/halvik_notas/").arg(test::testEngineName()));
        QDir().mkpath(c);
        return c;
    }

    // The layout made, given its rows and settings as an opener does, not
    // yet run. `tabla` 1 to 3 picks the note family; 0 a payment receipt.
    // Any of the customer's six layouts, as designed.
    static std::shared_ptr<printing::ReporteDocumento> crear(const QString& diseno)
    {
        if (auto f = printing::CrearFacturaHalvik(db(), diseno))
            return f;
        if (diseno == QLatin1String("ArNotas33Halvik"))
            return std::make_shared<printing::ArNotas33Halvik>(db());
        if (diseno == QLatin1String("ArNotas33PreviewHalvik"))
            return std::make_shared<printing::ArNotas33PreviewHalvik>(db());
        if (diseno == QLatin1String("ArPago33Halvik"))
            return std::make_shared<printing::ArPago33Halvik>(db());
        return std::make_shared<printing::ArPago33PreviewHalvik>(db());
    }
    static std::shared_ptr<printing::ReporteDocumento> abrir(const QString& diseno, const test::Doc33& d, int tabla)
    {
        std::shared_ptr<printing::ReporteDocumento> r = crear(diseno);
        printing::FilasImpresion f;
        if (tabla == 0) {
            f = printing::ConsultaPago33(db(), d.serie, d.folio);
        } else {
            const Familia& fam = kFamilias[tabla - 1];
            f = printing::ConsultaDocumento33(db(), d.serie, d.folio, QLatin1String(fam.encabezado), QLatin1String(fam.detalle));
            auto* nota = dynamic_cast<printing::ArNotas33*>(r.get());
            nota->Tabla = qint16(tabla);
            nota->ReporteDetallado = 1;
            nota->tablaDetalle = QLatin1String(fam.detalle);
        }
        EXPECT_TRUE(f.ok()) << f.error.toStdString();
        r->data = f.filas;
        r->sSerie = d.serie;
        r->lFolio = d.folio;
        r->registros = f.filas ? f.filas->rowCount() : 0;
        r->DRelacionados = 1;
        r->Ruta = carpeta();
        r->opcion = 1;
        r->watermark.clear();
        return r;
    }

    // The receipt run in a rolled-back preview with every payment in that
    // currency, and its settled documents too (only the first with
    // soloPrimero); *texto gets its pages' text. Null when it did not run.
    static std::shared_ptr<printing::ReporteDocumento> reciboEnMonedas(const QString& diseno, const test::Doc33& d, const QString& moneda,
                                                                      bool soloPrimero, QString* texto)
    {
        std::shared_ptr<printing::ReporteDocumento> r;
        const printing::ResultadoVistaPrevia v = printing::VistaPrevia(db(), [&](QString* e) -> std::shared_ptr<printing::ReporteDocumento> {
            const QVariantList p{moneda, d.serie, d.folio};
            if (!db().exec(QStringLiteral("UPDATE RECEPCION_PAGOS SET MONEDAP = ? WHERE SERIE = ? AND FOLIO = ?"), p)
                || !db().exec(QStringLiteral("UPDATE PAGOS_DETDR SET MONEDADR = ? WHERE SERIE = ? AND FOLIO = ?%1")
                                  .arg(soloPrimero ? QStringLiteral(" AND PARTIDA = 1") : QString()),
                              p)) {
                *e = db().lastError();
                return nullptr;
            }
            r = abrir(diseno, d, 0);
            r->MustStateOpen = true;
            return r;
        });
        EXPECT_TRUE(v.ok) << v.error.toStdString();
        if (!v.ok || !r || !r->pages)
            return nullptr;
        texto->clear();
        for (int p = 0; p < r->pages->pageCount(); ++p)
            *texto += r->pages->pageText(p);
        return r;
    }

    static inline std::unique_ptr<test::TestDatabase> s_base;
    static inline std::unique_ptr<test::Muestras33> s_m;
    static inline QString s_skip, s_error;
};

QString pdfTexto(const QString& pdf)
{
    return test::salida(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                                      QStringLiteral("-")});
}

QString importe(const QVariant& v, const QString& mascara)
{
    return report::formatValue(QVariant(text::Decimal::fromVariant(v).toString()), mascara);
}

} // namespace

TEST_F(HalvikNotas, EveryVariantLoadsOverItsBaseAndPrintsItsDocument)
{
    struct Caso {
        const char* diseno;
        const char* doc;
        int tabla;
        const char* signo; // of the note's total
    };
    const Caso casos[] = {{"ArNotas33Halvik", "nota", 1, "$"},        {"ArNotas33Halvik", "nota", 2, "€"},
                          {"ArNotas33Halvik", "nota", 3, "€"},        {"ArNotas33PreviewHalvik", "nota", 1, "$"},
                          {"ArPago33Halvik", "pago", 0, nullptr},     {"ArPago33PreviewHalvik", "pago", 0, nullptr}};
    for (const char* sub : {"ArDocRelPagosHalvik"}) {
        report::Report r;
        QString error;
        EXPECT_TRUE(report::LayoutLoader().load(QLatin1String(sub), r, &error)) << error.toStdString();
    }
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.diseno) + " " + std::to_string(c.tabla));
        report::Report cargado;
        QString error;
        ASSERT_TRUE(report::LayoutLoader().load(QLatin1String(c.diseno), cargado, &error)) << error.toStdString();

        const test::Doc33 d = s_m->doc(QLatin1String(c.doc));
        const bool preview = QLatin1String(c.diseno).contains(QLatin1String("Preview"));
        const QMap<QString, qint64> antes = test::FilasPorTabla(db());
        std::shared_ptr<printing::ReporteDocumento> r;
        if (preview) {
            const printing::ResultadoVistaPrevia v = printing::VistaPrevia(db(), [&](QString*) {
                r = abrir(QLatin1String(c.diseno), d, c.tabla);
                r->MustStateOpen = true;
                return r;
            });
            ASSERT_TRUE(v.ok) << v.error.toStdString();
            EXPECT_EQ(test::FilasPorTabla(db()), antes) << "a preview leaves every table as it was";
        } else {
            r = abrir(QLatin1String(c.diseno), d, c.tabla);
            const report::RunResult run = r->ejecutar();
            ASSERT_TRUE(run.ok) << run.error.toStdString();
            EXPECT_TRUE(r->descargado()) << "a print layout exports and closes";
        }
        const QString pdf = r->rutaPdf();
        if (preview) {
            QFile::remove(pdf);
            ASSERT_TRUE(r->esporto().ok);
        }
        ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
        const QString texto = pdfTexto(pdf);
        const QString uuid = db().scalar(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}).toString();
        EXPECT_TRUE(texto.contains(d.serie)) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QString::number(d.folio)));
        EXPECT_FALSE(uuid.isEmpty());
        EXPECT_TRUE(texto.contains(uuid)) << uuid.toStdString();
        EXPECT_TRUE(texto.contains(preview ? QStringLiteral("VISTA PREVIA") : QStringLiteral("ESTE DOCUMENTO ES UNA REPRESENTACION IMPRESA")));
        // No design caption prints as a letterhead line: the spare line
        // nothing fills prints empty.
        EXPECT_EQ(r->at(QStringLiteral("Label39")).text, QString());
        EXPECT_FALSE(texto.contains(QStringLiteral("Label"))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("Almacén:")));
        // The place of issue as the branch's city and state, once, without its postal code.
        EXPECT_EQ(r->at(QStringLiteral("txtExpedidoEn")).text, QStringLiteral("CIUDAD DE MEXICO, CIUDAD DE MEXICO"));
        EXPECT_FALSE(texto.contains(QStringLiteral("06300 -"))) << texto.toStdString();
        if (c.tabla > 0) {
            // The customer's own per-line and related-CFDI blocks.
            EXPECT_EQ(texto.count(QStringLiteral("Impuestos por Partida")), 1);
            EXPECT_EQ(r->at(QStringLiteral("SubImpuestos")).subreport->name, QStringLiteral("ArImpuestosPartidaHalvik"));
            EXPECT_EQ(r->at(QStringLiteral("SubRelacionados")).subreport->name, QStringLiteral("ArDocRelacionadosHalvik"));
            EXPECT_TRUE(texto.contains(test::Muestras33::kRelacion1));
            if (!preview)
                EXPECT_EQ(r->at(QStringLiteral("lblFactura")).text, QStringLiteral("FACTURA")) << "whatever the family";
            const QVariant total = db().scalar(QStringLiteral("SELECT TOTAL FROM NOTASCRED WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio});
            const QString esperado = importe(total, QString::fromUtf8(c.signo) + QStringLiteral("###,###,##0.00"));
            EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n" << texto.toStdString();
        } else {
            db::Query q = db().query(QStringLiteral("SELECT MONTO FROM RECEPCION_PAGOS WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA"), {d.serie, d.folio});
            int pagos = 0;
            while (q.next()) {
                ++pagos;
                const QString monto = importe(q.value(QStringLiteral("MONTO")), QStringLiteral("$###,###,###,##0.00####"));
                EXPECT_TRUE(texto.contains(monto)) << monto.toStdString();
            }
            EXPECT_EQ(pagos, 2);
            EXPECT_EQ(r->at(QStringLiteral("SubReportPagosRel")).subreport->name, QStringLiteral("ArDocRelPagosHalvik"));
        }
    }
}

// The worked layouts of the note's totals block: a note without tax rows or
// observations, and a note with only a transferred IVA and observations, on
// the print layout and on the preview (whose block stands 30 twips lower and
// whose section closes 20 twips under the frame).
TEST_F(HalvikNotas, NoteTotalsBlockStacksAsDesigned)
{
    struct Caso {
        const char* diseno;
        bool conIva;
        double tasasOcultas, valoresOcultos, retenidos, total, metodo, campo16, qr, marco, seccion;
    };
    const Caso casos[] = {{"ArNotas33Halvik", false, 600, 585, 870, 920, 1220, 2945, 1280, 3610, 3670},
                          {"ArNotas33Halvik", true, 810, 795, 1080, 1130, 2070, 3795, 2130, 4460, 4520},
                          {"ArNotas33PreviewHalvik", false, 630, 615, 900, 950, 1220, 2945, 1280, 3610, 3705},
                          {"ArNotas33PreviewHalvik", true, 840, 825, 1110, 1160, 2100, 3825, 2160, 4490, 4585}};
    const test::Doc33 d = s_m->doc(QStringLiteral("nota"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.diseno) + (c.conIva ? " with IVA" : " without taxes"));
        std::shared_ptr<printing::ReporteDocumento> r;
        // The note's own changes are undone with the layout's run.
        const printing::ResultadoVistaPrevia v = printing::VistaPrevia(db(), [&](QString* e) -> std::shared_ptr<printing::ReporteDocumento> {
            const bool ok = c.conIva ? db().exec(QStringLiteral("UPDATE NOTASCRED SET OBSERVACIONES = 'Entrega parcial' WHERE SERIE = ? AND FOLIO = ?"),
                                                 {d.serie, d.folio})
                                     : db().exec(QStringLiteral("DELETE FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio})
                    && db().exec(QStringLiteral("UPDATE NOTASCRED SET OBSERVACIONES = NULL WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio});
            if (!ok) {
                *e = db().lastError();
                return nullptr;
            }
            r = abrir(QLatin1String(c.diseno), d, 1);
            r->MustStateOpen = true;
            return r;
        });
        ASSERT_TRUE(v.ok) << v.error.toStdString();
        auto at = [&](const char* n) -> const report::Control& { return r->at(QLatin1String(n)); };

        EXPECT_EQ(at("lblTituloIvaTras").visible, c.conIva);
        for (const auto& [lbl, txt] : {std::pair{"lblIvaExento", "txtIvaExento"}, std::pair{"lblTituloIepsTras", "txtIepsTras"},
                                       std::pair{"lblIepsExento", "txtIepsExento"}, std::pair{"lblTituloIsrTras", "txtIsrTras"},
                                       std::pair{"lblIsrExento", "txtIsrExento"}}) {
            EXPECT_FALSE(at(lbl).visible) << lbl;
            EXPECT_EQ(at(lbl).top(), c.tasasOcultas) << lbl;
            EXPECT_EQ(at(txt).top(), c.valoresOcultos) << txt;
        }
        EXPECT_FALSE(at("lblImpuestosRetenidos").visible);
        for (const char* n : {"lblImpuestosRetenidos", "lblTituloIvaRet", "lblTituloIsrRet", "txtIsrRet", "txtDescTraslados", "txtRetenciones"})
            EXPECT_EQ(at(n).top(), c.retenidos) << n;
        EXPECT_EQ(at("Label20").top(), c.total);
        EXPECT_EQ(at("Field28").top(), c.total);
        EXPECT_EQ(at("Field33").height(), c.conIva ? 840 : 0);
        EXPECT_EQ(at("Label78").top(), c.metodo);
        EXPECT_EQ(at("txtMetodoPago").top(), c.metodo);
        EXPECT_EQ(at("Field16").top(), c.campo16);
        EXPECT_EQ(at("imgCBB").top(), c.qr);
        EXPECT_EQ(at("Shape6").height(), c.marco);
        EXPECT_EQ(r->sectionAt(QStringLiteral("GroupFooter2")).height, c.seccion);
        if (c.conIva)
            EXPECT_EQ(at("txtIvaTras").text, importe(db().scalar(QStringLiteral("SELECT SUM(IMPORTE) FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ?"),
                                                                 {d.serie, d.folio}),
                                                     QStringLiteral("$###,###,##0.00")));
    }
}

// The receipt's footer keeps its designed places, with or without
// observations: the seal block inside its frame under "Observaciones:",
// the section as the layout sets it.
TEST_F(HalvikNotas, ReceiptSealBlockStaysAsDesigned)
{
    const test::Doc33 d = s_m->doc(QStringLiteral("pago"));
    for (const char* diseno : {"ArPago33Halvik", "ArPago33PreviewHalvik"})
        for (const char* observaciones : {"", "Pago de las facturas de marzo"}) {
            SCOPED_TRACE(std::string(diseno) + " / " + observaciones);
            std::shared_ptr<printing::ReporteDocumento> r;
            const printing::ResultadoVistaPrevia v = printing::VistaPrevia(db(), [&](QString* e) -> std::shared_ptr<printing::ReporteDocumento> {
                if (!db().exec(QStringLiteral("UPDATE PAGOS SET OBSERVACIONES = ? WHERE SERIE = ? AND FOLIO = ?"),
                               {QString::fromUtf8(observaciones), d.serie, d.folio})) {
                    *e = db().lastError();
                    return nullptr;
                }
                r = abrir(QLatin1String(diseno), d, 0);
                r->MustStateOpen = true;
                return r;
            });
            ASSERT_TRUE(v.ok) << v.error.toStdString();
            const struct {
                const char* control;
                double top, height;
            } lugares[] = {{"lblObservaciones", 75, 300}, {"Shape6", 750, 2400}, {"Label78", 840, 255}, {"txtMetodoPago", 840, 240},
                           {"imgCBB", 870, 1845}, {"Label30", 1140, 180}, {"Field9", 1290, 450}, {"LabelSelloSat", 1720, 180},
                           {"FieldSelloSat", 1890, 510}, {"Label35", 2380, 180}, {"Field16", 2550, 570}};
            for (const auto& l : lugares) {
                EXPECT_EQ(r->at(QLatin1String(l.control)).top(), l.top) << l.control;
                EXPECT_EQ(r->at(QLatin1String(l.control)).height(), l.height) << l.control;
            }
            EXPECT_EQ(r->sectionAt(QStringLiteral("GroupFooter2")).height, 2620);
            EXPECT_GT(r->at(QStringLiteral("imgCBB")).top(), r->at(QStringLiteral("lblObservaciones")).top() + r->at(QStringLiteral("lblObservaciones")).height());
        }
}

// The page footer compares each page of a two-page receipt with the last
// page the opener names: none named changes nothing; on that page the seal
// texts show; before it the issuer seal's caption goes.
TEST_F(HalvikNotas, ReceiptPageFooterFollowsTheNamedLastPage)
{
    const test::Doc33 d = s_m->doc(QStringLiteral("pago"));
    const struct {
        double paginas;
        bool sello, leyendaSello;
    } casos[] = {{0, false, true}, {1, true, true}, {2, true, false}, {3, false, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.paginas);
        std::shared_ptr<printing::ReporteDocumento> r;
        const printing::ResultadoVistaPrevia v = printing::VistaPrevia(db(), [&](QString*) {
            r = abrir(QStringLiteral("ArPago33Halvik"), d, 0);
            r->MustStateOpen = true;
            r->paginas = c.paginas;
            for (const char* n : {"Field9", "Label35", "Field16"})
                r->at(QLatin1String(n)).visible = false;
            return r;
        });
        ASSERT_TRUE(v.ok && v.diseno) << v.error.toStdString();
        ASSERT_EQ(v.diseno->pages->pageCount(), 2);
        for (const char* n : {"Field9", "Label35", "Field16"})
            EXPECT_EQ(v.diseno->at(QLatin1String(n)).visible, c.sello) << n;
        EXPECT_EQ(v.diseno->at(QStringLiteral("Label30")).visible, c.leyendaSello);
    }
}

// Payments are laid out each from its own data: the first, without bank
// data, drops its bank and chain rows; the second prints its bank rows.
// The preview writes a euro payment's amount with the peso sign while a
// euro document of it keeps the euro sign.
TEST_F(HalvikNotas, EachPaymentShowsItsOwnBankRows)
{
    const test::Doc33 d = s_m->doc(QStringLiteral("pago"));
    for (const char* diseno : {"ArPago33Halvik", "ArPago33PreviewHalvik"}) {
        SCOPED_TRACE(diseno);
        const bool preview = QLatin1String(diseno).contains(QLatin1String("Preview"));
        QString texto;
        const auto r = reciboEnMonedas(QLatin1String(diseno), d, QStringLiteral("Euro"), true, &texto);
        ASSERT_TRUE(r);
        EXPECT_EQ(texto.count(QStringLiteral("RFC EMISOR CTA. BENEFICIARIO:")), 1) << texto.toStdString();
        EXPECT_EQ(texto.count(QStringLiteral("TIPO CADENA DE PAGO:")), 0) << "neither payment has chain data";
        EXPECT_TRUE(texto.contains(QStringLiteral("012180001234567897")));
        EXPECT_TRUE(texto.contains(QStringLiteral("BBA830831LJ2")));
        EXPECT_EQ(texto.count(QStringLiteral("DOCUMENTOS RELACIONADOS")), 2) << "each payment's documents";
        // The last payment's band ends under its bank rows, not where the
        // first payment's ended.
        EXPECT_EQ(r->sectionAt(QStringLiteral("GroupHeader1")).height, 2085);
        EXPECT_EQ(r->at(QStringLiteral("Line22")).rect.bottom(), 2085);
        EXPECT_TRUE(r->at(QStringLiteral("Field70")).visible);

        db::Query q = db().query(QStringLiteral("SELECT MONTO FROM RECEPCION_PAGOS WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA"), {d.serie, d.folio});
        while (q.next()) {
            const QString monto = importe(q.value(QStringLiteral("MONTO")),
                                          (preview ? QStringLiteral("$") : QStringLiteral("€")) + QStringLiteral("###,###,###,##0.00####"));
            EXPECT_TRUE(texto.contains(monto)) << monto.toStdString() << "\n" << texto.toStdString();
        }
        EXPECT_TRUE(texto.contains(QStringLiteral("€"))) << "the euro document keeps its sign";
    }
}

namespace {

// The note's transferred IVA made into two groups that net to zero: 100 at
// a rate on its first line and -100 as a quota (on its second line, or on a
// copy of the first).
bool IvaNeteado(db::Db& db, const test::Doc33& d)
{
    const QString donde = QStringLiteral(" WHERE SERIE = ? AND FOLIO = ? AND RETENCIONOTRASLADO = 'Traslado' AND IMPUESTO = 'IVA'");
    QList<QVariant> lineas;
    db::Query q = db.query(QStringLiteral("SELECT CONTROL FROM IMPUESTOS") + donde + QStringLiteral(" ORDER BY CONTROL"), {d.serie, d.folio});
    while (q.next())
        lineas << q.value(0);
    if (lineas.isEmpty())
        return false;
    const QString sql = QStringLiteral("UPDATE IMPUESTOS SET TIPOFACTOR = ?, IMPORTE = ?") + donde + QStringLiteral(" AND CONTROL = ?");
    bool ok = db.exec(sql, {QStringLiteral("Tasa"), 100, d.serie, d.folio, lineas[0]});
    for (int i = 1; ok && i < lineas.size(); ++i)
        ok = db.exec(sql, {QStringLiteral("Cuota"), i == 1 ? -100 : 0, d.serie, d.folio, lineas[i]});
    if (!ok || lineas.size() > 1)
        return ok;
    QStringList columnas, valores;
    for (const auto& c : db.columns(QStringLiteral("IMPUESTOS"))) {
        const QString n = c.name.toUpper();
        columnas << n;
        valores << (n == QLatin1String("TIPOFACTOR") ? QStringLiteral("'Cuota'") : n == QLatin1String("IMPORTE") ? QStringLiteral("-100") : n);
    }
    return db.exec(QStringLiteral("INSERT INTO IMPUESTOS (%1) SELECT %2 FROM IMPUESTOS").arg(columnas.join(u','), valores.join(u',')) + donde
                       + QStringLiteral(" AND CONTROL = ?"),
                   {d.serie, d.folio, lineas[0]});
}

} // namespace

// The note's euro test reads the currency's older names only ("Euro",
// "EUROS", "E", trimmed, case counting); IVA groups that net to zero print
// no IVA line; and a note printed without a note table leaves its totals
// block as designed.
TEST_F(HalvikNotas, NoteTotalsFollowTheCustomersCurrencyAndIvaRules)
{
    const test::Doc33 d = s_m->doc(QStringLiteral("nota"));
    const struct {
        const char* moneda;
        int tabla;
        bool euro, ivaNeteado;
    } casos[] = {{"EUR", 2, false, false}, {"euro", 2, false, false}, {"EURO", 3, false, true}, {" Euro ", 2, true, false},
                 {"EUROS", 3, true, false}, {"E", 3, true, true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.moneda) + (c.ivaNeteado ? " netted IVA" : ""));
        std::shared_ptr<printing::ReporteDocumento> r;
        const printing::ResultadoVistaPrevia v = printing::VistaPrevia(db(), [&](QString* e) -> std::shared_ptr<printing::ReporteDocumento> {
            if (!db().exec(QStringLiteral("UPDATE %1 SET MONEDA = ? WHERE SERIE = ? AND FOLIO = ?").arg(QLatin1String(kFamilias[c.tabla - 1].encabezado)),
                           {QString::fromUtf8(c.moneda), d.serie, d.folio})
                || (c.ivaNeteado && !IvaNeteado(db(), d))) {
                *e = QStringLiteral("the note's rows could not be set: ") + db().lastError();
                return nullptr;
            }
            r = abrir(QStringLiteral("ArNotas33Halvik"), d, c.tabla);
            r->MustStateOpen = true;
            return r;
        });
        ASSERT_TRUE(v.ok) << v.error.toStdString();
        EXPECT_EQ(r->at(QStringLiteral("Field28")).text.startsWith(QStringLiteral("€")), c.euro) << r->at(QStringLiteral("Field28")).text.toStdString();
        EXPECT_EQ(r->at(QStringLiteral("lblTituloIvaTras")).visible, !c.ivaNeteado);
        EXPECT_EQ(r->at(QStringLiteral("txtIvaTras")).visible, !c.ivaNeteado);
        EXPECT_TRUE(r->at(QStringLiteral("txtIvaTras")).text.startsWith(c.euro ? QStringLiteral("€") : QStringLiteral("$")))
            << r->at(QStringLiteral("txtIvaTras")).text.toStdString();
    }

    // No note table: the block ends before its first query.
    report::Report diseno;
    ASSERT_TRUE(report::LayoutLoader().load(QStringLiteral("ArNotas33Halvik"), diseno));
    std::shared_ptr<printing::ReporteDocumento> r;
    const printing::ResultadoVistaPrevia v = printing::VistaPrevia(db(), [&](QString*) {
        r = abrir(QStringLiteral("ArNotas33Halvik"), d, 1);
        dynamic_cast<printing::ArNotas33&>(*r).Tabla = 0;
        r->MustStateOpen = true;
        // No opener leaves the note table out: this case writes no PDF
        // beside the printed notes.
        r->opcion = 0;
        return r;
    });
    ASSERT_TRUE(v.ok) << v.error.toStdString();
    for (const char* n : {"txtIvaTras", "lblTituloIvaTras", "txtIsrRet", "lblImpuestosRetenidos", "Field28", "Label78", "Field16"}) {
        const report::Control& antes = *diseno.control(QLatin1String(n));
        const report::Control& despues = r->at(QLatin1String(n));
        if (antes.field.isEmpty())
            EXPECT_EQ(despues.text, antes.text) << n;
        EXPECT_EQ(despues.visible, antes.visible) << n;
        EXPECT_EQ(despues.rect, antes.rect) << n;
    }
}

// A credit note captured, saved and generated as a user does today holds
// its line tax under the SAT key; the totals block finds the tax through
// the catalogue and prints its IVA, whether the row holds the key or the
// description, and no exempt line, as the note has no exempt tax.
TEST_F(HalvikNotas, NoteTotalsPrintTheIvaTheCaptureStoresUnderItsKey)
{
    QString error;
    const test::EmpresaReal::Guardado g = s_m->empresa().captura(test::EmpresaReal::capturaNotaCredito(), &error);
    ASSERT_GT(g.folio, 0) << error.toStdString();
    // Generated and sealed, as the capture window does after the save (no
    // PAC here: the printout is an unstamped one).
    const cfdi40::ResultadoGeneracion generado = s_m->empresa().genera(g);
    ASSERT_TRUE(generado.ok) << generado.errores.join(u'\n').toStdString();
    const test::Doc33 d{QStringLiteral("capturada"), g.serie, qint32(g.folio)};
    const QVariantList llave{d.serie, d.folio};
    ASSERT_EQ(db().scalar(QStringLiteral("SELECT MIN(IMPUESTO) FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ?"), llave).toString(),
              QStringLiteral("002"));
    const QVariant iva = db().scalar(QStringLiteral("SELECT SUM(IMPORTE) FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ? AND "
                                                    "RETENCIONOTRASLADO = 'Traslado'"),
                                     llave);
    ASSERT_FALSE(text::Decimal::fromVariant(iva).isZero());
    const QString esperado = importe(iva, QStringLiteral("$###,###,##0.00"));

    for (const bool porDescripcion : {false, true}) {
        SCOPED_TRACE(porDescripcion ? "tax stored by its description" : "tax stored by its key");
        std::shared_ptr<printing::ReporteDocumento> r;
        const printing::ResultadoVistaPrevia v = printing::VistaPrevia(db(), [&](QString* e) -> std::shared_ptr<printing::ReporteDocumento> {
            if (porDescripcion && !test::ImpuestosPorDescripcion(db(), d.serie, d.folio)) {
                *e = db().lastError();
                return nullptr;
            }
            r = abrir(QStringLiteral("ArNotas33Halvik"), d, 1);
            r->MustStateOpen = true;
            r->opcion = porDescripcion ? 0 : 1;
            return r;
        });
        ASSERT_TRUE(v.ok) << v.error.toStdString();
        EXPECT_TRUE(r->at(QStringLiteral("lblTituloIvaTras")).visible);
        EXPECT_TRUE(r->at(QStringLiteral("txtIvaTras")).visible);
        EXPECT_EQ(r->at(QStringLiteral("txtIvaTras")).text, esperado);
        for (const char* n : {"lblIvaExento", "lblIepsExento", "lblIsrExento", "lblTituloIepsTras", "lblTituloIsrTras", "lblImpuestosRetenidos"})
            EXPECT_FALSE(r->at(QLatin1String(n)).visible) << n;
        if (porDescripcion)
            continue;
        // On paper the caption and its amount stand on one line.
        const QString pdf = r->rutaPdf();
        ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
        const QString texto = pdfTexto(pdf);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("IVA:\\s+%1").arg(QRegularExpression::escape(esperado))).match(texto).hasMatch())
            << texto.toStdString();
        EXPECT_FALSE(texto.contains(QStringLiteral("EXENTO"))) << texto.toStdString();
    }
}

// On paper: without the note's currency row the tax amounts print as the
// plain numbers they hold, with no sign or grouping; a transferred tax whose
// factor type is empty counts like any other taxed row.
TEST_F(HalvikNotas, NoteTaxAmountsOnPaperWithoutCurrencyRowOrFactorType)
{
    const test::Doc33 d = s_m->doc(QStringLiteral("nota"));
    const QString encabezado = QLatin1String(kFamilias[0].encabezado);
    const struct {
        const char* caso;
        bool sinEncabezado, factorVacio;
    } casos[] = {{"sin_moneda", true, false}, {"factor_vacio", false, true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        std::shared_ptr<printing::ReporteDocumento> r;
        const printing::ResultadoVistaPrevia v = printing::VistaPrevia(db(), [&](QString* e) -> std::shared_ptr<printing::ReporteDocumento> {
            if (c.factorVacio
                && !db().exec(QStringLiteral("UPDATE IMPUESTOS SET TIPOFACTOR = '' WHERE SERIE = ? AND FOLIO = ? AND RETENCIONOTRASLADO = 'Traslado'"),
                              {d.serie, d.folio})) {
                *e = db().lastError();
                return nullptr;
            }
            r = abrir(QStringLiteral("ArNotas33Halvik"), d, 1);
            r->MustStateOpen = true;
            r->opcion = 0;
            r->Ruta = carpeta() + QLatin1String(c.caso) + QLatin1Char('_');
            if (c.sinEncabezado
                && !db().exec(QStringLiteral("DELETE FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(encabezado), {d.serie, d.folio})) {
                *e = db().lastError();
                return nullptr;
            }
            return r;
        });
        ASSERT_TRUE(v.ok) << v.error.toStdString();
        ASSERT_TRUE(r && r->pages);
        const QString pdf = r->rutaPdf();
        QFile::remove(pdf);
        ASSERT_TRUE(r->esporto().ok) << pdf.toStdString();
        const QString texto = pdfTexto(pdf);
        const QVariant iva = db().scalar(QStringLiteral("SELECT SUM(IMPORTE) FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ? AND "
                                                        "RETENCIONOTRASLADO = 'Traslado' AND IMPUESTO = 'IVA'"),
                                         {d.serie, d.folio});
        ASSERT_FALSE(text::Decimal::fromVariant(iva).isZero());
        const QString conMascara = importe(iva, QStringLiteral("$#,##0.00"));
        EXPECT_TRUE(r->at(QStringLiteral("txtIvaTras")).visible);
        if (c.sinEncabezado) {
            const QString plano = r->at(QStringLiteral("txtIvaTras")).text;
            EXPECT_EQ(text::Decimal::fromString(plano), text::Decimal::fromVariant(iva)) << plano.toStdString();
            EXPECT_FALSE(texto.contains(conMascara)) << texto.toStdString();
            EXPECT_TRUE(QRegularExpression(QStringLiteral("(^|\\s)%1(\\s|$)").arg(QRegularExpression::escape(plano)))
                            .match(texto)
                            .hasMatch())
                << plano.toStdString() << "\n" << texto.toStdString();
        } else {
            EXPECT_TRUE(texto.contains(conMascara)) << conMascara.toStdString() << "\n" << texto.toStdString();
        }
        if (!test::overprintsTool().isEmpty())
            EXPECT_EQ(test::salida(test::overprintsTool(), {pdf}), QString()) << "nothing prints over anything else";
    }
}

// A payment and each document it settles print the euro sign only for the
// currency text "Euro" (trimmed); "EUR", "EUROS", "E" and "euro" print the
// dollar sign.
TEST_F(HalvikNotas, ReceiptEurosAreTheTextEuroAlone)
{
    const test::Doc33 d = s_m->doc(QStringLiteral("pago"));
    const struct {
        const char* moneda;
        bool euro;
    } casos[] = {{"Euro", true}, {" Euro ", true}, {"EUR", false}, {"EUROS", false}, {"E", false}, {"euro", false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.moneda);
        QString texto;
        const auto r = reciboEnMonedas(QStringLiteral("ArPago33Halvik"), d, QString::fromUtf8(c.moneda), false, &texto);
        ASSERT_TRUE(r);
        db::Query q = db().query(QStringLiteral("SELECT IMPPAGADO FROM PAGOS_DETDR WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio});
        int documentos = 0;
        while (q.next()) {
            ++documentos;
            const QString pagado = printing::ImportePago33(q.value(0), c.euro);
            EXPECT_TRUE(texto.contains(pagado)) << pagado.toStdString();
        }
        EXPECT_GT(documentos, 0);
        EXPECT_EQ(r->at(QStringLiteral("Field74")).text.startsWith(QStringLiteral("€")), c.euro) << r->at(QStringLiteral("Field74")).text.toStdString();
        EXPECT_EQ(texto.contains(QStringLiteral("€")), c.euro);
    }
}

// The receipt ends its run as the invoice and the note do: only option 1
// writes the PDF and closes; 0 and 2 leave it open in the viewer.
TEST_F(HalvikNotas, OnlyOptionOneExportsAndClosesTheReceipt)
{
    const test::Doc33 d = s_m->doc(QStringLiteral("pago"));
    for (const qint16 opcion : {0, 2, 1}) {
        SCOPED_TRACE(opcion);
        auto r = abrir(QStringLiteral("ArPago33Halvik"), d, 0);
        r->opcion = opcion;
        const QString pdf = r->rutaPdf();
        QFile::remove(pdf);
        ASSERT_TRUE(r->ejecutar().ok);
        EXPECT_EQ(r->descargado(), opcion == 1);
        EXPECT_EQ(QFile::exists(pdf), opcion == 1) << pdf.toStdString();
        if (opcion == 1 && !test::overprintsTool().isEmpty())
            EXPECT_EQ(test::salida(test::overprintsTool(), {pdf}), QString()) << "nothing prints over anything else";
    }
}

// The six layouts as designed: the outlined cancellation stamp, the
// letterhead's captions, the rules under the fiscal box's title and over
// the totals, the currency and rate boxes, and the stamp date as stored.
TEST_F(HalvikNotas, EveryLayoutKeepsTheCustomersDesign)
{
    const char* const disenos[] = {"ArFactura33Halvik", "ArFactura33PreviewHalvik", "ArNotas33Halvik",
                                   "ArNotas33PreviewHalvik", "ArPago33Halvik", "ArPago33PreviewHalvik"};
    for (const char* n : disenos) {
        SCOPED_TRACE(n);
        const std::shared_ptr<printing::ReporteDocumento> r = crear(QLatin1String(n));
        EXPECT_EQ(QImage::fromData(r->watermark).size(), QSize(372, 225));
        EXPECT_EQ(r->at(QStringLiteral("Label39")).text, QStringLiteral("Label39"));
        EXPECT_EQ(r->at(QStringLiteral("Label33")).text, QStringLiteral("Almacén:"));
        EXPECT_TRUE(r->at(QStringLiteral("Field38")).format.isEmpty());
        EXPECT_EQ(r->at(QStringLiteral("Field11")).format, QStringLiteral("yyyy-mm-ddThh:mm:ss"));
    }
    const struct {
        const char* diseno;
        const char* control;
        QRectF rect;
    } lugares[] = {
        {"ArFactura33Halvik", "Line5", QRectF(QPointF(75, 60), QPointF(11595, 60))},
        {"ArFactura33PreviewHalvik", "Line5", QRectF(QPointF(60, 45), QPointF(11610, 45))},
        {"ArFactura33Halvik", "lblTipoCambio", QRectF(4965, 690, 975, 180)},
        {"ArFactura33Halvik", "Field35", QRectF(5910, 705, 1110, 180)},
        {"ArFactura33Halvik", "txtMoneda", QRectF(3075, 690, 1815, 180)},
        {"ArFactura33Halvik", "txtTasaTraslado", QRectF(9000, 2700, 675, 195)},
        {"ArFactura33Halvik", "txtTasaRetenciones4", QRectF(8985, 4065, 675, 195)},
        {"ArNotas33Halvik", "Line14", QRectF(QPointF(8460, 285), QPointF(11370, 285))},
        {"ArNotas33Halvik", "txtTasaTraslado", QRectF(8760, 2775, 675, 150)},
        {"ArNotas33PreviewHalvik", "Line14", QRectF(QPointF(8595, 285), QPointF(11505, 285))},
        {"ArNotas33PreviewHalvik", "txtTasaRetenciones", QRectF(9000, 3000, 675, 150)},
        {"ArPago33Halvik", "Line14", QRectF(QPointF(8670, 315), QPointF(11580, 315))},
        {"ArPago33PreviewHalvik", "Line14", QRectF(QPointF(8460, 285), QPointF(11370, 285))},
        {"ArPago33Halvik", "Field34", QRectF(0, 3330, 11265, 195)},
        {"ArPago33Halvik", "Label46", QRectF(5460, 4185, 5670, 180)},
        {"ArPago33Halvik", "Label72", QRectF(3735, 4470, 4905, 165)},
        {"ArFactura33Halvik", "Field34", QRectF(165, 0, 11265, 150)},
        {"ArFactura33PreviewHalvik", "Field34", QRectF(195, 30, 11265, 105)},
        {"ArPago33Halvik", "LBLGARANTIA", QRectF(30, 0, 11280, 540)},
        {"ArPago33Halvik", "IMGCUPON", QRectF(30, 0, 11280, 1440)},
        {"ArPago33Halvik", "LBLSERVICIO", QRectF(30, 0, 11280, 540)},
        {"ArPago33PreviewHalvik", "ImgPromocion", QRectF(30, 0, 11280, 1440)},
    };
    for (const auto& l : lugares) {
        report::Report r;
        ASSERT_TRUE(report::LayoutLoader().load(QLatin1String(l.diseno), r));
        const report::Control* c = r.control(QLatin1String(l.control));
        ASSERT_TRUE(c) << l.diseno << " " << l.control;
        EXPECT_EQ(c->rect, l.rect) << l.diseno << " " << l.control;
    }
    // The receipt's promissory note says what the customer's note says.
    report::Report pago;
    ASSERT_TRUE(report::LayoutLoader().load(QStringLiteral("ArPago33Halvik"), pago));
    const std::pair<const char*, const char*> pagare[] = {{"Label42", "BUENO POR"}, {"Label44", "DE"}, {"Label47", "EN LA CIUDAD DE"},
                                                          {"Label45", "DEBO (EMOS) Y PAGARE (MOS) INCONDICIONALMENTE A LA ORDEN DE "},
                                                          {"Label48", "LA CANTIDAD DE:"}, {"Label63", "F I R M A   A V A L"}};
    for (const auto& [n, texto] : pagare)
        EXPECT_EQ(pago.control(QLatin1String(n))->text, QString::fromUtf8(texto)) << n;
    // Placeholders an opener fills by name carry that name until it does.
    for (const char* diseno : {"ArFactura33Halvik", "ArFactura33PreviewHalvik"}) {
        report::Report r;
        ASSERT_TRUE(report::LayoutLoader().load(QLatin1String(diseno), r));
        for (const char* n : {"IMPPAGARE", "FECHAPAGA", "ANIPAGA", "DIAPAGARE", "IMPAGARE", "Label49", "LBLPORINT", "LBLPPLAZO",
                              "Label54", "Label55", "Label57", "Label59"})
            EXPECT_EQ(r.at(QLatin1String(n)).text, QLatin1String(n)) << diseno;
    }
    for (const char* diseno : {"ArPago33Halvik", "ArPago33PreviewHalvik"}) {
        report::Report r;
        ASSERT_TRUE(report::LayoutLoader().load(QLatin1String(diseno), r));
        for (const char* n : {"LBLGARANTIA", "LBLSERVICIO"})
            EXPECT_EQ(r.at(QLatin1String(n)).text, QStringLiteral("Label64")) << diseno << " " << n;
    }
}
