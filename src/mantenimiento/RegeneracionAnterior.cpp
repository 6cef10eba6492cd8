/*
 * Checks a range of folios of one serie and then exports it, giving one status line per document.
 * CorrerAnterior repeats none of the checks of ValidarAnterior, so it has to follow a validation
 * that returned nothing. Both get the header table from TablaDeSerieSucursal, and its name goes
 * straight into their SQL text. In the run, withholding receipts go to exportaRetencion, which is
 * not given the chosen folder. The other documents are read by LeerDocumentoRegenerable, get their
 * stamp fields back from regeneraTimbre11 when the QR image is missing, and are written by
 * RegenerarDocumento.
 */
#include "mantenimiento/RegeneracionAnterior.h"

#include "mantenimiento/Regeneracion.h"
#include "platform/db/Db.h"
#include "platform/text/Trim.h"
#include "printing/ConsultaImpresion.h"
#include "printing/ImprimirRetenciones.h"
#include "stamping/AlmacenTimbre.h"
#include "retenciones/Retencion10.h"

#include <QDir>

namespace nuv::mantenimiento {

namespace {

// Folders compared as the user sees them: letter case and a trailing
// separator aside.
QString carpetaComparable(const QString &c)
{
    // On Windows backslashes become slashes first, so "C:\Xml\" and "c:/xml" both end as "c:/xml".
    // The comparison is one of text alone; the file system is not asked.
    QString r = QDir::fromNativeSeparators(c.trimmed());
    // A loop, since several separators may close the path: "c:/xml//" ends as "c:/xml". A root of
    // "/" alone becomes empty.
    while (r.endsWith(QLatin1Char('/')))
        r.chop(1);
    return r.toLower();
}

// A stamped withholding receipt of version 1.0 written again by its own
// writer and printout, both into the series' folder. Empty when done, else
// the reason.
QString exportaRetencion(db::Db &db, const QString &serie, qint32 folio, const QString &carpetaPrograma)
{
    // COALESCE lets a receipt stored with a NULL VERSION count as 1.0; a VERSION of blanks is
    // trimmed to nothing and refused below.
    const QString version =
        db.scalar(QStringLiteral("SELECT COALESCE(VERSION, '1.0') FROM RETENCIONES WHERE SERIE = ? AND FOLIO = ?"), {serie, folio})
            .toString()
            .trimmed();
    if (version != QLatin1String("1.0"))
        return QStringLiteral("la retención es de la versión %1; se exporta desde el explorador de documentos").arg(version);
    // The XML comes first: when it fails, its error is the answer and no PDF is tried.
    const retenciones::ResultadoXml10 x = retenciones::ArchivoXMLRetenciones10(db, serie, folio, QString(), carpetaPrograma);
    if (!x.ok)
        return x.error;
    printing::ArgumentosRetencion a;
    a.serie = serie;
    a.folio = folio;
    a.opcion = 1;
    printing::ServiciosImpresion servicios;
    servicios.carpetaPrograma = carpetaPrograma;
    // The receipt is printed with the services ExportarPdf hands to the lambda, not with the local
    // servicios; db and the arguments are held by reference.
    return ExportarPdf(servicios, [&](const printing::ServiciosImpresion &s) {
        return printing::ImprimirRetenciones10(db, a, s);
    });
}

// The stamp fields of a document whose QR image is missing, read again from
// its stored stamp text, then its QR image. Nothing is written for a PAC's
// error answer, a text that is not a stamp, a stamp that is not this
// document's (its SelloCFD is not the seal) or one whose folio fiscal is not
// the one already stored.
void regeneraTimbre11(db::Db &db, const DocumentoRegenerable &d, const QString &timbrado)
{
    if (timbrado.contains(QLatin1String("Error")))
        return;
    const std::optional<stamping::Timbre> t = stamping::LeerTimbre(timbrado.toUtf8());
    if (!t)
        return;
    db::Query q = db.query(QStringLiteral("SELECT SELLO, UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio});
    if (!q.next())
        return;
    const QString uuid = q.text(QStringLiteral("UUID")).trimmed();
    // Seals must match letter for letter, while the folio fiscal is compared without regard to
    // case. A document with no UUID stored passes, which is how a lost one is filled in again.
    if (q.text(QStringLiteral("SELLO")).trimmed() != t->selloCFD.trimmed() ||
        (!uuid.isEmpty() && uuid.compare(t->uuid, Qt::CaseInsensitive) != 0))
        return;
    // Drops the finished SELECT, so that it is not still open on this row when the UPDATE writes
    // it. The UUID was copied out before.
    q = db::Query();
    if (!db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET TIMBRADO = ?, SELLOSAT = ?, CERTIFICADOSAT = ?, FECHATIMBRADO = ?, "
                                "UUID = ? WHERE SERIE = ? AND FOLIO = ?"),
                 {timbrado, t->selloSAT, t->noCertificadoSAT, t->fechaTimbrado, t->uuid, d.serie, d.folio}))
        return;
    // Has to come after the UPDATE, because the image is made from the values as stored. A failure
    // here is not reported: its text is dropped and the export goes on.
    RegenerarImagenQR(db, d, timbrado);
}

} // namespace

// Both sides are trimmed and then compared exactly, case included. The loop runs to its end
// instead of stopping at the first match: a serie "A" held in both SERIEFACTURA and SERIEPAGO
// gives PAGOS.
QString TablaDeSerieSucursal(db::Db &db, const QString &sucursal, const QString &serie)
{
    // The second names are the only texts this function can return besides an empty one. Callers
    // put them into SQL without quoting, so an entry must be a plain table name.
    static const QPair<const char *, const char *> columnas[] = {
        {"SERIEFACTURA", "FACTURAS"},        {"SERIENOTACREDITO", "NOTASCRED"}, {"SERIENOTACARGO", "NOTASCARGO"},
        {"SERIENOTADESCUENTO", "NOTASDESC"}, {"SERIERET", "RETENCIONES"},      {"SERIEPAGO", "PAGOS"},
    };
    db::Query q = db.query(QStringLiteral("SELECT SERIEFACTURA, SERIENOTACREDITO, SERIENOTACARGO, SERIENOTADESCUENTO, SERIERET, "
                                          "SERIEPAGO FROM SUCURSALES WHERE SUCURSAL = ?"),
                           {sucursal});
    if (!q.next())
        return {};
    const QString s = text::vbTrim(serie);
    QString tabla;
    for (const auto &[columna, t] : columnas) {
        const QString valor = text::vbTrim(q.text(QLatin1String(columna)));
        // The test for an empty value keeps a blank serie from matching a column the branch has
        // not filled in.
        if (!valor.isEmpty() && valor == s)
            tabla = QLatin1String(t);
    }
    return tabla;
}

QString TextoAddendaAnterior(db::Db &db, const QString &serie, qint32 folio)
{
    return printing::TextoAddendaDocumento(db, serie, folio);
}

// Stops at the first check that fails, so later ones can lean on earlier ones: the CLAFIEL row
// that proves the serie also gives the folder compared further down. Nothing returned means the
// run may start.
std::optional<FalloValidacion> ValidarAnterior(db::Db &db, const SolicitudAnterior &s)
{
    const QString serie = text::vbTrim(s.serie);
    db::Query c = db.query(QStringLiteral("SELECT RUTA FROM CLAFIEL WHERE SERIE = ?"), {serie});
    if (!c.next())
        return FalloValidacion{QStringLiteral("La serie no es válida"), QStringLiteral("cmbSerie")};
    if (s.ubicacion.trimmed().isEmpty())
        return FalloValidacion{QStringLiteral("Debe especificar una ruta"), QStringLiteral("txtUbicacion")};
    if (carpetaComparable(s.ubicacion) == carpetaComparable(c.text(QStringLiteral("RUTA"))))
        return FalloValidacion{QStringLiteral("La ruta especificada debe ser diferente a la de los documentos electrónicos"),
                               QStringLiteral("txtUbicacion")};
    const QString tabla = TablaDeSerieSucursal(db, s.sucursal, serie);
    if (tabla.isEmpty())
        return FalloValidacion{QStringLiteral("La serie especificada no esta relacionada con ningun documento"),
                               QStringLiteral("cmbSerie")};
    // The table name comes from the fixed list of TablaDeSerieSucursal.
    const QVariant cuenta = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE FOLIO >= ? AND FOLIO <= ? AND SERIE = ?").arg(tabla),
                                      {s.folioInicial, s.folioFinal, serie});
    if (!cuenta.isValid())
        return FalloValidacion{QStringLiteral("El rango de folios no es válido"), QStringLiteral("TDBNFolioInicial")};
    // A first folio above the last counts nothing, and so finds nothing.
    const qint64 n = cuenta.toLongLong();
    // The count must equal the length of the range: 10 to 14 needs 5 rows, and with folio 12
    // missing the 4 found are refused. The test for zero is needed as well: 11 to 10 counts 0 and
    // its length is also 0. The subtraction is done in 64 bits so that it cannot overflow.
    if (n <= 0 || n != qint64(s.folioFinal) - s.folioInicial + 1)
        return FalloValidacion{QStringLiteral("No se encontraron todos los folios especificados"), QStringLiteral("TDBNFolioInicial")};
    return std::nullopt;
}

