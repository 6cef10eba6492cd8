#include "mantenimiento/Regeneracion.h"

#include "cfdi33/Escritor33.h"
#include "cfdi40/ArchivoTimbrado40.h"
#include "cfdi40/ArchivoUTF8.h"
#include "pagos/CargadorPago40.h"
#include "platform/db/Db.h"
#include "platform/db/LecturaUnica.h"
#include "platform/report/Fonts.h"
#include "platform/text/Trim.h"
#include "printing/Factura40.h"
#include "printing/VistaPrevia.h"
#include "shell/common/AmountInWords.h"
#include "shell/core/Sistema.h"
#include "stamping/TextoQR.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <malloc.h>
#include <mutex>
#include <optional>
#include <thread>
#include <memory>
#include <vector>

namespace nuv::mantenimiento {

std::optional<FalloValidacion> ValidarRegeneracion(const SolicitudRegeneracion &s)
{
    if (s.sucursal.trimmed().isEmpty())
        return FalloValidacion{QStringLiteral("Seleccione una Sucursal para realizar la Regeneración."), QStringLiteral("cmbSucursal")};
    if (s.tipoDocumento.trimmed().isEmpty())
        return FalloValidacion{QStringLiteral("Seleccione un Tipo de Documento para realizar la Regeneración."),
                               QStringLiteral("cmbTipoDocumento")};
    if (s.folioInicial == 0)
        return FalloValidacion{QStringLiteral("El Folio Inicial no puede ser cero."), QStringLiteral("TDBNFolioInicial")};
    if (s.folioFinal == 0)
        return FalloValidacion{QStringLiteral("El Folio Final no puede ser cero."), QStringLiteral("TDBNFolioFinal")};
    if (s.folioInicial > s.folioFinal)
        return FalloValidacion{QStringLiteral("El Folio Final no puede Menor al Folio Inicial."), QStringLiteral("TDBNFolioInicial")};
    return std::nullopt;
}

namespace {

// The detail table of a header table.
QString detalleDe(const QString &tabla)
{
    static const QHash<QString, QString> detalles{
        {QStringLiteral("FACTURAS"), QStringLiteral("DETFAC")},       {QStringLiteral("NOTASCRED"), QStringLiteral("DETNCRED")},
        {QStringLiteral("NOTASCARGO"), QStringLiteral("DETNCARGO")},  {QStringLiteral("NOTASDESC"), QStringLiteral("DETNDESC")},
        {QStringLiteral("PAGOS"), QStringLiteral("DETPAGOS")},        {QStringLiteral("TRASLADOS"), QStringLiteral("DETTRASLADOS")},
    };
    return detalles.value(tabla);
}

QString tablaDeSerie(db::Db &db, const QString &serie)
{
    return stamping::TablaDocumentoQR(
        db.scalar(QStringLiteral("SELECT TIPO_DOCUMENTO FROM CLAFIEL WHERE SERIE = ?"), {serie}).toString());
}

} // namespace

namespace {

// The documents of the range whose serie `s` (already trimmed) keeps its
// documents in `tabla` (not empty).
QList<DocumentoRegenerable> documentosDeTabla(db::Db &db, const QString &s, const QString &tabla, qint32 folioInicial,
                                              qint32 folioFinal, QString *error)
{
    QList<DocumentoRegenerable> r;
    auto falla = [&](const QString &e) {
        if (error)
            *error = e;
        return QList<DocumentoRegenerable>();
    };
    // The table names come from the fixed lists of TablaDocumentoQR and detalleDe.
    const QString pago = tabla == QLatin1String("PAGOS")
        ? QStringLiteral(" AND EXISTS (SELECT 1 FROM RECEPCION_PAGOS E WHERE E.SERIE = H.SERIE AND E.FOLIO = H.FOLIO)")
        : QString();
    // A row's stored XML and cadena tell its version only when its version
    // column is blank; where that column has more than spaces they are not
    // read (a range of thousands would otherwise read every file stored).
    // A version of other blanks only (a tab) has them read on their own.
    db::Query q = db.query(QStringLiteral("SELECT H.FOLIO, H.VERSIONCFDI, D.UUID, "
                                          "CASE WHEN LENGTH(TRIM(COALESCE(H.VERSIONCFDI, ''))) = 0 THEN 1 ELSE 0 END AS CONTEXTOS, "
                                          "CASE WHEN LENGTH(TRIM(COALESCE(H.VERSIONCFDI, ''))) = 0 THEN D.CADENAORIG END AS CADENAORIG, "
                                          "CASE WHEN LENGTH(TRIM(COALESCE(H.VERSIONCFDI, ''))) = 0 THEN D.XMLSELLADO END AS XMLSELLADO, "
                                          "CASE WHEN D.IMGCBBPAC IS NULL THEN 0 ELSE 1 END AS CONQR FROM %1 H "
                                          "INNER JOIN DATOSELECTRONICA D ON D.SERIE = H.SERIE AND D.FOLIO = H.FOLIO "
                                          "WHERE H.SERIE = ? AND H.FOLIO >= ? AND H.FOLIO <= ? "
                                          "AND EXISTS (SELECT 1 FROM %2 C WHERE C.SERIE = H.SERIE AND C.FOLIO = H.FOLIO) "
                                          "AND EXISTS (SELECT 1 FROM SUCURSALES S WHERE S.SUCURSAL = H.SUCURSAL)%3 ORDER BY H.FOLIO")
                               .arg(tabla, detalleDe(tabla), pago),
                           {s, folioInicial, folioFinal});
    if (!q.ok())
        return falla(q.error());
    QList<int> sinTextos; // listed with a version of blanks the engine does not trim
    while (q.next()) {
        DocumentoRegenerable d;
        d.serie = s;
        d.folio = qint32(q.integer(QStringLiteral("FOLIO")));
        d.tabla = tabla;
        const QString version = q.text(QStringLiteral("VERSIONCFDI"));
        if (q.integer(QStringLiteral("CONTEXTOS")) != 0)
            d.version = VersionGuardada(version, q.text(QStringLiteral("XMLSELLADO")), q.text(QStringLiteral("CADENAORIG")));
        else if (!version.trimmed().isEmpty())
            d.version = VersionGuardada(version, {}, {});
        else
            sinTextos << int(r.size());
        d.timbrado = !q.text(QStringLiteral("UUID")).trimmed().isEmpty();
        d.conImagenQR = q.integer(QStringLiteral("CONQR")) != 0;
        r << d;
    }
    q = db::Query();
    for (const int i : std::as_const(sinTextos)) {
        DocumentoRegenerable &d = r[i];
        db::Query t = db.query(QStringLiteral("SELECT H.VERSIONCFDI, D.CADENAORIG, D.XMLSELLADO FROM %1 H "
                                              "INNER JOIN DATOSELECTRONICA D ON D.SERIE = H.SERIE AND D.FOLIO = H.FOLIO "
                                              "WHERE H.SERIE = ? AND H.FOLIO = ?")
                                   .arg(tabla),
                               {s, d.folio});
        if (!t.ok())
            return falla(t.error());
        if (t.next())
            d.version = VersionGuardada(t.text(QStringLiteral("VERSIONCFDI")), t.text(QStringLiteral("XMLSELLADO")),
                                        t.text(QStringLiteral("CADENAORIG")));
    }
    return r;
}

} // namespace

QList<DocumentoRegenerable> DocumentosDelRango(db::Db &db, const QString &serie, qint32 folioInicial, qint32 folioFinal,
                                               QString *error)
{
    const QString s = text::vbTrim(serie);
    const QString tabla = tablaDeSerie(db, s);
    if (tabla.isEmpty())
        return {}; // a serie of another type (or none) lists nothing
    return documentosDeTabla(db, s, tabla, folioInicial, folioFinal, error);
}

QList<DocumentoQR> DocumentosQRDelRango(db::Db &db, const QString &serie, qint32 folioInicial, qint32 folioFinal,
                                        QString *error)
{
    QList<DocumentoQR> r;
    const QString s = text::vbTrim(serie);
    const QString tabla = tablaDeSerie(db, s);
    if (tabla.isEmpty())
        return r;
    db::Query q = db.query(QStringLiteral("SELECT SERIE, FOLIO, TIMBRADO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO >= ? "
                                          "AND FOLIO <= ? ORDER BY FOLIO"),
                           {s, folioInicial, folioFinal});
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return {};
    }
    while (q.next()) {
        DocumentoQR d;
        d.documento.serie = s;
        d.documento.folio = qint32(q.integer(QStringLiteral("FOLIO")));
        d.documento.tabla = tabla;
        d.timbrado = q.text(QStringLiteral("TIMBRADO"));
        d.documento.timbrado = !d.timbrado.trimmed().isEmpty();
        r << d;
    }
    return r;
}

