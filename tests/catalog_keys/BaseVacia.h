#pragma once
// An empty company database on the engine under test.

#include "support/TestDb.h"

namespace nuv::test {

class BaseVacia : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString skip;
        t = TestDatabase::create(&skip);
        if (!t)
            GTEST_SKIP() << skip.toStdString();
        ASSERT_TRUE(db().createDatabase("EMPRESA1") && db().use("EMPRESA1"));
    }
    db::Db& db() { return t->db(); }
    std::unique_ptr<TestDatabase> t;
};

} // namespace nuv::test
