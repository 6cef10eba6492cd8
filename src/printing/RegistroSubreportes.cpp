/*
 * Keeps one process-wide table of block factories by name; registering a name again replaces its
 * factory, and creating looks it up and runs it.
 */
#include "printing/RegistroSubreportes.h"

#include <QHash>

namespace nuv::printing {

namespace {

QHash<QString, FabricaSubreporte>& registro()
{
    // Built on first call, so registration may happen during static initialisation.
    static QHash<QString, FabricaSubreporte> r;
    return r;
}

} // namespace

void RegistrarSubreporte(const QString& nombre, FabricaSubreporte fabrica)
{
    registro().insert(nombre, std::move(fabrica));
}

void QuitarSubreporte(const QString& nombre)
{
    registro().remove(nombre);
}

std::shared_ptr<report::Report> CrearSubreporte(const QString& nombre, db::Db& db, const DocumentoImpreso& doc)
{
    const auto it = registro().constFind(nombre);
    // An empty factory would throw if called.
    if (it == registro().constEnd() || !*it)
        return nullptr;
    return (*it)(db, doc);
}

} // namespace nuv::printing
