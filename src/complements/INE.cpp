/*
 * Applies the INE window's rules to plain values and stages the result in TEMP_REGINE. The window
 * passes each choice to procesoElegido or comiteElegido, which empty and enable the dependent
 * fields, while registrar and eliminar maintain the entity lines. guardarTemporal checks nothing
 * itself, so puedeAgregar has to come first. GuardarINE later copies the staged rows into the
 * document's table, using the key guardarTemporal handed back.
 */
#include "complements/INE.h"

#include "complements/EntidadesINE.h"
#include "platform/db/Db.h"

namespace nuv::complements {

// validar picks the second and third entries by position, so reordering this list changes which
// processes it checks.
const QStringList &TiposProcesoINE()
{
    static const QStringList l{kOrdinario, QStringLiteral("Precampaña"), QStringLiteral("Campaña")};
    return l;
}

const QStringList &TiposComiteINE()
{
    static const QStringList l{kEjecutivoNacional, kEjecutivoEstatal, QStringLiteral("Directivo Estatal")};
    return l;
}

const QStringList &AmbitosINE()
{
    static const QStringList l{QStringLiteral("Local"), QStringLiteral("Federal")};
    return l;
}

// Each entry must begin with its three-character key, because guardarTemporal cuts the key back
// out of the listed text.
QStringList EntradasEntidadINE()
{
    QStringList l;
    for (const EntidadINE &e : EntidadesINE())
        l << NombreEntidadINE(e.clave);
    return l;
}

void CapturaINE::procesoElegido(const QString &p)
{
    proceso = p;
    // Outside the ordinary process there is neither committee nor accounting id. The lines are
    // enabled again because a national committee may have locked them.
    if (p != kOrdinario) {
        habilitados.lineas = true;
        comite.clear();
        habilitados.comite = false;
        contabilidad.clear();
        habilitados.contabilidad = false;
        return;
    }
    habilitados.comite = true;
    // After a change from "Campaña" back to "Ordinario" the committee is empty, so the accounting
    // id stays disabled until comiteElegido enables it.
    if (comite == kEjecutivoNacional)
        habilitados.contabilidad = true;
}

// Depends on the process already chosen, so procesoElegido has to be called first.
void CapturaINE::comiteElegido(const QString &c)
{
    comite = c;
    const bool ordinario = proceso == kOrdinario;
    // A national committee reports one accounting id and no entities. Lines registered earlier
    // stay in the list, but guardarTemporal leaves them out while nacional() holds.
    if (c == kEjecutivoNacional) {
        if (ordinario)
            habilitados.contabilidad = true;
        habilitados.lineas = false;
        entidad.clear();
        ambito.clear();
        claveContabilidad.clear();
        return;
    }
    if (c == kEjecutivoEstatal && ordinario) {
        contabilidad.clear();
        habilitados.contabilidad = false;
    } else if (ordinario) {
        habilitados.contabilidad = true;
    }
    habilitados.lineas = true;
}

void CapturaINE::registrar()
{
    m_lineas.append({entidad, ambito, claveContabilidad});
}

std::optional<RechazoCaptura> CapturaINE::eliminar(int fila)
{
    if (fila >= 0 && fila < m_lineas.size())
        m_lineas.removeAt(fila);
    // The message also follows the successful removal of the last line, so a returned value does
    // not mean the removal failed. A row out of range removes nothing.
    if (m_lineas.isEmpty())
        return RechazoCaptura{QStringLiteral("No existen partidas de Complemento INE"),
                              QStringLiteral("NUVFAC (validando partidas)"), {}};
    return std::nullopt;
}

std::optional<RechazoCaptura> CapturaINE::validar() const
{
    const QString titulo = QStringLiteral("Validando Complemento");
    if (proceso == kOrdinario && comite.isEmpty())
        return RechazoCaptura{QStringLiteral("Si selecciona Tipo de Proceso \"Ordinario\", debe seleccionar valor para el "
                                             "campo Tipo Comite"),
                              titulo, QStringLiteral("cmbcomite")};
    if ((proceso == TiposProcesoINE().at(1) || proceso == TiposProcesoINE().at(2)) && !comite.isEmpty())
        return RechazoCaptura{QStringLiteral("Si elige el tipo de proceso \"") + proceso +
                                  QStringLiteral("\" el campo Tipo Comité debe quedar vació."),
                              {}, {}};
    if (nacional() && contabilidad.isEmpty())
        return RechazoCaptura{QStringLiteral("Los datos no estan correctos, no puede agregar el complemento a la Factura"),
                              titulo, {}};
    return std::nullopt;
}

std::optional<RechazoCaptura> CapturaINE::puedeAgregar() const
{
    // Missing lines are reported before any other fault. The national committee is exempt because
    // it is staged without entity lines.
    if (comite != kEjecutivoNacional && m_lineas.isEmpty())
        return RechazoCaptura{QStringLiteral("No Hay Partidas Agregadas"), QStringLiteral("Insertando Complemento INE"), {}};
    return validar();
}

bool CapturaINE::guardarTemporal(db::Db &db, LlaveCaptura &llave, QString *error) const
{
    const QString tabla = TablaTempRegINE().nombre;
    const QString sql = QStringLiteral("INSERT INTO TEMP_REGINE (FOLIO_TEMP, QUIEN, SERIE, FOLIO, PARTIDA, TIPOPROCESO, "
                                       "TIPOCOMITE, CONTABILIDAD, CLAVEENTIDAD, AMBITO, IDCONTABILIDAD) "
                                       "VALUES (?, ?, '', 0, ?, ?, ?, ?, ?, ?, ?)");
    // Folio 0 makes ReemplazaCaptura draw a fresh key. The caller's key stays untouched until
    // everything has succeeded, so after a failure it still names the earlier capture.
    LlaveCaptura nueva{0, llave.usuario};
    const bool ok = ReemplazaCaptura(db, {tabla}, nueva, [&] {
        // A new acceptance replaces the capture's earlier one.
        if (!LiberaCaptura(db, tabla, llave))
            return false;
        // Nothing picked or typed is stored as the empty text.
        const QString p = TextoCaptura(proceso), c = TextoCaptura(comite), cont = TextoCaptura(contabilidad);
        const QString vacio = TextoCaptura({});
        // The national case is a single row with partida 0 and no entity data.
        if (nacional())
            return db.exec(sql, {nueva.folioTemp, nueva.usuario, 0, p, c, cont, vacio, vacio, vacio});
        int partida = 0;
        // Lines are numbered from 1 in list order, and "AGU - AGUASCALIENTES" is stored as "AGU".
        for (const LineaINE &l : m_lineas)
            if (!db.exec(sql, {nueva.folioTemp, nueva.usuario, ++partida, p, c, cont, TextoCaptura(l.entidad.left(3)),
                               TextoCaptura(l.ambito), TextoCaptura(l.idContabilidad)}))
                return false;
        return true;
    }, error);
    if (ok)
        llave = nueva;
    return ok;
}

// Needs the key from the latest guardarTemporal; the rows of an earlier key have been released.
bool GuardarINE(db::Db &db, const LlaveCaptura &llave, const QString &serie, qint64 folio, QString *error)
{
    return CopiaCapturaAlDocumento(db, TablaRegINE(), TablaTempRegINE().nombre, llave, serie, folio, error);
}

} // namespace nuv::complements
