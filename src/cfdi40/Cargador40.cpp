#include "cfdi40/Cargador40.h"

#include "cfdi40/Complementos40.h"
#include "cfdi40/Detallista40.h"
#include "cfdi40/LineaFija40.h"
#include "cfdi40/LoteGeneracion40.h"
#include "cfdi40/ReservaDocumento.h"
#include "cfdi40/ReglasSat40.h"
#include "platform/crypto/Encoding.h"
#include "platform/db/Db.h"
#include "platform/settings/LoteAjustes.h"
#include "platform/text/Trim.h"
#include "shell/common/Columnas.h"
#include "shell/common/TextCleanup.h"
#include "signing/Sello.h"
#include "signing/db/RegistroSeries.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace nuv::cfdi40 {

using text::vbTrim;

std::optional<TablasDocumento> TablasPorTipoDocumento(const QString &tipo)
{
    // Five kinds, looked through in turn: most differ in length already.
    static const std::array<std::pair<QString, TablasDocumento>, 5> tablas{{
        {QStringLiteral("Facturas"), {QStringLiteral("FACTURAS"), QStringLiteral("DETFAC")}},
        {QStringLiteral("NotasCred"), {QStringLiteral("NOTASCRED"), QStringLiteral("DETNCRED")}},
        {QStringLiteral("NotasCargo"), {QStringLiteral("NOTASCARGO"), QStringLiteral("DETNCARGO")}},
        {QStringLiteral("NotasDesc"), {QStringLiteral("NOTASDESC"), QStringLiteral("DETNDESC")}},
        {QStringLiteral("Traslados"), {QStringLiteral("TRASLADOS"), QStringLiteral("DETTRASLADOS")}},
    }};
    for (const auto &[clave, deEse] : tablas)
        if (clave == tipo)
            return deEse;
    return std::nullopt;
}

bool EsPublicoGeneral(const QString &rfc, const QString &nombre)
{
    return rfc == u"XAXX010101000" && nombre == u"PUBLICO EN GENERAL";
}

QString ClaveImpuesto(const QString &s)
{
    QString k = normalizarEspacios(s);
    bool num = !k.isEmpty();
    for (const QChar ch : k)
        num = num && ch.isDigit();
    return num && k.size() < 3 ? k.rightJustified(3, u'0') : k;
}

QVariant FilaLeida::value(QAnyStringView c) const
{
    const int i = columnas ? columnas->indexOf(c) : -1;
    return i < 0 ? QVariant() : valores.at(i);
}

namespace {

FilaLeida filaActual(const db::Query &q, const std::shared_ptr<const db::ResultColumns> &columnas)
{
    FilaLeida f;
    f.columnas = columnas;
    const int n = columnas->count();
    f.valores.reserve(n);
    for (int i = 0; i < n; ++i)
        f.valores.append(q.value(i));
    return f;
}

} // namespace

QList<FilaLeida> LeerFilas(db::Query &q)
{
    QList<FilaLeida> out;
    std::shared_ptr<const db::ResultColumns> columnas; // worked out with the first row
    while (q.ok() && q.next()) {
        if (!columnas)
            columnas = q.columns();
        out.append(filaActual(q, columnas));
    }
    return out;
}

namespace {

// Free text as both texts carry it: cleaned, blanks collapsed, trimmed.
QString limpio(const QString &s)
{
    return normalizarEspacios(shell::LimpiarTextoXML(s));
}

// Keys and codes: only the blanks go.
QString clave(const QString &s)
{
    return normalizarEspacios(s);
}

// Issuer and receiver RFC and name: in capitals, trimmed, never cleaned (the
// cadena collapses their blanks as the SAT's transform does).
QString nombreParte(const QString &s)
{
    return vbTrim(s.toUpper());
}

QString claveImpuesto(const QString &s) { return ClaveImpuesto(s); }


Decimal numero(const db::Query &q, QAnyStringView col)
{
    return Decimal::fromVariant(q.value(col));
}

// The SAT catalogues a document's keys are checked against.
enum class Catalogo { TipoDeComprobante, FormaPago, MetodoPago, Exportacion, RegimenFiscal, Impuesto, ClaveProdServ,
                      ClaveUnidad, ObjetoImp, Cuantos };
struct DatosCatalogo {
    DatosCatalogo(QString t, QString c, QString q)
        : tabla(std::move(t)), columna(std::move(c)), que(std::move(q)),
          sql(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(columna, tabla))
    {
    }
    QString tabla, columna, que;
    QString sql; // the key's look-up
};
const DatosCatalogo &datosCatalogo(Catalogo c)
{
    static const DatosCatalogo datos[] = {
        {QStringLiteral("CAT_TIPODECOMPROBANTE"), QStringLiteral("C_TIPODECOMPROBANTE"), QStringLiteral("tipo de comprobante")},
        {QStringLiteral("CAT_FORMAPAGO"), QStringLiteral("C_FORMAPAGO"), QStringLiteral("forma de pago")},
        {QStringLiteral("CAT_METODOPAGO"), QStringLiteral("C_METODOPAGO"), QStringLiteral("método de pago")},
        {QStringLiteral("CAT_EXPORTACION"), QStringLiteral("C_EXPORTACION"), QStringLiteral("exportación")},
        {QStringLiteral("CAT_REGIMENFISCAL"), QStringLiteral("C_REGIMENFISCAL"), QStringLiteral("régimen fiscal del emisor")},
        {QStringLiteral("CAT_IMPUESTO"), QStringLiteral("C_IMPUESTO"), QStringLiteral("impuesto")},
        {QStringLiteral("CAT_CLAVEPRODSERV"), QStringLiteral("C_CLAVEPRODSERV"), QStringLiteral("producto o servicio")},
        {QStringLiteral("CAT_CLAVEUNIDAD"), QStringLiteral("C_CLAVEUNIDAD"), QStringLiteral("unidad")},
        {QStringLiteral("CAT_OBJETOIMP"), QStringLiteral("C_OBJETOIMP"), QStringLiteral("objeto de impuesto")},
    };
    static_assert(std::size(datos) == size_t(Catalogo::Cuantos));
    return datos[size_t(c)];
}

// Keys found in the SAT catalogues while a LoteGeneracion40 is open on this
// thread, for the connection and schema they were read with.
// The same holds for what every document of the batch reads alike: the
// issuer, the branches' postal codes, the series records and the series'
// credentials (their passwords wiped when the batch ends).
struct CatalogosDelLote {
    const db::Db *conexion = nullptr;
    quint64 epoca = 0;
    // Per catalogue: key -> key as stored, and the last few stored texts
    // asked for with what they gave (documents of a batch mostly repeat
    // their keys, a few per catalogue).
    struct Claves {
        QHash<QString, QString> porClave;
        // leidaUtf8: the same stored text as its UTF-8 bytes, so that a
        // SQLite column is recognised in place, before it is decoded.
        struct Reciente {
            QString leida, clave;
            QByteArray leidaUtf8;
        };
        std::array<Reciente, 4> recientes;
        size_t siguiente = 0;
        const QString *reciente(const QString &leida) const
        {
            for (const Reciente &r : recientes)
                if (!r.clave.isEmpty() && r.leida == leida)
                    return &r.clave;
            return nullptr;
        }
        // Equal bytes decode to the equal text, so a hit here is a hit
        // above; bytes that are not valid UTF-8 never match (their text
        // was re-encoded) and take the look-up by text.
        const QString *reciente(QByteArrayView leidaUtf8) const
        {
            for (const Reciente &r : recientes)
                if (!r.clave.isEmpty() && r.leidaUtf8 == leidaUtf8)
                    return &r.clave;
            return nullptr;
        }
        void recuerda(const QString &leida, const QString &clave)
        {
            recientes[siguiente] = {leida, clave, leida.toUtf8()};
            siguiente = (siguiente + 1) % recientes.size();
        }
    };
    std::array<Claves, size_t(Catalogo::Cuantos)> claves;
    QHash<QString, std::pair<QString, int>> monedas;
    std::optional<Emisor> emisor; // without its regime, which is the document's
    QHash<QString, std::optional<QString>> cpSucursal; // nothing: no such branch
    QHash<QString, signing::SerieCsd> series;
    // The series' credentials by what decides them: the registry they came
    // from and the record's key file, certificate and password as stored.
    // A batch uses a few series: they are looked through in turn.
    struct Credencial {
        const signing::RegistroSeries *registro;
        QString serie, archivo, archivoCer, clave;
        signing::CredencialesSerie valor;
        bool de(const signing::RegistroSeries &r, const signing::SerieCsd &s) const
        {
            return registro == &r && serie == s.serie && archivo == s.archivo && archivoCer == s.archivoCer
                && clave == s.clave;
        }
    };
    std::vector<Credencial> credenciales;
    std::unique_ptr<CatalogosReglas> reglas; // the SAT rules' catalogue values
    std::optional<QList<RegistroComplemento>> complementos; // the complement loaders in order
    // The capture's checks: (catalogue in catalogs40's numbering, value)
    // found in their catalogue.
    QSet<std::pair<int, QString>> enCatalogo;
    // The printouts' catalogue texts found, by what asked for them.
    QHash<QString, QString> textosImpresos;

