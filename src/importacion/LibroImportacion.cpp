#include "importacion/LibroImportacion.h"

#include "platform/ui/MessageBox.h"

#include "catalogs/LimpiarTextoCatalogo.h"
#include "shell/common/TextCleanup.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <set>
#include <utility>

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

excel::Limits LimitesImportacion::libroPorOmision()
{
    excel::Limits l;
    // The shared texts stay in memory while a sheet is read.
    l.maxStrings = 1'000'000;
    l.maxTextBytes = 32LL * 1024 * 1024;
    return l;
}

namespace {

// A sheet's columns by name, as the loaders look them up: letter case and
// blanks around a header ignored, the first of equal headers.
class Columnas {
public:
    Columnas() = default;
    explicit Columnas(const QStringList &encabezados) : m_encabezados(encabezados) {}
    const QStringList &encabezados() const { return m_encabezados; }
    int indice(const QString &nombre) const
    {
        const auto it = m_indices.constFind(nombre);
        if (it != m_indices.cend())
            return it.value();
        int r = -1;
        const QString buscado = nombre.trimmed();
        for (int c = 0; c < m_encabezados.size() && r < 0 && !buscado.isEmpty(); ++c)
            if (m_encabezados[c].trimmed().compare(buscado, Qt::CaseInsensitive) == 0)
                r = c;
        m_indices.insert(nombre, r);
        return r;
    }

private:
    QStringList m_encabezados;
    mutable QHash<QString, int> m_indices;
};

// One row of a sheet, its cells by column name.
class Renglon {
public:
    Renglon(const Columnas &c, const excel::Row &r) : m_c(c), m_r(r) {}
    const Cell &celda(const QString &columna) const
    {
        static const Cell nula;
        const int c = m_c.indice(columna);
        return c < 0 || size_t(c) >= m_r.cells.size() ? nula : m_r.cells[size_t(c)];
    }

private:
    const Columnas &m_c;
    const excel::Row &m_r;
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

// A folio cell's number: a number cell or a text that reads as one.
bool numeroDeFolio(const Cell &c, double *v)
{
    if (c.isNumber()) {
        *v = c.number();
        return true;
    }
    bool ok = false;
    *v = c.toText().trimmed().toDouble(&ok);
    return ok;
}

bool enRangoDeFolio(double v)
{
    return std::isfinite(v) && v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
}

// A folio of the document sheet: a number taken as the nearest whole number
// (halves to the even one), false when it is no number or beyond 32 bits.
bool leeFolioDocumento(const Cell &c, qint64 *folio)
{
    double v = 0;
    if (!numeroDeFolio(c, &v) || !enRangoDeFolio(v = std::nearbyint(v)))
        return false;
    *folio = qint64(v);
    return true;
}

// A whole number in the range of a 32-bit folio.
bool leeFolio(const Cell &c, qint64 *folio)
{
    double v = 0;
    if (!numeroDeFolio(c, &v) || v != std::floor(v) || !enRangoDeFolio(v))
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
    const Renglon &h;
    int i;
    FilaDocumento &f;
    const Cell &c(const char *n) const { return h.celda(QString::fromLatin1(n)); }
    bool vacia(const char *n) const { return c(n).isEmpty(); }
    void marca(const QString &mensaje)
    {
        ++f.errores;
        f.mensajes += mensaje;
    }
    // A required text: flagged with its message when empty.
    QString requerido(const char *n, QString valor, const QString &mensaje)
    {
        if (vacia(n))
            marca(mensaje);
        return valor;
    }
    QString requerido(const char *n, QString valor, const char *mensaje)
    {
        return requerido(n, std::move(valor), QString::fromUtf8(mensaje));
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
bool leeFilaDocumento(const Renglon &h, int i, const PerfilImportacion &perfil, const QString &sucursal, FilaDocumento &f)
{
    LectorFila l{h, i, f};
    // A column the layout does not carry is neither read nor required.
    auto usa = [&](const char *n) { return perfil.columnasDocumento.contains(QString::fromLatin1(n)); };
    // A SAT key cleaned, or, in a layout without keys, the cell as it is.
    auto clave = [&](const char *n) { return perfil.clavesSat ? limpioCatalogo(l.c(n)) : l.c(n).toText(); };
    auto requeridoSiUsa = [&](const char *n, const QString &valor, const char *mensaje) {
        return usa(n) ? l.requerido(n, valor, mensaje) : valor;
    };
    // The layout's own required cells, flagged in their column's place.
    auto obligatoria = [&](const char *n) {
        for (const auto &[columna, mensaje] : perfil.obligatorias)
            if (columna == QLatin1String(n) && l.vacia(n))
                l.marca(mensaje);
    };
    auto ceros = [&](const QString &t) { return perfil.cerosEnCodigos ? mascaraCeros(t, 5) : t; };
    f.posicion = i + 1;
    // The branch as the cell gives it; blanks alone take the run's branch.
    const QString suc = l.texto("SUCURSAL");
    f.sucursal = suc.trimmed().isEmpty() ? sucursal : suc;
    f.folioTexto = l.texto("FOLIO");
    if (l.vacia("FOLIO"))
        l.marca(QStringLiteral("No tiene Folio,"));
    else if (!leeFolioDocumento(l.c("FOLIO"), &f.folio))
        return false;
    // An empty serie is the empty text, and is stored so.
    f.serie = l.texto("SERIE", QStringLiteral(""));
    f.cliente = l.texto("CLIENTE", QStringLiteral("1"));
    f.nombre = l.requerido("NOMBRE", limpioXml(l.c("NOMBRE")), "No tiene Nombre del Cliente,");
    f.direccion = limpioXml(l.c("DIRECCION"));
    f.colonia = limpioXml(l.c("COLONIA"));
    f.ciudad = limpioXml(l.c("CIUDAD"));
    f.estado = limpioXml(l.c("ESTADO"));
    obligatoria("ESTADO");
    f.delegacion = limpioXml(l.c("DELEGACION"));
    // The receiver's postal code, RFC and currency are never made up: an
    // empty cell refuses the document.
    f.cp = l.requerido("CP", ceros(limpioXml(l.c("CP"))), "No tiene Codigo Postal del Receptor,");
    f.rfc = l.requerido("RFC", l.texto("RFC"), perfil.msgSinRfc);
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
        if (perfil.monedasNacionales.contains(f.moneda.trimmed().toUpper()))
            f.tipoCambio = QStringLiteral("1");
        else if (!f.moneda.isEmpty())
            l.marca(QStringLiteral("No tiene Tipo de Cambio,"));
    }
    f.subtotal = l.numero("SUBTOTAL");
    f.descuento = l.numero("DESCUENTO");
    f.total = l.numero("TOTAL");
    f.partida = l.texto("PARTIDA", QStringLiteral("0"));
    f.articulo = l.texto("ARTICULO");
    obligatoria("ARTICULO");
    f.descripcion = l.requerido("DESCRIPCION", limpioXml(l.c("DESCRIPCION")), "No tiene Descripcion del Articulo,");
    f.cantidad = l.numero("CANTIDAD");
    f.unidad = limpioXml(l.c("UNIDAD"));
    obligatoria("UNIDAD");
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
    }
    // The withholding captions: the sheet's own where its layout has them,
    // else the fixed ones every imported document carries.
    f.descripRet1 = usa("DESCRIPRET1") && !l.vacia("DESCRIPRET1") ? limpioXml(l.c("DESCRIPRET1")) : QStringLiteral("Retención IVA:");
    f.descripRet2 = usa("DESCRIPRET2") && !l.vacia("DESCRIPRET2") ? limpioXml(l.c("DESCRIPRET2")) : QStringLiteral("Otras Retenciones:");

    // Customs: the cells of the layout's group go together or not at all.
    // Their messages stand in column order, the patent's after the unit key's.
    const char *aduanas[] = {"NOPEDIMENTO", "FECHAPEDIMENTO", "ADUANA", "PATENTE"};
    const char *msgAduanas[] = {"Numero de pedimento erroneo,", "Fecha del pedimento erroneo,",
                                "Aduana del pedimento erronea,", "Numero de Patente Aduanal erroneo,"};
    const int grupo = usa("PATENTE") ? 4 : 3;
    int llenas = 0;
    for (int k = 0; k < grupo; ++k)
        llenas += l.vacia(aduanas[k]) ? 0 : 1;
    const bool patenteErronea = grupo == 4 && llenas > 0 && llenas < grupo && !l.vacia("PATENTE");
    if (llenas == grupo) {
        f.noPedimento = limpioXml(l.c("NOPEDIMENTO"));
        f.fechaPedimento = l.c("FECHAPEDIMENTO").toText().trimmed();
        f.aduana = perfil.clavesSat ? limpioCatalogo(l.c("ADUANA")) : limpioXml(l.c("ADUANA"));
        f.patente = grupo == 4 ? mascaraCeros(l.c("PATENTE").toText(), 4) : QString();
    } else {
        f.noPedimento = f.aduana = f.patente = QStringLiteral("0");
        f.fechaPedimento.clear();
        if (llenas > 0)
            for (int k = 0; k < 3; ++k)
                if (!l.vacia(aduanas[k]))
                    l.marca(QString::fromUtf8(msgAduanas[k]));
    }
    f.descripDescuento = l.vacia("DESCRIPDESCUENTO") ? QStringLiteral("DESCUENTO") : limpioXml(l.c("DESCRIPDESCUENTO"));
    f.importeLetra = l.texto("IMPORTELETRA");
    f.metodoPago = clave("METODOPAGO");
    obligatoria("METODOPAGO");
    f.lugarExpedicion = l.requerido("LUGAREXPEDICION",
                                    ceros(l.texto("LUGAREXPEDICION")),
                                    "No tiene Lugar de Expedicion,");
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
    if (patenteErronea)
        l.marca(QString::fromUtf8(msgAduanas[3]));
    f.clavePredial = l.texto("CLAVEPREDIAL");
    f.control = l.vacia("CONTROL") ? f.partida : l.c("CONTROL").toText();
    f.noPedimentoConcatenado = l.texto("NOPEDIMENTOCONCATENADO");
    f.versionCfdi = l.texto("VERSIONCFDI", QStringLiteral("4.0"));
    f.regimenFiscalReceptor = requeridoSiUsa("REGIMENFISCALRECEPTOR", l.texto("REGIMENFISCALRECEPTOR"),
                                          "No se ingreso un Regimen Fiscal Receptor,");
    f.exportacion = requeridoSiUsa("EXPORTACION", l.texto("EXPORTACION"),
                                "No se ingreso valor ya sea 01, 02 o 03 en Exportacion.");
    f.objetoImp = requeridoSiUsa("OBJETOIMP", l.texto("OBJETOIMP"),
                                 "No se ingreso valor ya sea 01, 02 o 03 en Objeto Imp.");
    return true;
}

// The cells of one satellite row; an empty required cell counts an error.
struct CeldasSatelite {
    const Renglon &h;
    int errores = 0;
    QStringList motivos; // what the report tells of a refused row beyond the sheet's entry
    const Cell &c(const char *n) const { return h.celda(QString::fromUtf8(n)); }
    const Cell &req(const char *n)
    {
        const Cell &v = c(n);
        if (v.isEmpty())
            ++errores;
        return v;
    }
};

void llena(FilaInfoGlobal &f, CeldasSatelite &c)
{
    f.sucursal = c.c("SUCURSAL").isEmpty() ? QStringLiteral("0") : c.c("SUCURSAL").toText();
    f.periodicidad = c.req("PERIODICIDAD").toText();
    f.meses = c.req("MESES").toText();
    f.anio = c.req("AÑO").toText();
}

void llena(FilaAddenda &f, CeldasSatelite &c)
{
    // Empty names are stored as empty texts, not as NULL.
    f.nombreAddenda = c.c("NOMBREADENDA").isEmpty() ? QStringLiteral("") : c.c("NOMBREADENDA").toText();
    f.campo = c.c("NOMBRECAMPO").isEmpty() ? QStringLiteral("") : c.c("NOMBRECAMPO").toText().toUpper();
    f.valor = c.c("VALORCAMPO").isEmpty() ? QStringLiteral("0") : c.c("VALORCAMPO").toText();
}

void llena(FilaImpuesto &f, CeldasSatelite &c)
{
    f.control = c.req("CONTROL").toText();
    f.articulo = c.c("ARTICULO").toText();
    f.tipo = c.req("RETENCIONOTRASLADO").toText().trimmed();
    // An amount that is no number would reach the CFDI as another amount:
    // it refuses the document.
    auto importe = [&](const char *n, Decimal *valor) {
        if (!leeNumero(c.c(n), valor)) {
            ++c.errores;
            c.motivos << QStringLiteral("El valor de %1 del impuesto no es un número.").arg(QString::fromLatin1(n));
        }
    };
    importe("BASE", &f.base);
    f.impuesto = catalogs::LimpiarTextoCatalogo(c.req("IMPUESTO").toText()).trimmed();
    f.tipoFactor = c.req("TIPOFACTOR").toText();
    const Cell &tasa = c.req("TASAOCUOTA");
    f.tasaTexto = tasa.isNumber() ? excel::numberToText(tasa.number()) : tasa.toText().trimmed();
    if (!leeNumero(tasa, &f.tasa))
        f.tasa = Decimal();
    importe("IMPORTE", &f.importe);
}

void llena(FilaRelacionado &f, CeldasSatelite &c)
{
    f.tipoRelacion = catalogs::LimpiarTextoCatalogo(c.req("TIPORELACION").toText()).trimmed();
    f.uuid = c.req("UUID").toText();
}

void llena(FilaPago &f, CeldasSatelite &c)
{
    auto texto = [&](const char *n) { return c.c(n).toText(); };
    auto catalogo = [](const Cell &v) { return catalogs::LimpiarTextoCatalogo(v.toText()).trimmed(); };
    // A number that the CFDI takes as it stands: one that is no number
    // refuses the document here.
    auto numero = [&](const char *n, Decimal *d) {
        if (!c.c(n).isEmpty() && !leeNumero(c.c(n), d))
            ++c.errores;
    };
    // A number the check of the row judges: one that is no number is left at
    // zero, which the check tells by its own message.
    auto juzgado = [&](const char *n, Decimal *d) {
        if (!c.c(n).isEmpty() && !leeNumero(c.c(n), d))
            *d = Decimal();
    };
    const Cell &fecha = c.req("FECHAPAGO");
    f.fechaPago = fecha.toText();
    f.formaDePagoP = catalogo(c.req("FORMADEPAGOP"));
    f.monedaP = catalogo(c.req("MONEDAP"));
    numero("TIPOCAMBIOP", &f.tipoCambioP);
    c.req("MONTO");
    juzgado("MONTO", &f.monto);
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
    // The UUID without blanks, which its pattern in the CFDI does not allow.
    f.idDocumento = texto("IDDOCUMENTO").trimmed();
    f.serieF = texto("SERIEF");
    // The paid document is named by its UUID or by its serie and a folio
    // that is a number; one that names no whole folio is looked up in vain.
    double folio = 0;
    const bool folioNumero = !c.c("FOLIOF").isEmpty() && numeroDeFolio(c.c("FOLIOF"), &folio) && std::isfinite(folio);
    if (folioNumero && !leeFolio(c.c("FOLIOF"), &f.folioF))
        f.folioFNoEntero = c.c("FOLIOF").isNumber() ? excel::numberToText(folio) : c.c("FOLIOF").toText();
    if (c.c("IDDOCUMENTO").isEmpty() && (c.c("SERIEF").isEmpty() || !folioNumero))
        ++c.errores;
    f.monedaDR = catalogo(c.req("MONEDADR"));
    if (!c.c("TIPOCAMBIODR").isEmpty()) {
        Decimal t;
        numero("TIPOCAMBIODR", &t);
        f.tipoCambioDR = t;
    }
    f.metodoPagoDR = catalogo(c.req("METODOPAGODR"));
    Decimal parcialidad(1);
    juzgado("NUMPARCIALIDAD", &parcialidad);
    f.numParcialidad = parcialidad.toString(0).toInt();
    juzgado("IMPSALDOANT", &f.impSaldoAnt);
    juzgado("IMPPAGADO", &f.impPagado);
    numero("IMPSALDOINSOLUTO", &f.impSaldoInsoluto);
}

// A document's key in 128 bits, for the sets a run keeps of every key.
struct Huella {
    quint64 a = 0, b = 0;
    auto operator<=>(const Huella &) const = default;
};

Huella huellaDe(const QString &serie, qint64 folio)
{
    return {quint64(qHashMulti(0x5bd1e995u, serie, folio)), quint64(qHashMulti(0x27d4eb2du, folio, serie))};
}

bool contiene(const std::vector<Huella> &ordenadas, const Huella &h)
{
    return std::binary_search(ordenadas.begin(), ordenadas.end(), h);
}

// The rows of a satellite sheet kept for the run: their cells with a value,
// each text once in the run's table.
class Textos {
public:
    quint32 guarda(const QString &t)
    {
        const auto it = m_indices.constFind(t);
        if (it != m_indices.cend())
            return it.value();
        const quint32 i = quint32(m_textos.size());
        m_textos.push_back(t);
        m_indices.insert(t, i);
        return i;
    }
    const QString &operator[](quint32 i) const { return m_textos[i]; }

private:
    std::vector<QString> m_textos;
    QHash<QString, quint32> m_indices;
};

struct HojaGuardada {
    struct Celda {
        double numero;
        quint32 texto;
        quint16 columna;
        Cell::Type tipo;
    };
    struct Fila {
        Huella clave;
        qint64 folio;
        quint32 serie;    // in the texts
        qint32 posicion;  // 1-based data row
        quint32 primera;  // first cell
    };
    const HojaSatelite *def = nullptr;
    Columnas columnas;
    std::vector<Fila> filas;
    std::vector<Celda> celdas;
    std::vector<quint32> porClave; // rows ordered by key, then position

