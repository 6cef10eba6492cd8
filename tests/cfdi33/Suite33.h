#pragma once
// The company with the stored CFDI 3.3 samples (Muestras33), made once for a
// test suite of this folder, and what the suites' tests share: a written
// file's bytes, a row's columns and the file of a stamped sample as if it had
// never been stamped.

#include "Muestras33.h"

#include "cfdi33/Escritor33.h"
#include "platform/db/Db.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace nuv::test {

inline QByteArray leerArchivo(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Suite33 : public ::testing::Test {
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
        s_m = std::make_unique<Muestras33>();
        QString e;
        if (!s_m->preparar(s_base->db(), s_base->settings(), &e))
            s_error = e;
    }
    static void TearDownTestSuite()
    {
        s_m.reset();
        s_base.reset();
    }
    void SetUp() override
    {
        if (!s_base)
            GTEST_SKIP() << s_skip.toStdString();
        ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString();
    }

    static db::Db &db() { return s_base->db(); }

    // The named columns of a row of the table by serie and folio, in their order.
    static QVariantList columnas(const QString &tabla, const QStringList &nombres, const QVariantList &llave)
    {
        db::Query h = db().query(QStringLiteral("SELECT %1 FROM %2 WHERE SERIE = ? AND FOLIO = ?").arg(nombres.join(u','), tabla), llave);
        QVariantList r;
        if (h.next())
            for (const QString &n : nombres)
                r << h.value(n);
        return r;
    }

    // The file before the stamp of a stamped sample, written to `ruta` as if
    // it had never been stamped; the stamp is put back afterwards.
    static QByteArray selladoEn(const Doc33 &d, const QString &ruta)
    {
        const QVariantList k{d.serie, d.folio};
        const QVariantList timbre = columnas(QStringLiteral("DATOSELECTRONICA"), {QStringLiteral("UUID"), QStringLiteral("TIMBRADO")}, k);
        EXPECT_EQ(timbre.size(), 2);
        EXPECT_TRUE(
            db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET UUID = NULL, TIMBRADO = NULL WHERE SERIE = ? AND FOLIO = ?"), k));
        QString error;
        const bool escrito = cfdi33::EscribirArchivoSellado33(db(), d.serie, d.folio, ruta, &error);
        EXPECT_TRUE(
            db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET UUID = ?, TIMBRADO = ? WHERE SERIE = ? AND FOLIO = ?"), timbre + k));
        EXPECT_TRUE(escrito) << error.toStdString();
        return escrito ? leerArchivo(ruta) : QByteArray();
    }

    static inline std::unique_ptr<TestDatabase> s_base;
    static inline std::unique_ptr<Muestras33> s_m;
    static inline QString s_skip, s_error;
};

} // namespace nuv::test
