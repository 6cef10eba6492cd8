#pragma once
// The Ateb PAC client: GeneraTimbre with the issuer's PAC account, the
// answer read by namespace, the response header kept in DATOS_RESPONSE, and
// the PAC's recovery service (GeneraTimbreRec) for a document it stamped
// before or whose answer never came.

#include "stamping/ContratoPac.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

namespace nuv::xml {
class Document;
}

namespace nuv::stamping {

// Installation settings, with the PAC's published values as defaults.
inline const QString kAjusteAtebEspacioNombres = QStringLiteral("AtebNamespace");
inline const QString kAjusteAtebRecuperacion = QStringLiteral("AtebRecoveryEndpoint");
inline const QString kAjusteAtebEspacioNombresRetenciones = QStringLiteral("AtebWithholdingNamespace");
inline const QString kAtebEspacioNombresPorOmision = QStringLiteral("https://cfdi.timbrado.com.mx/timbradov2");
// The withholding service's namespace keeps its closing '/'.
inline const QString kAtebEspacioNombresRetencionesPorOmision = QStringLiteral("https://cfdi.timbrado.com.mx/retencion/");
inline const QString kAtebRecuperacionPorOmision = QStringLiteral("https://cfdi.timbrado.com.mx/wsTimbradoRec.asmx");

inline const QString kMsgSinCuentaAteb = QStringLiteral("Debe especificar usuario y contraseña para timbrado, NUVCFDIR");
// The company has no VARSIS row at all.
inline const QString kMsgSinEmisorAteb = QStringLiteral("No se encontraron los datos del emisor para timbrar.");
// The same when a withholding receipt is being stamped.
inline const QString kMsgSinCuentaAtebRetenciones =
    QStringLiteral("Debe especificar usuario y contraseña para timbrado, NUVFAC");
// A recovery asked for with no PAC account: a box of its own.
inline const QString kMsgSinCuentaAtebRecuperacion = QStringLiteral("Debe especificar usuario y contraseña para timbrado");
inline const QString kTituloSinCuentaAtebRecuperacion = QStringLiteral("NUVFAC");
inline const QString kTextoYaTimbrado = QStringLiteral("El documento ya fue timbrado.");
// How the withholding service says the same.
inline const QString kTextoYaTimbradoRetencion = QStringLiteral("Ya existe un timbre para el CFDI");

struct ConfiguracionAteb {
    QString espacioNombres = kAtebEspacioNombresPorOmision; // of both envelopes; no trailing '/'
    // Empty: the server of the stamping address, with the recovery's path
    // (the PAC's published one when that address is not known either).
    QString urlRecuperacion;
    QString espacioNombresRetenciones = kAtebEspacioNombresRetencionesPorOmision; // taken exactly as set
    // The installation's settings (defaults where a value is not set).
    static ConfiguracionAteb deInstalacion();
    // Where the recovery of a document sent to `timbrado` goes: the account
    // never travels to another server than the installation names.
    QString recuperacionPara(const QString &timbrado) const;
};

// Opens the stored (sealed) PAC password; nullopt when it does not open.
using AbrirPassword = std::function<std::optional<QString>(const QString &almacenada)>;
// Opens it with the installation key.
AbrirPassword AbrirPasswordInstalacion();

// The issuer's account at the PAC (VARSIS), its password opened; the
// password is wiped when the account goes.
struct CuentaPac {
    QString usuario;
    QString password;
    ~CuentaPac();
};
// nullopt with the reason for the user when there is no row, a value was
// never set or the password does not open.
std::optional<CuentaPac> LeerCuentaPac(db::Db *db, const AbrirPassword &abrir, QString *mensaje);

// An Ateb envelope: the account in the AuthenticationHeader and, in the
// body, the operation holding one element with its text. The password is
// wiped from the account once written.
QByteArray SobreAteb(const QString &espacioNombres, const QString &operacion, const QString &elemento, CuentaPac &cuenta,
                     const QString &valor);

class ClienteAteb : public ClientePac {
public:
    ClienteAteb(ContextoPac ctx, ConfiguracionAteb cfg, AbrirPassword abrir);
    QString nombre() const override { return kPacAteb; }
    ResultadoTimbrado timbrar(const SolicitudTimbrado &solicitud) override;
    ResultadoTimbrado recuperar(const SolicitudTimbrado &solicitud) override;
    bool ofreceRecuperacion() const override { return true; }

private:
    using Cuenta = CuentaPac;
    struct Respuesta;
    std::optional<Cuenta> leerCuenta(ResultadoTimbrado &r) const;
    // GeneraTimbre of a withholding receipt goes to the withholding service
    // (its namespace, xmlBytes); everything else to the CFDI one.
    QByteArray sobre(const QString &operacion, Cuenta &cuenta, const QByteArray &xml,
                     TipoDocumentoPac tipo = TipoDocumentoPac::Cfdi) const;
    Respuesta leerResultado(const QByteArray &cuerpo, const QString &operacion, bool retencion = false) const;
    Respuesta pedirRecuperacion(const SolicitudTimbrado &s, Cuenta &cuenta) const;
    // The response header's values to keep, one for each of the attempt
    // row's header columns (none when it has none); `respuesta`: `cuerpo`
    // as parsed.
    QVariantList encabezadoDe(const QByteArray &cuerpo, const xml::Document &respuesta) const;
    // Keeps them on the document's attempt row; false when that failed.
    bool guardarEncabezado(db::Db &db, const QVariantList &valores, const QString &serie, qint32 folio) const;
    // encabezado: the answer's header, kept with the stamp.
    void guardar(ResultadoTimbrado &r, const QByteArray &timbre, const SolicitudTimbrado &s,
                 const QVariantList &encabezado = {}) const;

    ContextoPac m_ctx;
    ConfiguracionAteb m_cfg;
    AbrirPassword m_abrir;
};

// The factory the dispatcher is given: the installation's settings and the
// installation key that opens stored account passwords.
std::unique_ptr<ClientePac> CrearClienteAteb(const ContextoPac &ctx);

} // namespace nuv::stamping
