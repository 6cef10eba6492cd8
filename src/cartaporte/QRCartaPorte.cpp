/*
 * Builds the Carta Porte verification text of a stamped document, turns it into a QR image and
 * stores that image in the document's CP2_CARTAPORTE row. InstalaQRCartaPorte registers the work
 * with the stamp storage, which hands over the series and folio. GenerarQRCartaPorteTimbrado then
 * reads the document and its origin, and passes the text to GenerarQRCartaPorte for encoding and
 * saving. Throughout, nullopt means that there is nothing to report and a string carries the
 * reason of a failure.
 */
#include "cartaporte/QRCartaPorte.h"

#include "platform/db/Db.h"
#include "platform/settings/Settings.h"
#include "stamping/AlmacenTimbre.h"
#include "stamping/TextoQR.h"

namespace nuv::cartaporte {

namespace {

const QString kMsgImagen = QStringLiteral("Error al generar imagen CBB");

// An invalid moment becomes an empty string, which leaves its parameter in the QR text with a name
// and no value.
QString fechaQR(const QDateTime &f)
{
    return f.isValid() ? f.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
}

// A stored moment, whether the column keeps it as a date or as text.
QDateTime leeFecha(const db::Query &q, const QString &columna)
{
    const QVariant v = q.value(columna);
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    // Ten characters of date, one separator and eight of time make 19, so the cut drops a fraction
    // of a second: a time of "08:15:30.250" is parsed as "08:15:30". Without it neither format
    // below would fit the text.
    const QString t = v.toString().trimmed().left(19);
    QDateTime d = QDateTime::fromString(t, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!d.isValid())
        d = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Text that fits neither the "T" nor the blank separator comes back as an invalid QDateTime,
    // the same kind of result as a null column.
    return d;
}

} // namespace

// A missing store, an unset value and a value of blanks all lead to the default address, so the
// result is empty only if that default is.
QString DireccionVerificacionCCP()
{
    const auto ajustes = settings::Store::open();
    const QString v = ajustes ? ajustes->value(kAjusteVerificacionCCP).trimmed() : QString();
    return v.isEmpty() ? kVerificacionCCPPorOmision : v;
}

// The pieces are joined as they are, without percent-encoding, and the "?" is added here, so the
// base must not bring a query part of its own.
QString TextoQRCartaPorte(const QString &base, const QString &idCCP, const QDateTime &fechaOrigen,
                          const QDateTime &fechaTimbrado)
{
    return base + QStringLiteral("?IdCCP=") + idCCP.trimmed() + QStringLiteral("&FechaOrig=") + fechaQR(fechaOrigen) +
           QStringLiteral("&FechaTimb=") + fechaQR(fechaTimbrado);
}

std::optional<QString> GenerarQRCartaPorte(db::Db &db, const QString &texto, const QString &sucursal,
                                           const QString &serie, qint64 folio)
{
    QString e;
    const QByteArray bmp = stamping::ImagenQR(texto, &e);
    if (bmp.isEmpty())
        return QStringLiteral("Encode Error");
    // An UPDATE that touches no row also succeeds as SQL. The row count turns a missing Carta
    // Porte header into an error instead of a silent loss of the image.
    if (!db.exec(QStringLiteral("UPDATE CP2_CARTAPORTE SET QRCCP = ? WHERE SUCURSAL = ? AND SERIE = ? AND FOLIO = ?"),
                 {bmp, sucursal, serie, folio}) ||
        db.rowsAffected() < 1)
        return kMsgImagen;
    return std::nullopt;
}

// Leaves with nullopt as soon as the document turns out not to need this QR: its type has no
// table, the join finds no stamped row, or the complement is neither of the two versions. Once the
// complement is accepted, a missing origin or a failed step is reported with the document's name,
// such as "A120" for series A and folio 120.
std::optional<QString> GenerarQRCartaPorteTimbrado(db::Db &db, const QString &serie, qint64 folio, const QString &base)
{
    const QString doc = serie + QString::number(folio);
    const QString tabla = stamping::TablaDocumentoQR(
        db.scalar(QStringLiteral("SELECT TIPO_DOCUMENTO FROM CLAFIEL WHERE SERIE = ?"), {serie}).toString());
    if (tabla.isEmpty())
        return std::nullopt;
    // The table name comes from the fixed list of the stamp's QR.
    db::Query h = db.query(QStringLiteral("SELECT F.SUCURSAL, F.COMPLEMENTO, D.FECHATIMBRADO FROM %1 F "
                                          "INNER JOIN DATOSELECTRONICA D ON D.SERIE = F.SERIE AND D.FOLIO = F.FOLIO "
                                          "WHERE F.SERIE = ? AND F.FOLIO = ?")
                               .arg(tabla),
                           {serie, folio});
    if (!h.ok())
        return QStringLiteral("No se generó el código QR de la Carta Porte del documento %1: %2").arg(doc, h.error());
    if (!h.next())
        return std::nullopt;
    const QString complemento = h.text(QStringLiteral("COMPLEMENTO")).trimmed();
    if (complemento != QLatin1String("CPorte3.0") && complemento != QLatin1String("CPorte3.1"))
        return std::nullopt;
    const QString sucursal = h.text(QStringLiteral("SUCURSAL"));
    const QDateTime timbrado = leeFecha(h, QStringLiteral("FECHATIMBRADO"));

    // A document may have several origin rows. The order by PARTIDAUBICACIONES makes the single
    // next() below take the lowest numbered one, whose departure goes into the text.
    db::Query c = db.query(QStringLiteral("SELECT C.IDCCP, U.FECHAHORASALIDALLEGADA FROM CP2_CARTAPORTE C "
                                          "INNER JOIN CP2_UBICACIONES U ON U.SUCURSAL = C.SUCURSAL AND U.SERIE = C.SERIE "
                                          "AND U.FOLIO = C.FOLIO AND U.TIPOUBICACION = 'Origen' "
                                          "WHERE C.SUCURSAL = ? AND C.SERIE = ? AND C.FOLIO = ? ORDER BY U.PARTIDAUBICACIONES"),
                           {sucursal, serie, folio});
    if (!c.ok())
        return QStringLiteral("No se generó el código QR de la Carta Porte del documento %1: %2").arg(doc, c.error());
    if (!c.next())
        return QStringLiteral("No se generó el código QR de la Carta Porte del documento %1: no tiene ubicación de "
                              "origen.")
            .arg(doc);
    const QString texto = TextoQRCartaPorte(base, c.text(QStringLiteral("IDCCP")),
                                            leeFecha(c, QStringLiteral("FECHAHORASALIDALLEGADA")), timbrado);
    if (const auto e = GenerarQRCartaPorte(db, texto, sucursal, serie, folio))
        return QStringLiteral("No se guardó el código QR de la Carta Porte del documento %1: %2").arg(doc, *e);
    return std::nullopt;
}

void InstalaQRCartaPorte()
{
    // The call leaves out the base address, and C++ evaluates a default argument at each call. The
    // setting is therefore looked up again for each stamp, and a changed address needs no new
    // registration.
    stamping::registrarTrasTimbre(QStringLiteral("QRCartaPorte"), [](db::Db &db, const QString &serie, qint32 folio) {
        return GenerarQRCartaPorteTimbrado(db, serie, folio);
    });
}

} // namespace nuv::cartaporte