    excel::Row renglon(size_t k, const Textos &textos) const
    {
        const Fila &f = filas[k];
        const size_t fin = k + 1 < filas.size() ? filas[k + 1].primera : celdas.size();
        excel::Row r;
        r.number = f.posicion + 1;
        for (size_t i = f.primera; i < fin; ++i) {
            const Celda &c = celdas[i];
            if (r.cells.size() <= c.columna)
                r.cells.resize(size_t(c.columna) + 1);
            switch (c.tipo) {
            case Cell::Type::Text:
                r.cells[c.columna] = Cell(textos[c.texto]);
                break;
            case Cell::Type::Date:
                r.cells[c.columna] = Cell::fromSerial(c.numero);
                break;
            case Cell::Type::Bool:
                r.cells[c.columna] = Cell(c.numero != 0.0);
                break;
            default:
                r.cells[c.columna] = Cell(c.numero);
                break;
            }
        }
        return r;
    }
    // The kept rows of one key, in the sheet's order.
    std::pair<std::vector<quint32>::const_iterator, std::vector<quint32>::const_iterator> de(const Huella &h) const
    {
        return std::equal_range(porClave.begin(), porClave.end(), h, Menor{this});
    }
    struct Menor {
        const HojaGuardada *hoja;
        bool operator()(quint32 k, const Huella &h) const { return hoja->filas[k].clave < h; }
        bool operator()(const Huella &h, quint32 k) const { return h < hoja->filas[k].clave; }
    };
};

QString textoLimite(qint64 limite, const QString &que)
{
    return QStringLiteral("El libro tiene más de %1 %2; no se importó nada. Divídalo en libros más pequeños.")
        .arg(limite)
        .arg(que);
}

} // namespace

struct LibroImportacion::Datos {
    const PerfilImportacion &perfil;
    QString sucursal;
    LimitesImportacion limites;
    Lote resumen;
    std::unique_ptr<excel::Workbook> libro;
    Columnas columnasDocumento;
    std::vector<Huella> claves;    // the sheet's document keys, once each, ordered
    std::vector<Huella> repetidas; // keys read in separate places, ordered
    Textos textos;
    HojaGuardada infoGlobal, addenda, impuestos, relacionados, pagos;
    qint64 renglonesGuardados = 0, celdasGuardadas = 0;
    int documentos = 0;
    bool excedido = false; // a limit of the run refused the workbook

