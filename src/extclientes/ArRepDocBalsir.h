#pragma once
// The customer's list of a month's issued documents: cancelled lines on
// light red and out of the four totals.

#include "reportes/Disenos.h"

namespace nuv::extclientes {

class ArRepDocBalsir : public reportes::ReporteGestion {
public:
    explicit ArRepDocBalsir(std::shared_ptr<report::RowSource> filas);
    text::Decimal SumaSubtotal, SumaIVA, SumaIVARet, SumaTotal;

private:
    void inicio() override { SumaSubtotal = SumaIVA = SumaIVARet = SumaTotal = {}; }
};

} // namespace nuv::extclientes
