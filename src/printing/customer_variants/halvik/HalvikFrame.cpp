#include "printing/customer_variants/halvik/HalvikFrame.h"

namespace nuv::printing {

void OcultarMarcadores(report::Report& r, std::initializer_list<const char*> nombres)
{
    for (const char* n : nombres) {
        report::Control* c = r.control(QLatin1String(n));
        if (c && (c->text.trimmed().isEmpty() || c->text == c->name))
            c->visible = false;
    }
}

} // namespace nuv::printing
