#pragma once
// Reads a saved document once from its rows into the model both texts render.

#include "cfdi40/Comprobante40.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::cfdi40 {

struct TablasDocumento {
    QString encabezado; // FACTURAS, NOTASCRED, ...
    QString detalle;    // DETFAC, DETNCRED, ...
};

// By the series' TIPO_DOCUMENTO, compared exactly.
std::optional<TablasDocumento> TablasPorTipoDocumento(const QString &tipoDocumento);

// What the document takes from its series' record; key, certificate and
// password come from signing::RegistroSeries::credenciales at sealing.
struct SerieCFDI {
    QString tipoDocumento;
    QString ruta;        // output folder, with its trailing separator
    QString certificado; // certificate number
};

struct DocumentoCargado {
    std::optional<Comprobante40> comprobante; // set when nothing is missing
    QStringList errores;
    TablasDocumento tablas;
    SerieCFDI serie;
    QString complemento; // the header's COMPLEMENTO
};

DocumentoCargado CargarComprobante40(db::Db &db, const QString &serie, qint32 folio);

// Reads a saved document into the model; payment receipts bring their own.
using CargadorDocumento40 = std::function<DocumentoCargado(db::Db &db, const QString &serie, qint32 folio)>;

// RFC and name of the general public: a document for them is a global one.
bool EsPublicoGeneral(const QString &rfc, const QString &nombre);

} // namespace nuv::cfdi40
