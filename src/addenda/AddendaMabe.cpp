#include "addenda/AddendaMabe.h"

#include "shell/core/HoraMexico.h"
#include "platform/db/Db.h"
#include "platform/text/Format.h"
#include "platform/text/Trim.h"
#include "platform/ui/MessageBox.h"
#include "ui_frmAddendaMabe.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace nuv::addenda {

namespace {

using text::Decimal;
using text::Format;

QString mabeNs()
{
    return EspacioComprador(QStringLiteral("AddendaMabeNamespace"), QStringLiteral("http://recepcionfe.mabempresa.com/cfd/addenda/v1"));
}

QString mabeEsquema()
{
    return EspacioComprador(QStringLiteral("AddendaMabeEsquema"),
                            QStringLiteral("http://recepcionfe.mabempresa.com/cfd/addenda/v1/mabev1.xsd"));
}

QString requerido(const char *campo)
{
    return QStringLiteral("El campo \"%1\" es requerido").arg(QString::fromUtf8(campo));
}

Decimal numero(const QLineEdit *e)
{
    bool ok = false;
    const Decimal d = Decimal::fromString(e->text().trimmed(), &ok);
    return ok ? d : Decimal();
}

} // namespace

bool CargarPartidasMabe(db::Db &db, const DocumentoEncontrado &doc, QList<PartidaMabe> *partidas, QString *error,
                        bool soloTimbrado)
{
    partidas->clear();
    const QString sql =
        soloTimbrado ? QStringLiteral("SELECT DT.PARTIDA, DT.ARTICULO, DT.DESCRIPCION, DT.CANTIDAD, DT.UNIDAD, DT.PRECIO, "
                                      "DT.IMPORTE FROM %1 F INNER JOIN %2 DT ON DT.SERIE = F.SERIE AND DT.FOLIO = F.FOLIO "
                                      "INNER JOIN DATOSELECTRONICA D ON D.FOLIO = F.FOLIO AND D.SERIE = F.SERIE "
                                      "WHERE F.SERIE = ? AND F.FOLIO = ? AND D.UUID <> '' AND F.CANCELADA = 0 "
                                      "ORDER BY DT.PARTIDA")
                           .arg(doc.encabezado, doc.detalle)
                     : QStringLiteral("SELECT DT.PARTIDA, DT.ARTICULO, DT.DESCRIPCION, DT.CANTIDAD, DT.UNIDAD, DT.PRECIO, "
                                      "DT.IMPORTE FROM %1 DT WHERE DT.SERIE = ? AND DT.FOLIO = ? ORDER BY DT.PARTIDA")
                           .arg(doc.detalle);
    db::Query q = db.query(sql, {doc.serie, doc.folio});
    if (!q.ok()) {
        *error = QStringLiteral("No se pudieron leer las partidas del documento %1%2: %3").arg(doc.serie).arg(doc.folio).arg(q.error());
        return false;
    }
    while (q.next()) {
        PartidaMabe p;
        p.partida = qint32(q.integer(QStringLiteral("PARTIDA")));
        p.articulo = q.text(QStringLiteral("ARTICULO"));
        p.descripcion = q.text(QStringLiteral("DESCRIPCION"));
        p.unidad = q.text(QStringLiteral("UNIDAD"));
        p.cantidad = Decimal::fromVariant(q.value(QStringLiteral("CANTIDAD")));
        p.precio = Decimal::fromVariant(q.value(QStringLiteral("PRECIO")));
        p.importe = Decimal::fromVariant(q.value(QStringLiteral("IMPORTE")));
        *partidas << p;
    }
    return true;
}

