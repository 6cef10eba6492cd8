// The printed payment receipt: a receipt captured and stamped through the
// capture model prints to PDF with its payments, paid documents, taxes,
// totals, stamp and QR; the totals grid and the payment blocks are checked
// on the laid-out layout, and the window's preview leaves nothing behind.
// Both engines.

#include "support/SalidaProceso.h"
#include "ReciboVentana.h"
#include "TextoPdf.h"

#include "platform/report/Document.h"
#include "platform/report/Export.h"
#include "platform/report/Viewer.h"
#include "platform/ui/MessageBox.h"
#include "printing/ConsultaImpresion.h"
#include "printing/Pago40.h"
#include "printing/VistaPrevia.h"
#include "support/TestPaths.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableWidget>
#include <algorithm>

using namespace nuv;
using test::EmpresaReal;
using test::kAhora;

namespace {

class ReciboImpreso : public test::ReciboVentana {
protected:
    // A stamped receipt paying two invoices: payment 1 without operation
    // number pays the first, payment 2 with one pays the second.
    qint32 reciboTimbrado(EmpresaReal::Guardado *a, EmpresaReal::Guardado *b)
    {
        *a = facturaPPD(QStringLiteral("1000")); // 1160.00
        *b = facturaPPD(QStringLiteral("2000")); // 2320.00
        auto m = modelo();
        EXPECT_TRUE(m->agregarPorSerieFolio(a->serie, QString::number(a->folio)).ok());
        m->calculaMonto();
        EXPECT_TRUE(m->agregarPago(QDate(2025, 3, 10)).ok());
        prepara(*m);
        m->pagoActual().numOperacion = QStringLiteral("OP778899");
        EXPECT_TRUE(m->agregarPorSerieFolio(b->serie, QString::number(b->folio)).ok());
        m->calculaMonto();
        const auto r = m->generar(contexto(), ganchos(), kAhora);
        EXPECT_GT(r.guardado.folio, 0) << r.guardado.mensaje.toStdString() << r.guardado.reparos.join(u'\n').toStdString();
        EXPECT_TRUE(r.generacion.ok && r.generacion.timbrado) << r.generacion.errores.join(u'\n').toStdString();
        return qint32(r.guardado.folio);
    }
    printing::ResultadoImpresion imprimir(qint32 folio, const QString &carpeta, bool abierto)
    {
        printing::ArgumentosImpresion arg;
        arg.version = QStringLiteral("4.0");
        arg.serie = QStringLiteral("P");
        arg.folio = folio;
        arg.opcion = 1;
        arg.permanecerAbierto = abierto;
        printing::ServiciosImpresion s;
        s.crearDiseno = printing::CrearDiseno40(db());
        s.carpetaPrograma = s_emp->empresa().carpetaPrograma();
        // Kept open: prepared only, the test lays it out itself.
        if (abierto)
            s.mostrar = [](const std::shared_ptr<printing::ReporteDocumento> &) {};
        return printing::ImprimirDocumento40(db(), QStringLiteral("PAGOS"), arg, carpeta, s);
    }
    QString dato(const char *col, qint32 folio)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM DATOSELECTRONICA WHERE SERIE = 'P' AND FOLIO = ?").arg(QLatin1String(col)),
                           {folio})
            .toString();
    }
};

using nuv::test::salida;

QString sinEspacios(QString t)
{
    return t.remove(QRegularExpression(QStringLiteral("\\s")));
}

// A block of the laid-out receipt, through the sub-report controls named.
report::Report *bloque(report::Report &r, std::initializer_list<const char *> controles)
{
    report::Report *actual = &r;
    for (const char *c : controles) {
        report::Control *ctl = actual->control(QLatin1String(c));
        if (!ctl || !ctl->subreport)
            return nullptr;
        actual = ctl->subreport.get();
    }
    return actual;
}