QString ExportarPdf(printing::ServiciosImpresion servicios,
                   const std::function<printing::ResultadoImpresion(const printing::ServiciosImpresion &)> &imprimir)
{
    report::RunResult corrida;
    bool exportado = false;
    servicios.mostrar = [&](const std::shared_ptr<printing::ReporteDocumento> &diseno) {
        corrida = diseno->ejecutar();
        exportado = diseno->descargado();
    };
    const printing::ResultadoImpresion r = imprimir(servicios);
    if (!r.ok)
        return r.error;
    if (!corrida.ok)
        return corrida.error;
    return exportado ? QString() : QStringLiteral("el PDF no se exportó");
}

namespace {

// The stored file of the document, by its version.
bool escribirXml(db::Db &db, const DocumentoRegenerable &d, const QString &ruta, QString *error)
{
    if (d.version == kVersion33)
        return d.timbrado ? cfdi33::EscribirArchivoTimbrado33(db, d.serie, d.folio, ruta, error)
                          : cfdi33::EscribirArchivoSellado33(db, d.serie, d.folio, ruta, error);
    QStringList avisos;
    const bool ok = d.tabla == QLatin1String("PAGOS")
        ? pagos::EscribirArchivoTimbradoPago40(db, d.serie, d.folio, ruta, error, &avisos)
        : cfdi40::EscribirArchivoTimbrado40(db, d.serie, d.folio, ruta, error, &avisos);
    if (ok && !avisos.isEmpty() && error)
        *error = avisos.join(QLatin1Char('\n'));
    return ok && avisos.isEmpty();
}

// The PDF through the document's print driver, exported and closed: a bulk
// run opens no viewer.
bool escribirPdf(db::Db &db, const DocumentoRegenerable &d, const QString &carpeta, const QString &carpetaPrograma,
                 const OpcionesPdf &opciones, bool abierto, QString *error)
{
    printing::ArgumentosImpresion a;
    // The drivers take an empty version for the 3.3 layouts.
    a.version = d.version == kVersion33 ? QString() : kVersion40;
    a.serie = d.serie;
    a.folio = d.folio;
    a.opcion = 1;
    a.sinUso = opciones.impuestoPartida;
    a.desglose = opciones.desglose;
    a.incluirAddenda = opciones.addenda;
    a.vistaPrevia = false;
    a.permanecerAbierto = false;
    printing::ServiciosImpresion s;
    s.crearDiseno = printing::CrearDiseno40(db);
    s.importeConLetra = &shell::ImporteConLetra;
    s.carpetaPrograma = carpetaPrograma;
    s.textoAddenda = opciones.textoAddenda;
    s.reporteDetallado = shell::sistema().ReporteDetallado;
    auto imprimir = [&](const printing::ServiciosImpresion &servicios) {
        return printing::ImprimirDocumento40(db, d.tabla, a, carpeta, servicios);
    };
    if (abierto) {
        // The payment layout stays open in its viewer, not exported.
        a.desglose = 0;
        a.permanecerAbierto = true;
        report::RunResult corrida;
        std::shared_ptr<printing::ReporteDocumento> diseno;
        s.mostrar = [&](const std::shared_ptr<printing::ReporteDocumento> &x) {
            corrida = x->ejecutar();
            diseno = x;
        };
        const printing::ResultadoImpresion r = imprimir(s);
        const QString e = !r.ok ? r.error : !corrida.ok ? corrida.error : QString();
        if (!e.isEmpty()) {
            if (error)
                *error = e;
            return false;
        }
        if (diseno && opciones.abrirPago)
            opciones.abrirPago(diseno);
        return true;
    }
    const QString e = ExportarPdf(s, imprimir);
    if (!e.isEmpty() && error)
        *error = e;
    return e.isEmpty();
}

QString conSeparador(const QString &carpeta)
{
    const QString c = carpeta.trimmed();
    if (c.isEmpty() || c.endsWith(QLatin1Char('/')) || c.endsWith(QLatin1Char('\\')))
        return c;
    return c + QLatin1Char('/');
}

} // namespace

