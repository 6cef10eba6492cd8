/*
 * Keeps the capture of a payment receipt, half in memory and half in the TEMP_ tables, until it is
 * saved, previewed or discarded. m_pagos holds the payments, while m_doctos holds the related
 * documents of the current one (m_actual); those of the other payments are read back from the
 * tables by their controlRP. Documents enter by series and folio, by folio fiscal or from the
 * pending list, and all those paths end in escalonar(), which stages the row and recalculates the
 * payment's amount. validarPagos() checks the whole capture against the stored receipts, and
 * guardar() or generar() hands a normalised copy to GuardarPago and starts afresh when that
 * succeeds.
 */
#include "pagos/ReciboPago.h"

#include "catalogs40/ClavesCatalogo.h"
#include "cfdi40/CatalogosSat40.h"
#include "company/EmpresaDatos.h"
#include "shell/common/TaxIdChecks.h"
#include "invoicing/Totales.h"
#include "pagos/CargadorPago40.h"
#include "pagos/ImpuestosPagos20.h"
#include "platform/db/Db.h"
#include "platform/text/Trim.h"
#include "platform/ui/MessageBox.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace nuv::pagos {

namespace {

const QString kTitulo = QStringLiteral("NUVCFDIR");
const QString kTituloUUID = QStringLiteral("NUVCFDI");

// Builds the notice that the checks return. A default AvisoPago{} is the result of a check that
// passes, which callers test with ok(); campo carries the name of the control the notice refers
// to.
AvisoPago aviso(const QString &m, const QString &titulo = {}, IconoPago i = IconoPago::Ninguno, const QString &campo = {})
{
    return {m, titulo, i, campo};
}
AvisoPago exclamacion(const QString &m, const QString &campo = {}) { return aviso(m, kTitulo, IconoPago::Exclamacion, campo); }
AvisoPago errorBase(const QString &e)
{
    return aviso(QStringLiteral("No se pudo leer o escribir la base de datos: ") + e, kTitulo, IconoPago::Exclamacion);
}

// The catalogue key of a text shown as key and description: "03 - Transferencia" gives "03". A
// text without a hyphen comes back whole, only trimmed, so a bare key may be passed as well.
QString clave(const QString &texto) { return text::vbTrim(texto.section(u'-', 0, 0)); }

// A stored receipt counts when it is stamped, not cancelled and no stamped
// document substitutes it (relation 04, as key or description).
const QString kReciboVigente = QStringLiteral(
    "COALESCE(D.UUID, '') <> '' AND COALESCE(R.CANCELADA, 0) = 0 AND NOT EXISTS (SELECT 1 FROM COMP_RELACIONADOS C "
    "INNER JOIN DATOSELECTRONICA DD ON DD.SERIE = C.SERIE AND DD.FOLIO = C.FOLIO WHERE COALESCE(DD.UUID, '') <> '' "
    "AND UPPER(C.UUID) = UPPER(D.UUID) AND (C.TIPORELACION = '04' OR C.TIPORELACION = 'Sustitucion de los CFDI previos'))");

// Keeps an unknown value apart from zero: NULL or blank gives nullopt, while a stored 0 gives a
// Decimal of zero.
std::optional<Decimal> numeroOpcional(const QVariant &v)
{
    if (v.isNull() || v.toString().trimmed().isEmpty())
        return std::nullopt;
    return Decimal::fromVariant(v);
}

// Ordering account lengths by forma de pago; empty: any.
// A c_FormaPago account pattern in words: "[0-9]{11}|[0-9]{18}" reads
// "11 o 18 dígitos"; a pattern with letters is shown as it is.
QString patronEnPalabras(const QString &patron)
{
    // Matches one alternative made only of digits, with a fixed length or a range. "[0-9]{10,11}"
    // captures 10 and 11 and reads "10 a 11".
    static const QRegularExpression digitos(QStringLiteral("^\\[0-9\\]\\{(\\d+)(?:,(\\d+))?\\}$"));
    QStringList largos;
    for (const QString &alternativa : patron.split(u'|')) {
        const QRegularExpressionMatch m = digitos.match(alternativa);
        // One alternative that is not a plain run of digits makes the whole pattern be shown raw,
        // so the message never describes just part of what is accepted.
        if (!m.hasMatch())
            return patron;
        largos << (m.captured(2).isEmpty() ? m.captured(1) : m.captured(1) + QStringLiteral(" a ") + m.captured(2));
    }
    if (largos.size() == 1)
        return largos[0] + QStringLiteral(" dígitos");
    // The last length is taken off to be joined with " o ": lengths 10, 16 and 18 read "10, 16 o
    // 18 dígitos".
    const QString ultimo = largos.takeLast();
    return largos.join(QStringLiteral(", ")) + QStringLiteral(" o ") + ultimo + QStringLiteral(" dígitos");
}

// delPago names the payment in the list's form of the messages.
AvisoPago revisarCamposBancarios(const PagoCaptura &p, const QString &delPago)
{
    const QString forma = clave(p.formaDePagoP);
    const cfdi40::FormaPagoSat *f = cfdi40::FormaPagoSat40(forma);
    // A forma de pago that the catalogue does not have raises no objection here, as there are no
    // rules to compare the fields with.
    if (!f)
        return {};
    // Each row ties a captured value to whether the payment form allows it, the pattern it must
    // follow (empty for none) and the control to report. The rows are checked in this order, so
    // the first one that fails is the one the user sees. valor is a reference into p, which
    // outlives the array.
    const struct {
        const QString &valor;
        bool permite;
        QString patron;
        const char *nombre, *control;
    } campos[] = {
        {p.rfcEmisorCtaOrd, f->rfcOrdenante, {}, "el RFC del Banco Ordenante", "txtRFCEmisorCtaOrd"},
        {p.ctaOrdenante, f->cuentaOrdenante, f->patronOrdenante, "la cuenta Ordenante", "txtCtaOrdenante"},
        {p.rfcEmisorCtaBen, f->rfcBeneficiario, {}, "el RFC del Banco Beneficiario", "txtRFCEmisorCtaBen"},
        {p.ctaBeneficiario, f->cuentaBeneficiario, f->patronBeneficiario, "la cuenta Beneficiario", "txtCtaBeneficiario"},
        {p.tipoCadPago, f->tipoCadena, {}, "el tipo de cadena de pago", "txtTipoCadPago"},
    };
    for (const auto &c : campos) {
        const QString v = text::vbTrim(c.valor);
        // An empty field passes: this function rejects values that are not allowed or are badly
        // formed, but does not demand any.
        if (v.isEmpty())
            continue;
        const QString nombre = QString::fromUtf8(c.nombre);
        if (!c.permite)
            return aviso(QStringLiteral("La forma de pago %1 no admite %2%3.").arg(forma, nombre, delPago), {}, IconoPago::Ninguno,
                         QString::fromLatin1(c.control));
        // The anchors make the whole value match, and the group makes them apply to every
        // alternative. Without the group, "^[0-9]{11}|[0-9]{18}$" would accept a 12-digit account
        // because its first 11 digits match.
        if (!c.patron.isEmpty() &&
            !QRegularExpression(QStringLiteral("^(?:") + c.patron + QStringLiteral(")$")).match(v).hasMatch()) {
            // The field's name opens this sentence, so its first letter is raised: "la cuenta
            // Ordenante" becomes "La cuenta Ordenante".
            QString t = nombre;
            t[0] = t[0].toUpper();
            return aviso(QStringLiteral("%1%2 no cumple con el patrón requerido (%3).").arg(t, delPago, patronEnPalabras(c.patron)), {},
                         IconoPago::Ninguno, QString::fromLatin1(c.control));
        }
    }
    return {};
}

// The last saved payment of a document: over every saved receipt, or only
// over stamped live ones.
std::optional<UltimoPago> ultimoPago(db::Db &db, const QString &idDocumento, bool soloVigentes, QString *error)
{
    // The error is cleared first because nullopt has two meanings, no earlier payment and a failed
    // query; callers tell them apart by whether *error is empty.
    error->clear();
    // The INNER join demands that the receipt's header and its electronic data exist, which
    // kReciboVigente then examines. The LEFT join keeps a payment detail even when one of them is
    // missing.
    const QString union_ = soloVigentes ? QStringLiteral("INNER") : QStringLiteral("LEFT");
    // The highest instalment is the last payment; between equal instalments the later receipt date
    // decides, then the higher folio. The document's UUID is compared in upper case on both sides,
    // so the way it was typed does not matter.
    db::Query q = db.query(QStringLiteral("SELECT P.NUMPARCIALIDAD, P.IMPPAGADO, P.IMPSALDOINSOLUTO, P.SERIEF, P.FOLIOF, "
                                          "P.MONEDADR, P.METODOPAGODR, P.TIPOCAMBIODR FROM PAGOS_DETDR P "
                                          "%1 JOIN PAGOS R ON R.SERIE = P.SERIE AND R.FOLIO = P.FOLIO "
                                          "%1 JOIN DATOSELECTRONICA D ON D.SERIE = P.SERIE AND D.FOLIO = P.FOLIO "
                                          "WHERE UPPER(P.IDDOCUMENTO) = ?")
                                   .arg(union_) +
                               (soloVigentes ? QStringLiteral(" AND ") + kReciboVigente : QString()) +
                               QStringLiteral(" ORDER BY P.NUMPARCIALIDAD DESC, R.FECHA DESC, P.FOLIO DESC LIMIT 1"),
                           {text::vbTrim(idDocumento).toUpper()});
    if (!q.ok()) {
        *error = q.error();
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    UltimoPago u;
    u.numParcialidad = int(q.integer(QStringLiteral("NUMPARCIALIDAD")));
    u.impPagado = Decimal::fromVariant(q.value(QStringLiteral("IMPPAGADO")));
    u.impSaldoInsoluto = Decimal::fromVariant(q.value(QStringLiteral("IMPSALDOINSOLUTO")));
    u.serieF = text::vbTrim(q.text(QStringLiteral("SERIEF")));
    u.folioF = q.integer(QStringLiteral("FOLIOF"));
    u.monedaDR = q.text(QStringLiteral("MONEDADR"));
    u.metodoPagoDR = q.text(QStringLiteral("METODOPAGODR"));
    u.tipoCambioDR = numeroOpcional(q.value(QStringLiteral("TIPOCAMBIODR")));
    return u;
}

} // namespace

// Used for documents of this system: a receipt that is unstamped, cancelled or substituted does
// not reduce what the document owes.
std::optional<UltimoPago> UltimoPagoVigente(db::Db &db, const QString &idDocumento, QString *error)
{
    return ultimoPago(db, idDocumento, true, error);
}

// Used for documents issued elsewhere, whose only trace here is the receipts already saved,
// whatever their state.
std::optional<UltimoPago> UltimoPagoGuardado(db::Db &db, const QString &idDocumento, QString *error)
{
    return ultimoPago(db, idDocumento, false, error);
}

namespace {

// The receiver's invoices a payment can apply to (not cancelled, paid in
// instalments, of income or expense), stamped or not, within the filter's dates.
std::pair<QString, QVariantList> consultaPendientes(const FiltroPendientes &f, bool timbradas)
{
    QString sql = QStringLiteral(
        "SELECT F.SERIE, F.FOLIO, F.FECHA, F.TOTAL, F.MONEDA, F.TIPOCAMBIO, F.METODOPAGO, D.UUID FROM FACTURAS F "
        "INNER JOIN DATOSELECTRONICA D ON F.SERIE = D.SERIE AND F.FOLIO = D.FOLIO "
        "WHERE COALESCE(F.CANCELADA, 0) = 0 AND (F.METODOPAGO = 'Pago en parcialidades o diferido' OR F.METODOPAGO = 'PPD') "
        "AND F.RFC = ? AND F.TIPODECOMPROBANTE NOT IN ('Pago', 'Traslado', 'P', 'T')");
    // The same query serves both lists: the stamped invoices that can be offered and the unstamped
    // ones that are only named to the user.
    sql += timbradas ? QStringLiteral(" AND COALESCE(D.UUID, '') <> ''") : QStringLiteral(" AND COALESCE(D.UUID, '') = ''");
    QVariantList p{f.rfc};
    // These two RFCs are the generic ones for the general public and for foreign customers, so
    // many receivers share them; the name is added to avoid mixing the invoices of different
    // customers.
    if (f.rfc == u"XAXX010101000" || f.rfc == u"XEXX010101000") {
        sql += QStringLiteral(" AND F.NOMBRE = ?");
        p << text::vbTrim(f.nombre);
    }
    if (f.fechas) {
        // The range is half open so that the last day counts whole: from 1 to 31 January becomes
        // from 1 January 00:00 to before 1 February 00:00, and an invoice of the 31st at 18:30
        // enters.
        sql += QStringLiteral(" AND F.FECHA >= ? AND F.FECHA < ?");
        p << QDateTime(f.fechas->first, QTime(0, 0)) << QDateTime(f.fechas->second.addDays(1), QTime(0, 0));
    }
    sql += QStringLiteral(" ORDER BY F.FECHA, F.SERIE, F.FOLIO");
    return {sql, p};
}

} // namespace

// Names, as "A-12", the receiver's invoices that would be pending but have no folio fiscal yet. It
// applies the receiver and the dates of the filter, but not its balance range.
std::optional<QStringList> PendientesSinTimbrar(db::Db &db, const FiltroPendientes &f, QString *error)
{
    const auto [sql, p] = consultaPendientes(f, false);
    db::Query q = db.query(sql, p);
    if (!q.ok()) {
        *error = q.error();
        return std::nullopt;
    }
    QStringList r;
    while (q.next())
        r << text::vbTrim(q.text(QStringLiteral("SERIE"))) + QLatin1Char('-') + QString::number(q.integer(QStringLiteral("FOLIO")));
    return r;
}

std::optional<QList<DocumentoPendiente>> BuscarDocumentosPendientes(db::Db &db, const FiltroPendientes &f, QString *error)
{
    const auto [sql, p] = consultaPendientes(f, true);
    QList<DocumentoPendiente> r;
    {
        // The rows are read completely inside this block, so the query is finished before the loop
        // below runs another one for each invoice on the same connection.
        db::Query q = db.query(sql, p);
        if (!q.ok()) {
            *error = q.error();
            return std::nullopt;
        }
        while (q.next()) {
            DocumentoPendiente d;
            d.serie = q.text(QStringLiteral("SERIE"));
            d.folio = q.integer(QStringLiteral("FOLIO"));
            d.fecha = q.value(QStringLiteral("FECHA")).toDateTime();
            d.total = Decimal::fromVariant(q.value(QStringLiteral("TOTAL")));
            d.moneda = q.text(QStringLiteral("MONEDA"));
            d.tipoCambio = Decimal::fromVariant(q.value(QStringLiteral("TIPOCAMBIO")));
            d.metodoPago = q.text(QStringLiteral("METODOPAGO"));
            d.uuid = text::vbTrim(q.text(QStringLiteral("UUID")));
            r << d;
        }
    }
    QList<DocumentoPendiente> listados;
    for (DocumentoPendiente &d : r) {
        // Null alone does not stop the search: an invoice without earlier payments also gives
        // null, and owes its full total. Only a text in *error ends it.
        const auto u = UltimoPagoVigente(db, d.uuid, error);
        if (!error->isEmpty())
            return std::nullopt;
        d.saldo = u ? u->impSaldoInsoluto : d.total;
        d.ultimaParcialidad = u ? u->numParcialidad : 0;
        d.ultimoPago = u ? u->impPagado : Decimal(0);
        // With a balance range both ends are included; without one, any balance above zero enters.
        // An invoice of 1000 whose last payment left 400 is compared as 400, so a range of 500 to
        // 900 leaves it out.
        const bool entra = f.saldo ? (f.saldo->first <= d.saldo && d.saldo <= f.saldo->second) : d.saldo > Decimal(0);
        if (entra)
            listados << d;
    }
    return listados;
}

// A capture starts with one blank payment, so m_actual is a valid index from the beginning and the
// other methods can use the current payment without checking for an empty list.
ReciboPago::ReciboPago(db::Db &db, QString usuario, QString nombrePC)
    : m_db(db), m_usuario(std::move(usuario)), m_nombrePC(std::move(nombrePC))
{
    // The branches in the server's order: the last one's IVA rate stays.
    db::Query q = m_db.query(QStringLiteral("SELECT SUCURSAL, IVA FROM SUCURSALES"));
    while (q.next())
        encabezado.porcentajeIva = q.value(QStringLiteral("IVA")).toInt();
    nuevoPago();
}

// Adds a blank payment and makes it current. Its controlRP comes from a counter that goes on
// growing until reiniciar(), so removing a payment does not free its number and staged rows cannot
// pass to another payment. m_doctos belongs to the current payment, hence it is emptied.
void ReciboPago::nuevoPago(const QDate &hoy)
{
    PagoCaptura p;
    p.controlRP = ++m_controlRP;
    p.fechaPago = hoy;
    p.tipoCambioP = Decimal(0);
    p.monto = Decimal(0);
    m_pagos.append(p);
    m_actual = int(m_pagos.size()) - 1;
    m_doctos.clear();
}

// The current payment must pass its checks before another is opened; on a failure the list and the
// current index stay as they were.
AvisoPago ReciboPago::agregarPago(const QDate &hoy)
{
    const AvisoPago a = validarPago(m_actual);
    if (!a.ok())
        return a;
    nuevoPago(hoy);
    return {};
}

AvisoPago ReciboPago::seleccionar(int indice)
{
    if (indice < 0 || indice >= m_pagos.size())
        return {};
    // Leaving a payment requires it to be valid, but selecting the same one again skips the check
    // and just reloads its documents. An index outside the list does nothing and is not an error.
    if (indice != m_actual) {
        const AvisoPago a = validarPago(m_actual);
        if (!a.ok())
            return a;
    }
    // The index has to change before cargarDoctos(), which reads the documents of whichever
    // payment is current.
    m_actual = indice;
    QString e;
    if (!cargarDoctos(&e))
        return errorBase(e);
    return {};
}

bool ReciboPago::eliminarPago(int indice, QString *error)
{
    if (indice < 0 || indice >= m_pagos.size())
        return true;
    // The staged rows go first: if they cannot be deleted the payment stays in the list. With no
    // temporary folio there is nothing staged to delete.
    if (m_folioTemp != 0 && !EliminarPagoEscalonado(m_db, m_folioTemp, m_usuario, m_pagos[indice].controlRP, error))
        return false;
    // The list must not become empty, so removing its only payment first appends a blank one. That
    // leaves two rows with m_actual at 1; after the removal the blank one is at 0 and m_actual
    // follows it.
    if (m_pagos.size() == 1)
        nuevoPago();
    m_pagos.removeAt(indice);
    // Keeps the same payment current when one before it goes: removing index 0 while 2 is current
    // leaves 1. When the current payment is the last and is itself removed, the qMin below steps
    // back to the new last one.
    if (m_actual > indice)
        --m_actual;
    m_actual = qMin(m_actual, int(m_pagos.size()) - 1);
    return cargarDoctos(error);
}

bool ReciboPago::cargarDoctos(QString *error)
{
    // Emptied before anything can fail, so the list never shows the documents of the payment that
    // was current before.
    m_doctos.clear();
    if (m_folioTemp == 0)
        return true;
    db::Query q = m_db.query(QStringLiteral("SELECT * FROM TEMP_PAGOS_DETDR WHERE CONTROL_RP = ? AND FOLIO_TEMP = ? AND QUIEN = ? "
                                            "ORDER BY PARTIDA"),
                             {pagoActual().controlRP, m_folioTemp, m_usuario});
    if (!q.ok()) {
        *error = q.error();
        return false;
    }
    while (q.next()) {
        DoctoCaptura d;
        d.partida = int(q.integer(QStringLiteral("PARTIDA")));
        d.idDocumento = q.text(QStringLiteral("IDDOCUMENTO"));
        d.serieF = q.text(QStringLiteral("SERIEF"));
        d.folioF = q.integer(QStringLiteral("FOLIOF"));
        d.monedaDR = q.text(QStringLiteral("MONEDADR"));
        d.tipoCambioDR = numeroOpcional(q.value(QStringLiteral("TIPOCAMBIODR")));
        d.metodoPagoDR = q.text(QStringLiteral("METODOPAGODR"));
        d.numParcialidad = int(q.integer(QStringLiteral("NUMPARCIALIDAD")));
        d.impSaldoAnt = Decimal::fromVariant(q.value(QStringLiteral("IMPSALDOANT")));
        d.impPagado = Decimal::fromVariant(q.value(QStringLiteral("IMPPAGADO")));
        d.impSaldoInsoluto = Decimal::fromVariant(q.value(QStringLiteral("IMPSALDOINSOLUTO")));
        d.estaEnSistema = q.integer(QStringLiteral("ESTA_EN_EL_SISTEMA")) != 0;
        d.equivalenciaDR = numeroOpcional(q.value(QStringLiteral("EQUIVALENCIA_DR")));
        d.objetoImpDR = q.text(QStringLiteral("OBJETO_IMP_DR"));
        // Marks the row as read back from the table; modificarDocto() sets Editada on the ones
        // changed since.
        d.vista = DoctoCaptura::Vista::Cargada;
        m_doctos << d;
    }
    return true;
}

// Looks just at the current payment. The same document may be in another payment of the receipt,
// where it takes the next instalment (see ultimoEnEsteRecibo).
bool ReciboPago::existeDocto(const QString &uuid) const
{
    for (const DoctoCaptura &d : m_doctos)
        if (d.idDocumento == uuid)
            return true;
    return false;
}

// A document already in another payment of this receipt goes on from that
// payment: its next instalment and what that payment left owing, not what
// the stored receipts say.
bool ReciboPago::ultimoEnEsteRecibo(const QString &uuid, std::optional<UltimoPago> &u, QString *error) const
{
    // No temporary folio means that nothing has been staged, so what the stored receipts gave in u
    // stands.
    if (m_folioTemp == 0)
        return true;
    db::Query q = m_db.query(QStringLiteral("SELECT NUMPARCIALIDAD, IMPSALDOINSOLUTO FROM TEMP_PAGOS_DETDR WHERE FOLIO_TEMP = ? "
                                            "AND QUIEN = ? AND CONTROL_RP <> ? AND UPPER(IDDOCUMENTO) = ? "
                                            "ORDER BY NUMPARCIALIDAD DESC LIMIT 1"),
                             {m_folioTemp, m_usuario, m_pagos[m_actual].controlRP, text::vbTrim(uuid).toUpper()});
    if (!q.ok()) {
        *error = q.error();
        return false;
    }
    if (!q.next())
        return true;
    const int parcialidad = int(q.integer(QStringLiteral("NUMPARCIALIDAD")));
    // The staged payment replaces the stored one only when its instalment is higher. If the stored
    // receipts end at instalment 2 owing 500 and another payment of this capture has instalment 3
    // leaving 200, u becomes 3 and 200, and the document being added will be instalment 4 from
    // 200.
    if (u && u->numParcialidad >= parcialidad)
        return true;
    if (!u)
        u = UltimoPago{};
    // Just the instalment and the balance change; series, currency and the rest keep what the
    // stored receipt gave, or their defaults when there was none.
    u->numParcialidad = parcialidad;
    u->impSaldoInsoluto = Decimal::fromVariant(q.value(QStringLiteral("IMPSALDOINSOLUTO")));
    return true;
}

// The temporary folio is requested the first time a document is staged, not when the capture
// opens. Zero means none, both before the first request and after one that failed.
bool ReciboPago::asegurarFolioTemp(QString *error)
{
    if (m_folioTemp == 0)
        m_folioTemp = NuevoFolioTempPago(m_db, m_usuario, error);
    return m_folioTemp != 0;
}

// Last step of adding a document by any path. The folio must be obtained first, which the order of
// the || ensures, as the staging call uses m_folioTemp. The document joins m_doctos only once it
// is staged, and the payment's amount is then recalculated with it.
AvisoPago ReciboPago::escalonar(DoctoCaptura d)
{
    QString e;
    if (!asegurarFolioTemp(&e) || !AgregarDoctoRelacionado(m_db, m_folioTemp, m_usuario, pagoActual().controlRP, d, &e))
        return errorBase(e);
    m_doctos << d;
    calculaMonto();
    return {};
}

// Adds a document found in this system's own tables, refusing it at the first rule it breaks. With
// conLineas it must have detail lines and a stamp, and a missing one gets a message; without it
// tablaDet is not used, so the caller may pass it empty, and a document that is not found returns
// without a notice.
AvisoPago ReciboPago::agregarDelSistema(const QString &serie, qint64 folio, const QString &tablaEnc, const QString &tablaDet,
                                        bool conLineas, const QString &tituloRepetido)
{
    // Table names come from the fixed pair of the series' document type.
    QString sql = QStringLiteral("SELECT D.UUID, F.SERIE, F.FOLIO, F.MONEDA, F.TIPOCAMBIO, F.METODOPAGO, F.TOTAL, F.CANCELADA "
                                 "FROM %1 F INNER JOIN DATOSELECTRONICA D ON D.SERIE = F.SERIE AND D.FOLIO = F.FOLIO ")
                      .arg(tablaEnc);
    if (conLineas)
        sql += QStringLiteral("WHERE EXISTS (SELECT 1 FROM %1 DF WHERE DF.SERIE = F.SERIE AND DF.FOLIO = F.FOLIO) AND ").arg(tablaDet);
    else
        sql += QStringLiteral("WHERE ");
    sql += QStringLiteral("F.SERIE = ? AND F.FOLIO = ?");
    db::Query q = m_db.query(sql, {serie, folio});
    if (!q.ok())
        return errorBase(q.error());
    if (!q.next())
        return conLineas ? aviso(QStringLiteral("No existe ese folio")) : AvisoPago{};
    const QVariant metodo = q.value(QStringLiteral("METODOPAGO"));
    const QString uuid = text::vbTrim(q.text(QStringLiteral("UUID")));
    DoctoCaptura d;
    d.idDocumento = uuid;
    d.serieF = q.text(QStringLiteral("SERIE"));
    d.folioF = q.integer(QStringLiteral("FOLIO"));
    const QString moneda = q.text(QStringLiteral("MONEDA"));
    d.tipoCambioDR = numeroOpcional(q.value(QStringLiteral("TIPOCAMBIO")));
    const Decimal total = Decimal::fromVariant(q.value(QStringLiteral("TOTAL")));
    const bool cancelada = q.integer(QStringLiteral("CANCELADA")) != 0;
    // Releases the query, now that all its values are copied, before the catalogue and payment
    // queries that follow.
    q = db::Query();
    // NULL has its own message; any other value is compared below.
    if (metodo.isNull())
        return exclamacion(QStringLiteral("El Documento no cuenta con un Metodo de Pago, por lo que no se le puede aplicar un Pago."));
    const QString m = metodo.toString();
    // The column may hold the key or the description, so both forms of a single payment are
    // refused.
    if (m == u"PUE" || m == u"Pago en una sola exhibición")
        return exclamacion(QStringLiteral("El Documento tiene un Metodo de Pago: ") + m +
                           QStringLiteral(", por lo que no se le puede aplicar un Pago."));
    if (conLineas && uuid.isEmpty())
        return aviso(QStringLiteral("Ese documento no está timbrado"));
    // A cancelled document owes nothing.
    if (cancelada)
        return exclamacion(QStringLiteral("El documento %1 %2 está cancelado: no se le puede aplicar un pago.")
                               .arg(text::vbTrim(d.serieF))
                               .arg(d.folioF));
    if (existeDocto(uuid))
        return aviso(QStringLiteral("Ese documento ya está registrado."), tituloRepetido, IconoPago::Exclamacion);
    QString e;
    d.monedaDR = catalogs40::ObtenerClaveCatalogo(m_db, moneda, catalogs40::kCatMoneda, &e);
    d.metodoPagoDR = catalogs40::ObtenerClaveCatalogo(m_db, m, catalogs40::kCatMetodoPago, &e);
    // Two sources, in this order: what the stamped live receipts say, and then the other payments
    // of this capture, which replace it when they are further on.
    auto u = UltimoPagoVigente(m_db, uuid, &e);
    if (!e.isEmpty())
        return errorBase(e);
    if (!ultimoEnEsteRecibo(uuid, u, &e))
        return errorBase(e);
    // For an invoice of 1160 whose last payment was instalment 1 leaving 580, this gives
    // instalment 2 with a previous balance of 580. With no earlier payment it is instalment 1 and
    // the balance is the rounded total.
    d.numParcialidad = u ? u->numParcialidad + 1 : 1;
    // The balance keeps the document currency's decimals (3 for KWD, 0 for JPY).
    d.impSaldoAnt = u ? u->impSaldoInsoluto : total.round(invoicing::DecimalesMoneda(m_db, d.monedaDR));
    if (d.impSaldoAnt <= Decimal(0))
        return exclamacion(QStringLiteral("El documento %1 %2 ya no tiene saldo por pagar.").arg(text::vbTrim(d.serieF)).arg(d.folioF));
    // Proposes paying all that is owed, which leaves zero; a partial payment is entered afterwards
    // through modificarDocto().
    d.impPagado = d.impSaldoAnt;
    d.impSaldoInsoluto = Decimal(0);
    d.estaEnSistema = true;
    // Needs the document's currency key and exchange rate already set, since the equivalence is
    // worked out from them and from the current payment.
    d.equivalenciaDR = equivalenciaDe(d);
    d.objetoImpDR = QStringLiteral("02");
    return escalonar(d);
}

AvisoPago ReciboPago::agregarPorSerieFolio(const QString &serie, const QString &folioTexto)
{
    if (folioTexto.trimmed().isEmpty())
        return aviso(QStringLiteral("Ingrese el Folio de un Documento Relacionado."));
    // The result of reading the folio is kept and reported after the series has been checked, so a
    // series of the wrong type is the message shown when both are wrong.
    bool ok = false;
    const qint64 folio = folioTexto.trimmed().toLongLong(&ok);
    // A series may be registered in several branches; the first by SUCURSAL decides its type. That
    // type picks one of two fixed pairs of tables, and any other type gives no pair and is
    // refused.
    const QVariant tipo = m_db.scalar(QStringLiteral("SELECT TIPO_DOCUMENTO FROM CLAFIEL WHERE SERIE = ? ORDER BY SUCURSAL LIMIT 1"),
                                      {text::vbTrim(serie)});
    const auto tablas = tipo.toString() == u"Facturas"    ? std::optional(std::pair(QStringLiteral("FACTURAS"), QStringLiteral("DETFAC")))
                        : tipo.toString() == u"NotasCred" ? std::optional(std::pair(QStringLiteral("NOTASCRED"), QStringLiteral("DETNCRED")))
                                                          : std::nullopt;
    if (!tablas)
        return aviso(QStringLiteral("El Tipo de Documento no permite Pagos, ya que es Diferente a un Ingreso o Egreso."));
    if (!ok)
        return aviso(QStringLiteral("No existe ese folio"));
    return agregarDelSistema(serie, folio, tablas->first, tablas->second, true, kTitulo);
}

// Takes one of two paths. A folio fiscal known to this system is added like any own document, with
// the type of its series checked; an unknown one is added with what its saved receipts tell, or
// almost blank for the user to complete.
AvisoPago ReciboPago::agregarPorUUID(const QString &uuidTexto)
{
    const QString uuid = text::vbTrim(uuidTexto);
    if (uuid.isEmpty())
        return aviso(QStringLiteral("Ingrese el Folio Fiscal de un Documento Relacionado."), {}, IconoPago::Ninguno,
                     QStringLiteral("txtUUIDPagoRel"));
    db::Query q = m_db.query(QStringLiteral("SELECT SERIE, FOLIO FROM DATOSELECTRONICA WHERE UPPER(UUID) = ?"), {uuid.toUpper()});
    if (!q.ok())
        return errorBase(q.error());
    if (q.next()) {
        const QString serie = q.text(QStringLiteral("SERIE"));
        const qint64 folio = q.integer(QStringLiteral("FOLIO"));
        q = db::Query();
        // Here the type is looked up for the branch in the header, unlike the search by series and
        // folio, which takes the first branch that has the series.
        const QVariant tipo = m_db.scalar(QStringLiteral("SELECT TIPO_DOCUMENTO FROM CLAFIEL WHERE SUCURSAL = ? AND SERIE = ?"),
                                          {encabezado.sucursal, serie});
        const QString t = tipo.toString();
        if (t != u"Facturas" && t != u"NotasCred")
            return aviso(QStringLiteral("El Tipo de Documento no permite Pagos, ya que es Diferente a un Ingreso o Egreso."));
        return agregarDelSistema(serie, folio, t == u"Facturas" ? QStringLiteral("FACTURAS") : QStringLiteral("NOTASCRED"), {},
                                 false, kTituloUUID);
    }
    q = db::Query();
    // Issued elsewhere: what is known of it comes from its last receipt; the
    // rest the user completes before the receipt can be sealed.
    if (existeDocto(uuid))
        return aviso(QStringLiteral("Ese documento ya está registrado."), kTituloUUID, IconoPago::Exclamacion);
    QString e;
    // u can come from a saved receipt or, after the next call, from another payment of this
    // capture; either one gives the next instalment and balance below.
    auto u = UltimoPagoGuardado(m_db, uuid, &e);
    if (!e.isEmpty())
        return errorBase(e);
    if (!ultimoEnEsteRecibo(uuid, u, &e))
        return errorBase(e);
    DoctoCaptura d;
    d.idDocumento = uuid;
    // A document with no history starts with zero amounts and instalment 1. It can be staged like
    // that, but validarPagos() does not let it through until its currency and amounts are filled
    // in.
    d.tipoCambioDR = Decimal(0);
    d.tasaSinFormato = true;
    d.numParcialidad = 1;
    d.impSaldoAnt = d.impPagado = d.impSaldoInsoluto = Decimal(0);
    if (u) {
        if (u->impSaldoInsoluto <= Decimal(0))
            return exclamacion(QStringLiteral("El documento %1 ya no tiene saldo por pagar.").arg(uuid));
        d.serieF = u->serieF;
        d.folioF = u->folioF;
        d.numParcialidad = u->numParcialidad + 1;
        d.impSaldoAnt = d.impPagado = u->impSaldoInsoluto;
        d.monedaDR = catalogs40::ObtenerClaveCatalogo(m_db, u->monedaDR, catalogs40::kCatMoneda, &e);
        d.metodoPagoDR = catalogs40::ObtenerClaveCatalogo(m_db, u->metodoPagoDR, catalogs40::kCatMetodoPago, &e);
        d.tipoCambioDR = u->tipoCambioDR;
        d.tasaSinFormato = true;
    }
    // This flag changes later rules: modificarDocto() lets the series and folio be edited, and
    // validarPagos() compares against every saved receipt and demands staged taxes when the tax
    // object is "02".
    d.estaEnSistema = false;
    d.equivalenciaDR = equivalenciaDe(d);
    d.objetoImpDR = QStringLiteral("01");
    return escalonar(d);
}

// Stops at the first document refused and returns its notice; those added before it stay in the
// payment. The pending list holds only invoices, so the tables are fixed.
AvisoPago ReciboPago::agregarPendientes(const QList<DocumentoPendiente> &marcados)
{
    for (const DocumentoPendiente &p : marcados) {
        const AvisoPago a = agregarDelSistema(p.serie, p.folio, QStringLiteral("FACTURAS"), QStringLiteral("DETFAC"), true, kTitulo);
        if (!a.ok())
            return a;
    }
    return {};
}

AvisoPago ReciboPago::eliminarDocto(int fila)
{
    if (fila >= 0 && fila < m_doctos.size()) {
        const DoctoCaptura &d = m_doctos[fila];
        // The document's row and its taxes go in one transaction, so neither is left without the
        // other. The list in memory is touched after the commit, which keeps it equal to the table
        // when something fails.
        db::Transaction tx(m_db);
        const QVariantList clave{m_folioTemp, m_usuario, pagoActual().controlRP, d.partida};
        if (!tx.ok() ||
            !m_db.exec(QStringLiteral("DELETE FROM TEMP_IMPUESTOS_PAGOS_DR WHERE FOLIO_TEMP = ? AND QUIEN = ? AND CONTROL_RP = ? "
                                      "AND PARTIDA_DR = ?"),
                       clave) ||
            !m_db.exec(QStringLiteral("DELETE FROM TEMP_PAGOS_DETDR WHERE FOLIO_TEMP = ? AND QUIEN = ? AND CONTROL_RP = ? "
                                      "AND PARTIDA = ?"),
                       clave) ||
            !tx.commit())
            return errorBase(m_db.lastError());
        m_doctos.removeAt(fila);
        calculaMonto();
    }
    // This notice does not mean that the deletion failed: the row is already gone, and it tells
    // that the payment has no documents left.
    if (m_doctos.isEmpty())
        return aviso(QStringLiteral("No existen partidas de Parcialidades"), QStringLiteral("NUVCFDI (validando partidas)"),
                     IconoPago::Informacion);
    return {};
}

std::optional<QList<FilaImpuestoDR>> ReciboPago::impuestosDocto(int fila, QString *error) const
{
    // A row outside the list gives an empty list, so nullopt is left to mean a failed read.
    if (fila < 0 || fila >= m_doctos.size())
        return QList<FilaImpuestoDR>{};
    return ImpuestosEscalonadosDR(m_db, m_folioTemp, m_usuario, m_pagos[m_actual].controlRP, m_doctos[fila].partida, error);
}

// Applies the edited values to a copy, writes it to the tables and replaces the row in memory only
// after the commit. The taxes depend on impuestos: with rows, they replace the staged ones; empty,
// the staged ones stay; absent, those of an own document with object "02" are worked out again
// from its invoice for the new amount paid.
AvisoPago ReciboPago::modificarDocto(int fila, const DoctoCaptura &n, const std::optional<QList<FilaImpuestoDR>> &impuestos)
{
    if (fila < 0 || fila >= m_doctos.size())
        return {};
    DoctoCaptura d = m_doctos[fila];
    // Serie and folio of an invoice of this company are its own.
    if (!d.estaEnSistema) {
        d.serieF = n.serieF;
        d.folioF = n.folioF;
    }
    d.monedaDR = n.monedaDR;
    d.tipoCambioDR = n.tipoCambioDR;
    d.metodoPagoDR = n.metodoPagoDR;
    d.numParcialidad = n.numParcialidad;
    // The decimals come from the edited currency, not from the one the document had before, so
    // changing MXN to JPY rounds the amounts to whole units.
    const int decimales = invoicing::DecimalesMoneda(m_db, clave(d.monedaDR));
    d.impSaldoAnt = n.impSaldoAnt.round(decimales);
    d.impPagado = n.impPagado.round(decimales);
    // The balance is derived here and the one in n is ignored, so the three amounts always agree.
    // 1000.00 less 333.34 leaves 666.66.
    d.impSaldoInsoluto = d.impSaldoAnt - d.impPagado;
    d.equivalenciaDR = n.equivalenciaDR;
    d.objetoImpDR = n.objetoImpDR;
    // An absent exchange rate or equivalence is stored as NULL, which numeroOpcional() reads back
    // as absent and not as zero.
    auto num = [](const std::optional<Decimal> &v) { return v ? QVariant(v->toString()) : QVariant(); };
    db::Transaction tx(m_db);
    const QVariantList clave{m_folioTemp, m_usuario, pagoActual().controlRP, d.partida};
    bool ok = tx.ok() &&
              m_db.exec(QStringLiteral("UPDATE TEMP_PAGOS_DETDR SET SERIEF = ?, FOLIOF = ?, MONEDADR = ?, TIPOCAMBIODR = ?, "
                                       "METODOPAGODR = ?, NUMPARCIALIDAD = ?, IMPSALDOANT = ?, IMPPAGADO = ?, IMPSALDOINSOLUTO = ?, "
                                       "EQUIVALENCIA_DR = ?, OBJETO_IMP_DR = ? WHERE FOLIO_TEMP = ? AND QUIEN = ? AND CONTROL_RP = ? "
                                       "AND PARTIDA = ?"),
                        QVariantList{d.serieF, d.folioF, d.monedaDR, num(d.tipoCambioDR), d.metodoPagoDR, d.numParcialidad,
                                     d.impSaldoAnt.toString(), d.impPagado.toString(), d.impSaldoInsoluto.toString(),
                                     num(d.equivalenciaDR), d.objetoImpDR} +
                            clave);
    QString e;
    // The grid's taxes are staged whatever the object (only "02" writes them);
    // an empty grid leaves the staged ones as they were.
    if (ok && impuestos && !impuestos->isEmpty())
        ok = EscalonarImpuestosDR(m_db, m_folioTemp, m_usuario, pagoActual().controlRP, d.partida, *impuestos, &e);
    else if (ok && d.estaEnSistema && d.objetoImpDR == u"02" && !impuestos)
        ok = ResumenImpuestosDocumento(m_db, d.serieF, d.folioF, m_folioTemp, m_usuario, pagoActual().controlRP, d.partida,
                                       d.impPagado, &e);
    // e holds the text when the staging of taxes failed; when it is empty the failure was in the
    // UPDATE or in the transaction, and the connection has it.
    if (!ok || !tx.commit())
        return errorBase(e.isEmpty() ? m_db.lastError() : e);
    d.vista = DoctoCaptura::Vista::Editada;
    d.tasaSinFormato = false;
    m_doctos[fila] = d;
    // The amount paid or the equivalence may have changed, and the payment's amount is derived
    // from both.
    calculaMonto();
    return {};
}

// Gives how many units of the document's currency one unit of the payment's is worth, by taking
// both to pesos. A payment in USD at 20 for a document in MXN gives 20 / 1 = 20; a payment in MXN
// for a document in USD at 20 gives 1 / 20 = 0.05. Absent when a currency or a positive rate is
// lacking.
std::optional<Decimal> EquivalenciaDeMonedas(const QString &monedaDR, const std::optional<Decimal> &tipoCambioDR,
                                             const QString &monedaP, const Decimal &tipoCambioP)
{
    // Equal currencies give 1 before any rate is looked at, so two documents in USD with different
    // or missing rates still have equivalence 1.
    if (monedaDR == monedaP)
        return Decimal(1);
    const QString pesos = QStringLiteral("MXN");
    // Pesos are worth 1 whatever rate was captured, so a leftover rate on a peso payment has no
    // effect.
    const Decimal enPesosP = monedaP == pesos ? Decimal(1) : tipoCambioP;
    const Decimal enPesosDR = monedaDR == pesos ? Decimal(1) : tipoCambioDR.value_or(Decimal());
    if (monedaDR.isEmpty() || monedaP.isEmpty() || enPesosP.sign() <= 0 || enPesosDR.sign() <= 0)
        return std::nullopt;
    // The stored column keeps ten decimals.
    return enPesosP.divide(enPesosDR, 10);
}

Decimal ReciboPago::equivalenciaDe(const DoctoCaptura &d)
{
    const PagoCaptura &p = pagoActual();
    // When it cannot be worked out yet, for example because the payment's rate is still zero, 1 is
    // used so that the document can be staged; ajustaEquivalencias() corrects it once the rate is
    // known.
    return EquivalenciaDeMonedas(clave(d.monedaDR), d.tipoCambioDR, clave(p.monedaP), p.tipoCambioP).value_or(Decimal(1));
}

// Brings the documents of the current payment in line with its currency and rate, and then its
// amount. It has to run after either of them changes, because a document's equivalence is
// otherwise set when it is added or edited.
AvisoPago ReciboPago::ajustaEquivalencias()
{
    const PagoCaptura &p = pagoActual();
    for (DoctoCaptura &d : m_doctos) {
        const auto eq = EquivalenciaDeMonedas(clave(d.monedaDR), d.tipoCambioDR, clave(p.monedaP), p.tipoCambioP);
        // A document whose equivalence cannot be worked out keeps the one it has, which may have
        // been entered by hand, and one that already agrees is not written again.
        if (!eq || (d.equivalenciaDR && *d.equivalenciaDR == *eq))
            continue;
        if (!m_db.exec(QStringLiteral("UPDATE TEMP_PAGOS_DETDR SET EQUIVALENCIA_DR = ? WHERE FOLIO_TEMP = ? AND QUIEN = ? AND "
                                      "CONTROL_RP = ? AND PARTIDA = ?"),
                       {eq->toString(), m_folioTemp, m_usuario, p.controlRP, d.partida}))
            return errorBase(m_db.lastError());
        d.equivalenciaDR = *eq;
    }
    calculaMonto();
    return {};
}

void ReciboPago::calculaMonto()
{
    // With no documents there is nothing to add up, so the amount already in the payment is kept
    // instead of being set to zero.
    if (m_doctos.isEmpty())
        return;
    // The exact sum of what each document receives in the payment's
    // currency, rounded up once at the currency's decimals: rounding each
    // quotient first could leave the payment a cent short of what it pays.
    Decimal suma;
    for (const DoctoCaptura &d : m_doctos) {
        const Decimal eq = d.equivalenciaDR.value_or(Decimal(1));
        // A zero equivalence cannot divide, so that document adds nothing; an absent one counts as
        // 1.
        if (!eq.isZero())
            suma += d.impPagado.divide(eq, 20);
    }
    const int decimales = invoicing::DecimalesMoneda(m_db, clave(pagoActual().monedaP));
    // Rounds up by cutting and adding one unit of the last decimal if the cut lost something. Two
    // documents of 10.00 at equivalence 3 add 6.666…, cut to 6.66 and raised to 6.67; rounding
    // each to 3.33 would give 6.66. An exact 5.00 stays as it is.
    Decimal monto = suma.truncate(decimales);
    if (monto < suma)
        monto += Decimal::fromParts(1, decimales);
    pagoActual().monto = monto;
}

// A payment in pesos that reaches the exchange-rate check passes it with
// rate 1.
void ReciboPago::tasaDePesos(int i)
{
    // The conditions repeat the first two checks of revisarPago(), so a payment that fails for
    // lacking its form or currency keeps the rate it had.
    PagoCaptura &p = m_pagos[i];
    if (!text::vbTrim(p.formaDePagoP).isEmpty() && !text::vbTrim(p.monedaP).isEmpty() && clave(p.monedaP) == u"MXN")
        p.tipoCambioP = Decimal(1);
}

AvisoPago ReciboPago::validarPago(int indice)
{
    // The rate is fixed first because revisarPago() is const and changes nothing; the two together
    // make the check of a single payment.
    if (indice >= 0 && indice < m_pagos.size())
        tasaDePesos(indice);
    return revisarPago(indice, false);
}

// The checks of one payment; the list's form names the payment in more of
// its messages and takes the currency's absence as its own message.
AvisoPago ReciboPago::revisarPago(int i, bool enLista) const
{
    // Returns the first failure found, so the order of the checks is the order in which the user
    // is asked to correct things. Payments are numbered from 1 in the messages, while i counts
    // from 0.
    const PagoCaptura &p = m_pagos[i];
    const QString n = QString::number(i + 1);
    const QString delPago = enLista ? QStringLiteral(" para el Pago ") + n : QString();
    const QString forma = clave(p.formaDePagoP);
    if (text::vbTrim(p.formaDePagoP).isEmpty())
        return aviso(QStringLiteral("Seleccione una Forma de Pago para el Pago ") + n, {}, IconoPago::Ninguno,
                     QStringLiteral("txtFormaDePagoP"));
    if (text::vbTrim(p.monedaP).isEmpty())
        return enLista ? aviso(QStringLiteral("Seleccione la moneda para el Pago ") + n)
                       : aviso(QStringLiteral("El campo MonedaP es requerido"),
                               QStringLiteral("NUVCFDIR (Validando  el campo MonedaP)"), IconoPago::Exclamacion,
                               QStringLiteral("txtMonedaP"));
    // Pesos are exempt because their rate is taken as 1; any other currency needs one, since the
    // equivalences and the totals in pesos depend on it.
    if (clave(p.monedaP) != u"MXN" && p.tipoCambioP.isZero())
        return aviso(enLista ? QStringLiteral("El Tipo de cambio del Pago ") + n + QStringLiteral(", no puede ser Cero.")
                             : QStringLiteral("El Tipo de Cambio no puede ser Cero"),
                     {}, IconoPago::Ninguno, QStringLiteral("TDBTipoCambioP"));
    if (p.monto.isZero())
        return aviso(QStringLiteral("El Monto del Pago ") + n + QStringLiteral(" es Requerido"));
    // A rejected RFC shows the format's own message; the list's check then
    // names the payment.
    auto rfcMalo = [&](const QString &rfc, const char *campo, const char *cuenta) -> std::optional<AvisoPago> {
        // ValidaFormatoRFCConEnie() answers true when the RFC is to be rejected, so its negation
        // is what lets the value pass. An empty RFC passes too, since the field is optional.
        if (text::vbTrim(rfc).isEmpty() || !shell::ValidaFormatoRFCConEnie(rfc))
            return std::nullopt;
        const QString titulo = QStringLiteral("NUVCFDIR (validando RFC)");
        if (!enLista)
            return aviso(company::kMsgRfcNoValido, titulo, IconoPago::Exclamacion, QString::fromLatin1(campo));
        // The list shows two messages in a row: previo, with the format's own text, and then this
        // one, which says which payment has the wrong RFC.
        AvisoPago a = aviso(QStringLiteral("El RFC Emisor Cuenta %1 no es válido para el Pago ").arg(QLatin1String(cuenta)) + n);
        a.previo = company::kMsgRfcNoValido;
        a.tituloPrevio = titulo;
        return a;
    };
    if (auto a = rfcMalo(p.rfcEmisorCtaOrd, "txtRFCEmisorCtaOrd", "Ordenante"))
        return *a;
    // The generic foreign RFC does not identify the bank, so its name becomes necessary.
    if (text::vbTrim(p.rfcEmisorCtaOrd) == u"XEXX010101000" && p.nomBancoOrdExt.isEmpty())
        return aviso(QStringLiteral("El campo Nombre del Banco Ordenante es requerido") + delPago, {}, IconoPago::Ninguno,
                     QStringLiteral("txtNomBancoOrdExt"));
    if (auto a = rfcMalo(p.rfcEmisorCtaBen, "txtRFCEmisorCtaBen", "Beneficiario"))
        return *a;
    if (!p.tipoCadPago.isEmpty() && p.cadPago.isEmpty())
        return aviso(QStringLiteral("El campo Cadena Pago es requerido") + delPago, {}, IconoPago::Ninguno,
                     QStringLiteral("txtCadPago"));
    // The bank fields the payment form allows, in the form the SAT's
    // c_FormaPago gives for each.
    if (const AvisoPago a = revisarCamposBancarios(p, enLista ? QStringLiteral(" del Pago ") + n : QString()); !a.ok())
        return a;
    // The documents of the current payment are in m_doctos; for any other payment they have to be
    // counted in the staged table. Without a temporary folio nothing has been staged, so another
    // payment cannot have any.
    if (i == m_actual ? m_doctos.isEmpty()
                      : m_folioTemp == 0 ||
                            m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM TEMP_PAGOS_DETDR WHERE CONTROL_RP = ? AND FOLIO_TEMP = ? "
                                                       "AND QUIEN = ?"),
                                        {p.controlRP, m_folioTemp, m_usuario})
                                    .toLongLong() < 1)
        return aviso(QStringLiteral("No se han ingresado Documentos relacionados al pago ") + n + QStringLiteral("."), {},
                     IconoPago::Ninguno, QStringLiteral("MSFGDR"));
    return {};
}

