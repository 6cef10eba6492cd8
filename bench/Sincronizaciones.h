#pragma once
// What the benchmark's process asks of the disk and of the private keys,
// counted by definitions linked into the benchmark (Sincronizaciones.cpp)
// that count the call and then make it as the library would:
// - every fsync, fdatasync and syncfs, made by the program, SQLite or Qt, on
//   any thread;
// - the private keys decrypted (PKCS8_decrypt) and the signatures made
//   (EVP_PKEY_sign, the program's own signing) on the calling thread, so a
//   fake PAC signing on its threads is left out.
#include <cstdint>

namespace nuv::bench {

std::int64_t Sincronizaciones();
std::int64_t LlavesDescifradas();
std::int64_t Firmas();

} // namespace nuv::bench