// Height of the totals grid by the number of totals shown, and where a few
// shown totals stand, without gaps.
TEST(ReciboImpresoPlan, GrillaDeTotalesYBloqueDelPago)
{
    const double altos[] = {560, 560, 560, 860, 860, 860, 1175, 1175, 1175, 1520, 1520, 1520};
    for (int n = 0; n <= printing::kTotalesPago; ++n) {
        std::array<bool, printing::kTotalesPago> m{};
        for (int i = 0; i < n; ++i)
            m[size_t(printing::kTotalesPago - 1 - i)] = true;
        EXPECT_EQ(printing::PlanearTotalesPago(m).alto, altos[n]) << n << " totals";
    }
    std::array<bool, printing::kTotalesPago> m{};
    m[3] = m[4] = m[10] = true;
    const auto plan = printing::PlanearTotalesPago(m);
    EXPECT_EQ(plan.posiciones[3], QPointF(0, 225));
    EXPECT_EQ(plan.posiciones[4], QPointF(3975, 225));
    EXPECT_EQ(plan.posiciones[10], QPointF(7890, 225));
    EXPECT_FALSE(plan.posiciones[0]);

    const auto conBanco = printing::AcomodarPago(true);
    EXPECT_EQ(conBanco.topImpuestos, 2970);
    EXPECT_EQ(conBanco.topDocumentos, 3865);
    EXPECT_EQ(conBanco.altoDetalle, 6065);
    const auto sinBanco = printing::AcomodarPago(false);
    EXPECT_FALSE(sinBanco.banco);
    EXPECT_EQ(sinBanco.topImpuestos, 675);
    EXPECT_EQ(sinBanco.topDocumentos, 1570);
    EXPECT_EQ(sinBanco.altoDetalle, 3770);
}

