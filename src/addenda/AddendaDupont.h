#pragma once
// DUPONT's payment request (AMC7.1 structure): document kind, the
// document's own identification, the purchase orders collected in a list,
// the supplier's contact e-mail, the buyer's name and the currency.

#include "addenda/RejillaAddenda.h"
#include "addenda/VentanasAddenda.h"

#include <QDate>

class QDateEdit;
class QTableView;

namespace nuv::addenda {

// The kinds of document, as listed; the first character picks the code.
const QStringList &ListaTipoDocumentoDupont();
// INVOICE for "1...", ..., TRANSPORT_DOCUMENT for "7..."; empty otherwise.
QString CodigoTipoDocumentoDupont(const QString &texto);

struct DatosDupont {
    QString tipo = QStringLiteral("SimpleInvoiceType"), contentVersion = QStringLiteral("1.3.1"),
            structureVersion = QStringLiteral("AMC7.1"), estado = QStringLiteral("ORIGINAL");
    QDate entrega;
    QString tipoDocumento = QStringLiteral("1 - INVOICE = Factura");
    QString correo, nombre, moneda = QStringLiteral("MXN = Peso Mexicano");
};

// The cells of one order: its type (trimmed) and its reference (as typed).
QStringList CeldasOrdenDupont(const QString &tipo, const QString &referencia);
QString ValidarDupont(const RejillaAddenda &ordenes);
QStringList LineasDupont(const DocumentoEncontrado &doc, const DatosDupont &d, const RejillaAddenda &ordenes);

class frmAddendaDupont : public VentanaAddendaTimbrada {
    Q_OBJECT
public:
    explicit frmAddendaDupont(db::Db &db, QWidget *parent = nullptr);
    QLineEdit *TxtRequestForPaymentType, *TxtcontentVersion, *TxtdocumentStructureVersion, *TxtType, *Txttext, *Txtname,
        *TxtuniqueCreatorIdentification;
    QComboBox *CmbdocumentStatus, *CmbentityType, *CmdreferenceIdentification, *CmbCurrencyISOCoder;
    QDateEdit *DTPDeliveryDate;
    QPushButton *CmdAgregarOrdenDeCompra, *CmdModificarOrdenDeCompra, *CmdEliminarOrdenDeCompra;
    QTableView *MSFlexGridOrdenDeCompra;
    RejillaAddenda &ordenes() { return m_ordenes; }
    DatosDupont datos() const;

    void agregarOrden();
    // Writes the fields onto the selected order.
    void modificarOrden();
    void eliminarOrden();

protected:
    QString validar() const override { return ValidarDupont(m_ordenes); }
    QStringList lineas() const override { return LineasDupont(*encontrado(), datos(), m_ordenes); }
    void documentoEncontrado() override;

private:
    int filaSeleccionada() const;
    RejillaAddenda m_ordenes;
};

} // namespace nuv::addenda
