// The new-taxpayer window's steps: RFC check, duplicates, numbering, company
// row, database and issuer row.
#include "company/BaseDatosEmpresa.h"
#include "company/frmNuevoContribuyente.h"
#include "platform/ui/MessageBox.h"
#include "support/TestDb.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::company;

namespace {

class Nuevo : public ::testing::Test {
protected:
    void SetUp() override
    {
        NUV_TEST_DATABASE(t);
        m_t = std::move(t);
        db::Db& db = m_t->db();
        ASSERT_TRUE(db.createDatabase(QStringLiteral("QUARVELOR")));
        ASSERT_TRUE(db.use(QStringLiteral("QUARVELOR")));
        ASSERT_TRUE(db.execDdl(QStringLiteral("CREATE TABLE EMPRESAS (CONTRIBUYENTE varchar(150) NOT NULL, "
                                              "RFC varchar(15) NULL, DBASE varchar(13) NULL)")));
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO EMPRESAS VALUES ('PRIMERA SA', 'PRI010101AAA', 'QUARVELOR'), "
                                           "('SIETE SA', 'SIE010101AAA', 'QUARVELOR7'), ('UNO SA', 'UNO010101AAA', 'QUARVELOR1')")));
    }
    int empresas() { return m_t->db().scalar(QStringLiteral("SELECT COUNT(*) FROM EMPRESAS")).toInt(); }

    std::unique_ptr<test::TestDatabase> m_t;
    ui::ScopedRecordingMessages mensajes;
};

} // namespace

TEST_F(Nuevo, RefusalsWriteNothing)
{
    NuevoContribuyente n(m_t->db(), QStringLiteral("clave"));
    QString nombre = QStringLiteral("OTRA SA");
    QString rfc = QStringLiteral("OTR01010AAA"); // 11 characters
    EXPECT_EQ(n.Aceptar(nombre, rfc), NuevoContribuyente::Resultado::Invalido);
    EXPECT_EQ(mensajes.box.texts(), QStringList{kMsgRfcNuevoNoValido});

    mensajes.box.clear();
    nombre = QStringLiteral("siete sa");
    rfc = QStringLiteral("SIE010101AAA");
    EXPECT_EQ(n.Aceptar(nombre, rfc), NuevoContribuyente::Resultado::Duplicado);
    EXPECT_EQ(mensajes.box.texts(), (QStringList{kMsgNombreNuevoExiste, kMsgRfcNuevoExiste}));
    EXPECT_EQ(empresas(), 3);
}

TEST_F(Nuevo, NextNumberDatabaseAndIssuerRow)
{
    EXPECT_EQ(SiguienteNumeroEmpresa(m_t->db()), 8);
    frmNuevoContribuyente w(m_t->db(), QStringLiteral("clave"));
    w.findChild<QLineEdit*>(QStringLiteral("txtaNombreDe"))->setText(QStringLiteral("D'ANGELO SA"));
    w.findChild<QLineEdit*>(QStringLiteral("txtRFC"))->setText(QStringLiteral("DAN010101AB1"));
    ASSERT_TRUE(w.cmdAccept_Click()) << mensajes.box.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(mensajes.box.contains(kMsgNuevoReiniciar));
    db::Db& db = m_t->db();
    EXPECT_EQ(empresas(), 4);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT DBASE FROM EMPRESAS WHERE RFC = 'DAN010101AB1'")).toString(),
              QStringLiteral("QUARVELOR8"));
    ASSERT_TRUE(db.use(QStringLiteral("QUARVELOR8")));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VARSIS")).toInt(), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CONTRIBUYENTE FROM VARSIS")).toString(), QStringLiteral("D'ANGELO SA"));
}
