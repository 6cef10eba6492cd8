#include "addenda/AddendaLoreal.h"

#include "platform/ui/Colocacion.h"
#include "platform/db/Db.h"
#include "platform/text/Trim.h"
#include "platform/ui/MessageBox.h"
#include "ui_frmAddendaLoreal.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>

#include <map>

namespace nuv::addenda {

namespace {

QString atributo(const QString &nombre, const QString &valor)
{
    return QStringLiteral(" %1=\"%2\"").arg(nombre, valor);
}

QString interfacturaNs()
{
    return EspacioComprador(QStringLiteral("AddendaLorealNamespace"),
                            QStringLiteral("http://www.interfactura.com/Schemas/Documentos"));
}

std::optional<text::Decimal> numero(const QString &valor)
{
    bool ok = false;
    const text::Decimal d = text::Decimal::fromString(valor.trimmed(), &ok);
    if (!ok || valor.trimmed().isEmpty())
        return std::nullopt;
    return d;
}

const text::Decimal kCien(100);

} // namespace

QString MascaraImporte(const QString &valor)
{
    const auto d = numero(valor);
    return d ? d->toString(2) : valor;
}

QString MascaraEntera(const QString &valor, int digitos)
{
    const auto d = numero(valor);
    if (!d)
        return valor;
    QString s = d->abs().toString(0);
    s = s.rightJustified(digitos, u'0');
    return d->round(0).isNegative() ? u'-' + s : s;
}

QString ValidarLoreal(const DatosLoreal &d, bool cuerpoVacio)
{
    const std::pair<const QString &, const char *> campos[] = {
        {d.riEmisor, "El \"RI Emisor\" es requerido"},
        {d.riReceptor, "El \"RI Receptor\" es requerido"},
        {d.moneda, "La \"Moneda\" es requerida"},
        {d.ivaPct, "El \"IVA PCT\" es requerido"},
        {d.iva, "El \"IVA\" es requerido"},
        {d.folioOrdenCompra, "El \"Folio de Orden de Compra\" es requerido"},
        {d.numProveedor, "El \"Número de Proveedor\" es requerido"},
        {d.cargoTipo, "El \"Cargo\" es requerido"},
        {d.observaciones, "Las \"Observaciones\" son requeridas"},
        {d.condicionPago, "La \"Condición de Pago\" es requerida"}};
    for (const auto &[valor, mensaje] : campos)
        if (valor.isEmpty())
            return QString::fromUtf8(mensaje);
    if (cuerpoVacio)
        return QStringLiteral("Falta Información en la Tabla de Cuerpo.");
    return {};
}

QStringList LineasLoreal(const DocumentoEncontrado &doc, const DatosLoreal &d)
{
    const QString ns = interfacturaNs();
    const QString t2 = QStringLiteral("\t\t"), t3 = QStringLiteral("\t\t\t"), t4 = QStringLiteral("\t\t\t\t");
    QStringList l;
    l << t2 + QStringLiteral("<if:FacturaInterfactura") + atributo(QStringLiteral("TipoDocumento"), EscaparXML(d.tipoDocumento)) +
             atributo(QStringLiteral("schemaLocation"), ns + u' ' + ns + QStringLiteral("/DocumentoInterfactura.xsd")) +
             atributo(QStringLiteral("xmlns:if"), ns) + u'>';
    l << t3 + QStringLiteral("<if:Emisor") + atributo(QStringLiteral("RI"), EscaparXML(d.riEmisor)) + QStringLiteral("/>");
    l << t3 + QStringLiteral("<if:Receptor") + atributo(QStringLiteral("RI"), EscaparXML(d.riReceptor)) + QStringLiteral("/>");
    // Serie and folio are those of the document the block is stored for.
    const std::pair<const char *, QString> encabezado[] = {
        {"Moneda", EscaparXML(d.moneda)},
        {"FolioOrdenCompra", EscaparXML(d.folioOrdenCompra)},
        {"FolioNotaRecepcion", EscaparXML(d.folioNotaRecepcion)},
        {"Fecha", EscaparXML(d.fecha)},
        {"Folio", QString::number(doc.folio)},
        {"Serie", EscaparXML(doc.serie)},
        {"CondicionPago", EscaparXML(d.condicionPago)},
        {"CargoTipo", EscaparXML(d.cargoTipo)},
        {"IVAPCT", EscaparXML(d.ivaPct)},
        {"Iva", EscaparXML(MascaraImporte(d.iva))},
        {"NumProveedor", EscaparXML(d.numProveedor)},
        {"Subtotal", EscaparXML(MascaraImporte(d.subtotal))},
        {"Total", EscaparXML(MascaraImporte(d.total))},
        {"Observaciones", EscaparXML(d.observaciones)}};
    QString e = t3 + QStringLiteral("<if:Encabezado");
    for (const auto &[nombre, valor] : encabezado)
        e += atributo(QLatin1String(nombre), valor);
    l << e + QStringLiteral(" >");
    for (const QStringList &f : d.cuerpo) {
        const std::pair<const char *, QString> celdas[] = {
            {"Cantidad", MascaraImporte(f.value(kCantidad))},
            {"Concepto", f.value(kConcepto)},
            {"PUnitario", MascaraImporte(f.value(kPUnitario))},
            {"Importe", MascaraImporte(f.value(kImporte))},
            {"UnidadMedida", f.value(kUnidadMedida)},
            {"Partida", f.value(kPartida)},
            {"Iva", MascaraImporte(f.value(kIva))},
            {"IVAPCT", MascaraEntera(f.value(kIvaPct), 2)}};
        QString c = t4 + QStringLiteral("<if:Cuerpo");
        for (const auto &[nombre, valor] : celdas)
            c += atributo(QLatin1String(nombre), EscaparXML(valor));
        l << c + QStringLiteral("/>");
    }
    l << t3 + QStringLiteral("</if:Encabezado>") << t2 + QStringLiteral("</if:FacturaInterfactura>");
    return l;
}

namespace {
// IMPUESTOS.IMPUESTO keeps the catalogue's name ("IVA"); older rows the key.
bool esIva(const QString &impuesto)
{
    const QString k = impuesto.trimmed().toUpper();
    return k == u"IVA" || k == u"002" || k == u"2";
}
} // namespace

QStringList FilaCuerpoLoreal(const LineaLoreal &l)
{
    // The line's IVA when it has one, else its first transferred tax.
    const ImpuestoLoreal *imp = nullptr;
    for (const ImpuestoLoreal &i : l.trasladados)
        if (!imp || (esIva(i.impuesto) && !esIva(imp->impuesto)))
            imp = &i;
    QStringList f(kColumnasCuerpo);
    f[kCantidad] = l.cantidad.toString(2);
    f[kConcepto] = l.descripcion;
    f[kPUnitario] = l.precio.toString(2);
    f[kImporte] = l.importe.toString(2);
    f[kUnidadMedida] = l.unidad;
    f[kPartida] = QString::number(l.partida).rightJustified(5, u'0');
    f[kIva] = imp ? imp->importe.toString(2) : QStringLiteral("0.00");
    f[kIvaPct] = MascaraEntera(imp ? (imp->tasa * kCien).toString() : QStringLiteral("0"), 2);
    return f;
}

bool CargarLoreal(db::Db &db, const DocumentoEncontrado &doc, DatosLoreal *d, QString *error, bool *existe)
{
    if (existe)
        *existe = false;
    error->clear();
    const QString clave = doc.serie + QString::number(doc.folio);
    db::Query q = db.query(QStringLiteral("SELECT MONEDA, FECHA, SUBTOTAL, TOTAL, TOTALIMPUESTOSTRASLADADOS FROM %1 "
                                          "WHERE SERIE = ? AND FOLIO = ?")
                               .arg(doc.encabezado),
                           {doc.serie, doc.folio});
    if (!q.ok()) {
        *error = QStringLiteral("No se pudo leer el documento %1: %2").arg(clave, q.error());
        return false;
    }
    if (!q.next())
        return false;
    if (existe)
        *existe = true;
    // The currency as its catalogue description or, as this program stores
    // it, as its key.
    const QString moneda = text::vbTrim(q.text(QStringLiteral("MONEDA")));
    const std::pair<const char *, const char *> monedas[] = {
        {"Peso Mexicano", "MXN"}, {"Dolar americano", "USD"}, {"Euro", "EUR"}};
    for (const auto &[descripcion, codigo] : monedas)
        if (moneda == QLatin1String(descripcion) || moneda == QLatin1String(codigo))
            d->moneda = QLatin1String(codigo);
    d->fecha = q.dateTime(QStringLiteral("FECHA")).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    d->total = text::Decimal::fromVariant(q.value(QStringLiteral("TOTAL"))).toString(2);
    d->subtotal = text::Decimal::fromVariant(q.value(QStringLiteral("SUBTOTAL"))).toString(2);
    d->iva = text::Decimal::fromVariant(q.value(QStringLiteral("TOTALIMPUESTOSTRASLADADOS"))).toString(2);
    d->ivaPct = QStringLiteral("16");
    q = db::Query();
    d->cuerpo.clear();

    // Lines come only from a stamped document still valid whose currency the
    // catalogue knows, and only the lines with a transferred tax; payment
    // receipts and transfers carry no line taxes.
    if (doc.esPago() || doc.encabezado == u"TRASLADOS")
        return true;
    const QVariant vigente = db.scalar(
        QStringLiteral("SELECT COUNT(*) FROM %1 F INNER JOIN DATOSELECTRONICA D ON D.SERIE = F.SERIE AND D.FOLIO = F.FOLIO "
                       "WHERE F.SERIE = ? AND F.FOLIO = ? AND D.UUID <> '' AND F.CANCELADA = 0 AND EXISTS "
                       "(SELECT 1 FROM CAT_MONEDA CM WHERE CM.DESCRIPCION = F.MONEDA OR CM.C_MONEDA = F.MONEDA)")
            .arg(doc.encabezado),
        {doc.serie, doc.folio});
    if (!vigente.isValid()) {
        *error = QStringLiteral("No se pudo leer el documento %1: %2").arg(clave, db.lastError());
        return false;
    }
    if (vigente.toLongLong() == 0)
        return true;
    std::map<qint64, QList<ImpuestoLoreal>> impuestos;
    {
        db::Query qi = db.query(QStringLiteral("SELECT CONTROL, IMPUESTO, TASAOCUOTA, IMPORTE FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ? "
                                               "AND RETENCIONOTRASLADO = 'Traslado' ORDER BY CONTROL, PARTIDA"),
                                {doc.serie, doc.folio});
        if (!qi.ok()) {
            *error = QStringLiteral("No se pudieron leer los impuestos del documento %1: %2").arg(clave, qi.error());
            return false;
        }
        while (qi.next())
            impuestos[qi.integer(QStringLiteral("CONTROL"))].append(
                {text::vbTrim(qi.text(QStringLiteral("IMPUESTO"))), text::Decimal::fromVariant(qi.value(QStringLiteral("TASAOCUOTA"))),
                 text::Decimal::fromVariant(qi.value(QStringLiteral("IMPORTE")))});
    }
    // One result set at a time: the PostgreSQL driver drops a pending one.
    q = db.query(QStringLiteral("SELECT PARTIDA, CONTROL, DESCRIPCION, CANTIDAD, PRECIO, IMPORTE, UNIDAD FROM %1 "
                                "WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA")
                     .arg(doc.detalle),
                 {doc.serie, doc.folio});
    if (!q.ok()) {
        *error = QStringLiteral("No se pudieron leer las partidas del documento %1: %2").arg(clave, q.error());
        return false;
    }
    while (q.next()) {
        const auto i = impuestos.find(q.integer(QStringLiteral("CONTROL")));
        if (i == impuestos.end())
            continue;
        LineaLoreal l;
        l.partida = q.integer(QStringLiteral("PARTIDA"));
        l.descripcion = q.text(QStringLiteral("DESCRIPCION"));
        l.unidad = q.text(QStringLiteral("UNIDAD"));
        l.cantidad = text::Decimal::fromVariant(q.value(QStringLiteral("CANTIDAD")));
        l.precio = text::Decimal::fromVariant(q.value(QStringLiteral("PRECIO")));
        l.importe = text::Decimal::fromVariant(q.value(QStringLiteral("IMPORTE")));
        l.trasladados = i->second;
        d->cuerpo << FilaCuerpoLoreal(l);
    }
    return true;
}

namespace {

// An amount at two decimals, empty when the box was emptied.
QString importeDe(const QLineEdit *e)
{
    return e->text().trimmed().isEmpty() ? QString() : ValorNumero(e).toString(2);
}

} // namespace

frmAddendaLoreal::frmAddendaLoreal(db::Db &db, QWidget *parent)
    : VentanaAddendaTimbrada(db, QStringLiteral("LOREAL"), QStringLiteral("Loreal"), parent)
{
    Ui::frmAddendaLoreal f;
    f.setupUi(this);
    monta();
    // The serie takes letters only.
    txtSerie->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-zÑñ]*")), txtSerie));
    TxtTipoDocumento = f.TxtTipoDocumento;
    TxtRIEmisor = f.TxtRIEmisor;
    TxtRIReceptor = f.TxtRIReceptor;
    txtMoneda = f.txtMoneda;
    TxtFolioOrdenCompra = f.TxtFolioOrdenCompra;
    TxtFolioNotaRecepcion = f.TxtFolioNotaRecepcion;
    txtFecha = f.txtFecha;
    TxtCondicionPago = f.TxtCondicionPago;
    TxtCargoTipo = f.TxtCargoTipo;
    TxtNumProveedor = f.TxtNumProveedor;
    TxtIvaPct = f.TxtIvaPct;
    txtIva = f.txtIva;
    TxtSubtotal = f.TxtSubtotal;
    TxtTotal = f.TxtTotal;
    txtObservaciones = f.txtObservaciones;
    TxtCantidadPartida = f.TxtCantidadPartida;
    TxtConceptoPartida = f.TxtConceptoPartida;
    TxtPUnitarioPartida = f.TxtPUnitarioPartida;
    TxtImportePartida = f.TxtImportePartida;
    TxtUnidadMedidaPartida = f.TxtUnidadMedidaPartida;
    TxtPartidaPartida = f.TxtPartidaPartida;
    TxtIvaPartida = f.TxtIvaPartida;
    TxtIVAPCTPartida = f.TxtIVAPCTPartida;
    CmdGuardarPartida = f.CmdGuardarPartida;
    Command1 = f.Command1;
    MSFGCuerpo = f.MSFGCuerpo;
    limpiarPartida();
    // Twips at 15 to the pixel.
    PreparaRejilla(MSFGCuerpo, m_cuerpo.titulos(), {93, 300, 93, 93, 80, 80, 93, 80});

