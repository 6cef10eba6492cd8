#include "addenda/Liverpool.h"

#include "shell/core/HoraMexico.h"
#include "ui_frmAddendaLiverpool.h"
#include "addenda/AlmacenAddenda.h"
#include "cfdi40/Detallista40.h"
#include "invoicing/frmFacturar.h"
#include "platform/db/Db.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "shell/main/FolioTemporal.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace nuv::addenda {

namespace {

const QString kAreaStaging = QStringLiteral("TEMP_ADDENDA");

QString codigo(const QString &item, int largo)
{
    return item.left(largo).remove(u'=').trimmed();
}

// "######.00": no integer digit below 1.
QString sinCero(double v)
{
    QString s = QString::number(v, 'f', 2);
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    return s;
}

QString dosDecimales(double v)
{
    return QString::number(v, 'f', 2);
}

QString tipoEntidad(const QString &tipoDocumento)
{
    if (tipoDocumento == invoicing::kFactura)
        return QStringLiteral("INVOICE");
    if (tipoDocumento == invoicing::kNotaCredito)
        return QStringLiteral("CREDIT_NOTE");
    if (tipoDocumento == QLatin1String("Nota de Cargo"))
        return QStringLiteral("DEBIT_NOTE");
    return {};
}

} // namespace

const QStringList &ListaDocumentStatus()
{
    static const QStringList l{QStringLiteral("ORIGINAL"), QStringLiteral("COPY"), QStringLiteral("REEMPLAZA"),
                               QStringLiteral("DELETE")};
    return l;
}

const QStringList &ListaTipoReferencia()
{
    static const QStringList l{QStringLiteral("CK  = NUMERO DE CHEQUE"),
                               QStringLiteral("ACE = NUMERO DE DOCUMENTO O REMISION"),
                               QStringLiteral("ATZ = NUMERO DE APROBACION"),
                               QStringLiteral("AWR = NUMERO DE DOCUMENTO QUE SE REEMPLAZA"),
                               QStringLiteral("ON  = NUMERO DE PEDIDO COMPRADOR"),
                               QStringLiteral("DQ  = NUMERO DE RECIBO DE MERCANCIAS "),
                               QStringLiteral("IV  = NUMERO DE FACTURA")};
    return l;
}

const QStringList &ListaGeneradoPor()
{
    static const QStringList l{QStringLiteral("BILL_BACK =  Reclamacion"), QStringLiteral("OFF_INVOICE = Fuera de Factura")};
    return l;
}

const QStringList &ListaTipoDescuento()
{
    static const QStringList l{
        QStringLiteral("AJ = Ajustes"),          QStringLiteral("CAC = Descuento en efectivo"),
        QStringLiteral("COD = Efectivo a la entrega"), QStringLiteral("EAB = Descuento por pronto pago"),
        QStringLiteral("FC = Costes del Flete"), QStringLiteral("FI = Costes financieros"),
        QStringLiteral("HD = Manipulado"),       QStringLiteral("QD = Descuento por Cantidad"),
        QStringLiteral("AA = Abono por Publicidad"), QStringLiteral("ADS = Pedido de un pallet completo"),
        QStringLiteral("ADT = Recogida")};
    return l;
}

const QStringList &ListaDescCargoGlobal()
{
    static const QStringList l{
        QStringLiteral("AA  = Abono por Publicidad"), QStringLiteral("ABZ = Rebaja o descuento"),
        QStringLiteral("ADS = Pedido de un palet completo"), QStringLiteral("ADT = Recoleccion"),
        QStringLiteral("ADO = Descuento Logistico"), QStringLiteral("AJ    = Ajustes"),
        QStringLiteral("CAC = Descuento/efectivo"), QStringLiteral("COD = Pago contra entrega"),
        QStringLiteral("DA   = Descuento defectuoso"), QStringLiteral("DI    = Descuento"),
        QStringLiteral("EAA = Descuento por pronta compra de los clietnes"), QStringLiteral("EAA = Desucento por pronto pago"),
        QStringLiteral("FA   = Descuento por flete"), QStringLiteral("FC  = Cargo por flete"),
        QStringLiteral("FG  = Desuento por Mercancias gratuitas"), QStringLiteral("FI   = Cargo Financiero"),
        QStringLiteral("HD  = CArgo por manejo de mercancia"), QStringLiteral("QD  =Cantidad de descuento"),
        QStringLiteral("PAD = Descuento promocional"), QStringLiteral("PI   = Desucento por recoleccion"),
        QStringLiteral("QD  = Cantidad descontada"), QStringLiteral("RAA =Rebaja"),
        QStringLiteral("SAB  = Descuentos Especiales"), QStringLiteral("TAE = Descuento por Camioneta"),
        QStringLiteral("TD   = Descuento comercial"), QStringLiteral("TS   = Impuesto Estatal"),
        QStringLiteral("TX   = Impuestos"), QStringLiteral("TX   = Descuento Temporal"),
        QStringLiteral("UM  = descuento de mercancia invendible"), QStringLiteral("VAB = Descuento por volumen"),
        QStringLiteral("ZZZ = Mutuamente definido")};
    return l;
}