// Checks the capture as a whole before it is saved, in two rounds: each payment's own fields, and
// then each staged document against its earlier payments. It returns at the first failure.
AvisoPago ReciboPago::validarPagos()
{
    for (int i = 0; i < m_pagos.size(); ++i) {
        // Rows after a failing one keep their rate.
        tasaDePesos(i);
        const AvisoPago a = revisarPago(i, true);
        if (!a.ok())
            return a;
    }
    // Every staged document is complete and still owes what it says, also
    // one known only by its folio fiscal: nothing is sealed otherwise.
    db::Query q = m_db.query(QStringLiteral("SELECT * FROM TEMP_PAGOS_DETDR WHERE FOLIO_TEMP = ? AND QUIEN = ? ORDER BY CONTROL_RP, PARTIDA"),
                             {m_folioTemp, m_usuario});
    if (!q.ok())
        return errorBase(q.error());
    // The rows are copied to this local type so that the query can be closed before the loop below
    // makes its own queries for each document.
    struct Fila {
        int control, partida;
        QString uuid, moneda, objeto;
        int parcialidad;
        Decimal ant, pagado, insoluto;
        std::optional<Decimal> eq;
        bool sistema;
    };
    QList<Fila> filas;
    while (q.next())
        filas << Fila{int(q.integer(QStringLiteral("CONTROL_RP"))), int(q.integer(QStringLiteral("PARTIDA"))),
                      text::vbTrim(q.text(QStringLiteral("IDDOCUMENTO"))), q.text(QStringLiteral("MONEDADR")),
                      q.text(QStringLiteral("OBJETO_IMP_DR")), int(q.integer(QStringLiteral("NUMPARCIALIDAD"))),
                      Decimal::fromVariant(q.value(QStringLiteral("IMPSALDOANT"))),
                      Decimal::fromVariant(q.value(QStringLiteral("IMPPAGADO"))),
                      Decimal::fromVariant(q.value(QStringLiteral("IMPSALDOINSOLUTO"))),
                      numeroOpcional(q.value(QStringLiteral("EQUIVALENCIA_DR"))),
                      q.integer(QStringLiteral("ESTA_EN_EL_SISTEMA")) != 0};
    q = db::Query();
    // Position of a payment in the list, from 1, found by its control number; 0 when that payment
    // is no longer there. The control number itself will not do for the messages, as it keeps its
    // gaps when payments are removed.
    auto posicion = [this](int control) {
        for (int i = 0; i < m_pagos.size(); ++i)
            if (m_pagos[i].controlRP == control)
                return i + 1;
        return 0;
    };
    // In the order of the payments: a document paid twice in this receipt
    // goes on from its earlier payment.
    std::stable_sort(filas.begin(), filas.end(), [&](const Fila &a, const Fila &b) { return posicion(a.control) < posicion(b.control); });
    // Last instalment and balance of each document already seen in this pass, by its folio fiscal
    // in upper case, so that a difference in case does not make it look like two documents.
    QHash<QString, std::pair<int, Decimal>> previos;
    QString e;
    for (const Fila &f : filas) {
        const int pos = posicion(f.control);
        if (pos == 0)
            continue; // rows of a payment no longer in the list are not saved
        const QString doc = QStringLiteral("El documento relacionado %1 del pago %2").arg(f.uuid).arg(pos);
        if (!EsUUID(f.uuid))
            return exclamacion(doc + QStringLiteral(" no tiene un folio fiscal válido."), QStringLiteral("MSFGDR"));
        if (catalogs40::ObtenerClaveCatalogo(m_db, f.moneda, catalogs40::kCatMoneda, &e).isEmpty())
            return exclamacion(doc + QStringLiteral(" no tiene una moneda del catálogo."), QStringLiteral("MSFGDR"));
        if (catalogs40::ObtenerClaveCatalogo(m_db, f.objeto, catalogs40::kCatObjetoImp, &e).isEmpty())
            return exclamacion(doc + QStringLiteral(" no tiene un objeto de impuesto del catálogo."), QStringLiteral("MSFGDR"));
        // The comparison is exact, without tolerance: 1000 less 400 must be stored as 600. A
        // balance of zero is accepted, because it closes the document.
        if (f.parcialidad < 1 || f.ant <= Decimal(0) || f.pagado <= Decimal(0) || f.insoluto.isNegative() ||
            f.insoluto != f.ant - f.pagado)
            return exclamacion(doc + QStringLiteral(" debe tener parcialidad, saldo anterior e importe pagado mayores que cero y "
                                                    "un saldo insoluto igual a su saldo anterior menos lo pagado."),
                               QStringLiteral("MSFGDR"));
        if (!f.eq || f.eq->sign() <= 0)
            return exclamacion(doc + QStringLiteral(" no tiene una equivalencia mayor que cero."), QStringLiteral("MSFGDR"));
        // Another receipt may have been stamped since the document was added.
        auto u = f.sistema ? UltimoPagoVigente(m_db, f.uuid, &e) : UltimoPagoGuardado(m_db, f.uuid, &e);
        if (!e.isEmpty())
            return errorBase(e);
        const QString llave = f.uuid.toUpper();
        // An earlier payment in this receipt outranks the stored ones. If the stored receipts end
        // at instalment 1 owing 600 and the first payment here has instalment 2 leaving 200, the
        // second payment must have instalment 3 and a previous balance of 200.
        if (const auto p = previos.constFind(llave); p != previos.cend()) {
            u = u.value_or(UltimoPago{});
            u->numParcialidad = p->first;
            u->impSaldoInsoluto = p->second;
        }
        previos.insert(llave, {f.parcialidad, f.insoluto});
        // When no earlier payment is known there is nothing to compare with, so a document whose
        // first instalments were recorded elsewhere may enter at instalment 4, for instance.
        if (u && (f.parcialidad != u->numParcialidad + 1 || f.ant != u->impSaldoInsoluto))
            return exclamacion(doc + QStringLiteral(" ya tiene pagada la parcialidad %1 con saldo insoluto %2: corrija su parcialidad "
                                                    "y su saldo anterior.")
                                         .arg(u->numParcialidad)
                                         .arg(u->impSaldoInsoluto.toString(2)),
                               QStringLiteral("MSFGDR"));
        // Only documents issued elsewhere must have staged taxes here. An own invoice may have
        // none, in which case ResumenImpuestosDocumento() stages nothing.
        if (f.objeto == u"02" && !f.sistema &&
            m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM TEMP_IMPUESTOS_PAGOS_DR WHERE FOLIO_TEMP = ? AND QUIEN = ? AND "
                                       "CONTROL_RP = ? AND PARTIDA_DR = ?"),
                        {m_folioTemp, m_usuario, f.control, f.partida})
                    .toLongLong() < 1)
            return exclamacion(doc + QStringLiteral(" es objeto de impuesto y no tiene impuestos."), QStringLiteral("MSFGDR"));
    }
    return {};
}

