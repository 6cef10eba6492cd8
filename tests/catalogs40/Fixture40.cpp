#include "Fixture40.h"

#include "catalogs/EsquemaCatalogos.h"
#include "catalogs40/EsquemaCatalogos40.h"
#include "company/BaseDatosEmpresa.h"
#include "platform/ui/MessageBox.h"
#include "support/TestDb.h"

#include <QDir>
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

namespace {

// Nothing made in it yet: no database file (SQLite), no schema (PostgreSQL).
bool vacia(db::Db& db)
{
    if (db.engine() == db::Engine::SQLite)
        return QDir(db.settings().dataFolder).isEmpty(QDir::Files | QDir::NoDotAndDotDot);
    const QVariant n = db.scalar(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname NOT LIKE 'pg\\_%' "
                                                "AND nspname NOT IN ('public', 'information_schema')"));
    return n.isValid() && n.toLongLong() == 0;
}

} // namespace

bool copyOfCompany40(db::Db& db)
{
    static std::unique_ptr<test::KeptDatabases> porMotor[2];
    static bool conMensajes = false;
    std::unique_ptr<test::KeptDatabases>& guardada = porMotor[db.engine() == db::Engine::PostgreSQL ? 1 : 0];
    const QString nombre = QStringLiteral("EMPRESA1");
    const bool nueva = vacia(db);
    if (nueva && guardada) {
        QString e;
        if (guardada->copyTo(db, db.settings(), nombre, &e))
            return true;
        ADD_FAILURE() << "company copy: " << e.toStdString();
        return false;
    }
    auto* box = dynamic_cast<ui::RecordingMessageBox*>(&ui::messages());
    const qsizetype antes = box ? box->entries.size() : 0;
    if (!makeCompany40(db, nombre))
        return false;
    conMensajes = conMensajes || !box || box->entries.size() != antes;
    if (nueva && !conMensajes) {
        QString e;
        guardada = test::KeptDatabases::keep(db, db.settings(), nombre, &e);
        if (!guardada && db.currentDatabase().compare(nombre, Qt::CaseInsensitive) != 0) {
            ADD_FAILURE() << "company kept: " << e.toStdString();
            return false;
        }
    }
    return true;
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