bool CargarEncabezadoMabe(db::Db &db, const DocumentoEncontrado &doc, EncabezadoMabe *e, QString *error)
{
    db::Query q = db.query(QStringLiteral("SELECT MONEDA, TIPOCAMBIO, FECHA, SUBTOTAL, TOTAL, LETRA FROM %1 WHERE SERIE = ? AND FOLIO = ?")
                               .arg(doc.encabezado),
                           {doc.serie, doc.folio});
    error->clear();
    if (!q.ok()) {
        *error = QStringLiteral("No se pudo leer el documento %1%2: %3").arg(doc.serie).arg(doc.folio).arg(q.error());
        return false;
    }
    if (!q.next())
        return false;
    e->moneda = text::vbTrim(q.text(QStringLiteral("MONEDA")));
    e->tipoCambio = Decimal::fromVariant(q.value(QStringLiteral("TIPOCAMBIO")));
    e->subtotal = Decimal::fromVariant(q.value(QStringLiteral("SUBTOTAL")));
    e->total = Decimal::fromVariant(q.value(QStringLiteral("TOTAL")));
    e->letra = q.text(QStringLiteral("LETRA"));
    e->fecha = q.dateTime(QStringLiteral("FECHA")).date();
    return true;
}

QString ValidarMabe(const DatosMabe &d, bool sinPartidas)
{
    const std::pair<const QString &, QString> campos[] = {
        {d.version, requerido("Versión")},
        {d.tipoDocumento, requerido("Tipo Documento")},
        {d.ordenCompra, requerido("Orden de Compra")},
        {d.codigoProveedor, requerido("Código de Proveedor")},
        {d.cp, requerido("Código Postal")},
        {d.plantaEntrega, requerido("Planta de Entrega")},
    };
    for (const auto &[valor, mensaje] : campos)
        if (valor.isEmpty())
            return mensaje;
    if (sinPartidas)
        return QStringLiteral("Las Partidas son requeridas");
    if (d.moneda.isEmpty())
        return requerido("Moneda");
    return {};
}

QStringList CeldasMabe(const PartidaMabe &p)
{
    return {p.articulo,
            p.descripcion,
            p.cantidad.normalized().toString(),
            p.unidad,
            Format(p.precio, QStringLiteral("#0.000000")),
            Format(p.importe, QStringLiteral("#0.000000"))};
}

