/*
 * Stages the related documents of a payment receipt while it is being captured, then turns the
 * capture into a stored receipt. Staged rows live in TEMP_PAGOS_DETDR and TEMP_IMPUESTOS_PAGOS_DR
 * under a temporary key, the user and the payment's control number, so a key from
 * NuevoFolioTempPago has to exist before documents are added. GuardarPago draws the real folio and
 * writes header, concept, payments, documents, taxes and totals in one transaction. It takes the
 * documents and their taxes from staging by SQL, not from the capture object, and leaves the
 * staged rows in place: clearing them is a separate call.
 */
#include "pagos/GuardadoPago.h"

#include "shell/core/HoraMexico.h"
#include "invoicing/Guardado.h"
#include "pagos/ImpuestosPagos20.h"
#include "pagos/Pagos20.h"
#include "platform/db/Db.h"
#include "platform/text/Trim.h"
#include "shell/main/FolioTemporal.h"

#include <tuple>

namespace nuv::pagos {

namespace {

using Columnas = QList<std::pair<const char *, QVariant>>;

// Builds the column list, the placeholders and the values in one pass, so the three stay in step
// whatever the order of cols. Values are bound, but the table and column names are pasted into the
// statement and must therefore be literals of the code. On failure *error is overwritten with the
// database's text; on success it is left as it was.
bool inserta(db::Db &db, const char *tabla, const Columnas &cols, QString *error)
{
    QStringList nombres, marcas;
    QVariantList valores;
    for (const auto &[c, v] : cols) {
        nombres << QString::fromLatin1(c);
        marcas << QStringLiteral("?");
        valores << v;
    }
    if (db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(QString::fromLatin1(tabla), nombres.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))),
                valores))
        return true;
    *error = db.lastError();
    return false;
}

// Decimals travel as text, so no digit is lost by passing through a floating type. An absent
// optional becomes an empty QVariant, which is not the same as zero: total() below is the one that
// turns absence into 0.00.
QVariant numero(const Decimal &d) { return d.toString(); }
QVariant numero(const std::optional<Decimal> &d) { return d ? QVariant(d->toString()) : QVariant(); }
// A text column gets the text, an empty one included: never NULL.
QString texto(const QString &t) { return t.isNull() ? QString(QLatin1String("")) : t; }
// Cuts without telling the user, unlike the payment fields, whose excess length is refused by
// reparosDeLongitud. A text of 130 characters with ancho 100 keeps its first 100; a null text ends
// up empty through texto().
QVariant leyenda(const QString &t, int ancho) { return texto(t.left(ancho)); }
// Works on its own copy of the list and touches only values that hold a QString. The empty
// QVariant that numero() gives for an absent decimal has no string type, so it passes through
// unchanged and an unknown amount is not turned into an empty text.
Columnas sinNulos(Columnas cols)
{
    for (auto &[c, v] : cols)
        if (v.typeId() == QMetaType::QString)
            v = texto(v.toString());
    return cols;
}
// For the totals row, where a tax that does not occur in the receipt is written as 0.00 and not
// left empty.
QVariant total(const std::optional<Decimal> &d) { return d ? d->toString(2) : QStringLiteral("0.00"); }

} // namespace

// Returns a key under which this user has no staged rows, or 0 on failure. Both staging tables are
// counted because either alone could still hold leftovers: if key 41 has no documents but two tax
// rows, the sum is 2 and the loop draws another. The check is per user, which is enough because
// the staging queries in this code filter by QUIEN as well as by FOLIO_TEMP.
qint32 NuevoFolioTempPago(db::Db &db, const QString &usuario, QString *error)
{
    // Keys drawn from the shared counter; one that rows of an abandoned
    // capture still carry is skipped, since those rows stay.
    for (;;) {
        const qint64 k = shell::NuevoFolioTemporal(db, QStringLiteral("TEMP_PAGOS_DETDR"), usuario, error);
        if (k <= 0)
            return 0;
        const QVariant n =
            db.scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM TEMP_PAGOS_DETDR WHERE QUIEN = ? AND FOLIO_TEMP = ?) + "
                                     "(SELECT COUNT(*) FROM TEMP_IMPUESTOS_PAGOS_DR WHERE QUIEN = ? AND FOLIO_TEMP = ?)"),
                      {usuario, k, usuario, k});
        if (!n.isValid()) {
            *error = db.lastError();
            return 0;
        }
        if (n.toLongLong() == 0)
            return qint32(k);
    }
}

