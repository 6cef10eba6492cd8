#include "stamping/TextoQR.h"

#include "platform/crypto/Encoding.h"
#include "platform/db/Db.h"
#include "platform/qr/Qr.h"
#include "platform/settings/Settings.h"
#include "platform/settings/LoteAjustes.h"
#include "platform/text/Format.h"

namespace nuv::stamping {

namespace {

// Anexo 20 writes the ampersand of an RFC as an entity inside the address.
QString rfcQR(const QString &rfc, bool comoGuardado = false)
{
    QString r = comoGuardado ? rfc : rfc.trimmed();
    r.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    return r;
}

} // namespace

QString DireccionVerificacionQR()
{
    const auto ajustes = settings::Instalacion();
    const QString v = ajustes ? ajustes->value(kAjusteVerificacionQR).trimmed() : QString();
    return v.isEmpty() ? kVerificacionQRPorOmision : v;
}

QString TextoQRCfdi(const DatosQR &d)
{
    const QString sello = d.comoGuardados ? d.sello : d.sello.trimmed();
    return d.base + QStringLiteral("?id=") + (d.comoGuardados ? d.uuid : d.uuid.trimmed()) + QStringLiteral("&re=") +
           rfcQR(d.rfcEmisor, d.comoGuardados) + QStringLiteral("&rr=") + rfcQR(d.rfcReceptor, d.comoGuardados) +
           QStringLiteral("&tt=") +
           (d.total ? text::Format(*d.total, kMascaraTotalQR) : QString()) + QStringLiteral("&fe=") + sello.right(8);
}

QString TextoQRRetencion(const QString &rfcEmisor, const QString &rfcReceptor, const text::Decimal &monto,
                         const QString &uuid)
{
    return QStringLiteral("?re=") + rfcQR(rfcEmisor) + QStringLiteral("&rr=") + rfcQR(rfcReceptor) +
           QStringLiteral("&tt=") + text::Format(monto, kMascaraMontoQRRetencion) + QStringLiteral("&id=") +
           uuid.trimmed();
}

QString TablaDocumentoQR(const QString &tipoDocumento)
{
    static const QPair<const char *, const char *> tablas[] = {
        {"Facturas", "FACTURAS"}, {"NotasCred", "NOTASCRED"}, {"NotasCargo", "NOTASCARGO"},
        {"NotasDesc", "NOTASDESC"}, {"Pagos", "PAGOS"},       {"Traslados", "TRASLADOS"},
    };
    for (const auto &[tipo, tabla] : tablas)
        if (tipoDocumento == QLatin1String(tipo))
            return QLatin1String(tabla);
    return {};
}

QByteArray ImagenQR(const QString &texto, QString *error, FalloQR *fallo)
{
    auto marca = [fallo](FalloQR f) {
        if (fallo)
            *fallo = f;
    };
    // One byte per character, as the SAT's readers expect the address.
    const qr::Matrix m = qr::encode(crypto::toWindows1252(texto), qr::ErrorCorrection::Medium, error);
    if (m.isNull()) {
        marca(FalloQR::Codificacion);
        return {};
    }
    const QByteArray bmp = qr::toBmp(qr::render(m));
    if (bmp.isEmpty()) {
        marca(FalloQR::Archivo);
        if (error)
            *error = QStringLiteral("the QR image could not be written");
    }
    return bmp;
}

namespace {

std::optional<QString> GuardarImagenQR(db::Db &db, const QString &texto, const QString &serie, qint32 folio,
                                       FalloQR *fallo)
{
    const QString doc = serie + QString::number(folio);
    QString e;
    const QByteArray bmp = ImagenQR(texto, &e, fallo);
    if (bmp.isEmpty())
        return QStringLiteral("No se pudo generar la imagen del código QR del documento %1: %2").arg(doc, e);
    if (!db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET IMGCBBPAC = ? WHERE SERIE = ? AND FOLIO = ?"),
                 {bmp, serie, folio}) ||
        db.rowsAffected() != 1) {
        if (fallo)
            *fallo = FalloQR::Guardado;
        return QStringLiteral("No se pudo guardar la imagen del código QR del documento %1: %2").arg(doc, db.lastError());
    }
    return std::nullopt;
}

std::optional<QString> GenerarQRRetencion(db::Db &db, const QString &serie, qint32 folio, FalloQR *fallo)
{
    const QString doc = serie + QString::number(folio);
    db::Query q = db.query(QStringLiteral("SELECT V.RFC RE, F.RFCRECEP RR, F.MONTOTOTOPERACION MONTO, D.UUID FROM RETENCIONES F "
                                          "INNER JOIN DATOSELECTRONICA D ON D.FOLIO = F.FOLIO AND D.SERIE = F.SERIE "
                                          "CROSS JOIN VARSIS V WHERE F.FOLIO = ? AND F.SERIE = ?"),
                           {folio, serie});
    if (!q.ok() || !q.next()) {
        if (fallo)
            *fallo = FalloQR::SinDatos;
        return QStringLiteral("No se generó el código QR de la retención %1: no se encontraron sus datos (%2).")
            .arg(doc, q.ok() ? QStringLiteral("RETENCIONES") : q.error());
    }
    const text::Decimal monto = text::Decimal::fromString(q.text(QStringLiteral("MONTO")));
    return GuardarImagenQR(db,
                           TextoQRRetencion(q.text(QStringLiteral("RE")), q.text(QStringLiteral("RR")), monto,
                                            q.text(QStringLiteral("UUID"))),
                           serie, folio, fallo);
}

} // namespace

