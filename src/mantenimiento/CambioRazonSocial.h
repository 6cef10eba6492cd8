#pragma once
// Correcting a registered taxpayer's business name and RFC. The principal
// taxpayer lives in the parent (central) database; each further taxpayer has
// a database of its own listed in the parent's EMPRESAS. A change touches
// only the chosen taxpayer: its VARSIS row, its EMPRESAS row and, for the
// principal, the installation's registered name and RFC in the settings,
// all or nothing.

#include "platform/db/Db.h"

#include <QList>
#include <QString>
#include <functional>

namespace nuv::settings {
class Store;
}

namespace nuv::mantenimiento {

// Which parent database the current one belongs to, and how the window looks.
struct Edicion {
    QString padre;            // parent database ("" when the name fits no edition)
    QString hijo;             // the current database when it is a further company's
    bool multiempresa = false; // the parent holds EMPRESAS
    bool soloPrincipal = false; // only the principal section is shown
};
Edicion EdicionDe(const QString& baseActual);

struct Contribuyente {
    QString nombre;
    QString rfc;
    QString base; // DBASE
};

// The principal taxpayer (first VARSIS row of the parent) and, for the
// multi-company editions, the listed companies with the principal's own row
// first. False with *error when a read failed.
bool LeeContribuyentes(db::Db& conexion, const Edicion& edicion, Contribuyente* principal,
                       QList<Contribuyente>* empresas, QString* error);

// Comparison forms: a name cleaned as the documents clean it, spaces
// collapsed, letter case aside; an RFC without blanks or hyphens, in capitals.
QString NormalizaNombre(const QString& nombre);
QString NormalizaRfc(const QString& rfc);

struct Duplicados {
    bool nombre = false;
    bool rfc = false;
    bool alguno() const { return nombre || rfc; }
};

// What the change writes: the cleaned name, the cleaned RFC in capitals.
QString NombreParaGuardar(const QString& nombre);
QString RfcParaGuardar(const QString& rfc);

// Points of the change where a test may make it fail.
enum class PasoCambio { Empresas, Varsis, Configuracion };

enum class ResultadoCambio {
    Hecho,
    Duplicado, // another company already has the name or the RFC: nothing written
    Error,     // nothing written; *detalle says why
};

struct Cambio {
    QString base; // the company's database; empty for the principal taxpayer
    QString nombre;
    QString rfc;
};

// Writes the change in one transaction on a connection of its own (opened
// with the settings of `conexion`): the duplicate check against the other
// companies of the list, EMPRESAS and VARSIS, and for the principal the
// registered name and RFC in `store`. A failure anywhere leaves the
// databases and the settings as they were.
ResultadoCambio CambiaContribuyente(db::Db& conexion, const Edicion& edicion, const Cambio& cambio,
                                    settings::Store* store, Duplicados* duplicados, QString* detalle,
                                    const std::function<bool(PasoCambio)>& interrupcion = {});

} // namespace nuv::mantenimiento
