#pragma once
// The main window's whole schema chain run once on a database, the way the
// program brings a database up to date at each load, with what it said and
// what it changed.

#include "app/Modulos.h"
#include "company/BaseDatosEmpresa.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/CentralDb.h"
#include "shell/main/SchemaChain.h"

#include <gtest/gtest.h>

namespace nuv::test {

struct CorridaCadena {
    QList<ui::RecordingMessageBox::Entry> avisos; // title and text of each message
    QStringList mensajes;                         // their texts
    int sentencias = 0;
    QStringList log;
};

// Makes the database current and runs every module's step on it, less the
// slots in sinPasos and the reminders. A database that cannot be made current is the only
// message and nothing runs.
inline CorridaCadena CorreCadena(db::Db &db, const QString &base, const QStringList &sinPasos = {})
{
    if (!db.use(base)) {
        const QString texto = QStringLiteral("USE ") + base + QStringLiteral(": ") + db.lastError();
        ADD_FAILURE() << texto.toStdString();
        return {{}, {texto}, 0, {}};
    }
    shell::SchemaChain chain;
    app::registerAllSchemaSteps(chain);
    for (const QString &slot : sinPasos)
        chain.registerStep(slot, {});
    // The start-up reminders talk to the user about data, not schema; they
    // are tested on their own.
    for (const char *recordatorio : {"plantillaCatalogos40", "denominacion"})
        chain.registerStep(QLatin1String(recordatorio), {});
    ui::ScopedRecordingMessages rec;
    shell::SchemaContext ctx(db);
    ctx.baseDatosEmpresa = base;
    ctx.adminPassword = QStringLiteral("Inicial1");
    ctx.openWindow = [](const QString &) {};
    chain.run(ctx);
    return {rec.box.entries, rec.box.texts(), ctx.statements(), ctx.statementLog()};
}

// The central database of a new installation and company database numero,
// both as the program creates them, before any chain has run on them; the
// central database is left current.
inline bool CreaCentralYEmpresa(db::Db &db, const db::ConnectionSettings &conexion, int numero, QString *error)
{
    shell::Sistema &s = shell::sistema();
    s.ContribuyenteRegistro = QStringLiteral("Uno S.A.");
    s.RFCRegistro = QStringLiteral("UNO010101AA1");
    if (!shell::CrearBaseDatosCentral(s, conexion) || !db.use(shell::kBaseDatosCentral)) {
        *error = QStringLiteral("central database: ") + db.lastError();
        return false;
    }
    return company::CrearBaseDatosEmpresa(db, numero, QStringLiteral("Inicial1"), {}, error)
        == company::ResultadoCreacion::Creada;
}

} // namespace nuv::test
