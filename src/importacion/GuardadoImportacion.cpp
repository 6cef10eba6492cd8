#include "importacion/GuardadoImportacion.h"

#include "catalogs40/ClavesCatalogo.h"
#include "cfdi40/Generacion40.h"
#include "importacion/NotasAnteriores.h"
#include "importacion/RevisionImportacion.h"
#include "invoicing/Guardado.h"
#include "invoicing/Totales.h"
#include "invoicing/Validacion.h"
#include "lines/EntradaPartida.h"
#include "pagos/CargadorPago40.h"
#include "pagos/GuardadoPago.h"
#include "platform/db/Db.h"
#include "platform/ui/MessageBox.h"
#include "shell/common/AmountInWords.h"
#include "shell/common/TextCleanup.h"

#include <QHash>
#include <QSet>

#include <cmath>
#include <map>
#include <memory>
#include <optional>

namespace nuv::importacion {

using namespace invoicing;

void LeerTextosEmpresa(db::Db &db, EntornoImportacion &e)
{
    db::Query q = db.query(QStringLiteral("SELECT * FROM VARSIS"));
    if (!q.next())
        return;
    auto texto = [&](const char *bandera, const char *columna) {
        return q.isNull(QString::fromLatin1(bandera)) ? QString() : q.text(QString::fromLatin1(columna));
    };
    e.garantia = texto("GARANTIA", "TGARANTIA");
    e.servicio = texto("SERVICIO", "TSERVICIO");
    e.promocion = texto("PROMOCIONES", "TPROMOCIONES");
    e.cupon = texto("CUPONES", "TCUPONES");
    if (!q.isNull(QStringLiteral("PAGARE")) && q.integer(QStringLiteral("PAGARE")) != 0)
        e.pagare = q.text(QStringLiteral("PINTERES")) + QLatin1Char('/') + q.text(QStringLiteral("PPLAZO"));
}

namespace {

// Keys of the SAT catalogues for the run, read once per catalogue.
class Claves {
public:
    explicit Claves(db::Db &db) : m_db(db) {}
    QString operator()(const QString &valor, int catalogo)
    {
        if (valor.trimmed().isEmpty())
            return {};
        auto &b = m_b[catalogo];
        if (!b)
            b = std::make_unique<catalogs40::BuscadorClaves>(m_db, catalogo);
        return b->clave(valor.trimmed()).trimmed();
    }

private:
    db::Db &m_db;
    std::map<int, std::unique_ptr<catalogs40::BuscadorClaves>> m_b;
};

// Which rows of a document start a line. The PARTIDA cell is compared by
// its number, blanks aside, with the key the row before left: that number
// as a whole 16-bit value. A cell that is no such number is named in
// *ilegible and starts a line.
QList<bool> IniciaPartida(const Lote &lote, const DocumentoLote &doc, QString *ilegible)
{
    QList<bool> inicia;
    double clave = -1;
    for (int i = doc.desde; i <= doc.hasta; ++i) {
        const QString &celda = lote.filas[i].partida;
        bool ok = false;
        const double valor = celda.trimmed().toDouble(&ok);
        const double entero = std::nearbyint(valor);
        ok = ok && std::isfinite(valor) && entero >= -32768 && entero <= 32767;
        if (!ok && ilegible && ilegible->isNull())
            *ilegible = celda;
        inicia << (i == doc.desde || !ok || valor != clave);
        clave = ok ? entero : -1;
    }
    return inicia;
}

// The header's amounts are the sheet's SUBTOTAL, DESCUENTO, TOTAL and tax
// totals, as the first row of the document gives them. A CFDI whose amounts
// (with the currency's decimals) are not those of its lines and taxes (d, as
// just computed from them) is
// refused at stamping, so such a document is refused here, before it takes
// a folio: each cell that differs is named and d is left as it was.
bool MontosDeLaHoja(const FilaDocumento &f, DocumentoCaptura &d, int decimales, QStringList *motivos)
{
    // A transfer or payment voucher carries no amounts.
    const QString tipo = Clave(d.tipoDeComprobante);
    const bool sinImportes = tipo == QLatin1String("T") || tipo == QLatin1String("P");
    struct Monto {
        const char *columna;
        QString celda;
        std::optional<Decimal> valor; // none: not a number
        Decimal *destino;
    };
    const auto numero = [](const QString &celda) -> std::optional<Decimal> {
        bool ok = false;
        const Decimal v = Decimal::fromString(celda.trimmed(), &ok);
        return ok ? std::optional(v) : std::nullopt;
    };
    const Monto montos[] = {
        {"SUBTOTAL", f.subtotal.toString(), f.subtotal, &d.subtotal},
        {"DESCUENTO", f.descuento.toString(), f.descuento, &d.descuento},
        {"TOTAL", f.total.toString(), f.total, &d.total},
        {"TOTALIMPUESTOSTRASLADADOS", f.totalTraslados, numero(f.totalTraslados), &d.totalTraslados},
        {"TOTALIMPUESTOSRETENIDOS", f.totalRetenidos, numero(f.totalRetenidos), &d.totalRetenidos},
    };
    QStringList difieren;
    for (const Monto &m : montos) {
        const Decimal esperado = sinImportes ? Decimal() : *m.destino;
        // The CFDI carries each amount with the currency's decimals: a cell
        // is its lines' amount when it rounds to it.
        if (!m.valor || m.valor->round(decimales) != esperado.round(decimales))
            difieren << QStringLiteral("El %1 de la hoja es \"%2\" y el de sus partidas es %3.")
                            .arg(QString::fromLatin1(m.columna), m.celda, esperado.toString(decimales));
    }
    if (!difieren.isEmpty()) {
        *motivos << difieren;
        return false;
    }
    for (const Monto &m : montos)
        *m.destino = *m.valor;
    ActualizaImporteLetra(d);
    return true;
}

// Releases this document's staged rows whatever happens to the save.
struct Escalonados {
    lines::Captura c;
    ~Escalonados() { lines::BorraEscalonados(c); }
};

struct Guardador {
    db::Db &db;
    Lote &lote;
    const QString &serie;
    RevisionImportacion &revision;
    const EntornoImportacion &e;
    QHash<int, int> partidasAddenda; // PARTIDA of each addenda row, by its sheet row
    Claves claves{db};

