/*
 * Builds and stores the original string (cadena) of a CFDI 3.3 document, and later rebuilds its
 * XML file from the database. The cadena functions share one transaction that returns the cadena
 * already kept, or loads the document, renders it and inserts the result. ArmarArchivo33 starts
 * from that stored row: it loads the document again and goes on only if the new cadena equals the
 * stored one and the stored seal verifies against it. Only then does it write the XML and, for a
 * stamped file, add the stored stamp and the addenda. The Escribir functions pass its bytes to
 * GuardarEnRutaDeSerie, where an empty array means failure.
 */
#include "cfdi33/Escritor33.h"

#include "cfdi33/Cargador33.h"
#include "cfdi40/Addenda40.h"
#include "cfdi40/ArchivoTimbrado40.h"
#include "cfdi40/ArchivoUTF8.h"
#include "cfdi40/NamespacesComplementos.h"
#include "cfdi40/Render40.h"
#include "platform/crypto/Certificate.h"
#include "platform/crypto/Encoding.h"
#include "platform/crypto/Keys.h"
#include "platform/db/Db.h"
#include "platform/text/Trim.h"
#include "signing/db/CadenaNotas32.h"
#include "signing/db/RegistroSeries.h"
#include "stamping/AlmacenTimbre.h"

#include <QDir>

