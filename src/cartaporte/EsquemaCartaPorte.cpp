#include "cartaporte/EsquemaCartaPorte.h"

namespace nuv::cartaporte {

void registerCartaPorteSchemaSteps(shell::SchemaChain &chain)
{
    registerCartaPorte10SchemaSteps(chain);
    registerCartaPorte20SchemaSteps(chain);
    registerCartaPorte30SchemaSteps(chain);
    registerCartaPorte31SchemaSteps(chain);
}

} // namespace nuv::cartaporte
