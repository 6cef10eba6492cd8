/*
 * Writes bytes through QSaveFile, which fills a temporary file and moves it to the path on
 * commit(), so a failure before then leaves an existing file as it was.
 */
#include "platform/crypto/PrivateFile.h"

#include <QSaveFile>

namespace nuv::crypto {

bool writePrivateFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    // A short write skips commit(), so the target is not replaced.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace nuv::crypto