// The stamped receipt prints: both payments (the second with its bank data
// after one without), each paid document with its instalment and balances,
// the taxes, the totals, the stamp and its QR.
TEST_F(ReciboImpreso, ReciboTimbradoSeImprime)
{
    for (const char *herramienta : {"pdftotext", "pdftoppm", "zbarimg"}) {
        if (QStandardPaths::findExecutable(QLatin1String(herramienta)).isEmpty())
            GTEST_SKIP() << herramienta << " is not installed";
    }
    EmpresaReal::Guardado a, b;
    const qint32 folio = reciboTimbrado(&a, &b);
    ASSERT_GT(folio, 0);

    QString carpeta = qEnvironmentVariable("NUV_CFDI_TEST_OUTPUT");
    carpeta = carpeta.isEmpty() ? s_emp->empresa().salida() : carpeta.replace(QStringLiteral("/cfdi/"), QStringLiteral("/pdf/")) + u'/';
    ASSERT_TRUE(QDir().mkpath(carpeta));
    const auto p = imprimir(folio, carpeta, false);
    ASSERT_TRUE(p.ok) << p.error.toStdString();
    ASSERT_TRUE(p.diseno->descargado());
    const QString pdf = carpeta + QStringLiteral("P") + QString::number(folio) + QStringLiteral(".PDF");

    const QString texto = salida(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    const QString rfcPac = printing::TraeRfcProvCertif(db(), QStringLiteral("P"), folio).value_or(QString());
    const QString cadena = QStringLiteral("||1.1|") + dato("UUID", folio) + u'|' + dato("FECHATIMBRADO", folio) + u'|' + rfcPac + u'|'
        + dato("SELLO", folio) + u'|' + dato("CERTIFICADOSAT", folio) + QStringLiteral("||");
    for (const QString &t :
         {QStringLiteral("RECEPCION DE PAGO"), dato("UUID", folio), uuid(a), uuid(b), QStringLiteral("OP778899"),
          // the receipt's own captions and its concept line in six decimals
          QStringLiteral("SERIE - FOLIO"), QStringLiteral("REG. FISC. REC.:"), QStringLiteral("PRECIO UNIT."),
          QStringLiteral("Clave Prod. Serv:"), QStringLiteral("1.000000"),
          // payments, balances of the paid documents
          QStringLiteral("$1,160.000000"), QStringLiteral("$2,320.000000"), QStringLiteral("$1,160.00"), QStringLiteral("$2,320.00"),
          QStringLiteral("$0.00"),
          // payment and document taxes
          QStringLiteral("IMPUESTOS DE TRASLADOS PAGO"), QStringLiteral("IMP. DOC. REL. DE TRASLADOS PAGO"),
          QStringLiteral("$1,000.000000"), QStringLiteral("0.160000"), QStringLiteral("$160.000000"),
          // totals
          QStringLiteral("TotalTrasladosBaseIVA16"), QStringLiteral("$3,000.00"), QStringLiteral("MontoTotalPagos"),
          QStringLiteral("$3,480.00"), QStringLiteral("2025-03-10T")})
        EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
    // The payment method prints in the footer with no caption beside it.
    EXPECT_FALSE(texto.contains(QStringLiteral("Metodo de Pago:"))) << texto.toStdString();
    EXPECT_EQ(texto.count(QStringLiteral("FormaDePagoP")), 2);
    EXPECT_EQ(texto.count(QStringLiteral("Num. Parcialidad:")), 2);
    // The first payment has no operation number: only the second shows its
    // bank data, though both print through the same block.
    EXPECT_EQ(texto.count(QStringLiteral("NumOperacion")), 1);
    EXPECT_TRUE(sinEspacios(texto).contains(sinEspacios(cadena))) << cadena.toStdString();
    // The concept's rows end above the rule under them.
    EXPECT_TRUE(test::RayasSobreTexto(*p.diseno->pages).isEmpty()) << test::RayasSobreTexto(*p.diseno->pages).join(u'\n').toStdString();

    const int ultima = p.diseno->pages->pageCount();
    const QString qr = test::QrDePagina(pdf, ultima, carpeta + QStringLiteral("P") + QString::number(folio));
    EXPECT_TRUE(qr.contains(QStringLiteral("id=") + dato("UUID", folio))) << qr.toStdString();
}

// The totals grid as laid out from the stored totals: only amounts above
// zero as printed take a slot, and the block's height follows their count.
TEST_F(ReciboImpreso, TotalesYDocumentosDispuestos)
{
    EmpresaReal::Guardado a, b;
    const qint32 folio = reciboTimbrado(&a, &b);
    ASSERT_GT(folio, 0);
    const char *columnas[] = {"TOTAL_RETENCIONES_IVA",     "TOTAL_RETENCIONES_ISR", "TOTAL_RETENCIONES_IEPS",
                              "TOTAL_TRASLADO_BASE_IVA16", "TOTAL_TRASLADO_IVA16",  "TOTAL_TRASLADO_BASE_IVA8",
                              "TOTAL_TRASLADO_IVA8",       "TOTAL_TRASLADO_BASE_IVA0", "TOTAL_TRASLADO_IVA0",
                              "TOTAL_TRASLADO_BASE_IVA_EXENTO", "MONTO_TOTAL_PAGOS"};
    struct Caso {
        const char *valor; // every total but the last
        const char *monto; // MONTO_TOTAL_PAGOS
        double alto;
        bool montoVisible;
    };
    const Caso casos[] = {
        {nullptr, "3480", 560, true},  // NULLs print $0.00 and take no slot
        {"0.004", "-5", 560, false},   // rounds to zero; a negative stays hidden
        {"1", "3480", 1520, true},     // all eleven
        {"0", "3480", 560, true},
    };
    QString carpeta = QDir::tempPath() + QStringLiteral("/");
    for (const Caso &c : casos) {
        QStringList sets;
        QVariantList valores;
        for (int i = 0; i < 10; ++i) {
            sets << QLatin1String(columnas[i]) + QStringLiteral(" = ?");
            valores << (c.valor ? QVariant(QString::fromLatin1(c.valor)) : QVariant());
        }
        sets << QStringLiteral("MONTO_TOTAL_PAGOS = ?");
        valores << QString::fromLatin1(c.monto) << QStringLiteral("P") << folio;
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE TOTALES_PAGOS SET %1 WHERE SERIE = ? AND FOLIO = ?").arg(sets.join(u',')), valores))
            << db().lastError().toStdString();
        const auto p = imprimir(folio, carpeta, true);
        ASSERT_TRUE(p.ok) << p.error.toStdString();
        // A second pass lays the grid out from the design again.
        for (int pasada = 0; pasada < 2; ++pasada) {
            const report::RunResult corrida = p.diseno->ejecutar();
            ASSERT_TRUE(corrida.ok) << corrida.error.toStdString();
            report::Report *totales = bloque(*p.diseno, {"SubComplementoPagos", "SubTotalesPagos"});
            ASSERT_TRUE(totales);
            EXPECT_EQ(totales->sectionAt(QStringLiteral("Detail")).height, c.alto) << c.valor;
            EXPECT_EQ(totales->at(QStringLiteral("frm11")).visible, c.montoVisible) << c.valor;
            if (c.montoVisible)
                EXPECT_EQ(totales->at(QStringLiteral("frm11")).left(), c.alto == 560 ? 0 : 3975) << c.valor;
            EXPECT_EQ(totales->at(QStringLiteral("txtTotalRetencionesIVA")).text,
                      c.valor && QByteArray(c.valor) == "1" ? QStringLiteral("$1.00") : QStringLiteral("$0.00"));
        }
    }

    // A paid document without equivalence and a tax row without base print
    // them empty, and no equivalence-change date is needed for that. Undone
    // afterwards: the other tests generate receipts with this company.
    db::Transaction tx(db());
    ASSERT_TRUE(tx.ok());
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE PAGOS_DETDR SET EQUIVALENCIA_DR = NULL WHERE SERIE = 'P' AND FOLIO = ?"), {folio}));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE IMPUESTOS_PAGOS_DR SET BASE = NULL WHERE SERIE = 'P' AND FOLIO = ?"), {folio}));
    // A fiscal residence the receipt's CFDI does not carry is not printed,
    // whatever its row holds.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE PAGOS SET RESIDENCIAFISCAL = 'USA' WHERE SERIE = 'P' AND FOLIO = ?"), {folio}));
    if (db().tableExists(QStringLiteral("CAMBIOS_SAT")))
        ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM CAMBIOS_SAT")));
    const auto p = imprimir(folio, carpeta, true);
    ASSERT_TRUE(p.ok) << p.error.toStdString();
    const report::RunResult corrida = p.diseno->ejecutar();
    ASSERT_TRUE(corrida.ok) << corrida.error.toStdString();
    EXPECT_EQ(p.diseno->at(QStringLiteral("txtResidenciaFiscal")).text, QString());
    EXPECT_TRUE(p.diseno->at(QStringLiteral("txtUsoCFDI")).text.contains(QStringLiteral(" - ")));
    // The page footer reads "1 / 1".
    EXPECT_EQ(p.diseno->at(QStringLiteral("Label64")).text, QStringLiteral("/"));
    // The footer's observations, issuer's seal, SAT seal and stamp chain
    // start where the receipt's design has them.
    for (const auto &[control, top] : {std::pair{"Field33", 75}, std::pair{"Label30", 1290}, std::pair{"LabelSelloSat", 1890},
                                       std::pair{"Label35", 2550}})
        EXPECT_EQ(p.diseno->at(QLatin1String(control)).top(), top) << control;
    report::Report *doc = bloque(*p.diseno, {"SubComplementoPagos", "SubRecepcionPagosP", "subDoctosRelPagados"});
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->at(QStringLiteral("txtEquivalenciaDR")).text, QString());
    EXPECT_EQ(doc->at(QStringLiteral("txtImpPagado")).text, QStringLiteral("$2,320.00"));
    report::Report *imp = bloque(*doc, {"SubImpDR", "SubImpTDR"});
    ASSERT_TRUE(imp);
    EXPECT_EQ(imp->at(QStringLiteral("txtBaseDR")).text, QString());
    EXPECT_EQ(imp->at(QStringLiteral("txtTasaoCuotaDR")).text, QStringLiteral("0.160000"));

    // A receipt with a promissory note prints its whole block.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE PAGOS SET PAGARE = '2/30', PLAZO = '30' WHERE SERIE = 'P' AND FOLIO = ?"), {folio}))
        << db().lastError().toStdString();
    const auto conPagare = imprimir(folio, carpeta, true);
    ASSERT_TRUE(conPagare.ok) << conPagare.error.toStdString();
    ASSERT_TRUE(conPagare.diseno->ejecutar().ok);
    // It stands in the report footer, under the addenda field, which holds it.
    const report::Section &pie = conPagare.diseno->sectionAt(QStringLiteral("ReportFooter"));
    EXPECT_TRUE(pie.visible);
    for (const char *c : {"LBLPORINT", "IMPPAGARE", "Label63"}) {
        const report::Control &ctl = conPagare.diseno->at(QLatin1String(c));
        EXPECT_TRUE(ctl.visible) << c;
        EXPECT_GE(ctl.top(), 3540 + 300) << c;
        EXPECT_LE(ctl.top() + ctl.height(), pie.height) << c;
    }
    EXPECT_EQ(conPagare.diseno->at(QStringLiteral("LBLPORINT")).text, QStringLiteral("2%"));
    tx.rollback();
}

