#include "addenda/AddendaPepsico.h"

#include "platform/db/Db.h"
#include "platform/text/Format.h"
#include "platform/text/Trim.h"
#include "platform/ui/MessageBox.h"
#include "ui_frmAddendaPepsico.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

namespace nuv::addenda {

using text::Decimal;
using text::Format;

QString ValidarPepsico(const DatosPepsico &d)
{
    auto requerido = [](const QString &campo) { return QStringLiteral("El campo \"%1\" es requerido").arg(campo); };
    if (d.version.isEmpty())
        return requerido(QStringLiteral("Versión"));
    if (d.tipoDoc == 0)
        return requerido(QStringLiteral("Tipo Documeno"));
    if (d.idPedido.isEmpty())
        return requerido(QStringLiteral("Pedido"));
    if (d.uuid.isEmpty())
        return requerido(QStringLiteral("UUID"));
    if (d.nombreAddenda.isEmpty())
        return requerido(QStringLiteral("Nombre Addenda"));
    if (d.idProveedor == 0)
        return requerido(QStringLiteral("ID Proveedor"));
    if (d.idRecepcion == 0)
        return requerido(QStringLiteral("ID Recepción"));
    return {};
}

bool LeerConceptosPepsico(db::Db &db, const DocumentoEncontrado &doc, QList<ConceptoPepsico> *conceptos, QString *error)
{
    conceptos->clear();
    db::Query q = db.query(QStringLiteral("SELECT ARTICULO, DESCRIPCION, UNIDAD, CANTIDAD, PRECIO, IMPORTE FROM %1 "
                                          "WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA")
                               .arg(doc.detalle),
                           {doc.serie, doc.folio});
    if (!q.ok()) {
        *error = QStringLiteral("No se pudieron leer las partidas del documento %1%2: %3").arg(doc.serie).arg(doc.folio).arg(q.error());
        return false;
    }
    while (q.next())
        *conceptos << ConceptoPepsico{q.text(QStringLiteral("ARTICULO")),
                                      q.text(QStringLiteral("DESCRIPCION")),
                                      q.text(QStringLiteral("UNIDAD")),
                                      Decimal::fromVariant(q.value(QStringLiteral("CANTIDAD"))),
                                      Decimal::fromVariant(q.value(QStringLiteral("PRECIO"))),
                                      Decimal::fromVariant(q.value(QStringLiteral("IMPORTE")))};
    return true;
}

QString UuidDocumento(db::Db &db, const DocumentoEncontrado &doc)
{
    return db.scalar(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ? AND UUID <> ''"),
                     {doc.serie, doc.folio})
        .toString();
}

QStringList TitulosPepsico()
{
    return {QStringLiteral("Artículo"), QStringLiteral("Descripción"),  QStringLiteral("Cantidad"),
            QStringLiteral("Unidad"),   QStringLiteral("PrecioSinIva"), QStringLiteral("ImporteSinIva")};
}

QStringList FilaPepsico(const ConceptoPepsico &c)
{
    return {c.articulo, c.descripcion, c.cantidad.toString(), c.unidad, Format(c.precio, QStringLiteral("#0.000000")),
            Format(c.importe, QStringLiteral("#0.000000"))};
}

QStringList LineasPepsico(const DatosPepsico &d, const QList<ConceptoPepsico> &conceptos)
{
    const QString amount = QStringLiteral("########0.00");
    QStringList l;
    l << QStringLiteral("\t\t<RequestCFD version=\"%1\" idPedido=\"%2\" tipo=\"%3\">")
             .arg(EscaparXML(d.version), EscaparXML(d.idPedido), EscaparXML(d.nombreAddenda));
    l << QStringLiteral("\t\t<Documento folioUUID=\"%1\" tipoDoc=\"%2\"/>").arg(EscaparXML(d.uuid)).arg(d.tipoDoc);
    l << QStringLiteral("\t\t<Proveedor idProveedor=\"%1\"/>").arg(d.idProveedor);
    l << QStringLiteral("\t\t<Recepciones>");
    l << QStringLiteral("\t\t\t<Recepcion idRecepcion=\"%1\">").arg(d.idRecepcion);
    for (const ConceptoPepsico &c : conceptos) {
        QString unidad = text::vbTrim(c.unidad);
        if (unidad.isEmpty())
            unidad = QStringLiteral("-");
        l << QStringLiteral("\t\t\t\t<Concepto importe=\"%1\" valorUnitario=\"%2\" descripcion=\"%3\" unidad=\"%4\" cantidad=\"%5\"/>")
                 .arg(Format(c.importe, amount), Format(c.precio, amount), EscaparXML(c.descripcion), EscaparXML(unidad),
                      Format(c.cantidad, QStringLiteral("######0.00##")));
    }
    l << QStringLiteral("\t\t\t</Recepcion>") << QStringLiteral("\t\t</Recepciones>") << QStringLiteral("\t\t</RequestCFD>");
    return l;
}

frmAddendaPepsico::frmAddendaPepsico(db::Db &db, QWidget *parent)
    : VentanaAddendaTimbrada(db, QStringLiteral("PEPSICO"), QStringLiteral("Pepsico"), parent)
{
    Ui::frmAddendaPepsico f;
    f.setupUi(this);
    monta();
    txtUUID = f.txtUUID;
    txtVersion = f.txtVersion;
    txtIdPedido = f.txtIdPedido;
    txtnombreaddenda = f.txtnombreaddenda;
    TDBNTipoDoc = f.TDBNTipoDoc;
    TDBNIDProveedor = f.TDBNIDProveedor;
    TDBNIDRecepcion = f.TDBNIDRecepcion;
    MSFGfactura = f.MSFGfactura;
    m_rejilla = new RejillaAddenda(TitulosPepsico(), this);
    MSFGfactura->setModel(m_rejilla);
    const int anchos[] = {1200, 2500, 800, 800, 1200, 1200};
    for (int c = 0; c < 6; ++c)
        MSFGfactura->setColumnWidth(c, anchos[c] / 15);
}

DatosPepsico frmAddendaPepsico::datos() const
{
    return {txtUUID->text(),        txtVersion->text(),        txtIdPedido->text(),       txtnombreaddenda->text(),
            TDBNTipoDoc->value(), TDBNIDProveedor->value(), TDBNIDRecepcion->value()};
}

void frmAddendaPepsico::documentoEncontrado()
{
    txtUUID->setText(UuidDocumento(m_db, *encontrado()));
    QList<ConceptoPepsico> conceptos;
    QString error;
    if (!LeerConceptosPepsico(m_db, *encontrado(), &conceptos, &error))
        ui::messages().error(error, ui::productTitle());
    QList<QStringList> filas;
    for (const ConceptoPepsico &c : conceptos)
        filas << FilaPepsico(c);
    m_rejilla->cargar(filas);
}

QString frmAddendaPepsico::validar() const
{
    const QString falta = ValidarPepsico(datos());
    if (!falta.isEmpty())
        return falta;
    QString error;
    return LeerConceptosPepsico(m_db, *encontrado(), &m_conceptos, &error) ? QString() : error;
}

} // namespace nuv::addenda
