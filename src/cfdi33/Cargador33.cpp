#include "cfdi33/Cargador33.h"

#include "cfdi33/Pagos10.h"
#include "pagos/GuardadoPago.h"
#include "platform/db/Db.h"
#include "platform/db/Dialect.h"
#include "platform/text/Trim.h"
#include "shell/common/TextCleanup.h"
#include "signing/Codificacion.h"
#include "signing/db/RegistroSeries.h"

#include <QHash>
#include <QMultiMap>
#include <QSet>
#include <algorithm>
#include <map>
#include <tuple>

namespace nuv::cfdi33 {

using text::vbTrim;

std::optional<cfdi40::TablasDocumento> TablasPorTipoDocumento33(const QString &tipo)
{
    if (tipo == pagos::kTipoDocumentoPagos)
        return cfdi40::TablasDocumento{QStringLiteral("PAGOS"), QStringLiteral("DETPAGOS")};
    return cfdi40::TablasPorTipoDocumento(tipo);
}

namespace {

// Keys and codes as stored, blanks around them off; the blanks inside stay
// (the cadena collapses them itself, as the SAT's transform does).
QString clave(const QString &s) { return vbTrim(s); }

using Fila = cfdi40::FilaLeida;
QList<Fila> todas(db::Query &q) { return cfdi40::LeerFilas(q); }
const auto claveImpuesto = cfdi40::ClaveImpuesto;

class Lector {
public:
    Lector(db::Db &db, const QString &serie, qint32 folio, Documento33 &r, bool dobles, bool cadena = false)
        : m_db(db), m_serie(serie), m_folio(folio), m_r(r), m_dobles(dobles), m_cadena(cadena)
    {
    }

    // Read for the cadena builders (see CargarComprobante33 with LecturaCadena33).
    bool cadena() const { return m_cadena; }

    void error(const QString &e) { m_r.errores << e; }
    bool conErrores() const { return !m_r.errores.isEmpty(); }

    // Free text as the 3.3 writers cleaned it, trimmed.
    QString limpio(const QString &s) { return vbTrim(shell::LimpiarTextoXML(s)); }
    QString limpioCadena(const QString &s) { return vbTrim(shell::LimpiarTextoCadena(s)); }
    // The apostrophes the 3.3 cadena doubled.
    QString apostrofes(const QString &s)
    {
        if (!m_dobles || !s.contains(u'\''))
            return s;
        m_r.conApostrofes = true;
        return QString(s).replace(u'\'', QStringLiteral("''"));
    }

    // The key of the first row whose description (for units, name) is the
    // stored text: the stored spelling first, then case, accents and blanks
    // aside. Empty: the row has no key; none: no row has the description.
    std::optional<QString> buscar(const QString &tabla, const QString &columnaClave, const QString &columnaDescripcion,
                                  const QString &descripcion)
    {
        const QString buscada = db::Dialect::normalizedKey(descripcion);
        const QString cacheKey = tabla + u'\x1f' + columnaClave + u'\x1f' + buscada;
        if (const auto it = m_cache.constFind(cacheKey); it != m_cache.constEnd())
            return *it;
        std::optional<QString> primera;
        auto tomar = [&](db::Query &q) {
            while (!primera && q.ok() && q.next())
                if (db::Dialect::normalizedKey(q.text(columnaDescripcion)) == buscada)
                    primera = clave(q.text(columnaClave));
            if (!q.ok())
                error(QStringLiteral("No se pudo consultar el catálogo %1: %2").arg(tabla, q.error()));
        };
        const QString sql = QStringLiteral("SELECT %1, %2 FROM %3").arg(columnaClave, columnaDescripcion, tabla);
        db::Query exacta = m_db.query(sql + QStringLiteral(" WHERE %1 = ?").arg(columnaDescripcion), {descripcion});
        tomar(exacta);
        if (!primera) {
            db::Query todas = m_db.query(sql);
            tomar(todas);
        }
        m_cache.insert(cacheKey, primera);
        return primera;
    }

    // What a description no catalogue row has gives: a refusal, nothing
    // (the value is left out), or the stored text itself.
    enum class SinFila { Rechazo, Nada, Texto };

    // The key by buscar(); a row without its key gives `porOmision` when the
    // value has one, and is refused otherwise; a description no row has
    // goes as `sinFila` says.
    QString catalogo(const QString &tabla, const QString &columnaClave, const QString &columnaDescripcion,
                     const QString &descripcion, const QString &que, const std::optional<QString> &porOmision = std::nullopt,
                     SinFila sinFila = SinFila::Rechazo)
    {
        if (sinFila == SinFila::Nada && db::Dialect::normalizedKey(descripcion).isEmpty())
            return {};
        if (sinFila != SinFila::Texto && db::Dialect::normalizedKey(descripcion).isEmpty()) {
            error(QStringLiteral("Falta %1 del documento %2.").arg(que, doc()));
            return {};
        }
        const std::optional<QString> k = db::Dialect::normalizedKey(descripcion).isEmpty()
                                             ? std::nullopt
                                             : buscar(tabla, columnaClave, columnaDescripcion, descripcion);
        if (!k && sinFila == SinFila::Nada)
            return {};
        if (!k && sinFila == SinFila::Texto)
            return textoComoClave(tabla, columnaClave, descripcion, que);
        if (!k)
            error(QStringLiteral("La descripción \"%1\" de %2 no está en el catálogo %3.").arg(descripcion, que, tabla));
        else if (!k->isEmpty())
            return *k;
        else if (porOmision)
            return *porOmision;
        else
            error(QStringLiteral("La descripción \"%1\" de %2 no tiene clave en el catálogo %3.").arg(descripcion, que, tabla));
        return {};
    }

