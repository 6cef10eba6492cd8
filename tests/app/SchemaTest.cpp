// The whole schema chain as the program puts it together: every module's
// step on a new company database, then once more on the up-to-date one.

#include "empresa_real/CadenaEsquema.h"
#include "support/TestDb.h"

#include "app/Modulos.h"
#include "company/BaseDatosEmpresa.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/CentralDb.h"

#include <gtest/gtest.h>

using namespace nuv;

using test::CorreCadena;
using Corrida = test::CorridaCadena;

TEST(CadenaCompleta, NewCompanyDatabaseIsBroughtUpToDateWithoutErrorsAndThenLeftAlone)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    QString error;
    ASSERT_TRUE(test::CreaCentralYEmpresa(db, t->settings(), 2, &error)) << error.toStdString();

    for (const QString& base : {shell::kBaseDatosCentral, company::NombreBaseDatosEmpresa(2)}) {
        const Corrida primera = CorreCadena(db, base);
        EXPECT_TRUE(primera.mensajes.isEmpty()) << base.toStdString() << ": "
                                                << primera.mensajes.join(QLatin1Char('\n')).toStdString();
        EXPECT_GT(primera.sentencias, 0);
        // A table created by a later step is widened by an earlier one at
        // the next load; from then on a load only probes.
        CorreCadena(db, base);
        const Corrida otra = CorreCadena(db, base);
        EXPECT_TRUE(otra.mensajes.isEmpty()) << otra.mensajes.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(otra.sentencias, 0) << base.toStdString() << " is changed again on every load: "
                                      << otra.log.join(QLatin1Char('\n')).toStdString();
    }
}
