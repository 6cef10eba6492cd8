#include "addenda/AddendaSanofi.h"

#include "platform/db/Db.h"
#include "platform/text/Format.h"
#include "platform/text/Trim.h"
#include "platform/ui/MessageBox.h"
#include "ui_frmAddendaSanofi.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QRegularExpressionValidator>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

namespace nuv::addenda {

using text::Decimal;
using text::Format;

namespace {

const QString kDiezDigitos = QStringLiteral("0000000000");
const QString kImporte = QStringLiteral("############0.00");
const QString kUnidades = QStringLiteral("###########0.00");

QString numero(const QVariant &v, const QString &mascara)
{
    return Format(Decimal::fromVariant(v), mascara);
}

} // namespace

QStringList TitulosSanofi()
{
    QStringList t{QStringLiteral("Artículo"), QStringLiteral("Descripción"), QStringLiteral("NumLinea"),
                  QStringLiteral("NumEntrada"), QStringLiteral("CuentaPuente"), QStringLiteral("Unidades"),
                  QStringLiteral("Precio"),   QStringLiteral("Importe"),     QStringLiteral("UnidadMedida"),
                  QStringLiteral("TasaIVA"),  QStringLiteral("ImporteIVA")};
    for (int i = 1; i <= 6; ++i)
        t << QStringLiteral("Disp%1").arg(i);
    return t;
}

const QStringList &UnidadesMedidaSanofi()
{
    static const QStringList u = QStringLiteral(
        "BAG - BOLSA|BU - BILLONES DE UNIDADES|CJ1 - CAJA|ENV - ENVASE|FCO - FRASCO|GLN - GALON|G - GRAMO|H - HORA|"
        "KG - KILOGRAMO|KAC - KILOACTIVIDAD|LB - LIBRAS|L - LITRO|LOT - LOTE|M - METRO|M3 - METRO CUBICO|"
        "ML - MILILITRO|THU - MILLAR|PQ - PAQUETE|TF - PIE|PZ - PIEZA|PUL - PULGADA|SV - SERVICIO|TR - TAMBOR|"
        "T - TONELADA|UN - UNIDAD").split(u'|');
    return u;
}

QStringList CeldasSanofi(const DetalleSanofi &d)
{
    QStringList c{Format(Decimal(d.numLinea), QStringLiteral("0000")),
                  Format(Decimal(d.numEntrada), kDiezDigitos),
                  Format(Decimal(d.cuentaPuente), kDiezDigitos),
                  Format(d.unidades, kUnidades),
                  Format(d.precio, kImporte),
                  Format(d.importe, kImporte),
                  d.unidadMedida,
                  Format(d.tasaIva, QStringLiteral("00.00")),
                  Format(d.importeIva, kImporte)};
    return c + d.disponibles;
}

bool CargarSanofi(db::Db &db, const DocumentoEncontrado &doc, EncabezadoSanofi *e, QList<QStringList> *filas,
                  QString *mensaje)
{
    filas->clear();
    // Found only with at least one line and a currency the catalogue knows.
    db::Query q = db.query(
        QStringLiteral("SELECT F.CORREO, F.TOTAL, CM.C_MONEDA, F.TOTALIMPUESTOSRETENIDOS FROM %1 F "
                       "INNER JOIN %2 DT ON DT.SERIE = F.SERIE AND DT.FOLIO = F.FOLIO "
                       "INNER JOIN DATOSELECTRONICA D ON D.SERIE = F.SERIE AND D.FOLIO = F.FOLIO "
                       "INNER JOIN CAT_MONEDA CM ON (CM.DESCRIPCION = F.MONEDA OR CM.C_MONEDA = F.MONEDA) "
                       "WHERE F.SERIE = ? AND F.FOLIO = ? AND D.UUID <> '' AND F.CANCELADA = 0")
            .arg(doc.encabezado, doc.detalle),
        {doc.serie, doc.folio});
    if (!q.ok() || !q.next()) {
        *mensaje = q.ok() ? QStringLiteral("No Existe un Documento con Serie %1 y con Folio %2.").arg(doc.serie).arg(doc.folio)
                          : QStringLiteral("No se pudo leer el documento: %1").arg(q.error());
        return false;
    }
    e->correo = q.text(QStringLiteral("CORREO"));
    e->importeTotal = numero(q.value(QStringLiteral("TOTAL")), kImporte);
    e->moneda = q.text(QStringLiteral("C_MONEDA"));
    e->retImpuesto = numero(q.value(QStringLiteral("TOTALIMPUESTOSRETENIDOS")), kImporte);
    q = db::Query(); // one open result at a time
    q = db.query(QStringLiteral("SELECT DT.ARTICULO, DT.DESCRIPCION, DT.PARTIDA, DT.CANTIDAD, DT.PRECIO, DT.IMPORTE, "
                                "I.TASAOCUOTA, I.IMPORTE AS IMPORTEIVA FROM %1 DT INNER JOIN IMPUESTOS I ON "
                                "I.SERIE = DT.SERIE AND I.FOLIO = DT.FOLIO AND I.CONTROL = DT.CONTROL "
                                "WHERE DT.SERIE = ? AND DT.FOLIO = ? AND I.RETENCIONOTRASLADO = 'Traslado' "
                                "ORDER BY DT.PARTIDA, I.PARTIDA")
                     .arg(doc.detalle),
                 {doc.serie, doc.folio});
    if (!q.ok()) {
        *mensaje = QStringLiteral("No se pudieron leer las partidas del documento: %1").arg(q.error());
        return false;
    }
    while (q.next()) {
        const Decimal tasa = Decimal::fromVariant(q.value(QStringLiteral("TASAOCUOTA"))) * Decimal(100);
        *filas << QStringList{q.text(QStringLiteral("ARTICULO")),
                              q.text(QStringLiteral("DESCRIPCION")),
                              numero(q.value(QStringLiteral("PARTIDA")), QStringLiteral("0000")),
                              kDiezDigitos,
                              kDiezDigitos,
                              numero(q.value(QStringLiteral("CANTIDAD")), kUnidades),
                              numero(q.value(QStringLiteral("PRECIO")), kImporte),
                              numero(q.value(QStringLiteral("IMPORTE")), kImporte),
                              QStringLiteral("PZ - PIEZA"),
                              Format(tasa, QStringLiteral("00.00")),
                              numero(q.value(QStringLiteral("IMPORTEIVA")), kUnidades)}
                  + QStringList(6, QStringLiteral("0"));
    }
    return true;
}

void ModoOrdenCompra(RejillaAddenda &r)
{
    for (int i = 0; i < r.cuenta(); ++i)
        r.setCelda(i, kSanCuentaPuente, kDiezDigitos);
}

void ModoSolicitudPago(RejillaAddenda &r)
{
    for (int i = 0; i < r.cuenta(); ++i) {
        r.setCelda(i, kSanNumLinea, Format(Decimal(i + 1), QStringLiteral("0000")));
        r.setCelda(i, kSanUnidades, QStringLiteral("1.00"));
        r.setCelda(i, kSanUnidadMedida, QStringLiteral("PZ - PIEZA"));
        r.setCelda(i, kSanNumEntrada, kDiezDigitos);
    }
}

QString ValidarSanofi(const EncabezadoSanofi &e, const QList<QStringList> &filas)
{
    auto requerido = [](const QString &campo) { return QStringLiteral("El campo \"%1\" es requerido").arg(campo); };
    if (e.tipoDocto.isEmpty())
        return requerido(QStringLiteral("Tipo Documento"));
    if (e.moneda.isEmpty())
        return requerido(QStringLiteral("Moneda"));
    if (e.numOrden.isEmpty())
        return requerido(QStringLiteral("Número de Orden"));
    if (e.numProveedor.isEmpty())
        return requerido(QStringLiteral("Número de Proveedor"));
    if (filas.isEmpty())
        return QStringLiteral("Es necesario agregar Partidas en la Tabla");
    return {};
}

QStringList LineasSanofi(const EncabezadoSanofi &e, const QList<QStringList> &filas)
{
    const QString ns = EspacioSanofi();
    auto elemento = [](int tabs, const QString &nombre, const QString &valor) {
        return QString(tabs, u'\t') + QStringLiteral("<sanofi:%1>%2</sanofi:%1>").arg(nombre, valor);
    };
    auto limpio = [](const QString &s) { return EscaparXML(text::vbTrim(s)); };
    QStringList l;
    l << QStringLiteral("<sanofi:sanofi xmlns:sanofi=\"%1\" version=\"1.0\" xsi:schemaLocation=\"%1 %1/sanofi.xsd\">")
             .arg(EscaparXML(ns));
    l << QStringLiteral("\t<sanofi:Documento>") << QStringLiteral("\t\t<sanofi:header>");
    l << elemento(3, QStringLiteral("TIPO_DOCTO"), e.tipoDocto == u"01-Factura" ? QStringLiteral("01") : QString());
    l << elemento(3, QStringLiteral("NUM_ORDEN"), EscaparXML(e.numOrden));
    l << elemento(3, QStringLiteral("NUM_PROVEEDOR"), EscaparXML(e.numProveedor));
    l << elemento(3, QStringLiteral("FCTCONV"), QStringLiteral("1.0000"));
    l << elemento(3, QStringLiteral("MONEDA"), EscaparXML(e.moneda));
    l << elemento(3, QStringLiteral("IMP_RETENCION"), EscaparXML(e.retImpuesto));
    l << elemento(3, QStringLiteral("IMP_TOTAL"), EscaparXML(e.importeTotal));
    l << elemento(3, QStringLiteral("OBSERVACIONES"), limpio(e.observaciones));
    l << elemento(3, QStringLiteral("CTA_CORREO"), limpio(e.correo));
    for (int i = 0; i < 4; ++i)
        l << elemento(3, QStringLiteral("DISPONIBLE_%1").arg(i + 1), limpio(e.disponibles.value(i)));
    l << QStringLiteral("\t\t</sanofi:header>");
    static const char *const kNombres[] = {"NUM_LINEA",       "NUM_ENTRADA", "CUENTA_PUENTE", "UNIDADES",
                                           "PRECIO_UNITARIO", "IMPORTE",     "UNIDAD_MEDIDA", "TASA_IVA",
                                           "IMPORTE_IVA"};
    for (const QStringList &f : filas) {
        l << QStringLiteral("\t\t<sanofi:details>");
        for (int c = kSanNumLinea; c <= kSanImporteIva; ++c) {
            QString v = f.value(c);
            if (c == kSanUnidadMedida) {
                const int sep = v.indexOf(QStringLiteral(" - "));
                if (sep >= 0)
                    v.truncate(sep);
            }
            l << elemento(3, QLatin1String(kNombres[c - kSanNumLinea]), EscaparXML(v));
        }
        for (int i = 0; i < 6; ++i)
            l << elemento(3, QStringLiteral("DISPONIBLE_%1").arg(i + 1), limpio(f.value(kSanDisponible1 + i)));
        l << QStringLiteral("\t\t</sanofi:details>");
    }
    l << QStringLiteral("\t</sanofi:Documento>") << QStringLiteral("</sanofi:sanofi>");
    return l;
}

namespace {

// The text a masked number field shows; empty stays empty.
QString mostrado(const QLineEdit *e, const QString &mascara)
{
    return e->text().isEmpty() ? QString() : Format(ValorNumero(e), mascara);
}

} // namespace

frmAddendaSanofi::frmAddendaSanofi(db::Db &db, QWidget *parent)
    : VentanaAddendaTimbrada(db, QStringLiteral("SANOFI"), QStringLiteral("Sanofi"), parent)
{
    Ui::frmAddendaSanofi f;
    f.setupUi(this);
    monta();
    cmbTipoDocto = f.cmbTipoDocto;
    optOrdenCompra = f.optOrdenCompra;
    optSolicitudPago = f.optSolicitudPago;
    tdbNumOrden = f.tdbNumOrden;
    tdbNumProveedor = f.tdbNumProveedor;
    tdbRetImpuesto = f.tdbRetImpuesto;
    tdbImporteTotal = f.tdbImporteTotal;
    txtMoneda = f.txtMoneda;
    txtObservacionesSanofi = f.txtObservacionesSanofi;
    txtCuentaCorreo = f.txtCuentaCorreo;
    tdbNumLinea = f.tdbNumLinea;
    tdbNumEntrada = f.tdbNumEntrada;
    tdbCuentaPuente = f.tdbCuentaPuente;
    tdbUnidades = f.tdbUnidades;
    tdbPrecioUnitario = f.tdbPrecioUnitario;
    tdbImporteDetalle = f.tdbImporteDetalle;
    cmbUnidadMedida = f.cmbUnidadMedida;
    tdbTasaIVA = f.tdbTasaIVA;
    tdbImporteIVA = f.tdbImporteIVA;
    cmdAceptarSanofi = f.cmdAceptarSanofi;
    cmdModificarSanofi = f.cmdModificarSanofi;
    cmdDescartarSanofi = f.cmdDescartarSanofi;
    MSFGdetalle = f.MSFGdetalle;
    txtDisponibleEnc = {f.txtDisponibleEnc1, f.txtDisponibleEnc2, f.txtDisponibleEnc3, f.txtDisponibleEnc4};
    txtDisponibleDet = {f.txtDisponibleDet1, f.txtDisponibleDet2, f.txtDisponibleDet3,
                        f.txtDisponibleDet4, f.txtDisponibleDet5, f.txtDisponibleDet6};
    // At most 50 characters, as the buyer's element takes them.
    connect(txtObservacionesSanofi, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = txtObservacionesSanofi->toPlainText();
        if (t.size() > 50) {
            const QSignalBlocker sin(txtObservacionesSanofi);
            txtObservacionesSanofi->setPlainText(t.left(50));
            txtObservacionesSanofi->moveCursor(QTextCursor::End);
        }
    });
    cmbUnidadMedida->addItems(UnidadesMedidaSanofi());
    cmbUnidadMedida->setCurrentText(QStringLiteral("PZ - PIEZA"));
    m_rejilla = new RejillaAddenda(TitulosSanofi(), this);
    MSFGdetalle->setModel(m_rejilla);
    for (int c = 0; c < m_rejilla->columnCount(); ++c)
        MSFGdetalle->setColumnWidth(c, (c == kSanDescripcion ? 2500 : c == kSanNumLinea ? 800 : 1200) / 15);

