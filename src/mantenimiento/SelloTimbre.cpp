#include "mantenimiento/SelloTimbre.h"

#include "platform/db/Db.h"
#include "platform/text/Trim.h"
#include "stamping/AlmacenTimbre.h"
#include "stamping/TextoQR.h"

#include <QRegularExpression>

namespace nuv::mantenimiento {

namespace {

// "Version" of the root of a stored CFDI, or the version field a cadena
// original begins with ("||4.0|...").
QString versionDelTexto(const QString &xml, const QString &cadena)
{
    static const QRegularExpression raiz(QStringLiteral("<(?:\\w+:)?Comprobante\\b[^>]*?\\sVersion\\s*=\\s*\"([^\"]*)\""));
    const QRegularExpressionMatch m = raiz.match(xml);
    if (m.hasMatch())
        return m.captured(1).trimmed();
    const QString c = cadena.trimmed();
    if (c.startsWith(QLatin1String("||"))) {
        const int fin = c.indexOf(QLatin1Char('|'), 2);
        if (fin > 2)
            return c.mid(2, fin - 2).trimmed();
    }
    return {};
}

} // namespace

QString VersionGuardada(const QString &versionCfdi, const QString &xmlGuardado, const QString &cadena)
{
    const QString v = versionCfdi.trimmed();
    if (!v.isEmpty())
        return v;
    const QString delTexto = versionDelTexto(xmlGuardado, cadena);
    return delTexto.isEmpty() ? kVersion33 : delTexto;
}

std::optional<DocumentoRegenerable> LeerDocumentoRegenerable(db::Db &db, const QString &serie, qint32 folio, QString *error)
{
    auto falla = [&](const QString &e) -> std::optional<DocumentoRegenerable> {
        if (error)
            *error = e;
        return std::nullopt;
    };
    const QString s = text::vbTrim(serie);
    const QString doc = s + QString::number(folio);
    db::Query c = db.query(QStringLiteral("SELECT TIPO_DOCUMENTO FROM CLAFIEL WHERE SERIE = ?"), {s});
    if (!c.ok())
        return falla(c.error());
    if (!c.next())
        return falla(QStringLiteral("La serie %1 no existe.").arg(s));
    const QString tabla = stamping::TablaDocumentoQR(c.text(QStringLiteral("TIPO_DOCUMENTO")));
    if (tabla.isEmpty())
        return falla(QStringLiteral("La serie %1 no es de facturas, notas, traslados o pagos.").arg(s));
    // The table name comes from the fixed list of TablaDocumentoQR.
    db::Query q = db.query(QStringLiteral("SELECT H.VERSIONCFDI, D.UUID, D.CADENAORIG, D.XMLSELLADO, "
                                          "CASE WHEN D.IMGCBBPAC IS NULL OR LENGTH(D.IMGCBBPAC) = 0 THEN 0 ELSE 1 END AS CONQR FROM %1 H "
                                          "INNER JOIN DATOSELECTRONICA D ON D.SERIE = H.SERIE AND D.FOLIO = H.FOLIO "
                                          "WHERE H.SERIE = ? AND H.FOLIO = ?")
                               .arg(tabla),
                           {s, folio});
    if (!q.ok())
        return falla(q.error());
    if (!q.next())
        return falla(QStringLiteral("El documento %1 no existe o no tiene datos electrónicos.").arg(doc));
    DocumentoRegenerable d;
    d.serie = s;
    d.folio = folio;
    d.tabla = tabla;
    d.version = VersionGuardada(q.text(QStringLiteral("VERSIONCFDI")), q.text(QStringLiteral("XMLSELLADO")),
                                q.text(QStringLiteral("CADENAORIG")));
    d.timbrado = !q.text(QStringLiteral("UUID")).trimmed().isEmpty();
    d.conImagenQR = q.integer(QStringLiteral("CONQR")) != 0;
    return d;
}

std::optional<QString> ProblemaRespuestaPac(const QString &texto)
{
    if (!texto.contains(QLatin1String("Error")))
        return std::nullopt;
    // The description of the answer, as the PAC wrote it.
    static const QString abre = QStringLiteral("<DescripcionError>");
    static const QString cierra = QStringLiteral("</DescripcionError>");
    const int i = texto.indexOf(abre);
    const int f = i < 0 ? -1 : texto.indexOf(cierra, i + abre.size());
    const QString descripcion = f < 0 ? QString() : texto.mid(i + abre.size(), f - i - abre.size());
    return QStringLiteral("Problema: ") + descripcion;
}

namespace {

// The document's QR image from its values as stored: nothing when stored,
// the failure's text otherwise; a document that is not found gives
// kMsgImagenCBB only with avisaSinDatos.
std::optional<QString> imagenQR(db::Db &db, const QString &serie, qint32 folio, bool avisaSinDatos)
{
    stamping::FalloQR f = stamping::FalloQR::Ninguno;
    if (!stamping::GenerarQRDocumento(db, serie, folio, stamping::DireccionVerificacionQR(), true, &f))
        return std::nullopt;
    switch (f) {
    case stamping::FalloQR::Codificacion:
        return kMsgCodificacionQR;
    case stamping::FalloQR::Archivo:
        return kMsgArchivoQR;
    case stamping::FalloQR::SinDatos:
        return avisaSinDatos ? std::optional<QString>(kMsgImagenCBB) : std::nullopt;
    default:
        return kMsgImagenCBB;
    }
}

} // namespace

ResultadoTimbre RegenerarTimbre(db::Db &db, const QString &serie, qint32 folio, const QString &textoTimbre,
                                const QString &rfcRegistro, const QString &nombrePC)
{
    ResultadoTimbre r;
    const QByteArray bytes = textoTimbre.trimmed().toUtf8();
    QString e;
    if (!stamping::LeerTimbre(bytes, &e)) {
        // Not a stamp: a PAC's error answer says so in its own words.
        r.mensaje = ProblemaRespuestaPac(textoTimbre).value_or(stamping::kMsgDatosTimbre);
        return r;
    }
    stamping::ContextoPac ctx;
    ctx.db = &db;
    // A stamp the user pasted is kept when it is this document's: its
    // SelloCFD is the document's seal.
    ctx.esquemaTimbre = false;
    ctx.recuperacion = true;
    ctx.rfcRegistro = rfcRegistro;
    ctx.nombrePC = nombrePC;
    const stamping::ResultadoGuardado g = stamping::GuardarTimbre(ctx, bytes, text::vbTrim(serie), folio);
    r.guardado = g.guardado;
    r.uuid = g.uuid;
    if (!g.guardado)
        r.mensaje = stamping::kMsgDatosTimbre;
    // A document stored without its sealed XML (CFDI 3.3) is written from
    // its rows, so that notice says nothing useful here.
    for (const QString &a : g.avisos)
        if (!a.contains(QLatin1String("XML sellado")))
            r.avisos << a;
    if (g.guardado)
        if (const auto fallo = imagenQR(db, text::vbTrim(serie), folio, false))
            r.avisos << *fallo;
    return r;
}

std::optional<QString> RegenerarImagenQR(db::Db &db, const DocumentoRegenerable &d, const QString &timbrado)
{
    // A PAC's error answer stored instead of a stamp has nothing to verify.
    if (const auto problema = ProblemaRespuestaPac(timbrado))
        return problema;
    return imagenQR(db, d.serie, d.folio, true);
}

std::optional<QString> RegenerarImagenQR(db::Db &db, const DocumentoRegenerable &d)
{
    return RegenerarImagenQR(
        db, d,
        db.scalar(QStringLiteral("SELECT TIMBRADO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}).toString());
}

} // namespace nuv::mantenimiento
