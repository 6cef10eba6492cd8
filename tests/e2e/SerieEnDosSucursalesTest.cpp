// A serie moved to another branch in the series window: the new branch
// numbers it from 1 again, but a document's electronic data, lines, taxes
// and related rows are keyed by serie and folio alone. The save refuses a
// folio another document already holds, before anything is written, and the
// first document keeps what it was generated with.

#include "Apoyo.h"
#include "EmpresaReal.h"
#include "PagosReal.h"

#include "invoicing/Guardado.h"
#include "mantenimiento/MigracionDatos.h"
#include "signing/db/EditorSerie.h"
#include "platform/ui/MessageBox.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace nuv;
using test::EmpresaReal;

namespace {

// Branch 2 comes in as the data migration of a multi-branch installation
// brings it: a copy of branch 1's row under another number and address.
void migraSucursalDos(db::Db &db)
{
    mantenimiento::TablaOrigen t;
    t.abierta = true;
    t.columnas = QStringList{"SUCURSAL", "DESCRIPCION", "DIRECCION", "COLONIA", "CIUDAD", "DELEGACION", "ESTADO",
                             "PAIS", "CP", "LADA", "TELEFONO", "TELEFONO2", "FAX", "SERIEFACTURA", "SERIENOTACREDITO",
                             "SERIENOTACARGO", "SERIENOTADESCUENTO", "SERIETRASLADO", "IVA", "RETIVA", "RETISR", "QUE",
                             "QUIEN", "CUANDO", "DONDE", "REGIMEN"};
    db::Query q = db.query(QStringLiteral("SELECT ") + t.columnas.join(u',') + QStringLiteral(" FROM SUCURSALES WHERE SUCURSAL = '1'"));
    ASSERT_TRUE(q.next()) << q.error().toStdString();
    QVariantList fila;
    for (const QString &c : t.columnas)
        fila << q.value(c);
    fila[0] = QStringLiteral("2");
    fila[1] = QStringLiteral("NORTE");
    fila[2] = QStringLiteral("AV. NORTE 2");
    t.filas << fila;
    mantenimiento::DatosOrigen datos;
    datos.sucursales = t;
    mantenimiento::OpcionesCopia o;
    o.sucursales = true;
    o.clientes = o.articulos = false;
    o.producto = QStringLiteral("NUVCFDIM");
    o.baseOrigen = QStringLiteral("VEZARODO");
    mantenimiento::InteraccionCopia io{[](const QString &) { return true; }, [](const QString &) {}, {}};
    ASSERT_TRUE(mantenimiento::CopiarACFDi(db, datos, o, io));
    ASSERT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM SUCURSALES")).toInt(), 2);
}

// The series window in Modify mode, its branch box set to `sucursal`.
void mueveSerie(EmpresaReal &emp, const QString &serie, const QString &sucursal)
{
    ui::ScopedRecordingMessages rec;
    signing::EditorSerie e(emp.registro(), signing::EditorSerie::Accion::Modificar, serie);
    ASSERT_TRUE(e.cargar());
    ASSERT_TRUE(e.sucursales().contains(sucursal));
    e.campos().sucursal = sucursal;
    e.campos().contrasena = test::csdEmisor().password;
    ASSERT_TRUE(e.guardar()) << rec.box.texts().join(u'\n').toStdString();
    ASSERT_EQ(emp.registro().leer(serie)->sucursal, sucursal);
}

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
    ASSERT_NO_FATAL_FAILURE(migraSucursalDos(emp.db()));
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
    ASSERT_NO_FATAL_FAILURE(mueveSerie(emp, QStringLiteral("A"), QStringLiteral("2")));
    ASSERT_NO_FATAL_FAILURE(mueveSerie(emp, QStringLiteral("P"), QStringLiteral("2")));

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
    ASSERT_NO_FATAL_FAILURE(mueveSerie(emp, QStringLiteral("B"), QStringLiteral("2")));
    c.serie = QStringLiteral("B");
    const EmpresaReal::Guardado b1 = emp.captura(c, &error);
    ASSERT_EQ(b1.folio, 1) << error.toStdString();
    EXPECT_EQ(filas(db, QStringLiteral("SELECT COUNT(*) FROM FACTURAS WHERE SUCURSAL = '2' AND SERIE = 'B'"), {}), 1);
}
