#pragma once
// Local taxes staged as the local-taxes window stages them for a new
// document: (transferred?, name, rate, amount) per row.

#include "EmpresaReal.h"

#include "complements/ImpLocales.h"
#include "platform/db/Db.h"
#include "platform/text/Decimal.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <tuple>

namespace nuv::test {

inline complements::LlaveCaptura CapturarLocales(db::Db& db, std::initializer_list<std::tuple<bool, const char*, int, int>> filas)
{
    complements::CapturaImpLocales c;
    for (const auto& [traslado, nombre, tasa, importe] : filas)
        c.agregar(traslado ? complements::kTraslados : complements::kRetenciones, QLatin1String(nombre), text::Decimal(tasa),
                  text::Decimal(importe));
    complements::LlaveCaptura llave{0, EmpresaReal::kUsuario};
    QString error;
    EXPECT_TRUE(c.guardar(db, llave, QStringLiteral("1.0"), &error)) << error.toStdString();
    return llave;
}

} // namespace nuv::test