    Datos(const PerfilImportacion &p, const QString &s, const LimitesImportacion &l) : perfil(p), sucursal(s), limites(l) {}

    void aviso(const QString &texto) { resumen.avisos << texto; }
    // A sheet's message in its own box as well (plain: no icon, the
    // program's title), shown as the workbook is read.
    void avisoEnCaja(const QString &texto)
    {
        ui::messages().plain(texto);
        aviso(texto);
    }

    bool estructura(const QStringList &encabezados, const QString &hoja, const QStringList &requeridas,
                    const QString &mensaje)
    {
        const QStringList faltan = ColumnasFaltantes(encabezados, requeridas);
        if (faltan.isEmpty())
            return true;
        // The addenda and related sheets fail with no box of their own.
        if (!mensaje.isEmpty())
            ui::messages().plain(mensaje);
        aviso((mensaje.isEmpty() ? kMsgEstructura : mensaje) +
              QStringLiteral(": a la hoja %1 le falta %2 %3")
                  .arg(hoja, faltan.size() == 1 ? QStringLiteral("la columna") : QStringLiteral("las columnas"),
                       faltan.join(QStringLiteral(", "))));
        return false;
    }

    // First reading of the document sheet: its structure, its folios and
    // the keys of its documents; nothing else is kept.
    bool leeClaves(const QString &hoja)
    {
        bool conEncabezado = false, completa = true;
        int i = 0;
        std::vector<Huella> corridas;
        excel::RowSink sink;
        sink.headers = [&](const QStringList &encabezados) {
            conEncabezado = true;
            columnasDocumento = Columnas(encabezados);
            return completa = estructura(encabezados, hoja, perfil.columnasDocumento, kMsgEstructura);
        };
        sink.row = [&](const excel::Row &r) {
            const Renglon renglon(columnasDocumento, r);
            const Cell &folio = renglon.celda(QStringLiteral("FOLIO"));
            qint64 numero = 0;
            if (!folio.isEmpty() && !leeFolioDocumento(folio, &numero)) {
                // The summary counts the documents read before this row.
                resumen.totalRegistros = int(corridas.size());
                ui::messages().info(kMsgErrorLectura, perfil.tituloErrorLectura);
                aviso(kMsgErrorLectura + QStringLiteral(" (renglón %1: el folio \"%2\" no es un número de folio).")
                                             .arg(i + 2)
                                             .arg(folio.toText()));
                return completa = false;
            }
            ++i;
            // A row without a folio is no document and does not part the one around it.
            if (folio.isEmpty())
                return true;
            const Huella h = huellaDe(renglon.celda(QStringLiteral("SERIE")).toText(), numero);
            if (corridas.empty() || !(corridas.back() == h))
                corridas.push_back(h);
            return true;
        };
        QString e;
        if (!libro->readRows(hoja, sink, &e)) {
            aviso(QStringLiteral("No se pudo leer la hoja %1: %2").arg(hoja, e));
            return false;
        }
        if (!conEncabezado)
            completa = estructura({}, hoja, perfil.columnasDocumento, kMsgEstructura);
        if (!completa)
            return false;
        if (i == 0) {
            ui::messages().info(kMsgSinRegistros, perfil.tituloSinRegistros);
            aviso(kMsgSinRegistros);
            return false;
        }
        documentos = int(corridas.size());
        std::sort(corridas.begin(), corridas.end());
        for (size_t k = 1; k < corridas.size(); ++k)
            if (corridas[k] == corridas[k - 1] && (repetidas.empty() || !(repetidas.back() == corridas[k])))
                repetidas.push_back(corridas[k]);
        corridas.erase(std::unique(corridas.begin(), corridas.end()), corridas.end());
        corridas.shrink_to_fit();
        claves = std::move(corridas);
        return true;
    }

