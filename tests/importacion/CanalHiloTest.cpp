// A worker thread reports through its own channel while the interface keeps
// its messages: neither side's messages land in the other's recorder.

#include "platform/ui/MessageBox.h"

#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

using namespace nuv;

TEST(CanalDelHilo, ElTrabajadorYLaInterfazGuardanCadaUnoSusMensajes)
{
    ui::ScopedRecordingMessages interfaz;
    std::atomic<bool> listo{false}, seguir{false};
    QStringList delHilo, anidado;
    QThread *hilo = QThread::create([&] {
        ui::MensajesDelHilo canal;
        ui::messages().warning(QStringLiteral("del hilo"));
        {
            ui::MensajesDelHilo interno;
            ui::messages().info(QStringLiteral("del paso interno"));
            anidado = interno.box.texts();
        }
        listo = true;
        // The interface speaks while the worker's channel is still open.
        while (!seguir)
            QThread::yieldCurrentThread();
        ui::messages().error(QStringLiteral("otra vez del hilo"));
        delHilo = canal.box.texts();
    });
    hilo->start();
    while (!listo)
        QThread::yieldCurrentThread();
    ui::messages().info(QStringLiteral("de la interfaz"));
    seguir = true;
    hilo->wait();
    delete hilo;

    EXPECT_EQ(interfaz.box.texts(), QStringList{QStringLiteral("de la interfaz")});
    EXPECT_EQ(delHilo, (QStringList{QStringLiteral("del hilo"), QStringLiteral("otra vez del hilo")}));
    EXPECT_EQ(anidado, QStringList{QStringLiteral("del paso interno")});
    // The interface's service is the one it had.
    EXPECT_EQ(&ui::messages(), &interfaz.box);
}
