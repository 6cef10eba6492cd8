#include "pacs/ListaPacs.h"

#include "platform/db/Db.h"

namespace nuv::pacs {

namespace {

const char *const kColumnas[] = {"URLSOAP", "URLPOST", "URLSOAPCAN", "URLPOSTCAN",
                                 "URLSOAPRET", "URLPOSTRET", "URLSOAPRETCAN", "URLPOSTRETCAN"};

bool falla(QString *error, const QString &m)
{
    if (error)
        *error = m;
    return false;
}

} // namespace

std::optional<QList<FilaPac>> ListaPacs::cargar(QString *error) const
{
    db::Query q = m_db.query(QStringLiteral("SELECT ID, PAC, PARTIDA, PRINCIPAL, URLSOAP, URLPOST, URLSOAPCAN, URLPOSTCAN, "
                                            "URLSOAPRET, URLPOSTRET, URLSOAPRETCAN, URLPOSTRETCAN FROM PACS ORDER BY ID"));
    if (!q.ok()) {
        falla(error, q.error());
        return std::nullopt;
    }
    QList<FilaPac> filas;
    while (q.next()) {
        FilaPac p{int(q.integer(QStringLiteral("ID"))), q.text(QStringLiteral("PAC")), int(q.integer(QStringLiteral("PARTIDA"))),
                  int(q.integer(QStringLiteral("PRINCIPAL"))), {}};
        for (int i = 0; i < 8; ++i)
            p.urls[size_t(i)] = q.text(QLatin1String(kColumnas[i]));
        filas.append(p);
    }
    return filas;
}

QStringList ListaPacs::Validar(const FilaPac &p)
{
    static const QStringList nombres{QStringLiteral("URLSoap"), QStringLiteral("UrlPost"), QStringLiteral("UrlSoapCancelacion"),
                                     QStringLiteral("UrlPostCancelacion")};
    QStringList m;
    for (int i = 0; i < 4; ++i)
        if (p.urls[size_t(i)].trimmed().isEmpty())
            m << QStringLiteral("El campo ") + nombres[i] + QStringLiteral(" es requerido");
    // The addresses later receive accounts, keys and passwords.
    for (int i = 1; i < 8; i += 2) {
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
    const QVariant max = m_db.scalar(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM PACS"));
    if (!max.isValid())
        return falla(error, m_db.lastError()), 0;
    p.id = p.partida = p.principal = max.toInt() + 1;
    QVariantList v{p.id, p.pac.trimmed(), p.partida, p.principal};
    for (const QString &u : p.urls)
        v << u.trimmed();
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
        v << u.trimmed();
    v << p.pac << p.id;
    if (!m_db.exec(QStringLiteral("UPDATE PACS SET URLSOAP = ?, URLPOST = ?, URLSOAPCAN = ?, URLPOSTCAN = ?, URLSOAPRET = ?, "
                                  "URLPOSTRET = ?, URLSOAPRETCAN = ?, URLPOSTRETCAN = ? WHERE PAC = ? AND ID = ?"),
                   v))
        return falla(error, m_db.lastError());
    return true;
}

} // namespace nuv::pacs
