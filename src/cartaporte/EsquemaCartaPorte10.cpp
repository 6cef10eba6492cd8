#include "cartaporte/EsquemaCartaPorte.h"

#include "shell/main/SchemaChain.h"

namespace nuv::cartaporte {

void registerCartaPorte10SchemaSteps(shell::SchemaChain &)
{
}

} // namespace nuv::cartaporte