// Stages one document and, when it is an invoice of this system with tax object "02", its taxes
// for the amount paid. Both belong to one transaction, so a failure in the tax step also takes
// back the document row. The parameter d is also an output: its partida is set before the insert
// and keeps that value even if a later step fails.
bool AgregarDoctoRelacionado(db::Db &db, qint32 folioTemp, const QString &usuario, int controlRP, DoctoCaptura &d,
                             QString *error)
{
    db::Transaction tx(db);
    if (!tx.ok()) {
        *error = db.lastError();
        return false;
    }
    // The next number within this payment alone: with no rows it is 1, with rows 1, 2 and 4 it is
    // 5. A gap is not refilled, but the number of a removed last row is used again, so tax rows
    // left behind under that number would attach to the new document.
    const QVariant n = db.scalar(QStringLiteral("SELECT COALESCE(MAX(PARTIDA), 0) + 1 FROM TEMP_PAGOS_DETDR "
                                                "WHERE FOLIO_TEMP = ? AND QUIEN = ? AND CONTROL_RP = ?"),
                                 {folioTemp, usuario, controlRP});
    if (!n.isValid()) {
        *error = db.lastError();
        return false;
    }
    d.partida = int(n.toLongLong());
    const Columnas cols{{"PARTIDA", d.partida},
                        {"IDDOCUMENTO", d.idDocumento},
                        {"SERIEF", d.serieF},
                        {"FOLIOF", d.folioF},
                        {"MONEDADR", d.monedaDR},
                        {"TIPOCAMBIODR", numero(d.tipoCambioDR)},
                        {"METODOPAGODR", d.metodoPagoDR},
                        {"NUMPARCIALIDAD", d.numParcialidad},
                        {"IMPSALDOANT", numero(d.impSaldoAnt)},
                        {"IMPPAGADO", numero(d.impPagado)},
                        {"IMPSALDOINSOLUTO", numero(d.impSaldoInsoluto)},
                        {"ESTA_EN_EL_SISTEMA", d.estaEnSistema ? 1 : 0},
                        {"CONTROL_RP", controlRP},
                        {"FOLIO_TEMP", folioTemp},
                        {"QUIEN", usuario},
                        {"EQUIVALENCIA_DR", numero(d.equivalenciaDR)},
                        {"OBJETO_IMP_DR", d.objetoImpDR}};
    if (!inserta(db, "TEMP_PAGOS_DETDR", cols, error))
        return false;
    // The part paid of the invoice's taxes, also when nobody opens the document's dialog.
    if (d.estaEnSistema && d.objetoImpDR == u"02" &&
        !ResumenImpuestosDocumento(db, d.serieF, d.folioF, folioTemp, usuario, controlRP, d.partida, d.impPagado, error))
        return false;
    if (!tx.commit()) {
        *error = db.lastError();
        return false;
    }
    return true;
}

// Removes one payment's staged documents and taxes together. The conditions run left to right and
// stop at the first failure, so nothing is deleted when the transaction could not start and
// nothing is committed after a failed delete. The error text is read while tx still exists, before
// its destructor runs.
bool EliminarPagoEscalonado(db::Db &db, qint32 folioTemp, const QString &usuario, int controlRP, QString *error)
{
    db::Transaction tx(db);
    const QVariantList clave{folioTemp, usuario, controlRP};
    if (!tx.ok() ||
        !db.exec(QStringLiteral("DELETE FROM TEMP_IMPUESTOS_PAGOS_DR WHERE FOLIO_TEMP = ? AND QUIEN = ? AND CONTROL_RP = ?"), clave) ||
        !db.exec(QStringLiteral("DELETE FROM TEMP_PAGOS_DETDR WHERE FOLIO_TEMP = ? AND QUIEN = ? AND CONTROL_RP = ?"), clave) ||
        !tx.commit()) {
        *error = db.lastError();
        return false;
    }
    return true;
}

