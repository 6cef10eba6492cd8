#pragma once
// The 3.3 note layouts of customer QUVR781115KJ2 and their preview twin.

#include "printing/variants/NotaVariante.h"

namespace nuv::printing {

class ArNotas33QUVR781115KJ2 : public VarianteNota<ArNotas33> {
public:
    explicit ArNotas33QUVR781115KJ2(db::Db& db);
};

class ArNotas33PreviewQUVR781115KJ2 : public VarianteNota<ArNotas33Preview> {
public:
    explicit ArNotas33PreviewQUVR781115KJ2(db::Db& db);
};

} // namespace nuv::printing