QStringList LineasMabe(const DocumentoEncontrado &doc, const DatosMabe &d, const QList<PartidaMabe> &partidas)
{
    const QString ns = mabeNs();
    const QString moneda = text::vbTrim(d.moneda);
    // Typed texts are cut before they are escaped, so no entity is split.
    auto recorta = [](const QString &s) { return EscaparXML(text::vbTrim(s)); };
    QStringList l;
    l << QStringLiteral("<mabe:Factura") + Atributo(QStringLiteral("xmlns:mabe"), ns) +
             Atributo(QStringLiteral("xsi:schemaLocation"), ns + u' ' + mabeEsquema()) +
             Atributo(QStringLiteral("version"), QStringLiteral("1.0")) +
             Atributo(QStringLiteral("tipoDocumento"), EscaparXML(d.tipoDocumento)) +
             Atributo(QStringLiteral("folio"), QString::number(doc.folio)) +
             Atributo(QStringLiteral("fecha"), Format(d.fecha.isValid() ? d.fecha : shell::HoyMexico(), QStringLiteral("yyyy-mm-dd"))) +
             Atributo(QStringLiteral("ordenCompra"), EscaparXML(d.ordenCompra)) +
             Atributo(QStringLiteral("referencia1"), EscaparXML(d.referencia1)) +
             Atributo(QStringLiteral("referencia2"), EscaparXML(d.referencia2)) + QStringLiteral("> ");

    QString tipoCambio;
    if (moneda == u"MXN")
        tipoCambio = Atributo(QStringLiteral("tipoCambio"), QStringLiteral("1"));
    else if (d.tipoCambio > Decimal(0))
        tipoCambio = Atributo(QStringLiteral("tipoCambio"), Format(d.tipoCambio, QStringLiteral("#######0.0000")));
    l << QStringLiteral("<mabe:Moneda") + Atributo(QStringLiteral("tipoMoneda"), EscaparXML(moneda)) + tipoCambio +
             Atributo(QStringLiteral("importeConLetra"), recorta(d.importeLetra)) + QStringLiteral("/>");
    l << QStringLiteral("  <mabe:Proveedor") + Atributo(QStringLiteral("codigo"), recorta(d.codigoProveedor)) + QStringLiteral("/>");

    QString entrega = QStringLiteral("  <mabe:Entrega") + Atributo(QStringLiteral("plantaEntrega"), EscaparXML(d.plantaEntrega));
    if (!text::vbTrim(d.calle).isEmpty())
        entrega += Atributo(QStringLiteral("calle"), EscaparXML(d.calle));
    if (!text::vbTrim(d.noInterior).isEmpty())
        entrega += Atributo(QStringLiteral("noInterior"), recorta(d.noInterior));
    if (!text::vbTrim(d.noExterior).isEmpty())
        entrega += Atributo(QStringLiteral("noExterior"), recorta(d.noExterior));
    if (!text::vbTrim(d.cp).isEmpty())
        entrega += Atributo(QStringLiteral("codigoPostal"), EscaparXML(d.cp));
    l << entrega + QStringLiteral("/>");

    l << QStringLiteral("<mabe:Detalles>");
    for (const PartidaMabe &p : partidas) {
        const QString unidad = text::vbTrim(p.unidad);
        l << QStringLiteral("<mabe:Detalle") + Atributo(QStringLiteral("noLineaArticulo"), QString::number(p.partida)) +
                 Atributo(QStringLiteral("codigoArticulo"),
                          text::vbTrim(p.articulo).isEmpty() ? QStringLiteral("-") : EscaparXML(p.articulo.left(47))) +
                 Atributo(QStringLiteral("descripcion"), EscaparXML(p.descripcion.left(35))) +
                 Atributo(QStringLiteral("unidad"), unidad.isEmpty() ? QStringLiteral("-") : EscaparXML(unidad.left(3))) +
                 Atributo(QStringLiteral("cantidad"), Format(p.cantidad, QStringLiteral("########0"))) +
                 Atributo(QStringLiteral("precioSinIva"), Format(p.precio, QStringLiteral("########0.00"))) +
                 Atributo(QStringLiteral("importeSinIva"), Format(p.importe, QStringLiteral("########0.00"))) + QStringLiteral("/>");
    }
    l << QStringLiteral("</mabe:Detalles>");
    l << QStringLiteral("<mabe:Subtotal") + Atributo(QStringLiteral("importe"), Format(d.subtotal, QStringLiteral("#######0.00"))) +
             QStringLiteral("/>");
    l << QStringLiteral("<mabe:Traslados>");
    l << QStringLiteral("<mabe:Traslado") + Atributo(QStringLiteral("tipo"), recorta(d.tipoTraslado)) +
             Atributo(QStringLiteral("tasa"), Format(d.tasaTraslado, QStringLiteral("#######0"))) +
             Atributo(QStringLiteral("importe"), Format(d.importeTraslado, QStringLiteral("#######0.00"))) + QStringLiteral("/>");
    l << QStringLiteral("</mabe:Traslados>");
    l << QStringLiteral("<mabe:Total") + Atributo(QStringLiteral("importe"), Format(d.total, QStringLiteral("#######0.00"))) +
             QStringLiteral("/>");
    l << QStringLiteral("</mabe:Factura>");
    return l;
}

frmAddendaMabe::frmAddendaMabe(db::Db &db, QWidget *parent)
    : VentanaAddendaTimbrada(db, QStringLiteral("MABE"), QStringLiteral("MABE"), parent),
      m_rejilla({QStringLiteral("Artículo"), QStringLiteral("Descripción"), QStringLiteral("Cantidad"), QStringLiteral("Unidad"),
                 QStringLiteral("PrecioSinIva"), QStringLiteral("ImporteSinIva")})
{
    Ui::frmAddendaMabe f;
    f.setupUi(this);
    monta();
    TxtTipoDocumento = f.TxtTipoDocumento;
    txtVersion = f.txtVersion;
    txtOrdenCompra = f.txtOrdenCompra;
    txtreferencia1 = f.txtreferencia1;
    txtreferencia2 = f.txtreferencia2;
    txtcodigoproveedor = f.txtcodigoproveedor;
    txtplantaentrega = f.txtplantaentrega;
    txtCalle = f.txtCalle;
    txtNoExterior = f.txtNoExterior;
    txtNoInterior = f.txtNoInterior;
    txtCP = f.txtCP;
    txttipotraslado = f.txttipotraslado;
    TDBNtasatraslado = f.TDBNtasatraslado;
    TDBNImporteTraslado = f.TDBNImporteTraslado;
    txtMoneda = f.txtMoneda;
    tdbTipoCambio = f.tdbTipoCambio;
    txtImporteLetra = f.txtImporteLetra;
    TDBNSubTotalImporte = f.TDBNSubTotalImporte;
    TDBNTotalImporte = f.TDBNTotalImporte;
    MSFGfactura = f.MSFGfactura;
    // The amounts take digits and their decimals, in any locale.
    for (auto [caja, decimales] : {std::pair{TDBNtasatraslado, 2}, std::pair{TDBNImporteTraslado, 2},
                                   std::pair{tdbTipoCambio, 4}, std::pair{TDBNSubTotalImporte, 2},
                                   std::pair{TDBNTotalImporte, 2}}) {
        auto *v = new QDoubleValidator(0, 1e12, decimales, caja);
        v->setNotation(QDoubleValidator::StandardNotation);
        v->setLocale(QLocale::c());
        caja->setValidator(v);
    }
    MSFGfactura->setModel(&m_rejilla);
    const int anchos[] = {1200, 2500, 800, 800, 1200, 1200};
    for (int c = 0; c < 6; ++c)
        MSFGfactura->setColumnWidth(c, anchos[c] / 15); // twips to pixels
    m_rejilla.cargar({QStringList()});
}

