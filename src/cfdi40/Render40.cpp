#include "cfdi40/Render40.h"

#include "cfdi40/Detallista40.h"
#include "platform/xml/Escape.h"

#include <algorithm>

namespace nuv::cfdi40 {

namespace {
int decimalesMoneda(int decimales) { return decimales == kSinMascara ? kSinMascara : qBound(0, decimales, 6); }

// Currency amounts: with the currency's decimals, or as their number reads.
void monto(Salida &s, QStringView n, const Decimal &v, int d)
{
    if (d == kSinMascara)
        s.atributo(n, v.toString());
    else
        s.numero(n, v, d);
}
void montoXml(Salida &s, QStringView n, const Decimal &v, int d)
{
    if (d == kSinMascara)
        s.atributoXml(n, v.toString());
    else
        s.numeroXml(n, v, d);
}
void montoCadena(Salida &s, const Decimal &v, int d)
{
    if (d == kSinMascara)
        s.campoCadena(v.toString());
    else
        s.numeroCadena(v, d);
}
} // namespace

QString importeMoneda(const Decimal &v, int decimales)
{
    return decimales == kSinMascara ? v.toString() : v.toString(decimalesMoneda(decimales));
}

QString importe6(const Decimal &v)
{
    return v.toString(6);
}

namespace {

// "yyyy-mm-ddThh:mm:ss", written digit by digit: the general formatter
// goes through the calendar and locale machinery for every document.
QString fechaCfdi(const QDateTime &f)
{
    const QDate d = f.date();
    const QTime t = f.time();
    if (!f.isValid() || d.year() < 1000 || d.year() > 9999)
        return f.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    char16_t b[19];
    const auto pon = [&b](int en, int valor, int cifras) {
        for (int i = cifras - 1; i >= 0; --i, valor /= 10)
            b[en + i] = char16_t(u'0' + valor % 10);
    };
    pon(0, d.year(), 4);
    b[4] = u'-';
    pon(5, d.month(), 2);
    b[7] = u'-';
    pon(8, d.day(), 2);
    b[10] = u'T';
    pon(11, t.hour(), 2);
    b[13] = u':';
    pon(14, t.minute(), 2);
    b[16] = u':';
    pon(17, t.second(), 2);
    return QString(reinterpret_cast<const QChar *>(b), 19);
}

// An element with one attribute and nothing inside.
void hoja(Salida &s, QStringView elemento, QStringView atributo, const QString &valor)
{
    s.abrir(elemento);
    s.atributo(atributo, valor);
    s.cerrar();
}

bool esVersion33(const Comprobante40 &c) { return c.version == u"3.3"; }
// The 3.3 file written before the stamp keeps its lines as its writer lays
// them out; the stamped one is indented again as a whole.
bool esPrevio33(const Comprobante40 &c) { return esVersion33(c) && c.complementoPorNodo33; }
// The files whose lines take the tabs their writer fixes, not their depth.
bool lineasFijas(const Comprobante40 &c) { return !esVersion33(c) || esPrevio33(c); }

QList<EspacioNombres> espacios(const Comprobante40 &c)
{
    QList<EspacioNombres> e{esVersion33(c) ? kEspacioCfdi33 : kEspacioCfdi};
    auto agregar = [&e](const EspacioNombres &n) {
        for (const auto &x : e)
            if (x.prefijo == n.prefijo)
                return;
        e.append(n);
    };
    if (c.impuestosLocales)
        agregar(kEspacioImpLocal);
    if (c.ine || (c.raizIne && !esVersion33(c)))
        agregar(kEspacioIne);
    // In a 4.0 file some complements declare their namespace on their own element.
    const auto enRaiz = [&c](const NodoComplemento &n) { return esVersion33(c) || !n.declaraSuEspacio(); };
    for (const auto &k : c.conceptos)
        if (k.complementoConcepto && enRaiz(*k.complementoConcepto))
            agregar(k.complementoConcepto->espacio());
    for (const auto &nodo : c.complementos)
        if (enRaiz(*nodo))
            agregar(nodo->espacio());
    for (const auto &nodo : c.addendas)
        if (!nodo->espacio().prefijo.isEmpty())
            agregar(nodo->espacio());
    // A 3.3 invoice or note without local taxes or Carta Porte declares the
    // detallista namespace next to the CFDI's, whether it has one or not;
    // before its stamp, foreign trade takes its place too.
    const auto usa = [&e](QStringView prefijo) {
        return std::any_of(e.begin(), e.end(), [prefijo](const EspacioNombres &n) { return n.prefijo == prefijo; });
    };
    if (esVersion33(c) && c.tipoDeComprobante != u"P" && !usa(kEspacioImpLocal.prefijo) && !usa(u"cartaporte")
        && !usa(u"cartaporte20") && !usa(kEspacioDetallista.prefijo) && !(esPrevio33(c) && usa(u"cce11")))
        e.insert(1, kEspacioDetallista);
    return e;
}

void raiz(const Comprobante40 &c, Salida &s)
{
    s.abrir(u"cfdi:Comprobante");
    // Every prefix the document uses is declared here with its schema.
    const QList<EspacioNombres> ns = espacios(c);
    QString ubicaciones;
    for (const auto &n : ns) {
        if (!n.esquema.isEmpty()) {
            if (!ubicaciones.isEmpty())
                ubicaciones += u' ';
            ubicaciones += n.uri + u' ' + n.esquema;
        }
    }
    // A 4.0 foreign-trade or INE document without local taxes or Carta Porte
    // starts its root with the schema locations and declares xsd as well.
    const auto usa = [&ns](QStringView prefijo) {
        return std::any_of(ns.begin(), ns.end(), [prefijo](const EspacioNombres &n) { return n.prefijo == prefijo; });
    };
    const bool ubicacionesPrimero = !esVersion33(c) && !c.impuestosLocales && !usa(u"cartaporte20") && !usa(u"cartaporte30")
        && !usa(u"cartaporte31") && (usa(u"cce11") || usa(u"cce20") || usa(u"ine"));
    const QString xsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
    if (ubicacionesPrimero) {
        s.atributoXml(u"xsi:schemaLocation", ubicaciones);
        s.atributoXml(u"xmlns:xsi", xsi);
        s.atributoXml(u"xmlns:xsd", QStringLiteral("http://www.w3.org/2001/XMLSchema"));
    }
    for (const auto &n : ns) {
        s.atributoXml(QStringLiteral("xmlns:") + n.prefijo, n.uri);
        if (n.prefijo == kEspacioCfdi.prefijo && !ubicacionesPrimero)
            s.atributoXml(u"xmlns:xsi", xsi);
    }
    if (!ubicacionesPrimero)
        s.atributoXml(u"xsi:schemaLocation", ubicaciones);

    const bool tp = c.tipoDeComprobante == u"T" || c.tipoDeComprobante == u"P";
    // A stored 3.3 payment receipt writes the amounts it stores, in whole numbers.
    const bool montosCero = tp && !(esVersion33(c) && c.tipoDeComprobante == u"P");
    s.atributo(u"Version", c.version);
    s.opcional(u"Serie", c.serie);
    s.atributo(u"Folio", QString::number(c.folio));
    s.atributo(u"Fecha", fechaCfdi(c.fecha));
    s.sello(u"Sello", c.sello);
    s.opcional(u"FormaPago", c.formaPago);
    s.atributo(u"NoCertificado", c.noCertificado);
    s.atributoXml(u"Certificado", c.certificado);
    s.opcional(u"CondicionesDePago", c.condicionesDePago);
    const int d = decimalesMoneda(c.decimales);
    monto(s, u"SubTotal", montosCero ? Decimal(0) : c.subTotal, d);
    if (!tp && c.descuento)
        monto(s, u"Descuento", *c.descuento, d);
    s.atributo(u"Moneda", c.moneda);
    if (c.tipoCambio)
        s.numero(u"TipoCambio", *c.tipoCambio, 6);
    monto(s, u"Total", montosCero ? Decimal(0) : c.total, d);
    s.atributo(u"TipoDeComprobante", c.tipoDeComprobante);
    if (!esVersion33(c))
        s.atributo(u"Exportacion", c.exportacion);
    s.opcional(u"MetodoPago", c.metodoPago);
    s.atributo(u"LugarExpedicion", c.lugarExpedicion);
    s.opcional(u"Confirmacion", c.confirmacion);
}

void partes(const Comprobante40 &c, Salida &s)
{
    // 3.3 has no global information, fiscal address or regime of the
    // receiver, and writes the receiver's name only when there is one.
    const bool v33 = esVersion33(c);
    // A 4.0 file indents these lines its own way, some with a blank after the tabs.
    const auto linea = [&s, v33](int tabs, bool blanco) {
        if (!v33)
            s.sangria(tabs, blanco);
    };
    if (const auto &g = c.informacionGlobal; g && !v33) {
        linea(2, true);
        s.abrir(u"cfdi:InformacionGlobal");
        s.atributo(u"Periodicidad", g->periodicidad);
        s.atributo(u"Meses", g->meses);
        s.atributo(u"Año", g->anio);
        s.cerrar();
    }
    // Both versions write the related documents after their tabs and a blank.
    for (const auto &r : c.relacionados) {
        s.sangria(1, true);
        s.abrir(u"cfdi:CfdiRelacionados");
        s.atributo(u"TipoRelacion", r.tipoRelacion);
        for (const auto &u : r.uuids) {
            s.sangria(2, true);
            hoja(s, u"cfdi:CfdiRelacionado", u"UUID", u);
        }
        s.cerrar();
    }
    s.abrir(u"cfdi:Emisor");
    s.atributo(u"Rfc", c.emisor.rfc);
    s.atributo(u"Nombre", c.emisor.nombre);
    s.atributo(u"RegimenFiscal", c.emisor.regimenFiscal);
    if (c.emisor.facAtrAdquirente && !v33)
        s.atributo(u"FacAtrAdquirente", *c.emisor.facAtrAdquirente);
    s.cerrar();

    const Receptor &r = c.receptor;
    s.abrir(u"cfdi:Receptor");
    s.atributo(u"Rfc", r.rfc);
    if (v33) {
        if (r.nombreAunVacio33)
            s.atributo(u"Nombre", r.nombre);
        else
            s.opcional(u"Nombre", r.nombre);
    } else {
        s.atributo(u"Nombre", r.nombre);
        s.atributo(u"DomicilioFiscalReceptor", r.domicilioFiscal);
    }
    if (!r.residenciaFiscal.isEmpty() && !r.numRegIdTrib.isEmpty()) {
        s.atributo(u"ResidenciaFiscal", r.residenciaFiscal);
        s.atributo(u"NumRegIdTrib", r.numRegIdTrib);
    }
    if (!v33)
        s.atributo(u"RegimenFiscalReceptor", r.regimenFiscal);
    s.atributo(u"UsoCFDI", r.usoCFDI);
    s.cerrar();
}

void impuestoLinea(Salida &s, QStringView elemento, const ImpuestoConcepto &t)
{
    s.abrir(elemento);
    s.numero(u"Base", t.base, 6);
    s.atributo(u"Impuesto", t.impuesto);
    s.atributo(u"TipoFactor", t.tipoFactor);
    if (t.tasaOCuota)
        s.numero(u"TasaOCuota", *t.tasaOCuota, 6);
    if (t.importe)
        s.numero(u"Importe", *t.importe, 6);
    s.cerrar();
}

// Every call handed on to another output; a subclass changes a few.
class Reenvio : public Salida {
public:
    explicit Reenvio(Salida &s) : m_s(s) {}
    void abrir(QStringView e) override { m_s.abrir(e); }
    void atributo(QStringView n, const QString &v) override { m_s.atributo(n, v); }
    void atributoXml(QStringView n, const QString &v) override { m_s.atributoXml(n, v); }
    void campoCadena(const QString &v) override { m_s.campoCadena(v); }
    void cerrar() override { m_s.cerrar(); }
    void marcado(const QByteArray &xml) override { m_s.marcado(xml); }
    void sangria(int tabs, bool blanco = false) override { m_s.sangria(tabs, blanco); }
    void blancoAlCerrar() override { m_s.blancoAlCerrar(); }
    void blancoTrasNombre() override { m_s.blancoTrasNombre(); }
    void lineaEnEtiqueta() override { m_s.lineaEnEtiqueta(); }
    void cierreEnLinea() override { m_s.cierreEnLinea(); }
    void enLaMismaLinea() override { m_s.enLaMismaLinea(); }
    void conCierre() override { m_s.conCierre(); }
    void blancoTrasEtiquetas() override { m_s.blancoTrasEtiquetas(); }
    void blancoTrasIgual() override { m_s.blancoTrasIgual(); }
    void lineaVaciaAlCerrar() override { m_s.lineaVaciaAlCerrar(); }
    void sello(QStringView n, const QString &v) override { m_s.sello(n, v); }
    void numero(QStringView n, const Decimal &v, int d) override { m_s.numero(n, v, d); }
    void numeroXml(QStringView n, const Decimal &v, int d) override { m_s.numeroXml(n, v, d); }
    void numeroCadena(const Decimal &v, int d) override { m_s.numeroCadena(v, d); }
    void atributoEnBlanco(QStringView n, const QString &v) override { m_s.atributoEnBlanco(n, v); }

protected:
    Salida &m_s;
};

// The first start tag of a complement gets its namespace declaration and
// schema location after its own attributes, or after the first `antes` of
// them (XML only).
class ConEspacioPropio final : public Reenvio {
public:
    ConEspacioPropio(Salida &s, EspacioNombres e, int antes = -1) : Reenvio(s), m_e(std::move(e)), m_antes(antes) {}
    void abrir(QStringView e) override
    {
        declarar();
        m_s.abrir(e);
        if (m_nivel++ == 0 && !m_hecho)
            m_pendiente = true;
    }
    void atributo(QStringView n, const QString &v) override
    {
        m_s.atributo(n, v);
        contar();
    }
    void atributoXml(QStringView n, const QString &v) override
    {
        m_s.atributoXml(n, v);
        contar();
    }
    void atributoEnBlanco(QStringView n, const QString &v) override
    {
        m_s.atributoEnBlanco(n, v);
        contar();
    }
    void numero(QStringView n, const Decimal &v, int d) override
    {
        m_s.numero(n, v, d);
        contar();
    }
    void numeroXml(QStringView n, const Decimal &v, int d) override
    {
        m_s.numeroXml(n, v, d);
        contar();
    }
    void cerrar() override
    {
        declarar();
        --m_nivel;
        m_s.cerrar();
    }
    void marcado(const QByteArray &xml) override
    {
        declarar();
        m_s.marcado(xml);
    }

private:
    void contar()
    {
        if (m_pendiente && m_nivel == 1 && m_antes > 0 && --m_antes == 0)
            declarar();
    }
    void declarar()
    {
        if (!m_pendiente)
            return;
        m_pendiente = false;
        m_hecho = true;
        m_s.atributoXml(QStringLiteral("xmlns:") + m_e.prefijo, m_e.uri);
        if (!m_e.esquema.isEmpty())
            m_s.atributoXml(u"xsi:schemaLocation", m_e.uri + u' ' + m_e.esquema);
    }
    EspacioNombres m_e;
    int m_antes;
    int m_nivel = 0;
    bool m_pendiente = false;
    bool m_hecho = false;
};

void emitirNodo(const Comprobante40 &c, const NodoComplemento &n, Salida &s)
{
    // The stamped 3.3 file gets its declarations on the root afterwards; the
    // one before the stamp keeps them on the elements, as a 4.0 file does.
    if ((esVersion33(c) && !esPrevio33(c)) || !n.declaraSuEspacio())
        return n.emitir(s);
    // The used vehicle's element declares it right after its version.
    ConEspacioPropio propio(s, n.espacio(), n.espacio().prefijo == u"vehiculousado" ? 1 : -1);
    n.emitir(propio);
}

void conceptos(const Comprobante40 &c, Salida &s)
{
    s.abrir(u"cfdi:Conceptos");
    // A payment receipt's fixed concept carries whole numbers ("1", "0").
    const int cifras = c.tipoDeComprobante == u"P" ? 0 : 6;
    for (const Concepto &k : c.conceptos) {
        s.abrir(u"cfdi:Concepto");
        s.atributo(u"ClaveProdServ", k.claveProdServ);
        s.opcional(u"NoIdentificacion", k.noIdentificacion);
        s.numero(u"Cantidad", k.cantidad, cifras);
        s.atributo(u"ClaveUnidad", k.claveUnidad);
        s.opcional(u"Unidad", k.unidad);
        s.atributo(u"Descripcion", k.descripcion);
        s.numero(u"ValorUnitario", k.valorUnitario, cifras);
        s.numero(u"Importe", k.importe, cifras);
        if (k.descuento)
            s.numero(u"Descuento", *k.descuento, 6);
        if (!esVersion33(c))
            s.atributo(u"ObjetoImp", k.objetoImp);
        // Every concept keeps its end tag on a line of its own, also with
        // nothing inside.
        s.conCierre();
        // A 3.3 line with tax rows of neither list still has its
        // cfdi:Impuestos lines, with nothing between them.
        const bool v33 = esVersion33(c);
        if (!k.traslados.isEmpty() || !k.retenciones.isEmpty() || (v33 && k.impuestosAunVacios33)) {
            s.abrir(u"cfdi:Impuestos");
            if (v33)
                s.conCierre();
            if (!k.traslados.isEmpty()) {
                s.abrir(u"cfdi:Traslados");
                for (const auto &t : k.traslados)
                    impuestoLinea(s, u"cfdi:Traslado", t);
                s.cerrar();
            }
            if (!k.retenciones.isEmpty()) {
                s.abrir(u"cfdi:Retenciones");
                for (const auto &t : k.retenciones)
                    impuestoLinea(s, u"cfdi:Retencion", t);
                s.cerrar();
            }
            s.cerrar();
        }
        for (const QString &p : k.pedimentos) {
            hoja(s, u"cfdi:InformacionAduanera", u"NumeroPedimento", p);
        }
        if (!k.cuentaPredial.isEmpty())
            hoja(s, u"cfdi:CuentaPredial", u"Numero", k.cuentaPredial);
        if (k.complementoConcepto) {
            // In a 4.0 file, and in a 3.3 one before its stamp, the wrapper
            // and its complement's line take one tab.
            const bool v40 = lineasFijas(c);
            if (v40)
                s.sangria(1);
            s.abrir(u"cfdi:ComplementoConcepto");
            if (v40)
                s.sangria(1);
            emitirNodo(c, *k.complementoConcepto, s);
            if (v40)
                s.sangria(1);
            s.cerrar();
        }
        s.cerrar();
    }
    s.cerrar();
}

void resumen(const Comprobante40 &c, Salida &s)
{
    if (!c.impuestos)
        return;
    const ResumenImpuestos &r = *c.impuestos;
    const int d = decimalesMoneda(c.decimales);
    // A 4.0 file, and a 3.3 one before its stamp, write each summary line
    // with the two tabs of its list.
    const auto lineaDeLista = [&s, &c] {
        if (lineasFijas(c))
            s.sangria(2);
    };
    s.abrir(u"cfdi:Impuestos");
    // A 3.3 file keeps the end line also with no total or list.
    if (esVersion33(c))
        s.conCierre();
    // The XML carries the totals on the start tag; the cadena after each list.
    // A 3.3 file before its stamp writes a blank after each total's "=".
    const auto total = [&](QStringView nombre, const Decimal &v) {
        if (esPrevio33(c))
            s.blancoTrasIgual();
        montoXml(s, nombre, v, d);
    };
    if (r.totalRetenidos)
        total(u"TotalImpuestosRetenidos", *r.totalRetenidos);
    if (r.totalTrasladados)
        total(u"TotalImpuestosTrasladados", *r.totalTrasladados);
    if (!r.retenciones.isEmpty()) {
        s.abrir(u"cfdi:Retenciones");
        for (const auto &x : r.retenciones) {
            lineaDeLista();
            s.abrir(u"cfdi:Retencion");
            s.atributo(u"Impuesto", x.impuesto);
            monto(s, u"Importe", x.importe, d);
            s.cerrar();
        }
        s.cerrar();
    }
    if (r.totalRetenidos)
        montoCadena(s, *r.totalRetenidos, d);
    if (!r.traslados.isEmpty()) {
        s.abrir(u"cfdi:Traslados");
        for (const auto &x : r.traslados) {
            lineaDeLista();
            s.abrir(u"cfdi:Traslado");
            if (!esVersion33(c))
                monto(s, u"Base", x.base, d);
            s.atributo(u"Impuesto", x.impuesto);
            s.atributo(u"TipoFactor", x.tipoFactor);
            if (x.tasaOCuota)
                s.numero(u"TasaOCuota", *x.tasaOCuota, 6);
            if (x.importe)
                monto(s, u"Importe", *x.importe, d);
            s.cerrar();
        }
        s.cerrar();
    }
    if (r.totalTrasladados)
        montoCadena(s, *r.totalTrasladados, d);
    s.cerrar();
}

// With its fixed lines (a 4.0 file, and a 3.3 one) the node's lines go after
// one tab, its rows' with a blank; a 3.3 file keeps the end line with no row.
void impuestosLocales(const ImpuestosLocales &l, Salida &s, bool fijas, bool v33 = false)
{
    const auto linea = [&s, fijas](bool blanco) {
        if (fijas)
            s.sangria(1, blanco);
    };
    linea(false);
    s.abrir(u"implocal:ImpuestosLocales");
    if (v33)
        s.conCierre();
    s.atributo(u"version", l.version);
    s.numero(u"TotaldeRetenciones", l.totalRetenciones, 2);
    s.numero(u"TotaldeTraslados", l.totalTraslados, 2);
    auto lista = [&](const QList<ImpuestoLocal> &xs, QStringView elemento, QStringView nombre, QStringView tasa) {
        for (const auto &x : xs) {
            linea(true);
            s.abrir(elemento);
            s.atributo(nombre, x.nombre);
            s.numero(tasa, x.tasa, 2);
            s.numero(u"Importe", x.importe, 2);
            s.cerrar();
        }
    };
    lista(l.retenciones, u"implocal:RetencionesLocales", u"ImpLocRetenido", u"TasadeRetencion");
    lista(l.traslados, u"implocal:TrasladosLocales", u"ImpLocTrasladado", u"TasadeTraslado");
    linea(false);
    s.cerrar();
}

// With its fixed lines (a 4.0 file, and a 3.3 one) the node takes the tabs
// its layout fixes, and each entity's start tag spans lines of its own: the
// key, the scope, then ">". A 3.3 file keeps the end line with no entity.
void ine(const INE &n, Salida &s, bool fijas, bool v33 = false)
{
    const auto linea = [&s, fijas](int tabs) {
        if (fijas)
            s.sangria(tabs);
    };
    linea(1);
    s.abrir(u"ine:INE");
    if (v33)
        s.conCierre();
    s.atributo(u"Version", n.version);
    s.atributo(u"TipoProceso", n.tipoProceso);
    s.opcional(u"TipoComite", n.tipoComite);
    s.opcional(u"IdContabilidad", n.idContabilidad);
    for (const auto &e : n.entidades) {
        linea(2);
        s.abrir(u"ine:Entidad");
        s.atributo(u"ClaveEntidad", e.claveEntidad);
        if (fijas && !e.ambito.isEmpty())
            s.lineaEnEtiqueta();
        s.opcional(u"Ambito", e.ambito);
        if (fijas)
            s.cierreEnLinea();
        if (!e.idContabilidad.isEmpty()) {
            linea(3);
            hoja(s, u"ine:Contabilidad", u"IdContabilidad", e.idContabilidad);
        }
        linea(2);
        s.cerrar();
    }
    linea(1);
    s.cerrar();
}

void complementos(const Comprobante40 &c, Salida &s)
{
    if (!c.impuestosLocales && !c.ine && c.complementos.isEmpty())
        return;
    // A 3.3 file before its stamp: one cfdi:Complemento for each complement,
    // its wrapper lines as the complement's layout fixes them (the retail
    // rows' after two tabs, with a blank after the tags).
    if (esPrevio33(c)) {
        const auto envuelto = [&s](int tabs, bool blanco, const auto &escribir, bool lineaVacia = false) {
            if (tabs >= 0)
                s.sangria(tabs);
            s.abrir(u"cfdi:Complemento");
            s.conCierre();
            if (blanco)
                s.blancoTrasEtiquetas();
            if (lineaVacia)
                s.lineaVaciaAlCerrar();
            escribir();
            if (tabs >= 0)
                s.sangria(tabs);
            s.cerrar();
        };
        // Local taxes and INE have the fixed lines of the 4.0 file; the INE
        // element declares its namespace and schema itself.
        if (c.impuestosLocales)
            envuelto(1, false, [&] { impuestosLocales(*c.impuestosLocales, s, true, true); });
        if (c.ine)
            envuelto(0, false, [&] {
                ConEspacioPropio propio(s, kEspacioIne);
                ine(*c.ine, propio, true, true);
            });
        // Carta Porte's wrapper lines go without tabs, as INE's do, and its
        // text ends with its own line end: an empty line before the end tag.
        const auto esCartaPorte = [](const NodoComplemento &n) {
            const QString prefijo = n.espacio().prefijo;
            return prefijo == u"cartaporte" || prefijo == u"cartaporte20";
        };
        for (const auto &nodo : c.complementos)
            envuelto(esCartaPorte(*nodo) ? 0 : nodo->tabsDelComplemento(), nodo->blancoTrasComplemento(),
                     [&] { emitirNodo(c, *nodo, s); }, esCartaPorte(*nodo));
        return;
    }
    // The stamped 3.3 file: every complement, and then the stamp, in one
    // cfdi:Complemento; local taxes and INE with the lines they have before
    // the stamp.
    if (esVersion33(c)) {
        for (const auto &nodo : c.complementos)
            if (const int tabs = nodo->tabsDelComplemento(); tabs >= 0)
                s.sangria(tabs);
        s.abrir(u"cfdi:Complemento");
        if (c.impuestosLocales)
            impuestosLocales(*c.impuestosLocales, s, true, true);
        if (c.ine)
            ine(*c.ine, s, true, true);
        for (const auto &nodo : c.complementos)
            nodo->emitir(s);
        s.cerrar();
        return;
    }
    // Its lines take the layout of the first complement inside it.
    const NodoComplemento *primero = c.complementos.isEmpty() ? nullptr : c.complementos.first().get();
    const int tabs = c.impuestosLocales ? 1 : (c.ine || !primero) ? 0 : std::max(primero->tabsDelComplemento(), 0);
    const bool blanco = !c.impuestosLocales && !c.ine && primero && primero->blancoTrasComplemento();
    s.sangria(tabs);
    s.abrir(u"cfdi:Complemento");
    s.conCierre();
    if (blanco)
        s.blancoTrasEtiquetas();
    if (std::any_of(c.complementos.begin(), c.complementos.end(), [](const auto &n) { return n->lineaVaciaEnComplemento(); }))
        s.lineaVaciaAlCerrar();
    if (c.impuestosLocales)
        impuestosLocales(*c.impuestosLocales, s, true);
    if (c.ine)
        ine(*c.ine, s, true);
    for (const auto &nodo : c.complementos)
        emitirNodo(c, *nodo, s);
    s.sangria(tabs);
    s.cerrar();
}

// Everything to the XML, nothing to the cadena.
class SoloXml final : public Reenvio {
public:
    using Reenvio::Reenvio;
    void atributo(QStringView n, const QString &v) override { m_s.atributoXml(n, v); }
    void atributoEnBlanco(QStringView n, const QString &v) override { m_s.atributoXml(n, v); }
    void campoCadena(const QString &) override {}
    void sello(QStringView n, const QString &v) override { m_s.atributoXml(n, v); }
    void numero(QStringView n, const Decimal &v, int d) override { m_s.numeroXml(n, v, d); }
    void numeroCadena(const Decimal &, int) override {}
};

void addendas(const Comprobante40 &c, Salida &s)
{
    if (c.addendas.isEmpty())
        return;
    SoloXml x(s);
    x.abrir(u"cfdi:Addenda");
    for (const auto &nodo : c.addendas)
        nodo->emitir(x);
    x.cerrar();
}

// Room for the texts up front, so they grow without copying: the fixed
// parts, the certificate and seal as the writer asks room for them (the
// most their escaped form could take), and a generous line each.
qsizetype estimadoXml(const Comprobante40 &c)
{
    return 3072 + xml::maxEscapedBytes(c.certificado.size() + c.sello.size()) + 1024 * c.conceptos.size();
}

qsizetype estimadoCadena(const Comprobante40 &c) { return 512 + 384 * c.conceptos.size(); }

} // namespace

void RenderizarComprobante40(const Comprobante40 &c, Salida &salida)
{
    raiz(c, salida);
    partes(c, salida);
    conceptos(c, salida);
    resumen(c, salida);
    complementos(c, salida);
    addendas(c, salida);
    salida.cerrar();
}

QString GenerarCadenaOriginal40(const Comprobante40 &c)
{
    SalidaCadena s(estimadoCadena(c));
    RenderizarComprobante40(c, s);
    return s.terminar();
}

QByteArray GenerarXMLComprobante40(const Comprobante40 &c, QString *error)
{
    SalidaXml s(estimadoXml(c));
    RenderizarComprobante40(c, s);
    return s.terminar(error);
}

TextosDocumento GenerarTextos40(const Comprobante40 &c, QString *error, Salida *tambien)
{
    SalidaDoble s(estimadoXml(c), estimadoCadena(c));
    if (tambien) {
        SalidaEnDos dos(s, *tambien);
        RenderizarComprobante40(c, dos);
    } else {
        RenderizarComprobante40(c, s);
    }
    return s.terminar(error);
}

} // namespace nuv::cfdi40
