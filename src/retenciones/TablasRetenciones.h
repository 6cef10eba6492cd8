#pragma once
// The withholding receipt's tables: names used by every reader and writer,
// and the schema step that gives RETENCIONES its version 2.0 columns.

#include <QList>
#include <QString>

namespace nuv::shell {
class SchemaContext;
class SchemaChain;
} // namespace nuv::shell

namespace nuv::retenciones {

inline const QString kTablaRetenciones = QStringLiteral("RETENCIONES");
inline const QString kTablaDetRetenciones = QStringLiteral("DETRETENCIONES");
inline const QString kTablaDividendos = QStringLiteral("DIVIDENDOS");
inline const QString kTablaIntereses = QStringLiteral("COMP_INTERESES");
inline const QString kTablaPagosExtranjero = QStringLiteral("COMP_PAGOS_EXTRANJERO");
inline const QString kTablaRelacionados = QStringLiteral("COMP_RELACIONADOS");
// The document type of a withholding series in CLAFIEL.
inline const QString kTipoDocumentoRetenciones = QStringLiteral("Retenciones");

// Version 2.0 columns of the header, in the order they are added.
inline const QString kColVersion = QStringLiteral("VERSION");
inline const QString kColRegimenFiscalE = QStringLiteral("REGIMENFISCALE");
inline const QString kColDomicilioFiscalR = QStringLiteral("DOMICILIOFISCALR");
inline const QString kColUtilidadBimestral = QStringLiteral("UTILIDADBIMESTRAL");
inline const QString kColISRCorrespondiente = QStringLiteral("ISRCORRESPONDIENTE");
inline const QString kColLugarExpRetenc = QStringLiteral("LUGAREXPRETENC");

struct ColumnaRetenciones20 {
    QString nombre;
    QString tipo; // SQL Server form
};
const QList<ColumnaRetenciones20> &ColumnasRetenciones20();

// Adds the missing 2.0 columns to RETENCIONES, one at a time; a failing
// probe or statement is passed over without a message.
void ActualizarTablaRetenciones(shell::SchemaContext &ctx);

void registerRetencionesSchemaSteps(shell::SchemaChain &chain);

} // namespace nuv::retenciones
