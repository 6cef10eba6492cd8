#include "printing/Factura40.h"
#include "cfdi33/Cargador33.h"
#include "printing/Apilado.h"
#include "printing/Pago40.h"
#include "printing/Eventos33.h"

#include "platform/report/FieldFormat.h"
#include "platform/report/LayoutLoader.h"
#include "platform/report/RowSource.h"
#include "platform/text/Trim.h"
#include "printing/ConsultaImpresion.h"
#include "printing/TextosCatalogo.h"
#include "shell/common/Columnas.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <stdexcept>

namespace nuv::printing {

using report::Control;
using report::FormatContext;
using text::Decimal;

namespace {

QString texto(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

Decimal decimal(const QVariant& v)
{
    bool ok = false;
    const Decimal d = Decimal::fromVariant(v, &ok);
    return ok ? d : Decimal();
}

bool esCero(const QVariant& v)
{
    return !v.isNull() && v.isValid() && decimal(v).isZero();
}

// A 16-bit line number as the layouts keep it; one out of range reads as 0.
qint16 control16(const QVariant& v)
{
    const qint64 n = v.toLongLong();
    if (n < std::numeric_limits<qint16>::min() || n > std::numeric_limits<qint16>::max())
        return 0;
    return qint16(n);
}

// An amount written with the currency mask; the text carries its own format.
void ponerImporte(Control& c, const QString& importe, bool euro)
{
    c.text = FormatoMoneda(importe, euro);
    c.format.clear();
}

} // namespace

namespace {

// A document in pesos or without currency (XXX) whose rate was left at zero
// prints the rate its currency has: 1.
std::shared_ptr<report::RowSource> ConTipoCambioDeMoneda(const std::shared_ptr<report::RowSource>& filas)
{
    if (!filas || filas->rowCount() == 0)
        return filas;
    const QVariant tc = filas->value(0, QStringLiteral("TIPOCAMBIO"));
    if (!tc.isValid() || (!tc.isNull() && !text::Decimal::fromVariant(tc).isZero()))
        return filas;
    const QString moneda = filas->value(0, QStringLiteral("MONEDA")).toString();
    const QString clave = moneda.section(QStringLiteral(" - "), 0, 0).trimmed().toUpper();
    if (clave != QLatin1String("MXN") && clave != QLatin1String("XXX") &&
        moneda.trimmed().compare(QLatin1String("Peso Mexicano"), Qt::CaseInsensitive) != 0)
        return filas;
    return ConValorEnColumna(*filas, QStringLiteral("TIPOCAMBIO"), QStringLiteral("1"));
}

} // namespace

QByteArray DibujarMarcaCancelada(const QSize& tamano, int pixeles, double grados, bool contorno)
{
    QImage img(tamano, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(img.width() / 2.0, img.height() / 2.0);
        p.rotate(grados);
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(pixeles);
        f.setBold(true);
        QPainterPath letras;
        letras.addText(0, 0, f, QStringLiteral("CANCELADA"));
        letras.translate(-letras.boundingRect().center());
        if (contorno) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(200, 0, 0, 110), 1.5));
        } else {
            p.setBrush(QColor(200, 0, 0, 70));
            p.setPen(Qt::NoPen);
        }
        p.drawPath(letras);
    }
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// Drawn once: every layout of every printed document carries it.
QByteArray MarcaAguaCancelado()
{
    // The stored picture: 372 by 225 pixels, the word across its diagonal.
    static const QByteArray marca = DibujarMarcaCancelada(QSize(372, 225), 52, -std::atan2(225.0, 372.0) * 180.0 / M_PI, false);
    return marca;
}

ArFactura40::ArFactura40(db::Db& db, const QString& diseno) : m_db(db)
{
    QString error;
    if (!report::LayoutLoader().load(diseno, *this, &error))
        throw std::runtime_error(QStringLiteral("No se pudo leer el diseño %1: %2").arg(diseno, error).toStdString());
    if (watermark.isEmpty())
        watermark = MarcaAguaCancelado();
    keepDesignAcrossRuns = true;
    onFormat(QStringLiteral("ReportHeader"), [this](FormatContext& c) { formatoEncabezado(c); });
    onFormat(QStringLiteral("Detail"), [this](FormatContext& c) { formatoDetalle(c); });
    onFormat(QStringLiteral("GroupFooter1"), [this](FormatContext& c) { formatoPie1(c); });
    onFormat(QStringLiteral("GroupFooter2"), [this](FormatContext& c) { formatoPie2(c); });
    onFormat(QStringLiteral("GroupFooter3"), [this](FormatContext& c) { formatoPie3(c); });
    onFormat(QStringLiteral("PageFooter"), [this](FormatContext& c) { formatoPiePagina(c); });
}

void ArFactura40::lineaSinCantidad(FormatContext& ctx)
{
    // Comment lines: no quantity, price or amount of zero.
    const QVariant cantidad = ctx.value(QStringLiteral("CANTIDAD"));
    if (esCero(cantidad) && esCero(ctx.value(QStringLiteral("PRECIO")))) {
        for (const char* n : {"Field27", "txtPrecio", "Field25"})
            at(QLatin1String(n)).text.clear();
    }
    if (esCero(cantidad) && esCero(ctx.value(QStringLiteral("IMPORTE")))) {
        for (const char* n : {"Field27", "Field25"})
            at(QLatin1String(n)).text.clear();
    }
}

void ArFactura40::reportStart()
{
    ReporteDocumento::reportStart();
    // Every pass starts from what the driver set: the lines and the header
    // overwrite these members as they go.
    if (!m_iniciado) {
        m_iniciado = true;
        m_complementoInicial = Complemento;
        m_tipoInicial = TipoDeComprobante;
    } else {
        // What the driver read serves the first pass; a later one reads the
        // document again, as it may have changed meanwhile.
        leido.reset();
    }
    Complemento = m_complementoInicial;
    TipoDeComprobante = m_tipoInicial;
    m_catalogos.clear();
    m_impuestos.reset();
    m_impuestosPorLinea.clear();
    m_impuestosLeidos = false;
    // A stamp that kept no QR picture prints one made from the document.
    data = ConImagenQR(m_db, data, formaQR());
    if (tipoCambioDeMoneda())
        data = ConTipoCambioDeMoneda(data);
    TipoOperacionCE.clear();
    m_lineas = 0;
    paginas = 0;
}

db::Query ArFactura40::consulta(const QString& sql, const QVariantList& params)
{
    db::Query q = m_db.query(sql, params);
    if (!q.ok())
        throw std::runtime_error(q.error().toStdString());
    return q;
}

std::shared_ptr<report::RowSource> ArFactura40::filas(const QString& sql, const QVariantList& params)
{
    db::Query q = consulta(sql, params);
    return FilasDeConsulta(q);
}

bool ArFactura40::existeTabla(const QString& tabla)
{
    return m_db.tableExists(tabla);
}

QString ArFactura40::catalogo(const QString& tabla, const QString& clave)
{
    // The lines of a document ask for the same keys: each is read once a run.
    const QString llave = tabla + QLatin1Char('\n') + clave;
    const auto leido = m_catalogos.constFind(llave);
    if (leido != m_catalogos.constEnd())
        return *leido;
    const QString texto = DescripcionCatalogoPDF(m_db, tabla, QStringLiteral("Clave"), clave);
    m_catalogos.insert(llave, texto);
    return texto;
}