// The extras print in the report footer under the stamp chain: a guarantee
// without a promissory note takes the note's place (5670), with one it
// stands under the note; a service text has its own row. Each receipt is
// written to a PDF for the page checks.
TEST_F(ReciboImpreso, ExtrasEnElPieDeReporte)
{
    EmpresaReal::Guardado a, b;
    const qint32 folio = reciboTimbrado(&a, &b);
    ASSERT_GT(folio, 0);
    const QString carpeta = test::CarpetaTestOutput(QStringLiteral("pdf")) + u'/';
    const QString garantia = QStringLiteral("Garantía de doce meses en mano de obra");
    const QString servicio = QStringLiteral("Servicio de instalación incluido");
    const struct {
        const char *nombre, *pagare;
        bool conGarantia, conServicio;
        double topGarantia;
    } casos[] = {{"ninguno", "", false, false, 0},
                 {"garantia", "", true, false, 5670},
                 {"pagare_garantia", "2/30", true, false, 6915},
                 {"servicio", "", false, true, 0}};
    db::Transaction tx(db());
    ASSERT_TRUE(tx.ok());
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE PAGOS SET PAGARE = ?, PLAZO = '30', GARANTIA = ?, SERVICIO = ? "
                                             "WHERE SERIE = 'P' AND FOLIO = ?"),
                              {QString::fromLatin1(c.pagare), c.conGarantia ? garantia : QString(), c.conServicio ? servicio : QString(),
                               folio}))
            << db().lastError().toStdString();
        const auto p = imprimir(folio, carpeta, true);
        ASSERT_TRUE(p.ok) << p.error.toStdString();
        ASSERT_TRUE(p.diseno->ejecutar().ok);
        const report::Control &g = p.diseno->at(QStringLiteral("lblgarantia"));
        EXPECT_EQ(g.visible, c.conGarantia);
        if (c.conGarantia)
            EXPECT_EQ(g.top(), c.topGarantia);

        // On the last page, in the report footer, below the stamp chain.
        const std::vector<report::Item> &items = p.diseno->pages->pages.back().items;
        auto item = [&](const QString &texto) {
            return std::find_if(items.begin(), items.end(), [&](const report::Item &it) { return it.text == texto; });
        };
        const auto cadena = std::find_if(items.begin(), items.end(), [](const report::Item &it) { return it.name == u"Field16"; });
        ASSERT_NE(cadena, items.end());
        for (const auto &[texto, mostrado] : {std::pair{garantia, c.conGarantia}, std::pair{servicio, c.conServicio}}) {
            const auto it = item(texto);
            ASSERT_EQ(it != items.end(), mostrado) << texto.toStdString();
            if (mostrado) {
                EXPECT_EQ(it->section, QStringLiteral("ReportFooter"));
                EXPECT_GE(it->rect.top(), cadena->rect.bottom());
            }
        }
        EXPECT_TRUE(test::RayasSobreTexto(*p.diseno->pages).isEmpty()) << test::RayasSobreTexto(*p.diseno->pages).join(u'\n').toStdString();
        const QString pdf = carpeta + test::NombreDePrueba() + u'_' + QLatin1String(c.nombre) + QStringLiteral(".pdf");
        EXPECT_TRUE(report::exportPdf(*p.diseno->pages, pdf).ok) << pdf.toStdString();
    }
    tx.rollback();
}

