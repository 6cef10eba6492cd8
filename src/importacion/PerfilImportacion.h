#pragma once
// The layout of an import workbook as data: its sheets, the columns each one
// must carry, the document types it offers with their tables, and the texts
// the run reports. The engine reads a workbook only through a profile, so
// another layout of the same workbook is another profile, not another engine.

#include "signing/db/CadenaNotas32.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace nuv::importacion {

// A document type the workbook can hold.
struct TipoImportado {
    QString nombre;       // the window's entry and the document sheet's name ("FACTURA")
    QString documento;    // the capture model's type (invoicing::kFactura, ...)
    QString encabezado;   // header table
    QString detalle;      // lines table
    QString clafiel;      // CLAFIEL.TIPO_DOCUMENTO of its series
    // The branch's own series of the type (a SUCURSALES column), used when
    // the run names none.
    QString serieSucursal = {};
    // Notes of the 3.x form: saved into their tables and generated through
    // the 3.x note writers instead of the CFDI 4.0 capture.
    std::optional<signing::TipoNota> nota32 = {};
    // Offered by the window and accepted by the run; a type out of the list
    // is refused as a run without its sheet.
    bool enLista = true;
};

// A satellite sheet: where it is, what it must carry and what is said when
// it is missing or malformed (empty texts: said nothing).
inline const QString kTituloDocumentos = QStringLiteral("Importaciòn de Documentos");

struct HojaSatelite {
    QString hoja;               // sheet name as the workbook spells it
    QStringList columnas;       // required column headers
    QString msgFalta;           // the sheet is absent
    QString msgEstructura;      // a required column is absent
    QString msgVacia;           // header row only
    QString msgErrorLectura;    // a row could not be read (a folio that is no number)
    QString palabrasRechazo;    // " Errores en ..." after "Folio N"
    // Titles of the boxes that say msgErrorLectura and msgVacia.
    QString tituloErrorLectura = kTituloDocumentos;
    QString tituloVacia = QStringLiteral("NUVCFDIR");
    // Folios of any form are taken: a row whose folio is no whole number
    // belongs to no document of the sheet and is passed over.
    bool folioDeCualquierForma = false;
    // A row whose folio is no whole number names no document: with these
    // cells all filled it is passed over; with one empty it cannot be
    // refused by its folio, and msgErrorLectura ends the sheet.
    QStringList completaCon;
    // A folio is read as the document sheet reads it, the nearest whole
    // number (halves to the even one), so that a row of folio 7.5 belongs
    // to the document the sheet's 7.5 makes.
    bool folioRedondeado = false;
};

struct PerfilImportacion {
    QString nombre;
    QList<TipoImportado> tipos;
    QStringList columnasDocumento; // required in the document sheet
    // Cells of the document sheet that refuse their row when empty, beyond
    // the ones every layout requires; each is checked in its column's place
    // (ESTADO, ARTICULO, UNIDAD, METODOPAGO).
    QList<QPair<QString, QString>> obligatorias;
    // The receiver's postal code and the place of issue get the "00000" mask.
    bool cerosEnCodigos = true;
    QString msgSinRfc = QStringLiteral("No tiene RFC,");
    // The catalogue cells carry SAT keys (or "key - description" texts); the
    // 3.x layouts carry plain texts that are stored as written.
    bool clavesSat = true;
    QString paisOmision = QStringLiteral("MEX");
    // Titles of the boxes that say the document sheet has no rows and that
    // one of its rows could not be read.
    QString tituloSinRegistros = QStringLiteral("NUVCFDIM");
    QString tituloErrorLectura = kTituloDocumentos;
    QStringList monedasNacionales{QStringLiteral("MXN")}; // rate 1 when none is given
    HojaSatelite infoGlobal;
    HojaSatelite addenda;
    HojaSatelite impuestos;
    HojaSatelite relacionados;
    HojaSatelite pagos; // read only for a payment type; empty: none
    // Sheets of rows the profile does not import; present ones are refused
    // with their message.
    QList<QPair<QString, QString>> hojasRechazadas;
    // The window frames all its switches under the elements' heading, not
    // the five element boxes alone.
    bool todasLasCasillasEnMarco = false;

    const TipoImportado *tipo(const QString &nombre) const;
};

// The current workbook template (CFDI 4.0).
const PerfilImportacion &PerfilActual();
// The earlier template: no global-information sheet, and payment receipts
// from its payments sheet (saved and generated as Pagos 2.0 receipts).
const PerfilImportacion &PerfilAnterior();

// The earlier notes workbook: one sheet per kind of note (NOTACREDITO,
// NOTACARGO, NOTADESCUENTO) in the CFDI 3.x layout, with its addenda sheet.
const PerfilImportacion &PerfilNotasAnterior();

// Payment receipts: the capture model's type of a TipoImportado.
inline const QString kDocumentoPagos = QStringLiteral("Pagos");
inline const QString kMsgPagos10 = QStringLiteral(
    "Folio %1: el recibo es de la versión %2 (complemento de pagos 1.0), que ya no se puede timbrar; los recibos de "
    "pago se importan como CFDI 4.0 con el complemento de pagos 2.0.");

// Texts of the run.
inline const QString kTituloImportacion = QStringLiteral("Importación de Datos");
inline const QString kTituloResumen = QStringLiteral("Importación Documentos");
inline const QString kMsgSinArchivo = QStringLiteral("Se debe especificar el nombre del Archivo");
inline const QString kMsgSinHoja = QStringLiteral("Se debe especificar el nombre de la Hoja en Excel");
inline const QString kMsgSinSucursal = QStringLiteral("Se debe especificar el número de Sucursal");
inline const QString kMsgSinFoliacion = QStringLiteral("No hay Información en Foliación con esta Serie para poder Timbrar.");
inline const QString kMsgProveedor = QStringLiteral("Ocurrio un error, no cuenta con el proveedor especificado");
inline const QString kMsgSinProveedor = QStringLiteral("No se encontro el proveedor de servicios");
inline const QString kMsgEstructura = QStringLiteral("El archivo no contiene la estructura solicitada");
inline const QString kMsgSinRegistros = QStringLiteral("No Existen registros ");
inline const QString kMsgErrorLectura = QStringLiteral("Ocurrio un error intentelo mas tarde");
inline const QString kMsgSinErrores = QStringLiteral("No se encontraron errores ");

} // namespace nuv::importacion
