#include "support/TestPaths.h"

#include <QDir>
#include <QFileInfo>

namespace nuv::test {

QString sourceDir()
{
    const QString env = qEnvironmentVariable("NUV_SOURCE_DIR");
    return env.isEmpty() ? QDir::currentPath() : env;
}

QString satDir()
{
    QString shared = qEnvironmentVariable("NUV_SHARED_DIR");
    if (shared.isEmpty())
        shared = sourceDir() + "/../shared";
    const QFileInfo check(shared + "/sat/check");
    return check.exists() ? QDir::cleanPath(shared + "/sat") : QString();
}

} // namespace nuv::test
