#pragma once
// MABE's invoice block: currency, supplier, delivery point, one detail per
// line of the stamped document, subtotal, tax transfer and total. The search
// loads the document's lines and amounts; the store reads the lines again.

#include "addenda/RejillaAddenda.h"
#include "addenda/VentanasAddenda.h"
#include "platform/text/Decimal.h"

#include <QDate>

class QTableView;

namespace nuv::addenda {

struct PartidaMabe {
    qint32 partida = 0;
    QString articulo, descripcion, unidad;
    text::Decimal cantidad, precio, importe;
};

// The header values the search sets in the window.
struct EncabezadoMabe {
    QString moneda; // MONEDA trimmed
    text::Decimal tipoCambio, subtotal, total;
    QString letra;
    QDate fecha;
};

struct DatosMabe {
    QString tipoDocumento = QStringLiteral("FACTURA"), version = QStringLiteral("1.0"), ordenCompra, referencia1, referencia2;
    QString codigoProveedor, plantaEntrega, calle, noExterior, noInterior, cp;
    QString tipoTraslado = QStringLiteral("I.V.A");
    text::Decimal tasaTraslado, importeTraslado;
    QString moneda, importeLetra;
    text::Decimal tipoCambio, subtotal, total;
    QDate fecha;
};

// The lines of the document, by PARTIDA; with soloTimbrado, none unless it is
// stamped and not cancelled (what the search shows).
bool CargarPartidasMabe(db::Db &db, const DocumentoEncontrado &doc, QList<PartidaMabe> *partidas, QString *error,
                        bool soloTimbrado = true);
// False with an empty *error when the document has no header row.
bool CargarEncabezadoMabe(db::Db &db, const DocumentoEncontrado &doc, EncabezadoMabe *e, QString *error);

QString ValidarMabe(const DatosMabe &d, bool sinPartidas);
QStringList LineasMabe(const DocumentoEncontrado &doc, const DatosMabe &d, const QList<PartidaMabe> &partidas);
// The grid cells of a line.
QStringList CeldasMabe(const PartidaMabe &p);

class frmAddendaMabe : public VentanaAddendaTimbrada {
    Q_OBJECT
public:
    explicit frmAddendaMabe(db::Db &db, QWidget *parent = nullptr);
    QLineEdit *TxtTipoDocumento, *txtVersion, *txtOrdenCompra, *txtreferencia1, *txtreferencia2, *txtcodigoproveedor,
        *txtplantaentrega, *txtCalle, *txtNoExterior, *txtNoInterior, *txtCP, *txttipotraslado, *TDBNtasatraslado,
        *TDBNImporteTraslado, *tdbTipoCambio, *txtImporteLetra, *TDBNSubTotalImporte, *TDBNTotalImporte;
    QComboBox *txtMoneda;
    QTableView *MSFGfactura;
    RejillaAddenda &rejilla() { return m_rejilla; }
    DatosMabe datos() const;

protected:
    QString validar() const override;
    QStringList lineas() const override;
    void documentoEncontrado() override;
    // A missing, unstamped or cancelled document stays found and loads no
    // line; the validation refuses it.
    bool busquedaBuscaTimbre() const override { return false; }
    bool cerrarAlGuardar() const override { return false; }

private:
    RejillaAddenda m_rejilla;
    QDate m_fecha;
    // Read again by the validation, so the store writes what is in the database.
    mutable QList<PartidaMabe> m_partidas;
};

} // namespace nuv::addenda