QString RevisarLiverpool(const DatosLiverpool &d, const CapturaLiverpool &c)
{
    if (!ListaDocumentStatus().contains(d.documentStatus))
        return QStringLiteral("Elija el \"Tipo de Documento\" de la addenda (ORIGINAL, COPY, REEMPLAZA o DELETE).");
    if (tipoEntidad(c.tipoDocumento).isEmpty())
        return QStringLiteral("La addenda LIVERPOOL no se puede dar a un documento de tipo \"%1\": solo a facturas, notas de "
                              "crédito y notas de cargo.")
            .arg(c.tipoDocumento);
    if (!ListaTipoReferencia().contains(d.tipoReferencia))
        return QStringLiteral("Elija el \"Tipo\" de la información adicional.");
    // Texts the SAT's schema wants with at least one character.
    for (const auto &[valor, campo] : {std::pair{d.contraRecibo, "Folio ContraRecibo"},
                                       std::pair{d.contactoCompras, "Numero Contacto Compras"}})
        if (valor.isEmpty())
            return QStringLiteral("El campo \"%1\" es requerido").arg(QString::fromUtf8(campo));
    if (d.glnComprador.size() != 13)
        return QStringLiteral("El GLN de Liverpool debe tener 13 caracteres.");
    static const QRegularExpression blancos(QStringLiteral("\\s"));
    for (int i = 0; i < c.partidas.size(); ++i) {
        const invoicing::PartidaCaptura &p = c.partidas[i];
        if (p.unidad.isEmpty() || p.unidad.contains(blancos))
            return QStringLiteral("La unidad \"%1\" de la partida %2 no puede ir vacía ni llevar espacios en la addenda "
                                  "LIVERPOOL.")
                .arg(p.unidad)
                .arg(i + 1);
        if (p.articulo.size() > 14)
            return QStringLiteral("La clave de artículo \"%1\" de la partida %2 tiene más de 14 caracteres: la addenda "
                                  "LIVERPOOL no la admite.")
                .arg(p.articulo)
                .arg(i + 1);
    }
    // What is left (lists, numbers) is checked on the element itself.
    QString e;
    if (!cfdi40::NodoDetallista40(LineasLiverpool(d, c), &e))
        return e;
    return {};
}