    ~CatalogosDelLote() { olvidaCredenciales(); }
    void olvidaCredenciales()
    {
        for (auto &c : credenciales)
            crypto::cleanse(c.valor.password);
        credenciales.clear();
    }
    void para(const db::Db &db)
    {
        if (conexion != &db || epoca != db.schemaEpoch()) {
            claves.fill({});
            monedas.clear();
            emisor.reset();
            cpSucursal.clear();
            series.clear();
            olvidaCredenciales();
            reglas.reset();
            enCatalogo.clear();
            textosImpresos.clear();
            conexion = &db;
            epoca = db.schemaEpoch();
        }
    }
};
thread_local CatalogosDelLote *t_catalogos = nullptr;

class Lector {
public:
    Lector(db::Db &db, const QString &serie, qint32 folio, DocumentoCargado &r)
        : m_db(db), m_serie(serie), m_folio(folio), m_r(r), m_delDocumento{m_serie, m_folio}
    {
    }

    void error(const QString &e) { m_r.errores << e; }

    // Catalogue key as the catalogue holds it; refused when it is not there.
    QString catalogo(Catalogo cat, const QString &valor)
    {
        // A batch's keys serve every document of it.
        CatalogosDelLote::Claves *lote = nullptr;
        if (t_catalogos) {
            t_catalogos->para(m_db);
            lote = &t_catalogos->claves[size_t(cat)];
            if (const QString *k = lote->reciente(valor))
                return *k;
        }
        const QString v = clave(valor);
        if (v.isEmpty())
            return {};
        if (lote) {
            if (const auto it = lote->porClave.constFind(v); it != lote->porClave.constEnd()) {
                lote->recuerda(valor, *it);
                return *it;
            }
        }
        const DatosCatalogo &d = datosCatalogo(cat);
        const std::pair<QString, QString> cacheKey{d.tabla, v};
        if (const auto it = m_cache.constFind(cacheKey); it != m_cache.constEnd())
            return *it;
        db::Query q = m_db.query(d.sql, {v});
        QString out;
        if (!q.ok())
            error(QStringLiteral("No se pudo consultar el catálogo %1: %2").arg(d.tabla, q.error()));
        else if (q.next())
            out = clave(q.text(0));
        else
            error(QStringLiteral("La clave \"%1\" de %2 no está en el catálogo %3.").arg(v, d.que, d.tabla));
        m_cache.insert(cacheKey, out);
        if (lote && !out.isEmpty()) {
            lote->porClave.insert(v, out);
            lote->recuerda(valor, out);
        }
        return out;
    }

    // The same for a column of a row being read: within a batch a key seen
    // lately is known from the column's stored bytes, without decoding them.
    QString catalogo(Catalogo cat, const db::Query &q, int columna)
    {
        if (t_catalogos) {
            t_catalogos->para(m_db);
            if (const auto crudo = q.utf8Text(columna))
                if (const QString *k = t_catalogos->claves[size_t(cat)].reciente(*crudo))
                    return *k;
        }
        return catalogo(cat, q.text(columna));
    }

    db::Query consulta(const QString &sql, const QVariantList &params = {})
    {
        db::Query q = m_db.query(sql, params);
        if (!q.ok())
            error(QStringLiteral("No se pudo leer el documento: %1").arg(q.error()));
        return q;
    }

    // The document's series and folio, bound alike by every read of its rows.
    db::Query delDocumento(const QString &sql) { return consulta(sql, m_delDocumento); }

private:
    db::Db &m_db;
    QString m_serie;
    qint32 m_folio;
    DocumentoCargado &m_r;
    QVariantList m_delDocumento;
    QHash<std::pair<QString, QString>, QString> m_cache;
};

struct FilaImpuesto {
    qint64 control = 0;
    bool traslado = true;
    ImpuestoConcepto imp;
};
bool antesEnLineas(const FilaImpuesto &a, const FilaImpuesto &b) { return a.control < b.control; }

} // namespace

