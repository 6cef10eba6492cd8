/*
 * Holds the capture of a retention receipt apart from the window: it fills the choice lists, takes
 * the receiver and the withheld lines, keeps the totals and hands the finished capture to
 * GuardarRetencion. The shared state is captura plus the complement switches and fields; the
 * choosing methods write into it and generar works on a copy of it. Lines come typed through
 * agregarLinea or from stamped invoices through buscarFacturas, and the second way makes the
 * totals follow the lines. cargar is meant to run before a series can be chosen, since it picks
 * the first branch and with it the series. After a successful save, reiniciar empties what belongs
 * to one receipt.
 */
#include "retenciones/CapturaRetenciones.h"

#include "shell/core/HoraMexico.h"
#include "shell/core/InicioSesion.h"
#include "catalogs40/ClavesCatalogo.h"
#include "cfdi40/CatalogosSat40.h"
#include "invoicing/Guardado.h"
#include "platform/text/Format.h"
#include "platform/db/Db.h"
#include "platform/text/Trim.h"
#include "platform/ui/MessageBox.h"
#include "retenciones/TablasRetenciones.h"
#include "shell/common/TaxIdChecks.h"
#include "stamping/AlmacenTimbre.h"

#include <QSet>

namespace nuv::retenciones {

// Each entry is a key, " - " and a description, and the whole text is what captura.claveRetencion
// holds. Comparisons go through claveDe, so rewording a description is harmless while changing the
// key is not: key 28 switches the totals and adds two required amounts in revisar.
const QStringList &ClavesRetencion()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold it.
    static const QStringList l{
        QStringLiteral("01 - Servicios Profesionales."),
        QStringLiteral("02 - Regalías por derechos de autor."),
        QStringLiteral("03 - Autotransporte terrestre de carga."),
        QStringLiteral("04 - Servicios prestados por comisionistas."),
        QStringLiteral("05 - Arrendamiento."),
        QStringLiteral("06 - Enajenación de acciones."),
        QStringLiteral("07 - Enajenación de bienes objeto de la LIEPS, a través de mediadores, agentes, representantes, "
                       "corredores, consignatarios o distribuidores."),
        QStringLiteral("08 - Enajenación de bienes inmuebles consignada en escritura púbica."),
        QStringLiteral("09 - Enajenación de otros bienes, no consignada en escritura pública."),
        QStringLiteral("10 - Adquisición de desperdicios industriales."),
        QStringLiteral("11 - Adquisición de bienes consignada en escritura pública."),
        QStringLiteral("12 - Adquisición de otros bienes, no consignada en escritura pública."),
        QStringLiteral("13 - Otros retiros de AFORE."),
        QStringLiteral("14 - Dividendos o utilidades distribuidas."),
        QStringLiteral("15 - Remanente distribuible."),
        QStringLiteral("16 - Intereses."),
        QStringLiteral("17 - Arrendamiento en fideicomiso."),
        QStringLiteral("18 - Pagos realizados a favor de residentes en el extranjero."),
        QStringLiteral("19 - Enajenación de acciones u operaciones en bolsa de valores."),
        QStringLiteral("20 - Obtención de premios."),
        QStringLiteral("21 - Fideicomisos que no realizan actividades empresariales."),
        QStringLiteral("22 - Planes personales de retiro."),
        QStringLiteral("23 - Intereses reales deducibles por créditos hipotecarios."),
        QStringLiteral("24 - Operaciones Financieras Derivadas de Capital."),
        QStringLiteral("25 - Otro tipo de retenciones."),
        QStringLiteral("26 - Servicios mediante Plataformas Tecnológicas"),
        QStringLiteral("27 - Sector Financiero"),
        QStringLiteral("28 - Pagos y retenciones a Contribuyentes del RIF"),
    };
    return l;
}

// The order matters: buscarFacturas takes entry 0 for ISR and entry 1 for IVA by position, and
// agregarLinea looks here for the full text of a tax key.
const QStringList &ImpuestosRetencion()
{
    static const QStringList l{QStringLiteral("001 - ISR"), QStringLiteral("002 - IVA"), QStringLiteral("003 - IEPS")};
    return l;
}

// buscarFacturas uses entry 0 (IVA, definitive) and entry 3 (ISR, provisional) by position, so a
// new type inserted before them would give the invoice lines the wrong payment type.
const QStringList &TiposPagoRetencion()
{
    static const QStringList l{QStringLiteral("01 - Pago definitivo IVA"), QStringLiteral("02 - Pago definitivo IEPS"),
                               QStringLiteral("03 - Pago definitivo ISR Plataformas"),
                               QStringLiteral("04 - Pago provisional ISR")};
    return l;
}

// The window's text keeps key and description together; revisar cuts it down to the key in the
// copy that is saved.
const QStringList &ClavesDividendo()
{
    static const QStringList l{QStringLiteral("01 - Proviene de CUFIN"), QStringLiteral("02 - No proviene de CUFIN"),
                               QStringLiteral("03 - Reembolso o reducción de Capital"),
                               QStringLiteral("04 - Liquidación de la persona moral"), QStringLiteral("05 - CUFINRE"),
                               QStringLiteral("06 - Proviene de CUFIN al 31 de diciembre 2013")};
    return l;
}