namespace {
thread_local TipoSerieQR *t_tipoSerie = nullptr;
}

TipoSerieQR::TipoSerieQR(const db::Db &db, const QString &serie, const QString &tipoDocumento)
    : m_db(&db), m_serie(serie.trimmed()), m_tipo(tipoDocumento), m_anterior(t_tipoSerie)
{
    t_tipoSerie = this;
}

TipoSerieQR::~TipoSerieQR() { t_tipoSerie = m_anterior; }

std::optional<QString> TipoSerieQR::para(const db::Db &db, const QString &serie)
{
    for (const TipoSerieQR *t = t_tipoSerie; t; t = t->m_anterior)
        if (t->m_db == &db && t->m_serie == serie.trimmed())
            return t->m_tipo;
    return std::nullopt;
}

namespace {

// The series' document type, from the open generation when it knows it.
QString tipoSerie(db::Db &db, const QString &serie)
{
    const std::optional<QString> conocido = TipoSerieQR::para(db, serie);
    return conocido ? *conocido
                    : db.scalar(QStringLiteral("SELECT TIPO_DOCUMENTO FROM CLAFIEL WHERE SERIE = ?"), {serie}).toString();
}

// A CFDI's verification values from its header, its row and the issuer;
// false when they are not found, *motivo then says why.
// conSellado: the row's sealed XML too, as its last column (XMLSELLADO),
// and *fila keeps the statement on it.
bool leeDatosQR(db::Db &db, const QString &tabla, const QString &serie, qint32 folio, DatosQR &d, QString *motivo,
                db::Query *fila = nullptr)
{
    // The table name comes from the fixed list of TablaDocumentoQR.
    db::Query propia;
    db::Query &q = fila ? *fila : propia;
    q = db.query(QStringLiteral("SELECT V.RFC RE, F.RFC RR, F.TOTAL, D.UUID, D.SELLO%2 FROM %1 F "
                                "INNER JOIN DATOSELECTRONICA D ON D.FOLIO = F.FOLIO AND D.SERIE = F.SERIE "
                                "CROSS JOIN VARSIS V WHERE F.FOLIO = ? AND F.SERIE = ?")
                     .arg(tabla, fila ? QStringLiteral(", D.XMLSELLADO") : QString()),
                 {folio, serie});
    if (!q.ok() || !q.next()) {
        *motivo = q.ok() ? tabla : q.error();
        return false;
    }
    d.uuid = q.text(QStringLiteral("UUID"));
    d.rfcEmisor = q.text(QStringLiteral("RE"));
    d.rfcReceptor = q.text(QStringLiteral("RR"));
    d.sello = q.text(QStringLiteral("SELLO"));
    if (!q.isNull(QStringLiteral("TOTAL")))
        d.total = text::Decimal::fromString(q.text(QStringLiteral("TOTAL")));
    return true;
}

} // namespace

