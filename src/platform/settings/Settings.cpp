/*
 * Keeps the installation's settings in an INI file, with secret values encrypted under a key file
 * in the same folder. Store::open checks both files and records an error instead of throwing;
 * reads then fall back to defaults and writes are refused. Writes go through setValues, which
 * obtains the key if a secret needs it, seals the values and flushes. The last part keeps one
 * reading per thread while a LoteAjustes is open, so that Instalacion returns the same store
 * throughout the batch.
 */
#include "platform/settings/Settings.h"
#include "platform/settings/LoteAjustes.h"

#include "platform/crypto/SecretBox.h"
#include "platform/settings/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>

#include <vector>

namespace nuv::settings {

namespace {

constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Sealed form of the secrets an installer may leave in clear.
constexpr crypto::StoredSecretFormat kInstallerSecret{"NUVS1:", nullptr, true};

QString key(const QString& valueName)
{
    return QString::fromLatin1(kSection) + QLatin1Char('/') + valueName;
}

QString damaged(const QString& file)
{
    return QStringLiteral("El archivo de configuración \"%1\" está dañado o no se puede leer. "
                          "Corríjalo o retírelo para volver a registrar la instalación.")
        .arg(QDir::toNativeSeparators(file));
}

// The INI reader accepts almost anything; a settings file is UTF-8 text
// without control bytes, and anything else was not written by us.
bool looksLikeText(const QByteArray& bytes)
{
    for (char c : bytes) {
        // char may be signed: the first byte of "ñ", 0xC3, would then be negative and count as a
        // control byte.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && c != '\n' && c != '\r' && c != '\t')
            return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder does its work when its result is converted to QString, so hasError has nothing
    // to tell before this line. Being stateless, it also counts a sequence cut off at the end as
    // an error.
    [[maybe_unused]] const QString text = utf8(bytes);
    return !utf8.hasError();
}

} // namespace

// Names whose values are stored encrypted. Both sealed and value ask here, so a name must be
// listed for writing and reading alike.
bool isSecret(const QString& n)
{
    static const QStringList secrets{name::Password, name::CopyRegC,    name::sRFC,    name::sDireccion,
                                     name::sColonia, name::sCiudad,     name::sDelegacion, name::sEstado,
                                     name::sPais,    name::sCP,         name::sEmail,  name::DefaultPassword,
                                     name::AdminPassword, name::PasswordDistribuidorPac,
                                     name::PasswordSaNuvfac, name::PasswordSaNuvcbb};
    return secrets.contains(n);
}

namespace {
// Secrets that may also be stored in clear. They must be in the isSecret list too, because value
// and sealed test that one first.
const QStringList& installerSecrets()
{
    static const QStringList names{name::PasswordDistribuidorPac, name::PasswordSaNuvfac, name::PasswordSaNuvcbb};
    return names;
}
} // namespace

bool isInstallerSecret(const QString& n)
{
    return installerSecrets().contains(n);
}

// Used for a name that is not stored and also when the store could not be read. Names without a
// default give an empty string.
QString defaultValue(const QString& n)
{
    if (n == name::DefaultInstance)
        return QStringLiteral("nuvcfdi");
    if (n == name::Engine)
        return QStringLiteral("sqlite");
    if (n == name::Port)
        return QStringLiteral("5432");
    if (n == name::DataFolder)
        return defaultDataFolder();
    return QString();
}

QString configFolder()
{
    const QString env = qEnvironmentVariable("NUV_CONFIG_DIR");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
        + QString::fromLatin1(kApplication);
}

QString defaultDataFolder()
{
    const QString env = qEnvironmentVariable("NUV_DATA_DIR");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/')
        + QString::fromLatin1(kApplication) + QLatin1Char('/') + QString::fromLatin1(kSection);
}

Store::~Store() = default;

// Does not return null. On a damaged file it returns early with m_error set and m_readable left
// unset, so callers must check the store before relying on its values. A missing INI file is no
// error: a new installation starts that way.
std::unique_ptr<Store> Store::open(const QString& folder)
{
    std::unique_ptr<Store> s(new Store);
    s->m_folder = folder.isEmpty() ? configFolder() : folder;
    s->m_file = QDir(s->m_folder).filePath(QString::fromLatin1(kSection) + QStringLiteral(".ini"));
    s->m_keyFile = QDir(s->m_folder).filePath(QString::fromLatin1(kSection) + QStringLiteral(".key"));

    const QFileInfo fi(s->m_file);
    if (fi.exists()) {
        QFile probe(s->m_file);
        if (!fi.isFile() || !probe.open(QIODevice::ReadOnly) || !looksLikeText(probe.readAll())) {
            s->m_error = damaged(s->m_file);
            return s;
        }
    }
    s->m_settings = std::make_unique<QSettings>(s->m_file, QSettings::IniFormat);
    if (s->m_settings->status() != QSettings::NoError) {
        s->m_error = damaged(s->m_file);
        return s;
    }
    // Opening a store does not create a key. Without the file m_box stays null until ensureKey
    // runs for the first secret written.
    if (QFileInfo::exists(s->m_keyFile)) {
        QString e;
        auto box = crypto::SecretBox::openKeyFile(s->m_keyFile, &e);
        if (!box) {
            s->m_error = damaged(s->m_keyFile);
            return s;
        }
        s->m_box = std::make_unique<crypto::SecretBox>(*box);
    }
    s->m_readable = true;
    return s;
}

// An installer secret still in clear comes back as it is. Any other secret needs the key; when the
// key is missing or the text does not decrypt, the result is an empty string, the same as for an
// empty secret.
QString Store::value(const QString& n) const
{
    if (!ok() || !m_settings->contains(key(n)))
        return defaultValue(n);
    const QString stored = m_settings->value(key(n)).toString();
    if (!isSecret(n))
        return stored;
    if (isInstallerSecret(n) && !crypto::SecretBox::isSealed(kInstallerSecret, stored))
        return stored;
    if (stored.isEmpty() || !m_box)
        return QString();
    if (isInstallerSecret(n))
        return m_box->unseal(kInstallerSecret, stored).value_or(QString());
    return m_box->decrypt(stored).value_or(QString());
}

// For a secret m_box must be set, so ensureKey has to succeed first.
QString Store::sealed(const QString& n, const QString& text) const
{
    if (!isSecret(n))
        return text;
    return isInstallerSecret(n) ? m_box->seal(kInstallerSecret, text) : m_box->encrypt(text);
}

QString Store::dataKeyPath() const
{
    return QDir(m_folder).filePath(QString::fromLatin1(kSection) + QStringLiteral(".datakey"));
}

// With SQLite the workstation's key alone serves. With PostgreSQL a second key, from the data key
// file, is needed as well, and its absence is an error instead of a fallback to the first.
std::optional<crypto::SharedSecretBox> openSharedSecrets(const Store& store, QString* error)
{
    auto workstation = crypto::SecretBox::openKeyFile(store.keyPath(), error);
    if (!workstation)
        return std::nullopt;
    if (readConnection(store).engine != db::Engine::PostgreSQL)
        return crypto::SharedSecretBox(*workstation);
    // Without the installation's key nothing shared is sealed or opened
    // here: the start-up asks for the passphrase that brings it.
    if (!QFileInfo::exists(store.dataKeyPath())) {
        if (error)
            *error = kMsgSinLlaveDatos;
        return std::nullopt;
    }
    auto data = crypto::SecretBox::openKeyFile(store.dataKeyPath(), error);
    if (!data)
        return std::nullopt;
    return crypto::SharedSecretBox(std::move(data), std::move(*workstation));
}

// Tells a stored value from a default, which value does not.
bool Store::contains(const QString& n) const
{
    return ok() && m_settings->contains(key(n));
}

bool Store::ensureKey()
{
    if (m_box)
        return true;
    QString e;
    auto box = crypto::SecretBox::openKeyFile(m_keyFile, &e);
    if (!box) {
        m_error = QStringLiteral("No se pudo crear la llave de la configuración \"%1\": %2")
                      .arg(QDir::toNativeSeparators(m_keyFile), e);
        return false;
    }
    m_box = std::make_unique<crypto::SecretBox>(*box);
    return true;
}

bool Store::setValue(const QString& n, const QString& text)
{
    return setValues({{n, text}});
}

// Returns false with nothing changed in the settings when the store is unreadable or the folder or
// key cannot be had.
bool Store::setValues(const QList<QPair<QString, QString>>& values)
{
    if (!ok())
        return false;
    QDir dir(m_folder);
    if (!dir.exists()) {
        if (!QDir().mkpath(m_folder)) {
            m_error = QStringLiteral("No se pudo crear la carpeta de configuración \"%1\".")
                          .arg(QDir::toNativeSeparators(m_folder));
            return false;
        }
        // Applies to a folder created here; one that already exists keeps its permissions.
        QFile::setPermissions(m_folder, kOwnerOnly | QFileDevice::ExeOwner);
    }
    // Installer secrets still in clear are sealed along with this write.
    QList<QPair<QString, QString>> all;
    for (const QString& n : installerSecrets()) {
        const QString stored = m_settings->value(key(n)).toString();
        if (!stored.isEmpty() && !crypto::SecretBox::isSealed(kInstallerSecret, stored))
            all.append({n, stored});
    }
    // The caller's values come last, so a new value for an installer secret replaces the old one
    // just collected.
    all += values;
    // The key is obtained before the first value is set, so a failure here does not leave half of
    // them written.
    for (const auto& [n, text] : all) {
        if (isSecret(n) && !ensureKey())
            return false;
    }
    for (const auto& [n, text] : all)
        m_settings->setValue(key(n), sealed(n, text));
    return flush();
}

bool Store::flush()
{
    // The file is private from its first byte: create it 0600 before QSettings
    // replaces it (the replacement keeps the permissions).
    if (!QFileInfo::exists(m_file)) {
        QFile f(m_file);
        if (f.open(QIODevice::WriteOnly))
            f.setPermissions(kOwnerOnly);
    }
    m_settings->sync();
    // Also narrows a file that already existed with wider permissions.
    QFile::setPermissions(m_file, kOwnerOnly);
    if (m_settings->status() != QSettings::NoError) {
        m_error = QStringLiteral("No se pudo guardar la configuración en \"%1\".").arg(QDir::toNativeSeparators(m_file));
        return false;
    }
    return true;
}

namespace {
// State of the batch open on this thread: the store, read on first use, and the steps for the end.
struct LecturaDelLote {
    bool abierto = false;
    std::shared_ptr<const Store> store;
    std::vector<std::function<void()>> alTerminar;
};
thread_local LecturaDelLote t_lectura;
} // namespace

// The outermost object sees abierto still false and becomes the owner; nested ones leave the state
// alone when they end.
LoteAjustes::LoteAjustes() : m_exterior(!t_lectura.abierto)
{
    t_lectura.abierto = true;
}

LoteAjustes::~LoteAjustes()
{
    if (!m_exterior)
        return;
    // The state is moved out and reset before the steps run, so a step that calls Instalacion gets
    // a new reading, and one that tries to add a step is refused instead of growing the list being
    // walked. The reset is needed because a move leaves abierto true. Steps run in the order they
    // were added and must not throw, since this is a destructor.
    LecturaDelLote lectura = std::move(t_lectura);
    t_lectura = {};
    for (const auto &paso : lectura.alTerminar)
        paso();
}

bool AlTerminarLoteAjustes(std::function<void()> paso)
{
    if (!t_lectura.abierto)
        return false;
    t_lectura.alTerminar.push_back(std::move(paso));
    return true;
}

// Inside a batch the first call opens the store and later ones share it, even if that opening
// ended in an error.
std::shared_ptr<const Store> Instalacion()
{
    if (!t_lectura.abierto)
        return Store::open();
    if (!t_lectura.store)
        t_lectura.store = Store::open();
    return t_lectura.store;
}

} // namespace nuv::settings