    static QString msgTipo(const FilaRelacionado &r)
    {
        return QStringLiteral("El tipo de relación \"%1\" debe darse con su clave del catálogo c_TipoRelacion.")
            .arg(r.tipoRelacion);
    }

    // The capture model of one document; false with its reasons.
    bool llenar(DocumentoLote &doc, DocumentoCaptura &d, QStringList *motivos)
    {
        using namespace catalogs40;
        const FilaDocumento &f = lote.filas[doc.desde];
        const bool global = lote.tipo->documento == kFactura && !globales(doc.clave).isEmpty();
        d.documento = global ? kFacturaGlobal : lote.tipo->documento;
        d.sucursal = f.sucursal;
        d.serie = serie;
        d.moneda = claves(f.moneda, kCatMoneda);
        d.tipoCambio = Decimal::fromString(f.tipoCambio);
        d.formaPago = claves(f.formaPago, kCatFormaPago);
        d.metodoPago = claves(f.metodoPago, kCatMetodoPago);
        d.tipoDeComprobante = claves(f.tipoDeComprobante, kCatTipoDeComprobante);
        d.usoCFDI = claves(f.usoCFDI, kCatUsoCFDI);
        d.regimenFiscalReceptor = claves(f.regimenFiscalReceptor, kCatRegimenFiscal);
        d.exportacion = f.exportacion;
        d.residenciaFiscal = f.residenciaFiscal;
        d.pais = claves(f.pais, kCatPais);
        d.nombre = CONVERTIRMAY(f.nombre);
        d.rfc = CONVERTIRMAY(f.rfc);
        d.direccion = CONVERTIRMAY(f.direccion);
        d.colonia = f.colonia;
        d.ciudad = f.ciudad;
        d.estado = f.estado;
        d.delegacion = f.delegacion;
        d.codigoPostal = f.cp;
        d.numIdentificadorReceptor = f.numRegIdTrib;
        d.correo = f.correo;
        d.plazo = f.plazo;
        d.lugarExpedicion = f.lugarExpedicion;
        d.regimen = claves(f.regimen, kCatRegimenFiscal);
        d.numCtaPag = f.numCtaPag;
        d.folioAnterior = QString::number(doc.clave.folio);
        d.serieAnterior = doc.clave.serie;
        d.observaciones = CONVERTIRMAY(f.observaciones);
        d.ingresoPor = CONVERTIRMAY(f.ingresoPor);
        d.descripDescuento = f.descripDescuento;
        d.descripRet1 = f.descripRet1;
        d.descripRet2 = f.descripRet2;
        d.confirmacion = f.confirmacion;
        d.textoGarantia = e.garantia;
        d.textoServicio = e.servicio;
        d.textoPromocion = e.promocion;
        d.textoCupon = e.cupon;
        d.textoPagare = e.pagare;
        d.impuestoPartidaGuardado = e.desgloseArticulo;
        d.desgloceGuardado = e.desglose;
        d.porcentajeIva = Decimal();
        bool vendedor = false;
        const double numVendedor = f.vendedor.trimmed().toDouble(&vendedor);
        vendedor = vendedor && numVendedor == std::trunc(numVendedor) && std::abs(numVendedor) < 2147483648.0;
        d.importado = DocumentoCaptura::Importado{f.cliente, qint64(numVendedor), CONVERTIRMAY(f.nomVendedor), f.versionCfdi};
        if (!vendedor)
            motivos->append(QStringLiteral("El VENDEDOR \"%1\" no es un número.").arg(f.vendedor));

        if (global) {
            const FilaInfoGlobal &g = *globales(doc.clave).first();
            d.periodicidad = g.periodicidad;
            d.meses = g.meses;
            d.anio = g.anio.toInt();
            d.importado->sucursalGlobal = g.sucursal;
            d.importado->anioGlobal = g.anio;
        }
        for (const FilaRelacionado &r : lote.relacionados)
            if (lote.hojaRelacionados && r.clave == doc.clave) {
                d.conRelacionados = true;
                // Stored as the sheet gives it; the CFDI carries the stored
                // text, so only the catalogue's key itself can be written.
                d.tipoRelacion = r.tipoRelacion;
                d.relacionados.append({d.tipoRelacion, r.uuid});
                if (claves(r.tipoRelacion, kCatTipoRelacion) != r.tipoRelacion && !motivos->contains(msgTipo(r)))
                    motivos->append(msgTipo(r));
            }
        for (const FilaAddenda &a : lote.addenda)
            if (lote.hojaAddenda && a.clave == doc.clave)
                d.addenda.append({a.campo, a.valor, a.nombreAddenda, partidasAddenda.value(a.posicion)});
        return motivos->isEmpty();
    }