const QStringList &TiposSociedad()
{
    static const QStringList l{QStringLiteral("Sociedad Nacional"), QStringLiteral("Sociedad Extranjera")};
    return l;
}

namespace {

QString recortado(const QString &s)
{
    return text::vbTrim(s);
}

// Gets the key out of a list text, so that "28 - Pagos y retenciones a Contribuyentes del RIF" can
// be compared with "28".
QString claveDe(const QString &entrada)
{
    return catalogs40::ExtraeClaveTexto(entrada).trimmed();
}

void aviso(const QString &texto, const QString &titulo = kTituloNuv)
{
    ui::messages().warning(texto, titulo);
}

// The highest amount one line may carry, 13 whole digits and two decimals. The amount itself is
// accepted; one cent more is refused as AltaLinea::Excedida.
const Decimal kMontoMaximo = Decimal::fromString(QStringLiteral("9999999999999.99"));

} // namespace

// reiniciar runs while captura.sucursal is still empty, so it makes no query here. The first
// month, last month and year then start on the same day, which makes a search cover the current
// month until the user changes them.
CapturaRetenciones::CapturaRetenciones(db::Db &db, ContextoCapturaRetenciones ctx) : m_db(db), m_ctx(std::move(ctx))
{
    reiniciar();
    const QDate hoy = shell::HoyMexico();
    captura.mesIni = captura.mesFin = captura.ejercicio = hoy;
}

// Can be called again: the client and branch lists are emptied first and the others are replaced
// whole. A query that fails leaves its list empty without a message. Choosing the first branch at
// the end may itself show the missing-series message and open the folio window.
void CapturaRetenciones::cargar()
{
    m_clientes.clear();
    db::Query q = m_db.query(QStringLiteral("SELECT ID, CONTRIBUYENTE FROM CLIENTES ORDER BY CONTRIBUYENTE"));
    while (q.ok() && q.next())
        m_clientes.append({qint32(q.integer(QStringLiteral("ID"))), q.text(QStringLiteral("CONTRIBUYENTE"))});
    // Branches and catalogue lists in the order the tables hold them.
    m_sucursales.clear();
    db::Query s = m_db.query(QStringLiteral("SELECT SUCURSAL FROM SUCURSALES"));
    while (s.ok() && s.next())
        m_sucursales << s.text(QStringLiteral("SUCURSAL"));
    // With conClave the first two columns are joined as "key - description", the same shape as the
    // fixed lists, so claveDe can take the key back out. Without it the text is the description
    // alone.
    auto lista = [this](const QString &sql, bool conClave) {
        QStringList l;
        db::Query c = m_db.query(sql);
        while (c.ok() && c.next())
            l << (conClave ? recortado(c.value(0).toString()) + QStringLiteral(" - ") + c.value(1).toString()
                           : c.value(0).toString());
        return l;
    };
    // Countries and contributor types are listed without their key, so revisar has to look the key
    // up again by the exact description in the same tables.
    m_paises = lista(QStringLiteral("SELECT DESCRIPCION FROM CAT_PAISES"), false);
    m_tiposContribuyente = lista(QStringLiteral("SELECT DESCRIPCION FROM CAT_TIPOCONTRIBUYENTE"), false);
    m_tiposRelacion = lista(QStringLiteral("SELECT C_TIPORELACION, DESCRIPCION FROM CAT_TIPORELACION"), true);
    if (!m_sucursales.isEmpty())
        elegirSucursal(m_sucursales.first());
}

// Shared by elegirSucursal and reiniciar. Changing the branch this way leaves the series list
// alone, which is what reiniciar needs to keep the chosen series.
void CapturaRetenciones::traeLugarExpedicion(const QString &sucursal)
{
    captura.sucursal = sucursal;
    // No row: the box keeps what it shows.
    db::Query q = m_db.query(QStringLiteral("SELECT CP FROM SUCURSALES WHERE SUCURSAL = ?"), {sucursal});
    if (q.ok() && q.next())
        captura.lugarExpedicion = q.text(QStringLiteral("CP"));
}

// Changes branch, place of issue and series together, so the chosen series belongs to the chosen
// branch. The first series found is preselected; with none, captura.serie becomes empty and
// generar refuses to go on.
void CapturaRetenciones::elegirSucursal(const QString &sucursal)
{
    traeLugarExpedicion(sucursal);
    m_series.clear();
    db::Query s = m_db.query(QStringLiteral("SELECT SERIE FROM CLAFIEL WHERE SUCURSAL = ? AND TIPO_DOCUMENTO = ?"),
                             {sucursal, kTipoDocumentoRetenciones});
    // A series stored empty stays a choice, shown as one blank.
    while (s.ok() && s.next()) {
        const QString serie = s.text(QStringLiteral("SERIE"));
        // The single blank keeps a series stored empty distinct from having no series at all:
        // generar tests isEmpty before trimming, so " " passes and "" does not.
        m_series << (recortado(serie).isEmpty() ? QStringLiteral(" ") : serie);
    }
    captura.serie = m_series.isEmpty() ? QString() : m_series.first();
    if (m_series.isEmpty()) {
        ui::messages().plain(kMsgSinSerieSucursal);
        // The callback is optional; without it the user just gets the message.
        if (m_ctx.abrirVentana)
            m_ctx.abrirVentana(QStringLiteral("frmfoliacion"));
    }
}

