// A Carta Porte 3.1 road transport of 50 goods lines between 10 locations,
// from the saved rows to the sealed file: the complement's reads, the whole
// document's cadena and XML, the seal and the file.
#include "EmpresaReal.h"

#include "cartaporte/CartaPorte.h"
#include "cartaporte/IdCCP.h"
#include "cartaporte/StagingCartaPorte.h"
#include "cfdi40/Generacion40.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace nuv;
using namespace nuv::cartaporte;

namespace {

// At least 2: one origin and the rest destinations. The goods loop takes a remainder by
// kUbicaciones - 1, which would be a division by zero with a single location.
constexpr int kUbicaciones = 10;
constexpr int kMercancias = 50;

// Writes the staging rows of one Carta Porte under a single key. It holds the database by
// reference, so the connection must outlive it, and it is a different type from
// test::EmpresaReal::Captura, which captures the invoice itself.
class Captura {
public:
    Captura(db::Db &db, LlaveStaging k) : m_db(db), m_k(std::move(k)) {}

    // Inserts one row into TEMP_ plus `tabla`, so callers pass the name without that prefix. The
    // key columns are added here and must not appear again in `datos`.
    bool fila(const QString &tabla, const QList<QPair<QString, QVariant>> &datos)
    {
        QStringList columnas{QStringLiteral("SUCURSAL"), QStringLiteral("SERIE"), QStringLiteral("FOLIO"),
                             QStringLiteral("QUE"), QStringLiteral("QUIEN"), QStringLiteral("DONDE")};
        // Values are bound by position, so this list has to keep the order of the six key columns
        // above.
        QVariantList valores{QStringLiteral("1"), m_k.serie, m_k.folio, QStringLiteral("A"), m_k.usuario, test::EmpresaReal::kEquipo};
        for (const auto &[c, v] : datos) {
            columnas << c;
            valores << v;
        }
        return m_db.exec(db::insertStatement(QStringLiteral("TEMP_") + tabla, columnas), valores);
    }

