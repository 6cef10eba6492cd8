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
    QStringList columnas;
    const int n = filas ? filas->columnCount() : 0;
    for (int c = 0; c < n; ++c)
        columnas << filas->columnName(c);
    int donde = filas ? filas->columnIndex(QStringLiteral("CADENATIMBRE")) : -1;
    if (donde < 0) {
        donde = int(columnas.size());
        columnas << QStringLiteral("CADENATIMBRE");
    }
    QList<QVariantList> copia;
    for (int r = 0; filas && r < filas->rowCount(); ++r) {
        QVariantList fila;
        fila.reserve(columnas.size());
        for (int c = 0; c < n; ++c)
            fila << filas->value(r, c);
        if (donde == n)
            fila << QVariant();
        fila[donde] = *cadena;
        copia << fila;
    }
    return std::make_shared<report::MemoryRowSource>(columnas, copia);
}

void CadenaTimbre32(ReporteDocumento& r, db::Db& db)
{
    QString error;
    auto filas = ConCadenaTimbre10(db, r.sSerie, r.lFolio, r.data, &error);
    if (!filas)
        throw std::runtime_error(error.toStdString());
    r.data = filas;
}

} // namespace nuv::printing
