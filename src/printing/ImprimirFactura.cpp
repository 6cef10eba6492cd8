/*
 * Turns stored invoices, transfers and payment receipts into a prepared layout and shows it. The
 * three public entry points differ in the class record they hand to one shared routine, which
 * picks the layout, checks the document's data, fills the layout's settings, then its promissory
 * note and extras, and shows it last. Any of those steps may throw, and the shared routine turns
 * the exception into an error text in the result, so callers read a flag and a message. The
 * helpers in the inner namespace build the single lines and amounts, and the service switches
 * choose between their variants. Nothing here reads the database: the values arrive already
 * gathered, with empty optionals for what was not found.
 */
#include "printing/ImprimirFactura.h"
#include "printing/ConsultaImpresion.h"

#include "platform/report/FieldFormat.h"
#include "printing/Factura40.h"
#include "printing/FacturaComplemento33.h"
#include "shell/common/AmountInWords.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>

namespace nuv::printing {

namespace impresion {

// The second blank stands where a minus sign would go, so folio 15 gives "A  15" with two blanks
// and folio -3 gives "A -3" with one.
QString titulo(const QString& serie, qint32 folio)
{
    return serie + QLatin1Char(' ') + (folio >= 0 ? QStringLiteral(" ") : QString()) + QString::number(folio);
}

QString tituloUnBlanco(const QString& serie, qint32 folio)
{
    return serie + QLatin1Char(' ') + QString::number(folio);
}

QString titulo(const ServiciosImpresion& servicios, const QString& serie, qint32 folio)
{
    return servicios.tituloConUnBlanco ? tituloUnBlanco(serie, folio) : titulo(serie, folio);
}

Pagare partirPagare(const QString& texto)
{
    // A text without a slash is taken whole as the interest and leaves the term empty: "3" gives
    // "3%" and no term.
    Pagare p;
    const qsizetype slash = texto.indexOf(QLatin1Char('/'));
    p.interes = (slash < 0 ? texto : texto.left(slash)) + QLatin1Char('%');
    // mid() starts at the slash itself and remove() then drops that slash and any later one, so
    // "3/30 DIAS" leaves "30 DIAS".
    if (slash >= 0)
        p.plazo = texto.mid(slash).remove(QLatin1Char('/'));
    return p;
}

QString fechaPagare(const QDateTime& fecha)
{
    // The month names come from this table and not from Qt's locale, so the text is the same on
    // every machine. month() counts from 1, hence the minus one: 5 March gives "05 de mar".
    static const char* const meses[] = {"ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sep", "oct", "nov", "dic"};
    return fecha.toString(QStringLiteral("dd")) + QStringLiteral(" de ") + QString::fromLatin1(meses[fecha.date().month() - 1]);
}

QString monedaEnLetra(const QString& moneda)
{
    // The SAT key, or the description older documents stored ("Peso
    // Mexicano", "Dólar americano", "Euro"), compared whole and without
    // accents: "Peso chileno" or "Dólar Canadiense" have no word here.
    const QString m = QString(moneda.trimmed().toUpper().normalized(QString::NormalizationForm_D))
                          .remove(QRegularExpression(QStringLiteral("\\p{Mn}")));
    // The oldest documents kept one letter (P, D, E) or the word itself.
    const auto es = [&m](std::initializer_list<const char*> formas) {
        // Whole-text comparison against a text already trimmed, upper-cased and stripped of
        // accents, so the forms listed below must be written in capitals without accents or they
        // can never match.
        return std::any_of(formas.begin(), formas.end(), [&m](const char* f) { return m == QLatin1String(f); });
    };
    if (es({"MXN", "P", "PESOS", "PESO MEXICANO"}))
        return QStringLiteral("PESOS");
    if (es({"USD", "D", "DOLARES", "DOLAR AMERICANO"}))
        return QStringLiteral("DOLARES");
    if (es({"EUR", "E", "EUROS", "EURO"}))
        return QStringLiteral("EUROS");
    // The one-letter key of the US dollar that reads as its code.
    if (m == QLatin1String("U"))
        return QStringLiteral("USD");
    // An empty word is a valid answer: importeEnLetra then leaves the amount in words out.
    return {};
}

QString importeEnLetra(const ServiciosImpresion& servicios, const text::Decimal& total, const QString& moneda, bool soloClave,
                       bool soloLetra)
{
    // Three ways to find the word, tried in this order: letters only, letters first and then the
    // key, or the caller's choice of key alone or key and description. The first way wins over
    // soloClave, so with soloLetra set "MXN" gets no word while "p" still gives "PESOS".
    const QString m = moneda.trimmed().toUpper();
    const QString porLetra = m == u"P"   ? QStringLiteral("PESOS")
                             : m == u"D" ? QStringLiteral("DOLARES")
                             : m == u"U" ? QStringLiteral("USD")
                             : m == u"E" ? QStringLiteral("EUROS")
                                         : QString();
    QString palabra;
    if (servicios.monedaPorLetra || soloLetra) {
        palabra = porLetra;
    } else if (servicios.monedaPorLetraYClave) {
        // The letter table goes first, so "P" is worded here and "MXN", which it does not know,
        // goes on to shell::PalabraMoneda.
        palabra = porLetra.isEmpty() ? shell::PalabraMoneda(moneda) : porLetra;
    } else {
        palabra = soloClave ? shell::PalabraMoneda(moneda) : monedaEnLetra(moneda);
    }
    // Without a currency word the amount is not written at all, and a missing service gives the
    // same empty text instead of calling an empty std::function, which would throw.
    return palabra.isEmpty() || !servicios.importeConLetra ? QString() : servicios.importeConLetra(total, palabra);
}

QString lineaDireccion(const EmisorImpresion& e, PrefijoColonia prefijo)
{
    // A colonia that already carries the abbreviation is not prefixed again.
    const QString col = e.colonia.trimmed();
    // The trimmed copy serves for the test; the line is written with the colonia as stored. "COL
    // CENTRO" is left alone under SalvoAbreviada but becomes "COL. COL CENTRO" under
    // SalvoConPunto. The blank in "COL " matters: without it "COLINAS" would pass for an
    // abbreviation.
    const bool conPunto = col.startsWith(QLatin1String("COL."), Qt::CaseInsensitive);
    const bool abreviada = prefijo == PrefijoColonia::SalvoConPunto
        ? conPunto
        : prefijo == PrefijoColonia::SalvoAbreviada && (conPunto || col.startsWith(QLatin1String("COL "), Qt::CaseInsensitive));
    if (abreviada)
        return e.direccion + QLatin1Char(' ') + e.colonia;
    return e.direccion + QStringLiteral(" COL. ") + e.colonia;
}

QString lineaDireccion(const EmisorImpresion& e, bool prefijoSiempre)
{
    return lineaDireccion(e, prefijoSiempre ? PrefijoColonia::Siempre : PrefijoColonia::SalvoAbreviada);
}

QString lineaDireccionCE(const EmisorImpresion& e)
{
    // Unlike lineaDireccion, this compares the first four characters exactly, with no trimming and
    // with regard to case. "CALLE 1" and "COL. CENTRO" join as "CALLE 1COL. CENTRO", while "Col.
    // Centro" gets the prefix.
    if (e.colonia.left(4) == QLatin1String("COL."))
        return e.direccion + e.colonia;
    return e.direccion + QStringLiteral(" COL. ") + e.colonia;
}

namespace {

// "CIUDAD,Estado" and the municipality after its caption when it differs.
QString ciudadYMunicipio(const EmisorImpresion& e, const QString& etiqueta)
{
    QString s = e.ciudad + QLatin1Char(',') + e.estado;
    // A municipality equal to the city would only repeat it. The comparison is exact, so a
    // different spelling or letter case counts as another place and is written.
    if (!e.delegacion.isEmpty() && e.delegacion != e.ciudad)
        s += etiqueta + e.delegacion;
    return s;
}

QString rfcCpYTelefono(const EmisorImpresion& e, const QString& rfc)
{
    return QStringLiteral("RFC: ") + rfc + QStringLiteral(" C.P. ") + e.cp + QStringLiteral(" TEL:(") + e.lada + QStringLiteral(") ")
        + e.telefono;
}

} // namespace

QString lineaCiudad(const EmisorImpresion& e)
{
    return ciudadYMunicipio(e, QStringLiteral(" MPO. / ALCALD. "));
}

QString lineaRfc(const EmisorImpresion& e)
{
    const QString rfc = e.rfc.value_or(QString());
    // A company's RFC has 12 characters and a person's 13; anything stored after the thirteenth is
    // cut off.
    return rfcCpYTelefono(e, rfc.size() == 12 ? rfc : rfc.left(13));
}

void exigirRfcEmisor(const EmisorImpresion& e)
{
    // A null optional and a text of blanks are refused alike. imprimir calls this before it fills
    // the layout, which is why the line builders can fall back to an empty text without checking.
    if (!e.rfc || e.rfc->trimmed().isEmpty())
        throw std::runtime_error("El emisor no tiene RFC");
}

// Splits the RFC into name letters, six date digits and the three closing characters. With 12
// characters the first part has three, so "ABC010203XY1" gives "ABC-010203-XY1"; any other length
// is cut as a 13-character one, with four in the first part.
QString rfcConGuiones(const QString& rfc)
{
    if (rfc.size() == 12)
        return rfc.mid(0, 3) + QLatin1Char('-') + rfc.mid(3, 6) + QLatin1Char('-') + rfc.mid(9, 3);
    return rfc.mid(0, 4) + QLatin1Char('-') + rfc.mid(4, 6) + QLatin1Char('-') + rfc.mid(10, 3);
}

QString lineaCiudadDeleg(const EmisorImpresion& e)
{
    return ciudadYMunicipio(e, QStringLiteral(" DELEG. "));
}

QString lineaRfcConGuiones(const EmisorImpresion& e)
{
    return rfcCpYTelefono(e, rfcConGuiones(e.rfc.value_or(QString())));
}

// Fills the captions but leaves visibility to the caller. The term is read again here through
// vencimientoPagare, so a caller that has not checked it beforehand can get an exception after
// some captions are already written.
void ponerPagare(ReporteDocumento& d, const EncabezadoImpresion& enc, const QString& empresa, const QString& lugar,
                 const QString& serieFolio, bool plazoConFraccion)
{
    const Pagare pagare = partirPagare(enc.pagare);
    // The total goes to the formatter as the Decimal's text, so this code makes no detour through
    // a double. The same formatted text fills both amount controls below.
    const QString importe = report::formatValue(QVariant::fromValue(enc.total.toString()), QStringLiteral("$ ###,##0.00"));
    auto poner = [&](const char* control, const QString& texto) { d.at(QLatin1String(control)).text = texto; };
    poner("ANIPAGA", QString::number(enc.fecha.date().year()));
    poner("FECHAPAGA", fechaPagare(enc.fecha));
    poner("DIAPAGARE", vencimientoPagare(enc.fecha, enc.plazo, plazoConFraccion).toString(QStringLiteral("dd/MM/yyyy")));
    poner("IMPAGARE", importe);
    poner("IMPPAGARE", importe);
    poner("Label46", empresa);
    poner("Label54", enc.nombre);
    poner("Label43", lugar);
    poner("Label73", lugar);
    poner("Label55", serieFolio);
    poner("Label57", enc.direccion);
    poner("Label59", enc.colonia);
    poner("LBLPORINT", pagare.interes);
    poner("LBLPPLAZO", pagare.plazo);
}

// The counterpart of ponerPagare. The list holds every control that one fills, plus others it
// never writes, such as Label42, Line3 and Shape4; a control added there must be added here too,
// or it would stay visible on documents without a note.
void ocultarPagare(ReporteDocumento& d)
{
    static const char* const controles[] = {
        "ANIPAGA", "DIAPAGARE", "FECHAPAGA", "IMPPAGARE", "LBLPPLAZO", "IMPAGARE", "LBLPORINT", "Label46", "Label49",
        "Label42", "Label43",   "Label44",   "Label45",   "Label47",   "Label73",  "Label72",   "Label48", "Label50",
        "Label52", "Label53",   "Label54",   "Label55",   "Label56",   "Label57",  "Label58",   "Label59", "Shape4",
        "Shape5",  "Line3",     "Line4",     "Label60",   "Label61",   "Label62",  "Label51",   "Label63"};
    for (const char* c : controles)
        d.at(QLatin1String(c)).visible = false;
}

double plazoPagare(const QVariant& plazo)
{
    // A missing term and a blank one both mean zero days, so the note falls due on the day of
    // issue. Callers that need a real term must check for it first, as rutaDocumento does for
    // receipts and transfers.
    if (plazo.isNull() || !plazo.isValid())
        return 0;
    const QString s = plazo.toString().trimmed();
    if (s.isEmpty())
        return 0;
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("El plazo del pagaré no es un número: %1").arg(s).toStdString());
    return d;
}

// The two ways can differ by a day. A term of 1.5 days issued on 10 March at 08:00 rounds to 2
// days and falls due on 12 March; with the fraction it ends on 11 March at 20:00 and falls due on
// 11 March.
QDate vencimientoPagare(const QDateTime& fecha, const QVariant& plazo, bool conFraccion)
{
    const double dias = plazoPagare(plazo);
    if (!conFraccion)
        return fecha.date().addDays(qRound(dias));
    // Part of a day counts from the time of issue, on the clock as stored.
    const QDateTime inicio(fecha.date(), fecha.time(), Qt::UTC);
    // 86400000 is the number of milliseconds in a day. Taking the stored clock as UTC keeps every
    // day that long; in local time a daylight saving change could move the result across midnight.
    return inicio.addMSecs(std::llround(dias * 86400000.0)).date();
}

QString archivoImagen(const QString& carpetaPrograma, const QString& nombre)
{
    // The name must be a plain file name: one with a slash or backslash could lead out of the
    // image folder and counts as not found.
    if (nombre.isEmpty() || nombre.contains(QLatin1Char('/')) || nombre.contains(QLatin1Char('\\')))
        return {};
    const QDir base(carpetaPrograma);
    // On a file system that tells letter case apart, several folders may match, such as "Imagenes"
    // and "IMAGENES". The search therefore goes on to the next one when the file is not in the
    // first.
    for (const QString& folder : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (folder.compare(QLatin1String("IMAGENES"), Qt::CaseInsensitive) != 0)
            continue;
        const QString path = QDir(base.filePath(folder)).filePath(nombre);
        if (QFile::exists(path))
            return path;
    }
    return {};
}

void ponerLogo(ReporteDocumento& d, const QString& carpetaPrograma, const QString& logotipo)
{
    report::Control& logo = d.at(QStringLiteral("Image2"));
    const QString archivo = archivoImagen(carpetaPrograma, logotipo);
    QFile f(archivo);
    // A logo that is missing or cannot be opened does not stop the printout; the control is just
    // hidden. This is laxer than the coupon and promotion pictures, whose absence stops invoices
    // and receipts.
    if (!archivo.isEmpty() && f.open(QIODevice::ReadOnly)) {
        logo.picture = f.readAll();
        logo.sizeMode = report::SizeMode::Stretch;
    } else {
        logo.visible = false;
    }
}

// The switch has to be set before the layout is shown. The cast gives null for a layout that is
// not an ArFactura40 or derived from it, and such a layout is shown without receiving the switch.
void mostrarDiseno(const std::shared_ptr<ReporteDocumento>& d, const ServiciosImpresion& servicios)
{
    // Every driver ends here: the layout reads the detailed-printout switch
    // as it stood when the print was asked for.
    if (auto* f = dynamic_cast<ArFactura40*>(d.get()))
        f->ReporteDetallado = servicios.reporteDetallado;
    if (servicios.mostrar)
        servicios.mostrar(d);
    else
        ReporteDocumento::Show(d);
}

} // namespace impresion

