// Generate as the capture window runs it, against the local Ateb PAC: an
// invoice, a credit note and a transfer are captured, saved, sealed, stamped
// and filed, and each stamped file passes the SAT's schemas (the stamp
// included), cadena and seal. Both engines.

#include "Apoyo.h"
#include "ApoyoTimbrado.h"
#include "EmpresaReal.h"

#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"
#include "support/FakeAteb.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace nuv;
using test::EmpresaReal;

namespace {

using test::lee;

} // namespace

TEST(Timbrado, FacturaNotaYTrasladoQuedanTimbradosConSuArchivoFinal)
{
    if (test::satDir().isEmpty())
        GTEST_SKIP() << "../shared/sat is not present: the catalogues and the SAT check need it";
    ASSERT_TRUE(test::TestTls::instance()) << test::TestTls::error().toStdString();
    QString skip, error;
    auto t = test::TestDatabase::create(&skip);
    if (!t)
        GTEST_SKIP() << skip.toStdString();
    test::EmpresaTimbrado emp;
    ASSERT_TRUE(emp.crear(*t, &error)) << error.toStdString();
    test::FakeAteb pac;
    ASSERT_TRUE(pac.start());
    ASSERT_TRUE(emp.apuntaA(pac, &error)) << error.toStdString();
    stamping::RegistrarClientePac(stamping::kPacAteb, &stamping::CrearClienteAteb);

    const struct {
        const char *nombre;
        EmpresaReal::Captura captura;
    } casos[] = {{"factura", EmpresaReal::capturaFactura()},
                 {"nota", EmpresaReal::capturaNotaCredito()},
                 {"traslado", EmpresaReal::capturaTraslado()}};

    cfdi40::GanchosGeneracion ganchos;
    const stamping::ContextoPac ctx = emp.contexto();
    ganchos.timbrar = [&ctx](const QString &serie, qint32 folio) { return stamping::TimbrarDocumento(ctx, serie, folio); };

    QList<cfdi40::prueba::ArchivoARevisar> archivos;
    for (const auto &caso : casos) {
        const EmpresaReal::Guardado g = emp.empresa().captura(caso.captura, &error);
        ASSERT_GT(g.folio, 0) << caso.nombre << ": " << error.toStdString();
        const cfdi40::ResultadoGeneracion r = emp.empresa().genera(g, cfdi40::ModoGeneracion::Generar, ganchos);
        ASSERT_TRUE(r.ok) << caso.nombre << ": " << r.errores.join(u'\n').toStdString();
        ASSERT_TRUE(r.timbrado) << caso.nombre << ": " << r.timbre.mensaje.toStdString();
        EXPECT_TRUE(r.avisos.isEmpty()) << r.avisos.join(u'\n').toStdString();
        EXPECT_TRUE(r.timbre.avisos.isEmpty()) << r.timbre.avisos.join(u'\n').toStdString();

        const test::DocumentoSellado d{g.serie, qint32(g.folio), {}, r.sello};
        const QString sellado = emp.dato(d, QStringLiteral("XMLSELLADO")).toString();
        const QString timbrado = emp.dato(d, QStringLiteral("XMLTIMBRADO")).toString();
        ASSERT_FALSE(sellado.isEmpty()) << caso.nombre;
        ASSERT_FALSE(timbrado.isEmpty()) << caso.nombre;
        EXPECT_EQ(emp.dato(d, QStringLiteral("UUID")).toString(), r.timbre.uuid);
        EXPECT_FALSE(emp.dato(d, QStringLiteral("IMGCBBPAC")).toByteArray().isEmpty()) << caso.nombre;
        // The PAC got exactly the stored sealed bytes, and the final file is
        // the stored stamped document (no addenda here) with its mark.
        EXPECT_EQ(pac.ultimoCfdi(), sellado.toUtf8()) << caso.nombre;
        const QByteArray archivo = lee(r.rutaXml);
        EXPECT_EQ(archivo, QByteArray("\xEF\xBB\xBF") + timbrado.toUtf8()) << caso.nombre;
        EXPECT_TRUE(archivo.contains("<tfd:TimbreFiscalDigital")) << caso.nombre;
        EXPECT_EQ(emp.db()
                      .scalar(QStringLiteral("SELECT PROVEEDORTIMBRADO FROM DATOS_RESPONSE WHERE SERIE = ? AND FOLIO = ?"),
                              {g.serie, g.folio})
                      .toString(),
                  stamping::kPacAteb);
        archivos.append({QStringLiteral("timbrado_%1_%2").arg(QString::fromLatin1(caso.nombre), test::testEngineName()), archivo,
                         r.cadena});
    }
    EXPECT_EQ(pac.peticiones(QStringLiteral("GeneraTimbre")), 3);
    EXPECT_EQ(pac.peticiones(QStringLiteral("GeneraTimbreRec")), 0);
    const auto revisados = cfdi40::prueba::revisarConSat(archivos);
    for (int i = 0; i < revisados.size(); ++i)
        EXPECT_EQ(revisados[i].codigo, 0) << archivos[i].nombre.toStdString() << "\n" << revisados[i].salida.toStdString();
}
