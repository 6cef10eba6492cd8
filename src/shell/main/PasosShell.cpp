// The shell's steps in the main window's chain.

#include "shell/core/Sistema.h"
#include "shell/main/EsquemaEmpresa.h"
#include "shell/main/FolioTemporal.h"

namespace nuv::shell {

void LeerEmisor(SchemaContext& ctx)
{
    // Both queries overwrite their field only when VARSIS returns a row; with an empty table the
    // RFC and name already held in sistema() stay.
    db::Db& db = ctx.db();
    Sistema& s = sistema();
    {
        db::Query q = db.query(QStringLiteral("SELECT RFC FROM VARSIS"));
        if (q.next())
            s.RFCEmisor = q.text(QStringLiteral("RFC"));
    }
    db::Query q = db.query(QStringLiteral("SELECT CONTRIBUYENTE FROM VARSIS"));
    if (q.next())
        s.NombreEmisor = q.text(QStringLiteral("CONTRIBUYENTE"));
}

void registerShellSchemaSteps(SchemaChain& chain)
{
    chain.registerStep(QStringLiteral("actualizarBaseDatos"), &ActualizarBaseDatos);
    chain.registerStep(QStringLiteral("tablasBase"), [](SchemaContext& ctx) {
        // Tables created just now get the upgrade's columns in this same load.
        if (CrearTablasBase(ctx))
            ActualizarBaseDatos(ctx);
    });
    chain.registerStep(QStringLiteral("foliosTemporales"), &CrearTablaFoliosTemporales);
    // The main window compares the slot name with "emisor" in its beforeSlot hook to fill the
    // status bar before LeerEmisor runs; under another name the company would appear there only
    // after the chain has ended.
    chain.registerStep(QStringLiteral("emisor"), &LeerEmisor);
    chain.registerStep(QStringLiteral("usuarios40"), &RecrearTablaUsuarios);
    chain.registerStep(QStringLiteral("indices"), &CrearIndicesEmpresa);
}

} // namespace nuv::shell
