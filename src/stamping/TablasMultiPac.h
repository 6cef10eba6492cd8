#pragma once
// The company-database tables of the multi-PAC layer and the stamped-document
// columns of the electronic-data row.

#include <QString>

namespace nuv::shell {
class SchemaContext;
class SchemaChain;
} // namespace nuv::shell

namespace nuv::stamping {

// Creates NUV_DATOS_ACTUALIZACION (with its one row), NUV_CONSUMOTIMBRADO and
// NUV_MULTIPAC when missing, adds ERRORTIMBRADO and PROVEEDORTIMBRADO to
// DATOS_RESPONSE, and gives DATOSELECTRONICA its sealed and stamped XML
// columns (XMLSELLADO, XMLTIMBRADO), the "maybe stamped" columns
// (PACPENDIENTE, PACPENDIENTEDESDE, RESPUESTAPAC) with the user's statement
// that a PAC holds none (PACSINTIMBRE, SINTIMBREUSUARIO, SINTIMBREFECHA), the final file's mark (FINALPENDIENTE) and TIMBRADO and ACUSECANCELACION as
// unbounded text. Idempotent; reports its own failures.
void CrearTablasMultiPac(shell::SchemaContext &ctx, const QString &rfcRegistro);

void registerStampingSchemaSteps(shell::SchemaChain &chain);

} // namespace nuv::stamping
