/*
 * Exercises the settings store against real files in temporary folders: defaults on first start,
 * encryption of secrets, refusal of damaged files, folder lookup and database connection values. A
 * test usually writes through one store and reads back through a newly opened one, so the value
 * has to travel through the ini file and its key file instead of memory. The raw bytes on disk are
 * then inspected separately, because a correct read-back says nothing about whether a secret was
 * stored in clear.
 */
#include "platform/settings/Connection.h"
#include "platform/settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nuv::settings;

namespace {

// Gives an empty array when the file cannot be opened, so a caller cannot tell a missing file from
// an empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs it: a fatal failure returns from this helper only, and
// the calling test goes on. WriteOnly truncates, so earlier contents are replaced, and the
// destructor of f flushes and closes before the caller reopens the path.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Owner read/write, nothing for group or others.
bool ownerOnly(const QString& path)
{
    // Mode 0600 passes; 0640 fails on ReadGroup and 0700 on ExeOwner. The ReadUser and WriteUser
    // flags are left out of the mask since Qt may also report them for the current user.
    const auto p = QFile::permissions(path);
    return p.testFlag(QFileDevice::ReadOwner) && p.testFlag(QFileDevice::WriteOwner)
        && (p & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                 | QFileDevice::WriteOther | QFileDevice::ExeOther | QFileDevice::ExeOwner)) == 0;
}

} // namespace

TEST(Settings, FirstStartReadsDefaults)
{
    QTemporaryDir dir;
    auto s = Store::open(dir.path());
    ASSERT_TRUE(s->ok());
    EXPECT_EQ(s->value(name::Server), QString());
    EXPECT_EQ(s->value(name::Password), QString());
    EXPECT_EQ(s->value(name::DefaultInstance), QStringLiteral("nuvcfdi"));
    EXPECT_EQ(s->value(name::Engine), QStringLiteral("sqlite"));
    EXPECT_FALSE(QFile::exists(s->filePath())); // reading writes nothing
}

TEST(Settings, RoundTripKeepsSecretsEncryptedAndPrivate)
{
    QTemporaryDir dir;
    // filePath only builds the name, so the folder does not exist yet and saving has to create it.
    const QString folder = dir.filePath(QStringLiteral("cfg"));
    {
        // The inner scope destroys the writing store, so the checks below depend on what reached
        // the disk.
        auto s = Store::open(folder);
        ASSERT_TRUE(s->setValues({{name::Server, QStringLiteral("servidor\\nuvcfdi")},
                                  {name::Password, QStringLiteral("Clave-Ultra-Secreta")},
                                  {name::CopyRegC, QStringLiteral("Comercializadora O'Hara S.A.")},
                                  {name::sEmail, QStringLiteral("contacto@ejemplo.mx")}}));
    }
    auto s = Store::open(folder);
    ASSERT_TRUE(s->ok());
    EXPECT_EQ(s->value(name::Server), QStringLiteral("servidor\\nuvcfdi"));
    EXPECT_EQ(s->value(name::Password), QStringLiteral("Clave-Ultra-Secreta"));
    EXPECT_EQ(s->value(name::CopyRegC), QStringLiteral("Comercializadora O'Hara S.A."));
    EXPECT_EQ(s->value(name::sEmail), QStringLiteral("contacto@ejemplo.mx"));

    const QByteArray raw = readAll(s->filePath());
    // The server name stays legible while the other three values do not. Searching for inner
    // fragments such as "Ultra" also catches a value stored only partly in clear.
    EXPECT_TRUE(raw.contains("[NUVCFDIR]"));
    EXPECT_TRUE(raw.contains("servidor"));
    EXPECT_FALSE(raw.contains("Ultra"));
    EXPECT_FALSE(raw.contains("Hara"));
    EXPECT_FALSE(raw.contains("ejemplo"));
    EXPECT_TRUE(ownerOnly(s->filePath()));
    EXPECT_TRUE(ownerOnly(s->keyPath()));
}

