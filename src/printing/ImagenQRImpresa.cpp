/*
 * Supplies the QR picture for a printed document when its row carries none. ConImagenQR checks the
 * rows, reads the issuer's RFC, has TextoQRImpreso compose the text and returns rows with the
 * drawn picture. Only the first row is consulted for the document's data.
 */
#include "printing/ImagenQRImpresa.h"

#include "platform/text/Decimal.h"
#include "printing/ConsultaImpresion.h"
#include "stamping/TextoQR.h"

#include <stdexcept>

namespace nuv::printing {

QString TextoQRImpreso(const report::RowSource& filas, const QString& rfcEmisor, FormaQR forma)
{
    if (filas.rowCount() == 0)
        return {};
    const QString uuid = filas.value(0, QStringLiteral("UUID")).toString().trimmed();
    if (uuid.isEmpty())
        return {};
    const bool retencion = forma == FormaQR::Retencion;
    const QString rfcReceptor = filas.value(0, retencion ? QStringLiteral("RFCRECEP") : QStringLiteral("RFC")).toString();
    bool ok = false;
    const text::Decimal total =
        text::Decimal::fromVariant(filas.value(0, retencion ? QStringLiteral("MONTOTOTOPERACION") : QStringLiteral("TOTAL")), &ok);
    // Cfdi32 and Retencion share this text and differ in the columns read above. A total that
    // cannot be read becomes a default Decimal here, while the Cfdi form leaves its total unset.
    if (forma != FormaQR::Cfdi)
        return stamping::TextoQRRetencion(rfcEmisor, rfcReceptor, ok ? total : text::Decimal(), uuid);
    stamping::DatosQR d;
    d.base = stamping::DireccionVerificacionQR();
    d.uuid = uuid;
    d.rfcEmisor = rfcEmisor;
    d.rfcReceptor = rfcReceptor;
    if (ok)
        d.total = total;
    d.sello = filas.value(0, QStringLiteral("SELLO")).toString();
    return stamping::TextoQRCfdi(d);
}

std::shared_ptr<report::RowSource> ConImagenQR(db::Db& db, const std::shared_ptr<report::RowSource>& filas, FormaQR forma)
{
    if (!filas || filas->rowCount() == 0)
        return filas;
    const int columna = filas->columnIndex(QStringLiteral("IMGCBBPAC"));
    // A missing column and an empty picture are treated alike, and both checks come before any
    // query is made.
    if (columna >= 0 && !filas->value(0, columna).toByteArray().isEmpty())
        return filas;
    if (filas->value(0, QStringLiteral("UUID")).toString().trimmed().isEmpty())
        return filas;
    db::Query q = db.query(QStringLiteral("SELECT RFC FROM VARSIS"));
    if (!q.ok())
        throw std::runtime_error(q.error().toStdString());
    // Without a row in VARSIS the text is built with an empty issuer RFC.
    const QString rfcEmisor = q.next() ? q.text(QStringLiteral("RFC")) : QString();
    const QByteArray imagen = stamping::ImagenQR(TextoQRImpreso(*filas, rfcEmisor, forma));
    if (imagen.isEmpty())
        return filas;
    return ConValorEnColumna(*filas, QStringLiteral("IMGCBBPAC"), imagen);
}

} // namespace nuv::printing
