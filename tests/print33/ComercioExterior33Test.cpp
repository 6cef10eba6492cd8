// Stored 3.3 documents with foreign trade: the goods block of the invoice
// printed unless the operation type is "A" (the operation type the program
// last printed stands for a document whose foreign-trade row is gone; a 2.0
// code has no goods block on the 3.3 layout), and the issuer's head of the
// foreign-trade invoice and credit note.

#include "ImpresoComplementoApoyo.h"
#include "Muestras33.h"
#include "printing/Factura33.h"
#include "printing/VistaPrevia.h"
#include "support/TestDb.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace nuv;

namespace {

// The stored 3.3 document's printout, as its pages' text.
QString imprime(test::Muestras33 &m, const QString &tabla, const test::Doc33 &d)
{
    printing::ArgumentosImpresion a;
    a.serie = d.serie;
    a.folio = qint32(d.folio);
    a.desglose = 1;
    a.permanecerAbierto = true;
    std::shared_ptr<printing::ReporteDocumento> hecho;
    printing::ServiciosImpresion s;
    s.crearDiseno = printing::CrearDiseno40(m.db());
    s.carpetaPrograma = m.empresa().carpetaPrograma();
    s.mostrar = [&hecho](const std::shared_ptr<printing::ReporteDocumento>& r) { hecho = r; };
    const printing::ResultadoImpresion r = printing::ImprimirDocumento40(m.db(), tabla, a, QString(), s);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    if (!hecho)
        return QString();
    EXPECT_TRUE(report::layout(*hecho).ok);
    return test::TextoPaginas(*hecho);
}

} // namespace

TEST(ComercioExterior33, GoodsByOperationTypeAndTheIssuersHead)
{
    QString skip, error;
    auto t = test::TestDatabase::create(&skip);
    if (!t)
        GTEST_SKIP() << skip.toStdString();
    test::Muestras33 m;
    if (!m.preparar(t->db(), t->settings(), &error)) {
        if (test::satDir().isEmpty())
            GTEST_SKIP() << error.toStdString();
        FAIL() << error.toStdString();
    }
    db::Db& db = m.db();
    const test::Doc33 d = m.docs().value(QStringLiteral("cce11"));
    ASSERT_GT(d.folio, 0);
    auto imprime = [&] { return ::imprime(m, QStringLiteral("FACTURAS"), d); };
    auto exec = [&](const QString& sql) { ASSERT_TRUE(db.exec(sql, {d.serie, d.folio})) << db.lastError().toStdString(); };

    // The sample's operation type: goods and their descriptions print.
    printing::InterruptoresCE33() = {};
    EXPECT_TRUE(imprime().contains(QStringLiteral("MERCANCIAS")));
    EXPECT_EQ(printing::InterruptoresCE33().tipoOperacion, QStringLiteral("2"));

    exec(QStringLiteral("UPDATE COMERCIOEXTERIOR SET TIPOOPERACION = 'A' WHERE SERIE = ? AND FOLIO = ?"));
    EXPECT_FALSE(imprime().contains(QStringLiteral("MERCANCIAS")));
    exec(QStringLiteral("UPDATE COMERCIOEXTERIOR SET TIPOOPERACION = '2' WHERE SERIE = ? AND FOLIO = ?"));

    // Without its foreign-trade row: right after start-up the goods print;
    // after an "A" printout they do not.
    exec(QStringLiteral("UPDATE COMERCIOEXTERIOR SET FOLIO = -FOLIO WHERE SERIE = ? AND FOLIO = ?"));
    printing::InterruptoresCE33() = {};
    EXPECT_TRUE(imprime().contains(QStringLiteral("MERCANCIAS")));
    printing::InterruptoresCE33().tipoOperacion = QStringLiteral("A");
    EXPECT_FALSE(imprime().contains(QStringLiteral("MERCANCIAS")));
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE COMERCIOEXTERIOR SET FOLIO = ? WHERE SERIE = ? AND FOLIO = ?"), {d.folio, d.serie, -d.folio}));

    // The 2.0 code: no goods block on this layout.
    printing::InterruptoresCE33() = {};
    exec(QStringLiteral("UPDATE FACTURAS SET COMPLEMENTO = 'CExterior2.0' WHERE SERIE = ? AND FOLIO = ?"));
    EXPECT_FALSE(imprime().contains(QStringLiteral("MERCANCIAS")));
    exec(QStringLiteral("UPDATE FACTURAS SET COMPLEMENTO = 'CExterior' WHERE SERIE = ? AND FOLIO = ?"));
    printing::InterruptoresCE33() = {};

    // The foreign-trade invoice and credit note head their page with the
    // issuer's municipality after "DELEG." and the RFC in three parts; a
    // plain invoice keeps its own lines.
    const test::Doc33 nota = m.docs().value(QStringLiteral("nota"));
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE NOTASCRED SET COMPLEMENTO = 'CExterior' WHERE SERIE = ? AND FOLIO = ?"),
                        {nota.serie, nota.folio}))
        << db.lastError().toStdString();
    const QRegularExpression rfc(QStringLiteral("RFC:[A-Z&Ñ]{3,4}-[0-9]{6}-[A-Z0-9]{3}C\\.P\\."));
    const struct {
        const char *doc, *tabla;
        bool ce;
    } casos[] = {{"cce11", "FACTURAS", true}, {"nota", "NOTASCRED", true}, {"factura", "FACTURAS", false}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.doc);
        QString texto = ::imprime(m, QLatin1String(c.tabla), m.docs().value(QLatin1String(c.doc)));
        texto.remove(QRegularExpression(QStringLiteral("\\s")));
        EXPECT_EQ(texto.contains(QStringLiteral("DELEG.")), c.ce) << texto.toStdString();
        EXPECT_EQ(texto.contains(QStringLiteral("MPO./ALCALD.")), !c.ce) << texto.toStdString();
        EXPECT_EQ(texto.contains(rfc), c.ce) << texto.toStdString();
    }
}