// Works from the staged taxes, so it shows the totals of an unsaved capture. controlRP is what
// links each payment in the list with its rows, and the currency goes as a bare key.
std::optional<TotalesPagos20> ReciboPago::totales(QString *error) const
{
    QList<PagoEnLista> lista;
    for (const PagoCaptura &p : m_pagos)
        lista.append({p.controlRP, clave(p.monedaP), p.tipoCambioP, p.monto});
    return TotalesEscalonados(m_db, m_folioTemp, m_usuario, lista, error);
}

// Checks the values of the detail form as entered, before they become a DoctoCaptura. The
// instalment arrives as text, so its format is checked here too; each notice names the control to
// correct.
AvisoPago RevisarDetalleDR(const DetalleDR &d)
{
    const QString producto = ui::productTitle();
    bool ok = false;
    const int parcialidad = text::vbTrim(d.numParcialidad).toInt(&ok);
    // Blank and zero share this message. A text such as "abc" also converts to 0, but with ok
    // false, so it goes on to the next check and its message.
    if (text::vbTrim(d.numParcialidad).isEmpty() || (ok && parcialidad == 0))
        return aviso(QStringLiteral("La Parcialidad debe ser diferente a Cero,"), QStringLiteral("NuvCFDi"), IconoPago::Exclamacion,
                     QStringLiteral("txtNumParcialidad"));
    // The SAT takes instalments 1 to 999.
    if (!ok || parcialidad < 0 || parcialidad > 999)
        return aviso(QStringLiteral("La Parcialidad debe ser un número entero de 1 a 999."), QStringLiteral("NuvCFDi"),
                     IconoPago::Exclamacion, QStringLiteral("txtNumParcialidad"));
    if (d.impSaldoAnt.sign() <= 0)
        return aviso(QStringLiteral("El Importe Saldo Anterior debe ser mayor a cero."), producto, IconoPago::Ninguno,
                     QStringLiteral("TDBImpSaldoAnt"));
    if (d.impPagado.sign() <= 0)
        return aviso(QStringLiteral("El Importe Pagado debe ser mayor a cero."), producto, IconoPago::Ninguno,
                     QStringLiteral("TDBImpPagado"));
    if (d.impSaldoInsoluto.isNegative())
        return aviso(QStringLiteral("El Importe Saldo Insoluto debe ser mayor o igual a cero."), producto, IconoPago::Ninguno,
                     QStringLiteral("TDBImpSaldoInsoluto"));
    // Both sides are compared at two decimals, so further decimals do not reject the row: 100.00
    // less 33.333 is 66.667, which agrees with a balance of 66.67.
    if (d.impSaldoInsoluto.round(2) != (d.impSaldoAnt - d.impPagado).round(2))
        return aviso(QStringLiteral("El Importe Saldo Insoluto debe igual al Importe Saldo Anterior menos el Importe Pagado."),
                     producto, IconoPago::Ninguno, QStringLiteral("TDBImpSaldoInsoluto"));
    if (d.objetoImp.isEmpty())
        return aviso(QStringLiteral("El campo Objeto Imp es requerido."), producto, IconoPago::Exclamacion,
                     QStringLiteral("txtObjetoImp"));
    if (d.objetoImp == u"02" && !d.conImpuestos)
        return aviso(QStringLiteral("El Campo Objeto Imp es ") + d.textoObjetoImp +
                         QStringLiteral(" y no se indicaron Impuestos, agregue impuestos o seleccione otra clave."),
                     producto, IconoPago::Exclamacion, QStringLiteral("txtObjetoImp"));
    return {};
}

