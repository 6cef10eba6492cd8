#pragma once
// Users of the company database: reading one for the users window, saving it
// (add, modify, delete) in one transaction with its password hashed, and the
// browser's search.

#include "platform/db/Db.h"

#include <QMap>
#include <QString>
#include <optional>

namespace nuv::shell {

enum class AccionUsuario { Agregar = 1, Modificar = 2, Eliminar = 3 };

struct DatosUsuario {
    QString login;
    // Typed password; never read back from the table. Empty when modifying
    // keeps the stored hash.
    QString password;
    QString nombre;
    bool activado = false;
    bool todo = false;
    // Flag column → checked; flags not present are stored as 0.
    QMap<QString, bool> permisos;
};

struct FilaUsuario {
    QString login;
    QString nombre;
};

class Usuarios {
public:
    explicit Usuarios(db::Db& db) : m_db(db) {}

    // The user's row, password left empty; nullopt when it no longer exists.
    std::optional<DatosUsuario> cargar(const QString& login);

    // Saves one user. Returns an empty text on success, otherwise the
    // message for the user (nothing was written).
    QString guardar(AccionUsuario accion, const DatosUsuario& datos, const QString& usuarioActual);

    // The browser's list: column "Login", "Nombre" (letter case ignored) or
    // empty; the text is contained anywhere, taken literally (% and _ too).
    QList<FilaUsuario> buscar(const QString& columna, const QString& texto, bool* ok = nullptr);

    // Messages of the checks made before writing.
    static QString mensajeLoginExiste();
    static QString mensajeLoginLargo();
    static QString mensajeNombreLargo();
    static QString mensajeEliminarPropio();
    static QString mensajeErrorGeneral();

private:
    bool existe(const QString& login);
    db::Db& m_db;
};

} // namespace nuv::shell
