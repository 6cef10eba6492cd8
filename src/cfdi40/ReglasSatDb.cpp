// The catalogue values of the SAT rules, read from the company database.

#include "cfdi40/ReglasSat40.h"

#include "platform/db/Db.h"
#include "platform/text/Trim.h"

#include <QHash>

namespace nuv::cfdi40 {

namespace {

// An answer, a miss included, is kept for the object's lifetime: a key already asked for doesn't
// see later changes to its table.
class CatalogosDeBase final : public CatalogosReglas {
public:
    explicit CatalogosDeBase(db::Db &db) : m_db(db) {}

    std::optional<int> decimalesMoneda(const QString &moneda) const override
    {
        if (const auto it = m_monedas.constFind(moneda); it != m_monedas.constEnd())
            return *it;
        std::optional<int> d;
        db::Query q = m_db.query(QStringLiteral("SELECT DECIMALES FROM CAT_MONEDA WHERE C_MONEDA = ?"), {moneda});
        // A failed query, a missing row and a NULL all leave d empty, so none of them passes for a
        // currency with 0 decimals.
        if (q.ok() && q.next() && !q.isNull(QStringLiteral("DECIMALES")))
            d = int(q.integer(QStringLiteral("DECIMALES")));
        m_monedas.insert(moneda, d);
        return d;
    }

    // An empty string is still a value, unlike nullopt: it comes from a listed fraction with a
    // blank unit, or from a catalogue without rows.
    std::optional<QString> unidadFraccion(const QString &fraccion) const override
    {
        if (const auto it = m_fracciones.constFind(fraccion); it != m_fracciones.constEnd())
            return *it;
        std::optional<QString> u;
        db::Query q = m_db.query(
            QStringLiteral("SELECT C_UNIDAD FROM CAT_FRACCIONARANCELARIA WHERE C_FRACCIONARANCELARIA = ?"), {fraccion});
        if (q.ok() && q.next()) {
            u = text::vbTrim(q.text(QStringLiteral("C_UNIDAD")));
        } else if (!hayFracciones()) {
            // A company that never imported the catalogue: the PAC decides.
            u = QString();
        }
        m_fracciones.insert(fraccion, u);
        return u;
    }

private:
    // Runs only after a lookup yields no row, and counts the table once per object.
    bool hayFracciones() const
    {
        if (!m_hayFracciones)
            m_hayFracciones = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM CAT_FRACCIONARANCELARIA")).toLongLong() > 0;
        return *m_hayFracciones;
    }

    db::Db &m_db;
    // Mutable because the const lookups fill them, so threads sharing one object would need a
    // lock.
    mutable QHash<QString, std::optional<int>> m_monedas;
    mutable QHash<QString, std::optional<QString>> m_fracciones;
    mutable std::optional<bool> m_hayFracciones;
};

} // namespace

// The result keeps a reference to db, which must outlive it.
std::unique_ptr<CatalogosReglas> CatalogosReglasDeBase(db::Db &db)
{
    return std::make_unique<CatalogosDeBase>(db);
}

} // namespace nuv::cfdi40