    connect(CmdGuardarPartida, &QPushButton::clicked, this, [this] { guardarPartida(); });
    connect(Command1, &QPushButton::clicked, this, [this] { eliminarPartida(); });
    connect(MSFGCuerpo, &QTableWidget::cellDoubleClicked, this, [this](int fila, int) { modificarPartida(fila); });
    ui::colocaEnEsquina(this);
}

QList<QLineEdit *> frmAddendaLoreal::camposPartida() const
{
    return {TxtCantidadPartida, TxtConceptoPartida, TxtPUnitarioPartida, TxtImportePartida,
            TxtUnidadMedidaPartida, TxtPartidaPartida, TxtIvaPartida, TxtIVAPCTPartida};
}

void frmAddendaLoreal::limpiarPartida()
{
    for (QLineEdit *e : camposPartida())
        e->clear();
    for (QLineEdit *e : {TxtCantidadPartida, TxtPUnitarioPartida, TxtImportePartida, TxtIvaPartida, TxtIVAPCTPartida})
        FijarNumero(e, text::Decimal(0));
}

void frmAddendaLoreal::guardarPartida()
{
    QStringList f(kColumnasCuerpo);
    f[kCantidad] = ValorNumero(TxtCantidadPartida).toString(2);
    f[kConcepto] = TxtConceptoPartida->text();
    f[kPUnitario] = ValorNumero(TxtPUnitarioPartida).toString(2);
    f[kImporte] = ValorNumero(TxtImportePartida).toString(2);
    f[kUnidadMedida] = TxtUnidadMedidaPartida->text();
    f[kPartida] = MascaraEntera(TxtPartidaPartida->text(), 5);
    f[kIva] = ValorNumero(TxtIvaPartida).toString(2);
    f[kIvaPct] = MascaraEntera(ValorNumero(TxtIVAPCTPartida).toString(), 2);
    m_cuerpo.registrar(f);
    PintarRejilla(MSFGCuerpo, m_cuerpo);
    limpiarPartida();
}