namespace nuv::cfdi33 {

using text::vbTrim;

namespace {

// Both cadena builders: nothing done for a document that has its
// electronic-data row, the cadena kept with the serie's approved
// certificate number.
ResultadoCadena33 generarCadena33(db::Db &db, const QString &serieArg, qint32 folio, const QString &usuario,
                                  const QString &nombrePC, bool pago)
{
    ResultadoCadena33 r;
    const QString serie = vbTrim(serieArg);
    db::Transaction tx(db);
    if (!tx.ok()) {
        r.error = db.lastError();
        return r;
    }
    db::Query q = db.query(QStringLiteral("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {serie, folio});
    if (!q.ok()) {
        r.error = q.error();
        return r;
    }
    // A second call for the same serie and folio ends here with ok and existia both true and the
    // stored cadena; the document is neither loaded nor rendered again.
    if (q.next()) {
        r.ok = r.existia = true;
        r.cadena = q.text("CADENAORIG");
        return r;
    }
    // Lets go of the finished result before the loader runs its own queries on the same
    // connection.
    q = db::Query();
    const Documento33 d = CargarComprobante33(db, serieArg, folio, LecturaCadena33{pago});
    if (!d.comprobante) {
        r.error = d.errores.join(u' ');
        return r;
    }
    // The electronic-data row of a 3.3 document holds a serie of five characters.
    if (serie.size() > 5) {
        // Counted on the trimmed serie: " ABCDE " passes with 5 characters, "ABCDEF" is refused
        // with 6. The check stands before the inserts, so a refused document leaves no row.
        r.error = QStringLiteral("La serie %1 tiene más de 5 caracteres: no cabe en los datos electrónicos de un CFDI 3.3.").arg(serie);
        return r;
    }
    const QString cadena = cfdi40::GenerarCadenaOriginal40(*d.comprobante);
    // The two inserts and the commit form one chain that stops at the first failure, so the
    // electronic-data row is never committed without its DATOS_RESPONSE row.
    if (!signing::InsertarDatosElectronicos(db, serie, folio, cadena, d.comprobante->noCertificado, usuario, nombrePC) ||
        !db.exec(QStringLiteral("INSERT INTO DATOS_RESPONSE (SERIE, FOLIO) VALUES (?, ?)"), {serie, folio}) || !tx.commit()) {
        r.error = db.lastError();
        return r;
    }
    r.ok = true;
    r.cadena = cadena;
    return r;
}

} // namespace

ResultadoCadena33 GenerarCadenaOriginal33(db::Db &db, const QString &serie, qint32 folio, const QString &usuario,
                                          const QString &nombrePC)
{
    return generarCadena33(db, serie, folio, usuario, nombrePC, false);
}

ResultadoCadena33 GenerarCadenaOriginalPago33(db::Db &db, const QString &serie, qint32 folio, const QString &usuario,
                                              const QString &nombrePC)
{
    return generarCadena33(db, serie, folio, usuario, nombrePC, true);
}

namespace {

// The stored row as ArmarArchivo33 uses it. uuid, sello and noCertificado are trimmed when filled;
// cadena and timbrado stay exactly as stored, because the cadena is compared and verified
// character for character and the stamp goes into the file unchanged.
struct Guardados {
    QString uuid, timbrado, cadena, sello, noCertificado;
};

} // namespace

// Returns the serie's certificate only if its number equals noCertificado; otherwise returns
// nothing and puts the reason in razon, which may be null. A serie whose certificate file was
// replaced after sealing therefore yields no certificate for the older documents.
std::optional<crypto::Certificate> CertificadoQueSello(db::Db &db, const QString &serie, const QString &noCertificado,
                                                       QString *razon)
{
    QString e;
    const auto ser = signing::LeerSerieCsd(db, serie, &e);
    std::optional<crypto::Certificate> cert;
    // The steps run in order and the first to fail sets the message. The file name is checked
    // before it is joined to the program folder, and a certificate that reads well but has another
    // number is reset, so the caller sees it as absent.
    if (!ser)
        e = e.isEmpty() ? QStringLiteral("la serie %1 no está configurada.").arg(serie) : e;
    else if (!signing::NombreArchivoSerieValido(ser->archivoCer))
        e = signing::MensajeNombreArchivoInvalido(ser->archivoCer);
    else if (cert = crypto::Certificate::fromFile(QDir(signing::CarpetaArchivosPrograma()).filePath(ser->archivoCer), &e); !cert)
        e = QStringLiteral("no se puede leer el certificado %1 de la serie (%2).").arg(ser->archivoCer, e);
    else if (cert->certificateNumber() != noCertificado) {
        e = QStringLiteral("se selló con el certificado %1 y la serie tiene ahora el %2.").arg(noCertificado, cert->certificateNumber());
        cert.reset();
    }
    if (!cert && razon)
        *razon = e;
    return cert;
}

// Returns the file's bytes, or an empty array with the reason in error. timbrado selects the
// stamped file, which needs a stored UUID, or the sealed one, which needs the UUID to be blank. It
// writes nothing to disk.
QByteArray ArmarArchivo33(db::Db &db, const QString &serieArg, qint32 folio, bool timbrado, QString *error)
{
    const QString serie = vbTrim(serieArg);
    const QString doc = serie + QString::number(folio);
    auto falla = [&](const QString &por) {
        if (error)
            *error = QStringLiteral("No se escribe el XML del documento %1: %2").arg(doc, por);
        return QByteArray();
    };
    QString e;
    const auto ser = signing::LeerSerieCsd(db, serie, &e);
    if (!ser)
        return falla(e.isEmpty() ? QStringLiteral("la serie %1 no está configurada.").arg(serie) : e);

    db::Query q = db.query(QStringLiteral("SELECT UUID, TIMBRADO, CADENAORIG, SELLO, NOCERTIFICADO FROM DATOSELECTRONICA "
                                          "WHERE SERIE = ? AND FOLIO = ?"),
                           {serie, folio});
    if (!q.ok())
        return falla(QStringLiteral("no se pudieron leer sus datos electrónicos (%1).").arg(q.error()));
    if (!q.next())
        return falla(QStringLiteral("no tiene cadena original ni sello guardados."));
    const Guardados g{vbTrim(q.text("UUID")), q.text("TIMBRADO"), q.text("CADENAORIG"), vbTrim(q.text("SELLO")),
                      vbTrim(q.text("NOCERTIFICADO"))};
    q = db::Query();
    if (timbrado && g.uuid.isEmpty())
        return falla(QStringLiteral("no está timbrado, y los CFDI 3.3 ya no se pueden timbrar."));
    if (!timbrado && !g.uuid.isEmpty())
        return falla(QStringLiteral("ya está timbrado: su archivo es el XML timbrado."));
    if (g.cadena.isEmpty() || g.sello.isEmpty() || g.noCertificado.isEmpty())
        return falla(QStringLiteral("no tiene guardados su cadena original, su sello y el número de su certificado."));
    if (timbrado && !cfdi40::RevisarTimbreGuardado(g.timbrado, g.uuid, g.sello, doc, &e))
        return falla(e);

    // The certificate that sealed it: the series' file, when it is still that one.
    const auto cert = CertificadoQueSello(db, serie, g.noCertificado, &e);
    if (!cert)
        return falla(e);

    // The document as the 3.3 cadena read it; then as stored, for one sealed so.
    Documento33 d = CargarComprobante33(db, serie, folio, true, true);
    if (!d.comprobante)
        return falla(d.errores.join(u' '));
    bool igual = cfdi40::GenerarCadenaOriginal40(*d.comprobante) == g.cadena;
    if (!igual && d.conApostrofes) {
        Documento33 tal = CargarComprobante33(db, serie, folio, false, true);
        if (tal.comprobante && cfdi40::GenerarCadenaOriginal40(*tal.comprobante) == g.cadena) {
            // The reading that matched replaces the first, so the XML below carries the same
            // values that were sealed.
            d = std::move(tal);
            igual = true;
        }
    }
    if (!igual)
        return falla(QStringLiteral("sus datos cambiaron después de sellarlo (la cadena original ya no es la guardada)."));
    // Matching the cadena shows the data is unchanged; this shows the seal belongs to it. The
    // signature covers the cadena's UTF-8 bytes with SHA-256, and a seal that does not decode as
    // base64 is refused with the same message.
    const auto firma = crypto::base64Decode(g.sello);
    if (!firma || !crypto::verify(cert->publicKey(), g.cadena.toUtf8(), *firma, crypto::DigestAlgorithm::Sha256))
        return falla(QStringLiteral("el sello guardado no corresponde a su cadena original con el certificado %1.").arg(g.noCertificado));

    // Bound only after d is settled. The fields set below come after the cadena comparison, which
    // must see the document as it was loaded.
    cfdi40::Comprobante40 &c = *d.comprobante;
    // The file's serie is the document's, without blanks around.
    c.serie = serie;
    c.noCertificado = g.noCertificado;
    c.certificado = cert->base64();
    c.sello = g.sello;
    c.complementoPorNodo33 = !timbrado;
    QByteArray bytes = cfdi40::GenerarXMLComprobante40(c, &e);
    if (bytes.isEmpty())
        return falla(e);

    // The file before the stamp is the sealed document alone, as written:
    // no addenda, no new indentation.
    if (!timbrado)
        return bytes;

    // The stored stamp as it is, last in cfdi:Complemento; a payment
    // receipt's stamp has its own line after two tabs. Then the addenda.
    const bool pago = c.tipoDeComprobante == u"P";
    const auto conTimbre = stamping::InsertarTimbre(bytes, g.timbrado.toUtf8(), &e, pago ? 2 : -1);
    if (!conTimbre)
        return falla(QStringLiteral("su timbre no se puede poner en el documento: %1").arg(e));
    bytes = *conTimbre;
    // The addenda is joined after the stamp is in place. A failure here passes on the message as
    // it came, without the prefix that falla adds.
    QByteArray addenda, final;
    const auto escritor = pago ? cfdi40::EscritorAddenda::Pagos10 : cfdi40::EscritorAddenda::Comprobante33;
    if (!cfdi40::GenerarXMLAddenda(db, serie, folio, &addenda, &e, escritor)
        || !cfdi40::UnirAddenda(bytes, addenda, doc, &final, &e)) {
        if (error)
            *error = e;
        return {};
    }
    // Payment receipts leave before the indentation is redone, which keeps the stamp's own line
    // and tabs.
    if (pago)
        return final;
    // An invoice's or note's file gets its complements' declarations on the
    // root and one indentation throughout; one that does not parse stays as
    // it was written.
    const QByteArray restaurado = cfdi40::TextoConNamespacesRestaurados(final);
    return restaurado.isEmpty() ? final : restaurado;
}

// Writes to rutaSalida, or to the path built from the serie's configured folder when rutaSalida is
// blank. Empty bytes return false without touching error, so the message set by the function that
// built them survives.
bool GuardarEnRutaDeSerie(db::Db &db, const QString &serieArg, qint32 folio, const QString &rutaSalida, const QByteArray &bytes,
                          QString *error)
{
    if (bytes.isEmpty())
        return false;
    const QString serie = vbTrim(serieArg);
    QString ruta = vbTrim(rutaSalida);
    if (ruta.isEmpty()) {
        const auto ser = signing::LeerSerieCsd(db, serie);
        if (!ser) {
            if (error)
                *error = QStringLiteral("La serie %1 no está configurada.").arg(serie);
            return false;
        }
        ruta = cfdi40::RutaArchivoCFDI40(ser->ruta, serie, folio);
    }
    // The UTF-8 mark is added here, at writing time, and not by ArmarArchivo33.
    return cfdi40::GuardarArchivo(ruta, cfdi40::ConMarcaUtf8(bytes), error);
}

// ArmarArchivo33 runs first, as an argument, and both calls share error: if it fails, its empty
// result stops the write and its reason reaches the caller.
bool EscribirArchivoTimbrado33(db::Db &db, const QString &serie, qint32 folio, const QString &rutaSalida, QString *error)
{
    return GuardarEnRutaDeSerie(db, serie, folio, rutaSalida, ArmarArchivo33(db, serie, folio, true, error), error);
}

bool EscribirArchivoSellado33(db::Db &db, const QString &serie, qint32 folio, const QString &rutaSalida, QString *error)
{
    return GuardarEnRutaDeSerie(db, serie, folio, rutaSalida, ArmarArchivo33(db, serie, folio, false, error), error);
}

} // namespace nuv::cfdi33
