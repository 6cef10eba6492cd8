#pragma once
// One company database per run, made the way a user makes it (schema chain,
// catalogues, issuer, withholding series "R" through the series editor,
// customers through their editor), shared by the withholding tests.

#include "EmpresaReal.h"
#include "retenciones/CapturaRetenciones.h"
#include "retenciones/TablasRetenciones.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

namespace nuv::retenciones::prueba {

inline const QString kSerie = QStringLiteral("R");
inline const QString kNombreNacional = QStringLiteral("UNIVERSIDAD ROBOTICA ESPAÑOLA");
inline const QString kNombreEspecial = QStringLiteral("PEÑA & O'BRIEN ASOCIADOS");
inline const QString kNombreExtranjero = QStringLiteral("ACME CORPORATION LLC");
// An individual (RFC of 13): the receiver that carries a CURP.
inline const QString kNombrePersona = QStringLiteral("DÍAZ GÓMEZ EDUARDO");
// The moment of every save (UTC): 12:07:45 in Mexico City.
inline const QDateTime kAhora{QDate(2025, 3, 5), QTime(18, 7, 45), Qt::UTC};

class Empresa : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static db::Db &db() { return s_base->db(); }
    static test::EmpresaReal &empresa() { return *s_empresa; }
    static const db::ConnectionSettings &ajustes() { return s_base->settings(); }
    static bool esPostgres() { return s_base && s_base->isPostgres(); }

    // The capture model of a new window, loaded.
    static std::unique_ptr<CapturaRetenciones> nuevaCaptura(GanchosRetencion ganchos = {});
    static ContextoCapturaRetenciones contexto();
    // A complete capture of a national receiver, ready to generate.
    static void capturaBase(CapturaRetenciones &m, const QString &cliente = kNombreNacional);
    static qint64 cuenta(const QString &sql, const QVariantList &p = {});
    static qint32 idCliente(const QString &nombre);
    // A customer saved through the customer editor.
    static bool agregaCliente(db::Db &db, const QString &nombre, const QString &rfc, const QString &cp, bool nacional,
                              const QString &curp, const QString &numReg, QString *error);

private:
    static std::unique_ptr<test::TestDatabase> s_base;
    static std::unique_ptr<test::EmpresaReal> s_empresa;
    static QString s_falla;
};

} // namespace nuv::retenciones::prueba
