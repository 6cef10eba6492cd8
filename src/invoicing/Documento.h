#pragma once
// The document being captured in frmFacturar, as plain data: the window binds
// its controls to it and the checks, totals and the save work on it, so they
// run without widgets.

#include "lines/LineaDocumento.h"
#include "platform/text/Decimal.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <optional>
#include <QList>
#include <QString>

namespace nuv::invoicing {

using text::Decimal;

// The four document types the window offers, in its order, with their tables.
struct TipoDocumento {
    QString nombre;          // entry of cmbDocumento
    QString encabezado;      // TablaEncabezado
    QString detalle;         // TablaDetalle
    QString clafiel;         // CLAFIEL.TIPO_DOCUMENTO
    QString tipoComprobante; // voucher type description offered
    QString ingresoPor;      // txtIngresoPor
    QString nombreMensaje;   // plural name in the series message
};

inline const QString kFactura = QStringLiteral("Factura");
inline const QString kFacturaGlobal = QStringLiteral("Factura Global");
inline const QString kNotaCredito = QStringLiteral("Nota de Crédito");
inline const QString kTraslado = QStringLiteral("Traslado");

const QList<TipoDocumento> &TiposDocumento();
// nullptr for a text that is none of the four.
const TipoDocumento *BuscarTipoDocumento(const QString &nombre);

// One line of the document (one row of the lines array, columns 1..17).
struct PartidaCaptura {
    QString articulo;     // 1
    QString descripcion;  // 2
    Decimal cantidad;     // 3
    QString unidad;       // 4
    Decimal precio;       // 5
    Decimal impuesto;     // 6
    Decimal descuento;    // 7
    Decimal importe;      // 8 amount before discount
    QString claveProdServ; // 12
    QString claveUnidad;  // 13
    qint64 control = 0;   // 14 line id, key of its staged taxes and customs rows
    QString clavePredial; // 15
    QString objetoImp;    // 17
};

// A related CFDI: the relation type as shown ("01 - ...") and the UUID.
struct Relacionado {
    QString tipoRelacion;
    QString uuid;
};

// A free addenda field: label and content.
struct CampoAddenda {
    QString nombre;
    QString valor;
    // An imported row keeps its own addenda and the number the run gave it.
    QString addenda;
    int partida = 0;
};

struct DocumentoCaptura {
    // Type, branch and series.
    QString documento = kFactura; // text of cmbDocumento
    QString sucursal;             // text of cmbSucursal as shown
    QString serie;                // text of txtSerie

    // Header combos as shown ("KEY - description").
    QString moneda;
    QString formaPago;
    QString metodoPago;
    QString tipoDeComprobante;
    QString usoCFDI;
    QString regimenFiscalReceptor;
    QString exportacion;
    QString residenciaFiscal;
    QString pais;
    QString periodicidad;
    QString meses;
    int anio = 0; // dtpAño
    bool conRelacionados = false; // chkTipoRelacion
    QString tipoRelacion;

    // Receiver.
    QString nombre;
    QString rfc;
    QString direccion;
    QString colonia;
    QString ciudad;
    QString estado;
    QString delegacion;
    QString codigoPostal;
    QString numIdentificadorReceptor;
    QString correo;
    QString plazo;

    // Other header texts.
    QString lugarExpedicion;
    QString regimen;
    QString numCtaPag;
    QString folioAnterior;
    QString serieAnterior;
    QString observaciones;
    QString ingresoPor;
    QString descripDescuento;
    QString descripRet1;
    QString descripRet2;
    QString confirmacion;
    QString titulo;       // addenda chosen (txtTitulo)
    QString complementos; // complement chosen (txtComplementos)
    QString versionCCE;
    QString versionCartaPorte;
    QString textoPagare, textoGarantia, textoServicio, textoPromocion, textoCupon;
    QString numProyecto;

    // Amounts.
    Decimal tipoCambio;
    Decimal subtotal;
    Decimal impuesto;
    Decimal descuento;
    Decimal total;
    Decimal ieps;
    Decimal porcentajeIeps;
    Decimal porcentajeIva;
    Decimal retencionIsr;
    Decimal retencionIva;
    Decimal otrasRetenciones;
    Decimal totalTraslados;
    Decimal totalRetenidos;
    QString importeLetra;
    bool impuestoPartida = true; // chkImpuestoPartida
    // What an import stores in IMPUESTOPARTIDA and DESGLOCE (a capture: 0 and 1).
    std::optional<qint16> impuestoPartidaGuardado, desgloceGuardado;
    // An import's own header values; with them its texts are stored as the
    // import left them, without the capture's upper-casing.
    struct Importado {
        QString cliente;
        qint64 vendedor = 0;
        QString nomVendedor;
        QString versionCfdi;
        // The sheet's CONTROL of each line, by its staging number, and of
        // each customs row, by its line's and its own staging number.
        QHash<int, qint64> controles;
        QMap<std::pair<int, int>, qint64> controlesAduana;
        // The sheet's global-invoice cells, stored as read.
        QString sucursalGlobal, anioGlobal;
    };
    std::optional<Importado> importado;

    QList<PartidaCaptura> partidas;
    QList<Relacionado> relacionados;
    QList<CampoAddenda> addenda;

    // Staging keys of this capture.
    qint64 folioTempImpuestos = 0;
    qint64 folioTempAduanas = 0;
    qint64 folioTempAddLiverpool = 0;
    qint64 folioTempINE = 0;
    qint64 folioTempCP = 0;
    qint64 folioTempIEDU = 0;
    qint64 folioTempCE = 0; // foreign trade staged under the user
    qint64 folioTempImpLocales = 0;
    qint64 folioTempVehiculoUsado = 0;
    qint64 folioTempInfoCorvalo = 0;
    bool infoCorvalo = false; // chkInfoCorvalo

    const TipoDocumento *tipo() const { return BuscarTipoDocumento(documento); }
    bool esGlobal() const { return documento == kFacturaGlobal; }
    bool esTraslado() const { return documento == kTraslado; }
};

// A line handed over by the line dialog, as the document model holds it.
PartidaCaptura PartidaDeLinea(const lines::LineaDocumento &l);

// Key of a combo text: trimmed text before the first "-".
QString Clave(const QString &comboTexto);

// The header's COMPLEMENTO: the complement code, or the addenda name.
QString CodigoComplemento(const DocumentoCaptura &d);

} // namespace nuv::invoicing