void CargarImpuestosLocales(db::Db &db, const QString &serie, qint32 folio, Comprobante40 &c, bool limpiar,
                            QStringList *errores, bool nuloFalta)
{
    auto desc = [limpiar](const QString &t) { return limpiar ? limpio(t) : t; };
    db::Query q = db.query(QStringLiteral(
        "SELECT VERSION, TOTALTRASLADADOS, IMPORTETRASLADADOS, TASATRASLADADOS, DESCTRASLADADOS, TOTALRETENCIONES, "
        "IMPORTERETENCIONES, TASARETENCIONES, DESCRETENCIONES FROM IMPLOCALES WHERE SERIE = ? AND FOLIO = ? "
        "ORDER BY TOTALRETENCIONES, DESCRETENCIONES, DESCTRASLADADOS"), {serie, folio});
    if (!q.ok())
        errores->append(QStringLiteral("No se pudo leer el documento: %1").arg(q.error()));
    while (q.ok() && q.next()) {
        if (!c.impuestosLocales) {
            c.impuestosLocales = ImpuestosLocales{};
            if (!q.isNull("VERSION"))
                c.impuestosLocales->version = limpiar ? clave(q.text("VERSION")) : q.text("VERSION");
        }
        ImpuestosLocales &l = *c.impuestosLocales;
        if (!limpiar && nuloFalta && (q.isNull("IMPORTERETENCIONES") || q.isNull("IMPORTETRASLADADOS")))
            errores->append(QStringLiteral("Falta el importe de un impuesto local del documento."));
        const Decimal impRet = numero(q, "IMPORTERETENCIONES");
        const Decimal impTra = numero(q, "IMPORTETRASLADADOS");
        l.totalRetenciones += impRet;
        l.totalTraslados += impTra;
        if (!numero(q, "TOTALRETENCIONES").isZero() && !impRet.isZero())
            l.retenciones.append({desc(q.text("DESCRETENCIONES")), numero(q, "TASARETENCIONES"), impRet});
        if (!numero(q, "TOTALTRASLADADOS").isZero() && !impTra.isZero())
            l.traslados.append({desc(q.text("DESCTRASLADADOS")), numero(q, "TASATRASLADADOS"), impTra});
    }
}

void CargarINE(db::Db &db, const QString &serie, qint32 folio, Comprobante40 &c, QStringList *errores, bool comoGuardado)
{
    const auto valor = [comoGuardado](const db::Query &q, const char *col) { return comoGuardado ? q.text(col) : clave(q.text(col)); };
    db::Query q = db.query(QStringLiteral(
        "SELECT TIPOPROCESO, TIPOCOMITE, CONTABILIDAD, CLAVEENTIDAD, AMBITO, IDCONTABILIDAD FROM REGINE "
        "WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA"), {serie, folio});
    if (!q.ok())
        errores->append(QStringLiteral("No se pudo leer el documento: %1").arg(q.error()));
    bool nacional = false;
    while (q.ok() && q.next()) {
        if (!c.ine) {
            INE n;
            n.tipoProceso = valor(q, "TIPOPROCESO");
            const QString comite = valor(q, "TIPOCOMITE");
            const bool ordinario = n.tipoProceso == u"Ordinario";
            nacional = comite == u"Ejecutivo Nacional";
            if (ordinario)
                n.tipoComite = comite;
            if (ordinario && nacional)
                n.idContabilidad = valor(q, "CONTABILIDAD");
            // A 3.3 document without its committee names no states.
            if (comoGuardado && q.isNull("TIPOCOMITE"))
                nacional = true;
            c.ine = n;
        }
        if (nacional)
            continue;
        EntidadINE e;
        e.claveEntidad = valor(q, "CLAVEENTIDAD");
        // Older captures stored Querétaro as QTO; the SAT's key is QUE. A 3.3
        // document was sealed with its key as stored.
        if (!comoGuardado && e.claveEntidad == u"QTO")
            e.claveEntidad = QStringLiteral("QUE");
        // A 3.3 document's Null process passes no test: no scope.
        if (valor(q, "TIPOPROCESO") != u"Ordinario" && !(comoGuardado && q.isNull("TIPOPROCESO")))
            e.ambito = valor(q, "AMBITO");
        e.idContabilidad = valor(q, "IDCONTABILIDAD");
        c.ine->entidades.append(e);
    }
    c.raizIne = q.ok() && !c.ine;
}

namespace {

// The loaders of the complements in their order in the document.
QList<RegistroComplemento> registrosEnOrden()
{
    QList<RegistroComplemento> registros = ComplementosRegistrados40();
    registros.append({OrdenComplemento::Detallista, {}, [](db::Db &b, const QString &s, qint32 f, const Comprobante40 &, QString *e) {
                          return CargarDetallista40(b, s, f, e);
                      }});
    std::stable_sort(registros.begin(), registros.end(), [](const auto &a, const auto &b) { return a.orden < b.orden; });
    return registros;
}

// conDetallista false: the document is known to have no detallista rows.
bool cargarComplementos(db::Db &db, const QString &serie, qint32 folio, const QString &complemento, Comprobante40 &c,
                        QStringList *errores, bool conDetallista)
{
    bool atendido = !EsCodigoDeComplemento40(complemento);
    // Modules register their complements at start-up: a batch works them out once.
    std::optional<QList<RegistroComplemento>> propios;
    if (!t_catalogos)
        propios = registrosEnOrden();
    else if (!t_catalogos->complementos)
        t_catalogos->complementos = registrosEnOrden();
    const QList<RegistroComplemento> &registros = propios ? *propios : *t_catalogos->complementos;
    for (const RegistroComplemento &reg : registros) {
        const bool porCodigo = reg.codigos.contains(complemento);
        if (!reg.codigos.isEmpty() && !porCodigo)
            continue;
        if (!conDetallista && reg.orden == OrdenComplemento::Detallista && reg.codigos.isEmpty())
            continue;
        atendido = atendido || porCodigo;
        QString e;
        auto nodo = reg.cargar(db, serie, folio, c, &e);
        if (!e.isEmpty())
            errores->append(e);
        else if (nodo && reg.enCadaConcepto)
            for (Concepto &k : c.conceptos)
                k.complementoConcepto = nodo;
        else if (nodo)
            c.complementos.append(nodo);
    }
    return atendido;
}

} // namespace

bool CargarComplementosRegistrados(db::Db &db, const QString &serie, qint32 folio, const QString &complemento,
                                   Comprobante40 &c, QStringList *errores)
{
    return cargarComplementos(db, serie, folio, complemento, c, errores, true);
}

