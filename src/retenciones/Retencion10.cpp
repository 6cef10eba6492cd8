/*
 * Rebuilds the XML file of a stored withholding receipt, version 1.0 or 2.0, from its database
 * rows. Each of the two entry points loads the receipt, completes it with the seal, stamp and
 * certificate, and generates the cadena again. The file is written only when that cadena equals
 * the stored one, so data changed after sealing ends in an error and no file. For 1.0 a single
 * rendering routine feeds both the cadena and the XML, which keeps their contents in step.
 * Failures come back in the result's error text with ok left false.
 */
#include "retenciones/Retencion10.h"

#include "cfdi40/ArchivoTimbrado40.h"
#include "cfdi40/Salida.h"
#include "platform/crypto/Certificate.h"
#include "platform/db/Db.h"
#include "platform/text/Trim.h"
#include "retenciones/GuardadoRetenciones.h"
#include "shell/common/TextCleanup.h"
#include "signing/db/RegistroSeries.h"

#include <QRegularExpression>
#include <QSaveFile>

namespace nuv::retenciones {

namespace {

// Amounts of the 1.0 file: at least two decimals, at most four.
QString importe10(const Decimal &v)
{
    return importeRet(v);
}

QString texto(const QString &s)
{
    return cfdi40::normalizarEspacios(text::vbTrim(s));
}

// The series' certificate, which must be the one numCert names: its Base64
// and the series' output folder. False with *error otherwise.
bool certificadoDeLaSerie(db::Db &db, const QString &serie, const QString &doc, const QString &numCert,
                          const QString &carpetaPrograma, QString *base64, QString *rutaSerie, QString *error)
{
    QString e;
    // Both output strings are assigned after the last check, so a refusal leaves them as the
    // caller had them.
    const auto csd = signing::LeerSerieCsd(db, serie, &e);
    if (!csd) {
        *error = kMsgCertificado10.arg(serie, e.isEmpty() ? QStringLiteral("la serie no tiene sellos digitales") : e);
        return false;
    }
    // The stored name is joined to the program folder to form a path, so it has to pass this check
    // before the file is opened.
    if (!signing::NombreArchivoSerieValido(csd->archivoCer)) {
        *error = kMsgCertificado10.arg(serie, signing::MensajeNombreArchivoInvalido(csd->archivoCer));
        return false;
    }
    const auto cert = crypto::Certificate::fromFile(carpetaPrograma + QLatin1Char('/') + csd->archivoCer, &e);
    if (!cert || cert->isNull()) {
        *error = kMsgCertificado10.arg(serie, e);
        return false;
    }
    // A series may hold a different certificate from the one the receipt was sealed with.
    // Embedding that one would pair the old seal with the wrong certificate, so the numbers must
    // match.
    if (cert->certificateNumber() != numCert) {
        *error = kMsgOtroCertificado10.arg(doc, numCert, cert->certificateNumber());
        return false;
    }
    *base64 = cert->base64();
    *rutaSerie = csd->ruta;
    return true;
}

// The file at ruta (empty: serie + folio + ".xml" in the series' folder),
// through a temporary file.
void escribirArchivo(const QByteArray &xml, const QString &ruta, const QString &rutaSerie, const QString &serie, qint32 folio,
                     ResultadoXml10 &res)
{
    // With no path given, serie "R " and folio 15 become "R15.xml"; the blanks of the serie are
    // dropped for the name.
    res.ruta = ruta.trimmed().isEmpty()
                   ? signing::RutaDocumentoSerie(rutaSerie, serie.trimmed() + QString::number(folio) + QStringLiteral(".xml"))
                   : ruta.trimmed();
    // QSaveFile replaces the target at commit, so a failed write leaves an earlier file of that
    // name as it was.
    QSaveFile f(res.ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size() || !f.commit()) {
        res.error = QStringLiteral("No se pudo escribir el archivo %1: %2").arg(res.ruta, f.errorString());
        return;
    }
    res.ok = true;
}

} // namespace

// Recovers from a sealed 1.0 cadena the three values the file must repeat exactly. The outputs are
// written after the last check, so false leaves them untouched.
bool LeerCamposCadena10(const QString &cadena, QString *numCert, QString *folioInt, QString *fechaExp)
{
    static const QRegularExpression fecha(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})?$"));
    const QString c = cadena.trimmed();
    if (!c.startsWith(QLatin1String("||1.0|")) || !c.endsWith(QLatin1String("||")))
        return false;
    // Without the leading bars, "||1.0|123|A5|2015-03-01T10:00:00|..." splits into "1.0", "123",
    // "A5" and the date, so the certificate number is at index 1.
    const QStringList campos = c.mid(2).split(QLatin1Char('|'));
    // The two closing bars add two empty fields, so version, number and date alone already give
    // five. This also guarantees that index 3 exists below.
    if (campos.size() < 5)
        return false;
    // FolioInt is optional: without it the date comes third.
    const bool conFolio = !fecha.match(campos.at(2)).hasMatch();
    // A third field that is not a date is taken as the folio, and the fourth must then be the
    // date. A local time such as 2015-03-01T10:00:00 has 19 characters, which is how a date
    // without zone is told from one with it.
    const QString f = campos.at(conFolio ? 3 : 2);
    if (!fecha.match(f).hasMatch() || campos.at(1).isEmpty())
        return false;
    *numCert = campos.at(1);
    *folioInt = conFolio ? campos.at(2) : QString();
    // Cadenas that kept the local time alone were sealed in Mexico City time.
    *fechaExp = f.size() == 19 ? f + QStringLiteral("-06:00") : f;
    return true;
}