// Expects q to stand on a row of CLIENTES with the columns both client searches select. It does
// not move the query, which lets elegirClientePorNombre call it once per row.
void CapturaRetenciones::llenarReceptor(const db::Query &q)
{
    captura.cliente = qint32(q.integer(QStringLiteral("ID")));
    captura.nombre = q.text(QStringLiteral("CONTRIBUYENTE"));
    // Kept apart from captura.rfc, because choosing the foreign nationality empties that box while
    // buscarFacturas still needs the client's stored RFC to find the invoices.
    m_rfcCliente = q.text(QStringLiteral("RFC"));
    const QString nacionalidad = q.text(QStringLiteral("NACIONALIDAD"));
    if (q.isNull(QStringLiteral("NACIONALIDAD"))) {
        // NULL is tested apart from the stored text, so a client without a nationality leaves the
        // field blank for the user to choose.
        captura.nacionalidad.clear();
    } else if (nacionalidad == kNacional) {
        // The boxes take the customer's values as stored.
        elegirNacionalidad(kNacional);
        captura.rfc = m_rfcCliente;
        // A company (RFC of 12) has no CURP.
        captura.curp = cfdi40::PersonaDeRfc(recortado(captura.rfc)) == cfdi40::Persona::Fisica
                           ? q.text(QStringLiteral("CURP"))
                           : QString();
        captura.domicilioFiscal = q.text(QStringLiteral("CP"));
    } else if (nacionalidad == kExtranjero) {
        elegirNacionalidad(kExtranjero);
        captura.numRegIdTrib = q.text(QStringLiteral("NUMREGIDTRIB"));
    }
}

// Returns false, with captura untouched, both when the id is not found and when the query fails.
bool CapturaRetenciones::elegirCliente(qint32 id)
{
    db::Query q = m_db.query(QStringLiteral("SELECT ID, RFC, CONTRIBUYENTE, CP, NACIONALIDAD, CURP, NUMREGIDTRIB "
                                            "FROM CLIENTES WHERE ID = ?"),
                             {id});
    if (!q.ok() || !q.next())
        return false;
    llenarReceptor(q);
    return true;
}

// Names can repeat. The rows are read in ID order and each one overwrites the last, so with
// clients 4 and 9 under the same name captura.cliente ends as 9. No match returns false and
// changes nothing.
bool CapturaRetenciones::elegirClientePorNombre(const QString &nombre)
{
    db::Query q = m_db.query(QStringLiteral("SELECT ID, RFC, CONTRIBUYENTE, CP, NACIONALIDAD, CURP, NUMREGIDTRIB "
                                            "FROM CLIENTES WHERE CONTRIBUYENTE = ? ORDER BY ID"),
                             {recortado(nombre)});
    bool hay = false;
    while (q.ok() && q.next()) {
        llenarReceptor(q);
        hay = true;
    }
    return hay;
}

// The two nationalities use different boxes, so choosing one empties those of the other: a
// national has no foreign tax id, and a foreigner has no RFC, CURP or fiscal postal code here.
// llenarReceptor therefore calls this before it fills the national boxes.
void CapturaRetenciones::elegirNacionalidad(const QString &nacionalidad)
{
    captura.nacionalidad = nacionalidad;
    m_cajasReceptor = nacionalidad;
    if (nacionalidad == kNacional) {
        captura.numRegIdTrib.clear();
    } else if (nacionalidad == kExtranjero) {
        captura.rfc.clear();
        captura.curp.clear();
        captura.domicilioFiscal.clear();
    }
}

// Key 28 sets the taxed and exempt totals to zero and locks them, leaving the operation total as
// it stands. With another key the lock goes off and the operation total is worked out again as
// taxed plus exempt.
void CapturaRetenciones::elegirClaveRetencion(const QString &entrada)
{
    captura.claveRetencion = entrada;
    m_totalesBloqueados = claveDe(entrada) == u"28";
    if (m_totalesBloqueados) {
        captura.totalGravado = Decimal(0);
        captura.totalExento = Decimal(0);
    }
    ajustarOperacion();
}