    connect(optOrdenCompra, &QRadioButton::clicked, this, [this] { elegirModo(); });
    connect(optSolicitudPago, &QRadioButton::clicked, this, [this] { elegirModo(); });
    connect(cmdAceptarSanofi, &QPushButton::clicked, this, [this] { aceptar(); });
    connect(cmdModificarSanofi, &QPushButton::clicked, this, [this] { modificarSeleccionada(); });
    connect(cmdDescartarSanofi, &QPushButton::clicked, this, [this] { eliminarSeleccionada(); });
}

void frmAddendaSanofi::buscar()
{
    VentanaAddendaTimbrada::buscar();
    if (!encontrado())
        return;
    EncabezadoSanofi e;
    QList<QStringList> filas;
    QString mensaje;
    const bool ok = CargarSanofi(m_db, *encontrado(), &e, &filas, &mensaje);
    m_rejilla->cargar(filas);
    if (!ok) {
        olvidarDocumento();
        ui::messages().plain(mensaje, ui::productTitle());
        return;
    }
    txtCuentaCorreo->setText(e.correo);
    FijarNumero(tdbImporteTotal, Decimal::fromString(e.importeTotal));
    txtMoneda->setText(e.moneda);
    FijarNumero(tdbRetImpuesto, Decimal::fromString(e.retImpuesto));
}

