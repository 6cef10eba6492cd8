#pragma once
#include <QByteArray>
#include <QString>

namespace nuv::crypto {

// Writes a file that holds secrets (key containers, key files): readable and
// writable by the owner only from its first byte, replaced atomically.
bool writePrivateFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace nuv::crypto