    QList<const FilaInfoGlobal *> globales(const ClaveLibro &k) const
    {
        QList<const FilaInfoGlobal *> r;
        if (lote.hojaInfoGlobal)
            for (const FilaInfoGlobal &g : lote.infoGlobal)
                if (g.clave == k)
                    r << &g;
        return r;
    }

    // The lines of the document with their taxes and customs, handed over
    // as the line dialog does.
    bool partidas(const DocumentoLote &doc, lines::Captura &cap, DocumentoCaptura::Importado &imp, QStringList *motivos)
    {
        using namespace catalogs40;
        QList<lines::LineaDocumento> lineas;
        QStringList controles;
        QList<QList<QString>> controlesAduana; // of each line's customs rows
        auto numeroControl = [&](const QString &c) {
            bool ok = false;
            const qint64 n = c.toLongLong(&ok);
            if (!ok)
                motivos->append(QStringLiteral("El CONTROL \"%1\" no es un número.").arg(c));
            return n;
        };
        QString ilegible;
        const QList<bool> inicia = IniciaPartida(lote, doc, &ilegible);
        if (!ilegible.isNull()) {
            motivos->append(QStringLiteral("La PARTIDA \"%1\" no es un número entero entre -32768 y 32767.").arg(ilegible));
            return false;
        }
        for (int i = doc.desde; i <= doc.hasta; ++i) {
            const FilaDocumento &f = lote.filas[i];
            // Consecutive rows of one PARTIDA make one line, with the values
            // of the first; each row may add a customs entry.
            if (inicia[i - doc.desde]) {
                lines::LineaDocumento l;
                l.articulo = shell::LimpiarTextoXML(CONVERTIRMAY(f.articulo));
                l.descripcion = shell::LimpiarTextoXML(CONVERTIRMAY(f.descripcion));
                l.unidad = shell::LimpiarTextoXML(f.unidad);
                l.cantidad = f.cantidad;
                l.precio = f.precio;
                l.descuento = f.descuentoArt;
                l.porcentajeDescuento = Decimal();
                l.porcentajeIva = Decimal();
                l.claveProdServ = claves(f.claveProdServ, kCatClaveProdServ);
                l.claveUnidad = claves(f.claveUnidad, kCatClaveUnidad);
                l.objetoImp = f.objetoImp;
                l.cuentaPredial = f.clavePredial;
                lineas << l;
                controles << f.control;
                controlesAduana << QList<QString>();
            }
            // A customs row for each sheet row whose full number the checks
            // accepted or composed; its parts are kept as given, the office
            // as the sheet names it.
            if (f.noPedimentoConcatenado.trimmed().size() == 21) {
                lines::AduanaLinea a;
                a.articulo = shell::LimpiarTextoXML(CONVERTIRMAY(f.articulo));
                a.fecha = FechaPedimento(shell::LimpiarTextoXML(f.fechaPedimento));
                a.aduana = shell::LimpiarTextoXML(CONVERTIRMAY(f.aduana));
                a.patente = f.patente;
                a.numPedimento = shell::LimpiarTextoXML(f.noPedimento);
                a.numeroCompleto = f.noPedimentoConcatenado;
                lineas.last().aduanas << a;
                controlesAduana.last() << f.control;
            }
        }
        // Taxes go to the line of their CONTROL; one that matches no line
        // refuses the document (its amounts would be lost).
        if (lote.hojaImpuestos)
            for (const FilaImpuesto &t : lote.impuestos) {
                if (!(t.clave == doc.clave))
                    continue;
                const int n = int(controles.indexOf(t.control));
                if (n < 0) {
                    motivos->append(QStringLiteral("El impuesto del renglón %1 de la hoja %2 tiene el CONTROL %3, que no "
                                                   "es de ninguna partida del documento.")
                                        .arg(t.posicion)
                                        .arg(lote.perfil->impuestos.hoja, t.control));
                    continue;
                }
                lines::ImpuestoLinea i;
                i.articulo = t.articulo; // the tax sheet's own article key, as read
                i.retencionOTraslado =
                    t.tipo.trimmed().toUpper() == QLatin1String("TRASLADO") ? lines::kTraslado : lines::kRetencion;
                i.impuesto = t.impuesto;
                i.tipoFactor = t.tipoFactor;
                i.tasaOCuota = t.tasa;
                i.base = t.base;
                i.importe = t.importe;
                if (i.retencionOTraslado == lines::kTraslado && i.impuesto.toUpper() == QLatin1String("IVA") &&
                    i.tipoFactor.trimmed().toUpper() == QLatin1String("TASA"))
                    lineas[n].porcentajeIva = t.tasa * Decimal(100);
                lineas[n].impuestos << i;
            }
        QList<qint64> numeros;
        QList<QList<qint64>> numerosAduana;
        for (int k = 0; k < lineas.size(); ++k) {
            numeros << numeroControl(controles[k]);
            numerosAduana << QList<qint64>();
            for (const QString &c : std::as_const(controlesAduana[k]))
                numerosAduana.last() << numeroControl(c);
        }
        if (!motivos->isEmpty())
            return false;
        // What a hand-over would show goes to the document's reasons.
        ui::MensajesDelHilo avisos; // this thread's own: the import may run on a worker
        for (int k = 0; k < lineas.size(); ++k) {
            lines::LineaDocumento &l = lineas[k];
            lines::CalcularValores(l);
            QString error;
            if (lines::AgregarPartidaDocumento(cap, l, &error) != lines::ResultadoEntrada::Agregada) {
                motivos->append(QStringLiteral("Partida %1: %2").arg(l.articulo, error.isEmpty() ? avisos.box.texts().join(u' ') : error));
                return false;
            }
            // The line is staged under its own number; it is stored under the sheet's.
            const lines::LineaDocumento &staged = cap.documento.partidas.last();
            imp.controles.insert(staged.control, numeros[k]);
            for (int m = 0; m < staged.aduanas.size() && m < numerosAduana[k].size(); ++m)
                imp.controlesAduana.insert({staged.control, staged.aduanas[m].partida}, numerosAduana[k][m]);
        }
        return true;
    }

