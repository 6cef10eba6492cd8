#include "complements/EsquemaComplementos.h"

#include "shell/main/SchemaChain.h"

namespace nuv::complements {

void registerComplementSchemaSteps(shell::SchemaChain &)
{
}

} // namespace nuv::complements
