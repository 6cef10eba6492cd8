#pragma once
// A central and a company database made the way the program makes them:
// created empty, then brought up by the whole schema chain of the program.

#include "app/Modulos.h"
#include "company/BaseDatosEmpresa.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/CentralDb.h"
#include "shell/main/SchemaChain.h"

#include <gtest/gtest.h>

namespace nuv::prueba {

struct CorridaCadena {
    QStringList mensajes;
    int sentencias = 0;
    QStringList log;
};

// Runs the program's chain once on a database and makes it current.
inline CorridaCadena CorreCadena(db::Db& db, const QString& base)
{
    shell::SchemaChain chain;
    app::registerAllSchemaSteps(chain);
    ui::ScopedRecordingMessages rec;
    EXPECT_TRUE(db.use(base));
    shell::SchemaContext ctx(db);
    ctx.baseDatosEmpresa = base;
    ctx.adminPassword = QStringLiteral("Inicial1");
    ctx.openWindow = [](const QString&) {};
    chain.run(ctx);
    return {rec.box.texts(), ctx.statements(), ctx.statementLog()};
}

// Central database, company 2, the chain run on both; the company is current.
inline bool EmpresaDeCadena(db::Db& db, const db::ConnectionSettings& conexion, QString* error)
{
    shell::Sistema& s = shell::sistema();
    s.ContribuyenteRegistro = QStringLiteral("Uno S.A.");
    s.RFCRegistro = QStringLiteral("UNO010101AA1");
    if (!shell::CrearBaseDatosCentral(s, conexion) || !db.use(shell::kBaseDatosCentral)) {
        *error = QStringLiteral("central database: ") + db.lastError();
        return false;
    }
    if (company::CrearBaseDatosEmpresa(db, 2, QStringLiteral("Inicial1"), {}, error) != company::ResultadoCreacion::Creada)
        return false;
    CorreCadena(db, shell::kBaseDatosCentral);
    const CorridaCadena r = CorreCadena(db, company::NombreBaseDatosEmpresa(2));
    if (!r.mensajes.isEmpty()) {
        *error = r.mensajes.join(QLatin1Char('\n'));
        return false;
    }
    return true;
}

} // namespace nuv::prueba