HechoDocumento RegenerarDocumento(db::Db &db, const DocumentoRegenerable &d, unsigned acciones, const QString &carpetaElegida,
                                  const QString &carpetaPrograma, const OpcionesPdf &opcionesPdf)
{
    HechoDocumento h;
    if (d.version != kVersion33 && d.version != kVersion40) {
        h.fallos << QStringLiteral("los documentos de la versión %1 del CFDI no se regeneran").arg(d.version);
        return h;
    }
    const QString carpeta = conSeparador(carpetaElegida);
    const bool xml = acciones & (RegenerarXmlYPdf | RegenerarXml);
    const bool pdf = acciones & (RegenerarXmlYPdf | RegenerarPdf);
    QString e;
    if (xml) {
        const QString ruta = carpeta.isEmpty() ? QString() : cfdi40::RutaArchivoCFDI40(carpeta, d.serie, d.folio);
        if (escribirXml(db, d, ruta, &e))
            ++h.xml;
        else
            h.fallos << QStringLiteral("XML: ") + e;
    }
    // Nothing to verify in a document never stamped: it gets no QR image.
    if ((acciones & RegenerarQr) && d.timbrado) {
        if (const auto aviso = RegenerarImagenQR(db, d))
            h.fallos << QStringLiteral("QR: ") + *aviso;
        else
            ++h.qr;
    }
    if (pdf) {
        e.clear();
        const bool abierto = opcionesPdf.pagoAbierto && (acciones & RegenerarXmlYPdf) && d.tabla == QLatin1String("PAGOS");
        if (!escribirPdf(db, d, carpeta, carpetaPrograma, opcionesPdf, abierto, &e))
            h.fallos << QStringLiteral("PDF: ") + e;
        else if (abierto)
            ++h.abiertos;
        else
            ++h.pdf;
    }
    return h;
}

