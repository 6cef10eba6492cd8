// The RFC look-up of the registration windows against older servers made
// as the older products left them.
#include "platform/db/Db.h"
#include "platform/ui/MessageBox.h"
#include "registration/frmAltaAteb.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::registration;

namespace {

// Every issuer row carries this one RFC, so the name that comes back tells which server and
// database the look-up took it from.
const QString kRfc = QStringLiteral("AOB010101AB1");

// A server holding older databases; `filas` gives, per database, the
// names of the issuer rows with the RFC (no entry: a database without VARSIS).
struct Servidor {
    // Null until crea() has made the test database. abre() reads null as a server that cannot be
    // reached, and the tests read it after a failed crea() as a reason to skip.
    std::unique_ptr<test::TestDatabase> t;

    // On failure `error` is set and the state of `t` tells the cause: null when no test database
    // could be made, set when a later statement failed. Callers skip in the first case and fail in
    // the second.
    bool crea(const QList<QPair<QString, QStringList>>& bases, QString* error)
    {
        t = test::TestDatabase::create(error);
        if (!t)
            return false;
        auto c = t->openAnother();
        for (const auto& [base, nombres] : bases) {
            // use() has to follow createDatabase(), because the table and the rows below go to
            // whichever database the connection is on.
            if (!c->createDatabase(base) || !c->use(base)) {
                *error = c->lastError();
                return false;
            }
            if (nombres.isEmpty())
                continue;
            if (!c->execDdl(QStringLiteral("CREATE TABLE VARSIS (EMPRESA varchar(150), CONTRIBUYENTE varchar(150), "
                                           "DIRECCION varchar(150), COLONIA varchar(150), CIUDAD varchar(100), "
                                           "DELEGACION varchar(150), ESTADO varchar(100), PAIS varchar(150), CP varchar(10), "
                                           "LADA varchar(10), TELEFONO varchar(15), TELEFONO2 varchar(15), FAX varchar(15), "
                                           "RFC varchar(30), REMITENTE varchar(100))"))) {
                *error = c->lastError();
                return false;
            }
            for (const QString& n : nombres) {
                if (!c->exec(QStringLiteral("INSERT INTO VARSIS (EMPRESA, CONTRIBUYENTE, DIRECCION, COLONIA, CIUDAD, "
                                            "DELEGACION, ESTADO, PAIS, CP, RFC, REMITENTE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                             {n, n, QStringLiteral("CALLE ") + base, QStringLiteral("COL"), QStringLiteral("CD"),
                              QStringLiteral("DEL"), QStringLiteral("EDO"), QStringLiteral("MEXICO"), QStringLiteral("06000"),
                              kRfc, QStringLiteral("correo@") + base.toLower() + QStringLiteral(".mx")})) {
                    *error = c->lastError();
                    return false;
                }
            }
        }
        return true;
    }
    // Each call opens a new connection, owned by the caller. A Servidor on which crea() was not
    // run gives null.
    std::unique_ptr<db::Db> abre() { return t ? t->openAnother() : nullptr; }
};

} // namespace

