#include "cartaporte/UbicacionCP.h"

#include <QRegularExpression>

namespace nuv::cartaporte {

namespace {

const QString kUbicaciones = QStringLiteral("TEMP_CP2_UBICACIONES");
const QString kDomicilios = QStringLiteral("TEMP_CP2_U_UBICACIONESDOMICILIO");
const QString kMsgTipoEstacion =
    QStringLiteral("Cuando el tipo de transporte es Ferroviario, Maritimo o Aereo el campo \"Tipo Estación\" es requerido");

FallaCartaPorte falla(const QString &mensaje, const QString &campo = {})
{
    return {mensaje, campo, -1, -1, {}};
}

bool conEstacion(const QString &clave)
{
    return clave == u"02" || clave == u"03" || clave == u"04";
}

} // namespace

FallaCartaPorte ValidarUbicacion(CapturaCartaPorte &c, UbicacionCP &u, const PreguntasUbicacion &preguntas)
{
    const QString transporte = ClaveTransporte(c.tipoCartaPorte);
    if (u.tipoUbicacion.isEmpty())
        return falla(QStringLiteral("El campo \"Tipo Ubicación\" es requerido"), QStringLiteral("cbTipoUbicacion"));
    if (c.cuenta(kUbicaciones, QStringLiteral("TIPOUBICACION = 'Origen'")) > 1)
        return falla(QStringLiteral("No puede existir más de un Tipo de Ubicación \"Origen\" "));
    if (u.tipoUbicacion == u"Destino" && u.distancia == 0)
        return falla(QStringLiteral("El campo \"Distancia Recorrida\" es requerido cuando el Tipo de Ubicación es Destino"),
                     QStringLiteral("TxtDistanciaRecorrida"));
    u.idUbicacion = u.idUbicacion.trimmed().toUpper();
    if (u.idUbicacion.isEmpty() && preguntas.masDeUnDestino())
        return falla(QStringLiteral("El campo \"ID Ubicacion\" es requerido cuando va más de un Tipo Ubicación Destino."));
    // The SAT's form: OR or DE by the location's type, and six digits.
    if (!u.idUbicacion.isEmpty()) {
        const QString prefijo = u.tipoUbicacion == u"Origen" ? QStringLiteral("OR") : QStringLiteral("DE");
        static const QRegularExpression seis(QStringLiteral("^[0-9]{6}$"));
        if (!u.idUbicacion.startsWith(prefijo) || !seis.match(u.idUbicacion.mid(2)).hasMatch())
            return falla(QStringLiteral("El campo \"ID Ubicación\" debe ser \"%1\" seguido de 6 dígitos").arg(prefijo),
                         QStringLiteral("txtIDUbicaciones"));
    }
    if (c.cuenta(kUbicaciones, QStringLiteral("TIPOUBICACION = 'Destino'")) > 1 &&
        // The rows as staged, the one being changed as it was stored.
        c.cuenta(kUbicaciones, QStringLiteral("COALESCE(IDUBICACION, '') = ''")) > 0 &&
        u.idUbicacion.isEmpty())
        return falla(QStringLiteral("Al existir más de un Destino, el campo \"ID Ubicación\" es requerido para todas las ubicaciones. "
                                    "Corrobore que exista información en \"ID Ubicación\" en todas sus Partidas Ubicación. "),
                     QStringLiteral("txtIDUbicaciones"));
    if (u.rfc.isEmpty() && u.numRegIdTrib.isEmpty() && u.residenciaFiscal != u"MEX")
        return falla(QStringLiteral("El campo \"RFC Remitente Destinario\" es requerido cuando la Residencia es Diferente de México."),
                     QStringLiteral("TxtRFCRemitenteDestinatarios"));
    if (c.encabezado.transpInternac.isEmpty())
        c.encabezado.transpInternac = preguntas.esInternacional() ? QStringLiteral("Sí") : QStringLiteral("No");
    if (c.encabezado.transpInternac == u"No" && conEstacion(transporte) && u.tipoEstacion.isEmpty())
        return falla(kMsgTipoEstacion, QStringLiteral("CmbTipoEstacion"));
    if (u.rfc.isEmpty() && u.residenciaFiscal.isEmpty())
        return falla(QStringLiteral("El campo \"Residencia Fiscal\" es requerido si el RFC no esta Ingresado. "),
                     QStringLiteral("CmbResidenciaFiscal"));
    if (u.rfc.isEmpty() && u.numRegIdTrib.isEmpty())
        return falla(QStringLiteral("El campo \"NumRegIdTrib\" es requerido si el RFC no esta Ingresado. "), QStringLiteral("TxtNumRegIdTrib"));
    const bool sinEstacion = u.numEstacion.isEmpty() && u.numEstacionMostrada.isEmpty();
    if (conEstacion(transporte) && sinEstacion)
        return falla(QStringLiteral("Cuando el tipo de transporte es Ferroviario, Maritimo o Aereo el campo \"Número Estación\" de la "
                                    "sección Origen es requerido"));
    if (c.encabezado.transpInternac == u"Sí" && u.considerarDomicilio) {
        if (u.domicilio.pais != u"MEX")
            u.tipoEstacion.clear();
        else if (transporte != u"01" && u.tipoEstacion.isEmpty())
            return falla(kMsgTipoEstacion, QStringLiteral("CmbTipoEstacion"));
    }
    if (!u.tipoEstacion.isEmpty() && sinEstacion)
        return falla(QStringLiteral("El campo \"Número Estación\" es requerido."), QStringLiteral("CmbNumEstacion"));
    if (!sinEstacion) {
        u.nombreEstacion = u.nombreEstacion.trimmed();
        if (u.nombreEstacion.isEmpty())
            return falla(QStringLiteral("El campo \"Nombre Estación\" de la sección Origen es requerido"), QStringLiteral("TxtNombreEstacion"));
    } else {
        u.nombreEstacion.clear();
    }
    if (transporte == u"02" && u.navegacionTrafico.isEmpty())
        return falla(QStringLiteral("Cuando el tipo de transporte es Maritimo el campo Navegación Tráfico de la sección Origen es requerido"),
                     QStringLiteral("CmbNavegacionTrafico"));
    if (u.tipoEstacion == u"02" && transporte == u"04") {
        u.considerarDomicilio = false;
    } else {
        if (u.tipoEstacion == u"01" || u.tipoEstacion == u"03" || transporte == u"01")
            u.considerarDomicilio = true;
        if (u.considerarDomicilio) {
            if (u.domicilio.pais.isEmpty() && u.domicilio.paisMostrado.isEmpty())
                return falla(QStringLiteral("EL campo \"País\" de la sección Domicilio es requerido"), QStringLiteral("CmbPaisDomicilio"));
            if (u.domicilio.estado.isEmpty())
                return falla(QStringLiteral("EL campo \"Estado\" de la sección Domicilio es requerido"), QStringLiteral("TxtEstadoDomicilio"));
            if (u.domicilio.codigoPostal.isEmpty())
                return falla(QStringLiteral("EL campo \"Código Postal\" de la sección Domicilio es requerido"),
                             QStringLiteral("CodigoPostalDomicilio"));
        }
    }
    return {};
}

FallaCartaPorte GuardarUbicacion(CapturaCartaPorte &c, UbicacionCP &u, const PreguntasUbicacion &preguntas)
{
    if (FallaCartaPorte f = ValidarUbicacion(c, u, preguntas))
        return f;
    db::Transaction tx(c.db());
    const int partida = u.partida > 0 ? u.partida : c.siguientePartida(kUbicaciones, QStringLiteral("PARTIDAUBICACIONES"));
    bool ok = tx.ok() && partida > 0 && c.borra(kUbicaciones, {QStringLiteral("PARTIDAUBICACIONES")}, {partida}) &&
              c.borra(kDomicilios, {QStringLiteral("PARTIDAUBIC")}, {partida}) &&
              c.inserta(kUbicaciones,
                        {QStringLiteral("PARTIDAUBICACIONES"), QStringLiteral("TIPOUBICACION"), QStringLiteral("IDUBICACION"),
                         QStringLiteral("RFCREMITENTEDESTINATARIO"), QStringLiteral("NOMBREREMITENTEDESTINATARIO"),
                         QStringLiteral("NUMREGIDTRIB"), QStringLiteral("RESIDENCIAFISCAL"), QStringLiteral("NUMESTACION"),
                         QStringLiteral("NOMBREESTACION"), QStringLiteral("NAVEGACIONTRAFICO"), QStringLiteral("FECHAHORASALIDALLEGADA"),
                         QStringLiteral("TIPOESTACION"), QStringLiteral("DISTANCIARECORRIDA")},
                        {partida, u.tipoUbicacion, u.idUbicacion, u.rfc, u.nombre, u.numRegIdTrib, u.residenciaFiscal, u.numEstacion,
                         u.nombreEstacion, u.navegacionTrafico, u.fechaHora, u.tipoEstacion,
                         u.distancia});
    if (ok && u.considerarDomicilio) {
        const DomicilioCP &d = u.domicilio;
        ok = c.inserta(kDomicilios,
                       {QStringLiteral("PARTIDAUBIC"), QStringLiteral("PARTIDAUBICDOMIC"), QStringLiteral("CALLE"),
                        QStringLiteral("NUMEROEXTERIOR"), QStringLiteral("NUMEROINTERIOR"), QStringLiteral("COLONIA"),
                        QStringLiteral("LOCALIDAD"), QStringLiteral("REFERENCIA"), QStringLiteral("MUNICIPIO"), QStringLiteral("ESTADO"),
                        QStringLiteral("PAIS"), QStringLiteral("CODIGOPOSTAL")},
                       {partida, 1, d.calle, d.numeroExterior, d.numeroInterior, d.colonia, d.localidad, d.referencia, d.municipio,
                        d.estado, d.pais, d.codigoPostal});
    }
    if (!ok || !tx.commit())
        return falla(c.ultimoError());
    u.partida = partida;
    return {};
}

std::optional<UbicacionCP> CargarUbicacion(CapturaCartaPorte &c, int partida)
{
    db::Query q = c.consulta(kUbicaciones, {QStringLiteral("PARTIDAUBICACIONES")}, {partida});
    if (!q.ok() || !q.next())
        return std::nullopt;
    UbicacionCP u;
    u.partida = partida;
    u.tipoUbicacion = q.text(QStringLiteral("TIPOUBICACION"));
    u.idUbicacion = q.text(QStringLiteral("IDUBICACION"));
    u.rfc = q.text(QStringLiteral("RFCREMITENTEDESTINATARIO"));
    u.nombre = q.text(QStringLiteral("NOMBREREMITENTEDESTINATARIO"));
    u.numRegIdTrib = q.text(QStringLiteral("NUMREGIDTRIB"));
    u.residenciaFiscal = q.text(QStringLiteral("RESIDENCIAFISCAL"));
    u.numEstacion = q.text(QStringLiteral("NUMESTACION"));
    u.nombreEstacion = q.text(QStringLiteral("NOMBREESTACION"));
    u.navegacionTrafico = q.text(QStringLiteral("NAVEGACIONTRAFICO"));
    u.fechaHora = q.dateTime(QStringLiteral("FECHAHORASALIDALLEGADA"));
    u.tipoEstacion = q.text(QStringLiteral("TIPOESTACION"));
    u.distancia = q.value(QStringLiteral("DISTANCIARECORRIDA")).toDouble();
    db::Query d = c.consulta(kDomicilios, {QStringLiteral("PARTIDAUBIC")}, {partida});
    u.considerarDomicilio = d.ok() && d.next();
    if (u.considerarDomicilio) {
        DomicilioCP &m = u.domicilio;
        m.calle = d.text(QStringLiteral("CALLE"));
        m.numeroExterior = d.text(QStringLiteral("NUMEROEXTERIOR"));
        m.numeroInterior = d.text(QStringLiteral("NUMEROINTERIOR"));
        m.colonia = d.text(QStringLiteral("COLONIA"));
        m.localidad = d.text(QStringLiteral("LOCALIDAD"));
        m.referencia = d.text(QStringLiteral("REFERENCIA"));
        m.municipio = d.text(QStringLiteral("MUNICIPIO"));
        m.estado = d.text(QStringLiteral("ESTADO"));
        m.pais = d.text(QStringLiteral("PAIS"));
        m.codigoPostal = d.text(QStringLiteral("CODIGOPOSTAL"));
    }
    return u;
}

bool EliminarUbicacion(CapturaCartaPorte &c, int partida)
{
    db::Transaction tx(c.db());
    return tx.ok() && c.borra(kUbicaciones, {QStringLiteral("PARTIDAUBICACIONES")}, {partida}) &&
           c.borra(kDomicilios, {QStringLiteral("PARTIDAUBIC")}, {partida}) && tx.commit();
}

std::optional<LugarCodigoPostal> BuscarCodigoPostal(db::Db &db, const QString &codigoPostal)
{
    // The code as it stands in the field, blanks included.
    db::Query q = db.query(QStringLiteral("SELECT C_MUNICIPIO, C_LOCALIDAD, C_ESTADO FROM CAT_CODIGOPOSTAL WHERE C_CODIGOPOSTAL = ?"),
                           {codigoPostal});
    if (!q.ok() || !q.next())
        return std::nullopt;
    return LugarCodigoPostal{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
}

} // namespace nuv::cartaporte
