#pragma once
// The next folio of a serie checked against the folio ranges approved for
// it (APROBACION): accepted only inside an approved range, which becomes the
// serie's active one.

#include <QString>

namespace nuv::db {
class Db;
}

namespace nuv::importacion {

inline const QString kMsgSinFoliosAprobados = QStringLiteral("No hay folios disponibles para este documento");
inline const QString kTituloFoliosAprobados = QStringLiteral("NUVFAC (validando folios)");

// tipo: "FACTURA", "NOTACREDITO", "NOTACARGO" or "NOTADESCUENTO". The
// proposed folio follows the serie's highest in the branch. 0 with *aviso
// when no approved range holds it (or the serie has none), 0 with *error
// when the database fails; the active range changes in one transaction.
qint64 TraeFolioAprobado(db::Db &db, const QString &tipo, const QString &sucursal, const QString &serie, QString *aviso,
                         QString *error);

} // namespace nuv::importacion
