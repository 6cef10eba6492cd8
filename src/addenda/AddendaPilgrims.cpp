#include "addenda/AddendaPilgrims.h"

#include "platform/text/Format.h"
#include "platform/text/Trim.h"
#include "platform/ui/MessageBox.h"
#include "ui_frmAddendaPilgrims.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QHeaderView>
#include <QTableView>

namespace nuv::addenda {

namespace {

using text::Decimal;
using text::Format;

// Grid masks, and the ones the buyer reads in the block.
const QString kMascaraCantidad = QStringLiteral("#,###,##0.000; -#,###,##0.000;");
const QString kMascaraPrecio = QStringLiteral("###,###,##0.00###; -###,###,##0.00###;");
const QString kCantidadBloque = QStringLiteral("###,##0.000");
const QString kPrecioBloque = QStringLiteral("###,###,##0.00");

// A grid cell back to its number; the grid groups thousands with commas.
Decimal valorCelda(const QString &celda)
{
    QString s = text::vbTrim(celda);
    s.remove(u',');
    bool ok = false;
    const Decimal d = Decimal::fromString(s, &ok);
    return ok ? d : Decimal();
}

} // namespace

QString RevisarPartidaPilgrims(const EncabezadoPilgrims &e, const PartidaPilgrims &p, QString *campo)
{
    const struct {
        bool falta;
        const char *campo;
        const char *mensaje;
    } checks[] = {
        {text::vbTrim(e.proveedor).isEmpty(), "txtProveedor", "Ingrese el Proveedor"},
        {text::vbTrim(e.proceso).isEmpty(), "txtProceso", "Ingrese el Proceso"},
        {text::vbTrim(p.pedido).isEmpty(), "txtPedido", "Ingrese el Pedido"},
        {p.posicion == 0, "tdbPosicion", "Ingrese la posición"},
    };
    for (const auto &c : checks)
        if (c.falta) {
            if (campo)
                *campo = QLatin1String(c.campo);
            return QString::fromUtf8(c.mensaje);
        }
    return {};
}

QStringList CeldasPilgrims(const EncabezadoPilgrims &e, const PartidaPilgrims &p)
{
    return {e.proveedor,
            e.comprador,
            e.proceso,
            p.pedido,
            QString::number(p.posicion),
            p.material,
            text::vbTrim(Format(p.cantidad, kMascaraCantidad)),
            p.unidad,
            text::vbTrim(Format(p.precio, kMascaraPrecio)),
            QString::number(p.entrada),
            p.referencia,
            p.pedimento,
            p.facturaPedimento,
            p.boletas};
}

QString ValidarPilgrims(const EncabezadoPilgrims &e, const RejillaAddenda &partidas)
{
    if (e.proveedor.isEmpty())
        return QStringLiteral("El campo \"Proveedor\" es requerido");
    if (e.proceso.isEmpty())
        return QStringLiteral("El campo \"Proceso\" es requerido");
    if (partidas.sinLineas())
        return QStringLiteral("Es necesario agregar Partidas en la Tabla");
    return {};
}

QStringList LineasPilgrims(const DocumentoEncontrado &doc, const EncabezadoPilgrims &e, const RejillaAddenda &partidas)
{
    QStringList l{QStringLiteral("<Pilgrims>"), Elemento(QStringLiteral("Proveedor"), TextoXML(e.proveedor))};
    if (!text::vbTrim(e.comprador).isEmpty())
        l << Elemento(QStringLiteral("Comprador"), TextoXML(e.comprador));
    l << Elemento(QStringLiteral("Proceso"), TextoXML(e.proceso));
    const QString referencia = Elemento(QStringLiteral("Referencia"), TextoXML(doc.serie) + QString::number(doc.folio));
    auto opcional = [&l](const char *nombre, const QString &celda) {
        if (!text::vbTrim(celda).isEmpty())
            l << Elemento(QLatin1String(nombre), TextoXML(celda));
    };
    for (int r = partidas.cuenta() - 1; r >= 0; --r) {
        auto celda = [&](int c) { return partidas.celda(r, c); };
        l << QStringLiteral("<Partida  Pedido=\"") + EscaparXML(celda(kColPedido)) + QStringLiteral("\" Posicion=\"") +
                 EscaparXML(celda(kColPosicion)) + QStringLiteral("\">");
        opcional("Material", celda(kColMaterial));
        const Decimal cantidad = valorCelda(celda(kColCantidad));
        if (cantidad > Decimal(0))
            l << Elemento(QStringLiteral("Cantidad"), Format(cantidad, kCantidadBloque));
        opcional("UdeM", celda(kColUdeM));
        const Decimal precio = valorCelda(celda(kColPrecio));
        if (precio > Decimal(0))
            l << Elemento(QStringLiteral("Precio"), Format(precio, kPrecioBloque));
        if (valorCelda(celda(kColEntrada)) > Decimal(0))
            l << Elemento(QStringLiteral("Entrada"), TextoXML(celda(kColEntrada)));
        l << referencia;
        opcional("Pedimento", celda(11));
        opcional("FacturaPedimento", celda(12));
        opcional("Boletas", celda(13));
        l << QStringLiteral("</Partida>");
    }
    l << QStringLiteral("</Pilgrims>");
    return l;
}

frmAddendaPilgrims::frmAddendaPilgrims(db::Db &db, QWidget *parent)
    : VentanaAddendaTimbrada(db, QStringLiteral("PILGRIMS"), QStringLiteral("PILGRIMS"), parent),
      m_partidas({QStringLiteral("Proveedor"), QStringLiteral("Comprador"), QStringLiteral("Proceso"), QStringLiteral("Pedido"),
                  QStringLiteral("Posición"), QStringLiteral("Material"), QStringLiteral("Cantidad"), QStringLiteral("UdeM"),
                  QStringLiteral("Precio"), QStringLiteral("Entrada"), QStringLiteral("Referencia"), QStringLiteral("Pedimento"),
                  QStringLiteral("Factura P."), QStringLiteral("Boletas")})
{
    Ui::frmAddendaPilgrims f;
    f.setupUi(this);
    monta();
    txtProveedor = f.txtProveedor;
    txtComprador = f.txtComprador;
    txtProceso = f.txtProceso;
    txtPedido = f.txtPedido;
    tdbPosicion = f.tdbPosicion;
    txtMaterial = f.txtMaterial;
    tdbCantidadAddenda = f.tdbCantidadAddenda;
    txtUdeM = f.txtUdeM;
    tdbPrecioAddenda = f.tdbPrecioAddenda;
    tdbEntrada = f.tdbEntrada;
    txtReferencia = f.txtReferencia;
    txtPedimento = f.txtPedimento;
    txtFacturaPedimiento = f.txtFacturaPedimiento;
    txtBoletas = f.txtBoletas;
    cmdAgregarAddenda = f.cmdAgregarAddenda;
    cmdBorrarAddenda = f.cmdBorrarAddenda;
    MSFGAddendaPilGrims = f.MSFGAddendaPilGrims;
    txtProveedor->setText(kProveedorPilgrims);
    MSFGAddendaPilGrims->setModel(&m_partidas);
    const int anchos[] = {0, 0, 0, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 500, 500, 500};
    for (int c = 0; c < 14; ++c) {
        MSFGAddendaPilGrims->setColumnWidth(c, anchos[c] / 15);
        MSFGAddendaPilGrims->setColumnHidden(c, anchos[c] == 0);
    }

    connect(cmdAgregarAddenda, &QPushButton::clicked, this, &frmAddendaPilgrims::agregarPartida);
    connect(cmdBorrarAddenda, &QPushButton::clicked, this, &frmAddendaPilgrims::borrarPartida);
}

EncabezadoPilgrims frmAddendaPilgrims::encabezado() const
{
    return {txtProveedor->text(), txtComprador->text(), txtProceso->text()};
}

PartidaPilgrims frmAddendaPilgrims::partida() const
{
    PartidaPilgrims p;
    p.pedido = txtPedido->text();
    p.posicion = ValorNumero(tdbPosicion).toString(0).toLongLong();
    p.material = txtMaterial->text();
    p.cantidad = ValorNumero(tdbCantidadAddenda);
    p.unidad = txtUdeM->text();
    p.precio = ValorNumero(tdbPrecioAddenda);
    p.entrada = ValorNumero(tdbEntrada).toString(0).toLongLong();
    p.referencia = txtReferencia->text();
    p.pedimento = txtPedimento->text();
    p.facturaPedimento = txtFacturaPedimiento->text();
    p.boletas = txtBoletas->text();
    return p;
}

void frmAddendaPilgrims::agregarPartida()
{
    const EncabezadoPilgrims e = encabezado();
    const PartidaPilgrims p = partida();
    QString campo;
    const QString falta = RevisarPartidaPilgrims(e, p, &campo);
    if (!falta.isEmpty()) {
        ui::messages().error(falta, QStringLiteral("NUVCFDI"));
        if (auto *w = findChild<QWidget *>(campo))
            w->setFocus();
        return;
    }
    m_partidas.agregar(CeldasPilgrims(e, p));
    for (QLineEdit *l : {txtPedido, txtMaterial, txtUdeM, txtReferencia, txtPedimento, txtFacturaPedimiento, txtBoletas})
        l->clear();
    for (QLineEdit *l : {tdbPosicion, tdbCantidadAddenda, tdbPrecioAddenda, tdbEntrada})
        FijarNumero(l, Decimal(0));
}

void frmAddendaPilgrims::borrarPartida()
{
    const bool ultima = m_partidas.cuenta() < 2;
    m_partidas.eliminar(FilaActual(MSFGAddendaPilGrims));
    if (ultima)
        ui::messages().info(QStringLiteral("No existen partidas en la Addenda"), QStringLiteral("NUVFAC (validando partidas)"));
}

} // namespace nuv::addenda
