#pragma once
// Numbered lines of the Carta Porte sub-captures (goods lines and their
// lists, figures and their parts, rail cars and their containers, rights of
// way, maritime containers) in their staging tables. Every read, number and
// delete is limited to one capture: staging serie, temporary folio and the
// signed-in user, so two users whose temporary folios coincide never touch
// each other's rows. Table and column names come from the callers' code.

#include "cartaporte/StagingCartaPorte.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <optional>

namespace nuv::cartaporte {

// A capture and the values written beside every row it stages.
struct CapturaCP {
    LlaveStaging llave;
    QString sucursal;
    QString nombrePC;
};

// Column and value, in the order they are written.
using Valores = QList<QPair<QString, QVariant>>;

// The rows of one staging table of a capture, narrowed by line columns
// (the goods line, the car, the figure...).
struct AmbitoLineas {
    QString tabla;
    Valores filtro;
};

// One more than the highest number of the column in the scope; 1 for the
// first; 0 with *error when it cannot be read.
qint64 SiguienteLinea(db::Db &db, const CapturaCP &c, const AmbitoLineas &a, const QString &columnaNumero,
                      QString *error = nullptr);
bool BorrarLineas(db::Db &db, const CapturaCP &c, const AmbitoLineas &a, QString *error = nullptr);
// Inserts one row: SUCURSAL, SERIE and FOLIO of the capture, the values,
// then QUE 'A', QUIEN, CUANDO (the server's time) and DONDE.
bool InsertarLinea(db::Db &db, const CapturaCP &c, const QString &tabla, const Valores &valores,
                   QString *error = nullptr);
// The rows of the scope, every column, in the given order (column list).
db::Query LeerLineas(db::Db &db, const CapturaCP &c, const AmbitoLineas &a, const QString &orden = {});
qint64 ContarLineas(db::Db &db, const CapturaCP &c, const AmbitoLineas &a);

// Replaces the row of the scope numbered `numero` (0: the next number) by
// the values, in one transaction. The number written, or 0 with *error.
qint64 ReemplazarLinea(db::Db &db, const CapturaCP &c, const AmbitoLineas &a, const QString &columnaNumero,
                       qint64 numero, const Valores &valores, QString *error = nullptr);

// A failed check of a capture dialog: what the user is told and which
// field it concerns (a column name of the row being captured).
struct FallaCaptura {
    QString mensaje;
    QString campo;         // empty: no field
    QString titulo;        // empty: the product's title
    bool advertencia = true; // exclamation icon; false: plain message
    bool foco = false;
    bool habilitar = false;
};

// The key of a "key description" text: its first word ("MEX México" ->
// "MEX"); a bare key typed alone is the key itself.
QString ClaveCapturada(const QString &texto);

} // namespace nuv::cartaporte
