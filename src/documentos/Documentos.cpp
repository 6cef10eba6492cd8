#include "documentos/Documentos.h"

#include "platform/db/Db.h"
#include "platform/text/Trim.h"

#include <algorithm>

namespace nuv::documentos {

namespace {

bool esRetenciones(const QString &tabla)
{
    return tabla == kTablaRetenciones;
}

// The header table of a known type only: table names reach SQL from this list.
QString tablaConocida(const QString &tabla)
{
    for (const TipoDocumento &t : TiposDocumento())
        if (t.tabla == tabla)
            return t.tabla;
    return {};
}

std::optional<Receptor> receptor(db::Db &db, const QString &tabla, const QString &columna, const QString &valor)
{
    const QString t = tablaConocida(tabla);
    if (t.isEmpty() || valor.trimmed().isEmpty())
        return std::nullopt;
    const bool ret = esRetenciones(t);
    const QString nombre = ret ? QStringLiteral("NOMBDENRAZSOCR") : QStringLiteral("NOMBRE");
    const QString rfc = ret ? QStringLiteral("RFCRECEP") : QStringLiteral("RFC");
    const QString donde = columna == QLatin1String("RFC") ? rfc : nombre;
    db::Query q = db.query(QStringLiteral("SELECT %1 AS CONTRIBUYENTE, %2 AS RFC FROM %3 WHERE %4 = ?").arg(nombre, rfc, t, donde),
                           {valor.trimmed()});
    std::optional<Receptor> r;
    // The last row found stays, as the fields always showed it.
    while (q.ok() && q.next())
        r = Receptor{q.text(QStringLiteral("CONTRIBUYENTE")), q.text(QStringLiteral("RFC"))};
    return r;
}

} // namespace

const QList<TipoDocumento> &TiposDocumento()
{
    static const QList<TipoDocumento> t{
        {QStringLiteral("Facturas"), QStringLiteral("FACTURAS"), QStringLiteral("FACTURAS")},
        {QStringLiteral("Nota de Crédito"), QStringLiteral("NOTAS  DE  CREDITO"), QStringLiteral("NOTASCRED")},
        {QStringLiteral("Recibo de Pagos"), QStringLiteral("RECEPCIÓN  DE  PAGOS"), QStringLiteral("PAGOS")},
        {QStringLiteral("Traslados"), QStringLiteral("TRASLADOS"), QStringLiteral("TRASLADOS")},
        {QStringLiteral("Retenciones"), QStringLiteral("RETENCIONES"), kTablaRetenciones}};
    return t;
}

std::optional<TipoDocumento> TipoPorItem(const QString &item)
{
    for (const TipoDocumento &t : TiposDocumento())
        if (t.item == item)
            return t;
    return std::nullopt;
}

namespace {

std::optional<cancelacion::TipoBusqueda> tipoBusqueda(const TipoDocumento &tipo, QString *error)
{
    cancelacion::TipoBusqueda t;
    t.item = tipo.item;
    t.titulo = tipo.titulo;
    t.tabla = tablaConocida(tipo.tabla);
    if (t.tabla.isEmpty()) {
        if (error)
            *error = QStringLiteral("Hubo un detalle con el nombre del Tipo de Documeno.");
        return std::nullopt;
    }
    return t;
}

cancelacion::FiltroBusqueda filtroBusqueda(const FiltroDocumentos &f)
{
    cancelacion::FiltroBusqueda b;
    b.nombre = f.nombre;
    b.rfc = f.rfc;
    b.serie = f.serie;
    b.folio = f.folio;
    if (f.usarFechas && f.desde.isValid()) {
        b.desde = f.desde;
        b.hasta = f.hasta.isValid() ? f.hasta : f.desde;
    }
    b.sucursal = f.sucursal;
    b.conReferencias = true;
    b.nuloEsCancelada = true;
    return b;
}

QList<FilaDocumento> filasDocumento(const QList<cancelacion::FilaBusqueda> &filas)
{
    QList<FilaDocumento> r;
    r.reserve(filas.size());
    for (const cancelacion::FilaBusqueda &x : filas) {
        FilaDocumento d;
        d.serie = x.serie;
        d.folio = x.folio;
        d.serieReferencia = x.serieAnterior;
        d.folioReferencia = x.folioAnterior;
        d.fecha = x.fecha;
        d.nombre = x.nombre;
        d.estado = x.quizaTimbrado ? kEstadoQuizaTimbrada : x.estado;
        d.correo = x.correo;
        d.sucursal = x.sucursal;
        d.total = x.total;
        d.uuid = x.uuid;
        d.rfcReceptor = x.rfcReceptor;
        r << d;
    }
    return r;
}

} // namespace

std::optional<QList<FilaDocumento>> BuscarDocumentos(db::Db &db, const TipoDocumento &tipo, const FiltroDocumentos &f,
                                                     QString *error)
{
    const auto t = tipoBusqueda(tipo, error);
    if (!t)
        return std::nullopt;
    const auto filas = cancelacion::BuscarDocumentosCancelacion(db, *t, filtroBusqueda(f), error);
    if (!filas)
        return std::nullopt;
    return filasDocumento(*filas);
}

std::optional<QList<FilaDocumento>> PaginasDocumentos::siguientes(db::Db &db, int cuantas, QString *error)
{
    if (m_terminada)
        return QList<FilaDocumento>();
    const auto t = tipoBusqueda(m_tipo, error);
    if (!t)
        return std::nullopt;
    cancelacion::FiltroBusqueda b = filtroBusqueda(m_filtro);
    b.despues = m_despues;
    // One row more than asked tells whether another page follows.
    const int n = std::max(cuantas, 1);
    b.limite = n + 1;
    auto filas = cancelacion::BuscarDocumentosCancelacion(db, *t, b, error);
    if (!filas)
        return std::nullopt;
    if (filas->size() <= n)
        m_terminada = true;
    else
        filas->removeLast();
    if (!filas->isEmpty())
        m_despues = cancelacion::FiltroBusqueda::Posicion{filas->constLast().serie, filas->constLast().folio};
    return filasDocumento(*filas);
}

QStringList Sucursales(db::Db &db)
{
    QStringList r;
    db::Query q = db.query(QStringLiteral("SELECT SUCURSAL FROM SUCURSALES"));
    while (q.ok() && q.next())
        r << q.text(QStringLiteral("SUCURSAL"));
    return r;
}

QStringList SeriesDocumento(db::Db &db, const QString &sucursal, const QString &tabla)
{
    QStringList r;
    // CLAFIEL keeps the type in mixed case ('Facturas', 'NotasCred', ...).
    db::Query q = db.query(QStringLiteral("SELECT SERIE FROM CLAFIEL WHERE SUCURSAL = ? AND UPPER(TIPO_DOCUMENTO) = ?"),
                           {sucursal, tabla.trimmed().toUpper()});
    while (q.ok() && q.next()) {
        const QString s = text::vbTrim(q.text(QStringLiteral("SERIE")));
        r << (s.isEmpty() ? QStringLiteral(" ") : s);
    }
    return r;
}

ListasCliente CargarListasCliente(db::Db &db, const QString &tabla)
{
    ListasCliente r;
    const QString t = tablaConocida(tabla);
    if (t.isEmpty())
        return r;
    const bool ret = esRetenciones(t);
    db::Query q = db.query(QStringLiteral("SELECT DISTINCT COALESCE(%1, '') AS RFC FROM %2 ORDER BY 1")
                               .arg(ret ? QStringLiteral("RFCRECEP") : QStringLiteral("RFC"), t));
    while (q.ok() && q.next())
        r.rfcs << q.text(QStringLiteral("RFC"));
    q = db.query(QStringLiteral("SELECT DISTINCT COALESCE(%1, '') AS CONTRIBUYENTE FROM %2 ORDER BY 1")
                     .arg(ret ? QStringLiteral("NOMBDENRAZSOCR") : QStringLiteral("NOMBRE"), t));
    while (q.ok() && q.next())
        r.nombres << q.text(QStringLiteral("CONTRIBUYENTE"));
    return r;
}

std::optional<Receptor> ReceptorPorNombre(db::Db &db, const QString &tabla, const QString &nombre)
{
    return receptor(db, tabla, QStringLiteral("NOMBRE"), nombre);
}

std::optional<Receptor> ReceptorPorRfc(db::Db &db, const QString &tabla, const QString &rfc)
{
    return receptor(db, tabla, QStringLiteral("RFC"), rfc);
}

QString TextoTotalTimbrados(db::Db &db)
{
    const QVariant n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE LENGTH(TRIM(COALESCE(UUID, ''))) > 0"));
    return QStringLiteral("TOTAL DE DOCUMENTOS TIMBRADOS: ") + QString::number(n.toLongLong());
}

QList<DocumentoIncompleto> DocumentosTimbradosIncompletos(db::Db &db)
{
    QList<DocumentoIncompleto> r;
    // Every header table whose documents are stamped; only rows whose stamped
    // XML this release stored.
    static const QStringList tablas{QStringLiteral("FACTURAS"),  QStringLiteral("NOTASCRED"), QStringLiteral("NOTASCARGO"),
                                    QStringLiteral("NOTASDESC"), QStringLiteral("TRASLADOS"), QStringLiteral("PAGOS"),
                                    kTablaRetenciones};
    for (const QString &tabla : tablas) {
        if (!db.tableExists(tabla))
            continue;
        db::Query q = db.query(QStringLiteral("SELECT H.SERIE, H.FOLIO, H.GENFACTURA, D.FINALPENDIENTE, "
                                              "CASE WHEN D.IMGCBBPAC IS NULL THEN 1 ELSE 0 END AS SINQR FROM %1 H "
                                              "INNER JOIN DATOSELECTRONICA D ON D.SERIE = H.SERIE AND D.FOLIO = H.FOLIO "
                                              "WHERE D.UUID IS NOT NULL AND D.UUID <> '' AND D.XMLTIMBRADO IS NOT NULL "
                                              "AND (H.GENFACTURA IS NULL OR H.GENFACTURA <> 'A' OR D.IMGCBBPAC IS NULL "
                                              "OR D.FINALPENDIENTE = 1) ORDER BY H.SERIE, H.FOLIO")
                                   .arg(tabla));
        while (q.ok() && q.next()) {
            DocumentoIncompleto d;
            d.tabla = tabla;
            d.serie = text::vbTrim(q.text(QStringLiteral("SERIE")));
            d.folio = qint32(q.integer(QStringLiteral("FOLIO")));
            d.sinMarca = text::vbTrim(q.text(QStringLiteral("GENFACTURA"))) != QLatin1String("A");
            d.sinArchivo = d.sinMarca || q.integer(QStringLiteral("FINALPENDIENTE")) == 1;
            d.sinQr = q.integer(QStringLiteral("SINQR")) != 0;
            r << d;
        }
    }
    return r;
}

std::optional<PagoActivo> PagoActivoDe(db::Db &db, const QString &serie, qint32 folio, QString *error)
{
    db::Query q = db.query(QStringLiteral("SELECT P.SERIE, P.FOLIO, P.CANCELADA FROM PAGOS P INNER JOIN PAGOS_DETDR PD "
                                          "ON PD.SERIE = P.SERIE AND PD.FOLIO = P.FOLIO WHERE PD.SERIEF = ? AND PD.FOLIOF = ? "
                                          "ORDER BY P.SERIE, P.FOLIO"),
                           {serie, folio});
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return std::nullopt;
    }
    while (q.next())
        if (!q.isNull(QStringLiteral("CANCELADA")) && q.integer(QStringLiteral("CANCELADA")) == 0)
            return PagoActivo{q.text(QStringLiteral("SERIE")), qint32(q.integer(QStringLiteral("FOLIO")))};
    return std::nullopt;
}

} // namespace nuv::documentos
