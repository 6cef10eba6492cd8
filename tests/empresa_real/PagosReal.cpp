/*
 * Drives a payment receipt from capture to CFDI in the database of the company it is given.
 * preparar comes first, since captures use its series P, and the invoices to be paid must already
 * be saved. capturar builds the capture and stages each related document under a temporary folio,
 * guardar saves that capture, and recibo chains both and then clears the staging. genera works
 * from the series and folio of a saved receipt. The identifier made by uuidDe ties the steps
 * together: it is written with each document and looked up later to number instalments and work
 * out balances.
 */
#include "PagosReal.h"
#include "support/RelojPac.h"

#include <QHash>

#include "articles/Articulos.h"
#include "catalogs40/ClavesCatalogo.h"
#include "invoicing/Totales.h"
#include "lines/EditorImpuestos.h"
#include "lines/LineaDocumento.h"
#include "pagos/CargadorPago40.h"
#include "platform/db/Db.h"
#include "platform/ui/MessageBox.h"
#include "shell/main/Permisos.h"

#include <QHash>
#include <QUuid>

namespace nuv::test {

using text::Decimal;

// A version 5 UUID is a hash of its name, so the same series and folio give the same text on each
// call. capturar relies on this to find, by IDDOCUMENTO, what earlier receipts paid of an invoice.
QString PagosReal::uuidDe(const EmpresaReal::Guardado &f)
{
    static const QUuid espacio(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));
    return QUuid::createUuidV5(espacio, f.serie + QString::number(f.folio)).toString(QUuid::WithoutBraces).toUpper();
}

bool PagosReal::agregaArticulo(const QString &clave, const QString &tipoFactor, const QString &tasa, QString *error)
{
    // Has to live until GuardaArticulo returns: the texts it recorded are joined into *error when
    // the save is refused.
    ui::ScopedRecordingMessages rec;
    articles::EditorArticulo e(m_emp.db(), articles::Accion::Agregar);
    if (!e.carga(error))
        return false;
    e.datos.articulo = clave;
    e.datos.descripcion = QStringLiteral("ARTICULO ") + clave;
    e.datos.unidad = QStringLiteral("PIEZA");
    e.datos.precio = Decimal(100);
    e.datos.claveProdServ = QStringLiteral("43211500");
    e.datos.claveUnidad = QStringLiteral("H87");
    e.datos.gravado = 1;
    e.datos.pgravado = Decimal(0);
    catalogs40::SeleccionaClaveCombo(e.objetoImp, QStringLiteral("02"));
    lines::ImpuestoLinea iva;
    iva.retencionOTraslado = lines::kTraslado;
    iva.impuesto = QStringLiteral("IVA");
    iva.tipoFactor = tipoFactor;
    iva.tasaOCuota = Decimal::fromString(tasa);
    // Replaces the whole tax list, so the article ends up with this one IVA row whatever carga
    // left there.
    e.impuestos.filas = {iva};
    TodoPermitido permisos;
    const auto r = articles::GuardaArticulo(m_emp.db(), e, permisos);
    if (!r.ok())
        *error = QStringLiteral("article %1: %2 %3").arg(clave, r.error, rec.box.texts().join(u'\n'));
    return r.ok();
}

// The && chain stops at the first failure and leaves that step's text in *error. Both articles
// carry a rate of 0; what tells them apart is the factor, Tasa against Exento.
bool PagosReal::preparar(QString *error)
{
    return m_emp.agregaSerie(QStringLiteral("P"), pagos::kTipoDocumentoPagos, error) &&
           agregaArticulo(QStringLiteral("IVA0-1"), QStringLiteral("Tasa"), QStringLiteral("0"), error) &&
           agregaArticulo(QStringLiteral("EXE-1"), QStringLiteral("Exento"), QStringLiteral("0"), error);
}