    // A stored text that no description matches goes out as it reads: the
    // SAT's schema takes it only when it is one of the catalogue's keys
    // (an old document may hold "PUE" or "MXN" itself).
    QString textoComoClave(const QString &tabla, const QString &columnaClave, const QString &texto, const QString &que)
    {
        const QString k = clave(texto);
        db::Query q = m_db.query(QStringLiteral("SELECT COUNT(*) AS N FROM %1 WHERE %2 = ?").arg(tabla, columnaClave), {k});
        if (!q.ok())
            error(QStringLiteral("No se pudo consultar el catálogo %1: %2").arg(tabla, q.error()));
        else if (k.isEmpty() || !q.next() || q.integer("N") == 0)
            error(QStringLiteral("La descripción \"%1\" de %2 no está en el catálogo %3.").arg(texto, que, tabla));
        return k;
    }

    // Currency key and its decimals; `conDecimales` false: the key alone
    // (amounts written as whole numbers need no decimals). sinClaveMXN: a
    // row without its key is MXN with two decimals, whatever it holds.
    std::optional<std::pair<QString, int>> moneda(const QString &descripcion, const QString &que,
                                                  const std::optional<QString> &porOmision = std::nullopt,
                                                  bool conDecimales = true, bool sinClaveMXN = false)
    {
        if (sinClaveMXN && !db::Dialect::normalizedKey(descripcion).isEmpty()) {
            const auto k = buscar(QStringLiteral("CAT_MONEDA"), QStringLiteral("C_MONEDA"), QStringLiteral("DESCRIPCION"), descripcion);
            if (k && k->isEmpty())
                return std::pair{QStringLiteral("MXN"), 2};
        }
        const QString k = catalogo(QStringLiteral("CAT_MONEDA"), QStringLiteral("C_MONEDA"), QStringLiteral("DESCRIPCION"),
                                   descripcion, que, porOmision);
        if (k.isEmpty())
            return std::nullopt;
        if (!conDecimales)
            return std::pair{k, 0};
        // A row without its decimals writes whole amounts; the cadena
        // builders need them.
        db::Query q = m_db.query(QStringLiteral("SELECT DECIMALES FROM CAT_MONEDA WHERE C_MONEDA = ?"), {k});
        if (q.ok() && q.next()) {
            if (m_cadena && q.isNull("DECIMALES")) {
                error(QStringLiteral("La moneda %1 no tiene sus decimales en el catálogo CAT_MONEDA.").arg(k));
                return std::nullopt;
            }
            return std::pair{k, q.isNull("DECIMALES") ? 0 : static_cast<int>(qBound(qint64(0), q.integer("DECIMALES"), qint64(6)))};
        }
        error(QStringLiteral("No se pudieron leer los decimales de la moneda %1 en el catálogo CAT_MONEDA.").arg(k));
        return std::nullopt;
    }

    QList<Fila> filas(const QString &sql, const QVariantList &params = {})
    {
        db::Query q = m_db.query(sql, params);
        if (!q.ok())
            error(QStringLiteral("No se pudo leer el documento %1: %2").arg(doc(), q.error()));
        return todas(q);
    }
    // Rows of this document: serie and folio are the first two parameters.
    QList<Fila> delDocumento(const QString &sql, const QVariantList &extra = {})
    {
        return filas(sql, QVariantList{m_serie, m_folio} + extra);
    }

