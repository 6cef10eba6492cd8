// Carta Porte 1.0, kept for stored CFDI 3.3 documents. Nothing writes its
// tables any more; the node is rebuilt from them with the value rules the
// old program sealed with (which values are left out, which are written
// empty, the defaults of NULL columns, the cuts and the roundings), so that
// the rebuilt cadena equals the stored one, and with the old lines: the same
// tabs, and an end tag wherever the old program wrote one. Only the SQL
// (bound values) is the program's own.

#include "cartaporte/CartaPorte.h"
#include "cartaporte/FilasDocumento.h"

#include "platform/db/Db.h"
#include "platform/text/Decimal.h"

#include <QDateTime>
#include <QHash>
#include <QVariant>

#include <limits>

namespace nuv::cartaporte {

using text::Decimal;

namespace {

const QString kFederal = QStringLiteral("Federal");
const QString kAereo = QStringLiteral("Aereo");
const QString kMaritimo = QStringLiteral("Maritimo");
const QString kFerroviario = QStringLiteral("Ferroviario");

QVariant valorDe(const Fila &f, const char *col) { return f.value(QString::fromLatin1(col).toUpper()); }

// Text as stored; a NULL reads as porNulo.
QString txt(const Fila &f, const char *col, const QString &porNulo = {})
{
    const QVariant v = valorDe(f, col);
    return v.isNull() ? porNulo : v.toString();
}

QString cero(const Fila &f, const char *col) { return txt(f, col, QStringLiteral("0")); }

// The first n characters.
QString corte(const QString &s, qsizetype n) { return s.left(n); }

Decimal num(const Fila &f, const char *col)
{
    const QVariant v = valorDe(f, col);
    return v.isNull() ? Decimal() : Decimal::fromVariant(v);
}

// A number in its general form: no trailing zeros, no point when whole.
QString general(const Decimal &d) { return d.normalized().toString(); }

QString fecha(const Fila &f, const char *col)
{
    const QVariant v = valorDe(f, col);
    if (v.isNull())
        return {};
    QDateTime d = v.toDateTime();
    if (!d.isValid())
        d = QDateTime::fromString(v.toString().left(19).replace(u' ', u'T'), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
}

// cierre: the element keeps its end line also with no child.
ElementoCP elemento(const char *local, bool cierre = false)
{
    ElementoCP e;
    e.nombre = QStringLiteral("cartaporte:") + QLatin1String(local);
    e.conCierre = cierre;
    return e;
}

// The root at one tab, each level one more.
void sangrar(ElementoCP &e, int nivel)
{
    e.tabs = nivel;
    for (ElementoCP &h : e.hijos)
        sangrar(h, nivel + 1);
}

// The tables have no key: the old server read them in the order their rows
// were stored, for a query without an order and among the rows an order
// leaves tied. rowid and ctid are that order here.
QString ordenDeLlegada(const db::Db &db)
{
    return db.dialect().storageOrder();
}

class Lector10 {
public:
    Lector10(db::Db &db, const QString &serie, qint32 folio, const QString &tipo)
        : m_db(db), m_serie(serie), m_folio(folio), m_tipo(tipo)
    {
    }

    std::shared_ptr<ElementoCP> cargar();
    const QString &fallo() const { return m_fallo; }

private:
    // The document's rows, by the columns of orden and then as stored; the
    // rest of the condition and the order are fixed texts of this file,
    // values go bound.
    QList<Fila> filas(const QString &columnas, const QString &tabla, const QString &orden = {}, const QString &condicion = {},
                      const QVariantList &mas = {});
    std::optional<Fila> primera(const QString &columnas, const QString &tabla, const QString &orden = {},
                                const QString &condicion = {}, const QVariantList &mas = {})
    {
        const QList<Fila> f = filas(columnas, tabla, orden, condicion, mas);
        return f.isEmpty() ? std::nullopt : std::optional<Fila>(f.first());
    }
    qint64 cuenta(const QString &tabla);
    // Line numbers and counts were small integers in the old program: a
    // value it could not hold (or a NULL line number) is refused, since no
    // document with it can have been sealed.
    std::optional<qint64> corto(const QVariant &v, const QString &que, bool nuloEsCero);
    bool fallado() const { return !m_fallo.isEmpty(); }

    void raiz(ElementoCP &cp);
    void ubicaciones(ElementoCP &cp);
    ElementoCP domicilio(const Fila &d);
    void mercancias(ElementoCP &cp);
    void autotransporte(ElementoCP &m);
    void aereo(ElementoCP &m);
    void maritimo(ElementoCP &m);
    void ferroviario(ElementoCP &m);
    void figuras(ElementoCP &cp);
    void figura(ElementoCP &padre, const char *nombre, const Fila &f, const char *partida, const char *rfc,
                const char *licencia, const char *nombreCol, const char *idTrib, const char *residencia, bool esOperador,
                const QString &tablaDomicilio);

    db::Db &m_db;
    QString m_serie;
    qint32 m_folio;
    QString m_tipo;       // I, E, T or P
    QString m_tipoCP;     // the means of transport
    QString m_permSCT;    // the motor permit type: operators go only with it
    qint64 m_remolques = 0;
    QString m_fallo;
};

QList<Fila> Lector10::filas(const QString &columnas, const QString &tabla, const QString &orden, const QString &condicion,
                            const QVariantList &mas)
{
    if (fallado())
        return {};
    const QString resto = QStringLiteral("%1 ORDER BY %2%3").arg(condicion, orden.isEmpty() ? QString() : orden + QStringLiteral(", "),
                                                                ordenDeLlegada(m_db));
    return FilasDocumento(m_db, m_serie, m_folio, columnas, tabla, resto, mas, &m_fallo);
}

qint64 Lector10::cuenta(const QString &tabla)
{
    if (fallado())
        return 0;
    const QList<Fila> f = FilasDocumento(m_db, m_serie, m_folio, QStringLiteral("COUNT(*) AS PARTIDAS"), tabla, {}, {}, &m_fallo);
    if (f.isEmpty())
        return 0;
    return corto(valorDe(f.first(), "PARTIDAS"), QStringLiteral("el número de filas de %1").arg(tabla), true).value_or(0);
}

std::optional<qint64> Lector10::corto(const QVariant &v, const QString &que, bool nuloEsCero)
{
    if (fallado())
        return std::nullopt;
    if (v.isNull()) {
        if (nuloEsCero)
            return 0;
        m_fallo = QStringLiteral("%1 está vacío.").arg(que);
        return std::nullopt;
    }
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok || n < std::numeric_limits<qint16>::min() || n > std::numeric_limits<qint16>::max()) {
        m_fallo = QStringLiteral("%1 (%2) está fuera del intervalo de -32768 a 32767.").arg(que, v.toString());
        return std::nullopt;
    }
    return n;
}

std::shared_ptr<ElementoCP> Lector10::cargar()
{
    auto cp = std::make_shared<ElementoCP>(elemento("CartaPorte"));
    raiz(*cp);
    ubicaciones(*cp);
    m_remolques = cuenta(QStringLiteral("CP_M_AUTOTRANSPORTEFEDERALREMOLQUES"));
    mercancias(*cp);
    figuras(*cp);
    return fallado() ? nullptr : cp;
}

void Lector10::raiz(ElementoCP &cp)
{
    const auto f = primera(QStringLiteral("Version, TranspInternac, EntradaSalidaMerc, ViaEntradaSalida, TotalDistRec, TipoCartaPorte"),
                           QStringLiteral("CP_CARTAPORTE"));
    if (!f) {
        if (!fallado())
            m_fallo = QStringLiteral("no tiene la fila de CP_CARTAPORTE.");
        return;
    }
    m_tipoCP = txt(*f, "TipoCartaPorte");
    cp.atributo(QStringLiteral("Version"), txt(*f, "Version", QStringLiteral("1.0")));
    cp.atributo(QStringLiteral("TranspInternac"), txt(*f, "TranspInternac"));
    cp.opcional(QStringLiteral("EntradaSalidaMerc"), txt(*f, "EntradaSalidaMerc"));
    cp.opcional(QStringLiteral("ViaEntradaSalida"), txt(*f, "ViaEntradaSalida"));
    if (m_tipoCP == kFederal || m_tipoCP == kFerroviario)
        cp.atributo(QStringLiteral("TotalDistRec"), general(num(*f, "TotalDistRec")));
}

ElementoCP Lector10::domicilio(const Fila &d)
{
    ElementoCP e = elemento("Domicilio");
    e.atributo(QStringLiteral("Calle"), txt(d, "Calle"));
    for (const char *c : {"NumeroExterior", "NumeroInterior", "Colonia", "Localidad", "Referencia", "Municipio"})
        e.opcional(QString::fromLatin1(c), txt(d, c));
    for (const char *c : {"Estado", "Pais", "CodigoPostal"})
        e.atributo(QString::fromLatin1(c), txt(d, c));
    return e;
}

void Lector10::ubicaciones(ElementoCP &cp)
{
    if (fallado())
        return;
    static const QString kDomicilio = QStringLiteral(
        "Calle, NumeroExterior, NumeroInterior, Colonia, Localidad, Referencia, Municipio, Estado, Pais, CodigoPostal");
    ElementoCP lista = elemento("Ubicaciones", true);
    const QList<Fila> us = filas(QStringLiteral("PartidaUbicaciones, TipoEstacion, DistanciaRecorrida"),
                                 QStringLiteral("CP_UBICACIONES"), QStringLiteral("PartidaUbicaciones"));
    for (const Fila &u : us) {
        const auto partida = corto(valorDe(u, "PartidaUbicaciones"), QStringLiteral("El número de una ubicación"), false);
        if (!partida)
            return;
        // Whole kilometres: the stored two decimals rounded half to even.
        const Decimal km = num(u, "DistanciaRecorrida").round(2).roundBankers(0);
        const auto distancia = corto(QVariant(km.toString(0)), QStringLiteral("La distancia recorrida"), true);
        if (!distancia)
            return;
        ElementoCP e = elemento("Ubicacion", true);
        e.opcional(QStringLiteral("TipoEstacion"), txt(u, "TipoEstacion"));
        if (*distancia >= 1)
            e.atributo(QStringLiteral("DistanciaRecorrida"), QString::number(*distancia));

        const QString conUbic = QStringLiteral("AND PartidaUbic = ?");
        const auto o = primera(QStringLiteral("IDOrigen, RFCRemitente, NombreRemitente, NumRegIdTrib, ResidenciaFiscal, NumEstacion, "
                                              "NombreEstacion, NavegacionTrafico, FechaSalida"),
                               QStringLiteral("CP_U_UBICACIONORIGEN"), QStringLiteral("PartidaUbicOrig"), conUbic, {*partida});
        if (o && !fecha(*o, "FechaSalida").isEmpty()) {
            ElementoCP x = elemento("Origen");
            for (const char *c : {"IDOrigen", "RFCRemitente", "NombreRemitente", "NumRegIdTrib", "ResidenciaFiscal", "NumEstacion",
                                  "NombreEstacion", "NavegacionTrafico"})
                x.opcional(QString::fromLatin1(c), txt(*o, c));
            x.atributo(QStringLiteral("FechaHoraSalida"), fecha(*o, "FechaSalida"));
            e.hijos << x;
        }
        const auto d = primera(QStringLiteral("IDDestino, RFCDestinatario, NombreDestinatario, NumRegIdTrib, ResidenciaFiscal, "
                                              "NumEstacion, NombreEstacion, NavegacionTrafico, FechaHoraProgLlegada"),
                               QStringLiteral("CP_U_UBICACIONDESTINO"), QStringLiteral("PartidaUbicDest"), conUbic, {*partida});
        if (d && !fecha(*d, "FechaHoraProgLlegada").isEmpty()) {
            ElementoCP x = elemento("Destino");
            for (const char *c : {"IDDestino", "RFCDestinatario", "NombreDestinatario", "NumRegIdTrib", "ResidenciaFiscal",
                                  "NumEstacion", "NombreEstacion", "NavegacionTrafico"})
                x.opcional(QString::fromLatin1(c), txt(*d, c));
            x.atributo(QStringLiteral("FechaHoraProgLlegada"), fecha(*d, "FechaHoraProgLlegada"));
            e.hijos << x;
        }
        const auto dom = primera(kDomicilio, QStringLiteral("CP_U_UBICACIONDOMICILIO"),
                                 QStringLiteral("PartidaUbicDomic"), conUbic, {*partida});
        if (dom && !txt(*dom, "Calle").isEmpty())
            e.hijos << domicilio(*dom);
        lista.hijos << e;
    }
    cp.hijos << lista;
}

void Lector10::mercancias(ElementoCP &cp)
{
    if (fallado())
        return;
    ElementoCP ms = elemento("Mercancias", true);
    const bool aereoOTren = m_tipoCP == kAereo || m_tipoCP == kFerroviario;
    const bool ingresoOTraslado = m_tipo == u"I" || m_tipo == u"T";
    if (const auto t = primera(QStringLiteral("PesoBrutoTotal, UnidadPeso, PesoNetoTotal, NumTotalMercancias, CargoPorTasacion"),
                               QStringLiteral("CP_MERCANCIAS"))) {
        const Decimal bruto = num(*t, "PesoBrutoTotal").round(3);
        const Decimal neto = num(*t, "PesoNetoTotal").round(3);
        const Decimal cargo = num(*t, "CargoPorTasacion").round(2);
        const auto total = corto(valorDe(*t, "NumTotalMercancias"), QStringLiteral("El número total de mercancías"), true);
        if (!total)
            return;
        if (aereoOTren && ingresoOTraslado && !bruto.isZero())
            ms.atributo(QStringLiteral("PesoBrutoTotal"), bruto.toString(3));
        if (aereoOTren)
            ms.opcional(QStringLiteral("UnidadPeso"), txt(*t, "UnidadPeso"));
        if (!neto.isZero())
            ms.atributo(QStringLiteral("PesoNetoTotal"), neto.toString(3));
        ms.atributo(QStringLiteral("NumTotalMercancias"), QString::number(*total));
        if (!cargo.isZero())
            ms.atributo(QStringLiteral("CargoPorTasacion"), cargo.toString(2));
    }
    const qint64 destinos = cuenta(QStringLiteral("CP_U_UBICACIONDESTINO"));
    // The document's own lines decide some attributes of a transfer.
    const qint64 lineas = cuenta(m_tipo == u"I" ? QStringLiteral("DETFAC") : QStringLiteral("DETTRASLADOS"));

    const QList<Fila> lista = filas(QStringLiteral("PartidaMercancia, BienesTransp, ClaveSTCC, Descripcion, Cantidad, ClaveUnidad, "
                                                   "Unidad, Dimensiones, MaterialPeligroso, CveMaterialPeligroso, Embalaje, "
                                                   "DescripEmbalaje, PesoEnKg, ValorMercancia, Moneda, FraccionArancelaria, "
                                                   "UUIDComercioExt"),
                                    QStringLiteral("CP_M_MERCANCIA"), QStringLiteral("PartidaMercancia"));
    for (const Fila &f : lista) {
        const auto partida = corto(valorDe(f, "PartidaMercancia"), QStringLiteral("El número de una mercancía"), true);
        if (!partida)
            return;
        ElementoCP m = elemento("Mercancia");
        const QString bienes = txt(f, "BienesTransp");
        const bool conBienes = !bienes.isEmpty();
        if (conBienes && (m_tipo != u"T" || lineas >= 2))
            m.atributo(QStringLiteral("BienesTransp"), bienes);
        m.opcional(QStringLiteral("ClaveSTCC"), txt(f, "ClaveSTCC"));
        if (m_tipo == u"I" || (m_tipo == u"T" && conBienes))
            m.opcional(QStringLiteral("Descripcion"), corte(txt(f, "Descripcion"), 1000));
        if (m_tipo == u"I" || (m_tipo == u"T" && conBienes) || lineas >= 2)
            m.atributo(QStringLiteral("Cantidad"), num(f, "Cantidad").toString(6));
        if (conBienes && ingresoOTraslado)
            m.opcional(QStringLiteral("ClaveUnidad"), txt(f, "ClaveUnidad"));
        m.opcional(QStringLiteral("Unidad"), corte(txt(f, "Unidad"), 20));
        for (const char *c : {"Dimensiones", "MaterialPeligroso", "CveMaterialPeligroso", "Embalaje"})
            m.opcional(QString::fromLatin1(c), txt(f, c));
        m.opcional(QStringLiteral("DescripEmbalaje"), corte(txt(f, "DescripEmbalaje"), 100));
        m.atributo(QStringLiteral("PesoEnKg"), num(f, "PesoEnKg").toString(3));
        const Decimal valor = num(f, "ValorMercancia");
        if (!valor.isZero())
            m.atributo(QStringLiteral("ValorMercancia"), general(valor));
        for (const char *c : {"Moneda", "FraccionArancelaria", "UUIDComercioExt"})
            m.opcional(QString::fromLatin1(c), txt(f, c));

        // A line with quantity rows, and every maritime line, keeps its end
        // line; the quantities are written only when there is more than one
        // destination.
        const QList<Fila> cs = filas(QStringLiteral("PartidaMercCantTransp, Cantidad, IDOrigen, IDDestino"),
                                     QStringLiteral("CP_M_MERCANCIACANTIDADTRANSPORTA"), QStringLiteral("PartidaMercCantTransp"),
                                     QStringLiteral("AND PartidaMercancia = ?"), {*partida});
        m.conCierre = m_tipoCP == kMaritimo || !cs.isEmpty();
        if (destinos > 1) {
            for (const Fila &c : cs) {
                if (!corto(valorDe(c, "PartidaMercCantTransp"), QStringLiteral("El número de una cantidad transportada"), true))
                    return;
                ElementoCP x = elemento("CantidadTransporta");
                x.atributo(QStringLiteral("Cantidad"), num(c, "Cantidad").toString(6));
                x.atributo(QStringLiteral("IDOrigen"), txt(c, "IDOrigen"));
                x.atributo(QStringLiteral("IDDestino"), txt(c, "IDDestino"));
                m.hijos << x;
            }
        }
        if (m_tipoCP == kMaritimo) {
            if (const auto d = primera(QStringLiteral("UnidadPeso, PesoBruto, PesoNeto, PesoTara, NumPiezas"),
                                       QStringLiteral("CP_M_MERCANCIADETALLEMERCANCIA"), {}, QStringLiteral("AND PartidaMercancia = ?"),
                                       {*partida})) {
                const auto piezas = corto(valorDe(*d, "NumPiezas"), QStringLiteral("El número de piezas"), true);
                if (!piezas)
                    return;
                ElementoCP x = elemento("DetalleMercancia");
                x.atributo(QStringLiteral("UnidadPeso"), cero(*d, "UnidadPeso"));
                for (const char *c : {"PesoBruto", "PesoNeto", "PesoTara"})
                    x.atributo(QString::fromLatin1(c), num(*d, c).toString(3));
                x.atributo(QStringLiteral("NumPiezas"), QString::number(*piezas));
                m.hijos << x;
            }
        }
        ms.hijos << m;
    }

    if (m_tipoCP == kFederal)
        autotransporte(ms);
    else if (m_tipoCP == kAereo)
        aereo(ms);
    else if (m_tipoCP == kMaritimo)
        maritimo(ms);
    else if (m_tipoCP == kFerroviario)
        ferroviario(ms);
    cp.hijos << ms;
}

void Lector10::autotransporte(ElementoCP &ms)
{
    // Trailers without their motor row would stand outside any element:
    // without the row the node is left out whole.
    const auto f = primera(QStringLiteral("PermSCT, NumPermisoSCT, NombreAseg, NumPolizaSeg"), QStringLiteral("CP_M_AUTOTRANSPORTEFEDERAL"));
    if (!f)
        return;
    ElementoCP a = elemento("AutotransporteFederal");
    m_permSCT = txt(*f, "PermSCT");
    a.atributo(QStringLiteral("PermSCT"), m_permSCT);
    a.atributo(QStringLiteral("NumPermisoSCT"), corte(txt(*f, "NumPermisoSCT"), 50));
    a.atributo(QStringLiteral("NombreAseg"), corte(txt(*f, "NombreAseg"), 50));
    a.opcional(QStringLiteral("NumPolizaSeguro"), corte(cero(*f, "NumPolizaSeg"), 30));
    a.conCierre = !m_permSCT.isEmpty() || m_remolques > 0;
    if (!m_permSCT.isEmpty()) {
        if (const auto v = primera(QStringLiteral("ConfigVehicular, PlacasVM, AnioModeloV"),
                                   QStringLiteral("CP_M_AUTOTRANSPORTEFEDERALIDENTIFICACIONVEHICULAR"))) {
            ElementoCP x = elemento("IdentificacionVehicular");
            x.atributo(QStringLiteral("ConfigVehicular"), cero(*v, "ConfigVehicular"));
            x.atributo(QStringLiteral("PlacaVM"), txt(*v, "PlacasVM"));
            x.atributo(QStringLiteral("AnioModeloVM"), txt(*v, "AnioModeloV"));
            a.hijos << x;
        }
    }
    if (m_remolques > 0) {
        ElementoCP rs = elemento("Remolques", true);
        for (const Fila &r : filas(QStringLiteral("SubTipoRem, Placas"), QStringLiteral("CP_M_AUTOTRANSPORTEFEDERALREMOLQUES"))) {
            ElementoCP x = elemento("Remolque");
            x.atributo(QStringLiteral("SubTipoRem"), cero(r, "SubTipoRem"));
            x.atributo(QStringLiteral("Placa"), cero(r, "Placas"));
            rs.hijos << x;
        }
        a.hijos << rs;
    }
    ms.hijos << a;
}

void Lector10::aereo(ElementoCP &ms)
{
    const auto f = primera(QStringLiteral("PermSCT, NumPermisoSCT, MatriculaAeronave, NombreAseg, NumPolizaSeguro, NumeroGuia, "
                                          "LugarContrato, RFCTransportista, CodigoTransportista, NumRegIdTribTranspor, "
                                          "ResidenciaFiscalTranspor, NombreTransportista, RFCEmbarcador, NumRegIdTribEmbarc, "
                                          "ResidenciaFiscalEmbarc, NombreEmbarcador"),
                           QStringLiteral("CP_M_TRANSPORTEAEREO"));
    if (!f)
        return;
    ElementoCP a = elemento("TransporteAereo");
    a.atributo(QStringLiteral("PermSCT"), txt(*f, "PermSCT"));
    a.atributo(QStringLiteral("NumPermisoSCT"), corte(txt(*f, "NumPermisoSCT"), 50));
    a.atributo(QStringLiteral("MatriculaAeronave"), corte(txt(*f, "MatriculaAeronave"), 10));
    a.opcional(QStringLiteral("NombreAseg"), corte(cero(*f, "NombreAseg"), 50));
    a.opcional(QStringLiteral("NumPolizaSeguro"), corte(txt(*f, "NumPolizaSeguro"), 30));
    a.atributo(QStringLiteral("NumeroGuia"), corte(txt(*f, "NumeroGuia"), 15));
    a.opcional(QStringLiteral("LugarContrato"), txt(*f, "LugarContrato"));
    a.opcional(QStringLiteral("RFCTransportista"), txt(*f, "RFCTransportista"));
    a.atributo(QStringLiteral("CodigoTransportista"), txt(*f, "CodigoTransportista"));
    a.opcional(QStringLiteral("NumRegIdTribTranspor"), corte(txt(*f, "NumRegIdTribTranspor"), 40));
    a.opcional(QStringLiteral("ResidenciaFiscalTranspor"), txt(*f, "ResidenciaFiscalTranspor"));
    a.opcional(QStringLiteral("NombreTransportista"), corte(cero(*f, "NombreTransportista"), 254));
    a.opcional(QStringLiteral("RFCEmbarcador"), cero(*f, "RFCEmbarcador"));
    a.opcional(QStringLiteral("NumRegIdTribEmbarc"), corte(txt(*f, "NumRegIdTribEmbarc"), 40));
    a.opcional(QStringLiteral("ResidenciaFiscalEmbarc"), txt(*f, "ResidenciaFiscalEmbarc"));
    a.opcional(QStringLiteral("NombreEmbarcador"), corte(txt(*f, "NombreEmbarcador"), 254));
    ms.hijos << a;
}

void Lector10::maritimo(ElementoCP &ms)
{
    // Without the vessel row its containers would stand outside any
    // element: the node is left out whole.
    const auto f = primera(QStringLiteral("PermSCT, NumPermisoSCT, NombreAseg, NumPolizaSeguro, TipoEmbarcacion, Matricula, NumeroOMI, "
                                          "AnioEmbarcacion, NombreEmbarcacion, NacionalidadEmbarc, UnidadesDeArqBruto, TipoCarga, "
                                          "NumCertITC, Eslora, Manga, Calado, LineaNaviera, NombreAgenteNaviero, "
                                          "NumAutorizacioNaviero, NumViaje, NumConocEmbarc"),
                           QStringLiteral("CP_M_TRANSPORTEMARITIMO"));
    if (!f)
        return;
    const auto anio = corto(valorDe(*f, "AnioEmbarcacion"), QStringLiteral("El año de la embarcación"), true);
    if (!anio)
        return;
    ElementoCP t = elemento("TransporteMaritimo", true);
    t.opcional(QStringLiteral("PermSCT"), txt(*f, "PermSCT"));
    t.opcional(QStringLiteral("NumPermisoSCT"), corte(txt(*f, "NumPermisoSCT"), 30));
    t.opcional(QStringLiteral("NombreAseg"), corte(txt(*f, "NombreAseg"), 50));
    t.opcional(QStringLiteral("NumPolizaSeguro"), corte(txt(*f, "NumPolizaSeguro"), 30));
    for (const char *c : {"TipoEmbarcacion", "Matricula", "NumeroOMI"})
        t.atributo(QString::fromLatin1(c), txt(*f, c));
    if (*anio > 0)
        t.atributo(QStringLiteral("AnioEmbarcacion"), QString::number(*anio));
    t.opcional(QStringLiteral("NombreEmbarc"), corte(txt(*f, "NombreEmbarcacion"), 30));
    t.atributo(QStringLiteral("NacionalidadEmbarc"), txt(*f, "NacionalidadEmbarc"));
    t.atributo(QStringLiteral("UnidadesDeArqBruto"), num(*f, "UnidadesDeArqBruto").toString(3));
    t.atributo(QStringLiteral("TipoCarga"), txt(*f, "TipoCarga"));
    t.atributo(QStringLiteral("NumCertITC"), txt(*f, "NumCertITC"));
    for (const char *c : {"Eslora", "Manga", "Calado"}) {
        const Decimal d = num(*f, c);
        if (d > Decimal())
            t.atributo(QString::fromLatin1(c), d.toString(2));
    }
    t.opcional(QStringLiteral("LineaNaviera"), txt(*f, "LineaNaviera"));
    t.atributo(QStringLiteral("NombreAgenteNaviero"), txt(*f, "NombreAgenteNaviero"));
    t.atributo(QStringLiteral("NumAutorizacionNaviero"), txt(*f, "NumAutorizacioNaviero"));
    t.opcional(QStringLiteral("NumViaje"), txt(*f, "NumViaje"));
    t.opcional(QStringLiteral("NumConocEmbarc"), txt(*f, "NumConocEmbarc"));
    for (const Fila &c : filas(QStringLiteral("MatriculaContenedor, TipoContenedor, NumPrecinto"),
                               QStringLiteral("CP_M_TRANSPORTEMARITIMOCONTENEDOR"))) {
        ElementoCP x = elemento("Contenedor");
        x.atributo(QStringLiteral("MatriculaContenedor"), txt(c, "MatriculaContenedor"));
        x.atributo(QStringLiteral("TipoContenedor"), txt(c, "TipoContenedor"));
        x.opcional(QStringLiteral("NumPrecinto"), txt(c, "NumPrecinto"));
        t.hijos << x;
    }
    ms.hijos << t;
}

void Lector10::ferroviario(ElementoCP &ms)
{
    const auto f = primera(QStringLiteral("TipoDeServicio, NombreAseg, NumPolizaSeguro, Concesionario"),
                           QStringLiteral("CP_M_TRANSPORTEFERROVIARIO"));
    if (!f)
        return;
    ElementoCP t = elemento("TransporteFerroviario", true);
    t.atributo(QStringLiteral("TipoDeServicio"), txt(*f, "TipoDeServicio"));
    t.opcional(QStringLiteral("NombreAseg"), corte(txt(*f, "NombreAseg"), 50));
    t.opcional(QStringLiteral("NumPolizaSeguro"), corte(txt(*f, "NumPolizaSeguro"), 30));
    t.opcional(QStringLiteral("Concesionario"), cero(*f, "Concesionario"));
    for (const Fila &d : filas(QStringLiteral("TipoDeDerechosDePaso, KilometrajePagado"), QStringLiteral("CP_M_TRANSPORTEFERROVIARIODERECHOSDEPASO"))) {
        ElementoCP x = elemento("DerechosDePaso");
        x.atributo(QStringLiteral("TipoDerechoDePaso"), txt(d, "TipoDeDerechosDePaso"));
        x.atributo(QStringLiteral("KilometrajePagado"), num(d, "KilometrajePagado").toString(2));
        t.hijos << x;
    }
    // One car, holding every car container of the document.
    if (const auto c = primera(QStringLiteral("TipoCarro, MatriculaCarro, GuiaCarro, ToneladasNetasCarro"),
                               QStringLiteral("CP_M_TRANSPORTEFERROVIARIOCARRO"))) {
        ElementoCP carro = elemento("Carro", true);
        carro.atributo(QStringLiteral("TipoCarro"), txt(*c, "TipoCarro"));
        carro.atributo(QStringLiteral("MatriculaCarro"), corte(txt(*c, "MatriculaCarro"), 15));
        carro.atributo(QStringLiteral("GuiaCarro"), corte(txt(*c, "GuiaCarro"), 15));
        carro.atributo(QStringLiteral("ToneladasNetasCarro"), num(*c, "ToneladasNetasCarro").toString(3));
        for (const Fila &k : filas(QStringLiteral("TipoContenedor, PesoContenedorVacio, PesoNetoMercancia"),
                                   QStringLiteral("CP_M_TRANSPORTEFERROVIARIOCARROCONTENEDOR"))) {
            ElementoCP x = elemento("Contenedor");
            x.atributo(QStringLiteral("TipoContenedor"), txt(k, "TipoContenedor"));
            x.atributo(QStringLiteral("PesoContenedorVacio"), num(k, "PesoContenedorVacio").toString(3));
            x.atributo(QStringLiteral("PesoNetoMercancia"), num(k, "PesoNetoMercancia").toString(3));
            carro.hijos << x;
        }
        t.hijos << carro;
    }
    ms.hijos << t;
}

void Lector10::figura(ElementoCP &padre, const char *nombre, const Fila &f, const char *partida, const char *rfcCol,
                      const char *licencia, const char *nombreCol, const char *idTribCol, const char *residenciaCol,
                      bool esOperador, const QString &tablaDomicilio)
{
    const auto linea = corto(valorDe(f, partida), QStringLiteral("El número de una figura de transporte"), false);
    if (!linea)
        return;
    const QString rfc = txt(f, rfcCol), idTrib = txt(f, idTribCol), residencia = txt(f, residenciaCol);
    ElementoCP e = elemento(nombre);
    // The operator's RFC follows its residence; the others' their own value.
    if (esOperador ? residencia == u"MEX" : !rfc.isEmpty())
        e.atributo(QString::fromLatin1(rfcCol), rfc);
    if (licencia)
        e.opcional(QString::fromLatin1(licencia), txt(f, licencia));
    e.opcional(QString::fromLatin1(nombreCol), txt(f, nombreCol));
    if (!residencia.isEmpty() && residencia != u"MEX" && rfc.isEmpty())
        e.atributo(QString::fromLatin1(idTribCol), idTrib);
    if (rfc.isEmpty() && !idTrib.isEmpty())
        e.opcional(QString::fromLatin1(residenciaCol), residencia);
    const auto d = primera(QStringLiteral("Calle, NumeroExterior, NumeroInterior, Colonia, Localidad, Referencia, Municipio, Estado, "
                                          "Pais, CodigoPostal"),
                           tablaDomicilio, QLatin1String(partida), QStringLiteral("AND %1 = ?").arg(QLatin1String(partida)), {*linea});
    // A domicile row, with or without its street, keeps the end line.
    e.conCierre = d.has_value();
    if (d && !txt(*d, "Calle").isEmpty())
        e.hijos << domicilio(*d);
    padre.hijos << e;
}

void Lector10::figuras(ElementoCP &cp)
{
    if (fallado())
        return;
    ElementoCP ft = elemento("FiguraTransporte", true);
    if (const auto k = primera(QStringLiteral("CveTransporte"), QStringLiteral("CP_FIGURATRANSPORTE")))
        ft.atributo(QStringLiteral("CveTransporte"), cero(*k, "CveTransporte"));

    // Operators only for motor transport with its permit type.
    if (!m_permSCT.isEmpty()) {
        ElementoCP ops = elemento("Operadores", true);
        for (const Fila &f : filas(QStringLiteral("PartidaFTOperad, RFCOperador, NumLicencia, NombreOperador, NumRegIdTribOperador, "
                                                  "ResidenciaFiscalOperador"),
                                   QStringLiteral("CP_FT_OPERADORES")))
            figura(ops, "Operador", f, "PartidaFTOperad", "RFCOperador", "NumLicencia", "NombreOperador", "NumRegIdTribOperador",
                   "ResidenciaFiscalOperador", true, QStringLiteral("CP_FT_OPERADORESDOMICILIO"));
        // The SAT takes no operators' list without an operator.
        if (ops.hijos.isEmpty() && !fallado())
            m_fallo = QStringLiteral("el autotransporte federal tiene el tipo de permiso %1 y ningún operador en CP_FT_OPERADORES; "
                                     "el SAT no acepta la lista de operadores vacía.")
                          .arg(m_permSCT);
        ft.hijos << ops;
    }
    struct Tipo {
        const char *elemento, *tabla, *partida, *rfc, *nombre, *idTrib, *residencia, *domicilio;
        bool soloIngreso;
    };
    static const Tipo kTipos[] = {
        {"Propietario", "CP_FT_PROPIETARIO", "PartidaFTProp", "RFCPropietario", "NombrePropietario", "NumRegIdTribPropietario",
         "ResidenciaFiscalPropietario", "CP_FT_PROPIETARIODOMICILIO", true},
        {"Arrendatario", "CP_FT_ARRENDATARIO", "PartidaFTArrend", "RFCArrendatario", "NombreArrendatario",
         "NumRegIdTribArrendatario", "ResidenciaFiscalArrendatario", "CP_FT_ARRENDATARIODOMICILIO", false},
        {"Notificado", "CP_FT_NOTIFICADO", "PartidaFTNotif", "RFCNotificado", "NombreNotificado", "NumRegIdTribNotificado",
         "ResidenciaFiscalNotificado", "CP_FT_NOTIFICADODOMICILIO", false},
    };
    for (const Tipo &t : kTipos) {
        if (t.soloIngreso && m_tipo != u"I")
            continue;
        const QString cols = QStringLiteral("%1, %2, %3, %4, %5").arg(QLatin1String(t.partida), QLatin1String(t.rfc), QLatin1String(t.nombre),
                                                                     QLatin1String(t.idTrib), QLatin1String(t.residencia));
        for (const Fila &f : filas(cols, QString::fromLatin1(t.tabla)))
            figura(ft, t.elemento, f, t.partida, t.rfc, nullptr, t.nombre, t.idTrib, t.residencia, false,
                   QString::fromLatin1(t.domicilio));
    }
    cp.hijos << ft;
}

} // namespace

std::shared_ptr<const ElementoCP> ArbolCartaPorte10(db::Db &db, const QString &serie, qint32 folio, const QString &tipoDeComprobante,
                                                    QString *error)
{
    Lector10 l(db, serie, folio, tipoDeComprobante);
    auto raiz = l.cargar();
    if (raiz)
        sangrar(*raiz, 1);
    if (!raiz && error)
        *error = QStringLiteral("No se pudo leer la Carta Porte 1.0 del documento %1: %2").arg(serie + QString::number(folio), l.fallo());
    return raiz;
}

} // namespace nuv::cartaporte
