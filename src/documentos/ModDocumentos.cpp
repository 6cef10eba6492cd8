#include "documentos/ModDocumentos.h"

#include "shell/core/HoraMexico.h"
#include "cfdi33/Escritor33.h"
#include "cfdi40/ArchivoTimbrado40.h"
#include "cfdi40/ArchivoUTF8.h"
#include "cfdi40/Generacion40.h"
#include "cfdi40/ReservaDocumento.h"
#include "documentos/Documentos.h"
#include "documentos/EnvioCorreo.h"
#include "invoicing/Guardado.h"
#include "pagos/CargadorPago40.h"
#include "platform/db/Db.h"
#include "platform/text/Trim.h"
#include "platform/ui/MessageBox.h"
#include "printing/Factura40.h"
#include "printing/Factura33.h"
#include "printing/ImprimirRetenciones.h"
#include "printing/VistaPrevia.h"
#include "retenciones/GuardadoRetenciones.h"
#include "retenciones/Retencion10.h"
#include "shell/common/AmountInWords.h"
#include "shell/core/Sistema.h"
#include "signing/db/RegistroSeries.h"
#include "stamping/Despachador.h"
#include "stamping/TextoQR.h"

namespace nuv::documentos {

namespace {

const QString kPagos = QStringLiteral("PAGOS");
const QString kTraslados = QStringLiteral("TRASLADOS");
const QString kNotasCred = QStringLiteral("NOTASCRED");

bool tablaConocida(const QString &tabla)
{
    for (const TipoDocumento &t : TiposDocumento())
        if (t.tabla == tabla)
            return true;
    return false;
}

void aviso(const QString &texto)
{
    if (!texto.trimmed().isEmpty())
        ui::messages().warning(texto, kTituloDocumentos);
}

} // namespace

std::optional<DocumentoGuardado> LeerDocumentoGuardado(db::Db &db, const QString &tabla, const QString &serie, qint32 folio,
                                                       QString *error)
{
    if (!tablaConocida(tabla))
        return std::nullopt;
    const bool ret = tabla == kTablaRetenciones;
    // A document is rebuilt only from complete rows: its generation record,
    // its branch and (but for a withholding receipt) at least one line, and
    // for a payment receipt its payment. Without them nothing is produced.
    // The table names come from the fixed list above.
    const QString lineas = tabla == kPagos            ? QStringLiteral("DETPAGOS")
                           : tabla == kNotasCred      ? QStringLiteral("DETNCRED")
                           : tabla == kTraslados      ? QStringLiteral("DETTRASLADOS")
                                                      : QStringLiteral("DETFAC");
    const QString completo =
        QStringLiteral(" AND EXISTS (SELECT 1 FROM SUCURSALES S WHERE S.SUCURSAL = H.SUCURSAL)") +
        (ret ? QString()
             : QStringLiteral(" AND EXISTS (SELECT 1 FROM %1 C WHERE C.SERIE = H.SERIE AND C.FOLIO = H.FOLIO)").arg(lineas)) +
        (tabla == kPagos
             ? QStringLiteral(" AND EXISTS (SELECT 1 FROM RECEPCION_PAGOS E WHERE E.SERIE = H.SERIE AND E.FOLIO = H.FOLIO)")
             : QString());
    const QString sql =
        (ret ? QStringLiteral("SELECT COALESCE(H.VERSION, '1.0') AS VERSIONCFDI, H.CANCELADA, '' AS COMPLEMENTO, H.FECHA, "
                              "D.UUID, D.XMLSELLADO FROM RETENCIONES H INNER JOIN DATOSELECTRONICA D "
                              "ON D.SERIE = H.SERIE AND D.FOLIO = H.FOLIO WHERE H.SERIE = ? AND H.FOLIO = ?")
             : QStringLiteral("SELECT H.VERSIONCFDI, H.CANCELADA, H.COMPLEMENTO, H.FECHA, D.UUID, D.XMLSELLADO FROM %1 H "
                              "INNER JOIN DATOSELECTRONICA D ON D.SERIE = H.SERIE AND D.FOLIO = H.FOLIO "
                              "WHERE H.SERIE = ? AND H.FOLIO = ?")
                   .arg(tabla)) +
        completo;
    db::Query q = db.query(sql, {text::vbTrim(serie), folio});
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    DocumentoGuardado d;
    d.tabla = tabla;
    d.serie = text::vbTrim(serie);
    d.folio = folio;
    d.version = text::vbTrim(q.text(QStringLiteral("VERSIONCFDI")));
    d.cancelada = q.integer(QStringLiteral("CANCELADA")) != 0;
    d.complemento = text::vbTrim(q.text(QStringLiteral("COMPLEMENTO")));
    d.uuid = text::vbTrim(q.text(QStringLiteral("UUID")));
    d.fecha = q.dateTime(QStringLiteral("FECHA")).date();
    d.conXmlSellado = !q.text(QStringLiteral("XMLSELLADO")).trimmed().isEmpty();
    return d;
}

int DiasDesdeGeneracion(const QDate &fecha, const QDate &hoy)
{
    return fecha.isValid() && hoy.isValid() ? int(fecha.daysTo(hoy)) : 0;
}

std::optional<ArchivosDocumento> ArchivosDe(db::Db &db, const QString &serie, qint32 folio)
{
    const auto s = signing::LeerSerieCsd(db, text::vbTrim(serie));
    if (!s)
        return std::nullopt;
    const QString base = text::vbTrim(serie) + QString::number(folio);
    return ArchivosDocumento{signing::RutaDocumentoSerie(s->ruta, base + QStringLiteral(".PDF")),
                             signing::RutaDocumentoSerie(s->ruta, base + QStringLiteral(".xml"))};
}

ModDocumentos::ModDocumentos(ContextoDocumentos ctx) : m_ctx(std::move(ctx)) {}

void ModDocumentos::RegenerarDocumento(const QString &modo, const QString &tabla, const QString &serie, qint32 folio)
{
    IntentoTimbrado = QStringLiteral("NO");
    if (!tablaConocida(tabla)) {
        ui::messages().warning(kMsgTipoInvalido, kTituloDocumentos);
        return;
    }
    DocumentoTimbrado = false;
    QString e;
    const auto d = LeerDocumentoGuardado(db(), tabla, serie, folio, &e);
    if (!d) {
        aviso(e);
        return;
    }
    ComplementoDocumento = d->complemento;

    if (modo == QLatin1String("PDF")) {
        if (d->uuid.isEmpty() && !d->cancelada)
            TimbrarDocumentoPendiente(*d);
        else
            DocumentoTimbrado = true;
        if (IntentoTimbrado == QLatin1String("SI") || DocumentoTimbrado) {
            // The printout reads the stored stamp, so it follows the attempt.
            const auto despues = LeerDocumentoGuardado(db(), tabla, serie, folio);
            ImprimirDocumento(despues ? *despues : *d);
        }
        return;
    }

    if (d->uuid.isEmpty()) {
        ui::messages().warning(kMsgNoTimbrado, kTituloDocumentos);
        return;
    }
    const QString propuesto = QStringLiteral("Duplicado") + d->serie + QString::number(folio) + QStringLiteral(".XML");
    RutaDuplicadoXML = m_ctx.guardarComo ? m_ctx.guardarComo(propuesto) : QString();
    // A cancelled dialog writes nothing: no name must ever fall back on the
    // stamped original.
    if (RutaDuplicadoXML.trimmed().isEmpty())
        return;
    if (!EscribirDuplicado(*d, RutaDuplicadoXML, &e)) {
        aviso(e);
        return;
    }
    // A withholding receipt's writers confirm nothing.
    if (tabla == kTablaRetenciones)
        return;
    buscar();
    ui::messages().plain(QStringLiteral("Documento Generado ") + tabla + QStringLiteral("  ") + RutaDuplicadoXML);
}

bool ModDocumentos::EscribirDuplicado(const DocumentoGuardado &d, const QString &ruta, QString *error)
{
    if (d.tabla == kTablaRetenciones) {
        if (d.version == QLatin1String("1.0")) {
            // Written again from its rows, only when they still give the sealed cadena.
            const retenciones::ResultadoXml10 r =
                retenciones::ArchivoXMLRetenciones10(db(), d.serie, d.folio, ruta, m_ctx.carpetaPrograma);
            if (!r.ok)
                *error = r.error;
            return r.ok;
        }
        if (d.version != QLatin1String("2.0"))
            return true;
        return escribirFinal(d, ruta, error);
    }
    if (d.version.isEmpty())
        return cfdi33::EscribirArchivoTimbrado33(db(), d.serie, d.folio, ruta, error);
    return escribirFinal(d, ruta, error);
}

// The stamped file of the document: the stored stamped bytes (with the
// receiver's addenda for a CFDI), at ruta or, when empty, in the series' folder.
bool ModDocumentos::escribirFinal(const DocumentoGuardado &d, const QString &ruta, QString *error)
{
    QStringList avisos;
    bool ok = false;
    if (d.tabla == kTablaRetenciones) {
        db::Query q = db().query(QStringLiteral("SELECT XMLTIMBRADO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                                 {d.serie, d.folio});
        const QString timbrado = q.ok() && q.next() ? q.text(QStringLiteral("XMLTIMBRADO")) : QString();
        q = db::Query();
        if (timbrado.trimmed().isEmpty()) {
            // Stamped before its stamped file was kept: written again from
            // its rows, its seal and its stamp.
            const retenciones::ResultadoXml10 r =
                retenciones::ArchivoXMLRetenciones20(db(), d.serie, d.folio, ruta, m_ctx.carpetaPrograma);
            if (!r.ok)
                *error = r.error;
            return r.ok;
        }
        QString destino = ruta;
        if (destino.trimmed().isEmpty()) {
            const auto a = ArchivosDe(db(), d.serie, d.folio);
            if (!a) {
                *error = QStringLiteral("La Serie %1 no cuenta con una ruta.").arg(d.serie);
                return false;
            }
            destino = a->xml;
        }
        return cfdi40::GuardarArchivo(destino, cfdi40::ConMarcaUtf8(timbrado.toUtf8()), error);
    }
    if (d.tabla == kPagos)
        ok = pagos::EscribirArchivoTimbradoPago40(db(), d.serie, d.folio, ruta, error, &avisos);
    else
        ok = cfdi40::EscribirArchivoTimbrado40(db(), d.serie, d.folio, ruta, error, &avisos);
    if (ok && !avisos.isEmpty())
        aviso(avisos.join(QLatin1Char('\n')));
    return ok;
}

void ModDocumentos::TimbrarDocumentoPendiente(const DocumentoGuardado &d)
{
    const QDate hoy = m_ctx.hoy ? m_ctx.hoy() : shell::HoyMexico();
    const QString aviso72 = DiasDesdeGeneracion(d.fecha, hoy) > 3 ? kMsg72Horas : kMsgDocumentoNoTimbrado;
    if (!ui::messages().warningQuestion(aviso72 + kMsgIntentarTimbrar, {})) {
        IntentoTimbrado = QStringLiteral("NO");
        return;
    }

    if (d.tabla == kTablaRetenciones) {
        if (d.version == QLatin1String("1.0")) {
            ui::messages().warning(kMsgRetenciones10, kTituloDocumentos);
            DocumentoTimbrado = false;
        } else {
            TimbrarRetencion20(d);
        }
        IntentoTimbrado = QStringLiteral("SI");
        return;
    }

    if (!signing::LeerSerieCsd(db(), d.serie))
        return;
    if (d.version != QLatin1String("4.0")) {
        ui::messages().warning(kMsgVersion33, kTituloDocumentos);
        return;
    }
    // One workstation at a time stamps a document or seals it again: this
    // one holds it until its stamp, or the refusal, is stored, also across
    // the transaction that seals it again.
    const cfdi40::ReservaDocumento reserva(db(), text::vbTrim(d.serie), d.folio);
    if (!reserva.tomada()) {
        DocumentoTimbrado = false;
        aviso(reserva.error());
        return;
    }
    const QString doc = d.serie + QString::number(d.folio);
    if (d.conXmlSellado) {
        // The sealed bytes stored at generation go to the PAC, whatever their
        // age: the PAC decides. Once stamped the list shows it as such.
        QString final;
        const bool escrito = timbrarSellado(d, &final);
        if (DocumentoTimbrado) {
            buscar();
            if (escrito)
                ui::messages().plain(QStringLiteral("Documento Generado ") + d.tabla + QStringLiteral("  ") + final);
        }
    } else if (const QString previo = stamping::PacQuizaTimbro(db(), d.serie, d.folio); !previo.isEmpty()) {
        // Sealing it again would make another document of the one that PAC may hold.
        DocumentoTimbrado = false;
        aviso(stamping::kMsgQuizaTimbrado.arg(previo, doc));
    } else {
        GenerarXMLDocumento(d);
    }
    IntentoTimbrado = QStringLiteral("SI");
}

void ModDocumentos::TimbrarRetencion20(const DocumentoGuardado &d)
{
    DocumentoTimbrado = false;
    // One workstation at a time stamps a receipt or seals it again, as an
    // invoice.
    const cfdi40::ReservaDocumento reserva(db(), text::vbTrim(d.serie), d.folio);
    if (!reserva.tomada()) {
        aviso(reserva.error());
        return;
    }
    const QString doc = d.serie + QString::number(d.folio);
    if (!d.conXmlSellado) {
        // Stored before its sealed bytes were kept: its 2.0 XML is written
        // again from its rows, with its own date, unless a PAC may hold a
        // stamp of it (sealing it again would make another document of it).
        if (const QString previo = stamping::PacQuizaTimbro(db(), d.serie, d.folio); !previo.isEmpty()) {
            aviso(stamping::kMsgQuizaTimbrado.arg(previo, doc));
            return;
        }
        retenciones::ContextoRetencion ctx;
        ctx.series = m_ctx.series;
        ctx.usuario = m_ctx.usuario;
        ctx.equipo = m_ctx.equipo;
        QStringList errores;
        if (!retenciones::SellarRetencionGuardada(db(), ctx, d.serie, d.folio, &errores)) {
            aviso(errores.join(QLatin1Char('\n')));
            return;
        }
    }
    // The sealed, unstamped file first, as the generation writes it; without
    // it nothing is stamped.
    QString e;
    if (retenciones::EscribirXmlRetencion(db(), d.serie, d.folio, {}, &e).isEmpty()) {
        aviso(e);
        return;
    }
    timbre = stamping::TimbrarRetencionesMultiPac(m_ctx.pac, d.serie, d.folio);
    DocumentoTimbrado = timbre->timbrado();
    if (DocumentoTimbrado && !escribirFinal(d, {}, &e))
        aviso(e);
    if (!DocumentoTimbrado)
        aviso(timbre->mensaje);
}

bool ModDocumentos::finalizarTimbrado(const DocumentoGuardado &d, QString *final)
{
    const cfdi40::ResultadoGeneracion r =
        cfdi40::GenerarCFDI(db(), contextoGeneracion(d.tabla), d.serie, d.folio, cfdi40::ModoGeneracion::Generar, {});
    aviso((r.errores + r.avisos).join(QLatin1Char('\n')));
    if (!r.ok || !r.errores.isEmpty())
        return false;
    *final = r.rutaXml;
    return true;
}

bool ModDocumentos::timbrarSellado(const DocumentoGuardado &d, QString *final)
{
    // The sealed bytes stored at generation go to the PAC unchanged; the
    // stamped document is then finished from its stored stamp.
    timbre = stamping::TimbrarMultiPac(m_ctx.pac, d.serie, d.folio);
    DocumentoTimbrado = timbre->timbrado();
    if (DocumentoTimbrado)
        return finalizarTimbrado(d, final);
    aviso(timbre->mensaje);
    return false;
}

void ModDocumentos::GenerarXMLDocumento(const DocumentoGuardado &d)
{
    DocumentoTimbrado = false;
    if (!m_ctx.series) {
        aviso(QStringLiteral("No se pueden abrir los certificados de las series en este equipo: el documento %1%2 no se "
                             "puede sellar.")
                  .arg(d.serie)
                  .arg(d.folio));
    } else {
        // Written again from the database, with its own date, and stamped.
        const cfdi40::ResultadoGeneracion r =
            cfdi40::GenerarCFDI(db(), contextoGeneracion(d.tabla), d.serie, d.folio, cfdi40::ModoGeneracion::Generar, {});
        QString final;
        if (r.ok)
            timbrarSellado(d, &final);
        else
            aviso(r.errores.join(QLatin1Char('\n')));
    }
    buscar();
}

cfdi40::ContextoGeneracion ModDocumentos::contextoGeneracion(const QString &tabla) const
{
    cfdi40::ContextoGeneracion g;
    g.series = m_ctx.series;
    g.usuario = m_ctx.usuario;
    g.equipo = m_ctx.equipo;
    if (tabla == kPagos)
        g.cargar = pagos::CargarComprobantePago40;
    return g;
}

QStringList ModDocumentos::CompletarDocumentosTimbrados()
{
    QStringList avisos;
    for (const DocumentoIncompleto &x : DocumentosTimbradosIncompletos(db())) {
        const QString doc = x.serie + QString::number(x.folio);
        QStringList problemas;
        if (x.tabla == kTablaRetenciones) {
            DocumentoGuardado d;
            d.tabla = x.tabla;
            d.serie = x.serie;
            d.folio = x.folio;
            QString e;
            if (x.sinArchivo) {
                if (escribirFinal(d, {}, &e))
                    db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET FINALPENDIENTE = 0 WHERE SERIE = ? AND FOLIO = ?"),
                              {x.serie, x.folio});
                else
                    problemas << e;
            }
            if (x.sinQr)
                if (const auto a = stamping::GenerarQRDocumento(db(), x.serie, x.folio))
                    problemas << *a;
            if (x.sinMarca && problemas.isEmpty() &&
                !db().exec(QStringLiteral("UPDATE RETENCIONES SET GENFACTURA = 'A' WHERE SERIE = ? AND FOLIO = ?"), {x.serie, x.folio}))
                problemas << db().lastError();
        } else {
            const cfdi40::ResultadoGeneracion r =
                cfdi40::GenerarCFDI(db(), contextoGeneracion(x.tabla), x.serie, x.folio, cfdi40::ModoGeneracion::Generar, {});
            problemas << r.errores << r.avisos;
        }
        if (!problemas.isEmpty())
            avisos << QStringLiteral("%1: %2").arg(doc, problemas.join(QLatin1Char(' ')));
    }
    return avisos;
}

void ModDocumentos::ImprimirDocumento(const DocumentoGuardado &d)
{
    printing::ServiciosImpresion s;
    s.crearDiseno = printing::CrearDiseno40(db());
    s.importeConLetra = &shell::ImporteConLetra;
    s.carpetaPrograma = m_ctx.carpetaPrograma;
    s.reporteDetallado = shell::sistema().ReporteDetallado;
    s.mostrar = m_ctx.mostrar;
    printing::ArgumentosImpresion a;
    a.version = d.version;
    a.serie = d.serie;
    a.folio = d.folio;
    a.desglose = 1;
    a.incluirAddenda = 0;
    a.vistaPrevia = false;
    const bool recienTimbrado = IntentoTimbrado == QLatin1String("SI") && DocumentoTimbrado;
    if (d.tabla == kTablaRetenciones) {
        // Withholding receipts have their own drivers, chosen by the stored version.
        printing::ArgumentosRetencion r;
        r.serie = d.serie;
        r.folio = d.folio;
        if (recienTimbrado) {
            r.opcion = 1;
            const printing::ResultadoImpresion pdf = printing::ImprimirRetencion(db(), r, s);
            if (!pdf.ok)
                aviso(pdf.error);
        }
        r.opcion = 0;
        r.permanecerAbierto = true;
        const printing::ResultadoImpresion vista = printing::ImprimirRetencion(db(), r, s);
        if (!vista.ok)
            aviso(vista.error);
        return;
    }
    if (recienTimbrado) {
        // The PDF into the series' folder, then the layout on screen.
        a.opcion = 1;
        a.permanecerAbierto = false;
        const printing::ResultadoImpresion r = printing::ImprimirDocumento40(db(), d.tabla, a, {}, s);
        if (!r.ok)
            aviso(r.error);
    }
    if (d.tabla == kNotasCred && !ComplementoDocumento.isEmpty())
        return;
    a.opcion = 0;
    a.permanecerAbierto = true;
    const printing::ResultadoImpresion r = printing::ImprimirDocumento40(db(), d.tabla, a, {}, s);
    if (!r.ok)
        aviso(r.error);
}

void ModDocumentos::EnviarDocumentoCorreo(const QString &tabla, const QString &serie, qint32 folio, const QString &nombre,
                                          const QString &correo)
{
    const auto archivos = ArchivosDe(db(), serie, folio);
    if (!archivos) {
        ui::messages().warning(QStringLiteral("La Serie ") + serie + QStringLiteral(" no cuenta con una ruta."),
                               kTituloDocumentos);
        return;
    }
    const QString asunto = tabla + QLatin1Char('/') + text::vbTrim(serie) + QString::number(folio) + QLatin1Char(' ') +
                           text::vbTrim(nombre);
    EnviaCorreoComprobante(db(), correo, asunto, QString(), archivos->pdf, archivos->xml, m_ctx.ventana);
}

} // namespace nuv::documentos