TEST(Settings, DistributorPasswordLeftInClearByAnInstallerIsSealedAtTheNextWrite)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("NUVCFDIR.ini"));
    writeFile(file, "[NUVCFDIR]\nUsuarioDistribuidorPac=distri\nPasswordDistribuidorPac=Clave-De-Distribuidor\n");
    {
        auto s = Store::open(dir.path());
        ASSERT_TRUE(s->ok());
        EXPECT_EQ(s->value(name::PasswordDistribuidorPac), QStringLiteral("Clave-De-Distribuidor"));
        // Saving an unrelated value is what triggers the sealing; opening and reading the clear
        // password above already worked without it.
        ASSERT_TRUE(s->setValue(name::Server, QStringLiteral("servidor")));
        EXPECT_EQ(s->value(name::PasswordDistribuidorPac), QStringLiteral("Clave-De-Distribuidor"));
    }
    const QByteArray raw = readAll(file);
    EXPECT_FALSE(raw.contains("Clave-De")) << raw.constData();
    // Only the password is sealed: the distributor's user name is still legible after the rewrite.
    EXPECT_TRUE(raw.contains("distri"));
    auto s = Store::open(dir.path());
    EXPECT_EQ(s->value(name::PasswordDistribuidorPac), QStringLiteral("Clave-De-Distribuidor"));

    // Written by the program it is sealed at once.
    ASSERT_TRUE(s->setValue(name::PasswordDistribuidorPac, QStringLiteral("Otra-Clave")));
    EXPECT_FALSE(readAll(file).contains("Otra-Clave"));
    EXPECT_EQ(Store::open(dir.path())->value(name::PasswordDistribuidorPac), QStringLiteral("Otra-Clave"));
}

TEST(Settings, DamagedOrUnreadableFileIsReportedAndLeftAlone)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("NUVCFDIR.ini"));
    // The length is explicit because the embedded zero byte would otherwise end the array early: 4
    // + 3 + 6 + 2 = 15 bytes, and the literal's terminator makes 16.
    const QByteArray garbage("\x01\x02\xff\xfe[[ basura\x00\x03", 16);
    writeFile(file, garbage);
    auto s = Store::open(dir.path());
    EXPECT_FALSE(s->ok());
    EXPECT_TRUE(s->error().contains(QStringLiteral("dañado"))) << s->error().toStdString();
    EXPECT_TRUE(s->error().contains(file));
    // A store that failed to open still answers reads with the defaults, so callers must look at
    // ok() to notice the failure.
    EXPECT_EQ(s->value(name::Server), QString());
    EXPECT_EQ(s->value(name::DefaultInstance), QStringLiteral("nuvcfdi"));
    // The write is refused so the damaged contents stay available byte for byte, and no key file
    // is created as a side effect.
    EXPECT_FALSE(s->setValue(name::Server, QStringLiteral("x")));
    EXPECT_EQ(readAll(file), garbage);
    EXPECT_FALSE(QFile::exists(s->keyPath()));

    // A folder where the file should be cannot be read either.
    QTemporaryDir dir2;
    ASSERT_TRUE(QDir(dir2.path()).mkdir(QStringLiteral("NUVCFDIR.ini")));
    auto s2 = Store::open(dir2.path());
    EXPECT_FALSE(s2->ok());
    EXPECT_FALSE(s2->setValue(name::Server, QStringLiteral("x")));
}

TEST(Settings, AlteredSecretOrKeyIsNotTrusted)
{
    QTemporaryDir dir;
    {
        auto s = Store::open(dir.path());
        ASSERT_TRUE(s->setValues({{name::Password, QStringLiteral("uno")}, {name::sRFC, QStringLiteral("AAA010101AAA")}}));
    }
    // Another installation's key: secrets read as never written.
    writeFile(dir.filePath(QStringLiteral("NUVCFDIR.key")), QByteArray(32, 'k'));
    // A key of 32 bytes is accepted whatever its contents, so ok() stays true and the mismatch
    // shows only as empty secrets.
    auto s = Store::open(dir.path());
    ASSERT_TRUE(s->ok());
    EXPECT_EQ(s->value(name::Password), QString());
    EXPECT_EQ(s->value(name::sRFC), QString());

    // A key file of the wrong size is an error, not a silent new key.
    writeFile(dir.filePath(QStringLiteral("NUVCFDIR.key")), "short");
    auto s2 = Store::open(dir.path());
    EXPECT_FALSE(s2->ok());
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("NUVCFDIR.key"))), QByteArray("short"));
}

TEST(Settings, FoldersFollowEnvironment)
{
    // Environment variables belong to the whole process, so they are unset below before other
    // tests run; that also lets the last check see the fallback folder.
    qputenv("NUV_CONFIG_DIR", "/tmp/nuv-cfg-test");
    qputenv("NUV_DATA_DIR", "/tmp/nuv-data-test");
    EXPECT_EQ(configFolder(), QStringLiteral("/tmp/nuv-cfg-test"));
    EXPECT_EQ(defaultDataFolder(), QStringLiteral("/tmp/nuv-data-test"));
    EXPECT_EQ(defaultValue(name::DataFolder), QStringLiteral("/tmp/nuv-data-test"));
    qunsetenv("NUV_CONFIG_DIR");
    qunsetenv("NUV_DATA_DIR");
    EXPECT_TRUE(configFolder().endsWith(QStringLiteral("/NUV")));
}

