#include "shell/main/SchemaChain.h"

#include <QDebug>

#include "platform/ui/MessageBox.h"

#include <QSqlDriver>

namespace nuv::shell {

// ---------------------------------------------------------------- context

void SchemaContext::count(const QString& what)
{
    ++m_statements;
    m_log << what;
}

// The user sees the step's fixed message; the engine's reason goes to the log.
bool SchemaContext::logged(bool ok, const QString& what)
{
    if (!ok)
        qWarning().noquote() << "schema step statement failed:" << what << "-" << m_db.lastError();
    return ok;
}

bool SchemaContext::ddl(const QString& sqlServerDdl)
{
    count(sqlServerDdl);
    return logged(m_db.execDdl(sqlServerDdl), sqlServerDdl);
}

bool SchemaContext::exec(const QString& sql, const QVariantList& params)
{
    count(sql);
    return logged(m_db.exec(sql, params), sql);
}

bool SchemaContext::addColumn(const QString& table, const QString& definition)
{
    // A table no step has created yet gets its columns when it is created.
    if (!m_db.tableExists(table) && !probeFailed())
        return true;
    return sendAddColumn(table, definition);
}

bool SchemaContext::sendAddColumn(const QString& table, const QString& definition)
{
    const QString what = QStringLiteral("ALTER TABLE %1 ADD %2").arg(table, definition);
    count(what);
    return logged(m_db.addColumn(table, definition), what);
}

bool SchemaContext::alterColumn(const QString& table, const QString& definition)
{
    if (!m_db.tableExists(table) && !probeFailed())
        return true;
    const QString what = QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2").arg(table, definition);
    count(what);
    return logged(m_db.alterColumn(table, definition), what);
}

bool SchemaContext::createIfMissing(const QString& table, const QString& ddl, const QString& probeText,
                                    const QString& createText, const QString& title)
{
    return createMissing({table}, [&ddl](const QString&) { return ddl; }, probeText, title, createText, title);
}

bool SchemaContext::createMissing(const QStringList& tables, const std::function<QString(const QString&)>& ddlFor,
                                  const QString& probeText, const QString& probeTitle, const QString& createText,
                                  const QString& createTitle)
{
    // A test that cannot be run (the connection closed, or its query
    // refused) is reported, and the table is created all the same.
    QStringList missing;
    bool untested = false;
    for (const QString& t : tables) {
        // A view of that name is no table: its CREATE fails and says so.
        const std::optional<bool> exists =
            probeFailed() ? std::nullopt : m_db.hasTable(t, db::Db::Relations::UserTables);
        untested = untested || !exists;
        if (!exists.value_or(false))
            missing << t;
    }
    if (untested)
        error(probeText, probeTitle);
    bool failed = false;
    for (const QString& t : missing)
        failed = !ddl(ddlFor(t)) || failed;
    if (failed)
        error(createText, createTitle);
    return !failed;
}

bool SchemaContext::probeFailed()
{
    return !m_db.handle().isOpen();
}

void SchemaContext::error(const QString& text, const QString& title)
{
    ui::messages().error(text, title);
}

void StepRun::finish()
{
    if (m_done)
        return;
    m_done = true;
    if (m_failed && !m_endText.isEmpty())
        m_ctx.error(m_endText, m_endTitle);
}

// ---------------------------------------------------------------- chain

QStringList SchemaChain::standardSlots()
{
    return {
        QStringLiteral("actualizarBaseDatos"),      // ActualizarBaseDatos
        QStringLiteral("tablasBase"),               // CrearTablasBase
        QStringLiteral("foliosTemporales"),         // capture keys of the staging tables
        QStringLiteral("addenda"),                  // addenda lines 8000 wide, their staging keyed by user
        QStringLiteral("catalogos33"),              // CrearTablasCatalogos33
        QStringLiteral("columnasCFDI33"),           // AgregarColumnasCFDI33
        QStringLiteral("tiposColumnasCFDI33"),      // AjustarTiposColumnasCFDI33
        QStringLiteral("comercioExterior"),         // CrearTablasComercioExterior
        QStringLiteral("impuestosLocales"),         // CrearTablasImpLocales
        QStringLiteral("INE"),                      // CrearTablasINE
        QStringLiteral("tempComercioExterior"),     // CrearTablasTempComercioExterior
        QStringLiteral("notarios"),                 // CrearTablasNotarios
        QStringLiteral("spConstruccion"),           // CrearTablasSPConstruccion
        QStringLiteral("IEDU"),                     // CrearTablasIEDU
        QStringLiteral("vehiculoUsado"),            // CrearTablasVehiculoUsado
        QStringLiteral("emisor"),                   // issuer RFC and name from VARSIS
        QStringLiteral("clienteCorvalo"),           // VerificaClienteCorvalo + CrearTablasInfoCorvalo
        QStringLiteral("clienteBALSIR"),            // VerificaClienteBALSIR + AgregarNumProyecto
        QStringLiteral("clienteHalvik"),            // VerificaClienteHalvik
        QStringLiteral("multiPac"),                 // CrearTablasMultiPac
        QStringLiteral("listaPacs"),                // ActualizarListaPacs + ActualizarURLsPacs
        QStringLiteral("usuariosPacs"),             // DescargarUsuariosPacs when the RFC has none
        QStringLiteral("actualizarCancelacionReceptor"), // ActualizarTablasCancelacionReceptor
        QStringLiteral("cancelacionReceptor"),      // CrearTablasCancelacionReceptor
        QStringLiteral("catalogosCartaPorte"),      // CrearTablasCatalogosCartaPorte
        QStringLiteral("cartaPorte"),               // CrearTablasCartaPorte
        QStringLiteral("catalogosCartaPorte20"),    // CrearTablasCatalogosCartaPorte20
        QStringLiteral("cartaPorte20"),             // CrearTablasCartaPorte20
        QStringLiteral("tempCartaPorte20"),         // CrearTablasTemporalesCartaPorte20
        QStringLiteral("catalogosCartaPorte30"),    // CrearTablasCatalogosCartaPorte30
        QStringLiteral("cartaPorte30"),             // ActualizarTablasCartaPorte30
        QStringLiteral("tempCartaPorte30"),         // ActualizarTablasTemporalesCartaPorte30
        QStringLiteral("docAduaneraRemolqueCcp"),   // CrearTablasDocAduaneraRemolqueCcp
        QStringLiteral("cartaPorte31"),             // CrearTablasCartaPorte31
        QStringLiteral("cancelacion"),              // CrearTablaCancelacion
        QStringLiteral("acuseCancelacion"),         // CANCELACION.AcuseCancelacion of an earlier release to VARCHAR(8000)
        QStringLiteral("catalogos40"),              // CrearTablasCatalogos40
        QStringLiteral("CFDI40"),                   // CrearTablasCFDI40
        QStringLiteral("usuarios40"),               // RecrearTablaUsuarios
        QStringLiteral("columnasCFDI40"),           // AgregarColumnasCFDI40
        QStringLiteral("tipoDocumentoSeries"),      // AsignarTipoDocumentoSeries
        QStringLiteral("claveSeries"),              // CLAFIEL.CLAVE wide enough for the sealed password
        QStringLiteral("certificadoAprobacion"),    // CopiarCertificadoAprobacion
        QStringLiteral("regimenSucursales"),        // ConvertirRegimenSucursales
        QStringLiteral("equivalenciaDR"),           // AmpliarEquivalenciaDR
        QStringLiteral("seriePagos"),               // payment tables' serie columns as wide as CLAFIEL.SERIE
        QStringLiteral("cambiosSAT"),               // CrearTablaCambiosSAT
        QStringLiteral("retenciones20"),            // ActualizarTablaRetenciones
        QStringLiteral("plantillaCatalogos40"),     // ValidarPlantillaCatalogos40 (reminder)
        QStringLiteral("denominacion"),             // ValidarDenominacion (reminder)
        QStringLiteral("mercanciaCE"),              // AjustarColumnasMercanciaCE
        QStringLiteral("indices"),                  // indexes of the program's look-ups, once every table is there
    };
}

SchemaChain::SchemaChain()
{
    for (const QString& s : standardSlots())
        m_slots.push_back({s, {}});
}

bool SchemaChain::registerStep(const QString& slot, SchemaStep step)
{
    for (Slot& s : m_slots) {
        if (s.name == slot) {
            s.step = std::move(step);
            return true;
        }
    }
    return false;
}

bool SchemaChain::hasStep(const QString& slot) const
{
    for (const Slot& s : m_slots) {
        if (s.name == slot)
            return bool(s.step);
    }
    return false;
}

QStringList SchemaChain::slotNames() const
{
    QStringList out;
    for (const Slot& s : m_slots)
        out << s.name;
    return out;
}

void SchemaChain::runSlot(SchemaContext& ctx, const Slot& s)
{
    if (ctx.beforeSlot)
        ctx.beforeSlot(s.name);
    if (!s.step)
        return;
    // A step left inside a transaction by a failure must not swallow the next.
    while (ctx.db().inTransaction())
        ctx.db().rollback();
    try {
        s.step(ctx);
    } catch (...) {
        // A step ends on its own; the load goes on.
    }
}

void SchemaChain::run(SchemaContext& ctx) const
{
    for (const Slot& s : m_slots)
        runSlot(ctx, s);
}

void SchemaChain::run(SchemaContext& ctx, const QStringList& names) const
{
    for (const QString& name : names)
        for (const Slot& s : m_slots)
            if (s.name == name)
                runSlot(ctx, s);
}

SchemaChain& schemaChain()
{
    static SchemaChain chain = [] {
        SchemaChain c;
        registerShellSchemaSteps(c);
        return c;
    }();
    return chain;
}

// ---------------------------------------------------------------- probes

namespace schema {

bool isInt(const db::ColumnInfo& c)
{
    return c.declaredType == QLatin1String("INT") || c.declaredType == QLatin1String("INTEGER");
}

bool isVarchar(const db::ColumnInfo& c)
{
    return c.declaredType == QLatin1String("VARCHAR") || c.declaredType == QLatin1String("NVARCHAR")
        || c.declaredType == QLatin1String("CHARACTER VARYING");
}

bool isNumeric(const db::ColumnInfo& c)
{
    return c.declaredType == QLatin1String("NUMERIC") || c.declaredType == QLatin1String("DECIMAL");
}

bool needsDecimal196(const db::ColumnInfo& c)
{
    if (c.declaredType == QLatin1String("MONEY") || c.declaredType == QLatin1String("SMALLMONEY"))
        return true;
    if (!isNumeric(c))
        return false;
    if (c.precision == 19 && c.scale == 6)
        return false;
    return c.precision >= 10 && c.precision <= 19;
}

} // namespace schema

} // namespace nuv::shell
