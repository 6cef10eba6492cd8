#pragma once
// Features that exist for one customer firm each, switched on when the
// issuer's RFC is that firm's, and the schema additions those firms need:
// the order-data tables and the project-number column of the document
// headers.

#include <QString>

namespace nuv::shell {
class SchemaChain;
class SchemaContext;
} // namespace nuv::shell

namespace nuv::extclientes {

inline const QString kRfcCorvalo = QStringLiteral("CRV870512HT4");
inline const QString kRfcBalsir = QStringLiteral("BLR920817MQ5");
inline const QString kRfcQUVR781115KJ2 = QStringLiteral("QUVR781015KJ2");

inline const QString kTablaInfoPedido = QStringLiteral("INFO_CORVALO");
inline const QString kTablaInfoPedidoTemp = QStringLiteral("TEMP_INFO_CORVALO");
inline const QString kColumnaProyecto = QStringLiteral("NUMPROYECTO");

inline const QString kMsgProbeInfoPedido =
    QStringLiteral("Ha ocurrio un Error al procesar la conexion a MOLVEDA para el Create Table");

// The issuer's RFC names the firm: blanks around it and letter case do not
// count, since the RFC is typed by hand in the issuer record.
bool EsRfcDe(const QString& rfcEmisor, const QString& rfcCliente);

// Each switch sets its flag from the issuer's RFC the shell has read.
void VerificaClienteCorvalo();
void VerificaClienteBALSIR();
void VerificaClienteQUVR781115KJ2();
// Nothing reads this one yet; it is kept with the others.
bool& EsClienteQUVR781115KJ2();

// Each table is probed on its own, so a half-made schema is completed.
void CrearTablasInfoCorvalo(shell::SchemaContext& ctx);
void AgregarNumProyecto(shell::SchemaContext& ctx);

// Fills the chain's customer slots (switch, then its step when it is on).
void registerExtClientesSchemaSteps(shell::SchemaChain& chain);

} // namespace nuv::extclientes