// Adds one typed line. The return value says whether it was added; m_ultimaAlta tells a refused
// line from one over the limit, and m_campoConFalla names the control to focus when the payment
// type is at fault. Both are reset first so that nothing from an earlier attempt remains.
bool CapturaRetenciones::agregarLinea(const Decimal &base, const QString &impuesto, const Decimal &monto,
                                      const QString &tipoPago)
{
    m_ultimaAlta = AltaLinea::Rechazada;
    m_campoConFalla.clear();
    if (monto.sign() <= 0) {
        ui::messages().plain(kMsgMontoRequerido);
        return false;
    }
    if (recortado(tipoPago).isEmpty()) {
        m_campoConFalla = QStringLiteral("txttipopagret");
        aviso(kMsgTipoPagoRequerido, QStringLiteral("NuvCFDi"));
        return false;
    }
    // The payment type belongs to one tax (c_TipoPagoRet).
    const QString debe = cfdi40::ImpuestoDeTipoPagoRet(claveDe(tipoPago));
    const QString clave = claveDe(impuesto);
    // The pair is compared when both keys are known; an empty key on either side lets the line
    // through. If the payment type belongs to 002 and the line says 001, it is refused and the
    // message names "002 - IVA", or the bare key when the list lacks it.
    if (!debe.isEmpty() && !clave.isEmpty() && debe != clave) {
        QString nombre = debe;
        for (const QString &i : ImpuestosRetencion())
            if (claveDe(i) == debe)
                nombre = i;
        m_campoConFalla = QStringLiteral("txttipopagret");
        aviso(kMsgTipoPagoImpuesto.arg(recortado(tipoPago), recortado(impuesto), nombre), QStringLiteral("NuvCFDi"));
        return false;
    }
    // Set before the limit is tested, so a line refused for being over the limit still leaves the
    // detail switched on.
    captura.incluirDetalle = true;
    if (monto > kMontoMaximo) {
        m_ultimaAlta = AltaLinea::Excedida;
        ui::messages().info(kMsgMontoExcedido, QStringLiteral("NUVFAC"));
        return false;
    }
    // A typed line carries folio 1 and serie "R" in the places where buscarFacturas puts the
    // invoice's own folio and serie.
    captura.lineas.append({1, QStringLiteral("R"), base, impuesto, monto, tipoPago});
    m_ultimaAlta = AltaLinea::Agregada;
    // The operation and taxed totals stay as typed: one fee withheld twice
    // is typed as two lines on the same base.
    recalcularRetenido();
    return true;
}

// An index outside the list removes nothing, but the totals are still recalculated. The message
// about having no lines appears whenever the list is empty afterwards, whether or not this call
// emptied it.
void CapturaRetenciones::eliminarLinea(int i)
{
    if (i >= 0 && i < captura.lineas.size())
        captura.lineas.removeAt(i);
    if (captura.lineas.isEmpty())
        ui::messages().info(kMsgNoExistenPartidas, QStringLiteral("NUVCFDI (validando partidas)"));
    recalcularTotales();
}

// Adds up the lines from zero, so it can be called any number of times and replaces whatever the
// withheld total held before.
void CapturaRetenciones::recalcularRetenido()
{
    Decimal retenido;
    for (const LineaRetencion &l : captura.lineas)
        retenido += l.monto;
    captura.totalRetenido = retenido;
}

// Suppose a search brought A|10 with base 1000 and two lines, and A|11 with base 500 and no
// withholding. The operation is 1500; removing one line of A|10 keeps 1500, and removing both
// leaves 500.
void CapturaRetenciones::recalcularTotales()
{
    recalcularRetenido();
    // Typed totals are the user's; only those a search filled follow the
    // invoices still listed, each invoice's subtotal once.
    if (!m_totalesDeFacturas)
        return;
    Decimal operacion;
    QSet<QString> facturas;
    // Invoices without withholding have no line to carry their subtotal, so they are counted from
    // this map, keyed like the lines as serie|folio.
    for (auto f = m_facturasSinRetencion.cbegin(); f != m_facturasSinRetencion.cend(); ++f) {
        operacion += f.value();
        facturas.insert(f.key());
    }
    for (const LineaRetencion &l : captura.lineas) {
        const QString clave = l.serieRef + QLatin1Char('|') + QString::number(l.folioRef);
        // Typed lines are left out, and an invoice with both ISR and IVA lines is counted at its
        // first line.
        if (esTecleada(l) || facturas.contains(clave))
            continue;
        operacion += l.base;
        facturas.insert(clave);
    }
    fijarBases(operacion);
}

// Puts an operation found from invoices into the totals. It goes in as taxed and the exempt total
// is added on top: 1000 found with 200 exempt gives an operation of 1200.
void CapturaRetenciones::fijarBases(const Decimal &operacion)
{
    // Key 28: nil taxed and exempt, the operation as found.
    if (m_totalesBloqueados) {
        captura.totalOperacion = operacion;
        return;
    }
    captura.totalGravado = operacion;
    ajustarOperacion();
}

// Keeps operation = taxed + exempt for the keys that do not lock the totals. Under key 28 both
// parts are zero, and the sum would wipe out the operation.
void CapturaRetenciones::ajustarOperacion()
{
    if (!m_totalesBloqueados)
        captura.totalOperacion = captura.totalGravado + captura.totalExento;
}

