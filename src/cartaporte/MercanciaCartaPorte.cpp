#include "cartaporte/MercanciaCartaPorte.h"

namespace nuv::cartaporte {

namespace {

const QString kTablaMercancia = QStringLiteral("TEMP_CP2_M_MERCANCIA");
const QString kTablaDetalle = QStringLiteral("TEMP_CP2_M_MERCANCIADETALLEMERCANCIA");
const QString kPartida = QStringLiteral("PARTIDAMERCANCIA");
const QString kSi = QStringLiteral("Sí");

struct DefLista {
    QString tabla, numero;
};
DefLista defLista(ListaMercancia l)
{
    switch (l) {
    case ListaMercancia::Cantidad:
        return {QStringLiteral("TEMP_CP2_M_MERCANCIACANTIDADTRANSPORTA"), QStringLiteral("PARTIDAMERCCANTTRANSP")};
    case ListaMercancia::Pedimento:
        return {QStringLiteral("TEMP_CP2_M_MERCANCIAPEDIMENTOS"), QStringLiteral("PARTIDAMERCPEDIMENTO")};
    case ListaMercancia::Guia:
        return {QStringLiteral("TEMP_CP2_M_MERCANCIAGUIASIDENTIFICACION"), QStringLiteral("PARTIDAMERCGUIA")};
    case ListaMercancia::DocAduanero:
        break;
    }
    return {QStringLiteral("TEMP_CP2_M_MERCANCIADOCADUANERA"), QStringLiteral("PARTIDAMERCDOCADUANERA")};
}

AmbitoLineas linea(const QString &tabla, qint64 partida)
{
    return {tabla, {{kPartida, partida}}};
}

Decimal num(const db::Query &q, const QString &c)
{
    return Decimal::fromVariant(q.value(c));
}

// The rule table of the sectors: one letter per sector group ("01"/"03",
// "02", "04", "05"): r required, e enabled, d disabled.
struct FilaRegla {
    const char *columna;
    const char *estados;
};
constexpr FilaRegla kReglas[] = {
    {"NOMBREINGREDIENTEACTIVO", "drdr"}, {"NOMQUIMICO", "drrd"},
    {"DENOMINACIONGENERICAPROD", "rddd"}, {"DENOMINACIONDISTINTIVAPROD", "rddd"},
    {"FABRICANTE", "rrdd"},              {"FECHACADUCIDAD", "eedd"},
    {"LOTEMEDICAMENTO", "rrdd"},         {"FORMAFARMACEUTICA", "rrdd"},
    {"CONDICIONESESPTRANSP", "rrdd"},    {"REGISTROSANITARIOFOLIOAUTORIZACION", "rddd"},
    {"PERMISOIMPORTACION", "dddd"},      {"FOLIOIMPOVUCEM", "dddd"},
    {"NUMCAS", "ddrd"},                  {"RAZONSOCIALEMPIMP", "dddd"},
    {"NUMREGSANPLAGCOFEPRIS", "dddr"},   {"DATOSFABRICANTE", "dddr"},
    {"DATOSFORMULADOR", "dddr"},         {"DATOSMAQUILADOR", "dddr"},
    {"USOAUTORIZADO", "dddr"},           {"TIPOMATERIA", "dddd"},
    {"DESCRIPCIONMATERIA", "dddd"},
};

// The row's texts as the staged rows keep them: an empty key or field is
// the empty text. Dates and numbers go as they are.
Valores textosStaging(Valores v)
{
    for (auto &[columna, valor] : v)
        if (valor.typeId() == QMetaType::QString)
            valor = TextoStaging(valor.toString());
    return v;
}

FallaCaptura falla(const QString &mensaje, const QString &campo, bool foco = false, bool habilitar = false)
{
    return FallaCaptura{mensaje, campo, {}, true, foco, habilitar};
}

} // namespace

const QList<CampoCofepris> &CamposCofepris()
{
    static const QList<CampoCofepris> campos{
        {QStringLiteral("NOMBREINGREDIENTEACTIVO"), QStringLiteral("El campo Nombre Ingrediente Activo es Requerido ")},
        {QStringLiteral("NOMQUIMICO"), QStringLiteral("El campo NomQuimico es Requerido ")},
        {QStringLiteral("DENOMINACIONGENERICAPROD"), QStringLiteral("El campo Denominación Generica Prod es Requerido ")},
        {QStringLiteral("DENOMINACIONDISTINTIVAPROD"), QStringLiteral("El campo Denominación Distintiva Prod es Requerido ")},
        {QStringLiteral("FABRICANTE"), QStringLiteral("El campo Fabricante es Requerido ")},
        {QStringLiteral("LOTEMEDICAMENTO"), QStringLiteral("El campo LoteMedicamento es Requerido ")},
        {QStringLiteral("FORMAFARMACEUTICA"), QStringLiteral("El campo FormaFarmaceutica es Requerido ")},
        {QStringLiteral("CONDICIONESESPTRANSP"), QStringLiteral("El campo CondicionesEspTransp es Requerido ")},
        {QStringLiteral("REGISTROSANITARIOFOLIOAUTORIZACION"),
         QStringLiteral("El campo Registro Sanitario Folio Autorizacion es Requerido ")},
        {QStringLiteral("PERMISOIMPORTACION"), {}},
        {QStringLiteral("FOLIOIMPOVUCEM"), {}},
        {QStringLiteral("NUMCAS"), QStringLiteral("El campo NumCAS es Requerido ")},
        {QStringLiteral("RAZONSOCIALEMPIMP"), {}},
        {QStringLiteral("NUMREGSANPLAGCOFEPRIS"), QStringLiteral("El campo NumRegSanPlagCOFEPRIS es Requerido ")},
        {QStringLiteral("DATOSFABRICANTE"), QStringLiteral("El campo Datos Fabricantes es Requerido ")},
        {QStringLiteral("DATOSFORMULADOR"), QStringLiteral("El campo Datos Formulador es Requerido ")},
        {QStringLiteral("DATOSMAQUILADOR"), QStringLiteral("El campo Datos Maquilador es Requerido ")},
        {QStringLiteral("USOAUTORIZADO"), QStringLiteral("El campo Uso Autorizado es Requerido ")},
        {QStringLiteral("TIPOMATERIA"), {}},
        {QStringLiteral("DESCRIPCIONMATERIA"), {}},
    };
    return campos;
}

DisponibilidadMercancia HabilitarCamposMercancia(const ContextoCartaPorte &ctx, qint64 destinos)
{
    DisponibilidadMercancia d;
    d.tab[kTabPedimentos] = ctx.internacional() && ctx.entradaSalida == u"Entrada";
    d.tab[kTabGuias] = ctx.internacional();
    d.tab[kTabDetalle] = ctx.tipoTransporte == u"Maritimo";
    d.claveSTCC = ctx.tipoTransporte == u"Ferroviario";
    d.tab[kTabCantidad] = destinos > 1;
    if (ctx.v3x()) {
        d.tab[kTabDocAduanera] =
            ctx.internacional() && (ctx.entradaSalida == u"Entrada" || ctx.entradaSalida == u"Salida");
        d.tab[kTabPedimentos] = false;
    } else {
        d.tab[kTabDocAduanera] = false;
        d.tab[kTabPedimentos] = true;
    }
    d.cofepris = ctx.v3x();
    return d;
}

std::optional<QString> MaterialPeligrosoDe(db::Db &db, const QString &producto)
{
    db::Query q = db.query(QStringLiteral("SELECT M_PELIGROSO FROM CAT_CLAVEPRODSERVCP_CP WHERE C_PRODUCTO = ?"),
                           {producto.trimmed()});
    if (!q.next())
        return std::nullopt;
    return q.text(QStringLiteral("M_PELIGROSO")).trimmed();
}

std::optional<ReglaSector> ReglaSectorCofepris(const QString &sector)
{
    static const QStringList grupos{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("04"), QStringLiteral("05")};
    const QString grupo = sector == u"03" ? QStringLiteral("01") : sector;
    const qsizetype g = grupos.indexOf(grupo);
    if (g < 0)
        return std::nullopt;
    ReglaSector r;
    r.mensaje = QStringLiteral("Si el Sector COFEPRIS es %1, Usted debe de Ingresar Información en los siguientes Campos ")
                    .arg(sector);
    for (const FilaRegla &f : kReglas) {
        const char e = f.estados[g];
        r.campos.insert(QLatin1String(f.columna), e == 'r'   ? EstadoCofepris::Requerido
                                                  : e == 'e' ? EstadoCofepris::Habilitado
                                                             : EstadoCofepris::Deshabilitado);
    }
    return r;
}

ResultadoMercancia ValidarMercancia(db::Db &db, const EntornoMercancia &e, Mercancia &m)
{
    const ContextoCartaPorte &ctx = e.ctx;
    auto no = [](FallaCaptura f) { return ResultadoMercancia{std::move(f), false}; };
    // The checks look at what a typed field shows; a field emptied shows nothing.
    const auto vacio = [&m](const char *columna, const QString &clave) { return m.texto(QLatin1String(columna), clave).isEmpty(); };
    const auto vaciar = [&m](const char *columna, QString &clave) {
        clave.clear();
        m.textos.remove(QLatin1String(columna));
    };
    if (vacio("BIENESTRANSP", m.bienesTransp))
        return no(falla(QStringLiteral("El campo \"Bienes Transp\" es requerido."), QStringLiteral("BIENESTRANSP")));
    if (m.descripcion.isEmpty())
        return no(falla(QStringLiteral("El campo \"Descripcion\" es requerido."), QStringLiteral("DESCRIPCION"), true));
    if (m.cantidad.isZero())
        return no(falla(QStringLiteral("El campo \"Cantidad\" es requerido."), QStringLiteral("CANTIDAD"), true));
    if (vacio("CLAVEUNIDAD", m.claveUnidad))
        return no(falla(QStringLiteral("El campo \"Clave Unidad\" es requerido."), QStringLiteral("CLAVEUNIDAD")));
    if (ctx.tipoTransporte != u"Ferroviario")
        vaciar("CLAVESTCC", m.claveSTCC);
    if (EsPeligroso(MaterialPeligrosoDe(db, m.bienesTransp).value_or(QString())) && m.materialPeligroso.isEmpty())
        return no(falla(QStringLiteral("El campo \"Material Peligroso\" es requerido ya que el valor de Bienes Transp se "
                                       "considera Material Peligroso"),
                        QStringLiteral("MATERIALPELIGROSO")));
    if (m.materialPeligroso == kSi && vacio("CVEMATERIALPELIGROSO", m.cveMaterialPeligroso))
        return no(falla(QStringLiteral("El campo \"Clave Material Peligroso\" es requerido cuando el valor de Material "
                                       "Peligroso es \"Sí\""),
                        QStringLiteral("CVEMATERIALPELIGROSO")));
    if (m.materialPeligroso != kSi)
        vaciar("CVEMATERIALPELIGROSO", m.cveMaterialPeligroso);
    if (vacio("CVEMATERIALPELIGROSO", m.cveMaterialPeligroso))
        vaciar("EMBALAJE", m.embalaje);
    else if (vacio("EMBALAJE", m.embalaje))
        return no(falla(QStringLiteral("El campo \"Embalaje\" es requerido cuando es Material Peligroso"),
                        QStringLiteral("EMBALAJE"), true));
    if (vacio("EMBALAJE", m.embalaje))
        m.descripEmbalaje.clear();
    else if (m.descripEmbalaje.isEmpty())
        return no(falla(QStringLiteral("El campo \"Descripción Embalaje\" es requerido cuando es Material Peligroso"),
                        QStringLiteral("DESCRIPEMBALAJE"), true));
    if (m.pesoEnKg.isZero())
        return no(falla(QStringLiteral("El campo Peso En KG es requerido"), QStringLiteral("PESOENKG"), true));
    if (ctx.tipoTransporte == u"Aereo" && m.valorMercancia.isZero())
        return no(falla(QStringLiteral("El campo Valor Mercancía es requerido para el tipo de Transporte Aéreo"),
                        QStringLiteral("VALORMERCANCIA"), true));
    if (ctx.tipoTransporte == u"Aereo" && vacio("MONEDA", m.moneda))
        return no(falla(QStringLiteral("El campo Moneda es requerido para el tipo de Transporte Aéreo"),
                        QStringLiteral("MONEDA"), true));
    if (!ctx.internacional() && ctx.entradaSalida != u"Salida")
        m.uuidComercioExt.clear();
    if (ctx.tipoTransporte == u"Maritimo") {
        const QString sufijo = QStringLiteral(" de Detalle Mercancía es requerido cuando es Transporte Marítimo");
        if (vacio("UNIDADPESOMERC", m.unidadPesoMerc))
            return no(falla(QStringLiteral("El campo Unidad Peso") + sufijo, QStringLiteral("UNIDADPESOMERC"), true));
        if (m.pesoBruto.isZero())
            return no(falla(QStringLiteral("El campo Peso Bruto") + sufijo, QStringLiteral("PESOBRUTO"), true));
        if (m.pesoNeto.isZero())
            return no(falla(QStringLiteral("El campo Peso Neto") + sufijo, QStringLiteral("PESONETO"), true));
        if (m.pesoTara.isZero())
            return no(falla(QStringLiteral("El campo Peso Tara") + sufijo, QStringLiteral("PESOTARA"), true));
    } else {
        vaciar("UNIDADPESOMERC", m.unidadPesoMerc);
        m.pesoBruto = m.pesoNeto = m.pesoTara = Decimal();
        m.numPiezas = 0;
    }
    if (e.destinos > 1 && e.cantidadesTransporta == 0)
        return no(FallaCaptura{QStringLiteral("Sí es más de un Destino, Debe de Ingresar Información en la Pestaña Cantidad "
                                              "Transporta."),
                               {}, {}, true, false, false});
    if (!ctx.v3x())
        return {};

    const QString sector = m.sectorCofepris;
    if (const auto regla = ReglaSectorCofepris(sector))
        for (const CampoCofepris &c : CamposCofepris())
            if (regla->campos.value(c.columna) == EstadoCofepris::Requerido && m.cofe(c.columna).isEmpty())
                return no(falla(c.mensajeRequerido, c.columna, true));
    const bool entrada = ctx.internacional() && ctx.entradaSalida == u"Entrada";
    if (entrada && (sector == u"01" || sector == u"02" || sector == u"03") && m.cofe(QStringLiteral("PERMISOIMPORTACION")).isEmpty())
        return no(falla(QStringLiteral("El campo PermisoImportación es Requerido cuando Transporte Internacional es 'Sí' y "
                                       "Entrada/SalidaMercancia es 'Entrada' y el Sector COFEPRIS es '01','02' o '03' "),
                        QStringLiteral("PERMISOIMPORTACION"), true, true));
    if (entrada && sector != u"03" && !sector.isEmpty() && m.cofe(QStringLiteral("FOLIOIMPOVUCEM")).isEmpty())
        return no(falla(QStringLiteral("El campo Folio Impo VUCEM es Requerido cuando Transporte Internacional es 'Sí' y "
                                       "Entrada/SalidaMercancia es 'Entrada' y el Sector COFEPRIS es Diferente de '03' "),
                        QStringLiteral("FOLIOIMPOVUCEM"), true, true));
    if (entrada && sector == u"04" && m.cofe(QStringLiteral("RAZONSOCIALEMPIMP")).isEmpty())
        return no(falla(QStringLiteral("El campo Razón Social Emp Imp es Requerido cuando Transporte Internacional es 'Sí' y "
                                       "Entrada/SalidaMercancia es 'Entrada' y el Sector COFEPRIS es '04' "),
                        QStringLiteral("RAZONSOCIALEMPIMP"), true, true));
    if (ctx.internacional() && m.cofe(QStringLiteral("TIPOMATERIA")).isEmpty())
        return no(falla(QStringLiteral("El campo Tipo Materia es Requerido cuando Transporte Internacional es 'Sí' "),
                        QStringLiteral("TIPOMATERIA"), true, true));
    if (ctx.internacional() && m.cofe(QStringLiteral("TIPOMATERIA")) == u"05" &&
        m.cofe(QStringLiteral("DESCRIPCIONMATERIA")).isEmpty())
        return no(falla(QStringLiteral("El campo Descripcion Materia es Requerido cuando Tipo Materia es igual a '05' "),
                        QStringLiteral("DESCRIPCIONMATERIA"), true, true));
    if (entrada && e.documentosAduaneros == 0)
        return {FallaCaptura{QStringLiteral("Se deben ingresar Información en Documentación Aduanera"),
                             {}, QStringLiteral("Validando Mercancia - Carta Porte"), true, false, false},
                true};
    return {};
}

QString ConstruirPedimento(const QDate &validacion, const QString &aduana, const QString &patente, const QString &numero)
{
    const QString anio = QStringLiteral("%1").arg(validacion.year(), 4, 10, QLatin1Char('0')).mid(2, 2);
    const QString sep = QStringLiteral("  ");
    return anio + sep + aduana + sep + patente + sep + numero;
}

PartesPedimento PartirPedimento(const QString &p)
{
    const qsizetype l = p.size();
    auto desde = [&](qsizetype inicio, qsizetype largo) {
        // positions counted from 1, as the stored text's layout has them
        if (inicio < 1) {
            largo += inicio - 1;
            inicio = 1;
        }
        return largo > 0 ? p.mid(inicio - 1, largo) : QString();
    };
    return {desde(l - 16, 2).trimmed(), desde(l - 12, 4).trimmed(), desde(l - 6, 7).trimmed()};
}

QList<FallaCaptura> ValidarPedimento(const QString &aduana, const QString &patente, const QString &numero)
{
    QList<FallaCaptura> fallas;
    if (aduana.isEmpty())
        fallas << falla(QStringLiteral("El campo \"Aduana\" es requerido."), QStringLiteral("ADUANA"));
    if (patente.isEmpty())
        fallas << falla(QStringLiteral("El campo \"Patente\" es requerido."), QStringLiteral("PATENTE"));
    if (numero.isEmpty())
        fallas << falla(QStringLiteral("Sí el Transpore es \"Internacional\" y la Mercancía es de Tipo \"Entrada\", el "
                                       "Pedimento es requerido."),
                        QStringLiteral("PEDIMENTO"));
    return fallas;
}

std::optional<FallaCaptura> ValidarDocumentoAduanero(const ContextoCartaPorte &ctx, const DocumentoAduanero &d)
{
    if (!ctx.v3x())
        return std::nullopt;
    const bool pedimento = d.tipoDocumento == u"01";
    if (ctx.entradaSalida == u"Salida" && pedimento)
        return falla(QStringLiteral("El campo Tipo Documento debe de contener una Clave Distinta de '01'"),
                     QStringLiteral("TIPODOCUMENTO"));
    if (pedimento && ctx.entradaSalida == u"Entrada" && d.numPedimento.isEmpty())
        return falla(QStringLiteral("El NumPedimento es requerido."), QStringLiteral("NUMPEDIMENTO"));
    if (!pedimento && d.identDocAduanero.isEmpty())
        return falla(QStringLiteral("El IdentDocAduanero es requerido."), QStringLiteral("IDENTDOCADUANERO"));
    if (!d.numPedimento.isEmpty() && d.rfcImpo.isEmpty())
        return falla(QStringLiteral("El campo RFCImpo es requerido."), QStringLiteral("RFCIMPO"));
    return std::nullopt;
}

QStringList ListaNumPedimento(db::Db &db, const QDate &validacion, const QString &aduana, const QString &patente)
{
    const QString anio = QString::number(validacion.year());
    QString sql = QStringLiteral("SELECT C_ADUANA, PATENTE, CANTIDAD FROM CAT_NUMPEDIMENTOADUANA WHERE EJERCICIO = ?");
    QVariantList p{anio};
    if (!aduana.isEmpty()) {
        sql += QStringLiteral(" AND C_ADUANA = ?");
        p << aduana;
    }
    if (!patente.isEmpty()) {
        sql += QStringLiteral(" AND PATENTE = ?");
        p << patente;
    }
    QStringList out;
    db::Query q = db.query(sql, p);
    while (q.next())
        out << q.text(QStringLiteral("C_ADUANA")).trimmed() + QStringLiteral("  ") + q.text(QStringLiteral("PATENTE")).trimmed() +
                   QStringLiteral("  ") + anio.right(1) + q.text(QStringLiteral("CANTIDAD")).trimmed();
    return out;
}

QString NumPedimentoDe(const QDate &validacion, const QString &elemento)
{
    return QString::number(validacion.year()).right(2) + QStringLiteral("  ") + elemento.trimmed();
}

qint64 CapturaMercancia::SiguientePartida(QString *error)
{
    // Lines of a new goods line may be staged before the line itself:
    // the number is past every number in use by the line or its lists.
    qint64 n = SiguienteLinea(m_db, m_c, {kTablaMercancia, {}}, kPartida, error);
    for (ListaMercancia l : {ListaMercancia::Cantidad, ListaMercancia::Pedimento, ListaMercancia::Guia, ListaMercancia::DocAduanero})
        if (n > 0)
            n = std::max(n, SiguienteLinea(m_db, m_c, {defLista(l).tabla, {}}, kPartida, error));
    return n;
}

qint64 CapturaMercancia::ContarDestinos()
{
    return ContarLineas(m_db, m_c, {QStringLiteral("TEMP_CP2_UBICACIONES"), {{QStringLiteral("TIPOUBICACION"), QStringLiteral("Destino")}}});
}

std::optional<Mercancia> CapturaMercancia::Cargar(qint64 partida)
{
    db::Query q = LeerLineas(m_db, m_c, linea(kTablaMercancia, partida));
    if (!q.next())
        return std::nullopt;
    Mercancia m;
    auto t = [&](const char *c) { return q.text(QLatin1String(c)); };
    m.bienesTransp = t("BIENESTRANSP");
    m.claveSTCC = t("CLAVESTCC");
    m.descripcion = t("DESCRIPCION");
    m.cantidad = num(q, QStringLiteral("CANTIDAD"));
    m.claveUnidad = t("CLAVEUNIDAD");
    m.unidad = t("UNIDAD");
    m.dimensiones = t("DIMENSIONES");
    m.materialPeligroso = t("MATERIALPELIGROSO");
    m.cveMaterialPeligroso = t("CVEMATERIALPELIGROSO");
    m.embalaje = t("EMBALAJE");
    m.descripEmbalaje = t("DESCRIPEMBALAJE");
    m.pesoEnKg = num(q, QStringLiteral("PESOENKG"));
    m.valorMercancia = num(q, QStringLiteral("VALORMERCANCIA"));
    m.moneda = t("MONEDA");
    m.fraccionArancelaria = t("FRACCIONARANCELARIA");
    m.uuidComercioExt = t("UUIDCOMERCIOEXT");
    m.sectorCofepris = t("SECTORCOFEPRIS");
    for (const CampoCofepris &c : CamposCofepris()) {
        const QString v = q.text(c.columna);
        if (!v.isEmpty())
            m.cofepris.insert(c.columna, v);
    }
    if (!q.isNull(kFechaCaducidad))
        m.fechaCaducidad = q.dateTime(kFechaCaducidad).date();
    db::Query d = LeerLineas(m_db, m_c, linea(kTablaDetalle, partida));
    if (d.next()) {
        m.unidadPesoMerc = d.text(QStringLiteral("UNIDADPESOMERC"));
        m.pesoBruto = num(d, QStringLiteral("PESOBRUTO"));
        m.pesoNeto = num(d, QStringLiteral("PESONETO"));
        m.pesoTara = num(d, QStringLiteral("PESOTARA"));
        m.numPiezas = d.integer(QStringLiteral("NUMPIEZAS"));
    }
    return m;
}

bool CapturaMercancia::Guardar(qint64 partida, const Mercancia &m, QString *error)
{
    Valores v{{kPartida, partida},
              {QStringLiteral("BIENESTRANSP"), m.bienesTransp},
              {QStringLiteral("CLAVESTCC"), m.claveSTCC},
              {QStringLiteral("DESCRIPCION"), m.descripcion},
              {QStringLiteral("CANTIDAD"), m.cantidad.toVariant()},
              {QStringLiteral("CLAVEUNIDAD"), m.claveUnidad},
              {QStringLiteral("UNIDAD"), m.unidad},
              {QStringLiteral("DIMENSIONES"), m.dimensiones},
              {QStringLiteral("MATERIALPELIGROSO"), m.materialPeligroso},
              {QStringLiteral("CVEMATERIALPELIGROSO"), m.cveMaterialPeligroso},
              {QStringLiteral("EMBALAJE"), m.embalaje},
              {QStringLiteral("DESCRIPEMBALAJE"), m.descripEmbalaje},
              {QStringLiteral("PESOENKG"), m.pesoEnKg.toVariant()},
              {QStringLiteral("VALORMERCANCIA"), m.valorMercancia.toVariant()},
              {QStringLiteral("MONEDA"), m.moneda},
              {QStringLiteral("FRACCIONARANCELARIA"), m.fraccionArancelaria},
              {QStringLiteral("UUIDCOMERCIOEXT"), m.uuidComercioExt},
              {QStringLiteral("SECTORCOFEPRIS"), m.sectorCofepris}};
    for (const CampoCofepris &c : CamposCofepris())
        v.append({c.columna, m.cofe(c.columna)});
    // No date typed stays NULL: a made-up expiry date would reach the XML.
    v.append({kFechaCaducidad, m.fechaCaducidad.isValid() ? QVariant(m.fechaCaducidad.startOfDay())
                                                          : QVariant(QMetaType::fromType<QDateTime>())});
    const Valores detalle{{kPartida, partida},
                          {QStringLiteral("UNIDADPESOMERC"), m.unidadPesoMerc},
                          {QStringLiteral("PESOBRUTO"), m.pesoBruto.toVariant()},
                          {QStringLiteral("PESONETO"), m.pesoNeto.toVariant()},
                          {QStringLiteral("PESOTARA"), m.pesoTara.toVariant()},
                          {QStringLiteral("NUMPIEZAS"), m.numPiezas}};
    db::Transaction tx(m_db);
    if (!tx.ok() || !BorrarLineas(m_db, m_c, linea(kTablaMercancia, partida), error) ||
        !BorrarLineas(m_db, m_c, linea(kTablaDetalle, partida), error) ||
        !InsertarLinea(m_db, m_c, kTablaMercancia, textosStaging(v), error) ||
        !InsertarLinea(m_db, m_c, kTablaDetalle, textosStaging(detalle), error))
        return error ? (*error = m_db.lastError(), false) : false;
    if (!tx.commit()) {
        if (error)
            *error = m_db.lastError();
        return false;
    }
    return true;
}

bool CapturaMercancia::Borrar(qint64 partida, QString *error)
{
    db::Transaction tx(m_db);
    if (!tx.ok())
        return false;
    for (const QString &t : {kTablaMercancia, kTablaDetalle})
        if (!BorrarLineas(m_db, m_c, linea(t, partida), error))
            return false;
    for (ListaMercancia l : {ListaMercancia::Cantidad, ListaMercancia::Pedimento, ListaMercancia::Guia, ListaMercancia::DocAduanero})
        if (!BorrarLineas(m_db, m_c, linea(defLista(l).tabla, partida), error))
            return false;
    return tx.commit();
}

bool CapturaMercancia::DescartarNueva(qint64 partida, QString *error)
{
    if (ContarLineas(m_db, m_c, linea(kTablaMercancia, partida)) > 0)
        return true;
    return Borrar(partida, error);
}

qint64 CapturaMercancia::GuardarCantidad(qint64 partida, qint64 numero, const CantidadTransporta &v, QString *error)
{
    const DefLista d = defLista(ListaMercancia::Cantidad);
    return ReemplazarLinea(m_db, m_c, linea(d.tabla, partida), d.numero, numero,
                           {{QStringLiteral("CANTIDAD"), v.cantidad.toVariant()},
                            {QStringLiteral("IDORIGEN"), v.idOrigen},
                            {QStringLiteral("IDDESTINO"), v.idDestino},
                            {QStringLiteral("CVETRANSPORTE"), v.cveTransporte}},
                           error);
}

qint64 CapturaMercancia::GuardarPedimento(qint64 partida, qint64 numero, const QString &pedimento, QString *error)
{
    const DefLista d = defLista(ListaMercancia::Pedimento);
    return ReemplazarLinea(m_db, m_c, linea(d.tabla, partida), d.numero, numero, {{QStringLiteral("PEDIMENTO"), pedimento}},
                           error);
}

qint64 CapturaMercancia::GuardarGuia(qint64 partida, qint64 numero, const GuiaIdentificacion &v, QString *error)
{
    const DefLista d = defLista(ListaMercancia::Guia);
    return ReemplazarLinea(m_db, m_c, linea(d.tabla, partida), d.numero, numero,
                           {{QStringLiteral("NUMEROGUIAIDENTIFICACION"), v.numero},
                            {QStringLiteral("DESCRIPGUIAIDENTIFICACION"), v.descripcion},
                            {QStringLiteral("PESOGUIAIDENTIFICACION"), v.peso.toVariant()}},
                           error);
}

qint64 CapturaMercancia::GuardarDocumento(qint64 partida, qint64 numero, const DocumentoAduanero &v, QString *error)
{
    const DefLista d = defLista(ListaMercancia::DocAduanero);
    return ReemplazarLinea(m_db, m_c, linea(d.tabla, partida), d.numero, numero,
                           {{QStringLiteral("TIPODOCUMENTO"), v.tipoDocumento},
                            {QStringLiteral("NUMPEDIMENTO"), v.numPedimento},
                            {QStringLiteral("IDENTDOCADUANERO"), v.identDocAduanero},
                            {QStringLiteral("RFCIMPO"), v.rfcImpo}},
                           error);
}

namespace {
db::Query fila(db::Db &db, const CapturaCP &c, ListaMercancia l, qint64 partida, qint64 numero)
{
    const DefLista d = defLista(l);
    return LeerLineas(db, c, {d.tabla, {{kPartida, partida}, {d.numero, numero}}});
}
} // namespace

std::optional<CantidadTransporta> CapturaMercancia::LeerCantidad(qint64 partida, qint64 numero)
{
    db::Query q = fila(m_db, m_c, ListaMercancia::Cantidad, partida, numero);
    if (!q.next())
        return std::nullopt;
    return CantidadTransporta{num(q, QStringLiteral("CANTIDAD")), q.text(QStringLiteral("IDORIGEN")),
                              q.text(QStringLiteral("IDDESTINO")), q.text(QStringLiteral("CVETRANSPORTE"))};
}

std::optional<QString> CapturaMercancia::LeerPedimento(qint64 partida, qint64 numero)
{
    db::Query q = fila(m_db, m_c, ListaMercancia::Pedimento, partida, numero);
    if (!q.next())
        return std::nullopt;
    return q.text(QStringLiteral("PEDIMENTO"));
}

std::optional<GuiaIdentificacion> CapturaMercancia::LeerGuia(qint64 partida, qint64 numero)
{
    db::Query q = fila(m_db, m_c, ListaMercancia::Guia, partida, numero);
    if (!q.next())
        return std::nullopt;
    return GuiaIdentificacion{q.text(QStringLiteral("NUMEROGUIAIDENTIFICACION")), q.text(QStringLiteral("DESCRIPGUIAIDENTIFICACION")),
                              num(q, QStringLiteral("PESOGUIAIDENTIFICACION"))};
}

std::optional<DocumentoAduanero> CapturaMercancia::LeerDocumento(qint64 partida, qint64 numero)
{
    db::Query q = fila(m_db, m_c, ListaMercancia::DocAduanero, partida, numero);
    if (!q.next())
        return std::nullopt;
    return DocumentoAduanero{q.text(QStringLiteral("TIPODOCUMENTO")), q.text(QStringLiteral("NUMPEDIMENTO")),
                             q.text(QStringLiteral("IDENTDOCADUANERO")), q.text(QStringLiteral("RFCIMPO"))};
}

bool CapturaMercancia::BorrarFila(ListaMercancia l, qint64 partida, qint64 numero, QString *error)
{
    const DefLista d = defLista(l);
    return BorrarLineas(m_db, m_c, {d.tabla, {{kPartida, partida}, {d.numero, numero}}}, error);
}

qint64 CapturaMercancia::Contar(ListaMercancia l, qint64 partida)
{
    return ContarLineas(m_db, m_c, linea(defLista(l).tabla, partida));
}

QList<QStringList> CapturaMercancia::Filas(ListaMercancia l, qint64 partida)
{
    const DefLista d = defLista(l);
    QList<QStringList> out;
    if (l == ListaMercancia::Cantidad) {
        // Every staged row shows, with the transport's description right
        // after its key when the catalogue has it.
        db::Query q = m_db.query(
            QStringLiteral("SELECT CT.PARTIDAMERCCANTTRANSP, CT.CANTIDAD, CT.IDORIGEN, CT.IDDESTINO, CT.CVETRANSPORTE, "
                           "CAT.DESCRIPCION FROM TEMP_CP2_M_MERCANCIACANTIDADTRANSPORTA CT LEFT JOIN CAT_TRANSPORTE_CP CAT "
                           "ON CAT.C_TRANSPORTE = CT.CVETRANSPORTE WHERE CT.SERIE = ? AND CT.FOLIO = ? AND CT.QUIEN = ? "
                           "AND CT.PARTIDAMERCANCIA = ? ORDER BY CT.PARTIDAMERCCANTTRANSP"),
            {m_c.llave.serie, m_c.llave.folio, m_c.llave.usuario, partida});
        while (q.next()) {
            const QString clave = q.text(QStringLiteral("CVETRANSPORTE"));
            const QString desc = q.text(QStringLiteral("DESCRIPCION"));
            out << QStringList{q.text(QStringLiteral("PARTIDAMERCCANTTRANSP")), num(q, QStringLiteral("CANTIDAD")).toString(6),
                               q.text(QStringLiteral("IDORIGEN")), q.text(QStringLiteral("IDDESTINO")),
                               clave + desc};
        }
        return out;
    }
    QStringList columnas;
    switch (l) {
    case ListaMercancia::Pedimento:
        columnas = {QStringLiteral("PEDIMENTO")};
        break;
    case ListaMercancia::Guia:
        columnas = {QStringLiteral("NUMEROGUIAIDENTIFICACION"), QStringLiteral("DESCRIPGUIAIDENTIFICACION"),
                    QStringLiteral("PESOGUIAIDENTIFICACION")};
        break;
    default:
        columnas = {QStringLiteral("TIPODOCUMENTO"), QStringLiteral("NUMPEDIMENTO"), QStringLiteral("IDENTDOCADUANERO"),
                    QStringLiteral("RFCIMPO")};
    }
    db::Query q = LeerLineas(m_db, m_c, linea(d.tabla, partida), d.numero);
    while (q.next()) {
        QStringList r{q.text(d.numero)};
        for (const QString &c : columnas)
            r << (c.startsWith(QLatin1String("PESO")) ? num(q, c).toString(3) : q.text(c));
        out << r;
    }
    return out;
}

} // namespace nuv::cartaporte