EncabezadoSanofi frmAddendaSanofi::encabezado() const
{
    EncabezadoSanofi e;
    e.tipoDocto = cmbTipoDocto->currentText();
    e.numOrden = mostrado(tdbNumOrden, kDiezDigitos);
    e.numProveedor = mostrado(tdbNumProveedor, kDiezDigitos);
    e.retImpuesto = mostrado(tdbRetImpuesto, kImporte);
    e.importeTotal = mostrado(tdbImporteTotal, kImporte);
    e.moneda = txtMoneda->text();
    e.observaciones = txtObservacionesSanofi->toPlainText().left(50);
    e.correo = txtCuentaCorreo->text();
    e.disponibles.clear();
    for (const QLineEdit *d : txtDisponibleEnc)
        e.disponibles << d->text();
    return e;
}

DetalleSanofi frmAddendaSanofi::detalle() const
{
    DetalleSanofi d;
    auto entero = [](const QLineEdit *e) { return ValorNumero(e).toString(0).toLongLong(); };
    d.numLinea = entero(tdbNumLinea);
    d.numEntrada = entero(tdbNumEntrada);
    d.cuentaPuente = entero(tdbCuentaPuente);
    d.unidades = ValorNumero(tdbUnidades);
    d.precio = ValorNumero(tdbPrecioUnitario);
    d.importe = ValorNumero(tdbImporteDetalle);
    d.unidadMedida = cmbUnidadMedida->currentText();
    d.tasaIva = ValorNumero(tdbTasaIVA);
    d.importeIva = ValorNumero(tdbImporteIVA);
    d.disponibles.clear();
    for (const QLineEdit *t : txtDisponibleDet)
        d.disponibles << t->text();
    return d;
}

