#include "addenda/AddendaDupont.h"

#include "shell/core/HoraMexico.h"
#include "platform/text/Format.h"
#include "platform/text/Trim.h"
#include "platform/ui/MessageBox.h"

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
    setObjectName(QStringLiteral("frmAddendaDupont"));
    setWindowTitle(QStringLiteral("Addenda Dupont"));
    marcoCampos()->setTitle(QStringLiteral("Datos de la Addenda Dupont"));
    auto texto = [](QFormLayout *f, QLineEdit **e, const char *nombre, const QString &etiqueta, const QString &inicial,
                    const QString &ayuda) {
        *e = new QLineEdit(inicial);
        (*e)->setObjectName(QLatin1String(nombre));
        (*e)->setToolTip(ayuda);
        f->addRow(etiqueta, *e);
    };
    auto combo = [](QFormLayout *f, QComboBox **c, const char *nombre, const QString &etiqueta, const QStringList &lista,
                    const QString &inicial, const QString &ayuda) {
        *c = new QComboBox;
        (*c)->setObjectName(QLatin1String(nombre));
        (*c)->setEditable(true);
        (*c)->addItems(lista);
        (*c)->setCurrentText(inicial);
        (*c)->setToolTip(ayuda);
        f->addRow(etiqueta, *c);
    };
    auto marco = [this](const QString &titulo) {
        auto *g = new QGroupBox(titulo);
        campos()->addRow(g);
        return new QFormLayout(g);
    };

    QFormLayout *f = marco(QStringLiteral("requestForPayment / Campos Encabezado de la Addenda"));
    texto(f, &TxtRequestForPaymentType, "TxtRequestForPaymentType", QStringLiteral("Type:"), QStringLiteral("SimpleInvoiceType"),
          QStringLiteral("En este campo siempre se deberá mandar el valor “SimpleInvoiceType”."));
    texto(f, &TxtcontentVersion, "TxtcontentVersion", QStringLiteral("contentVersion:"), QStringLiteral("1.3.1"),
          QStringLiteral("En este campo deberá estar la versión de la adenda AMC7.1. El valor por default es 1.3.1 para todos los "
                         "documentos."));
    texto(f, &TxtdocumentStructureVersion, "TxtdocumentStructureVersion", QStringLiteral("documentStructureVersion:"),
          QStringLiteral("AMC7.1"),
          QStringLiteral("En este campo deberá estar la versión de la estructura del documento. El valor es AMC7.1 para todos los "
                         "documentos."));
    combo(f, &CmbdocumentStatus, "CmbdocumentStatus", QStringLiteral("documentStatus:"),
          {QStringLiteral("ORIGINAL"), QStringLiteral("DELETE"), QStringLiteral("COPY"), QStringLiteral("REEMPLAZA")},
          QStringLiteral("ORIGINAL"), QStringLiteral("En este campo deberá estar el estado del documento. El valor por default es “ORIGINAL”."));
    DTPDeliveryDate = new QDateEdit(shell::HoyMexico());
    DTPDeliveryDate->setObjectName(QStringLiteral("DTPDeliveryDate"));
    DTPDeliveryDate->setCalendarPopup(true);
    DTPDeliveryDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DTPDeliveryDate->setToolTip(
        QStringLiteral("En este campo deberá estar la fecha de generación del documento en el formato AAAA-MM-DD."));
    f->addRow(QStringLiteral("DeliveryDate:"), DTPDeliveryDate);

    f = marco(QStringLiteral("Identification"));
    combo(f, &CmbentityType, "CmbentityType", QStringLiteral("entityType:"), ListaTipoDocumentoDupont(), ListaTipoDocumentoDupont()[0],
          QStringLiteral("En este campo se envía el tipo de documento de acuerdo a la lista abajo descrita."));
    texto(f, &TxtuniqueCreatorIdentification, "TxtuniqueCreatorIdentification", QStringLiteral("uniqueCreatorIdentification:"), {},
          QStringLiteral("El valor de este campo es la concatenación de la serie y el número de folio. Si no tiene serie, se "
                         "enviará sólo el número de folio."));
    TxtuniqueCreatorIdentification->setReadOnly(true);

    f = marco(QStringLiteral("orderIdentification"));
    texto(f, &TxtType, "TxtType", QStringLiteral("Type:"), QStringLiteral("ON"), QStringLiteral("Se deberá capturar el identificador “ON”"));
    combo(f, &CmdreferenceIdentification, "CmdreferenceIdentification", QStringLiteral("Orden De Compra:"),
          {QStringLiteral("Memo Order"), QStringLiteral("Consigna")}, {},
          QStringLiteral("Número de orden de compra. Si se maneja más de una orden de compra, éstas deben estar dentro del mismo "
                         "segmento."));
    f->addRow(new QLabel(QStringLiteral("* Para los documentos por consignación, se debe poner el valor \"Consigna\".")));
    f->addRow(new QLabel(QStringLiteral("* Para los documentos con Memo Order, se debe poner el valor \"Memo Order\".")));
    auto *botones = new QHBoxLayout;
    auto boton = [&](QPushButton **b, const char *nombre, const QString &texto) {
        *b = new QPushButton(texto);
        (*b)->setObjectName(QLatin1String(nombre));
        botones->addWidget(*b);
    };
    boton(&CmdAgregarOrdenDeCompra, "CmdAgregarOrdenDeCompra", QStringLiteral("Agregar"));
    boton(&CmdModificarOrdenDeCompra, "CmdModificarOrdenDeCompra", QStringLiteral("Modificar"));
    boton(&CmdEliminarOrdenDeCompra, "CmdEliminarOrdenDeCompra", QStringLiteral("Eliminar"));
    f->addRow(botones);
    MSFlexGridOrdenDeCompra = new QTableView;
    MSFlexGridOrdenDeCompra->setObjectName(QStringLiteral("MSFlexGridOrdenDeCompra"));
    MSFlexGridOrdenDeCompra->setModel(&m_ordenes);
    MSFlexGridOrdenDeCompra->setSelectionBehavior(QAbstractItemView::SelectRows);
    MSFlexGridOrdenDeCompra->setSelectionMode(QAbstractItemView::SingleSelection);
    MSFlexGridOrdenDeCompra->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSFlexGridOrdenDeCompra->verticalHeader()->hide(); // no fixed column
    MSFlexGridOrdenDeCompra->setColumnWidth(0, 1000 / 15);
    MSFlexGridOrdenDeCompra->setColumnWidth(1, 3000 / 15);
    f->addRow(MSFlexGridOrdenDeCompra);

    f = marco(QStringLiteral("buyer / contactInformation / "));
    texto(f, &Txttext, "Txttext", QStringLiteral("text: /Correo Electrónico de Proveedor:text:"), {},
          QStringLiteral("Correo electrónico de contacto del proveedor"));
    f = marco(QStringLiteral("InvoiceCreator / name"));
    texto(f, &Txtname, "Txtname", QStringLiteral("name:"), {},
          QStringLiteral("Razón social de la empresa a donde se va a embarcar en caso de ser diferente al comprador, o el nombre de la "
                         "bodega o centro de distribución"));
    f = marco(QStringLiteral("currency / currencyISOCode"));
    combo(f, &CmbCurrencyISOCoder, "CmbCurrencyISOCoder", QStringLiteral("CurrencyISOCoder:"),
          {QStringLiteral("MXN = Peso Mexicano"), QStringLiteral("USD = Dolar"), QStringLiteral("EUR = Euro")},
          QStringLiteral("MXN = Peso Mexicano"), QStringLiteral("Moneda utilizada para detallar la relación de facturas:"));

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