// Brings the client's stamped, uncancelled invoices of the chosen months as lines. It returns how
// many were found, including those already listed; 0 means no client, an empty range, no rows or a
// failed query, and in those cases lines and totals stay as they were.
int CapturaRetenciones::buscarFacturas()
{
    if (recortado(captura.nombre).isEmpty()) {
        ui::messages().plain(kMsgSeleccioneCliente);
        return 0;
    }
    const int anio = captura.ejercicio.year();
    const QDate desde(anio, captura.mesIni.month(), 1);
    // The end is the first day after the range and is compared with "less than", so invoices of
    // any hour on the last day are included. March to May 2024 runs from 1 March up to, not
    // including, 1 June; addMonths also carries December into the next year. May to March gives an
    // end before the start, and the search returns 0.
    const QDate hasta = QDate(anio, captura.mesFin.month(), 1).addMonths(1);
    if (desde >= hasta)
        return 0;
    db::Query q = m_db.query(
        QStringLiteral("SELECT F.SERIE, F.FOLIO, F.SUBTOTAL, F.RETIVA, F.RETISR FROM FACTURAS F "
                       "INNER JOIN DATOSELECTRONICA D ON D.FOLIO = F.FOLIO AND D.SERIE = F.SERIE "
                       "WHERE F.RFC = ? AND COALESCE(F.CANCELADA, 0) = 0 AND D.UUID IS NOT NULL AND D.UUID <> '' "
                       "AND F.FECHA >= ? AND F.FECHA < ? ORDER BY F.FECHA, F.SERIE, F.FOLIO"),
        {m_rfcCliente, QDateTime(desde, QTime(0, 0)), QDateTime(hasta, QTime(0, 0))});
    struct Factura {
        QString serie;
        qint32 folio;
        Decimal base, iva, isr;
    };
    QList<Factura> halladas;
    while (q.ok() && q.next())
        halladas.append({q.text(QStringLiteral("SERIE")), qint32(q.integer(QStringLiteral("FOLIO"))),
                         Decimal::fromVariant(q.value(QStringLiteral("SUBTOTAL"))),
                         Decimal::fromVariant(q.value(QStringLiteral("RETIVA"))),
                         Decimal::fromVariant(q.value(QStringLiteral("RETISR")))});
    if (halladas.isEmpty())
        return 0;
    // Taken before anything is added, so repeating the search does not duplicate the lines of an
    // invoice already listed.
    QSet<QString> listadas;
    for (const LineaRetencion &l : captura.lineas)
        listadas.insert(l.serieRef + QLatin1Char('|') + QString::number(l.folioRef));
    for (Factura &f : halladas) {
        // The withheld taxes of the invoice's lines; the header's when it has none.
        db::Query t = m_db.query(QStringLiteral("SELECT IMPUESTO, IMPORTE FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ? "
                                                "AND RETENCIONOTRASLADO = 'Retencion' ORDER BY PARTIDA"),
                                 {f.serie, f.folio});
        Decimal iva, isr;
        // The flags record that a row exists, not that its sum is positive. A header RETIVA of 100
        // with one IVA row of 0 therefore ends as 0, while with no IVA row the 100 stays.
        bool hayIva = false, hayIsr = false;
        while (t.ok() && t.next()) {
            const QString imp = recortado(t.text(QStringLiteral("IMPUESTO"))).toUpper();
            const Decimal importe = Decimal::fromVariant(t.value(QStringLiteral("IMPORTE")));
            // The tax may be stored by name or by its catalogue key, so both are accepted.
            if (imp == u"IVA" || imp == u"002") {
                iva += importe;
                hayIva = true;
            } else if (imp == u"ISR" || imp == u"001") {
                isr += importe;
                hayIsr = true;
            }
        }
        if (hayIva)
            f.iva = iva;
        if (hayIsr)
            f.isr = isr;
        const QString llave = f.serie + QLatin1Char('|') + QString::number(f.folio);
        if (listadas.contains(llave))
            continue;
        captura.incluirDetalle = true;
        // Invoices with nothing withheld add no line but still count in the operation. Inserting
        // by key replaces an earlier entry, so a second search does not count them twice.
        if (f.isr.sign() <= 0 && f.iva.sign() <= 0)
            m_facturasSinRetencion.insert(llave, f.base);
        // One invoice can give two lines, ISR and IVA, both with its full subtotal as base;
        // recalcularTotales relies on the shared serie and folio to count that base once.
        if (f.isr.sign() > 0)
            captura.lineas.append({f.folio, f.serie, f.base, ImpuestosRetencion()[0], f.isr, TiposPagoRetencion()[3]});
        if (f.iva.sign() > 0)
            captura.lineas.append({f.folio, f.serie, f.base, ImpuestosRetencion()[1], f.iva, TiposPagoRetencion()[0]});
    }
    // The totals restart with this search: each invoice found counts its
    // subtotal once, listed before or not.
    Decimal operacion;
    for (const Factura &f : halladas)
        operacion += f.base;
    // From here until reiniciar, removing a line recalculates the bases from the listed invoices
    // instead of leaving the totals as typed.
    m_totalesDeFacturas = true;
    recalcularRetenido();
    fijarBases(operacion);
    return int(halladas.size());
}