// The copy that is saved: the header with the temporary folio and the payments with bare keys
// instead of the texts shown. Each payment is taken by value, so the ones on screen keep their
// descriptions, and one in pesos leaves with rate 1 even if it was not validated before.
CapturaPago ReciboPago::captura() const
{
    CapturaPago c = encabezado;
    c.folioTemp = m_folioTemp;
    c.pagos.clear();
    for (PagoCaptura p : m_pagos) {
        p.formaDePagoP = clave(p.formaDePagoP);
        p.monedaP = clave(p.monedaP);
        p.tipoCadPago = clave(p.tipoCadPago);
        if (p.monedaP == u"MXN")
            p.tipoCambioP = Decimal(1);
        c.pagos << p;
    }
    return c;
}

// Saves the receipt and, if it gets a folio, clears the staged rows and starts a new capture. When
// the folio is 0 everything stays as it was, so the user can correct and try again.
ResultadoGuardadoPago ReciboPago::guardar(const EntornoPago &e,
                                          const std::function<QStringList(const QString &serie, qint64 folio)> &revisar)
{
    const ResultadoGuardadoPago r = GuardarPago(m_db, captura(), e, revisar);
    // Only a committed save ends this capture.
    QString error;
    // The error of this cleaning is not passed on: the receipt is already saved, and the result
    // must tell that.
    if (r.folio > 0)
        reiniciar(&error);
    return r;
}

