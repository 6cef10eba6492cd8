#pragma once
// What every layout of this customer shares around its sections: its
// sub-reports are the customer's copies, and a print layout ends its run by
// the option alone (1 writes the PDF and closes; it has no stay-open flag).
// A preview keeps its base's end: it writes nothing and stays open, and its
// rows go with the rolled-back transaction it runs in.

#include "printing/Factura40.h"
#include "printing/ReporteDocumento.h"

#include <initializer_list>

namespace nuv::printing {

// Hides each named label that still reads as a placeholder: empty, or its
// own name as its design caption left it.
void OcultarMarcadores(report::Report& r, std::initializer_list<const char*> nombres);

template <class Base, bool VistaPrevia>
class MarcoHalvik : public Base {
public:
    using Base::Base;

protected:
    QString disenoSubreporte(const QString& nombre) const override { return DisenoDeFamilia(nombre, QStringLiteral("Halvik")); }

    void reportEnd() override
    {
        if constexpr (!VistaPrevia) {
            this->MustStateOpen = this->opcion != 1;
            this->IsPreview = false;
        }
        Base::reportEnd();
    }
};

} // namespace nuv::printing
