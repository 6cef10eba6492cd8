#pragma once
#include "cfdi40/ArchivoUTF8.h"
#include "signing/Sello.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nuv::db {
class Db;
class SyncBatch;
} // namespace nuv::db
namespace nuv::settings {
class LoteAjustes;
} // namespace nuv::settings
namespace nuv::signing {
struct SerieCsd;
class RegistroSeries;
} // namespace nuv::signing

namespace nuv::cfdi40 {

class CatalogosReglas;
class ReservaDocumento;

// Generation of many documents in one run (regeneration, bulk work). While a
// batch is open on a thread the SAT catalogues cannot change, so a key found
// in one is not looked up again for the next document of the same connection;
// and the files written are made durable once, when the batch ends
// (LoteArchivos). What marks a document of the batch as generated in the
// database may wait for the batch's end too (AlTerminarLote40): it is stored
// only after every file of the batch is on the disk, so a crash can leave
// files without their rows (generated again next time), never a document
// reported as generated whose file is missing.
// The series' keys stay open for the batch (signing::LoteSellos), their
// files looked at once for it (signing::ArchivosVistosEnLote), and the
// installation's settings and PAC account are read once for it
// (settings::LoteAjustes). The
// commits made on the thread while it lasts reach the disk together at the
// safe points (db::SyncBatch): before a request leaves for a PAC, and when
// the batch ends, before anything of it is reported. A power loss in
// between can take a stamp only while the mark that its PAC may hold one is
// on the disk: the next Generate gets it back from that PAC alone. The
// documents generated in it stay claimed by their connections until it
// ends, after their rows.
// Batches nest; the outermost one does the work.
//
// A batch of one document (UnDocumento) is how a document generated alone
// (the capture window's Generate) waits for the disk: its commits reach it
// before the request leaves for a PAC and when the batch ends, its files
// then too, with the marks that tell it generated after them; what it
// writes and when stays as for a document alone (its sealed file before
// the stamp, the row when it is sealed).
enum class AlcanceLote40 { VariosDocumentos, UnDocumento };

class LoteGeneracion40 {
public:
    explicit LoteGeneracion40(AlcanceLote40 alcance = AlcanceLote40::VariosDocumentos);
    ~LoteGeneracion40(); // terminar() when not called yet
    LoteGeneracion40(const LoteGeneracion40 &) = delete;
    LoteGeneracion40 &operator=(const LoteGeneracion40 &) = delete;

    // Ends the batch: puts its files on the disk (LoteArchivos::terminar),
    // then stores what waited for them, in one transaction per connection.
    // False with *error when a file could not be made durable (nothing
    // waiting is stored then) or the storing failed (none of it stays): the
    // batch's waiting documents are not generated.
    bool terminar(QString *error = nullptr);

private:
    friend bool AlTerminarLote40(db::Db &db, std::function<bool(QStringList *)> paso);
    friend void ConservarEnLote40(std::unique_ptr<ReservaDocumento> reserva);
    struct Pendiente {
        db::Db *db;
        std::function<bool(QStringList *)> paso;
    };
    std::unique_ptr<settings::LoteAjustes> m_ajustes; // let go of after the rest
    std::unique_ptr<signing::LoteSellos> m_sellos;
    // The series' key and certificate files are looked at once for the
    // batch's documents (a second at most).
    signing::ArchivosVistosEnLote m_archivosVistos;
    std::unique_ptr<db::SyncBatch> m_commits;
    LoteArchivos m_archivos;
    LoteGeneracion40 *m_exterior;
    std::vector<Pendiente> m_pendientes;
    // The documents generated in it stay this workstation's until their
    // rows are stored; let go of last.
    std::vector<std::unique_ptr<ReservaDocumento>> m_reservas;
    bool m_terminado = false;
    bool m_unDocumento = false;
    friend bool LoteGeneracion40DeUnDocumento();
};

// Hands the open batch of this thread a step that stores on db what makes a
// document generated, for the batch's end (see LoteGeneracion40). False,
// and nothing taken, when no batch is open on this thread. db must outlive
// the batch.
bool AlTerminarLote40(db::Db &db, std::function<bool(QStringList *errores)> paso);

// Keeps a document's claim until the batch open on this thread ends (its
// connection must outlive the batch); with none open, lets go of it now.
void ConservarEnLote40(std::unique_ptr<ReservaDocumento> reserva);

// Whether a LoteGeneracion40 is open on this thread; whether the outermost
// one is of one document.
bool LoteGeneracion40Abierto();
bool LoteGeneracion40DeUnDocumento();

// The catalogue values the SAT rules read, kept while the batch open on this
// thread lasts (for db); null when none is open.
const CatalogosReglas *CatalogosReglasDelLote40(db::Db &db);

// The keys the capture's checks found in a catalogue (catalogs40's
// numbering), kept while a LoteGeneracion40 is open on this thread (for db):
// whether `valor` was found in `catalogo`, and that it was. With no batch
// open nothing is kept.
bool ClaveVistaEnLote40(db::Db &db, int catalogo, const QString &valor);
void RecuerdaClaveEnLote40(db::Db &db, int catalogo, const QString &valor);

// The catalogue texts a printout found, kept while a LoteGeneracion40 is
// open on this thread (for db), by the question that found them: its text
// when one was found, nothing when none is kept (no batch open, or not
// asked yet in it).
std::optional<QString> TextoCatalogoDelLote40(db::Db &db, const QString &pregunta);
void RecuerdaTextoCatalogoEnLote40(db::Db &db, const QString &pregunta, const QString &texto);

// The series' key, certificate and password for sealing; while a
// LoteGeneracion40 is open on this thread, worked out once per series record
// of the batch.
std::optional<signing::CredencialesSerie> CredencialesSerie40(db::Db &db, const signing::RegistroSeries &registro,
                                                              const signing::SerieCsd &serie, QString *error = nullptr);

} // namespace nuv::cfdi40
