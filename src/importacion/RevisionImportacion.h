#pragma once
// Checks of the batch before anything is saved: documents already imported
// under the same workbook serie and folio, the SAT catalogues of every row,
// the receiver's RFC, the customs number, and the rows of the satellite
// sheets. Failures become lines of the run's messages and refuse their
// document; nothing is written.

#include "importacion/LoteImportacion.h"

#include <QDate>

namespace nuv::db {
class Db;
}

namespace nuv::importacion {

// The RFC without separators, "XAXX010101000" for an empty one, or
// "No es un rfc Valido".
QString VALIDARFC(QString rfc);
// The import's text rule: small accented vowels to capitals, non-breaking
// spaces to blanks, four passes folding double blanks; nothing else changes
// (other letters keep their case, the text is not trimmed).
QString CONVERTIRMAY(QString texto);
// The date of a customs entry as the workbook gives it (ISO or dd/mm/yyyy).
QDate FechaPedimento(const QString &texto);

inline const QString kRfcNoValido = QStringLiteral("No es un rfc Valido");
// After "El Impuesto no es Válido." when the cell holds the tax's key.
inline const QString kMsgImpuestoPorClave = QStringLiteral(
    " (%1 es la clave del impuesto: la columna IMPUESTO lleva su nombre del catálogo c_Impuesto, como IVA, ISR o IEPS.)");

// How the rows an earlier run stored of a workbook key are found: the
// condition on SERIEANTERIOR and FOLIOANTERIOR (of the table `prefijo`
// names, "H." say, or unqualified) and the values it binds, in order.
struct BusquedaAnterior {
    QString condicion;
    QVariantList valores;
};
BusquedaAnterior BuscarAnterior(const ClaveLibro &clave, const QString &prefijo = {});

// The checks of one run; catalogue look-ups are cached for the run.
class RevisionImportacion {
public:
    explicit RevisionImportacion(db::Db &db);
    ~RevisionImportacion();

    // Runs every check on the batch (after the load).
    void revisar(Lote &lote);
    // A document this run saved: a later group of the same workbook key is
    // not taken for an earlier import of it.
    void guardado(const ClaveLibro &clave);

    // One row each; "" when it passes.
    QString validarDocumentoCatalogos(FilaDocumento &f);
    QString validarInformacionGlobal(const FilaInfoGlobal &f);
    QString validarImpuestoCatalogos(const FilaImpuesto &f);
    QString validarTipoRelacion(const FilaRelacionado &f);
    // A payment row; names the paid document by its UUID when the row gave
    // its serie and folio here.
    QString validarPago(FilaPago &f);

    // The customs office description of a key (or of a description), empty
    // when unknown.
    QString descripcionAduana(const QString &aduana);

private:
    struct Datos;
    Datos *m;
};

} // namespace nuv::importacion
