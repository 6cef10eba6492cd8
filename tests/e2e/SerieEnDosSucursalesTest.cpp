// A serie moved to another branch in the series window: the new branch
// numbers it from 1 again, but a document's electronic data, lines, taxes
// and related rows are keyed by serie and folio alone. The save refuses a
// folio another document already holds, before anything is written, and the
// first document keeps what it was generated with.

#include "Apoyo.h"
#include "EmpresaReal.h"
#include "PagosReal.h"

#include "invoicing/Guardado.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace nuv;
using test::EmpresaReal;

namespace {

int filas(db::Db &db, const QString &sql, const QVariantList &p)
{
    return db.scalar(sql, p).toInt();
}

} // namespace

TEST(SerieEnDosSucursales, ElFolioQueOtroDocumentoTieneSeRehusaAntesDeEscribir)
{
    if (test::satDir().isEmpty())
        GTEST_SKIP() << "../shared/sat is not present: the catalogues and the SAT check need it";
    NUV_TEST_DATABASE(t);
    EmpresaReal emp;
    QString error;
    ASSERT_TRUE(emp.crear(t->db(), t->settings(), &error)) << error.toStdString();
    test::PagosReal pagos(emp);
    ASSERT_TRUE(pagos.preparar(&error)) << error.toStdString();
    ASSERT_TRUE(emp.migraSucursal(QStringLiteral("2"), &error)) << error.toStdString();
    ASSERT_EQ(emp.db().scalar(QStringLiteral("SELECT COUNT(*) FROM SUCURSALES")).toInt(), 2);
    db::Db &db = emp.db();

    // Branch 1 issues invoice A-1 and receipt P-1.
    const EmpresaReal::Guardado a1 = emp.captura(EmpresaReal::capturaFactura(), &error);
    ASSERT_EQ(a1.folio, 1) << error.toStdString();
    const cfdi40::ResultadoGeneracion r = emp.genera(a1);
    ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
    QFile archivo(r.rutaXml);
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly)) << r.rutaXml.toStdString();
    const QByteArray xml = archivo.readAll();
    const auto revisado = cfdi40::prueba::revisarConSat(
        QStringLiteral("serie_dos_sucursales_%1").arg(test::testEngineName()), xml, r.cadena);
    EXPECT_EQ(revisado.codigo, 0) << revisado.salida.toStdString();
    const QString selladoAntes = db.scalar(QStringLiteral("SELECT XMLSELLADO FROM DATOSELECTRONICA WHERE SERIE = 'A' AND FOLIO = 1")).toString();
    ASSERT_FALSE(selladoAntes.isEmpty());
    const EmpresaReal::Guardado p1 = pagos.recibo({{.doctos = {{a1, text::Decimal(100)}}}}, &error);
    ASSERT_EQ(p1.folio, 1) << error.toStdString();

    // Both series move to branch 2, whose own numbering starts at 1.
    ASSERT_TRUE(emp.mueveSerie(QStringLiteral("A"), QStringLiteral("2"), &error)) << error.toStdString();
    ASSERT_TRUE(emp.mueveSerie(QStringLiteral("P"), QStringLiteral("2"), &error)) << error.toStdString();

    EmpresaReal::Captura c = EmpresaReal::capturaFactura();
    c.sucursal = QStringLiteral("2");
    c.serie = QStringLiteral("A");
    const EmpresaReal::Guardado a2 = emp.captura(c, &error);
    EXPECT_EQ(a2.folio, 0);
    // Said by the window's checks of the save, before anything is kept.
    EXPECT_TRUE(error.contains(invoicing::MensajeFolioOcupado(
        QStringLiteral("A"), 1, QStringLiteral("un documento de FACTURAS de la sucursal 1"), QStringLiteral("2"))))
        << error.toStdString();

    auto captura = pagos.capturar({{.doctos = {{a1, text::Decimal(50)}}}}, &error);
    ASSERT_TRUE(captura) << error.toStdString();
    captura->sucursal = QStringLiteral("2");
    const pagos::ResultadoGuardadoPago rp = pagos.guardar(*captura);
    EXPECT_EQ(rp.folio, 0);
    EXPECT_EQ(rp.mensaje, invoicing::MensajeFolioOcupado(QStringLiteral("P"), 1,
                                                         QStringLiteral("un documento de PAGOS de la sucursal 1"),
                                                         QStringLiteral("2")));
    EXPECT_EQ(rp.titulo, invoicing::kTituloFolios);

    // Nothing was written for branch 2 and the first documents are untouched.
    EXPECT_EQ(filas(db, QStringLiteral("SELECT COUNT(*) FROM FACTURAS WHERE SUCURSAL = ?"), {QStringLiteral("2")}), 0);
    EXPECT_EQ(filas(db, QStringLiteral("SELECT COUNT(*) FROM PAGOS WHERE SUCURSAL = ?"), {QStringLiteral("2")}), 0);
    EXPECT_EQ(filas(db, QStringLiteral("SELECT COUNT(*) FROM DETFAC WHERE SERIE = 'A' AND FOLIO = 1"), {}), 2);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT XMLSELLADO FROM DATOSELECTRONICA WHERE SERIE = 'A' AND FOLIO = 1")).toString(),
              selladoAntes);

    // A serie no other document used numbers branch 2 on its own.
    ASSERT_TRUE(emp.agregaSerie(QStringLiteral("B"), QStringLiteral("Facturas"), &error)) << error.toStdString();
    ASSERT_TRUE(emp.mueveSerie(QStringLiteral("B"), QStringLiteral("2"), &error)) << error.toStdString();
    c.serie = QStringLiteral("B");
    const EmpresaReal::Guardado b1 = emp.captura(c, &error);
    ASSERT_EQ(b1.folio, 1) << error.toStdString();
    EXPECT_EQ(filas(db, QStringLiteral("SELECT COUNT(*) FROM FACTURAS WHERE SUCURSAL = '2' AND SERIE = 'B'"), {}), 1);
}
