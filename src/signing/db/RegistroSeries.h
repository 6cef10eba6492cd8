#pragma once
// The series record (CLAFIEL): one row per serie with its branch, document
// type, CSD key and certificate files, key password, output folder and
// certificate number. Passwords are stored encrypted under the installation's
// key; key and certificate files live in the program's data folder, owner-only.
#include "platform/crypto/SecretBox.h"
#include "signing/Sello.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::signing {

// Document types the editor offers, in its order.
const QStringList &TiposDocumentoSerie();

struct SerieCsd {
    QString serie;
    QString sucursal;
    QString tipoDocumento;
    QString archivo;    // key file name in the program's data folder
    QString archivoCer; // certificate file name in the same folder
    QString clave;      // password as stored (protected form)
    QString ruta;       // output folder, ending in a separator
    QString servidor;
    QString certificado; // certificate number
};

// The series' row of CLAFIEL; nullopt when there is none, with the engine's
// text in *error when the query failed. Every reader of the record goes
// through this or RegistroSeries.
std::optional<SerieCsd> LeerSerieCsd(db::Db &db, const QString &serie, QString *error = nullptr);

// Protection of stored key passwords: sealed under the installation data
// key; the older prefix (this workstation's key) and the older unpadded
// Base64 form are still read.
class ProteccionClave {
public:
    static constexpr const char *kPrefijo = "NUV1:";
    static const crypto::StoredSecretFormat kFormato;

    static std::optional<ProteccionClave> deArchivo(const QString &archivoLlave, QString *error = nullptr);
    // The key file beside the installation's settings.
    static std::optional<ProteccionClave> deInstalacion(QString *error = nullptr);
    explicit ProteccionClave(crypto::SharedSecretBox box) : m_box(std::move(box)) {}

    QString proteger(const QString &password) const { return m_box.seal(kFormato, password); }
    // nullopt when a protected value does not open with this workstation's keys.
    std::optional<QString> recuperar(const QString &almacenada) const { return m_box.unseal(kFormato, almacenada); }
    static bool esProtegida(const QString &almacenada)
    {
        return crypto::SharedSecretBox::isSealed(kFormato, almacenada);
    }

private:
    crypto::SharedSecretBox m_box;
};

// Widens CLAFIEL.CLAVE so the protected form fits. Idempotent; call it
// outside a transaction (SQLite rebuilds the table).
bool AsegurarColumnaClave(db::Db &db);
inline constexpr int kAnchoClave = 200;
// True when CLAFIEL.CLAVE exists and is narrower than kAnchoClave.
bool ColumnaClaveAngosta(db::Db &db);
// "CLAVE varchar(...) NULL", the widened definition.
QString DefinicionColumnaClave();

// The program's data folder, where key and certificate files are kept.
QString CarpetaArchivosPrograma();

// A key or certificate file is named by its bare file name inside the data
// folder: empty names, separators of any system, drive letters and the
// "." / ".." entries are refused so a stored name cannot reach another file.
bool NombreArchivoSerieValido(const QString &nombre);
// The message for a stored name that is refused.
QString MensajeNombreArchivoInvalido(const QString &nombre);

// A series name becomes part of its documents' file names (the XML, the
// printed PDF): no separator, control character or "|", not "." or "..", at
// most 25 (the blanks around it aside), so that no name can leave the series'
// folder and the CFDI's Serie takes it.
bool NombreSerieValido(const QString &serie);
// How a series name shows: its compatibility forms (full-width letters,
// ligatures) as the plain ones, in capitals, the Cyrillic and Greek capitals
// that are drawn as Latin ones as those, invisible format characters left
// out. Two names of one form are one series to whoever reads them.
QString FormaVisibleSerie(const QString &serie);
inline const QString kMsgSerieInvalida = QStringLiteral(
    "La serie no puede llevar barras (/ \\), caracteres de control ni \"|\", ni ser \".\" o \"..\", ni pasar de 25 "
    "caracteres, porque forma parte del nombre de los archivos de sus documentos.");

// A document file of a series: its output folder and the name joined as
// stored, nothing added in between. Empty when the name is no bare file name
// (a separator, "." or "..", a control character, as a stored series name
// may bring): no path outside the folder is ever built.
QString RutaDocumentoSerie(const QString &ruta, const QString &nombre);

class RegistroSeries {
public:
    RegistroSeries(db::Db &db, QString carpetaPrograma, ProteccionClave proteccion);

    db::Db &db() const { return m_db; }
    const QString &carpetaPrograma() const { return m_carpeta; }
    const ProteccionClave &proteccion() const { return m_proteccion; }

    std::optional<SerieCsd> leer(const QString &serie) const;
    // The first row read: the certificate set a new series starts from.
    std::optional<SerieCsd> primera() const;
    // A series of that name, or of the same form (FormaVisibleSerie), is configured.
    bool existe(const QString &serie) const;
    // Exact match on the serie (every series when it is blank), or every
    // series of a type; ordered by serie.
    // A failed query gives an empty list and the reason in *error.
    QList<SerieCsd> buscarPorSerie(const QString &serie, QString *error = nullptr) const;
    QList<SerieCsd> buscarPorTipo(const QString &tipo, QString *error = nullptr) const;
    QStringList todas() const;

    // Full path of a file kept in the program's data folder; empty, with the
    // reason in *error, when the name is not a bare file name.
    QString rutaArchivo(const QString &nombre, QString *error = nullptr) const;

    // Why a series gave no credentials.
    enum class FallaCredenciales {
        SinSerie,       // no record, or no key or certificate named
        NombreRechazado, // a stored name is not a bare file name
        SinPassword,    // the sealed password does not unseal
    };
    // Key path, certificate path and the password in clear for one call.
    // nullopt with a message (and *falla) when the series is not configured
    // or its password cannot be recovered.
    std::optional<CredencialesSerie> credenciales(const QString &serie, QString *error = nullptr,
                                                  FallaCredenciales *falla = nullptr) const;
    // The same from a record already read for this document.
    std::optional<CredencialesSerie> credenciales(const SerieCsd &s, QString *error = nullptr,
                                                  FallaCredenciales *falla = nullptr) const;
    std::optional<QString> password(const SerieCsd &s) const;

    // Another series whose key or certificate is the data folder's file of
    // that name; empty when none.
    QString serieQueUsaArchivo(const QString &nombre, const QString &exceptoSerie) const;

    // Copies a chosen key or certificate into the data folder under its own
    // name, owner-only. Copying the folder's own file onto itself is a no-op.
    bool copiarArchivo(const QString &origen, QString *error = nullptr) const;

    // Writes take the password in clear and store its protected form.
    bool insertar(const SerieCsd &s, const QString &password);
    // The series' branch, type and folder; the key, certificate, number and
    // password of every series (one set for the company).
    bool actualizar(const QString &serie, const SerieCsd &s, const QString &password);
    bool eliminar(const QString &serie);

private:
    QList<SerieCsd> lista(const QString &where, const QVariantList &params, QString *error = nullptr) const;

    db::Db &m_db;
    QString m_carpeta;
    ProteccionClave m_proteccion;
};

} // namespace nuv::signing
