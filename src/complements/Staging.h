#pragma once
// What every complement's staging twin shares: the capture's key (its
// temporary folio and the signed-in user) on every staged row, the copy of
// one capture's rows into the document's table inside the save's
// transaction, and the release of those rows when the capture ends.

#include "complements/TablasComplementos.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace nuv::db {
class Db;
}
namespace nuv::shell {
class SchemaContext;
}

namespace nuv::complements {

// The capture that staged the rows: its temporary folio and user.
struct LlaveCaptura {
    qint64 folioTemp = 0;
    QString usuario;
    bool vacia() const { return folioTemp == 0; }
};

// FOLIO_TEMP and QUIEN, the leading columns of every staging twin.
QList<ColumnaComplemento> ColumnasLlaveCaptura();

// A twin made before it carried the capture's key gets the missing columns.
void CompletaLlaveCaptura(shell::SchemaContext &ctx, const TablaComplemento &gemela);

// A new key for the capture in one staging table (see FolioTemporal.h).
LlaveCaptura NuevaLlaveCaptura(db::Db &db, const QString &tablaTemporal, const QString &usuario,
                               QString *error = nullptr);

// Keys the capture's staged rows to the document and copies them, columns
// named, into the final table. Runs inside the caller's transaction;
// nothing staged copies nothing.
bool CopiaCapturaAlDocumento(db::Db &db, const TablaComplemento &final, const QString &tablaTemporal,
                             const LlaveCaptura &llave, const QString &serie, qint64 folio, QString *error = nullptr);

// Replaces what the capture staged in `tablas` by what `inserta` writes, in
// one transaction; an empty key is drawn first (in the first table's area).
bool ReemplazaCaptura(db::Db &db, const QStringList &tablas, LlaveCaptura &llave, const std::function<bool()> &inserta,
                      QString *error = nullptr);

// Deletes every row the capture staged in the table.
bool LiberaCaptura(db::Db &db, const QString &tablaTemporal, const LlaveCaptura &llave, QString *error = nullptr);

// A text as a staged row keeps it: a list left unpicked or a field never
// filled is the empty text, never NULL.
inline QString TextoCaptura(const QString &t)
{
    return t.isNull() ? QString(QLatin1String("")) : t;
}

// A capture refused: the message, its title and the field to focus.
struct RechazoCaptura {
    QString mensaje;
    QString titulo;
    QString campo;
};

} // namespace nuv::complements