namespace {

// The header's columns, in the order its statement reads them.
enum ColumnaEncabezado : int {
    hSucursal, hFecha, hFormaPago, hMoneda, hTipoCambio, hSubTotal, hDescuento, hTotal, hTipoDeComprobante, hMetodoPago,
    hLugarExpedicion, hRegimen, hConfirmacion, hExportacion, hComplemento, hCompRelacionados, hTotalRetenidos,
    hTotalTrasladados, hVersionCfdi, hRfc, hNombre, hCp, hNumRegIdTrib, hResidenciaFiscal, hRegimenFiscalReceptor,
    hUsoCfdi, hColumnas
};
constexpr const char *kColumnasEncabezado[] = {
    "SUCURSAL", "FECHA", "FORMAPAGO", "MONEDA", "TIPOCAMBIO", "SUBTOTAL", "DESCUENTO", "TOTAL", "TIPODECOMPROBANTE",
    "METODOPAGO", "LUGAREXPEDICION", "REGIMEN", "CONFIRMACION", "EXPORTACION", "COMPLEMENTO", "COMP_RELACIONADOS",
    "TOTALIMPUESTOSRETENIDOS", "TOTALIMPUESTOSTRASLADADOS", "VERSIONCFDI", "RFC", "NOMBRE", "CP", "NUMREGIDTRIB",
    "RESIDENCIAFISCAL", "REGIMENFISCALRECEPTOR", "USOCFDI"};
static_assert(std::size(kColumnasEncabezado) == size_t(hColumnas));

// Tables most documents have no rows in. The header's statement tells
// whether this one has (a column each after the header's own), and they are
// read only then. A table missing from the database is not probed (-1): its
// read reports it as always.
struct Sondas {
    quint64 epoca = 0;
    int aduana = -1, locales = -1, detallista = -1, electronica = -1;
    int cuantas = 0;
    QString columnas;
    // The probes' values come first, then the header's own.
    QVariantList parametros(const QString &serie, qint32 folio) const
    {
        QVariantList p;
        p.reserve(2 * (cuantas + 1));
        for (int i = 0; i <= cuantas; ++i)
            p << serie << folio;
        return p;
    }
};

// Worked out once while this connection's schema stays.
Sondas sondasDe(db::Db &db)
{
    thread_local Sondas vistas;
    if (vistas.epoca != db.schemaEpoch()) {
        Sondas n;
        const auto agrega = [&](const QString &tabla, QLatin1String condicion, int &indice) {
            if (!db.tableExists(tabla))
                return;
            indice = n.cuantas++;
            n.columnas += QStringLiteral(", EXISTS(SELECT 1 FROM %1 WHERE SERIE = ? AND FOLIO = ?%2)").arg(tabla, condicion);
        };
        agrega(QStringLiteral("DATOSADUANALES"), {}, n.aduana);
        agrega(QStringLiteral("IMPLOCALES"), {}, n.locales);
        // The rows the detallista complement is read from.
        agrega(QStringLiteral("ADDENDA"), QLatin1String(" AND NOMBREADDENDA = 'LIVERPOOL'"), n.detallista);
        // The electronic-data row, which Generate asks for from this same read.
        agrega(QStringLiteral("DATOSELECTRONICA"), {}, n.electronica);
        n.epoca = db.schemaEpoch();
        vistas = n;
    }
    return vistas;
}

// The statement texts of a document's tables, formed once per table while
// the schema stays.
QString sqlDeTabla(const QString &tabla, quint64 epoca, const std::function<QString()> &forma)
{
    thread_local quint64 vista = 0;
    thread_local QHash<QString, QString> textos;
    if (vista != epoca) {
        textos.clear();
        vista = epoca;
    }
    auto it = textos.constFind(tabla);
    if (it == textos.constEnd())
        it = textos.insert(tabla, forma());
    return *it;
}

} // namespace

