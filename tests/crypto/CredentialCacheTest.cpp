#include "platform/crypto/CredentialCache.h"
#include "platform/crypto/PrivateFile.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace nuv::crypto;

namespace {

const PrivateKey &llave(int n)
{
    static const std::optional<PrivateKey> keys[] = {PrivateKey::generateRsa(1024), PrivateKey::generateRsa(1024)};
    return *keys[n];
}

bool esLlave(const std::optional<PrivateKey> &key, int n)
{
    return key && key->publicKey().equals(llave(n).publicKey());
}

// Rewrites the file where it is (same inode) and gives it a later
// modification time, as a copy over the old file would.
bool reescribe(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    const QDateTime antes = QFileInfo(path).lastModified();
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush()
           && f.setFileTime(antes.addSecs(5), QFileDevice::FileModificationTime);
}

} // namespace

TEST(CredentialCache, KeyIsServedOnlyForTheSameFileAndPassword)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("serie.key"));
    ASSERT_TRUE(writePrivateFile(path, llave(0).toEncryptedPkcs8("clave")));
    CredentialCache cache;

    const auto first = cache.privateKey(path, {"clave"});
    ASSERT_TRUE(esLlave(first, 0));
    EXPECT_EQ(cache.privateKey(path, {"clave"})->handle(), first->handle()) << "second read comes from the cache";
    const QString enlace = dir.filePath(QStringLiteral("enlace.key"));
    ASSERT_TRUE(QFile::link(path, enlace));
    EXPECT_EQ(cache.privateKey(enlace, {"clave"})->handle(), first->handle()) << "same file by another name";

    // A wrong password fails even while the key is held, and is not remembered.
    QString error;
    EXPECT_FALSE(cache.privateKey(path, {"otra"}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(cache.privateKey(path, {}));
    EXPECT_EQ(cache.keyCount(), 1);

    // The same key under a new password, written in place: same size and
    // inode, only the times differ. The old password must stop working.
    ASSERT_TRUE(reescribe(path, llave(0).toEncryptedPkcs8("nueva")));
    EXPECT_FALSE(cache.privateKey(path, {"clave"}));
    EXPECT_TRUE(esLlave(cache.privateKey(path, {"nueva"}), 0));

    // Another key put in its place, atomically (new inode) or in place.
    ASSERT_TRUE(writePrivateFile(path, llave(1).toEncryptedPkcs8("nueva")));
    EXPECT_TRUE(esLlave(cache.privateKey(path, {"nueva"}), 1));
    ASSERT_TRUE(reescribe(path, llave(0).toEncryptedPkcs8("nueva")));
    EXPECT_TRUE(esLlave(cache.privateKey(path, {"nueva"}), 0));
    EXPECT_EQ(cache.keyCount(), 1) << "readings of a changed file are dropped";

    // The first password that opens the key wins.
    EXPECT_TRUE(esLlave(cache.privateKey(path, {"clave", "nueva"}), 0));
    EXPECT_FALSE(cache.privateKey(QString(), {"nueva"}));
    EXPECT_FALSE(cache.privateKey(dir.path(), {"nueva"}));
}

TEST(CredentialCache, HoldsItsCapacityDroppingTheLeastRecentlyUsed)
{
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        paths << dir.filePath(QStringLiteral("k%1.key").arg(i));
        ASSERT_TRUE(writePrivateFile(paths.last(), llave(0).toEncryptedPkcs8("clave")));
    }
    CredentialCache cache(2);
    const auto k0 = cache.privateKey(paths[0], {"clave"});
    const auto k1 = cache.privateKey(paths[1], {"clave"});
    ASSERT_TRUE(k0 && k1);
    EXPECT_EQ(cache.privateKey(paths[0], {"clave"})->handle(), k0->handle());
    ASSERT_TRUE(cache.privateKey(paths[2], {"clave"}));
    EXPECT_EQ(cache.keyCount(), 2);
    EXPECT_EQ(cache.privateKey(paths[0], {"clave"})->handle(), k0->handle()) << "recently used, kept";
    EXPECT_NE(cache.privateKey(paths[1], {"clave"})->handle(), k1->handle()) << "least recently used, dropped";
    cache.clear();
    EXPECT_EQ(cache.keyCount(), 0);
}

TEST(CredentialCache, ConcurrentReadersShareOneKey)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("serie.key"));
    ASSERT_TRUE(writePrivateFile(path, llave(1).toEncryptedPkcs8("clave")));
    CredentialCache cache;
    const auto key = cache.privateKey(path, {"clave"});
    ASSERT_TRUE(key);
    std::atomic<int> iguales = 0;
    std::vector<std::thread> hilos;
    for (int t = 0; t < 4; ++t)
        hilos.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                const auto k = cache.privateKey(path, {"clave"});
                if (k && k->handle() == key->handle() && sign(*k, "datos", DigestAlgorithm::Sha256))
                    ++iguales;
            }
        });
    for (auto &h : hilos)
        h.join();
    EXPECT_EQ(iguales, 200);
}

TEST(CredentialCache, CertificateFromFileFollowsTheFile)
{
    NUV_REQUIRE_SAT();
    const QString sat = nuv::test::satDir() + QStringLiteral("/csd/");
    QFile csd(sat + QStringLiteral("eku9003173c9_csd.cer")), fiel(sat + QStringLiteral("eku9003173c9_fiel.cer"));
    ASSERT_TRUE(csd.open(QIODevice::ReadOnly) && fiel.open(QIODevice::ReadOnly));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("serie.cer"));
    ASSERT_TRUE(writePrivateFile(path, csd.readAll()));

    const auto a = Certificate::fromFile(path);
    ASSERT_TRUE(a);
    EXPECT_EQ(Certificate::fromFile(path)->handle(), a->handle());
    ASSERT_TRUE(reescribe(path, fiel.readAll()));
    const auto b = Certificate::fromFile(path);
    ASSERT_TRUE(b);
    EXPECT_NE(b->der(), a->der());
    ASSERT_TRUE(reescribe(path, "no es un certificado"));
    QString error;
    EXPECT_FALSE(Certificate::fromFile(path, &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(Certificate::fromFile(path));
}