// Finds the UUID of the related document by serie and folio. A failed query is reported like a
// missing document, and on every failure the UUID already held stays in place.
bool CapturaRetenciones::buscarUuidRelacionado(const QString &serie, qint64 folio)
{
    if (folio <= 0) {
        aviso(kMsgFolioRelacionado, kTituloRelacionado);
        return false;
    }
    db::Query q = m_db.query(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                             {serie, folio});
    if (!q.ok() || !q.next()) {
        aviso(kMsgComprobanteNoExiste, kTituloRelacionado);
        return false;
    }
    uuidRelacionado = q.text(QStringLiteral("UUID"));
    return true;
}

// Two separate answers: the return value is false when the query failed, with the error already
// shown, and *encontrada says whether the description exists. *clave is written when a row is
// found. The table name goes into the SQL text because a name cannot be a bound parameter; the
// description is bound.
bool CapturaRetenciones::clave(const QString &tabla, const QString &descripcion, QString *clave, bool *encontrada)
{
    db::Query q = m_db.query(QStringLiteral("SELECT CLAVE FROM %1 WHERE DESCRIPCION = ?").arg(tabla), {descripcion});
    if (!q.ok()) {
        shell::MuestraErrorGeneral(nullptr, q.error());
        return false;
    }
    *encontrada = q.next();
    if (*encontrada)
        *clave = recortado(q.text(QStringLiteral("CLAVE")));
    return true;
}

