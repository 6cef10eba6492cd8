// Generating a CFDI 4.0: from the document model to the sealed file, and
// from the saved rows (loader, cadena, seal, stored row, file).
//
// Each benchmark measures its floor in the same loop, one floor operation
// beside each document, so that the ratios hold however loaded the machine
// is while they run:
// - "firma%": one bare RSA-2048 signature (EVP_DigestSign, the key in
//   memory) as a share of the document's own CPU time;
// - "piso%" (benchmarks that write files): the bare floor of a generated
//   document (PisoDocumento: the signature, the durable file through the
//   system calls alone and, where the measured path stores one, its row
//   stored by a bare prepared INSERT and commit on the same engine; where
//   it reads the saved rows, a bare read of some of them by key, its share
//   "lectura%") as a share of the document's CPU time.
// The floor's own time is left out of the benchmark's Time and CPU columns.
#include "Apoyo.h"
#include "EmpresaReal.h"
#include "FirmaDesnuda.h"
#include "Mediana.h"
#include "Relojes.h"
#include "Sincronizaciones.h"

#include "cfdi40/ArchivoUTF8.h"
#include "cfdi40/Cargador40.h"
#include "cfdi40/Generacion40.h"
#include "cfdi40/LoteGeneracion40.h"
#include "cfdi40/Render40.h"
#include "platform/crypto/Keys.h"
#include "platform/db/Db.h"
#include "platform/db/SqliteStatement.h"
#include "shell/core/HoraMexico.h"
#include "signing/Sello.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDriver>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <vector>

using namespace nuv;
using namespace nuv::cfdi40;

