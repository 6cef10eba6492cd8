#include "importacion/LibroImportacion.h"

#include "catalogs/LimpiarTextoCatalogo.h"
#include "platform/excel/Workbook.h"
#include "shell/common/TextCleanup.h"

#include <QFileInfo>
#include <QHash>

#include <cmath>
#include <limits>

namespace nuv::importacion {

using excel::Cell;

QStringList ColumnasFaltantes(const QStringList &encabezados, const QStringList &requeridas)
{
    QSet<QString> hay;
    for (const QString &e : encabezados)
        if (!e.trimmed().isEmpty())
            hay.insert(e.trimmed());
    QStringList faltan;
    for (const QString &r : requeridas)
        if (!hay.contains(r))
            faltan << r;
    return faltan;
}

namespace {

// Cells of one sheet by column name (letter case ignored, as the loaders
// look columns up).
class Hoja {
public:
    explicit Hoja(const excel::Sheet &s) : m_s(s) {}
    int filas() const { return m_s.rowCount(); }
    const Cell &celda(int fila, const QString &columna) const
    {
        static const Cell nula;
        auto it = m_indices.constFind(columna);
        int c = it == m_indices.cend() ? m_indices.insert(columna, m_s.column(columna)).value() : it.value();
        return c < 0 ? nula : m_s.cell(fila, c);
    }

private:
    const excel::Sheet &m_s;
    mutable QHash<QString, int> m_indices;
};

QString limpioXml(const Cell &c)
{
    return shell::LimpiarTextoXML(c.toText());
}

QString limpioCatalogo(const Cell &c)
{
    return catalogs::LimpiarTextoCatalogo(c.toText()).trimmed();
}

// "00000"-style mask: a text that reads as a whole number gets leading zeros.
QString mascaraCeros(const QString &texto, int digitos)
{
    const QString t = texto.trimmed();
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || v < 0 || v != std::floor(v) || v > 1e15)
        return t;
    return QStringLiteral("%1").arg(qlonglong(v), digitos, 10, QLatin1Char('0'));
}

// A whole number in the range of a 32-bit folio.
bool leeFolio(const Cell &c, qint64 *folio)
{
    double v = 0;
    if (c.isNumber()) {
        v = c.number();
    } else {
        bool ok = false;
        v = c.toText().trimmed().toDouble(&ok);
        if (!ok)
            return false;
    }
    if (v != std::floor(v) || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return false;
    *folio = qint64(v);
    return true;
}

// An amount: a number cell or a text that reads as one; false otherwise.
bool leeNumero(const Cell &c, Decimal *valor)
{
    if (c.isEmpty()) {
        *valor = Decimal();
        return true;
    }
    bool ok = false;
    *valor = Decimal::fromString(c.isNumber() ? excel::numberToText(c.number()) : c.toText().trimmed(), &ok);
    return ok;
}

struct LectorFila {
    const Hoja &h;
    int i;
    FilaDocumento &f;
    const Cell &c(const char *n) const { return h.celda(i, QString::fromLatin1(n)); }
    bool vacia(const char *n) const { return c(n).isEmpty(); }
    void marca(const QString &mensaje)
    {
        ++f.errores;
        f.mensajes += mensaje;
    }
    // A required text: flagged with its message when empty.
    QString requerido(const char *n, QString valor, const char *mensaje)
    {
        if (vacia(n))
            marca(QString::fromUtf8(mensaje));
        return valor;
    }
    Decimal numero(const char *n)
    {
        Decimal d;
        if (!leeNumero(c(n), &d))
            marca(QStringLiteral("El valor de %1 no es un número,").arg(QString::fromLatin1(n)));
        return d;
    }
    QString texto(const char *n, const QString &defecto = {}) const { return vacia(n) ? defecto : c(n).toText(); }
};

// Fills one document row; false when the row's folio cannot be read (the
// load stops there).
bool leeFilaDocumento(const Hoja &h, int i, const PerfilImportacion &perfil, const QString &sucursal, FilaDocumento &f)
{
    LectorFila l{h, i, f};
    // A column the layout does not carry is neither read nor required.
    auto usa = [&](const char *n) { return perfil.columnasDocumento.contains(QString::fromLatin1(n)); };
    auto clave = [&](const char *n) {
        return perfil.clavesSat ? limpioCatalogo(l.c(n)) : l.c(n).toText().trimmed();
    };
    auto requeridoSiUsa = [&](const char *n, const QString &valor, const char *mensaje) {
        return usa(n) ? l.requerido(n, valor, mensaje) : valor;
    };
    f.posicion = i + 1;
    const QString suc = l.texto("SUCURSAL").trimmed();
    f.sucursal = suc.isEmpty() ? sucursal : suc;
    f.folioTexto = l.texto("FOLIO");
    if (l.vacia("FOLIO"))
        l.marca(QStringLiteral("No tiene Folio,"));
    else if (!leeFolio(l.c("FOLIO"), &f.folio))
        return false;
    f.serie = l.texto("SERIE").trimmed();
    f.cliente = l.texto("CLIENTE", QStringLiteral("1"));
    f.nombre = l.requerido("NOMBRE", limpioXml(l.c("NOMBRE")), "No tiene Nombre del Cliente,");
    f.direccion = limpioXml(l.c("DIRECCION"));
    f.colonia = limpioXml(l.c("COLONIA"));
    f.ciudad = limpioXml(l.c("CIUDAD"));
    f.estado = limpioXml(l.c("ESTADO"));
    f.delegacion = limpioXml(l.c("DELEGACION"));
    // The receiver's postal code, RFC and currency are never made up: an
    // empty cell refuses the document.
    f.cp = l.requerido("CP", mascaraCeros(limpioXml(l.c("CP")), 5), "No tiene Codigo Postal del Receptor,");
    f.rfc = l.requerido("RFC", l.texto("RFC"), "No tiene RFC,");
    f.pais = l.vacia("PAIS") ? perfil.paisOmision : (perfil.clavesSat ? limpioCatalogo(l.c("PAIS")) : limpioXml(l.c("PAIS")));
    f.plazo = l.texto("PLAZO", QStringLiteral("0"));
    f.vendedor = l.texto("VENDEDOR", QStringLiteral("1"));
    f.nomVendedor = l.texto("NOMVENDEDOR");
    f.correo = l.texto("CORREO");
    f.observaciones = l.texto("OBSERVACIONES");
    f.ingresoPor = l.vacia("INGRESOPOR") ? QStringLiteral("VENTA") : limpioXml(l.c("INGRESOPOR"));
    f.moneda = l.requerido("MONEDA", clave("MONEDA"), "No tiene Moneda,");
    f.tipoCambio = l.texto("TIPOCAMBIO").trimmed();
    if (f.tipoCambio.isEmpty()) {
        // 1 is the only rate of the national currency; any other needs its own.
        if (perfil.monedasNacionales.contains(f.moneda.toUpper()))
            f.tipoCambio = QStringLiteral("1");
        else if (!f.moneda.isEmpty())
            l.marca(QStringLiteral("No tiene Tipo de Cambio,"));
    }
    f.subtotal = l.numero("SUBTOTAL");
    f.descuento = l.numero("DESCUENTO");
    f.total = l.numero("TOTAL");
    f.partida = l.texto("PARTIDA", QStringLiteral("0")).trimmed();
    f.articulo = l.texto("ARTICULO");
    f.descripcion = l.requerido("DESCRIPCION", limpioXml(l.c("DESCRIPCION")), "No tiene Descripcion del Articulo,");
    f.cantidad = l.numero("CANTIDAD");
    f.unidad = limpioXml(l.c("UNIDAD"));
    f.precio = l.numero("PRECIO");
    f.descuentoArt = l.numero("DESCUENTOART");
    f.importe = l.numero("IMPORTE");
    if (usa("IMPUESTO")) {
        f.porcentajeIva = l.numero("PORCENTAJEIVA");
        f.totalImpuesto = l.numero("TOTALIMPUESTO");
        f.impuesto = l.numero("IMPUESTO");
        f.retIsr = l.numero("RETISR");
        f.ieps = l.numero("IEPS");
        f.retencion1 = l.numero("RETENCION1");
        f.retencion2 = l.numero("RETENCION2");
        f.descripRet1 = l.vacia("DESCRIPRET1") ? QStringLiteral("Retención IVA:") : limpioXml(l.c("DESCRIPRET1"));
        f.descripRet2 = l.vacia("DESCRIPRET2") ? QStringLiteral("Otras Retenciones:") : limpioXml(l.c("DESCRIPRET2"));
    }

    // Customs: the cells of the layout's group go together or not at all.
    const char *aduanas[] = {"NOPEDIMENTO", "FECHAPEDIMENTO", "ADUANA", "PATENTE"};
    const char *msgAduanas[] = {"Numero de pedimento erroneo,", "Fecha del pedimento erroneo,",
                                "Aduana del pedimento erronea,", "Numero de Patente Aduanal erroneo,"};
    const int grupo = usa("PATENTE") ? 4 : 3;
    int llenas = 0;
    for (int k = 0; k < grupo; ++k)
        llenas += l.vacia(aduanas[k]) ? 0 : 1;
    if (llenas == grupo) {
        f.noPedimento = limpioXml(l.c("NOPEDIMENTO"));
        f.fechaPedimento = l.c("FECHAPEDIMENTO").toText().trimmed();
        f.aduana = perfil.clavesSat ? limpioCatalogo(l.c("ADUANA")) : limpioXml(l.c("ADUANA"));
        f.patente = grupo == 4 ? mascaraCeros(l.c("PATENTE").toText(), 4) : QString();
    } else {
        f.noPedimento = f.aduana = f.patente = QStringLiteral("0");
        f.fechaPedimento.clear();
        if (llenas > 0)
            for (int k = 0; k < grupo; ++k)
                if (!l.vacia(aduanas[k]))
                    l.marca(QString::fromUtf8(msgAduanas[k]));
    }
    f.descripDescuento = l.vacia("DESCRIPDESCUENTO") ? QStringLiteral("DESCUENTO") : limpioXml(l.c("DESCRIPDESCUENTO"));
    f.importeLetra = l.texto("IMPORTELETRA");
    f.metodoPago = clave("METODOPAGO");
    f.lugarExpedicion =
        l.requerido("LUGAREXPEDICION", mascaraCeros(l.texto("LUGAREXPEDICION"), 5), "No tiene Lugar de Expedicion,");
    f.regimen = l.requerido("REGIMEN", clave("REGIMEN"), "No tiene Regimen Fiscal,");
    f.numCtaPag = l.texto("NUMCTAPAG");
    f.formaPago = clave("FORMAPAGO");
    f.tipoDeComprobante = requeridoSiUsa("TIPODECOMPROBANTE", clave("TIPODECOMPROBANTE"), "No tiene TipoDeComprobante,");
    f.confirmacion = l.texto("CONFIRMACION");
    f.residenciaFiscal = l.texto("RESIDENCIAFISCAL");
    f.numRegIdTrib = l.texto("NUMREGIDTRIB");
    f.usoCFDI = requeridoSiUsa("USOCFDI", clave("USOCFDI"), "No tiene UsoCFDI,");
    f.totalTraslados = l.texto("TOTALIMPUESTOSTRASLADADOS", QStringLiteral("0"));
    f.totalRetenidos = l.texto("TOTALIMPUESTOSRETENIDOS", QStringLiteral("0"));
    f.claveProdServ = requeridoSiUsa("CLAVEPRODSERV", clave("CLAVEPRODSERV"), "No tiene ClaveProdServ,");
    f.claveUnidad = requeridoSiUsa("CLAVEUNIDAD", clave("CLAVEUNIDAD"), "No tiene ClaveUnidad,");
    f.clavePredial = l.texto("CLAVEPREDIAL");
    f.control = l.vacia("CONTROL") ? f.partida : l.c("CONTROL").toText().trimmed();
    f.noPedimentoConcatenado = l.texto("NOPEDIMENTOCONCATENADO");
    f.versionCfdi = l.texto("VERSIONCFDI", QStringLiteral("4.0"));
    f.regimenFiscalReceptor = requeridoSiUsa("REGIMENFISCALRECEPTOR", l.texto("REGIMENFISCALRECEPTOR").trimmed(),
                                          "No se ingreso un Regimen Fiscal Receptor,");
    f.exportacion = requeridoSiUsa("EXPORTACION", l.texto("EXPORTACION").trimmed(),
                                "No se ingreso valor ya sea 01, 02 o 03 en Exportacion.");
    f.objetoImp = requeridoSiUsa("OBJETOIMP", l.texto("OBJETOIMP").trimmed(),
                                 "No se ingreso valor ya sea 01, 02 o 03 en Objeto Imp.");
    for (const auto &[columna, mensaje] : perfil.obligatorias)
        if (l.h.celda(i, columna).isEmpty())
            l.marca(mensaje);
    return true;
}

void cargaDocumentos(const Hoja &h, Lote &lote)
{
    for (int i = 0; i < h.filas(); ++i) {
        FilaDocumento f;
        if (!leeFilaDocumento(h, i, *lote.perfil, lote.sucursal, f)) {
            lote.avisos << kMsgErrorLectura +
                               QStringLiteral(" (renglón %1: el folio \"%2\" no es un número entero).")
                                   .arg(i + 2)
                                   .arg(h.celda(i, QStringLiteral("FOLIO")).toText());
            return; // leido stays false: nothing is processed
        }
        const ClaveLibro clave{f.serie, f.folio};
        if (lote.documentos.isEmpty() || !(lote.documentos.last().clave == clave)) {
            DocumentoLote d;
            d.clave = clave;
            d.desde = d.hasta = int(lote.filas.size());
            lote.documentos << d;
            ++lote.totalRegistros;
        } else {
            lote.documentos.last().hasta = int(lote.filas.size());
        }
        DocumentoLote &d = lote.documentos.last();
        if (f.errores > 0 && d.aceptado()) {
            d.estado = EstadoDocumento::Rechazado;
            d.motivos << f.mensajes;
            ++lote.totalMalRegistrados;
        }
        if (!f.mensajes.isEmpty())
            lote.mensaje << QStringLiteral("Folio ") + f.folioTexto + QStringLiteral(" posicion ") +
                                QString::number(f.posicion) + QLatin1Char(' ') + f.mensajes;
        lote.filas << f;
    }
    // A key read in two separate places cannot tell whose satellite rows are
    // whose: every document of that key is refused.
    QHash<QString, int> veces;
    for (const DocumentoLote &d : lote.documentos)
        ++veces[d.clave.texto()];
    QSet<QString> dichas;
    for (const DocumentoLote &d : std::as_const(lote.documentos)) {
        const QString k = d.clave.texto();
        if (veces.value(k) < 2 || dichas.contains(k))
            continue;
        dichas.insert(k);
        const QString m = QStringLiteral("Folio %1 aparece en renglones separados de la hoja; no se sabe a cuál de "
                                         "ellos pertenecen sus impuestos, relacionados y addenda.")
                              .arg(k);
        lote.mensaje << m;
        lote.rechazar(d.clave, m);
    }
    lote.leido = true;
}

// The cells of one satellite row; an empty required cell counts an error.
struct CeldasSatelite {
    const Hoja &h;
    int i;
    int errores = 0;
    const Cell &c(const char *n) const { return h.celda(i, QString::fromUtf8(n)); }
    const Cell &req(const char *n)
    {
        const Cell &v = c(n);
        if (v.isEmpty())
            ++errores;
        return v;
    }
};

// Satellite sheets share their reading: rows without a folio are skipped,
// a folio that is no number ends the sheet with its message, an empty
// required cell refuses the document of its key.
template <class Fila, class Llenar>
void cargaSatelite(const Hoja &h, const HojaSatelite &def, Lote &lote, QList<Fila> &destino, Llenar llenar)
{
    destino.clear();
    if (h.filas() == 0) {
        if (!def.msgVacia.isEmpty())
            lote.avisos << def.msgVacia;
        return;
    }
    for (int i = 0; i < h.filas(); ++i) {
        const Cell &folio = h.celda(i, QStringLiteral("FOLIO"));
        if (folio.isEmpty())
            continue;
        Fila f;
        if (!leeFolio(folio, &f.clave.folio)) {
            lote.avisos << def.msgErrorLectura +
                               QStringLiteral(" (hoja %1, renglón %2: el folio \"%3\" no es un número entero).")
                                   .arg(def.hoja)
                                   .arg(i + 2)
                                   .arg(folio.toText());
            return;
        }
        f.posicion = i + 1;
        f.clave.serie = h.celda(i, QStringLiteral("SERIE")).toText().trimmed();
        CeldasSatelite celdas{h, i};
        llenar(f, celdas);
        destino << f;
        if (celdas.errores > 0) {
            const QString m = QStringLiteral("Folio ") + f.clave.texto() + def.palabrasRechazo;
            lote.mensaje << m;
            lote.rechazar(f.clave, m);
        }
    }
}

} // namespace

Lote CargarLibro(const QString &ruta, const PerfilImportacion &perfil, const QString &tipo, const QString &sucursal)
{
    Lote lote;
    lote.perfil = &perfil;
    lote.tipo = perfil.tipo(tipo);
    lote.sucursal = sucursal;
    if (!lote.tipo) {
        lote.avisos << kMsgSinHoja;
        return lote;
    }
    if (!QFileInfo(ruta).isFile()) {
        lote.avisos << QStringLiteral("No existe el archivo %1").arg(ruta);
        return lote;
    }
    QString error;
    const auto libro = excel::Workbook::open(ruta, &error);
    if (!libro) {
        lote.avisos << kMsgProveedor + QStringLiteral(": ") + error << kMsgSinProveedor;
        return lote;
    }
    // Sheet names match exactly, capitals included.
    auto leeHoja = [&](const QString &nombre) -> std::optional<excel::Sheet> {
        if (!libro->sheetNames().contains(nombre))
            return std::nullopt;
        QString e;
        auto s = libro->readSheet(nombre, &e);
        if (!s)
            lote.avisos << QStringLiteral("No se pudo leer la hoja %1: %2").arg(nombre, e);
        return s;
    };
    auto estructura = [&](const excel::Sheet &s, const QStringList &requeridas, const QString &mensaje) {
        const QStringList faltan = ColumnasFaltantes(s.headers(), requeridas);
        if (faltan.isEmpty())
            return true;
        lote.avisos << (mensaje.isEmpty() ? kMsgEstructura : mensaje) +
                           QStringLiteral(": a la hoja %1 le falta %2 %3")
                               .arg(s.name(), faltan.size() == 1 ? QStringLiteral("la columna") : QStringLiteral("las columnas"),
                                    faltan.join(QStringLiteral(", ")));
        return false;
    };

    if (auto s = leeHoja(lote.tipo->nombre)) {
        if (estructura(*s, perfil.columnasDocumento, kMsgEstructura)) {
            if (s->rowCount() == 0)
                lote.avisos << kMsgSinRegistros;
            else
                cargaDocumentos(Hoja(*s), lote);
        }
    } else if (!libro->sheetNames().contains(lote.tipo->nombre)) {
        lote.avisos << QStringLiteral("No existe la hoja de ") + lote.tipo->nombre + QStringLiteral(" en el archivo");
    }

    auto satelite = [&](const HojaSatelite &def, bool &bandera, auto &destino, auto llenar) {
        bandera = false;
        if (def.hoja.isEmpty())
            return;
        auto s = leeHoja(def.hoja);
        if (!s) {
            if (!def.msgFalta.isEmpty() && !libro->sheetNames().contains(def.hoja))
                lote.avisos << def.msgFalta;
            return;
        }
        if (!estructura(*s, def.columnas, def.msgEstructura))
            return;
        bandera = true;
        cargaSatelite(Hoja(*s), def, lote, destino, llenar);
    };
    // A payment receipt carries its taxes in its payments, not in the taxes sheet.
    const HojaSatelite sinHoja;
    const bool pagos = lote.tipo->documento == kDocumentoPagos;
    satelite(perfil.infoGlobal, lote.hojaInfoGlobal, lote.infoGlobal, [](FilaInfoGlobal &f, CeldasSatelite &c) {
        f.sucursal = c.c("SUCURSAL").toText().trimmed();
        f.periodicidad = c.req("PERIODICIDAD").toText().trimmed();
        f.meses = c.req("MESES").toText().trimmed();
        f.anio = c.req("AÑO").toText().trimmed();
    });
    satelite(pagos ? sinHoja : perfil.addenda, lote.hojaAddenda, lote.addenda, [](FilaAddenda &f, CeldasSatelite &c) {
        f.nombreAddenda = c.c("NOMBREADENDA").toText();
        f.campo = c.c("NOMBRECAMPO").toText().toUpper();
        f.valor = c.c("VALORCAMPO").isEmpty() ? QStringLiteral("0") : c.c("VALORCAMPO").toText();
    });
    satelite(pagos ? sinHoja : perfil.impuestos, lote.hojaImpuestos, lote.impuestos, [](FilaImpuesto &f, CeldasSatelite &c) {
        f.control = c.req("CONTROL").toText().trimmed();
        f.articulo = c.c("ARTICULO").toText();
        f.tipo = c.req("RETENCIONOTRASLADO").toText().trimmed();
        leeNumero(c.c("BASE"), &f.base);
        f.impuesto = catalogs::LimpiarTextoCatalogo(c.req("IMPUESTO").toText()).trimmed();
        f.tipoFactor = c.req("TIPOFACTOR").toText();
        const Cell &tasa = c.req("TASAOCUOTA");
        f.tasaTexto = tasa.isNumber() ? excel::numberToText(tasa.number()) : tasa.toText().trimmed();
        if (!leeNumero(tasa, &f.tasa))
            f.tasa = Decimal();
        leeNumero(c.c("IMPORTE"), &f.importe);
    });
    satelite(perfil.relacionados, lote.hojaRelacionados, lote.relacionados, [](FilaRelacionado &f, CeldasSatelite &c) {
        f.tipoRelacion = catalogs::LimpiarTextoCatalogo(c.req("TIPORELACION").toText()).trimmed();
        f.uuid = c.req("UUID").toText().trimmed();
    });
    if (pagos)
        satelite(perfil.pagos, lote.hojaPagos, lote.pagos, [](FilaPago &f, CeldasSatelite &c) {
            auto texto = [&](const char *n) { return c.c(n).toText(); };
            auto catalogo = [](const Cell &v) { return catalogs::LimpiarTextoCatalogo(v.toText()).trimmed(); };
            auto numero = [&](const char *n, Decimal *d) {
                if (!c.c(n).isEmpty() && !leeNumero(c.c(n), d))
                    ++c.errores;
            };
            const Cell &fecha = c.req("FECHAPAGO");
            f.fechaPago = fecha.toText();
            f.formaDePagoP = catalogo(c.req("FORMADEPAGOP"));
            f.monedaP = catalogo(c.req("MONEDAP"));
            numero("TIPOCAMBIOP", &f.tipoCambioP);
            c.req("MONTO");
            numero("MONTO", &f.monto);
            f.numOperacion = texto("NUMOPERACION");
            f.rfcEmisorCtaOrd = texto("RFCEMISORCTAORD");
            f.nomBancoOrdExt = texto("NOMBANEXTORD");
            f.ctaOrdenante = texto("CTAORDENANTE");
            f.rfcEmisorCtaBen = texto("RFCEMISORCTABEN");
            f.ctaBeneficiario = texto("CTABENEFICIARIO");
            f.tipoCadPago = texto("TIPOCADPAGO");
            f.certPago = texto("CERTPAGO");
            f.cadPago = texto("CADPAGO");
            f.selloPago = texto("SELLOPAGO");
            f.idDocumento = texto("IDDOCUMENTO").trimmed();
            f.serieF = texto("SERIEF").trimmed();
            // The paid document is named by its UUID or by its serie and folio here.
            if (f.idDocumento.isEmpty() && (f.serieF.isEmpty() || !leeFolio(c.c("FOLIOF"), &f.folioF)))
                ++c.errores;
            f.monedaDR = catalogo(c.req("MONEDADR"));
            if (!c.c("TIPOCAMBIODR").isEmpty()) {
                Decimal t;
                numero("TIPOCAMBIODR", &t);
                f.tipoCambioDR = t;
            }
            f.metodoPagoDR = catalogo(c.req("METODOPAGODR"));
            Decimal parcialidad(1);
            numero("NUMPARCIALIDAD", &parcialidad);
            f.numParcialidad = parcialidad.toString(0).toInt();
            numero("IMPSALDOANT", &f.impSaldoAnt);
            numero("IMPPAGADO", &f.impPagado);
            numero("IMPSALDOINSOLUTO", &f.impSaldoInsoluto);
        });
    for (const auto &[hoja, mensaje] : perfil.hojasRechazadas)
        if (libro->sheetNames().contains(hoja))
            lote.avisos << mensaje;
    return lote;
}

} // namespace nuv::importacion