    void noGuardado(DocumentoLote &doc, const QStringList &m)
    {
        doc.estado = EstadoDocumento::NoGuardado;
        doc.motivos << m;
        lote.mensaje << RenglonAparte(QStringLiteral("FOLIO %1 no se guardó: %2").arg(doc.clave.texto(), m.join(QLatin1Char(' '))));
    }

    // A payment receipt through the receipt's own save (Pagos 2.0): its
    // payments, each paid document staged with the taxes of the part paid.
    void guardarPago(DocumentoLote &doc)
    {
        using namespace catalogs40;
        const FilaDocumento &f = lote.filas[doc.desde];
        pagos::CapturaPago c;
        c.sucursal = f.sucursal;
        c.serie = serie;
        c.rfc = CONVERTIRMAY(f.rfc);
        c.nombre = CONVERTIRMAY(f.nombre);
        c.codigoPostal = f.cp;
        c.regimenFiscalReceptor = claves(f.regimenFiscalReceptor, kCatRegimenFiscal);
        c.usoCFDI = QStringLiteral("CP01");
        c.residenciaFiscal = claves(f.residenciaFiscal, kCatPais);
        c.numRegIdTrib = f.numRegIdTrib;
        c.correo = f.correo;
        c.direccion = f.direccion;
        c.colonia = f.colonia;
        c.ciudad = f.ciudad;
        c.estado = f.estado;
        c.delegacion = f.delegacion;
        c.pais = claves(f.pais, kCatPais);
        c.lugarExpedicion = f.lugarExpedicion;
        c.regimen = claves(f.regimen, kCatRegimenFiscal);
        c.confirmacion = f.confirmacion;
        c.observaciones = f.observaciones;
        for (const FilaRelacionado &r : lote.relacionados)
            if (lote.hojaRelacionados && r.clave == doc.clave)
                c.relacionados.append({claves(r.tipoRelacion, kCatTipoRelacion), r.uuid});
        QString error;
        c.folioTemp = pagos::NuevoFolioTempPago(db, e.usuario, &error);
        if (c.folioTemp == 0)
            return noGuardado(doc, {error});
        struct Libera {
            db::Db &db;
            const pagos::CapturaPago &c;
            const QString &usuario;
            ~Libera() { pagos::BorrarEscalonadosPago(db, c.folioTemp, usuario, nullptr); }
        } libera{db, c, e.usuario};

        // Consecutive rows with the same payment data are one payment.
        const FilaPago *anterior = nullptr;
        for (const FilaPago &p : lote.pagos) {
            if (!(p.clave == doc.clave))
                continue;
            const bool mismo = anterior && anterior->fechaPago == p.fechaPago && anterior->formaDePagoP == p.formaDePagoP &&
                               anterior->monedaP == p.monedaP && anterior->monto == p.monto &&
                               anterior->numOperacion == p.numOperacion;
            anterior = &p;
            if (!mismo) {
                pagos::PagoCaptura g;
                g.controlRP = int(c.pagos.size()) + 1;
                const QDate fecha = FechaPedimento(p.fechaPago);
                if (!fecha.isValid())
                    return noGuardado(doc, {QStringLiteral("La FechaPago \"%1\" no es una fecha.").arg(p.fechaPago)});
                g.fechaPago = fecha;
                g.formaDePagoP = claves(p.formaDePagoP, kCatFormaPago);
                g.monedaP = claves(p.monedaP, kCatMoneda);
                g.tipoCambioP = g.monedaP == QLatin1String("MXN") ? Decimal(1) : p.tipoCambioP;
                g.monto = p.monto;
                g.numOperacion = p.numOperacion;
                g.rfcEmisorCtaOrd = p.rfcEmisorCtaOrd;
                g.nomBancoOrdExt = p.nomBancoOrdExt;
                g.ctaOrdenante = p.ctaOrdenante;
                g.rfcEmisorCtaBen = p.rfcEmisorCtaBen;
                g.ctaBeneficiario = p.ctaBeneficiario;
                g.tipoCadPago = p.tipoCadPago;
                g.certPago = p.certPago;
                g.cadPago = p.cadPago;
                g.selloPago = p.selloPago;
                c.pagos.append(g);
            }
            const pagos::PagoCaptura &g = c.pagos.last();
            pagos::DoctoCaptura d;
            d.idDocumento = p.idDocumento;
            d.monedaDR = claves(p.monedaDR, kCatMoneda);
            d.metodoPagoDR = claves(p.metodoPagoDR, kCatMetodoPago);
            d.numParcialidad = p.numParcialidad;
            d.impSaldoAnt = p.impSaldoAnt;
            d.impPagado = p.impPagado;
            d.impSaldoInsoluto = p.impSaldoInsoluto;
            // The equivalence of Pagos 2.0: 1 in the same currency, else the
            // row's document rate.
            if (d.monedaDR == g.monedaP)
                d.equivalenciaDR = Decimal(1);
            else if (p.tipoCambioDR)
                d.equivalenciaDR = p.tipoCambioDR;
            else
                return noGuardado(doc, {QStringLiteral("El documento %1 está en %2 y el pago en %3: falta TipoCambioDR.")
                                            .arg(d.idDocumento, d.monedaDR, g.monedaP)});
            db::Query q = db.query(QStringLiteral("SELECT SERIE, FOLIO FROM DATOSELECTRONICA WHERE UUID = ?"), {d.idDocumento});
            if (q.next()) {
                d.serieF = q.text(QStringLiteral("SERIE"));
                d.folioF = q.integer(QStringLiteral("FOLIO"));
                d.estaEnSistema = db.scalar(QStringLiteral("SELECT COUNT(*) FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"),
                                            {d.serieF, d.folioF})
                                      .toLongLong() > 0;
            } else {
                d.serieF = p.serieF;
                d.folioF = p.folioF;
            }
            q = db::Query();
            const bool conImpuestos =
                d.estaEnSistema && db.scalar(QStringLiteral("SELECT COUNT(*) FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ?"),
                                             {d.serieF, d.folioF})
                                           .toLongLong() > 0;
            d.objetoImpDR = conImpuestos ? QStringLiteral("02") : QStringLiteral("01");
            if (!pagos::AgregarDoctoRelacionado(db, c.folioTemp, e.usuario, g.controlRP, d, &error))
                return noGuardado(doc, {error});
        }
        if (c.pagos.isEmpty())
            return noGuardado(doc, {QStringLiteral("El recibo no tiene pagos en la hoja %1.").arg(lote.perfil->pagos.hoja)});

        // The receipt and its workbook identity in one transaction.
        pagos::EntornoPago ep{e.usuario, e.nombrePC, e.ahoraUtc};
        db::Transaction tx(db);
        const pagos::ResultadoGuardadoPago r = pagos::GuardarPago(db, c, ep, [this](const QString &s, qint64 folio) {
            return pagos::RevisarPagoAntesDeSellar(db, e.series, s, folio);
        });
        if (r.folio == 0)
            return noGuardado(doc, QStringList{r.mensaje, r.errorBase} + r.reparos);
        if (!db.exec(QStringLiteral("UPDATE PAGOS SET SERIEANTERIOR = ?, FOLIOANTERIOR = ? WHERE SERIE = ? AND FOLIO = ?"),
                     {doc.clave.serie, doc.clave.folio, serie, r.folio}) ||
            !tx.commit())
            return noGuardado(doc, {db.lastError()});
        guardado(doc, serie, r.folio);
    }

