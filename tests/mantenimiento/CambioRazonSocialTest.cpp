#include "Instalacion.h"

#include "mantenimiento/CambioRazonSocial.h"
#include "mantenimiento/FrmReinicializarSistema.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Subventana.h"
#include "shell/forms/Campos.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

using namespace nuv;
using namespace nuv::mantenimiento;
using test::Instalacion;

namespace {

const QString kNombre1 = QStringLiteral("COMERCIAL DEL NORTE");
const QString kRfc1 = QStringLiteral("CNO010101AA1");
const QString kNombre2 = QStringLiteral("DISTRIBUIDORA SUR");
const QString kRfc2 = QStringLiteral("DSU020202BB2");

#define NUV_INSTALACION(t, inst)                                                     \
    NUV_TEST_DATABASE(t);                                                            \
    Instalacion inst;                                                                \
    {                                                                                \
        QString e;                                                                   \
        ASSERT_TRUE(inst.crea(*t, kNombre1, kRfc1, kNombre2, kRfc2, &e)) << e.toStdString(); \
    }

// Everything a change may touch, to compare before and after.
QStringList estado(Instalacion& inst)
{
    QStringList s;
    for (const QString& base : {QStringLiteral("QUARVELOR"), QStringLiteral("QUARVELOR1"), QStringLiteral("QUARVELOR2")})
        s << inst.varsis(base) << inst.empresas(base);
    auto st = inst.store();
    s << st->value(settings::name::CopyRegC) << st->value(settings::name::sRFC);
    return s;
}

} // namespace

TEST(CambioRazonSocial, EditionsFollowTheDatabaseName)
{
    struct Caso {
        const char* base;
        const char* padre;
        const char* hijo;
        bool multi, soloPrincipal;
    };
    for (const Caso& c : {Caso{"QUARVELOR", "QUARVELOR", "", true, false},
                          Caso{"quarvelor12", "QUARVELOR", "QUARVELOR12", true, false},
                          Caso{"QUARVELORH3", "QUARVELORH", "QUARVELORH3", true, false},
                          Caso{"PELTRANOR", "PELTRANOR", "", true, false},
                          Caso{"PELTRANO", "PELTRANO", "", false, true},
                          Caso{"QUARVELOM7", "QUARVELOM", "", false, true},
                          Caso{"OTRA", "", "", false, false}}) {
        const Edicion e = EdicionDe(QString::fromLatin1(c.base));
        EXPECT_EQ(e.padre, QLatin1String(c.padre)) << c.base;
        EXPECT_EQ(e.hijo, QLatin1String(c.hijo)) << c.base;
        EXPECT_EQ(e.multiempresa, c.multi) << c.base;
        EXPECT_EQ(e.soloPrincipal, c.soloPrincipal) << c.base;
    }
}

TEST(CambioRazonSocial, FurtherCompanyChangesItsOwnRowsOnly)
{
    NUV_INSTALACION(t, inst);
    const QStringList antes = estado(inst);
    auto st = inst.store();
    Duplicados d;
    QString detalle;
    // Cleaned as documents are: trimmed, capitals for the RFC; the apostrophe stays single.
    const Cambio cambio{QStringLiteral("quarvelor2"), QStringLiteral("  D'ARTAGNAN   SUR  "), QStringLiteral("dsu020202bb3")};
    ASSERT_EQ(CambiaContribuyente(*inst.c, EdicionDe("QUARVELOR2"), cambio, st.get(), &d, &detalle), ResultadoCambio::Hecho)
        << detalle.toStdString();
    const QStringList nuevo{QStringLiteral("D'ARTAGNAN SUR"), QStringLiteral("DSU020202BB3")};
    EXPECT_EQ(inst.varsis("QUARVELOR2"), nuevo);
    EXPECT_EQ(inst.empresas("QUARVELOR2"), nuevo);
    QStringList esperado = antes;
    for (int i : {8, 10}) {
        esperado[i] = nuevo[0];
        esperado[i + 1] = nuevo[1];
    }
    EXPECT_EQ(estado(inst), esperado); // principal, QUARVELOR1 and the settings as they were
}

