/*
 * Keeps recently used private keys and certificates in memory and serves them again while their
 * file is unchanged. State::get takes a stamp of the file, looks it up in an Lru together with a
 * tag of the passwords, and on a miss reads, parses and remembers the file. The entries hold a
 * keyed hash instead of the passwords; when it cannot be computed, keys are read from disk each
 * time. One mutex guards both lists but is not held during reading, so two threads may load the
 * same file at once.
 */
#include "platform/crypto/CredentialCache.h"

#include "platform/crypto/Encoding.h"
#include "platform/crypto/OpenSslUtil.h"

#include <QFile>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/params.h>

#include <sys/stat.h>

#include <cstdlib>

#include <list>
#include <mutex>

namespace nuv::crypto {

namespace {

// What tells one state of a file from another without reading it: the path
// it is read by and, behind it, the file itself (one stat, links followed,
// so one file by two names is one file).
struct FileStamp {
    QString path;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    // Writing a file and then setting its modification time back still moves the change time, so
    // such a rewrite is noticed even at equal size.
    qint64 changedNs = 0;

    bool operator==(const FileStamp &) const = default;
    // Matching inodes catch one file under two names; the matching path catches a file replaced by
    // a new one, whose inode differs.
    bool sameFile(const FileStamp &o) const { return (device == o.device && inode == o.inode) || path == o.path; }
    // The path is left out, so a file read before under another name is still found.
    bool sameState(const FileStamp &o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modifiedNs == o.modifiedNs && changedNs == o.changedNs;
    }
};

qint64 nanoseconds(const timespec &t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; }

// Gives nothing for an empty path, a missing file or anything but a regular file, such as a
// directory or a pipe, where a read could block.
std::optional<FileStamp> stampOf(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    FileStamp s;
    s.path = path;
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    s.size = qint64(st.st_size);
    s.modifiedNs = nanoseconds(st.st_mtim);
    s.changedNs = nanoseconds(st.st_ctim);
    return s;
}

bool sameTag(const QByteArray &a, const QByteArray &b)
{
    // CRYPTO_memcmp takes the same time wherever the bytes differ, but needs equal lengths, hence
    // the size test first. Two empty tags are equal, as certificates require.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

// What load makes of the file's bytes, which are wiped afterwards.
template <typename T, typename Load>
std::optional<T> loadFile(const QString &path, QString *error, Load load)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot open %1").arg(path);
        return std::nullopt;
    }
    QByteArray data = file.readAll();
    file.close();
    // Declared after data and so destroyed before it: the bytes are wiped while the array still
    // exists, also if load throws. What load returns must not point into them.
    ScopedCleanse wipe(data);
    return load(data);
}

template <typename T>
struct Entry {
    FileStamp stamp;
    QByteArray tag;
    T value;
};

// Most recently used first.
template <typename T>
class Lru {
public:
    // Lru does no locking, so callers hold State::mutex. splice moves the found entry to the front
    // without copying it, and the caller receives a copy of the value.
    std::optional<T> find(const FileStamp &stamp, const QByteArray &tag)
    {
        for (auto it = m_items.begin(); it != m_items.end(); ++it) {
            if (it->stamp.sameState(stamp) && sameTag(it->tag, tag)) {
                m_items.splice(m_items.begin(), m_items, it);
                return m_items.front().value;
            }
        }
        return std::nullopt;
    }

    void put(const FileStamp &stamp, const QByteArray &tag, const T &value, int capacity)
    {
        // Earlier readings of a file that has changed since can never be
        // served again.
        m_items.remove_if([&](const Entry<T> &e) {
            // The tag test replaces an equal entry that another thread stored meanwhile. The same
            // unchanged file with other passwords keeps its own entry.
            return e.stamp.sameFile(stamp) && (!e.stamp.sameState(stamp) || sameTag(e.tag, tag));
        });
        m_items.push_front({stamp, tag, value});
        // The entry unused for longest goes first: with capacity 2 and B, A in the list, adding C
        // leaves C, B. Capacity is at least 1, so the new entry stays.
        while (int(m_items.size()) > capacity)
            m_items.pop_back();
    }