namespace {

struct Trabajo {
    const QList<DocumentoRegenerable> &docs;
    const SolicitudRegeneracion &s;
    unsigned accion;
    OpcionesPdf pdf;
    std::vector<HechoDocumento> hechos;
    std::atomic_int siguiente{0};
    std::atomic_int terminados{0};
    std::atomic_bool parar{false};

    Trabajo(const QList<DocumentoRegenerable> &d, const SolicitudRegeneracion &sol, unsigned a)
        : docs(d), s(sol), accion(a), hechos(size_t(d.size()))
    {
        pdf.pagoAbierto = a == RegenerarXmlYPdf;
        pdf.abrirPago = sol.abrir;
    }

    // A document's reads in one read transaction: the workers' connections
    // all wait on the same lock to begin each one.
    HechoDocumento uno(db::Db &db, int i)
    {
        db::LecturaUnica lectura(db);
        return RegenerarDocumento(db, docs[i], accion, s.carpeta, s.carpetaPrograma, pdf);
    }

    // A batch's files that could not be put on the disk undo the files its
    // documents wrote (their XML and, written with them, their PDF).
    void falloDeLote(const QList<int> &delLote, const QString &e)
    {
        for (int i : delLote)
            deshacer(hechos[size_t(i)], e);
    }
    static void deshacer(HechoDocumento &h, const QString &e)
    {
        if (h.xml > 0)
            h.fallos << QStringLiteral("XML: ") + e;
        if (h.pdf > 0)
            h.fallos << QStringLiteral("PDF: ") + e;
        h.xml = 0;
        h.pdf = 0;
    }

    // Batches the workers wrote, waiting for the disk. The workers go on
    // with their next documents meanwhile; the batches that ended while the
    // last wait went on share the next one (one wait for the disk for all,
    // where one does). The pass reports nothing before every batch is on
    // the disk (terminarLotes).
    struct LoteEscrito {
        std::unique_ptr<cfdi40::LoteArchivos> archivos;
        QList<int> documentos;
    };
    std::mutex m_lotes;
    std::condition_variable m_hayLotes;
    std::vector<LoteEscrito> lotesEscritos;
    bool sinMasLotes = false;

    void entregar(LoteEscrito l)
    {
        l.archivos->soltar();
        {
            std::lock_guard lock(m_lotes);
            lotesEscritos.push_back(std::move(l));
        }
        m_hayLotes.notify_one();
    }

    // The thread that puts the batches on the disk, until the workers are
    // done and nothing waits.
    void asegurarLotes()
    {
        for (;;) {
            std::vector<LoteEscrito> juntos;
            {
                std::unique_lock lock(m_lotes);
                m_hayLotes.wait(lock, [this] { return sinMasLotes || !lotesEscritos.empty(); });
                if (lotesEscritos.empty())
                    return;
                juntos.swap(lotesEscritos);
            }
            QList<cfdi40::LoteArchivos *> archivos;
            for (LoteEscrito &l : juntos)
                archivos << l.archivos.get();
            const QStringList fallas = cfdi40::LoteArchivos::TerminarJuntos(archivos);
            for (size_t k = 0; k < juntos.size(); ++k)
                if (!fallas.value(qsizetype(k)).isEmpty())
                    falloDeLote(juntos[k].documentos, fallas.value(qsizetype(k)));
        }
    }

