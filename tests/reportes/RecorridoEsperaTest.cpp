// The wait window of the reports window on the display the user has: it
// comes up in front while a month is read, the window takes no input
// meanwhile, and once the report is there it is gone and the window works.
#include "EmpresaReal.h"

#include "platform_ui/PantallaPrograma.h"
#include "platform/net/WaitWindow.h"
#include "platform/report/Model.h"
#include "platform/ui/MessageBox.h"
#include "reportes/DatosReportes.h"
#include "reportes/frmReportes.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <atomic>

using namespace nuv;
using test::EmpresaReal;
using test::PantallaPrograma;

namespace {

net::WaitWindow *esperaVisible()
{
    for (QWidget *v : QApplication::topLevelWidgets())
        if (auto *w = qobject_cast<net::WaitWindow *>(v); w && w->isVisible())
            return w;
    return nullptr;
}

TEST(RecorridoEsperaDelReporte, DelanteMientrasLeeElMesYLuegoSeVa)
{
    if (test::satDir().isEmpty())
        GTEST_SKIP() << "../shared/sat is not present: the catalogues need it";
    QString e;
    auto t = test::TestDatabase::create(&e);
    if (!t)
        GTEST_SKIP() << e.toStdString();
    EmpresaReal emp;
    ASSERT_TRUE(emp.crear(t->db(), t->settings(), &e)) << e.toStdString();
    EmpresaReal::Captura c;
    c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("1000")}};
    c.ahoraUtc = QDateTime(QDate(2025, 3, 3), QTime(18, 0), Qt::UTC);
    const auto g = emp.captura(c, &e);
    ASSERT_TRUE(g.folio) << e.toStdString();
    ASSERT_TRUE(emp.genera(g).ok);

    ui::ScopedRecordingMessages rec;
    reportes::frmReportes w(emp.db());
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    std::vector<std::shared_ptr<report::Report>> mostrados;
    w.setMostrador([&](std::shared_ptr<report::Report> r) { mostrados.push_back(std::move(r)); });
    // The month is read as the window reads it; the worker waits until the
    // wait window has been seen on screen, as a long month keeps it there.
    std::atomic<bool> vista{false};
    w.setCargador([&](db::Db &db, const reportes::ConsultaReporte &consulta, QString *error) {
        return reportes::CargarAparte(db, consulta, error, &w, [&] {
            for (int i = 0; i < 1000 && !vista; ++i)
                QThread::msleep(10);
        });
    });
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.CmbPeriodo()->setCurrentIndex(2);
    w.dtpAnio()->setDate(QDate(2025, 1, 1));
    w.optFacturas()->setChecked(true);
    QPushButton *emitidos = nullptr;
    for (QPushButton *b : w.findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Documentos Emitidos"))
            emitidos = b;
    ASSERT_TRUE(emitidos);

    QString texto, delante = QStringLiteral("never seen");
    bool habilitada = true;
    QTimer mira;
    QObject::connect(&mira, &QTimer::timeout, [&] {
        net::WaitWindow *espera = esperaVisible();
        // Offscreen, shown is on screen, and no window manager stacks the
        // windows: what stands in front is told on the X display.
        const bool offscreen = QGuiApplication::platformName() == u"offscreen";
        const bool enPantalla = espera && espera->windowHandle() && (espera->windowHandle()->isExposed() || offscreen);
        if (vista || !enPantalla)
            return;
        texto = espera->text();
        delante = offscreen ? QString() : PantallaPrograma::delanteDe(espera, &w);
        habilitada = w.isEnabled();
        PantallaPrograma::foto(espera, QStringLiteral("frmReportes-espera"));
        vista = true;
    });
    mira.start(10);
    emitidos->click();
    mira.stop();

    EXPECT_TRUE(vista);
    EXPECT_EQ(texto, QStringLiteral("      Generando Reporte Espere..."));
    EXPECT_TRUE(delante.isEmpty()) << delante.toStdString();
    EXPECT_FALSE(habilitada);
    // Gone, and the window is the user's again: a second report comes too.
    EXPECT_FALSE(esperaVisible());
    EXPECT_TRUE(w.isEnabled());
    ASSERT_EQ(mostrados.size(), 1u) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(mostrados[0]->data->rowCount(), 1);
    emitidos->click();
    EXPECT_EQ(mostrados.size(), 2u);
    EXPECT_TRUE(rec.box.entries.empty()) << rec.box.texts().join(u'\n').toStdString();
}

} // namespace