    bool guardaRenglon(HojaGuardada &g, const excel::Row &r, const QString &serie, qint64 folio, int posicion)
    {
        if (++renglonesGuardados > limites.renglonesSatelite) {
            aviso(textoLimite(limites.renglonesSatelite, QStringLiteral("renglones en sus hojas de información global, "
                                                                        "addenda, impuestos, relacionados y pagos")));
            return false;
        }
        g.filas.push_back({huellaDe(serie, folio), folio, textos.guarda(serie), posicion, quint32(g.celdas.size())});
        for (size_t c = 0; c < r.cells.size(); ++c) {
            const Cell &v = r.cells[c];
            if (v.isEmpty())
                continue;
            if (++celdasGuardadas > limites.celdasSatelite) {
                aviso(textoLimite(limites.celdasSatelite, QStringLiteral("celdas con valor en sus hojas de información "
                                                                         "global, addenda, impuestos, relacionados y pagos")));
                return false;
            }
            g.celdas.push_back({v.number(), v.isText() ? textos.guarda(v.text()) : 0, quint16(c), v.type()});
        }
        return true;
    }

    // A satellite sheet kept for the run: rows without a folio are skipped,
    // a folio that is no number ends the sheet with its message (or, where
    // folios of any form are taken or the row is complete, is passed over:
    // no document has it).
    void leeSatelite(HojaGuardada &g, const HojaSatelite &def, bool &bandera)
    {
        bandera = false;
        g.def = &def;
        if (def.hoja.isEmpty() || excedido)
            return;
        if (!libro->sheetNames().contains(def.hoja)) {
            if (!def.msgFalta.isEmpty())
                avisoEnCaja(def.msgFalta);
            return;
        }
        bool conEncabezado = false, completa = true;
        int i = 0;
        excel::RowSink sink;
        sink.headers = [&](const QStringList &encabezados) {
            conEncabezado = true;
            g.columnas = Columnas(encabezados);
            return completa = estructura(encabezados, def.hoja, def.columnas, def.msgEstructura);
        };
        sink.row = [&](const excel::Row &r) {
            const int posicion = ++i;
            const Renglon renglon(g.columnas, r);
            const Cell &folio = renglon.celda(QStringLiteral("FOLIO"));
            if (folio.isEmpty())
                return true;
            qint64 numero = 0;
            if (!(def.folioRedondeado ? leeFolioDocumento(folio, &numero) : leeFolio(folio, &numero))) {
                if (def.folioDeCualquierForma)
                    return true;
                if (!def.completaCon.isEmpty() && std::none_of(def.completaCon.cbegin(), def.completaCon.cend(), [&](const QString &n) {
                        return renglon.celda(n).isEmpty();
                    }))
                    return true;
                ui::messages().info(def.msgErrorLectura, def.tituloErrorLectura);
                aviso(def.msgErrorLectura + QStringLiteral(" (hoja %1, renglón %2: el folio \"%3\" no es un número entero).")
                                                .arg(def.hoja)
                                                .arg(posicion + 1)
                                                .arg(folio.toText()));
                return false;
            }
            if (!guardaRenglon(g, r, renglon.celda(QStringLiteral("SERIE")).toText(), numero, posicion)) {
                excedido = true;
                return false;
            }
            return true;
        };
        QString e;
        if (!libro->readRows(def.hoja, sink, &e)) {
            if (!def.msgErrorLectura.isEmpty())
                ui::messages().info(def.msgErrorLectura, def.tituloErrorLectura);
            aviso(QStringLiteral("No se pudo leer la hoja %1: %2").arg(def.hoja, e));
            return;
        }
        if (!conEncabezado)
            completa = estructura({}, def.hoja, def.columnas, def.msgEstructura);
        if (!completa || excedido)
            return;
        bandera = true;
        if (i == 0 && !def.msgVacia.isEmpty()) {
            ui::messages().info(def.msgVacia, def.tituloVacia);
            aviso(def.msgVacia);
        }
        g.porClave.resize(g.filas.size());
        for (quint32 k = 0; k < g.porClave.size(); ++k)
            g.porClave[k] = k;
        std::stable_sort(g.porClave.begin(), g.porClave.end(),
                         [&](quint32 x, quint32 y) { return g.filas[x].clave < g.filas[y].clave; });
    }

