#pragma once
// The installation's settings: one INI file per user (mode 0600) under the
// application "NUV" and the section "NUVCFDIR". Values that are secrets or
// identify the registered taxpayer are kept encrypted (AES-256-GCM) under a
// key file beside the settings; callers read and write them in clear.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QSettings;

namespace nuv::crypto {
class SecretBox;
class SharedSecretBox;
}

namespace nuv::settings {

inline constexpr const char* kApplication = "NUV";
inline constexpr const char* kSection = "NUVCFDIR";

// Value names.
namespace name {
// Written by the program after a registration.
inline const QString Server = QStringLiteral("Server");
inline const QString UserName = QStringLiteral("UserName");
inline const QString Password = QStringLiteral("Password");
inline const QString Database = QStringLiteral("Database");
inline const QString CopyRegC = QStringLiteral("CopyRegC");
inline const QString sRFC = QStringLiteral("sRFC");
inline const QString sDireccion = QStringLiteral("sDireccion");
inline const QString sColonia = QStringLiteral("sColonia");
inline const QString sCiudad = QStringLiteral("sCiudad");
inline const QString sDelegacion = QStringLiteral("sDelegacion");
inline const QString sEstado = QStringLiteral("sEstado");
inline const QString sPais = QStringLiteral("sPais");
inline const QString sCP = QStringLiteral("sCP");
inline const QString sEmail = QStringLiteral("sEmail");
// Which database engine and where: "sqlite" (embedded) or "postgresql".
inline const QString Engine = QStringLiteral("Engine");
inline const QString DataFolder = QStringLiteral("DataFolder");
inline const QString Port = QStringLiteral("Port");
// PostgreSQL TLS: "auto", "require" or "disable", and the CA file the server
// is verified with.
inline const QString TlsMode = QStringLiteral("TlsMode");
inline const QString TlsCaFile = QStringLiteral("TlsCaFile");
// Installation settings (only read by the program).
inline const QString DefaultInstance = QStringLiteral("DefaultInstance");
inline const QString DefaultPassword = QStringLiteral("DefaultPassword");
inline const QString RFCDistribuidor = QStringLiteral("RFCDistribuidor");
inline const QString NombreDistribuidor = QStringLiteral("NombreDistribuidor");
inline const QString AdminPassword = QStringLiteral("AdminPassword");
// Account of the distributor at the PAC's registration service.
inline const QString PasswordDistribuidorPac = QStringLiteral("PasswordDistribuidorPac");
// Logins of the older products' database instances (migration sources).
inline const QString PasswordSaNuvfac = QStringLiteral("PasswordSaNuvfac");
inline const QString PasswordSaNuvcbb = QStringLiteral("PasswordSaNuvcbb");
} // namespace name

// Names whose values are stored encrypted.
bool isSecret(const QString& valueName);
// Secrets an installer may write in clear: their sealed form carries a
// prefix, a value without it reads as it stands and is sealed at the
// store's next write.
bool isInstallerSecret(const QString& valueName);
// Built-in default of a value ("" when it has none).
QString defaultValue(const QString& valueName);

// Folder of the settings file: $NUV_CONFIG_DIR, else <user config>/NUV.
QString configFolder();
// Default folder of the embedded databases: $NUV_DATA_DIR, else
// <user data>/NUV/NUVCFDIR.
QString defaultDataFolder();

class Store {
public:
    // Opens the store in folder (default configFolder()). A missing file is a
    // first start: every value reads as its default. A damaged or unreadable
    // file, or an unusable key file, leaves the store in error: reads give
    // defaults, writes are refused, the file is left as it is.
    static std::unique_ptr<Store> open(const QString& folder = {});
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // False when the file could not be read: reads give defaults, writes are refused.
    bool ok() const { return m_readable; }
    // A message for the user about the last failure (opening or writing).
    QString error() const { return m_error; }
    QString filePath() const { return m_file; }
    QString keyPath() const { return m_keyFile; }
    // This workstation's copy of the installation data key (PostgreSQL).
    QString dataKeyPath() const;

    // The stored value, or its default. An encrypted value that cannot be
    // decrypted reads as empty, as if it had never been written.
    QString value(const QString& valueName) const;
    bool contains(const QString& valueName) const;
    // Writes one value (encrypted when isSecret) and flushes the file.
    bool setValue(const QString& valueName, const QString& text);
    // Writes several values at once: all or none reach the file.
    bool setValues(const QList<QPair<QString, QString>>& values);

private:
    Store() = default;
    bool ensureKey();
    bool flush();
    QString sealed(const QString& valueName, const QString& text) const;

    QString m_folder;
    QString m_file;
    QString m_keyFile;
    QString m_error;
    bool m_readable = false;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<crypto::SecretBox> m_box;
};

// The box for secrets kept in company and central databases: this
// workstation's key (created when missing) and the installation data key.
// On the embedded engine the workstation key is the data key; on
// PostgreSQL the data key is there once it has been unwrapped here, and
// until then there is no box (kMsgSinLlaveDatos).
std::optional<crypto::SharedSecretBox> openSharedSecrets(const Store& store, QString* error = nullptr);
inline const QString kMsgSinLlaveDatos = QStringLiteral(
    "Esta estación no tiene la llave de datos de la instalación, así que no puede guardar ni leer las contraseñas "
    "de la base de datos. Vuelva a abrir el programa y escriba la frase de acceso de la instalación.");

} // namespace nuv::settings
