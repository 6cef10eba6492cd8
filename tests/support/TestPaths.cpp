#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace nuv::test {

QString sourceDir()
{
    const QString env = qEnvironmentVariable("NUV_SOURCE_DIR");
    return env.isEmpty() ? QDir::currentPath() : env;
}

namespace {

QString sharedDir()
{
    const QString shared = qEnvironmentVariable("NUV_SHARED_DIR");
    return shared.isEmpty() ? sourceDir() + "/../shared" : shared;
}

} // namespace

QString satDir()
{
    const QFileInfo check(sharedDir() + "/sat/check");
    return check.exists() ? QDir::cleanPath(sharedDir() + "/sat") : QString();
}

QString overprintsTool()
{
    const QFileInfo tool(sharedDir() + "/pdf/overprints");
    return tool.exists() ? QDir::cleanPath(tool.filePath()) : QString();
}

QByteArray lee(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace nuv::test
