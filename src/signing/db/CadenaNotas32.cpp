#include "signing/db/CadenaNotas32.h"

#include "platform/crypto/Encoding.h"
#include "platform/crypto/Keys.h"
#include "platform/db/Db.h"
#include "platform/text/Format.h"
#include "shell/common/TextCleanup.h"

#include <QDate>

namespace nuv::signing {

namespace {

using text::Decimal;

QString limpio(const QString &v)
{
    return shell::LimpiarTextoXML(v).trimmed();
}

bool presente(const QString &v)
{
    return !v.trimmed().isEmpty();
}

QString mascara(const std::optional<Decimal> &v, const QString &m)
{
    return v ? text::Format(*v, m) : QString();
}

QString fechaPedimento(const QString &texto)
{
    const QString t = texto.trimmed();
    QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    for (const char *f : {"dd/MM/yyyy", "d/M/yyyy", "yyyy/MM/dd", "dd-MM-yyyy"}) {
        if (d.isValid())
            break;
        d = QDate::fromString(t.section(QLatin1Char(' '), 0, 0), QString::fromLatin1(f));
    }
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : t;
}

// Builds one element: values go in as the cadena carries them.
struct Elemento {
    NodoNota32 n;
    explicit Elemento(const char *nombre) { n.nombre = QString::fromLatin1(nombre); }
    Elemento &campo(const char *nombre, const QString &v)
    {
        n.atributos.append({QString::fromLatin1(nombre), v});
        return *this;
    }
    Elemento &opcional(const char *nombre, const QString &v)
    {
        if (presente(v))
            campo(nombre, limpio(v));
        return *this;
    }
};

NodoNota32 domicilio(const char *nombre, const DomicilioCadena &d, bool paisSiempre)
{
    Elemento e(nombre);
    e.opcional("calle", d.calle).opcional("colonia", d.colonia).opcional("localidad", d.localidad);
    e.opcional("municipio", d.municipio).opcional("estado", d.estado);
    if (paisSiempre)
        e.campo("pais", limpio(d.pais));
    else
        e.opcional("pais", d.pais);
    e.opcional("codigoPostal", d.codigoPostal);
    return e.n;
}

// The cadena wrote its Ñ as ñ, and the seal covers that text: every value
// carries it so, in the cadena and in the file alike.
void minusculaEnie(NodoNota32 &n)
{
    for (QList<AtributoNota32> *l : {&n.atributos, &n.delPadre})
        for (AtributoNota32 &a : *l)
            a.valor.replace(QChar(0x00D1), QChar(0x00F1));
    for (NodoNota32 &h : n.hijos)
        minusculaEnie(h);
}

// What the SAT's 3.2 transform makes of a value (normalize-space): blanks
// at the ends dropped, runs of blanks inside one space.
QString espaciosNormalizados(const QString &v)
{
    QString out;
    out.reserve(v.size());
    bool pendiente = false;
    for (const QChar ch : v) {
        if (ch == u' ' || ch == u'\t' || ch == u'\n' || ch == u'\r') {
            pendiente = !out.isEmpty();
            continue;
        }
        if (pendiente)
            out += QLatin1Char(' ');
        pendiente = false;
        out += ch;
    }
    return out;
}

void campos(const NodoNota32 &n, QString &c)
{
    for (const AtributoNota32 &a : n.atributos)
        c += QLatin1Char('|') + espaciosNormalizados(a.valor);
    for (const NodoNota32 &h : n.hijos) {
        campos(h, c);
        for (const AtributoNota32 &a : h.delPadre)
            c += QLatin1Char('|') + espaciosNormalizados(a.valor);
    }
}

} // namespace

bool EsNota30(const NotaCadena32 &n) { return n.fecha.date().year() <= 2011; }

NodoNota32 ArbolNota32(const NotaCadena32 &n)
{
    const bool v32 = !EsNota30(n);
    Elemento raiz("cfdi:Comprobante");
    raiz.campo("version", v32 ? QStringLiteral("3.2") : QStringLiteral("3.0"));
    raiz.campo("fecha", n.fecha.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    raiz.campo("tipoDeComprobante", n.tipo == TipoNota::Cargo ? QStringLiteral("ingreso") : QStringLiteral("egreso"));
    raiz.campo("formaDePago", QStringLiteral("Pago en una sola exhibicion"));
    bool numero = false;
    const Decimal plazo = n.plazo ? Decimal::fromString(n.plazo->trimmed(), &numero) : Decimal();
    raiz.campo("condicionesDePago", numero && plazo.isZero() ? QStringLiteral("CONTADO") : QStringLiteral("CREDITO"));
    raiz.campo("subTotal", text::Format(n.subtotal, QStringLiteral("#######0.00")));
    raiz.campo("descuento", text::Format(n.descuento, QStringLiteral("######0.00")));
    const QString moneda = n.moneda.trimmed();
    raiz.campo("TipoCambio", moneda == QLatin1String("P") ? QStringLiteral("1.00") : text::Format(n.tipoCambio, QStringLiteral("#######0.00")));
    if (moneda == QLatin1String("P"))
        raiz.campo("Moneda", QStringLiteral("MXN"));
    else if (moneda == QLatin1String("D") || moneda == QLatin1String("U"))
        raiz.campo("Moneda", QStringLiteral("USD"));
    else
        raiz.campo("Moneda", n.moneda);
    raiz.campo("total", text::Format(n.total, QStringLiteral("#######0.00")));
    if (v32) {
        raiz.campo("metodoDePago", limpio(shell::LimpiaNumero(n.metodoPago)));
        raiz.campo("LugarExpedicion", limpio(n.lugarExpedicion));
        if (n.numCtaPago.trimmed().size() >= 4)
            raiz.campo("NumCtaPago", limpio(n.numCtaPago));
    }

    Elemento emisor("cfdi:Emisor");
    emisor.campo("rfc", n.rfcEmisor.trimmed()).campo("nombre", limpio(n.nombreEmisor));
    emisor.n.hijos << domicilio("cfdi:DomicilioFiscal", n.emisor, true) << domicilio("cfdi:ExpedidoEn", n.sucursal, false);
    if (v32)
        emisor.n.hijos << Elemento("cfdi:RegimenFiscal").campo("Regimen", limpio(n.regimen)).n;
    raiz.n.hijos << emisor.n;

    Elemento receptor("cfdi:Receptor");
    receptor.campo("rfc", n.tipo == TipoNota::Credito ? n.rfcReceptor.trimmed() : limpio(n.rfcReceptor));
    receptor.campo("nombre", limpio(n.nombreReceptor));
    receptor.n.hijos << domicilio("cfdi:Domicilio", n.receptor, false);
    raiz.n.hijos << receptor.n;

    Elemento conceptos("cfdi:Conceptos");
    for (const LineaNotaCadena &l : n.lineas) {
        Elemento c("cfdi:Concepto");
        c.campo("cantidad", mascara(l.cantidad, QStringLiteral("####0.00##")));
        c.opcional("unidad", l.unidad).opcional("noIdentificacion", l.articulo);
        c.campo("descripcion", limpio(l.descripcion));
        c.campo("valorUnitario", mascara(l.precio, QStringLiteral("####0.00##")));
        c.campo("importe", mascara(l.importe, QStringLiteral("####0.00")));
        if (l.conAduana)
            c.n.hijos << Elemento("cfdi:InformacionAduanera")
                             .campo("numero", l.numeroPedimento.trimmed())
                             .campo("fecha", fechaPedimento(l.fechaPedimento))
                             .campo("aduana", l.aduana.trimmed())
                             .n;
        conceptos.n.hijos << c.n;
    }
    raiz.n.hijos << conceptos.n;

    const QString m = QStringLiteral("####0.00");
    Elemento retenciones("cfdi:Retenciones");
    retenciones.n.hijos << Elemento("cfdi:Retencion").campo("impuesto", QStringLiteral("IVA")).campo("importe", text::Format(n.retIva, m)).n
                        << Elemento("cfdi:Retencion").campo("impuesto", QStringLiteral("ISR")).campo("importe", text::Format(n.retIsr, m)).n;
    retenciones.n.delPadre.append({QStringLiteral("totalImpuestosRetenidos"), text::Format(n.retIva + n.retIsr, m)});
    Elemento traslados("cfdi:Traslados");
    traslados.n.hijos << Elemento("cfdi:Traslado")
                             .campo("impuesto", QStringLiteral("IVA"))
                             .campo("tasa", text::Format(n.porcentajeIva, m))
                             .campo("importe", text::Format(n.totalImpuesto, m))
                             .n
                      << Elemento("cfdi:Traslado")
                             .campo("impuesto", QStringLiteral("IEPS"))
                             .campo("tasa", text::Format(n.porcentajeIeps, m))
                             .campo("importe", text::Format(n.ieps, m))
                             .n;
    traslados.n.delPadre.append({QStringLiteral("totalImpuestosTrasladados"), text::Format(n.ieps + n.totalImpuesto, m)});
    Elemento impuestos("cfdi:Impuestos");
    impuestos.n.hijos << retenciones.n << traslados.n;
    raiz.n.hijos << impuestos.n;

    minusculaEnie(raiz.n);
    return raiz.n;
}

QString SellarCadenaNota32(const QString &cadena, const QString &rutaKey, const QString &password, QString *error)
{
    const auto llave = crypto::PrivateKey::fromFile(rutaKey, password.toUtf8(), error);
    const auto firma = llave ? crypto::sign(*llave, cadena.toUtf8(), crypto::DigestAlgorithm::Sha1) : std::nullopt;
    return firma ? crypto::base64Encode(*firma) : QString();
}

QString ArmarCadenaNota32(const NotaCadena32 &n)
{
    QString c = QStringLiteral("|");
    campos(ArbolNota32(n), c);
    return c + QStringLiteral("||");
}

namespace {

struct Tablas {
    const char *encabezado;
    const char *partidas;
};

Tablas tablasDe(TipoNota t)
{
    switch (t) {
    case TipoNota::Credito:
        return {"NOTASCRED", "DETNCRED"};
    case TipoNota::Descuento:
        return {"NOTASDESC", "DETNDESC"};
    case TipoNota::Cargo:
        return {"NOTASCARGO", "DETNCARGO"};
    }
    return {"NOTASCRED", "DETNCRED"};
}

// Reads required values: a NULL refuses the note with the column's name.
class Lector {
public:
    Lector(const db::Query &q, const QString &tabla, QString &error) : m_q(q), m_tabla(tabla), m_error(error) {}
    QString texto(const char *col)
    {
        const QString c = QString::fromLatin1(col);
        if (m_q.isNull(c) && m_error.isEmpty())
            m_error = QStringLiteral("El campo %1 de %2 no tiene valor").arg(c, m_tabla);
        return m_q.text(c);
    }
    Decimal numero(const char *col)
    {
        const QString c = QString::fromLatin1(col);
        if (m_q.isNull(c) && m_error.isEmpty())
            m_error = QStringLiteral("El campo %1 de %2 no tiene valor").arg(c, m_tabla);
        return Decimal::fromVariant(m_q.value(c));
    }
    QString opcional(const char *col) const { return m_q.text(QString::fromLatin1(col)); }

private:
    const db::Query &m_q;
    QString m_tabla;
    QString &m_error;
};

DomicilioCadena domicilio(Lector &l, bool requerido)
{
    auto v = [&](const char *c) { return requerido ? l.texto(c) : l.opcional(c); };
    DomicilioCadena d;
    d.calle = v("DIRECCION");
    d.colonia = v("COLONIA");
    d.localidad = v("CIUDAD");
    d.municipio = v("DELEGACION");
    d.estado = v("ESTADO");
    d.pais = v("PAIS");
    d.codigoPostal = v("CP");
    return d;
}

bool mismaSucursal(const QString &a, const QString &b)
{
    bool okA = false, okB = false;
    const qint64 na = a.trimmed().toLongLong(&okA);
    const qint64 nb = b.trimmed().toLongLong(&okB);
    return okA && okB ? na == nb : a.trimmed() == b.trimmed();
}

} // namespace

bool InsertarDatosElectronicos(db::Db &db, const QString &serie, qint32 folio, const QString &cadena,
                               const QString &noCertificado, const QString &usuario, const QString &nombrePC)
{
    QString columnas = QStringLiteral(
        "FOLIO, SERIE, ANIOAPROB, NOAPROB, CADENAORIG, SELLO, CERTIFICADO, SERIECERTIFICADO, QUE, QUIEN, CUANDO, "
        "DONDE, POLIZA, NOCERTIFICADO, MOLVEDA, NOFOLIOS, GENERADOS, TIMBRADO, SELLOSAT, CERTIFICADOSAT, "
        "FECHATIMBRADO, UUID");
    QString valores = QStringLiteral("?, ?, 0, '', ?, '', '', '', 'A', ?, CURRENT_TIMESTAMP, ?, 0, ?, 0, 0, 0, "
                                     "'', '', '', '', ''");
    for (const char *c : {"ACUSECANCELACION", "CODIGOCANCELACION"}) {
        if (db.columnInfo(QStringLiteral("DATOSELECTRONICA"), QString::fromLatin1(c))) {
            columnas += QStringLiteral(", ") + QString::fromLatin1(c);
            valores += QStringLiteral(", ''");
        }
    }
    // QUIEN and DONDE are audit columns of 15 characters.
    return db.exec(QStringLiteral("INSERT INTO DATOSELECTRONICA (") + columnas + QStringLiteral(") VALUES (") + valores
                       + QStringLiteral(")"),
                   {folio, serie, cadena, usuario.left(15), nombrePC.left(15), noCertificado});
}

std::optional<NotaCadena32> LeerNota32(db::Db &db, TipoNota tipo, const QString &serie, qint32 folio, QString *error)
{
    const Tablas t = tablasDe(tipo);
    const QString encabezado = QString::fromLatin1(t.encabezado);
    QString err;
    const auto falla = [&]() -> std::optional<NotaCadena32> {
        if (error)
            *error = err;
        return std::nullopt;
    };
    NotaCadena32 n;
    n.tipo = tipo;
    QString sucursalNota;
    {
        db::Query q = db.query(QStringLiteral("SELECT * FROM ") + encabezado + QStringLiteral(" WHERE SERIE = ? AND FOLIO = ?"),
                               {serie, folio});
        if (!q.next()) {
            err = QStringLiteral("No se encontró la nota %1%2 en %3").arg(serie).arg(folio).arg(encabezado);
            return falla();
        }
        Lector l(q, encabezado, err);
        if (q.isNull(QStringLiteral("FECHA")))
            l.texto("FECHA");
        n.fecha = q.dateTime(QStringLiteral("FECHA"));
        if (!q.isNull(QStringLiteral("PLAZO")))
            n.plazo = q.text(QStringLiteral("PLAZO"));
        n.subtotal = l.numero("SUBTOTAL");
        n.descuento = l.numero("DESCUENTO");
        n.total = l.numero("TOTAL");
        n.tipoCambio = l.numero("TIPOCAMBIO");
        n.totalImpuesto = l.numero("TOTALIMPUESTO");
        n.retIva = l.numero("RETIVA");
        n.retIsr = l.numero("RETISR");
        n.ieps = l.numero("IEPS");
        n.porcentajeIva = l.numero("PORCENTAJEIVA");
        n.porcentajeIeps = Decimal::fromVariant(q.value(QStringLiteral("PORCENTAJEIEPS")));
        n.moneda = l.texto("MONEDA");
        sucursalNota = l.texto("SUCURSAL");
        n.rfcReceptor = l.texto("RFC");
        n.nombreReceptor = l.texto("NOMBRE");
        n.receptor = domicilio(l, true);
        n.metodoPago = l.texto("METODOPAGO");
        n.lugarExpedicion = l.texto("LUGAREXPEDICION");
        n.regimen = l.texto("REGIMEN");
        n.numCtaPago = l.texto("NUMCTAPAG");
        if (!err.isEmpty())
            return falla();
    }
    {
        db::Query q = db.query(QStringLiteral("SELECT * FROM VARSIS"));
        if (!q.next()) {
            err = QStringLiteral("No se encontraron los datos del emisor (VARSIS)");
            return falla();
        }
        Lector l(q, QStringLiteral("VARSIS"), err);
        n.rfcEmisor = l.opcional("RFC");
        n.nombreEmisor = l.texto("CONTRIBUYENTE");
        n.emisor = domicilio(l, false);
        n.emisor.pais = l.texto("PAIS");
        if (!err.isEmpty())
            return falla();
    }
    {
        db::Query q = db.query(QStringLiteral("SELECT * FROM SUCURSALES"));
        bool hallada = false;
        while (!hallada && q.next()) {
            if (mismaSucursal(q.text(QStringLiteral("SUCURSAL")), sucursalNota)) {
                Lector l(q, QStringLiteral("SUCURSALES"), err);
                n.sucursal = domicilio(l, false);
                hallada = true;
            }
        }
        if (!hallada) {
            err = QStringLiteral("No se encontró la sucursal %1").arg(sucursalNota.trimmed());
            return falla();
        }
    }
    {
        db::Query q = db.query(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(t.partidas)
                                   + QStringLiteral(" WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA"),
                               {serie, folio});
        while (q.next()) {
            Lector l(q, QString::fromLatin1(t.partidas), err);
            LineaNotaCadena linea;
            auto cantidad = [&q](const char *c) -> std::optional<Decimal> {
                const QVariant v = q.value(QString::fromLatin1(c));
                if (v.isNull())
                    return std::nullopt;
                return Decimal::fromVariant(v);
            };
            linea.cantidad = cantidad("CANTIDAD");
            linea.precio = cantidad("PRECIO");
            linea.importe = cantidad("IMPORTE");
            linea.unidad = l.texto("UNIDAD");
            linea.articulo = l.opcional("ARTICULO");
            linea.descripcion = l.texto("DESCRIPCION");
            n.lineas.append(linea);
        }
        if (!err.isEmpty())
            return falla();
    }
    for (LineaNotaCadena &linea : n.lineas) {
        db::Query q = db.query(
            QStringLiteral("SELECT * FROM DATOSADUANALES WHERE SERIE = ? AND FOLIO = ? AND ARTICULO = ?"),
            {serie.trimmed(), folio, linea.articulo});
        if (q.next()) {
            linea.conAduana = true;
            linea.numeroPedimento = q.text(QStringLiteral("NOPEDIMENTO"));
            linea.fechaPedimento = q.text(QStringLiteral("FECHAPEDIMENTO"));
            linea.aduana = q.text(QStringLiteral("ADUANA"));
        }
    }

    return n;
}

ResultadoCadenaNota GenerarCadenaNota32(db::Db &db, TipoNota tipo, const QString &serie, qint32 folio,
                                        const QString &usuario, const QString &nombrePC)
{
    ResultadoCadenaNota r;
    db::Transaction tx(db);
    if (!tx.ok()) {
        r.error = db.lastError();
        return r;
    }
    if (db.query(QStringLiteral("SELECT FOLIO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {serie, folio})
            .next()) {
        r.ok = r.existia = true;
        return r;
    }
    const std::optional<NotaCadena32> n = LeerNota32(db, tipo, serie, folio, &r.error);
    if (!n)
        return r;
    QString certificado;
    {
        db::Query q = db.query(QStringLiteral("SELECT CERTIFICADO FROM APROBACION WHERE SERIE = ? AND ACTIVO = 1"), {serie});
        if (!q.next()) {
            r.error = QStringLiteral("La serie %1 no tiene una aprobación activa").arg(serie);
            return r;
        }
        certificado = q.text(QStringLiteral("CERTIFICADO"));
    }
    r.cadena = ArmarCadenaNota32(*n);
    if (!InsertarDatosElectronicos(db, serie, folio, r.cadena, certificado, usuario, nombrePC)
        || !tx.commit()) {
        r.error = db.lastError();
        r.cadena.clear();
        return r;
    }
    r.ok = true;
    return r;
}

ResultadoCadenaNota GenerarCadenaNotaCredito32(db::Db &db, const QString &serie, qint32 folio, const QString &usuario,
                                               const QString &nombrePC)
{
    return GenerarCadenaNota32(db, TipoNota::Credito, serie, folio, usuario, nombrePC);
}

ResultadoCadenaNota GenerarCadenaNotaDescuento32(db::Db &db, const QString &serie, qint32 folio,
                                                 const QString &usuario, const QString &nombrePC)
{
    return GenerarCadenaNota32(db, TipoNota::Descuento, serie, folio, usuario, nombrePC);
}

ResultadoCadenaNota GenerarCadenaNotaCargo32(db::Db &db, const QString &serie, qint32 folio, const QString &usuario,
                                             const QString &nombrePC)
{
    return GenerarCadenaNota32(db, TipoNota::Cargo, serie, folio, usuario, nombrePC);
}

} // namespace nuv::signing