    int size() const { return int(m_items.size()); }
    void clear() { m_items.clear(); }

private:
    std::list<Entry<T>> m_items;
};

} // namespace

struct CredentialCache::State {
    int capacity = 0;
    // HMAC-SHA256 set up with a random key; each tag starts from a copy.
    detail::MacCtxPtr mac;
    mutable std::mutex mutex;
    Lru<PrivateKey> keys;
    Lru<Certificate> certificates;

    State()
    {
        // The key is drawn anew for each State and wiped after set-up, so tags can be compared
        // only within one cache and mean nothing to another.
        QByteArray key = randomBytes(32);
        ScopedCleanse wipe(key);
        EVP_MAC *hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        mac.reset(hmac ? EVP_MAC_CTX_new(hmac) : nullptr);
        // The context holds its own reference to the algorithm, so this one can be released at
        // once; a null pointer is accepted too.
        EVP_MAC_free(hmac);
        char digest[] = "SHA256";
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                     OSSL_PARAM_construct_end()};
        // If set-up fails mac becomes null, passwordTag then returns an empty tag, and private
        // keys are no longer remembered.
        if (mac
            && EVP_MAC_init(mac.get(), reinterpret_cast<const unsigned char *>(key.constData()), size_t(key.size()),
                            params)
                   != 1)
            mac.reset();
        ERR_clear_error();
    }

    // Keyed hash of the passwords, each preceded by its length so that no two
    // lists give the same input. Empty when it cannot be computed.
    QByteArray passwordTag(const QList<QByteArray> &passwords) const
    {
        qsizetype total = 0;
        for (const QByteArray &p : passwords)
            total += qsizetype(sizeof(quint32)) + p.size();
        QByteArray input;
        input.reserve(total); // no reallocation leaves a stray copy behind
        for (const QByteArray &p : passwords) {
            // Without the lengths, {"ab", "c"} and {"a", "bc"} would both be hashed as "abc"; with
            // them the inputs are 2ab1c and 1a2bc. The machine's byte order will do, because tags
            // are compared only inside this process.
            const quint32 n = quint32(p.size());
            input.append(reinterpret_cast<const char *>(&n), sizeof n);
            input.append(p);
        }
        ScopedCleanse wipe(input);
        unsigned char out[EVP_MAX_MD_SIZE];
        size_t len = 0;
        // After the constructor mac is only copied from, never updated, so this needs no lock.
        detail::MacCtxPtr ctx(mac ? EVP_MAC_CTX_dup(mac.get()) : nullptr);
        if (!ctx
            || EVP_MAC_update(ctx.get(), reinterpret_cast<const unsigned char *>(input.constData()),
                              size_t(input.size()))
                   != 1
            || EVP_MAC_final(ctx.get(), out, &len, sizeof out) != 1) {
            ERR_clear_error();
            return {};
        }
        return QByteArray(reinterpret_cast<const char *>(out), qsizetype(len));
    }

    // The entry of the file as it is now, or what `load` makes of its bytes,
    // remembered when `remember` and the file did not change while read.
    template <typename T, typename Load>
    std::optional<T> get(Lru<T> &lru, const QString &path, const QByteArray &tag, bool remember, QString *error,
                         Load load)
    {
        const auto stamp = stampOf(path);
        if (!stamp) {
            if (error)
                *error = QStringLiteral("cannot open %1").arg(path);
            return std::nullopt;
        }
        // The lock covers the look-up alone, so a slow read does not hold up other callers. With
        // remember false the lists are neither searched nor changed.
        if (remember) {
            std::lock_guard lock(mutex);
            if (auto hit = lru.find(*stamp, tag))
                return hit;
        }
        std::optional<T> value = loadFile<T>(stamp->path, error, load);
        // A second stat is compared with the one taken before reading. If the file changed or
        // vanished in between, the value is still returned but not stored, since it may not belong
        // to that stamp. Failed loads are not stored either, so the next call reads the file
        // again.
        if (value && remember && stampOf(path) == stamp) {
            std::lock_guard lock(mutex);
            lru.put(*stamp, tag, *value, capacity);
        }
        return value;
    }
};

