#pragma once
// What an outside tool (pdftotext, zbarimg...) prints, empty when it fails
// to finish within a minute.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace nuv::test {

inline QString salida(const QString &programa, const QStringList &args)
{
    QProcess p;
    p.start(programa, args);
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace nuv::test