QStringList LineasLiverpool(const DatosLiverpool &d, const CapturaLiverpool &c)
{
    QStringList r;
    auto fila = [&r](int tabs, const QString &texto) { r << QString(tabs, u'\t') + texto; };
    auto q = [](const QString &s) { return u'"' + s + u'"'; };
    const QString fechaOrden = d.fechaOrden.toString(QStringLiteral("yyyy-MM-dd"));
    const QString fechaRecibo = d.fechaContraRecibo.toString(QStringLiteral("yyyy-MM-dd"));
    QString letra = c.importeLetra;
    if (c.rfcEmisor == u"DRT970514KW8")
        letra.remove(u'(').remove(u')');
    const QString glnVendedor = (QStringLiteral("0000000000000") + d.glnVendedor).right(13);
    const auto &ns = cfdi40::kEspacioDetallista;

    fila(2, QStringLiteral("<detallista:detallista ") + QStringLiteral(" contentVersion=") + q(QStringLiteral("1.3.1")) +
                (d.documentStatus.isEmpty() ? QString() : QStringLiteral(" documentStatus=") + q(d.documentStatus)) +
                QStringLiteral(" documentStructureVersion=") + q(QStringLiteral("AMC8.1")) + QStringLiteral(" type=") +
                q(QStringLiteral("SimpleInvoiceType")));
    fila(0, QStringLiteral(" xmlns:detallista=") + q(ns.uri) + QStringLiteral(" xsi:schemaLocation=") +
                q(ns.uri + u' ' + ns.esquema) + QStringLiteral(" >"));
    fila(2, QStringLiteral("<detallista:requestForPaymentIdentification> "));
    const QString entidad = tipoEntidad(c.tipoDocumento);
    fila(3, QStringLiteral("<detallista:entityType> ") +
                (entidad.isEmpty() ? QString() : entidad + QStringLiteral("</detallista:entityType>")));
    fila(2, QStringLiteral("</detallista:requestForPaymentIdentification>"));
    fila(3, QStringLiteral("<detallista:specialInstruction code=") + q(QStringLiteral("ZZZ")) + u'>');
    fila(4, QStringLiteral("<detallista:text>") + EscaparXML(letra) + QStringLiteral("</detallista:text>"));
    fila(3, QStringLiteral("</detallista:specialInstruction>"));
    fila(3, QStringLiteral("<detallista:orderIdentification>"));
    fila(4, QStringLiteral("<detallista:referenceIdentification type=") + q(QStringLiteral("ON")) + u'>' + EscaparXML(d.orden) +
                QStringLiteral("</detallista:referenceIdentification>"));
    fila(4, QStringLiteral("<detallista:ReferenceDate>") + fechaOrden + QStringLiteral("</detallista:ReferenceDate>"));
    fila(3, QStringLiteral("</detallista:orderIdentification>"));
    fila(3, QStringLiteral("<detallista:AdditionalInformation>"));
    fila(3, QStringLiteral("<detallista:referenceIdentification type=") + q(codigo(d.tipoReferencia, 3)) + u'>' +
                EscaparXML(d.folioReferencia) + QStringLiteral("</detallista:referenceIdentification>"));
    fila(3, QStringLiteral("</detallista:AdditionalInformation>"));
    fila(3, QStringLiteral("<detallista:DeliveryNote>"));
    fila(4, QStringLiteral("<detallista:referenceIdentification>") + EscaparXML(d.contraRecibo) +
                QStringLiteral("</detallista:referenceIdentification>"));
    fila(4, QStringLiteral("<detallista:ReferenceDate>") + fechaRecibo + QStringLiteral("</detallista:ReferenceDate>"));
    fila(3, QStringLiteral("</detallista:DeliveryNote>"));
    fila(3, QStringLiteral("<detallista:buyer>"));
    fila(4, QStringLiteral("<detallista:gln>") + EscaparXML(d.glnComprador) + QStringLiteral("</detallista:gln>"));
    fila(4, QStringLiteral("<detallista:contactInformation>"));
    fila(5, QStringLiteral("<detallista:personOrDepartmentName>"));
    fila(6, QStringLiteral("<detallista:text>") + EscaparXML(d.contactoCompras) + QStringLiteral("</detallista:text>"));
    fila(5, QStringLiteral("</detallista:personOrDepartmentName>"));
    fila(4, QStringLiteral("</detallista:contactInformation>"));
    fila(3, QStringLiteral("</detallista:buyer>"));
    fila(3, QStringLiteral("<detallista:seller>"));
    fila(4, QStringLiteral("<detallista:gln>") + EscaparXML(glnVendedor) + QStringLiteral("</detallista:gln>"));
    fila(4, QStringLiteral("<detallista:alternatePartyIdentification type=") +
                q(QStringLiteral("SELLER_ASSIGNED_IDENTIFIER_FOR_A_PARTY")) + u'>' + EscaparXML(d.claveVendedor) +
                QStringLiteral("</detallista:alternatePartyIdentification>"));
    fila(3, QStringLiteral("</detallista:seller>"));
    fila(3, QStringLiteral("<detallista:allowanceCharge allowanceChargeType=") + q(EscaparXML(d.cargo)) +
                QStringLiteral(" settlementType=") + q(codigo(d.generadoPor, 11)) + u'>');
    fila(4, QStringLiteral("<detallista:specialServicesType>") + codigo(d.tipoDescuento, 3) +
                QStringLiteral("</detallista:specialServicesType>"));
    fila(5, QStringLiteral("<detallista:monetaryAmountOrPercentage>"));
    fila(6, QStringLiteral("<detallista:rate base=") + q(QStringLiteral("INVOICE_VALUE")) + u'>');
    fila(7, QStringLiteral("<detallista:percentage>") + dosDecimales(d.porcentaje) + QStringLiteral("</detallista:percentage>"));
    fila(6, QStringLiteral("</detallista:rate>"));
    fila(5, QStringLiteral("</detallista:monetaryAmountOrPercentage>"));
    fila(3, QStringLiteral("</detallista:allowanceCharge>"));

    for (int i = 0; i < c.partidas.size(); ++i) {
        const invoicing::PartidaCaptura &p = c.partidas[i];
        const QString articulo = EscaparXML(p.articulo);
        const QString precio = sinCero(p.precio.toDouble());
        const QString importe = sinCero(p.importe.toDouble());
        fila(3, QStringLiteral("<detallista:lineItem type=") + q(QStringLiteral("SimpleInvoiceLineItemType")) +
                    QStringLiteral(" number = ") + q(QString::number(i + 1)) + u'>');
        fila(4, QStringLiteral("<detallista:tradeItemIdentification>"));
        fila(5, QStringLiteral("<detallista:gtin>") + articulo + QStringLiteral("</detallista:gtin>"));
        fila(4, QStringLiteral("</detallista:tradeItemIdentification>"));
        fila(4, QStringLiteral("<detallista:alternateTradeItemIdentification type=") + q(QStringLiteral("BUYER_ASSIGNED")) + u'>' +
                    articulo + QStringLiteral("</detallista:alternateTradeItemIdentification>"));
        fila(5, QStringLiteral("<detallista:tradeItemDescriptionInformation language=") + q(QStringLiteral("ES")) + u'>');
        fila(6, QStringLiteral("<detallista:longText>") + EscaparXML(p.descripcion.left(32)) +
                    QStringLiteral("</detallista:longText>"));
        fila(5, QStringLiteral("</detallista:tradeItemDescriptionInformation>"));
        fila(4, QStringLiteral("<detallista:invoicedQuantity unitOfMeasure=") + q(EscaparXML(p.unidad)) + u'>' +
                    p.cantidad.toString() + QStringLiteral("</detallista:invoicedQuantity>"));
        for (const char *precioDe : {"grossPrice", "netPrice"}) {
            fila(4, QStringLiteral("<detallista:%1>").arg(QLatin1String(precioDe)));
            fila(5, QStringLiteral("<detallista:Amount>") + precio + QStringLiteral("</detallista:Amount>"));
            fila(4, QStringLiteral("</detallista:%1>").arg(QLatin1String(precioDe)));
        }
        fila(4, QStringLiteral("<detallista:totalLineAmount>"));
        for (const char *monto : {"grossAmount", "netAmount"}) {
            fila(5, QStringLiteral("<detallista:%1>").arg(QLatin1String(monto)));
            fila(6, QStringLiteral("<detallista:Amount>") + importe + QStringLiteral("</detallista:Amount>"));
            fila(5, QStringLiteral("</detallista:%1>").arg(QLatin1String(monto)));
        }
        fila(4, QStringLiteral("</detallista:totalLineAmount>"));
        fila(3, QStringLiteral("</detallista:lineItem>"));
    }

    fila(3, QStringLiteral("<detallista:totalAmount>"));
    fila(4, QStringLiteral("<detallista:Amount>") + c.subtotal.toString(2) + QStringLiteral("</detallista:Amount>"));
    fila(3, QStringLiteral("</detallista:totalAmount>"));
    fila(5, QStringLiteral("<detallista:TotalAllowanceCharge allowanceOrChargeType=") + q(QStringLiteral("ALLOWANCE")) + u'>');
    fila(5, QStringLiteral("<detallista:specialServicesType>") + codigo(d.descCargoGlobal, 3) +
                QStringLiteral("</detallista:specialServicesType>"));
    fila(5, QStringLiteral("<detallista:Amount>") + dosDecimales(d.importeDescGlobal) + QStringLiteral("</detallista:Amount>"));
    fila(4, QStringLiteral("</detallista:TotalAllowanceCharge>"));
    fila(2, QStringLiteral("</detallista:detallista>"));
    return r;
}

