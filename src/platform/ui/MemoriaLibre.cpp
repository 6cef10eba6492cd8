/*
 * Folds repeated requests into one zero-delay timer that trims the glibc heap; under another C
 * library the timer just clears the flag.
 */
#include "platform/ui/MemoriaLibre.h"

#include <QCoreApplication>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace nuv::ui {

namespace {
bool g_pendiente = false;
}

void devuelveMemoriaLibre()
{
    if (g_pendiente || !QCoreApplication::instance())
        return;
    g_pendiente = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        g_pendiente = false;
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    });
}

} // namespace nuv::ui
