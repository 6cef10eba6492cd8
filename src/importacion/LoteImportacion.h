#pragma once
// What one run read from the workbook: the document rows grouped into
// documents, the satellite rows, the counters and the run's messages. The
// checks, the save and the generation work on it in turn.

#include "importacion/PerfilImportacion.h"
#include "platform/text/Decimal.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace nuv::importacion {

using text::Decimal;

// One row of the document sheet (one line of a document; the header values
// repeat on every line of the document).
struct FilaDocumento {
    int posicion = 0; // 1-based data row
    QString sucursal, folioTexto, serie, cliente, nombre, direccion, colonia, ciudad, estado, delegacion, cp, rfc, pais;
    qint64 folio = 0;
    QString plazo, vendedor, nomVendedor, correo, observaciones, ingresoPor, moneda, tipoCambio;
    Decimal subtotal, descuento, total;
    QString partida, articulo, descripcion, unidad;
    Decimal cantidad, precio, descuentoArt, importe;
    QString noPedimento, fechaPedimento, aduana, patente, noPedimentoConcatenado;
    QString descripDescuento, importeLetra, metodoPago, lugarExpedicion, regimen, numCtaPag, formaPago,
        tipoDeComprobante, confirmacion, residenciaFiscal, numRegIdTrib, usoCFDI;
    QString totalTraslados, totalRetenidos;
    QString claveProdServ, claveUnidad, clavePredial, control, versionCfdi, regimenFiscalReceptor, exportacion, objetoImp;
    // Tax cells of the 3.x notes layout (the header's rate and amounts, the
    // line's tax).
    Decimal porcentajeIva, totalImpuesto, impuesto, retIsr, ieps, retencion1, retencion2;
    QString descripRet1, descripRet2;
    int errores = 0;    // flagged cells
    QString mensajes;   // the row's load messages, in column order
};

// The workbook's own identity of a document: its serie and folio.
struct ClaveLibro {
    QString serie; // as read; an empty one is the empty text
    qint64 folio = 0;
    bool operator==(const ClaveLibro &o) const { return folio == o.folio && serie == o.serie; }
    QString texto() const;
};

enum class EstadoDocumento { Aceptado, Rechazado, Duplicado, Guardado, NoGuardado };

struct DocumentoLote {
    ClaveLibro clave;
    int desde = 0, hasta = 0; // indexes into Lote::filas, inclusive (within its piece)
    EstadoDocumento estado = EstadoDocumento::Aceptado;
    QStringList motivos;      // why it was refused or not saved
    // After the save.
    QString serie;
    qint64 folio = 0;
    bool aceptado() const { return estado == EstadoDocumento::Aceptado; }
};

struct FilaImpuesto {
    int posicion = 0;
    ClaveLibro clave;
    QString control, articulo, tipo, impuesto, tipoFactor;
    Decimal base, tasa, importe;
    QString tasaTexto; // as read, for the rate check
};

struct FilaRelacionado {
    int posicion = 0;
    ClaveLibro clave;
    QString tipoRelacion, uuid;
};

struct FilaAddenda {
    int posicion = 0;
    ClaveLibro clave;
    QString nombreAddenda, campo, valor;
};

struct FilaInfoGlobal {
    int posicion = 0;
    ClaveLibro clave;
    QString sucursal, periodicidad, meses, anio;
};

// One payment with one paid document (a row of the payments sheet).
struct FilaPago {
    int posicion = 0;
    ClaveLibro clave;
    QString fechaPago, formaDePagoP, monedaP, numOperacion, rfcEmisorCtaOrd, nomBancoOrdExt, ctaOrdenante,
        rfcEmisorCtaBen, ctaBeneficiario, tipoCadPago, certPago, cadPago, selloPago;
    Decimal tipoCambioP, monto;
    QString idDocumento, serieF, monedaDR, metodoPagoDR;
    qint64 folioF = 0;
    // FolioF as the sheet gives it when it is a number that names no whole
    // folio (15.5): no document has it.
    QString folioFNoEntero;
    std::optional<Decimal> tipoCambioDR;
    int numParcialidad = 1;
    Decimal impSaldoAnt, impPagado, impSaldoInsoluto;
};

struct Lote {
    const PerfilImportacion *perfil = nullptr;
    const TipoImportado *tipo = nullptr;
    QString sucursal; // the branch chosen for the run

    QList<FilaDocumento> filas;
    QList<DocumentoLote> documentos;
    QList<FilaImpuesto> impuestos;
    QList<FilaRelacionado> relacionados;
    QList<FilaAddenda> addenda;
    QList<FilaInfoGlobal> infoGlobal;
    QList<FilaPago> pagos;
    bool hojaPagos = false;
    bool hojaInfoGlobal = false, hojaAddenda = false, hojaImpuestos = false, hojaRelacionados = false;

    bool leido = false; // the document sheet was read to its end
    int totalRegistros = 0, totalDuplicados = 0, totalMalRegistrados = 0, totalRegistrados = 0;
    QStringList mensaje; // error and warning lines of the run
    QStringList avisos;  // what the loading phase told (missing sheets, structure)
    // A run's totals keep the first lines and documents only; these count
    // the ones left out.
    int mensajesOmitidos = 0, documentosOmitidos = 0;

    // Every accepted document of that key leaves the batch; each counts once.
    // False when none was accepted.
    bool rechazar(const ClaveLibro &clave, const QString &motivo);
    int aceptados() const;
    // The documents read under that key (several when it repeats).
    QList<int> documentosDe(const ClaveLibro &clave) const;
};

// The run's message text: its entries one after the other, each with the end
// it carries (the load's entries none, so they run on; the checks' a line
// break). An entry made by RenglonAparte starts a line of its own.
QString TextoMensaje(const QStringList &entradas);
QString RenglonAparte(const QString &texto);

} // namespace nuv::importacion
