#include "shell/core/Passwords.h"

#include "platform/crypto/PasswordHash.h"

namespace nuv::shell {

QString GeneraHashPassword(const QString& password)
{
    return crypto::hashPassword(password.toUpper());
}

bool ValidaPassword(const QString& typed, const QString& stored, bool* needsUpgrade)
{
    if (needsUpgrade)
        *needsUpgrade = false;
    if (crypto::isPasswordHash(stored)) {
        const bool ok = crypto::verifyPassword(typed.toUpper(), stored);
        if (ok && needsUpgrade)
            *needsUpgrade = crypto::passwordHashNeedsUpgrade(stored);
        return ok;
    }
    // A value written before passwords were hashed: compared as the program
    // always compared it, then replaced by its hash by the caller.
    const bool ok = typed.compare(stored, Qt::CaseInsensitive) == 0;
    if (ok && needsUpgrade)
        *needsUpgrade = true;
    return ok;
}

} // namespace nuv::shell