namespace {

// What the steps of a document's load share: where it is read from, what it
// has read and the document being formed.
struct CargaDocumento {
    db::Db &db;
    const QString &serie;
    qint32 folio;
    const QString &doc;
    DocumentoCargado &r;
    Lector &L;
    Comprobante40 &c;
};

// The series record and the tables its documents live in.
bool leerSerie(CargaDocumento &d)
{
    QString e;
    std::optional<signing::SerieCsd> s;
    if (t_catalogos) {
        t_catalogos->para(d.db);
        if (const auto it = t_catalogos->series.constFind(d.serie); it != t_catalogos->series.constEnd())
            s = *it;
    }
    if (!s) {
        s = signing::LeerSerieCsd(d.db, d.serie, &e);
        if (s && t_catalogos)
            t_catalogos->series.insert(d.serie, *s);
    }
    if (!s) {
        d.L.error(e.isEmpty() ? QStringLiteral("La serie %1 no está configurada.").arg(d.serie) : e);
        return false;
    }
    d.r.serie = {s->tipoDocumento, s->ruta, clave(s->certificado), s};
    const auto t = TablasPorTipoDocumento(d.r.serie.tipoDocumento);
    if (!t) {
        d.L.error(QStringLiteral("La serie %1 no es de facturas, notas o traslados (\"%2\").")
                      .arg(d.serie, d.r.serie.tipoDocumento));
        return false;
    }
    d.r.tablas = *t;
    return true;
}

// Opens the header's row, with whether the document has rows in the tables
// most documents have none in; false when there is none.
bool abrirEncabezado(CargaDocumento &d, const Sondas &sondas, db::Query &hq)
{
    const QString sqlH = sqlDeTabla(d.r.tablas.encabezado, sondas.epoca, [&] {
        QStringList columnas;
        for (const char *n : kColumnasEncabezado)
            columnas << QLatin1String(n);
        return QStringLiteral("SELECT %1%2 FROM %3 WHERE SERIE = ? AND FOLIO = ?")
            .arg(columnas.join(QStringLiteral(", ")), sondas.columnas, d.r.tablas.encabezado);
    });
    hq = d.L.consulta(sqlH, sondas.parametros(d.serie, d.folio));
    if (!hq.ok())
        return false;
    if (!hq.next()) {
        d.L.error(QStringLiteral("No existe el documento %1 en %2.").arg(d.doc, d.r.tablas.encabezado));
        return false;
    }
    return true;
}

// A document without a payment method is written without one, on credit.
// The SAT stamps no income or expense without FormaPago, and a document
// carrying the payment-receipt complement has none written: it is refused.
void leerFormaYMetodoDePago(CargaDocumento &d, const db::Query &h)
{
    Comprobante40 &c = d.c;
    const QString formaPago = h.text(hFormaPago);
    if (d.r.complemento == u"RECEPCION_DE_PAGOS")
        d.L.error(QStringLiteral("El documento %1 lleva el complemento RECEPCION_DE_PAGOS, que no escribe su forma de pago.")
                      .arg(d.doc));
    else if (clave(formaPago).isEmpty())
        d.L.error(QStringLiteral("Falta la forma de pago del documento %1.").arg(d.doc));
    else
        c.formaPago = d.L.catalogo(Catalogo::FormaPago, formaPago);
    c.metodoPago = d.L.catalogo(Catalogo::MetodoPago, h, hMetodoPago);
    c.condicionesDePago = c.metodoPago == u"PUE" ? QStringLiteral("CONTADO") : QStringLiteral("CREDITO");
}

// Currency and its decimals.
void leerMoneda(CargaDocumento &d, const db::Query &h)
{
    Comprobante40 &c = d.c;
    const QString m = clave(h.text(hMoneda));
    const std::pair<QString, int> *leida = nullptr;
    if (t_catalogos) {
        t_catalogos->para(d.db);
        if (const auto it = t_catalogos->monedas.constFind(m); it != t_catalogos->monedas.constEnd())
            leida = &*it;
    }
    if (leida) {
        c.moneda = leida->first;
        c.decimales = leida->second;
        return;
    }
    db::Query q = d.L.consulta(QStringLiteral("SELECT C_MONEDA, DECIMALES FROM CAT_MONEDA WHERE C_MONEDA = ?"), {m});
    if (q.ok() && q.next() && !q.isNull("DECIMALES")) {
        c.moneda = clave(q.text("C_MONEDA"));
        c.decimales = static_cast<int>(q.integer("DECIMALES"));
        if (t_catalogos)
            t_catalogos->monedas.insert(m, {c.moneda, c.decimales});
    } else if (q.ok()) {
        d.L.error(QStringLiteral("La moneda \"%1\" no está en el catálogo CAT_MONEDA o no tiene decimales.").arg(m));
    }
}

void leerImportes(CargaDocumento &d, const db::Query &h, bool tp)
{
    Comprobante40 &c = d.c;
    c.subTotal = h.decimal(hSubTotal);
    c.total = h.decimal(hTotal);
    if (!tp && h.decimal(hDescuento) > Decimal(0))
        c.descuento = h.decimal(hDescuento);
    if (!c.moneda.isEmpty() && c.moneda != u"MXN" && c.moneda != u"XXX") {
        const Decimal tc = h.decimal(hTipoCambio);
        if (tc <= Decimal(0))
            d.L.error(QStringLiteral("Falta el tipo de cambio de la moneda %1.").arg(c.moneda));
        else
            c.tipoCambio = tc;
    }
}

// Place of issue: the branch's postal code, or the document's when the branch has "0".
void leerLugarExpedicion(CargaDocumento &d, const db::Query &h)
{
    Comprobante40 &c = d.c;
    const QString &sucursal = c.sucursal;
    std::optional<std::optional<QString>> cp;
    if (t_catalogos)
        if (const auto it = t_catalogos->cpSucursal.constFind(sucursal); it != t_catalogos->cpSucursal.constEnd())
            cp = *it;
    if (!cp) {
        // A header's branch as stored may carry trailing blanks (an
        // imported cell as read); it is still that branch.
        db::Query q = d.L.consulta(
            QStringLiteral("SELECT CP FROM SUCURSALES WHERE ") + db::Dialect::equalsPadded(QStringLiteral("SUCURSAL")),
            {h.value(hSucursal)});
        if (q.ok()) {
            cp = q.next() ? std::optional(q.text("CP")) : std::nullopt;
            if (t_catalogos)
                t_catalogos->cpSucursal.insert(sucursal, *cp);
        }
    }
    if (cp && *cp)
        c.lugarExpedicion = clave(**cp == u"0" ? h.text(hLugarExpedicion) : **cp);
    else if (cp)
        d.L.error(QStringLiteral("La sucursal %1 del documento no existe.").arg(sucursal));
}

// A global invoice's period; gives the periodicity as stored.
QString leerInformacionGlobal(CargaDocumento &d)
{
    QString periodicidad;
    db::Query q = d.L.delDocumento(
        QStringLiteral("SELECT PERIODICIDAD, MESES, %1 FROM INFORMACIONGLOBAL WHERE SERIE = ? AND FOLIO = ?")
            .arg(shell::columnas::kAnio));
    if (q.ok() && q.next()) {
        periodicidad = q.text("PERIODICIDAD");
        d.c.informacionGlobal = InformacionGlobal{clave(periodicidad), clave(q.text("MESES")), clave(q.value(2).toString())};
    } else if (q.ok()) {
        d.L.error(QStringLiteral("Falta la información global (periodicidad, meses y año) de la factura global %1.").arg(d.doc));
    }
    return periodicidad;
}

// Related CFDIs, one node per relation type.
void leerRelacionados(CargaDocumento &d)
{
    Comprobante40 &c = d.c;
    db::Query q = d.L.delDocumento(QStringLiteral(
        "SELECT TIPORELACION, UUID FROM COMP_RELACIONADOS WHERE SERIE = ? AND FOLIO = ? ORDER BY TIPORELACION, UUID"));
    while (q.ok() && q.next()) {
        const QString tipo = clave(q.text("TIPORELACION"));
        if (c.relacionados.isEmpty() || c.relacionados.last().tipoRelacion != tipo)
            c.relacionados.append({tipo, {}});
        c.relacionados.last().uuids.append(clave(q.text("UUID")));
    }
}

void leerEmisor(CargaDocumento &d, const QString &periodicidad, const QString &regimen)
{
    Comprobante40 &c = d.c;
    std::optional<Emisor> emisor = t_catalogos ? t_catalogos->emisor : std::nullopt;
    if (!emisor) {
        db::Query q = d.L.consulta(QStringLiteral("SELECT RFC, Denominacion, FacAtrAdquirente FROM VARSIS"));
        const QList<FilaLeida> filas = LeerFilas(q);
        if (!filas.isEmpty()) {
            const FilaLeida &f = filas.first();
            emisor.emplace();
            emisor->rfc = nombreParte(f.text(0));
            emisor->nombre = nombreParte(f.text(1));
            if (!f.text(2).isEmpty())
                emisor->facAtrAdquirente = clave(f.text(2));
            if (t_catalogos)
                t_catalogos->emisor = emisor;
        } else if (q.ok()) {
            d.L.error(QStringLiteral("Faltan los datos del emisor (VARSIS)."));
        }
    }
    if (emisor)
        c.emisor = *emisor;
    c.emisor.regimenFiscal = periodicidad == u"05" ? QStringLiteral("621") : regimen;
    // The bimonthly period is for individuals of the Régimen de
    // Incorporación Fiscal (621): a company cannot issue it.
    if (clave(periodicidad) == u"05" && c.emisor.rfc.size() == 12)
        d.L.error(kMsgBimestralEmpresa.arg(c.emisor.rfc));
}

// The receiver as stored; the comparisons use the stored text.
struct ReceptorLeido {
    QString rfc, nombre;
    bool global = false;   // the general public
    bool generico = false; // a generic RFC
};

void armarReceptor(CargaDocumento &d, const db::Query &h, const ReceptorLeido &leido)
{
    Receptor &rc = d.c.receptor;
    rc.rfc = nombreParte(leido.rfc);
    rc.nombre = nombreParte(leido.nombre);
    rc.domicilioFiscal = leido.generico ? d.c.lugarExpedicion : limpio(h.text(hCp));
    const QString &comp = d.r.complemento;
    if (!leido.global && (comp == u"CExterior" || comp == u"CExterior2.0" || leido.rfc == u"XEXX010101000")) {
        const QString res = limpio(h.text(hResidenciaFiscal));
        const QString num = limpio(h.text(hNumRegIdTrib));
        if (!res.isEmpty() && !num.isEmpty()) {
            rc.residenciaFiscal = res;
            rc.numRegIdTrib = num;
        }
    }
    rc.regimenFiscal = leido.generico ? QStringLiteral("616") : clave(h.text(hRegimenFiscalReceptor));
    rc.usoCFDI = leido.global ? QStringLiteral("S01") : limpio(h.text(hUsoCfdi));
}

// Line taxes of the whole document, ordered by line id; a line's own keep
// their order.
QList<FilaImpuesto> leerImpuestosDeLineas(CargaDocumento &d)
{
    QList<FilaImpuesto> impuestos;
    impuestos.reserve(8); // a document's lines carry a few taxes each
    // The columns by their place in the statement.
    enum { iControl, iRetencionOTraslado, iBase, iImpuesto, iTipoFactor, iTasaOCuota, iImporte };
    db::Query q = d.L.delDocumento(QStringLiteral(
        "SELECT CONTROL, RETENCIONOTRASLADO, BASE, IMPUESTO, TIPOFACTOR, TASAOCUOTA, IMPORTE FROM IMPUESTOS "
        "WHERE SERIE = ? AND FOLIO = ? ORDER BY CONTROL, RETENCIONOTRASLADO, IMPUESTO, TIPOFACTOR, TASAOCUOTA, BASE"));
    while (q.ok() && q.next()) {
        FilaImpuesto f;
        f.control = q.value(iControl).toLongLong();
        const QString tipo = clave(q.text(iRetencionOTraslado));
        if (tipo != u"Traslado" && tipo != u"Retencion") {
            d.L.error(QStringLiteral("Un impuesto del documento %1 no es traslado ni retención (\"%2\").").arg(d.doc, tipo));
            continue;
        }
        f.traslado = tipo == u"Traslado";
        f.imp.base = q.decimal(iBase);
        f.imp.impuesto = claveImpuesto(d.L.catalogo(Catalogo::Impuesto, q, iImpuesto));
        f.imp.tipoFactor = limpio(q.text(iTipoFactor));
        if (!f.traslado || f.imp.tipoFactor == u"Tasa" || f.imp.tipoFactor == u"Cuota") {
            f.imp.tasaOCuota = q.decimal(iTasaOCuota);
            f.imp.importe = q.decimal(iImporte);
        }
        impuestos.append(std::move(f));
    }
    if (!std::is_sorted(impuestos.cbegin(), impuestos.cend(), antesEnLineas))
        std::stable_sort(impuestos.begin(), impuestos.end(), antesEnLineas);
    return impuestos;
}

// Customs numbers of the whole document, by line id.
QMultiMap<qint64, QString> leerPedimentos(CargaDocumento &d)
{
    QMultiMap<qint64, QString> pedimentos;
    db::Query q = d.L.delDocumento(QStringLiteral(
        "SELECT CONTROL, NOPEDIMENTOCONCATENADO FROM DATOSADUANALES WHERE SERIE = ? AND FOLIO = ? "
        "ORDER BY CONTROL, NOPEDIMENTOCONCATENADO"));
    while (q.ok() && q.next())
        pedimentos.insert(q.integer(0), vbTrim(q.text(1)));
    return pedimentos;
}

// The taxes the concepts carry, added up for the summary.
struct SumaImpuestos {
    std::map<QString, Decimal> retenidos;
    std::map<std::tuple<QString, QString, Decimal>, TrasladoResumen> trasladados;