void frmAddendaSanofi::elegirModo()
{
    // With no lines a click only moves the selection.
    if (m_rejilla->cuenta() == 0)
        return;
    const bool pago = optSolicitudPago->isChecked();
    if (pago)
        ModoSolicitudPago(*m_rejilla);
    else
        ModoOrdenCompra(*m_rejilla);
    tdbCuentaPuente->setEnabled(pago);
    for (QWidget *w : std::initializer_list<QWidget *>{tdbNumLinea, tdbUnidades, cmbUnidadMedida, tdbNumEntrada})
        w->setEnabled(!pago);
}

void frmAddendaSanofi::aceptar()
{
    m_rejilla->registrar(CeldasSanofi(detalle()), kSanNumLinea);
    limpiarDetalle();
}

void frmAddendaSanofi::modificarSeleccionada()
{
    const int f = FilaActual(MSFGdetalle);
    if (!m_rejilla->modificar(f))
        return;
    const std::pair<QLineEdit *, int> numeros[] = {{tdbNumLinea, kSanNumLinea},        {tdbNumEntrada, kSanNumEntrada},
                                                   {tdbCuentaPuente, kSanCuentaPuente}, {tdbUnidades, kSanUnidades},
                                                   {tdbPrecioUnitario, kSanPrecio},     {tdbImporteDetalle, kSanImporte},
                                                   {tdbTasaIVA, kSanTasaIva},           {tdbImporteIVA, kSanImporteIva}};
    for (const auto &[caja, columna] : numeros)
        FijarNumero(caja, Decimal::fromString(m_rejilla->celda(f, columna)));
    cmbUnidadMedida->setCurrentText(m_rejilla->celda(f, kSanUnidadMedida));
    for (int k = 0; k < 6; ++k)
        txtDisponibleDet[k]->setText(m_rejilla->celda(f, kSanDisponible1 + k));
}

void frmAddendaSanofi::eliminarSeleccionada()
{
    const bool ultima = m_rejilla->cuenta() < 2;
    m_rejilla->eliminar(FilaActual(MSFGdetalle));
    if (ultima)
        ui::messages().info(kMsgSinPartidas, kTituloPartidas);
}

void frmAddendaSanofi::limpiarDetalle()
{
    for (QLineEdit *e : {tdbNumLinea, tdbNumEntrada, tdbCuentaPuente, tdbUnidades, tdbPrecioUnitario, tdbImporteDetalle, tdbTasaIVA,
                         tdbImporteIVA})
        FijarNumero(e, Decimal(0));
    cmbUnidadMedida->setCurrentText(QStringLiteral("PZ - PIEZA"));
    for (QLineEdit *e : txtDisponibleDet)
        e->setText(QStringLiteral("0"));
}

} // namespace nuv::addenda
