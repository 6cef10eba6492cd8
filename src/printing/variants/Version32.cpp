/*
 * Puts the 1.0 stamp chain into the CADENATIMBRE column of a printout's rows. ConCadenaTimbre10
 * reads the chain and returns a row source carrying it; CadenaTimbre32 applies that to a layout's
 * own data and turns a failed read into an exception.
 */
#include "printing/variants/Version32.h"

#include "printing/ConsultaImpresion.h"

#include <stdexcept>

namespace nuv::printing {

std::shared_ptr<report::RowSource> ConCadenaTimbre10(db::Db& db, const QString& serie, qint32 folio,
                                                     const std::shared_ptr<report::RowSource>& filas, QString* error)
{
    QString e;
    const std::optional<QVariant> cadena = CadenaTimbreImpresa(db, serie.trimmed(), folio, true, &e);
    if (!cadena) {
        if (error)
            *error = e;
        return nullptr;
    }
    // With no rows to extend, the result is a source without rows that still has the column.
    if (!filas)
        return std::make_shared<report::MemoryRowSource>(QStringList{QStringLiteral("CADENATIMBRE")}, QList<QVariantList>{});
    return ConValorEnColumna(*filas, QStringLiteral("CADENATIMBRE"), *cadena);
}

void CadenaTimbre32(ReporteDocumento& r, db::Db& db)
{
    QString error;
    auto filas = ConCadenaTimbre10(db, r.sSerie, r.lFolio, r.data, &error);
    if (!filas)
        throw std::runtime_error(error.toStdString());
    // Replaced only after success, so when the read fails the layout keeps the rows it had.
    r.data = filas;
}

} // namespace nuv::printing