// Walks the receipt once for whichever output it is given. The order of the calls is the order of
// the cadena's fields, so moving one changes the cadena and makes sealed receipts fail the
// comparison before writing.
void RenderizarRetencion10(const Retencion10 &r, Salida &s)
{
    const Retencion20 &d = r.datos;
    s.abrir(u"retenciones:Retenciones");
    // Collects namespace and schema in pairs, as xsi:schemaLocation expects them.
    QStringList ubicaciones;
    s.atributoXml(QStringLiteral("xmlns:") + kEspacioRetenciones10.prefijo, kEspacioRetenciones10.uri);
    ubicaciones << kEspacioRetenciones10.uri << kEspacioRetenciones10.esquema;
    // The root declares every complement's namespace; the nodes declare none.
    for (const auto &c : d.complementos) {
        const EspacioNombres e = c->espacio();
        s.atributoXml(QStringLiteral("xmlns:") + e.prefijo, e.uri);
        ubicaciones << e.uri << e.esquema;
    }
    s.atributoXml(u"xmlns:xsi", QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    s.atributoXml(u"xsi:schemaLocation", ubicaciones.join(u' '));
    // The file's order: FolioInt and the seal before NumCert; the cadena
    // takes NumCert before FolioInt.
    s.atributo(u"Version", QStringLiteral("1.0"));
    // The number goes out in two calls, here for the cadena and after the seal for the XML,
    // because its position differs between the two.
    s.campoCadena(r.numCert);
    s.opcional(u"FolioInt", r.folioInt);
    s.sello(u"Sello", d.sello);
    s.atributoXml(u"NumCert", r.numCert);
    // The certificate is not part of the cadena, so comparing cadenas would not reveal a wrong
    // one; certificadoDeLaSerie checks the number for that reason.
    s.atributoXml(u"Cert", d.certificado);
    s.atributo(u"FechaExp", r.fechaExp);
    s.atributo(u"CveRetenc", d.cveRetenc);
    // Written also when empty, as it was sealed.
    s.atributo(u"DescRetenc", d.descRetenc);

    s.abrir(u"retenciones:Emisor");
    s.atributo(u"RFCEmisor", r.rfcEmisor);
    s.opcional(u"NomDenRazSocE", r.nomDenRazSocE);
    if (!r.curpE.isEmpty()) {
        // Three blanks before it, as the 1.0 files were written.
        s.blancoTrasNombre();
        s.blancoTrasNombre();
        s.atributo(u"CURPE", r.curpE);
    }
    s.cerrar();

    const ReceptorRet &re = d.receptor;
    s.abrir(u"retenciones:Receptor");
    s.atributo(u"Nacionalidad", text::vbTrim(re.nacionalidad));
    // A national receiver must carry the RFC and may lack the name; for a foreign one the name is
    // written and the tax id is optional. Another value leaves Receptor without a child node.
    if (re.nacionalidad == kNacional) {
        s.sangria(1);
        s.abrir(u"retenciones:Nacional");
        s.atributo(u"RFCRecep", re.rfc);
        s.opcional(u"NomDenRazSocR", re.nombre);
        s.opcional(u"CURPR", re.curp);
        s.cerrar();
    } else if (re.nacionalidad == kExtranjero) {
        s.sangria(1);
        s.abrir(u"retenciones:Extranjero");
        s.opcional(u"NumRegIdTrib", re.numRegIdTrib);
        s.atributo(u"NomDenRazSocR", re.nombre);
        s.cerrar();
    }
    s.cerrar();

    s.abrir(u"retenciones:Periodo");
    // Months are written without padding: March is "3", not "03".
    s.atributo(u"MesIni", QString::number(d.mesIni));
    s.atributo(u"MesFin", QString::number(d.mesFin));
    s.atributo(u"Ejerc", QString::number(d.ejercicio));
    s.cerrar();

    s.abrir(u"retenciones:Totales");
    s.atributo(u"montoTotOperacion", importe10(d.montoTotOperacion));
    s.atributo(u"montoTotGrav", importe10(d.montoTotGrav));
    s.atributo(u"montoTotExent", importe10(d.montoTotExent));
    s.atributo(u"montoTotRet", importe10(d.montoTotRet));
    for (const ImpRetenido &l : d.impRetenidos) {
        s.abrir(u"retenciones:ImpRetenidos");
        // Tests whether a base is present, not whether it is zero.
        if (l.baseRet)
            s.atributo(u"BaseRet", importe10(*l.baseRet));
        s.opcional(u"Impuesto", l.impuestoRet);
        s.atributo(u"montoRet", importe10(l.montoRet));
        s.atributo(u"TipoPagoRet", l.tipoPagoRet);
        s.cerrar();
    }
    s.cerrar();

    s.abrir(u"retenciones:Complemento");
    // Start and end tag on lines of their own, also with nothing inside.
    s.conCierre();
    for (const auto &c : d.complementos)
        c->emitir(s, false);
    // The stored stamp is already XML, so it is inserted as markup. Without one the node holds
    // just the complements.
    if (!r.timbre.isEmpty()) {
        s.sangria(2);
        s.marcado(r.timbre);
    }
    // The end tag without tabs.
    s.sangria(0);
    s.cerrar();
    s.cerrar();
}

QString GenerarCadenaOriginalRetenciones10(const Retencion10 &r)
{
    cfdi40::SalidaCadena s;
    RenderizarRetencion10(r, s);
    return s.terminar();
}

// An empty result means failure, with the reason in *error.
QByteArray GenerarXMLRetenciones10(const Retencion10 &r, QString *error)
{
    cfdi40::SalidaXml s(8192);
    RenderizarRetencion10(r, s);
    return s.terminar(error);
}

ResultadoXml10 ArchivoXMLRetenciones10(db::Db &db, const QString &serie, qint32 folio, const QString &ruta,
                                       const QString &carpetaPrograma)
{
    ResultadoXml10 res;
    const QString doc = serie + QString::number(folio);
    const QVariantList clave{serie, folio};

    db::Query v = db.query(QStringLiteral("SELECT VERSION FROM RETENCIONES WHERE SERIE = ? AND FOLIO = ?"), clave);
    if (!v.ok() || !v.next()) {
        // The database's message is added when the query itself failed, which tells that case from
        // a missing row.
        res.error = QStringLiteral("No existe la retención %1.").arg(doc) + (v.ok() ? QString() : QStringLiteral(" ") + v.error());
        return res;
    }
    // Rows from before the column existed are 1.0.
    const QString version = text::vbTrim(v.text(QStringLiteral("VERSION")));
    if (!version.isEmpty() && version != QLatin1String("1.0")) {
        res.error = kMsgNoEsVersion10.arg(doc);
        return res;
    }

    QStringList errores;
    // The 1.0 receipt shares the 2.0 model; what differs is kept beside it in Retencion10.
    std::optional<Retencion20> datos = CargarRetencion20(db, serie, folio, &errores);
    if (!datos) {
        res.error = errores.join(u'\n');
        return res;
    }
    Retencion10 r;
    r.datos = std::move(*datos);

    db::Query e = db.query(QStringLiteral("SELECT CADENAORIG, SELLO, UUID, TIMBRADO FROM DATOSELECTRONICA "
                                          "WHERE SERIE = ? AND FOLIO = ?"),
                           clave);
    if (!e.ok() || !e.next()) {
        res.error = kMsgCadena10.arg(doc);
        return res;
    }
    const QString cadena = e.text(QStringLiteral("CADENAORIG")).trimmed();
    // Certificate number, folio and date are taken from the sealed cadena itself, not from
    // columns.
    if (!LeerCamposCadena10(cadena, &r.numCert, &r.folioInt, &r.fechaExp)) {
        res.error = kMsgCadena10.arg(doc);
        return res;
    }
    r.datos.sello = text::vbTrim(e.text(QStringLiteral("SELLO")));
    // The stamp is used only when a UUID is stored; an unstamped 1.0 receipt still gets its file.
    if (!text::vbTrim(e.text(QStringLiteral("UUID"))).isEmpty())
        r.timbre = e.text(QStringLiteral("TIMBRADO")).trimmed().toUtf8();

    QString error, rutaSerie;
    if (!certificadoDeLaSerie(db, serie, doc, r.numCert, carpetaPrograma, &r.datos.certificado, &rutaSerie, &res.error))
        return res;

    // The issuer is read as it stands today, not as it was at sealing. If it has changed, or the
    // row cannot be read, the cadena comparison below decides whether a file is written.
    db::Query emisor = db.query(QStringLiteral("SELECT RFC, CONTRIBUYENTE, CURP FROM VARSIS"));
    if (emisor.ok() && emisor.next()) {
        r.rfcEmisor = texto(emisor.text(QStringLiteral("RFC")));
        r.nomDenRazSocE = cfdi40::normalizarEspacios(shell::LimpiarTextoXML(emisor.text(QStringLiteral("CONTRIBUYENTE"))));
        r.curpE = texto(emisor.text(QStringLiteral("CURP")));
    }

    // The file must carry what was sealed.
    if (GenerarCadenaOriginalRetenciones10(r) != cadena) {
        res.error = kMsgCadenaDistinta10.arg(doc);
        return res;
    }
    const QByteArray xml = GenerarXMLRetenciones10(r, &error);
    if (xml.isEmpty()) {
        res.error = error;
        return res;
    }
    escribirArchivo(xml, ruta, rutaSerie, serie, folio, res);
    return res;
}

// Unlike the 1.0 road, this one demands a stamp and refuses a receipt lacking its UUID or stamp.
ResultadoXml10 ArchivoXMLRetenciones20(db::Db &db, const QString &serie, qint32 folio, const QString &ruta,
                                       const QString &carpetaPrograma)
{
    ResultadoXml10 res;
    const QString doc = serie + QString::number(folio);
    QStringList errores;
    std::optional<Retencion20> r = CargarRetencion20(db, serie, folio, &errores);
    if (!r) {
        res.error = errores.join(u'\n');
        return res;
    }
    db::Query e = db.query(QStringLiteral("SELECT CADENAORIG, SELLO, NOCERTIFICADO, UUID, TIMBRADO FROM DATOSELECTRONICA "
                                          "WHERE SERIE = ? AND FOLIO = ?"),
                           {serie, folio});
    if (!e.ok() || !e.next()) {
        res.error = kMsgTimbre20.arg(doc);
        return res;
    }
    const QString cadena = e.text(QStringLiteral("CADENAORIG")).trimmed();
    const QString uuid = text::vbTrim(e.text(QStringLiteral("UUID")));
    const QString timbrado = e.text(QStringLiteral("TIMBRADO")).trimmed();
    r->sello = text::vbTrim(e.text(QStringLiteral("SELLO")));
    r->noCertificado = text::vbTrim(e.text(QStringLiteral("NOCERTIFICADO")));
    // Gives up the result before the certificate lookup queries the database again; the needed
    // fields were copied out above.
    e = db::Query();
    if (uuid.isEmpty() || timbrado.isEmpty()) {
        res.error = kMsgTimbre20.arg(doc);
        return res;
    }
    QString error;
    // The stamp must agree with the stored UUID and seal before it enters the model.
    if (!cfdi40::RevisarTimbreGuardado(timbrado, uuid, r->sello, doc, &error)) {
        res.error = error;
        return res;
    }
    r->timbre = timbrado.toUtf8();

    QString rutaSerie;
    // Here the certificate number comes from its own column, where 1.0 reads it from the cadena.
    if (!certificadoDeLaSerie(db, serie, doc, r->noCertificado, carpetaPrograma, &r->certificado, &rutaSerie, &res.error))
        return res;

    // The file must carry what was sealed.
    if (GenerarCadenaOriginalRetenciones20(*r) != cadena) {
        res.error = kMsgCadenaDistinta10.arg(doc);
        return res;
    }
    const QByteArray xml = GenerarXMLRetenciones20(*r, &error);
    if (xml.isEmpty()) {
        res.error = error;
        return res;
    }
    escribirArchivo(xml, ruta, rutaSerie, serie, folio, res);
    return res;
}

} // namespace nuv::retenciones
