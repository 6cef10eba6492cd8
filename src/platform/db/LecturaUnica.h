#pragma once

#include "platform/db/Db.h"

namespace nuv::db {

// The reads of one unit of work in one SQLite read transaction, when none
// is open: they come from one snapshot, and the engine takes its read lock
// (shared by every connection of the process to the file) once instead of
// once per statement. Ended by terminar() or when destroyed, before anything
// is written (a write would have to upgrade the snapshot). Other engines
// read as before, statement by statement.
class LecturaUnica {
public:
    explicit LecturaUnica(Db& db) : m_db(db)
    {
        m_abierta = db.engine() == Engine::SQLite && !db.inTransaction() && db.begin(false);
    }
    ~LecturaUnica() { terminar(); }
    LecturaUnica(const LecturaUnica&) = delete;
    LecturaUnica& operator=(const LecturaUnica&) = delete;
    void terminar()
    {
        if (m_abierta)
            m_db.commit();
        m_abierta = false;
    }

private:
    Db& m_db;
    bool m_abierta = false;
};

} // namespace nuv::db