// The issuer's FacAtrAdquirente is the issuer record's: a value shows it with
// its caption, an empty one hides both, no record leaves the caption with an
// empty field, whatever the stamped file says.
TEST_F(ReciboImpreso, FacAtrAdquirenteDelRegistroDelEmisor)
{
    // Stamped with one attribute, printed with the record's.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE VARSIS SET FACATRADQUIRENTE = '0123456789'")));
    EmpresaReal::Guardado a, b;
    const qint32 folio = reciboTimbrado(&a, &b);
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE VARSIS SET FACATRADQUIRENTE = NULL")));
    ASSERT_GT(folio, 0);
    ASSERT_TRUE(dato("XMLTIMBRADO", folio).contains(QStringLiteral("FacAtrAdquirente=\"0123456789\"")));
    const struct {
        const char *nombre, *sql, *texto;
        bool visible;
    } casos[] = {{"valor", "UPDATE VARSIS SET FACATRADQUIRENTE = '9876543210'", "9876543210", true},
                 {"vacio", "UPDATE VARSIS SET FACATRADQUIRENTE = NULL", "", false},
                 {"sin registro", "DELETE FROM VARSIS", "", true}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        db::Transaction tx(db());
        ASSERT_TRUE(tx.ok());
        // Changed once the driver has read the issuer: a printout without
        // the issuer's record is refused before its layout runs.
        const auto p = imprimir(folio, QString(), true);
        ASSERT_TRUE(p.ok) << p.error.toStdString();
        ASSERT_TRUE(db().exec(QString::fromLatin1(c.sql))) << db().lastError().toStdString();
        ASSERT_TRUE(p.diseno->ejecutar().ok);
        EXPECT_EQ(p.diseno->at(QStringLiteral("txtFacAtrAdquierente")).text, QString::fromLatin1(c.texto));
        EXPECT_EQ(p.diseno->at(QStringLiteral("txtFacAtrAdquierente")).visible, c.visible);
        EXPECT_EQ(p.diseno->at(QStringLiteral("lblFacAtrAdquierente")).visible, c.visible);
        tx.rollback();
    }
}

