// The script named by --guion is the file that is checked: swapped at its
// name while it is opened, a link, a pipe or a folder there, or a file too
// large to be a script, it is refused with the reason.

#include "platform/ui/Guion.h"

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using nuv::ui::Guion;

namespace {

bool escribe(const QString& ruta, const QByteArray& texto, QFileDevice::Permissions permisos)
{
    QFile f(ruta);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(texto) == texto.size() && f.setPermissions(permisos);
}

} // namespace

TEST(GuionAbre, WhatIsReadIsWhatWasChecked)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath("guion.txt");
    const auto propio = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // One script the user may run and one anybody may change (whose step no
    // script has: read in place of the checked one, it would be told as an
    // unknown step), put at the script's name in turn as fast as renames go.
    const QString otroNombre = dir.filePath("otro.txt");
    ASSERT_TRUE(escribe(ruta, "registra propio\n", propio));
    ASSERT_TRUE(escribe(otroNombre, "borra todo\n", propio | QFileDevice::WriteOther | QFileDevice::ReadOther));
    std::atomic<bool> fin{false};
    std::thread cambia([&] {
        const QByteArray a = QFile::encodeName(ruta), b = QFile::encodeName(otroNombre),
                         t = QFile::encodeName(dir.filePath("t"));
        while (!fin) {
            ::rename(a.constData(), t.constData());
            ::rename(b.constData(), a.constData());
            ::rename(t.constData(), b.constData());
        }
    });
    int propios = 0, rechazados = 0, leidosSinRevisar = 0;
    for (int i = 0; i < 20000; ++i) {
        QString error;
        if (Guion::abre(ruta, &error)) {
            ++propios;
        } else if (error.contains("orden desconocida")) {
            ++leidosSinRevisar;
        } else {
            ++rechazados;
            EXPECT_TRUE(error.contains("no poder ser modificado por otros") || error.startsWith("No existe el guion"))
                << error.toStdString();
        }
    }
    fin = true;
    cambia.join();
    EXPECT_EQ(leidosSinRevisar, 0);
    EXPECT_GT(propios, 0);
    EXPECT_GT(rechazados, 0);
    QFile::remove(dir.filePath("t"));
    ASSERT_TRUE(escribe(ruta, "registra propio\n", propio));
    QString error;

    // Other things at the name.
    const QString enlace = dir.filePath("enlace.txt");
    ASSERT_EQ(::symlink(QFile::encodeName(ruta).constData(), QFile::encodeName(enlace).constData()), 0);
    const QString tuberia = dir.filePath("tuberia");
    ASSERT_EQ(::mkfifo(QFile::encodeName(tuberia).constData(), 0600), 0);
    const QString enorme = dir.filePath("enorme.txt");
    {
        // One line of a gigabyte, which is never read.
        QFile f(enorme);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("registra ") && f.resize(qint64(1) << 30));
        f.setPermissions(propio);
    }
    const struct {
        QString ruta;
        const char* motivo;
    } casos[] = {
        {enlace, "es un enlace"},
        {tuberia, "no es un archivo de texto común"},
        {dir.path(), "no es un archivo de texto común"},
        {enorme, "es demasiado grande"},
        {dir.filePath("no-existe"), "No existe el guion"},
    };
    for (const auto& c : casos) {
        error.clear();
        EXPECT_FALSE(Guion::abre(c.ruta, &error)) << c.motivo;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.motivo))) << c.motivo << ": " << error.toStdString();
    }
}
