#include "invoicing/ReglasCaptura.h"

#include "platform/db/Db.h"
#include "shell/common/TextCleanup.h"

#include <cmath>

namespace nuv::invoicing {

QString FormaPagoPorMetodo(const QString &metodoPago)
{
    return metodoPago == QLatin1String("PPD - Pago en parcialidades o diferido") ? QStringLiteral("99 - Por definir")
                                                                                 : QString();
}

QString MascaraMoneda(int decimales)
{
    QString m = QStringLiteral("$##,###,###,##0");
    if (decimales > 0)
        m += QLatin1Char('.') + QString(decimales, QLatin1Char('0'));
    return m;
}

std::optional<Decimal> ReglaTipoCambio(const QString &claveMoneda, const Decimal &tipoCambio, QString *aviso)
{
    if (claveMoneda == QLatin1String("MXN") || claveMoneda == QLatin1String("XXX"))
        return Decimal::fromParts(1, 0);
    if (tipoCambio.isZero() && aviso)
        *aviso = QStringLiteral("Debe Ingresar un Tipo de Cambio");
    return std::nullopt;
}

QString AvisoExportacion(const QString &exportacion, const QString &complementos)
{
    if (exportacion.left(2) == QLatin1String("02") && complementos != QLatin1String("COMERCIO EXTERIOR"))
        return QStringLiteral("Para este Tipo de Exportación ") + exportacion +
               QStringLiteral(", debe de Incluir el Complemento de \"Comercio Exterior\" ");
    return QString();
}

QString RechazoImporte(const QString &caja, const Decimal &total, const Decimal &importe)
{
    if (caja == u"tdbDescuento")
        return (total - importe).isNegative() ? QStringLiteral("El Monto total por factura no puede ser menor que cero")
                                              : QString();
    if (caja == u"tdbRetencionISR" || caja == u"tdbRetencionIVA" || caja == u"tdbOtrasRetenciones")
        return (total - importe).isNegative() ? QStringLiteral("El Monto total por factura no puede ser menor de cero")
                                              : QString();
    if (caja == u"tdbIeps" || caja == u"tdbSubtotal")
        return total + importe > Decimal::fromParts(999999999999999, 2)
                   ? QStringLiteral("El Monto total por factura ha sido excedido")
                   : QString();
    return QString();
}

std::optional<DomicilioPostal> ConsultaCodigoPostal(db::Db &db, const QString &codigoPostal, const QString &pais)
{
    if (codigoPostal.isEmpty() || (pais.left(3) != QLatin1String("MEX") && pais.left(3) != QLatin1String("Mex")))
        return std::nullopt;
    db::Query cp = db.query(QStringLiteral("SELECT C_ESTADO, C_MUNICIPIO FROM CAT_CODIGOPOSTAL WHERE C_CODIGOPOSTAL=?"),
                            {codigoPostal});
    if (!cp.next())
        return std::nullopt;
    const QString claveEstadoCp = cp.text(QStringLiteral("C_ESTADO")).trimmed();
    const QString claveMunicipio = cp.text(QStringLiteral("C_MUNICIPIO")).trimmed();
    DomicilioPostal d;
    auto lista = [&](const QString &sql, const QVariantList &p, const QString &columna, QStringList *salida,
                     QString *primeraClave = nullptr, const QString &columnaClave = QString()) {
        db::Query q = db.query(sql, p);
        while (q.next()) {
            if (primeraClave && salida->isEmpty())
                *primeraClave = q.text(columnaClave);
            *salida << shell::LimpiarTextoXML(q.text(columna));
        }
    };
    QString claveEstado;
    lista(QStringLiteral("SELECT C_ESTADO, C_DESCRIPCION FROM CAT_ESTADOS WHERE C_ESTADO=?"), {claveEstadoCp},
          QStringLiteral("C_DESCRIPCION"), &d.estados, &claveEstado, QStringLiteral("C_ESTADO"));
    lista(QStringLiteral("SELECT C_DESCRIPCION FROM CAT_MUNICIPIO WHERE C_MUNICIPIO=? AND C_ESTADO=?"),
          {claveMunicipio, claveEstado}, QStringLiteral("C_DESCRIPCION"), &d.municipios);
    lista(QStringLiteral("SELECT C_DESCRIPCION FROM CAT_LOCALIDAD WHERE C_ESTADO=? ORDER BY C_DESCRIPCION"), {claveEstado},
          QStringLiteral("C_DESCRIPCION"), &d.localidades);
    lista(QStringLiteral("SELECT DESCOLONIA FROM CAT_COLONIA WHERE CLAVECP=? ORDER BY DESCOLONIA"), {codigoPostal.trimmed()},
          QStringLiteral("DESCOLONIA"), &d.colonias);
    return d;
}

} // namespace nuv::invoicing

