#pragma once
#include "platform/crypto/Certificate.h"
#include "platform/crypto/Keys.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace nuv::crypto {

// Private keys and certificates recently read from files, so that sealing
// document after document with the same series does not decrypt the key file
// and parse the certificate each time. The program-wide cache (shared())
// holds certificates only; decrypted keys are kept only by a cache that a
// run of many seals owns for its duration (see signing::LoteSellos), and a
// single seal reads its key with readPrivateKey(), keeping nothing.
//
// An entry serves only the file it was read from as it was then: the same
// canonical path, inode, size and modification and change times (to the
// nanosecond). A key entry also needs the same password; the password itself
// is never kept, only a keyed hash of it under a key drawn at random for the
// cache. Failures are not remembered.
//
// Each kind holds at most `capacity` entries, the least recently used going
// first; OpenSSL clears a key's secret parts when its last holder lets go.
// Safe to use from several threads.
class CredentialCache {
public:
    explicit CredentialCache(int capacity = 8);
    ~CredentialCache();
    CredentialCache(const CredentialCache &) = delete;
    CredentialCache &operator=(const CredentialCache &) = delete;

    // The program's cache.
    static CredentialCache &shared();

    // The key in the file, opened with the first of `passwords` that works:
    // one password in each encoding worth trying, in order. The entry is
    // tied to the whole list.
    std::optional<PrivateKey> privateKey(const QString &path, const QList<QByteArray> &passwords,
                                         QString *error = nullptr);
    // The same, with passwordTag(passwords) already worked out by a caller
    // that opens one key seal after seal.
    std::optional<PrivateKey> privateKey(const QString &path, const QList<QByteArray> &passwords,
                                         const QByteArray &tag, QString *error = nullptr);
    // The keyed hash an entry for these passwords is filed under (the list as
    // privateKey() tries it); empty when it cannot be computed.
    QByteArray passwordTag(const QList<QByteArray> &passwords) const;
    std::optional<Certificate> certificate(const QString &path, QString *error = nullptr);

    // The key in the file, opened as privateKey() does, without any cache:
    // the file's bytes are wiped once read and the caller's copy of the key
    // is its only holder.
    static std::optional<PrivateKey> readPrivateKey(const QString &path, const QList<QByteArray> &passwords,
                                                    QString *error = nullptr);

    int keyCount() const;
    int certificateCount() const;
    void clear();

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace nuv::crypto
