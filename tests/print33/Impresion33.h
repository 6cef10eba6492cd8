#pragma once
// A company made through the real chain, documents captured and sealed as
// the capture window does, and their printouts prepared by the drivers on
// the 3.3 layouts (the stored document's version left empty).

#include "EmpresaReal.h"
#include "platform/report/Engine.h"
#include "printing/Factura40.h"
#include "printing/VistaPrevia.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace nuv::test {

class Impresion33 {
public:
    // False with the reason to skip (no database engine, no SAT data).
    bool crear(QString* skip)
    {
        if (satDir().isEmpty()) {
            *skip = QStringLiteral("../shared/sat is not present: the catalogues need it");
            return false;
        }
        m_t = TestDatabase::create(skip);
        if (!m_t)
            return false;
        QString e;
        if (!m_emp.crear(m_t->db(), m_t->settings(), &e)) {
            ADD_FAILURE() << e.toStdString();
            *skip = e;
            return false;
        }
        return true;
    }
    db::Db& db() { return m_emp.db(); }
    EmpresaReal& empresa() { return m_emp; }

    // Captured, saved and sealed (not stamped).
    EmpresaReal::Guardado documento(const EmpresaReal::Captura& c)
    {
        QString e;
        const EmpresaReal::Guardado g = m_emp.captura(c, &e);
        EXPECT_GT(g.folio, 0) << e.toStdString();
        if (g.folio > 0) {
            const cfdi40::ResultadoGeneracion r = m_emp.genera(g);
            EXPECT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
        }
        return g;
    }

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
        s.carpetaPrograma = m_emp.carpetaPrograma();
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

private:
    std::unique_ptr<TestDatabase> m_t;
    EmpresaReal m_emp;
};

} // namespace nuv::test
