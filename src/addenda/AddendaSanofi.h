#pragma once
// SANOFI: a header from the found document and what the user types, and one
// details block per grid line (the document's lines with their transferred
// VAT, edited by the user), stored as sanofi:sanofi.

#include "addenda/RejillaAddenda.h"
#include "addenda/VentanasAddenda.h"
#include "platform/text/Decimal.h"

class QTableView;
class QRadioButton;

namespace nuv::addenda {

// Columns 2 to 16 are what the block carries; 0 and 1 are for display.
enum ColumnaSanofi {
    kSanArticulo, kSanDescripcion, kSanNumLinea, kSanNumEntrada, kSanCuentaPuente, kSanUnidades, kSanPrecio,
    kSanImporte, kSanUnidadMedida, kSanTasaIva, kSanImporteIva, kSanDisponible1 // .. 16
};
QStringList TitulosSanofi();
const QStringList &UnidadesMedidaSanofi();

struct EncabezadoSanofi {
    QString tipoDocto = QStringLiteral("01-Factura");
    QString numOrden = QStringLiteral("0000000000"), numProveedor = QStringLiteral("0000000000");
    QString retImpuesto = QStringLiteral("0.00"), importeTotal = QStringLiteral("0.00");
    QString moneda, observaciones, correo;
    QStringList disponibles{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
};

// One line typed in the detail fields, as its grid cells 2 to 16.
struct DetalleSanofi {
    qint64 numLinea = 0, numEntrada = 0, cuentaPuente = 0;
    text::Decimal unidades, precio, importe, tasaIva, importeIva;
    QString unidadMedida = QStringLiteral("PZ - PIEZA");
    QStringList disponibles{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                            QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
};
QStringList CeldasSanofi(const DetalleSanofi &d);

// Loads amounts, currency and e-mail into *e and one grid row per line and
// transferred tax row; false with the not-found message when the document has
// no lines or its currency is not in the catalogue.
bool CargarSanofi(db::Db &db, const DocumentoEncontrado &doc, EncabezadoSanofi *e, QList<QStringList> *filas,
                  QString *mensaje);

// The two kinds of request; each fills its defaults into every row.
void ModoOrdenCompra(RejillaAddenda &r);
void ModoSolicitudPago(RejillaAddenda &r);

QString ValidarSanofi(const EncabezadoSanofi &e, const QList<QStringList> &filas);
QStringList LineasSanofi(const EncabezadoSanofi &e, const QList<QStringList> &filas);

class frmAddendaSanofi : public VentanaAddendaTimbrada {
    Q_OBJECT
public:
    explicit frmAddendaSanofi(db::Db &db, QWidget *parent = nullptr);

    QComboBox *cmbTipoDocto, *cmbUnidadMedida;
    QRadioButton *optOrdenCompra, *optSolicitudPago;
    QLineEdit *tdbNumOrden, *tdbNumProveedor, *tdbRetImpuesto, *tdbImporteTotal, *txtMoneda, *txtCuentaCorreo;
    QPlainTextEdit *txtObservacionesSanofi;
    QList<QLineEdit *> txtDisponibleEnc, txtDisponibleDet;
    QLineEdit *tdbNumLinea, *tdbNumEntrada, *tdbCuentaPuente, *tdbUnidades, *tdbPrecioUnitario, *tdbImporteDetalle,
        *tdbTasaIVA, *tdbImporteIVA;
    QPushButton *cmdAceptarSanofi, *cmdModificarSanofi, *cmdDescartarSanofi;
    QTableView *MSFGdetalle;
    RejillaAddenda *rejilla() const { return m_rejilla; }

    void buscar() override;
    EncabezadoSanofi encabezado() const;
    DetalleSanofi detalle() const;
    void aceptar();
    void modificarSeleccionada();
    void eliminarSeleccionada();

protected:
    QString validar() const override { return ValidarSanofi(encabezado(), m_rejilla->filas()); }
    QStringList lineas() const override { return LineasSanofi(encabezado(), m_rejilla->filas()); }
    QString mensajeExito() const override { return MensajeAlmacenada(QStringLiteral("Sanofi")); }
    // Its own query finds the stamped document after the serie's type.
    bool busquedaBuscaTimbre() const override { return false; }

private:
    void limpiarDetalle();
    void elegirModo();
    RejillaAddenda *m_rejilla;
};

} // namespace nuv::addenda
