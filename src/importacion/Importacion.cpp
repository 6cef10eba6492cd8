#include "importacion/Importacion.h"
#include "platform/ui/MessageBox.h"

#include "cfdi40/Generacion40.h"
#include "cfdi40/LoteGeneracion40.h"
#include "importacion/LibroImportacion.h"
#include "importacion/NotasAnteriores.h"
#include "importacion/RevisionImportacion.h"
#include "pagos/CargadorPago40.h"
#include "platform/db/Db.h"
#include "platform/net/Http.h"
#include "printing/ImpresionGenerada.h"
#include "shell/core/Sistema.h"
#include "signing/Sello.h"
#include "stamping/Despachador.h"

#include <QSaveFile>

#include <algorithm>
#include <optional>
#include <vector>

namespace nuv::importacion {

namespace {

// Documents generated between two waits for the disk.
constexpr int kDocumentosPorLote = 50;

// A status line, kept with the run (within the report's limit) and told to
// the window as it happens.
void anotar(const ContextoImportacion &ctx, ResultadoImportacion &r, const QString &linea)
{
    if (r.estado.size() < LimitesImportacion{}.mensajes)
        r.estado << linea;
    else
        ++r.estadoOmitido;
    if (ctx.estado)
        ctx.estado(linea);
}

// A document to generate: saved by this run, or by an earlier one that did
// not finish it. Kept small, since a run holds one for each.
struct Pendiente {
    ClaveLibro clave;
    QString serie;
    qint64 folio = 0;
    bool reanudado = false;
    DocumentoImportado documento() const { return {clave, serie, folio, false, false, false, {}, {}, reanudado}; }
};

// The lines of the documents of an open batch: a document is told done only
// once the batch's end has made it durable, so its line waits for that.
class LineasDelLote {
public:
    LineasDelLote(const ContextoImportacion &ctx, ResultadoImportacion &r) : m_ctx(ctx), m_r(r) {}
    void hecho(int documento, const QString &linea) { m_lineas.push_back({documento, linea, true}); }
    void error(int documento, const QString &linea) { m_lineas.push_back({documento, linea, false}); }
    // A document the batch's end could not keep: its error takes the place of
    // its done line, or follows the line it had.
    void perdido(int documento, const QString &linea)
    {
        for (auto l = m_lineas.begin(); l != m_lineas.end(); ++l)
            if (l->documento == documento) {
                if (l->hecho)
                    l->texto = linea;
                else
                    m_lineas.insert(l + 1, {documento, linea, false});
                return;
            }
        m_lineas.push_back({documento, linea, false});
    }
    void mostrar()
    {
        for (const Linea &l : m_lineas)
            anotar(m_ctx, m_r, l.texto);
        m_lineas.clear();
    }

private:
    struct Linea {
        int documento;
        QString texto;
        bool hecho;
    };
    const ContextoImportacion &m_ctx;
    ResultadoImportacion &m_r;
    std::vector<Linea> m_lineas;
};

QString cuenta(int n)
{
    return (n >= 0 ? QStringLiteral(" ") : QString()) + QString::number(n);
}

// A 3.x note: sealed and written, never stamped (that form is no longer
// stamped); its line says what really happened to it.
void generarNota32(db::Db &db, const ContextoImportacion &ctx, const TipoImportado &tipo, DocumentoImportado &d,
                   int i, LineasDelLote &lineas)
{
    const ResultadoNota32 g =
        GenerarNota32(db, *ctx.series, tipo, d.serie, qint32(d.folio), ctx.usuario.left(15), ctx.nombrePC.left(15));
    d.generado = g.ok;
    d.rutaXml = g.rutaXml;
    d.detalle = g.error;
    if (g.ok)
        lineas.hecho(i, QStringLiteral("Documento Generado OK! Serie:") + d.serie + QStringLiteral(" Folio:") +
                             QString::number(d.folio));
    else
        lineas.error(i, QStringLiteral("Error: ") + d.serie + QString::number(d.folio) + QStringLiteral(": ") + d.detalle);
}

void generar(db::Db &db, const OpcionesImportacion &o, const ContextoImportacion &ctx,
             const std::vector<Pendiente> &pendientes, ResultadoImportacion &r)
{
    cfdi40::ContextoGeneracion cg;
    cg.series = ctx.series;
    cg.usuario = ctx.usuario;
    cg.equipo = ctx.nombrePC.left(15);
    stamping::ContextoPac pac = ctx.pac;
    pac.db = &db;
    const int total = int(pendientes.size());
    // The report's documents are the first ones; the others are told and let go.
    const int listados = int(r.documentos.size());
    if (ctx.limpiarEstado)
        ctx.limpiarEstado();
    // One kept connection to each PAC for the whole run.
    net::ConnectionReuse conexiones;
    // The files of a batch reach the disk together when it ends; a document
    // counts as generated only once its file is there.
    std::optional<cfdi40::LoteGeneracion40> lote;
    LineasDelLote lineas(ctx, r);
    int inicioLote = 0;
    std::vector<DocumentoImportado> delLote; // the open batch's, from inicioLote on
    const auto terminarLote = [&](int fin) {
        QString e;
        if (lote && !lote->terminar(&e)) {
            for (int k = inicioLote; k < fin; ++k) {
                DocumentoImportado &d = delLote[size_t(k - inicioLote)];
                if (!d.generado)
                    continue;
                d.generado = false;
                d.detalle = (d.detalle.isEmpty() ? QString() : d.detalle + QLatin1Char(' ')) + e;
                lineas.perdido(k, QStringLiteral("Error: ") + d.serie + QString::number(d.folio) + QStringLiteral(": ") + e);
            }
        }
        for (int k = inicioLote; k < fin && k < listados; ++k)
            r.documentos[k] = std::move(delLote[size_t(k - inicioLote)]);
        delLote.clear();
        lote.reset();
        lineas.mostrar();
        inicioLote = fin;
    };
    for (int i = 0; i < total; ++i) {
        if (i - inicioLote == kDocumentosPorLote)
            terminarLote(i);
        if (!lote)
            lote.emplace();
        const Pendiente &p = pendientes[size_t(i)];
        if (ctx.progreso && !ctx.progreso(i, total, QStringLiteral("Generando %1 %2").arg(p.serie).arg(p.folio))) {
            terminarLote(i);
            return;
        }
        delLote.push_back(p.documento());
        DocumentoImportado &d = delLote.back();
        if (r.lote.tipo->nota32) {
            generarNota32(db, ctx, *r.lote.tipo, d, i, lineas);
            continue;
        }
        cfdi40::GanchosGeneracion ganchos;
        if (ctx.timbrar)
            ganchos.timbrar = [&pac](const QString &s, qint32 f) { return stamping::TimbrarMultiPac(pac, s, f); };
        QString errorImpresion;
        if (o.imprimir)
            ganchos.imprimir = [&](const cfdi40::TablasDocumento &tablas, const QString &s, qint32 f, const QString &,
                                   cfdi40::ModoGeneracion) {
                // The PDF goes to the series' folder; nothing is shown. A
                // credit note's layout takes neither the addenda nor the
                // breakdown switch: its own defaults. Every layout, the
                // note's too, reads the program-wide detail switch (the
                // window's " Incluir Detalles en PDF") as it stands now.
                const bool nota = tablas.encabezado == QLatin1String("NOTASCRED");
                const printing::ResultadoImpresionGenerada p = printing::ImprimirGenerado40(
                    db, tablas.encabezado, s, f,
                    {ctx.carpetaPrograma, nota ? qint16(0) : o.incluirAddenda, nota ? qint16(0) : o.desglose,
                     qint16(shell::sistema().ReporteDetallado)});
                errorImpresion = p.error;
            };
        const bool pago = r.lote.tipo->documento == kDocumentoPagos;
        const cfdi40::ResultadoGeneracion g =
            pago ? pagos::GenerarCFDIPago(db, cg, d.serie, qint32(d.folio), cfdi40::ModoGeneracion::Generar, ganchos)
                 : cfdi40::GenerarCFDI(db, cg, d.serie, qint32(d.folio), cfdi40::ModoGeneracion::Generar, ganchos);
        d.generado = g.ok;
        d.timbrado = g.timbrado;
        d.rutaXml = g.rutaXml;
        d.impreso = o.imprimir && g.ok && errorImpresion.isEmpty();
        QStringList detalle = g.errores;
        if (g.ok && ctx.timbrar && !g.timbrado)
            detalle << g.timbre.mensaje;
        detalle << g.avisos;
        if (!errorImpresion.isEmpty())
            detalle << QStringLiteral("PDF: ") + errorImpresion;
        detalle.removeAll(QString());
        d.detalle = detalle.join(QLatin1Char(' '));
        if (g.timbrado) {
            ++r.timbrados;
            lineas.hecho(i, QStringLiteral("Documento Timbrado OK! Serie:") + d.serie + QStringLiteral(" Folio:") +
                                 QString::number(d.folio));
        } else if (ctx.timbrar) {
            // A document left unstamped (the PAC refused it, or it never got
            // that far) is told in its box, which the user closes before the
            // next document, then listed. The batch ends first, so the lines
            // before it are shown in their order.
            const QString mensaje = g.ok ? g.timbre.mensaje : d.detalle;
            terminarLote(i + 1); // d goes with its batch
            if (ctx.avisoTimbre)
                ctx.avisoTimbre(mensaje);
            else
                ui::messages().warning(mensaje, QStringLiteral("NuvCFDIF"));
            anotar(ctx, r, QStringLiteral("Error: ") + p.serie + QString::number(p.folio) + QStringLiteral(": ") + mensaje);
        } else {
            lineas.error(i, QStringLiteral("Error: ") + d.serie + QString::number(d.folio) + QStringLiteral(": ") + d.detalle);
        }
    }
    terminarLote(total);
}

// The document an earlier run saved under that key of the workbook, when
// that run did not finish it: not generated, or (stamping on) not stamped;
// one already generated first, for a PAC may hold its stamp. None when the
// key has a finished document already: a copy that earlier builds saved
// again of it is never sealed or stamped too.
std::optional<DocumentoImportado> porTerminar(db::Db &db, const TipoImportado &tipo, const ClaveLibro &clave, bool timbrar)
{
    // Found as the duplicate check found it: a row without a serie too.
    const BusquedaAnterior b = BuscarAnterior(clave, QStringLiteral("H."));
    db::Query q = db.query(QStringLiteral("SELECT H.SERIE, H.FOLIO, H.GENFACTURA, H.CANCELADA, D.UUID FROM %1 H "
                                          "LEFT JOIN DATOSELECTRONICA D ON D.SERIE = H.SERIE AND D.FOLIO = H.FOLIO "
                                          "WHERE %2 ORDER BY CASE WHEN RTRIM(H.GENFACTURA) = 'A' THEN 0 ELSE 1 END, "
                                          "H.SERIE, H.FOLIO")
                               .arg(tipo.encabezado, b.condicion),
                           b.valores);
    std::optional<DocumentoImportado> r;
    while (q.ok() && q.next()) {
        if (q.integer(QStringLiteral("CANCELADA")) != 0)
            continue;
        const bool generado = q.text(QStringLiteral("GENFACTURA")).trimmed() == QLatin1String("A");
        const bool timbrado = !q.text(QStringLiteral("UUID")).trimmed().isEmpty();
        if (timbrado || (generado && (!timbrar || tipo.nota32)))
            return std::nullopt;
        if (r)
            continue;
        r.emplace();
        r->clave = clave;
        r->serie = q.text(QStringLiteral("SERIE")).trimmed();
        r->folio = q.integer(QStringLiteral("FOLIO"));
        r->reanudado = true;
    }
    // A read that did not end whole may have missed a finished document.
    if (!q.ok())
        return std::nullopt;
    return r;
}

} // namespace

QString ResultadoImportacion::resumen() const
{
    if (!mensajeEntrada.isEmpty())
        return mensajeEntrada;
    QString t = QStringLiteral("Total Documentos: ") + cuenta(lote.totalRegistros) + QLatin1Char('\n') +
                QStringLiteral("Total Documentos Duplicados: ") + cuenta(lote.totalDuplicados);
    if (!lote.leido)
        return t;
    t += QLatin1Char('\n') + QStringLiteral("Total Documentos Erroneos:") + cuenta(lote.totalMalRegistrados) +
         QLatin1Char('\n') + QStringLiteral("Total Documentos Registrados: ") + cuenta(lote.totalRegistrados) +
         QLatin1Char('\n') + QStringLiteral("Mensaje de error:") + QLatin1Char('\n') +
         (lote.mensaje.isEmpty() ? kMsgSinErrores + QLatin1Char('\n') : TextoMensaje(lote.mensaje));
    QStringList aparte;
    if (reanudados > 0)
        aparte << RenglonAparte(kMsgReanudados + QString::number(reanudados));
    if (lote.mensajesOmitidos > 0)
        aparte << RenglonAparte(QStringLiteral("... y %1 mensajes más que no se muestran.").arg(lote.mensajesOmitidos));
    if (!aparte.isEmpty()) {
        t = TextoMensaje(QStringList{t} + aparte);
        t.chop(1);
    }
    return t;
}

QString ResultadoImportacion::informe() const
{
    QStringList l;
    l << resumen();
    if (!lote.avisos.isEmpty())
        l << QString() << QStringLiteral("Lectura del libro:") << lote.avisos;
    QStringList rechazados;
    for (const DocumentoLote &d : lote.documentos)
        if (d.estado != EstadoDocumento::Guardado && !d.motivos.isEmpty())
            rechazados << QStringLiteral("Folio %1: %2").arg(d.clave.texto(), d.motivos.join(QLatin1Char(' ')));
    if (!rechazados.isEmpty())
        l << QString() << QStringLiteral("Documentos no importados:") << rechazados;
    if (lote.documentosOmitidos > 0)
        l << QString()
          << QStringLiteral("Los %1 documentos siguientes del libro no se listan en este informe.").arg(lote.documentosOmitidos);
    QStringList guardados;
    for (const DocumentoImportado &d : documentos)
        guardados << QStringLiteral("Folio %1 del libro: %2 %3%4%5")
                         .arg(d.clave.texto(), d.serie)
                         .arg(d.folio)
                         .arg(d.rutaXml.isEmpty() ? QString() : QStringLiteral(" ") + d.rutaXml,
                              d.reanudado ? QStringLiteral(" (guardado en una importación anterior)") : QString());
    if (documentosOmitidos > 0)
        guardados << QStringLiteral("Los %1 documentos guardados siguientes no se listan en este informe.").arg(documentosOmitidos);
    if (!guardados.isEmpty())
        l << QString() << QStringLiteral("Documentos guardados:") << guardados;
    QStringList generacion = estado;
    if (estadoOmitido > 0)
        generacion << QStringLiteral("Las %1 líneas siguientes no se listan en este informe.").arg(estadoOmitido);
    if (!generacion.isEmpty())
        l << QString() << QStringLiteral("Generación y timbrado:") << generacion;
    return l.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool GuardarInforme(const ResultadoImportacion &r, const QString &ruta, QString *error)
{
    QSaveFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(r.informe().toUtf8()) < 0 || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

ResultadoImportacion Importar(db::Db &db, const PerfilImportacion &perfil, const OpcionesImportacion &o,
                              const ContextoImportacion &ctx)
{
    ResultadoImportacion r;
    const TipoImportado *tipo = perfil.tipo(o.tipo);
    // The boxes as they are: a name of blanks names no file, said later.
    if (o.archivo.isEmpty())
        r.mensajeEntrada = kMsgSinArchivo;
    else if (!tipo || !tipo->enLista)
        r.mensajeEntrada = kMsgSinHoja;
    else if (o.sucursal.isEmpty())
        r.mensajeEntrada = kMsgSinSucursal;
    if (!r.mensajeEntrada.isEmpty())
        return r;
    // Without a series of its own the run takes the branch's series of the type.
    QString serieElegida = o.serie.trimmed();
    if (serieElegida.isEmpty() && !tipo->serieSucursal.isEmpty())
        serieElegida = db.scalar(QStringLiteral("SELECT %1 FROM SUCURSALES WHERE %2")
                                     .arg(tipo->serieSucursal, db::Dialect::equalsPadded(QStringLiteral("SUCURSAL"))),
                                 {o.sucursal.trimmed()})
                           .toString()
                           .trimmed();
    // The series must be configured for the branch and type.
    const QVariant serie =
        db.scalar(QStringLiteral("SELECT SERIE FROM CLAFIEL WHERE %1 AND TIPO_DOCUMENTO = ? AND SERIE = ?")
                      .arg(db::Dialect::equalsPadded(QStringLiteral("SUCURSAL"))),
                  {o.sucursal.trimmed(), tipo->clafiel, serieElegida});
    if (!serie.isValid()) {
        r.mensajeEntrada = kMsgSinFoliacion;
        return r;
    }
    const QString serieRun = serie.toString().trimmed();
    // The check shows its own message; the run just ends.
    if (ctx.certificadoVencido && ctx.certificadoVencido(serieRun)) {
        r.certificadoVencido = true;
        return r;
    }

    // The workbook goes piece by piece: each piece is checked and its
    // documents saved before the next one is read.
    // Each series' key is opened once for the whole run: the save pass's
    // checks and the generation seal with it.
    signing::LoteSellos sellos;
    std::optional<LibroImportacion> libro;
    libro.emplace(o.archivo, perfil, o.tipo, o.sucursal);
    r.lote = libro->resumen();
    Lote &lote = r.lote;
    if (!lote.leido)
        return r;
    const qsizetype avisosCarga = lote.avisos.size();
    std::optional<RevisionImportacion> revision;
    revision.emplace(db);
    EntornoImportacion entorno = ctx;
    entorno.desglose = o.desglose;
    entorno.desgloseArticulo = o.desgloseArticulo;
    int antes = 0;
    bool cancelado = false, algunoAceptado = false;
    if (ctx.progreso)
        entorno.progreso = [&](int hechos, int, const QString &texto) {
            cancelado = !ctx.progreso(antes + hechos, libro->documentos(), texto);
            return !cancelado;
        };
    std::vector<Pendiente> pendientes;
    libro->recorrer([&](Lote &tramo) {
        revision->revisar(tramo);
        const int aceptados = tramo.aceptados();
        // Satellite rows of no document are told only in a run that saves.
        if (aceptados > 0 || (tramo.documentos.isEmpty() && algunoAceptado))
            GuardarLote(db, tramo, serieRun, *revision, entorno);
        algunoAceptado = algunoAceptado || aceptados > 0;
        antes += aceptados;
        for (const DocumentoLote &d : std::as_const(tramo.documentos)) {
            if (d.estado == EstadoDocumento::Guardado) {
                revision->guardado(d.clave);
                pendientes.push_back({d.clave, d.serie, d.folio, false});
            } else if (d.estado == EstadoDocumento::Duplicado && o.generar) {
                // What an earlier run saved and did not finish is finished now.
                if (auto x = porTerminar(db, *tipo, d.clave, ctx.timbrar)) {
                    pendientes.push_back({x->clave, x->serie, x->folio, true});
                    ++r.reanudados;
                }
            }
        }
        AcumularTramo(lote, tramo, libro->limites());
        return !cancelado;
    });
    // What the second reading of the sheet found wrong.
    lote.avisos << libro->resumen().avisos.mid(avisosCarga);
    const qsizetype listados = std::min<qsizetype>(qsizetype(pendientes.size()), libro->limites().documentos);
    // The workbook, its kept satellite rows and the checks' caches are done
    // with: the generation holds only its own documents.
    libro.reset();
    revision.reset();
    r.documentos.reserve(listados);
    for (qsizetype i = 0; i < listados; ++i)
        r.documentos.append(pendientes[size_t(i)].documento());
    r.documentosOmitidos = int(qsizetype(pendientes.size()) - listados);
    if (!algunoAceptado && r.reanudados == 0)
        return r;
    if (o.generar)
        generar(db, o, ctx, pendientes, r);
    if (ctx.progreso)
        ctx.progreso(int(pendientes.size()), int(pendientes.size()), QStringLiteral("Terminado"));
    return r;
}

} // namespace nuv::importacion