// The window's preview lays the receipt out and leaves the database as it
// found it.
TEST_F(ReciboImpreso, VistaPreviaNoDejaNada)
{
    const auto a = facturaPPD(QStringLiteral("500"));
    const char *tablas[] = {"PAGOS",           "DETPAGOS",           "CADENAS",         "DATOSELECTRONICA",     "DATOS_RESPONSE",
                            "ADDENDA",         "COMP_RELACIONADOS",  "RECEPCION_PAGOS", "PAGOS_IMPUESTOS",      "PAGOS_DETDR",
                            "IMPUESTOS_PAGOS_DR", "TOTALES_PAGOS",   "IMPUESTOS_RETENCIONESP", "IMPUESTOS_TRASLADOSP", "CLAFIEL"};
    // Every row of those tables as text, sorted.
    auto volcado = [&] {
        QStringList filas;
        for (const char *t : tablas) {
            if (!db().tableExists(QLatin1String(t)))
                continue;
            db::Query q = db().query(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(t)));
            while (q.next()) {
                QStringList campos{QLatin1String(t)};
                for (int i = 0; i < q.columnCount(); ++i)
                    campos << q.value(i).toString();
                filas << campos.join(u'|');
            }
        }
        std::sort(filas.begin(), filas.end());
        return filas;
    };
    const QStringList antes = volcado();
    ASSERT_FALSE(antes.isEmpty());
    ui::ScopedRecordingMessages rec;
    auto v = ventana();
    v->txtRFC->setEditText(EmpresaReal::kRfcCliente);
    emit v->txtRFC->lineEdit()->returnPressed();
    // The name's confirmation brings the receiver's tax regime.
    emit v->txtNombreCliente->lineEdit()->returnPressed();
    v->DTPFechaPago->setDate(QDate(2025, 3, 10));
    v->txtFormaDePagoP->setCurrentIndex(v->txtFormaDePagoP->findText(QStringLiteral("03"), Qt::MatchStartsWith));
    v->txtSerieDR->setText(a.serie);
    v->txtFolioDR->setText(QString::number(a.folio));
    v->AgregarDocRelacionadoFolio();
    ASSERT_EQ(v->MSFGDR->rowCount(), 1);
    v->cmdPreview_Click();
    EXPECT_TRUE(rec.box.texts().isEmpty()) << rec.box.texts().join(u'\n').toStdString();
    report::ReportViewer *visor = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        visor = visor ? visor : dynamic_cast<report::ReportViewer *>(w);
    ASSERT_TRUE(visor);
    EXPECT_GT(visor->report().pages->pageCount(), 0);
    EXPECT_EQ(volcado(), antes);
    visor->close();
}

} // namespace