    void guardar(DocumentoLote &doc)
    {
        if (lote.tipo->documento == kDocumentoPagos)
            return guardarPago(doc);
        QStringList motivos;
        if (lote.tipo->nota32) {
            const qint64 folio = GuardarNota32(db, lote, doc, serie, e, &motivos);
            if (folio == 0)
                return noGuardado(doc, motivos);
            return guardado(doc, serie, folio);
        }
        DocumentoCaptura d;
        lines::PartidasDocumento pd;
        lines::Captura cap{db, e.usuario, pd};
        Escalonados libera{cap};
        auto noGuardado = [&](const QStringList &m) { this->noGuardado(doc, m); };
        if (!llenar(doc, d, &motivos))
            return noGuardado(motivos);
        pd.tipoDocumento = d.documento;
        if (!partidas(doc, cap, *d.importado, &motivos))
            return noGuardado(motivos);
        for (const auto &l : pd.partidas)
            d.partidas << PartidaDeLinea(l);
        d.folioTempImpuestos = pd.FolioTempImpuestos;
        d.folioTempAduanas = pd.FolioTempAduanas;
        const int decimales = DecimalesMoneda(db, d.moneda);
        CalculaTotalesDocumento(d, decimales);
        QString error;
        if (!CalculaTotalesImpuestos(db, d, e.usuario, decimales, &error))
            return noGuardado({error});
        if (!MontosDeLaHoja(lote.filas[doc.desde], d, decimales, &motivos))
            return noGuardado(motivos);
        // The amount in words the sheet gives is stored as it stands; the
        // run words only pesos, dollars and euros.
        if (!lote.filas[doc.desde].importeLetra.isEmpty())
            d.importeLetra = lote.filas[doc.desde].importeLetra;
        else if (shell::PalabraMoneda(d.moneda).isEmpty())
            d.importeLetra.clear();

        // The capture's own checks; a question is a refusal here.
        QString pregunta;
        EntornoValidacion v;
        v.usuario = e.usuario;
        v.preguntar = [&pregunta](const QString &texto, const QString &) {
            pregunta = texto;
            return false;
        };
        const ResultadoValidacion val = ValidarDocumento(db, d, v);
        if (!val.continuar) {
            for (const Aviso &a : val.avisos)
                motivos << a.mensaje;
            if (!pregunta.isEmpty())
                motivos << pregunta;
            // The capture stops without a word on a serie the series table
            // no longer has for the type; the run tells it.
            if (motivos.isEmpty() && val.serieDocumento.isEmpty())
                motivos << kMsgSinFoliacion;
            return noGuardado(motivos);
        }
        EntornoGuardado g;
        g.usuario = e.usuario;
        g.nombrePC = e.nombrePC;
        g.ahoraUtc = e.ahoraUtc;
        // What generation would refuse stops the save before its folio is kept.
        QStringList reparos;
        const ResultadoGuardado r = GuardarRevisado(
            db, d, val.serieDocumento, g,
            [this](const QString &s, qint64 f) { return cfdi40::RevisarAntesDeSellar(db, e.series, s, qint32(f)); },
            &reparos);
        if (!reparos.isEmpty())
            return noGuardado(reparos);
        if (r.folio == 0)
            return noGuardado({r.mensaje, r.errorBase});
        guardado(doc, val.serieDocumento, r.folio);
    }