namespace {

using namespace impresion;

// Marked noreturn so the checks can be written as plain statements with no return after them.
// toStdString writes UTF-8 and imprimir reads it back as UTF-8, which keeps the accents of the
// messages.
[[noreturn]] void fallar(const QString& mensaje)
{
    throw std::runtime_error(mensaje.toStdString());
}

// False also when the layout has no report footer. It is asked about Shape4, one of the note's
// controls, to learn where a design keeps its promissory note.
bool enPieDeReporte(report::Report& r, const QString& control)
{
    const report::Section* pie = r.section(QStringLiteral("ReportFooter"));
    return pie && std::any_of(pie->controls.begin(), pie->controls.end(), [&](const report::Control& c) {
               return c.name.compare(control, Qt::CaseInsensitive) == 0;
           });
}

} // namespace

namespace {

// The invoice and the transfer drivers differ only in their layouts and
// tables; what they say names the document.
struct ClaseDocumento {
    // The entry points fill this record by position, so the order of the members must match their
    // braces. The document name is more than message text: rutaDocumento compares it with
    // "factura" to choose the article.
    const char* diseno40;
    const char* diseno33;
    const char* nombre; // "factura", "traslado", "recibo de pago"
    // A payment receipt keeps its own heading and has no amount in words,
    // related-document, customs, complement, addenda or Carta Porte settings.
    bool pago = false;
    // A transfer heads its viewer "A 15" and its pagaré "A  15" (no blank
    // kept for a sign), always writes " COL. " before the colonia, names the
    // taxpayer under the company, words its total only for the one-letter
    // currencies and needs a term of days for its pagaré.
    bool traslado = false;
};

// The layout of the document's kind and version, or why there is none.
std::shared_ptr<ReporteDocumento> disenoDocumento(const ArgumentosImpresion& args, const ServiciosImpresion& servicios,
                                                  const ClaseDocumento& clase)
{
    // Any non-empty version means the 4.0 layout; its value is not examined further. Without a
    // factory function the result is the same as for an unknown name, and one of the two messages
    // below is raised.
    const QString nombreDiseno = QLatin1String(args.version.isEmpty() ? clase.diseno33 : clase.diseno40);
    const QString nombre = QLatin1String(clase.nombre);
    std::shared_ptr<ReporteDocumento> d = servicios.crearDiseno ? servicios.crearDiseno(nombreDiseno) : nullptr;
    if (!d && args.version.isEmpty())
        fallar(QStringLiteral("La %3 impresa de CFDI 3.3 todavía no está disponible; la %3 %1 %2 no se puede "
                              "mostrar ni exportar a PDF.")
                   .arg(args.serie.trimmed())
                   .arg(args.folio)
                   .arg(nombre));
    if (!d)
        fallar(QStringLiteral("No existe el diseño %1").arg(nombreDiseno));
    return d;
}

// The document's data a printout needs, each missing piece refused with
// its reason; the output folder.
QString rutaDocumento(const ArgumentosImpresion& args, const DatosImpresionFactura& datos, const ClaseDocumento& clase)
{
    const QString nombre = QLatin1String(clase.nombre);
    // Tested first, so a failed read is reported as such and not as a missing series or document.
    if (!datos.errorLectura.isEmpty())
        fallar(datos.errorLectura);

    if (!datos.rutaSerie)
        fallar(QStringLiteral("La serie %1 no tiene carpeta de salida").arg(args.serie.trimmed()));
    // The regeneration folder, when given, replaces the series' own. The series must still have
    // one, because the check above comes before this choice.
    const QString ruta = datos.rutaRegeneracion.isEmpty() ? *datos.rutaSerie : datos.rutaRegeneracion;
    if (!datos.encabezado)
        fallar(QStringLiteral("No existe %3 %1 %2").arg(args.serie.trimmed()).arg(args.folio).arg(
            nombre == QLatin1String("factura") ? QStringLiteral("la factura") : QStringLiteral("el ") + nombre));
    // Invoices and transfers may go on without rows; a receipt may not.
    if (clase.pago && !datos.filas)
        fallar(QStringLiteral("El recibo de pago %1 %2 no tiene pagos timbrados que imprimir").arg(args.serie.trimmed()).arg(args.folio));
    const EncabezadoImpresion& enc = *datos.encabezado;

    // A term that is no number of days fails the printout; a receipt's
    // promissory note also needs its date and term.
    if (!enc.pagare.isEmpty()) {
        if (clase.pago && (!enc.fecha.isValid() || enc.plazo.isNull() || !enc.plazo.isValid()))
            fallar(QStringLiteral("El pagaré del recibo de pago %1 %2 no tiene fecha o plazo").arg(args.serie.trimmed()).arg(args.folio));
        if (clase.traslado && enc.plazo.toString().trimmed().isEmpty())
            fallar(QStringLiteral("El pagaré del traslado %1 %2 no tiene plazo").arg(args.serie.trimmed()).arg(args.folio));
        // Called only for its exception; the number is dropped and worked out again when the due
        // date is written. An invoice with a blank term passes and counts zero days.
        plazoPagare(enc.plazo);
    }
    return ruta;
}

// The settings the layouts read, in the order they expect them: rows,
// caption, keys, switches, issuer lines, place of issue and output folder.
void ponerDatosDocumento(ReporteDocumento& d, const ArgumentosImpresion& args, const DatosImpresionFactura& datos,
                         const ServiciosImpresion& servicios, const ClaseDocumento& clase, const QString& letra,
                         const QString& lugarExpedicion, const QString& denominacion, const QString& ruta)
{
    // Both optionals are dereferenced unchecked: imprimir must have tested the header, through
    // rutaDocumento, and the issuer before calling this.
    const EncabezadoImpresion& enc = *datos.encabezado;
    const EmisorImpresion& em = *datos.emisor;
    // The addenda text is laid over the ADDENDA column only when there are both rows and a text;
    // otherwise the layout receives the rows as they came, which may be null.
    d.data = datos.filas && !servicios.textoAddenda.isEmpty()
                  ? ConValorEnColumna(*datos.filas, QStringLiteral("ADDENDA"), servicios.textoAddenda)
                  : datos.filas;
    d.caption = clase.traslado ? tituloUnBlanco(args.serie, args.folio) : titulo(servicios, args.serie, args.folio);
    d.sSerie = args.serie;
    d.lFolio = args.folio;
    d.leido = datos.leido;
    d.sSucursal = enc.sucursal;
    if (!clase.pago) {
        d.at(QStringLiteral("lblLetra")).text = letra;
        d.DRelacionados = enc.compRelacionados;
        d.DAduanales = datos.tieneDatosAduanales ? 1 : 0;
        d.Complemento = enc.complemento;
    }
    d.IsPreview = args.vistaPrevia;
    d.MustStateOpen = args.permanecerAbierto;

    ponerLogo(d, servicios.carpetaPrograma, em.logotipo);

    d.DESGLOCE = args.desglose;
    if (!clase.pago)
        d.INCLUIRADDENDA = args.incluirAddenda;
    d.at(QStringLiteral("Label15")).text = em.empresa;
    // The order of the tests decides when several apply: the foreign-trade line goes before the
    // transfer's, and both before the service switch. With none of them the default leaves "COL."
    // and "COL " as they are.
    d.at(QStringLiteral("Label16")).text = servicios.facturaCE ? lineaDireccionCE(em)
        : clase.traslado                                         ? lineaDireccion(em, PrefijoColonia::Siempre)
        : servicios.prefijoColoniaSalvoConPunto                  ? lineaDireccion(em, PrefijoColonia::SalvoConPunto)
                                                                 : lineaDireccion(em);
    d.at(QStringLiteral("Label17")).text = servicios.emisor33 ? lineaCiudadDeleg(em) : lineaCiudad(em);
    d.at(QStringLiteral("Label39")).text = denominacion;
    d.at(QStringLiteral("Label33")).text = servicios.emisor33 ? lineaRfcConGuiones(em) : lineaRfc(em);
    d.at(QStringLiteral("txtExpedidoEn")).text = lugarExpedicion;
    d.registros = datos.numeroPartidas;
    d.Ruta = ruta;
    // A cancelled document keeps the watermark its layout came with; on the others it is removed.
    if (!enc.cancelada)
        d.watermark.clear();

}

// The promissory note and the extras (guarantee, coupon, service,
// promotion), each shown with its section or hidden; a receipt's report
// footer as high as what it shows.
void ponerPagareYExtras(ReporteDocumento& d, const ArgumentosImpresion& args, const EncabezadoImpresion& enc,
                        const EmisorImpresion& em, const ServiciosImpresion& servicios, const ClaseDocumento& clase,
                        const QString& lugarExpedicion)
{
    if (!enc.pagare.isEmpty()) {
        // With two fixed blanks before it, this one makes an invoice's note read "A   15" with
        // three blanks, while a transfer or an INE printout reads "A  15". A negative folio brings
        // its own sign and takes no extra blank.
        const QString blancoSigno = args.folio >= 0 && !clase.traslado && !servicios.pagareSinBlancoDeSigno
                                        ? QStringLiteral(" ")
                                        : QString();
        ponerPagare(d, enc, em.empresa, lugarExpedicion,
                    args.serie + QStringLiteral("  ") + blancoSigno + QString::number(args.folio), clase.pago);
        // Not all layouts have this group footer, and section() gives null for one that is
        // missing, so the pointer is tested before use here and in mostrarSeccion.
        if (report::Section* s = d.section(QStringLiteral("GroupFooter4")))
            s->visible = true;
    } else {
        ocultarPagare(d);
    }

    for (const char* c : {"LBLSERVICIO", "lblgarantia", "IMGCUPON", "ImgPromocion"})
        d.at(QLatin1String(c)).visible = false;

    // An extra shows or hides its own group footer; the receipts keep
    // them all in their report footer, which stays.
    auto mostrarSeccion = [&](const char* seccion, bool visible) {
        if (report::Section* s = d.section(QLatin1String(seccion)))
            s->visible = visible;
    };
    // An absent text also sets its control to height zero, not just invisible, and takes its
    // section with it.
    auto textoOpcional = [&](const char* control, const char* seccion, const QString& texto) {
        report::Control& c = d.at(QLatin1String(control));
        if (texto.isEmpty()) {
            c.visible = false;
            c.setHeight(0);
        } else {
            c.visible = true;
            c.text = texto;
        }
        mostrarSeccion(seccion, !texto.isEmpty());
    };
    auto imagenOpcional = [&](const char* control, const char* seccion, const QString& archivo) {
        report::Control& c = d.at(QLatin1String(control));
        if (archivo.isEmpty()) {
            c.setHeight(0);
            c.visible = false;
            mostrarSeccion(seccion, false);
            return;
        }
        // An unusable name and a missing file both come back as an empty path, so they are treated
        // alike below.
        const QString path = archivoImagen(servicios.carpetaPrograma, archivo);
        QFile f(path);
        const bool abierto = !path.isEmpty() && f.open(QIODevice::ReadOnly);
        // An invoice or a receipt whose picture file is gone is not shown;
        // a transfer hides the block and prints.
        if (!abierto && !clase.traslado)
            fallar(QStringLiteral("No existe la imagen %1").arg(archivo));
        if (!abierto) {
            c.setHeight(0);
            c.visible = false;
            mostrarSeccion(seccion, false);
            return;
        }
        c.visible = true;
        mostrarSeccion(seccion, true);
        c.picture = f.readAll();
    };
    textoOpcional("lblgarantia", "GroupFooter5", enc.garantia);
    // A design that keeps the note and the other extras in its report
    // footer, as the INE and used-vehicle invoices do.
    const bool extrasEnPie = !d.section(QStringLiteral("GroupFooter4")) && enPieDeReporte(d, QStringLiteral("Shape4"));
    // Without a promissory note the guarantee takes the note's place in
    // the report footer.
    if ((clase.pago || extrasEnPie) && enc.pagare.isEmpty() && !enc.garantia.isEmpty())
        d.at(QStringLiteral("lblgarantia")).setTop(5670);
    imagenOpcional("IMGCUPON", "GroupFooter6", enc.cupon);
    textoOpcional("LBLSERVICIO", "GroupFooter7", enc.servicio);
    imagenOpcional("ImgPromocion", "GroupFooter8", enc.promocion);

    // Layouts that keep each extra in its own group footer skip this, since hiding those sections
    // is enough there.
    if (clase.pago || servicios.facturaCE || extrasEnPie) {
        // The report footer takes the height of the extras it shows.
        report::Section& pie = d.sectionAt(QStringLiteral("ReportFooter"));
        // Must come before the height function is called, because the footer's current height is
        // its last argument: with a note the calculation starts from 6855, without one from the
        // layout's own height.
        if (!enc.pagare.isEmpty())
            pie.height = 6855;
        // The foreign-trade heights also serve invoices that keep their extras in the report
        // footer; receipts use the other function unless facturaCE is set. Both functions need the
        // same signature to share this pointer.
        const auto alto = servicios.facturaCE || (extrasEnPie && !clase.pago) ? &AltoPieComercioExterior : &AltoPieExtras;
        pie.height = alto(!enc.pagare.isEmpty(), !enc.garantia.isEmpty(), !enc.cupon.isEmpty(), !enc.servicio.isEmpty(),
                          !enc.promocion.isEmpty(), pie.height);
    }

}

// The checks run in a fixed order, layout, document, issuer, branch, and the first that fails
// gives the message. Showing comes last, so a document refused by any of them never reaches the
// screen, and its half-filled layout is released with the local pointer instead of being returned.
ResultadoImpresion imprimir(const ArgumentosImpresion& args, const DatosImpresionFactura& datos,
                            const ServiciosImpresion& servicios, const ClaseDocumento& clase)
{
    ResultadoImpresion res;
    try {
        std::shared_ptr<ReporteDocumento> d = disenoDocumento(args, servicios, clase);
        const QString ruta = rutaDocumento(args, datos, clase);
        const EncabezadoImpresion& enc = *datos.encabezado;

        // Invoices take the word from the currency's key alone.
        const QString letra = importeEnLetra(servicios, enc.total, enc.moneda, !clase.pago && !clase.traslado, clase.traslado);

        if (!datos.emisor)
            fallar(QStringLiteral("No están capturados los datos del emisor"));
        const EmisorImpresion& em = *datos.emisor;
        exigirRfcEmisor(em);
        if (!datos.sucursal)
            fallar(QStringLiteral("No existe la sucursal %1").arg(enc.sucursal));
        const QString lugarExpedicion = datos.sucursal->ciudad + QStringLiteral(", ") + datos.sucursal->estado;
        const QString& segundoNombre = servicios.contribuyenteEnSegundaLinea || clase.traslado ? em.contribuyente : em.denominacion;
        // When the second name equals the company name it is left empty, so the same name is not
        // printed on two lines.
        const QString denominacion = segundoNombre == em.empresa ? QString() : segundoNombre;

        ponerDatosDocumento(*d, args, datos, servicios, clase, letra, lugarExpedicion, denominacion, ruta);
        ponerPagareYExtras(*d, args, enc, em, servicios, clase, lugarExpedicion);

        d->DESGLOCE = args.desglose;
        // True as soon as one of the five texts is present, the promissory note among them; the
        // layout receives it as 1 or 0.
        const bool extras = !enc.pagare.isEmpty() || !enc.garantia.isEmpty() || !enc.cupon.isEmpty()
            || !enc.servicio.isEmpty() || !enc.promocion.isEmpty();
        d->mostrarimg = extras ? 1 : 0;
        if (!clase.pago)
            d->VCartaPorte = datos.tieneCartaPorte ? 1 : 0;
        d->TipoDeComprobante.clear();
        d->opcion = args.opcion;

        // Still inside the try block: an exception thrown while showing is reported like a failed
        // check, and ok becomes true only once this call has returned.
        mostrarDiseno(d, servicios);
        res.ok = true;
        res.diseno = d;
    } catch (const std::exception& e) {
        res.ok = false;
        res.error = QString::fromUtf8(e.what());
    }
    return res;
}

} // namespace

ResultadoImpresion ImprimirFactura(const ArgumentosImpresion& args, const DatosImpresionFactura& datos,
                                   const ServiciosImpresion& servicios)
{
    return imprimir(args, datos, servicios, {"ArFactura40", "ArFactura33", "factura"});
}

ResultadoImpresion ImprimirTraslado(const ArgumentosImpresion& args, const DatosImpresionFactura& datos,
                                    const ServiciosImpresion& servicios)
{
    // The two flags are pago and traslado in that order; swapping them would print the transfer
    // under the receipt's rules.
    return imprimir(args, datos, servicios, {"ArTraslado40", "ArTraslado33", "traslado", false, true});
}

ResultadoImpresion ImprimirPago(const ArgumentosImpresion& args, const DatosImpresionFactura& datos,
                                const ServiciosImpresion& servicios)
{
    // The transfer flag is left out and keeps its default of false.
    return imprimir(args, datos, servicios, {"ArPago40", "ArPago33", "recibo de pago", true});
}

} // namespace nuv::printing
