/*
 * Checks, loads, saves and deletes one transport figure across three staging tables: the figure,
 * its parts of transport and its domicile, tied by the figure number in PARTIDATIPOSFIG. Part
 * lines are written one at a time, possibly before the figure exists, while the figure and its
 * domicile are replaced together. A new figure therefore takes its number from SiguientePartida
 * first, stages parts under it, and ends in Guardar or in DescartarNueva. Neither Guardar nor
 * GuardarParte runs the checks; the caller has to.
 */
#include "cartaporte/FiguraTransporte.h"

namespace nuv::cartaporte {

namespace {

const QString kFiguras = QStringLiteral("TEMP_CP2_FT_TIPOSFIGURA");
const QString kPartes = QStringLiteral("TEMP_CP2_FT_TF_PARTESTRANSPORTE");
const QString kDomicilios = QStringLiteral("TEMP_CP2_FT_TF_PARTESTRANSPORTEDOMICILIO");
// The domicile table carries both numbers, the figure's and a part's, so a domicile row points at
// one part line of its figure.
const QString kPartida = QStringLiteral("PARTIDATIPOSFIG");
const QString kNumeroParte = QStringLiteral("PARTIDATFPARTESTRANSPORTE");

AmbitoLineas de(const QString &tabla, qint64 partida)
{
    return {tabla, {{kPartida, partida}}};
}

// The two flags change places on the way: foco comes before advertencia here but after it in
// FallaCaptura, so a positional call must follow this signature.
FallaCaptura falla(const QString &mensaje, const QString &campo, bool foco = false, bool advertencia = true)
{
    return FallaCaptura{mensaje, campo, {}, advertencia, foco, false};
}

} // namespace

std::optional<FallaCaptura> ValidarFigura(const FiguraTransporte &f, qint64 partesStaged)
{
    // The RFC may be missing only for a foreign figure: a tax registration number and a residence
    // other than MEX have to be given together. With a number and USA the check passes; with a
    // number and no residence it fails.
    if (f.rfcFigura.isEmpty() &&
        (f.numRegIdTribFigura.isEmpty() || f.residenciaFiscalFigura == u"MEX" || f.residenciaFiscalFigura.isEmpty()))
        return falla(QStringLiteral("El campo \"RFC Figura\" es requerido. "), QStringLiteral("RFCFIGURA"), true);
    if (f.numLicencia.isEmpty())
        return falla(QStringLiteral("El campo \"Número Licencia\" es requerido. "), QStringLiteral("NUMLICENCIA"), true);
    if (!EsPropietarioOArrendatario(f.tipoFigura))
        return std::nullopt;
    if (partesStaged == 0)
        return falla(QStringLiteral("Sí Tipo Figura es Igual a Propietario o Arrendatario, Debe Ingresar Partes Figura. "), {});
    const DomicilioFigura &d = f.domicilio;
    if (d.pais.isEmpty() && d.paisTexto.isEmpty())
        return falla(QStringLiteral("EL campo \"País\" de la sección Domicilio es requerido"), QStringLiteral("PAIS"));
    if (d.estado.isEmpty())
        return falla(QStringLiteral("EL campo \"Estado\" de la sección Domicilio es requerido"), QStringLiteral("ESTADO"), true);
    if (d.codigoPostal.isEmpty())
        return falla(QStringLiteral("EL campo \"Código Postal\" de la sección Domicilio es requerido"),
                     QStringLiteral("CODIGOPOSTAL"));
    return std::nullopt;
}

std::optional<FallaCaptura> ValidarPartesFigura(const QString &parte)
{
    if (parte.isEmpty())
        return falla(QStringLiteral("Debe seleccionar al menos un \"Partes Figura\" "), QStringLiteral("PARTETRANSPORTE"), false,
                     false);
    return std::nullopt;
}

qint64 CapturaFigura::SiguientePartida(QString *error)
{
    // Part lines of a new figure are staged before the figure: its number
    // is past every number they use too.
    const qint64 a = SiguienteLinea(m_db, m_c, {kFiguras, {}}, kPartida, error);
    // Zero stands for failure, so the second query is skipped after a failed first one and the
    // result is 0 if either failed. With 3 free among the figures and 5 among the parts, the new
    // figure gets 5.
    const qint64 b = a ? SiguienteLinea(m_db, m_c, {kPartes, {}}, kPartida, error) : 0;
    return a && b ? std::max(a, b) : 0;
}

std::optional<FiguraTransporte> CapturaFigura::Cargar(qint64 partida)
{
    db::Query q = LeerLineas(m_db, m_c, de(kFiguras, partida));
    if (!q.next())
        return std::nullopt;
    FiguraTransporte f;
    f.tipoFigura = q.text(QStringLiteral("TIPOFIGURA"));
    f.rfcFigura = q.text(QStringLiteral("RFCFIGURA"));
    f.numLicencia = q.text(QStringLiteral("NUMLICENCIA"));
    f.nombreFigura = q.text(QStringLiteral("NOMBREFIGURA"));
    f.numRegIdTribFigura = q.text(QStringLiteral("NUMREGIDTRIBFIGURA"));
    f.residenciaFiscalFigura = q.text(QStringLiteral("RESIDENCIAFISCALFIGURA"));
    // Ordered by part number, and only the first row is taken: a figure has one domicile here even
    // if several rows were staged. Without a row, conDomicilio stays false and parteDomicilio
    // stays 0.
    db::Query d = LeerLineas(m_db, m_c, de(kDomicilios, partida), kNumeroParte);
    if (d.next()) {
        f.conDomicilio = true;
        DomicilioFigura &x = f.domicilio;
        x.calle = d.text(QStringLiteral("CALLE"));
        x.numeroExterior = d.text(QStringLiteral("NUMEROEXTERIOR"));
        x.numeroInterior = d.text(QStringLiteral("NUMEROINTERIOR"));
        x.colonia = d.text(QStringLiteral("COLONIA"));
        x.localidad = d.text(QStringLiteral("LOCALIDAD"));
        x.referencia = d.text(QStringLiteral("REFERENCIA"));
        x.municipio = d.text(QStringLiteral("MUNICIPIO"));
        x.estado = d.text(QStringLiteral("ESTADO"));
        x.pais = d.text(QStringLiteral("PAIS"));
        f.parteDomicilio = d.integer(kNumeroParte);
        x.codigoPostal = d.text(QStringLiteral("CODIGOPOSTAL"));
    }
    return f;
}

bool CapturaFigura::Guardar(qint64 partida, const FiguraTransporte &f, QString *error)
{
    db::Transaction tx(m_db);
    // Delete and insert make a replacement, so a new and a stored figure are saved alike. The
    // domicile goes for every type: a figure changed from "02" to "01" loses its row, since the
    // insert below runs only for owners and lessees.
    if (!tx.ok() || !BorrarLineas(m_db, m_c, de(kFiguras, partida), error) ||
        !BorrarLineas(m_db, m_c, de(kDomicilios, partida), error) ||
        !InsertarLinea(m_db, m_c, kFiguras,
                       {{kPartida, partida},
                        {QStringLiteral("TIPOFIGURA"), f.tipoFigura},
                        {QStringLiteral("RFCFIGURA"), f.rfcFigura},
                        {QStringLiteral("NUMLICENCIA"), f.numLicencia},
                        {QStringLiteral("NOMBREFIGURA"), f.nombreFigura},
                        {QStringLiteral("NUMREGIDTRIBFIGURA"), f.numRegIdTribFigura},
                        {QStringLiteral("RESIDENCIAFISCALFIGURA"), f.residenciaFiscalFigura}},
                       error))
        return error ? (*error = m_db.lastError(), false) : false;
    if (EsPropietarioOArrendatario(f.tipoFigura)) {
        qint64 parte = f.parteDomicilio;
        // No part is known yet: the first one in storage order is taken, and 0 is written when the
        // figure has none. The lookup can come this late because the save does not touch the part
        // lines.
        if (parte == 0) {
            const QList<ParteTransporte> partes = Partes(partida);
            parte = partes.isEmpty() ? 0 : partes.first().numero;
        }
        const DomicilioFigura &d = f.domicilio;
        if (!InsertarLinea(m_db, m_c, kDomicilios,
                           {{kPartida, partida},
                            {kNumeroParte, parte},
                            {QStringLiteral("CALLE"), d.calle},
                            {QStringLiteral("NUMEROEXTERIOR"), d.numeroExterior},
                            {QStringLiteral("NUMEROINTERIOR"), d.numeroInterior},
                            {QStringLiteral("COLONIA"), d.colonia},
                            {QStringLiteral("LOCALIDAD"), d.localidad},
                            {QStringLiteral("REFERENCIA"), d.referencia},
                            {QStringLiteral("MUNICIPIO"), d.municipio},
                            {QStringLiteral("ESTADO"), d.estado},
                            {QStringLiteral("PAIS"), d.pais},
                            {QStringLiteral("CODIGOPOSTAL"), d.codigoPostal}},
                           error))
            return false;
    }
    if (!tx.commit())
        return error ? (*error = m_db.lastError(), false) : false;
    return true;
}

bool CapturaFigura::Borrar(qint64 partida, QString *error)
{
    db::Transaction tx(m_db);
    if (!tx.ok())
        return false;
    for (const QString &t : {kFiguras, kPartes, kDomicilios})
        if (!BorrarLineas(m_db, m_c, de(t, partida), error))
            return false;
    return tx.commit();
}

bool CapturaFigura::DescartarNueva(qint64 partida, QString *error)
{
    // A row in the figure table means the figure was saved before, so giving up an edit of it must
    // keep its parts. Only what was staged under a number without a figure row is deleted.
    if (ContarLineas(m_db, m_c, de(kFiguras, partida)) > 0)
        return true;
    return Borrar(partida, error);
}

qint64 CapturaFigura::GuardarParte(qint64 partida, qint64 numero, const QString &parte, QString *error)
{
    return ReemplazarLinea(m_db, m_c, de(kPartes, partida), kNumeroParte, numero, {{QStringLiteral("PARTETRANSPORTE"), parte}},
                           error);
}

bool CapturaFigura::BorrarParte(qint64 partida, qint64 numero, QString *error)
{
    return BorrarLineas(m_db, m_c, {kPartes, {{kPartida, partida}, {kNumeroParte, numero}}}, error);
}

QList<ParteTransporte> CapturaFigura::Partes(qint64 partida)
{
    QList<ParteTransporte> out;
    // The table has no key: its lines come as it holds them, a rewritten
    // line after the others.
    db::Query q = LeerLineas(m_db, m_c, de(kPartes, partida), m_db.dialect().storageOrder());
    while (q.next())
        out << ParteTransporte{q.integer(kNumeroParte), q.text(QStringLiteral("PARTETRANSPORTE"))};
    return out;
}

} // namespace nuv::cartaporte
