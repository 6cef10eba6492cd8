#include "printing/variants/FrameVariante.h"

namespace nuv::printing {

void FinVariante(ReporteDocumento& d)
{
    d.MustStateOpen = d.opcion != 1;
}

} // namespace nuv::printing