TEST(CambioRazonSocial, NormalisedDuplicatesOfOtherCompaniesWriteNothing)
{
    NUV_INSTALACION(t, inst);
    const QStringList antes = estado(inst);
    struct Caso {
        QString base, nombre, rfc;
        bool nombreRepetido, rfcRepetido;
    };
    const QList<Caso> casos{
        {"QUARVELOR2", " comercial  del norte ", "XAXX010101000", true, false},
        {"QUARVELOR2", "OTRO NOMBRE", "cno 010101-aa1", false, true},
        {"QUARVELOR2", "Escuela Kemper Urgate", "EKU9003173C9", true, true}, // the principal's listing counts
        {"", "DISTRIBUIDORA SUR", "XAXX010101000", true, false},               // the principal against the others
    };
    for (const Caso& c : casos) {
        auto st = inst.store();
        Duplicados d;
        QString detalle;
        const Edicion e = EdicionDe(c.base.isEmpty() ? QStringLiteral("QUARVELOR") : c.base);
        EXPECT_EQ(CambiaContribuyente(*inst.c, e, {c.base, c.nombre, c.rfc}, st.get(), &d, &detalle), ResultadoCambio::Duplicado)
            << c.nombre.toStdString();
        EXPECT_EQ(d.nombre, c.nombreRepetido) << c.nombre.toStdString();
        EXPECT_EQ(d.rfc, c.rfcRepetido) << c.nombre.toStdString();
    }
    EXPECT_EQ(estado(inst), antes);

    // A company's own row is never its duplicate: a case-only correction goes through.
    auto st = inst.store();
    EXPECT_EQ(CambiaContribuyente(*inst.c, EdicionDe("QUARVELOR1"), {"QUARVELOR1", "Comercial del Norte", kRfc1}, st.get(),
                                  nullptr, nullptr),
              ResultadoCambio::Hecho);
    EXPECT_EQ(inst.empresas("QUARVELOR1"), (QStringList{"Comercial del Norte", kRfc1}));
}

TEST(CambioRazonSocial, PrincipalChangeWritesCentralRowsAndSettings)
{
    NUV_INSTALACION(t, inst);
    auto st = inst.store();
    QString detalle;
    ASSERT_EQ(CambiaContribuyente(*inst.c, EdicionDe("QUARVELOR"), {"", "ESCUELA KEMPER URGATE SC", "EKU9003173C8"}, st.get(),
                                  nullptr, &detalle),
              ResultadoCambio::Hecho)
        << detalle.toStdString();
    const QStringList nuevo{"ESCUELA KEMPER URGATE SC", "EKU9003173C8"};
    EXPECT_EQ(inst.varsis("QUARVELOR"), nuevo);
    EXPECT_EQ(inst.empresas("QUARVELOR"), nuevo);
    auto leido = inst.store(); // read back from the file
    EXPECT_EQ(leido->value(settings::name::CopyRegC), nuevo[0]);
    EXPECT_EQ(leido->value(settings::name::sRFC), nuevo[1]);
    EXPECT_EQ(inst.varsis("QUARVELOR1"), (QStringList{kNombre1, kRfc1}));
    EXPECT_EQ(inst.empresas("QUARVELOR2"), (QStringList{kNombre2, kRfc2}));
}