// A document that fails becomes an error line and the loop goes on with the next folio; nothing
// ends the run early.
QStringList CorrerAnterior(db::Db &db, const SolicitudAnterior &s, const std::function<void(const QString &)> &alAgregar)
{
    // Each line is told as soon as its document is done.
    struct Lineas : QStringList {
        // Only a reference is kept, which is enough because the callback, even the default one,
        // outlives this call.
        const std::function<void(const QString &)> &avisa;
        explicit Lineas(const std::function<void(const QString &)> &a) : avisa(a) {}
        // Hides the operator of QStringList, so lines must be added with << to be told; a direct
        // append would store the line without calling the callback.
        Lineas &operator<<(const QString &l)
        {
            append(l);
            // The default callback is empty, and calling an empty std::function throws.
            if (avisa)
                avisa(l);
            return *this;
        }
    } lineas(alAgregar);
    const QString serie = text::vbTrim(s.serie);
    // Resolved once for the whole range. An empty name would leave the header query below without
    // a table, which is why validation must have passed.
    const QString tabla = TablaDeSerieSucursal(db, s.sucursal, serie);
    for (qint32 folio = s.folioInicial; folio <= s.folioFinal; ++folio) {
        const QString doc = serie + QString::number(folio);
        if (tabla == QLatin1String("RETENCIONES")) {
            // The regenerate mode has nothing to seal or stamp for them.
            if (!s.exportar) {
                lineas << QStringLiteral("Error: %1: las retenciones no se regeneran; se exportan").arg(doc);
                continue;
            }
            // The LEFT JOIN keeps a receipt that has no DATOSELECTRONICA row, so it still counts
            // as found and goes on to the stamp test.
            db::Query h = db.query(QStringLiteral("SELECT R.FECHA, D.TIMBRADO FROM RETENCIONES R LEFT JOIN DATOSELECTRONICA D "
                                                  "ON D.SERIE = R.SERIE AND D.FOLIO = R.FOLIO WHERE R.SERIE = ? AND R.FOLIO = ?"),
                                   {serie, folio});
            // An invalid date has year 0 in Qt, so a receipt without a usable FECHA is handled
            // like an old one.
            if (!h.next() || h.dateTime(QStringLiteral("FECHA")).date().year() <= 2010) {
                lineas << QStringLiteral("No hay  Generados en el Rango Ingresado");
                continue;
            }
            if (h.text(QStringLiteral("TIMBRADO")).trimmed().isEmpty()) {
                lineas << QStringLiteral("El Documento : %1 No esta Timbrado ").arg(doc);
                continue;
            }
            const QString fallo = exportaRetencion(db, serie, folio, s.carpetaPrograma);
            lineas << (fallo.isEmpty() ? QStringLiteral("Documento : %1 Exportado Ok ").arg(doc)
                                       : QStringLiteral("Error: %1: %2").arg(doc, fallo));
            continue;
        }
        // Documents of 2010 and before are not regenerated.
        db::Query h = db.query(QStringLiteral("SELECT FECHA FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(tabla), {serie, folio});
        const bool existe = h.next() && h.dateTime(QStringLiteral("FECHA")).date().year() > 2010;
        QString e;
        const std::optional<DocumentoRegenerable> d = existe ? LeerDocumentoRegenerable(db, serie, folio, &e) : std::nullopt;
        if (!existe || !d) {
            // In regenerate mode a folio that is absent, too old or unreadable is passed over
            // without a line, so the result can be shorter than the range.
            if (s.exportar)
                lineas << QStringLiteral("No hay  Generados en el Rango Ingresado");
            continue;
        }
        if (!s.exportar) {
            // Sealing and stamping again is refused: the stored row stays.
            if (d->timbrado)
                lineas << QStringLiteral("Error: %1: el documento está timbrado; no se vuelve a sellar ni a timbrar").arg(doc);
            else if (d->version == kVersion33)
                lineas << QStringLiteral("Error: %1: Ya no es Posible Timbrar Documentos Versión 3.3").arg(doc);
            else
                lineas << QStringLiteral("Error: %1: el documento no está timbrado; genérelo desde el explorador de documentos").arg(doc);
            continue;
        }
        // d->timbrado rests on the UUID, but the export needs the stamp text itself; a document
        // with a UUID and no TIMBRADO ends here.
        const QString timbrado =
            db.scalar(QStringLiteral("SELECT TIMBRADO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {serie, folio}).toString();
        if (timbrado.trimmed().isEmpty()) {
            lineas << QStringLiteral("El Documento : %1 No esta Timbrado ").arg(doc);
            continue;
        }
        std::optional<DocumentoRegenerable> actual = d;
        if (!d->conImagenQR) {
            regeneraTimbre11(db, *d, timbrado);
            // Read again because regeneraTimbre11 may have stored a UUID and an image. If this
            // read fails, the document goes on as it was read before.
            actual = LeerDocumentoRegenerable(db, serie, folio, &e);
            if (!actual)
                actual = d;
        }
        // A copy for each document, so the addenda text of one does not reach the next or the
        // request.
        OpcionesPdf pdf = s.pdf;
        pdf.textoAddenda = TextoAddendaAnterior(db, serie, folio);
        const HechoDocumento r = RegenerarDocumento(db, *actual, RegenerarXmlYPdf, s.ubicacion, s.carpetaPrograma, pdf);
        lineas << (r.fallos.isEmpty() ? QStringLiteral("Documento : %1 Exportado Ok ").arg(doc)
                                      : QStringLiteral("Error: %1: %2").arg(doc, r.fallos.join(QStringLiteral("; "))));
    }
    // Moves the QStringList part of the local type into the result and leaves the callback
    // reference behind.
    return std::move(lineas);
}

} // namespace nuv::mantenimiento