bool StageLiverpool(db::Db &db, const QString &usuario, qint64 *folioTemp, const QStringList &lineas, QString *error)
{
    for (const QString &l : lineas)
        if (l.size() > kLargoLinea) {
            *error = QStringLiteral("Una línea de la addenda LIVERPOOL pasa de %1 caracteres.").arg(kLargoLinea);
            return false;
        }
    if (*folioTemp == 0) {
        QString e;
        const qint64 nuevo = shell::NuevoFolioTemporal(db, kAreaStaging, usuario, &e);
        if (nuevo == 0) {
            *error = QStringLiteral("No se pudo obtener la clave de captura de la addenda: %1").arg(e);
            return false;
        }
        *folioTemp = nuevo;
    }
    db::Transaction tx(db);
    bool ok = tx.ok() && db.exec(QStringLiteral("DELETE FROM TEMP_ADDENDA WHERE SERIE = 'TEMPO' AND FOLIO = ? AND QUIEN = ?"),
                                 {*folioTemp, usuario});
    for (int i = 0; ok && i < lineas.size(); ++i)
        ok = db.exec(QStringLiteral("INSERT INTO TEMP_ADDENDA (FOLIO, SERIE, PARTIDA, NOMBREADDENDA, NOMCAMPO, VALORCAMPO, QUIEN) "
                                    "VALUES (?, 'TEMPO', ?, 'LIVERPOOL', '', ?, ?)"),
                     {*folioTemp, i + 1, lineas[i], usuario});
    if (!ok || !tx.commit()) {
        *error = QStringLiteral("No se pudo guardar la addenda LIVERPOOL: %1").arg(db.lastError());
        return false;
    }
    return true;
}