namespace nuv::invoicing {

std::optional<QString> Autocompletar(const QStringList &lista, const QString &texto)
{
    if (texto.isEmpty())
        return std::nullopt;
    for (const QString &e : lista)
        if (e.startsWith(texto, Qt::CaseInsensitive))
            return e;
    return std::nullopt;
}

bool EsNumero(const QString &texto)
{
    bool ok = false;
    const double d = texto.trimmed().toDouble(&ok);
    return ok && std::isfinite(d);
}

QString BuscaUUIDRelacionado(db::Db &db, const QString &serie, const QString &folio, QString *mensaje)
{
    mensaje->clear();
    const QString texto = folio.trimmed();
    if (!EsNumero(texto))
        return QString();
    // Folios are whole numbers: "1.5" or one beyond any folio names no document.
    bool entero = false;
    const qlonglong n = texto.toLongLong(&entero);
    const double d = texto.toDouble();
    if (!entero && (d != std::floor(d) || std::abs(d) >= 9.2e18)) {
        *mensaje = QStringLiteral("No existe ese documento");
        return QString();
    }
    db::Query q = db.query(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE=? AND FOLIO=?"),
                           {serie.trimmed(), entero ? n : qlonglong(d)});
    if (!q.next()) {
        *mensaje = QStringLiteral("No existe ese documento");
        return QString();
    }
    const QString uuid = q.text(QStringLiteral("UUID")).trimmed();
    if (uuid.isEmpty())
        *mensaje = QStringLiteral("Ese documento no está timbrado");
    return uuid;
}

} // namespace nuv::invoicing

namespace nuv::invoicing {

qint16 SoloLetras(qint16 codigo)
{
    if (codigo == 13 || codigo == 8)
        return codigo;
    static const QString permitidos = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890-., ");
    if (codigo <= 0 || !permitidos.contains(QChar(char16_t(codigo))))
        return 0;
    return codigo;
}

} // namespace nuv::invoicing

namespace nuv::invoicing {

std::optional<std::array<LeyendaEmisor, 5>> LeyendasEmisor(db::Db &db)
{
    std::array<LeyendaEmisor, 5> r;
    db::Query v = db.query(QStringLiteral("SELECT * FROM VARSIS"));
    if (!v.next())
        return std::nullopt;
    const QString pagare =
        Decimal::fromVariant(v.value(QStringLiteral("PINTERES"))).toString() + QLatin1Char('/') + v.text(QStringLiteral("PPLAZO"));
    const std::pair<const char *, QString> fuentes[] = {{"PAGARE", pagare},
                                                        {"SERVICIO", v.text(QStringLiteral("TSERVICIO"))},
                                                        {"GARANTIA", v.text(QStringLiteral("TGARANTIA"))},
                                                        {"PROMOCIONES", v.text(QStringLiteral("TPROMOCIONES"))},
                                                        {"CUPONES", v.text(QStringLiteral("TCUPONES"))}};
    for (size_t i = 0; i < r.size(); ++i) {
        r[i].activa = v.value(QString::fromLatin1(fuentes[i].first)).toBool();
        if (r[i].activa)
            r[i].texto = fuentes[i].second;
    }
    return r;
}

} // namespace nuv::invoicing