// Each case builds up to three servers, runs one look-up and checks the boxes. OTRA1 in conRfc
// holds the same RFC under another name, so getting "ACME SA" also proves that this database was
// passed over.
TEST(BusquedaRfc, LlenaDesdeElPrimerServidorQueResponde)
{
    using B = QList<QPair<QString, QStringList>>;
    // Only the names the program's products give their databases are searched.
    const B conRfc{{QStringLiteral("OTRA1"), {QStringLiteral("OTRA SA")}},
                   {QStringLiteral("TRUSKANE1"), {QStringLiteral("ACME SA")}}};
    // Both databases exist but have no VARSIS table, so the server answers and yet has no match.
    const B sinRfc{{QStringLiteral("QUARVELOR"), {}}, {QStringLiteral("MOLVEDA2"), {}}};
    // QStringList(6, ...) repeats one name, which makes six rows with the same RFC in PELTRANO1.
    // The search must go past them to the single row in PELTRANO2.
    const B seisFilas{{QStringLiteral("PELTRANO1"), QStringList(6, QStringLiteral("SEIS SA"))},
                      {QStringLiteral("PELTRANO2"), {QStringLiteral("CBB SA")}}};
    struct Caso {
        const char* nombre;
        std::optional<B> propia, cfd, cbb; // nullopt: not reachable
        QString esperado;                  // empty: nothing filled
    };
    const QList<Caso> casos{
        {"own server unreachable, CFD has it", std::nullopt, conRfc, seisFilas, QStringLiteral("ACME SA")},
        {"own server answers without it: no further search", sinRfc, conRfc, std::nullopt, {}},
        {"CFD without it, CBB has it past a database of six rows", std::nullopt, sinRfc, seisFilas, QStringLiteral("CBB SA")},
        {"CFD unreachable: CBB is not tried", std::nullopt, std::nullopt, seisFilas, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        QString error;
        // Declared before the window, whose look-up function refers to this array, so the servers
        // outlive it. They are made anew for each case.
        Servidor servidores[3];
        // The order own, CFD, CBB must match the integer values of InstanciaBusqueda, which index
        // `servidores` below.
        const std::optional<B>* defs[3] = {&c.propia, &c.cfd, &c.cbb};
        for (int i = 0; i < 3; ++i) {
            if (*defs[i] && !servidores[i].crea(**defs[i], &error)) {
                // Either macro returns from the whole test, so the remaining cases do not run.
                if (!servidores[i].t)
                    GTEST_SKIP() << error.toStdString();
                FAIL() << error.toStdString();
            }
        }
        ui::ScopedRecordingMessages mensajes;
        shell::Sistema s;
        frmAltaAteb w(s, ConfiguracionAppAdmin{});
        w.abreInstancia = [&](InstanciaBusqueda i) { return servidores[int(i)].abre(); };
        w.show();
        w.caja(campo::RFC)->setText(kRfc);
        // VARSIS has no column for the outside number, so a value typed before the look-up must
        // still be there afterwards, match or not.
        w.caja(campo::NumExterior)->setText(QStringLiteral("12"));
        // Enter in any box runs the look-up.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w.caja(campo::Estado), &enter);
        EXPECT_TRUE(mensajes.box.entries.isEmpty()) << mensajes.box.texts().join('\n').toStdString();
        EXPECT_EQ(w.caja(campo::anombrede)->text(), c.esperado);
        EXPECT_EQ(w.caja(campo::RFC)->text(), kRfc);
        EXPECT_EQ(w.caja(campo::NumExterior)->text(), QStringLiteral("12"));
        if (!c.esperado.isEmpty()) {
            // Only the start is compared, since the rest depends on the database: "CALLE
            // TRUSKANE1" in the first case, "CALLE PELTRANO2" in the third.
            EXPECT_TRUE(w.caja(campo::Direccion)->text().startsWith(QStringLiteral("CALLE ")));
            EXPECT_EQ(w.caja(campo::CodigoPostal)->text(), QStringLiteral("06000"));
            EXPECT_TRUE(w.caja(campo::Email)->text().startsWith(QStringLiteral("correo@")));
        } else {
            EXPECT_TRUE(w.caja(campo::Direccion)->text().isEmpty());
        }
    }
}

TEST(BusquedaRfc, RfcMalFormadoNoBusca)
{
    ui::ScopedRecordingMessages mensajes;
    shell::Sistema s;
    frmAltaAteb w(s, ConfiguracionAppAdmin{});
    int abiertas = 0;
    // Counts the attempts and gives no connection. Zero after "XYZ" shows that the RFC is checked
    // before any server is opened.
    w.abreInstancia = [&](InstanciaBusqueda) {
        ++abiertas;
        return std::unique_ptr<db::Db>();
    };
    w.caja(campo::RFC)->setText(QStringLiteral("XYZ"));
    w.findChild<QPushButton*>(QStringLiteral("CmdRFC"))->click();
    EXPECT_EQ(mensajes.box.texts(), QStringList{kMsgRfcInvalido});
    EXPECT_EQ(abiertas, 0);
    w.caja(campo::RFC)->setText(kRfc);
    w.findChild<QPushButton*>(QStringLiteral("CmdRFC"))->click();
    EXPECT_EQ(abiertas, 2); // own and CFD; without the CFD server the CBB one is not tried
}

// The first server searched is the program's own installation as the start-up
// prepared it, even when the connection boxes now name another one.
TEST(BusquedaRfc, ElServidorPropioEsElDeLaInstalacion)
{
    QString error;
    Servidor propio;
    if (!propio.crea({{QStringLiteral("TRUSKANE1"), {QStringLiteral("ACME SA")}}}, &error)) {
        if (!propio.t)
            GTEST_SKIP() << error.toStdString();
        FAIL() << error.toStdString();
    }
    ui::ScopedRecordingMessages mensajes;
    shell::Sistema s;
    frmAltaAteb w(s, ConfiguracionAppAdmin{});
    DatosRegistro d;
    // abreInstancia is left alone in this test, so the window itself has to open the connection
    // from these settings.
    d.instalacion = propio.t->settings();
    w.cargar(d);
    // Changed after cargar(), which fills the window from its data. The boxes now name OTRO while
    // `instalacion` still names the test server; a look-up that read the boxes would not find
    // "ACME SA".
    w.findChild<QRadioButton*>(QStringLiteral("optServidor"))->setChecked(true);
    w.findChild<QLineEdit*>(QStringLiteral("txtServerName"))->setText(QStringLiteral("127.0.0.1\\OTRO"));
    w.caja(campo::RFC)->setText(kRfc);
    w.findChild<QPushButton*>(QStringLiteral("CmdRFC"))->click();
    EXPECT_TRUE(mensajes.box.entries.isEmpty()) << mensajes.box.texts().join('\n').toStdString();
    EXPECT_EQ(w.caja(campo::anombrede)->text(), QStringLiteral("ACME SA"));
}