    QString doc() const { return m_serie + QString::number(m_folio); }

private:
    db::Db &m_db;
    QString m_serie;
    qint32 m_folio;
    Documento33 &m_r;
    bool m_dobles;
    bool m_cadena;
    QHash<QString, std::optional<QString>> m_cache;
};

const QString kCatTipo = QStringLiteral("CAT_TIPODECOMPROBANTE");

void conceptos(Lector &L, const Fila &h, const QString &detalle, bool global, const QString &complemento,
               Comprobante33 &c)
{
    const QString descripcion = QStringLiteral("DESCRIPCION");
    // Line taxes by line id, in their stored order.
    struct FilaImpuesto {
        bool traslado = true;
        cfdi40::ImpuestoConcepto imp;
    };
    QMultiMap<qint64, FilaImpuesto> impuestos;
    QSet<qint64> lineasConFilas; // lines with any tax row
    // Any tax row of the document gives it its summary element.
    bool conImpuestos = false;
    for (const Fila &q : L.delDocumento(QStringLiteral(
             "SELECT CONTROL, PARTIDA, RETENCIONOTRASLADO, BASE, IMPUESTO, TIPOFACTOR, TASAOCUOTA, IMPORTE FROM IMPUESTOS "
             "WHERE SERIE = ? AND FOLIO = ? ORDER BY CONTROL, PARTIDA"))) {
        conImpuestos = true;
        lineasConFilas.insert(q.value("CONTROL").toLongLong());
        // Compared as the database's usual collation compares: letter case
        // and trailing blanks aside. Any other row is no tax of a line.
        const QString tipo = text::vbRTrim(q.text("RETENCIONOTRASLADO"));
        const bool traslado = tipo.compare(u"Traslado", Qt::CaseInsensitive) == 0;
        if (!traslado && tipo.compare(u"Retencion", Qt::CaseInsensitive) != 0)
            continue;
        FilaImpuesto f;
        f.traslado = traslado;
        f.imp.base = q.numero("BASE");
        f.imp.impuesto = claveImpuesto(L.catalogo(QStringLiteral("CAT_IMPUESTO"), QStringLiteral("C_IMPUESTO"), descripcion,
                                                  q.text("IMPUESTO"), QStringLiteral("el impuesto")));
        f.imp.tipoFactor = L.limpio(q.text("TIPOFACTOR"));
        const QString factor = f.imp.tipoFactor.toUpper();
        if (!f.traslado || factor == u"TASA" || factor == u"CUOTA") {
            f.imp.tasaOCuota = q.numero("TASAOCUOTA");
            f.imp.importe = q.numero("IMPORTE");
        }
        // Appended after the earlier rows of its line: values() lists the last first.
        impuestos.insert(q.value("CONTROL").toLongLong(), f);
    }
    QMultiMap<qint64, QString> pedimentos;
    if (!SinAduana33(complemento))
        for (const Fila &q : L.delDocumento(QStringLiteral("SELECT CONTROL, NOPEDIMENTOCONCATENADO FROM DATOSADUANALES "
                                                           "WHERE SERIE = ? AND FOLIO = ? ORDER BY CONTROL, NOPEDIMENTOCONCATENADO")))
            pedimentos.insert(q.value("CONTROL").toLongLong(), vbTrim(q.text("NOPEDIMENTOCONCATENADO")));

    std::map<QString, Decimal> retenidos;
    std::map<std::tuple<QString, QString, Decimal>, cfdi40::TrasladoResumen> trasladados;
    for (const Fila &q : L.delDocumento(
             QStringLiteral("SELECT PARTIDA, ARTICULO, DESCRIPCION, CANTIDAD, UNIDAD, PRECIO, IMPORTE, DESCUENTOART, CONTROL, "
                            "CLAVEPRODSERV, CLAVEUNIDAD, CLAVEPREDIAL FROM %1 WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA")
                 .arg(detalle))) {
        cfdi40::Concepto k;
        k.claveProdServ = L.catalogo(QStringLiteral("CAT_CLAVEPRODSERV"), QStringLiteral("C_CLAVEPRODSERV"), descripcion,
                                     q.text("CLAVEPRODSERV"), QStringLiteral("el producto o servicio"));
        k.claveUnidad = L.limpio(L.catalogo(QStringLiteral("CAT_CLAVEUNIDAD"), QStringLiteral("C_CLAVEUNIDAD"),
                                            QStringLiteral("NOMBRE"), q.text("CLAVEUNIDAD"), QStringLiteral("la unidad")));
        k.noIdentificacion = L.limpio(L.apostrofes(q.text("ARTICULO")));
        k.cantidad = q.numero("CANTIDAD");
        if (!global)
            k.unidad = L.limpio(q.text("UNIDAD"));
        k.descripcion = L.apostrofes(L.limpio(q.text("DESCRIPCION")));
        if (k.descripcion.isEmpty())
            L.error(QStringLiteral("Falta la descripción de la partida %1 del documento %2.").arg(q.text("PARTIDA"), L.doc()));
        k.valorUnitario = q.numero("PRECIO");
        k.importe = q.numero("IMPORTE");
        if (q.numero("DESCUENTOART") > Decimal(0))
            k.descuento = q.numero("DESCUENTOART");
        const qint64 control = q.value("CONTROL").toLongLong();
        const QList<FilaImpuesto> filas = impuestos.values(control);
        for (auto it = filas.crbegin(); it != filas.crend(); ++it)
            (it->traslado ? k.traslados : k.retenciones).append(it->imp);
        k.impuestosAunVacios33 = lineasConFilas.contains(control);
        const QStringList p = pedimentos.values(control);
        for (auto it = p.crbegin(); it != p.crend(); ++it)
            k.pedimentos.append(*it);
        k.cuentaPredial = clave(q.text("CLAVEPREDIAL"));

        for (const auto &t : k.traslados) {
            if (!t.tasaOCuota)
                continue; // exempt: no summary row
            auto &g = trasladados[{t.impuesto, t.tipoFactor, *t.tasaOCuota}];
            g.impuesto = t.impuesto;
            g.tipoFactor = t.tipoFactor;
            g.tasaOCuota = t.tasaOCuota;
            g.importe = g.importe.value_or(Decimal(0)) + t.importe.value_or(Decimal(0));
        }
        for (const auto &t : k.retenciones) {
            retenidos[t.impuesto] += t.importe.value_or(Decimal(0));
        }
        c.conceptos.append(k);
    }
    if (c.conceptos.isEmpty())
        L.error(QStringLiteral("El documento %1 no tiene partidas.").arg(L.doc()));

    const bool tp = c.tipoDeComprobante == u"T" || c.tipoDeComprobante == u"P";
    // Only exempt transfers: the summary element is there, empty.
    if (!tp && conImpuestos) {
        cfdi40::ResumenImpuestos s;
        for (const auto &[imp, importe] : retenidos)
            s.retenciones.append({imp, importe});
        for (const auto &[llave, g] : trasladados)
            s.traslados.append(g);
        if (!s.retenciones.isEmpty())
            s.totalRetenidos = h.numero("TOTALIMPUESTOSRETENIDOS");
        if (!s.traslados.isEmpty())
            s.totalTrasladados = h.numero("TOTALIMPUESTOSTRASLADADOS");
        c.impuestos = s;
    }
}

// Values the receipt's rows hold as stored go out as stored (blanks kept);
// the chain values are trimmed. archivo: read for the stamped file, where a
// paid document without its folio is folio 0 (the cadena cannot do without).
// The cadena builders take a receipt without payments, read a payment's
// paid documents by its CONTROL_RP, which they need, take the paid
// document's identifier only trimmed, and hold its instalment number in a
// 16-bit integer.
void pagos10(Lector &L, Comprobante33 &c, bool archivo)
{
    Pagos10 p;
    const QList<Fila> filas = L.delDocumento(QStringLiteral("SELECT * FROM RECEPCION_PAGOS WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA"));
    // A receipt without payments has no file; its cadena goes from its
    // concept straight to its end.
    if (filas.isEmpty() && !L.conErrores() && !L.cadena()) {
        L.error(QStringLiteral("El recibo de pago %1 no tiene pagos.").arg(L.doc()));
        return;
    }
    if (filas.isEmpty())
        return;
    if (!filas.first().isNull("VERSION"))
        p.version = filas.first().text("VERSION");
    const QString cat = QStringLiteral("DESCRIPCION");
    for (const Fila &f : filas) {
        Pago10 g;
        g.fechaPago = f.value("FECHAPAGO").toDateTime();
        if (!g.fechaPago.isValid())
            L.error(QStringLiteral("Falta la fecha de un pago del recibo %1.").arg(L.doc()));
        g.formaDePagoP = L.catalogo(QStringLiteral("CAT_FORMAPAGO"), QStringLiteral("C_FORMAPAGO"), cat, f.text("FORMADEPAGOP"),
                                    QStringLiteral("la forma de pago de un pago"), QStringLiteral("99"));
        if (const auto m = L.moneda(vbTrim(f.text("MONEDAP")), QStringLiteral("la moneda de un pago"), std::nullopt, true, true)) {
            g.monedaP = m->first;
            g.decimalesP = m->second;
        }
        if (!g.monedaP.isEmpty() && g.monedaP != u"MXN" && g.monedaP != u"XXX") {
            g.tipoCambioP = f.numero("TIPOCAMBIOP");
            if (*g.tipoCambioP <= Decimal(0))
                L.error(QStringLiteral("Falta el tipo de cambio de un pago en %1 del recibo %2.").arg(g.monedaP, L.doc()));
        }
        g.monto = f.numero("MONTO");
        g.numOperacion = f.text("NUMOPERACION");
        g.rfcEmisorCtaOrd = f.text("RFCEMISORCTAORD");
        g.nomBancoOrdExt = f.text("NOMBANEXTORD");
        g.ctaOrdenante = f.text("CTAORDENANTE");
        g.rfcEmisorCtaBen = f.text("RFCEMISORCTABEN");
        g.ctaBeneficiario = f.text("CTABENEFICIARIO");
        if (!f.isNull("TIPOCADPAGO")) {
            // A chain type the catalogue does not have is written as it reads.
            const QString tipo = vbTrim(f.text("TIPOCADPAGO"));
            const auto k = tipo.isEmpty() ? std::optional<QString>(QString())
                                          : L.buscar(QStringLiteral("CAT_TIPOCADENAPAGO"), QStringLiteral("C_TIPOCADENA"), cat, tipo);
            g.tipoCadPago = k ? vbTrim(*k) : tipo;
            const QString cert = vbTrim(f.text("CERTPAGO"));
            g.certPago = cert.isEmpty() ? QString() : signing::CodificarTextoBase64(cert);
            g.cadPago = vbTrim(f.text("CADPAGO"));
            g.selloPago = vbTrim(f.text("SELLOPAGO"));
        }
        if (L.cadena() && f.isNull("CONTROL_RP")) {
            L.error(QStringLiteral("Un pago del recibo %1 no tiene su CONTROL_RP: no se pueden leer sus documentos pagados.").arg(L.doc()));
            continue;
        }
        for (const Fila &d : L.delDocumento(QStringLiteral("SELECT * FROM PAGOS_DETDR WHERE SERIE = ? AND FOLIO = ? AND CONTROL_RP = ? "
                                                           "ORDER BY PARTIDA"),
                                            {f.value("CONTROL_RP")})) {
            DoctoRelacionado10 r;
            r.idDocumento = L.cadena() ? vbTrim(d.text("IDDOCUMENTO")) : vbTrim(shell::LimpiarTextoXML(d.text("IDDOCUMENTO")));
            const QString serieF = d.text("SERIEF");
            r.serie = vbTrim(serieF);
            // The schema's Serie has at least one character.
            if (!serieF.isEmpty() && r.serie.isEmpty())
                L.error(QStringLiteral("La serie de un documento pagado del recibo %1 está en blanco.").arg(L.doc()));
            if (d.isNull("FOLIOF") && !archivo)
                L.error(QStringLiteral("Falta el folio de un documento pagado del recibo %1.").arg(L.doc()));
            r.folio = d.value("FOLIOF").toLongLong();
            if (const auto m = L.moneda(vbTrim(d.text("MONEDADR")), QStringLiteral("la moneda de un documento pagado"), std::nullopt,
                                        true, true)) {
                r.monedaDR = m->first;
                r.decimalesDR = m->second;
            }
            const Decimal tc = d.numero("TIPOCAMBIODR").round(6);
            if (r.monedaDR != g.monedaP && tc > Decimal(0))
                r.tipoCambioDR = tc;
            r.metodoDePagoDR = L.catalogo(QStringLiteral("CAT_METODOPAGO"), QStringLiteral("C_METODOPAGO"), cat,
                                          d.text("METODOPAGODR"), QStringLiteral("el método de pago de un documento pagado"),
                                          QStringLiteral("PPD"));
            if (r.metodoDePagoDR == u"PPD" || r.metodoDePagoDR == u"PIP")
                r.numParcialidad = d.value("NUMPARCIALIDAD").toLongLong();
            if (L.cadena() && (d.integer("NUMPARCIALIDAD") > 32767 || d.integer("NUMPARCIALIDAD") < -32768))
                L.error(QStringLiteral("La parcialidad %1 de un documento pagado del recibo %2 no cabe en un entero de 16 bits.")
                            .arg(d.text("NUMPARCIALIDAD"), L.doc()));
            if (d.numero("IMPSALDOANT") > Decimal(0))
                r.impSaldoAnt = d.numero("IMPSALDOANT");
            if (d.numero("IMPPAGADO") > Decimal(0))
                r.impPagado = d.numero("IMPPAGADO");
            if (d.numero("IMPSALDOINSOLUTO") >= Decimal(0))
                r.impSaldoInsoluto = d.numero("IMPSALDOINSOLUTO");
            g.doctos.append(r);
        }
        p.pagos.append(g);
    }
    c.complementos.append(std::make_shared<NodoPagos10>(std::move(p)));
}

// The header's columns the cadena builders read, and those they cannot do
// without: both builders, then the invoice builder's own.
const QStringList &columnasCadena(bool pago)
{
    static const QStringList comunes{
        QStringLiteral("FECHA"), QStringLiteral("MONEDA"), QStringLiteral("TIPODECOMPROBANTE"), QStringLiteral("METODOPAGO"),
        QStringLiteral("REGIMEN"), QStringLiteral("RESIDENCIAFISCAL"), QStringLiteral("USOCFDI"), QStringLiteral("SUBTOTAL"),
        QStringLiteral("TOTAL"), QStringLiteral("LUGAREXPEDICION"), QStringLiteral("CONFIRMACION"), QStringLiteral("RFC"),
        QStringLiteral("NOMBRE"), QStringLiteral("NUMREGIDTRIB"), QStringLiteral("COMP_RELACIONADOS"), QStringLiteral("COMPLEMENTO")};
    static const QStringList factura = comunes + QStringList{
        QStringLiteral("FORMAPAGO"), QStringLiteral("DESCUENTO"), QStringLiteral("TIPOCAMBIO"), QStringLiteral("INGRESOPOR"),
        QStringLiteral("TOTALIMPUESTOSRETENIDOS"), QStringLiteral("TOTALIMPUESTOSTRASLADADOS")};
    return pago ? comunes : factura;
}
const QStringList &valoresCadena(bool pago)
{
    static const QStringList comunes{QStringLiteral("FECHA"), QStringLiteral("SUBTOTAL"), QStringLiteral("TOTAL"),
                                     QStringLiteral("MONEDA"), QStringLiteral("METODOPAGO"), QStringLiteral("REGIMEN"),
                                     QStringLiteral("LUGAREXPEDICION"), QStringLiteral("RFC"), QStringLiteral("NOMBRE")};
    static const QStringList factura =
        comunes + QStringList{QStringLiteral("DESCUENTO"), QStringLiteral("TIPOCAMBIO"), QStringLiteral("INGRESOPOR")};
    return pago ? comunes : factura;
}

// The serie's certificate number as the cadena builders take it: the first
// approval row of the serie, whether it is the active one or not.
void certificadoDeAprobacion(db::Db &db, Lector &L, const QString &serie, Comprobante33 &c)
{
    db::Query q = db.query(QStringLiteral("SELECT CERTIFICADO FROM APROBACION WHERE SERIE = ? ORDER BY ANIOAPROB, NOAPROB"), {serie});
    if (!q.ok())
        L.error(QStringLiteral("No se pudo leer la aprobación de la serie %1: %2").arg(serie, q.error()));
    else if (!q.next())
        L.error(QStringLiteral("La serie %1 no tiene aprobación (APROBACION) con el número de su certificado.").arg(serie));
    else if (q.isNull("CERTIFICADO"))
        L.error(QStringLiteral("La aprobación de la serie %1 no tiene el número de su certificado.").arg(serie));
    else if ((c.noCertificado = clave(q.text("CERTIFICADO"))).isEmpty())
        // The SAT takes no CFDI without its certificate number.
        L.error(QStringLiteral("La serie %1 no tiene número de certificado: no se genera la cadena original.").arg(serie));
}

// The series' document type and tables; false (the reason told) when the
// serie has none of this generation.
bool tablasDeLaSerie(db::Db &db, Lector &L, const QString &serie, const LecturaCadena33 *lectura, Documento33 &r)
{
    QString e;
    const auto s = signing::LeerSerieCsd(db, serie, &e);
    if (!s) {
        L.error(e.isEmpty() ? QStringLiteral("La serie %1 no está configurada.").arg(serie) : e);
        return false;
    }
    r.serie = {s->tipoDocumento, s->ruta, clave(s->certificado), std::nullopt};
    const auto t = TablasPorTipoDocumento33(r.serie.tipoDocumento);
    if (!t) {
        L.error(QStringLiteral("La serie %1 no es de facturas, notas, traslados o pagos (\"%2\").").arg(serie, r.serie.tipoDocumento));
        return false;
    }
    r.tablas = *t;
    r.pago = lectura ? lectura->pago : r.tablas.encabezado == u"PAGOS";
    return true;
}

// A cadena needs every column it reads, and the header is one of 3.3.
bool encabezadoUtil(Lector &L, const Documento33 &r, const Fila &h, const LecturaCadena33 *lectura)
{
    if (lectura) {
        for (const QString &col : columnasCadena(r.pago))
            if (!h.columnas || h.columnas->indexOf(col) < 0)
                L.error(QStringLiteral("La tabla %1 no tiene la columna %2.").arg(r.tablas.encabezado, col));
            else if (valoresCadena(r.pago).contains(col) && h.isNull(col))
                L.error(QStringLiteral("Falta %1 del documento %2 (nulo en %3).").arg(col, L.doc(), r.tablas.encabezado));
        if (L.conErrores())
            return false;
    }
    const QString version = clave(h.text("VERSIONCFDI"));
    if (!version.isEmpty() && version != kVersion33) {
        L.error(QStringLiteral("El documento %1 es de la versión %2 del CFDI, no de la 3.3.").arg(L.doc(), version));
        return false;
    }
    return true;
}

// The comprobante's type by its catalogue description; a catalogue row
// without its key gives the table's own type. The cadena builders have none
// for a payment receipt's table, and the SAT takes no CFDI without its type.
QString tipoDeComprobante(Lector &L, const Documento33 &r, const Fila &h, const LecturaCadena33 *lectura)
{
    const std::optional<QString> tipoPorTabla =
        r.tablas.encabezado == u"FACTURAS" || r.tablas.encabezado == u"NOTASCARGO" ? std::optional(QStringLiteral("I"))
        : r.tablas.encabezado == u"NOTASCRED" || r.tablas.encabezado == u"NOTASDESC" ? std::optional(QStringLiteral("E"))
        : lectura                                                                    ? std::nullopt
        : r.pago                                                                     ? std::optional(QStringLiteral("P"))
                                                                                     : std::optional(QString());
    return L.catalogo(kCatTipo, QStringLiteral("C_TIPODECOMPROBANTE"), QStringLiteral("DESCRIPCION"), h.text("TIPODECOMPROBANTE"),
                      QStringLiteral("el tipo de comprobante"), tipoPorTabla);
}

// Form and method of payment and the conditions they give.
void formaYMetodoDePago(Lector &L, const Documento33 &r, const Fila &h, bool tp, bool global, const LecturaCadena33 *lectura,
                        Comprobante33 &c)
{
    const QString cat = QStringLiteral("DESCRIPCION");
    if (!tp && !r.pago) {
        if (r.complemento != u"RECEPCION_DE_PAGOS")
            c.formaPago = L.catalogo(QStringLiteral("CAT_FORMAPAGO"), QStringLiteral("C_FORMAPAGO"), cat, h.text("FORMAPAGO"),
                                     QStringLiteral("la forma de pago"), QStringLiteral("99"), Lector::SinFila::Nada);
        if (!global)
            c.condicionesDePago = QStringLiteral("CREDITO");
    }
    if (!tp && !clave(h.text("METODOPAGO")).isEmpty()) {
        c.metodoPago = L.catalogo(QStringLiteral("CAT_METODOPAGO"), QStringLiteral("C_METODOPAGO"), cat, h.text("METODOPAGO"),
                                  QStringLiteral("el método de pago"),
                                  r.pago && !lectura ? QStringLiteral("PPD") : QStringLiteral("PUE"),
                                  Lector::SinFila::Texto);
        if (!c.condicionesDePago.isEmpty() && c.metodoPago == u"PUE")
            c.condicionesDePago = QStringLiteral("CONTADO");
    }
}

// Currency, its decimals, the amounts and the exchange rate.
void monedaEImportes(Lector &L, const Documento33 &r, const Fila &h, bool tp, bool archivoTimbrado,
                     const LecturaCadena33 *lectura, Comprobante33 &c)
{
    // A currency no description matches is the stored text, its amounts
    // with the digits they have.
    const QString monedaGuardada = vbTrim(h.text("MONEDA"));
    if (!monedaGuardada.isEmpty() &&
        !L.buscar(QStringLiteral("CAT_MONEDA"), QStringLiteral("C_MONEDA"), QStringLiteral("DESCRIPCION"), monedaGuardada)) {
        c.moneda = L.textoComoClave(QStringLiteral("CAT_MONEDA"), QStringLiteral("C_MONEDA"), h.text("MONEDA"), QStringLiteral("la moneda"));
        c.decimales = cfdi40::kSinMascara;
    } else if (const auto m = L.moneda(monedaGuardada, QStringLiteral("la moneda"), QStringLiteral("MXN"),
                                       !(r.pago && archivoTimbrado), true)) {
        c.moneda = m->first;
        c.decimales = m->second;
    }
    c.subTotal = h.numero("SUBTOTAL");
    c.total = h.numero("TOTAL");
    if (r.pago) {
        // A payment receipt's amounts are whole numbers. The SAT takes one
        // only with SubTotal and Total 0, so no new cadena is made of other
        // amounts; a stored file is written as it was sealed.
        c.decimales = 0;
        for (const auto &[columna, importe] : {std::pair{"SUBTOTAL", c.subTotal}, std::pair{"TOTAL", c.total}})
            if (lectura && !importe.round(0).isZero())
                L.error(QStringLiteral("El recibo de pago %1 tiene %2 %3: un recibo de pago lleva 0.")
                            .arg(L.doc(), QLatin1String(columna), importe.toString()));
        return;
    }
    if (!tp && h.numero("DESCUENTO") > Decimal(0))
        c.descuento = h.numero("DESCUENTO");
    if (!c.moneda.isEmpty() && c.moneda != u"MXN" && c.moneda != u"XXX") {
        c.tipoCambio = h.numero("TIPOCAMBIO");
        if (*c.tipoCambio <= Decimal(0))
            L.error(QStringLiteral("Falta el tipo de cambio de la moneda %1.").arg(c.moneda));
    }
}

// Related CFDIs: one relation type, the UUIDs in order.
void relacionados(Lector &L, const Fila &h, Comprobante33 &c)
{
    if (h.value("COMP_RELACIONADOS").toLongLong() != 1)
        return;
    for (const Fila &q : L.delDocumento(QStringLiteral("SELECT TIPORELACION, UUID FROM COMP_RELACIONADOS "
                                                       "WHERE SERIE = ? AND FOLIO = ? ORDER BY UUID"))) {
        const QString t = L.catalogo(QStringLiteral("CAT_TIPORELACION"), QStringLiteral("C_TIPORELACION"), QStringLiteral("DESCRIPCION"),
                                     q.text("TIPORELACION"), QStringLiteral("el tipo de relación"));
        if (c.relacionados.isEmpty())
            c.relacionados.append({t, {}});
        else if (t != c.relacionados.first().tipoRelacion && !t.isEmpty() && !c.relacionados.first().tipoRelacion.isEmpty())
            L.error(QStringLiteral("El documento %1 relaciona CFDI con tipos de relación distintos (%2 y %3): "
                                   "un CFDI 3.3 lleva un solo tipo de relación.")
                        .arg(L.doc(), c.relacionados.first().tipoRelacion, t));
        c.relacionados.first().uuids.append(clave(q.text("UUID")));
    }
}

// Issuer, with its 3.3 regime by description.
void emisor(Lector &L, const Fila &h, const LecturaCadena33 *lectura, Comprobante33 &c)
{
    const QList<Fila> v = L.filas(QStringLiteral("SELECT RFC, CONTRIBUYENTE FROM VARSIS"));
    if (v.isEmpty()) {
        L.error(QStringLiteral("Faltan los datos del emisor (VARSIS)."));
    } else {
        if (lectura && v.first().isNull("CONTRIBUYENTE"))
            L.error(QStringLiteral("Falta el nombre del emisor (VARSIS)."));
        c.emisor.rfc = clave(v.first().text("RFC"));
        c.emisor.nombre = L.limpio(L.apostrofes(v.first().text("CONTRIBUYENTE")));
    }
    c.emisor.regimenFiscal = L.catalogo(QStringLiteral("CAT_REGIMENFISCAL"), QStringLiteral("C_REGIMENFISCAL"), QStringLiteral("DESCRIPCION"),
                                        h.text("REGIMEN"), QStringLiteral("el régimen fiscal del emisor"), QStringLiteral("601"),
                                        Lector::SinFila::Texto);
}

void receptor(Lector &L, const Documento33 &r, const Fila &h, bool global, Comprobante33 &c)
{
    const QString cat = QStringLiteral("DESCRIPCION");
    cfdi40::Receptor &rc = c.receptor;
    rc.rfc = L.limpioCadena(h.text("RFC"));
    if (rc.rfc.isEmpty())
        L.error(QStringLiteral("Falta el RFC del receptor del documento %1.").arg(L.doc()));
    if (!global)
        rc.nombre = L.limpioCadena(h.text("NOMBRE"));
    rc.nombreAunVacio33 = r.pago;
    const QString extranjero = r.pago ? QStringLiteral("COMERCIO_EXTERIOR") : QStringLiteral("CExterior");
    if (!global && r.complemento == extranjero && !clave(h.text("RESIDENCIAFISCAL")).isEmpty() &&
        !clave(h.text("NUMREGIDTRIB")).isEmpty()) {
        rc.residenciaFiscal = L.catalogo(QStringLiteral("CAT_PAIS"), QStringLiteral("C_PAIS"), cat, h.text("RESIDENCIAFISCAL"),
                                         QStringLiteral("la residencia fiscal del receptor"), QString(), Lector::SinFila::Nada);
        // A country without its key writes neither attribute.
        if (!rc.residenciaFiscal.isEmpty())
            rc.numRegIdTrib = L.limpio(h.text("NUMREGIDTRIB"));
    }
    rc.usoCFDI = L.catalogo(QStringLiteral("CAT_USOCFDI"), QStringLiteral("C_USOCFDI"), cat, h.text("USOCFDI"),
                            QStringLiteral("el uso del CFDI"), QStringLiteral("P01"));
}

// A payment receipt's one fixed concept, then its payments.
void conceptoYPagos(Lector &L, Documento33 &r, bool archivoTimbrado, const LecturaCadena33 *lectura, Comprobante33 &c)
{
    cfdi40::Concepto k;
    k.claveProdServ = QStringLiteral("84111506");
    k.cantidad = Decimal(1);
    k.claveUnidad = QStringLiteral("ACT");
    k.descripcion = QStringLiteral("Pago");
    c.conceptos.append(k);
    // The payment builder writes the payments whatever the code.
    if (lectura || vbTrim(r.complemento) == kCodigoPagos10)
        pagos10(L, c, archivoTimbrado);
    else
        L.error(QStringLiteral("El recibo de pago %1 no lleva el complemento de pagos 1.0 (\"%2\").").arg(L.doc(), r.complemento));
}

// An invoice's or note's concepts, its local taxes and its complements.
void conceptosYComplementos(db::Db &db, Lector &L, Documento33 &r, const Fila &h, const QString &serie, qint32 folio, bool global,
                            bool archivoTimbrado, const LecturaCadena33 *lectura, Comprobante33 &c)
{
    conceptos(L, h, r.tablas.detalle, global, r.complemento, c);
    // A Null local-tax amount stops the cadena only; the files leave its row out.
    cfdi40::CargarImpuestosLocales(db, serie, folio, c, false, &r.errores, !archivoTimbrado);
    if (vbTrim(r.complemento) == u"INE") {
        cfdi40::CargarINE(db, serie, folio, c, &r.errores, true);
        // The SAT takes no INE complement without its process or a
        // state without its key.
        const bool sinProceso = c.ine && vbTrim(c.ine->tipoProceso).isEmpty();
        const bool sinEntidad = c.ine && std::any_of(c.ine->entidades.cbegin(), c.ine->entidades.cend(),
                                                     [](const cfdi40::EntidadINE &e) { return vbTrim(e.claveEntidad).isEmpty(); });
        if (lectura && (sinProceso || sinEntidad))
            L.error(QStringLiteral("El complemento INE del documento %1 no tiene %2.")
                        .arg(L.doc(), sinProceso ? QStringLiteral("su tipo de proceso") : QStringLiteral("la clave de una entidad")));
    }
    // Complements that exist only in CFDI 4.0 have no place in a 3.3 file:
    // the document goes without them, as it was sealed.
    static const QStringList solo40{QStringLiteral("CExterior2.0"), QStringLiteral("CPorte3.0"), QStringLiteral("CPorte3.1")};
    const QString codigo = solo40.contains(r.complemento) ? QString() : r.complemento;
    if (!cfdi40::CargarComplementosRegistrados(db, serie, folio, codigo, c, &r.errores))
        L.error(QStringLiteral("El complemento %1 del documento %2 no se puede escribir en CFDI 3.3.").arg(r.complemento, L.doc()));
}

Documento33 cargar(db::Db &db, const QString &serieArg, qint32 folio, bool apostrofesDobles, bool archivoTimbrado,
                   const LecturaCadena33 *lectura)
{
    Documento33 r;
    const QString serie = vbTrim(serieArg);
    Lector L(db, serie, folio, r, apostrofesDobles, lectura != nullptr);

    // Tables by the series' document type; the cadena builders read the
    // document as the builder their caller chose.
    if (!tablasDeLaSerie(db, L, serie, lectura, r))
        return r;
    const QList<Fila> hs = L.delDocumento(QStringLiteral("SELECT * FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(r.tablas.encabezado));
    if (hs.isEmpty()) {
        if (r.errores.isEmpty())
            L.error(QStringLiteral("No existe el documento %1 en %2.").arg(L.doc(), r.tablas.encabezado));
        return r;
    }
    const Fila &h = hs.first();
    if (!encabezadoUtil(L, r, h, lectura))
        return r;

    Comprobante33 c;
    c.version = kVersion33;
    // The cadena's serie is the one passed; the statements use it without blanks around.
    c.serie = serieArg;
    c.folio = folio;
    c.noCertificado = r.serie.certificado;
    c.fecha = h.value("FECHA").toDateTime();
    if (!c.fecha.isValid())
        L.error(QStringLiteral("Falta la fecha del documento %1.").arg(L.doc()));
    r.complemento = h.text("COMPLEMENTO");
    c.tipoDeComprobante = tipoDeComprobante(L, r, h, lectura);
    const bool tp = c.tipoDeComprobante == u"T" || c.tipoDeComprobante == u"P";
    const bool global = !r.pago && EsVentaGlobal33(h.text("INGRESOPOR"));
    formaYMetodoDePago(L, r, h, tp, global, lectura, c);
    monedaEImportes(L, r, h, tp, archivoTimbrado, lectura, c);
    c.lugarExpedicion = clave(h.text("LUGAREXPEDICION"));
    if (c.lugarExpedicion.isEmpty())
        L.error(QStringLiteral("Falta el lugar de expedición del documento %1.").arg(L.doc()));
    c.confirmacion = clave(h.text("CONFIRMACION"));
    relacionados(L, h, c);
    emisor(L, h, lectura, c);
    receptor(L, r, h, global, c);
    if (lectura)
        certificadoDeAprobacion(db, L, serie, c);
    if (r.pago)
        conceptoYPagos(L, r, archivoTimbrado, lectura, c);
    else
        conceptosYComplementos(db, L, r, h, serie, folio, global, archivoTimbrado, lectura, c);

    r.errores.removeDuplicates();
    if (r.errores.isEmpty())
        r.comprobante = std::move(c);
    return r;
}

} // namespace

Documento33 CargarComprobante33(db::Db &db, const QString &serie, qint32 folio, bool apostrofesDobles, bool archivoTimbrado)
{
    return cargar(db, serie, folio, apostrofesDobles, archivoTimbrado, nullptr);
}

Documento33 CargarComprobante33(db::Db &db, const QString &serie, qint32 folio, const LecturaCadena33 &cadena)
{
    return cargar(db, serie, folio, true, false, &cadena);
}

} // namespace nuv::cfdi33
