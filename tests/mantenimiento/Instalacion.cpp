#include "Instalacion.h"

#include "company/BaseDatosEmpresa.h"
#include "company/Emisor.h"
#include "shell/core/CentralDb.h"
#include "shell/core/Sistema.h"

namespace nuv::test {

namespace {

bool falla(QString* error, const QString& texto)
{
    *error = texto;
    return false;
}

} // namespace

bool Instalacion::crea(TestDatabase& t, const QString& nombre1, const QString& rfc1, const QString& nombre2,
                       const QString& rfc2, QString* error)
{
    return crea(t.settings(), nombre1, rfc1, nombre2, rfc2, error);
}

bool Instalacion::crea(const db::ConnectionSettings& conexion, const QString& nombre1, const QString& rfc1,
                       const QString& nombre2, const QString& rfc2, QString* error)
{
    shell::Sistema& s = shell::sistema();
    s.ContribuyenteRegistro = kNombrePrincipal;
    s.RFCRegistro = kRfcPrincipal;
    if (!shell::CrearBaseDatosCentral(s, conexion))
        return falla(error, QStringLiteral("central database"));
    c = db::Db::open(conexion);
    if (!c || !c->use(shell::kBaseDatosCentral))
        return falla(error, QStringLiteral("use central"));
    company::EmisorInicial principal;
    principal.Contribuyente = kNombrePrincipal;
    principal.RFC = kRfcPrincipal;
    // What the start-up writes for the registered taxpayer.
    if (!company::InsertaEmisorInicial(*c, principal)
        || !c->exec(QStringLiteral("INSERT INTO EMPRESAS (CONTRIBUYENTE, RFC, DBASE) VALUES (?, ?, ?)"),
                    {kNombrePrincipal, kRfcPrincipal, shell::kBaseDatosCentral}))
        return falla(error, c->lastError());
    for (const auto& [nombre, rfc] : {std::pair{nombre1, rfc1}, std::pair{nombre2, rfc2}}) {
        company::EmpresaNueva e;
        e.contribuyente = nombre;
        e.rfc = rfc;
        e.emisor.Contribuyente = nombre;
        e.emisor.RFC = rfc;
        e.passwordAdministrador = QStringLiteral("Inicial1");
        int numero = 0;
        QString mensaje, detalle;
        if (company::RegistraEmpresaNueva(*c, e, {}, &numero, &mensaje, &detalle)
            != company::ResultadoAltaEmpresa::Registrada)
            return falla(error, mensaje + detalle);
    }
    auto st = store();
    if (!st->setValues({{settings::name::CopyRegC, kNombrePrincipal}, {settings::name::sRFC, kRfcPrincipal}}))
        return falla(error, st->error());
    return true;
}

QStringList Instalacion::varsis(const QString& base)
{
    if (!c->use(base))
        return {QStringLiteral("no database ") + base};
    db::Query q = c->query(QStringLiteral("SELECT CONTRIBUYENTE, RFC FROM VARSIS"));
    if (!q.next())
        return {};
    return {q.text(QStringLiteral("CONTRIBUYENTE")), q.text(QStringLiteral("RFC"))};
}

QStringList Instalacion::empresas(const QString& base)
{
    c->use(shell::kBaseDatosCentral);
    db::Query q = c->query(QStringLiteral("SELECT CONTRIBUYENTE, RFC FROM EMPRESAS WHERE DBASE = ?"), {base});
    if (!q.next())
        return {};
    return {q.text(QStringLiteral("CONTRIBUYENTE")), q.text(QStringLiteral("RFC"))};
}

} // namespace nuv::test
