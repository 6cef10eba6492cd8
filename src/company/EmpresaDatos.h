#pragma once
// The issuer's own data as the company data window edits them: one model of
// the issuer record (VARSIS) and its branch (SUCURSALES), the load that fills
// it, the checks made before saving and the save itself. No widgets here:
// the window only moves values between its controls and this model.

#include "platform/crypto/SecretBox.h"
#include "platform/db/Db.h"

#include <QStringList>
#include <array>
#include <optional>

namespace nuv::settings {
class Store;
}

namespace nuv::company {

// Series of the branch in the window's order; the first six take part in
// the clash checks, the transfer serie in none.
enum class Serie { Factura, NotaCredito, NotaCargo, NotaDescuento, Retencion, Pago, Traslado };
inline constexpr int kNumSeries = 7;
// SUCURSALES column of each serie, in the order above.
const QStringList& ColumnasSerie();
// Control of each serie and of its no-series option, in the order above.
const QStringList& CamposSerie();
const QStringList& OpcionesSerie();

// Terms of the pagaré's interest, in the order of the list.
const QStringList& PlazosPagare();

// Mail providers offered by the window, in the order of the list, and what
// choosing one sets (server, port, authentication, SSL). With SSL on, port
// 465 is implicit TLS and any other port STARTTLS (net::smtpSecurityFor).
const QStringList& ProveedoresCorreo();
struct PresetCorreo {
    QString servidor;
    QString puerto;
    bool autenticacion = false;
    bool ssl = false;
};
// Exact, case-sensitive match on the provider's name; nothing for any other text.
std::optional<PresetCorreo> PresetProveedor(const QString& proveedor);

// Stored passwords of outside accounts (mail, PAC): sealed under the
// installation data key. The older prefix (this workstation's key) is still
// read; a value without any prefix was stored in clear by an earlier
// installation and is returned unchanged. An empty password is stored as
// empty text.
class ProteccionCuenta {
public:
    static constexpr const char* kPrefijo = "NUVC1:";
    static constexpr crypto::StoredSecretFormat kFormato{kPrefijo, nullptr, true};
    explicit ProteccionCuenta(crypto::SharedSecretBox box) : m_box(std::move(box)) {}
    // The key file beside the installation's settings.
    static std::optional<ProteccionCuenta> deInstalacion(QString* error = nullptr);

    QString proteger(const QString& password) const { return m_box.seal(kFormato, password); }
    // nullopt when a protected value does not open under this key.
    std::optional<QString> recuperar(const QString& almacenada) const { return m_box.unseal(kFormato, almacenada); }
    static bool esProtegida(const QString& almacenada)
    {
        return crypto::SharedSecretBox::isSealed(kFormato, almacenada);
    }
    // The stored value as a save writes it back: older forms sealed again.
    QString resellar(const QString& almacenada) const { return m_box.reseal(kFormato, almacenada); }

private:
    crypto::SharedSecretBox m_box;
};
// Width the password columns need for the protected form of the longest
// password the window takes (99 characters of up to four bytes each).
inline constexpr int kAnchoPasswordCuenta = 1000;
// Widens PASSWORDCORREO and PASSWORDPAC of VARSIS when they are narrower.
// Idempotent; call it outside a transaction (SQLite rebuilds the table).
bool AsegurarColumnasPasswordVARSIS(db::Db& db);

// A password as the window holds it: never shown, replaced only when the
// user types a new one.
struct PasswordCuenta {
    QString almacenada;            // as read from the table
    std::optional<QString> nueva;  // typed by the user