void frmAddendaLoreal::modificarPartida(int fila)
{
    if (!m_cuerpo.modificar(fila))
        return;
    const QList<QLineEdit *> campos = camposPartida();
    for (int i = 0; i < campos.size(); ++i)
        if (i == kConcepto || i == kUnidadMedida || i == kPartida)
            campos[i]->setText(m_cuerpo.celda(fila, i));
        else
            FijarNumero(campos[i], text::Decimal::fromString(m_cuerpo.celda(fila, i)));
}

void frmAddendaLoreal::eliminarPartida()
{
    if (m_cuerpo.cuenta() < 1)
        return;
    const QString titulo = QStringLiteral("Eliminado partida de addenda");
    const int fila = FilaActual(MSFGCuerpo);
    if (fila < 0 || fila >= m_cuerpo.cuenta()) {
        ui::messages().info(QStringLiteral("Para eliminar una partida seleccione una"), titulo);
        return;
    }
    if (m_cuerpo.enModificacion() == fila) {
        ui::messages().warning(QStringLiteral("No puede eliminar una partida que se esta modificando"), titulo);
        return;
    }
    if (!ui::messages().question(QStringLiteral("Seguro de eliminar la partida seleccionada"),
                                 QStringLiteral("Confimar la eliminación")))
        return;
    m_cuerpo.eliminar(fila);
    PintarRejilla(MSFGCuerpo, m_cuerpo);
}