namespace {

Comprobante40 factura(int lineas)
{
    Comprobante40 c = prueba::facturaBase();
    for (int i = 1; i < lineas; ++i)
        c.conceptos.append(prueba::conceptoIva16(QStringLiteral("ARTÍCULO DE PRUEBA %1 CON DESCRIPCIÓN LARGA").arg(i), Decimal(1000)));
    return c;
}

signing::CredencialesSerie credenciales()
{
    return {prueba::rutaCsd(QStringLiteral(".key")), prueba::rutaCsd(QStringLiteral(".cer")), prueba::passwordCsd()};
}


// CPU time of this thread, wall time and waits for the disk (fsync,
// fdatasync and syncfs calls) spent in the spans it brackets.
class Cronometro {
public:
    void empieza()
    {
        m_inicio = bench::cpuHilo();
        m_inicioPared = bench::pared();
        m_inicioSyncs = bench::Sincronizaciones();
    }
    void para()
    {
        m_total += bench::cpuHilo() - m_inicio;
        m_pared += bench::pared() - m_inicioPared;
        m_syncs += bench::Sincronizaciones() - m_inicioSyncs;
    }
    double total() const { return m_total; }
    double pared() const { return m_pared; }
    double syncs() const { return double(m_syncs); }

private:
    double m_inicio = 0, m_inicioPared = 0;
    double m_total = 0, m_pared = 0;
    std::int64_t m_inicioSyncs = 0, m_syncs = 0;
};

// Documents per batch in the bulk runs: files made durable together, rows
// stored in one commit.
constexpr int kPorLote = 20;

// The bare signature of the floors: the test series' key over a 10-line cadena.
class FirmaDesnuda : public bench::FirmaDesnuda {
public:
    FirmaDesnuda()
        : bench::FirmaDesnuda(prueba::rutaCsd(QStringLiteral(".key")), prueba::passwordCsd(),
                              GenerarCadenaOriginal40(factura(10)).toUtf8())
    {
    }
};

// The floor of a generated document: the bare signature, the least a
// durable new file can cost through the system calls alone (temporary name,
// write, rename, the file and its folder synced; in a batch, the file
// system once for all its files) and its row (cadena, seal,
// sealed XML) stored by a prepared INSERT in a bare SQLite table (the
// engine's C interface, WAL as the program opens it) and committed: each
// document on its own (lote:0) or kPorLote at a time (lote:1), the files
// synced first and then the batch's rows in one commit, as the bulk runs do.
class PisoDocumento {
public:
    // conFila: the document's row is stored and committed too, as generation
    // from saved rows does; a path that writes no row is compared without it.
    // nombres: the file names the path writes in turn, replacing the files
    // it wrote before (0: a new file for each document).
    PisoDocumento(bool lote, QByteArray cadena, QByteArray xml, bool conFila = true, int nombres = 0)
        : m_lote(lote), m_conFila(conFila), m_nombres(nombres), m_cadena(std::move(cadena)), m_xml(std::move(xml))
    {
        std::fill(std::begin(m_sello), std::end(m_sello) - 1, 'A'); // a seal's 344 Base64 characters
        m_carpeta = QFile::encodeName(m_dir.path());
        m_fdCarpeta = ::open(m_carpeta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const QByteArray base = m_carpeta + "/piso.db";
        m_ok = m_dir.isValid() && m_fdCarpeta >= 0 && m_firma.ok() && sqlite3_open(base.constData(), &m_db) == SQLITE_OK
            && sql("PRAGMA journal_mode=WAL")
            && sql("CREATE TABLE PISO (FOLIO INTEGER PRIMARY KEY, CADENAORIG TEXT, SELLO TEXT, XMLSELLADO TEXT)")
            && sqlite3_prepare_v2(m_db, "INSERT INTO PISO (FOLIO, CADENAORIG, SELLO, XMLSELLADO) VALUES (?, ?, ?, ?)", -1,
                                  &m_insert, nullptr)
                == SQLITE_OK;
    }
    ~PisoDocumento()
    {
        for (sqlite3_stmt *q : m_leer)
            sqlite3_finalize(q);
        sqlite3_finalize(m_empieza);
        sqlite3_finalize(m_termina);
        sqlite3_finalize(m_insert);
        sqlite3_close(m_db);
        if (m_fdCarpeta >= 0)
            ::close(m_fdCarpeta);
    }
    bool ok() const { return m_ok; }

    // Generation from saved rows reads them back first: the floor then reads
    // the document's rows by their key too, each document in one read
    // transaction of bare prepared statements on the path's own connection
    // `conexion` (its pages as much at hand as they are to the path, right
    // after it read them): some of the header's columns, and some of each
    // line's and of each of their taxes' (the path reads more of every one,
    // and its catalogues). filasDe() names the document. The statements go
    // with the floor, before the connection.
    bool leeFilasDe(sqlite3 *conexion, const QString &encabezado, const QString &detalle)
    {
        const QByteArray sqls[] = {
            "SELECT FECHA, SUBTOTAL, TOTAL, MONEDA, RFC, NOMBRE, CP, USOCFDI FROM " + encabezado.toLatin1()
                + " WHERE SERIE = ? AND FOLIO = ?",
            "SELECT PARTIDA, CANTIDAD, UNIDAD, PRECIO, IMPORTE, CLAVEPRODSERV, CLAVEUNIDAD FROM " + detalle.toLatin1()
                + " WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA",
            "SELECT BASE, IMPUESTO, TIPOFACTOR, TASAOCUOTA, IMPORTE FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ? "
            "ORDER BY CONTROL, RETENCIONOTRASLADO, IMPUESTO, TIPOFACTOR, TASAOCUOTA, BASE"};
        m_lectura = conexion;
        if (!m_lectura)
            return false;
        for (size_t i = 0; i < std::size(sqls); ++i)
            if (sqlite3_prepare_v2(m_lectura, sqls[i].constData(), -1, &m_leer[i], nullptr) != SQLITE_OK)
                return false;
        return sqlite3_prepare_v2(m_lectura, "BEGIN", -1, &m_empieza, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(m_lectura, "COMMIT", -1, &m_termina, nullptr) == SQLITE_OK;
    }
    void filasDe(const QString &serie, qint64 folio)
    {
        m_serieFilas = serie.toUtf8();
        m_folioFilas = folio;
    }

    bool documento()
    {
        m_crono.empieza();
        if (m_lectura) {
            m_cronoLectura.empieza();
            const bool leidas = leeFilas();
            m_cronoLectura.para();
            if (!leidas) {
                m_crono.para();
                return false;
            }
        }
        m_cronoFirma.empieza();
        bool ok = m_firma.firma();
        m_cronoFirma.para();
        const QByteArray final = nombre(m_hechos);
        const QByteArray temporal = final + ".tmp";
        const int fd = ::open(temporal.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ok = ok && fd >= 0 && ::write(fd, m_xml.constData(), size_t(m_xml.size())) == m_xml.size()
            && (m_lote ? ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0 : ::fdatasync(fd) == 0);
        if (fd >= 0)
            ::close(fd);
        ok = ok && ::rename(temporal.constData(), final.constData()) == 0;
        if (!m_lote)
            ok = ok && ::fsync(m_fdCarpeta) == 0;
        ok = ok && (!m_conFila || m_enLote > 0 || sql("BEGIN IMMEDIATE"));
        ++m_enLote;
        ++m_hechos;
        if (m_conFila) {
            sqlite3_bind_int64(m_insert, 1, m_hechos);
            sqlite3_bind_text(m_insert, 2, m_cadena.constData(), int(m_cadena.size()), SQLITE_STATIC);
            sqlite3_bind_text(m_insert, 3, m_sello, int(sizeof m_sello - 1), SQLITE_STATIC);
            sqlite3_bind_text(m_insert, 4, m_xml.constData(), int(m_xml.size()), SQLITE_STATIC);
            ok = ok && sqlite3_step(m_insert) == SQLITE_DONE;
            sqlite3_reset(m_insert);
        }
        if (!m_lote || m_enLote == kPorLote)
            ok = terminaLote() && ok;
        m_crono.para();
        return ok;
    }

    // Ends an open batch (the files, then the rows).
    bool terminar()
    {
        m_crono.empieza();
        const bool ok = terminaLote();
        m_crono.para();
        return ok;
    }

    double cpu() const { return m_crono.total(); }
    const Cronometro &crono() const { return m_crono; }
    double cpuFirma() const { return m_cronoFirma.total(); }
    double cpuLectura() const { return m_cronoLectura.total(); }

private:
    bool sql(const char *texto) { return sqlite3_exec(m_db, texto, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Steps a prepared statement that gives no row.
    static bool corre(sqlite3_stmt *q)
    {
        const bool ok = sqlite3_step(q) == SQLITE_DONE;
        sqlite3_reset(q);
        return ok;
    }
    // The named document's header and at least one line read, each value
    // as the engine keeps it.
    bool leeFilas()
    {
        bool ok = corre(m_empieza);
        int filas = 0;
        for (sqlite3_stmt *q : m_leer) {
            sqlite3_bind_text(q, 1, m_serieFilas.constData(), int(m_serieFilas.size()), SQLITE_STATIC);
            sqlite3_bind_int64(q, 2, m_folioFilas);
            int r;
            while ((r = sqlite3_step(q)) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(q); ++c)
                    switch (sqlite3_column_type(q, c)) {
                    case SQLITE_INTEGER:
                        benchmark::DoNotOptimize(sqlite3_column_int64(q, c));
                        break;
                    case SQLITE_FLOAT:
                        benchmark::DoNotOptimize(sqlite3_column_double(q, c));
                        break;
                    case SQLITE_NULL:
                        break;
                    default:
                        benchmark::DoNotOptimize(sqlite3_column_text(q, c));
                        benchmark::DoNotOptimize(sqlite3_column_bytes(q, c));
                    }
                ++filas;
            }
            ok = ok && r == SQLITE_DONE;
            sqlite3_reset(q);
        }
        return corre(m_termina) && ok && filas >= 2;
    }
    // Each document a file of its own, as a series' folder fills, or the
    // path's few names in turn.
    QByteArray nombre(int i) const
    {
        return m_carpeta + "/A" + QByteArray::number(m_nombres > 0 ? i % m_nombres : i) + ".xml";
    }
    bool terminaLote()
    {
        if (m_enLote == 0)
            return true;
        bool ok = true;
        // The batch's files and their folder entries: one wait for the
        // whole file system, as the program's batches make it.
        if (m_lote)
            ok = ::syncfs(m_fdCarpeta) == 0 && ok;
        m_enLote = 0;
        return (!m_conFila || sql("COMMIT")) && ok;
    }

    bool m_lote;
    bool m_conFila;
    int m_nombres;
    QByteArray m_cadena, m_xml;
    char m_sello[345] = {};
    QTemporaryDir m_dir;
    QByteArray m_carpeta;
    int m_fdCarpeta = -1;
    FirmaDesnuda m_firma;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    sqlite3 *m_lectura = nullptr;
    sqlite3_stmt *m_leer[3] = {};
    sqlite3_stmt *m_empieza = nullptr, *m_termina = nullptr;
    QByteArray m_serieFilas;
    qint64 m_folioFilas = 0;
    bool m_ok = false;
    int m_hechos = 0;
    int m_enLote = 0;
    Cronometro m_crono, m_cronoFirma, m_cronoLectura;
};

// The floor beside the documents of a benchmark, out of its timing.
class PisoAlLado {
public:
    explicit PisoAlLado(benchmark::State &state) : m_state(state) {}
    // A bare signature (and, with a PisoDocumento, a whole bare document).
    bool uno(PisoDocumento *piso = nullptr)
    {
        m_state.PauseTiming();
        bool ok;
        if (piso) {
            ok = piso->documento();
        } else {
            m_crono.empieza();
            ok = m_firma.firma();
            m_crono.para();
        }
        m_state.ResumeTiming();
        return ok;
    }
    // The counters, for the documents' own spans `documentos`: with a
    // PisoDocumento, the floor's share of their CPU (piso%) and of their wall
    // time (piso_pared%), and the waits for the disk per document of each.
    void informa(const Cronometro &documentos, const PisoDocumento *piso = nullptr)
    {
        const double cpuDocumentos = documentos.total();
        if (cpuDocumentos <= 0)
            return;
        const double n = double(std::max<benchmark::IterationCount>(1, m_state.iterations()));
        m_state.counters["firma%"] = 100.0 * (piso ? piso->cpuFirma() : m_crono.total()) / cpuDocumentos;
        if (piso) {
            m_state.counters["piso%"] = 100.0 * piso->cpu() / cpuDocumentos;
            if (piso->cpuLectura() > 0)
                m_state.counters["lectura%"] = 100.0 * piso->cpuLectura() / cpuDocumentos;
            if (documentos.pared() > 0)
                m_state.counters["piso_pared%"] = 100.0 * piso->crono().pared() / documentos.pared();
            m_state.counters["syncs_doc"] = documentos.syncs() / n;
            m_state.counters["syncs_piso"] = piso->crono().syncs() / n;
            m_state.counters["ms_pared"] = 1e3 * documentos.pared() / n;
        }
        m_state.counters["ms_cpu"] = 1e3 * cpuDocumentos / n;
        m_state.SetItemsProcessed(m_state.iterations());
    }
    bool ok() const { return m_firma.ok(); }

private:
    benchmark::State &m_state;
    FirmaDesnuda m_firma;
    Cronometro m_crono;
};

// The batches of a bulk run: the run's key open across them, as an import
// keeps it, and a LoteGeneracion40 making files and rows durable every
// kPorLote documents. Idle for an interactive run.
class LotesDeCorrida {
public:
    explicit LotesDeCorrida(bool activo) : m_activo(activo) {}
    void antes()
    {
        if (!m_activo || m_lote)
            return;
        if (!m_sellos)
            m_sellos.emplace();
        m_lote.emplace();
    }
    void despues(bool finDeLote)
    {
        if (finDeLote)
            m_lote.reset();
    }
    void termina()
    {
        m_lote.reset();
        m_sellos.reset();
    }

private:
    bool m_activo;
    std::optional<signing::LoteSellos> m_sellos;
    std::optional<LoteGeneracion40> m_lote;
};

// The end of a run: its open batch closed within the documents' time, the
// floor's, and the counters.
void terminaCorrida(Cronometro &crono, LotesDeCorrida &lotes, PisoDocumento *piso, PisoAlLado &alLado)
{
    crono.empieza();
    lotes.termina();
    crono.para();
    if (piso)
        piso->terminar();
    alLado.informa(crono, piso);
}

void BM_FirmaRSA(benchmark::State &state)
{
    FirmaDesnuda f;
    if (!f.ok()) {
        state.SkipWithError("key");
        return;
    }
    for (auto _ : state) {
        if (!f.firma()) {
            state.SkipWithError("EVP_DigestSign failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FirmaRSA)->Unit(benchmark::kMillisecond);

// The floor alone: what any generation that writes and stores its document
// that way can cost at least on this machine and disk.
void BM_FirmaYArchivoDesnudo(benchmark::State &state)
{
    PisoDocumento piso(state.range(0) != 0, GenerarCadenaOriginal40(factura(10)).toUtf8(), GenerarXMLComprobante40(factura(10)));
    if (!piso.ok()) {
        state.SkipWithError("key, folder or database");
        return;
    }
    for (auto _ : state) {
        if (!piso.documento()) {
            state.SkipWithError("signature, file or row");
            break;
        }
    }
    piso.terminar();
    state.counters["firma%"] = piso.cpu() > 0 ? 100.0 * piso.cpuFirma() / piso.cpu() : 0;
    state.counters["ms_cpu"] = 1e3 * piso.cpu() / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FirmaYArchivoDesnudo)->Arg(0)->Arg(1)->ArgName("lote")->Unit(benchmark::kMillisecond);

// Model to sealed file as generation does it: the series' certificate, both
// texts in one walk, the seal (signed and verified) and the file written and
// on the disk: each one before the next document, its key opened for its
// seal alone (interactive, lote:0), or kPorLote at a time, the key kept open
// for the whole run (bulk, lote:1).
void modeloSellado(benchmark::State &state, int lineas, bool archivo, bool lote)
{
    QTemporaryDir dir;
    const Comprobante40 base = factura(lineas);
    const signing::CredencialesSerie serie = credenciales();
    QStringList rutas;
    for (int i = 0; i < kPorLote; ++i)
        rutas << dir.filePath(QStringLiteral("A%1.xml").arg(i + 1));
    std::optional<PisoDocumento> piso;
    if (archivo)
        piso.emplace(lote, GenerarCadenaOriginal40(base).toUtf8(), GenerarXMLComprobante40(base), false, kPorLote);
    PisoAlLado alLado(state);
    if (!alLado.ok() || (piso && !piso->ok())) {
        state.SkipWithError("floor");
        return;
    }
    LotesDeCorrida lotes(lote);
    int n = 0;
    Cronometro crono;
    for (auto _ : state) {
        crono.empieza();
        lotes.antes();
        const QString &ruta = rutas.at(n++ % kPorLote);
        Comprobante40 c = base;
        const auto cert = signing::CertificadoDeSello(serie.rutaCer);
        if (!cert) {
            state.SkipWithError("certificate");
            break;
        }
        c.noCertificado = cert->numero;
        c.certificado = cert->base64;
        TextosDocumento t = GenerarTextos40(c);
        const signing::SelloDocumento s = signing::SellarDocumento(t.cadena, serie);
        if (!s.guardar || !t.ponerSello(s.sello) || (archivo && !GuardarArchivo(ruta, t.xml))) {
            state.SkipWithError("sealing failed");
            break;
        }
        lotes.despues(n % kPorLote == 0);
        crono.para();
        if (!alLado.uno(piso ? &*piso : nullptr)) {
            state.SkipWithError("floor failed");
            break;
        }
    }
    terminaCorrida(crono, lotes, piso ? &*piso : nullptr, alLado);
}
void BM_ModeloAArchivoSellado(benchmark::State &state)
{
    modeloSellado(state, int(state.range(0)), true, state.range(1) != 0);
}
BENCHMARK(BM_ModeloAArchivoSellado)
    ->ArgsProduct({{1, 10}, {0, 1}})
    ->ArgNames({"lineas", "lote"})
    ->Unit(benchmark::kMillisecond);

// The same without the file: what the program itself adds to the signature.
void BM_ModeloABytesSellados(benchmark::State &state)
{
    modeloSellado(state, int(state.range(0)), false, state.range(1) != 0);
}
BENCHMARK(BM_ModeloABytesSellados)
    ->ArgsProduct({{1, 10}, {0, 1}})
    ->ArgNames({"lineas", "lote"})
    ->Unit(benchmark::kMillisecond);

// The two texts alone, without the RSA seal: one walk, and each on its own.
void BM_CadenaYXml(benchmark::State &state)
{
    const Comprobante40 c = factura(10);
    for (auto _ : state)
        benchmark::DoNotOptimize(GenerarTextos40(c));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CadenaYXml)->Unit(benchmark::kMicrosecond);

void BM_CadenaYXmlPorSeparado(benchmark::State &state)
{
    const Comprobante40 c = factura(10);
    for (auto _ : state) {
        benchmark::DoNotOptimize(GenerarCadenaOriginal40(c));
        benchmark::DoNotOptimize(GenerarXMLComprobante40(c));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CadenaYXmlPorSeparado)->Unit(benchmark::kMicrosecond);

// Files of a batch (regeneration) made durable once at its end, against
// one wait for the disk per file.
void BM_EscrituraEnLote(benchmark::State &state)
{
    QTemporaryDir dir;
    const QByteArray xml = GenerarXMLComprobante40(factura(10));
    constexpr int kArchivos = 20;
    for (auto _ : state) {
        std::optional<LoteArchivos> lote;
        if (state.range(0))
            lote.emplace();
        for (int i = 0; i < kArchivos; ++i)
            GuardarArchivo(dir.filePath(QStringLiteral("A%1.xml").arg(i)), xml);
        if (lote && !lote->terminar())
            state.SkipWithError("batch failed");
    }
    state.SetItemsProcessed(state.iterations() * kArchivos);
}
BENCHMARK(BM_EscrituraEnLote)->Arg(0)->Arg(1)->ArgName("lote")->Unit(benchmark::kMillisecond)->UseRealTime();

// Saved rows to sealed file as Generate runs it, on a company database made
// by the program (chain, editors, capture and save): every iteration
// generates a document saved just before and never generated, so its
// electronic-data row is new and its commit writes. lote:0 interactive (the
// file on the disk and the rows committed per document), lote:1 bulk (the
// batch's files reach the disk at its end, then its rows and generated
// marks in one commit). The captures happen between batches, out of the
// timing. The floor beside each document also reads that document's rows
// back, as the path does before it seals.
void BM_FilasAArchivoSellado(benchmark::State &state)
{
    const bool lote = state.range(0) != 0;
    QTemporaryDir dir;
    db::ConnectionSettings s;
    s.dataFolder = dir.filePath(QStringLiteral("datos"));
    QString e;
    auto db = db::Db::open(s, &e);
    test::EmpresaReal emp;
    test::EmpresaReal::Captura c;
    c.lineas = {{QStringLiteral("HON-1"), QStringLiteral("1"), {}}, {QStringLiteral("TOR-1"), QStringLiteral("10"), {}}};
    c.ensayar = false;
    std::deque<test::EmpresaReal::Guardado> porGenerar;
    const auto captura = [&] {
        for (int i = 0; i < kPorLote; ++i) {
            const auto g = emp.captura(c, &e);
            if (g.folio == 0)
                return false;
            porGenerar.push_back(g);
        }
        return true;
    };
    // The floor stores rows as large as this document's.
    std::optional<PisoDocumento> piso;
    if (db && emp.crear(*db, s, &e) && captura()) {
        const ResultadoGeneracion r = emp.genera(porGenerar.front());
        porGenerar.pop_front();
        QFile xml(r.rutaXml);
        const auto tablas = TablasPorTipoDocumento(QStringLiteral("Facturas"));
        if (r.ok && tablas && xml.open(QIODevice::ReadOnly)) {
            piso.emplace(lote, r.cadena.toUtf8(), xml.readAll());
            if (!piso->leeFilasDe(db::detail::sqliteHandle(db->handle().driver()->handle()), tablas->encabezado,
                                  tablas->detalle))
                piso.reset();
        }
    }
    PisoAlLado alLado(state);
    if (!piso || !piso->ok() || !alLado.ok()) {
        state.SkipWithError(("fixture: " + e).toStdString().c_str());
        return;
    }
    porGenerar.clear();
    LotesDeCorrida lotes(lote);
    Cronometro crono;
    // Wall seconds of both sides when the last batch ended, and each
    // batch's floor against the path.
    double paredLote = 0, paredPisoLote = 0;
    std::vector<double> porLote;
    for (auto _ : state) {
        if (porGenerar.empty()) {
            state.PauseTiming();
            const bool capturadas = captura();
            state.ResumeTiming();
            if (!capturadas) {
                state.SkipWithError(("capture: " + e).toStdString().c_str());
                break;
            }
        }
        crono.empieza();
        lotes.antes();
        const test::EmpresaReal::Guardado g = porGenerar.front();
        const ResultadoGeneracion r = emp.genera(g);
        porGenerar.pop_front();
        lotes.despues(porGenerar.empty());
        crono.para();
        if (!r.ok) {
            state.SkipWithError(r.errores.join(u'\n').toStdString().c_str());
            break;
        }
        piso->filasDe(g.serie, g.folio);
        if (!alLado.uno(&*piso)) {
            state.SkipWithError("floor failed");
            break;
        }
        if (lote && porGenerar.empty()) {
            // A batch ended on both sides, the floor's beside the path's.
            const double pared = crono.pared(), paredPiso = piso->crono().pared();
            if (pared > paredLote)
                porLote.push_back((paredPiso - paredPisoLote) / (pared - paredLote));
            paredLote = pared;
            paredPisoLote = paredPiso;
        }
    }
    terminaCorrida(crono, lotes, &*piso, alLado);
    // On the wall clock a batch's one wait for the disk is most of it, and
    // the shared disk now and then makes one side's wait many times longer:
    // the ratio reported is the median of the batches', the pooled one
    // beside it.
    if (!porLote.empty() && state.counters.count("piso_pared%")) {
        state.counters["piso_pared_suma%"] = state.counters["piso_pared%"];
        state.counters["piso_pared%"] = 100.0 * bench::mediana(porLote);
    }
}
BENCHMARK(BM_FilasAArchivoSellado)->Arg(0)->Arg(1)->ArgName("lote")->Unit(benchmark::kMillisecond)->MinTime(4.0);

} // namespace

int main(int argc, char **argv)
{
    // The program reads the machine's zone once at start-up; so do its benchmarks.
    nuv::shell::LeeZonaDelEquipoUnaVez();
    QCoreApplication app(argc, argv);
    // A shared folder named in the environment wins over the one beside the sources.
    if (!qEnvironmentVariableIsSet("NUV_SHARED_DIR"))
        qputenv("NUV_SHARED_DIR", NUV_SHARED_DIR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