TEST(CambioRazonSocial, FailureAfterTheFirstWriteChangesNothing)
{
    NUV_INSTALACION(t, inst);
    const QStringList antes = estado(inst);
    const QList<std::pair<QString, PasoCambio>> casos{{"", PasoCambio::Empresas},
                                                      {"", PasoCambio::Varsis},
                                                      {"", PasoCambio::Configuracion},
                                                      {"QUARVELOR1", PasoCambio::Empresas},
                                                      {"QUARVELOR1", PasoCambio::Varsis}};
    for (const auto& [base, paso] : casos) {
        auto st = inst.store();
        QString detalle;
        const PasoCambio falla = paso;
        EXPECT_EQ(CambiaContribuyente(*inst.c, EdicionDe(base.isEmpty() ? "QUARVELOR" : base),
                                      {base, "NOMBRE NUEVO", "NUE990101AB1"}, st.get(), nullptr, &detalle,
                                      [falla](PasoCambio p) { return p != falla; }),
                  ResultadoCambio::Error)
            << base.toStdString();
        EXPECT_EQ(estado(inst), antes) << base.toStdString() << " step " << int(paso);
    }

    // The settings refuse the write (a damaged file): the databases stay as they were.
    {
        QFile f(inst.store()->filePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("\x01\x02 not settings [[[");
    }
    auto roto = inst.store();
    QString detalle;
    EXPECT_EQ(CambiaContribuyente(*inst.c, EdicionDe("QUARVELOR"), {"", "NOMBRE NUEVO", "NUE990101AB1"}, roto.get(), nullptr,
                                  &detalle),
              ResultadoCambio::Error);
    EXPECT_EQ(inst.varsis("QUARVELOR"), (QStringList{Instalacion::kNombrePrincipal, Instalacion::kRfcPrincipal}));
    EXPECT_EQ(inst.empresas("QUARVELOR"), (QStringList{Instalacion::kNombrePrincipal, Instalacion::kRfcPrincipal}));
}

// Opened in the main window's area beside the window that opens it, its
// frame goes to the area's top-left corner, as high as the sections in use.
TEST(CambioRazonSocial, WindowOpensAtTheAreasCornerWithItsFramesHeight)
{
    NUV_INSTALACION(t, inst);
    ui::ScopedRecordingMessages mensajes;
    QMdiArea area;
    area.resize(1200, 900);
    area.show();
    auto* acerca = area.addSubWindow(new QWidget);
    acerca->resize(400, 300);
    acerca->show();
    acerca->move(0, 0);
    ASSERT_TRUE(inst.c->use("QUARVELOR2"));
    QMdiSubWindow* sub = ui::abreSubventana(&area, new FrmReinicializarSistema(*inst.c, "QUARVELOR2", nullptr, inst.configuracion.path()));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->pos(), QPoint(0, 0));
    EXPECT_EQ(sub->height(), 5745 / 15);
}

