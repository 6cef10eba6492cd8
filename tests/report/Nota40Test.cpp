// The credit-note driver reads NOTASCRED and DETNCRED whatever the serie; the PDF
// name is made only from a serie that can name a file; the amount in words
// takes keys and older descriptions.

#include "Impresion40.h"
#include "printing/ImprimirNota.h"
#include "printing/VistaPrevia.h"
#include "platform/report/Document.h"
#include "signing/db/RegistroSeries.h"

#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::printing;
using test::EmpresaReal;

namespace {

ArgumentosImpresion argumentos(const EmpresaReal::Guardado& g, const QString& version = QStringLiteral("4.0"))
{
    ArgumentosImpresion a;
    a.version = version;
    a.serie = g.serie;
    a.folio = qint32(g.folio);
    a.permanecerAbierto = true;
    return a;
}

ServiciosImpresion servicios(db::Db& db, std::shared_ptr<ReporteDocumento>* d)
{
    ServiciosImpresion s;
    s.crearDiseno = CrearDiseno40(db);
    s.mostrar = [d](const std::shared_ptr<ReporteDocumento>& l) { *d = l; };
    return s;
}

// The credit-note driver on a saved note, its layout kept in *d.
ResultadoImpresion imprimeNota(db::Db& db, const EmpresaReal::Guardado& g, std::shared_ptr<ReporteDocumento>* d,
                               bool conLetra = false, const QString& version = QStringLiteral("4.0"))
{
    ServiciosImpresion s = servicios(db, d);
    if (conLetra)
        s.importeConLetra = [](const text::Decimal&, const QString& palabra) { return palabra; };
    return ImprimirNotaCredito(db, argumentos(g, version), QString(), s);
}

} // namespace

TEST(Nota40, LinesTableOfEachNoteTable)
{
    EXPECT_EQ(TablasDeNota(QStringLiteral("NOTASCRED"))->detalle, QStringLiteral("DETNCRED"));
    EXPECT_EQ(TablasDeNota(QStringLiteral("NOTASCARGO"))->detalle, QStringLiteral("DETNCARGO"));
    EXPECT_EQ(TablasDeNota(QStringLiteral("NOTASDESC"))->detalle, QStringLiteral("DETNDESC"));
    EXPECT_FALSE(TablasDeNota(QStringLiteral("FACTURAS")));
    EXPECT_EQ(EncabezadoNota(QStringLiteral("PRZ880622KV7")), QStringLiteral("Recibo de Inversión"));
    EXPECT_EQ(EncabezadoNota(EmpresaReal::kRfcEmisor), QString());
}

TEST(Nota40, CurrencyWordOfKeysAndOlderDescriptions)
{
    using impresion::monedaEnLetra;
    const std::pair<const char*, const char*> casos[] = {{"MXN", "PESOS"},       {"Peso Mexicano", "PESOS"},
                                                         {" usd ", "DOLARES"},   {"Dólar americano", "DOLARES"},
                                                         {"EUR", "EUROS"},       {"Euro", "EUROS"},
                                                         {"XXX", ""},            {"", ""},
                                                         // Other pesos, dollars and euros have no word of their own.
                                                         {"Peso chileno", ""},   {"Dólar Canadiense", ""},
                                                         {"WIR Euro", ""},       {"Pesos", "PESOS"}};
    for (const auto& [moneda, palabra] : casos)
        EXPECT_EQ(monedaEnLetra(QString::fromUtf8(moneda)), QLatin1String(palabra)) << moneda;
}

