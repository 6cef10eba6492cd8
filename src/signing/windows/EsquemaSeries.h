#pragma once
// Schema step of the series record: CLAFIEL.CLAVE is widened so that the
// protected form of a key password fits.
namespace nuv::shell {
class SchemaChain;
class SchemaContext;
} // namespace nuv::shell

namespace nuv::signing {

// Slot of the main window's load chain that runs AmpliarClaveSeries.
inline constexpr const char *kSlotClaveSeries = "claveSeries";

// Probe, then widen; a database already widened runs the probe only.
void AmpliarClaveSeries(shell::SchemaContext &ctx);

// Puts the signing steps into their slots; false when the chain has no such slot.
bool registerSigningSchemaSteps(shell::SchemaChain &chain);

} // namespace nuv::signing
