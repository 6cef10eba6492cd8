#pragma once
// The catalogue benchmarks' database: an embedded company database
// (EMPRESA1) in a throwaway folder, in use, without tables.

#include "platform/db/Db.h"

#include <QTemporaryDir>

#include <memory>

namespace nuv::bench {

struct EmpresaBench {
    QTemporaryDir dir;
    std::unique_ptr<db::Db> db;

    EmpresaBench()
    {
        db::ConnectionSettings s;
        s.dataFolder = dir.filePath(QStringLiteral("datos"));
        db = db::Db::open(s);
        db->createDatabase(QStringLiteral("EMPRESA1"));
        db->use(QStringLiteral("EMPRESA1"));
    }
};

} // namespace nuv::bench
