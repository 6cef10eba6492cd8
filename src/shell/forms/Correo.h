#pragma once
#include <QString>

namespace nuv::forms {

// Longest text tested as an e-mail address; longer texts are refused
// without running the pattern (no address is longer).
inline constexpr int kLongitudMaximaCorreo = 254;

// True when the text holds an e-mail address somewhere (the pattern of the
// mail settings windows, not anchored): a word, an at sign, a domain and a
// final part of two or three letters. The pattern has no nested repetition,
// so the time it takes grows with the text's length only.
bool ContieneCorreo(const QString& texto);

} // namespace nuv::forms
