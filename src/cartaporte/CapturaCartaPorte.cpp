#include "cartaporte/CapturaCartaPorte.h"

#include "cartaporte/IdCCP.h"
#include "cartaporte/ValidacionCartaPorte.h"
#include "platform/text/Decimal.h"

namespace nuv::cartaporte {

namespace {

const QString kWhereLlave = QStringLiteral(" WHERE SERIE = ? AND FOLIO = ? AND QUIEN = ?");

} // namespace

AbridoresCartaPorte &abridoresCartaPorte()
{
    static AbridoresCartaPorte a;
    return a;
}

QString ClaveTransporte(const QString &tipo)
{
    static const QList<QPair<QString, QString>> claves{{kTransporteFederal, QStringLiteral("01")},
                                                       {kTransporteMaritimo, QStringLiteral("02")},
                                                       {kTransporteAereo, QStringLiteral("03")},
                                                       {kTransporteFerroviario, QStringLiteral("04")},
                                                       {QStringLiteral("Ducto"), QStringLiteral("05")}};
    for (const auto &[t, c] : claves)
        if (t == tipo)
            return c;
    return tipo;
}

const QStringList &VersionesCartaPorte()
{
    // A new document carries the version the SAT stamps today; 2.0 and 3.0
    // live on only in stored documents and their rewrites.
    static const QStringList v{QStringLiteral("3.1")};
    return v;
}

bool ConsultaLeida(const db::Query &q, QString *error)
{
    if (error)
        *error = q.ok() ? QString() : (q.error().isEmpty() ? QStringLiteral("Error de base de datos") : q.error());
    return q.ok();
}

CapturaCartaPorte::CapturaCartaPorte(db::Db &db, QString usuario, QString nombrePC) : m_db(db), m_nombrePC(std::move(nombrePC))
{
    m_llave.usuario = std::move(usuario);
}

bool CapturaCartaPorte::abrir(qint64 folio, QString *error)
{
    m_aceptada = false;
    encabezado = {};
    totales = {};
    tipoCartaPorte.clear();
    remolqueConfiguracion.clear();
    m_llave.folio = folio;
    if (folio == 0) {
        // A new capture: its snapshot is "nothing staged".
        m_instantanea = InstantaneaCartaPorte{m_llave, {}};
        m_llave.folio = NuevoFolioTempCartaPorte(m_db, m_llave.usuario, sucursal(), m_nombrePC, error);
        if (m_llave.folio == 0)
            return false;
        m_instantanea->llave = m_llave;
    } else {
        m_instantanea = TomarInstantaneaCartaPorte(m_db, m_llave, error);
        if (!m_instantanea)
            return false;
    }
    if (!cargarEncabezado(error))
        return false;
    if (encabezado.version != u"2.0")
        nuevoIdCCP(); // every opening of a 3.x complement shows a new one
    return true;
}

bool CapturaCartaPorte::elegirVersion(const QString &version)
{
    if (!VersionesCartaPorte().contains(version))
        return false;
    encabezado.version = version;
    if (version == u"2.0")
        encabezado.idCCP.clear();
    else
        nuevoIdCCP();
    return true;
}

void CapturaCartaPorte::nuevoIdCCP()
{
    if (const auto id = GenerarIdCCP())
        encabezado.idCCP = *id;
}

bool CapturaCartaPorte::permiteRemolques() const
{
    return remolqueConfiguracion == u"1" || remolqueConfiguracion == u"0, 1";
}

bool CapturaCartaPorte::cargarEncabezado(QString *error)
{
    // A statement that fails is no empty staging: the reload stops there
    // with the database's error.
    const auto leida = [error](const db::Query &q) { return ConsultaLeida(q, error); };
    db::Query q = TraeTempCartaPorte(m_llave).abrir(m_db);
    if (!leida(q))
        return false;
    if (q.next() && !q.isNull(QStringLiteral("VERSION"))) {
        encabezado.transpInternac = q.text(QStringLiteral("TRANSPINTERNAC"));
        encabezado.entradaSalidaMerc = q.text(QStringLiteral("ENTRADASALIDAMERC"));
        encabezado.paisOrigenDestino = q.text(QStringLiteral("PAISORIGENDESTINO"));
        encabezado.viaEntradaSalida = q.text(QStringLiteral("VIAENTRADASALIDA"));
        encabezado.totalDistRec = q.value(QStringLiteral("TOTALDISTREC")).toDouble();
        tipoCartaPorte = q.text(QStringLiteral("TIPOCARTAPORTE"));
        // A capture is always a new document: whatever an older staged header
        // says, it is taken up in the version offered.
        encabezado.version = VersionesCartaPorte().constLast();
        if (encabezado.version != u"2.0") {
            encabezado.regimenAduanero = q.text(QStringLiteral("REGIMENADUANERO"));
            encabezado.registroIstmo = q.text(QStringLiteral("REGISTROISTMO"));
            encabezado.poloOrigen = q.text(QStringLiteral("UBICACIONPOLOORIGEN"));
            encabezado.poloDestino = q.text(QStringLiteral("UBICACIONPOLODESTINO"));
        }
    }
    db::Query t = consulta(QStringLiteral("TEMP_CP2_MERCANCIAS"));
    if (!leida(t))
        return false;
    if (t.next()) {
        totales.pesoBrutoTotal = t.value(QStringLiteral("PESOBRUTOTOTAL")).toDouble();
        totales.unidadPeso = t.text(QStringLiteral("UNIDADPESO"));
        totales.pesoNetoTotal = t.value(QStringLiteral("PESONETOTOTAL")).toDouble();
        totales.numTotalMercancias = int(t.integer(QStringLiteral("NUMTOTALMERCANCIAS")));
        totales.cargoPorTasacion = t.value(QStringLiteral("CARGOPORTASACION")).toDouble();
        totales.logisticaInversa = t.text(QStringLiteral("LOGISTICAINVERSARECOLECCIONDEVOLUCION"));
    }
    // The trailer rule follows the staged vehicle's configuration; one the
    // catalogue no longer has leaves the rule as it was.
    db::Query regla = m_db.query(
        QStringLiteral("SELECT c.REMOLQUE FROM TEMP_CP2_M_AUTOTRANSPORTEIDENTIFICACIONVEHICULAR v JOIN "
                       "CAT_CONFIGAUTOTRANSPORTE_CP c ON c.C_NOMENCLATURA = v.CONFIGVEHICULAR "
                       "WHERE v.SERIE = ? AND v.FOLIO = ? AND v.QUIEN = ?"),
        {m_llave.serie, m_llave.folio, m_llave.usuario});
    if (!leida(regla))
        return false;
    if (regla.next())
        remolqueConfiguracion = regla.value(0).toString().trimmed();
    return true;
}

std::optional<DerivadosCartaPorte> CapturaCartaPorte::derivados(const QString &tipoCartaPorte, QString *error)
{
    const QString tipo = tipoCartaPorte.isEmpty() ? this->tipoCartaPorte : tipoCartaPorte;
    // Exact sums of the staged values, whatever type each engine reads them as.
    const auto suma = [this, error](const QString &tabla, const QString &columna, const QString &condicion,
                                    text::Decimal *total) {
        db::Query q = m_db.query(QStringLiteral("SELECT %1 FROM %2").arg(columna, tabla) + kWhereLlave + condicion,
                                 {m_llave.serie, m_llave.folio, m_llave.usuario});
        if (!q.ok()) {
            if (error)
                *error = q.error();
            return -1;
        }
        int filas = 0;
        while (q.next()) {
            ++filas;
            if (const QVariant v = q.value(0); !v.isNull())
                *total += text::Decimal::fromVariant(v);
        }
        return filas;
    };
    text::Decimal bruto, neto, distancia;
    DerivadosCartaPorte d;
    d.numMercancias = suma(QStringLiteral("TEMP_CP2_M_MERCANCIA"), QStringLiteral("PESOENKG"), {}, &bruto);
    if (d.numMercancias < 0)
        return std::nullopt;
    if (tipo == kTransporteFerroviario) {
        text::Decimal toneladas;
        if (suma(QStringLiteral("TEMP_CP2_M_TRANSPORTEFERROVIARIOCARRO"), QStringLiteral("TONELADASNETASCARRO"), {}, &toneladas) < 0)
            return std::nullopt;
        neto = toneladas * text::Decimal(1000);
    } else if (tipo == kTransporteMaritimo) {
        if (suma(QStringLiteral("TEMP_CP2_M_MERCANCIADETALLEMERCANCIA"), QStringLiteral("PESONETO"), {}, &neto) < 0)
            return std::nullopt;
    }
    if (tipo == kTransporteFederal || tipo == kTransporteFerroviario) {
        if (suma(QStringLiteral("TEMP_CP2_UBICACIONES"), QStringLiteral("DISTANCIARECORRIDA"),
                 QStringLiteral(" AND TIPOUBICACION = 'Destino'"), &distancia) < 0)
            return std::nullopt;
    }
    d.pesoBruto = bruto.toDouble();
    d.pesoNeto = neto.toDouble();
    d.distancia = distancia.toDouble();
    return d;
}

FallaCartaPorte CapturaCartaPorte::aceptar()
{
    QString error;
    const auto d = derivados({}, &error);
    if (!d)
        return {error, {}, -1, -1, QStringLiteral("Error guardando Complemento Carta Porte")};
    encabezado.totalDistRec = d->distancia;
    totales.numTotalMercancias = d->numMercancias;
    totales.pesoBrutoTotal = d->pesoBruto;
    totales.pesoNetoTotal = d->pesoNeto;
    FallaCartaPorte falla = ValidarComplementoCartaPorte(*this);
    if (falla)
        return falla;
    const bool es3 = encabezado.version != u"2.0";
    db::Transaction tx(m_db);
    const bool ok =
        tx.ok() && borra(QStringLiteral("TEMP_CP2_CARTAPORTE")) &&
        inserta(QStringLiteral("TEMP_CP2_CARTAPORTE"),
                {QStringLiteral("VERSION"), QStringLiteral("TRANSPINTERNAC"), QStringLiteral("PAISORIGENDESTINO"),
                 QStringLiteral("VIAENTRADASALIDA"), QStringLiteral("ENTRADASALIDAMERC"), QStringLiteral("TOTALDISTREC"),
                 QStringLiteral("TIPOCARTAPORTE"), QStringLiteral("IDCCP"), QStringLiteral("REGIMENADUANERO"),
                 QStringLiteral("REGISTROISTMO"), QStringLiteral("UBICACIONPOLOORIGEN"), QStringLiteral("UBICACIONPOLODESTINO")},
                {encabezado.version, encabezado.transpInternac, encabezado.paisOrigenDestino, encabezado.viaEntradaSalida,
                 encabezado.entradaSalidaMerc, encabezado.totalDistRec, tipoCartaPorte, es3 ? encabezado.idCCP : QString(),
                 QStringLiteral(""), es3 ? encabezado.registroIstmo : QString(), encabezado.poloOrigen, encabezado.poloDestino}) &&
        borra(QStringLiteral("TEMP_CP2_MERCANCIAS")) &&
        inserta(QStringLiteral("TEMP_CP2_MERCANCIAS"),
                {QStringLiteral("PESOBRUTOTOTAL"), QStringLiteral("UNIDADPESO"), QStringLiteral("PESONETOTOTAL"),
                 QStringLiteral("NUMTOTALMERCANCIAS"), QStringLiteral("CARGOPORTASACION"),
                 QStringLiteral("LOGISTICAINVERSARECOLECCIONDEVOLUCION")},
                {totales.pesoBrutoTotal, totales.unidadPeso, totales.pesoNetoTotal, totales.numTotalMercancias,
                 totales.cargoPorTasacion, es3 ? totales.logisticaInversa : QString()}) &&
        tx.commit();
    if (!ok)
        return {m_db.lastError(), {}, -1, -1, QStringLiteral("Error guardando Complemento Carta Porte")};
    m_aceptada = true;
    // What was accepted is what a later cancel of this opening keeps.
    m_instantanea = TomarInstantaneaCartaPorte(m_db, m_llave);
    return {};
}

bool CapturaCartaPorte::descartar(QString *error)
{
    if (!m_instantanea)
        return true;
    return RevertirCartaPorte(m_db, *m_instantanea, error);
}

bool CapturaCartaPorte::cancelar(QString *error)
{
    if (!BorrarCartaPorteSinSerie(m_db, m_llave.usuario, error))
        return false;
    m_instantanea = InstantaneaCartaPorte{m_llave, {}};
    return true;
}

bool CapturaCartaPorte::cargarPlantilla(const QString &tipoComprobante, const QString &serie, qint64 folio,
                                        const QString &sucursal, FallaCartaPorte *falla)
{
    *falla = {};
    if (folio == 0) {
        *falla = {QStringLiteral("Ingrese un Folio de Factura o Traslado que contiene el complemento de carta porte"), {}, -1, -1,
                  QStringLiteral("Cargando Prellenado")};
        return false;
    }
    const QString s = serie.trimmed().toUpper();
    QString error;
    const ResultadoPlantilla r =
        CargarPlantillaCartaPorte(m_db, {tipoComprobante, s, folio, sucursal, m_llave, m_nombrePC}, &error);
    if (r == ResultadoPlantilla::Cargada) {
        const QString idCCP = encabezado.idCCP;
        if (!cargarEncabezado(&error)) {
            // The copy is staged but cannot be read back: the load is
            // reported as failed, with the database's error.
            *falla = {error, {}, -1, -1, QStringLiteral("Error al cargar datos precargados")};
            return false;
        }
        if (encabezado.version != u"2.0")
            encabezado.idCCP = idCCP.isEmpty() ? encabezado.idCCP : idCCP;
        if (encabezado.idCCP.isEmpty() && encabezado.version != u"2.0")
            nuevoIdCCP();
        return true;
    }
    const QString tipo = tipoComprobante.toUpper();
    if (r == ResultadoPlantilla::Error)
        *falla = {error, {}, -1, -1, QStringLiteral("Error al cargar datos precargados")};
    else if (tipo == u"I" || tipo == u"T")
        *falla = {QStringLiteral("El comprobante %1%2 a cargar, no cuenta con Complemento Carta Porte. Verifique y vuelva a intentarlo")
                      .arg(s)
                      .arg(folio),
                  {}, -1, -1, QStringLiteral("Error al cargar datos precargados")};
    return false;
}

bool CapturaCartaPorte::inserta(const QString &tabla, const QStringList &columnas, const QVariantList &valores)
{
    QStringList c{QStringLiteral("SUCURSAL"), QStringLiteral("SERIE"), QStringLiteral("FOLIO"), QStringLiteral("QUE"),
                  QStringLiteral("QUIEN"), QStringLiteral("DONDE")};
    QVariantList v{sucursal(), m_llave.serie, m_llave.folio, QStringLiteral("A"), m_llave.usuario, m_nombrePC};
    c << columnas;
    v << valores;
    // CUANDO is the server's clock.
    const QString sql = QStringLiteral("INSERT INTO %1 (CUANDO, %2) VALUES (%3, %4)")
                            .arg(tabla, c.join(QStringLiteral(", ")), m_db.dialect().now(),
                                 QStringList(c.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    return m_db.exec(sql, v);
}

bool CapturaCartaPorte::borra(const QString &tabla, const QStringList &columnasExtra, const QVariantList &valoresExtra)
{
    QString sql = QStringLiteral("DELETE FROM ") + tabla + kWhereLlave;
    for (const QString &c : columnasExtra)
        sql += QStringLiteral(" AND ") + c + QStringLiteral(" = ?");
    return m_db.exec(sql, QVariantList{m_llave.serie, m_llave.folio, m_llave.usuario} + valoresExtra);
}

db::Query CapturaCartaPorte::consulta(const QString &tabla, const QStringList &columnasExtra, const QVariantList &valoresExtra)
{
    QString sql = QStringLiteral("SELECT * FROM ") + tabla + kWhereLlave;
    for (const QString &c : columnasExtra)
        sql += QStringLiteral(" AND ") + c + QStringLiteral(" = ?");
    return m_db.query(sql, QVariantList{m_llave.serie, m_llave.folio, m_llave.usuario} + valoresExtra);
}

int CapturaCartaPorte::siguientePartida(const QString &tabla, const QString &columna)
{
    return m_db
               .scalar(QStringLiteral("SELECT COALESCE(MAX(%1), 0) + 1 FROM %2").arg(columna, tabla) + kWhereLlave,
                       {m_llave.serie, m_llave.folio, m_llave.usuario})
               .toInt();
}

int CapturaCartaPorte::cuenta(const QString &tabla, const QString &condicion, const QVariantList &valores)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + tabla + kWhereLlave;
    if (!condicion.isEmpty())
        sql += QStringLiteral(" AND ") + condicion;
    return m_db.scalar(sql, QVariantList{m_llave.serie, m_llave.folio, m_llave.usuario} + valores).toInt();
}

QString CapturaCartaPorte::ultimoError() const
{
    return m_db.lastError();
}

int CargarMercanciasDeConceptos(CapturaCartaPorte &c, const QString &tipoComprobante, const QList<ConceptoCP> &conceptos,
                                QString *error)
{
    const QString mercancia = QStringLiteral("TEMP_CP2_M_MERCANCIA");
    if (conceptos.isEmpty() || tipoComprobante.compare(QLatin1String("I"), Qt::CaseInsensitive) == 0 || c.cuenta(mercancia) > 0)
        return 0;
    db::Transaction tx(c.db());
    bool ok = tx.ok();
    // The catalogue's key, or the empty text when it has none; a failed look-up ends the rebuild.
    const auto clave = [&c, &ok](const char *sql, const QString &valor) {
        QString r;
        if (!valor.isEmpty() && ok) {
            db::Query q = c.db().query(QLatin1String(sql), {valor});
            ok = q.ok();
            if (ok && q.next())
                r = q.value(0).toString();
        }
        return TextoStaging(r);
    };
    // What the user completes in the goods dialog starts as the empty text.
    const QStringList porCompletar{QStringLiteral("CLAVESTCC"),           QStringLiteral("DIMENSIONES"),
                                   QStringLiteral("MATERIALPELIGROSO"),   QStringLiteral("CVEMATERIALPELIGROSO"),
                                   QStringLiteral("EMBALAJE"),            QStringLiteral("DESCRIPEMBALAJE"),
                                   QStringLiteral("MONEDA"),              QStringLiteral("FRACCIONARANCELARIA"),
                                   QStringLiteral("UUIDCOMERCIOEXT")};
    const QStringList columnas = QStringList{QStringLiteral("PARTIDAMERCANCIA"), QStringLiteral("BIENESTRANSP"),
                                             QStringLiteral("DESCRIPCION"),      QStringLiteral("CANTIDAD"),
                                             QStringLiteral("CLAVEUNIDAD"),      QStringLiteral("UNIDAD"),
                                             QStringLiteral("PESOENKG"),         QStringLiteral("VALORMERCANCIA")} +
                                 porCompletar;
    int partida = 0;
    for (const ConceptoCP &k : conceptos) {
        if (!ok)
            break;
        ++partida;
        const QString producto = clave("SELECT MAX(C_PRODUCTO) FROM CAT_CLAVEPRODSERVCP_CP WHERE C_PRODUCTO = ?", k.claveProdServ);
        const QString unidad = clave("SELECT MAX(C_UNIDAD) FROM CAT_CLAVEUNIDADPESO_CP WHERE C_UNIDAD = ?", k.claveUnidad);
        const QVariantList valores =
            QVariantList{partida, producto, TextoStaging(k.descripcion), k.cantidad, unidad, TextoStaging(k.unidad), 0, k.importe} +
            QVariantList(porCompletar.size(), TextoStaging(QString()));
        ok = ok && c.inserta(mercancia, columnas, valores);
    }
    if (ok && tx.commit())
        return partida;
    if (error)
        *error = c.ultimoError();
    return -1;
}

} // namespace nuv::cartaporte
