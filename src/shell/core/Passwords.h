#pragma once
#include <QString>

namespace nuv::shell {

// Stored form of a password: a salted, iterated one-way hash of its upper-case
// form, as one self-describing text under 100 characters.
QString GeneraHashPassword(const QString& password);
// True when the typed password matches the stored value. A stored value not in
// hash form (written before) is compared as text without regard to case;
// *needsUpgrade tells the caller to replace it by its hash.
bool ValidaPassword(const QString& typed, const QString& stored, bool* needsUpgrade = nullptr);

} // namespace nuv::shell