QString ArFactura40::facAtrAdquirenteDocumento()
{
    // The issuer's FacAtrAdquirente as the stored document states it: as the
    // driver read it with this document's rows, else read here.
    if (const LeidoDelDocumento* leido = leidoDelDocumento(tablaEncabezado); leido && leido->facAtrAdquirente)
        return *leido->facAtrAdquirente;
    db::Query q = m_db.query(QStringLiteral("SELECT XMLTIMBRADO, XMLSELLADO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                             {serieFilas(), lFolio});
    if (!q.ok() || !q.next())
        return {};
    const QString xml = q.text(QStringLiteral("XMLTIMBRADO")).isEmpty() ? q.text(QStringLiteral("XMLSELLADO"))
                                                                       : q.text(QStringLiteral("XMLTIMBRADO"));
    return FacAtrAdquirenteDelCfdi(xml);
}

void ArFactura40::mostrarFacAtrAdquirente()
{
    // A caption without value does not print.
    Control& fac = at(QStringLiteral("txtFacAtrAdquierente"));
    fac.text = facAtrAdquirenteDocumento();
    fac.visible = !fac.text.isEmpty();
    at(QStringLiteral("lblFacAtrAdquierente")).visible = fac.visible;
}

void ArFactura40::enCeros(std::initializer_list<const char*> nombres)
{
    for (const char* n : nombres) {
        if (Control* c = control(QLatin1String(n))) {
            c->text = QStringLiteral("0.00");
            c->format.clear();
        }
    }
}

void ArFactura40::textosCatalogo(std::initializer_list<std::pair<const char*, const char*>> campos)
{
    // A field's SAT key becomes its catalogue text; an empty field stays.
    for (const auto& [nombre, tabla] : campos) {
        Control& c = at(QLatin1String(nombre));
        if (!c.text.isEmpty())
            c.text = catalogo(QLatin1String(tabla), c.text);
    }
}

DocumentoImpreso ArFactura40::documento() const
{
    return DocumentoImpreso{serieFilas(), lFolio, TipoDeComprobante, sSucursal};
}

std::shared_ptr<report::Report> ArFactura40::subreporte(const QString& nombre)
{
    auto it = m_subreportes.find(nombre);
    if (it != m_subreportes.end())
        return *it;
    auto r = std::make_shared<report::Report>();
    QString error;
    if (!report::LayoutLoader().load(disenoSubreporte(nombre), *r, &error))
        r.reset();
    else if (nombre == QLatin1String("ArDocRelacionados"))
        hookRelacionados(*r);
    else if (nombre == QLatin1String("ArAddenda"))
        EnganchaAddenda(*r);
    m_subreportes.insert(nombre, r);
    return r;
}

void ArFactura40::adjuntar(Control& control, const QString& nombre, std::shared_ptr<report::RowSource> datos)
{
    std::shared_ptr<report::Report> r = subreporte(nombre);
    if (r)
        r->data = std::move(datos);
    control.subreport = r;
}

void ArFactura40::adjuntarComplemento(Control& control, const QString& nombre)
{
    control.subreport = CrearSubreporte(nombre, m_db, documento());
}

void ArFactura40::hookRelacionados(report::Report& r)
{
    EnganchaRelacionados(r, m_db);
}

void EnganchaAddenda(report::Report& r)
{
    // Each row starts again from the designed places, so one row's layout
    // never carries over to the next.
    struct Diseno {
        bool leido = false;
        QRectF nombre, valor;
    };
    auto diseno = std::make_shared<Diseno>();
    r.onFormat(QStringLiteral("Detail"), [diseno](FormatContext& ctx) {
        Control& nombre = ctx.control(QStringLiteral("Field2"));
        Control& valor = ctx.control(QStringLiteral("txtAddenda"));
        if (!diseno->leido) {
            diseno->nombre = nombre.rect;
            diseno->valor = valor.rect;
            diseno->leido = true;
        }
        const QVariant campo = ctx.value(QStringLiteral("NOMCAMPO"));
        const bool linea = !campo.isNull() && campo.toString().isEmpty();
        nombre.rect = diseno->nombre;
        valor.rect = diseno->valor;
        nombre.visible = !linea;
        if (linea) {
            valor.rect.setLeft(diseno->nombre.left());
            valor.rect.setWidth(diseno->nombre.width() + diseno->valor.width());
        }
    });
}

QString DisenoDeFamilia(const QString& generico, const QString& familia)
{
    QString propio = generico;
    if (propio.endsWith(QLatin1String("33")) || propio.endsWith(QLatin1String("40")))
        propio.chop(2);
    propio += familia;
    return QFileInfo::exists(report::LayoutLoader::defaultDirectory() + u'/' + propio + QStringLiteral(".json")) ? propio : generico;
}

void EnganchaRelacionados(report::Report& r, db::Db& db)
{
    // The serie and folio of a related CFDI stored in this company; blank for
    // one it did not issue, never the previous line's.
    r.onFormat(QStringLiteral("Detail"), [&db](FormatContext& ctx) {
        Control& serie = ctx.control(QStringLiteral("fldSerie"));
        Control& folio = ctx.control(QStringLiteral("fldFolio"));
        serie.text.clear();
        folio.text.clear();
        const QString uuid = texto(ctx.value(QStringLiteral("UUID"))).trimmed();
        if (uuid.isEmpty())
            return;
        // The folio fiscal as the user typed it: the SAT writes it in upper case.
        db::Query q = db.query(QStringLiteral("SELECT SERIE, FOLIO FROM DATOSELECTRONICA WHERE UPPER(UUID) = ?"), {uuid.toUpper()});
        if (!q.ok())
            throw std::runtime_error(q.error().toStdString());
        if (q.next()) {
            serie.text = q.text(QStringLiteral("SERIE"));
            folio.text = q.text(QStringLiteral("FOLIO"));
        }
    });
}

void ArFactura40::formatoEncabezado(FormatContext& ctx)
{
    const QString serie = serieFilas();
    // Place of issue with the city and state of the document's branch.
    CompletarLugarExpedicion(*this, m_db, ctx);

    const QString tipo = texto(ctx.value(QStringLiteral("TipodeComprobante")));
    Control& titulo = at(QStringLiteral("lblFactura"));
    if (tipo == QLatin1String("I")) {
        TipoDeComprobante = tipo;
        const bool global = EsRfcGenerico(at(QStringLiteral("txtRFC")).text)
            && at(QStringLiteral("txtNombre")).text == QLatin1String("PUBLICO EN GENERAL");
        titulo.text = global ? QStringLiteral("FACTURA GLOBAL") : QStringLiteral("FACTURA");
    } else if (tipo == QLatin1String("E")) {
        TipoDeComprobante = tipo;
        titulo.text = QStringLiteral("NOTA DE CRÉDITO");
    }

    const bool conGlobal = informacionGlobal();

    textosCatalogo({{"txtRegimen", "CAT_REGIMENFISCAL"},
                    {"txtRegimenFiscalReceptor", "CAT_REGIMENFISCAL"},
                    {"txtUsoCFDI", "CAT_USOCFDI"},
                    {"txtResidenciaFiscal", "CAT_PAIS"}});

    if (Control* fac = control(QStringLiteral("txtFacAtrAdquierente")))
        fac->text = facAtrAdquirenteDocumento();

    Control& ce = at(QStringLiteral("frameCE"));
    Control& subCE = at(QStringLiteral("SubCE"));
    Control& subDest = at(QStringLiteral("SubDestinatario"));
    Control& subProp = at(QStringLiteral("SubPropietario"));
    if (Complemento == QLatin1String("CExterior2.0") || Complemento == QLatin1String("CExterior")) {
        ce.visible = true;
        QString operacion, motivo;
        if (existeTabla(QStringLiteral("COMERCIOEXTERIOR"))) {
            db::Query q = consulta(QStringLiteral("SELECT TIPOOPERACION, MOTIVOTRASLADO FROM COMERCIOEXTERIOR WHERE FOLIO = ? AND SERIE = ?"),
                                   {lFolio, serie});
            if (q.next()) {
                operacion = q.text(QStringLiteral("TIPOOPERACION"));
                motivo = q.text(QStringLiteral("MOTIVOTRASLADO"));
            }
        }
        if (operacion != QLatin1String("A"))
            adjuntarComplemento(subCE, QStringLiteral("ArCompExt"));
        else
            subCE.visible = false;
        if (motivo == QLatin1String("05")) {
            subProp.visible = true;
            adjuntarComplemento(subProp, QStringLiteral("ArPropietario"));
        }
        if (tipo == QLatin1String("T") || tipo == QLatin1String("Traslado")) {
            // The transfer's own type: its driver leaves the member empty.
            subDest.visible = true;
            subDest.subreport = CrearSubreporte(QStringLiteral("ArDestinatarios"), m_db, DocumentoImpreso{serie, lFolio, tipo, sSucursal});
        }
    } else {
        subCE.visible = subDest.visible = subProp.visible = false;
    }

    acomodarEncabezado(ctx, conGlobal);
}

bool ArFactura40::informacionGlobal()
{
    if (!existeTabla(QStringLiteral("INFORMACIONGLOBAL")))
        return false;
    db::Query q = consulta(QStringLiteral("SELECT * FROM INFORMACIONGLOBAL WHERE SERIE = ? AND FOLIO = ?"), {serieFilas(), lFolio});
    if (!q.next())
        return false;
    const QString periodicidad = q.text(QStringLiteral("PERIODICIDAD"));
    const QString meses = q.text(QStringLiteral("MESES"));
    at(QStringLiteral("txtAnio")).text = q.text(shell::columnas::kAnio);
    if (!periodicidad.isEmpty())
        at(QStringLiteral("txtPeriodicidad")).text = catalogo(QStringLiteral("CAT_PERIODICIDAD"), periodicidad);
    if (!meses.isEmpty())
        at(QStringLiteral("txtMeses")).text = catalogo(QStringLiteral("CAT_MESES"), meses);
    return true;
}

void ArFactura40::acomodarEncabezado(FormatContext& ctx, bool conGlobal)
{
    Control& global = at(QStringLiteral("frameGlobal"));
    Control& ce = at(QStringLiteral("frameCE"));
    if (conGlobal)
        global.visible = true;
    else {
        global.setHeight(0);
        global.setTop(0);
    }
    if (ce.visible) {
        ce.setTop(global.top());
        ce.setHeight(global.height());
    } else {
        ce.setHeight(0);
        ce.setTop(0);
    }
    const Control& caja = at(QStringLiteral("Shape3"));
    if (ce.visible && !global.visible)
        ce.setTop(caja.top() + caja.height() + 100);
    else if (ce.visible && global.visible)
        ce.setTop(global.top() + global.height()); // both frames: foreign trade under the global one
    cerrarEncabezado(ctx);
}

void ArFactura40::cerrarEncabezado(FormatContext& ctx)
{
    // The foreign-trade blocks travel with their frame.
    const Control& ce = at(QStringLiteral("frameCE"));
    at(QStringLiteral("SubCE")).setTop(ce.top() + 90);
    at(QStringLiteral("SubDestinatario")).setTop(ce.top() + 90);
    at(QStringLiteral("SubPropietario")).setTop(ce.top() + 330);
    // The header ends at the frame; it never cuts a visible control off.
    double alto = ce.top() + ce.height();
    for (const Control& c : ctx.section().controls) {
        if (c.visible && c.kind != report::ControlKind::Subreport)
            alto = std::max(alto, c.top() + c.height());
    }
    ctx.section().height = alto;
}

void ArFactura40::formatoDetalle(FormatContext& ctx)
{
    // Each step stands alone: one that fails leaves the line printed with
    // what the others set.
    auto paso = [](const auto& f) {
        try {
            f();
        } catch (const std::exception&) {
        }
    };
    const QString serie = serieFilas();
    const qint16 linea = control16(ctx.value(QStringLiteral("CONTROL")));
    report::Section& detalle = ctx.section();

    paso([&] { paginas = registros > 16 ? std::ceil(registros / 16.0) : 1; });
    paso([&] {
        Control& salto = at(QStringLiteral("PageBreak1"));
        if (texto(ctx.value(QStringLiteral("ADDENDA"))).isEmpty()) {
            salto.enabled = false;
            Control& addenda = at(QStringLiteral("Field19"));
            addenda.visible = false;
            addenda.setHeight(0);
        } else {
            salto.enabled = true;
        }
    });
    paso([&] { lineaSinCantidad(ctx); });
    paso([&] {
        // The footer's discount caption and amount in words are the row's,
        // so the last line's print (empty when the document has none).
        if (Control* descuento = control(QStringLiteral("Label40")))
            descuento->text = texto(ctx.value(QStringLiteral("DESCRIPDESCUENTO")));
        const QString letra = texto(ctx.value(QStringLiteral("LETRA")));
        at(QStringLiteral("lblLetra")).text = letra;
        if (at(QStringLiteral("ANIPAGA")).visible)
            at(QStringLiteral("Label49")).text = letra;
    });
    paso([&] {
        at(QStringLiteral("Label68")).text = texto(ctx.value(QStringLiteral("DESCRIPRET1")));
        at(QStringLiteral("Label69")).text = texto(ctx.value(QStringLiteral("DESCRIPRET2")));
        at(QStringLiteral("Label70")).text = texto(ctx.value(QStringLiteral("PORIEPS")));
    });
    paso([&] {
        Control& sub = at(QStringLiteral("SubClavPredial"));
        Control& aduanas = at(QStringLiteral("SubAduanales"));
        Control& linea13 = at(QStringLiteral("Line13"));
        const bool conPredial = !texto(ctx.value(QStringLiteral("CLAVEPREDIAL"))).isEmpty();
        // Without a property account the line is shorter: the customs block
        // and the separator move up with it, under the tax object's row.
        detalle.height = conPredial ? 1185 : 720;
        aduanas.setTop(conPredial ? 720 : 700);
        linea13.rect = QRectF(QPointF(60, conPredial ? 1170 : 705), QPointF(11565, conPredial ? 1170 : 705));
        sub.visible = conPredial;
        if (!conPredial)
            return;
        // Table names come from the driver's fixed list.
        const QString sql = QStringLiteral("SELECT CLAVEPREDIAL FROM %1 WHERE FOLIO = ? AND SERIE = ? AND CONTROL = ? ORDER BY PARTIDA")
                                .arg(tablaDetalle);
        auto datos = filas(sql, {lFolio, serie, linea});
        if (datos->rowCount() > 0)
            adjuntar(sub, QStringLiteral("ArCuentaPredial"), datos);
        else
            sub.subreport.reset();
    });
    paso([&] {
        for (const auto& [nombre, tabla] : {std::pair{"txtClaveUnidad", "CAT_CLAVEUNIDAD"}, std::pair{"txtClaveProdServ", "CAT_CLAVEPRODSERV"}}) {
            Control& c = at(QLatin1String(nombre));
            if (!c.text.isEmpty())
                c.text = catalogo(QLatin1String(tabla), c.text);
        }
    });
    paso([&] {
        const QString objeto = texto(ctx.value(QStringLiteral("OBJETOIMP")));
        if (!objeto.isEmpty())
            at(QStringLiteral("txtObjetoImp")).text = catalogo(QStringLiteral("CAT_OBJETOIMP"), objeto);
    });
    const cfdi40::LineaFija fija = lineaFija(ctx);
    paso([&] { impuestosPartida(linea, texto(ctx.value(QStringLiteral("OBJETOIMP"))), fija.sinRetenciones); });
    paso([&] { datosAduanales(linea, ReporteDetallado == 1 && !fija.sinAduana); });
    paso([&] { Complemento = texto(ctx.value(QStringLiteral("Complemento"))); });
    contarLinea();
}

QString ArFactura40::importeConLetra(FormatContext& ctx)
{
    // The amount in words the driver wrote stays when the lines have none.
    const QString letra = texto(ctx.value(QStringLiteral("LETRA")));
    if (!letra.isEmpty())
        at(QStringLiteral("lblLetra")).text = letra;
    return letra;
}

cfdi40::LineaFija ArFactura40::lineaFija(FormatContext& ctx) const
{
    // Only a 4.0 document's rows carry its version: a 3.3 writer has its own.
    if (!ctx.hasColumn(QStringLiteral("VERSIONCFDI")))
        return {};
    const auto valor = [&ctx](const char* columna) { return texto(ctx.value(QLatin1String(columna))); };
    return LineaFijaImpresa(valor("RFC"), valor("NOMBRE"), valor("TIPODECOMPROBANTE"), complementoDeLaFila(ctx));
}

QString ArFactura40::complementoDeLaFila(FormatContext& ctx) const
{
    return ctx.hasColumn(QStringLiteral("COMPLEMENTO")) ? texto(ctx.value(QStringLiteral("COMPLEMENTO"))) : Complemento;
}

bool ArFactura40::sinAduanaDeLaFila(FormatContext& ctx) const
{
    if (texto(ctx.value(QStringLiteral("VERSIONCFDI"))).trimmed() == QLatin1String("4.0"))
        return lineaFija(ctx).sinAduana;
    const QString complemento = complementoDeLaFila(ctx);
    return cfdi33::SinAduana33(complemento) || complemento == QLatin1String("CExterior2.0");
}

std::shared_ptr<report::MemoryRowSource> ArFactura40::impuestosDelDocumento()
{
    // One read serves the whole run only where a second read would see the
    // same rows: inside one SQLite transaction, which reads one snapshot.
    // PostgreSQL reads each statement afresh, and so does a run outside a
    // transaction: each part of the page reads its own.
    if (m_db.engine() != db::Engine::SQLite || !m_db.inTransaction())
        return nullptr;
    const QString serie = serieFilas();
    if (m_impuestosLeidos && m_impuestosSerie == serie && m_impuestosFolio == lFolio)
        return m_impuestos;
    m_impuestosPorLinea.clear();
    db::Query q = consulta(QStringLiteral("SELECT * FROM IMPUESTOS WHERE FOLIO = ? AND SERIE = ? ORDER BY CONTROL, PARTIDA"),
                           {lFolio, serie});
    std::shared_ptr<report::MemoryRowSource> todos = FilasDeConsulta(q);
    // A line's taxes come out of these rows in the order its own query
    // gives them only when every line's rows have distinct whole PARTIDA
    // numbers and their lines and kinds are stored as a line's query
    // compares them; otherwise each line is read by itself.
    const int iControl = todos->columnIndex(QStringLiteral("CONTROL"));
    const int iPartida = todos->columnIndex(QStringLiteral("PARTIDA"));
    const int iClase = todos->columnIndex(QStringLiteral("RETENCIONOTRASLADO"));
    bool claro = iControl >= 0 && iPartida >= 0 && iClase >= 0;
    const auto entero = [](const QVariant& v) {
        return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int;
    };
    for (int r = 0; claro && r < todos->rowCount(); ++r) {
        const QVariant control = todos->value(r, iControl);
        const QVariant clase = todos->value(r, iClase);
        if (!clase.isNull() && clase.typeId() != QMetaType::QString)
            claro = false;
        else if (control.isNull())
            continue;
        else if (!entero(control) || !entero(todos->value(r, iPartida)))
            claro = false;
        else if (r > 0 && todos->value(r - 1, iControl) == control
                 && todos->value(r - 1, iPartida).toLongLong() >= todos->value(r, iPartida).toLongLong())
            claro = false;
        else
            m_impuestosPorLinea[control.toLongLong()].append(r);
    }
    m_impuestosLeidos = true;
    m_impuestosSerie = serie;
    m_impuestosFolio = lFolio;
    m_impuestos = claro ? std::move(todos) : nullptr;
    return m_impuestos;
}

void ArFactura40::impuestosPartida(qint16 linea, const QString& objetoImp, bool sinRetenciones)
{
    Control* sub = control(QStringLiteral("SubImpuestos"));
    if (!sub)
        return;
    if (objetoImp != QLatin1String("02")) {
        sub->subreport.reset();
        return;
    }
    std::shared_ptr<report::RowSource> datos;
    if (const std::shared_ptr<report::MemoryRowSource> todos = impuestosDelDocumento()) {
        // The line's rows of the document's, as its own query selects them.
        const int iClase = todos->columnIndex(QStringLiteral("RETENCIONOTRASLADO"));
        QList<QVariantList> deLaLinea;
        for (const int r : m_impuestosPorLinea.value(linea)) {
            // TRIM in SQL takes off spaces only.
            if (sinRetenciones) {
                const QVariant clase = todos->value(r, iClase);
                if (clase.isNull() || text::vbTrim(clase.toString()) != QLatin1String("Traslado"))
                    continue;
            }
            QVariantList fila;
            fila.reserve(todos->columnCount());
            for (int c = 0; c < todos->columnCount(); ++c)
                fila << todos->value(r, c);
            deLaLinea << fila;
        }
        datos = std::make_shared<report::MemoryRowSource>(*todos, std::move(deLaLinea));
    } else {
        datos = filas(QStringLiteral("SELECT * FROM IMPUESTOS WHERE FOLIO = ? AND SERIE = ? AND CONTROL = ? %1ORDER BY PARTIDA")
                          .arg(sinRetenciones ? QStringLiteral("AND TRIM(RETENCIONOTRASLADO) = 'Traslado' ") : QString()),
                      {lFolio, serieFilas(), linea});
    }
    adjuntar(*sub, QStringLiteral("ArImpuestosPartida"), datos);
}

void ArFactura40::datosAduanales(qint16 linea, bool detallado)
{
    Control& sub = at(QStringLiteral("SubAduanales"));
    sub.subreport.reset();
    if (!detallado || DAduanales != 1)
        return;
    auto datos = filas(QStringLiteral("SELECT * FROM DATOSADUANALES WHERE FOLIO = ? AND SERIE = ? AND CONTROL = ?"),
                       {lFolio, serieFilas(), linea});
    if (datos->rowCount() > 0)
        adjuntar(sub, QStringLiteral("ArDatosAduanales"), datos);
}

QString ArFactura40::serieIEDU() const
{
    if (name == QLatin1String("ArFactura40") || name == QLatin1String("ArFactura33"))
        return text::vbRTrim(sSerie);
    return serieFilas();
}

void ArFactura40::relacionados()
{
    if (DRelacionados == 1)
        adjuntar(at(QStringLiteral("SubRelacionados")), QStringLiteral("ArDocRelacionados"),
                 filas(QStringLiteral("SELECT * FROM COMP_RELACIONADOS WHERE FOLIO = ? AND SERIE = ?"), {lFolio, serieFilas()}));
}

void ArFactura40::formatoPie1(FormatContext&)
{
    const QString serie = serieFilas();
    relacionados();
    if (Complemento == QLatin1String("CPorte2.0"))
        adjuntarComplemento(at(QStringLiteral("SubCartaPorte")), QStringLiteral("ArCartaPorte"));
    if (Complemento == QLatin1String("IEDU") && existeTabla(QStringLiteral("REGIEDU"))) {
        Control& iedu = at(QStringLiteral("SubIEDU"));
        iedu.visible = true;
        adjuntar(iedu, QStringLiteral("ArIEDU"),
                 filas(QStringLiteral("SELECT * FROM REGIEDU WHERE FOLIO = ? AND SERIE = ?"), {lFolio, serieIEDU()}));
    }
    if (Complemento == QLatin1String("CExterior2.0") || Complemento == QLatin1String("CExterior")) {
        if (existeTabla(QStringLiteral("COMERCIOEXTERIOR"))) {
            db::Query q = consulta(QStringLiteral("SELECT TIPOOPERACION FROM COMERCIOEXTERIOR WHERE FOLIO = ? AND SERIE = ?"),
                                   {lFolio, serie});
            if (q.next())
                TipoOperacionCE = q.text(QStringLiteral("TIPOOPERACION"));
        }
        Control& merca = at(QStringLiteral("SubMerca"));
        Control& desc = at(QStringLiteral("SubDescEspe"));
        // Without a foreign-trade row there is nothing to list.
        if (!TipoOperacionCE.isEmpty() && TipoOperacionCE != QLatin1String("A")) {
            merca.visible = true;
            adjuntarComplemento(merca, QStringLiteral("ArMercancias"));
            adjuntarComplemento(desc, QStringLiteral("ArDescEspecificas"));
            desc.visible = desc.subreport != nullptr;
        } else {
            merca.visible = false;
        }
    }
}

void ArFactura40::impuestosFederales(FormatContext& ctx, bool porNombre)
{
    // Withheld taxes count only where the lines' CFDI carries them.
    const bool sinRetenciones = lineaFija(ctx).sinRetenciones;
    enum Impuesto { IVA, IEPS, ISR, Ninguno };
    // By name the tax is its catalogue description; otherwise a row may
    // hold the description or the SAT key.
    auto cual = [porNombre](const QString& v, const QString& clase) {
        if (v == QLatin1String("IVA") || (porNombre && clase == QLatin1String("Traslado") && v.contains(QLatin1String("IVA"))))
            return IVA;
        if (v == QLatin1String("IEPS") || (!porNombre && v == QLatin1String("003")))
            return IEPS;
        if (v == QLatin1String("ISR") || (!porNombre && v == QLatin1String("001")))
            return ISR;
        if (!porNombre && v == QLatin1String("002"))
            return IVA;
        return Ninguno;
    };
    ResumenImpuestos r;
    auto& [trasladado, retenido, presente, exento, conRetencion, ivaSoloCeros] = r;
    QMap<QString, text::Decimal> gruposIva;

    // Every row of a tax counts, under its key or its description: the
    // withheld amounts are summed like the transferred ones. By name, only
    // taxes the catalogue knows count, named by its description.
    const auto fila = [&](const QString& impuesto, const QString& clase, bool sinFactor, const QString& factor,
                          const QVariant& importe) {
        const Impuesto t = cual(impuesto, clase);
        if (t == Ninguno)
            return;
        if (clase == QLatin1String("Traslado")) {
            if (sinFactor || (factor.isEmpty() && !m_factorVacioCuenta))
                return;
            if (factor == QLatin1String("Exento")) {
                exento[t] = true;
            } else if (t == IVA && ivaEnCeroOculto) {
                gruposIva[factor + QChar(0x1f) + impuesto] += decimal(importe);
            } else {
                trasladado[t] += decimal(importe);
                presente[t] = true;
            }
        } else if (clase == QLatin1String("Retencion") && !sinRetenciones) {
            retenido[t] += decimal(importe);
            conRetencion[t] = true;
        }
    };
    // The rows the lines read serve here too where this run read them.
    if (const std::shared_ptr<report::MemoryRowSource> todos = porNombre ? nullptr : impuestosDelDocumento()) {
        const int iImpuesto = todos->columnIndex(QStringLiteral("IMPUESTO"));
        const int iClase = todos->columnIndex(QStringLiteral("RETENCIONOTRASLADO"));
        const int iFactor = todos->columnIndex(QStringLiteral("TIPOFACTOR"));
        const int iImporte = todos->columnIndex(QStringLiteral("IMPORTE"));
        for (int r = 0; r < todos->rowCount(); ++r) {
            const QVariant factor = todos->value(r, iFactor);
            fila(texto(todos->value(r, iImpuesto)), texto(todos->value(r, iClase)), factor.isNull(), texto(factor),
                 todos->value(r, iImporte));
        }
    } else {
        db::Query q =
            consulta(porNombre ? QStringLiteral("SELECT B.DESCRIPCION AS IMPUESTO, A.TIPOFACTOR, A.IMPORTE, A.RETENCIONOTRASLADO ")
                                     + ImpuestosConCatalogo() + QStringLiteral("WHERE A.SERIE = ? AND A.FOLIO = ?")
                               : QStringLiteral("SELECT IMPUESTO, TIPOFACTOR, IMPORTE, RETENCIONOTRASLADO FROM IMPUESTOS "
                                                "WHERE SERIE = ? AND FOLIO = ?"),
                     {serieFilas(), lFolio});
        while (q.next())
            fila(q.text(QStringLiteral("IMPUESTO")), q.text(QStringLiteral("RETENCIONOTRASLADO")),
                 q.isNull(QStringLiteral("TIPOFACTOR")), q.text(QStringLiteral("TIPOFACTOR")), q.value(QStringLiteral("IMPORTE")));
    }
    // Transferred IVA by tax and factor type, one group after the other.
    for (const text::Decimal& grupo : std::as_const(gruposIva))
        r.sumarIva(grupo);
    mostrarResumenImpuestos(r);
}

void ArFactura40::resumenImpuestos33()
{
    // A line tax counts when the catalogue knows it, under the description
    // an older program stored or the key the capture stores; the tests
    // below read the catalogue's description exactly as written.
    const QString desde = ImpuestosConCatalogo() + QStringLiteral("WHERE A.SERIE = ? AND A.FOLIO = ? ");
    const QVariantList llave{sSerie, lFolio};
    ResumenImpuestos r;
    {
        db::Query q = consulta(QStringLiteral("SELECT B.DESCRIPCION AS IMPUESTO, A.TIPOFACTOR, SUM(A.IMPORTE) AS IMPORTE ") + desde
                                   + QStringLiteral("AND A.RETENCIONOTRASLADO = 'Traslado' GROUP BY A.TIPOFACTOR, B.DESCRIPCION"),
                               llave);
        while (q.next()) {
            // A group without a factor type meets no test.
            if (q.isNull(QStringLiteral("TIPOFACTOR")))
                continue;
            const QString impuesto = q.text(QStringLiteral("IMPUESTO"));
            const bool exento = q.text(QStringLiteral("TIPOFACTOR")) == QLatin1String("Exento");
            const int t = impuesto.contains(QLatin1String("IVA")) ? 0
                          : impuesto == QLatin1String("IEPS")     ? 1
                          : impuesto == QLatin1String("ISR")      ? 2
                                                                  : -1;
            if (t < 0)
                continue;
            if (exento) {
                r.exento[t] = true;
            } else if (t == 0 && ivaEnCeroOculto) {
                r.sumarIva(Decimal::fromVariant(q.value(QStringLiteral("IMPORTE"))));
            } else {
                r.trasladado[t] += Decimal::fromVariant(q.value(QStringLiteral("IMPORTE")));
                r.presente[t] = true;
            }
        }
    }
    {
        db::Query q = consulta(QStringLiteral("SELECT B.DESCRIPCION AS IMPUESTO, SUM(A.IMPORTE) AS IMPORTE ") + desde
                                   + QStringLiteral("AND A.RETENCIONOTRASLADO = 'Retencion' GROUP BY B.DESCRIPCION"),
                               llave);
        while (q.next()) {
            const QString impuesto = q.text(QStringLiteral("IMPUESTO"));
            const int t = impuesto == QLatin1String("IVA") ? 0 : impuesto == QLatin1String("IEPS") ? 1 : impuesto == QLatin1String("ISR") ? 2 : -1;
            if (t < 0)
                continue;
            r.retenido[t] = Decimal::fromVariant(q.value(QStringLiteral("IMPORTE")));
            r.conRetencion[t] = true;
        }
    }
    mostrarResumenImpuestos(r);
}

void ArFactura40::ResumenImpuestos::sumarIva(const text::Decimal& importe)
{
    presente[0] = true;
    if (importe.isZero() && trasladado[0].isZero()) {
        ivaSoloCeros = true;
    } else {
        trasladado[0] += importe;
        ivaSoloCeros = false;
    }
}

void ArFactura40::mostrarResumenImpuestos(const ResumenImpuestos& r)
{
    const auto& [trasladado, retenido, presente, exento, conRetencion, ivaSoloCeros] = r;
    const char* const tras[] = {"txtIvaTras", "txtIepsTras", "txtIsrTras"};
    const char* const ret[] = {"txtIvaRet", "txtIepsRet", "txtIsrRet"};
    const char* const lblTras[] = {"lblTituloIvaTras", "lblTituloIepsTras", "lblTituloIsrTras"};
    const char* const lblExento[] = {"lblIvaExento", "lblIepsExento", "lblIsrExento"};
    const char* const txtExento[] = {"txtIvaExento", "txtIepsExento", "txtIsrExento"};
    const char* const lblRet[] = {"lblTituloIvaRet", "lblTituloIepsRet", "lblTituloIsrRet"};
    for (int t = 0; t < 3; ++t) {
        at(QLatin1String(tras[t])).text = trasladado[t].toString();
        at(QLatin1String(ret[t])).text = retenido[t].toString();
        const bool ivaNeto = t == 0 && ivaEnCeroOculto && trasladado[0].isZero() && !ivaSoloCeros;
        at(QLatin1String(lblTras[t])).visible = at(QLatin1String(tras[t])).visible = presente[t] && !ivaNeto;
        at(QLatin1String(lblExento[t])).visible = at(QLatin1String(txtExento[t])).visible = exento[t];
        at(QLatin1String(lblRet[t])).visible = at(QLatin1String(ret[t])).visible = conRetencion[t];
    }

    // Transferred block: labels and amounts are two chains, each advanced
    // by its own heights, tested on the previous row's label.
    const std::pair<const char*, const char*> orden[] = {{"lblTituloIvaTras", "txtIvaTras"},   {"lblIvaExento", "txtIvaExento"},
                                                         {"lblTituloIepsTras", "txtIepsTras"}, {"lblIepsExento", "txtIepsExento"},
                                                         {"lblTituloIsrTras", "txtIsrTras"},   {"lblIsrExento", "txtIsrExento"}};
    auto colocar = [this](const char* lblAntes, const char* txtAntes, const char* lbl, const char* txt) {
        const Control& la = at(QLatin1String(lblAntes));
        const Control& ta = at(QLatin1String(txtAntes));
        at(QLatin1String(lbl)).setTop(la.visible ? la.top() + la.height() : la.top());
        at(QLatin1String(txt)).setTop(la.visible ? ta.top() + ta.height() : ta.top());
    };
    for (int i = 1; i < 6; ++i)
        colocar(orden[i - 1].first, orden[i - 1].second, orden[i].first, orden[i].second);

    const Control& isrExento = at(QStringLiteral("lblIsrExento"));
    const double arriba = isrExento.top() + isrExento.height();
    for (const char* n : {"lblImpuestosRetenidos", "lblTituloIvaRet", "txtIvaRet"})
        at(QLatin1String(n)).setTop(arriba);
    at(QStringLiteral("lblImpuestosRetenidos")).visible = at(QStringLiteral("lblTituloIvaRet")).visible
        || at(QStringLiteral("lblTituloIepsRet")).visible || at(QStringLiteral("lblTituloIsrRet")).visible;
    colocar("lblTituloIvaRet", "txtIvaRet", "lblTituloIepsRet", "txtIepsRet");
    colocar("lblTituloIepsRet", "txtIepsRet", "lblTituloIsrRet", "txtIsrRet");
}

ArFactura40::FilaLocal ArFactura40::filaLocal(bool traslado, int k)
{
    const QString suf = k == 1 ? QString() : QString::number(k);
    if (traslado)
        return {QStringLiteral("txtDescTraslados") + suf, QStringLiteral("txtTasaTraslado") + suf,
                QStringLiteral("lblporc1") + suf, QStringLiteral("txtTotalTraslados") + suf};
    return {QStringLiteral("txtDescRetenciones") + suf, QStringLiteral("txtTasaRetenciones") + suf,
            QStringLiteral("lblporc2") + suf, QStringLiteral("txtRetenciones") + suf};
}

int ArFactura40::filasLocales(bool traslado)
{
    int n = 0;
    while (control(filaLocal(traslado, n + 1).desc))
        ++n;
    return n;
}

void ArFactura40::impuestosLocales()
{
    // Local taxes come with their complement's step: a company database
    // without the table prints none.
    if (!existeTabla(QStringLiteral("IMPLOCALES")))
        return;
    report::Section& pie = sectionAt(QStringLiteral("GroupFooter2"));
    // The first free row of a block; past the design's rows a new one is
    // made like the last, so that no local tax is left out.
    auto libre = [&](bool traslado) {
        const int n = filasLocales(traslado);
        for (int k = 1; k <= n; ++k) {
            const FilaLocal f = filaLocal(traslado, k);
            if (at(f.importe).text == QLatin1String("0"))
                return f;
        }
        const FilaLocal ultima = filaLocal(traslado, n);
        const FilaLocal nueva = filaLocal(traslado, n + 1);
        const std::pair<QString, QString> copias[] = {
            {ultima.desc, nueva.desc}, {ultima.tasa, nueva.tasa}, {ultima.porc, nueva.porc}, {ultima.importe, nueva.importe}};
        for (const auto& [de, a] : copias) {
            Control c = at(de);
            c.name = a;
            c.visible = false;
            pie.controls.push_back(std::move(c));
        }
        at(nueva.importe).text = QStringLiteral("0");
        at(nueva.importe).format = QStringLiteral("$#,##0.00");
        return nueva;
    };
    auto llenar = [&](bool traslado, const QVariant& total, const QVariant& importe, const QVariant& tasa, const QVariant& nombre) {
        if (total.isNull() || importe.isNull() || decimal(total).isZero() || decimal(importe).isZero())
            return;
        if (localSinTextoFalla && (nombre.isNull() || tasa.isNull()))
            throw std::runtime_error("Un impuesto local no tiene descripción o tasa");
        const FilaLocal f = libre(traslado);
        at(f.desc).text = texto(nombre);
        at(f.tasa).text = decimal(tasa).toString();
        // Local taxes keep the peso mask whatever the document's currency.
        ponerImporte(at(f.importe), decimal(importe).toString(), false);
        for (const QString& n : {f.desc, f.tasa, f.importe, f.porc})
            at(n).visible = true;
    };
    db::Query q = consulta(QStringLiteral("SELECT * FROM IMPLOCALES WHERE FOLIO = ? AND SERIE = ?"), {lFolio, serieFilas()});
    while (q.next()) {
        llenar(true, q.value(QStringLiteral("TOTALTRASLADADOS")), q.value(QStringLiteral("IMPORTETRASLADADOS")),
               q.value(QStringLiteral("TASATRASLADADOS")), q.value(QStringLiteral("DESCTRASLADADOS")));
        llenar(false, q.value(QStringLiteral("TOTALRETENCIONES")), q.value(QStringLiteral("IMPORTERETENCIONES")),
               q.value(QStringLiteral("TASARETENCIONES")), q.value(QStringLiteral("DESCRETENCIONES")));
    }
}

void ArFactura40::apilarImpuestosLocales(double separacionTotal, const QString& primera)
{
    // Each row under the one before it, the first under `primera`.
    QString ancla = primera;
    for (bool traslado : {true, false}) {
        const int n = filasLocales(traslado);
        for (int k = 1; k <= n; ++k) {
            const FilaLocal f = filaLocal(traslado, k);
            const double top = BajoAncla(at(ancla));
            for (const QString& c : {f.desc, f.tasa, f.porc, f.importe})
                at(c).setTop(top);
            ancla = f.desc;
        }
    }
    // TOTAL under the last row.
    const Control& ultima = at(ancla);
    const double total = BajoAncla(ultima) + separacionTotal;
    at(QStringLiteral("Label20")).setTop(total);
    at(QStringLiteral("Field28")).setTop(total);
}

void ArFactura40::formatoPie2(FormatContext& ctx)
{
    if (at(QStringLiteral("PageBreak1")).enabled)
        sectionAt(QStringLiteral("PageHeader")).visible = false;

    const bool euro = monedaEuro({QStringLiteral("Field18"), QStringLiteral("Field21"), QStringLiteral("Field28")});
    // On a receipt to the general public without break-down the subtotal
    // and discount print as zero, from the estimated last page on: the page
    // footer's rule, which this engine formats after the totals.
    if (EsRfcGenerico(at(QStringLiteral("txtRFC")).text) && DESGLOCE == 0 && ctx.pageNumber() >= paginas)
        enCeros({"Field18", "Field21"});

    impuestosLocales();
    impuestosFederales(ctx);
    apilarImpuestosLocales();

    // Observations and the base line of the lower block.
    Control& obs = at(QStringLiteral("Field33"));
    if (obs.text.isEmpty())
        obs.setHeight(0);
    const Control& total = at(QStringLiteral("Field28"));
    const qint16 base = obs.text.isEmpty() ? qint16(Fondo(total) + 100) : qint16(std::max(Fondo(obs), Fondo(total)));

    mascaraImpuestos(euro);

    textosCatalogo({{"txtFormaPago", "CAT_FORMAPAGO"},
                    {"txtMetodoPago", "CAT_METODOPAGO"},
                    {"txtMoneda", "CAT_MONEDA"},
                    {"txtTipoDeComprobante", "CAT_TIPODECOMPROBANTE"}});

    apilarSellos(ctx, base);

    // The single-payment legend keeps its design place unless the stamp
    // block, moved down by the totals, reaches it: then it stands under the
    // block's frame, so that no seal prints over it.
    if (Control* leyenda = control(QStringLiteral("Label23"))) {
        const Control& marco = at(QStringLiteral("Shape6"));
        if (Fondo(marco) > leyenda->top())
            leyenda->setTop(Fondo(marco) + 30);
    }
}

bool ArFactura40::monedaEuro(const QStringList& montos, const QString& tabla)
{
    // The document's currency, from a header table (a name from the drivers'
    // fixed list).
    bool euro = false;
    m_monedaLeida = false;
    const QString encabezado = tabla.isEmpty() ? tablaEncabezado : tabla;
    if (const LeidoDelDocumento* leido = leidoDelDocumento(encabezado); leido && leido->moneda) {
        // The driver read the header with this document's rows.
        m_monedaLeida = true;
        euro = monedaEsEuro(*leido->moneda);
    } else {
        const QString sql = QStringLiteral("SELECT MONEDA FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(encabezado);
        db::Query q = consulta(sql, {serieFilas(), lFolio});
        if (q.next()) {
            m_monedaLeida = true;
            euro = monedaEsEuro(q.text(QStringLiteral("MONEDA")));
        }
    }
    if (euro) {
        for (const QString& n : montos) {
            Control* c = control(n);
            if (c && !c->text.isEmpty())
                ponerImporte(*c, c->text, true);
        }
    }
    return euro;
}

bool ArFactura40::monedaEsEuro(const QString& moneda) const
{
    return EsMonedaEuro(moneda);
}

QStringList ArFactura40::totalesDocumento()
{
    return {QStringLiteral("Field18"), QStringLiteral("Field21"), QStringLiteral("Field17"), QStringLiteral("Field29"),
            QStringLiteral("Field30"), QStringLiteral("Field31"), QStringLiteral("Field32"), QStringLiteral("Field28"),
            QStringLiteral("txtTotalImpuestosRetenidos"), QStringLiteral("txtTotalImpuestosTrasladados")};
}

void ArFactura40::mascaraImpuestos(bool euro)
{
    // Without the document's header row the amounts keep their plain text.
    if (!m_monedaLeida) {
        if (impuestosLlanosSinMoneda)
            impuestosSinFormato();
        return;
    }
    for (const QString& n : camposImpuestos()) {
        Control& c = at(n);
        ponerImporte(c, c.text, euro);
    }
}

const QStringList& ArFactura40::camposImpuestos()
{
    static const QStringList campos{QStringLiteral("txtIvaTras"),   QStringLiteral("txtIepsTras"),   QStringLiteral("txtIsrTras"),
                                    QStringLiteral("txtIvaRet"),    QStringLiteral("txtIepsRet"),    QStringLiteral("txtIsrRet"),
                                    QStringLiteral("txtIvaExento"), QStringLiteral("txtIepsExento"), QStringLiteral("txtIsrExento")};
    return campos;
}

void ArFactura40::impuestosSinFormato()
{
    for (const QString& n : camposImpuestos())
        at(n).format.clear();
}

void ArFactura40::apilarSellos(FormatContext& ctx, double base)
{
    // Payment method line and the stamp block under it.
    Control& metodo = at(QStringLiteral("Label78"));
    metodo.setTop(base + 90);
    at(campoMetodoPago()).setTop(base + 90);
    const char* const pila[] = {"Label78", "Label30", "Field9", "LabelSelloSat", "FieldSelloSat", "Label35", "Field16"};
    for (std::size_t i = 1; i < std::size(pila); ++i)
        at(QLatin1String(pila[i])).setTop(Fondo(at(QLatin1String(pila[i - 1]))));
    at(QStringLiteral("imgCBB")).setTop(metodo.top() + 60);
    Control& marco = at(QStringLiteral("Shape6"));
    marco.setHeight(Fondo(at(QStringLiteral("Field16"))) + 200);
    ctx.section().height = marco.top() + marco.height() + 30;
    // The page break stays at the foot of the section, below the frame, so
    // what follows the totals starts on a new page when it is enabled.
    if (report::Control* salto = control(QStringLiteral("PageBreak1")))
        salto->setTop(ctx.section().height);
}

QString ArFactura40::ordenAddenda() const
{
    // One addenda after the other, each in its own line order, in the order
    // they start; lines of two addendas never interleave.
    return QStringLiteral("(SELECT MIN(B.PARTIDA) FROM ADDENDA B WHERE B.FOLIO = A.FOLIO AND B.SERIE = A.SERIE "
                          "AND COALESCE(B.NOMBREADDENDA, '') = COALESCE(A.NOMBREADDENDA, '')), "
                          "COALESCE(A.NOMBREADDENDA, ''), A.PARTIDA");
}

void ArFactura40::formatoPie3(FormatContext&)
{
    const QString serie = serieFilas();
    report::Section& pie = sectionAt(QStringLiteral("GroupFooter3"));
    if (INCLUIRADDENDA == 1) {
        if (existeTabla(QStringLiteral("ADDENDA"))) {
            auto datos = filas(QStringLiteral("SELECT A.* FROM ADDENDA A WHERE A.FOLIO = ? AND A.SERIE = ? ORDER BY ") + ordenAddenda(),
                               {lFolio, serie});
            if (datos->rowCount() > 0) {
                Control& sub = at(QStringLiteral("SubAddenda"));
                adjuntar(sub, QStringLiteral("ArAddenda"), datos);
                sub.visible = true;
                pie.visible = true;
            }
        }
    } else {
        pie.height = 0;
    }
    if (Complemento == QLatin1String("CPorte3.1") || Complemento == QLatin1String("CPorte3.0")) {
        // The 3.3 layouts have no 3.x block: a 3.3 document never carries it.
        if (Control* cp = control(QStringLiteral("SubCartaPorteV30"))) {
            adjuntarComplemento(*cp, QStringLiteral("ArCartaPorteV30"));
            if (cp->subreport)
                pie.visible = true;
        }
    }
}

void ArFactura40::sinTitulosTrasLineas()
{
    // Pages after the lines carry no column titles.
    if (m_lineas == int(registros))
        sectionAt(QStringLiteral("PageHeader")).visible = false;
}

void ArFactura40::paginaEstimada(FormatContext& ctx, std::initializer_list<const char*> mostrar,
                                 std::initializer_list<const char*> montos)
{
    // On the estimated last page the totals that format after this footer
    // show their captions, and a receipt to the general public without
    // break-down its amounts as zero.
    if (ctx.pageNumber() != paginas)
        return;
    for (const char* n : mostrar)
        if (Control* c = control(QLatin1String(n)))
            c->visible = true;
    if (DESGLOCE == 0 && EsRfcGenerico(at(QStringLiteral("txtRFC")).text))
        enCeros(montos);
    for (const char* n : montos)
        if (Control* c = control(QLatin1String(n)))
            c->visible = true;
}

void ArFactura40::formatoPiePagina(FormatContext& ctx)
{
    sinTitulosTrasLineas();
    paginaEstimada(ctx, {"Label28", "lblLetra", "Label23", "Field9", "Label35", "Field16", "Label18", "Label40", "Label20"},
                   {"Field18", "Field21"});
}

ArTraslado40::ArTraslado40(db::Db& db) : ArFactura40(db, QStringLiteral("ArTraslado40"))
{
    tablaEncabezado = QStringLiteral("TRASLADOS");
    tablaDetalle = QStringLiteral("DETTRASLADOS");
    // The transfer's preview offers the system's tools but acts on none.
    onToolbarClick = [](report::Report&, report::Tool&, report::ViewerControl&) {};
}

void ArTraslado40::acomodarEncabezado(FormatContext& ctx, bool conGlobal)
{
    // The global-information block stands loose under the receiver box and
    // prints for a document that has one.
    if (conGlobal) {
        for (const char* n : {"Line12", "lblInformacionGlobal", "Label97", "Label98", "Label99", "txtPeriodicidad", "txtMeses",
                              "txtAnio"})
            at(QLatin1String(n)).visible = true;
    }
    Control& ce = at(QStringLiteral("frameCE"));
    if (!ce.visible) {
        ce.setHeight(0);
        ce.setTop(0);
    } else {
        const Control& caja = at(QStringLiteral("Shape3"));
        ce.setTop(caja.top() + caja.height() + 100);
        // With the global block too, foreign trade goes under it.
        if (conGlobal) {
            const Control& anio = at(QStringLiteral("txtAnio"));
            ce.setTop(std::max(ce.top(), anio.top() + anio.height()));
        }
    }
    cerrarEncabezado(ctx);
}

void ArTraslado40::formatoEncabezado(FormatContext& ctx)
{
    ArFactura40::formatoEncabezado(ctx);
    // A transfer is titled by its receiver only.
    const bool global = EsRfcGenerico(at(QStringLiteral("txtRFC")).text)
        && at(QStringLiteral("txtNombre")).text == QLatin1String("PUBLICO EN GENERAL");
    at(QStringLiteral("lblFactura")).text = global ? QStringLiteral("FACTURA GLOBAL") : QStringLiteral("TRASLADO");
    mostrarFacAtrAdquirente();
}

void ArTraslado40::filaTotal(FormatContext& ctx)
{
    // The TOTAL row by the older withholding columns of the line: the
    // transfer's fixed footer keeps it where the lines leave it.
    const QVariant otra = ctx.value(QStringLiteral("DESCRIPRET2"));
    const QVariant ieps = ctx.value(QStringLiteral("IEPS"));
    const bool sinOtra = texto(otra).isEmpty() || texto(otra) == QLatin1String("Otras Retenciones");
    const bool sinRetencion2 = esCero(ctx.value(QStringLiteral("RETENCION2")));
    auto totalEn = [this](double top) {
        for (const char* n : {"Label20", "Field28"})
            if (Control* c = control(QLatin1String(n)))
                c->setTop(top);
    };
    if (sinOtra && sinRetencion2 && (esCero(ieps) || texto(ieps).isEmpty())) {
        totalEn(1270);
        for (const char* n : {"Label69", "Label70", "Field31", "Field32"})
            if (Control* c = control(QLatin1String(n)))
                c->visible = false;
    } else if (!otra.isNull() && sinOtra && sinRetencion2 && decimal(ieps) > Decimal(0)) {
        totalEn(1620);
    }
}

void ArTraslado40::formatoDetalle(FormatContext& ctx)
{
    // Customs data print whenever the transfer has them.
    const qint16 detallado = ReporteDetallado;
    ReporteDetallado = 1;
    ArFactura40::formatoDetalle(ctx);
    ReporteDetallado = detallado;
    try {
        filaTotal(ctx);
    } catch (const std::exception&) {
    }
    try {
        // A line with a property account keeps the transfer's 915 twips, the
        // account beside the customs data under the tax object's row.
        Control& predial = at(QStringLiteral("SubClavPredial"));
        if (predial.visible) {
            const Control& aduanas = at(QStringLiteral("SubAduanales"));
            predial.setLeft(6165);
            predial.setTop(aduanas.top());
            at(QStringLiteral("Line13")).rect = QRectF(QPointF(60, 900), QPointF(11565, 900));
            ctx.section().height = 915;
        }
    } catch (const std::exception&) {
    }
}

void ArTraslado40::formatoPie2(FormatContext& ctx)
{
    if (at(QStringLiteral("PageBreak1")).enabled)
        sectionAt(QStringLiteral("PageHeader")).visible = false;
    textosCatalogo({{"txtTipoDeComprobante", "CAT_TIPODECOMPROBANTE"},
                    {"txtMoneda", "CAT_MONEDA"},
                    {"txtFormaPago", "CAT_FORMAPAGO"},
                    {"txtMetodoPago", "CAT_METODOPAGO"}});
    // A transfer in euros prints its amounts in whole euros.
    const bool euro = monedaEuro({});
    if (euro) {
        for (const char* n : {"Field18", "Field17", "Field29", "Field30", "Field31", "Field32", "Field28",
                              "txtTotalImpuestosRetenidos", "txtTotalImpuestosTrasladados"}) {
            Control* c = control(QLatin1String(n));
            if (!c || c->text.trimmed().isEmpty())
                continue;
            bool ok = false;
            const Decimal d = Decimal::fromString(c->text.trimmed(), &ok);
            if (!ok)
                continue;
            c->text = report::formatValue(QVariant(d.toString()), QStringLiteral("€###,###,##0"));
            c->format.clear();
        }
    }
    // The page footer's zeros for the generic receiver, already here from
    // the estimated last page on: the totals format before the footer of the
    // page they print on.
    if (EsRfcGenerico(at(QStringLiteral("txtRFC")).text) && DESGLOCE == 0 && ctx.pageNumber() >= paginas)
        enCeros({"Field18", "Field17"});
    // Nothing moves: the footer keeps its design.
}

void ArTraslado40::formatoPiePagina(FormatContext& ctx)
{
    sinTitulosTrasLineas();
    // The transfer's totals have the IVA row and no discount.
    paginaEstimada(ctx, {"Label28", "lblLetra", "Label23", "Field9", "Label35", "Field16", "Label18", "Label19", "Label20", "txtIva",
                         "Label5"},
                   {"Field18", "Field17"});
}

void ArTraslado40::formatoPie3(FormatContext& ctx)
{
    // Only the Carta Porte 3.x block: a transfer carries no addenda here.
    const qint16 addenda = INCLUIRADDENDA;
    INCLUIRADDENDA = 0;
    ArFactura40::formatoPie3(ctx);
    INCLUIRADDENDA = addenda;
}

ArNotas40::ArNotas40(db::Db& db) : ArNotas40(db, QStringLiteral("ArNotas40"))
{
}

ArNotas40::ArNotas40(db::Db& db, const QString& diseno) : ArFactura40(db, diseno)
{
    tablaEncabezado = QStringLiteral("NOTASCRED");
    tablaDetalle = QStringLiteral("DETNCRED");
    // The notes' own design keeps its totals and stamp block in the report
    // footer; the 3.x note designs built on it keep them in a group footer.
    if (!section(QStringLiteral("GroupFooter2")))
        onFormat(QStringLiteral("ReportFooter"), [this](FormatContext& c) { formatoPie2(c); });
}

void ArNotas40::reportStart()
{
    ArFactura40::reportStart();
    switch (Tabla) {
    case 1:
        tablaEncabezado = QStringLiteral("NOTASCRED");
        break;
    case 2:
        tablaEncabezado = QStringLiteral("NOTASCARGO");
        break;
    case 3:
        tablaEncabezado = QStringLiteral("NOTASDESC");
        break;
    default:
        break;
    }
}

void ArNotas40::formatoEncabezado(FormatContext& ctx)
{
    // The place of issue is the branch's city and state alone.
    CompletarLugarExpedicion(*this, m_db, ctx, true);
    textosCatalogo({{"txtRegimenFiscalReceptor", "CAT_REGIMENFISCAL"}});
    mostrarFacAtrAdquirente();
}

void ArNotas40::formatoDetalle(FormatContext& ctx)
{
    auto paso = [](const auto& f) {
        try {
            f();
        } catch (const std::exception&) {
        }
    };
    const qint16 linea = control16(ctx.value(QStringLiteral("CONTROL")));
    // The amount in words is the row's, none when it has none.
    paso([&] { at(QStringLiteral("lblLetra")).text = texto(ctx.value(QStringLiteral("LETRA"))); });
    // The tax object under its catalogue column name alone.
    // The line's taxes and customs numbers as its CFDI carries them.
    const cfdi40::LineaFija fija = lineaFija(ctx);
    paso([&] { impuestosPartida(linea, texto(ctx.value(QStringLiteral("C_OBJETOIMP"))), fija.sinRetenciones); });
    paso([&] { datosAduanales(linea, !fija.sinAduana); });
    paso([&] { Complemento = texto(ctx.value(QStringLiteral("Complemento"))); });
    contarLinea();
}

void ArNotas40::formatoPie1(FormatContext&)
{
    relacionados();
}

void ArNotas40::formatoPie2(FormatContext& ctx)
{
    // A design without a page break in its footer keeps its page header.
    if (const Control* salto = control(QStringLiteral("PageBreak1")); salto && salto->enabled)
        sectionAt(QStringLiteral("PageHeader")).visible = false;
    const bool euro = monedaEuro(totalesDocumento());
    impuestosFederales(ctx, true);
    mascaraImpuestos(euro);

    // One local row of each kind under the withheld ISR row, the total
    // 50 twips under them.
    const double traslado = BajoAncla(at(QStringLiteral("lblTituloIsrRet")));
    for (const char* n : {"txtDescTraslados", "txtTasaTraslado", "lblporc1", "txtTotalTraslados"})
        at(QLatin1String(n)).setTop(traslado);
    const double retencion = BajoAncla(at(QStringLiteral("txtDescTraslados")));
    for (const char* n : {"txtDescRetenciones", "txtTasaRetenciones", "lblporc2", "txtRetenciones"})
        at(QLatin1String(n)).setTop(retencion);
    const double total = BajoAncla(at(QStringLiteral("txtDescRetenciones"))) + 50;
    at(QStringLiteral("Label20")).setTop(total);
    at(QStringLiteral("Field28")).setTop(total);

    Control& obs = at(QStringLiteral("Field33"));
    if (obs.text.isEmpty())
        obs.setHeight(0);
    const double base = obs.text.isEmpty() ? Fondo(at(QStringLiteral("Field28")))
                                           : std::max(Fondo(obs), Fondo(at(QStringLiteral("Field28"))));
    apilarSellos(ctx, base);

    for (const char* n : {"Label19", "Label67", "Label68", "Label69", "Label70", "Label5", "Label23", "Field17", "Field29",
                          "Field30", "Field31", "Field32", "txtIva", "Field19", "Field41"}) {
        if (Control* c = control(QLatin1String(n)))
            c->visible = false;
    }
}

void ArNotas40::formatoPie3(FormatContext&)
{
}

void ArNotas40::formatoPiePagina(FormatContext& ctx)
{
    sinTitulosTrasLineas();
    // The legend belongs to the first page. The totals and seals print once,
    // after the lines, with their captions and the amount in words, on
    // whichever page that is.
    at(QStringLiteral("Label34")).visible = ctx.pageNumber() == 1;
}

std::function<std::shared_ptr<ReporteDocumento>(const QString&)> CrearDiseno40(db::Db& db)
{
    return [&db](const QString& nombre) -> std::shared_ptr<ReporteDocumento> {
        if (nombre == QLatin1String("ArFactura40"))
            return std::make_shared<ArFactura40>(db);
        if (nombre == QLatin1String("ArTraslado40"))
            return std::make_shared<ArTraslado40>(db);
        if (nombre == QLatin1String("ArPago40"))
            return std::make_shared<ArPago40>(db);
        if (nombre == QLatin1String("ArNotas40"))
            return std::make_shared<ArNotas40>(db);
        return CrearDiseno33(db, nombre);
    };
}

} // namespace nuv::printing
