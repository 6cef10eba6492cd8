#pragma once
#include <QString>

namespace nuv::crypto {

inline constexpr int kPasswordHashIterations = 210000;
inline constexpr int kPasswordHashMinIterations = 100000;

// Salted PBKDF2-HMAC-SHA256 in one self-describing text:
// "pbkdf2-sha256$<iterations>$<salt Base64>$<hash Base64>".
QString hashPassword(const QString &password, int iterations = kPasswordHashIterations);
// Constant-time check; a malformed stored text never matches.
bool verifyPassword(const QString &password, const QString &stored);
// True when the stored text is of the form above (older forms need an upgrade).
bool isPasswordHash(const QString &stored);
// True when the stored hash uses fewer iterations than we now ask for.
bool passwordHashNeedsUpgrade(const QString &stored);

// PostgreSQL's stored form of a password for SCRAM-SHA-256 logins
// ("SCRAM-SHA-256$<iterations>:<salt>$<StoredKey>:<ServerKey>", RFC 5802 /
// 7677), so that a role can be given a password without the password itself
// travelling in the SQL text. The password must be plain ASCII (no SASLprep).
QString postgresScramVerifier(const QByteArray &password, int iterations = 4096);

} // namespace nuv::crypto