// Saves and then generates the CFDI of the folio obtained. The two outcomes travel apart in the
// result, because a receipt can be saved and its generation still fail.
ReciboPago::ResultadoGenerar ReciboPago::generar(const cfdi40::ContextoGeneracion &ctx, const cfdi40::GanchosGeneracion &ganchos,
                                                 const QDateTime &ahoraUtc)
{
    ResultadoGenerar r;
    const QString serie = text::vbTrim(encabezado.serie);
    // The save and the generation wait for the disk together (see
    // cfdi40::GenerarCFDI): all of it is there before the outcome is told.
    db::SyncBatch guardadoYGeneracion;
    // The check before sealing is handed to the save, which calls it with the series and folio
    // assigned; it cannot run earlier because the folio does not exist until then.
    r.guardado = guardar({m_usuario, m_nombrePC, ahoraUtc, esClienteCorvalo}, [&](const QString &s, qint64 folio) {
        return RevisarPagoAntesDeSellar(m_db, ctx.series, s, folio);
    });
    if (r.guardado.folio == 0)
        return r;
    // A receipt whose XML cannot be written is still generated and printed,
    // unstamped.
    cfdi40::ContextoGeneracion cg = ctx;
    cg.sigueSinArchivo = true;
    r.generacion = GenerarCFDIPago(m_db, cg, serie, qint32(r.guardado.folio), cfdi40::ModoGeneracion::Generar, ganchos);
    return r;
}

