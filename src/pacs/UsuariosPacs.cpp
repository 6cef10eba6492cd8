#include "pacs/UsuariosPacs.h"

#include "company/EmpresaDatos.h"
#include "platform/crypto/Encoding.h"
#include "platform/db/Search.h"
#include "platform/db/Db.h"

namespace nuv::pacs {

namespace {

// RFC and PAC as the rows hold them (NULL is an empty text).
const QString kClave = QStringLiteral("COALESCE(RFC, '') = ? AND COALESCE(PAC, '') = ?");

bool falla(QString *error, const QString &m)
{
    if (error)
        *error = m;
    return false;
}

// A contract as the account keeps it (sealed at rest, or from an earlier
// download in clear), in clear.
QString abreContrato(const QString &almacenado)
{
    if (almacenado.isEmpty() || !company::ProteccionCuenta::esProtegida(almacenado))
        return almacenado;
    const auto proteccion = company::ProteccionCuenta::deInstalacion();
    return proteccion ? proteccion->recuperar(almacenado).value_or(QString()) : QString();
}

} // namespace

const QStringList &UsuariosPacs::ColumnasBusqueda()
{
    static const QStringList c{QStringLiteral("PAC"), QStringLiteral("USUARIOPAC")};
    return c;
}

std::optional<QList<CuentaPacVista>> UsuariosPacs::lista(const QString &where, const QVariantList &params,
                                                         QString *error) const
{
    db::Query q = m_db.query(QStringLiteral("SELECT RFC, PAC, USUARIOPAC, PASSWORDPAC, CONTRATO FROM USUARIOSPACS ") + where +
                                 QStringLiteral(" ORDER BY PAC, RFC"),
                             params);
    if (!q.ok()) {
        falla(error, q.error());
        return std::nullopt;
    }
    QList<CuentaPacVista> filas;
    while (q.next())
        filas.append({q.text(QStringLiteral("RFC")), q.text(QStringLiteral("PAC")), q.text(QStringLiteral("USUARIOPAC")),
                      !q.text(QStringLiteral("PASSWORDPAC")).isEmpty(), abreContrato(q.text(QStringLiteral("CONTRATO")))});
    return filas;
}

std::optional<QList<CuentaPacVista>> UsuariosPacs::cargar(QString *error) const
{
    return lista({}, {}, error);
}

std::optional<QList<CuentaPacVista>> UsuariosPacs::buscar(const QString &columna, const QString &texto, QString *error) const
{
    // The column comes from the fixed list only.
    const int i = ColumnasBusqueda().indexOf(columna);
    if (i < 0) {
        falla(error, QStringLiteral("Columna de búsqueda desconocida: ") + columna);
        return std::nullopt;
    }
    if (!db::isSearchable(texto))
        return QList<CuentaPacVista>();
    return lista(QStringLiteral("WHERE ") + ColumnasBusqueda().at(i) + QStringLiteral(" LIKE ?") + db::kLikeEscape,
                 {db::likeLiteral(texto) + QLatin1Char('%')}, error);
}

QString UsuariosPacs::contrato(const QString &rfc, const QString &pac) const
{
    return abreContrato(
        m_db.scalar(QStringLiteral("SELECT CONTRATO FROM USUARIOSPACS WHERE ") + kClave, {rfc, pac}).toString());
}

bool UsuariosPacs::modificar(const QString &rfc, const QString &pac, const QString &usuario,
                             const std::optional<QString> &password, const QString &contrato, QString *error)
{
    if (password && password->size() > kMaxPasswordPac)
        return falla(error, QStringLiteral("La contraseña admite a lo más %1 caracteres.").arg(kMaxPasswordPac));
    QString e;
    const auto proteccion = company::ProteccionCuenta::deInstalacion(&e);
    if (!proteccion)
        return falla(error, e);
    // The contract as typed, sealed like the password; an empty one is an empty text.
    const QString contratoSellado = contrato.isEmpty() ? QStringLiteral("") : proteccion->proteger(contrato);
    QString sql = QStringLiteral("UPDATE USUARIOSPACS SET USUARIOPAC = ?, CONTRATO = ?");
    QVariantList p{usuario, contratoSellado};
    QString sellada;
    if (password) {
        sellada = proteccion->proteger(*password);
        sql += QStringLiteral(", PASSWORDPAC = ?");
        p << sellada;
    }
    p << rfc << pac;
    const bool ok = m_db.exec(sql + QStringLiteral(" WHERE ") + kClave, p);
    crypto::cleanse(sellada);
    if (!ok)
        return falla(error, m_db.lastError());
    if (m_db.rowsAffected() == 0)
        return falla(error, QStringLiteral("La cuenta de %1 para el RFC %2 ya no existe.").arg(pac, rfc));
    return true;
}

} // namespace nuv::pacs
