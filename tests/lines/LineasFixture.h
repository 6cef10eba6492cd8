#pragma once
// A company database with the SAT catalogues a document line needs, loaded
// from the SAT's own CSV data (taxes, factors, rates, tax objects, customs
// offices and patents, units) and a few generated product keys.

#include "../catalogs40/Fixture40.h"

#include "lines/LineaDocumento.h"
#include "platform/ui/MessageBox.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace nuv::lines::test {

class LineasDb : public ::testing::Test {
protected:
    void SetUp() override;
    db::Db& db() { return t->db(); }
    qint64 cuenta(const QString& sql, const QVariantList& params = {});
    // The article "PC-01" (a computer at 1,000 with VAT 16%), with the given
    // stored discount description (NULL when none).
    bool agregaComputadora(const QVariant& descripDescuento = {});
    std::unique_ptr<nuv::test::TestDatabase> t;
    ui::ScopedRecordingMessages mensajes;
};

// Decimal from text, for readable tables.
inline Decimal D(const char* s)
{
    return Decimal::fromString(QString::fromLatin1(s));
}

} // namespace nuv::lines::test