// Checks the capture in order and stops at the first failure, after showing its message. It also
// completes c with the related document and the complements, so c has to be a working copy. The
// boxes of an unticked beneficiary block are emptied in the object itself.
bool CapturaRetenciones::revisar(CapturaRetencion &c)
{
    auto falla = [](const QString &texto, const QString &titulo = kTituloNuv) {
        aviso(texto, titulo);
        return false;
    };
    // The control to focus when a check fails.
    auto en = [this](const char *campo) {
        m_campoConFalla = QLatin1String(campo);
        // The constant true lets en sit behind && in the conditions below: it runs after the box
        // has been found empty, so the field name is recorded when that check fails and not
        // otherwise.
        return true;
    };
    if (recortado(c.sucursal).isEmpty() && en("cmbSucursal"))
        return falla(QStringLiteral("Debe de cargar una sucursal:..."));
    if (recortado(c.lugarExpedicion).isEmpty() && en("txtLugarExpedicion"))
        return falla(QStringLiteral("Debe de indicar el Lugar Expedición:..."));
    if (recortado(c.claveRetencion).isEmpty() && en("txtClavRet"))
        return falla(QStringLiteral("Seleccione la Clave Retención:..."));
    if (recortado(c.nombre).isEmpty() && en("txtNombreCliente"))
        return falla(QStringLiteral("Seleccione Nombre de Cliente :..."));
    if (conRelacionado) {
        if (recortado(uuidRelacionado).isEmpty() && en("txtUUIDRelacionado"))
            return falla(QStringLiteral("Para especificar un Relacionado debe de indicar el \"UUID:\"..."));
        if (recortado(tipoRelacion).isEmpty() && en("txtTipoRelacion"))
            return falla(QStringLiteral("Para especificar un Relacionado debe de indicar el \"Tipo De Relación:\"..."));
        // The saved node takes the bare key of the relation type, while tipoRelacion keeps the
        // full text shown in the list.
        c.relacionado = RelacionadoRet{claveDe(tipoRelacion), uuidRelacionado};
    }
    if (c.nacionalidad == kNacional && recortado(c.domicilioFiscal).isEmpty() && en("txtDomicilioFiscalReceptor"))
        return falla(QStringLiteral("Cuando el Receptor es \"Nacional\" Debe de indicar el \"Domicilio Fiscal (CP):\"..."));

    // Built apart from c and attached at the end when conPagosExtranjero is on. Its two blocks are
    // checked by their own switches, whatever that outer switch says.
    NodoPagosExtranjeros pagos;
    pagos.esBenefEfectDelCobro = esBenefEfectDelCobro;
    bool ok = false;
    if (conNoBeneficiario) {
        NodoPagosExtranjeros::NoBeneficiario nb;
        if (recortado(paisNoBeneficiario).isEmpty())
            return falla(QStringLiteral("compl. Pagos Extranjero: Debe de Seleccionar el Pais..."));
        // A false return means the query failed and its error has been shown, so no second message
        // is given; ok then tells whether the country is in the catalogue.
        if (!clave(QStringLiteral("CAT_PAISES"), paisNoBeneficiario, &nb.paisDeResidParaEfecFisc, &ok))
            return false;
        if (!ok)
            return falla(QStringLiteral("El pais no Corresponde al Catalogo del SAT..."));
        if (recortado(conceptoNoBeneficiario).isEmpty())
            return falla(QStringLiteral("compl. Pagos Extranjero: Debe de Seleccionar el ConceptoPago No beneficiario..."));
        if (!clave(QStringLiteral("CAT_TIPOCONTRIBUYENTE"), conceptoNoBeneficiario, &nb.conceptoPago, &ok))
            return false;
        if (!ok)
            return falla(QStringLiteral("Concepto Pago NoBeneficiario No Corresponde al Catalogo del SAT..."));
        nb.descripcionConcepto = descripcionNoBeneficiario;
        if (recortado(nb.descripcionConcepto).isEmpty())
            return falla(QStringLiteral("compl. Pagos Extranjero: Debe Escribir DescripcionConcepto No beneficiario..."));
        pagos.noBeneficiario = nb;
    } else {
        // An unticked block keeps nothing: its description box is emptied.
        descripcionNoBeneficiario.clear();
    }
    if (conBeneficiario) {
        NodoPagosExtranjeros::Beneficiario b;
        b.rfc = rfcBeneficiario;
        if (recortado(b.rfc).isEmpty())
            return falla(QStringLiteral("compl. Pagos Extranjero: Debe capturar el RFC del Beneficiario..."));
        // Mind the sense: this check answers true when the RFC is not valid, and ValidaCURP below
        // works the same way.
        if (shell::ValidaRFCExpresion(b.rfc)) {
            m_campoConFalla = QStringLiteral("txtRFCBeneficiario");
            ui::messages().info(QStringLiteral("El Campo RFC Beneficiario No es válido"), kTituloBeneficiario);
            return false;
        }
        b.curp = curpBeneficiario;
        if (recortado(b.curp).isEmpty())
            return falla(QStringLiteral("compl. Pagos Extranjero: Debe capturar el CURP del Beneficiario..."));
        if (shell::ValidaCURP(b.curp)) {
            m_campoConFalla = QStringLiteral("txtCURPBeneficiario");
            ui::messages().info(QStringLiteral("El Campo CURP Beneficiario No es válido"), kTituloBeneficiario);
            return false;
        }
        b.nomDenRazSocB = nombreBeneficiario;
        if (recortado(b.nomDenRazSocB).isEmpty())
            return falla(
                QStringLiteral("compl. Pagos Extranjero: Debe capturar Nombre,Denominacion Social del Beneficiario..."));
        if (recortado(conceptoBeneficiario).isEmpty())
            return falla(QStringLiteral("compl. Pagos Extranjero: Debe de Seleccionar el ConceptoPago beneficiario..."));
        if (!clave(QStringLiteral("CAT_TIPOCONTRIBUYENTE"), conceptoBeneficiario, &b.conceptoPago, &ok))
            return false;
        if (!ok)
            return falla(QStringLiteral("Concepto Pago Beneficiario No Corresponde al Catalogo del SAT..."));
        b.descripcionConcepto = descripcionBeneficiario;
        if (recortado(b.descripcionConcepto).isEmpty())
            return falla(QStringLiteral("compl. Pagos Extranjero: Debe Escribir DescripcionConcepto beneficiario..."));
        pagos.beneficiario = b;
    } else {
        rfcBeneficiario.clear();
        curpBeneficiario.clear();
        nombreBeneficiario.clear();
        descripcionBeneficiario.clear();
    }
    // Key 28 comes with two amounts of its own, and zero is refused as well as a negative value.
    if (claveDe(c.claveRetencion) == u"28") {
        const QString inicio = QStringLiteral("Si la Clave de Retención es ") + c.claveRetencion;
        if (c.utilidadBimestral.sign() <= 0)
            return falla(inicio + QStringLiteral(" el valor de \"Utilidad Bimestral\" debe ser mayor a cero"),
                         kTituloRetenciones);
        if (c.isrCorrespondiente.sign() <= 0)
            return falla(inicio + QStringLiteral(" el valor de \"ISR Correspondiente\" debe ser mayor a cero"),
                         kTituloRetenciones);
    }
    if (conPagosExtranjero)
        c.pagosExtranjero = pagos;
    if (conDividendos) {
        // A copy is changed so that dividendos keeps the list text, which reiniciar later
        // preserves for the next receipt.
        NodoDividendos d = dividendos;
        d.cveTipDivOUtil = claveDe(dividendos.cveTipDivOUtil);
        c.dividendos = d;
    }
    if (conIntereses)
        c.intereses = intereses;
    return true;
}