// The same removal without the control number: it empties the staging of the whole capture,
// whatever number of payments it holds. Other captures of the same user have another folioTemp and
// are not touched.
bool BorrarEscalonadosPago(db::Db &db, qint32 folioTemp, const QString &usuario, QString *error)
{
    db::Transaction tx(db);
    const QVariantList clave{folioTemp, usuario};
    if (!tx.ok() || !db.exec(QStringLiteral("DELETE FROM TEMP_IMPUESTOS_PAGOS_DR WHERE FOLIO_TEMP = ? AND QUIEN = ?"), clave) ||
        !db.exec(QStringLiteral("DELETE FROM TEMP_PAGOS_DETDR WHERE FOLIO_TEMP = ? AND QUIEN = ?"), clave) || !tx.commit()) {
        *error = db.lastError();
        return false;
    }
    return true;
}

namespace {

// What the payment columns hold, on every engine alike: never cut.
QStringList reparosDeLongitud(const CapturaPago &c)
{
    // One message for each field that is too long, so the user sees them together; an empty list
    // means that the listed fields fit. Lengths are taken after vbTrim because guardarPagoRecibido
    // stores the trimmed text: 50 characters plus two trailing spaces pass as an operation number.
    QStringList reparos;
    for (int i = 0; i < c.pagos.size(); ++i) {
        const PagoCaptura &p = c.pagos[i];
        // The tuples hold references to the strings of p, not copies, so the array must not
        // outlive this turn of the loop. A limit changed here has to agree with the width of the
        // column.
        const std::tuple<const QString &, int, const char *> campos[] = {
            {p.numOperacion, 50, "El número de operación"},      {p.rfcEmisorCtaOrd, 13, "El RFC del banco ordenante"},
            {p.nomBancoOrdExt, 500, "El nombre del banco ordenante"}, {p.ctaOrdenante, 500, "La cuenta ordenante"},
            {p.rfcEmisorCtaBen, 15, "El RFC del banco beneficiario"}, {p.ctaBeneficiario, 500, "La cuenta beneficiaria"},
            {p.tipoCadPago, 50, "El tipo de cadena de pago"},    {p.cadPago, 8000, "La cadena de pago"},
            {p.selloPago, 8000, "El sello de pago"}};
        // Payments are numbered from 1 in the message: an operation number of 51 characters in the
        // second payment gives "El número de operación del pago 2 tiene más de 50 caracteres."
        for (const auto &[valor, maximo, que] : campos)
            if (text::vbTrim(valor).size() > maximo)
                reparos << QStringLiteral("%1 del pago %2 tiene más de %3 caracteres.")
                               .arg(QString::fromUtf8(que))
                               .arg(i + 1)
                               .arg(maximo);
    }
    return reparos;
}

// An explicit flag wins over the list; only without one does the presence of rows decide. With the
// flag false and three rows captured, the header stores 0 and guardarRelacionados writes none of
// them. Header and detail both ask this function, so they cannot decide differently.
bool conRelacionados(const CapturaPago &c) { return c.conRelacionados.value_or(!c.relacionados.isEmpty()); }

// Where and when the receipt is stored, the same for each of its rows.
struct ReciboAGuardar {
    // These three are references to the arguments and to a local of GuardarPago, so the struct is
    // valid only during that call.
    const CapturaPago &c;
    const EntornoPago &e;
    const QString &serie;
    qint64 folio;
    // Taken once for the whole save, so the audit column CUANDO is identical in the rows that
    // carry it. It is not the receipt's own date, which columnasEncabezado receives separately.
    QDateTime cuando;
};

// Header row of a CFDI of type "P". Such a receipt has no amounts of its own: currency XXX and
// zero totals are what the standard expects, and the money is stored with the payments and in
// TOTALES_PAGOS. The caller's fecha is the date at the place of issue, while g.cuando records when
// the row was written.
Columnas columnasEncabezado(const ReciboAGuardar &g, const QDateTime &fecha)
{
    const CapturaPago &c = g.c;
    const EntornoPago &e = g.e;
    const QString &serie = g.serie;
    const qint64 folio = g.folio;
    const QDateTime &cuando = g.cuando;
    const QString vacio;
    // The address parts and the remarks go through CONVERTIRMAY, whereas name, RFC, postal code
    // and mail are stored exactly as captured. Wrapping the whole list in sinNulos covers any text
    // the capture left null.
    return sinNulos({
        {"CANCELADA", 0},
        {"SUCURSAL", c.sucursal},
        {"FOLIO", folio},
        {"SERIE", serie},
        {"MONEDA", QStringLiteral("XXX")},
        {"TIPOCAMBIO", 0},
        {"FECHA", fecha},
        {"SUBTOTAL", 0},
        {"TOTALIMPUESTO", 0},
        {"IEPS", 0},
        {"PORCENTAJEIEPS", 0},
        {"DESCRIPDESCUENTO", vacio},
        {"DESCUENTO", 0},
        {"TOTAL", 0},
        {"CLIENTE", QStringLiteral("1")},
        {"NOMBRE", c.nombre},
        {"DIRECCION", invoicing::CONVERTIRMAY(c.direccion)},
        {"COLONIA", invoicing::CONVERTIRMAY(c.colonia)},
        {"CIUDAD", invoicing::CONVERTIRMAY(c.ciudad)},
        {"ESTADO", invoicing::CONVERTIRMAY(c.estado)},
        {"DELEGACION", invoicing::CONVERTIRMAY(c.delegacion)},
        {"CP", c.codigoPostal},
        {"RFC", c.rfc},
        {"PAIS", invoicing::CONVERTIRMAY(c.pais)},
        {"PLAZO", 0},
        {"VENDEDOR", 1},
        {"NOMVENDEDOR", e.usuario},
        {"FOLIOANTERIOR", c.folioAnterior},
        {"SERIEANTERIOR", c.serieAnterior},
        {"CORREO", c.correo},
        {"OBSERVACIONES", invoicing::CONVERTIRMAY(c.observaciones)},
        {"GENFACTURA", QStringLiteral("S")},
        {"INGRESOPOR", c.ingresoPor},
        {"PORCENTAJEIVA", c.porcentajeIva},
        {"IMPUESTOPARTIDA", 0},
        {"DESGLOCE", 1},
        {"RETIVA", 0},
        {"RETISR", 0},
        {"RETENCION1", 0},
        {"RETENCION2", 0},
        {"DESCRIPRET1", texto(c.descripRet1)},
        {"DESCRIPRET2", texto(c.descripRet2)},
        {"LETRA", QStringLiteral("(CERO PESOS 00/100 M.N.)")},
        {"QUE", QStringLiteral("A")},
        {"QUIEN", e.usuario},
        {"CUANDO", cuando},
        {"DONDE", e.nombrePC},
        {"METODOPAGO", vacio},
        {"LUGAREXPEDICION", c.lugarExpedicion},
        {"REGIMEN", c.regimen},
        {"NUMCTAPAG", texto(c.numCtaPag)},
        {"COMPLEMENTO", kCodigoPagos20},
        {"FORMAPAGO", vacio},
        {"TIPODECOMPROBANTE", QStringLiteral("P")},
        {"CONFIRMACION", c.confirmacion},
        {"COMP_RELACIONADOS", conRelacionados(c) ? 1 : 0},
        {"RESIDENCIAFISCAL", c.residenciaFiscal},
        {"NUMREGIDTRIB", c.numRegIdTrib},
        {"USOCFDI", c.usoCFDI},
        {"TOTALIMPUESTOSTRASLADADOS", 0},
        {"TOTALIMPUESTOSRETENIDOS", 0},
        {"ADDENDA", vacio},
        {"VERSIONCFDI", QStringLiteral("4.0")},
        {"REGIMENFISCALRECEPTOR", c.regimenFiscalReceptor},
        {"EXPORTACION", QStringLiteral("01")},
        // A legend left off is an empty text; the columns are narrower than the issuer's texts.
        {"PAGARE", leyenda(c.pagare, 100)},
        {"GARANTIA", leyenda(c.garantia, 2500)},
        {"SERVICIO", leyenda(c.servicio, 2500)},
        {"PROMOCION", leyenda(c.promocion, 500)},
        {"CUPON", leyenda(c.cupon, 500)},
    });
}

// The receipt's one concept.
Columnas columnasConcepto(const ReciboAGuardar &g)
{
    // Fixed content, since the CFDI rules for payment receipts prescribe it: one line "PAGO",
    // quantity 1, price 0, product key 84111506, unit ACT and tax object "01", not subject to tax.
    // The taxes of the payment hang from its related documents instead. QUIEN is cut to 15
    // characters here, though the header stores the user name whole.
    const EntornoPago &e = g.e;
    const QString &serie = g.serie;
    const qint64 folio = g.folio;
    const QDateTime &cuando = g.cuando;
    const QString vacio;
    return sinNulos({{"FOLIO", folio},
                    {"SERIE", serie},
                    {"PARTIDA", 1},
                    {"ARTICULO", vacio},
                    {"DESCRIPCION", QStringLiteral("PAGO")},
                    {"CANTIDAD", 1},
                    {"UNIDAD", QStringLiteral("ACT")},
                    {"PRECIO", 0},
                    {"IMPUESTO", 0},
                    {"DESCUENTOART", 0},
                    {"IMPORTE", 0},
                    {"QUE", QStringLiteral("A")},
                    {"QUIEN", e.usuario.left(15)},
                    {"CUANDO", cuando},
                    {"DONDE", e.nombrePC},
                    {"CONTROL", 0},
                    {"CLAVEPRODSERV", QStringLiteral("84111506")},
                    {"CLAVEUNIDAD", QStringLiteral("ACT")},
                    {"CLAVEPREDIAL", vacio},
                    {"OBJETOIMP", QStringLiteral("01")}});
}

// Having nothing to relate counts as success. The first failed insert stops the loop, and the rows
// already written disappear with the caller's transaction. Only the first two characters of the
// relation type are kept, so a text starting with "04 " is stored as "04".
bool guardarRelacionados(db::Db &db, const ReciboAGuardar &g, QString *error)
{
    if (!conRelacionados(g.c))
        return true;
    for (const invoicing::Relacionado &rel : g.c.relacionados)
        if (!inserta(db, "COMP_RELACIONADOS",
                     sinNulos({{"FOLIO", g.folio}, {"SERIE", g.serie}, {"TIPORELACION", rel.tipoRelacion.left(2)},
                               {"UUID", rel.uuid}, {"FECHA", g.cuando}}),
                     error))
            return false;
    return true;
}

// A payment, its related documents and their taxes, from this capture's rows.
bool guardarPagoRecibido(db::Db &db, const ReciboAGuardar &g, const PagoCaptura &p, int i, QString *error)
{
    // Two numbers identify a payment here. The parameter i is its position in the list, from 1,
    // and is stored as PARTIDA; controlRP is the number its rows were staged under. After removing
    // the second of three payments, controls 1 and 3 get positions 1 and 2. Further down, taxes
    // are copied only for documents whose object is still "02", so rows staged before that was
    // changed are left out. A tax named "IVA" becomes the key the catalogue has under that
    // description; one without a match is copied as it is.
    const QString &serie = g.serie;
    const qint64 folio = g.folio;
    // The capture has only a day for the payment, so the time is set to 12:00:00. The texts are
    // trimmed the same way as when their length was checked. An absent exchange rate stays without
    // a value, because sinNulos does not alter it.
    const Columnas pago{{"SERIE", serie},
                        {"FOLIO", folio},
                        {"VERSION", QStringLiteral("2.0")},
                        {"FECHAPAGO", QDateTime(p.fechaPago, QTime(12, 0, 0))},
                        {"FORMADEPAGOP", text::vbTrim(p.formaDePagoP)},
                        {"MONEDAP", text::vbTrim(p.monedaP)},
                        {"TIPOCAMBIOP", numero(p.tipoCambioP)},
                        {"MONTO", numero(p.monto)},
                        {"NUMOPERACION", text::vbTrim(p.numOperacion)},
                        {"RFCEMISORCTAORD", text::vbTrim(p.rfcEmisorCtaOrd)},
                        {"NOMBANEXTORD", text::vbTrim(p.nomBancoOrdExt)},
                        {"CTAORDENANTE", text::vbTrim(p.ctaOrdenante)},
                        {"RFCEMISORCTABEN", text::vbTrim(p.rfcEmisorCtaBen)},
                        {"CTABENEFICIARIO", text::vbTrim(p.ctaBeneficiario)},
                        {"TIPOCADPAGO", text::vbTrim(p.tipoCadPago)},
                        {"CERTPAGO", text::vbTrim(p.certPago)},
                        {"CADPAGO", text::vbTrim(p.cadPago)},
                        {"SELLOPAGO", text::vbTrim(p.selloPago)},
                        {"TOTALIMPUESTOSTRASLADADOS", 0},
                        {"TOTALIMPUESTOSRETENIDOS", 0},
                        {"PARTIDA", i},
                        {"CONTROL_RP", p.controlRP}};
    if (!inserta(db, "RECEPCION_PAGOS", sinNulos(pago), error))
        return false;
    // Only this capture's rows, found by the payment's number: a payment
    // removed from the list never lends its rows to another.
    const QVariantList escalon{p.controlRP, g.c.folioTemp, g.e.usuario};
    // The bound values follow the order of the question marks: serie and folio for the select
    // list, then escalon as control number, temporary key and user. Reordering the WHERE clause
    // means reordering escalon, which the tax statement below also uses. The CASTs give a type to
    // placeholders that stand alone in a select list, where PostgreSQL cannot infer one. A payment
    // without staged documents copies no rows and is no error here.
    if (!db.exec(QStringLiteral("INSERT INTO PAGOS_DETDR (SERIE, FOLIO, PARTIDA, IDDOCUMENTO, SERIEF, FOLIOF, MONEDADR, "
                                "TIPOCAMBIODR, METODOPAGODR, NUMPARCIALIDAD, IMPSALDOANT, IMPPAGADO, IMPSALDOINSOLUTO, "
                                "CONTROL_RP, EQUIVALENCIA_DR, OBJETO_IMP_DR) "
                                "SELECT CAST(? AS VARCHAR(50)), CAST(? AS INTEGER), PARTIDA, IDDOCUMENTO, TRIM(SERIEF), FOLIOF, "
                                "MONEDADR, TIPOCAMBIODR, METODOPAGODR, NUMPARCIALIDAD, IMPSALDOANT, IMPPAGADO, "
                                "IMPSALDOINSOLUTO, CONTROL_RP, EQUIVALENCIA_DR, OBJETO_IMP_DR FROM TEMP_PAGOS_DETDR "
                                "WHERE CONTROL_RP = ? AND FOLIO_TEMP = ? AND QUIEN = ? ORDER BY PARTIDA"),
                 QVariantList{serie, folio} + escalon)) {
        *error = db.lastError();
        return false;
    }
    // The taxes of documents that are objects of tax, their key from the catalogue.
    if (!db.exec(QStringLiteral("INSERT INTO IMPUESTOS_PAGOS_DR (SERIE, FOLIO, TIPO_IMPUESTO, BASE, IMPUESTO, TIPO_FACTOR, "
                                "TASA_OCUOTA, IMPORTE, CONTROL_RP, PARTIDA_DR, PARTIDA_IMPUESTO) "
                                "SELECT CAST(? AS VARCHAR(50)), CAST(? AS INTEGER), T.TIPO_IMPUESTO, T.BASE, "
                                "COALESCE((SELECT MIN(K.C_IMPUESTO) FROM CAT_IMPUESTO K WHERE K.C_IMPUESTO = T.IMPUESTO "
                                "OR UPPER(K.DESCRIPCION) = UPPER(TRIM(T.IMPUESTO))), T.IMPUESTO), T.TIPO_FACTOR, T.TASA_OCUOTA, T.IMPORTE, "
                                "T.CONTROL_RP, T.PARTIDA_DR, T.PARTIDA_IMPUESTO FROM TEMP_IMPUESTOS_PAGOS_DR T "
                                "INNER JOIN TEMP_PAGOS_DETDR D ON D.FOLIO_TEMP = T.FOLIO_TEMP AND D.QUIEN = T.QUIEN "
                                "AND D.CONTROL_RP = T.CONTROL_RP AND D.PARTIDA = T.PARTIDA_DR "
                                "WHERE T.CONTROL_RP = ? AND T.FOLIO_TEMP = ? AND T.QUIEN = ? AND D.OBJETO_IMP_DR = '02' "
                                "ORDER BY T.PARTIDA_DR, T.PARTIDA_IMPUESTO"),
                 QVariantList{serie, folio} + escalon)) {
        *error = db.lastError();
        return false;
    }
    // Comes last, once the document taxes of this payment are stored. It receives both numbers,
    // the control number and the position.
    return GuardarImpuestosP(db, serie, folio, p.controlRP, i, error);
}

// The totals come from the rows just stored, never from what a screen showed.
bool guardarTotales(db::Db &db, const ReciboAGuardar &g, QString *error)
{
    // Needs the rows of all the payments in place, so it is called after the loop over them;
    // called earlier, it would leave out the payments not yet written.
    const auto t = TotalesGuardados(db, g.serie, g.folio, error);
    if (!t)
        return false;
    const EntornoPago &e = g.e;
    const QString &serie = g.serie;
    const qint64 folio = g.folio;
    const QDateTime &cuando = g.cuando;
    const Columnas totales{{"SERIE", serie},
                           {"FOLIO", folio},
                           {"TOTAL_RETENCIONES_IVA", total(t->retencionesIVA)},
                           {"TOTAL_RETENCIONES_ISR", total(t->retencionesISR)},
                           {"TOTAL_RETENCIONES_IEPS", total(t->retencionesIEPS)},
                           {"TOTAL_TRASLADO_BASE_IVA16", total(t->baseIVA16)},
                           {"TOTAL_TRASLADO_IVA16", total(t->impuestoIVA16)},
                           {"TOTAL_TRASLADO_BASE_IVA8", total(t->baseIVA8)},
                           {"TOTAL_TRASLADO_IVA8", total(t->impuestoIVA8)},
                           {"TOTAL_TRASLADO_BASE_IVA0", total(t->baseIVA0)},
                           {"TOTAL_TRASLADO_IVA0", total(t->impuestoIVA0)},
                           {"TOTAL_TRASLADO_BASE_IVA_EXENTO", total(t->baseIVAExento)},
                           {"MONTO_TOTAL_PAGOS", t->montoTotalPagos.toString(2)},
                           {"QUE", QStringLiteral("A")},
                           {"QUIEN", e.usuario},
                           {"CUANDO", cuando},
                           {"DONDE", e.nombrePC}};
    return inserta(db, "TOTALES_PAGOS", totales, error);
}

} // namespace

