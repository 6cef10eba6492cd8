#include "addenda/AddendaDupont.h"

#include "shell/core/HoraMexico.h"
#include "platform/text/Format.h"
#include "platform/text/Trim.h"
#include "platform/ui/MessageBox.h"
#include "ui_frmAddendaDupont.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QTableView>

namespace nuv::addenda {

namespace {

const QString kSinOrdenes = QStringLiteral("No existen Ordenes de Compra Agregadas");
const QString kTituloOrdenes = QStringLiteral("NUVFAC (validando partidaDUPONTS)");

} // namespace

const QStringList &ListaTipoDocumentoDupont()
{
    static const QStringList l{QStringLiteral("1 - INVOICE = Factura"),
                               QStringLiteral("2 - DEBIT_NOTE = Nota de debito"),
                               QStringLiteral("3 - LEASE_RECEIPT = Recibo de arrendamiento"),
                               QStringLiteral("4 - HONORARY_RECEIPT = Recibo de honorarios"),
                               QStringLiteral("5 - AUTO_INVOICE= Auto Factura"),
                               QStringLiteral("6 - PARTIAL_INVOICE = Comprobante de pago a plazos"),
                               QStringLiteral("7 - TRANSPORT_DOCUMENT = Carta porte")};
    return l;
}

QString CodigoTipoDocumentoDupont(const QString &texto)
{
    static const char *const codigos[] = {"INVOICE",          "DEBIT_NOTE",      "LEASE_RECEIPT",     "HONORARY_RECEIPT",
                                          "AUTO_INVOICE",     "PARTIAL_INVOICE", "TRANSPORT_DOCUMENT"};
    const QString s = text::vbTrim(texto);
    if (s.isEmpty() || s[0] < u'1' || s[0] > u'7')
        return {};
    return QLatin1String(codigos[s[0].unicode() - u'1']);
}

QStringList CeldasOrdenDupont(const QString &tipo, const QString &referencia)
{
    return {text::vbTrim(tipo), referencia};
}

QString ValidarDupont(const RejillaAddenda &ordenes)
{
    return ordenes.sinLineas() ? QStringLiteral("El \"Orden de Identificación\" es requerida") : QString();
}

QStringList LineasDupont(const DocumentoEncontrado &doc, const DatosDupont &d, const RejillaAddenda &ordenes)
{
    QStringList l;
    l << QStringLiteral("<requestForPayment") + Atributo(QStringLiteral("type"), TextoXML(d.tipo)) +
             Atributo(QStringLiteral("contentVersion"), TextoXML(d.contentVersion)) +
             Atributo(QStringLiteral("documentStructureVersion"), TextoXML(d.structureVersion)) +
             Atributo(QStringLiteral("documentStatus"), TextoXML(d.estado)) +
             Atributo(QStringLiteral("DeliveryDate"), text::Format(d.entrega, QStringLiteral("yyyy-mm-dd"))) + QStringLiteral(">");
    l << QStringLiteral("<requestForPaymentIdentification>");
    l << Elemento(QStringLiteral("entityType"), CodigoTipoDocumentoDupont(d.tipoDocumento));
    l << Elemento(QStringLiteral("uniqueCreatorIdentification"), EscaparXML(doc.serie) + QString::number(doc.folio));
    l << QStringLiteral("</requestForPaymentIdentification>");
    l << QStringLiteral("<orderIdentification>");
    for (int k = 0; k < ordenes.cuenta(); ++k)
        l << QStringLiteral("<referenceIdentification") + Atributo(QStringLiteral("type"), EscaparXML(ordenes.celda(k, 0))) +
                 QStringLiteral(">") + EscaparXML(ordenes.celda(k, 1)) + QStringLiteral("</referenceIdentification>");
    l << QStringLiteral("</orderIdentification>");
    l << QStringLiteral("<buyer>") << QStringLiteral("<contactInformation>") << QStringLiteral("<personOrDepartmentName>");
    l << Elemento(QStringLiteral("text"), TextoXML(d.correo));
    l << QStringLiteral("</personOrDepartmentName>") << QStringLiteral("</contactInformation>") << QStringLiteral("</buyer>");
    l << QStringLiteral("<InvoiceCreator>") << QStringLiteral("<nameAndAddress>");
    l << Elemento(QStringLiteral("name"), TextoXML(d.nombre));
    l << QStringLiteral("</nameAndAddress>") << QStringLiteral("</InvoiceCreator>");
    const QString codigo = d.moneda.left(3);
    const bool conocida = codigo == u"MXN" || codigo == u"USD" || codigo == u"EUR";
    l << QStringLiteral("<currency") + Atributo(QStringLiteral("currencyISOCode"), conocida ? codigo : QString()) +
             QStringLiteral("/>");
    l << QStringLiteral("</requestForPayment>");
    return l;
}

frmAddendaDupont::frmAddendaDupont(db::Db &db, QWidget *parent)
    : VentanaAddendaTimbrada(db, QStringLiteral("DUPONT"), QStringLiteral("DUPONT"), parent),
      m_ordenes({QStringLiteral("type"), QStringLiteral("Valor")})
{
    Ui::frmAddendaDupont f;
    f.setupUi(this);
    monta();
    TxtRequestForPaymentType = f.TxtRequestForPaymentType;
    TxtcontentVersion = f.TxtcontentVersion;
    TxtdocumentStructureVersion = f.TxtdocumentStructureVersion;
    CmbdocumentStatus = f.CmbdocumentStatus;
    DTPDeliveryDate = f.DTPDeliveryDate;
    CmbentityType = f.CmbentityType;
    TxtuniqueCreatorIdentification = f.TxtuniqueCreatorIdentification;
    TxtType = f.TxtType;
    CmdreferenceIdentification = f.CmdreferenceIdentification;
    CmdAgregarOrdenDeCompra = f.CmdAgregarOrdenDeCompra;
    CmdModificarOrdenDeCompra = f.CmdModificarOrdenDeCompra;
    CmdEliminarOrdenDeCompra = f.CmdEliminarOrdenDeCompra;
    MSFlexGridOrdenDeCompra = f.MSFlexGridOrdenDeCompra;
    Txttext = f.Txttext;
    Txtname = f.Txtname;
    CmbCurrencyISOCoder = f.CmbCurrencyISOCoder;
    DTPDeliveryDate->setDate(shell::HoyMexico());
    CmbentityType->addItems(ListaTipoDocumentoDupont());
    // The order number is typed.
    CmdreferenceIdentification->setEditText(QString());
    MSFlexGridOrdenDeCompra->setModel(&m_ordenes);
    MSFlexGridOrdenDeCompra->setColumnWidth(0, 1000 / 15);
    MSFlexGridOrdenDeCompra->setColumnWidth(1, 3000 / 15);

    connect(CmdAgregarOrdenDeCompra, &QPushButton::clicked, this, &frmAddendaDupont::agregarOrden);
    connect(CmdModificarOrdenDeCompra, &QPushButton::clicked, this, &frmAddendaDupont::modificarOrden);
    connect(CmdEliminarOrdenDeCompra, &QPushButton::clicked, this, &frmAddendaDupont::eliminarOrden);
}

DatosDupont frmAddendaDupont::datos() const
{
    DatosDupont d;
    d.tipo = TxtRequestForPaymentType->text();
    d.contentVersion = TxtcontentVersion->text();
    d.structureVersion = TxtdocumentStructureVersion->text();
    d.estado = CmbdocumentStatus->currentText();
    d.entrega = DTPDeliveryDate->date();
    d.tipoDocumento = CmbentityType->currentText();
    d.correo = Txttext->text();
    d.nombre = Txtname->text();
    d.moneda = CmbCurrencyISOCoder->currentText();
    return d;
}

int frmAddendaDupont::filaSeleccionada() const
{
    const QModelIndexList sel = MSFlexGridOrdenDeCompra->selectionModel()->selectedRows();
    if (!sel.isEmpty())
        return sel.first().row();
    // A single order needs no choosing.
    return m_ordenes.cuenta() == 1 ? 0 : -1;
}

void frmAddendaDupont::agregarOrden()
{
    m_ordenes.agregar(CeldasOrdenDupont(TxtType->text(), CmdreferenceIdentification->currentText()));
}

void frmAddendaDupont::modificarOrden()
{
    if (!m_ordenes.reemplazar(filaSeleccionada(), CeldasOrdenDupont(TxtType->text(), CmdreferenceIdentification->currentText())))
        ui::messages().info(QStringLiteral("Seleccione la Orden de Compra que desea modificar."), kTituloOrdenes);
}

void frmAddendaDupont::eliminarOrden()
{
    const bool ultima = m_ordenes.cuenta() < 2;
    m_ordenes.eliminar(FilaActual(MSFlexGridOrdenDeCompra));
    if (ultima)
        ui::messages().info(kSinOrdenes, kTituloOrdenes);
}

void frmAddendaDupont::documentoEncontrado()
{
    TxtuniqueCreatorIdentification->setText(encontrado()->serie + QString::number(encontrado()->folio));
}

} // namespace nuv::addenda