DatosMabe frmAddendaMabe::datos() const
{
    DatosMabe d;
    d.tipoDocumento = TxtTipoDocumento->text();
    d.version = txtVersion->text();
    d.ordenCompra = txtOrdenCompra->text();
    d.referencia1 = txtreferencia1->text();
    d.referencia2 = txtreferencia2->text();
    d.codigoProveedor = txtcodigoproveedor->text();
    d.plantaEntrega = txtplantaentrega->text();
    d.calle = txtCalle->text();
    d.noExterior = txtNoExterior->text();
    d.noInterior = txtNoInterior->text();
    d.cp = txtCP->text();
    d.tipoTraslado = txttipotraslado->text();
    d.tasaTraslado = numero(TDBNtasatraslado);
    d.importeTraslado = numero(TDBNImporteTraslado);
    d.moneda = txtMoneda->currentText();
    d.tipoCambio = numero(tdbTipoCambio);
    d.importeLetra = txtImporteLetra->text();
    d.subtotal = numero(TDBNSubTotalImporte);
    d.total = numero(TDBNTotalImporte);
    d.fecha = m_fecha;
    return d;
}

QString frmAddendaMabe::validar() const
{
    const QString falta = ValidarMabe(datos(), m_rejilla.sinLineas());
    if (!falta.isEmpty())
        return falta;
    QString error;
    // The store writes the document's lines as its detail table holds them.
    if (!CargarPartidasMabe(m_db, *encontrado(), &m_partidas, &error, false))
        return error;
    return {};
}

QStringList frmAddendaMabe::lineas() const
{
    return LineasMabe(*encontrado(), datos(), m_partidas);
}

void frmAddendaMabe::documentoEncontrado()
{
    m_fecha = {};
    QList<PartidaMabe> partidas;
    QString error;
    const bool leidas = CargarPartidasMabe(m_db, *encontrado(), &partidas, &error);
    // The grid keeps one empty row when the document gives no line.
    QList<QStringList> filas;
    for (const PartidaMabe &p : partidas)
        filas << CeldasMabe(p);
    m_rejilla.cargar(filas.isEmpty() ? QList<QStringList>{QStringList()} : filas);
    EncabezadoMabe e;
    if (!leidas || !CargarEncabezadoMabe(m_db, *encontrado(), &e, &error)) {
        if (!error.isEmpty())
            ui::messages().error(error, ui::productTitle());
        return;
    }
    // Only the two currencies the buyer knows replace what was typed.
    if (e.moneda == u"MXN" || e.moneda == u"USD")
        txtMoneda->setCurrentText(e.moneda);
    TDBNTotalImporte->setText(Format(e.total, QStringLiteral("0.00")));
    TDBNSubTotalImporte->setText(Format(e.subtotal, QStringLiteral("0.00")));
    tdbTipoCambio->setText(Format(e.tipoCambio, QStringLiteral("0.0000")));
    txtImporteLetra->setText(e.letra);
    m_fecha = e.fecha;
}

} // namespace nuv::addenda
