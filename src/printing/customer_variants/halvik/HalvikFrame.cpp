#include "printing/customer_variants/halvik/HalvikFrame.h"

#include <cmath>

namespace nuv::printing {

QByteArray MarcaAguaHalvik()
{
    // Corner to corner, rising to the right.
    static const QByteArray marca = DibujarMarcaCancelada(QSize(372, 225), 52, -std::atan2(225.0, 372.0) * 180.0 / M_PI, true);
    return marca;
}

} // namespace nuv::printing