    void terminarLotes()
    {
        {
            std::lock_guard lock(m_lotes);
            sinMasLotes = true;
        }
        m_hayLotes.notify_one();
    }

    // Takes documents one by one until none is left; the files of each
    // batch reach the disk together. `entre`, when given, runs after each
    // document (the caller's thread tells the progress there).
    void trabajar(db::Db &db, const std::function<void()> &entre = {})
    {
        const int lote = qMax(1, s.lote);
        while (!parar.load()) {
            LoteEscrito escrito{std::make_unique<cfdi40::LoteArchivos>(), {}};
            QList<int> &delLote = escrito.documentos;
            while (delLote.size() < lote && !parar.load()) {
                const int i = siguiente.fetch_add(1);
                if (i >= docs.size())
                    break;
                hechos[size_t(i)] = uno(db, i);
                delLote << i;
                ++terminados;
                if (entre)
                    entre();
            }
            const bool ultimo = delLote.size() < lote;
            // Files synced one by one (a shared folder) are synced by the
            // worker that wrote them, as many at once as there are workers.
            if (escrito.archivos->unaEsperaBasta()) {
                entregar(std::move(escrito));
            } else if (QString e; !escrito.archivos->terminar(&e)) {
                falloDeLote(delLote, e);
            }
            if (ultimo)
                return;
        }
    }
};

// Every worker frees what a document took once it is done with it. A heap
// that hands freed pages back to the system as soon as 128 KiB lie free at
// its top (the C library's first limit) has the next document fault them in
// again, and each hand-back interrupts every core the process runs on to
// forget those pages, so the workers wait on one another. From the first
// pass on many workers on, each heap keeps up to 64 MiB free and blocks up
// to 32 MiB come from the heaps, the limits the library itself grows
// towards as a process frees large blocks: what a pass used stays with the
// process for the next one.
void conservarMemoriaLiberada()
{
    static const bool hecho = ::mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1 && ::mallopt(M_TRIM_THRESHOLD, 64 << 20) == 1;
    (void)hecho;
}

// The documents of a range listed in parts of consecutive folios, put
// together in folio order: the caller's thread takes parts from the start,
// and each worker of the crew takes the next part not yet taken as soon as
// its connection is open, instead of waiting idle for the whole list.
class Listado {
public:
    Listado(const QString &serie, const QString &tabla, qint32 desde, qint32 hasta, int partes) : m_serie(serie), m_tabla(tabla)
    {
        const qint64 folios = qint64(hasta) - qint64(desde) + 1;
        const qint64 n = qBound(qint64(1), qint64(partes), qMax(qint64(1), folios));
        for (qint64 k = 0; k < n; ++k)
            m_partes.push_back(Parte{qint32(desde + folios * k / n), qint32(desde + folios * (k + 1) / n - 1), {}, {}});
        m_cuantas = int(m_partes.size());
    }
    Listado(const Listado &) = delete;
    Listado &operator=(const Listado &) = delete;

    // Lists parts on `db` until none is left to take.
    void ayudar(db::Db &db)
    {
        for (int k = m_siguiente.fetch_add(1); k < m_cuantas; k = m_siguiente.fetch_add(1)) {
            Parte &p = m_partes[size_t(k)];
            p.documentos = documentosDeTabla(db, m_serie, m_tabla, p.desde, p.hasta, &p.error);
            {
                std::lock_guard lock(m_m);
                ++m_hechas;
            }
            m_hecha.notify_all();
        }
    }

