#pragma once
// The login of the start window without its widgets: the company list, the
// company choice and the check of login and password against USUARIOS of the
// chosen company. Messages go through nuv::ui::messages().

#include "shell/core/Sistema.h"

#include <functional>
#include <optional>

namespace nuv::shell {

inline const QString kMsgUsuarioInexistente =
    QStringLiteral("¡No existe el Usuario! o Esta Inactivo\nInténtelo nuevamente");
inline const QString kMsgPasswordInvalido = QStringLiteral("¡Password inválido!\nInténtelo nuevamente");
inline const QString kMsgErrorGeneral = QStringLiteral("Ha ocurrido un error, intentelo nuevamente");
inline const QString kMsgCambiePassword =
    QStringLiteral("Está usando la contraseña inicial de la instalación.\nEscriba una contraseña nueva para continuar.");
inline const QString kMsgPasswordsDistintos = QStringLiteral("Las contraseñas no coinciden.");
inline const QString kMsgPasswordNuevoInvalido =
    QStringLiteral("La contraseña nueva no puede quedar vacía ni ser la contraseña inicial.");

class InicioSesion {
public:
    enum class Resultado {
        Aceptado,
        UsuarioInvalido,  // not found or inactive
        PasswordInvalido,
        Error,            // the lookup failed
        CambioCancelado,  // the initial password was not replaced
    };

    // Asks for the new password of a user still on the installation's
    // initial one; nullopt when the user gives up. Without it (non-interactive
    // callers) the login goes on and DebeCambiarPassword() tells.
    std::function<std::optional<QString>()> PedirPasswordNuevo;

    explicit InicioSesion(Sistema& s = sistema()) : m_s(s) {}

    // Companies of EMPRESAS whose database names the same taxpayer (letter
    // case aside), in the order of the table. Companies whose database cannot
    // be read are left out.
    QStringList LlenarEmpresas();
    // Makes the company's database current for the login. False (with a
    // message) when it cannot be opened; the login is then refused until
    // another company is chosen.
    bool SeleccionarEmpresa(const QString& empresa);

    // The login to offer in the empty user box: the administrator's while
    // it is the company's only user (a new installation); empty otherwise.
    QString UsuarioPropuesto();
    // What the login window tells the user of a login still on the
    // installation's initial password (empty when it is not): how to get
    // in the first time.
    QString AvisoPrimerIngreso(const QString& login);

    // The login as it is looked up: trimmed, upper case.
    static QString NormalizaLogin(const QString& login);
    // Looks the login up among the active users; true when it is wrong (not
    // found, inactive, or the lookup failed), after showing its message.
    bool ValidarUsuarioLogin(const QString& login);
    // What the last lookup found (Aceptado, UsuarioInvalido or Error).
    Resultado UltimoResultado() const { return m_ultimo; }
    // The whole login: lookup, password check, upgrade of a stored password
    // that is not yet a hash, UsuarioActual, and the connection closed for
    // the post-login start.
    Resultado Ingresar(const QString& login, const QString& password);

    QString PasswordAlmacenado() const { return m_passwordAlmacenado; }
    // True after a login with the installation's initial password that was
    // not replaced.
    bool DebeCambiarPassword() const { return m_debeCambiar; }
    QString NombreUsuario() const { return m_nombreUsuario; }

private:
    Sistema& m_s;
    QString m_passwordAlmacenado;
    QString m_nombreUsuario;
    QString m_loginEncontrado;
    bool m_empresaInvalida = false;
    bool m_debeCambiar = false;
    Resultado m_ultimo = Resultado::Aceptado;
};

// The general error box of the error traps ("Ha ocurrido un error, ...");
// the context is for the caller's reading only.
void MuestraErrorGeneral(QWidget* ventana, const QString& contexto);

} // namespace nuv::shell
