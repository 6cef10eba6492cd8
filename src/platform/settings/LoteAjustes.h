#pragma once
// One user action over many documents (a batch) reads the installation's
// settings once: while one is open on a thread, Instalacion() there gives
// the same reading, so a change made meanwhile applies from the next batch.
// Batches nest; the outermost one holds the reading.

#include <functional>
#include <memory>

namespace nuv::settings {

class Store;

class LoteAjustes {
public:
    LoteAjustes();
    ~LoteAjustes();
    LoteAjustes(const LoteAjustes &) = delete;
    LoteAjustes &operator=(const LoteAjustes &) = delete;

private:
    bool m_exterior = false;
};

// The store in the default folder: the open batch's reading on this
// thread, else a new one (never null).
std::shared_ptr<const Store> Instalacion();

// Hands the batch open on this thread a step for its end (what it kept in
// memory is wiped there); false, and nothing taken, when none is open.
bool AlTerminarLoteAjustes(std::function<void()> paso);

} // namespace nuv::settings
