#pragma once
// The chain of schema steps that the main window's load runs on the company
// database: an ordered list of named slots, one per subsystem step. Each
// subsystem registers its step into its slot; a slot nobody filled is skipped.
// Every step is probe-then-create/alter, idempotent, reports its own failures
// and never stops the chain.

#include "platform/db/Db.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace nuv::shell {

// What a step works with. Statements go through ddl()/exec() so that the
// chain can tell whether anything was changed (an up-to-date database runs
// probes only).
class SchemaContext {
public:
    explicit SchemaContext(db::Db& db) : m_db(db) {}

    db::Db& db() { return m_db; }
    // Name of the company database in use ("USE" target of the load).
    QString baseDatosEmpresa;
    // Login and initial password of the default administrator row.
    QString adminLogin = QStringLiteral("ADMIN");
    QString adminPassword;
    // Opens a window of the program by its command key (reminder steps).
    std::function<void(const QString& command)> openWindow;
    // Told each slot's name before its step runs (the load's own steps between them).
    std::function<void(const QString& slot)> beforeSlot;

    // Schema or data statements the steps ran, probes excluded.
    int statements() const { return m_statements; }
    QStringList statementLog() const { return m_log; }

    bool ddl(const QString& sqlServerDdl);
    bool exec(const QString& sql, const QVariantList& params = {});
    bool addColumn(const QString& table, const QString& definition);
    // The ALTER alone, for a step that has made its own test of the table.
    bool sendAddColumn(const QString& table, const QString& definition);
    bool alterColumn(const QString& table, const QString& definition);
    // Creates a table that its probe finds missing; a probe that cannot run
    // counts as missing. Each failure shows its own fixed text under title.
    bool createIfMissing(const QString& table, const QString& ddl, const QString& probeText,
                         const QString& createText, const QString& title);
    // The same for a group of tables: each text is shown at most once for
    // the whole group. False when a create failed.
    bool createMissing(const QStringList& tables, const std::function<QString(const QString& table)>& ddlFor,
                       const QString& probeText, const QString& probeTitle, const QString& createText,
                       const QString& createTitle);

    // True when a probe cannot have answered (the connection is gone).
    bool probeFailed();
    // Stop-icon box with a fixed text; the engine's error text is never shown.
    void error(const QString& text, const QString& title);

private:
    void count(const QString& what);
    bool logged(bool ok, const QString& what);
    db::Db& m_db;
    int m_statements = 0;
    QStringList m_log;
};

// One run of a step: collects failures and shows the step's end message once.
class StepRun {
public:
    StepRun(SchemaContext& ctx, QString endText, QString endTitle)
        : m_ctx(ctx), m_endText(std::move(endText)), m_endTitle(std::move(endTitle)) {}
    ~StepRun() { finish(); }
    StepRun(const StepRun&) = delete;
    StepRun& operator=(const StepRun&) = delete;

    SchemaContext& ctx() { return m_ctx; }
    bool track(bool ok)
    {
        if (!ok)
            m_failed = true;
        return ok;
    }
    bool ddl(const QString& s) { return track(m_ctx.ddl(s)); }
    bool exec(const QString& s, const QVariantList& p = {}) { return track(m_ctx.exec(s, p)); }
    bool addColumn(const QString& t, const QString& d) { return track(m_ctx.addColumn(t, d)); }
    bool sendAddColumn(const QString& t, const QString& d) { return track(m_ctx.sendAddColumn(t, d)); }
    bool alterColumn(const QString& t, const QString& d) { return track(m_ctx.alterColumn(t, d)); }
    void fail() { m_failed = true; }
    bool failed() const { return m_failed; }
    void finish();

private:
    SchemaContext& m_ctx;
    QString m_endText, m_endTitle;
    bool m_failed = false;
    bool m_done = false;
};

using SchemaStep = std::function<void(SchemaContext&)>;

class SchemaChain {
public:
    // The slots of the main window's load, in their binding order.
    static QStringList standardSlots();
    // An empty chain with the standard slots.
    SchemaChain();

    // Fills a slot; false for an unknown slot name.
    bool registerStep(const QString& slot, SchemaStep step);
    bool hasStep(const QString& slot) const;
    QStringList slotNames() const;

    // Runs every filled slot in order; a failing step never stops the next.
    void run(SchemaContext& ctx) const;
    // Runs the named slots only, in the order given, the same way.
    void run(SchemaContext& ctx, const QStringList& names) const;

private:
    struct Slot {
        QString name;
        SchemaStep step;
    };
    static void runSlot(SchemaContext& ctx, const Slot& s);
    std::vector<Slot> m_slots;
};

// The program's chain, with the shell's own steps already in their slots.
SchemaChain& schemaChain();
// Puts the shell's steps into their slots of a chain.
void registerShellSchemaSteps(SchemaChain& chain);

// Helpers for probes on the engines' column descriptions.
namespace schema {
bool isInt(const db::ColumnInfo& c);
bool isVarchar(const db::ColumnInfo& c);
bool isNumeric(const db::ColumnInfo& c);
// Money, or a decimal of precision 10 to 19 that is not yet decimal(19,6).
bool needsDecimal196(const db::ColumnInfo& c);
} // namespace schema

} // namespace nuv::shell