// Returns nullopt when no folio, invoice or staging can be had. The error pointer is written
// without a check, so it must not be null. The returned capture lists the payments; their
// documents are staged in the database under c.folioTemp, which the save and the later cleanup
// need.
std::optional<pagos::CapturaPago> PagosReal::capturar(const QList<Pago> &pagos, QString *error)
{
    db::Db &db = m_emp.db();
    pagos::CapturaPago c;
    c.serie = QStringLiteral("P");
    c.folioTemp = pagos::NuevoFolioTempPago(db, EmpresaReal::kUsuario, error);
    if (c.folioTemp == 0)
        return std::nullopt;
    // The receiver and the branch as the window copies them.
    {
        // One row is read, so the invoice with the lowest folio gives the receiver for the whole
        // receipt, whichever invoices are being paid.
        db::Query q = db.query(QStringLiteral("SELECT NOMBRE, RFC, CP, REGIMENFISCALRECEPTOR FROM FACTURAS ORDER BY FOLIO"));
        if (!q.next()) {
            *error = QStringLiteral("no invoice to take the receiver from");
            return std::nullopt;
        }
        c.nombre = q.text(QStringLiteral("NOMBRE"));
        c.rfc = q.text(QStringLiteral("RFC"));
        c.codigoPostal = q.text(QStringLiteral("CP"));
        // Keeps the first three characters; any text after them in the column is dropped.
        c.regimenFiscalReceptor = q.text(QStringLiteral("REGIMENFISCALRECEPTOR")).left(3);
    }
    {
        // A branch that is not found is no error here: place of issue and regime just keep their
        // initial values.
        db::Query q = db.query(QStringLiteral("SELECT CP, REGIMEN FROM SUCURSALES WHERE SUCURSAL = ?"), {c.sucursal});
        if (q.next()) {
            c.lugarExpedicion = q.text(QStringLiteral("CP"));
            c.regimen = q.text(QStringLiteral("REGIMEN"));
        }
    }
    int numero = 0;
    // Per invoice identifier, how many payments of this capture already cover it and how much they
    // add up to. PAGOS_DETDR holds saved receipts, so its query can't see these.
    QHash<QString, std::pair<int, Decimal>> enEsteRecibo;
    for (const Pago &p : pagos) {
        pagos::PagoCaptura g;
        // Numbers start at 1. The same number goes with each staged document, which is how a
        // document finds its payment.
        g.controlRP = ++numero;
        g.fechaPago = p.fecha;
        g.formaDePagoP = p.forma;
        g.monedaP = p.moneda;
        g.tipoCambioP = p.tipoCambio;
        g.numOperacion = p.numOperacion;
        g.ctaOrdenante = p.ctaOrdenante;
        g.rfcEmisorCtaOrd = p.rfcEmisorCtaOrd;
        // What the payment covers, with its currency's decimals.
        const int decimalesPago = invoicing::DecimalesMoneda(db, p.moneda);
        Decimal monto;
        for (const Docto &d : p.doctos) {
            pagos::DoctoCaptura r;
            db::Query q = db.query(QStringLiteral("SELECT MONEDA, TOTAL FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"),
                                   {d.factura.serie, d.factura.folio});
            if (!q.next()) {
                *error = QStringLiteral("no invoice %1").arg(d.factura.folio);
                return std::nullopt;
            }
            r.idDocumento = uuidDe(d.factura);
            r.serieF = d.factura.serie;
            r.folioF = d.factura.folio;
            // The part before the first hyphen is the currency: "MXN-Peso" gives "MXN", and a text
            // with no hyphen is kept whole.
            r.monedaDR = q.text(QStringLiteral("MONEDA")).section(u'-', 0, 0).trimmed();
            const Decimal total = Decimal::fromVariant(q.value(QStringLiteral("TOTAL")));
            // Lets go of the finished query before the next statements run; all that is needed
            // from it has been read.
            q = db::Query();
            // What earlier receipts paid of it.
            db::Query a = db.query(QStringLiteral("SELECT COUNT(*) AS N, COALESCE(SUM(IMPPAGADO), 0) AS PAGADO FROM PAGOS_DETDR "
                                                  "WHERE IDDOCUMENTO = ?"),
                                   {r.idDocumento});
            // An aggregate without GROUP BY yields exactly one row, so the result of next() needs
            // no test. With no earlier receipts that row holds 0 and, through COALESCE, 0.
            a.next();
            // ...and earlier payments of this receipt.
            auto &antes = enEsteRecibo[r.idDocumento];
            // Take an invoice of 1000 with 300 paid by one saved receipt and 200 by an earlier
            // payment of this one. It gets instalment 1 + 1 + 1 = 3 and a previous balance of 1000
            // - 300 - 200 = 500; paying 100 now leaves 400.
            r.numParcialidad = int(a.integer(QStringLiteral("N"))) + 1 + antes.first;
            r.impSaldoAnt = total - Decimal::fromVariant(a.value(QStringLiteral("PAGADO"))) - antes.second;
            a = db::Query();
            // antes is a reference into the hash, so this must follow the two lines that read it;
            // updated sooner, the payment would count itself as an earlier one.
            antes = {antes.first + 1, antes.second + d.pagado};
            r.impPagado = d.pagado;
            r.impSaldoInsoluto = r.impSaldoAnt - d.pagado;
            r.metodoPagoDR = QStringLiteral("PPD");
            r.equivalenciaDR = d.equivalencia.value_or(Decimal(1));
            // The tax object follows the invoice: "02" if it has at least one row in IMPUESTOS,
            // "01" if it has none.
            const bool conImpuestos = db.scalar(QStringLiteral("SELECT COUNT(*) FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ?"),
                                                {d.factura.serie, d.factura.folio})
                                          .toLongLong() > 0;
            r.objetoImpDR = conImpuestos ? QStringLiteral("02") : QStringLiteral("01");
            r.estaEnSistema = true;
            if (!pagos::AgregarDoctoRelacionado(db, c.folioTemp, EmpresaReal::kUsuario, g.controlRP, r, error))
                return std::nullopt;
            // pagado is in the invoice's currency and the sum in the payment's. With an
            // equivalence of 20, a document paid with 2000 adds 100. Each quotient is taken to the
            // payment currency's decimals before it is added.
            monto += d.pagado.divide(*r.equivalenciaDR, decimalesPago);
        }
        // An amount given by the test wins over the sum, so a payment can differ from what its
        // documents add up to.
        g.monto = p.monto.value_or(monto);
        c.pagos.append(g);
    }
    return c;
}