    Lote tramoNuevo() const
    {
        Lote t;
        t.perfil = resumen.perfil;
        t.tipo = resumen.tipo;
        t.sucursal = resumen.sucursal;
        t.leido = true;
        t.hojaPagos = resumen.hojaPagos;
        t.hojaInfoGlobal = resumen.hojaInfoGlobal;
        t.hojaAddenda = resumen.hojaAddenda;
        t.hojaImpuestos = resumen.hojaImpuestos;
        t.hojaRelacionados = resumen.hojaRelacionados;
        return t;
    }

    // The kept rows k of a satellite sheet become the piece's typed rows;
    // an empty required cell refuses the document of its key.
    template <class Fila>
    void entrega(const HojaGuardada &g, const std::vector<quint32> &filas, Lote &tramo, QList<Fila> &destino) const
    {
        for (const quint32 k : filas) {
            const HojaGuardada::Fila &guardada = g.filas[k];
            const excel::Row r = g.renglon(k, textos);
            const Renglon renglon(g.columnas, r);
            Fila f;
            f.posicion = guardada.posicion;
            f.clave.serie = textos[guardada.serie];
            f.clave.folio = guardada.folio;
            CeldasSatelite celdas{renglon};
            llena(f, celdas);
            destino << f;
            if (celdas.errores > 0) {
                // The entry names the folio as the sheet writes it where a
                // fractional one is taken as its document's.
                const QString folio = g.def->folioRedondeado ? renglon.celda(QStringLiteral("FOLIO")).toText()
                                                             : QString::number(f.clave.folio);
                const QString m = QStringLiteral("Folio ") + folio + g.def->palabrasRechazo;
                tramo.mensaje << m;
                tramo.rechazar(f.clave, m);
                for (const QString &motivo : std::as_const(celdas.motivos))
                    tramo.rechazar(f.clave, motivo);
            }
        }
    }

