#include "cartaporte/ValidacionCartaPorte.h"

namespace nuv::cartaporte {

namespace {

const QString kSi = QStringLiteral("Sí");

FallaCartaPorte falla(const QString &mensaje, const QString &campo = {}, int pestana = -1, int pestanaTransporte = -1,
                      bool foco = false, bool marcaTrasAviso = false)
{
    return {mensaje, campo, pestana, pestanaTransporte, kTituloValidacionCartaPorte, foco, marcaTrasAviso};
}

QString campoPartida(const char *campo, const QString &partida)
{
    return QStringLiteral("El campo \"%1\" de la partida %2 de la Pestaña Mercancias es requerido.")
        .arg(QLatin1String(campo), partida);
}

// The staged goods lines in line order; the first incomplete one fails.
FallaCartaPorte validaMercancias(CapturaCartaPorte &c)
{
    const LlaveStaging &k = c.llave();
    db::Query q = c.db().query(QStringLiteral("SELECT PARTIDAMERCANCIA, BIENESTRANSP, MATERIALPELIGROSO, CVEMATERIALPELIGROSO, "
                                              "PESOENKG FROM TEMP_CP2_M_MERCANCIA WHERE SERIE = ? AND FOLIO = ? AND QUIEN = ? "
                                              "ORDER BY PARTIDAMERCANCIA"),
                               {k.serie, k.folio, k.usuario});
    if (!q.ok())
        return falla(q.error());
    while (q.next()) {
        const QString partida = q.text(QStringLiteral("PARTIDAMERCANCIA"));
        const QString peligroso = q.text(QStringLiteral("MATERIALPELIGROSO"));
        if (q.text(QStringLiteral("BIENESTRANSP")).isEmpty())
            return falla(campoPartida("BienesTransp", partida));
        if (peligroso.isEmpty())
            return falla(campoPartida("Material Peligroso", partida));
        if (peligroso == kSi && !q.isNull(QStringLiteral("CVEMATERIALPELIGROSO")) &&
            q.text(QStringLiteral("CVEMATERIALPELIGROSO")).isEmpty())
            return falla(campoPartida("Clave Material Peligroso", partida));
        if (q.value(QStringLiteral("PESOENKG")).toDouble() == 0)
            return falla(campoPartida("PesoEnKg", partida));
    }
    return {};
}

} // namespace

bool HayMercanciaPeligrosa(CapturaCartaPorte &c)
{
    return c.cuenta(QStringLiteral("TEMP_CP2_M_MERCANCIA"), QStringLiteral("MATERIALPELIGROSO = ?"), {kSi}) > 0;
}

FallaCartaPorte ValidarComplementoCartaPorte(CapturaCartaPorte &c)
{
    EncabezadoCartaPorte &e = c.encabezado;
    const QString &tipo = c.tipoCartaPorte;
    if (e.transpInternac.isEmpty())
        return falla(QStringLiteral("El campo \"Transporte Internacional\" es requerido"));
    if (e.transpInternac == kSi && (e.entradaSalidaMerc.isEmpty() || e.viaEntradaSalida.isEmpty()))
        return falla(QStringLiteral("Si el campo \"Transporte Internacional\" contiene el valor \"Sí\", los campos \"Vía de Entrada o "
                                    "Salida\" y \"Entrada o salida de Mercancías\" deben contener un valor"));
    if (tipo.isEmpty())
        return falla(QStringLiteral("Debe elegir un medio de transporte de la sección \"Tipo De Transporte\" y dar click en el botón "
                                    "\"Guardar Sección Tipo De Transporte\" de la pestaña General en dich sección"));
    if (tipo == kTransporteFederal || tipo == kTransporteFerroviario) {
        if (e.totalDistRec == 0)
            return falla(QStringLiteral("El campo \"Total Distancia Recorrida\" es requerido para los tipos de transporte "
                                        "\"Autotransporte Federal\" y \"Transporte Ferroviario\""));
    } else {
        e.totalDistRec = 0;
    }
    // The first trailer as its fields show it.
    if (tipo == kTransporteFederal && c.permiteRemolques()) {
        if (c.ventana.subtipoRemolque1.isEmpty())
            return falla(QStringLiteral("El campo \"Tipo Remolque\" es requerido por el Tipo de Clave seleccionada en Config. Vehicular\""),
                         QStringLiteral("CmbSubtipoRemolque1"), 1, 1);
        if (c.ventana.placaRemolque1.isEmpty())
            return falla(QStringLiteral("El campo \"Placa Remolque\" es requerido por el Tipo de Clave seleccionada en Config. Vehicular\""),
                         QStringLiteral("TxtPlacaRemolque1"), 1, 1);
    }
    const int ubicaciones = c.cuenta(QStringLiteral("TEMP_CP2_UBICACIONES"));
    if (ubicaciones == 0)
        return falla(QStringLiteral("Se deben ingresar Ubicaciones"));
    if ((tipo == kTransporteAereo || tipo == kTransporteFerroviario) && c.totales.pesoBrutoTotal == 0)
        return falla(QStringLiteral("El campo \"Peso Bruto Total\" de mercancías es requerido para los tipos de transporte "
                                    "\"Transporte Aéreo\" o \"Transporte Ferroviario\""));
    if (c.cuenta(QStringLiteral("TEMP_CP2_M_MERCANCIA")) == 0)
        return falla(QStringLiteral("Se deben ingresar al menos una Mercancía"));
    if (FallaCartaPorte f = validaMercancias(c))
        return f;
    // The environmental insurance follows the goods staged, whichever line
    // was edited last; it belongs to the road transport's insurance.
    if (tipo == kTransporteFederal && HayMercanciaPeligrosa(c)) {
        const LlaveStaging &k = c.llave();
        db::Query s = c.db().query(QStringLiteral("SELECT ASEGURAMEDAMBIENTE, POLIZAMEDAMBIENTE FROM TEMP_CP2_M_AUTOTRANSPORTESEGUROS "
                                                  "WHERE SERIE = ? AND FOLIO = ? AND QUIEN = ?"),
                                   {k.serie, k.folio, k.usuario});
        const bool hay = s.ok() && s.next();
        if (!hay || s.text(QStringLiteral("ASEGURAMEDAMBIENTE")).trimmed().isEmpty())
            return falla(QStringLiteral("Los Campos \"Asegura Med Ambiente\" es requerido."), QStringLiteral("txtAseguraMedAmbiente"), 1, 1, true);
        if (s.text(QStringLiteral("POLIZAMEDAMBIENTE")).trimmed().isEmpty())
            return falla(QStringLiteral("Los Campos \"Poliza Med Ambiente\" es requerido."), QStringLiteral("txtPolizaMedAmbiente"), 1, 1, true);
    }
    if (c.totales.unidadPeso.isEmpty())
        return falla(QStringLiteral("El campo \"Unidad Peso\" de mercancías es requerido."), QStringLiteral("CmbUnidadPesoMercancias"));
    if (c.cuenta(QStringLiteral("TEMP_CP2_FT_TIPOSFIGURA")) == 0)
        return falla(QStringLiteral("Se deben ingresar al menos un Tipo Figura con clave 01 de Opereadores"));
    // Every transport, rail included, runs from an origin to a destination.
    if (ubicaciones < 2)
        return falla(QStringLiteral("Se deben registrar al menos 2 Ubicaciones de la sección \"Ubicaciones\""));
    if (tipo != kTransporteAereo)
        c.totales.cargoPorTasacion = 0;
    if (e.version == u"3.0" || e.version == u"3.1") {
        if (e.transpInternac == kSi && !e.entradaSalidaMerc.isEmpty() && c.ventana.regimenAduanero.isEmpty())
            return falla(QStringLiteral("Si el campo \"Transporte Internacional\" contiene el valor \"Sí\", y \"Entrada/SalidaMercancía\" "
                                        "contiene un valor, entonces Regimen Aduanero es requerido "),
                         QStringLiteral("cmbRegimenAduanero"), -1, -1, true, true);
        if (e.registroIstmo == kSi && e.poloOrigen.isEmpty())
            return falla(QStringLiteral("Si RegistroISTMO es 'Sí', entonces Ubicacion Polo Origen es requerdio "),
                         QStringLiteral("cmbUbicacionPoloOrigen"), -1, -1, true, true);
        if (e.registroIstmo == kSi && e.poloDestino.isEmpty())
            return falla(QStringLiteral("Si RegistroISTMO es 'Sí', entonces Ubicacion Polo Destino es requerdio "),
                         QStringLiteral("cmbUbicacionPoloDestino"), -1, -1, true, true);
    }
    return {};
}

} // namespace nuv::cartaporte