// Saves and generates as generar() does, but inside a transaction that is always undone, so the
// folio it shows is provisional.
ReciboPago::ResultadoGenerar ReciboPago::vistaPrevia(const cfdi40::ContextoGeneracion &ctx,
                                                     const cfdi40::GanchosGeneracion &ganchos, const QDateTime &ahoraUtc)
{
    ResultadoGenerar r;
    db::Transaction tx(m_db);
    if (!tx.ok()) {
        r.guardado.mensaje = m_db.lastError();
        return r;
    }
    // Nothing of the provisional receipt stays, the capture neither.
    r.guardado = GuardarPago(m_db, captura(), {m_usuario, m_nombrePC, ahoraUtc, esClienteCorvalo}, [&](const QString &s, qint64 folio) {
        return RevisarPagoAntesDeSellar(m_db, ctx.series, s, folio);
    });
    if (r.guardado.folio > 0) {
        // Without a print function there is no format to show, and the result tells it so that the
        // caller can warn.
        r.sinFormato = !ganchos.imprimir;
        r.generacion = GenerarCFDIPago(m_db, ctx, text::vbTrim(encabezado.serie), qint32(r.guardado.folio),
                                       cfdi40::ModoGeneracion::VistaPrevia, ganchos);
    }
    // Runs whether the save worked or not. r already holds what has to be shown, so nothing is
    // read from the database afterwards.
    tx.rollback();
    return r;
}

// Leaves an empty capture with one blank payment. The memory is reset even if the staged rows
// could not be deleted; the return value and *error tell that case.
bool ReciboPago::reiniciar(QString *error, const QDate &hoy)
{
    const bool ok = m_folioTemp == 0 || BorrarEscalonadosPago(m_db, m_folioTemp, m_usuario, error);
    m_folioTemp = 0;
    encabezado.folioTempInfoCorvalo = 0;
    m_pagos.clear();
    m_doctos.clear();
    // The numbering can start again at 1 because m_folioTemp was set to zero: the next document
    // staged asks for a new temporary folio.
    m_controlRP = 0;
    nuevoPago(hoy);
    return ok;
}

// Discards the staged rows when the capture is abandoned. Unlike reiniciar() it leaves the memory
// as it is, including m_folioTemp.
bool ReciboPago::cerrar(QString *error)
{
    if (m_folioTemp == 0)
        return true;
    return BorrarEscalonadosPago(m_db, m_folioTemp, m_usuario, error);
}

} // namespace nuv::pagos
