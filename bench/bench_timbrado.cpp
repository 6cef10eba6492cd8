// What a user waits for after pressing Generate: the save, the seal, the
// stamp from the PAC (the local fake over HTTPS on 127.0.0.1) with its
// storage and QR, the final file and the PDF the window prints; one
// document at a time as the capture window runs it (lote:0), or in batches
// as an import runs them (lote:1: each batch keeps the series' key open and
// one connection to the PAC).
//
// Counters: wall and CPU time per document (the process's CPU, the fake's
// threads included, since it runs here) and their ratio, so waits of the
// program on itself show as wall time no CPU fills; the TLS handshakes the
// fake counted per batch; and the bare round trip to the same fake beside
// it, on a new connection and on a kept one. The CPU is also split into the
// program's own (this thread: ms_cpu_programa) and the fake PAC's (its
// threads: ms_cpu_pac), with the waits for the disk per document
// (syncs/documento) and the time of the printout (ms_pdf).
// In batches, the floor of a stamped and printed document (PisoTimbrado
// with PisoImpreso) is measured beside each document: piso_ms against
// ms_documento as piso/pared, and its program CPU against the program's
// as piso/cpu_programa.
#include "Apoyo.h"
#include "ApoyoTimbrado.h"
#include "EmpresaReal.h"
#include "FirmaDesnuda.h"
#include "LoteTimbrado.h"
#include "PisoImpreso.h"
#include "Relojes.h"
#include "PrincipalImpresion.h"
#include "Sincronizaciones.h"

#include "cfdi40/LoteGeneracion40.h"
#include "platform/net/SoapClient.h"
#include "shell/core/HoraMexico.h"
#include "signing/Sello.h"
#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"
#include "support/FakeAteb.h"
#include "support/TestDb.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <ctime>
#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>
#include <optional>

using namespace nuv;
using bench::cpuHilo;
using bench::cpuProceso;

namespace {

// Documents per batch in the bulk runs.
constexpr int kPorLote = 20;

// Wall time, this thread's CPU and the other threads' (the fake PAC's) in
// the spans it brackets.
// Seconds this thread spent in the kernel.
double sistemaHilo()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) * 1e-6;
}

struct Tiempos {
    double pared = 0, cpuPrograma = 0, cpuPac = 0;
    double syncs = 0;
    double sistema = 0; // of cpuPrograma, this thread's time in the kernel
    void empieza()
    {
        m_sistema = sistemaHilo();
        m_pared = bench::pared();
        m_hilo = cpuHilo();
        m_proceso = cpuProceso();
        m_syncs = bench::Sincronizaciones();
    }
    // otroHilo: seconds of CPU another thread of the program (not the fake
    // PAC) spent in the span.
    void para(double otroHilo = 0)
    {
        const double hilo = cpuHilo() - m_hilo + otroHilo;
        pared += bench::pared() - m_pared;
        cpuPrograma += hilo;
        cpuPac += cpuProceso() - m_proceso - hilo;
        syncs += double(bench::Sincronizaciones() - m_syncs);
        sistema += sistemaHilo() - m_sistema;
    }

private:
    double m_pared = 0, m_hilo = 0, m_proceso = 0, m_sistema = 0;
    std::int64_t m_syncs = 0;
};

// The floor of a stamped and printed document in a batch, measured bare:
// the document's rows stored (its header, lines and taxes, as large as the
// program's, by bare prepared statements); one RSA signature; the row of
// its sealed XML, cadena and seal with the "maybe stamped" mark, committed
// to the disk before the request (with the previous document's stamp) by
// bare statements and a commit through SQLite's interface (WAL, each commit
// synced as the program's database does it); the document's sealed bytes
// stamped by a second fake PAC (its own work, one round trip on the kept
// connection), kept with its QR picture (stored with the next document's
// commit); the stamped file written under a temporary name and renamed; the
// least work of its printed page (PisoImpreso: the layout laid out from rows
// in memory with the QR drawn and written as a PDF file); and at the
// batch's end the files and their folder synced (the file system once) and
// the last stamps committed.
// A stored row: its table's columns and their values.
struct FilaGuardada {
    QStringList columnas;
    QVariantList valores;
};

