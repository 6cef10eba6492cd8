#pragma once
// The least work a printed page of a generated document needs, measured
// bare: the document's layout as the program's own printout of a document
// left it (its texts, places and what shows, sub-reports included), fed
// with each document's own rows read beforehand, laid out by the report
// engine with the document's verification QR drawn anew (as the stamp's
// picture is), and written as one PDF file under a temporary name and
// renamed.
// Nothing is read from the database and no layout hook runs; the file
// reaches the disk with the batch's other files (the caller's one wait for
// the file system). The pages are laid out on a thread of their own, whose
// table of measured texts holds only the floor's pages, as the program's
// holds only its own: each document's texts (its UUID, seals, chain) are
// measured anew by both.
#include "platform/report/Engine.h"
#include "platform/report/Model.h"
#include "platform/report/Document.h"
#include "platform/report/Render.h"
#include "platform/crypto/Encoding.h"
#include "platform/qr/Qr.h"
#include "printing/ConsultaImpresion.h"
#include "printing/ImagenQRImpresa.h"
#include "printing/Factura40.h"
#include "printing/ImpresionGenerada.h"
#include "printing/VistaPrevia.h"
#include "shell/common/AmountInWords.h"

#include <QBuffer>

#include <condition_variable>
#include <ctime>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace nuv::bench {

class PisoImpreso {
public:
    PisoImpreso() : m_hilo([this] { atiende(); }) {}
    ~PisoImpreso()
    {
        {
            std::lock_guard l(m_mutex);
            m_fin = true;
        }
        m_cambio.notify_all();
        m_hilo.join();
    }
    PisoImpreso(const PisoImpreso &) = delete;
    PisoImpreso &operator=(const PisoImpreso &) = delete;

    // The rows of the program's own printout of that invoice, and its layout
    // file, kept for the floor.
    bool preparar(db::Db &db, const QString &serie, qint32 folio, const QString &carpetaPrograma, const QString &rfcEmisor,
                  QString *error)
    {
        m_rfcEmisor = rfcEmisor;
        printing::ArgumentosImpresion a;
        a.version = QStringLiteral("4.0");
        a.serie = serie;
        a.folio = folio;
        a.opcion = 1;
        a.desglose = 1;
        a.desdeCaptura = true;
        printing::ServiciosImpresion s;
        s.crearDiseno = printing::CrearDiseno40(db);
        s.importeConLetra = &shell::ImporteConLetra;
        s.carpetaPrograma = carpetaPrograma;
        std::shared_ptr<printing::ReporteDocumento> hecho;
        s.mostrar = [&hecho](const std::shared_ptr<printing::ReporteDocumento> &d) {
            d->ejecutar();
            hecho = d;
        };
        const printing::ResultadoImpresion p = printing::ImprimirDocumento40(db, QStringLiteral("FACTURAS"), a, QString(), s);
        if (!p.ok || !hecho || !hecho->data) {
            *error = QStringLiteral("printout: ") + p.error;
            return false;
        }
        // The layout as the printout's hooks left it (texts, places and what
        // shows), without the hooks: the page the program printed, laid out
        // again from its rows.
        copiaDiseno(*hecho, m_diseno);
        m_filas = m_diseno.data;
        return true;
    }

    // The rows of that document for the next page (read now, out of the
    // floor's time): its own values in the columns the first printout had.
    bool actualizar(db::Db &db, const QString &serie, qint32 folio)
    {
        const printing::FilasImpresion f =
            printing::ConsultaDocumentoImpresion(db, serie, folio, QStringLiteral("FACTURAS"), QStringLiteral("DETFAC"));
        if (!f.ok() || !f.filas || f.filas->rowCount() == 0 || !m_filas)
            return false;
        QStringList columnas;
        for (int c = 0; c < m_filas->columnCount(); ++c)
            columnas << m_filas->columnName(c);
        QList<QVariantList> filas;
        for (int r = 0; r < f.filas->rowCount(); ++r) {
            QVariantList fila;
            for (int c = 0; c < columnas.size(); ++c) {
                const int nueva = f.filas->columnIndex(columnas.at(c));
                fila << (nueva >= 0 ? f.filas->value(r, nueva) : m_filas->value(std::min(r, m_filas->rowCount() - 1), c));
            }
            filas << fila;
        }
        m_columnas = columnas;
        m_filasDoc = filas;
        m_colQR = int(columnas.indexOf(QStringLiteral("IMGCBBPAC")));
        // The same text in lower case: a picture as large as the program's,
        // which the program has not drawn (the writer keeps the pictures it
        // encoded, by content).
        m_textoQR = crypto::toWindows1252(printing::TextoQRImpreso(*f.filas, m_rfcEmisor, printing::FormaQR::Cfdi).toLower());
        return true;
    }

