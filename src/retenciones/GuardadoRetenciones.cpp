/*
 * Saves a captured withholding receipt, seals it, and carries it through file, stamp and print.
 * GuardarRetencion takes a folio, inserts the rows, then reads them back through
 * CargarRetencion20, so that validation, cadena, seal and XML come from stored values and not from
 * the capture. This runs in one transaction, which a preview rolls back and a real save commits
 * before any file is written or stamp asked for. SellarRetencionGuardada repeats the read-and-seal
 * half for a saved receipt without a stamp. EscribirXmlRetencion writes the file from the stored
 * text, without building the XML again.
 */
#include "retenciones/GuardadoRetenciones.h"

#include "shell/core/HoraMexico.h"
#include "catalogs40/ClavesCatalogo.h"
#include "cfdi40/CatalogosSat40.h"
#include "cfdi40/ArchivoUTF8.h"
#include "cfdi40/Salida.h"
#include "invoicing/Guardado.h"
#include "platform/crypto/Certificate.h"
#include "platform/crypto/Encoding.h"
#include "platform/db/Db.h"
#include "platform/text/Trim.h"
#include "retenciones/TablasRetenciones.h"
#include "shell/common/TextCleanup.h"
#include "signing/Sello.h"
#include "signing/ValidacionCertificado.h"
#include "signing/db/RegistroSeries.h"

#include <limits>