    // The whole range once every part is listed (what is left is listed on
    // `db`); empty with *error when a part could not be, the first one's.
    QList<DocumentoRegenerable> lista(db::Db &db, QString *error)
    {
        ayudar(db);
        {
            std::unique_lock lock(m_m);
            m_hecha.wait(lock, [this] { return m_hechas == m_cuantas; });
        }
        qsizetype total = 0;
        for (const Parte &p : m_partes) {
            if (!p.error.isEmpty()) {
                if (error)
                    *error = p.error;
                return {};
            }
            total += p.documentos.size();
        }
        QList<DocumentoRegenerable> r;
        r.reserve(total);
        for (Parte &p : m_partes)
            r.append(std::move(p.documentos));
        return r;
    }

private:
    struct Parte {
        qint32 desde, hasta;
        QList<DocumentoRegenerable> documentos;
        QString error;
    };
    const QString m_serie, m_tabla;
    std::vector<Parte> m_partes;
    int m_cuantas = 0;
    std::atomic_int m_siguiente{0};
    std::mutex m_m;
    std::condition_variable m_hecha;
    int m_hechas = 0;
};

// Workers started before the documents are listed: each opens its own
// connection on the caller's database (a connection belongs to the thread
// that opened it), lists its share of them with the caller's thread when
// given a listing, then waits for the pass it is to work on. Once started,
// every one of them is waited for before the crew goes; one never given a
// pass just ends.
class Cuadrilla {
public:
    Cuadrilla(db::Db &db, int cuantos, Listado *listado = nullptr)
    {
        const db::ConnectionSettings ajustes = db.settings();
        const QString base = db.currentDatabase();
        const QString central = db.centralDatabase();
        for (int h = 0; h < cuantos; ++h) {
            m_hilos.emplace_back(QThread::create([this, ajustes, base, central, listado] {
                // A worker without a connection leaves its share to the others.
                auto c = db::Db::open(ajustes);
                if (!c)
                    return;
                c->setCentralDatabase(central);
                if (!c->use(base))
                    return;
                if (listado)
                    listado->ayudar(*c);
                report::FontScope fuentes;
                if (Trabajo *t = esperar())
                    t->trabajar(*c);
            }));
            m_hilos.back()->start();
        }
    }
    ~Cuadrilla()
    {
        empezar(nullptr);
        for (auto &w : m_hilos)
            w->wait();
    }
    Cuadrilla(const Cuadrilla &) = delete;
    Cuadrilla &operator=(const Cuadrilla &) = delete;

    // The pass every worker takes (the first one given; nullptr: none).
    // False when the crew was already given one.
    bool empezar(Trabajo *t)
    {
        {
            std::lock_guard lock(m_m);
            if (m_dado)
                return false;
            m_dado = true;
            m_trabajo = t;
        }
        m_hay.notify_all();
        return true;
    }
    const std::vector<std::unique_ptr<QThread>> &hilos() const { return m_hilos; }

private:
    Trabajo *esperar()
    {
        std::unique_lock lock(m_m);
        m_hay.wait(lock, [this] { return m_dado; });
        return m_trabajo;
    }

    std::mutex m_m;
    std::condition_variable m_hay;
    bool m_dado = false;
    Trabajo *m_trabajo = nullptr;
    std::vector<std::unique_ptr<QThread>> m_hilos;
};

// The workers besides the caller's thread a run of `s` on many workers
// has, at most: none when it runs on one.
int trabajadoresDe(const SolicitudRegeneracion &s)
{
    const qint64 folios = qint64(s.folioFinal) - qint64(s.folioInicial) + 1;
    const int hilos = s.hilos > 0 ? s.hilos : QThread::idealThreadCount();
    return int(qBound(qint64(1), qint64(hilos), qMax(qint64(1), folios))) - 1;
}

// One pass of an XML or PDF action over the listed documents. avance gets
// the documents done in this pass; false stops the run. `cuadrilla`, when
// given and still without a pass, works on this one (as many workers as it
// has) instead of workers started here.
void pasadaArchivos(db::Db &db, Trabajo &t, const std::function<bool(int)> &avance, Cuadrilla *cuadrilla)
{
    const SolicitudRegeneracion &s = t.s;
    const QList<DocumentoRegenerable> &docs = t.docs;
    const int lote = qMax(1, s.lote);
    const int hilos = qBound(1, s.hilos > 0 ? s.hilos : QThread::idealThreadCount(), int(docs.size()));
    if (hilos == 1) {
        // On the caller's connection, reporting between documents.
        report::FontScope fuentes;
        for (int inicio = 0; inicio < docs.size() && !t.parar.load(); inicio += lote) {
            cfdi40::LoteArchivos archivos;
            const int fin = qMin(int(docs.size()), inicio + lote);
            int i = inicio;
            for (; i < fin && !t.parar.load(); ++i) {
                t.hechos[size_t(i)] = t.uno(db, i);
                t.siguiente = i + 1;
                if (!avance(i + 1))
                    t.parar = true;
            }
            // What was written goes to the disk, stopped or not.
            QString e;
            if (!archivos.terminar(&e))
                for (int k = inicio; k < i; ++k)
                    Trabajo::deshacer(t.hechos[size_t(k)], e);
        }
        return;
    }
    conservarMemoriaLiberada();
    std::thread asegurador([&t] { t.asegurarLotes(); });
    // The caller's thread is one of the workers, on its own connection,
    // already open: it starts on the documents while the others open
    // theirs (a crew started before the listing, or one of this pass).
    std::optional<Cuadrilla> propia;
    if (!cuadrilla || !cuadrilla->empezar(&t)) {
        propia.emplace(db, hilos - 1);
        propia->empezar(&t);
        cuadrilla = &*propia;
    }
    const std::vector<std::unique_ptr<QThread>> &esperados = cuadrilla->hilos();
    // Progress is told on the caller's thread while the workers run: between
    // its own documents, as often as while it waits for the others.
    {
        report::FontScope fuentes;
        QElapsedTimer desdeAvance;
        desdeAvance.start();
        t.trabajar(db, [&] {
            if (desdeAvance.elapsed() < 100)
                return;
            desdeAvance.restart();
            if (!avance(qMin(t.terminados.load(), int(docs.size()))))
                t.parar = true;
        });
    }
    for (auto &w : esperados) {
        while (!w->wait(100)) {
            if (!avance(qMin(t.terminados.load(), int(docs.size()))))
                t.parar = true;
        }
    }
    // Every batch the workers wrote is on the disk before anything is told.
    t.terminarLotes();
    asegurador.join();
    // Documents no worker could take (every connection failed) are done
    // here on the caller's connection.
    for (int i = t.siguiente.load(); i < docs.size() && !t.parar.load(); i = ++t.siguiente) {
        t.hechos[size_t(i)] = t.uno(db, i);
        ++t.terminados;
    }
    if (!avance(t.terminados.load()))
        t.parar = true;
}

} // namespace