    // One page laid out and written as `ruta` (temporary name, renamed), on
    // the floor's thread; the seconds of that thread's CPU it took in *cpu.
    bool imprimir(const QByteArray &ruta, double *cpu = nullptr)
    {
        std::unique_lock l(m_mutex);
        m_ruta = ruta;
        m_pendiente = true;
        m_cambio.notify_all();
        m_cambio.wait(l, [this] { return !m_pendiente; });
        if (cpu)
            *cpu = m_cpu;
        return m_ok;
    }

private:
    void atiende()
    {
        std::unique_lock l(m_mutex);
        for (;;) {
            m_cambio.wait(l, [this] { return m_pendiente || m_fin; });
            if (m_fin)
                return;
            timespec a{}, b{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
            m_ok = imprimeAqui(m_ruta);
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
            m_cpu = double(b.tv_sec - a.tv_sec) + double(b.tv_nsec - a.tv_nsec) * 1e-9;
            m_pendiente = false;
            m_cambio.notify_all();
        }
    }

    bool imprimeAqui(const QByteArray &ruta)
    {
        // The document's verification QR, drawn as the stamp's picture is.
        if (m_colQR >= 0) {
            const QByteArray qr = qr::toBmp(qr::render(qr::encode(m_textoQR)));
            if (qr.isEmpty())
                return false;
            for (QVariantList &fila : m_filasDoc)
                fila[m_colQR] = qr;
            m_qr = qr;
        }
        m_diseno.data = std::make_shared<report::MemoryRowSource>(m_columnas, m_filasDoc);
        if (!report::layout(m_diseno).ok || !m_diseno.pages)
            return false;
        QByteArray bytes;
        QBuffer salida(&bytes);
        if (!salida.open(QIODevice::WriteOnly) || !report::writePdf(*m_diseno.pages, salida))
            return false;
        const QByteArray temporal = ruta + ".tmp";
        const int fd = ::open(temporal.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool ok = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        if (fd >= 0)
            ::close(fd);
        return ok && ::rename(temporal.constData(), ruta.constData()) == 0;
    }

public:
    int paginas() const { return m_diseno.pages ? m_diseno.pages->pageCount() : 0; }
    // The QR picture of the last page.
    QByteArray ultimoQR() const
    {
        std::lock_guard l(m_mutex);
        return m_qr;
    }

private:
    // The sections, settings and rows of `origen` into `destino`, each
    // sub-report a copy of its own; no binder or hook is kept.
    static void copiaDiseno(const report::Report &origen, report::Report &destino)
    {
        destino.name = origen.name;
        destino.page = origen.page;
        destino.defaultFont = origen.defaultFont;
        destino.watermark = origen.watermark;
        destino.watermarkSizeMode = origen.watermarkSizeMode;
        destino.twoPassPageCount = origen.twoPassPageCount;
        destino.sections = origen.sections;
        destino.data = origen.data ? copia(*origen.data) : nullptr;
        for (report::Section &s : destino.sections)
            sinEnlaces(s.controls);
    }
    static void sinEnlaces(std::vector<report::Control> &controles)
    {
        for (report::Control &c : controles) {
            c.bind = nullptr;
            sinEnlaces(c.children);
            if (c.subreport) {
                auto hijo = std::make_shared<report::Report>();
                copiaDiseno(*c.subreport, *hijo);
                c.subreport = hijo;
            }
        }
    }
    static std::shared_ptr<report::RowSource> copia(const report::RowSource &origen)
    {
        QStringList columnas;
        for (int c = 0; c < origen.columnCount(); ++c)
            columnas << origen.columnName(c);
        QList<QVariantList> filas;
        for (int r = 0; r < origen.rowCount(); ++r) {
            QVariantList fila;
            for (int c = 0; c < origen.columnCount(); ++c)
                fila << origen.value(r, c);
            filas << fila;
        }
        return std::make_shared<report::MemoryRowSource>(columnas, filas);
    }

    report::Report m_diseno;
    std::shared_ptr<report::RowSource> m_filas; // the first printout's rows
    QString m_rfcEmisor;
    // The rows of the next page, and its verification text.
    QStringList m_columnas;
    QList<QVariantList> m_filasDoc;
    int m_colQR = -1;
    QByteArray m_textoQR;
    mutable std::mutex m_mutex;
    QByteArray m_qr;
    std::condition_variable m_cambio;
    QByteArray m_ruta;
    bool m_pendiente = false, m_fin = false, m_ok = false;
    double m_cpu = 0;
    std::thread m_hilo; // last: started once the rest is made
};

} // namespace nuv::bench
