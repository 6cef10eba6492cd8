#pragma once
// The process's memory as the kernel counts it.
#include <QByteArray>
#include <QFile>

#include <malloc.h>

namespace nuv::bench {

// The process's peak resident memory is measured from here on; what the
// allocator holds free goes back first.
inline void reiniciaPico()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// A field of /proc/self/status in MB ("VmRSS:", the resident memory;
// "VmHWM:", its peak).
inline double memoriaMb(const char *campo)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith(campo))
            return l.mid(int(qstrlen(campo))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The resident memory as the program leaves it: what the allocator holds
// free counts, unless the program gave it back.
inline double residenteMb()
{
    return memoriaMb("VmRSS:");
}

} // namespace nuv::bench