// Without a valid time the receipt is saved at 18:00 UTC on 12 March 2025, two days after the
// default payment date in Pago, so runs don't depend on the real clock.
pagos::ResultadoGuardadoPago PagosReal::guardar(const pagos::CapturaPago &c, const QDateTime &ahoraUtc, bool revisar)
{
    pagos::EntornoPago e{EmpresaReal::kUsuario, EmpresaReal::kEquipo,
                         ahoraUtc.isValid() ? ahoraUtc : QDateTime(QDate(2025, 3, 12), QTime(18, 0, 0), Qt::UTC)};
    // The receipt is made at that moment: the PACs' clock stands there too.
    FijarRelojPac(e.ahoraUtc);
    if (!revisar)
        return pagos::GuardarPago(m_emp.db(), c, e);
    // GuardarPago calls back with the series and folio to review; the lambda adds the company's
    // database and series register.
    return pagos::GuardarPago(m_emp.db(), c, e, [this](const QString &serie, qint64 folio) {
        return pagos::RevisarPagoAntesDeSellar(m_emp.db(), &m_emp.registro(), serie, folio);
    });
}

// Saves with the review on. A folio of 0 marks a refusal, and its message, database error and
// objections are joined into *error.
EmpresaReal::Guardado PagosReal::recibo(const QList<Pago> &pagos, QString *error, const QDateTime &ahoraUtc)
{
    const auto c = capturar(pagos, error);
    if (!c)
        return {};
    const auto g = guardar(*c, ahoraUtc, true);
    if (g.folio == 0) {
        *error = QStringLiteral("%1 %2 %3").arg(g.mensaje, g.errorBase, g.reparos.join(u'\n'));
        return {};
    }
    QString e;
    // The cleanup has its own error text: the receipt is already saved, so trouble here neither
    // touches the caller's *error nor turns the result into a refusal.
    pagos::BorrarEscalonadosPago(m_emp.db(), c->folioTemp, EmpresaReal::kUsuario, &e);
    return {c->serie, g.folio};
}

cfdi40::ResultadoGeneracion PagosReal::genera(const EmpresaReal::Guardado &g) const
{
    cfdi40::ContextoGeneracion ctx;
    ctx.series = &m_emp.registro();
    ctx.usuario = EmpresaReal::kUsuario;
    ctx.equipo = EmpresaReal::kEquipo;
    return pagos::GenerarCFDIPago(m_emp.db(), ctx, g.serie, qint32(g.folio), cfdi40::ModoGeneracion::Generar);
}

} // namespace nuv::test
