#pragma once
// The invoice print driver: opens the invoice layout on one stored invoice,
// gives it the document's rows and its settings, and shows it. The caller
// reads the database and hands over what the driver needs (rows and values),
// so the driver itself is plain logic.

#include "platform/report/RowSource.h"
#include "platform/text/Decimal.h"
#include "printing/ReporteDocumento.h"

#include <QDateTime>
#include <functional>
#include <memory>
#include <optional>

namespace nuv::printing {

struct ArgumentosImpresion {
    QString consulta; // not used: the driver's caller supplies the document rows
    QString version;  // "" prints with the 3.3 layout, any other text with the 4.0 one
    QString serie;
    qint32 folio = 0;
    qint16 opcion = 0;
    qint16 sinUso = 0;
    qint16 desglose = 0;
    qint16 incluirAddenda = 0;
    bool vistaPrevia = false;
    bool permanecerAbierto = false;
    // Printed by the capture's own Generate or Vista previa (not a copy made
    // later): an invoice with construction services or IEDU prints on its
    // complement's own invoice layout then.
    bool desdeCaptura = false;
};

// The invoice header (FACTURAS row of the serie and folio).
struct EncabezadoImpresion {
    bool cancelada = false;
    QString complemento;
    QString sucursal;
    QString pagare, promocion, servicio, cupon, garantia;
    QString direccion, nombre, colonia; // receiver
    qint16 compRelacionados = 0;
    QDateTime fecha;
    QVariant plazo; // PLAZO as stored (text, number or NULL)
    text::Decimal total;
    QString moneda;
};

// The issuer (first VARSIS row). A NULL RFC is an empty optional.
struct EmisorImpresion {
    QString empresa, denominacion, contribuyente, direccion, colonia, logotipo, ciudad, estado, delegacion, cp, lada, telefono;
    std::optional<QString> rfc;
    bool nombreODireccionNulos = false; // EMPRESA, CONTRIBUYENTE or DIRECCION is NULL
};

struct SucursalImpresion {
    QString ciudad, estado;
};

// What the driver reads of the company database, gathered by the caller.
// An empty optional stands for a missing row (or a NULL where text is needed).
struct DatosImpresionFactura {
    std::shared_ptr<report::RowSource> filas; // the document query's rows
    bool tieneCartaPorte = false;
    int numeroPartidas = 0;
    std::optional<QString> rutaSerie; // RUTA of the series' CLAFIEL row
    QString rutaRegeneracion;
    std::optional<EncabezadoImpresion> encabezado;
    std::optional<EmisorImpresion> emisor;
    std::optional<SucursalImpresion> sucursal;
    bool tieneDatosAduanales = false;
    // What was read with the rows, for the layout.
    std::optional<LeidoDelDocumento> leido;
    // A failed read of the database: the driver stops with it.
    QString errorLectura;
};

struct ServiciosImpresion {
    // Creates a layout by name ("ArFactura40", "ArFactura33"); null when unknown.
    std::function<std::shared_ptr<ReporteDocumento>(const QString&)> crearDiseno;
    // Amount in words of a total with its currency word.
    std::function<QString(const text::Decimal&, const QString&)> importeConLetra;
    // Folder holding the program's image folder.
    QString carpetaPrograma;
    // Shows the prepared layout; by default ReporteDocumento::Show.
    std::function<void(const std::shared_ptr<ReporteDocumento>&)> mostrar;
    // The 3.3 and foreign-trade printouts' issuer lines: the municipality as
    // " DELEG. ..." and the RFC in three parts.
    bool emisor33 = false;
    // The INE, used-vehicle and 3.3 complement printouts' second name line: the taxpayer
    // name (CONTRIBUYENTE) instead of the trade denomination.
    bool contribuyenteEnSegundaLinea = false;
    // The INE note printout: the currency word only for a currency that is
    // exactly P, D, U or E once trimmed and upper-cased; its lines once per
    // INE row of the note (none: no rows).
    bool monedaPorLetra = false;
    bool lineasPorEntidadINE = false;
    // The INE and used-vehicle invoices: the one-letter currencies P, D, U
    // and E worded as the INE note words them, the SAT keys MXN, USD and EUR
    // as every other invoice does.
    bool monedaPorLetraYClave = false;
    // The INE and used-vehicle invoices' issuer address: " COL. " before
    // every colonia but one already written "COL. ..." (the others also take
    // "COL ..." as already abbreviated).
    bool prefijoColoniaSalvoConPunto = false;
    // The INE and used-vehicle printouts' viewer caption: serie, one blank
    // and folio (the others keep the sign blank before the folio).
    bool tituloConUnBlanco = false;
    // The INE printouts' pagaré: serie, two blanks and the folio, with no
    // blank kept for a sign.
    bool pagareSinBlancoDeSigno = false;
    // The foreign-trade invoice: its report footer takes its own heights for
    // the promissory note and the extras it shows, and a colony stored with
    // its "COL." follows the address directly.
    bool facturaCE = false;
    // The text of the rows' first ADDENDA column, as the caller built it
    // from the document's addenda (empty: the column stays empty).
    QString textoAddenda;
    // The program-wide detailed-printout switch at the time of printing
    // (the capture and import windows' detail boxes): 1 prints each line's
    // taxes and customs data on the layouts that read it. Every driver hands
    // it to its layout.
    qint16 reporteDetallado = 0;
};

struct ResultadoImpresion {
    bool ok = false;
    QString error;
    std::shared_ptr<ReporteDocumento> diseno;
};

ResultadoImpresion ImprimirFactura(const ArgumentosImpresion& args, const DatosImpresionFactura& datos,
                                   const ServiciosImpresion& servicios);

// The same for a transfer (TRASLADOS/DETTRASLADOS rows in datos) on the
// transfer layouts; the document type member stays empty.
ResultadoImpresion ImprimirTraslado(const ArgumentosImpresion& args, const DatosImpresionFactura& datos,
                                    const ServiciosImpresion& servicios);

// The same for a payment receipt (PAGOS/DETPAGOS row with its first payment
// in datos) on "ArPago40"; numeroPartidas counts the documents it pays.
ResultadoImpresion ImprimirPago(const ArgumentosImpresion& args, const DatosImpresionFactura& datos,
                                const ServiciosImpresion& servicios);
// Pieces of the driver, kept apart for reuse by the other document drivers.
namespace impresion {

// Serie, a blank and the folio written with a sign position ("A  15").
QString titulo(const QString& serie, qint32 folio);
// Serie, one blank and the folio ("A 15").
QString tituloUnBlanco(const QString& serie, qint32 folio);
// The viewer's title as the services ask for it.
QString titulo(const ServiciosImpresion& servicios, const QString& serie, qint32 folio);
// A pagaré text "3/30 DIAS" gives the interest "3%" and the term "30 DIAS".
struct Pagare {
    QString interes;
    QString plazo;
};
Pagare partirPagare(const QString& texto);
// "dd de mmm" with the Spanish abbreviated month.
QString fechaPagare(const QDateTime& fecha);
// Currency word for the amount in words ("PESOS", "DOLARES", "EUROS") or empty.
QString monedaEnLetra(const QString& moneda);
// The total in words with its currency word; empty for a currency without
// one or without the service. soloClave: the word comes from the key alone;
// soloLetra: only the one-letter currencies P, D, U and E have a word.
QString importeEnLetra(const ServiciosImpresion& servicios, const text::Decimal& total, const QString& moneda,
                       bool soloClave = false, bool soloLetra = false);
// How the issuer's address line heads the colonia with " COL. ": not for
// one already abbreviated "COL." or "COL ", not for one written "COL." only,
// or always.
enum class PrefijoColonia { SalvoAbreviada, SalvoConPunto, Siempre };
QString lineaDireccion(const EmisorImpresion& e, PrefijoColonia prefijo);
QString lineaDireccion(const EmisorImpresion& e, bool prefijoSiempre = false);
// The foreign-trade invoice's: a colony whose first four characters are
// "COL." follows the address with nothing between.
QString lineaDireccionCE(const EmisorImpresion& e);
QString lineaCiudad(const EmisorImpresion& e);
QString lineaRfc(const EmisorImpresion& e);
// A printout names its issuer by RFC: an issuer without one (NULL or blank)
// stops it before anything is shown.
void exigirRfcEmisor(const EmisorImpresion& e);
// The same lines of the 3.3 complement printouts: "CIUDAD,Estado DELEG. X"
// and "RFC: XXX-XXXXXX-XXX C.P. ..." with the RFC in three parts.
QString lineaCiudadDeleg(const EmisorImpresion& e);
QString lineaRfcConGuiones(const EmisorImpresion& e);
QString rfcConGuiones(const QString& rfc);
// The program's image file of that name, looked up in its image folder
// whatever the folder's letter case; empty when there is none.
QString archivoImagen(const QString& carpetaPrograma, const QString& nombre);
// The issuer's logo in Image2, stretched; hidden when its file cannot be read.
void ponerLogo(ReporteDocumento& d, const QString& carpetaPrograma, const QString& logotipo);
// The pagaré block's captions of a document with a pagaré text: year, dates,
// amounts, the issuer, the receiver, the place and the serie and folio as
// the layout writes them; a term that is no number of days throws. The due
// date adds the term in whole days, or with its fraction of a day when
// `plazoConFraccion`.
void ponerPagare(ReporteDocumento& d, const EncabezadoImpresion& enc, const QString& empresa, const QString& lugar,
                 const QString& serieFolio, bool plazoConFraccion = false);
// Hides every control of the pagaré block.
void ocultarPagare(ReporteDocumento& d);
// Days of a pagaré's term (PLAZO) as its number; none is 0, a text that is
// no number throws.
double plazoPagare(const QVariant& plazo);
// The pagaré's due date: the issue date plus the term, rounded to whole days
// or, `conFraccion`, with its fraction added to the time of issue.
QDate vencimientoPagare(const QDateTime& fecha, const QVariant& plazo, bool conFraccion);
// Shows the prepared layout through servicios.mostrar, else in its viewer,
// after handing it servicios.reporteDetallado.
void mostrarDiseno(const std::shared_ptr<ReporteDocumento>& d, const ServiciosImpresion& servicios);

} // namespace impresion

} // namespace nuv::printing
