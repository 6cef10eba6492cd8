#pragma once
// Text encodings of stored and exchanged data, and key loading.
#include "platform/crypto/Certificate.h"
#include "platform/crypto/Keys.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace nuv::signing {

// Unpadded Base64 of the text's Windows-1252 bytes: the form older key
// passwords are stored in.
QString CodificarBase64(const QString &texto);
// Lenient reader of the form above: padded or not, skips what it cannot read.
QString DecodificarBase64(const QString &texto);

// One byte per UTF-16 code unit; a unit above 255 becomes '?'.
QByteArray TextoABytes(const QString &texto);
// Each byte becomes the character U+0000..U+00FF of the same value.
QString BytesATexto(const QByteArray &bytes);

// Padded (RFC 4648) Base64.
QString CodificarTextoBase64(const QString &texto);
QString CodificarBytesBase64(const QByteArray &bytes);
// Strict padded decoder; nullopt with the reason in *error on bad input.
std::optional<QByteArray> DecodificarBytesBase64(const QString &texto, QString *error = nullptr);
std::optional<QString> DecodificarTextoBase64(const QString &texto, QString *error = nullptr);

inline const QString kErrorLongitudBase64 =
    QStringLiteral("Length of Base64 encoded input string is not a multiple of 4.");
inline const QString kErrorCaracterBase64 = QStringLiteral("Illegal character in Base64 encoded data.");

// Two hex digits per character (Windows-1252); a piece reads its leading hex digits.
QString HexATexto(const QString &texto);
// Value of a hexadecimal text; 0 for empty or unreadable text.
double HexANumero(const QString &texto);

// Upper-case hex; empty for no bytes.
QString BytesAHex(const QByteArray &bytes);
// Empty on bad input.
QByteArray HexABytes(const QString &texto);
QString BytesABase64(const QByteArray &bytes);
QByteArray Base64ABytes(const QString &texto);

// Opens a private key file with its password; nullopt when it cannot.
// Passwords are tried as UTF-8 and then as Windows-1252, the two encodings
// key files with non-ASCII passwords come in.
std::optional<crypto::PrivateKey> LeerLlavePrivada(const QString &rutaKey, const QString &password);
std::optional<crypto::PublicKey> LeerLlavePublicaCertificado(const QString &rutaCer);

} // namespace nuv::signing