TEST(Settings, ConnectionValuesChooseEngine)
{
    QTemporaryDir dir;
    auto s = Store::open(dir.path());
    ConnectionValues v;
    v.engine = nuv::db::Engine::PostgreSQL;
    v.server = QStringLiteral("dbhost");
    v.port = 6543;
    v.userName = QStringLiteral("nuv");
    v.password = QStringLiteral("pw");
    v.database = QStringLiteral("QUARVELOR");
    ASSERT_TRUE(writeConnection(*s, v));
    const ConnectionValues r = readConnection(*Store::open(dir.path()));
    EXPECT_EQ(r.engine, nuv::db::Engine::PostgreSQL);
    EXPECT_EQ(r.port, 6543);
    EXPECT_EQ(r.password, QStringLiteral("pw"));
    // The equals sign ties the search to a stored value, since the two letters alone could turn up
    // elsewhere in the file.
    EXPECT_FALSE(readAll(s->filePath()).contains("=pw"));
    // Nothing stored about TLS: automatic, no certificate authority.
    EXPECT_EQ(r.tlsMode, nuv::db::TlsMode::Automatic);
    EXPECT_TRUE(r.tlsCaFile.isEmpty());
    // Each pass overwrites the mode saved by the one before. Automatic comes last, so it must
    // replace a stored Disabled and not merely be the answer for an absent value.
    for (const auto mode : {nuv::db::TlsMode::Required, nuv::db::TlsMode::Disabled, nuv::db::TlsMode::Automatic}) {
        ConnectionValues t = v;
        t.tlsMode = mode;
        t.tlsCaFile = QStringLiteral("/etc/nuv/ca del servidor.pem");
        ASSERT_TRUE(writeConnection(*s, t));
        const ConnectionValues back = readConnection(*Store::open(dir.path()));
        EXPECT_EQ(back.tlsMode, mode) << tlsModeName(mode).toStdString();
        EXPECT_EQ(back.tlsCaFile, t.tlsCaFile);
        const auto d = toDbSettings(back, QStringLiteral("nuvcfdi"));
        EXPECT_EQ(d.tls, mode);
        EXPECT_EQ(d.tlsCaFile, t.tlsCaFile);
    }
    // Names match regardless of case here, and an unknown one falls back to Automatic instead of
    // failing.
    EXPECT_EQ(tlsModeFromName(QStringLiteral("REQUIRE")), nuv::db::TlsMode::Required);
    EXPECT_EQ(tlsModeFromName(QStringLiteral("otro")), nuv::db::TlsMode::Automatic);
    ASSERT_TRUE(writeConnection(*s, v));

    // The text before the backslash is the host and the text after it the database, in lower case:
    // "dbhost\Otra" is shown unchanged but gives "dbhost" and "otra". Without an instance the
    // default is used, and an empty host becomes 127.0.0.1. The physical database comes from this
    // split, not from v.database, which holds QUARVELOR throughout.
    struct Case {
        const char* server;
        const char* shown;
        const char* host;
        const char* database;
    } cases[] = {{"dbhost", "dbhost\\nuvcfdi", "dbhost", "nuvcfdi"},
                 {"dbhost\\Otra", "dbhost\\Otra", "dbhost", "otra"},
                 {"", "\\nuvcfdi", "127.0.0.1", "nuvcfdi"}};
    for (const Case& c : cases) {
        v.server = QString::fromUtf8(c.server);
        EXPECT_EQ(withDefaultInstance(v.server, QStringLiteral("nuvcfdi")), QString::fromUtf8(c.shown)) << c.server;
        const auto d = toDbSettings(v, QStringLiteral("nuvcfdi"));
        EXPECT_EQ(d.host, QString::fromUtf8(c.host)) << c.server;
        EXPECT_EQ(d.physicalDatabase, QString::fromUtf8(c.database)) << c.server;
        EXPECT_EQ(d.port, 6543);
    }
    // The engine is left unset on purpose of the check: a default ConnectionValues must select
    // SQLite and pass its data folder through.
    ConnectionValues embedded;
    embedded.dataFolder = dir.path();
    EXPECT_EQ(toDbSettings(embedded, QStringLiteral("nuvcfdi")).engine, nuv::db::Engine::SQLite);
    EXPECT_EQ(toDbSettings(embedded, QStringLiteral("nuvcfdi")).dataFolder, dir.path());
}
