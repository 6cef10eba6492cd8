// Generate as the capture window runs it, against the local Ateb PAC: an
// invoice, a credit note and a transfer are captured, saved, sealed, stamped
// and filed, and each stamped file passes the SAT's schemas (the stamp
// included), cadena and seal; workstations generating the same documents at
// once stamp each one once. Both engines.

#include "Apoyo.h"
#include "ApoyoTimbrado.h"
#include "EmpresaReal.h"

#include "cfdi40/LoteGeneracion40.h"
#include "cfdi40/ReservaDocumento.h"
#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"
#include "support/FakeAteb.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

#include <optional>
#include <thread>

using namespace nuv;
using test::EmpresaReal;

namespace {

using test::lee;

// The company with its Ateb account pointed at the local fake.
class Timbrado : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (test::satDir().isEmpty())
            GTEST_SKIP() << "../shared/sat is not present: the catalogues and the SAT check need it";
        ASSERT_TRUE(test::TestTls::instance()) << test::TestTls::error().toStdString();
        QString skip, error;
        t = test::TestDatabase::create(&skip);
        if (!t)
            GTEST_SKIP() << skip.toStdString();
        ASSERT_TRUE(emp.crear(*t, &error)) << error.toStdString();
        ASSERT_TRUE(pac.start());
        ASSERT_TRUE(emp.apuntaA(pac, &error)) << error.toStdString();
        stamping::RegistrarClientePac(stamping::kPacAteb, &stamping::CrearClienteAteb);
    }
    std::unique_ptr<test::TestDatabase> t;
    test::EmpresaTimbrado emp;
    test::FakeAteb pac;
};

} // namespace

TEST_F(Timbrado, FacturaNotaYTrasladoQuedanTimbradosConSuArchivoFinal)
{
    QString error;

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

// Four workstations generate and stamp the same pending documents at once,
// each on its own connection, two of them in batches: each document is
// sealed and sent to the PAC once, gets one UUID and its final file, and a
// workstation that meets a document another is working on is told so in the
// program's words and goes on.
TEST_F(Timbrado, CuatroEquiposLosMismosDocumentosUnTimbreCadaUno)
{
    constexpr int kEstaciones = 4;
    constexpr int kDocumentos = 100;
    // What one workstation did with one document, and what it would show.
    struct Resultado {
        bool ok = false;
        bool sellado = false; // sealed at this workstation
        QStringList mensajes;
    };
    QString error;

    // The pending documents: saved, not generated yet.
    QList<qint32> folios;
    QString serie;
    for (int i = 0; i < kDocumentos; ++i) {
        EmpresaReal::Captura c;
        c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), QString::number(100 + i)}};
        c.ensayar = false;
        const EmpresaReal::Guardado g = emp.empresa().captura(c, &error);
        ASSERT_GT(g.folio, 0) << error.toStdString();
        serie = g.serie;
        folios << qint32(g.folio);
    }

    const QString base = emp.db().currentDatabase();
    std::vector<std::vector<Resultado>> resultados(kEstaciones, std::vector<Resultado>(kDocumentos));
    std::vector<QStringList> deLotes(kEstaciones);
    std::vector<std::thread> hilos;
    for (int h = 0; h < kEstaciones; ++h)
        hilos.emplace_back([&, h] {
            auto db = t->openAnother();
            if (!db || !db->use(base)) {
                deLotes[h] << QStringLiteral("no connection");
                return;
            }
            const signing::RegistroSeries &suyo = emp.empresa().registro();
            const signing::RegistroSeries registro(*db, suyo.carpetaPrograma(), suyo.proteccion());
            cfdi40::ContextoGeneracion ctx;
            ctx.series = &registro;
            ctx.usuario = EmpresaReal::kUsuario;
            ctx.equipo = QStringLiteral("CAJA%1").arg(h + 1);
            const stamping::ContextoPac pacs = test::ContextoPacDePrueba(*db);
            cfdi40::GanchosGeneracion ganchos;
            ganchos.timbrar = [&pacs](const QString &s, qint32 f) { return stamping::TimbrarMultiPac(pacs, s, f); };
            // Two go forward, two backward; the odd ones in batches of 25,
            // as a bulk run does.
            const bool enLotes = h % 2 == 1;
            std::optional<cfdi40::LoteGeneracion40> lote;
            for (int k = 0; k < kDocumentos; ++k) {
                const int i = h < 2 ? k : kDocumentos - 1 - k;
                if (enLotes && k % 25 == 0) {
                    QString e;
                    if (lote && !lote->terminar(&e))
                        deLotes[h] << e;
                    lote.emplace();
                }
                const cfdi40::ResultadoGeneracion r =
                    cfdi40::GenerarCFDI(*db, ctx, serie, folios[i], cfdi40::ModoGeneracion::Generar, ganchos);
                Resultado &x = resultados[h][i];
                x.ok = r.ok && r.timbrado;
                x.sellado = r.ok && !r.sello.isEmpty();
                x.mensajes = r.errores + r.avisos;
                if (r.ok && !r.timbrado)
                    x.mensajes << r.timbre.mensaje;
            }
            QString e;
            if (lote && !lote->terminar(&e))
                deLotes[h] << e;
        });
    for (auto &h : hilos)
        h.join();

    for (int h = 0; h < kEstaciones; ++h)
        EXPECT_TRUE(deLotes[h].isEmpty()) << h << ": " << deLotes[h].join(u'\n').toStdString();
    // Sent to the PAC once each: nothing stamped twice.
    EXPECT_EQ(pac.peticiones(QStringLiteral("GeneraTimbre")), kDocumentos);
    EXPECT_EQ(pac.peticiones(QStringLiteral("GeneraTimbreRec")), 0);

    QSet<QString> uuids;
    for (int i = 0; i < kDocumentos; ++i) {
        const QString doc = serie + QString::number(folios[i]);
        SCOPED_TRACE(doc.toStdString());
        int sellados = 0;
        for (int h = 0; h < kEstaciones; ++h) {
            const Resultado &x = resultados[h][i];
            sellados += x.sellado ? 1 : 0;
            // Done (here, or finished from the stamp another stored), or
            // told in the program's words that another has it now.
            if (x.ok) {
                EXPECT_TRUE(x.mensajes.isEmpty()) << h << ": " << x.mensajes.join(u'\n').toStdString();
            } else {
                EXPECT_EQ(x.mensajes, QStringList{cfdi40::kMsgDocumentoEnOtroEquipo.arg(doc)}) << h;
            }
        }
        EXPECT_EQ(sellados, 1);
        const test::DocumentoSellado d{serie, folios[i], {}, {}};
        const QString uuid = emp.dato(d, QStringLiteral("UUID")).toString().trimmed();
        EXPECT_FALSE(uuid.isEmpty());
        uuids.insert(uuid);
        // The final file is the stored stamped document.
        const QString timbrado = emp.dato(d, QStringLiteral("XMLTIMBRADO")).toString();
        EXPECT_TRUE(timbrado.contains(uuid));
        QFile f(emp.empresa().salida() + doc + QStringLiteral(".xml"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF") + timbrado.toUtf8());
    }
    EXPECT_EQ(uuids.size(), kDocumentos);
    EXPECT_EQ(emp.db().scalar(QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA")).toInt(), kDocumentos);
    EXPECT_EQ(emp.db()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM FACTURAS WHERE SERIE = ? AND GENFACTURA = 'A'"), {serie})
                  .toInt(),
              kDocumentos);
}