void frmAddendaLoreal::buscar()
{
    olvidarDocumento();
    const ResultadoBusqueda r = BuscarTipoDocumento(m_db, txtSerie->text(), txtFolio->text());
    if (!r.documento) {
        ui::messages().plain(r.mensaje, ui::productTitle());
        return;
    }
    // The header alone makes the document found, stamped or not.
    DatosLoreal d = datos();
    QString error;
    bool existe = false;
    if (!CargarLoreal(m_db, *r.documento, &d, &error, &existe)) {
        if (!existe && error.isEmpty())
            ui::messages().warning(QStringLiteral("No se encontró el documento o no es una factura, verifique"),
                                   QStringLiteral("Documento no encontrado"));
        else
            ui::messages().error(error, ui::productTitle());
        return;
    }
    fijarDocumento(*r.documento);
    txtMoneda->setText(d.moneda);
    txtFecha->setText(d.fecha);
    FijarNumero(TxtTotal, text::Decimal::fromString(d.total));
    FijarNumero(TxtSubtotal, text::Decimal::fromString(d.subtotal));
    FijarNumero(txtIva, text::Decimal::fromString(d.iva));
    FijarNumero(TxtIvaPct, text::Decimal::fromString(d.ivaPct));
    // A new search replaces the lines and ends any edit.
    m_cuerpo.cargar(d.cuerpo);
    PintarRejilla(MSFGCuerpo, m_cuerpo);
}

DatosLoreal frmAddendaLoreal::datos() const
{
    DatosLoreal d;
    d.tipoDocumento = TxtTipoDocumento->text();
    d.riEmisor = TxtRIEmisor->text();
    d.riReceptor = TxtRIReceptor->text();
    d.moneda = txtMoneda->text();
    d.folioOrdenCompra = TxtFolioOrdenCompra->text();
    d.folioNotaRecepcion = TxtFolioNotaRecepcion->text();
    d.fecha = txtFecha->text();
    d.condicionPago = TxtCondicionPago->text();
    d.cargoTipo = TxtCargoTipo->text();
    d.numProveedor = TxtNumProveedor->text();
    d.observaciones = txtObservaciones->text();
    d.ivaPct = TxtIvaPct->text(); // as it shows
    d.iva = importeDe(txtIva);
    d.subtotal = importeDe(TxtSubtotal);
    d.total = importeDe(TxtTotal);
    d.cuerpo = m_cuerpo.filas();
    return d;
}

} // namespace nuv::addenda