    // The satellite rows of the piece's keys, each row in one piece only.
    template <class Fila>
    void satelites(const HojaGuardada &g, bool bandera, Lote &tramo, QList<Fila> &destino,
                   const std::vector<std::pair<Huella, ClaveLibro>> &llaves) const
    {
        if (!bandera)
            return;
        std::vector<quint32> filas;
        for (const auto &[h, clave] : llaves) {
            const auto [desde, hasta] = g.de(h);
            for (auto it = desde; it != hasta; ++it)
                if (g.filas[*it].folio == clave.folio && textos[g.filas[*it].serie] == clave.serie)
                    filas.push_back(*it);
        }
        std::sort(filas.begin(), filas.end());
        entrega(g, filas, tramo, destino);
    }

    // Whether a kept satellite sheet has rows of the key.
    bool conSatelites(const Lote &tramo, const Huella &h, const ClaveLibro &clave) const
    {
        const bool conPagos = tramo.tipo->documento == kDocumentoPagos;
        const std::pair<const HojaGuardada *, bool> hojas[] = {
            {&infoGlobal, tramo.hojaInfoGlobal},
            {&addenda, !conPagos && tramo.hojaAddenda},
            {&impuestos, !conPagos && tramo.hojaImpuestos},
            {&relacionados, tramo.hojaRelacionados},
            {&pagos, conPagos && tramo.hojaPagos},
        };
        for (const auto &[g, bandera] : hojas) {
            if (!bandera)
                continue;
            const auto [desde, hasta] = g->de(h);
            for (auto it = desde; it != hasta; ++it)
                if (g->filas[*it].folio == clave.folio && textos[g->filas[*it].serie] == clave.serie)
                    return true;
        }
        return false;
    }