    void agrega(const Concepto &k)
    {
        for (const auto &t : k.traslados) {
            auto &g = trasladados[{t.impuesto, t.tipoFactor, t.tasaOCuota.value_or(Decimal(0))}];
            g.impuesto = t.impuesto;
            g.tipoFactor = t.tipoFactor;
            g.base += t.base;
            if (t.tasaOCuota) {
                g.tasaOCuota = t.tasaOCuota;
                g.importe = g.importe.value_or(Decimal(0)) + t.importe.value_or(Decimal(0));
            }
        }
        for (const auto &t : k.retenciones)
            retenidos[t.impuesto] += t.importe.value_or(Decimal(0));
    }
};

// What the concepts are read against.
struct LineasDelDocumento {
    const QList<FilaImpuesto> &impuestos;
    const QMultiMap<qint64, QString> &pedimentos;
    bool global = false;
};

// The detail's columns by their place in its statement.
enum ColumnaDetalle : int {
    dPartida, dArticulo, dDescripcion, dCantidad, dUnidad, dPrecio, dImporte, dDescuentoArt, dControl, dClaveProdServ,
    dClaveUnidad, dClavePredial, dObjetoImp
};

// A detail row's own values, then what the document's kind sets on it.
Concepto leerConcepto(Lector &L, const db::Query &q, const LineaFija &fija)
{
    Concepto k;
    k.claveProdServ = L.catalogo(Catalogo::ClaveProdServ, q, dClaveProdServ);
    k.claveUnidad = limpio(L.catalogo(Catalogo::ClaveUnidad, q, dClaveUnidad));
    k.objetoImp = L.catalogo(Catalogo::ObjetoImp, q, dObjetoImp);
    k.noIdentificacion = limpio(q.text(dArticulo));
    k.valorUnitario = q.decimal(dPrecio);
    k.importe = q.decimal(dImporte);
    if (q.decimal(dDescuentoArt) > Decimal(0))
        k.descuento = q.decimal(dDescuentoArt);
    if (!fija.unaOperacion) {
        k.cantidad = q.decimal(dCantidad);
        k.unidad = limpio(q.text(dUnidad));
        k.descripcion = limpio(q.text(dDescripcion));
    }
    // Foreign-trade documents drop the customs numbers only.
    k.cuentaPredial = clave(q.text(dClavePredial));
    AplicaLineaFija(fija, k);
    return k;
}

// The line's taxes and customs numbers, by its line id.
void asignarImpuestosYPedimentos(Concepto &k, qint64 control, const LineasDelDocumento &lineas, const LineaFija &fija)
{
    if (k.objetoImp == u"02") {
        FilaImpuesto buscada;
        buscada.control = control;
        const auto [desde, hasta] =
            std::equal_range(lineas.impuestos.cbegin(), lineas.impuestos.cend(), buscada, antesEnLineas);
        for (auto it = desde; it != hasta; ++it) {
            if (it->traslado)
                k.traslados.append(it->imp);
            else if (!fija.sinRetenciones)
                k.retenciones.append(it->imp);
        }
    }
    if (!fija.sinAduana && !lineas.pedimentos.isEmpty()) {
        const QStringList p = lineas.pedimentos.values(control);
        for (auto it = p.crbegin(); it != p.crend(); ++it)
            k.pedimentos.append(*it);
    }
}

// Concepts, in line order.
void leerConceptos(CargaDocumento &d, quint64 epoca, const LineasDelDocumento &lineas, SumaImpuestos &suma)
{
    Comprobante40 &c = d.c;
    db::Query q = d.L.delDocumento(sqlDeTabla(d.r.tablas.detalle, epoca, [&] {
        return QStringLiteral("SELECT PARTIDA, ARTICULO, DESCRIPCION, CANTIDAD, UNIDAD, PRECIO, IMPORTE, DESCUENTOART, "
                              "CONTROL, CLAVEPRODSERV, CLAVEUNIDAD, CLAVEPREDIAL, OBJETOIMP FROM %1 WHERE SERIE = ? AND "
                              "FOLIO = ? ORDER BY PARTIDA")
            .arg(d.r.tablas.detalle);
    }));
    const LineaFija fija = LineaFijaDelDocumento(lineas.global, c.tipoDeComprobante, d.r.complemento);
    while (q.ok() && q.next()) {
        Concepto k = leerConcepto(d.L, q, fija);
        const qint64 control = q.value(dControl).toLongLong();
        asignarImpuestosYPedimentos(k, control, lineas, fija);
        suma.agrega(k);
        c.conceptos.append(std::move(k));
    }
}

// Tax summary (not on transfers or payments).
void armarResumenImpuestos(Comprobante40 &c, const db::Query &h, const SumaImpuestos &suma)
{
    if (suma.retenidos.empty() && suma.trasladados.empty())
        return;
    ResumenImpuestos s;
    for (const auto &[imp, importe] : suma.retenidos)
        s.retenciones.append({imp, importe});
    bool gravado = false;
    for (const auto &[k, g] : suma.trasladados) {
        s.traslados.append(g);
        gravado = gravado || g.importe.has_value();
    }
    if (!s.retenciones.isEmpty())
        s.totalRetenidos = h.decimal(hTotalRetenidos);
    if (gravado)
        s.totalTrasladados = h.decimal(hTotalTrasladados);
    c.impuestos = s;
}

// The complements, read after the header's statement is closed.
void leerComplementosDelDocumento(CargaDocumento &d, bool conLocales, bool conDetallista)
{
    DocumentoCargado &r = d.r;
    if (conLocales)
        CargarImpuestosLocales(d.db, d.serie, d.folio, d.c, true, &r.errores);
    if (vbTrim(r.complemento) == u"INE")
        CargarINE(d.db, d.serie, d.folio, d.c, &r.errores);
    if (!cargarComplementos(d.db, d.serie, d.folio, r.complemento, d.c, &r.errores, conDetallista))
        d.L.error(QStringLiteral("El complemento %1 del documento %2 todavía no se puede generar en CFDI 4.0.")
                      .arg(r.complemento, d.doc));
}

} // namespace

