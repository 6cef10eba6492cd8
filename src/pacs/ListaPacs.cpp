/*
 * Reads, checks and writes the rows of the PACS table. Both reads go through one SELECT ordered by
 * ID, and both writes first pass the same validation, so a refused record never reaches the
 * database. The eight service values travel in a fixed order shared by the array, the column names
 * and the SQL text; changing one means changing all. Failures come back as an empty optional, 0 or
 * false, with the reason in the caller's string when one was given.
 */
#include "pacs/ListaPacs.h"

#include "pacs/UsuariosPacs.h"
#include "platform/db/Db.h"
#include "platform/db/Search.h"

namespace nuv::pacs {

namespace {

// Same order as FilaPac::urls: even positions hold SOAP actions, odd positions addresses.
const char *const kColumnas[] = {"URLSOAP", "URLPOST", "URLSOAPCAN", "URLPOSTCAN",
                                 "URLSOAPRET", "URLPOSTRET", "URLSOAPRETCAN", "URLPOSTRETCAN"};

// Always returns false, so a bool method can fail in one statement; the methods returning int add
// ", 0" after the call.
bool falla(QString *error, const QString &m)
{
    if (error)
        *error = m;
    return false;
}

} // namespace

// Keeps only the PAC part of each listed row; the account user and the password mark are dropped.
std::optional<QList<FilaPac>> ListaPacs::cargar(QString *error) const
{
    const auto l = listar(nullptr, {}, error);
    if (!l)
        return std::nullopt;
    QList<FilaPac> filas;
    for (const PacListado &p : *l)
        filas.append(p.pac);
    return filas;
}

// A null column lists the whole table; otherwise only rows whose column starts with the text.
std::optional<QList<PacListado>> ListaPacs::listar(const QString *columna, const QString &texto, QString *error) const
{
    QString where;
    QVariantList params;
    if (columna) {
        // The column comes from the fixed list only.
        const int i = UsuariosPacs::ColumnasBusqueda().indexOf(*columna);
        if (i < 0) {
            falla(error, QStringLiteral("Columna de búsqueda desconocida: ") + *columna);
            return std::nullopt;
        }
        // Text that cannot be searched is an empty result, not an error.
        if (!db::isSearchable(texto))
            return QList<PacListado>();
        where = QStringLiteral(" WHERE ") + UsuariosPacs::ColumnasBusqueda().at(i) + QStringLiteral(" LIKE ?") + db::kLikeEscape;
        // The wildcard goes only at the end: "pro" becomes "pro%", a prefix match.
        params << db::likeLiteral(texto) + QLatin1Char('%');
    }
    db::Query q = m_db.query(QStringLiteral("SELECT ID, PAC, PARTIDA, PRINCIPAL, URLSOAP, URLPOST, URLSOAPCAN, URLPOSTCAN, "
                                            "URLSOAPRET, URLPOSTRET, URLSOAPRETCAN, URLPOSTRETCAN, USUARIOPAC, PASSWORDPAC "
                                            "FROM PACS") +
                                 where + QStringLiteral(" ORDER BY ID"),
                             params);
    if (!q.ok()) {
        falla(error, q.error());
        return std::nullopt;
    }
    QList<PacListado> filas;
    while (q.next()) {
        PacListado l;
        l.pac = FilaPac{int(q.integer(QStringLiteral("ID"))), q.text(QStringLiteral("PAC")), int(q.integer(QStringLiteral("PARTIDA"))),
                        int(q.integer(QStringLiteral("PRINCIPAL"))), {}};
        for (int i = 0; i < 8; ++i)
            l.pac.urls[size_t(i)] = q.text(QLatin1String(kColumnas[i]));
        l.usuario = q.text(QStringLiteral("USUARIOPAC"));
        // Only whether a password is stored leaves this method, not its value.
        l.conPassword = !q.text(QStringLiteral("PASSWORDPAC")).isEmpty();
        filas.append(l);
    }
    return filas;
}

// Position i here names urls[i], so these must stay the first four values in this order.
const QStringList &ListaPacs::CamposRequeridos()
{
    static const QStringList nombres{QStringLiteral("URLSoap"), QStringLiteral("UrlPost"), QStringLiteral("UrlSoapCancelacion"),
                                     QStringLiteral("UrlPostCancelacion")};
    return nombres;
}

// Returns positions, not names: if only urls[1] is blank or all spaces, the result is {1}.
QList<int> ListaPacs::RequeridosVacios(const FilaPac &p)
{
    QList<int> v;
    for (int i = 0; i < CamposRequeridos().size(); ++i)
        if (p.urls[size_t(i)].trimmed().isEmpty())
            v << i;
    return v;
}

QStringList ListaPacs::Validar(const FilaPac &p)
{
    QStringList m;
    for (const int i : RequeridosVacios(p))
        m << QStringLiteral("El campo ") + CamposRequeridos()[i] + QStringLiteral(" es requerido");
    // The addresses later receive accounts, keys and passwords.
    for (int i = 1; i < 8; i += 2) {
        // An empty address passes here, so positions 5 and 7, which are not required, may stay
        // blank.
        const QString u = p.urls[size_t(i)].trimmed();
        if (!u.isEmpty() && !u.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
            m << QStringLiteral("La dirección %1 debe empezar con https://").arg(u);
    }
    return m;
}

int ListaPacs::agregar(FilaPac p, QString *error)
{
    if (const QStringList m = Validar(p); !m.isEmpty())
        return falla(error, m.join(QLatin1Char('\n'))), 0;
    db::Transaction tx(m_db);
    if (!tx.ok())
        return falla(error, m_db.lastError()), 0;
    // COALESCE makes an empty table give 0, so the first ID is 1; a highest ID of 7 gives 8.
    const QVariant max = m_db.scalar(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM PACS"));
    if (!max.isValid())
        return falla(error, m_db.lastError()), 0;
    p.id = p.partida = p.principal = max.toInt() + 1;
    QVariantList v{p.id, p.pac, p.partida, p.principal};
    for (const QString &u : p.urls)
        v << u;
    // The commit is tried only after the insert succeeds. The account columns start empty.
    if (!m_db.exec(QStringLiteral("INSERT INTO PACS (ID, PAC, PARTIDA, PRINCIPAL, URLSOAP, URLPOST, URLSOAPCAN, URLPOSTCAN, URLSOAPRET, "
                                  "URLPOSTRET, URLSOAPRETCAN, URLPOSTRETCAN, USUARIOPAC, PASSWORDPAC) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', '')"),
                   v) ||
        !tx.commit())
        return falla(error, m_db.lastError()), 0;
    return p.id;
}

bool ListaPacs::modificar(const FilaPac &p, QString *error)
{
    if (const QStringList m = Validar(p); !m.isEmpty())
        return falla(error, m.join(QLatin1Char('\n')));
    QVariantList v;
    for (const QString &u : p.urls)
        v << u;
    // Bound last because the WHERE clause needs both PAC and ID to match; PARTIDA, PRINCIPAL and
    // the account columns are left untouched.
    v << p.pac << p.id;
    if (!m_db.exec(QStringLiteral("UPDATE PACS SET URLSOAP = ?, URLPOST = ?, URLSOAPCAN = ?, URLPOSTCAN = ?, URLSOAPRET = ?, "
                                  "URLPOSTRET = ?, URLSOAPRETCAN = ?, URLPOSTRETCAN = ? WHERE PAC = ? AND ID = ?"),
                   v))
        return falla(error, m_db.lastError());
    return true;
}

} // namespace nuv::pacs