    // The piece made whole: a key read in separate places refuses its
    // documents (said once per key) when satellite rows name it, for they
    // cannot be told apart; the satellite rows come along.
    void completa(Lote &tramo, std::set<Huella> &dichas, std::set<Huella> &dados) const
    {
        std::vector<std::pair<Huella, ClaveLibro>> llaves;
        std::set<Huella> enTramo;
        for (const DocumentoLote &d : std::as_const(tramo.documentos)) {
            const Huella h = huellaDe(d.clave.serie, d.clave.folio);
            if (!enTramo.insert(h).second)
                continue;
            const bool repetida = contiene(repetidas, h) && conSatelites(tramo, h, d.clave);
            if (repetida) {
                const QString m = QStringLiteral("Folio %1 aparece en renglones separados de la hoja; no se sabe a cuál de "
                                                 "ellos pertenecen sus impuestos, relacionados y addenda.")
                                      .arg(d.clave.texto());
                if (dichas.insert(h).second)
                    tramo.mensaje << RenglonAparte(m);
                tramo.rechazar(d.clave, m);
            }
            // The satellite rows of a key read in separate places go with its first piece.
            if (!repetida || dados.insert(h).second)
                llaves.emplace_back(h, d.clave);
        }
        const bool conPagos = tramo.tipo->documento == kDocumentoPagos;
        satelites(infoGlobal, tramo.hojaInfoGlobal, tramo, tramo.infoGlobal, llaves);
        if (!conPagos) {
            satelites(addenda, tramo.hojaAddenda, tramo, tramo.addenda, llaves);
            satelites(impuestos, tramo.hojaImpuestos, tramo, tramo.impuestos, llaves);
        }
        satelites(relacionados, tramo.hojaRelacionados, tramo, tramo.relacionados, llaves);
        if (conPagos)
            satelites(pagos, tramo.hojaPagos, tramo, tramo.pagos, llaves);
    }