ResultadoRegeneracion Regenerar(db::Db &db, const SolicitudRegeneracion &s, const AvanceRegeneracion &avance)
{
    ResultadoRegeneracion r;
    if (const auto f = ValidarRegeneracion(s)) {
        r.error = f->mensaje;
        return r;
    }
    const bool archivos = s.acciones & (RegenerarXmlYPdf | RegenerarPdf | RegenerarXml);
    QString e;
    QList<DocumentoRegenerable> docs;
    // On many workers, the others open their connections while this thread
    // lists the documents, and list them with it, in parts, as each has its
    // connection; they work on the first pass. Inside a transaction the
    // range is as this connection sees it, listed here alone.
    std::optional<Listado> listado;
    std::unique_ptr<Cuadrilla> cuadrilla;
    bool repartido = false;
    if (archivos && trabajadoresDe(s) > 0) {
        conservarMemoriaLiberada();
        repartido = !db.inTransaction();
        const QString serie = text::vbTrim(s.serie);
        // A serie of another type (or none) lists nothing.
        if (const QString tabla = repartido ? tablaDeSerie(db, serie) : QString(); !tabla.isEmpty())
            listado.emplace(serie, tabla, s.folioInicial, s.folioFinal, 4 * (trabajadoresDe(s) + 1));
        cuadrilla = std::make_unique<Cuadrilla>(db, trabajadoresDe(s), listado ? &*listado : nullptr);
    }
    if (archivos && repartido)
        docs = listado ? listado->lista(db, &e) : QList<DocumentoRegenerable>();
    else if (archivos)
        docs = DocumentosDelRango(db, s.serie, s.folioInicial, s.folioFinal, &e);
    QList<DocumentoQR> conQr;
    if (e.isEmpty() && (s.acciones & RegenerarQr))
        conQr = DocumentosQRDelRango(db, s.serie, s.folioInicial, s.folioFinal, &e);
    if (!e.isEmpty()) {
        r.error = e;
        return r;
    }
    // Each action is a pass of its own over the range, in this order.
    QList<unsigned> pasadas;
    for (unsigned a : {unsigned(RegenerarXmlYPdf), unsigned(RegenerarPdf), unsigned(RegenerarXml)})
        if ((s.acciones & a) && !docs.isEmpty())
            pasadas << a;
    QSet<qint32> listados;
    for (const DocumentoRegenerable &d : std::as_const(docs))
        listados << d.folio;
    for (const DocumentoQR &d : std::as_const(conQr))
        listados << d.documento.folio;
    r.documentos = int(listados.size());
    const int total = int(pasadas.size() * docs.size() + conQr.size());
    if (total == 0)
        return r;
    if (!s.carpeta.trimmed().isEmpty() && !QDir().mkpath(s.carpeta.trimmed())) {
        r.error = QStringLiteral("No se pudo crear la carpeta %1").arg(s.carpeta);
        return r;
    }

    QMap<qint32, QStringList> motivos; // by folio
    int hechos = 0;
    bool parar = false;
    auto sigue = [&](int n) { return !avance || avance(hechos + n, total); };
    for (unsigned a : std::as_const(pasadas)) {
        if (parar)
            break;
        Trabajo t(docs, s, a);
        pasadaArchivos(db, t, sigue, cuadrilla.get());
        const int n = qMin(t.siguiente.load(), int(docs.size()));
        for (int i = 0; i < n; ++i) {
            const HechoDocumento &h = t.hechos[size_t(i)];
            r.xml += h.xml;
            r.pdf += h.pdf;
            r.abiertos += h.abiertos;
            if (!h.fallos.isEmpty())
                motivos[docs[i].folio] << h.fallos;
        }
        hechos += n;
        parar = t.parar.load();
    }

    // "Genera QR": the run's only database writes, on this connection, one
    // batch per transaction.
    const int lote = qMax(1, s.lote);
    for (int inicio = 0; inicio < conQr.size() && !parar; inicio += lote) {
        db::Transaction tx(db);
        QList<int> hechas;
        int i = inicio;
        for (; i < qMin(int(conQr.size()), inicio + lote) && !parar; ++i) {
            const DocumentoQR &d = conQr[i];
            // A row generated but never stamped has nothing to verify.
            if (!d.timbrado.trimmed().isEmpty()) {
                if (const auto aviso = RegenerarImagenQR(db, d.documento, d.timbrado))
                    motivos[d.documento.folio] << QStringLiteral("QR: ") + *aviso;
                else
                    hechas << i;
            }
            if (!sigue(i + 1 - inicio))
                parar = true;
        }
        hechos += i - inicio;
        if (tx.commit()) {
            r.qr += int(hechas.size());
        } else {
            for (int k : std::as_const(hechas))
                motivos[conQr[k].documento.folio] << QStringLiteral("QR: ") + kMsgImagenCBB;
        }
    }
    r.cancelado = parar && hechos < total;
    for (auto it = motivos.cbegin(); it != motivos.cend(); ++it)
        r.fallos << FalloDocumento{text::vbTrim(s.serie), it.key(), it.value().join(QStringLiteral("; "))};
    return r;
}

