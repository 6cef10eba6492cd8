#pragma once
// One real company shared by the complement tests of a suite: made by the
// program's whole chain, with the SAT catalogues, series and articles, and
// every complement installed on the save and on the writers.

#include "support/NodosXml.h"
#include "Apoyo.h"
#include "EmpresaReal.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include "complements/Complementos.h"
#include "complements/VehiculoUsado.h"
#include "platform/xml/Dom.h"

#include <QFile>
#include <gtest/gtest.h>

namespace nuv::test {

// A used vehicle as the capture window takes it: a customs row, a brand
// with an ampersand, an engine number of blanks, a negative value.
inline complements::DatosVehiculoUsado vehiculoUsado()
{
    complements::DatosVehiculoUsado v;
    v.montoAdquisicion = text::Decimal::fromString(QStringLiteral("250000.25"));
    v.montoEnajenacion = text::Decimal::fromString(QStringLiteral("0.25"));
    v.claveVehicular = QStringLiteral("0012345");
    v.marca = QStringLiteral("VW & CO");
    v.tipo = QStringLiteral("SEDAN");
    v.modelo = QStringLiteral("2018");
    v.numeroMotor = QStringLiteral("   ");
    v.niv = QStringLiteral("3VWFE21C04M000001");
    v.valor = text::Decimal::fromString(QStringLiteral("-1500"));
    v.conAduana = true;
    v.numeroAduana = QStringLiteral("1234567");
    v.fecha = QDate(2017, 6, 30);
    v.aduana = QStringLiteral("NUEVO\tLAREDO");
    return v;
}

class EmpresaComplementos : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_base = TestDatabase::create(&s_skip);
        if (!s_base)
            return;
        if (satDir().isEmpty()) {
            s_skip = QStringLiteral("../shared/sat is not present: the company's catalogues come from it");
            s_base.reset();
            return;
        }
        complements::InstalaComplementos();
        s_emp = std::make_unique<EmpresaReal>();
        QString e;
        if (!s_emp->crear(s_base->db(), s_base->settings(), &e))
            s_error = e;
    }
    static void TearDownTestSuite()
    {
        s_emp.reset();
        s_base.reset();
    }
    void SetUp() override
    {
        if (!s_base)
            GTEST_SKIP() << s_skip.toStdString();
        ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString();
    }
    static db::Db &db() { return s_base->db(); }
    static int filas(const QString &sql, const QVariantList &p = {}) { return db().scalar(sql, p).toInt(); }

    // Saves the capture; fails the test when it was refused.
    static EmpresaReal::Guardado guarda(const EmpresaReal::Captura &c)
    {
        QString e;
        const auto g = s_emp->captura(c, &e);
        EXPECT_NE(g.folio, 0) << e.toStdString();
        return g;
    }

    // Generates the saved document and runs the SAT's check on its file and
    // cadena; the file's bytes.
    static QByteArray generaYRevisa(const EmpresaReal::Guardado &g, const QString &nombre)
    {
        const cfdi40::ResultadoGeneracion r = s_emp->genera(g);
        EXPECT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
        if (!r.ok)
            return {};
        QFile f(r.rutaXml);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = f.readAll();
        const auto check = cfdi40::prueba::revisarConSat(nombre + u'_' + testEngineName(), bytes, r.cadena);
        EXPECT_EQ(check.codigo, 0) << check.salida.toStdString();
        return bytes;
    }

    static QStringList columnas(const QString &tabla)
    {
        QStringList out;
        for (const db::ColumnInfo &c : db().columns(tabla))
            out << c.name.toUpper();
        return out;
    }


    static inline std::unique_ptr<TestDatabase> s_base;
    static inline std::unique_ptr<EmpresaReal> s_emp;
    static inline QString s_skip, s_error;
};

} // namespace nuv::test
