#pragma once
// LOREAL's block in the Interfactura document format: issuer and receiver
// identifiers, one header and a body element per invoice line, loaded from
// the stamped document and editable before it is stored.

#include "addenda/RejillaAddenda.h"
#include "addenda/VentanasAddenda.h"
#include "platform/text/Decimal.h"

class QTableWidget;

namespace nuv::addenda {

// Columns of a body row, as the grid shows them.
enum ColumnaCuerpo { kCantidad, kConcepto, kPUnitario, kImporte, kUnidadMedida, kPartida, kIva, kIvaPct, kColumnasCuerpo };

struct DatosLoreal {
    QString tipoDocumento = QStringLiteral("Factura"), riEmisor, riReceptor, moneda = QStringLiteral("MXN"), folioOrdenCompra,
            folioNotaRecepcion, fecha = QStringLiteral("2021-05-29T10:00:00"), condicionPago, cargoTipo, numProveedor,
            observaciones;
    // Numeric fields as they show.
    QString ivaPct, iva, subtotal, total;
    QList<QStringList> cuerpo;
};
QString ValidarLoreal(const DatosLoreal &d, bool cuerpoVacio);
QStringList LineasLoreal(const DocumentoEncontrado &doc, const DatosLoreal &d);

// Amounts at two decimals without grouping; a text that is no number stays.
QString MascaraImporte(const QString &valor);
// Whole number padded with zeros to `digitos`; a text that is no number stays.
QString MascaraEntera(const QString &valor, int digitos);

struct ImpuestoLoreal {
    QString impuesto; // SAT key
    text::Decimal tasa, importe;
};
struct LineaLoreal {
    qint64 partida = 0;
    QString descripcion, unidad;
    text::Decimal cantidad, precio, importe;
    QList<ImpuestoLoreal> trasladados;
};
// A body row: its IVA (or else its first transferred tax) fills Iva and
// IVAPCT; a line without transferred tax shows 0.00 and 00.
QStringList FilaCuerpoLoreal(const LineaLoreal &l);

// The document's currency, date and amounts from its header, whatever its
// state, and, for a stamped document still valid whose currency the
// catalogue knows, its lines with a transferred tax, in line order. False
// with *existe false and no *error when the header does not exist.
bool CargarLoreal(db::Db &db, const DocumentoEncontrado &doc, DatosLoreal *d, QString *error, bool *existe = nullptr);

class frmAddendaLoreal : public VentanaAddendaTimbrada {
    Q_OBJECT
public:
    explicit frmAddendaLoreal(db::Db &db, QWidget *parent = nullptr);
    QLineEdit *TxtTipoDocumento, *TxtRIEmisor, *TxtRIReceptor, *txtMoneda, *TxtFolioOrdenCompra, *TxtFolioNotaRecepcion,
        *txtFecha, *TxtCondicionPago, *TxtCargoTipo, *TxtNumProveedor, *TxtIvaPct, *txtIva, *TxtSubtotal, *TxtTotal,
        *txtObservaciones;
    QLineEdit *TxtCantidadPartida, *TxtConceptoPartida, *TxtPUnitarioPartida, *TxtImportePartida, *TxtUnidadMedidaPartida,
        *TxtPartidaPartida, *TxtIvaPartida, *TxtIVAPCTPartida;
    QPushButton *CmdGuardarPartida, *Command1;
    QTableWidget *MSFGCuerpo;
    const RejillaAddenda &cuerpo() const { return m_cuerpo; }
    DatosLoreal datos() const;

    void guardarPartida();
    void modificarPartida(int fila);
    void eliminarPartida();
    // Finds the document by its header alone and loads what it can.
    void buscar() override;

protected:
    QString validar() const override { return ValidarLoreal(datos(), m_cuerpo.sinLineas()); }
    QStringList lineas() const override { return LineasLoreal(*encontrado(), datos()); }

private:
    QList<QLineEdit *> camposPartida() const;
    void limpiarPartida();
    // Titles follow the order of ColumnaCuerpo.
    RejillaAddenda m_cuerpo{{QStringLiteral("Cantidad"), QStringLiteral("Concepto"), QStringLiteral("PUnitario"),
                             QStringLiteral("Importe"), QStringLiteral("UnidadMedida"), QStringLiteral("Partida"),
                             QStringLiteral("Iva"), QStringLiteral("IVAPCT")}};
};

} // namespace nuv::addenda