TEST(Nota40, PdfNameOnlyFromASerieThatNamesAFile)
{
    for (const char* s : {"A", "NC", "FAC-2", " B ", "FAC 1", "F.1", "A&B", "ABCDEFGHIJKLMNOPQRSTUVWXY"})
        EXPECT_TRUE(signing::NombreSerieValido(QLatin1String(s))) << s;
    for (const char* s : {"", "  ", ".", "..", "../A", "A/B", "A\\B", "A|B", "A\tB", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"})
        EXPECT_FALSE(signing::NombreSerieValido(QLatin1String(s))) << s;

    QTemporaryDir dir;
    ReporteDocumento r;
    report::Section s;
    s.name = QStringLiteral("Detail");
    r.sections.push_back(s);
    r.Ruta = dir.path() + QLatin1Char('/');
    r.lFolio = 7;
    ASSERT_TRUE(report::layout(r).ok);
    r.sSerie = QStringLiteral("../X");
    EXPECT_FALSE(r.esporto().ok);
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/..")).entryList({QStringLiteral("X7.PDF")}).isEmpty());
    // The serie goes into the name as given, blanks and all.
    r.sSerie = QStringLiteral(" A ");
    EXPECT_TRUE(r.esporto().ok);
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/ A 7.PDF")));
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/A7.PDF")));
    // No serie and folio 0: the folder followed by "0.PDF".
    r.sSerie.clear();
    r.lFolio = 0;
    EXPECT_TRUE(r.esporto().ok);
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/0.PDF")));
}

TEST(Nota40, CreditNotePrintsFromItsOwnTables)
{
    test::Impresion40 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    const auto factura = f.documento(EmpresaReal::capturaFactura());
    const auto nota = f.documento(EmpresaReal::capturaNotaCredito());
    auto imprime = [&](const EmpresaReal::Guardado& g, std::shared_ptr<ReporteDocumento>* d) { return imprimeNota(f.db(), g, d); };
    std::shared_ptr<ReporteDocumento> d;
    // An invoice's serie and folio name no credit note: nothing is shown.
    const ResultadoImpresion mal = imprime(factura, &d);
    EXPECT_FALSE(mal.ok);
    EXPECT_TRUE(mal.error.contains(QStringLiteral("No existe la nota"))) << mal.error.toStdString();
    EXPECT_FALSE(d);

    // The related CFDI is the invoice issued here, its folio fiscal typed in
    // lower case: its serie and folio print beside it all the same.
    const QString relacionado = QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF");
    ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET UUID = ? WHERE SERIE = ? AND FOLIO = ?"),
                            {relacionado, factura.serie, factura.folio}));
    ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE COMP_RELACIONADOS SET UUID = ? WHERE SERIE = ? AND FOLIO = ?"),
                            {relacionado.toLower(), nota.serie, nota.folio}));
    const ResultadoImpresion bien = imprime(nota, &d);
    ASSERT_TRUE(bien.ok) << bien.error.toStdString();
    ASSERT_TRUE(report::layout(*d).ok);
    const QString texto = d->pages->pageText(0);
    EXPECT_TRUE(texto.contains(QStringLiteral("NOTA DE CRÉDITO")));
    EXPECT_TRUE(texto.contains(QStringLiteral("E - Egreso")));
    EXPECT_TRUE(texto.contains(relacionado, Qt::CaseInsensitive)) << "related CFDI";
    const report::Item* serie = d->pages->find(QStringLiteral("fldSerie"));
    const report::Item* folio = d->pages->find(QStringLiteral("fldFolio"));
    ASSERT_TRUE(serie && folio);
    EXPECT_EQ(serie->text, factura.serie);
    EXPECT_EQ(folio->text, QString::number(factura.folio));
    EXPECT_EQ(d->INCLUIRADDENDA, 0);

    // The amount in words comes from the currency's key alone: a stored
    // description gives none.
    const std::pair<const char*, const char*> monedas[] = {{" usd ", "DOLARES"}, {"MXN", "PESOS"}, {"Peso Mexicano", ""}};
    for (const auto& [moneda, palabra] : monedas) {
        ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE NOTASCRED SET MONEDA = ? WHERE SERIE = ? AND FOLIO = ?"),
                                {QString::fromUtf8(moneda), nota.serie, nota.folio}));
        const ResultadoImpresion r = imprimeNota(f.db(), nota, &d, true);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(d->at(QStringLiteral("lblLetra")).text, QLatin1String(palabra)) << moneda;
    }
}

// Charge and discount notes print on the invoice layout under the title of
// their voucher type: an income note reads as an invoice, an expense one as
// a credit note. The credit-note driver, given the same serie and folio
// under a serie now of charge or discount notes, still prints the credit note.
TEST(Nota40, ChargeAndDiscountNotesTakeTheTitleOfTheirVoucherType)
{
    test::Impresion40 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    const auto nota = f.documento(EmpresaReal::capturaNotaCredito());
    // The note's rows copied into the charge or discount tables, as the note
    // import stores them, with the serie's type changed to match.
    const auto copia = [&](const QString& origen, const QString& destino) {
        return f.copiaFilas(origen, destino, nota.serie, nota.folio);
    };
    struct Caso {
        const char *tipo, *encabezado, *detalle, *comprobante, *titulo;
    };
    const Caso casos[] = {{"NotasCargo", "NOTASCARGO", "DETNCARGO", "I", "FACTURA"},
                          {"NotasDesc", "NOTASDESC", "DETNDESC", "E", "NOTA DE CRÉDITO"}};
    for (const Caso& c : casos) {
        const QString encabezado = QLatin1String(c.encabezado);
        ASSERT_TRUE(copia(QStringLiteral("NOTASCRED"), encabezado)) << f.db().lastError().toStdString();
        ASSERT_TRUE(copia(QStringLiteral("DETNCRED"), QLatin1String(c.detalle))) << f.db().lastError().toStdString();
        ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE %1 SET TIPODECOMPROBANTE = ?").arg(encabezado), {QLatin1String(c.comprobante)}));
        ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE CLAFIEL SET TIPO_DOCUMENTO = ? WHERE SERIE = ?"), {QLatin1String(c.tipo), nota.serie}));
        for (const char* tabla : {c.encabezado, "NOTASCRED"}) {
            SCOPED_TRACE(std::string(c.tipo) + " " + tabla);
            const bool credito = QLatin1String(tabla) == u"NOTASCRED";
            std::shared_ptr<ReporteDocumento> d;
            const ResultadoImpresion r = credito ? imprimeNota(f.db(), nota, &d)
                                                 : ImprimirDocumento40(f.db(), encabezado, argumentos(nota), QString(), servicios(f.db(), &d));
            ASSERT_TRUE(r.ok) << r.error.toStdString();
            ASSERT_TRUE(d && report::layout(*d).ok);
            const report::Item* titulo = d->pages->find(QStringLiteral("lblFactura"));
            ASSERT_TRUE(titulo);
            EXPECT_EQ(titulo->text, credito ? QStringLiteral("NOTA DE CRÉDITO") : QString::fromUtf8(c.titulo));
        }
    }
}

// A note stored as 3.3 prints on the 3.3 invoice layout, under the heading
// the driver gives it (empty for this issuer).
TEST(Nota40, NoteStoredAs33PrintsOnThe33InvoiceLayout)
{
    test::Impresion40 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    const auto nota = f.documento(EmpresaReal::capturaNotaCredito());
    std::shared_ptr<ReporteDocumento> d;
    const ResultadoImpresion r = imprimeNota(f.db(), nota, &d, false, QString());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->name, QStringLiteral("ArFactura33"));
    ASSERT_TRUE(report::layout(*d).ok);
    const report::Item* titulo = d->pages->find(QStringLiteral("lblFactura"));
    EXPECT_TRUE(!titulo || titulo->text.isEmpty()) << titulo->text.toStdString();
}