TEST(CambioRazonSocial, WindowChoosesACompanyAndRefusesBeforeAsking)
{
    NUV_INSTALACION(t, inst);
    ui::ScopedRecordingMessages mensajes;
    ASSERT_TRUE(inst.c->use("QUARVELOR2"));
    FrmReinicializarSistema w(*inst.c, "QUARVELOR2", nullptr, inst.configuracion.path());
    bool terminado = false;
    w.terminar = [&] { terminado = true; };
    EXPECT_EQ(w.txtContribuyente->text(), Instalacion::kNombrePrincipal);
    ASSERT_EQ(w.DGEmpresas->rowCount(), 3);
    EXPECT_EQ(w.DGEmpresas->item(0, 2)->text(), "QUARVELOR");
    // The grid's widths (twips / 15).
    EXPECT_EQ((QList<int>{w.DGEmpresas->columnWidth(0), w.DGEmpresas->columnWidth(1), w.DGEmpresas->columnWidth(2)}),
              (QList<int>{4700 / 15, 1500 / 15, 1300 / 15}));

    // Leaving an RFC field checks it even when it was not edited; a box
    // taking the focus is not leaving.
    w.txtRFCMultiContribuyente->setText("DSU02");
    const struct {
        Qt::FocusReason razon;
        QStringList avisos;
    } salidas[] = {{Qt::ActiveWindowFocusReason, {}}, {Qt::TabFocusReason, {QString::fromUtf8("Configuracíon del RFC no valida")}}};
    for (const auto& c : salidas) {
        mensajes.box.clear();
        QFocusEvent sale(QEvent::FocusOut, c.razon);
        QCoreApplication::sendEvent(w.txtRFCMultiContribuyente, &sale);
        EXPECT_EQ(mensajes.box.texts(), c.avisos) << c.razon;
    }
    EXPECT_EQ(mensajes.box.entries.value(0).title, "NUVFAC (validando RFC)");
    EXPECT_EQ(forms::fondo(w.txtRFCMultiContribuyente), forms::kColorAviso);

    // The principal's row is edited above.
    w.eligeFila(0);
    EXPECT_TRUE(mensajes.box.contains("Para Modificar la Razon Social Principal Modifique los datos en la Parte Superior."));
    EXPECT_TRUE(w.TxtDB->text().isEmpty());
    // No company chosen: nothing to change, no question.
    w.txtContribuyenteMultiContribuyente->setText("X");
    w.txtRFCMultiContribuyente->setText(kRfc1);
    mensajes.box.clear();
    w.CmdActualizarMultiContribuyente_Click();
    EXPECT_EQ(mensajes.box.texts(), QStringList{"Presione doble clic en la Empresa a Modificar..."});

    w.eligeFila(2);
    EXPECT_EQ(w.TxtDB->text(), "QUARVELOR2");
    EXPECT_EQ(w.txtContribuyenteMultiContribuyente->text(), kNombre2);
    // A malformed RFC is refused before the question.
    w.txtRFCMultiContribuyente->setText("DSU02");
    mensajes.box.clear();
    w.CmdActualizarMultiContribuyente_Click();
    EXPECT_EQ(mensajes.box.texts(), QStringList{QString::fromUtf8("Configuracíon del RFC no valida")});

    w.txtContribuyenteMultiContribuyente->setText("DISTRIBUIDORA DEL SUR");
    w.txtRFCMultiContribuyente->setText(kRfc2);
    mensajes.box.clear();
    mensajes.box.answers = {true};
    w.CmdActualizarMultiContribuyente_Click();
    EXPECT_EQ(mensajes.box.texts().last(),
              QString::fromUtf8("Para trabajar con los cambios efectuados en ésta empresa, necesita Reiniciar el Sistema..."));
    EXPECT_EQ(mensajes.box.entries.last().kind, ui::RecordingMessageBox::Kind::Plain);
    EXPECT_FALSE(terminado);
    EXPECT_EQ(w.DGEmpresas->item(2, 0)->text(), "DISTRIBUIDORA DEL SUR"); // reloaded
    EXPECT_EQ(inst.varsis("QUARVELOR2"), (QStringList{"DISTRIBUIDORA DEL SUR", kRfc2}));

    // Both duplicate messages, one after the other; a No writes nothing either.
    w.eligeFila(1);
    w.txtContribuyenteMultiContribuyente->setText(Instalacion::kNombrePrincipal);
    w.txtRFCMultiContribuyente->setText(kRfc2);
    mensajes.box.clear();
    mensajes.box.answers = {true};
    w.CmdActualizarMultiContribuyente_Click();
    EXPECT_EQ(mensajes.box.texts().mid(1),
              (QStringList{"El nombre del contribuyente ya existe", "El RFC del contribuyente ya existe"}));

    // The principal's change ends the program after its notice.
    w.txtContribuyente->setText("ESCUELA KEMPER URGATE AC");
    mensajes.box.clear();
    mensajes.box.answers = {false};
    w.CmdActualizarContribuyente_Click();
    EXPECT_FALSE(terminado);
    mensajes.box.answers = {true};
    w.CmdActualizarContribuyente_Click();
    EXPECT_TRUE(terminado);
    EXPECT_EQ(inst.store()->value(settings::name::CopyRegC), "ESCUELA KEMPER URGATE AC");
    EXPECT_EQ(inst.varsis("QUARVELOR1"), (QStringList{kNombre1, kRfc1}));
}
