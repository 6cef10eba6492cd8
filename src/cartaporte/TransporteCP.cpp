/*
 * Checks what was typed for the road, maritime, air or rail transport of a capture, stages it in
 * the TEMP_CP2_M_ tables and reads it back. A save goes through its presence checks, then the
 * patterns, and returns the first failure; after that reemplaza swaps the staged rows in one
 * transaction, and last the capture's transport kind is set. Containers and rail cars must already
 * be staged when the maritime or rail save runs, because those saves count them. The loaders read
 * the same columns back, so a column name has to stay equal on both sides.
 */
#include "cartaporte/TransporteCP.h"

#include "cartaporte/PatronesCartaPorte.h"
#include "cartaporte/SelectorCatalogo.h"
#include "cartaporte/ValidacionCartaPorte.h"

namespace nuv::cartaporte {

namespace {

// One header table per means. reemplaza empties all four before the chosen one is written, so a
// successful save leaves a single means with a header row. The road detail tables are not listed
// here; the road save clears them itself.
const QStringList kTablasTransporte{QStringLiteral("TEMP_CP2_M_AUTOTRANSPORTE"), QStringLiteral("TEMP_CP2_M_TRANSPORTEMARITIMO"),
                                    QStringLiteral("TEMP_CP2_M_TRANSPORTEAEREO"), QStringLiteral("TEMP_CP2_M_TRANSPORTEFERROVIARIO")};

// Builds a refusal that points at a field: the 1 goes to the main tab and the given page to the
// transport tab within it. sinMarca later blanks these same positions for the pages that must not
// move the user.
FallaCartaPorte falla(const QString &mensaje, const QString &campo, int pestanaTransporte)
{
    return {mensaje, campo, 1, pestanaTransporte, kTituloErrorTransporte};
}

// The header rows of every means go, then `escribe` stages the chosen
// one's; all or nothing.
FallaCartaPorte reemplaza(CapturaCartaPorte &c, const std::function<bool()> &escribe)
{
    db::Transaction tx(c.db());
    // `ok` carries the first failure through the whole chain. Once it is false the && operators
    // skip every later delete, the writing callback and the commit.
    bool ok = tx.ok();
    for (const QString &t : kTablasTransporte)
        ok = ok && c.borra(t);
    // The commit comes last in the chain, so it is reached only when every delete worked and
    // `escribe` returned true. A callback must therefore return false on any failed insert, or a
    // partial set of rows would be committed.
    ok = ok && escribe() && tx.commit();
    // A database failure belongs to no field, hence the empty field name and -1 for both tabs. The
    // text comes from the capture's last error.
    if (!ok)
        return {QStringLiteral("Ha ocurrió un error: ") + c.ultimoError(), {}, -1, -1, kTituloErrorTransporte};
    // An empty failure stands for success; callers test the result with `if (f)`.
    return {};
}

// The typed values of a page against their SAT patterns: the first that does
// not fit is refused with its field's message; nothing is ever cut.
FallaCartaPorte patrones(std::initializer_list<std::pair<const char *, QString>> valores, int pagina)
{
    for (const auto &[campo, valor] : valores) {
        // A field without a pattern of its own gives a null pointer here and is accepted as typed.
        const CampoPatronCP *p = CampoPatronTransporte(QLatin1String(campo));
        // The value is tested without its outer blanks, so a blank typed before or after a plate
        // does not get it refused. The list order decides which message is shown when several
        // values do not fit.
        if (p && !ProbarExpresionRegular(p->patron, valor.trimmed()))
            return falla(p->mensaje, QLatin1String(campo), pagina);
    }
    return {};
}

// The maritime, air and rail pages report a refused check without marking
// a field or changing page.
FallaCartaPorte sinMarca(FallaCartaPorte f)
{
    // Only the position is wiped. The message and the title stay, so the refusal is still
    // reported.
    f.campo.clear();
    f.pestana = f.pestanaTransporte = -1;
    return f;
}

db::Query fila(CapturaCartaPorte &c, const QString &tabla)
{
    return c.consulta(tabla);
}

} // namespace

std::optional<QString> ReglaRemolqueConfiguracion(db::Db &db, const QString &configVehicular, QString *error)
{
    // Cleared first so that a reason left from an earlier call is not taken for this one's. The
    // caller needs this: nullopt with an empty error means no rule was found, nullopt with a text
    // means the read failed.
    if (error)
        error->clear();
    // With no configuration chosen there is nothing to look up, so the database is not asked and
    // the error stays empty.
    if (configVehicular.isEmpty())
        return std::nullopt;
    db::Query q = db.query(QStringLiteral("SELECT REMOLQUE FROM CAT_CONFIGAUTOTRANSPORTE_CP WHERE C_NOMENCLATURA = ?"), {configVehicular});
    if (!ConsultaLeida(q, error) || !q.next())
        return std::nullopt;
    return q.value(0).toString().trimmed();
}

// The checks run in a fixed order and the first one that fails ends the save, so moving one
// changes which message the user sees first. Nothing is written until all of them, patterns
// included, have passed.
FallaCartaPorte GuardarAutotransporteFederal(CapturaCartaPorte &c, const AutotransporteCP &a)
{
    constexpr int kPagina = 1;
    if (a.permSCT.isEmpty())
        return falla(QStringLiteral("Debe seleccionar el valor para Permiso SCT"), QStringLiteral("CmbPermisoSCTFederal"), kPagina);
    // Empty as typed: blanks alone pass here and are staged trimmed.
    if (a.numPermisoSCT.isEmpty())
        return falla(QStringLiteral("Debe ingresar el valor para Número Permiso SCT"), QStringLiteral("TxtNumeroPermisoSCTFederal"), kPagina);
    if (a.configVehicular.isEmpty())
        return falla(QStringLiteral("Debe seleccionar el valor para Configuración Vehicular"), QStringLiteral("CmbConfiguracionVehicular"),
                     kPagina);
    if (a.placaVM.isEmpty())
        return falla(QStringLiteral("Debe ingresar el valor para Placa Vehículo Motor"), QStringLiteral("TxtPlacaVehiculoMotor"), kPagina);
    // Zero stands for a year not given; no other range is checked here.
    if (a.anioModelo == 0)
        return falla(QStringLiteral("Debe ingresar el valor para Año Modelo"), QStringLiteral("TxtAñoModeloFederal"), kPagina);
    // The civil-liability insurance is asked for once the product key last
    // edited in the goods dialog may be hazardous, whatever was answered
    // for that line; the environmental insurance follows the lines staged.
    const bool clavePeligrosa = c.vmPeligroso == 1;
    if (clavePeligrosa && a.aseguraRespCivil.isEmpty())
        return falla(QStringLiteral("Debe ingresar el valor para Nombre Aseguradora"), QStringLiteral("TxtNombreAseguradoraFederal"), kPagina);
    if (clavePeligrosa && a.polizaRespCivil.isEmpty())
        return falla(QStringLiteral("Debe ingresar el valor para Num Poliza Seguro"), QStringLiteral("TxtNumPolizaSeguroFederal"), kPagina);
    // This answer can differ from clavePeligrosa. With vmPeligroso at 1 but no hazardous line
    // staged, the civil-liability insurer and policy are required and the environmental ones are
    // not; with a hazardous line staged and vmPeligroso at another value it is the reverse.
    const bool peligroso = HayMercanciaPeligrosa(c);
    if (peligroso && a.aseguraMedAmbiente.isEmpty())
        return falla(QStringLiteral("Debe ingresar el valor para Nombre Aseguradora Med. Ambiente"), QStringLiteral("txtAseguraMedAmbiente"),
                     kPagina);
    if (peligroso && a.polizaMedAmbiente.isEmpty())
        return falla(QStringLiteral("Debe ingresar el valor para Num Poliza Seguro Med. Ambiente"), QStringLiteral("txtPolizaMedAmbiente"),
                     kPagina);
    // The version is compared as text, and every value other than "2.0" requires the weight. A 2.0
    // capture may leave it at 0, and that 0 is then staged like any other weight.
    if (c.encabezado.version != u"2.0" && a.pesoBrutoVehicular == 0)
        return falla(QStringLiteral("Debe ingresar el valor Peso Bruto Vehícular"), QStringLiteral("TDBNPesoBrutoVehicular"), kPagina);
    // Trailers as the configuration last found allows them.
    const bool remolques = c.permiteRemolques();
    // When the configuration allows no trailers, ticked boxes and their data are passed over: they
    // are neither checked here nor staged below.
    if (remolques) {
        const auto sufijo = [](int n) {
            // arg() replaces both places marked %1 with the same number, so sufijo(2) names
            // Remolque 2 twice.
            return QStringLiteral("\r\nSi no desea incluir datos de Remolque %1 desmarque la casilla Considerar Remolque %1").arg(n);
        };
        // The subtype and plate members are references into `a`, so the table copies no text and
        // must not outlive this call's argument. Trailer 1 comes first, and all its checks are
        // reported before those of trailer 2.
        const struct {
            bool considerar;
            const QString &subtipo, &placa;
            int n;
        } rs[] = {{a.remolque1, a.subtipoRemolque1, a.placaRemolque1, 1}, {a.remolque2, a.subtipoRemolque2, a.placaRemolque2, 2}};
        for (const auto &r : rs) {
            if (r.considerar && r.subtipo.isEmpty())
                return falla(QStringLiteral("Debe seleccionar el valor para Subtipo Remolque de la sección Remolque %1").arg(r.n) + sufijo(r.n),
                             QStringLiteral("CmbSubtipoRemolque%1").arg(r.n), kPagina);
            if (r.considerar && r.placa.isEmpty())
                return falla(QStringLiteral("Debe ingresar el valor para Placa Remolque de la sección Remolque %1").arg(r.n) + sufijo(r.n),
                             QStringLiteral("TxtPlacaRemolque%1").arg(r.n), kPagina);
        }
    }
    // Values that were not required above, such as the cargo insurer and its policy, still have
    // their form checked here. The plate of a trailer that will not be staged is replaced by an
    // empty text, so whatever remains in its field is not what gets tested.
    if (FallaCartaPorte f = patrones({{"TxtNumeroPermisoSCTFederal", a.numPermisoSCT},
                                      {"TxtPlacaVehiculoMotor", a.placaVM},
                                      {"TxtNombreAseguradoraFederal", a.aseguraRespCivil},
                                      {"TxtNumPolizaSeguroFederal", a.polizaRespCivil},
                                      {"txtAseguraMedAmbiente", a.aseguraMedAmbiente},
                                      {"txtPolizaMedAmbiente", a.polizaMedAmbiente},
                                      {"txtAseguraCarga", a.aseguraCarga},
                                      {"txtPolizaCarga", a.polizaCarga},
                                      {"TxtPlacaRemolque1", remolques && a.remolque1 ? a.placaRemolque1 : QString()},
                                      {"TxtPlacaRemolque2", remolques && a.remolque2 ? a.placaRemolque2 : QString()}},
                                     kPagina))
        return f;
    FallaCartaPorte f = reemplaza(c, [&] {
        // reemplaza has emptied the header tables but not these three detail tables. They are
        // cleared inside the same transaction before the inserts; otherwise saving twice would
        // leave two vehicle and two insurance rows. The && chain stops at the first statement that
        // fails.
        bool ok = c.borra(QStringLiteral("TEMP_CP2_M_AUTOTRANSPORTEIDENTIFICACIONVEHICULAR")) &&
                  c.borra(QStringLiteral("TEMP_CP2_M_AUTOTRANSPORTESEGUROS")) &&
                  c.borra(QStringLiteral("TEMP_CP2_M_AUTOTRANSPORTEREMOLQUES")) &&
                  c.inserta(QStringLiteral("TEMP_CP2_M_AUTOTRANSPORTE"), {QStringLiteral("PERMSCT"), QStringLiteral("NUMPERMISOSCT")},
                            {a.permSCT, a.numPermisoSCT.trimmed()}) &&
                  c.inserta(QStringLiteral("TEMP_CP2_M_AUTOTRANSPORTEIDENTIFICACIONVEHICULAR"),
                            {QStringLiteral("CONFIGVEHICULAR"), QStringLiteral("PLACASVM"), QStringLiteral("ANIOMODELOV"),
                             QStringLiteral("PESOBRUTOVEHICULAR")},
                            {ClaveCatalogoCP(a.configVehicular), a.placaVM.trimmed(), a.anioModelo, a.pesoBrutoVehicular}) &&
                  // The premium keeps its cents.
                  c.inserta(QStringLiteral("TEMP_CP2_M_AUTOTRANSPORTESEGUROS"),
                            {QStringLiteral("ASEGURARESPCIVIL"), QStringLiteral("POLIZARESPCIVIL"), QStringLiteral("ASEGURAMEDAMBIENTE"),
                             QStringLiteral("POLIZAMEDAMBIENTE"), QStringLiteral("ASEGURACARGA"), QStringLiteral("POLIZACARGA"),
                             QStringLiteral("PRIMASEGURO")},
                            {a.aseguraRespCivil.trimmed(), a.polizaRespCivil.trimmed(), a.aseguraMedAmbiente.trimmed(),
                             a.polizaMedAmbiente.trimmed(), a.aseguraCarga.trimmed(), a.polizaCarga.trimmed(), a.primaSeguro});
        const QStringList cols{QStringLiteral("PARTIDAREMOLQUE"), QStringLiteral("SUBTIPOREM"), QStringLiteral("PLACAS")};
        // Numbers the trailers staged, not the boxes ticked. With both ticked the rows get 1 and
        // 2; with only Remolque 2 ticked its row gets 1, and CargarAutotransporte brings it back
        // as the first trailer.
        int partida = 0;
        if (remolques && a.remolque1)
            ok = ok && c.inserta(QStringLiteral("TEMP_CP2_M_AUTOTRANSPORTEREMOLQUES"), cols,
                                 {++partida, a.subtipoRemolque1, a.placaRemolque1.trimmed()});
        if (remolques && a.remolque2)
            ok = ok && c.inserta(QStringLiteral("TEMP_CP2_M_AUTOTRANSPORTEREMOLQUES"), cols,
                                 {++partida, a.subtipoRemolque2, a.placaRemolque2.trimmed()});
        return ok;
    });
    if (f)
        return f;
    // Set only once the rows are committed, so after a refused or failed save the capture keeps
    // the kind it had before. The other three saves follow the same order.
    c.tipoCartaPorte = kTransporteFederal;
    return {};
}

FallaCartaPorte GuardarTransporteMaritimo(CapturaCartaPorte &c, const MaritimoCP &m)
{
    constexpr int kPagina = 2;
    // Blanks alone count as missing on this page, unlike on the road page, where the required
    // texts are tested as typed.
    const auto vacio = [](const QString &t) { return t.trimmed().isEmpty(); };
    // All conditions are worked out while the table is built, and the loop below then reports the
    // first one that holds. A new required field needs just a row here, placed where its message
    // should rank.
    const struct {
        bool falta;
        const char *mensaje, *campo;
    } checks[] = {
        {vacio(m.tipoEmbarcacion), "Debe seleccionar el valor para Tipo Embarcación", "CmbTipoEmbarcacionMaritimo"},
        {vacio(m.matricula), "Debe ingresar el valor para Matrícula", "TxtMatriculaMaritimo"},
        {vacio(m.numeroOMI), "Debe ingresar el valor para Número OMI", "TxtNumeroOMIMaritimo"},
        {vacio(m.nacionalidadEmbarc), "Debe seleccionar el valor para Nacionalidad Embarcación", "CmbNacionalidadEmbarcacionMaritimo"},
        {m.unidadesDeArqBruto == 0, "Debe seleccionar el valor para Unidades Arqueo Bruto", "TxtUnidadesArqueoBrutoMaritimo"},
        {vacio(m.tipoCarga), "Debe seleccionar el valor para Tipo Carga", "CmbTipoCargaMaritimo"},
        {vacio(m.numCertITC), "Debe ingresar el valor para Núm. Cert. ITC", "TxtNumCertITCMaritimo"},
        {vacio(m.nombreAgenteNaviero), "Debe ingresar el valor para Nombre Agente Naviero", "TxtNombreAgenteNaviero"},
        {vacio(m.numAutorizacionNaviero), "Debe seleccionar el valor para Núm. Autorización Naviero",
         "CmbNumAutorizacionNavieroMaritimo"},
    };
    // The messages hold accented letters and are decoded as UTF-8; the field names are plain
    // ASCII, for which Latin-1 is enough.
    for (const auto &k : checks)
        if (k.falta)
            return sinMarca(falla(QString::fromUtf8(k.mensaje), QString::fromLatin1(k.campo), kPagina));
    if (FallaCartaPorte f = patrones({{"TxtNumeroPermisoSCTMaritimo", m.numPermisoSCT},
                                      {"TxtNombreAseguradoraMaritimo", m.nombreAseg},
                                      {"TxtNumPolizaSeguroMaritimo", m.numPolizaSeguro}},
                                     kPagina))
        return sinMarca(f);
    // The containers are not written by this save, so at least one must have been staged before
    // it. Running this after the field checks means a missing field is reported first.
    if (c.cuenta(QStringLiteral("TEMP_CP2_M_TRANSPORTEMARITIMOCONTENEDOR")) == 0)
        return sinMarca(falla(QStringLiteral("Debe indicar partidas de Contenedores"), {}, kPagina));
    // Columns and values are matched by position, 21 in each list, so an entry added or moved in
    // one must be added or moved in the other. NUMAUTORIZACIONAVIERO is the column's spelling, and
    // CargarMaritimo reads it under that same name.
    QStringList cols{QStringLiteral("PERMSCT"),           QStringLiteral("NUMPERMISOSCT"),      QStringLiteral("NOMBREASEG"),
                     QStringLiteral("NUMPOLIZASEGURO"),   QStringLiteral("TIPOEMBARCACION"),    QStringLiteral("MATRICULA"),
                     QStringLiteral("NUMEROOMI"),         QStringLiteral("ANIOEMBARCACION"),    QStringLiteral("NOMBREEMBARCACION"),
                     QStringLiteral("NACIONALIDADEMBARC"), QStringLiteral("UNIDADESDEARQBRUTO"), QStringLiteral("TIPOCARGA"),
                     QStringLiteral("NUMCERTITC"),        QStringLiteral("ESLORA"),             QStringLiteral("MANGA"),
                     QStringLiteral("CALADO"),            QStringLiteral("LINEANAVIERA"),       QStringLiteral("NOMBREAGENTENAVIERO"),
                     QStringLiteral("NUMAUTORIZACIONAVIERO"), QStringLiteral("NUMVIAJE"),       QStringLiteral("NUMCONOCEMBARC")};
    QVariantList vals{m.permSCT,   m.numPermisoSCT, m.nombreAseg,         m.numPolizaSeguro,    m.tipoEmbarcacion,
                      m.matricula, m.numeroOMI,     m.anioEmbarcacion,    m.nombreEmbarcacion,  m.nacionalidadEmbarc,
                      m.unidadesDeArqBruto,         m.tipoCarga,          m.numCertITC,         m.eslora,
                      m.manga,     m.calado,        m.lineaNaviera,       m.nombreAgenteNaviero, m.numAutorizacionNaviero,
                      m.numViaje,  m.numConocEmbarc};
    // The depth and the temporary navigation permit exist from 3.0 on; the
    // generated 3.x complement carries them.
    if (c.encabezado.version != u"2.0") {
        // Both lists grow by two, to 23, in the same order, which keeps the pairs aligned. A 2.0
        // capture's insert does not name these columns at all.
        cols << QStringLiteral("PUNTAL") << QStringLiteral("PERMISOTEMPNAVEGACION");
        vals << m.puntal << m.permisoTempNavegacion;
    }
    // The callback needs a single insert, because the old header row is already gone when it runs.
    // The container rows are left as they are.
    if (FallaCartaPorte f = reemplaza(c, [&] { return c.inserta(QStringLiteral("TEMP_CP2_M_TRANSPORTEMARITIMO"), cols, vals); }))
        return f;
    c.tipoCartaPorte = kTransporteMaritimo;
    return {};
}

FallaCartaPorte GuardarTransporteAereo(CapturaCartaPorte &c, const AereoCP &a)
{
    constexpr int kPagina = 3;
    const auto vacio = [](const QString &t) { return t.trimmed().isEmpty(); };
    // Same scheme as the maritime checks: the first row whose condition holds gives the message.
    // The insurer and policy are not required here, but their form is checked with the patterns
    // below.
    const struct {
        bool falta;
        const char *mensaje, *campo;
    } checks[] = {
        {vacio(a.permSCT), "Debe seleccionar el valor para Permiso SCT de Transporte Aéreo", "CmbPermisoSCTAereo"},
        {vacio(a.numPermisoSCT), "Debe ingresar el valor para Número Permiso SCT de Transporte Aéreo", "TxtNumeroPermisoSCTAereo"},
        {vacio(a.matriculaAeronave), "Debe ingresar el valor para Matrícula Aereonave de Transporte Aéreo", "TxtMatriculaAereonaveAereo"},
        {vacio(a.numeroGuia), "Debe ingresar el valor para Numero Guía de Transporte Aéreo", "TxtNumeroGuiaAereo"},
        {vacio(a.codigoTransportista), "Debe seleccionar el valor para Código Transportista de Transporte Aéreo",
         "CmbCodigoTransportistaAereo"},
    };
    for (const auto &k : checks)
        if (k.falta)
            return sinMarca(falla(QString::fromUtf8(k.mensaje), QString::fromLatin1(k.campo), kPagina));
    if (FallaCartaPorte f = patrones({{"TxtNumeroPermisoSCTAereo", a.numPermisoSCT},
                                      {"TxtMatriculaAereonaveAereo", a.matriculaAeronave},
                                      {"TxtNombreAseguradoraAereo", a.nombreAseg},
                                      {"TxtNumPolizaSeguroAereo", a.numPolizaSeguro},
                                      {"TxtNumeroGuiaAereo", a.numeroGuia}},
                                     kPagina))
        return sinMarca(f);
    // Twelve columns and twelve values, paired by position. Nearly every pair is text, so a
    // swapped one would not show up when compiling.
    FallaCartaPorte f = reemplaza(c, [&] {
        return c.inserta(QStringLiteral("TEMP_CP2_M_TRANSPORTEAEREO"),
                         {QStringLiteral("PERMSCT"), QStringLiteral("NUMPERMISOSCT"), QStringLiteral("MATRICULAAERONAVE"),
                          QStringLiteral("NOMBREASEG"), QStringLiteral("NUMPOLIZASEGURO"), QStringLiteral("NUMEROGUIA"),
                          QStringLiteral("LUGARCONTRATO"), QStringLiteral("CODIGOTRANSPORTISTA"), QStringLiteral("RFCEMBARCADOR"),
                          QStringLiteral("NUMREGIDTRIBEMBARC"), QStringLiteral("RESIDENCIAFISCALEMBARC"), QStringLiteral("NOMBREEMBARCADOR")},
                         {a.permSCT, a.numPermisoSCT, a.matriculaAeronave, a.nombreAseg, a.numPolizaSeguro, a.numeroGuia, a.lugarContrato,
                          a.codigoTransportista, a.rfcEmbarcador, a.numRegIdTribEmbarc, a.residenciaFiscalEmbarc, a.nombreEmbarcador});
    });
    if (f)
        return f;
    c.tipoCartaPorte = kTransporteAereo;
    return {};
}

FallaCartaPorte GuardarTransporteFerroviario(CapturaCartaPorte &c, const FerroviarioCP &r)
{
    constexpr int kPagina = 4;
    // Tested as typed, without trimming. No field name is given, since sinMarca would clear it
    // anyway.
    if (r.tipoDeServicio.isEmpty())
        return sinMarca(falla(QStringLiteral("Debe seleccionar el valor para Tipo De Servicio de Transporte Ferroviario"), {}, kPagina));
    // The SAT requires the kind of traffic of every rail transport.
    if (r.tipoDeTrafico.isEmpty())
        return sinMarca(falla(QStringLiteral("Debe seleccionar el valor para Tipo De Tráfico de Transporte Ferroviario"), {}, kPagina));
    if (FallaCartaPorte f = patrones({{"TxtNombreAseguradoraFerroviario", r.nombreAseg},
                                      {"TxtNumPolizaSeguroFerroviario", r.numPolizaSeguro}},
                                     kPagina))
        return sinMarca(f);
    // As with the maritime containers, the cars have to be staged before the header can be saved;
    // a count of zero refuses the save.
    if (c.cuenta(QStringLiteral("TEMP_CP2_M_TRANSPORTEFERROVIARIOCARRO")) == 0)
        return sinMarca(falla(QStringLiteral("Debe ingresar partidas de Carro de Transporte Ferroviario"), {}, kPagina));
    FallaCartaPorte f = reemplaza(c, [&] {
        return c.inserta(QStringLiteral("TEMP_CP2_M_TRANSPORTEFERROVIARIO"),
                         {QStringLiteral("TIPODESERVICIO"), QStringLiteral("TIPODETRAFICO"), QStringLiteral("NOMBREASEG"),
                          QStringLiteral("NUMPOLIZASEGURO"), QStringLiteral("CONCESIONARIO")},
                         {r.tipoDeServicio, r.tipoDeTrafico, r.nombreAseg, r.numPolizaSeguro, r.concesionario});
    });
    if (f)
        return f;
    c.tipoCartaPorte = kTransporteFerroviario;
    return {};
}

// Reads the header, vehicle, insurance and trailer rows in that order. A failed read returns what
// was filled so far, so the caller must look at *error before taking an unset flag to mean that
// the row is not staged.
AutotransporteCP CargarAutotransporte(CapturaCartaPorte &c, QString *error)
{
    AutotransporteCP a;
    db::Query h = fila(c, QStringLiteral("TEMP_CP2_M_AUTOTRANSPORTE"));
    if (!ConsultaLeida(h, error))
        return a;
    if (h.next()) {
        a.conEncabezado = true;
        a.permSCT = h.text(QStringLiteral("PERMSCT"));
        a.numPermisoSCT = h.text(QStringLiteral("NUMPERMISOSCT"));
    }
    // Read even when no header was found, since each table is put back on its own.
    db::Query v = fila(c, QStringLiteral("TEMP_CP2_M_AUTOTRANSPORTEIDENTIFICACIONVEHICULAR"));
    if (!ConsultaLeida(v, error))
        return a;
    if (v.next()) {
        a.conVehiculo = true;
        a.configVehicular = v.text(QStringLiteral("CONFIGVEHICULAR"));
        a.placaVM = v.text(QStringLiteral("PLACASVM"));
        a.anioModelo = int(v.integer(QStringLiteral("ANIOMODELOV")));
        a.pesoBrutoVehicular = v.value(QStringLiteral("PESOBRUTOVEHICULAR")).toDouble();
        a.anioModeloNulo = v.isNull(QStringLiteral("ANIOMODELOV"));
        a.pesoBrutoNulo = v.isNull(QStringLiteral("PESOBRUTOVEHICULAR"));
    }
    db::Query s = fila(c, QStringLiteral("TEMP_CP2_M_AUTOTRANSPORTESEGUROS"));
    if (!ConsultaLeida(s, error))
        return a;
    if (s.next()) {
        a.conSeguros = true;
        a.aseguraRespCivil = s.text(QStringLiteral("ASEGURARESPCIVIL"));
        a.polizaRespCivil = s.text(QStringLiteral("POLIZARESPCIVIL"));
        a.aseguraMedAmbiente = s.text(QStringLiteral("ASEGURAMEDAMBIENTE"));
        a.polizaMedAmbiente = s.text(QStringLiteral("POLIZAMEDAMBIENTE"));
        a.aseguraCarga = s.text(QStringLiteral("ASEGURACARGA"));
        a.polizaCarga = s.text(QStringLiteral("POLIZACARGA"));
        a.primaSeguro = s.value(QStringLiteral("PRIMASEGURO")).toDouble();
    }
    db::Query r = TraeTempRemolques(c.llave()).abrir(c.db()); // in their order
    if (!ConsultaLeida(r, error))
        return a;
    // Rows fill the trailers by their place in the result, not by their stored number. The limit
    // is tested before next(), so at most two rows are taken and any further ones are ignored.
    for (int n = 1; n <= 2 && r.next(); ++n) {
        (n == 1 ? a.remolque1 : a.remolque2) = true;
        (n == 1 ? a.subtipoRemolque1 : a.subtipoRemolque2) = r.text(QStringLiteral("SUBTIPOREM"));
        (n == 1 ? a.placaRemolque1 : a.placaRemolque2) = r.text(QStringLiteral("PLACAS"));
    }
    return a;
}

std::optional<MaritimoCP> CargarMaritimo(CapturaCartaPorte &c, QString *error)
{
    db::Query q = fila(c, QStringLiteral("TEMP_CP2_M_TRANSPORTEMARITIMO"));
    // A failed read and a table with no row both give nullopt; only *error tells them apart. The
    // air and rail loaders answer in the same way.
    if (!ConsultaLeida(q, error) || !q.next())
        return std::nullopt;
    // Both helpers hold the query by reference and read its current row, so they work only after
    // next() has returned true.
    const auto t = [&q](const char *col) { return q.text(QString::fromLatin1(col)); };
    const auto n = [&q](const char *col) { return q.value(QString::fromLatin1(col)).toDouble(); };
    MaritimoCP m;
    m.permSCT = t("PERMSCT");
    m.numPermisoSCT = t("NUMPERMISOSCT");
    m.nombreAseg = t("NOMBREASEG");
    m.numPolizaSeguro = t("NUMPOLIZASEGURO");
    m.tipoEmbarcacion = t("TIPOEMBARCACION");
    m.matricula = t("MATRICULA");
    m.numeroOMI = t("NUMEROOMI");
    m.anioEmbarcacion = int(q.integer(QStringLiteral("ANIOEMBARCACION")));
    m.nombreEmbarcacion = t("NOMBREEMBARCACION");
    m.nacionalidadEmbarc = t("NACIONALIDADEMBARC");
    m.unidadesDeArqBruto = n("UNIDADESDEARQBRUTO");
    m.tipoCarga = t("TIPOCARGA");
    m.numCertITC = t("NUMCERTITC");
    m.eslora = n("ESLORA");
    m.manga = n("MANGA");
    m.calado = n("CALADO");
    // A row staged for version 2.0 was inserted without this column and the next, so there is no
    // typed value to bring back for them.
    m.puntal = n("PUNTAL");
    m.permisoTempNavegacion = t("PERMISOTEMPNAVEGACION");
    m.lineaNaviera = t("LINEANAVIERA");
    m.nombreAgenteNaviero = t("NOMBREAGENTENAVIERO");
    m.numAutorizacionNaviero = t("NUMAUTORIZACIONAVIERO");
    m.numViaje = t("NUMVIAJE");
    m.numConocEmbarc = t("NUMCONOCEMBARC");
    return m;
}

std::optional<AereoCP> CargarAereo(CapturaCartaPorte &c, QString *error)
{
    db::Query q = fila(c, QStringLiteral("TEMP_CP2_M_TRANSPORTEAEREO"));
    if (!ConsultaLeida(q, error) || !q.next())
        return std::nullopt;
    const auto t = [&q](const char *col) { return q.text(QString::fromLatin1(col)); };
    // The braces fill AereoCP in the order its members are declared, and all twelve are texts.
    // Reordering the struct without this list would still compile and put values in the wrong
    // fields.
    return AereoCP{t("PERMSCT"),       t("NUMPERMISOSCT"),      t("MATRICULAAERONAVE"),      t("NOMBREASEG"),
                   t("NUMPOLIZASEGURO"), t("NUMEROGUIA"),       t("LUGARCONTRATO"),          t("CODIGOTRANSPORTISTA"),
                   t("RFCEMBARCADOR"), t("NUMREGIDTRIBEMBARC"), t("RESIDENCIAFISCALEMBARC"), t("NOMBREEMBARCADOR")};
}

std::optional<FerroviarioCP> CargarFerroviario(CapturaCartaPorte &c, QString *error)
{
    db::Query q = fila(c, QStringLiteral("TEMP_CP2_M_TRANSPORTEFERROVIARIO"));
    if (!ConsultaLeida(q, error) || !q.next())
        return std::nullopt;
    // Filled by position too, so the five columns must follow the member order of FerroviarioCP.
    return FerroviarioCP{q.text(QStringLiteral("TIPODESERVICIO")), q.text(QStringLiteral("TIPODETRAFICO")), q.text(QStringLiteral("NOMBREASEG")),
                         q.text(QStringLiteral("NUMPOLIZASEGURO")), q.text(QStringLiteral("CONCESIONARIO"))};
}

} // namespace nuv::cartaporte
