/*
 * Picks the stored bytes of a sealed document, adds the addenda and saves the file.
 * EscribirArchivoTimbrado40 settles the series and the path, then takes its base from the caller
 * or from leerBase, which falls back to reconstruir when the row holds no usable XML. UnirAddenda
 * joins base and addenda and parses what it joined, so a bad splice is caught before the disk is
 * touched. Errors travel up as text through *error, which the inner functions write without a null
 * check; the writer gives them a string of its own. The namespace repair of a rebuilt file comes
 * last because it works on the file already saved.
 */
#include "cfdi40/ArchivoTimbrado40.h"

#include "cfdi40/Addenda40.h"
#include "cfdi40/ArchivoUTF8.h"
#include "cfdi40/Cargador40.h"
#include "cfdi40/NamespacesComplementos.h"
#include "cfdi40/Render40.h"
#include "platform/crypto/Certificate.h"
#include "platform/crypto/Encoding.h"
#include "platform/crypto/Keys.h"
#include "platform/db/Db.h"
#include "stamping/AlmacenTimbre.h"
#include "platform/text/Trim.h"
#include "platform/xml/Dom.h"
#include "signing/db/RegistroSeries.h"

#include <QDir>

namespace nuv::cfdi40 {

namespace {

// Compared with the namespace URI and not with a prefix, so the stamp is recognised whatever
// prefix it was stored with.
const QString kUriTfd = QStringLiteral("http://www.sat.gob.mx/TimbreFiscalDigital");
// Searched for as literal bytes; this works because raizDeComprobante accepts no other prefix than
// cfdi on the root.
const QByteArray kFinComprobante = "</cfdi:Comprobante>";

// One DATOSELECTRONICA row as leerBase reads it: uuid, sello and noCertificado come trimmed, while
// cadena and the XML texts stay exactly as stored, since the cadena is compared character by
// character.
struct DatosElectronicos {
    QString uuid, timbrado, cadena, sello, noCertificado, xmlSellado, xmlTimbrado;
};

// The lines go right before the last end tag given, on lines of their own.
QByteArray insertarAntesDe(const QByteArray &base, const QByteArray &fin, const QByteArray &lineas)
{
    // The root's own end tag is the last one. When it is not found the empty result does not
    // parse, and UnirAddenda reports that as its error.
    const qsizetype i = base.lastIndexOf(fin);
    if (i < 0)
        return {};
    // Steps back over the end tag's indentation so the tag keeps it: with two blanks before the
    // tag, the lines go in before those blanks, at the start of that line.
    qsizetype inicio = i;
    while (inicio > 0 && (base[inicio - 1] == '\t' || base[inicio - 1] == ' '))
        --inicio;
    QByteArray r = base.left(inicio);
    if (!r.isEmpty() && !r.endsWith('\n'))
        r += "\r\n";
    return r + lineas + base.mid(inicio);
}

// Looks at direct children only, by their prefixed name; an element of the same name deeper in the
// tree does not count.
QList<xml::Node> hijosLlamados(const xml::Node &padre, const QString &nombre)
{
    QList<xml::Node> r;
    for (xml::Node h = padre.firstChildElement(); h; h = h.nextSiblingElement())
        if (h.name() == nombre)
            r << h;
    return r;
}

// Both conditions are needed: the prefix for the byte search of the end tag and the child names,
// the namespace to admit only the two versions known here.
bool raizDeComprobante(const QString &nombre, const QString &espacio)
{
    return nombre == u"cfdi:Comprobante" && (espacio == kEspacioCfdi.uri || espacio == kEspacioCfdi33.uri);
}

bool esComprobante(const xml::Document &d)
{
    return !d.isNull() && raizDeComprobante(d.root().name(), d.root().namespaceUri());
}

bool revisarTimbre(const DatosElectronicos &f, const QString &doc, QString *error)
{
    return RevisarTimbreGuardado(f.timbrado, f.uuid, f.sello, doc, error);
}

} // namespace

bool RevisarTimbreGuardado(const QString &timbrado, const QString &uuid, const QString &sello, const QString &doc,
                           QString *error)
{
    QString e;
    // The stamp is stored as a fragment, so it gets a wrapper root that declares xsi, which the
    // fragment may use without declaring. Any other prefix must be declared in the fragment
    // itself.
    const xml::Document d = xml::Document::parse(
        "<w xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">" + timbrado.toUtf8() + "</w>", &e);
    const QList<xml::Node> hijos = d.isNull() ? QList<xml::Node>{} : d.root().childElements();
    // Comparing the two texts refuses stray text beside the element, which counting child elements
    // would not notice.
    const bool uno = hijos.size() == 1 && hijos[0].localName() == u"TimbreFiscalDigital" && hijos[0].namespaceUri() == kUriTfd &&
                     d.root().text().trimmed() == hijos[0].text().trimmed();
    if (!uno) {
        *error = QStringLiteral("El timbre guardado del documento %1 no es un tfd:TimbreFiscalDigital%2")
                     .arg(doc, e.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + e);
        return false;
    }
    // The UUID is hexadecimal and may differ in case; the seal is base64, where case matters, so
    // it must match exactly.
    if (hijos[0].attribute(QStringLiteral("UUID")).compare(uuid, Qt::CaseInsensitive) != 0 ||
        hijos[0].attribute(QStringLiteral("SelloCFD")) != sello) {
        *error = QStringLiteral("El timbre guardado del documento %1 no corresponde a su UUID y su sello.").arg(doc);
        return false;
    }
    return true;
}

namespace {

// For rows stored before the sealed XML was kept: the document is rebuilt
// from its tables and accepted only when it is the one that was sealed.
bool reconstruir(db::Db &db, const signing::SerieCsd &ser, const QString &serie, qint32 folio, const DatosElectronicos &f,
                 const CargadorDocumento40 &cargar, QByteArray *xml, QString *error)
{
    const QString doc = serie + QString::number(folio);
    auto falla = [&](const QString &por) {
        *error = QStringLiteral("El XML del documento %1 no se puede reconstruir: %2").arg(doc, por);
        return false;
    };
    // A row without UUID is rebuilt as sealed only. With one, the stamp is checked before the
    // costlier load, and its own message is kept instead of the one falla forms.
    const bool conTimbre = !f.uuid.isEmpty();
    if (conTimbre && !revisarTimbre(f, doc, error))
        return false;
    DocumentoCargado d = cargar ? cargar(db, serie, folio) : CargarComprobante40(db, serie, folio);
    if (!d.comprobante)
        return falla(d.errores.join(u' '));
    Comprobante40 &c = *d.comprobante;

    // The name comes from the series record and is joined to the program's folder below, so it is
    // checked before it becomes a path.
    if (!signing::NombreArchivoSerieValido(ser.archivoCer))
        return falla(signing::MensajeNombreArchivoInvalido(ser.archivoCer));
    QString e;
    const auto cert = crypto::Certificate::fromFile(QDir(signing::CarpetaArchivosPrograma()).filePath(ser.archivoCer), &e);
    if (!cert)
        return falla(QStringLiteral("no se puede leer el certificado %1 de la serie (%2).").arg(ser.archivoCer, e));
    // A row with no certificate number stored skips this comparison; the cadena and the seal below
    // still have to match.
    if (!f.noCertificado.isEmpty() && cert->certificateNumber() != f.noCertificado)
        return falla(QStringLiteral("se selló con el certificado %1 y la serie tiene ahora el %2.")
                         .arg(f.noCertificado, cert->certificateNumber()));
    // Must be set before the cadena is generated, because the certificate number is part of it.
    // The certificate and the seal are not, but the XML needs them.
    c.noCertificado = cert->certificateNumber();
    c.certificado = cert->base64();
    c.sello = f.sello;
    if (GenerarCadenaOriginal40(c) != f.cadena)
        return falla(QStringLiteral("sus datos cambiaron después de sellarlo (la cadena original ya no es la guardada)."));
    // Verifies over the stored cadena, which the step before proved equal to the rebuilt one, so
    // the seal covers the rebuilt data too.
    const auto firma = crypto::base64Decode(f.sello);
    if (!firma || !crypto::verify(cert->publicKey(), f.cadena.toUtf8(), *firma, crypto::DigestAlgorithm::Sha256))
        return falla(QStringLiteral("el sello guardado no corresponde a su cadena original con el certificado de la serie."));

    QByteArray bytes = GenerarXMLComprobante40(c, &e);
    if (bytes.isEmpty())
        return falla(e);
    if (conTimbre) {
        // The same splice the stamp storage makes on the stored sealed bytes.
        const auto conTimbreBytes = stamping::InsertarTimbre(bytes, f.timbrado.toUtf8(), &e);
        if (!conTimbreBytes)
            return falla(QStringLiteral("su timbre no se puede poner en el documento: %1").arg(e));
        bytes = *conTimbreBytes;
        const xml::Document hecho = xml::Document::parse(bytes, &e);
        const QList<xml::Node> complementos =
            esComprobante(hecho) ? hijosLlamados(hecho.root(), QStringLiteral("cfdi:Complemento")) : QList<xml::Node>{};
        // Anything but exactly one cfdi:Complemento gives an empty list, and so the failure below;
        // so does a result that did not parse.
        const QList<xml::Node> ultimos = complementos.size() == 1 ? complementos[0].childElements() : QList<xml::Node>{};
        if (ultimos.isEmpty() || ultimos.last().localName() != u"TimbreFiscalDigital" || ultimos.last().namespaceUri() != kUriTfd)
            return falla(QStringLiteral("su timbre no queda dentro de cfdi:Complemento. %1").arg(e));
    }
    *xml = bytes;
    return true;
}

} // namespace

bool UnirAddenda(const QByteArray &base, const QByteArray &addenda, const QString &doc, QByteArray *final, QString *error)
{
    QString e;
    // A stamped XML just stored on this thread was read then: its root is known.
    const auto raiz = stamping::RaizTimbradoLeida(base);
    if (raiz ? !raizDeComprobante(raiz->first, raiz->second) : !esComprobante(xml::Document::parse(base, &e))) {
        *error = QStringLiteral("El XML guardado del documento %1 no es un cfdi:Comprobante legible%2")
                     .arg(doc, e.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + e);
        return false;
    }
    // With no lines nothing is inserted, so base is returned byte for byte and is not searched for
    // an addenda of its own.
    if (addenda.isEmpty()) {
        *final = base;
        return true;
    }
    const QByteArray r = insertarAntesDe(base, kFinComprobante, addenda);
    const xml::Document hecho = xml::Document::parse(r, &e);
    const QList<xml::Node> addendas =
        esComprobante(hecho) ? hijosLlamados(hecho.root(), QStringLiteral("cfdi:Addenda")) : QList<xml::Node>{};
    // The addenda must be the only one and the root's last child. A base that already had one
    // gives two here and gets its own message; *final is left untouched.
    if (addendas.size() != 1 || !(addendas[0] == hecho.root().childElements().last())) {
        *error = QStringLiteral("La addenda del documento %1 no se puede agregar a su XML%2")
                     .arg(doc, addendas.size() > 1 ? QStringLiteral(": el XML guardado ya trae una addenda.")
                                                   : (e.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + e));
        return false;
    }
    *final = r;
    return true;
}

// Serie "A" and folio 12 name the file A12.xml.
QString RutaArchivoCFDI40(const QString &rutaSerie, const QString &serie, qint32 folio)
{
    return signing::RutaDocumentoSerie(rutaSerie, serie + QString::number(folio) + QStringLiteral(".xml"));
}

namespace {

// The document's stored bytes: the stamped XML, else the sealed one; only
// older rows are rebuilt (*reconstruido).
bool leerBase(db::Db &db, const signing::SerieCsd &ser, const QString &serie, qint32 folio,
              const CargadorDocumento40 &cargar, QByteArray *base, bool *reconstruido, QString *error)
{
    const QString doc = serie + QString::number(folio);
    auto falla = [&](const QString &por) {
        *error = por;
        return false;
    };
    db::Query q = db.query(QStringLiteral("SELECT UUID, TIMBRADO, CADENAORIG, SELLO, NOCERTIFICADO, XMLSELLADO, XMLTIMBRADO "
                                          "FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                           {serie, folio});
    if (!q.ok())
        return falla(QStringLiteral("No se pudieron leer los datos electrónicos del documento %1: %2").arg(doc, q.error()));
    if (!q.next())
        return falla(QStringLiteral("El documento %1 no tiene cadena original ni sello guardados: genérelo antes de escribir su XML.")
                         .arg(doc));
    const DatosElectronicos f{text::vbTrim(q.text("UUID")), q.text("TIMBRADO"),     q.text("CADENAORIG"),
                              text::vbTrim(q.text("SELLO")), text::vbTrim(q.text("NOCERTIFICADO")), q.text("XMLSELLADO"),
                              q.text("XMLTIMBRADO")};
    // Lets go of the finished query before a rebuild runs its own on the same connection.
    q = db::Query();

    // The stored bytes are the document; only older rows are rebuilt.
    if (!f.xmlTimbrado.trimmed().isEmpty()) {
        *base = f.xmlTimbrado.toUtf8();
    } else if (!f.uuid.isEmpty() || f.xmlSellado.trimmed().isEmpty()) {
        // Reached also when a sealed XML is stored but the row has a UUID: those bytes lack the
        // stamp, so writing them would lose it. Without UUID, only a blank XMLSELLADO leads here.
        if (!reconstruir(db, ser, serie, folio, f, cargar, base, error))
            return false;
        *reconstruido = true;
    } else {
        *base = f.xmlSellado.toUtf8();
    }
    return true;
}

} // namespace

bool EscribirArchivoTimbrado40(db::Db &db, const QString &serieArg, qint32 folio, const QString &rutaSalida, QString *error,
                               QStringList *avisos, const CargadorDocumento40 &cargar, const signing::SerieCsd *serieLeida,
                               const QByteArray *timbradoGuardado)
{
    const QString serie = text::vbTrim(serieArg);
    const QString doc = serie + QString::number(folio);
    QString e;
    auto falla = [&](const QString &por) {
        if (error)
            *error = por;
        return false;
    };
    // The caller's record is used only when its trimmed name is this series; otherwise the series
    // is read again.
    const std::optional<signing::SerieCsd> ser =
        serieLeida && text::vbTrim(serieLeida->serie) == serie ? std::optional(*serieLeida) : signing::LeerSerieCsd(db, serie, &e);
    // An empty message means the read worked and found no such series; otherwise the read's own
    // error is passed on.
    if (!ser)
        return falla(e.isEmpty() ? QStringLiteral("La serie %1 no está configurada: no se escribe el XML del documento %2.").arg(serie, doc)
                                 : e);
    if (!cargar && !TablasPorTipoDocumento(ser->tipoDocumento))
        return falla(QStringLiteral("La serie %1 no es de facturas, notas o traslados (\"%2\"): no se escribe el XML del documento %3.")
                         .arg(serie, ser->tipoDocumento, doc));
    const QString ruta = text::vbTrim(rutaSalida).isEmpty() ? RutaArchivoCFDI40(ser->ruta, serie, folio) : text::vbTrim(rutaSalida);

    QByteArray base;
    bool reconstruido = false;
    // Given bytes skip the row altogether, and reconstruido stays false, so the saved file gets no
    // namespace repair.
    if (timbradoGuardado && !timbradoGuardado->isEmpty()) {
        base = *timbradoGuardado;
    } else if (!leerBase(db, *ser, serie, folio, cargar, &base, &reconstruido, &e)) {
        return falla(e);
    }

    QByteArray addenda, final;
    // The addenda is generated and joined before anything is saved, so a failure in either leaves
    // an existing file as it was.
    if (!GenerarXMLAddenda(db, serie, folio, &addenda, &e) || !UnirAddenda(base, addenda, doc, &final, &e))
        return falla(e);
    if (!GuardarArchivo(ruta, ConMarcaUtf8(final), &e))
        return falla(e);
    // Only a rebuilt file is repaired. By now the file exists, so a failure is a warning, dropped
    // when the caller passed no list, and the result is still true.
    if (reconstruido && !RestaurarNamespacesXML(ruta, &e) && avisos)
        avisos->append(e);
    return true;
}

} // namespace nuv::cfdi40