namespace nuv::retenciones {

namespace {

// The UTF-8 byte-order mark: taken off the XML before it is stored, and present again in the file
// through ConMarcaUtf8.
const QByteArray kMarcaUtf8("\xEF\xBB\xBF");

// A stored text without its end blanks; the cadena collapses the blanks
// inside as the SAT's transform does.
QString texto(const QString &s)
{
    return text::vbTrim(s);
}

QString limpio(const QString &s)
{
    // The cleaning comes first, so that blanks it leaves behind are normalised as well.
    return cfdi40::normalizarEspacios(shell::LimpiarTextoXML(s));
}

// "001 - ISR" -> "001"
QString clave(const QString &s)
{
    return catalogs40::ExtraeClaveTexto(s).trimmed();
}

Decimal numero(const db::Query &q, const QString &col)
{
    return Decimal::fromVariant(q.value(col));
}

// Absent for zero and for negatives alike.
std::optional<Decimal> positivo(const db::Query &q, const QString &col)
{
    const Decimal d = numero(q, col);
    if (d.sign() > 0)
        return d;
    return std::nullopt;
}

// Undoes the zero that insertarFilas stores for a missing optional. A negative is kept, where
// positivo would drop it: -5 gives -5 here and nothing there.
std::optional<Decimal> noCero(const db::Query &q, const QString &col)
{
    const Decimal d = numero(q, col);
    if (d.isZero())
        return std::nullopt;
    return d;
}

// Amounts are kept as the money columns keep them: four decimals.
QVariant dinero(const Decimal &d, int decimales = 4)
{
    // Passed as text, so the value is bound without a detour through binary floating point:
    // 10.12346 goes as 10.1235.
    return d.round(decimales).toString();
}

QVariant fechaDia(const QDate &d)
{
    // An invalid date becomes 1 January 1900 at midnight, so the column gets a real date;
    // CargarRetencion20 later takes only the month or the year from it.
    return QDateTime(d.isValid() ? d : QDate(1900, 1, 1), QTime(0, 0));
}

// Runs one statement; keeps the engine's text of the first failure.
struct Paso {
    // Held by reference: a Paso must not outlive its database.
    db::Db &db;
    QString error;
    bool operator()(const QString &sql, const QVariantList &p = {})
    {
        if (db.exec(sql, p))
            return true;
        // Later failures do not replace the first text, since they may be mere consequences of it.
        if (error.isEmpty())
            error = db.lastError();
        return false;
    }
};

// The next folio of the serie: its CLAFIEL row is locked first, so saves of
// one serie wait for each other. Every row of the receipt (and its
// electronic-data row, shared with the other document types) is keyed by
// serie and folio only, so the folio counts per serie across branches and
// never reuses one DATOSELECTRONICA already holds.
qint64 TraeFolio(db::Db &db, const CapturaRetencion &c, bool *configurada, QString *error)
{
    *configurada = false;
    // There are three outcomes to tell apart: *error filled means a query failed; *configurada
    // false without an error means the branch has no such withholding serie; otherwise the result
    // is the folio. The zero returned in the first two cases is not a folio. The row lock lasts
    // only as long as the caller's transaction, so the new receipt has to be inserted before that
    // ends.
    db::Query s = db.query(QStringLiteral("SELECT SERIE FROM CLAFIEL WHERE SERIE = ? AND SUCURSAL = ? AND TIPO_DOCUMENTO = ?") +
                               db.dialect().forUpdate(),
                           {c.serie, c.sucursal.trimmed(), kTipoDocumentoRetenciones});
    if (!s.ok()) {
        *error = s.error();
        return 0;
    }
    if (!s.next())
        return 0;
    *configurada = true;
    qint64 mayor = 0;
    for (const QString &tabla : {kTablaRetenciones, QStringLiteral("DATOSELECTRONICA")}) {
        // COALESCE makes a serie without rows count as 0, so its first folio is 1. With 7 as the
        // highest folio in one table and 9 in the other, the result is 10.
        db::Query q = db.query(QStringLiteral("SELECT COALESCE(MAX(FOLIO), 0) AS FOLIO FROM %1 WHERE SERIE = ?").arg(tabla),
                               {c.serie});
        // A query that ran but gave no row has no engine text; a fixed one is used, because the
        // caller recognises a failure by the error not being empty.
        if (!q.ok() || !q.next()) {
            *error = q.ok() ? QStringLiteral("MAX(FOLIO)") : q.error();
            return 0;
        }
        mayor = qMax(mayor, q.integer(QStringLiteral("FOLIO")));
    }
    return mayor + 1;
}

// Writes the capture's rows inside the caller's transaction and stops at the first failure,
// leaving the engine's text in paso.error. A half-written receipt is the caller's to discard, by
// not committing.
bool insertarFilas(Paso &paso, db::Db &db, const CapturaRetencion &c, qint32 folio, const ContextoRetencion &ctx,
                   const QDateTime &fecha)
{
    // The combo's text is split by position: "28 - Xxx" gives "28" from its first two characters
    // and "Xxx" from the sixth on, cut to 100. A key of another length or another separator would
    // break both parts.
    const QString clv = c.claveRetencion.left(2);
    const QString desc = c.claveRetencion.mid(5).left(100).trimmed();
    const QString quien = ctx.usuario.left(15);
    const QString donde = ctx.equipo.left(20);
    // SQL text for the engine's current moment, spliced into the statements and not bound as a
    // value.
    const QString ahora = db.dialect().now();
    // Key 28 stores zero as its taxed and exempt totals, whatever the capture holds.
    const bool clave28 = clv == u"28";
    // GENFACTURA starts as 'S' and becomes 'A' near the end of GuardarRetencion. The branch's
    // regime is looked up now and stored with the receipt, so a later sealing reads the same one
    // even if the branch has changed. The numbered markers take column names and the current
    // moment; the captured values are bound, in the order of the columns.
    if (!paso(QStringLiteral("INSERT INTO RETENCIONES (CANCELADA, SUCURSAL, FOLIO, SERIE, FECHA, CVERETENC, DESCRETENC, "
                             "CLIENTE, NACIONALIDAD, RFCRECEP, NOMBDENRAZSOCR, CURP, NUMREGIDTRIB, MESINI, MESFIN, "
                             "EJERCICIO, MONTOTOTOPERACION, MONTOTOTGRAV, MONTOTOTEXENT, MONTOTOTRET, QUE, QUIEN, CUANDO, "
                             "DONDE, GENFACTURA, %1, %2, %3, %4, %5, %6) VALUES (0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                             "?, ?, ?, ?, ?, ?, 'A', ?, %7, ?, 'S', '2.0', ?, ?, ?, ?, ?)")
                  .arg(kColVersion, kColRegimenFiscalE, kColDomicilioFiscalR, kColUtilidadBimestral,
                       kColISRCorrespondiente, kColLugarExpRetenc, ahora),
              {c.sucursal, folio, c.serie, fecha, clv, desc, c.cliente, c.nacionalidad, c.rfc, c.nombre, c.curp,
               c.numRegIdTrib, fechaDia(c.mesIni), fechaDia(c.mesFin), fechaDia(c.ejercicio), dinero(c.totalOperacion),
               dinero(clave28 ? Decimal(0) : c.totalGravado), dinero(clave28 ? Decimal(0) : c.totalExento),
               dinero(c.totalRetenido), quien, donde, RegimenFiscalSucursal(db, c.sucursal.trimmed()),
               c.domicilioFiscal, dinero(c.utilidadBimestral), dinero(c.isrCorrespondiente),
               c.lugarExpedicion.trimmed()}))
        return false;

    // With the detail switch off the receipt keeps its totals and stores no lines.
    if (c.incluirDetalle) {
        // Lines are numbered from 1 in capture order, and CargarRetencion20 sorts by this number
        // to give them back in the same order.
        int partida = 0;
        for (const LineaRetencion &l : c.lineas)
            if (!paso(QStringLiteral("INSERT INTO DETRETENCIONES (FOLIO, SERIE, FOLIOREF, SERIEREF, PARTIDA, BASERET, IMPUESTO, "
                                     "MONTORET, TIPOPAGRET, QUE, QUIEN, CUANDO, DONDE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'A', "
                                     "?, %1, ?)")
                          .arg(ahora),
                      {folio, c.serie, l.folioRef, l.serieRef, ++partida, dinero(l.base), clave(l.impuesto),
                       dinero(l.monto), clave(l.tipoPago), quien, donde}))
                return false;
    }
    if (const auto &d = c.dividendos) {
        // A missing optional is stored as 0 and noCero reads it back as missing, so an explicit 0
        // and an absent value are the same once saved.
        auto v = [](const std::optional<Decimal> &x) { return dinero(x.value_or(Decimal(0)), 4); };
        if (!paso(QStringLiteral("INSERT INTO DIVIDENDOS (FOLIO, SERIE, CVETIPDIVOUTIL, MONTORETDIVNAC, MONTORETDIVEXT, "
                                 "MONTORETSDIVEXT, TIPOSOCDISTRDIV, MONTOISRACREDNAC, MONTODIVACUMNAC, MONTODIVACUMEXT, "
                                 "PROPORCIONREM) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {folio, c.serie, d->cveTipDivOUtil.left(2), dinero(d->montISRAcredRetMexico, 4),
                   dinero(d->montISRAcredRetExtranjero, 4), v(d->montRetExtDivExt), d->tipoSocDistrDiv,
                   v(d->montISRAcredNal), v(d->montDivAcumNal), v(d->montDivAcumExt), v(d->proporcionRem)}))
            return false;
    }
    if (const auto &i = c.intereses) {
        if (!paso(QStringLiteral("INSERT INTO COMP_INTERESES (FOLIO, SERIE, SistFinanciero, RetiroAORESRetInt, "
                                 "OperFinancDerivad, MontIntNominal, MontIntReal, Perdida) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {folio, c.serie, i->sistFinanciero, i->retiroAORESRetInt, i->operFinancDerivad,
                   dinero(i->montIntNominal, 4), dinero(i->montIntReal, 4), dinero(i->perdida, 4)}))
            return false;
    }
    if (const auto &p = c.pagosExtranjero) {
        // Both sides share one row, and a missing side is stored as empty texts. On reading, the
        // country and the RFC decide whether their side exists, so a side saved without its own
        // would be gone from the model.
        const auto nb = p->noBeneficiario.value_or(NodoPagosExtranjeros::NoBeneficiario{});
        const auto b = p->beneficiario.value_or(NodoPagosExtranjeros::Beneficiario{});
        if (!paso(QStringLiteral("INSERT INTO COMP_PAGOS_EXTRANJERO (FOLIO, SERIE, EsBenefEfectDelCobro, "
                                 "PaisDeResidParaEfecFisc, ConceptoPagoNoBeneficiario, DescripcionConceptoNoBeneficiario, "
                                 "RFCBeneficiario, CURPBeneficiario, NomDenRazSocB, ConceptoPagoBeneficiario, "
                                 "DescripcionConceptoBeneficiario) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {folio, c.serie, p->esBenefEfectDelCobro, nb.paisDeResidParaEfecFisc, nb.conceptoPago,
                   nb.descripcionConcepto, b.rfc, b.curp, b.nomDenRazSocB, b.conceptoPago, b.descripcionConcepto}))
            return false;
    }
    if (const auto &r = c.relacionado) {
        // FECHA matters on reading: the earliest row of the receipt is the one taken.
        if (!paso(QStringLiteral("INSERT INTO COMP_RELACIONADOS (SERIE, FOLIO, TIPORELACION, UUID, FECHA) "
                                 "VALUES (?, ?, ?, ?, %1)")
                      .arg(ahora),
                  {c.serie, folio, r->tipoRelacion.trimmed(), r->uuid}))
            return false;
    }
    return true;
}

// Certificate, cadena and seal of the loaded receipt. False with the reasons.
bool sellar(Retencion20 &r, const signing::CredencialesSerie &cred, const QString &serie, QString *cadena,
            QString *digesto, QStringList *errores)
{
    // On success r has its certificado and sello filled, and *cadena and *digesto are set. The
    // certificate passes its checks before the key is used, and every refusal appends its reason.
    QString e;
    // An empty path never reaches the reader; it ends in the same message as an unreadable file.
    const auto cert = cred.rutaCer.isEmpty() ? std::nullopt : crypto::Certificate::fromFile(cred.rutaCer, &e);
    if (!cert) {
        errores->append(QStringLiteral("No se puede leer el certificado de la serie %1 (%2).").arg(serie, cred.rutaCer));
        return false;
    }
    // The model's number comes from the series' record. It must be the one inside the file, or the
    // receipt would name one certificate and carry another.
    if (cert->certificateNumber() != r.noCertificado) {
        errores->append(QStringLiteral("El número de certificado de la serie %1 (%2) no corresponde a su certificado (%3).")
                            .arg(serie, r.noCertificado, cert->certificateNumber()));
        return false;
    }
    // A receipt no PAC would stamp with this certificate is not sealed.
    if (const QStringList reparos = signing::RevisarCertificadoDelDocumento(*cert, serie, r.rfcE, r.fechaExp);
        !reparos.isEmpty()) {
        errores->append(reparos);
        return false;
    }
    // Set before the cadena is generated, so the model handed over lacks only the seal, which is
    // made from that cadena.
    r.certificado = cert->base64();
    *cadena = GenerarCadenaOriginalRetenciones20(r);
    const signing::SelloDocumento s = signing::SellarDocumento(*cadena, cred);
    // guardar false is a refusal. If it comes without a notice, a general text is added, so that
    // the caller still has a reason to show.
    if (!s.guardar) {
        for (const auto &a : s.avisos)
            errores->append(a.texto);
        if (s.avisos.isEmpty())
            errores->append(signing::kMsgSelloVacio);
        return false;
    }
    r.sello = s.sello;
    *digesto = s.certificado;
    return true;
}

bool guardarDatosElectronicos(Paso &paso, db::Db &db, const ContextoRetencion &ctx, const QString &serie, qint32 folio,
                              const Retencion20 &r, const QString &cadena, const QString &digesto,
                              const QByteArray &xml)
{
    // Names and values are two parallel lists: an entry added to one needs its partner at the same
    // place in the other. The stamp fields start empty, and an empty UUID is what marks the
    // receipt as unstamped. MOLVEDA stays 0 until the last step of GuardarRetencion.
    QStringList columnas{QStringLiteral("FOLIO"), QStringLiteral("SERIE"), QStringLiteral("ANIOAPROB"),
                         QStringLiteral("NOAPROB"), QStringLiteral("CADENAORIG"), QStringLiteral("SELLO"),
                         QStringLiteral("CERTIFICADO"), QStringLiteral("SERIECERTIFICADO"), QStringLiteral("QUE"),
                         QStringLiteral("QUIEN"), QStringLiteral("DONDE"), QStringLiteral("POLIZA"),
                         QStringLiteral("NOCERTIFICADO"), QStringLiteral("MOLVEDA"), QStringLiteral("NOFOLIOS"),
                         QStringLiteral("GENERADOS"), QStringLiteral("TIMBRADO"), QStringLiteral("SELLOSAT"),
                         QStringLiteral("CERTIFICADOSAT"), QStringLiteral("FECHATIMBRADO"), QStringLiteral("UUID"),
                         QStringLiteral("ACUSECANCELACION"), QStringLiteral("CODIGOCANCELACION")};
    QVariantList valores{folio, serie, 0, QString(), cadena, r.sello, digesto, QString(), QStringLiteral("A"),
                         ctx.usuario.left(15), ctx.equipo.left(15), 0, r.noCertificado, 0, 0, 0, QString(), QString(),
                         QString(), QString(), QString(), QString(), QString()};
    // Added only where the table has the column; EscribirXmlRetencion takes the file's content
    // from it.
    if (db.columnInfo(QStringLiteral("DATOSELECTRONICA"), QStringLiteral("XMLSELLADO"))) {
        columnas << QStringLiteral("XMLSELLADO");
        valores << QString::fromUtf8(xml);
    }
    // One marker per column, counted after the optional column was added. CUANDO is SQL text, so
    // it stays outside both lists.
    QStringList marcas(columnas.size(), QStringLiteral("?"));
    if (!paso(QStringLiteral("INSERT INTO DATOSELECTRONICA (%1, CUANDO) VALUES (%2, %3)")
                  .arg(columnas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")), db.dialect().now()),
              valores))
        return false;
    // The stamping chain records each attempt in this row.
    return paso(QStringLiteral("INSERT INTO DATOS_RESPONSE (SERIE, FOLIO) VALUES (?, ?)"), {serie, folio});
}

// What a successful sealing hands over, all taken from one model, so that the rows written from it
// agree with each other.
struct Sellada {
    Retencion20 modelo;
    QString cadena, digesto;
    QByteArray xml; // as stored: without the byte-order mark the file adds
};

// The stored receipt read back into one model, checked, sealed with the
// series' key and written as XML: what is sealed is what is stored. Nothing
// with the reasons in *errores.
std::optional<Sellada> sellaGuardada(db::Db &db, const ContextoRetencion &ctx, const QString &serie, qint32 folio,
                                     QStringList *errores)
{
    // The load, the validation and the sealing append their own reasons to *errores, so callers
    // only have to pass the failure on.
    std::optional<Retencion20> modelo = CargarRetencion20(db, serie, folio, errores);
    if (!modelo)
        return std::nullopt;
    // Validated before the credentials are fetched: for a refused receipt the password of the
    // private key is not even asked for.
    if (const QStringList reparos = ValidarRetencion20(*modelo); !reparos.isEmpty()) {
        errores->append(reparos);
        return std::nullopt;
    }
    if (!ctx.series) {
        errores->append(QStringLiteral("No se pudo recuperar la contraseña de la llave privada de la serie ") + serie);
        return std::nullopt;
    }
    QString error;
    auto cred = ctx.series->credenciales(serie, &error);
    if (!cred) {
        errores->append(error);
        return std::nullopt;
    }
    Sellada s;
    const bool sellado = sellar(*modelo, *cred, serie, &s.cadena, &s.digesto, errores);
    // Wiped whether the sealing worked or not, hence before its result is looked at.
    crypto::cleanse(cred->password);
    if (!sellado)
        return std::nullopt;
    s.xml = GenerarXMLRetenciones20(*modelo, &error);
    // An empty XML is the sign of failure, and error tells why.
    if (s.xml.isEmpty()) {
        errores->append(QStringLiteral("No se pudo formar el XML de la retención: %1").arg(error));
        return std::nullopt;
    }
    if (s.xml.startsWith(kMarcaUtf8))
        s.xml.remove(0, kMarcaUtf8.size());
    // Moved last, because the XML above is made from this model with its seal already in place.
    s.modelo = std::move(*modelo);
    return s;
}

} // namespace

// Reads a stored receipt back, seals it with the series' present certificate and replaces its
// electronic data, all in one transaction. A stamped receipt is refused. On false the reasons are
// in *errores and nothing has been committed by this call.
bool SellarRetencionGuardada(db::Db &db, const ContextoRetencion &ctx, const QString &serie, qint32 folio,
                             QStringList *errores)
{
    const QString doc = serie + QString::number(folio);
    const auto falla = [&](const QString &motivo) {
        errores->append(QStringLiteral("No se pudo sellar de nuevo la retención %1: %2").arg(doc, motivo));
        return false;
    };
    db::Transaction tx(db);
    if (!tx.ok())
        return falla(db.lastError());
    const std::optional<Sellada> s = sellaGuardada(db, ctx, serie, folio, errores);
    // The reasons are in *errores already, so falla is not used and adds no second text.
    if (!s)
        return false;
    Paso paso{db, {}};
    db::Query fila = db.query(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {serie, folio});
    if (!fila.ok())
        return falla(fila.error());
    // No electronic row yet: it is inserted whole, together with its DATOS_RESPONSE row.
    if (!fila.next()) {
        fila = db::Query();
        if (!guardarDatosElectronicos(paso, db, ctx, serie, folio, s->modelo, s->cadena, s->digesto, s->xml))
            return falla(paso.error);
    } else {
        // The finished result is let go before the next statement runs on the same connection.
        fila = db::Query();
        // Only a receipt without a stamp is sealed again.
        if (!paso(QStringLiteral("UPDATE DATOSELECTRONICA SET CADENAORIG = ?, SELLO = ?, CERTIFICADO = ?, NOCERTIFICADO = ?, "
                                 "XMLSELLADO = ?, QUIEN = ?, DONDE = ?, CUANDO = %1 WHERE SERIE = ? AND FOLIO = ? AND "
                                 "TRIM(COALESCE(UUID, '')) = ''")
                      .arg(db.dialect().now()),
                  {s->cadena, s->modelo.sello, s->digesto, s->modelo.noCertificado, QString::fromUtf8(s->xml),
                   ctx.usuario.left(15), ctx.equipo.left(15), serie, folio}))
            return falla(paso.error);
        // The test for a stamp is part of the UPDATE itself, so no stamp can slip in between a
        // check and the write. When the UUID is filled no row matches, and the count is 0 instead
        // of 1.
        if (db.rowsAffected() != 1) {
            errores->append(QStringLiteral("La retención %1 ya está timbrada: no se sella de nuevo.").arg(doc));
            return false;
        }
        // The row may be there from the first save; it is added only when missing, so sealing
        // twice makes no duplicate.
        db::Query respuesta = db.query(QStringLiteral("SELECT 1 FROM DATOS_RESPONSE WHERE SERIE = ? AND FOLIO = ?"), {serie, folio});
        const bool hay = respuesta.ok() && respuesta.next();
        if (!respuesta.ok())
            return falla(respuesta.error());
        respuesta = db::Query();
        if (!hay && !paso(QStringLiteral("INSERT INTO DATOS_RESPONSE (SERIE, FOLIO) VALUES (?, ?)"), {serie, folio}))
            return falla(paso.error);
    }
    if (!tx.commit())
        return falla(db.lastError());
    return true;
}

QString RegimenFiscalSucursal(db::Db &db, const QString &sucursal)
{
    // Nothing is reported from here: a failed query and an unknown branch both give an empty
    // regime. Otherwise the text stored for the branch is turned into its catalogue key.
    db::Query q = db.query(QStringLiteral("SELECT REGIMEN FROM SUCURSALES WHERE SUCURSAL = ?"), {sucursal});
    if (!q.ok() || !q.next())
        return {};
    return catalogs40::ObtenerClaveCatalogo(db, q.text(QStringLiteral("REGIMEN")), catalogs40::kCatRegimenFiscal);
}

std::optional<Retencion20> CargarRetencion20(db::Db &db, const QString &serie, qint32 folio, QStringList *errores)
{
    // Besides the receipt's own rows, some data is read live: the series' certificate number and
    // the issuer's RFC and name. A second sealing therefore picks up changes in those, but not in
    // the branch's regime, which was stored with the receipt. Only an unreadable or missing main
    // row returns nothing.
    const QVariantList clave{serie, folio};
    db::Query h = db.query(QStringLiteral("SELECT * FROM RETENCIONES WHERE SERIE = ? AND FOLIO = ?"), clave);
    if (!h.ok() || !h.next()) {
        errores->append(QStringLiteral("No existe la retención %1%2.").arg(serie).arg(folio) +
                        (h.ok() ? QString() : QStringLiteral(" ") + h.error()));
        return std::nullopt;
    }
    Retencion20 r;
    r.folioInt = QString::number(folio);
    // Seconds are kept as stored: the date never moves ahead of the save.
    const QDateTime fecha = h.dateTime(QStringLiteral("FECHA"));
    // Rebuilding the time from its three parts drops any milliseconds.
    r.fechaExp = QDateTime(fecha.date(), QTime(fecha.time().hour(), fecha.time().minute(), fecha.time().second()));
    r.lugarExpRetenc = texto(h.text(kColLugarExpRetenc));
    r.cveRetenc = texto(h.text(QStringLiteral("CVERETENC")));
    r.descRetenc = texto(h.text(QStringLiteral("DESCRETENC")));
    r.regimenFiscalE = texto(h.text(kColRegimenFiscalE));
    ReceptorRet &re = r.receptor;
    re.nacionalidad = h.text(QStringLiteral("NACIONALIDAD"));
    re.nombre = texto(h.text(QStringLiteral("NOMBDENRAZSOCR")));
    // The nationality decides which identity fields are read: RFC, CURP and fiscal address for a
    // national, the registration number for a foreigner. Any other text leaves all of them empty.
    if (re.nacionalidad == kNacional) {
        re.rfc = texto(h.text(QStringLiteral("RFCRECEP")));
        // Only an individual (RFC of 13) carries a CURP; a company has none.
        if (cfdi40::PersonaDeRfc(re.rfc) == cfdi40::Persona::Fisica)
            re.curp = texto(h.text(QStringLiteral("CURP")));
        re.domicilioFiscal = texto(h.text(kColDomicilioFiscalR));
    } else if (re.nacionalidad == kExtranjero) {
        re.numRegIdTrib = texto(h.text(QStringLiteral("NUMREGIDTRIB")));
    }
    // Whole dates are stored, but the model takes only the month of the first two and the year of
    // the third.
    r.mesIni = h.dateTime(QStringLiteral("MESINI")).date().month();
    r.mesFin = h.dateTime(QStringLiteral("MESFIN")).date().month();
    r.ejercicio = h.dateTime(QStringLiteral("EJERCICIO")).date().year();
    r.montoTotOperacion = numero(h, QStringLiteral("MONTOTOTOPERACION"));
    r.montoTotGrav = numero(h, QStringLiteral("MONTOTOTGRAV"));
    r.montoTotExent = numero(h, QStringLiteral("MONTOTOTEXENT"));
    r.montoTotRet = numero(h, QStringLiteral("MONTOTOTRET"));
    r.utilidadBimestral = positivo(h, kColUtilidadBimestral);
    r.isrCorrespondiente = positivo(h, kColISRCorrespondiente);

    const auto serieCsd = signing::LeerSerieCsd(db, serie);
    // With an unknown serie the number stays empty, and sellar would then find it different from
    // the certificate's.
    r.noCertificado = serieCsd ? text::vbTrim(serieCsd->certificado) : QString();

    db::Query v = db.query(QStringLiteral("SELECT * FROM VARSIS"));
    if (v.ok() && v.next()) {
        // The RFC only loses its end blanks, while the name is also cleaned for XML.
        r.rfcE = texto(v.text(QStringLiteral("RFC")));
        r.nomDenRazSocE = limpio(v.text(QStringLiteral("DENOMINACION")));
    }

    db::Query rel = db.query(
        QStringLiteral("SELECT TIPORELACION, UUID FROM COMP_RELACIONADOS WHERE SERIE = ? AND FOLIO = ? ORDER BY FECHA"), clave);
    // At most one related document enters the model, the earliest by FECHA.
    if (rel.ok() && rel.next())
        r.relacionado = RelacionadoRet{texto(rel.text(QStringLiteral("TIPORELACION"))), texto(rel.text(QStringLiteral("UUID")))};

    db::Query l = db.query(QStringLiteral("SELECT BASERET, IMPUESTO, MONTORET, TIPOPAGRET FROM DETRETENCIONES "
                                          "WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA"),
                           clave);
    while (l.ok() && l.next()) {
        ImpRetenido i;
        // A null base leaves the field at its default, so it is not read as an amount of zero.
        if (!l.isNull(QStringLiteral("BASERET")))
            i.baseRet = numero(l, QStringLiteral("BASERET"));
        i.impuestoRet = limpio(l.text(QStringLiteral("IMPUESTO")));
        i.montoRet = numero(l, QStringLiteral("MONTORET"));
        i.tipoPagoRet = limpio(l.text(QStringLiteral("TIPOPAGRET")));
        r.impRetenidos.append(i);
    }

    db::Query d = db.query(QStringLiteral("SELECT * FROM DIVIDENDOS WHERE SERIE = ? AND FOLIO = ?"), clave);
    if (d.ok() && d.next()) {
        // Shared pointers, because the model holds nodes of different types in a single list.
        auto n = std::make_shared<NodoDividendos>();
        n->cveTipDivOUtil = texto(d.text(QStringLiteral("CVETIPDIVOUTIL")));
        n->montISRAcredRetMexico = numero(d, QStringLiteral("MONTORETDIVNAC"));
        n->montISRAcredRetExtranjero = numero(d, QStringLiteral("MONTORETDIVEXT"));
        // In the columns read with noCero a zero means not given; the two amounts above keep their
        // zero and are written with it.
        n->montRetExtDivExt = noCero(d, QStringLiteral("MONTORETSDIVEXT"));
        n->tipoSocDistrDiv = texto(d.text(QStringLiteral("TIPOSOCDISTRDIV")));
        n->montISRAcredNal = noCero(d, QStringLiteral("MONTOISRACREDNAC"));
        n->montDivAcumNal = noCero(d, QStringLiteral("MONTODIVACUMNAC"));
        n->montDivAcumExt = noCero(d, QStringLiteral("MONTODIVACUMEXT"));
        n->proporcionRem = noCero(d, QStringLiteral("PROPORCIONREM"));
        r.complementos.append(n);
    }
    db::Query i = db.query(QStringLiteral("SELECT * FROM COMP_INTERESES WHERE SERIE = ? AND FOLIO = ?"), clave);
    if (i.ok() && i.next()) {
        auto n = std::make_shared<NodoIntereses>();
        n->sistFinanciero = texto(i.text(QStringLiteral("SistFinanciero")));
        n->retiroAORESRetInt = texto(i.text(QStringLiteral("RetiroAORESRetInt")));
        n->operFinancDerivad = texto(i.text(QStringLiteral("OperFinancDerivad")));
        // Zeros are kept here, since this node has no optional amounts.
        n->montIntNominal = numero(i, QStringLiteral("MontIntNominal"));
        n->montIntReal = numero(i, QStringLiteral("MontIntReal"));
        n->perdida = numero(i, QStringLiteral("Perdida"));
        r.complementos.append(n);
    }
    db::Query p = db.query(QStringLiteral("SELECT * FROM COMP_PAGOS_EXTRANJERO WHERE SERIE = ? AND FOLIO = ?"), clave);
    if (p.ok() && p.next()) {
        auto n = std::make_shared<NodoPagosExtranjeros>();
        n->esBenefEfectDelCobro = texto(p.text(QStringLiteral("EsBenefEfectDelCobro")));
        const QString pais = texto(p.text(QStringLiteral("PaisDeResidParaEfecFisc")));
        // An empty country means this side was not captured, and the same goes for the RFC below;
        // the side's other columns are then not looked at.
        if (!pais.isEmpty())
            n->noBeneficiario = NodoPagosExtranjeros::NoBeneficiario{
                pais, texto(p.text(QStringLiteral("ConceptoPagoNoBeneficiario"))),
                texto(p.text(QStringLiteral("DescripcionConceptoNoBeneficiario")))};
        const QString rfc = texto(p.text(QStringLiteral("RFCBeneficiario")));
        if (!rfc.isEmpty())
            n->beneficiario = NodoPagosExtranjeros::Beneficiario{
                rfc, texto(p.text(QStringLiteral("CURPBeneficiario"))), texto(p.text(QStringLiteral("NomDenRazSocB"))),
                texto(p.text(QStringLiteral("ConceptoPagoBeneficiario"))),
                texto(p.text(QStringLiteral("DescripcionConceptoBeneficiario")))};
        r.complementos.append(n);
    }
    return r;
}

ResultadoRetencion GuardarRetencion(db::Db &db, const CapturaRetencion &c, const ContextoRetencion &ctx,
                                    ModoRetencion modo, const GanchosRetencion &ganchos)
{
    // The result tells how far the save got. Without ok nothing was committed; ok together with
    // errorGeneral means the receipt was formed but a later step failed.
    ResultadoRetencion r;
    // For failures up to the commit: the folio goes back to 0, so no number is given for a receipt
    // that was not saved.
    auto falla = [&](const QString &error) {
        r.folio = 0;
        r.errorGeneral = true;
        r.errores << error;
        return r;
    };
    // The serie must be one of the branch's withholding series (one stored
    // empty included): TraeFolio refuses any other.
    db::Transaction tx(db);
    if (!tx.ok())
        return falla(db.lastError());
    bool configurada = false;
    QString error;
    const qint64 siguiente = TraeFolio(db, c, &configurada, &error);
    // Tested before configurada, because a failure of the first query leaves that flag false too
    // and would pass for a missing serie.
    if (!error.isEmpty())
        return falla(error);
    if (!configurada) {
        r.errores << kMsgSinSerie;
        return r;
    }
    // TraeFolio counts in 64 bits, so the number after 2147483647 is noticed here and refused,
    // where the cast below could not hold it.
    if (siguiente > std::numeric_limits<qint32>::max()) {
        r.errores << kMsgFolioAgotado.arg(c.serie);
        return r;
    }
    const qint32 folio = qint32(siguiente);
    // The issue moment in the place of issue, cut to the minute the column
    // keeps: cut, never rounded, so it never lies ahead of the save.
    const QDateTime ahora = ctx.ahoraUtc.isValid() ? ctx.ahoraUtc : shell::AhoraUtc();
    const QDateTime local = invoicing::FechaLugarExpedicion(db, c.lugarExpedicion, ahora);
    // For example, 14:37:52 in the place of issue is stored as 14:37:00.
    const QDateTime fecha(local.date(), QTime(local.time().hour(), local.time().minute(), 0));

    Paso paso{db, {}};
    // The rows go in first, because sellaGuardada reads the receipt from the database, within this
    // same transaction.
    if (!insertarFilas(paso, db, c, folio, ctx, fecha))
        return falla(paso.error);

    const std::optional<Sellada> sellada = sellaGuardada(db, ctx, c.serie, folio, &r.errores);
    // The reasons are in r.errores already. The return skips the commit, so the rows just inserted
    // are not kept and the folio is not reported.
    if (!sellada)
        return r;
    r.cadena = sellada->cadena;
    r.sello = sellada->modelo.sello;
    r.xml = sellada->xml;
    if (!guardarDatosElectronicos(paso, db, ctx, c.serie, folio, sellada->modelo, r.cadena, sellada->digesto, r.xml))
        return falla(paso.error);

    if (modo == ModoRetencion::VistaPrevia) {
        // The provisional receipt is seen inside this transaction and discarded.
        r.folio = folio;
        // Set before printing: a failed print is reported through errorGeneral, while the preview
        // still counts as formed.
        r.ok = true;
        if (ganchos.imprimir)
            if (const QString e = ganchos.imprimir(c.serie, folio, modo); !e.isEmpty()) {
                r.errores << e;
                r.errorGeneral = true;
            }
        // Only after the hook has run, since the rows it prints exist no longer than this
        // transaction. For the same reason the hook has to read through this connection. The folio
        // shown is not used up by the preview.
        tx.rollback();
        return r;
    }
    // The commit comes before the file, the stamp and the print, because no rollback could take
    // those back.
    if (!tx.commit())
        return falla(db.lastError());
    r.folio = folio;
    r.ok = true;

    // From here on the receipt is saved and sealed; a step that fails stops
    // the road, and the steps after it do not run. What was done stays and
    // can be redone from the stored bytes.
    auto paraAqui = [&](const QString &causa) {
        r.errores << causa;
        r.errorGeneral = true;
        return r;
    };
    // The empty destination selects the path derived from the series' record.
    r.rutaXml = EscribirXmlRetencion(db, c.serie, folio, {}, &error);
    if (r.rutaXml.isEmpty()) {
        // Nothing to stamp: the receipt stays saved ("S") with its seal.
        return paraAqui(error);
    }
    if (ganchos.timbrar) {
        r.intentoTimbrado = true;
        // A receipt that comes back unstamped does not stop the road: r.timbre carries the outcome
        // and the steps below still run, leaving the file with the sealed XML.
        r.timbre = ganchos.timbrar(c.serie, folio);
        // Stamped: the file is written again, now with its stamp.
        if (r.timbre.timbrado() && EscribirXmlRetencion(db, c.serie, folio, {}, &error).isEmpty())
            return paraAqui(error);
    }
    // Reached only once the file is written, so a row still at 'S' tells of a save that stopped
    // before this point.
    if (!db.exec(QStringLiteral("UPDATE RETENCIONES SET GENFACTURA = 'A' WHERE SERIE = ? AND FOLIO = ?"), {c.serie, folio}))
        return paraAqui(QStringLiteral("No se pudo marcar la retención como generada: %1").arg(db.lastError()));
    if (ganchos.imprimir)
        if (const QString e = ganchos.imprimir(c.serie, folio, modo); !e.isEmpty())
            return paraAqui(e);
    // The last step, after printing: MOLVEDA at 1 tells that the road was walked to its end,
    // stamped or not.
    if (!db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET MOLVEDA = 1 WHERE SERIE = ? AND FOLIO = ?"), {c.serie, folio}))
        return paraAqui(db.lastError());
    return r;
}

QString EscribirXmlRetencion(db::Db &db, const QString &serie, qint32 folio, const QString &destino, QString *error)
{
    // Changes no row and takes its content from the stored text, so the file can be written again
    // whenever needed. Returns the path written, or an empty one with the reason in *error.
    db::Query q = db.query(QStringLiteral("SELECT XMLSELLADO, XMLTIMBRADO, UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                           {serie, folio});
    // The sealed XML is required even when a stamped one is stored.
    if (!q.ok() || !q.next() || q.text(QStringLiteral("XMLSELLADO")).isEmpty()) {
        *error = QStringLiteral("La retención %1%2 no tiene su XML sellado guardado.").arg(serie).arg(folio);
        return {};
    }
    // A stored stamp gives the stamped file: the sealed bytes with the stamp.
    const QString timbrado = q.text(QStringLiteral("XMLTIMBRADO"));
    // Both the UUID and the stamped text are needed; with either of them empty, the sealed XML is
    // written instead.
    const bool conTimbre = !text::vbTrim(q.text(QStringLiteral("UUID"))).isEmpty() && !timbrado.isEmpty();
    const QByteArray bytes = cfdi40::ConMarcaUtf8((conTimbre ? timbrado : q.text(QStringLiteral("XMLSELLADO"))).toUtf8());
    QString ruta = text::vbTrim(destino);
    // A destination of blanks counts as none.
    if (ruta.isEmpty()) {
        const auto s = signing::LeerSerieCsd(db, serie);
        if (!s) {
            *error = kMsgSinSerie;
            return {};
        }
        // Serie "R" and folio 15 give the name R15.xml, placed according to the path in the
        // series' record.
        ruta = signing::RutaDocumentoSerie(s->ruta, serie + QString::number(folio) + QStringLiteral(".xml"));
    }
    if (!cfdi40::GuardarArchivo(ruta, bytes, error))
        return {};
    return ruta;
}

} // namespace nuv::retenciones