    // Fills the header first, then locations, goods, vehicle, insurance and driver. The header is
    // an UPDATE, so its row must already exist for this series, folio and user. The total distance
    // is 90 * 9 = 810, the sum of the 90 that each of the nine destinations carries below.
    bool todo()
    {
        const auto id = GenerarIdCCP();
        if (!id || !m_db.exec(QStringLiteral("UPDATE TEMP_CP2_CARTAPORTE SET VERSION = '3.1', TRANSPINTERNAC = 'No', IDCCP = ?, "
                                             "TIPOCARTAPORTE = 'Federal', TOTALDISTREC = ? WHERE SERIE = ? AND FOLIO = ? AND QUIEN = ?"),
                              {*id, 90 * (kUbicaciones - 1), m_k.serie, m_k.folio, m_k.usuario}))
            return false;
        // Once one insert fails, the && chain skips the remaining ones, so no later statement
        // replaces the database's last error.
        bool ok = true;
        // Location u is stamped u hours after 08:00: the origin at 09:00, the tenth location at
        // 18:00 the same day.
        const QDateTime inicio(QDate(2025, 3, 5), QTime(8, 0, 0));
        for (int u = 1; u <= kUbicaciones; ++u) {
            const bool origen = u == 1;
            // The number in the identifier is the location's own, padded to six digits: OR000001
            // for the origin, then DE000002 to DE000010. The goods refer to these identifiers, so
            // both sides must build them alike. The apostrophe and ampersand in the name make the
            // XML escaping part of the work.
            ok = ok && fila(QStringLiteral("CP2_UBICACIONES"),
                            {{QStringLiteral("PARTIDAUBICACIONES"), u},
                             {QStringLiteral("TIPOUBICACION"), origen ? QStringLiteral("Origen") : QStringLiteral("Destino")},
                             {QStringLiteral("IDUBICACION"), QStringLiteral("%1%2").arg(origen ? QStringLiteral("OR") : QStringLiteral("DE")).arg(u, 6, 10, QLatin1Char('0'))},
                             {QStringLiteral("RFCREMITENTEDESTINATARIO"), test::EmpresaReal::kRfcCliente},
                             {QStringLiteral("NOMBREREMITENTEDESTINATARIO"), QStringLiteral("ALMACÉN %1 O'HARA & HIJOS").arg(u)},
                             {QStringLiteral("FECHAHORASALIDALLEGADA"), inicio.addSecs(3600 * u)},
                             {QStringLiteral("DISTANCIARECORRIDA"), origen ? 0 : 90}});
            ok = ok && fila(QStringLiteral("CP2_U_UBICACIONESDOMICILIO"),
                            {{QStringLiteral("PARTIDAUBIC"), u}, {QStringLiteral("PARTIDAUBICDOMIC"), 1},
                             {QStringLiteral("CALLE"), QStringLiteral("AV. REFORMA %1").arg(u)}, {QStringLiteral("ESTADO"), QStringLiteral("CMX")},
                             {QStringLiteral("PAIS"), QStringLiteral("MEX")}, {QStringLiteral("CODIGOPOSTAL"), QStringLiteral("06300")}});
        }
        // The gross weight is that of the lines below added up: 2.5 * 50 = 125 kg.
        ok = ok && fila(QStringLiteral("CP2_MERCANCIAS"), {{QStringLiteral("PESOBRUTOTOTAL"), 2.5 * kMercancias},
                                                          {QStringLiteral("UNIDADPESO"), QStringLiteral("KGM")},
                                                          {QStringLiteral("NUMTOTALMERCANCIAS"), kMercancias}});
        for (int m = 1; m <= kMercancias; ++m) {
            const int destino = 2 + (m % (kUbicaciones - 1));
            ok = ok && fila(QStringLiteral("CP2_M_MERCANCIA"),
                            {{QStringLiteral("PARTIDAMERCANCIA"), m}, {QStringLiteral("BIENESTRANSP"), QStringLiteral("31181701")},
                             {QStringLiteral("DESCRIPCION"), QStringLiteral("TORNILLOS %1\" D'ACERO & LATÓN").arg(m)},
                             {QStringLiteral("CANTIDAD"), 10}, {QStringLiteral("CLAVEUNIDAD"), QStringLiteral("H87")},
                             {QStringLiteral("PESOENKG"), 2.5}});
            ok = ok && fila(QStringLiteral("CP2_M_MERCANCIAGUIASIDENTIFICACION"),
                            {{QStringLiteral("PARTIDAMERCANCIA"), m}, {QStringLiteral("PARTIDAMERCGUIA"), 1},
                             {QStringLiteral("NUMEROGUIAIDENTIFICACION"), QStringLiteral("GUIA%1").arg(m, 6, 10, QLatin1Char('0'))},
                             {QStringLiteral("DESCRIPGUIAIDENTIFICACION"), QStringLiteral("CAJA DE CARTÓN")},
                             {QStringLiteral("PESOGUIAIDENTIFICACION"), 2.5}});
            // The quantity equals the line's own 10, so each line travels whole from the origin to
            // one destination.
            ok = ok && fila(QStringLiteral("CP2_M_MERCANCIACANTIDADTRANSPORTA"),
                            {{QStringLiteral("PARTIDAMERCANCIA"), m}, {QStringLiteral("PARTIDAMERCCANTTRANSP"), 1},
                             {QStringLiteral("CANTIDAD"), 10}, {QStringLiteral("IDORIGEN"), QStringLiteral("OR000001")},
                             {QStringLiteral("IDDESTINO"), QStringLiteral("DE%1").arg(destino, 6, 10, QLatin1Char('0'))}});
        }
        ok = ok && fila(QStringLiteral("CP2_M_AUTOTRANSPORTE"), {{QStringLiteral("PERMSCT"), QStringLiteral("TPAF01")},
                                                                {QStringLiteral("NUMPERMISOSCT"), QStringLiteral("0X2XTXZ0X5X0X3X2X1X0")}});
        ok = ok && fila(QStringLiteral("CP2_M_AUTOTRANSPORTEIDENTIFICACIONVEHICULAR"),
                        {{QStringLiteral("CONFIGVEHICULAR"), QStringLiteral("C2")}, {QStringLiteral("PLACASVM"), QStringLiteral("501AAA")},
                         {QStringLiteral("ANIOMODELOV"), 2020}, {QStringLiteral("PESOBRUTOVEHICULAR"), 3.5}});
        ok = ok && fila(QStringLiteral("CP2_M_AUTOTRANSPORTESEGUROS"),
                        {{QStringLiteral("ASEGURARESPCIVIL"), QStringLiteral("SEGUROS L'ÉTOILE & CO")},
                         {QStringLiteral("POLIZARESPCIVIL"), QStringLiteral("POL-123")}});
        ok = ok && fila(QStringLiteral("CP2_FT_TIPOSFIGURA"),
                        {{QStringLiteral("PARTIDATIPOSFIG"), 1}, {QStringLiteral("TIPOFIGURA"), QStringLiteral("01")},
                         {QStringLiteral("RFCFIGURA"), QStringLiteral("VAAM130719H60")}, {QStringLiteral("NUMLICENCIA"), QStringLiteral("LIC-0001")},
                         {QStringLiteral("NOMBREFIGURA"), QStringLiteral("JOSÉ D'ANGELO & CÍA")}});
        return ok;
    }

private:
    db::Db &m_db;
    LlaveStaging m_k;
};

// The fixture is built once, outside the timed loop; each iteration then generates the same saved
// document again.
void BM_CartaPorte31FilasAArchivoSellado(benchmark::State &state)
{
    // Declared before the connection, so the folder is removed only after the database in it is
    // closed.
    QTemporaryDir dir;
    db::ConnectionSettings s;
    s.dataFolder = dir.filePath(QStringLiteral("datos"));
    QString e;
    auto db = db::Db::open(s, &e);
    test::EmpresaReal emp;
    test::EmpresaReal::Guardado doc;
    if (db && emp.crear(*db, s, &e)) {
        InstalaGuardadoCartaPorte();
        InstalaCartaPorte();
        LlaveStaging k;
        k.usuario = test::EmpresaReal::kUsuario;
        k.folio = NuevoFolioTempCartaPorte(*db, k.usuario, QStringLiteral("1"), test::EmpresaReal::kEquipo, &e);
        // The staging rows go in before the invoice is captured, which finds them through
        // folioTempCP. That temporary folio is not the invoice's folio, which captura returns in
        // `doc`.
        Captura cp(*db, k);
        if (k.folio > 0 && cp.todo()) {
            test::EmpresaReal::Captura c = test::EmpresaReal::capturaTraslado();
            c.complementos = QStringLiteral("CARTA PORTE");
            c.versionCartaPorte = QStringLiteral("3.1");
            c.folioTempCP = k.folio;
            doc = emp.captura(c, &e);
        } else if (e.isEmpty()) {
            e = db->lastError();
        }
    }
    // One check covers the whole setup: a failed step leaves the folio at 0, and the benchmark is
    // skipped with the collected error.
    if (doc.folio == 0) {
        state.SkipWithError(("fixture: " + e).toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        const cfdi40::ResultadoGeneracion r = emp.genera(doc);
        if (!r.ok) {
            state.SkipWithError(r.errores.join(u'\n').toStdString().c_str());
            // SkipWithError does not leave the loop by itself.
            break;
        }
    }
    // Makes the report show documents per second as well.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CartaPorte31FilasAArchivoSellado)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A shared folder named in the environment wins over the one beside the sources.
    if (!qEnvironmentVariableIsSet("NUV_SHARED_DIR"))
        qputenv("NUV_SHARED_DIR", NUV_SHARED_DIR);
    // Takes the benchmark flags out of argv. The shared folder is already in the environment by
    // now, before a fixture runs.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
