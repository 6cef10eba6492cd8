#pragma once
#include "cfdi40/ArchivoUTF8.h"

#include <optional>

namespace nuv::db {
class Db;
}
namespace nuv::signing {
struct CredencialesSerie;
struct SerieCsd;
class RegistroSeries;
} // namespace nuv::signing

namespace nuv::cfdi40 {

// Generation of many documents in one run (regeneration, bulk work). While a
// batch is open on a thread the SAT catalogues cannot change, so a key found
// in one is not looked up again for the next document of the same connection;
// and the files written are made durable once, when the batch ends
// (LoteArchivos). Batches nest; the outermost one does the work.
class LoteGeneracion40 {
public:
    LoteGeneracion40();
    ~LoteGeneracion40();
    LoteGeneracion40(const LoteGeneracion40 &) = delete;
    LoteGeneracion40 &operator=(const LoteGeneracion40 &) = delete;

    // Ends the batch: see LoteArchivos::terminar.
    bool terminar(QString *error = nullptr);

private:
    LoteArchivos m_archivos;
    bool m_exterior;
};

// The series' key, certificate and password for sealing; while a
// LoteGeneracion40 is open on this thread, worked out once per series record
// of the batch.
std::optional<signing::CredencialesSerie> CredencialesSerie40(db::Db &db, const signing::RegistroSeries &registro,
                                                              const signing::SerieCsd &serie, QString *error = nullptr);

} // namespace nuv::cfdi40
