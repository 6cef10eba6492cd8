#include "signing/db/CadenaNotas32.h"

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

class Cadena {
public:
    explicit Cadena(const QString &version) : m_t(QStringLiteral("||") + version) {}
    void campo(const QString &v) { m_t += QLatin1Char('|') + v; }
    void opcional(const QString &v)
    {
        if (presente(v))
            campo(limpio(v));
    }
    void domicilio(const DomicilioCadena &d, bool paisSiempre)
    {
        opcional(d.calle);
        opcional(d.colonia);
        opcional(d.localidad);
        opcional(d.municipio);
        opcional(d.estado);
        if (paisSiempre)
            campo(limpio(d.pais));
        else
            opcional(d.pais);
        opcional(d.codigoPostal);
    }
    QString fin() const
    {
        QString t = m_t + QStringLiteral("||");
        return t.replace(QChar(0x00D1), QChar(0x00F1));
    }

private:
    QString m_t;
};

} // namespace

QString ArmarCadenaNota32(const NotaCadena32 &n)
{
    const bool v32 = n.fecha.date().year() > 2011;
    Cadena c(v32 ? QStringLiteral("3.2") : QStringLiteral("3.0"));
    c.campo(n.fecha.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    c.campo(n.tipo == TipoNota::Cargo ? QStringLiteral("ingreso") : QStringLiteral("egreso"));
    c.campo(QStringLiteral("Pago en una sola exhibicion"));
    bool numero = false;
    const Decimal plazo = n.plazo ? Decimal::fromString(n.plazo->trimmed(), &numero) : Decimal();
    c.campo(numero && plazo.isZero() ? QStringLiteral("CONTADO") : QStringLiteral("CREDITO"));
    c.campo(text::Format(n.subtotal, QStringLiteral("#######0.00")));
    c.campo(text::Format(n.descuento, QStringLiteral("######0.00")));
    const QString moneda = n.moneda.trimmed();
    c.campo(moneda == QLatin1String("P") ? QStringLiteral("1.00") : text::Format(n.tipoCambio, QStringLiteral("#######0.00")));
    if (moneda == QLatin1String("P"))
        c.campo(QStringLiteral("MXN"));
    else if (moneda == QLatin1String("D") || moneda == QLatin1String("U"))
        c.campo(QStringLiteral("USD"));
    else
        c.campo(n.moneda);
    c.campo(text::Format(n.total, QStringLiteral("#######0.00")));
    if (v32) {
        c.campo(limpio(shell::LimpiaNumero(n.metodoPago)));
        c.campo(limpio(n.lugarExpedicion));
        if (n.numCtaPago.trimmed().size() >= 4)
            c.campo(limpio(n.numCtaPago));
    }
    c.campo(n.rfcEmisor.trimmed());
    c.campo(limpio(n.nombreEmisor));
    c.domicilio(n.emisor, true);
    c.domicilio(n.sucursal, false);
    if (v32)
        c.campo(limpio(n.regimen));
    c.campo(n.tipo == TipoNota::Credito ? n.rfcReceptor.trimmed() : limpio(n.rfcReceptor));
    c.campo(limpio(n.nombreReceptor));
    c.domicilio(n.receptor, false);

    for (const LineaNotaCadena &l : n.lineas) {
        c.campo(mascara(l.cantidad, QStringLiteral("####0.00##")));
        c.opcional(l.unidad);
        c.opcional(l.articulo);
        c.campo(limpio(l.descripcion));
        c.campo(mascara(l.precio, QStringLiteral("####0.00##")));
        c.campo(mascara(l.importe, QStringLiteral("####0.00")));
        if (l.conAduana) {
            c.campo(l.numeroPedimento.trimmed());
            c.campo(fechaPedimento(l.fechaPedimento));
            c.campo(l.aduana.trimmed());
        }
    }
    const QString m = QStringLiteral("####0.00");
    c.campo(QStringLiteral("IVA"));
    c.campo(text::Format(n.retIva, m));
    c.campo(QStringLiteral("ISR"));
    c.campo(text::Format(n.retIsr, m));
    c.campo(text::Format(n.retIva + n.retIsr, m));
    c.campo(QStringLiteral("IVA"));
    c.campo(text::Format(n.porcentajeIva, m));
    c.campo(text::Format(n.totalImpuesto, m));
    c.campo(QStringLiteral("IEPS"));
    c.campo(text::Format(n.porcentajeIeps, m));
    c.campo(text::Format(n.ieps, m));
    c.campo(text::Format(n.ieps + n.totalImpuesto, m));
    return c.fin();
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

ResultadoCadenaNota GenerarCadenaNota32(db::Db &db, TipoNota tipo, const QString &serie, qint32 folio,
                                        const QString &usuario, const QString &nombrePC)
{
    ResultadoCadenaNota r;
    const Tablas t = tablasDe(tipo);
    const QString encabezado = QString::fromLatin1(t.encabezado);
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

    NotaCadena32 n;
    n.tipo = tipo;
    QString sucursalNota;
    {
        db::Query q = db.query(QStringLiteral("SELECT * FROM ") + encabezado + QStringLiteral(" WHERE SERIE = ? AND FOLIO = ?"),
                               {serie, folio});
        if (!q.next()) {
            r.error = QStringLiteral("No se encontró la nota %1%2 en %3").arg(serie).arg(folio).arg(encabezado);
            return r;
        }
        Lector l(q, encabezado, r.error);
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
        if (!r.error.isEmpty())
            return r;
    }
    QString certificado;
    {
        db::Query q = db.query(QStringLiteral("SELECT CERTIFICADO FROM APROBACION WHERE SERIE = ? AND ACTIVO = 1"), {serie});
        if (!q.next()) {
            r.error = QStringLiteral("La serie %1 no tiene una aprobación activa").arg(serie);
            return r;
        }
        certificado = q.text(QStringLiteral("CERTIFICADO"));
    }
    {
        db::Query q = db.query(QStringLiteral("SELECT * FROM VARSIS"));
        if (!q.next()) {
            r.error = QStringLiteral("No se encontraron los datos del emisor (VARSIS)");
            return r;
        }
        Lector l(q, QStringLiteral("VARSIS"), r.error);
        n.rfcEmisor = l.opcional("RFC");
        n.nombreEmisor = l.texto("CONTRIBUYENTE");
        n.emisor = domicilio(l, false);
        n.emisor.pais = l.texto("PAIS");
        if (!r.error.isEmpty())
            return r;
    }
    {
        db::Query q = db.query(QStringLiteral("SELECT * FROM SUCURSALES"));
        bool hallada = false;
        while (!hallada && q.next()) {
            if (mismaSucursal(q.text(QStringLiteral("SUCURSAL")), sucursalNota)) {
                Lector l(q, QStringLiteral("SUCURSALES"), r.error);
                n.sucursal = domicilio(l, false);
                hallada = true;
            }
        }
        if (!hallada) {
            r.error = QStringLiteral("No se encontró la sucursal %1").arg(sucursalNota.trimmed());
            return r;
        }
    }
    {
        db::Query q = db.query(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(t.partidas)
                                   + QStringLiteral(" WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA"),
                               {serie, folio});
        while (q.next()) {
            Lector l(q, QString::fromLatin1(t.partidas), r.error);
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
        if (!r.error.isEmpty())
            return r;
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

    r.cadena = ArmarCadenaNota32(n);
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