// The rows the program stored for a document: its header, lines and taxes.
QList<QPair<QString, FilaGuardada>> filasDelDocumento(db::Db &db, const QString &serie, qint64 folio)
{
    QList<QPair<QString, FilaGuardada>> r;
    for (const QString &tabla : {QStringLiteral("FACTURAS"), QStringLiteral("DETFAC"), QStringLiteral("IMPUESTOS")}) {
        db::Query q = db.query(QStringLiteral("SELECT * FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(tabla), {serie, folio});
        while (q.ok() && q.next()) {
            FilaGuardada f;
            for (int c = 0; c < q.columnCount(); ++c) {
                f.columnas << q.columnName(c);
                f.valores << q.value(c);
            }
            r.append({tabla, f});
        }
    }
    return r;
}

class PisoTimbrado {
public:
    PisoTimbrado(const stamping::ContextoPac &ctx, bench::PisoImpreso &impreso, const QList<QPair<QString, FilaGuardada>> &filas)
        : m_ctx(ctx), m_impreso(impreso), m_firma(cfdi40::prueba::rutaCsd(QStringLiteral(".key")), cfdi40::prueba::passwordCsd(), QByteArray(1500, 'x'))
    {
        m_carpeta = QFile::encodeName(m_dir.path());
        m_fdCarpeta = ::open(m_carpeta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const QByteArray base = m_carpeta + "/piso.db";
        m_ok = m_dir.isValid() && m_fdCarpeta >= 0 && m_firma.ok() && m_pac.start()
            && sqlite3_open(base.constData(), &m_db) == SQLITE_OK && sql("PRAGMA journal_mode=WAL")
            && sql("PRAGMA synchronous=FULL")
            && sql("CREATE TABLE PISO (FOLIO INTEGER PRIMARY KEY, PAC TEXT, CADENA TEXT, SELLO TEXT, XMLSELLADO TEXT, "
                   "TIMBRE TEXT, QR BLOB)")
            && sqlite3_prepare_v2(m_db, "INSERT INTO PISO (FOLIO, PAC, CADENA, SELLO, XMLSELLADO) VALUES (?, 'ATEB', ?, ?, ?)",
                                  -1, &m_marca, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(m_db, "UPDATE PISO SET TIMBRE = ?, QR = ?, PAC = NULL WHERE FOLIO = ?", -1, &m_timbre, nullptr)
                == SQLITE_OK;
        // Tables shaped as the document's, without keys or checks.
        QStringList hechas;
        for (const auto &[tabla, fila] : filas) {
            const QByteArray nombre = "P" + tabla.toLatin1();
            if (!hechas.contains(tabla)) {
                hechas << tabla;
                m_ok = m_ok && sql(("CREATE TABLE " + nombre + " (" + fila.columnas.join(QLatin1Char(',')).toLatin1() + ")").constData());
            }
            sqlite3_stmt *q = nullptr;
            const QByteArray insercion = "INSERT INTO " + nombre + " VALUES (" + QByteArray("?,").repeated(fila.columnas.size()).chopped(1) + ")";
            m_ok = m_ok && sqlite3_prepare_v2(m_db, insercion.constData(), -1, &q, nullptr) == SQLITE_OK;
            int folio = -1;
            for (int c = 0; c < fila.columnas.size(); ++c)
                if (fila.columnas.at(c).compare(QLatin1String("FOLIO"), Qt::CaseInsensitive) == 0)
                    folio = c;
            m_filas.push_back(Fila{q, folio, fila.valores});
        }
    }
    ~PisoTimbrado()
    {
        for (const Fila &f : m_filas)
            sqlite3_finalize(f.insercion);
        sqlite3_finalize(m_marca);
        sqlite3_finalize(m_timbre);
        sqlite3_close(m_db);
        if (m_fdCarpeta >= 0)
            ::close(m_fdCarpeta);
    }
    bool ok() const { return m_ok; }
    const Tiempos &tiempos() const { return m_tiempos; }

    // The document's sealed XML, cadena and seal, stored with its mark as
    // the program stores them with its electronic data.
    bool documento(const QByteArray &sellado, const QByteArray &cadena, const QByteArray &sello)
    {
        m_tiempos.empieza();
        bool ok = m_firma.firma();
        ++m_hechos;
        // The document's rows and its mark, and the stamp the document
        // before brought, reach the disk.
        ok = ok && sql("BEGIN IMMEDIATE") && guardaTimbre() && guardaFilas();
        sqlite3_bind_int64(m_marca, 1, m_hechos);
        sqlite3_bind_text(m_marca, 2, cadena.constData(), int(cadena.size()), SQLITE_STATIC);
        sqlite3_bind_text(m_marca, 3, sello.constData(), int(sello.size()), SQLITE_STATIC);
        sqlite3_bind_text(m_marca, 4, sellado.constData(), int(sellado.size()), SQLITE_STATIC);
        ok = ok && sqlite3_step(m_marca) == SQLITE_DONE;
        sqlite3_reset(m_marca);
        ok = ok && sql("COMMIT");
        const QByteArray sobre = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                                 "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><GeneraTimbre xmlns=\""
            + test::FakeAteb::kEspacioNombres.toUtf8() + "\"><cfdiBytes>" + sellado.toBase64()
            + "</cfdiBytes></GeneraTimbre></soap:Body></soap:Envelope>";
        const net::SoapResult r = net::postSoap(m_pac.urlTimbrado(), test::FakeAteb::kEspacioNombres + QStringLiteral("/GeneraTimbre"),
                                                sobre, m_ctx.http);
        m_ultimoTimbre = r.body;
        ok = ok && r.ok() && r.body.contains("UUID");
        const QByteArray final = m_carpeta + "/A" + QByteArray::number(m_hechos) + ".xml";
        const QByteArray temporal = final + ".tmp";
        const int fd = ::open(temporal.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ok = ok && fd >= 0 && ::write(fd, r.body.constData(), size_t(r.body.size())) == r.body.size()
            && ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0;
        if (fd >= 0)
            ::close(fd);
        ok = ok && ::rename(temporal.constData(), final.constData()) == 0;
        m_archivos << final;
        double cpuPagina = 0;
        ok = m_impreso.imprimir(m_carpeta + "/A" + QByteArray::number(m_hechos) + ".PDF", &cpuPagina) && ok;
        m_tiempos.para(cpuPagina);
        return ok;
    }

    bool terminarLote()
    {
        if (m_archivos.isEmpty())
            return true;
        m_tiempos.empieza();
        bool ok = true;
        // The files and their folder entries: one wait for the whole file
        // system, as the program's batches make it.
        m_archivos.clear();
        ok = ::syncfs(m_fdCarpeta) == 0 && ok;
        ok = sql("BEGIN IMMEDIATE") && guardaTimbre() && sql("COMMIT") && ok;
        m_tiempos.para();
        return ok;
    }

private:
    bool sql(const char *texto) { return sqlite3_exec(m_db, texto, nullptr, nullptr, nullptr) == SQLITE_OK; }
    bool guardaFilas()
    {
        for (const Fila &f : m_filas) {
            for (int c = 0; c < f.valores.size(); ++c) {
                const QVariant &v = f.valores.at(c);
                if (c == f.folio)
                    sqlite3_bind_int64(f.insercion, c + 1, m_hechos);
                else if (v.isNull())
                    sqlite3_bind_null(f.insercion, c + 1);
                else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
                    sqlite3_bind_int64(f.insercion, c + 1, v.toLongLong());
                else if (v.typeId() == QMetaType::Double)
                    sqlite3_bind_double(f.insercion, c + 1, v.toDouble());
                else {
                    const QByteArray t = v.toString().toUtf8();
                    sqlite3_bind_text(f.insercion, c + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                }
            }
            const bool ok = sqlite3_step(f.insercion) == SQLITE_DONE;
            sqlite3_reset(f.insercion);
            if (!ok)
                return false;
        }
        return true;
    }
    bool guardaTimbre()
    {
        if (m_ultimoTimbre.isEmpty())
            return true;
        // The stamp with its QR picture, as the program stores the two.
        const QByteArray qr = m_impreso.ultimoQR();
        sqlite3_bind_text(m_timbre, 1, m_ultimoTimbre.constData(), int(m_ultimoTimbre.size()), SQLITE_STATIC);
        sqlite3_bind_blob(m_timbre, 2, qr.constData(), int(qr.size()), SQLITE_STATIC);
        sqlite3_bind_int64(m_timbre, 3, m_hechos - 1);
        const bool ok = sqlite3_step(m_timbre) == SQLITE_DONE;
        sqlite3_reset(m_timbre);
        m_ultimoTimbre.clear();
        return ok;
    }

    stamping::ContextoPac m_ctx;
    bench::PisoImpreso &m_impreso;
    test::FakeAteb m_pac;
    bench::FirmaDesnuda m_firma;
    QTemporaryDir m_dir;
    QByteArray m_carpeta;
    int m_fdCarpeta = -1;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_marca = nullptr, *m_timbre = nullptr;
    struct Fila {
        sqlite3_stmt *insercion;
        int folio; // the column that takes the document's number
        QVariantList valores;
    };
    std::vector<Fila> m_filas;
    QList<QByteArray> m_archivos;
    QByteArray m_ultimoTimbre;
    int m_hechos = 0;
    bool m_ok = false;
    Tiempos m_tiempos;
};

void BM_GuardarSellarTimbrarYArchivar(benchmark::State &state)
{
    const bool enLote = state.range(0) != 0;
    QString e;
    auto t = test::TestDatabase::createFor(db::Engine::SQLite, &e);
    test::EmpresaTimbrado emp;
    test::FakeAteb pac;
    if (!t || !emp.crear(*t, &e) || !pac.start() || !emp.apuntaA(pac, &e)) {
        state.SkipWithError(("fixture: " + e).toStdString().c_str());
        return;
    }
    stamping::RegistrarClientePac(stamping::kPacAteb, &stamping::CrearClienteAteb);
    const stamping::ContextoPac ctx = emp.contexto();
    cfdi40::GanchosGeneracion ganchos;
    qint64 nsTimbrado = 0;
    ganchos.timbrar = [&](const QString &serie, qint32 folio) {
        QElapsedTimer reloj;
        reloj.start();
        auto r = stamping::TimbrarDocumento(ctx, serie, folio);
        nsTimbrado += reloj.nsecsElapsed();
        return r;
    };
    // The PDF as Generate prints it.
    qint64 nsPdf = 0;
    QString errorPdf;
    ganchos.imprimir = bench::ImprimeComoGenerar(emp, &nsPdf, &errorPdf);
    test::EmpresaReal::Captura c;
    c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("1000")}};

    QByteArray sellado;
    qint64 nsTotal = 0;
    double cpu = 0;
    int lotes = 0;
    int enEsteLote = 0;
    bench::LoteTimbrado lote;
    // In a batch, its floor beside each document, out of the timing, while
    // the document's batch keeps the connections.
    std::optional<PisoTimbrado> piso;
    bench::PisoImpreso impreso;
    if (enLote) {
        // The floor's page holds the rows of a document printed as the
        // program prints it, made before anything is measured.
        const auto g = emp.empresa().captura(c, &e);
        const auto r = g.folio ? emp.empresa().genera(g, cfdi40::ModoGeneracion::Generar, ganchos) : cfdi40::ResultadoGeneracion{};
        if (!r.timbrado || !impreso.preparar(emp.db(), g.serie, qint32(g.folio), emp.empresa().carpetaPrograma(),
                                                 test::EmpresaReal::kRfcEmisor, &e)
            || !piso.emplace(ctx, impreso, filasDelDocumento(emp.db(), g.serie, g.folio)).ok()) {
            state.SkipWithError(("floor: " + e + errorPdf).toStdString().c_str());
            return;
        }
        nsPdf = 0;
        nsTimbrado = 0;
    }
    Tiempos nuestros;
    // The batch's end is the documents' time; then the floor's own end.
    const auto cierraLote = [&] {
        QElapsedTimer reloj;
        reloj.start();
        const double cpuInicio = cpuProceso();
        nuestros.empieza();
        lote.cierra();
        nuestros.para();
        cpu += cpuProceso() - cpuInicio;
        nsTotal += reloj.nsecsElapsed();
        if (piso)
            piso->terminarLote();
    };
    pac.resetCounts();
    for (auto _ : state) {
        QElapsedTimer reloj;
        reloj.start();
        const double cpuInicio = cpuProceso();
        nuestros.empieza();
        if (enLote && !lote.abierto()) {
            lote.abre();
            ++lotes;
        }
        cfdi40::ResultadoGeneracion r;
        test::EmpresaReal::Guardado g;
        {
            // One document alone: the save and its generation as the capture
            // window's Generate runs them.
            std::optional<db::SyncBatch> comoLaVentana;
            if (!enLote)
                comoLaVentana.emplace();
            g = emp.empresa().captura(c, &e);
            if (g.folio)
                r = emp.empresa().genera(g, cfdi40::ModoGeneracion::Generar, ganchos);
        }
        nuestros.para();
        cpu += cpuProceso() - cpuInicio;
        nsTotal += reloj.nsecsElapsed();
        if (!r.timbrado || !errorPdf.isEmpty()) {
            state.SkipWithError(("not stamped: " + e + r.errores.join(u' ') + r.timbre.mensaje + errorPdf).toStdString().c_str());
            return;
        }
        state.PauseTiming();
        const test::DocumentoSellado doc{g.serie, qint32(g.folio), {}, {}};
        sellado = emp.dato(doc, QStringLiteral("XMLSELLADO")).toString().toUtf8();
        const bool pisoOk =
            !piso || (impreso.actualizar(emp.db(), g.serie, qint32(g.folio)) &&
                      piso->documento(sellado, emp.dato(doc, QStringLiteral("CADENAORIG")).toString().toUtf8(),
                                      emp.dato(doc, QStringLiteral("SELLO")).toString().toUtf8()));
        state.ResumeTiming();
        if (!pisoOk) {
            state.SkipWithError("floor failed");
            return;
        }
        if (enLote && ++enEsteLote == kPorLote) {
            state.PauseTiming();
            cierraLote();
            state.ResumeTiming();
            enEsteLote = 0;
        }
    }
    cierraLote();
    const int saludos = pac.tlsHandshakes();
    const int conexiones = pac.connectionsAccepted();

    // The bare round trip: the recovery request of a stamped document, which
    // the fake answers from its memory (it signs nothing new), each on a new
    // connection and all on one kept connection.
    const QByteArray sobre = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                             "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><GeneraTimbreRec xmlns=\"" +
                             test::FakeAteb::kEspacioNombres.toUtf8() + "\"><cfdiBytes>" + sellado.toBase64() +
                             "</cfdiBytes></GeneraTimbreRec></soap:Body></soap:Envelope>";
    constexpr int kIdas = 20;
    const auto idas = [&] {
        QElapsedTimer reloj;
        reloj.start();
        for (int i = 0; i < kIdas; ++i)
            net::postSoap(pac.urlRecuperacion(), test::FakeAteb::kEspacioNombres + QStringLiteral("/GeneraTimbreRec"), sobre,
                          ctx.http);
        return reloj.nsecsElapsed() / 1e6 / kIdas;
    };
    const double msIda = idas();
    double msIdaConservada = 0;
    {
        net::ConnectionReuse conservada;
        msIdaConservada = idas();
    }
    const double n = double(state.iterations());
    const double msDoc = nsTotal / 1e6 / n;
    const double msCpu = 1e3 * cpu / n;
    state.counters["ms_documento"] = msDoc;
    state.counters["ms_cpu"] = msCpu;
    state.counters["pared/cpu"] = msCpu > 0 ? msDoc / msCpu : 0;
    state.counters["ms_timbrado"] = nsTimbrado / 1e6 / n;
    state.counters["ms_pdf"] = nsPdf / 1e6 / n;
    state.counters["ms_ida_y_vuelta"] = msIda;
    state.counters["ms_ida_conservada"] = msIdaConservada;
    state.counters["saludos_tls"] = saludos;
    state.counters["conexiones"] = conexiones;
    state.counters["ms_cpu_programa"] = 1e3 * nuestros.cpuPrograma / n;
    state.counters["ms_cpu_pac"] = 1e3 * nuestros.cpuPac / n;
    state.counters["ms_sistema_programa"] = 1e3 * nuestros.sistema / n;
    state.counters["syncs/documento"] = nuestros.syncs / n;
    if (enLote) {
        state.counters["saludos_por_lote"] = lotes > 0 ? double(saludos) / lotes : 0;
        // The floor: its wall time against the documents', and its own CPU split.
        const Tiempos &p = piso->tiempos();
        state.counters["piso_ms"] = 1e3 * p.pared / n;
        state.counters["piso_cpu_programa"] = 1e3 * p.cpuPrograma / n;
        state.counters["piso_cpu_pac"] = 1e3 * p.cpuPac / n;
        state.counters["piso_sistema"] = 1e3 * p.sistema / n;
        state.counters["piso_syncs"] = p.syncs / n;
        state.counters["piso/pared"] = nuestros.pared > 0 ? p.pared / nuestros.pared : 0;
        state.counters["piso/cpu_programa"] = nuestros.cpuPrograma > 0 ? p.cpuPrograma / nuestros.cpuPrograma : 0;
        state.counters["piso_paginas"] = impreso.paginas();
    }
    state.SetItemsProcessed(state.iterations());
}
// The batches run twice as long (700 to 1,000 documents): their ratio to
// the floor moves with the load of a shared disk and cores, which more
// batches average out.
BENCHMARK(BM_GuardarSellarTimbrarYArchivar)->Arg(0)->ArgName("lote")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
BENCHMARK(BM_GuardarSellarTimbrarYArchivar)->Arg(1)->ArgName("lote")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(10.0);

} // namespace

int main(int argc, char **argv)
{
    return nuv::bench::PrincipalImpresion(argc, argv, NUV_SHARED_DIR);
}
