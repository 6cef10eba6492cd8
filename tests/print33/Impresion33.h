#pragma once
// The company and documents of the 4.0 print tests, printed by the drivers
// on the 3.3 layouts (the stored document's version left empty).

#include "../report/Impresion40.h"
#include "printing/VistaPrevia.h"

#include <gtest/gtest.h>

namespace nuv::test {

class Impresion33 : public Impresion40 {
public:
    // The stored document's 3.3 layout as its driver prepares it (to stay
    // open, not yet laid out); null when the driver refused.
    std::shared_ptr<printing::ReporteDocumento> preparar(const QString& tabla, const QString& serie, qint64 folio,
                                                         qint16 desglose = 1)
    {
        printing::ArgumentosImpresion a;
        a.serie = serie;
        a.folio = qint32(folio);
        a.desglose = desglose;
        a.permanecerAbierto = true;
        std::shared_ptr<printing::ReporteDocumento> hecho;
        printing::ServiciosImpresion s;
        s.crearDiseno = printing::CrearDiseno40(db());
        s.carpetaPrograma = empresa().carpetaPrograma();
        s.mostrar = [&hecho](const std::shared_ptr<printing::ReporteDocumento>& d) { hecho = d; };
        const printing::ResultadoImpresion r = printing::ImprimirDocumento40(db(), tabla, a, QString(), s);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return hecho;
    }

    bool exec(const QString& sql, const QVariantList& p = {})
    {
        const bool ok = db().exec(sql, p);
        EXPECT_TRUE(ok) << sql.toStdString() << ": " << db().lastError().toStdString();
        return ok;
    }
};

} // namespace nuv::test