QStringList Sucursales(db::Db &db)
{
    QStringList r;
    db::Query q = db.query(QStringLiteral("SELECT SUCURSAL FROM SUCURSALES ORDER BY SUCURSAL"));
    while (q.next())
        r << q.text(QStringLiteral("SUCURSAL"));
    return r;
}

QStringList SeriesDeSucursal(db::Db &db, const QString &sucursal, const QStringList &columnas, bool comoEstan)
{
    QStringList r;
    // The column names come from the callers' fixed lists.
    db::Query q = db.query(QStringLiteral("SELECT %1 FROM SUCURSALES WHERE SUCURSAL = ?").arg(columnas.join(QStringLiteral(", "))),
                           {sucursal});
    if (!q.next())
        return r;
    for (const QString &c : columnas) {
        const QString serie = comoEstan ? q.text(c) : text::vbTrim(q.text(c));
        if (!serie.isEmpty() && (comoEstan || !r.contains(serie)))
            r << serie;
    }
    return r;
}

bool EnSegundoPlano(db::Db &db, const std::function<void(db::Db &)> &trabajo, QString *error)
{
    const db::ConnectionSettings ajustes = db.settings();
    const QString base = db.currentDatabase();
    const QString central = db.centralDatabase();
    QString fallo;
    std::unique_ptr<QThread> hilo(QThread::create([&] {
        auto c = db::Db::open(ajustes, &fallo);
        if (!c)
            return;
        c->setCentralDatabase(central);
        if (!c->use(base)) {
            fallo = c->lastError();
            return;
        }
        trabajo(*c);
    }));
    QEventLoop espera;
    QObject::connect(hilo.get(), &QThread::finished, &espera, &QEventLoop::quit);
    hilo->start();
    if (!hilo->isFinished())
        espera.exec();
    hilo->wait();
    if (!fallo.isEmpty() && error)
        *error = fallo;
    return fallo.isEmpty();
}

} // namespace nuv::mantenimiento
