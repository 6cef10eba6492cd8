/*
 * Registers one more taxpayer: Aceptar checks the typed data, looks for a duplicate, calls the PAC
 * and then lets Registrar write the company. Nothing is written to the company list until the PAC
 * has accepted or the user has agreed to an internal registration. Registrar first completes the
 * list's columns, then hands the whole write to company::RegistraEmpresaNueva and translates its
 * outcome. The composed address travels between the two through the shared Sistema object, so
 * Aceptar has to run first.
 */
#include "registration/AltaNuevoContribuyente.h"

#include "company/BaseDatosEmpresa.h"
#include "company/Emisor.h"
#include "platform/ui/MessageBox.h"
#include "shell/common/TextCleanup.h"

#include <QLoggingCategory>

namespace nuv::registration {

namespace {

Q_LOGGING_CATEGORY(lcAlta, "nuv.registration")

const QString kMsgNoRegistrado =
    QStringLiteral("No se pudo registrar al contribuyente. No se guardó ningún cambio; intente nuevamente.");

// The address columns of the central company list, in their final widths.
const QStringList kColumnasDireccionEmpresas{
    QStringLiteral("CALLE VARCHAR(500)"),  QStringLiteral("NOEXT VARCHAR(500)"),     QStringLiteral("NOINT VARCHAR(500)"),
    QStringLiteral("COLONIA VARCHAR(500)"), QStringLiteral("MUNICIPIO VARCHAR(500)"), QStringLiteral("CP VARCHAR(50)"),
    QStringLiteral("CIUDAD VARCHAR(500)"), QStringLiteral("ESTADO VARCHAR(500)"),    QStringLiteral("PAIS VARCHAR(100)"),
    QStringLiteral("CORREO VARCHAR(500)")};

// The company list may not have been upgraded yet (a company opened before
// the address columns existed): they are added before the row is written.
bool aseguraColumnasEmpresas(db::Db& db)
{
    const QString anterior = db.currentDatabase();
    // Database names are compared without letter case; when the central database is already
    // current, no switch is made and none has to be undone.
    const bool cambia = anterior.compare(db.centralDatabase(), Qt::CaseInsensitive) != 0;
    if (cambia && !db.use(db.centralDatabase()))
        return false;
    bool ok = true;
    for (const QString& definicion : kColumnasDireccionEmpresas) {
        // The first word of the definition is the column name: "CALLE VARCHAR(500)" gives "CALLE".
        const QString columna = definicion.section(QLatin1Char(' '), 0, 0);
        // After a failed addition the remaining columns are skipped, but the loop ends normally so
        // that the previous database is still restored below.
        if (ok && !db.columnInfo(QStringLiteral("EMPRESAS"), columna))
            ok = db.addColumn(QStringLiteral("EMPRESAS"), definicion);
    }
    // db.use comes first in the expression: with ok on the left, a failed addition would skip the
    // switch back and leave the connection on the central database.
    if (cambia && !anterior.isEmpty())
        ok = db.use(anterior) && ok;
    return ok;
}

QString normal(const QString& t)
{
    return t.trimmed().toUpper();
}

} // namespace

AltaNuevoContribuyente::AltaNuevoContribuyente(shell::Sistema& s, ConfiguracionAppAdmin configuracion)
    : m_s(s), m_cliente(std::move(configuracion))
{
}

// Returns true only for a match, after telling the user which value is taken. A failed query
// returns false with *error set, so the caller must look at *error before taking false as "not
// listed".
bool AltaNuevoContribuyente::ExisteContribuyente(db::Db& db, const QString& rfc, const QString& nombre, bool* error)
{
    // The typed values trimmed; the listed ones as stored, compared as the
    // server always compared texts: letter case aside and trailing blanks
    // ignored, leading ones not.
    const QString empresas = db.centralTable(QStringLiteral("EMPRESAS"));
    // The RFC is tried first, so when both values are taken only the RFC message is shown.
    const QList<std::tuple<QString, QString, QString>> pruebas{
        {QStringLiteral("RFC"), normal(rfc), kMsgRfcExiste},
        {QStringLiteral("CONTRIBUYENTE"), normal(nombre), kMsgNombreExiste}};
    *error = false;
    for (const auto& [columna, valor, mensaje] : pruebas) {
        // Typed " abc " becomes "ABC" and matches a stored "abc  ", but not a stored " abc". Only
        // the column name is joined into the text; the value goes as a parameter.
        db::Query q = db.query(QStringLiteral("SELECT 1 FROM ") + empresas + QStringLiteral(" WHERE UPPER(RTRIM(") + columna
                                   + QStringLiteral(")) = ?"),
                               {valor});
        if (!q.ok()) {
            *error = true;
            return false;
        }
        if (q.next()) {
            ui::messages().error(mensaje, ui::productTitle());
            return true;
        }
    }
    return false;
}

AltaNuevoContribuyente::Resultado AltaNuevoContribuyente::Aceptar(const DatosRegistro& d)
{
    // The name of the failing box is kept for campoInvalido(); an empty text means that the checks
    // passed, and it also clears the result of an earlier attempt.
    m_campo = ValidaCamposAlta(d, Senal);
    if (!m_campo.isEmpty())
        return Resultado::Incompleto;
    db::Db* db = m_s.db();
    if (!db) {
        ui::messages().error(kMsgNoRegistrado);
        return Resultado::Error;
    }
    // A number made only of blanks counts as no number, both in the composed address and in the
    // PAC call.
    const QString numExterior = d.numeroExterior.trimmed().isEmpty() ? QString() : d.numeroExterior;
    const QString numInterior = d.numeroInterior.trimmed().isEmpty() ? QString() : d.numeroInterior;
    // Registrar reads this value for the issuer row, so it has to be set before that call.
    m_s.DireccionRegistro = shell::ComponerDireccion(d.calle, numExterior, numInterior);

    bool error = false;
    // Looked up before the PAC is called, so a taxpayer already listed is not sent there.
    if (ExisteContribuyente(*db, d.rfc, d.contribuyente, &error))
        return Resultado::Duplicado;
    if (error) {
        qCWarning(lcAlta) << "company list lookup failed:" << db->lastError();
        ui::messages().error(kMsgNoRegistrado);
        return Resultado::Error;
    }

    const ConfiguracionAppAdmin& cfg = m_cliente.configuracion();
    // The question is asked only when the PAC call fails, since && stops at a successful one.
    // Answering yes goes on to Registrar as if the PAC had accepted; answering no ends here with
    // nothing written to the company list.
    if (!m_cliente.AltaClienteAtebNuevo(cfg.UsuarioDistribuidorPac, cfg.PasswordDistribuidorPac, d.rfc, d.contribuyente,
                                        d.calle, numExterior, numInterior, d.colonia, d.delegacion, d.cp, d.ciudad,
                                        d.estado, d.pais, d.email)
        && !ui::messages().plainQuestion(kPreguntaRegistroInterno, kTituloConfirmacion)) {
        ui::messages().plain(MensajeFalloPac(m_cliente.MensajeErrorAlta()), ui::productTitle());
        return Resultado::Cancelado;
    }
    return Registrar(*db, d);
}

AltaNuevoContribuyente::Resultado AltaNuevoContribuyente::Registrar(db::Db& db, const DatosRegistro& d)
{
    // Shared ending for failures: the technical detail goes to the log only, while the user sees
    // the given message or, when that is empty, the general one.
    auto falla = [&](const QString& detalle, const QString& mensaje) {
        qCWarning(lcAlta) << "new taxpayer not registered:" << detalle;
        ui::messages().error(mensaje.isEmpty() ? kMsgNoRegistrado : mensaje);
        return Resultado::Error;
    };
    // Has to come before the write, because the row below fills these address columns.
    if (!aseguraColumnasEmpresas(db))
        return falla(db.lastError(), {});

    company::EmpresaNueva e;
    e.contribuyente = d.contribuyente;
    e.rfc = d.rfc;
    // Values for the company list, keyed by column name; the keys have to agree with the names in
    // kColumnasDireccionEmpresas. CP and CORREO go in as typed, without the text clean-up.
    e.columnas = {{QStringLiteral("CALLE"), shell::LimpiarTextoXML(d.calle)},
                  {QStringLiteral("NOEXT"), shell::LimpiarTextoXML(d.numeroExterior)},
                  {QStringLiteral("NOINT"), shell::LimpiarTextoXML(d.numeroInterior)},
                  {QStringLiteral("COLONIA"), shell::LimpiarTextoXML(d.colonia)},
                  {QStringLiteral("MUNICIPIO"), shell::LimpiarTextoXML(d.delegacion)},
                  {QStringLiteral("CP"), d.cp},
                  {QStringLiteral("CIUDAD"), shell::LimpiarTextoXML(d.ciudad)},
                  {QStringLiteral("ESTADO"), shell::LimpiarTextoXML(d.estado)},
                  {QStringLiteral("PAIS"), shell::LimpiarTextoXML(d.pais)},
                  {QStringLiteral("CORREO"), d.email}};
    // The issuer row takes the street and numbers as one composed address, where the company list
    // keeps them in separate columns.
    e.emisor.Empresa = d.contribuyente;
    e.emisor.Contribuyente = d.contribuyente;
    e.emisor.RFC = d.rfc;
    e.emisor.Direccion = shell::LimpiarTextoXML(m_s.DireccionRegistro);
    e.emisor.Colonia = shell::LimpiarTextoXML(d.colonia);
    e.emisor.Ciudad = shell::LimpiarTextoXML(d.ciudad);
    e.emisor.Delegacion = shell::LimpiarTextoXML(d.delegacion);
    e.emisor.Estado = shell::LimpiarTextoXML(d.estado);
    e.emisor.Pais = shell::LimpiarTextoXML(d.pais);
    e.emisor.CP = d.cp;
    e.passwordAdministrador = m_s.Instalacion.PasswordAdministrador;

    QString mensaje, detalle;
    // Hands the same duplicate test to the registration unit, which can then repeat it on the
    // connection it passes in.
    const auto existe = [&](db::Db& base, bool* error) { return ExisteContribuyente(base, d.rfc, d.contribuyente, error); };
    // The unit fills m_noEmpresa, the message and the detail through the pointers; Interrupcion
    // may be left unset.
    switch (company::RegistraEmpresaNueva(db, e, existe, &m_noEmpresa, &mensaje, &detalle, Interrupcion)) {
    case company::ResultadoAltaEmpresa::Registrada:
        // Told only once the last write is made.
        ui::messages().info(kMsgReiniciar, ui::productTitle());
        return Resultado::Registrado;
    // No message here, because ExisteContribuyente shows its own when it finds a match.
    case company::ResultadoAltaEmpresa::Duplicada:
        return Resultado::Duplicado;
    case company::ResultadoAltaEmpresa::Error:
        // Leaves the switch for the shared failure ending below, which uses the texts the unit
        // filled in.
        break;
    }
    return falla(detalle, mensaje);
}

} // namespace nuv::registration
