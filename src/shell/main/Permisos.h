#pragma once
// The question every guarded operation asks: may the signed-in user do this?
// Flags are reloaded from the user's row right before the test; a flag grants
// only when it is exactly 1, and p_todo = 1 grants everything.

#include <QString>

namespace nuv::shell {

// Where the flags come from (the program-wide state; a fake in tests).
class FuentePermisos {
public:
    virtual ~FuentePermisos() = default;
    // Reloads the signed-in user's flags.
    virtual void cargar() = 0;
    // Current value of a flag column, 0 when unknown.
    virtual int valor(const QString& flag) const = 0;
    virtual QString usuario() const = 0;
};

// The program-wide flags of sistema(), loaded by CargarPermisos.
FuentePermisos& permisosSistema();

// The flag test without reloading.
bool PermisoConcedido(const FuentePermisos& fuente, const QString& flag);
// `usuario` + " no tiene permisos para este modulo".
QString MensajeSinPermiso(const QString& usuario);
// Reloads, tests, and shows the refusal (information icon, "NUVCFDIR") when
// refused. An empty flag means "p_todo alone".
bool VerificaPermiso(FuentePermisos& fuente, const QString& flag);

} // namespace nuv::shell