// Returns one of four outcomes: a folio when the receipt was stored, reparos when the capture or
// revisar objects, a message with a title when the serie gives no folio, or a general message plus
// errorBase when the database fails. Callers have to look at reparos too, since that outcome
// carries no message.
ResultadoGuardadoPago GuardarPago(db::Db &db, const CapturaPago &c, const EntornoPago &e,
                                  const std::function<QStringList(const QString &serie, qint64 folio)> &revisar)
{
    ResultadoGuardadoPago r;
    QString error;
    // Fills the shared result r and returns a copy, so each database failure can leave the
    // function in a single statement.
    auto falla = [&](const QString &base) {
        r.folio = 0;
        r.mensaje = invoicing::kMsgErrorGuardado;
        r.errorBase = base;
        return r;
    };
    // Trimmed once and used for the folio and for each row, so the rows of a receipt share exactly
    // the same serie. The struct g refers to this local.
    const QString serie = text::vbTrim(c.serie);
    // Checked before the transaction starts, so no folio is requested for a capture that would not
    // fit its columns.
    r.reparos = reparosDeLongitud(c);
    if (!r.reparos.isEmpty())
        return r;
    // From here on, any return before the commit leaves nothing of the receipt stored.
    db::Transaction tx(db);
    if (!tx.ok())
        return falla(db.lastError());
    bool configurada = false;
    QString ocupado;
    const qint64 folio = invoicing::TraeFolio(db, QStringLiteral("PAGOS"), kTipoDocumentoPagos, c.sucursal, serie,
                                              &configurada, &error, &ocupado);
    if (!error.isEmpty())
        return falla(error);
    // Not a database error but a refusal: the serie is not configured or no usable folio came
    // back. When TraeFolio explained itself in ocupado, that text is shown in place of the message
    // about a missing serie.
    if (!configurada || folio <= 0) {
        r.mensaje = ocupado.isEmpty() ? invoicing::MensajeSerieNoExiste(serie, kNombrePagos) : ocupado;
        r.titulo = invoicing::kTituloFolios;
        return r;
    }
    // A time supplied in the environment replaces the clock for the receipt's date only; CUANDO
    // still comes from this computer's local time.
    const QDateTime ahora = e.ahoraUtc.isValid() ? e.ahoraUtc : shell::AhoraUtc();
    // The date is set two minutes back: a local time of 10:00:00 at the place of issue is stored
    // as 09:58:00, and 00:01:00 falls on the previous day.
    const QDateTime fecha = invoicing::FechaLugarExpedicion(db, c.lugarExpedicion, ahora).addSecs(-120);
    const ReciboAGuardar g{c, e, serie, folio, QDateTime::currentDateTime()};
    if (!inserta(db, "PAGOS", columnasEncabezado(g, fecha), &error) || !inserta(db, "DETPAGOS", columnasConcepto(g), &error)
        || !guardarRelacionados(db, g, &error))
        return falla(error);
    // Incremented before each call, so the first payment is stored as 1.
    int i = 0;
    for (const PagoCaptura &p : c.pagos)
        if (!guardarPagoRecibido(db, g, p, ++i, &error))
            return falla(error);

    // Order data of a customer installation, under the receipt's serie and folio.
    if (e.esClienteCorvalo && !invoicing::CopiaInfoCorvalo(db, c.folioTempInfoCorvalo, e.usuario, serie, folio, true, &error))
        return falla(error);
    if (!guardarTotales(db, g, &error))
        return falla(error);
    // The check runs while the rows are written but not yet committed, so it has to read them
    // through this same connection. A non-empty answer cancels the save; an empty function skips
    // the check.
    if (revisar) {
        r.reparos = revisar(serie, folio);
        if (!r.reparos.isEmpty())
            return r; // the transaction rolls back
    }
    if (!tx.commit())
        return falla(db.lastError());
    // Set only after the commit has succeeded, so a caller is not given the number of a receipt
    // that was rolled back.
    r.folio = folio;
    return r;
}

} // namespace nuv::pagos
