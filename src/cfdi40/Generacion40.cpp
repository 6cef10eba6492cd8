#include "cfdi40/Generacion40.h"

#include "cfdi40/ArchivoTimbrado40.h"
#include "cfdi40/ArchivoUTF8.h"
#include "cfdi40/LoteGeneracion40.h"
#include "cfdi40/Render40.h"
#include "cfdi40/ReservaDocumento.h"
#include "cfdi40/ReglasSat40.h"
#include "cfdi40/Validacion40.h"
#include "platform/crypto/Certificate.h"
#include "platform/db/Db.h"
#include "platform/db/LecturaUnica.h"
#include "platform/text/Trim.h"
#include "platform/crypto/Encoding.h"
#include "signing/Sello.h"
#include "signing/ValidacionCertificado.h"
#include "signing/db/RegistroSeries.h"
#include "stamping/AlmacenTimbre.h"
#include "stamping/Despachador.h"
#include "stamping/TextoQR.h"

#include <optional>


namespace nuv::cfdi40 {

namespace {

// SellarComprobante40. textos, when given: with revisados, the texts of this
// very document that an earlier call rendered and found sound (the walk and
// the checks are not repeated); otherwise it receives the texts once every
// check passed.
bool sellar(Comprobante40 &c, const signing::CredencialesSerie &cred, QString *cadena, QString *digesto,
            QStringList *errores, QByteArray *xml, const CatalogosReglas *catalogos, bool soloRevisar,
            QByteArray *cadenaUtf8, TextosDocumento *textos, bool revisados)
{
    QString e;
    // The certificate's forms are worked out once per certificate file.
    const auto cert = cred.rutaCer.isEmpty() ? std::nullopt : signing::CertificadoDeSello(cred.rutaCer, &e);
    if (!cert) {
        errores->append(QStringLiteral("No se puede leer el certificado de la serie %1 (%2).").arg(c.serie, cred.rutaCer));
        return false;
    }
    if (cert->numero != c.noCertificado) {
        errores->append(QStringLiteral("El número de certificado de la serie %1 (%2) no corresponde a su certificado (%3).")
                            .arg(c.serie, c.noCertificado, cert->numero));
        return false;
    }
    // A document no PAC would stamp with this certificate is not sealed.
    if (const QStringList r = signing::RevisarCertificadoDelDocumento(*cert, c.serie, c.emisor.rfc, c.fecha);
        !r.isEmpty()) {
        errores->append(r);
        return false;
    }
    // The texts handed in were written with the certificate the document
    // carries then; another one in the file since needs them written anew.
    revisados = revisados && textos && c.certificado == cert->base64;
    c.certificado = cert->base64;
    TextosDocumento propios;
    TextosDocumento &t = revisados ? *textos : propios;
    if (!revisados) {
        // What a PAC would refuse is refused here, before anything is sealed.
        // Both texts, the checks of what is written and (for a 4.0 document)
        // the SAT rules' tree come from one walk; the seal goes into the XML
        // once it exists. What the document lacks is told before the rules
        // it breaks.
        RevisionComprobante40 revision;
        QStringList reglas;
        if (c.version == u"4.0")
            reglas = MensajesReglas(RevisarReglasSat40(c, catalogos, &t, &e, &revision.salida()));
        else
            t = GenerarTextos40(c, &e, &revision.salida());
        if (const QStringList invalidos = revision.errores(c); !invalidos.isEmpty()) {
            errores->append(invalidos);
            return false;
        }
        if (!reglas.isEmpty()) {
            errores->append(reglas);
            return false;
        }
        if (t.xml.isEmpty()) {
            errores->append(QStringLiteral("No se pudo formar el XML del documento: %1").arg(e));
            return false;
        }
        if (textos)
            *textos = t;
    }
    if (cadenaUtf8)
        *cadenaUtf8 = t.cadena;
    if (soloRevisar && !xml && signing::SellariaSinFirmar(cred, *cert)) {
        *cadena = QString::fromUtf8(t.cadena);
        return true;
    }
    // Checked against the certificate the checks above read.
    const signing::SelloDocumento s = signing::SellarDocumento(t.cadena, cred, *cert);
    if (!s.guardar) {
        for (const auto &a : s.avisos)
            errores->append(a.texto);
        if (s.avisos.isEmpty())
            errores->append(signing::kMsgSelloVacio);
        return false;
    }
    c.sello = s.sello;
    *cadena = QString::fromUtf8(t.cadena);
    // The digest the seal carries goes to CERTIFICADO, as the seal step stores it.
    if (digesto)
        *digesto = s.certificado;
    if (xml) {
        if (!t.ponerSello(s.sello)) {
            errores->append(QStringLiteral("No se pudo poner el sello en el XML del documento."));
            return false;
        }
        *xml = std::move(t.xml);
    }
    return true;
}

} // namespace

bool SellarComprobante40(Comprobante40 &c, const signing::CredencialesSerie &cred, QString *cadena, QString *digesto,
                         QStringList *errores, QByteArray *xml, const CatalogosReglas *catalogos, bool soloRevisar,
                         QByteArray *cadenaUtf8)
{
    return sellar(c, cred, cadena, digesto, errores, xml, catalogos, soloRevisar, cadenaUtf8, nullptr, false);
}

namespace {

// A batch of many documents is open on this thread: its documents' files and
// rows wait for its end (a document generated alone writes them as it goes).
bool enLoteDeVarios()
{
    return LoteGeneracion40Abierto() && !LoteGeneracion40DeUnDocumento();
}

// What the electronic-data row of a sealed document stores.
struct FilaElectronica {
    QString serie;
    qint32 folio = 0;
    QString cadena;
    // The cadena's UTF-8 bytes as written (null: bound from `cadena`):
    // stored as they are, without a trip through UTF-16.
    QByteArray cadenaUtf8;
    QString sello;
    QString digesto;
    QString noCertificado;
    // UTF-8 as written, shared with the file's bytes: a byte-order mark at
    // its start is left out where it is stored (GuardarDatosElectronicos).
    QByteArray xmlSellado;
    QString quien; // QUIEN (15 characters: a longer login is refused)
    QString donde; // DONDE (15 characters)
    // What the read before generation found: the electronic-data row and
    // the attempt's row exist.
    bool existia = true;
    bool conRespuesta = false;
    // Stored when a batch ends: a row found there by then (made by an
    // earlier document of the same batch, or meanwhile) is rebuilt where it
    // stands, as a row the read had found.
    bool alFinDelLote = false;
};

FilaElectronica filaElectronica(const ContextoGeneracion &ctx, const Comprobante40 &c, const QString &cadena,
                                QByteArray cadenaUtf8, const QString &digesto, QByteArray xmlSellado)
{
    return {c.serie,         c.folio, cadena, std::move(cadenaUtf8), c.sello, digesto, c.noCertificado,
            std::move(xmlSellado), ctx.usuario, ctx.equipo.left(15)};
}

bool MarcarGenerado(db::Db &db, const QString &encabezado, const QString &serie, qint32 folio, QStringList *errores)
{
    // The table name comes from the fixed list of TablasPorTipoDocumento;
    // its statement is formed once per table while the thread goes on
    // with the same one (the text depends on the name alone).
    thread_local QString tabla, sql;
    if (sql.isEmpty() || tabla != encabezado) {
        tabla = encabezado;
        sql = QStringLiteral("UPDATE %1 SET GENFACTURA = 'A' WHERE SERIE = ? AND FOLIO = ?").arg(encabezado);
    }
    if (db.exec(sql, {serie, folio}))
        return true;
    errores->append(QStringLiteral("No se pudo marcar el documento como generado: %1").arg(db.lastError()));
    return false;
}

// The statements that write the electronic-data row, for the engine's
// "now": formed once, not per document.
struct TextosElectronica {
    QString ahora;
    QString insercion;
    QString actualizacion;
};

const TextosElectronica &textosElectronica(const QString &ahora)
{
    thread_local TextosElectronica t;
    if (t.ahora != ahora || t.insercion.isEmpty())
        t = {ahora,
             QStringLiteral("INSERT INTO DATOSELECTRONICA (FOLIO, SERIE, ANIOAPROB, NOAPROB, CADENAORIG, SELLO, CERTIFICADO, "
                            "SERIECERTIFICADO, QUE, QUIEN, CUANDO, DONDE, POLIZA, NOCERTIFICADO, MOLVEDA, NOFOLIOS, GENERADOS, "
                            "TIMBRADO, SELLOSAT, CERTIFICADOSAT, FECHATIMBRADO, UUID, IMGCBBPAC, ACUSECANCELACION, "
                            "CODIGOCANCELACION, XMLSELLADO) VALUES (?, ?, 0, '', ?, ?, ?, '', 'A', ?, %1, ?, 0, ?, 0, 0, 0, '', "
                            "'', '', '', '', NULL, '', '', ?) ON CONFLICT DO NOTHING")
                 .arg(ahora),
             QStringLiteral("UPDATE DATOSELECTRONICA SET CADENAORIG = ?, SELLO = ?, CERTIFICADO = ?, NOCERTIFICADO = ?, "
                            "XMLSELLADO = ?, XMLTIMBRADO = NULL, QUIEN = ?, CUANDO = %1, DONDE = ? "
                            "WHERE SERIE = ? AND FOLIO = ? AND TRIM(COALESCE(UUID, '')) = ''")
                 .arg(ahora)};
    return t;
}

QString noGuardado(const FilaElectronica &f, const QString &que)
{
    return QStringLiteral("No se pudieron guardar los datos electrónicos del documento %1: %2")
        .arg(f.serie + QString::number(f.folio), que);
}

// The electronic-data row of the document, born or rebuilt with its cadena,
// seal and sealed XML, and its attempt's row, in one transaction; with
// `encabezado`, the document's generated mark too. A stamped document is
// never rebuilt. What the read before generation found decides which
// statement goes first; each one holds only while the rows are still as it
// found them. A row found gone is born; a row born since the read is
// another workstation's generation (one that does not claim its documents)
// and is left to it. With `abierta`, the transaction is left open there,
// uncommitted, for the stamping that follows
// (stamping::EscrituraAntesDelTimbrado).
bool GuardarDatosElectronicos(db::Db &db, const FilaElectronica &f, QStringList *errores,
                              const QString &encabezado = {}, std::optional<db::Transaction> *abierta = nullptr)
{
    std::optional<db::Transaction> propia;
    db::Transaction &tx = (abierta ? *abierta : propia).emplace(db);
    // The document's name is formed only for a message.
    const auto documento = [&f] { return f.serie + QString::number(f.folio); };
    auto fallo = [&](const QString &que) {
        errores->append(noGuardado(f, que));
        return false;
    };
    if (!tx.ok())
        return fallo(db.lastError());
    // SQLite keeps text of any length; a login longer than QUIEN is refused
    // here as the other engine refuses it.
    // (A text of at most 15 UTF-16 units has at most 15 characters.)
    if (db.engine() == db::Engine::SQLite && f.quien.size() > 15 && f.quien.toUcs4().size() > 15)
        return fallo(QStringLiteral("value too long for type character varying(15)"));
    // The stored text has no byte-order mark (a text column cannot hold
    // one): the bytes after it are bound in place, valid while `f` is.
    const QByteArray &comoArchivo = f.xmlSellado;
    const QVariant xmlSellado = QVariant::fromValue(db::Utf8Text{
        comoArchivo.startsWith("\xEF\xBB\xBF") ? QByteArray::fromRawData(comoArchivo.constData() + 3, comoArchivo.size() - 3)
                                               : comoArchivo});
    const QVariant cadena = f.cadenaUtf8.isNull() ? QVariant(f.cadena) : QVariant::fromValue(db::Utf8Text{f.cadenaUtf8});
    // A row is only born where none is, asked first inside this transaction
    // (an INSERT that read its own table would copy its values aside first).
    const auto hayFila = [&db, &f](const QString &sql, bool *hay) {
        db::Query q = db.query(sql, {f.serie, f.folio});
        *hay = q.ok() && q.next();
        return q.ok();
    };
    const TextosElectronica &textos = textosElectronica(db.dialect().now());
    // True with the rows written (none when the row was there already).
    const auto inserta = [&](int *escritas) {
        if (!db.exec(textos.insercion, {f.folio, f.serie, cadena, f.sello, f.digesto, f.quien, f.donde, f.noCertificado, xmlSellado}))
            return false;
        *escritas = db.rowsAffected();
        return true;
    };
    // Only a row without a stamp is rebuilt.
    const auto actualiza = [&] {
        return db.exec(textos.actualizacion,
                       {cadena, f.sello, f.digesto, f.noCertificado, xmlSellado, f.quien, f.donde, f.serie, f.folio});
    };
    bool escrito = false;
    for (int intento = 0; intento < 2 && !escrito; ++intento) {
        const bool nueva = f.existia == (intento == 1);
        int escritas = 0;
        if (nueva ? !inserta(&escritas) : !actualiza())
            return fallo(db.lastError());
        escrito = (nueva ? escritas : db.rowsAffected()) == 1;
        if (!escrito && nueva && intento == 0 && !f.alFinDelLote) {
            errores->append(kMsgDocumentoEnOtroEquipo.arg(documento()));
            return false;
        }
    }
    if (!escrito) {
        // Neither took: the row is there with a stamp.
        errores->append(kMsgDocumentoTimbrado.arg(documento()));
        return false;
    }
    // The stamping chain records each attempt in this row.
    if (!f.conRespuesta) {
        static const QString hayRespuesta = QStringLiteral("SELECT 1 FROM DATOS_RESPONSE WHERE SERIE = ? AND FOLIO = ?");
        bool hay = false;
        if (!hayFila(hayRespuesta, &hay)
            || (!hay && !db.exec(QStringLiteral("INSERT INTO DATOS_RESPONSE (SERIE, FOLIO) VALUES (?, ?)"), {f.serie, f.folio})))
            return fallo(db.lastError());
    }
    if (!encabezado.isEmpty() && !MarcarGenerado(db, encabezado, f.serie, f.folio, errores))
        return false;
    if (abierta)
        return true;
    if (!tx.commit())
        return fallo(db.lastError());
    return true;
}

// The reads of one document in one SQLite read transaction, when none is
// open: its tables come from one snapshot, so a save made meanwhile at
// another workstation cannot mix two versions of it. Ended before anything
// is written.
using LecturaDocumento = db::LecturaUnica;

// Loads the document and seals it in memory; nothing is written. The
// document's reads end `lectura` (when given) before the seal.
// textos and revisados: as for sellar().
bool cargarYSellar(db::Db &db, const signing::RegistroSeries *series, const CargadorDocumento40 &cargar,
                   const QString &serie, qint32 folio, DocumentoCargado &d, QString *cadena, QString *digesto,
                   QStringList *errores, QByteArray *xml = nullptr, LecturaDocumento *lectura = nullptr,
                   bool soloRevisar = false, QByteArray *cadenaUtf8 = nullptr, bool cargado = false,
                   TextosDocumento *textos = nullptr, bool revisados = false)
{
    std::optional<LecturaDocumento> propia;
    if (!lectura)
        lectura = &propia.emplace(db);
    // cargado: `d` was loaded in `lectura` already.
    if (!cargado)
        d = cargar ? cargar(db, serie, folio) : CargarComprobante40(db, serie, folio);
    if (!d.comprobante) {
        *errores = d.errores;
        return false;
    }
    if (!series) {
        errores->append(QStringLiteral("No se pudo recuperar la contraseña de la llave privada de la serie ") + serie.trimmed());
        return false;
    }
    QString e;
    // The series record the load read gives the key, certificate and
    // password: one read per document.
    auto cred = d.serie.registro ? CredencialesSerie40(db, *series, *d.serie.registro, &e) : series->credenciales(serie, &e);
    lectura->terminar();
    if (!cred) {
        errores->append(e);
        return false;
    }
    std::unique_ptr<CatalogosReglas> propios;
    const CatalogosReglas *catalogos = CatalogosReglasDelLote40(db);
    if (!catalogos) {
        propios = CatalogosReglasDeBase(db);
        catalogos = propios.get();
    }
    const bool ok = sellar(*d.comprobante, *cred, cadena, digesto, errores, xml, catalogos, soloRevisar, cadenaUtf8,
                           textos, revisados);
    crypto::cleanse(cred->password);
    return ok;
}

// A document the check before sealing found sound, as it loaded and
// rendered it, for the generation that comes next on the same connection
// (the save commits in between). Only SQLite proves that no row changed in
// between (the connection's change mark stands); it is taken by the next
// generation on this thread, whichever document that is, and used only for
// the document it was made of.
struct Revisado {
    const db::Db *db = nullptr;
    db::Db::ChangeMark marca;
    QString serie;
    qint32 folio = 0;
    DocumentoCargado d; // as loaded: no certificate, no seal
    TextosDocumento textos;
};
thread_local std::optional<Revisado> t_revisado;

std::optional<Revisado> tomaRevisado(db::Db &db, const QString &serie, qint32 folio)
{
    std::optional<Revisado> r = std::exchange(t_revisado, std::nullopt);
    if (!r || r->db != &db || r->serie != serie || r->folio != folio)
        return std::nullopt;
    const std::optional<db::Db::ChangeMark> marca = db.changeMark();
    if (!marca || *marca != r->marca)
        return std::nullopt;
    return r;
}

} // namespace

QStringList RevisarAntesDeSellar(db::Db &db, const signing::RegistroSeries *series, const QString &serie, qint32 folio,
                                 const CargadorDocumento40 &cargar)
{
    t_revisado.reset();
    LecturaDocumento lectura(db);
    DocumentoCargado d;
    if (!cargar)
        d = CargarComprobante40(db, serie, folio);
    // The model the generation would load, before the seal's values go in.
    std::optional<DocumentoCargado> cargado;
    if (!cargar && d.comprobante)
        cargado = d;
    QString cadena, digesto;
    QStringList errores;
    TextosDocumento textos;
    const bool ok = cargarYSellar(db, series, cargar, serie, folio, d, &cadena, &digesto, &errores, nullptr, &lectura,
                                  true, nullptr, !cargar, cargado ? &textos : nullptr);
    if (ok && errores.isEmpty() && cargado) {
        cargado->comprobante->certificado = d.comprobante->certificado;
        if (const std::optional<db::Db::ChangeMark> marca = db.changeMark())
            t_revisado = Revisado{&db, *marca, serie, folio, std::move(*cargado), std::move(textos)};
    }
    return errores;
}

namespace {

// Where a document stands with its PACs before it is generated again.
struct EstadoTimbre {
    bool existe = true;       // its electronic-data row (assumed when unknown)
    bool conRespuesta = false; // its attempt's row
    QString uuid;
    QString pacPendiente; // a PAC may hold a stamp of it
    QByteArray xmlSellado;
    bool conTimbrado = false; // its stamped XML is stored
};

EstadoTimbre leeEstadoTimbre(db::Db &db, const QString &serie, qint32 folio)
{
    EstadoTimbre e;
    // One read gives the stamp and the PAC that may hold one: the row's mark,
    // or an older release's in the text of the attempt's row.
    static const QString sql = QStringLiteral("SELECT D.UUID AS UUID, D.XMLTIMBRADO AS XMLTIMBRADO, D.%1 AS %1, "
                                              "R.PROVEEDORTIMBRADO AS PROVEEDORTIMBRADO, R.ERRORTIMBRADO AS ERRORTIMBRADO, "
                                              "R.FOLIO AS RFOLIO "
                                              "FROM DATOSELECTRONICA D LEFT JOIN DATOS_RESPONSE R ON R.SERIE = D.SERIE AND "
                                              "R.FOLIO = D.FOLIO WHERE D.SERIE = ? AND D.FOLIO = ?")
                                   .arg(stamping::kColumnaPacPendiente);
    // The columns by their place in the statement.
    enum { cUuid, cXmlTimbrado, cPacPendiente, cProveedor, cError, cRespuesta };
    db::Query q = db.query(sql, {serie, folio});
    if (!q.ok())
        return e;
    if (!q.next()) {
        e.existe = false;
        return e;
    }
    e.conRespuesta = !q.isNull(cRespuesta);
    e.uuid = text::vbTrim(q.text(cUuid));
    // Whether a stamped XML is stored asks for no copy of it where its bytes
    // tell at once: none but ASCII blanks, or an ASCII character after them
    // (anything else is read as text).
    const auto timbrado = q.utf8Text(cXmlTimbrado);
    const QByteArrayView inicio = timbrado ? timbrado->trimmed() : QByteArrayView();
    if (timbrado && (inicio.isEmpty() || uchar(inicio.front()) < 0x80))
        e.conTimbrado = !inicio.isEmpty();
    else
        e.conTimbrado = !q.text(cXmlTimbrado).trimmed().isEmpty();
    if (!e.uuid.isEmpty())
        return e;
    e.pacPendiente = q.text(cPacPendiente).trimmed().toUpper();
    const QString anterior = q.text(cProveedor);
    if (e.pacPendiente.isEmpty() && stamping::EsQuizaTimbrado(anterior, q.text(cError), serie, folio))
        e.pacPendiente = anterior.trimmed().toUpper();
    q = db::Query();
    // The sealed bytes go back to that PAC: read only then.
    if (!e.pacPendiente.isEmpty())
        e.xmlSellado = db.scalar(QStringLiteral("SELECT XMLSELLADO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                                 {serie, folio})
                           .toString()
                           .toUtf8();
    return e;
}

// The printout of the document: its many reads (the rows, the catalogue
// texts, the satellites) in one read of the database where the engine
// gives one, so they come from one snapshot and the engine's read lock is
// taken once.
void imprime(db::Db &db, const GanchosGeneracion &ganchos, const DocumentoCargado &d, const QString &serie, qint32 folio,
             ModoGeneracion modo)
{
    if (!ganchos.imprimir)
        return;
    db::LecturaUnica lectura(db);
    ganchos.imprimir(d.tablas, serie, folio, d.complemento, modo);
}

// The steps after the stamp: the final file from the stored stamp, the QR
// image when it is missing, the generated mark, the printout.
// `sellado`: the sealed bytes not written yet, for the file when the stamped
// one is not written.
void terminaTimbrado(db::Db &db, const ContextoGeneracion &ctx, const DocumentoCargado &d, const QString &serie, qint32 folio,
                     const QString &ruta, ModoGeneracion modo, const GanchosGeneracion &ganchos, ResultadoGeneracion &r,
                     bool marcado = false, const QByteArray *sellado = nullptr)
{
    QString e;
    const stamping::TipoSerieQR tipo(db, serie, d.serie.tipoDocumento);
    bool finalEscrito = false;
    // The stamp stays whatever happens to the file: it can be written again.
    if (r.timbrado) {
        // The final file's reads and the QR image's in one read of the
        // database, ended before anything is written.
        std::optional<db::LecturaUnica> lectura(std::in_place, db);
        // The stamp this thread stored: its row as the commit left it.
        std::optional<stamping::TimbreGuardado> guardado = stamping::TomaTimbreGuardado(db, serie, folio);
        if (guardado && text::vbTrim(guardado->uuid) != r.timbre.uuid)
            guardado.reset();
        // The series record of the load: no second read for the final file.
        finalEscrito = EscribirArchivoTimbrado40(db, serie, folio, ruta, &e, &r.avisos, ctx.cargar,
                                                 d.serie.registro ? &*d.serie.registro : nullptr,
                                                 guardado ? &guardado->xmlTimbrado : nullptr);
        if (!finalEscrito)
            r.avisos << e;
        const QVariant qr = guardado && guardado->conImagenQR
            ? QVariant(0)
            : db.scalar(QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ? "
                                       "AND IMGCBBPAC IS NULL"),
                        {serie, folio});
        lectura.reset();
        if (qr.toLongLong() > 0)
            if (const auto aviso = stamping::GenerarQRDocumento(db, serie, folio))
                r.avisos << *aviso;
    }
    if (!finalEscrito && sellado && !GuardarArchivo(ruta, ConMarcaUtf8(*sellado), &e)) {
        r.errores << e;
        r.ok = false;
        return;
    }
    // The final file's mark and the generated mark in one commit.
    if (finalEscrito || !marcado) {
        const QString encabezado = d.tablas.encabezado;
        // A document alone is marked generated now, before its printout;
        // the final file's mark waits for the file to be on the disk (until
        // then the stored stamp writes it again).
        const bool unDocumento = LoteGeneracion40DeUnDocumento();
        const bool generadoAhora = unDocumento && !marcado;
        const auto marcas = [&db, encabezado, serie, folio, finalEscrito, marcado, generadoAhora](QStringList *errores) {
            if (finalEscrito &&
                !db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET FINALPENDIENTE = 0 WHERE SERIE = ? AND FOLIO = ?"),
                         {serie, folio})) {
                *errores << db.lastError();
                return false;
            }
            return marcado || generadoAhora || MarcarGenerado(db, encabezado, serie, folio, errores);
        };
        const auto marcaGenerado = [&] {
            db::Transaction tx(db);
            const bool marca = MarcarGenerado(db, encabezado, serie, folio, &r.errores);
            if (!tx.commit() && marca)
                r.errores << QStringLiteral("No se pudo marcar el documento como generado: %1").arg(db.lastError());
        };
        if (generadoAhora)
            marcaGenerado();
        // In a batch the final file reaches the disk when the batch ends:
        // its marks wait for it (until then the stored stamp writes it again).
        if (unDocumento && !finalEscrito) {
            // Nothing waits for a file.
        } else if (!LoteGeneracion40Abierto() || !AlTerminarLote40(db, marcas)) {
            db::Transaction tx(db);
            const bool marca = marcas(&r.errores);
            if (!tx.commit() && marca && !marcado && !generadoAhora)
                r.errores << QStringLiteral("No se pudo marcar el documento como generado: %1").arg(db.lastError());
        }
    }
    imprime(db, ganchos, d, serie, folio, modo);
}

// A document stored with its stamp, or one a PAC may hold a stamp of: never
// sealed again. The first is finished from its stored stamp; the second
// goes, with its stored sealed bytes, back to that PAC alone.
ResultadoGeneracion reanudaTimbrado(db::Db &db, const ContextoGeneracion &ctx, const QString &serie, qint32 folio,
                                    const EstadoTimbre &estado, ModoGeneracion modo, const GanchosGeneracion &ganchos)
{
    ResultadoGeneracion r;
    const DocumentoCargado d = ctx.cargar ? ctx.cargar(db, serie, folio) : CargarComprobante40(db, serie, folio);
    if (d.tablas.encabezado.isEmpty()) {
        r.errores = d.errores;
        return r;
    }
    const QString ruta = text::vbTrim(ctx.rutaXml).isEmpty() ? RutaArchivoCFDI40(d.serie.ruta, text::vbTrim(serie), folio)
                                                            : text::vbTrim(ctx.rutaXml);
    r.rutaXml = ruta;
    if (!estado.uuid.isEmpty()) {
        r.timbrado = true;
        r.timbre.estado = stamping::EstadoTimbrado::Timbrado;
        r.timbre.uuid = estado.uuid;
    } else {
        QString e;
        // The file on disk is the sealed document the PAC was sent.
        if (!GuardarArchivo(ruta, ConMarcaUtf8(estado.xmlSellado), &e)) {
            r.errores << e;
            return r;
        }
        if (ganchos.timbrar) {
            // The stamp's QR image takes the series' type from the load.
            const stamping::TipoSerieQR tipo(db, serie, d.serie.tipoDocumento);
            r.timbre = ganchos.timbrar(text::vbTrim(serie), folio);
            r.timbrado = r.timbre.timbrado();
        }
    }
    r.ok = true;
    terminaTimbrado(db, ctx, d, text::vbTrim(serie), folio, ruta, modo, ganchos, r);
    return r;
}

// GenerarCFDI once the document is this workstation's.
ResultadoGeneracion generaApartado(db::Db &db, const ContextoGeneracion &ctx, const QString &serie, qint32 folio,
                                   ModoGeneracion modo, const GanchosGeneracion &ganchos)
{
    EstadoTimbre estado;
    LecturaDocumento lectura(db);
    DocumentoCargado d;
    bool cargado = false;
    // The check before sealing loaded and rendered this document just
    // before the save's commit, and nothing changed since: its model and
    // texts are the ones a load now would give.
    std::optional<Revisado> revisado = tomaRevisado(db, serie, folio);
    if (modo != ModoGeneracion::Generar || ctx.cargar)
        revisado.reset();
    if (modo == ModoGeneracion::Generar) {
        // The program's own load reads, with the document, whether its
        // electronic-data row exists: where none does there is no stamp
        // to read. The reads share one snapshot where the engine gives one.
        if (!ctx.cargar) {
            if (revisado)
                d = std::move(revisado->d);
            else
                d = CargarComprobante40(db, serie, folio);
            cargado = true;
        }
        if (d.conFilaElectronica && !*d.conFilaElectronica) {
            estado.existe = false;
        } else {
            estado = leeEstadoTimbre(db, text::vbTrim(serie), folio);
            // A stamp stored by this release finishes from its stored bytes;
            // an older row keeps the refusal of its stamped document.
            if ((!estado.uuid.isEmpty() && estado.conTimbrado) ||
                (estado.uuid.isEmpty() && !estado.pacPendiente.isEmpty() && !estado.xmlSellado.isEmpty())) {
                lectura.terminar();
                return reanudaTimbrado(db, ctx, serie, folio, estado, modo, ganchos);
            }
        }
    }
    ResultadoGeneracion r;
    QString digesto;
    QByteArray xml, cadenaUtf8;
    const bool sellado = cargarYSellar(db, ctx.series, ctx.cargar, serie, folio, d, &r.cadena, &digesto, &r.errores, &xml,
                                       &lectura, false, &cadenaUtf8, cargado, revisado ? &revisado->textos : nullptr,
                                       bool(revisado));
    lectura.terminar();
    if (!sellado)
        return r;
    Comprobante40 &c = *d.comprobante;
    r.sello = c.sello;
    QString e;
    // The sealed document is kept exactly as written: the stamping, the
    // final file and every copy read these bytes, never a rebuild. The
    // stored text leaves out the byte-order mark the files carry.
    FilaElectronica fila = filaElectronica(ctx, c, r.cadena, std::move(cadenaUtf8), digesto, xml);
    fila.existia = estado.existe;
    fila.conRespuesta = estado.conRespuesta;
    const QString ruta = text::vbTrim(ctx.rutaXml).isEmpty() ? RutaArchivoCFDI40(d.serie.ruta, c.serie, folio)
                                                            : text::vbTrim(ctx.rutaXml);

    // In a batch, a document nobody stamps or prints now gets its row and
    // its generated mark when the batch ends, once its file is on the disk.
    if (modo == ModoGeneracion::Generar && !ganchos.timbrar && !ganchos.imprimir && enLoteDeVarios()) {
        if (!estado.uuid.isEmpty()) {
            r.errores << kMsgDocumentoTimbrado.arg(c.serie + QString::number(folio));
            return r;
        }
        if (!GuardarArchivo(ruta, ConMarcaUtf8(xml), &e)) {
            r.errores << e;
            return r;
        }
        // The batch holds the document until then, and may have generated
        // it before: a row there by then is rebuilt where it stands. The
        // read's answer only says which statement goes first: a new row is
        // inserted at once (no update that finds nothing), and an insert
        // that finds the row there goes on to the update, so both orders
        // leave the same row and the same refusal of a stamped one.
        fila.alFinDelLote = true;
        AlTerminarLote40(db, [&db, fila = std::move(fila), tabla = d.tablas.encabezado](QStringList *errores) {
            return GuardarDatosElectronicos(db, fila, errores, tabla);
        });
        r.rutaXml = ruta;
        r.ok = true;
        return r;
    }

    if (modo == ModoGeneracion::VistaPrevia) {
        if (!GuardarDatosElectronicos(db, fila, &r.errores))
            return r;
        r.ok = true;
        if (ganchos.imprimir)
            ganchos.imprimir(d.tablas, c.serie, folio, d.complemento, modo);
        return r;
    }
    // The file first, then its rows in one commit: a failure in between
    // leaves a file without its rows (generated again), never rows whose
    // file is missing. With nobody to stamp it, the generated mark goes in
    // that commit too. In a batch the stamped file takes the sealed one's
    // place before either is on the disk (both, and the marks, wait for the
    // batch's end; a resumed stamping writes the sealed file from its row):
    // the sealed file is written only when the stamped one is not.
    const bool selladoAlFinal = ganchos.timbrar && enLoteDeVarios();
    if (!selladoAlFinal && !GuardarArchivo(ruta, ConMarcaUtf8(xml), &e)) {
        if (!ctx.sigueSinArchivo || enLoteDeVarios()) {
            r.errores << e;
            return r;
        }
        // Nobody was sent it: the row keeps the sealed bytes, so a later
        // stamping writes the file again from there.
        if (!GuardarDatosElectronicos(db, fila, &r.errores, d.tablas.encabezado))
            return r;
        r.ok = true;
        r.timbre.mensaje = e;
        imprime(db, ganchos, d, c.serie, folio, modo);
        return r;
    }
    const bool marcado = !ganchos.timbrar;
    // A document going to a PAC leaves its rows uncommitted for the stamping,
    // which commits them with the mark of its request before it leaves (or
    // alone where it sends none): a failed save is told as before, and
    // nothing was sent for it.
    std::optional<db::Transaction> abierta;
    if (!GuardarDatosElectronicos(db, fila, &r.errores, marcado ? d.tablas.encabezado : QString(),
                                  marcado ? nullptr : &abierta))
        return r;
    r.rutaXml = ruta;
    r.ok = true;
    if (ganchos.timbrar) {
        // The stamp's QR image takes the series' type from the load.
        const stamping::TipoSerieQR tipo(db, c.serie, d.serie.tipoDocumento);
        stamping::EscrituraAntesDelTimbrado escritura(db, *abierta);
        r.timbre = ganchos.timbrar(c.serie, folio);
        if (!escritura.confirmar()) {
            r.timbre = {};
            r.rutaXml.clear();
            r.ok = false;
            r.errores << noGuardado(fila, escritura.error());
            return r;
        }
        r.timbrado = r.timbre.timbrado();
    }
    terminaTimbrado(db, ctx, d, c.serie, folio, ruta, modo, ganchos, r, marcado, selladoAlFinal ? &xml : nullptr);
    return r;
}

} // namespace

// A document generated alone has its batch of one end here: its files on
// the disk, then the marks that tell it generated, then every commit the
// thread made on db, before anything of it is told (a batch of the caller's
// own, around the save of the document, would otherwise wait for its end).
void terminaSolo(db::Db &db, LoteGeneracion40 &solo, ResultadoGeneracion &r)
{
    QString e;
    const bool terminado = solo.terminar(&e);
    QString sincronizado;
    db::syncPoint(db, &sincronizado);
    for (const QString &fallo : {terminado ? QString() : e, sincronizado}) {
        if (fallo.isEmpty())
            continue;
        // A stored stamp stays: its files and marks are made again from it.
        if (r.timbrado) {
            r.avisos << fallo;
        } else {
            r.errores << fallo;
            r.ok = false;
        }
    }
}

ResultadoGeneracion GenerarCFDI(db::Db &db, const ContextoGeneracion &ctx, const QString &serie, qint32 folio,
                                ModoGeneracion modo, const GanchosGeneracion &ganchos)
{
    // A preview's rows never leave its own transaction.
    if (modo != ModoGeneracion::Generar)
        return generaApartado(db, ctx, serie, folio, modo, ganchos);
    std::optional<LoteGeneracion40> solo;
    if (!LoteGeneracion40Abierto())
        solo.emplace(AlcanceLote40::UnDocumento);
    // Claimed before its state is read, so what another workstation did
    // with it is all there; kept through the stamp and the final file, and
    // in a batch until its rows are stored.
    auto reserva = std::make_unique<ReservaDocumento>(db, text::vbTrim(serie), folio);
    ResultadoGeneracion r;
    if (!reserva->tomada()) {
        r.errores << reserva->error();
    } else {
        r = generaApartado(db, ctx, serie, folio, modo, ganchos);
        ConservarEnLote40(std::move(reserva));
    }
    if (solo)
        terminaSolo(db, *solo, r);
    return r;
}

} // namespace nuv::cfdi40