CredentialCache::CredentialCache(int capacity) : d(std::make_unique<State>())
{
    // The limit applies to keys and certificates separately, and anything below 1 becomes 1.
    d->capacity = std::max(capacity, 1);
}

CredentialCache::~CredentialCache() = default;

CredentialCache &CredentialCache::shared()
{
    // C++ initialises a local static once, even when several threads arrive together.
    static CredentialCache cache;
    return cache;
}

namespace {

// No password is tried as the empty one.
QList<QByteArray> passwordsToTry(const QList<QByteArray> &passwords)
{
    // passwordTag goes through this too, so an empty list and a list with one empty password share
    // the same entry.
    return passwords.isEmpty() ? QList<QByteArray>{QByteArray()} : passwords;
}

// Passwords are tried in order and the first that opens the key ends the search. error is handed
// to every try, so success is told by the returned value and not by that text.
std::optional<PrivateKey> keyFromData(const QByteArray &data, const QList<QByteArray> &tries, QString *error)
{
    std::optional<PrivateKey> key;
    for (const QByteArray &password : tries) {
        key = PrivateKey::fromData(data, password, error);
        if (key)
            break;
    }
    return key;
}

} // namespace

std::optional<PrivateKey> CredentialCache::privateKey(const QString &path, const QList<QByteArray> &passwords,
                                                      QString *error)
{
    return privateKey(path, passwords, passwordTag(passwords), error);
}

// For callers that already hold the tag. It must come from this cache's passwordTag for these same
// passwords: on a hit the key is returned by tag alone and the passwords are not tried. An empty
// tag turns remembering off.
std::optional<PrivateKey> CredentialCache::privateKey(const QString &path, const QList<QByteArray> &passwords,
                                                      const QByteArray &tag, QString *error)
{
    const QList<QByteArray> tries = passwordsToTry(passwords);
    return d->get(d->keys, path, tag, !tag.isEmpty(), error,
                  [&](const QByteArray &data) { return keyFromData(data, tries, error); });
}

QByteArray CredentialCache::passwordTag(const QList<QByteArray> &passwords) const
{
    return d->passwordTag(passwordsToTry(passwords));
}

// Goes round the cache: nothing is looked up or stored, and the file is read at each call.
std::optional<PrivateKey> CredentialCache::readPrivateKey(const QString &path, const QList<QByteArray> &passwords,
                                                          QString *error)
{
    const QList<QByteArray> tries = passwordsToTry(passwords);
    // A regular file only, as the cache reads.
    if (!stampOf(path)) {
        if (error)
            *error = QStringLiteral("cannot open %1").arg(path);
        return std::nullopt;
    }
    return loadFile<PrivateKey>(path, error, [&](const QByteArray &data) { return keyFromData(data, tries, error); });
}

// A certificate needs no password, so all entries carry an empty tag. remember is therefore given
// as true outright, not derived from the tag as for keys.
std::optional<Certificate> CredentialCache::certificate(const QString &path, QString *error)
{
    return d->get(d->certificates, path, QByteArray(), true, error,
                  [&](const QByteArray &data) { return Certificate::fromData(data, error); });
}

int CredentialCache::keyCount() const
{
    std::lock_guard lock(d->mutex);
    return d->keys.size();
}

int CredentialCache::certificateCount() const
{
    std::lock_guard lock(d->mutex);
    return d->certificates.size();
}

// Only the cache's own entries are dropped; values handed out earlier are copies and stay with
// their holders.
void CredentialCache::clear()
{
    std::lock_guard lock(d->mutex);
    d->keys.clear();
    d->certificates.clear();
}

} // namespace nuv::crypto