DocumentoCargado CargarComprobante40(db::Db &db, const QString &serieArg, qint32 folio)
{
    DocumentoCargado r;
    const QString serie = vbTrim(serieArg);
    const QString doc = serie + QString::number(folio);
    Lector L(db, serie, folio, r);
    Comprobante40 c;
    CargaDocumento d{db, serie, folio, doc, r, L, c};

    if (!leerSerie(d))
        return r;
    c.serie = serie;
    c.folio = folio;
    c.noCertificado = r.serie.certificado;

    const Sondas sondas = sondasDe(db);
    db::Query hq;
    if (!abrirEncabezado(d, sondas, hq))
        return r;
    // Its values are read from the row in place (the statement stays open
    // while the rest of the document is read).
    const db::Query &h = hq;
    c.fecha = h.dateTime(int(hFecha));
    c.sucursal = h.text(hSucursal);
    // A table without a probe is read as always.
    const auto tieneFilas = [&](int sonda) { return sonda < 0 || h.integer(hColumnas + sonda) != 0; };
    const bool conAduana = tieneFilas(sondas.aduana);
    const bool conLocales = tieneFilas(sondas.locales);
    const bool conDetallista = tieneFilas(sondas.detallista);
    if (sondas.electronica >= 0)
        r.conFilaElectronica = tieneFilas(sondas.electronica);
    const QString version = clave(h.text(hVersionCfdi));
    if (!version.isEmpty() && version != u"4.0")
        L.error(QStringLiteral("El documento %1 es de la versión %2 del CFDI.").arg(doc, version));
    c.tipoDeComprobante = L.catalogo(Catalogo::TipoDeComprobante, h, hTipoDeComprobante);
    const bool tp = c.tipoDeComprobante == u"T" || c.tipoDeComprobante == u"P";
    r.complemento = h.text(hComplemento);

    if (!tp)
        leerFormaYMetodoDePago(d, h);
    leerMoneda(d, h);
    leerImportes(d, h, tp);
    c.exportacion = L.catalogo(Catalogo::Exportacion, h, hExportacion);
    c.confirmacion = clave(h.text(hConfirmacion));
    const QString regimen = L.catalogo(Catalogo::RegimenFiscal, h, hRegimen);
    leerLugarExpedicion(d, h);

    ReceptorLeido receptor;
    receptor.rfc = h.text(hRfc);
    receptor.nombre = h.text(hNombre);
    receptor.global = EsPublicoGeneral(receptor.rfc, receptor.nombre);
    receptor.generico = receptor.rfc == u"XAXX010101000" || receptor.rfc == u"XEXX010101000";

    const QString periodicidad = receptor.global ? leerInformacionGlobal(d) : QString();
    if (h.value(hCompRelacionados).toLongLong() == 1)
        leerRelacionados(d);
    leerEmisor(d, periodicidad, regimen);
    armarReceptor(d, h, receptor);

    const QList<FilaImpuesto> impuestos = leerImpuestosDeLineas(d);
    const QMultiMap<qint64, QString> pedimentos = conAduana ? leerPedimentos(d) : QMultiMap<qint64, QString>();
    SumaImpuestos suma;
    leerConceptos(d, sondas.epoca, {impuestos, pedimentos, receptor.global}, suma);
    if (!tp)
        armarResumenImpuestos(c, h, suma);

    // The header is read: its statement goes before the complements' loaders run.
    hq = db::Query();
    leerComplementosDelDocumento(d, conLocales, conDetallista);

    if (r.errores.isEmpty())
        r.comprobante = std::move(c);
    if (r.errores.size() > 1)
        r.errores.removeDuplicates();
    return r;
}