// Refusals before the save return the result as it was constructed, after a message or the
// certificate callback. A refusal, a failed save or a preview leaves the captured lines and totals
// in place for another try; the reset comes after a completed generation.
ResultadoRetencion CapturaRetenciones::generar(ModoRetencion modo)
{
    ResultadoRetencion r;
    m_campoConFalla.clear();
    // A series stored empty is listed as " " and is a choice of its own.
    if (captura.serie.isEmpty()) {
        aviso(kMsgSinSerie, kTituloSerie);
        return r;
    }
    if (captura.incluirDetalle && captura.lineas.isEmpty()) {
        aviso(kMsgSinPartidas, kTituloPartidas);
        return r;
    }
    // What is withheld is written with its lines (ImpRetenidos).
    if (!captura.incluirDetalle && captura.totalRetenido.sign() > 0) {
        aviso(kMsgDetalleRetenido.arg(text::Format(captura.totalRetenido, QStringLiteral("$###,###,##0.00"))),
              kTituloPartidas);
        return r;
    }
    // The callback is optional. When it answers true the generation ends here with no message from
    // this method.
    if (m_ctx.certificadoVencido && m_ctx.certificadoVencido(captura.serie.trimmed()))
        return r;
    // The trimmed series, the bare keys and the attached complements go into this copy, so captura
    // keeps the texts that the window's lists show.
    CapturaRetencion c = captura;
    // A blank series is the one stored empty: an empty text, never NULL.
    c.serie = captura.serie.trimmed();
    if (!revisar(c))
        return r;
    ContextoRetencion ctx;
    // Lent as a plain pointer; m_ctx goes on owning the object.
    ctx.series = m_ctx.series.get();
    ctx.usuario = m_ctx.usuario;
    ctx.equipo = m_ctx.nombrePC;
    ctx.ahoraUtc = m_ctx.ahoraUtc;
    r = GuardarRetencion(m_db, c, ctx, modo, m_ctx.ganchos);
    if (!r.ok) {
        if (r.errorGeneral)
            shell::MuestraErrorGeneral(nullptr, r.errores.join(QLatin1Char('\n')));
        else
            aviso(r.errores.join(QLatin1Char('\n')));
        return r;
    }
    if (r.errorGeneral) {
        // A step of the road failed (the file, the mark, the print): the
        // general error box alone, and the capture stays as it is.
        shell::MuestraErrorGeneral(nullptr, r.errores.join(QLatin1Char('\n')));
        return r;
    }
    // A preview ends before the messages and the reset, so the same capture can be corrected or
    // generated afterwards.
    if (modo == ModoRetencion::VistaPrevia)
        return r;
    // A stamp that was tried and not obtained does not stop the rest: the user is told with the
    // folio, and the capture is still emptied below.
    if (r.intentoTimbrado && !r.timbre.timbrado())
        aviso(invoicing::MensajeSinTimbrar(QStringLiteral("Retención"), c.serie, r.folio, r.timbre.mensaje), kTituloTimbrado);
    else
        ui::messages().info(kMsgGenerada.arg(r.folio), kTituloNuv);
    // What the stamp's storage found after the stamp was kept: a stamp made
    // in the PAC's test mode gets its own alert, the rest (QR image) one box.
    QStringList despues;
    for (const QString &a : r.timbre.avisos) {
        if (a == stamping::kMsgModoPruebas)
            ui::messages().warning(a, stamping::kTituloModoPruebas);
        else
            despues << a;
    }
    if (!despues.isEmpty())
        aviso(despues.join(QLatin1Char('\n')), kTituloTimbrado);
    // Errors that remain in a result marked ok, with no general error, are shown as a warning and
    // do not prevent the reset.
    if (!r.errores.isEmpty())
        aviso(r.errores.join(QLatin1Char('\n')));
    reiniciar();
    return r;
}

// Runs from the constructor and after each completed generation. The retention key stays, and so
// does the lock on the totals that goes with it.
void CapturaRetenciones::reiniciar()
{
    // Branch, series, key, receiver, nationality, dates and the related
    // document's switch and type stay for the next receipt.
    captura.curp.clear();
    captura.numRegIdTrib.clear();
    // Emptied although the receiver's name stays, so revisar will ask a national receiver for it
    // again unless it is typed or the client is chosen anew.
    captura.domicilioFiscal.clear();
    captura.totalOperacion = captura.totalGravado = captura.totalExento = captura.totalRetenido = Decimal(0);
    captura.utilidadBimestral = captura.isrCorrespondiente = Decimal(0);
    captura.lineas.clear();
    captura.incluirDetalle = false;
    // The search's state has to go with the lines; otherwise removing a line of the next receipt
    // would count the subtotals of the previous one's invoices.
    m_facturasSinRetencion.clear();
    m_totalesDeFacturas = false;
    conDividendos = conIntereses = conPagosExtranjero = false;
    // The complements' amounts and texts are emptied; what their lists
    // show (keys, yes/no answers, company type, country, concepts) stays.
    NodoDividendos d;
    d.cveTipDivOUtil = dividendos.cveTipDivOUtil;
    d.tipoSocDistrDiv = dividendos.tipoSocDistrDiv;
    dividendos = d;
    NodoIntereses i;
    i.sistFinanciero = intereses.sistFinanciero;
    i.retiroAORESRetInt = intereses.retiroAORESRetInt;
    i.operFinancDerivad = intereses.operFinancDerivad;
    intereses = i;
    conNoBeneficiario = conBeneficiario = false;
    descripcionNoBeneficiario.clear();
    rfcBeneficiario.clear();
    curpBeneficiario.clear();
    nombreBeneficiario.clear();
    descripcionBeneficiario.clear();
    uuidRelacionado.clear();
    // The place of issue is emptied and the branch's comes back.
    captura.lugarExpedicion.clear();
    if (!captura.sucursal.isEmpty())
        traeLugarExpedicion(captura.sucursal);
}

} // namespace nuv::retenciones
