// The main road as a user walks it, on a database the program made: a new
// installation, the company through its data model, series through the
// series editor with a certificate valid today, a customer and articles,
// then an invoice, a global invoice, a credit note and a transfer captured,
// saved, generated and checked against the SAT's own definitions.
// Both engines; the same invoice gives the same bytes on each.

#include "Apoyo.h"
#include "EmpresaReal.h"

#include "signing/db/RegistroSeries.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace nuv;
using test::EmpresaReal;

namespace {

using test::lee;

struct Caso {
    const char *nombre;
    EmpresaReal::Captura captura;
};

QList<Caso> casos()
{
    const EmpresaReal::Captura factura = EmpresaReal::capturaFactura();

    EmpresaReal::Captura global = factura;
    global.documento = invoicing::kFacturaGlobal;
    global.periodicidad = QStringLiteral("04");
    global.meses = QStringLiteral("02");
    global.anio = 2025;

    const EmpresaReal::Captura nota = EmpresaReal::capturaNotaCredito();
    const EmpresaReal::Captura traslado = EmpresaReal::capturaTraslado();

    return {{"factura", factura}, {"global", global}, {"nota", nota}, {"traslado", traslado}};
}

} // namespace

TEST(CaminoPrincipal, CuatroDocumentosDeLaCapturaAlArchivoRevisado)
{
    if (test::satDir().isEmpty())
        GTEST_SKIP() << "../shared/sat is not present: the catalogues and the SAT check need it";
    NUV_TEST_DATABASE(t);
    EmpresaReal emp;
    QString error;
    ASSERT_TRUE(emp.crear(t->db(), t->settings(), &error)) << error.toStdString();

    // The series keep their key password the way the editor stores it.
    for (const QString &serie : {QStringLiteral("A"), QStringLiteral("NC"), QStringLiteral("T")}) {
        const auto s = emp.registro().leer(serie);
        ASSERT_TRUE(s) << serie.toStdString();
        EXPECT_TRUE(signing::ProteccionClave::esProtegida(s->clave)) << serie.toStdString();
        EXPECT_FALSE(s->clave.contains(test::csdEmisor().password));
    }

    QList<cfdi40::prueba::ArchivoARevisar> archivos;
    for (const Caso &caso : casos()) {
        const EmpresaReal::Guardado g = emp.captura(caso.captura, &error);
        ASSERT_GT(g.folio, 0) << caso.nombre << ": " << error.toStdString();
        const cfdi40::ResultadoGeneracion r = emp.genera(g);
        ASSERT_TRUE(r.ok) << caso.nombre << ": " << r.errores.join(u'\n').toStdString();
        EXPECT_EQ(r.rutaXml, emp.salida() + g.serie + QString::number(g.folio) + QStringLiteral(".xml"));
        const QByteArray xml = lee(r.rutaXml);
        ASSERT_FALSE(xml.isEmpty()) << caso.nombre;
        archivos.append({QStringLiteral("e2e_%1_%2").arg(QString::fromLatin1(caso.nombre), test::testEngineName()), xml,
                         r.cadena});
    }
    const auto revisados = cfdi40::prueba::revisarConSat(archivos);
    for (int i = 0; i < revisados.size(); ++i)
        EXPECT_EQ(revisados[i].codigo, 0) << archivos[i].nombre.toStdString() << "\n" << revisados[i].salida.toStdString();
}

TEST(CaminoPrincipal, LaMismaFacturaDaLosMismosBytesEnAmbosMotores)
{
    if (test::satDir().isEmpty())
        GTEST_SKIP() << "../shared/sat is not present: the catalogues need it";
    if (qEnvironmentVariableIsEmpty("NUV_TEST_PG_HOST"))
        GTEST_SKIP() << "NUV_TEST_PG_HOST is not set: no PostgreSQL server to compare with";
    // A dollar invoice: six-decimal exchange rate and quantities show any
    // engine that rounds or pads a scale differently.
    EmpresaReal::Captura c;
    c.moneda = QStringLiteral("USD");
    c.tipoCambio = QStringLiteral("17.123456");
    c.lineas = {{QStringLiteral("TOR-1"), QStringLiteral("3.123457"), QStringLiteral("0.987654")},
                {QStringLiteral("SERV-1"), QStringLiteral("1.5"), QStringLiteral("333.333333")}};

    auto genera = [&](db::Engine motor) -> QByteArray {
        QString skip;
        auto t = test::TestDatabase::createFor(motor, &skip);
        if (!t) {
            ADD_FAILURE() << skip.toStdString();
            return {};
        }
        EmpresaReal emp;
        QString error;
        if (!emp.crear(t->db(), t->settings(), &error)) {
            ADD_FAILURE() << error.toStdString();
            return {};
        }
        const EmpresaReal::Guardado g = emp.captura(c, &error);
        if (g.folio == 0) {
            ADD_FAILURE() << error.toStdString();
            return {};
        }
        const cfdi40::ResultadoGeneracion r = emp.genera(g);
        EXPECT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
        return lee(r.rutaXml);
    };
    const QByteArray sqlite = genera(db::Engine::SQLite);
    const QByteArray postgres = genera(db::Engine::PostgreSQL);
    ASSERT_FALSE(sqlite.isEmpty());
    EXPECT_TRUE(sqlite.contains("TipoCambio=\"17.123456\"")) << sqlite.toStdString();
    EXPECT_EQ(sqlite, postgres);
}