    void guardado(DocumentoLote &doc, const QString &serieGuardada, qint64 folio)
    {
        doc.estado = EstadoDocumento::Guardado;
        doc.serie = serieGuardada;
        doc.folio = folio;
        ++lote.totalRegistrados;
    }
};

} // namespace

void GuardarLote(db::Db &db, Lote &lote, const QString &serie, RevisionImportacion &revision,
                 const EntornoImportacion &entorno)
{
    // Satellite rows whose key names no document of the sheet are told.
    auto huerfanas = [&](bool hoja, const auto &filas, const QString &nombre) {
        if (!hoja)
            return;
        for (const auto &f : filas)
            if (lote.documentosDe(f.clave).isEmpty())
                lote.mensaje << RenglonAparte(QStringLiteral("El renglón %1 de la hoja %2 (folio %3) no corresponde a "
                                                             "ningún documento de la hoja %4; no se importó.")
                                                  .arg(f.posicion)
                                                  .arg(nombre, f.clave.texto(), lote.tipo->nombre));
    };
    huerfanas(lote.hojaImpuestos, lote.impuestos, lote.perfil->impuestos.hoja);
    huerfanas(lote.hojaRelacionados, lote.relacionados, lote.perfil->relacionados.hoja);
    huerfanas(lote.hojaAddenda, lote.addenda, lote.perfil->addenda.hoja);
    huerfanas(lote.hojaInfoGlobal, lote.infoGlobal, lote.perfil->infoGlobal.hoja);

    Guardador g{db, lote, serie, revision, entorno};
    // Addenda rows are numbered on from the line count of the batch's last
    // accepted document, one per row of an accepted folio.
    if (lote.hojaAddenda) {
        int contador = 0;
        QSet<qint64> folios;
        for (const DocumentoLote &d : std::as_const(lote.documentos))
            if (d.aceptado()) {
                folios << d.clave.folio;
                contador = int(IniciaPartida(lote, d, nullptr).count(true));
            }
        for (const FilaAddenda &a : std::as_const(lote.addenda))
            if (folios.contains(a.clave.folio))
                g.partidasAddenda.insert(a.posicion, contador++);
    }
    const int total = lote.aceptados();
    // The piece's saves reach the disk together before it counts as saved;
    // a power loss in between takes whole saves with their folios, of
    // documents nothing has been sent or written for yet.
    db::SyncBatch commits;
    QList<DocumentoLote *> guardados;
    int hechos = 0;
    for (DocumentoLote &d : lote.documentos) {
        if (!d.aceptado())
            continue;
        if (entorno.progreso && !entorno.progreso(hechos, total, QStringLiteral("Guardando folio %1").arg(d.clave.texto())))
            break;
        g.guardar(d);
        if (d.estado == EstadoDocumento::Guardado)
            guardados << &d;
        ++hechos;
    }
    QString error;
    if (commits.finish(&error))
        return;
    // Saves the disk did not take are not reported as saved; a later run
    // finds those it kept and finishes them.
    for (DocumentoLote *d : std::as_const(guardados)) {
        --lote.totalRegistrados;
        g.noGuardado(*d, {error});
    }
}

} // namespace nuv::importacion