frmAddendaLiverpool::frmAddendaLiverpool(db::Db &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    Ui::frmAddendaLiverpool f;
    f.setupUi(this);
    cmbfac = f.cmbfac;
    TxtOrden = f.TxtOrden;
    DTFecRef = f.DTFecRef;
    CMBTOKEN = f.CMBTOKEN;
    TXTTOKEN = f.TXTTOKEN;
    TxtContraRecibo = f.TxtContraRecibo;
    DTPCRecibo = f.DTPCRecibo;
    Txtglnbuyer = f.Txtglnbuyer;
    TxtCtoCompras = f.TxtCtoCompras;
    TxtglnVendedor = f.TxtglnVendedor;
    Text1 = f.Text1;
    Txtcargo = f.Txtcargo;
    cmbgenerado = f.cmbgenerado;
    CmbTDes = f.CmbTDes;
    TDBNdesc = f.TDBNdesc;
    CmbDescCGlobal = f.CmbDescCGlobal;
    TDBNdescglobal = f.TDBNdescglobal;
    cmdGuardar = f.cmdGuardar;
    cmdCancelar = f.cmdCancelar;
    for (auto [lista, entradas] : {std::pair{cmbfac, ListaDocumentStatus()}, std::pair{CMBTOKEN, ListaTipoReferencia()},
                                   std::pair{cmbgenerado, ListaGeneradoPor()}, std::pair{CmbTDes, ListaTipoDescuento()},
                                   std::pair{CmbDescCGlobal, ListaDescCargoGlobal()}}) {
        lista->addItems(entradas);
        lista->setCurrentIndex(-1);
    }
    for (QDateEdit *d : {DTFecRef, DTPCRecibo})
        d->setDate(shell::HoyMexico());
    connect(cmdGuardar, &QPushButton::clicked, this, [this] { guardar(); });
    connect(cmdCancelar, &QPushButton::clicked, this, &QWidget::close);
}

DatosLiverpool frmAddendaLiverpool::datos() const
{
    DatosLiverpool d;
    d.documentStatus = cmbfac->currentText();
    d.orden = TxtOrden->text();
    d.fechaOrden = DTFecRef->date();
    d.tipoReferencia = CMBTOKEN->currentText();
    d.folioReferencia = TXTTOKEN->text();
    d.contraRecibo = TxtContraRecibo->text();
    d.fechaContraRecibo = DTPCRecibo->date();
    d.glnComprador = Txtglnbuyer->text();
    d.contactoCompras = TxtCtoCompras->text();
    d.glnVendedor = TxtglnVendedor->text();
    d.claveVendedor = Text1->text();
    d.cargo = Txtcargo->text();
    d.generadoPor = cmbgenerado->currentText();
    d.tipoDescuento = CmbTDes->currentText();
    d.porcentaje = TDBNdesc->value();
    d.descCargoGlobal = CmbDescCGlobal->currentText();
    d.importeDescGlobal = TDBNdescglobal->value();
    return d;
}

bool frmAddendaLiverpool::guardar()
{
    const QString titulo = QStringLiteral("Addenda Liverpol");
    invoicing::frmFacturar *captura = invoicing::frmFacturar::abierta();
    if (!captura) {
        ui::messages().warning(QStringLiteral("Abra la captura de la factura antes de capturar la addenda LIVERPOOL."), titulo);
        return false;
    }
    const invoicing::DocumentoCaptura doc = captura->documento();
    const CapturaLiverpool c{doc.documento, doc.importeLetra, doc.subtotal, doc.partidas, shell::sistema().RFCEmisor};
    const DatosLiverpool d = datos();
    const QString falta = RevisarLiverpool(d, c);
    if (!falta.isEmpty()) {
        ui::messages().warning(falta, titulo);
        return false;
    }
    qint64 folio = captura->folioTempAddLiverpool();
    QString error;
    if (!StageLiverpool(m_db, captura->usuario(), &folio, LineasLiverpool(d, c), &error)) {
        ui::messages().error(error, titulo);
        return false;
    }
    captura->setFolioTempAddLiverpool(folio);
    close();
    return true;
}

} // namespace nuv::addenda
