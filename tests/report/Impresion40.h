#pragma once
// A company made through the real chain, documents captured and generated
// as the capture window does, and their printouts prepared by the drivers
// on the 4.0 layouts.

#include <algorithm>
#include "EmpresaReal.h"
#include "platform/report/Engine.h"
#include "printing/DatosImpresion.h"
#include "printing/Factura40.h"
#include "printing/ImprimirFactura.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace nuv::test {

class Impresion40 {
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

    // The document's rows of one table copied into another (the columns
    // both have), as the note import stores a charge or discount note.
    bool copiaFilas(const QString& origen, const QString& destino, const QString& serie, qint64 folio)
    {
        QStringList comunes;
        const QList<db::ColumnInfo> suyas = db().columns(destino);
        for (const db::ColumnInfo& c : db().columns(origen))
            if (std::any_of(suyas.cbegin(), suyas.cend(), [&](const db::ColumnInfo& x) { return x.name.compare(c.name, Qt::CaseInsensitive) == 0; }))
                comunes << c.name;
        const QString cols = comunes.join(u',');
        return db().exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE SERIE = ? AND FOLIO = ?").arg(destino, cols, origen),
                         {serie, folio});
    }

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

    // The invoice layout as its driver prepares it, not yet laid out.
    std::shared_ptr<printing::ArFactura40> factura(const EmpresaReal::Guardado& g, qint16 desglose = 1)
    {
        return preparar(g, desglose, false);
    }
    // The transfer layout likewise.
    std::shared_ptr<printing::ArFactura40> traslado(const EmpresaReal::Guardado& g, qint16 desglose = 1)
    {
        return preparar(g, desglose, true);
    }

private:
    std::shared_ptr<printing::ArFactura40> preparar(const EmpresaReal::Guardado& g, qint16 desglose, bool traslado)
    {
        printing::ArgumentosImpresion a;
        a.version = QStringLiteral("4.0");
        a.serie = g.serie;
        a.folio = qint32(g.folio);
        a.desglose = desglose;
        a.permanecerAbierto = true;
        const printing::DatosImpresionFactura datos = traslado ? printing::LeerImpresionTraslado(db(), a, QString())
                                                               : printing::LeerImpresionFactura(db(), a, QString());
        std::shared_ptr<printing::ReporteDocumento> hecho;
        printing::ServiciosImpresion s;
        s.crearDiseno = printing::CrearDiseno40(db());
        s.carpetaPrograma = m_emp.carpetaPrograma();
        s.mostrar = [&hecho](const std::shared_ptr<printing::ReporteDocumento>& d) { hecho = d; };
        const printing::ResultadoImpresion r = traslado ? printing::ImprimirTraslado(a, datos, s) : printing::ImprimirFactura(a, datos, s);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return std::dynamic_pointer_cast<printing::ArFactura40>(hecho);
    }

    std::unique_ptr<TestDatabase> m_t;
    EmpresaReal m_emp;
};

} // namespace nuv::test