std::optional<signing::CredencialesSerie> CredencialesSerie40(db::Db &db, const signing::RegistroSeries &registro,
                                                              const signing::SerieCsd &serie, QString *error)
{
    if (!t_catalogos)
        return registro.credenciales(serie, error);
    t_catalogos->para(db);
    // The record as stored and the registry's folder decide the credentials.
    auto &vistas = t_catalogos->credenciales;
    for (const auto &v : vistas)
        if (v.de(registro, serie))
            return v.valor;
    auto c = registro.credenciales(serie, error);
    if (c)
        vistas.push_back({&registro, serie.serie, serie.archivo, serie.archivoCer, serie.clave, *c});
    return c;
}

namespace {
thread_local LoteGeneracion40 *t_lote40 = nullptr;
}

LoteGeneracion40::LoteGeneracion40(AlcanceLote40 alcance)
    : m_ajustes(std::make_unique<settings::LoteAjustes>()), m_sellos(std::make_unique<signing::LoteSellos>()),
      m_commits(std::make_unique<db::SyncBatch>()), m_exterior(t_lote40), m_unDocumento(alcance == AlcanceLote40::UnDocumento)
{
    if (!m_exterior) {
        t_catalogos = new CatalogosDelLote;
        t_lote40 = this;
    }
}

LoteGeneracion40::~LoteGeneracion40()
{
    if (!m_terminado)
        terminar();
    if (!m_exterior) {
        delete t_catalogos;
        t_catalogos = nullptr;
    }
}

bool LoteGeneracion40Abierto() { return t_lote40 != nullptr; }

bool LoteGeneracion40DeUnDocumento() { return t_lote40 && t_lote40->m_unDocumento; }

const CatalogosReglas *CatalogosReglasDelLote40(db::Db &db)
{
    if (!t_catalogos)
        return nullptr;
    t_catalogos->para(db);
    if (!t_catalogos->reglas)
        t_catalogos->reglas = CatalogosReglasDeBase(db);
    return t_catalogos->reglas.get();
}

bool ClaveVistaEnLote40(db::Db &db, int catalogo, const QString &valor)
{
    if (!t_catalogos)
        return false;
    t_catalogos->para(db);
    return t_catalogos->enCatalogo.contains({catalogo, valor});
}

void RecuerdaClaveEnLote40(db::Db &db, int catalogo, const QString &valor)
{
    if (!t_catalogos)
        return;
    t_catalogos->para(db);
    t_catalogos->enCatalogo.insert({catalogo, valor});
}

std::optional<QString> TextoCatalogoDelLote40(db::Db &db, const QString &pregunta)
{
    if (!t_catalogos)
        return std::nullopt;
    t_catalogos->para(db);
    const auto it = t_catalogos->textosImpresos.constFind(pregunta);
    if (it == t_catalogos->textosImpresos.cend())
        return std::nullopt;
    return *it;
}

void RecuerdaTextoCatalogoEnLote40(db::Db &db, const QString &pregunta, const QString &texto)
{
    if (!t_catalogos)
        return;
    t_catalogos->para(db);
    t_catalogos->textosImpresos.insert(pregunta, texto);
}

bool AlTerminarLote40(db::Db &db, std::function<bool(QStringList *)> paso)
{
    if (!t_lote40)
        return false;
    t_lote40->m_pendientes.push_back({&db, std::move(paso)});
    return true;
}

void ConservarEnLote40(std::unique_ptr<ReservaDocumento> reserva)
{
    if (t_lote40 && reserva)
        t_lote40->m_reservas.push_back(std::move(reserva));
}

bool LoteGeneracion40::terminar(QString *error)
{
    if (m_terminado)
        return true;
    m_terminado = true;
    if (t_lote40 == this)
        t_lote40 = nullptr;
    std::vector<Pendiente> pendientes = std::move(m_pendientes);
    m_pendientes.clear();
    // Whatever happens below, the batch's commits end on the disk, and then
    // its documents are let go of.
    struct AlDisco {
        db::SyncBatch &commits;
        std::vector<std::unique_ptr<ReservaDocumento>> reservas;
        ~AlDisco()
        {
            commits.finish();
            ReservaDocumento::soltar(reservas);
        }
    } alDisco{*m_commits, std::move(m_reservas)};
    m_reservas.clear();
    // The files first: a row is stored only once its file is on the disk.
    if (!m_archivos.terminar(error))
        return false;
    std::vector<db::Db *> conexiones;
    for (const Pendiente &p : pendientes)
        if (std::find(conexiones.begin(), conexiones.end(), p.db) == conexiones.end())
            conexiones.push_back(p.db);
    for (db::Db *db : conexiones) {
        QStringList errores;
        db::Transaction tx(*db);
        bool ok = tx.ok();
        if (!ok)
            errores << db->lastError();
        for (const Pendiente &p : pendientes)
            if (ok && p.db == db)
                ok = p.paso(&errores);
        if (ok && !tx.commit()) {
            ok = false;
            errores << db->lastError();
        }
        if (!ok) {
            tx.rollback();
            errores.removeAll(QString());
            if (error)
                *error = QStringLiteral("No se guardaron los documentos generados del lote: %1").arg(errores.join(u' '));
            return false;
        }
    }
    return m_commits->finish(error);
}

} // namespace nuv::cfdi40