    bool vacia() const { return nueva ? nueva->trimmed().isEmpty() : almacenada.isEmpty(); }
    void vaciar()
    {
        almacenada.clear();
        nueva = QString();
    }
};

struct DatosEmpresa {
    // Issuer.
    QString Empresa, Contribuyente, Denominacion, Direccion, Colonia, Ciudad, Delegacion, Estado, Pais, CP;
    QString Area, Telefono, Telefono2, Fax, RFC, Curp, Referencia, FacAtrAdquirente;
    QString Regimen; // text of the regime box: key, " - ", description
    // PAC account.
    QString UserPac;
    PasswordCuenta PasswordPac;
    // Mail.
    bool ServidorPropio = false; // chckip
    QString Proveedor = QStringLiteral("Otro");
    QString Server, Puerto, Email;
    bool Autenticacion = false;
    QString UsuarioCorreo;
    PasswordCuenta PasswordCorreo;
    bool SSL = false;
    QString AsuntoCorreo, MensajeCorreo;
    // Printed extras: switches, bare file names in the images folder, kept full paths.
    bool Logo = false, Promociones = false, Cupones = false, Servicio = false, Garantia = false;
    QString NombreLogo, NombrePromociones, NombreCupones;
    QString RutaLogo, RutaPromociones, RutaCupones;
    QString TextoServicio, TextoGarantia;
    bool Pagare = false;
    QString Pinteres;
    QString Plazo; // text of the term list ("" when nothing is selected)
    bool Desglose = false;
    // Warnings.
    QString LimiteDia, LimiteDiaFolio, MensajeFolio, LimiteDiaArchivo, MensajeCertificado;
    // Branch.
    std::array<QString, kNumSeries> Series;
    std::optional<Serie> SinSerie; // the selected no-series option
    QString SerieTrasladoOculta;
    int Iva = 0;
};

// What the load found: the model and the window's mode.
struct CargaEmpresa {
    DatosEmpresa datos;
    int opcion = 1;           // 1 insert (no branch row), 2 update
    bool hayEmisor = false;   // VARSIS had a row
    bool haySucursal = false;
    QString sucursal;         // key of the branch shown
    // Enabled state of the mail and login boxes after the load (both enabled
    // at start; a stored authentication without login name keeps them so).
    bool correoActivo = true;
    bool loginActivo = true;
    // Stored images whose file is not in the images folder.
    bool faltaLogo = false, faltaPromociones = false, faltaCupones = false;
    QStringList regimenes; // the regime list, "key - description"
};

enum class Icono { Ninguno, Informacion, Aviso };

// A check that stopped the save: what to tell and which field to mark.
struct Falla {
    enum class Marca { Ninguna, Aviso, Blanco };
    QString mensaje;
    QString titulo; // empty: the application title
    Icono icono = Icono::Aviso;
    QString campo;  // control name, empty for none
    Marca marca = Marca::Ninguna;
    bool enfocar = false;
    bool requerido = false; // an empty required field: the window names it by its caption
    // What comes first: the field's colour, then the message, then the focus;
    // or colour and focus before the message; or the message first.
    enum class Orden { MarcaMensajeFoco, MarcaFocoMensaje, MensajeMarcaFoco };
    Orden orden = Orden::MarcaMensajeFoco;
};

// Series clash of the checks before saving: message, title and icon.
struct ChoqueSeries {
    QString mensaje;
    QString titulo;
    Icono icono = Icono::Ninguno;
};
// The first clash among the six series (the transfer takes no part):
// with a no-series option of the first six selected, the ten pairs of the
// other five, untrimmed; otherwise all fifteen pairs, trimmed.
std::optional<ChoqueSeries> BuscaChoqueSeries(const std::array<QString, kNumSeries>& series,
                                              std::optional<Serie> sinSerie);

// RFC layout check of this window: true when malformed (exact letters, no
// trimming, 12 or 13 characters).
bool ConfiguraRFC(const QString& rfc);
// True when the text is blank or holds no e-mail address.
bool CorreoMalEscrito(const QString& texto);

inline const QString kMsgRfcNoValido = QStringLiteral("Configuracíon del RFC no valida");
inline const QString kMsgRegimenRequerido = QStringLiteral("El Régimen es requerido.");
inline const QString kMsgRegimenNoValido = QStringLiteral("El Régimen no es Válido.");
// Under the regime list while the regime catalogue is empty.
inline const QString kAvisoSinRegimenes =
    QStringLiteral("La lista de regímenes está vacía: importe los catálogos del SAT en \"Importación Catálogos 4.0\".");

class EmpresaDatos {
public:
    struct Auditoria {
        QString usuario;
        QString nombrePC;
    };

    EmpresaDatos(db::Db& db, ProteccionCuenta proteccion, QString carpetaImagenes);

    db::Db& db() const { return m_db; }
    const QString& carpetaImagenes() const { return m_carpeta; }
    const ProteccionCuenta& proteccion() const { return m_proteccion; }

    // The images folder of the program: <data folder>/imagenes.
    static QString CarpetaImagenesPrograma();
    // The bare name of a file (no folder part), at most 250 characters;
    // empty for "." and "..".
    static QString NombreSeguro(const QString& archivo);
    // Full path of a stored image name inside the folder; nothing when the
    // name is not a bare safe name (it could leave the folder).
    static std::optional<QString> RutaEnCarpeta(const QString& carpeta, const QString& nombre);

    // Reads both tables. nullopt (and a message) when a query failed.
    std::optional<CargaEmpresa> cargar(QString* error = nullptr) const;
    // Regime entries "key - description" ordered by key.
    QStringList LlenaComboRegimenEmpresa() const;
    // The entry of a regime key; empty when the catalogue lacks it.
    QString ConsultaRegimen(const QString& clave) const;

    // The checks before saving, in their order, with their tidy-ups of the
    // model and the copy of the chosen images into the images folder.
    // Returns the first failure; *correctos receives the fields that passed
    // a check (the window paints them white).
    std::optional<Falla> verificar(DatosEmpresa& d, bool permitido, const QString& usuario,
                                   QStringList* correctos = nullptr) const;

    struct Origen {
        int opcion = 1;
        QString sucursal;      // branch shown by the load
        QString rfc;           // issuer row shown by the load
        QString contribuyente;
    };
    // Saves the checked model in one transaction. Insert mode replaces both
    // tables' rows by one each; update mode changes only the issuer row and
    // the branch shown, then writes the address settings (when a store is
    // given). False with a message when nothing was saved; *aviso tells of a
    // settings write that failed after the rows were saved.
    bool guardar(const DatosEmpresa& d, const Origen& origen, const Auditoria& auditoria,
                 settings::Store* ajustes, QString* error = nullptr, QString* aviso = nullptr) const;

    // Copies an image into the images folder under a safe name (no-op when
    // it already is that file). False with a message when it could not.
    bool copiarImagen(const QString& origen, const QString& nombre, QString* error = nullptr) const;

private:
    db::Db& m_db;
    ProteccionCuenta m_proteccion;
    QString m_carpeta;
};

} // namespace nuv::company

namespace nuv::company {
// The permission the Guardar button asks for: p_modificar_contribuyente or
// p_todo of the signed-in user, read again from USUARIOS.
bool PermisoModificarContribuyente(db::Db& db, const QString& login);
} // namespace nuv::company
