#include "Fixture40.h"

#include "catalogs/EsquemaCatalogos.h"
#include "catalogs40/EsquemaCatalogos40.h"
#include "company/BaseDatosEmpresa.h"
#include "platform/ui/MessageBox.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

namespace nuv::catalogs40::fixture {

bool makeCompany40(db::Db& db, const QString& name)
{
    if (!db.createDatabase(name) || !db.use(name))
        return false;
    for (const auto& t : company::TablasBaseDatosEmpresa())
        if (!db.execDdl(t.ddl))
            return false;
    shell::SchemaContext ctx(db);
    ctx.baseDatosEmpresa = name;
    ctx.adminPassword = QStringLiteral("INICIAL");
    shell::SchemaChain base;
    shell::registerShellSchemaSteps(base);
    catalogs::registerCatalogSchemaSteps(base);
    base.run(ctx);
    // What the other modules' steps report is theirs to test.
    if (auto* box = dynamic_cast<ui::RecordingMessageBox*>(&ui::messages()))
        box->clear();
    shell::SchemaChain chain;
    registerCatalogs40SchemaSteps(chain);
    chain.run(ctx);
    return true;
}

bool copyOfCompany40(db::Db& db)
{
    static test::MadeOnce company;
    QString e;
    const bool ok = company.apply(db, [&](bool* keep) {
        // What the chain showed is part of what a later test would see.
        auto* box = dynamic_cast<ui::RecordingMessageBox*>(&ui::messages());
        const qsizetype before = box ? box->entries.size() : 0;
        const bool made = makeCompany40(db);
        *keep = box && box->entries.size() == before;
        return made;
    }, &e);
    if (!ok && !e.isEmpty())
        ADD_FAILURE() << e.toStdString();
    return ok;
}

QString writeBook(const QTemporaryDir& dir, const std::vector<excel::SheetData>& sheets, const QString& fileName)
{
    const QString path = dir.filePath(fileName);
    QString error;
    if (!excel::writeXlsx(path, sheets, &error))
        ADD_FAILURE() << error.toStdString();
    return path;
}

void fillFromCsv(db::Db& db, const QString& table, const QString& keyColumn, const char* csv)
{
    for (const auto& r : readCsv(satCatalogue(QString::fromLatin1(csv))))
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO %1 (%2, DESCRIPCION) VALUES (?, ?)").arg(table, keyColumn),
                            {r[QStringLiteral("id")], r[QStringLiteral("texto")]}))
            << db.lastError().toStdString();
}

} // namespace nuv::catalogs40::fixture