std::optional<QString> GenerarQRDocumento(db::Db &db, const QString &serie, qint32 folio, const QString &base,
                                          bool comoGuardados, FalloQR *fallo)
{
    if (fallo)
        *fallo = FalloQR::Ninguno;
    const QString doc = serie + QString::number(folio);
    const QString tipo = tipoSerie(db, serie);
    if (tipo == kTipoDocumentoRetencionQR)
        return GenerarQRRetencion(db, serie, folio, fallo);
    const QString tabla = TablaDocumentoQR(tipo);
    auto sinDatos = [fallo](const QString &por) {
        if (fallo)
            *fallo = FalloQR::SinDatos;
        return std::optional<QString>(por);
    };
    if (tabla.isEmpty())
        return sinDatos(QStringLiteral("No se generó el código QR del documento %1: la serie %2 no tiene un tipo de documento "
                              "con código QR (\"%3\").")
            .arg(doc, serie, tipo));
    DatosQR d;
    d.base = base;
    d.comoGuardados = comoGuardados;
    QString motivo;
    if (!leeDatosQR(db, tabla, serie, folio, d, &motivo))
        return sinDatos(QStringLiteral("No se generó el código QR del documento %1: no se encontraron sus datos (%2).")
                            .arg(doc, motivo));
    // Its statement is done: its snapshot would refuse the write once another workstation committed.
    return GuardarImagenQR(db, TextoQRCfdi(d), serie, folio, fallo);
}

std::optional<QByteArray> ImagenQRAlTimbrar(db::Db &db, const QString &serie, qint32 folio, const QString &uuid)
{
    const QString tabla = TablaDocumentoQR(tipoSerie(db, serie));
    DatosQR d;
    QString motivo;
    if (tabla.isEmpty() || !leeDatosQR(db, tabla, serie, folio, d, &motivo))
        return std::nullopt;
    return ImagenQRLeida(std::move(d), uuid);
}

std::optional<QByteArray> ImagenQRLeida(DatosQR d, const QString &uuid)
{
    d.base = DireccionVerificacionQR();
    // The text is made of the trimmed UUID, which the stamp's own statement
    // writes as it is given: read back after it, the row gives the same text.
    d.uuid = uuid;
    const QByteArray bmp = ImagenQR(TextoQRCfdi(d));
    return bmp.isEmpty() ? std::nullopt : std::optional<QByteArray>(bmp);
}

std::optional<FilaConDatosQR> LeeFilaConDatosQR(db::Db &db, const QString &serie, qint32 folio)
{
    if (db.engine() != db::Engine::SQLite)
        return std::nullopt;
    const QString tabla = TablaDocumentoQR(tipoSerie(db, serie));
    FilaConDatosQR f;
    QString motivo;
    db::Query q;
    if (tabla.isEmpty() || !leeDatosQR(db, tabla, serie, folio, f.qr, &motivo, &q))
        return std::nullopt;
    f.uuid = f.qr.uuid;
    f.sello = f.qr.sello;
    // The sealed bytes as stored, without a trip through UTF-16.
    const std::optional<QByteArrayView> sellado = q.utf8Text(5);
    f.xmlSellado = sellado ? sellado->toByteArray() : q.text(QStringLiteral("XMLSELLADO")).toUtf8();
    return f;
}

} // namespace nuv::stamping
