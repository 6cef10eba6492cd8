#pragma once
// What a cancellation reads of a stored document: its header (receiver,
// total, cancelled flag) joined to its electronic-data row (UUID, code).

#include <QString>
#include <QStringList>
#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::cancelacion {

// The header tables a cancellation may touch; a table name from outside is
// used only when it is one of these.
const QStringList &TablasDocumento();
inline const QString kTablaRetenciones = QStringLiteral("RETENCIONES");

struct DocumentoCancelable {
    QString tabla;
    QString serie;
    qint32 folio = 0;
    QString uuid;
    QString rfcEmisor; // VARSIS.RFC, blanks aside
    QString rfcEmisorGuardado; // VARSIS.RFC as stored: what the PACs' requests carry
    QString rfcReceptor;
    QString total;     // as stored, exact
    QString codigo;    // CODIGOCANCELACION
    bool codigoNulo = false;
    bool cancelada = false;
};

// nullopt with the reason when the table is not a document table, the query
// fails or the document has no header row (unless aunSinEncabezado: then its
// receiver and total are empty); nullopt with no reason when it has no
// electronic-data row.
std::optional<DocumentoCancelable> LeerDocumentoCancelable(db::Db &db, const QString &tabla, const QString &serie,
                                                           qint32 folio, QString *error = nullptr,
                                                           bool aunSinEncabezado = false);

// A UUID as the SAT writes it: 8-4-4-4-12 hexadecimal digits of either case.
bool EsUuid(const QString &texto);
inline const QString kMsgPatronUuid =
    QStringLiteral("El Folio Fiscal que esta Ingresando, No cuenta con el Patrón recomendado por el SAT.");

} // namespace nuv::cancelacion
