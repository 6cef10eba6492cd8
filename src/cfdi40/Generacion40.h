#pragma once
// Generation of a saved invoice, note or transfer up to its sealed XML file:
// load the document once, refuse it when it cannot be built, build the
// cadena, seal it, store the electronic-data row and write the file.
// Stamping and printing plug in through the hooks.

#include "cfdi40/Cargador40.h"
#include "stamping/ContratoPac.h"

#include <QStringList>
#include <functional>

namespace nuv::db {
class Db;
}
namespace nuv::signing {
class RegistroSeries;
struct CredencialesSerie;
} // namespace nuv::signing

namespace nuv::cfdi40 {

class CatalogosReglas;

enum class ModoGeneracion { Generar = 1, VistaPrevia = 2 };

struct ContextoGeneracion {
    const signing::RegistroSeries *series = nullptr; // key, certificate and password of the series
    QString usuario;         // QUIEN, as logged in: longer than its 15 characters is refused
    QString equipo;          // DONDE (15 characters)
    QString rutaXml;         // the file to write; empty: serie + folio + ".xml" in the series' folder
    CargadorDocumento40 cargar; // empty: CargarComprobante40
    // Generar, outside a batch: an XML file that cannot be written does not
    // stop the document. Its sealed bytes are stored with its row, it is
    // marked generated and printed, and no PAC is asked (it stays unstamped,
    // to be stamped later); the write error is the stamping's answer.
    bool sigueSinArchivo = false;
};

struct GanchosGeneracion {
    // Stamps the document whose sealed XML has just been stored with it
    // (DATOSELECTRONICA.XMLSELLADO); the stamping reads those bytes itself.
    // Once stamped, the final file (stamped bytes and addenda) replaces the
    // sealed one.
    std::function<stamping::ResultadoTimbrado(const QString &serie, qint32 folio)> timbrar;
    // Prints the document (after the generated mark, stamped or not); the
    // header's complement code chooses the layout. It only reads the
    // database: its reads share one snapshot where the engine gives one.
    std::function<void(const TablasDocumento &tablas, const QString &serie, qint32 folio, const QString &complemento,
                       ModoGeneracion modo)>
        imprimir;
};

struct ResultadoGeneracion {
    bool ok = false;
    QStringList errores; // why nothing was sealed or written
    QString cadena;
    QString sello;
    QString rutaXml;     // the written file (Generar)
    bool timbrado = false; // a UUID is stored with the document
    stamping::ResultadoTimbrado timbre; // what the stamping answered
    QStringList avisos;  // after the stamp: what failed apart (final file, QR)
};

// Generar works on a document only while this connection holds its claim
// (ReservaDocumento): one another workstation is generating or stamping is
// left to it, with kMsgDocumentoEnOtroEquipo and nothing written.
// A document stored with its stamp is not sealed again: Generar finishes it
// (final file from the stored stamp, QR image, generated mark, printout). A
// document a PAC may hold a stamp of (stamping::PacQuizaTimbro) is not sealed
// again either: its stored sealed bytes go back to that PAC through the
// stamping hook.
ResultadoGeneracion GenerarCFDI(db::Db &db, const ContextoGeneracion &ctx, const QString &serie, qint32 folio,
                                ModoGeneracion modo, const GanchosGeneracion &ganchos = {});

// Seals a loaded document with its series' credentials: certificate,
// cadena and seal (and *xml, when given, the sealed file's bytes from the
// same walk). The model gets its Sello and Certificado; *digesto the
// hex SHA-256 the seal carries. Errors in *errores.
// A 4.0 document is first checked against the SAT's rules (ReglasSat40)
// with the given catalogues (null: the document's own currency only).
// soloRevisar: only whether it would seal is wanted; where the key batch
// open on this thread can tell the seal would verify, nothing is signed and
// the model gets no Sello. cadenaUtf8 (when given): the cadena as the bytes
// it was written in, the UTF-8 form of *cadena.
bool SellarComprobante40(Comprobante40 &c, const signing::CredencialesSerie &cred, QString *cadena, QString *digesto,
                         QStringList *errores, QByteArray *xml = nullptr, const CatalogosReglas *catalogos = nullptr,
                         bool soloRevisar = false, QByteArray *cadenaUtf8 = nullptr);

// Everything GenerarCFDI checks before it writes: the saved document loads
// with every required value and sound complements, the series' certificate
// and key are readable, the password opens the key and the key seals for
// the certificate. Writes nothing; the reasons, empty when it would seal.
QStringList RevisarAntesDeSellar(db::Db &db, const signing::RegistroSeries *series, const QString &serie, qint32 folio,
                                 const CargadorDocumento40 &cargar = {});

inline const QString kMsgDocumentoTimbrado =
    QStringLiteral("El documento %1 ya está timbrado: su CFDI no se vuelve a generar.");

} // namespace nuv::cfdi40
