#pragma once
// The Timbre Fiscal Digital 1.1 schema, compiled once from the copy the
// program carries.

#include "platform/xml/Schema.h"

namespace nuv::stamping {

// Null when it did not compile (*error says why; a build fault).
const xml::Schema &EsquemaTfd11(QString *error = nullptr);

} // namespace nuv::stamping