    // The rows of the satellite sheets whose key names no document of the
    // sheet, in a piece of their own.
    template <class Fila> void huerfanas(const HojaGuardada &g, bool bandera, Lote &tramo, QList<Fila> &destino) const
    {
        if (!bandera)
            return;
        std::vector<quint32> filas;
        for (quint32 k = 0; k < g.filas.size(); ++k)
            if (!contiene(claves, g.filas[k].clave))
                filas.push_back(k);
        entrega(g, filas, tramo, destino);
    }
};

LibroImportacion::LibroImportacion(const QString &ruta, const PerfilImportacion &perfil, const QString &tipo,
                                   const QString &sucursal, const LimitesImportacion &limites)
    : m(std::make_unique<Datos>(perfil, sucursal, limites))
{
    Lote &lote = m->resumen;
    lote.perfil = &perfil;
    lote.tipo = perfil.tipo(tipo);
    lote.sucursal = sucursal;
    if (!lote.tipo) {
        lote.avisos << kMsgSinHoja;
        return;
    }
    if (!QFileInfo(ruta).isFile()) {
        lote.avisos << QStringLiteral("No existe el archivo %1").arg(ruta);
        return;
    }
    QString error;
    m->libro = excel::Workbook::open(ruta, &error, limites.libro);
    if (!m->libro) {
        ui::messages().info(kMsgProveedor, kTituloDocumentos);
        ui::messages().info(kMsgSinProveedor, QStringLiteral("NUVCFDIM"));
        lote.avisos << kMsgProveedor + QStringLiteral(": ") + error << kMsgSinProveedor;
        return;
    }
    // Sheet names match exactly, capitals included.
    bool documentos = false;
    if (m->libro->sheetNames().contains(lote.tipo->nombre))
        documentos = m->leeClaves(lote.tipo->nombre);
    else
        m->avisoEnCaja(QStringLiteral("No existe la hoja de ") + lote.tipo->nombre + QStringLiteral(" en el archivo"));

    // A payment receipt carries its taxes in its payments, not in the taxes sheet.
    const HojaSatelite sinHoja;
    const bool pagos = lote.tipo->documento == kDocumentoPagos;
    m->leeSatelite(m->infoGlobal, perfil.infoGlobal, lote.hojaInfoGlobal);
    m->leeSatelite(m->addenda, pagos ? sinHoja : perfil.addenda, lote.hojaAddenda);
    m->leeSatelite(m->impuestos, pagos ? sinHoja : perfil.impuestos, lote.hojaImpuestos);
    m->leeSatelite(m->relacionados, perfil.relacionados, lote.hojaRelacionados);
    if (pagos)
        m->leeSatelite(m->pagos, perfil.pagos, lote.hojaPagos);
    // The empty definitions above are the function's own; none is read later.
    m->addenda.def = &perfil.addenda;
    m->impuestos.def = &perfil.impuestos;
    for (const auto &[hoja, mensaje] : perfil.hojasRechazadas)
        if (m->libro->sheetNames().contains(hoja))
            lote.avisos << mensaje;
    lote.leido = documentos && !m->excedido;
}

LibroImportacion::~LibroImportacion() = default;

const Lote &LibroImportacion::resumen() const
{
    return m->resumen;
}

const LimitesImportacion &LibroImportacion::limites() const
{
    return m->limites;
}

int LibroImportacion::documentos() const
{
    return m->documentos;
}

bool LibroImportacion::recorrer(const std::function<bool(Lote &tramo)> &porTramo)
{
    if (!m->resumen.leido)
        return false;
    const LimitesImportacion &lim = m->limites;
    Lote tramo = m->tramoNuevo();
    int filasTramo = 0;
    std::set<Huella> dichas, dados;
    Huella actual;
    int renglonesDocumento = 0, i = 0;
    bool detenido = false, fallo = false;
    auto emite = [&] {
        m->completa(tramo, dichas, dados);
        const bool seguir = porTramo(tramo);
        tramo = m->tramoNuevo();
        filasTramo = 0;
        return seguir;
    };
    excel::RowSink sink;
    sink.row = [&](const excel::Row &r) {
        const Renglon renglon(m->columnasDocumento, r);
        FilaDocumento f;
        if (!leeFilaDocumento(renglon, i, m->perfil, m->sucursal, f)) {
            // The sheet changed since it was first read.
            m->aviso(kMsgErrorLectura + QStringLiteral(" (renglón %1: el folio \"%2\" no es un número de folio).")
                                            .arg(i + 2)
                                            .arg(renglon.celda(QStringLiteral("FOLIO")).toText()));
            fallo = true;
            return false;
        }
        ++i;
        const auto dice = [&] {
            if (!f.mensajes.isEmpty())
                tramo.mensaje << QStringLiteral("Folio ") + f.folioTexto + QStringLiteral(" posicion ") +
                                     QString::number(f.posicion) + QLatin1Char(' ') + f.mensajes;
        };
        // A row without a folio is told, but it is no document: it is not
        // counted and the document around it goes on.
        if (renglon.celda(QStringLiteral("FOLIO")).isEmpty()) {
            dice();
            return true;
        }
        const Huella h = huellaDe(f.serie, f.folio);
        if (tramo.documentos.isEmpty() || !(h == actual)) {
            if (filasTramo >= lim.renglonesTramo && !emite()) {
                detenido = true;
                return false;
            }
            DocumentoLote d;
            d.clave = ClaveLibro{f.serie, f.folio};
            d.desde = d.hasta = int(tramo.filas.size());
            tramo.documentos << d;
            ++tramo.totalRegistros;
            actual = h;
            renglonesDocumento = 0;
        }
        DocumentoLote &d = tramo.documentos.last();
        // The rows of a document beyond its limit are neither kept nor told.
        if (++renglonesDocumento > lim.renglonesDocumento) {
            if (renglonesDocumento == lim.renglonesDocumento + 1) {
                const QString motivo = QStringLiteral("Folio %1 tiene más de %2 renglones; no se importó.")
                                           .arg(d.clave.texto())
                                           .arg(lim.renglonesDocumento);
                tramo.mensaje << RenglonAparte(motivo);
                d.motivos << motivo;
                if (d.aceptado()) {
                    d.estado = EstadoDocumento::Rechazado;
                    ++tramo.totalMalRegistrados;
                }
            }
            return true;
        }
        d.hasta = int(tramo.filas.size());
        if (f.errores > 0 && d.aceptado()) {
            d.estado = EstadoDocumento::Rechazado;
            d.motivos << f.mensajes;
            ++tramo.totalMalRegistrados;
        }
        dice();
        tramo.filas << f;
        ++filasTramo;
        return true;
    };
    QString e;
    if (!m->libro->readRows(m->resumen.tipo->nombre, sink, &e)) {
        m->aviso(QStringLiteral("No se pudo leer la hoja %1: %2").arg(m->resumen.tipo->nombre, e));
        fallo = true;
    }
    if (detenido || fallo) {
        m->resumen.leido = !fallo;
        return false;
    }
    if ((!tramo.documentos.isEmpty() || !tramo.mensaje.isEmpty()) && !emite())
        return false;

    Lote sueltas = m->tramoNuevo();
    const bool conPagos = sueltas.tipo->documento == kDocumentoPagos;
    m->huerfanas(m->infoGlobal, sueltas.hojaInfoGlobal, sueltas, sueltas.infoGlobal);
    if (!conPagos) {
        m->huerfanas(m->addenda, sueltas.hojaAddenda, sueltas, sueltas.addenda);
        m->huerfanas(m->impuestos, sueltas.hojaImpuestos, sueltas, sueltas.impuestos);
    }
    m->huerfanas(m->relacionados, sueltas.hojaRelacionados, sueltas, sueltas.relacionados);
    if (conPagos)
        m->huerfanas(m->pagos, sueltas.hojaPagos, sueltas, sueltas.pagos);
    const bool hay = !sueltas.infoGlobal.isEmpty() || !sueltas.addenda.isEmpty() || !sueltas.impuestos.isEmpty() ||
                     !sueltas.relacionados.isEmpty() || !sueltas.pagos.isEmpty();
    return !hay || porTramo(sueltas);
}

void AcumularTramo(Lote &total, const Lote &tramo, const LimitesImportacion &limites)
{
    total.totalRegistros += tramo.totalRegistros;
    total.totalDuplicados += tramo.totalDuplicados;
    total.totalMalRegistrados += tramo.totalMalRegistrados;
    total.totalRegistrados += tramo.totalRegistrados;
    for (const QString &m : tramo.mensaje) {
        if (total.mensaje.size() < limites.mensajes)
            total.mensaje << m;
        else
            ++total.mensajesOmitidos;
    }
    total.avisos << tramo.avisos;
    for (const DocumentoLote &d : tramo.documentos) {
        if (total.documentos.size() < limites.documentos)
            total.documentos << d;
        else
            ++total.documentosOmitidos;
    }
}

Lote CargarLibro(const QString &ruta, const PerfilImportacion &perfil, const QString &tipo, const QString &sucursal)
{
    LibroImportacion libro(ruta, perfil, tipo, sucursal);
    Lote total = libro.resumen();
    libro.recorrer([&](Lote &t) {
        const int desplazamiento = int(total.filas.size());
        for (DocumentoLote &d : t.documentos) {
            d.desde += desplazamiento;
            d.hasta += desplazamiento;
        }
        total.filas << t.filas;
        total.documentos << t.documentos;
        total.impuestos << t.impuestos;
        total.relacionados << t.relacionados;
        total.addenda << t.addenda;
        total.infoGlobal << t.infoGlobal;
        total.pagos << t.pagos;
        total.mensaje << t.mensaje;
        total.totalRegistros += t.totalRegistros;
        total.totalMalRegistrados += t.totalMalRegistrados;
        return true;
    });
    total.leido = libro.resumen().leido;
    total.avisos = libro.resumen().avisos;
    return total;
}

} // namespace nuv::importacion
